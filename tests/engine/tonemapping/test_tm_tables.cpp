// The tables and per-pixel tone curves of the tone-mapping operators.
#include "engine/core/MP_calc.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/tonemapping/MP_calc_tm_tables.h"
#include "tests/support/enginestart.h"
#include "tests/support/operatorkit.h"
#include "tests/support/windowreference.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace testsupport;

namespace {

// Builds the global lookup tables that the tone-mapping operators share and compares single
// entries, and the per-pixel curves that read them, with values worked out by hand. The tables
// outlive a test and a builder may keep what it finds, so the fixture resets them before each one.
// Some tests plant an impossible value in a table to see whether the next build overwrites or
// keeps it. A curve that reads a table needs its builder called first.
class ToneMappingTables : public COperatorTest
{
protected:
    void SetUp() override
    {
        SetOperatorDefaults(&m_params, 6);
        MP_ResetTMCurveTables();
    }
};

TEST_F(ToneMappingTables, CommonTables)
{
    SetCurve(&m_params, 5, 0.4f);
    MP_RunTableStage(MP_TaskPre1_calcPixelTMfattal, MP_MakeTaskParams(&TaskParamsV, &m_params));
    // The range weight is 1 / (x + 0.001) with x = i / 65535; the 0.001 keeps entry 0 finite.
    EXPECT_FLOAT_EQ(MP_temp_table[0], 1000.0f);
    EXPECT_FLOAT_EQ(MP_temp_table[65535], 1.0f / 1.001f);
    EXPECT_FLOAT_EQ(MP_temp2_table[65535], 1.0f);
    // A square root table: 16384 / 65535 is about 0.25, so the entry is about 0.5.
    EXPECT_NEAR(MP_temp2_table[16384], 0.5f, 1e-5);
    EXPECT_NEAR(MP_temp3_table[12345], 0.4f, 1e-5);
}

// Curve points outside 0..1 in y still give a masking table inside 0..1.
TEST_F(ToneMappingTables, MaskingCurveIsClamped)
{
    const float ys[6] = {-2.0f, 3.0f, -1.0f, 2.0f, 0.5f, 4.0f};
    for (int i = 0; i < 6; ++i) {
        // The curve is stored as x, y pairs, with x running from 0 to 1 in steps of 0.2.
        m_params.p[5][2 * i] = 0.2f * i;
        m_params.p[5][2 * i + 1] = ys[i];
    }
    MP_RunTableStage(MP_TaskPre1_calcPixelTMmeandiff, MP_MakeTaskParams(&TaskParamsV, &m_params));
    for (int i = 0; i < 65536; i += 97) {
        ASSERT_GE(MP_temp3_table[i], 0.0f);
        ASSERT_LE(MP_temp3_table[i], 1.0f);
    }
}

struct SWeightCase
{
    float norm;
    double centre, side, diagonal;
};

// r = 1: the 3 x 3 centre of the weight table for both norms.
TEST_F(ToneMappingTables, KernelWeightsOfRadiusOne)
{
    // The exponent is the squared distance times norm, rounded down before the division by 65535.
    // With 32767.5 the side gives 32767 and the diagonal exactly 65535, hence exp(-1).
    const SWeightCase cases[] = {
        {1.0f, 1.0, std::exp(-1.0 / 65535), std::exp(-2.0 / 65535)},
        {32767.5f, 1.0, std::exp(-32767.0 / 65535), std::exp(-65535.0 / 65535)},
    };
    for (const SWeightCase &c : cases) {
        MP_calcPixelTMkernelexptable(1, c.norm, &m_params);
        EXPECT_NEAR(localexp[500][500], c.centre, 1e-6);
        EXPECT_NEAR(localexp[499][500], c.side, 1e-6);
        EXPECT_NEAR(localexp[501][501], c.diagonal, 1e-6);
        EXPECT_EQ(TaskParamsV.radius, 1);
        EXPECT_FLOAT_EQ(TaskParamsV.norm, c.norm);
    }
}

// Every column a window row can reach gets its weight, also beyond r.
TEST_F(ToneMappingTables, KernelWeightsCoverTheWidestWindowRow)
{
    m_params.lx_max = 9;
    // No weight is negative, so -1 still standing here would mean that the build stopped at r = 4
    // and never reached column 9.
    localexp[500 + 2][500 + 9] = -1.0f;
    MP_calcPixelTMkernelexptable(4, 1.0f / 16.0f, &m_params);
    // Squared distance 2 * 2 + 9 * 9 = 85; 85 / 16 = 5.31 rounds down to 5. The tolerance is tight
    // enough to tell 5 from 5.31.
    EXPECT_NEAR(localexp[502][509], std::exp(-std::floor(85.0 / 16.0) / 65535.0), 1e-6);
}

TEST_F(ToneMappingTables, LightCompressionTableIsBuiltOncePerValue)
{
    MP_Pre_calcPixelLItable(1.0f);
    // The exponent is 0.999 * value + 1.001, so 1 gives a plain square.
    EXPECT_NEAR(MP_litemp_table[32768], std::pow(32768.0 / 65535.0, 2.0), 1e-6);
    MP_litemp_table[100] = -5.0f;
    MP_Pre_calcPixelLItable(1.0f); // same value: kept
    EXPECT_EQ(MP_litemp_table[100], -5.0f);
    MP_Pre_calcPixelLItable(0.0f); // x^1.001
    EXPECT_NEAR(MP_litemp_table[100], std::pow(100.0 / 65535.0, 1.001), 1e-7);
}

TEST_F(ToneMappingTables, EdgeTableKeepsItsContentsBelowTheSmallestMultiplier)
{
    MP_Pre_calcPixelEPtable(0.5f, 1.0f);
    // Entries are 1 - x^exponent * multiplier: 1 at distance 0, and 1 - 1 = 0 at the far end.
    EXPECT_FLOAT_EQ(MP_eptemp_table[0], 1.0f);
    EXPECT_NEAR(MP_eptemp_table[65535], 0.0f, 1e-6);
    MP_eptemp_table[7] = -3.0f;
    // 0.0005 lies below the 0.001 limit, so nothing is built. The call must not count as a build
    // for exponent 0.4 either, or the next one could be skipped.
    MP_Pre_calcPixelEPtable(0.4f, 0.0005f);
    EXPECT_EQ(MP_eptemp_table[7], -3.0f);
    MP_Pre_calcPixelEPtable(0.4f, 0.5f); // same exponent, a real multiplier: rebuilt
    EXPECT_NEAR(MP_eptemp_table[65535], 0.5f, 1e-6);
    EXPECT_NE(MP_eptemp_table[7], -3.0f);
}

// In adaptive-luminance mode the luminance comes through the colour map.
TEST_F(ToneMappingTables, LuminanceThroughTheColourMap)
{
    MP_UI_SetAdaptiveLumPerPixelMode(0x100);
    const uint16_t src[6] = {40000, 1000, 2000, 0, 65535, 0};
    const uint16_t map[6] = {32767, 0, 0, 0, 32767, 0};
    uint16_t lum[2] = {0, 0};
    MP_calcPixelTMlumpic(2, 1, src, lum, map, &m_params);
    // The map entry is a weight with 15 fraction bits: 32767 is just under 1, so 40000 becomes
    // 39998. Only red has a weight in the first pixel and only green in the second.
    EXPECT_EQ(lum[0], (40000 * 32767) >> 15);
    EXPECT_EQ(lum[1], (65535 * 32767) >> 15);
    // The mode is global; clearing it selects the fixed weights below and leaves no colour-map
    // mode set for later tests.
    MP_UI_SetAdaptiveLumPerPixelMode(0);
    MP_calcPixelTMlumpic(2, 1, src, lum, map, &m_params);
    // The weights are cut to whole numbers before use (4898, 9617, 1867), so the expected value
    // must cut them too: lum[0] is 12772.
    const int wr = static_cast<int>(16384 * 0.299f), wg = static_cast<int>(16384 * 0.587f),
              wb = static_cast<int>(16384 * 0.114f);
    EXPECT_EQ(lum[0], (wr * 40000 + wg * 1000 + wb * 2000) >> 14);
}

struct SCompressionCase
{
    float strength;
    float lum0;
    bool compressed;
};

TEST_F(ToneMappingTables, ToneCompressionThreshold)
{
    MP_Pre_calcPixelLItable(1.0f);
    // Compression starts above lum0 = 1 - v with v = 0.99 * strength + 0.01. Strength 1 puts the
    // limit at 0, which lum0 = 0 does not exceed; strength 0 puts it at 0.99, between 0.98 and
    // 0.995.
    const SCompressionCase cases[] = {
        {1.0f, 0.001f, true}, {1.0f, 0.0f, false}, {0.0f, 0.98f, false}, {0.0f, 0.995f, true},
    };
    for (const SCompressionCase &c : cases) {
        const MP_RGBf in{0.5f, 0.6f, 0.7f};
        const MP_RGBf out = MP_calcTMtonecompressionfromtable(in, c.lum0, c.strength);
        EXPECT_EQ(out.r != in.r, c.compressed) << c.strength << " " << c.lum0;
    }
}

TEST_F(ToneMappingTables, DampingKeepsBlackAndWhiteSources)
{
    const float lumkonv[3] = {0.299f, 0.587f, 0.114f};
    const MP_RGBf c0{0.2f, 0.3f, 0.4f}, ce{0.9f, 0.1f, 0.5f};
    // The source's share rises with (2 * (0.5 - lum0))^6, which is 1 at both ends, so the effect
    // drops out.
    for (float lum0 : {0.0f, 1.0f}) {
        const MP_RGBf r = MP_calcTMdampdark(c0, ce, lumkonv, 0.7f, lum0);
        EXPECT_FLOAT_EQ(r.r, c0.r);
        EXPECT_FLOAT_EQ(r.b, c0.b);
    }
    const MP_RGBf mid = MP_calcTMdampdark(c0, ce, lumkonv, 0.7f, 0.5f);
    // At lum0 = 0.5 that power is 0 and only v mixes: the effect's luminance is 0.3848, v =
    // 0.7306, and red comes to about 0.711.
    const float v = 1.0f - (0.9f * 0.299f + 0.1f * 0.587f + 0.5f * 0.114f) * 0.7f;
    EXPECT_NEAR(mid.r, c0.r * (1 - v) + ce.r * v, 1e-6);
}

TEST_F(ToneMappingTables, EdgeProtectionAtZeroDistanceGivesTheEffect)
{
    MP_Pre_calcPixelEPtable(0.5f, 1.0f);
    const MP_RGBf r = MP_calcTMedgeprotect_table(MP_RGBf{0.1f, 0.1f, 0.1f}, MP_RGBf{0.7f, 0.6f, 0.5f}, 0.0f, 0.5f);
    // Distance 0 reads entry 0, which is 1, so the second colour comes back unmixed.
    EXPECT_FLOAT_EQ(r.r, 0.7f);
    // A damaged distance stays inside the table.
    const MP_RGBf d = MP_calcTMedgeprotect_table(MP_RGBf{0.1f, 0.1f, 0.1f}, MP_RGBf{0.7f, 0.6f, 0.5f}, 7.0f, 0.5f);
    EXPECT_TRUE(std::isfinite(d.r));
}

// The iterative step's tables: the mirrored difference weights and the gain.
TEST_F(ToneMappingTables, IterativeFattalTables)
{
    // The gain table depends on the strength, so it is set before the stage runs.
    TaskParamsV.strength = 0.5f;
    MP_RunTableStage(MP_TaskPre1ITER_calcPixelTMfattal, MP_MakeTaskParams(&TaskParamsV, &m_params));
    // Entry 65536 stands for difference 0, so a signed difference can index the table without
    // taking its absolute value.
    EXPECT_EQ(MP_temp4_table[65536 + 300], MP_temp_table[300]);
    EXPECT_EQ(MP_temp4_table[65536 - 300], MP_temp_table[300]);
    // A black window has no mean to divide by; its gain is 1 - strength.
    EXPECT_FLOAT_EQ(MP_temp5_table[0], 0.5f);
    const double mu = 16384 / 65535.0;
    // With mu about 0.25 this is 1 * 0.5^0.0625 + 0.5, about 1.4576.
    EXPECT_NEAR(MP_temp5_table[16384], 0.25 / mu * std::pow(mu / 0.5, 0.0625) + 0.5, 1e-5);
}

} // namespace
