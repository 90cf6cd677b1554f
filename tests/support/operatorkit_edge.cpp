// The operator kit's entries of one operator group: the edge enhancers and
// the contrast operators on the same bilateral window.

#include "tests/support/operatorkit.h"

namespace testsupport {

namespace {

// Radius slider 0.5: a reach of 125 pixels at the default calculation
// quality, beyond every small picture, on a step of 12.
constexpr float kWideRadius = 0.5f;

// Edge enhancer: a curve at 0 mixes none of the enhanced pixel in.
void enhanceActive(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 0.02f;
    p->p[1][0] = 1.0f;
    p->p[2][0] = 0.5f;
    SetCurve(p, 3, 1.0f);
}

void enhanceNeutral(MP_Params *p)
{
    enhanceActive(p);
    SetCurve(p, 3, 0.0f);
}

void enhanceWidest(MP_Params *p)
{
    enhanceActive(p);
    p->p[0][0] = kWideRadius;
}

// Colour edge enhancer: a target close to the fixtures' bluish greys; no
// slider leaves every pixel alone, opacity 0 does.
void colorEnhanceActive(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 0.02f;
    p->p[1][0] = 0.5f;
    p->p[2][0] = 0.5f;
    p->p[3][2] = 0.5f;
    p->p[3][3] = 0.55f;
    p->p[3][4] = 0.6f;
}

void colorEnhanceNeutral(MP_Params *p)
{
    colorEnhanceActive(p);
    p->p[4][1] = 0.0f;
}

void colorEnhanceWidest(MP_Params *p)
{
    colorEnhanceActive(p);
    p->p[0][0] = kWideRadius;
}

// Artwork edge enhancer: layer row 2, region shapes in row 3.
void artworkActive(MP_Params *p)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 0.02f;
    p->p[1][0] = 0.5f;
}

void artworkNeutral(MP_Params *p)
{
    artworkActive(p);
    p->p[2][1] = 0.0f;
}

void artworkWidest(MP_Params *p)
{
    artworkActive(p);
    p->p[0][0] = kWideRadius;
}

// Veiling glare, local contour, colour contrast: curve row 2, layer row 3.
void contrastActive(MP_Params *p, float strength)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.02f;
    p->p[1][0] = strength;
    SetCurve(p, 2, 1.0f);
}

// Veiling glare at strength 0 moves no channel (the curve at 1 keeps the
// 16-bit mix exact).
void veilingGlareActive(MP_Params *p) { contrastActive(p, 0.8f); }
void veilingGlareNeutral(MP_Params *p) { contrastActive(p, 0.0f); }
void veilingGlareWidest(MP_Params *p)
{
    veilingGlareActive(p);
    p->p[0][0] = kWideRadius;
}

// Local contour and colour contrast: a curve at 0 mixes none of the effect
// in (their neutral strengths are skipped by the dispatcher).
void localContourActive(MP_Params *p) { contrastActive(p, 0.9f); }
void localContourNeutral(MP_Params *p)
{
    localContourActive(p);
    SetCurve(p, 2, 0.0f);
}
void localContourWidest(MP_Params *p)
{
    localContourActive(p);
    p->p[0][0] = kWideRadius;
}

void colorContrastActive(MP_Params *p) { contrastActive(p, 0.6f); }
void colorContrastNeutral(MP_Params *p)
{
    colorContrastActive(p);
    SetCurve(p, 2, 0.0f);
}
void colorContrastWidest(MP_Params *p)
{
    colorContrastActive(p);
    p->p[0][0] = kWideRadius;
}

} // namespace

std::vector<SOperatorEntry> EdgeEntries()
{
    return {
        {.kernel = "MP_calcPixelEnhance", .neutral = enhanceNeutral, .active = enhanceActive,
         .widest = enhanceWidest, .identityTolerance = 1, .layerRow = 4, .neutralBlendTolerance = 1,
         .allocationFailureResult = -1, .keepsFlat = true, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true},
        {.kernel = "MP_calcPixelColorEnhance", .neutral = colorEnhanceNeutral, .active = colorEnhanceActive,
         .widest = colorEnhanceWidest, .identityTolerance = 1, .layerRow = 4, .neutralBlendTolerance = 1,
         .allocationFailureResult = -1, .keepsFlat = true, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true},
        {.kernel = "MP_calcPixelArtworkEnhance", .neutral = artworkNeutral, .active = artworkActive,
         .widest = artworkWidest, .identityTolerance = 1, .layerRow = 2, .neutralBlendTolerance = 1,
         .allocationFailureResult = -1, .keepsFlat = true, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true},
        // The split task indexes the power table by the deviation in 16-bit
        // units, the full task by the deviation in 0..1 times 65535: the
        // index may differ by one where the power is steepest.
        {.kernel = "MP_calcPixelVeilingGlare", .neutral = veilingGlareNeutral, .active = veilingGlareActive,
         .widest = veilingGlareWidest, .identityTolerance = 1, .layerRow = 3, .neutralBlendTolerance = 8,
         .allocationFailureResult = -1, .keepsFlat = true, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true},
        {.kernel = "MP_calcPixelLocalContour", .neutral = localContourNeutral, .active = localContourActive,
         .widest = localContourWidest, .identityTolerance = 1, .layerRow = 3, .neutralBlendTolerance = 1,
         .allocationFailureResult = -1, .keepsFlat = true, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true},
        // Colour contrast raises a flat colour's saturation: flat stays flat,
        // but not unchanged. Its full task measures the pixel's luminance
        // from its colour in float, the split task reads the 16-bit
        // luminance picture (a few levels lower): on noise the shifted
        // centre moves the range weights and the channel means with it.
        {.kernel = "MP_calcPixelColorContrast", .neutral = colorContrastNeutral, .active = colorContrastActive,
         .widest = colorContrastWidest, .identityTolerance = 1, .layerRow = 3, .neutralBlendTolerance = 64,
         .allocationFailureResult = -1, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true},
    };
}

} // namespace testsupport
