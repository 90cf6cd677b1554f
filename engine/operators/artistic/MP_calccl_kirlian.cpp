// Kirlian: coloured glow streaks that leave every edge pixel along the
// brightness gradients.
#include "engine/operators/artistic/MP_calccl_marks.h"
#include "engine/operators/artistic/MP_calccl_streaklanes.h"
#include "engine/operators/artistic/MP_calccl_streakpass.h"

#include "engine/core/MP_calc_blur.h"
#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_stages.h"
#include "engine/operators/sharpen/MP_calccl_sharpen.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// Rows of the parameter record: the merge takes its layer settings from row 8 and its geometry
// from row 9. MP_calcPixelKirlian prepares the same geometry row that
// MP_Task_calcPixelKirlianMergeAdditive later reads, so the two uses must keep one index.
constexpr int kLayerRow = 8;
constexpr int kGeometryRow = 9;
// Bounds the radius and also the half-widths read from p->lx. The window pass and its reach
// calculation clamp with the same limit, which keeps the eight-lane part from reading past a row's
// border.
constexpr int kRadiusLimit = 50;
constexpr int kSeed = 305419896;

// Indices into SMarkValues::values. The slot kA0 serves twice: it holds the start weight while
// streaks are drawn and the merge weight afterwards, so no streak task may run once
// MP_calcPixelKirlian has overwritten it.
enum EKirlianValue
{
    kRadius = 0,
    kA0 = 1,
    kDecay = 2,
    kBend = 3,
    kStart = 4, // s, the start velocity's gain
    kRandom = 5, // rho
};

// Reaches the marks through the pointer that CMarksScope puts into TaskParamsV, so a task calling
// this has to run while such a scope is open.
const SMarkValues &marksOf(const TaskFuncParams &params)
{
    return *static_cast<const STaskParamsV *>(params.block)->marks;
}

// An odd weight that falls off with distance: R / (|k| + 1) with the sign of k. For R = 25 the
// neighbour at +1 counts 12.5 and the one at -4 counts -5; the centre counts 0. Opposite
// neighbours of equal brightness therefore cancel.
inline float weightOf(int k, int R)
{
    return k == 0 ? 0.0f : (k > 0 ? 1.0f : -1.0f) * static_cast<float>(R) / static_cast<float>(std::abs(k) + 1);
}

} // namespace

int MP_KirlianRadius(const MP_Params *p)
{
    // A preview fraction of 1 with a multiplier of 1 gives 25. The lower clamp keeps at least one
    // neighbour ring in the window's row range for strongly reduced previews.
    const int r = MP_TruncToInt(25.0f * MP_SliderFraction(p->previewscalingfactor) * p->unit_kernel_multiplier);
    return std::clamp(r, 1, kRadiusLimit);
}

int MP_StreakBudget(float a0, float delta, int cap)
{
    if (!(a0 >= 0.0001f))
        return 0;
    int L = 0;
    float w = a0;
    while (w >= 0.0001f && L < cap) {
        w *= delta;
        ++L;
    }
    return L;
}

void MP_TaskPre2_calcPixelKirlian(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SMarkValues &m = marksOf(params);
    // Luminance weights in 14-bit fixed point, undone by the shift below. They are 64-bit because
    // a weight of 1 times 65535 is already about 1.07 billion, and three such products would leave
    // the range of a 32-bit int.
    const int64_t wr = MP_TruncToInt(16384.0f * p->lumr), wg = MP_TruncToInt(16384.0f * p->lumg),
                  wb = MP_TruncToInt(16384.0f * p->lumb);
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = m.input + static_cast<size_t>(y) * block->width * 3;
        float *l = m.luminance + static_cast<size_t>(y) * block->width;
        for (int x = 0; x < block->width; ++x, s += 3)
            l[x] = static_cast<float>((wr * s[0] + wg * s[1] + wb * s[2]) >> 14) * (1.0f / 65535.0f);
    }
}

namespace {

// The gradient data of the pixels x .. x + lanes - 1 of row y (one pixel as
// float, eight as MP_v8f): each lane the same single operations. Lanes
// share their window, so a group of eight lies where no row of the window
// is clipped at the left or right border.
template <typename T>
inline void gradientData(const MP_Params *p, const SMarkValues &m, int w, int h, int R, int x, int y, uint16_t *out)
{
    // One body serves both widths: D holds the luminance of the centre pixels, and the loops below
    // subtract from it the neighbours at the same offset for each lane.
    constexpr int kLanes = MP_LaneCount<T>;
    T D;
    if constexpr (kLanes == 1) {
        const uint16_t *s = m.input + (static_cast<size_t>(y) * w + x) * 3;
        D = (s[0] * p->lumr + s[1] * p->lumg + s[2] * p->lumb) / 65535.0f;
    } else {
        MP_v8i r, g, b;
        MP_LoadPackedRGBLanes(m.input + (static_cast<size_t>(y) * w + x) * 3, r, g, b);
        D = (__builtin_convertvector(r, MP_v8f) * p->lumr + __builtin_convertvector(g, MP_v8f) * p->lumg
             + __builtin_convertvector(b, MP_v8f) * p->lumb)
          / 65535.0f;
    }
    T Sx = MP_Splat<T>(0.0f), S = MP_Splat<T>(0.0f), Sy = MP_Splat<T>(0.0f);
    // Nx and Ny collect the absolute weights actually used. Dividing by them, and not by a fixed
    // window sum, keeps the scale of the gradient the same where the picture border cuts the
    // window.
    float Nx = 0, Ny = 0;
    int N = 0;
    for (int dy = std::max(-R, -y); dy <= std::min(R, h - 1 - y); ++dy) {
        // Half-width of the window row at distance dy, from a table centred on index 500. The row
        // above the centre is entry 499, the one below is 501.
        const int a = std::clamp(static_cast<int>(p->lx[500 + dy]), 0, kRadiusLimit);
        const float *row = m.luminance + static_cast<size_t>(y + dy) * w;
        T rowSum = MP_Splat<T>(0.0f);
        int rowCount = 0;
        // The upper bound subtracts the lane count, so the last lane's neighbour x + kLanes - 1 +
        // dx still lies inside the row.
        for (int dx = std::max(-a, -x); dx <= std::min(a, w - kLanes - x); ++dx) {
            const T d = D - MP_Lanes<T>(row + x + dx);
            const float wx = weightOf(dx, R);
            Sx += d * wx;
            Nx += std::fabs(wx);
            rowSum += d;
            ++rowCount;
        }
        S += rowSum;
        N += rowCount;
        // Pixels of one row share their vertical weight, so the unweighted row sum is multiplied
        // once here instead of per pixel.
        const float wy = weightOf(dy, R);
        Sy += rowSum * wy;
        Ny += static_cast<float>(rowCount) * std::fabs(wy);
    }
    // 0.5 stands for no gradient, and the mean weighted difference is amplified tenfold around it:
    // 0.02 becomes 0.7. Nx is 0 when the rows are just one pixel wide; Sx is then 0 too and the
    // result stays neutral.
    const T gx = Nx > 0 ? 10.0f * Sx / Nx + 0.5f : Sx + 0.5f;
    const T gy = Ny > 0 ? 10.0f * Sy / Ny + 0.5f : Sy + 0.5f;
    // Mean difference to the window relative to the pixel's own luminance, again centred on 0.5. A
    // pixel of 0.5 that is 0.1 brighter than its window on average gives about 0.6. The added
    // 0.001 keeps black pixels from dividing by zero.
    const T c = (N > 0 ? S / static_cast<float>(N) : MP_Splat<T>(0.0f)) / (D + 0.001f) * 0.5f + 0.5f;
    for (int i = 0; i < kLanes; ++i) {
        uint16_t *o = out + (static_cast<size_t>(y) * w + x + i) * 3;
        // The channel order is a contract: startOf and fieldRows take the horizontal gradient from
        // channel 0 and the vertical one from channel 2, and startOf derives the streak length
        // from channel 1.
        o[0] = MP_StoreChannel(MP_Lane(gx, i));
        o[1] = MP_StoreChannel(MP_Lane(c, i));
        o[2] = MP_StoreChannel(MP_Lane(gy, i));
    }
}

} // namespace

MP_HOT_TASK void MP_Task_calcPixelKirlianData(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SMarkValues &m = marksOf(params);
    const int w = block->width, h = block->height;
    const int R = static_cast<int>(m.values[kRadius]);
    auto *out = const_cast<uint16_t *>(m.gradient);
    for (int y = params.First(); y < params.End(); ++y) {
        // The widest row of the window: eight pixels at once from there to
        // as far from the right border.
        int reach = 0;
        for (int dy = std::max(-R, -y); dy <= std::min(R, h - 1 - y); ++dy)
            reach = std::max(reach, std::clamp(static_cast<int>(p->lx[500 + dy]), 0, kRadiusLimit));
        // With w = 100 and reach = 25, the single-pixel code does 0 to 24, groups of eight start
        // at 25, 33, 41, 49, 57 and 65, and single pixels finish 73 to 99. A picture narrower than
        // the reach is done by the first loop alone.
        int x = 0;
        for (; x < std::min(reach, w); ++x)
            gradientData<float>(p, m, w, h, R, x, y, out);
        for (; x + MP_V8 - 1 + reach <= w - 1; x += MP_V8)
            gradientData<MP_v8f>(p, m, w, h, R, x, y, out);
        for (; x < w; ++x)
            gradientData<float>(p, m, w, h, R, x, y, out);
    }
}

namespace {

// The values a streak pass reads, mapped once per task.
struct SKirlianPass
{
    const SMarkValues *m;
    // L is the step budget shared by the streaks of a pass; reach below converts contrast into a
    // wanted number of steps.
    int w, h, L;
    float a0, delta, b, sv, rho, reach;
};

// False when the seed draws no streak.
inline bool startOf(const SKirlianPass &k, int x, int y, SStreakStart &s)
{
    const uint16_t *g = k.m->gradient + (static_cast<size_t>(y) * k.w + x) * 3;
    const float c = g[1] / 65535.0f;
    // Streak length grows with the distance of the contrast from its neutral 0.5, less a dead zone
    // of 0.005. In a picture of 4000 x 2500 pixels reach is about 140,600, so a contrast of 0.503
    // leaves 0.001 and asks for about 140 steps.
    const float wanted = (2.0f * std::fabs(c - 0.5f) - 0.005f) * k.reach;
    // Less than one whole step draws nothing, and a NaN fails this form of the test as well. As
    // the caller has ruled out a budget of 0, steps is at least 1 below, which the division by it
    // relies on.
    if (!(wanted >= 1.0f))
        return false;
    const float steps = std::min(static_cast<float>(k.L), wanted);
    s.N = static_cast<int>(steps);
    s.px = static_cast<float>(x);
    s.py = static_cast<float>(y);
    // A neutral gradient gives no motion and a full one gives sv pixels a step, in the direction
    // set by the sign of sv.
    s.vx = (g[0] / 65535.0f - 0.5f) * k.sv * 2.0f;
    s.vy = (g[2] / 65535.0f - 0.5f) * k.sv * 2.0f;
    const uint16_t *src = k.m->input + (static_cast<size_t>(y) * k.w + x) * 3;
    for (int ch = 0; ch < 3; ++ch) {
        s.colour[ch] = src[ch] / 65535.0f;
        // The colour moves linearly from that of the edge pixel to the glow colour, arriving there
        // at about the last step.
        s.step[ch] = (k.m->colour[ch] - s.colour[ch]) / steps;
    }
    return true;
}

// One streak at a time: straight streaks in 15-bit fixed point (or floats
// beyond 32766 pixels), curved ones bent by the gradient and the random field.
void streakOf(const SKirlianPass &k, int x, int y, CStreakWindow<3> &window)
{
    SStreakStart s;
    if (!startOf(k, x, y, s))
        return;
    const SMarkValues &m = *k.m;
    const int w = k.w, h = k.h, N = s.N;
    float vx = s.vx, vy = s.vy, wt = k.a0;
    float *colour = s.colour;
    // Deposits first, then fades and recolours, so the starting pixel gets the full weight a0 and
    // its own colour. The deposits are integers, and their sum does not depend on the order in
    // which streaks are added.
    const auto advance = [&](int px, int py) {
        const int64_t v[3] = {MP_GlowUnits(colour[0] * wt), MP_GlowUnits(colour[1] * wt), MP_GlowUnits(colour[2] * wt)};
        window.Add(px, py, v);
        wt *= k.delta;
        for (int ch = 0; ch < 3; ++ch)
            colour[ch] += s.step[ch];
    };
    // The streak task uses the same two thresholds to choose the lanes; change them together.
    // Below both, the acceleration table is ignored and the streak runs straight.
    if (std::fabs(k.b) >= 0.001f || k.rho >= 0.001f) {
        float px = static_cast<float>(x), py = static_cast<float>(y);
        for (int i = 0; i < N; ++i) {
            const int ix = static_cast<int>(px), iy = static_cast<int>(py);
            advance(ix, iy);
            if (i + 1 == N)
                break;
            // The velocity accumulates the acceleration of the pixel just lit, so the path bends
            // as it travels. This lookup relies on the border tests below, which end the streak
            // before a position outside the picture is used.
            const float *a = m.acceleration + (static_cast<size_t>(iy) * w + ix) * 2;
            vx += a[0];
            px += vx;
            // Positions between -1 and 0 truncate to column 0 and still count as inside. Written
            // as a negation, the test also stops on NaN.
            if (!(px > -1.0f) || static_cast<int>(px) > w - 1)
                break;
            vy += a[1];
            py += vy;
            if (!(py > -1.0f) || static_cast<int>(py) > h - 1)
                break;
        }
        return;
    }
    const float ex = static_cast<float>(x) + static_cast<float>(N) * vx;
    const float ey = static_cast<float>(y) + static_cast<float>(N) * vy;
    // A straight path whose start and end lie inside the rectangle stays inside throughout, so the
    // border tests in the loops can be skipped for it.
    const bool inside = ex >= 0.0f && ex <= static_cast<float>(w - 1) && ey >= 0.0f && ey <= static_cast<float>(h - 1);
    if (MP_StreakFixedPoint(w, h)) {
        int64_t px = static_cast<int64_t>(x) * 32768, py = static_cast<int64_t>(y) * 32768;
        // Steps are scaled by 32767 while positions use 32768, and truncation goes toward zero, so
        // the fixed-point path falls slightly short of the real end point and cannot overrun it.
        // At vx = 0.25 from column 10 the step is 8191: four steps still lie in column 10 and the
        // fifth moves to 11.
        const int64_t sx = static_cast<int64_t>(vx * 32767.0f), sy = static_cast<int64_t>(vy * 32767.0f);
        for (int i = 0; i < N; ++i) {
            if (!inside && (px < 0 || py < 0 || (px >> 15) > w - 1 || (py >> 15) > h - 1))
                break;
            advance(static_cast<int>(px >> 15), static_cast<int>(py >> 15));
            px += sx;
            py += sy;
        }
    } else {
        float px = static_cast<float>(x), py = static_cast<float>(y);
        for (int i = 0; i < N; ++i) {
            if (!inside && (!(px > -1.0f) || !(py > -1.0f) || static_cast<int>(px) > w - 1 || static_cast<int>(py) > h - 1))
                break;
            // Repeated float additions may drift a little from the end point computed above, and
            // an inside streak has no border test, so the clamp keeps its deposits in the picture.
            advance(std::clamp(static_cast<int>(px), 0, w - 1), std::clamp(static_cast<int>(py), 0, h - 1));
            px += vx;
            py += vy;
        }
    }
}

} // namespace

void MP_Task_calcPixelKirlianStreaks(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SMarkValues &m = marksOf(params);
    SKirlianPass k{&m, block->width, block->height, 0, m.values[kA0], m.values[kDecay], m.values[kBend],
                   m.values[kStart], m.values[kRandom], 0.0f};
    k.L = MP_StreakBudget(k.a0, k.delta, 5000);
    if (k.L == 0)
        return;
    // The fourth root of the pixel count makes the length grow with the square root of the
    // picture's side: four times the width and height doubles the streaks.
    k.reach = 0.5f * std::pow(static_cast<float>(k.w) * static_cast<float>(k.h), 0.25f) * 5000.0f;
    // The lanes take curved streaks whose deposits fit them: weights (a0
    // delta^i) times colours of at most 1 below the lanes' limit.
    float largest = k.a0;
    // A decay above 1 would make the last weight the largest, so the whole budget is scanned
    // instead of taking a0.
    for (float wt = k.a0, i = 0; i < k.L; ++i, wt *= k.delta)
        largest = std::max(largest, wt);
    const bool lanes = (std::fabs(k.b) >= 0.001f || k.rho >= 0.001f) && largest * 2.0f < MP_GLOW_LANE_LIMIT
                    && MP_StreakLanesAvailable(k.w, k.h);
    SStreakFlow flow;
    flow.width = k.w;
    flow.height = k.h;
    flow.a0 = k.a0;
    flow.delta = k.delta;
    flow.table = m.acceleration;
    MP_ForStreakTiles<3>(params, *m.tiles, [&](CStreakWindow<3> &window, int x0, int y0, int x1, int y1) {
#if MP_STREAK_LANES
        if (lanes) {
            MP_TraceStreakLanes<false>(flow, window, x0, y0, x1, y1, 1,
                                       [&](int x, int y, SStreakStart &s) { return startOf(k, x, y, s); });
            return;
        }
#endif
        // The plain path for straight streaks and for deposits too large for the lanes. The tile
        // rectangle limits where streaks start, not where they may run to.
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                streakOf(k, x, y, window);
    });
}

void MP_Task_calcPixelKirlianMergeAdditiveReduced(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SMarkValues &m = marksOf(params);
    // By the time of the merge this slot holds the picture's weight. With a weight of 0.8, a value
    // of 0.5 and a glow of 0.3 the result is 0.7 of full scale; sums above 1 become 65535.
    const float k = m.values[kA0];
    for (int y = params.First(); y < params.End(); ++y) {
        uint16_t *d = block->DestinationRow(y);
        const size_t row = static_cast<size_t>(y) * block->width * 3;
        for (int x = 0; x < block->width * 3; ++x) {
            const float v = k * (m.input[row + x] / 65535.0f) + m.glow_float[row + x];
            d[x] = v > 1.0f ? 65535 : MP_StoreLevel(v * 65535.0f);
        }
    }
}

void MP_Task_calcPixelKirlianMergeAdditive(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SMarkValues &m = marksOf(params);
    const float k = m.values[kA0];
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        for (int x = 0; x < block->width; ++x, s += 3, d += 3) {
            const float o = p->geometry_needed != 0
                              ? MP_calcGeometryMethodOpacity(x, y, block->width, block->height, kGeometryRow, p)
                              : 1.0f;
            const size_t i = (static_cast<size_t>(y) * block->width + x) * 3;
            MP_RGBf v;
            // The glow is added to the contrast-treated copy in m.input, while MP_FinishPixel
            // receives the untouched source pixel s to blend the result with.
            v.r = std::min(1.0f, k * (m.input[i] / 65535.0f) + m.glow_float[i]);
            v.g = std::min(1.0f, k * (m.input[i + 1] / 65535.0f) + m.glow_float[i + 1]);
            v.b = std::min(1.0f, k * (m.input[i + 2] / 65535.0f) + m.glow_float[i + 2]);
            MP_FinishPixel(s, v, block->layer_method, block->opacity, o, d);
        }
    }
}

bool MP_RunKirlianGradient(int w, int h, const uint16_t *image, MP_Params *p, uint16_t *gradient,
                           MP_StageTimer &timer)
{
    const size_t pixels = static_cast<size_t>(w) * h;
    // The luminance lives in the shared scratch buffer and is needed no longer than this call;
    // MP_calcPixelKirlian afterwards requests the same buffer for the accelerations.
    auto *luminance = static_cast<float *>(MP_UpdateBuffer(pixels * sizeof(float)));
    if (!luminance)
        return false;
    SMarkValues m;
    m.input = image;
    m.luminance = luminance;
    m.gradient = gradient;
    m.values[kRadius] = static_cast<float>(MP_KirlianRadius(p));
    STaskParamsV &block = TaskParamsV;
    block.width = w;
    block.height = h;
    CMarksScope scope(&m);
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    // The luminance of the whole picture has to be finished first, since the gradient of a row
    // reads rows up to the radius above and below it.
    MP_RunRowStage(MP_TaskPre2_calcPixelKirlian, params, h);
    timer.Line("create tables");
    MP_RunBlockStage(MP_Task_calcPixelKirlianData, params, h, false);
    timer.Line("create gradient data");
    // Smoothing size, scaled with the root of the preview fraction: half the slider at full size
    // gives 12 and a kernel argument of 60. A size of 0 leaves the gradient as it is; a negative
    // return from the blur fails the run.
    const int D = MP_TruncToInt(25.0f * MP_SliderFraction(p->p[0][0]) * std::sqrt(MP_SliderFraction(p->previewscalingfactor)));
    if (D > 0 && MP_MT_BlurUnsignedShort3RBBufferKernelSize(5 * D, 5, w, h, gradient, gradient, 6, 6) < 0)
        return false;
    timer.Line("smooth gradient data");
    return true;
}

namespace {

// The random vector field of rows [First, End), drawn from the engine
// generator seeded with kSeed in pixel order (rx, then ry, each 2 rand -
// 32767), and with it each pixel's acceleration of a curved streak (the
// gradient's bend plus the field's share). A task starts where the one
// sequence stands at its first pixel, so the field does not depend on the
// cut.
struct SFieldJob
{
    const uint16_t *gradient;
    float *acceleration;
    int w;
    float b, rho;
};

void fieldRows(TaskFuncParams params)
{
    const auto &job = *static_cast<const SFieldJob *>(params.aux);
    const size_t first = static_cast<size_t>(params.First()) * job.w, end = static_cast<size_t>(params.End()) * job.w;
    // Two draws belong to each pixel, so a task starting at row 10 of a picture 100 wide skips
    // 2000 draws. Adding or removing a draw in the loop requires changing this factor and the one
    // in MP_calcPixelKirlian.
    int state = MP_RandomSkip(kSeed, 2 * static_cast<uint64_t>(first));
    for (size_t i = first; i < end; ++i) {
        const int16_t r0 = static_cast<int16_t>(2 * MP_RandomStep(&state) - 32767);
        const int16_t r1 = static_cast<int16_t>(2 * MP_RandomStep(&state) - 32767);
        const uint16_t *gd = job.gradient + i * 3;
        // Neutral gradients are stored near 32767 and give no bend. A full gradient with b = 0.02
        // adds about 0.01 pixels to the velocity at each step.
        job.acceleration[2 * i] = (gd[0] - 32767) * job.b / 65535.0f + r0 * job.rho / 65535.0f;
        job.acceleration[2 * i + 1] = (gd[2] - 32767) * job.b / 65535.0f + r1 * job.rho / 65535.0f;
    }
}

} // namespace

MP_MARK_ENTRY(MP_calcPixelKirlian)
{
    CEngineLocker lock;
    // An empty picture returns 0 as done, a wrong pixel size returns -1; neither touches the
    // destination.
    if (const int check = MP_GlowPictureCheck(width, height, srcItemSize, dstItemSize); check <= 0)
        return check;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    MP_StageTimer timer;
    const size_t pixels = static_cast<size_t>(width) * height;
    MP_Buffer16 copy = MP_Malloc16(pixels * 3);
    if (!copy)
        return -1;
    MP_Buffer16 gradient = MP_Malloc16(pixels * 3);
    MP_Buffer<int64_t> glow = MP_MallocArray<int64_t>(pixels * 3);
    SStreakTiles tiles;
    tiles.width = w;
    tiles.height = h;
    if (!gradient || !glow)
        return -1;
    if (MP_calcPrepareGeometry(w, h, kGeometryRow, p) != 0)
        return -1;
    // The windows are had once the local contrast has given its buffers back.
    if (!MP_RunContrastGradient(w, h, src, p, copy.get(), gradient.get(), timer) || !tiles.Allocate())
        return -1;

    const float psf = MP_SliderFraction(p->previewscalingfactor);
    const float rootPsf = std::sqrt(psf);
    SMarkValues m;
    m.input = copy.get();
    m.gradient = gradient.get();
    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    CMarksScope scope(&m);
    TaskFuncParams params = MP_MakeTaskParams(&block, p);

    // Runs from 1 at slider 0 through 0 in the middle to -1, so its sign sets whether streaks
    // start along the gradient or against it.
    const float x4 = 2.0f * (1.0f - MP_SliderFraction(p->p[4][0])) - 1.0f;
    // The start weight lies between 0.001 and 0.013 at full size and rises for small previews,
    // whose faster decay below shortens the streaks. The floor under the root avoids dividing by
    // zero.
    m.values[kA0] = MP_SliderFraction(p->p[2][0]) / std::max(rootPsf, 1e-6f) * 2.0f * 0.006f + 0.001f;
    m.values[kDecay] = std::sqrt(MP_SliderFraction(p->p[1][0])) * rootPsf * 0.01f + 0.989f;
    // The bend takes the opposite sign of the start velocity, then that of its own slider, whose
    // middle means no bend. A start velocity of exactly 0 switches it off too.
    m.values[kBend] = -(x4 > 0 ? 1.0f : (x4 < 0 ? -1.0f : 0.0f)) * (2.0f * MP_SliderFraction(p->p[5][0]) - 1.0f) * 0.02f;
    m.values[kStart] = x4;
    m.values[kRandom] = 0.02f * MP_SliderFraction(p->p[6][0]);

    // The random vector field and with it each pixel's acceleration
    // (fieldRows), two floats per pixel in the scratch buffer in place of the
    // luminance; the generator is left where drawing the field in one
    // sequence leaves it.
    auto *acceleration = static_cast<float *>(MP_UpdateBuffer(pixels * 2 * sizeof(float)));
    if (!acceleration)
        return -1;
    SFieldJob field{gradient.get(), acceleration, w, m.values[kBend], m.values[kRandom]};
    MP_RunRowStage(fieldRows, MP_MakeTaskParams(nullptr, &field), h);
    MP_UI_SetRandomSeed(MP_RandomSkip(kSeed, 2 * static_cast<uint64_t>(pixels)));
    timer.Line("create random vector field");

    // Streaks add to the sums, so they must begin at zero.
    MP_RunClearStage(glow.get(), pixels * 3 * sizeof(int64_t));
    m.acceleration = acceleration;
    m.glow = glow.get();
    tiles.sums = glow.get();
    m.tiles = &tiles;
    float length = 0.0f;
    for (int c = 0; c < 3; ++c)
        length += MP_SliderFraction(p->p[7][2 + c]) * MP_SliderFraction(p->p[7][2 + c]);
    // The glow colour is scaled to a vector of length 1: white becomes about 0.577 per channel.
    // The floor of about 0.032 keeps black from dividing by zero. No channel exceeds 1, which the
    // lane limit in the streak task counts on.
    length = std::max(std::sqrt(length), std::sqrt(0.001f));
    for (int c = 0; c < 3; ++c)
        m.colour[c] = MP_SliderFraction(p->p[7][2 + c]) / length;
    MP_RunStreakTiles(MP_Task_calcPixelKirlianStreaks, params, tiles);
    // The merge reads just m.input and m.glow_float, so this buffer can be given back early.
    gradient.reset();
    timer.Line("calc streaks");
    if (MP_UI_GetIsCalculatingCancelRequest())
        return 0;

    // Converts in place: from here on the buffer holds floats in its first half, and glow must not
    // be read as sums again.
    const float M = MP_GlowSumsToFloat(glow.get(), pixels * 3);
    auto *glowFloat = reinterpret_cast<float *>(glow.get());
    // The factor brings the brightest glow value to 12 s^2 (1 + psf) + 0.25, which is 6.25 for s =
    // 0.5 at full size, so strong streaks clip in the merge. A picture without streaks has M = 0
    // and gets a factor of 0.
    const float E = M > 0.0f ? (12.0f * MP_SliderFraction(p->p[2][0]) * MP_SliderFraction(p->p[2][0]) * (1.0f + psf) + 0.25f) / M : 0.0f;
    MP_ScaleGlow(glowFloat, pixels * 3, E);
    timer.Line("normalize glow", E);

    m.glow_float = glowFloat;
    m.values[kA0] = MP_SliderFraction(p->p[3][0]); // the merge weight k
    const bool full = MP_IsFullBlend(p, kLayerRow);
    if (full)
        MP_SetLayerFields(block, p, kLayerRow);
    params.SetPart(0);
    MP_RunRowStage(full ? MP_Task_calcPixelKirlianMergeAdditive : MP_Task_calcPixelKirlianMergeAdditiveReduced,
                   params, h);
    timer.Line("merge");
    return 0;
}

int MP_GlowPictureCheck(unsigned width, unsigned height, unsigned srcItemSize, unsigned dstItemSize)
{
    // The casts make sizes of 2^31 and above negative, so they are treated like an empty picture.
    if (static_cast<int>(width) <= 0 || static_cast<int>(height) <= 0)
        return 0;
    return srcItemSize == 6 && dstItemSize == 6 ? 1 : -1;
}

// Remembers the previous pointer so that scopes can nest. The marks have to outlive the scope,
// which declaring them before it ensures.
CMarksScope::CMarksScope(const SMarkValues *m) : m_previous(TaskParamsV.marks) { TaskParamsV.marks = m; }

CMarksScope::~CMarksScope() { TaskParamsV.marks = m_previous; }

namespace {

// The values a task of the glow's conversion or scaling takes at a time.
constexpr size_t kGlowPiece = 4096;

struct SGlowJob
{
    int64_t *sums = nullptr; // the sums to convert
    float *values = nullptr; // the floats written, or scaled
    float scale = 1.0f;
    size_t first = 0, end = 0; // the values [first, end) of this stage
    std::atomic<float> largest{0.0f};
};

// Sums [first, end) become floats in the units of colours, over themselves;
// the largest of them (at least 0).
float glowRangeToFloat(int64_t *sums, size_t first, size_t end)
{
    // Ascending order matters: float i lands on sum i / 2, which this loop has read by then when
    // it starts at 0.
    auto *values = reinterpret_cast<float *>(sums);
    float largest = 0.0f;
    for (size_t i = first; i < end; ++i) {
        const float v = static_cast<float>(static_cast<double>(sums[i]) / MP_GLOW_UNITS);
        values[i] = v;
        largest = std::max(largest, v);
    }
    return largest;
}

// The job's values of the task's pieces.
std::pair<size_t, size_t> taskValues(const TaskFuncParams &params, const SGlowJob &job)
{
    // Turns stage rows into values. 10,000 values make three pieces, the last one cut to 8192 to
    // 9999 by job.end.
    const size_t first = job.first + static_cast<size_t>(params.First()) * kGlowPiece;
    return {first, std::min(job.end, job.first + static_cast<size_t>(params.End()) * kGlowPiece)};
}

void glowToFloatTask(TaskFuncParams params)
{
    auto &job = *static_cast<SGlowJob *>(params.block);
    const auto [first, end] = taskValues(params, job);
    const float largest = glowRangeToFloat(job.sums, first, end);
    float seen = job.largest.load();
    // A failed exchange reloads seen, so the loop ends as soon as this maximum is stored or
    // another task has stored one at least as large.
    while (largest > seen && !job.largest.compare_exchange_weak(seen, largest)) {
    }
}

void glowScaleTask(TaskFuncParams params)
{
    auto &job = *static_cast<SGlowJob *>(params.block);
    const auto [first, end] = taskValues(params, job);
    for (size_t i = first; i < end; ++i)
        job.values[i] *= job.scale;
}

// Runs task over the job's values, a piece of kGlowPiece values a row of
// the stage (a buffer of 2^31 pieces would be 8 TB of sums).
void runGlowStage(MP_TaskFunction task, SGlowJob &job)
{
    const size_t pieces = (job.end - job.first + kGlowPiece - 1) / kGlowPiece;
    MP_RunRowStage(task, MP_MakeTaskParams(&job, nullptr), static_cast<int>(pieces));
}

} // namespace

float MP_GlowSumsToFloat(int64_t *sums, size_t count)
{
    // Float i takes the place of half of sum i / 2, so it may be written once
    // that sum is read: the first values in this thread, then ranges of
    // twice the values done before, whose tasks read no sum that another
    // task of the range writes over.
    SGlowJob job;
    job.sums = sums;
    job.end = std::min(count, size_t{1} << 20);
    job.largest.store(glowRangeToFloat(sums, 0, job.end));
    while (job.end < count) {
        job.first = job.end;
        // After the first 1,048,576 values, the next range writes floats 1,048,576 to 2,097,151
        // over sums 524,288 to 1,048,575, which are already converted. Comparing with count / 2
        // also keeps the doubling from passing count.
        job.end = job.first <= count / 2 ? 2 * job.first : count;
        runGlowStage(glowToFloatTask, job);
    }
    return job.largest.load();
}

void MP_ScaleGlow(float *values, size_t count, float scale)
{
    SGlowJob job;
    job.values = values;
    job.scale = scale;
    job.end = count;
    runGlowStage(glowScaleTask, job);
}

MP_StageTimer::MP_StageTimer(bool print) : m_on(print && MP_UI_GetShowExecuteKernelOutput() != 0), m_start(MP_UI_GetActualTime()) {}

void MP_StageTimer::Line(const char *what)
{
    if (m_on)
        std::printf("%8.2f ms %s\r\n", MP_UI_CalcTimeDifference(m_start), what);
    // Restarts the clock after printing, so the time of the output is not charged to the next
    // stage.
    m_start = MP_UI_GetActualTime();
}

void MP_StageTimer::Line(const char *what, float value)
{
    if (m_on)
        std::printf("%8.2f ms %s - %f\r\n", MP_UI_CalcTimeDifference(m_start), what, static_cast<double>(value));
    m_start = MP_UI_GetActualTime();
}

bool MP_RunContrastGradient(int w, int h, const uint16_t *src, MP_Params *p, uint16_t *copy, uint16_t *gradient,
                            MP_StageTimer &timer)
{
    // Works on a copy of the record, so the fixed contrast settings leave the caller's sliders
    // alone; the gradient below gets the original p.
    MP_Params contrast = *p;
    contrast.p[0][0] = 0.2f;
    contrast.p[1][0] = 0.0f;
    for (int i = 0; i < 6; ++i)
        contrast.p[2][2 * i] = 0.2f * static_cast<float>(i), contrast.p[2][2 * i + 1] = 1.0f;
    contrast.p[3][0] = 0.0f;
    contrast.p[3][1] = 100.0f;
    std::fill(std::begin(contrast.p[4]), std::end(contrast.p[4]), 0.0f);
    contrast.geometry_needed = 0;
    if (MP_calcPixelLocalContrast(w, h, src, copy, 6, 6, &contrast) != 0)
        return false;
    timer.Line("reduce LocalContrast");
    return MP_RunKirlianGradient(w, h, copy, p, gradient, timer);
}

void MP_RunStreakPass(MP_TaskFunction task, TaskFuncParams params, int rows, int blockRows, int stride)
{
    const int n = std::max(1, MP_UI_GetIdealThreadCount());
    // With 1000 rows, 16 rows a block and 8 threads this gives 7 blocks, ending at rows 142, 285,
    // 428, 571, 714, 857 and 1000. A small picture is one block.
    const int blocks = std::max(1, rows / (blockRows * n));
    int previous = 0;
    for (int k = 1; k <= blocks; ++k) {
        const int end = std::min(rows, static_cast<int>(static_cast<int64_t>(k) * rows / blocks));
        if (end > previous) {
            for (int i = 0; i < n; ++i) {
                // The n tasks of a block get the same rows and differ in their part alone. The
                // wait after them keeps blocks from overlapping and lets the progress follow
                // finished rows.
                params.SetRange(previous, end);
                params.SetPart(i * stride, n * stride);
                C_AddTask(task, params);
            }
            C_WaitTasks();
            C_AddMessage(_category, _progressstart + static_cast<float>(end) / rows * _progressdelta);
        }
        previous = end;
    }
}
