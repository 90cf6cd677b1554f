#pragma once
// Measurements of a picture that change nothing in it: mean and extreme
// luminance, the mean colour for white balance, the colour of the border and
// luminance weights derived from the picture's own colour balance.
//
// Pictures are interleaved RGB48 unless said otherwise. The luminance
// functions weigh the channels with the engine's current luminance weights
// (MP_UI_GetLuminanzConvRGB). Sizes given as floats are truncated; a size
// below 1 (or not a number) counts as 0. Sums over a picture are kept in
// 64-bit integers, so the threaded functions give exactly the same result for
// every thread count.

#include "engine/core/kernelthreads.h"

#include <cstdint>
#include <limits>

// Mean luminance (0..1) of every fourth pixel of every fourth row, from
// weights truncated to 1/256 steps: a white picture measures slightly below 1
// (65,279 / 65,536 with Rec. 709 weights). 0 for a missing or empty picture.
float MP_UI_GetAverageLuminance(const uint16_t *picture, float width, float height);
// The same value in row tasks beside the engine's operations
// (MP_RunRowStageBeside), on the calling thread and the beside pool's.
float MP_BS_GetAverageLuminance(const uint16_t *picture, float width, float height);

// Mean luminance (0..1) over every pixel, in the calling thread. 0 for a
// missing or empty picture.
float MP_UI_GetAverageLuminanceFull(const uint16_t *picture, float width, float height);

// The same value, computed as tasks over row ranges. 0 also when the
// per-task sums cannot be allocated.
float MP_MT_GetAverageLuminanceFull(const uint16_t *picture, float width, float height);
void MP_task_GetAverageLuminanceFull(TaskFuncParams params);

// Darkest and brightest luminance over every pixel, with weights in 1/16,384
// steps, as fractions of 65,535 x 16,384. Writes the outputs that are not
// null. Without pixels the start values remain: the minimum reads just above
// 2 (2,147,483,647 / 1,073,725,440) and the maximum 0.
void MP_UI_GetMinMaxLuminance(const uint16_t *picture, float *minimum, float *maximum, float width, float height);

// The same range in pieces, for a pass that writes the picture in row ranges
// and takes the range of each range while its rows are at hand: the integer
// luminance extremes of rows [first, end) of a packed RGB48 picture `width`
// pixels wide merged into *range, and the fractions of a merged range.
struct MP_LuminanceRange
{
    int64_t lo = std::numeric_limits<int32_t>::max();
    int64_t hi = 0;
};
void MP_AddLuminanceRange(const uint16_t *picture, int width, int first, int end, MP_LuminanceRange *range);
void MP_LuminanceRangeFractions(const MP_LuminanceRange &range, float *minimum, float *maximum);

// Mean red, green and blue (0..1) of every fourth pixel of every fourth row.
// Writes the outputs that are not null; all three are NaN when there is no
// sample to measure (no picture, or no row or column).
void MP_GetWhiteValueFromPicture(const uint16_t *picture, float *r, float *g, float *b, float width, float height);

// White-balance factors. A temperature of 0 or more (or NaN) gives the colour
// of that temperature (MP_UI_GetRGBFromTemperatur) without reading the
// picture; a negative one measures the picture and gives each channel mean
// squared. Writes the outputs that are not null.
void MP_UI_GetWhiteValue(const uint16_t *picture, float *r, float *g, float *b, float temperature, float width,
                         float height);

// Mean colour of the border bands of an ARGB picture (0xAARRGGBB): up to 10
// rows at the top and bottom (every fourth pixel) and 10 columns at both
// sides (every fourth row), a band for every 25 pixels of the other extent.
// Writes the outputs that are not null. Without a single sample (no picture,
// or both sides under 25 pixels) the colour is the previews' default
// background, grey 46/46/46.
void MP_UI_GetBorderColorFromBuffer(int width, int height, const uint32_t *argb, uint8_t *r, uint8_t *g, uint8_t *b);

// Grey value of the border colour when nothing can be measured.
constexpr uint8_t MP_DEFAULT_BORDER_GREY = 46;

// Derives luminance weights from the picture's colour balance, weighting
// mid-tones most, and makes them the engine's current weights; equal weights
// (1/3 each) when the picture gives none. With `threaded` non-zero the
// sampling (every second pixel of every even row) runs as tasks; otherwise
// the calling thread samples every fourth pixel of every fourth row.
void MP_UI_SetLuminanceRGBFromBuffer(const uint16_t *picture, int width, int height, int threaded);
void MP_task_SetLuminanceRGBFromBuffer(TaskFuncParams params);
