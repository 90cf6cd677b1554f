// The sharpening, detail and noise operators through the OpenCL manager, as the
// pipeline runs them, on the generated test picture at preview size
// (1224 x 816) and at full size (6000 x 4000), at typical preset settings.
// bench/operator_table.sh gives the figures on a photo file, also at the most
// expensive settings.
//
// Arguments: case, size (0 preview, 1 full), threads (0 = all of the machine).

#include "bench/operatorbenchmark.h"

#include <benchmark/benchmark.h>

#include <iterator>
#include <vector>

namespace {

// Typical preset settings; bench/operator_table.sh adds the most expensive ones.
const SOperatorCase kCases[] = {
    {"HD q0.3", "MP_calcPixelHDLumSharpen", 2, 3, {{0, 0, 0.5f}, {1, 0, 0.3f}}},
    {"HD q1", "MP_calcPixelHDLumSharpen", 2, 3, {{0, 0, 0.5f}, {1, 0, 1.0f}}},
    {"UHD q1", "MP_calcPixelUHDLumSharpen", 2, 3, {{0, 0, 0.5f}, {1, 0, 1.0f}}},
    {"MinMax", "MP_calcPixelDeNoiseMinMax", 1, 2, {{0, 0, 0.5f}}},
    {"LocalContrast r0.5", "MP_calcPixelLocalContrast", 2, 3, {{0, 0, 0.5f}, {1, 0, 0.6f}}},
    {"LocalContrast r1", "MP_calcPixelLocalContrast", 2, 3, {{0, 0, 1.0f}, {1, 0, 1.0f}}},
    {"Enhance", "MP_calcPixelEnhance", 3, 4, {{0, 0, 0.5f}, {1, 0, 0.5f}, {2, 0, 0.5f}}},
    {"ColorEnhance", "MP_calcPixelColorEnhance", -1, 4,
     {{0, 0, 0.5f}, {1, 0, 0.5f}, {2, 0, 0.5f}, {3, 2, 0.5f}, {3, 3, 0.55f}, {3, 4, 0.6f}}},
    {"ArtworkEnhance", "MP_calcPixelArtworkEnhance", -1, 2, {{0, 0, 0.5f}, {1, 0, 0.5f}}},
    {"VeilingGlare", "MP_calcPixelVeilingGlare", 2, 3, {{0, 0, 0.5f}, {1, 0, 0.8f}}},
    {"LocalContour", "MP_calcPixelLocalContour", 2, 3, {{0, 0, 0.5f}, {1, 0, 0.9f}}},
    {"ColorContrast", "MP_calcPixelColorContrast", 2, 3, {{0, 0, 0.5f}, {1, 0, 0.6f}}},
    {"GradientSharpen", "MP_calcPixelGradientSharpen", -1, 6,
     {{0, 0, 0.5f}, {1, 0, 0.5f}, {2, 0, 0.5f}, {3, 0, 0.75f}, {4, 0, 0.75f}, {5, 0, 0.5f}}},
    {"GradientSoften", "MP_calcPixelGradientSoften", 4, 5, {{0, 0, 0.5f}, {1, 0, 0.5f}, {2, 0, 0.5f}}},
    {"GradientHDSharpen", "MP_calcPixelGradientHDSharpen", 4, 5, {{0, 0, 0.5f}, {1, 0, 0.5f}, {2, 0, 0.5f}}},
    {"SoftDetail", "MP_calcPixelSoftDetail", 2, 3, {{0, 0, 0.3f}, {1, 0, 0.7f}}},
    {"SoftContrast", "MP_calcPixelSoftContrast", 2, 3, {{0, 0, 0.3f}, {1, 0, 0.7f}}},
    {"LuminanceContrast", "MP_calcPixelLuminanceContrast", 3, 4, {{0, 0, 0.5f}, {1, 0, 0.3f}, {2, 0, 0.5f}}},
    {"SoftContour", "MP_calcPixelSoftContour", 2, 3, {{0, 0, 0.5f}, {1, 0, 0.8f}}},
    {"SoftRGBContrast", "MP_calcPixelSoftRGBContrast", 2, 3, {{0, 0, 0.5f}, {1, 0, 0.5f}}},
    {"SoftBorderlight", "MP_calcPixelSoftBorderlight", 6, 7,
     {{0, 0, 0.5f}, {1, 0, 0.8f}, {2, 0, 0.3f}, {3, 0, 0.3f}, {4, 0, 0.3f}, {5, 0, 0.3f}}},
    {"Sharpen", "MP_calcPixelSharpen", 1, 2, {{0, 0, 0.5f}}},
    {"SubSharpen", "MP_calcPixelSubSharpen", -1, -1, {{0, 0, 0.5f}, {1, 0, 0.5f}}},
    {"KernelSharpen", "MP_calcPixelKernelSharpen", -1, 7,
     {{0, 0, 0.5f}, {2, 0, 0.5f}, {3, 0, 0.3335f}, {4, 0, 0.3335f}, {5, 0, 0.75f}, {6, 0, 0.5f}}},
    {"HDSharpen q0.3", "MP_calcPixelHDSharpen", 2, 3, {{0, 0, 0.5f}, {1, 0, 0.3f}}},
    {"MaskHDLumSharpen q0.3", "MP_calcPixelMaskHDLumSharpen", 7, 8,
     {{0, 0, 0.5f}, {1, 0, 0.3f}, {2, 0, 0.8f}, {3, 0, 0.4f}, {4, 0, 0.5f}}},
    // The colour-basis sharpening presets ("farbstarkes Bild schärfen",
    // "Foto - farbenfroh") as the sharpening pass runs them: quality 0.112
    // (patch radius 1, search radius 2), layer method 6.
    {"HDSharpen q0.112 layer 6", "MP_calcPixelHDSharpen", 2, 3, {{0, 0, 0.4f}, {1, 0, 0.112f}, {3, 0, 6.0f}}},
    // The masked sharpener at the sharpening presets' qualities 0.112, 0.223
    // and 0.334 (search radius 2 to 4).
    {"MaskHDLumSharpen q0.112", "MP_calcPixelMaskHDLumSharpen", 7, 8,
     {{0, 0, 0.5f}, {1, 0, 0.112f}, {2, 0, 0.8f}, {3, 0, 0.4f}, {4, 0, 0.5f}}},
    {"MaskHDLumSharpen q0.223", "MP_calcPixelMaskHDLumSharpen", 7, 8,
     {{0, 0, 0.5f}, {1, 0, 0.223f}, {2, 0, 0.8f}, {3, 0, 0.4f}, {4, 0, 0.5f}}},
    {"MaskHDLumSharpen q0.334", "MP_calcPixelMaskHDLumSharpen", 7, 8,
     {{0, 0, 0.5f}, {1, 0, 0.334f}, {2, 0, 0.8f}, {3, 0, 0.4f}, {4, 0, 0.5f}}},
    // The denoisers at the presets' quality 0.112 (patch radius 1, search
    // radius 2); the UHD denoiser at its cheapest (patch 2, search 11).
    {"DeNoiseLumHD q0.112", "MP_calcPixelDeNoiseLumHD", 2, 3, {{0, 0, 0.5f}, {1, 0, 0.112f}}},
    {"DeNoiseLumHD q0.112 layer 6", "MP_calcPixelDeNoiseLumHD", 2, 3, {{0, 0, 0.5f}, {1, 0, 0.112f}, {3, 0, 6.0f}}},
    {"DeNoiseLumUHD q0", "MP_calcPixelDeNoiseLumUHD", 2, 3, {{0, 0, 0.5f}, {1, 0, 0.0f}}},
    {"DeNoiseLumIterHD q0.112", "MP_calcPixelDeNoiseLumIterHD", 3, 4, {{0, 0, 0.5f}, {1, 0, 0.112f}}},
    {"DeNoiseHD q0.112", "MP_calcPixelDeNoiseHD", 2, 3, {{0, 0, 0.5f}, {1, 0, 0.112f}}},
    {"MaskDeNoiseLumHD q0.112", "MP_calcPixelMaskDeNoiseLumHD", 7, 8,
     {{0, 0, 0.5f}, {1, 0, 0.112f}, {2, 0, 0.8f}, {3, 0, 0.4f}, {4, 0, 0.5f}}},
};

void BM_Operator(benchmark::State &state) { RunOperatorCase(state, kCases[state.range(0)]); }

void Arguments(benchmark::internal::Benchmark *b) { OperatorBenchmarkArguments(b, static_cast<int>(std::size(kCases))); }

BENCHMARK(BM_Operator)->Apply(Arguments)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
