// The operator kit's entries of the group "Geometry: warps, mirrors and RAW geometry".

#include "tests/support/operatorkit.h"

namespace testsupport {

namespace {

void centre(MP_Params *p, int row, float x = 0.5f, float y = 0.5f)
{
    p->p[row][0] = x;
    p->p[row][1] = y;
}

// The angle operators read every pixel 0.9995 of its distance from the
// centre: neutral only up to that pull.
void rotateNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 0.5f;
    p->p[1][0] = 0.5f;
    centre(p, 3);
}

// A small turn with a zoom that keeps every corner inside, also in strips.
void rotateActive(MP_Params *p)
{
    rotateNeutral(p);
    p->p[0][0] = 0.51f;
    p->p[1][0] = 0.45f;
    p->p[2][0] = 1.0f;
}

void horizonNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.5f;
    centre(p, 2);
}

void horizonActive(MP_Params *p)
{
    horizonNeutral(p);
    p->p[0][0] = 0.7f;
    p->p[1][0] = 1.0f;
}

void twirlNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 0.5f;
    p->p[1][0] = 0.5f;
    centre(p, 3);
}

void twirlActive(MP_Params *p)
{
    twirlNeutral(p);
    p->p[0][0] = 1.0f;
    p->p[1][0] = 0.2f;
    p->p[2][0] = 1.0f;
}

void magnetNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 0.5f;
    p->p[1][0] = 0.5f;
    centre(p, 3);
}

void magnetActive(MP_Params *p)
{
    magnetNeutral(p);
    p->p[0][0] = 1.0f;
    p->p[1][0] = 0.8f;
    p->p[2][0] = 1.0f;
}

// Power 1 at zoom 1: f = r / (r + 0.0001), a pull toward the centre.
void airbagNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    centre(p, 2);
}

void airbagActive(MP_Params *p)
{
    airbagNeutral(p);
    p->p[0][0] = 1.0f;
    p->p[1][0] = 1.0f;
}

// Both amounts at 0.5 and zoom 1: every pixel reads exactly its own position.
void perspectiveNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 0.5f;
    p->p[1][0] = 0.5f;
    centre(p, 3);
}

void perspectiveActive(MP_Params *p)
{
    perspectiveNeutral(p);
    p->p[0][0] = 0.7f;
    p->p[1][0] = 0.4f;
    p->p[2][0] = 1.0f;
}

void trapezNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    for (int i = 0; i < 4; ++i)
        p->p[i][0] = 0.5f;
}

void trapezActive(MP_Params *p)
{
    trapezNeutral(p);
    p->p[0][0] = 0.9f;
    p->p[1][0] = 0.2f;
    p->p[2][0] = 0.7f;
    p->p[3][0] = 0.35f;
}

// A curve at 0 keeps every pixel's own colour.
void warpNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 0.3f;
    p->p[1][0] = 0.5f;
    centre(p, 2);
    SetCurve(p, 3, 0.0f);
}

void warpActive(MP_Params *p)
{
    warpNeutral(p);
    SetCurve(p, 3, 1.0f);
}

// No amplitude, zoom 1 and a curve at 0: every pixel samples its own position.
void waveNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 6);
    p->p[0][0] = 0.5f;
    p->p[1][0] = 0.5f;
    SetCurve(p, 5, 0.0f);
}

// Displacement with a zoom that keeps every read inside; the brightness
// modulation (curve above 0) would shade a flat picture.
void waveActive(MP_Params *p)
{
    waveNeutral(p);
    p->p[2][0] = 0.3f;
    p->p[3][0] = 0.3f;
    p->p[4][0] = 1.0f;
}

void mirrorNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 0.5f;
    centre(p, 1);
}

void mirrorActive(MP_Params *p)
{
    mirrorNeutral(p);
    p->p[0][0] = 0.9f;
    centre(p, 1, 0.4f, 0.4f);
}

void reflectionNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    p->p[1][0] = 0.5f;
    p->p[2][0] = 0.5f;
    centre(p, 3);
}

void reflectionActive(MP_Params *p)
{
    reflectionNeutral(p);
    p->p[0][0] = 0.7f;
}

// The folds and the black and white point always act; at opacity 0 the
// blend keeps the source.
void kaleidoskopNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 5);
    p->p[0][0] = 0.3f;
    p->p[1][0] = 0.5f;
    p->p[3][0] = 0.5f;
    centre(p, 4);
    p->p[5][1] = 0.0f;
}

void kaleidoskopActive(MP_Params *p)
{
    kaleidoskopNeutral(p);
    p->p[5][1] = 100.0f;
}

// Size 1 enlarges by 1 / 0.9995 only.
void addFrameNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 1.0f;
    centre(p, 1);
}

void addFrameActive(MP_Params *p)
{
    addFrameNeutral(p);
    p->p[0][0] = 0.4f;
}

// Every row neutral, the fit off: the 0.9995 pull remains. The centre at a
// quarter keeps the last column and row inside the stricter bound (W - 1)
// also on a 2 x 2 picture.
void rawGeometryNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, -1);
    for (int row : {0, 1, 2, 3, 5})
        p->p[row][0] = 0.5f;
    centre(p, 6);
    centre(p, 7, 0.25f, 0.25f);
    for (int i = 0; i < 4; ++i)
        p->p[9][i] = 0.5f;
}

void rawGeometryActive(MP_Params *p)
{
    rawGeometryNeutral(p);
    centre(p, 7);
    p->p[0][0] = 0.7f;
    p->p[1][0] = 0.6f;
    p->p[3][0] = 0.8f;
    p->p[8][0] = 1.0f;
    p->p[9][0] = 0.7f;
}

void chromaticZoomNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 5);
    for (int row = 0; row < 3; ++row)
        p->p[row][0] = 0.5f;
    centre(p, 4);
}

void chromaticZoomActive(MP_Params *p)
{
    chromaticZoomNeutral(p);
    p->p[0][0] = 0.2f;
    p->p[2][0] = 1.0f;
}

SOperatorEntry warpEntry(const char *kernel, void (*neutral)(MP_Params *), void (*active)(MP_Params *),
                         int identityTolerance, int layerRow, bool positional = false)
{
    return {.kernel = kernel, .neutral = neutral, .active = active, .widest = nullptr,
            .identityTolerance = identityTolerance, .layerRow = layerRow, .neutralBlendTolerance = 1,
            .allocationFailureResult = -1, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
            .readsDestination = false, .sourceIgnored = false, .panoramaWraps = false, .positional = positional};
}

} // namespace

std::vector<SOperatorEntry> WarpEntries()
{
    // The pull of 0.9995 moves a pixel of a 33-wide picture by up to 0.008
    // of a pixel: on the kit's noisy pictures that is a few hundred levels.
    constexpr int kPull = 700;
    return {
        warpEntry("MP_calcPixelRotate", rotateNeutral, rotateActive, kPull, 4),
        warpEntry("MP_calcPixelHorizon", horizonNeutral, horizonActive, kPull, 3),
        warpEntry("MP_calcPixelTwirl", twirlNeutral, twirlActive, kPull, 4),
        warpEntry("MP_calcPixelMagnet", magnetNeutral, magnetActive, 0, 4),
        warpEntry("MP_calcPixelAirbag", airbagNeutral, airbagActive, kPull, 3),
        warpEntry("MP_calcPixelPerspective", perspectiveNeutral, perspectiveActive, 0, 4),
        warpEntry("MP_calcPixelTrapez", trapezNeutral, trapezActive, 0, 4),
        warpEntry("MP_calcPixelWarp", warpNeutral, warpActive, 1, 4),
        // Its zoom about the middle, ((x / W - 0.5) z + 0.5) W, returns x only
        // within a float step, which the sampler's weights can see.
        warpEntry("MP_calcPixelWaveDistort", waveNeutral, waveActive, 16, 6),
        warpEntry("MP_calcPixelHorMirror", mirrorNeutral, mirrorActive, 1, 2),
        warpEntry("MP_calcPixelVerMirror", mirrorNeutral, mirrorActive, 1, 2),
        warpEntry("MP_calcPixelReflection", reflectionNeutral, reflectionActive, 1, 4, true),
        warpEntry("MP_calcPixelKaleidoskop", kaleidoskopNeutral, kaleidoskopActive, 1, 5),
        warpEntry("MP_calcPixelAddFrame", addFrameNeutral, addFrameActive, kPull, 2, true),
        warpEntry("MP_calcPixelRAWGeometry", rawGeometryNeutral, rawGeometryActive, kPull, -1, true),
        warpEntry("MP_calcPixelChromaticZoom", chromaticZoomNeutral, chromaticZoomActive, 1, 5),
    };
}

} // namespace testsupport
