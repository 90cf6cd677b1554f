// The weight-map operators without a neighbourhood: the weight encoding, the
// constant average, the six table-driven operators against a direct
// evaluation of their formulas, their anchors, and the fusion of three
// exposures of a photo weighed by "Entropie".
#include "engine/core/MP_calc.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/series/MP_calc_hdr.h"
#include "tests/support/operatorkit.h"
#include "tools/fusion.h"
#include "tools/imagefile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace testsupport;

class HDRTableTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { MP_UI_Init("", MP_UI_GetIdealThreadCount()); }
    void TearDown() override { MP_ClearBuffer(); }

    // The dock's rows for a weight operator: radius 0.01, halo 0.5, strength,
    // day-night 0.5, smoothing 0.5 and the exposure exponent of row 5.
    void setRows(float strength, float exponent, float halo = 0.5f, float dayNight = 0.5f)
    {
        SetOperatorDefaults(&m_params, -1);
        m_params.p[0][0] = 0.01f;
        m_params.p[1][0] = halo;
        m_params.p[2][0] = strength;
        m_params.p[3][0] = dayNight;
        m_params.p[4][0] = 0.5f;
        m_params.p[5][0] = exponent;
    }

    // Runs a kernel and returns its map.
    std::vector<uint16_t> weigh(const char *kernel, const CPicture &src)
    {
        CPicture dst(src.width, src.height);
        EXPECT_EQ(RunOperator(kernel, src, dst, m_params), 0) << kernel;
        return std::vector<uint16_t>(dst.pixels.begin(), dst.pixels.begin() + src.width * src.height);
    }

    MP_Params m_params;
    COperatorStateGuard m_state;
};

// Every weight of a map equals the value.
::testing::AssertionResult allWeights(const std::vector<uint16_t> &map, uint16_t value)
{
    for (size_t i = 0; i < map.size(); ++i)
        if (map[i] != value)
            return ::testing::AssertionFailure() << "weight " << i << " is " << map[i] << ", not " << value;
    return ::testing::AssertionSuccess();
}

TEST(HDRWeight, EncodesValuesAsWeights)
{
    const struct
    {
        float v;
        uint16_t weight;
    } cases[] = {
        {-0.5f, 1},     {-std::numeric_limits<float>::infinity(), 1}, {0.0f, 1},
        {0.5f, 32768},  {1.0f, 65535},                                {1.0001f, 65535},
        {7.0f, 65535},  {std::numeric_limits<float>::infinity(), 65535},
        {std::numeric_limits<float>::quiet_NaN(), 1},
        {1.0f / 65534.0f, 2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MP_HDRWeight(c.v), c.weight) << c.v;
}

TEST_F(HDRTableTest, AverageWritesTheStrengthEverywhere)
{
    const struct
    {
        float strength;
        uint16_t weight;
    } cases[] = {{0.0f, 1},  {0.5f, 32768}, {1.0f, 65535}, {-0.3f, 1}, {1.7f, 65535},
                 {0.25f, 16384}, {std::numeric_limits<float>::quiet_NaN(), 1}};
    const CPicture src = NoisePicture(37, 70, 3);
    for (const auto &c : cases) {
        setRows(c.strength, 0.0f);
        EXPECT_TRUE(allWeights(weigh("MP_calcPixelHDRaverage", src), c.weight)) << c.strength;
    }
}

// The table-driven operators whose weight follows the exposure-adjusted
// value: an exponent of 0 (what the built-in definitions give) or a strength
// of 0 makes every weight 1.
const char *const kExposureOperators[] = {"MP_calcPixelFastHDRentropy", "MP_calcPixelFastHDRmaxentropy",
                                          "MP_calcPixelFastHDRabsdist", "MP_calcPixelFastHDRrgbabsdist",
                                          "MP_calcPixelFastHDRdistance"};

TEST_F(HDRTableTest, ExponentZeroOrStrengthZeroGiveWeightOne)
{
    const CPicture src = PhotoLikePicture(45, 31);
    for (const char *kernel : kExposureOperators) {
        setRows(1.0f, 0.0f);
        EXPECT_TRUE(allWeights(weigh(kernel, src), 1)) << kernel << " exponent 0";
        setRows(0.0f, 1.0f);
        EXPECT_TRUE(allWeights(weigh(kernel, src), 1)) << kernel << " strength 0";
    }
    setRows(0.0f, 1.0f);
    EXPECT_TRUE(allWeights(weigh("MP_calcPixelFastHDRrgrbgb", src), 1)) << "rgrbgb strength 0";
}

// The defaults of the dock's "Entropie" (strength 0, no exponent row) weigh
// every pixel 1: the fusion is the plain mean.
TEST_F(HDRTableTest, EntropyWithTheDockDefaultsWeighsEveryPixelOne)
{
    setRows(0.0f, 0.0f);
    EXPECT_TRUE(allWeights(weigh("MP_calcPixelFastHDRentropy", PhotoLikePicture(64, 40)), 1));
}

TEST_F(HDRTableTest, RgrbgbWeighsGreyPixelsOneAndColoursMore)
{
    setRows(1.0f, 0.0f);
    CPicture src(4, 1);
    const uint16_t pixels[4][3] = {{0, 0, 0}, {30000, 30000, 30000}, {65535, 65535, 65535}, {60000, 20000, 5000}};
    for (int x = 0; x < 4; ++x)
        for (int c = 0; c < 3; ++c)
            src.at(x, 0, c) = pixels[x][c];
    const std::vector<uint16_t> map = weigh("MP_calcPixelFastHDRrgrbgb", src);
    EXPECT_EQ(map[0], 1);
    EXPECT_EQ(map[1], 1);
    EXPECT_EQ(map[2], 1);
    EXPECT_GT(map[3], 1); // varies with the channel differences even at exponent 0
}

// A direct evaluation of each table-driven formula for one pixel, in double.
double entropyValue(double x, double g, double dn, double wg)
{
    const double y = std::pow(x, g);
    return (1.0 - std::fabs(dn - y)) * (std::fabs(1.0 - y) * g * wg);
}
double maxentropyValue(int i, double g, double dn, double wg)
{
    const double y = std::pow((0.999 * i + 0.001) / 65535.0, g);
    const double h = -y * std::log2(y);
    return (1.0 - std::fabs(dn - h)) * h * wg;
}
double absdistValue(double x, double g, double dn, double wg)
{
    const double m = 1.0 + 0.5 * dn;
    return (1.0 - std::fabs(dn - x)) * wg * (std::fabs(m - x) * g / m);
}
double distanceValue(double x, double g, double dn, double wg, double bp)
{
    const double y = std::pow(x, g);
    const double d = std::pow(std::log2(2.0 - 2.0 * std::fabs(0.5 - y)), bp);
    return (1.0 - std::fabs(dn - d)) * d * wg;
}

int weightOf(double v)
{
    if (!(v >= 0.0))
        return 1;
    if (v > 1.0)
        return 65535;
    return static_cast<int>(v * 65534.0 + 1.0);
}

TEST_F(HDRTableTest, TableOperatorsFollowTheirFormulas)
{
    const float strength = 0.6f, exponent = 1.7f, halo = 0.3f, dayNight = 0.4f;
    const double wg = std::pow(2.0 * strength, 3.0), bp = (1.0 - halo) * 1.99 + 0.001;
    const CPicture src = NoisePicture(61, 23, 11);
    const int l16383[3] = {static_cast<int>(0.299f * 16383), static_cast<int>(0.587f * 16383),
                           static_cast<int>(0.114f * 16383)};
    const int l16384[3] = {static_cast<int>(0.299f * 16384), static_cast<int>(0.587f * 16384),
                           static_cast<int>(0.114f * 16384)};
    auto lum = [&](const int w[3], int x, int y) {
        return (src.at(x, y, 0) * w[0] + src.at(x, y, 1) * w[1] + src.at(x, y, 2) * w[2]) >> 14;
    };
    auto brightest = [&](int x, int y) { return std::max({src.at(x, y, 0), src.at(x, y, 1), src.at(x, y, 2)}); };

    const struct
    {
        const char *kernel;
        std::function<double(int, int)> value; // of pixel (x, y)
    } cases[] = {
        {"MP_calcPixelFastHDRentropy",
         [&](int x, int y) { return entropyValue(lum(l16383, x, y) / 65535.0, exponent, dayNight, wg); }},
        {"MP_calcPixelFastHDRmaxentropy",
         [&](int x, int y) { return maxentropyValue(brightest(x, y), exponent, dayNight, wg); }},
        {"MP_calcPixelFastHDRabsdist",
         [&](int x, int y) { return absdistValue(lum(l16383, x, y) / 65535.0, exponent, dayNight, wg); }},
        {"MP_calcPixelFastHDRrgbabsdist",
         [&](int x, int y) { return absdistValue(brightest(x, y) / 65535.0, exponent, dayNight, wg); }},
        {"MP_calcPixelFastHDRdistance",
         [&](int x, int y) { return distanceValue(lum(l16383, x, y) / 65535.0, exponent, dayNight, wg, bp); }},
        {"MP_calcPixelFastHDRrgrbgb",
         [&](int x, int y) {
             const int r = src.at(x, y, 0), g = src.at(x, y, 1), b = src.at(x, y, 2);
             const int c = (std::abs(r - b) * l16384[1] + std::abs(r - g) * l16384[2] + std::abs(g - b) * l16384[0])
                        >> 14;
             const double l = lum(l16384, x, y) / 65535.0;
             return std::pow(c / 65535.0, bp) * (1.0 - std::fabs(dayNight - std::pow(l, exponent))) * wg;
         }},
    };
    for (const auto &c : cases) {
        setRows(strength, exponent, halo, dayNight);
        const std::vector<uint16_t> map = weigh(c.kernel, src);
        int varied = 0;
        for (int y = 0; y < src.height; ++y)
            for (int x = 0; x < src.width; ++x) {
                const int expected = weightOf(c.value(x, y));
                // Float tables against a double evaluation: one step apart at most.
                ASSERT_NEAR(map[y * src.width + x], expected, 1) << c.kernel << " at " << x << "," << y;
                varied += map[y * src.width + x] != map[0];
            }
        EXPECT_GT(varied, 0) << c.kernel << " gives one weight for a noise picture";
    }
}

// Two pixels with the same index get the same weight, wherever they lie.
TEST_F(HDRTableTest, EqualIndexesGiveEqualWeights)
{
    CPicture src = NoisePicture(40, 30, 5);
    for (int c = 0; c < 3; ++c)
        src.at(39, 29, c) = src.at(0, 0, c);
    setRows(0.5f, 1.0f);
    for (const char *kernel : kExposureOperators) {
        const std::vector<uint16_t> map = weigh(kernel, src);
        EXPECT_EQ(map[0], map[40 * 30 - 1]) << kernel;
    }
}

// The counts of clipped highlights (a channel at 65000 or more) and blocked
// shadows (brightest channel at most 3000) of a picture.
struct SClipping
{
    int clipped = 0;
    int blocked = 0;
    int Sum() const { return clipped + blocked; }
};
SClipping clippingOf(const uint16_t *pixels, size_t count)
{
    SClipping c;
    for (size_t i = 0; i < count; ++i) {
        const uint16_t *px = pixels + i * 3;
        const uint16_t m = std::max({px[0], px[1], px[2]});
        c.clipped += m >= 65000;
        c.blocked += m <= 3000;
    }
    return c;
}

// Three exposures (-1, 0, +1 EV) of a photo, weighed by "Entropie" with the
// exposure exponent at 1 and fused: the result holds fewer clipped and
// blocked pixels than any single exposure. With the dock's defaults the
// weights are all 1 and the fusion is the plain mean.
TEST_F(HDRTableTest, EntropyFusionOfThreeExposuresKeepsHighlightsAndShadows)
{
    std::vector<SToolPicture> exposures(3);
    const char *names[3] = {"exposure_m1.png", "exposure_p0.png", "exposure_p1.png"};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(LoadToolPicture((std::string(ACUTIX_FUSION_DATA) + "/" + names[i]).c_str(), exposures[i]))
            << names[i];
    const int w = exposures[0].width, h = exposures[0].height;
    const size_t count = static_cast<size_t>(w) * h;

    for (const auto &[exponent, strength] : {std::pair{1.0f, 0.5f}, {0.0f, 0.0f}}) {
        std::vector<std::vector<uint16_t>> maps;
        std::vector<const uint16_t *> pictures, weights;
        for (const SToolPicture &e : exposures) {
            CPicture src(w, h);
            src.pixels = e.pixels;
            setRows(strength, exponent);
            maps.push_back(weigh("MP_calcPixelFastHDRentropy", src));
            pictures.push_back(e.pixels.data());
        }
        for (const auto &m : maps)
            weights.push_back(m.data());
        std::vector<uint16_t> fused(count * 3);
        FuseByWeights(pictures, weights, count, fused.data());
        const SClipping result = clippingOf(fused.data(), count);
        if (exponent == 0.0f) {
            for (const auto &m : maps)
                EXPECT_TRUE(allWeights(m, 1));
            for (size_t i = 0; i < count * 3; ++i)
                ASSERT_EQ(fused[i], (exposures[0].pixels[i] + exposures[1].pixels[i] + exposures[2].pixels[i] + 1) / 3)
                    << "value " << i;
            continue;
        }
        for (int i = 0; i < 3; ++i) {
            const SClipping single = clippingOf(exposures[i].pixels.data(), count);
            EXPECT_LT(result.clipped, std::max(single.clipped, 1)) << names[i];
            EXPECT_LT(result.Sum(), single.Sum()) << names[i];
        }
        EXPECT_LE(result.blocked, clippingOf(exposures[1].pixels.data(), count).blocked);
    }
}

TEST_F(HDRTableTest, RefusedWeightTableWritesNothing)
{
    const CPicture src = PhotoLikePicture(20, 10);
    setRows(0.5f, 1.0f);
    for (const char *kernel : kExposureOperators) {
        CPicture dst(20, 10, 7);
        MP_ClearBuffer();
        MP_SetAllocationRefusal([](size_t) { return true; });
        EXPECT_EQ(RunOperator(kernel, src, dst, m_params), -1) << kernel;
        MP_SetAllocationRefusal(nullptr);
        EXPECT_TRUE(dst == CPicture(20, 10, 7)) << kernel;
    }
}

} // namespace
