// The operator kit's entries of the group "Denoise: windowed smoothing".

#include "tests/support/operatorkit.h"

namespace testsupport {

namespace {

// Channel smoothing: a small window, all three channels mixed in fully.
void channelActive(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 0.02f;
    p->p[1][0] = 1.0f;
    p->p[2][0] = 1.0f;
    p->p[3][0] = 1.0f;
}

void channelNeutral(MP_Params *p)
{
    channelActive(p);
    p->p[1][0] = 0.0f;
    p->p[2][0] = 0.0f;
    p->p[3][0] = 0.0f;
}

// Kernel size 1: a reach of 500 pixels, beyond every small picture.
void channelWidest(MP_Params *p)
{
    channelActive(p);
    p->p[0][0] = 1.0f;
}

// Image smoothing: strong smoothing (exponent near 2), the curve at 1.
void imageActive(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.02f;
    p->p[1][0] = 1.0f;
    SetCurve(p, 2, 1.0f);
}

void imageNeutral(MP_Params *p)
{
    imageActive(p);
    SetCurve(p, 2, 0.0f);
}

void imageWidest(MP_Params *p)
{
    imageActive(p);
    p->p[0][0] = 1.0f;
}

// Gaussian smoothing: the blur size is a share of the shorter side; at 1 a
// 17-row picture is blurred with four box passes of radius 2.
void gaussActive(MP_Params *p)
{
    SetOperatorDefaults(p, 1);
    p->p[0][0] = 1.0f;
}

// Blur size 0: no blur pass, the source laid over itself.
void gaussNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 1);
    p->p[0][0] = 0.0f;
}

} // namespace

std::vector<SOperatorEntry> SmoothEntries()
{
    return {
        // The full task mixes in 0..1 units, the split task in 16-bit
        // levels: the two truncations may differ by a level or two.
        {.kernel = "MP_calcPixelChannelSmooth", .neutral = channelNeutral, .active = channelActive,
         .widest = channelWidest, .identityTolerance = 1, .layerRow = 4, .neutralBlendTolerance = 2,
         .allocationFailureResult = -1, .keepsFlat = true, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true},
        {.kernel = "MP_calcPixelImageSmooth", .neutral = imageNeutral, .active = imageActive,
         .widest = imageWidest, .identityTolerance = 1, .layerRow = 3, .neutralBlendTolerance = 2,
         .allocationFailureResult = -1, .keepsFlat = true, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true},
        // The box blur's fixed-point means lose a few levels on bright flat
        // areas, and it repeats the edge pixels instead of wrapping.
        {.kernel = "MP_calcPixelGaussSmooth", .neutral = gaussNeutral, .active = gaussActive, .widest = nullptr,
         .identityTolerance = 1, .layerRow = 1, .neutralBlendTolerance = 1, .allocationFailureResult = -1,
         .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = false},
    };
}

} // namespace testsupport
