// Colour-space conversion: two 3 x 3 matrices in 1/1024 fixed point, into
// XYZ and out of it. Expected values are literal (measured once where noted),
// exact by construction (identity, channel rotation, floor of a shift), or a
// double-precision conversion with the tolerance the 1/1024 coefficients
// allow.
#include "engine/operators/colour/MP_calccl_colour.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using namespace testsupport;

const char *const kKernel = "MP_calcPixelColorSpaceConversion";

constexpr int kSrgb = 0;
constexpr int kProPhoto = 2;

constexpr MP_ColourMatrix kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// One conversion with the table matrices (into XYZ and out of it) stays
// within 0.4 % of full scale of the exact one: each coefficient is cut to
// 1/1024 and each stage floors (measured at most 235 levels over the tests
// below).
constexpr int kConversionTolerance = 262;

// The exact conversion in double: B x A x c, clamped and truncated like the
// operator's output (and unclamped, for the out-of-gamut cases).
struct SExact
{
    double v[3];
};

SExact exactConversion(const MP_ColourMatrix &a, const MP_ColourMatrix &b, const uint16_t *c)
{
    double t[3];
    for (int i = 0; i < 3; ++i)
        t[i] = double(a[3 * i]) * c[0] + double(a[3 * i + 1]) * c[1] + double(a[3 * i + 2]) * c[2];
    SExact o{};
    for (int i = 0; i < 3; ++i)
        o.v[i] = double(b[3 * i]) * t[0] + double(b[3 * i + 1]) * t[1] + double(b[3 * i + 2]) * t[2];
    return o;
}

// Largest difference between the operator's result and the exact conversion.
int differenceFromExact(const CPicture &src, const CPicture &dst, const MP_ColourMatrix &a, const MP_ColourMatrix &b)
{
    int worst = 0;
    for (size_t i = 0; i < src.pixels.size(); i += 3) {
        const SExact e = exactConversion(a, b, &src.pixels[i]);
        for (int c = 0; c < 3; ++c) {
            const int expected = static_cast<int>(std::clamp(e.v[c], 0.0, 65535.0));
            worst = std::max(worst, std::abs(expected - static_cast<int>(dst.pixels[i + c])));
        }
    }
    return worst;
}

// Fully saturated hues across the columns, fading to grey down the rows,
// with the value falling from white to mid-grey: every hue, every mix.
CPicture colourWheel(int w, int h)
{
    CPicture picture(w, h);
    picture.fill([&](int x, int y, int c) {
        const double hue = 6.0 * x / w;
        const double grey = static_cast<double>(y) / std::max(1, h - 1);
        const double value = 1.0 - 0.5 * grey;
        // Distance of this channel's own hue (0, 2, 4 sectors) on the circle.
        double d = std::fabs(std::fmod(hue - 2.0 * c + 6.0, 6.0));
        d = std::min(d, 6.0 - d);
        const double pure = std::clamp(2.0 - d, 0.0, 1.0);
        const double channel = value * (grey + (1.0 - grey) * pure);
        return static_cast<uint16_t>(65535.0 * channel);
    });
    return picture;
}

class ColourSpaceConversion : public COperatorTest
{
protected:
    void setMatrices(const MP_ColourMatrix &a, const MP_ColourMatrix &b)
    {
        SetOperatorDefaults(&m_params, -1);
        std::copy(a.begin(), a.end(), m_params.p[3]);
        std::copy(b.begin(), b.end(), m_params.p[4]);
    }
    CPicture convert(const CPicture &src, const MP_ColourMatrix &a, const MP_ColourMatrix &b)
    {
        setMatrices(a, b);
        return run(kKernel, src);
    }
};

// --- the tables --------------------------------------------------------------

TEST(ColourSpaceTables, EveryForwardMatrixTakesWhiteToD50)
{
    const double d50[3] = {0.9642, 1.0, 0.8252};
    for (int k = 0; k < MP_COLOUR_SPACE_COUNT; ++k)
        for (int i = 0; i < 3; ++i) {
            const MP_ColourMatrix &m = ColorSpacesRGBXYZ[k];
            EXPECT_NEAR(double(m[3 * i]) + m[3 * i + 1] + m[3 * i + 2], d50[i], 5e-5) << "space " << k;
        }
}

TEST(ColourSpaceTables, InverseEntriesInvertTheForwardEntries)
{
    for (int k = 0; k < MP_COLOUR_SPACE_COUNT; ++k) {
        const MP_ColourMatrix &a = ColorSpacesRGBXYZ[k];
        const MP_ColourMatrix &b = ColorSpacesXYZRGB[k];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                double s = 0.0;
                for (int m = 0; m < 3; ++m)
                    s += double(a[3 * i + m]) * b[3 * m + j];
                // Seven significant digits of entries up to about 3.
                EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 3e-6) << "space " << k << " (" << i << ", " << j << ")";
            }
    }
}

TEST(ColourSpaceTables, KnownInverseEntries)
{
    // XYZ to sRGB as the engine stores it, and two computed elements.
    const MP_ColourMatrix srgb = {3.133856f,  -1.6168667f, -0.4906146f, -0.9787684f, 1.9161415f,
                                  0.033454f,  0.0719453f,  -0.2289914f, 1.4052427f};
    EXPECT_EQ(ColorSpacesXYZRGB[kSrgb], srgb);
    // ProPhoto has no red or green in Z: its inverse keeps those zeros and
    // the blue entry is 1 / 0.82521.
    EXPECT_EQ(ColorSpacesXYZRGB[kProPhoto][6], 0.0f);
    EXPECT_EQ(ColorSpacesXYZRGB[kProPhoto][7], 0.0f);
    EXPECT_FLOAT_EQ(ColorSpacesXYZRGB[kProPhoto][8], 1.211813f);
}

// --- exact cases ---------------------------------------------------------------

TEST_F(ColourSpaceConversion, IdentityMatricesGiveThePictureBackBitForBit)
{
    CPicture everyValue(256, 256);
    everyValue.fill([](int x, int y, int c) { return static_cast<uint16_t>((y * 256 + x + 85 * c) & 0xffff); });
    for (const CPicture &src : {everyValue, RampPicture(64, 3), colourWheel(60, 9), NoisePicture(31, 17, 11),
                                FlatPicture(1, 1, 65535, 65535, 65535)}) {
        EXPECT_TRUE(convert(src, kIdentity, kIdentity) == src) << src.width << "x" << src.height;
        CPicture picture = src;
        setMatrices(kIdentity, kIdentity);
        ASSERT_EQ(RunOperatorInPlace(kKernel, picture, m_params), 0);
        EXPECT_TRUE(picture == src) << "in place " << src.width << "x" << src.height;
    }
}

// A permutation matrix is exact in fixed point: (R, G, B) -> (G, B, R) for
// every row, whatever the height and the thread count, including the heights
// whose last row a single-precision split would lose.
TEST_F(ColourSpaceConversion, EveryRowIsConvertedForAnyHeightAndThreadCount)
{
    const MP_ColourMatrix rotate = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    for (int threads : {1, 3, 8}) {
        MP_UI_SetIdealThreadCount(threads);
        for (int height : {1, 2, 7, 63, 385, 3080, 4000}) {
            const CPicture src = NoisePicture(3, height, static_cast<unsigned>(height));
            const CPicture dst = convert(src, rotate, kIdentity);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < 3; ++x)
                    for (int c = 0; c < 3; ++c)
                        ASSERT_EQ(dst.at(x, y, c), src.at(x, y, (c + 1) % 3))
                            << threads << " threads, height " << height << ", row " << y;
        }
    }
}

// A = diag(-1/1024, 1, 1) makes t0 = floor(-c / 256), B = diag(-4, 1, 1)
// turns it back: red becomes ceil(c / 256). A shift that rounded toward zero
// would give 0 for c = 1..255.
TEST_F(ColourSpaceConversion, SmallNegativeSumsShiftToMinusOne)
{
    const MP_ColourMatrix a = {-1.0f / 1024.0f, 0, 0, 0, 1, 0, 0, 0, 1};
    const MP_ColourMatrix b = {-4, 0, 0, 0, 1, 0, 0, 0, 1};
    struct SCase
    {
        uint16_t red;
        uint16_t expected;
    };
    const SCase cases[] = {{0, 0}, {1, 1}, {128, 1}, {255, 1}, {256, 1}, {257, 2}, {512, 2}, {513, 3}, {65535, 256}};
    CPicture src(static_cast<int>(std::size(cases)), 1);
    src.fill([&](int x, int, int c) { return c == 0 ? cases[x].red : static_cast<uint16_t>(1000 * x + 7 * c); });
    const CPicture dst = convert(src, a, b);
    for (int x = 0; x < src.width; ++x) {
        EXPECT_EQ(dst.at(x, 0, 0), cases[x].expected) << "red " << cases[x].red;
        EXPECT_EQ(dst.at(x, 0, 1), src.at(x, 0, 1));
        EXPECT_EQ(dst.at(x, 0, 2), src.at(x, 0, 2));
    }
}

// --- the table matrices ------------------------------------------------------

// sRGB to sRGB is not the identity: the coefficients are cut to 1/1024.
TEST_F(ColourSpaceConversion, SrgbToSrgbLosesTheTruncatedFraction)
{
    struct SCase
    {
        uint16_t in[3];
        uint16_t out[3];
    };
    const SCase cases[] = {
        {{65535, 65535, 65535}, {65456, 65489, 65390}}, // measured
        {{0, 0, 0}, {0, 0, 0}},
        {{1, 1, 1}, {0, 0, 0}}, // the smallest values drop by one step
        {{2, 2, 2}, {1, 1, 1}},
    };
    CPicture src(static_cast<int>(std::size(cases)), 1);
    src.fill([&](int x, int, int c) { return cases[x].in[c]; });
    const CPicture dst = convert(src, ColorSpacesRGBXYZ[kSrgb], ColorSpacesXYZRGB[kSrgb]);
    for (int x = 0; x < src.width; ++x)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(dst.at(x, 0, c), cases[x].out[c]) << "case " << x << " channel " << c;
}

TEST_F(ColourSpaceConversion, ProPhotoGreenIsClampedIntoSrgb)
{
    const CPicture src = FlatPicture(2, 2, 0, 65535, 0);
    const MP_ColourMatrix &a = ColorSpacesRGBXYZ[kProPhoto];
    const MP_ColourMatrix &b = ColorSpacesXYZRGB[kSrgb];
    // Outside the sRGB gamut: red and blue below 0, green above white.
    const SExact e = exactConversion(a, b, src.data());
    ASSERT_LT(e.v[0], 0.0);
    ASSERT_GT(e.v[1], 65535.0);
    ASSERT_LT(e.v[2], 0.0);
    EXPECT_TRUE(convert(src, a, b) == FlatPicture(2, 2, 0, 65535, 0));
}

TEST_F(ColourSpaceConversion, ConversionsFollowTheExactMatrices)
{
    constexpr int kTolerance = kConversionTolerance;
    const CPicture pictures[] = {colourWheel(48, 8), NoisePicture(16, 16, 5), RampPicture(65, 2)};
    for (int k = 0; k < MP_COLOUR_SPACE_COUNT; ++k) {
        for (const CPicture &src : pictures) {
            const MP_ColourMatrix &toXyz = ColorSpacesRGBXYZ[k];
            const MP_ColourMatrix &fromXyz = ColorSpacesXYZRGB[kSrgb];
            EXPECT_LE(differenceFromExact(src, convert(src, toXyz, fromXyz), toXyz, fromXyz), kTolerance)
                << "space " << k << " to sRGB";
            const MP_ColourMatrix &srgbToXyz = ColorSpacesRGBXYZ[kSrgb];
            const MP_ColourMatrix &toSpace = ColorSpacesXYZRGB[k];
            EXPECT_LE(differenceFromExact(src, convert(src, srgbToXyz, toSpace), srgbToXyz, toSpace), kTolerance)
                << "sRGB to space " << k;
        }
    }
}

// Into XYZ and back out with the computed inverse of the same space.
TEST_F(ColourSpaceConversion, EverySpaceRoundTripsThroughXyz)
{
    constexpr int kTolerance = kConversionTolerance;
    const CPicture pictures[] = {colourWheel(48, 8), NoisePicture(16, 16, 9)};
    for (int k = 0; k < MP_COLOUR_SPACE_COUNT; ++k)
        for (const CPicture &src : pictures) {
            const CPicture back = convert(src, ColorSpacesRGBXYZ[k], ColorSpacesXYZRGB[k]);
            EXPECT_LE(MaxDifference(src, back), kTolerance) << "space " << k;
        }
}

// sRGB pictures into the wide spaces that hold the whole sRGB gamut, and
// back: nothing is clipped on the way, so the picture returns.
TEST_F(ColourSpaceConversion, SrgbRoundTripsThroughWideSpaces)
{
    constexpr int kTolerance = 2 * kConversionTolerance;
    const CPicture src = colourWheel(60, 10);
    for (int k : {2, 4, 5, 9, 11, 15}) {
        const CPicture wide = convert(src, ColorSpacesRGBXYZ[kSrgb], ColorSpacesXYZRGB[k]);
        const CPicture back = convert(wide, ColorSpacesRGBXYZ[k], ColorSpacesXYZRGB[kSrgb]);
        EXPECT_LE(MaxDifference(src, back), kTolerance) << "space " << k;
        EXPECT_FALSE(wide == src) << "space " << k;
    }
}

// Every table space is referred to the same white, so a grey of any space is
// a grey of sRGB at the same level.
TEST_F(ColourSpaceConversion, GreysStayGreyInEverySpace)
{
    constexpr int kTolerance = kConversionTolerance;
    CPicture greys(64, 1);
    greys.fill([](int x, int, int) { return static_cast<uint16_t>(x * 65535 / 63); });
    for (int k = 0; k < MP_COLOUR_SPACE_COUNT; ++k) {
        const CPicture dst = convert(greys, ColorSpacesRGBXYZ[k], ColorSpacesXYZRGB[kSrgb]);
        for (int x = 0; x < greys.width; ++x) {
            const int g = greys.at(x, 0, 0);
            for (int c = 0; c < 3; ++c)
                EXPECT_LE(std::abs(g - dst.at(x, 0, c)), kTolerance) << "space " << k << " grey " << g;
        }
    }
}

// --- frame ----------------------------------------------------------------------

TEST_F(ColourSpaceConversion, InPlaceEqualsSeparatePictures)
{
    const CPicture src = PhotoLikePicture(41, 23);
    const CPicture separate = convert(src, ColorSpacesRGBXYZ[kProPhoto], ColorSpacesXYZRGB[kSrgb]);
    CPicture picture = src;
    setMatrices(ColorSpacesRGBXYZ[kProPhoto], ColorSpacesXYZRGB[kSrgb]);
    ASSERT_EQ(RunOperatorInPlace(kKernel, picture, m_params), 0);
    EXPECT_TRUE(picture == separate);
    EXPECT_FALSE(picture == src);
}

// The loader converts its picture in place: a cancel must leave it as loaded.
TEST_F(ColourSpaceConversion, CancelLeavesThePictureAsItWas)
{
    const CPicture src = PhotoLikePicture(20, 300);
    CPicture picture = src;
    setMatrices(ColorSpacesRGBXYZ[kProPhoto], ColorSpacesXYZRGB[kSrgb]);
    MP_UI_SetIsCalculatingCancelRequest(1);
    EXPECT_EQ(MP_UI_executeKernel(kKernel, 20, 300, picture.data(), picture.data(), 6, 6, &m_params, -1, 0.0f, 1.0f),
              MP_RESULT_CANCELLED);
    MP_UI_SetIsCalculatingCancelRequest(0);
    EXPECT_TRUE(picture == src);
}

// The conversion needs no working memory: with every allocation refused it
// still converts.
TEST_F(ColourSpaceConversion, NeedsNoWorkingMemory)
{
    const CPicture src = PhotoLikePicture(16, 8);
    const CPicture expected = convert(src, ColorSpacesRGBXYZ[kProPhoto], ColorSpacesXYZRGB[kSrgb]);
    MP_ClearBuffer();
    MP_SetAllocationRefusal([](size_t) { return true; });
    EXPECT_TRUE(convert(src, ColorSpacesRGBXYZ[kProPhoto], ColorSpacesXYZRGB[kSrgb]) == expected);
    MP_SetAllocationRefusal(nullptr);
}

int g_progressMessages = 0;

TEST_F(ColourSpaceConversion, PostsNoProgressMessages)
{
    g_progressMessages = 0;
    MP_SetProgressSink([](int, float) { ++g_progressMessages; });
    MP_UI_SetIdealThreadCount(1);
    const CPicture src = PhotoLikePicture(8, 64 * 20); // twenty blocks
    CPicture dst(src.width, src.height);
    setMatrices(ColorSpacesRGBXYZ[kProPhoto], ColorSpacesXYZRGB[kSrgb]);
    ASSERT_EQ(MP_UI_executeKernel(kKernel, 8, 64 * 20, src.data(), dst.data(), 6, 6, &m_params, 0, 0.0f, 1.0f), 0);
    EXPECT_EQ(g_progressMessages, 0);
    EXPECT_FALSE(dst == CPicture(src.width, src.height)); // it did run
}

// Matrix values from a damaged record: a value that is not a number counts
// as 0; huge values saturate instead of wrapping around.
TEST_F(ColourSpaceConversion, DamagedMatrixValues)
{
    CPicture src(3, 1);
    const uint16_t reds[3] = {0, 256, 65535};
    src.fill([&](int x, int, int c) { return c == 0 ? reds[x] : static_cast<uint16_t>(20000 + 1000 * c); });
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct SCase
    {
        float value;
        uint16_t red[3];
    };
    const SCase cases[] = {
        {nan, {0, 0, 0}},
        {-inf, {0, 0, 0}},
        {-3.0e38f, {0, 0, 0}},
        {inf, {0, 65535, 65535}},
        {3.0e38f, {0, 65535, 65535}},
    };
    for (const SCase &k : cases) {
        for (const int row : {3, 4}) {
            setMatrices(kIdentity, kIdentity);
            m_params.p[row][0] = k.value;
            const CPicture dst = run(kKernel, src);
            for (int x = 0; x < 3; ++x) {
                EXPECT_EQ(dst.at(x, 0, 0), k.red[x]) << k.value << " in row " << row << ", red " << reds[x];
                EXPECT_EQ(dst.at(x, 0, 1), src.at(x, 0, 1));
                EXPECT_EQ(dst.at(x, 0, 2), src.at(x, 0, 2));
            }
        }
    }
}

} // namespace
