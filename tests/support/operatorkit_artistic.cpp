// The operator kit's entries of the artistic and texture effect operators.

#include "tests/support/operatorkit.h"

namespace testsupport {

namespace {

// Grain: a luminance curve at 0 mixes no grain in, and the reduced task then
// gives every channel back exactly.
void addGrainNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.5f;
    p->p[1][0] = 0.2f;
    SetCurve(p, 2, 0.0f);
}

// Full strength: on the kit's small pictures the grain's amplitude, which
// grows with the long side, must stand above the blur's fixed-point step.
void addGrainActive(MP_Params *p)
{
    addGrainNeutral(p);
    p->p[0][0] = 1.0f;
    SetCurve(p, 2, 1.0f);
}

void fractalGrainNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 0.6f;
    p->p[1][0] = 0.2f;
    p->p[2][0] = 0.1f;
    SetCurve(p, 3, 0.0f);
}

void fractalGrainActive(MP_Params *p)
{
    fractalGrainNeutral(p);
    SetCurve(p, 3, 1.0f);
}

void analogGrainNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 6);
    p->p[0][0] = 0.3f;
    p->p[1][0] = 0.8f;
    p->p[2][0] = 0.3f;
    p->p[3][0] = 0.1f;
    SetCurve(p, 4, 0.0f);
}

void analogGrainActive(MP_Params *p)
{
    analogGrainNeutral(p);
    SetCurve(p, 4, 1.0f);
}

// Colour palette and spectrum: three families moved; at opacity 0 the full
// task gives the picture back through the conversion.
void paletteActive(MP_Params *p)
{
    SetOperatorDefaults(p, 8);
    for (int k = 0; k < 8; ++k)
        p->p[k][0] = 0.5f;
    p->p[0][0] = 0.8f;
    p->p[3][0] = 0.7f;
    p->p[5][0] = 0.2f;
}

void paletteNeutral(MP_Params *p)
{
    paletteActive(p);
    p->p[8][1] = 0.0f;
}

// Psychedelic colours: a curve at 0 mixes none of the turned colour in.
void psychoNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 0.7f;
    p->p[1][0] = 0.6f;
    p->p[2][0] = 0.3f;
    SetCurve(p, 3, 0.0f);
}

void psychoActive(MP_Params *p)
{
    psychoNeutral(p);
    SetCurve(p, 3, 1.0f);
}

// Mandelbrot as the engine's start renders it; at opacity 0 the full task
// gives the picture back through the conversion.
void mandelbrotActive(MP_Params *p)
{
    SetOperatorDefaults(p, 5);
    p->p[0][0] = 0.0241f;
    p->p[2][0] = 0.25f;
    p->p[3][0] = 0.5f;
    p->p[3][1] = 0.5f;
    p->p[4][2] = 0.5f;
    p->p[4][3] = 0.7f;
    p->p[4][4] = 0.7f;
}

void mandelbrotNeutral(MP_Params *p)
{
    mandelbrotActive(p);
    p->p[5][1] = 0.0f;
}

// Doppler: a curve at 0 mixes none of the window mean in.
void dopplerNeutral(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.5f;
    p->p[1][0] = 0.5f;
    SetCurve(p, 2, 0.0f);
}

void dopplerActive(MP_Params *p)
{
    dopplerNeutral(p);
    SetCurve(p, 2, 1.0f);
}

void dopplerWidest(MP_Params *p)
{
    dopplerActive(p);
    p->p[0][0] = 1.0f;
}

// Ornament: a few curves of mid-sized dots in a warm colour; at opacity 0
// the full task gives the picture back through the conversion.
void ornamentActive(MP_Params *p)
{
    SetOperatorDefaults(p, 8);
    p->p[0][0] = 0.3f;
    p->p[1][0] = 0.3f;
    p->p[2][0] = 0.8f;
    p->p[3][0] = 0.1f;
    p->p[4][0] = 0.5f;
    p->p[5][0] = 0.3f;
    p->p[7][2] = 1.0f;
    p->p[7][3] = 0.8f;
    p->p[7][4] = 0.2f;
}

void ornamentWidest(MP_Params *p)
{
    ornamentActive(p);
    p->p[1][0] = 1.0f; // dots of radius 50
    p->p[2][0] = 1.0f;
}

void ornamentNeutral(MP_Params *p)
{
    ornamentActive(p);
    p->p[8][1] = 0.0f;
}

// Rain: the streaks mix with weights of 16383, so even transparent ones
// darken by a level; at opacity 0 the full task gives the picture back
// through the conversion.
void rainActive(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 0.3f;
    p->p[1][0] = 0.5f;
    p->p[2][0] = 0.7f;
    p->p[3][0] = 0.2f;
}

void rainWidest(MP_Params *p)
{
    rainActive(p);
    p->p[1][0] = 1.0f; // the longest streaks, drifting a column per row
    p->p[2][0] = 1.0f;
}

void rainNeutral(MP_Params *p)
{
    rainActive(p);
    p->p[4][1] = 0.0f;
}

// Stars: a horizon at the top row puts stars nowhere.
void starsActive(MP_Params *p)
{
    SetOperatorDefaults(p, 5);
    p->p[0][0] = 0.3f;
    p->p[1][0] = 0.3f;
    p->p[2][0] = 0.1f;
    p->p[3][1] = 0.8f;
    p->p[4][2] = 0.2f;
    p->p[4][3] = 0.3f;
    p->p[4][4] = 0.6f;
}

void starsWidest(MP_Params *p)
{
    starsActive(p);
    p->p[1][0] = 1.0f; // radii up to 40 pixels: wider than the narrow pictures
}

void starsNeutral(MP_Params *p)
{
    starsActive(p);
    p->p[3][1] = 0.0f;
}

// Bubbles: at opacity 0 spheres and background are the picture itself.
void bubbleActive(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.2f;
    p->p[1][0] = 0.3f;
    p->p[2][0] = 0.3f;
    p->p[2][1] = 0.7f;
}

void bubbleWidest(MP_Params *p)
{
    bubbleActive(p);
    p->p[0][0] = 1.0f;
}

void bubbleNeutral(MP_Params *p)
{
    bubbleActive(p);
    p->p[3][1] = 0.0f;
}

// Mosaics: at opacity 0 the layer step gives the picture back through the
// conversion.
void themeMosaicActive(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.5f;
    p->p[1][0] = 0.5f;
    p->p[2][0] = 0.6f;
}

void photoMosaicActive(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.5f;
    p->p[1][0] = 0.3f;
    p->p[2][0] = 0.6f;
}

void themeMosaicWidest(MP_Params *p)
{
    themeMosaicActive(p);
    p->p[1][0] = 0.0f; // the largest tiles
}

void photoMosaicWidest(MP_Params *p)
{
    photoMosaicActive(p);
    p->p[0][0] = 0.0f; // the largest tiles
    p->p[1][0] = 1.0f; // 10 x 10 rectangles, many narrower than a pixel
}

void themeMosaicNeutral(MP_Params *p)
{
    themeMosaicActive(p);
    p->p[3][1] = 0.0f;
}

void photoMosaicNeutral(MP_Params *p)
{
    photoMosaicActive(p);
    p->p[3][1] = 0.0f;
}

} // namespace

std::vector<SOperatorEntry> ArtisticEntries()
{
    // Grain depends on the position in the picture, so a roll of the columns
    // does not roll it; the full task's float mix lies one level below the
    // reduced task's integer mix.
    std::vector<SOperatorEntry> entries{
        {.kernel = "MP_calcPixelAddGrain", .neutral = addGrainNeutral, .active = addGrainActive, .widest = nullptr,
         .identityTolerance = 0, .layerRow = 3, .neutralBlendTolerance = 1, .allocationFailureResult = -1,
         .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = false, .positional = true},
        {.kernel = "MP_calcPixelFractalGrain", .neutral = fractalGrainNeutral, .active = fractalGrainActive,
         .widest = nullptr, .identityTolerance = 0, .layerRow = 4, .neutralBlendTolerance = 1,
         .allocationFailureResult = -1, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = false, .positional = true},
        {.kernel = "MP_calcPixelAnalogGrain", .neutral = analogGrainNeutral, .active = analogGrainActive,
         .widest = nullptr, .identityTolerance = 0, .layerRow = 6, .neutralBlendTolerance = 1,
         .allocationFailureResult = -1, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = false, .textures = "an_grain",
         .positional = true},
        {.kernel = "MP_calcPixelColorPalette", .neutral = paletteNeutral, .active = paletteActive, .widest = nullptr,
         .identityTolerance = 1, .layerRow = 8, .neutralBlendTolerance = 1, .allocationFailureResult = 0,
         .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = true, .allocatesNothing = true},
        {.kernel = "MP_calcPixelColorSpectrum", .neutral = paletteNeutral, .active = paletteActive, .widest = nullptr,
         .identityTolerance = 1, .layerRow = 8, .neutralBlendTolerance = 1, .allocationFailureResult = 0,
         .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = true, .allocatesNothing = true},
        {.kernel = "MP_calcPixelPsycho", .neutral = psychoNeutral, .active = psychoActive, .widest = nullptr,
         .identityTolerance = 1, .layerRow = 4, .neutralBlendTolerance = 1, .allocationFailureResult = -1,
         .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = true},
        {.kernel = "MP_calcPixelMandelbrot", .neutral = mandelbrotNeutral, .active = mandelbrotActive,
         .widest = nullptr, .identityTolerance = 1, .layerRow = 5, .neutralBlendTolerance = 1,
         .allocationFailureResult = 0, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = false, .allocatesNothing = true,
         .positional = true},
        {.kernel = "MP_calcPixelDoppler", .neutral = dopplerNeutral, .active = dopplerActive, .widest = dopplerWidest,
         .identityTolerance = 1, .layerRow = 3, .neutralBlendTolerance = 1, .allocationFailureResult = -1,
         .keepsFlat = true, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = true},
        // Drawn structures: where a dot, streak, star or sphere lies depends
        // on the position, so a roll of the columns does not roll them.
        {.kernel = "MP_calcPixelOrnament", .neutral = ornamentNeutral, .active = ornamentActive, .widest = ornamentWidest,
         .identityTolerance = 1, .layerRow = 8, .neutralBlendTolerance = 4, .allocationFailureResult = -1,
         .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = false, .positional = true},
        {.kernel = "MP_calcPixelRain", .neutral = rainNeutral, .active = rainActive, .widest = rainWidest,
         .identityTolerance = 1, .layerRow = 4, .neutralBlendTolerance = 1, .allocationFailureResult = -1,
         .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = false, .positional = true},
        {.kernel = "MP_calcPixelStars", .neutral = starsNeutral, .active = starsActive, .widest = starsWidest,
         .identityTolerance = 1, .layerRow = 5, .neutralBlendTolerance = 1, .allocationFailureResult = -1,
         .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = false, .positional = true},
        {.kernel = "MP_calcPixelBubble", .neutral = bubbleNeutral, .active = bubbleActive, .widest = bubbleWidest,
         .identityTolerance = 1, .layerRow = 3, .neutralBlendTolerance = 1, .allocationFailureResult = -1,
         .keepsFlat = false, .inPlace = true, .mustRunInPlace = false, .readsDestination = false,
         .sourceIgnored = false, .panoramaWraps = false, .positional = true},
        // Cells are cut from the top-left corner: a roll does not roll them.
        {.kernel = "MP_calcPixelThemeMosaik", .neutral = themeMosaicNeutral, .active = themeMosaicActive,
         .widest = themeMosaicWidest, .identityTolerance = 1, .layerRow = 3, .neutralBlendTolerance = 1,
         .allocationFailureResult = -1, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = false, .textures = "2d_theme",
         .positional = true},
        {.kernel = "MP_calcPixelFotoMosaik", .neutral = photoMosaicNeutral, .active = photoMosaicActive,
         .widest = photoMosaicWidest, .identityTolerance = 1, .layerRow = 3, .neutralBlendTolerance = 1,
         .allocationFailureResult = -1, .keepsFlat = false, .inPlace = true, .mustRunInPlace = false,
         .readsDestination = false, .sourceIgnored = false, .panoramaWraps = false, .positional = true},
    };
    // Drawings, reliefs and paintings (operatorkit_drawing.cpp).
    const std::vector<SOperatorEntry> drawings = DrawingEntries();
    entries.insert(entries.end(), drawings.begin(), drawings.end());
    // Structure and light textures: operatorkit_structure.cpp.
    const std::vector<SOperatorEntry> structures = StructureTextureEntries();
    entries.insert(entries.end(), structures.begin(), structures.end());
    // Posterize, pop art, dithering, C64 look, oil paint and polygons (operatorkit_posterize.cpp).
    const std::vector<SOperatorEntry> posterize = PosterizeEntries();
    entries.insert(entries.end(), posterize.begin(), posterize.end());
    return entries;
}

} // namespace testsupport
