// The operator kit's entries of one operator group: the soft detail and
// contrast family. Every member processes its destination and ignores its
// source argument. Their effect compares a pixel with a blurred guide that a
// box blur's fixed-point mean keeps slightly below the pixel, so a flat
// picture stays flat but moves by a few levels. Soft contour's 7 x 7 window
// and soft border light's frame do not wrap around in panorama mode.

#include "tests/support/operatorkit.h"

namespace testsupport {

namespace {

// Blur size and strength in rows 0 and 1, curve in row 2, layer row 3. A
// curve at 0 mixes none of the changed pixel in: the members that scale the
// 16-bit channels keep them exactly, the others pass them through the float
// conversion.
void softSettings(MP_Params *p, float blur, float strength, float curve)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = blur;
    p->p[1][0] = strength;
    SetCurve(p, 2, curve);
}

void detailNeutral(MP_Params *p) { softSettings(p, 0.3f, 0.8f, 0.0f); }
void detailActive(MP_Params *p) { softSettings(p, 0.3f, 0.8f, 1.0f); }
void detailWidest(MP_Params *p) { softSettings(p, 1.0f, 0.8f, 1.0f); }

void contrastNeutral(MP_Params *p) { softSettings(p, 0.3f, 0.7f, 0.0f); }
void contrastActive(MP_Params *p) { softSettings(p, 0.3f, 0.7f, 1.0f); }
void contrastWidest(MP_Params *p) { softSettings(p, 1.0f, 0.7f, 1.0f); }

void contourNeutral(MP_Params *p) { softSettings(p, 0.5f, 0.8f, 0.0f); }
void contourActive(MP_Params *p) { softSettings(p, 0.5f, 0.8f, 1.0f); }
void contourWidest(MP_Params *p) { softSettings(p, 1.0f, 0.8f, 1.0f); }

void rgbContrastNeutral(MP_Params *p) { softSettings(p, 0.5f, 0.5f, 0.0f); }
void rgbContrastActive(MP_Params *p) { softSettings(p, 0.5f, 0.5f, 1.0f); }
void rgbContrastWidest(MP_Params *p) { softSettings(p, 1.0f, 0.5f, 1.0f); }

// Luminance contrast: contrast, blur size, tone in rows 0 to 2, curve row 3,
// layer row 4. Contrast 0 gives every channel back through the conversion
// (the curve alone does not: the screen blend still applies).
void luminanceContrastSettings(MP_Params *p, float contrast, float blur)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = contrast;
    p->p[1][0] = blur;
    p->p[2][0] = 0.5f;
    SetCurve(p, 3, 1.0f);
}

void luminanceContrastNeutral(MP_Params *p) { luminanceContrastSettings(p, 0.0f, 0.3f); }
void luminanceContrastActive(MP_Params *p) { luminanceContrastSettings(p, 0.5f, 0.3f); }
void luminanceContrastWidest(MP_Params *p) { luminanceContrastSettings(p, 0.5f, 1.0f); }

// Soft border light: blur size, light, left, right, top, bottom in rows 0 to
// 5, curve row 6, layer row 7. The frame lights the borders of any picture,
// flat ones too; with every side at 0.49998 the frame is the plain middle
// value 16,384, so the light only shapes the contrast and a flat picture
// stays flat.
void borderlightSettings(MP_Params *p, float blur, float curve)
{
    SetOperatorDefaults(p, 7);
    p->p[0][0] = blur;
    p->p[1][0] = 0.8f;
    for (int side = 2; side <= 5; ++side)
        p->p[side][0] = 0.49998f;
    SetCurve(p, 6, curve);
}

void borderlightNeutral(MP_Params *p) { borderlightSettings(p, 0.5f, 0.0f); }
void borderlightActive(MP_Params *p) { borderlightSettings(p, 0.5f, 1.0f); }
void borderlightWidest(MP_Params *p) { borderlightSettings(p, 1.0f, 1.0f); }

SOperatorEntry softEntry(const char *kernel, void (*neutral)(MP_Params *), void (*active)(MP_Params *),
                         void (*widest)(MP_Params *), int identityTolerance, int layerRow,
                         int neutralBlendTolerance, bool panoramaWraps)
{
    return {.kernel = kernel, .neutral = neutral, .active = active, .widest = widest,
            .identityTolerance = identityTolerance, .layerRow = layerRow,
            .neutralBlendTolerance = neutralBlendTolerance, .allocationFailureResult = -1, .keepsFlat = false,
            .inPlace = true, .mustRunInPlace = false, .readsDestination = true, .sourceIgnored = true,
            .panoramaWraps = panoramaWraps};
}

} // namespace

std::vector<SOperatorEntry> SoftDetailEntries()
{
    return {
        softEntry("MP_calcPixelSoftDetail", detailNeutral, detailActive, detailWidest, 0, 3, 1, true),
        softEntry("MP_calcPixelSoftContrast", contrastNeutral, contrastActive, contrastWidest, 0, 3, 1, true),
        softEntry("MP_calcPixelLuminanceContrast", luminanceContrastNeutral, luminanceContrastActive,
                  luminanceContrastWidest, 1, 4, 1, true),
        softEntry("MP_calcPixelSoftContour", contourNeutral, contourActive, contourWidest, 1, 3, 0, false),
        softEntry("MP_calcPixelSoftRGBContrast", rgbContrastNeutral, rgbContrastActive, rgbContrastWidest, 1, 3, 0,
                  true),
        softEntry("MP_calcPixelSoftBorderlight", borderlightNeutral, borderlightActive, borderlightWidest, 0, 7, 1,
                  false),
    };
}

} // namespace testsupport
