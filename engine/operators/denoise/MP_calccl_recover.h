#pragma once
// Denoise: sky and colour smoothing, noise recovery.
//
// Noise recovery: its source is the picture as it was before the operator
// chain, its destination the processed picture, which the result replaces.
// Where the processed picture shows local luminance activity each channel is
// pulled toward the unprocessed pixel's luminance, bright channels more than
// dark ones, as far as the curve over the processed luminance allows.

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

int MP_calcPixelDeNoiseRecover(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                               unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

// Stage tasks. Pre3: kernel rows; Pre2: luminance of the block's source (the
// processed picture during that stage); Pre1: the curve of row 2 into
// MP_temp2_table. The main tasks read the unprocessed picture (source), the
// processed picture (second_picture, destination bytes per pixel), its
// luminance and the strength, and write the block's destination.
void MP_TaskPre3_calcPixelDeNoiseRecover(TaskFuncParams params);
void MP_TaskPre2_calcPixelDeNoiseRecover(TaskFuncParams params);
void MP_TaskPre1_calcPixelDeNoiseRecover(TaskFuncParams params);
void MP_Task_calcPixelDeNoiseRecover(TaskFuncParams params);
void MP_Task_calcPixelDeNoiseRecoverReduced(TaskFuncParams params);
