#include "engine/series/MP_calc_mtb.h"

#include "engine/series/MP_calc_luminance14.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kBins = 16384;
constexpr int kTopBin = kBins - 1;
constexpr float kBinScale = 1.0f / 16383.0f;

// The three brightness quantiles of a bitmap, in percent of the counted pixels.
struct SQuantiles
{
    int percent[3];
};

using SLuminanceWeights = MP_Luminance14Weights;
using SHistogram = MP_Luminance14Histogram;

// Walks the cumulative histogram for the quantiles percent[k] of n pixels
// and turns the chosen bins into levels and code boundaries. A search that
// reaches the top bin fails: its level and all later ones become 1.0 with
// boundary 16,383, so only the top bin gets the top code.
void FindLevels(const SHistogram &histogram, int64_t n, const SQuantiles &quantiles, float levels[3], int boundaries[3])
{
    int bin = 0;
    uint64_t cumulative = histogram[0];
    bool failed = false;
    for (int k = 0; k < 3; ++k) {
        // 64-bit products: the two-level bitmap counts every pixel, and
        // 95 x N leaves 32 bits above 22.6 million pixels.
        const uint64_t target = static_cast<uint64_t>(quantiles.percent[k] * n / 100);
        while (!failed && cumulative <= target) {
            if (++bin >= kTopBin) {
                failed = true;
                break;
            }
            cumulative += histogram[bin];
        }
        if (failed) {
            levels[k] = 1.0f;
            boundaries[k] = kTopBin;
            continue;
        }
        // Computed in single precision: for 1,024 bins the boundary is one
        // below the bin (bin 1,025 gives 1,024), and the bitmaps depend on it.
        levels[k] = static_cast<float>(bin) * kBinScale;
        boundaries[k] = static_cast<int>(levels[k] * 16383.0f);
    }
}

void StoreLevels(const float levels[3], float *first, float *second, float *third)
{
    if (first)
        *first = levels[0];
    if (second)
        *second = levels[1];
    if (third)
        *third = levels[2];
}

// Code of every pixel through a table of all luminance values.
void WriteCodes(const uint16_t *picture, uint8_t *bitmap, int width, int height, const SLuminanceWeights &w,
                const std::array<uint8_t, kBins> &codes)
{
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    const uint16_t *s = picture;
    for (size_t i = 0; i < pixels; ++i, s += 3)
        bitmap[i] = codes[MP_Luminance14(s, w)];
}

// The common walk of both bitmaps: histogram on the sampling grid, levels,
// code table (boundaries[k] starts the codes of step k + 1, capped at
// topCode), codes of all pixels.
void BuildBitmap(const uint16_t *picture, uint8_t *bitmap, int width, int height, int sx, int sy,
                 const SQuantiles &quantiles, const int codeSteps[3], float *first, float *second, float *third)
{
    if (!picture || !bitmap || width < 1 || height < 1)
        return;
    const SLuminanceWeights w = MP_CurrentLuminance14Weights();
    SHistogram histogram;
    const int64_t n = MP_FillLuminance14Histogram(picture, width, height, sx, sy, w, histogram);

    float levels[3];
    int boundaries[3];
    FindLevels(histogram, n, quantiles, levels, boundaries);

    std::array<uint8_t, kBins> codes;
    for (int l = 0; l < kBins; ++l) {
        uint8_t code = 0;
        for (int k = 0; k < 3; ++k)
            if (l >= boundaries[k])
                code = static_cast<uint8_t>(codeSteps[k]);
        codes[l] = code;
    }
    WriteCodes(picture, bitmap, width, height, w, codes);
    StoreLevels(levels, first, second, third);
}

// --- box smoothing ---------------------------------------------------------

// Average of a window sum: the shift of the 4-sample window, or the
// fixed-point factor 2^20 / (2m) of the general window.
struct SShiftNorm
{
    int operator()(int sum) const { return sum >> 2; }
};
struct SFactorNorm
{
    int64_t factor;
    int operator()(int sum) const { return static_cast<int>((sum * factor) >> 20); }
};

// Separable box over offsets -m + 1 .. m with clamped edges, floored after
// each pass: bitmap to scratch by rows, scratch back to bitmap by columns
// through one row of running column sums. Both passes keep running sums:
// the entering sample is added, the leaving one subtracted.
template<class Norm>
void SmoothBox(int m, int width, int height, uint8_t *bitmap, uint8_t *scratch, Norm norm)
{
    if (!bitmap || !scratch || width < 2 || height < 2 || m < 1)
        return;
    auto *columnSums = static_cast<int *>(MP_Malloc(static_cast<size_t>(width) * sizeof(int)));
    if (!columnSums)
        return;
    const size_t stride = static_cast<size_t>(width);

    for (int y = 0; y < height; ++y) {
        const uint8_t *in = bitmap + static_cast<size_t>(y) * stride;
        uint8_t *out = scratch + static_cast<size_t>(y) * stride;
        int sum = 0;
        for (int d = -m + 1; d <= m; ++d)
            sum += in[std::clamp(d, 0, width - 1)];
        for (int x = 0; x < width; ++x) {
            out[x] = static_cast<uint8_t>(norm(sum));
            sum += in[std::min(x + m + 1, width - 1)] - in[std::max(x - m + 1, 0)];
        }
    }

    std::memset(columnSums, 0, static_cast<size_t>(width) * sizeof(int));
    for (int d = -m + 1; d <= m; ++d) {
        const uint8_t *in = scratch + static_cast<size_t>(std::clamp(d, 0, height - 1)) * stride;
        for (int x = 0; x < width; ++x)
            columnSums[x] += in[x];
    }
    for (int y = 0; y < height; ++y) {
        uint8_t *out = bitmap + static_cast<size_t>(y) * stride;
        const uint8_t *entering = scratch + static_cast<size_t>(std::min(y + m + 1, height - 1)) * stride;
        const uint8_t *leaving = scratch + static_cast<size_t>(std::max(y - m + 1, 0)) * stride;
        for (int x = 0; x < width; ++x) {
            out[x] = static_cast<uint8_t>(norm(columnSums[x]));
            columnSums[x] += entering[x] - leaving[x];
        }
    }
    std::free(columnSums);
}

// --- congruence ------------------------------------------------------------

uint64_t CountEqual(const uint8_t *a, const uint8_t *b, size_t bytes)
{
    uint64_t equal = 0;
    for (size_t i = 0; i < bytes; ++i)
        equal += a[i] == b[i];
    return equal;
}

// The threaded measure's task block.
struct SCongruenceBlock
{
    const uint8_t *a = nullptr;
    const uint8_t *b = nullptr;
    int width = 0;
    uint64_t *counts = nullptr; // one counter per row range
};

SCongruenceBlock s_block;

// Queues one task per row range that holds rows; an empty range (more
// threads than rows) adds no task and leaves its counter 0.
class CCongruenceQueuer : public IStageVisitor
{
public:
    explicit CCongruenceQueuer(TaskFuncParams params) : m_params(params) {}

    void Range(int first, int end) override
    {
        const int index = m_index++;
        if (end <= first)
            return;
        m_params.SetRange(first, end);
        m_params.SetPart(index);
        C_AddTask(MP_task_calcMTBcongruenceFull, m_params);
    }

private:
    TaskFuncParams m_params;
    int m_index = 0;
};

} // namespace

// --- bitmaps ---------------------------------------------------------------

void MP_convertToMTB(const uint16_t *picture, uint8_t *bitmap, int width, int height, float *level17,
                     float *level50, float *level83)
{
    MP_convertToMTB4(picture, bitmap, width, height, level17, level50, level83);
}

void MP_convertToMTB4(const uint16_t *picture, uint8_t *bitmap, int width, int height, float *level17,
                      float *level50, float *level83)
{
    // About 400 x 400 histogram samples; sides under 800 are counted fully.
    const int sx = MP_Luminance14Step(width);
    const int sy = MP_Luminance14Step(height);
    static constexpr SQuantiles kQuantiles{{17, 50, 83}};
    static constexpr int kCodes[3] = {1, 2, 3};
    BuildBitmap(picture, bitmap, width, height, sx, sy, kQuantiles, kCodes, level17, level50, level83);
}

void MP_convertToMTB2(const uint16_t *picture, uint8_t *bitmap, int width, int height, float *level17,
                      float *level50, float *level95)
{
    static constexpr SQuantiles kQuantiles{{17, 50, 95}};
    static constexpr int kCodes[3] = {0, 0, 1};
    BuildBitmap(picture, bitmap, width, height, 1, 1, kQuantiles, kCodes, level17, level50, level95);
}

// --- smoothing -------------------------------------------------------------

void MP_smoothMTB(int n, int width, int height, uint8_t *bitmap, uint8_t *scratch)
{
    if (n == 2 && width > 4 && height > 4)
        MP_smoothMTB4x4(width, height, bitmap, scratch);
    else
        MP_smoothMTBNxN(n, width, height, bitmap, scratch);
}

void MP_smoothMTB4x4(int width, int height, uint8_t *bitmap, uint8_t *scratch)
{
    SmoothBox(2, width, height, bitmap, scratch, SShiftNorm{});
}

void MP_smoothMTBNxN(int n, int width, int height, uint8_t *bitmap, uint8_t *scratch)
{
    // Sides below 2 pixels have no window of two samples: left unchanged.
    if (n <= 0 || width < 2 || height < 2)
        return;
    const int m = width <= n ? width - 1 : n;
    SmoothBox(m, width, height, bitmap, scratch, SFactorNorm{(int64_t(1) << 20) / (2 * m)});
}

// --- congruence ------------------------------------------------------------

float MP_calcMTBcongruence(const uint8_t *a, const uint8_t *b, int width, int height)
{
    if (!a || !b || width < 1 || height < 1)
        return 0.0f;
    // The share of equal samples: a perfect match is 1 whatever the sides.
    uint64_t equal = 0;
    uint64_t samples = 0;
    for (int y = 0; y < height; y += 4) {
        const size_t row = static_cast<size_t>(y) * static_cast<size_t>(width);
        const uint8_t *ra = a + row;
        const uint8_t *rb = b + row;
        for (int x = 0; x < width; x += 4) {
            equal += ra[x] == rb[x];
            ++samples;
        }
    }
    return static_cast<float>(equal) / static_cast<float>(samples);
}

float MP_calcMTBcongruenceFull(const uint8_t *a, const uint8_t *b, int width, int height)
{
    if (!a || !b || width < 1 || height < 1)
        return 0.0f;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    return static_cast<float>(static_cast<double>(CountEqual(a, b, pixels)) / static_cast<double>(pixels));
}

void MP_task_calcMTBcongruenceFull(TaskFuncParams params)
{
    const auto &block = *static_cast<const SCongruenceBlock *>(params.block);
    const size_t first = static_cast<size_t>(params.First()) * static_cast<size_t>(block.width);
    const size_t end = static_cast<size_t>(params.End()) * static_cast<size_t>(block.width);
    block.counts[params.PartIndex()] = CountEqual(block.a + first, block.b + first, end - first);
}

float MP_MT_calcMTBcongruenceFull(const uint8_t *a, const uint8_t *b, int width, int height)
{
    if (!a || !b || width < 1 || height < 1)
        return 0.0f;

    CEngineLocker lock;
    const int ranges = std::max(1, MP_UI_GetIdealThreadCount());
    const size_t bytes = static_cast<size_t>(ranges) * sizeof(uint64_t);
    auto *counts = static_cast<uint64_t *>(MP_Malloc(bytes));
    if (!counts)
        return 0.0f;
    std::memset(counts, 0, bytes);

    s_block.a = a;
    s_block.b = b;
    s_block.width = width;
    s_block.counts = counts;
    CCongruenceQueuer queuer(MP_MakeTaskParams(&s_block, nullptr));
    MP_SplitRowStage(height, ranges, queuer);
    C_WaitTasks();

    uint64_t equal = 0;
    for (int k = 0; k < ranges; ++k)
        equal += counts[k];
    std::free(counts);
    s_block = SCongruenceBlock();
    const double pixels = static_cast<double>(width) * static_cast<double>(height);
    return static_cast<float>(static_cast<double>(equal) / pixels);
}

float MP_UI_CalcImageCongruenceConstantSrc(const uint8_t *reference, uint8_t *scratch, uint8_t *bitmap,
                                           const uint16_t *picture, int width, int height)
{
    if (!reference || !bitmap || !picture)
        return 0.0f;
    MP_convertToMTB(picture, bitmap, width, height, nullptr, nullptr, nullptr);
    MP_smoothMTB(2, width, height, bitmap, scratch);
    return MP_calcMTBcongruenceFull(reference, bitmap, width, height);
}
