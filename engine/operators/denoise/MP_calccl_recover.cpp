// Noise recovery: brings detail of the unprocessed picture back into the
// processed one. The activity of a pixel is four times the kernel-weighted
// mean absolute difference between its processed luminance and the window's;
// each channel X moves, with weight X x strength x activity, toward X scaled
// to the unprocessed pixel's luminance, and the curve over the processed
// luminance mixes the restored colour in.
#include "engine/operators/denoise/MP_calccl_recover.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_curves.h"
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

constexpr float kC = 1.5259022e-05f;
constexpr int kCurveRow = 2;
constexpr int kLayerRow = 3;
constexpr int kGeometryRow = 4;
// Kernel size 50 x p[0][0] on a fixed step of 4 (1 for the smallest radius).
constexpr MP_KernelRule kRecoverKernel{50.0f, 1.0f, 4};

// Luminance of a colour in 0..1 with the record's float weights.

// The processed luminance as a table index: the weights' float sum may pass
// 1 by a rounding step, so the index is held to the table.
inline int luminanceIndex(float L) { return MP_TruncToIndex(65535.0f * L, MP_TABLE_SIZE); }

struct SSums
{
    float k = 0.0f; // sum of the kernel weights
    float d = 0.0f; // sum of |centre - Y(q)| x weight
};

inline bool windowSums(const STaskParamsV *block, const MP_Params *p, bool panorama, int x, int y, int centre,
                       SSums &s)
{
    const size_t w = static_cast<size_t>(block->width);
    const uint16_t *lum = block->luminance;
    SSums t;
    const int count = MP_ForEachWindowSample(
        p, x, y, block->width, block->height, block->radius, block->step, panorama, [&](int dx, int dy, int column) {
            const int v = lum[static_cast<size_t>(y + dy) * w + static_cast<size_t>(column)];
            const float o = localexp[dy + MP_KERNEL_REACH][dx + MP_KERNEL_REACH];
            t.k += o;
            t.d += static_cast<float>(std::abs(centre - v)) * o;
        });
    s = t;
    return count > 0 && t.k > 0.0f;
}

// The same sums for the eight interior pixels x..x+7 of row y.
inline void windowSumsLanes(const STaskParamsV *block, const MP_Params *p, const MP_WindowRows &rows, int x, int y,
                            MP_v8i centre, MP_v8f &sk, MP_v8f &sd)
{
    const size_t w = static_cast<size_t>(block->width);
    const int step = block->step;
    MP_v8f k{}, d{};
    for (int dy = rows.first; dy <= rows.last; dy += step) {
        const int h = MP_KernelHalfWidth(p, dy);
        const uint16_t *lumRow = block->luminance + static_cast<size_t>(y + dy) * w + static_cast<size_t>(x);
        const float *kernel = localexp[dy + MP_KERNEL_REACH] + MP_KERNEL_REACH;
        for (int dx = -h; dx <= h; dx += step) {
            const MP_v8i diff = centre - MP_LoadU16Lanes(lumRow + dx);
            const float o = kernel[dx];
            k += o;
            d += __builtin_convertvector(diff < 0 ? -diff : diff, MP_v8f) * o;
        }
    }
    sk = k;
    sd = d;
}

// The recovered colour of a processed pixel c with the unprocessed
// luminance Lo and the window sums.
inline MP_RGBf recovered(MP_RGBf c, float Lp, int ip, float Lo, const SSums &s, float strength)
{
    const float a = MP_clamp(s.d / s.k * kC * 4.0f, 0.0f, 1.0f);
    const float h = strength * a;
    const float J = Lp > 0.0f ? 1.0f / Lp : 1.0f;
    const float ratio = Lo * J;
    const float t = MP_temp2_table[ip];
    auto channel = [&](float X) {
        const float Xh = X * h;
        const float restored = X * (1.0f - Xh) + X * ratio * Xh;
        return X * (1.0f - t) + MP_min(1.0f, restored) * t;
    };
    return MP_RGBf{channel(c.r), channel(c.g), channel(c.b)};
}

template <bool Full>
void recoverTask(TaskFuncParams params)
{
    auto *p = static_cast<MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const bool panorama = MP_UI_GetPanoramaMode() != 0;
    const size_t dstStep = block->DestinationStep();
    const float strength = block->strength;
    auto processed = [&](int x, int y) {
        return block->second_picture + (static_cast<size_t>(y) * static_cast<size_t>(block->width) + x) * dstStep;
    };
    auto dest = [&](int x, int y) { return block->DestinationPixel(x, y); };
    auto gammaAt = [&](int x, int y) { return Full ? MP_Shapes::ShapeWeight(p, block, x, y) : 1.0f; };
    // Outside every shape the pixel keeps the processed picture.
    auto need = [&](int x, int y) {
        float gamma;
        return !Full || MP_Shapes::InsideShapes(p, block, x, y, processed(x, y), dest(x, y), gamma);
    };
    auto finish = [&](int x, int y, bool has, const SSums &s, float Lp, int ip) {
        const uint16_t *c = processed(x, y);
        // A window without samples measures no activity: the processed pixel
        // stays as it is.
        if (!has) {
            MP_WriteSourcePixel(c, dest(x, y));
            return;
        }
        const float Lo = MP_PixelLuminance(p, MP_LoadPixel(block->SourcePixel(x, y)));
        const MP_RGBf r = recovered(MP_LoadPixel(c), Lp, ip, Lo, s, strength);
        if (Full)
            MP_FinishPixel(c, r, block->layer_method, block->opacity, gammaAt(x, y), dest(x, y));
        else
            MP_StorePixel(dest(x, y), r);
    };
    auto single = [&](int x, int y) {
        const float Lp = MP_PixelLuminance(p, MP_LoadPixel(processed(x, y)));
        const int ip = luminanceIndex(Lp);
        SSums s;
        const bool has = windowSums(block, p, panorama, x, y, ip, s);
        finish(x, y, has, s, Lp, ip);
    };
    auto lanes = [&](int x, int y, const MP_WindowRows &rows, const bool *needs) {
        float Lp[MP_V8];
        MP_v8i ip;
        for (int j = 0; j < MP_V8; ++j) {
            Lp[j] = MP_PixelLuminance(p, MP_LoadPixel(processed(x + j, y)));
            ip[j] = luminanceIndex(Lp[j]);
        }
        MP_v8f sk{}, sd{};
        const bool hasRows = rows.first <= rows.last;
        if (hasRows)
            windowSumsLanes(block, p, rows, x, y, ip, sk, sd);
        for (int j = 0; j < MP_V8; ++j)
            if (needs[j])
                finish(x + j, y, hasRows && sk[j] > 0.0f, SSums{sk[j], sd[j]}, Lp[j], ip[j]);
    };
    MP_WalkWindowRows(p, block, params.First(), params.End(), panorama, need, single, lanes);
}

} // namespace

void MP_TaskPre3_calcPixelDeNoiseRecover(TaskFuncParams params) { MP_TaskPreKernel_calcPixelStages(params); }
void MP_TaskPre2_calcPixelDeNoiseRecover(TaskFuncParams params) { MP_TaskPreLum_calcPixelStages(params); }

void MP_TaskPre1_calcPixelDeNoiseRecover(TaskFuncParams params)
{
    MP_TaskCurveTable(params, MP_temp2_table, kCurveRow);
}

MP_HOT_TASK void MP_Task_calcPixelDeNoiseRecover(TaskFuncParams params) { recoverTask<true>(params); }
MP_HOT_TASK void MP_Task_calcPixelDeNoiseRecoverReduced(TaskFuncParams params) { recoverTask<false>(params); }

int MP_calcPixelDeNoiseRecover(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                               unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    // The luminance is that of the processed picture, the destination.
    MP_WindowedFrame frame;
    if (!frame.Begin(width, height, dst, dstItemSize, dstItemSize, p, kGeometryRow,
                     MP_WindowedFrame::EBuffers::ScratchFirst, kRecoverKernel))
        return -1;
    const MP_WindowKernel &kernel = frame.kernel;
    uint16_t *scratch = frame.scratch;
    STaskParamsV &block = *frame.block;
    block.geometry_row = kGeometryRow;
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);

    MP_RunRowStage(MP_TaskPre3_calcPixelDeNoiseRecover, params, 2 * kernel.radius + 1);
    MP_RunRowStage(MP_TaskPre2_calcPixelDeNoiseRecover, params, h);
    MP_RunTableStage(MP_TaskPre1_calcPixelDeNoiseRecover, params);

    block.SetPictures(width, height, src, scratch, srcItemSize, dstItemSize);
    block.second_picture = dst;
    block.strength = p->p[1][0];
    MP_SetLayerFields(block, p, kLayerRow);
    MP_RunMainPass(MP_IsFullBlend(p, kLayerRow) ? MP_Task_calcPixelDeNoiseRecover
                                                 : MP_Task_calcPixelDeNoiseRecoverReduced,
                   params, h, 1);

    if (MP_UI_GetIsCalculatingCancelRequest() == 0)
        std::memcpy(dst, scratch, static_cast<size_t>(dstItemSize) * pixels);
    return 0;
}
