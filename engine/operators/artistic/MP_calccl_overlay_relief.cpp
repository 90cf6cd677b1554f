// Main tasks of the relief structures (cloth, crack, linen, stone, paper)
// and the normal-map light structures (metal, waves, puzzle, glass).
#include "engine/operators/artistic/MP_calccl_overlay.h"

#include "engine/core/MP_calc_tables.h"

#include <cmath>

namespace {

using mp_overlay::SContext;

// Cloth, crack, linen and stone: the green height g displaces the source
// sample along the anti-diagonal by (2 g - 1) D and shades it by
// gain g s + (1 - s) (1.8 for the woven textures, 2.5 for stone).
template <bool Stone>
class CRelief
{
public:
    explicit CRelief(const SContext &c) : m_c(c) {}
    void Row(int y)
    {
        m_y = y;
        m_v = m_c.WrappedV(y);
    }
    MP_RGBf Effect(int x, int, const uint16_t *) const
    {
        float f;
        const MP_RGBf c = sample(x, f);
        return mp_overlay::Scale(c, f);
    }
    void Reduced(int x, int, const uint16_t *, uint16_t *d) const
    {
        float f;
        const MP_RGBf c = sample(x, f);
        const float k = f * 65535.0f;
        d[0] = MP_StoreLevel(k * c.r);
        d[1] = MP_StoreLevel(k * c.g);
        d[2] = MP_StoreLevel(k * c.b);
    }

private:
    MP_RGBf sample(int x, float &f) const
    {
        const SStructureValues &v = *m_c.v;
        const float u = m_c.WrappedU(x);
        const float g = Stone ? MP_tex2D16intBilinearSeemlessG(v.texture_width, v.texture_height, v.texture16, u, m_v)
                              : MP_tex2D8intBilinearSeemlessG(v.texture_width, v.texture_height, v.texture8, u, m_v);
        const float d = (2.0f * g - 1.0f) * v.displacement;
        f = (Stone ? 2.5f : 1.8f) * g * v.strength + (1.0f - v.strength);
        return m_c.Source(static_cast<float>(x) - d, static_cast<float>(m_y) + d);
    }

    const SContext &m_c;
    int m_y = 0;
    float m_v = 0.0f;
};

// Paper: all three texture channels; red and blue shift the sample, green
// shades each channel with the tint's weight.
class CPaper
{
public:
    explicit CPaper(const SContext &c) : m_c(c) {}
    void Row(int y) { m_y = y; }
    MP_RGBf Effect(int x, int, const uint16_t *) const { return paper(x); }
    void Reduced(int x, int, const uint16_t *, uint16_t *d) const { MP_StorePixel(d, paper(x)); }

private:
    MP_RGBf paper(int x) const
    {
        const SStructureValues &v = *m_c.v;
        const MP_RGBf t =
            MP_tex2D8intBilinearSeemless(v.texture_width, v.texture_height, v.texture8, m_c.WrappedU(x), m_c.WrappedV(m_y));
        const float D = v.displacement;
        const MP_RGBf c = m_c.SourceAtLeastZero(static_cast<float>(x) + (2.0f * t.r - 1.0f) * D,
                                                static_cast<float>(m_y) - (2.0f * t.b - 1.0f) * D);
        const float rest = 1.0f - v.strength;
        return MP_RGBf{(v.weights[0] * t.g + rest) * c.r, (v.weights[1] * t.g + rest) * c.g,
                       (v.weights[2] * t.g + rest) * c.b};
    }

    const SContext &m_c;
    int m_y = 0;
};

// The light term of a slope (a, b) with surface height z under the light pair.
inline float lightCosine(const SStructureValues &v, float a, float b, float z, float &q)
{
    q = v.light[0] * a + v.light[1] * b + z;
    return q / std::sqrt((a * a + b * b + z * z) * v.light_norm);
}

// Metal and waves: slopes from red and blue (-8..8), the picture refracted
// through them and lit; Metal takes the shading mean from the texture's
// green, Waves from the refracted colour.
template <bool Metal>
class CLitRefraction
{
public:
    explicit CLitRefraction(const SContext &c)
        : m_c(c), m_rootStrength(std::sqrt(c.v->strength)), m_lightGain(std::sqrt(c.v->strength / 0.4f))
    {
    }
    void Row(int y) { m_y = y; }
    MP_RGBf Effect(int x, int, const uint16_t *) const { return lit(x); }
    void Reduced(int x, int, const uint16_t *, uint16_t *d) const
    {
        if constexpr (Metal)
            MP_StorePixel(d, lit(x));
        else
            mp_overlay::StoreScaled(d, lit(x));
    }

private:
    MP_RGBf lit(int x) const
    {
        const SStructureValues &v = *m_c.v;
        const MP_RGBf t =
            MP_tex2D8intBilinearSeemless(v.texture_width, v.texture_height, v.texture8, m_c.WrappedU(x), m_c.WrappedV(m_y));
        const float a = -(16.0f * t.r - 8.0f);
        const float b = -(16.0f * t.b - 8.0f);
        const float sD = v.strength * v.displacement;
        const MP_RGBf c =
            m_c.SourceAtLeastZero(static_cast<float>(x) - sD * a, static_cast<float>(m_y) + sD * b);
        float q;
        const float cosine = lightCosine(v, a, b, 1.0f, q);
        const float L = q > 0.0f ? cosine * cosine : 0.0f;
        const float m = Metal ? t.g : (c.r + c.g + c.b) * 0.33333f;
        const float G = (2.0f * m - 1.0f) * m_rootStrength;
        const float F = m_lightGain * L + v.strength * (2.0f * m - 1.0f) + (1.0f - v.strength);
        return MP_RGBf{(c.r * (1.0f - G) + G) * F, (c.g * (1.0f - G) + G) * F, (c.b * (1.0f - G) + G) * F};
    }

    const SContext &m_c;
    float m_rootStrength;
    float m_lightGain;
    int m_y = 0;
};

// Puzzle: the cosine of the pieces' slopes (height term 2) through the light
// table 1.2 x^(4 p[2][0]) brightens or darkens the picture, no refraction.
class CPuzzle
{
public:
    explicit CPuzzle(const SContext &c) : m_c(c) {}
    void Row(int y) { m_v = m_c.WrappedV(y); }
    MP_RGBf Effect(int x, int, const uint16_t *s) const { return mp_overlay::Scale(MP_LoadPixel(s), light(x)); }
    void Reduced(int x, int, const uint16_t *s, uint16_t *d) const
    {
        const float L = light(x);
        for (int k = 0; k < 3; ++k)
            d[k] = MP_StoreLevel(static_cast<float>(s[k]) * L);
    }

private:
    float light(int x) const
    {
        const SStructureValues &v = *m_c.v;
        const MP_RGBf t =
            MP_tex2D8intBilinearSeemless(v.texture_width, v.texture_height, v.texture8, m_c.WrappedU(x), m_v);
        float q;
        const float k = lightCosine(v, t.r - 0.5f, t.b - 0.5f, 2.0f, q);
        return q > 0.0f ? MP_temp_table[MP_TruncToInt(k * 65535.0f) & 0xFFFF] : 0.0f;
    }

    const SContext &m_c;
    float m_v = 0.0f;
};

// Glass: the 16-bit texture of slot 2 refracts the picture by up to 2.5 % of
// its sides and shades it by H = s^2 F + 1.
class CGlass
{
public:
    explicit CGlass(const SContext &c) : m_c(c) {}
    void Row(int y) { m_y = y; }
    MP_RGBf Effect(int x, int, const uint16_t *) const { return glass(x); }
    void Reduced(int x, int, const uint16_t *, uint16_t *d) const { MP_StorePixel(d, glass(x)); }

private:
    MP_RGBf glass(int x) const
    {
        const SStructureValues &v = *m_c.v;
        const STaskParamsV &b = *m_c.block;
        const MP_RGBf t =
            MP_tex2D16intBilinearSeemless(v.texture_width, v.texture_height, v.texture16, m_c.WrappedU(x), m_c.WrappedV(m_y));
        float q;
        const float cosine = lightCosine(v, -(4.0f * t.r - 2.0f), -(4.0f * t.b - 2.0f), 1.0f, q);
        const float F = q > 0.0f ? cosine - 0.5f : -0.5f;
        const float shift = 0.05f * v.strength;
        const MP_RGBf c = m_c.SourceAtLeastZero(static_cast<float>(x) + (t.r - 0.5f) * b.width * shift,
                                                static_cast<float>(m_y) + (t.b - 0.5f) * b.height * shift);
        return mp_overlay::Scale(c, v.strength * v.strength * F + 1.0f);
    }

    const SContext &m_c;
    int m_y = 0;
};

} // namespace

MP_OVERLAY_TASKS(StructureCloth, CRelief<false>)
MP_OVERLAY_TASKS(StructureCrack, CRelief<false>)
MP_OVERLAY_TASKS(StructureLinen, CRelief<false>)
MP_OVERLAY_TASKS(StructureStone, CRelief<true>)
MP_OVERLAY_TASKS(StructurePaper, CPaper)
MP_OVERLAY_TASKS(StructureMetal, CLitRefraction<true>)
MP_OVERLAY_TASKS(StructureWave, CLitRefraction<false>)
MP_OVERLAY_TASKS(StructurePuzzle, CPuzzle)
MP_OVERLAY_TASKS(GlasStruct, CGlass)
