#pragma once
// Median-threshold bitmaps and their congruence.
//
// Pictures of one scene taken at different exposures are compared through
// bitmaps of one byte per pixel that say in which brightness quantile of its
// own picture a pixel lies (width x height bytes, rows top to bottom). Two
// such bitmaps of the same scene are nearly equal whatever the exposure; the
// share of equal bytes, the congruence, measures how well they match.
//
// Brightness is the 14-bit luminance L = (R wr + G wg + B wb) >> 16 with the
// engine's luminance weights times 16,384, truncated (0..16,383).

#include "engine/core/kernelthreads.h"

#include <cstdint>

// Four-level bitmap: 0 below the 17 % level, 1 up to the 50 % level, 2 up to
// the 83 % level, 3 above. The histogram of a picture with a side of 800 or
// more is taken on a grid of about 400 x 400 samples. The three levels
// (0..1) are stored through the pointers that are not null.
void MP_convertToMTB(const uint16_t *picture, uint8_t *bitmap, int width, int height, float *level17,
                     float *level50, float *level83);
void MP_convertToMTB4(const uint16_t *picture, uint8_t *bitmap, int width, int height, float *level17,
                      float *level50, float *level83);
// Two-level bitmap: 1 from the 95 % level up, 0 below; every pixel counted
// (the targets are formed in 64 bits: 95 x N leaves 32 bits above 22.6
// million pixels). Stores the 17 %, 50 % and 95 % levels.
//
// Both builders leave the bitmap and the levels untouched when the picture or
// the bitmap is missing or a side is below 1. A level whose quantile is only
// reached in the top bin (16,383) is 1.0, so only that bin gets the top code.
void MP_convertToMTB2(const uint16_t *picture, uint8_t *bitmap, int width, int height, float *level17,
                      float *level50, float *level95);

// Separable box smoothing in place with a window of 2n samples per direction
// (offsets -n + 1 .. n, edges clamped), the horizontal average floored before
// the vertical one; scratch holds width x height bytes. Callers pass n = 2.
// n <= 0, a side below 2 pixels, a missing scratch or a row of column sums
// that cannot be had leave the bitmap unchanged. MP_smoothMTB takes the 4 x 4
// path for n = 2 on sides above 4; both paths agree for n = 2 from side 3.
void MP_smoothMTB(int n, int width, int height, uint8_t *bitmap, uint8_t *scratch);
void MP_smoothMTB4x4(int width, int height, uint8_t *bitmap, uint8_t *scratch);
void MP_smoothMTBNxN(int n, int width, int height, uint8_t *bitmap, uint8_t *scratch);

// Congruence on every 4th column of every 4th row: the share of equal
// samples, so a perfect match is 1 whatever the sides (0 when a bitmap is
// missing).
float MP_calcMTBcongruence(const uint8_t *a, const uint8_t *b, int width, int height);
// Congruence over all pixels (0 when a bitmap is missing).
float MP_calcMTBcongruenceFull(const uint8_t *a, const uint8_t *b, int width, int height);
// The same on the task engine under the engine lock, one task per row range
// that holds rows; 0 also when its counters cannot be had.
float MP_MT_calcMTBcongruenceFull(const uint8_t *a, const uint8_t *b, int width, int height);
void MP_task_calcMTBcongruenceFull(TaskFuncParams params);

// Converts the picture into bitmap (MP_convertToMTB), smooths it (n = 2,
// scratch of width x height bytes) and returns its full congruence with the
// fixed reference bitmap; 0 when the reference, bitmap or picture is missing.
float MP_UI_CalcImageCongruenceConstantSrc(const uint8_t *reference, uint8_t *scratch, uint8_t *bitmap,
                                           const uint16_t *picture, int width, int height);
