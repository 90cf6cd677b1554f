#pragma once
// Non-local-means sharpening of colour pictures and through a detail mask:
// HD colour sharpening and masked HD luminance sharpening.

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

// Binds the entries of this file to the dispatch table.
void MP_RegisterNLMSharpenOperators();

// ---- Non-local-means colour sharpening --------------------------------------
// Rows: p[0][0] strength (filter width h), p[1][0] quality 0..1 (patch and
// search radius as the luminance sharpening HD), p[2][0..11] curve over the
// luminance (mix of the sharpened pixel), p[3] layer row, p[4] geometry row.
// Each channel is weighted by its own patch distance and pushed away from its
// non-local average: c + v (c - m). The main pass reads only the float copy,
// so source and destination may be the same picture. -1 when the float copy
// (scratch buffer) or the region shapes cannot be had (destination
// untouched), otherwise 0.
int MP_calcPixelHDSharpen(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                          unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

// h = 0.000001 + (0.27 s^2 f) (1 - (1 - f)^0.5), f the preview scaling factor.
float MP_calcHDSharpenFilterWidth(float strength, float scale);

void MP_TaskPre2_calcPixelHDSharpen(TaskFuncParams params); // weight and curve tables
void MP_TaskPre1_calcPixelHDSharpen(TaskFuncParams params); // float copy rows
// Main tasks over row ranges (word 1), all columns.
void MP_Task_calcPixelHDSharpen(TaskFuncParams params);
void MP_Task_calcPixelHDSharpenReduced(TaskFuncParams params);

// ---- Masked non-local-means luminance sharpening ----------------------------
// Rows: p[0][0] strength (filter width h, mask gain 0.75 s + 1), p[1][0]
// quality, p[2][0] detail sensitivity, p[3][0] mask blur (50 f px at 1),
// p[4][0] detail bias (0.5 none), p[5][0] invert switch (from 0.6 on),
// p[6][0] mask show, p[7] curve row, p[8] layer row, p[9] geometry row.
// The picture is sharpened as by MP_calcPixelHDLumSharpen into a picture of
// its own, which the detail mask of the source blends in. Source and
// destination may be the same picture. -1 when a buffer or the region shapes
// cannot be had (destination untouched), otherwise 0.
int MP_calcPixelMaskHDLumSharpen(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

void MP_TaskPre2_calcPixelMaskHDLumSharpen(TaskFuncParams params); // weight and curve (row 7) tables
// Row task: destination = source + ((k (sharpened - source)) >> 14) with
// k = (trunc(256 mask_gain) mask) >> 10, clamped to 0..65535.
void MP_TaskBlend_calcPixelMaskHDLumSharpen(TaskFuncParams params);
