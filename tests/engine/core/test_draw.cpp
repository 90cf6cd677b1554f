/*
 * Checks the engine's drawing functions pixel by pixel: points, lines, grids, the colour circle,
 * the gradation curve and the position box that combines them. The usual path is a small picture
 * filled with one known value, one drawing call, and then a comparison of the changed pixels or
 * exact channel values with hand-worked numbers or with a slow line walk kept here. Several
 * position box tests build their expected picture from the same primitives, so a fault in a
 * primitive shows in the earlier tests and not in those. The position box tests also share engine
 * globals such as the luminance weights and a built-in picture, which they save and put back.
 */
#include "engine/core/MP_calc_draw.h"
#include "engine/core/MP_calc_display.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_start.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calccl_curves.h"
#include "tests/support/testpicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <set>
#include <utility>
#include <vector>

namespace {

using testsupport::CEngineStateGuard;
using testsupport::Argb;
using testsupport::CPicture;

// Background for tests that ask which pixels were written. It must differ from the values those
// tests draw, such as 1, 9, 0x3FFF or 0xFFFF, because a pixel painted in the background's own
// value counts as untouched.
constexpr uint16_t kUntouchedChannel = 0x1234;

using Pixel = std::pair<int, int>;

// The points of a thin line in drawing order, walked from the start without
// any shortcut: int(L) points at the step centres (one for L = 0),
// truncated, inside w x h, at most maxPoints of them. A pixel may come twice.
std::vector<Pixel> ReferencePoints(int w, int h, float x0, float y0, float x1, float y1, long maxPoints = 1L << 40)
{
    // Kept as a list and not a set, because the blending test has to apply the colour again each
    // time a pixel comes up again.
    std::vector<Pixel> points;
    const float dx = x1 - x0, dy = y1 - y0;
    const float length = std::sqrt(dx * dx + dy * dy);
    const auto add = [&](float fx, float fy) {
        // The cast cuts toward zero, so -0.5 lands in column 0 and counts as inside, while -1.2
        // becomes -1 and is dropped. The result must fit into an int, which is why no test calls
        // this walk with coordinates like 1e12.
        const int x = static_cast<int>(fx), y = static_cast<int>(fy);
        if (x >= 0 && x < w && y >= 0 && y < h)
            points.push_back({x, y});
    };
    // Handled apart because the steps below divide by the length.
    if (length == 0.0f) {
        add(x0, y0);
        return points;
    }
    // The limit counts steps along the line, before clipping. A line that starts far outside can
    // use up all its steps there and give no point at all: from x = -1000 with maxPoints 8 the
    // walk ends near x = -992.
    const long n = std::min(static_cast<long>(length), maxPoints);
    for (long i = 0; i < n; ++i) {
        // Half steps stay exact in a float up to about 8 million, which leaves room for the
        // longest line walked here, 2,000,000 points.
        const float s = static_cast<float>(i) + 0.5f;
        add(x0 + s * dx / length, y0 + s * dy / length);
    }
    return points;
}

// The same points without order or repeats, for comparison with Changed, which can't tell how
// often a pixel was written.
std::set<Pixel> ReferenceLine(int w, int h, float x0, float y0, float x1, float y1, long maxPoints = 1L << 40)
{
    const std::vector<Pixel> points = ReferencePoints(w, h, x0, y0, x1, y1, maxPoints);
    return std::set<Pixel>(points.begin(), points.end());
}

// Finds the pixels where at least one of the three channels differs from the background, so a
// function that writes only one channel is noticed too.
std::set<Pixel> Changed(const CPicture &picture, uint16_t background)
{
    std::set<Pixel> pixels;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (picture.at(x, y, 0) != background || picture.at(x, y, 1) != background ||
                picture.at(x, y, 2) != background)
                pixels.insert({x, y});
    return pixels;
}

// Keeps the high byte of each 16-bit channel without rounding: 0x3FFF becomes 0x3F, and 52000
// becomes 203 (0xCB).
uint32_t ArgbOf16(uint16_t r, uint16_t g, uint16_t b) { return Argb(r >> 8, g >> 8, b >> 8); }

// ---------------------------------------------------------------------------
// Points

TEST(DrawPoint, CentreIsKeptOffTheBorder)
{
    struct SCase
    {
        int x, y, expectedX, expectedY;
    };
    // In a 6 x 6 picture with radius 1 the centre is held to 1..4 on both axes, so (6, 6) moves to
    // (4, 4) and its square covers 3..5. The last case is already inside and must not move.
    const SCase cases[] = {{0, 0, 1, 1}, {-7, 3, 1, 3}, {6, 6, 4, 4}, {99, -1, 4, 1}, {2, 3, 2, 3}};
    for (const SCase &c : cases) {
        CPicture picture(6, 6, kUntouchedChannel);
        MP_paintPoint(c.x, c.y, 6, 6, 6, 1, picture.data());
        std::set<Pixel> expected;
        for (int y = c.expectedY - 1; y <= c.expectedY + 1; ++y)
            for (int x = c.expectedX - 1; x <= c.expectedX + 1; ++x)
                expected.insert({x, y});
        EXPECT_EQ(Changed(picture, kUntouchedChannel), expected) << c.x << "," << c.y;
        // The middle of the square is white and its outermost ring dark, so with radius 1 only the
        // centre pixel is white.
        EXPECT_EQ(picture.at(c.expectedX, c.expectedY, 0), 0xFFFF);
        EXPECT_EQ(picture.at(c.expectedX - 1, c.expectedY - 1, 2), 0x3FFF);
    }
}

TEST(DrawPoint, TinyPicturesStayInside)
{
    // Pictures too small for a centre off the border: the square is cut to
    // the picture and nothing outside it is written (checked by the guard
    // pixels after the picture).
    struct SCase
    {
        int w, h, radius;
    };
    const SCase cases[] = {{1, 1, 3}, {2, 1, 1}, {2, 2, 0}, {3, 1, 2}, {1, 4, 5}};
    for (const SCase &c : cases) {
        // Three extra channel values, one pixel, follow the picture and act as the guard.
        std::vector<uint16_t> pixels(static_cast<size_t>(c.w) * c.h * 3 + 3, kUntouchedChannel);
        MP_paintPoint(0, 0, c.w, c.h, c.w, c.radius, pixels.data());
        // The centre here lies just past the bottom right corner, the opposite side from the call
        // above, so both directions of the clamp are used on each tiny size.
        MP_paintPointOpacity(c.w, c.h, c.w, c.h, c.w, c.radius, 0.5f, pixels.data());
        // The count of untouched values must fall short of the whole picture, so a call that
        // simply gives up on small pictures fails as well.
        EXPECT_NE(std::count(pixels.begin(), pixels.end() - 3, kUntouchedChannel), static_cast<long>(pixels.size() - 3))
            << c.w << "x" << c.h;
        for (size_t i = pixels.size() - 3; i < pixels.size(); ++i)
            EXPECT_EQ(pixels[i], kUntouchedChannel) << c.w << "x" << c.h;
    }
    // A negative radius draws nothing.
    CPicture picture(5, 5, kUntouchedChannel);
    MP_paintPoint(2, 2, 5, 5, 5, -1, picture.data());
    EXPECT_EQ(Changed(picture, kUntouchedChannel), std::set<Pixel>{});
}

TEST(DrawPoint, RingInsideClippingAndPitch)
{
    // A 6 x 5 picture in rows of 8: the two pixels after each row are not
    // part of it and must stay.
    std::vector<uint16_t> rows(8 * 5 * 3, kUntouchedChannel);
    // Radius 2 around (4, 2) spans columns 2..6 and rows 0..4. Column 6 would hold the right side
    // of the ring but lies outside the picture, so column 5 stays white: clipping cuts the square
    // and does not move its ring inward.
    MP_paintPoint(4, 2, 6, 5, 8, 2, rows.data());
    // Looks at the second channel only and steps by the pitch of 8, so columns 6 and 7 reach the
    // two padding pixels of each row.
    const auto at = [&](int x, int y) { return rows[(y * 8 + x) * 3 + 1]; };
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 8; ++x) {
            uint16_t expected = kUntouchedChannel;
            if (x >= 2 && x <= 5) // columns 2..6 clipped at 5; rows 0..4
                expected = (x == 2 || y == 0 || y == 4) ? 0x3FFF : 0xFFFF;
            EXPECT_EQ(at(x, y), expected) << x << "," << y;
        }
    }
}

TEST(DrawPoint, OpacityBlendsTowardRingAndInside)
{
    CPicture picture(5, 5, 1000);
    MP_paintPointOpacity(2, 2, 5, 5, 5, 1, 0.5f, picture.data());
    // Opacity 0.5 acts as the weight 128 of 256 in integer arithmetic. The centre gives (128 *
    // 65535 + 128 * 1000) >> 8 = 33267, and the ring pixel (1, 3) gives 8691 from 16383 in the
    // same way; the shift drops the fraction .5 in both.
    EXPECT_EQ(picture.at(2, 2, 0), (128 * 0xFFFF + 128 * 1000) >> 8);
    EXPECT_EQ(picture.at(1, 3, 2), (128 * 0x3FFF + 128 * 1000) >> 8);
    EXPECT_EQ(picture.at(0, 0, 0), 1000);
    // Opacity outside 0..1 is held to it.
    CPicture full(5, 5, 1000);
    MP_paintPointOpacity(2, 2, 5, 5, 5, 1, 7.0f, full.data());
    EXPECT_EQ(full.at(2, 2, 1), 0xFFFF);
    CPicture none(5, 5, 1000);
    // NaN fails each ordered comparison, so a plain clamp to 0..1 can let it through. The result
    // asked for is a picture left as it was.
    MP_paintPointOpacity(2, 2, 5, 5, 5, 1, std::numeric_limits<float>::quiet_NaN(), none.data());
    EXPECT_EQ(Changed(none, 1000), std::set<Pixel>{});
}

TEST(DrawPixel, InsideOnlyAndBadPictures)
{
    CPicture picture(3, 2, kUntouchedChannel);
    MP_paintPixel(2, 1, 3, 2, 3, picture.data(), 1, 2, 3);
    // The three calls with 9 each leave the picture on a different side: right, left and below.
    // Their offsets would fall before or after the buffer, or into another row, if the coordinates
    // were not checked one by one.
    MP_paintPixel(3, 1, 3, 2, 3, picture.data(), 9, 9, 9);
    MP_paintPixel(-1, 0, 3, 2, 3, picture.data(), 9, 9, 9);
    MP_paintPixel(0, 2, 3, 2, 3, picture.data(), 9, 9, 9);
    MP_paintPixel(0, 0, 3, 2, 2, picture.data(), 9, 9, 9); // pitch shorter than a row
    EXPECT_EQ(Changed(picture, kUntouchedChannel), (std::set<Pixel>{{2, 1}}));
    EXPECT_EQ(picture.at(2, 1, 2), 3);
    // These null calls have no expectation of their own; the test passes them by getting to its
    // end.
    MP_paintPixel(0, 0, 3, 2, 3, nullptr, 1, 1, 1);
    MP_paintPoint(0, 0, 3, 2, 3, 4, nullptr);
    MP_paintPointOpacity(0, 0, 3, 2, 3, 4, 0.5f, nullptr);
}

// ---------------------------------------------------------------------------
// Lines

struct SLineCase
{
    const char *name;
    float x0, y0, x1, y1;
};

const SLineCase kLineCases[] = {
    {"to itself", 2.3f, 2.9f, 2.3f, 2.9f},
    {"length 0.5", 1.0f, 1.0f, 1.5f, 1.0f},
    {"horizontal", 0.0f, 0.0f, 4.0f, 0.0f},
    {"diagonal 3-4-5", 0.0f, 0.0f, 3.0f, 4.0f},
    {"backwards", 7.5f, 6.0f, 1.0f, 0.5f},
    {"far outside both ends", -1000.0f, 2.5f, 1000.0f, 3.5f},
    {"steep through the corner", -300.0f, -900.0f, 30.0f, 90.0f},
    {"passing outside", -5.0f, -1.5f, 50.0f, -1.2f},
};

TEST(DrawLine, PointsAtStepCentresForAllThinLines)
{
    for (const SLineCase &c : kLineCases) {
        const std::set<Pixel> expected = ReferenceLine(9, 8, c.x0, c.y0, c.x1, c.y1);
        CPicture picture(9, 8, kUntouchedChannel);
        ASSERT_EQ(MP_lineToBuffer(picture.data(), 9, 8, 1, 2, 3, c.x0, c.y0, c.x1, c.y1), 0);
        EXPECT_EQ(Changed(picture, kUntouchedChannel), expected) << c.name;

        // Blended once per point: a pixel met twice is blended twice.
        CPicture blended(9, 8, 1000);
        ASSERT_EQ(MP_lineToBufferOpacity(blended.data(), 9, 8, 65535, 0, 3000, c.x0, c.y0, c.x1, c.y1, 0.25f), 0);
        CPicture blendedExpected(9, 8, 1000);
        // Given as floats to follow the blend rounding by rounding, since the result is compared
        // exactly.
        const float colour[3] = {65535.0f, 0.0f, 3000.0f};
        for (const Pixel &p : ReferencePoints(9, 8, c.x0, c.y0, c.x1, c.y1))
            for (int ch = 0; ch < 3; ++ch) {
                uint16_t &v = blendedExpected.at(p.first, p.second, ch);
                // The cast to int drops the fraction after each blend, so the blends can't be
                // merged into one. Red over 1000 gives 750 + 16383.75, stored as 17133; a second
                // point on the same pixel starts from that value and gives 29233.
                v = static_cast<uint16_t>(static_cast<int>(v * 0.75f + colour[ch] * 0.25f));
            }
        EXPECT_EQ(blended.pixels, blendedExpected.pixels) << c.name;

        std::vector<uint32_t> argb(11 * 8, 0u);
        // Rows are 11 pixels apart while the picture is 9 wide, so columns 9 and 10 must stay 0.
        // The blue value comes last in this call, after the coordinates, apart from red and green.
        ASSERT_EQ(MP_lineToArgbPitchBuffer(argb.data(), 11, 9, 8, 10, 20, c.x0, c.y0, c.x1, c.y1, 30), 0);
        // The ARGB line stops after as many points as the picture is high, hence the limit of 8.
        // For the lines that start hundreds of pixels away these 8 points all lie outside and the
        // expected set is empty.
        const std::set<Pixel> limited = ReferenceLine(9, 8, c.x0, c.y0, c.x1, c.y1, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 11; ++x)
                EXPECT_EQ(argb[y * 11 + x], limited.count({x, y}) ? Argb(10, 20, 30) : 0u)
                    << c.name << " at " << x << "," << y;
    }
}

TEST(DrawLine, EdgeCasesOfLength)
{
    // Hand-counted: a line to itself is one pixel, one of length 0.5 none,
    // the 3-4-5 line five points at (i + 0.5) x (0.6, 0.8).
    struct SCase
    {
        const char *name;
        float x0, y0, x1, y1;
        std::set<Pixel> expected;
    };
    // The point count is the length cut to an integer, so 0.99 gives none and 1 gives one. The end
    // pixel is left out: from (1, 1) to (1, 2) the only point is at (1, 1.5). The 3-4-5 line has
    // its points at (0.3, 0.4), (0.9, 1.2), (1.5, 2.0), (2.1, 2.8) and (2.7, 3.6).
    const SCase cases[] = {
        {"to itself", 2.3f, 2.9f, 2.3f, 2.9f, {{2, 2}}},
        {"length 0.5", 1.0f, 1.0f, 1.5f, 1.0f, {}},
        {"length 0.99", 1.0f, 1.0f, 1.0f, 1.99f, {}},
        {"length 1", 1.0f, 1.0f, 1.0f, 2.0f, {{1, 1}}},
        {"3-4-5", 0.0f, 0.0f, 3.0f, 4.0f, {{0, 0}, {0, 1}, {1, 2}, {2, 2}, {2, 3}}},
        {"to itself outside", -0.5f, 9.0f, -0.5f, 9.0f, {}},
    };
    for (const SCase &c : cases) {
        CPicture picture(9, 8, kUntouchedChannel);
        ASSERT_EQ(MP_lineToBuffer(picture.data(), 9, 8, 1, 2, 3, c.x0, c.y0, c.x1, c.y1), 0);
        EXPECT_EQ(Changed(picture, kUntouchedChannel), c.expected) << c.name;
        // Holds the reference walk to the same hand-counted pixels, so the tests that rely on it
        // don't rest on an unchecked helper.
        EXPECT_EQ(ReferenceLine(9, 8, c.x0, c.y0, c.x1, c.y1), c.expected) << c.name;
    }
}

TEST(DrawLine, HugeCoordinatesAndRadii)
{
    const float huge = 3.0e38f;
    struct SCase
    {
        float x0, y0, x1, y1;
    };
    // From -3e38 to 3e38 the difference alone overflows a float, and at 1e20 its square would. The
    // last case has equal ends and so a length of zero at a huge position. Only the return value
    // is checked, as the reference walk can't convert such coordinates to int.
    const SCase cases[] = {{-huge, 2.0f, huge, 2.0f},   {0.0f, 0.0f, huge, huge},  {-huge, -huge, 5.0f, 5.0f},
                           {1e12f, 3.0f, -1e12f, 3.5f}, {2.0f, -1e9f, 2.0f, 1e9f}, {1e20f, 1e20f, 1e20f, 1e20f}};
    for (const SCase &c : cases) {
        CPicture picture(6, 6, kUntouchedChannel);
        EXPECT_EQ(MP_lineToBuffer(picture.data(), 6, 6, 1, 1, 1, c.x0, c.y0, c.x1, c.y1), 0);
        EXPECT_EQ(MP_lineToBuffer3x3(picture.data(), 6, 6, 1, 1, 1, c.x0, c.y0, c.x1, c.y1), 0);
        std::vector<uint32_t> argb(36, 0u);
        EXPECT_EQ(MP_lineToArgbPitchBuffer(argb.data(), 6, 6, 6, 1, 1, c.x0, c.y0, c.x1, c.y1, 1), 0);
    }
    // A line of 2,000,000 pixels across a small picture draws the same
    // pixels as the walk from its start.
    CPicture picture(6, 6, kUntouchedChannel);
    MP_lineToBuffer(picture.data(), 6, 6, 1, 1, 1, -1e6f, 2.5f, 1e6f, 3.5f);
    EXPECT_EQ(Changed(picture, kUntouchedChannel), ReferenceLine(6, 6, -1e6f, 2.5f, 1e6f, 3.5f));
    // Without this the comparison above would also hold if both sides were empty.
    EXPECT_FALSE(Changed(picture, kUntouchedChannel).empty());
    // A radius far beyond the picture covers all of it.
    CPicture covered(4, 3, kUntouchedChannel);
    // Centre plus radius overflows an int here, so the edges of the square can't be worked out in
    // plain int arithmetic before clipping.
    MP_paintPoint(2, 1, 4, 3, 4, std::numeric_limits<int>::max(), covered.data());
    EXPECT_EQ(Changed(covered, kUntouchedChannel).size(), 12u);
    MP_paintPointOpacity(std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 4, 3, 4,
                         std::numeric_limits<int>::max(), 0.5f, covered.data());
}

TEST(DrawLine, ThickLineCoversTheNeighboursClipped)
{
    CPicture picture(6, 5, kUntouchedChannel);
    // The line has length 3 and its points at x = 0.5, 1.5 and 2.5, so the squares reach from
    // column -1 to 3 and from row -1 to 1.
    ASSERT_EQ(MP_lineToBuffer3x3(picture.data(), 6, 5, 7, 7, 7, 0.0f, 0.0f, 3.0f, 0.0f), 0);
    // Points (0,0), (1,0), (2,0): their 3 x 3 squares cut at the top edge.
    std::set<Pixel> expected;
    for (int y = 0; y <= 1; ++y)
        for (int x = 0; x <= 3; ++x)
            expected.insert({x, y});
    EXPECT_EQ(Changed(picture, kUntouchedChannel), expected);
}

TEST(DrawLine, ArgbLineStopsAfterHeightPoints)
{
    std::vector<uint32_t> argb(10 * 3, 0u);
    // The line is 10 long but the picture 3 high, so only x = 0, 1 and 2 are drawn. The colour
    // parts are held to 0..255: green 300 becomes 255 and blue -4 becomes 0.
    ASSERT_EQ(MP_lineToArgbPitchBuffer(argb.data(), 10, 10, 3, 255, 300, 0.0f, 1.5f, 10.0f, 1.5f, -4), 0);
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(argb[10 + x], x < 3 ? Argb(255, 255, 0) : 0u) << x;
}

// Two kinds of refusal are kept apart: a null picture returns -2, while an empty size or a
// coordinate that is not finite returns 0 and draws nothing. Callers that test for errors see only
// the first.
TEST(DrawLine, BadArguments)
{
    CPicture picture(4, 4, kUntouchedChannel);
    EXPECT_EQ(MP_lineToBuffer(nullptr, 4, 4, 1, 1, 1, 0, 0, 3, 3), -2);
    EXPECT_EQ(MP_lineToBufferOpacity(nullptr, 4, 4, 1, 1, 1, 0, 0, 3, 3, 0.5f), -2);
    EXPECT_EQ(MP_lineToBuffer3x3(nullptr, 4, 4, 1, 1, 1, 0, 0, 3, 3), -2);
    EXPECT_EQ(MP_lineToArgbPitchBuffer(nullptr, 4, 4, 4, 1, 1, 0, 0, 3, 3, 1), -2);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(MP_lineToBuffer(picture.data(), 0, 4, 1, 1, 1, 0, 0, 3, 3), 0);
    EXPECT_EQ(MP_lineToBuffer(picture.data(), 4, -1, 1, 1, 1, 0, 0, 3, 3), 0);
    EXPECT_EQ(MP_lineToBuffer(picture.data(), 4, 4, 1, 1, 1, nan, 0, 3, 3), 0);
    EXPECT_EQ(MP_lineToBuffer3x3(picture.data(), 4, 4, 1, 1, 1, 0, 0, inf, 3), 0);
    EXPECT_EQ(MP_lineToBufferOpacity(picture.data(), 4, 4, 1, 1, 1, nan, nan, nan, nan, 1.0f), 0);
    EXPECT_EQ(Changed(picture, kUntouchedChannel), std::set<Pixel>{});
}

// ---------------------------------------------------------------------------
// Grid

TEST(DrawGrid, BorderAndInnerLines)
{
    // 11 x 9 with 4 divisions: rows 8, 6, 4, 2, 0 and columns 0, 2, 5, 7, 10.
    CPicture picture(11, 9, 1000);
    MP_UI_paintGrid(picture.data(), 11, 9, 11, 4);
    // An inner grid line mixes half of the old value with half of three quarters of full white,
    // cut to an integer. From 1000 that is 500 + 24575.625, stored as 25075; a second line over it
    // gives 37113. The border's 0xBFFF is the same three quarters, written without mixing.
    const uint16_t once = static_cast<uint16_t>(static_cast<int>(1000 * 0.5f + 24575.625f));
    const uint16_t twice = static_cast<uint16_t>(static_cast<int>(once * 0.5f + 24575.625f));
    struct SCase
    {
        int x, y;
        uint16_t expected;
    };
    // The inner columns fit 10 * k / 4 cut to an integer: 2, 5 and 7. The lines are dotted, so
    // they mix twice only where both hit the pixel: (2, 4) has an even column and an even row,
    // while at (5, 2) the row skips the odd column and only the column line counts. (7, 0) shows
    // an inner column filling a gap in the dotted border.
    const SCase cases[] = {
        // border rows and columns, every second pixel
        {0, 0, 0xBFFF}, {4, 0, 0xBFFF}, {3, 0, 1000}, {10, 8, 0xBFFF}, {10, 3, 1000}, {10, 4, 0xBFFF},
        {0, 6, 0xBFFF}, {1, 8, 1000},
        // inner rows on even columns, inner columns on even rows
        {4, 4, once}, {3, 4, 1000}, {8, 4, once}, {6, 2, once}, {5, 2, once}, {5, 1, 1000}, {5, 6, once},
        {7, 4, once}, {7, 0, once},
        // where an inner row meets an inner column
        {2, 4, twice}, {2, 6, twice},
    };
    for (const SCase &c : cases)
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_EQ(picture.at(c.x, c.y, ch), c.expected) << c.x << "," << c.y;
}

TEST(DrawGrid, NoDivisionsOrBadPictureDrawsNothing)
{
    for (const int divisions : {0, -3}) {
        CPicture picture(7, 7, kUntouchedChannel);
        MP_UI_paintGrid(picture.data(), 7, 7, 7, divisions);
        EXPECT_EQ(Changed(picture, kUntouchedChannel), std::set<Pixel>{}) << divisions;
    }
    // One picture takes both bad calls, a pitch shorter than the row and a width of 0, and must be
    // unchanged after them.
    CPicture picture(7, 7, kUntouchedChannel);
    MP_UI_paintGrid(picture.data(), 7, 7, 6, 4);
    MP_UI_paintGrid(picture.data(), 0, 7, 7, 4);
    EXPECT_EQ(Changed(picture, kUntouchedChannel), std::set<Pixel>{});
    MP_UI_paintGrid(nullptr, 7, 7, 7, 4);
}

// ---------------------------------------------------------------------------
// Colour circle

TEST(ColourCircle, PositionToColour)
{
    struct SCase
    {
        float x, y, r, g, b;
    };
    // The hue runs clockwise from red at the top. With d as twice the distance from the centre,
    // the saturation is d and the value 1 - d, so (0.5, 0.25) has d = 0.5. At hue 90 on the right,
    // red is half way down: 0.5 * (1 - 0.5 * 0.5) = 0.375.
    const SCase cases[] = {
        {0.5f, 0.5f, 1.0f, 1.0f, 1.0f},      // centre: white
        {0.5f, 0.0f, 0.0f, 0.0f, 0.0f},      // top of the rim: V = 0
        {0.5f, 0.25f, 0.5f, 0.25f, 0.25f},   // hue 0 (red) at S = V = 0.5
        {0.75f, 0.5f, 0.375f, 0.5f, 0.25f},  // right: hue 90
        {0.5f, 0.75f, 0.25f, 0.5f, 0.5f},    // bottom: hue 180
        {0.25f, 0.5f, 0.375f, 0.25f, 0.5f},  // left: hue 270
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f},      // outside the circle
        {std::numeric_limits<float>::quiet_NaN(), 0.5f, 0.0f, 0.0f, 0.0f},
    };
    for (const SCase &c : cases) {
        // Starts at -1, a value no colour has, so an output left unwritten fails, even where black
        // is expected.
        float r = -1, g = -1, b = -1;
        MP_UI_PostoRGB(&r, &g, &b, c.x, c.y);
        EXPECT_NEAR(r, c.r, 1e-5f) << c.x << "," << c.y;
        EXPECT_NEAR(g, c.g, 1e-5f) << c.x << "," << c.y;
        EXPECT_NEAR(b, c.b, 1e-5f) << c.x << "," << c.y;
    }
    float g = -1;
    // Each output pointer may be null on its own; the others must still be filled in.
    MP_UI_PostoRGB(nullptr, &g, nullptr, 0.5f, 0.5f);
    EXPECT_EQ(g, 1.0f);
}

TEST(ColourCircle, ColourToPosition)
{
    float x = 0, y = 0;
    MP_UI_RGBtoPos(&x, &y, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(x, 0.5f);
    EXPECT_EQ(y, 0.5f);
    // A colour that is not a number goes to the centre, the same place as white, so a marker drawn
    // from the result has a usable position.
    MP_UI_RGBtoPos(&x, &y, std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f);
    EXPECT_EQ(x, 0.5f);
    EXPECT_EQ(y, 0.5f);
    // Colours of grid positions come back to (a position of) their colour.
    const std::pair<int, int> positions[] = {{128, 64}, {200, 130}, {70, 90}, {101, 203}, {150, 150}};
    for (const auto &[a, b] : positions) {
        float r = 0, g = 0, bl = 0;
        MP_UI_PostoRGB(&r, &g, &bl, a / 256.0f, b / 256.0f);
        MP_UI_RGBtoPos(&x, &y, r, g, bl);
        float fr = 0, fg = 0, fb = 0;
        MP_UI_PostoRGB(&fr, &fg, &fb, x, y);
        EXPECT_NEAR(fr, r, 1e-4f) << a << "," << b;
        EXPECT_NEAR(fg, g, 1e-4f) << a << "," << b;
        EXPECT_NEAR(fb, bl, 1e-4f) << a << "," << b;
        EXPECT_NEAR(x, a / 256.0f, 1.5f / 256.0f) << a << "," << b;
        EXPECT_NEAR(y, b / 256.0f, 1.5f / 256.0f) << a << "," << b;
    }
}

TEST(ColourCircle, ArgbPicture)
{
    std::vector<uint32_t> argb(6 * 4, 0u);
    // Pixel (x, y) shows the colour at (x / 4, y / 4), without a half-pixel shift, so the white
    // centre falls exactly on (2, 2). Channels are cut twice, first to 16 bits and then to the
    // high byte: 0.375 gives 24575 and then 95.
    ASSERT_EQ(MP_UI_argb_paintColorCircle(argb.data(), 4, 4, 6), 0);
    EXPECT_EQ(argb[2 * 6 + 2], 0xFFFFFFFFu);          // (0.5, 0.5)
    EXPECT_EQ(argb[0], 0xFF000000u);                  // (0, 0), outside
    EXPECT_EQ(argb[1 * 6 + 2], Argb(127, 63, 63));    // (0.5, 0.25)
    EXPECT_EQ(argb[2 * 6 + 3], Argb(95, 127, 63));    // (0.75, 0.5)
    for (int y = 0; y < 4; ++y)
        for (int x = 4; x < 6; ++x)
            EXPECT_EQ(argb[y * 6 + x], 0u);
    EXPECT_EQ(MP_UI_argb_paintColorCircle(nullptr, 4, 4, 4), -2);
    EXPECT_EQ(MP_UI_argb_paintColorCircle(argb.data(), 0, 4, 4), 0);
}

// ---------------------------------------------------------------------------
// Gradation curve

const float kIdentityCurve[12] = {0.0f, 0.0f, 0.2f, 0.2f, 0.4f, 0.4f, 0.6f, 0.6f, 0.8f, 0.8f, 1.0f, 1.0f};

// Control points are stored as x, y pairs, but the spline takes the six x values first and then
// the six y values, so the indices here go over the even ones and then the odd ones.
float Curve(const float p[12], float x)
{
    return MP_cubicSpline(0, x, p[0], p[2], p[4], p[6], p[8], p[10], p[1], p[3], p[5], p[7], p[9], p[11]);
}

TEST(DrawGradation, CurveOutsideTheRangeIsBlueBelowAndOrangeAbove)
{
    const float points[12] = {0.0f, -1.0f, 0.2f, -1.0f, 0.4f, 0.5f, 0.6f, 0.5f, 0.8f, 2.0f, 1.0f, 2.0f};
    const int w = 100, h = 40;
    // Makes sure the curve really leaves 0..1 at the two columns looked at; otherwise the colours
    // below would be checked on an ordinary piece of curve.
    ASSERT_LT(Curve(points, 10.0f / w), 0.0f);
    ASSERT_GT(Curve(points, 90.0f / w), 1.0f);
    CPicture picture(w, h, 0);
    ASSERT_EQ(MP_UI_paintGradationsSpline(picture.data(), w, h, w, points, 0), 0);
    struct SCase
    {
        int x, y;
        uint16_t r, g, b;
    };
    // Where the curve runs out of the picture, a mark two rows high stands at the edge it left by.
    // The third row in from each edge must still be black.
    const SCase cases[] = {
        {10, 39, 16000, 16000, 52000}, {10, 38, 16000, 16000, 52000}, {10, 37, 0, 0, 0},
        {90, 0, 52000, 22000, 16000},  {90, 1, 52000, 22000, 16000},  {90, 2, 0, 0, 0},
    };
    for (const SCase &c : cases) {
        EXPECT_EQ(picture.at(c.x, c.y, 0), c.r) << c.x << "," << c.y;
        EXPECT_EQ(picture.at(c.x, c.y, 1), c.g) << c.x << "," << c.y;
        EXPECT_EQ(picture.at(c.x, c.y, 2), c.b) << c.x << "," << c.y;
    }
}

TEST(DrawGradation, KindsTintTheCurveAndPointsAreBlended)
{
    struct SCase
    {
        int kind;
        uint16_t r, g, b;
    };
    // Kinds 1 and 5 are red, 2 and 6 green, 3 and 7 blue: their own channel keeps 52000 and the
    // other two are halved to 26000. The remaining kinds, including 9 beyond the coloured ones,
    // are grey.
    const SCase cases[] = {{0, 52000, 52000, 52000}, {1, 52000, 26000, 26000}, {2, 26000, 52000, 26000},
                           {3, 26000, 26000, 52000}, {4, 52000, 52000, 52000}, {5, 52000, 26000, 26000},
                           {6, 26000, 52000, 26000}, {7, 26000, 26000, 52000}, {9, 52000, 52000, 52000}};
    const int w = 50, h = 50;
    const int column = 35; // clear of the control points' squares
    const float v = Curve(kIdentityCurve, static_cast<float>(column) / w);
    // Rows count down from the top while the curve value counts up, so a value near 0.7 lands near
    // row 15 of 50. The curve is three rows thick, one on each side of this row.
    const int row = h - static_cast<int>(v * h);
    for (const SCase &c : cases) {
        CPicture picture(w, h, 0);
        ASSERT_EQ(MP_UI_paintGradationsSpline(picture.data(), w, h, w, kIdentityCurve, c.kind), 0);
        for (const int y : {row - 1, row, row + 1}) {
            EXPECT_EQ(picture.at(column, y, 0), c.r) << c.kind;
            EXPECT_EQ(picture.at(column, y, 1), c.g) << c.kind;
            EXPECT_EQ(picture.at(column, y, 2), c.b) << c.kind;
        }
        // Inside the square of the control point (0.4, 0.4) at (20, 30), off
        // the curve: blended half way from black to white.
        EXPECT_EQ(picture.at(22, 32, 1), (128 * 0xFFFF) >> 8) << c.kind;
    }
    // Control points from a damaged preset: no value leaves the picture.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Converting NaN or 1e30 to an int is undefined in C++, so such values have to be dealt with
    // before they become pixel positions. Only the return value is asked for here, not a certain
    // picture.
    const float wild[12] = {nan, 1e30f, -1e30f, -1e30f, 0.5f, nan, 3e38f, 2.0f, 0.8f, -3e38f, 1.0f, 1e30f};
    CPicture damaged(w, h, 0);
    EXPECT_EQ(MP_UI_paintGradationsSpline(damaged.data(), w, h, w, wild, 3), 0);
    EXPECT_EQ(MP_UI_paintGradationsSpline(nullptr, w, h, w, kIdentityCurve, 0), -2);
    CPicture picture(w, h, 0);
    EXPECT_EQ(MP_UI_paintGradationsSpline(picture.data(), w, h, w, nullptr, 0), -2);
}

// ---------------------------------------------------------------------------
// Position picker

class PositionBox : public ::testing::Test
{
protected:
    // Runs once before the first test of this group. The draw services are registered before the
    // UI is initialised, and both come ahead of any position box call.
    static void SetUpTestSuite()
    {
        MP_RegisterDrawServices();
        MP_UI_Init("", MP_UI_GetIdealThreadCount());
    }

    void SetUp() override
    {
        // The weights are engine globals, so they are copied before the line below replaces them.
        // Simple weights that sum to 1 keep the luminance of a grey equal to the grey itself,
        // which the spline test uses in its arithmetic.
        for (int c = 0; c < 3; ++c)
            m_weights[c] = MP_LuminanzConv[c];
        MP_UI_SetLuminanzConvRGB(0.25f, 0.5f, 0.25f);
    }
    void TearDown() override
    {
        for (int c = 0; c < 3; ++c)
            MP_LuminanzConv[c] = m_weights[c];
    }

    static constexpr int kBackground = 0x2E00;
    // The high byte of kBackground in each channel, with full alpha. The two constants have to be
    // changed together.
    static constexpr uint32_t kBackgroundArgb = 0xFF2E2E2Eu;

    // With the defaults no marker is chosen and the box shows only its fill. The tests switch on
    // one of the five mode flags at a time.
    struct SModes
    {
        bool point = false, two = false, three = false, spline = false, colour = false;
        int style = 0, kind = 0;
        bool diagonal = false;
    };

    static std::vector<uint32_t> Box(int w, int h, const float *values, const SModes &m, int *result = nullptr)
    {
        // Starts with alpha 0, so a pixel the box failed to write can't pass for an opaque one.
        std::vector<uint32_t> target(static_cast<size_t>(w) * h, 0u);
        // Fill is on and the picture is off. Tests that need another choice for these two flags
        // call the function directly.
        const int r = MP_UI_positionBox(0, 0, nullptr, w, h, target.data(), values, kBackground, kBackground,
                                        kBackground, true, false, m.point, m.two, m.three, m.spline, m.colour,
                                        m.style, m.kind, m.diagonal);
        if (result)
            *result = r;
        return target;
    }

    // The same picture drawn with the primitives: the background, then
    // draw(scratch), converted by high bytes.
    template <typename Draw>
    static std::vector<uint32_t> Expected(int w, int h, Draw draw)
    {
        CPicture scratch(w, h, kBackground);
        draw(scratch.data());
        std::vector<uint32_t> argb(static_cast<size_t>(w) * h);
        // The drawing is done in 16 bits and converted once at the end, because blending in 8 bits
        // would round differently from the box.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                argb[y * w + x] = ArgbOf16(scratch.at(x, y, 0), scratch.at(x, y, 1), scratch.at(x, y, 2));
        return argb;
    }

private:
    float m_weights[3] = {};
};

TEST_F(PositionBox, BadArguments)
{
    std::vector<uint32_t> target(16, 7u);
    const float values[12] = {};
    EXPECT_EQ(MP_UI_positionBox(0, 0, nullptr, 4, 4, nullptr, values, 0, 0, 0, true, false, true, false, false,
                                false, false, 0, 0, false),
              -2);
    EXPECT_EQ(MP_UI_positionBox(0, 0, nullptr, 4, 4, target.data(), nullptr, 0, 0, 0, true, false, true, false,
                                false, false, false, 0, 0, false),
              -2);
    EXPECT_EQ(MP_UI_positionBox(0, 0, nullptr, 0, 4, target.data(), values, 0, 0, 0, true, false, true, false,
                                false, false, false, 0, 0, false),
              0);
    // None of the refused calls may have touched the target, the empty size included, although
    // that one returns 0.
    EXPECT_EQ(target, std::vector<uint32_t>(16, 7u));
    // Not-a-number picker values draw no marker but do not fail.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float bad[12] = {nan, nan, nan, nan, nan, nan, nan, nan, nan, nan, nan, nan};
    for (int mode = 0; mode < 5; ++mode) {
        SModes m;
        m.point = mode == 0, m.two = mode == 1, m.three = mode == 2, m.spline = mode == 3, m.colour = mode == 4;
        int result = -1;
        Box(32, 32, bad, m, &result);
        EXPECT_EQ(result, 0) << mode;
    }
}

TEST_F(PositionBox, TinyBoxesInEveryMode)
{
    // Boxes smaller than the markers, the ramp bar or the corner diamonds:
    // everything is cut to the box, every pixel written opaque.
    const float values[12] = {0.9f, 0.1f, 0.2f, 0.8f, 0.5f, 0.5f, 0.6f, 0.6f, 0.8f, 0.8f, 1.0f, 1.0f};
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 3}, {7, 5}, {13, 11}};
    for (const auto &[w, h] : sizes) {
        for (int mode = 0; mode < 5; ++mode) {
            for (const int style : {0, 1, 2, 3}) {
                SModes m;
                m.point = mode == 0, m.two = mode == 1, m.three = mode == 2, m.spline = mode == 3,
                m.colour = mode == 4;
                m.style = style;
                m.kind = style + 4;
                m.diagonal = true;
                // Four extra pixels behind the box catch writes past its end. Since they start at
                // 0, they also stay apart from the opaque pixels inside.
                std::vector<uint32_t> target(static_cast<size_t>(w) * h + 4, 0u);
                ASSERT_EQ(MP_UI_positionBox(0, 0, nullptr, w, h, target.data(), values, kBackground, kBackground,
                                            kBackground, true, false, m.point, m.two, m.three, m.spline, m.colour,
                                            m.style, m.kind, m.diagonal),
                          0);
                for (int i = 0; i < w * h; ++i)
                    EXPECT_EQ(target[i] >> 24, 0xFFu) << w << "x" << h << " mode " << mode;
                for (size_t i = static_cast<size_t>(w) * h; i < target.size(); ++i)
                    EXPECT_EQ(target[i], 0u) << w << "x" << h << " mode " << mode;
            }
        }
    }
}

TEST_F(PositionBox, FillAndPicture)
{
    const float values[12] = {};
    const std::vector<uint32_t> filled = Box(5, 3, values, SModes{});
    EXPECT_EQ(filled, std::vector<uint32_t>(15, kBackgroundArgb));

    // The picture is resampled into the box over the fill.
    CPicture picture(10, 6);
    picture.fill([](int x, int, int c) { return static_cast<uint16_t>(c == 0 ? 0xAB00 : x < 5 ? 0x1100 : 0x2200); });
    std::vector<uint32_t> target(5 * 3, 0u);
    ASSERT_EQ(MP_UI_positionBox(10, 6, picture.data(), 5, 3, target.data(), values, kBackground, kBackground,
                                kBackground, true, true, false, false, false, false, false, 0, 0, false),
              0);
    // Only the first and last pixel are checked. Both lie well away from the colour edge at x = 5,
    // where resampling could mix the two halves.
    EXPECT_EQ(target[0], Argb(0xAB, 0x11, 0x11));
    EXPECT_EQ(target[14], Argb(0xAB, 0x22, 0x22));
    // Without the fill flag the box starts black.
    ASSERT_EQ(MP_UI_positionBox(0, 0, nullptr, 5, 3, target.data(), values, kBackground, kBackground, kBackground,
                                false, true, false, false, false, false, false, 0, 0, false),
              0);
    EXPECT_EQ(target, std::vector<uint32_t>(15, 0xFF000000u));
}

TEST_F(PositionBox, PointStyles)
{
    const int w = 40, h = 40;
    const float values[12] = {0.5f, 0.5f};
    // The cross-hair reaches 8 pixels out from the centre and is drawn before the marker, whose
    // square of radius 4 then covers its middle. Swapping the two would leave white lines across
    // the marker's ring.
    const auto crossHair = [&](uint16_t *s) {
        MP_lineToBuffer(s, w, h, 65535, 65535, 65535, 20.0f, 12.0f, 20.0f, 28.0f);
        MP_lineToBuffer(s, w, h, 65535, 65535, 65535, 12.0f, 20.0f, 28.0f, 20.0f);
        MP_paintPoint(20, 20, w, h, w, 4, s);
    };
    struct SCase
    {
        int style;
        // Each lambda has a type of its own, so std::function is needed to keep them in one table.
        std::function<void(uint16_t *)> draw;
    };
    const SCase cases[] = {
        {0, [&](uint16_t *s) {
             MP_UI_paintGrid(s, w, h, w, 4);
             crossHair(s);
         }},
        {1, [&](uint16_t *s) { // the sun: black rays under yellow ones, no cross-hair
             MP_UI_paintGrid(s, w, h, w, 4);
             for (int k = 0; k < 64; ++k) {
                 const double a = k * std::numbers::pi / 32;
                 // The rays run from the rim to the centre and their offsets are cut toward zero.
                 // Both the direction and the cut decide which pixels are hit, since a line leaves
                 // out its end point.
                 MP_lineToBuffer(s, w, h, 0, 0, 0, 20.0f + static_cast<int>(std::sin(a) * 9),
                                 20.0f + static_cast<int>(std::cos(a) * 9), 20.0f, 20.0f);
             }
             for (int k = 0; k < 16; ++k) {
                 const double a = k * std::numbers::pi / 8;
                 MP_lineToBuffer(s, w, h, 65535, 65535, 0, 20.0f + static_cast<int>(std::sin(a) * 9),
                                 20.0f + static_cast<int>(std::cos(a) * 9), 20.0f, 20.0f);
             }
         }},
        {3, [&](uint16_t *s) {
             MP_UI_paintGrid(s, w, h, w, 4);
             MP_lineToBuffer3x3(s, w, h, 52000, 52000, 52000, 0.0f, 20.0f, 40.0f, 20.0f);
             crossHair(s);
         }},
        {6, [&](uint16_t *s) { MP_UI_paintGrid(s, w, h, w, 4); }},
    };
    for (const SCase &c : cases) {
        SModes m;
        m.point = true;
        m.style = c.style;
        EXPECT_EQ(Box(w, h, values, m), Expected(w, h, c.draw)) << "style " << c.style;
    }
    // Spot checks of the style 0 picture.
    SModes m;
    m.point = true;
    const std::vector<uint32_t> box = Box(w, h, values, m);
    EXPECT_EQ(box[20 * w + 20], 0xFFFFFFFFu);     // inside the square
    EXPECT_EQ(box[20 * w + 24], 0xFF3F3F3Fu);     // its ring
    EXPECT_EQ(box[13 * w + 20], 0xFFFFFFFFu);     // the cross-hair above it
    EXPECT_EQ(box[0], 0xFFBFBFBFu);               // grid border
    // The sun has a yellow ray where the cross-hair would be, but no square.
    m.style = 1;
    const std::vector<uint32_t> sun = Box(w, h, values, m);
    // The ray for k = 0 starts at (20, 29) and has its first point at y = 28.5, hence row 28.
    // Pixel (16, 16), checked next, would be the corner of the ring if the marker were drawn.
    EXPECT_EQ(sun[28 * w + 20], 0xFFFFFF00u);
    EXPECT_NE(sun[16 * w + 16], 0xFF3F3F3Fu);
}

TEST_F(PositionBox, MandelbrotStyleShowsTheBuiltInPicture)
{
    // The built-in picture is a global, so it is copied, replaced by one flat value and put back
    // as soon as the box is drawn, before any check. Later users then find it as it was.
    std::vector<uint16_t> saved(MP_pic_mandelbrot, MP_pic_mandelbrot + MP_MANDELBROT_SIZE * MP_MANDELBROT_SIZE * 3);
    std::fill(MP_pic_mandelbrot, MP_pic_mandelbrot + saved.size(), static_cast<uint16_t>(0x5A00));
    const float values[12] = {0.25f, 0.25f};
    SModes m;
    m.point = true;
    m.style = 2;
    const std::vector<uint32_t> box = Box(40, 40, values, m);
    std::copy(saved.begin(), saved.end(), MP_pic_mandelbrot);
    // In the other styles this corner holds the grid border, 0xBF in each channel.
    EXPECT_EQ(box[0], Argb(0x5A, 0x5A, 0x5A));          // the grid is covered
    EXPECT_EQ(box[30 * 40 + 30], Argb(0x5A, 0x5A, 0x5A));
    EXPECT_EQ(box[10 * 40 + 10], 0xFFFFFFFFu);           // the marker on top
    EXPECT_EQ(box[10 * 40 + 3], 0xFFFFFFFFu);            // and its cross-hair
}

TEST_F(PositionBox, TwoPoints)
{
    const int w = 40, h = 40;
    const float line[12] = {0.25f, 0.5f, 0.75f, 0.5f};
    SModes m;
    m.two = true;
    const std::vector<uint32_t> box = Box(w, h, line, m);
    // High byte of 52000, the grey of the line. The line is three rows thick, so row 22 is
    // background again.
    const uint32_t grey = Argb(0xCB, 0xCB, 0xCB);
    // The line runs through both points and on to the box's edges.
    for (const int x : {1, 3, 20, 38, 39})
        for (const int y : {19, 20, 21})
            EXPECT_EQ(box[y * w + x], grey) << x << "," << y;
    EXPECT_EQ(box[22 * w + 3], kBackgroundArgb);
    EXPECT_EQ(box[20 * w + 10], 0xFFFFFFFFu);
    EXPECT_EQ(box[20 * w + 30], 0xFFFFFFFFu);

    // Equal points: the grid and the two points only.
    const float same[12] = {0.5f, 0.5f, 0.5f, 0.5f};
    // Two equal points give no direction for a line. Both markers fall on the same pixels, so one
    // paintPoint call is enough for the expected picture.
    EXPECT_EQ(Box(w, h, same, m), Expected(w, h, [&](uint16_t *s) {
                  MP_UI_paintGrid(s, w, h, w, 4);
                  MP_paintPoint(20, 20, w, h, w, 4, s);
              }));
}

TEST_F(PositionBox, ThreePointsDrawATriangleWithoutGrid)
{
    const int w = 40, h = 40;
    const float values[12] = {0.25f, 0.25f, 0.75f, 0.25f, 0.5f, 0.75f};
    SModes m;
    m.three = true;
    // The sides are drawn first and the markers over them. The sides are thin lines here, unlike
    // the thick one through two points.
    EXPECT_EQ(Box(w, h, values, m), Expected(w, h, [&](uint16_t *s) {
                  MP_lineToBuffer(s, w, h, 52000, 52000, 52000, 10, 10, 30, 10);
                  MP_lineToBuffer(s, w, h, 52000, 52000, 52000, 30, 10, 20, 30);
                  MP_lineToBuffer(s, w, h, 52000, 52000, 52000, 20, 30, 10, 10);
                  MP_paintPoint(10, 10, w, h, w, 4, s);
                  MP_paintPoint(30, 10, w, h, w, 4, s);
                  MP_paintPoint(20, 30, w, h, w, 4, s);
              }));
    const std::vector<uint32_t> box = Box(w, h, values, m);
    EXPECT_EQ(box[10 * w + 17], Argb(0xCB, 0xCB, 0xCB));
    EXPECT_EQ(box[0], kBackgroundArgb);
}

TEST_F(PositionBox, SplineShowsThePictureThroughTheCurveAndARampBar)
{
    const int w = 64, h = 64;
    SModes m;
    m.spline = true;
    const std::vector<uint32_t> box = Box(w, h, kIdentityCurve, m);

    // The filled background seen through the curve: L = 0x2E00 with the
    // weights 1/4, 1/2, 1/4.
    const float table46 = std::clamp(Curve(kIdentityCurve, 46.0f / 255.0f), 0.0f, 1.0f);
    // 0x2E00 is level 46 in its high byte, so the curve is read at 46 / 255. One tenth of the
    // direct luminance and nine tenths of the curve's value are mixed and then dimmed to half
    // range: about 0.1803 * 32767 = 5908, whose high byte is 23, half of 46.
    const int grey = static_cast<int>((11776.0f / 65535.0f * 0.1f + table46 * 0.9f) * 32767.0f);
    EXPECT_EQ(box[45 * w + 40], Argb(grey >> 8, grey >> 8, grey >> 8));

    // The bar: the grey first row, the tick columns, the ramp below.
    const auto linearK = [&](int x) { return static_cast<int>(static_cast<float>(x) / w * 65535.0f); };
    // The frame and tick grey runs against the ramp so that it stands out at both ends. At x = 20
    // of 64, linearK is 20479 and the grey (77823 - 20479) / 2 = 28672, high byte 112, while the
    // ramp there has high byte 79.
    const auto barGrey = [](int k) { return ((77823 - k) >> 1) >> 8; };
    EXPECT_EQ(box[52 * w + 20], Argb(barGrey(linearK(20)), barGrey(linearK(20)), barGrey(linearK(20))));
    EXPECT_EQ(box[56 * w + 23], Argb(barGrey(linearK(23)), barGrey(linearK(23)), barGrey(linearK(23))));
    const int ramp = (255 * linearK(20)) >> 8;
    EXPECT_EQ(box[56 * w + 20], Argb(ramp >> 8, ramp >> 8, ramp >> 8));

    // Kind 5: squared ramp in red, no tick columns.
    m.kind = 5;
    const std::vector<uint32_t> red = Box(w, h, kIdentityCurve, m);
    // Column 32 is the middle of 64, and 0.5 squared is 0.25. The red tint weighs the channels by
    // 255, 96 and 64 of 256, so 16383 becomes the bytes 63, 23 and 15.
    const int k32 = static_cast<int>(0.25f * 65535.0f);
    EXPECT_EQ(red[56 * w + 32], Argb((255 * k32 >> 8) >> 8, (96 * k32 >> 8) >> 8, (64 * k32 >> 8) >> 8));
    const int k23 = static_cast<int>((23.0f / w) * (23.0f / w) * 65535.0f);
    // Column 23 held a tick for kind 0; here it must show the ramp.
    EXPECT_EQ(red[56 * w + 23], Argb((255 * k23 >> 8) >> 8, (96 * k23 >> 8) >> 8, (64 * k23 >> 8) >> 8));
    EXPECT_EQ(red[52 * w + 32], Argb(barGrey(k32), barGrey(k32), barGrey(k32)));
    // The curve above the bar, tinted red: rows around 64 - int(v * 64).
    const float v = Curve(kIdentityCurve, 45.0f / w);
    EXPECT_EQ(red[(h - static_cast<int>(v * h)) * w + 45], ArgbOf16(52000, 26000, 26000));

    // The diagonal changes only pixels along the line from bottom-left to
    // top-right.
    m.kind = 0;
    m.diagonal = true;
    const std::vector<uint32_t> diagonal = Box(w, h, kIdentityCurve, m);
    int changed = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (diagonal[y * w + x] != box[y * w + x]) {
                ++changed;
                // On the diagonal x + y is h - 1 = 63; one pixel to either side is allowed for the
                // rounding of the line.
                EXPECT_LE(std::abs(x + y - (h - 1)), 1) << x << "," << y;
            }
    // Without a minimum the loop would also pass if the diagonal were not drawn at all.
    EXPECT_GT(changed, 20);
}

TEST_F(PositionBox, ColourModeCornersHoldTheChosenColour)
{
    const int w = 80, h = 80;
    // The first pair is the marker's position, the next three values the chosen colour.
    const float values[12] = {0.5f, 0.5f, 1.0f, 0.5f, 0.25f};
    SModes m;
    m.colour = true;
    const std::vector<uint32_t> box = Box(w, h, values, m);
    const uint32_t chosen = ArgbOf16(65535, static_cast<uint16_t>(0.5f * 65535), static_cast<uint16_t>(0.25f * 65535));
    // Each corner: its pixel and points of the quarter diamond's edge.
    for (const auto &[x, y] : std::vector<Pixel>{{0, 0}, {79, 0}, {0, 79}, {79, 79}, {30, 0}, {0, 30},
                                                  {51, 79}, {79, 51}, {29, 79}, {10, 20}, {69, 69}})
        EXPECT_EQ(box[y * w + x], chosen) << x << "," << y;
    for (const auto &[x, y] : std::vector<Pixel>{{31, 0}, {16, 15}, {50, 79}, {79, 50}, {30, 79}, {69, 59}})
        EXPECT_NE(box[y * w + x], chosen) << x << "," << y;
    // The colour circle around, 1:1 with its 80 x 80 picture, and the marker
    // in the middle.
    const uint16_t *circle = MP_pic_colorcicle + (20 * MP_COLORCIRCLE_SIZE + 40) * 3;
    EXPECT_EQ(box[20 * w + 40], ArgbOf16(circle[0], circle[1], circle[2]));
    float r = 0, g = 0, b = 0;
    MP_UI_PostoRGB(&r, &g, &b, 0.5f, 0.25f);
    EXPECT_EQ(box[20 * w + 40], Argb(static_cast<int>(r * 65535) >> 8, static_cast<int>(g * 65535) >> 8,
                                     static_cast<int>(b * 65535) >> 8));
    EXPECT_EQ(box[40 * w + 40], 0xFFFFFFFFu);
    EXPECT_EQ(box[40 * w + 44], 0xFF3F3F3Fu);
}

TEST_F(PositionBox, ResultDoesNotDependOnTheThreadCount)
{
    // Declared before the thread count is changed, so its lifetime spans both runs.
    CEngineStateGuard guard;
    // The sizes 97 x 61 and 45 x 33 have no whole ratio, and the pattern varies from pixel to
    // pixel, so a row that came out differently when split among threads would show up in the
    // exact comparison.
    CPicture picture(97, 61);
    picture.fill([](int x, int y, int c) { return static_cast<uint16_t>((x * 613 + y * 1013 + c * 7919) & 0xFFFF); });
    std::vector<uint32_t> results[2];
    const int threads[2] = {1, 8};
    for (int k = 0; k < 2; ++k) {
        MP_UI_SetIdealThreadCount(threads[k]);
        results[k].assign(45 * 33, 0u);
        ASSERT_EQ(MP_UI_positionBox(97, 61, picture.data(), 45, 33, results[k].data(), kIdentityCurve, 0, 0, 0,
                                    false, true, false, false, false, true, false, 0, 6, true),
                  0);
    }
    EXPECT_EQ(results[0], results[1]);
}

} // namespace
