/*
 * Paints and smooths round dabs on signed 16-bit maps and keeps one cursor picture for the GUI.
 * Both kinds of dab refuse unusable input first, truncate centre and radius to whole pixels, then
 * walk the disc row by row within the map. Painting adds to the map in place, while smoothing
 * blurs a copied window and blends it back, so pixels already changed never feed the mean. The
 * cursor picture and the values it was built from sit in one static object, shared without a lock
 * by the functions that build, read and release it.
 */
#include "engine/core/MP_calc_brush.h"

#include "engine/core/MP_calc_blur.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_spmask.h"
#include "engine/core/MP_calc_start.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_params.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// Positions and radii beyond this cannot touch any map and would overflow
// the integer disc arithmetic.
constexpr float kLargestCoordinate = 1073741824.0f; // 2^30

// At the limit r * r is 2^60, which int64_t still holds. A negative radius passes this test and is
// stopped by the callers' r < 1 checks.
bool Usable(float v) { return std::isfinite(v) && std::fabs(v) <= kLargestCoordinate; }

} // namespace

void MP_BrushPaintType(int width, int height, int16_t *map, float x, float y, float radius, float strength,
                       int /*brushType*/)
{
    if (!map || width <= 0 || height <= 0 || !Usable(x) || !Usable(y) || !Usable(radius))
        return;

    const int64_t ix = static_cast<int64_t>(x);
    const int64_t iy = static_cast<int64_t>(y);
    const int64_t r = static_cast<int64_t>(radius);
    // A disc of radius 0 adds 0 everywhere; returning early also keeps a tiny
    // radius from dividing the strength into infinity.
    if (r < 1)
        return;
    // The clipped loops below would write nothing for such a dab anyway; this saves walking its
    // rows.
    if (ix + r < 0 || iy + r < 0 || ix - r >= width || iy - r >= height)
        return;

    // NaN is replaced before the clamp, because std::clamp passes it through and converting it to
    // int further down would be undefined.
    float s = std::isnan(strength) ? 0.0f : std::clamp(strength, -1.0f, 1.0f);
    if (radius > 0.0f)
        s /= radius * radius;
    // Height per unit of (r^2 - d^2): radius 10 and strength 0.5 give 163.835, so the centre gains
    // 100 x 163.835 = 16,383 and a pixel 5 columns away gains 75 x 163.835 = 12,287.
    const float scaled = s * 32767.0f;

    // Since r <= radius, (q - dx^2) * |scaled| never exceeds 32,767: the
    // increment always fits an int.
    const int64_t rowFirst = std::max<int64_t>(0, iy - r);
    const int64_t rowLast = std::min<int64_t>(iy + r, height - 1);
    for (int64_t py = rowFirst; py <= rowLast; ++py) {
        const int64_t dy = py - iy;
        const int64_t q = r * r - dy * dy;
        // Half-width of the disc in this row: with r = 5 and dy = 3, q is 16 and c is 4.
        const int64_t c = static_cast<int64_t>(std::sqrt(static_cast<double>(q)));
        const int64_t colFirst = std::max<int64_t>(0, ix - c);
        const int64_t colLast = std::min<int64_t>(ix + c, width - 1);
        int16_t *row = map + static_cast<size_t>(py) * static_cast<size_t>(width);
        for (int64_t px = colFirst; px <= colLast; ++px) {
            const int64_t dx = px - ix;
            const int add = static_cast<int>(static_cast<float>(q - dx * dx) * scaled);
            // The sum is clamped as an int before it is narrowed, so a strong stroke saturates
            // instead of wrapping. The increment was truncated towards zero, so a dab too weak to
            // add one whole unit leaves the pixel as it is.
            row[px] = static_cast<int16_t>(std::clamp(row[px] + add, -32767, 32767));
        }
    }
}

void MP_UI_BrushPaint(int width, int height, int16_t *map, float x, float y, float radius, float strength)
{
    MP_BrushPaintType(width, height, map, x, y, radius, strength, MP_UI_GetBrushTypeMode());
}

// ---------------------------------------------------------------------------
// Smoothing dab

void MP_UI_BrushSmooth(int width, int height, int16_t *map, float x, float y, float radius)
{
    if (!map || width <= 0 || height <= 0 || !Usable(x) || !Usable(y) || !Usable(radius))
        return;
    const int64_t ix = static_cast<int64_t>(x), iy = static_cast<int64_t>(y);
    const int64_t r = static_cast<int64_t>(radius);
    // The upper limit keeps n at 131,140 or less, so it fits the int sizes the blur takes.
    if (r < 1 || r > 65535)
        return;
    // Equal to the blur radius. The window covers offsets -r - 35 to r + 34, so each pixel at
    // offsets -r to r - 1 has its whole 71 x 71 box inside and the blur's own edge handling never
    // reaches it. Change margin and blur radius together.
    constexpr int64_t margin = 35;
    const int64_t n = 2 * r + 2 * margin;
    MP_Buffer<int16_t> window = MP_MallocArray<int16_t>(static_cast<size_t>(n * n));
    MP_Buffer<int16_t> blurred = MP_MallocArray<int16_t>(static_cast<size_t>(n * n));
    if (!window || !blurred)
        return;
    const bool panorama = MP_UI_GetPainterPanoramaMode() == 1;
    for (int64_t i = 0; i < n; ++i) {
        const int64_t row = std::clamp<int64_t>(iy - r - margin + i, 0, height - 1);
        const int16_t *src = map + static_cast<size_t>(row) * static_cast<size_t>(width);
        int16_t *out = window.get() + static_cast<size_t>(i * n);
        for (int64_t j = 0; j < n; ++j) {
            int64_t col = ix - r - margin + j;
            // The remainder of a negative column is negative, hence the second step: column -3 in
            // a map 100 wide becomes 97.
            col = panorama ? ((col % width) + width) % width : std::clamp<int64_t>(col, 0, width - 1);
            out[j] = src[col];
        }
    }
    MP_Params params;
    MP_ClearParams(&params);
    params.p[0][0] = static_cast<float>(margin);
    params.p[1][0] = 1.0f;
    // The map has not been touched yet, so a failed blur leaves it unchanged.
    if (MP_BlurSignedShortBuffer(static_cast<int>(n), static_cast<int>(n), window.get(), blurred.get(), 2, 2,
                                 &params) != 0)
        return;
    const float r2 = radius * radius;
    const int64_t rowFirst = std::clamp<int64_t>(iy - r, 0, height - 1);
    // Exclusive end. A dab wholly above the map gets 0 for both limits and one wholly below gets
    // height - 1 for both, so the loop is empty without a test of its own.
    const int64_t rowEnd = std::clamp<int64_t>(iy + r, 0, height - 1);
    for (int64_t py = rowFirst; py < rowEnd; ++py) {
        const int64_t dy = py - iy;
        const int64_t q = r * r - dy * dy;
        const int64_t c = static_cast<int64_t>(std::sqrt(static_cast<double>(std::max<int64_t>(q, 0))));
        const int64_t colFirst = std::clamp<int64_t>(ix - c, 0, width - 1);
        const int64_t colEnd = std::clamp<int64_t>(ix + c, 0, width - 1);
        int16_t *row = map + static_cast<size_t>(py) * static_cast<size_t>(width);
        const int16_t *b = blurred.get() + static_cast<size_t>((py - iy + r + margin) * n);
        for (int64_t px = colFirst; px < colEnd; ++px) {
            const int64_t dx = px - ix;
            // Blend weight between 0 and 1, so the mix stays within the 16-bit range. The
            // numerator uses the truncated radius and r2 the float one: radius 10.5 gives 100 /
            // 110.25, about 0.91, at the centre.
            const float H = static_cast<float>(q - dx * dx) / r2;
            const float m = static_cast<float>(row[px]);
            row[px] = static_cast<int16_t>(m * (1.0f - H) + static_cast<float>(b[px - ix + r + margin]) * H);
        }
    }
}

// ---------------------------------------------------------------------------
// Brush cursor

namespace {

struct SBrushCursor
{
    MP_Buffer<uint32_t> buffer;
    int sx = 0, sy = 0;
    int type = -1;
    int red = 0, green = 0, blue = 0;
    float opacity = 0.0f;
};
SBrushCursor &Cursor()
{
    static SBrushCursor cursor;
    return cursor;
}

} // namespace

void MP_UI_BrushGenerateToBuffer(int width, int height, int red, int green, int blue, float opacity)
{
    SBrushCursor &k = Cursor();
    const int type = MP_UI_GetBrushTypeMode();
    // The buffer is part of the test, so a call after a failed allocation tries again even with
    // the same values.
    if (k.buffer && k.sx == width && k.sy == height && k.type == type && k.red == red && k.green == green &&
        k.blue == blue && k.opacity == opacity)
        return;
    // Ends the life of a pointer handed out earlier by MP_UI_GetBrushBuffer. The new size is
    // stored even when no picture follows, so readers must test the pointer and not the size.
    k.buffer.reset();
    k.sx = width;
    k.sy = height;
    k.type = type;
    k.red = red;
    k.green = green;
    k.blue = blue;
    k.opacity = opacity;
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535)
        return;
    k.buffer = MP_MallocArray<uint32_t>(static_cast<size_t>(width) * static_cast<size_t>(height));
    if (!k.buffer)
        return;
    const float M = static_cast<float>(std::max(width, height));
    const float R2 = (M / 2.0f) * (M / 2.0f);
    const uint32_t colour = (static_cast<uint32_t>(red & 0xFF) << 16) | (static_cast<uint32_t>(green & 0xFF) << 8) |
                            static_cast<uint32_t>(blue & 0xFF);
    for (int j = 0; j < height; ++j) {
        uint32_t *row = k.buffer.get() + static_cast<size_t>(j) * static_cast<size_t>(width);
        for (int i = 0; i < width; ++i) {
            const float dx = static_cast<float>(width) / 2.0f - static_cast<float>(i);
            const float dy = static_cast<float>(height) / 2.0f - static_cast<float>(j);
            const float d2 = dx * dx + dy * dy;
            if (d2 >= R2) {
                row[i] = 0;
                continue;
            }
            // t grows with the square of the distance: at the centre t = 0 and a = 31, at half the
            // radius t = 63 and a = 24, and near the rim a is held at 1 so the whole disc stays
            // visible at opacity 1.
            const int t = static_cast<int>((1.0f - (R2 - d2) / R2) * 255.0f);
            int a = (255 - t) >> 3;
            if (a <= 0)
                a = 1;
            // A negative or NaN opacity fails the comparison and gives alpha 0. The colour is
            // stored as given, not multiplied by alpha.
            const float scaled = static_cast<float>(a) * opacity;
            const int alpha = scaled > 0.0f ? std::min(255, static_cast<int>(scaled)) : 0;
            row[i] = (static_cast<uint32_t>(alpha) << 24) | colour;
        }
    }
}

const uint32_t *MP_UI_GetBrushBuffer() { return Cursor().buffer.get(); }
int MP_UI_GetBrushBufferWidth() { return Cursor().sx; }
int MP_UI_GetBrushBufferHeight() { return Cursor().sy; }

void MP_UI_ReleaseBrushBuffer()
{
    SBrushCursor &k = Cursor();
    k.buffer.reset();
    k.type = -1;
}

void MP_RegisterBrushServices()
{
    SEngineStartServices &services = MP_EngineStartServices();
    if (!services.ReleaseBrushBuffer)
        services.ReleaseBrushBuffer = MP_UI_ReleaseBrushBuffer;
    if (!services.ReleaseCreateMaskBuffer)
        services.ReleaseCreateMaskBuffer = MP_UI_ReleaseCreateMaskBuffer;
}
