#include "engine/core/MP_calc_brush.h"

#include "engine/core/MP_calc_settings.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// Positions and radii beyond this cannot touch any map and would overflow
// the integer disc arithmetic.
constexpr float kLargestCoordinate = 1073741824.0f; // 2^30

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
    if (ix + r < 0 || iy + r < 0 || ix - r >= width || iy - r >= height)
        return;

    float s = std::isnan(strength) ? 0.0f : std::clamp(strength, -1.0f, 1.0f);
    if (radius > 0.0f)
        s /= radius * radius;
    const float scaled = s * 32767.0f;

    // Since r <= radius, (q - dx^2) * |scaled| never exceeds 32,767: the
    // increment always fits an int.
    const int64_t rowFirst = std::max<int64_t>(0, iy - r);
    const int64_t rowLast = std::min<int64_t>(iy + r, height - 1);
    for (int64_t py = rowFirst; py <= rowLast; ++py) {
        const int64_t dy = py - iy;
        const int64_t q = r * r - dy * dy;
        const int64_t c = static_cast<int64_t>(std::sqrt(static_cast<double>(q)));
        const int64_t colFirst = std::max<int64_t>(0, ix - c);
        const int64_t colLast = std::min<int64_t>(ix + c, width - 1);
        int16_t *row = map + static_cast<size_t>(py) * static_cast<size_t>(width);
        for (int64_t px = colFirst; px <= colLast; ++px) {
            const int64_t dx = px - ix;
            const int add = static_cast<int>(static_cast<float>(q - dx * dx) * scaled);
            row[px] = static_cast<int16_t>(std::clamp(row[px] + add, -32767, 32767));
        }
    }
}

void MP_UI_BrushPaint(int width, int height, int16_t *map, float x, float y, float radius, float strength)
{
    MP_BrushPaintType(width, height, map, x, y, radius, strength, MP_UI_GetBrushTypeMode());
}
