// Black and white points by sliders (one level table, or one per channel)
// and by shares of the luminance histogram.
#include "engine/operators/colour/MP_calccl_colour.h"
#include "engine/operators/colour/MP_calccl_colourrun.h"

#include "engine/core/MP_calc_tables.h"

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

// Reduced pass: every channel through its table, no conversion.
template <bool PerChannel>
void levelRowsReduced(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const uint16_t *r = block->level_table;
    const uint16_t *g = r + (PerChannel ? MP_TABLE_SIZE : 0);
    const uint16_t *b = r + (PerChannel ? 2 * MP_TABLE_SIZE : 0);
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        for (int x = 0; x < block->width; ++x, s += srcStep, d += dstStep) {
            const uint16_t sr = s[0], sg = s[1], sb = s[2];
            d[0] = r[sr];
            d[1] = g[sg];
            d[2] = b[sb];
        }
    }
}

// The level operators split the rows once into as many chunks as threads
// and post no progress: they run inside the loading and film-type steps.
void runLevelPass(MP_TaskFunction reduced, MP_TaskFunction full, const MP_Params *p, int layerRow, int height)
{
    const TaskFuncParams params = MP_MakeTaskParams(&TaskParamsV, const_cast<MP_Params *>(p));
    MP_RunRowStage(MP_IsFullBlend(p, layerRow) ? full : reduced, params, height);
}

// The soft two-part curve of the percent points: the factor that scales all
// three channels of a pixel of luminance l, or -1 for a pixel below the
// black point (it becomes black).
inline float percentFactor(float l, float k, float m, float w)
{
    float t;
    if (l >= w) {
        const float d = w - l;
        t = 0.5f + 0.5f * (1.0f - d * d);
    } else if (l >= m) {
        const float u = (l - m) / (w - m + 0.001f);
        t = 0.5f + 0.5f * (1.0f - (1.0f - u) * (1.0f - u));
    } else if (l >= k) {
        const float u = (l - k) / (m - k + 0.001f);
        t = 0.5f * u * u;
    } else {
        return -1.0f;
    }
    return t / (l + 0.001f);
}

struct PercentColour
{
    const MP_Params *p;
    float k, m, w;
    PercentColour(const MP_Params *params, const STaskParamsV *block)
        : p(params), k(block->level_points[0]), m(block->level_points[1]), w(block->level_points[2])
    {
    }
    MP_RGBf operator()(const uint16_t *s) const
    {
        const MP_RGBf x = MP_LoadPixel(s);
        const float q = percentFactor(p->lumr * x.r + p->lumg * x.g + p->lumb * x.b, k, m, w);
        if (q < 0.0f)
            return MP_RGBf{};
        return MP_RGBf{x.r * q, x.g * q, x.b * q};
    }
};

// Cumulative luminance histogram of the percent points: 64-bit counts, so
// that no picture size can wrap them. Filled by the entry alone.
uint64_t percentHistogram[MP_TABLE_SIZE];

} // namespace

void MP_TaskPre1_calcPixelManualRGBpoint(TaskFuncParams params) { MP_TaskPre1_calcPixelbwpoint(params); }

void MP_Task_calcPixelmanualbwpointReduced(TaskFuncParams params) { levelRowsReduced<false>(params); }
void MP_Task_calcPixelmanualbwpoint(TaskFuncParams params)
{
    MP_ColourPointRows<LevelColour<false>, true, kManualGeometryRow>(params);
}
void MP_Task_calcPixelManualRGBpointReduced(TaskFuncParams params) { levelRowsReduced<true>(params); }
void MP_Task_calcPixelManualRGBpoint(TaskFuncParams params)
{
    MP_ColourPointRows<LevelColour<true>, true, kRGBGeometryRow>(params);
}
void MP_Task_calcPixelpercentbwpointReduced(TaskFuncParams params)
{
    MP_ColourPointRows<PercentColour, false, kPercentGeometryRow>(params);
}
void MP_Task_calcPixelpercentbwpoint(TaskFuncParams params)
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
    std::memset(percentHistogram, 0, sizeof percentHistogram);
    const int64_t gr = MP_TruncToInt(16383.0f * p->lumr);
    const int64_t gg = MP_TruncToInt(16383.0f * p->lumg);
    const int64_t gb = MP_TruncToInt(16383.0f * p->lumb);
    const size_t step = srcItemSize / sizeof(uint16_t);
    const size_t pixels = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < pixels; ++i) {
        const uint16_t *s = src + i * step;
        // Custom weights may sum above 1: the bin is held to the histogram.
        int64_t bin = (gr * s[0] + gg * s[1] + gb * s[2]) >> 14;
        bin = bin < 0 ? 0 : (bin > 65535 ? 65535 : bin);
        ++percentHistogram[bin];
    }
    for (int i = 0; i + 1 < MP_TABLE_SIZE; ++i)
        percentHistogram[i + 1] += percentHistogram[i];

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
