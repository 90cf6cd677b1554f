#pragma once
// The luminance-adaptive colour map and the detail-mask stages of the mask
// operators.
//
// Colour map: a picture of each pixel's colour proportions (three 16-bit
// values per pixel whose sum is at most 32,767), smoothed, through which
// operators that work on luminance weigh each pixel's own colour. The engine
// setting MP_UI_GetAdaptiveLumPerPixelMode chooses it by bits:
//   0x100, 0x200, 0x400, 0x800  exponent 1, 2, 3, 4 (the highest set bit wins)
//   0x20, 0x40, 0x80            2, 3, 4 blur passes (the highest wins; none: 1)
//   0x1000, 0x2000              blur radius factor 0.05, 0.1 (0x2000 wins; none: 0.2)
// A mode without an exponent bit makes no map, exactly like mode 0; operators
// ask MP_IsColourMapMode instead of testing the mode for > 0, so that nothing
// ever reads a map that was not written.
//
// Mask stages: the three mask operators derive a detail mask from their
// source in this order, each stage finished before the next:
//   MP_calcTMcalcColmap (when MP_IsColourMapMode), MP_TaskPreLumPic_calcPixelMask,
//   MP_TaskPreDetf323x3_calcPixelMask, MP_StretchMask, the operator's blur of
//   the mask, MP_StretchMask again, MP_TaskPreDetInvert_calcPixelMask (when the
//   operator inverts), the operator's own stages, MP_TaskPreDetShow_calcPixelMask
//   (when the show amount is above 2).
// The mask tasks are row tasks (MP_TaskPreDetMinMax_calcPixelMask a part task)
// of the operator: word 6 of their TaskFuncParams is the operator's
// STaskParamsV, word 5 its MP_Params. Each writes only the rows of its range.

#include "engine/core/kernelthreads.h"

#include <cstdint>

// Most parts of the mask's minimum and maximum search: min_list and max_list
// of the task block hold this many slots.
#define MP_MASK_MAX_PARTS 32

// True when the adaptive-luminance mode makes a colour map: above 0 with an
// exponent bit set.
bool MP_IsColourMapMode(int mode);

// Colour proportions of one RGB48 pixel for exponent k (1..4): with
// c_X = (X / 65,535 + 0.001)^k, channel X of the map is c_X * 32,767 / (c_R +
// c_G + c_B), truncated.
void MP_ColourMapPixel(const uint16_t *rgb, int exponent, uint16_t *map);

// Builds the colour map of src (RGB48) into colourMap (RGB48, width x height)
// for the current adaptive-luminance mode, then smooths it in place with the
// threaded three-channel box blur: radius max(passes, trunc(min(width, height)
// * factor * scale)) spread over the passes. srcItemSize and dstItemSize are
// handed to the blur.
// Returns 0 when done, also when the mode makes no map (colourMap is then not
// written); -99 for a width or height of 0 or less and -1 for a missing
// buffer (nothing written); -1 as well when the blur cannot get its working
// memory: colourMap then holds the proportions unsmoothed, and the caller
// goes on without a map (a missing map is no failure of a mask operator).
// Uses a task block of its own, so an operator may call it before or after
// filling its own block.
int MP_calcTMcalcColmap(const uint16_t *src, uint16_t *colourMap, int width, int height, int srcItemSize,
                        int dstItemSize, float scale);

// Row task of the colour map.
void MP_task_calcTMcalcColmap(TaskFuncParams params);

// luminance from source: through colour_map, (m_R R + m_G G + m_B B) >> 15,
// when the block has one and the mode makes a map; otherwise with the
// weights trunc(16,384 * lumX) of the MP_Params, >> 14.
void MP_TaskPreLumPic_calcPixelMask(TaskFuncParams params);

// mask from luminance: the weighted spread V of each 3 x 3 neighbourhood
// (weights 1 2 1 / 2 4 2 / 1 2 1, values / 65,535) about its mean, softened
// by detail_value s: (b + V (1 - b))^p * 65,535 with b = ((1 - s) 0.99 +
// 0.01) 0.0001 and p = 0.8 - 0.799 sqrt(s); plus tone_bias e times a
// brightness term (bright areas for e > 0, dark ones for e < 0); at most
// 65,535, stored as 65,535 minus it when mask_gain is below 0. Rows beyond
// the picture repeat the edge row; in the first and last column missing
// neighbours are left out, or taken from the opposite edge in panorama mode.
void MP_TaskPreDetf323x3_calcPixelMask(TaskFuncParams params);

// Smallest and largest non-zero mask values of the task's rows into
// min_list[part] and max_list[part] (65,535 and 0 when there is none).
void MP_TaskPreDetMinMax_calcPixelMask(TaskFuncParams params);

// Stretches the mask between mask_min (lo) and mask_max (hi, raised to lo + 1
// when not above lo): 4 * trunc((v - lo) * 16,383 / (hi - lo)), 0 when
// negative, at most 65,535 (hi itself gives 65,532).
void MP_TaskPreDetNorm_calcPixelMask(TaskFuncParams params);

// mask value v becomes 65,535 - v.
void MP_TaskPreDetInvert_calcPixelMask(TaskFuncParams params);

// Fades destination towards the grey picture trunc(16,383 * MP_temp2_table[L])
// * mask >> 14 by show_value / 16,384, mixed with the pixel as it was by the
// region-shape weight of geometry_row (pixels of weight 0 keep their value).
// The operator fills MP_temp2_table before.
void MP_TaskPreDetShow_calcPixelMask(TaskFuncParams params);

// The mask's stretch: the part stage of MP_TaskPreDetMinMax_calcPixelMask in
// min(thread count, 32) parts, mask_min and mask_max set to the smallest of
// the minima and the largest of the maxima, then MP_TaskPreDetNorm_calcPixelMask
// over the rows. params.block is the operator's STaskParamsV with its mask,
// width and the min_list and max_list slots set.
void MP_StretchMask(TaskFuncParams params, int height);

// Smooths a mask in place by a box blur of radius rho (in pixels): two
// passes when rho is above 1, one at exactly 1, none below 1; in panorama
// mode the blur wraps across the left and right edges.
void MP_SmoothMask(int width, int height, uint16_t *mask, float rho);
