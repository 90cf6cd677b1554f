#include "engine/operators/denoise/MP_calccl_chroma.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calccl_curves.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_calccl_shapewalk.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_stages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace {

constexpr int kCurveRow = 2;
constexpr int kLayerRow = 3;
constexpr int kGeometryRow = 4;

// A slider held to 0..1, NaN giving 0: a damaged preset can neither ask for
// endless steps nor an exponent that empties the tone table.
float sliderValue(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// ---- Per-pixel formulas ---------------------------------------------------
// Written once for one pixel (float) and for eight neighbouring pixels
// (MP_v8f): every lane performs the single-precision operations of the
// one-pixel form, so both give the same bits.

inline float sqrtLanes(float x) { return std::sqrt(x); }
// The square-root instruction on two halves of four: std::sqrt per lane
// would check every lane and call the library for errno's sake. Square roots
// are correctly rounded, so the bits equal those of std::sqrt.
inline MP_v8f sqrtLanes(MP_v8f x)
{
#if defined(__SSE__)
    __m128 half[2];
    std::memcpy(half, &x, sizeof x);
    half[0] = _mm_sqrt_ps(half[0]);
    half[1] = _mm_sqrt_ps(half[1]);
    MP_v8f r;
    std::memcpy(&r, half, sizeof r);
    return r;
#else
    MP_v8f r;
    for (int i = 0; i < MP_V8; ++i)
        r[i] = std::sqrt(x[i]);
    return r;
#endif
}

template <typename T>
inline T atMost(T x, float top)
{
    const T t = T{} + top;
    return t <= x ? t : x;
}

// max(lo, x), lo for NaN.
template <typename T>
inline T atLeast(T x, float lo)
{
    const T l = T{} + lo;
    return x > l ? x : l;
}

// Table entry at trunc(65535 v), the index held to the table (NaN 0): with
// luminance weights that sum above 1 a luminance can pass 1.
inline float lookup(const float *table, float v)
{
    return table[MP_TruncToIndex(65535.0f * v, MP_TABLE_SIZE)];
}
inline MP_v8f lookup(const float *table, MP_v8f v)
{
    MP_v8f r;
    for (int i = 0; i < MP_V8; ++i)
        r[i] = lookup(table, v[i]);
    return r;
}

struct SChromaValues
{
    float lumr, lumg, lumb;
    float strength;
    int steps;
};

template <typename T>
inline T lum(const SChromaValues &c, T a, T b, T d)
{
    return c.lumr * a + c.lumg * b + c.lumb * d;
}

// The balanced colour of (r, g, b), mixed into it by the luminance curve.
template <typename T>
inline void balance(const SChromaValues &c, const T in[3], T out[3])
{
    const T A = lum(c, in[0], in[1], in[2]);
    const T E = atMost(15.0f * A, 1.0f);
    const T F = 1.0f - E;
    T u = in[0], v = in[1], w = in[2];
    for (int s = 0; s < c.steps; ++s) {
        const T H = lum(c, u, v, w);
        const T qu = u * u + 0.001f;
        const T qv = v * v + 0.001f;
        const T qw = w * w + 0.001f;
        // Weights that sum above 1 can lift H above 1: no square root of a
        // negative number then, the step just stands still.
        const T K = sqrtLanes(atLeast(1.0f - H, 0.0f) / (qu * qu + qv * qv + qw * qw)) * c.strength;
        const T u1 = atLeast(u - qu * K, 0.001f);
        const T v1 = atLeast(v - qv * K, 0.001f);
        const T w1 = atLeast(w - qw * K, 0.001f);
        const T L1 = lum(c, u1, v1, w1);
        const T zero = T{} + 0.0f;
        const auto scaled = L1 > zero;
        const T J = scaled ? E * H / (scaled ? L1 : zero + 1.0f) : zero;
        u = atMost(u * F + u1 * J, 1.0f);
        v = atMost(v * F + v1 * J, 1.0f);
        w = atMost(w * F + w1 * J, 1.0f);
    }
    const T tu = lookup(MP_temp_table, u);
    const T tv = lookup(MP_temp_table, v);
    const T tw = lookup(MP_temp_table, w);
    const T st = tu + tv + tw;
    const T zero = T{} + 0.0f;
    const auto toned = st > zero;
    const T k = toned ? (u + v + w) / (toned ? st : zero + 1.0f) : zero + 1.0f;
    const T n[3] = {atMost(tu * k, 1.0f), atMost(tv * k, 1.0f), atMost(tw * k, 1.0f)};
    const T m = lookup(MP_temp2_table, A);
    const T keep = 1.0f - m;
    for (int i = 0; i < 3; ++i)
        out[i] = in[i] * keep + n[i] * m;
}

SChromaValues valuesOf(const MP_Params *p, const STaskParamsV *block)
{
    return SChromaValues{p->lumr, p->lumg, p->lumb, block->strength, block->iterations};
}

// Calls pixel(x, s, d, z) for every pixel of the task's rows with its mixed
// colour z: eight pixels at a time, the rest one by one.
template <typename F>
void walkPixels(TaskFuncParams params, F &&pixel)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SChromaValues c = valuesOf(p, block);
    const int w = block->width;
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        int x = 0;
        for (; x + MP_V8 <= w; x += MP_V8) {
            MP_v8f in[3], out[3];
            for (int j = 0; j < MP_V8; ++j) {
                const uint16_t *px = s + static_cast<size_t>(x + j) * srcStep;
                for (int k = 0; k < 3; ++k)
                    in[k][j] = static_cast<float>(px[k]) * MP_INV65535;
            }
            balance(c, in, out);
            for (int j = 0; j < MP_V8; ++j)
                pixel(x + j, y, s + static_cast<size_t>(x + j) * srcStep, d + static_cast<size_t>(x + j) * dstStep,
                      MP_RGBf{out[0][j], out[1][j], out[2][j]});
        }
        for (; x < w; ++x) {
            const uint16_t *px = s + static_cast<size_t>(x) * srcStep;
            float in[3], out[3];
            for (int k = 0; k < 3; ++k)
                in[k] = static_cast<float>(px[k]) * MP_INV65535;
            balance(c, in, out);
            pixel(x, y, px, d + static_cast<size_t>(x) * dstStep, MP_RGBf{out[0], out[1], out[2]});
        }
    }
}

} // namespace

int MP_calcBalanceChromaSteps(float slider)
{
    return MP_TruncToInt(0.1f + sliderValue(slider) * 19.0f) + 1;
}

float MP_calcBalanceChromaToneExponent(float strength, int steps)
{
    return ((sliderValue(strength) * 0.1f) * 1.5f * static_cast<float>(steps) / 20.0f + 0.5f - 0.375f) * 10.0f;
}

void MP_TaskPre1_calcPixelBalanceChroma(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int first = std::max(params.First(), 0);
    const int end = std::min(params.End(), MP_TABLE_SIZE);
    const float x = block->tone_exponent;
    const float norm = block->curve_norm;
    for (int i = first; i < end; ++i)
        MP_temp_table[i] = std::pow(std::log(static_cast<float>(i) * MP_INV65535 + 1.0f), x) * norm;
    const float *c = p->p[kCurveRow];
    MP_cubicSplineTableFromRow(first, end, MP_temp2_table, c);
}

MP_HOT_TASK void MP_Task_calcPixelBalanceChroma(TaskFuncParams params)
{
    auto *p = static_cast<MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    walkPixels(params, [&](int x, int y, const uint16_t *s, uint16_t *d, MP_RGBf z) {
        MP_FinishPixel(s, z, block->layer_method, block->opacity, MP_Shapes::ShapeWeight(p, block, x, y), d);
    });
}

MP_HOT_TASK void MP_Task_calcPixelBalanceChromaReduced(TaskFuncParams params)
{
    walkPixels(params, [](int, int, const uint16_t *, uint16_t *d, MP_RGBf z) { MP_StorePixel(d, z); });
}

int MP_calcPixelBalanceChroma(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    if (MP_calcPrepareGeometry(w, h, kGeometryRow, p) != 0)
        return -1;
    const int steps = MP_calcBalanceChromaSteps(p->p[1][0]);
    const float exponent = MP_calcBalanceChromaToneExponent(p->p[0][0], steps);

    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    block.tone_exponent = exponent;
    block.curve_norm = 1.0f / std::pow(std::log(2.0f), exponent);
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunTableStage(MP_TaskPre1_calcPixelBalanceChroma, params);

    block.strength = sliderValue(p->p[0][0]) * 0.1f;
    block.iterations = steps;
    MP_SetLayerFields(block, p, kLayerRow);
    MP_RunMainPass(MP_IsFullBlend(p, kLayerRow) ? MP_Task_calcPixelBalanceChroma
                                                 : MP_Task_calcPixelBalanceChromaReduced,
                   params, h, 1);
    return 0;
}
