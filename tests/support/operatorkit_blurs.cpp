// The operator kit's entries of the group "Geometry: blurs, focus, tilt-shift,
// bloom and bokeh".

#include "tests/support/operatorkit.h"

namespace testsupport {

namespace {

// No samples on the arc: the effect is the source.
void radialBlurNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 0.0f;
    p->p[1][0] = 0.45f;
}

void radialBlurActive(MP_Params *p)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 0.05f;
    p->p[1][0] = 0.3f;
}

// A direction across the picture; the luminance curve at 1 everywhere.
void directionActive(MP_Params *p, float amount)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = amount;
    p->p[1][0] = 0.2f;
    p->p[1][1] = 0.3f;
    p->p[1][2] = 0.7f;
    p->p[1][3] = 0.5f;
    SetCurve(p, 2, 1.0f);
}

// The curve at 0: every pixel keeps its source colour.
void dirBlurNeutral(MP_Params *p)
{
    directionActive(p, 0.5f);
    SetCurve(p, 2, 0.0f);
}

void dirBlurActive(MP_Params *p) { directionActive(p, 0.3f); }

// Strength 0 returns the source.
void dirSharpenNeutral(MP_Params *p) { directionActive(p, 0.0f); }

void dirSharpenActive(MP_Params *p) { directionActive(p, 0.6f); }

// Focus: a bilateral blur outside a round sharp zone; only opacity 0 leaves
// the picture.
void focusZoneActive(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.02f;
    p->p[1][0] = 0.3f;
    p->p[2][0] = 0.4f;
    p->p[2][1] = 0.6f;
}

void focusZoneNeutral(MP_Params *p)
{
    focusZoneActive(p);
    p->p[3][1] = 0.0f;
}

void kitTiltLine(float *row)
{
    row[0] = 0.0f;
    row[1] = 0.3f;
    row[2] = 1.0f;
    row[3] = 0.7f;
}

// The blur and the colour curve act everywhere off the line: opacity 0.
void tiltShiftActive(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 0.02f;
    p->p[1][0] = 0.3f;
    p->p[2][0] = 0.4f;
    kitTiltLine(p->p[3]);
}

void tiltShiftNeutral(MP_Params *p)
{
    tiltShiftActive(p);
    p->p[4][1] = 0.0f;
}

// Steepness 0 tints nothing, keeping 0 scales nothing.
void tiltColourNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    kitTiltLine(p->p[2]);
    p->p[3][2] = 1.0f;
    p->p[3][3] = 0.5f;
    p->p[3][4] = 0.2f;
}

void tiltColourActive(MP_Params *p)
{
    tiltColourNeutral(p);
    p->p[0][0] = 0.6f;
    p->p[1][0] = 0.5f;
}

// Gamma 0.5 is 1: the identity table.
void tiltGammaNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.5f;
    p->p[1][0] = 0.3f;
    kitTiltLine(p->p[2]);
}

void tiltGammaActive(MP_Params *p)
{
    tiltGammaNeutral(p);
    p->p[0][0] = 0.2f;
}

// Strength 0: the bloom adds nothing.
void bloomNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 0.02f;
    p->p[1][0] = 0.0f;
    p->p[2][0] = 0.4f;
    SetCurve(p, 3, 1.0f);
}

void bloomActive(MP_Params *p)
{
    bloomNeutral(p);
    p->p[1][0] = 0.8f;
}

// Bokeh: saturation 0.5 keeps the gathered colours; size 0 leaves the
// working picture as it is, which the enlargement still softens: only
// opacity 0 leaves the picture.
void bokehActive(MP_Params *p)
{
    SetOperatorDefaults(p, 6);
    p->p[0][0] = 0.3f;
    p->p[1][0] = 0.3f;
    p->p[2][0] = 0.2f;
    p->p[3][0] = 0.6f;
    p->p[4][0] = 0.5f;
    p->p[5][0] = 0.5f;
}

void bokehNeutral(MP_Params *p)
{
    bokehActive(p);
    p->p[6][1] = 0.0f;
}

} // namespace

std::vector<SOperatorEntry> BlurEntries()
{
    return {
        {.kernel = "MP_calcPixelRadialBlur", .neutral = radialBlurNeutral, .active = radialBlurActive,
         .widest = nullptr, .identityTolerance = 1, .layerRow = 2, .neutralBlendTolerance = 1,
         .allocationFailureResult = -1, .keepsFlat = true, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = false},
        {.kernel = "MP_calcPixelDirBlur", .neutral = dirBlurNeutral, .active = dirBlurActive, .widest = nullptr,
         .identityTolerance = 1, .layerRow = 3, .neutralBlendTolerance = 1, .allocationFailureResult = -1,
         .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = true},
        {.kernel = "MP_calcPixelDirSharpen", .neutral = dirSharpenNeutral, .active = dirSharpenActive,
         .widest = nullptr, .identityTolerance = 1, .layerRow = 3, .neutralBlendTolerance = 1,
         .allocationFailureResult = -1, .keepsFlat = true, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true},
        {.kernel = "MP_calcPixelFocus", .neutral = focusZoneNeutral, .active = focusZoneActive, .widest = nullptr,
         .identityTolerance = 1, .layerRow = 3, .neutralBlendTolerance = 1, .allocationFailureResult = -1,
         .keepsFlat = true, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = false},
        {.kernel = "MP_calcPixelTiltShift", .neutral = tiltShiftNeutral, .active = tiltShiftActive,
         .widest = nullptr, .identityTolerance = 1, .layerRow = 4, .neutralBlendTolerance = 1,
         .allocationFailureResult = -1, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = false},
        {.kernel = "MP_calcPixelTiltColor", .neutral = tiltColourNeutral, .active = tiltColourActive,
         .widest = nullptr, .identityTolerance = 1, .layerRow = 4, .neutralBlendTolerance = 1,
         .allocationFailureResult = 0, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = false, .allocatesNothing = true,
         .positional = true},
        // The neutral-blend task mixes in 14-bit fixed point from an integer
        // table: up to two levels from the full task's float mix.
        {.kernel = "MP_calcPixelTiltGamma", .neutral = tiltGammaNeutral, .active = tiltGammaActive,
         .widest = nullptr, .identityTolerance = 1, .layerRow = 3, .neutralBlendTolerance = 2,
         .allocationFailureResult = 0, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = false, .allocatesNothing = true,
         .positional = true},
        {.kernel = "MP_calcPixelImageBloom", .neutral = bloomNeutral, .active = bloomActive, .widest = nullptr,
         .identityTolerance = 1, .layerRow = 4, .neutralBlendTolerance = 1, .allocationFailureResult = -1,
         .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = true},
        {.kernel = "MP_calcPixelBokehBlur", .neutral = bokehNeutral, .active = bokehActive, .widest = nullptr,
         .identityTolerance = 1, .layerRow = 6, .neutralBlendTolerance = 1, .allocationFailureResult = -1,
         .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = false, .textures = "an_Bokeh"},
        {.kernel = "MP_calcPixelBokehLight", .neutral = bokehNeutral, .active = bokehActive, .widest = nullptr,
         .identityTolerance = 1, .layerRow = 6, .neutralBlendTolerance = 1, .allocationFailureResult = -1,
         .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = false, .textures = "li_bokeh"},
    };
}

} // namespace testsupport
