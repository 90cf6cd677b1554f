#pragma once
// The focus-stacking weight operators: one weight per pixel that grows with
// the local sharpness around it, for merging a focus series.
//
// Every operator runs a pre-pass that computes a per-pixel value (a
// luminance or a small gradient measure) and a main pass that gathers it
// over a clipped window around each pixel:
//
//   lin   |L(centre) N - sum L| / N / 65535     (centre against window mean)
//   lum   sum |L(centre) - L| / N / 65535       (mean absolute difference)
//   rgb   window mean of the 4-neighbour RGB gradient, over the centre's brightness
//   var   window mean of the 5-pixel luminance deviation, over the centre's brightness
//   mse   root of the window's summed squared 4-neighbour RGB gradient, over N
//   mce   window mean of a cubic 8-neighbour channel-sum gradient
//
// The weight is E(weight_gain s - threshold) (MP_HDRWeight); the threshold
// is the operator's base times p[3][0], scaled by CalcThresholdByResolution.
// The pyramid operators run mse or mce at the scales 1, 1/2 and 1/4 of the
// picture (the same window in pixels, so it reaches twice and four times as
// far), enlarge each level's map to full size and write the integer mean of
// the three maps.
//
// Task block fields (TaskParamsV): width, height (of the stage's picture),
// radius, weight_gain, threshold, source, destination, lum_plane (lin, lum),
// measure_plane and sum4_plane (the others), weight_sum and level_count
// (pyramid sum and division).

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

// Binds the eight entries to the dispatch table.
void MP_RegisterFocusStackOperators();

// Entries. Source: interleaved 16-bit RGB; dst: width x height weights. The
// item sizes are not read. 0, or -1 when a working buffer cannot be had
// (dst is then untouched).
int MP_calcPixelHDRfocusstacklin(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelHDRfocusstacklum(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelHDRfocusstackrgb(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelHDRfocusstackvar(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelHDRfocusstackmse(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelHDRfocusstackmce(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelHDRfocusstackpyramidmse(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                        unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelHDRfocusstackpyramidmce(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                        unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

// Pre-passes over the rows of the stage's picture: lum_plane (lin, lum) or
// measure_plane and its sum4_plane (the others; mse and mce also serve the
// pyramids). Neighbours outside the picture are held to its edge.
void MP_TaskPre2_calcPixelHDRfocusstacklin(TaskFuncParams params);
void MP_TaskPre2_calcPixelHDRfocusstacklum(TaskFuncParams params);
void MP_TaskPre2_calcPixelHDRfocusstackrgb(TaskFuncParams params);
void MP_TaskPre2_calcPixelHDRfocusstackvar(TaskFuncParams params);
void MP_TaskPre2_calcPixelHDRfocusstackmse(TaskFuncParams params);
void MP_TaskPre2_calcPixelHDRfocusstackmce(TaskFuncParams params);

// Main passes: the window sums and the weight of every pixel of their rows,
// written to destination (width x height weights).
void MP_Task_calcPixelHDRfocusstacklin(TaskFuncParams params);
void MP_Task_calcPixelHDRfocusstacklum(TaskFuncParams params);
void MP_Task_calcPixelHDRfocusstackrgb(TaskFuncParams params);
void MP_Task_calcPixelHDRfocusstackvar(TaskFuncParams params);
void MP_Task_calcPixelHDRfocusstackmse(TaskFuncParams params);
void MP_Task_calcPixelHDRfocusstackmce(TaskFuncParams params);

// Pyramid accumulation: weight_sum[i] += source[i] over the rows (source is
// a full-size weight map, width x height values).
void MP_Tasksum_calcPixelHDRfocusstackpyramidmse(TaskFuncParams params);
void MP_Tasksum_calcPixelHDRfocusstackpyramidmce(TaskFuncParams params);
// Pyramid result: destination[i] = weight_sum[i] / level_count (integer).
void MP_Taskdiv_calcPixelHDRfocusstackpyramidmse(TaskFuncParams params);
void MP_Taskdiv_calcPixelHDRfocusstackpyramidmce(TaskFuncParams params);
