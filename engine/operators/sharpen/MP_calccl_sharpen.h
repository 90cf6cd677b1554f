#pragma once
// Sharpening, detail and light noise operators.

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"
#include "engine/operators/MP_calccl_nlm.h"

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

// ---- Local contrast ---------------------------------------------------------
// Rows of MP_calcPixelLocalContrast: p[0][0] radius slider (500 px at 1), p[1][0]
// strength (0.25 neutral, 1 strongest, below 0.25 lowers the contrast),
// p[2][0..11] curve over the luminance (mix weight), p[3] layer row, p[4]
// geometry row. Rows of MP_calcPixelMaskLocalContrast: p[0][0] radius, p[1][0]
// strength, p[2][0] detail sensitivity, p[3][0] mask blur, p[4][0] detail bias
// (0.5 none), p[5][0] invert switch (from 0.6 on), p[6][0] mask show, p[7]
// curve row, p[8] layer row, p[9] geometry row.
// Each pixel's luminance is pushed away from a bilateral local mean over the
// windowed kernel, where the detail mask (3 x 3 variance of the min/max
// filtered picture, stretched, blurred, stretched again) finds texture.
// Source and destination may be the same picture. 0, or -1 when a buffer,
// the min/max pre-filter or the region shapes fail (destination untouched).
// A window without samples leaves its pixel as it is.
// Progress: the entry reports within _progressstart .. + _progressdelta and
// returns with _progressstart moved on by half the share and _progressdelta
// halved. Composite operators that call it save both before the call and
// restore them afterwards. The entry releases the engine's scratch buffer
// (MP_ClearBuffer): callers must not hold a pointer into it across the call.
int MP_calcPixelLocalContrast(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelMaskLocalContrast(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                  unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

// Contrast gain G = 5 s of the strength slider: s = strength - 0.25, above 0
// mapped to 1.5 (s / 0.75)^0.75.
float MP_calcLocalContrastGain(float strength);

// Curve table (MP_temp2_table, from row 2 or row 7), difference boost table
// (MP_temp3_table: (j/65535)^(4j/65535 + 1)) and two-sided range weights
// (MP_temp4_table[65536 +- j] = 1 / (j/65535 + 0.01)).
void MP_TaskPre1_calcPixelLocalContrast(TaskFuncParams params);
void MP_TaskPre1_calcPixelMaskLocalContrast(TaskFuncParams params);
void MP_TaskPre2_calcPixelLocalContrast(TaskFuncParams params);          // luminance rows
void MP_TaskPreDetf323x3_calcPixelLocalContrast(TaskFuncParams params);  // 3 x 3 detail rows
void MP_TaskPre3_calcPixelLocalContrast(TaskFuncParams params);          // kernel rows
void MP_TaskPre3_calcPixelMaskLocalContrast(TaskFuncParams params);
void MP_Task_calcPixelLocalContrast(TaskFuncParams params);                 // full main task
void MP_Task_calcPixelMaskLocalContrast(TaskFuncParams params);
void MP_Task_calcPixelLocalContrastReduced_split(TaskFuncParams params);    // neutral main task
void MP_Task_calcPixelMaskLocalContrastReduced_split(TaskFuncParams params);

// ---- Non-local-means luminance sharpening -----------------------------------
// Rows: p[0][0] strength 0..1 (filter width h), p[1][0] quality 0..1 (patch
// and search radius), p[2][0..11] curve over the luminance (mix of the
// sharpened pixel), p[3] layer row, p[4] geometry row. Each pixel is pushed
// away from the non-local-means average of its diamond search window:
// c + 1.2 v (c - m). HD searches radius 1..10, UHD 11..20. The main pass reads
// only the float copy, so source and destination may be the same picture.
// -1 when the float copy (scratch buffer) or the region shapes cannot be had
// (destination untouched), otherwise 0.
int MP_calcPixelHDLumSharpen(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelUHDLumSharpen(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

// h = 0.000001 + (0.09 s^2 f) (1 - (1 - f)^0.5), f the preview scaling factor.
float MP_calcHDLumSharpenFilterWidth(float strength, float scale);

// Quality index and the patch and search radius it selects (HD or UHD).
MP_NlmQuality MP_calcHDLumSharpenQuality(float quality, bool uhd);

void MP_TaskPre2_calcPixelHDLumSharpen(TaskFuncParams params); // weight and curve tables
void MP_TaskPre1_calcPixelHDLumSharpen(TaskFuncParams params); // float copy rows
// Patch tasks (region shapes from the block's geometry_row): columns from the low half of word 0 to the high half (excluded)
// with the stride in the high half of word 2, rows of word 1.
void MP_Task_calcPixelHDLumSharpenk1(TaskFuncParams params);
void MP_Task_calcPixelHDLumSharpenk2(TaskFuncParams params);
void MP_Task_calcPixelHDLumSharpenk1Reduced(TaskFuncParams params);
void MP_Task_calcPixelHDLumSharpenk2Reduced(TaskFuncParams params);

// The other operators of the group, one header per file.
#include "engine/operators/sharpen/MP_calccl_edge.h"
#include "engine/operators/sharpen/MP_calccl_gradient.h"
#include "engine/operators/sharpen/MP_calccl_sharpen3x3.h"
#include "engine/operators/sharpen/MP_calccl_kernelsharpen.h"
#include "engine/operators/sharpen/MP_calccl_softdetail.h"
#include "engine/operators/sharpen/MP_calccl_nlmsharpen.h"
