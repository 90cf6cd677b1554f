// The operator kit's entries of the detail weight maps (detail, rgbdetail)
// and of the box blur for weight maps. The detail maps weigh the gradient
// energy around a pixel: a flat picture has none, so it gets the weight 1
// everywhere. Their windows are clipped at the picture's edges, never
// wrapped. The blur reads a map (the first width x height values of the
// kit's source) and wraps its rows around in panorama mode.

#include "tests/support/operatorkit.h"

namespace testsupport {

namespace {

// Window 0.1 (radius 5, the window task), weight strength 0.5 (gain 1),
// day-night luminance 0.5, exposure exponent 1.
void detailActive(MP_Params *p)
{
    SetOperatorDefaults(p, -1);
    p->p[0][0] = 0.1f;
    p->p[1][0] = 0.5f;
    p->p[2][0] = 0.5f;
    p->p[3][0] = 0.5f;
    p->p[5][0] = 1.0f;
}
void detailWidest(MP_Params *p)
{
    detailActive(p);
    p->p[0][0] = 1.0f; // radius 50
}

// Radius 3 in one pass.
void blurActive(MP_Params *p)
{
    SetOperatorDefaults(p, -1);
    p->p[0][0] = 3.0f;
    p->p[1][0] = 1.0f;
}
// A radius beyond every kit picture: cut to w - 1.
void blurWidest(MP_Params *p)
{
    blurActive(p);
    p->p[0][0] = 500.0f;
}

SOperatorEntry DetailEntry(const char *kernel)
{
    return {.kernel = kernel, .neutral = detailActive, .active = detailActive, .widest = detailWidest,
            .identityTolerance = 0, .layerRow = -1, .neutralBlendTolerance = 0, .allocationFailureResult = -1,
            .keepsFlat = true, .inPlace = false, .mustRunInPlace = false, .readsDestination = false,
            .sourceIgnored = false, .panoramaWraps = false, .weightMap = true};
}

} // namespace

std::vector<SOperatorEntry> HDRDetailEntries()
{
    return {
        DetailEntry("MP_calcPixelHDRdetail"),
        DetailEntry("MP_calcPixelHDRrgbdetail"),
        // The blur reads a map: the first w x h values of the kit's picture.
        {.kernel = "MP_calcPixelHDRlinBlurHorVer", .neutral = blurActive, .active = blurActive,
         .widest = blurWidest, .identityTolerance = 0, .layerRow = -1, .neutralBlendTolerance = 0,
         .allocationFailureResult = -1, .keepsFlat = true, .inPlace = false, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true, .weightMap = true},
    };
}

} // namespace testsupport
