#pragma once
// Denoise: erode, dilate and chroma balance.
//
// Erosion and dilation are soft, luminance-driven morphology on colour
// pictures: in every repetition each pixel moves toward the weighted mean of
// those 3 x 3 neighbours that are darker (erosion) or brighter (dilation) than
// it, by the share a luminance curve gives. Parameter rows: p[0][0] number of
// repetitions (1..10), p[1][0] weight falloff, curve row 2, layer row 3,
// region shapes in row 4.
//
// Between the repetitions the entries keep the picture in planes (red, green,
// blue, each width x height 16-bit values), so the neighbourhood sums run
// eight pixels at a time; the source is read once at the start and the
// destination written once at the end.

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

// Half size and side of the weight grid: offsets up to +-20 can be addressed,
// the entries fill its 3 x 3 centre.
constexpr int MP_MORPH_GRID_REACH = 20;
constexpr int MP_MORPH_GRID_SIDE = 2 * MP_MORPH_GRID_REACH + 1;

// Fills the 41 x 41 grid: the 3 x 3 centre gets exp(-(dx^2 + dy^2) a) / 65535
// with a = (2 * 0.98 * falloff + 1) * 0.5, everything else 0.
void MP_calcMorphologyWeights(float falloff, float grid[MP_MORPH_GRID_SIDE * MP_MORPH_GRID_SIDE]);

// Number of repetitions for the slider p[0][0]: trunc(9 p + 1.01), 1..10.
int MP_calcMorphologyRepetitions(float slider);

int MP_calcPixelErode(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                      unsigned dstItemSize, MP_Params *p);
int MP_calcPixelDilate(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                       unsigned dstItemSize, MP_Params *p);

// Curve of row 2 into MP_temp2_table over the task's index range.
void MP_TaskPre1_calcPixelErode(TaskFuncParams params);
void MP_TaskPre1_calcPixelDilate(TaskFuncParams params);
// Luminance plane (block.luminance) of the planar working picture (block.working).
void MP_TaskPre2_calcPixelErode(TaskFuncParams params);
void MP_TaskPre2_calcPixelDilate(TaskFuncParams params);
// One repetition over the task's rows: planar block.working into planar
// block.second_picture, reading block.luminance and block.morph_weights.
void MP_Task_calcPixelErodeReduced(TaskFuncParams params);
void MP_Task_calcPixelDilateReduced(TaskFuncParams params);
// Layer blend of the planar result (block.second_picture) over block.source
// into block.destination.
void MP_TaskLayer_calcPixelErode(TaskFuncParams params);
void MP_TaskLayer_calcPixelDilate(TaskFuncParams params);

// Binds the entries of the group to the dispatch table.
void MP_RegisterMorphologyOperators();
