#include "model/exposure.h"

#include "engine/core/MP_calc_freeimage.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calccl_pixel.h"

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>

namespace
{

// FreeImage keeps scan line 0 at the bottom; the working picture starts with
// the top row.
uint16_t *DestinationRow(uint16_t *destination, unsigned width, unsigned height, unsigned scanline)
{
    return destination + static_cast<size_t>(height - 1 - scanline) * width * 3;
}

// Whether the pixels of a standard bitmap are 3 or 4 bytes in FreeImage's
// red, green, blue order. FreeImage_GetColorType is not asked: for 32-bit
// bitmaps it scans every pixel's alpha only to tell RGB from RGBA, which
// makes no difference here. 16-bit bitmaps (555/565) report themselves as
// RGB too, but pack a pixel into two bytes, so they must be widened first.
bool HasDirectColourBytes(FIBITMAP *bitmap)
{
    switch (FreeImage_GetBPP(bitmap)) {
    case 24:
        return true;
    case 32: {
        const FIICCPROFILE *profile = FreeImage_GetICCProfile(bitmap);
        return !(profile && (profile->flags & FIICC_COLOR_IS_CMYK));
    }
    default:
        return false;
    }
}

void ConvertDirectColour(FIBITMAP *bitmap, unsigned width, unsigned height, uint16_t *destination, bool threaded)
{
    if (threaded) {
        MP_own_FreeImage_frombitmap(static_cast<int>(width), static_cast<int>(height), bitmap,
                                    static_cast<int>(FreeImage_GetPitch(bitmap)), destination);
        return;
    }
    const unsigned step = FreeImage_GetLine(bitmap) / width;
    for (unsigned y = 0; y < height; ++y) {
        const BYTE *s = FreeImage_GetScanLine(bitmap, static_cast<int>(y));
        uint16_t *d = DestinationRow(destination, width, height, y);
        for (unsigned x = 0; x < width; ++x, s += step, d += 3) {
            d[0] = static_cast<uint16_t>(s[FI_RGBA_RED] << 8);
            d[1] = static_cast<uint16_t>(s[FI_RGBA_GREEN] << 8);
            d[2] = static_cast<uint16_t>(s[FI_RGBA_BLUE] << 8);
        }
    }
}

void ConvertStandardBitmap(FIBITMAP *bitmap, unsigned width, unsigned height, uint16_t *destination, bool threaded)
{
    if (HasDirectColourBytes(bitmap)) {
        ConvertDirectColour(bitmap, width, height, destination, threaded);
        return;
    }
    // The caller's bitmap stays as it is; a copy carries the widened pixels.
    FIBITMAP *copy = FreeImage_ConvertTo24Bits(bitmap);
    if (!copy)
        return;
    if (FreeImage_GetWidth(copy) == width && FreeImage_GetHeight(copy) == height && FreeImage_GetBPP(copy) == 24)
        ConvertDirectColour(copy, width, height, destination, threaded);
    FreeImage_Unload(copy);
}

void ConvertGrey16(FIBITMAP *bitmap, unsigned width, unsigned height, uint16_t *destination)
{
    for (unsigned y = 0; y < height; ++y) {
        const auto *s = reinterpret_cast<const uint16_t *>(FreeImage_GetScanLine(bitmap, static_cast<int>(y)));
        uint16_t *d = DestinationRow(destination, width, height, y);
        for (unsigned x = 0; x < width; ++x, d += 3)
            d[0] = d[1] = d[2] = s[x];
    }
}

void ConvertRGB16(FIBITMAP *bitmap, unsigned width, unsigned height, uint16_t *destination, bool threaded)
{
    if (threaded) {
        MP_own_FreeImage_fromrgb16(static_cast<int>(width), static_cast<int>(height), bitmap,
                                   static_cast<int>(FreeImage_GetPitch(bitmap)), destination);
        return;
    }
    for (unsigned y = 0; y < height; ++y) {
        const auto *s = reinterpret_cast<const FIRGB16 *>(FreeImage_GetScanLine(bitmap, static_cast<int>(y)));
        uint16_t *d = DestinationRow(destination, width, height, y);
        for (unsigned x = 0; x < width; ++x, d += 3) {
            d[0] = s[x].red;
            d[1] = s[x].green;
            d[2] = s[x].blue;
        }
    }
}

void ConvertRGBA16(FIBITMAP *bitmap, unsigned width, unsigned height, uint16_t *destination)
{
    for (unsigned y = 0; y < height; ++y) {
        const auto *s = reinterpret_cast<const FIRGBA16 *>(FreeImage_GetScanLine(bitmap, static_cast<int>(y)));
        uint16_t *d = DestinationRow(destination, width, height, y);
        for (unsigned x = 0; x < width; ++x, d += 3) {
            d[0] = s[x].red;
            d[1] = s[x].green;
            d[2] = s[x].blue;
        }
    }
}

void ConvertRGBF(FIBITMAP *bitmap, unsigned width, unsigned height, uint16_t *destination, bool threaded)
{
    std::printf("Image Type: FIT_RGBF - MT: %d\r\n", threaded ? 1 : 0);
    if (threaded) {
        MP_own_FreeImage_fromrgbf(static_cast<int>(width), static_cast<int>(height), bitmap,
                                  static_cast<int>(FreeImage_GetPitch(bitmap)), destination);
        return;
    }
    // The small embedded previews are display-referred already: 1.0 is white.
    const float exponent = 1.0f / MP_UI_GetHDRGammaValue();
    for (unsigned y = 0; y < height; ++y) {
        const auto *s = reinterpret_cast<const FIRGBF *>(FreeImage_GetScanLine(bitmap, static_cast<int>(y)));
        uint16_t *d = DestinationRow(destination, width, height, y);
        for (unsigned x = 0; x < width; ++x, d += 3) {
            d[0] = MP_StoreChannel(std::pow(s[x].red, exponent));
            d[1] = MP_StoreChannel(std::pow(s[x].green, exponent));
            d[2] = MP_StoreChannel(std::pow(s[x].blue, exponent));
        }
    }
}

// Float grey (Stride 1, Channels 1) and RGBA float (Stride 4, Channels 3):
// the samples are stretched from their own minimum to their maximum and bent
// by the HDR gamma. Cleans the bitmap the way the RGB float conversion does,
// so that a NaN or an infinity from a float file can neither blacken nor
// whiten the whole picture: negative values and NaN become 0, +Inf becomes
// the brightest finite sample.
template <unsigned Stride, unsigned Channels>
void CompressFloat(FIBITMAP *bitmap, unsigned width, unsigned height, uint16_t *destination)
{
    constexpr float infinity = std::numeric_limits<float>::infinity();
    float minimum = 100000000.0f;
    float maximum = 0.0f;
    bool infinite = false;
    for (unsigned y = 0; y < height; ++y) {
        auto *s = reinterpret_cast<float *>(FreeImage_GetScanLine(bitmap, static_cast<int>(y)));
        for (unsigned x = 0; x < width; ++x, s += Stride) {
            for (unsigned c = 0; c < Channels; ++c) {
                float &v = s[c];
                if (v == infinity) {
                    infinite = true;
                    continue;
                }
                if (!(v >= 0.0f))
                    v = 0.0f;
                minimum = std::min(minimum, v);
                maximum = std::max(maximum, v);
            }
        }
    }
    if (infinite) {
        minimum = std::min(minimum, maximum);
        for (unsigned y = 0; y < height; ++y) {
            auto *s = reinterpret_cast<float *>(FreeImage_GetScanLine(bitmap, static_cast<int>(y)));
            for (unsigned x = 0; x < width; ++x, s += Stride)
                for (unsigned c = 0; c < Channels; ++c)
                    if (s[c] == infinity)
                        s[c] = maximum;
        }
    }

    float range;
    if (maximum <= minimum) {
        range = 0.001f;
        maximum = minimum + 0.001f;
    } else {
        range = maximum - minimum;
    }
    // Wide ranges get a flatter curve so that a few very bright highlights do
    // not leave everything else black. Below a range of 1 the term would turn
    // small or negative (or NaN) and darken, whiten or blank the picture, so
    // narrow ranges are only stretched.
    const float add = range > 1.0f ? std::log(std::log(range) + 1.0f) : 0.0f;
    std::printf("Min: %f | Max: %f -> add: %f\r\n", static_cast<double>(minimum), static_cast<double>(maximum),
                static_cast<double>(add));
    const float exponent = 1.0f / (MP_UI_GetHDRGammaValue() + add);
    const float scale = 1.0f / range;

    for (unsigned y = 0; y < height; ++y) {
        const auto *s = reinterpret_cast<const float *>(FreeImage_GetScanLine(bitmap, static_cast<int>(y)));
        uint16_t *d = DestinationRow(destination, width, height, y);
        for (unsigned x = 0; x < width; ++x, s += Stride, d += 3) {
            if constexpr (Channels == 1) {
                d[0] = d[1] = d[2] = MP_StoreChannel(std::pow((s[0] - minimum) * scale, exponent));
            } else {
                for (unsigned c = 0; c < 3; ++c)
                    d[c] = MP_StoreChannel(std::pow((s[c] - minimum) * scale, exponent));
            }
        }
    }
}

} // namespace

void CExposure::own_FreeImage_ConvertToRGB16(FIBITMAP *bitmap, uint16_t *destination, bool threaded)
{
    if (!bitmap || !destination || !FreeImage_HasPixels(bitmap))
        return;
    const unsigned width = FreeImage_GetWidth(bitmap);
    const unsigned height = FreeImage_GetHeight(bitmap);
    if (width == 0 || height == 0)
        return;

    switch (FreeImage_GetImageType(bitmap)) {
    case FIT_BITMAP:
        MP_UI_SetLoadedIsHDRMode(0);
        ConvertStandardBitmap(bitmap, width, height, destination, threaded);
        break;
    case FIT_UINT16:
        MP_UI_SetLoadedIsHDRMode(0);
        ConvertGrey16(bitmap, width, height, destination);
        break;
    case FIT_FLOAT:
        MP_UI_SetLoadedIsHDRMode(1);
        CompressFloat<1, 1>(bitmap, width, height, destination);
        break;
    case FIT_RGB16:
        MP_UI_SetLoadedIsHDRMode(0);
        ConvertRGB16(bitmap, width, height, destination, threaded);
        break;
    case FIT_RGBA16:
        MP_UI_SetLoadedIsHDRMode(0);
        ConvertRGBA16(bitmap, width, height, destination);
        break;
    case FIT_RGBF:
        MP_UI_SetLoadedIsHDRMode(1);
        ConvertRGBF(bitmap, width, height, destination, threaded);
        break;
    case FIT_RGBAF:
        MP_UI_SetLoadedIsHDRMode(1);
        CompressFloat<4, 3>(bitmap, width, height, destination);
        break;
    default:
        // Signed and 32-bit integers, double and complex pictures are not
        // photographs the program reads.
        break;
    }
}
