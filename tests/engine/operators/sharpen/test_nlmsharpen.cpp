// Non-local-means colour sharpening and masked luminance sharpening: a slow
// double-precision reference of the colour operator on small pictures with
// borders, the mask blend's fixed-point rule, and the masked operator's
// stages against the luminance sharpening.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_taskparams.h"
#include "engine/operators/sharpen/MP_calccl_sharpen.h"
#include "tests/support/nlmreference.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using namespace testsupport;

constexpr const char *kColour = "MP_calcPixelHDSharpen";
constexpr const char *kMasked = "MP_calcPixelMaskHDLumSharpen";

// Waves that differ per channel, a diagonal edge and a little noise: many
// similar patches, and channels that disagree about which are similar.
CPicture TexturePicture(int w, int h)
{
    CPicture picture(w, h);
    uint32_t state = 4242;
    picture.fill([&](int x, int y, int c) {
        state = state * 1664525u + 1013904223u;
        double v = 30000.0 + 12000.0 * std::sin(0.9 * x + 0.8 * c) * std::cos((0.5 + 0.2 * c) * y);
        if (x + y > (w + h) / 2)
            v += 14000.0;
        v += static_cast<double>((state >> 16) % 801) - 400.0;
        return static_cast<uint16_t>(std::clamp(v, 0.0, 65535.0));
    });
    return picture;
}

struct SColourCase
{
    float strength;
    float quality;
    float curve;   // flat curve: the mix factor everywhere
    int layer;     // layer method (0 normal)
    float opacity; // per cent
};

// The colour operator for the shared double-precision reference.
const SNlmShape kColourShape{kNlmHDTables, 0.27, -1.0};

class HDSharpen : public COperatorTest
{
protected:
    void settings(const SColourCase &k)
    {
        SetOperatorDefaults(&m_params, 3);
        m_params.p[0][0] = k.strength;
        m_params.p[1][0] = k.quality;
        SetCurve(&m_params, 2, k.curve);
        m_params.p[3][0] = static_cast<float>(k.layer);
        m_params.p[3][1] = k.opacity;
    }
};

TEST(HDSharpenValues, FilterWidth)
{
    EXPECT_FLOAT_EQ(MP_calcHDSharpenFilterWidth(0.0f, 1.0f), 0.000001f);
    EXPECT_NEAR(MP_calcHDSharpenFilterWidth(0.5f, 1.0f), 0.27 * 0.25 + 0.000001, 1e-7);
    // A smaller preview gives a narrower filter: 0.27 s^2 f (1 - sqrt(1 - f)).
    const double f = 0.204;
    EXPECT_NEAR(MP_calcHDSharpenFilterWidth(1.0f, 0.204f), 0.000001 + 0.27 * f * (1.0 - std::sqrt(1.0 - f)), 1e-7);
}

// Every border case of the clipping: pictures smaller than the window, one
// row or column, and a picture with an interior, at both patch radii, the
// reduced and the full task, strength 0 (exact matches only) and a partial mix.
TEST_F(HDSharpen, MatchesTheDoublePrecisionReference)
{
    const SColourCase cases[] = {
        {0.5f, 0.3f, 1.0f, 0, 100.0f},  // K 2, L 3, reduced task
        {0.5f, 0.0f, 1.0f, 0, 100.0f},  // K 1, L 1
        {0.8f, 1.0f, 0.5f, 0, 100.0f},  // K 2, L 10: windows wider than the picture
        {0.0f, 0.3f, 1.0f, 0, 100.0f},  // h = 1e-6: exact matches only
        {0.3f, 0.2f, 1.0f, 0, 50.0f},   // full task, half opacity
        {0.1f, 1.0f, 1.0f, 0, 100.0f},  // steep weights
    };
    const std::pair<int, int> sizes[] = {{23, 17}, {1, 9}, {9, 1}, {3, 4}};
    for (const SColourCase &k : cases)
        for (const auto &[w, h] : sizes) {
            const CPicture src = TexturePicture(w, h);
            settings(k);
            CPicture dst(w, h);
            ASSERT_EQ(RunOperator(kColour, src, dst, m_params), 0);
            EXPECT_TRUE(MatchesNlmColourReference(dst, src, m_params, kColourShape))
                << w << "x" << h << " strength " << k.strength << " quality " << k.quality << " opacity "
                << k.opacity;
        }
}

TEST_F(HDSharpen, ChannelsAreWeightedSeparately)
{
    // Red varies, green is flat: green must come back as it was, red sharpened.
    CPicture src(12, 10);
    src.fill([](int x, int y, int c) {
        return static_cast<uint16_t>(c == 0 ? 20000 + ((x * 7 + y * 3) % 5) * 3000 : 40000);
    });
    settings({0.5f, 0.4f, 1.0f, 0, 100.0f});
    CPicture dst(12, 10);
    ASSERT_EQ(RunOperator(kColour, src, dst, m_params), 0);
    bool redChanged = false;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            EXPECT_EQ(dst.at(x, y, 1), 40000);
            redChanged = redChanged || std::abs(dst.at(x, y, 0) - src.at(x, y, 0)) > 1;
        }
    EXPECT_TRUE(redChanged);
}

TEST_F(HDSharpen, QualityOutsideItsRangeStaysInsideTheTables)
{
    const CPicture src = TexturePicture(17, 13);
    for (float q : {-3.0f, 7.0f, std::nanf("")}) {
        settings({0.5f, q, 1.0f, 0, 100.0f});
        CPicture dst(17, 13);
        ASSERT_EQ(RunOperator(kColour, src, dst, m_params), 0) << q;
    }
}

// Nine row blocks of 16 rows on one thread: the cheap qualities (index up to
// 4) report after blocks 0, 4 and 8 only, the others after every block.
TEST_F(HDSharpen, ReportsProgressByQuality)
{
    MP_UI_SetIdealThreadCount(1);
    const CPicture src = PhotoLikePicture(6, 144);
    struct { float quality; std::vector<int> ends; } cases[] = {
        {0.3f, {16, 80, 144}},
        {0.56f, {16, 32, 48, 64, 80, 96, 112, 128, 144}},
    };
    for (const auto &k : cases) {
        settings({0.5f, k.quality, 1.0f, 0, 100.0f});
        const std::vector<float> progress = NlmProgressOf(kColour, src, m_params);
        ASSERT_EQ(progress.size(), k.ends.size()) << k.quality;
        for (size_t i = 0; i < k.ends.size(); ++i)
            EXPECT_FLOAT_EQ(progress[i], 0.5f + (static_cast<float>(k.ends[i]) / 144.0f) * 0.25f) << k.quality;
    }
}

// ---- Masked luminance sharpening --------------------------------------------

struct SBlendCase
{
    uint16_t source;
    uint16_t sharpened;
    uint16_t mask;
    float gain;
    uint16_t expected;
};

TEST(MaskHDLumSharpenBlend, FixedPointRule)
{
    const SBlendCase cases[] = {
        {30000, 40000, 0, 1.0f, 30000},          // mask 0: the source
        {30000, 40000, 65535, 1.0f, 39999},      // k = 16383: 16383/16384 of the way
        {30000, 40000, 32768, 1.0f, 35000},      // k = 8192: half way
        {30000, 20000, 32768, 1.0f, 25000},      // downwards, floor shift
        {30001, 30000, 65535, 1.0f, 30000},      // -16383 >> 14 = -1
        {60000, 65000, 65535, 1.75f, 65535},     // gain 1.75 overshoots, clamped
        {1000, 0, 65535, 1.75f, 0},              // clamped at 0
        {30000, 40000, 65535, 100.0f, 65535},    // a huge gain stays in 64-bit products
    };
    for (const SBlendCase &k : cases) {
        const std::array<uint16_t, 3> dst = NlmMaskBlendPixel(MP_TaskBlend_calcPixelMaskHDLumSharpen, k.source,
                                                              k.sharpened, k.mask, k.gain);
        EXPECT_EQ(dst[0], k.expected) << k.source << " " << k.sharpened << " " << k.mask << " " << k.gain;
        EXPECT_EQ(dst[2], k.expected);
    }
}

class MaskHDLumSharpen : public COperatorTest
{
protected:
    void settings(float strength, float invert, float show)
    {
        SetNlmMaskedRows(&m_params, strength, 0.1f, invert, show);
    }
};

// Each pixel moves from the source towards the luminance sharpening's result
// by the share its mask gives, at most 0.75 s + 1 of the way.
TEST_F(MaskHDLumSharpen, MovesEachPixelTowardsTheLuminanceSharpening)
{
    const CPicture src = TexturePicture(40, 30);
    const float strength = 0.5f;
    settings(strength, 0.0f, 0.0f);
    CPicture dst(40, 30);
    ASSERT_EQ(RunOperator(kMasked, src, dst, m_params), 0);

    MP_Params lum;
    SetOperatorDefaults(&lum, 3);
    lum.p[0][0] = strength;
    lum.p[1][0] = 0.3f;
    SetCurve(&lum, 2, 1.0f);
    CPicture sharpened(40, 30);
    ASSERT_EQ(RunOperator("MP_calcPixelHDLumSharpen", src, sharpened, lum), 0);

    const SNlmMaskedMoves moves = NlmMaskedMoves(src, sharpened, dst, 0.75 * strength + 1.0);
    ASSERT_TRUE(moves.withinReach) << moves.firstOutside;
    EXPECT_GT(moves.moved, 0);
    EXPECT_GT(moves.partly, 0); // the mask takes a share, not all or nothing
}

TEST_F(MaskHDLumSharpen, InvertAndShowSwitches)
{
    const CPicture src = TexturePicture(30, 20);
    const auto runWith = [&](float invert, float show) {
        settings(0.5f, invert, show);
        CPicture dst(30, 20);
        EXPECT_EQ(RunOperator(kMasked, src, dst, m_params), 0);
        return dst;
    };
    const CPicture plain = runWith(0.0f, 0.0f);
    EXPECT_TRUE(runWith(0.59f, 0.0f) == plain);
    EXPECT_FALSE(runWith(0.6f, 0.0f) == plain);
    EXPECT_TRUE(runWith(0.0f, 2.0f / 16384.0f) == plain); // m = 2 shows nothing
    const CPicture shown = runWith(0.0f, 1.0f);
    EXPECT_FALSE(shown == plain);
    // Full show: every channel is the grey mask, weighted by a mix factor of 1.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            EXPECT_EQ(shown.at(x, y, 0), shown.at(x, y, 1));
            EXPECT_EQ(shown.at(x, y, 1), shown.at(x, y, 2));
        }
}

// The luminance picture and the mask are had after the sharpening stage:
// refusing them must still leave the destination as it was.
TEST_F(MaskHDLumSharpen, MaskBufferFailureLeavesDestinationUntouched)
{
    const CPicture src = TexturePicture(16, 8);
    const CPicture before = FlatPicture(16, 8, 1, 2, 3);
    CPicture dst = before;
    settings(0.5f, 0.0f, 0.0f);
    EXPECT_EQ(RunWithMaskBufferRefused(kMasked, src, dst, m_params), -1);
    EXPECT_TRUE(dst == before);
}

} // namespace
