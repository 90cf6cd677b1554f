// The operator kit's entries of the group "Denoise: erode, dilate and chroma balance".
//
// Erosion and dilation at a curve of 0 move no pixel, and their neutral blend
// copies the last result without the float conversion, so they return the
// picture exactly; the full task's conversion brings 512 levels one lower.
// Chroma balance always passes its pixels through that conversion. All three
// wrap in panorama mode (the morphology's neighbourhood wraps its columns,
// chroma balance reads nothing but the pixel it writes) and run in place.

#include "tests/support/operatorkit.h"

namespace testsupport {

namespace {

// Three repetitions, medium falloff, full curve.
void morphActive(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.25f;
    p->p[1][0] = 0.5f;
    SetCurve(p, 2, 1.0f);
}
void morphNeutral(MP_Params *p)
{
    morphActive(p);
    SetCurve(p, 2, 0.0f);
}
void morphWidest(MP_Params *p)
{
    morphActive(p);
    p->p[0][0] = 1.0f;
}

// Strength 0.5, seven steps, full curve.
void chromaActive(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.5f;
    p->p[1][0] = 0.3f;
    SetCurve(p, 2, 1.0f);
}
void chromaNeutral(MP_Params *p)
{
    chromaActive(p);
    SetCurve(p, 2, 0.0f);
}

SOperatorEntry morphEntry(const char *kernel, bool keepsFlat)
{
    SOperatorEntry e{};
    e.kernel = kernel;
    e.neutral = morphNeutral;
    e.active = morphActive;
    e.widest = morphWidest;
    e.identityTolerance = 0;
    e.layerRow = 3;
    e.neutralBlendTolerance = 1;
    e.allocationFailureResult = -1;
    e.keepsFlat = keepsFlat;
    e.inPlace = true;
    e.mustRunInPlace = false;
    e.readsDestination = false;
    e.sourceIgnored = false;
    e.panoramaWraps = true;
    return e;
}

} // namespace

std::vector<SOperatorEntry> MorphologyEntries()
{
    SOperatorEntry chroma{};
    chroma.kernel = "MP_calcPixelBalanceChroma";
    chroma.neutral = chromaNeutral;
    chroma.active = chromaActive;
    chroma.widest = nullptr;
    chroma.identityTolerance = 1;
    chroma.layerRow = 3;
    chroma.neutralBlendTolerance = 0;
    chroma.allocationFailureResult = 0;
    chroma.keepsFlat = false; // a coloured flat picture loses saturation
    chroma.inPlace = true;
    chroma.panoramaWraps = true;
    chroma.allocatesNothing = true;
    return {morphEntry("MP_calcPixelErode", true), morphEntry("MP_calcPixelDilate", true), chroma};
}

} // namespace testsupport
