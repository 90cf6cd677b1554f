// The operator kit's entries of the focus-stacking weight operators. Each
// writes a weight map; a flat picture has no detail, so every weight is 1.
// The windows are clipped at the picture's edges, never wrapped.

#include "tests/support/operatorkit.h"

namespace testsupport {

namespace {

// A window of radius 10 at full scale, gain (2 x 0.5)^3 = 1, threshold 0.3.
void focusActive(MP_Params *p)
{
    SetOperatorDefaults(p, -1);
    p->p[0][0] = 0.2f;
    p->p[2][0] = 0.5f;
    p->p[3][0] = 0.3f;
}

// The largest window: radius 50 at full scale.
void focusWidest(MP_Params *p)
{
    focusActive(p);
    p->p[0][0] = 1.0f;
}

SOperatorEntry focusEntry(const char *kernel)
{
    return {.kernel = kernel, .neutral = focusActive, .active = focusActive, .widest = focusWidest,
            .identityTolerance = 0, .layerRow = -1, .neutralBlendTolerance = 0, .allocationFailureResult = -1,
            .keepsFlat = true, .inPlace = false, .mustRunInPlace = false, .readsDestination = false,
            .sourceIgnored = false, .panoramaWraps = false, .allocatesNothing = false,
            .fullTaskClampsFirst = false, .weightMap = true};
}

} // namespace

std::vector<SOperatorEntry> FocusStackEntries()
{
    return {
        focusEntry("MP_calcPixelHDRfocusstacklin"),
        focusEntry("MP_calcPixelHDRfocusstacklum"),
        focusEntry("MP_calcPixelHDRfocusstackrgb"),
        focusEntry("MP_calcPixelHDRfocusstackvar"),
        focusEntry("MP_calcPixelHDRfocusstackmse"),
        focusEntry("MP_calcPixelHDRfocusstackmce"),
        focusEntry("MP_calcPixelHDRfocusstackpyramidmse"),
        focusEntry("MP_calcPixelHDRfocusstackpyramidmce"),
    };
}

} // namespace testsupport
