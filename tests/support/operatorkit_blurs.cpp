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
    };
}

} // namespace testsupport
