#pragma once
// Pixels as the operators' full tasks see them: a 16-bit channel v enters as
// v * (1/65535) in single precision, and a result c leaves as int(65535 * c),
// truncated. Every operator stores through MP_StoreChannel, so a NaN or an
// out-of-range value from a blend can never reach the integer conversion.

#include "engine/core/MP_params.h"

#include <cstdint>

struct MP_RGBf
{
    float r;
    float g;
    float b;
};

constexpr float MP_INV65535 = 1.0f / 65535.0f;

inline MP_RGBf MP_LoadPixel(const uint16_t *pixel)
{
    return MP_RGBf{static_cast<float>(pixel[0]) * MP_INV65535, static_cast<float>(pixel[1]) * MP_INV65535,
                   static_cast<float>(pixel[2]) * MP_INV65535};
}

// NaN becomes 0; values are clamped to 0..1 before the truncating conversion.
inline uint16_t MP_StoreChannel(float c)
{
    if (!(c > 0.0f)) // also true for NaN
        return 0;
    if (c >= 1.0f)
        return 65535;
    return static_cast<uint16_t>(static_cast<int>(65535.0f * c));
}

// A result on the 0..65535 scale as a 16-bit level: truncated, held to the
// range so that a damaged setting cannot wrap around, and 0 for a value that
// is not a number.
inline uint16_t MP_StoreLevel(float v)
{
    if (!(v > 0.0f))
        return 0;
    if (v >= 65535.0f)
        return 65535;
    return static_cast<uint16_t>(static_cast<int>(v));
}

inline void MP_StorePixel(uint16_t *pixel, MP_RGBf c)
{
    pixel[0] = MP_StoreChannel(c.r);
    pixel[1] = MP_StoreChannel(c.g);
    pixel[2] = MP_StoreChannel(c.b);
}

// A pixel that an operator leaves as it is (outside every region shape) is
// still written through the output conversion: trunc(65535 * v / 65535).
inline void MP_WriteSourcePixel(const uint16_t *source, uint16_t *destination)
{
    MP_StorePixel(destination, MP_LoadPixel(source));
}

// Copies a pixel's three channels exactly (no output conversion); source
// and destination may be the same pixel.
inline void MP_CopyPixel(const uint16_t *source, uint16_t *destination)
{
    const uint16_t r = source[0], g = source[1], b = source[2];
    destination[0] = r;
    destination[1] = g;
    destination[2] = b;
}

// Luminance of a colour with the record's weights lumr, lumg, lumb.
inline float MP_PixelLuminance(const MP_Params *p, MP_RGBf c) { return p->lumr * c.r + p->lumg * c.g + p->lumb * c.b; }

// Mixes a blended result b into the source a by the region-shape weight w.
inline MP_RGBf MP_calcGeometryMethodBlend(MP_RGBf a, MP_RGBf b, float w)
{
    const float v = 1.0f - w;
    return MP_RGBf{b.r * w + a.r * v, b.g * w + a.g * v, b.b * w + a.b * v};
}
