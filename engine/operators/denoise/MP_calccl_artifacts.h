#pragma once
// Denoise: artifact removal, median and gap fill.
//
// Artifact removal smooths flat areas over a stack of growing scales and then
// requantises the picture with error diffusion whose strength follows the
// flatness. It works on the destination picture alone.

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

// Binds the entries of the group to the dispatch table.
void MP_RegisterMedianOperators();

// Luminance pre-pass: r + g + b of every pixel of the block source.
void MP_TaskLum_calcPixelRemoveArtifacts(TaskFuncParams params);
// Smoothing task: the smoothed picture (block destination) and the flatness
// mask (block luminance) of its rows, from the picture in block source.
void MP_TaskLayer_calcPixelRemoveArtifacts(TaskFuncParams params);

// Final pass: the requantised levels (block source, three level numbers per
// pixel) blended over the picture (block destination) by the layer row.
void MP_TaskFinish_calcPixelRemoveArtifacts(TaskFuncParams params);

int MP_calcPixelRemoveArtifacts(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
