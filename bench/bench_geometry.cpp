// The geometry, lens and light operators through the OpenCL manager at
// their preset settings (bench/geometrypresets.h), on the generated test
// picture at preview size (1224 x 816, with the preview's scaling factor)
// and at full size (6000 x 4000), at one thread and at all of the machine.
// The chromatic aberration also runs at radius 1, its widest window.
//
// Arguments: preset, size (0 preview, 1 full), threads (0 = all of the machine).

#include "bench/geometrypresets.h"
#include "bench/operatorbenchmark.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

// The presets, then the aberration at radius 1.
int caseCount() { return static_cast<int>(GeometryPresets().size()) + 1; }

void BM_Geometry(benchmark::State &state)
{
    const int index = static_cast<int>(state.range(0));
    const SBenchmarkSize &size = kBenchmarkSizes[state.range(1)];
    const bool widest = index == static_cast<int>(GeometryPresets().size());
    const SGeometryPreset *preset = nullptr;
    for (const SGeometryPreset &p : GeometryPresets())
        if (widest ? std::strcmp(p.kernel, "MP_calcPixelChromaticAberration") == 0 : &p == &GeometryPresets()[index])
            preset = &p;
    const std::string label = std::string(preset->kernel) + (widest ? " radius 1" : "");
    RunOperatorBenchmark(state, label.c_str(), preset->kernel, size.width, size.height, size.scale,
                         static_cast<int>(state.range(2)), [preset, widest](MP_Params &record) {
                             ApplyGeometryPreset(record, *preset);
                             if (widest)
                                 record.p[0][0] = 1.0f;
                         });
}

void Arguments(benchmark::internal::Benchmark *b) { OperatorBenchmarkArguments(b, caseCount()); }

BENCHMARK(BM_Geometry)->Apply(Arguments)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
