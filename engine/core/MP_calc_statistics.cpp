#include "engine/core/MP_calc_statistics.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_temperature.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// The statistics run in the middle of operators, so their tasks read this
// block instead of the operators' one.
struct SStatisticsBlock
{
    const uint16_t *picture = nullptr;
    int width = 0;
    int height = 0;
    uint64_t *sums = nullptr; // one group of sums per part, at the part number
};

SStatisticsBlock s_block;

constexpr int kChannelSums = 3;   // red, green, blue
constexpr int kBalanceSums = 4;   // red, green and blue weighted by mid-tone weight, and the weights
constexpr int kMaxBalanceParts = 64;

// A size handed over as a float: truncated, with anything below 1 (or NaN)
// as 0 and anything beyond the int range cut to it.
int PictureSize(float value)
{
    if (!(value >= 1.0f))
        return 0;
    if (value >= 2147483520.0f) // the largest float below 2^31
        return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

const uint16_t *Row(const uint16_t *picture, int width, int y)
{
    return picture + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
}

// Samples of a fourth of the rows and columns, as the sampled measurements
// take them: ceil(n / 4).
int64_t QuarterSamples(int n) { return (static_cast<int64_t>(n) + 3) / 4; }

// Exact channel sums of the rows first..end-1, added to sums[0..2]. Stretches
// of 65,536 pixels cannot overflow 32 bits, which the compiler vectorises
// better than 64-bit sums.
void AddChannelSums(const uint16_t *picture, int width, int first, int end, uint64_t *sums)
{
    constexpr int kStretch = 65536;
    for (int y = first; y < end; ++y) {
        const uint16_t *row = Row(picture, width, y);
        for (int x0 = 0; x0 < width; x0 += kStretch) {
            const int x1 = std::min(width, x0 + kStretch);
            uint32_t r = 0, g = 0, b = 0;
            for (const uint16_t *s = row + static_cast<size_t>(x0) * 3, *e = row + static_cast<size_t>(x1) * 3;
                 s < e; s += 3) {
                r += s[0];
                g += s[1];
                b += s[2];
            }
            sums[0] += r;
            sums[1] += g;
            sums[2] += b;
        }
    }
}

// Weighted mean of exact channel sums over width x height pixels, 0..1.
float MeanLuminanceFromSums(const uint64_t *sums, int width, int height)
{
    float wr, wg, wb;
    MP_UI_GetLuminanzConvRGB(&wr, &wg, &wb);
    const double weighted = wr * static_cast<double>(sums[0]) + wg * static_cast<double>(sums[1])
                          + wb * static_cast<double>(sums[2]);
    const double pixels = static_cast<double>(width) * static_cast<double>(height);
    return MP_clamp(static_cast<float>(weighted / 65535.0 / pixels), 0.0f, 1.0f);
}

// Mid-tone weighted colour sums for the luminance weights. With
// S = R + G + B, the weight 1.5 - |S / 65,535 - 1.5| is kept as the integer
// 196,605 - |2S - 196,605| (the weight x 131,070), so the sums are exact and
// independent of the order in which samples and parts are added.
void AddBalanceSums(const uint16_t *picture, int width, int firstRow, int endRow, int step, uint64_t *sums)
{
    for (int y = firstRow; y < endRow; y += step) {
        const uint16_t *row = Row(picture, width, y);
        for (int x = 0; x < width; x += step) {
            const uint16_t *s = row + static_cast<size_t>(x) * 3;
            const int twiceSum = 2 * (s[0] + s[1] + s[2]);
            const uint64_t weight = static_cast<uint64_t>(196605 - std::abs(twiceSum - 196605));
            sums[0] += s[0] * weight;
            sums[1] += s[1] * weight;
            sums[2] += s[2] * weight;
            sums[3] += weight;
        }
    }
}

// Turns the balance sums into luminance weights and makes them current.
void SetWeightsFromBalanceSums(const uint64_t *sums)
{
    float r = 0.0f, g = 0.0f, b = 0.0f;
    if (sums[3] > 0) {
        // The channel shares of the weighted mean colour, as fractions of 65,535.
        const double scale = 1.0 / (65535.0 * static_cast<double>(sums[3]));
        r = static_cast<float>(static_cast<double>(sums[0]) * scale);
        g = static_cast<float>(static_cast<double>(sums[1]) * scale);
        b = static_cast<float>(static_cast<double>(sums[2]) * scale);
    }
    float s = MP_max(0.001f, r + g + b);
    r /= s;
    g /= s;
    b /= s;

    // Flattening: a balanced picture would give equal weights, which treat
    // the channels alike; the power moves the weights toward the dominant
    // channel until one share falls to 0.2.
    for (int round = 0; round < 100 && r > 0.2f && g > 0.2f && b > 0.2f; ++round) {
        r = MP_pow(r, 1.01f);
        g = MP_pow(g, 1.01f);
        b = MP_pow(b, 1.01f);
        s = MP_max(0.001f, r + g + b);
        r /= s;
        g /= s;
        b /= s;
    }

    float t = r + g + b;
    if (t > 1.0f) {
        r /= t;
        g /= t;
        b /= t;
        t = r + g + b;
    }
    if (t > 0.95f && t <= 1.0f)
        MP_UI_SetLuminanzConvRGB(r, g, b);
    else
        MP_UI_SetLuminanzConvRGB(1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f);
}

} // namespace

// --- mean luminance ----------------------------------------------------------

namespace {

// The sampled rows of the quarter-sample mean: every fourth pixel of sampled
// row k (picture row 4 k), its weighted values summed in integers, so that
// the total is the same whichever rows a task sums.
struct SQuarterLuminance
{
    const uint16_t *picture = nullptr;
    int width = 0;
    int64_t iwr = 0;
    int64_t iwg = 0;
    int64_t iwb = 0;
    int64_t *rowTotals = nullptr;

    SQuarterLuminance(const uint16_t *p, int w)
        : picture(p)
        , width(w)
    {
        float wr, wg, wb;
        MP_UI_GetLuminanzConvRGB(&wr, &wg, &wb);
        iwr = static_cast<int>(wr * 256.0f);
        iwg = static_cast<int>(wg * 256.0f);
        iwb = static_cast<int>(wb * 256.0f);
    }
    int64_t RowTotal(int k) const
    {
        const uint16_t *row = Row(picture, width, 4 * k);
        int64_t total = 0;
        for (int x = 0; x < width; x += 4) {
            const uint16_t *s = row + static_cast<size_t>(x) * 3;
            total += (iwr * s[0] + iwg * s[1] + iwb * s[2]) >> 8;
        }
        return total;
    }
};

float QuarterMean(int64_t total, int w, int h)
{
    const double samples = static_cast<double>(QuarterSamples(w) * QuarterSamples(h));
    return MP_clamp(static_cast<float>(static_cast<double>(total) / 65536.0 / samples), 0.0f, 1.0f);
}

void quarterLuminanceRows(TaskFuncParams params)
{
    const auto &block = *static_cast<const SQuarterLuminance *>(params.block);
    for (int k = params.First(); k < params.End(); ++k)
        block.rowTotals[k] = block.RowTotal(k);
}

} // namespace

float MP_UI_GetAverageLuminance(const uint16_t *picture, float width, float height)
{
    const int w = PictureSize(width);
    const int h = PictureSize(height);
    if (!picture || w < 1 || h < 1)
        return 0.0f;
    const SQuarterLuminance block(picture, w);
    int64_t total = 0;
    for (int k = 0; k < QuarterSamples(h); ++k)
        total += block.RowTotal(k);
    return QuarterMean(total, w, h);
}

float MP_BS_GetAverageLuminance(const uint16_t *picture, float width, float height)
{
    const int w = PictureSize(width);
    const int h = PictureSize(height);
    if (!picture || w < 1 || h < 1)
        return 0.0f;
    const int rows = static_cast<int>(QuarterSamples(h));
    std::vector<int64_t> rowTotals(static_cast<size_t>(rows), 0);
    SQuarterLuminance block(picture, w);
    block.rowTotals = rowTotals.data();
    // A beside stage hands every row to its task, also under a cancel
    // request, so the mean never depends on one.
    MP_RunRowStageBeside(quarterLuminanceRows, MP_MakeTaskParams(&block, nullptr), rows);
    int64_t total = 0;
    for (int64_t rowTotal : rowTotals)
        total += rowTotal;
    return QuarterMean(total, w, h);
}

float MP_UI_GetAverageLuminanceFull(const uint16_t *picture, float width, float height)
{
    const int w = PictureSize(width);
    const int h = PictureSize(height);
    if (!picture || w < 1 || h < 1)
        return 0.0f;
    uint64_t sums[kChannelSums] = {};
    AddChannelSums(picture, w, 0, h, sums);
    return MeanLuminanceFromSums(sums, w, h);
}

void MP_task_GetAverageLuminanceFull(TaskFuncParams params)
{
    const auto &block = *static_cast<const SStatisticsBlock *>(params.block);
    uint64_t *sums = block.sums + static_cast<size_t>(params.PartIndex()) * kChannelSums;
    AddChannelSums(block.picture, block.width, params.First(), params.End(), sums);
}

float MP_MT_GetAverageLuminanceFull(const uint16_t *picture, float width, float height)
{
    const int w = PictureSize(width);
    const int h = PictureSize(height);
    if (!picture || w < 1 || h < 1)
        return 0.0f;

    CEngineLocker lock;
    const int parts = MP_UI_GetIdealThreadCount();
    const size_t bytes = static_cast<size_t>(parts) * kChannelSums * sizeof(uint64_t);
    auto *partSums = static_cast<uint64_t *>(MP_Malloc(bytes));
    if (!partSums)
        return 0.0f;
    std::memset(partSums, 0, bytes);

    s_block.picture = picture;
    s_block.width = w;
    s_block.height = h;
    s_block.sums = partSums;
    MP_RunPartStage(MP_task_GetAverageLuminanceFull, MP_MakeTaskParams(&s_block, nullptr), h, parts);

    uint64_t sums[kChannelSums] = {};
    for (int part = 0; part < parts; ++part)
        for (int c = 0; c < kChannelSums; ++c)
            sums[c] += partSums[static_cast<size_t>(part) * kChannelSums + c];
    std::free(partSums);
    s_block = SStatisticsBlock();
    return MeanLuminanceFromSums(sums, w, h);
}

// --- darkest and brightest luminance -----------------------------------------

namespace {

// The luminance range in 32-bit lanes, for weights whose luminance stays
// below 2^31 (non-negative, summing to at most 32,767): the same sums as in
// 64 bits.
MP_HOT_TASK void MinMaxLuminance32(const uint16_t *picture, int w, int h, int32_t iwr, int32_t iwg, int32_t iwb,
                                   int64_t *lo, int64_t *hi)
{
    int32_t low = std::numeric_limits<int32_t>::max();
    int32_t high = 0;
    for (int y = 0; y < h; ++y) {
        const uint16_t *s = Row(picture, w, y);
        for (int x = 0; x < w; ++x) {
            const int32_t lum = iwr * s[3 * x] + iwg * s[3 * x + 1] + iwb * s[3 * x + 2];
            low = std::min(low, lum);
            high = std::max(high, lum);
        }
    }
    *lo = std::min<int64_t>(*lo, low);
    *hi = std::max<int64_t>(*hi, high);
}

} // namespace

void MP_AddLuminanceRange(const uint16_t *picture, int width, int first, int end, MP_LuminanceRange *range)
{
    if (!picture || first >= end || width <= 0)
        return;
    float wr, wg, wb;
    MP_UI_GetLuminanzConvRGB(&wr, &wg, &wb);
    const int64_t iwr = static_cast<int>(wr * 16384.0f);
    const int64_t iwg = static_cast<int>(wg * 16384.0f);
    const int64_t iwb = static_cast<int>(wb * 16384.0f);
    const uint16_t *rows = Row(picture, width, first);
    const int h = end - first;
    if (iwr >= 0 && iwg >= 0 && iwb >= 0 && iwr + iwg + iwb <= 32767) {
        MinMaxLuminance32(rows, width, h, static_cast<int32_t>(iwr), static_cast<int32_t>(iwg),
                          static_cast<int32_t>(iwb), &range->lo, &range->hi);
        return;
    }
    for (int y = 0; y < h; ++y) {
        const uint16_t *s = Row(rows, width, y);
        for (int x = 0; x < width; ++x, s += 3) {
            const int64_t lum = iwr * s[0] + iwg * s[1] + iwb * s[2];
            range->lo = std::min(range->lo, lum);
            range->hi = std::max(range->hi, lum);
        }
    }
}

void MP_LuminanceRangeFractions(const MP_LuminanceRange &range, float *minimum, float *maximum)
{
    constexpr float kFullScale = 1073725440.0f; // 65,535 x 16,384
    if (minimum)
        *minimum = static_cast<float>(range.lo) / kFullScale;
    if (maximum)
        *maximum = static_cast<float>(range.hi) / kFullScale;
}

void MP_UI_GetMinMaxLuminance(const uint16_t *picture, float *minimum, float *maximum, float width, float height)
{
    MP_LuminanceRange range;
    MP_AddLuminanceRange(picture, PictureSize(width), 0, PictureSize(height), &range);
    MP_LuminanceRangeFractions(range, minimum, maximum);
}

// --- white balance ----------------------------------------------------------

void MP_GetWhiteValueFromPicture(const uint16_t *picture, float *r, float *g, float *b, float width, float height)
{
    const int w = PictureSize(width);
    const int h = PictureSize(height);

    float mean[kChannelSums];
    std::fill(mean, mean + kChannelSums, std::numeric_limits<float>::quiet_NaN());
    if (picture && w >= 1 && h >= 1) {
        uint64_t sums[kChannelSums] = {};
        for (int y = 0; y < h; y += 4) {
            const uint16_t *row = Row(picture, w, y);
            for (int x = 0; x < w; x += 4) {
                const uint16_t *s = row + static_cast<size_t>(x) * 3;
                sums[0] += s[0];
                sums[1] += s[1];
                sums[2] += s[2];
            }
        }
        const double samples = static_cast<double>(QuarterSamples(w) * QuarterSamples(h));
        for (int c = 0; c < kChannelSums; ++c)
            mean[c] = static_cast<float>(static_cast<double>(sums[c]) / 65535.0 / samples);
    }
    if (r)
        *r = mean[0];
    if (g)
        *g = mean[1];
    if (b)
        *b = mean[2];
}

void MP_UI_GetWhiteValue(const uint16_t *picture, float *r, float *g, float *b, float temperature, float width,
                         float height)
{
    if (!(temperature < 0.0f)) {
        MP_UI_GetRGBFromTemperatur(r, g, b, temperature);
        return;
    }
    float mean[kChannelSums];
    MP_GetWhiteValueFromPicture(picture, &mean[0], &mean[1], &mean[2], width, height);
    float *out[kChannelSums] = {r, g, b};
    for (int c = 0; c < kChannelSums; ++c)
        if (out[c])
            *out[c] = static_cast<float>(static_cast<double>(mean[c]) * static_cast<double>(mean[c]));
}

// --- border colour -------------------------------------------------------------

void MP_UI_GetBorderColorFromBuffer(int width, int height, const uint32_t *argb, uint8_t *r, uint8_t *g, uint8_t *b)
{
    int64_t sums[kChannelSums] = {};
    int64_t count = 0;
    auto add = [&](int x, int y) {
        const uint32_t pixel = argb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
        sums[0] += (pixel >> 16) & 0xFF;
        sums[1] += (pixel >> 8) & 0xFF;
        sums[2] += pixel & 0xFF;
        ++count;
    };

    if (argb && width > 0 && height > 0) {
        const int bandColumns = std::min(width / 25, 10);
        const int bandRows = std::min(height / 25, 10);
        for (int band = 0; band < bandRows; ++band)
            for (int x = 0; x < width; x += 4) {
                add(x, band);
                add(x, height - 1 - band);
            }
        for (int band = 0; band < bandColumns; ++band)
            for (int y = 0; y < height; y += 4) {
                add(band, y);
                add(width - 1 - band, y);
            }
    }

    uint8_t colour[kChannelSums] = {MP_DEFAULT_BORDER_GREY, MP_DEFAULT_BORDER_GREY, MP_DEFAULT_BORDER_GREY};
    if (count > 0)
        for (int c = 0; c < kChannelSums; ++c)
            colour[c] = static_cast<uint8_t>(sums[c] / count);
    if (r)
        *r = colour[0];
    if (g)
        *g = colour[1];
    if (b)
        *b = colour[2];
}

// --- luminance weights from the picture ------------------------------------

void MP_task_SetLuminanceRGBFromBuffer(TaskFuncParams params)
{
    const auto &block = *static_cast<const SStatisticsBlock *>(params.block);
    uint64_t *sums = block.sums + static_cast<size_t>(params.PartIndex()) * kBalanceSums;
    // Every even row, whichever part it falls into, so the samples do not
    // depend on where the parts begin.
    const int first = params.First() + (params.First() & 1);
    AddBalanceSums(block.picture, block.width, first, params.End(), 2, sums);
}

void MP_UI_SetLuminanceRGBFromBuffer(const uint16_t *picture, int width, int height, int threaded)
{
    if (!picture) {
        MP_UI_SetLuminanzConvRGB(1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f);
        return;
    }

    uint64_t sums[kBalanceSums] = {};
    if (width > 0 && height > 0) {
        if (!threaded) {
            AddBalanceSums(picture, width, 0, height, 4, sums);
        } else {
            CEngineLocker lock;
            const int parts = std::min(MP_UI_GetIdealThreadCount(), kMaxBalanceParts);
            uint64_t partSums[kMaxBalanceParts * kBalanceSums] = {};
            s_block.picture = picture;
            s_block.width = width;
            s_block.height = height;
            s_block.sums = partSums;
            MP_RunPartStage(MP_task_SetLuminanceRGBFromBuffer, MP_MakeTaskParams(&s_block, nullptr), height, parts);
            s_block = SStatisticsBlock();
            for (int part = 0; part < parts; ++part)
                for (int c = 0; c < kBalanceSums; ++c)
                    sums[c] += partSums[part * kBalanceSums + c];
        }
    }
    SetWeightsFromBalanceSums(sums);
}
