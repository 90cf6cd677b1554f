// The tone-mapping operators through the OpenCL manager, as the pipeline runs
// them, on the generated test picture at preview size (1224 x 816) and at
// full size (6000 x 4000): each at a preset setting and at its most expensive
// one.
//
// Arguments: case, size (0 preview, 1 full), threads (0 = all of the machine).

#include "bench/operatorbenchmark.h"

#include <benchmark/benchmark.h>

#include <iterator>

namespace {

const SOperatorCase kCases[] = {
    // --- Windowed tone mapping ---
    {"TMfattal typical", "MP_calcPixelTMfattal", 5, 6, {{0, 0, 0.5f}, {1, 0, 0.5f}, {2, 0, 0.5f}}},
    {"TMfattal widest", "MP_calcPixelTMfattal", 5, 6, {{0, 0, 1.0f}, {1, 0, 0.5f}, {2, 0, 0.5f}}},
    {"TMmeanexp typical", "MP_calcPixelTMmeanexp", 5, 6, {{0, 0, 0.5f}, {1, 0, 0.5f}, {2, 0, 0.5f}}},
    // --- end of windowed tone mapping ---
    // --- Iterative tone mapping and Retinex ---
    {"TMitercontrast typical", "MP_calcPixelTMitercontrast", 5, 6, {{0, 0, 0.5f}, {1, 0, 0.5f}, {2, 0, 0.5f}}},
    {"TMiterHDcontrast typical", "MP_calcPixelTMiterHDcontrast", 5, 6, {{0, 0, 0.5f}, {1, 0, 0.5f}, {2, 0, 0.5f}}},
    {"Retinex typical", "MP_calcPixelRetinex", 5, 6, {{0, 0, 0.5f}, {1, 0, 0.5f}, {2, 0, 0.5f}}},
    {"Retinex widest", "MP_calcPixelRetinex", 5, 6, {{0, 0, 1.0f}, {1, 0, 0.5f}, {2, 0, 0.5f}}},
    {"LumRetinex typical", "MP_calcPixelLumRetinex", 5, 6, {{0, 0, 0.5f}, {1, 0, 0.5f}, {2, 0, 0.5f}}},
    // --- end of iterative tone mapping and Retinex ---
};

void BM_Operator(benchmark::State &state) { RunOperatorCase(state, kCases[state.range(0)]); }

void Arguments(benchmark::internal::Benchmark *b) { OperatorBenchmarkArguments(b, static_cast<int>(std::size(kCases))); }

BENCHMARK(BM_Operator)->Apply(Arguments)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
