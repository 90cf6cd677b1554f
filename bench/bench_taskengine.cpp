// Overhead of the task engine per stage: empty tasks, so the figures are the
// cost of cutting, queueing and waiting alone.

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"

#include <QThread>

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

// Argument 1 = one thread, 0 = all threads of the machine.
BENCHMARK(BM_RowStage4000Rows)->Arg(1)->Arg(0)->UseRealTime();
BENCHMARK(BM_BlockStage4000Rows)->Arg(1)->Arg(0)->UseRealTime();
BENCHMARK(BM_TableStage)->Arg(1)->Arg(0)->UseRealTime();

} // namespace
