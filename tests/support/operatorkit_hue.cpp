// The operator kit's entries of the hue sector operators and the HSV
// adjustments.
//
// None of them has settings that leave every picture as it is: the hue
// exposure multiplies by L / (L + 0.001) at its middle sliders, the hue shift
// takes every colour through its square-root table, the HSV adjustments take
// greys 0.001 lower in green and blue. Their neutral settings are opacity 0,
// which gives the picture back through the output conversion (1 level); the
// HSV adjustment also has a neutral curve (weight 0 everywhere).

#include "tests/support/operatorkit.h"

namespace testsupport {

namespace {

void sectors(MP_Params *p, const float (&v)[6])
{
    SetOperatorDefaults(p, 6);
    for (int k = 0; k < 6; ++k)
        p->p[k][0] = v[k];
}

void hueExposeActive(MP_Params *p) { sectors(p, {0.3f, 0.6f, 0.8f, 0.5f, 0.2f, 0.7f}); }
void hueShiftActive(MP_Params *p) { sectors(p, {0.6f, 0.45f, 0.7f, 0.5f, 0.3f, 0.55f}); }
void greyscaleActive(MP_Params *p) { sectors(p, {0.9f, 0.7f, 0.4f, 0.3f, 0.1f, 0.5f}); }
void sectorNeutral(void (*active)(MP_Params *), MP_Params *p)
{
    active(p);
    p->p[6][1] = 0.0f;
}
void hueExposeNeutral(MP_Params *p) { sectorNeutral(hueExposeActive, p); }
void hueShiftNeutral(MP_Params *p) { sectorNeutral(hueShiftActive, p); }
void greyscaleNeutral(MP_Params *p) { sectorNeutral(greyscaleActive, p); }

void hslActive(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 0.6f;
    p->p[1][0] = 0.7f;
    p->p[2][0] = 0.45f;
    SetCurve(p, 3, 1.0f);
}
// Curve 0: every pixel keeps its own colour.
void hslNeutral(MP_Params *p)
{
    hslActive(p);
    SetCurve(p, 3, 0.0f);
}

void adjustActive(MP_Params *p)
{
    SetOperatorDefaults(p, 5);
    p->p[0][0] = 0.7f;
    p->p[1][0] = 0.8f;
    p->p[2][0] = 0.4f;
    p->p[3][0] = 0.2f;
    p->p[4][2] = 0.8f;
    p->p[4][3] = 0.5f;
    p->p[4][4] = 0.3f;
}
void adjustNeutral(MP_Params *p)
{
    adjustActive(p);
    p->p[5][1] = 0.0f;
}

SOperatorEntry hueEntry(const char *kernel, void (*neutral)(MP_Params *), void (*active)(MP_Params *),
                        int layerRow, int blendTolerance)
{
    return {.kernel = kernel, .neutral = neutral, .active = active, .widest = nullptr, .identityTolerance = 1,
            .layerRow = layerRow, .neutralBlendTolerance = blendTolerance, .allocationFailureResult = 0,
            .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
            .sourceIgnored = false, .panoramaWraps = true, .allocatesNothing = true};
}

} // namespace

std::vector<SOperatorEntry> HueEntries()
{
    return {
        hueEntry("MP_calcPixelHueExpose", hueExposeNeutral, hueExposeActive, 6, 1),
        // The reduced task takes its sector weights at a table index of its own
        // and works on levels.
        hueEntry("MP_calcPixelHueShift", hueShiftNeutral, hueShiftActive, 6, 2),
        hueEntry("MP_calcPixelGreyscale", greyscaleNeutral, greyscaleActive, 6, 1),
        hueEntry("MP_calcPixelHSL", hslNeutral, hslActive, 4, 1),
        hueEntry("MP_calcPixelAdjustHSL", adjustNeutral, adjustActive, 5, 1),
    };
}

} // namespace testsupport
