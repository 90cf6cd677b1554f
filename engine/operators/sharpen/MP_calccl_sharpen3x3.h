#pragma once
// Sharpen and SubSharpen: single-pass sharpening from the 3 x 3 neighbourhood.
//
// Both place a pixel's luminance on a scale between (about) half the smallest
// and one half plus half the largest luminance of its 3 x 3 neighbourhood and
// scale its three channels by the ratio of the stretched luminance to its own:
// a flat neighbourhood keeps the pixel, edges and fine texture gain contrast.
// The neighbourhood is read from the luminance picture (the engine's scratch
// buffer), the source only at the pixel being written, so source and
// destination may be the same picture. The two byte counts of the entries
// are not read: pictures are interleaved 16-bit RGB.

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

// Binds the entries of this file to the dispatch table.
void MP_RegisterSharpen3x3Operators();

// Spread factor: from a spread of 3,277 levels on (20 x spread >= 65,535) the
// stretch is taken in full.
constexpr float MP_SHARPEN_SPREAD_FACTOR = 0.000305180438f; // 20 / 65535

// Rows: p[0][0] strength d (share of the stretched pixel, 0..1), p[1][0..11]
// curve over the pixel's luminance (mix weight of the sharpened pixel), p[2]
// layer row, p[3] geometry row. A pixel of luminance 0 has no ratio to scale
// by and is kept. 0, or -1 when the luminance picture or the region shapes
// cannot be had (destination untouched).
int MP_calcPixelSharpen(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                        unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

// The step operator of the sharpening pipeline. Rows: p[0][0] strength e,
// p[1][0] extreme share q (0: bounds from the pixel's own luminance only, 1:
// from the neighbourhood extremes), p[2] geometry row; no curve, no layer row.
// Works on the 16-bit values directly; results above 65,535 become 65,535 and
// (for strengths above 1) below 0 become 0. 0, or -1 when the region shapes or
// the luminance picture cannot be had (destination untouched).
int MP_calcPixelSubSharpen(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

void MP_TaskPre2_calcPixelSharpen(TaskFuncParams params);      // luminance rows
void MP_TaskPre2_calcPixelSubSharpen(TaskFuncParams params);   // luminance rows
void MP_TaskPre1_calcPixelSharpen(TaskFuncParams params);      // curve table (MP_temp2_table) from row 1
void MP_Task_calcPixelSharpen(TaskFuncParams params);          // full main task
void MP_Task_calcPixelSharpenReduced(TaskFuncParams params);   // neutral main task
void MP_Task_calcPixelSubSharpen(TaskFuncParams params);       // main task with region shapes
void MP_Task_calcPixelSubSharpenReduced(TaskFuncParams params); // main task without region shapes
