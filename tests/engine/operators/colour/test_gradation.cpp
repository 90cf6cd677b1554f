// Luminance curves: gradation through six points, its square-root twin,
// eight luminance levels and the histogram equaliser.
#include "engine/operators/colour/MP_calccl_colour.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_colmap.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using namespace testsupport;

const char *const kGradation = "MP_calcPixelGradationLagrange";
const char *const kLogGradation = "MP_calcPixelLogGradationLagrange";
const char *const kLevels = "MP_calcPixelAdjustLuminance";
const char *const kEqualize = "MP_calcPixelHistogramEqualize";

// Natural cubic spline through (x[i], y[i]) in double precision, the model
// the curves are checked against.
struct SSplineModel
{
    std::vector<double> x, y, m; // m: second derivatives

    SSplineModel(std::vector<double> xs, std::vector<double> ys) : x(std::move(xs)), y(std::move(ys)), m(x.size())
    {
        const size_t n = x.size();
        std::vector<double> a(n), b(n), c(n), r(n);
        b[0] = b[n - 1] = 1.0;
        for (size_t i = 1; i + 1 < n; ++i) {
            a[i] = x[i] - x[i - 1];
            c[i] = x[i + 1] - x[i];
            b[i] = 2.0 * (a[i] + c[i]);
            r[i] = 6.0 * ((y[i + 1] - y[i]) / c[i] - (y[i] - y[i - 1]) / a[i]);
        }
        for (size_t i = 1; i < n; ++i) { // Thomas algorithm
            const double k = a[i] / b[i - 1];
            b[i] -= k * c[i - 1];
            r[i] -= k * r[i - 1];
        }
        m[n - 1] = r[n - 1] / b[n - 1];
        for (size_t i = n - 1; i-- > 0;)
            m[i] = (r[i] - c[i] * m[i + 1]) / b[i];
    }

    double operator()(double t) const
    {
        size_t k = 0;
        while (k + 2 < x.size() && t > x[k + 1])
            ++k;
        const double h = x[k + 1] - x[k];
        const double u = (x[k + 1] - t) / h, v = (t - x[k]) / h;
        return u * y[k] + v * y[k + 1] + ((u * u * u - u) * m[k] + (v * v * v - v) * m[k + 1]) * h * h / 6.0;
    }
};

// The six-point curve of a record: outer knots at -0.01 and 1.01, clamped.
SSplineModel gradationModel(const float (&y)[6])
{
    return SSplineModel({-0.01, 0.2, 0.4, 0.6, 0.8, 1.01}, {y[0], y[1], y[2], y[3], y[4], y[5]});
}

double clamp01(double v) { return std::min(1.0, std::max(0.0, v)); }

// Expected channel: X times the gain at the luminance index, cut at 65535.
template <typename Curve>
int expectedChannel(const Curve &curve, const uint16_t px[3], int c, double lr, double lg, double lb)
{
    const double l = std::floor(lr * px[0] + lg * px[1] + lb * px[2]);
    if (l <= 0.0)
        return 0;
    const double gain = curve(l / 65535.0) / (l / 65535.0);
    return static_cast<int>(std::min(65535.0, std::floor(px[c] * gain)));
}

void setPoints(MP_Params *p, const float (&x)[6], const float (&y)[6])
{
    SetOperatorDefaults(p, 1);
    for (int i = 0; i < 6; ++i) {
        p->p[0][2 * i] = x[i];
        p->p[0][2 * i + 1] = y[i];
    }
}

void setPoints(MP_Params *p, const float (&y)[6]) { setPoints(p, {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f}, y); }

CPicture pixelsPicture(const std::vector<std::array<uint16_t, 3>> &pixels)
{
    CPicture picture(static_cast<int>(pixels.size()), 1);
    for (size_t i = 0; i < pixels.size(); ++i)
        for (int c = 0; c < 3; ++c)
            picture.at(static_cast<int>(i), 0, c) = pixels[i][c];
    return picture;
}

// A region shape of a type outside both lists covers every pixel with weight
// 1: the full task then runs at a normal blend.
void coverEverything(MP_Params *p, int layerRow) { p->p[layerRow + 1][0] = 3.0f; }

class Gradation : public COperatorTest
{
};

const float kLift[6] = {-0.013f, 0.3f, 0.52f, 0.72f, 0.88f, 1.0f};

TEST_F(Gradation, PixelsFollowTheDoublePrecisionCurve)
{
    const std::vector<std::array<uint16_t, 3>> pixels = {
        {1000, 1000, 1000},   {12000, 12000, 12000}, {32768, 32768, 32768}, {50000, 50000, 50000},
        {65535, 65535, 65535}, {40000, 20000, 10000}, {5000, 30000, 60000},  {300, 200, 100},
    };
    const CPicture src = pixelsPicture(pixels);
    setPoints(&m_params, kLift);
    const CPicture dst = run(kGradation, src);
    const SSplineModel curve = gradationModel(kLift);
    const auto clamped = [&](double t) { return clamp01(curve(t)); };
    for (size_t i = 0; i < pixels.size(); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(dst.at(static_cast<int>(i), 0, c),
                        expectedChannel(clamped, pixels[i].data(), c, 0.299f, 0.587f, 0.114f), 1)
                << "pixel " << i << " channel " << c;
}

// Rows of (pixel, expected) for the straight line through the outer knots:
// every gain is 1, so each channel stays (or drops by one in the conversion).
TEST_F(Gradation, StraightCurveKeepsThePicture)
{
    const std::vector<std::array<uint16_t, 3>> pixels = {
        {0, 0, 0}, {1, 1, 1}, {257, 257, 257}, {32768, 16384, 8192}, {65535, 65535, 65535}, {65535, 0, 0},
    };
    const CPicture src = pixelsPicture(pixels);
    setPoints(&m_params, {-0.01f, 0.2f, 0.4f, 0.6f, 0.8f, 1.01f});
    const CPicture dst = run(kGradation, src);
    for (size_t i = 1; i < pixels.size(); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(dst.at(static_cast<int>(i), 0, c), pixels[i][c], 1) << "pixel " << i;
    EXPECT_EQ(dst.at(0, 0, 0) + dst.at(0, 0, 1) + dst.at(0, 0, 2), 0);
}

// A pixel whose luminance index is 0 goes black, even a dark saturated blue;
// channels cut at full scale on their own, the others keep their products.
TEST_F(Gradation, BlackIndexAndCutChannels)
{
    const float y[6] = {0.0f, 0.5f, 0.7f, 0.85f, 0.95f, 1.0f};
    const std::vector<std::array<uint16_t, 3>> pixels = {{0, 0, 8}, {0, 0, 0}, {60000, 20000, 10000}};
    const CPicture src = pixelsPicture(pixels);
    setPoints(&m_params, y);
    const CPicture dst = run(kGradation, src);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(dst.at(0, 0, c), 0);
        EXPECT_EQ(dst.at(1, 0, c), 0);
    }
    // Luminance 30820: gain S(0.4703) / 0.4703 of about 1.55.
    const SSplineModel curve = gradationModel(y);
    const auto clamped = [&](double t) { return clamp01(curve(t)); };
    EXPECT_EQ(dst.at(2, 0, 0), 65535);
    EXPECT_NEAR(dst.at(2, 0, 1), expectedChannel(clamped, pixels[2].data(), 1, 0.299f, 0.587f, 0.114f), 1);
    EXPECT_NEAR(dst.at(2, 0, 2), expectedChannel(clamped, pixels[2].data(), 2, 0.299f, 0.587f, 0.114f), 1);
    EXPECT_GT(dst.at(2, 0, 1), 30000);
}

// The outer x are not read: the knots always lie at -0.01 and 1.01.
TEST_F(Gradation, OuterXAreNotRead)
{
    const CPicture src = PhotoLikePicture(29, 13);
    setPoints(&m_params, kLift);
    const CPicture expected = run(kGradation, src);
    const float outer[][2] = {{0.3f, 0.5f}, {-5.0f, 7.0f}, {0.9f, 0.1f}};
    for (const auto &o : outer) {
        setPoints(&m_params, {o[0], 0.2f, 0.4f, 0.6f, 0.8f, o[1]}, kLift);
        EXPECT_TRUE(run(kGradation, src) == expected) << o[0] << " " << o[1];
    }
}

// The square-root twin squares the caller's points in place: once per run.
TEST_F(Gradation, LogVariantSquaresTheCallersRecord)
{
    const CPicture src = NoisePicture(9, 5, 11);
    CPicture dst(9, 5);
    setPoints(&m_params, {0.0f, 0.5f, 0.7f, 0.8f, 0.9f, 1.0f});
    m_params.p[0][0] = 0.5f;
    const struct
    {
        int column;
        float afterOne, afterTwo;
    } rows[] = {{0, 0.25f, 0.0625f}, {1, 0.0f, 0.0f}, {3, 0.25f, 0.0625f}, {5, 0.49f, 0.2401f},
                {7, 0.64f, 0.4096f}, {9, 0.81f, 0.6561f}, {10, 1.0f, 1.0f}, {11, 1.0f, 1.0f}};
    ASSERT_EQ(MP_calcPixelLogGradationLagrange(9, 5, src.data(), dst.data(), 6, 6, &m_params), 0);
    for (const auto &r : rows)
        EXPECT_FLOAT_EQ(m_params.p[0][r.column], r.afterOne) << r.column;
    ASSERT_EQ(MP_calcPixelLogGradationLagrange(9, 5, src.data(), dst.data(), 6, 6, &m_params), 0);
    for (const auto &r : rows)
        EXPECT_FLOAT_EQ(m_params.p[0][r.column], r.afterTwo) << r.column;
}

// The twin with the roots of a curve's points gives the picture of the curve.
TEST_F(Gradation, LogVariantEqualsTheCurveOfTheSquares)
{
    const CPicture src = PhotoLikePicture(31, 11);
    setPoints(&m_params, {0.0f, 0.3f, 0.5f, 0.7f, 0.85f, 1.0f});
    const CPicture viaSquares = run(kGradation, src);
    // Both coordinates are on the root scale.
    setPoints(&m_params, {0.0f, 0.4472136f, 0.6324555f, 0.7745967f, 0.8944272f, 1.0f},
              {0.0f, 0.5477226f, 0.7071068f, 0.8366600f, 0.9219544f, 1.0f});
    EXPECT_LE(MaxDifference(run(kLogGradation, src), viaSquares), 1);
}

// The record keeps its squares also when the run fails.
TEST_F(Gradation, LogVariantSquaresAlsoWhenTheRunFails)
{
    const CPicture src = FlatPicture(4, 3, 100, 200, 300);
    CPicture dst(4, 3, 7);
    setPoints(&m_params, {0.0f, 0.5f, 0.7f, 0.8f, 0.9f, 1.0f});
    MP_ClearBuffer();
    MP_SetAllocationRefusal([](size_t) { return true; });
    const int result = MP_calcPixelLogGradationLagrange(4, 3, src.data(), dst.data(), 6, 6, &m_params);
    MP_SetAllocationRefusal(nullptr);
    EXPECT_EQ(result, -1);
    EXPECT_FLOAT_EQ(m_params.p[0][3], 0.25f);
    EXPECT_TRUE(dst == CPicture(4, 3, 7));
}

// Eight levels on the line k/9 give gain 1 everywhere but at black.
TEST_F(Gradation, DiagonalLevelsKeepThePicture)
{
    const CPicture src = RampPicture(64, 3);
    SetOperatorDefaults(&m_params, 8);
    for (int k = 0; k < 8; ++k)
        m_params.p[k][0] = static_cast<float>(k + 1) / 9.0f;
    EXPECT_LE(MaxDifference(run(kLevels, src), src), 1);
}

TEST_F(Gradation, LevelsFollowTheDoublePrecisionCurve)
{
    const double levels[8] = {0.2, 0.35, 0.45, 0.55, 0.62, 0.7, 0.8, 0.9};
    SetOperatorDefaults(&m_params, 8);
    std::vector<double> xs(10), ys(10);
    for (int k = 0; k < 10; ++k)
        xs[k] = k / 9.0;
    ys[0] = 0.0;
    ys[9] = 1.0;
    for (int k = 0; k < 8; ++k) {
        m_params.p[k][0] = static_cast<float>(levels[k]);
        ys[k + 1] = levels[k];
    }
    const SSplineModel curve(xs, ys);
    const auto floored = [&](double t) { return std::max(0.0, curve(t)); };
    const std::vector<std::array<uint16_t, 3>> pixels = {
        {3000, 3000, 3000}, {20000, 20000, 20000}, {45000, 30000, 15000}, {65535, 65535, 65535}, {100, 900, 50},
    };
    const CPicture src = pixelsPicture(pixels);
    const CPicture dst = run(kLevels, src);
    for (size_t i = 0; i < pixels.size(); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(dst.at(static_cast<int>(i), 0, c),
                        expectedChannel(floored, pixels[i].data(), c, 0.299f, 0.587f, 0.114f), 1)
                << "pixel " << i;
}

TEST_F(Gradation, LevelsThatAreNotFiniteAreRefused)
{
    const CPicture src = FlatPicture(3, 2, 1000, 2000, 3000);
    CPicture dst(3, 2, 9);
    SetOperatorDefaults(&m_params, 8);
    m_params.p[4][0] = std::nanf("");
    EXPECT_EQ(MP_calcPixelAdjustLuminance(3, 2, src.data(), dst.data(), 6, 6, &m_params), -1);
    EXPECT_TRUE(dst == CPicture(3, 2, 9));
}

// Black stays black in every luminance curve, at neutral and active settings.
TEST_F(Gradation, BlackStaysBlackEverywhere)
{
    const CPicture black = FlatPicture(5, 4, 0, 0, 0);
    for (const char *kernel : {kGradation, kLogGradation, kLevels, kEqualize}) {
        const SOperatorEntry &e = OperatorEntry(kernel);
        e.active(&m_params);
        EXPECT_TRUE(run(kernel, black) == black) << kernel;
    }
}

// The full task at a normal blend picks the same gains as the reduced task:
// only the output conversion may differ, by one level.
TEST_F(Gradation, ReducedEqualsFullAtNeutralSettings)
{
    const CPicture pictures[] = {RampPicture(70, 4), NoisePicture(23, 9, 4), PhotoLikePicture(41, 19)};
    for (const char *kernel : {kGradation, kLogGradation, kLevels, kEqualize}) {
        const SOperatorEntry &e = OperatorEntry(kernel);
        for (void (*settings)(MP_Params *) : {e.neutral, e.active}) {
            for (const CPicture &src : pictures) {
                settings(&m_params);
                const CPicture reduced = run(kernel, src);
                settings(&m_params);
                coverEverything(&m_params, e.layerRow);
                EXPECT_LE(MaxDifference(run(kernel, src), reduced), 1) << kernel;
            }
        }
    }
}

// Opacity 0 or a region that covers nothing gives the source through the
// output conversion (the full task), whatever the curve.
TEST_F(Gradation, OpacityZeroGivesTheSource)
{
    const CPicture src = PhotoLikePicture(17, 9);
    setPoints(&m_params, kLift);
    m_params.p[1][1] = 0.0f;
    EXPECT_LE(MaxDifference(run(kGradation, src), src), 1);
}

// With an adaptive-luminance mode the pixel's colour-map weights replace the
// record's: L = sum m_X X / 32767 with the map the engine builds for the
// picture (its colour proportions, scaled to about 32767).
TEST_F(Gradation, ColourMapWeightsReplaceTheRecordsWeights)
{
    const uint16_t colour[3] = {30000, 5000, 0};
    const CPicture src = FlatPicture(6, 5, colour[0], colour[1], colour[2]);
    setPoints(&m_params, kLift);
    const int mode = MP_UI_GetAdaptiveLumPerPixelMode();
    MP_UI_SetAdaptiveLumPerPixelMode(0x100);
    const CPicture dst = run(kGradation, src);
    CPicture map(6, 5);
    ASSERT_EQ(MP_calcTMcalcColmap(src.data(), map.data(), 6, 5, 6, 6, 0.25f), 0);
    MP_UI_SetAdaptiveLumPerPixelMode(mode);
    const double w[3] = {map.at(3, 2, 0) / 32767.0, map.at(3, 2, 1) / 32767.0, map.at(3, 2, 2) / 32767.0};
    EXPECT_NEAR(w[0] + w[1] + w[2], 1.0, 0.01);
    const SSplineModel curve = gradationModel(kLift);
    const auto clamped = [&](double t) { return clamp01(curve(t)); };
    for (int c = 0; c < 3; ++c) {
        const int expected = expectedChannel(clamped, colour, c, w[0], w[1], w[2]);
        EXPECT_NEAR(dst.at(3, 2, c), expected, 1) << c;
        // The record's weights would give a clearly different channel.
        if (c == 0) {
            EXPECT_GT(std::abs(expected - expectedChannel(clamped, colour, c, 0.299, 0.587, 0.114)), 1000);
        }
    }
}

class HistogramEqualize : public COperatorTest
{
};

void expectPoints(const MP_Params &p, const float (&y)[4])
{
    const float expected[12] = {0.0f, 0.0f, 0.2f, y[0], 0.4f, y[1], 0.6f, y[2], 0.8f, y[3], 1.0f, 1.0f};
    for (int i = 0; i < 12; ++i) {
        EXPECT_TRUE(std::isfinite(p.p[0][i])) << i;
        EXPECT_NEAR(p.p[0][i], expected[i], 1e-6) << i;
    }
}

const float kDiagonal[4] = {0.2f, 0.4f, 0.6f, 0.8f};

TEST_F(HistogramEqualize, StrengthZeroWritesTheDiagonal)
{
    SetOperatorDefaults(&m_params, 1);
    m_params.p[0][0] = 0.0f;
    run(kEqualize, PhotoLikePicture(30, 20));
    expectPoints(m_params, kDiagonal);
}

// Width 6, height 4: the counted pixels are columns 0 and 3 of rows 0 and 3.
// Sampled greys 16384 (bin 4095) and 49152 (bin 12285) half each; every
// other pixel is white and must not count. With the Rec. 601 weights
// trunc(16383 w) = 4898, 9616, 1867 (sum 16381): bin = 16381 X >> 16.
TEST_F(HistogramEqualize, PointsFromTheSampledHistogram)
{
    CPicture src(6, 4, 65535);
    for (int y : {0, 3})
        for (int c = 0; c < 3; ++c) {
            src.at(0, y, c) = 16384;
            src.at(3, y, c) = 49152;
        }
    // cdf at bins 3276, 6553, 9830, 13107: 0, 0.5, 0.5, 1.
    const struct
    {
        float strength;
        float y[4];
    } rows[] = {
        {1.0f, {0.13f, 0.47f, 0.53f, 0.87f}},
        {0.5f, {0.165f, 0.435f, 0.565f, 0.835f}},
        {0.0f, {0.2f, 0.4f, 0.6f, 0.8f}},
    };
    for (const auto &r : rows) {
        SetOperatorDefaults(&m_params, 1);
        m_params.p[0][0] = r.strength;
        MP_calcHistogramEqualizePoints(6, 4, src.data(), 6, &m_params);
        expectPoints(m_params, r.y);
    }
}

// Pictures whose sampled pixels all fall in the left-out darkest (below bin
// 10) or brightest (above bin 16374) bins: no sample is counted, so the
// strength-0 diagonal is used, never a division by zero.
TEST_F(HistogramEqualize, NoCountedSampleUsesTheDiagonal)
{
    const struct
    {
        const char *name;
        uint16_t grey;
    } rows[] = {{"black", 0}, {"near black, bin 4", 20}, {"near white, bin 16375", 65520}, {"white", 65535}};
    for (const auto &r : rows) {
        const CPicture src = FlatPicture(7, 7, r.grey, r.grey, r.grey);
        SetOperatorDefaults(&m_params, 1);
        m_params.p[0][0] = 1.0f;
        CPicture dst(7, 7);
        EXPECT_EQ(MP_calcPixelHistogramEqualize(7, 7, src.data(), dst.data(), 6, 6, &m_params), 0) << r.name;
        expectPoints(m_params, kDiagonal);
        // The picture is the one the diagonal points give.
        CPicture viaDiagonal(7, 7);
        MP_Params diagonal;
        setPoints(&diagonal, {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f});
        ASSERT_EQ(MP_calcPixelGradationLagrange(7, 7, src.data(), viaDiagonal.data(), 6, 6, &diagonal), 0);
        EXPECT_TRUE(dst == viaDiagonal) << r.name;
    }
}

// The diagonal points do not give the identity at the ends: the outer knots
// at -0.01 and 1.01 make the curve take 0 to about 0.0094, so a luminance of
// 1/65535 is multiplied by about 616; 0.5 stays.
TEST_F(HistogramEqualize, DiagonalCurveLiftsTheDarkestLevel)
{
    const CPicture src = pixelsPicture({{1, 1, 1}, {32768, 32768, 32768}});
    SetOperatorDefaults(&m_params, 1);
    m_params.lumr = 1.0f; // luminance = red: index exactly 1 and 32768
    m_params.lumg = 0.0f;
    m_params.lumb = 0.0f;
    CPicture dst(2, 1);
    ASSERT_EQ(MP_calcPixelHistogramEqualize(2, 1, src.data(), dst.data(), 6, 6, &m_params), 0);
    const SSplineModel curve = gradationModel({0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f});
    const double lifted = std::floor(curve(1.0 / 65535.0) * 65535.0);
    EXPECT_NEAR(lifted, 616.0, 1.0);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(dst.at(0, 0, c), lifted, 1.0);
        EXPECT_NEAR(dst.at(1, 0, c), 32768, 2);
    }
}

} // namespace
