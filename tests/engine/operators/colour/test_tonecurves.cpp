// Per-channel tone curves, colour gradations, sepia, basic tools, white
// balance, channel exchange and colour temperature.
#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_curves.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/operators/colour/MP_calccl_colour.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

using namespace testsupport;

// Compares every channel of dst with f(source channels, channel) (a value
// on the 0..65535 scale, truncated here).
void expectPerPixel(const CPicture &src, const CPicture &dst, double tolerance,
                    const std::function<double(const double *x, int c)> &f, const char *what)
{
    // ASSERT_NEAR ends only this helper at the first bad channel. The calling test carries on, so
    // its later checks still run. dst is read at src's width and height and must be at least that
    // large.
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) {
            const double v[3] = {double(src.at(x, y, 0)), double(src.at(x, y, 1)), double(src.at(x, y, 2))};
            for (int c = 0; c < 3; ++c) {
                // Clamping comes before the truncation, so a reference of 70000 becomes 65535 and
                // one of 99.98 becomes 99. With a tolerance of 0 the operator therefore has to
                // truncate too, not round.
                const double e = std::floor(std::clamp(f(v, c), 0.0, 65535.0));
                ASSERT_NEAR(dst.at(x, y, c), e, tolerance) << what << " " << x << "," << y << " c" << c;
            }
        }
}

double curveExponent(double slider) { return (1.0 - slider) * 1.99 + 0.005; }

// Fixture for the operators that take one or two plain sliders per channel. The parameter record
// m_params comes from the base class and is filled by the test before runBoth.
class ToneCurves : public COperatorTest
{
protected:
    // Runs a kernel as its reduced or its full task. layerRow is the row count the test passed to
    // SetOperatorDefaults.
    CPicture runBoth(const char *kernel, int layerRow, bool full, const CPicture &src)
    {
        // The shape sits one row past layerRow: 3 rows of sliders put it in p[4][0], none put it
        // in p[1][0]. It is written for the full task but not cleared for the reduced one, so
        // callers set the defaults again before each run.
        if (full)
            m_params.p[layerRow + 1][0] = kShapeFull;
        return run(kernel, src);
    }
};

// --- Gamma, balance, sigmoid, negative ---

TEST_F(ToneCurves, BalanceExponentAnchors)
{
    // An exponent is shifted by half the difference of the other two channels' distances from 1.
    // With 1.995, 1, 1, green becomes 1 - 0.5 x (0.995 - 0) = 0.5025, blue likewise, and red stays
    // as it is because the other two distances are equal.
    float e[3];
    MP_CalcColourBalanceExponents(1.995f, 1.0f, 1.0f, e); // red slider 0, the others 0.5
    EXPECT_NEAR(e[0], 1.995f, 1e-6f);
    EXPECT_NEAR(e[1], 0.5025f, 1e-6f);
    EXPECT_NEAR(e[2], 0.5025f, 1e-6f);
    // Here red comes to 0.005 - 0.5 x (0.995 - 0) = -0.4925, which the lower bound turns into
    // exactly 0. Hence the exact comparison below.
    MP_CalcColourBalanceExponents(0.005f, 1.995f, 1.0f, e); // red 1, green 0: red cut to 0
    EXPECT_EQ(e[0], 0.0f);
}

// Red at 1 and green at 0 cut red's exponent to 0: every red becomes full scale.
TEST_F(ToneCurves, BalanceExponentZeroGivesFullRed)
{
    // An exponent of 0 makes the power 1 for any level, including black, so the expected value
    // does not depend on the picture.
    SetOperatorDefaults(&m_params, 3);
    m_params.p[0][0] = 1.0f;
    m_params.p[1][0] = 0.0f;
    m_params.p[2][0] = 0.5f;
    const CPicture dst = run("MP_calcPixelColorBalance", PhotoLikePicture(8, 4));
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(dst.at(x, 3, 0), 65535);
}

TEST_F(ToneCurves, GammaAndBalanceMatchTheDoubleReference)
{
    const CPicture src = PhotoLikePicture(32, 24);
    // These give exponents of 1.597, 1.0 and 0.204 before balancing. The balance turns them into
    // 1.995, 1.0995 and, for blue, -0.0945, which is cut to 0, so the cut is also exercised by
    // whole pictures.
    const float sliders[3] = {0.2f, 0.5f, 0.9f};
    for (bool full : {false, true}) {
        for (const char *kernel : {"MP_calcPixelGammaColor", "MP_calcPixelColorBalance"}) {
            // The record is rebuilt for each kernel and shape, since the sliders and the shape
            // written by the previous run would otherwise remain in it.
            SetOperatorDefaults(&m_params, 3);
            for (int c = 0; c < 3; ++c)
                m_params.p[c][0] = sliders[c];
            const CPicture dst = runBoth(kernel, 3, full, src);
            double e[3];
            const double g[3] = {curveExponent(sliders[0]), curveExponent(sliders[1]), curveExponent(sliders[2])};
            // Both kernels share the same power formula and differ only in their exponents: the
            // gamma kernel takes the slider exponents directly, the balance kernel lets the other
            // two channels shift each one.
            if (std::string(kernel) == "MP_calcPixelGammaColor") {
                std::copy(g, g + 3, e);
            } else {
                e[0] = std::clamp(g[0] - 0.5 * (std::fabs(1 - g[1]) - std::fabs(1 - g[2])), 0.0, 4.0);
                e[1] = std::clamp(g[1] - 0.5 * (std::fabs(1 - g[0]) - std::fabs(1 - g[2])), 0.0, 4.0);
                e[2] = std::clamp(g[2] - 0.5 * (std::fabs(1 - g[0]) - std::fabs(1 - g[1])), 0.0, 4.0);
            }
            // One level of tolerance covers the gap between the operator's result and the double
            // reference, where a tiny difference next to a whole number changes the truncated
            // level by one.
            expectPerPixel(src, dst, 1.0, [&](const double *x, int c) { return 65535.0 * std::pow(x[c] / 65535.0, e[c]); },
                           kernel);
        }
    }
}

TEST_F(ToneCurves, SigmoidMatchesTheDoubleReferenceAndKeepsTheEnds)
{
    CPicture src = PhotoLikePicture(32, 24);
    // Pure black and pure white are planted because a picture need not contain them, and the
    // checks on the ends below rely on these two pixels.
    for (int c = 0; c < 3; ++c) {
        src.at(0, 0, c) = 0;
        src.at(1, 0, c) = 65535;
    }
    // Three settings, and blue set like red (its curve taken from red's).
    const float settings[2][6] = {{0.5f, 0.0f, 0.2f, 1.0f, 0.9f, 0.4f}, {0.3f, 0.7f, 0.2f, 1.0f, 0.3f, 0.7f}};
    // Each row holds two values per channel, in the order red, green, blue: v[2c] sets the
    // exponent and v[2c + 1] the steepness.
    for (const float *v : settings) {
        for (bool full : {false, true}) {
            SetOperatorDefaults(&m_params, 6);
            for (int k = 0; k < 6; ++k)
                m_params.p[k][0] = v[k];
            const CPicture dst = runBoth("MP_calcPixelSigmoidColor", 6, full, src);
            expectPerPixel(src, dst, 1.0,
                           [&](const double *x, int c) {
                               // The exponent runs from 1.5 down to 0.5 and the steepness from 1
                               // to 4. Green at 0.2 and 1.0 gets 1.3 and 4. The steepness never
                               // reaches 0, which would make the divisor below 0.
                               const double a = 1.5 - v[2 * c];
                               const double k = 3.0 * v[2 * c + 1] + 1.0;
                               auto sig = [](double z) { return 1.0 / (1.0 + std::exp(-z)); };
                               const double y = std::pow(x[c] / 65535.0, a);
                               // Subtracting sig(-k) and dividing by the sigmoid's span stretches
                               // the curve back to the full range: y = 0 gives 0, y = 0.5 gives
                               // 0.5 and y = 1 gives 1, whatever the steepness.
                               return 65535.0 * (sig(k * (2 * y - 1)) - sig(-k)) / (sig(k) - sig(-k));
                           },
                           "sigmoid");
            for (int c = 0; c < 3; ++c) {
                // Black must come out exactly, while white may lose one level to rounding before
                // the truncation.
                EXPECT_EQ(dst.at(0, 0, c), 0);
                EXPECT_GE(dst.at(1, 0, c), 65534);
            }
        }
    }
}

TEST_F(ToneCurves, NegativeTwiceIsTheIdentity)
{
    const CPicture src = NoisePicture(32, 24, 3);
    for (bool full : {false, true}) {
        SetOperatorDefaults(&m_params, 0);
        const CPicture once = runBoth("MP_calcPixelNegative", 0, full, src);
        // The reduced negative has to be exact, since the second pass can only restore the source
        // if the first lost nothing. The full one may differ by a level.
        expectPerPixel(src, once, full ? 1.0 : 0.0, [](const double *x, int c) { return 65535.0 - x[c]; }, "negative");
        // Resetting the record drops the full shape, so the second pass is the reduced task in
        // both rounds.
        SetOperatorDefaults(&m_params, 0);
        const CPicture twice = run("MP_calcPixelNegative", once);
        // After a full first pass the picture may already be one level off, so equality with the
        // source is asked only of the reduced round.
        if (!full) {
            EXPECT_TRUE(twice == src);
        }
    }
}

// --- Colour gradations ---

// Flat curves make the gain c_k / l of the luminance index l exactly known.
class ColourGradation : public COperatorTest
{
protected:
    // Gives channel c a flat curve at level[c] in row c. It resets the whole record first, so a
    // test that wants other luminance weights or the full shape must write them afterwards.
    void setup(const float (&level)[3])
    {
        SetOperatorDefaults(&m_params, 3);
        for (int c = 0; c < 3; ++c)
            SetCurve(&m_params, c, level[c]);
    }
    // Computes the reference from the luminance weights in m_params at the time of the call, so
    // the record must still be the one the operator ran with.
    double expected(const double *x, int c, const float (&level)[3]) const
    {
        const double l = m_params.lumr * x[0] + m_params.lumg * x[1] + m_params.lumb * x[2];
        // The gain is looked up by whole luminance level, so the fraction is dropped before
        // dividing. A level of 0.4 at luminance 32767.8 gives 0.4 / (32767 / 65535), about 0.8.
        const double index = std::min(65535.0, std::floor(l));
        // Index 0 has no defined quotient and takes a gain of 0, which turns the pixel black.
        const double gain = index > 0 ? level[c] / (index / 65535.0) : 0.0;
        return x[c] * gain;
    }
};

TEST_F(ColourGradation, GainsOfEachChannelMatchTheDoubleReference)
{
    const float level[3] = {0.4f, 0.55f, 0.3f};
    CPicture src = PhotoLikePicture(32, 24);
    src.at(0, 0, 0) = src.at(0, 0, 1) = 0;
    src.at(0, 0, 2) = 2; // a luminance index of 0: black whatever the channels
    for (bool full : {false, true}) {
        setup(level);
        // The lambda is called on the spot, so that dst can stay const although the full case has
        // to write the shape before it runs.
        const CPicture dst = full ? [&] {
            m_params.p[4][0] = kShapeFull;
            return run("MP_calcPixelColorGradation", src);
        }()
                                  : run("MP_calcPixelColorGradation", src);
        // A flat curve's gain at index i is level / (i / 65535) in single
        // precision: within 2 levels of the double gain after the product.
        expectPerPixel(src, dst, 2.0, [&](const double *x, int c) { return expected(x, c, level); }, "gradation");
        // Checked separately because the tolerance of 2 above would also accept the source's blue
        // of 2 passing through unchanged.
        EXPECT_EQ(dst.at(0, 0, 2), 0);
    }
}

// Weights summing above 1 take the luminance index past the table: it is
// held to the last entry (gain 1 for a curve at 1), where a wrapped index
// would read the gain of a dark value and blow a mid-grey up to white.
TEST_F(ColourGradation, LuminanceIndexIsHeldToTheTable)
{
    const float level[3] = {1.0f, 1.0f, 1.0f};
    setup(level);
    // The luminance is 1.8 x 40000 = 72000. Held to 65535 the gain is 1 and the grey stays at
    // 40000. Wrapped by 65536 it would read index 6464, a gain of about 10.
    m_params.lumr = m_params.lumg = m_params.lumb = 0.6f;
    const CPicture dst = run("MP_calcPixelColorGradation", FlatPicture(4, 2, 40000, 40000, 40000));
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(dst.at(3, 1, c), 40000, 1);
}

// The log variant squares the caller's curve points, once per run.
TEST_F(ColourGradation, LogVariantSquaresTheRecordEachRun)
{
    SetOperatorDefaults(&m_params, 3);
    for (int c = 0; c < 3; ++c)
        SetCurve(&m_params, c, 0.5f);
    const CPicture src = PhotoLikePicture(8, 4);
    CPicture dst(8, 4);
    ASSERT_EQ(RunOperator("MP_calcPixelLogColorGradation", src, dst, m_params), 0);
    // Curve rows hold x and y in turn, so p[1][1] is the first point's height, 0.5 squared, and
    // p[2][4] is the third point's position, 0.4 squared. Both coordinates are squared.
    EXPECT_FLOAT_EQ(m_params.p[1][1], 0.25f);
    EXPECT_FLOAT_EQ(m_params.p[2][4], 0.16f);
    ASSERT_EQ(RunOperator("MP_calcPixelLogColorGradation", src, dst, m_params), 0);
    EXPECT_FLOAT_EQ(m_params.p[1][1], 0.0625f);
    // The same as the plain gradation on the squared points.
    MP_Params plain = m_params;
    CPicture expected(8, 4);
    ASSERT_EQ(RunOperator("MP_calcPixelColorGradation", src, expected, plain), 0);
    // This third log run squares the record before using it, so heights of 0.0625 become
    // 0.00390625. The plain run it is compared with needs points squared once more than those in
    // plain, which the loop below supplies.
    ASSERT_EQ(RunOperator("MP_calcPixelLogColorGradation", src, dst, m_params), 0);
    MP_Params again = plain;
    for (int row = 0; row < 3; ++row)
        for (int i = 0; i < 12; ++i)
            again.p[row][i] = plain.p[row][i] * plain.p[row][i];
    ASSERT_EQ(RunOperator("MP_calcPixelColorGradation", src, expected, again), 0);
    // Both records went through the same single-precision products, so the pictures can be
    // compared exactly.
    EXPECT_TRUE(dst == expected);
}

// The record keeps its squares also when the run fails for want of the
// gain buffer: the destination stays as it was.
TEST_F(ColourGradation, LogVariantSquaresAlsoWhenTheRunFails)
{
    SetOperatorDefaults(&m_params, 3);
    for (int c = 0; c < 3; ++c)
        SetCurve(&m_params, c, 0.5f);
    const MP_Params before = m_params;
    const CPicture src = PhotoLikePicture(8, 4);
    // The fill of 7 marks the destination, so that a write by the failing run would show.
    CPicture dst(8, 4, 7);
    // Buffers are released before allocation is refused, so that one kept from an earlier run
    // cannot let this run succeed.
    MP_ClearBuffer();
    MP_SetAllocationRefusal([](size_t) { return true; });
    const int result = MP_calcPixelLogColorGradation(8, 4, src.data(), dst.data(), 6, 6, &m_params);
    // The refusal is lifted before the checks, so that neither they nor the tests that follow run
    // without memory.
    MP_SetAllocationRefusal(nullptr);
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(dst == CPicture(8, 4, 7));
    for (int row = 0; row < 3; ++row)
        for (int i = 0; i < 12; ++i)
            EXPECT_FLOAT_EQ(m_params.p[row][i], before.p[row][i] * before.p[row][i]) << row << " " << i;
    // Squaring stops after the six points, 12 values. The rest of the row must be untouched.
    for (int i = 12; i < MP_MAX_PARAMETERSETS; ++i)
        ASSERT_EQ(m_params.p[0][i], before.p[0][i]) << i;
}

// --- Sepia ---

class Sepia : public COperatorTest
{
protected:
    // The toning amount is a flat curve in row 0, and the colour takes entries 2 to 4 of row 1.
    void setup(float amount, float r, float g, float b)
    {
        SetOperatorDefaults(&m_params, 2);
        SetCurve(&m_params, 0, amount);
        m_params.p[1][2] = r;
        m_params.p[1][3] = g;
        m_params.p[1][4] = b;
    }
};

TEST_F(Sepia, ToningCurveAtZeroIsTheExactIdentity)
{
    // A saturated red is used so that even a little toning would change the picture. At amount 0
    // the reduced formula is x x 16384 >> 14, which returns x without loss.
    setup(0.0f, 1.0f, 0.0f, 0.0f);
    const CPicture src = NoisePicture(32, 24, 9);
    EXPECT_TRUE(run("MP_calcPixelSepia", src) == src);
}

// Both tasks against their references: the reduced one in its fixed point
// (exactly), the full one in floats; the colour (1, 0, 0) gives tints 1.667,
// 0.667, 0.667, the red part cut at full scale.
TEST_F(Sepia, BothTasksMatchTheirReferences)
{
    const CPicture src = PhotoLikePicture(32, 24);
    const float amount = 0.75f;
    // Tints 1.667, 0.667, 0.667, formed in float as the operator does.
    const float mean = 1.0f / 3.0f;
    // A channel's tint is 1 minus the colour's mean plus the channel: 1 - 1/3 + 1 for red, 1 - 1/3
    // + 0 for the others.
    const float tintf[3] = {1.0f - mean + 1.0f, 1.0f - mean, 1.0f - mean};
    const double tint[3] = {tintf[0], tintf[1], tintf[2]};
    EXPECT_NEAR(tint[0], 1.667, 0.001);
    EXPECT_NEAR(tint[1], 0.667, 0.001);
    // The reduced task also at the ends of its amounts (a curve's table is
    // held to 0..1): 16384 and 0, the bounds its 32-bit lanes are exact to.
    for (const float curve : {amount, 1.25f, -0.25f}) {
        setup(curve, 1.0f, 0.0f, 0.0f);
        const CPicture reduced = run("MP_calcPixelSepia", src);
        // The luminance weights are scaled by 16384 and truncated, while the tints below are
        // scaled by 16383. Exact equality depends on keeping both factors and both truncations.
        const int64_t w[3] = {int64_t(m_params.lumr * 16384.0f), int64_t(m_params.lumg * 16384.0f),
                              int64_t(m_params.lumb * 16384.0f)};
        const int64_t t[3] = {int64_t(tintf[0] * 16383.0f), int64_t(tintf[1] * 16383.0f),
                              int64_t(tintf[2] * 16383.0f)};
        // The three curves give amounts of 12288, 16384 and 0, the last two through the clamp.
        const int64_t a = int64_t(std::clamp(curve, 0.0f, 1.0f) * 16384.0f);
        expectPerPixel(src, reduced, 0.0,
                       [&](const double *x, int c) {
                           const int64_t l =
                               (w[0] * int64_t(x[0]) + w[1] * int64_t(x[1]) + w[2] * int64_t(x[2])) >> 14;
                           // The addition binds before the last shift, so the whole blend is
                           // shifted, not just the toned part. The tinted luminance gets its own
                           // shift first, and joining the two would change the lowest bits.
                           const int64_t v = (int64_t(x[c]) * (16384 - a) + ((l * t[c]) >> 14) * a) >> 14;
                           // Red's tint of 1.667 takes bright pixels above full scale, so the
                           // clamp is needed here.
                           return double(std::clamp<int64_t>(v, 0, 65535));
                       },
                       "reduced");
    }
    setup(amount, 1.0f, 0.0f, 0.0f);
    m_params.p[3][0] = kShapeFull;
    const CPicture full = run("MP_calcPixelSepia", src);
    expectPerPixel(src, full, 1.0,
                   [&](const double *x, int c) {
                       const double l = (m_params.lumr * x[0] + m_params.lumg * x[1] + m_params.lumb * x[2]);
                       return x[c] * (1.0 - amount) + tint[c] * l * amount;
                   },
                   "full");
}

TEST_F(Sepia, FullToningWithAGreyColourGivesTheLuminanceGrey)
{
    // A grey colour equals its own mean, so its tints are all 1, and an amount of 1 leaves nothing
    // of the source colour.
    setup(1.0f, 0.5f, 0.5f, 0.5f);
    m_params.p[3][0] = kShapeFull;
    const CPicture src = PhotoLikePicture(16, 8);
    const CPicture dst = run("MP_calcPixelSepia", src);
    expectPerPixel(src, dst, 1.0,
                   [&](const double *x, int) { return m_params.lumr * x[0] + m_params.lumg * x[1] + m_params.lumb * x[2]; },
                   "grey");
}

// The reduced task's fixed-point luminance is held to full scale: weights
// summing above 1 would otherwise index the toning table past its 65,536
// entries and scale the tint by a luminance above white.
TEST_F(Sepia, FixedPointLuminanceIsHeldToFullScale)
{
    setup(1.0f, 0.5f, 0.5f, 0.5f);
    // The weights are set after setup, which would reset them. White then has a luminance of 1.8
    // times full scale before it is held.
    m_params.lumr = m_params.lumg = m_params.lumb = 0.6f;
    const CPicture dst = run("MP_calcPixelSepia", FlatPicture(4, 2, 65535, 65535, 65535));
    // ((65535 x trunc(16383 x 1)) >> 14) x 16384 >> 14 = 65531.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(dst.at(3, 1, c), 65531) << c;
}

// --- Basic tools ---

class BasicTools : public COperatorTest
{
};

TEST_F(BasicTools, GammaExponentAnchors)
{
    // The exponent comes from the same linear map as curveExponent, but values of 1 or more are
    // squared: slider 0 gives 1.995 squared = 3.980025, while 0.005 at slider 1 stays as it is.
    EXPECT_NEAR(MP_BasicToolsGammaExponent(0.0f), 3.980025f, 1e-5f);
    EXPECT_NEAR(MP_BasicToolsGammaExponent(0.5f), 1.0f, 1e-6f);
    EXPECT_NEAR(MP_BasicToolsGammaExponent(1.0f), 0.005f, 1e-7f);
}

TEST_F(BasicTools, MatchesTheDoubleReference)
{
    const CPicture src = PhotoLikePicture(32, 24);
    // The last case is neutral: an offset of 0, a factor of 1 and an exponent of 1 leave the
    // picture as it was. The second has a weight below 1, so part of the source is blended back
    // in.
    const struct { float b, k, g, w; } cases[] = {{0.7f, 0.8f, 0.3f, 1.0f}, {0.2f, 1.0f, 0.9f, 0.6f}, {0.5f, 0.5f, 0.5f, 1.0f}};
    for (const auto &s : cases)
        for (bool full : {false, true}) {
            SetOperatorDefaults(&m_params, 4);
            m_params.p[0][0] = s.b;
            m_params.p[1][0] = s.k;
            m_params.p[2][0] = s.g;
            SetCurve(&m_params, 3, s.w);
            if (full)
                m_params.p[5][0] = kShapeFull;
            const CPicture dst = run("MP_calcPixelBasicTools", src);
            const double b = (s.b - 0.5) * 2.0, k = 2.0 * s.k, q = (1.0 - s.g) * 1.99 + 0.005;
            const double e = q >= 1.0 ? q * q : q;
            expectPerPixel(src, dst, 2.0,
                           [&](const double *x, int c) {
                               const double v = x[c] / 65535.0;
                               // The weight enters twice, scaling the offset before the contrast
                               // step and then blending that step's result with the source.
                               // Replacing this with one blend at the end changes the result for
                               // weights between 0 and 1.
                               const double cc = std::clamp(((v + b * s.w - 0.5) * k + 0.5) * s.w + v * (1 - s.w), 0.0, 1.0);
                               // The power is taken at a whole level, as in a table of 65536
                               // entries, hence the truncation before pow.
                               const double g = std::pow(std::floor(cc * 65535.0) / 65535.0, e);
                               return 65535.0 * (v * (1.0 - s.w) + s.w * g);
                           },
                           "basic tools");
        }
}

// The reduced task is the single-precision pixel formula to the bit, both
// through its level table (a flat curve: one weight for every pixel) and
// pixel by pixel (a rising curve).
TEST_F(BasicTools, ReducedTaskIsThePixelFormulaInSinglePrecision)
{
    const CPicture src = NoisePicture(37, 9, 5);
    std::vector<float> power(65536);
    std::vector<float> curve(65536);
    for (const bool flat : {true, false}) {
        SetOperatorDefaults(&m_params, 4);
        m_params.p[0][0] = 0.35f;
        m_params.p[1][0] = 0.8f;
        m_params.p[2][0] = 0.3f;
        SetCurve(&m_params, 3, 0.6f);
        // Replaces only the heights of the six points, giving 0.1, 0.25 and so on up to 0.85, so
        // the weight now differs with a pixel's luminance.
        if (!flat)
            for (int i = 0; i < 6; ++i)
                m_params.p[3][2 * i + 1] = 0.15f * static_cast<float>(i) + 0.1f;
        const float b = (m_params.p[0][0] - 0.5f) * 2.0f;
        const float k = 2.0f * m_params.p[1][0];
        const float e = MP_BasicToolsGammaExponent(m_params.p[2][0]);
        for (int i = 0; i < 65536; ++i)
            power[static_cast<size_t>(i)] = MP_pow(static_cast<float>(i) * MP_INV65535, e);
        MP_cubicSplineTableFromRow(0, 65536, curve.data(), m_params.p[3]);
        // Scales, clamps and truncates in that order: 0.5 gives 32767, and values outside 0..1
        // read the first or last entry instead of running off the table.
        auto index = [](float x) { return static_cast<size_t>(std::clamp(65535.0f * x, 0.0f, 65535.0f)); };
        const CPicture dst = run("MP_calcPixelBasicTools", src);
        for (int y = 0; y < src.height; ++y)
            for (int x = 0; x < src.width; ++x) {
                float v[3];
                for (int c = 0; c < 3; ++c)
                    v[c] = static_cast<float>(src.at(x, y, c)) * MP_INV65535;
                const float w = curve[index(m_params.lumr * v[0] + m_params.lumg * v[1] + m_params.lumb * v[2])];
                for (int c = 0; c < 3; ++c) {
                    // Types and order of operations are part of the check. The comparison below
                    // has no tolerance, so regrouping the terms or computing in double can change
                    // a stored level.
                    const float t = ((v[c] + b * w - 0.5f) * k + 0.5f) * w + v[c] * (1.0f - w);
                    const float r = v[c] * (1.0f - w) + w * power[index(t)];
                    ASSERT_EQ(dst.at(x, y, c), MP_StoreChannel(r)) << x << "," << y << " " << c << " flat " << flat;
                }
            }
    }
}

// --- White balance and channel exchange ---

class Whitebalance : public COperatorTest
{
protected:
    void setup(float r, float g, float b)
    {
        SetOperatorDefaults(&m_params, 1);
        m_params.p[0][2] = r;
        m_params.p[0][3] = g;
        m_params.p[0][4] = b;
    }
};

// The reduced task's mean of 1, 1, 1 is 0.99999 + 1: gains of 0.99998. (The
// dispatcher skips the operator at a grey reference white, so the entry is
// run directly.)
TEST_F(Whitebalance, ReducedNeutralWhiteLosesAFraction)
{
    // Squaring 1.99999 - 1 gives the 0.99998. It takes 65535 to 65533.69, 32768 to 32767.34 and 1
    // to just below 1, which truncate to the expected 65533, 32767 and 0.
    setup(1.0f, 1.0f, 1.0f);
    CPicture src(3, 1);
    const uint16_t values[3] = {65535, 32768, 1};
    src.fill([&](int x, int, int) { return values[x]; });
    CPicture dst(3, 1);
    ASSERT_EQ(MP_calcPixelWhitebalance(3, 1, src.data(), dst.data(), 6, 6, &m_params), 0);
    const uint16_t expected[3] = {65533, 32767, 0};
    for (int x = 0; x < 3; ++x)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(dst.at(x, 0, c), expected[x]) << x;
}

TEST_F(Whitebalance, GainsMatchTheDoubleReference)
{
    const CPicture src = PhotoLikePicture(32, 24);
    for (bool full : {false, true}) {
        setup(0.9f, 1.0f, 1.0f);
        if (full)
            m_params.p[2][0] = kShapeFull;
        const CPicture dst = run("MP_calcPixelWhitebalance", src);
        // The two tasks form the mean differently, the full one dividing by 3 and the reduced one
        // multiplying by 0.33333. A gain is the square of this sum less the channel's white, so a
        // white of 0.9 raises red to 1.138.
        const double m = full ? 2.9 / 3.0 + 1.0 : 2.9 * 0.33333 + 1.0;
        const double gain[3] = {(m - 0.9) * (m - 0.9), (m - 1.0) * (m - 1.0), (m - 1.0) * (m - 1.0)};
        EXPECT_NEAR(gain[0], 1.138, 0.001);
        EXPECT_NEAR(gain[1], 0.934, 0.001);
        expectPerPixel(src, dst, 1.0, [&](const double *x, int c) { return x[c] * gain[c]; }, "white balance");
    }
}

TEST_F(Whitebalance, ChannelExchangeCases)
{
    const CPicture src = PhotoLikePicture(32, 24);
    // out[c] names the source channel expected in channel c. With all three sliders at 1 the swaps
    // run in turn, red-green, red-blue, green-blue, and the net effect is to exchange red and
    // blue.
    const struct { float a, b, c; int out[3]; } swaps[] = {
        {1.0f, 0.0f, 0.0f, {1, 0, 2}}, {0.0f, 0.0f, 0.0f, {0, 1, 2}}, {1.0f, 1.0f, 1.0f, {2, 1, 0}}};
    for (const auto &s : swaps) {
        SetOperatorDefaults(&m_params, 3);
        m_params.p[0][0] = s.a;
        m_params.p[1][0] = s.b;
        m_params.p[2][0] = s.c;
        const CPicture dst = run("MP_calcPixelColorExchange", src);
        expectPerPixel(src, dst, 0.0, [&](const double *x, int c) { return x[s.out[c]]; }, "swap");
    }
    for (bool full : {false, true}) {
        SetOperatorDefaults(&m_params, 3);
        m_params.p[0][0] = 0.5f;
        m_params.p[1][0] = 0.3f;
        m_params.p[2][0] = 0.8f;
        if (full)
            m_params.p[4][0] = kShapeFull;
        const CPicture dst = run("MP_calcPixelColorExchange", src);
        expectPerPixel(src, dst, 1.0,
                       [&](const double *x, int c) {
                           const double a = 0.5, b = 0.3, cc = 0.8;
                           // The mixes are chained, each using the results of the one before. The
                           // pixel 100, 200, 50 becomes 150, 150, 50, then 120, 150, 80, then 120,
                           // 94, 136. Each mix keeps the sum of its two channels.
                           const double r1 = (1 - a) * x[0] + a * x[1], g1 = (1 - a) * x[1] + a * x[0];
                           const double r2 = (1 - b) * r1 + b * x[2], b1 = (1 - b) * x[2] + b * r1;
                           const double g2 = (1 - cc) * g1 + cc * b1, b2 = (1 - cc) * b1 + cc * g1;
                           return c == 0 ? r2 : (c == 1 ? g2 : b2);
                       },
                       "exchange");
    }
}

// --- Colour temperature ---

TEST(ColourTemperature, ExponentAnchors)
{
    // The middle setting is the neutral point, with all exponents at 1. Below it red is darkened
    // and blue brightened, and above it the reverse, as an exponent over 1 darkens.
    const struct { float m; double e[3]; } cases[] = {
        {0.0f, {1.525, 1.0, 0.525}}, {0.35385185f, {1.0, 1.0, 1.0}}, {1.0f, {0.54, 0.83, 1.31}}};
    for (const auto &c : cases) {
        float e[3];
        MP_ColourTemperatureExponents(c.m, e);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(e[i], c.e[i], 0.006) << c.m << " " << i;
    }
}

class Temperature : public COperatorTest
{
};

TEST_F(Temperature, MatchesTheDoubleReferenceAndAZeroWeightKeepsThePicture)
{
    const CPicture src = PhotoLikePicture(32, 24);
    const struct { float m, w; } cases[] = {{0.0f, 1.0f}, {0.7f, 0.6f}, {0.9f, 0.0f}};
    for (const auto &s : cases)
        for (bool full : {false, true}) {
            SetOperatorDefaults(&m_params, 2);
            m_params.p[0][0] = s.m;
            SetCurve(&m_params, 1, s.w);
            if (full)
                m_params.p[3][0] = kShapeFull;
            const CPicture dst = run("MP_calcPixelColorTemperature", src);
            float e[3];
            // The exponents come from the engine's own function, so this test covers the power and
            // the blend. Their values are checked by the anchors test above.
            MP_ColourTemperatureExponents(s.m, e);
            expectPerPixel(src, dst, 1.0,
                           [&](const double *x, int c) {
                               const double v = x[c] / 65535.0;
                               return 65535.0 * (v * (1.0 - s.w) + s.w * std::pow(v, double(e[c])));
                           },
                           "temperature");
        }
}

// The reduced task is the single-precision pixel formula to the bit, both
// through its level tables (a flat curve) and pixel by pixel (a rising one).
TEST_F(Temperature, ReducedTaskIsThePixelFormulaInSinglePrecision)
{
    const CPicture src = NoisePicture(37, 9, 3);
    std::vector<float> curve(65536);
    for (const bool flat : {true, false}) {
        SetOperatorDefaults(&m_params, 2);
        m_params.p[0][0] = 0.8f;
        SetCurve(&m_params, 1, 0.7f);
        // The heights run from 0.9 down to 0.15, so the weight depends on luminance and one table
        // per channel can no longer serve all pixels.
        if (!flat)
            for (int i = 0; i < 6; ++i)
                m_params.p[1][2 * i + 1] = 0.9f - 0.15f * static_cast<float>(i);
        float e[3];
        MP_ColourTemperatureExponents(m_params.p[0][0], e);
        MP_cubicSplineTableFromRow(0, 65536, curve.data(), m_params.p[1]);
        const CPicture dst = run("MP_calcPixelColorTemperature", src);
        for (int y = 0; y < src.height; ++y)
            for (int x = 0; x < src.width; ++x) {
                float v[3];
                for (int c = 0; c < 3; ++c)
                    v[c] = static_cast<float>(src.at(x, y, c)) * MP_INV65535;
                const float l = m_params.lumr * v[0] + m_params.lumg * v[1] + m_params.lumb * v[2];
                const float w = curve[static_cast<size_t>(std::clamp(65535.0f * l, 0.0f, 65535.0f))];
                for (int c = 0; c < 3; ++c) {
                    // The power is taken of the channel value itself, with no clamp or truncation
                    // to a level in between, unlike the basic tools formula.
                    const float r = v[c] * (1.0f - w) + w * MP_pow(v[c], e[c]);
                    ASSERT_EQ(dst.at(x, y, c), MP_StoreChannel(r)) << x << "," << y << " " << c << " flat " << flat;
                }
            }
    }
}

} // namespace
