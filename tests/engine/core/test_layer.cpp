#include "engine/core/MP_calccl_layer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>

namespace {

struct SModeCase
{
    int method;
    MP_RGBf a;
    MP_RGBf b;
    MP_RGBf expected;
};

// Worked by hand from the formulas (m(x) = 0.333 (r + g + b), eps = 0.001).
// Every mode at a = (0.2, 0.6, 0.9), b = (0.5, 0.3, 0.7); the second block
// reaches the other branch of the modes that have one. Mode 30 at the first
// point sits just below its threshold (q = 1.5 * 0.33333 = 0.499995), so it
// also pins the 0.33333 factor.
const SModeCase kModeCases[] = {
    {0, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {0.5f, 0.3f, 0.7f}},
    {1, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {0.5f, 0.6f, 0.9f}},
    {2, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {0.2f, 0.3f, 0.7f}},
    {3, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {0.1f, 0.18f, 0.63f}},
    {4, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {0.35f, 0.45f, 0.8f}},
    {5, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {0.1870829f, 0.284605f, 0.7099296f}},
    {6, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {0.8f, 0.0f, 0.5f}},
    {7, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {0.3f, 0.3f, 0.2f}},
    {8, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {0.7f, 0.9f, 0.4f}},
    {9, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {0.6f, 0.72f, 0.97f}},
    {10, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {0.5f, 0.54f, 0.34f}},
    {11, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {0.07984032f, 0.1497504f, 0.5438402f}},
    {12, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {0.35f, 0.3495445f, 0.809328f}},
    {13, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {0.2f, 0.44f, 0.94f}},
    {14, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {0.6242197f, 0.7481297f, 6.930693f}},
    {15, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {-1.487562f, -0.1647255f, 0.6670366f}},
    {16, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {0.7f, 0.9f, 1.6f}},
    {17, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {-0.3f, -0.1f, 0.6f}},
    {18, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {-0.1f, 0.5f, 1.5f}},
    {19, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {-0.2468828f, 0.3745318f, 3.482587f}},
    {20, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {0.4f, 0.3f, 0.8f}},
    {21, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {0.0f, 0.0f, 1.0f}},
    {22, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {0.3121099f, 0.2244389f, 4.851485f}},
    {23, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {0.07984032f, 0.5135521f, 2.69103f}},
    {24, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {0.7f, 0.7f, 0.8f}},
    {25, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {2.487562f, 0.4991681f, 0.7769145f}},
    {26, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {0.3646917f, 0.4929503f, 1.035374f}},
    {27, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {0.3807887f, 0.4743416f, 0.8062258f}},
    {28, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {0.35025f, 0.35025f, 0.90025f}},
    {29, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {0.64975f, 0.24975f, 0.49975f}},
    {30, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {0.2f, 0.36f, 1.26f}},
    {31, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {0.45f, 0.81f, 1.11f}},
    {32, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {0.33017f, 0.46983f, 0.81322f}},
    {33, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {0.46034f, 0.33966f, 0.72644f}},
    {34, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {0.36983f, 0.43017f, 0.78678f}},
    {35, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {0.2977946f, 0.5022054f, 0.8348036f}},
    {36, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {0.4109315f, 0.3890685f, 0.759379f}},
    {37, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {0.5f, 0.6f, 0.9f}},
    {38, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {0.2f, 0.3f, 0.9f}},
    {39, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {0.2f, 0.6f, 0.7f}},
    {40, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {0.2f, 0.3f, 0.7f}},
    {41, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {0.5f, 0.6f, 0.7f}},
    {42, {0.2f, 0.6f, 0.9f}, {0.5f, 0.3f, 0.7f}, {0.5f, 0.3f, 0.9f}},
    {11, {0.1f, 0.45f, 0.7f}, {0.9f, 0.6f, 0.8f}, {0.01109878f, 0.3369384f, 0.6117353f}},
    {12, {0.1f, 0.45f, 0.7f}, {0.9f, -0.2f, 0.8f}, {0.828f, 0.0f, 0.8377709f}},
    {13, {0.1f, 0.45f, 0.7f}, {0.9f, 0.6f, 0.8f}, {0.18f, 0.54f, 0.88f}},
    {19, {0.1f, 0.45f, 0.7f}, {0.9f, 0.6f, 0.8f}, {0.5024876f, 0.5560488f, 1.331115f}},
    {20, {0.1f, 0.45f, 0.7f}, {0.9f, 0.6f, 0.8f}, {0.2f, 0.6f, 0.8f}},
    {21, {0.1f, 0.45f, 0.7f}, {0.9f, 0.6f, 0.8f}, {1.0f, 1.0f, 1.0f}},
    {23, {0.1f, 0.45f, 0.7f}, {1.2f, 0.6f, 0.8f}, {10.0f, 0.5049875f, 2.437811f}},
    {30, {0.1f, 0.45f, 0.7f}, {0.9f, 0.6f, 0.8f}, {0.82f, 0.56f, 0.88f}},
    {33, {0.1f, 0.45f, 0.7f}, {0.9f, 0.6f, 0.8f}, {0.766f, 0.574875f, 0.78325f}},
    {35, {0.1f, 0.45f, 0.7f}, {0.9f, 0.6f, 0.8f}, {0.409965f, 0.5081184f, 0.7387456f}},
    {36, {0.1f, 0.45f, 0.7f}, {0.9f, 0.6f, 0.8f}, {0.6422262f, 0.5516674f, 0.7677783f}},
};

void ExpectColourNear(MP_RGBf actual, MP_RGBf expected)
{
    const float got[3] = {actual.r, actual.g, actual.b};
    const float want[3] = {expected.r, expected.g, expected.b};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], want[i], 2e-6f + 2e-6f * std::fabs(want[i])) << "channel " << i;
}

TEST(LayerMethod, EveryModeMatchesItsFormula)
{
    std::set<int> covered;
    for (const SModeCase &c : kModeCases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.method);
        ExpectColourNear(MP_calcLayerMethod(c.method, c.a, c.b), c.expected);
        covered.insert(c.method);
    }
    EXPECT_EQ(covered.size(), static_cast<size_t>(MP_LAYER_METHOD_COUNT));
}

TEST(LayerMethod, UnknownModesReturnTheResult)
{
    const MP_RGBf a{0.1f, 0.2f, 0.3f};
    const MP_RGBf b{1.5f, -0.25f, 0.7f};
    for (int method : {43, -1, 1000, std::numeric_limits<int>::min()}) {
        SCOPED_TRACE(method);
        ExpectColourNear(MP_calcLayerMethod(method, a, b), b);
    }
    // Inside the opacity function -1 is not blended at all; only the clamp acts.
    ExpectColourNear(MP_calcLayerMethodOpacity(-1, a, b, 1.0f), MP_RGBf{1.0f, 0.0f, 0.7f});
}

TEST(LayerMethodOpacity, EdgeCases)
{
    const MP_RGBf half{0.5f, 0.5f, 0.5f};
    const MP_RGBf a{0.2f, 0.6f, 0.9f};
    const MP_RGBf b{0.6f, 0.2f, 0.1f};

    // Normal at a quarter: 0.75 a + 0.25 b.
    ExpectColourNear(MP_calcLayerMethodOpacity(0, a, b, 0.25f), MP_RGBf{0.3f, 0.5f, 0.7f});

    EXPECT_EQ(MP_calcLayerMethodOpacity(3, half, half, 1.0f).g, 0.25f);
    EXPECT_EQ(MP_calcLayerMethodOpacity(9, half, half, 1.0f).g, 0.75f);
    EXPECT_EQ(MP_calcLayerMethodOpacity(10, half, half, 1.0f).g, 0.5f);

    // Colour dodge of a white source divides by eps alone.
    const MP_RGBf white{1.0f, 1.0f, 1.0f};
    EXPECT_NEAR(MP_calcLayerMethod(14, white, half).r, 500.0f, 1e-3f);
    EXPECT_EQ(MP_calcLayerMethodOpacity(14, white, half, 1.0f).r, 1.0f);

    // Hard mix: vivid light 1 - 0.25 / 1.001 = 0.7502 rounds up, 0.2 gives 0.
    EXPECT_EQ(MP_calcLayerMethodOpacity(21, half, MP_RGBf{0.75f, 0.75f, 0.75f}, 1.0f).b, 1.0f);
    EXPECT_EQ(MP_calcLayerMethodOpacity(21, half, MP_RGBf{0.2f, 0.2f, 0.2f}, 1.0f).b, 0.0f);

    EXPECT_NEAR(MP_calcLayerMethod(11, half, half).r, 0.25f / 0.501f, 1e-7f);

    // A grey source has d(a) = 0.003 r only because m uses 0.333: greys
    // dominate with e = 0.998403 (almost b), colours dominate with e = 0.141386
    // (close to a).
    const MP_RGBf grey{0.4f, 0.4f, 0.4f};
    const MP_RGBf colour{0.9f, 0.1f, 0.6f};
    ExpectColourNear(MP_calcLayerMethod(35, grey, colour), MP_RGBf{0.8992013f, 0.1004792f, 0.5996805f});
    ExpectColourNear(MP_calcLayerMethod(36, grey, colour), MP_RGBf{0.470693f, 0.3575842f, 0.4282772f});

    ExpectColourNear(MP_calcLayerMethod(40, MP_RGBf{0.1f, 0.2f, 0.3f}, MP_RGBf{0.9f, 0.8f, 0.7f}),
                     MP_RGBf{0.1f, 0.8f, 0.7f});
}

TEST(LayerMethodOpacity, ClampsEveryChannel)
{
    const MP_RGBf a{0.9f, 0.9f, 0.1f};
    const MP_RGBf b{0.8f, 0.5f, 0.2f};
    // Linear dodge overflows in r and g; linear burn underflows in b.
    const MP_RGBf dodge = MP_calcLayerMethodOpacity(16, a, b, 1.0f);
    EXPECT_EQ(dodge.r, 1.0f);
    EXPECT_EQ(dodge.g, 1.0f);
    EXPECT_NEAR(dodge.b, 0.3f, 1e-6f);
    EXPECT_EQ(MP_calcLayerMethodOpacity(17, a, b, 1.0f).b, 0.0f);
    // The clamp acts after the opacity mix: 1.7 * 0.5 + 0.9 * 0.5 = 1.3 -> 1.
    EXPECT_EQ(MP_calcLayerMethodOpacity(16, a, b, 0.5f).r, 1.0f);
}

// Sharpening overshoot makes the operator's result negative; the square-root
// modes then produce NaN, which must leave as 0 and never reach the integer
// conversion of the store.
TEST(LayerMethodNaN, SquareRootModesOfNegativeResultsBecomeZero)
{
    struct SCase
    {
        int method;
        MP_RGBf a;
        MP_RGBf b; // r and g make the radicand negative, b does not
    };
    const SCase cases[] = {
        {5, {0.5f, 0.2f, 0.3f}, {-0.2f, -0.1f, 0.4f}},  // a b (a + b) / 2 < 0 while |b| < a
        {26, {0.1f, 0.2f, 0.3f}, {-0.2f, -0.5f, 0.4f}}, // a^3 + b^3 < 0 while |b| > a
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.method);
        const MP_RGBf raw = MP_calcLayerMethod(c.method, c.a, c.b);
        EXPECT_TRUE(std::isnan(raw.r));
        EXPECT_TRUE(std::isnan(raw.g));
        for (float opacity : {1.0f, 0.5f}) {
            const MP_RGBf blended = MP_calcLayerMethodOpacity(c.method, c.a, c.b, opacity);
            EXPECT_EQ(blended.r, 0.0f);
            EXPECT_EQ(blended.g, 0.0f);
            EXPECT_GT(blended.b, 0.0f);
        }

        const uint16_t source[3] = {static_cast<uint16_t>(c.a.r * 65535.0f), static_cast<uint16_t>(c.a.g * 65535.0f),
                                    static_cast<uint16_t>(c.a.b * 65535.0f)};
        uint16_t destination[3] = {1, 1, 1};
        MP_FinishPixel(source, c.b, c.method, 1.0f, 1.0f, destination);
        EXPECT_EQ(destination[0], 0);
        EXPECT_EQ(destination[1], 0);
        EXPECT_GT(destination[2], 0);
    }
}

// Outside every shape the source is written through the output conversion,
// as by every operator's task: 257 and 261 are two of the 512 levels that
// single precision brings back one lower, 20001 and 65535 come back as they
// were.
TEST(LayerMethodFinishPixel, OutsideTheShapesWritesTheSourceThroughTheConversion)
{
    const uint16_t source[3] = {257, 20001, 65535};
    const uint16_t expected[3] = {256, 20001, 65535};
    for (float w : {0.0f, -0.5f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(w);
        uint16_t destination[3] = {7, 7, 7};
        MP_FinishPixel(source, MP_RGBf{1.0f, 0.0f, 0.5f}, 16, 1.0f, w, destination);
        EXPECT_EQ(std::memcmp(destination, expected, sizeof expected), 0);
        uint16_t pixel[3] = {261, 20001, 65535}; // in place
        MP_FinishPixel(pixel, MP_RGBf{1.0f, 0.0f, 0.5f}, 16, 1.0f, w, pixel);
        EXPECT_EQ(pixel[0], 260);
    }
}

TEST(LayerMethodFinishPixel, PartialWeightMixesWithTheSource)
{
    // Normal mode at full opacity, w = 0.25: 0.25 c + 0.75 a, truncated:
    // r 16383.75 + 7500, g 0 + 15000.75, b 8191.875 + 22500.
    uint16_t pixel[3] = {10000, 20001, 30000};
    MP_FinishPixel(pixel, MP_RGBf{1.0f, 0.0f, 0.5f}, 0, 1.0f, 0.25f, pixel); // in place
    EXPECT_EQ(pixel[0], 23883);
    EXPECT_EQ(pixel[1], 15000);
    EXPECT_EQ(pixel[2], 30691);
}

TEST(LayerMethodFinishPixel, FullWeightStoresTheBlend)
{
    // Lighten: max(a, c) with a = (0.1526, 0.3052, 0.4578); c.b = 2 clamps to 1.
    const uint16_t source[3] = {10000, 20001, 30000};
    uint16_t destination[3] = {0, 0, 0};
    MP_FinishPixel(source, MP_RGBf{0.5f, 0.75f, 2.0f}, 1, 1.0f, 1.0f, destination);
    EXPECT_EQ(destination[0], 32767);
    EXPECT_EQ(destination[1], 49151);
    EXPECT_EQ(destination[2], 65535);
}

TEST(LayerMethodList, DockOrderCoversEveryModeOnce)
{
    const int dockOrder[MP_LAYER_METHOD_COUNT] = {0,  1,  2,  4,  3,  5,  6,  26, 27, 30, 7,  8,  10, 31, 9,
                                                  12, 13, 18, 19, 20, 14, 15, 16, 17, 22, 23, 28, 29, 21, 11,
                                                  24, 25, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42};
    std::set<int> seen;
    for (int i = 0; i < MP_LAYER_METHOD_COUNT; ++i) {
        const MP_LayerMethodListEntry &entry = MP_LayerMethodList[i];
        EXPECT_EQ(entry.method, dockOrder[i]) << "position " << i;
        ASSERT_NE(entry.textId, nullptr);
        EXPECT_EQ(std::strncmp(entry.textId, "Blendmode ", 10), 0) << entry.textId;
        seen.insert(entry.method);
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(MP_LAYER_METHOD_COUNT));
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), MP_LAYER_METHOD_COUNT - 1);
}

TEST(LayerMethodList, TextIdsAreUtf8AndFoundByNumber)
{
    // Translation lookups compare bytes, so the umlauts must be UTF-8.
    EXPECT_STREQ(MP_LayerMethodTextId(0), "Blendmode Normal");
    EXPECT_STREQ(MP_LayerMethodTextId(5), "Blendmode L\xC3\xA4nge");
    EXPECT_STREQ(MP_LayerMethodTextId(6), "Blendmode Doppelte St\xC3\xA4rke");
    EXPECT_STREQ(MP_LayerMethodTextId(9), "Blendmode Negativ Multiplizieren");
    EXPECT_STREQ(MP_LayerMethodTextId(30), "Blendmode \xC3\x9C" "berblenden");
    EXPECT_STREQ(MP_LayerMethodTextId(33), "Blendmode Mittelt\xC3\xB6ne dominieren");
    EXPECT_STREQ(MP_LayerMethodTextId(38), "Blendmode Gr\xC3\xBCnkanal");
    EXPECT_STREQ(MP_LayerMethodTextId(41), "Blendmode kein Gr\xC3\xBCnkanal");
    EXPECT_STREQ(MP_LayerMethodTextId(42), "Blendmode kein Blaukanal");
    EXPECT_EQ(MP_LayerMethodTextId(43), nullptr);
    EXPECT_EQ(MP_LayerMethodTextId(-1), nullptr);
}

} // namespace
