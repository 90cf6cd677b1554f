// The min/max noise filter: derived values and its behaviour on small fixtures.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/openclmanager.h"
#include "engine/operators/sharpen/MP_calccl_sharpen.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace testsupport;

constexpr const char *kKernel = "MP_calcPixelDeNoiseMinMax";

class DeNoiseMinMax : public COperatorTest
{
protected:
    void SetUp() override { setup(0.5f, 1.0f); }
    // Strength, a flat curve at y, and luminance = red, so spreads are exact.
    void setup(float strength, float curve)
    {
        SetOperatorDefaults(&m_params, 2);
        m_params.p[0][0] = strength;
        for (int i = 0; i < 6; ++i) {
            m_params.p[1][2 * i] = 0.2f * static_cast<float>(i);
            m_params.p[1][2 * i + 1] = curve;
        }
        m_params.lumr = 1.0f;
        m_params.lumg = 0.0f;
        m_params.lumb = 0.0f;
    }
};

TEST(DeNoiseMinMaxShape, ValuesOfTheTwoFixedCallers)
{
    struct Case { float sigma; float t; float g; float b; int reach; };
    const Case cases[] = {{0.5f, 0.832487f, 6.19702f, 0.955200f, 10576}, {1.0f, 0.99f, 1.39404f, 0.997491f, 47011}};
    for (const Case &c : cases) {
        const MP_MinMaxShape s = MP_calcMinMaxShape(c.sigma);
        EXPECT_NEAR(s.strength, c.t, 1e-6f);
        EXPECT_NEAR(s.gain, c.g, 1e-5f);
        EXPECT_NEAR(s.damping, c.b, 1e-6f);
        // full reach: the smallest spread whose term reaches 1
        EXPECT_GE(static_cast<float>(c.reach) * 1.52590219e-05f * s.gain, 1.0f);
        EXPECT_LT(static_cast<float>(c.reach - 1) * 1.52590219e-05f * s.gain, 1.0f);
    }
}

// A grey 5 x 5 picture with one centre pixel of another value.
CPicture spot(uint16_t background, uint16_t centre)
{
    CPicture picture = FlatPicture(5, 5, background, background, background);
    for (int c = 0; c < 3; ++c)
        picture.at(2, 2, c) = centre;
    return picture;
}

TEST_F(DeNoiseMinMax, SpreadDecidesHowFarTheCentreMoves)
{
    struct Case { uint16_t centre; bool moves; };
    const Case cases[] = {{20000 + 10576, false}, {20000 + 12000, false}, {20000 + 10000, true}, {20000 + 500, true}};
    for (const Case &c : cases) {
        const CPicture dst = run(kKernel, spot(20000, c.centre));
        const int moved = c.centre - dst.at(2, 2, 0);
        if (c.moves) {
            EXPECT_GT(moved, 1) << c.centre;
            EXPECT_GT(dst.at(2, 2, 0), 20000) << c.centre; // toward the mean, not past it
        } else {
            EXPECT_LE(std::abs(moved), 1) << c.centre;
        }
    }
}

TEST_F(DeNoiseMinMax, BlackCentreStaysBlack)
{
    const CPicture dst = run(kKernel, spot(30000, 0));
    EXPECT_EQ(dst.at(2, 2, 0), 0);
    EXPECT_EQ(dst.at(2, 2, 1), 0);
}

TEST_F(DeNoiseMinMax, CurveAtZeroKeepsTheSource)
{
    setup(0.5f, 0.0f);
    const CPicture src = NoisePicture(9, 6, 11);
    EXPECT_TRUE(run(kKernel, src) == src);
}

TEST_F(DeNoiseMinMax, KeepsTheHue)
{
    // Channels are scaled by one factor: a pixel of ratio 2:1 keeps it.
    CPicture src(3, 3);
    src.fill([](int x, int y, int c) { return static_cast<uint16_t>((c == 0 ? 2 : 1) * (10000 + 800 * ((x + y) % 2))); });
    const CPicture dst = run(kKernel, src);
    EXPECT_NE(dst.at(1, 1, 0), src.at(1, 1, 0));
    EXPECT_NEAR(dst.at(1, 1, 0), 2 * dst.at(1, 1, 1), 2);
}

TEST_F(DeNoiseMinMax, ReducedTaskClampsToTheChannelRange)
{
    // A bright channel in a pixel whose luminance (red) is low: the scale up
    // toward bright neighbours pushes its blue channel past 65535.
    CPicture src = FlatPicture(3, 3, 9000, 0, 65535);
    for (int c = 0; c < 3; ++c)
        src.at(1, 1, c) = c == 2 ? 65535 : 8000;
    const CPicture dst = run(kKernel, src);
    EXPECT_GT(dst.at(1, 1, 0), 8000);
    EXPECT_EQ(dst.at(1, 1, 2), 65535);
}

TEST_F(DeNoiseMinMax, PanoramaEdgesSeeEachOther)
{
    // A bright last column: with the wrap the first column is pulled up.
    CPicture src = FlatPicture(6, 3, 20000, 20000, 20000);
    for (int y = 0; y < 3; ++y)
        for (int c = 0; c < 3; ++c)
            src.at(5, y, c) = 21000;
    const CPicture plain = run(kKernel, src);
    MP_UI_SetPanoramaMode(1);
    const CPicture wrapped = run(kKernel, src);
    EXPECT_EQ(plain.at(0, 1, 0), 20000);
    EXPECT_GT(wrapped.at(0, 1, 0), 20000);
}

TEST_F(DeNoiseMinMax, FullTaskAtFullOpacityMatchesReducedWithinOneLevel)
{
    const CPicture src = PhotoLikePicture(17, 11);
    const CPicture reduced = run(kKernel, src);
    m_params.p[2][1] = 99.9999f; // below 100 %: the full main task, a blend of far less than a level
    const CPicture full = run(kKernel, src);
    EXPECT_LE(MaxDifference(reduced, full), 1);
}

// Outside every shape a pixel is written as its source through the output
// conversion: trunc(65535 * (v / 65535)), one level lower for 512 values.
TEST_F(DeNoiseMinMax, PixelsOutsideTheRegionAreTheSourceThroughTheConversion)
{
    const CPicture src = PhotoLikePicture(40, 10);
    // One additive set around (0.15, 0.5) with radii of 0.1 of the picture.
    OpenCLManager::getInstance()->SetGeometryToParams(&m_params, 3, 0, 1.0f, 0.1f, 0.3f, 1.0f, 0.5f, 1.0f, 0.15f,
                                                      0.5f);
    const CPicture dst = run(kKernel, src);
    ASSERT_NE(m_params.geometry_needed, 0);
    int changedInside = 0;
    for (int y = 0; y < 10; ++y) {
        for (int x = 20; x < 40; ++x)
            for (int c = 0; c < 3; ++c) {
                const int v = src.at(x, y, c);
                const float single = static_cast<float>(v) * 1.52590219e-05f; // single precision, as stored
                ASSERT_EQ(dst.at(x, y, c), static_cast<int>(65535.0f * single)) << x << "," << y;
            }
        changedInside += dst.at(6, y, 0) != src.at(6, y, 0);
    }
    EXPECT_GT(changedInside, 0);
}

// The neutral result computed straight from the formulas in double precision:
// integer luminance, the nine neighbours with clamped rows and columns, the
// factor U and the mix with a constant curve value f.
CPicture oracle(const CPicture &src, double sigma, double f)
{
    const int w = src.width, h = src.height;
    std::vector<int> lum(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            lum[static_cast<size_t>(y) * w + x] = (16384 * src.at(x, y, 0)) >> 14; // weights 1, 0, 0
    const double t = std::pow(sigma, 0.25) * 0.99;
    const double g = 1.0 + (1.0 - t * t * t * t) * 10.0;
    const double b = std::pow(t, 0.25);
    CPicture out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int e = lum[static_cast<size_t>(y) * w + x];
            double u = 1.0;
            if (e != 0) {
                int mx = 0, mn = 65535, sum = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int v = lum[static_cast<size_t>(std::clamp(y + dy, 0, h - 1)) * w
                                          + std::clamp(x + dx, 0, w - 1)];
                        mx = std::max(mx, v);
                        mn = std::min(mn, v);
                        sum += v;
                    }
                if (mx > mn) {
                    const double r = std::min(1.0, (mx - mn) / 65535.0 * g);
                    u = (1.0 - b) + (sum * (0.111111 / (e + 0.001)) * (1.0 - r) + r) * b;
                }
            }
            const double o = (1.0 - f) + f * u;
            for (int c = 0; c < 3; ++c)
                out.at(x, y, c) = static_cast<uint16_t>(std::clamp(std::trunc(src.at(x, y, c) * o), 0.0, 65535.0));
        }
    return out;
}

TEST_F(DeNoiseMinMax, MatchesTheDoublePrecisionOracle)
{
    struct Case { float sigma; float curve; };
    const Case cases[] = {{0.5f, 1.0f}, {1.0f, 1.0f}, {0.5f, 0.5f}, {0.2f, 0.75f}};
    CPicture src = PhotoLikePicture(32, 24);
    src.at(3, 3, 0) = 0; // a black centre
    for (const Case &c : cases) {
        setup(c.sigma, c.curve);
        const CPicture dst = run(kKernel, src);
        EXPECT_LE(MaxDifference(dst, oracle(src, c.sigma, c.curve)), 1) << c.sigma << " " << c.curve;
        EXPECT_FALSE(dst == src) << c.sigma << " " << c.curve;
    }
}

TEST_F(DeNoiseMinMax, ReportsProgressAfterEveryEighthBlock)
{
    MP_UI_SetIdealThreadCount(1);
    const CPicture src = PhotoLikePicture(4, 64 * 9); // nine blocks with one thread
    CPicture dst(src.width, src.height);
    ASSERT_EQ(RunOperator(kKernel, src, dst, m_params), 0); // completes the record
    MP_SetProgressSink(RecordProgress);
    RecordedProgress().clear();
    ASSERT_EQ(MP_UI_executeKernel(kKernel, 4, 64 * 9, src.data(), dst.data(), 6, 6, &m_params, 0, 0.5f, 0.25f), 0);
    ASSERT_EQ(RecordedProgress().size(), 2u); // blocks 0 and 8
    EXPECT_FLOAT_EQ(RecordedProgress()[0], 0.5f + 0.25f / 9.0f);
    EXPECT_FLOAT_EQ(RecordedProgress()[1], 0.75f);
}

} // namespace
