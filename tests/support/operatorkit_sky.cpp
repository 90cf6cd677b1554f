// The operator kit's entries of the group "Denoise: sky and colour smoothing, noise recovery".

#include "tests/support/operatorkit.h"

namespace testsupport {

namespace {

// Sky and colour smoothing: a target close to the fixtures' bluish greys, a
// small window and a medium smoothness. Opacity 0 leaves every pixel alone.
void smoothActive(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.02f;
    p->p[1][0] = 0.5f;
    p->p[2][2] = 0.5f;
    p->p[2][3] = 0.55f;
    p->p[2][4] = 0.6f;
}

void smoothNeutral(MP_Params *p)
{
    smoothActive(p);
    p->p[3][1] = 0.0f;
}

// Radius slider 0.5: a reach of 240 pixels at the default calculation
// quality, beyond every small picture.
void smoothWidest(MP_Params *p)
{
    smoothActive(p);
    p->p[0][0] = 0.5f;
}

// Noise recovery: full strength, the curve at 1, a radius of 4 on a step of 4.
void recoverActive(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.1f;
    p->p[1][0] = 1.0f;
    SetCurve(p, 2, 1.0f);
}

void recoverNeutral(MP_Params *p)
{
    recoverActive(p);
    p->p[1][0] = 0.0f;
}

void recoverWidest(MP_Params *p)
{
    recoverActive(p);
    p->p[0][0] = 1.0f;
}

} // namespace

std::vector<SOperatorEntry> SkySmoothEntries()
{
    return {
        // The neutral sky task reads the colour-tone table at (3 - d) x 21845,
        // the full task at (1 - 0.33333 d) x 65535: one index apart at most,
        // a few levels where the response is steepest.
        {.kernel = "MP_calcPixelSkySmooth", .neutral = smoothNeutral, .active = smoothActive,
         .widest = smoothWidest, .identityTolerance = 1, .layerRow = 3, .neutralBlendTolerance = 4,
         .allocationFailureResult = -1, .keepsFlat = true, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true},
        {.kernel = "MP_calcPixelColorSmooth", .neutral = smoothNeutral, .active = smoothActive,
         .widest = smoothWidest, .identityTolerance = 1, .layerRow = 3, .neutralBlendTolerance = 1,
         .allocationFailureResult = -1, .keepsFlat = true, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true},
        // The source is the unprocessed picture, the destination holds the
        // processed one; the kit hands both the same picture, which comes
        // back as it was up to the output conversion.
        {.kernel = "MP_calcPixelDeNoiseRecover", .neutral = recoverNeutral, .active = recoverActive,
         .widest = recoverWidest, .identityTolerance = 1, .layerRow = 3, .neutralBlendTolerance = 1,
         .allocationFailureResult = -1, .keepsFlat = true, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = true, .sourceIgnored = false, .panoramaWraps = true},
    };
}

} // namespace testsupport
