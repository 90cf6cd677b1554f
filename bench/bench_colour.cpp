// The colour operators through the OpenCL manager at their preset settings,
// as the exposure series and the pipeline run them, on the generated test
// picture at preview size (1224 x 816) and at full size (6000 x 4000).
//
// Arguments: operator, size (0 preview, 1 full), threads (0 = all of the machine).

#include "bench/colourpresets.h"
#include "bench/operatorbenchmark.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <iterator>

namespace {

// The operators every photo or every preset runs: re-exposure derives each
// synthetic exposure of a series when a photo is opened; intensity,
// gradation, histogram equalisation and light/shadow are steps of the
// sharpening-and-tone pass of every preset.
const char *const kKernels[] = {
    "MP_calcPixelReExposePicture",   "MP_calcPixelSyntheticExposePicture", "MP_calcPixelColorIntensity",
    "MP_calcPixelGradationLagrange", "MP_calcPixelHistogramEqualize",      "MP_calcPixelLightShadow",
    // Levels, tone curves and toning: film types, emotion and RAW adjustment steps.
    "MP_calcPixelmanualbwpoint", "MP_calcPixelManualRGBpoint", "MP_calcPixelpercentbwpoint",
    "MP_calcPixelGammaColor", "MP_calcPixelColorBalance", "MP_calcPixelSigmoidColor", "MP_calcPixelNegative",
    "MP_calcPixelColorGradation", "MP_calcPixelLogColorGradation", "MP_calcPixelSepia", "MP_calcPixelBasicTools",
    "MP_calcPixelWhitebalance", "MP_calcPixelColorExchange", "MP_calcPixelColorTemperature",
    // Colour blends, colour effects and per-channel levels.
    "MP_calcPixelColorMix", "MP_calcPixelColorFilter", "MP_calcPixelColorTint", "MP_calcPixelOriginalBlend",
    "MP_calcPixelColorSolarize", "MP_calcPixelRedEyes", "MP_calcPixelUnderWater", "MP_calcPixelWeighedRGB",
    "MP_calcPixelRGBTransform", "MP_calcPixelAutoRGBTransform",
    // Hue sectors and HSV adjustment: film type "infrared", looks, presets.
    "MP_calcPixelHueExpose", "MP_calcPixelHueShift", "MP_calcPixelGreyscale", "MP_calcPixelHSL",
    "MP_calcPixelAdjustHSL",
    // Windowed colour operators (the document step's local white balance)
    // and the composite tone operators (RAW adjustment, optimizer).
    "MP_calcPixelLocalWhitebalance", "MP_calcPixelBlackWhite", "MP_calcPixelDynamicLuminance",
    "MP_calcPixelToneCalibrate", "MP_calcPixelBWcorrection", "MP_calcPixelYeartime", "MP_calcPixelFlattenLuminance",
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
    RunOperatorBenchmark(state, preset.kernel, preset.kernel, size.width, size.height, 1.0f,
                         static_cast<int>(state.range(2)), preset.settings);
}

void Arguments(benchmark::internal::Benchmark *b) { OperatorBenchmarkArguments(b, static_cast<int>(std::size(kKernels))); }

BENCHMARK(BM_Operator)->Apply(Arguments)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
