// The operator kit's entries of the group "Denoise: artifact removal, median and gap fill".

#include "tests/support/operatorkit.h"

namespace testsupport {

namespace {

// Artifact removal: at opacity 0 every pixel is its own value through the
// float conversion.
void artifactsNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.5f;
    p->p[1][0] = 0.5f;
    p->p[2][0] = 0.0f;
    p->p[3][1] = 0.0f;
}

// All 65,535 levels: the flat-area smoothing changes a textured picture,
// while nothing is dithered, so a flat picture stays flat.
void artifactsActive(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.5f;
    p->p[1][0] = 0.5f;
    p->p[2][0] = 0.0f;
}

void artifactsWidest(MP_Params *p)
{
    artifactsActive(p);
    p->p[1][0] = 1.0f;
}

// Median at strength 0 with the curve at 1 keeps every channel exactly.
void medianNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 0.0f;
    SetCurve(p, 1, 1.0f);
}

void medianActive(MP_Params *p)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 1.0f;
    SetCurve(p, 1, 1.0f);
}

// Gap fill with threshold 0 fills nothing: only the float conversion remains.
void gapfillNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 0.0f;
    p->p[1][0] = 0.3f;
    p->p[2][0] = 0.5f;
    SetCurve(p, 3, 1.0f);
}

void gapfillActive(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 0.3f;
    p->p[1][0] = 0.3f;
    p->p[2][0] = 0.5f;
    SetCurve(p, 3, 1.0f);
}

} // namespace

std::vector<SOperatorEntry> MedianEntries()
{
    return {
        {.kernel = "MP_calcPixelRemoveArtifacts", .neutral = artifactsNeutral, .active = artifactsActive,
         .widest = artifactsWidest, .identityTolerance = 1, .layerRow = 3, .neutralBlendTolerance = 0,
         .allocationFailureResult = -1, .keepsFlat = true, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = true, .sourceIgnored = true, .panoramaWraps = false},
        // Separate pictures are filtered without a stage, so a refused
        // allocation only matters in place (the median's own tests cover it).
        {.kernel = "MP_calcPixelDeNoiseMedian", .neutral = medianNeutral, .active = medianActive, .widest = nullptr,
         .identityTolerance = 0, .layerRow = 2, .neutralBlendTolerance = 1, .allocationFailureResult = -1,
         .keepsFlat = true, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = true, .allocatesNothing = true},
        // The layer pass reads the result through the float conversion,
        // which the plain copy of a neutral blend leaves out.
        {.kernel = "MP_calcPixelDeNoiseGapfill", .neutral = gapfillNeutral, .active = gapfillActive,
         .widest = nullptr, .identityTolerance = 1, .layerRow = 4, .neutralBlendTolerance = 1,
         .allocationFailureResult = -1, .keepsFlat = true, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true},
    };
}

} // namespace testsupport
