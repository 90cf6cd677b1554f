// The operator kit's entries of the group "Tone mapping: windowed tone mapping".
// The ten windowed operators read the same rows: radius, strength, light
// compression, two unused detail sliders, the masking curve (row 5), the
// layer row 6 and the region shapes of row 7. A masking curve of 0 keeps the
// source colour, written back through the 16-bit conversion (one level lower
// for 512 of the 65,536 levels). A flat picture stays flat but changes its
// level, and every operator needs buffers.

#include "tests/support/operatorkit.h"

namespace testsupport {

namespace {

void tmActive(MP_Params *p)
{
    SetOperatorDefaults(p, 6);
    p->p[0][0] = 0.02f;
    p->p[1][0] = 0.5f;
    p->p[2][0] = 0.5f;
    SetCurve(p, 5, 1.0f);
}

void tmNeutral(MP_Params *p)
{
    tmActive(p);
    SetCurve(p, 5, 0.0f);
}

// The largest radius the slider offers.
void tmWidest(MP_Params *p)
{
    tmActive(p);
    p->p[0][0] = 1.0f;
}

SOperatorEntry tmEntry(const char *kernel, int neutralBlendTolerance)
{
    return {.kernel = kernel, .neutral = tmNeutral, .active = tmActive, .widest = tmWidest,
            .identityTolerance = 1, .layerRow = 6, .neutralBlendTolerance = neutralBlendTolerance,
            .allocationFailureResult = -1, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
            .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true, .allocatesNothing = false};
}

} // namespace

std::vector<SOperatorEntry> ToneMappingEntries()
{
    // The mean operators' full task picks the masking value at trunc(65535
    // lum0), one level below the reduced task's index for some levels.
    return {
        tmEntry("MP_calcPixelTMlummeangrad", 0), tmEntry("MP_calcPixelTMsigmoid", 0),
        tmEntry("MP_calcPixelTMconstgradlum", 0), tmEntry("MP_calcPixelTMgradlum", 0),
        tmEntry("MP_calcPixelTMintense", 0),     tmEntry("MP_calcPixelTMfattal", 0),
        tmEntry("MP_calcPixelTMmeanexp", 1),     tmEntry("MP_calcPixelTMmeanlin", 1),
        tmEntry("MP_calcPixelTMmeanlog", 1),     tmEntry("MP_calcPixelTMmeandiff", 0),
    };
}

} // namespace testsupport
