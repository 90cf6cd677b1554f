#pragma once
// Denoise: windowed smoothing.
//
// Two edge-preserving smoothers over the windowed kernel (a Gaussian of the
// distance times 1 / (luminance difference + 0.05)), and Gaussian smoothing,
// which lays a box-blurred copy of the picture over the source.

#include "engine/core/MP_params.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

// Binds the entries of the group to the dispatch table.
void MP_RegisterSmoothOperators();

// Rows: p[0][0] kernel size, p[1..3][0] strengths of red, green and blue,
// layer row 4, geometry row 5. Source and destination may be the same.
int MP_calcPixelChannelSmooth(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Rows: p[0][0] kernel size, p[1][0] smoothing / sharp edges, curve row 2,
// layer row 3, geometry row 4. Source and destination may be the same.
int MP_calcPixelImageSmooth(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                            unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Rows: p[0][0] blur size, layer row 1, geometry row 2. Returns -1, with the
// destination untouched, when the blurred copy or the blur's own working
// memory cannot be had.
int MP_calcPixelGaussSmooth(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                            unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

// Stages of the two smoothers.
void MP_TaskPre3_calcPixelChannelSmooth(TaskFuncParams params);
void MP_TaskPre3_calcPixelImageSmooth(TaskFuncParams params);
void MP_TaskPre1_calcPixelChannelSmooth(TaskFuncParams params);
void MP_TaskPre1_calcPixelImageSmooth(TaskFuncParams params);
void MP_TaskPre2_calcPixelChannelSmooth(TaskFuncParams params);
void MP_TaskPre2_calcPixelImageSmooth(TaskFuncParams params);
void MP_Task_calcPixelChannelSmooth(TaskFuncParams params);
void MP_Task_calcPixelChannelSmoothReduced_split(TaskFuncParams params);
void MP_Task_calcPixelImageSmooth(TaskFuncParams params);
void MP_Task_calcPixelImageSmoothReduced_split(TaskFuncParams params);

// Main tasks of Gaussian smoothing: the blurred copy (second_picture) written
// to the destination, or laid over the source by layer method, opacity and
// region shapes.
void MP_Task_calcPixelGaussSmooth(TaskFuncParams params);
void MP_Task_calcPixelGaussSmoothReduced(TaskFuncParams params);

// The planar luminance picture of the windowed smoothers: one allocation of
// four planes of width x height values, the luminance and then red, green
// and blue of the source, so that eight neighbouring pixels are eight
// consecutive values of each. Plane k of the block's luminance picture.
inline const uint16_t *MP_SmoothPlane(const STaskParamsV *block, int k)
{
    return block->luminance + static_cast<size_t>(k) * static_cast<size_t>(block->width)
        * static_cast<size_t>(block->height);
}
constexpr int MP_SMOOTH_PLANES = 4;

// Luminance stage task of the planar picture: the luminance rows of the task
// (MP_TaskPreLum_calcPixelStages) and the source's channels of the same rows
// into the three planes behind it.
void MP_TaskPreLumPlanes_calcPixelSmooth(TaskFuncParams params);
