#pragma once
// Sharpening, detail and light noise operators.

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

// Binds the group's entry functions to the dispatch table.
void MP_RegisterSharpenOperators();

// ---- Min/max noise filter ---------------------------------------------------
// Rows: p[0][0] strength 0..1, p[1][0..11] curve over the luminance (mix of
// the filtered pixel), p[2] layer row, p[3] geometry row. Each pixel is scaled
// toward the mean luminance of its 3 x 3 neighbourhood as far as the
// neighbourhood is flat. Source and destination may be the same picture.
// -1 when the luminance picture (scratch buffer) or the region shapes cannot
// be had (destination untouched), otherwise 0.
int MP_calcPixelDeNoiseMinMax(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

// Values derived from the strength slider.
struct MP_MinMaxShape
{
    float strength; // t = strength^0.25 * 0.99
    float gain;     // g = 1 + (1 - t^4) * 10: spread gain
    float damping;  // b = t^0.25: the largest share of the way to the mean
};
MP_MinMaxShape MP_calcMinMaxShape(float strength);

void MP_TaskPre1_calcPixelDeNoiseMinMax(TaskFuncParams params); // mean-ratio and curve tables
void MP_TaskPre2_calcPixelDeNoiseMinMax(TaskFuncParams params); // luminance rows
void MP_Task_calcPixelDeNoiseMinMax(TaskFuncParams params);     // full main task
void MP_Task_calcPixelDeNoiseMinMaxReduced(TaskFuncParams params); // neutral main task
