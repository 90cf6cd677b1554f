#include "engine/core/MP_calc_cpu.h"
#include "engine/core/MP_trig_lanes.h"

#include <gtest/gtest.h>

#include <gnu/libc-version.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Runs body with the lanes allowed and then forbidden (the library's own
// road, the one processors without AVX2 and FMA take).
template <typename Body>
void onBothRoads(Body body)
{
    for (const bool lanes : {true, false}) {
        SCOPED_TRACE(lanes ? "lanes allowed" : "lanes forbidden");
        MP_SetTrigLanes(lanes);
        body();
        MP_SetTrigLanes(true);
    }
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

bool sameBits(float want, float got)
{
    return std::bit_cast<uint32_t>(want) == std::bit_cast<uint32_t>(got) || (std::isnan(want) && std::isnan(got));
}

::testing::AssertionResult sameSinCos(float x, float sine, float cosine)
{
    float s, c;
    ::sincosf(x, &s, &c);
    if (sameBits(s, sine) && sameBits(c, cosine))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "sincos(" << std::hexfloat << x << ") is " << s << ", " << c
                                         << "; lanes gave " << sine << ", " << cosine;
}

::testing::AssertionResult sameAtan2(float y, float x, float got)
{
    const float want = std::atan2(y, x);
    if (sameBits(want, got))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "atan2(" << std::hexfloat << y << ", " << x << ") is " << want
                                         << ", lanes gave " << got;
}

// Arguments at the edges of the lanes' range and of the library's branches:
// the tiny, fast and exact reductions' bounds, the quadrant ends, zeros,
// subnormals, infinities, NaN.
const std::vector<float> &sineEdges()
{
    static const std::vector<float> edges = [] {
        std::vector<float> e = {0.0f,
                                -0.0f,
                                std::numeric_limits<float>::denorm_min(),
                                std::bit_cast<float>(0x007fffffu),
                                std::numeric_limits<float>::min(),
                                0x1p-12f,
                                std::nextafter(0x1p-12f, 0.0f),
                                std::bit_cast<float>(0x3f490fdbu), // pi / 4 rounded
                                std::bit_cast<float>(0x3f3fffffu), // below the first branch's bound
                                std::bit_cast<float>(0x3f400000u),
                                1.5707964f,
                                3.1415927f,
                                4.712389f,
                                6.2831855f,
                                2.3561945f,
                                5.497787f,
                                119.99999f,
                                120.0f,
                                std::bit_cast<float>(0x42efffffu),
                                std::bit_cast<float>(0x42ffffffu), // the last of the lanes' top bits
                                std::bit_cast<float>(0x43000000u),
                                1.0e6f,
                                std::numeric_limits<float>::max(),
                                kInf,
                                kNaN,
                                4.71f + 3.1415927f,
                                4.71f - 3.1415927f};
        const size_t n = e.size();
        for (size_t i = 0; i < n; ++i)
            e.push_back(-e[i]);
        return e;
    }();
    return edges;
}

TEST(TrigLanes, SineEdgesGiveTheLibrarysValuesInEveryLaneAndCount)
{
    // Each edge value in every lane of a group of eight and in the tail, for
    // every count from 1 to 19, between ordinary neighbours.
    onBothRoads([] {
        for (float edge : sineEdges()) {
            for (int n = 1; n <= 19; ++n) {
                for (int at = 0; at < n; ++at) {
                    std::vector<float> in(static_cast<size_t>(n), 5.25f), s(in.size(), -7.0f), c(in.size(), -7.0f);
                    in[static_cast<size_t>(at)] = edge;
                    MP_SinCosLanes(in.data(), s.data(), c.data(), n);
                    for (size_t i = 0; i < in.size(); ++i)
                        ASSERT_TRUE(sameSinCos(in[i], s[i], c[i])) << "n " << n << ", lane " << i;
                }
            }
        }
    });
}

TEST(TrigLanes, EveryRangeOfBitPatternsGivesTheLibrarysSineAndCosine)
{
    // Every 1,021st bit pattern of all 2^32 (the offset moves the pattern
    // within the stride), in blocks of 1,000 plus a tail of 0..7.
    constexpr uint64_t stride = 1021;
    std::vector<float> in, s, c;
    uint64_t failures = 0;
    for (uint64_t u = 17; u < (uint64_t{1} << 32);) {
        in.clear();
        const int n = 1000 + static_cast<int>((u / stride) % 8);
        for (int i = 0; i < n && u < (uint64_t{1} << 32); ++i, u += stride)
            in.push_back(std::bit_cast<float>(static_cast<uint32_t>(u)));
        s.assign(in.size(), 0.0f);
        c.assign(in.size(), 0.0f);
        MP_SinCosLanes(in.data(), s.data(), c.data(), static_cast<int>(in.size()));
        for (size_t i = 0; i < in.size(); ++i) {
            if (!sameSinCos(in[i], s[i], c[i]) && ++failures <= 5)
                ADD_FAILURE() << sameSinCos(in[i], s[i], c[i]).message();
        }
    }
    EXPECT_EQ(failures, 0u);
}

TEST(TrigLanes, EveryAngleOfTheTurnsRangeGivesTheLibrarysSineAndCosine)
{
    // All floats from 1 to 8 (the directions plus a turn), one in 97.
    const uint32_t first = std::bit_cast<uint32_t>(1.0f), last = std::bit_cast<uint32_t>(8.0f);
    std::vector<float> in;
    for (uint32_t u = first; u <= last; u += 97)
        in.push_back(std::bit_cast<float>(u));
    std::vector<float> s(in.size()), c(in.size());
    MP_SinCosLanes(in.data(), s.data(), c.data(), static_cast<int>(in.size()));
    uint64_t failures = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        if (!sameSinCos(in[i], s[i], c[i]) && ++failures <= 5)
            ADD_FAILURE() << sameSinCos(in[i], s[i], c[i]).message();
    }
    EXPECT_EQ(failures, 0u);
}

TEST(TrigLanes, ArgumentsNearEveryQuadrantEndGiveTheLibrarysSineAndCosine)
{
    // Near k pi / 2 the reduction cancels most bits: the 4,096 floats on
    // each side of every quadrant end below 120, both signs (a reduction
    // rounded in two steps instead of one differs only here).
    std::vector<float> in, s, c;
    uint64_t failures = 0;
    for (int k = 1; k <= 76; ++k) {
        const float end = static_cast<float>(k * 1.5707963267948966);
        for (const float sign : {1.0f, -1.0f}) {
            in.clear();
            const uint32_t middle = std::bit_cast<uint32_t>(end);
            for (uint32_t u = middle - 4096; u <= middle + 4096; ++u)
                in.push_back(sign * std::bit_cast<float>(u));
            s.assign(in.size(), 0.0f);
            c.assign(in.size(), 0.0f);
            MP_SinCosLanes(in.data(), s.data(), c.data(), static_cast<int>(in.size()));
            for (size_t i = 0; i < in.size(); ++i) {
                if (!sameSinCos(in[i], s[i], c[i]) && ++failures <= 5)
                    ADD_FAILURE() << sameSinCos(in[i], s[i], c[i]).message();
            }
        }
    }
    EXPECT_EQ(failures, 0u);
}

TEST(TrigLanes, SineOrCosineMayOverwriteTheArguments)
{
    std::vector<float> values(37);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = -9.0f + static_cast<float>(i) * 0.51f;
    values[5] = kNaN;
    values[20] = 500.0f;
    const std::vector<float> arguments = values;
    std::vector<float> other(values.size());
    MP_SinCosLanes(values.data(), values.data(), other.data(), static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_TRUE(sameSinCos(arguments[i], values[i], other[i])) << i;
    values = arguments;
    MP_SinCosLanes(values.data(), other.data(), values.data(), static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_TRUE(sameSinCos(arguments[i], other[i], values[i])) << i;
}

// Values for both arguments of the arc tangent: zeros, subnormals, the
// normals' ends, infinities, NaN, 1 and its neighbours (x exactly 1 is its
// own branch), the reduction intervals' bounds, the lanes' range of |y / x|.
const std::vector<float> &atanEdges()
{
    static const std::vector<float> edges = [] {
        const uint32_t bits[] = {0x00000000u, 0x00000001u, 0x007fffffu, 0x00800000u, 0x7f7fffffu, 0x7f800000u,
                                 0x7fc00000u, 0x3f800000u, 0x3f7fffffu, 0x3f800001u, 0x3ee00000u, 0x3edfffffu,
                                 0x3f300000u, 0x3f2fffffu, 0x3f980000u, 0x3f97ffffu, 0x401c0000u, 0x401bffffu,
                                 0x31000000u, 0x30ffffffu, 0x4c000000u, 0x4bffffffu, 0x5d800000u, 0x21800000u};
        std::vector<float> e;
        for (uint32_t b : bits) {
            e.push_back(std::bit_cast<float>(b));
            e.push_back(std::bit_cast<float>(b | 0x80000000u));
        }
        for (float v : {0.75f, 2.5f, 117.25f, 3000.5f})
            for (float s : {1.0f, -1.0f})
                e.push_back(s * v);
        return e;
    }();
    return edges;
}

TEST(TrigLanes, ArcTangentEdgesGiveTheLibrarysValuesInEveryLaneAndCount)
{
    // Every pair of edge values, in every lane for counts 1..19 (ordinary
    // pairs around them), both arguments' roles.
    onBothRoads([] {
        const std::vector<float> &edges = atanEdges();
        for (float ey : edges) {
            for (float ex : edges) {
                for (int n : {1, 7, 8, 9, 16, 19}) {
                    for (int at = 0; at < n; ++at) {
                        std::vector<float> y(static_cast<size_t>(n), -3.5f), x(y.size(), 2.25f), out(y.size(), -7.0f);
                        y[static_cast<size_t>(at)] = ey;
                        x[static_cast<size_t>(at)] = ex;
                        MP_Atan2Lanes(y.data(), x.data(), out.data(), n);
                        for (size_t i = 0; i < y.size(); ++i)
                            ASSERT_TRUE(sameAtan2(y[i], x[i], out[i])) << "n " << n << ", lane " << i;
                    }
                }
            }
        }
        for (int n = 1; n <= 19; ++n) {
            for (int at = 0; at < n; ++at) {
                std::vector<float> y(static_cast<size_t>(n), 1.5f), x(y.size(), -0.5f), out(y.size(), -7.0f);
                y[static_cast<size_t>(at)] = 0.0f;
                x[static_cast<size_t>(at)] = 1.0f;
                MP_Atan2Lanes(y.data(), x.data(), out.data(), n);
                for (size_t i = 0; i < y.size(); ++i)
                    ASSERT_TRUE(sameAtan2(y[i], x[i], out[i])) << "n " << n << ", lane " << i;
            }
        }
    });
}

TEST(TrigLanes, EveryRangeOfBitPatternsGivesTheLibrarysArcTangent)
{
    // Every 4,093rd bit pattern as y against x = +-2 (the quotient |y| / 2
    // exactly: every reduction interval) and x = -0.75, then as x against
    // y = 1.25 and -1.25 (all four quadrants).
    constexpr uint64_t stride = 4093;
    std::vector<float> a, b, out;
    uint64_t failures = 0;
    for (const float other : {2.0f, -2.0f, -0.75f, 1.25f, -1.25f}) {
        const bool asY = std::fabs(other) != 1.25f;
        for (uint64_t u = 5; u < (uint64_t{1} << 32);) {
            a.clear();
            const int n = 1000 + static_cast<int>((u / stride) % 8);
            for (int i = 0; i < n && u < (uint64_t{1} << 32); ++i, u += stride)
                a.push_back(std::bit_cast<float>(static_cast<uint32_t>(u)));
            b.assign(a.size(), other);
            out.assign(a.size(), 0.0f);
            const std::vector<float> &y = asY ? a : b, &x = asY ? b : a;
            MP_Atan2Lanes(y.data(), x.data(), out.data(), static_cast<int>(a.size()));
            for (size_t i = 0; i < a.size(); ++i) {
                if (!sameAtan2(y[i], x[i], out[i]) && ++failures <= 5)
                    ADD_FAILURE() << sameAtan2(y[i], x[i], out[i]).message();
            }
        }
    }
    EXPECT_EQ(failures, 0u);
}

TEST(TrigLanes, ArcTangentOfPixelOffsetsGivesTheLibrarysValues)
{
    // The operator's arguments: offsets from a centre between pixels and on
    // one, over a 700 x 500 grid (every quadrant, the axes, the middle).
    uint64_t failures = 0;
    for (float cx : {350.0f, 349.7f}) {
        std::vector<float> y(700), x(700), out(700);
        for (int row = 0; row < 500; ++row) {
            for (int col = 0; col < 700; ++col) {
                y[static_cast<size_t>(col)] = static_cast<float>(row) - 250.0f;
                x[static_cast<size_t>(col)] = static_cast<float>(col) - cx;
            }
            MP_Atan2Lanes(y.data(), x.data(), out.data(), 700);
            for (size_t i = 0; i < y.size(); ++i) {
                if (!sameAtan2(y[i], x[i], out[i]) && ++failures <= 5)
                    ADD_FAILURE() << sameAtan2(y[i], x[i], out[i]).message();
            }
        }
    }
    EXPECT_EQ(failures, 0u);
}

TEST(TrigLanes, ArcTangentMayOverwriteEitherArgument)
{
    std::vector<float> y(29), x(29);
    for (size_t i = 0; i < y.size(); ++i) {
        y[i] = -7.0f + static_cast<float>(i) * 0.5f;
        x[i] = 3.0f - static_cast<float>(i) * 0.25f;
    }
    x[4] = 0.0f;
    y[9] = kInf;
    const std::vector<float> ys = y, xs = x;
    MP_Atan2Lanes(y.data(), x.data(), y.data(), static_cast<int>(y.size()));
    for (size_t i = 0; i < y.size(); ++i)
        EXPECT_TRUE(sameAtan2(ys[i], xs[i], y[i])) << i;
    y = ys;
    MP_Atan2Lanes(y.data(), x.data(), x.data(), static_cast<int>(y.size()));
    for (size_t i = 0; i < y.size(); ++i)
        EXPECT_TRUE(sameAtan2(ys[i], xs[i], x[i])) << i;
}

TEST(TrigLanes, ForbiddenLanesAreNotOffered)
{
    MP_SetTrigLanes(false);
    EXPECT_FALSE(MP_TrigLanesVectorised());
    float s = 0.0f, c = 0.0f, a = 0.0f;
    const float x = 2.0f, y = -3.0f;
    MP_SinCosLanes(&x, &s, &c, 1);
    MP_Atan2Lanes(&y, &x, &a, 1);
    EXPECT_TRUE(sameSinCos(x, s, c));
    EXPECT_TRUE(sameAtan2(y, x, a));
    MP_SetTrigLanes(true);
    if (!MP_ProcessorHasAvx2Fma()) {
        EXPECT_FALSE(MP_TrigLanesVectorised());
    }
}

TEST(TrigLanes, TheLanesRunWhereTheyCopyTheLibrary)
{
    // The lanes copy GNU libc 2.36's functions; with that library on a
    // processor with AVX2 and FMA the start-up comparison must let them run
    // (a lane that gives other bits turns them off and fails here).
    if (!MP_ProcessorHasAvx2Fma())
        GTEST_SKIP() << "no AVX2 and FMA: the library computes every value";
    if (std::string(gnu_get_libc_version()) != "2.36")
        GTEST_SKIP() << "C library " << gnu_get_libc_version() << ": the lanes run only if it agrees";
    EXPECT_TRUE(MP_TrigLanesVectorised());
}

} // namespace
