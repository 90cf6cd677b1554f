// Non-local-means noise reduction: the luminance operators (HD, UHD and
// iterated) and the colour operator against the double-precision reference
// on small pictures with borders, their column and row blocks, the masked
// operator's fixed-point blend and its stages against the luminance denoiser.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/openclmanager.h"
#include "engine/operators/denoise/MP_calccl_nlmdenoise.h"
#include "tests/support/nlmreference.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <vector>

namespace {

using namespace testsupport;

// A luminance or colour denoiser: kernel, reference shape (tables, filter
// factor, push 1 and rows) and whether weights come from the luminance.
struct SDenoiser
{
    const char *kernel;
    SNlmShape shape;
    bool luminance;
};

const SDenoiser kLumHD{"MP_calcPixelDeNoiseLumHD", {kNlmHDTables, 0.09, 1.0}, true};
const SDenoiser kLumUHD{"MP_calcPixelDeNoiseLumUHD", {kNlmUHDTables, 0.09, 1.0}, true};
// The iterated operator reads its curve from row 3 and its layer from row 4.
const SDenoiser kLumIter{"MP_calcPixelDeNoiseLumIterHD",
                         {kNlmIterTables, 0.09, 1.0, 0, 1, 3, 4}, true};
const SDenoiser kColour{"MP_calcPixelDeNoiseHD", {kNlmHDTables, 0.27, 1.0}, false};
const SDenoiser kDenoisers[] = {kLumHD, kLumUHD, kLumIter, kColour};

constexpr const char *kMasked = "MP_calcPixelMaskDeNoiseLumHD";

struct SSetting
{
    float strength;
    float quality;
    float curve;   // flat curve value; below 0: a rising curve
    float opacity; // per cent
};

// Smooth shading with a vertical edge and noise of about 1,000 levels, plus a
// few bright specks: patches that are similar, and patches that are not.
CPicture NoisyPicture(int w, int h)
{
    CPicture picture = PhotoLikePicture(w, h);
    for (int x = 2; x < w; x += 7)
        for (int c = 0; c < 3; ++c)
            picture.at(x, (x * 5) % h, c) = 62000;
    return picture;
}

class NlmDenoise : public COperatorTest
{
protected:
    void settings(const SDenoiser &op, const SSetting &s)
    {
        const SNlmShape &shape = op.shape;
        SetOperatorDefaults(&m_params, shape.layerRow);
        m_params.p[shape.strengthRow][0] = s.strength;
        m_params.p[shape.qualityRow][0] = s.quality;
        for (int i = 0; i < 6; ++i) {
            m_params.p[shape.curveRow][2 * i] = 0.2f * static_cast<float>(i);
            m_params.p[shape.curveRow][2 * i + 1] = s.curve < 0.0f ? 0.15f + 0.15f * static_cast<float>(i) : s.curve;
        }
        m_params.p[shape.layerRow][1] = s.opacity;
    }

    ::testing::AssertionResult matches(const SDenoiser &op, const CPicture &dst, const CPicture &src)
    {
        return op.luminance ? MatchesNlmLumReference(dst, src, m_params, op.shape)
                            : MatchesNlmColourReference(dst, src, m_params, op.shape);
    }
};

// The float copy: 512 of the 65,536 values come back one level lower, none
// other changes. The flat pictures below use such a value.
TEST(NlmDenoiseConversion, LosesOneLevelOnFewValues)
{
    int lower = 0;
    for (int v = 0; v <= 65535; ++v) {
        const int c = NlmConverted(static_cast<uint16_t>(v));
        ASSERT_TRUE(c == v || c == v - 1) << v;
        lower += c != v;
    }
    EXPECT_EQ(lower, 512);
    EXPECT_EQ(NlmConverted(30016), 30015);
    EXPECT_EQ(NlmConverted(257), 256);
}

TEST_F(NlmDenoise, OneColourAndOnePixelPicturesComeBackConverted)
{
    for (const SDenoiser &op : kDenoisers)
        for (float q : {0.0f, 0.5f, 1.0f}) {
            settings(op, {1.0f, q, 1.0f, 100.0f});
            for (const CPicture &src : {FlatPicture(23, 9, 30016, 257, 65535), FlatPicture(1, 1, 30016, 40001, 0)}) {
                EXPECT_TRUE(run(op.kernel, src) == NlmConvertedPicture(src)) << op.kernel << " q " << q << " "
                                                                             << src.width;
            }
        }
}

// The reduced task writes the unchanged pixel as it is; the full task's layer
// blend c o + c (1 - o) may round it by a level.
TEST_F(NlmDenoise, CurveZeroKeepsThePixel)
{
    const CPicture src = NoisyPicture(30, 20);
    for (const SDenoiser &op : kDenoisers) {
        settings(op, {0.7f, 0.6f, 0.0f, 100.0f});
        EXPECT_TRUE(run(op.kernel, src) == NlmConvertedPicture(src)) << op.kernel;
        settings(op, {0.7f, 0.6f, 0.0f, 60.0f});
        EXPECT_LE(MaxDifference(run(op.kernel, src), NlmConvertedPicture(src)), 1) << op.kernel;
    }
}

// Every border case of the clipping: pictures smaller than the window, one
// row or column, and a picture with an interior; the reduced and the full
// task, weak and strong filters, a partial and a rising curve.
TEST_F(NlmDenoise, MatchesTheDoublePrecisionReference)
{
    struct SCase
    {
        const SDenoiser &op;
        SSetting setting;
    };
    const SCase cases[] = {
        {kLumHD, {0.05f, 0.0f, 1.0f, 100.0f}},       // K 1, L 1, steep weights
        {kLumHD, {0.15f, 0.3f, 1.0f, 100.0f}},       // K 2, L 3
        {kLumHD, {0.5f, 1.0f, -1.0f, 100.0f}},       // K 2, L 10: windows wider than the picture
        {kLumHD, {0.1f, 5.0f / 9.0f, 0.5f, 70.0f}},  // full task
        {kLumUHD, {0.1f, 0.0f, 1.0f, 100.0f}},       // K 2, L 11
        {kLumUHD, {0.3f, 0.4f, -1.0f, 80.0f}},       // L 15, full task
        {kLumIter, {0.1f, 0.3f, 1.0f, 100.0f}},      // K 1, L 3
        {kLumIter, {0.2f, 0.7f, -1.0f, 60.0f}},      // K 1, L 7, full task
        {kColour, {0.05f, 0.0f, 1.0f, 100.0f}},      // K 1, L 1
        {kColour, {0.1f, 0.3f, 1.0f, 100.0f}},       // K 2, L 3
        {kColour, {0.3f, 1.0f, 0.5f, 100.0f}},       // K 2, L 10
        {kColour, {0.0f, 0.3f, 1.0f, 100.0f}},       // h = 1e-6: exact matches only
        {kColour, {0.08f, 0.2f, -1.0f, 50.0f}},      // full task, half opacity
    };
    const std::pair<int, int> sizes[] = {{23, 17}, {1, 9}, {9, 1}, {3, 4}};
    for (const SCase &k : cases)
        for (const auto &[w, h] : sizes) {
            const CPicture src = NoisyPicture(w, h);
            settings(k.op, k.setting);
            const CPicture dst = run(k.op.kernel, src);
            EXPECT_TRUE(matches(k.op, dst, src)) << k.op.kernel << " " << w << "x" << h << " s "
                                                 << k.setting.strength << " q " << k.setting.quality;
            if (w > 20 && k.setting.strength > 0.0f) {
                EXPECT_FALSE(dst == NlmConvertedPicture(src)) << k.op.kernel << " nothing denoised";
            }
        }
}

TEST_F(NlmDenoise, InteriorPixelsMatchTheReferenceOnALargerPicture)
{
    // 56 x 40: most pixels take the unclipped path, eight rows at a time.
    const CPicture src = NoisyPicture(56, 40);
    const std::pair<const SDenoiser &, SSetting> cases[] = {
        {kLumHD, {0.1f, 5.0f / 9.0f, 1.0f, 100.0f}},
        {kLumUHD, {0.1f, 0.0f, -1.0f, 100.0f}},
        {kLumIter, {0.1f, 0.4f, 1.0f, 90.0f}},
        {kColour, {0.1f, 0.3f, 1.0f, 100.0f}},
    };
    for (const auto &[op, setting] : cases) {
        settings(op, setting);
        EXPECT_TRUE(matches(op, run(op.kernel, src), src)) << op.kernel;
    }
}

// The iterated operator compares 5-pixel patches at every quality, here in a
// window of radius 10, and reads neither its curve nor its layer from the
// rows the other luminance operators use.
TEST_F(NlmDenoise, IteratedOperatorKeepsTheSmallPatch)
{
    const CPicture src = NoisyPicture(23, 17);
    settings(kLumIter, {0.15f, 1.0f, 1.0f, 100.0f});
    SetCurve(&m_params, 2, 0.0f);
    const CPicture dst = run(kLumIter.kernel, src);
    EXPECT_TRUE(MatchesNlmLumReference(dst, src, m_params, kLumIter.shape));
    SNlmShape hdPatch = kLumIter.shape;
    hdPatch.tables = kNlmHDTables;
    EXPECT_FALSE(MatchesNlmLumReference(dst, src, m_params, hdPatch));
}

TEST_F(NlmDenoise, StrengthZeroAveragesOnlyExactMatches)
{
    // Noise has no two equal patches: every pixel keeps only its own weight.
    const CPicture noise = NoisePicture(21, 13, 5);
    for (const SDenoiser &op : kDenoisers) {
        settings(op, {0.0f, 0.4f, 1.0f, 100.0f});
        EXPECT_TRUE(run(op.kernel, noise) == NlmConvertedPicture(noise)) << op.kernel;
    }
    // Without blue in the luminance, a picture of flat red and green has equal
    // luminance patches everywhere: blue averages over the whole window.
    CPicture blueNoise = NoisePicture(19, 14, 11);
    blueNoise.fill([&](int x, int y, int c) { return c == 2 ? blueNoise.at(x, y, 2) : uint16_t(20000 + 9000 * c); });
    for (const SDenoiser &op : {kLumHD, kLumUHD, kLumIter}) {
        settings(op, {0.0f, 0.3f, 1.0f, 100.0f});
        m_params.lumb = 0.0f;
        const CPicture dst = run(op.kernel, blueNoise);
        EXPECT_TRUE(MatchesNlmLumReference(dst, blueNoise, m_params, op.shape)) << op.kernel;
        int blueChanged = 0;
        for (int y = 0; y < blueNoise.height; ++y)
            for (int x = 0; x < blueNoise.width; ++x) {
                ASSERT_EQ(dst.at(x, y, 0), NlmConverted(20000)) << op.kernel;
                ASSERT_EQ(dst.at(x, y, 1), NlmConverted(29000)) << op.kernel;
                blueChanged += std::abs(dst.at(x, y, 2) - blueNoise.at(x, y, 2)) > 1000;
            }
        EXPECT_GT(blueChanged, blueNoise.width * blueNoise.height / 2) << op.kernel;
    }
}

TEST_F(NlmDenoise, AnIsolatedPatchKeepsItsValue)
{
    // One pixel far from all others: its patch, and the patches that hold it,
    // match no other patch, so they keep their own weight of 1 alone; the
    // flat rest averages equal values.
    CPicture src = FlatPicture(17, 13, 20001, 30000, 25000);
    for (int c = 0; c < 3; ++c)
        src.at(8, 6, c) = 60000;
    for (const SDenoiser &op : kDenoisers) {
        settings(op, {0.2f, 0.5f, 1.0f, 100.0f});
        EXPECT_TRUE(run(op.kernel, src) == NlmConvertedPicture(src)) << op.kernel;
    }
}

TEST_F(NlmDenoise, ColourChannelsAreWeightedSeparately)
{
    // Red is flat, green noisy: red averages equal values over the whole
    // window and stays exactly, green only over its matching patches.
    CPicture src = NoisePicture(20, 14, 3);
    src.fill([&](int x, int y, int c) {
        return c == 0 ? uint16_t(30001) : (c == 1 ? uint16_t(20000 + src.at(x, y, 1) / 8) : uint16_t(40000));
    });
    settings(kColour, {0.05f, 0.3f, 1.0f, 100.0f});
    const CPicture dst = run(kColour.kernel, src);
    EXPECT_TRUE(MatchesNlmColourReference(dst, src, m_params, kColour.shape));
    int greenChanged = 0;
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) {
            ASSERT_EQ(dst.at(x, y, 0), NlmConverted(30001)) << x << "," << y;
            ASSERT_EQ(dst.at(x, y, 2), NlmConverted(40000)) << x << "," << y;
            greenChanged += std::abs(dst.at(x, y, 1) - src.at(x, y, 1)) > 1;
        }
    EXPECT_GT(greenChanged, 0);
    // The luminance operator weighs all channels by one patch: the same green
    // noise moves the flat red nowhere, but weighs green differently.
    settings(kLumHD, {0.05f, 0.3f, 1.0f, 100.0f});
    EXPECT_FALSE(run(kLumHD.kernel, src) == dst);
}

TEST_F(NlmDenoise, QualityOutsideItsRangeStaysInsideTheTables)
{
    const CPicture src = NoisyPicture(17, 13);
    for (const SDenoiser &op : kDenoisers)
        for (float q : {-3.0f, 7.0f, std::numeric_limits<float>::quiet_NaN()}) {
            settings(op, {0.2f, q, 1.0f, 100.0f});
            CPicture dst(17, 13);
            ASSERT_EQ(RunOperator(op.kernel, src, dst, m_params), 0) << op.kernel << " " << q;
            EXPECT_TRUE(matches(op, dst, src)) << op.kernel << " " << q;
        }
}

TEST_F(NlmDenoise, LuminanceWeightsAboveOneStayInsideTheTables)
{
    const CPicture flat = FlatPicture(17, 15, 60000, 50000, 10);
    const CPicture src = NoisyPicture(17, 15);
    for (const SDenoiser &op : kDenoisers) {
        settings(op, {0.3f, 1.0f, -1.0f, 100.0f});
        m_params.lumr = m_params.lumg = m_params.lumb = 0.5f;
        EXPECT_TRUE(run(op.kernel, flat) == NlmConvertedPicture(flat)) << op.kernel;
        EXPECT_TRUE(matches(op, run(op.kernel, src), src)) << op.kernel;
    }
}

TEST_F(NlmDenoise, FullTaskInPlaceEqualsOutOfPlace)
{
    const CPicture src = NoisyPicture(31, 19);
    for (const SDenoiser &op : kDenoisers) {
        settings(op, {0.3f, 0.3f, 1.0f, 70.0f});
        m_params.p[op.shape.layerRow][0] = 5.0f;
        const CPicture dst = run(op.kernel, src);
        CPicture picture = src;
        settings(op, {0.3f, 0.3f, 1.0f, 70.0f});
        m_params.p[op.shape.layerRow][0] = 5.0f;
        ASSERT_EQ(RunOperatorInPlace(op.kernel, picture, m_params), 0) << op.kernel;
        EXPECT_TRUE(picture == dst) << op.kernel;
        EXPECT_FALSE(dst == NlmConvertedPicture(src)) << op.kernel;
    }
}

// A region shape over the left half (the set the sharpening tests use) in
// each operator's geometry row: pixels outside are written as the float copy
// holds them, pixels inside are denoised.
TEST_F(NlmDenoise, PixelsOutsideTheRegionKeepTheirValue)
{
    const CPicture src = NoisyPicture(40, 10);
    const std::pair<const SDenoiser &, int> cases[] = {{kLumHD, 4}, {kLumUHD, 4}, {kLumIter, 5}, {kColour, 4}};
    for (const auto &[op, geometryRow] : cases) {
        settings(op, {0.3f, 0.3f, 1.0f, 100.0f});
        OpenCLManager::getInstance()->SetGeometryToParams(&m_params, geometryRow, 0, 1.0f, 0.1f, 0.3f, 1.0f, 0.5f,
                                                          1.0f, 0.15f, 0.5f);
        const CPicture dst = run(op.kernel, src);
        ASSERT_NE(m_params.geometry_needed, 0) << op.kernel;
        int changedInside = 0;
        for (int y = 0; y < 10; ++y) {
            for (int x = 20; x < 40; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(dst.at(x, y, c), NlmConverted(src.at(x, y, c))) << op.kernel << " " << x << "," << y;
            changedInside += dst.at(6, y, 0) != NlmConverted(src.at(6, y, 0));
        }
        EXPECT_GT(changedInside, 0) << op.kernel;
    }
}

// ---- Progress ------------------------------------------------------------------

// Column blocks with two threads: HD one per 128 columns, UHD and the
// iterated operator five times as many, but a picture narrower than 128
// columns is one block for all three; every block reports (b + 1) / B.
TEST_F(NlmDenoise, ReportsProgressAfterEveryColumnBlock)
{
    MP_UI_SetIdealThreadCount(2);
    struct SCase
    {
        const SDenoiser &op;
        int width;
        int blocks;
    };
    const SCase cases[] = {
        {kLumHD, 127, 1},  {kLumHD, 64 * 2 * 3 + 10, 3},   {kLumUHD, 127, 1}, {kLumUHD, 3, 1},
        {kLumUHD, 128, 5}, {kLumUHD, 64 * 2 * 3 + 10, 15}, {kLumIter, 100, 1}, {kLumIter, 64 * 2 * 2, 10},
    };
    for (const SCase &k : cases) {
        settings(k.op, {0.5f, 0.0f, 1.0f, 100.0f});
        const std::vector<float> progress = NlmProgressOf(k.op.kernel, PhotoLikePicture(k.width, 3), m_params);
        ASSERT_EQ(progress.size(), static_cast<size_t>(k.blocks)) << k.op.kernel << " " << k.width;
        for (int b = 0; b < k.blocks; ++b)
            EXPECT_FLOAT_EQ(progress[b], 0.5f + (static_cast<float>(b + 1) / static_cast<float>(k.blocks)) * 0.25f)
                << k.op.kernel << " " << k.width << " block " << b;
    }
}

// Nine row blocks of 16 rows on one thread: the cheap qualities (index up to
// 4) report after blocks 0, 4 and 8 only, the others after every block.
TEST_F(NlmDenoise, ColourReportsProgressByQuality)
{
    MP_UI_SetIdealThreadCount(1);
    const CPicture src = PhotoLikePicture(6, 144);
    struct
    {
        float quality;
        std::vector<int> ends;
    } cases[] = {
        {0.0f, {16, 80, 144}},
        {0.45f, {16, 80, 144}},
        {0.56f, {16, 32, 48, 64, 80, 96, 112, 128, 144}},
    };
    for (const auto &k : cases) {
        settings(kColour, {0.5f, k.quality, 1.0f, 100.0f});
        const std::vector<float> progress = NlmProgressOf(kColour.kernel, src, m_params);
        ASSERT_EQ(progress.size(), k.ends.size()) << k.quality;
        for (size_t i = 0; i < k.ends.size(); ++i)
            EXPECT_FLOAT_EQ(progress[i], 0.5f + (static_cast<float>(k.ends[i]) / 144.0f) * 0.25f) << k.quality;
    }
}

// ---- Masked luminance denoising ------------------------------------------------

TEST(MaskDeNoiseLumHDBlend, FixedPointRule)
{
    struct SCase
    {
        uint16_t source, denoised, mask;
        float gain;
        uint16_t expected;
    };
    const SCase cases[] = {
        {30000, 20000, 0, 1.0f, 30000},       // mask 0: the source
        {30000, 20000, 65535, 1.0f, 20000},   // k = 16383, the floor shift reaches the denoised value
        {20000, 30000, 65535, 1.0f, 29999},   // upwards it stops a level short
        {30000, 20000, 32768, 1.0f, 25000},   // k = 8192: half way
        {30000, 20000, 65535, 1.375f, 16250}, // strength 0.5: k = 22527, beyond the denoised value
        {1000, 0, 65535, 1.75f, 0},           // clamped at 0
        {60000, 65000, 65535, 1.75f, 65535},  // clamped at 65535
        {30000, 40000, 65535, 100.0f, 65535}, // a huge gain stays in 64-bit products
    };
    for (const SCase &k : cases)
        for (uint16_t v : NlmMaskBlendPixel(MP_TaskBlend_calcPixelMaskDeNoiseLumHD, k.source, k.denoised, k.mask,
                                            k.gain))
            EXPECT_EQ(v, k.expected) << k.source << " " << k.denoised << " " << k.mask << " " << k.gain;
}

class MaskDeNoiseLumHD : public COperatorTest
{
protected:
    void settings(float strength, float blur = 0.1f, float invert = 0.0f, float show = 0.0f)
    {
        SetNlmMaskedRows(&m_params, strength, blur, invert, show);
    }
};

TEST_F(MaskDeNoiseLumHD, FlatSourceHasNoMaskAndStays)
{
    // lo = hi: the mask is 0 everywhere and the destination is the source
    // itself, not its float conversion.
    const CPicture src = FlatPicture(20, 12, 40001, 1, 65535);
    for (float strength : {0.5f, 1.0f}) {
        settings(strength);
        EXPECT_TRUE(run(kMasked, src) == src) << strength;
    }
}

// Each pixel moves from the source towards the luminance denoiser's result by
// the share its mask gives, at most 0.75 s + 1 of the way: beyond it where the
// mask is full, clamped to 0..65535.
TEST_F(MaskDeNoiseLumHD, MovesEachPixelTowardsTheLuminanceDenoiser)
{
    const CPicture src = NoisyPicture(40, 30);
    for (float strength : {0.2f, 0.8f}) {
        settings(strength);
        const CPicture dst = run(kMasked, src);

        // The luminance denoiser with the same rows: the curve in row 2, the
        // layer in row 3, no region shapes in row 4.
        const MP_Params masked = m_params;
        std::copy(std::begin(masked.p[7]), std::end(masked.p[7]), m_params.p[2]);
        std::copy(std::begin(masked.p[8]), std::end(masked.p[8]), m_params.p[3]);
        std::fill(std::begin(m_params.p[4]), std::end(m_params.p[4]), 0.0f);
        const CPicture denoised = run(kLumHD.kernel, src);

        const SNlmMaskedMoves moves = NlmMaskedMoves(src, denoised, dst, 0.75 * strength + 1.0);
        EXPECT_TRUE(moves.withinReach) << strength << " value " << moves.firstOutside;
        EXPECT_GT(moves.moved, 0) << strength;
        EXPECT_GT(moves.beyond, 0) << strength << ": the gain goes beyond the denoised copy";
    }
}

TEST_F(MaskDeNoiseLumHD, BlurInvertAndShowSwitches)
{
    const CPicture src = NoisyPicture(30, 20);
    const auto runWith = [&](float blur, float invert, float show) {
        settings(0.5f, blur, invert, show);
        return run(kMasked, src);
    };
    // Blur radius B = 50 p: below 1 no smoothing; the radius is spread over
    // the passes, so B 1.5 (two passes) blurs as far as B 1 (one), B 2.5 further.
    // Invert from trunc(p + 0.4) = 1 on; show from trunc(16384 p) = 3 on.
    struct SCase
    {
        float blur, invert, show;
        float blurAlike; // the blur of the run it equals or differs from
        bool same;
    };
    const SCase cases[] = {
        {0.019f, 0.0f, 0.0f, 0.0f, true},         {1.0f / 50.0f, 0.0f, 0.0f, 0.0f, false},
        {0.03f, 0.0f, 0.0f, 1.0f / 50.0f, true},  {0.05f, 0.0f, 0.0f, 1.0f / 50.0f, false},
        {0.1f, 0.59f, 0.0f, 0.1f, true},          {0.1f, 0.6f, 0.0f, 0.1f, false},
        {0.1f, 0.0f, 2.0f / 16384.0f, 0.1f, true}, {0.1f, 0.0f, 3.0f / 16384.0f, 0.1f, false},
    };
    for (const SCase &k : cases)
        EXPECT_EQ(runWith(k.blur, k.invert, k.show) == runWith(k.blurAlike, 0.0f, 0.0f), k.same)
            << "blur " << k.blur << " invert " << k.invert << " show " << k.show;
    // Full show paints the grey mask into every channel.
    const CPicture shown = runWith(0.1f, 0.0f, 1.0f);
    for (size_t i = 0; i < shown.pixels.size(); i += 3) {
        ASSERT_EQ(shown.pixels[i], shown.pixels[i + 1]) << i / 3;
        ASSERT_EQ(shown.pixels[i + 1], shown.pixels[i + 2]) << i / 3;
    }
}

// The mask is had after the denoising stage: a refused mask buffer must
// leave the destination as it was.
TEST_F(MaskDeNoiseLumHD, MaskBufferFailureLeavesDestinationUntouched)
{
    CPicture dst = FlatPicture(16, 8, 1, 2, 3);
    settings(0.5f);
    EXPECT_EQ(RunWithMaskBufferRefused(kMasked, NoisyPicture(16, 8), dst, m_params), -1);
    EXPECT_TRUE(dst == FlatPicture(16, 8, 1, 2, 3));
}

} // namespace
