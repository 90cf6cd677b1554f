// The entry frame of the windowed tone-mapping operators: radius, step and
// norm rules, the choice of the row task and the buffers.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_taskparams.h"
#include "engine/tonemapping/MP_calc_tm.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <limits>

using namespace testsupport;

namespace {

class ToneMappingFrame : public COperatorTest
{
protected:
    void SetUp() override
    {
        SetOperatorDefaults(&m_params, 6);
        m_params.p[1][0] = 0.5f;
        m_params.p[2][0] = 0.5f;
        SetCurve(&m_params, 5, 1.0f);
        m_params.unit_kernel_multiplier = 1.0f;
        m_params.cpu_loopstep_mulitplier = 17.0f;
    }

    int call(int (*entry)(unsigned, unsigned, const uint16_t *, uint16_t *, unsigned, unsigned, MP_Params *),
             const CPicture &src, CPicture &dst)
    {
        return entry(static_cast<unsigned>(src.width), static_cast<unsigned>(src.height), src.data(), dst.data(), 6,
                     6, &m_params);
    }
};

struct SRadiusCase
{
    float slider;
    float quality;    // unit_kernel_multiplier
    float multiplier; // cpu_loopstep_mulitplier
    int loopstep;
    int radius;
    int step;
};

TEST_F(ToneMappingFrame, RadiusAndStepRules)
{
    const SRadiusCase cases[] = {
        {0.0f, 1.0f, 17.0f, 1, 1, 1},      // radius 0: the 3 x 3 task's radius 1
        {0.1f, 1.0f, 17.0f, 1, 48, 3},     // 50 cut to a multiple of the step 1 + 50 / 17
        {0.004f, 1.0f, 1.0f, 1, 1, 3},     // a radius below its step becomes 1, not 0
        {3.0f, 1.0f, 17.0f, 1, 480, 30},   // beyond the weight table: held to 500 first
        {std::numeric_limits<float>::infinity(), 1.0f, 17.0f, 1, 480, 30},
        {0.1f, 1.0f, 0.5f, 1, 1, 51},      // a multiplier below 1 divides by 1
        {0.1f, 1.0f, 0.0f, 0, 50, 50},     // ... also 0
        {0.5f, 0.5f, 17.0f, 1, 120, 8},    // the typical setting
    };
    const CPicture src = PhotoLikePicture(9, 7);
    for (const SRadiusCase &c : cases) {
        SetUp();
        m_params.p[0][0] = c.slider;
        m_params.unit_kernel_multiplier = c.quality;
        m_params.cpu_loopstep_mulitplier = c.multiplier;
        m_params.loopstep = c.loopstep;
        CPicture dst(9, 7);
        ASSERT_EQ(call(MP_calcPixelTMfattal, src, dst), 0);
        EXPECT_EQ(TaskParamsV.radius, c.radius) << c.slider << " " << c.multiplier;
        EXPECT_EQ(TaskParamsV.step, c.step) << c.slider << " " << c.multiplier;
    }
}

struct SNormCase
{
    int (*entry)(unsigned, unsigned, const uint16_t *, uint16_t *, unsigned, unsigned, MP_Params *);
    float slider;
    float norm;
};

TEST_F(ToneMappingFrame, KernelNorms)
{
    const SNormCase cases[] = {
        {MP_calcPixelTMfattal, 0.0f, 1.0f},
        {MP_calcPixelTMmeanexp, 0.0f, 32767.5f},
        {MP_calcPixelTMmeandiff, 0.1f, 1.0f / (48 * 48)},
        {MP_calcPixelTMmeanlog, 0.1f, 65535.0f / (48.0f * 96.0f)},
        {MP_calcPixelTMsigmoid, 0.1f, 1.0f / (48 * 48)},
    };
    const CPicture src = PhotoLikePicture(9, 7);
    for (const SNormCase &c : cases) {
        SetUp();
        m_params.p[0][0] = c.slider;
        CPicture dst(9, 7);
        ASSERT_EQ(call(c.entry, src, dst), 0);
        EXPECT_FLOAT_EQ(TaskParamsV.norm, c.norm);
    }
}

struct SStrengthCase
{
    int (*entry)(unsigned, unsigned, const uint16_t *, uint16_t *, unsigned, unsigned, MP_Params *);
    float strength;
};

TEST_F(ToneMappingFrame, StrengthRules)
{
    const SStrengthCase cases[] = {
        {MP_calcPixelTMfattal, 0.4f + 0.001f},
        {MP_calcPixelTMmeanlog, 0.4f + 0.001f},
        {MP_calcPixelTMmeandiff, 0.99f * 0.4f + 0.01f},
    };
    const CPicture src = PhotoLikePicture(9, 7);
    for (const SStrengthCase &c : cases) {
        SetUp();
        m_params.p[1][0] = 0.4f;
        CPicture dst(9, 7);
        ASSERT_EQ(call(c.entry, src, dst), 0);
        EXPECT_FLOAT_EQ(TaskParamsV.strength, c.strength);
    }
}

// A refused buffer: -1 and the destination as it was, for every operator.
TEST_F(ToneMappingFrame, RefusedBuffersLeaveTheDestination)
{
    const CPicture src = PhotoLikePicture(9, 7);
    for (auto entry : {MP_calcPixelTMfattal, MP_calcPixelTMmeanexp, MP_calcPixelTMmeandiff}) {
        SetUp();
        const CPicture before = FlatPicture(9, 7, 1, 2, 3);
        CPicture dst = before;
        MP_ClearBuffer();
        MP_SetAllocationRefusal([](size_t) { return true; });
        EXPECT_EQ(call(entry, src, dst), -1);
        MP_SetAllocationRefusal(nullptr);
        EXPECT_TRUE(dst == before);
    }
}

// meandiff renders into its work picture: run in place it gives what it gives
// out of place, although its windows read the neighbours' colours.
TEST_F(ToneMappingFrame, MeanDiffWritesThroughTheFinalCopy)
{
    const CPicture src = PhotoLikePicture(21, 13);
    m_params.p[0][0] = 0.02f;
    CPicture out(21, 13);
    ASSERT_EQ(call(MP_calcPixelTMmeandiff, src, out), 0);
    SetUp();
    m_params.p[0][0] = 0.02f;
    CPicture inPlace = src;
    ASSERT_EQ(MP_calcPixelTMmeandiff(21, 13, inPlace.data(), inPlace.data(), 6, 6, &m_params), 0);
    EXPECT_TRUE(inPlace == out);
}

} // namespace
