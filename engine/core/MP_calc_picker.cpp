// Picker graphics: the gradation-curve picture and the position picker's
// picture, drawn into a 16-bit scratch picture and converted to ARGB.

#include "engine/core/MP_calc_draw.h"

#include "engine/core/MP_calc_display.h"
#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_curves.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numbers>

namespace {

// Written to all three channels, this is the brightest 16-bit level, so it gives pure white
// without a scale factor.
constexpr uint16_t kWhite = 65535;
constexpr uint16_t kGuideGrey = 52000;
constexpr int kMarkerRadius = 4;
constexpr int kRampRows = 12;

// The components are int rather than uint16_t because they serve two scales: KindColour fills them
// with 0..255 tints that are multiplied by a 16-bit ramp value, while MP_UI_paintGradationsSpline
// stores 16-bit levels in them and halves those in place.
struct SColour16
{
    int r;
    int g;
    int b;
};

// The colour of a curve kind: 1/5 red, 2/6 green, 3/7 blue, others white.
SColour16 KindColour(int kind)
{
    switch (kind) {
    case 1:
    case 5:
        return {255, 96, 64};
    case 2:
    case 6:
        return {96, 255, 96};
    case 3:
    case 7:
        return {96, 96, 255};
    default:
        return {255, 255, 255};
    }
}

// The six control points lie in p as x, y pairs, point k at p[2k] and p[2k + 1], but
// MP_cubicSpline wants the six x first and then the six y, hence the even indices before the odd
// ones.
float CurveAt(const float p[12], float x)
{
    return MP_cubicSpline(0, x, p[0], p[2], p[4], p[6], p[8], p[10], p[1], p[3], p[5], p[7], p[9], p[11]);
}

// The pitch counts pixels, not bytes, and each pixel has three channels. Nothing is checked here,
// so callers must hold x and y to the picture first.
uint16_t *PixelAt(uint16_t *picture, int x, int y, int pitch)
{
    return picture + (static_cast<size_t>(y) * static_cast<size_t>(pitch) + static_cast<size_t>(x)) * 3;
}

// value held to 0..1, not-a-number counting as 0.
float Clamp01(float value)
{
    // Written as a negated comparison because a comparison with not-a-number is false; value <= 0
    // would let it through to the integer conversion.
    if (!(value > 0.0f))
        return 0.0f;
    return value < 1.0f ? value : 1.0f;
}

// A channel value 0..1 as a 16-bit level.
uint16_t Level16(float value) { return static_cast<uint16_t>(static_cast<int>(Clamp01(value) * 65535.0f)); }

// height - int(height x v) as the gradation picture places a value v (rows
// grow downward), held to -1..height + 1 so that no value, however large,
// overflows the subtraction.
int RowOfValue(int height, float v)
{
    // With height 200, v = 0.25 gives 200 - 50 = row 150 and v = 1 gives row 0. v = 0 gives 200,
    // one past the last row, so a caller that writes pixels has to clamp once more.
    const int64_t row = static_cast<int64_t>(height) - MP_TruncToInt(v * static_cast<float>(height));
    return static_cast<int>(std::clamp<int64_t>(row, -1, static_cast<int64_t>(height) + 1));
}

// The white cross-hair with the square point of point and colour mode.
void DrawCrossHair(uint16_t *scratch, int width, int height, float px, float py)
{
    // The arms reach 8 pixels to each side of the point; the marker is painted last so that it
    // lies over their crossing.
    MP_lineToBuffer(scratch, width, height, kWhite, kWhite, kWhite, px, py - 8.0f, px, py + 8.0f);
    MP_lineToBuffer(scratch, width, height, kWhite, kWhite, kWhite, px - 8.0f, py, px + 8.0f, py);
    MP_paintPoint(MP_TruncToInt(px), MP_TruncToInt(py), width, height, width, kMarkerRadius, scratch);
}

// values[0] and values[1] are the position as fractions of the box width and height. The grid is
// painted first because everything else lies on top of it.
void DrawPointMode(uint16_t *scratch, int width, int height, const float *values, int style)
{
    MP_UI_paintGrid(scratch, width, height, width, 4);
    const float px = static_cast<float>(width) * values[0];
    const float py = static_cast<float>(height) * values[1];
    switch (style) {
    case 1: {
        // A sun: black rays under yellow ones, no cross-hair.
        const auto ray = [&](double a, uint16_t r, uint16_t g, uint16_t b) {
            // The ray's outer end lies up to 9 pixels from the point, cut to whole pixels towards
            // zero. Angle 0 gives the offset (0, 9), straight down because rows grow downward.
            const float ox = static_cast<float>(static_cast<int>(std::sin(a) * 9.0));
            const float oy = static_cast<float>(static_cast<int>(std::cos(a) * 9.0));
            MP_lineToBuffer(scratch, width, height, r, g, b, px + ox, py + oy, px, py);
        };
        // 64 steps of pi / 32 make one full turn, as do the 16 steps of pi / 8 below; the yellow
        // rays must come second to stay visible.
        for (int k = 0; k < 64; ++k)
            ray(k * std::numbers::pi / 32.0, 0, 0, 0);
        for (int k = 0; k < 16; ++k)
            ray(k * std::numbers::pi / 8.0, kWhite, kWhite, 0);
        return;
    }
    case 2:
        MP_UI_zoomPreviewPicture(MP_pic_mandelbrot, scratch, static_cast<float>(width), static_cast<float>(height),
                                 static_cast<float>(width), MP_MANDELBROT_SIZE, MP_MANDELBROT_SIZE, 0.0f, 0.0f,
                                 MP_MANDELBROT_SIZE, MP_MANDELBROT_SIZE);
        break;
    case 3:
        MP_lineToBuffer3x3(scratch, width, height, kGuideGrey, kGuideGrey, kGuideGrey, 0.0f, py,
                           static_cast<float>(width), py);
        break;
    case 0:
        break;
    default:
        return; // an unknown style shows the grid only
    }
    DrawCrossHair(scratch, width, height, px, py);
}

void DrawTwoPointMode(uint16_t *scratch, int width, int height, const float *values)
{
    MP_UI_paintGrid(scratch, width, height, width, 4);
    const float ax = static_cast<float>(width) * values[0];
    const float ay = static_cast<float>(height) * values[1];
    const float bx = static_cast<float>(width) * values[2];
    const float by = static_cast<float>(height) * values[3];
    const float dx = bx - ax;
    const float dy = by - ay;
    // Very large coordinates can make the squares overflow to infinity, which is why the length is
    // tested for being finite as well as positive.
    const float length = std::sqrt(dx * dx + dy * dy);
    // Two equal points give no direction: they are shown without the line.
    if (length > 0.0f && std::isfinite(length)) {
        // The offset is the direction scaled to 1000 pixels, so the line runs on that far beyond
        // both points. For dx = 30 and dy = 40 the length is 50 and the offset is (600, 800).
        const float ex = dx * 1000.0f / length;
        const float ey = dy * 1000.0f / length;
        MP_lineToBuffer3x3(scratch, width, height, kGuideGrey, kGuideGrey, kGuideGrey, ax - ex, ay - ey, bx + ex,
                           by + ey);
    }
    MP_paintPoint(MP_TruncToInt(ax), MP_TruncToInt(ay), width, height, width, kMarkerRadius, scratch);
    MP_paintPoint(MP_TruncToInt(bx), MP_TruncToInt(by), width, height, width, kMarkerRadius, scratch);
}

// Reads six values, the x and y fractions of three corners, and joins them to a closed triangle.
void DrawThreePointMode(uint16_t *scratch, int width, int height, const float *values)
{
    float x[3], y[3];
    for (int k = 0; k < 3; ++k) {
        x[k] = static_cast<float>(width) * values[2 * k];
        y[k] = static_cast<float>(height) * values[2 * k + 1];
    }
    for (int k = 0; k < 3; ++k) {
        // The remainder wraps the last corner back to the first: the edges are 0-1, 1-2 and 2-0.
        const int n = (k + 1) % 3;
        MP_lineToBuffer(scratch, width, height, kGuideGrey, kGuideGrey, kGuideGrey, x[k], y[k], x[n], y[n]);
    }
    // A separate loop after all edges, since a marker painted in the first loop would be crossed
    // by the edge drawn next.
    for (int k = 0; k < 3; ++k)
        MP_paintPoint(MP_TruncToInt(x[k]), MP_TruncToInt(y[k]), width, height, width, kMarkerRadius, scratch);
}

// Works in place on what the scratch picture already holds: it is turned grey through the curve,
// then the ramp, the diagonal and finally the curve are laid over it. values must hold twelve
// floats, and the first 256 entries of the shared MP_temp_table are overwritten.
void DrawSplineMode(uint16_t *scratch, int width, int height, const float *values, int kind, bool diagonal)
{
    // The curve as a 256-entry table over the high byte of the luminance,
    // held to 0..1 as the tone curve itself is when it is applied.
    float *table = MP_temp_table;
    for (int i = 0; i < 256; ++i)
        table[i] = Clamp01(CurveAt(values, static_cast<float>(i) / 255.0f));

    // The picture seen through the curve, in grey at half range.
    float lr = 0.0f, lg = 0.0f, lb = 0.0f;
    MP_UI_GetLuminanzConvRGB(&lr, &lg, &lb);
    // The luminance weights become 14-bit fixed point, 16384 standing for 1, and the shift by 14
    // below takes the scale out again. If they add up to 16384, a white pixel comes back as
    // exactly 65535.
    const int64_t wr = MP_TruncToInt(lr * 16384.0f);
    const int64_t wg = MP_TruncToInt(lg * 16384.0f);
    const int64_t wb = MP_TruncToInt(lb * 16384.0f);
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < pixels; ++i) {
        uint16_t *p = scratch + i * 3;
        const int64_t sum = (wg * p[1] + wr * p[0] + wb * p[2]) >> 14;
        // The clamp also protects the table lookup: luminance >> 8 is an index into 256 entries
        // and must stay within 0..255.
        const int luminance = static_cast<int>(std::clamp<int64_t>(sum, 0, 65535));
        // One tenth of the uncurved luminance is mixed in, so pixels that share a table entry can
        // still differ a little. Luminance 32768 with a table value of 0.5 gives a level of about
        // 0.5 and a grey of 16383.
        const float level = static_cast<float>(luminance) / 65535.0f * 0.1f + table[luminance >> 8] * 0.9f;
        const uint16_t grey = static_cast<uint16_t>(static_cast<int>(level * 32767.0f));
        p[0] = p[1] = p[2] = grey;
    }

    // The ramp bar along the bottom: a grey first row (and ticks at every
    // eleventh of the width for the linear kinds) over the tinted ramp.
    const SColour16 kc = KindColour(kind);
    // Kinds 4 to 7 get a quadratic ramp. Kind 4 has no case in KindColour, so its ramp is white
    // like that of kind 0.
    const bool squared = kind >= 4 && kind <= 7;
    // In a box lower than 12 rows the ramp fills the whole height. height - kRampRows is then
    // negative, no row matches it below, and the grey first row is left out.
    const int firstRampRow = std::max(height - kRampRows, 0);
    for (int x = 0; x < width; ++x) {
        const float u = static_cast<float>(x) / static_cast<float>(width);
        // Half way across, u = 0.5 gives 32767 on the linear ramp but 16383 on the squared one.
        const int k = squared ? static_cast<int>(u * u * 65535.0f) : static_cast<int>(u * 65535.0f);
        bool tick = false;
        // With a width of 220 the ticks fall on columns 20, 40 and so on up to 200. The product is
        // formed in 64 bits so that ten times a large width cannot overflow.
        if (!squared)
            for (int t = 1; t <= 10; ++t)
                tick = tick || x == static_cast<int>(static_cast<int64_t>(t) * width / 11);
        // Runs against the ramp so that ticks stand out at both ends: 38911 where k is 0, falling
        // to about 6144 where k nears 65535.
        const uint16_t grey = static_cast<uint16_t>((77823 - k) >> 1);
        // An 8-bit tint times a 16-bit ramp value, brought back to 16 bits: 255 x 65535 >> 8 =
        // 65279. The product stays below 2^24, well within int.
        const uint16_t ramp[3] = {static_cast<uint16_t>(kc.r * k >> 8), static_cast<uint16_t>(kc.g * k >> 8),
                                  static_cast<uint16_t>(kc.b * k >> 8)};
        for (int y = firstRampRow; y < height; ++y) {
            uint16_t *p = PixelAt(scratch, x, y, width);
            if (y == height - kRampRows || tick) {
                p[0] = p[1] = p[2] = grey;
            } else {
                p[0] = ramp[0];
                p[1] = ramp[1];
                p[2] = ramp[2];
            }
        }
    }

    // Runs from the bottom left to the top right, the line on which output equals input. It is
    // drawn before the curve so that the curve covers it.
    if (diagonal)
        MP_lineToBufferOpacity(scratch, width, height, kWhite, kWhite, kWhite, 0.0f, static_cast<float>(height),
                               static_cast<float>(width), 0.0f, 0.4f);
    // Has to come last, because this call paints its own grid as well as the curve and the control
    // points over the finished background.
    MP_UI_paintGradationsSpline(scratch, width, height, width, values, kind);
}

// Reads five values: the position in values[0] and values[1], the chosen colour in values[2] to
// values[4].
void DrawColourMode(uint16_t *scratch, int width, int height, const float *values)
{
    MP_UI_zoomPreviewPicture(MP_pic_colorcicle, scratch, static_cast<float>(width), static_cast<float>(height),
                             static_cast<float>(width), MP_COLORCIRCLE_SIZE, MP_COLORCIRCLE_SIZE, 0.0f, 0.0f,
                             MP_COLORCIRCLE_SIZE, MP_COLORCIRCLE_SIZE);
    // The chosen colour as a quarter diamond in each corner.
    const uint16_t colour[3] = {Level16(values[2]), Level16(values[3]), Level16(values[4])};
    // The diamonds are centred on the corners of the box, so about three quarters of each lie
    // outside; without this test those pixels would be written beyond the picture or into a
    // neighbouring row.
    const auto paint = [&](int x, int y) {
        if (x < 0 || x >= width || y < 0 || y >= height)
            return;
        uint16_t *p = PixelAt(scratch, x, y, width);
        p[0] = colour[0];
        p[1] = colour[1];
        p[2] = colour[2];
    };
    // A pixel belongs to the diamond when |r| + |c| <= 30: row 0 reaches 30 pixels to each side,
    // rows -30 and 30 are a single pixel.
    for (int r = -30; r <= 30; ++r) {
        const int reach = 30 - std::abs(r);
        for (int c = -reach; c <= reach; ++c) {
            paint(c, r);
            paint(width + c, r);
            paint(c, height + r);
            paint(width + c, height + r);
        }
    }
    DrawCrossHair(scratch, width, height, static_cast<float>(width) * values[0],
                  static_cast<float>(height) * values[1]);
}

} // namespace

// Draws into a caller's picture whose rows are pitch pixels apart, column by column, and returns
// -2 for a missing array. DrawSplineMode uses it too, with the pitch equal to the width.
int MP_UI_paintGradationsSpline(uint16_t *picture, int width, int height, int pitch, const float points[12],
                                int kind)
{
    if (!picture || !points)
        return -2;
    // An empty size is no error: nothing is drawn and 0 is returned. A pitch below the width would
    // make the rows overlap.
    if (width <= 0 || height <= 0 || pitch < width)
        return 0;
    MP_UI_paintGrid(picture, width, height, pitch, 5);

    for (int i = 0; i < width; ++i) {
        const float v = CurveAt(points, static_cast<float>(i) / static_cast<float>(width));
        // The curve is light grey inside 0..1 and turns bluish below and reddish above, which
        // shows where values get cut off. The kind then halves the other two channels: kind 1
        // inside the range gives (52000, 26000, 26000).
        SColour16 colour{52000, 52000, 52000};
        if (v < 0.0f)
            colour = {16000, 16000, 52000};
        else if (v > 1.0f)
            colour = {52000, 22000, 16000};
        switch (kind) {
        case 1:
        case 5:
            colour.g /= 2, colour.b /= 2;
            break;
        case 2:
        case 6:
            colour.r /= 2, colour.b /= 2;
            break;
        case 3:
        case 7:
            colour.r /= 2, colour.g /= 2;
            break;
        default:
            break;
        }
        // Values outside 0..1 are drawn along the edge rather than left out; v = 0 gives row
        // height, which moves up to the last row.
        const int o = std::clamp(RowOfValue(height, v), 0, height - 1);
        // Three rows make the line visible. Each is clamped again because o - 1 or o + 1 can leave
        // the picture, so at an edge the line is only two rows thick.
        for (int row = o - 1; row <= o + 1; ++row) {
            uint16_t *p = PixelAt(picture, i, std::clamp(row, 0, height - 1), pitch);
            p[0] = static_cast<uint16_t>(colour.r);
            p[1] = static_cast<uint16_t>(colour.g);
            p[2] = static_cast<uint16_t>(colour.b);
        }
    }

    // The control points go on last at half opacity, so the curve stays visible beneath them.
    // Their x is passed on unclamped and their y may lie just outside the picture.
    for (int k = 0; k < 6; ++k) {
        const int x = MP_TruncToInt(static_cast<float>(width) * points[2 * k]);
        const int y = RowOfValue(height, points[2 * k + 1]);
        MP_paintPointOpacity(x, y, width, height, pitch, kMarkerRadius, 0.5f, picture);
    }
    return 0;
}

// The mode flags are independent: every one that is set is drawn, in the order of the tests below,
// over what came before. values must be long enough for the modes chosen: 2 floats for the point,
// 4 for two points, 6 for three, 12 for the spline and 5 for the colour mode. target takes
// boxWidth x boxHeight pixels without row padding.
int MP_UI_positionBox(int pictureWidth, int pictureHeight, const uint16_t *picture, int boxWidth, int boxHeight,
                      uint32_t *target, const float *values, int backgroundRed, int backgroundGreen,
                      int backgroundBlue, bool fill, bool showPicture, bool pointMode, bool twoPointMode,
                      bool threePointMode, bool splineMode, bool colourMode, int pointStyle, int curveKind,
                      bool diagonal)
{
    if (!target || !values)
        return -2;
    if (boxWidth <= 0 || boxHeight <= 0)
        return 0;
    const size_t pixels = static_cast<size_t>(boxWidth) * static_cast<size_t>(boxHeight);
    auto *scratch = static_cast<uint16_t *>(MP_UpdateBuffer(pixels * 3 * sizeof(uint16_t)));
    if (!scratch)
        return -2;
    // Without a fill or a picture the modes therefore draw on black.
    std::memset(scratch, 0, pixels * 3 * sizeof(uint16_t));

    if (fill) {
        // Clamped before narrowing, since a plain conversion of 70000 to 16 bits would wrap round
        // to 4464.
        const uint16_t background[3] = {static_cast<uint16_t>(std::clamp(backgroundRed, 0, 65535)),
                                        static_cast<uint16_t>(std::clamp(backgroundGreen, 0, 65535)),
                                        static_cast<uint16_t>(std::clamp(backgroundBlue, 0, 65535))};
        for (size_t i = 0; i < pixels; ++i)
            std::memcpy(scratch + i * 3, background, sizeof background);
    }
    // The picture is optional: a missing or empty one is skipped and the box is still drawn,
    // whereas a missing target or values array ends the call.
    if (showPicture && picture && pictureWidth > 0 && pictureHeight > 0) {
        const float w = static_cast<float>(pictureWidth);
        const float h = static_cast<float>(pictureHeight);
        MP_UI_zoomPreviewPicture(picture, scratch, static_cast<float>(boxWidth), static_cast<float>(boxHeight),
                                 static_cast<float>(boxWidth), w, h, 0.0f, 0.0f, w, h);
    }

    if (pointMode)
        DrawPointMode(scratch, boxWidth, boxHeight, values, pointStyle);
    if (twoPointMode)
        DrawTwoPointMode(scratch, boxWidth, boxHeight, values);
    if (threePointMode)
        DrawThreePointMode(scratch, boxWidth, boxHeight, values);
    if (splineMode)
        DrawSplineMode(scratch, boxWidth, boxHeight, values, curveKind, diagonal);
    if (colourMode)
        DrawColourMode(scratch, boxWidth, boxHeight, values);

    MP_UI_ConvertRGB48toARGB8888(boxWidth, boxHeight, scratch, target);
    return 0;
}
