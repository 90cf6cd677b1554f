// Soft and fluid Kirlian (and, for refused buffers, all streak glows): streaks of one sample and streaks without flow
// give the picture back, the fluid streaks of the top row take their own
// pixel three times, thread counts agree, and every buffer refused in turn
// gives -1 with the source bit-identical and the destination untouched.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/operators/artistic/MP_calccl_marks.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

using namespace testsupport;

void soft(MP_Params *p, float length, float flow)
{
    OperatorEntry("MP_calcPixelSoftKirlian").active(p);
    p->p[1][0] = length;
    p->p[2][0] = flow;
}

int worstDifference(const CPicture &a, const CPicture &b, int firstRow = 0, int endRow = -1)
{
    int worst = 0;
    for (int y = firstRow; y < (endRow < 0 ? a.height : endRow); ++y)
        for (int x = 0; x < a.width; ++x)
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(a.at(x, y, c) - b.at(x, y, c)));
    return worst;
}

TEST(SoftKirlian, OneSampleOrNoFlowGivesThePicture)
{
    const CPicture src = PhotoLikePicture(36, 28);
    struct Case
    {
        const char *kernel;
        float length, flow;
    };
    for (const Case c : {Case{"MP_calcPixelSoftKirlian", 0.0f, 0.9f}, Case{"MP_calcPixelSoftKirlian", 0.5f, 0.5f},
                         Case{"MP_calcPixelFluidKirlian", 0.0f, 0.9f}}) {
        MP_Params p;
        soft(&p, c.length, c.flow);
        CPicture dst(src.width, src.height);
        ASSERT_EQ(RunOperator(c.kernel, src, dst, p), 0);
        EXPECT_LE(worstDifference(dst, src), 1) << c.kernel << " length " << c.length << " flow " << c.flow;
    }
}

// Without flow a fluid streak still rises: from the top row it samples its
// own pixel at heights 0.5, 0.35 and 0.05 and then leaves the picture, so the
// top row keeps its colour while the rows below are smeared.
TEST(FluidKirlian, TopRowKeepsItsColourAndTheSourceStays)
{
    CEngineStateGuard guard;
    const CPicture src = NoisePicture(30, 20, 7);
    MP_Params p;
    soft(&p, 0.5f, 0.5f);
    CPicture one(src.width, src.height);
    for (const int threads : {1, 8}) {
        MP_UI_SetIdealThreadCount(threads);
        const CPicture before = src;
        CPicture dst(src.width, src.height);
        ASSERT_EQ(RunOperator("MP_calcPixelFluidKirlian", src, dst, p), 0);
        EXPECT_TRUE(src == before);
        EXPECT_LE(worstDifference(dst, src, 0, 1), 1);
        EXPECT_GT(worstDifference(dst, src, 5, 20), 1000);
        if (threads == 1)
            one = dst;
        EXPECT_TRUE(dst == one) << threads << " threads";
    }
}

// Pictures of at most 32766 pixels each way trace in fixed point, wider
// ones in floats: the same streaks within rounding. A picture one pixel
// wider than that and the same picture one pixel narrower agree away from
// the column where they differ.
TEST(SoftKirlian, StreaksBeyond32766PixelsAreTheFixedPointOnesInFloats)
{
    CEngineStateGuard guard;
    constexpr int kWide = 32767, kHeight = 4, kCompared = 32000;
    CPicture wide(kWide, kHeight);
    wide.fill([](int x, int y, int c) {
        return static_cast<uint16_t>(32768.0 + 20000.0 * std::sin(x / (9.0 + c) + y * 0.7));
    });
    CPicture narrow(kWide - 1, kHeight);
    narrow.fill([&](int x, int y, int c) { return wide.at(x, y, c); });
    for (const char *kernel : {"MP_calcPixelSoftKirlian", "MP_calcPixelFluidKirlian"}) {
        MP_Params p;
        soft(&p, 0.5f, 0.9f);
        CPicture floats(wide.width, kHeight), fixed(narrow.width, kHeight);
        ASSERT_EQ(RunOperator(kernel, wide, floats, p), 0);
        ASSERT_EQ(RunOperator(kernel, narrow, fixed, p), 0);
        // A streak that meets a pixel edge within the rounding of the two
        // forms can take the other side and a different path from there,
        // so a few pixels differ much; the rest agree.
        int64_t total = 0, apart = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kCompared; ++x)
                for (int c = 0; c < 3; ++c) {
                    const int d = std::abs(floats.at(x, y, c) - fixed.at(x, y, c));
                    total += d;
                    apart += d > 256 ? 1 : 0;
                }
        const double values = kHeight * kCompared * 3.0;
        EXPECT_FALSE(floats == wide) << kernel;
        EXPECT_GT(total, 0) << kernel << ": both in one form";
        EXPECT_LE(static_cast<double>(total) / values, 8.0) << kernel;
        EXPECT_LE(static_cast<double>(apart) / values, 0.01) << kernel;
    }
}

int s_allowed = 0;
int s_asked = 0;
bool refuseOne(size_t)
{
    return s_asked++ == s_allowed;
}

TEST(FluidKirlian, EveryRefusedBufferFailsTheRunCleanly)
{
    const CPicture src = PhotoLikePicture(24, 18);
    for (const char *kernel : {"MP_calcPixelFluidKirlian", "MP_calcPixelSoftKirlian", "MP_calcPixelKirlian",
                               "MP_calcPixelSmoke", "MP_calcPixelFire"}) {
        MP_Params p;
        OperatorEntry(kernel).active(&p);
        int refusals = 0;
        for (s_allowed = 0; s_allowed < 40; ++s_allowed) {
            MP_ClearBuffer();
            s_asked = 0;
            CPicture picture = src;
            CPicture dst(src.width, src.height, 4321);
            MP_SetAllocationRefusal(refuseOne);
            const int result = MP_UI_executeKernel(kernel, src.width, src.height, picture.data(), dst.data(), 6, 6,
                                                   &p, 0, 0.0f, 1.0f);
            MP_SetAllocationRefusal(nullptr);
            EXPECT_TRUE(picture == src) << kernel << ", allocation " << s_allowed;
            if (s_asked <= s_allowed) {
                EXPECT_EQ(result, 0) << kernel; // every buffer was granted
                break;
            }
            ++refusals;
            EXPECT_EQ(result, -1) << kernel << ", allocation " << s_allowed;
            EXPECT_TRUE(dst == CPicture(src.width, src.height, 4321)) << kernel << ", allocation " << s_allowed;
        }
        EXPECT_GE(refusals, 3) << kernel;
    }
}

} // namespace
