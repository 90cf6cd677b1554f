// The operator kit's entries of the range-weighted windowed weight-map
// operators: linear, lumrgb, loglinear, quadriclinear, satlig, lumentropy.
// They write weight maps, so they have no neutral settings (the active ones
// stand in), no layer row and never run in place; their windows are clipped
// at the picture's edges, never wrapped. A flat picture gives one weight
// everywhere. Each needs a working buffer.

#include "tests/support/operatorkit.h"

namespace testsupport {

namespace {

// A radius of 10 at full preview scale (before the calculation quality),
// halo adjustment 0.5, weight gain 1, day-night peak at mid-grey, exposure
// exponent 1.
void windowActive(MP_Params *p)
{
    SetOperatorDefaults(p, -1);
    p->p[0][0] = 0.2f;
    p->p[1][0] = 0.5f;
    p->p[2][0] = 0.5f;
    p->p[3][0] = 0.5f;
    p->p[5][0] = 1.0f;
}

// The largest window: radius 50 before the calculation quality.
void windowWidest(MP_Params *p)
{
    windowActive(p);
    p->p[0][0] = 1.0f;
}

SOperatorEntry windowEntry(const char *kernel)
{
    return {.kernel = kernel, .neutral = windowActive, .active = windowActive, .widest = windowWidest,
            .identityTolerance = 0, .layerRow = -1, .neutralBlendTolerance = 0, .allocationFailureResult = -1,
            .keepsFlat = true, .inPlace = false, .mustRunInPlace = false, .readsDestination = false,
            .sourceIgnored = false, .panoramaWraps = false, .allocatesNothing = false, .weightMap = true};
}

} // namespace

std::vector<SOperatorEntry> HDRWindowEntries()
{
    return {
        windowEntry("MP_calcPixelHDRlinear"),         windowEntry("MP_calcPixelHDRlumrgb"),
        windowEntry("MP_calcPixelHDRloglinear"),      windowEntry("MP_calcPixelHDRquadriclinear"),
        windowEntry("MP_calcPixelHDRsatlig"),         windowEntry("MP_calcPixelHDRlumentropy"),
    };
}

} // namespace testsupport
