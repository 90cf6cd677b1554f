// A history entry after a photo was opened (HistoryCreateEntry through the
// real main window: the entry, its thumbnail of the result, the duplicate
// rule and the pruning), on history folders whose newest number ("Index") is
// 10 or 10,000. Numbers are never reused, so a history used for years has a
// large "Index" while pruning keeps its files few: the cost must follow the
// files in the folder, not the number.
//
// Arguments: Index, entry files in the folder (the newest numbers up to
// Index, each a valid image entry; 250 is a full history), engine threads
// (0: all).
// NumberedWalk is for comparison: reading every entry number from 1 to Index
// twice, as a history found by counting would on each new entry.
//
// The photo is the file named by ACUTIX_BENCH_PHOTO (the peers' 24 MP TIFF),
// else a generated 6000 x 4000 test picture written once as a TIFF.

#include "app/mainwindow/orvmainwindow.h"
#include "bench/benchwindow.h"
#include "engine/core/MP_calc.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/inifile.h"
#include "model/project/history.h"
#include "tools/imagefile.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{

OrvMainWindow &Window() { return BenchWindowWithPhoto(); }

// A history of `entries` valid image entries numbered up to index, each
// naming its own source file, with "index.ini" at index.
bool PrepareHistory(OrvMainWindow &window, int index, int entries)
{
    const CHistory history(window.GetHistoryPath());
    history.ClearAll();
    const QString sources = BenchFolder().filePath(QStringLiteral("sources/"));
    if (!QDir().mkpath(history.Folder()) || !QDir().mkpath(sources))
        return false;
    for (int i = 0; i < entries; ++i) {
        const int n = index - entries + 1 + i;
        const QString source = sources + QStringLiteral("photo%1.jpg").arg(i);
        QFile sourceFile(source);
        if (!sourceFile.exists() && (!sourceFile.open(QIODevice::WriteOnly) || sourceFile.write("x") != 1))
            return false;
        QFile entry(history.EntryPath(n));
        if (!entry.open(QIODevice::WriteOnly))
            return false;
        entry.write("[General]\nIsProject=false\nProductFamily=11\nNumberOfDay=2461393\nImages=1\nImagePath_00000="
                    + source.toUtf8() + "\n");
        QFile thumbnail(history.ThumbnailPath(n));
        if (!thumbnail.open(QIODevice::WriteOnly))
            return false;
    }
    return history.SetIndex(index);
}

int ThreadsFor(const benchmark::State &state)
{
    return state.range(2) == 0 ? QThread::idealThreadCount() : int(state.range(2));
}

void BM_HistoryCreateEntry(benchmark::State &state)
{
    OrvMainWindow &window = Window();
    if (!window.m_pExposureSeries) {
        state.SkipWithError("the photo did not open");
        return;
    }
    const int index = int(state.range(0));
    const int entries = int(state.range(1));
    if (!PrepareHistory(window, index, entries)) {
        state.SkipWithError("the history folder could not be prepared");
        return;
    }
    const int saved = MP_UI_GetIdealThreadCount();
    MP_UI_SetIdealThreadCount(ThreadsFor(state));
    for (auto _ : state)
        window.HistoryCreateEntry(false);
    MP_UI_SetIdealThreadCount(saved);
    // Each entry replaces the photo's previous one (duplicate rule), so the
    // folder keeps its size while Index grows by one per iteration.
    state.counters["files"] = double(CHistory(window.GetHistoryPath()).EntryNumbers().size());
    state.SetLabel(BenchPhotoPath().toStdString());
}
BENCHMARK(BM_HistoryCreateEntry)
    ->Args({10, 10, 1})
    ->Args({10, 10, 0})
    ->Args({10000, 10, 1})
    ->Args({10000, 10, 0})
    ->Args({10000, 250, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

void BM_NumberedWalk(benchmark::State &state)
{
    OrvMainWindow &window = Window();
    const int index = int(state.range(0));
    if (!PrepareHistory(window, index, int(state.range(1)))) {
        state.SkipWithError("the history folder could not be prepared");
        return;
    }
    const CHistory history(window.GetHistoryPath());
    for (auto _ : state) {
        int found = 0;
        for (int pass = 0; pass < 2; ++pass)
            for (int n = 1; n <= index; ++n) {
                CIniFile entry;
                found += entry.Read(history.EntryPath(n)) ? 1 : 0;
            }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_NumberedWalk)
    ->Args({10, 10})
    ->Args({10000, 10})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// One pruning pass (the one after every load) over a folder of invalid
// entries, none of them valid: the first pass, which finds all of them, and
// the passes after it, which find what that pass kept.
// Argument: invalid image entries in the folder.
bool PrepareInvalidHistory(const CHistory &history, int entries)
{
    history.ClearAll();
    if (!QDir().mkpath(history.Folder()))
        return false;
    for (int n = 1; n <= entries; ++n) {
        QFile entry(history.EntryPath(n));
        if (!entry.open(QIODevice::WriteOnly))
            return false;
        entry.write("[General]\nIsProject=false\nProductFamily=11\nImages=1\nImagePath_00000=/gone/photo"
                    + QByteArray::number(n) + ".jpg\n");
    }
    return true;
}

void BM_HistoryCleanupInvalid(benchmark::State &state)
{
    const bool first = state.range(1) != 0;
    const CHistory history(BenchFolder().filePath(QStringLiteral("invalidhistory/")));
    if (!PrepareInvalidHistory(history, int(state.range(0)))) {
        state.SkipWithError("the history folder could not be prepared");
        return;
    }
    if (!first)
        history.CleanupEntries();
    for (auto _ : state) {
        if (first) {
            state.PauseTiming();
            PrepareInvalidHistory(history, int(state.range(0)));
            state.ResumeTiming();
        }
        history.CleanupEntries();
    }
    state.counters["files"] = double(history.EntryNumbers().size());
}
BENCHMARK(BM_HistoryCleanupInvalid)
    ->ArgNames({"entries", "first"})
    ->Args({3000, 1})
    ->Args({3000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace
