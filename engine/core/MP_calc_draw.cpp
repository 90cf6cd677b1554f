// Drawing primitives and the colour circle of the engine's control pictures.

#include "engine/core/MP_calc_draw.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_start.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>

namespace {

constexpr uint16_t kPointRing = 0x3FFF;
constexpr uint16_t kPointInside = 0xFFFF;
constexpr uint16_t kGridBorder = 0xBFFF;

inline size_t PixelIndex(int x, int y, int pitch)
{
    return static_cast<size_t>(y) * static_cast<size_t>(pitch) + static_cast<size_t>(x);
}

// A picture the primitives may draw into: present, not empty, and rows at
// least one picture row apart (a shorter pitch would run past the buffer).
inline bool Drawable(const void *picture, int width, int height, int pitch)
{
    return picture && width > 0 && height > 0 && pitch >= width;
}

inline float OpacityInRange(float opacity)
{
    if (!(opacity > 0.0f))
        return 0.0f;
    return opacity < 1.0f ? opacity : 1.0f;
}

// Walks the points of a line as the four line functions draw them:
// int(L) points at the centres of the unit steps (a zero-length line is one
// point), at most maxPoints of them, each coordinate truncated, and calls
// plot(x, y) for those inside width x height. Only the stretch of the line
// that can reach the picture is walked, so a line far longer than the
// picture (the picker extends its lines by 1,000 pixels) costs no more than
// one across it; the points themselves are computed exactly as for a walk
// from the start.
template <typename Plot>
void WalkLine(int width, int height, float x0, float y0, float x1, float y1, int64_t maxPoints, Plot plot)
{
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (!std::isfinite(length))
        return; // coordinates that are not numbers, or endless: nothing to draw
    if (length == 0.0f) {
        if (maxPoints < 1)
            return;
        const int x = MP_TruncToInt(x0);
        const int y = MP_TruncToInt(y0);
        if (x >= 0 && x < width && y >= 0 && y < height)
            plot(x, y);
        return;
    }
    // Beyond 2^53 points a float line has no meaningful positions left; the
    // bound keeps every count exact in double.
    constexpr float kMaxCount = 9007199254740992.0f;
    const int64_t count = std::min(length < kMaxCount ? static_cast<int64_t>(length) : int64_t{1} << 53, maxPoints);
    // Point i lies inside only when its coordinate is in (-1, size); bound i
    // by that in double with a margin wider than the rounding of the float
    // positions, then test every point exactly.
    double lo = 0.0;
    double hi = static_cast<double>(count);
    const double margin = 2.0 + hi * 1e-5;
    const auto bound = [&](double start, double step, int size) {
        if (step > 0.0) {
            lo = std::max(lo, (-1.0 - start) / step - 0.5 - margin);
            hi = std::min(hi, (size - start) / step - 0.5 + margin);
        } else if (step < 0.0) {
            lo = std::max(lo, (size - start) / step - 0.5 - margin);
            hi = std::min(hi, (-1.0 - start) / step - 0.5 + margin);
        }
    };
    bound(x0, static_cast<double>(dx) / length, width);
    bound(y0, static_cast<double>(dy) / length, height);
    if (!(lo < hi))
        return;
    const int64_t first = static_cast<int64_t>(std::ceil(lo));
    const int64_t end = std::min(count, static_cast<int64_t>(std::ceil(hi)));
    for (int64_t i = first; i < end; ++i) {
        const float step = static_cast<float>(i) + 0.5f;
        const int x = MP_TruncToInt(x0 + step * dx / length);
        const int y = MP_TruncToInt(y0 + step * dy / length);
        if (x >= 0 && x < width && y >= 0 && y < height)
            plot(x, y);
    }
}

constexpr int64_t kUnlimitedPoints = INT64_MAX;

inline void SetPixel(uint16_t *picture, size_t index, uint16_t r, uint16_t g, uint16_t b)
{
    uint16_t *p = picture + index * 3;
    p[0] = r;
    p[1] = g;
    p[2] = b;
}

} // namespace

// ---------------------------------------------------------------------------
// Points

void MP_paintPixel(int x, int y, int width, int height, int pitch, uint16_t *picture, uint16_t r, uint16_t g,
                   uint16_t b)
{
    if (!Drawable(picture, width, height, pitch))
        return;
    if (x < 0 || x >= width || y < 0 || y >= height)
        return;
    SetPixel(picture, PixelIndex(x, y, pitch), r, g, b);
}

namespace {

// Calls paint(x, y, value) for every pixel of the square of the given radius
// around (x, y) that lies in the picture, value being the ring or inside
// level. The centre is kept off the border first.
template <typename Paint>
void WalkSquare(int x, int y, int width, int height, int radius, Paint paint)
{
    x = std::max(std::min(x, width - 2), 1);
    y = std::max(std::min(y, height - 2), 1);
    if (radius < 0)
        return;
    // A radius beyond the picture covers all of it; the bound keeps x + radius
    // inside int.
    radius = std::min(radius, std::max(width, height) + 1);
    const int top = std::max(y - radius, 0);
    const int bottom = std::min(y + radius, height - 1);
    const int left = std::max(x - radius, 0);
    const int right = std::min(x + radius, width - 1);
    for (int row = top; row <= bottom; ++row) {
        const bool ringRow = row == y - radius || row == y + radius;
        for (int column = left; column <= right; ++column) {
            const bool ring = ringRow || column == x - radius || column == x + radius;
            paint(column, row, ring ? kPointRing : kPointInside);
        }
    }
}

} // namespace

void MP_paintPoint(int x, int y, int width, int height, int pitch, int radius, uint16_t *picture)
{
    if (!Drawable(picture, width, height, pitch))
        return;
    WalkSquare(x, y, width, height, radius, [&](int column, int row, uint16_t value) {
        SetPixel(picture, PixelIndex(column, row, pitch), value, value, value);
    });
}

void MP_paintPointOpacity(int x, int y, int width, int height, int pitch, int radius, float opacity,
                          uint16_t *picture)
{
    if (!Drawable(picture, width, height, pitch))
        return;
    const int o = static_cast<int>(OpacityInRange(opacity) * 256.0f);
    WalkSquare(x, y, width, height, radius, [&](int column, int row, uint16_t value) {
        uint16_t *p = picture + PixelIndex(column, row, pitch) * 3;
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<uint16_t>((o * value + (256 - o) * p[c]) >> 8);
    });
}

// ---------------------------------------------------------------------------
// Lines

int MP_lineToBuffer(uint16_t *picture, int width, int height, uint16_t r, uint16_t g, uint16_t b, float x0, float y0,
                    float x1, float y1)
{
    if (!picture)
        return -2;
    if (width <= 0 || height <= 0)
        return 0;
    WalkLine(width, height, x0, y0, x1, y1, kUnlimitedPoints,
             [&](int x, int y) { SetPixel(picture, PixelIndex(x, y, width), r, g, b); });
    return 0;
}

int MP_lineToBufferOpacity(uint16_t *picture, int width, int height, uint16_t r, uint16_t g, uint16_t b, float x0,
                           float y0, float x1, float y1, float opacity)
{
    if (!picture)
        return -2;
    if (width <= 0 || height <= 0)
        return 0;
    const float o = OpacityInRange(opacity);
    const float keep = 1.0f - o;
    const float value[3] = {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)};
    WalkLine(width, height, x0, y0, x1, y1, kUnlimitedPoints, [&](int x, int y) {
        uint16_t *p = picture + PixelIndex(x, y, width) * 3;
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<uint16_t>(static_cast<int>(p[c] * keep + value[c] * o));
    });
    return 0;
}

int MP_lineToBuffer3x3(uint16_t *picture, int width, int height, uint16_t r, uint16_t g, uint16_t b, float x0,
                       float y0, float x1, float y1)
{
    if (!picture)
        return -2;
    if (width <= 0 || height <= 0)
        return 0;
    WalkLine(width, height, x0, y0, x1, y1, kUnlimitedPoints, [&](int x, int y) {
        const int top = std::max(y - 1, 0);
        const int bottom = std::min(y + 1, height - 1);
        const int left = std::max(x - 1, 0);
        const int right = std::min(x + 1, width - 1);
        for (int row = top; row <= bottom; ++row)
            for (int column = left; column <= right; ++column)
                SetPixel(picture, PixelIndex(column, row, width), r, g, b);
    });
    return 0;
}

int MP_lineToArgbPitchBuffer(uint32_t *picture, int pitch, int width, int height, int r, int g, float x0, float y0,
                             float x1, float y1, int b)
{
    if (!picture)
        return -2;
    if (width <= 0 || height <= 0 || pitch < width)
        return 0;
    const uint32_t colour = 0xFF000000u | (static_cast<uint32_t>(std::clamp(r, 0, 255)) << 16) |
                            (static_cast<uint32_t>(std::clamp(g, 0, 255)) << 8) |
                            static_cast<uint32_t>(std::clamp(b, 0, 255));
    WalkLine(width, height, x0, y0, x1, y1, height, [&](int x, int y) { picture[PixelIndex(x, y, pitch)] = colour; });
    return 0;
}

// ---------------------------------------------------------------------------
// Dotted grid

void MP_UI_paintGrid(uint16_t *picture, int width, int height, int pitch, int divisions)
{
    if (!Drawable(picture, width, height, pitch) || divisions <= 0)
        return;
    const auto mark = [&](int x, int y, bool border) {
        uint16_t *p = picture + PixelIndex(x, y, pitch) * 3;
        for (int c = 0; c < 3; ++c)
            p[c] = border ? kGridBorder : static_cast<uint16_t>(static_cast<int>(p[c] * 0.5f + 24575.625f));
    };
    const float d = static_cast<float>(divisions);
    for (int64_t i = 0; i <= divisions; ++i) {
        const float step = static_cast<float>(i);
        // Held to the picture against the rounding of large division counts.
        const float lastRow = static_cast<float>(height - 1);
        const int row = std::clamp(static_cast<int>(lastRow - step * lastRow / d), 0, height - 1);
        const int column = std::clamp(static_cast<int>(step * static_cast<float>(width - 1) / d), 0, width - 1);
        const bool borderRow = row == 0 || row == height - 1;
        const bool borderColumn = column == 0 || column == width - 1;
        for (int x = 0; x < width; x += 2)
            mark(x, row, borderRow);
        for (int y = 0; y < height; y += 2)
            mark(column, y, borderColumn);
    }
}

// ---------------------------------------------------------------------------
// Colour circle

void MP_UI_PostoRGB(float *r, float *g, float *b, float x, float y)
{
    const float X = (x - 0.5f) * 2.0f;
    const float Y = (y - 0.5f) * 2.0f;
    const float radius = std::sqrt(X * X + Y * Y);
    float red = 0.0f, green = 0.0f, blue = 0.0f;
    if (radius <= 1.0f) { // also false for a position that is not a number
        // The angle in double precision, the degrees in single.
        const float angle = static_cast<float>(std::atan2(static_cast<double>(Y), static_cast<double>(X)));
        float hue = angle * 180.0f / std::numbers::pi_v<float> + 90.0f;
        if (hue < 0.0f)
            hue += 360.0f;
        else if (hue >= 360.0f)
            hue -= 360.0f;
        const float s = radius;
        const float v = 1.0f - radius;
        const float h6 = hue / 60.0f;
        const float sector = std::floor(h6);
        const float f = h6 - sector;
        const float p = v * (1.0f - s);
        const float q = v * (1.0f - s * f);
        const float t = v * (1.0f - (1.0f - f) * s);
        switch (static_cast<int>(sector) % 6) {
        case 0:
            red = v, green = t, blue = p;
            break;
        case 1:
            red = q, green = v, blue = p;
            break;
        case 2:
            red = p, green = v, blue = t;
            break;
        case 3:
            red = p, green = q, blue = v;
            break;
        case 4:
            red = t, green = p, blue = v;
            break;
        default:
            red = v, green = p, blue = q;
            break;
        }
    }
    if (r)
        *r = red;
    if (g)
        *g = green;
    if (b)
        *b = blue;
}

void MP_UI_RGBtoPos(float *x, float *y, float r, float g, float b)
{
    constexpr int kSteps = 256;
    float best = 100000000.0f;
    int bestColumn = kSteps / 2;
    int bestRow = kSteps / 2;
    const auto consider = [&](int column, int row) {
        float cr = 0.0f, cg = 0.0f, cb = 0.0f;
        MP_UI_PostoRGB(&cr, &cg, &cb, static_cast<float>(column) / kSteps, static_cast<float>(row) / kSteps);
        const float distance = (cr - r) * (cr - r) + (cg - g) * (cg - g) + (cb - b) * (cb - b);
        if (distance < best) {
            best = distance;
            bestColumn = column;
            bestRow = row;
        }
    };
    for (int row = 0; row < kSteps; row += 4)
        for (int column = 0; column < kSteps; column += 4)
            consider(column, row);
    const int coarseColumn = bestColumn;
    const int coarseRow = bestRow;
    for (int row = std::max(coarseRow - 4, 0); row <= std::min(coarseRow + 4, kSteps - 1); ++row)
        for (int column = std::max(coarseColumn - 4, 0); column <= std::min(coarseColumn + 4, kSteps - 1); ++column)
            consider(column, row);
    if (x)
        *x = static_cast<float>(bestColumn) / kSteps;
    if (y)
        *y = static_cast<float>(bestRow) / kSteps;
}

int MP_UI_argb_paintColorCircle(uint32_t *picture, int width, int height, int pitch)
{
    if (!picture)
        return -2;
    if (!Drawable(picture, width, height, pitch))
        return 0;
    for (int i = 0; i < height; ++i) {
        uint32_t *row = picture + PixelIndex(0, i, pitch);
        const float y = static_cast<float>(i) / static_cast<float>(height);
        for (int j = 0; j < width; ++j) {
            float r = 0.0f, g = 0.0f, b = 0.0f;
            MP_UI_PostoRGB(&r, &g, &b, static_cast<float>(j) / static_cast<float>(width), y);
            row[j] = 0xFF000000u | (static_cast<uint32_t>(static_cast<int>(255.0f * r)) << 16) |
                     (static_cast<uint32_t>(static_cast<int>(255.0f * g)) << 8) |
                     static_cast<uint32_t>(static_cast<int>(255.0f * b));
        }
    }
    return 0;
}

void MP_RegisterDrawServices()
{
    SEngineStartServices &services = MP_EngineStartServices();
    if (!services.PostoRGB)
        services.PostoRGB = MP_UI_PostoRGB;
}
