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

#include "engine/core/MP_calccl_pixel.h"

#include <cmath>

struct MP_HSV
{
    float h; // degrees, 0 to below 360
    float s;
    float v;
};

struct MP_HSVVariant
{
    // Replaces a chroma that is not above 0.
    float chromaFloor = 0.001f;
    // A black pixel (V = 0) gives H = S = V = 0 instead of the division by 0.
    bool blackIsZero = true;
    // V is held to 0..1 (channels of a result that left the range).
    bool clampValue = true;
};

inline MP_HSV MP_AnalyseHSV(MP_RGBf c, const MP_HSVVariant &variant = {})
{
    const float M = c.r >= c.g ? (c.r >= c.b ? c.r : c.b) : (c.g >= c.b ? c.g : c.b);
    const float m = c.r <= c.g ? (c.r <= c.b ? c.r : c.b) : (c.g <= c.b ? c.g : c.b);
    if (variant.blackIsZero && M == 0.0f)
        return MP_HSV{0.0f, 0.0f, 0.0f};
    float d = M - m;
    if (!(d > 0.0f))
        d = variant.chromaFloor;
    float h;
    if (c.r == M)
        h = 60.0f * ((c.g - c.b) / d);
    else if (c.g == M)
        h = 60.0f * ((c.b - c.r) / d + 2.0f);
    else
        h = 60.0f * ((c.r - c.g) / d + 4.0f);
    if (h < 0.0f)
        h += 360.0f;
    float v = M;
    if (variant.clampValue)
        v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    return MP_HSV{h, d / M, v};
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

// Rebuild from the hue as a sector position x = H / 60: sector floor(x),
// fraction x - floor(x). False (out untouched) for a position outside the
// six sectors, such as a hue that came to exactly 6 in float.
inline bool MP_RebuildHSVSectors(float x, float s, float v, MP_RGBf *out)
{
    const float sector = std::floor(x);
    const float f = x - sector;
    const float P = v * (1.0f - s);
    const float Q = v * (1.0f - s * f);
    const float T = v * (1.0f - s * (1.0f - f));
    if (!(sector >= 0.0f && sector <= 5.0f))
        return false;
    switch (static_cast<int>(sector)) {
    case 0:
        *out = MP_RGBf{v, T, P};
        break;
    case 1:
        *out = MP_RGBf{Q, v, P};
        break;
    case 2:
        *out = MP_RGBf{P, v, T};
        break;
    case 3:
        *out = MP_RGBf{P, Q, v};
        break;
    case 4:
        *out = MP_RGBf{T, P, v};
        break;
    default:
        *out = MP_RGBf{v, P, Q};
        break;
    }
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
