// The operator kit's entries of the group "Denoise: average, variance and iterative denoise".

#include "tests/support/operatorkit.h"

namespace testsupport {

namespace {

// Average denoise: a curve at 0 mixes none of the denoised pixel in (only the
// float conversion remains).
void averageNeutral(MP_Params *p)
{
    // The row given here equals layerRow in this kernel's entry below, 2 in both places, so a
    // change to one needs the same change to the other.
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 0.5f;
    SetCurve(p, 1, 0.0f);
}

// Differs from averageNeutral only in the curve, 1 instead of 0, so any difference between their
// results comes from the mix.
void averageActive(MP_Params *p)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 0.5f;
    SetCurve(p, 1, 1.0f);
}

// The subtle variant at strength 0 keeps every 16-bit value exactly. It
// darkens a flat picture (its damping divides the luminance twice).
void subNeutral(MP_Params *p)
{
    // -1 is also this entry's layerRow. It cannot index a row, so the neutral setting rests on the
    // strength in row 0, not on an opacity.
    SetOperatorDefaults(p, -1);
    p->p[0][0] = 0.0f;
    p->p[1][0] = 0.5f;
}

// Both sliders move away from subNeutral, 0 to 0.6 and 0.5 to 0.8, as there is no curve to switch
// the effect on.
void subActive(MP_Params *p)
{
    SetOperatorDefaults(p, -1);
    p->p[0][0] = 0.6f;
    p->p[1][0] = 0.8f;
}

// The curve at 0 has to give the picture back exactly: the entry's identityTolerance is 0, where
// the average and iterative kernels are allowed 1.
void varianceNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.1f;
    p->p[1][0] = 0.5f;
    SetCurve(p, 2, 0.0f);
}

void varianceActive(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.1f;
    p->p[1][0] = 0.5f;
    SetCurve(p, 2, 1.0f);
}

void varianceWidest(MP_Params *p)
{
    // Must come first: it writes 0.1 to row 0, which would overwrite the 1.0 set next.
    varianceActive(p);
    p->p[0][0] = 1.0f;
}

// Three sliders fill rows 0 to 2, which puts the curve in row 3 and the layer row at 4.
void iterativeNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 0.1f;
    p->p[1][0] = 0.3f;
    p->p[2][0] = 0.5f;
    SetCurve(p, 3, 0.0f);
}

void iterativeActive(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 0.1f;
    p->p[1][0] = 0.3f;
    p->p[2][0] = 0.5f;
    SetCurve(p, 3, 1.0f);
}

// Keeps the other sliders and the curve of iterativeActive, so a change there also reaches this
// setting.
void iterativeWidest(MP_Params *p)
{
    iterativeActive(p);
    p->p[0][0] = 1.0f;
}

} // namespace

std::vector<SOperatorEntry> AverageDenoiseEntries()
{
    // Designated initialisers must follow the member order of SOperatorEntry. The subtle variant
    // alone has keepsFlat false, because it darkens a flat picture.
    return {
        {.kernel = "MP_calcPixelDeNoiseAverage", .neutral = averageNeutral, .active = averageActive,
         .widest = nullptr, .identityTolerance = 1, .layerRow = 2, .neutralBlendTolerance = 0,
         .allocationFailureResult = -1, .keepsFlat = true, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true},
        {.kernel = "MP_calcPixelSubDeNoiseAverage", .neutral = subNeutral, .active = subActive, .widest = nullptr,
         .identityTolerance = 0, .layerRow = -1, .neutralBlendTolerance = 0, .allocationFailureResult = -1,
         .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = true},
        {.kernel = "MP_calcPixelDeNoiseVariance", .neutral = varianceNeutral, .active = varianceActive,
         .widest = varianceWidest, .identityTolerance = 0, .layerRow = 3, .neutralBlendTolerance = 1,
         .allocationFailureResult = -1, .keepsFlat = true, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true},
        {.kernel = "MP_calcPixelDeNoiseIterative", .neutral = iterativeNeutral, .active = iterativeActive,
         .widest = iterativeWidest, .identityTolerance = 1, .layerRow = 4, .neutralBlendTolerance = 0,
         .allocationFailureResult = -1, .keepsFlat = true, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true},
    };
}

} // namespace testsupport
