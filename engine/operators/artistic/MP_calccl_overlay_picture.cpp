// Main tasks of the picture overlays: motifs, flags and film frames, the
// textured vignette, the projection, the tilt fog and the double exposure.
#include "engine/operators/artistic/MP_calccl_overlay.h"

#include "engine/core/MP_calc_tables.h"
#include "engine/operators/MP_calccl_hsv.h"

#include <cmath>

namespace {

using mp_overlay::SContext;

enum class EMix
{
    Multiply,
    Linear
};

// Motifs, flags and film frames: the texture at the member's fit, mixed in
// by strength s (held to 0..1, so the film frame's clamp is already done).
template <EMix Mix, bool Clamped>
class CPictureOverlay
{
public:
    explicit CPictureOverlay(const SContext &c) : m_c(c) {}
    void Row(int y) { m_v = m_c.V(y); }
    MP_RGBf Effect(int x, int, const uint16_t *s) const { return mix(x, MP_LoadPixel(s)); }
    void Reduced(int x, int, const uint16_t *s, uint16_t *d) const { MP_StorePixel(d, mix(x, MP_LoadPixel(s))); }

private:
    MP_RGBf mix(int x, MP_RGBf c) const
    {
        const SStructureValues &v = *m_c.v;
        const float u = m_c.U(x);
        const MP_RGBf t = Clamped ? MP_tex2D8intBilinear(v.texture_width, v.texture_height, v.texture8, u, m_v)
                                  : MP_tex2D8intBilinearSeemless(v.texture_width, v.texture_height, v.texture8, u, m_v);
        const float s = v.strength;
        if constexpr (Mix == EMix::Multiply)
            return MP_RGBf{c.r * t.r * s + c.r * (1.0f - s), c.g * t.g * s + c.g * (1.0f - s),
                           c.b * t.b * s + c.b * (1.0f - s)};
        else
            return MP_RGBf{s * t.r + (1.0f - s) * c.r, s * t.g + (1.0f - s) * c.g, s * t.b + (1.0f - s) * c.b};
    }

    const SContext &m_c;
    float m_v = 0.0f;
};

// Textured vignette: the green of the texture through a power warp of the
// picture's position scales the brightness by f = 1 - c (1 - g).
// values[0], values[1]: the centre pair.
class CVignette
{
public:
    explicit CVignette(const SContext &c) : m_c(c) {}
    void Row(int y)
    {
        const float r = (static_cast<float>(y) / m_c.block->height - 0.5f) * 2.0f;
        const float e = m_c.v->exponent;
        const float ry = r >= 0.0f ? std::pow(r, e) : -std::pow(-r, e);
        m_v = ((ry * 0.5f + 0.5f) * 0.75f + 0.25f * (1.0f - m_c.v->values[1])) * m_c.v->texture_height;
    }
    MP_RGBf Effect(int x, int, const uint16_t *s) const
    {
        const float f = factor(x);
        const MP_RGBf e = mp_overlay::Scale(MP_LoadPixel(s), f);
        if (m_c.v->strength >= 0.0f)
            return MP_RGBf{std::max(0.0f, e.r), std::max(0.0f, e.g), std::max(0.0f, e.b)};
        return e;
    }
    void Reduced(int x, int, const uint16_t *s, uint16_t *d) const
    {
        const float f = factor(x);
        for (int k = 0; k < 3; ++k)
            d[k] = MP_StoreLevel(static_cast<float>(s[k]) * f);
    }

private:
    float factor(int x) const
    {
        const SStructureValues &v = *m_c.v;
        const float q = (static_cast<float>(x) / m_c.block->width - 0.5f) * 2.0f;
        const float rx = q >= 0.0f ? MP_temp_table[MP_TruncToInt(q * 65535.0f) & 0xFFFF]
                                   : -MP_temp_table[MP_TruncToInt(q * -65535.0f) & 0xFFFF];
        const float u = ((rx * 0.5f + 0.5f) * 0.75f + 0.25f * (1.0f - v.values[0])) * v.texture_width;
        const float g =
            static_cast<float>(MP_tex2D8intBilinearGreenToInt(v.texture_width, v.texture_height, v.texture8, u, m_v)) *
            MP_INV65535;
        const float c = v.strength;
        return c >= 0.0f ? g * c + 1.0f - c : (2.0f - g) * (-c) + 1.0f + c;
    }

    const SContext &m_c;
    float m_v = 0.0f;
};

// Projection: the picture pulled toward its centre by the texture's depth
// (green), mixed with its light (red) and shaded by the depth.
// values[0]: image weight wi, values[1]: depth offset z0, values[2]: mirror (1 or 0).
class CProjection
{
public:
    explicit CProjection(const SContext &c) : m_c(c) {}
    void Row(int y) { m_py = static_cast<float>(y) / m_c.block->height; }
    MP_RGBf Effect(int x, int, const uint16_t *) const { return project(x); }
    void Reduced(int x, int, const uint16_t *, uint16_t *d) const { MP_StorePixel(d, project(x)); }

private:
    MP_RGBf project(int x) const
    {
        const SStructureValues &v = *m_c.v;
        const STaskParamsV &b = *m_c.block;
        const float px = static_cast<float>(x) * (1.0f / b.width);
        const MP_RGf t = MP_tex2D8intBilinearRG(v.texture_width, v.texture_height, v.texture8,
                                                v.texture_width * px, v.texture_height * m_py);
        const float A = 1.0f / (t.g + 1.0f + v.values[1]);
        float sx = (px - 0.5f) * A + 0.5f;
        float sy = (m_py - 0.5f) * A + 0.5f;
        if (v.values[2] > 0.5f) {
            sx = 1.0f - sx;
            sy = 1.0f - sy;
        }
        MP_RGBf c{0.0f, 0.0f, 0.0f};
        if (sx >= 0.0f && sx < 1.0f && sy >= 0.0f && sy < 1.0f)
            c = m_c.Source(b.width * sx, b.height * sy);
        const float k = (1.0f - t.g) * 0.5f + 0.5f;
        const float wi = v.values[0];
        const float light = (1.0f - wi) * t.r;
        return MP_RGBf{(c.r * wi + light) * k, (c.g * wi + light) * k, (c.b * wi + light) * k};
    }

    const SContext &m_c;
    float m_py = 0.0f;
};

// Tilt fog: fog of the colour along a line (x1, y1)-(x2, y2), densest on it,
// modulated by the fog texture and held back in bright pixels.
// values[0]: band factor b, values[1]: density d, values[2]: protection k,
// values[3..6]: the line.
class CTiltFog
{
public:
    explicit CTiltFog(const SContext &c) : m_c(c)
    {
        const float *line = c.v->values + 3;
        m_dx = line[2] - line[0];
        m_dy = line[3] - line[1];
        m_l2 = m_dx * m_dx + m_dy * m_dy;
        if (!(m_l2 > 0.0f))
            m_l2 = 0.001f;
        m_c0 = line[0] * m_dx + line[1] * m_dy;
    }
    void Row(int y)
    {
        m_y = y;
        m_v = static_cast<float>(y) / m_c.block->height;
    }
    MP_RGBf Effect(int x, int, const uint16_t *s) const
    {
        const MP_RGBf c = MP_LoadPixel(s);
        const float U = amount(x, c);
        const float *fog = m_c.v->colour;
        return MP_RGBf{c.r * (1.0f - U) + fog[0] * U, c.g * (1.0f - U) + fog[1] * U, c.b * (1.0f - U) + fog[2] * U};
    }
    void Reduced(int x, int, const uint16_t *s, uint16_t *d) const
    {
        const float U = amount(x, MP_LoadPixel(s));
        for (int k = 0; k < 3; ++k)
            d[k] = MP_StoreLevel(static_cast<float>(s[k]) * (1.0f - U) + m_c.v->colour[k] * 65535.0f * U);
    }

private:
    float amount(int x, MP_RGBf c) const
    {
        const SStructureValues &v = *m_c.v;
        const STaskParamsV &b = *m_c.block;
        const float *line = v.values + 3;
        const float u = static_cast<float>(x) / b.width;
        const float t = (m_dx * u + m_v * m_dy - m_c0) / m_l2;
        const float ex = u - (m_dx * t + line[0]);
        const float ey = m_v - (t * m_dy + line[1]);
        const float q = std::sqrt(ex * ex + ey * ey) * 2.0f * v.values[0];
        const float r = q > 1.0f ? 0.0f : 1.0f - q * q;
        const float g = MP_tex2D8intBilinearSeemlessG(v.texture_width, v.texture_height, v.texture8,
                                                      static_cast<float>(x) * v.texture_width / b.width,
                                                      static_cast<float>(m_y) * v.texture_height / b.height);
        const float lum = MP_PixelLuminance(m_c.p, c);
        return r * v.values[1] * (1.0f - lum * v.values[2]) * g;
    }

    const SContext &m_c;
    float m_dx, m_dy, m_l2, m_c0;
    int m_y = 0;
    float m_v = 0.0f;
};

// Double exposure: half of the texture in each direction, its saturation
// shifted and contrast set, mixed with the picture and weighted by the curve
// of the picture's luminance. values[0]: contrast d, values[1]: saturation
// shift e; strength: c.
class CDouble
{
public:
    explicit CDouble(const SContext &c) : m_c(c) {}
    void Row(int y) { m_v = m_c.V(y); }
    MP_RGBf Effect(int x, int, const uint16_t *s) const
    {
        const MP_RGBf c = MP_LoadPixel(s);
        float K;
        const MP_RGBf m = mixed(x, c, K);
        return MP_RGBf{std::min(1.0f, c.r * (1.0f - K) + m.r * K), std::min(1.0f, c.g * (1.0f - K) + m.g * K),
                       std::min(1.0f, c.b * (1.0f - K) + m.b * K)};
    }
    void Reduced(int x, int, const uint16_t *s, uint16_t *d) const
    {
        const MP_RGBf c = MP_LoadPixel(s);
        float K;
        MP_RGBf m = mixed(x, c, K);
        m = MP_RGBf{MP_clamp(m.r, 0.0f, 1.0f), MP_clamp(m.g, 0.0f, 1.0f), MP_clamp(m.b, 0.0f, 1.0f)};
        MP_StorePixel(d, MP_RGBf{c.r * (1.0f - K) + m.r * K, c.g * (1.0f - K) + m.g * K, c.b * (1.0f - K) + m.b * K});
    }

private:
    MP_RGBf mixed(int x, MP_RGBf s, float &K) const
    {
        const SStructureValues &v = *m_c.v;
        const MP_RGBf t = MP_tex2D8intBilinear(v.texture_width, v.texture_height, v.texture8, m_c.U(x), m_v);
        const MP_HSV hsv = MP_AnalyseHSV(t, MP_HSVVariant{0.001f, true, false, false});
        const float saturation = MP_clamp(hsv.s + v.values[1], 0.001f, 1.0f);
        MP_RGBf shifted = t;
        if (hsv.v > 0.0f)
            MP_RebuildHSVSectors(hsv.h * (1.0f / 60.0f), saturation, hsv.v, &shifted);
        const float c = v.strength, d = v.values[0];
        K = MP_temp2_table[MP_TruncToInt(MP_PixelLuminance(m_c.p, s) * 65535.0f) & 0xFFFF];
        return MP_RGBf{s.r * (1.0f - c) + ((shifted.r - 0.5f) * d + 0.5f) * c,
                       s.g * (1.0f - c) + ((shifted.g - 0.5f) * d + 0.5f) * c,
                       s.b * (1.0f - c) + ((shifted.b - 0.5f) * d + 0.5f) * c};
    }

    const SContext &m_c;
    float m_v = 0.0f;
};

using CMotif = CPictureOverlay<EMix::Multiply, false>;
using CFlag = CPictureOverlay<EMix::Linear, false>;
using CFilmFrame = CPictureOverlay<EMix::Multiply, true>;

} // namespace

MP_OVERLAY_TASKS(Motiv, CMotif)
MP_OVERLAY_TASKS(HWMotiv, CMotif)
MP_OVERLAY_TASKS(Flags, CFlag)
MP_OVERLAY_TASKS(StructureFilmframe, CFilmFrame)
MP_OVERLAY_TASKS(StructureVignette, CVignette)
MP_OVERLAY_TASKS(StructureProjection, CProjection)
MP_OVERLAY_TASKS(TiltFog, CTiltFog)
MP_OVERLAY_TASKS(StructureDouble, CDouble)
