#pragma once
// The 14-bit luminance of the series engine's bitmaps: L = (R wr + G wg +
// B wb) >> 16 with the engine's luminance weights times 16,384, truncated,
// and its histogram on a grid of about 400 x 400 samples.

#include "engine/core/MP_calc_settings.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

constexpr int MP_LUMINANCE14_BINS = 16384;

// The luminance weights scaled to integers, read once per bitmap.
struct MP_Luminance14Weights
{
    int64_t r, g, b;
};

inline MP_Luminance14Weights MP_CurrentLuminance14Weights()
{
    float wr = 0.0f, wg = 0.0f, wb = 0.0f;
    MP_UI_GetLuminanzConvRGB(&wr, &wg, &wb);
    return {static_cast<int>(wr * 16384.0f), static_cast<int>(wg * 16384.0f), static_cast<int>(wb * 16384.0f)};
}

// R wr + G wg + B wb of one pixel.
inline int64_t MP_WeightedSum14(const uint16_t *p, const MP_Luminance14Weights &w)
{
    return p[0] * w.r + p[1] * w.g + p[2] * w.b;
}

// 14-bit luminance. Weights whose float sum rounds a little above 1 (or
// negative weights stored as given) could leave 0..16,383; the value is
// clamped so that histograms and code tables are never left.
inline int MP_Luminance14(const uint16_t *p, const MP_Luminance14Weights &w)
{
    return static_cast<int>(std::clamp<int64_t>(MP_WeightedSum14(p, w) >> 16, 0, MP_LUMINANCE14_BINS - 1));
}

// Sampling step of a side for a histogram of about 400 samples per side.
inline int MP_Luminance14Step(int side) { return std::max(1, side / 400); }

using MP_Luminance14Histogram = std::array<uint64_t, MP_LUMINANCE14_BINS>;

// Histogram of every sx-th column of every sy-th row (from 0); returns the
// number of pixels counted.
inline int64_t MP_FillLuminance14Histogram(const uint16_t *picture, int width, int height, int sx, int sy,
                                           const MP_Luminance14Weights &w, MP_Luminance14Histogram &histogram)
{
    histogram.fill(0);
    int64_t n = 0;
    for (int y = 0; y < height; y += sy) {
        const uint16_t *row = picture + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
        for (int x = 0; x < width; x += sx) {
            ++histogram[MP_Luminance14(row + static_cast<size_t>(x) * 3, w)];
            ++n;
        }
    }
    return n;
}
