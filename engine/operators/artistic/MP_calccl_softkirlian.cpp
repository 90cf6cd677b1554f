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

// The accelerations of a gradient value g by the flow f: SoftKirlian's
// across and down; FluidKirlian's before its transposition, which the pass
// reads across (g2's) and down (g0's).
float softAcceleration(int g, float f) { return (g - 32767) * f / 65535.0f; }
float fluidRise(int g2, float f) { return (g2 - 32767) * f / 65535.0f - 0.15f; }
float fluidAcross(int g0, float f) { return 2.0f * (g0 - 32767) * f / 65535.0f; }

// The streak of pass pixel (x, y) of a pass frame w x h in fixed point:
// positions and velocities in 2^-15 pixels from the pixel's centre at rest,
// the bends of the rewritten gradient data less 32767 added to the velocity
// (ax from channel X, ay from channel Y), a position below 0 or past the
// frame ends it. Adds at most len samples to sum; the samples taken.
template <int X, int Y>
int traceFixed(const SMarkValues &m, int x, int y, int w, int h, int len, float *sum)
{
    int px = x * 32768 + 16384, py = y * 32768 + 16384, vx = 0, vy = 0;
    for (int j = 1;; ++j) {
        const size_t at = (static_cast<size_t>(py >> 15) * w + (px >> 15)) * 3;
        for (int c = 0; c < 3; ++c)
            sum[c] += static_cast<float>(m.input[at + c]);
        if (j == len)
            return j;
        const uint16_t *g = m.gradient + at;
        vx += g[X] - 32767;
        px += vx;
        if (px < 0 || (px >> 15) >= w)
            return j;
        vy += g[Y] - 32767;
        py += vy;
        if (py < 0 || (py >> 15) >= h)
            return j;
    }
}

// The same streak in floats, with the accelerations of the gradient data as
// it is.
template <bool Fluid>
int traceFloat(const SMarkValues &m, int x, int y, int w, int h, int len, float f, float *sum)
{
    float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f, vx = 0.0f, vy = 0.0f;
    for (int j = 1;; ++j) {
        const size_t at = (static_cast<size_t>(static_cast<int>(py)) * w + static_cast<int>(px)) * 3;
        for (int c = 0; c < 3; ++c)
            sum[c] += static_cast<float>(m.input[at + c]);
        if (j == len)
            return j;
        const uint16_t *g = m.gradient + at;
        vx += Fluid ? fluidRise(g[2], f) : softAcceleration(g[0], f);
        px += vx;
        if (!(px >= 0.0f) || static_cast<int>(px) >= w)
            return j;
        vy += Fluid ? fluidAcross(g[0], f) : softAcceleration(g[2], f);
        py += vy;
        if (!(py >= 0.0f) || static_cast<int>(py) >= h)
            return j;
    }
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
    const bool fixed = MP_StreakFixedPoint(w, h);
    const int p0 = params.PartIndex(), q = std::max(1, params.PartCount());
    for (int y = params.First(); y < params.End(); ++y)
        for (int x = p0; x < w; x += q) {
            // The region opacity at the pixel's place in the upright picture.
            const float o = p->geometry_needed == 0 ? 1.0f
                          : Fluid ? MP_calcGeometryMethodOpacity(y, x, h, w, kGeometryRow, p)
                                  : MP_calcGeometryMethodOpacity(x, y, w, h, kGeometryRow, p);
            const int len = std::max(1, MP_TruncToInt(o * static_cast<float>(T)));
            float sum[3] = {0.0f, 0.0f, 0.0f};
            const int j = !fixed ? traceFloat<Fluid>(m, x, y, w, h, len, f, sum)
                        : Fluid  ? traceFixed<2, 0>(m, x, y, w, h, len, sum)
                                 : traceFixed<0, 2>(m, x, y, w, h, len, sum);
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

void MP_TaskGradPrep_calcPixelFluidKirlian(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SMarkValues &m = marksOf(params);
    const float f = m.values[kFlow];
    uint16_t *g = m.rewritten + static_cast<size_t>(params.First()) * block->width * 3;
    for (size_t i = 0, n = static_cast<size_t>(params.End() - params.First()) * block->width; i < n; ++i, g += 3) {
        g[0] = MP_StreakFixedBend(fluidAcross(g[0], f));
        g[2] = MP_StreakFixedBend(fluidRise(g[2], f));
    }
}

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
    if (MP_StreakFixedPoint(w, h)) {
        const float f = run.m.values[kFlow];
        uint16_t *g = run.gradient.get();
        for (size_t i = 0, n = static_cast<size_t>(w) * h; i < n; ++i, g += 3) {
            g[0] = MP_StreakFixedBend(softAcceleration(g[0], f));
            g[2] = MP_StreakFixedBend(softAcceleration(g[2], f));
        }
    }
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
    if (MP_StreakFixedPoint(w, h)) {
        run.m.rewritten = run.gradient.get();
        MP_RunRowStage(MP_TaskGradPrep_calcPixelFluidKirlian, params, h);
    }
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
