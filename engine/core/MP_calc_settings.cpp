/*
 * Keeps the process-wide settings as single global values, set and read through small functions.
 * Values with external linkage are read directly by engine code, while those in the unnamed
 * namespace are reachable only through their getters. Some setters clamp or normalise, and many
 * store the argument as it is. At start MP_UI_SetSettingsDefaults() should run before the user's
 * values are applied, because it overwrites them, and the allocation limits must be set before an
 * OpenCL calculation mode is chosen. MP_InitOperatorRecord() copies the current values into a
 * parameter record, so later changes do not reach records already filled. Apart from the two
 * atomics, the values carry no synchronisation.
 */
#include "engine/core/MP_calc_settings.h"

#include "engine/core/MP_params.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// ---------------------------------------------------------------------------
// Settings read directly by engine code. The initialisers are the values at
// program start; MP_UI_SetSettingsDefaults() overwrites most of them.

int MP_idealThreadCount = 32;
// Stays 0 until MP_UI_SetCalcMode() accepts a mode from 1 to 3. That setter ignores 0, so it
// cannot bring the start state back.
int MP_calcmode = 0;
int MP_calcforcemode = 0;
// Allocation limit in bytes, indexed by calculation mode. Zero marks an OpenCL mode as unusable,
// so modes 2 and 3 are refused until their entries are filled.
double MP_maxmemallocsize[4] = {0.0, 0.0, 0.0, 0.0};
int MP_PixelPerKernelPack = 8192;
int MP_IsCalculatingCancelRequest = 0;
// Atomic, so it can be switched while another thread reads it.
std::atomic<int> MP_ShowExecuteKernelOutput{1};
int MP_Loopstep = 1;
float MP_KernelExponent = 1.0f;
float MP_CalculationQuality = 0.5f;
float MP_KernelSampleRate = 0.5f;
int MP_panoramamode = 0;
int MP_AdaptiveLumPerPixelMode = 0;
// The exponent and the slider value below are stored separately. Only
// MP_UI_SetTMEdgeProtectExponentBySliderValue() changes both together.
float MP_TMEdgeProtectExponent = 1.0f;
float MP_TMEdgeProtectExponentSliderValue = 0.0f;
float MP_AnimCount = 0.0f;
int MP_LimitPixelMode = 0;
float MP_HDRGammaValue = 1.0f;
int MP_BackgroundColor = 0x2E2E2E;

// Weights of red, green and blue, in that order. These start values equal type 2, and the defaults
// function replaces them with type 1.
float MP_LuminanzConv[3] = {0.2125f, 0.7154f, 0.0721f};

// Position and size are fractions, which the setter holds within 0..1. The active flag is stored
// as given.
int MP_POIactive = 0;
float MP_POIposx = 0.5f;
float MP_POIposy = 0.5f;
float MP_POIsize = 0.1f;
int MP_POIAllowMode = 0;

// Rises only through a compare-and-swap loop, which is why it is atomic.
// MP_UI_ResetGlobalCalculationProgress() is the way back to 0.
std::atomic<float> MP_GlobalCalculationProgress{0.0f};

namespace {

// Settings only the application reads, through their getters.
int MP_IsCalculatingMode = 0;
int MP_UseMultithreadingMode = 0;
int MP_TM3dIterations = 0;
float MP_PreviewSize = 1.0f;
int MP_PreviewScaleMode = 0;
// Also written by MP_UI_calcPreviewResolution() as a side effect, so it describes the picture
// measured last. The defaults function leaves it alone.
float MP_PreviewScalingFactor = 1.0f;
int MP_DisplayQualityMode = 0;
int MP_HeatmapMode = 0;
int MP_DisplayGammaHDRMode = 0;
// The divisor applied to the sides of the last large picture: 1, 2, 4 and so on.
// calcDisplayPictureSize() rewrites it.
int MP_ImageSizeMode = 1;
int MP_BlockUserMode = 0;
int MP_AnimMode = 0;
int MP_KeyPressedMode = 0;
int MP_ShowPreviewGenerationMode = 0;
float MP_PreviewGenerationProgress = 0.0f;
float MP_PreviewGenerationProgressTime = 0.0f;
int MP_LineColor = 0x8F8F8F;
int MP_DeGhostLocalMode = 0;
int MP_DeGhostLocalMethod = 0;
int MP_AlignMeshSmooth = 1;
int MP_AlignMultiPassMode = 0;
float MP_LatitudeOptimizeExponent = 1.7f;
float MP_IntegralHDRMultiplier = 1.0f;
int MP_IntegralHDRFusionMetric = 0;
int MP_BrushTypeMode = 0;
int MP_PainterPanoramaMode = 0;
int MP_CompressionLevel = 0;
int MP_BufferCompressionMode = 0;
int MP_RawDevOnLoadMode = 0;
int MP_AskForSaveProjectMode = 0;
int MP_SuppressAutoSyntheticsMode = 0;
int MP_FilmTypeAfterPPMode = 0;
int MP_TonemappingMultipleMode = 0;
int MP_IsBatchMode = 0;
int MP_PPStencilCopyMode = 0;
int MP_PPSelectiveCalcMode = 0;
int MP_SaveTimeLineMode = 0;
int MP_CreateHistoryMode = 1;

// Stored for the application code that hands them over; nothing in the
// engine reads them back.
int MP_RadiusDisplayMode = 0;
int MP_LoadedIsHDRMode = 0;
int MP_IsHDRLuminanceBalanceNeeded = 0;
float MP_AnimModeFrameTime = 0.0f;
float MP_ActualRadiusSize = 0.0f;
int MP_HighlightColor = 0;
float MP_HighlightOpacity = 0.0f;
int MP_FillColor = 0x9F9F9F;
int MP_BorderColor = 0x3F3F3F;

// The orange that marks a slider moved away from its default.
constexpr int kSliderIsChangedColor = 0xFF8528;

// Must match the number of entries in MP_maxmemallocsize, since isCalcMode() guards the index into
// that array.
constexpr int kCalcModeCount = 4;

// True for 0 to 3, the valid indexes of the allocation limits. It says nothing about whether the
// mode is usable.
bool isCalcMode(int mode)
{
    return mode >= 0 && mode < kCalcModeCount;
}

// Masking after the shift discards anything in the top byte, so a colour with alpha bits gives the
// same channels as one without.
int redOf(int colour) { return (colour >> 16) & 0xFF; }
int greenOf(int colour) { return (colour >> 8) & 0xFF; }
int blueOf(int colour) { return colour & 0xFF; }

// Does no clamping: a channel above 255 would spill into its neighbour. Each caller has to deliver
// values from 0 to 255.
int packRGB(int r, int g, int b)
{
    return (r << 16) | (g << 8) | b;
}

// Applies a per-channel map to a 0xRRGGBB colour.
template <typename ChannelMap>
int mapChannels(int colour, ChannelMap map)
{
    // The result has a zero top byte, whatever the input held there. The map must keep its results
    // within 0..255 for packRGB().
    return packRGB(map(redOf(colour)), map(greenOf(colour)), map(blueOf(colour)));
}

struct LuminanceWeights
{
    float r, g, b;
};

// Type 1 gives green 0.3334 when made current, so the three weights add up
// to 1; the presets list shows it as three equal thirds.
bool luminanceWeightsOfType(int type, LuminanceWeights &weights)
{
    // For an unknown type the function returns false and leaves weights untouched, so a caller
    // must test the result before reading them.
    switch (type) {
    case 1:
        weights = {0.3333f, 0.3334f, 0.3333f};
        return true;
    case 2:
        weights = {0.2125f, 0.7154f, 0.0721f};
        return true;
    case 3:
        weights = {0.299f, 0.587f, 0.114f};
        return true;
    default:
        return false;
    }
}

// Shared by the unsigned and signed display-size functions.
void calcDisplayPictureSize(int &w, int &h)
{
    // A picture with both sides below 500 leaves MP_ImageSizeMode at the value of the last larger
    // one, so measuring a thumbnail does not disturb it.
    const bool isLarge = w >= 500 || h >= 500;
    if (isLarge)
        MP_ImageSizeMode = 1;
    constexpr int kMaxSide = 16383;
    constexpr double kMaxArea = 536870911.0;
    // Both sides are halved together, which keeps the proportions apart from the dropped
    // remainder. For example 40000 x 30000 becomes 20000 x 15000 and then 10000 x 7500, where the
    // loop ends with MP_ImageSizeMode at 4.
    while (w > kMaxSide || h > kMaxSide || static_cast<double>(w) * static_cast<double>(h) > kMaxArea) {
        w /= 2;
        h /= 2;
        if (isLarge)
            MP_ImageSizeMode *= 2;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Engine start

void MP_UI_SetSettingsDefaults()
{
    // This is not a complete reset. Thread count, calculation mode, force mode, allocation limits,
    // kernel pack size, point of interest, edge protection, progress and line colour are among the
    // values that keep what they had.
    MP_IsCalculatingCancelRequest = 0;
    MP_IsCalculatingMode = 0;
    MP_UseMultithreadingMode = 1;
    MP_ShowExecuteKernelOutput = 1;
    MP_Loopstep = 1;
    // Differs from the initialiser (4.0 against 1.0), as do the sample rate and the HDR gamma
    // below. Code that reads these settings before this function has run sees other values.
    MP_KernelExponent = 4.0f;
    MP_CalculationQuality = 0.5f;
    MP_KernelSampleRate = 0.65f;
    MP_panoramamode = 0;
    MP_AdaptiveLumPerPixelMode = 0;
    MP_TM3dIterations = 0;
    MP_PreviewSize = 1.0f;
    MP_PreviewScaleMode = 0;
    MP_DisplayQualityMode = 0;
    MP_LimitPixelMode = 0;
    MP_HeatmapMode = 0;
    MP_DisplayGammaHDRMode = 0;
    MP_ImageSizeMode = 1;
    // Written directly, past the clamping setter, so a new default here has to lie within
    // 0.01..9.99 by itself.
    MP_HDRGammaValue = 2.2f;
    MP_BlockUserMode = 0;
    MP_AnimMode = 0;
    MP_ShowPreviewGenerationMode = 0;
    MP_BackgroundColor = 0x2E2E2E;
    MP_DeGhostLocalMode = 1;
    MP_AlignMeshSmooth = 1;
    MP_LatitudeOptimizeExponent = 1.7f;
    MP_BrushTypeMode = 0;
    MP_PainterPanoramaMode = 0;
    MP_CompressionLevel = 1;
    MP_BufferCompressionMode = 1;
    MP_RawDevOnLoadMode = 1;
    MP_AskForSaveProjectMode = 1;
    MP_SuppressAutoSyntheticsMode = 0;
    MP_FilmTypeAfterPPMode = 1;
    MP_TonemappingMultipleMode = 0;
    MP_IsBatchMode = 0;
    MP_PPStencilCopyMode = 1;
    MP_PPSelectiveCalcMode = 0;
    MP_SaveTimeLineMode = 1;
    MP_CreateHistoryMode = 1;
    MP_RadiusDisplayMode = 0;
    MP_LoadedIsHDRMode = 0;
    MP_HighlightColor = 0xFFFFFF;
    MP_HighlightOpacity = 0.0f;
    // Goes through the setter so that the weights come from the same table as the presets.
    MP_UI_SetLuminanzConv(1);
}

// ---------------------------------------------------------------------------
// Calculation set-up

void MP_UI_SetIdealThreadCount(int value) { MP_idealThreadCount = value <= 0 ? 1 : value; }
// The setter stores 1 for a zero or negative count.
int MP_UI_GetIdealThreadCount() { return MP_idealThreadCount; }

// Call this after MP_UI_SetMaxMemAllocSize(), because a request is checked against the limits
// known at that moment. A refused mode falls back from 3 to 2 to 1, so read the result with
// MP_UI_GetCalcMode() instead of assuming the request was granted.
void MP_UI_SetCalcMode(int mode)
{
    // An OpenCL mode is only accepted while its device is usable, which the
    // OpenCL manager reports through the allocation limit.
    switch (mode) {
    // Mode 1 depends on no allocation limit, which makes it the last resort of the fallback.
    case 1:
        MP_calcmode = 1;
        break;
    case 3:
        if (MP_maxmemallocsize[3] > 0.0) {
            MP_calcmode = 3;
            break;
        }
        [[fallthrough]];
    case 2:
        // With a limit of 0 for mode 3 and a positive one for mode 2, a request for 3 ends as 2.
        // With both at 0 it ends as 1.
        MP_calcmode = MP_maxmemallocsize[2] > 0.0 ? 2 : 1;
        break;
    // Any other number, including 0 and negatives, keeps the current mode.
    default:
        break;
    }
}
int MP_UI_GetCalcMode() { return MP_calcmode; }

void MP_UI_SetCalcForceMode(int mode) { MP_calcforcemode = mode; }
int MP_UI_GetCalcForceMode() { return MP_calcforcemode; }

// Modes outside 0..3 are dropped silently. Setting a limit to 0 does not change a mode already
// chosen, so MP_UI_SetCalcMode() has to be called again for the fallback to take effect.
void MP_UI_SetMaxMemAllocSize(int mode, double bytes)
{
    if (isCalcMode(mode))
        MP_maxmemallocsize[mode] = bytes;
}
// An invalid mode reads as 0.0, the same answer as a mode without a usable device.
double MP_UI_GetMaxMemAllocSize(int mode)
{
    return isCalcMode(mode) ? MP_maxmemallocsize[mode] : 0.0;
}
// Counts 12 bytes for each pixel, so a limit of 4,800,000,000 bytes gives 400 megapixels.
double MP_UI_GetMegapixelMaxMemAllocSize(int mode)
{
    return MP_UI_GetMaxMemAllocSize(mode) / 12.0 / 1000000.0;
}

void MP_UI_SetPixelPerKernelPack(int pixels) { MP_PixelPerKernelPack = pixels; }
int MP_UI_GetPixelPerKernelPack() { return MP_PixelPerKernelPack; }

void MP_UI_SetIsCalculatingCancelRequest(int value) { MP_IsCalculatingCancelRequest = value; }
int MP_UI_GetIsCalculatingCancelRequest() { return MP_IsCalculatingCancelRequest; }

void MP_UI_SetIsCalculatingMode(int value) { MP_IsCalculatingMode = value; }
int MP_UI_GetIsCalculatingMode() { return MP_IsCalculatingMode; }

void MP_UI_SetUseMultithreadingMode(int value) { MP_UseMultithreadingMode = value; }
int MP_UI_GetUseMultithreadingMode() { return MP_UseMultithreadingMode; }

void MP_UI_SetShowExecuteKernelOutput(int value) { MP_ShowExecuteKernelOutput = value; }
int MP_UI_GetShowExecuteKernelOutput() { return MP_ShowExecuteKernelOutput; }

// ---------------------------------------------------------------------------
// Values copied into MP_Params

void MP_UI_SetLoopstep(int step) { MP_Loopstep = step; }
int MP_UI_GetLoopstep() { return MP_Loopstep; }

void MP_UI_SetKernelExponent(float exponent) { MP_KernelExponent = exponent; }
float MP_UI_GetKernelExponent() { return MP_KernelExponent; }

void MP_UI_SetCalculationQuality(float quality) { MP_CalculationQuality = quality; }
float MP_UI_GetCalculationQuality() { return MP_CalculationQuality; }

void MP_UI_SetKernelSampleRate(float rate) { MP_KernelSampleRate = rate; }
float MP_UI_GetKernelSampleRate() { return MP_KernelSampleRate; }

void MP_UI_SetPanoramaMode(int value) { MP_panoramamode = value; }
int MP_UI_GetPanoramaMode() { return MP_panoramamode; }

void MP_UI_SetAdaptiveLumPerPixelMode(int bits) { MP_AdaptiveLumPerPixelMode = bits; }
int MP_UI_GetAdaptiveLumPerPixelMode() { return MP_AdaptiveLumPerPixelMode; }

// The slider value is expected in 0..1 and is not clamped. A negative one would make std::pow()
// return NaN, because the power is fractional.
void MP_UI_SetTMEdgeProtectExponentBySliderValue(float sliderValue)
{
    // The root flattens the slider's response: small moves already protect
    // edges noticeably, and the full slider ends at an exponent of 0.3.
    MP_TMEdgeProtectExponentSliderValue = sliderValue;
    // Slider 0 gives 1.0, 0.1 gives about 0.72, 0.5 about 0.47 and 1 gives 0.3, so more than a
    // third of the whole change happens in the first tenth.
    MP_TMEdgeProtectExponent = 1.0f - 0.7f * std::pow(sliderValue, 0.4f);
}
// Leaves the stored slider value as it is. A caller that needs both to agree has to set the slider
// value too.
void MP_UI_SetTMEdgeProtectExponent(float exponent) { MP_TMEdgeProtectExponent = exponent; }
float MP_UI_GetTMEdgeProtectExponent() { return MP_TMEdgeProtectExponent; }
void MP_UI_SetTMEdgeProtectExponentSliderValue(float sliderValue)
{
    MP_TMEdgeProtectExponentSliderValue = sliderValue;
}
float MP_UI_GetTMEdgeProtectExponentSlider() { return MP_TMEdgeProtectExponentSliderValue; }

// Returns what was stored, so the caller learns about the clamping: -3 comes back as 0.
int MP_UI_SetTM3dIterations(int iterations)
{
    MP_TM3dIterations = std::max(iterations, 0);
    return MP_TM3dIterations;
}
int MP_UI_GetTM3dIterations() { return MP_TM3dIterations; }

void MP_UI_SetAnimCount(float count) { MP_AnimCount = count; }
float MP_UI_GetAnimCount() { return MP_AnimCount; }

// Out-of-range positions are moved to the nearest edge, so x = 1.2 is stored as 1.0.
void MP_UI_SetPOIData(int active, float x, float y, float size)
{
    MP_POIactive = active;
    MP_POIposx = std::clamp(x, 0.0f, 1.0f);
    MP_POIposy = std::clamp(y, 0.0f, 1.0f);
    MP_POIsize = std::clamp(size, 0.0f, 1.0f);
}
// Each output may be null when the caller does not need it.
void MP_UI_GetPOIData(int *active, float *x, float *y, float *size)
{
    if (active)
        *active = MP_POIactive;
    if (x)
        *x = MP_POIposx;
    if (y)
        *y = MP_POIposy;
    if (size)
        *size = MP_POIsize;
}

void MP_UI_SetPOIAllowMode(int value) { MP_POIAllowMode = value; }
int MP_UI_GetPOIAllowMode() { return MP_POIAllowMode; }

// ---------------------------------------------------------------------------
// Luminance weights

void MP_UI_SetLuminanzConv(int type)
{
    LuminanceWeights weights;
    // An unknown type keeps the current weights, so they are never left half set.
    if (!luminanceWeightsOfType(type, weights))
        return;
    MP_LuminanzConv[0] = weights.r;
    MP_LuminanzConv[1] = weights.g;
    MP_LuminanzConv[2] = weights.b;
}

// Only looks up a preset and does not change the current weights. For an unknown type no output is
// written, so the caller should give its variables a value first.
void MP_UI_GetLuminanzConvFromType(int type, float *r, float *g, float *b)
{
    LuminanceWeights weights;
    if (!luminanceWeightsOfType(type, weights))
        return;
    // Reports 0.3333 for green too, where MP_UI_SetLuminanzConv(1) stores 0.3334. Comparing these
    // outputs with the current weights therefore needs a small tolerance.
    if (type == 1)
        weights.g = weights.r;
    if (r)
        *r = weights.r;
    if (g)
        *g = weights.g;
    if (b)
        *b = weights.b;
}

// Accepts weights on any scale and stores their shares of the sum: (2, 1, 1) becomes (0.5, 0.25,
// 0.25).
void MP_UI_SetLuminanzConvRGB(float r, float g, float b)
{
    const float sum = r + g + b;
    // A zero or negative sum is stored without scaling. Dividing by zero would put infinities or
    // NaN into the weights.
    if (sum > 0.0f) {
        r /= sum;
        g /= sum;
        b /= sum;
    }
    MP_LuminanzConv[0] = r;
    MP_LuminanzConv[1] = g;
    MP_LuminanzConv[2] = b;
}

void MP_UI_GetLuminanzConvRGB(float *r, float *g, float *b)
{
    if (r)
        *r = MP_LuminanzConv[0];
    if (g)
        *g = MP_LuminanzConv[1];
    if (b)
        *b = MP_LuminanzConv[2];
}

// The record must exist, as its fields are written directly. Clearing has to come first, or it
// would wipe the fields set after it.
void MP_InitOperatorRecord(MP_Params *p, float previewScalingFactor)
{
    MP_ClearParams(p);
    p->loopstep = MP_UI_GetLoopstep();
    MP_UI_GetLuminanzConvRGB(&p->lumr, &p->lumg, &p->lumb);
    // Taken from the argument and not from MP_PreviewScalingFactor, so a caller can fill a record
    // for a scale other than that of the current preview.
    p->previewscalingfactor = previewScalingFactor;
    p->kernel_exponent = MP_UI_GetKernelExponent();
}

// ---------------------------------------------------------------------------
// Global calculation progress

void MP_UI_ResetGlobalCalculationProgress() { MP_GlobalCalculationProgress = 0.0f; }

void MP_UI_SetGlobalCalculationProgress(float value)
{
    // Several sources report progress of overlapping work; keeping the
    // maximum stops the bar from jumping back between them.
    const float clamped = std::clamp(value, 0.0f, 1.0f);
    // Progress of 0.4 arriving while 0.6 is stored writes nothing. When another thread changes the
    // value in between, the failed exchange reloads current and the comparison runs again, so a
    // higher value is not overwritten by a lower one.
    float current = MP_GlobalCalculationProgress.load();
    while (current < clamped && !MP_GlobalCalculationProgress.compare_exchange_weak(current, clamped)) {
    }
}

float MP_UI_GetGlobalCalculationProgress()
{
    // The global has external linkage and can be stored to without the setter, so the range is
    // enforced on reading as well.
    return std::clamp(MP_GlobalCalculationProgress.load(), 0.0f, 1.0f);
}

// ---------------------------------------------------------------------------
// Preview and display pictures

void MP_UI_SetPreviewSize(float megapixels) { MP_PreviewSize = std::max(megapixels, 0.1f); }
// At least 0.1 megapixels, since the setter raises smaller requests.
float MP_UI_GetPreviewSize() { return MP_PreviewSize; }

void MP_UI_SetPreviewScaleMode(int mode) { MP_PreviewScaleMode = mode; }
int MP_UI_GetPreviewScaleMode() { return MP_PreviewScaleMode; }

void MP_UI_SetPreviewScalingFactor(float factor) { MP_PreviewScalingFactor = std::clamp(factor, 0.0f, 1.0f); }
float MP_UI_GetPreviewScalingFactor() { return MP_PreviewScalingFactor; }

// Shrinks w x h until it fits the megapixel limit, keeping the proportions. Besides filling the
// outputs, each of which may be null, it changes the global preview scaling factor, so even a call
// made just to measure affects later readers.
void MP_UI_calcPreviewResolution(float *outW, float *outH, float *outScale, float w, float h,
                                 float megapixels)
{
    const float limit = megapixels * 1000000.0f;
    float previewW = w;
    float previewH = h;
    float scale = 1.0f;
    // A picture exactly at the limit keeps its size and scale 1. Smaller ones are not enlarged.
    if (w * h > limit) {
        // A stepped search in single precision rather than a square root:
        // every caller that sizes preview buffers for a picture must arrive
        // at exactly the same pixel counts.
        float s = 0.9999f;
        previewW = w * s;
        previewH = h * s;
        // A 6000 x 4000 picture with a limit of 1 megapixel stops at a factor of about 0.2041. The
        // sides are then about 1224.6 and 816.4, which the outputs cut to 1224 x 816.
        while (previewW * previewH > limit) {
            s -= 0.0001f;
            // Keeps the factor from reaching zero or turning negative when the limit is zero or
            // tiny. The sizes of the previous step then stand, even if they still exceed the
            // limit.
            if (s < 0.0002f)
                break;
            previewW = w * s;
            previewH = h * s;
        }
        scale = previewW / w;
    }
    // The sides are cut to whole pixels but passed as floats. The scale is not recomputed from
    // them, so 1224 / 6000 = 0.204 differs slightly from the reported 0.2041.
    if (outW)
        *outW = static_cast<float>(static_cast<int>(previewW));
    if (outH)
        *outH = static_cast<float>(static_cast<int>(previewH));
    if (outScale)
        *outScale = scale;
    // Readers of the scaling factor must not see the scale of the previous
    // picture when this one needs no reduction.
    MP_UI_SetPreviewScalingFactor(scale);
}

// Compares the longer sides, so a rotated picture gives the same factor: 6000 x 4000 against 800 x
// 1200 is 0.2. The first picture is the divisor and must not be empty.
float MP_UI_GetPreviewScalingFactorFromResolution(int w1, int h1, int w2, int h2)
{
    return static_cast<float>(std::max(w2, h2)) / static_cast<float>(std::max(w1, h1));
}

// The by-value parameters serve as working copies for the halving. A side of 500 or more also
// updates MP_ImageSizeMode, so this is not a pure calculation.
void MP_UI_CalcImageSize(int w, int h, unsigned *outW, unsigned *outH)
{
    calcDisplayPictureSize(w, h);
    if (outW)
        *outW = static_cast<unsigned>(w);
    if (outH)
        *outH = static_cast<unsigned>(h);
}

// Gives the same sizes as the unsigned variant and has the same effect on MP_ImageSizeMode.
void MP_UI_CalcImageSizeSigned(int w, int h, int *outW, int *outH)
{
    calcDisplayPictureSize(w, h);
    if (outW)
        *outW = w;
    if (outH)
        *outH = h;
}

// The value lasts until the next size calculation for a picture with a side of 500 or more.
void MP_UI_SetImageSizeMode(int mode) { MP_ImageSizeMode = mode; }
int MP_UI_GetImageSizeMode() { return MP_ImageSizeMode; }

void MP_UI_SetDisplayQualityMode(int mode) { MP_DisplayQualityMode = mode; }
int MP_UI_GetDisplayQualityMode() { return MP_DisplayQualityMode; }

void MP_UI_SetLimitPixelMode(int value) { MP_LimitPixelMode = value; }
int MP_UI_GetLimitPixelMode() { return MP_LimitPixelMode; }

void MP_UI_SetHeatmapMode(int value) { MP_HeatmapMode = value; }
int MP_UI_GetHeatmapMode() { return MP_HeatmapMode; }

void MP_UI_SetDisplayGammaHDRMode(int mode) { MP_DisplayGammaHDRMode = mode; }
int MP_UI_GetDisplayGammaHDRMode() { return MP_DisplayGammaHDRMode; }

void MP_UI_SetHDRGammaValue(float gamma) { MP_HDRGammaValue = std::clamp(gamma, 0.01f, 9.99f); }
// The setter's range keeps the gamma above zero.
float MP_UI_GetHDRGammaValue() { return MP_HDRGammaValue; }

// ---------------------------------------------------------------------------
// User interaction state

void MP_UI_SetBlockUserMode(int value) { MP_BlockUserMode = value; }
int MP_UI_GetBlockUserMode() { return MP_BlockUserMode; }

void MP_UI_SetAnimMode(int value) { MP_AnimMode = value; }
int MP_UI_GetAnimMode() { return MP_AnimMode; }

void MP_UI_SetKeyPressedMode(int value) { MP_KeyPressedMode = value; }
// Not touched by the defaults function, unlike the block and animation modes.
int MP_UI_GetKeyPressedMode() { return MP_KeyPressedMode; }

void MP_UI_SetShowPreviewGenerationMode(int value) { MP_ShowPreviewGenerationMode = value; }
int MP_UI_GetShowPreviewGenerationMode() { return MP_ShowPreviewGenerationMode; }

void MP_UI_SetPreviewGenerationProgress(float progress) { MP_PreviewGenerationProgress = progress; }
float MP_UI_GetPreviewGenerationProgress() { return MP_PreviewGenerationProgress; }

void MP_UI_SetPreviewGenerationProgressTime(float time) { MP_PreviewGenerationProgressTime = time; }
float MP_UI_GetPreviewGenerationProgressTime() { return MP_PreviewGenerationProgressTime; }

// ---------------------------------------------------------------------------
// Theme colours

void MP_UI_SetBackgroundColor(int colour) { MP_BackgroundColor = colour; }
// The slider and checkerboard colours below are derived from this value on each call, so a theme
// change reaches them without further steps.
int MP_UI_GetBackgroundColor() { return MP_BackgroundColor; }

void MP_UI_SetLineColor(int colour) { MP_LineColor = colour; }

// Style 0 halves the brightness, 2 raises it by half and 3 triples it; any other style returns the
// stored colour. The initial 0x8F8F8F gives 0x474747, 0xD6D6D6 and 0xFFFFFF.
int MP_UI_GetLineColor(int style)
{
    switch (style) {
    case 0:
        return mapChannels(MP_LineColor, [](int c) { return c >> 1; });
    case 2:
        // The threshold is exact: 170 * 48 / 32 is 255, and 171 would give 256 and overflow the
        // channel.
        return mapChannels(MP_LineColor, [](int c) { return c < 171 ? c * 48 / 32 : 255; });
    case 3:
        // Likewise 85 * 3 is 255, so 86 is the first value that has to be capped.
        return mapChannels(MP_LineColor, [](int c) { return c < 86 ? 3 * c : 255; });
    default:
        return MP_LineColor;
    }
}

// Mixes seven parts of the marker orange with three parts of the background. On 0x2E2E2E this
// gives 0xC06A29. The parts add up to ten, so a channel cannot exceed 255.
int MP_UI_GetSliderIsChangedColor()
{
    const int background = MP_BackgroundColor;
    const auto mix = [](int changed, int back) { return (7 * changed + 3 * back) / 10; };
    return packRGB(mix(redOf(kSliderIsChangedColor), redOf(background)),
                   mix(greenOf(kSliderIsChangedColor), greenOf(background)),
                   mix(blueOf(kSliderIsChangedColor), blueOf(background)));
}

// Background channel 0x2E is 46, so 100 percent gives 46 / 2 + 30 = 53 and 200 percent gives 106.
// The added 30 keeps the board visible on a black background.
int MP_UI_GetCheckerBoardColor(int percent)
{
    const int p = std::clamp(percent, 0, 1000);
    // The inner clamp is needed because a high percentage exceeds a byte: 1000 percent of 53 is
    // 530, which would spill into the next channel.
    return mapChannels(MP_BackgroundColor, [p](int c) { return std::clamp(p * (c / 2 + 30) / 100, 0, 255); });
}

// ---------------------------------------------------------------------------
// Series, alignment, deghosting and fusion

void MP_UI_SetDeGhostLocalMode(int value) { MP_DeGhostLocalMode = value; }
int MP_UI_GetDeGhostLocalMode() { return MP_DeGhostLocalMode; }

// Writes a line to standard output on each call, even when the method stays the same.
void MP_UI_SetDeGhostLocalMethod(int method)
{
    MP_DeGhostLocalMethod = method;
    std::printf("DeGhostLocalMethod: %d\n", method);
}
int MP_UI_GetDeGhostLocalMethod() { return MP_DeGhostLocalMethod; }

void MP_UI_SetAlignMeshSmooth(int value) { MP_AlignMeshSmooth = value; }
int MP_UI_GetAlignMeshSmooth() { return MP_AlignMeshSmooth; }

void MP_UI_SetAlignMultiPassMode(int value) { MP_AlignMultiPassMode = value; }
// Keeps its value through MP_UI_SetSettingsDefaults(), while the mesh smoothing above is set back
// to 1.
int MP_UI_GetAlignMultiPassMode() { return MP_AlignMultiPassMode; }

void MP_UI_SetLatitudeOptimizeExponent(float exponent) { MP_LatitudeOptimizeExponent = exponent; }
float MP_UI_GetLatitudeOptimizeExponent() { return MP_LatitudeOptimizeExponent; }

void MP_UI_SetIntegralHDRMultiplier(float multiplier)
{
    MP_IntegralHDRMultiplier = std::clamp(multiplier, 0.0f, 31.0f);
}
// Lies within 0..31 when set through the setter, which moves other values to the nearest end.
float MP_UI_GetIntegralHDRMultiplier() { return MP_IntegralHDRMultiplier; }

void MP_UI_SetIntegralHDRFusionMetric(int metric) { MP_IntegralHDRFusionMetric = metric; }
int MP_UI_GetIntegralHDRFusionMetric() { return MP_IntegralHDRFusionMetric; }

// ---------------------------------------------------------------------------
// Brushes, buffers, project and pipeline switches

void MP_UI_SetBrushTypeMode(int mode) { MP_BrushTypeMode = mode; }
int MP_UI_GetBrushTypeMode() { return MP_BrushTypeMode; }

void MP_UI_SetPainterPanoramaMode(int value) { MP_PainterPanoramaMode = value; }
int MP_UI_GetPainterPanoramaMode() { return MP_PainterPanoramaMode; }

void MP_UI_SetCompressionLevel(int level) { MP_CompressionLevel = std::clamp(level, 0, 5); }
// The setter limits the level to 0..5, so a request for 9 is read back as 5.
int MP_UI_GetCompressionLevel() { return MP_CompressionLevel; }

void MP_UI_SetBufferCompressionMode(int value) { MP_BufferCompressionMode = value; }
int MP_UI_GetBufferCompressionMode() { return MP_BufferCompressionMode; }

void MP_UI_SetRawDevOnLoadMode(int value) { MP_RawDevOnLoadMode = value; }
int MP_UI_GetRawDevOnLoadMode() { return MP_RawDevOnLoadMode; }

void MP_UI_SetAskForSaveProjectMode(int value) { MP_AskForSaveProjectMode = value; }
int MP_UI_GetAskForSaveProjectMode() { return MP_AskForSaveProjectMode; }

void MP_UI_SetSuppressAutoSyntheticsMode(int value) { MP_SuppressAutoSyntheticsMode = value; }
int MP_UI_GetSuppressAutoSyntheticsMode() { return MP_SuppressAutoSyntheticsMode; }

void MP_UI_SetFilmTypeAfterPPMode(int value) { MP_FilmTypeAfterPPMode = value; }
int MP_UI_GetFilmTypeAfterPPMode() { return MP_FilmTypeAfterPPMode; }

void MP_UI_SetTonemappingMultipleMode(int value) { MP_TonemappingMultipleMode = value; }
int MP_UI_GetTonemappingMultipleMode() { return MP_TonemappingMultipleMode; }

void MP_UI_SetIsBatchMode(int value) { MP_IsBatchMode = value; }
int MP_UI_GetIsBatchMode() { return MP_IsBatchMode; }

void MP_UI_SetPPStencilCopyMode(int value) { MP_PPStencilCopyMode = value; }
int MP_UI_GetPPStencilCopyMode() { return MP_PPStencilCopyMode; }

void MP_UI_SetPPSelectiveCalcMode(int value) { MP_PPSelectiveCalcMode = value; }
int MP_UI_GetPPSelectiveCalcMode() { return MP_PPSelectiveCalcMode; }

void MP_UI_SetSaveTimeLineMode(int value) { MP_SaveTimeLineMode = value; }
int MP_UI_GetSaveTimeLineMode() { return MP_SaveTimeLineMode; }

void MP_UI_SetCreateHistoryMode(int value) { MP_CreateHistoryMode = value; }
int MP_UI_GetCreateHistoryMode() { return MP_CreateHistoryMode; }

// ---------------------------------------------------------------------------
// Values no engine code uses

void MP_UI_SetRadiusDisplayMode(int value) { MP_RadiusDisplayMode = value; }
int MP_UI_GetRadiusDisplayMode() { return MP_RadiusDisplayMode; }

void MP_UI_SetLoadedIsHDRMode(int value) { MP_LoadedIsHDRMode = value; }
int MP_UI_GetLoadedIsHDRMode() { return MP_LoadedIsHDRMode; }

void MP_UI_SetIsHDRLuminanceBalanceNeeded(int value) { MP_IsHDRLuminanceBalanceNeeded = value; }
// Unlike the loaded-HDR flag above, this one is not cleared by the defaults function, so the
// caller has to reset it.
int MP_UI_GetIsHDRLuminanceBalanceNeeded() { return MP_IsHDRLuminanceBalanceNeeded; }

void MP_UI_SetAnimModeFrameTime(float time) { MP_AnimModeFrameTime = time; }
float MP_UI_GetAnimModeFrameTime() { return MP_AnimModeFrameTime; }

void MP_UI_SetActualRadiusSize(float size) { MP_ActualRadiusSize = size; }
float MP_UI_GetActualRadiusSize() { return MP_ActualRadiusSize; }

void MP_UI_SetHighlightColor(int colour) { MP_HighlightColor = colour; }
int MP_UI_GetHighlightColor() { return MP_HighlightColor; }

void MP_UI_SetHighlightOpacity(float opacity) { MP_HighlightOpacity = opacity; }
// The defaults pair a white highlight with opacity 0. The range is not checked here.
float MP_UI_GetHighlightOpacity() { return MP_HighlightOpacity; }

void MP_UI_SetFillColor(int colour) { MP_FillColor = colour; }
int MP_UI_GetFillColor() { return MP_FillColor; }

void MP_UI_SetBorderColor(int colour) { MP_BorderColor = colour; }
// Fill and border colours are independent of the background colour and are not reset by the
// defaults function, so a theme change has to set each of them.
int MP_UI_GetBorderColor() { return MP_BorderColor; }
