/*
 * Moves pictures between files and a flat top-down 16-bit RGB buffer, and computes such buffers
 * for tests and measurements. Loading narrows the many FreeImage pixel types down to three
 * conversion routes, while saving copies row by row into a FreeImage bitmap and reduces it to 8
 * bits if the format demands it. The two generators work in floating point and clamp before they
 * store. The functions share no state; a picture passes between them only as an SToolPicture,
 * whose buffer must hold width x height x 3 values.
 */
#include "tools/imagefile.h"

#include "engine/core/MP_calc_freeimage.h"
#include "engine/core/MP_calc_utils.h"

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <random>

bool LoadToolPicture(const char *path, SToolPicture &picture)
{
    // The file's content decides the format, and its name is asked only when the content is not
    // recognised.
    FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path, 0);
    if (format == FIF_UNKNOWN)
        format = FreeImage_GetFIFFromFilename(path);
    if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format))
        return false;
    FIBITMAP *bitmap = FreeImage_Load(format, path, 0);
    if (!bitmap)
        return false;

    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(bitmap);
    const unsigned bpp = FreeImage_GetBPP(bitmap);
    // Palette, grey and other layouts are not direct; they become RGB16 here and then take the
    // first case of the switch below.
    const bool direct = type == FIT_RGB16 || type == FIT_RGBF || (type == FIT_BITMAP && (bpp == 24 || bpp == 32));
    if (!direct) {
        FIBITMAP *converted = FreeImage_ConvertToRGB16(bitmap);
        // The source bitmap is released before the result is checked, so a failed conversion leaks
        // nothing.
        FreeImage_Unload(bitmap);
        if (!converted)
            return false;
        bitmap = converted;
    }

    picture.width = static_cast<int>(FreeImage_GetWidth(bitmap));
    picture.height = static_cast<int>(FreeImage_GetHeight(bitmap));
    // The caller's picture is overwritten from here on, so after a failed conversion it has the
    // new size although the function returns false.
    picture.pixels.assign(static_cast<size_t>(picture.width) * picture.height * 3, 0);
    const int pitch = static_cast<int>(FreeImage_GetPitch(bitmap));
    int result = -1;
    // The type is asked again because the bitmap may have been replaced by its RGB16 conversion.
    switch (FreeImage_GetImageType(bitmap)) {
    case FIT_RGB16:
        result = MP_own_FreeImage_fromrgb16(picture.width, picture.height, bitmap, pitch, picture.pixels.data());
        break;
    case FIT_RGBF:
        result = MP_own_FreeImage_fromrgbf(picture.width, picture.height, bitmap, pitch, picture.pixels.data());
        break;
    default:
        result = MP_own_FreeImage_frombitmap(picture.width, picture.height, bitmap, pitch, picture.pixels.data());
        break;
    }
    FreeImage_Unload(bitmap);
    return result == 0;
}

bool SaveToolPicture(const char *path, const SToolPicture &picture, int flags)
{
    // Only the name can tell the format here, as the file need not exist yet.
    const FREE_IMAGE_FORMAT format = FreeImage_GetFIFFromFilename(path);
    if (format == FIF_UNKNOWN || picture.width < 1 || picture.height < 1)
        return false;
    FIBITMAP *bitmap = FreeImage_AllocateT(FIT_RGB16, picture.width, picture.height);
    if (!bitmap)
        return false;
    // FreeImage keeps the bottom row first.
    for (int y = 0; y < picture.height; ++y) {
        auto *line = reinterpret_cast<FIRGB16 *>(FreeImage_GetScanLine(bitmap, picture.height - 1 - y));
        const uint16_t *row = picture.pixels.data() + static_cast<size_t>(y) * picture.width * 3;
        for (int x = 0; x < picture.width; ++x) {
            line[x].red = row[3 * x];
            line[x].green = row[3 * x + 1];
            line[x].blue = row[3 * x + 2];
        }
    }
    // The check comes after the copy, so both depths share one filling loop and the 8-bit bitmap
    // is derived from the 16-bit one.
    if (!FreeImage_FIFSupportsExportType(format, FIT_RGB16)) {
        FIBITMAP *eight = FreeImage_ConvertTo24Bits(bitmap);
        FreeImage_Unload(bitmap);
        if (!eight)
            return false;
        bitmap = eight;
    }
    const bool saved = FreeImage_Save(format, bitmap, path, flags);
    FreeImage_Unload(bitmap);
    return saved;
}

SToolPicture MakeToolTestPicture(int width, int height)
{
    SToolPicture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(static_cast<size_t>(width) * height * 3);
    int seed = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float fx = static_cast<float>(x) / width;
            const float fy = static_cast<float>(y) / height;
            const float detail = 0.08f * std::sin(fx * 180.0f) * std::sin(fy * 120.0f);
            // Without noise the values stay between 0.07 and 0.83: the bases span 0.15 to 0.75 and
            // the detail adds at most 0.08 either way.
            const float base[3] = {0.15f + 0.6f * fx, 0.2f + 0.5f * fy, 0.7f - 0.5f * fx * fy};
            for (int c = 0; c < 3; ++c) {
                const float noise = static_cast<float>(MP_RandomStep(&seed) - 16384) / 16384.0f * 0.02f;
                // Clamping also keeps the cast below defined, since a negative float has no
                // uint16_t value.
                const float v = std::clamp(base[c] + detail + noise, 0.0f, 1.0f);
                picture.pixels[(static_cast<size_t>(y) * width + x) * 3 + c] = static_cast<uint16_t>(v * 65535.0f);
            }
        }
    }
    return picture;
}

SToolPicture MakeToolPhoto(const SToolPicture &picture, int width, int height)
{
    SToolPicture out;
    // A source one pixel wide would give a crop height of 1 * 2 / 3 = 0 and leave nothing to
    // sample. Refused sizes return an empty picture of 0 x 0.
    if (picture.width < 2 || picture.height < 2 || width < 1 || height < 1)
        return out;
    // Centre crop to 3:2.
    int cw = picture.width, ch = picture.height;
    // Cross-multiplying compares the ratios without fractions. 1920 x 1080 gives 3840 > 3240, so
    // the width is cut to 1620 and x0 becomes 150; 4000 x 3000 keeps its width and is cut to 2666
    // rows.
    if (cw * 2 > ch * 3)
        cw = ch * 3 / 2;
    else
        ch = cw * 2 / 3;
    const int x0 = (picture.width - cw) / 2;
    const int y0 = (picture.height - ch) / 2;
    // Coordinates count from the crop's corner. Clamping repeats the crop's edge pixels, so
    // samples beyond it never read the picture outside the crop.
    auto at = [&](int x, int y, int c) {
        x = std::clamp(x, 0, cw - 1);
        y = std::clamp(y, 0, ch - 1);
        return static_cast<double>(
            picture.pixels[(static_cast<size_t>(y0 + y) * static_cast<size_t>(picture.width) + (x0 + x)) * 3 + c]);
    };
    out.width = width;
    out.height = height;
    out.pixels.resize(static_cast<size_t>(width) * height * 3);
    const double sx = static_cast<double>(cw) / width;
    const double sy = static_cast<double>(ch) / height;
    // The noise is drawn once per channel value in loop order, so reordering the loops changes the
    // picture even with the same seed.
    std::mt19937 random(20261216u);
    std::normal_distribution<double> noise(0.0, 262.0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                double v = 0.0;
                // If even one direction grows, both are interpolated. At equal size each footprint
                // is exactly one pixel and the average returns it unchanged.
                if (sx >= 1.0 && sy >= 1.0) {
                    // Area average over the footprint [x sx, (x + 1) sx) x [y sy, (y + 1) sy).
                    const double fx0 = x * sx, fx1 = (x + 1) * sx, fy0 = y * sy, fy1 = (y + 1) * sy;
                    double sum = 0.0, weight = 0.0;
                    // Border pixels count by the part that is covered: with sx = 1.5 and x = 1 the
                    // footprint is 1.5 to 3.0, so column 1 weighs 0.5 and column 2 weighs 1.
                    for (int iy = static_cast<int>(fy0); iy < static_cast<int>(std::ceil(fy1)); ++iy) {
                        const double wy = std::min(fy1, iy + 1.0) - std::max(fy0, static_cast<double>(iy));
                        for (int ix = static_cast<int>(fx0); ix < static_cast<int>(std::ceil(fx1)); ++ix) {
                            const double wx = std::min(fx1, ix + 1.0) - std::max(fx0, static_cast<double>(ix));
                            sum += wx * wy * at(ix, iy, c);
                            weight += wx * wy;
                        }
                    }
                    v = sum / weight;
                } else {
                    // The halves align pixel centres instead of corners. With sx = 0.5 and x = 0,
                    // fx is -0.25, which floor takes to -1 with ax = 0.75; a plain cast would give
                    // 0 and a negative ax.
                    const double fx = (x + 0.5) * sx - 0.5, fy = (y + 0.5) * sy - 0.5;
                    const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
                    const double ax = fx - ix, ay = fy - iy;
                    v = (1 - ay) * ((1 - ax) * at(ix, iy, c) + ax * at(ix + 1, iy, c))
                      + ay * ((1 - ax) * at(ix, iy + 1, c) + ax * at(ix + 1, iy + 1, c));
                }
                // Noise is added after the resampling, which would otherwise average it away.
                v += noise(random);
                out.pixels[(static_cast<size_t>(y) * width + x) * 3 + c] =
                    static_cast<uint16_t>(std::clamp(v + 0.5, 0.0, 65535.0));
            }
        }
    }
    return out;
}
