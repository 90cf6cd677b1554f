#pragma once
// Drawings, reliefs and paintings of the artistic group: pencil, colour
// pencil and comic drawing, the relief light shading family and soft relief,
// and the region painting and oil picture. They run in the colour operators'
// frame on the stage scheme (MP_calccl_stages.h); windows take their row
// half-widths from the record's lx table, which the dispatcher fills for the
// kernel's radius.

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

// Binds the entries of this file group to the dispatch table (called by
// MP_RegisterArtisticOperators).
void MP_RegisterDrawingOperators();

// --- Pencil and colour pencil drawing ---------------------------------------------
// Around every pixel the window of radius c = int(25 previewscalingfactor
// unit_kernel_multiplier) (at least 2, at most 500) averages the difference
// weight D(l1 - l0) = (|l1 - l0| / 65535)^(e + 0.001) of the neighbours'
// luminances l1 against the pixel's own l0, e = 1 - (0.16 p[0][0] + 0.74).
// a = (mean - 0.4) 1.66666 gives the stroke E = 1 - (a)^s (no line, E = 1,
// for a < 0), s = (1 - p[1][0]) 0.5 + 0.4, mixed in by the curve of row 2 over
// l0: pencil c (1 - v) + E v, colour pencil c (1 - v) + (c (1 - E) + E) v.
// Rows are cut at the top and bottom, columns at the sides except in panorama
// mode, where they wrap. Sliders are held to 0..1. Layer row 3, region shapes
// in row 4. The main pass writes dst directly and reads only the pixel itself
// of src (all neighbours come from the luminance picture), so src and dst may
// be the same. -1 with dst untouched when the luminance picture (the engine's
// scratch buffer) or the region shapes cannot be had.
int MP_calcPixelPencilPaint(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                            unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelColorPencilPaint(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Luminance rows: (int(16384 lumr) R + ...) >> 14 into block.luminance.
void MP_TaskPre2_calcPixelPencilPaint(TaskFuncParams params);
void MP_TaskPre2_calcPixelColorPencilPaint(TaskFuncParams params);
// Tables over the task's index range: D into MP_temp_table (two-sided, read
// at 65536 + d), the curve of row 2 into MP_temp2_table, (i / 65535)^s into
// MP_temp3_table.
void MP_TaskPre1_calcPixelPencilPaint(TaskFuncParams params);
void MP_TaskPre1_calcPixelColorPencilPaint(TaskFuncParams params);
// Main tasks: full (layer method, opacity, region shapes) and reduced, whose
// rows run in three bands (MP_calcSplitSegments): the interior band makes no
// clipping test and gives the same values as the clipped computation.
void MP_Task_calcPixelPencilPaint(TaskFuncParams params);
void MP_Task_calcPixelPencilPaintReduced_split(TaskFuncParams params);
void MP_Task_calcPixelColorPencilPaint(TaskFuncParams params);
void MP_Task_calcPixelColorPencilPaintReduced_split(TaskFuncParams params);

// The pencil pair's window radius for a record (2..500).
int MP_PencilRadius(const MP_Params *p);

// --- Comic painting -------------------------------------------------------------------
// On a grid of every second row and column of the window (radius c =
// int(50 p[0][0] previewscalingfactor unit_kernel_multiplier), 1..500) the
// mean difference weight S = (mean D - 0.5) 2 (e = 1 - (0.08 p[1][0] +
// 0.82)) and the mean colour a; the mean is solarised by the triangle wave
// U(l0) of k = 1 + 2 p[2][0] (a scaled so that its largest channel is U),
// brightened by log2(1 + a), lined with the colour p[4][2..4] by V = 1 - W,
// W = (1 - S^(1/4))^2 (no line for S < 0), and posterised by the ratio of
// l0 cut to a multiple of q = (0.3 - 0.3 p[3][0]) 0.99 + 0.005. Channel sums
// are 64-bit. Sliders are held to 0..1. Layer row 5, region shapes in row 6.
// The main pass writes the engine's scratch buffer, copied into dst after a
// complete pass, so src and dst may be the same. -1 with dst untouched when
// the luminance picture, the scratch buffer or the region shapes cannot be had.
int MP_calcPixelComicPaint(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
void MP_TaskPre2_calcPixelComicPaint(TaskFuncParams params);
// Tables over the task's index range, x = i / 65535: x^(e + 0.001) two-sided
// into MP_temp_table, log2(1 + x) into MP_temp2_table, the folded brightness
// into MP_temp4_table and the posterise ratio into MP_temp5_table.
void MP_TaskPre1_calcPixelComicPaint(TaskFuncParams params);
void MP_Task_calcPixelComicPaint(TaskFuncParams params);
void MP_Task_calcPixelComicPaintReduced_split(TaskFuncParams params);

// The comic painting's window radius for a record (1..500).
int MP_ComicRadius(const MP_Params *p);
