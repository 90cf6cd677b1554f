// The sharpening operators through the OpenCL manager, as the pipeline runs
// them, on the generated test picture at preview size (1224 x 816) and at
// full size (6000 x 4000): typical preset settings and the most expensive
// ones. bench/operator_table.sh gives the same figures on a photo file.
//
// Arguments: case, size (0 preview, 1 full), threads (0 = all of the machine).

#include "bench/operatorbenchmark.h"

#include <benchmark/benchmark.h>

#include <iterator>

namespace {

struct SCase
{
    const char *name;
    const char *kernel;
    int curveRow;
    int layerRow;
    float radiusOrStrength; // p[0][0]
    float second;           // p[1][0]
};

const SCase kCases[] = {
    {"HD q0.3", "MP_calcPixelHDLumSharpen", 2, 3, 0.5f, 0.3f},
    {"HD q1", "MP_calcPixelHDLumSharpen", 2, 3, 0.5f, 1.0f},
    {"UHD q1", "MP_calcPixelUHDLumSharpen", 2, 3, 0.5f, 1.0f},
    {"MinMax", "MP_calcPixelDeNoiseMinMax", 1, 2, 0.5f, 0.0f},
    {"LocalContrast r0.5", "MP_calcPixelLocalContrast", 2, 3, 0.5f, 0.6f},
    {"LocalContrast r1", "MP_calcPixelLocalContrast", 2, 3, 1.0f, 1.0f},
};

struct SSize
{
    int width;
    int height;
    float scale; // preview scaling factor
};
const SSize kSizes[] = {{1224, 816, 0.204f}, {6000, 4000, 1.0f}};

void BM_Operator(benchmark::State &state)
{
    const SCase &c = kCases[state.range(0)];
    const SSize &size = kSizes[state.range(1)];
    RunOperatorBenchmark(state, c.name, c.kernel, size.width, size.height, size.scale,
                         static_cast<int>(state.range(2)), [&c](MP_Params &record) {
                             record.p[0][0] = c.radiusOrStrength;
                             record.p[1][0] = c.second;
                             for (int i = 0; i < 6; ++i) {
                                 record.p[c.curveRow][2 * i] = 0.2f * static_cast<float>(i);
                                 record.p[c.curveRow][2 * i + 1] = 1.0f;
                             }
                             record.p[c.layerRow][1] = 100.0f;
                         });
}

void Arguments(benchmark::internal::Benchmark *b) { OperatorBenchmarkArguments(b, static_cast<int>(std::size(kCases))); }

BENCHMARK(BM_Operator)->Apply(Arguments)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
