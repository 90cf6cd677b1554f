// The colour operators through the OpenCL manager at their preset settings,
// as the exposure series and the pipeline run them, on the photo named by
// ACUTIX_BENCH_PHOTO (the peers' 24 MP TIFF; else the generated 6000 x 4000
// test picture) and on its 1224 x 816 preview, which runs with the preview
// scaling factor (0.204 for a 6000 pixel wide photo) as the live preview
// does, so the windowed operators and the looks take the preview's radii.
//
// Arguments: operator, size (0 preview, 1 full), threads (0 = all of the machine).
// BM_PrePass: the loader's combined pre-pass of RAW pictures.
// BM_RisingCurve: the two curve-weighted operators with a rising curve.

#include "bench/colourpresets.h"
#include "bench/operatorbenchmark.h"
#include "engine/core/MP_calccl_curves.h"
#include "engine/core/MP_calccl_registry.h"
#include "engine/core/MP_calc_settings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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

void BM_Operator(benchmark::State &state)
{
    const SColourPreset &preset = Preset(kKernels[state.range(0)]);
    const SBenchPicture source = BenchPhotoOfSize(static_cast<int>(state.range(1)));
    RunOperatorBenchmark(state, preset.kernel, preset.kernel, source.picture, source.scale,
                         static_cast<int>(state.range(2)), preset.settings);
}

void Arguments(benchmark::internal::Benchmark *b) { OperatorBenchmarkArguments(b, static_cast<int>(std::size(kKernels))); }

BENCHMARK(BM_Operator)->Apply(Arguments)->Unit(benchmark::kMillisecond)->UseRealTime();

// The pre-pass the loader runs on a RAW picture whose settings ask for the
// noise, dark-area or white-balance options, here with all three: the
// neighbourhood at strength 0.5, the dark areas mixed toward their grey,
// white-balance gains (0.9, 1, 1.1), and the loader's sRGB matrices into XYZ
// and back; in panorama mode, as the loader runs it.
void BM_PrePass(benchmark::State &state)
{
    const SBenchPicture source = BenchPhotoOfSize(static_cast<int>(state.range(1)));
    RunOperatorBenchmark(state, "MP_calcPixelCombinedPrePass", "MP_calcPixelCombinedPrePass", source.picture,
                         source.scale, static_cast<int>(state.range(2)), [](MP_Params &p) {
                             MP_UI_SetPanoramaMode(1);
                             p.p[0][0] = 0.5f;
                             p.p[1][0] = 1.0f;
                             p.p[2][0] = 0.9f;
                             p.p[2][1] = 1.0f;
                             p.p[2][2] = 1.1f;
                             std::copy(ColorSpacesRGBXYZ[0].begin(), ColorSpacesRGBXYZ[0].end(), p.p[3]);
                             std::copy(ColorSpacesXYZRGB[0].begin(), ColorSpacesXYZRGB[0].end(), p.p[4]);
                         });
}

void PrePassArguments(benchmark::internal::Benchmark *b) { OperatorBenchmarkArguments(b, 1); }

BENCHMARK(BM_PrePass)->Apply(PrePassArguments)->Unit(benchmark::kMillisecond)->UseRealTime();

// Basic tools and colour temperature weigh every pixel by their luminance
// curve. The presets' curves are flat, which gives one weight for all pixels
// and the per-level tables; a rising curve (weight = luminance) gives every
// pixel its own weight and so the per-pixel lookups.
struct SCurveCase
{
    const char *kernel;
    int curveRow;
};
const SCurveCase kRisingCurves[] = {{"MP_calcPixelBasicTools", 3}, {"MP_calcPixelColorTemperature", 1}};

void BM_RisingCurve(benchmark::State &state)
{
    const SCurveCase &c = kRisingCurves[state.range(0)];
    const SColourPreset &preset = Preset(c.kernel);
    const SBenchPicture source = BenchPhotoOfSize(static_cast<int>(state.range(1)));
    RunOperatorBenchmark(state, c.kernel, c.kernel, source.picture, source.scale, static_cast<int>(state.range(2)),
                         [&](MP_Params &p) {
                             preset.settings(p);
                             for (int i = 0; i < 6; ++i)
                                 p.p[c.curveRow][2 * i + 1] = 0.2f * static_cast<float>(i);
                         });
}

void RisingCurveArguments(benchmark::internal::Benchmark *b)
{
    OperatorBenchmarkArguments(b, static_cast<int>(std::size(kRisingCurves)));
}

BENCHMARK(BM_RisingCurve)->Apply(RisingCurveArguments)->Unit(benchmark::kMillisecond)->UseRealTime();

// The looks and atmosphere filters with the preview's scaling factor, each
// beside the sum of its steps run alone (the same steps on the same private
// record, without the frame's working copy and final blend).
const char *const kLooks[] = {
    "MP_calcPixelStyleCross",     "MP_calcPixelStyleLomo",     "MP_calcPixelStyleHolga",
    "MP_calcPixelStyleIndianSummer", "MP_calcPixelStyleInfrared", "MP_calcPixelStyleOrton",
    "MP_calcPixelStyleButtercream", "MP_calcPixelStyleLowKey",  "MP_calcPixelStyleHighKey",
    "MP_calcPixelStyleLithPrint", "MP_calcPixelStyleDragan",   "MP_calcPixelReduceFog",
    "MP_calcPixelPolfilter",
};

void BM_Look(benchmark::State &state)
{
    const SColourPreset &preset = Preset(kLooks[state.range(0)]);
    const SBenchPicture source = BenchPhotoOfSize(static_cast<int>(state.range(1)));
    RunOperatorBenchmark(state, preset.kernel, preset.kernel, source.picture, source.scale,
                         static_cast<int>(state.range(2)), preset.settings);
}

void BM_LookSteps(benchmark::State &state)
{
    const SColourPreset &preset = Preset(kLooks[state.range(0)]);
    const SLook *look = MP_FindLook(preset.kernel);
    const SBenchPicture picture = BenchPhotoOfSize(static_cast<int>(state.range(1)));
    const SToolPicture &source = picture.picture;
    int threads = static_cast<int>(state.range(2));
    if (threads == 0)
        threads = QThread::idealThreadCount();
    MP_UI_Init("", threads);
    MP_UI_SetCalcMode(MP_CALCMODE_CPU);
    MP_UI_SetShowExecuteKernelOutput(0);
    std::vector<uint16_t> work(source.pixels.size());
    MP_Params own;
    MP_InitOperatorRecord(&own, picture.scale);
    preset.settings(own);
    // The record as the dispatcher prepares it for the look: quality
    // multiplier, loop step and the window table of the look's kernel size.
    own.width = source.width;
    own.height = source.height;
    own.unit_kernel_multiplier = MP_UI_GetCalculationQuality();
    own.cpu_loopstep_mulitplier = own.gpu_loopstep_mulitplier =
        MP_UI_getSpecificKernelMultiplier(preset.kernel) * MP_UI_GetKernelSampleRate() * 17.5f;
    MP_setKernelSuperquadricTable(
        std::max(1, static_cast<int>(static_cast<float>(MP_UI_getKernelSize(preset.kernel, &own)) *
                                     own.unit_kernel_multiplier)),
        &own);
    auto steps = [&] {
        MP_Params r = own;
        bool first = true;
        for (int i = 0; i < look->count; ++i) {
            const SLookStep &step = look->steps[i];
            if (step.runs && !step.runs(own))
                continue;
            MP_PrepareLookStep(step, r, own);
            step.entry(static_cast<unsigned>(source.width), static_cast<unsigned>(source.height),
                       first ? source.pixels.data() : work.data(), work.data(), 6, 6, &r);
            first = false;
        }
    };
    steps();
    for (auto _ : state) {
        steps();
        benchmark::ClobberMemory();
    }
    state.SetLabel(preset.kernel);
    SetPictureCounters(state, threads, static_cast<double>(source.width) * source.height);
    MP_UI_Release();
}

void LookArguments(benchmark::internal::Benchmark *b) { OperatorBenchmarkArguments(b, static_cast<int>(std::size(kLooks))); }

BENCHMARK(BM_Look)->Apply(LookArguments)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LookSteps)->Apply(LookArguments)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
