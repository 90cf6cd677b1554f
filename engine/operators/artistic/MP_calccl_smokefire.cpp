// Smoke and fire: trails and flames rising from the picture's edges.
#include "engine/operators/artistic/MP_calccl_marks.h"
#include "engine/operators/artistic/MP_calccl_streaklanes.h"
#include "engine/operators/artistic/MP_calccl_streakpass.h"

#include "engine/core/MP_calc_blur.h"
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
#include <atomic>
#include <cmath>
#include <cstring>

namespace {

constexpr int kLayerRow = 8;
constexpr int kGeometryRow = 9;
constexpr int kSeed = 305419896;

enum EStreakValue
{
    kA0 = 0,
    kDecay = 1,
    kWind = 2,
    kGain = 3,     // fire: c, the flicker gain of the gradient
    kMerge = 4,    // a merge's weight k
    kImageW = 5,   // the upright picture's width
};

const SMarkValues &marksOf(const TaskFuncParams &params)
{
    return *static_cast<const STaskParamsV *>(params.block)->marks;
}

// The transposing stages, in tasks over the source's rows [First, End)
// (MP_TransposeRows); Job::Pixel(x, y) moves one pixel.
template <typename Job>
void transposeRows(TaskFuncParams params)
{
    const Job &job = *static_cast<const Job *>(params.aux);
    MP_TransposeRows(params.First(), params.End(), job.w, [&](int x, int y) { job.Pixel(x, y); });
}

template <typename Job>
void runTranspose(Job &job)
{
    MP_RunRowStage(transposeRows<Job>, MP_MakeTaskParams(nullptr, &job), job.h);
}

// Smoke's forces F0..F3 per pixel of the pass frame, from the gradient data
// and the waves of table T, and the transposed gradient data.
struct SSmokeFields
{
    const uint16_t *gradient;
    const float *T;
    float f, g;
    uint16_t *rotated;
    float *forces;
    int w, h;

    void Pixel(int x, int y) const
    {
        const int i1 = x + y, i2 = x + h - y;
        const size_t at = static_cast<size_t>(y) * w + x, to = static_cast<size_t>(x) * h + y;
        const uint16_t *gd = gradient + at * 3;
        float *F = forces + to * 4;
        F[0] = (gd[0] * 1.5259022e-05f - 0.5f) * f;
        F[1] = (gd[2] * 1.5259022e-05f - 0.5f) * f;
        F[2] = (T[i1 * 6 + 0] + T[i2 * 6 + 1] + T[i2 * 6 + 2]) * 0.333f * g * 1.4f;
        F[3] = ((T[i2 * 6 + 3] + T[i1 * 6 + 4] + T[i1 * 6 + 5]) * 0.333f - 0.2f) * g * 1.4f;
        std::memcpy(rotated + to * 3, gd, 6);
    }
};

// Fire's transposed source, and its gradient data split by what reads it:
// the first and third values (g0 | g2 << 16), which every step of a flame
// reads as one 4-byte value, and the second, which only the seeds read.
struct SFireFrames
{
    const uint16_t *src, *gradient;
    uint16_t *source;
    uint32_t *bends;
    uint16_t *contrast;
    int w, h;
    // Where flames run in fixed point, the gradient's first and third values
    // become their bends by this flicker; 0: the gradient as it is.
    float flicker;

    void Pixel(int x, int y) const
    {
        const size_t at = static_cast<size_t>(y) * w + x, to = static_cast<size_t>(x) * h + y;
        std::memcpy(source + to * 3, src + at * 3, 6);
        const uint16_t *g = gradient + at * 3;
        const uint16_t g0 = flicker != 0.0f ? MP_FireFlickerBend(g[0], flicker) : g[0];
        const uint16_t g2 = flicker != 0.0f ? MP_FireFlickerBend(g[2], flicker) : g[2];
        bends[to] = g0 | static_cast<uint32_t>(g2) << 16;
        contrast[to] = g[1];
    }
};

float wantedLength(float c, float margin, int pw, int ph, float o)
{
    return (2.0f * std::fabs(c - 0.5f) - margin) * std::pow(static_cast<float>(pw) * static_cast<float>(ph), 0.25f)
         * static_cast<float>(ph) * o;
}

// The steps of the streak a seed draws (its wanted length under the budget
// L), 0 when it draws none: the gradient's second value c at the seed, less
// the margin, times the region's opacity there.
float seedSteps(const SMarkValues &m, const MP_Params *p, int x, int y, int pw, int ph, int L, float margin, uint16_t c)
{
    const float o = p->geometry_needed != 0
                      ? MP_calcGeometryMethodOpacity(y, x, static_cast<int>(m.values[kImageW]), pw, kGeometryRow, p)
                      : 1.0f;
    const float wanted = wantedLength(c / 65535.0f, margin, pw, ph, o);
    if (!(wanted >= 1.0f))
        return 0.0f;
    return std::min(static_cast<float>(L), wanted);
}

} // namespace

uint16_t MP_FireFlickerBend(uint16_t g, float flicker)
{
    return MP_StreakFixedBend(static_cast<float>(static_cast<int>(g) - 32767) * flicker * 1.5259022e-05f);
}

void MP_Task_calcPixelSmokeStreaks(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SMarkValues &m = marksOf(params);
    const int pw = block->width, ph = block->height;
    const float a0 = m.values[kA0], delta = m.values[kDecay], wind = m.values[kWind];
    const int L = MP_StreakBudget(a0, delta, ph);
    if (L == 0)
        return;
    // A trail's start at its seed (colour[0] its age, step[0] the age a
    // step adds); false when the seed draws none.
    const auto startOf = [&](int x, int y, SStreakStart &s) {
        const size_t seed = static_cast<size_t>(y) * pw + x;
        const uint16_t *g = m.gradient + seed * 3;
        const float steps = seedSteps(m, p, x, y, pw, ph, L, 0.001f, g[1]);
        if (steps == 0.0f)
            return false;
        s.N = static_cast<int>(steps);
        s.px = x + 0.5f;
        s.py = y + 0.5f;
        s.vx = -0.8f;
        s.vy = (g[0] / 65535.0f - 0.5f) + wind;
        s.colour[0] = s.colour[1] = s.colour[2] = 0.0f;
        s.step[0] = 1.0f / steps;
        s.step[1] = s.step[2] = 0.0f;
        return true;
    };
    float largest = a0;
    for (float wt = a0, i = 0; i < L; ++i, wt *= delta)
        largest = std::max(largest, wt);
    const bool lanes = largest * 2.0f < MP_GLOW_LANE_LIMIT && MP_StreakLanesAvailable(pw, ph)
                    && 4 * static_cast<int64_t>(pw) * ph < (int64_t{1} << 31);
    SStreakFlow flow;
    flow.width = pw;
    flow.height = ph;
    flow.a0 = a0;
    flow.delta = delta;
    flow.forces = m.forces;
    // Trails start on the even rows and columns of the pass.
    MP_ForStreakTiles<1>(params, *m.tiles, [&](CStreakWindow<1> &window, int x0, int y0, int x1, int y1) {
#if MP_STREAK_LANES
        if (lanes) {
            MP_TraceStreakLanes<true>(flow, window, x0, y0, x1, y1, 2, startOf);
            return;
        }
#endif
        for (int y = y0 + (y0 & 1); y < y1; y += 2)
            for (int x = x0 + (x0 & 1); x < x1; x += 2) {
                SStreakStart s;
                if (!startOf(x, y, s))
                    continue;
                float px = s.px, py = s.py, vx = s.vx, vy = s.vy, wt = a0, t = 0.0f;
                for (int i = 0; i < s.N; ++i) {
                    const int ix = static_cast<int>(px), iy = static_cast<int>(py);
                    const int64_t v = MP_GlowUnits(t * wt);
                    window.Add(ix, iy, &v);
                    wt *= delta;
                    if (i + 1 == s.N)
                        break;
                    const float qq = t * t;
                    const float *F = m.forces + (static_cast<size_t>(iy) * pw + ix) * 4;
                    vx = (1.0f - qq) * (-0.008f) + (F[3] * qq * qq + F[1] + vx) * 0.998f;
                    px += vx;
                    if (!(px >= 0.0f) || px >= static_cast<float>(pw))
                        break;
                    vy = (F[2] * qq * qq + F[0] + vy) * 0.998f;
                    py += vy;
                    if (!(py >= 0.0f) || py >= static_cast<float>(ph))
                        break;
                    t += s.step[0];
                }
            }
    });
}

namespace {

// A flame's deposit at (ix, iy), its colour times its weight wt, then the
// weight's decay and the colour's step.
void depositFlameStep(CStreakWindow<3> &window, int ix, int iy, SStreakStart &s, float &wt, float delta)
{
    const int64_t v[3] = {MP_GlowUnits(s.colour[0] * wt), MP_GlowUnits(s.colour[1] * wt),
                          MP_GlowUnits(s.colour[2] * wt)};
    window.Add(ix, iy, v);
    wt *= delta;
    for (int c = 0; c < 3; ++c)
        s.colour[c] += s.step[c];
}

// One flame in fixed point, from its start s (MP_FixedLane values): a step
// deposits at the position's pixel (position >> 15), then adds the bend
// there less 32767 to the velocity and the velocity to the position, x
// first; a negative position or one past the frame ends the flame.
void traceFixedFlame(SStreakStart &s, const uint32_t *bends, int pw, int ph, float a0, float delta,
                     CStreakWindow<3> &window)
{
    int px = MP_FixedValue(s.px), py = MP_FixedValue(s.py), vx = MP_FixedValue(s.vx), vy = MP_FixedValue(s.vy);
    float wt = a0;
    for (int i = 0; i < s.N; ++i) {
        const int ix = px >> 15, iy = py >> 15;
        depositFlameStep(window, ix, iy, s, wt, delta);
        if (i + 1 == s.N)
            break;
        const uint32_t bend = bends[static_cast<size_t>(iy) * pw + ix];
        vx += static_cast<int>(bend >> 16) - 32767;
        px += vx;
        if (px < 0 || (px >> 15) > pw - 1)
            break;
        vy += static_cast<int>(bend & 0xffff) - 32767;
        py += vy;
        if (py < 0 || (py >> 15) > ph - 1)
            break;
    }
}

} // namespace

void MP_Task_calcPixelFireStreaks(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SMarkValues &m = marksOf(params);
    const int pw = block->width, ph = block->height;
    const float a0 = m.values[kA0], delta = m.values[kDecay], wind = m.values[kWind], gain = m.values[kGain];
    const int L = MP_StreakBudget(a0, delta, ph);
    if (L == 0)
        return;
    const bool fixed = MP_StreakFixedPoint(pw, ph);
    // A flame's start at its seed; false when the seed draws none.
    const auto startOf = [&](int x, int y, SStreakStart &s) {
        const size_t seed = static_cast<size_t>(y) * pw + x;
        const float steps = seedSteps(m, p, x, y, pw, ph, L, 0.005f, m.contrast[seed]);
        if (steps == 0.0f)
            return false;
        s.N = static_cast<int>(steps);
        const uint16_t *src = m.input + seed * 3;
        for (int c = 0; c < 3; ++c) {
            s.colour[c] = src[c] / 65535.0f;
            s.step[c] = (m.colour[c] - s.colour[c]) / steps;
        }
        const float vy = ((m.bends[seed] & 0xffff) / 65535.0f - 0.5f) + wind;
        if (fixed) {
            s.px = MP_FixedLane(x * 32768);
            s.py = MP_FixedLane(y * 32768);
            s.vx = MP_FixedLane(-26213);
            s.vy = MP_FixedLane(static_cast<int>(vy * 32767.0f));
        } else {
            s.px = static_cast<float>(x);
            s.py = static_cast<float>(y);
            s.vx = -0.8f;
            s.vy = vy;
        }
        return true;
    };
    float largest = a0;
    for (float wt = a0, i = 0; i < L; ++i, wt *= delta)
        largest = std::max(largest, wt);
    const bool lanes = largest * 2.0f < MP_GLOW_LANE_LIMIT && MP_StreakLanesAvailable(pw, ph);
    SStreakFlow flow;
    flow.width = pw;
    flow.height = ph;
    flow.a0 = a0;
    flow.delta = delta;
    flow.bends = m.bends;
    flow.gain = gain;
    flow.fixed = fixed;
    MP_ForStreakTiles<3>(params, *m.tiles, [&](CStreakWindow<3> &window, int x0, int y0, int x1, int y1) {
#if MP_STREAK_LANES
        if (lanes) {
            MP_TraceStreakLanes<false>(flow, window, x0, y0, x1, y1, 1, startOf);
            return;
        }
#endif
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                SStreakStart s;
                if (!startOf(x, y, s))
                    continue;
                if (fixed) {
                    traceFixedFlame(s, m.bends, pw, ph, a0, delta, window);
                    continue;
                }
                float px = s.px, py = s.py, vx = s.vx, vy = s.vy, wt = a0;
                for (int i = 0; i < s.N; ++i) {
                    const int ix = static_cast<int>(px), iy = static_cast<int>(py);
                    depositFlameStep(window, ix, iy, s, wt, delta);
                    if (i + 1 == s.N)
                        break;
                    const uint32_t bend = m.bends[static_cast<size_t>(iy) * pw + ix];
                    vx += (static_cast<int>(bend >> 16) - 32767) * gain / 65535.0f;
                    px += vx;
                    if (!(px > -1.0f) || static_cast<int>(px) > pw - 1)
                        break;
                    vy += (static_cast<int>(bend & 0xffff) - 32767) * gain / 65535.0f;
                    py += vy;
                    if (!(py > -1.0f) || static_cast<int>(py) > ph - 1)
                        break;
                }
            }
    });
}

namespace {

// The fire merges: V = k G a + S with a = (k sum G + 1) / (sum S + 1), S the
// base picture, G the transposed glow.
template <bool Reduced>
void mergeAlpha(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SMarkValues &m = marksOf(params);
    const int w = block->width, h = block->height;
    const float k = m.values[kMerge];
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = m.base + static_cast<size_t>(y) * w * 3;
        uint16_t *d = block->DestinationRow(y);
        for (int x = 0; x < w; ++x, s += 3, d += 3) {
            const float *G = m.glow_float + (static_cast<size_t>(x) * h + y) * 3;
            const float S[3] = {s[0] / 65535.0f, s[1] / 65535.0f, s[2] / 65535.0f};
            const float a = (k * (G[0] + G[1] + G[2]) + 1.0f) / (S[0] + S[1] + S[2] + 1.0f);
            float V[3];
            for (int c = 0; c < 3; ++c)
                V[c] = Reduced ? std::clamp(k * G[c] * a + S[c], 0.0f, 1.0f) : k * G[c] * a + S[c];
            if (Reduced) {
                for (int c = 0; c < 3; ++c)
                    d[c] = MP_StoreLevel(65535.0f * V[c]);
            } else {
                uint16_t base[3] = {s[0], s[1], s[2]}; // the merge may write over its base
                MP_FinishPixel(base, MP_RGBf{V[0], V[1], V[2]}, block->layer_method, block->opacity, 1.0f, d);
            }
        }
    }
}

} // namespace

void MP_Task_calcPixelKirlianMergeAlphaReduced(TaskFuncParams params) { mergeAlpha<true>(params); }
void MP_Task_calcPixelKirlianMergeAlpha(TaskFuncParams params) { mergeAlpha<false>(params); }

void MP_Task_calcPixelKirlianMergeDarkenReduced(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SMarkValues &m = marksOf(params);
    const int w = block->width, h = block->height;
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        for (int x = 0; x < w; ++x, s += 3, d += 3) {
            const float D = m.glow_float[static_cast<size_t>(x) * h + y];
            float e = 1.0f - std::sqrt(std::max(0.0f, 3.0f * D));
            float cover = 1.0f - e;
            if (e < 0.0f)
                e = 0.0f, cover = 1.0f;
            const MP_RGBf V{s[0] / 65535.0f * e + m.colour[0] * cover, s[1] / 65535.0f * e + m.colour[1] * cover,
                            s[2] / 65535.0f * e + m.colour[2] * cover};
            // The softened smoke spreads past the regions its trails start
            // in; outside every region the picture stays as it is.
            const float o = p->geometry_needed != 0 ? MP_calcGeometryMethodOpacity(x, y, w, h, kGeometryRow, p) : 1.0f;
            MP_FinishPixel(s, V, block->layer_method, block->opacity, o, d);
        }
    }
}

MP_MARK_ENTRY(MP_calcPixelSmoke)
{
    CEngineLocker lock;
    if (const int check = MP_GlowPictureCheck(width, height, srcItemSize, dstItemSize); check <= 0)
        return check;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    MP_StageTimer timer;
    const size_t pixels = static_cast<size_t>(width) * height;
    // Every buffer before the first step that transposes.
    MP_Buffer16 copy = MP_Malloc16(pixels * 3);
    MP_Buffer16 gradient = MP_Malloc16(pixels * 3);
    MP_Buffer16 rotated = MP_Malloc16(pixels * 3);
    MP_Buffer<int64_t> density = MP_MallocArray<int64_t>(pixels);
    MP_Buffer<float> forces = MP_MallocArray<float>(pixels * 4);
    MP_Buffer<float> table = MP_MallocArray<float>(static_cast<size_t>(w + h) * 6);
    SStreakTiles tiles;
    tiles.width = h; // the pass frame
    tiles.height = w;
    tiles.channels = 1;
    tiles.stride = 2;
    // Trails rise (to the left of the pass) by about 0.8 pixel a step,
    // faster as they age. The windows are wide: a tile's trails advance
    // side by side, so only the part of the window their front has reached
    // is in use at a time. The turbulence carries old trails far sideways
    // (at 384 rows either way a tenth of the deposits fell outside the
    // window, each a locked addition to the shared sums).
    tiles.left = 2048;
    tiles.right = 64;
    tiles.up = tiles.down = 1024;
    if (!copy || !gradient || !rotated || !density || !forces || !table)
        return -1;
    if (MP_calcPrepareGeometry(w, h, kGeometryRow, p) != 0)
        return -1;
    // The windows are had once the local contrast has given its buffers back.
    if (!MP_RunContrastGradient(w, h, src, p, copy.get(), gradient.get(), timer) || !tiles.Allocate())
        return -1;
    copy.reset();
    const float psf = MP_SliderFraction(p->previewscalingfactor), rootPsf = std::sqrt(psf);
    const float f = 0.2f * (MP_SliderFraction(p->p[4][0]) + 0.1f);
    const float g = MP_SliderFraction(p->p[5][0]) + 0.1f;

    // Seeded turbulence frequencies.
    MP_UI_SetRandomSeed(kSeed);
    const int reseeds = MP_TruncToInt(100.0f * MP_SliderFraction(p->p[6][0]) + 9.0f);
    for (int i = 0; i < reseeds; ++i) {
        const int r1 = MP_rand();
        MP_UI_SetRandomSeed(((r1 << 16) & 2147483647) | (MP_rand() & 32767));
    }
    const float kFactors[6] = {5.71f, 3.64f, 9.43f, 9.93f, 5.37f, 21.43f};
    const float Dn = 3.14159265f / static_cast<float>(w + h) * g;
    float a[6];
    for (int i = 0; i < 6; ++i)
        a[i] = (1.5f + static_cast<float>(MP_rand() % 32767) / 32767.0f) * kFactors[i] * Dn;
    float *T = table.get();
    for (int i = 0; i < w + h; ++i) {
        const float fi = static_cast<float>(i);
        T[i * 6 + 0] = -std::sin(a[0] * fi);
        T[i * 6 + 1] = std::cos(a[1] * fi);
        T[i * 6 + 2] = std::sin(a[2] * fi);
        T[i * 6 + 3] = std::cos(a[3] * fi);
        T[i * 6 + 4] = std::sin(a[4] * fi);
        T[i * 6 + 5] = std::cos(a[5] * fi);
    }
    SSmokeFields fields{gradient.get(), T, f, g, rotated.get(), forces.get(), w, h};
    runTranspose(fields);
    table.reset();
    timer.Line("create alldata vector field");
    timer.Line("Rotate Buffer"); // with the forces

    MP_RunClearStage(density.get(), pixels * sizeof(int64_t));
    SMarkValues m;
    m.gradient = rotated.get();
    m.forces = forces.get();
    m.glow = density.get();
    tiles.sums = density.get();
    m.tiles = &tiles;
    const float length = 1.2f * MP_SliderFraction(p->p[2][0]);
    m.values[kA0] = length * length / std::max(rootPsf, 1e-6f) * 2.0f * 0.006f + 0.001f;
    m.values[kDecay] = rootPsf * 0.70710677f * 0.01f + 0.989f;
    m.values[kWind] = 1.5f * (2.0f * MP_SliderFraction(p->p[3][0]) - 1.0f);
    m.values[kImageW] = static_cast<float>(w);
    for (int c = 0; c < 3; ++c)
        m.colour[c] = MP_SliderFraction(p->p[7][2 + c]);
    STaskParamsV &block = TaskParamsV;
    block.SetPictures(height, width, src, dst, srcItemSize, dstItemSize); // the pass frame
    CMarksScope scope(&m);
    TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunStreakTiles(MP_Task_calcPixelSmokeStreaks, params, tiles);
    timer.Line("calc streaks");
    timer.Line("rotate Back"); // the caller's source was never turned
    MP_GlowSumsToFloat(density.get(), pixels);
    auto *soft = reinterpret_cast<float *>(density.get());
    const int D = MP_TruncToInt(25.0f * MP_SliderFraction(p->p[0][0]) * rootPsf);
    if (MP_BlurFloatBufferKernelSize(2 * D + 6, 3, h, w, soft, soft, 4, 4) < 0)
        return -1;
    timer.Line("soften");
    if (MP_UI_GetIsCalculatingCancelRequest())
        return 0;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    m.glow_float = soft;
    MP_SetLayerFields(block, p, kLayerRow);
    params.SetPart(0);
    MP_RunRowStage(MP_Task_calcPixelKirlianMergeDarkenReduced, params, h);
    timer.Line("merge");
    return 0;
}

MP_MARK_ENTRY(MP_calcPixelFire)
{
    CEngineLocker lock;
    if (const int check = MP_GlowPictureCheck(width, height, srcItemSize, dstItemSize); check <= 0)
        return check;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    MP_StageTimer timer;
    const size_t pixels = static_cast<size_t>(width) * height;
    // Every buffer before the first step that transposes; the base picture of
    // the second merge is a copy of the first merge's result, so that both
    // read the same picture whether the run is in place or not.
    MP_Buffer16 copy = MP_Malloc16(pixels * 3);
    MP_Buffer16 gradient = MP_Malloc16(pixels * 3);
    MP_Buffer16 rotatedSource = MP_Malloc16(pixels * 3);
    MP_Buffer<uint32_t> rotatedBends = MP_MallocArray<uint32_t>(pixels);
    MP_Buffer16 rotatedContrast = MP_Malloc16(pixels);
    MP_Buffer<int64_t> glow = MP_MallocArray<int64_t>(pixels * 3);
    SStreakTiles tiles;
    tiles.width = h; // the pass frame
    tiles.height = w;
    // Flames rise (to the left of the pass) by up to about 0.8 pixel a step
    // and stray up and down by a few hundred rows.
    tiles.left = 1024;
    tiles.right = 64;
    tiles.up = tiles.down = 320;
    if (!copy || !gradient || !rotatedSource || !rotatedBends || !rotatedContrast || !glow)
        return -1;
    if (MP_calcPrepareGeometry(w, h, kGeometryRow, p) != 0)
        return -1;
    // The windows are had once the local contrast has given its buffers back.
    if (!MP_RunContrastGradient(w, h, src, p, copy.get(), gradient.get(), timer) || !tiles.Allocate())
        return -1;
    // No step of fire reads a random vector field, so none is drawn. Its
    // room in the scratch buffer, two 16-bit values a pixel, is had all the
    // same (the luminance's, of the same size), and the generator is left
    // where drawing the field (two values a pixel from kSeed) leaves it.
    if (!MP_UpdateBuffer(pixels * 2 * sizeof(int16_t)))
        return -1;
    MP_UI_SetRandomSeed(MP_RandomSkip(kSeed, 2 * static_cast<uint64_t>(pixels)));
    timer.Line("create random vector field");
    const float psf = MP_SliderFraction(p->previewscalingfactor), rootPsf = std::sqrt(psf);
    const float flicker = 0.1f * (MP_SliderFraction(p->p[5][0]) + 0.1f);
    SFireFrames frames{src, gradient.get(), rotatedSource.get(), rotatedBends.get(), rotatedContrast.get(), w, h,
                       MP_StreakFixedPoint(h, w) ? flicker : 0.0f};
    runTranspose(frames);
    gradient.reset();
    timer.Line("Rotate Buffer");

    MP_RunClearStage(glow.get(), pixels * 3 * sizeof(int64_t));
    SMarkValues m;
    m.input = rotatedSource.get();
    m.bends = rotatedBends.get();
    m.contrast = rotatedContrast.get();
    m.glow = glow.get();
    tiles.sums = glow.get();
    m.tiles = &tiles;
    m.values[kA0] = MP_SliderFraction(p->p[2][0]) / std::max(rootPsf, 1e-6f) * 2.0f * 0.006f + 0.001f;
    m.values[kDecay] = std::sqrt(MP_SliderFraction(p->p[1][0])) * rootPsf * 0.01f + 0.989f;
    m.values[kWind] = 1.5f * (2.0f * MP_SliderFraction(p->p[4][0]) - 1.0f);
    m.values[kGain] = flicker;
    m.values[kImageW] = static_cast<float>(w);
    float norm = 0.0f;
    for (int c = 0; c < 3; ++c)
        norm += MP_SliderFraction(p->p[7][2 + c]) * MP_SliderFraction(p->p[7][2 + c]);
    norm = std::max(std::sqrt(norm), std::sqrt(0.001f));
    for (int c = 0; c < 3; ++c)
        m.colour[c] = MP_SliderFraction(p->p[7][2 + c]) / norm;
    STaskParamsV &block = TaskParamsV;
    block.SetPictures(height, width, src, dst, srcItemSize, dstItemSize); // the pass frame
    CMarksScope scope(&m);
    TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunStreakTiles(MP_Task_calcPixelFireStreaks, params, tiles);
    timer.Line("calc streaks");
    rotatedBends.reset();
    rotatedContrast.reset();
    timer.Line("rotate Back"); // the caller's source was never turned

    const float M = MP_GlowSumsToFloat(glow.get(), pixels * 3);
    auto *glowFloat = reinterpret_cast<float *>(glow.get());
    const float s2 = MP_SliderFraction(p->p[2][0]);
    const float E = M > 0.0f ? (10.0f * s2 * s2 * (1.0f + psf) + 0.25f) / M : 0.0f;
    MP_ScaleGlow(glowFloat, pixels * 3, E);
    timer.Line("normalize glow", E);
    if (MP_UI_GetIsCalculatingCancelRequest())
        return 0;

    const int J = MP_TruncToInt(static_cast<float>(w + h) * 0.2f * rootPsf);
    const float k3 = MP_SliderFraction(p->p[3][0]);
    // Both merges build the fire picture in the run's own pictures (the
    // second reads the first's result whether the run is in place or not);
    // the layer method, opacity and regions then lay it over the source.
    block.SetPictures(width, height, src, copy.get(), srcItemSize, 6);
    block.layer_method = 0;
    block.opacity = 1.0f;
    m.glow_float = glowFloat;
    m.base = src;
    m.values[kMerge] = 1.0f - 0.5f * k3;
    params.SetPart(0);
    MP_RunRowStage(J > 0 ? MP_Task_calcPixelKirlianMergeAlphaReduced : MP_Task_calcPixelKirlianMergeAlpha, params, h);
    timer.Line("merge base");
    uint16_t *fire = copy.get();
    if (J > 0) {
        if (MP_MT_BlurFloat3BufferKernelSize(J, 5, h, w, glowFloat, glowFloat, 12, 12) < 0)
            return -1;
        timer.Line("soften");
        block.destination = rotatedSource.get(); // no longer read
        m.base = copy.get();
        m.values[kMerge] = 2.0f * k3;
        MP_RunRowStage(MP_Task_calcPixelKirlianMergeAlpha, params, h);
        fire = rotatedSource.get();
        timer.Line("merge");
    }
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    if (MP_IsFullBlend(p, kLayerRow)) {
        block.working = fire;
        MP_SetLayerFields(block, p, kLayerRow);
        params.SetExtraInt(kGeometryRow);
        MP_RunBlockStage(MP_TaskLayerComposite, params, h, false);
        block.working = nullptr;
    } else {
        MP_RunCopyStage(dst, fire, pixels * 6);
    }
    return 0;
}
