// Pointillism, dissolve and halftone against references written here from
// their rules: dissolve's 16 seeded streams for any thread count, the
// pointillism winner and its untouched frame, the staggered halftone cells.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/operators/artistic/MP_calccl_marks.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using namespace testsupport;

// Operators are run by name in these tests, so they have to be registered first. An environment's
// SetUp runs before the first test of the program, not once per test.
class CRegisteredOperators : public ::testing::Environment
{
public:
    void SetUp() override { MP_RegisterEngineOperators(); }
};
// The initializer runs before main, early enough for googletest to see the environment. Googletest
// owns the object, so it must not be deleted here.
const ::testing::Environment *const kOperators = ::testing::AddGlobalTestEnvironment(new CRegisteredOperators);

// Dissolve by its rule: streams seeded from the main generator before every
// pass, 16 fixed bands, two draws per pixel.
CPicture referenceDissolve(const CPicture &src, int passes, int steps, int g)
{
    // Eight entries let three random bits serve as the index. 0 stands twice, so an axis stays put
    // for 2 of the 8 values and each other shift has one.
    const int offsets[8] = {-3, -2, -1, 0, 0, 1, 2, 3};
    const int w = src.width, h = src.height;
    // This state carries on from pass to pass, 32 draws for each, so later passes get new streams.
    uint32_t main = 0x12345678u;
    // The arithmetic is unsigned so that it wraps modulo 2^32; a draw is the 15 bits from bit 16
    // up.
    const auto draw = [](uint32_t &s) {
        s = s * 214013u + 2531011u;
        return static_cast<int>((s >> 16) & 0x7FFF);
    };
    // Two 15-bit draws make one seed, the first in the upper half: 1 and 2 give 0x00010002. Bits
    // 15 and 31 stay clear.
    const auto seedOf = [](int a, int b) { return static_cast<uint32_t>(((a << 16) & 0x7FFFFFFF) | (b & 0x7FFF)); };
    CPicture in = src, out = src;
    // A pass reads only from in and writes only to out, so a pixel sees its neighbours as the
    // previous pass left them, regardless of the order of the bands.
    for (int k = 0; k < passes; ++k) {
        uint32_t streams[16];
        for (uint32_t &s : streams) {
            const int a = draw(main);
            const int b = draw(main);
            s = seedOf(a, b);
            // Each step replaces the stream's seed by two of its own draws and leaves the main
            // generator alone, so the number of steps does not shift the seeds of the following
            // streams.
            for (int i = 0; i < steps; ++i) {
                const int sa = draw(s);
                const int sb = draw(s);
                s = seedOf(sa, sb);
            }
        }
        for (int j = 0; j < 16; ++j) {
            uint32_t z = streams[j];
            // A band ends where the next begins, so rows are neither skipped nor done twice. With
            // 29 rows a band is 1.8125 high: band 0 is row 0 and band 1 is rows 1 and 2. Below 16
            // rows some bands are empty.
            const int first = static_cast<int>(j * h * 0.0625), end = std::min(h, static_cast<int>((j + 1) * h * 0.0625));
            for (int y = first; y < end; ++y)
                for (int x = 0; x < w; ++x) {
                    // The order of the draws is part of the rule: first the horizontal shift, then
                    // the vertical one, pixel by pixel along the row.
                    z = z * 214013u + 2531011u;
                    const int dx = offsets[(z >> 16) & 7];
                    z = z * 214013u + 2531011u;
                    const int dy = offsets[(z >> 16) & 7];
                    const int px = std::clamp(x + dx, 0, w - 1), py = std::clamp(y + dy, 0, h - 1);
                    // g is the share of the pixel's own value in 256ths. With g = 64, a neighbour
                    // of 40000 and an own value of 20000 give (40000 x 192 + 64 x 20000) >> 8 =
                    // 35000.
                    for (int c = 0; c < 3; ++c)
                        out.at(x, y, c) = g == 0 ? in.at(px, py, c)
                                                 : static_cast<uint16_t>((in.at(px, py, c) * (256 - g) + g * in.at(x, y, c)) >> 8);
                }
        }
        in = out;
    }
    return out;
}

TEST(Dissolve, SameForEveryThreadCountAndFollowsTheStreams)
{
    CEngineStateGuard guard;
    const CPicture src = PhotoLikePicture(37, 29);
    struct Case
    {
        float strength, pattern, keep;
    };
    // The cases come to 1 pass without reseeding, 3 passes with 30 steps, and 5 passes with 7
    // steps that keep 64/256 of the pixel.
    for (const Case c : {Case{0.0f, 0.0f, 0.0f}, Case{0.05f, 0.3f, 0.0f}, Case{0.1f, 0.07f, 1.0f}}) {
        MP_Params p;
        SetOperatorDefaults(&p, 3);
        p.p[0][0] = c.strength;
        p.p[1][0] = c.pattern;
        p.p[2][0] = c.keep;
        const CPicture expected = referenceDissolve(src, static_cast<int>(1 + 49 * c.strength),
                                                    static_cast<int>(100 * c.pattern), static_cast<int>(64 * c.keep));
        for (const int threads : {1, 3, 8}) {
            MP_UI_SetIdealThreadCount(threads);
            CPicture dst(src.width, src.height);
            ASSERT_EQ(RunOperator("MP_calcPixelDissolve", src, dst, p), 0);
            // The index of the first difference is searched for, so that a failure reports one
            // value instead of two whole pictures; reaching the size means they are equal.
            size_t i = 0;
            while (i < dst.pixels.size() && dst.pixels[i] == expected.pixels[i])
                ++i;
            EXPECT_EQ(i, dst.pixels.size()) << threads << " threads, strength " << c.strength << ": value " << i
                                            << " " << (i < dst.pixels.size() ? dst.pixels[i] : 0) << " against "
                                            << (i < dst.pixels.size() ? expected.pixels[i] : 0);
        }
    }
}

// Keep 0 copies the winner outright: after one pass every inner pixel is
// one of its nine neighbours (the key's smoothing picks which); the frame
// never changes, also after 50 passes, and the thread count changes nothing.
TEST(Pointillism, KeepZeroCopiesANeighbourAndTheFrameStays)
{
    CEngineStateGuard guard;
    const CPicture src = NoisePicture(23, 17, 5);
    for (const float size : {0.0f, 1.0f}) {
        MP_Params p;
        SetOperatorDefaults(&p, 2);
        p.p[0][0] = size;
        p.p[1][0] = 0.0f;
        CPicture first(src.width, src.height);
        for (const int threads : {1, 4}) {
            MP_UI_SetIdealThreadCount(threads);
            CPicture dst(src.width, src.height);
            ASSERT_EQ(RunOperator("MP_calcPixelPointilize", src, dst, p), 0);
            // The picture from one thread becomes the reference, so the comparison below only says
            // something for the second thread count.
            if (threads == 1)
                first = dst;
            EXPECT_TRUE(dst == first);
            for (int y = 0; y < src.height; ++y)
                for (int x = 0; x < src.width; ++x) {
                    const bool frame = x == 0 || y == 0 || x == src.width - 1 || y == src.height - 1;
                    bool found = false;
                    // The frame test in the loop condition keeps border pixels from reading
                    // neighbours outside the picture. All three channels must match the same
                    // neighbour, as a mix of several would not be a copy.
                    for (int dy = -1; dy <= 1 && !frame; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            found = found
                                 || (dst.at(x, y, 0) == src.at(x + dx, y + dy, 0)
                                     && dst.at(x, y, 1) == src.at(x + dx, y + dy, 1)
                                     && dst.at(x, y, 2) == src.at(x + dx, y + dy, 2));
                    if (frame) {
                        for (int c = 0; c < 3; ++c)
                            ASSERT_EQ(dst.at(x, y, c), src.at(x, y, c)) << x << "," << y;
                    } else if (size == 0.0f) {
                        // This holds for a single pass only: over 50 passes a colour can travel
                        // further than one pixel, so the larger size checks just the frame and the
                        // thread counts.
                        ASSERT_TRUE(found) << x << "," << y;
                    }
                }
        }
    }
}

// Halftone by its rule, in the same float steps.
CPicture referenceHalftone(const CPicture &src, float s0, float f, float s2)
{
    const int w = src.width, h = src.height;
    // d runs from 2 to 50 pixels. The added 0.05 lets a value just below a whole number still
    // reach it; size 0.1 gives d = 6.8 and u = 6.
    const float d = 48.0f * s0 + 2.0f;
    const int u = static_cast<int>(d + 0.05f);
    const float growth = (s2 + 1.0f) * (s2 + 1.0f);
    CPicture out = src;
    // Cells are 2u wide and high, and odd rows start u further left. For u = 6 the row at 0 has
    // centres at -12, 0 and 12, the row at 12 has them at -6, 6 and 18. The row at -2u lies
    // outside the picture, yet it counts for the parity.
    for (int v = -2 * u, row = 0;; v += 2 * u, ++row) {
        for (int c = row % 2 == 0 ? -u : -2 * u;; c += 2 * u) {
            const int y0 = std::max(v - u, 0), y1 = std::min(v + u, h - 1), x0 = std::max(c - u, 0),
                      x1 = std::min(c + u, w - 1);
            // A cell without a pixel in the picture is skipped, which also keeps the mean from
            // dividing by 0.
            if (y0 <= y1 && x0 <= x1) {
                long long sum = 0;
                for (int y = y0; y <= y1; ++y)
                    for (int x = x0; x <= x1; ++x)
                        sum += (src.at(x, y, 0) + 2 * src.at(x, y, 1) + src.at(x, y, 2)) >> 2;
                const long long M = sum / ((y1 - y0 + 1) * (x1 - x0 + 1));
                // The radius grows with the darkness of the cell's mean: 0 for white, 1.414 d for
                // black, which is about the distance to the cell's corner. The exponent runs from
                // 1 to 4, and a higher one shrinks the dots of grey cells.
                const float I = 1.414f * d * std::pow(static_cast<float>(65535 - M) / 65535.0f, growth);
                if (I > 1.0f) {
                    const int r = static_cast<int>(I);
                    for (int y = std::max(v - r, 0); y <= std::min(v + r, h - 1); ++y)
                        for (int x = std::max(c - r, 0); x <= std::min(c + r, w - 1); ++x) {
                            const int q = (y - v) * (y - v) + (x - c) * (x - c);
                            // The limit is the truncated square of the unrounded radius: for d =
                            // 6.8 a black cell has I = 9.615, so q must stay below 92. The box of
                            // r = 9 around the centre is wide enough for that.
                            if (q >= static_cast<int>(I * I))
                                continue;
                            // The factor is smallest at the centre and rises with the squared
                            // distance towards 16384, which is 1, at the rim. Strength 0.7 gives
                            // 4915 at the centre, about 30 percent of the source.
                            const int F = static_cast<int>(static_cast<float>(q) * (16384.0f * f / (I * I))
                                                           + 16384.0f * (1.0f - f));
                            // The value is taken from src, not out, so where dots overlap the
                            // later one replaces the earlier instead of darkening it again. The
                            // result therefore depends on the order of the cells.
                            for (int ch = 0; ch < 3; ++ch)
                                out.at(x, y, ch) = static_cast<uint16_t>((F * src.at(x, y, ch)) >> 14);
                        }
                }
            }
            // The check comes after the drawing, so the first centre at or beyond the right edge
            // still gets its dot, part of which can lie in the picture. The rows end in the same
            // way.
            if (c >= w)
                break;
        }
        if (v >= h)
            break;
    }
    return out;
}

TEST(Halftone, StaggeredCellsFollowTheRule)
{
    const CPicture photo = PhotoLikePicture(32, 24);
    struct Case
    {
        CPicture src;
        float size, strength, growth;
    };
    const Case cases[] = {
        {photo, 0.1f, 0.7f, 0.3f},
        {photo, 0.0f, 1.0f, 0.0f},                        // d = 2, the smallest cells
        {FlatPicture(32, 24, 0, 0, 0), 0.1f, 0.4f, 0.0f}, // black cells: radius 1.414 d
        {PhotoLikePicture(5, 3), 1.0f, 0.5f, 1.0f},       // cells larger than the picture
    };
    for (const Case &c : cases) {
        MP_Params p;
        SetOperatorDefaults(&p, 3);
        p.p[0][0] = c.size;
        p.p[1][0] = c.strength;
        p.p[2][0] = c.growth;
        CPicture dst(c.src.width, c.src.height);
        ASSERT_EQ(RunOperator("MP_calcPixelHalftone", c.src, dst, p), 0);
        // The comparison is exact, so the reference has to keep the operator's order of float
        // operations and its truncations; a mathematically equal rewrite could differ by one
        // level.
        EXPECT_TRUE(dst == referenceHalftone(c.src, c.size, c.strength, c.growth)) << c.size << " " << c.strength;
    }
}

// A white cell has radius 0 and draws nothing; strength 0 keeps the picture
// inside every dot (factor 16384).
TEST(Halftone, WhiteCellsAndStrengthZeroLeaveThePicture)
{
    const CPicture white = FlatPicture(30, 20, 65535, 65535, 65535);
    const CPicture photo = PhotoLikePicture(30, 20);
    // p[2][0] keeps its default because neither case depends on it: a white cell's darkness is 0
    // under any positive exponent, and at strength 0 the factor is the same for every radius.
    for (const auto &[src, strength] : {std::pair{white, 0.8f}, std::pair{photo, 0.0f}}) {
        MP_Params p;
        SetOperatorDefaults(&p, 3);
        p.p[0][0] = 0.2f;
        p.p[1][0] = strength;
        CPicture dst(src.width, src.height);
        ASSERT_EQ(RunOperator("MP_calcPixelHalftone", src, dst, p), 0);
        EXPECT_TRUE(dst == src);
    }
}

} // namespace
