#pragma once
// Non-local-means noise reduction: luminance (HD, UHD and iterated), colour
// and masked by the detail of the source.
//
// Every pixel becomes the non-local-means average m of its diamond search
// window, mixed into the picture by a curve over the pixel's luminance:
// r = c (1 - v) + m v. The luminance operators weigh the candidates by their
// luminance patches, the colour operator each channel by its own patch. All
// read only a float copy of the source, so source and destination may be the
// same picture. Each returns -1 when its float copy (scratch buffer), another
// buffer or the region shapes cannot be had (destination untouched),
// otherwise 0.

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

void MP_RegisterNLMDenoiseOperators();

// ---- Luminance ---------------------------------------------------------------
// Rows of HD and UHD: p[0][0] strength s (filter width h = 0.000001 + (0.09
// s^2 f) (1 - (1 - f)^0.5)), p[1][0] quality q (index Q = trunc(9 q + 0.1),
// clamped to 0..9), p[2][0..11] curve over the luminance (mix factor v),
// p[3] layer row, p[4] geometry row.
// HD: patch radius 1, 1, 2, ..., 2 and search radius Q + 1; UHD: patch radius 2
// and search radius Q + 11, in max(1, 5 trunc(w / (64 n))) column blocks.
int MP_calcPixelDeNoiseLumHD(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelDeNoiseLumUHD(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Iterated (its callers run it repeatedly): patch radius 1 and search radius
// Q + 1 at every quality, max(1, 5 trunc(w / (64 n))) column blocks; rows p[0][0]
// strength, p[1][0] quality, p[3] curve, p[4] layer row, p[5] geometry row
// (row 2 is not read).
int MP_calcPixelDeNoiseLumIterHD(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

// Table pre-pass over 0..65536: weight table and the curve of the block's
// curve_row (2, 3 for the iterated operator, 7 for the masked one).
void MP_TaskPre2_calcPixelDeNoiseLumHD(TaskFuncParams params);
// Float pre-pass over row ranges: red, green, blue and luminance planes.
void MP_TaskPre1_calcPixelDeNoiseLumHD(TaskFuncParams params);
// Patch tasks of patch radius 1 and 2: columns from the low half of word 0 to
// its high half (excluded), stride the part count, rows of word 1. The full
// tasks blend by layer method, opacity and the region shapes of the block's
// geometry_row; the reduced ones write the result as it is.
void MP_Task_calcPixelDeNoiseLumHDk1(TaskFuncParams params);
void MP_Task_calcPixelDeNoiseLumHDk2(TaskFuncParams params);
void MP_Task_calcPixelDeNoiseLumHDk1Reduced(TaskFuncParams params);
void MP_Task_calcPixelDeNoiseLumHDk2Reduced(TaskFuncParams params);

// ---- Colour ------------------------------------------------------------------
// Rows: p[0][0] strength (h with the factor 0.27), p[1][0] quality (the HD
// tables), p[2] curve, p[3] layer row, p[4] geometry row. Main pass in
// max(1, trunc(height / (16 n))) row blocks.
int MP_calcPixelDeNoiseHD(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                          unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

void MP_TaskPre2_calcPixelDeNoiseHD(TaskFuncParams params); // weight and curve tables
void MP_TaskPre1_calcPixelDeNoiseHD(TaskFuncParams params); // float copy rows
// Main tasks over row ranges (word 1), all columns.
void MP_Task_calcPixelDeNoiseHD(TaskFuncParams params);
void MP_Task_calcPixelDeNoiseHDReduced(TaskFuncParams params);

// ---- Masked luminance --------------------------------------------------------
// Rows: p[0][0] strength (h, and the mask gain 0.75 s + 1), p[1][0] quality,
// p[2][0] detail sensitivity, p[3][0] mask blur (50 f pixels at 1), p[4][0]
// detail bias (0.5 none), p[5][0] invert switch (from 0.6 on), p[6][0] mask
// show, p[7] curve row, p[8] layer row, p[9] geometry row. The picture is
// denoised as by MP_calcPixelDeNoiseLumHD into a picture of its own, which the
// detail mask of the source blends in.
int MP_calcPixelMaskDeNoiseLumHD(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

// Row task: destination = source + ((k (denoised - source)) >> 14) with
// k = (trunc(256 mask_gain) mask) >> 10, clamped to 0..65535; the denoised
// picture is the block's second_picture.
void MP_TaskBlend_calcPixelMaskDeNoiseLumHD(TaskFuncParams params);
