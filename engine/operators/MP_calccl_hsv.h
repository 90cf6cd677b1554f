#pragma once
// Hue, saturation and value of the colour and effect operators: one analysis
// and one rebuild, with the variants the operators differ in as parameters.
//
// Analysis: value V = the largest channel, chroma = largest minus smallest,
// replaced by a floor (0.001) when not above 0, so that a grey pixel has the
// hue of red and saturation floor / V instead of a division by zero. The hue
// sector is found by testing red, then green, then blue for the largest
// channel (a tie goes to the first); the hue is in degrees, 0 to below 360.
// Rebuild: six sectors of 60 degrees, sector = floor(H x 0.016666666).
// Everything is single precision in the order written here.

#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calccl_pixel.h"

#include <cmath>

// Everything below is written once for T = float (one pixel) and T = MP_v8f
// (eight pixels): every lane performs the scalar operations in the same
// order, so both give the same bits.
template <typename T>
struct MP_HSVOf
{
    T h; // degrees, 0 to below 360
    T s;
    T v;
};
using MP_HSV = MP_HSVOf<float>;

struct MP_HSVVariant
{
    // Replaces a chroma that is not above 0.
    float chromaFloor = 0.001f;
    // A black pixel (V = 0) gives H = S = V = 0 instead of the division by 0.
    bool blackIsZero = true;
    // V is held to 0..1 (channels of a result that left the range).
    bool clampValue = true;
    // A pixel with equal channels has saturation 0: the floor then only
    // divides the hue's zero difference, so a grey has no colour that a
    // hue control could act on.
    bool greyIsUnsaturated = false;
};

template <typename T>
inline MP_HSVOf<T> MP_AnalyseHSVOf(T r, T g, T b, const MP_HSVVariant &variant = {})
{
    const T zero = MP_Splat<T>(0.0f);
    const T M = r >= g ? (r >= b ? r : b) : (g >= b ? g : b);
    const T m = r <= g ? (r <= b ? r : b) : (g <= b ? g : b);
    const T chroma = M - m;
    const T d = chroma > 0.0f ? chroma : MP_Splat<T>(variant.chromaFloor);
    // One division for the three sectors: the offset 0 of red can only turn
    // a -0 into +0, which every later step treats alike.
    const auto isR = r == M;
    const auto isG = g == M;
    const T n = isR ? g - b : (isG ? b - r : r - g);
    const T offset = isR ? zero : (isG ? MP_Splat<T>(2.0f) : MP_Splat<T>(4.0f));
    T h = 60.0f * (n / d + offset);
    h = h < 0.0f ? h + 360.0f : h;
    T s = d / M;
    if (variant.greyIsUnsaturated)
        s = chroma > 0.0f ? s : zero;
    T v = M;
    if (variant.clampValue)
        v = v < 0.0f ? zero : (v > 1.0f ? MP_Splat<T>(1.0f) : v);
    if (variant.blackIsZero) {
        const auto black = M == 0.0f;
        h = black ? zero : h;
        s = black ? zero : s;
        v = black ? zero : v;
    }
    return MP_HSVOf<T>{h, s, v};
}

inline MP_HSV MP_AnalyseHSV(MP_RGBf c, const MP_HSVVariant &variant = {})
{
    return MP_AnalyseHSVOf(c.r, c.g, c.b, variant);
}

namespace mp_hsv {

inline float floorLanes(float x) { return std::floor(x); }
// Positions far outside the six sectors need no exact floor, only one
// outside 0..5: they are held to -1..7 first (NaN to -1).
inline MP_v8f floorLanes(MP_v8f x)
{
    x = x > -1.0f ? x : MP_Splat<MP_v8f>(-1.0f);
    x = x < 7.0f ? x : MP_Splat<MP_v8f>(7.0f);
    const MP_v8f t = __builtin_convertvector(__builtin_convertvector(x, MP_v8i), MP_v8f);
    return t > x ? t - 1.0f : t;
}

} // namespace mp_hsv

// Rebuild from the hue as a sector position x = H / 60: sector floor(x),
// fraction x - floor(x), into r, g, b. A pixel (lane) whose position lies
// outside the six sectors keeps r, g, b as they are.
template <typename T>
inline void MP_RebuildHSVSectorsOf(T x, T s, T v, T &r, T &g, T &b)
{
    const T sector = mp_hsv::floorLanes(x);
    const T f = x - sector;
    const T P = v * (1.0f - s);
    const T Q = v * (1.0f - s * f);
    const T U = v * (1.0f - s * (1.0f - f));
    const auto inside = (sector >= 0.0f) & (sector <= 5.0f);
    // (v, U, P), (Q, v, P), (P, v, U), (P, Q, v), (U, P, v), (v, P, Q) for sectors 0 to 5.
    T R = sector == 1.0f ? Q : (sector == 4.0f ? U : v);
    R = (sector == 2.0f) | (sector == 3.0f) ? P : R;
    T G = sector == 0.0f ? U : (sector == 3.0f ? Q : v);
    G = (sector == 4.0f) | (sector == 5.0f) ? P : G;
    T B = sector == 2.0f ? U : (sector == 5.0f ? Q : v);
    B = (sector == 0.0f) | (sector == 1.0f) ? P : B;
    r = inside ? R : r;
    g = inside ? G : g;
    b = inside ? B : b;
}

// Brings a hue into 0 to below 360: 360 is added while it is negative, then
// subtracted while it is 360 or more (a hue that is not finite gives 0).
inline float MP_WrapHue(float h)
{
    if (!std::isfinite(h))
        return 0.0f;
    // Hues of a few turns are stepped as the operators' formulas say; a
    // damaged one far out is reduced first, so the loops stay short.
    if (std::fabs(h) > 36000.0f)
        h = std::fmod(h, 360.0f);
    while (h < 0.0f)
        h += 360.0f;
    while (h >= 360.0f)
        h -= 360.0f;
    return h;
}

// The same for one pixel: false (out untouched) for a position outside the
// six sectors, such as a hue that came to exactly 6 in float.
inline bool MP_RebuildHSVSectors(float x, float s, float v, MP_RGBf *out)
{
    const float sector = std::floor(x);
    if (!(sector >= 0.0f && sector <= 5.0f))
        return false;
    MP_RebuildHSVSectorsOf(x, s, v, out->r, out->g, out->b);
    return true;
}

// Rebuild from degrees: sector position H x 0.016666666; a hue of 360 or more
// (only reached by rounding) counts as the last sector.
inline MP_RGBf MP_RebuildHSV(MP_HSV c)
{
    MP_RGBf out{c.v, c.v, c.v};
    if (!MP_RebuildHSVSectors(c.h * 0.016666666f, c.s, c.v, &out))
        MP_RebuildHSVSectors(c.h * 0.016666666f >= 6.0f ? 5.9999995f : 0.0f, c.s, c.v, &out);
    return out;
}
