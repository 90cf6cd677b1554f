// Light/shadow: a highlight cap, a black point and two luminance-weighted
// power curves for the lights and the shadows.
#include "engine/operators/colour/MP_calccl_colour.h"

#include "engine/core/MP_calc_blur.h"
#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_colmap.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_stages.h"

#include <cstdlib>
#include <cstring>
#include <memory>


namespace {

constexpr int kCapRow = 0;
constexpr int kBlackRow = 1;
constexpr int kLightsRow = 2;
constexpr int kShadowsRow = 3;
constexpr int kLayerRow = 4;
constexpr int kGeometryRow = 5;
// A fast point operator: progress after every eighth block is enough.
constexpr int kProgressEvery = 8;
// Colour-map weights sum to at most this.
constexpr float kColourMapScale = 1.0f / 32767.0f;

inline float lightShadowExponent(float slider) { return (1.0f - slider) * 1.9f + 0.05f; }

inline float clampUnit(float v)
{
    if (!(v > 0.0f))
        return 0.0f;
    return v < 1.0f ? v : 1.0f;
}

// Both table stages: scale 1 for the full task, 65535 for the reduced one.
void fillCurves(TaskFuncParams params, float scale)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const float light = block->light_exponent * block->light_exponent;
    const float shadow = block->shadow_exponent;
    for (int i = params.First(); i < params.End(); ++i) {
        const float x = static_cast<float>(i) * MP_INV65535;
        MP_temp_table[i] = clampUnit(MP_pow(x, light)) * scale;
        MP_temp2_table[i] = clampUnit(MP_pow(0.001f + 0.999f * x, shadow)) * scale;
    }
}

// Luminance 0..1 of a pixel of raw levels: the record's weights, or the
// pixel's colour-map weights when the block has a map.
inline float luminance(const STaskParamsV *block, const MP_Params *p, size_t pixel, MP_RGBf v)
{
    if (block->colour_map) {
        const uint16_t *m = block->colour_map + pixel * 3;
        return (static_cast<float>(m[0]) * v.r + static_cast<float>(m[1]) * v.g + static_cast<float>(m[2]) * v.b)
             * kColourMapScale * MP_INV65535;
    }
    return (p->lumr * v.r + p->lumg * v.g + p->lumb * v.b) * MP_INV65535;
}

// The curves of one pixel of raw levels x with luminance L (of the unchanged
// pixel); the result in raw levels. Both tasks work on raw levels, so that
// the full task indexes the tables exactly where the reduced one does (a
// normalised channel times 65535 can fall just below its level, and a steep
// curve turns that one index into many levels); the full task's tables hold
// 0..1 and are scaled here by tableScale 65535, the reduced task's hold
// levels already (tableScale 1).
inline MP_RGBf bend(MP_RGBf x, float l, const STaskParamsV *block, float tableScale)
{
    if (l > block->highlight_cap) {
        const float f = block->highlight_cap / l;
        x = MP_RGBf{x.r * f, x.g * f, x.b * f};
    }
    if (l < block->black_point)
        x = MP_RGBf{0.0f, 0.0f, 0.0f};
    const float l2 = l * l;
    const float k = (1.0f - l) * 0.5f;
    auto channel = [&](float v) {
        // Weights that sum a hair above 1 can carry a level past white: the
        // index is held inside the table.
        const float u = (1.0f - l2) * v + l2 * (MP_temp_table[MP_TruncToIndex(v, MP_TABLE_SIZE)] * tableScale);
        return (1.0f - k) * u + k * (MP_temp2_table[MP_TruncToIndex(u, MP_TABLE_SIZE)] * tableScale);
    };
    return MP_RGBf{channel(x.r), channel(x.g), channel(x.b)};
}

// MP_TruncToIndex(x, MP_TABLE_SIZE) for eight lanes: NaN and x <= 0 give 0,
// x >= 65535 gives 65535, else the integer part.
inline MP_v8i indexLanes(MP_v8f x)
{
    const MP_v8f zero{};
    const MP_v8f top = zero + static_cast<float>(MP_TABLE_SIZE - 1);
    x = x > zero ? x : zero;
    x = x >= top ? top : x;
    return __builtin_convertvector(x, MP_v8i);
}

// The reduced task works on runs of kChunk pixels of a row: the channels are
// taken apart into planes, every table is read by a plain loop over the whole
// run, and the arithmetic runs on eight lanes, lane by lane the operations of
// luminance(), bend() (table scale 1) and the index store.
constexpr int kChunk = 64;

struct SReducedChunk
{
    float v[3][kChunk];
    float t[3][kChunk];
    float l[kChunk];
    int32_t i[3][kChunk];
};

// out[j] = table[index[j]] for the n entries of a run (n a multiple of 4).
// Plain loads: the emulated or hardware gathers the vectoriser would make of
// this loop are slower here, and the empty asm keeps it scalar.
inline void lookupRun(const float *table, const int32_t *index, float *out, int n)
{
    for (int j = 0; j < n; j += 4) {
        const float a = table[index[j]];
        const float b = table[index[j + 1]];
        const float c = table[index[j + 2]];
        const float d = table[index[j + 3]];
        out[j] = a;
        out[j + 1] = b;
        out[j + 2] = c;
        out[j + 3] = d;
        __asm__("" : "+r"(j));
    }
}

template <bool Map>
inline void reducedChunk(const uint16_t *s, uint16_t *d, size_t srcStep, size_t dstStep, const uint16_t *m,
                         int n, const MP_Params *p, const STaskParamsV *block, SReducedChunk &c)
{
    for (int j = 0; j < n; ++j) {
        c.v[0][j] = static_cast<float>(s[j * srcStep]);
        c.v[1][j] = static_cast<float>(s[j * srcStep + 1]);
        c.v[2][j] = static_cast<float>(s[j * srcStep + 2]);
    }
    if constexpr (Map) {
        for (int j = 0; j < n; ++j)
            c.l[j] = (static_cast<float>(m[j * 3]) * c.v[0][j] + static_cast<float>(m[j * 3 + 1]) * c.v[1][j]
                      + static_cast<float>(m[j * 3 + 2]) * c.v[2][j])
                   * kColourMapScale * MP_INV65535;
    } else {
        const float lr = p->lumr, lg = p->lumg, lb = p->lumb;
        for (int j = 0; j < n; ++j)
            c.l[j] = (lr * c.v[0][j] + lg * c.v[1][j] + lb * c.v[2][j]) * MP_INV65535;
    }
    const MP_v8f zero{};
    const MP_v8f one = zero + 1.0f;
    const MP_v8f cap = zero + block->highlight_cap;
    const MP_v8f blackPoint = zero + block->black_point;
    for (int j = 0; j < n; j += MP_V8) {
        const MP_v8f l = MP_Lanes<MP_v8f>(c.l + j);
        const auto over = l > cap;
        const MP_v8f f = cap / (over ? l : one);
        const auto black = l < blackPoint;
        for (int q = 0; q < 3; ++q) {
            MP_v8f x = MP_Lanes<MP_v8f>(c.v[q] + j);
            x = over ? x * f : x;
            x = black ? zero : x;
            std::memcpy(c.v[q] + j, &x, sizeof x);
            const MP_v8i i = indexLanes(x);
            std::memcpy(c.i[q] + j, &i, sizeof i);
        }
    }
    for (int q = 0; q < 3; ++q)
        lookupRun(MP_temp_table, c.i[q], c.t[q], n);
    for (int j = 0; j < n; j += MP_V8) {
        const MP_v8f l = MP_Lanes<MP_v8f>(c.l + j);
        const MP_v8f l2 = l * l;
        const MP_v8f a = 1.0f - l2;
        for (int q = 0; q < 3; ++q) {
            const MP_v8f u = a * MP_Lanes<MP_v8f>(c.v[q] + j) + l2 * (MP_Lanes<MP_v8f>(c.t[q] + j) * 1.0f);
            std::memcpy(c.v[q] + j, &u, sizeof u);
            const MP_v8i i = indexLanes(u);
            std::memcpy(c.i[q] + j, &i, sizeof i);
        }
    }
    for (int q = 0; q < 3; ++q)
        lookupRun(MP_temp2_table, c.i[q], c.t[q], n);
    for (int j = 0; j < n; j += MP_V8) {
        const MP_v8f l = MP_Lanes<MP_v8f>(c.l + j);
        const MP_v8f k = (1.0f - l) * 0.5f;
        const MP_v8f b = 1.0f - k;
        for (int q = 0; q < 3; ++q) {
            const MP_v8i o = indexLanes(b * MP_Lanes<MP_v8f>(c.v[q] + j) + k * (MP_Lanes<MP_v8f>(c.t[q] + j) * 1.0f));
            std::memcpy(c.i[q] + j, &o, sizeof o);
        }
    }
    for (int j = 0; j < n; ++j) {
        d[j * dstStep] = static_cast<uint16_t>(c.i[0][j]);
        d[j * dstStep + 1] = static_cast<uint16_t>(c.i[1][j]);
        d[j * dstStep + 2] = static_cast<uint16_t>(c.i[2][j]);
    }
}

template <bool Map, int Step>
void reducedRowsStep(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t srcStep = Step ? static_cast<size_t>(Step) : block->SourceStep();
    const size_t dstStep = Step ? static_cast<size_t>(Step) : block->DestinationStep();
    const int width = block->width;
    SReducedChunk chunk;
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        size_t pixel = static_cast<size_t>(y) * static_cast<size_t>(width);
        int x = 0;
        while (width - x >= MP_V8) {
            const int n = width - x >= kChunk ? kChunk : (width - x) & ~(MP_V8 - 1);
            reducedChunk<Map>(s, d, srcStep, dstStep, Map ? block->colour_map + pixel * 3 : nullptr, n, p, block,
                              chunk);
            x += n;
            s += static_cast<size_t>(n) * srcStep;
            d += static_cast<size_t>(n) * dstStep;
            pixel += static_cast<size_t>(n);
        }
        for (; x < width; ++x, s += srcStep, d += dstStep, ++pixel) {
            const MP_RGBf v{static_cast<float>(s[0]), static_cast<float>(s[1]), static_cast<float>(s[2])};
            const MP_RGBf o = bend(v, luminance(block, p, pixel, v), block, 1.0f);
            d[0] = static_cast<uint16_t>(MP_TruncToIndex(o.r, MP_TABLE_SIZE));
            d[1] = static_cast<uint16_t>(MP_TruncToIndex(o.g, MP_TABLE_SIZE));
            d[2] = static_cast<uint16_t>(MP_TruncToIndex(o.b, MP_TABLE_SIZE));
        }
    }
}

template <bool Map>
void reducedRows(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    if (block->SourceStep() == 3 && block->DestinationStep() == 3)
        reducedRowsStep<Map, 3>(params);
    else
        reducedRowsStep<Map, 0>(params);
}

template <bool Full>
void lightShadowRows(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        size_t pixel = static_cast<size_t>(y) * static_cast<size_t>(block->width);
        for (int x = 0; x < block->width; ++x, s += srcStep, d += dstStep, ++pixel) {
            float w = 1.0f;
            if constexpr (Full) {
                if (p->geometry_needed != 0) {
                    w = MP_calcGeometryMethodOpacity(x, y, block->width, block->height, kGeometryRow, p);
                    if (!(w > 0.0f)) {
                        MP_FinishPixel(s, MP_RGBf{}, block->layer_method, block->opacity, w, d);
                        continue;
                    }
                }
            }
            const MP_RGBf v{static_cast<float>(s[0]), static_cast<float>(s[1]), static_cast<float>(s[2])};
            const float l = luminance(block, p, pixel, v);
            if constexpr (!Full) {
                const MP_RGBf o = bend(v, l, block, 1.0f);
                // The index clamp also turns a NaN into 0.
                d[0] = static_cast<uint16_t>(MP_TruncToIndex(o.r, MP_TABLE_SIZE));
                d[1] = static_cast<uint16_t>(MP_TruncToIndex(o.g, MP_TABLE_SIZE));
                d[2] = static_cast<uint16_t>(MP_TruncToIndex(o.b, MP_TABLE_SIZE));
            } else {
                const MP_RGBf o = bend(v, l, block, 65535.0f);
                MP_FinishPixel(s, MP_RGBf{o.r * MP_INV65535, o.g * MP_INV65535, o.b * MP_INV65535},
                               block->layer_method, block->opacity, w, d);
            }
        }
    }
}

} // namespace

void MP_TaskPre1_calcPixelLightShadow(TaskFuncParams params) { fillCurves(params, 1.0f); }
void MP_TaskPre165535_calcPixelLightShadow(TaskFuncParams params) { fillCurves(params, 65535.0f); }

MP_HOT_TASK void MP_Task_calcPixelLightShadowReduced(TaskFuncParams params)
{
    if (static_cast<const STaskParamsV *>(params.block)->colour_map)
        reducedRows<true>(params);
    else
        reducedRows<false>(params);
}
MP_HOT_TASK void MP_Task_calcPixelLightShadow(TaskFuncParams params) { lightShadowRows<true>(params); }

int MP_calcPixelLightShadow(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                            unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    // The map is taken before anything else so that a refused allocation
    // leaves the destination as it was.
    const MP_Buffer16 colourMap(
        static_cast<uint16_t *>(MP_Malloc(static_cast<size_t>(width) * height * 3 * sizeof(uint16_t))));
    if (!colourMap)
        return -1;
    // Without a map (or when its smoothing failed) the record's weights serve.
    const bool withMap = MP_IsColourMapMode(MP_UI_GetAdaptiveLumPerPixelMode())
                      && MP_calcTMcalcColmap(src, colourMap.get(), w, h, static_cast<int>(srcItemSize),
                                             static_cast<int>(dstItemSize), 0.25f)
                             == 0;
    if (MP_calcPrepareGeometry(w, h, kGeometryRow, p) != 0)
        return -1;

    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    block.highlight_cap = 0.5f + 0.5f * MP_SliderFraction(p->p[kCapRow][0]);
    block.black_point = 0.5f * MP_SliderFraction(p->p[kBlackRow][0]);
    block.light_exponent = lightShadowExponent(MP_SliderFraction(p->p[kLightsRow][0]));
    block.shadow_exponent = lightShadowExponent(MP_SliderFraction(p->p[kShadowsRow][0]));
    block.colour_map = withMap ? colourMap.get() : nullptr;
    MP_SetLayerFields(block, p, kLayerRow);

    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    const bool full = MP_IsFullBlend(p, kLayerRow);
    MP_RunTableStage(full ? MP_TaskPre1_calcPixelLightShadow : MP_TaskPre165535_calcPixelLightShadow, params);
    MP_RunColourMainPass(full ? MP_Task_calcPixelLightShadow : MP_Task_calcPixelLightShadowReduced, params, h,
                         kProgressEvery);
    // The map dies with this call; no later operator may read it.
    block.colour_map = nullptr;
    // A cancelled pass has dropped its tasks; callers learn of the cancel
    // from the request itself, as for every colour operator.
    return 0;
}

// --- Highlight protection ------------------------------------------------------

namespace {

constexpr int kProtectLayerRow = 3;
constexpr int kProtectGeometryRow = 4;

// One pixel of the protection, channels 0..1: pulled toward the curve T by
// L^3, its own colour first moved toward its complement-weighted mean by the
// strength times L^3.
inline MP_RGBf protect(MP_RGBf x, const MP_Params *p, float strength)
{
    const float l = p->lumr * x.r + p->lumg * x.g + p->lumb * x.b;
    // Every channel at full scale leaves no room to move (J = 0): weights
    // summing just below 1 would otherwise divide 0 by 0 on white.
    const float j = (1.0f - x.r) + (1.0f - x.g) + (1.0f - x.b);
    if (!(l > 0.0f) || !(l < 1.0f) || !(j > 0.0f))
        return x;
    auto t = [](float v) { return MP_temp_table[MP_TruncToIndex(65535.0f * v, MP_TABLE_SIZE)]; };
    const float l3 = l * l * l;
    const float i = strength * l3;
    const float f = 1.0f - i + i * ((1.0f - x.r) / j * x.r + (1.0f - x.g) / j * x.g + (1.0f - x.b) / j * x.b) / l;
    const float tr = t(x.r);
    const float tg = t(x.g);
    const float tb = t(x.b);
    const float sum = tr + tg + tb;
    const float k = sum > 0.0f ? (x.r + x.g + x.b) / sum : 1.0f;
    const float keep = f * (1.0f - l3);
    return MP_RGBf{x.r * keep + MP_min(1.0f, k * tr) * l3, x.g * keep + MP_min(1.0f, k * tg) * l3,
                   x.b * keep + MP_min(1.0f, k * tb) * l3};
}

} // namespace

void MP_TaskPre1_calcPixelHighlightProtect(TaskFuncParams params)
{
    // The same normalised log-power curve as the saturation operators.
    MP_TaskPre1_calcPixelColorIntensity(params);
}

MP_HOT_TASK void MP_Task_calcPixelHighlightProtect(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        for (int x = 0; x < block->width; ++x, s += srcStep, d += dstStep) {
            float w = 1.0f;
            if (p->geometry_needed != 0) {
                w = MP_calcGeometryMethodOpacity(x, y, block->width, block->height, kProtectGeometryRow, p);
                if (!(w > 0.0f)) {
                    MP_FinishPixel(s, MP_RGBf{}, block->layer_method, block->opacity, w, d);
                    continue;
                }
            }
            MP_FinishPixel(s, protect(MP_LoadPixel(s), p, block->highlight_strength), block->layer_method,
                           block->opacity, w, d);
        }
    }
}

int MP_calcPixelHighlightProtect(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    if (MP_calcPrepareGeometry(w, h, kProtectGeometryRow, p) != 0)
        return -1;

    const int passes = static_cast<int>(9.0f * MP_SliderFraction(p->p[0][0]) + 1.0f);
    const float m = MP_sqrt(static_cast<float>(20 - passes) / 20.0f) * 0.45f * MP_SliderFraction(p->p[2][0])
                  + 0.25f;

    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    block.curve_exponent = MP_calcSaturationExponent(m);
    block.curve_norm = 1.0f / MP_pow(MP_log(2.0f), block.curve_exponent);
    block.highlight_strength = MP_SliderFraction(p->p[1][0]);
    MP_SetLayerFields(block, p, kProtectLayerRow);

    TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunTableStage(MP_TaskPre1_calcPixelHighlightProtect, params);
    for (int pass = 0; pass < passes; ++pass) {
        if (!MP_RunColourMainPass(MP_Task_calcPixelHighlightProtect, params, h, 0))
            break; // cancelled: the later passes would be dropped anyway
        // Every later pass works on the result so far.
        block.SetPictures(width, height, dst, dst, dstItemSize, dstItemSize);
    }
    return 0;
}

// --- Highlight recovery ----------------------------------------------------------

namespace {

constexpr int kRecoverLayerRow = 3;
constexpr int kRecoverGeometryRow = 4;
constexpr int kRecoverRounds = 4;

bool recoverCancelled() { return MP_UI_GetIsCalculatingCancelRequest() != 0; }

} // namespace

void MP_TaskPre1_calcPixelHighlightRecover(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const float exponent = block->mask_exponent;
    for (int i = params.First(); i < params.End(); ++i) {
        const float x = static_cast<float>(i) * MP_INV65535;
        MP_itemp_table[i] = MP_TruncToIndex(65535.0f * MP_pow(x, exponent), MP_TABLE_SIZE);
        MP_itemp2_table[i] = MP_TruncToIndex(65535.0f * (x * x), MP_TABLE_SIZE);
    }
}

void MP_TaskPre2_calcPixelHighlightRecover(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t width = static_cast<size_t>(block->width);
    const int64_t wr = MP_TruncToInt(16384.0f * p->lumr);
    const int64_t wg = MP_TruncToInt(16384.0f * p->lumg);
    const int64_t wb = MP_TruncToInt(16384.0f * p->lumb);
    for (int y = params.First(); y < params.End(); ++y) {
        const size_t row = static_cast<size_t>(y) * width;
        const uint16_t *s = block->working + row * 3;
        uint16_t *m = block->mask + row;
        const uint16_t *c = block->colour_map ? block->colour_map + row * 3 : nullptr;
        for (size_t x = 0; x < width; ++x, s += 3) {
            // Weights summing above 1 must not index past the table.
            int64_t l;
            if (c) {
                l = (int64_t{c[0]} * s[0] + int64_t{c[1]} * s[1] + int64_t{c[2]} * s[2]) >> 15;
                c += 3;
            } else {
                l = (wr * s[0] + wg * s[1] + wb * s[2]) >> 14;
            }
            m[x] = static_cast<uint16_t>(MP_itemp_table[MP_TruncToIndex(static_cast<float>(l), MP_TABLE_SIZE)]);
        }
    }
}

MP_HOT_TASK void MP_TaskLayer_calcPixelHighlightRecoverReduced(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t width = static_cast<size_t>(block->width);
    const int64_t strength = MP_TruncToInt(16384.0f * block->highlight_strength);
    for (int y = params.First(); y < params.End(); ++y) {
        const size_t row = static_cast<size_t>(y) * width;
        uint16_t *s = block->working + row * 3;
        const uint16_t *m = block->mask + row;
        for (size_t x = 0; x < width; ++x, s += 3) {
            const int64_t e = (strength * m[x]) >> 16;
            // sqrt(i / 65535) as the engine's square-root table holds it,
            // computed here so that the round needs no table filled at start.
            const float brightness = static_cast<float>((s[0] + 2 * s[1] + s[2]) >> 2) / 65535.0f;
            const int64_t v = MP_TruncToInt(16384.0f * MP_sqrt(brightness));
            for (int c = 0; c < 3; ++c) {
                const int64_t level = s[c];
                const int64_t squared = ((16384 - e) * level + e * MP_itemp2_table[level]) >> 14;
                s[c] = static_cast<uint16_t>(((16384 - v) * level + v * squared) >> 14);
            }
        }
    }
}

void MP_TaskMerge_calcPixelHighlightRecover(TaskFuncParams params)
{
    // The colour group's final blend: the picture under the working copy.
    MP_TaskFinalBlend_calcPixelColour(params);
}

int MP_calcPixelHighlightRecover(unsigned width, unsigned height, const uint16_t * /*src*/, uint16_t *dst,
                                 unsigned /*srcItemSize*/, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    const size_t pixels = static_cast<size_t>(width) * height;
    const MP_Buffer16 mask(static_cast<uint16_t *>(MP_Malloc(pixels * sizeof(uint16_t))));
    const MP_Buffer16 colourMap(
        static_cast<uint16_t *>(MP_Malloc(pixels * 3 * sizeof(uint16_t))));
    auto *working = static_cast<uint16_t *>(mask && colourMap ? MP_UpdateBuffer(pixels * 6) : nullptr);
    if (!working)
        return -1;
    if (MP_calcPrepareGeometry(w, h, kRecoverGeometryRow, p) != 0)
        return -1;

    const float strength = MP_SliderFraction(p->p[0][0]);
    const float size = MP_SliderFraction(p->p[1][0]);
    // The slider holds the radius within the picture's size.
    const int radius =
        2 * static_cast<int>(static_cast<float>(w > h ? w : h) * (0.15f * size * size + 0.001f) * 0.5f);

    // The rows are read from dst: the input is the destination's picture.
    // Every caller passes RGB48, the layout of the working copy and of the
    // final blend.
    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, dst, dst, 6, 6);
    block.mask_exponent = 1.0f + MP_SliderFraction(p->p[2][0]);
    block.highlight_strength = strength;
    block.working = working;
    block.mask = mask.get();
    block.colour_map = nullptr;
    MP_SetLayerFields(block, p, kRecoverLayerRow);
    std::memcpy(working, dst, pixels * 6);

    // The map is the same in every round (the destination does not change
    // until the end), so it is made once. Without it the record's weights serve.
    const bool withMap = MP_IsColourMapMode(MP_UI_GetAdaptiveLumPerPixelMode())
                      && MP_calcTMcalcColmap(dst, colourMap.get(), w, h, static_cast<int>(dstItemSize),
                                             static_cast<int>(dstItemSize), strength)
                             == 0;

    TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunTableStage(MP_TaskPre1_calcPixelHighlightRecover, params);
    const float start = _progressstart;
    const float span = _progressdelta;
    int result = 0;
    for (int round = 1; round <= kRecoverRounds && result == 0; ++round) {
        // The blurs run stages of their own between ours.
        block.colour_map = withMap ? colourMap.get() : nullptr;
        MP_RunRowStage(MP_TaskPre2_calcPixelHighlightRecover, params, h);
        int blurred;
        if (MP_UI_GetPanoramaMode()) {
            MP_Params blur;
            MP_ClearParams(&blur);
            blur.p[0][0] = static_cast<float>(radius);
            blur.p[1][0] = 2.0f;
            blurred = MP_BlurUnsignedShortBufferNoClip(w, h, mask.get(), mask.get(), 2, 2, &blur);
        } else {
            blurred = MP_MT_BlurUnsignedShortBufferKernelSize(radius, 2, w, h, mask.get(), mask.get(), 2, 2);
        }
        if (blurred != 0)
            result = -1;
        else
            MP_RunRowStage(MP_TaskLayer_calcPixelHighlightRecoverReduced, params, h);
        if (recoverCancelled())
            break;
        C_AddMessage(_category, start + static_cast<float>(round) * span * 0.25f);
    }
    block.colour_map = nullptr;
    block.mask = nullptr;
    // A failed blur or a cancel request leaves the destination as it was.
    if (result == 0 && !recoverCancelled()) {
        if (MP_IsFullBlend(p, kRecoverLayerRow)) {
            params.SetExtraInt(kRecoverGeometryRow);
            MP_RunColourMainPass(MP_TaskMerge_calcPixelHighlightRecover, params, h, 0);
        } else {
            std::memcpy(dst, working, pixels * 6);
        }
    }
    block.working = nullptr;
    return result;
}
