// Kirlian: the gradient data against a double-precision window written here
// (two weight rows, clipped at the borders), the streak budget and the
// radius limit, a flat picture without streaks, the glow summed exactly for
// 1, 3 and 8 threads, and one timing line per step.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calccl_curves.h"
#include "engine/core/MP_taskparams.h"
#include "engine/operators/artistic/MP_calccl_marks.h"
#include "engine/operators/sharpen/MP_calccl_sharpen.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace testsupport;

// The budget is how many steps a streak can take before its strength, multiplied by a fixed factor
// at each step, falls below 0.0001; the cap bounds streaks that fade slowly or not at all.
TEST(Kirlian, StreakBudgetAndRadius)
{
    struct Budget
    {
        float a0, delta;
        int cap, steps;
    };
    // 0.0004 halved gives 0.0004, 0.0002 and 0.0001, so 3 steps, the limit itself still counting.
    // From 0.01 with factor 0.999 it takes ln(100) / 0.0010005 = 4602.9 steps to reach the limit,
    // so 4603 are allowed. A factor of 1 does not fade, and only the cap ends that streak.
    for (const Budget c : {Budget{0.00009f, 0.99f, 5000, 0}, Budget{0.0001f, 0.5f, 5000, 1},
                           Budget{0.0004f, 0.5f, 5000, 3}, Budget{0.01f, 0.999f, 5000, 4603},
                           Budget{0.01f, 0.999f, 100, 100}, Budget{0.01f, 1.0f, 5000, 5000}})
        EXPECT_EQ(MP_StreakBudget(c.a0, c.delta, c.cap), c.steps) << c.a0 << " " << c.delta;
    MP_Params p;
    SetOperatorDefaults(&p, 8);
    struct Radius
    {
        float psf, ukm;
        int radius;
    };
    // The radius is 25 times both factors, cut to a whole number and held to 1..50: 25 x 0.01 =
    // 0.25 is raised to 1, 25 x 3 = 75 is lowered to 50, and 12.5 becomes 12.
    for (const Radius c : {Radius{1.0f, 1.0f, 25}, Radius{0.01f, 1.0f, 1}, Radius{1.0f, 3.0f, 50}, Radius{0.5f, 1.0f, 12}}) {
        p.previewscalingfactor = c.psf;
        p.unit_kernel_multiplier = c.ukm;
        EXPECT_EQ(MP_KirlianRadius(&p), c.radius) << c.psf << " " << c.ukm;
    }
}

// The gradient data of the window by its rule, in double precision.
TEST(Kirlian, GradientDataFollowsTheWindow)
{
    // Radius 25 is larger than the width of 24, so that window is clipped at every pixel; the 9 x
    // 4 picture does the same vertically with a small radius.
    for (const auto &[w, h, R] : {std::tuple{32, 24, 5}, std::tuple{24, 32, 25}, std::tuple{9, 4, 3}}) {
        const CPicture src = PhotoLikePicture(w, h);
        MP_Params p;
        SetOperatorDefaults(&p, 8);
        // The table must be filled for this R before the tasks run, because the reference below
        // reads the same row widths from p.lx.
        MP_setKernelSuperquadricTable(R, &p);
        std::vector<float> luminance(size_t(w) * h);
        std::vector<uint16_t> gradient(size_t(w) * h * 3);
        SMarkValues m;
        m.input = src.data();
        m.luminance = luminance.data();
        m.gradient = gradient.data();
        m.values[0] = static_cast<float>(R);
        STaskParamsV block;
        // There is no destination picture: the result is read from the gradient buffer that m
        // points to. Both m and the two vectors must outlive the task calls, as the block holds
        // only pointers to them.
        block.SetPictures(w, h, src.data(), nullptr, 6, 6);
        block.marks = &m;
        TaskFuncParams params = MP_MakeTaskParams(&block, &p);
        // One range over all rows, so the two steps run here in this thread, one after the other,
        // without the rest of the filter.
        params.SetRange(0, h);
        MP_TaskPre2_calcPixelKirlian(params);
        MP_Task_calcPixelKirlianData(params);
        // Neighbours use the integer luminance: weights cut to 14 bits, the sum shifted back down
        // and so truncated. The centre value D below is computed without this rounding, so even in
        // a flat area D minus lum can differ slightly from 0.
        const auto lum = [&](int x, int y) {
            const int v = (static_cast<int>(16384 * p.lumr) * src.at(x, y, 0) + static_cast<int>(16384 * p.lumg) * src.at(x, y, 1)
                           + static_cast<int>(16384 * p.lumb) * src.at(x, y, 2))
                        >> 14;
            return v / 65535.0;
        };
        // The weight is odd in k and falls with distance: for R = 5 it is 2.5 at k = 1, 1 at k = 4
        // and 0 at the centre. The same rule serves columns and rows.
        const auto weight = [R](int k) { return k == 0 ? 0.0 : (k > 0 ? 1.0 : -1.0) * R / (std::abs(k) + 1.0); };
        int worst = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double D = (src.at(x, y, 0) * double(p.lumr) + src.at(x, y, 1) * double(p.lumg)
                                  + src.at(x, y, 2) * double(p.lumb))
                               / 65535.0;
                double Sx = 0, Nx = 0, S = 0, Sy = 0, Ny = 0;
                int N = 0;
                // The window is clipped rather than extended at the borders, so the sums and their
                // divisors cover only pixels that exist. Entry 500 + dy of the table is the half
                // width of row dy.
                for (int dy = std::max(-R, -y); dy <= std::min(R, h - 1 - y); ++dy) {
                    const int a = p.lx[500 + dy];
                    double rowSum = 0;
                    int rowCount = 0;
                    for (int dx = std::max(-a, -x); dx <= std::min(a, w - 1 - x); ++dx) {
                        // A positive d means the neighbour is darker than the centre. A picture
                        // that darkens to the right therefore gives a positive Sx, since d and the
                        // weight change sign together.
                        const double d = D - lum(x + dx, y + dy);
                        Sx += d * weight(dx);
                        Nx += std::fabs(weight(dx));
                        rowSum += d;
                        ++rowCount;
                    }
                    S += rowSum;
                    N += rowCount;
                    // The vertical weight is constant along a row, so weighting the row's sum once
                    // equals weighting each sample.
                    Sy += rowSum * weight(dy);
                    Ny += rowCount * std::fabs(weight(dy));
                }
                // The channels are horizontal gradient, mean difference relative to the centre's
                // brightness, and vertical gradient, each with 0.5 as its neutral value. A
                // weighted mean of 0.02 gives 10 x 0.02 + 0.5 = 0.7; from 0.05 on the gradients
                // saturate. A window of one column or row has only zero weights, hence the check
                // before dividing; 0.001 does the same for a black centre.
                const double v[3] = {Nx > 0 ? 10 * Sx / Nx + 0.5 : Sx + 0.5, S / N / (D + 0.001) * 0.5 + 0.5,
                                     Ny > 0 ? 10 * Sy / Ny + 0.5 : Sy + 0.5};
                for (int c = 0; c < 3; ++c) {
                    const int expected = static_cast<int>(std::clamp(v[c], 0.0, 1.0) * 65535.0);
                    worst = std::max(worst, std::abs(expected - gradient[(size_t(y) * w + x) * 3 + c]));
                }
            }
        // Float sums over up to 51 x 51 samples against double ones.
        EXPECT_LE(worst, 8) << w << "x" << h << " radius " << R;
    }
}

void kirlian(MP_Params *p) { OperatorEntry("MP_calcPixelKirlian").active(p); }

// Without gradients no streak is drawn: the glow stays 0 and the result is
// the local-contrast picture times p[3][0].
TEST(Kirlian, FlatPictureHasNoStreaks)
{
    const CPicture src = FlatPicture(30, 20, 30000, 20000, 10000);
    for (const float k : {1.0f, 0.5f, 0.0f}) {
        MP_Params p;
        kirlian(&p);
        p.p[3][0] = k;
        CPicture dst(30, 20);
        ASSERT_EQ(RunOperator("MP_calcPixelKirlian", src, dst, p), 0);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(dst.at(11, 7, c), k * src.at(11, 7, c), 2.0) << k;
    }
}

TEST(Kirlian, GlowIsTheSameForEveryThreadCount)
{
    CEngineStateGuard guard;
    const CPicture src = PhotoLikePicture(80, 60);
    for (const float bend : {0.7f, 0.5f}) { // curved, then straight streaks (rho 0)
        MP_Params p;
        kirlian(&p);
        p.p[5][0] = bend;
        // 0.5 is exact in binary and comes from the same literal, so comparing floats with == is
        // reliable here.
        if (bend == 0.5f)
            p.p[6][0] = 0.0f;
        CPicture one(src.width, src.height);
        MP_UI_SetIdealThreadCount(1);
        ASSERT_EQ(RunOperator("MP_calcPixelKirlian", src, one, p), 0);
        EXPECT_FALSE(one == src);
        // The field's tasks draw their parts of one sequence; the generator
        // is left where the 2 w h draws from 0x12345678 leave it.
        int seed = 0x12345678;
        // Two draws per pixel make 9600 steps for 80 x 60. The same end value is expected after
        // each run, whatever the bend or thread count, so each run has to start the sequence anew.
        for (int i = 0; i < 2 * src.width * src.height; ++i)
            MP_RandomStep(&seed);
        EXPECT_EQ(MP_UI_GetRandomSeed(), seed);
        for (const int threads : {3, 8}) {
            MP_UI_SetIdealThreadCount(threads);
            CPicture many(src.width, src.height);
            ASSERT_EQ(RunOperator("MP_calcPixelKirlian", src, many, p), 0);
            EXPECT_TRUE(many == one) << threads << " threads, bend " << bend;
            EXPECT_EQ(MP_UI_GetRandomSeed(), seed) << threads << " threads";
        }
    }
}

// Exactly one match is required per step, so a step that logged once per task would fail as well
// as one that logged nothing.
TEST(Kirlian, OneTimingLinePerStep)
{
    const int previous = MP_UI_GetShowExecuteKernelOutput();
    MP_UI_SetShowExecuteKernelOutput(1);
    const CPicture src = PhotoLikePicture(20, 16);
    MP_Params p;
    kirlian(&p);
    CPicture dst(20, 16);
    testing::internal::CaptureStdout();
    const int result = RunOperator("MP_calcPixelKirlian", src, dst, p);
    const std::string out = testing::internal::GetCapturedStdout();
    // Capture is ended and the old setting restored before the assertion, because a failing ASSERT
    // leaves the test at once and would keep the output switched on for later tests.
    MP_UI_SetShowExecuteKernelOutput(previous);
    ASSERT_EQ(result, 0);
    // The texts include the line end so that the whole tail of the line is checked; the glow line
    // carries more text after the dash and is matched only up to there.
    for (const char *step : {" ms reduce LocalContrast\r\n", " ms create tables\r\n", " ms create gradient data\r\n",
                             " ms smooth gradient data\r\n", " ms create random vector field\r\n",
                             " ms calc streaks\r\n", " ms normalize glow - ", " ms merge\r\n"}) {
        size_t count = 0;
        for (size_t at = out.find(step); at != std::string::npos; at = out.find(step, at + 1))
            ++count;
        EXPECT_EQ(count, 1u) << step;
    }
}

} // namespace
