// Overhead of the task engine per stage: empty tasks, so the figures are the
// cost of cutting, queueing and waiting alone; and a preview-sized pass of
// busy rows, whose figure beyond the rows' own time is that overhead on a
// small picture.

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"

#include <QThread>

#include <chrono>
#include <thread>

#include <benchmark/benchmark.h>

namespace {

void emptyTask(TaskFuncParams params)
{
    benchmark::DoNotOptimize(params.range);
}

int threadsFor(const benchmark::State &state)
{
    return state.range(0) == 0 ? QThread::idealThreadCount() : static_cast<int>(state.range(0));
}

void BM_RowStage4000Rows(benchmark::State &state)
{
    MP_UI_SetIdealThreadCount(threadsFor(state));
    const TaskFuncParams params = MP_MakeTaskParams(nullptr, nullptr);
    for (auto _ : state)
        MP_RunRowStage(emptyTask, params, 4000);
    state.counters["threads"] = MP_UI_GetIdealThreadCount();
}

void BM_BlockStage4000Rows(benchmark::State &state)
{
    MP_UI_SetIdealThreadCount(threadsFor(state));
    const TaskFuncParams params = MP_MakeTaskParams(nullptr, nullptr);
    _category = -1;
    for (auto _ : state)
        MP_RunBlockStage(emptyTask, params, 4000);
    state.counters["threads"] = MP_UI_GetIdealThreadCount();
}

void BM_TableStage(benchmark::State &state)
{
    MP_UI_SetIdealThreadCount(threadsFor(state));
    const TaskFuncParams params = MP_MakeTaskParams(nullptr, nullptr);
    for (auto _ : state)
        MP_RunTableStage(emptyTask, params);
    state.counters["threads"] = MP_UI_GetIdealThreadCount();
}

// A preview-sized pass: 816 rows of about 3 microseconds each (the blended
// median's rows on a 1224 x 816 picture on one thread), in stripes; the
// figure is the cost of handing a small picture's rows to the pool and
// waiting for them on top of 816 x 3 us / threads.
void busyRow(TaskFuncParams params)
{
    for (int y = params.First(); y < params.End(); ++y) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(3);
        while (std::chrono::steady_clock::now() < until)
            benchmark::DoNotOptimize(y);
    }
}

void BM_StripedPreviewPass(benchmark::State &state)
{
    MP_UI_SetIdealThreadCount(threadsFor(state));
    const TaskFuncParams params = MP_MakeTaskParams(nullptr, nullptr);
    for (auto _ : state)
        MP_RunStripedRowStage(busyRow, params, 816);
    state.counters["threads"] = MP_UI_GetIdealThreadCount();
}

// The same pass after the pool's threads have gone to sleep (a pause of
// 5 ms between the passes, not timed): the waking is part of the figure.
void BM_StripedPreviewPassAfterAPause(benchmark::State &state)
{
    MP_UI_SetIdealThreadCount(threadsFor(state));
    const TaskFuncParams params = MP_MakeTaskParams(nullptr, nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        state.ResumeTiming();
        MP_RunStripedRowStage(busyRow, params, 816);
    }
    state.counters["threads"] = MP_UI_GetIdealThreadCount();
}

// Argument 1 = one thread, 0 = all threads of the machine.
BENCHMARK(BM_RowStage4000Rows)->Arg(1)->Arg(0)->UseRealTime();
BENCHMARK(BM_BlockStage4000Rows)->Arg(1)->Arg(0)->UseRealTime();
BENCHMARK(BM_TableStage)->Arg(1)->Arg(0)->UseRealTime();
BENCHMARK(BM_StripedPreviewPass)->Arg(1)->Arg(0)->UseRealTime();
BENCHMARK(BM_StripedPreviewPassAfterAPause)->Arg(0)->UseRealTime();

} // namespace
