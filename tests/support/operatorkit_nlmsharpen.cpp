// The operator kit's entries of one operator group: non-local-means colour
// sharpening and masked luminance sharpening. A curve at 0 mixes none of the
// sharpened pixel in, so only the float conversion remains (one level below
// for some values); the masked operator blends that converted picture in, a
// floor shift whose gain (up to 1.75) can turn that level into two. Neither wraps in panorama mode:
// the patches and windows are clipped at the picture's edges.

#include "tests/support/operatorkit.h"

namespace testsupport {

namespace {

void colourSharpenActive(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.5f;
    p->p[1][0] = 0.3f;
    SetCurve(p, 2, 1.0f);
}

void colourSharpenNeutral(MP_Params *p)
{
    colourSharpenActive(p);
    SetCurve(p, 2, 0.0f);
}

// Best quality: the largest search window and patch.
void colourSharpenWidest(MP_Params *p)
{
    colourSharpenActive(p);
    p->p[1][0] = 1.0f;
}

// Detail sensitivity 0.8, mask blur 0.4, no bias, no inversion, no show.
void maskSharpenActive(MP_Params *p)
{
    SetOperatorDefaults(p, 8);
    p->p[0][0] = 0.5f;
    p->p[1][0] = 0.3f;
    p->p[2][0] = 0.8f;
    p->p[3][0] = 0.4f;
    p->p[4][0] = 0.5f;
    SetCurve(p, 7, 1.0f);
}

void maskSharpenNeutral(MP_Params *p)
{
    maskSharpenActive(p);
    SetCurve(p, 7, 0.0f);
}

void maskSharpenWidest(MP_Params *p)
{
    maskSharpenActive(p);
    p->p[1][0] = 1.0f;
}

} // namespace

std::vector<SOperatorEntry> NLMSharpenEntries()
{
    return {
        {.kernel = "MP_calcPixelHDSharpen", .neutral = colourSharpenNeutral, .active = colourSharpenActive,
         .widest = colourSharpenWidest, .identityTolerance = 1, .layerRow = 3, .neutralBlendTolerance = 0,
         .allocationFailureResult = -1, .keepsFlat = true, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = false},
        {.kernel = "MP_calcPixelMaskHDLumSharpen", .neutral = maskSharpenNeutral, .active = maskSharpenActive,
         .widest = maskSharpenWidest, .identityTolerance = 2, .layerRow = 8, .neutralBlendTolerance = 0,
         .allocationFailureResult = -1, .keepsFlat = true, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = false},
    };
}

} // namespace testsupport
