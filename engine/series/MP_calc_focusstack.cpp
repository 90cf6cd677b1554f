#include "engine/series/MP_calc_focusstack.h"

#include "engine/core/MP_calc_display.h"
#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/series/MP_calc_hdr.h"

#include <cstdlib>
#include <cstring>

namespace {

// The threshold base f (times p[3][0]) and the resolution exponent e of an
// operator, as CalcThresholdByResolution takes them.
struct SThresholdRule
{
    float base;
    float exponent;
};

constexpr SThresholdRule kLinRule{0.13f, 0.0f};
constexpr SThresholdRule kLumRule{0.29f, 0.01f};
constexpr SThresholdRule kRgbRule{0.32f, 0.05f};
constexpr SThresholdRule kVarRule{0.2f, 0.05f};
constexpr SThresholdRule kMseRule{0.05f, 0.45f};
constexpr SThresholdRule kMceRule{0.006f, 0.11f};
constexpr SThresholdRule kPyramidMseRule{0.08f, 0.45f};
constexpr SThresholdRule kPyramidMceRule{0.007f, 0.11f};

// Pixels of a w x h picture or map.
inline size_t PixelCount(int w, int h) { return static_cast<size_t>(w) * static_cast<size_t>(h); }

// The centre's brightness (R lumr + G lumg + B lumb) / 65535 in float, which
// rgb and var divide their measure by.
inline float FocusBrightness(const MP_Params *p, const uint16_t *px)
{
    return (static_cast<float>(px[0]) * p->lumr + static_cast<float>(px[1]) * p->lumg
            + static_cast<float>(px[2]) * p->lumb)
         / 65535.0f;
}

// The rows and columns next to (x, y), held to the picture: at the border the
// pixel itself (or its row or column) stands in for the missing neighbour.
struct SHeldNeighbours
{
    int up;
    int down;
    int left;
    int right;
};

inline SHeldNeighbours HeldNeighbours(int x, int y, int width, int height)
{
    return {y > 0 ? y - 1 : 0, y + 1 < height ? y + 1 : height - 1, x > 0 ? x - 1 : 0,
            x + 1 < width ? x + 1 : width - 1};
}

inline const uint16_t *PixelAt(const STaskParamsV *block, int x, int y)
{
    return block->source + (static_cast<size_t>(y) * static_cast<size_t>(block->width) + static_cast<size_t>(x)) * 3;
}

// ---------------------------------------------------------------------------
// Pre-passes

void FillLuminancePlane(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const MP_HDRLumWeights lum = MP_HDRLuminanceWeights(p, 16384.0f);
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = PixelAt(block, 0, y);
        uint16_t *out = block->lum_plane + PixelCount(block->width, y);
        for (int x = 0; x < block->width; ++x, s += 3)
            out[x] = static_cast<uint16_t>(lum.Of(s));
    }
}

// Runs measure(x, y) for every pixel of the task's rows into measure_plane,
// then fills each row's sums of four.
template <typename Measure>
void FillMeasurePlane(TaskFuncParams params, Measure &&measure)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int width = block->width;
    for (int y = params.First(); y < params.End(); ++y) {
        float *m = block->measure_plane + PixelCount(width, y);
        for (int x = 0; x < width; ++x)
            m[x] = measure(block, x, y);
        MP_HDRFillSum4Row(m, block->sum4_plane + PixelCount(width, y), width);
    }
}

// Sum over the 4 neighbours and the three channels of |neighbour - centre|,
// divided by 12 (integer division).
float RgbGradient(const STaskParamsV *block, int x, int y)
{
    const SHeldNeighbours n = HeldNeighbours(x, y, block->width, block->height);
    const uint16_t *c = PixelAt(block, x, y);
    const uint16_t *around[4] = {PixelAt(block, x, n.up), PixelAt(block, x, n.down), PixelAt(block, n.left, y),
                                 PixelAt(block, n.right, y)};
    int sum = 0;
    for (const uint16_t *q : around)
        for (int k = 0; k < 3; ++k)
            sum += std::abs(static_cast<int>(q[k]) - static_cast<int>(c[k]));
    return static_cast<float>(sum / 12);
}

// Mean absolute deviation of the luminances of the centre and its 4
// neighbours from their mean, both means in integer division.
float LuminanceDeviation(const STaskParamsV *block, const MP_HDRLumWeights &lum, int x, int y)
{
    const SHeldNeighbours n = HeldNeighbours(x, y, block->width, block->height);
    const int l[5] = {lum.Of(PixelAt(block, x, y)), lum.Of(PixelAt(block, x, n.up)),
                      lum.Of(PixelAt(block, x, n.down)), lum.Of(PixelAt(block, n.left, y)),
                      lum.Of(PixelAt(block, n.right, y))};
    const int mean = (l[0] + l[1] + l[2] + l[3] + l[4]) / 5;
    int deviation = 0;
    for (int v : l)
        deviation += std::abs(v - mean);
    return static_cast<float>(deviation / 5);
}

// Sum over the 4 neighbours and the three channels of (neighbour - centre)^2,
// in float (a square of a 16-bit difference does not fit an int).
float SquaredGradient(const STaskParamsV *block, int x, int y)
{
    const SHeldNeighbours n = HeldNeighbours(x, y, block->width, block->height);
    const uint16_t *c = PixelAt(block, x, y);
    const uint16_t *around[4] = {PixelAt(block, x, n.up), PixelAt(block, x, n.down), PixelAt(block, n.left, y),
                                 PixelAt(block, n.right, y)};
    float sum = 0.0f;
    for (const uint16_t *q : around)
        for (int k = 0; k < 3; ++k) {
            const float d = static_cast<float>(static_cast<int>(q[k]) - static_cast<int>(c[k]));
            sum += d * d;
        }
    return sum;
}

// sqrt(sum of t^3 / 12) over the 8 neighbours, t = |S(n) - S(c)| / 65535 x
// 0.33333 with S the channel sum R + G + B.
float CubicChannelSumGradient(const STaskParamsV *block, int x, int y)
{
    const SHeldNeighbours n = HeldNeighbours(x, y, block->width, block->height);
    const auto channelSum = [block](int px, int py) {
        const uint16_t *q = PixelAt(block, px, py);
        return static_cast<int>(q[0]) + static_cast<int>(q[1]) + static_cast<int>(q[2]);
    };
    const int centre = channelSum(x, y);
    const int rows[3] = {n.up, y, n.down};
    const int cols[3] = {n.left, x, n.right};
    float sum = 0.0f;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (i == 1 && j == 1)
                continue;
            const float t = static_cast<float>(std::abs(channelSum(cols[i], rows[j]) - centre)) * (1.0f / 65535.0f)
                          * 0.33333f;
            sum += t * t * t;
        }
    return MP_sqrt(sum / 12.0f);
}

// ---------------------------------------------------------------------------
// Main passes

// Writes the weight of every pixel of the task's rows: window(x, y) returns
// the sharpness s of the pixel, the weight is E(weight_gain s - threshold).
template <typename Window>
void WriteWeights(TaskFuncParams params, Window &&window)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const float gain = block->weight_gain;
    const float threshold = block->threshold;
    for (int y = params.First(); y < params.End(); ++y) {
        uint16_t *out = block->destination + PixelCount(block->width, y);
        for (int x = 0; x < block->width; ++x)
            out[x] = MP_HDRWeight(gain * window(block, x, y) - threshold);
    }
}

// The window sum of measure_plane around (x, y) and its pixel count N: each
// row's run is added four at a time from sum4_plane.
struct SWindowSum
{
    float sum;
    int count;
};

inline SWindowSum MeasureWindowSum(const STaskParamsV *block, const MP_Params *p, int x, int y)
{
    const int width = block->width;
    SWindowSum total{0.0f, 0};
    MP_HDRForEachWindowRow(p, x, y, width, block->height, block->radius, 1, [&](int dy, int dxFirst, int dxLast) {
        if (dxLast < dxFirst)
            return;
        const size_t row = PixelCount(width, y + dy);
        total.sum += MP_HDRRunSum(block->measure_plane + row, block->sum4_plane + row, x + dxFirst, x + dxLast);
        total.count += dxLast - dxFirst + 1;
    });
    return total;
}

template <typename Sharpness>
void MeasureWeights(TaskFuncParams params, Sharpness &&sharpness)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    WriteWeights(params, [&](const STaskParamsV *block, int x, int y) {
        const SWindowSum w = MeasureWindowSum(block, p, x, y);
        // A window always holds its centre; the guard only keeps a damaged
        // row table from dividing by zero.
        return w.count > 0 ? sharpness(block, x, y, w.sum, static_cast<float>(w.count)) : 0.0f;
    });
}

} // namespace

void MP_TaskPre2_calcPixelHDRfocusstacklin(TaskFuncParams params) { FillLuminancePlane(params); }

void MP_TaskPre2_calcPixelHDRfocusstacklum(TaskFuncParams params) { FillLuminancePlane(params); }

void MP_TaskPre2_calcPixelHDRfocusstackrgb(TaskFuncParams params) { FillMeasurePlane(params, RgbGradient); }

void MP_TaskPre2_calcPixelHDRfocusstackvar(TaskFuncParams params)
{
    const MP_HDRLumWeights lum = MP_HDRLuminanceWeights(static_cast<const MP_Params *>(params.aux), 16384.0f);
    FillMeasurePlane(params, [&lum](const STaskParamsV *block, int x, int y) {
        return LuminanceDeviation(block, lum, x, y);
    });
}

void MP_TaskPre2_calcPixelHDRfocusstackmse(TaskFuncParams params) { FillMeasurePlane(params, SquaredGradient); }

void MP_TaskPre2_calcPixelHDRfocusstackmce(TaskFuncParams params)
{
    FillMeasurePlane(params, CubicChannelSumGradient);
}

void MP_Task_calcPixelHDRfocusstacklin(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    WriteWeights(params, [p](const STaskParamsV *block, int x, int y) {
        const int width = block->width;
        const uint16_t *lum = block->lum_plane;
        // 64-bit sums: a window of up to 1001 x 1001 luminances, and the
        // centre times N, exceed 32 bits.
        int64_t sum = 0;
        int64_t count = 0;
        MP_HDRForEachWindowRow(p, x, y, width, block->height, block->radius, 1, [&](int dy, int dxFirst, int dxLast) {
            const uint16_t *row = lum + PixelCount(width, y + dy);
            uint32_t rowSum = 0; // at most 1001 values of 16 bits
            for (int i = x + dxFirst; i <= x + dxLast; ++i)
                rowSum += row[i];
            sum += rowSum;
            count += dxLast >= dxFirst ? dxLast - dxFirst + 1 : 0;
        });
        if (count == 0)
            return 0.0f;
        const int64_t centre = lum[PixelCount(width, y) + static_cast<size_t>(x)];
        const int64_t distance = std::llabs(centre * count - sum);
        return static_cast<float>(distance) / static_cast<float>(count) / 65535.0f;
    });
}

void MP_Task_calcPixelHDRfocusstacklum(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    WriteWeights(params, [p](const STaskParamsV *block, int x, int y) {
        const int width = block->width;
        const uint16_t *lum = block->lum_plane;
        const int centre = lum[PixelCount(width, y) + static_cast<size_t>(x)];
        int64_t sum = 0;
        int64_t count = 0;
        MP_HDRForEachWindowRow(p, x, y, width, block->height, block->radius, 1, [&](int dy, int dxFirst, int dxLast) {
            const uint16_t *row = lum + PixelCount(width, y + dy);
            uint32_t rowSum = 0; // at most 1001 differences of 16 bits
            for (int i = x + dxFirst; i <= x + dxLast; ++i)
                rowSum += static_cast<uint32_t>(std::abs(centre - static_cast<int>(row[i])));
            sum += rowSum;
            count += dxLast >= dxFirst ? dxLast - dxFirst + 1 : 0;
        });
        if (count == 0)
            return 0.0f;
        return static_cast<float>(sum) / static_cast<float>(count) / 65535.0f;
    });
}

void MP_Task_calcPixelHDRfocusstackrgb(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    MeasureWeights(params, [p](const STaskParamsV *block, int x, int y, float sum, float n) {
        const float brightness = FocusBrightness(p, PixelAt(block, x, y));
        return (1.0f / (brightness + 0.001f)) * 0.3333f * 12.0f * sum / 65535.0f / (4.0f * n);
    });
}

void MP_Task_calcPixelHDRfocusstackvar(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    MeasureWeights(params, [p](const STaskParamsV *block, int x, int y, float sum, float n) {
        const float brightness = FocusBrightness(p, PixelAt(block, x, y));
        return (1.0f / (brightness + 0.001f)) * sum / 65535.0f / n;
    });
}

void MP_Task_calcPixelHDRfocusstackmse(TaskFuncParams params)
{
    MeasureWeights(params, [](const STaskParamsV *, int, int, float sum, float n) {
        constexpr float kUnit = 1.0f / 65535.0f;
        return MP_sqrt(sum * (kUnit * kUnit)) / n;
    });
}

void MP_Task_calcPixelHDRfocusstackmce(TaskFuncParams params)
{
    MeasureWeights(params, [](const STaskParamsV *, int, int, float sum, float n) { return sum / n; });
}

void MP_Tasksum_calcPixelHDRfocusstackpyramidmse(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t first = PixelCount(block->width, params.First());
    const size_t end = PixelCount(block->width, params.End());
    for (size_t i = first; i < end; ++i)
        block->weight_sum[i] += block->source[i];
}

void MP_Tasksum_calcPixelHDRfocusstackpyramidmce(TaskFuncParams params)
{
    MP_Tasksum_calcPixelHDRfocusstackpyramidmse(params);
}

void MP_Taskdiv_calcPixelHDRfocusstackpyramidmse(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int32_t levels = block->level_count > 0 ? block->level_count : 1;
    const size_t first = PixelCount(block->width, params.First());
    const size_t end = PixelCount(block->width, params.End());
    for (size_t i = first; i < end; ++i)
        block->destination[i] = static_cast<uint16_t>(block->weight_sum[i] / levels);
}

void MP_Taskdiv_calcPixelHDRfocusstackpyramidmce(TaskFuncParams params)
{
    MP_Taskdiv_calcPixelHDRfocusstackpyramidmse(params);
}

// ---------------------------------------------------------------------------
// Entries

namespace {

// The values every entry derives from the record before its stages.
void SetFocusRows(STaskParamsV &block, const MP_Params *p, int w, int h, SThresholdRule rule)
{
    block.radius = MP_calcHDRWindow(p).radius;
    block.weight_gain = MP_pow(2.0f * p->p[2][0], 3.0f);
    // The threshold follows the window's radius slider, held as the window holds it.
    block.threshold = CalcThresholdByResolution(w, h, p->p[3][0] * rule.base, rule.exponent,
                                                MP_SliderFraction(p->p[0][0]));
}

// Points the block at a picture of w x h and at the measure planes, which lie
// back to back from the start of the scratch buffer.
void SetStagePicture(STaskParamsV &block, int w, int h, const uint16_t *picture, uint16_t *map, float *planes)
{
    block.width = w;
    block.height = h;
    block.source = picture;
    block.destination = map;
    block.measure_plane = planes;
    block.sum4_plane = planes + PixelCount(w, h);
}

// The luminance operators: pre-pass into lum_plane, then the window.
int RunLuminanceOperator(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, MP_Params *p,
                         SThresholdRule rule, MP_TaskFunction pre, MP_TaskFunction main)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    auto *plane = static_cast<uint16_t *>(MP_UpdateBuffer(PixelCount(w, h) * sizeof(uint16_t)));
    if (!plane)
        return -1;

    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, 6, 2);
    SetFocusRows(block, p, w, h, rule);
    block.lum_plane = plane;

    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunRowStage(pre, params, h);
    MP_RunBlockStage(main, params, h, /*reportProgress=*/false);
    return 0;
}

// The measure operators at one level: pre-pass into measure_plane and
// sum4_plane, then the window.
void RunMeasureStages(STaskParamsV &block, MP_Params *p, MP_TaskFunction pre, MP_TaskFunction main)
{
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunRowStage(pre, params, block.height);
    MP_RunBlockStage(main, params, block.height, /*reportProgress=*/false);
}

int RunMeasureOperator(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, MP_Params *p,
                       SThresholdRule rule, MP_TaskFunction pre, MP_TaskFunction main)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    auto *planes = static_cast<float *>(MP_UpdateBuffer(PixelCount(w, h) * 2 * sizeof(float)));
    if (!planes)
        return -1;

    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, 6, 2);
    SetFocusRows(block, p, w, h, rule);
    SetStagePicture(block, w, h, src, dst, planes);
    RunMeasureStages(block, p, pre, main);
    return 0;
}

// Side of pyramid level k (scale 1, 1/2, 1/4): at least one pixel, so every
// level covers the whole picture however small or odd its sides are.
int LevelSide(int side, float scale) { return MP_imax(1, static_cast<int>(scale * static_cast<float>(side))); }

constexpr int kPyramidLevels = 3;
constexpr float kLevelScales[kPyramidLevels] = {1.0f, 0.5f, 0.25f};

// The pyramid operators: the measure operator at three scales, each level's
// map at full size added into weight_sum, the mean written at the end.
//
// Every level map, level 0's too, is written into a full-size map of the
// working block, and dst is written only by the final division: the
// resamplers ask for memory of their own, and a refusal there must leave dst
// as it was.
int RunPyramidOperator(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, MP_Params *p,
                       SThresholdRule rule, MP_TaskFunction pre, MP_TaskFunction main, MP_TaskFunction sum,
                       MP_TaskFunction divide)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    auto *planes = static_cast<float *>(MP_UpdateBuffer(PixelCount(w, h) * 2 * sizeof(float)));
    if (!planes)
        return -1;

    // Working block: the largest reduced picture (level 1) and its map, then
    // the full-size level map.
    const size_t reduced = PixelCount(LevelSide(w, kLevelScales[1]), LevelSide(h, kLevelScales[1]));
    const size_t full = PixelCount(w, h);
    auto *work = static_cast<uint16_t *>(MP_Malloc((reduced * 4 + full) * sizeof(uint16_t)));
    auto *sums = static_cast<int32_t *>(MP_Malloc(full * sizeof(int32_t)));
    if (!work || !sums) {
        std::free(work);
        std::free(sums);
        return -1;
    }
    uint16_t *reducedPicture = work;
    uint16_t *reducedMap = work + reduced * 3;
    uint16_t *levelMap = work + reduced * 4;
    std::memset(sums, 0, full * sizeof(int32_t));

    const auto fw = static_cast<float>(w);
    const auto fh = static_cast<float>(h);
    STaskParamsV &block = TaskParamsV;
    int result = 0;
    for (int k = 0; k < kPyramidLevels && result == 0; ++k) {
        // The resamplers keep blocks of their own; the operator's block is
        // filled again for every stage all the same. Every level uses the
        // radius, row table, gain and threshold of the full-size picture.
        block.SetPictures(width, height, src, dst, 6, 2);
        SetFocusRows(block, p, w, h, rule);
        if (k == 0) {
            SetStagePicture(block, w, h, src, levelMap, planes);
            RunMeasureStages(block, p, pre, main);
        } else {
            const int wk = LevelSide(w, kLevelScales[k]);
            const int hk = LevelSide(h, kLevelScales[k]);
            const auto fwk = static_cast<float>(wk);
            const auto fhk = static_cast<float>(hk);
            result = MP_MT_zoomPreviewPicture(src, reducedPicture, fwk, fhk, fwk, fw, fh, 0.0f, 0.0f, fw, fh);
            if (result != 0)
                break;
            SetStagePicture(block, wk, hk, reducedPicture, reducedMap, planes);
            RunMeasureStages(block, p, pre, main);
            result = MP_MT_zoomWeightBufferInterpolate(reducedMap, levelMap, fw, fh, fw, fwk, fhk, 0.0f, 0.0f,
                                                       fwk, fhk);
            if (result != 0)
                break;
        }
        block.width = w;
        block.height = h;
        block.source = levelMap;
        block.weight_sum = sums;
        MP_RunRowStage(sum, MP_MakeTaskParams(&block, p), h);
    }

    if (result == 0) {
        block.width = w;
        block.height = h;
        block.destination = dst;
        block.weight_sum = sums;
        block.level_count = kPyramidLevels;
        MP_RunRowStage(divide, MP_MakeTaskParams(&block, p), h);
    } else {
        result = -1; // a resampler found no memory: dst is untouched
    }
    std::free(work);
    std::free(sums);
    return result;
}

} // namespace

int MP_calcPixelHDRfocusstacklin(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned, unsigned, MP_Params *p)
{
    return RunLuminanceOperator(width, height, src, dst, p, kLinRule, MP_TaskPre2_calcPixelHDRfocusstacklin,
                                MP_Task_calcPixelHDRfocusstacklin);
}

int MP_calcPixelHDRfocusstacklum(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned, unsigned, MP_Params *p)
{
    return RunLuminanceOperator(width, height, src, dst, p, kLumRule, MP_TaskPre2_calcPixelHDRfocusstacklum,
                                MP_Task_calcPixelHDRfocusstacklum);
}

int MP_calcPixelHDRfocusstackrgb(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned, unsigned, MP_Params *p)
{
    return RunMeasureOperator(width, height, src, dst, p, kRgbRule, MP_TaskPre2_calcPixelHDRfocusstackrgb,
                              MP_Task_calcPixelHDRfocusstackrgb);
}

int MP_calcPixelHDRfocusstackvar(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned, unsigned, MP_Params *p)
{
    return RunMeasureOperator(width, height, src, dst, p, kVarRule, MP_TaskPre2_calcPixelHDRfocusstackvar,
                              MP_Task_calcPixelHDRfocusstackvar);
}

int MP_calcPixelHDRfocusstackmse(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned, unsigned, MP_Params *p)
{
    return RunMeasureOperator(width, height, src, dst, p, kMseRule, MP_TaskPre2_calcPixelHDRfocusstackmse,
                              MP_Task_calcPixelHDRfocusstackmse);
}

int MP_calcPixelHDRfocusstackmce(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned, unsigned, MP_Params *p)
{
    return RunMeasureOperator(width, height, src, dst, p, kMceRule, MP_TaskPre2_calcPixelHDRfocusstackmce,
                              MP_Task_calcPixelHDRfocusstackmce);
}

int MP_calcPixelHDRfocusstackpyramidmse(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                        unsigned, unsigned, MP_Params *p)
{
    return RunPyramidOperator(width, height, src, dst, p, kPyramidMseRule, MP_TaskPre2_calcPixelHDRfocusstackmse,
                              MP_Task_calcPixelHDRfocusstackmse, MP_Tasksum_calcPixelHDRfocusstackpyramidmse,
                              MP_Taskdiv_calcPixelHDRfocusstackpyramidmse);
}

int MP_calcPixelHDRfocusstackpyramidmce(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                        unsigned, unsigned, MP_Params *p)
{
    return RunPyramidOperator(width, height, src, dst, p, kPyramidMceRule, MP_TaskPre2_calcPixelHDRfocusstackmce,
                              MP_Task_calcPixelHDRfocusstackmce, MP_Tasksum_calcPixelHDRfocusstackpyramidmce,
                              MP_Taskdiv_calcPixelHDRfocusstackpyramidmce);
}

void MP_RegisterFocusStackOperators()
{
    MP_RegisterKernel("MP_calcPixelHDRfocusstacklin", MP_calcPixelHDRfocusstacklin);
    MP_RegisterKernel("MP_calcPixelHDRfocusstacklum", MP_calcPixelHDRfocusstacklum);
    MP_RegisterKernel("MP_calcPixelHDRfocusstackrgb", MP_calcPixelHDRfocusstackrgb);
    MP_RegisterKernel("MP_calcPixelHDRfocusstackvar", MP_calcPixelHDRfocusstackvar);
    MP_RegisterKernel("MP_calcPixelHDRfocusstackmse", MP_calcPixelHDRfocusstackmse);
    MP_RegisterKernel("MP_calcPixelHDRfocusstackmce", MP_calcPixelHDRfocusstackmce);
    MP_RegisterKernel("MP_calcPixelHDRfocusstackpyramidmse", MP_calcPixelHDRfocusstackpyramidmse);
    MP_RegisterKernel("MP_calcPixelHDRfocusstackpyramidmce", MP_calcPixelHDRfocusstackpyramidmce);
}
