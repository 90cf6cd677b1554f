#pragma once
// The body every operator benchmark shares: the engine started with the
// benchmark's thread count, a source picture (the benchmark photo or a
// generated test picture of the given size), the operator run by its kernel
// name through the OpenCL manager as the pipeline runs it, and the counters.
// The first call touches the working memory the engine keeps between
// operators; the timed calls measure the operator as it runs in a chain.

#include "bench/benchphoto.h"
#include "engine/core/MP_calc.h"
#include "engine/core/openclmanager.h"
#include "tools/imagefile.h"

#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <vector>

// One value of a parameter record: p[row][index] = value.
struct SValue
{
    int row;
    int index;
    float value;
};

// Writes the values into the record.
inline void ApplyValues(MP_Params &record, const std::vector<SValue> &values)
{
    for (const SValue &v : values)
        record.p[v.row][v.index] = v.value;
}

// The two sizes every operator benchmark runs at: the preview (with its
// scaling factor) and the full-size photo.
struct SBenchmarkSize
{
    int width;
    int height;
    float scale; // preview scaling factor
};
inline constexpr SBenchmarkSize kBenchmarkSizes[] = {{1224, 816, 0.204f}, {6000, 4000, 1.0f}};

// The operator on the given source picture. threads 0: all of the machine.
// settings fills the operator's rows of a record that holds the engine's
// defaults and the preview scaling factor.
inline void RunOperatorBenchmark(benchmark::State &state, const char *label, const char *kernel,
                                 const SToolPicture &source, float scale, int threads,
                                 const std::function<void(MP_Params &)> &settings)
{
    if (threads == 0)
        threads = QThread::idealThreadCount();
    MP_UI_Init("", threads);
    MP_UI_SetCalcMode(MP_CALCMODE_CPU);
    MP_UI_SetShowExecuteKernelOutput(0);
    const int width = source.width;
    const int height = source.height;
    std::vector<uint16_t> result(source.pixels.size());
    OpenCLManager *manager = OpenCLManager::getInstance();
    auto run = [&] {
        MP_Params record;
        MP_InitOperatorRecord(&record, scale);
        settings(record);
        return manager->executeKernel(kernel, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                      source.pixels.data(), result.data(), 6, 6, &record, -1, 0.0f, 1.0f, true, true);
    };
    if (run() != 0) {
        state.SkipWithError("operator failed");
    } else {
        for (auto _ : state) {
            benchmark::DoNotOptimize(run());
            benchmark::ClobberMemory();
        }
    }
    state.SetLabel(label);
    SetPictureCounters(state, threads, static_cast<double>(width) * height);
    OpenCLManager::destroy();
    MP_UI_Release();
}

// The operator on a generated test picture of the given size.
inline void RunOperatorBenchmark(benchmark::State &state, const char *label, const char *kernel, int width,
                                 int height, float scale, int threads,
                                 const std::function<void(MP_Params &)> &settings)
{
    RunOperatorBenchmark(state, label, kernel, MakeToolTestPicture(width, height), scale, threads, settings);
}

// Benchmark arguments: case, size (0 preview, 1 full), threads (1, then all).
inline void OperatorBenchmarkArguments(benchmark::internal::Benchmark *b, int cases)
{
    for (int c = 0; c < cases; ++c)
        for (int s = 0; s < 2; ++s)
            for (int t : {1, 0})
                b->Args({c, s, t});
}

// One benchmark case of an operator table: the kernel at given settings,
// its curve row flat at 1 and its layer row at 100 % opacity.
struct SOperatorCase
{
    const char *name;
    const char *kernel;
    int curveRow; // flat at 1; -1: the operator has no curve
    int layerRow; // opacity 100 %; -1: the operator has no layer row
    std::vector<SValue> values;
};

// Runs case c of a table at the size and thread count of the benchmark's
// arguments (see OperatorBenchmarkArguments).
inline void RunOperatorCase(benchmark::State &state, const SOperatorCase &c)
{
    const SBenchmarkSize &size = kBenchmarkSizes[state.range(1)];
    RunOperatorBenchmark(state, c.name, c.kernel, size.width, size.height, size.scale,
                         static_cast<int>(state.range(2)), [&c](MP_Params &record) {
                             ApplyValues(record, c.values);
                             if (c.curveRow >= 0)
                                 for (int i = 0; i < 6; ++i) {
                                     record.p[c.curveRow][2 * i] = 0.2f * static_cast<float>(i);
                                     record.p[c.curveRow][2 * i + 1] = 1.0f;
                                 }
                             if (c.layerRow >= 0)
                                 record.p[c.layerRow][1] = 100.0f;
                         });
}
