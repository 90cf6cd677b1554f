/*
 * Fills the dispatch table with the artistic operators, binding each name string to its entry
 * function, and then calls the drawing, structure and posterize groups to register their own.
 */
#include "engine/operators/artistic/MP_calccl_artistic.h"

#include "engine/core/MP_calccl_dispatch.h"
#include "engine/operators/artistic/MP_calccl_drawing.h"
#include "engine/operators/artistic/MP_calccl_structure.h"
#include "engine/operators/artistic/MP_calccl_posterize.h"

void MP_RegisterArtisticOperators()
{
    // The string is the key and the compiler never compares it with the function beside it: a
    // mistyped or outdated name still builds, so a rename has to change both.
    MP_RegisterKernel("MP_calcPixelAddGrain", MP_calcPixelAddGrain);
    MP_RegisterKernel("MP_calcPixelFractalGrain", MP_calcPixelFractalGrain);
    MP_RegisterKernel("MP_calcPixelAnalogGrain", MP_calcPixelAnalogGrain);
    MP_RegisterKernel("MP_calcPixelColorPalette", MP_calcPixelColorPalette);
    MP_RegisterKernel("MP_calcPixelColorSpectrum", MP_calcPixelColorSpectrum);
    MP_RegisterKernel("MP_calcPixelPsycho", MP_calcPixelPsycho);
    MP_RegisterKernel("MP_calcPixelMandelbrot", MP_calcPixelMandelbrot);
    MP_RegisterKernel("MP_calcPixelDoppler", MP_calcPixelDoppler);
    MP_RegisterKernel("MP_calcPixelOrnament", MP_calcPixelOrnament);
    MP_RegisterKernel("MP_calcPixelRain", MP_calcPixelRain);
    MP_RegisterKernel("MP_calcPixelStars", MP_calcPixelStars);
    MP_RegisterKernel("MP_calcPixelBubble", MP_calcPixelBubble);
    // The spelling "Mosaik" is part of the key here and in the next line; correcting it in the
    // string alone would register a different name.
    MP_RegisterKernel("MP_calcPixelThemeMosaik", MP_calcPixelThemeMosaik);
    MP_RegisterKernel("MP_calcPixelFotoMosaik", MP_calcPixelFotoMosaik);
    // Drawings, reliefs and paintings.
    MP_RegisterDrawingOperators();
    MP_RegisterStructureOperators();
    // Posterize, pop art, dithering, C64 look, oil paint and polygons.
    MP_RegisterPosterizeOperators();
}
