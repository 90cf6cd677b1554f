// The operator kit's entries of the colour blends, colour effects and
// per-channel levels.
//
// Most of these operators change every picture at every setting; their
// neutral settings are opacity 0, which gives the picture back through the
// output conversion (1 level). The reduced tasks of the filter, tint and
// red-eye operators work on 16-bit levels and their full tasks on 0..1
// values, so the two may differ by a level or two.
//
// The blend with the unprocessed picture reads the processed picture from
// its destination: the kit's picture is the processed one, and the source
// argument its inverse. Run in place the two are one picture, so it has no
// in-place entry.

#include "tests/support/operatorkit.h"

namespace testsupport {

namespace {

void opacityZero(MP_Params *p, int layerRow) { p->p[layerRow][1] = 0.0f; }

void mixActive(MP_Params *p)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 0.7f;
    p->p[1][2] = 1.0f;
    p->p[1][3] = 0.6f;
    p->p[1][4] = 0.2f;
}
void mixNeutral(MP_Params *p)
{
    mixActive(p);
    p->p[0][0] = 0.0f;
}

void filterActive(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.1f;
    p->p[1][0] = 0.25f;
    p->p[2][0] = 0.6f;
}
// Density 0 is the neutral grey filter and grey share 0 keeps the colour.
void filterNeutral(MP_Params *p)
{
    filterActive(p);
    p->p[1][0] = 0.0f;
    p->p[2][0] = 0.0f;
}

void tintActive(MP_Params *p)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 0.6f;
    SetCurve(p, 1, 1.0f);
}
void tintNeutral(MP_Params *p)
{
    tintActive(p);
    p->p[0][0] = 0.0f;
}

void originalBlendActive(MP_Params *p)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 0.8f;
    SetCurve(p, 1, 1.0f);
}
void originalBlendNeutral(MP_Params *p)
{
    originalBlendActive(p);
    p->p[0][0] = 0.5f;
}
void invert(CPicture &picture)
{
    for (uint16_t &v : picture.pixels)
        v = static_cast<uint16_t>(65535 - v);
}

void solarizeActive(MP_Params *p)
{
    SetOperatorDefaults(p, 1);
    p->p[0][0] = 0.5f;
}
void solarizeNeutral(MP_Params *p)
{
    solarizeActive(p);
    opacityZero(p, 1);
}

void redEyesActive(MP_Params *p)
{
    SetOperatorDefaults(p, 1);
    p->p[0][0] = 0.9f;
}
void redEyesNeutral(MP_Params *p)
{
    redEyesActive(p);
    opacityZero(p, 1);
}

void underWaterActive(MP_Params *p)
{
    SetOperatorDefaults(p, 1);
    p->p[0][0] = 0.4f;
}
void underWaterNeutral(MP_Params *p)
{
    underWaterActive(p);
    opacityZero(p, 1);
}

void weighedRGBActive(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.5f;
    p->p[1][0] = 0.3f;
    p->p[2][0] = 0.8f;
}
void weighedRGBNeutral(MP_Params *p)
{
    weighedRGBActive(p);
    opacityZero(p, 3);
}

// Black 0, gamma 0.5 and white 1 in every channel: the picture reconverted.
void transformNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 9);
    for (int c = 0; c < 3; ++c) {
        p->p[3 * c][0] = 0.0f;
        p->p[3 * c + 1][0] = 0.5f;
        p->p[3 * c + 2][0] = 1.0f;
    }
}
void transformActive(MP_Params *p)
{
    transformNeutral(p);
    p->p[0][0] = 0.1f;
    p->p[1][0] = 0.4f;
    p->p[5][0] = 0.8f;
    p->p[7][0] = 0.7f;
}

void autoActive(MP_Params *p)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 0.5f;
    p->p[1][0] = 0.3f;
}
void autoNeutral(MP_Params *p)
{
    autoActive(p);
    opacityZero(p, 2);
}

SOperatorEntry pointEntry(const char *kernel, void (*neutral)(MP_Params *), void (*active)(MP_Params *),
                          int layerRow, int blendTolerance)
{
    return {.kernel = kernel, .neutral = neutral, .active = active, .widest = nullptr, .identityTolerance = 1,
            .layerRow = layerRow, .neutralBlendTolerance = blendTolerance, .allocationFailureResult = 0,
            .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
            .sourceIgnored = false, .panoramaWraps = true, .allocatesNothing = true};
}

SOperatorEntry levelsEntry(const char *kernel, void (*neutral)(MP_Params *), void (*active)(MP_Params *),
                           int layerRow, bool panoramaWraps)
{
    return {.kernel = kernel, .neutral = neutral, .active = active, .widest = nullptr, .identityTolerance = 1,
            .layerRow = layerRow, .neutralBlendTolerance = 1, .allocationFailureResult = -1, .keepsFlat = false,
            .inPlace = true, .mustRunInPlace = false, .readsDestination = false, .sourceIgnored = false,
            .panoramaWraps = panoramaWraps};
}

} // namespace

std::vector<SOperatorEntry> ColourBlendEntries()
{
    SOperatorEntry originalBlend = pointEntry("MP_calcPixelOriginalBlend", originalBlendNeutral,
                                              originalBlendActive, 2, 1);
    originalBlend.inPlace = false;
    originalBlend.readsDestination = true;
    originalBlend.unprocessed = invert;
    SOperatorEntry underWater = pointEntry("MP_calcPixelUnderWater", underWaterNeutral, underWaterActive, 1, 1);
    underWater.rowGradient = true;
    return {
        pointEntry("MP_calcPixelColorMix", mixNeutral, mixActive, 2, 1),
        pointEntry("MP_calcPixelColorFilter", filterNeutral, filterActive, 3, 2),
        pointEntry("MP_calcPixelColorTint", tintNeutral, tintActive, 2, 2),
        originalBlend,
        pointEntry("MP_calcPixelColorSolarize", solarizeNeutral, solarizeActive, 1, 1),
        pointEntry("MP_calcPixelRedEyes", redEyesNeutral, redEyesActive, 1, 2),
        underWater,
        levelsEntry("MP_calcPixelWeighedRGB", weighedRGBNeutral, weighedRGBActive, 3, true),
        levelsEntry("MP_calcPixelRGBTransform", transformNeutral, transformActive, 9, true),
        // The median of the search samples every second column: a roll moves the samples.
        levelsEntry("MP_calcPixelAutoRGBTransform", autoNeutral, autoActive, 2, false),
    };
}

} // namespace testsupport
