// Stencil copy, forbidden discs and the colour-direction table of the search.

#include "engine/core/MP_calc_stencil.h"

#include "engine/core/MP_calc_start.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

int32_t MP_stencil_rgb[32 * 32 * 32];

void MP_StencilSetupTables()
{
    for (int i = 0; i < 32; ++i)
        for (int j = 0; j < 32; ++j)
            for (int k = 0; k < 32; ++k) {
                const float r = static_cast<float>(i) * 0.03125f;
                const float g = static_cast<float>(j) * 0.03125f;
                const float b = static_cast<float>(k) * 0.03125f;
                const float f = 1.0f / (std::sqrt(r * r + g * g + b * b) + 0.001f);
                MP_stencil_rgb[i * 1024 + j * 32 + k] = (static_cast<int>(f * r * 255.0f) << 16)
                                                      + (static_cast<int>(f * g * 255.0f) << 8)
                                                      + static_cast<int>(f * b * 255.0f);
            }
}

bool MP_StencilRadiusUsable(float radius) { return std::isfinite(radius) && radius <= MP_STENCIL_RADIUS_LIMIT; }

namespace {

bool InUnitRange(float v) { return v >= 0.0f && v <= 1.0f; } // false for NaN

// The range of offsets d from -n to n for which both c + d and s + d lie in
// 0..size-1; first > last when there is none.
void OverlapRange(int n, int c, int s, int size, int *first, int *last)
{
    *first = std::max({-n, -c, -s});
    *last = std::min({n, size - 1 - c, size - 1 - s});
}

} // namespace

int MP_UI_StencilCopy(int width, int height, uint16_t *target, const uint16_t *source, float dstX, float dstY,
                      float radius, float srcX, float srcY)
{
    if (!target || !source)
        return -2;
    // A radius or a position no picture can hold (not finite, or far off
    // the picture) changes nothing; it would only make the loops undefined.
    const auto nearPicture = [](float v) { return std::fabs(v) <= 2.0f; }; // false for NaN
    if (width <= 0 || height <= 0 || !MP_StencilRadiusUsable(radius) || !nearPicture(dstX) || !nearPicture(dstY)
        || !nearPicture(srcX) || !nearPicture(srcY))
        return 0;
    const int cx = static_cast<int>(static_cast<float>(width) * dstX);
    const int cy = static_cast<int>(static_cast<float>(height) * dstY);
    const int sx = static_cast<int>(static_cast<float>(width) * srcX);
    const int sy = static_cast<int>(static_cast<float>(height) * srcY);
    const float R = static_cast<float>(std::min(width, height)) * radius;
    float R2 = 0.000001f;
    float inverse = 999999.875f;
    if (R > 0.0f) {
        R2 = R * R;
        inverse = (1.0f / R) * (1.0f / R);
    }
    const int n = R > 0.0f ? static_cast<int>(R) : 0;

    // Pairs with a partner outside the picture are skipped; the loops visit
    // the remaining ones in the same order, rows from the top, so that an
    // in-place copy reads the same values.
    int y0 = 0, y1 = 0, x0 = 0, x1 = 0;
    OverlapRange(n, cy, sy, height, &y0, &y1);
    OverlapRange(n, cx, sx, width, &x0, &x1);
    for (int dy = y0; dy <= y1; ++dy) {
        uint16_t *t = target + (static_cast<size_t>(cy + dy) * width + (cx + x0)) * 3;
        const uint16_t *s = source + (static_cast<size_t>(sy + dy) * width + (sx + x0)) * 3;
        for (int dx = x0; dx <= x1; ++dx, t += 3, s += 3) {
            const float d2 = static_cast<float>(dx * dx + dy * dy);
            if (!(d2 < R2))
                continue;
            const float q = d2 * inverse;
            const int w = static_cast<int>((1.0f - q * q) * 4096.0f);
            const int r = (t[0] * (4096 - w) + s[0] * w) >> 12;
            const int g = (t[1] * (4096 - w) + s[1] * w) >> 12;
            const int b = (t[2] * (4096 - w) + s[2] * w) >> 12;
            t[0] = static_cast<uint16_t>(r);
            t[1] = static_cast<uint16_t>(g);
            t[2] = static_cast<uint16_t>(b);
        }
    }
    return 0;
}

void MP_UI_StencilCopyAll(int count, const float *dstX, const float *dstY, const float *radius, const float *srcX,
                          const float *srcY, int width, int height, uint16_t *target, const uint16_t *source)
{
    if (!dstX || !dstY || !radius || !srcX || !srcY || count <= 0)
        return;
    count = std::min(count, MP_STENCIL_MAX);
    for (int i = 0; i < count; ++i) {
        if (!InUnitRange(dstX[i]) || !InUnitRange(dstY[i]) || !InUnitRange(srcX[i]) || !InUnitRange(srcY[i]))
            continue;
        if (!MP_StencilRadiusUsable(radius[i]))
            continue;
        MP_UI_StencilCopy(width, height, target, source, dstX[i], dstY[i], radius[i], srcX[i], srcY[i]);
    }
}

int MP_StencilSetForbidden(int width, int height, uint8_t *mask, float x, float y, float radius)
{
    if (!mask)
        return -2;
    if (width <= 0 || height <= 0 || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(radius))
        return 0;
    const float fx = static_cast<float>(width) * x;
    const float fy = static_cast<float>(height) * y;
    // Centres far off the picture mark nothing; keep the conversions defined.
    const float reach = static_cast<float>(std::max(width, height)) * (1.0f + std::fabs(radius)) + 1.0f;
    if (std::fabs(fx) > 2.0f * reach || std::fabs(fy) > 2.0f * reach)
        return 0;
    const int cx = static_cast<int>(fx);
    const int cy = static_cast<int>(fy);
    const float R = static_cast<float>(std::min(width, height)) * radius;
    const float R2 = R > 0.0f ? R * R : 0.000001f;
    // Only rows and columns of the picture can be marked; the circle is
    // never wider than the picture's longer side for that purpose.
    const int n = R > 0.0f ? static_cast<int>(std::min(R, static_cast<float>(std::max(width, height)) * 2.0f)) : 0;
    const int yFirst = std::max(-n, -cy), yLast = std::min(n, height - 1 - cy);
    const int xFirst = std::max(-n, -cx), xLast = std::min(n, width - 1 - cx);
    for (int dy = yFirst; dy <= yLast; ++dy) {
        const float limit = R2 - static_cast<float>(dy * dy);
        uint8_t *row = mask + static_cast<size_t>(cy + dy) * width;
        for (int dx = xFirst; dx <= xLast; ++dx)
            if (static_cast<float>(dx * dx) < limit)
                row[cx + dx] = 1;
    }
    return 0;
}

void MP_RegisterStencilServices()
{
    SEngineStartServices &services = MP_EngineStartServices();
    if (!services.StencilSetupTables)
        services.StencilSetupTables = MP_StencilSetupTables;
}
