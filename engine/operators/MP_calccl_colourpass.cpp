/*
 * Decides how often a colour operator reports progress and runs its main pass accordingly. The
 * operator's kernel name is looked up in three lists, which gives a block interval, and that
 * interval then chooses between a pass with progress messages and one without. The pass ends by
 * reading the engine's cancel request, which is its only result.
 */
#include "engine/operators/MP_calccl_colourpass.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/operators/MP_calccl_stages.h"

#include <cstring>

namespace {

// Operators whose progress would otherwise flood the progress window (fast
// point operators) report after every fourth or eighth block; the loading and
// levelling steps run inside other progress spans and report nothing.
const char *const kEveryEighth[] = {
    "MP_calcPixelColorExchange", "MP_calcPixelColorBalance", "MP_calcPixelSigmoidColor",
    "MP_calcPixelGammaColor", "MP_calcPixelSepia", "MP_calcPixelNegative", "MP_calcPixelLogColorGradation",
    "MP_calcPixelColorGradation", "MP_calcPixelWhitebalance", "MP_calcPixelHueExpose", "MP_calcPixelHueShift",
    "MP_calcPixelAdjustHSL", "MP_calcPixelHSL", "MP_calcPixelBasicTools", "MP_calcPixelColorLightShadow",
    "MP_calcPixelRedEyes", "MP_calcPixelColorTint", "MP_calcPixelRGBTransform", "MP_calcPixelColorTemperature",
    "MP_calcPixelColorMix", "MP_calcPixelOriginalBlend", "MP_calcPixelColorSolarize", "MP_calcPixelUnderWater",
    "MP_calcPixelPointilize", "MP_calcPixelCubify", "MP_calcPixelTiltFog", "MP_calcPixelAnalogGrain",
    "MP_calcPixelMoon", "MP_calcPixelHatching", "MP_calcPixelFractalGrain", "MP_calcPixelAddGrain",
    // The saturation point operators schedule like the other colour point operators.
    "MP_calcPixelColorIntensity", "MP_calcPixelColorVibrance", "MP_calcPixelSinCity",
    "MP_calcPixelInvSinCity", "MP_calcPixelBleachBypass", "MP_calcPixelDaytime",
};

const char *const kEveryFourth[] = {
    "MP_calcPixelBlackWhite", "MP_calcPixelGreyscale", "MP_calcPixelColorFilter", "MP_calcPixelHWMotiv",
    "MP_calcPixelMotiv", "MP_calcPixelFlags", "MP_calcPixelStructurePuzzle", "MP_calcPixelStructureWave",
    "MP_calcPixelStructureMetal", "MP_calcPixelStructurePaper", "MP_calcPixelStructureCrack",
    "MP_calcPixelStructureLinen", "MP_calcPixelStructureCloth", "MP_calcPixelStructureVignette",
    "MP_calcPixelStructureProjection", "MP_calcPixelStructureFilmframe", "MP_calcPixelGlasStruct",
    "MP_calcPixelStructureDouble", "MP_calcPixelStructureStone", "MP_calcPixelStructureTone",
    "MP_calcPixelStructureLight",
};

const char *const kSilent[] = {
    "MP_calcPixelColorSpaceConversion", "MP_calcPixelbwpoint", "MP_calcPixelSyntheticExposePicture",
    "MP_calcPixelCombinedPrePass", "MP_calcPixelpercentbwpoint", "MP_calcPixelManualRGBpoint",
    "MP_calcPixelmanualbwpoint", "MP_calcPixelAutoRGBTransform", "MP_calcPixelBubble",
    "MP_calcPixelStructureDust",
};

// The array length is deduced, so a name can be added to a list without keeping a count. Names are
// compared by content and must match exactly, including case; the kernel must not be null.
template <size_t N>
bool listed(const char *const (&list)[N], const char *kernel)
{
    for (const char *name : list)
        if (std::strcmp(name, kernel) == 0)
            return true;
    return false;
}

bool cancelRequested() { return MP_UI_GetIsCalculatingCancelRequest() != 0; }

} // namespace

// The lists are searched in the order eighth, fourth, silent, so a name entered in two of them
// would take the first match. A misspelt entry has no effect: its operator falls through to a
// report after every block.
int MP_ColourProgressEvery(const char *kernel)
{
    if (!kernel)
        return 1;
    if (listed(kEveryEighth, kernel))
        return 8;
    if (listed(kEveryFourth, kernel))
        return 4;
    if (listed(kSilent, kernel))
        return 0;
    return 1;
}

// An interval of 0 or less takes the stage without messages, so it never reaches the reporting
// pass as a step width.
bool MP_RunColourMainPass(MP_TaskFunction task, TaskFuncParams params, int height, int reportEvery, int taskRows)
{
    if (reportEvery <= 0)
        MP_RunBlockStage(task, params, height, false, taskRows);
    else
        MP_RunMainPass(task, params, height, reportEvery, taskRows);
    // The request is read after the pass, so a cancel raised once the last block was done also
    // gives false, although the picture is then complete.
    return !cancelRequested();
}
