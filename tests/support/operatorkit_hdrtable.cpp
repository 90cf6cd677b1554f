// The operator kit's entries of the weight-map operators that need no
// neighbourhood: the constant average and the six table-driven operators.
// Their active settings are the dock's defaults with the exposure exponent
// at 1, so every formula varies with the pixel; a weight map has no neutral
// settings (the kit skips them), so neutral is the active setting too.

#include "tests/support/operatorkit.h"

namespace testsupport {

namespace {

// Halo 0.5, weight strength 0.5 (gain 1), day-night 0.5, exposure exponent 1.
void tableActive(MP_Params *p)
{
    SetOperatorDefaults(p, -1);
    p->p[0][0] = 0.01f;
    p->p[1][0] = 0.5f;
    p->p[2][0] = 0.5f;
    p->p[3][0] = 0.5f;
    p->p[4][0] = 0.5f;
    p->p[5][0] = 1.0f;
}

// The average operator reads only its weight strength.
void averageActive(MP_Params *p)
{
    SetOperatorDefaults(p, -1);
    p->p[2][0] = 0.3f;
}

SOperatorEntry mapEntry(const char *kernel, void (*active)(MP_Params *), bool allocatesNothing)
{
    return {.kernel = kernel, .neutral = active, .active = active, .widest = nullptr, .identityTolerance = 0,
            .layerRow = -1, .neutralBlendTolerance = 0, .allocationFailureResult = -1, .keepsFlat = true,
            .inPlace = false, .mustRunInPlace = false, .readsDestination = false, .sourceIgnored = false,
            .panoramaWraps = false, .allocatesNothing = allocatesNothing, .weightMap = true};
}

} // namespace

std::vector<SOperatorEntry> HDRTableEntries()
{
    return {
        mapEntry("MP_calcPixelHDRaverage", averageActive, true),
        mapEntry("MP_calcPixelFastHDRentropy", tableActive, false),
        mapEntry("MP_calcPixelFastHDRmaxentropy", tableActive, false),
        mapEntry("MP_calcPixelFastHDRabsdist", tableActive, false),
        mapEntry("MP_calcPixelFastHDRrgbabsdist", tableActive, false),
        mapEntry("MP_calcPixelFastHDRdistance", tableActive, false),
        mapEntry("MP_calcPixelFastHDRrgrbgb", tableActive, true),
    };
}

} // namespace testsupport
