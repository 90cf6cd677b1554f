// The operator kit's entries of one operator group.

#include "tests/support/operatorkit.h"

namespace testsupport {

namespace {

// Sharpen: a curve at 0 mixes none of the stretched pixel in (only the float
// conversion remains).
void sharpenNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 0.7f;
    SetCurve(p, 1, 0.0f);
}

void sharpenActive(MP_Params *p)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 0.7f;
    SetCurve(p, 1, 1.0f);
}

// SubSharpen at strength 0 has the factor 1 exactly and works on the 16-bit
// values: the identity without conversion. Its bounds lie a little off the
// pixel's own luminance (the 0.001 of the divisor), so a flat picture darkens
// slightly.
void subSharpenNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, -1);
    p->p[0][0] = 0.0f;
    p->p[1][0] = 1.0f;
}

void subSharpenActive(MP_Params *p)
{
    SetOperatorDefaults(p, -1);
    p->p[0][0] = 0.5f;
    p->p[1][0] = 1.0f;
}

} // namespace

std::vector<SOperatorEntry> Sharpen3x3Entries()
{
    return {
        {.kernel = "MP_calcPixelSharpen", .neutral = sharpenNeutral, .active = sharpenActive, .widest = nullptr,
         .identityTolerance = 1, .layerRow = 2, .neutralBlendTolerance = 0, .allocationFailureResult = -1,
         .keepsFlat = true, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = true},
        {.kernel = "MP_calcPixelSubSharpen", .neutral = subSharpenNeutral, .active = subSharpenActive,
         .widest = nullptr, .identityTolerance = 0, .layerRow = -1, .neutralBlendTolerance = 0,
         .allocationFailureResult = -1, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true},
    };
}

} // namespace testsupport
