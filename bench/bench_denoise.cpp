// The noise-reduction and smoothing operators through the OpenCL manager, as
// the pipeline runs them, on the generated test picture at preview size
// (1224 x 816) and at full size (6000 x 4000): each at a preset or RAW
// adjustment setting and at its most expensive one.
//
// Arguments: case, size (0 preview, 1 full), threads (0 = all of the machine).

#include "bench/operatorbenchmark.h"

#include <benchmark/benchmark.h>

#include <iterator>

namespace {

// Each row is one benchmark case, and its position here is the case number that the registration
// below hands to the benchmark, which looks the row up again and passes it to the shared runner.
// Inserting or reordering rows therefore renumbers the later cases, while a row added at the end
// leaves the existing numbers alone. Several rows name the same operator and differ only in a
// setting, so the label has to tell them apart: "Erode 3" (case 5) and "Erode 10" (case 6) both
// run MP_calcPixelErode, with 0.25 and 1.0 as the first value.
const SOperatorCase kCases[] = {
    {"DeNoiseAverage", "MP_calcPixelDeNoiseAverage", 1, 2, {{0, 0, 0.5f}}},
    {"SubDeNoiseAverage", "MP_calcPixelSubDeNoiseAverage", -1, -1, {{0, 0, 0.5f}, {1, 0, 0.5f}}},
    {"DeNoiseVariance r0.2", "MP_calcPixelDeNoiseVariance", 2, 3, {{0, 0, 0.2f}, {1, 0, 0.5f}}},
    {"DeNoiseVariance r1", "MP_calcPixelDeNoiseVariance", 2, 3, {{0, 0, 1.0f}, {1, 0, 0.5f}}},
    {"DeNoiseIterative", "MP_calcPixelDeNoiseIterative", 3, 4, {{0, 0, 0.2f}, {1, 0, 0.3f}, {2, 0, 0.5f}}},
    {"Erode 3", "MP_calcPixelErode", 2, 3, {{0, 0, 0.25f}, {1, 0, 0.5f}}},
    {"Erode 10", "MP_calcPixelErode", 2, 3, {{0, 0, 1.0f}, {1, 0, 0.5f}}},
    {"Dilate 3", "MP_calcPixelDilate", 2, 3, {{0, 0, 0.25f}, {1, 0, 0.5f}}},
    {"BalanceChroma", "MP_calcPixelBalanceChroma", 2, 3, {{0, 0, 0.5f}, {1, 0, 0.3f}}},
    {"BalanceChroma 20", "MP_calcPixelBalanceChroma", 2, 3, {{0, 0, 1.0f}, {1, 0, 1.0f}}},
    {"RemoveArtifacts 5", "MP_calcPixelRemoveArtifacts", -1, 3, {{0, 0, 0.5f}, {1, 0, 0.5f}, {2, 0, 0.5f}}},
    {"RemoveArtifacts 9", "MP_calcPixelRemoveArtifacts", -1, 3, {{0, 0, 0.5f}, {1, 0, 1.0f}, {2, 0, 0.5f}}},
    {"Median strength 1", "MP_calcPixelDeNoiseMedian", 1, 2, {{0, 0, 1.0f}}},
    {"Gapfill 3", "MP_calcPixelDeNoiseGapfill", 3, 4, {{0, 0, 0.3f}, {1, 0, 0.3f}, {2, 0, 0.5f}}},
    {"Gapfill 10", "MP_calcPixelDeNoiseGapfill", 3, 4, {{0, 0, 0.3f}, {1, 0, 1.0f}, {2, 0, 0.5f}}},
    {"ChannelSmooth r0.2", "MP_calcPixelChannelSmooth", -1, 4,
     {{0, 0, 0.2f}, {1, 0, 1.0f}, {2, 0, 1.0f}, {3, 0, 1.0f}}},
    {"ImageSmooth r0.2", "MP_calcPixelImageSmooth", 2, 3, {{0, 0, 0.2f}, {1, 0, 0.5f}}},
    {"GaussSmooth sigma 2", "MP_calcPixelGaussSmooth", -1, 1, {{0, 0, 0.012f}}},
    {"GaussSmooth size 1", "MP_calcPixelGaussSmooth", -1, 1, {{0, 0, 1.0f}}},
    {"ColorClouds r0.5", "MP_calcPixelColorClouds", 2, 3, {{0, 0, 0.5f}, {1, 0, 0.5f}}},
    {"ColorClouds r0.05", "MP_calcPixelColorClouds", 2, 3, {{0, 0, 0.05f}, {1, 0, 0.5f}}},
    {"DeNoiseBanding r1", "MP_calcPixelDeNoiseBanding", 2, 3, {{0, 0, 1.0f}, {1, 0, 0.5f}}},
    {"DeNoiseColor", "MP_calcPixelDeNoiseColor", 2, 3, {{0, 0, 0.5f}, {1, 0, 0.5f}}},
    {"DeNoiseFlatten", "MP_calcPixelDeNoiseFlatten", 2, 3, {{0, 0, 0.5f}, {1, 0, 0.5f}}},
    {"SkySmooth r0.05", "MP_calcPixelSkySmooth", -1, 3,
     {{0, 0, 0.05f}, {1, 0, 0.5f}, {2, 2, 0.5f}, {2, 3, 0.6f}, {2, 4, 0.8f}}},
    {"SkySmooth r1", "MP_calcPixelSkySmooth", -1, 3,
     {{0, 0, 1.0f}, {1, 0, 0.5f}, {2, 2, 0.5f}, {2, 3, 0.6f}, {2, 4, 0.8f}}},
    {"ColorSmooth r0.05", "MP_calcPixelColorSmooth", -1, 3,
     {{0, 0, 0.05f}, {1, 0, 0.5f}, {2, 2, 0.5f}, {2, 3, 0.6f}, {2, 4, 0.8f}}},
    {"DeNoiseRecover", "MP_calcPixelDeNoiseRecover", 2, 3, {{0, 0, 0.1f}, {1, 0, 1.0f}}},
    // A preset's radius slider beyond its range costs what slider 1 costs.
    {"DeNoiseVariance r10", "MP_calcPixelDeNoiseVariance", 2, 3, {{0, 0, 10.0f}, {1, 0, 0.5f}}},
};

// The first argument is used as an index without a range check, so it must stay between 0 and the
// row count minus one. The whole state goes along with the row because it also carries the size
// and thread arguments.
void BM_Operator(benchmark::State &state) { RunOperatorCase(state, kCases[state.range(0)]); }

// The case count comes from the table itself, so a new row is registered without changing a number
// here.
void Arguments(benchmark::internal::Benchmark *b) { OperatorBenchmarkArguments(b, static_cast<int>(std::size(kCases))); }

// Wall-clock time is what counts here: by default the library goes by the CPU time of the
// benchmark's own thread, which leaves out work done on other threads.
BENCHMARK(BM_Operator)->Apply(Arguments)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
