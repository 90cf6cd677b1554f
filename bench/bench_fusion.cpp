// The weight-map operators of exposure series through the OpenCL manager, as
// a series runs them: the dock's two fusion operators ("Durchschnitt",
// "Entropie") and the other table-driven ones, a windowed and a detail
// operator, and two focus-stacking operators, at preview size (1224 x 816)
// and full size (6000 x 4000). BM_EntropyFusion weighs three 24 MP exposures
// (-1, 0, +1 EV of the generated test picture) with "Entropie" and fuses them.
//
// Arguments: case, size (0 preview, 1 full), threads (0 = all of the machine).

#include "bench/operatorbenchmark.h"
#include "tools/fusion.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <iterator>
#include <vector>

namespace {

struct SCase
{
    const char *name;
    const char *kernel;
    std::vector<SValue> values;
};

// The dock's rows (radius 0.01, halo 0.5, day-night 0.5, smoothing 0.5) with
// the weight strength at 0.5 and the exposure exponent at 1, so that every
// formula is evaluated; the windowed operators at a radius of 5 pixels at
// full size, the focus-stacking ones at 0.1 (5 pixels) with threshold 0.5.
const std::vector<SValue> kDock = {{0, 0, 0.01f}, {1, 0, 0.5f}, {2, 0, 0.5f}, {3, 0, 0.5f}, {4, 0, 0.5f}, {5, 0, 1.0f}};
const std::vector<SValue> kWindow = {{0, 0, 0.1f}, {1, 0, 0.5f}, {2, 0, 0.5f}, {3, 0, 0.5f}, {4, 0, 0.5f}, {5, 0, 1.0f}};
const std::vector<SValue> kFocus = {{0, 0, 0.1f}, {2, 0, 0.5f}, {3, 0, 0.5f}};

const SCase kCases[] = {
    {"Durchschnitt", "MP_calcPixelHDRaverage", kDock},
    {"Entropie", "MP_calcPixelFastHDRentropy", kDock},
    {"maxentropy", "MP_calcPixelFastHDRmaxentropy", kDock},
    {"absdist", "MP_calcPixelFastHDRabsdist", kDock},
    {"rgbabsdist", "MP_calcPixelFastHDRrgbabsdist", kDock},
    {"distance", "MP_calcPixelFastHDRdistance", kDock},
    {"rgrbgb", "MP_calcPixelFastHDRrgrbgb", kDock},
    {"linear r5", "MP_calcPixelHDRlinear", kWindow},
    {"detail r5", "MP_calcPixelHDRdetail", kWindow},
    {"focus mse r5", "MP_calcPixelHDRfocusstackmse", kFocus},
    {"focus pyramid mse r5", "MP_calcPixelHDRfocusstackpyramidmse", kFocus},
};

void BM_WeightOperator(benchmark::State &state)
{
    const SCase &c = kCases[state.range(0)];
    const SBenchmarkSize &size = kBenchmarkSizes[state.range(1)];
    RunOperatorBenchmark(state, c.name, c.kernel, size.width, size.height, size.scale,
                         static_cast<int>(state.range(2)),
                         [&c](MP_Params &record) { ApplyValues(record, c.values); });
}

void Arguments(benchmark::internal::Benchmark *b)
{
    OperatorBenchmarkArguments(b, static_cast<int>(std::size(kCases)));
}

BENCHMARK(BM_WeightOperator)->Apply(Arguments)->Unit(benchmark::kMillisecond)->UseRealTime();

// An exposure of the picture: linearised with gamma 2.2, scaled by factor,
// clipped and encoded again.
std::vector<uint16_t> exposureOf(const std::vector<uint16_t> &pixels, float factor)
{
    std::vector<uint16_t> table(65536);
    for (int i = 0; i < 65536; ++i) {
        const float linear = std::pow(static_cast<float>(i) / 65535.0f, 2.2f) * factor;
        table[i] = static_cast<uint16_t>(std::pow(linear < 1.0f ? linear : 1.0f, 1.0f / 2.2f) * 65535.0f + 0.5f);
    }
    std::vector<uint16_t> out(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i)
        out[i] = table[pixels[i]];
    return out;
}

void BM_EntropyFusion(benchmark::State &state)
{
    int threads = static_cast<int>(state.range(0));
    if (threads == 0)
        threads = QThread::idealThreadCount();
    MP_UI_Init("", threads);
    MP_UI_SetCalcMode(MP_CALCMODE_CPU);
    MP_UI_SetShowExecuteKernelOutput(0);
    const int w = 6000, h = 4000;
    const size_t pixels = static_cast<size_t>(w) * h;
    const SToolPicture picture = MakeToolTestPicture(w, h);
    const std::vector<std::vector<uint16_t>> exposures = {exposureOf(picture.pixels, 0.5f), picture.pixels,
                                                          exposureOf(picture.pixels, 2.0f)};
    std::vector<std::vector<uint16_t>> maps(3, std::vector<uint16_t>(pixels));
    std::vector<uint16_t> fused(pixels * 3);
    OpenCLManager *manager = OpenCLManager::getInstance();
    auto run = [&] {
        int result = 0;
        for (int k = 0; k < 3; ++k) {
            MP_Params record;
            MP_ClearParams(&record);
            record.loopstep = MP_UI_GetLoopstep();
            MP_UI_GetLuminanzConvRGB(&record.lumr, &record.lumg, &record.lumb);
            record.previewscalingfactor = 1.0f;
            ApplyValues(record, kDock);
            result |= manager->executeKernel("MP_calcPixelFastHDRentropy", w, h, exposures[k].data(), maps[k].data(),
                                             6, 2, &record, -1, 0.0f, 1.0f, true, true);
        }
        FuseByWeights({exposures[0].data(), exposures[1].data(), exposures[2].data()},
                      {maps[0].data(), maps[1].data(), maps[2].data()}, pixels, fused.data());
        return result;
    };
    if (run() != 0) {
        state.SkipWithError("weighing failed");
    } else {
        for (auto _ : state) {
            benchmark::DoNotOptimize(run());
            benchmark::ClobberMemory();
        }
    }
    state.counters["threads"] = threads;
    OpenCLManager::destroy();
    MP_UI_Release();
}

BENCHMARK(BM_EntropyFusion)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
