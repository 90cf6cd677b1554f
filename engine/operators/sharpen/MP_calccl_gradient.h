#pragma once
// Sharpening along and across the gradient: gradient sharpen, gradient HD sharpen, gradient soften.

#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"
#include "engine/operators/MP_calccl_stages.h"

#include <cstdint>

// Binds the entries of this file to the dispatch table.
void MP_RegisterGradientOperators();

// ---- Adaptive sharpening ----------------------------------------------------
// Rows: p[0][0] radius 0.01..1 (gradient window f = trunc(24 p00 scale) + 1),
// p[1][0] strength 0..2 (g = 4 sqrt(p10)), p[2][0] smoothing of the luminance
// before the gradient is taken, p[3][0] artifact damping (0 none, 1 full),
// p[4][0] noise reduction, p[5][0] colour correction, p[6] layer row, p[7]
// geometry row. Each pixel is pushed away from the mean colour of two short
// lines through it, one along the gradient of the smoothed luminance and one
// across it, whose length grows with the gradient.
// Source and destination may be the same picture (the result is then staged
// in the scratch buffer). 0, or -1 when a buffer, the blur or the region
// shapes cannot be had (destination untouched).
int MP_calcPixelGradientSharpen(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

// Largest gradient window the sharpener accepts (the radius slider at 1 on
// twice the full scale); a larger preview scale of a damaged record is held
// to it.
constexpr int MP_GRADIENT_SHARPEN_MAX_WINDOW = 49;

// Gradient window f of the radius slider (held to 0..1),
// 1..MP_GRADIENT_SHARPEN_MAX_WINDOW.
int MP_calcGradientSharpenWindow(const MP_Params *p);
// Radius of the box blur of the luminance: max(3, trunc(width 0.75
// trunc(100 p20) / 100)), the smoothing slider held to 0..1.
int MP_calcGradientSharpenBlurRadius(const MP_Params *p, int width);

// Luminance rows into block.luminance.
void MP_TaskPre2_calcPixelGradientSharpen(TaskFuncParams params);
// Main tasks over their rows, into block.destination. They read source,
// luminance, blurred_luminance, radius (f), strength, noise_reduction,
// artifacts, colour_correction; the full task also layer_method, opacity and
// the region shapes of block.geometry_row. Pictures are 16-bit RGB triples.
void MP_Task_calcPixelGradientSharpen(TaskFuncParams params);
void MP_Task_calcPixelGradientSharpenReduced(TaskFuncParams params);

// ---- Gradient-masked blends -------------------------------------------------
// Rows of MP_calcPixelGradientSoften and MP_calcPixelGradientHDSharpen: p[0][0]
// gradient radius (R = trunc(50 p00 scale unit_kernel_multiplier), 1..50),
// p[1][0] mask exponent slider, p[2][0] blend strength 0..1, p[4][0..11]
// curve handed to the local-contrast run, p[5] layer row, p[6] geometry row.
// Soften blends a local-contrast run at lowered contrast in where the
// gradient is weak, HD sharpen one at strongly raised contrast where it is
// strong. The record the caller passed is restored before the entry returns,
// and so are _progressstart and _progressdelta. Source and destination may be
// the same picture. 0, or -1 when a buffer, the local-contrast run or the
// region shapes fail (destination untouched).
int MP_calcPixelGradientSoften(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                               unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelGradientHDSharpen(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                  unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

// Largest gradient radius R; the mask tasks read their weights up to
// max(R, lx_max) and never beyond MP_KERNEL_REACH.
constexpr int MP_GRADIENT_MAX_RADIUS = 50;

// R of the radius slider, 1..MP_GRADIENT_MAX_RADIUS.
int MP_calcGradientRadius(const MP_Params *p);
// Mask exponent e = (0.75 s)^2 4 + 0.001 with s = slider (soften) or
// 1 - slider (HD sharpen).
float MP_calcGradientMaskExponent(float slider, bool hd);

// The gradient weight tables live in the first two rows of localexp, indexed
// by the signed offset k + MP_KERNEL_REACH: row MP_GRADIENT_WEIGHT_ROW holds
// w(k) = sign(k) R / (|k| + 1), row MP_GRADIENT_ABS_WEIGHT_ROW holds |w(k)|.
// Any operator that runs the mask tasks fills them with
// MP_FillGradientWeightTables first (and refills them after anything that
// writes localexp, such as a windowed operator's kernel-row stage).
constexpr int MP_GRADIENT_WEIGHT_ROW = 0;
constexpr int MP_GRADIENT_ABS_WEIGHT_ROW = 1;
inline const float *MP_GradientWeights() { return localexp[MP_GRADIENT_WEIGHT_ROW] + MP_KERNEL_REACH; }
inline const float *MP_GradientAbsWeights() { return localexp[MP_GRADIENT_ABS_WEIGHT_ROW] + MP_KERNEL_REACH; }
// Fills both tables for every offset -reach..reach (reach held to
// MP_KERNEL_REACH) for the radius R.
void MP_FillGradientWeightTables(int radius, int reach);

// Table stage over 0..65536: MP_temp_table[i] = (i / 65535)^block.exponent.
void MP_TaskPre1_calcPixelGradient(TaskFuncParams params);
// Row task: block.float_luminance of its rows from block.source, the
// luminance of the 16-bit luminance stage times 1/65535 (weights of the
// record in word 5).
void MP_TaskPre2_calcPixelGradient(TaskFuncParams params);
// Row tasks of the gradient mask: one 16-bit value per pixel of their rows
// into block.destination (width x height values), 65535 D^e for the gradient
// magnitude D (at most 1) of the window of radius block.radius, with row
// half widths lx of the record, or 65535 (1 - D)^e for the inverted form.
// Before they run the caller fills the float luminance of every row,
// MP_temp_table for its exponent, the weight tables and lx / lx_max.
void MP_Task_calcPixelCalcGradient(TaskFuncParams params);
void MP_Task_calcPixelCalcInvertedGradient(TaskFuncParams params);
// Blend tasks: block.processed mixed into block.source by the mask in
// block.second_picture times block.blend_strength, into block.destination.
// The full task also applies layer_method, opacity and the region shapes of
// block.geometry_row; the reduced one blends in 14-bit fixed point.
void MP_Taskblend_calcPixelGradient(TaskFuncParams params);
void MP_Taskblend_calcPixelGradientReduced(TaskFuncParams params);
