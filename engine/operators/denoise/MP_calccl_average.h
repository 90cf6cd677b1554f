#pragma once
// Denoise: average, variance and iterative denoise.
//
// Average denoise pulls each pixel towards the mean of its 3 x 3
// neighbourhood by how much the neighbours' luminances differ from its own;
// the subtle variant mixes in a plain share of the mean, damped by the
// pixel's luminance. Both stage their result in the engine's scratch buffer
// and copy it at the end, so source and destination may be the same picture.

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

// Binds the entries of the group to the dispatch table.
void MP_RegisterAverageDenoiseOperators();

// Rows: p[0][0] strength s (weight exponent s + 0.005), p[1] curve over the
// pixel's luminance (mix factor), p[2] layer row, p[3] geometry row. 0, or -1
// when the scratch buffer or the region shapes cannot be had (destination
// untouched).
int MP_calcPixelDeNoiseAverage(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                               unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

// Rows: p[0][0] strength g (share of the denoised value), p[1][0] mean weight
// f (share of the neighbourhood mean in it), p[2] geometry row; no curve, no
// layer row. Works on the 16-bit values; g = 0 is the identity. 0, or -1 as
// above.
int MP_calcPixelSubDeNoiseAverage(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                  unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

void MP_TaskPre1_calcPixelDeNoiseAverage(TaskFuncParams params); // power table (MP_temp_table)
void MP_TaskPre2_calcPixelDeNoiseAverage(TaskFuncParams params); // curve table (MP_temp2_table) of row 1
void MP_Task_calcPixelDeNoiseAverage(TaskFuncParams params);         // full main task
void MP_Task_calcPixelDeNoiseAverageReduced(TaskFuncParams params);  // neutral main task
void MP_Task_calcPixelSubDeNoiseAverage(TaskFuncParams params);        // main task with region shapes
void MP_Task_calcPixelSubDeNoiseAverageReduced(TaskFuncParams params); // main task without region shapes
