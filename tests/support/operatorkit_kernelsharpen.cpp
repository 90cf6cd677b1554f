// The operator kit's entries of one operator group.

#include "tests/support/operatorkit.h"

namespace testsupport {

namespace {

// The deblur category's settings at the middle of its sliders.
void kernelSharpenActive(MP_Params *p)
{
    SetOperatorDefaults(p, 7);
    p->p[0][0] = 0.1f;  // t0 = 5.9: passes of radius 5, 3 and 2
    p->p[1][0] = 0.0f;
    p->p[2][0] = 0.5f;
    p->p[3][0] = 0.667f * 0.5f;
    p->p[4][0] = 0.667f * 0.5f;
    p->p[5][0] = 0.75f;
    p->p[6][0] = 0.25f + 0.5f * 0.5f;
}

// Strength 0: every factor is exactly 1.
void kernelSharpenNeutral(MP_Params *p)
{
    kernelSharpenActive(p);
    p->p[2][0] = 0.0f;
}

// Radius slider 1: t0 = 50, cut to a quarter of the picture's shorter side.
void kernelSharpenWidest(MP_Params *p)
{
    kernelSharpenActive(p);
    p->p[0][0] = 1.0f;
}

} // namespace

// The full main task (region shapes) and the neutral one differ by design:
// the + 1 in the ratio's divisor, the luminance the limiter measures and
// where the values are clamped. Three passes at strength 2.5 each amplify
// these on noise; each task is held to its own reference over one pass in
// the operator's tests.
std::vector<SOperatorEntry> KernelSharpenEntries()
{
    return {
        {.kernel = "MP_calcPixelKernelSharpen", .neutral = kernelSharpenNeutral, .active = kernelSharpenActive,
         .widest = kernelSharpenWidest, .identityTolerance = 0, .layerRow = 7, .neutralBlendTolerance = 32,
         .allocationFailureResult = -1, .keepsFlat = true, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = false},
    };
}

} // namespace testsupport
