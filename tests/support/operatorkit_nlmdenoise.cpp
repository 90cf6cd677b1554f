// The operator kit's entries of the non-local-means denoisers: luminance HD,
// UHD and iterated, colour, and masked. A curve at 0 mixes none of the
// denoised pixel in, so only the float conversion remains (one level below
// for some values); the masked operator blends that converted picture in with
// a gain up to 1.75, which can turn that level into two. None wraps in
// panorama mode: the patches and windows are clipped at the picture's edges.

#include "tests/support/operatorkit.h"

namespace testsupport {

namespace {

// Strength 0.5, quality 0.3 (patch radius 2, search radius 3), full curve.
void lumActive(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.5f;
    p->p[1][0] = 0.3f;
    SetCurve(p, 2, 1.0f);
}
void lumNeutral(MP_Params *p)
{
    lumActive(p);
    SetCurve(p, 2, 0.0f);
}
void lumWidest(MP_Params *p)
{
    lumActive(p);
    p->p[1][0] = 1.0f;
}

// The iterated operator reads its curve from row 3 and its layer from row 4.
void iterActive(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 0.5f;
    p->p[1][0] = 0.3f;
    SetCurve(p, 3, 1.0f);
}
void iterNeutral(MP_Params *p)
{
    iterActive(p);
    SetCurve(p, 3, 0.0f);
}
void iterWidest(MP_Params *p)
{
    iterActive(p);
    p->p[1][0] = 1.0f;
}

// Detail sensitivity 0.8, mask blur 0.4, no bias, no inversion, no show.
void maskActive(MP_Params *p)
{
    SetOperatorDefaults(p, 8);
    p->p[0][0] = 0.5f;
    p->p[1][0] = 0.3f;
    p->p[2][0] = 0.8f;
    p->p[3][0] = 0.4f;
    p->p[4][0] = 0.5f;
    SetCurve(p, 7, 1.0f);
}
void maskNeutral(MP_Params *p)
{
    maskActive(p);
    SetCurve(p, 7, 0.0f);
}
void maskWidest(MP_Params *p)
{
    maskActive(p);
    p->p[1][0] = 1.0f;
}

} // namespace

std::vector<SOperatorEntry> NLMDenoiseEntries()
{
    return {
        {.kernel = "MP_calcPixelDeNoiseLumHD", .neutral = lumNeutral, .active = lumActive, .widest = lumWidest,
         .identityTolerance = 1, .layerRow = 3, .neutralBlendTolerance = 0, .allocationFailureResult = -1,
         .keepsFlat = true, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = false},
        {.kernel = "MP_calcPixelDeNoiseLumUHD", .neutral = lumNeutral, .active = lumActive, .widest = lumWidest,
         .identityTolerance = 1, .layerRow = 3, .neutralBlendTolerance = 0, .allocationFailureResult = -1,
         .keepsFlat = true, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = false},
        {.kernel = "MP_calcPixelDeNoiseLumIterHD", .neutral = iterNeutral, .active = iterActive,
         .widest = iterWidest, .identityTolerance = 1, .layerRow = 4, .neutralBlendTolerance = 0,
         .allocationFailureResult = -1, .keepsFlat = true, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = false},
        {.kernel = "MP_calcPixelDeNoiseHD", .neutral = lumNeutral, .active = lumActive, .widest = lumWidest,
         .identityTolerance = 1, .layerRow = 3, .neutralBlendTolerance = 0, .allocationFailureResult = -1,
         .keepsFlat = true, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = false},
        {.kernel = "MP_calcPixelMaskDeNoiseLumHD", .neutral = maskNeutral, .active = maskActive,
         .widest = maskWidest, .identityTolerance = 2, .layerRow = 8, .neutralBlendTolerance = 0,
         .allocationFailureResult = -1, .keepsFlat = true, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = false},
    };
}

} // namespace testsupport
