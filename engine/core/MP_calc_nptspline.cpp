#include "engine/core/MP_calc_nptspline.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// --- spline -----------------------------------------------------------------

// Arrays are indexed 1..n, as the solver's recurrences are written.
constexpr int kSplineArray = MP_NPTSPLINE_MAX_POINTS + 1;

constexpr float kMinPointGap = 0.001f;
// Points typed a thousandth apart (0.5 and 0.501) lie a hair less than 0.001
// apart in float; they must stay where they are, so only clearly closer
// points are moved. The six-point tone curves use the same rule.
constexpr float kPointGapTolerance = 0.000999f;

// Zero pivots and zero intervals are replaced by this, as the curves the
// operators were tuned with did.
constexpr float kZeroReplacement = 0.001f;

// The single-precision value of the decimal the tuned curves were built with;
// not 1/3.
constexpr float kThird = 0.333333f;

// Copies the points into X and Y (1-based), sorted by x and kept apart.
// False when a coordinate is not finite or the points cannot be kept apart in
// float (x of a magnitude where 0.001 no longer moves them).
bool PreparePoints(int n, const float *x, const float *y, float *X, float *Y)
{
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i]))
            return false;
    }
    for (int i = 1; i <= n; ++i) {
        const float xi = x[i - 1];
        const float yi = y[i - 1];
        int j = i;
        for (; j > 1 && X[j - 1] > xi; --j) {
            X[j] = X[j - 1];
            Y[j] = Y[j - 1];
        }
        X[j] = xi;
        Y[j] = yi;
    }
    for (int i = 2; i <= n; ++i) {
        if (X[i] - X[i - 1] < kPointGapTolerance)
            X[i] = X[i - 1] + kMinPointGap;
        if (!(X[i] > X[i - 1]) || !std::isfinite(X[i]))
            return false;
    }
    return true;
}

// --- noise estimate -----------------------------------------------------------

constexpr int kMaxNoiseParts = 32;

// The estimate runs inside operators (the optimizer), so it keeps its own
// task block and never touches the operator's.
struct SNoiseBlock
{
    int width = 0;
    int height = 0;
    int step = 1;
    const uint16_t *picture = nullptr;
    int64_t *sums = nullptr;
};

SNoiseBlock s_noiseBlock;

inline int ChannelSum(const uint16_t *pixel) { return pixel[0] + pixel[1] + pixel[2]; }

} // namespace

int MP_CubicNPtSplineTable(int count, float *table, int n, const float *x, const float *y, float x0, float x1)
{
    if (count < 0 || !table || !x || !y || n < 2 || n > MP_NPTSPLINE_MAX_POINTS || !std::isfinite(x0)
        || !std::isfinite(x1))
        return -1;

    float X[kSplineArray];
    float Y[kSplineArray];
    if (!PreparePoints(n, x, y, X, Y))
        return -1;

    float h[kSplineArray];
    float alpha[kSplineArray];
    float l[kSplineArray];
    float mu[kSplineArray];
    float z[kSplineArray];
    float b[kSplineArray];
    float c[kSplineArray];
    float d[kSplineArray];

    for (int i = 1; i <= n - 1; ++i)
        h[i] = X[i + 1] - X[i];
    for (int i = 2; i <= n - 1; ++i)
        alpha[i] = 3.0f * (Y[i + 1] * h[i - 1] - Y[i] * (X[i + 1] - X[i - 1]) + Y[i - 1] * h[i])
                 / (h[i - 1] * h[i]);

    l[1] = 1.0f;
    mu[1] = 0.0f;
    z[1] = 0.0f;
    for (int i = 2; i <= n - 1; ++i) {
        l[i] = 2.0f * (X[i + 1] - X[i - 1]) - h[i - 1] * mu[i - 1];
        if (l[i] == 0.0f)
            l[i] = kZeroReplacement;
        mu[i] = h[i] / l[i];
        z[i] = (alpha[i] - h[i - 1] * z[i - 1]) / l[i];
    }

    z[n] = 0.0f;
    c[n] = 0.0f;
    for (int j = n - 1; j >= 1; --j) {
        c[j] = z[j] - mu[j] * c[j + 1];
        if (h[j] == 0.0f)
            h[j] = kZeroReplacement;
        b[j] = (Y[j + 1] - Y[j]) / h[j] - kThird * h[j] * (2.0f * c[j] + c[j + 1]);
        d[j] = kThird * (c[j + 1] - c[j]) / h[j];
    }

    const float delta = (x1 - x0) / static_cast<float>(count);
    float xs = x0;
    int j = 1;
    for (int k = 0; k <= count; ++k) {
        while (j < n - 1 && xs >= X[j + 1])
            ++j;
        const float t = xs - X[j];
        const float v = ((d[j] * t + c[j]) * t + b[j]) * t + Y[j];
        table[k] = v > 0.0f ? v : 0.0f;
        xs += delta;
    }
    return 0;
}

void MP_task_CalcOptimizeDeNoiseValue(TaskFuncParams params)
{
    const auto &block = *static_cast<const SNoiseBlock *>(params.block);
    const int s = block.step;
    const int w = block.width;
    const size_t rowLength = static_cast<size_t>(w) * 3;

    // Centre rows lie on one grid 1, 1 + s, 1 + 2s, ... over the whole
    // picture, whatever the range, so the estimate never depends on how many
    // tasks cut the rows.
    int y = std::max(1, params.First());
    const int offset = (y - 1) % s;
    if (offset != 0)
        y += s - offset;
    const int yEnd = std::min(params.End(), block.height - 1);

    int64_t sum = 0;
    for (; y < yEnd; y += s) {
        const uint16_t *above = block.picture + static_cast<size_t>(y - 1) * rowLength;
        const uint16_t *row = above + rowLength;
        const uint16_t *below = row + rowLength;
        for (int x = 1; x < w - 1; x += s) {
            const size_t l = static_cast<size_t>(x - 1) * 3;
            const size_t m = l + 3;
            const size_t r = m + 3;
            const int n = ChannelSum(above + l) - 2 * ChannelSum(above + m) + ChannelSum(above + r)
                        - 2 * ChannelSum(row + l) + 4 * ChannelSum(row + m) - 2 * ChannelSum(row + r)
                        + ChannelSum(below + l) - 2 * ChannelSum(below + m) + ChannelSum(below + r);
            sum += std::abs(n);
        }
    }
    block.sums[params.PartIndex()] = sum;
}

float MP_UI_CalcOptimizeDeNoiseValue(int width, int height, const uint16_t *rgb48, int step)
{
    if (!rgb48 || width <= 0 || height <= 0)
        return 0.0f;
    CEngineLocker lock;
    const double start = MP_UI_GetActualTime();
    const int s = std::max(1, step);
    const int parts = std::min(MP_UI_GetIdealThreadCount(), kMaxNoiseParts);

    int64_t sums[kMaxNoiseParts] = {};
    s_noiseBlock.width = width;
    s_noiseBlock.height = height;
    s_noiseBlock.step = s;
    s_noiseBlock.picture = rgb48;
    s_noiseBlock.sums = sums;
    MP_RunPartStage(MP_task_CalcOptimizeDeNoiseValue, MP_MakeTaskParams(&s_noiseBlock, nullptr), height, parts);

    int64_t total = 0;
    for (int part = 0; part < parts; ++part)
        total += sums[part];

    // Immerkaer's normaliser 6 (W - 2)(H - 2) in sampled centres, as the
    // optimizer's strengths were tuned with it. A picture too small for it
    // has no estimate.
    const int64_t D = (6 * static_cast<int64_t>((width - 2) / s) - 12) * static_cast<int64_t>((height - 2) / s - 2);
    float sigma = 0.0f;
    if (D > 0)
        sigma = static_cast<float>(total) * 0.33333f * (1.0f / 65535.0f) * 1.2533141f / static_cast<float>(D);

    if (MP_UI_GetShowExecuteKernelOutput() && MP_UI_GetAnimMode() != 1)
        std::printf("%11.4f ms Estimate DeNoise - %f\r\n", MP_UI_CalcTimeDifference(start), static_cast<double>(sigma));
    return 10.0f * sigma;
}
