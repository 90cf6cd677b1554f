// Projects and undo points through the real main window, after a photo was
// opened: saving the project (the transaction with its staging folder) and
// opening it again, each with no undo point and with ten undo points carried
// in its data folder, and writing one undo point (the project copy, its
// pictures and its entry).
//
// Arguments: undo points carried (0 or 10), engine threads (0: all).
//
// The photo is the file named by ACUTIX_BENCH_PHOTO (the peers' 24 MP TIFF),
// else a generated 6000 x 4000 test picture written once as a TIFF.

#include "app/mainwindow/orvmainwindow.h"
#include "bench/benchwindow.h"
#include "engine/core/MP_calc.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "model/exposureseries.h"
#include "model/project/undopoints.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

#include <benchmark/benchmark.h>

namespace
{
OrvMainWindow &Window() { return BenchWindowWithPhoto(); }

QString ProjectPath()
{
    return BenchFolder().filePath(QStringLiteral("Bench.acutixProject"));
}

int ThreadsFor(const benchmark::State &state)
{
    return state.range(1) == 0 ? QThread::idealThreadCount() : int(state.range(1));
}

// The document with `points` undo points, the save-timeline mode on. Points
// are written once and kept; fewer are given by a lower undo level (the
// folders above it are then neither copied nor read).
bool PrepareUndoPoints(OrvMainWindow &window, int points)
{
    if (!window.m_pExposureSeries)
        return false;
    MP_UI_SetSaveTimeLineMode(1);
    static int written = 0;
    window.setUndoLevel(written - 1);
    for (; written < points; ++written) {
        if (!window.SaveUndo())
            return false;
    }
    window.setUndoLevel(points - 1);
    return true;
}

void BM_ProjectSave(benchmark::State &state)
{
    OrvMainWindow &window = Window();
    const int points = int(state.range(0));
    if (!PrepareUndoPoints(window, points)) {
        state.SkipWithError("the photo did not open or an undo point was not written");
        return;
    }
    const CThreads threads(ThreadsFor(state));
    for (auto _ : state) {
        window.m_strProjectPath = ProjectPath();
        if (!window.saveProjectFile()) {
            state.SkipWithError("the project was not written");
            break;
        }
    }
    state.SetLabel(BenchPhotoPath().toStdString());
}
BENCHMARK(BM_ProjectSave)
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({10, 1})
    ->Args({10, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

void BM_ProjectOpen(benchmark::State &state)
{
    OrvMainWindow &window = Window();
    const int points = int(state.range(0));
    if (!PrepareUndoPoints(window, points)) {
        state.SkipWithError("the photo did not open or an undo point was not written");
        return;
    }
    window.m_strProjectPath = ProjectPath();
    if (!window.saveProjectFile()) {
        state.SkipWithError("the project was not written");
        return;
    }
    const CThreads threads(ThreadsFor(state));
    for (auto _ : state) {
        window.openProject(ProjectPath());
        if (!window.m_pExposureSeries || window.m_iUndoLevel != points - 1) {
            state.SkipWithError("the project did not open whole");
            break;
        }
    }
    state.SetLabel(BenchPhotoPath().toStdString());
}
BENCHMARK(BM_ProjectOpen)
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({10, 1})
    ->Args({10, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// One undo point on top of the document's; removed again outside the timing.
void BM_SaveUndo(benchmark::State &state)
{
    OrvMainWindow &window = Window();
    if (!PrepareUndoPoints(window, 0)) {
        state.SkipWithError("the photo did not open");
        return;
    }
    const CThreads threads(ThreadsFor(state));
    for (auto _ : state) {
        if (!window.SaveUndo()) {
            state.SkipWithError("the undo point was not written");
            break;
        }
        state.PauseTiming();
        UndoPoints::Discard(window.m_strUserPath, window.m_iUndoLevel);
        window.setUndoLevel(window.m_iUndoLevel - 1);
        state.ResumeTiming();
    }
    state.SetLabel(BenchPhotoPath().toStdString());
}
BENCHMARK(BM_SaveUndo)
    ->Args({0, 1})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
} // namespace
