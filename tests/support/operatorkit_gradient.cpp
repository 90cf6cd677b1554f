// The operator kit's entries of one operator group.

#include "tests/support/operatorkit.h"

namespace testsupport {

namespace {

// Adaptive sharpening at the definition's defaults; strength 0 draws lines
// of length 0, whose mean is the pixel itself (colour correction then mixes
// the pixel with its own direction, a last-bit difference at most).
void sharpenActive(MP_Params *p)
{
    SetOperatorDefaults(p, 6);
    p->p[0][0] = 0.5f;
    p->p[1][0] = 0.5f;
    p->p[2][0] = 0.5f;
    p->p[3][0] = 0.75f;
    p->p[4][0] = 0.75f;
    p->p[5][0] = 0.5f;
}

void sharpenNeutral(MP_Params *p)
{
    sharpenActive(p);
    p->p[1][0] = 0.0f;
}

// The largest window and the longest lines.
void sharpenWidest(MP_Params *p)
{
    sharpenActive(p);
    p->p[0][0] = 1.0f;
    p->p[1][0] = 2.0f;
    p->p[2][0] = 0.0f;
}

// The gradient blends: blend strength 0 mixes none of the local-contrast run
// in; the reduced blend then gives the source back exactly.
void blendActive(MP_Params *p)
{
    SetOperatorDefaults(p, 5);
    p->p[0][0] = 0.1f;
    p->p[1][0] = 0.5f;
    p->p[2][0] = 1.0f;
    SetCurve(p, 4, 1.0f);
}

void blendNeutral(MP_Params *p)
{
    blendActive(p);
    p->p[2][0] = 0.0f;
}

// The largest gradient radius, 50.
void blendWidest(MP_Params *p)
{
    blendActive(p);
    p->p[0][0] = 1.0f;
}

} // namespace

std::vector<SOperatorEntry> GradientEntries()
{
    return {
        {.kernel = "MP_calcPixelGradientSharpen", .neutral = sharpenNeutral, .active = sharpenActive,
         .widest = sharpenWidest, .identityTolerance = 1, .layerRow = 6, .neutralBlendTolerance = 0,
         .allocationFailureResult = -1, .keepsFlat = true, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = false},
        {.kernel = "MP_calcPixelGradientSoften", .neutral = blendNeutral, .active = blendActive,
         .widest = blendWidest, .identityTolerance = 0, .layerRow = 5, .neutralBlendTolerance = 2,
         .allocationFailureResult = -1, .keepsFlat = true, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = false},
        // Its local-contrast run takes the caller's region shapes along, and
        // with them local contrast's full task.
        {.kernel = "MP_calcPixelGradientHDSharpen", .neutral = blendNeutral, .active = blendActive,
         .widest = blendWidest, .identityTolerance = 0, .layerRow = 5, .neutralBlendTolerance = 2,
         .allocationFailureResult = -1, .keepsFlat = true, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = false, .fullTaskClampsFirst = true},
    };
}

} // namespace testsupport
