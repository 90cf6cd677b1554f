// The colour operators through the OpenCL manager at their preset settings,
// as the exposure series and the pipeline run them, on the generated test
// picture at preview size (1224 x 816) and at full size (6000 x 4000).
//
// Arguments: operator, size (0 preview, 1 full), threads (0 = all of the machine).

#include "bench/colourpresets.h"
#include "engine/core/MP_calc.h"
#include "engine/core/openclmanager.h"
#include "tools/imagefile.h"

#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

// The operators every photo or every preset runs: re-exposure derives each
// synthetic exposure of a series when a photo is opened; intensity,
// gradation, histogram equalisation and light/shadow are steps of the
// sharpening-and-tone pass of every preset.
const char *const kKernels[] = {
    "MP_calcPixelReExposePicture",   "MP_calcPixelSyntheticExposePicture", "MP_calcPixelColorIntensity",
    "MP_calcPixelGradationLagrange", "MP_calcPixelHistogramEqualize",      "MP_calcPixelLightShadow",
};

const SColourPreset &Preset(const char *kernel)
{
    for (const SColourPreset &preset : ColourPresets())
        if (std::strcmp(preset.kernel, kernel) == 0)
            return preset;
    return ColourPresets().front();
}

struct SSize
{
    int width;
    int height;
};
const SSize kSizes[] = {{1224, 816}, {6000, 4000}};

void BM_Operator(benchmark::State &state)
{
    const SColourPreset &preset = Preset(kKernels[state.range(0)]);
    const SSize &size = kSizes[state.range(1)];
    const int threads = state.range(2) == 0 ? QThread::idealThreadCount() : static_cast<int>(state.range(2));
    MP_UI_Init("", threads);
    MP_UI_SetCalcMode(MP_CALCMODE_CPU);
    MP_UI_SetShowExecuteKernelOutput(0);
    const SToolPicture source = MakeToolTestPicture(size.width, size.height);
    std::vector<uint16_t> result(source.pixels.size());
    OpenCLManager *manager = OpenCLManager::getInstance();
    auto run = [&] {
        MP_Params record;
        MP_ClearParams(&record);
        record.loopstep = MP_UI_GetLoopstep();
        MP_UI_GetLuminanzConvRGB(&record.lumr, &record.lumg, &record.lumb);
        record.previewscalingfactor = 1.0f;
        record.kernel_exponent = MP_UI_GetKernelExponent();
        preset.settings(record);
        return manager->executeKernel(preset.kernel, static_cast<unsigned>(size.width), static_cast<unsigned>(size.height),
                                      source.pixels.data(), result.data(), 6, 6, &record, -1, 0.0f, 1.0f, true, true);
    };
    // The first call touches the result picture; the timed calls measure the
    // operator as it runs on buffers the series keeps.
    if (run() != 0) {
        state.SkipWithError("operator failed");
    } else {
        for (auto _ : state) {
            benchmark::DoNotOptimize(run());
            benchmark::ClobberMemory();
        }
    }
    state.SetLabel(preset.kernel);
    state.counters["threads"] = threads;
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(size.width) * size.height / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
    OpenCLManager::destroy();
    MP_UI_Release();
}

void Arguments(benchmark::internal::Benchmark *b)
{
    for (int c = 0; c < static_cast<int>(std::size(kKernels)); ++c)
        for (int s = 0; s < 2; ++s)
            for (int t : {1, 0})
                b->Args({c, s, t});
}

BENCHMARK(BM_Operator)->Apply(Arguments)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
