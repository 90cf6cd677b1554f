#pragma once
// Layer methods: how an operator's result b is mixed into the source a.
//
// Every operator whose layer mode is above 0, whose opacity is below 1 or
// whose region shapes are active finishes each pixel through MP_FinishPixel,
// so everything here is inline and branches on the mode once per pixel: no
// tables, no allocation. The OpenCL kernel source carries the same formulas;
// these functions are the reference its results are compared with.
//
// All arithmetic is single precision in the order the formulas are written.
// The mean m(x) deliberately uses 0.333, not 1/3, and overlay by result
// brightness uses 0.33333: presets were tuned against exactly these values,
// and modes 35 and 36 rely on the small colour distance d(a) = 0.003 r that
// 0.333 leaves a grey source.

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calccl_pixel.h"

#include <cstdint>

#define MP_LAYER_METHOD_COUNT 43 // modes 0..42

// Guards the divisions of the dodge, burn and divide modes.
constexpr float MP_LAYER_EPSILON = 0.001f;

namespace mp_layer_detail {

// Applies a per-channel formula f(a, b) to r, g and b.
template <typename F>
inline MP_RGBf PerChannel(MP_RGBf a, MP_RGBf b, F f)
{
    return MP_RGBf{f(a.r, b.r), f(a.g, b.g), f(a.b, b.b)};
}

// b * e + a * (1 - e) with one weight for all channels (modes 32 to 36).
inline MP_RGBf Mix(MP_RGBf a, MP_RGBf b, float e)
{
    const float v = 1.0f - e;
    return MP_RGBf{b.r * e + a.r * v, b.g * e + a.g * v, b.b * e + a.b * v};
}

inline float Mean(MP_RGBf x) { return (x.r + x.g + x.b) * 0.333f; }

// Distance of a colour from its own grey: 0 for grey (up to the 0.333 mean).
inline float ColourDistance(MP_RGBf x)
{
    const float m = Mean(x);
    return MP_fabs(m - x.r) + MP_fabs(m - x.g) + MP_fabs(m - x.b);
}

inline float VividLight(float a, float b)
{
    if (a <= 0.5f)
        return 1.0f - (1.0f - b) / (2.0f * a + MP_LAYER_EPSILON);
    return b / (2.0f * (1.0f - a) + MP_LAYER_EPSILON);
}

inline float HardLight(float a, float b)
{
    if (a <= 0.5f)
        return 2.0f * a * b;
    return 1.0f - 2.0f * (1.0f - a) * (1.0f - b);
}

// 0..1 with NaN to 0: square-root modes turn a negative result into NaN, and
// a NaN must not survive into the geometry blend or the 16-bit store.
inline float Clamp01(float x)
{
    if (!(x > 0.0f))
        return 0.0f;
    if (x > 1.0f)
        return 1.0f;
    return x;
}

} // namespace mp_layer_detail

// Blends result b over source a by mode `method` (0..42). Not clamped: the
// dodge modes reach several hundred. Any other mode number returns b.
inline MP_RGBf MP_calcLayerMethod(int method, MP_RGBf a, MP_RGBf b)
{
    using namespace mp_layer_detail;
    constexpr float eps = MP_LAYER_EPSILON;

    switch (method) {
    case 0: // normal
        return b;
    case 1: // lighten
        return PerChannel(a, b, [](float x, float y) { return MP_max(x, y); });
    case 2: // darken
        return PerChannel(a, b, [](float x, float y) { return MP_min(x, y); });
    case 3: // multiply
        return PerChannel(a, b, [](float x, float y) { return x * y; });
    case 4: // average
        return PerChannel(a, b, [](float x, float y) { return (x + y) * 0.5f; });
    case 5: // length; NaN for a negative product, caught by the clamp
        return PerChannel(a, b, [](float x, float y) { return MP_sqrt(x * y * (x + y) * 0.5f); });
    case 6: // double distance
        return PerChannel(a, b, [](float x, float y) { return 2.0f * (y - x) + x; });
    case 7: // difference
        return PerChannel(a, b, [](float x, float y) { return MP_fabs(y - x); });
    case 8: // negation
        return PerChannel(a, b, [](float x, float y) { return 1.0f - MP_fabs(1.0f - y - x); });
    case 9: // screen
        return PerChannel(a, b, [](float x, float y) { return 1.0f - (1.0f - x) * (1.0f - y); });
    case 10: // exclusion
        return PerChannel(a, b, [](float x, float y) { return x + y - 2.0f * x * y; });
    case 11: // square divide
        return PerChannel(a, b, [](float x, float y) {
            if (x < y)
                return x * x / (y + eps);
            return y * y / (x + eps);
        });
    case 12: // soft light; b is floored at 0 so that its square root stays real
        return PerChannel(a, b, [](float x, float y) {
            const float bp = y > 0.0f ? y : 0.0f;
            if (x <= 0.5f)
                return bp + (2.0f * x - 1.0f) * (bp - bp * bp);
            return bp + (2.0f * x - 1.0f) * (MP_sqrt(bp) - bp);
        });
    case 13: // hard light
        return PerChannel(a, b, [](float x, float y) { return HardLight(x, y); });
    case 14: // colour dodge
        return PerChannel(a, b, [](float x, float y) { return y / (1.0f - x + eps); });
    case 15: // colour burn
        return PerChannel(a, b, [](float x, float y) { return 1.0f - (1.0f - y) / (x + eps); });
    case 16: // linear dodge
        return PerChannel(a, b, [](float x, float y) { return x + y; });
    case 17: // linear burn
        return PerChannel(a, b, [](float x, float y) { return x + y - 1.0f; });
    case 18: // linear light
        return PerChannel(a, b, [](float x, float y) { return y + 2.0f * x - 1.0f; });
    case 19: // vivid light
        return PerChannel(a, b, [](float x, float y) { return VividLight(x, y); });
    case 20: // pin light
        return PerChannel(a, b, [](float x, float y) {
            if (y < 2.0f * x - 1.0f)
                return 2.0f * x - 1.0f;
            if (y > 2.0f * x)
                return 2.0f * x;
            return y;
        });
    case 21: // hard mix
        return PerChannel(a, b, [](float x, float y) { return VividLight(x, y) < 0.5f ? 0.0f : 1.0f; });
    case 22: // reflect
        return PerChannel(a, b, [](float x, float y) { return y * y / (1.0f - x + eps); });
    case 23: // glow
        return PerChannel(a, b, [](float x, float y) {
            const float inv = 1.0f - y;
            return x * x / ((inv > 0.0f ? inv : 0.0f) + eps);
        });
    case 24: // phoenix
        return PerChannel(a, b, [](float x, float y) { return MP_min(x, y) - MP_max(x, y) + 1.0f; });
    case 25: // divide
        return PerChannel(a, b, [](float x, float y) { return y / (x + eps); });
    case 26: // cubic; NaN when the cubes sum below 0, caught by the clamp
        return PerChannel(a, b, [](float x, float y) { return MP_sqrt(x * x * x + y * y * y); });
    case 27: // Euclidean
        return PerChannel(a, b, [](float x, float y) { return MP_sqrt((x * x + y * y) * 0.5f); });
    case 28: { // colour expand
        const float m = Mean(b);
        return PerChannel(a, b, [m](float x, float y) { return y - 0.5f * (m - x); });
    }
    case 29: { // colour compress
        const float m = Mean(b);
        return PerChannel(a, b, [m](float x, float y) { return y + 0.5f * (m - x); });
    }
    case 30: { // overlay by the brightness of the result
        const float q = (b.r + b.g + b.b) * 0.33333f;
        if (q < 0.5f)
            return PerChannel(a, b, [](float x, float y) { return 2.0f * x * y; });
        return PerChannel(a, b, [](float x, float y) { return 1.0f - 2.0f * (1.0f - x) * (1.0f - y); });
    }
    case 31: // inverse add
        return PerChannel(a, b, [](float x, float y) { return y * (1.0f - y) + x; });
    case 32: // shadows dominate
        return Mix(a, b, 1.0f - Mean(a));
    case 33: // midtones dominate
        return Mix(a, b, 1.0f - 2.0f * MP_fabs(0.5f - Mean(a)));
    case 34: // highlights dominate
        return Mix(a, b, Mean(a));
    case 35: { // greys dominate
        const float t = 1.0f - 0.333f * ColourDistance(a);
        const float t2 = t * t;
        return Mix(a, b, t2 * t2);
    }
    case 36: // colours dominate: the fourth root as two square roots
        return Mix(a, b, MP_sqrt(MP_sqrt(0.333f * ColourDistance(a))));
    case 37: // red channel
        return MP_RGBf{b.r, a.g, a.b};
    case 38: // green channel
        return MP_RGBf{a.r, b.g, a.b};
    case 39: // blue channel
        return MP_RGBf{a.r, a.g, b.b};
    case 40: // no red channel
        return MP_RGBf{a.r, b.g, b.b};
    case 41: // no green channel
        return MP_RGBf{b.r, a.g, b.b};
    case 42: // no blue channel
        return MP_RGBf{b.r, b.g, a.b};
    default:
        return b;
    }
}

// Blends by mode (only for method > 0), mixes by opacity (only below 1) and
// clamps every channel to 0..1; a NaN channel comes out as 0.
inline MP_RGBf MP_calcLayerMethodOpacity(int method, MP_RGBf a, MP_RGBf b, float opacity)
{
    using mp_layer_detail::Clamp01;
    if (method > 0)
        b = MP_calcLayerMethod(method, a, b);
    if (opacity < 1.0f) {
        const float v = 1.0f - opacity;
        b = MP_RGBf{b.r * opacity + a.r * v, b.g * opacity + a.g * v, b.b * opacity + a.b * v};
    }
    return MP_RGBf{Clamp01(b.r), Clamp01(b.g), Clamp01(b.b)};
}

// Finishes one pixel of an operator's full task: the operator computed
// `result` for the source pixel `source`; the pixel written to `destination`
// is that result after layer mode `method`, `opacity` (a fraction) and the
// region-shape weight w of the pixel (1 when no region shapes are active).
//
//  - w <= 0 (outside every shape, also a NaN weight): the source pixel is
//    written through the float conversion, MP_StorePixel(MP_LoadPixel(s)),
//    as every operator writes such pixels (MP_WriteSourcePixel): the same
//    picture comes out whichever task an operator runs, and 512 of the 65,536
//    levels come back one lower, exactly as in the pixels the shapes cover;
//  - otherwise the result is blended by MP_calcLayerMethodOpacity and, for
//    w < 1, mixed with the source by MP_calcGeometryMethodBlend;
//  - the colour is stored with MP_StorePixel (truncating, NaN-safe).
//
// destination may equal source: the source is read before anything is written.
inline void MP_FinishPixel(const uint16_t *source, MP_RGBf result, int method, float opacity, float w,
                           uint16_t *destination)
{
    const MP_RGBf a = MP_LoadPixel(source);
    if (!(w > 0.0f)) {
        MP_StorePixel(destination, a);
        return;
    }
    MP_RGBf c = MP_calcLayerMethodOpacity(method, a, result, opacity);
    if (w < 1.0f)
        c = MP_calcGeometryMethodBlend(a, c, w);
    MP_StorePixel(destination, c);
}

// ---------------------------------------------------------------------------
// The modes as the post-processing dock lists them.

struct MP_LayerMethodListEntry
{
    int method;         // mode number, 0..42
    const char *textId; // untranslated list text (UTF-8), the key of its translation
};

// All 43 modes in the dock's order (related modes next to each other, not by
// number); every mode appears exactly once.
extern const MP_LayerMethodListEntry MP_LayerMethodList[MP_LAYER_METHOD_COUNT];

// The list text of a mode number; null for a number outside 0..42.
const char *MP_LayerMethodTextId(int method);
