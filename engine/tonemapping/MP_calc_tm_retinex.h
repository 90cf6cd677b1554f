#pragma once
// Multi-scale Retinex with colour restoration, on RGB and on luminance.
//
// Both operators build a Retinex picture of the whole image from the
// logarithms of Gaussian smoothings of growing scale (the recursive filter of
// Young and van Vliet, whose cost does not depend on sigma), then mix it into
// the source by a brightness weight (curve row 5 times the strength) and
// apply the layer method, opacity and region shapes of rows 6 and 7.
//
// Rows: p[0][0] scales (RGB: S = trunc(1 + 4 p), 1..16; luminance: scale
// factor 1.75 p^1.5 + 0.25 with two scales), p[1][0] strength, p[2][0]
// spread of the final normalisation, row 5 weight curve, row 6 layer method
// and opacity, row 7 region shapes.
//
// Buffers of a call: the Retinex picture (and for the luminance operator the
// colour map) owned by the entry, the sum buffer and two float planes in the
// engine's scratch buffer, and the per-slot line buffers owned by the
// multi-scale step. Any of them missing: progress jumps to the end, the
// result is -1 and the destination is untouched. Source and destination may
// be the same picture.

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

void MP_RegisterRetinexOperators();

int MP_calcPixelRetinex(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                        unsigned dstItemSize, MP_Params *p);
int MP_calcPixelLumRetinex(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

// Most scales of one call, and most task slots of the multi-scale stages.
constexpr int MP_RX_MAX_SCALES = 16;
constexpr int MP_RX_MAX_SLOTS = 32;

// Coefficients of one scale, in this order: B, b0, b1, b2, b3.
struct MP_RXCoefs
{
    float B;
    float b0;
    float b1;
    float b2;
    float b3;
};

// The multi-scale steps; each returns false when one of its buffers could not
// be had (then nothing was computed). Progress goes from progressStart to
// progressStart + 0.9 progressDelta.
bool MP_MultiscaleRetinex(const uint16_t *src, uint16_t *retinex, int width, int height, int channels,
                          int scaleCount, float spread, float progressStart, float progressDelta, int category);
bool MP_MultiscaleLumRetinex(const uint16_t *src, uint16_t *retinex, int width, int height, int channels,
                             int scaleCount, float scaleFactor, float spread, float progressStart,
                             float progressDelta, int category, const MP_Params *p, const uint16_t *colourMap);

// Scale count of the RGB operator from its first slider.
int MP_RX_ScaleCount(float slider);
// Base G of the scales: RGB from the longer side, luminance also from the
// scale factor; both limited to 20..250.
int MP_RX_RGBScaleBase(int width, int height);
int MP_RX_LumScaleBase(int width, int height, float scaleFactor);
// Spread V of the final normalisation from the third slider, and the window
// of Retinex values [minimum, minimum + range) = 20 -+ 3 V that it maps onto
// 0..65535 (a range of 0 counts as 1).
float MP_RX_RGBSpread(float slider);
float MP_RX_LumSpread(float slider);
struct MP_RXNormalisation
{
    float minimum;
    float range;
};
MP_RXNormalisation MP_RX_Normalisation(float spread);
// sigma_k = 2 + (k / S)^2 (G / 2), k = 1..S, into table[0..S-1].
void MP_RX_retinex_scales_distribution(float *table, int count, int base);
void MP_RX_compute_coefs3(MP_RXCoefs *coefs, float sigma);
// One line of n samples that lie `step` apart, from in to out (different
// buffers); work holds n + 3 floats.
void MP_RX_gausssmooth(const float *in, float *out, float *work, int n, int step, const MP_RXCoefs *coefs);
void MP_RX_gausssmooth_hor(const float *in, float *out, float *work, int n, const MP_RXCoefs *coefs);

// Tasks (word 1: the range; word 2: the task slot of the Gaussian stage).
void MP_TaskPre1_calcPixelRetinex(TaskFuncParams params);
void MP_TaskPre2_calcPixelRetinex(TaskFuncParams params);
void MP_RX_task_preparebuffer(TaskFuncParams params);
void MP_RXlum_task_preparebuffer(TaskFuncParams params);
void MP_RX_task_gausssmooth(TaskFuncParams params);
void MP_RX_task_sumfirst(TaskFuncParams params);
void MP_RX_task_sum(TaskFuncParams params);
void MP_RXlum_task_sumfirst(TaskFuncParams params);
void MP_RXlum_task_sum(TaskFuncParams params);
void MP_RX_task_saturate(TaskFuncParams params);
void MP_RXlum_task_saturate(TaskFuncParams params);
void MP_RX_task_finalize(TaskFuncParams params);
void MP_Task_calcPixelRetinex(TaskFuncParams params);
void MP_Task_calcPixelRetinex_Reduced(TaskFuncParams params);
