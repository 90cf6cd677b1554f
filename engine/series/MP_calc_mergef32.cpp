/*
 * Writes one 16-bit exposure into a three-float-per-pixel bitmap in two passes over the same rows.
 * The first pass scales each row to 0..1 through a row buffer, applies the normalised weights,
 * stores it in the bitmap and tracks the smallest and largest pixel mean. The second pass reads
 * those rows back, stretches them by that range and applies the gamma. The bitmap itself carries
 * the data between the passes, and the manual-weight table must be filled beforehand.
 */
#include "engine/series/MP_calc_mergef32.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/kernelthreads.h"

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int kProgressRows = 128;          // a progress message every this many rows
constexpr float kMinimumStart = 100000.0f;  // above every mean of a 0..1 picture

using CFloatBuffer = std::unique_ptr<float, decltype(&std::free)>;

CFloatBuffer AllocateFloats(size_t count)
{
    return CFloatBuffer(static_cast<float *>(MP_Malloc(count * sizeof(float))), &std::free);
}

// The bitmap may be larger than the record but not smaller, since rows are later written through
// raw scan line pointers.
bool IsUsableBitmap(FIBITMAP *bitmap, int width, int height)
{
    return FreeImage_HasPixels(bitmap) && FreeImage_GetImageType(bitmap) == FIT_RGBF
        && FreeImage_GetWidth(bitmap) >= static_cast<unsigned>(width)
        && FreeImage_GetHeight(bitmap) >= static_cast<unsigned>(height);
}

float *ScanLineOfRow(FIBITMAP *bitmap, int height, int y)
{
    return reinterpret_cast<float *>(FreeImage_GetScanLine(bitmap, height - 1 - y));
}

// The exposure's weights of one row, normalised per pixel: weights[x] holds
// the weight and sums[x] the reciprocal of the pixel's total. A total of 0
// gives the picture weight 1.
void RowWeights(const MP_HDR_DATA &data, int y, float *weights, float *sums)
{
    const size_t offset = static_cast<size_t>(y) * static_cast<size_t>(data.width);
    const uint16_t *automatic = data.aweight[0] ? data.aweight[0] + offset : nullptr;
    const int16_t *manual = data.mweight[0] ? data.mweight[0] + offset : nullptr;
    for (int x = 0; x < data.width; ++x) {
        float w = 0.0f;
        if (automatic && manual) {
            // The signed offset is shifted to a table index, -32768 becoming 0. Automatic 1000
            // with entry -600 gives -200, which is held to 0 and so ends as weight 1.
            const int combined = automatic[x] + 2 * MP_mwtemp_table[manual[x] + 32768];
            w = MP_max(0.0f, static_cast<float>(combined) * MP_INV65535);
        }
        if (w > 0.0f) {
            weights[x] = w;
            sums[x] = 1.0f / w;
        } else {
            weights[x] = 1.0f;
            sums[x] = 1.0f;
        }
    }
}

} // namespace

// Returns 0 on success and -1 for an unusable record or bitmap or a failed allocation. The stretch
// uses the means of the requested rows only, so splitting a picture over several calls can stretch
// each part differently.
int MP_UI_calcHDRfusionIntegralf32toFiBitmap(MP_HDR_DATA *data, int firstRow, int endRow, int category)
{
    if (!data || !data->fibitmap || data->width < 0 || data->height < 0
        || !IsUsableBitmap(data->fibitmap, data->width, data->height))
        return -1;

    const int width = data->width;
    const int height = data->height;
    const int first = std::max(firstRow, 0);
    // A zero width empties the row range, so both passes are skipped.
    const int end = width > 0 ? std::min(endRow, height) : first;
    const size_t rowValues = static_cast<size_t>(width) * 3;

    // Taken before anything is written, so a failure leaves the bitmap as it was.
    const uint16_t *picture = data->exposure[0];
    // At least one pixel is requested, because a zero-byte allocation may return null and would
    // look like a failure.
    const size_t rowPixels = static_cast<size_t>(std::max(width, 1));
    CFloatBuffer weights = AllocateFloats(2 * rowPixels); // the exposure's weights, then the sums
    CFloatBuffer row = AllocateFloats(3 * rowPixels);
    if (!weights || !row)
        return -1;
    float *sums = weights.get() + rowPixels;

    const float gamma = MP_UI_GetHDRGammaValue();
    float minimum = kMinimumStart;
    float maximum = 0.0f;

    for (int y = first; y < end; ++y) {
        if (y % kProgressRows == 0)
            C_AddMessage(category, 0.4f * static_cast<float>(y) / static_cast<float>(height));
        float *out = row.get();
        if (picture) {
            float *const weight = weights.get();
            RowWeights(*data, y, weight, sums);
            const uint16_t *s = picture + static_cast<size_t>(y) * rowValues;
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    out[x * 3 + c] = static_cast<float>(s[x * 3 + c]) * MP_INV65535 * weight[x] * sums[x];
        } else {
            std::fill(out, out + rowValues, 0.0f);
        }
        for (int x = 0; x < width; ++x) {
            const float mean = (out[x * 3] + out[x * 3 + 1] + out[x * 3 + 2]) / 3.0f;
            minimum = MP_min(minimum, mean);
            maximum = MP_max(maximum, mean);
        }
        std::memcpy(ScanLineOfRow(data->fibitmap, height, y), out, rowValues * sizeof(float));
    }

    // Equal means (or no rows) leave nothing to stretch: the values are kept.
    const float range = maximum - minimum;
    float scale = range > 0.0f ? 1.0f / range : 0.0f;
    // The negated test also catches NaN, and the finite test a range so small that its reciprocal
    // overflows. With no rows the range is 0 - 100000, which lands here too.
    if (!(range > 0.0f) || !std::isfinite(scale)) {
        minimum = 0.0f;
        scale = 1.0f;
    }
    C_AddMessage(category, 0.25f);

    for (int y = first; y < end; ++y) {
        if (y % kProgressRows == 0)
            C_AddMessage(category, 0.4f + 0.4f * static_cast<float>(y) / static_cast<float>(height));
        float *v = ScanLineOfRow(data->fibitmap, height, y);
        // The range comes from pixel means, so single channels can fall outside 0..1. With means
        // from 0.2 to 0.6 the scale is 2.5, and a channel of 0 becomes -0.5, raised to 0 before
        // the power; values above 1 are kept.
        for (size_t i = 0; i < rowValues; ++i)
            v[i] = MP_pow(MP_max(0.0f, (v[i] - minimum) * scale), gamma);
    }
    C_AddMessage(category, 0.8f);
    return 0;
}
