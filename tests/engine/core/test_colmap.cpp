/*
 * Checks the colour map, which turns each pixel into channel proportions and blurs them, and the
 * mask stages that an operator runs row by row. In the chain the map weights the luminance
 * picture, the luminance gives a detail mask, the mask is stretched and inverted, and finally it
 * is faded into the output; each stage reads what the one before it wrote. The stages share a
 * parameter block that points into vectors of the fixture, and they also depend on engine-wide
 * settings and a shared table, which the fixtures put back. Expected values come from worked
 * numbers or from plain one-pixel formulas.
 */
#include "engine/core/MP_calccl_colmap.h"

#include "engine/core/MP_calc_blur.h"
#include "engine/core/MP_calc_powlanes.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_params.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"

#include "tests/support/testpicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using testsupport::CEngineStateGuard;
using testsupport::CPicture;

// The seed is a by-value parameter that advances with every channel value, so equal arguments give
// equal pictures. The upper 16 bits of the generator state are used because the low bits of such a
// generator repeat after short periods.
CPicture randomPicture(int w, int h, uint32_t seed)
{
    CPicture picture(w, h);
    picture.fill([&](int, int, int) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<uint16_t>(seed >> 16);
    });
    return picture;
}

// Restores the settings the colour map and the mask stages read.
class ColourMapSettings : public ::testing::Test
{
protected:
    void TearDown() override
    {
        MP_UI_SetAdaptiveLumPerPixelMode(m_mode);
        MP_UI_SetPanoramaMode(m_panorama);
        MP_SetAllocationRefusal(nullptr);
    }

    // Read while the fixture is constructed, before SetUp or the test body can change the
    // settings; TearDown writes these values back.
    int m_mode = MP_UI_GetAdaptiveLumPerPixelMode();
    int m_panorama = MP_UI_GetPanoramaMode();
    CEngineStateGuard m_state;
};

// --- colour map ---------------------------------------------------------------

TEST(ColourMap, PixelProportionsForEachExponent)
{
    struct Case
    {
        int exponent;
        uint16_t rgb[3];
        uint16_t expected[3];
    };
    // The figures agree with each channel taken as a fraction, raised by about 0.001, put to the
    // exponent and divided by the sum of the three, times 32,767. Pure red at exponent 1: 1.001 /
    // 1.003 gives 32,701 and 0.001 / 1.003 gives 32. The small offset also gives black a defined
    // result, 32,767 / 3 = 10,922 for each channel, where plain proportions would divide zero by
    // zero.
    const std::vector<Case> cases = {
        {1, {65535, 0, 0}, {32701, 32, 32}},
        {1, {0, 0, 0}, {10922, 10922, 10922}},
        {1, {65535, 65535, 65535}, {10922, 10922, 10922}},
        {2, {0, 65535, 0}, {0, 32766, 0}},
        {1, {65535, 32768, 16384}, {18710, 9364, 4691}},
        {2, {65535, 32768, 16384}, {24948, 6249, 1568}},
        {3, {65535, 32768, 16384}, {28714, 3600, 452}},
        {4, {65535, 32768, 16384}, {30717, 1927, 121}},
    };
    for (const Case &c : cases) {
        uint16_t map[3] = {};
        MP_ColourMapPixel(c.rgb, c.exponent, map);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(map[i], c.expected[i]) << "exponent " << c.exponent << ", channel " << i << " of ("
                                             << c.rgb[0] << ", " << c.rgb[1] << ", " << c.rgb[2] << ")";
    }
}

TEST(ColourMap, ChannelsNeverSumAboveTheScale)
{
    const CPicture picture = randomPicture(64, 64, 7);
    for (int exponent = 1; exponent <= 4; ++exponent) {
        for (int i = 0; i < 64 * 64; ++i) {
            uint16_t map[3];
            MP_ColourMapPixel(picture.data() + 3 * i, exponent, map);
            // The luminance stage uses the three values as weights and shifts by 15. With a sum of
            // at most 32,767 its result is at most 32,767 * 65,535 >> 15 = 65,533, so it fits 16
            // bits without a cut.
            ASSERT_LE(map[0] + map[1] + map[2], 32767) << "exponent " << exponent << ", pixel " << i;
        }
    }
}

using ColourMapBuild = ColourMapSettings;

TEST_F(ColourMapBuild, ModesWithoutAnExponentBitMakeNoMap)
{
    const CPicture picture = randomPicture(20, 10, 3);
    // The exponent bits are 0x100 to 0x800. -1 has all of them set and still makes no map, so a
    // negative mode has to be ruled out before the bits are tested. 0x30E0 combines only radius
    // and pass bits.
    for (int mode : {0, -1, 0x20, 0x80, 0x1000, 0x2000, 0x30E0}) {
        EXPECT_FALSE(MP_IsColourMapMode(mode)) << mode;
        MP_UI_SetAdaptiveLumPerPixelMode(mode);
        // The fill of 4321 makes a write visible: a mode without a map returns 0, like a success,
        // and leaves the buffer as it was. A caller must ask MP_IsColourMapMode before using the
        // contents.
        CPicture map(20, 10, 4321);
        EXPECT_EQ(MP_calcTMcalcColmap(picture.data(), map.data(), 20, 10, 6, 6, 1.0f), 0) << mode;
        EXPECT_EQ(map, CPicture(20, 10, 4321)) << "mode " << mode << " wrote the map";
    }
    for (int mode : {0x100, 0x300, 0x1840, 0x800})
        EXPECT_TRUE(MP_IsColourMapMode(mode)) << mode;
}

// The map equals the per-pixel proportions of the highest exponent bit,
// blurred with the radius and passes the other bits choose. The picture is
// 100 x 60, so min(width, height) = 60.
TEST_F(ColourMapBuild, BitsChooseExponentPassesAndRadius)
{
    const CPicture picture = randomPicture(100, 60, 11);
    struct Case
    {
        int mode;
        float scale;
        int exponent;
        int radius;
        int passes;
    };
    // 0x100, 0x200, 0x400 and 0x800 select exponents 1 to 4. The radius is 0.2 of the shorter
    // side, 0.05 with 0x1000 and 0.1 with 0x2000, times the scale and truncated. One pass is the
    // default, 0x40 makes three and 0x80 four. 0x3280 thus reads as exponent 2, 60 * 0.1 = 6 and
    // four passes.
    const std::vector<Case> cases = {
        {0x100, 1.0f, 1, 12, 1},    // 60 * 0.2
        {0x300, 1.0f, 2, 12, 1},    // the later exponent bit overwrites the earlier
        {0xF00, 1.0f, 4, 12, 1},
        {0x140, 1.0f, 1, 12, 3},
        {0x1460, 1.0f, 3, 3, 3},    // 60 * 0.05; 0x40 wins over 0x20
        {0x3280, 1.0f, 2, 6, 4},    // 0x2000 wins: 60 * 0.1
        {0x100, 0.1f, 1, 1, 1},     // trunc(1.2)
        {0x1880, 0.25f, 4, 4, 4},   // trunc(0.75) = 0: at least one per pass
        {0x100, 0.0f, 1, 1, 1},
    };
    for (const Case &c : cases) {
        CPicture expected(100, 60);
        for (int i = 0; i < 100 * 60; ++i)
            MP_ColourMapPixel(picture.data() + 3 * i, c.exponent, expected.data() + 3 * i);
        // Blurs the expected picture in place with the engine's own blur, so the test pins the
        // choice of exponent, radius and passes and not the blur itself. The same blur on both
        // sides allows an exact comparison.
        ASSERT_EQ(MP_MT_BlurUnsignedShort3BufferKernelSize(c.radius, c.passes, 100, 60, expected.data(),
                                                           expected.data(), 6, 6),
                  0);

        MP_UI_SetAdaptiveLumPerPixelMode(c.mode);
        CPicture map(100, 60);
        ASSERT_EQ(MP_calcTMcalcColmap(picture.data(), map.data(), 100, 60, 6, 6, c.scale), 0);
        EXPECT_TRUE(map == expected) << "mode 0x" << std::hex << c.mode << std::dec << ", scale " << c.scale;
    }
}

// Through the blur a constant map stays near its value (the fixed-point mean
// truncates a little).
TEST_F(ColourMapBuild, PureRedGivesARedMap)
{
    MP_UI_SetAdaptiveLumPerPixelMode(0x100);
    CPicture red(16, 12);
    red.fill([](int, int, int c) { return static_cast<uint16_t>(c == 0 ? 65535 : 0); });
    CPicture map(16, 12);
    ASSERT_EQ(MP_calcTMcalcColmap(red.data(), map.data(), 16, 12, 6, 6, 1.0f), 0);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            // 164 is half a percent of 32,701. The other channels need no such margin, since
            // truncation can only lower them below 32.
            EXPECT_NEAR(map.at(x, y, 0), 32701, 164) << x << ", " << y;
            EXPECT_LE(map.at(x, y, 1), 32);
        }
}

TEST_F(ColourMapBuild, SameMapForEveryThreadCount)
{
    // Exponent 2 with three passes; 61 * 0.05 * 0.5 truncates to 1 and is raised to 3, one for
    // each pass. The 61 rows divide evenly by neither 3 nor 8, so the parts differ in size.
    MP_UI_SetAdaptiveLumPerPixelMode(0x1240);
    const CPicture picture = randomPicture(97, 61, 5);
    MP_UI_SetIdealThreadCount(1);
    CPicture reference(97, 61);
    ASSERT_EQ(MP_calcTMcalcColmap(picture.data(), reference.data(), 97, 61, 6, 6, 0.5f), 0);
    for (int threads : {3, 8}) {
        MP_UI_SetIdealThreadCount(threads);
        CPicture map(97, 61);
        ASSERT_EQ(MP_calcTMcalcColmap(picture.data(), map.data(), 97, 61, 6, 6, 0.5f), 0);
        EXPECT_TRUE(map == reference) << threads << " threads";
    }
}

TEST_F(ColourMapBuild, BadSizesBuffersAndMemory)
{
    MP_UI_SetAdaptiveLumPerPixelMode(0x100);
    const CPicture picture = randomPicture(8, 8, 1);
    CPicture map(8, 8, 99);
    // Bad sizes give -99 and missing buffers -1, and neither touches the map.
    EXPECT_EQ(MP_calcTMcalcColmap(picture.data(), map.data(), 0, 8, 6, 6, 1.0f), -99);
    EXPECT_EQ(MP_calcTMcalcColmap(picture.data(), map.data(), 8, -1, 6, 6, 1.0f), -99);
    EXPECT_EQ(MP_calcTMcalcColmap(nullptr, map.data(), 8, 8, 6, 6, 1.0f), -1);
    EXPECT_EQ(MP_calcTMcalcColmap(picture.data(), nullptr, 8, 8, 6, 6, 1.0f), -1);
    EXPECT_EQ(map, CPicture(8, 8, 99));

    // Blur buffers kept from earlier calls would let the blur succeed without a new allocation, so
    // they are released before everything is refused. The map is not compared after this failure.
    MP_ReleaseBlurBuffers();
    MP_SetAllocationRefusal([](size_t) { return true; });
    EXPECT_EQ(MP_calcTMcalcColmap(picture.data(), map.data(), 8, 8, 6, 6, 1.0f), -1);
}

// --- mask stages --------------------------------------------------------------

class MaskStage : public ColourMapSettings
{
protected:
    // Weights of 0.25, 0.5 and 0.25 become exactly 4,096, 8,192 and 4,096 in 14-bit fixed point,
    // so expected luminances have no rounding of the weights. The shared table is saved here
    // because some tests overwrite it.
    void SetUp() override
    {
        MP_ClearParams(m_params.get());
        m_params->lumr = 0.25f;
        m_params->lumg = 0.5f;
        m_params->lumb = 0.25f;
        m_curve.assign(MP_temp2_table, MP_temp2_table + MP_TABLE_SIZE);
        MP_UI_SetPanoramaMode(0);
    }
    // Hides the base version, so it has to call it; otherwise the mode, the panorama setting and
    // the allocation refusal would leak into later tests.
    void TearDown() override
    {
        std::copy(m_curve.begin(), m_curve.end(), MP_temp2_table);
        ColourMapSettings::TearDown();
    }

    // A block for a w x h operator picture with its own luminance picture and
    // mask.
    STaskParamsV block(int w, int h)
    {
        m_lum.assign(static_cast<size_t>(w) * h, 0);
        m_mask.assign(static_cast<size_t>(w) * h, 0);
        STaskParamsV b;
        b.width = w;
        b.height = h;
        b.luminance = m_lum.data();
        b.mask = m_mask.data();
        b.min_list = m_minList;
        b.max_list = m_maxList;
        return b;
    }

    // Takes the block by reference because stages write results back into it: after MP_StretchMask
    // the tests read mask_min and mask_max from the same block. It has to outlive the returned
    // parameters.
    TaskFuncParams params(STaskParamsV &b) { return MP_MakeTaskParams(&b, m_params.get()); }

    // The detail mask of a luminance picture.
    std::vector<uint16_t> detail(const std::vector<uint16_t> &lum, int w, int h, float softness, float weight,
                                 float polarity)
    {
        STaskParamsV b = block(w, h);
        // Replaces the zeros that block() put there, then takes the pointer again in case the
        // assignment moved the storage. The result is returned as a copy, so the next call may
        // reuse m_mask.
        m_lum = lum;
        b.luminance = m_lum.data();
        b.detail_value = softness;
        b.tone_bias = weight;
        b.mask_gain = polarity;
        MP_RunRowStage(MP_TaskPreDetf323x3_calcPixelMask, params(b), h);
        return m_mask;
    }

    std::unique_ptr<MP_Params> m_params = std::make_unique<MP_Params>();
    std::vector<float> m_curve;
    std::vector<uint16_t> m_lum;
    std::vector<uint16_t> m_mask;
    int m_minList[MP_MASK_MAX_PARTS] = {};
    int m_maxList[MP_MASK_MAX_PARTS] = {};
};

TEST_F(MaskStage, LuminanceFromTheColourMapOrTheFixedWeights)
{
    CPicture source(3, 2);
    source.fill([](int, int, int c) { return static_cast<uint16_t>(c == 0 ? 40000 : (c == 1 ? 20000 : 8000)); });
    CPicture map(3, 2);
    // The weights add up to 32,767. Red alone contributes 16,384 * 40,000, and the whole sum
    // 884,728,000 >> 15 is 26,999, well apart from the 22,000 of the fixed weights.
    map.fill([](int, int, int c) { return static_cast<uint16_t>(c == 0 ? 16384 : (c == 1 ? 8192 : 8191)); });

    struct Case
    {
        int mode;
        bool withMap;
        uint16_t expected;
    };
    const std::vector<Case> cases = {
        {0x100, true, 26999},   // (16384 R + 8192 G + 8191 B) >> 15
        {0x100, false, 22000},  // (4096 R + 8192 G + 4096 B) >> 14
        {0, true, 22000},
        {0x40, true, 22000},    // pass bits only: no map, whatever the buffer holds
        {0x1020, true, 22000},
    };
    for (const Case &c : cases) {
        MP_UI_SetAdaptiveLumPerPixelMode(c.mode);
        STaskParamsV b = block(3, 2);
        b.SetPictures(3, 2, source.data(), nullptr, 6, 6);
        // Both conditions are needed: a mode with an exponent bit and a map pointer. If either is
        // missing, the stage falls back to the fixed weights, so a stale map left in the block
        // does no harm to the expected value.
        b.colour_map = c.withMap ? map.data() : nullptr;
        MP_RunRowStage(MP_TaskPreLumPic_calcPixelMask, params(b), 2);
        EXPECT_EQ(m_lum, std::vector<uint16_t>(6, c.expected)) << "mode 0x" << std::hex << c.mode;
    }
}

// A flat picture has no spread: the mask is the floor b^p * 65,535 plus the
// brightness term. b = 1e-4 and p = 0.8 at softness 0 (41), b = 1e-6 and
// p = 0.001 at softness 1 (64,635).
TEST_F(MaskStage, FlatLuminanceGivesTheFloorPlusTheBrightnessTerm)
{
    struct Case
    {
        float softness;
        float weight;
        float polarity;
        uint16_t lum;
        uint16_t expected;
    };
    const std::vector<Case> cases = {
        {0.0f, 0.0f, 1.0f, 20000, 41},
        {1.0f, 0.0f, 1.0f, 20000, 64635},
        {0.0f, 0.5f, 1.0f, 50000, 41 + 17232},    // 0.5 * 2 * (50000 - 32768)
        {0.0f, 0.5f, 1.0f, 20000, 41},            // darker than mid-grey: nothing added
        {0.0f, -0.5f, 1.0f, 10000, 41 + 22767},   // -0.5 * -(65534 - 2 * 10000)
        {0.0f, -0.5f, 1.0f, 50000, 41},           // brighter than mid-grey: nothing added
        {0.0f, 1.0f, 1.0f, 65535, 65535},          // capped
        {0.0f, 0.0f, -1.0f, 20000, 65535 - 41},   // inverted polarity
        {-3.0f, 0.0f, 1.0f, 20000, 41},           // softness below 0 counts as 0
    };
    for (const Case &c : cases) {
        // A 5 x 4 picture has edge and inner columns, which are worked out differently, and both
        // must arrive at the same floor when there is no spread.
        const std::vector<uint16_t> mask =
            detail(std::vector<uint16_t>(5 * 4, c.lum), 5, 4, c.softness, c.weight, c.polarity);
        EXPECT_EQ(mask, std::vector<uint16_t>(5 * 4, c.expected))
            << "softness " << c.softness << ", weight " << c.weight << ", polarity " << c.polarity << ", lum "
            << c.lum;
    }
}

// Only the last column is bright. Without panorama the first column sees a
// flat neighbourhood; in panorama mode it sees the last column beside it.
// The inner columns are the same either way.
TEST_F(MaskStage, EdgeColumnsLeaveOutOrWrapTheirNeighbours)
{
    constexpr int w = 6;
    constexpr int h = 4;
    std::vector<uint16_t> lum(w * h, 1000);
    for (int y = 0; y < h; ++y)
        lum[static_cast<size_t>(y) * w + (w - 1)] = 60000;

    MP_UI_SetPanoramaMode(0);
    const std::vector<uint16_t> plain = detail(lum, w, h, 0.5f, 0.0f, 1.0f);
    MP_UI_SetPanoramaMode(1);
    const std::vector<uint16_t> wrapped = detail(lum, w, h, 0.5f, 0.0f, 1.0f);

    const uint16_t flat = detail(std::vector<uint16_t>(w * h, 1000), w, h, 0.5f, 0.0f, 1.0f)[0];
    for (int y = 0; y < h; ++y) {
        const size_t row = static_cast<size_t>(y) * w;
        EXPECT_EQ(plain[row], flat) << "row " << y;
        EXPECT_GT(wrapped[row], flat + 1000) << "row " << y;
        // Columns 1 to w - 2 have both neighbours inside the picture, so wrapping cannot affect
        // them, even though column w - 2 does see the bright column.
        for (int x = 1; x < w - 1; ++x)
            EXPECT_EQ(plain[row + x], wrapped[row + x]) << x << ", " << y;
    }
}

// Inner columns repeat the edge row beyond the picture: row 0 of A B B ...
// sees the rows A A B, exactly as row 1 of A A B ... does.
TEST_F(MaskStage, RowsBeyondThePictureRepeatTheEdgeRow)
{
    constexpr int w = 7;
    constexpr int h = 5;
    std::vector<uint16_t> first(w * h);
    std::vector<uint16_t> second(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint16_t a = static_cast<uint16_t>(3000 + 7000 * x);
            const uint16_t b = static_cast<uint16_t>(50000 - 4000 * x);
            first[static_cast<size_t>(y * w + x)] = y == 0 ? a : b;
            second[static_cast<size_t>(y * w + x)] = y <= 1 ? a : b;
        }
    const std::vector<uint16_t> top = detail(first, w, h, 0.3f, 0.2f, 1.0f);
    const std::vector<uint16_t> below = detail(second, w, h, 0.3f, 0.2f, 1.0f);
    // The outer columns are left out because outside panorama mode they drop the missing row
    // instead of repeating it, so there the two pictures need not agree.
    for (int x = 1; x < w - 1; ++x)
        EXPECT_EQ(top[static_cast<size_t>(x)], below[static_cast<size_t>(w + x)]) << "column " << x;
}

TEST_F(MaskStage, StretchMapsTheNonZeroRangeOntoTheFullScale)
{
    struct Case
    {
        const char *what;
        std::vector<uint16_t> mask;
        std::vector<uint16_t> expected;
        int lo;
        int hi;
    };
    // One value per row, so that with several threads the minimum and the
    // maximum come from different parts.
    const std::vector<Case> cases = {
        {"zero mask", {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 65535, 0},
        {"range", {0, 1000, 5000, 9000, 1000}, {0, 0, 32764, 65532, 0}, 1000, 9000},
        {"one value", {0, 700, 700, 0, 700}, {0, 0, 0, 0, 0}, 700, 700},
    };
    for (int threads : {1, 8}) {
        MP_UI_SetIdealThreadCount(threads);
        for (const Case &c : cases) {
            const int h = static_cast<int>(c.mask.size());
            STaskParamsV b = block(1, h);
            m_mask = c.mask;
            // The block still holds the pointer from before the assignment above, which may have
            // given the vector new storage.
            b.mask = m_mask.data();
            MP_StretchMask(params(b), h);
            EXPECT_EQ(m_mask, c.expected) << c.what << ", " << threads << " threads";
            EXPECT_EQ(b.mask_min, c.lo) << c.what;
            EXPECT_EQ(b.mask_max, c.hi) << c.what;
        }
    }
}

// An empty range or one above the maximum: hi becomes lo + 1, results above
// the scale are cut.
TEST_F(MaskStage, NormalisationOfDegenerateRanges)
{
    STaskParamsV b = block(4, 1);
    m_mask = {499, 500, 501, 502};
    b.mask = m_mask.data();
    // The upper end becomes 501, a range of one level. 501 gives 16,383 * 4 = 65,532, 502 would
    // give twice that and is cut to 65,535, and 499 is negative and becomes 0.
    b.mask_min = 500;
    b.mask_max = 400;
    MP_RunRowStage(MP_TaskPreDetNorm_calcPixelMask, params(b), 1);
    EXPECT_EQ(m_mask, (std::vector<uint16_t>{0, 0, 65532, 65535}));

    // Works on the mask the normalisation just left: 65,535 - 65,532 = 3.
    MP_RunRowStage(MP_TaskPreDetInvert_calcPixelMask, params(b), 1);
    EXPECT_EQ(m_mask, (std::vector<uint16_t>{65535, 65535, 3, 0}));
}

// The detail of one pixel in the one-pixel operations: the 3 x 3 spread
// about the mean (edge columns outside panorama mode leave out the missing
// neighbours), the soft power, the brightness term, the polarity.
uint16_t OnePixelDetail(const std::vector<uint16_t> &lum, int w, int h, int x, int y, float softness, float weight,
                        float polarity, bool panorama)
{
    constexpr int weights[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
    // The constant is 1 / 65,535, applied twice because the spread is squared. The test demands
    // equality on every pixel, so the order of the float operations here, the constants and the
    // truncations must not be rearranged.
    constexpr float c = 1.52590219e-05f;
    const float s = softness > 0.0f ? std::min(softness, 1.0f) : 0.0f;
    // The floor b falls from 1e-4 at softness 0 to 1e-6 at softness 1, while the exponent q falls
    // from 0.8 to 0.001. The small exponent lifts even weak spreads close to the full scale.
    const float b = ((1.0f - s) * 0.99f + 0.01f) * 0.0001f;
    const float q = 0.8f - 0.799f * std::sqrt(s);
    // Only the row is clamped; the column has to lie inside the picture already, which both
    // branches below see to.
    const auto at = [&](int cx, int cy) {
        return static_cast<int>(lum[static_cast<size_t>(std::clamp(cy, 0, h - 1)) * w + cx]);
    };
    float V;
    const bool edge = !panorama && (x == 0 || x == w - 1);
    // An edge column drops neighbours beyond the picture in both directions, rows too, whereas
    // inner columns repeat the edge row. A corner of a larger picture therefore has four values
    // with the weights 4, 2, 2 and 1, so the spread is divided by 9.
    if (edge) {
        int values[9], taken[9], count = 0, sum = 0, weightSum = 0;
        for (int dy = -1; dy <= 1; ++dy) {
            if (y + dy < 0 || y + dy >= h)
                continue;
            for (int dx = -1; dx <= 1; ++dx) {
                if (x + dx < 0 || x + dx >= w)
                    continue;
                values[count] = at(x + dx, y + dy);
                taken[count] = weights[dy + 1][dx + 1];
                sum += values[count++];
            }
        }
        // The mean is unweighted and divides by the number of values; the weights 1, 2 and 4 enter
        // only the squared differences, which is why count and weightSum are kept apart.
        const float mean = static_cast<float>(sum) / static_cast<float>(count);
        float spread = 0.0f;
        for (int k = 0; k < count; ++k) {
            const float d = mean - static_cast<float>(values[k]);
            spread += static_cast<float>(taken[k]) * d * d;
            weightSum += taken[k];
        }
        V = ((spread * c) * c) / static_cast<float>(weightSum);
    } else {
        // Adding w keeps the left column from becoming negative at x = 0. For a picture one pixel
        // wide in panorama mode all three columns are the pixel's own.
        const int columns[3] = {(x - 1 + w) % w, x, (x + 1) % w};
        int sum = 0;
        for (int dy = 0; dy < 3; ++dy)
            for (int dx = 0; dx < 3; ++dx)
                sum += at(columns[dx], y - 1 + dy);
        const float mean = static_cast<float>(sum) * 0.111111112f;
        float spread = 0.0f;
        for (int dy = 0; dy < 3; ++dy)
            for (int dx = 0; dx < 3; ++dx) {
                const float d = mean - static_cast<float>(at(columns[dx], y - 1 + dy));
                spread += static_cast<float>(weights[dy][dx]) * d * d;
            }
        // 0.0625 is 1 / 16, the sum of the nine weights.
        V = ((spread * c) * c) * 0.0625f;
    }
    const int detail = static_cast<int>(65535.0f * std::pow(b + V * (1.0f - b), q));
    const int l = at(x, y);
    int bias = 0;
    // A positive weight lifts only pixels above 32,768, a negative one only those below 32,767,
    // where both factors are negative and the product is positive. For l = 10,000 and weight -0.3
    // it is 45,534 * 0.3, so 13,660. The limit is tested in float before the conversion to int.
    if (weight != 0.0f) {
        const int g = weight > 0.0f ? 2 * std::max(0, l - 32768) : -(65534 - 2 * std::min(32767, l));
        const float t = static_cast<float>(g) * weight;
        bias = t > 0.0f ? (t < 65535.0f ? static_cast<int>(t) : 65535) : 0;
    }
    // The sum is capped before the polarity is applied; without the cap the inversion could go
    // below zero and wrap in 16 bits.
    const int value = std::min(detail + bias, 65535);
    return static_cast<uint16_t>(polarity < 0.0f ? 65535 - value : value);
}

// Widths around the eight neighbourhoods taken at once, with and without the
// power lanes, in and out of panorama mode, soft and hard, with either
// brightness term and polarity: every pixel equals its one-pixel detail.
TEST_F(MaskStage, EightNeighbourhoodsAtOnceGiveTheOnePixelDetail)
{
    struct Case
    {
        float softness;
        float weight;
        float polarity;
    };
    const Case cases[] = {{0.8f, 0.0f, 1.0f}, {0.0f, 0.4f, 1.0f}, {1.0f, -0.3f, -1.0f}, {0.35f, 0.0f, -1.0f}};
    uint32_t state = 99u;
    int checked = 0;
    // Outside panorama mode w - 2 columns are inner ones, so widths 10 and 18 give exactly eight
    // and sixteen of them, and their neighbours give one less or one more. Widths 1 and 2 have no
    // inner column at all.
    for (const int w : {1, 2, 8, 9, 10, 16, 17, 18, 25, 40, 203}) {
        for (const int h : {1, 3, 7}) {
            std::vector<uint16_t> lum(static_cast<size_t>(w) * h);
            for (uint16_t &v : lum) {
                // About two in three pixels take 16 random bits; the others stay between 30,000
                // and 31,023.
                state = state * 1664525u + 1013904223u;
                // Rough and smooth stretches.
                v = static_cast<uint16_t>((state >> 8) % 3 != 0 ? state >> 16 : 30000 + ((state >> 16) & 1023));
            }
            for (const bool panorama : {false, true}) {
                MP_UI_SetPanoramaMode(panorama ? 1 : 0);
                for (const Case &c : cases) {
                    for (const bool lanes : {true, false}) {
                        MP_SetPowLanes(lanes);
                        const std::vector<uint16_t> mask = detail(lum, w, h, c.softness, c.weight, c.polarity);
                        // Switched on again before the comparisons, because a failing ASSERT
                        // leaves the test at once and would otherwise leave the lanes off for
                        // later tests.
                        MP_SetPowLanes(true);
                        for (int y = 0; y < h; ++y)
                            for (int x = 0; x < w; ++x, ++checked)
                                ASSERT_EQ(mask[static_cast<size_t>(y) * w + x],
                                          OnePixelDetail(lum, w, h, x, y, c.softness, c.weight, c.polarity, panorama))
                                    << w << " x " << h << " at " << x << "," << y << " panorama " << panorama
                                    << " lanes " << lanes << " softness " << c.softness;
                    }
                }
            }
        }
    }
    // Catches loops that silently compare nothing. The widths add up to 349 and the heights to 11,
    // which with sixteen combinations makes 61,424 pixels.
    EXPECT_GT(checked, 2000);
}

// The stretch's eight values at once against its integer formula: ranges of
// the whole scale, one level, values below the minimum, and more values than
// a multiple of eight.
TEST_F(MaskStage, NormalisationGivesTheIntegerQuotientOnEveryValue)
{
    const std::pair<int, int> ranges[] = {{0, 65535}, {1, 65535}, {300, 301}, {500, 400}, {65535, 0}, {1234, 40000}};
    // 133 columns are sixteen groups of eight and five left over, so each row also exercises the
    // remainder.
    constexpr int w = 8 * 16 + 5;
    constexpr int h = 3;
    for (const auto &[lo, hi] : ranges) {
        STaskParamsV b = block(w, h);
        uint32_t state = static_cast<uint32_t>(lo * 7 + hi);
        for (uint16_t &v : m_mask) {
            state = state * 1664525u + 1013904223u;
            v = static_cast<uint16_t>(state >> 16);
        }
        // Random values might miss the ends of the scale and the minimum itself, so these three
        // are set by hand. Writing elements does not move the storage, and the block's mask
        // pointer stays valid.
        m_mask[0] = 0;
        m_mask[1] = 65535;
        m_mask[2] = static_cast<uint16_t>(std::min(lo, 65535));
        const std::vector<uint16_t> before = m_mask;
        b.mask_min = lo;
        b.mask_max = hi;
        MP_RunRowStage(MP_TaskPreDetNorm_calcPixelMask, params(b), h);
        const int64_t top = hi > lo ? hi : lo + 1;
        for (size_t i = 0; i < before.size(); ++i) {
            // 64 bits are needed: for the range 300 to 301 the value 65,535 gives g = 65,235 *
            // 16,383, and four times that exceeds a 32-bit integer.
            const int64_t g = (before[i] - int64_t{lo}) * 16383 / (top - lo);
            const int expected = g < 0 ? 0 : static_cast<int>(std::min<int64_t>(4 * g, 65535));
            ASSERT_EQ(m_mask[i], expected) << "range " << lo << ".." << hi << " value " << before[i];
        }
    }
}

TEST_F(MaskStage, ShowFadesTowardsTheMaskInsideTheShapesOnly)
{
    constexpr int w = 40;
    constexpr int h = 40;
    // With 1 in every entry the table yields the same value whatever the luminance. TearDown
    // restores the saved contents.
    std::fill(MP_temp2_table, MP_temp2_table + MP_TABLE_SIZE, 1.0f);
    CPicture output(w, h);
    output.fill([](int x, int y, int c) { return static_cast<uint16_t>(1000 + 300 * x + 200 * y + c); });
    const CPicture before = output;

    STaskParamsV b = block(w, h);
    b.SetPictures(w, h, nullptr, output.data(), 6, 6);
    std::fill(m_mask.begin(), m_mask.end(), 65535);
    std::fill(m_lum.begin(), m_lum.end(), 30000);

    // Full amount without shapes: white, (16,383 * 65,535) >> 14 = 65,531.
    b.show_value = 16384;
    MP_RunRowStage(MP_TaskPreDetShow_calcPixelMask, params(b), h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(output.at(x, y, c), 65531, 1) << x << ", " << y;

    // Half the amount halfway there, within an ellipse in the middle only.
    output = before;
    float *set = m_params->p[9];
    // The ellipse reaches a quarter of 40, ten pixels, from the centre at (20, 20), so both tested
    // corners lie outside.
    const float values[8] = {1.0f, 0.25f, 0.25f, 0.5f, 0.4995f, 1.0f, 0.5f, 0.5f};
    std::copy(values, values + 8, set);
    // The shapes have to be prepared before the stage runs. geometry_needed must be positive, and
    // geometry_row then tells the stage which row to use.
    ASSERT_GE(MP_calcPrepareGeometry(w, h, 9, m_params.get()), 0);
    ASSERT_GT(m_params->geometry_needed, 0);
    b.geometry_row = 9;
    b.show_value = 8192;
    MP_RunRowStage(MP_TaskPreDetShow_calcPixelMask, params(b), h);
    for (int c = 0; c < 3; ++c) {
        // Before the run the centre holds 11,000 + c, so red should end near (65,531 + 11,000) / 2
        // = 38,265.
        EXPECT_NEAR(output.at(20, 20, c), (65531 + before.at(20, 20, c)) / 2, 2);
        EXPECT_EQ(output.at(0, 0, c), before.at(0, 0, c));
        EXPECT_EQ(output.at(39, 39, c), before.at(39, 39, c));
    }
}

// The whole chain of an operator's mask, at one and at eight threads.
TEST_F(MaskStage, WholeChainIsTheSameForEveryThreadCount)
{
    constexpr int w = 83;
    constexpr int h = 57;
    const CPicture source = randomPicture(w, h, 21);
    for (int i = 0; i < MP_TABLE_SIZE; ++i)
        MP_temp2_table[i] = static_cast<float>(i) / 65535.0f;
    MP_UI_SetAdaptiveLumPerPixelMode(0x1240);
    MP_UI_SetPanoramaMode(1);

    const auto run = [&](int threads) {
        MP_UI_SetIdealThreadCount(threads);
        CPicture map(w, h);
        // EXPECT and not ASSERT, because the lambda returns a value and ASSERT would need a plain
        // return.
        EXPECT_EQ(MP_calcTMcalcColmap(source.data(), map.data(), w, h, 6, 6, 0.5f), 0);
        CPicture output = source;
        STaskParamsV b = block(w, h);
        b.SetPictures(w, h, source.data(), output.data(), 6, 6);
        b.colour_map = map.data();
        b.detail_value = 0.4f;
        b.tone_bias = -0.3f;
        b.mask_gain = 1.0f;
        b.show_value = 9000;
        // Made once all fields are set. The stages must keep this order: stretching needs the
        // detail mask, and showing needs the final, inverted mask. The output starts as a copy of
        // the source because the last stage fades into what is already there.
        const TaskFuncParams p = params(b);
        MP_RunRowStage(MP_TaskPreLumPic_calcPixelMask, p, h);
        MP_RunRowStage(MP_TaskPreDetf323x3_calcPixelMask, p, h);
        MP_StretchMask(p, h);
        MP_RunRowStage(MP_TaskPreDetInvert_calcPixelMask, p, h);
        MP_RunRowStage(MP_TaskPreDetShow_calcPixelMask, p, h);
        // Copies the mask, since the second run reuses the same vector and would overwrite the
        // reference.
        return std::make_pair(m_mask, output);
    };
    const auto reference = run(1);
    // The chain has to change the picture; two untouched outputs would be equal at any thread
    // count and prove nothing.
    EXPECT_NE(reference.second, source);
    const auto eight = run(8);
    EXPECT_EQ(eight.first, reference.first);
    EXPECT_TRUE(eight.second == reference.second);
}

} // namespace
