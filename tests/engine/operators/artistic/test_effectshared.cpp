// The pieces the effect operators share: hue, saturation and value, the layer
// composite and the atomic maximum of deposit maps.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_hsv.h"
#include "engine/operators/MP_calccl_stages.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace testsupport;

TEST(EffectHSV, AnalysisOfGreyBlackAndPrimaries)
{
    struct Case
    {
        MP_RGBf c;
        MP_HSV hsv;
    };
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f}, {0.0f, 0.002f, 0.5f}}, // grey: hue of red, saturation 0.001 / V
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 1.0f}},
        {{0.0f, 1.0f, 0.0f}, {120.0f, 1.0f, 1.0f}},
        {{0.0f, 0.0f, 1.0f}, {240.0f, 1.0f, 1.0f}},
        {{1.0f, 0.0f, 0.5f}, {330.0f, 1.0f, 1.0f}},
        {{0.6f, 0.6f, 0.2f}, {60.0f, 0.6666667f, 0.6f}}, // a tie of red and green goes to red
    };
    for (const Case &k : cases) {
        const MP_HSV hsv = MP_AnalyseHSV(k.c);
        EXPECT_NEAR(hsv.h, k.hsv.h, 1e-4f) << k.c.r << " " << k.c.g << " " << k.c.b;
        EXPECT_NEAR(hsv.s, k.hsv.s, 1e-6f);
        EXPECT_NEAR(hsv.v, k.hsv.v, 1e-7f);
    }
    // Variants: another chroma floor; black analysed like any colour.
    MP_HSVVariant variant;
    variant.chromaFloor = 0.01f;
    EXPECT_NEAR(MP_AnalyseHSV({0.5f, 0.5f, 0.5f}, variant).s, 0.02f, 1e-7f);
    variant.blackIsZero = false;
    EXPECT_TRUE(std::isinf(MP_AnalyseHSV({0.0f, 0.0f, 0.0f}, variant).s));
}

TEST(EffectHSV, RebuildGivesTheColourBack)
{
    const MP_RGBf colours[] = {{0.9f, 0.2f, 0.1f}, {0.3f, 0.8f, 0.4f}, {0.1f, 0.2f, 0.7f},
                               {0.7f, 0.1f, 0.6f}, {0.5f, 0.5f, 0.1f}, {0.05f, 0.6f, 0.6f}};
    for (const MP_RGBf &c : colours) {
        const MP_RGBf back = MP_RebuildHSV(MP_AnalyseHSV(c));
        EXPECT_NEAR(back.r, c.r, 2e-6f) << c.r << " " << c.g << " " << c.b;
        EXPECT_NEAR(back.g, c.g, 2e-6f);
        EXPECT_NEAR(back.b, c.b, 2e-6f);
    }
    // Red turned by 180 degrees lies in sector 2 (cyan).
    MP_HSV red = MP_AnalyseHSV({1.0f, 0.0f, 0.0f});
    red.h = MP_WrapHue(red.h + 180.0f);
    const MP_RGBf cyan = MP_RebuildHSV(red);
    EXPECT_EQ(cyan.r, 0.0f);
    EXPECT_EQ(cyan.g, 1.0f);
    EXPECT_NEAR(cyan.b, 1.0f, 1e-6f);
}

// A sector position outside 0..6 (a hue that came to exactly 6 in float)
// rebuilds nothing; the caller keeps its colour.
TEST(EffectHSV, SectorPositionOutsideTheSixSectors)
{
    MP_RGBf out{0.25f, 0.5f, 0.75f};
    EXPECT_FALSE(MP_RebuildHSVSectors(6.0f, 0.5f, 0.5f, &out));
    EXPECT_FALSE(MP_RebuildHSVSectors(-0.5f, 0.5f, 0.5f, &out));
    EXPECT_FALSE(MP_RebuildHSVSectors(std::numeric_limits<float>::quiet_NaN(), 0.5f, 0.5f, &out));
    EXPECT_EQ(out.r, 0.25f);
    EXPECT_EQ(out.g, 0.5f);
    EXPECT_EQ(out.b, 0.75f);
    EXPECT_TRUE(MP_RebuildHSVSectors(5.5f, 1.0f, 1.0f, &out));
    EXPECT_EQ(out.r, 1.0f);
    EXPECT_EQ(out.g, 0.0f);
    EXPECT_NEAR(out.b, 0.5f, 1e-6f);
}

TEST(EffectHSV, HuesAreWrappedIntoOneTurn)
{
    const float cases[][2] = {{-30.0f, 330.0f}, {725.0f, 5.0f}, {360.0f, 0.0f}, {-1800.0f, 0.0f}, {12.5f, 12.5f}};
    for (const auto &c : cases)
        EXPECT_NEAR(MP_WrapHue(c[0]), c[1], 1e-4f) << c[0];
    for (const float damaged : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 3e38f}) {
        const float h = MP_WrapHue(damaged);
        EXPECT_TRUE(h >= 0.0f && h < 360.0f) << damaged;
    }
}

class LayerComposite : public COperatorTest
{
};

// The effect picture over the source at a normal blend is the effect through
// the output conversion; at half opacity the mean; outside every region shape
// the source.
TEST_F(LayerComposite, BlendsTheEffectOverTheSource)
{
    const int w = 24, h = 9;
    const CPicture src = PhotoLikePicture(w, h);
    CPicture effect = NoisePicture(w, h, 11);
    SetOperatorDefaults(&m_params, 0);
    // One additive ellipse in the left half (row 1 holds the region sets).
    const float ellipse[8] = {1.0f, 0.2f, 0.3f, 0.5f, 0.4995f, 1.0f, 0.25f, 0.5f};
    std::copy(std::begin(ellipse), std::end(ellipse), m_params.p[1]);
    for (const float opacity : {1.0f, 0.5f}) {
        for (const bool shapes : {false, true}) {
            m_params.geometry_needed = 0;
            if (shapes) {
                ASSERT_EQ(MP_calcPrepareGeometry(w, h, 1, &m_params), 0);
            }
            CPicture dst(w, h);
            STaskParamsV block;
            block.SetPictures(w, h, src.data(), dst.data(), 6, 6);
            block.working = effect.data();
            block.layer_method = 0;
            block.opacity = opacity;
            TaskFuncParams params = MP_MakeTaskParams(&block, &m_params);
            params.SetExtraInt(1);
            MP_RunBlockStage(MP_TaskLayerComposite, params, h, false);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < 3; ++c) {
                        const float s = src.at(x, y, c) * MP_INV65535;
                        const float e = effect.at(x, y, c) * MP_INV65535;
                        if (shapes) {
                            // Inside, the ellipse's soft edge weighs the blend.
                            if (x >= w / 2) {
                                ASSERT_EQ(dst.at(x, y, c), MP_StoreChannel(s)) << x << "," << y;
                            }
                            continue;
                        }
                        ASSERT_NEAR(dst.at(x, y, c), 65535.0f * (e * opacity + s * (1.0f - opacity)), 1.0f)
                            << x << "," << y << " opacity " << opacity;
                    }
        }
    }
}

// Tasks of one stage deposit into one map: whatever the thread count and
// order, every value ends as the largest deposit.
struct SDeposits
{
    std::vector<uint16_t> map;
};
SDeposits s_deposits;

void depositTask(TaskFuncParams params)
{
    for (int i = params.First(); i < params.End(); ++i)
        for (size_t k = 0; k < s_deposits.map.size(); ++k)
            MP_AtomicMax16(&s_deposits.map[k], static_cast<uint16_t>((i * 7919 + k * 104729) % 65536));
}

TEST_F(LayerComposite, AtomicMaximumKeepsTheLargestDeposit)
{
    const int deposits = 200;
    std::vector<uint16_t> expected(64, 3);
    for (int i = 0; i < deposits; ++i)
        for (size_t k = 0; k < expected.size(); ++k)
            expected[k] = std::max<uint16_t>(expected[k], static_cast<uint16_t>((i * 7919 + k * 104729) % 65536));
    for (const int threads : {1, 8}) {
        MP_UI_SetIdealThreadCount(threads);
        s_deposits.map.assign(64, 3);
        MP_RunRowStage(depositTask, MP_MakeTaskParams(nullptr, nullptr), deposits);
        EXPECT_EQ(s_deposits.map, expected) << threads << " threads";
    }
}

} // namespace
