// Mandelbrot: the start-up record, the brightness ramp, the depth limit, the
// real axis, grey levels and the stretched view.
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_taskparams.h"
#include "engine/operators/artistic/MP_calccl_artistic.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace testsupport;

class Mandelbrot : public COperatorTest
{
protected:
    CPicture render(int w, int h)
    {
        CPicture picture(w, h);
        EXPECT_EQ(MP_calcPixelMandelbrot(static_cast<unsigned>(w), static_cast<unsigned>(h), picture.data(),
                                         picture.data(), 6, 6, &m_params),
                  0);
        return picture;
    }
};

bool isBlack(const CPicture &picture, int x, int y)
{
    return picture.at(x, y, 0) == 0 && picture.at(x, y, 1) == 0 && picture.at(x, y, 2) == 0;
}

// The record the engine's start renders the position picker's picture with:
// 256 steps, the view centred at (-0.65, 0).
TEST_F(Mandelbrot, StartUpRecordGivesLimit256)
{
    OperatorEntry("MP_calcPixelMandelbrot").active(&m_params);
    CPicture picture(25, 25);
    ASSERT_EQ(MP_calcPixelMandelbrot(25, 25, picture.data(), picture.data(), 6, 6, &m_params), 0);
    EXPECT_EQ(TaskParamsV.fractal_limit, 256);
    EXPECT_NEAR(TaskParamsV.fractal_centre[0], -0.65, 1e-6);
    EXPECT_NEAR(TaskParamsV.fractal_centre[1], 0.0, 1e-6);
    // The centre of the view, c = -0.65, lies inside the set: black.
    EXPECT_EQ(picture.at(12, 12, 0), 0);
    // A corner escapes after a few steps and is drawn.
    EXPECT_GT(picture.at(0, 0, 1), 0);
}

TEST(MandelbrotRamp, RepeatsEvery512Steps)
{
    const struct
    {
        int k;
        float offset;
        float ramp;
    } cases[] = {{0, 0.0f, 1.0f}, {128, 0.0f, 0.5f}, {256, 0.0f, 0.0f}, {384, 0.0f, 0.5f}, {512, 0.0f, 1.0f},
                 {0, 0.5f, 0.5f}, {0, 2.0f, 1.0f}};
    for (const auto &c : cases)
        EXPECT_NEAR(MP_MandelbrotRamp(c.k, c.offset), c.ramp, 1e-6f) << c.k << " " << c.offset;
}

// Depth 0 gives 16 steps, so every point not out after 16 steps is black
// (at least as many as at the deepest limit); a depth of 10 (a damaged
// preset) is held to 1: 10,000 steps.
TEST_F(Mandelbrot, DepthIsHeldAndLimitsTheSteps)
{
    OperatorEntry("MP_calcPixelMandelbrot").active(&m_params);
    m_params.p[0][0] = 0.0f;
    CPicture shallow(40, 30);
    ASSERT_EQ(MP_calcPixelMandelbrot(40, 30, shallow.data(), shallow.data(), 6, 6, &m_params), 0);
    EXPECT_EQ(TaskParamsV.fractal_limit, 16);
    m_params.p[0][0] = 10.0f;
    CPicture deep(40, 30);
    ASSERT_EQ(MP_calcPixelMandelbrot(40, 30, deep.data(), deep.data(), 6, 6, &m_params), 0);
    EXPECT_EQ(TaskParamsV.fractal_limit, 10000);
    int blackShallow = 0, blackDeep = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            blackShallow += shallow.at(x, y, 0) == 0 && shallow.at(x, y, 1) == 0;
            blackDeep += deep.at(x, y, 0) == 0 && deep.at(x, y, 1) == 0;
        }
    EXPECT_GE(blackShallow, blackDeep);
}

// The row within half a row step of the real axis is computed on the axis
// itself. The whole segment -2..0.25 of the axis belongs to the set, while
// the points just off its thin left end escape: with the view's centre 0.01
// above the axis that row would otherwise be drawn 0.01 off it.
TEST_F(Mandelbrot, RowNearestTheRealAxisIsComputedOnIt)
{
    constexpr int w = 40, h = 24; // columns -2.3 + 0.0825 x, rows 0.01 - 1.3 + 0.108 y
    OperatorEntry("MP_calcPixelMandelbrot").active(&m_params);
    m_params.p[3][1] = (0.01f + 1.3f) / 2.6f;
    const CPicture picture = render(w, h);
    ASSERT_NEAR(TaskParamsV.fractal_centre[1], 0.01, 1e-6);
    // Row 12 lies 0.01 above the axis: columns 4 (-1.97) to 30 (0.175) are
    // on the segment, so black.
    for (int x = 4; x <= 30; ++x)
        EXPECT_TRUE(isBlack(picture, x, 12)) << "column " << x;
    // The rows beside it are 0.1 off the axis; there the left end escapes.
    for (const int y : {11, 13})
        for (int x = 4; x <= 6; ++x)
            EXPECT_FALSE(isBlack(picture, x, y)) << x << "," << y;
}

// A black colour is scaled up to (1, 1, 1): the set is drawn in grey levels.
TEST_F(Mandelbrot, BlackColourDrawsGreyLevels)
{
    OperatorEntry("MP_calcPixelMandelbrot").active(&m_params);
    for (int c = 0; c < 3; ++c)
        m_params.p[4][2 + c] = 0.0f;
    m_params.p[2][0] = 0.0f; // the ramp starts at 1
    const CPicture picture = render(32, 24);
    std::set<int> levels;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) {
            ASSERT_EQ(picture.at(x, y, 0), picture.at(x, y, 1)) << x << "," << y;
            ASSERT_EQ(picture.at(x, y, 0), picture.at(x, y, 2)) << x << "," << y;
            levels.insert(picture.at(x, y, 0));
        }
    // Black inside, and the escaped points on several levels of the ramp,
    // nearly white for the corners that escape at once.
    EXPECT_TRUE(levels.count(0));
    EXPECT_GE(levels.size(), 4u);
    EXPECT_GT(*levels.rbegin(), 60000);
}

// Every picture shows the same 3.3/Z x 2.6/Z window, stretched to its own
// sides: a wide and a tall picture agree at the same fractions of the view.
TEST_F(Mandelbrot, WideAndTallPicturesShowTheSameWindowStretched)
{
    for (const float zoom : {0.0f, 0.01f}) {
        OperatorEntry("MP_calcPixelMandelbrot").active(&m_params);
        m_params.p[1][0] = zoom;
        const CPicture wide = render(40, 10);
        const CPicture tall = render(10, 40);
        int drawn = 0;
        for (int j = 0; j < 10; ++j)
            for (int i = 0; i < 10; ++i) {
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(wide.at(4 * i, j, c), tall.at(i, 4 * j, c)) << i << "," << j << " zoom " << zoom;
                drawn += !isBlack(wide, 4 * i, j);
            }
        EXPECT_GT(drawn, 10) << zoom;
        EXPECT_LT(drawn, 100) << zoom;
    }
}

} // namespace
