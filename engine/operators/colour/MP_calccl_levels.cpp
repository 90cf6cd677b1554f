// Black and white points by sliders (one level table, or one per channel)
// and by shares of the luminance histogram.
#include "engine/operators/colour/MP_calccl_colour.h"
#include "engine/operators/MP_calccl_colourrun.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kManualLayerRow = 2;
constexpr int kManualGeometryRow = 3;
constexpr int kRGBLayerRow = 6;
constexpr int kRGBGeometryRow = 7;
constexpr int kPercentLayerRow = 3;
constexpr int kPercentGeometryRow = 4;

// The black level of a black-point slider and the white level of a
// white-point slider: sliders (1, 0) meet at a hard threshold 0.499 / 0.501.
inline float blackLevel(float slider) { return 0.499f * slider; }
inline float whiteLevel(float slider) { return 0.501f + 0.499f * slider; }

// One table for every channel, or the three tables of the run block one
// after the other (red at 0, green at 65,536, blue at 131,072).
template <bool PerChannel>
struct LevelColour
{
    const uint16_t *r, *g, *b;
    LevelColour(const MP_Params *, const STaskParamsV *block)
        : r(block->level_table), g(block->level_table + (PerChannel ? MP_TABLE_SIZE : 0)),
          b(block->level_table + (PerChannel ? 2 * MP_TABLE_SIZE : 0))
    {
    }
    MP_RGBf operator()(const uint16_t *s) const
    {
        return MP_RGBf{r[s[0]] * MP_INV65535, g[s[1]] * MP_INV65535, b[s[2]] * MP_INV65535};
    }
};

// The level operators split the rows once into as many chunks as threads
// and post no progress: they run inside the loading and film-type steps.
void runLevelPass(MP_TaskFunction reduced, MP_TaskFunction full, MP_Params *p, int layerRow, int height)
{
    const TaskFuncParams params = MP_MakeTaskParams(&TaskParamsV, p);
    MP_RunRowStage(MP_IsFullBlend(p, layerRow) ? full : reduced, params, height);
}

// The soft two-part curve of the percent points: the factor that scales all
// three channels of a pixel of luminance l, and 0 below the black point (the
// pixel becomes black). All three pieces are formed and one is picked, so
// that a noisy picture costs no mispredicted branches.
struct PercentColour
{
    float lr, lg, lb;
    float k, m, w;
    float upperScale; // 1 / (W - M + 0.001)
    float lowerScale; // 1 / (M - K + 0.001)
    PercentColour(const MP_Params *params, const STaskParamsV *block)
        : lr(params->lumr), lg(params->lumg), lb(params->lumb), k(block->level_points[0]), m(block->level_points[1]),
          w(block->level_points[2]), upperScale(1.0f / (w - m + 0.001f)), lowerScale(1.0f / (m - k + 0.001f))
    {
    }
    template <typename T>
    T factor(T l) const
    {
        using mp_colour_point::laneSelect;
        const T d = w - l;
        const T top = 0.5f + 0.5f * (1.0f - d * d);
        const T um = 1.0f - (l - m) * upperScale;
        const T upper = 0.5f + 0.5f * (1.0f - um * um);
        const T uk = (l - k) * lowerScale;
        const T lower = 0.5f * uk * uk;
        T t = laneSelect(l >= m, upper, lower);
        t = laneSelect(l >= w, top, t);
        t = laneSelect(l >= k, t, MP_Splat<T>(0.0f));
        return t / (l + 0.001f);
    }
    // Written once for one pixel and for eight lanes (the frame's lane rows).
    template <typename T>
    mp_colour_point::SRGB<T> apply(mp_colour_point::SRGB<T> x) const
    {
        const T q = factor(lr * x.r + lg * x.g + lb * x.b);
        return {x.r * q, x.g * q, x.b * q};
    }
    MP_RGBf operator()(const uint16_t *s) const { return mp_colour_point::applyToPixel(*this, s); }
};

// Cumulative luminance histogram of the percent points: 64-bit counts, so
// that no picture size can wrap them.
uint64_t percentHistogram[MP_TABLE_SIZE];

// The counting runs in parts over disjoint rows, each into a histogram of
// its own, summed afterwards: the counts do not depend on the thread count.
// A part holds at most a sixteenth of the picture's pixels, far below 2^32.
constexpr int kCountParts = 16;
struct SPercentCount
{
    const uint16_t *src = nullptr;
    unsigned width = 0;
    size_t step = 0;
    int64_t wr = 0, wg = 0, wb = 0;
    uint32_t counts[kCountParts][MP_TABLE_SIZE] = {};
};
SPercentCount percentCount;

void countRows(const SPercentCount &job, int first, int end, uint32_t *histogram)
{
    for (int y = first; y < end; ++y) {
        const uint16_t *s = job.src + static_cast<size_t>(y) * job.width * job.step;
        for (unsigned x = 0; x < job.width; ++x, s += job.step) {
            // Custom weights may sum above 1: the bin is held to the histogram.
            int64_t bin = (job.wr * s[0] + job.wg * s[1] + job.wb * s[2]) >> 14;
            bin = bin < 0 ? 0 : (bin > 65535 ? 65535 : bin);
            ++histogram[bin];
        }
    }
}

void countPartTask(TaskFuncParams params)
{
    auto *job = static_cast<SPercentCount *>(params.block);
    countRows(*job, params.First(), params.End(), job->counts[params.PartIndex()]);
}

} // namespace

void MP_TaskPre1_calcPixelManualRGBpoint(TaskFuncParams params) { MP_TaskPre1_calcPixelbwpoint(params); }

void MP_Task_calcPixelmanualbwpointReduced(TaskFuncParams params) { mp_colour_point::levelRows<false>(params); }
void MP_Task_calcPixelmanualbwpoint(TaskFuncParams params)
{
    MP_ColourPointRows<LevelColour<false>, true, kManualGeometryRow>(params);
}
void MP_Task_calcPixelManualRGBpointReduced(TaskFuncParams params) { mp_colour_point::levelRows<true>(params); }
void MP_Task_calcPixelManualRGBpoint(TaskFuncParams params)
{
    MP_ColourPointRows<LevelColour<true>, true, kRGBGeometryRow>(params);
}
MP_HOT_TASK void MP_Task_calcPixelpercentbwpointReduced(TaskFuncParams params)
{
    mp_colour_point::laneRows<PercentColour, false>(params);
}
MP_HOT_TASK void MP_Task_calcPixelpercentbwpoint(TaskFuncParams params)
{
    MP_ColourPointRows<PercentColour, true, kPercentGeometryRow>(params);
}

int MP_calcPixelmanualbwpoint(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    auto *table = static_cast<uint16_t *>(MP_UpdateBuffer(MP_TABLE_SIZE * sizeof(uint16_t)));
    if (!table)
        return -1;
    const int h = static_cast<int>(height);
    if (width == 0 || h <= 0)
        return 0;
    if (MP_calcPrepareGeometry(static_cast<int>(width), h, kManualGeometryRow, p) != 0)
        return -1;
    p->lummin = blackLevel(MP_ColourSliderValue(p, 0));
    p->lummax = whiteLevel(MP_ColourSliderValue(p, 1));
    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    MP_SetLayerFields(block, p, kManualLayerRow);
    block.level_table = table;
    MP_RunTableStage(MP_TaskPre1_calcPixelbwpoint, MP_MakeTaskParams(&block, p));
    runLevelPass(MP_Task_calcPixelmanualbwpointReduced, MP_Task_calcPixelmanualbwpoint, p, kManualLayerRow, h);
    return 0;
}

int MP_calcPixelManualRGBpoint(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                               unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    auto *tables = static_cast<uint16_t *>(MP_UpdateBuffer(3 * MP_TABLE_SIZE * sizeof(uint16_t)));
    if (!tables)
        return -1;
    const int h = static_cast<int>(height);
    if (width == 0 || h <= 0)
        return 0;
    if (MP_calcPrepareGeometry(static_cast<int>(width), h, kRGBGeometryRow, p) != 0)
        return -1;
    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    MP_SetLayerFields(block, p, kRGBLayerRow);
    // Each table stage reads the levels just written into the shared record,
    // so the three run one after the other; the record keeps blue's.
    for (int c = 0; c < 3; ++c) {
        p->lummin = blackLevel(MP_ColourSliderValue(p, 2 * c));
        p->lummax = whiteLevel(MP_ColourSliderValue(p, 2 * c + 1));
        block.level_table = tables + static_cast<size_t>(c) * MP_TABLE_SIZE;
        MP_RunTableStage(MP_TaskPre1_calcPixelManualRGBpoint, MP_MakeTaskParams(&block, p));
    }
    block.level_table = tables;
    runLevelPass(MP_Task_calcPixelManualRGBpointReduced, MP_Task_calcPixelManualRGBpoint, p, kRGBLayerRow, h);
    return 0;
}

int64_t MP_PercentPointThreshold(double share, int64_t n)
{
    // In double and held to the pixel count: float(N) rounds above N for
    // counts beyond 2^24, and a threshold above N is never reached.
    const double t = std::floor(share * static_cast<double>(n));
    if (!(t > 0.0))
        return 0;
    return t >= static_cast<double>(n) ? n : static_cast<int64_t>(t);
}

int MP_PercentPointIndex(const uint64_t *cumulative, int64_t threshold)
{
    for (int i = 0; i < MP_TABLE_SIZE; ++i)
        if (static_cast<int64_t>(cumulative[i]) >= threshold)
            return i;
    return MP_TABLE_SIZE - 1;
}

int MP_calcPixelpercentbwpoint(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                               unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int h = static_cast<int>(height);
    if (width == 0 || h <= 0)
        return 0;
    if (MP_calcPrepareGeometry(static_cast<int>(width), h, kPercentGeometryRow, p) != 0)
        return -1;
    SPercentCount &job = percentCount;
    job.src = src;
    job.width = width;
    job.step = srcItemSize / sizeof(uint16_t);
    job.wr = MP_TruncToInt(16383.0f * p->lumr);
    job.wg = MP_TruncToInt(16383.0f * p->lumg);
    job.wb = MP_TruncToInt(16383.0f * p->lumb);
    const int parts = std::clamp(MP_UI_GetIdealThreadCount(), 1, kCountParts);
    for (int i = 0; i < parts; ++i)
        std::memset(job.counts[i], 0, sizeof job.counts[i]);
    bool counted = false;
    if (parts > 1 && h >= 2 * parts) {
        TaskFuncParams params{};
        params.block = &job;
        MP_RunPartStage(countPartTask, params, h, parts);
        // A cancel request may have dropped parts: count on this thread then.
        counted = MP_UI_GetIsCalculatingCancelRequest() == 0;
    }
    if (!counted) {
        std::memset(job.counts[0], 0, sizeof job.counts[0]);
        countRows(job, 0, h, job.counts[0]);
    }
    uint64_t running = 0;
    for (int b = 0; b < MP_TABLE_SIZE; ++b) {
        for (int i = 0; i < (counted ? parts : 1); ++i)
            running += job.counts[i][b];
        percentHistogram[b] = running;
    }
    const size_t pixels = static_cast<size_t>(width) * height;

    const auto n = static_cast<int64_t>(pixels);
    const double black = MP_ColourSliderValue(p, 0);
    const double middle = MP_ColourSliderValue(p, 1);
    const double white = MP_ColourSliderValue(p, 2);
    const double shares[3] = {
        std::pow(black, 4.0) * 0.33,
        (1.0 - middle) * 0.33 + 0.335,
        0.33 * std::pow(white, 0.25) + 0.67,
    };
    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    MP_SetLayerFields(block, p, kPercentLayerRow);
    for (int k = 0; k < 3; ++k) {
        // The shares are formed in float as the curve's other values are.
        const double share = static_cast<float>(shares[k]);
        const int index = MP_PercentPointIndex(percentHistogram, MP_PercentPointThreshold(share, n));
        block.level_points[k] = static_cast<float>(index) * (1.0f / 65536.0f);
    }
    runLevelPass(MP_Task_calcPixelpercentbwpointReduced, MP_Task_calcPixelpercentbwpoint, p, kPercentLayerRow, h);
    return 0;
}
