// acutix-oomtrial: the real program (RunAcutix, with its own home folder and
// a generated 16-bit photo) running out of memory in the middle of its work,
// the way a large photo does on a machine with a limited address space.
//
//   acutix-oomtrial FOLDER drive WIDTH HEIGHT WORK [room:MIB] [slack:MIB] [blocked]
//                                                  [unguarded]
//   acutix-oomtrial FOLDER recover
//
// FOLDER holds "home" (HOME), "bin" (the executable's folder: empty, so the
// start computes on the CPU), "photo.tif" (WIDTH x HEIGHT, 16-bit RGB, made
// when missing) and "slider.txt" (the slider value the work was left at).
//
// drive: opens the photo, drags the sharpening panel's brightness slider (a
// change only the project keeps), then limits the process's address space
// (RLIMIT_AS) to what it maps now plus "slack" MiB (default 16), and starts
// a step of work that needs more than that:
//   result  the full-size result is rendered and saved
//   undo    an undo point of the full-size pictures is set
//   copy    a full-size working copy of the picture is taken, as an
//           operator's first step does
// When an allocation fails and the crash guard takes over, "room" (when
// given) narrows the limit once more just before the recovery save, to what
// is mapped then plus that many MiB: the save has exactly that much address
// space (the crash guard's reserve is already given back by then). With
// "blocked" a file takes the recovery data folder's name before the work
// starts, so that the save cannot write; with "unguarded" a folder takes the
// single-instance lock's name, so that the start runs without the guard.
// The crash box is the real one; a watcher reads it, says whether a progress
// window was still showing beside it and presses its button. Lines for the caller start
// with "OOMTRIAL ": "box saved" / "box lost" / "box silent" (the box's
// verdict), "progress open" when a progress window showed with the box,
// "recovery files N BYTES" (the recovery project's data folder after the
// run), "save peak MIB heap MIB" (address space the save added at most, and
// heap in use above what it was when the save began, both sampled) and
// "reserve held" / "no reserve" (the crash guard's reserve before the work)
// and "no crash" when the work went through.
//
// recover: a fresh start with nothing to open; the recovery question is
// answered "Ja". Prints "recovered WIDTHxHEIGHT slider VALUE" or "recovered
// nothing", and exits with 0 when the document shows the saved slider value.

#include "app/frame/orvapplication.h"
#include "app/frame/orvprogresswindow.h"
#include "app/startup/startup.h"
#include "app/mainwindow/orvmainwindow.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "engine/core/MP_calc_settings.h"
#include "model/exposureseries.h"
#include "tests/app/mainwindow/continuepresser.h"
#include "tests/app/mainwindow/programdriver.h"

#include <FreeImage.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#ifndef ACUTIX_OOMTRIAL_INSTALLATION_DIR
#error "ACUTIX_OOMTRIAL_INSTALLATION_DIR must name the build tree's installation folder"
#endif

namespace
{
constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;

struct SFolder
{
    QString root;
    QString Home() const { return root + QStringLiteral("/home"); }
    QString Bin() const { return root + QStringLiteral("/bin"); }
    QString Photo() const { return root + QStringLiteral("/photo.tif"); }
    QString Result() const { return root + QStringLiteral("/result.tif"); }
    QString Slider() const { return root + QStringLiteral("/slider.txt"); }
    QString UserFolder() const { return Home() + QStringLiteral("/Acutix Pro/"); }
};

int g_markerChannel = STDOUT_FILENO;

void Say(const QString &line)
{
    const QByteArray text = "OOMTRIAL " + line.toUtf8() + '\n';
    if (::write(g_markerChannel, text.constData(), static_cast<size_t>(text.size())) != text.size())
        std::_Exit(2);
}

[[noreturn]] void Fail(const QString &why)
{
    Say(QStringLiteral("driver failed: ") + why);
    std::_Exit(2);
}

// The address space the process maps now (VmSize, the first field of
// /proc/self/statm, in pages), in bytes. Read into a buffer on the stack:
// the save's sampling thread calls it while the save has narrowed the
// address space to its room, and an allocation of its own there could fail
// and end the process (an exception on that thread has no handler).
std::uint64_t MappedBytes()
{
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[128];
    const ssize_t length = ::read(fd, text, sizeof(text) - 1);
    ::close(fd);
    if (length <= 0)
        return 0;
    text[length] = '\0';
    return std::strtoull(text, nullptr, 10) * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

bool LimitAddressSpace(std::uint64_t bytes)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0)
        return false;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

void LiftAddressSpaceLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_AS, &limit);
    }
}

// A 16-bit RGB photo with smooth shading and fine detail, so that neither
// the coding nor the compression of the project's files makes it trivial.
bool WritePhoto(const QString &path, int width, int height)
{
    FIBITMAP *bitmap = FreeImage_AllocateT(FIT_RGB16, width, height);
    if (!bitmap)
        return false;
    std::uint32_t state = 12345;
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<FIRGB16 *>(FreeImage_GetScanLine(bitmap, y));
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const unsigned noise = state >> 24;
            row[x].red = static_cast<WORD>((x * 50000 / std::max(1, width - 1)) + noise * 16);
            row[x].green = static_cast<WORD>((y * 50000 / std::max(1, height - 1)) + noise * 8);
            row[x].blue = static_cast<WORD>(((x + y) * 20000 / std::max(1, width + height - 2)) + noise * 32);
        }
    }
    const bool saved = FreeImage_Save(FIF_TIFF, bitmap, QFile::encodeName(path).constData(), TIFF_NONE) != 0;
    FreeImage_Unload(bitmap);
    return saved;
}

void Next(QObject &context, std::function<void()> then)
{
    QTimer::singleShot(0, &context, std::move(then));
}

// The files of the recovery project's data folder and their total size.
void ReportRecoveryFiles(const SFolder &folder)
{
    const QString project = OrvMainWindow::RecoveryProjectPath(folder.UserFolder());
    const QString data = OrvMainWindow::RecoveryDataFolder(folder.UserFolder());
    qint64 bytes = 0;
    int files = 0;
    for (QDirIterator it(data, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        it.next();
        ++files;
        bytes += it.fileInfo().size();
    }
    Say(QStringLiteral("recovery project %1").arg(QFileInfo(project).isFile() ? QStringLiteral("written")
                                                                               : QStringLiteral("missing")));
    Say(QStringLiteral("recovery files %1 %2").arg(files).arg(bytes));
}

// The bytes malloc hands out now, in every arena and in mapped chunks.
std::uint64_t HeapInUse()
{
    const struct mallinfo2 info = ::mallinfo2();
    return std::uint64_t(info.uordblks) + std::uint64_t(info.hblkhd);
}

// The largest address space the process mapped, and the most heap it had in
// use, above their values at Begin while it runs: sampled every millisecond
// on a thread of its own (its stack was mapped before the base was taken).
class CMappedPeak
{
public:
    CMappedPeak() : m_Thread([this] { Sample(); }) {}
    ~CMappedPeak()
    {
        m_bStop = true;
        m_Thread.join();
    }
    void Begin()
    {
        m_Mapped.Begin(MappedBytes());
        m_Heap.Begin(HeapInUse());
        m_bSampling = true;
    }
    // The peaks above the base: address space and heap, in bytes.
    std::pair<std::uint64_t, std::uint64_t> End()
    {
        m_bSampling = false;
        m_Mapped.Take(MappedBytes());
        m_Heap.Take(HeapInUse());
        return {m_Mapped.Rise(), m_Heap.Rise()};
    }

private:
    struct SPeak
    {
        std::atomic<std::uint64_t> base{0};
        std::atomic<std::uint64_t> peak{0};
        void Begin(std::uint64_t now)
        {
            base = now;
            peak = now;
        }
        void Take(std::uint64_t now)
        {
            std::uint64_t seen = peak.load();
            while (now > seen && !peak.compare_exchange_weak(seen, now)) {
            }
        }
        std::uint64_t Rise() const { return peak.load() - std::min(peak.load(), base.load()); }
    };

    void Sample()
    {
        while (!m_bStop) {
            if (m_bSampling) {
                m_Mapped.Take(MappedBytes());
                m_Heap.Take(HeapInUse());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bSampling{false};
    SPeak m_Mapped;
    SPeak m_Heap;
    std::thread m_Thread;
};

// The crash box as the user meets it: read, looked at beside whatever
// progress window still shows, and answered with its button.
class CBoxWatcher
{
public:
    CBoxWatcher()
    {
        QObject::connect(&m_Timer, &QTimer::timeout, [] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box) {
                for (QWidget *widget : QApplication::topLevelWidgets())
                    if ((box = qobject_cast<QMessageBox *>(widget)) && box->isVisible())
                        break;
                    else
                        box = nullptr;
            }
            if (!box)
                return;
            const QString text = box->text();
            OrvProgressThread *progress = OrvProgressThread::s_pInstance.load();
            OrvProgressWindow *window = progress ? progress->Window() : nullptr;
            bool progressShown = window && window->isVisible();
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (qobject_cast<OrvProgressWindow *>(widget) && widget->isVisible())
                    progressShown = true;
            if (progressShown)
                Say(QStringLiteral("progress open"));
            const QString saved = QCoreApplication::translate(
                "OrvApplication", "Eine Projektdatei wurde gespeichert - dieses Projekt wird mit dem nächsten "
                                  "regulären Programmstart automatisch geladen.");
            const QString lost = QCoreApplication::translate("OrvApplication", "Die Arbeit konnte nicht gespeichert werden.");
            Say(QStringLiteral("box text: ") + QString(text).replace(QLatin1String("\r\n"), QLatin1String(" | ")));
            Say(text.contains(saved) ? QStringLiteral("box saved")
                                     : text.contains(lost) ? QStringLiteral("box lost") : QStringLiteral("box silent"));
            // The user has seen the box; the program ends without a limit.
            LiftAddressSpaceLimit();
            if (QAbstractButton *button = box->buttons().value(0))
                button->click();
            else
                box->done(0);
        });
        m_Timer.start(20);
    }

private:
    QTimer m_Timer;
};

struct SOptions
{
    int width = 0;
    int height = 0;
    QString work;
    int roomMiB = -1;
    int slackMiB = 16;
    // A file of the recovery data folder's name keeps the save from writing.
    bool blocked = false;
    // A folder of the single-instance lock's name: the start runs unguarded.
    bool unguarded = false;
};

int Usage()
{
    std::fputs("usage: acutix-oomtrial FOLDER drive WIDTH HEIGHT result|undo|copy [room:MIB] [slack:MIB]\n"
               "                                                       [blocked] [unguarded]\n"
               "       acutix-oomtrial FOLDER recover\n",
               stderr);
    return 64;
}

// The steps of the drive, one event each.
class CDriver
{
public:
    CDriver(OrvMainWindow &window, const SFolder &folder, const SOptions &options)
        : m_Window(window), m_Folder(folder), m_Options(options)
    {
    }

    void Start() { Next(m_Window, [this] { Change(); }); }

    void InstallSaveRoom()
    {
        // The window's own hooks, with the save narrowed to its room first.
        OrvApplication::MainWindowHooks hooks;
        hooks.interpretReceivedMessage = [this](const QString &text, bool fromStartup) {
            m_Window.InterpretReceivedMessage(text, fromStartup);
        };
        hooks.hasWorkToSave = [this] { return m_Window.m_pSaveProjectAsAct && m_Window.m_pSaveProjectAsAct->isEnabled(); };
        hooks.saveProjectFromFilePath = [this](const QString &path) {
            Say(QStringLiteral("recovery save begins"));
            if (m_Options.roomMiB >= 0 && !LimitAddressSpace(MappedBytes() + std::uint64_t(m_Options.roomMiB) * kMiB))
                Fail(QStringLiteral("the save's room cannot be set"));
            m_Peak.Begin();
            const bool saved = m_Window.SaveProjectFromFilePath(path);
            const auto [mapped, heap] = m_Peak.End();
            Say(QStringLiteral("save peak %1 heap %2")
                    .arg(double(mapped) / double(kMiB), 0, 'f', 1)
                    .arg(double(heap) / double(kMiB), 0, 'f', 1));
            Say(saved ? QStringLiteral("recovery save wrote") : QStringLiteral("recovery save failed"));
            return saved;
        };
        OrvApplication::SetMainWindowHooks(std::move(hooks));
    }

private:
    void Change()
    {
        OrvSlider *slider = SharpenBrightnessSlider(m_Window);
        if (!m_Window.m_pExposureSeries || !slider)
            Fail(QStringLiteral("no document or no slider"));
        if (!DragSlider(slider))
            Fail(QStringLiteral("the drag did not move the slider"));
        QFile file(m_Folder.Slider());
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::number(slider->GetValueInt())) < 1)
            Fail(QStringLiteral("slider value not kept"));
        file.close();
        Say(QStringLiteral("slider %1").arg(slider->GetValueInt()));
        Next(m_Window, [this] { Work(); });
    }

    void Work()
    {
        const std::uint64_t mapped = MappedBytes();
        Say(QStringLiteral("mapped %1").arg(double(mapped) / double(kMiB), 0, 'f', 1));
        Say(static_cast<OrvApplication *>(qApp)->HoldsMemoryReserve() ? QStringLiteral("reserve held")
                                                                      : QStringLiteral("no reserve"));
        if (m_Options.blocked) {
            QFile block(OrvMainWindow::RecoveryDataFolder(m_Folder.UserFolder()));
            if (!block.open(QIODevice::WriteOnly) || block.write("not a folder") < 1)
                Fail(QStringLiteral("the recovery data folder cannot be blocked"));
        }
        if (!LimitAddressSpace(mapped + std::uint64_t(m_Options.slackMiB) * kMiB))
            Fail(QStringLiteral("the address space cannot be limited"));
        if (m_Options.work == QLatin1String("result")) {
            OrvMainWindow::SetResultSaveDialog(
                [this](QWidget *, const QString &, const QString &, const QString &, const QString &) {
                    return m_Folder.Result();
                });
            m_Window.saveResultImage(m_Folder.Result(), false);
        } else if (m_Options.work == QLatin1String("undo")) {
            m_Window.m_pSetUndoAct->trigger();
        } else {
            // What a full-size operator takes first: a working copy of the
            // picture, from operator new as the containers take it.
            const std::size_t values = std::size_t(m_Options.width) * std::size_t(m_Options.height) * 3;
            std::vector<std::uint16_t> copy(values);
            std::copy_n(m_Window.m_pExposureSeries->m_vecExposures.first()->m_pusBuffer, values, copy.data());
            Say(QStringLiteral("copy %1").arg(copy[values / 2]));
        }
        // Reached only when the work went through.
        LiftAddressSpaceLimit();
        Say(QStringLiteral("no crash"));
        QCoreApplication::exit(0);
    }

    OrvMainWindow &m_Window;
    SFolder m_Folder;
    SOptions m_Options;
    CMappedPeak m_Peak;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return Usage();
    const SFolder folder{QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath()};
    const QString mode = QString::fromLocal8Bit(argv[2]);
    const bool drive = mode == QLatin1String("drive");
    if (!drive && mode != QLatin1String("recover"))
        return Usage();
    SOptions options;
    if (drive) {
        if (argc < 6)
            return Usage();
        options.width = std::atoi(argv[3]);
        options.height = std::atoi(argv[4]);
        options.work = QString::fromLocal8Bit(argv[5]);
        if (options.width < 16 || options.height < 16 ||
            (options.work != QLatin1String("result") && options.work != QLatin1String("undo") &&
             options.work != QLatin1String("copy")))
            return Usage();
        for (int i = 6; i < argc; ++i) {
            const QByteArray option(argv[i]);
            bool ok = false;
            if (option == "blocked")
                ok = options.blocked = true;
            else if (option == "unguarded")
                ok = options.unguarded = true;
            else if (option.startsWith("room:"))
                options.roomMiB = option.mid(5).toInt(&ok);
            else if (option.startsWith("slack:"))
                options.slackMiB = option.mid(6).toInt(&ok);
            if (!ok)
                return Usage();
        }
    }
    g_markerChannel = ::dup(STDOUT_FILENO);
    if (g_markerChannel < 0)
        return 2;
    if (!QDir().mkpath(folder.Home()) || !QDir().mkpath(folder.Bin()))
        return 2;
    UseOwnHome(folder.Home());
    if (options.unguarded && !QDir().mkpath(SingleInstanceSegment::LockFilePath(StartupInfo::ApplicationId())))
        return 2;
    if (drive && !QFileInfo(folder.Photo()).isFile() && !WritePhoto(folder.Photo(), options.width, options.height))
        return 2;

    CProgramArguments arguments(argv[0], drive ? QStringList{folder.Photo()} : QStringList());
    OrvPresetsDockWidget::SetSystemPresetFolder(QStringLiteral(ACUTIX_OOMTRIAL_INSTALLATION_DIR "/settings/"));
    OrvMainWindow::SetSaveResultQuestion([](const QString &) { return true; });
    static bool asked = false;
    OrvMainWindow::SetRecoveryQuestion([] {
        asked = true;
        return true;
    });
    SStartupEnvironment environment;
    environment.strExecutableFolder = folder.Bin();
    environment.strInstallationFolder = QStringLiteral(ACUTIX_OOMTRIAL_INSTALLATION_DIR);
    environment.openUrl = [](const QUrl &) {};

    int status = 0;
    std::unique_ptr<CDriver> driver;
    if (drive) {
        environment.eventLoop = [&](OrvMainWindow &window) {
            driver = std::make_unique<CDriver>(window, folder, options);
            driver->InstallSaveRoom();
            Say(QStringLiteral("ready"));
            driver->Start();
            const int code = QApplication::exec();
            LiftAddressSpaceLimit();
            ReportRecoveryFiles(folder);
            return code;
        };
    } else {
        environment.eventLoop = [&](OrvMainWindow &window) {
            Next(window, [&] {
                static bool checked = false;
                if (std::exchange(checked, true))
                    return;
                OrvSlider *slider = SharpenBrightnessSlider(window);
                if (!asked || !window.m_pExposureSeries || !slider) {
                    Say(QStringLiteral("recovered nothing"));
                    status = 1;
                } else {
                    Say(QStringLiteral("recovered %1x%2 slider %3")
                            .arg(window.m_pExposureSeries->m_iWidth)
                            .arg(window.m_pExposureSeries->m_iHeight)
                            .arg(slider->GetValueInt()));
                    QFile file(folder.Slider());
                    const bool same = file.open(QIODevice::ReadOnly) && file.readAll().toInt() == slider->GetValueInt();
                    status = same ? 0 : 1;
                }
                QCoreApplication::exit(status);
            });
            return QApplication::exec();
        };
    }
    OrvApplication application(arguments.Count(), arguments.Vector(), StartupInfo::ApplicationId());
    // The user's part when a progress window stops at an error: its log is
    // reported and the continue button pressed.
    CContinuePresser errors([](const QString &log) {
        Say(QStringLiteral("progress error: ") + QString(log).replace(QLatin1Char('\n'), QLatin1String(" | ")));
    });
    CBoxWatcher box;
    const int exitCode = RunAcutix(arguments.Count(), arguments.Vector(), environment);
    driver.reset();
    return drive ? exitCode : status;
}
