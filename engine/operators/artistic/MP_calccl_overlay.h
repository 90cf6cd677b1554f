#pragma once
// The pixel walk of the texture overlays' main tasks. A member describes
// its pixel as a small class constructed once per task (what a task computes
// once), with Row(y) for what a row shares, Effect<T>(x, s) for the full
// task's result and Reduced<T>(x, s, d) for the reduced task's write. Both
// are written once for T = float (the pixel at column x) and T = MP_v8f
// (the eight pixels from column x on): every lane performs the one-pixel
// operations in the same order, through the eight-lane samplers of
// MP_interpol_lanes.h, so both give the same bits.

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_calccl_shapewalk.h"
#include "engine/core/MP_interpol.h"
#include "engine/core/MP_interpol_lanes.h"
#include "engine/core/MP_interpol_pairs.h"
#include "engine/core/MP_interpol_row.h"
#include "engine/core/MP_taskparams.h"
#include "engine/operators/artistic/MP_calccl_structure.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mp_overlay {

template <typename T>
struct SLaneTypes;
template <>
struct SLaneTypes<float>
{
    using RGB = MP_RGBf;
    using RG = MP_RGf;
};
template <>
struct SLaneTypes<MP_v8f>
{
    using RGB = MP_RGBv8f;
    using RG = MP_RGv8f;
};
template <typename T>
using RGB = typename SLaneTypes<T>::RGB;

// Column x as a float, or columns x .. x + 7 (exact below 2^24).
template <typename T>
inline T Columns(int x);
template <>
inline float Columns<float>(int x)
{
    return static_cast<float>(x);
}
template <>
inline MP_v8f Columns<MP_v8f>(int x)
{
    return MP_Splat<MP_v8f>(static_cast<float>(x)) + MP_v8f{0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f};
}

inline float Select(bool m, float a, float b) { return m ? a : b; }
inline MP_v8f Select(MP_v8i m, MP_v8f a, MP_v8f b) { return m ? a : b; }

// std::max(0.0f, v), std::min(1.0f, v) and MP_clamp(v, 0, 1).
template <typename T>
inline T AtLeastZero(T v)
{
    return Select(0.0f < v, v, MP_Splat<T>(0.0f));
}
template <typename T>
inline T AtMostOne(T v)
{
    return Select(v < 1.0f, v, MP_Splat<T>(1.0f));
}
template <typename T>
inline T Unit(T v)
{
    return Select(v < 0.0f, MP_Splat<T>(0.0f), Select(v > 1.0f, MP_Splat<T>(1.0f), v));
}

inline float ToFloat(int v) { return static_cast<float>(v); }
inline MP_v8f ToFloat(MP_v8i v) { return __builtin_convertvector(v, MP_v8f); }

// table[MP_TruncToInt(v) & 0xFFFF].
inline float Lookup(const float *table, float v) { return table[MP_TruncToInt(v) & 0xFFFF]; }
inline MP_v8f Lookup(const float *table, MP_v8f v)
{
    int32_t i[MP_V8];
    const MP_v8i index = MP_TruncToIntLanes(v) & 0xFFFF;
    std::memcpy(i, &index, sizeof index);
    return MP_v8f{table[i[0]], table[i[1]], table[i[2]], table[i[3]],
                  table[i[4]], table[i[5]], table[i[6]], table[i[7]]};
}

// The source pixel(s) as fractions (MP_LoadPixel) and as levels.
inline MP_RGBf LoadSource(const uint16_t *s, float) { return MP_LoadPixel(s); }
inline MP_RGBv8f LoadSource(const uint16_t *s, MP_v8f)
{
    MP_v8i r, g, b;
    MP_LoadPackedRGBLanes(s, r, g, b);
    return MP_RGBv8f{ToFloat(r) * MP_INV65535, ToFloat(g) * MP_INV65535, ToFloat(b) * MP_INV65535};
}
inline MP_RGBf LoadLevels(const uint16_t *s, float)
{
    return MP_RGBf{static_cast<float>(s[0]), static_cast<float>(s[1]), static_cast<float>(s[2])};
}
inline MP_RGBv8f LoadLevels(const uint16_t *s, MP_v8f)
{
    MP_v8i r, g, b;
    MP_LoadPackedRGBLanes(s, r, g, b);
    return MP_RGBv8f{ToFloat(r), ToFloat(g), ToFloat(b)};
}

// MP_StorePixel of fractions, and MP_StoreLevel of levels, per channel.
inline void StorePixel(uint16_t *d, MP_RGBf c) { MP_StorePixel(d, c); }
inline void StorePixel(uint16_t *d, const MP_RGBv8f &c)
{
    MP_StorePackedRGBLanes(d, MP_StoreLanes<false>(c.r), MP_StoreLanes<false>(c.g), MP_StoreLanes<false>(c.b));
}
// The two pixel entries of an effect whose reduced task stores the very
// colour its full task hands to the layer blend: Derived::Colour(x, s) with
// x the column (or eight columns) as float and s the source pixel(s).
template <typename Derived>
class CStoredColour
{
public:
    template <typename T>
    RGB<T> Effect(int x, const uint16_t *s) const
    {
        return static_cast<const Derived &>(*this).Colour(Columns<T>(x), s);
    }
    template <typename T>
    void Reduced(int x, const uint16_t *s, uint16_t *d) const
    {
        StorePixel(d, Effect<T>(x, s));
    }
};

inline void StoreLevels(uint16_t *d, MP_RGBf c)
{
    d[0] = MP_StoreLevel(c.r);
    d[1] = MP_StoreLevel(c.g);
    d[2] = MP_StoreLevel(c.b);
}
inline void StoreLevels(uint16_t *d, const MP_RGBv8f &c)
{
    MP_StorePackedRGBLanes(d, MP_StoreLanes<true>(c.r), MP_StoreLanes<true>(c.g), MP_StoreLanes<true>(c.b));
}

template <typename T>
inline RGB<T> Scale(const RGB<T> &c, T f)
{
    return RGB<T>{c.r * f, c.g * f, c.b * f};
}

// Writes 65535 x value clamped to the range (the reduced tasks' rule for
// results that may leave 0..1).
template <typename T>
inline void StoreScaled(uint16_t *d, const RGB<T> &e)
{
    StoreLevels(d, RGB<T>{65535.0f * e.r, 65535.0f * e.g, 65535.0f * e.b});
}

template <typename T>
inline T Luminance(const MP_Params *p, const RGB<T> &c)
{
    return p->lumr * c.r + p->lumg * c.g + p->lumb * c.b;
}

// The context every member's pixel reads.
struct SContext
{
    const STaskParamsV *block;
    const SStructureValues *v;
    const MP_Params *p;

    explicit SContext(const TaskFuncParams &params)
        : block(static_cast<const STaskParamsV *>(params.block)), v(block->structure),
          p(static_cast<const MP_Params *>(params.aux))
    {
    }
    // The source picture bilinearly at (x, y), clamped at its edges (eight
    // positions reading each row's pixel pairs together).
    template <typename T>
    RGB<T> Source(T x, T y) const
    {
        if constexpr (sizeof(T) == sizeof(float))
            return MP_tex2D16intBilinear(block->width, block->height, block->source, x, y);
        else
            return MP_tex2D16intBilinearPairs(block->width, block->height, block->source, x, y);
    }
    // The same at a displaced point kept at or above 0, so that a sample
    // left of or above the picture reads its first column or row.
    template <typename T>
    RGB<T> SourceAtLeastZero(T x, T y) const
    {
        return Source(AtLeastZero(x), AtLeastZero(y));
    }
    template <typename T>
    T U(T x) const
    {
        return x * v->su - v->u0;
    }
    float V(int y) const { return static_cast<float>(y) * v->sv - v->v0; }
    // The same brought into one tile of a repeated texture with a floor
    // instead of the wrapping sampler's fmod: a centred texture puts half
    // the picture left of its origin, and fmod would cost more than the
    // rest of the pixel.
    template <typename T>
    T WrappedU(T x) const
    {
        return IntoTile(U(x), v->texture_width);
    }
    float WrappedV(int y) const { return IntoTile(V(y), v->texture_height); }
    static float IntoTile(float t, int size)
    {
        const float s = static_cast<float>(size);
        if (t >= 0.0f && t < s)
            return t;
        const float r = t - s * std::floor(t * (1.0f / s));
        return r >= 0.0f && r < s ? r : 0.0f; // also for a coordinate that is not finite
    }
    static MP_v8f IntoTile(MP_v8f t, int size)
    {
        const float s = static_cast<float>(size);
        const MP_v8i inside = (t >= 0.0f) & (t < s);
        if (MP_AllLanes(inside))
            return t;
        const MP_v8f r = t - s * MP_FloorLanes(t * (1.0f / s));
        return inside ? t : ((r >= 0.0f) & (r < s) ? r : MP_v8f{});
    }
};

// The sampler's integer results for one pixel or eight.
template <typename T>
struct SLevels
{
    using Type = int;
};
template <>
struct SLevels<MP_v8f>
{
    using Type = MP_v8i;
};

// A member's texture read at one height per row of the picture (Row), as
// the sampler of that texture and edge rule reads it: eight pixels at a time
// through the texture's column sums at that height where their columns lie
// close together, else and one pixel at a time through the sampler itself.
// Levels gives the sampler's mixed integers of channels First .. Last.
template <typename Texel, bool Wrapped, int First = 0, int Last = 2>
class CRowTexture
{
public:
    static constexpr int kChannels = Last - First + 1;

    CRowTexture(int width, int height, const Texel *texels)
        : m_width(width), m_height(height), m_texels(texels), m_lanes(width, height, texels)
    {
    }
    // The member's texture: its 8-bit or 16-bit texels.
    explicit CRowTexture(const SStructureValues &v) : CRowTexture(v.texture_width, v.texture_height, texelsOf(v)) {}
    void Row(float y)
    {
        m_y = y;
        m_lanes.SetHeight(y);
    }
    void Levels(float u, int out[kChannels]) const
    {
        using namespace MP_InterpolDetail;
        const SAxis ax = Wrapped ? WrapAxis(u, m_width) : ClampAxis(u, m_width);
        const SAxis ay = Wrapped ? WrapAxis(m_y, m_height) : ClampAxis(m_y, m_height);
        const STaps<Texel> t = Taps(m_texels, m_width, ax, ay);
        for (int c = 0; c < kChannels; ++c)
            out[c] = Mix<kShift>(t, First + c);
    }
    void Levels(MP_v8f u, MP_v8i out[kChannels]) const
    {
        using namespace MP_InterpolDetail;
        if (m_lanes.Mix(u, out))
            return;
        const MP_v8f y = MP_Splat<MP_v8f>(m_y);
        const STapsLanes t = Wrapped ? WrappedLanes(m_width, m_height, u, y) : ClampedLanes(m_width, m_height, u, y);
        const SNeighbourLanes n = NeighbourLanes(m_texels, m_width * m_height, t, First, Last);
        for (int c = 0; c < kChannels; ++c)
            out[c] = MixLanes<kShift>(n, t, First + c);
    }
    // Channels First .. Last as fractions (the samplers' float results).
    template <typename T>
    RGB<T> Colour(T u) const
    {
        static_assert(First == 0 && Last == 2, "three channels");
        typename SLevels<T>::Type l[3];
        Levels(u, l);
        return RGB<T>{Fraction(l[0]), Fraction(l[1]), Fraction(l[2])};
    }
    template <typename T>
    typename SLaneTypes<T>::RG RedGreen(T u) const
    {
        static_assert(First == 0 && Last == 1, "two channels");
        typename SLevels<T>::Type l[2];
        Levels(u, l);
        return typename SLaneTypes<T>::RG{Fraction(l[0]), Fraction(l[1])};
    }
    template <typename T>
    T Channel(T u) const
    {
        static_assert(First == Last, "one channel");
        typename SLevels<T>::Type l[1];
        Levels(u, l);
        return Fraction(l[0]);
    }
    template <typename T>
    typename SLevels<T>::Type ChannelLevels(T u) const
    {
        static_assert(First == Last, "one channel");
        typename SLevels<T>::Type l[1];
        Levels(u, l);
        return l[0];
    }

private:
    static constexpr int kShift = sizeof(Texel) == 1 ? MP_InterpolDetail::kShift8 : MP_InterpolDetail::kShift16;
    static const Texel *texelsOf(const SStructureValues &v)
    {
        if constexpr (sizeof(Texel) == 1)
            return v.texture8;
        else
            return v.texture16;
    }
    static float Fraction(int v) { return MP_InterpolDetail::ToFloat(v); }
    static MP_v8f Fraction(MP_v8i v) { return MP_InterpolDetail::ToFloatLanes(v); }

    int m_width;
    int m_height;
    const Texel *m_texels;
    float m_y = 0.0f;
    MP_TextureRowLanes<Texel, Wrapped, First, Last> m_lanes;
};

template <typename Member, bool Full>
inline void OverlayRows(TaskFuncParams params)
{
    const SContext context(params);
    Member member(context);
    const STaskParamsV *block = context.block;
    const MP_Params *p = context.p;
    const int width = block->width;
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    // Eight pixels at a time where both pictures hold three channels per
    // pixel, one at a time for the rest of the row.
    const int lanesEnd = srcStep == 3 && dstStep == 3 ? width - width % MP_V8 : 0;
    for (int y = params.First(); y < params.End(); ++y) {
        member.Row(y);
        const uint16_t *row = block->SourceRow(y);
        uint16_t *out = block->DestinationRow(y);
        if constexpr (Full) {
            // The effects of eight pixels or of one, then their finishing:
            // one loop with one call of the finishing by layer mode, so
            // that a task carries it once.
            for (int x = 0; x < width;) {
                const uint16_t *s = row + x * srcStep;
                uint16_t *d = out + x * dstStep;
                MP_RGBv8f e;
                int count = 1;
                if (x < lanesEnd) {
                    e = member.template Effect<MP_v8f>(x, s);
                    count = MP_V8;
                } else {
                    const auto one = member.template Effect<float>(x, s);
                    e.r[0] = one.r;
                    e.g[0] = one.g;
                    e.b[0] = one.b;
                }
                for (int k = 0; k < count; ++k) {
                    float o = 1.0f;
                    const uint16_t *sk = s + k * srcStep;
                    uint16_t *dk = d + k * dstStep;
                    if (MP_Shapes::InsideShapes(p, block, x + k, y, sk, dk, o))
                        MP_FinishPixel(sk, MP_RGBf{e.r[k], e.g[k], e.b[k]}, block->layer_method, block->opacity, o,
                                       dk);
                }
                x += count;
            }
        } else {
            int x = 0;
            for (; x < lanesEnd; x += MP_V8)
                member.template Reduced<MP_v8f>(x, row + 3 * x, out + 3 * x);
            for (; x < width; ++x)
                member.template Reduced<float>(x, row + x * srcStep, out + x * dstStep);
        }
    }
}

} // namespace mp_overlay

// The two named main tasks of a member.
#define MP_OVERLAY_TASKS(name, Member)                                                                           \
    MP_HOT_TASK void MP_Task_calcPixel##name##Reduced(TaskFuncParams params)                                   \
    {                                                                                                          \
        mp_overlay::OverlayRows<Member, false>(params);                                                        \
    }                                                                                                          \
    MP_HOT_TASK void MP_Task_calcPixel##name(TaskFuncParams params) { mp_overlay::OverlayRows<Member, true>(params); }
