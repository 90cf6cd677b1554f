// The operator kit's entries of the drawings, reliefs and paintings of the
// artistic group.

#include "tests/support/operatorkit.h"

namespace testsupport {

namespace {

// Pencil pair: a curve at 0 mixes none of the drawing in; the pencil's
// reduced task then keeps every channel exactly.
void pencilNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.5f;
    p->p[1][0] = 0.5f;
    SetCurve(p, 2, 0.0f);
}

void pencilActive(MP_Params *p)
{
    pencilNeutral(p);
    SetCurve(p, 2, 1.0f);
}

// The window reaches 25 pixels at full preview scale; the window's rows are
// as wide as the radius at most, whatever the sliders.
void comicActive(MP_Params *p)
{
    SetOperatorDefaults(p, 5);
    p->p[0][0] = 0.3f;
    p->p[1][0] = 0.5f;
    p->p[2][0] = 0.5f;
    p->p[3][0] = 0.7f;
    p->p[4][2] = 0.1f;
    p->p[4][3] = 0.05f;
    p->p[4][4] = 0.0f;
}

void comicNeutral(MP_Params *p)
{
    comicActive(p);
    p->p[5][1] = 0.0f;
}

void comicWidest(MP_Params *p)
{
    comicActive(p);
    p->p[0][0] = 1.0f;
}

// Relief family: a slanted light over a window of 15 pixels at full
// preview scale; at opacity 0 the full task gives the picture back through
// the conversion.
void reliefActive(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.3f;
    p->p[1][0] = 0.5f;
    p->p[2][0] = 0.3f;
    p->p[2][1] = 0.7f;
}

void reliefNeutral(MP_Params *p)
{
    reliefActive(p);
    p->p[3][1] = 0.0f;
}

void reliefWidest(MP_Params *p)
{
    reliefActive(p);
    p->p[0][0] = 1.0f;
}

// Reflector: a black reflection colour adds nothing.
void reflectorActive(MP_Params *p)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 0.3f;
    p->p[0][1] = 0.6f;
    p->p[1][2] = 1.0f;
    p->p[1][3] = 0.8f;
    p->p[1][4] = 0.2f;
}

void reflectorNeutral(MP_Params *p)
{
    reflectorActive(p);
    p->p[1][2] = p->p[1][3] = p->p[1][4] = 0.0f;
}

void softReliefActive(MP_Params *p)
{
    SetOperatorDefaults(p, 6);
    p->p[0][0] = 0.3f;
    p->p[1][0] = 0.5f;
    p->p[2][0] = 0.3f;
    p->p[3][0] = 0.5f;
    p->p[4][0] = 0.3f;
    p->p[4][1] = 0.6f;
    p->p[5][2] = 0.9f;
    p->p[5][3] = 0.6f;
    p->p[5][4] = 0.3f;
}

void softReliefNeutral(MP_Params *p)
{
    softReliefActive(p);
    p->p[6][1] = 0.0f;
}

void softReliefWidest(MP_Params *p)
{
    softReliefActive(p);
    p->p[0][0] = 1.0f;
    p->p[2][0] = 1.0f;
}

// Painting: paths of one step make every pixel a region of its own, which
// the reduced task paints in its own colour exactly.
void paintingActive(MP_Params *p)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 0.3f;
    p->p[1][0] = 0.2f;
}

void paintingNeutral(MP_Params *p)
{
    paintingActive(p);
    p->p[0][0] = 0.0f;
}

void paintingWidest(MP_Params *p)
{
    paintingActive(p);
    p->p[0][0] = 1.0f;
    p->p[1][0] = 1.0f;
}

// Oil picture: a tolerance of 0 makes every pixel its own region; at
// opacity 0 the wax relief over it gives the picture back through the
// conversion.
void oilActive(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 0.1f;
    p->p[1][0] = 0.5f;
    p->p[2][0] = 0.3f;
    p->p[3][0] = 0.4f;
    p->p[3][1] = 0.6f;
}

void oilNeutral(MP_Params *p)
{
    oilActive(p);
    p->p[2][0] = 0.0f;
    p->p[4][1] = 0.0f;
}

void oilWidest(MP_Params *p)
{
    oilActive(p);
    p->p[0][0] = 1.0f;
    p->p[1][0] = 1.0f;
    p->p[2][0] = 1.0f;
}

} // namespace

std::vector<SOperatorEntry> DrawingEntries()
{
    return {
        {.kernel = "MP_calcPixelPencilPaint", .neutral = pencilNeutral, .active = pencilActive, .widest = nullptr,
         .identityTolerance = 0, .layerRow = 3, .neutralBlendTolerance = 1, .allocationFailureResult = -1,
         .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = true},
        {.kernel = "MP_calcPixelColorPencilPaint", .neutral = pencilNeutral, .active = pencilActive,
         .widest = nullptr, .identityTolerance = 1, .layerRow = 3, .neutralBlendTolerance = 1,
         .allocationFailureResult = -1, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true},
        {.kernel = "MP_calcPixelComicPaint", .neutral = comicNeutral, .active = comicActive, .widest = comicWidest,
         .identityTolerance = 1, .layerRow = 5, .neutralBlendTolerance = 1, .allocationFailureResult = -1,
         .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = true},
        {.kernel = "MP_calcPixelLightTuner", .neutral = reliefNeutral, .active = reliefActive, .widest = reliefWidest,
         .identityTolerance = 1, .layerRow = 3, .neutralBlendTolerance = 1, .allocationFailureResult = -1,
         .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = true},
        {.kernel = "MP_calcPixelWaxPaint", .neutral = reliefNeutral, .active = reliefActive, .widest = reliefWidest,
         .identityTolerance = 1, .layerRow = 3, .neutralBlendTolerance = 1, .allocationFailureResult = -1,
         .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = true},
        {.kernel = "MP_calcPixelPlastics", .neutral = reliefNeutral, .active = reliefActive, .widest = reliefWidest,
         .identityTolerance = 1, .layerRow = 3, .neutralBlendTolerance = 1, .allocationFailureResult = -1,
         .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = true},
        {.kernel = "MP_calcPixelAddReflector", .neutral = reflectorNeutral, .active = reflectorActive,
         .widest = nullptr, .identityTolerance = 1, .layerRow = 2, .neutralBlendTolerance = 1,
         .allocationFailureResult = -1, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true},
        {.kernel = "MP_calcPixelSoftRelief", .neutral = softReliefNeutral, .active = softReliefActive,
         .widest = softReliefWidest, .identityTolerance = 1, .layerRow = 6, .neutralBlendTolerance = 1,
         .allocationFailureResult = -1, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true},
        // Regions are seeded ring by ring from the centre: a roll of the
        // columns moves the seeds, so it does not roll the result.
        {.kernel = "MP_calcPixelPainting", .neutral = paintingNeutral, .active = paintingActive,
         .widest = paintingWidest, .identityTolerance = 0, .layerRow = 2, .neutralBlendTolerance = 1,
         .allocationFailureResult = -1, .keepsFlat = true, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = false},
        {.kernel = "MP_calcPixelOelbild", .neutral = oilNeutral, .active = oilActive, .widest = oilWidest,
         .identityTolerance = 1, .layerRow = 4, .neutralBlendTolerance = 1, .allocationFailureResult = -1,
         .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = false},
    };
}

} // namespace testsupport
