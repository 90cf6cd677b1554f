// Soft and fluid Kirlian: the picture smeared along its gradient flow, the
// fluid form with an upward drift.
#include "engine/operators/artistic/MP_calccl_marks.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_stages.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kLayerRow = 3;
constexpr int kGeometryRow = 4;

enum ESoftValue
{
    kFlow = 0,   // f
    kLength = 1, // T
    kImageHeight = 2, // the upright image's height (fluid: the pass width)
};

const SMarkValues &marksOf(const TaskFuncParams &params)
{
    return *static_cast<const STaskParamsV *>(params.block)->marks;
}

// One streak per pixel of the pass, columns k, k + m, ... of the task's rows.
template <bool Fluid>
void traceStreaks(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SMarkValues &m = marksOf(params);
    const int w = block->width, h = block->height; // the pass's frame
    const float f = m.values[kFlow];
    const int T = static_cast<int>(m.values[kLength]);
    const int p0 = params.PartIndex(), q = std::max(1, params.PartCount());
    for (int y = params.First(); y < params.End(); ++y)
        for (int x = p0; x < w; x += q) {
            // The region opacity at the pixel's place in the upright picture.
            const float o = p->geometry_needed == 0 ? 1.0f
                          : Fluid ? MP_calcGeometryMethodOpacity(y, x, h, w, kGeometryRow, p)
                                  : MP_calcGeometryMethodOpacity(x, y, w, h, kGeometryRow, p);
            const int len = std::max(1, MP_TruncToInt(o * static_cast<float>(T)));
            float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f, vx = 0.0f, vy = 0.0f;
            float sum[3] = {0.0f, 0.0f, 0.0f};
            int j = 0;
            for (;;) {
                const int ix = static_cast<int>(px), iy = static_cast<int>(py);
                const size_t at = (static_cast<size_t>(iy) * w + ix) * 3;
                for (int c = 0; c < 3; ++c)
                    sum[c] += static_cast<float>(m.input[at + c]);
                if (++j == len)
                    break;
                const uint16_t *g = m.gradient + at;
                const float ax = Fluid ? (g[2] - 32767) * f / 65535.0f - 0.15f : (g[0] - 32767) * f / 65535.0f;
                const float ay = Fluid ? 2.0f * (g[0] - 32767) * f / 65535.0f : (g[2] - 32767) * f / 65535.0f;
                vx += ax;
                px += vx;
                if (!(px >= 0.0f) || static_cast<int>(px) >= w)
                    break;
                vy += ay;
                py += vy;
                if (!(py >= 0.0f) || static_cast<int>(py) >= h)
                    break;
            }
            float *out = m.streaks + (static_cast<size_t>(y) * w + x) * 3;
            for (int c = 0; c < 3; ++c)
                out[c] = sum[c] / static_cast<float>(j);
        }
}

// The values both entries share; false when a buffer is refused.
struct SSoftRun
{
    MP_Buffer16 gradient;
    MP_Buffer<float> streaks;
    SMarkValues m;

    bool Begin(int w, int h, const uint16_t *src, MP_Params *p, MP_StageTimer &timer)
    {
        const size_t pixels = static_cast<size_t>(w) * h;
        gradient = MP_Malloc16(pixels * 3);
        streaks = MP_MallocArray<float>(pixels * 3);
        if (!gradient || !streaks || MP_calcPrepareGeometry(w, h, kGeometryRow, p) != 0)
            return false;
        if (!MP_RunKirlianGradient(w, h, src, p, gradient.get(), timer))
            return false;
        const float rootPsf = std::sqrt(MP_SliderFraction(p->previewscalingfactor));
        m.values[kFlow] = (MP_SliderFraction(p->p[2][0]) - 0.5f) * 2.0f;
        m.values[kLength] =
            static_cast<float>(std::max(1, MP_TruncToInt(rootPsf * MP_SliderFraction(p->p[1][0]) * 100.0f)));
        m.gradient = gradient.get();
        m.streaks = streaks.get();
        return true;
    }
};

} // namespace

void MP_Task_calcPixelSoftKirlian(TaskFuncParams params) { traceStreaks<false>(params); }
void MP_Task_calcPixelFluidKirlian(TaskFuncParams params) { traceStreaks<true>(params); }

void MP_TaskRotate1_calcPixelFluidKirlian(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SMarkValues &m = marksOf(params);
    const int w = block->width, h = block->height;
    MP_TransposeRows(params.First(), params.End(), w, [&](int x, int y) {
        std::memcpy(m.rotated + (static_cast<size_t>(x) * h + y) * 3,
                    m.input + (static_cast<size_t>(y) * w + x) * m.input_step, 6);
    });
}

void MP_Task_calcPixelSoftKirlianMergeReduced(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SMarkValues &m = marksOf(params);
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        for (int x = 0; x < block->width; ++x, s += 3, d += 3) {
            // The regions act through the streak length; a pixel outside
            // every region is its source through the output conversion, as
            // in every operator.
            const bool outside = p->geometry_needed != 0
                              && !(MP_calcGeometryMethodOpacity(x, y, block->width, block->height, kGeometryRow, p) > 0.0f);
            const float *a = m.streaks + (static_cast<size_t>(y) * block->width + x) * 3;
            MP_FinishPixel(s, MP_RGBf{a[0] / 65535.0f, a[1] / 65535.0f, a[2] / 65535.0f}, block->layer_method,
                           block->opacity, outside ? 0.0f : 1.0f, d);
        }
    }
}

void MP_Task_calcPixelFluidKirlianMergeReduced(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SMarkValues &m = marksOf(params);
    const int w = block->width, h = block->height;
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        for (int x = 0; x < w; ++x, s += 3, d += 3) {
            const float o = p->geometry_needed != 0 ? MP_calcGeometryMethodOpacity(x, y, w, h, kGeometryRow, p) : 1.0f;
            const float *a = m.streaks + (static_cast<size_t>(x) * h + y) * 3;
            MP_FinishPixel(s, MP_RGBf{a[0] / 65535.0f, a[1] / 65535.0f, a[2] / 65535.0f}, block->layer_method,
                           block->opacity, o, d);
        }
    }
}

MP_MARK_ENTRY(MP_calcPixelSoftKirlian)
{
    CEngineLocker lock;
    if (const int check = MP_GlowPictureCheck(width, height, srcItemSize, dstItemSize); check <= 0)
        return check;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    MP_StageTimer timer;
    SSoftRun run;
    if (!run.Begin(w, h, src, p, timer))
        return -1;
    run.m.input = src;
    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    CMarksScope scope(&run.m);
    TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunStreakPass(MP_Task_calcPixelSoftKirlian, params, h, 8, 1);
    timer.Line("calc streaks");
    if (!MP_UI_GetIsCalculatingCancelRequest()) {
        MP_SetLayerFields(block, p, kLayerRow);
        params.SetPart(0);
        MP_RunRowStage(MP_Task_calcPixelSoftKirlianMergeReduced, params, h);
        timer.Line("merge");
    }
    return 0;
}

MP_MARK_ENTRY(MP_calcPixelFluidKirlian)
{
    CEngineLocker lock;
    if (const int check = MP_GlowPictureCheck(width, height, srcItemSize, dstItemSize); check <= 0)
        return check;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    // Every buffer is had before anything is traced: the transposed source
    // and gradient data are copies of the run's own.
    const size_t pixels = static_cast<size_t>(width) * height;
    MP_Buffer16 rotatedSource = MP_Malloc16(pixels * 3);
    MP_Buffer16 rotatedGradient = MP_Malloc16(pixels * 3);
    if (!rotatedSource || !rotatedGradient)
        return -1;
    MP_StageTimer timer(false); // timed, not printed: its stages have no lines
    SSoftRun run;
    if (!run.Begin(w, h, src, p, timer))
        return -1;
    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    CMarksScope scope(&run.m);
    TaskFuncParams params = MP_MakeTaskParams(&block, p);
    run.m.input_step = 3;
    run.m.input = src;
    run.m.rotated = rotatedSource.get();
    MP_RunRowStage(MP_TaskRotate1_calcPixelFluidKirlian, params, h);
    run.m.input = run.gradient.get();
    run.m.rotated = rotatedGradient.get();
    MP_RunRowStage(MP_TaskRotate1_calcPixelFluidKirlian, params, h);
    run.gradient.reset();

    // The pass frame: the transposed picture, h wide and w tall.
    block.width = h;
    block.height = w;
    run.m.input = rotatedSource.get();
    run.m.gradient = rotatedGradient.get();
    run.m.values[kImageHeight] = static_cast<float>(h);
    MP_RunStreakPass(MP_Task_calcPixelFluidKirlian, params, w, 32, 1);
    block.width = w;
    block.height = h;
    if (!MP_UI_GetIsCalculatingCancelRequest()) {
        MP_SetLayerFields(block, p, kLayerRow);
        params.SetPart(0);
        MP_RunRowStage(MP_Task_calcPixelFluidKirlianMergeReduced, params, h);
    }
    return 0;
}
