#pragma once
// The standard effects of selective painting written once for one pixel
// (int channels, float strengths) and for eight pixels of a row (MP_v8i,
// MP_v8f). Each helper performs for every lane exactly the operation its
// scalar overload performs, so both paths give the same bits.

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_speffects_detail.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace SPEffects {

template <typename I>
struct SLanesOf;
template <>
struct SLanesOf<int>
{
    using F = float;
};
template <>
struct SLanesOf<MP_v8i>
{
    using F = MP_v8f;
};
template <typename I>
using FloatLanes = typename SLanesOf<I>::F;

inline float ToFloat(int v) { return static_cast<float>(v); }
inline MP_v8f ToFloat(MP_v8i v) { return __builtin_convertvector(v, MP_v8f); }

// Truncation toward zero of values inside the int range.
inline int Truncate(float v) { return static_cast<int>(v); }
inline MP_v8i Truncate(MP_v8f v) { return __builtin_convertvector(v, MP_v8i); }

inline int ClampChannel(int v) { return MP_iclamp(v, 0, 65535); }
inline MP_v8i ClampChannel(MP_v8i v)
{
    const MP_v8i lo = v < 0 ? MP_v8i{} : v;
    return lo > 65535 ? MP_v8i{} + 65535 : lo;
}

// MP_max(floor, v).
inline float AtLeast(float floor, float v) { return MP_max(floor, v); }
inline MP_v8f AtLeast(float floor, MP_v8f v) { return floor >= v ? MP_v8f{} + floor : v; }

// std::min(1.0f, v).
inline float AtMostOne(float v) { return std::min(1.0f, v); }
inline MP_v8f AtMostOne(MP_v8f v) { return v < 1.0f ? v : MP_v8f{} + 1.0f; }

inline float Magnitude(float v) { return std::fabs(v); }
inline MP_v8f Magnitude(MP_v8f v) { return reinterpret_cast<MP_v8f>(reinterpret_cast<MP_v8i>(v) & 0x7fffffff); }

// std::clamp(v, 0.0f, 1.0f).
inline float Unit(float v) { return std::clamp(v, 0.0f, 1.0f); }
inline MP_v8f Unit(MP_v8f v)
{
    const MP_v8f high = 1.0f < v ? MP_v8f{} + 1.0f : v;
    return v < 0.0f ? MP_v8f{} : high;
}

// ClampWord: above 1 gives 65535, below 0 (or not a number) 0, else the
// truncated 16-bit value.
inline int Word(float v) { return ClampWord(v); }
inline MP_v8i Word(MP_v8f v)
{
    const MP_v8i inside = (v >= 0.0f) & (v <= 1.0f);
    const MP_v8i scaled = __builtin_convertvector((inside ? v : MP_v8f{}) * 65535.0f, MP_v8i);
    return v > 1.0f ? MP_v8i{} + 65535 : scaled;
}

// Three channels of one pixel or of eight consecutive pixels.
inline void LoadRGB(const uint16_t *p, int &r, int &g, int &b)
{
    r = p[0];
    g = p[1];
    b = p[2];
}
inline void LoadRGB(const uint16_t *p, MP_v8i &r, MP_v8i &g, MP_v8i &b) { MP_LoadPackedRGBLanes(p, r, g, b); }

// table[index[i]] of one or eight consecutive indices.
inline float Gather(const float *table, const uint16_t *index, float) { return table[*index]; }
inline MP_v8f Gather(const float *table, const uint16_t *index, MP_v8f)
{
    return MP_v8f{table[index[0]], table[index[1]], table[index[2]], table[index[3]],
                  table[index[4]], table[index[5]], table[index[6]], table[index[7]]};
}

// table[i(v)] for the lanes of v.
template <typename Index>
inline float GatherBy(const float *table, float v, Index index)
{
    return table[index(v)];
}
template <typename Index>
inline MP_v8f GatherBy(const float *table, MP_v8f v, Index index)
{
    return MP_LookupLanes(table, v, index);
}

// The effect op(r, g, b, s, a, x, y) for every pixel of the task's rows whose
// mask value is not 0, eight pixels at a time where the row has them: r, g,
// b the channels (changed in place), s = (m x I) >> 16 and a = ((m x I) >>
// 14) / 65535 the strengths, x the first pixel's column. Pixels under mask 0
// keep their values.
template <typename Op>
inline void ForEachMaskedLanes(const TaskFuncParams &p, Op op)
{
    const SBlock &b = *static_cast<const SBlock *>(p.block);
    int first = 0, end = 0;
    TaskRows(p, b, &first, &end);
    const size_t maskWidth = static_cast<size_t>(b.d->iMaskWidth);
    for (int y = first; y < end; ++y) {
        const uint16_t *maskRow = b.mask + static_cast<size_t>(b.rowmap[y]) * maskWidth;
        uint16_t *pixel = ResultPixel(*b.d, b.x0, y);
        int x = b.x0;
        for (; x + MP_V8 <= b.x1; x += MP_V8, pixel += 3 * MP_V8) {
            const int *col = b.colmap + x;
            const MP_v8i m = {maskRow[col[0]], maskRow[col[1]], maskRow[col[2]], maskRow[col[3]],
                              maskRow[col[4]], maskRow[col[5]], maskRow[col[6]], maskRow[col[7]]};
            if ((m[0] | m[1] | m[2] | m[3] | m[4] | m[5] | m[6] | m[7]) == 0)
                continue;
            const MP_v8i mi = m * b.intensity;
            MP_v8i r, g, bl;
            LoadRGB(pixel, r, g, bl);
            MP_v8i nr = r, ng = g, nb = bl;
            op(nr, ng, nb, mi >> 16, ToFloat(mi >> 14) * (1.0f / 65535.0f), x, y);
            const MP_v8i keep = m == 0;
            MP_StorePackedRGBLanes(pixel, keep ? r : nr, keep ? g : ng, keep ? bl : nb);
        }
        for (; x < b.x1; ++x, pixel += 3) {
            const int m = maskRow[b.colmap[x]];
            if (m == 0)
                continue;
            const int mi = m * b.intensity;
            int r, g, bl;
            LoadRGB(pixel, r, g, bl);
            op(r, g, bl, mi >> 16, static_cast<float>(mi >> 14) * (1.0f / 65535.0f), x, y);
            pixel[0] = static_cast<uint16_t>(r);
            pixel[1] = static_cast<uint16_t>(g);
            pixel[2] = static_cast<uint16_t>(bl);
        }
    }
}

} // namespace SPEffects
