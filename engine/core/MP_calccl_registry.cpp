/*
 * Answers questions about a kernel from its name: how far it reaches, whether it has to run on the
 * CPU, whether its run can be skipped and how many pixels one device pass may hold. A query turns
 * the name into an index of MP_kernelRegistryTable through MP_FindKernelIndex and then reads that
 * entry or looks its short name up in the lists below. An unknown name gives index -1, for which
 * the queries have fallback answers. MP_UI_getMaxPixelPerKernel builds on the kernel size and on
 * the slow-pass query. The force-CPU flags and the set of kernels allowed on the device are shared
 * state that is read at each query, so a change counts from the next call.
 */
#include "engine/core/MP_calccl_registry.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

int forceCPU_MP_loaded = 0;
// For a kernel listed in kFlaggedKernels, 0 lets it run on the device and any other value keeps it
// on the CPU, unless MP_UI_SetKernelAllowedOnDevice has let it through.
int forceCPU_MP_calcPixelReExposePicture = 0;
int forceCPU_MP_calcPixelSyntheticExposePicture = 0;
int forceCPU_MP_calcPixelColorIntensity = 0;
int forceCPU_MP_calcPixelDeNoiseMedian = 0;
int forceCPU_MP_calcPixelSharpen = 0;
int forceCPU_MP_calcPixelColorSpaceConversion = 0;
int forceCPU_MP_calcPixelDeNoiseLumHD = 0;
int forceCPU_MP_calcPixelHDLumSharpen = 0;
int forceCPU_MP_calcPixelHDRlumentropy = 0;
int forceCPU_MP_calcPixelHDRlumrgb = 0;
int forceCPU_MP_calcPixelHDRlinear = 0;
int forceCPU_MP_calcPixelHDRloglinear = 0;
int forceCPU_MP_calcPixelHDRquadriclinear = 0;
int forceCPU_MP_calcPixelHDRsatlig = 0;

namespace {

// ---------------------------------------------------------------------------
// The property lists. Kernels are named without the "MP_calcPixel" prefix;
// a kernel not named in a list has the list's default.

// Loop-step factor 0.9 (TMsigmoid and TMintense keep 1.0).
const char *const kLoopStepReducedKernels[] = {
    "TMfattal", "TMgradlum", "TMconstgradlum", "TMmeanlog", "TMmeanexp", "TMlummeangrad",
    "TMmeanlin", "TMmeandiff", "TMitercontrast", "TMiterbrillance", "TMiterHDcontrast",
    "TMiterHDbrillance",
};

// Kernels of the table that may always run on the device.
const char *const kNeverForcedToCPUKernels[] = {
    "ChromaticAberration", "PencilPaint", "ColorClouds", "DeNoiseBanding", "Warp",
    "HDRfocusstacklin", "HDRfocusstacklum", "HDRfocusstackrgb", "HDRfocusstackvar",
    "HDRfocusstackmse", "HDRfocusstackmce",
};

// Kernels whose device use is decided by their force-CPU flag.
struct ForceCPUFlag
{
    const char *kernel;
    // A pointer and not a copy, so that the constant table sees the flag's value at the time of
    // the query.
    const int *flag;
};

// A kernel missing here is not free to use the device: without another exemption
// MP_UI_checkKernelForcesCPU sends it to the CPU.
const ForceCPUFlag kFlaggedKernels[] = {
    {"DeNoiseMedian", &forceCPU_MP_calcPixelDeNoiseMedian},
    {"ReExposePicture", &forceCPU_MP_calcPixelReExposePicture},
    {"SyntheticExposePicture", &forceCPU_MP_calcPixelSyntheticExposePicture},
    {"ColorSpaceConversion", &forceCPU_MP_calcPixelColorSpaceConversion},
    {"DeNoiseLumHD", &forceCPU_MP_calcPixelDeNoiseLumHD},
    {"HDLumSharpen", &forceCPU_MP_calcPixelHDLumSharpen},
    {"HDRlumentropy", &forceCPU_MP_calcPixelHDRlumentropy},
    {"HDRlumrgb", &forceCPU_MP_calcPixelHDRlumrgb},
    {"HDRlinear", &forceCPU_MP_calcPixelHDRlinear},
    {"HDRloglinear", &forceCPU_MP_calcPixelHDRloglinear},
    {"HDRquadriclinear", &forceCPU_MP_calcPixelHDRquadriclinear},
    {"HDRsatlig", &forceCPU_MP_calcPixelHDRsatlig},
};

// Runs on the device only while the adaptive luminance mode is off.
const char kAdaptiveLumCPUKernel[] = "TMintense";

// The lists are independent and may overlap: Warp stands here and in kNeverForcedToCPUKernels, and
// each query looks only at its own list.
const char *const kFullSizeKernels[] = {
    "RAWGeometry", "LightPaint", "GaussSmooth", "GaussAura", "Vignette", "CenterLight",
    "LensCorrection", "ChromaticMove", "Focus", "TiltShift", "TiltFog", "Flash", "TiltColor",
    "TiltGamma", "Kirlian", "Fire", "Smoke", "SoftKirlian", "FluidKirlian", "Oelbild",
    "Paintbrush", "ChalkPaint", "UnderWater", "Mandelbrot", "Airbag", "Rotate", "ChromaticZoom",
    "Kaleidoskop", "AddFrame", "Trapez", "Perspective", "Horizon", "Pointilize", "Dissolve",
    "HorMirror", "VerMirror", "Twirl", "Magnet", "Warp", "DirBlur", "DirSharpen",
    "GradientSharpen", "KernelSharpen", "RadialBlur", "WaveDistort", "Border", "Popart",
    "FotoMosaik", "ThemeMosaik",
};

const char *const kTonemappingKernels[] = {
    "TMmeandiff", "TMmeanlog", "TMmeanlin", "TMmeanexp", "TMfattal", "TMgradlum",
    "TMconstgradlum", "TMsigmoid", "TMlummeangrad", "TMintense", "TMitercontrast",
    "TMiterbrillance", "TMiterHDcontrast", "TMiterHDbrillance", "Retinex", "LumRetinex",
};

const char *const kOriginalBlendKernels[] = {"OriginalBlend", "DeNoiseRecover"};

// The HD kernels run in smaller device passes the higher their quality q.
const char *const kSlowHDKernels[] = {
    "DeNoiseHD", "DeNoiseLumHD", "DeNoiseLumIterHD", "HDSharpen", "HDLumSharpen",
};
const char *const kSlowUHDKernels[] = {"DeNoiseLumUHD", "UHDLumSharpen"};

// ---------------------------------------------------------------------------
// Execution needed: per kernel, when its record leaves the picture as it is.
// NaN fails every comparison, so a NaN value always means "needed".

float s(const MP_Params &p, int row) { return p.p[row][0]; }
// Values below 0 count as off too, since only the upper limit is tested.
bool off(float x) { return x <= 0.001f; }
bool within(float x, float lo, float hi) { return lo <= x && x <= hi; }
bool centred(float x) { return within(x, 0.499f, 0.501f); }
bool nearly(float x, float c) { return std::fabs(x - c) <= 0.001f; }

// Tests column 0 of the rows first to last, both included. The limits are parameters because
// BWcorrection needs the narrower band 0.4999 to 0.5001.
bool slidersCentred(const MP_Params &p, int first, int last, float lo, float hi)
{
    for (int row = first; row <= last; ++row)
        if (!within(s(p, row), lo, hi))
            return false;
    return true;
}

// Row 0 holds six curve points as pairs in columns 0 to 11. The curve changes nothing when both
// values of each pair agree within 0.001: (0.2, 0.2) passes, (0.2, 0.25) does not.
bool identityCurveInRow0(const MP_Params &p)
{
    for (int i = 0; i <= 5; ++i)
        if (!nearly(p.p[0][2 * i], p.p[0][2 * i + 1]))
            return false;
    return true;
}

// The colour stands in columns 2 to 4. All three differences are tested because two small ones can
// add up: 0.5, 0.5008 and 0.5016 differ by 0.0008 from neighbour to neighbour but by 0.0016 from
// first to last, so the colour is not grey.
bool greyColourInRow0(const MP_Params &p)
{
    const float r = p.p[0][2], g = p.p[0][3], b = p.p[0][4];
    return std::fabs(r - g) <= 0.001f && std::fabs(g - b) <= 0.001f && std::fabs(r - b) <= 0.001f;
}

// A rule may return true only when the record surely leaves the picture as it is, because
// MP_UI_isKernelExecutionNeeded then reports that the operator can be skipped.
struct UnchangedRule
{
    const char *kernel;
    // A plain function pointer is enough because the lambdas in the table capture nothing; a rule
    // can use only the record it is given.
    bool (*unchanged)(const MP_Params &p);
};

// The last condition of each rule is on the layer row: its method, p[L][0],
// up to 0.001 counts as normal.
const UnchangedRule kUnchangedRules[] = {
    {"Sharpen", [](const MP_Params &p) { return off(s(p, 0)) && off(s(p, 2)); }},
    {"DeNoiseAverage", [](const MP_Params &p) { return off(s(p, 0)) && off(s(p, 2)); }},
    {"DeNoiseMedian", [](const MP_Params &p) { return off(s(p, 0)) && off(s(p, 2)); }},
    {"DeNoiseMinMax", [](const MP_Params &p) { return off(s(p, 0)) && off(s(p, 2)); }},
    {"AddGrain", [](const MP_Params &p) { return off(s(p, 0)) && off(s(p, 3)); }},
    {"LightShadow",
     [](const MP_Params &p) {
         return s(p, 0) >= 0.999f && off(s(p, 1)) && centred(s(p, 2)) && centred(s(p, 3)) && off(s(p, 4));
     }},
    {"manualbwpoint", [](const MP_Params &p) { return off(s(p, 0)) && s(p, 1) >= 0.999f && off(s(p, 2)); }},
    {"ColorTint", [](const MP_Params &p) { return off(s(p, 0)) && off(s(p, 2)); }},
    // No rule for RedEyes: at slider 0 its threshold is 5, and it still pulls
    // down reds above five times the mean of green and blue.
    {"LocalWhitebalance", [](const MP_Params &p) { return off(s(p, 1)) && off(s(p, 2)); }},
    {"ColorBalance", [](const MP_Params &p) { return slidersCentred(p, 0, 2, 0.499f, 0.501f) && off(s(p, 3)); }},
    {"ColorMix", [](const MP_Params &p) { return s(p, 0) <= 0.0f && off(s(p, 2)); }},
    {"ColorPalette", [](const MP_Params &p) { return slidersCentred(p, 0, 7, 0.499f, 0.501f) && off(s(p, 8)); }},
    {"ColorSpectrum", [](const MP_Params &p) { return slidersCentred(p, 0, 7, 0.499f, 0.501f) && off(s(p, 8)); }},
    {"HSL", [](const MP_Params &p) { return slidersCentred(p, 0, 2, 0.499f, 0.501f) && off(s(p, 4)); }},
    {"HueShift", [](const MP_Params &p) { return slidersCentred(p, 0, 5, 0.499f, 0.501f) && off(s(p, 6)); }},
    {"HueExpose", [](const MP_Params &p) { return slidersCentred(p, 0, 5, 0.499f, 0.501f) && off(s(p, 6)); }},
    {"ColorLightShadow", [](const MP_Params &p) { return slidersCentred(p, 0, 1, 0.499f, 0.501f) && off(s(p, 2)); }},
    {"Whitebalance", [](const MP_Params &p) { return greyColourInRow0(p) && off(s(p, 1)); }},
    {"ImageBloom", [](const MP_Params &p) { return off(s(p, 1)) && off(s(p, 4)); }},
    {"RadialBlur", [](const MP_Params &p) { return off(s(p, 0)) && centred(s(p, 1)) && off(s(p, 2)); }},
    {"BasicTools", [](const MP_Params &p) { return slidersCentred(p, 0, 2, 0.499f, 0.501f) && off(s(p, 4)); }},
    {"ColorTemperature", [](const MP_Params &p) { return nearly(s(p, 0), 0.35385185f) && off(s(p, 2)); }},
    {"ImageSmooth", [](const MP_Params &p) { return off(s(p, 1)) && off(s(p, 3)); }},
    {"GradationLagrange", [](const MP_Params &p) { return identityCurveInRow0(p) && off(s(p, 1)); }},
    {"LogGradationLagrange", [](const MP_Params &p) { return identityCurveInRow0(p) && off(s(p, 1)); }},
    {"BWcorrection", [](const MP_Params &p) { return slidersCentred(p, 0, 7, 0.4999f, 0.5001f) && off(s(p, 8)); }},
    {"SoftContrast", [](const MP_Params &p) { return nearly(s(p, 1), 0.5f) && off(s(p, 3)); }},
    {"SoftDetail", [](const MP_Params &p) { return nearly(s(p, 1), 0.5f) && off(s(p, 3)); }},
    {"SoftRGBContrast", [](const MP_Params &p) { return nearly(s(p, 1), 0.0f) && off(s(p, 3)); }},
    {"LocalContrast", [](const MP_Params &p) { return nearly(s(p, 1), 0.25f) && off(s(p, 3)); }},
    {"LocalContour", [](const MP_Params &p) { return nearly(s(p, 1), 0.5f) && off(s(p, 3)); }},
    {"ColorContrast", [](const MP_Params &p) { return nearly(s(p, 1), 0.25f) && off(s(p, 3)); }},
};

// ---------------------------------------------------------------------------

const MP_Params &recordOrCleared(const MP_Params *p)
{
    // Static, so the reference returned for a null record stays valid after the call. For any
    // other record the reference is to the caller's own object and lives no longer than that.
    static const MP_Params cleared{};
    return p ? *p : cleared;
}

// Kernel name of a table entry without the prefix.
const char *shortName(int index) { return MP_kernelRegistryTable[index].name + MP_KERNELNAME_PREFIX_LENGTH; }

// The array is taken by reference so that its length is part of the type; a name can be added to a
// list without keeping a count.
template <size_t N>
bool listed(const char *const (&list)[N], int index)
{
    // Accepts the -1 of MP_FindKernelIndex, so callers can pass its result on unchecked; shortName
    // would otherwise read before the table.
    if (index < 0)
        return false;
    const char *kernel = shortName(index);
    for (const char *entry : list)
        if (std::strcmp(entry, kernel) == 0)
            return true;
    return false;
}

// The value 0 alone is ambiguous: with found set it means the device may be used, without it the
// kernel has no flag and the caller falls back to the CPU.
int flagOf(int index, bool *found)
{
    const char *kernel = shortName(index);
    for (const ForceCPUFlag &f : kFlaggedKernels) {
        if (std::strcmp(f.kernel, kernel) == 0) {
            *found = true;
            return *f.flag;
        }
    }
    *found = false;
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------

const char *MP_GetKernelTableName(int index)
{
    return index >= 0 && index < MP_KERNEL_COUNT ? MP_kernelRegistryTable[index].name : nullptr;
}

// Compares only the characters that MP_KernelNameLength counts in name; whatever follows them in
// entry does not affect the result.
bool MP_KernelNameMatches(const char *name, const char *entry)
{
    const int length = MP_KernelNameLength(name);
    if (length <= MP_KERNELNAME_PREFIX_LENGTH || !entry)
        return false;
    return std::strncmp(entry, name, static_cast<size_t>(length)) == 0;
}

int MP_FindKernelIndex(const char *name)
{
    const int length = MP_KernelNameLength(name);
    // A name no longer than the prefix identifies no kernel. Without this test a length of 0 would
    // make strncmp report equality at the first entry.
    if (length <= MP_KERNELNAME_PREFIX_LENGTH)
        return -1;
    // The first match in table order wins, so of two entries that agree in the counted characters
    // the later one is never returned.
    for (int i = 0; i < MP_KERNEL_COUNT; ++i)
        if (std::strncmp(MP_kernelRegistryTable[i].name, name, static_cast<size_t>(length)) == 0)
            return i;
    return -1;
}

// Passes on the row stored in the table as it is; -1 is the answer for an unknown name.
int MP_UI_getKernelGeometryIndex(const char *name)
{
    const int index = MP_FindKernelIndex(name);
    return index < 0 ? -1 : MP_kernelRegistryTable[index].geometryRow;
}

int MP_UI_getKernelSplineIndex(const char *name)
{
    const int index = MP_FindKernelIndex(name);
    return index < 0 ? -1 : MP_kernelRegistryTable[index].splineRow;
}

// The entry's radiusRule decides which of the slider and the preview scale take part. With
// radiusValue 30, a slider fraction of 0.5 and a scale of 2, SliderScaled gives 30 * 0.5 * 2 = 30
// and SliderThirdScaled a third of that, 10.
int MP_UI_getKernelSize(const char *name, const MP_Params *p)
{
    const int index = MP_FindKernelIndex(name);
    // An unknown kernel is taken to be wide: with a unit_kernel_multiplier of 1, a size of 500
    // lies beyond the last band in MP_UI_getMaxPixelPerKernel, which then starts from 32 packs,
    // its smallest start value.
    if (index < 0)
        return 500;
    const MP_KernelRegistryEntry &entry = MP_kernelRegistryTable[index];
    const MP_Params &record = recordOrCleared(p);
    const float value = static_cast<float>(entry.radiusValue);
    // The window's outline follows the same held slider as the operator's
    // radius (MP_calcWindowKernel), so the two always describe one kernel.
    const float fraction = MP_SliderFraction(record.p[0][0]);
    const float scale = record.previewscalingfactor;
    switch (entry.radiusRule) {
    // A fixed size that follows neither the slider nor the preview scale.
    case MP_KernelRadiusRule::Pixels:
        return entry.radiusValue;
    case MP_KernelRadiusRule::SliderScaled:
        return MP_TruncToInt(value * fraction * scale);
    case MP_KernelRadiusRule::SliderThirdScaled:
        return MP_TruncToInt(value * fraction / 3.0f * scale);
    case MP_KernelRadiusRule::Scaled:
        return MP_TruncToInt(value * scale);
    case MP_KernelRadiusRule::Slider:
        // A slider in pixels, not a fraction.
        return MP_TruncToInt(record.p[0][0]);
    }
    return 500;
}

// An unknown name gets 1.0, the same as a kernel that is not in the list.
float MP_UI_getSpecificKernelMultiplier(const char *name)
{
    return listed(kLoopStepReducedKernels, MP_FindKernelIndex(name)) ? 0.9f : 1.0f;
}

namespace {

// Kernels a comparison let onto the device (MP_UI_SetKernelAllowedOnDevice).
std::vector<std::string> &allowedOnDevice()
{
    // Created on the first call, so the set can be used even while other global objects are still
    // being constructed.
    static std::vector<std::string> names;
    return names;
}

// Compares whole strings, so the name has to be spelled just as it was given to
// MP_UI_SetKernelAllowedOnDevice, while MP_FindKernelIndex looks only at the counted characters.
// The name must not be null.
bool isAllowedOnDevice(const char *name)
{
    const std::vector<std::string> &names = allowedOnDevice();
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

void MP_UI_SetKernelAllowedOnDevice(const char *name, bool allowed)
{
    std::vector<std::string> &names = allowedOnDevice();
    // Removing the name first keeps it in the set at most once, so allowing a kernel twice and
    // then withdrawing it once really withdraws it.
    names.erase(std::remove(names.begin(), names.end(), name), names.end());
    if (allowed)
        names.emplace_back(name);
}

// The first decision that applies wins: unknown, never forced or allowed by a comparison, then the
// adaptive luminance mode, then the flag. An allowed kernel therefore runs on the device even
// while its flag is set.
int MP_UI_checkKernelForcesCPU(const char *name)
{
    const int index = MP_FindKernelIndex(name);
    if (index < 0 || listed(kNeverForcedToCPUKernels, index) || isAllowedOnDevice(name))
        return 0;
    if (std::strcmp(shortName(index), kAdaptiveLumCPUKernel) == 0)
        return MP_UI_GetAdaptiveLumPerPixelMode() > 0 ? 1 : 0;
    bool flagged = false;
    const int flag = flagOf(index, &flagged);
    if (flagged)
        return flag != 0 ? 1 : 0;
    // The CPU is the default, so a kernel newly added to the table stays there until it is listed,
    // given a flag or allowed.
    return 1;
}

int MP_UI_checkKernelNeedFullSize(const char *name)
{
    return listed(kFullSizeKernels, MP_FindKernelIndex(name)) ? 1 : 0;
}

int MP_UI_checkKernelIsTonemapping(const char *name)
{
    return listed(kTonemappingKernels, MP_FindKernelIndex(name)) ? 1 : 0;
}

int MP_UI_checkKernelIsOriginalBlend(const char *name)
{
    return listed(kOriginalBlendKernels, MP_FindKernelIndex(name)) ? 1 : 0;
}

// Returns a pass size in packs, not a yes or no; 0 means that the kernel has no limit of its own.
int MP_UI_checkKernelForcesSlowGPUExecution(const char *name, const MP_Params *p)
{
    const int index = MP_FindKernelIndex(name);
    const bool hd = listed(kSlowHDKernels, index);
    const bool uhd = listed(kSlowUHDKernels, index);
    if (!hd && !uhd)
        return 0;
    // The 0.1 keeps a value just below a step from losing it in the truncation: 0.333 gives 2.997
    // + 0.1 and so q = 3, where 2.997 alone would give 2. A value of 0.5 gives 4.6, so q = 4 and
    // 16 packs for an HD kernel.
    const int q = MP_TruncToInt(9.0f * recordOrCleared(p).p[1][0] + 0.1f);
    if (hd) {
        if (q <= 1)
            return 64;
        if (q <= 3)
            return 32;
        if (q <= 5)
            return 16;
        if (q <= 7)
            return 8;
        return 4;
    }
    // For the UHD kernels any q from 0 upwards already means the smallest pass. Only a negative q
    // gets a larger one: a value of -0.5 gives -4.4, so q = -4 and 4 packs.
    if (q >= 0)
        return 2;
    if (q >= -4)
        return 4;
    if (q >= -7)
        return 6;
    return 8;
}

int MP_UI_isKernelExecutionNeeded(const char *name, const MP_Params *p)
{
    const int index = MP_FindKernelIndex(name);
    // Without a known kernel and a record nothing shows that the picture stays unchanged, so the
    // operator has to run.
    if (index < 0 || !p)
        return 1;
    const char *kernel = shortName(index);
    for (const UnchangedRule &rule : kUnchangedRules) {
        // Only the first rule with the kernel's name is consulted; a second one for the same
        // kernel would have no effect.
        if (std::strcmp(rule.kernel, kernel) != 0)
            continue;
        // The last condition of every rule is on the layer row: a layer
        // value up to 0.001 truncates to method 0 (normal), so the operator
        // then blends its unchanged result normally and may be skipped.
        return rule.unchanged(*p) ? 0 : 1;
    }
    return 1;
}

// Finds the number of packs from the reach, scales it by the record, lets a slow kernel's own
// limit replace it, holds it to 2..256 and only then multiplies by the pixels per pack. The order
// matters, since the limits are in packs and not in pixels.
int MP_UI_getMaxPixelPerKernel(const char *name, const MP_Params *p)
{
    const MP_Params &record = recordOrCleared(p);
    const int s = MP_TruncToInt(static_cast<float>(MP_UI_getKernelSize(name, &record)) * record.unit_kernel_multiplier);

    // Wider kernels do more work per pixel, so a pass holds fewer packs.
    struct Band
    {
        int maxReach;
        int packs;
    };
    // Must stay sorted by rising maxReach, because the search stops at the first band that is wide
    // enough: a reach of 25 passes 2, 10 and 20 and takes 88 packs from the band up to 30.
    static constexpr Band kBands[] = {
        {2, 128}, {10, 112}, {20, 96}, {30, 88}, {50, 80}, {70, 72},
        {110, 64}, {150, 56}, {250, 48}, {350, 40}, {450, 36},
    };
    int n = 32;
    for (const Band &band : kBands) {
        if (s <= band.maxReach) {
            n = band.packs;
            break;
        }
    }
    // A kernel_exponent of 1 leaves the number unchanged and 0 halves it, 88 to 44. A reach of up
    // to 2 keeps its full 128 packs whatever the exponent.
    if (s > 2)
        n = MP_TruncToInt(static_cast<float>(n) * ((1.0f + record.kernel_exponent) * 0.5f));

    const int ownLimit = MP_UI_checkKernelForcesSlowGPUExecution(name, &record);
    // The own limit replaces the number and is not a mere upper bound: 64 packs also take the
    // place of a smaller 32, and the exponent no longer counts.
    if (ownLimit > 0)
        n = ownLimit;
    // The lower bound also catches a number that a negative factor has pushed below 0, so that a
    // pass never has fewer than 2 packs.
    n = n < 2 ? 2 : (n > 256 ? 256 : n);

    // One factor is widened before the multiplication, because the product can exceed an int: 256
    // packs of 10,000,000 pixels make 2,560,000,000. The result is then held to the int range.
    const int64_t pixels = static_cast<int64_t>(n) * MP_UI_GetPixelPerKernelPack();
    return pixels > INT_MAX ? INT_MAX : (pixels < INT_MIN ? INT_MIN : static_cast<int>(pixels));
}
