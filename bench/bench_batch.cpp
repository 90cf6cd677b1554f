// The batch window on the folder of a shoot: 20 photos made from the bench
// photo (16 JPEGs and 4 CFA DNGs with their embedded previews), from the
// folder chosen to every row with its preview, with the engine on one thread
// and on all. While the pictures load, a click is simulated every 20 ms
// by a timer of the window's thread, and the longest wait for one is
// reported ("click_ms"), with how the window's thread spent that wait
// (Linux): running ("click_busy_ms", our code held it), ready but without
// a core ("click_queued_ms", the machine was busy) and neither
// ("click_blocked_ms", waiting on a lock, a pool or the disk). Input as the
// window system delivers it is posted to the window's queue from outside:
// "input_ms" is the longest such an event waited before the window took it.
//
// The run: the same folder through "Starten" into JPEGs with the window's
// default presets, on one engine thread, eight and all: "written" (the files
// the run wrote) and "photo_ms", the run's wall time per photo written. The
// run reads, computes and writes different photos at once and its progress
// messages interleave between them, so it reports no times of single steps.
//
// Each benchmark also reports "cpu_per_wall": the process's CPU time over
// the timed part (every thread, from getrusage) divided by its wall time,
// how many cores the work kept busy.
//
//   bench_batch [--folder DIR] [--preset NAME] [--pp-preset NAME]
//               [--format EXT] [benchmark options]
//     --folder DIR      the photos of DIR instead of the generated folder
//     --preset NAME     the sharpening preset of the window's box, by name
//                       (default: the window's first)
//     --pp-preset NAME  the post-processing preset of the window's box
//     --format EXT      the output type, one of the window's: .tif .jpg
//                       .tiff .png .jp2, or in HDR mode .hdr .exr .tif32
//                       .pfm (default .jpg)
//   bench_batch --write-folder DIR      writes the folder (six pictures, one
//                                       a portrait DNG, with --shoot) and ends

#include "app/batch/orvbatchwindow.h"
#include "app/frame/GUI_ComboBox.h"
#include "app/frame/GUI_LineEdit.h"
#include "bench/batchfolder.h"
#include "bench/benchphoto.h"
#include "bench/benchwindow.h"
#include "engine/core/MP_calc_settings.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtWidgets/QPushButton>

#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <thread>
#include <vector>

namespace {

// The run as the command line chooses it.
struct SBatchOptions
{
    QString folder;   // empty: the generated folder
    QString preset;   // the sharpening box's entry; empty: the window's default
    QString ppPreset; // the post-processing box's entry; empty: the default
    QString format = QStringLiteral(".jpg");
};

SBatchOptions &Options()
{
    static SBatchOptions options;
    return options;
}

// The output types the window offers only in its HDR mode.
bool IsHdrFormat(const QString &extension)
{
    return extension == QLatin1String(".hdr") || extension == QLatin1String(".exr") ||
           extension == QLatin1String(".tif32") || extension == QLatin1String(".pfm");
}

// The process's CPU time so far, every thread, in seconds.
double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU time and wall time summed over the timed parts of a benchmark.
class CCpuPerWall
{
public:
    void Start()
    {
        m_fCpuStart = ProcessCpuSeconds();
        m_Wall.start();
    }
    void Stop()
    {
        m_fCpu += ProcessCpuSeconds() - m_fCpuStart;
        m_fWall += double(m_Wall.nsecsElapsed()) / 1e9;
    }
    double Ratio() const { return m_fWall > 0.0 ? m_fCpu / m_fWall : 0.0; }
    double WallSeconds() const { return m_fWall; }

private:
    double m_fCpuStart = 0.0;
    double m_fCpu = 0.0;
    double m_fWall = 0.0;
    QElapsedTimer m_Wall;
};

// The entry named name in box, or ends the run with the names it has.
void SelectByName(QComboBox *box, const QString &name, const char *what)
{
    if (name.isEmpty())
        return;
    const int row = box->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (row < 0) {
        std::cerr << "bench_batch: no " << what << " named \"" << name.toStdString() << "\"; there are:";
        for (int i = 0; i < box->count(); ++i)
            if (!box->itemText(i).isEmpty())
                std::cerr << "\n  " << box->itemText(i).toStdString();
        std::cerr << std::endl;
        std::_Exit(2);
    }
    box->setCurrentIndex(row);
}

// The window's boxes set as the options ask.
void ApplyOptions(OrvBatchWindow &batch)
{
    SelectByName(batch.SharpenComboBox(), Options().preset, "sharpening preset");
    SelectByName(batch.PresetComboBox(), Options().ppPreset, "post-processing preset");
    const int format = batch.FormatComboBox()->findData(Options().format);
    if (format < 0) {
        std::cerr << "bench_batch: the window offers no output type " << Options().format.toStdString()
                  << std::endl;
        std::_Exit(2);
    }
    batch.FormatComboBox()->setCurrentIndex(format);
}

// The calling thread's time on a core and ready without one so far, in ms
// (Linux's schedstat; zero elsewhere).
struct SThreadTimes
{
    double running = 0.0;
    double queued = 0.0;
};

SThreadTimes ThreadTimes()
{
    SThreadTimes times;
    if (FILE *file = std::fopen("/proc/thread-self/schedstat", "r")) {
        unsigned long long running = 0, queued = 0;
        if (std::fscanf(file, "%llu %llu", &running, &queued) == 2) {
            times.running = double(running) / 1e6;
            times.queued = double(queued) / 1e6;
        }
        std::fclose(file);
    }
    return times;
}

QString ShootFolder()
{
    static QString folder = Options().folder;
    if (folder.isEmpty()) {
        folder = BenchFolder().filePath(QStringLiteral("Shooting"));
        if (!WriteBatchFolder(folder, BenchPhoto(), 16, 4, false))
            std::cerr << "bench_batch: the folder could not be written" << std::endl;
    }
    return folder;
}

OrvBatchWindow &BenchBatchWindow()
{
    static OrvMainWindow *window = nullptr;
    if (!window) {
        window = MakeBenchWindow(BenchFolder().path(), [] { MP_RegisterEngineOperators(); });
        window->resize(1600, 1000);
        window->show();
        QCoreApplication::processEvents();
        window->m_pBatchWindow->setWindowMode(0);
        // The window fills its output types for its mode as it opens.
        window->m_pBatchWindow->setHDRMode(IsHdrFormat(Options().format) ? 1 : 0);
        window->m_pBatchWindow->show();
        QCoreApplication::processEvents();
        ApplyOptions(*window->m_pBatchWindow);
        QCoreApplication::processEvents();
    }
    return *window->m_pBatchWindow;
}

void BM_FolderToRowsAndPreviews(benchmark::State &state)
{
    const int threads = state.range(0) == 0 ? QThread::idealThreadCount() : int(state.range(0));
    const QString folder = ShootFolder();
    OrvBatchWindow &batch = BenchBatchWindow();
    MP_UI_Init("", threads);
    double longestClick = 0.0;
    double longestInput = 0.0;
    SThreadTimes longestSpent;
    int rows = 0;
    CCpuPerWall cores;
    for (auto _ : state) {
        cores.Start();
        batch.SourceLineEdit()->setText(QString());
        QCoreApplication::processEvents();
        // A user's click, every 20 ms: how long it waits for the window.
        QElapsedTimer clock;
        clock.start();
        qint64 due = 20;
        SThreadTimes last = ThreadTimes();
        QTimer clicks;
        QObject::connect(&clicks, &QTimer::timeout, [&] {
            const double late = double(clock.elapsed() - due);
            const SThreadTimes now = ThreadTimes();
            if (late > longestClick) {
                longestClick = late;
                longestSpent = {now.running - last.running, now.queued - last.queued};
                longestSpent.running = std::max(0.0, longestSpent.running);
            }
            last = now;
            due = clock.elapsed() + 20;
        });
        clicks.start(20);
        // The same as a user's input arrives: posted to the window's thread
        // from outside every 20 ms; how long until the window takes it.
        std::atomic<bool> posting{true};
        std::atomic<qint64> longestPost{0};
        QObject receiver;
        std::thread poster([&] {
            while (posting.load()) {
                const qint64 sent = clock.nsecsElapsed();
                QMetaObject::invokeMethod(
                    &receiver,
                    [&, sent] {
                        const qint64 waited = clock.nsecsElapsed() - sent;
                        if (waited > longestPost.load())
                            longestPost.store(waited);
                    },
                    Qt::QueuedConnection);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        // The window's thread waits in the event loop as in the program
        // (a loop calling processEvents would keep it on a core without
        // pause, and a busy machine's scheduler then serves it last).
        QEventLoop loop;
        QTimer done;
        QObject::connect(&done, &QTimer::timeout, [&] {
            if (!batch.IsLoading() && batch.PreviewsReady())
                loop.quit();
        });
        done.start(5);
        batch.SourceLineEdit()->setText(folder);
        loop.exec();
        done.stop();
        posting.store(false);
        poster.join();
        QCoreApplication::processEvents();
        longestInput = std::max(longestInput, double(longestPost.load()) / 1e6);
        clicks.stop();
        rows = 0;
        for (const auto *row : batch.BatchExposures())
            rows += row ? 1 : 0;
        cores.Stop();
    }
    state.counters["threads"] = threads;
    state.counters["rows"] = rows;
    state.counters["click_ms"] = longestClick;
    state.counters["input_ms"] = longestInput;
    // Over the 20 ms the click was due after, and its lateness.
    const double span = longestClick + 20.0;
    state.counters["click_busy_ms"] = longestSpent.running;
    state.counters["click_queued_ms"] = longestSpent.queued;
    state.counters["click_blocked_ms"] = std::max(0.0, span - longestSpent.running - longestSpent.queued);
    state.counters["files/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["cpu_per_wall"] = cores.Ratio();
}

// Waits in the window's event loop until done() holds.
void WaitInEventLoop(const std::function<bool()> &done)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done())
            loop.quit();
    });
    poll.start(5);
    loop.exec();
}

void BM_RunToJpegs(benchmark::State &state)
{
    const int threads = state.range(0) == 0 ? QThread::idealThreadCount() : int(state.range(0));
    const QString folder = ShootFolder();
    OrvBatchWindow &batch = BenchBatchWindow();
    MP_UI_Init("", threads);
    const QString target = BenchFolder().filePath(QStringLiteral("Ergebnisse"));
    int written = 0;
    CCpuPerWall cores;
    for (auto _ : state) {
        state.PauseTiming();
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        batch.SourceLineEdit()->setText(QString());
        QCoreApplication::processEvents();
        batch.SourceLineEdit()->setText(folder);
        WaitInEventLoop([&batch] { return !batch.IsLoading() && batch.PreviewsReady(); });
        batch.TargetLineEdit()->setText(target);
        WaitInEventLoop([&batch] { return !batch.IsLoading() && batch.PreviewsReady(); });
        ApplyOptions(batch);
        state.ResumeTiming();
        cores.Start();
        batch.StartButton()->click();
        WaitInEventLoop([&batch] { return !batch.ProcessThread() && !batch.ProgressThread(); });
        cores.Stop();
        state.PauseTiming();
        written = int(QDir(target).entryList(QDir::Files).size());
        state.ResumeTiming();
    }
    state.counters["threads"] = threads;
    state.counters["written"] = written;
    state.counters["cpu_per_wall"] = cores.Ratio();
    // The run overlaps reading, computing and writing of different photos,
    // so a photo's own steps have no clean ends: the whole run per photo.
    state.counters["photo_ms"] = written > 0 ? cores.WallSeconds() * 1e3 / (double(state.iterations()) * written) : 0.0;
}

} // namespace

BENCHMARK(BM_FolderToRowsAndPreviews)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_RunToJpegs)->Arg(1)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

namespace {

void PrintUsage()
{
    std::cerr << "usage: bench_batch [--folder DIR] [--preset NAME] [--pp-preset NAME] [--format EXT]\n"
                 "                   [benchmark options]\n"
                 "       bench_batch --write-folder DIR [--shoot]\n"
                 "  --folder DIR      the photos of DIR (default: a generated folder of 20)\n"
                 "  --preset NAME     the sharpening preset of the batch window's box\n"
                 "  --pp-preset NAME  the post-processing preset of the batch window's box\n"
                 "  --format EXT      .tif .jpg .tiff .png .jp2, or in HDR mode .hdr .exr .tif32 .pfm\n"
                 "                    (default .jpg)\n"
                 "  --benchmark_...   Google Benchmark's own options (--help lists them)"
              << std::endl;
}

// Takes this program's options out of argv ("--name VALUE" or
// "--name=VALUE") and leaves the rest for Google Benchmark. False on a
// missing value or an unknown output type.
bool TakeOptions(int &argc, char **argv)
{
    static const struct
    {
        const char *name;
        QString SBatchOptions::*field;
    } kOptions[] = {{"--folder", &SBatchOptions::folder},
                    {"--preset", &SBatchOptions::preset},
                    {"--pp-preset", &SBatchOptions::ppPreset},
                    {"--format", &SBatchOptions::format}};
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        bool taken = false;
        for (const auto &option : kOptions) {
            const size_t length = std::strlen(option.name);
            if (std::strncmp(argv[i], option.name, length) != 0)
                continue;
            const char *value = nullptr;
            if (argv[i][length] == '=')
                value = argv[i] + length + 1;
            else if (argv[i][length] == '\0' && i + 1 < argc)
                value = argv[++i];
            else if (argv[i][length] != '\0')
                continue;
            if (!value || !*value)
                return false;
            Options().*option.field = QString::fromLocal8Bit(value);
            taken = true;
            break;
        }
        if (!taken)
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    QString &format = Options().format;
    if (!format.startsWith(QLatin1Char('.')))
        format.prepend(QLatin1Char('.'));
    format = format.toLower();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--write-folder") == 0) {
            const bool shoot = i + 2 < argc && std::strcmp(argv[i + 2], "--shoot") == 0;
            const QString folder = QString::fromLocal8Bit(argv[i + 1]);
            // The window's pictures: five JPEGs and one portrait DNG.
            const bool ok = shoot ? WriteBatchFolder(folder, BenchPhoto(), 5, 1, true)
                                  : WriteBatchFolder(folder, BenchPhoto(), 16, 4, false);
            return ok ? 0 : 1;
        }
    }
    if (!TakeOptions(argc, argv)) {
        PrintUsage();
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    // Whatever Google Benchmark did not take either.
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') {
            std::cerr << "bench_batch: unknown option " << argv[i] << std::endl;
            PrintUsage();
            return 1;
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::_Exit(0);
}
