// The operator kit's entries of the marks of the artistic group: dots,
// strokes, dabs and brushes. Part of ArtisticEntries().

#include "tests/support/operatorkit.h"

namespace testsupport {

namespace {

// Pointillism: a few passes with a little of the own colour kept; at opacity
// 0 the full blend gives the picture back through the conversion.
void pointilizeActive(MP_Params *p)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 0.1f;
    p->p[1][0] = 0.3f;
}

void pointilizeNeutral(MP_Params *p)
{
    pointilizeActive(p);
    p->p[2][1] = 0.0f;
}

void pointilizeWidest(MP_Params *p)
{
    pointilizeActive(p);
    p->p[0][0] = 1.0f;
    p->p[1][0] = 0.0f;
}

void dissolveActive(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.1f;
    p->p[1][0] = 0.2f;
    p->p[2][0] = 0.5f;
}

void dissolveNeutral(MP_Params *p)
{
    dissolveActive(p);
    p->p[3][1] = 0.0f;
}

void dissolveWidest(MP_Params *p)
{
    dissolveActive(p);
    p->p[0][0] = 1.0f;
    p->p[2][0] = 0.0f;
}

void halftoneActive(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.1f;
    p->p[1][0] = 0.7f;
    p->p[2][0] = 0.3f;
}

void halftoneNeutral(MP_Params *p)
{
    halftoneActive(p);
    p->p[3][1] = 0.0f;
}

void halftoneWidest(MP_Params *p)
{
    halftoneActive(p);
    p->p[0][0] = 1.0f;
}

// Chalk: middle dabs on the first texture, a warm paper; at opacity 0 the
// full blend gives the picture back through the conversion.
void chalkActive(MP_Params *p)
{
    SetOperatorDefaults(p, 6);
    p->p[0][0] = 0.0f;
    p->p[1][0] = 0.5f;
    p->p[2][0] = 0.3f;
    p->p[3][0] = 0.4f;
    p->p[4][0] = 0.6f;
    p->p[5][2] = 0.9f;
    p->p[5][3] = 0.85f;
    p->p[5][4] = 0.7f;
}

void chalkNeutral(MP_Params *p)
{
    chalkActive(p);
    p->p[6][1] = 0.0f;
}

void chalkWidest(MP_Params *p)
{
    chalkActive(p);
    p->p[1][0] = 0.0f;
    p->p[2][0] = 0.0f;
}

// Hatching: a light hatching of middle strokes.
void hatchingActive(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 0.05f;
    p->p[1][0] = 0.5f;
    p->p[2][0] = 0.7f;
    p->p[3][0] = 0.8f;
}

void hatchingNeutral(MP_Params *p)
{
    hatchingActive(p);
    p->p[4][1] = 0.0f;
}

void hatchingWidest(MP_Params *p)
{
    hatchingActive(p);
    p->p[0][0] = 1.0f;
    p->p[1][0] = 1.0f;
}

// Paintbrush: five passes of middle dabs, no wax.
void brushActive(MP_Params *p)
{
    SetOperatorDefaults(p, 7);
    p->p[0][0] = 0.2f;
    p->p[1][0] = 0.0f;
    p->p[2][0] = 0.1f;
    p->p[3][0] = 0.7f;
    p->p[4][0] = 0.0f;
}

void brushNeutral(MP_Params *p)
{
    brushActive(p);
    p->p[7][1] = 0.0f;
}

void brushWidest(MP_Params *p)
{
    brushActive(p);
    p->p[2][0] = 1.0f;
    p->p[5][0] = 0.5f;
}

// Kirlian: short curved streaks in a cool glow over the picture.
void kirlianActive(MP_Params *p)
{
    SetOperatorDefaults(p, 8);
    p->p[0][0] = 0.1f;
    p->p[1][0] = 0.3f;
    p->p[2][0] = 0.3f;
    p->p[3][0] = 1.0f;
    p->p[4][0] = 0.3f;
    p->p[5][0] = 0.7f;
    p->p[6][0] = 0.2f;
    p->p[7][2] = 0.3f;
    p->p[7][3] = 0.6f;
    p->p[7][4] = 1.0f;
}

void kirlianNeutral(MP_Params *p)
{
    kirlianActive(p);
    p->p[8][1] = 0.0f;
}

// Soft and fluid Kirlian: streaks of up to 30 samples along a flow of 0.4.
void softKirlianActive(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.1f;
    p->p[1][0] = 0.3f;
    p->p[2][0] = 0.7f;
}

void softKirlianNeutral(MP_Params *p)
{
    softKirlianActive(p);
    p->p[3][1] = 0.0f;
}

// Smoke and fire: short trails and flames at a middle rise.
void smokeActive(MP_Params *p)
{
    SetOperatorDefaults(p, 8);
    p->p[0][0] = 0.1f;
    p->p[1][0] = 0.5f;
    p->p[2][0] = 0.4f;
    p->p[3][0] = 0.5f;
    p->p[4][0] = 0.5f;
    p->p[5][0] = 0.3f;
    p->p[6][0] = 0.1f;
    p->p[7][2] = 0.6f;
    p->p[7][3] = 0.6f;
    p->p[7][4] = 0.65f;
}

void smokeNeutral(MP_Params *p)
{
    smokeActive(p);
    p->p[8][1] = 0.0f;
}

void fireActive(MP_Params *p)
{
    smokeActive(p);
    p->p[3][0] = 0.6f;
    p->p[7][2] = 1.0f;
    p->p[7][3] = 0.5f;
    p->p[7][4] = 0.1f;
}

void fireNeutral(MP_Params *p)
{
    fireActive(p);
    p->p[8][1] = 0.0f;
}

} // namespace

std::vector<SOperatorEntry> MarkEntries()
{
    // Dots and strokes lie on a grid or in bands fixed to the frame: a roll of
    // the columns does not roll them.
    return {
        {.kernel = "MP_calcPixelPointilize", .neutral = pointilizeNeutral, .active = pointilizeActive,
         .widest = pointilizeWidest, .identityTolerance = 1, .layerRow = 2, .neutralBlendTolerance = 1,
         .allocationFailureResult = -1, .keepsFlat = true, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = false},
        {.kernel = "MP_calcPixelDissolve", .neutral = dissolveNeutral, .active = dissolveActive,
         .widest = dissolveWidest, .identityTolerance = 1, .layerRow = 3, .neutralBlendTolerance = 1,
         .allocationFailureResult = -1, .keepsFlat = true, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = false},
        {.kernel = "MP_calcPixelHalftone", .neutral = halftoneNeutral, .active = halftoneActive,
         .widest = halftoneWidest, .identityTolerance = 1, .layerRow = 3, .neutralBlendTolerance = 1,
         .allocationFailureResult = -1, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = false, .positional = true},
        // A flat picture has no detail: no dab, the ground alone.
        {.kernel = "MP_calcPixelChalkPaint", .neutral = chalkNeutral, .active = chalkActive, .widest = chalkWidest,
         .identityTolerance = 1, .layerRow = 6, .neutralBlendTolerance = 1, .allocationFailureResult = -1,
         .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = false, .textures = "2d_chalk"},
        // Every stroke takes the colour under it, but mixes with weights of
        // 16383 out of 16384: on a flat picture the strokes still show, one
        // level darker where they lie.
        {.kernel = "MP_calcPixelHatching", .neutral = hatchingNeutral, .active = hatchingActive,
         .widest = hatchingWidest, .identityTolerance = 1, .layerRow = 4, .neutralBlendTolerance = 1,
         .allocationFailureResult = -1, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = false, .positional = true},
        // A dab on a flat picture has that picture's colour.
        {.kernel = "MP_calcPixelPaintbrush", .neutral = brushNeutral, .active = brushActive, .widest = brushWidest,
         .identityTolerance = 1, .layerRow = 7, .neutralBlendTolerance = 1, .allocationFailureResult = -1,
         .keepsFlat = true, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = false, .textures = "2d_pbrush"},
        // A flat picture has no gradient: no streak, and the local-contrast
        // picture alone.
        {.kernel = "MP_calcPixelKirlian", .neutral = kirlianNeutral, .active = kirlianActive, .widest = nullptr,
         .identityTolerance = 1, .layerRow = 8, .neutralBlendTolerance = 1, .allocationFailureResult = -1,
         .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = false},
        // Streaks average the colours they pass: a flat picture stays flat.
        {.kernel = "MP_calcPixelSoftKirlian", .neutral = softKirlianNeutral, .active = softKirlianActive,
         .widest = nullptr, .identityTolerance = 1, .layerRow = 3, .neutralBlendTolerance = 1,
         .allocationFailureResult = -1, .keepsFlat = true, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = false},
        {.kernel = "MP_calcPixelFluidKirlian", .neutral = softKirlianNeutral, .active = softKirlianActive,
         .widest = nullptr, .identityTolerance = 1, .layerRow = 3, .neutralBlendTolerance = 1,
         .allocationFailureResult = -1, .keepsFlat = true, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = false},
        // Trails and flames rise from edges; the softened smoke reaches the
        // picture's rim unevenly, so a flat picture need not stay flat.
        {.kernel = "MP_calcPixelSmoke", .neutral = smokeNeutral, .active = smokeActive, .widest = nullptr,
         .identityTolerance = 1, .layerRow = 8, .neutralBlendTolerance = 1, .allocationFailureResult = -1,
         .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = false, .positional = true},
        {.kernel = "MP_calcPixelFire", .neutral = fireNeutral, .active = fireActive, .widest = nullptr,
         .identityTolerance = 1, .layerRow = 8, .neutralBlendTolerance = 1, .allocationFailureResult = -1,
         .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = false, .positional = true},
    };
}

} // namespace testsupport
