// Mandelbrot: the start-up record, the brightness ramp, the depth limit.
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_taskparams.h"
#include "engine/operators/artistic/MP_calccl_artistic.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

namespace {

using namespace testsupport;

class Mandelbrot : public COperatorTest
{
};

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

} // namespace
