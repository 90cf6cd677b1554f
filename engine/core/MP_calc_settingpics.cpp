// Setting pictures of the docks and option windows.

#include "engine/core/MP_calc_settingpics.h"

#include "engine/core/MP_calc_draw.h"
#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_sigmoid.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;
constexpr uint32_t kDarkGrey = 0xFF2E2E2Eu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kGridGrey = 0xFF808080u;
// Plain RGB without alpha, like the other colours the style field returns.
constexpr int kNoStyleColour = 0x5F5F5F;

// Precondition of the drawing loops: a pitch of at least the width keeps rows from overlapping,
// and the positive sizes make the divisions by width and height valid.
inline bool Drawable(const uint32_t *target, int width, int height, int pitch)
{
    return target && width > 0 && height > 0 && pitch >= width;
}

// Pitch counts pixels, not bytes. The product is formed in size_t so that large pictures do not
// overflow int.
inline uint32_t *RowOf(uint32_t *target, int row, int pitch)
{
    return target + static_cast<size_t>(row) * static_cast<size_t>(pitch);
}

inline uint32_t Grey(int level)
{
    const auto v = static_cast<uint32_t>(std::clamp(level, 0, 255));
    return kOpaque | v << 16 | v << 8 | v;
}

// Channels are fractions of 1, truncated and not rounded: 0.5 becomes 127. Values outside 0..1 are
// held to 0 or 255.
inline uint32_t Pack(float r, float g, float b)
{
    const auto byte = [](float v) { return static_cast<uint32_t>(std::clamp(MP_TruncToInt(255.0f * v), 0, 255)); };
    return kOpaque | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Each channel halved (the low bit dropped), opaque.
inline uint32_t HalfDim(uint32_t pixel) { return kOpaque | ((pixel >> 1) & 0x7F7F7Fu); }

// Each channel the sum of the halves of the pixel's and the line colour's.
inline uint32_t HalfBlend(uint32_t pixel, uint32_t line)
{
    // The mask removes the bit each channel's shift drops into its neighbour. Two halves sum to at
    // most 254, so no channel carries into the next: 0xFF with 0x80 gives 127 + 64 = 191.
    return kOpaque | (((pixel >> 1) & 0x7F7F7Fu) + ((line >> 1) & 0x7F7F7Fu));
}

inline uint32_t Opaque(int rgb) { return kOpaque | (static_cast<uint32_t>(rgb) & 0xFFFFFFu); }

// ---------------------------------------------------------------------------
// Style colour field

// Channel keys at the seven hue positions, in 1/256.
constexpr float kStyleKeys[3][7] = {
    {100, 100, 54, 54, 54, 100, 100},
    {54, 100, 100, 100, 54, 54, 54},
    {54, 54, 54, 100, 100, 100, 54},
};

// Colour of one field pixel, used both for painting and for the search by colour, so the two
// agree. Columns run through the hues, and rows fade from the pure key colour at the top towards
// an even grey of 0.4 at the bottom. At width 600, column 50 of row 0 lies midway between the
// first two keys: green is 77 / 256.
void StyleFieldColour(int column, int row, int width, int height, bool bright, float channels[3])
{
    const float u = static_cast<float>(column) / static_cast<float>(width) * 6.0f;
    // The limit of 5 keeps k + 1 inside the seven keys. The last key equals the first, so the hues
    // close into a circle.
    const int k = std::clamp(static_cast<int>(u), 0, 5);
    const float f = u - static_cast<float>(k);
    const float down = static_cast<float>(row) / static_cast<float>(height);
    const float t = 1.0f - down;
    const float o = down * 0.4f;
    for (int c = 0; c < 3; ++c) {
        float value = (kStyleKeys[c][k] * (1.0f - f) + kStyleKeys[c][k + 1] * f) / 256.0f * t + o;
        // Even brightened, a channel reaches at most 0.4 * 1.9 = 0.76, so no hue is clipped.
        if (bright)
            value *= 1.9f;
        channels[c] = value;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Radar magnifier

int MP_UI_argb_clearRadarCompare(uint32_t *target, int width, int height, int pitch)
{
    if (!target)
        return -2;
    if (!Drawable(target, width, height, pitch))
        return 0;
    const uint32_t background = Opaque(MP_UI_GetBackgroundColor());
    const uint32_t line = Opaque(MP_UI_GetLineColor(2));
    for (int row = 0; row < height; ++row) {
        uint32_t *p = RowOf(target, row, pitch);
        std::fill(p, p + width, background);
        // The same half mix that paintRadarCompare uses for its centre column, so the line stays
        // in place when the picture comes and goes.
        p[width / 2] = HalfBlend(background, line);
    }
    return 0;
}

// Draws the magnified window of both pictures, then its decorations on top. Mode 0 shows one
// continuous window, before in the left half and after in the right; mode 1 shows the same section
// twice, side by side. Any other mode draws no picture, and the border and line are laid over what
// the target already holds.
int MP_UI_argb_paintRadarCompare(uint32_t *target, int width, int height, int pitch, int pictureWidth,
                                 int pictureHeight, float x, float y, const uint16_t *before, const uint16_t *after,
                                 int mode, bool frame)
{
    if (!target)
        return -2;
    if (!Drawable(target, width, height, pitch))
        return 0;

    // A picture without pixels shows black, as every pixel outside it does.
    if (pictureWidth <= 0 || pictureHeight <= 0) {
        pictureWidth = pictureHeight = 0;
        before = after = nullptr;
    }
    if (mode == 0 || mode == 1) {
        // The window's first row and column, held inside the picture where it
        // is larger than the view, else at its start.
        int top = MP_TruncToInt(static_cast<float>(pictureHeight) * y - static_cast<float>(height / 2));
        // The order of the limits matters: 1000 rows in a 200-row view at y = 0.95 start at 850,
        // held to 800; with only 100 rows the first limit gives -100, and the outer one brings it
        // back to 0.
        top = std::max(std::min(top, pictureHeight - height), 0);
        // In mode 1 each half is a window of its own, so span and centring offset are halved. At
        // width 400 and x = 0.5 of 2000 columns, mode 0 starts at 800 and mode 1 at 900, where
        // view columns 0 and 200 both read column 900.
        const int viewSpan = mode == 0 ? width : width / 2;
        const int offset = mode == 0 ? width / 2 : width / 4;
        int left = MP_TruncToInt(static_cast<float>(pictureWidth) * x - static_cast<float>(offset));
        left = std::max(std::min(left, pictureWidth - viewSpan), 0);

        const int half = width / 2;
        for (int row = 0; row < height; ++row) {
            uint32_t *p = RowOf(target, row, pitch);
            const int sy = top + row;
            const bool rowInside = sy >= 0 && sy < pictureHeight;
            for (int j = 0; j < width; ++j) {
                const bool leftHalf = j < half;
                const uint16_t *source = leftHalf ? before : after;
                const int sx = left + (mode == 0 || leftHalf ? j : j - half);
                // Covers a picture smaller than the view, a missing picture and, in mode 1 with an
                // odd width, the extra column of the right half, which can lie just past the
                // picture's edge.
                if (!source || !rowInside || sx < 0 || sx >= pictureWidth) {
                    p[j] = kOpaque;
                    continue;
                }
                const size_t index = static_cast<size_t>(sy) * static_cast<size_t>(pictureWidth) + sx;
                const uint16_t *s = source + index * 3;
                p[j] = kOpaque | static_cast<uint32_t>(s[0] >> 8) << 16 | static_cast<uint32_t>(s[1] >> 8) << 8 |
                       static_cast<uint32_t>(s[2] >> 8);
            }
        }
    }

    // Dimmed border (the corners twice) and the marked centre column.
    for (int row = 0; row < height; ++row) {
        uint32_t *p = RowOf(target, row, pitch);
        p[0] = HalfDim(p[0]);
        p[width - 1] = HalfDim(p[width - 1]);
    }
    for (const int row : {0, height - 1}) {
        uint32_t *p = RowOf(target, row, pitch);
        for (int j = 0; j < width; ++j)
            p[j] = HalfDim(p[j]);
    }
    const uint32_t line = Opaque(MP_UI_GetLineColor(2));
    for (int row = 0; row < height; ++row) {
        uint32_t *p = RowOf(target, row, pitch);
        // Blended after the dimming, so where the line crosses the border it mixes with the
        // already darkened pixels.
        p[width / 2] = HalfBlend(p[width / 2], line);
    }

    if (frame) {
        const uint32_t dash = Opaque(MP_UI_GetLineColor(3));
        for (int row = 0; row < height; ++row) {
            uint32_t *p = RowOf(target, row, pitch);
            // The frame is three pixels thick on every side and comes last, so its dashes cover
            // border and centre line.
            const bool edgeRow = row < 3 || row > height - 4;
            for (int j = 0; j < width; ++j) {
                const bool edge = edgeRow || j < 3 || j >= width - 3;
                // Diagonal dashes: sums of row and column from 0 to 3 are painted, 4 to 7 left
                // alone, and so on.
                if (edge && ((row + j) & 4) == 0)
                    p[j] = dash;
            }
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Style colour field

int MP_UI_paintStyleColorSelect(uint32_t *target, int width, int height, int pitch, bool bright, float x, float y)
{
    if (!target || height <= 0)
        return kNoStyleColour;
    if (!Drawable(target, width, height, pitch))
        return kNoStyleColour;

    // The whole field is repainted on each call, which also removes the marker of an earlier
    // position.
    for (int row = 0; row < height; ++row) {
        uint32_t *p = RowOf(target, row, pitch);
        for (int column = 0; column < width; ++column) {
            float c[3];
            StyleFieldColour(column, row, width, height, bright, c);
            p[column] = Pack(c[0], c[1], c[2]);
        }
    }

    if (std::isnan(x) || std::isnan(y))
        return kNoStyleColour; // a position that is not a number lies nowhere: no marker
    const int cx = MP_TruncToInt(x * static_cast<float>(width));
    const int cy = MP_TruncToInt(y * static_cast<float>(height));
    const bool inside = cx >= 0 && cx < width && cy >= 0 && cy < height;
    // Read before the marker is drawn; afterwards this pixel would hold the marker's own colour.
    const int result = inside ? static_cast<int>(RowOf(target, cy, pitch)[cx] & 0xFFFFFFu) : kNoStyleColour;
    // The marker reaches three pixels from its centre, so a centre just outside the field still
    // shows part of it, although the result is then kNoStyleColour.
    if (cx < -3 || cx > width + 2 || cy < -3 || cy > height + 2)
        return result; // the marker lies wholly outside

    for (int dy = -3; dy <= 3; ++dy) {
        const int row = cy + dy;
        if (row < 0 || row >= height)
            continue;
        uint32_t *p = RowOf(target, row, pitch);
        for (int dx = -3; dx <= 3; ++dx) {
            const int column = cx + dx;
            if (column < 0 || column >= width)
                continue;
            // A 7 x 7 square with a dark outline and a light middle stays visible on any field
            // colour.
            const bool ring = dy == -3 || dy == 3 || dx == -3 || dx == 3;
            p[column] = ring ? 0xFF191919u : 0xFFE5E5E5u;
        }
    }
    return result;
}

// Inverse of the colour field: tries every pixel and returns the nearest one as fractions of width
// and height, the form MP_UI_paintStyleColorSelect takes. The bright flag must match the painted
// field. The cost grows with the area, and an empty field gives the centre.
void MP_UI_getStyleColorSelectPos(int width, int height, int colour, bool bright, float *x, float *y)
{
    if (!x || !y)
        return;
    const float wanted[3] = {static_cast<float>((colour >> 16) & 0xFF) / 256.0f,
                             static_cast<float>((colour >> 8) & 0xFF) / 256.0f,
                             static_cast<float>(colour & 0xFF) / 256.0f};
    // Larger than any possible distance, so the first pixel always replaces it.
    float best = 100.0f;
    float bestX = 0.5f;
    float bestY = 0.5f;
    if (width > 0 && height > 0) {
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                float c[3];
                StyleFieldColour(column, row, width, height, bright, c);
                const float distance =
                    std::fabs(c[0] - wanted[0]) + std::fabs(c[1] - wanted[1]) + std::fabs(c[2] - wanted[2]);
                // Strictly smaller, so among equal matches the topmost row wins, and within it the
                // leftmost column.
                if (distance < best) {
                    best = distance;
                    bestX = static_cast<float>(column) / static_cast<float>(width);
                    bestY = static_cast<float>(row) / static_cast<float>(height);
                }
            }
        }
    }
    *x = bestX;
    *y = bestY;
}

// ---------------------------------------------------------------------------
// Colour temperature

float MP_UI_paintColorTemperatur(uint32_t *target, int width, int height, int pitch, float first, float last,
                                 float position)
{
    if (!target)
        return -2.0f;
    // Worked out before the size check, so a target that cannot be drawn still yields the
    // temperature: 2000 to 10000 at 0.25 gives 4000. Positions outside 0..1 are extrapolated.
    const float result = first + (last - first) * position;
    if (!Drawable(target, width, height, pitch))
        return result;

    // Every row is the same: draw the first, then copy it.
    uint32_t *strip = target;
    // A marker left of the strip (the negative temperature of automatic
    // white balance) marks no column; one right of it the last.
    const int marker = std::min(MP_TruncToInt(static_cast<float>(width) * position), width - 1);
    const bool marked = marker >= 0;
    for (int j = 0; j < width; ++j) {
        float rgb[3] = {0.0f, 0.0f, 0.0f};
        MP_UI_GetRGBFromTemperatur(&rgb[0], &rgb[1], &rgb[2],
                                   first + static_cast<float>(j) / static_cast<float>(width) * (last - first));
        // The marker column is inverted; the two columns left of it are averaged with 0.7 and the
        // two right of it with 0.3, so a channel of 0.5 becomes 0.6 and 0.4 and the marker stands
        // out like a raised edge.
        if (marked && j == marker) {
            for (float &v : rgb)
                v = 1.0f - v;
        } else if (marked && j >= marker - 2 && j < marker) {
            for (float &v : rgb)
                v = (0.7f + v) * 0.5f;
        } else if (marked && j > marker && j <= marker + 2) {
            for (float &v : rgb)
                v = (0.3f + v) * 0.5f;
        }
        strip[j] = Pack(rgb[0], rgb[1], rgb[2]);
    }
    // Copies only width pixels, so the padding up to the pitch is left alone.
    for (int row = 1; row < height; ++row)
        std::memcpy(RowOf(target, row, pitch), strip, static_cast<size_t>(width) * sizeof(uint32_t));
    return result;
}

// ---------------------------------------------------------------------------
// Option pictures

int MP_UI_argb_paintColorCircleGreyscale(uint32_t *target, int width, int height, int pitch, float red, float green,
                                         float blue)
{
    if (!target)
        return -2;
    if (!Drawable(target, width, height, pitch))
        return 0;
    for (int i = 0; i < height; ++i) {
        uint32_t *p = RowOf(target, i, pitch);
        const float y = static_cast<float>(i) / static_cast<float>(height);
        for (int j = 0; j < width; ++j) {
            float r = 0.0f, g = 0.0f, b = 0.0f;
            MP_UI_PostoRGB(&r, &g, &b, static_cast<float>(j) / static_cast<float>(width), y);
            // The weights need not add up to 1: Grey holds sums above white or below black.
            p[j] = Grey(MP_TruncToInt((red * r + green * g + blue * b) * 255.0f));
        }
    }
    return 0;
}

// Draws the shape as one centred white run per row, with both axes on top. Exponent 1 gives an
// ellipse, 2 a rhombus, and values towards 0 approach the full rectangle.
int MP_UI_argb_paintSuperquadricKernel(uint32_t *target, int width, int height, int pitch, float exponent)
{
    if (!target)
        return -2;
    if (!Drawable(target, width, height, pitch))
        return 0;
    const int cx = width / 2;
    const int cy = height / 2;
    // An exponent of 0 or below (or not a number) is the limit of the
    // shape: the full rectangle.
    const bool rectangle = !(exponent > 0.0f);
    for (int i = 0; i < height; ++i) {
        uint32_t *p = RowOf(target, i, pitch);
        std::fill(p, p + width, kDarkGrey);
        // Distance from the middle row, 0 to 1. A picture one row high has cy = 0 and would divide
        // by zero.
        const float d = cy > 0 ? static_cast<float>(std::abs(i - cy)) / static_cast<float>(cy) : 0.0f;
        float shape = 1.0f;
        if (!rectangle) {
            // For exponent 1 this is the square root of 1 - d * d: d = 0.6 leaves 0.8 of the half
            // width. The lower limit keeps pow from getting a negative base, which would give NaN.
            const float base = std::max(1.0f - std::pow(d, 2.0f / exponent), 0.0f);
            shape = std::pow(base, exponent / 2.0f);
        }
        const int hw = MP_TruncToInt(0.5f * static_cast<float>(width) * shape);
        const int from = std::max(cx - hw, 0);
        const int to = std::min(cx + hw - 1, width - 1);
        for (int j = from; j <= to; ++j)
            p[j] = kWhite;
        // Where hw is 0 the run above is empty; this pixel keeps the vertical axis unbroken.
        p[cx] = kWhite;
    }
    uint32_t *axis = RowOf(target, cy, pitch);
    for (int j = 0; j <= width - 2; ++j)
        axis[j] = kWhite;
    return 0;
}

// Fills the area under u to the power of exponent, each column in a grey that brightens to the
// right.
int MP_UI_argb_paintOptimizeLatitudeExponent(uint32_t *target, int width, int height, int pitch, float exponent)
{
    if (!target)
        return -2;
    if (!Drawable(target, width, height, pitch))
        return 0;
    for (int row = 0; row < height; ++row) {
        uint32_t *p = RowOf(target, row, pitch);
        std::fill(p, p + width, kDarkGrey);
    }
    for (int i = 0; i < width; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(width);
        // Rows count downwards, hence 1 - pow: u = 0.5 with exponent 2 at height 100 gives top =
        // 75, filling rows 75 to 99. A top equal to height fills nothing.
        const int top = std::clamp(
            MP_TruncToInt((1.0f - std::pow(u, exponent)) * static_cast<float>(height)), 0, height);
        const uint32_t grey = Grey(MP_TruncToInt(u * 255.0f));
        for (int row = top; row < height; ++row)
            RowOf(target, row, pitch)[i] = grey;
    }
    return 0;
}

int MP_UI_argb_paintHDRsigmoidCurve(uint32_t *target, int width, int height, int pitch, float contrast)
{
    if (!target)
        return -2;
    if (!Drawable(target, width, height, pitch))
        return 0;
    // Outside 0..1 the shift of the sigmoid turns negative and the curve
    // has no range to normalise by.
    const float c = contrast > 0.0f ? std::min(contrast, 1.0f) : 0.0f;
    float steepness = 0.0f, shift = 0.0f, low = 0.0f, high = 0.0f;
    // One set of coefficients serves all columns of the curve below.
    MP_calcHDRSigmoidCoefficients(&steepness, &shift, &low, &high, c);

    const uint32_t background = Opaque(MP_UI_GetBackgroundColor());
    for (int row = 0; row < height; ++row) {
        uint32_t *p = RowOf(target, row, pitch);
        std::fill(p, p + width, background);
    }
    for (int i = 0; i <= 4; ++i) {
        // Five dotted lines each way at the quarters. Scaling by size - 1 puts the outer ones on
        // the edge pixels: height 101 gives rows 100, 75, 50, 25 and 0.
        const int row = height - 1 - MP_TruncToInt(static_cast<float>(i) * static_cast<float>(height - 1) * 0.25f);
        const int column = MP_TruncToInt(static_cast<float>(i) * static_cast<float>(width - 1) * 0.25f);
        uint32_t *p = RowOf(target, row, pitch);
        for (int j = 0; j < width; j += 2)
            p[j] = kGridGrey;
        for (int r = 0; r < height; r += 2)
            RowOf(target, r, pitch)[column] = kGridGrey;
    }
    // Drawn after the grid, so the filled area hides the lines under the curve and they stay
    // visible only above it.
    for (int j = 0; j < width; ++j) {
        // Dividing by width - 1 lets the last column reach exactly 1; a single column would divide
        // by zero and takes 0.
        const float t = width > 1 ? static_cast<float>(j) / static_cast<float>(width - 1) : 0.0f;
        const float v = MP_calcHDRSigmoid(t, steepness, shift, low, high) * static_cast<float>(height);
        const int top = std::clamp(height - MP_TruncToInt(v), 0, height);
        const uint32_t grey = Grey(MP_TruncToInt(static_cast<float>(j) / static_cast<float>(width) * 255.0f));
        for (int row = top; row < height; ++row)
            RowOf(target, row, pitch)[j] = grey;
    }
    return 0;
}
