// Windowed smoothing: a weighted mean over the windowed kernel whose weights
// fall with the distance (localexp) and with the luminance difference to the
// centre (1 / (|d| / 65535 + 0.05)), mixed with the pixel per channel
// (ChannelSmooth) or by a luminance curve with a keep share that grows with
// the window's differences (ImageSmooth); and Gaussian smoothing, a
// box-blurred copy laid over the source.
#include "engine/operators/denoise/MP_calccl_smooth.h"

#include "engine/core/MP_calc_blur.h"
#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_curves.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_calccl_shapewalk.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_stages.h"
#include "engine/operators/denoise/MP_calccl_skysmooth.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr float kC = 1.52590219e-05f; // 1 / 65535 in single precision

struct SSmoothRows
{
    int layer;
    int geometry;
};
constexpr SSmoothRows kChannelRows{4, 5};
constexpr SSmoothRows kImageRows{3, 4};
constexpr int kGaussLayerRow = 1;
constexpr int kGaussGeometryRow = 2;

// Difference weight of a luminance difference of j levels. The table holds it
// for the one-pixel path; eight lanes compute it with the same operations,
// which gives the same bits and is cheaper than eight table reads.
template <typename T>
inline T differenceWeight(T j)
{
    return 1.0f / (j * kC + 0.0500000007f);
}

// The window sums of one pixel: W, the weighted channel differences to the
// pixel's own value and (ImageSmooth) the weighted difference powers. Summing
// differences instead of values keeps the mean of a flat area exactly at its
// level: the mean is the pixel plus D / W, so no rounding of a large sum can
// pull it a level down.
struct SSums
{
    float w = 0.0f;
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float p = 0.0f;
};

// Sums of the window of (x, y), clipped or wrapped at the picture's edges.
template <bool Power>
inline SSums windowSums(const STaskParamsV *block, const MP_Params *p, bool panorama, int x, int y)
{
    const size_t w = static_cast<size_t>(block->width);
    const uint16_t *lum = block->luminance;
    const uint16_t *src = block->source;
    const size_t srcStep = block->SourceStep();
    const int e = lum[static_cast<size_t>(y) * w + static_cast<size_t>(x)];
    const float *range = MP_temp4_table + MP_TABLE_SIZE - e;
    const float *power = MP_temp_table + MP_TABLE_SIZE - e;
    const uint16_t *centre = src + (static_cast<size_t>(y) * w + static_cast<size_t>(x)) * srcStep;
    const float cr = centre[0], cg = centre[1], cb = centre[2];
    SSums s;
    MP_ForEachWindowSample(p, x, y, block->width, block->height, block->radius, block->step, panorama,
                           [&](int dx, int dy, int column) {
                               const size_t at = static_cast<size_t>(y + dy) * w + static_cast<size_t>(column);
                               const int v = lum[at];
                               const float o = localexp[dy + MP_KERNEL_REACH][dx + MP_KERNEL_REACH] * range[v];
                               const uint16_t *q = src + at * srcStep;
                               s.w += o;
                               s.r += o * (static_cast<float>(q[0]) - cr);
                               s.g += o * (static_cast<float>(q[1]) - cg);
                               s.b += o * (static_cast<float>(q[2]) - cb);
                               if constexpr (Power)
                                   s.p += o * power[v];
                           });
    return s;
}

struct SLaneSums
{
    MP_v8f w{};
    MP_v8f r{};
    MP_v8f g{};
    MP_v8f b{};
    MP_v8f p{};
};

inline MP_v8f floatLanes(const uint16_t *values) { return __builtin_convertvector(MP_LoadU16Lanes(values), MP_v8f); }

// The same sums for the eight pixels x..x+7 of row y, all in the interior
// segment (no window column leaves the picture): sample by sample in the
// order of windowSums, each lane with its arithmetic.
template <bool Power>
inline SLaneSums windowSumsLanes(const STaskParamsV *block, const MP_Params *p, const MP_WindowRows &rows, int x,
                                 int y)
{
    const size_t w = static_cast<size_t>(block->width);
    const uint16_t *lum = block->luminance;
    const MP_v8i e = MP_LoadU16Lanes(lum + static_cast<size_t>(y) * w + static_cast<size_t>(x));
    const float *power = MP_temp_table + MP_TABLE_SIZE;
    const int step = block->step;
    const uint16_t *red = MP_SmoothPlane(block, 1);
    const uint16_t *green = MP_SmoothPlane(block, 2);
    const uint16_t *blue = MP_SmoothPlane(block, 3);
    const size_t centre = static_cast<size_t>(y) * w + static_cast<size_t>(x);
    const MP_v8f cr = floatLanes(red + centre);
    const MP_v8f cg = floatLanes(green + centre);
    const MP_v8f cb = floatLanes(blue + centre);
    SLaneSums s;
    for (int dy = rows.first; dy <= rows.last; dy += step) {
        const int h = MP_KernelHalfWidth(p, dy);
        const size_t rowStart = static_cast<size_t>(y + dy) * w + static_cast<size_t>(x);
        const uint16_t *lrow = lum + rowStart;
        const uint16_t *rrow = red + rowStart;
        const uint16_t *grow = green + rowStart;
        const uint16_t *brow = blue + rowStart;
        const float *kernel = localexp[dy + MP_KERNEL_REACH] + MP_KERNEL_REACH;
        for (int dx = -h; dx <= h; dx += step) {
            const MP_v8i v = MP_LoadU16Lanes(lrow + dx);
            const MP_v8i d = v - e;
            const MP_v8i ad = d < 0 ? -d : d;
            const MP_v8f o = kernel[dx] * differenceWeight(__builtin_convertvector(ad, MP_v8f));
            s.w += o;
            s.r += o * (floatLanes(rrow + dx) - cr);
            s.g += o * (floatLanes(grow + dx) - cg);
            s.b += o * (floatLanes(brow + dx) - cb);
            if constexpr (Power)
                s.p += o * MP_GatherTable<false>(power, ad);
        }
    }
    return s;
}

// Walks the rows of a main task through the column segments and hands every
// pixel with its window sums to finish(x, y, sums); groups of eight interior
// pixels are summed at once, strip by strip (MP_WalkWindowRows).
template <bool Power, typename Finish>
void walkRows(TaskFuncParams params, Finish &&finish)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const bool panorama = MP_UI_GetPanoramaMode() != 0;
    auto need = [](int, int) { return true; };
    auto single = [&](int x, int y) { finish(x, y, windowSums<Power>(block, p, panorama, x, y)); };
    auto lanes = [&](int x, int y, const MP_WindowRows &rows, const bool *) {
        const SLaneSums s = windowSumsLanes<Power>(block, p, rows, x, y);
        for (int j = 0; j < MP_V8; ++j)
            finish(x + j, y, SSums{s.w[j], s.r[j], s.g[j], s.b[j], s.p[j]});
    };
    MP_WalkWindowRows(p, block, params.First(), params.End(), panorama, need, single, lanes,
                      MP_SMOOTH_PLANES * static_cast<int>(sizeof(uint16_t)));
}

// A window without weight has no mean: the pixel keeps its own colour.
void channelSmoothSplit(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const float sr = block->smooth[0], sg = block->smooth[1], sb = block->smooth[2];
    walkRows<false>(params, [&](int x, int y, const SSums &s) {
        const uint16_t *v = block->SourcePixel(x, y);
        uint16_t *d = block->DestinationPixel(x, y);
        if (!(s.w > 0.0f)) {
            MP_CopyPixel(v, d);
            return;
        }
        // V (1 - s) + mean s, with mean = V + D / W.
        const float inv = 1.0f / s.w;
        d[0] = MP_StoreLevel(static_cast<float>(v[0]) + s.r * inv * sr);
        d[1] = MP_StoreLevel(static_cast<float>(v[1]) + s.g * inv * sg);
        d[2] = MP_StoreLevel(static_cast<float>(v[2]) + s.b * inv * sb);
    });
}

void channelSmoothFull(TaskFuncParams params)
{
    auto *p = static_cast<MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const float sr = block->smooth[0], sg = block->smooth[1], sb = block->smooth[2];
    walkRows<false>(params, [&](int x, int y, const SSums &s) {
        const uint16_t *v = block->SourcePixel(x, y);
        uint16_t *d = block->DestinationPixel(x, y);
        const float o = MP_Shapes::ShapeWeight(p, block, x, y);
        const MP_RGBf c = MP_LoadPixel(v);
        MP_RGBf t = c;
        if (o > 0.0f && s.w > 0.0f) {
            const float inv = 1.0f / s.w;
            t.r = c.r + s.r * inv * kC * sr;
            t.g = c.g + s.g * inv * kC * sg;
            t.b = c.b + s.b * inv * kC * sb;
        }
        MP_FinishPixel(v, t, block->layer_method, block->opacity, o, d);
    });
}

void imageSmoothSplit(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t w = static_cast<size_t>(block->width);
    walkRows<true>(params, [&](int x, int y, const SSums &s) {
        const uint16_t *v = block->SourcePixel(x, y);
        uint16_t *d = block->DestinationPixel(x, y);
        if (!(s.w > 0.0f)) {
            MP_CopyPixel(v, d);
            return;
        }
        const float b = s.p / s.w;
        const float t = MP_temp2_table[block->luminance[static_cast<size_t>(y) * w + static_cast<size_t>(x)]];
        // V mixed by t with (1 - b) mean + b V, mean = V + D / W: V plus
        // (1 - b) t of the mean difference.
        const float share = (1.0f - b) * t / s.w;
        d[0] = MP_StoreLevel(static_cast<float>(v[0]) + s.r * share);
        d[1] = MP_StoreLevel(static_cast<float>(v[1]) + s.g * share);
        d[2] = MP_StoreLevel(static_cast<float>(v[2]) + s.b * share);
    });
}

void imageSmoothFull(TaskFuncParams params)
{
    auto *p = static_cast<MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t w = static_cast<size_t>(block->width);
    walkRows<true>(params, [&](int x, int y, const SSums &s) {
        const uint16_t *v = block->SourcePixel(x, y);
        uint16_t *d = block->DestinationPixel(x, y);
        const float o = MP_Shapes::ShapeWeight(p, block, x, y);
        const MP_RGBf c = MP_LoadPixel(v);
        MP_RGBf m = c;
        if (o > 0.0f && s.w > 0.0f) {
            const float b = s.p / s.w;
            const float t = MP_temp2_table[block->luminance[static_cast<size_t>(y) * w + static_cast<size_t>(x)]];
            const float share = (1.0f - b) * t / s.w * kC;
            m.r = c.r + s.r * share;
            m.g = c.g + s.g * share;
            m.b = c.b + s.b * share;
        }
        MP_FinishPixel(v, m, block->layer_method, block->opacity, o, d);
    });
}

void fillDifferenceWeights(int first, int end)
{
    MP_FillTwoSidedTable(MP_temp4_table, first, end, [](int j) { return differenceWeight(static_cast<float>(j)); });
}

// Copies the rows of the task from source to destination (three channels per
// pixel, each picture with its own bytes per pixel).
void copyRowsTask(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    const size_t w = static_cast<size_t>(block->width);
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        if (srcStep == dstStep) {
            std::memcpy(d, s, w * srcStep * sizeof(uint16_t));
            continue;
        }
        for (size_t x = 0; x < w; ++x, s += srcStep, d += dstStep) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    }
}

// Copies a picture of width x height pixels in row tasks on its own block,
// leaving the operator's block as it is.
void copyPicture(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                 unsigned dstItemSize)
{
    STaskParamsV block;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    MP_RunRowStage(copyRowsTask, MP_MakeTaskParams(&block, nullptr), static_cast<int>(height));
}

// The stages of both smoothers. Returns 0, or -1 when the luminance picture,
// the scratch picture or the region shapes cannot be had.
int runSmoother(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                unsigned dstItemSize, MP_Params *p, bool image)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    const SSmoothRows rows = image ? kImageRows : kChannelRows;

    // The luminance picture with the source's channels as planes behind it.
    MP_WindowedFrame frame;
    if (!frame.Begin(width, height, src, srcItemSize, dstItemSize, p, rows.geometry,
                     MP_WindowedFrame::EBuffers::LuminanceFirst, {}, MP_SMOOTH_PLANES))
        return -1;
    const MP_WindowKernel &kernel = frame.kernel;
    uint16_t *scratch = frame.scratch;
    STaskParamsV &block = *frame.block;
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);

    MP_RunKernelRowStage(params, kernel.radius);
    if (image)
        block.smoothsharp = (p->p[1][0] * 0.999f + 0.001f) * 2.0f;
    MP_RunTableStage(image ? MP_TaskPre1_calcPixelImageSmooth : MP_TaskPre1_calcPixelChannelSmooth, params);
    MP_RunRowStage(image ? MP_TaskPre2_calcPixelImageSmooth : MP_TaskPre2_calcPixelChannelSmooth, params, h);

    if (!image) {
        block.smooth[0] = p->p[1][0];
        block.smooth[1] = p->p[2][0];
        block.smooth[2] = p->p[3][0];
    }
    MP_SetLayerFields(block, p, rows.layer);
    const bool full = MP_IsFullBlend(p, rows.layer);
    MP_TaskFunction task;
    if (image)
        task = full ? MP_Task_calcPixelImageSmooth : MP_Task_calcPixelImageSmoothReduced_split;
    else
        task = full ? MP_Task_calcPixelChannelSmooth : MP_Task_calcPixelChannelSmoothReduced_split;
    MP_RunMainPass(task, params, h, 1);

    copyPicture(width, height, scratch, dst, dstItemSize, dstItemSize);
    return 0;
}

} // namespace

void MP_TaskPre3_calcPixelChannelSmooth(TaskFuncParams params) { MP_TaskPreKernel_calcPixelStages(params); }
void MP_TaskPre3_calcPixelImageSmooth(TaskFuncParams params) { MP_TaskPreKernel_calcPixelStages(params); }

void MP_TaskPre1_calcPixelChannelSmooth(TaskFuncParams params)
{
    fillDifferenceWeights(std::max(params.First(), 0), std::min(params.End(), MP_TABLE_SIZE));
}

void MP_TaskPre1_calcPixelImageSmooth(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int first = std::max(params.First(), 0);
    const int end = std::min(params.End(), MP_TABLE_SIZE);
    const float *c = p->p[2];
    MP_cubicSplineTableFromRow(first, end, MP_temp2_table, c);
    const float e = block->smoothsharp;
    MP_FillTwoSidedTable(MP_temp_table, first, end,
                         [e](int j) { return std::pow(static_cast<float>(j) * kC, e); });
    fillDifferenceWeights(first, end);
}

void MP_TaskPreLumPlanes_calcPixelSmooth(TaskFuncParams params)
{
    MP_TaskPreLum_calcPixelStages(params);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t srcStep = block->SourceStep();
    const size_t w = static_cast<size_t>(block->width);
    uint16_t *red = const_cast<uint16_t *>(MP_SmoothPlane(block, 1));
    uint16_t *green = const_cast<uint16_t *>(MP_SmoothPlane(block, 2));
    uint16_t *blue = const_cast<uint16_t *>(MP_SmoothPlane(block, 3));
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        const size_t row = static_cast<size_t>(y) * w;
        for (size_t x = 0; x < w; ++x, s += srcStep) {
            red[row + x] = s[0];
            green[row + x] = s[1];
            blue[row + x] = s[2];
        }
    }
}

void MP_TaskPre2_calcPixelChannelSmooth(TaskFuncParams params) { MP_TaskPreLumPlanes_calcPixelSmooth(params); }
void MP_TaskPre2_calcPixelImageSmooth(TaskFuncParams params) { MP_TaskPreLumPlanes_calcPixelSmooth(params); }

MP_HOT_TASK void MP_Task_calcPixelChannelSmooth(TaskFuncParams params) { channelSmoothFull(params); }
MP_HOT_TASK void MP_Task_calcPixelChannelSmoothReduced_split(TaskFuncParams params) { channelSmoothSplit(params); }
MP_HOT_TASK void MP_Task_calcPixelImageSmooth(TaskFuncParams params) { imageSmoothFull(params); }
MP_HOT_TASK void MP_Task_calcPixelImageSmoothReduced_split(TaskFuncParams params) { imageSmoothSplit(params); }

MP_HOT_TASK void MP_Task_calcPixelGaussSmoothReduced(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t dstStep = block->DestinationStep();
    const size_t w = static_cast<size_t>(block->width);
    for (int y = params.First(); y < params.End(); ++y) {
        // The blurred copy is packed 48-bit, as the entry made it.
        const uint16_t *g = block->second_picture + static_cast<size_t>(y) * w * 3;
        uint16_t *d = block->DestinationRow(y);
        // Every value passes the 0..1 conversion; v / 65535 * 65535 stays
        // within 0..65535, so the plain conversion is safe.
        if (dstStep == 3) {
            for (size_t i = 0; i < w * 3; ++i)
                d[i] = static_cast<uint16_t>(static_cast<int>(65535.0f * (static_cast<float>(g[i]) * kC)));
            continue;
        }
        for (size_t x = 0; x < w; ++x, g += 3, d += dstStep)
            for (int k = 0; k < 3; ++k)
                d[k] = static_cast<uint16_t>(static_cast<int>(65535.0f * (static_cast<float>(g[k]) * kC)));
    }
}

MP_HOT_TASK void MP_Task_calcPixelGaussSmooth(TaskFuncParams params)
{
    auto *p = static_cast<MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    const size_t w = static_cast<size_t>(block->width);
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        const uint16_t *g = block->second_picture + static_cast<size_t>(y) * w * 3;
        uint16_t *d = block->DestinationRow(y);
        for (int x = 0; x < block->width; ++x, s += srcStep, g += 3, d += dstStep) {
            const float o = MP_Shapes::ShapeWeight(p, block, x, y);
            MP_FinishPixel(s, MP_LoadPixel(g), block->layer_method, block->opacity, o, d);
        }
    }
}

int MP_calcPixelChannelSmooth(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    return runSmoother(width, height, src, dst, srcItemSize, dstItemSize, p, false);
}

int MP_calcPixelImageSmooth(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                            unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    return runSmoother(width, height, src, dst, srcItemSize, dstItemSize, p, true);
}

int MP_calcPixelGaussSmooth(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                            unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    // The copy lives in the engine's grow-only scratch buffer: a fresh picture
    // per call would cost more in first touches than the whole blur.
    auto *copy = static_cast<uint16_t *>(MP_UpdateBuffer(pixels * 6));
    if (!copy)
        return -1;
    const float extent = static_cast<float>(std::min(w, h));
    const int radius = MP_TruncToInt(std::pow(MP_SliderFraction(p->p[0][0]), 1.3f) * extent * 0.48f);
    if (MP_calcPrepareGeometry(w, h, kGaussGeometryRow, p) != 0)
        return -1;
    copyPicture(width, height, src, copy, srcItemSize, 6);
    // A blur that cannot get its working memory would leave the copy as the
    // source and the operator would silently do nothing: report it instead.
    if (MP_MT_BlurUnsignedShort3BufferKernelSize(radius, 4, w, h, copy, copy, 6, 6) < 0)
        return -1;

    STaskParamsV &block = TaskParamsV;
    block = STaskParamsV{};
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    block.step = p->loopstep;
    block.radius = radius;
    block.second_picture = copy;
    MP_SetLayerFields(block, p, kGaussLayerRow);
    const bool full = MP_IsFullBlend(p, kGaussLayerRow);
    MP_RunMainPass(full ? MP_Task_calcPixelGaussSmooth : MP_Task_calcPixelGaussSmoothReduced,
                   MP_MakeTaskParams(&block, p), h, 1);
    return 0;
}

void MP_RegisterSmoothOperators()
{
    MP_RegisterKernel("MP_calcPixelChannelSmooth", MP_calcPixelChannelSmooth);
    MP_RegisterKernel("MP_calcPixelImageSmooth", MP_calcPixelImageSmooth);
    MP_RegisterKernel("MP_calcPixelGaussSmooth", MP_calcPixelGaussSmooth);
}
