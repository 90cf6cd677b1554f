// The operator kit's entries of posterize, pop art, dithering, the C64 look,
// oil paint and polygons.

#include "tests/support/operatorkit.h"

namespace testsupport {

namespace {

// Each look at opacity 0 gives the picture back through the conversion.
template <int LayerRow>
void opacityZero(MP_Params *p, void (*active)(MP_Params *))
{
    active(p);
    p->p[LayerRow][1] = 0.0f;
}

void posterizeActive(MP_Params *p)
{
    SetOperatorDefaults(p, 1);
    p->p[0][0] = 0.5f;
}
void posterizeNeutral(MP_Params *p) { opacityZero<1>(p, posterizeActive); }

void popartActive(MP_Params *p)
{
    SetOperatorDefaults(p, 5);
    p->p[0][0] = 0.3f;
    p->p[1][0] = 0.6f;
    p->p[2][0] = 0.6f;
    p->p[3][0] = 0.3f;
    p->p[4][0] = 0.5f;
}
void popartNeutral(MP_Params *p) { opacityZero<5>(p, popartActive); }

void ditherActive(MP_Params *p)
{
    SetOperatorDefaults(p, 1);
    p->p[0][0] = 1.0f;
}
void ditherNeutral(MP_Params *p) { opacityZero<1>(p, ditherActive); }

void c64Active(MP_Params *p)
{
    SetOperatorDefaults(p, 1);
    p->p[0][0] = 0.3f;
}
void c64Neutral(MP_Params *p) { opacityZero<1>(p, c64Active); }
void c64Widest(MP_Params *p)
{
    c64Active(p);
    p->p[0][0] = 1.0f;
}

void oilActive(MP_Params *p)
{
    SetOperatorDefaults(p, 1);
    p->p[0][0] = 0.02f;
}
void oilNeutral(MP_Params *p) { opacityZero<1>(p, oilActive); }
void oilWidest(MP_Params *p)
{
    oilActive(p);
    p->p[0][0] = 1.0f;
}

// Polygons: a coarse grid, borders and structure; at opacity 0 the picture
// comes back through the conversion.
void polygonActive(MP_Params *p)
{
    SetOperatorDefaults(p, 8);
    p->p[0][0] = 0.3f;
    p->p[1][0] = 0.3f;
    p->p[2][0] = 0.3f;
    p->p[4][0] = 0.5f;
    p->p[5][0] = 0.3f;
    p->p[6][0] = 0.1f;
    p->p[7][2] = 0.1f;
    p->p[7][3] = 0.2f;
    p->p[7][4] = 0.3f;
}
void polygonNeutral(MP_Params *p) { opacityZero<8>(p, polygonActive); }
void polygonWidest(MP_Params *p)
{
    polygonActive(p);
    p->p[0][0] = 1.0f;
    p->p[1][0] = 1.0f;
    p->p[3][0] = 1.0f;
}

} // namespace

std::vector<SOperatorEntry> PosterizeEntries()
{
    return {
        {.kernel = "MP_calcPixelPosterize", .neutral = posterizeNeutral, .active = posterizeActive,
         .widest = nullptr, .identityTolerance = 1, .layerRow = 1, .neutralBlendTolerance = 1,
         .allocationFailureResult = 0, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = true, .allocatesNothing = true},
        // The copies are laid from the top-left corner and turned in hue one
        // by one: a flat picture comes out in tiles.
        {.kernel = "MP_calcPixelPopart", .neutral = popartNeutral, .active = popartActive, .widest = nullptr,
         .identityTolerance = 1, .layerRow = 5, .neutralBlendTolerance = 1, .allocationFailureResult = -1,
         .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = false, .positional = true},
        // The error runs from the top-left pixel on.
        {.kernel = "MP_calcPixelDitherFS", .neutral = ditherNeutral, .active = ditherActive, .widest = nullptr,
         .identityTolerance = 1, .layerRow = 1, .neutralBlendTolerance = 1, .allocationFailureResult = -1,
         .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = false, .positional = true},
        // Blocks are cut from the top-left corner.
        {.kernel = "MP_calcPixelC64", .neutral = c64Neutral, .active = c64Active, .widest = c64Widest,
         .identityTolerance = 1, .layerRow = 1, .neutralBlendTolerance = 1, .allocationFailureResult = 0,
         .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = false, .allocatesNothing = true},
        {.kernel = "MP_calcPixelOilpaint", .neutral = oilNeutral, .active = oilActive, .widest = oilWidest,
         .identityTolerance = 1, .layerRow = 1, .neutralBlendTolerance = 1, .allocationFailureResult = -1,
         .keepsFlat = true, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = true},
        // The grid is laid from the top-left corner.
        {.kernel = "MP_calcPixelPolygonize", .neutral = polygonNeutral, .active = polygonActive,
         .widest = polygonWidest, .identityTolerance = 1, .layerRow = 8, .neutralBlendTolerance = 1,
         .allocationFailureResult = -1, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = false},
    };
}

} // namespace testsupport
