// The operator kit's entries of the group "Tone mapping: iterative tone mapping and Retinex".
//
// Retinex: strength 0 (or a weight curve at 0) mixes none of the Retinex
// picture in, so the reduced task gives the source back exactly. Its Gaussian
// does not wrap around in panorama mode, and a flat picture stays flat but
// takes the Retinex level of its colour.
//
// The iterative operators blend their work picture into the source by the
// masking curve of row 5: a curve at 0 keeps the source exactly, whatever the
// iterations did. Their soft steps blur over up to three quarters of the
// longer side with repeated edges, and their Fattal step's window is clipped
// at the borders, so they do not wrap around either.

#include "tests/support/operatorkit.h"

namespace testsupport {

namespace {

// Scales (or scale factor), strength, spread in rows 0 to 2, weight curve in
// row 5, layer row 6.
void retinexSettings(MP_Params *p, float scales, float strength, float spread)
{
    SetOperatorDefaults(p, 6);
    p->p[0][0] = scales;
    p->p[1][0] = strength;
    p->p[2][0] = spread;
    SetCurve(p, 5, 1.0f);
}

void retinexNeutral(MP_Params *p) { retinexSettings(p, 0.5f, 0.0f, 0.5f); }
void retinexActive(MP_Params *p) { retinexSettings(p, 0.5f, 0.8f, 0.5f); }
void retinexWidest(MP_Params *p) { retinexSettings(p, 1.0f, 0.8f, 0.5f); }

// Radius, strength and light compression in rows 0 to 2, masking curve in
// row 5, layer row 6.
void iterSettings(MP_Params *p, float radius, float mask)
{
    SetOperatorDefaults(p, 6);
    p->p[0][0] = radius;
    p->p[1][0] = 0.6f;
    p->p[2][0] = 0.5f;
    SetCurve(p, 5, mask);
}

void iterNeutral(MP_Params *p) { iterSettings(p, 0.05f, 0.0f); }
void iterActive(MP_Params *p) { iterSettings(p, 0.05f, 1.0f); }
void iterWidest(MP_Params *p) { iterSettings(p, 1.0f, 1.0f); }

SOperatorEntry retinexEntry(const char *kernel)
{
    return {.kernel = kernel, .neutral = retinexNeutral, .active = retinexActive, .widest = retinexWidest,
            .identityTolerance = 0, .layerRow = 6, .neutralBlendTolerance = 1, .allocationFailureResult = -1,
            .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
            .sourceIgnored = false, .panoramaWraps = false};
}

SOperatorEntry iterEntry(const char *kernel)
{
    return {.kernel = kernel, .neutral = iterNeutral, .active = iterActive, .widest = iterWidest,
            .identityTolerance = 0, .layerRow = 6, .neutralBlendTolerance = 1, .allocationFailureResult = -1,
            .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
            .sourceIgnored = false, .panoramaWraps = false};
}

} // namespace

std::vector<SOperatorEntry> ToneMappingIterEntries()
{
    return {
        retinexEntry("MP_calcPixelRetinex"),
        retinexEntry("MP_calcPixelLumRetinex"),
        iterEntry("MP_calcPixelTMiterHDbrillance"),
        iterEntry("MP_calcPixelTMiterHDcontrast"),
        iterEntry("MP_calcPixelTMiterbrillance"),
        iterEntry("MP_calcPixelTMitercontrast"),
    };
}

} // namespace testsupport
