// Pictures for the exposure-series tests (see seriespictures.h).

#include "tests/support/seriespictures.h"

#include "engine/series/MP_calc_mtb.h"

#include <algorithm>
#include <cmath>

namespace testsupport {

namespace {

// Builds repeatable synthetic 16-bit colour scenes and derives darker, shifted, rotated and zoomed
// versions of them, plus a smoothed bitmap made by the MTB functions. One generator state, passed
// by reference, runs through a scene's noise lattices, shapes, edges and grain in turn, so the
// order of the draws is part of the result: an added or moved draw changes whatever is drawn after
// it. Rotation and zoom share one bilinear resampler and differ only in the map from output to
// source coordinates; the shift copies whole pixels.
uint32_t nextValue(uint32_t &state)
{
    state = state * 1664525u + 1013904223u;
    // With an odd factor and increment the lowest bit merely alternates; dropping eight bits keeps
    // such short cycles out of the values.
    return state >> 8;
}

// 0..1 from the generator.
double nextUnit(uint32_t &state) { return static_cast<double>(nextValue(state) & 0xFFFF) / 65535.0; }

// Value noise: a random lattice every `cell` pixels, interpolated smoothly.
class CValueNoise
{
public:
    // Two extra lattice points per axis cover the right and lower neighbours that at() reads:
    // width 100 with cell 16 gives 8 columns, and x = 99 reads columns 6 and 7.
    CValueNoise(int width, int height, int cell, uint32_t &state)
        : m_cell(cell), m_cols(width / cell + 2), m_rows(height / cell + 2),
          m_values(static_cast<size_t>(m_cols) * m_rows)
    {
        for (double &v : m_values)
            v = nextUnit(state);
    }

    double at(int x, int y) const
    {
        const double fx = static_cast<double>(x) / m_cell;
        const double fy = static_cast<double>(y) / m_cell;
        const int ix = static_cast<int>(fx);
        const int iy = static_cast<int>(fy);
        const double tx = smooth(fx - ix);
        const double ty = smooth(fy - iy);
        const double top = lattice(ix, iy) * (1 - tx) + lattice(ix + 1, iy) * tx;
        const double bottom = lattice(ix, iy + 1) * (1 - tx) + lattice(ix + 1, iy + 1) * tx;
        return top * (1 - ty) + bottom * ty;
    }

private:
    // The slope is 0 at t = 0 and t = 1, so neighbouring cells join without a crease.
    static double smooth(double t) { return t * t * (3 - 2 * t); }
    double lattice(int i, int j) const { return m_values[static_cast<size_t>(j) * m_cols + i]; }

    int m_cell;
    // m_cols and m_rows must stay declared before m_values, whose initializer uses them.
    int m_cols;
    int m_rows;
    std::vector<double> m_values;
};

// Bilinear sample of channel c at (x, y), coordinates clamped to the picture.
double sampleBilinear(const CPicture &p, double x, double y, int c)
{
    // Clamping first repeats the border outside the picture and makes the casts below round down,
    // as no negative value reaches them.
    x = std::clamp(x, 0.0, static_cast<double>(p.width - 1));
    y = std::clamp(y, 0.0, static_cast<double>(p.height - 1));
    const int x0 = static_cast<int>(x);
    const int y0 = static_cast<int>(y);
    // In the last column x1 falls back to x0, which keeps the read inside the picture; tx is 0
    // there.
    const int x1 = std::min(x0 + 1, p.width - 1);
    const int y1 = std::min(y0 + 1, p.height - 1);
    const double tx = x - x0;
    const double ty = y - y0;
    const double top = p.at(x0, y0, c) * (1 - tx) + p.at(x1, y0, c) * tx;
    const double bottom = p.at(x0, y1, c) * (1 - tx) + p.at(x1, y1, c) * tx;
    return top * (1 - ty) + bottom * ty;
}

// Resamples the picture: out(x, y) = source at sourceOf(x, y).
template <typename Map>
CPicture resampled(const CPicture &picture, Map sourceOf)
{
    // Walking the output and fetching from the source leaves no holes. Weighted means of 16-bit
    // values stay in the 16-bit range, so the rounded result fits.
    CPicture out(picture.width, picture.height);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            double sx = 0, sy = 0;
            sourceOf(x, y, sx, sy);
            for (int c = 0; c < 3; ++c)
                out.at(x, y, c) = static_cast<uint16_t>(std::lround(sampleBilinear(picture, sx, sy, c)));
        }
    return out;
}

} // namespace

CPicture SeriesScene(int width, int height, unsigned seed)
{
    uint32_t state = seed * 2654435761u + 12345u;
    const int coarseCell = std::max(8, std::min(width, height) / 6);
    const int fineCell = std::max(4, coarseCell / 4);
    const CValueNoise coarse(width, height, coarseCell, state);
    const CValueNoise fine(width, height, fineCell, state);

    // Brightness 0..1 from blobs and gradient, then shapes on top.
    std::vector<double> bright(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bright[static_cast<size_t>(y) * width + x] = 0.45 * coarse.at(x, y) + 0.25 * fine.at(x, y) +
                                                         0.15 * x / std::max(1, width) +
                                                         0.1 * y / std::max(1, height);

    const int minSide = std::max(1, std::min(width, height));
    // nextUnit can return exactly 1, so a position may equal the side; the loop bounds below then
    // clip the shape.
    auto pos = [&](int side) { return static_cast<int>(nextUnit(state) * side); };
    auto size = [&]() { return std::max(3, static_cast<int>((0.04 + 0.14 * nextUnit(state)) * minSide)); };

    for (int i = 0; i < 8; ++i) { // rectangles
        // Separate declarators are evaluated left to right, which fixes the order of the four
        // draws; as function arguments they would have no fixed order.
        const int x0 = pos(width), y0 = pos(height), w = size(), h = size();
        const double v = nextUnit(state);
        for (int y = y0; y < std::min(height, y0 + h); ++y)
            for (int x = x0; x < std::min(width, x0 + w); ++x)
                bright[static_cast<size_t>(y) * width + x] = v;
    }
    for (int i = 0; i < 8; ++i) { // discs
        const int cx = pos(width), cy = pos(height), r = size() / 2 + 2;
        const double v = nextUnit(state);
        for (int y = std::max(0, cy - r); y < std::min(height, cy + r + 1); ++y)
            for (int x = std::max(0, cx - r); x < std::min(width, cx + r + 1); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    bright[static_cast<size_t>(y) * width + x] = v;
    }
    // Edges add to the brightness where the shapes overwrite it, so they show across shapes too.
    // Three steps can add up to 0.6 either way, hence the clamp further down.
    for (int i = 0; i < 3; ++i) { // straight edges: a half-plane brightened or darkened
        const double a = nextUnit(state) * 6.283185307179586;
        const double px = pos(width), py = pos(height);
        const double step = nextUnit(state) > 0.5 ? 0.2 : -0.2;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if ((x - px) * std::cos(a) + (y - py) * std::sin(a) > 0)
                    bright[static_cast<size_t>(y) * width + x] += step;
    }

    CPicture picture(width, height);
    const double tint[3] = {1.0, 0.92, 0.8};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double b = std::clamp(bright[static_cast<size_t>(y) * width + x], 0.0, 1.0);
            // One draw per pixel, shared by the three channels: brightness grain of at most 0.005,
            // or 290 levels.
            const double grain = (nextUnit(state) - 0.5) * 0.01;
            for (int c = 0; c < 3; ++c) {
                // Values stay within 2000 to 60000, clear of both ends of the 16-bit range.
                // Brightness 0.5 without grain gives about 31000, 28680 and 25200.
                const double v = 2000.0 + 58000.0 * std::clamp(b * tint[c] + grain, 0.0, 1.0);
                picture.at(x, y, c) = static_cast<uint16_t>(v);
            }
        }
    return picture;
}

CPicture OneStopDarker(const CPicture &picture)
{
    CPicture out = picture;
    // Integer halving drops the remainder: 2001 becomes 1000.
    for (uint16_t &v : out.pixels)
        v = static_cast<uint16_t>(v / 2);
    return out;
}

// Positive dx and dy move the content right and down: with dx = 3, column 10 reads column 7, and
// columns 0 to 2 repeat column 0.
CPicture ShiftedPicture(const CPicture &picture, int dx, int dy)
{
    CPicture out(picture.width, picture.height);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const int sx = std::clamp(x - dx, 0, picture.width - 1);
            const int sy = std::clamp(y - dy, 0, picture.height - 1);
            for (int c = 0; c < 3; ++c)
                out.at(x, y, c) = picture.at(sx, sy, c);
        }
    return out;
}

CPicture RotatedPicture(const CPicture &picture, double angle, double cx, double cy)
{
    const double cs = std::cos(angle), sn = std::sin(angle);
    // This is the inverse rotation, from output back to source. At a quarter turn the pixel right
    // of the centre reads the one above it, so a positive angle turns the content clockwise on
    // screen.
    return resampled(picture, [&](int x, int y, double &sx, double &sy) {
        const double rx = x - cx, ry = y - cy;
        sx = cx + rx * cs + ry * sn;
        sy = cy - rx * sn + ry * cs;
    });
}

// A zoom above 1 enlarges: at 2, a pixel 10 to the right of the centre reads 5 to the right. The
// zoom must not be 0, as it is a divisor.
CPicture ZoomedPicture(const CPicture &picture, double zoom, double cx, double cy)
{
    return resampled(picture, [&](int x, int y, double &sx, double &sy) {
        sx = cx + (x - cx) / zoom;
        sy = cy + (y - cy) / zoom;
    });
}

std::vector<uint8_t> ReferenceBitmap(const CPicture &picture)
{
    const size_t n = static_cast<size_t>(picture.width) * picture.height;
    std::vector<uint8_t> bitmap(n), scratch(n);
    MP_convertToMTB(picture.data(), bitmap.data(), picture.width, picture.height, nullptr, nullptr, nullptr);
    // Smoothing works on the bitmap filled by the conversion, so it has to come second; scratch is
    // discarded afterwards.
    MP_smoothMTB(2, picture.width, picture.height, bitmap.data(), scratch.data());
    return bitmap;
}

} // namespace testsupport
