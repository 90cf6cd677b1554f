/*
 * Checks the black and white point operator on 16-bit RGB pictures, running it by name through the
 * engine's kernel entry. The operators are registered once for the suite, the parameter record is
 * cleared before each test, and the allocation hook and buffers are reset after it, so no test
 * inherits another's state. A test sets lummin and lummax as fractions of 65535, calls run and
 * compares levels. The expected levels are exact integers that depend on single-precision
 * rounding, so reordering the operator's arithmetic can break them.
 */
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"

#include "tests/support/operatorkit.h"
#include "tests/support/testpicture.h"

#include <gtest/gtest.h>

namespace {

using testsupport::CEngineStateGuard;
using testsupport::CPicture;
using testsupport::EveryValuePicture;

class BlackWhitePoint : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { MP_RegisterEngineOperators(); }
    void SetUp() override { MP_ClearParams(&m_params); }
    void TearDown() override
    {
        // A refusal hook left in place would make the level table fail in later tests too.
        MP_SetAllocationRefusal(nullptr);
        MP_ClearBuffer();
    }
    int run(const CPicture &src, CPicture &dst)
    {
        return MP_UI_executeKernel("MP_calcPixelbwpoint", static_cast<unsigned>(src.width),
                                   static_cast<unsigned>(src.height), src.data(), dst.data(), 6, 6, &m_params, -1,
                                   0.0f, 1.0f);
    }
    MP_Params m_params;
    CEngineStateGuard m_state;
};

TEST_F(BlackWhitePoint, FullRangeKeepsValuesOrOneBelow)
{
    const CPicture src = EveryValuePicture();
    CPicture dst(256, 256);
    m_params.lummin = 0.0f;
    m_params.lummax = 1.0f;
    ASSERT_EQ(run(src, dst), 0);
    int oneBelow = 0;
    for (size_t i = 0; i < src.pixels.size(); i += 3) {
        const int delta = src.pixels[i] - dst.pixels[i];
        ASSERT_TRUE(delta == 0 || delta == 1) << "value " << src.pixels[i];
        oneBelow += delta;
    }
    EXPECT_EQ(oneBelow, 512); // single precision lands one below for these values
}

TEST_F(BlackWhitePoint, WhiteAtOrBelowBlackOnlyShifts)
{
    CPicture src(3, 1), dst(3, 1);
    const uint16_t values[3] = {100, 30000, 65535};
    src.fill([&](int x, int, int) { return values[x]; });
    // With white not above black there is no positive range to divide by, so the levels are
    // shifted without stretching. 100 falls below the black point 0.4 x 65535 = 26214 and is held
    // to 0; 65535 - 26214 gives 39321.
    m_params.lummin = 0.4f;
    m_params.lummax = 0.3f;
    ASSERT_EQ(run(src, dst), 0);
    EXPECT_EQ(dst.at(0, 0, 1), 0);
    EXPECT_EQ(dst.at(1, 0, 1), 3785); // (30000 / 65535 - 0.4) * 65535, truncated
    EXPECT_EQ(dst.at(2, 0, 1), 39321);
}

TEST_F(BlackWhitePoint, InPlaceAndOnAnyThreadCount)
{
    const CPicture src = EveryValuePicture();
    m_params.lummin = 0.1f;
    m_params.lummax = 0.6f;
    CPicture reference(256, 256);
    MP_UI_SetIdealThreadCount(1);
    ASSERT_EQ(run(src, reference), 0);
    // Levels 0.1 .. 0.6 stretch v to 2 v - 13,107 in exact arithmetic; in
    // single precision (v x 1/65,535 - 0.1) x 2 lands one lower for some v.
    struct Level { uint16_t value; uint16_t expected; };
    const Level levels[] = {
        {0, 0},         {6553, 0},
        {6554, 0},      // exact: 1
        {6555, 2},      // exact: 3
        {10000, 6892},  // exact: 6893
        {20000, 26893}, {32768, 52429}, {39321, 65535}, {39322, 65535}, {65535, 65535},
    };
    // Pixel v of the picture holds level v, so the index 3 * v reads the first channel of the
    // result for v.
    for (const Level &l : levels)
        EXPECT_EQ(reference.pixels[3 * static_cast<size_t>(l.value)], l.expected) << "value " << l.value;
    for (int threads : {3, 8}) {
        MP_UI_SetIdealThreadCount(threads);
        CPicture inPlace = src;
        ASSERT_EQ(run(inPlace, inPlace), 0);
        EXPECT_TRUE(inPlace == reference) << threads;
    }
}

bool refuseLevelTable(size_t bytes) { return bytes == 65536 * sizeof(uint16_t); }

TEST_F(BlackWhitePoint, WithoutLevelTableFailsAndLeavesTheDestination)
{
    // Buffers kept from an earlier run could supply the level table without an allocation, and the
    // refusal would then not be reached.
    MP_ClearBuffer();
    MP_SetAllocationRefusal(refuseLevelTable);
    CPicture src(4, 4, 1000), dst(4, 4, 55);
    m_params.lummax = 1.0f;
    EXPECT_EQ(run(src, dst), -1);
    EXPECT_TRUE(dst == CPicture(4, 4, 55));
}

} // namespace
