// The artistic operators through the OpenCL manager at the settings of the
// shared preset table (preset and most expensive), on the generated test
// picture at preview size (1224 x 816, preview scaling factor 0.204) and at
// full size (6000 x 4000).
//
// Arguments: preset, size (0 preview, 1 full), threads (0 = all of the machine).

#include "bench/artisticpresets.h"
#include "bench/operatorbenchmark.h"
#include "tools/texturemaker.h"

#include <benchmark/benchmark.h>

namespace {

void BM_Artistic(benchmark::State &state)
{
    const SArtisticPreset &preset = ArtisticPresets()[static_cast<size_t>(state.range(0))];
    const SBenchmarkSize &size = kBenchmarkSizes[state.range(1)];
    RunOperatorBenchmark(state, preset.name, preset.kernel, size.width, size.height, size.scale,
                         static_cast<int>(state.range(2)), [&preset](MP_Params &record) {
                             // The engine starts without textures; the slots are filled once.
                             if (preset.textures)
                                 FillTextureSlots(preset.textures);
                             preset.settings(record);
                         });
}

void Arguments(benchmark::internal::Benchmark *b)
{
    OperatorBenchmarkArguments(b, static_cast<int>(ArtisticPresets().size()));
}

BENCHMARK(BM_Artistic)->Apply(Arguments)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
