#pragma once
// The detail weight-map operators and the box blur for weight maps.
//
// detail and rgbdetail weigh a pixel by the fine structure around it. A plane
// pass computes for every pixel a gradient energy E against its 4 neighbours
// (up, left, right, down; clamped at the borders, so a border pixel stands in
// for its missing neighbour and adds 0):
//   detail     E = sum (T[L(n)] - T[L(c)])^2 with T[i] = (i / 65535)^sqrt(g) x 65535,
//              L the 16383-scaled fixed-point luminance (float)
//   rgbdetail  E = sum max over R, G, B of |A[n] - A[c]| with
//              A[i] = trunc((i / 65535)^(g^1.5) x 65535) (an integer sum)
// with g = exposure_gamma. The window pass adds E over the window of the
// pixel (every row and column; clipped, never wrapped; four values at a time
// from the plane of sums of four), and the weight is
//   v = sqrt(sum / 65535^2) x D[((R + G + B) x 5461) >> 14]
//   D[i] = (1 - |day_night - i / 65535|) x 0.2 x weight_gain
// encoded as 65535 above 1, else trunc(v x 65534 + 1). The sum is not
// averaged, so a wider window gives larger weights. A radius of at most 1
// replaces the window by the pixel and its 4 neighbours.
//
// The box blur smooths a weight map (one unsigned 16-bit value per pixel) in
// place or into another map, on the calling thread without tasks, so blurs
// of different maps may run at the same time.

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

// Binds the entries of this file to the dispatch table.
void MP_RegisterHDRDetailOperators();

// Entries: w x h source picture (interleaved 16-bit RGB) into a w x h map.
// 0, or -1 when the scratch buffer cannot be had (the map is then untouched).
int MP_calcPixelHDRdetail(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                          unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelHDRrgbdetail(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

// Tasks of the entries, over table indexes (Pre1) or rows (the others). The
// block is the engine's task block with the tables and planes set.
void MP_TaskPre1_calcPixelHDRdetail(TaskFuncParams params);
void MP_TaskPre1_calcPixelHDRrgbdetail(TaskFuncParams params);
void MP_TaskPre2_calcPixelHDRdetail(TaskFuncParams params);
void MP_TaskPre2_calcPixelHDRrgbdetail(TaskFuncParams params);
void MP_Task_calcPixelHDRdetail(TaskFuncParams params);
void MP_Task_calcPixelHDRrgbdetail(TaskFuncParams params);
void MP_Task_calcPixelHDRdetail_size1(TaskFuncParams params);
void MP_Task_calcPixelHDRrgbdetail_size1(TaskFuncParams params);

// Box blur of a weight map: src and dst hold w x h 16-bit values (they may
// be the same map). The item sizes are not read: both are maps whatever the
// caller names (the series jobs pass 2 and 2; a picture passed as the source
// gives its first w x h values).
//   passes = trunc(p[1][0]); nothing is written when passes <= 0
//   r      = trunc(p[0][0] / p[1][0]) per pass; nothing is written when r <= 0
//   r'     = min(r, w - 1), k = 65536 / (2 r')
// Each pass sums 2 r' values of each row (x - r' + 1 .. x + r'; clamped, or
// wrapped around the row in panorama mode) into an intermediate map,
// (k x (S >> 8)) >> 8, then 2 r' rows of each column of it (always clamped)
// into dst the same way. Out of place every pass gives the same result, in
// place the passes compound. A map narrower than 2 is copied. A pending
// cancel request leaves dst as it was.
// 0, or -1 when its buffers cannot be had (dst is then untouched).
int MP_calcPixelHDRlinBlurHorVer(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
