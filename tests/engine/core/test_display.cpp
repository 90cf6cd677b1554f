/*
 * Checks the engine's picture display routines: 16-bit to 8-bit conversion, grey masks with a
 * power curve and tints, resampling of pictures and weight maps, and the shaped weight table. The
 * resampling tests describe a call as an SRegion, size the target from it, fill it with a marker
 * value and run the engine through Zoom or ZoomWeightmap. Results are then compared with
 * hand-computed pixels, with slow double-precision references, or with another engine path. Thread
 * count, cancel request, allocation refusal and the weight table are global engine state, so tests
 * that change them put them back or hold a guard.
 */
#include "engine/core/MP_calc_display.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "tests/support/testpicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::CEngineStateGuard;

// The nine region values of a resampling call.
struct SRegion
{
    // All nine values are floats because the engine's resamplers take them that way. Sizes and
    // positions are in pixels, not in samples or bytes, so channel counts come in only when
    // buffers are indexed.
    float outWidth;
    float outHeight;
    // Pixels from the start of one target row to the next. Where it exceeds outWidth, the extra
    // pixels are padding that a resampler must leave as they were.
    float outPitch;
    float srcWidth;
    float srcHeight;
    // Region of the source shown in the target. The end is exclusive, so the scale is (x1 - x0) /
    // outWidth: 0 to 40 shown in 20 columns gives 2 source pixels per output pixel. The region may
    // start at a fraction, or lie partly or wholly outside the source.
    float x0;
    float y0;
    float x1;
    float y1;

    // Counts whole rows of outPitch pixels, the last row's padding included, so a 5 x 4 output of
    // pitch 7 with 3 channels needs 84 samples. Fractions are dropped before multiplying: 12.33 x
    // 1.67 pixels count as 12 x 1.
    size_t TargetSamples(int channels) const
    {
        return static_cast<size_t>(outPitch) * static_cast<size_t>(outHeight) * channels;
    }
};

using PictureZoom = int (*)(const uint16_t *, uint16_t *, float, float, float, float, float, float, float, float,
                            float);

// Passes the region's values in the order every PictureZoom expects. The target must already hold
// TargetSamples elements, as nothing is resized here, and the engine's result code is returned
// unchanged.
int Zoom(PictureZoom zoom, const std::vector<uint16_t> &source, std::vector<uint16_t> &target, const SRegion &r)
{
    return zoom(source.data(), target.data(), r.outWidth, r.outHeight, r.outPitch, r.srcWidth, r.srcHeight, r.x0,
                r.y0, r.x1, r.y1);
}

// Weight maps hold signed samples, so this function does not fit PictureZoom and gets its own
// wrapper with the same argument order.
int ZoomWeightmap(const std::vector<int16_t> &source, std::vector<int16_t> &target, const SRegion &r)
{
    return MP_UI_zoomPreviewWeightmapInterpolateLowQuantize(source.data(), target.data(), r.outWidth, r.outHeight,
                                                            r.outPitch, r.srcWidth, r.srcHeight, r.x0, r.y0, r.x1,
                                                            r.y1);
}

// Both limits are inclusive and must fit T, since the drawn int is cast without a check. The same
// seed gives the same samples again within a build, but the standard leaves the distribution's
// mapping to the library, so no test should rely on particular random values.
template <typename T>
std::vector<T> RandomSamples(size_t count, unsigned seed, int lo, int hi)
{
    std::mt19937 random(seed);
    // Draws in int so that one distribution serves both the unsigned range 0 to 65535 and the
    // signed range -32768 to 32767.
    std::uniform_int_distribution<int> value(lo, hi);
    std::vector<T> samples(count);
    for (T &s : samples)
        s = static_cast<T>(value(random));
    return samples;
}

// Samples are interleaved by channel with no row padding: channel c of pixel (x, y) is at (y * w +
// x) * channels + c, the layout all index computations below rely on.
std::vector<uint16_t> RandomPicture(int w, int h, int channels, unsigned seed)
{
    return RandomSamples<uint16_t>(static_cast<size_t>(w) * h * channels, seed, 0, 65535);
}

// Marker that target buffers are filled with before a call, to show pixels that were not written.
// It is also a possible sample value (48879), so a test that counts it needs source data that
// cannot produce it by chance.
constexpr uint16_t kUntouched = 0xBEEF;

// Slow references: positions and weights in double precision, then the
// truncation the engine applies to its results.

std::vector<uint16_t> ReferenceBilinear(const std::vector<uint16_t> &src, int channels, const SRegion &r)
{
    const int sw = static_cast<int>(r.srcWidth);
    const int sh = static_cast<int>(r.srcHeight);
    // The cast comes before the subtraction, so the difference is taken in double as well and the
    // reference gains no single-precision error.
    const double sx = (static_cast<double>(r.x1) - r.x0) / r.outWidth;
    const double sy = (static_cast<double>(r.y1) - r.y0) / r.outHeight;
    std::vector<uint16_t> out(r.TargetSamples(channels), kUntouched);
    for (int i = 0; i < static_cast<int>(r.outHeight); ++i) {
        // Holding the position to the source makes whatever lies outside repeat the edge pixel. At
        // the last row q is sh - 1, so the fraction is 0 and yb equals ya.
        const double q = std::clamp(sy * i + r.y0, 0.0, sh - 1.0);
        const int ya = static_cast<int>(std::floor(q));
        const int yb = std::min(ya + 1, sh - 1);
        const double fy = q - ya;
        for (int j = 0; j < static_cast<int>(r.outWidth); ++j) {
            // With 7 source columns shown in 13, column 3 sits at 1.615 and mixes pixels 1 and 2
            // with weights 0.385 and 0.615. Column 12 would sit at 6.46 and is held to 6, the last
            // pixel.
            const double p = std::clamp(sx * j + r.x0, 0.0, sw - 1.0);
            const int xa = static_cast<int>(std::floor(p));
            const int xb = std::min(xa + 1, sw - 1);
            const double fx = p - xa;
            for (int c = 0; c < channels; ++c) {
                auto at = [&](int x, int y) { return static_cast<double>(src[(static_cast<size_t>(y) * sw + x) * channels + c]); };
                // The four weights are not negative and add up to 1, so the result stays within
                // the range of the source values and the cast to 16 bits cannot overflow.
                const double v = (1 - fy) * ((1 - fx) * at(xa, ya) + fx * at(xb, ya))
                               + fy * ((1 - fx) * at(xa, yb) + fx * at(xb, yb));
                // Rows advance by the pitch and not by the width, so padding pixels keep the
                // marker and can be compared with the engine's target too.
                out[(static_cast<size_t>(i) * static_cast<size_t>(r.outPitch) + j) * channels + c] =
                    static_cast<uint16_t>(v);
            }
        }
    }
    return out;
}

// Box average; `inclusive` gives the weight-map box (one pixel more each way).
template <typename T>
std::vector<T> ReferenceBox(const std::vector<T> &src, int channels, const SRegion &r, bool inclusive, T untouched)
{
    const int sw = static_cast<int>(r.srcWidth);
    const int sh = static_cast<int>(r.srcHeight);
    const double sx = (static_cast<double>(r.x1) - r.x0) / r.outWidth;
    const double sy = (static_cast<double>(r.y1) - r.y0) / r.outHeight;
    // Half the box, cut to whole pixels: a scale of 2.5 gives 1 and so a box of 2 pixels, a scale
    // of 5 gives 2 and a box of 4. Below a scale of 2 the half is 0 and the exclusive box is
    // empty, so callers must pass scales of at least 2.
    const int hx = static_cast<int>(sx * 0.5);
    const int hy = static_cast<int>(sy * 0.5);
    // The start and the step are cut to whole pixels separately and then added. With x0 = 0.75 and
    // a scale of 4.5, column 1 is centred on 0 + 4 = 4, whereas cutting the sum 5.25 would give 5.
    const int X0 = static_cast<int>(r.x0);
    const int Y0 = static_cast<int>(r.y0);
    const int extra = inclusive ? 1 : 0;
    std::vector<T> out(r.TargetSamples(channels), untouched);
    for (int i = 0; i < static_cast<int>(r.outHeight); ++i) {
        const int cy = static_cast<int>(i * sy);
        // Boxes are cut at the source's borders. With a start of 0 and a half size of 1, the first
        // box would span -1 to 1 and keeps only row 0.
        const int top = std::max(0, Y0 - hy + cy);
        const int bottom = std::min(sh, Y0 + hy + cy + extra);
        for (int j = 0; j < static_cast<int>(r.outWidth); ++j) {
            const int cx = static_cast<int>(j * sx);
            const int left = std::max(0, X0 - hx + cx);
            const int right = std::min(sw, X0 + hx + cx + extra);
            for (int c = 0; c < channels; ++c) {
                double sum = 0.0;
                for (int y = top; y < bottom; ++y)
                    for (int x = left; x < right; ++x)
                        sum += src[(static_cast<size_t>(y) * sw + x) * channels + c];
                // Divides by the number of pixels left after cutting, so boxes at the border are
                // not darkened. Truncation goes towards zero, which matters for signed maps: an
                // average of -1.75 becomes -1, not -2.
                out[(static_cast<size_t>(i) * static_cast<size_t>(r.outPitch) + j) * channels + c] =
                    static_cast<T>(std::trunc(sum / ((right - left) * (bottom - top))));
            }
        }
    }
    return out;
}

// Returns the largest distance between samples at the same index, computed in int so that unsigned
// values cannot wrap. Because padding is part of both buffers, it is compared as well.
template <typename T>
int MaxDifference(const std::vector<T> &a, const std::vector<T> &b)
{
    // A fatal assertion needs a function returning void, so a size mismatch is only recorded here
    // and the loop goes on over the shorter length.
    EXPECT_EQ(a.size(), b.size());
    int worst = 0;
    for (size_t k = 0; k < std::min(a.size(), b.size()); ++k)
        worst = std::max(worst, std::abs(static_cast<int>(a[k]) - static_cast<int>(b[k])));
    return worst;
}

// ---------------------------------------------------------------------------
// 16-bit to 8-bit

TEST(DisplayConvert, EachChannelShowsItsHighByte)
{
    CEngineStateGuard guard;
    // Three threads share neither 5 rows nor 35 pixels evenly, so uneven shares are run too.
    MP_UI_SetIdealThreadCount(3);
    const int w = 7;
    const int h = 5;
    // The first pixel is replaced by values whose result is known in advance; the random rest
    // covers the remaining positions.
    std::vector<uint16_t> source = RandomPicture(w, h, 3, 11);
    source[0] = 0x12FF; // the low byte never rounds up
    source[1] = 0x00FF;
    source[2] = 0xFFFF;

    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3, 0);
    std::vector<uint32_t> argb(static_cast<size_t>(w) * h, 0);
    ASSERT_EQ(MP_UI_ConvertRGB48toRGB888(w, h, source.data(), rgb.data()), 0);
    ASSERT_EQ(MP_UI_ConvertRGB48toARGB8888(w, h, source.data(), argb.data()), 0);

    EXPECT_EQ(rgb[0], 0x12);
    EXPECT_EQ(rgb[1], 0x00);
    EXPECT_EQ(rgb[2], 0xFF);
    // Alpha takes the top byte, then red, green and blue: 0xFF, 0x12, 0x00, 0xFF.
    EXPECT_EQ(argb[0], 0xFF1200FFu);
    // Checks the packed pixel by shifting the 32-bit value, so the expectation does not depend on
    // the machine's byte order. The 24-bit picture is checked as separate bytes in the order red,
    // green, blue.
    for (size_t k = 0; k < argb.size(); ++k) {
        const uint16_t *s = &source[k * 3];
        ASSERT_EQ(rgb[k * 3 + 0], s[0] >> 8);
        ASSERT_EQ(rgb[k * 3 + 1], s[1] >> 8);
        ASSERT_EQ(rgb[k * 3 + 2], s[2] >> 8);
        ASSERT_EQ(argb[k] >> 24, 0xFFu) << "alpha of pixel " << k;
        ASSERT_EQ((argb[k] >> 16) & 0xFF, static_cast<uint32_t>(s[0] >> 8));
        ASSERT_EQ((argb[k] >> 8) & 0xFF, static_cast<uint32_t>(s[1] >> 8));
        ASSERT_EQ(argb[k] & 0xFF, static_cast<uint32_t>(s[2] >> 8));
    }
}

// A null picture is an error with result -2, while a zero or negative size counts as nothing to do
// and gives 0. The source is all 0xFFFF and the targets hold 7, so a pixel written by mistake
// would show in the two comparisons at the end.
TEST(DisplayConvert, NullPictureOrEmptySizeLeavesTheTarget)
{
    std::vector<uint16_t> source(12, 0xFFFF);
    std::vector<uint8_t> rgb(6, 7);
    std::vector<uint32_t> argb(2, 7);
    EXPECT_EQ(MP_UI_ConvertRGB48toRGB888(2, 1, nullptr, rgb.data()), -2);
    EXPECT_EQ(MP_UI_ConvertRGB48toRGB888(2, 1, source.data(), nullptr), -2);
    EXPECT_EQ(MP_UI_ConvertRGB48toARGB8888(2, 1, nullptr, argb.data()), -2);
    EXPECT_EQ(MP_UI_ConvertRGB48toARGB8888(2, 1, source.data(), nullptr), -2);
    EXPECT_EQ(MP_UI_ConvertRGB48toRGB888(0, 1, source.data(), rgb.data()), 0);
    EXPECT_EQ(MP_UI_ConvertRGB48toARGB8888(2, -1, source.data(), argb.data()), 0);
    EXPECT_EQ(rgb, std::vector<uint8_t>(6, 7));
    EXPECT_EQ(argb, std::vector<uint32_t>(2, 7));
}

// ---------------------------------------------------------------------------
// Grey16 masks

struct SGreyCase
{
    // Power applied to the level, which is the high byte of the value divided by 255.
    float exponent;
    // When true, the level after the power curve also becomes the alpha; otherwise the pixel is
    // opaque.
    bool alphaFromGrey;
    // Tints in 256ths: 256 keeps a colour, 128 halves it and 0 removes it.
    int red, green, blue;
    uint16_t value;
    // Packed as alpha, red, green, blue from the top byte down.
    uint32_t expected;
};

TEST(DisplayGrey16, PowerCurveAlphaAndTints)
{
    // The row with alpha from the level works out as follows: 0x4000 has level 64, and (64 /
    // 255)^0.5 * 255 = 127.75 gives alpha 0x7F. Red at half tint becomes 0x3F, green 0, and blue
    // stays 0x7F. For exponent 0, held to 0.001, (1 / 255)^0.001 * 255 = 253.6 gives 0xFD.
    const SGreyCase cases[] = {
        // exponent 1, tints 256: v >> 8 in every colour, opaque
        {1.0f, false, 256, 256, 256, 0x0000, 0xFF000000u},
        {1.0f, false, 256, 256, 256, 0xAB12, 0xFFABABABu},
        {1.0f, false, 256, 256, 256, 0xFFFF, 0xFFFFFFFFu},
        // (128 / 255)^2 * 255 = 64.25; (64 / 255)^0.5 * 255 = 127.75; (1 / 255)^0.5 * 255 = 15.97
        {2.0f, false, 256, 256, 256, 0x8000, 0xFF404040u},
        {0.5f, false, 256, 256, 256, 0x40FF, 0xFF7F7F7Fu},
        {0.5f, false, 256, 256, 256, 0x0100, 0xFF0F0F0Fu},
        // alpha from the level; tints scale each colour by tint / 256
        {0.5f, true, 128, 0, 256, 0x4000, 0x7F3F007Fu},
        {1.0f, true, 256, 256, 256, 0x0000, 0x00000000u},
        // exponents are held to 0.001..1e9: 0 acts as 0.001, a huge one leaves only full white
        {0.0f, false, 256, 256, 256, 0x0100, 0xFFFDFDFDu},
        {1.0e12f, false, 256, 256, 256, 0xFEFF, 0xFF000000u},
        {1.0e12f, false, 256, 256, 256, 0xFF00, 0xFFFFFFFFu},
    };
    for (const SGreyCase &c : cases) {
        const std::vector<uint16_t> source(1, c.value);
        // The starting value differs from every expected result, including the fully transparent
        // 0x00000000, so a pixel that is never written fails the case.
        std::vector<uint32_t> target(1, 0x12345678u);
        // Arguments are the source size, the rectangle's start and exclusive end, the exponent,
        // the target's pitch and height, the two buffers, the alpha switch and the three tints.
        ASSERT_EQ(MP_MT_ConvertGrey16toARGB8888(1, 1, 0, 0, 1, 1, c.exponent, 1, 1, source.data(), target.data(),
                                                c.alphaFromGrey, c.red, c.green, c.blue),
                  0);
        EXPECT_EQ(target[0], c.expected) << std::hex << "value 0x" << c.value << " exponent " << c.exponent;
    }
}

TEST(DisplayGrey16, RectangleGoesToTheTargetCorner)
{
    const int sw = 9;
    const int sh = 7;
    // Each level names its own position, with the row in the upper four bits and the column in the
    // lower four. This holds while the source has at most 16 columns and 16 rows; a pixel taken
    // from the wrong place then has a wrong level.
    std::vector<uint16_t> source(static_cast<size_t>(sw) * sh);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x)
            source[static_cast<size_t>(y) * sw + x] = static_cast<uint16_t>((y * 16 + x) << 8);

    // Columns 3..8 (x1 beyond the source is held to it) and rows 2..4 into a
    // target of pitch 8 and height 4.
    const int pitch = 8;
    std::vector<uint32_t> target(static_cast<size_t>(pitch) * 4, 0x11111111u);
    ASSERT_EQ(MP_MT_ConvertGrey16toARGB8888(sw, sh, 3, 2, 20, 5, 1.0f, pitch, 4, source.data(), target.data(), false,
                                            256, 256, 256),
              0);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < pitch; ++c) {
            const uint32_t got = target[static_cast<size_t>(r) * pitch + c];
            // Six columns and three rows of the rectangle remain, placed at the target's first
            // pixel. Target (0, 0) shows source row 2, column 3: level 2 * 16 + 3 = 35, so
            // 0xFF232323.
            if (r < 3 && c < 6) {
                const uint32_t level = static_cast<uint32_t>((2 + r) * 16 + 3 + c);
                EXPECT_EQ(got, 0xFF000000u | level << 16 | level << 8 | level) << "row " << r << " column " << c;
            } else {
                // The two columns to the right and the fourth row lie outside the rectangle and
                // must keep their filler.
                EXPECT_EQ(got, 0x11111111u) << "row " << r << " column " << c;
            }
        }
    }

    // A rectangle wider than the target is cut to the target's pitch.
    std::vector<uint32_t> narrow(2 * 2 + 1, 0x11111111u);
    // The buffer holds a 2 x 2 target plus one extra element. Index 3 shows source (1, 1) with
    // level 17 = 0x11, which differs from the filler only in its alpha, and index 4 must remain
    // filler because it lies past the target.
    ASSERT_EQ(MP_MT_ConvertGrey16toARGB8888(sw, sh, 0, 0, sw, sh, 1.0f, 2, 2, source.data(), narrow.data(), false,
                                            256, 256, 256),
              0);
    EXPECT_EQ(narrow[3], 0xFF111111u);
    EXPECT_EQ(narrow[4], 0x11111111u);
}

// The zero results cover three kinds of emptiness: no source columns, a target pitch of 0, and a
// rectangle whose start equals its end.
TEST(DisplayGrey16, NullPictureOrEmptySizeLeavesTheTarget)
{
    const std::vector<uint16_t> source(4, 0xFFFF);
    std::vector<uint32_t> target(4, 7);
    EXPECT_EQ(MP_MT_ConvertGrey16toARGB8888(2, 2, 0, 0, 2, 2, 1.0f, 2, 2, nullptr, target.data(), false, 256, 256, 256), -2);
    EXPECT_EQ(MP_MT_ConvertGrey16toARGB8888(2, 2, 0, 0, 2, 2, 1.0f, 2, 2, source.data(), nullptr, false, 256, 256, 256), -2);
    EXPECT_EQ(MP_MT_ConvertGrey16toARGB8888(0, 2, 0, 0, 2, 2, 1.0f, 2, 2, source.data(), target.data(), false, 256, 256, 256), 0);
    EXPECT_EQ(MP_MT_ConvertGrey16toARGB8888(2, 2, 0, 0, 2, 2, 1.0f, 0, 2, source.data(), target.data(), false, 256, 256, 256), 0);
    EXPECT_EQ(MP_MT_ConvertGrey16toARGB8888(2, 2, 1, 0, 1, 2, 1.0f, 2, 2, source.data(), target.data(), false, 256, 256, 256), 0);
    EXPECT_EQ(target, std::vector<uint32_t>(4, 7));
}

// ---------------------------------------------------------------------------
// Resampling of pictures

const PictureZoom kDispatchers[] = {MP_UI_zoomPreviewPicture, MP_MT_zoomPreviewPicture, MP_BS_zoomPreviewPicture};

// Where the region has the output's size, no resampling may take place, so samples must match
// exactly. The second region has two padding pixels per row. The third starts at 6.5, 5.25 and is
// read from 6, 5, which makes its last pixel the source's last one.
TEST(DisplayZoom, EqualSizeCopiesTheRegion)
{
    const int sw = 11;
    const int sh = 9;
    const std::vector<uint16_t> source = RandomPicture(sw, sh, 3, 21);
    // Regions at the origin and inside, with a fractional start (copied from int(x0)).
    const SRegion regions[] = {
        {11, 9, 11, 11, 9, 0, 0, 11, 9},
        {5, 4, 7, 11, 9, 3, 2, 8, 6},
        {5, 4, 5, 11, 9, 6.5f, 5.25f, 11.5f, 9.25f},
    };
    for (const PictureZoom zoom : {MP_UI_zoomPreviewPicture, MP_MT_zoomPreviewPicture, MP_UI_zoomPreviewPictureSimple}) {
        for (const SRegion &r : regions) {
            std::vector<uint16_t> target(r.TargetSamples(3), kUntouched);
            ASSERT_EQ(Zoom(zoom, source, target, r), 0);
            const int X = static_cast<int>(r.x0);
            const int Y = static_cast<int>(r.y0);
            for (int i = 0; i < static_cast<int>(r.outHeight); ++i) {
                for (int j = 0; j < static_cast<int>(r.outPitch); ++j) {
                    for (int c = 0; c < 3; ++c) {
                        const uint16_t got = target[(static_cast<size_t>(i) * static_cast<size_t>(r.outPitch) + j) * 3 + c];
                        // Columns beyond the output width belong to the padding and must still
                        // hold the marker.
                        const uint16_t expected = j < static_cast<int>(r.outWidth)
                            ? source[(static_cast<size_t>(Y + i) * sw + X + j) * 3 + c]
                            : kUntouched; // the pitch's padding
                        ASSERT_EQ(got, expected) << "x0 " << r.x0 << " at " << j << "," << i;
                    }
                }
            }
        }
    }
}

// Each output pixel is one source pixel, unmixed. The start is added before the fraction is
// dropped: columns fall at 1, 3.5 and 6, rows at 0.5, 1.25, 2 and 2.75, so source row 2 is shown
// twice.
TEST(DisplayZoom, NearestPixelWhenSizesDiffer)
{
    const int sw = 10;
    const int sh = 6;
    const std::vector<uint16_t> source = RandomPicture(sw, sh, 3, 22);
    // sx = 2.5, sy = 0.75: output (j, i) reads (int(1 + 2.5 j), int(0.5 + 0.75 i)).
    const SRegion r{3, 4, 3, 10, 6, 1, 0.5f, 8.5f, 3.5f};
    std::vector<uint16_t> target(r.TargetSamples(3), kUntouched);
    ASSERT_EQ(Zoom(MP_UI_zoomPreviewPictureSimple, source, target, r), 0);
    const int columns[] = {1, 3, 6};
    const int rows[] = {0, 1, 2, 2};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(target[(static_cast<size_t>(i) * 3 + j) * 3 + c],
                          source[(static_cast<size_t>(rows[i]) * sw + columns[j]) * 3 + c]);
}

// Pins the border between the two reducing paths. The box average needs a scale of at least 2 in
// both directions; 1.99 in either one alone is enough for bilinear. The path a dispatcher took is
// recognised by output identical to a direct call of that path.
TEST(DisplayZoom, ScaleTwoInBothDirectionsTakesTheBoxAverage)
{
    const int sw = 40;
    const int sh = 30;
    const std::vector<uint16_t> source = RandomPicture(sw, sh, 3, 23);
    struct SChoice
    {
        SRegion region;
        // The function the dispatchers must choose for this region, and below it the one they must
        // not.
        PictureZoom expectedPath;
        PictureZoom otherPath;
    };
    const SChoice choices[] = {
        {{20, 15, 20, 40, 30, 0, 0, 40, 30}, MP_UI_zoomPreviewPictureInterpolateLowQuantize,
         MP_UI_zoomPreviewPictureInterpolate},
        {{20, 15, 20, 40, 30, 0, 0, 39.8f, 30}, MP_UI_zoomPreviewPictureInterpolate,
         MP_UI_zoomPreviewPictureInterpolateLowQuantize}, // sx = 1.99
        {{20, 15, 20, 40, 30, 0, 0, 40, 29.85f}, MP_UI_zoomPreviewPictureInterpolate,
         MP_UI_zoomPreviewPictureInterpolateLowQuantize}, // sy = 1.99
    };
    for (const SChoice &choice : choices) {
        const SRegion &r = choice.region;
        std::vector<uint16_t> expected(r.TargetSamples(3), kUntouched);
        std::vector<uint16_t> other(r.TargetSamples(3), kUntouched);
        ASSERT_EQ(Zoom(choice.expectedPath, source, expected, r), 0);
        ASSERT_EQ(Zoom(choice.otherPath, source, other, r), 0);
        // If both paths gave the same picture, the comparison with the dispatchers would pass
        // whichever path they took.
        ASSERT_NE(expected, other) << "the picture must tell the two paths apart";
        for (const PictureZoom zoom : kDispatchers) {
            std::vector<uint16_t> target(r.TargetSamples(3), kUntouched);
            ASSERT_EQ(Zoom(zoom, source, target, r), 0);
            EXPECT_EQ(target, expected) << "x1 " << r.x1 << " y1 " << r.y1;
        }
    }
}

TEST(DisplayZoom, BilinearAtTheLastColumnAndRowGivesTheEdgePixel)
{
    // Enlarging 5 x 4 to 9 x 7: the last output column sits at x = 40 / 9 and
    // the last row at y = 24 / 7, both past the last source pixel.
    const int sw = 5;
    const int sh = 4;
    const std::vector<uint16_t> random = RandomPicture(sw, sh, 3, 24);
    // Two pictures that vary in one direction only: byColumn repeats the random picture's first
    // row downwards, byRow repeats its first column sideways. A wrong value in the last output
    // column or row can then come only from the direction under test.
    std::vector<uint16_t> byColumn(random.size());
    std::vector<uint16_t> byRow(random.size());
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x)
            for (int c = 0; c < 3; ++c) {
                byColumn[(static_cast<size_t>(y) * sw + x) * 3 + c] = random[static_cast<size_t>(x) * 3 + c];
                byRow[(static_cast<size_t>(y) * sw + x) * 3 + c] = random[static_cast<size_t>(y) * sw * 3 + c];
            }
    const SRegion r{9, 7, 9, 5, 4, 0, 0, 5, 4};
    // Equality is exact here, without the tolerance used against the reference: an edge pixel has
    // a fraction of 0, and mixing two equal pixels must give that pixel back.
    for (const PictureZoom zoom : {MP_UI_zoomPreviewPictureInterpolate, MP_MT_zoomPreviewPictureInterpolate}) {
        std::vector<uint16_t> corner(r.TargetSamples(3));
        std::vector<uint16_t> lastColumn(r.TargetSamples(3));
        std::vector<uint16_t> lastRow(r.TargetSamples(3));
        ASSERT_EQ(Zoom(zoom, random, corner, r), 0);
        ASSERT_EQ(Zoom(zoom, byColumn, lastColumn, r), 0);
        ASSERT_EQ(Zoom(zoom, byRow, lastRow, r), 0);
        for (int c = 0; c < 3; ++c) {
            // Index 6 * 9 + 8 is the last of the 9 x 7 output pixels, where both directions are
            // past the source, so it must show the source's bottom right pixel.
            EXPECT_EQ(corner[(6 * 9 + 8) * 3 + c], random[((sh - 1) * sw + sw - 1) * 3 + c]);
            for (int i = 0; i < 7; ++i)
                EXPECT_EQ(lastColumn[(static_cast<size_t>(i) * 9 + 8) * 3 + c], random[(sw - 1) * 3 + c]);
            for (int j = 0; j < 9; ++j)
                EXPECT_EQ(lastRow[(6 * 9 + static_cast<size_t>(j)) * 3 + c], random[(sh - 1) * sw * 3 + c]);
        }
    }
}

struct SBoxCase
{
    int scale;         // sx = sy
    bool weightmap;    // inclusive box of signed values
    int impulse;       // column and row of the one non-zero source pixel
    int coveringBoxes; // output pixels whose box holds it
    int value;         // each of their values
};

TEST(DisplayZoom, BoxesOfTwoForPicturesAndThreeForWeightmaps)
{
    // One bright pixel in a dark source shows which boxes hold it and how
    // many pixels each box averages. Box j spans [s j - 1, s j + 1) for
    // pictures and [s j - 1, s j + 1] for weight maps at s = 2 and 3.
    const SBoxCase cases[] = {
        {2, false, 11, 1, 18000 / 4},
        {2, false, 10, 1, 18000 / 4},
        {3, false, 9, 1, 18000 / 4},
        {3, false, 10, 0, 0}, // between two boxes: a reduction by 3 skips it
        {2, true, 10, 1, -18000 / 9},
        {2, true, 11, 4, -18000 / 9}, // on the shared border of two boxes in each direction
        {3, true, 10, 1, -18000 / 9},
    };
    // Divides by both scales, giving 18 or 12 output pixels each way. The impulses lie far enough
    // inside that no box holding them is cut at a border, so the divisor is always the full 4 or
    // 9.
    const int sw = 36;
    for (const SBoxCase &c : cases) {
        const float out = static_cast<float>(sw / c.scale);
        const SRegion r{out, out, out, static_cast<float>(sw), static_cast<float>(sw), 0, 0, static_cast<float>(sw),
                        static_cast<float>(sw)};
        // Results of either sample type are widened to int so that one set of checks serves both.
        std::vector<int> result;
        if (c.weightmap) {
            std::vector<int16_t> source(static_cast<size_t>(sw) * sw, 0);
            source[static_cast<size_t>(c.impulse) * sw + c.impulse] = -18000;
            // Filled with 1 rather than 0, so an output sample that is never written counts as lit
            // and upsets the count.
            std::vector<int16_t> target(r.TargetSamples(1), 1);
            ASSERT_EQ(ZoomWeightmap(source, target, r), 0);
            result.assign(target.begin(), target.end());
        } else {
            std::vector<uint16_t> source(static_cast<size_t>(sw) * sw * 3, 0);
            for (int ch = 0; ch < 3; ++ch)
                source[(static_cast<size_t>(c.impulse) * sw + c.impulse) * 3 + ch] = 18000;
            std::vector<uint16_t> target(r.TargetSamples(3), 1);
            ASSERT_EQ(Zoom(MP_UI_zoomPreviewPictureInterpolateLowQuantize, source, target, r), 0);
            result.assign(target.begin(), target.end());
        }
        const int lit = static_cast<int>(std::count_if(result.begin(), result.end(), [](int v) { return v != 0; }));
        // A picture's impulse is set in all three channels, so every covering box yields three lit
        // samples instead of one.
        EXPECT_EQ(lit, c.coveringBoxes * (c.weightmap ? 1 : 3))
            << "s " << c.scale << (c.weightmap ? " map" : " picture") << " impulse " << c.impulse;
        for (int v : result) {
            if (v != 0) {
                EXPECT_EQ(v, c.value) << "s " << c.scale << " impulse " << c.impulse;
            }
        }
    }
}

// Compares the fixed-point bilinear paths with the double-precision reference on enlargements, a
// mild reduction, fractional starts and padded rows.
TEST(DisplayZoom, BilinearMatchesTheReferenceOnOddSizes)
{
    const SRegion regions[] = {
        {13, 9, 13, 7, 5, 0, 0, 7, 5},           // enlargement
        {5, 7, 6, 9, 7, 0.5f, 0.25f, 8.5f, 6.75f}, // sx = 1.6, sy = 0.93, padded rows
        {11, 3, 11, 9, 7, 1.3f, 2.7f, 8.1f, 6.9f},
    };
    for (const SRegion &r : regions) {
        const int sw = static_cast<int>(r.srcWidth);
        const int sh = static_cast<int>(r.srcHeight);
        const std::vector<uint16_t> picture = RandomPicture(sw, sh, 3, 31);
        const std::vector<uint16_t> map = RandomPicture(sw, sh, 1, 32);
        const std::vector<uint16_t> pictureReference = ReferenceBilinear(picture, 3, r);
        const std::vector<uint16_t> mapReference = ReferenceBilinear(map, 1, r);
        // Positions quantised to 1/16,384 move a value by at most 65,535 / 16,384
        // levels, and the three shifts truncate: 6 levels in all.
        for (const PictureZoom zoom : {MP_UI_zoomPreviewPictureInterpolate, MP_MT_zoomPreviewPictureInterpolate}) {
            // The reference marks its padding with the same value, so a padded row adds no
            // difference unless the engine writes there.
            std::vector<uint16_t> target(r.TargetSamples(3), kUntouched);
            ASSERT_EQ(Zoom(zoom, picture, target, r), 0);
            EXPECT_LE(MaxDifference(target, pictureReference), 6) << "region x0 " << r.x0;
        }
        std::vector<uint16_t> target(r.TargetSamples(1), kUntouched);
        // The weight buffer function has the pictures' signature and goes through Zoom, but it
        // handles one channel, so its target is sized for one.
        ASSERT_EQ(Zoom(MP_MT_zoomWeightBufferInterpolate, map, target, r), 0);
        EXPECT_LE(MaxDifference(target, mapReference), 6) << "region x0 " << r.x0;
    }
}

// In the first region, a scale of 2.5 gives a half size of 1, and column 3 is centred on int(7.5)
// = 7, so its box covers source columns 6 and 7. A scale that float rounds could move such a
// centre by a whole pixel and exceed the tolerance, so new regions need exact scales as well.
TEST(DisplayZoom, BoxAverageMatchesTheReferenceOnOddSizes)
{
    // Scales that floats hold exactly, so the boxes are the reference's; the
    // single-precision reciprocal may cost one level.
    const SRegion regions[] = {
        {18, 9, 18, 45, 27, 0, 0, 45, 27},        // sx = 2.5, sy = 3
        {7, 5, 9, 51, 31, 3, 2.5f, 38, 22.5f},    // sx = 5, sy = 4, padded rows, boxes cut at the edges
        {5, 3, 5, 23, 17, 0.75f, 1, 23.25f, 17.5f}, // sx = 4.5, sy = 5.5, region past the right and bottom
    };
    for (const SRegion &r : regions) {
        const int sw = static_cast<int>(r.srcWidth);
        const int sh = static_cast<int>(r.srcHeight);
        const std::vector<uint16_t> picture = RandomPicture(sw, sh, 3, 41);
        // Uses the full signed range, so sums of both signs and the truncation towards zero are
        // covered.
        const std::vector<int16_t> map = RandomSamples<int16_t>(static_cast<size_t>(sw) * sh, 42, -32768, 32767);
        const std::vector<uint16_t> pictureReference = ReferenceBox<uint16_t>(picture, 3, r, false, kUntouched);
        // The filler 99 must match that of the target below, because the padding is compared too.
        const std::vector<int16_t> mapReference = ReferenceBox<int16_t>(map, 1, r, true, 99);
        for (const PictureZoom zoom :
             {MP_UI_zoomPreviewPictureInterpolateLowQuantize, MP_MT_zoomPreviewPictureInterpolateLowQuantize}) {
            std::vector<uint16_t> target(r.TargetSamples(3), kUntouched);
            ASSERT_EQ(Zoom(zoom, picture, target, r), 0);
            EXPECT_LE(MaxDifference(target, pictureReference), 1) << "region x0 " << r.x0;
        }
        std::vector<int16_t> target(r.TargetSamples(1), 99);
        ASSERT_EQ(ZoomWeightmap(map, target, r), 0);
        EXPECT_LE(MaxDifference(target, mapReference), 1) << "region x0 " << r.x0;
    }
}

TEST(DisplayZoom, RegionOutsideTheSourceReadsOnlyTheSource)
{
    // Exactly sized buffers, so that a sanitizer build catches any read past them.
    const int sw = 6;
    const int sh = 5;
    const std::vector<uint16_t> source = RandomPicture(sw, sh, 3, 51);
    const std::vector<uint16_t> map = RandomPicture(sw, sh, 1, 52);
    const std::vector<int16_t> signedMap = RandomSamples<int16_t>(static_cast<size_t>(sw) * sh, 53, -32768, 32767);
    // The checks after the loop pick the first and the last entry by index, so the order matters.
    // Each pitch equals its width: the count of untouched samples must come to zero, which padding
    // would prevent.
    const SRegion regions[] = {
        {8, 7, 8, 6, 5, -2, -2, 6, 5},               // copy, starting before the source
        {6, 5, 6, 6, 5, 3, 2, 9, 7},                 // copy, ending past it
        {5, 4, 5, 6, 5, -4.5f, -3, 9.5f, 9},         // nearest and bilinear, both sides
        {3, 2, 3, 6, 5, -10, -8, 20, 16},            // box average, boxes partly or wholly outside
        {4, 4, 4, 6, 5, 100, 100, 140, 120},         // entirely outside
    };
    for (const SRegion &r : regions) {
        for (const PictureZoom zoom :
             {MP_UI_zoomPreviewPicture, MP_MT_zoomPreviewPicture, MP_UI_zoomPreviewPictureSimple,
              MP_UI_zoomPreviewPictureInterpolate, MP_MT_zoomPreviewPictureInterpolate,
              MP_UI_zoomPreviewPictureInterpolateLowQuantize, MP_MT_zoomPreviewPictureInterpolateLowQuantize}) {
            std::vector<uint16_t> target(r.TargetSamples(3), kUntouched);
            ASSERT_EQ(Zoom(zoom, source, target, r), 0);
            // Counts on no source sample or mixture being 0xBEEF; a change of seed or size must
            // keep that true.
            EXPECT_EQ(std::count(target.begin(), target.end(), kUntouched), 0) << "every output pixel is written";
        }
        std::vector<uint16_t> mapTarget(r.TargetSamples(1), kUntouched);
        ASSERT_EQ(Zoom(MP_MT_zoomWeightBufferInterpolate, map, mapTarget, r), 0);
        std::vector<int16_t> signedTarget(r.TargetSamples(1), 0);
        // For the maps only the result code is checked, with the exact buffer sizes exposing reads
        // or writes past the end.
        ASSERT_EQ(ZoomWeightmap(signedMap, signedTarget, r), 0);
    }

    // The copy holds positions before the source to its first column and row.
    const SRegion before = regions[0];
    std::vector<uint16_t> target(before.TargetSamples(3), kUntouched);
    // The region starts at -2, so output columns and rows 0 to 2 all show source position 0.
    // Output (7, 6) reads source (5, 4), the last pixel.
    ASSERT_EQ(Zoom(MP_UI_zoomPreviewPictureSimple, source, target, before), 0);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(target[c], source[c]);
        EXPECT_EQ(target[(2 * 8 + 2) * 3 + c], source[c]);
        EXPECT_EQ(target[(6 * 8 + 7) * 3 + c], source[((sh - 1) * sw + sw - 1) * 3 + c]);
    }
    // A region wholly past the source shows its last pixel.
    const SRegion past = regions[4];
    std::vector<uint16_t> box(past.TargetSamples(3), kUntouched);
    // Every box lies past the bottom right corner and would hold no pixel at all; the expected
    // result is the source's last pixel rather than a division by zero.
    ASSERT_EQ(Zoom(MP_UI_zoomPreviewPictureInterpolateLowQuantize, source, box, past), 0);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(box[c], source[((sh - 1) * sw + sw - 1) * 3 + c]);
}

// Same convention as the converters: -2 for a missing buffer, 0 for nothing to do. A NaN
// coordinate belongs to the second group, since it has no integer pixel position.
TEST(DisplayZoom, NullPicturesGiveMinusTwoAndEmptySizesDoNothing)
{
    const std::vector<uint16_t> source(4 * 4 * 3, 1000);
    const SRegion r{2, 2, 2, 4, 4, 0, 0, 4, 4};
    for (const PictureZoom zoom :
         {MP_UI_zoomPreviewPicture, MP_MT_zoomPreviewPicture, MP_UI_zoomPreviewPictureSimple,
          MP_UI_zoomPreviewPictureInterpolate, MP_MT_zoomPreviewPictureInterpolate,
          MP_UI_zoomPreviewPictureInterpolateLowQuantize, MP_MT_zoomPreviewPictureInterpolateLowQuantize,
          MP_MT_zoomWeightBufferInterpolate}) {
        std::vector<uint16_t> target(r.TargetSamples(3), kUntouched);
        EXPECT_EQ(zoom(nullptr, target.data(), 2, 2, 2, 4, 4, 0, 0, 4, 4), -2);
        EXPECT_EQ(zoom(source.data(), nullptr, 2, 2, 2, 4, 4, 0, 0, 4, 4), -2);
        EXPECT_EQ(zoom(source.data(), target.data(), 0, 2, 2, 4, 4, 0, 0, 4, 4), 0);
        EXPECT_EQ(zoom(source.data(), target.data(), 2, -1, 2, 4, 4, 0, 0, 4, 4), 0);
        EXPECT_EQ(zoom(source.data(), target.data(), 2, 2, 2, 0, 4, 0, 0, 4, 4), 0);
        EXPECT_EQ(zoom(source.data(), target.data(), 2, 2, 2, 4, 4, NAN, 0, 4, 4), 0);
        // Checked once after all six calls, which share the target. The source holds only 1000, so
        // a written sample could not pass for the marker.
        EXPECT_EQ(std::count(target.begin(), target.end(), kUntouched), static_cast<long>(target.size()));
    }
    const std::vector<int16_t> map(16, 5);
    std::vector<int16_t> mapTarget(4, 7);
    EXPECT_EQ(MP_UI_zoomPreviewWeightmapInterpolateLowQuantize(nullptr, mapTarget.data(), 2, 2, 2, 4, 4, 0, 0, 4, 4), -2);
    EXPECT_EQ(MP_UI_zoomPreviewWeightmapInterpolateLowQuantize(map.data(), nullptr, 2, 2, 2, 4, 4, 0, 0, 4, 4), -2);
    EXPECT_EQ(MP_UI_zoomPreviewWeightmapInterpolateLowQuantize(map.data(), mapTarget.data(), 2, 0, 2, 4, 4, 0, 0, 4, 4), 0);
    EXPECT_EQ(mapTarget, std::vector<int16_t>(4, 7));
}

// Memory refusal has its own result, -1, distinct from -2 for null buffers. The region enlarges 7
// x 5 to 13 x 9, so the dispatchers end up in the bilinear path, which needs the table.
TEST(DisplayZoom, BilinearWithoutItsColumnTableLeavesTheTarget)
{
    struct SRefusalReset
    {
        // Runs on every way out of the test, so later tests do not inherit the refusal. The object
        // is created before the refusal is installed.
        ~SRefusalReset() { MP_SetAllocationRefusal(nullptr); }
    } reset;
    MP_SetAllocationRefusal([](size_t) { return true; });
    const std::vector<uint16_t> source = RandomPicture(7, 5, 3, 61);
    const SRegion r{13, 9, 13, 7, 5, 0, 0, 7, 5};
    for (const PictureZoom zoom : {MP_UI_zoomPreviewPicture, MP_MT_zoomPreviewPicture, MP_BS_zoomPreviewPicture,
                                   MP_UI_zoomPreviewPictureInterpolate, MP_MT_zoomPreviewPictureInterpolate,
                                   MP_MT_zoomWeightBufferInterpolate}) {
        std::vector<uint16_t> target(r.TargetSamples(3), kUntouched);
        EXPECT_EQ(Zoom(zoom, source, target, r), -1);
        EXPECT_EQ(std::count(target.begin(), target.end(), kUntouched), static_cast<long>(target.size()));
    }
}

// The loaders' preview, on the pool beside the engine's operations: the
// calling thread's result on any thread count, also where pictures have
// fewer rows than threads.
TEST(DisplayZoom, BesideZoomEqualsTheCallingThreadsOnOddSizes)
{
    CEngineStateGuard guard;
    struct SSize
    {
        int w, h;
    };
    // With 8 threads, the picture of 5 rows and the one of a single row leave some threads without
    // a row.
    const SSize sizes[] = {{1, 1}, {3, 29}, {37, 5}};
    int seed = 80;
    for (const SSize &size : sizes) {
        const std::vector<uint16_t> source = RandomPicture(size.w, size.h, 3, seed++);
        // A third of 37 x 5 is 12.33 x 1.67. These fractions are passed on as they are, and the
        // buffer is sized for the whole part, 12 x 1. For the 1 x 1 picture the lower limit of 1
        // makes the reduction a plain copy.
        const float w = static_cast<float>(size.w);
        const float h = static_cast<float>(size.h);
        // Enlarged (bilinear), reduced to a third (box average) and copied.
        const SRegion regions[] = {
            {w * 2, h * 2, w * 2, w, h, 0, 0, w, h},
            {std::max(1.0f, w / 3), std::max(1.0f, h / 3), std::max(1.0f, w / 3), w, h, 0, 0, w, h},
            {w, h, w, w, h, 0, 0, w, h},
        };
        for (const SRegion &r : regions) {
            std::vector<uint16_t> expected(r.TargetSamples(3), kUntouched);
            ASSERT_EQ(Zoom(MP_UI_zoomPreviewPicture, source, expected, r), 0);
            for (int threads : {1, 3, 8}) {
                // Adds the sizes and the thread count to any failure message in this scope, as the
                // assertions do not name them.
                SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h) + " to " +
                             std::to_string(r.outWidth) + "x" + std::to_string(r.outHeight) + " threads " +
                             std::to_string(threads));
                MP_UI_SetIdealThreadCount(threads);
                std::vector<uint16_t> target(r.TargetSamples(3), kUntouched);
                ASSERT_EQ(Zoom(MP_BS_zoomPreviewPicture, source, target, r), 0);
                // Must be identical, with no tolerance: splitting the work may not change how a
                // pixel is computed.
                EXPECT_EQ(target, expected);
            }
        }
    }
}

// A picture of the size it goes to is copied in row tasks of the pool: every
// row once, at any thread count, and whole also when a cancel request keeps
// the tasks from being queued.
TEST(DisplayZoom, PooledCopiesAreWholeAtEveryThreadCountAndUnderACancelRequest)
{
    CEngineStateGuard guard;
    struct SSize
    {
        int w, h;
    };
    const SSize sizes[] = {{1, 1}, {3, 29}, {37, 5}, {131, 67}};
    int seed = 120;
    for (const SSize &size : sizes) {
        const std::vector<uint16_t> source = RandomPicture(size.w, size.h, 3, seed++);
        const float w = static_cast<float>(size.w);
        const float h = static_cast<float>(size.h);
        // The whole picture, and an inner region into a target of a wider pitch.
        const float iw = std::max(1.0f, w - 2);
        const float ih = std::max(1.0f, h - 2);
        const float ix = w > 2 ? 1.0f : 0.0f;
        const float iy = h > 2 ? 1.0f : 0.0f;
        const SRegion regions[] = {
            {w, h, w, w, h, 0, 0, w, h},
            {iw, ih, iw + 2, w, h, ix, iy, ix + iw, iy + ih},
        };
        for (const SRegion &r : regions) {
            // Built by plain indexing instead of an engine call, so an error shared by all copying
            // paths would still be noticed.
            std::vector<uint16_t> expected(r.TargetSamples(3), kUntouched);
            for (int i = 0; i < static_cast<int>(r.outHeight); ++i)
                for (int j = 0; j < static_cast<int>(r.outWidth); ++j)
                    for (int c = 0; c < 3; ++c)
                        expected[(static_cast<size_t>(i) * static_cast<size_t>(r.outPitch) + j) * 3 + c] =
                            source[((static_cast<size_t>(r.y0) + i) * size.w + static_cast<size_t>(r.x0) + j) * 3 + c];
            for (const PictureZoom zoom : {MP_MT_zoomPreviewPicture, MP_BS_zoomPreviewPicture}) {
                // Runs past the row count of the small pictures, so counts below, equal to and
                // above the number of rows are covered.
                for (int threads = 1; threads <= 15; ++threads) {
                    SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h) + " region " +
                                 std::to_string(r.outWidth) + " threads " + std::to_string(threads));
                    MP_UI_SetIdealThreadCount(threads);
                    std::vector<uint16_t> target(r.TargetSamples(3), kUntouched);
                    ASSERT_EQ(Zoom(zoom, source, target, r), 0);
                    EXPECT_EQ(target, expected);
                }
                MP_UI_SetIdealThreadCount(4);
                MP_UI_SetIsCalculatingCancelRequest(1);
                std::vector<uint16_t> target(r.TargetSamples(3), kUntouched);
                const int result = Zoom(zoom, source, target, r);
                // The request is cleared before the result is asserted. A failing assertion leaves
                // the test at once and would otherwise skip this call.
                MP_UI_SetIsCalculatingCancelRequest(0);
                ASSERT_EQ(result, 0);
                EXPECT_EQ(target, expected) << "under a cancel request";
            }
        }
    }
}

// One region enlarges, with a pitch 2 wider than its rows; the other reduces by more than 3 in
// both directions. The dispatcher therefore runs its bilinear and its box path.
TEST(DisplayZoom, ThreadedResultsDoNotDependOnTheThreadCount)
{
    CEngineStateGuard guard;
    const int sw = 53;
    const int sh = 37;
    const std::vector<uint16_t> picture = RandomPicture(sw, sh, 3, 71);
    const std::vector<uint16_t> map = RandomPicture(sw, sh, 1, 72);
    const SRegion enlarge{71, 45, 73, 53, 37, 1.5f, 2.25f, 50.5f, 35};
    const SRegion reduce{17, 11, 17, 53, 37, 0.5f, 0, 53, 37};

    // Runs every threaded routine at one thread count and returns the outputs in a fixed order:
    // three pictures and one weight map per region, then the 24-bit, 32-bit and mask conversions.
    // Results 0 to 3 belong to the enlargement and 4 to 7 to the reduction. Checks inside are
    // non-fatal because the lambda returns a value.
    auto runAll = [&](int threads) {
        MP_UI_SetIdealThreadCount(threads);
        std::vector<std::vector<uint16_t>> results;
        for (const SRegion &r : {enlarge, reduce}) {
            for (const PictureZoom zoom : {MP_MT_zoomPreviewPicture, MP_MT_zoomPreviewPictureInterpolate,
                                           MP_MT_zoomPreviewPictureInterpolateLowQuantize}) {
                results.emplace_back(r.TargetSamples(3), kUntouched);
                EXPECT_EQ(Zoom(zoom, picture, results.back(), r), 0);
            }
            results.emplace_back(r.TargetSamples(1), kUntouched);
            EXPECT_EQ(Zoom(MP_MT_zoomWeightBufferInterpolate, map, results.back(), r), 0);
        }
        std::vector<uint8_t> rgb(static_cast<size_t>(sw) * sh * 3);
        std::vector<uint32_t> argb(static_cast<size_t>(sw) * sh);
        std::vector<uint32_t> overlay(static_cast<size_t>(sw) * sh);
        EXPECT_EQ(MP_UI_ConvertRGB48toRGB888(sw, sh, picture.data(), rgb.data()), 0);
        EXPECT_EQ(MP_UI_ConvertRGB48toARGB8888(sw, sh, picture.data(), argb.data()), 0);
        // The rectangle leaves a border of the overlay unwritten; it keeps the zeros the vector
        // was created with, the same in both runs.
        EXPECT_EQ(MP_MT_ConvertGrey16toARGB8888(sw, sh, 2, 3, sw - 1, sh - 2, 0.7f, sw, sh, map.data(), overlay.data(),
                                                true, 200, 100, 256),
                  0);
        // Bytes are widened and 32-bit pixels split into halves, upper half first, so that all
        // outputs fit one vector type and can be compared in a single loop.
        results.emplace_back(rgb.begin(), rgb.end());
        for (const auto *pixels : {&argb, &overlay}) {
            results.emplace_back();
            for (uint32_t v : *pixels) {
                results.back().push_back(static_cast<uint16_t>(v >> 16));
                results.back().push_back(static_cast<uint16_t>(v));
            }
        }
        return results;
    };
    const auto single = runAll(1);
    const auto eight = runAll(8);
    ASSERT_EQ(single.size(), eight.size());
    for (size_t k = 0; k < single.size(); ++k)
        EXPECT_EQ(single[k], eight[k]) << "result " << k;
    // The single-threaded dispatcher gives the same pictures (results 0 and 4
    // are the threaded dispatcher's).
    const SRegion regions[] = {enlarge, reduce};
    for (int k = 0; k < 2; ++k) {
        std::vector<uint16_t> target(regions[k].TargetSamples(3), kUntouched);
        ASSERT_EQ(Zoom(MP_UI_zoomPreviewPicture, picture, target, regions[k]), 0);
        // Each region contributes four results with the dispatcher's first, so region k is found
        // at k * 4.
        EXPECT_EQ(target, single[static_cast<size_t>(k) * 4]);
    }
}

// Six workers run the three paths, two workers per path with different pictures, so buffers shared
// between calls of the same or of different paths would show up as wrong pixels.
TEST(DisplayZoom, SingleThreadedResamplersRunSideBySide)
{
    // Image loaders and alignment jobs call these from worker threads at once;
    // any shared working buffer would mix their pictures.
    const int sw = 61;
    const int sh = 43;
    const SRegion regions[] = {
        {97, 71, 97, 61, 43, 0, 0, 61, 43},       // bilinear
        {20, 14, 20, 61, 43, 0.5f, 0, 61, 43},    // box average
        {40, 30, 40, 61, 43, 3, 2, 43, 32},       // copy
    };
    std::vector<std::vector<uint16_t>> pictures;
    std::vector<std::vector<uint16_t>> expected;
    for (unsigned k = 0; k < 6; ++k) {
        const SRegion &r = regions[k % 3];
        pictures.push_back(RandomPicture(sw, sh, 3, 80 + k));
        expected.emplace_back(r.TargetSamples(3), kUntouched);
        // The expected pictures are made here on the calling thread, before any worker starts, so
        // nothing can disturb them.
        ASSERT_EQ(Zoom(MP_UI_zoomPreviewPicture, pictures[k], expected[k], r), 0);
    }
    // Sized before the workers start and not resized while they run. Each worker writes only its
    // own element, so no lock is needed.
    std::vector<std::vector<uint16_t>> results(pictures.size());
    std::vector<std::thread> workers;
    for (size_t k = 0; k < pictures.size(); ++k) {
        // The index is copied, because the loop goes on changing k while the worker runs.
        workers.emplace_back([&, k] {
            const SRegion &r = regions[k % 3];
            for (int round = 0; round < 20; ++round) {
                results[k].assign(r.TargetSamples(3), kUntouched);
                Zoom(MP_UI_zoomPreviewPicture, pictures[k], results[k], r);
                // Stops at the first wrong picture and leaves it in place, so that a later correct
                // round cannot hide it. The result code is not looked at: a failed call leaves the
                // marker and so differs as well.
                if (results[k] != expected[k])
                    return;
            }
        });
    }
    // Joining comes before the comparison, so the results are read only once no worker can still
    // be writing them.
    for (std::thread &worker : workers)
        worker.join();
    for (size_t k = 0; k < pictures.size(); ++k)
        EXPECT_EQ(results[k], expected[k]) << "worker " << k;
}

// ---------------------------------------------------------------------------
// Shaped interpolation weights

class DisplayZoomTable : public ::testing::Test
{
protected:
    // The weight table is a global that these tests overwrite, so its contents and the output
    // switch are kept for TearDown. Switching the output off stops the many table builds from
    // printing.
    void SetUp() override
    {
        std::copy(std::begin(MP_izoomtable), std::end(MP_izoomtable), m_saved.begin());
        m_showOutput = MP_UI_GetShowExecuteKernelOutput();
        MP_UI_SetShowExecuteKernelOutput(0);
    }
    // GoogleTest also calls this after a failed assertion, so the table and the switch are
    // restored whichever way the test ends.
    void TearDown() override
    {
        std::copy(m_saved.begin(), m_saved.end(), std::begin(MP_izoomtable));
        MP_UI_SetShowExecuteKernelOutput(m_showOutput);
    }

private:
    // Must have as many elements as the global table, since SetUp copies the whole table without a
    // bounds check.
    std::array<int, MP_TABLE_SIZE> m_saved{};
    int m_showOutput = 0;
};

// Entries are weights in fixed point with 16384 standing for 1. The end entries must be exact, so
// that a position on a source pixel takes that pixel alone.
TEST_F(DisplayZoomTable, CurvesRunFromZeroToOneAndNeverFall)
{
    for (int type = 1; type <= 6; ++type) {
        MP_UI_CalcZoomTable(type);
        EXPECT_EQ(MP_izoomtable[0], 0) << "type " << type;
        EXPECT_EQ(MP_izoomtable[65535], 16384) << "type " << type;
        for (int i = 1; i < MP_TABLE_SIZE; ++i)
            ASSERT_LE(MP_izoomtable[i - 1], MP_izoomtable[i]) << "type " << type << " entry " << i;
        // Every curve is point-symmetric about the middle; truncation costs at most one step.
        for (int i = 0; i < MP_TABLE_SIZE; i += 97) {
            // The two mirrored weights add up to 1 before truncation. If both lose a fraction the
            // sum drops by one, as with 4096.06 and 12287.94, which become 4096 and 12287 and give
            // 16383.
            const int sum = MP_izoomtable[i] + MP_izoomtable[65535 - i];
            ASSERT_TRUE(sum == 16384 || sum == 16383) << "type " << type << " entry " << i << " sum " << sum;
        }
    }
}

TEST_F(DisplayZoomTable, KnownEntries)
{
    // w(t) * 16,384 at t = 16384 / 65535 and 49151 / 65535 (a quarter from
    // each end), worked out from the curves' closed forms.
    struct SEntry
    {
        // Curve number given to MP_UI_CalcZoomTable, followed by the truncated entries at 16384
        // and at its mirror image 65535 - 16384 = 49151.
        int type;
        int quarter;
        int threeQuarters;
    };
    const SEntry entries[] = {
        {1, 4096, 12287},  // 4096.06, 12287.94
        {2, 2399, 13984},  // (1 -+ sqrt(0.49999)) / 2: 2399.43, 13984.58
        {3, 1688, 14695},  // 1688.54, 14695.46
        {4, 2399, 13984},  // (1 -+ sin(pi / 4)) / 2: 2399.45, 13984.55
        {5, 851, 15532},   // 851.84, 15532.16
        {6, 425, 15958},   // 425.64, 15958.36
    };
    for (const SEntry &e : entries) {
        MP_UI_CalcZoomTable(e.type);
        EXPECT_EQ(MP_izoomtable[16384], e.quarter) << "type " << e.type;
        EXPECT_EQ(MP_izoomtable[49151], e.threeQuarters) << "type " << e.type;
    }
    for (int type : {0, 7, -1}) {
        // Fills the table with a valid curve first, so that the zeros found afterwards must come
        // from the call with an unknown type and not from an earlier state.
        MP_UI_CalcZoomTable(1);
        MP_UI_CalcZoomTable(type);
        EXPECT_TRUE(std::all_of(std::begin(MP_izoomtable), std::end(MP_izoomtable), [](int v) { return v == 0; }))
            << "type " << type;
    }
}

// SetUp has switched the output off, so the first call runs silent and the second with the switch
// on; only the switch differs between them. Reading the captured text ends a capture, so each call
// needs its own.
TEST_F(DisplayZoomTable, PrintsItsLineOnlyWithKernelOutputOn)
{
    ::testing::internal::CaptureStdout();
    MP_UI_CalcZoomTable(3);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    MP_UI_SetShowExecuteKernelOutput(1);
    ::testing::internal::CaptureStdout();
    MP_UI_CalcZoomTable(3);
    // The whole text is compared, so the type number and the carriage return before the line feed
    // are part of what must stay the same.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "MP_UI_CalcZoomTable: 3\r\n");
}

} // namespace
