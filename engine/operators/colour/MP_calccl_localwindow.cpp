// The two windowed colour operators: the black-and-white conversion by a
// local luminance threshold and the local white balance. Both look at a
// loop-stepped window around each pixel (row half-widths lx of the record,
// columns wrapped in panorama mode) and change the pixel from what they find
// there; neither reads the neighbours of the source itself, only the
// luminance picture their first stage builds.

#include "engine/operators/colour/MP_calccl_colour.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_curves.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_stages.h"

#include <cstring>

namespace {

constexpr int kBlackWhiteCurveRow = 2;
constexpr int kBlackWhiteLayerRow = 3;
constexpr int kBlackWhiteGeometryRow = 4;
constexpr int kBalanceLayerRow = 2;
constexpr int kBalanceGeometryRow = 3;
// The strength slider's full travel gives 0.45 of the full correction.
constexpr float kBalanceStrengthScale = 0.45f;
constexpr float kUnit = 1.5259022e-05f;

// Finishes the pixel at s into d with the layer row of the block and the
// region shapes of geometryRow; a pixel outside every region keeps its source.
template <typename Colour>
inline void finishPixel(const MP_Params *p, const STaskParamsV *block, int x, int y, int geometryRow,
                        const uint16_t *s, uint16_t *d, Colour &&colour)
{
    float w = 1.0f;
    if (p->geometry_needed != 0) {
        w = MP_calcGeometryMethodOpacity(x, y, block->width, block->height, geometryRow, p);
        if (!(w > 0.0f)) {
            MP_FinishPixel(s, MP_RGBf{}, block->layer_method, block->opacity, w, d);
            return;
        }
    }
    MP_FinishPixel(s, colour(), block->layer_method, block->opacity, w, d);
}

// --- Local threshold black and white ---

// The threshold A of the window around (x, y): (k + 1) / 256 for the first
// 8-bit level k at which the running count of the window's levels exceeds
// trunc(n x share). A share of 1 (or a window without samples) never
// exceeds it: the scan ends after the last level with A = 1.
float localThreshold(const MP_Params *p, const STaskParamsV *block, bool panorama, int x, int y)
{
    int histogram[256];
    std::memset(histogram, 0, sizeof(histogram));
    const uint16_t *lum = block->luminance;
    const size_t w = static_cast<size_t>(block->width);
    const int n = MP_ForEachWindowSample(p, x, y, block->width, block->height, block->radius, block->step, panorama,
                                         [&](int, int dy, int column) {
                                             const int level = lum[static_cast<size_t>(y + dy) * w + column] >> 8;
                                             ++histogram[level < 255 ? level : 255];
                                         });
    const int limit = MP_TruncToInt(static_cast<float>(n) * block->threshold_share);
    if (limit < 0)
        return 0.0f;
    int sum = 0;
    for (int k = 0; k < 256; ++k) {
        sum += histogram[k];
        if (sum > limit)
            return static_cast<float>(k + 1) * (1.0f / 256.0f);
    }
    return 1.0f;
}

struct SBlackWhite
{
    float lumr;
    float lumg;
    float lumb;

    explicit SBlackWhite(const MP_Params *p) : lumr(p->lumr), lumg(p->lumg), lumb(p->lumb) {}

    MP_RGBf operator()(const uint16_t *s, float threshold) const
    {
        const MP_RGBf c = MP_LoadPixel(s);
        const float u = lumr * c.r + lumg * c.g + lumb * c.b;
        const float t = MP_temp2_table[MP_TruncToIndex(65535.0f * u, MP_TABLE_SIZE)];
        const float pull = u < threshold ? 0.0f : t;
        const float keep = 1.0f - t;
        return MP_RGBf{c.r * keep + pull, c.g * keep + pull, c.b * keep + pull};
    }
};

template <bool Full>
void blackWhiteRows(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const bool panorama = MP_UI_GetPanoramaMode() != 0;
    const SBlackWhite colour(p);
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        for (int x = 0; x < block->width; ++x, s += srcStep, d += dstStep) {
            auto result = [&] { return colour(s, localThreshold(p, block, panorama, x, y)); };
            if constexpr (Full)
                finishPixel(p, block, x, y, kBlackWhiteGeometryRow, s, d, result);
            else
                MP_StorePixel(d, result());
        }
    }
}

// --- Local white balance ---

// Sums of the window weights and of the weighted raw channels around (x, y).
// Clip: columns clipped at the picture's sides (or wrapped in panorama mode);
// otherwise the window is known to lie inside the picture's columns. Both
// visit the samples in the same order, so an interior pixel gets the same
// sums either way.
struct SBalanceSums
{
    float weight = 0.0f;
    float channel[3] = {0.0f, 0.0f, 0.0f}; // weighted differences to the pixel's own channels
};

template <bool Clip>
SBalanceSums balanceSums(const MP_Params *p, const STaskParamsV *block, bool panorama, int x, int y)
{
    SBalanceSums sums;
    const size_t w = static_cast<size_t>(block->width);
    const size_t srcStep = block->SourceStep();
    const uint16_t *lum = block->luminance;
    const int centre = lum[static_cast<size_t>(y) * w + static_cast<size_t>(x)];
    const float *range = MP_temp4_table + (65536 - centre);
    // The channels are summed as differences to the pixel's own: the mean of
    // a flat surrounding is then the pixel itself, whatever the rounding of
    // the weights.
    const uint16_t *own = block->source + (static_cast<size_t>(y) * w + static_cast<size_t>(x)) * srcStep;
    auto add = [&](int dx, int dy, int column) {
        const size_t at = static_cast<size_t>(y + dy) * w + static_cast<size_t>(column);
        const float g = localexp[dy + MP_KERNEL_REACH][dx + MP_KERNEL_REACH] * range[lum[at]];
        const uint16_t *s = block->source + at * srcStep;
        sums.weight += g;
        sums.channel[0] += g * static_cast<float>(s[0] - own[0]);
        sums.channel[1] += g * static_cast<float>(s[1] - own[1]);
        sums.channel[2] += g * static_cast<float>(s[2] - own[2]);
    };
    if constexpr (Clip) {
        MP_ForEachWindowSample(p, x, y, block->width, block->height, block->radius, block->step, panorama, add);
    } else {
        const MP_WindowRows rows = MP_calcWindowRows(y, block->height, block->radius, block->step, panorama);
        for (int dy = rows.first; dy <= rows.last; dy += block->step) {
            const int h = MP_KernelHalfWidth(p, dy);
            for (int dx = -h; dx <= h; dx += block->step)
                add(dx, dy, x + dx);
        }
    }
    return sums;
}

// The pixel s corrected against the weighted mean colour of its window: the
// mean's channels squared and divided by the largest, a = 1 + their mean, and
// each channel scaled by (a - n_c)^2 strength + 1 - strength. A window
// without weight has the mean 0 (no correction of its own colour).
MP_RGBf balancePixel(const SBalanceSums &sums, const uint16_t *s, float strength)
{
    float e[3] = {0.0f, 0.0f, 0.0f};
    if (sums.weight > 0.0f) {
        const float inv = 1.0f / sums.weight;
        for (int c = 0; c < 3; ++c)
            e[c] = MP_temp_table[MP_TruncToIndex(static_cast<float>(s[c]) + sums.channel[c] * inv, MP_TABLE_SIZE)];
    }
    float mx = e[0] > e[1] ? e[0] : e[1];
    mx = mx > e[2] ? mx : e[2];
    if (mx > 0.0f)
        for (float &v : e)
            v /= mx;
    const float a = (e[0] + e[1] + e[2]) * 0.33333f + 1.0f;
    const MP_RGBf x = MP_LoadPixel(s);
    auto gain = [&](float n) {
        const float d = a - n;
        return d * d * strength + (1.0f - strength);
    };
    return MP_RGBf{x.r * gain(e[0]), x.g * gain(e[1]), x.b * gain(e[2])};
}

} // namespace

// --- Local threshold black and white ---

void MP_TaskPre1_calcPixelBlackWhite(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    MP_cubicSplineTableFromRow(params.First(), params.End(), MP_temp2_table, p->p[kBlackWhiteCurveRow]);
}

void MP_TaskPre2_calcPixelBlackWhite(TaskFuncParams params) { MP_TaskPreLum_calcPixelStages(params); }

MP_HOT_TASK void MP_Task_calcPixelBlackWhiteReduced(TaskFuncParams params) { blackWhiteRows<false>(params); }

MP_HOT_TASK void MP_Task_calcPixelBlackWhite(TaskFuncParams params) { blackWhiteRows<true>(params); }

int MP_calcPixelBlackWhite(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    const MP_WindowKernel kernel = MP_calcWindowKernel(p);
    // The luminance picture lives in the scratch buffer: the main tasks read
    // only it and their own pixel of the source, so the destination may be
    // the source.
    auto *luminance = static_cast<uint16_t *>(
        MP_UpdateBuffer(static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(uint16_t)));
    if (!luminance)
        return -1;
    if (MP_calcPrepareGeometry(w, h, kBlackWhiteGeometryRow, p) != 0)
        return -1;
    STaskParamsV &block = TaskParamsV;
    block = STaskParamsV{};
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    block.luminance = luminance;
    block.radius = kernel.radius;
    block.step = kernel.step;
    block.norm = kernel.norm;
    block.threshold_share = MP_SliderFraction(p->p[1][0]);
    MP_SetLayerFields(block, p, kBlackWhiteLayerRow);
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunRowStage(MP_TaskPre2_calcPixelBlackWhite, params, h);
    MP_RunTableStage(MP_TaskPre1_calcPixelBlackWhite, params);
    MP_RunColourMainPass(MP_IsFullBlend(p, kBlackWhiteLayerRow) ? MP_Task_calcPixelBlackWhite
                                                               : MP_Task_calcPixelBlackWhiteReduced,
                         params, h, MP_ColourProgressEvery("MP_calcPixelBlackWhite"));
    return 0;
}

// --- Local white balance ---

void MP_TaskPre2_calcPixelLocalWhitebalance(TaskFuncParams params) { MP_TaskPreLum_calcPixelStages(params); }

void MP_TaskPre1_calcPixelLocalWhitebalance(TaskFuncParams params)
{
    const int end = params.End() < 65536 ? params.End() : 65536;
    for (int i = params.First(); i < end; ++i) {
        const float x = static_cast<float>(i) * kUnit;
        MP_temp_table[i] = x * x;
        const float v = 1.0f / (x + 0.001f);
        MP_temp4_table[65536 + i] = v;
        MP_temp4_table[65535 - i] = v;
    }
}

MP_HOT_TASK void MP_Task_calcPixelLocalWhitebalanceReduced_split(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const bool panorama = MP_UI_GetPanoramaMode() != 0;
    const MP_SplitSegments seg = MP_calcSplitSegments(p, block->width, block->radius);
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    const float strength = block->balance_strength;
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        for (int x = 0; x < block->width; ++x, s += srcStep, d += dstStep) {
            const bool interior = x >= seg.left && x < seg.rightStart;
            const SBalanceSums sums = interior ? balanceSums<false>(p, block, panorama, x, y)
                                               : balanceSums<true>(p, block, panorama, x, y);
            MP_StorePixel(d, balancePixel(sums, s, strength));
        }
    }
}

MP_HOT_TASK void MP_Task_calcPixelLocalWhitebalance(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const bool panorama = MP_UI_GetPanoramaMode() != 0;
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    const float strength = block->balance_strength;
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        for (int x = 0; x < block->width; ++x, s += srcStep, d += dstStep)
            finishPixel(p, block, x, y, kBalanceGeometryRow, s, d, [&] {
                return balancePixel(balanceSums<true>(p, block, panorama, x, y), s, strength);
            });
    }
}

int MP_calcPixelLocalWhitebalance(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                  unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    // The main tasks read their neighbours' source pixels: they write into
    // the scratch picture, which goes to the destination once all have ended.
    MP_WindowedFrame frame;
    if (!frame.Begin(width, height, src, srcItemSize, dstItemSize, p, kBalanceGeometryRow,
                     MP_WindowedFrame::EBuffers::ScratchFirst))
        return -1;
    STaskParamsV &block = *frame.block;
    block.balance_strength = kBalanceStrengthScale * MP_SliderFraction(p->p[1][0]);
    MP_SetLayerFields(block, p, kBalanceLayerRow);
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunRowStage(MP_TaskPre2_calcPixelLocalWhitebalance, params, h);
    // Spatial weights e^-((dx^2 + dy^2) / 2r^2) for every offset a window row
    // can reach, also beyond r where the record's rows are wider.
    MP_RunKernelRowStage(params, frame.kernel.radius);
    MP_RunTableStage(MP_TaskPre1_calcPixelLocalWhitebalance, params);
    const bool completed = MP_RunColourMainPass(MP_IsFullBlend(p, kBalanceLayerRow)
                                                    ? MP_Task_calcPixelLocalWhitebalance
                                                    : MP_Task_calcPixelLocalWhitebalanceReduced_split,
                                                params, h, 1);
    // A cancelled pass has left rows of the scratch picture unwritten.
    if (completed)
        MP_RunCopyStage(dst, frame.scratch, static_cast<size_t>(width) * height * dstItemSize);
    return 0;
}
