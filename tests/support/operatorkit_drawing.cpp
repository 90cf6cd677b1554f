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
    };
}

} // namespace testsupport
