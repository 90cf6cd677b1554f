#pragma once
// The soft detail and contrast family.
//
// Six operators of one design: a per-pixel pre-pass writes a guide plane (one
// value 0..32767 per pixel in signed 16 bits, three planes for soft RGB
// contrast), a large box blur smooths it, and the main pass multiplies every
// pixel by a factor that compares its luminance with the blurred guide: a
// square-root ratio for soft detail, an overlay blend for the others. A
// luminance curve (MP_temp2_table) decides how much of the changed pixel
// replaces the original.
//
// Every entry works in place on its DESTINATION: it reads the picture to
// process from there and writes the result back into it. The source argument
// is not read at all; a caller that wants a source processed into another
// picture copies it into the destination first. (The looks that call these
// entries hand over a destination that already holds their previous step.)
// Each entry returns 0, or -1 when a buffer of the call (or the region
// shapes) cannot be had: the picture is then unchanged and nothing stays
// allocated. A failing blur is no failure: the guide stays unblurred.
//
// Rows of the parameter record (layer row: method, opacity in %):
//   soft detail          p[0][0] blur size, p[1][0] detail (0.5 neutral), curve 2, layer 3, geometry 4
//   soft contrast        p[0][0] blur size, p[1][0] contrast (0.5 neutral), curve 2, layer 3, geometry 4
//   luminance contrast   p[0][0] contrast (0 neutral), p[1][0] blur size, p[2][0] tone, curve 3, layer 4,
//                        geometry 5
//   soft contour         p[0][0] blur size, p[1][0] contour (0.5 neutral), curve 2, layer 3, geometry 4
//   soft RGB contrast    p[0][0] blur size, p[1][0] contrast (0 neutral), curve 2, layer 3, geometry 4
//   soft border light    p[0][0] blur size, p[1][0] light (0.5 neutral), p[2..5][0] left, right, top,
//                        bottom, curve 6, layer 7, geometry 8
// Soft detail, soft contrast and luminance contrast weigh the luminance
// through the colour map when the adaptive-luminance mode makes one.
// Progress: one message after every eighth row block of the main pass.

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

// Binds the entries of this file to the dispatch table.
void MP_RegisterSoftDetailOperators();

int MP_calcPixelSoftDetail(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelSoftContrast(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelLuminanceContrast(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                  unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelSoftContour(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                            unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelSoftRGBContrast(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelSoftBorderlight(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

// Total kernel size K and pass count P of a guide-plane blur (each pass has
// radius K / P; K / P = 0 means no blur).
struct MP_SoftGuideBlur
{
    int size;
    int passes;
};
MP_SoftGuideBlur MP_calcSoftDetailGuideBlur(const MP_Params *p, int width, int height);
MP_SoftGuideBlur MP_calcSoftContrastGuideBlur(const MP_Params *p, int width, int height);

// Blurs one guide plane in place as the entries do: wrapping around in
// panorama mode when wrapInPanorama is true, otherwise with repeated edges.
// The blur's own failure is ignored (the plane then stays as it was).
void MP_BlurSoftGuidePlane(int16_t *plane, int width, int height, MP_SoftGuideBlur blur, bool wrapInPanorama);

// ---- Tasks ------------------------------------------------------------------
// Table tasks (word 1: index range of 0..65536): MP_TaskPre1_ fill the curve
// table MP_temp2_table from the member's curve row of the record in word 5;
// MP_TaskPre3_calcPixelLuminanceContrast fills MP_temp_table[i] =
// (i / 65535)^tone_exponent.
// Guide tasks MP_TaskPre2_ (word 1: rows) write the guide_plane rows of their
// range from `source` (and colour_map), nothing else; the contour task reads
// the 7 x 7 neighbourhood of each pixel.
// Main tasks (word 1: rows) write only the `destination` rows of their range
// and read only the `source` pixel of the same position, its guide values and
// its colour-map triple, so source and destination may be the same buffer.
// They allocate nothing and send no progress.
//
// Soft detail and soft contrast are also run by callers that own the buffers
// (the iterative tone-mapping steps). Such a caller:
//   1. supplies a guide plane (width x height int16) and a colour map (width x
//      height x 3 uint16), filled with MP_calcTMcalcColmap when
//      MP_IsColourMapMode(MP_UI_GetAdaptiveLumPerPixelMode()) (the tasks read
//      the map only then);
//   2. runs MP_TaskPre1_ over 0..65536 (MP_RunTableStage);
//   3. sets width, height, source, guide_plane, colour_map (and for soft
//      contrast soft_strength = 8 p[1][0] - 4, whose sign the guide reads) and
//      runs MP_TaskPre2_ over the rows;
//   4. blurs the plane with MP_BlurSoftGuidePlane(MP_calc...GuideBlur(...));
//   5. sets soft_strength (soft detail: 2 p[1][0] - 1), destination,
//      layer_method and opacity and runs the reduced or full main task over
//      the rows.
void MP_TaskPre1_calcPixelSoftDetail(TaskFuncParams params);
void MP_TaskPre2_calcPixelSoftDetail(TaskFuncParams params);
void MP_TaskLayer_calcPixelSoftDetailReduced(TaskFuncParams params);
void MP_TaskLayer_calcPixelSoftDetail(TaskFuncParams params);

void MP_TaskPre1_calcPixelSoftContrast(TaskFuncParams params);
void MP_TaskPre2_calcPixelSoftContrast(TaskFuncParams params);
void MP_TaskLayer_calcPixelSoftContrastReduced(TaskFuncParams params);
void MP_TaskLayer_calcPixelSoftContrast(TaskFuncParams params);

void MP_TaskPre3_calcPixelLuminanceContrast(TaskFuncParams params);
void MP_TaskPre1_calcPixelLuminanceContrast(TaskFuncParams params);
void MP_TaskPre2_calcPixelLuminanceContrast(TaskFuncParams params);
void MP_TaskLayer_calcPixelLuminanceContrastReduced(TaskFuncParams params);
void MP_TaskLayer_calcPixelLuminanceContrast(TaskFuncParams params);

void MP_TaskPre1_calcPixelSoftContour(TaskFuncParams params);
void MP_TaskPre2_calcPixelSoftContour(TaskFuncParams params);
void MP_TaskLayer_calcPixelSoftContourReduced(TaskFuncParams params);
void MP_TaskLayer_calcPixelSoftContour(TaskFuncParams params);

void MP_TaskPre1_calcPixelSoftRGBContrast(TaskFuncParams params);
void MP_TaskPre2_calcPixelSoftRGBContrast(TaskFuncParams params);
void MP_TaskLayer_calcPixelSoftRGBContrastReduced(TaskFuncParams params);
void MP_TaskLayer_calcPixelSoftRGBContrast(TaskFuncParams params);

void MP_TaskPre1_calcPixelSoftBorderlight(TaskFuncParams params);
void MP_TaskPre2_calcPixelSoftBorderlight(TaskFuncParams params);
void MP_TaskLayer_calcPixelSoftBorderlightReduced(TaskFuncParams params);
void MP_TaskLayer_calcPixelSoftBorderlight(TaskFuncParams params);
