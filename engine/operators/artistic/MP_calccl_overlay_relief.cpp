// Main tasks of the relief structures (cloth, crack, linen, stone, paper)
// and the normal-map light structures (metal, waves, puzzle, glass).
#include "engine/operators/artistic/MP_calccl_overlay.h"

#include "engine/core/MP_calc_tables.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

namespace {

using mp_overlay::Columns;
using mp_overlay::CRowTexture;
using mp_overlay::RGB;
using mp_overlay::SContext;
using mp_overlay::Select;

// Cloth, crack, linen and stone: the green height g displaces the source
// sample along the anti-diagonal by (2 g - 1) D and shades it by
// gain g s + (1 - s) (1.8 for the woven textures, 2.5 for stone).
template <bool Stone>
class CRelief
{
public:
    explicit CRelief(const SContext &c) : m_c(c), m_texture(*c.v) {}
    void Row(int y)
    {
        m_y = y;
        m_texture.Row(m_c.WrappedV(y));
    }
    template <typename T>
    RGB<T> Effect(int x, const uint16_t *) const
    {
        T f;
        const RGB<T> c = sample(Columns<T>(x), f);
        return mp_overlay::Scale(c, f);
    }
    template <typename T>
    void Reduced(int x, const uint16_t *, uint16_t *d) const
    {
        T f;
        const RGB<T> c = sample(Columns<T>(x), f);
        const T k = f * 65535.0f;
        mp_overlay::StoreLevels(d, RGB<T>{k * c.r, k * c.g, k * c.b});
    }

private:
    template <typename T>
    RGB<T> sample(T x, T &f) const
    {
        const SStructureValues &v = *m_c.v;
        const T u = m_c.WrappedU(x);
        const T g = m_texture.Channel(u);
        const T d = (2.0f * g - 1.0f) * v.displacement;
        f = (Stone ? 2.5f : 1.8f) * g * v.strength + (1.0f - v.strength);
        return m_c.Source(x - d, MP_Splat<T>(static_cast<float>(m_y)) + d);
    }

    const SContext &m_c;
    CRowTexture<std::conditional_t<Stone, uint16_t, uint8_t>, true, 1, 1> m_texture;
    int m_y = 0;
};

// Paper: all three texture channels; red and blue shift the sample, green
// shades each channel with the tint's weight.
class CPaper : public mp_overlay::CStoredColour<CPaper>
{
public:
    explicit CPaper(const SContext &c) : m_c(c), m_texture(*c.v) {}
    void Row(int y)
    {
        m_y = y;
        m_texture.Row(m_c.WrappedV(y));
    }
    template <typename T>
    RGB<T> Colour(T x, const uint16_t *) const
    {
        const SStructureValues &v = *m_c.v;
        const RGB<T> t = m_texture.Colour(m_c.WrappedU(x));
        const float D = v.displacement;
        const RGB<T> c = m_c.SourceAtLeastZero(x + (2.0f * t.r - 1.0f) * D,
                                               MP_Splat<T>(static_cast<float>(m_y)) - (2.0f * t.b - 1.0f) * D);
        const float rest = 1.0f - v.strength;
        return RGB<T>{(v.weights[0] * t.g + rest) * c.r, (v.weights[1] * t.g + rest) * c.g,
                      (v.weights[2] * t.g + rest) * c.b};
    }

private:
    const SContext &m_c;
    CRowTexture<uint8_t, true> m_texture;
    int m_y = 0;
};

// The light term of a slope (a, b) with surface height z under the light pair.
template <typename T>
inline T lightCosine(const SStructureValues &v, T a, T b, float z, T &q)
{
    q = v.light[0] * a + v.light[1] * b + z;
    return q / MP_SqrtLanes((a * a + b * b + z * z) * v.light_norm);
}

// Metal and waves: slopes from red and blue (-8..8), the picture refracted
// through them and lit; Metal takes the shading mean from the texture's
// green, Waves from the refracted colour.
template <bool Metal>
class CLitRefraction
{
public:
    explicit CLitRefraction(const SContext &c)
        : m_c(c), m_texture(*c.v), m_rootStrength(std::sqrt(c.v->strength)),
          m_lightGain(std::sqrt(c.v->strength / 0.4f))
    {
    }
    void Row(int y)
    {
        m_y = y;
        m_texture.Row(m_c.WrappedV(y));
    }
    template <typename T>
    RGB<T> Effect(int x, const uint16_t *) const
    {
        return lit(Columns<T>(x));
    }
    template <typename T>
    void Reduced(int x, const uint16_t *, uint16_t *d) const
    {
        if constexpr (Metal)
            mp_overlay::StorePixel(d, lit(Columns<T>(x)));
        else
            mp_overlay::StoreScaled<T>(d, lit(Columns<T>(x)));
    }

private:
    template <typename T>
    RGB<T> lit(T x) const
    {
        const SStructureValues &v = *m_c.v;
        const RGB<T> t = m_texture.Colour(m_c.WrappedU(x));
        const T a = -(16.0f * t.r - 8.0f);
        const T b = -(16.0f * t.b - 8.0f);
        const float sD = v.strength * v.displacement;
        const RGB<T> c = m_c.SourceAtLeastZero(x - sD * a, MP_Splat<T>(static_cast<float>(m_y)) + sD * b);
        T q;
        const T cosine = lightCosine(v, a, b, 1.0f, q);
        const T L = Select(q > 0.0f, cosine * cosine, MP_Splat<T>(0.0f));
        T m;
        if constexpr (Metal)
            m = t.g;
        else
            m = (c.r + c.g + c.b) * 0.33333f;
        const T G = (2.0f * m - 1.0f) * m_rootStrength;
        const T F = m_lightGain * L + v.strength * (2.0f * m - 1.0f) + (1.0f - v.strength);
        return RGB<T>{(c.r * (1.0f - G) + G) * F, (c.g * (1.0f - G) + G) * F, (c.b * (1.0f - G) + G) * F};
    }

    const SContext &m_c;
    CRowTexture<uint8_t, true> m_texture;
    float m_rootStrength;
    float m_lightGain;
    int m_y = 0;
};

// Puzzle: the cosine of the pieces' slopes (height term 2) through the light
// table 1.2 x^(4 p[2][0]) brightens or darkens the picture, no refraction.
class CPuzzle
{
public:
    explicit CPuzzle(const SContext &c) : m_c(c), m_texture(*c.v) {}
    void Row(int y) { m_texture.Row(m_c.WrappedV(y)); }
    template <typename T>
    RGB<T> Effect(int x, const uint16_t *s) const
    {
        return mp_overlay::Scale(mp_overlay::LoadSource(s, T{}), light(Columns<T>(x)));
    }
    template <typename T>
    void Reduced(int x, const uint16_t *s, uint16_t *d) const
    {
        const T L = light(Columns<T>(x));
        const RGB<T> c = mp_overlay::LoadLevels(s, T{});
        mp_overlay::StoreLevels(d, RGB<T>{c.r * L, c.g * L, c.b * L});
    }

private:
    template <typename T>
    T light(T x) const
    {
        const SStructureValues &v = *m_c.v;
        const RGB<T> t = m_texture.Colour(m_c.WrappedU(x));
        T q;
        const T k = lightCosine(v, t.r - 0.5f, t.b - 0.5f, 2.0f, q);
        return Select(q > 0.0f, mp_overlay::Lookup(MP_temp_table, k * 65535.0f), MP_Splat<T>(0.0f));
    }

    const SContext &m_c;
    CRowTexture<uint8_t, true> m_texture;
};

// Glass: the 16-bit texture of slot 2 refracts the picture by up to 2.5 % of
// its sides and shades it by H = s^2 F + 1.
class CGlass : public mp_overlay::CStoredColour<CGlass>
{
public:
    explicit CGlass(const SContext &c) : m_c(c), m_texture(*c.v) {}
    void Row(int y)
    {
        m_y = y;
        m_texture.Row(m_c.WrappedV(y));
    }
    template <typename T>
    RGB<T> Colour(T x, const uint16_t *) const
    {
        const SStructureValues &v = *m_c.v;
        const STaskParamsV &b = *m_c.block;
        const RGB<T> t = m_texture.Colour(m_c.WrappedU(x));
        T q;
        const T cosine = lightCosine(v, -(4.0f * t.r - 2.0f), -(4.0f * t.b - 2.0f), 1.0f, q);
        const T F = Select(q > 0.0f, cosine - 0.5f, MP_Splat<T>(-0.5f));
        const float shift = 0.05f * v.strength;
        const RGB<T> c =
            m_c.SourceAtLeastZero(x + (t.r - 0.5f) * static_cast<float>(b.width) * shift,
                                  MP_Splat<T>(static_cast<float>(m_y)) + (t.b - 0.5f) * static_cast<float>(b.height) * shift);
        return mp_overlay::Scale(c, v.strength * v.strength * F + 1.0f);
    }

private:
    const SContext &m_c;
    CRowTexture<uint16_t, true> m_texture;
    int m_y = 0;
};

} // namespace

// Cloth, crack and linen differ only in their texture: they share the tasks.
MP_OVERLAY_TASKS(StructureCloth, CRelief<false>)
MP_OVERLAY_TASKS(StructureStone, CRelief<true>)
MP_OVERLAY_TASKS(StructurePaper, CPaper)
MP_OVERLAY_TASKS(StructureMetal, CLitRefraction<true>)
MP_OVERLAY_TASKS(StructureWave, CLitRefraction<false>)
MP_OVERLAY_TASKS(StructurePuzzle, CPuzzle)
MP_OVERLAY_TASKS(GlasStruct, CGlass)
