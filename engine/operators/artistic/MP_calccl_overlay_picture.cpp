// Main tasks of the picture overlays: motifs, flags and film frames, the
// textured vignette, the projection, the tilt fog and the double exposure.
#include "engine/operators/artistic/MP_calccl_overlay.h"

#include "engine/core/MP_calc_tables.h"
#include "engine/operators/MP_calccl_hsv.h"

#include <cmath>

namespace {

using mp_overlay::Columns;
using mp_overlay::CRowTexture;
using mp_overlay::RGB;
using mp_overlay::SContext;
using mp_overlay::Select;

enum class EMix
{
    Multiply,
    Linear
};

// Motifs, flags and film frames: the texture at the member's fit, mixed in
// by strength s (held to 0..1, so the film frame's clamp is already done).
template <EMix Mix, bool Clamped>
class CPictureOverlay : public mp_overlay::CStoredColour<CPictureOverlay<Mix, Clamped>>
{
public:
    explicit CPictureOverlay(const SContext &c) : m_c(c), m_texture(*c.v) {}
    void Row(int y) { m_texture.Row(m_c.V(y)); }
    template <typename T>
    RGB<T> Colour(T x, const uint16_t *s) const
    {
        return mix(x, mp_overlay::LoadSource(s, T{}));
    }

private:
    template <typename T>
    RGB<T> mix(T x, const RGB<T> &c) const
    {
        const SStructureValues &v = *m_c.v;
        const RGB<T> t = m_texture.Colour(m_c.U(x));
        const float s = v.strength;
        if constexpr (Mix == EMix::Multiply)
            return RGB<T>{c.r * t.r * s + c.r * (1.0f - s), c.g * t.g * s + c.g * (1.0f - s),
                          c.b * t.b * s + c.b * (1.0f - s)};
        else
            return RGB<T>{s * t.r + (1.0f - s) * c.r, s * t.g + (1.0f - s) * c.g, s * t.b + (1.0f - s) * c.b};
    }

    const SContext &m_c;
    CRowTexture<uint8_t, !Clamped> m_texture;
};

// Textured vignette: the green of the texture through a power warp of the
// picture's position scales the brightness by f = 1 - c (1 - g).
// values[0], values[1]: the centre pair.
class CVignette
{
public:
    explicit CVignette(const SContext &c) : m_c(c), m_texture(*c.v) {}
    void Row(int y)
    {
        const float r = (static_cast<float>(y) / m_c.block->height - 0.5f) * 2.0f;
        const float e = m_c.v->exponent;
        const float ry = r >= 0.0f ? std::pow(r, e) : -std::pow(-r, e);
        m_texture.Row(((ry * 0.5f + 0.5f) * 0.75f + 0.25f * (1.0f - m_c.v->values[1])) * m_c.v->texture_height);
    }
    template <typename T>
    RGB<T> Effect(int x, const uint16_t *s) const
    {
        const T f = factor(Columns<T>(x));
        const RGB<T> e = mp_overlay::Scale(mp_overlay::LoadSource(s, T{}), f);
        if (m_c.v->strength >= 0.0f)
            return RGB<T>{mp_overlay::AtLeastZero(e.r), mp_overlay::AtLeastZero(e.g), mp_overlay::AtLeastZero(e.b)};
        return e;
    }
    template <typename T>
    void Reduced(int x, const uint16_t *s, uint16_t *d) const
    {
        const T f = factor(Columns<T>(x));
        const RGB<T> c = mp_overlay::LoadLevels(s, T{});
        mp_overlay::StoreLevels(d, RGB<T>{c.r * f, c.g * f, c.b * f});
    }

private:
    template <typename T>
    T factor(T x) const
    {
        const SStructureValues &v = *m_c.v;
        const T q = (x / static_cast<float>(m_c.block->width) - 0.5f) * 2.0f;
        const T rx = Select(q >= 0.0f, mp_overlay::Lookup(MP_temp_table, q * 65535.0f),
                            -mp_overlay::Lookup(MP_temp_table, q * -65535.0f));
        const T u = ((rx * 0.5f + 0.5f) * 0.75f + 0.25f * (1.0f - v.values[0])) * static_cast<float>(v.texture_width);
        const T g = mp_overlay::ToFloat(m_texture.ChannelLevels(u)) * MP_INV65535;
        const float c = v.strength;
        return c >= 0.0f ? g * c + 1.0f - c : (2.0f - g) * (-c) + 1.0f + c;
    }

    const SContext &m_c;
    CRowTexture<uint8_t, false, 1, 1> m_texture;
};

// Projection: the picture pulled toward its centre by the texture's depth
// (green), mixed with its light (red) and shaded by the depth.
// values[0]: image weight wi, values[1]: depth offset z0, values[2]: mirror (1 or 0).
class CProjection : public mp_overlay::CStoredColour<CProjection>
{
public:
    explicit CProjection(const SContext &c) : m_c(c), m_texture(*c.v) {}
    void Row(int y)
    {
        m_py = static_cast<float>(y) / m_c.block->height;
        m_texture.Row(m_c.v->texture_height * m_py);
    }
    template <typename T>
    RGB<T> Colour(T x, const uint16_t *) const
    {
        const SStructureValues &v = *m_c.v;
        const STaskParamsV &b = *m_c.block;
        const T px = x * (1.0f / b.width);
        const typename mp_overlay::SLaneTypes<T>::RG t = m_texture.RedGreen(static_cast<float>(v.texture_width) * px);
        const T A = 1.0f / (t.g + 1.0f + v.values[1]);
        T sx = (px - 0.5f) * A + 0.5f;
        T sy = (m_py - 0.5f) * A + 0.5f;
        if (v.values[2] > 0.5f) {
            sx = 1.0f - sx;
            sy = 1.0f - sy;
        }
        const T zero = MP_Splat<T>(0.0f);
        RGB<T> c{zero, zero, zero};
        const auto inside = (sx >= 0.0f) & (sx < 1.0f) & (sy >= 0.0f) & (sy < 1.0f);
        if constexpr (sizeof(T) == sizeof(float)) {
            if (inside)
                c = m_c.Source(static_cast<float>(b.width) * sx, static_cast<float>(b.height) * sy);
        } else {
            // Every lane is sampled (the sampler clamps any position); the
            // lanes outside keep black.
            const RGB<T> in = m_c.Source(static_cast<float>(b.width) * sx, static_cast<float>(b.height) * sy);
            c = RGB<T>{Select(inside, in.r, zero), Select(inside, in.g, zero), Select(inside, in.b, zero)};
        }
        const T k = (1.0f - t.g) * 0.5f + 0.5f;
        const float wi = v.values[0];
        const T light = (1.0f - wi) * t.r;
        return RGB<T>{(c.r * wi + light) * k, (c.g * wi + light) * k, (c.b * wi + light) * k};
    }

private:
    const SContext &m_c;
    CRowTexture<uint8_t, false, 0, 1> m_texture;
    float m_py = 0.0f;
};

// Tilt fog: fog of the colour along a line (x1, y1)-(x2, y2), densest on it,
// modulated by the fog texture and held back in bright pixels.
// values[0]: band factor b, values[1]: density d, values[2]: protection k,
// values[3..6]: the line.
class CTiltFog
{
public:
    explicit CTiltFog(const SContext &c) : m_c(c), m_texture(*c.v)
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
        m_v = static_cast<float>(y) / m_c.block->height;
        m_texture.Row(static_cast<float>(y) * m_c.v->texture_height / m_c.block->height);
    }
    template <typename T>
    RGB<T> Effect(int x, const uint16_t *s) const
    {
        const RGB<T> c = mp_overlay::LoadSource(s, T{});
        const T U = amount(Columns<T>(x), c);
        const float *fog = m_c.v->colour;
        return RGB<T>{c.r * (1.0f - U) + fog[0] * U, c.g * (1.0f - U) + fog[1] * U, c.b * (1.0f - U) + fog[2] * U};
    }
    template <typename T>
    void Reduced(int x, const uint16_t *s, uint16_t *d) const
    {
        const T U = amount(Columns<T>(x), mp_overlay::LoadSource(s, T{}));
        const RGB<T> c = mp_overlay::LoadLevels(s, T{});
        const float *fog = m_c.v->colour;
        mp_overlay::StoreLevels(d, RGB<T>{c.r * (1.0f - U) + fog[0] * 65535.0f * U,
                                          c.g * (1.0f - U) + fog[1] * 65535.0f * U,
                                          c.b * (1.0f - U) + fog[2] * 65535.0f * U});
    }

private:
    template <typename T>
    T amount(T x, const RGB<T> &c) const
    {
        const SStructureValues &v = *m_c.v;
        const STaskParamsV &b = *m_c.block;
        const float *line = v.values + 3;
        const T u = x / static_cast<float>(b.width);
        const T t = (m_dx * u + m_v * m_dy - m_c0) / m_l2;
        const T ex = u - (m_dx * t + line[0]);
        const T ey = m_v - (t * m_dy + line[1]);
        const T q = MP_SqrtLanes(ex * ex + ey * ey) * 2.0f * v.values[0];
        const T r = Select(q > 1.0f, MP_Splat<T>(0.0f), 1.0f - q * q);
        const T g = m_texture.Channel(x * static_cast<float>(v.texture_width) / static_cast<float>(b.width));
        const T lum = mp_overlay::Luminance<T>(m_c.p, c);
        return r * v.values[1] * (1.0f - lum * v.values[2]) * g;
    }

    const SContext &m_c;
    CRowTexture<uint8_t, true, 1, 1> m_texture;
    float m_dx, m_dy, m_l2, m_c0;
    float m_v = 0.0f;
};

// Double exposure: half of the texture in each direction, its saturation
// shifted and contrast set, mixed with the picture and weighted by the curve
// of the picture's luminance. values[0]: contrast d, values[1]: saturation
// shift e; strength: c.
class CDouble
{
public:
    explicit CDouble(const SContext &c) : m_c(c), m_texture(*c.v) {}
    void Row(int y) { m_texture.Row(m_c.V(y)); }
    template <typename T>
    RGB<T> Effect(int x, const uint16_t *s) const
    {
        const RGB<T> c = mp_overlay::LoadSource(s, T{});
        T K;
        const RGB<T> m = mixed(Columns<T>(x), c, K);
        return RGB<T>{mp_overlay::AtMostOne(c.r * (1.0f - K) + m.r * K), mp_overlay::AtMostOne(c.g * (1.0f - K) + m.g * K),
                      mp_overlay::AtMostOne(c.b * (1.0f - K) + m.b * K)};
    }
    template <typename T>
    void Reduced(int x, const uint16_t *s, uint16_t *d) const
    {
        const RGB<T> c = mp_overlay::LoadSource(s, T{});
        T K;
        RGB<T> m = mixed(Columns<T>(x), c, K);
        m = RGB<T>{mp_overlay::Unit(m.r), mp_overlay::Unit(m.g), mp_overlay::Unit(m.b)};
        mp_overlay::StorePixel(d, RGB<T>{c.r * (1.0f - K) + m.r * K, c.g * (1.0f - K) + m.g * K,
                                         c.b * (1.0f - K) + m.b * K});
    }

private:
    template <typename T>
    RGB<T> mixed(T x, const RGB<T> &s, T &K) const
    {
        const SStructureValues &v = *m_c.v;
        const RGB<T> t = m_texture.Colour(m_c.U(x));
        const MP_HSVOf<T> hsv = MP_AnalyseHSVOf(t.r, t.g, t.b, MP_HSVVariant{0.001f, true, false, false});
        T sat = hsv.s + v.values[1];
        sat = Select(sat < 0.001f, MP_Splat<T>(0.001f), Select(sat > 1.0f, MP_Splat<T>(1.0f), sat));
        // The rebuild keeps a colour outside the six sectors as it is; a
        // black texel keeps it too.
        T r = t.r, g = t.g, b = t.b;
        MP_RebuildHSVSectorsOf(hsv.h * (1.0f / 60.0f), sat, hsv.v, r, g, b);
        const auto lit = hsv.v > 0.0f;
        const RGB<T> shifted{Select(lit, r, t.r), Select(lit, g, t.g), Select(lit, b, t.b)};
        const float c = v.strength, d = v.values[0];
        K = mp_overlay::Lookup(MP_temp2_table, mp_overlay::Luminance<T>(m_c.p, s) * 65535.0f);
        return RGB<T>{s.r * (1.0f - c) + ((shifted.r - 0.5f) * d + 0.5f) * c,
                      s.g * (1.0f - c) + ((shifted.g - 0.5f) * d + 0.5f) * c,
                      s.b * (1.0f - c) + ((shifted.b - 0.5f) * d + 0.5f) * c};
    }

    const SContext &m_c;
    CRowTexture<uint8_t, false> m_texture;
};

using CMotif = CPictureOverlay<EMix::Multiply, false>;
using CFlag = CPictureOverlay<EMix::Linear, false>;
using CFilmFrame = CPictureOverlay<EMix::Multiply, true>;

} // namespace

// The handwritten motifs differ from the motifs only in their pictures: they
// share the tasks.
MP_OVERLAY_TASKS(Motiv, CMotif)
MP_OVERLAY_TASKS(Flags, CFlag)
MP_OVERLAY_TASKS(StructureFilmframe, CFilmFrame)
MP_OVERLAY_TASKS(StructureVignette, CVignette)
MP_OVERLAY_TASKS(StructureProjection, CProjection)
MP_OVERLAY_TASKS(TiltFog, CTiltFog)
MP_OVERLAY_TASKS(StructureDouble, CDouble)
