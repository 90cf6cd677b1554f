// Denoise: erode, dilate and chroma balance.
// Chroma balance: derived values, the black and grey anchors, a
// double-precision reference of the chroma steps, the layer pass and the
// guards for luminance weights that sum above 1.
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/operators/denoise/MP_calccl_chroma.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using namespace testsupport;

constexpr const char *kChroma = "MP_calcPixelBalanceChroma";

TEST(ChromaValues, StepsAndToneExponentFollowTheSliders)
{
    const struct
    {
        float strength;
        float steps;
        int expectedSteps;
    } cases[] = {
        {0.0f, 0.0f, 1},   {1.0f, 1.0f, 20}, {0.5f, 0.5f, 10}, {0.3f, 0.04f, 1},
        {0.3f, 0.05f, 2},  {1.0f, 0.1f, 3},   {0.7f, 2.0f, 20}, {0.2f, std::numeric_limits<float>::quiet_NaN(), 1},
    };
    for (const auto &c : cases) {
        const int n = MP_calcBalanceChromaSteps(c.steps);
        EXPECT_EQ(n, c.expectedSteps) << c.steps;
        // x = 1.25 + 0.075 strength N
        EXPECT_NEAR(MP_calcBalanceChromaToneExponent(c.strength, n), 1.25 + 0.075 * c.strength * n, 1e-5)
            << c.strength << " " << n;
    }
}

struct SChromaSettings
{
    float strength;
    float steps;
    float curve;
};

// The operator's formulas for one pixel, in double.
void referencePixel(const SChromaSettings &s, const double lum[3], const uint16_t in[3], double out[3])
{
    const int N = MP_calcBalanceChromaSteps(s.steps);
    const double x = MP_calcBalanceChromaToneExponent(s.strength, N);
    const double d = 0.1 * s.strength;
    const auto L = [&lum](double a, double b, double c) { return lum[0] * a + lum[1] * b + lum[2] * c; };
    const double c0[3] = {in[0] / 65535.0, in[1] / 65535.0, in[2] / 65535.0};
    const double A = L(c0[0], c0[1], c0[2]);
    const double E = std::min(1.0, 15.0 * A), F = 1.0 - E;
    double u[3] = {c0[0], c0[1], c0[2]};
    for (int n = 0; n < N; ++n) {
        const double H = L(u[0], u[1], u[2]);
        double q[3], u1[3];
        for (int k = 0; k < 3; ++k)
            q[k] = u[k] * u[k] + 0.001;
        const double K = std::sqrt(std::max(0.0, 1.0 - H) / (q[0] * q[0] + q[1] * q[1] + q[2] * q[2])) * d;
        for (int k = 0; k < 3; ++k)
            u1[k] = std::max(0.001, u[k] - q[k] * K);
        const double L1 = L(u1[0], u1[1], u1[2]);
        const double J = L1 > 0.0 ? E * H / L1 : 0.0;
        for (int k = 0; k < 3; ++k)
            u[k] = std::min(1.0, u[k] * F + u1[k] * J);
    }
    double T[3], st = 0.0;
    for (int k = 0; k < 3; ++k) {
        T[k] = std::pow(std::log2(1.0 + std::floor(65535.0 * u[k]) / 65535.0), x);
        st += T[k];
    }
    const double kk = st > 0.0 ? (u[0] + u[1] + u[2]) / st : 1.0;
    const double m = s.curve;
    for (int k = 0; k < 3; ++k)
        out[k] = c0[k] * (1.0 - m) + std::min(1.0, T[k] * kk) * m;
}

class ChromaBalance : public COperatorTest
{
protected:
    void settings(const SChromaSettings &s)
    {
        SetOperatorDefaults(&m_params, 3);
        m_params.p[0][0] = s.strength;
        m_params.p[1][0] = s.steps;
        SetCurve(&m_params, 2, s.curve);
    }
};

TEST_F(ChromaBalance, MatchesTheReference)
{
    const SChromaSettings cases[] = {
        {0.5f, 0.3f, 1.0f}, {1.0f, 1.0f, 1.0f}, {0.2f, 0.0f, 0.5f}, {1.0f, 0.6f, 0.8f}, {0.0f, 0.5f, 1.0f},
    };
    const double lum[3] = {0.299f, 0.587f, 0.114f};
    for (const SChromaSettings &s : cases) {
        for (const CPicture &src : {NoisePicture(32, 24, 5), PhotoLikePicture(31, 17), CheckerPicture(9, 3)}) {
            settings(s);
            const CPicture out = run(kChroma, src);
            for (int y = 0; y < src.height; ++y)
                for (int x = 0; x < src.width; ++x) {
                    double expected[3];
                    referencePixel(s, lum, &src.pixels[(static_cast<size_t>(y) * src.width + x) * 3], expected);
                    for (int k = 0; k < 3; ++k)
                        // Twenty single-precision steps drift a few levels from the double ones.
                        ASSERT_NEAR(out.at(x, y, k), expected[k] * 65535.0, 3.0)
                            << x << "," << y << " strength " << s.strength << " steps " << s.steps;
                }
        }
    }
}

// Black stays black (its protection switches the steps off and the tone
// curve of black is 0); a grey stays grey (all channels pulled alike, the
// tone curve scaled back to the channel sum), up to single precision.
TEST_F(ChromaBalance, BlackAndGreyComeBackUnchanged)
{
    const struct
    {
        uint16_t grey;
        int tolerance;
    } cases[] = {{0, 0}, {1000, 1}, {20000, 1}, {40000, 1}, {65535, 1}};
    for (const auto &c : cases)
        for (const SChromaSettings &s : {SChromaSettings{1.0f, 1.0f, 1.0f}, SChromaSettings{0.3f, 0.2f, 0.7f}}) {
            settings(s);
            const CPicture src = FlatPicture(11, 3, c.grey, c.grey, c.grey);
            const CPicture out = run(kChroma, src);
            for (const uint16_t v : out.pixels)
                ASSERT_NEAR(v, c.grey, c.tolerance) << c.grey << " strength " << s.strength;
        }
}

// A mix factor of 0 gives back the input through the float conversion only.
TEST_F(ChromaBalance, MixFactorZeroReturnsTheInput)
{
    const CPicture src = NoisePicture(19, 7, 2);
    settings({1.0f, 1.0f, 0.0f});
    const CPicture out = run(kChroma, src);
    for (size_t i = 0; i < src.pixels.size(); i += 3) {
        uint16_t expected[3];
        MP_WriteSourcePixel(&src.pixels[i], expected);
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(out.pixels[i + k], expected[k]);
    }
}

// A saturated colour loses saturation and keeps about its luminance.
TEST_F(ChromaBalance, SaturatedColourIsCalmed)
{
    const CPicture src = FlatPicture(8, 2, 60000, 12000, 6000);
    settings({1.0f, 1.0f, 1.0f});
    const CPicture out = run(kChroma, src);
    EXPECT_LT(out.at(0, 0, 0) - out.at(0, 0, 2), 60000 - 6000);
    EXPECT_GT(out.at(0, 0, 2), 6000);
}

// The layer pass blends the balanced colour over the source.
TEST_F(ChromaBalance, LayerPassBlendsTheResultOverTheSource)
{
    const CPicture src = PhotoLikePicture(21, 9);
    for (const auto &[method, opacity] : {std::pair{0, 40.0f}, {6, 100.0f}, {9, 75.0f}}) {
        settings({0.8f, 0.4f, 1.0f});
        m_params.p[3][0] = static_cast<float>(method);
        m_params.p[3][1] = opacity;
        const CPicture out = run(kChroma, src);
        for (size_t i = 0; i < src.pixels.size(); i += 3) {
            double expected[3];
            const double lum[3] = {0.299f, 0.587f, 0.114f};
            referencePixel({0.8f, 0.4f, 1.0f}, lum, &src.pixels[i], expected);
            const MP_RGBf a = MP_LoadPixel(&src.pixels[i]);
            const MP_RGBf b{static_cast<float>(expected[0]), static_cast<float>(expected[1]),
                            static_cast<float>(expected[2])};
            const MP_RGBf v = MP_calcLayerMethodOpacity(method, a, b, opacity * 0.01f);
            ASSERT_NEAR(out.pixels[i], v.r * 65535.0f, 3.0f) << "method " << method;
            ASSERT_NEAR(out.pixels[i + 1], v.g * 65535.0f, 3.0f) << "method " << method;
            ASSERT_NEAR(out.pixels[i + 2], v.b * 65535.0f, 3.0f) << "method " << method;
        }
    }
}

// Luminance weights that sum above 1: the luminance passes 1 (its curve
// index is held to the table) and 1 - H turns negative (the step stands
// still instead of taking a square root of it); a grey then stays grey.
TEST_F(ChromaBalance, LuminanceWeightsAboveOneAreSafe)
{
    for (const uint16_t grey : {uint16_t{30000}, uint16_t{65535}}) {
        settings({1.0f, 1.0f, 1.0f});
        m_params.lumr = m_params.lumg = m_params.lumb = 0.6f;
        const CPicture src = FlatPicture(9, 2, grey, grey, grey);
        const CPicture out = run(kChroma, src);
        for (const uint16_t v : out.pixels)
            ASSERT_NEAR(v, grey, 1) << grey;
    }
}

} // namespace
