// The batch window on the folder of a shoot: 20 photos made from the bench
// photo (16 JPEGs and 4 CFA DNGs with their embedded previews), from the
// folder chosen to every row with its preview, with the engine on one thread
// and on all. While the pictures load, a click is simulated every 20 ms; the
// longest wait for one is reported ("click_ms").
//
//   bench_batch [benchmark options]
//   bench_batch --write-folder DIR      writes the folder (six pictures, one
//                                       a portrait DNG, with --shoot) and ends

#include "app/batch/orvbatchwindow.h"
#include "app/frame/GUI_LineEdit.h"
#include "bench/batchfolder.h"
#include "bench/benchphoto.h"
#include "bench/benchwindow.h"
#include "engine/core/MP_calc_settings.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <iostream>

namespace {

QString ShootFolder()
{
    static QString folder;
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
        window->m_pBatchWindow->setHDRMode(0);
        window->m_pBatchWindow->show();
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
    int rows = 0;
    for (auto _ : state) {
        batch.m_pSourceLineEdit->setText(QString());
        QCoreApplication::processEvents();
        // A user's click, every 20 ms: how long it waits for the window.
        QElapsedTimer clock;
        clock.start();
        qint64 due = 20;
        QTimer clicks;
        QObject::connect(&clicks, &QTimer::timeout, [&] {
            longestClick = std::max(longestClick, double(clock.elapsed() - due));
            due = clock.elapsed() + 20;
        });
        clicks.start(20);
        batch.m_pSourceLineEdit->setText(folder);
        while (batch.IsLoading() || !batch.PreviewsReady())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        clicks.stop();
        rows = 0;
        for (const auto *row : batch.m_apBatchExposures)
            rows += row ? 1 : 0;
    }
    state.counters["threads"] = threads;
    state.counters["rows"] = rows;
    state.counters["click_ms"] = longestClick;
    state.counters["files/s"] = benchmark::Counter(20.0, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(BM_FolderToRowsAndPreviews)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::_Exit(0);
}
