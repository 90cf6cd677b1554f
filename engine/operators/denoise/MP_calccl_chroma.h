#pragma once
// Denoise: erode, dilate and chroma balance.
//
// Chroma balance calms over-saturated colours while it keeps the luminance:
// in a few steps every channel is pulled down in proportion to its
// normalised square and the colour rescaled to its former luminance; a
// logarithmic tone curve then evens the channels out, and a luminance curve
// decides how much of the result replaces the pixel. Dark pixels are
// protected. Parameter rows: p[0][0] strength, p[1][0] number of steps
// (1..20), curve row 2, layer row 3, region shapes in row 4. Works pixel by
// pixel, so source and destination may be the same picture; needs no buffer.

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

// Chroma steps for the slider p[1][0]: trunc(0.1 + 19 p) + 1, 1..20.
int MP_calcBalanceChromaSteps(float slider);
// Exponent x of the tone curve: ((0.1 s 1.5 N / 20 + 0.5) - 0.375) 10.
float MP_calcBalanceChromaToneExponent(float strength, int steps);

int MP_calcPixelBalanceChroma(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

// Tone curve (log2(1 + i / 65535))^x into MP_temp_table and the curve of row
// 2 into MP_temp2_table, over the task's index range.
void MP_TaskPre1_calcPixelBalanceChroma(TaskFuncParams params);
// Main tasks: full (layer method, opacity, region shapes) and neutral.
void MP_Task_calcPixelBalanceChroma(TaskFuncParams params);
void MP_Task_calcPixelBalanceChromaReduced(TaskFuncParams params);
