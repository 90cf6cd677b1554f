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

// --- Relief light shading family and soft relief -------------------------------------
// The luminance as the height of a lit surface: in a window over a float
// luminance picture Y two antisymmetric weight rows w(j) (MP_calc_tables.h,
// the relief layout of localexp) turn the differences d = L0 - Y into a
// slope gx = G sum(d w(dx)) / sum|w(dx)|, gy likewise over the rows (0 when
// the window has no column, or no row, besides the centre); the cosine a
// between the slope's normal and the light l gives the shade s =
// |a|^p (1 + p / 2) from MP_temp_table. Rows are cut at the top and bottom,
// columns at the sides or wrapped by a true modulo in panorama mode. Radii are
// held to 1..MP_RELIEF_REACH, sliders to 0..1; products of the luminance
// rows are 64-bit. Each task reads only its own centre pixel of src, so src
// and dst may be the same. -1 with dst untouched when a buffer or the region
// shapes cannot be had.
constexpr int MP_RELIEF_REACH = 50;

// Light tuner: every channel c x s. r = int(50 p[0][0] psf ukm), p = 2
// p[1][0] + 0.001, light ((p[2][0] - 0.5) 0.5, (p[2][1] - 0.5) 0.5, 0.1),
// w(j) = sign(j) exp(-j^2 / r^2) / (pi r^2), G = 1. Layer row 3, shapes in 4.
int MP_calcPixelLightTuner(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Wax paint: every channel c x s, with light (p[2][0] - 0.5, p[2][1] - 0.5,
// 0.1), w(j) = sign(j) r / (|j| + 1), G = 10 and the luminance of the red
// weight alone times the channel sum. Layer row 3, shapes in 4. Called
// directly by the oil picture.
int MP_calcPixelWaxPaint(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                         unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Plastic look: every channel max(c, s); otherwise as wax paint with the
// plain luminance.
int MP_calcPixelPlastics(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                         unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Reflector: c + k / (max(k) + 0.001) 0.95 L0 s |l| with the colour k =
// p[1][2..4], r = int(25 psf ukm), light ((p[0][0] - 0.5) 0.5, (p[0][1] -
// 0.5) 0.5, 0.15), s = |a|^4.001 (1 + 4.001 / 2) of the flattened cosine,
// w as the light tuner's. Layer row 2, shapes in 3.
int MP_calcPixelAddReflector(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Soft relief: the window reads the 15-bit luminance smoothed by a wrapping
// box blur of radius b = int(max(w, h) (0.001 + 0.05 p[2][0]) 0.5), G = 40,
// p = 0.001 + 1.5 p[1][0], light ((p[4][0] - 0.5) 0.95, (p[4][1] - 0.5) 0.95,
// 0.1), w as wax paint's; the shaded colour c s is drawn twice toward the
// tint p[5][2..4] by the strength t = p[3][0]. Layer row 6, shapes in 7.
int MP_calcPixelSoftRelief(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

// Luminance rows into block.float_luminance.
void MP_TaskPre2_calcPixelLightTuner(TaskFuncParams params);
void MP_TaskPre2_calcPixelWaxPaint(TaskFuncParams params);
void MP_TaskPre2_calcPixelPlastics(TaskFuncParams params);
void MP_TaskPre2_calcPixelAddReflector(TaskFuncParams params);
// Soft relief: the 15-bit luminance into block.guide_plane (Pre3), and the
// smoothed plane as floats x 1/32768 into block.float_luminance (Pre2).
void MP_TaskPre3_calcPixelSoftRelief(TaskFuncParams params);
void MP_TaskPre2_calcPixelSoftRelief(TaskFuncParams params);
// The power table (i / 65535)^p (1 + p / 2) into MP_temp_table, p = block.exponent.
void MP_TaskPre1_calcPixelLightTuner(TaskFuncParams params);
void MP_TaskPre1_calcPixelWaxPaint(TaskFuncParams params);
void MP_TaskPre1_calcPixelPlastics(TaskFuncParams params);
void MP_TaskPre1_calcPixelSoftRelief(TaskFuncParams params);
// Main tasks; the split ones run their rows in three bands with the values
// of the clipped computation.
void MP_Task_calcPixelLightTuner(TaskFuncParams params);
void MP_Task_calcPixelLightTunerReduced_split(TaskFuncParams params);
void MP_Task_calcPixelWaxPaint(TaskFuncParams params);
void MP_Task_calcPixelWaxPaintReduced_split(TaskFuncParams params);
void MP_Task_calcPixelPlastics(TaskFuncParams params);
void MP_Task_calcPixelPlasticsReduced(TaskFuncParams params);
void MP_Task_calcPixelAddReflector(TaskFuncParams params);
void MP_Task_calcPixelAddReflectorReduced_split(TaskFuncParams params);
void MP_Task_calcPixelSoftRelief(TaskFuncParams params);
void MP_Task_calcPixelSoftReliefReduced(TaskFuncParams params);

// The relief radius of a window slider (held to 0..1) and a base of 50 or
// 25: int(base slider psf ukm), held to 1..MP_RELIEF_REACH.
int MP_ReliefRadius(const MP_Params *p, float base, float slider);

// --- Region painting and oil picture ----------------------------------------------------
// Both cut the picture into regions grown from seeds taken ring by ring from
// the centre outward (square rings max(|x - cx|, |y - cy|) = i, cx = w >> 1,
// cy = h >> 1) and paint every pixel in its region's exact mean colour (sums
// in 64-bit integers; the reduced task writes sum / count truncated). A
// region crosses the left and right edges in panorama mode, never the top or
// bottom. The fills recurse on the calling thread at most 1,001 levels deep
// (sliders and previewscalingfactor are held to 0..1). Each main task reads
// only its own pixel of src, so src and dst may be the same. -1 with dst
// untouched when a buffer or the region shapes cannot be had.
//
// Painting: four-neighbour regions of the pixels whose channels each lie
// within int(t) of the seed's, t = 0.6 p[1][0] 65535 narrowing by 0.998 per
// step, along paths of at most m = int(p[0][0]^1.2 1000 psf^2 + 1) steps.
// Layer row 2, region shapes in row 3.
int MP_calcPixelPainting(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                         unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Oil picture: eight-neighbour regions over the luminance (R + 2G + B) >> 2,
// each step at most s - depth levels from the one before (s = int(0.04
// p[2][0] 3 65535)), the brighter neighbours after the darker, to a depth of
// int(p[1][0]^1.2 1000 psf^2 + 1); then wax paint in place on the painted
// picture through a private copy of the record (window p[0][0] and the
// caller's window rows kept, light 0.3 p[3][0..1] + 0.35, exponent 1.001,
// the layer row 4 and the region shapes of row 5). Layer row 4, shapes in 5.
int MP_calcPixelOelbild(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                        unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

// The fills over the state of the running entry (rec_* in MP_calccl_painting.cpp).
void MP_calcPaintingRecursion(int x, int y, int label, int depth, int limit, float tolerance);
void MP_calcPaintingRecursionPanorama(int x, int y, int label, int depth, int limit, float tolerance);
void MP_calcOelbildRecursion(int x, int y, int depth, int previous);
void MP_calcOelbildRecursionPanorama(int x, int y, int depth, int previous);

// The oil picture's luminance rows into block.luminance.
void MP_TaskPre2_calcPixelOelbild(TaskFuncParams params);
// Main tasks: every pixel its region's mean colour.
void MP_Task_calcPixelPainting(TaskFuncParams params);
void MP_Task_calcPixelPaintingReduced(TaskFuncParams params);
void MP_Task_calcPixelOelbild(TaskFuncParams params);
void MP_Task_calcPixelOelbildReduced(TaskFuncParams params);

// The fills' depth limit of a slider: int(s^1.2 1000 psf^2 + 1), 1..1001.
int MP_RegionDepthLimit(const MP_Params *p, float slider);
