/*
 * Pins the exact behaviour of the small math helpers: float-only wrappers, rounding and truncation
 * to int, clamps, minimum and maximum, sign, and vector length. Results that must not move are
 * compared with EXPECT_EQ, and a tolerance is used only where rounding may touch the last bits.
 * Many cases sit on NaN, infinities, signed zeros and crossed bounds, where the order of the
 * comparisons inside a helper decides the result. The tests share no state, so they can run in any
 * order.
 */
#include "engine/core/MP_calc_math.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

namespace {

// The wrappers must stay in single precision: a double overload would change
// the operators' results in the last bits.
static_assert(std::is_same_v<decltype(MP_sqrt(1.0f)), float>);
static_assert(std::is_same_v<decltype(MP_pow(1.0f, 1.0f)), float>);
static_assert(std::is_same_v<decltype(MP_log(1.0f)), float>);
static_assert(std::is_same_v<decltype(MP_exp(1.0f)), float>);
static_assert(std::is_same_v<decltype(MP_logb(1.0f, 2.0f)), float>);
static_assert(std::is_same_v<decltype(MP_log2(1.0f)), float>);

TEST(MathWrappers, MatchThePlatformsSinglePrecisionFunctions)
{
    const float values[] = {0.0f, 1e-30f, 0.3f, 1.0f, 2.0f, 7.25f, 65535.0f};
    for (float x : values) {
        SCOPED_TRACE(x);
        EXPECT_EQ(MP_fabs(-x), fabsf(-x));
        EXPECT_EQ(MP_sqrt(x), sqrtf(x));
        EXPECT_EQ(MP_pow(x, 0.4545f), powf(x, 0.4545f));
        EXPECT_EQ(MP_exp(-x), expf(-x));
        // Zero stays in the list for the other functions; its logarithm would be minus infinity.
        if (x > 0.0f) {
            EXPECT_EQ(MP_log(x), logf(x));
        }
    }
}

TEST(MathWrappers, LogarithmsToOtherBases)
{
    // A quotient of two rounded logarithms can miss 3 by a last bit, hence the tolerance here. The
    // MP_log2(0.001f) check below is exact and so ties the result to logf(x) / logf(2).
    EXPECT_NEAR(MP_logb(8.0f, 2.0f), 3.0f, 1e-6f);
    EXPECT_NEAR(MP_logb(1000.0f, 10.0f), 3.0f, 1e-6f);
    EXPECT_NEAR(MP_log2(8.0f), 3.0f, 1e-6f);
    EXPECT_EQ(MP_log2(1.0f), 0.0f);
    EXPECT_EQ(MP_log2(0.001f), logf(0.001f) / logf(2.0f));
}

struct F2IntCase
{
    float x;
    int expected;
};

TEST(MathRounding, F2IntRoundsHalvesAwayFromZero)
{
    // The negative halves matter most: floor(x + 0.5) would turn -2.5 into -2, while -3 is
    // required. 0.49 and 1.4999 check that values just under a half still go down.
    const F2IntCase cases[] = {
        {2.5f, 3},   {-2.5f, -3}, {0.5f, 1},     {-0.5f, -1},   {0.0f, 0},    {-0.0f, 0},
        {0.49f, 0},  {-0.49f, 0}, {1.4999f, 1},  {-1.5f, -2},   {65534.6f, 65535},
        {-32767.7f, -32768},
    };
    for (const F2IntCase &c : cases)
        EXPECT_EQ(MP_f2int(c.x), c.expected) << "x = " << c.x;
}

struct ClampCase
{
    int x, lo, hi, expected;
};

// Record values from damaged files reach these conversions; the sanitizer run
// turns any undefined conversion into a failure.
TEST(MathTruncation, SaturatesAndTreatsNaNAsZero)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Near 2^31 floats below it are 128 apart, so 2147483520 is the largest one that fits an int
    // and must come back unchanged. 2147483648 is one more than INT_MAX and saturates, while
    // -2147483648 is INT_MIN itself.
    const std::pair<float, int> cases[] = {
        {0.0f, 0},          {1.9f, 1},          {-1.9f, -1},          {-0.5f, 0},
        {nan, 0},           {inf, INT_MAX},     {-inf, INT_MIN},      {3.0e38f, INT_MAX},
        {-3.0e38f, INT_MIN}, {2147483648.0f, INT_MAX}, {-2147483648.0f, INT_MIN},
        {2147483520.0f, 2147483520},            {-2147483520.0f, -2147483520},
    };
    for (const auto &[v, expected] : cases)
        EXPECT_EQ(MP_TruncToInt(v), expected) << v;
}

TEST(MathTruncation, IndexStaysInsideTheTable)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The second argument is the table size, so 65536 gives 65535 as the last index. NaN and
    // negative values go to index 0, and 65534.9 is cut to 65534, not rounded up.
    const std::pair<float, int> cases[] = {{0.0f, 0},       {-3.0f, 0},    {nan, 0},      {-inf, 0},
                                           {65534.9f, 65534}, {65535.0f, 65535}, {1.0e9f, 65535}, {inf, 65535},
                                           {1234.75f, 1234}};
    for (const auto &[v, expected] : cases)
        EXPECT_EQ(MP_TruncToIndex(v, 65536), expected) << v;
    // A side beyond 2^24 keeps its last index exact.
    EXPECT_EQ(MP_TruncToIndex(1.0e9f, 20000001), 20000000);
    // Above 2^24 floats are 2 apart; 19999998 is even, so it is held exactly and must not be
    // pulled to the bound.
    EXPECT_EQ(MP_TruncToIndex(19999998.0f, 20000001), 19999998);
}

TEST(MathClamp, IntegerClampKeepsTheUpperBoundInclusive)
{
    // The bounds are inclusive: 6 in 0..5 becomes 5. With lo = 7 and hi = 2, 4 is below lo and
    // gives 7, while 9 passes that test and is then cut to 2.
    const ClampCase cases[] = {
        {5, 0, 5, 5}, {6, 0, 5, 5}, {-1, 0, 5, 0}, {0, 0, 5, 0}, {3, 0, 5, 3},
        {4, 7, 2, 7},  // below lo wins before hi is looked at
        {9, 7, 2, 2},
    };
    for (const ClampCase &c : cases)
        EXPECT_EQ(MP_iclamp(c.x, c.lo, c.hi), c.expected) << c.x << " in " << c.lo << ".." << c.hi;
}

TEST(MathClamp, FloatClampChecksLowFirst)
{
    EXPECT_EQ(MP_clamp(-0.1f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(MP_clamp(1.5f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(MP_clamp(0.25f, 0.0f, 1.0f), 0.25f);
    EXPECT_EQ(MP_clamp(1.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(MP_clamp(0.5f, 2.0f, 1.0f), 2.0f); // crossed bounds: lo wins
    EXPECT_EQ(MP_clamp(3.0f, 2.0f, 1.0f), 1.0f);
    // NaN fails both comparisons and passes through; callers storing into
    // pictures must guard against it.
    EXPECT_TRUE(std::isnan(MP_clamp(std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f)));
}

TEST(MathMinMax, ComparisonOrderDecidesTiesAndNaN)
{
    EXPECT_EQ(MP_min(1.0f, 2.0f), 1.0f);
    EXPECT_EQ(MP_min(2.0f, 1.0f), 1.0f);
    EXPECT_EQ(MP_max(1.0f, 2.0f), 2.0f);
    EXPECT_EQ(MP_max(-3.0f, -4.0f), -3.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN as first argument yields the second, yet a tie yields the first. A form like a <= b ? a
    // : b does both for the minimum; a < b ? a : b would lose the tie, and b < a ? b : a would
    // return NaN.
    EXPECT_EQ(MP_min(nan, 1.0f), 1.0f);
    EXPECT_EQ(MP_max(nan, 1.0f), 1.0f);
    // Equal values: the first argument, so -0 stays -0 in MP_min(-0, 0).
    EXPECT_TRUE(std::signbit(MP_min(-0.0f, 0.0f)));
    EXPECT_EQ(MP_imin(-7, 3), -7);
    EXPECT_EQ(MP_imax(-7, 3), 3);
    EXPECT_EQ(MP_imin(std::numeric_limits<int>::min(), 0), std::numeric_limits<int>::min());
    EXPECT_EQ(MP_imax(std::numeric_limits<int>::max(), 0), std::numeric_limits<int>::max());
}

TEST(MathSign, ZeroOfEitherSignGivesZero)
{
    EXPECT_EQ(MP_sign(-0.0f), 0.0f);
    EXPECT_EQ(MP_sign(0.0f), 0.0f);
    EXPECT_EQ(MP_sign(3.5f), 1.0f);
    EXPECT_EQ(MP_sign(-1e-30f), -1.0f);
    // The smallest subnormal still counts as positive, so no threshold around zero is allowed.
    EXPECT_EQ(MP_sign(std::numeric_limits<float>::denorm_min()), 1.0f);
    EXPECT_EQ(MP_sign(-std::numeric_limits<float>::infinity()), -1.0f);
}

TEST(MathVectors, SwapLengthAndNormalize)
{
    float a = 1.0f, b = -2.0f;
    MP_swapf(&a, &b);
    EXPECT_EQ(a, -2.0f);
    EXPECT_EQ(b, 1.0f);

    // 9 + 16 + 144 = 169, whose root is exactly 13, so no tolerance is needed.
    EXPECT_EQ(MP_length(3.0f, 4.0f, 12.0f), 13.0f);
    EXPECT_EQ(MP_length(0.0f, 0.0f, 0.0f), 0.0f);

    float x = 3.0f, y = 0.0f, z = -4.0f;
    MP_normalize(&x, &y, &z);
    EXPECT_FLOAT_EQ(x, 0.6f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_FLOAT_EQ(z, -0.8f);

    // A zero vector has no direction to keep. It becomes the diagonal with 0.57735, about 1 /
    // sqrt(3), in each component, which has nearly unit length and avoids dividing by zero.
    x = 0.0f, y = 0.0f, z = 0.0f;
    MP_normalize(&x, &y, &z);
    EXPECT_EQ(x, 0.57735f);
    EXPECT_EQ(y, 0.57735f);
    EXPECT_EQ(z, 0.57735f);

    // Two zero components must not trigger the diagonal result: the length is 5, and -5 / 5 keeps
    // its sign.
    x = 0.0f, y = -5.0f, z = 0.0f;
    MP_normalize(&x, &y, &z);
    EXPECT_EQ(y, -1.0f);
}

} // namespace
