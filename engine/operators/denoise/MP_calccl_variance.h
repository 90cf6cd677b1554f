#pragma once
// Denoise: average, variance and iterative denoise.
//
// Variance denoise: a bilateral mean over a step-1 window, into which the
// pixel is pulled only as far as the window's luminance variation allows.
// Iterative denoise runs it, then smooths the luminance over 3 x 3
// neighbourhoods a few times with a falling strength and blends the result
// over the source. Both stage their result, so source and destination may be
// the same picture.

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

// Rows: p[0][0] radius slider (r = trunc(50 p00 x scale), at most 500, step
// 1), p[1][0] smoothing (power exponent 0.999 p10 + 0.001), p[2] curve over
// the pixel's luminance, p[3] layer row, p[4] geometry row. The luminance
// picture, float planes of the source channels and the staged result live in
// the engine's scratch buffer. 0, or -1 when the scratch buffer or the region
// shapes cannot be had (destination untouched).
int MP_calcPixelDeNoiseVariance(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

// Rows: p[0][0] radius slider of the variance run, p[1][0] iterations
// (max(1, trunc(9 p10 + 1))), p[2][0] strength, p[3] curve, p[4] layer row,
// p[5] geometry row. Its pictures live in the scratch buffer behind the part
// the variance run uses. Leaves _progressdelta halved and _progressstart
// moved on by it. 0, or -1 when a buffer cannot be had (destination
// untouched).
int MP_calcPixelDeNoiseIterative(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

void MP_TaskPre1_calcPixelDeNoiseVariance(TaskFuncParams params); // curve, power and range weight tables
void MP_TaskPre2_calcPixelDeNoiseVariance(TaskFuncParams params); // luminance rows
void MP_TaskPre3_calcPixelDeNoiseVariance(TaskFuncParams params); // kernel rows
void MP_Task_calcPixelDeNoiseVariance(TaskFuncParams params);               // full main task
void MP_Task_calcPixelDeNoiseVarianceReduced_split(TaskFuncParams params);  // neutral main task, three segments

void MP_TaskPre1_calcPixelDeNoiseIterative(TaskFuncParams params);  // curve table of row 3
void MP_TaskPre2_calcPixelDeNoiseIterative(TaskFuncParams params);  // luminance rows of picture A
void MP_Task_calcPixelDeNoiseIterative(TaskFuncParams params);      // one iteration, picture A to picture B
void MP_Task_blendPixelDeNoiseIterative(TaskFuncParams params);     // final blend over the source
