// The operator kit's entries of the group "Denoise: windowed denoise": colour
// clouds, banding, chroma noise and luminance flattening. All four share one
// row layout: radius slider 0, strength 1, curve 2, layer row 3, region
// shapes 4. A curve at 0 mixes none of the filtered pixel in.

#include "tests/support/operatorkit.h"

namespace testsupport {

namespace {

void cloudsActive(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.02f;
    p->p[1][0] = 0.5f;
    SetCurve(p, 2, 1.0f);
}

void cloudsNeutral(MP_Params *p)
{
    cloudsActive(p);
    SetCurve(p, 2, 0.0f);
}

// Radius slider 1: the largest reach of the standard rule (radius 500 cut
// to the step).
void cloudsWidest(MP_Params *p)
{
    cloudsActive(p);
    p->p[0][0] = 1.0f;
}

// Chroma noise: kernel size 50 x 0.2 / 3, radius 1 on the step of 1, so that
// even a 2 x 2 picture has samples in every window. (From radius 4 on the
// step is 4: the corner windows of tiny pictures are empty and keep their
// pixel exactly, while a flat window rescales to the 16-bit luminance, a
// few levels darker.)
void chromaActive(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.2f;
    p->p[1][0] = 0.8f;
    SetCurve(p, 2, 1.0f);
}

void chromaNeutral(MP_Params *p)
{
    chromaActive(p);
    SetCurve(p, 2, 0.0f);
}

void chromaWidest(MP_Params *p)
{
    chromaActive(p);
    p->p[0][0] = 1.0f;
}

// Flattening: kernel size 50 x 0.1 = 5 at step 1.
void flattenActive(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.1f;
    p->p[1][0] = 0.5f;
    SetCurve(p, 2, 1.0f);
}

void flattenNeutral(MP_Params *p)
{
    flattenActive(p);
    SetCurve(p, 2, 0.0f);
}

void flattenWidest(MP_Params *p)
{
    flattenActive(p);
    p->p[0][0] = 1.0f;
}

} // namespace

std::vector<SOperatorEntry> WindowDenoiseEntries()
{
    return {
        // The full task rescales to the pixel's luminance in 0..1 units with
        // 0.001 added, and clamps before the curve mix; the split task adds
        // the 0.001 in 16-bit units. A flat picture comes back a few levels
        // darker: the 16-bit luminance sits slightly below the float one.
        {.kernel = "MP_calcPixelColorClouds", .neutral = cloudsNeutral, .active = cloudsActive,
         .widest = cloudsWidest, .identityTolerance = 0, .layerRow = 3, .neutralBlendTolerance = 0,
         .allocationFailureResult = -1, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true, .fullTaskClampsFirst = true},
        // The full task centres the range weights on the float luminance, the
        // split task on the 16-bit luminance picture.
        {.kernel = "MP_calcPixelDeNoiseBanding", .neutral = cloudsNeutral, .active = cloudsActive,
         .widest = cloudsWidest, .identityTolerance = 0, .layerRow = 3, .neutralBlendTolerance = 8,
         .allocationFailureResult = -1, .keepsFlat = true, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true},
        {.kernel = "MP_calcPixelDeNoiseColor", .neutral = chromaNeutral, .active = chromaActive,
         .widest = chromaWidest, .identityTolerance = 0, .layerRow = 3, .neutralBlendTolerance = 0,
         .allocationFailureResult = -1, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true, .fullTaskClampsFirst = true},
        // The 0.001 of the ratio of mean and pixel luminance darkens a flat
        // picture by about 0.001 / L. As in banding, the full task measures
        // the window against the float luminance, the split task against the
        // 16-bit one (measured: up to 7 levels apart on the kit's pictures).
        {.kernel = "MP_calcPixelDeNoiseFlatten", .neutral = flattenNeutral, .active = flattenActive,
         .widest = flattenWidest, .identityTolerance = 0, .layerRow = 3, .neutralBlendTolerance = 8,
         .allocationFailureResult = -1, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true},
    };
}

} // namespace testsupport
