/*
 * Supplies operator tests with parameter settings, a table of operator entries, ways to run an
 * operator, and test pictures. A settings function starts from SetOperatorDefaults, which wipes
 * the record, and then writes the slider, curve and layer rows its operator reads; the table ties
 * those functions to a kernel name and to the tolerances and traits a test needs. A test looks up
 * an entry, lets it fill an MP_Params, makes a picture and passes all three to RunEntry, which
 * prepares the destination before it calls RunOperator or RunOperatorInPlace. Texture slots,
 * progress sink, panorama mode, cancel request and allocation refusal are shared between tests.
 */
#include "tests/support/operatorkit.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/openclmanager.h"
#include "engine/operators/colour/MP_calccl_colour.h"
#include "tools/texturemaker.h"

#include <algorithm>
#include <cstdlib>

namespace testsupport {

namespace {

// Min/max filter: full strength with the curve at 0 mixes none of the
// filtered pixel in, which the registry does not skip.
void minMaxNeutral(MP_Params *p)
{
    // The defaults come first because they clear the whole record; a slider or curve written
    // before this call would be lost. The 2 is the layer row, which must match layerRow in the
    // operator's table entry.
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 1.0f;
    SetCurve(p, 1, 0.0f);
}

// Half strength with the curve at 1 in all six knots, so the effect does not hinge on how bright a
// pixel is.
void minMaxActive(MP_Params *p)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 0.5f;
    SetCurve(p, 1, 1.0f);
}

// Local contrast: the curve at 0 mixes none of the effect in.
void localContrastNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.02f;
    p->p[1][0] = 1.0f;
    SetCurve(p, 2, 0.0f);
}

// Differs from the neutral settings in the curve alone, so a difference between the two results
// comes from the effect being mixed in.
void localContrastActive(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.02f;
    p->p[1][0] = 1.0f;
    SetCurve(p, 2, 1.0f);
}

// Radius slider 0.5: a reach of 250 pixels, beyond every small picture.
void localContrastWidest(MP_Params *p)
{
    // The active settings reset the record, so the wider radius has to be written after them.
    localContrastActive(p);
    p->p[0][0] = 0.5f;
}

void maskLocalContrastNeutral(MP_Params *p)
{
    // Row 7 holds the curve and row 8 the layer here. Rows 5 and 6 are not set and stay as
    // MP_ClearParams leaves them.
    SetOperatorDefaults(p, 8);
    p->p[0][0] = 0.02f;
    p->p[1][0] = 1.0f;
    p->p[2][0] = 0.8f;
    p->p[3][0] = 0.4f;
    p->p[4][0] = 0.5f;
    SetCurve(p, 7, 0.0f);
}

void maskLocalContrastActive(MP_Params *p)
{
    // Takes over the five sliders of the neutral settings; SetCurve then overwrites all twelve
    // columns of row 7, so nothing of the curve at 0 remains.
    maskLocalContrastNeutral(p);
    SetCurve(p, 7, 1.0f);
}

void maskLocalContrastWidest(MP_Params *p)
{
    maskLocalContrastActive(p);
    p->p[0][0] = 0.5f;
}

// Non-local-means luminance sharpening: a curve at 0 mixes none of the
// sharpened pixel in (only the float conversion remains).
void lumSharpenNeutral(MP_Params *p)
{
    // Quality 0.3 keeps the search small: by the rule in nlmreference.h the index is trunc(9 * 0.3
    // + 0.1) = 2, which gives search radius 3 in the HD table and 13 in the UHD table, with patch
    // radius 2 in both.
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.5f;
    p->p[1][0] = 0.3f;
    SetCurve(p, 2, 0.0f);
}

void lumSharpenActive(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.5f;
    p->p[1][0] = 0.3f;
    SetCurve(p, 2, 1.0f);
}

// Best quality: the largest search window and patch.
void lumSharpenWidest(MP_Params *p)
{
    // Quality 1 gives index trunc(9.1) = 9, the last column of the tables: search radius 10 for HD
    // and 20 for UHD.
    lumSharpenActive(p);
    p->p[1][0] = 1.0f;
}

// Black and white points: the full range keeps every value (or one below);
// levels 0.2 .. 0.8 stretch the picture.
void levelsNeutral(MP_Params *p)
{
    // With -1 no layer row is written, as this operator has none. The two levels are fields of
    // their own outside the p rows, but the defaults clear them as well, so they too are set
    // afterwards.
    SetOperatorDefaults(p, -1);
    p->lummin = 0.0f;
    p->lummax = 1.0f;
}

void levelsActive(MP_Params *p)
{
    SetOperatorDefaults(p, -1);
    p->lummin = 0.2f;
    p->lummax = 0.8f;
}

void automaticNeutral(MP_Params *p)
{
    // Same levels as levelsNeutral, but this operator has a layer, in row 0, so the defaults must
    // give it full opacity there.
    SetOperatorDefaults(p, 0);
    p->lummin = 0.0f;
    p->lummax = 1.0f;
}

void automaticActive(MP_Params *p)
{
    SetOperatorDefaults(p, 0);
    p->lummin = 0.2f;
    p->lummax = 0.8f;
}

// Weighed black and white measures its levels in the picture: at opacity 0
// the fixed-point mix keeps the source exactly.
void weighedNeutral(MP_Params *p)
{
    // The defaults put opacity 100 into column 1 of the layer row; the 0 below replaces it and
    // therefore has to follow this call.
    SetOperatorDefaults(p, 1);
    p->p[0][0] = 0.5f;
    p->p[1][1] = 0.0f;
}

void weighedActive(MP_Params *p)
{
    SetOperatorDefaults(p, 1);
    p->p[0][0] = 0.5f;
}

// Colour intensity and vibrance: a weight curve at 0 mixes nothing in; only
// the lift to the working colour 0.001 + 0.999 x remains (black to 65).
void saturationNeutral(MP_Params *p)
{
    // The lift is largest at black: 0.001 * 65535 = 65.5, cut to 65, and it shrinks to nothing at
    // white, where 0.001 + 0.999 = 1. That is why the entries using these settings allow an
    // identityTolerance of 65.
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 0.8f;
    SetCurve(p, 1, 0.0f);
}

void saturationActive(MP_Params *p)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 0.8f;
    SetCurve(p, 1, 1.0f);
}

// Colour-space conversion: identity matrices give every picture back; the
// active settings convert ProPhoto to sRGB.
void setColourMatrices(MP_Params *p, const float *a, const float *b)
{
    // Both matrices are nine floats in a row, a into row 3 and b into row 4, so each pointer must
    // have nine values behind it. They are copied after the defaults, which would otherwise clear
    // them.
    SetOperatorDefaults(p, -1);
    std::copy(a, a + 9, p->p[3]);
    std::copy(b, b + 9, p->p[4]);
}

void colourSpaceNeutral(MP_Params *p)
{
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    setColourMatrices(p, identity, identity);
}

// The first matrix goes from RGB to XYZ and the second from XYZ back to RGB. The indexes differ
// because they pick the two spaces: 2 for the source and 0 for the target.
void colourSpaceActive(MP_Params *p) { setColourMatrices(p, ColorSpacesRGBXYZ[2].data(), ColorSpacesXYZRGB[0].data()); }

// Re-exposure from an exposure value to itself keeps every level (or one
// below); synthetic exposure at 0.5 is the identity up to the conversion.
void reExposeNeutral(MP_Params *p)
{
    // Row 0 and row 1 hold the two exposure values; equal values make the identity, and the active
    // settings move row 1 alone.
    SetOperatorDefaults(p, -1);
    p->p[0][0] = 0.5f;
    p->p[1][0] = 0.5f;
}

void reExposeActive(MP_Params *p)
{
    SetOperatorDefaults(p, -1);
    p->p[0][0] = 0.5f;
    p->p[1][0] = 0.8f;
}

void syntheticNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, -1);
    p->p[0][0] = 0.5f;
}

void syntheticActive(MP_Params *p)
{
    SetOperatorDefaults(p, -1);
    p->p[0][0] = 0.4f;
}

// Gradation curves. The neutral gradation is the straight line through the
// outer knots (-0.01, -0.01) and (1.01, 1.01): every gain 1. The log
// variant squares its points, and the equaliser writes its own with y = 0 at
// the outer knot -0.01; neither can then draw the diagonal through black, so
// their neutral settings are opacity 0 (the source through the conversion).
void setGradationPoints(MP_Params *p, const float (&y)[6])
{
    // Writes x and y in turn, so i = 3 fills column 6 with 0.6 and column 7 with y[3]. The stored
    // x run from 0 to 1, while the outer knots lie at -0.01 and 1.01 as noted above; the first and
    // last y must be chosen for those positions. The layer is row 1, which leaves row 0 to the
    // points.
    SetOperatorDefaults(p, 1);
    for (int i = 0; i < 6; ++i) {
        p->p[0][2 * i] = 0.2f * static_cast<float>(i);
        p->p[0][2 * i + 1] = y[i];
    }
}

void gradationNeutral(MP_Params *p) { setGradationPoints(p, {-0.01f, 0.2f, 0.4f, 0.6f, 0.8f, 1.01f}); }
// Lifts the middle tones; straight through black, so the shadows' gains stay near 1.3.
void gradationActive(MP_Params *p) { setGradationPoints(p, {-0.013f, 0.3f, 0.52f, 0.72f, 0.88f, 1.0f}); }

void logGradationNeutral(MP_Params *p)
{
    // The inner values are the square roots of 0.2, 0.4, 0.6 and 0.8, so that squaring them gives
    // the diagonal: 0.4472136 squared is 0.2. The opacity of 0 below covers what the outer knot
    // still bends near black.
    setGradationPoints(p, {0.0f, 0.4472136f, 0.6324555f, 0.7745967f, 0.8944272f, 1.0f});
    p->p[1][1] = 0.0f;
}

// Squared, the inner points come close to those of gradationActive: 0.55 gives 0.3025, 0.72 gives
// 0.5184, 0.85 gives 0.7225 and 0.94 gives 0.8836. Both operators are thus tested with much the
// same lift.
void logGradationActive(MP_Params *p) { setGradationPoints(p, {0.0f, 0.55f, 0.72f, 0.85f, 0.94f, 1.0f}); }

void equalizeNeutral(MP_Params *p)
{
    // The slider in row 0 can stay cleared: at opacity 0 nothing of the equalised picture is mixed
    // in.
    SetOperatorDefaults(p, 1);
    p->p[1][1] = 0.0f;
}

void equalizeActive(MP_Params *p)
{
    SetOperatorDefaults(p, 1);
    p->p[0][0] = 0.5f;
}

void setLevels(MP_Params *p, const float (&levels)[8])
{
    // Unlike a curve, which fits in one row, the eight levels take column 0 of rows 0 to 7, one
    // row for each. The layer therefore moves to row 8.
    SetOperatorDefaults(p, 8);
    for (int k = 0; k < 8; ++k)
        p->p[k][0] = levels[k];
}

// Levels on the diagonal k/9: every gain 1. The active levels (k/9)^0.7 brighten.
void adjustLuminanceNeutral(MP_Params *p)
{
    // Index k holds (k + 1) / 9, since the list starts at the first inner level; the ends 0 and 1
    // are not part of it.
    setLevels(p, {1 / 9.0f, 2 / 9.0f, 3 / 9.0f, 4 / 9.0f, 5 / 9.0f, 6 / 9.0f, 7 / 9.0f, 8 / 9.0f});
}
void adjustLuminanceActive(MP_Params *p)
{
    // For example, the level at 3/9 = 0.3333 becomes about 0.4634, a gain near 1.39, while the one
    // at 8/9 = 0.8889 becomes 0.9209, a gain near 1.04. The values rise throughout, as the
    // diagonal does.
    setLevels(p, {0.2147f, 0.3487f, 0.4634f, 0.5664f, 0.6621f, 0.7524f, 0.8386f, 0.9209f});
}

// --- Light, shadow, highlight and exposure ---
// Light/shadow with cap 1, no black point and both exponents 1: the
// dispatcher skips the run (the entry itself would still lift black to 32).
void lightShadowNeutral(MP_Params *p)
{
    // Row 0 is the cap, row 1 the black point, and rows 2 and 3 set the two exponents, for which
    // 0.5 means 1. All four have to be neutral at once for the run to be skipped.
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 1.0f;
    p->p[1][0] = 0.0f;
    p->p[2][0] = 0.5f;
    p->p[3][0] = 0.5f;
}

// Moves all four sliders off their neutral values, the last two to opposite sides of 0.5.
void lightShadowActive(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 0.6f;
    p->p[1][0] = 0.2f;
    p->p[2][0] = 0.8f;
    p->p[3][0] = 0.2f;
}

// Highlight protection changes every bright pixel at any setting; at opacity
// 0 the passes give the picture back through the conversion.
void highlightProtectActive(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.3f;
    p->p[1][0] = 0.8f;
    p->p[2][0] = 0.6f;
}

void highlightProtectNeutral(MP_Params *p)
{
    // Keeps the active sliders and takes away the layer's opacity alone, so the passes still run
    // and their blend is what gives the source back.
    highlightProtectActive(p);
    p->p[3][1] = 0.0f;
}

// Highlight recovery at strength 0 moves no pixel.
void highlightRecoverNeutral(MP_Params *p)
{
    // The strength in row 0 is what makes this neutral; the other two sliders already hold the
    // values the active settings use.
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.0f;
    p->p[1][0] = 0.3f;
    p->p[2][0] = 0.5f;
}

void highlightRecoverActive(MP_Params *p)
{
    highlightRecoverNeutral(p);
    p->p[0][0] = 1.0f;
}
// Colour light/shadow and the colour keys change every coloured pixel at any
// setting; at opacity 0 the full task gives the picture back through the
// conversion.
void colourLightShadowActive(MP_Params *p)
{
    // The two sliders take rows 0 and 1, which makes row 2 the layer row; the neutral settings
    // clear the opacity in that same row.
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 0.9f;
    p->p[1][0] = 0.2f;
}

void colourLightShadowNeutral(MP_Params *p)
{
    colourLightShadowActive(p);
    p->p[2][1] = 0.0f;
}

void colourKeyActive(MP_Params *p)
{
    // SetCurve cannot write this curve, as it gives all knots one y; here y equals x, the
    // diagonal. The key colour goes into columns 2 to 4 of row 1, and columns 0 and 1 stay
    // cleared.
    SetOperatorDefaults(p, 2);
    for (int i = 0; i < 6; ++i) {
        p->p[0][2 * i] = 0.2f * static_cast<float>(i);
        p->p[0][2 * i + 1] = 0.2f * static_cast<float>(i);
    }
    p->p[1][2] = 1.0f; // red key
    p->p[1][3] = 0.3f;
    p->p[1][4] = 0.1f;
}

void colourKeyNeutral(MP_Params *p)
{
    colourKeyActive(p);
    p->p[2][1] = 0.0f;
}

// Bleach bypass: a selection curve at 0 leaves every value exactly. Its
// reduced task works on 16-bit values and its full task on 0..1 values, so
// the two may differ by 2 levels.
void bleachActive(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.8f;
    p->p[1][0] = 0.5f;
    SetCurve(p, 2, 1.0f);
}

void bleachNeutral(MP_Params *p)
{
    // Sets the curve a second time: SetCurve replaces both x and y of all six knots, so the 1 from
    // the active settings leaves no trace.
    bleachActive(p);
    SetCurve(p, 2, 0.0f);
}

// Daytime exposes by the picture's mean luminance at every setting; at
// opacity 0 the full task gives the picture back through the conversion. Its
// full task converts the integer result to 0..1 and back (1 level).
void daytimeActive(MP_Params *p)
{
    // Row 1 holds the curve and row 2 the layer. The neutral settings leave the curve at 1 and use
    // the opacity instead, which lets the full task run.
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 0.3f;
    SetCurve(p, 1, 1.0f);
}

void daytimeNeutral(MP_Params *p)
{
    daytimeActive(p);
    p->p[2][1] = 0.0f;
}

// The operators whose settings stand above; OperatorEntries adds those of the other groups.
// layerRow has to equal the row the settings pass to SetOperatorDefaults, with -1 for an operator
// without a layer. Entries marked allocatesNothing expect result 0 even when allocations are
// refused, as there is nothing to refuse. The initialisers must follow the order in which the
// struct declares its fields, and a field left out takes its default.
const std::vector<SOperatorEntry> kEntries = {
    {.kernel = "MP_calcPixelDeNoiseMinMax", .neutral = minMaxNeutral, .active = minMaxActive, .widest = nullptr,
     .identityTolerance = 0, .layerRow = 2, .neutralBlendTolerance = 1, .allocationFailureResult = -1, .keepsFlat = true, .inPlace = true,
     .mustRunInPlace = false, .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true},
    {.kernel = "MP_calcPixelLocalContrast", .neutral = localContrastNeutral, .active = localContrastActive,
     .widest = localContrastWidest, .identityTolerance = 0, .layerRow = 3, .neutralBlendTolerance = 2, .allocationFailureResult = -1,
     .keepsFlat = true, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
     .sourceIgnored = false, .panoramaWraps = true, .fullTaskClampsFirst = true},
    {.kernel = "MP_calcPixelMaskLocalContrast", .neutral = maskLocalContrastNeutral,
     .active = maskLocalContrastActive, .widest = maskLocalContrastWidest, .identityTolerance = 0, .layerRow = 8,
     .neutralBlendTolerance = 2, .allocationFailureResult = -1, .keepsFlat = true, .inPlace = true, .mustRunInPlace = false,
     .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true,
     .fullTaskClampsFirst = true},
    {.kernel = "MP_calcPixelHDLumSharpen", .neutral = lumSharpenNeutral, .active = lumSharpenActive,
     .widest = lumSharpenWidest, .identityTolerance = 1, .layerRow = 3, .neutralBlendTolerance = 0, .allocationFailureResult = -1,
     .keepsFlat = true, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
     .sourceIgnored = false, .panoramaWraps = false},
    {.kernel = "MP_calcPixelUHDLumSharpen", .neutral = lumSharpenNeutral, .active = lumSharpenActive,
     .widest = lumSharpenWidest, .identityTolerance = 1, .layerRow = 3, .neutralBlendTolerance = 0, .allocationFailureResult = -1,
     .keepsFlat = true, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
     .sourceIgnored = false, .panoramaWraps = false},
    {.kernel = "MP_calcPixelWeighedBW", .neutral = weighedNeutral, .active = weighedActive, .widest = nullptr,
     .identityTolerance = 0, .layerRow = 1, .neutralBlendTolerance = 1, .allocationFailureResult = 0, .keepsFlat = false, .inPlace = true,
     .mustRunInPlace = false, .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true},
    {.kernel = "MP_calcPixelbwpoint", .neutral = levelsNeutral, .active = levelsActive, .widest = nullptr,
     .identityTolerance = 1, .layerRow = -1, .neutralBlendTolerance = 0, .allocationFailureResult = -1, .keepsFlat = false, .inPlace = true,
     .mustRunInPlace = false, .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true},
    {.kernel = "MP_calcPixelautomaticbwpoint", .neutral = automaticNeutral, .active = automaticActive,
     .widest = nullptr, .identityTolerance = 1, .layerRow = 0, .neutralBlendTolerance = 1, .allocationFailureResult = 0, .keepsFlat = false,
     .inPlace = true, .mustRunInPlace = false, .readsDestination = false, .sourceIgnored = false,
     .panoramaWraps = true},
    {.kernel = "MP_calcPixelColorIntensity", .neutral = saturationNeutral, .active = saturationActive,
     .widest = nullptr, .identityTolerance = 65, .layerRow = 2, .neutralBlendTolerance = 0,
     .allocationFailureResult = 0, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
     .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true, .allocatesNothing = true},
    {.kernel = "MP_calcPixelColorVibrance", .neutral = saturationNeutral, .active = saturationActive,
     .widest = nullptr, .identityTolerance = 65, .layerRow = 2, .neutralBlendTolerance = 0,
     .allocationFailureResult = 0, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
     .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true, .allocatesNothing = true},
    {.kernel = "MP_calcPixelColorSpaceConversion", .neutral = colourSpaceNeutral, .active = colourSpaceActive,
     .widest = nullptr, .identityTolerance = 0, .layerRow = -1, .neutralBlendTolerance = 0,
     .allocationFailureResult = 0, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
     .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true, .allocatesNothing = true},
    {.kernel = "MP_calcPixelReExposePicture", .neutral = reExposeNeutral, .active = reExposeActive,
     .widest = nullptr, .identityTolerance = 1, .layerRow = -1, .neutralBlendTolerance = 0,
     .allocationFailureResult = -1, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
     .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true},
    {.kernel = "MP_calcPixelSyntheticExposePicture", .neutral = syntheticNeutral, .active = syntheticActive,
     .widest = nullptr, .identityTolerance = 1, .layerRow = -1, .neutralBlendTolerance = 0,
     .allocationFailureResult = 0, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
     .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true, .allocatesNothing = true},
    {.kernel = "MP_calcPixelGradationLagrange", .neutral = gradationNeutral, .active = gradationActive,
     .widest = nullptr, .identityTolerance = 1, .layerRow = 1, .neutralBlendTolerance = 1,
     .allocationFailureResult = -1, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
     .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true},
    {.kernel = "MP_calcPixelLogGradationLagrange", .neutral = logGradationNeutral, .active = logGradationActive,
     .widest = nullptr, .identityTolerance = 1, .layerRow = 1, .neutralBlendTolerance = 1,
     .allocationFailureResult = -1, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
     .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true},
    // The equaliser samples every third column, so a roll changes its curve.
    {.kernel = "MP_calcPixelHistogramEqualize", .neutral = equalizeNeutral, .active = equalizeActive,
     .widest = nullptr, .identityTolerance = 1, .layerRow = 1, .neutralBlendTolerance = 1,
     .allocationFailureResult = -1, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
     .readsDestination = false, .sourceIgnored = false, .panoramaWraps = false},
    {.kernel = "MP_calcPixelAdjustLuminance", .neutral = adjustLuminanceNeutral, .active = adjustLuminanceActive,
     .widest = nullptr, .identityTolerance = 1, .layerRow = 8, .neutralBlendTolerance = 1,
     .allocationFailureResult = -1, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
     .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true},
    // --- Light, shadow, highlight and exposure ---
    {.kernel = "MP_calcPixelLightShadow", .neutral = lightShadowNeutral, .active = lightShadowActive,
     .widest = nullptr, .identityTolerance = 0, .layerRow = 4, .neutralBlendTolerance = 1,
     .allocationFailureResult = -1, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
     .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true},
    {.kernel = "MP_calcPixelHighlightProtect", .neutral = highlightProtectNeutral, .active = highlightProtectActive,
     .widest = nullptr, .identityTolerance = 1, .layerRow = 3, .neutralBlendTolerance = 0,
     .allocationFailureResult = 0, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
     .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true, .allocatesNothing = true},
    {.kernel = "MP_calcPixelHighlightRecover", .neutral = highlightRecoverNeutral, .active = highlightRecoverActive,
     .widest = nullptr, .identityTolerance = 0, .layerRow = 3, .neutralBlendTolerance = 1,
     .allocationFailureResult = -1, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
     .readsDestination = true, .sourceIgnored = true, .panoramaWraps = true},
    {.kernel = "MP_calcPixelColorLightShadow", .neutral = colourLightShadowNeutral, .active = colourLightShadowActive,
     .widest = nullptr, .identityTolerance = 1, .layerRow = 2, .neutralBlendTolerance = 0,
     .allocationFailureResult = 0, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
     .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true, .allocatesNothing = true},
    {.kernel = "MP_calcPixelSinCity", .neutral = colourKeyNeutral, .active = colourKeyActive,
     .widest = nullptr, .identityTolerance = 1, .layerRow = 2, .neutralBlendTolerance = 0,
     .allocationFailureResult = 0, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
     .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true, .allocatesNothing = true},
    {.kernel = "MP_calcPixelInvSinCity", .neutral = colourKeyNeutral, .active = colourKeyActive,
     .widest = nullptr, .identityTolerance = 1, .layerRow = 2, .neutralBlendTolerance = 0,
     .allocationFailureResult = 0, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
     .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true, .allocatesNothing = true},
    {.kernel = "MP_calcPixelBleachBypass", .neutral = bleachNeutral, .active = bleachActive,
     .widest = nullptr, .identityTolerance = 0, .layerRow = 3, .neutralBlendTolerance = 2,
     .allocationFailureResult = 0, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
     .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true, .allocatesNothing = true},
    {.kernel = "MP_calcPixelDaytime", .neutral = daytimeNeutral, .active = daytimeActive,
     .widest = nullptr, .identityTolerance = 1, .layerRow = 2, .neutralBlendTolerance = 1,
     .allocationFailureResult = 0, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
     .readsDestination = false, .sourceIgnored = false, .panoramaWraps = false, .allocatesNothing = true},
};

// A linear congruential generator whose arithmetic wraps at 32 bits. It returns the upper half of
// the state because the low bits of such a generator repeat after very few steps. The caller owns
// the state, so the same seed gives the same 0..65535 sequence on each run.
uint32_t nextRandom(uint32_t &state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 16;
}

} // namespace

// Writes a flat curve: six knots at x = 0, 0.2 .. 1 with the same y, so the weight is y whatever
// the pixel's value. It fills columns 0 to 11 of the row, so the row must not be the layer row,
// whose method and opacity it would overwrite.
void SetCurve(MP_Params *p, int row, float y)
{
    for (int i = 0; i < 6; ++i) {
        p->p[row][2 * i] = 0.2f * static_cast<float>(i);
        p->p[row][2 * i + 1] = y;
    }
}

// Sends the picture pixel by pixel through MP_WriteSourcePixel, so a test can compare a result
// with what that conversion makes of the source instead of with the source itself. The step of 3
// relies on three values to a pixel.
CPicture KeptPixels(const CPicture &src)
{
    CPicture out(src.width, src.height);
    for (size_t i = 0; i < src.pixels.size(); i += 3)
        MP_WriteSourcePixel(&src.pixels[i], &out.pixels[i]);
    return out;
}

// One list for the whole program, created at the first call. The sink appends to it and
// RunRecordingProgress empties it, so a test must read or copy the values before its next recorded
// run. There is no lock, so messages must not arrive from several threads at once.
std::vector<float> &RecordedProgress()
{
    static std::vector<float> progress;
    return progress;
}

void RecordProgress(int, float progress) { RecordedProgress().push_back(progress); }

// Empties the list before the sink is installed, so it holds the messages of this run alone, and
// puts the previous sink back whatever result the kernel returns. It calls the kernel directly and
// fills no texture slots. The two 6s are bytes per pixel: three channels of 2 bytes.
int RunRecordingProgress(const char *kernel, const CPicture &src, CPicture &dst, MP_Params &p)
{
    RecordedProgress().clear();
    const MP_ProgressSink previous = MP_GetProgressSink();
    MP_SetProgressSink(RecordProgress);
    const int result = MP_UI_executeKernel(kernel, static_cast<unsigned>(src.width), static_cast<unsigned>(src.height),
                                           src.data(), dst.data(), 6, 6, &p, 0, 0.0f, 1.0f);
    MP_SetProgressSink(previous);
    return result;
}

// Joins the table above with the entries of the other groups at the first call and keeps the list
// unchanged from then on, so references to its entries stay valid. That first call must come after
// kEntries has been constructed, as it copies it. A new group takes part once its function is
// named in the loop below.
const std::vector<SOperatorEntry> &OperatorEntries()
{
    static const std::vector<SOperatorEntry> entries = [] {
        std::vector<SOperatorEntry> all = kEntries;
        for (auto group : {EdgeEntries, GradientEntries, Sharpen3x3Entries, KernelSharpenEntries, SoftDetailEntries, NLMSharpenEntries, NLMDenoiseEntries, AverageDenoiseEntries, MorphologyEntries, MedianEntries, SmoothEntries, WindowDenoiseEntries, SkySmoothEntries, HDRTableEntries, HDRWindowEntries,
                           HDRDetailEntries, FocusStackEntries, ToneMappingEntries, ToneMappingIterEntries,
                           GeometryEntries, WarpEntries, LightEffectEntries, BlurEntries, ColourToneEntries,
                           ColourBlendEntries, ArtisticEntries, HueEntries}) {
            // Kept in a variable because group() returns a new vector at each call; begin() and
            // end() of two separate calls would not belong together.
            const std::vector<SOperatorEntry> more = group();
            all.insert(all.end(), more.begin(), more.end());
        }
        return all;
    }();
    return entries;
}

// Compares the names by content. ADD_FAILURE marks the test as failed but does not stop it, so a
// valid reference is still needed; the first entry serves, and there is one because kEntries is
// not empty.
const SOperatorEntry &OperatorEntry(const std::string &kernel)
{
    for (const SOperatorEntry &e : OperatorEntries())
        if (kernel == e.kernel)
            return e;
    ADD_FAILURE() << "the operator kit has no entry for " << kernel;
    return OperatorEntries().front();
}

// Clears the record and sets the values the settings functions do not repeat. The luminance
// weights add up to 1 (0.299 + 0.587 + 0.114), so a grey pixel's luminance is its own value. A
// layer row of 0 or more gets the normal method in column 0 and full opacity, 100, in column 1; a
// negative one is skipped.
void SetOperatorDefaults(MP_Params *p, int layerRow)
{
    MP_ClearParams(p);
    p->loopstep = 1;
    p->lumr = 0.299f;
    p->lumg = 0.587f;
    p->lumb = 0.114f;
    p->previewscalingfactor = 1.0f;
    p->kernel_exponent = 4.0f;
    if (layerRow >= 0) {
        p->p[layerRow][0] = 0.0f;
        p->p[layerRow][1] = 100.0f;
    }
}

bool FillKitTextures(const char *stem) { return FillTextureSlots(stem); }

namespace {

// The texture slots an operator reads are filled before it runs.
void prepareTextures(const char *kernel)
{
    // Looks at textures first, as it may be null for an operator that reads none. The std::string
    // makes the comparison one of text; two char pointers would be compared by address.
    for (const SOperatorEntry &e : OperatorEntries())
        if (e.textures && std::string(e.kernel) == kernel)
            FillKitTextures(e.textures);
}

} // namespace

// Runs the operator from src into dst, which must already have the right size, and returns the
// manager's result, 0 for success.
int RunOperator(const char *kernel, const CPicture &src, CPicture &dst, MP_Params &p)
{
    prepareTextures(kernel);
    // An operator that makes a weight map writes one 16-bit value to a pixel, so its destination
    // has 2 bytes per pixel instead of 6. A kernel without an entry counts as one that writes a
    // picture.
    bool map = false;
    for (const SOperatorEntry &e : OperatorEntries())
        map = map || (e.weightMap && std::string(e.kernel) == kernel);
    return OpenCLManager::getInstance()->executeKernel(kernel, static_cast<unsigned>(src.width),
                                                       static_cast<unsigned>(src.height), src.data(), dst.data(), 6,
                                                       map ? 2 : 6, &p, -1, 0.0f, 1.0f, true, true);
}

// Passes the same buffer as source and destination, so the input is gone afterwards. Both sides
// have 6 bytes per pixel, which means this way of running does not suit an operator that writes a
// weight map.
int RunOperatorInPlace(const char *kernel, CPicture &picture, MP_Params &p)
{
    prepareTextures(kernel);
    return OpenCLManager::getInstance()->executeKernel(kernel, static_cast<unsigned>(picture.width),
                                                       static_cast<unsigned>(picture.height), picture.data(),
                                                       picture.data(), 6, 6, &p, -1, 0.0f, 1.0f, true, true);
}

// Gives dst the contents the operator expects before it runs. An operator that must run in place
// works on a copy of src, so the caller's picture stays as it was; this case is decided first and
// leaves the other traits unread.
int RunEntry(const SOperatorEntry &entry, const CPicture &src, CPicture &dst, MP_Params &p)
{
    if (entry.mustRunInPlace) {
        dst = src;
        return RunOperatorInPlace(entry.kernel, dst, p);
    }
    // Here dst starts as the processed picture, a copy of src, and the operator's source is a
    // second copy that the entry's own function has altered.
    if (entry.unprocessed) {
        dst = src;
        CPicture original = src;
        entry.unprocessed(original);
        return RunOperator(entry.kernel, original, dst, p);
    }
    // Without this copy such an operator would work on whatever dst held before. In the remaining
    // case dst is left alone, so the caller must have sized it.
    if (entry.readsDestination || entry.sourceIgnored)
        dst = src;
    return RunOperator(entry.kernel, src, dst, p);
}

CPicture FlatPicture(int w, int h, uint16_t r, uint16_t g, uint16_t b)
{
    CPicture picture(w, h);
    const uint16_t v[3] = {r, g, b};
    picture.fill([&](int, int, int c) { return v[c]; });
    return picture;
}

// Divides by w - 1 so that the last column reaches 65535; the max keeps a picture one column wide
// from dividing by zero. The channels get 3/3, 2/3 and 1/3 of the ramp: with w = 5 and x = 2 the
// ramp is 32767 and the pixel 32767, 21844, 10922. The product x * 65535 fits an int up to x =
// 32768.
CPicture RampPicture(int w, int h)
{
    CPicture picture(w, h);
    picture.fill([&](int x, int, int c) {
        return static_cast<uint16_t>((x * 65535 / std::max(1, w - 1)) * (3 - c) / 3);
    });
    return picture;
}

// Grey squares of one pixel, 9000 at the top left, so that direct neighbours in a row or column
// differ by 43000 while diagonal ones are equal.
CPicture CheckerPicture(int w, int h)
{
    CPicture picture(w, h);
    picture.fill([](int x, int y, int) { return static_cast<uint16_t>(((x + y) & 1) ? 52000 : 9000); });
    return picture;
}

// Draws a new number for each channel value, so the channels are unrelated. The seed fixes the
// picture, and a failing case can be repeated.
CPicture NoisePicture(int w, int h, unsigned seed)
{
    CPicture picture(w, h);
    uint32_t state = seed;
    picture.fill([&](int, int, int) { return static_cast<uint16_t>(nextRandom(state)); });
    return picture;
}

// Slopes in x and y, a step between the channels, one hard edge and a little noise from a fixed
// seed, so the picture is the same at each call.
CPicture PhotoLikePicture(int w, int h)
{
    CPicture picture(w, h);
    uint32_t state = 12345;
    picture.fill([&](int x, int y, int c) {
        int v = 8000 + x * 30000 / std::max(1, w) + y * 12000 / std::max(1, h) + c * 3000;
        if (x > w / 2)
            v += 15000; // a hard vertical edge
        // The remainder is 0..2000, so the noise lies within -1000..1000. With the edge added, the
        // sum can approach 72000 at the bottom right of the third channel, which is why it is
        // clamped before the cast; without that it would wrap round to a dark value.
        v += static_cast<int>(nextRandom(state) % 2001) - 1000;
        return static_cast<uint16_t>(std::clamp(v, 0, 65535));
    });
    return picture;
}

// 256 * 256 pixels hold the 65536 values of 16 bits once each, in grey: x = 3, y = 1 gives 259 and
// the last pixel 65535.
CPicture EveryValuePicture()
{
    CPicture picture(256, 256);
    picture.fill([](int x, int y, int) { return static_cast<uint16_t>(y * 256 + x); });
    return picture;
}

// Moves the columns k to the right and brings those that leave back in at the left: with width 8
// and k = 3, column 6 goes to column 1. k must not be negative, as the remainder could then be
// negative too.
CPicture RollColumns(const CPicture &picture, int k)
{
    CPicture out(picture.width, picture.height);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            for (int c = 0; c < 3; ++c)
                out.at((x + k) % picture.width, y, c) = picture.at(x, y, c);
    return out;
}

// The same roll for a weight map, which has one value per pixel and so takes up just the first
// width * height values of the picture's buffer. Starting from a copy keeps the values behind the
// map as they are.
CPicture RollMapColumns(const CPicture &picture, int k)
{
    CPicture out = picture;
    const int w = picture.width;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < w; ++x)
            out.pixels[static_cast<size_t>(y) * w + (x + k) % w] = picture.pixels[static_cast<size_t>(y) * w + x];
    return out;
}

// The largest difference of any single channel value, 0 for equal or empty pictures. The loop runs
// over the size of a, so b must hold at least as many values.
int MaxDifference(const CPicture &a, const CPicture &b)
{
    int d = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        d = std::max(d, std::abs(static_cast<int>(a.pixels[i]) - static_cast<int>(b.pixels[i])));
    return d;
}

// Notes the panorama mode and the cancel request as they are now, so the guard has to be created
// before a test changes them.
COperatorStateGuard::COperatorStateGuard()
    : m_panorama(MP_UI_GetPanoramaMode()), m_cancel(MP_UI_GetIsCalculatingCancelRequest())
{
}

// Puts both settings back when the scope ends, also when a failed assertion leaves the test early.
// The allocation refusal is not restored but removed, so one set before the guard was created does
// not outlast it.
COperatorStateGuard::~COperatorStateGuard()
{
    MP_UI_SetPanoramaMode(m_panorama);
    MP_UI_SetIsCalculatingCancelRequest(m_cancel);
    MP_SetAllocationRefusal(nullptr);
}

// GoogleTest calls this once before the first test of a suite, so the operators are registered
// before any test of the fixture runs one.
void COperatorTest::SetUpTestSuite() { MP_RegisterEngineOperators(); }

// Runs after each test, passed or failed.
void COperatorTest::TearDown() { MP_ClearBuffer(); }

// Uses m_params, which the test must have filled. EXPECT_EQ records a failed run but goes on, so
// the caller gets a picture in either case. The destination is not loaded with the source first;
// an operator that reads its destination needs RunEntry.
CPicture COperatorTest::run(const char *kernel, const CPicture &src)
{
    CPicture dst(src.width, src.height);
    EXPECT_EQ(RunOperator(kernel, src, dst, m_params), 0);
    return dst;
}

} // namespace testsupport
