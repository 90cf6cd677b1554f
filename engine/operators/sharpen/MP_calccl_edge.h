#pragma once
// Edge enhancers and the contrast operators on the same bilateral window: enhance, colour enhance, artwork enhance, veiling glare, local contour and colour contrast.
// The edge enhancers live in MP_calccl_edge.cpp, the contrast operators in
// MP_calccl_edge_contrast.cpp, both over MP_calccl_edgeframe.h.
//
// All six weigh the samples of the windowed kernel (radius slider p[0][0])
// by their distance and by the inverse of their luminance difference to the
// pixel (MP_calccl_bilateral.h). A window without samples keeps the pixel's
// colour as the effect. Each entry returns 0, or -1 when its luminance
// picture, its staging picture or its region shapes cannot be had (the
// destination is then untouched). Every entry reads its source argument and
// may be given the same picture as source and destination.

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

// Binds the entries of this file to the dispatch table.
void MP_RegisterEdgeOperators();

// ---- Edge enhancer ----------------------------------------------------------
// Rows: p[0][0] radius, p[1][0] detail (mix of the enhanced pixel), p[2][0]
// microdetail (mix of a colour-direction push into the brightness push),
// p[3][0..11] curve over the luminance, p[4] layer row, p[5] geometry row.
// The pixel is scaled by 1 + 1.3 D, D the bilateral mean of the signed
// square roots of the luminance differences to its neighbours.
int MP_calcPixelEnhance(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                        unsigned dstItemSize, MP_Params *p);
void MP_TaskPre1_calcPixelEnhance(TaskFuncParams params); // range, signed-root and curve tables
void MP_TaskPre2_calcPixelEnhance(TaskFuncParams params); // luminance rows
void MP_TaskPre3_calcPixelEnhance(TaskFuncParams params); // kernel rows
void MP_Task_calcPixelEnhance(TaskFuncParams params);     // full main task
void MP_Task_calcPixelEnhanceReduced_split(TaskFuncParams params);

// ---- Colour edge enhancer ---------------------------------------------------
// Rows: p[0][0] radius, p[1][0] compression (power 1 - 0.5 p[1][0]), p[2][0]
// microcontrast, p[3][2..4] target colour (red, green, blue 0..1), p[4] layer
// row, p[5] geometry row. Only pixels whose colour direction lies close to
// the target's are pushed, by the bilateral mean of the signed powers of
// their luminance differences.
int MP_calcPixelColorEnhance(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
void MP_TaskPre1_calcPixelColorEnhance(TaskFuncParams params); // range, signed-power and selectivity tables
void MP_TaskPre2_calcPixelColorEnhance(TaskFuncParams params);
void MP_TaskPre3_calcPixelColorEnhance(TaskFuncParams params);
void MP_Task_calcPixelColorEnhance(TaskFuncParams params);
void MP_Task_calcPixelColorEnhanceReduced_split(TaskFuncParams params);

// ---- Artwork edge enhancer --------------------------------------------------
// Rows: p[0][0] radius, p[1][0] compression (power 0.501 - 0.5 p[1][0]),
// p[2][0] layer method, p[2][1] opacity in per cent, p[3] geometry row. The
// window is practically flat (all kernel weights within exp(-2/65535)..1):
// the pixel is scaled by the bilateral mean of the signed powers of the
// differences of its neighbours to their edge-preserving mean luminance.
int MP_calcPixelArtworkEnhance(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                               unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
void MP_TaskPre1_calcPixelArtworkEnhance(TaskFuncParams params); // range and signed-power tables
void MP_TaskPre2_calcPixelArtworkEnhance(TaskFuncParams params);
void MP_TaskPre3_calcPixelArtworkEnhance(TaskFuncParams params);
void MP_Task_calcPixelArtworkEnhance(TaskFuncParams params);
void MP_Task_calcPixelArtworkEnhanceReduced_split(TaskFuncParams params);

// ---- Veiling glare, local contour, colour contrast --------------------------
// Rows of all three: p[0][0] radius, p[1][0] strength, p[2][0..11] curve over
// the luminance (how much of the effect each brightness gets), p[3] layer
// row, p[4] geometry row.
// Veiling glare (strength S = p[1][0]) moves every channel away from its
// bilateral mean by the power 1 - S/2 of its deviation. Local contour
// (S = 3 (p[1][0] - 0.5)) brightens, or below 0.5 darkens, a pixel by how far
// its luminance lies from the bilateral mean luminance. Colour contrast
// (S = 8 (p[1][0] - 0.25)) rebuilds every channel from the pixel's luminance,
// the channel's bilateral mean and a signed power of its deviation.
// Veiling glare and colour contrast stage their result in the scratch buffer
// and keep their luminance in a buffer of their own; local contour keeps its
// luminance in the scratch buffer and writes the destination directly.
int MP_calcPixelVeilingGlare(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelLocalContour(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelColorContrast(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
void MP_TaskPre1_calcPixelVeilingGlare(TaskFuncParams params); // curve, range and power tables
void MP_TaskPre2_calcPixelVeilingGlare(TaskFuncParams params);
void MP_TaskPre3_calcPixelVeilingGlare(TaskFuncParams params);
void MP_Task_calcPixelVeilingGlare(TaskFuncParams params);
void MP_Task_calcPixelVeilingGlareReduced_split(TaskFuncParams params);
void MP_TaskPre1_calcPixelLocalContour(TaskFuncParams params); // curve and range tables
void MP_TaskPre2_calcPixelLocalContour(TaskFuncParams params);
void MP_TaskPre3_calcPixelLocalContour(TaskFuncParams params);
void MP_Task_calcPixelLocalContour(TaskFuncParams params);
void MP_Task_calcPixelLocalContourReduced_split(TaskFuncParams params);
void MP_TaskPre1_calcPixelColorContrast(TaskFuncParams params); // curve, range and signed-power tables
void MP_TaskPre2_calcPixelColorContrast(TaskFuncParams params);
void MP_TaskPre3_calcPixelColorContrast(TaskFuncParams params);
void MP_Task_calcPixelColorContrast(TaskFuncParams params);
void MP_Task_calcPixelColorContrastReduced_split(TaskFuncParams params);
