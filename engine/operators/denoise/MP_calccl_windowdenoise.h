#pragma once
// Denoise: windowed denoise.
//
// Four noise filters that average over the windowed kernel: colour clouds
// and banding (bilateral mean mixed in by the window's luminance activity),
// chroma noise (bilateral mean colour rescaled to the pixel's luminance) and
// luminance flattening (plain window mean of the luminance). Parameter rows:
// radius slider 0, strength 1, curve over the luminance 2, layer row 3,
// region shapes 4.

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

// Binds the entries of the group to the dispatch table.
void MP_RegisterWindowDenoiseOperators();

int MP_calcPixelColorClouds(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                            unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelDeNoiseBanding(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                               unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelDeNoiseColor(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelDeNoiseFlatten(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                               unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

// Table stages (over 0..65536): the curve of row 2 and the operator's
// response tables.
// The source's red, green and blue planes (block colour_planes, width x
// height each) of the rows of the task: the bilateral lanes read them instead
// of taking the interleaved pixels apart at every sample.
void MP_TaskPrePlanes_calcPixelWindowDenoise(TaskFuncParams params);
void MP_TaskPre1_calcPixelColorClouds(TaskFuncParams params);
void MP_TaskPre1_calcPixelDeNoiseBanding(TaskFuncParams params);
void MP_TaskPre1_calcPixelDeNoiseColor(TaskFuncParams params);
void MP_TaskPre1_calcPixelDeNoiseFlatten(TaskFuncParams params);
// Luminance stages.
void MP_TaskPre2_calcPixelColorClouds(TaskFuncParams params);
void MP_TaskPre2_calcPixelDeNoiseBanding(TaskFuncParams params);
void MP_TaskPre2_calcPixelDeNoiseColor(TaskFuncParams params);
void MP_TaskPre2_calcPixelDeNoiseFlatten(TaskFuncParams params);
// Kernel-row stages.
void MP_TaskPre3_calcPixelColorClouds(TaskFuncParams params);
void MP_TaskPre3_calcPixelDeNoiseBanding(TaskFuncParams params);
void MP_TaskPre3_calcPixelDeNoiseColor(TaskFuncParams params);
// Main tasks: full (layer, opacity, region shapes) and neutral.
void MP_Task_calcPixelColorClouds(TaskFuncParams params);
void MP_Task_calcPixelColorCloudsReduced_split(TaskFuncParams params);
void MP_Task_calcPixelDeNoiseBanding(TaskFuncParams params);
void MP_Task_calcPixelDeNoiseBandingReduced_split(TaskFuncParams params);
// The chroma filter's main tasks work on the rows of word 1 within the
// column strip of word 0 (first column low half, end column high half).
void MP_Task_calcPixelDeNoiseColor(TaskFuncParams params);
void MP_Task_calcPixelDeNoiseColorReduced(TaskFuncParams params);
void MP_Task_calcPixelDeNoiseFlatten(TaskFuncParams params);
void MP_Task_calcPixelDeNoiseFlattenReduced_split(TaskFuncParams params);
