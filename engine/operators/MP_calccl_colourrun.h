#pragma once
// The point-operator frame of the colour operators: region shapes, the run
// block's pictures and layer fields, the operator's own values, its table
// stages, and the main pass with the reduced task at a plain layer without
// shapes and the full task otherwise. Every point operator of the colour and
// artistic groups that computes a pixel from that pixel alone runs on it.

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_stages.h"
#include "engine/operators/MP_calccl_colourpass.h"

#include <cstdint>
#include <cstring>

// Slider `index` of parameter row `row` held to 0..1 (NaN gives 0): presets,
// projects and add-ons can carry any number, and the colour formulas are
// defined on 0..1 only.
inline float MP_ColourSliderValue(const MP_Params *p, int row, int index = 0)
{
    return MP_SliderFraction(p->p[row][index]);
}

// Index of a value 0..1 into a 65,536-entry table: the integer part of
// 65535 x, held to 0..65535, NaN giving 0 - the result of MP_TruncToIndex,
// formed without branches, so that noisy pictures cost no mispredictions in
// the point operators' hot loops.
inline int MP_ColourTableIndex(float x)
{
    float v = 65535.0f * x;
    v = v > 0.0f ? v : 0.0f;
    v = v < 65535.0f ? v : 65535.0f;
    return static_cast<int>(v);
}

// MP_StoreChannel without branches: 0..1 held, NaN giving 0, truncated.
inline uint16_t MP_ColourStoreChannel(float c)
{
    c = c > 0.0f ? c : 0.0f;
    c = c < 1.0f ? c : 1.0f;
    return static_cast<uint16_t>(static_cast<int>(65535.0f * c));
}

// The tasks of a point operator: up to two table stages (null: none) run one
// after the other, and its two main tasks.
struct SColourPointTasks
{
    MP_TaskFunction table;
    MP_TaskFunction reduced;
    MP_TaskFunction full;
    MP_TaskFunction table2 = nullptr;
};

// setUp(block) stores the operator's own values in the run block after the
// frame's; the table stages and the main pass follow. An empty picture is
// left as it is. -1 when the region shapes cannot be prepared (dst
// untouched), otherwise 0; a cancelled pass has dropped its tasks and writes
// nothing more, and callers learn of the cancel from the request itself.
template <typename SetUp>
int MP_RunColourPointOperator(const char *kernel, const SColourPointTasks &tasks, unsigned width, unsigned height,
                              const uint16_t *src, uint16_t *dst, unsigned srcItemSize, unsigned dstItemSize,
                              MP_Params *p, int layerRow, int geometryRow, SetUp setUp)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    if (MP_calcPrepareGeometry(w, h, geometryRow, p) != 0)
        return -1;
    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    MP_SetLayerFields(block, p, layerRow);
    setUp(block);
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    if (tasks.table)
        MP_RunTableStage(tasks.table, params);
    if (tasks.table2)
        MP_RunTableStage(tasks.table2, params);
    MP_RunColourMainPass(MP_IsFullBlend(p, layerRow) ? tasks.full : tasks.reduced, params, h,
                         MP_ColourProgressEvery(kernel));
    return 0;
}

// Row loop of a main task: Colour(p, block) gives the unclamped result of a
// pixel from its source; the reduced task stores it (the store clamps to 0..1
// and maps NaN to 0), the full task finishes it over the source with the
// layer row and the region shapes of GeometryRow.
template <typename Colour, bool Full, int GeometryRow>
void MP_ColourPointRows(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    const Colour colour(p, block);
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        for (int x = 0; x < block->width; ++x, s += srcStep, d += dstStep) {
            if constexpr (!Full) {
                const MP_RGBf c = colour(s);
                d[0] = MP_ColourStoreChannel(c.r);
                d[1] = MP_ColourStoreChannel(c.g);
                d[2] = MP_ColourStoreChannel(c.b);
            } else {
                float w = 1.0f;
                if (p->geometry_needed != 0) {
                    w = MP_calcGeometryMethodOpacity(x, y, block->width, block->height, GeometryRow, p);
                    if (!(w > 0.0f)) {
                        MP_FinishPixel(s, MP_RGBf{}, block->layer_method, block->opacity, w, d);
                        continue;
                    }
                }
                MP_FinishPixel(s, colour(s), block->layer_method, block->opacity, w, d);
            }
        }
    }
}

namespace mp_colour_point {

// --- Eight pixels at a time ---------------------------------------------------
// A colour written once as a template over float (one pixel) and MP_v8f
// (eight pixels): every lane performs the scalar operations in the same
// order, so both give the same bits. The comparisons are MP_min's and
// MP_max's.

inline float laneSelect(bool m, float a, float b) { return m ? a : b; }
inline MP_v8f laneSelect(MP_v8i m, MP_v8f a, MP_v8f b) { return m ? a : b; }
template <typename T>
inline T laneMin(T a, T b)
{
    return laneSelect(a <= b, a, b);
}
template <typename T>
inline T laneMax(T a, T b)
{
    return laneSelect(a >= b, a, b);
}

// MP_TruncToIndex(v, 65536) of eight lanes of levels, formed in the vector
// registers: the same clamps and truncation per lane.
inline MP_v8i levelIndex(MP_v8f v)
{
    v = laneSelect(v > 0.0f, v, MP_Splat<MP_v8f>(0.0f));
    v = laneSelect(v < 65535.0f, v, MP_Splat<MP_v8f>(65535.0f));
    return __builtin_convertvector(v, MP_v8i);
}

// MP_ColourTableIndex of eight lanes.
inline MP_v8i tableIndex(MP_v8f x) { return levelIndex(65535.0f * x); }

// table[i] of eight indexes, loaded one by one: the processors here have no
// gather instruction that would be faster.
inline MP_v8f gatherLanes(const float *table, MP_v8i index)
{
    int32_t i[MP_V8];
    std::memcpy(i, &index, sizeof index);
    return MP_v8f{table[i[0]], table[i[1]], table[i[2]], table[i[3]],
                  table[i[4]], table[i[5]], table[i[6]], table[i[7]]};
}

// table[MP_ColourTableIndex(x)] of one value or of eight lanes.
inline float tableLookup(const float *table, float x) { return table[MP_ColourTableIndex(x)]; }
inline MP_v8f tableLookup(const float *table, MP_v8f x) { return gatherLanes(table, tableIndex(x)); }

// table[v] of a level v held exactly in a float (the lane rows' raw scale).
inline float levelLookup(const float *table, float v) { return table[static_cast<int>(v)]; }
inline MP_v8f levelLookup(const float *table, MP_v8f v)
{
    return gatherLanes(table, __builtin_convertvector(v, MP_v8i));
}

// Reduced rows of a per-channel level table (block.level_table: one table
// for every channel, or red, green and blue 65,536 entries apart): every
// channel through its table, no conversion.
template <bool PerChannel>
void levelRows(TaskFuncParams params)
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

template <typename T>
struct SRGB
{
    T r;
    T g;
    T b;
};

// The 16-bit store of a value on either scale (Raw: levels, else fractions):
// truncated, held to the range, NaN giving 0, as MP_StoreLevel and
// MP_StoreChannel store it.
template <bool Raw>
inline MP_v8i laneStore(MP_v8f v)
{
    return MP_StoreLanes<Raw>(v);
}

// The reduced row loop of a colour with apply(SRGB<T>) on the scale Raw
// says: eight packed pixels at a time where source and destination hold
// three channels per pixel, one at a time for the rest of the row.
template <typename Colour, bool Raw>
void laneRows(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    const Colour colour(p, block);
    const float scale = Raw ? 1.0f : MP_INV65535;
    const int lanesEnd = srcStep == 3 && dstStep == 3 ? block->width - block->width % MP_V8 : 0;
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        int x = 0;
        for (; x < lanesEnd; x += MP_V8, s += 3 * MP_V8, d += 3 * MP_V8) {
            MP_v8i r;
            MP_v8i g;
            MP_v8i b;
            MP_LoadPackedRGBLanes(s, r, g, b);
            SRGB<MP_v8f> v{__builtin_convertvector(r, MP_v8f) * scale, __builtin_convertvector(g, MP_v8f) * scale,
                           __builtin_convertvector(b, MP_v8f) * scale};
            v = colour.apply(v);
            MP_StorePackedRGBLanes(d, laneStore<Raw>(v.r), laneStore<Raw>(v.g), laneStore<Raw>(v.b));
        }
        for (; x < block->width; ++x, s += srcStep, d += dstStep) {
            const SRGB<float> v = colour.apply(SRGB<float>{static_cast<float>(s[0]) * scale,
                                                           static_cast<float>(s[1]) * scale,
                                                           static_cast<float>(s[2]) * scale});
            if constexpr (Raw) {
                d[0] = MP_StoreLevel(v.r);
                d[1] = MP_StoreLevel(v.g);
                d[2] = MP_StoreLevel(v.b);
            } else {
                MP_StorePixel(d, MP_RGBf{v.r, v.g, v.b});
            }
        }
    }
}

// laneRows for a colour whose pixels first take a weight from a table
// (weight(x)) and then their result from it (finish(x, w); apply(x) is
// finish(x, weight(x))). The lookups of one group of eight pixels wait on
// each other (index, weight, index, result); two groups go through each of
// the two stages together, so that their lookups overlap (a sixth less time
// on a preview than laneRows; more groups gain nothing here). Every lane
// performs the operations of apply, so the results are those of laneRows.
template <typename Colour, bool Raw>
void weightedLaneRows(TaskFuncParams params)
{
    constexpr int kGroups = 2;
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    const Colour colour(p, block);
    const float scale = Raw ? 1.0f : MP_INV65535;
    const int lanesEnd = srcStep == 3 && dstStep == 3 ? block->width - block->width % MP_V8 : 0;
    auto load = [scale](const uint16_t *s) {
        MP_v8i r;
        MP_v8i g;
        MP_v8i b;
        MP_LoadPackedRGBLanes(s, r, g, b);
        return SRGB<MP_v8f>{__builtin_convertvector(r, MP_v8f) * scale, __builtin_convertvector(g, MP_v8f) * scale,
                            __builtin_convertvector(b, MP_v8f) * scale};
    };
    auto store = [](uint16_t *d, const SRGB<MP_v8f> &v) {
        MP_StorePackedRGBLanes(d, laneStore<Raw>(v.r), laneStore<Raw>(v.g), laneStore<Raw>(v.b));
    };
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        int x = 0;
        for (; x + kGroups * MP_V8 <= lanesEnd; x += kGroups * MP_V8, s += 3 * kGroups * MP_V8,
                                                 d += 3 * kGroups * MP_V8) {
            SRGB<MP_v8f> v[kGroups];
            MP_v8f w[kGroups];
            for (int k = 0; k < kGroups; ++k)
                v[k] = load(s + 3 * MP_V8 * k);
            for (int k = 0; k < kGroups; ++k)
                w[k] = colour.weight(v[k]);
            for (int k = 0; k < kGroups; ++k)
                store(d + 3 * MP_V8 * k, colour.finish(v[k], w[k]));
        }
        for (; x < lanesEnd; x += MP_V8, s += 3 * MP_V8, d += 3 * MP_V8)
            store(d, colour.apply(load(s)));
        for (; x < block->width; ++x, s += srcStep, d += dstStep) {
            const SRGB<float> v = colour.apply(SRGB<float>{static_cast<float>(s[0]) * scale,
                                                           static_cast<float>(s[1]) * scale,
                                                           static_cast<float>(s[2]) * scale});
            if constexpr (Raw) {
                d[0] = MP_StoreLevel(v.r);
                d[1] = MP_StoreLevel(v.g);
                d[2] = MP_StoreLevel(v.b);
            } else {
                MP_StorePixel(d, MP_RGBf{v.r, v.g, v.b});
            }
        }
    }
}

// The colour of one pixel for pointRows, from the template apply.
template <typename Colour>
inline MP_RGBf applyToPixel(const Colour &colour, const uint16_t *s)
{
    const MP_RGBf x = MP_LoadPixel(s);
    const SRGB<float> v = colour.apply(SRGB<float>{x.r, x.g, x.b});
    return MP_RGBf{v.r, v.g, v.b};
}

// Fixed-point luminance weight of a channel; a NaN weight counts as 0.
inline int64_t fixedWeight(float lum) { return MP_TruncToInt(16384.0f * lum); }

} // namespace mp_colour_point
