// The geometry, lens and light operators and the warps through the OpenCL
// manager at their preset and most expensive settings
// (bench/geometrypresets.h: the aberration at radius 0.5 and 1, the ray warp
// at ray length 1, the kaleidoscope at 16 folds, the film stage's vignette
// and aura, the looks' focus and glow), on the generated test
// picture at preview size (1224 x 816, with the preview's scaling factor)
// and at full size (6000 x 4000), at one thread and at all of the machine.
//
// Arguments: preset, size (0 preview, 1 full), threads (0 = all of the machine).

#include "bench/geometrypresets.h"
#include "bench/operatorbenchmark.h"
#include "tools/texturemaker.h"

#include <benchmark/benchmark.h>

namespace {

void BM_Geometry(benchmark::State &state)
{
    const SGeometryPreset &preset = GeometryPresets()[static_cast<std::size_t>(state.range(0))];
    const SBenchmarkSize &size = kBenchmarkSizes[state.range(1)];
    RunOperatorBenchmark(state, preset.name, preset.kernel, size.width, size.height, size.scale,
                         static_cast<int>(state.range(2)), [&preset](MP_Params &record) {
                             // The engine starts without textures; the slots are filled once.
                             if (preset.textures)
                                 FillTextureSlots(preset.textures);
                             ApplyGeometryPreset(record, preset);
                         });
}

void Arguments(benchmark::internal::Benchmark *b)
{
    OperatorBenchmarkArguments(b, static_cast<int>(GeometryPresets().size()));
}

BENCHMARK(BM_Geometry)->Apply(Arguments)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
