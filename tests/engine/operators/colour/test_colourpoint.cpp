// Colour light/shadow saturation and the colour keys (SinCity, InvSinCity).
#include "engine/core/MP_calc_statistics.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_temperature.h"
#include "engine/operators/colour/MP_calccl_colour.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

using namespace testsupport;

const char *const kColourLightShadow = "MP_calcPixelColorLightShadow";
const char *const kSinCity = "MP_calcPixelSinCity";
const char *const kInvSinCity = "MP_calcPixelInvSinCity";

double logCurve(double x, double exponent)
{
    return std::pow(std::log(1.0 + x), exponent) / std::pow(std::log(2.0), exponent);
}

// Coloured pixels of every hue, greys, black and white, dark and light.
CPicture wheelWithPrimaries()
{
    static const uint16_t colours[][3] = {
        {60000, 30000, 30000}, {60000, 60000, 30000}, {30000, 60000, 30000}, {30000, 60000, 60000},
        {30000, 30000, 60000}, {60000, 30000, 60000}, {65535, 32767, 0},     {0, 32767, 65535},
        {0, 0, 0},             {65535, 65535, 65535}, {32768, 32768, 32768}, {1000, 200, 50},
        {65535, 40000, 0},     {8000, 3000, 12000},   {0, 65535, 65535},     {65535, 0, 0},
    };
    constexpr int n = sizeof(colours) / sizeof(colours[0]);
    CPicture picture(n, 2);
    picture.fill([&](int x, int, int c) { return colours[x][c]; });
    return picture;
}

// --- Colour light/shadow ------------------------------------------------------------

class ColourLightShadow : public COperatorTest
{
protected:
    void setup(float lights, float shadows)
    {
        SetOperatorDefaults(&m_params, 2);
        m_params.p[0][0] = lights;
        m_params.p[1][0] = shadows;
    }

    // Double-precision model: exponent from the slider, fixed-point
    // luminance, weight from mid-grey, sum-keeping rescale, clamped store.
    void model(const uint16_t in[3], double lights, double shadows, double out[3]) const
    {
        auto exponent = [](double slider) {
            double v = 0.99 * slider + 0.01;
            if (v < 0.5)
                v *= 0.25;
            return v >= 0.5 ? 10.0 * (v - 0.375) : 10.0 * v;
        };
        const long long wr = static_cast<long long>(16384.0f * m_params.lumr);
        const long long wg = static_cast<long long>(16384.0f * m_params.lumg);
        const long long wb = static_cast<long long>(16384.0f * m_params.lumb);
        const long long y = (wr * in[0] + wg * in[1] + wb * in[2]) >> 14;
        const bool light = y > 32766;
        const double w = light ? (y / 65535.0 - 0.5) * 2.0 : (0.5 - y / 65535.0) * 2.0;
        const double p = exponent(light ? lights : shadows);
        double x[3], t[3];
        for (int c = 0; c < 3; ++c) {
            x[c] = in[c] / 65535.0;
            t[c] = logCurve(x[c], p);
        }
        const double sumT = t[0] + t[1] + t[2];
        const double a = sumT > 0.0 ? (x[0] + x[1] + x[2]) / sumT : 1.0;
        for (int c = 0; c < 3; ++c)
            out[c] = 65535.0 * std::clamp(x[c] * (1.0 - w) + t[c] * a * w, 0.0, 1.0);
    }
};

TEST_F(ColourLightShadow, CurveTablesFollowTheSliders)
{
    // slider -> exponent of 0.99 s + 0.01: 0 -> 0.025, 0.4 -> 1.015,
    // 0.6 -> 2.29, 1 -> 6.25.
    const struct { float lights, shadows; double pl, ps; } cases[] = {
        {1.0f, 0.0f, 6.25, 0.025}, {0.6f, 0.4f, 2.29, 1.015}, {0.0f, 1.0f, 0.025, 6.25},
    };
    const CPicture src = FlatPicture(2, 2, 100, 200, 300);
    for (const auto &c : cases) {
        setup(c.lights, c.shadows);
        run(kColourLightShadow, src);
        for (int i : {0, 1, 6553, 32768, 60000, 65535}) {
            EXPECT_NEAR(MP_temp_table[i], logCurve(i / 65535.0, c.pl), 2e-5) << i << " lights " << c.lights;
            EXPECT_NEAR(MP_temp2_table[i], logCurve(i / 65535.0, c.ps), 2e-5) << i << " shadows " << c.shadows;
        }
    }
}

TEST_F(ColourLightShadow, MatchesTheDoublePrecisionModel)
{
    const CPicture src = wheelWithPrimaries();
    const struct { float lights, shadows; } cases[] = {{0.9f, 0.2f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {0.6f, 0.4f}};
    for (const auto &c : cases) {
        setup(c.lights, c.shadows);
        const CPicture dst = run(kColourLightShadow, src);
        for (int x = 0; x < src.width; ++x) {
            const uint16_t in[3] = {src.at(x, 0, 0), src.at(x, 0, 1), src.at(x, 0, 2)};
            double expected[3];
            model(in, c.lights, c.shadows, expected);
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(dst.at(x, 0, ch), std::floor(expected[ch]), 1.0)
                    << "pixel " << x << " channel " << ch << " sliders " << c.lights << "/" << c.shadows;
        }
    }
}

// The rescaling keeps the channel sum, so a grey pixel stays as it is for
// every setting; black stays black.
TEST_F(ColourLightShadow, GreyAndBlackStay)
{
    const uint16_t greys[] = {0, 1, 1000, 20000, 32767, 32768, 50000, 65535};
    CPicture src(8, 1);
    src.fill([&](int x, int, int) { return greys[x]; });
    for (float lights : {0.0f, 0.3f, 1.0f})
        for (float shadows : {0.0f, 0.7f, 1.0f}) {
            setup(lights, shadows);
            const CPicture dst = run(kColourLightShadow, src);
            for (int x = 0; x < 8; ++x)
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(dst.at(x, 0, c), greys[x], 1) << x << " " << lights << "/" << shadows;
            EXPECT_EQ(dst.at(0, 0, 0), 0);
        }
}

// Pixels at the fixed-point luminance 32766 (shadows, weight 3/65535) and
// 32767 (lights, weight -1/65535) sit at mid-grey: since |a t - x| <= 1 even
// the strongest curves move them by at most 3 levels and 1 level.
TEST_F(ColourLightShadow, MidGreyLuminanceIsPracticallyUnchanged)
{
    setup(1.0f, 1.0f);
    const long long wr = static_cast<long long>(16384.0f * m_params.lumr);
    const long long wg = static_cast<long long>(16384.0f * m_params.lumg);
    const long long wb = static_cast<long long>(16384.0f * m_params.lumb);
    for (const auto &[target, tolerance] : {std::pair{32766LL, 3}, std::pair{32767LL, 1}}) {
        // A strongly coloured pixel (r high, b low) whose luminance is the target.
        int found = -1;
        for (int g = 0; g <= 65535 && found < 0; ++g)
            if (((wr * 60000 + wg * g + wb * 2000) >> 14) == target)
                found = g;
        ASSERT_GE(found, 0) << target;
        const CPicture src = FlatPicture(2, 1, 60000, static_cast<uint16_t>(found), 2000);
        const CPicture dst = run(kColourLightShadow, src);
        EXPECT_LE(MaxDifference(src, dst), tolerance) << target;
    }
}

// Strong curves push a * t above 1: the reduced task writes full scale, and
// the full task at a normal blend (its layer step clamps) writes the same.
TEST_F(ColourLightShadow, RescaledChannelAboveOneClipsToFullScale)
{
    const CPicture src = FlatPicture(3, 2, 65535, 40000, 0);
    setup(1.0f, 1.0f);
    const CPicture reduced = run(kColourLightShadow, src);
    EXPECT_EQ(reduced.at(0, 0, 0), 65535);
    EXPECT_EQ(reduced.at(2, 1, 0), 65535);
    setup(1.0f, 1.0f);
    m_params.p[3][0] = 3.0f; // an active shape of no listed type: full task, weight 1
    EXPECT_TRUE(run(kColourLightShadow, src) == reduced);
}

// Weights summing above 1 (custom weights) would take the luminance of white
// past 65535 and the weight past 1; the luminance is held to full scale.
TEST_F(ColourLightShadow, LuminanceWeightsAboveOneStayInRange)
{
    const CPicture src = wheelWithPrimaries();
    setup(0.9f, 0.2f);
    m_params.lumr = 0.6f;
    m_params.lumg = 0.6f;
    m_params.lumb = 0.6f;
    const CPicture dst = run(kColourLightShadow, src);
    // White (pixel 9) has weight 1 and comes back as white.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(dst.at(9, 0, c), 65535);
}

// --- Colour keys ----------------------------------------------------------------------

class ColourKey : public COperatorTest
{
protected:
    // Grey curve of row 0 flat at greyLevel; key colour (r, g, b).
    void setup(float greyLevel, float r, float g, float b)
    {
        SetOperatorDefaults(&m_params, 2);
        for (int i = 0; i < 6; ++i) {
            m_params.p[0][2 * i] = 0.2f * static_cast<float>(i);
            m_params.p[0][2 * i + 1] = greyLevel;
        }
        m_params.p[1][2] = r;
        m_params.p[1][3] = g;
        m_params.p[1][4] = b;
    }

    // Double-precision model with the flat grey curve A.
    static void model(const uint16_t in[3], const double key[3], double grey, bool inverse, double out[3])
    {
        double x[3], t[3], e[3], k[3];
        for (int c = 0; c < 3; ++c) {
            x[c] = in[c] / 65535.0;
            t[c] = logCurve(x[c], 3.0);
            e[c] = x[c] + 0.001;
            k[c] = key[c] + 0.001;
        }
        const double le = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
        const double lk = std::sqrt(k[0] * k[0] + k[1] * k[1] + k[2] * k[2]);
        double d = 0.0;
        for (int c = 0; c < 3; ++c)
            d += std::fabs(k[c] / lk - e[c] / le);
        d /= 3.0;
        const double sumT = t[0] + t[1] + t[2];
        const double scale = sumT > 0.0 ? (x[0] + x[1] + x[2]) / sumT : 1.0;
        double keep; // share of the curved colour
        if (!inverse) {
            keep = std::pow(1.0 - d, 8.0);
        } else {
            const double d2 = 1.2 * d - 0.2;
            keep = d2 < 0.0 ? 0.0 : 1.0 - std::pow(1.0 - d2, 4.0);
        }
        for (int c = 0; c < 3; ++c)
            out[c] = 65535.0 * (std::min(1.0, scale * t[c]) * keep + grey * (1.0 - keep));
    }
};

TEST_F(ColourKey, MatchesTheDoublePrecisionModel)
{
    const CPicture src = wheelWithPrimaries();
    const double keys[][3] = {{1.0, 0.0, 0.0}, {0.2, 0.6, 0.9}, {1.0, 0.5, 0.0}};
    for (const char *kernel : {kSinCity, kInvSinCity})
        for (const auto &key : keys)
            for (double grey : {0.0, 0.5, 1.0}) {
                setup(static_cast<float>(grey), static_cast<float>(key[0]), static_cast<float>(key[1]),
                      static_cast<float>(key[2]));
                const CPicture dst = run(kernel, src);
                for (int x = 0; x < src.width; ++x) {
                    const uint16_t in[3] = {src.at(x, 0, 0), src.at(x, 0, 1), src.at(x, 0, 2)};
                    double expected[3];
                    model(in, key, grey, kernel == kInvSinCity, expected);
                    for (int c = 0; c < 3; ++c)
                        EXPECT_NEAR(dst.at(x, 0, c), std::floor(expected[c]), 1.0)
                            << kernel << " pixel " << x << " channel " << c << " key " << key[0] << ","
                            << key[1] << "," << key[2] << " grey " << grey;
                }
            }
}

// Literal anchors: a pixel whose colour is the key keeps its curved colour
// in SinCity and turns fully grey in InvSinCity; with a pure red key pure
// cyan turns almost entirely grey in SinCity (share 2e-6 of its colour).
TEST_F(ColourKey, KeyColourAnchors)
{
    // (40000, 20000, 10000) as its own key: distance 0, the curved colour.
    const CPicture keyPixel = FlatPicture(2, 2, 40000, 20000, 10000);
    setup(0.5f, 40000.0f / 65535.0f, 20000.0f / 65535.0f, 10000.0f / 65535.0f);
    const CPicture kept = run(kSinCity, keyPixel);
    double expected[3];
    const double key[3] = {40000.0 / 65535.0, 20000.0 / 65535.0, 10000.0 / 65535.0};
    const uint16_t in[3] = {40000, 20000, 10000};
    model(in, key, 0.5, false, expected);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(kept.at(1, 1, c), std::floor(expected[c]), 1.0) << c;
    EXPECT_GT(kept.at(0, 0, 0), 40000); // more saturated than the source
    EXPECT_LT(kept.at(0, 0, 2), 10000);

    setup(0.5f, 40000.0f / 65535.0f, 20000.0f / 65535.0f, 10000.0f / 65535.0f);
    const CPicture greyed = run(kInvSinCity, keyPixel);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(greyed.at(0, 0, c), 32767) << c;

    const CPicture cyan = FlatPicture(2, 1, 0, 65535, 65535);
    setup(0.5f, 1.0f, 0.0f, 0.0f);
    const CPicture cyanOut = run(kSinCity, cyan);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(cyanOut.at(0, 0, c), 32767, 1) << c;
}

// InvSinCity greys every pixel whose distance from the key is at most 1/6:
// colours near the key go fully grey, whatever their brightness.
TEST_F(ColourKey, InverseGreysEveryPixelNearTheKey)
{
    const uint16_t near[][3] = {{60000, 1000, 1000}, {30000, 1500, 0}, {65535, 8000, 6000}, {5000, 100, 100}};
    CPicture src(4, 1);
    src.fill([&](int x, int, int c) { return near[x][c]; });
    setup(0.25f, 1.0f, 0.0f, 0.0f);
    const CPicture dst = run(kInvSinCity, src);
    for (int x = 0; x < 4; ++x)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(dst.at(x, 0, c), 16383) << x << " " << c; // trunc(65535 x 0.25)
}

// A grey pixel's curved colour is itself (the rescale keeps the sum) and the
// grey value is grey, so greys stay grey whatever the key and the curve.
TEST_F(ColourKey, GreyStaysGrey)
{
    const uint16_t greys[] = {0, 1, 1000, 32768, 50000, 65535};
    CPicture src(6, 1);
    src.fill([&](int x, int, int) { return greys[x]; });
    for (const char *kernel : {kSinCity, kInvSinCity})
        for (float grey : {0.0f, 0.3f, 1.0f}) {
            setup(grey, 0.1f, 0.9f, 0.4f);
            const CPicture dst = run(kernel, src);
            for (int x = 0; x < 6; ++x) {
                EXPECT_EQ(dst.at(x, 0, 1), dst.at(x, 0, 0)) << kernel << " " << x;
                EXPECT_EQ(dst.at(x, 0, 2), dst.at(x, 0, 0)) << kernel << " " << x;
            }
        }
}

// Black has curved channels 0; the rescale takes 1 instead of dividing by 0
// and the pixel becomes its share of the grey value, never NaN.
TEST_F(ColourKey, BlackTakesTheUnitRescale)
{
    const CPicture black = FlatPicture(2, 1, 0, 0, 0);
    setup(0.5f, 1.0f, 0.0f, 0.0f);
    const CPicture dst = run(kSinCity, black);
    // Black's direction (1,1,1)/sqrt(3) lies at distance 0.525 from red:
    // share (0.475)^8 = 0.0026 of colour 0, the rest grey 0.5.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(dst.at(0, 0, c), 32683, 2) << c;
}

// Reduced and full tasks agree at a normal blend of full opacity, and a
// transparent layer gives the source back through the conversion.
TEST_F(ColourKey, FullTaskAtNeutralBlendEqualsReduced)
{
    const CPicture src = PhotoLikePicture(37, 21);
    for (const char *kernel : {kSinCity, kInvSinCity, kColourLightShadow}) {
        setup(0.4f, 0.9f, 0.3f, 0.1f);
        m_params.p[0][0] = 0.8f; // light/shadow sliders (the curve's first x is unused)
        const CPicture reduced = run(kernel, src);
        m_params.p[3][0] = 3.0f;
        EXPECT_TRUE(run(kernel, src) == reduced) << kernel;
        m_params.p[3][0] = 0.0f;
        m_params.p[2][1] = 0.0f;
        EXPECT_LE(MaxDifference(run(kernel, src), src), 1) << kernel;
    }
}

// Damaged keys (NaN, negative, huge) are held to 0..1 and still give a
// defined, finite picture.
TEST_F(ColourKey, DamagedKeyGivesADefinedPicture)
{
    const CPicture src = wheelWithPrimaries();
    setup(0.5f, NAN, -4.0f, 1e30f);
    const CPicture damaged = run(kSinCity, src);
    setup(0.5f, 0.0f, 0.0f, 1.0f);
    EXPECT_TRUE(run(kSinCity, src) == damaged);
}

} // namespace

namespace {

// --- Bleach bypass ---------------------------------------------------------------------

const char *const kBleach = "MP_calcPixelBleachBypass";

class BleachBypass : public COperatorTest
{
protected:
    void setup(float contrast, float bleaching, float selection)
    {
        SetOperatorDefaults(&m_params, 3);
        m_params.p[0][0] = contrast;
        m_params.p[1][0] = bleaching;
        for (int i = 0; i < 6; ++i) {
            m_params.p[2][2 * i] = 0.2f * static_cast<float>(i);
            m_params.p[2][2 * i + 1] = selection;
        }
    }
};

// The S-curve passes through 0.2^u, 0.4^u, 1 - 0.4^u, 1 - 0.2^u at 0.2 ... 0.8
// (u = 1 + contrast); the table holds its gain S(x)/x.
TEST_F(BleachBypass, GainTablePassesThroughTheCurveHeights)
{
    const struct { float contrast; double h[4]; } cases[] = {
        {1.0f, {0.04, 0.16, 0.84, 0.96}},
        {0.5f, {0.0894427, 0.2529822, 0.7470178, 0.9105573}},
        {0.0f, {0.2, 0.4, 0.6, 0.8}},
    };
    const int knots[4] = {13107, 26214, 39321, 52428}; // 0.2, 0.4, 0.6, 0.8 exactly
    for (const auto &c : cases) {
        setup(c.contrast, 0.0f, 1.0f);
        run(kBleach, NoisePicture(4, 3, 1));
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(MP_temp_table[knots[k]] * (knots[k] / 65535.0), c.h[k], 2e-5)
                << "contrast " << c.contrast << " knot " << k;
    }
}

// A selection at 0 gives every value back exactly; black stays black at any
// setting.
TEST_F(BleachBypass, SelectionZeroIsExactAndBlackStaysBlack)
{
    const CPicture src = NoisePicture(23, 11, 5);
    setup(1.0f, 0.7f, 0.0f);
    EXPECT_EQ(MaxDifference(run(kBleach, src), src), 0);
    const CPicture black = FlatPicture(5, 3, 0, 0, 0);
    for (float contrast : {0.0f, 0.5f, 1.0f})
        for (float bleaching : {0.0f, 1.0f}) {
            setup(contrast, bleaching, 1.0f);
            EXPECT_EQ(MaxDifference(run(kBleach, black), black), 0) << contrast << " " << bleaching;
        }
}

// Contrast 0 draws a (near) straight S-curve, gain about 1: full bleaching
// turns a pixel into its luminance, no bleaching keeps it about as it is.
TEST_F(BleachBypass, StraightCurveBleachesToTheLuminance)
{
    static const uint16_t colours[][3] = {{40000, 20000, 10000}, {10000, 50000, 30000}, {30000, 30000, 60000}};
    CPicture src(3, 1);
    src.fill([&](int x, int, int c) { return colours[x][c]; });
    setup(0.0f, 1.0f, 1.0f);
    const CPicture grey = run(kBleach, src);
    setup(0.0f, 0.0f, 1.0f);
    const CPicture kept = run(kBleach, src);
    for (int x = 0; x < 3; ++x) {
        const double y = 0.299 * colours[x][0] + 0.587 * colours[x][1] + 0.114 * colours[x][2];
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(grey.at(x, 0, c), y, 0.01 * y) << x << " " << c;
            EXPECT_NEAR(kept.at(x, 0, c), colours[x][c], 0.01 * colours[x][c]) << x << " " << c;
        }
        EXPECT_EQ(grey.at(x, 0, 1), grey.at(x, 0, 0));
        EXPECT_EQ(grey.at(x, 0, 2), grey.at(x, 0, 0));
    }
}

// Strong contrast lifts bright pixels past full scale: a channel is cut at
// 65535 before the grey part, and grey pixels on the knots take the curve's
// heights (u = 2: 0.2 -> 0.04, 0.8 -> 0.96).
TEST_F(BleachBypass, CutAtFullScaleAndGreyOnTheCurve)
{
    const CPicture bright = FlatPicture(2, 2, 65535, 30000, 30000);
    setup(1.0f, 0.0f, 1.0f);
    EXPECT_EQ(run(kBleach, bright).at(1, 1, 0), 65535);
    CPicture greys(2, 1);
    greys.fill([](int x, int, int) { return static_cast<uint16_t>(x == 0 ? 13107 : 52428); });
    setup(1.0f, 0.0f, 1.0f);
    const CPicture dst = run(kBleach, greys);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(dst.at(0, 0, c), 0.04 * 65535.0, 2.0) << c;
        EXPECT_NEAR(dst.at(1, 0, c), 0.96 * 65535.0, 2.0) << c;
    }
}

// Weights summing to 1.2 take the index of white past the table's end; a
// wrapped index would land near 0.2 (gain 0.2 at u = 2, white -> 13107).
// Held to the last entry, white comes out as with weights summing to 1.
TEST_F(BleachBypass, LuminanceWeightsAboveOneStayInTheTable)
{
    const CPicture white = FlatPicture(3, 2, 65535, 65535, 65535);
    setup(1.0f, 0.0f, 1.0f);
    const CPicture plain = run(kBleach, white);
    setup(1.0f, 0.0f, 1.0f);
    m_params.lumr = 0.4f;
    m_params.lumg = 0.4f;
    m_params.lumb = 0.4f;
    const CPicture heavy = run(kBleach, white);
    EXPECT_LE(MaxDifference(heavy, plain), 1);
    EXPECT_GT(heavy.at(0, 0, 0), 60000);
}

} // namespace

namespace {

// --- Daytime ---------------------------------------------------------------------------

const char *const kDaytime = "MP_calcPixelDaytime";

class Daytime : public COperatorTest
{
protected:
    void setup(float hour, float weight)
    {
        SetOperatorDefaults(&m_params, 2);
        m_params.p[0][0] = hour;
        for (int i = 0; i < 6; ++i) {
            m_params.p[1][2 * i] = 0.2f * static_cast<float>(i);
            m_params.p[1][2 * i + 1] = weight;
        }
    }
};

// Brightness exponent and light temperature of the hour, from the 25-entry
// tables interpolated linearly (values worked out by hand from the tables).
TEST_F(Daytime, HourTables)
{
    const struct { float slider; double exponent, kelvin; } cases[] = {
        {0.0f, 3.980025, 4875.0},      {0.25f, 1.4377442, 7664.535}, {0.5f, 0.9999881, 6483.9},
        {0.75f, 1.6856372, 6427.79},   {1.0f, 3.980025, 4875.0},     // hour 23.9976: rows 23 and 24
        {1.5f, 3.980025, 4875.0},      {-2.0f, 3.980025, 4875.0},    {NAN, 3.980025, 4875.0},
    };
    for (const auto &c : cases) {
        EXPECT_NEAR(MP_DaytimeBrightnessExponent(c.slider), c.exponent, 2e-5 * c.exponent) << c.slider;
        EXPECT_NEAR(MP_DaytimeTemperature(c.slider), c.kelvin, 0.05) << c.slider;
    }
    // Noon: brightness just above 1 gives an exponent just below 1, not squared.
    EXPECT_LT(MP_DaytimeBrightnessExponent(0.5f), 1.0f);
}

// Double-precision model of the fixed-point pipeline with a flat weight curve.
void daytimeModel(const CPicture &src, float slider, double weight, CPicture &out)
{
    float lr, lg, lb;
    MP_UI_GetRGBFromTemperatur(&lr, &lg, &lb, MP_DaytimeTemperature(slider));
    const double a = MP_UI_GetAverageLuminance(src.data(), static_cast<float>(src.width),
                                               static_cast<float>(src.height));
    const double eps = (a - 0.5) * 1.7 + 1.0;
    const double beta = MP_DaytimeBrightnessExponent(slider);
    const long long mean = static_cast<long long>((lr + lg + lb) / 3.0 * 16384.0);
    const long long k[3] = {16384 + mean - static_cast<long long>(16384.0 * lr),
                            16384 + mean - static_cast<long long>(16384.0 * lg),
                            16384 + mean - static_cast<long long>(16384.0 * lb)};
    const long long w = static_cast<long long>(32767.0 * weight);
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x)
            for (int c = 0; c < 3; ++c) {
                const long long e = static_cast<long long>(65535.0 * std::pow(src.at(x, y, c) / 65535.0, eps));
                const long long cast = std::clamp((k[c] * e) >> 14, 0LL, 65535LL);
                const long long curve = static_cast<long long>(65535.0 * std::pow(cast / 65535.0, beta));
                out.at(x, y, c) = static_cast<uint16_t>((w * curve + (32767 - w) * e) >> 15);
            }
}

TEST_F(Daytime, MatchesTheDoublePrecisionModel)
{
    const CPicture pictures[] = {PhotoLikePicture(33, 17), NoisePicture(16, 8, 9)};
    for (const CPicture &src : pictures)
        for (float hour : {0.0f, 0.25f, 0.5f, 0.8f, 1.0f})
            for (double weight : {0.0, 0.5, 1.0}) {
                setup(hour, static_cast<float>(weight));
                const CPicture dst = run(kDaytime, src);
                CPicture expected(src.width, src.height);
                daytimeModel(src, hour, weight, expected);
                // A level of the exposure in single precision is worth up to
                // 4 levels through the steepest brightness curve (exponent 3.98).
                EXPECT_LE(MaxDifference(dst, expected), 4) << "hour " << hour << " weight " << weight;
            }
}

// With the weight curve at 1 the result is 32767/32768 of the brightness
// curve: white, cast up to full scale in the channel the hour's light lacks
// most (its factor is at least 1), comes out as 65533; no channel above.
TEST_F(Daytime, FullWeightOnWhite)
{
    const CPicture white = FlatPicture(8, 8, 65535, 65535, 65535);
    for (float hour : {0.0f, 0.3f, 0.5f, 0.75f}) {
        setup(hour, 1.0f);
        const CPicture dst = run(kDaytime, white);
        EXPECT_EQ(std::max({dst.at(3, 3, 0), dst.at(3, 3, 1), dst.at(3, 3, 2)}), 65533) << hour;
    }
}

// Weights summing above 1 take the weight index of white past the table; it
// is held to the last entry (the sanitizer build sees any read past it), and
// the full-weight result stays.
TEST_F(Daytime, LuminanceWeightsAboveOneStayInTheTable)
{
    const CPicture white = FlatPicture(4, 4, 65535, 65535, 65535);
    setup(0.5f, 1.0f);
    m_params.lumr = 0.6f;
    m_params.lumg = 0.6f;
    m_params.lumb = 0.6f;
    const CPicture dst = run(kDaytime, white);
    EXPECT_EQ(std::max({dst.at(0, 0, 0), dst.at(0, 0, 1), dst.at(0, 0, 2)}), 65533);
}

} // namespace
