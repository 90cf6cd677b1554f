// Smoke and fire: the same picture for 1 and 8 threads, fire in place equal
// to fire with separate pictures (also when J = 0 leaves one merge), the
// darken merge at a density of 1/3 and the alpha merges' formulas.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_taskparams.h"
#include "engine/operators/artistic/MP_calccl_marks.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace testsupport;

TEST(SmokeAndFire, SameForEveryThreadCountAndInPlace)
{
    CEngineStateGuard guard;
    for (const char *kernel : {"MP_calcPixelSmoke", "MP_calcPixelFire"}) {
        for (const auto &[w, h] : {std::pair{70, 50}, std::pair{2, 2}, std::pair{3, 1}}) { // J = 0 for the small ones
            const CPicture src = PhotoLikePicture(w, h);
            MP_Params p;
            OperatorEntry(kernel).active(&p);
            CPicture one(w, h);
            MP_UI_SetIdealThreadCount(1);
            ASSERT_EQ(RunOperator(kernel, src, one, p), 0);
            if (w > 10) {
                EXPECT_FALSE(one == src) << kernel;
            }
            for (const int threads : {8}) {
                MP_UI_SetIdealThreadCount(threads);
                CPicture many(w, h);
                ASSERT_EQ(RunOperator(kernel, src, many, p), 0);
                EXPECT_TRUE(many == one) << kernel << " " << w << "x" << h << ", " << threads << " threads";
                CPicture inPlace = src;
                ASSERT_EQ(RunOperatorInPlace(kernel, inPlace, p), 0);
                EXPECT_TRUE(inPlace == one) << kernel << " " << w << "x" << h << " in place";
            }
        }
    }
}

// One timing line per step, in the steps' order, and the generator left
// where each entry's draws leave it: smoke's reseeding and frequencies, fire
// where a random vector field of 2 w h draws from 0x12345678 would.
TEST(SmokeAndFire, OneTimingLinePerStepAndTheGeneratorAdvanced)
{
    CEngineStateGuard guard;
    const int previous = MP_UI_GetShowExecuteKernelOutput();
    MP_UI_SetShowExecuteKernelOutput(1);
    const CPicture src = PhotoLikePicture(40, 30);
    struct SCase
    {
        const char *kernel;
        std::vector<const char *> steps;
    };
    const SCase cases[] = {
        {"MP_calcPixelSmoke",
         {" ms reduce LocalContrast\r\n", " ms create tables\r\n", " ms create gradient data\r\n",
          " ms smooth gradient data\r\n", " ms create alldata vector field\r\n", " ms Rotate Buffer\r\n",
          " ms calc streaks\r\n", " ms rotate Back\r\n", " ms soften\r\n", " ms merge\r\n"}},
        {"MP_calcPixelFire",
         {" ms reduce LocalContrast\r\n", " ms create tables\r\n", " ms create gradient data\r\n",
          " ms smooth gradient data\r\n", " ms create random vector field\r\n", " ms Rotate Buffer\r\n",
          " ms calc streaks\r\n", " ms rotate Back\r\n", " ms normalize glow - ", " ms merge base\r\n",
          " ms soften\r\n", " ms merge\r\n"}},
    };
    for (const SCase &c : cases) {
        MP_Params p;
        OperatorEntry(c.kernel).active(&p);
        MP_UI_SetRandomSeed(99);
        CPicture dst(src.width, src.height);
        testing::internal::CaptureStdout();
        const int result = RunOperator(c.kernel, src, dst, p);
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(result, 0) << c.kernel;
        size_t from = 0;
        for (const char *step : c.steps) {
            const size_t at = out.find(step, from);
            ASSERT_NE(at, std::string::npos) << c.kernel << ": " << step << " in order";
            EXPECT_EQ(out.find(step, at + 1), std::string::npos) << c.kernel << ": " << step << " once";
            from = at + 1;
        }
        if (std::string(c.kernel) == "MP_calcPixelFire") {
            int seed = 0x12345678;
            for (int i = 0; i < 2 * src.width * src.height; ++i)
                MP_RandomStep(&seed);
            EXPECT_EQ(MP_UI_GetRandomSeed(), seed);
        } else {
            EXPECT_NE(MP_UI_GetRandomSeed(), 99);
        }
    }
    MP_UI_SetShowExecuteKernelOutput(previous);
}

// Fire's flames in fixed point bend by 32767 + int((g - 32767) f
// 1.5259022e-05 32767), truncated toward 32767, at the flicker's ends
// (p[5][0] 0 and 1: f 0.01 and 0.11) and at the preset's 0.04.
TEST(SmokeAndFire, FireFlickerBendsTheGradient)
{
    struct SCase
    {
        uint16_t g;
        float flicker;
        uint16_t bend;
    };
    const SCase cases[] = {
        {32767, 0.11f, 32767}, // flat: no bend
        {32768, 0.11f, 32767}, // 0.055 units: none
        {65535, 0.11f, 34569}, // 1802.2 units
        {0, 0.11f, 30965},     // -1802.2 units
        {0, 0.01f, 32604},     // -163.8 units
        {65535, 0.01f, 32930}, // 163.8 units
        {33067, 0.04f, 32772}, // 5.99991 units in single precision: 5
        {12345, 0.04f, 32359}, // -408.4 units
    };
    for (const SCase &c : cases)
        EXPECT_EQ(MP_FireFlickerBend(c.g, c.flicker), c.bend) << c.g << " at flicker " << c.flicker;
}

// The merges on a 2 x 1 picture whose glow (or density) is given: the
// transposed layout reads pixel (x, y) at x * height + y.
TEST(SmokeAndFire, MergesFollowTheirFormulas)
{
    const CPicture src = FlatPicture(2, 1, 30000, 20000, 10000);
    MP_Params p;
    SetOperatorDefaults(&p, 8);
    SMarkValues m;
    STaskParamsV block;
    CPicture dst(2, 1);
    block.SetPictures(2, 1, src.data(), dst.data(), 6, 6);
    block.layer_method = 0;
    block.opacity = 1.0f;
    block.marks = &m;
    TaskFuncParams params = MP_MakeTaskParams(&block, &p);
    params.SetRange(0, 1);
    // Darken: a density of 1/3 covers the picture with the smoke colour; 0 keeps it.
    const float density[2] = {1.0f / 3.0f, 0.0f};
    m.glow_float = density;
    m.colour[0] = 0.2f, m.colour[1] = 0.4f, m.colour[2] = 0.6f;
    MP_Task_calcPixelKirlianMergeDarkenReduced(params);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(dst.at(0, 0, c), 65535.0 * m.colour[c], 1.0) << c;
        EXPECT_NEAR(dst.at(1, 0, c), src.at(1, 0, c), 1.0) << c;
    }
    // Alpha, reduced: V = k G a + S, a = (k sum G + 1) / (sum S + 1), clamped.
    const float glow[6] = {0.1f, 0.2f, 0.3f, 2.0f, 2.0f, 2.0f};
    m.glow_float = glow;
    m.base = src.data();
    m.values[4] = 0.5f;
    MP_Task_calcPixelKirlianMergeAlphaReduced(params);
    const double S[3] = {30000 / 65535.0, 20000 / 65535.0, 10000 / 65535.0};
    const double a = (0.5 * 0.6 + 1.0) / (S[0] + S[1] + S[2] + 1.0);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(dst.at(0, 0, c), 65535.0 * (0.5 * glow[c] * a + S[c]), 1.0) << c;
        EXPECT_EQ(dst.at(1, 0, c), 65535) << c;
    }
}

} // namespace
