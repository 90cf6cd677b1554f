#include "engine/core/MP_calc_brush.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/series/MP_calc_deghost.h"
#include "tests/support/testpicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::CPicture;

// Restores every engine setting these tests change, and lifts any
// allocation refusal.
class CDeGhostSettingsGuard
{
public:
    CDeGhostSettingsGuard()
        : m_localMode(MP_UI_GetDeGhostLocalMode()), m_method(MP_UI_GetDeGhostLocalMethod()),
          m_panorama(MP_UI_GetPainterPanoramaMode()), m_brushType(MP_UI_GetBrushTypeMode()),
          m_scale(MP_UI_GetPreviewScalingFactor())
    {
        MP_UI_GetLuminanzConvRGB(&m_weights[0], &m_weights[1], &m_weights[2]);
        // Weights that are exact in 14 bits: L14 = (R + 2G + B) >> 4 and the
        // 8-bit luminance (R + 2G + B) >> 10, so a grey g has L14 = g >> 2
        // and the 8-bit luminance g >> 8.
        MP_UI_SetLuminanzConvRGB(0.25f, 0.5f, 0.25f);
        MP_UI_SetDeGhostLocalMode(0);
        MP_UI_SetDeGhostLocalMethod(0);
        MP_UI_SetPainterPanoramaMode(0);
        MP_UI_SetPreviewScalingFactor(0.5f);
    }
    ~CDeGhostSettingsGuard()
    {
        MP_SetAllocationRefusal(nullptr);
        MP_UI_SetLuminanzConvRGB(m_weights[0], m_weights[1], m_weights[2]);
        MP_UI_SetDeGhostLocalMode(m_localMode);
        MP_UI_SetDeGhostLocalMethod(m_method);
        MP_UI_SetPainterPanoramaMode(m_panorama);
        MP_UI_SetBrushTypeMode(m_brushType);
        MP_UI_SetPreviewScalingFactor(m_scale);
    }
    CDeGhostSettingsGuard(const CDeGhostSettingsGuard &) = delete;
    CDeGhostSettingsGuard &operator=(const CDeGhostSettingsGuard &) = delete;

private:
    int m_localMode, m_method, m_panorama, m_brushType;
    float m_scale;
    float m_weights[3] = {};
};

class DeGhost : public ::testing::Test
{
protected:
    CDeGhostSettingsGuard m_settings;
};

using Map = std::vector<int16_t>;

bool RefuseAll(size_t) { return true; }

CPicture Grey(int width, int height, uint16_t grey) { return CPicture(width, height, grey); }

void SetGrey(CPicture &p, int x, int y, uint16_t grey)
{
    for (int c = 0; c < 3; ++c)
        p.at(x, y, c) = grey;
}

// Grey noise, uniform over 0..65535: about 45 % of the pixels lie clearly
// below and 45 % clearly above the median, in the whole picture as in every
// neighbourhood, so two independent patches conflict in about 40 % of their
// pixels.
void FillNoise(CPicture &p, int x0, int y0, int w, int h, unsigned seed)
{
    std::mt19937 rng(seed);
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            SetGrey(p, x, y, static_cast<uint16_t>(rng() & 0xFFFFu));
}

CPicture Noise(int width, int height, unsigned seed)
{
    CPicture p(width, height);
    FillNoise(p, 0, 0, width, height, seed);
    return p;
}

// ---------------------------------------------------------------------------
// The brush dab

constexpr int kMapW = 40;
constexpr int kMapH = 30;

TEST(BrushPaint, DabIsAParaboloidOverTheDisc)
{
    Map map(kMapW * kMapH, 0);
    MP_BrushPaintType(kMapW, kMapH, map.data(), 20.0f, 15.0f, 10.0f, 0.5f, 0);
    const float s = 0.5f / 100.0f * 32767.0f;
    auto at = [&](int x, int y) { return map[static_cast<size_t>(y) * kMapW + x]; };
    EXPECT_EQ(at(20, 15), static_cast<int>(100.0f * s));      // 16,383
    EXPECT_EQ(at(23, 15), static_cast<int>(91.0f * s));       // dx = 3
    EXPECT_EQ(at(23, 19), static_cast<int>((84.0f - 9.0f) * s)); // dy = 4: q = 84
    EXPECT_EQ(at(30, 15), 0);                                  // on the rim
    EXPECT_EQ(at(28, 23), 0);                                  // outside the disc
    // The disc has the truncated radius, the height the float one.
    Map wide(kMapW * kMapH, 0);
    MP_BrushPaintType(kMapW, kMapH, wide.data(), 20.9f, 15.2f, 10.5f, 0.5f, 0);
    EXPECT_EQ(wide[15 * kMapW + 20], static_cast<int>(100.0f * (0.5f / (10.5f * 10.5f) * 32767.0f))); // 14,860
    EXPECT_EQ(wide[15 * kMapW + 29], static_cast<int>(19.0f * (0.5f / (10.5f * 10.5f) * 32767.0f)));
    EXPECT_EQ(wide[15 * kMapW + 30], 0);
    // Symmetric about the centre.
    for (int d = 1; d <= 9; ++d) {
        EXPECT_EQ(at(20 - d, 15), at(20 + d, 15)) << d;
        EXPECT_EQ(at(20, 15 - d), at(20, 15 + d)) << d;
    }
}

TEST(BrushPaint, StrengthIsClampedAndRadiusBelowOneChangesNothing)
{
    struct SCase
    {
        float radius, strength, sameAs; // sameAs: NaN when nothing may change
    };
    const float none = std::numeric_limits<float>::quiet_NaN();
    const SCase cases[] = {
        {8.0f, 2.0f, 1.0f},   {8.0f, -2.0f, -1.0f}, {8.0f, 100.0f, 1.0f}, {8.0f, 0.0f, none},
        {8.0f, none, none},   {0.9f, 1.0f, none},   {0.0f, -1.0f, none},  {1e-30f, 1.0f, none},
        {-5.0f, 1.0f, none},
    };
    for (const SCase &c : cases) {
        Map map(kMapW * kMapH, 100);
        MP_BrushPaintType(kMapW, kMapH, map.data(), 20.0f, 15.0f, c.radius, c.strength, 0);
        Map expected(kMapW * kMapH, 100);
        if (!std::isnan(c.sameAs))
            MP_BrushPaintType(kMapW, kMapH, expected.data(), 20.0f, 15.0f, c.radius, c.sameAs, 0);
        EXPECT_EQ(map, expected) << "radius " << c.radius << " strength " << c.strength;
    }
}

TEST(BrushPaint, RepeatedDabsSaturate)
{
    for (const float strength : {1.0f, -1.0f}) {
        Map map(kMapW * kMapH, 0);
        for (int i = 0; i < 4; ++i)
            MP_BrushPaintType(kMapW, kMapH, map.data(), 20.0f, 15.0f, 5.0f, strength, 0);
        EXPECT_EQ(map[15 * kMapW + 20], strength > 0 ? 32767 : -32767);
    }
}

TEST(BrushPaint, DabsBesideTheMapOrWithoutAMapChangeNothing)
{
    MP_BrushPaintType(kMapW, kMapH, nullptr, 20.0f, 15.0f, 10.0f, 1.0f, 0); // must not crash
    const float inf = std::numeric_limits<float>::infinity();
    const float centres[][2] = {{-11.0f, 15.0f}, {20.0f, -11.0f}, {kMapW + 10.0f, 15.0f}, {20.0f, kMapH + 10.0f},
                                {-1e12f, 15.0f}, {inf, 15.0f},    {20.0f, -inf}};
    for (const auto &c : centres) {
        Map map(kMapW * kMapH, 7);
        MP_BrushPaintType(kMapW, kMapH, map.data(), c[0], c[1], 10.0f, 1.0f, 0);
        EXPECT_EQ(map, Map(kMapW * kMapH, 7)) << c[0] << ", " << c[1];
    }
    Map map(kMapW * kMapH, 7);
    MP_BrushPaintType(kMapW, kMapH, map.data(), 20.0f, 15.0f, inf, 1.0f, 0);
    EXPECT_EQ(map, Map(kMapW * kMapH, 7));
}

// A dab across an edge changes exactly what the same dab changes in the
// matching window of a larger map, and nothing beside the map.
TEST(BrushPaint, DabPartlyOutsideChangesOnlyPixelsInside)
{
    constexpr int pad = 12;
    constexpr int bigW = kMapW + 2 * pad;
    constexpr int bigH = kMapH + 2 * pad;
    const int centres[][2] = {{-3, 10}, {kMapW + 2, 20}, {15, -4}, {30, kMapH + 5}, {-2, -2}, {kMapW, kMapH}};
    for (const auto &c : centres) {
        // The map sits inside a buffer of guard values.
        std::vector<int16_t> buffer(static_cast<size_t>(kMapW) * kMapH + 2 * 64, 555);
        int16_t *map = buffer.data() + 64;
        std::fill(map, map + kMapW * kMapH, 0);
        MP_BrushPaintType(kMapW, kMapH, map, static_cast<float>(c[0]), static_cast<float>(c[1]), 10.0f, 0.7f, 0);
        for (int i = 0; i < 64; ++i) {
            ASSERT_EQ(buffer[i], 555);
            ASSERT_EQ(buffer[buffer.size() - 1 - i], 555);
        }

        Map big(static_cast<size_t>(bigW) * bigH, 0);
        MP_BrushPaintType(bigW, bigH, big.data(), static_cast<float>(c[0] + pad), static_cast<float>(c[1] + pad),
                          10.0f, 0.7f, 0);
        int changed = 0;
        for (int y = 0; y < kMapH; ++y)
            for (int x = 0; x < kMapW; ++x) {
                ASSERT_EQ(map[y * kMapW + x], big[static_cast<size_t>(y + pad) * bigW + x + pad])
                    << c[0] << ", " << c[1] << " at " << x << ", " << y;
                changed += map[y * kMapW + x] != 0;
            }
        EXPECT_GT(changed, 0) << c[0] << ", " << c[1];
    }
}

TEST_F(DeGhost, EngineBrushFollowsTheCurrentBrushType)
{
    MP_UI_SetBrushTypeMode(0);
    Map viaEngine(kMapW * kMapH, 0);
    Map direct(kMapW * kMapH, 0);
    MP_UI_BrushPaint(kMapW, kMapH, viaEngine.data(), 12.5f, 9.5f, 7.5f, -0.4f);
    MP_BrushPaintType(kMapW, kMapH, direct.data(), 12.5f, 9.5f, 7.5f, -0.4f, 0);
    EXPECT_EQ(viaEngine, direct);
    EXPECT_LT(viaEngine[9 * kMapW + 12], 0);
}

// ---------------------------------------------------------------------------
// The rules of the motion search

TEST(DeGhostRules, ErrorThreshold)
{
    EXPECT_FLOAT_EQ(MP_DeGhostErrorThreshold(false, 1.0f), 0.08f);
    EXPECT_FLOAT_EQ(MP_DeGhostErrorThreshold(true, 1.0f), 0.12f);
    EXPECT_FLOAT_EQ(MP_DeGhostErrorThreshold(false, 0.0f), 0.14f);
    EXPECT_FLOAT_EQ(MP_DeGhostErrorThreshold(true, 0.5f), 0.15f);
}

TEST(DeGhostRules, BrushRadiusByBlockSize)
{
    EXPECT_FLOAT_EQ(MP_DeGhostBrushRadius(16), 66.0f);
    EXPECT_NEAR(MP_DeGhostBrushRadius(8), 37.9f, 0.05f);
    EXPECT_NEAR(MP_DeGhostBrushRadius(4), 21.8f, 0.05f);
    EXPECT_FLOAT_EQ(MP_DeGhostBrushRadius(8), 66.0f * std::pow(0.5f, 0.8f));
}

TEST(DeGhostRules, GhostBlockDecision)
{
    struct SCase
    {
        int conflicts, uncertain, total;
        float error;
        bool ghost;
    };
    const SCase cases[] = {
        {128, 0, 256, 0.49f, true},   // half conflicts, half matching
        {128, 0, 256, 0.08f, true},   //
        {128, 0, 256, 0.50f, false},  // not above the threshold
        {9, 0, 100, 0.08f, true},     //
        {8, 0, 100, 0.08f, false},    // equal is not above
        {35, 64, 100, 0.08f, true},   // 64 % uncertain
        {35, 65, 100, 0.08f, false},  // 65 % uncertain never passes
        {10, 90, 100, -1.0f, false},  // not even with a negative threshold
        {0, 0, 0, -1.0f, false},      // empty block
    };
    for (const SCase &c : cases)
        EXPECT_EQ(MP_DeGhostIsGhostBlock(c.conflicts, c.uncertain, c.total, c.error), c.ghost)
            << c.conflicts << "/" << c.uncertain << "/" << c.total << " e " << c.error;
}

TEST(DeGhostRules, LocalRadiusByMethod)
{
    const int expected[][2] = {{0, 4}, {1, 6}, {2, 5}, {3, 4}, {7, 4}, {-1, 4}};
    for (const auto &e : expected)
        EXPECT_EQ(MP_DeGhostLocalRadius(e[0]), e[1]) << e[0];
}

// ---------------------------------------------------------------------------
// Global bitmap

TEST_F(DeGhost, GlobalBitmapOfOneBrightness)
{
    for (const int v : {1, 2, 5000, 16383, 0}) {
        const CPicture p = Grey(20, 10, static_cast<uint16_t>(4 * v)); // L14 = v
        std::vector<uint8_t> bitmap(200, 9);
        float lower = -1.0f, upper = -1.0f;
        MP_convertToDeGhostMTB(p.data(), bitmap.data(), 20, 10, &lower, &upper);
        if (v >= 1) {
            EXPECT_EQ(lower, static_cast<float>(v - 1) / 16383.0f) << v;
            EXPECT_EQ(upper, static_cast<float>(v - 1) / 16383.0f) << v;
            EXPECT_EQ(bitmap, std::vector<uint8_t>(200, MP_DEGHOST_ABOVE)) << v;
        } else {
            EXPECT_EQ(lower, 0.0f);
            EXPECT_EQ(upper, 1.0f);
            EXPECT_EQ(bitmap, std::vector<uint8_t>(200, MP_DEGHOST_UNCERTAIN));
        }
    }
}

// Luminances 0..99 once each: the 45 % target is reached in bin 44, the 55 %
// target in bin 54, so the levels are the bins before them.
TEST_F(DeGhost, GlobalBitmapLevelsAndCodesOfARamp)
{
    CPicture p(10, 10);
    for (int i = 0; i < 100; ++i)
        SetGrey(p, i % 10, i / 10, static_cast<uint16_t>(4 * i));
    std::vector<uint8_t> bitmap(100);
    float lower = 0.0f, upper = 0.0f;
    MP_convertToDeGhostMTB(p.data(), bitmap.data(), 10, 10, &lower, &upper);
    EXPECT_EQ(lower, 43.0f / 16383.0f);
    EXPECT_EQ(upper, 53.0f / 16383.0f);
    const int t45 = static_cast<int>(lower * 16383.0f);
    const int t55 = static_cast<int>(16383.0f * upper);
    for (int i = 0; i < 100; ++i) {
        const uint8_t expected = i > t55 ? MP_DEGHOST_ABOVE : (i >= t45 ? MP_DEGHOST_UNCERTAIN : MP_DEGHOST_BELOW);
        EXPECT_EQ(bitmap[i], expected) << i;
    }
    EXPECT_EQ(bitmap[0], MP_DEGHOST_BELOW);
    EXPECT_EQ(bitmap[48], MP_DEGHOST_UNCERTAIN);
    EXPECT_EQ(bitmap[99], MP_DEGHOST_ABOVE);
}

// From 800 columns on, only every second column is sampled: a picture with
// dark even and bright odd columns then looks all dark to the histogram.
TEST_F(DeGhost, GlobalHistogramSamplesAGrid)
{
    struct SCase
    {
        int width;
        uint8_t dark, bright;
    };
    const SCase cases[] = {{799, MP_DEGHOST_UNCERTAIN, MP_DEGHOST_ABOVE}, {800, MP_DEGHOST_ABOVE, MP_DEGHOST_ABOVE}};
    for (const SCase &c : cases) {
        CPicture p(c.width, 1);
        for (int x = 0; x < c.width; ++x)
            SetGrey(p, x, 0, static_cast<uint16_t>(x % 2 ? 800 : 400)); // L14 200 and 100
        std::vector<uint8_t> bitmap(c.width);
        float lower = 0.0f, upper = 0.0f;
        MP_convertToDeGhostMTB(p.data(), bitmap.data(), c.width, 1, &lower, &upper);
        EXPECT_EQ(lower, 99.0f / 16383.0f) << c.width;
        EXPECT_EQ(bitmap[0], c.dark) << c.width;
        EXPECT_EQ(bitmap[1], c.bright) << c.width;
    }
}

// ---------------------------------------------------------------------------
// Local bitmap

// One pixel of measure m in a uniform neighbourhood of measure n: it lies
// below both levels when m < n and above both when m > n.
TEST_F(DeGhost, LocalBitmapCodesOfOnePixel)
{
    struct SCase
    {
        int method;
        uint16_t r, g, b; // the pixel
        uint16_t around;  // grey of the neighbourhood
        uint8_t code;
    };
    constexpr uint16_t k100 = 100 * 256;
    const SCase cases[] = {
        // Method 0, 8-bit luminance: very dark pixels stay uncertain, very
        // bright ones are never above.
        {0, 5 * 256, 5 * 256, 5 * 256, 8 * 256, MP_DEGHOST_UNCERTAIN},
        {0, 9 * 256, 9 * 256, 9 * 256, 12 * 256, MP_DEGHOST_BELOW},
        {0, 50 * 256, 50 * 256, 50 * 256, k100, MP_DEGHOST_BELOW},
        {0, 150 * 256, 150 * 256, 150 * 256, k100, MP_DEGHOST_ABOVE},
        {0, 247 * 256, 247 * 256, 247 * 256, 200 * 256, MP_DEGHOST_ABOVE},
        {0, 250 * 256, 250 * 256, 250 * 256, 200 * 256, MP_DEGHOST_UNCERTAIN},
        {0, k100, k100, k100, k100, MP_DEGHOST_UNCERTAIN},
        // A red pixel in grey 100: luminance 50, (R + 2G + B) >> 10 = 50,
        // max 200, max - min 200 against 0.
        {0, 200 * 256, 0, 0, k100, MP_DEGHOST_BELOW},
        {1, 200 * 256, 0, 0, k100, MP_DEGHOST_BELOW},
        {2, 200 * 256, 0, 0, k100, MP_DEGHOST_ABOVE},
        {3, 200 * 256, 0, 0, k100, MP_DEGHOST_ABOVE},
        // Methods 1 to 3 have no dark or bright exception.
        {2, 5 * 256, 5 * 256, 5 * 256, 8 * 256, MP_DEGHOST_BELOW},
        {2, 250 * 256, 250 * 256, 250 * 256, 200 * 256, MP_DEGHOST_ABOVE},
        {1, k100, k100, k100, k100, MP_DEGHOST_UNCERTAIN},
    };
    for (const SCase &c : cases) {
        MP_UI_SetDeGhostLocalMethod(c.method);
        CPicture p = Grey(15, 15, c.around);
        p.at(7, 7, 0) = c.r;
        p.at(7, 7, 1) = c.g;
        p.at(7, 7, 2) = c.b;
        std::vector<uint8_t> bitmap(15 * 15, 9);
        float lower = 0.0f, upper = 0.0f;
        MP_convertToDeGhostMTBlocal(p.data(), bitmap.data(), 15, 15, &lower, &upper);
        EXPECT_EQ(bitmap[7 * 15 + 7], c.code) << "method " << c.method << " pixel " << c.r << "/" << c.g << "/"
                                              << c.b << " around " << c.around;
        EXPECT_EQ(lower, 0.45f);
        EXPECT_EQ(upper, 0.55f);
    }
}

// Straight from the definition: the histogram of the clipped diamond of each
// pixel, for a grey picture (every measure but the spread is then g >> 8).
std::vector<uint8_t> LocalBitmapByDefinition(const CPicture &p, int method, int r)
{
    std::vector<uint8_t> out(static_cast<size_t>(p.width) * p.height);
    auto measure = [&](int x, int y) { return method == 3 ? 0 : p.at(x, y, 0) >> 8; };
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            int hist[256] = {};
            int u = 0;
            for (int k = -r; k <= r; ++k)
                for (int j = -(r - std::abs(k)); j <= r - std::abs(k); ++j)
                    if (x + j >= 0 && x + j < p.width && y + k >= 0 && y + k < p.height) {
                        ++hist[measure(x + j, y + k)];
                        ++u;
                    }
            int lower = -1, upper = -1, cumulative = 0;
            for (int b = 0; b < 256; ++b) {
                cumulative += hist[b];
                if (lower < 0 && cumulative > 45 * u / 100)
                    lower = b;
                if (lower >= 0 && upper < 0 && cumulative > 55 * u / 100)
                    upper = b;
            }
            const int m = measure(x, y);
            uint8_t code = m > upper ? 1 : (m >= lower ? 2 : 0);
            if (method == 0) {
                code = (m >= lower || m <= 8) ? 2 : 0;
                if (m > upper && m <= 247)
                    code = 1;
            }
            out[static_cast<size_t>(y) * p.width + x] = code;
        }
    return out;
}

// The sliding neighbourhood gives the bitmap of the definition, at the
// borders and in pictures smaller than the neighbourhood too, also when the
// measure has to be recomputed for want of scratch.
TEST_F(DeGhost, LocalBitmapMatchesItsDefinition)
{
    const int sizes[][2] = {{23, 17}, {1, 1}, {2, 9}, {13, 1}};
    for (const auto &size : sizes) {
        const CPicture p = Noise(size[0], size[1], 7u + static_cast<unsigned>(size[0]));
        for (int method = 0; method <= 3; ++method) {
            MP_UI_SetDeGhostLocalMethod(method);
            const std::vector<uint8_t> expected = LocalBitmapByDefinition(p, method, MP_DeGhostLocalRadius(method));
            for (const bool refuse : {false, true}) {
                MP_SetAllocationRefusal(refuse ? RefuseAll : nullptr);
                std::vector<uint8_t> bitmap(expected.size(), 9);
                MP_convertToDeGhostMTBlocal(p.data(), bitmap.data(), p.width, p.height, nullptr, nullptr);
                EXPECT_EQ(bitmap, expected) << size[0] << "x" << size[1] << " method " << method
                                            << (refuse ? " without scratch" : "");
            }
            MP_SetAllocationRefusal(nullptr);
        }
    }
}

// ---------------------------------------------------------------------------
// Motion mask

constexpr int kW = 256;
constexpr int kH = 160;
constexpr float kScale = 0.5f;
constexpr int kFullW = 512;
constexpr int kFullH = 320;

// A scene of noise with a 16 x 16 object of other noise at (ax, ay).
CPicture SceneWithObject(int ax, int ay)
{
    CPicture p = Noise(kW, kH, 1u);
    FillNoise(p, ax, ay, 16, 16, 2u);
    return p;
}

std::vector<uint8_t> BitmapOf(const CPicture &p)
{
    std::vector<uint8_t> bitmap(static_cast<size_t>(p.width) * p.height);
    float lower = 0.0f, upper = 0.0f;
    if (MP_UI_GetDeGhostLocalMode())
        MP_convertToDeGhostMTBlocal(p.data(), bitmap.data(), p.width, p.height, &lower, &upper);
    else
        MP_convertToDeGhostMTB(p.data(), bitmap.data(), p.width, p.height, &lower, &upper);
    return bitmap;
}

struct SMaps
{
    Map preview = Map(static_cast<size_t>(kW) * kH, 0);
    Map full = Map(static_cast<size_t>(kFullW) * kFullH, 0);
    int16_t previewAt(int x, int y) const { return preview[static_cast<size_t>(y) * kW + x]; }
    int16_t fullAt(int x, int y) const { return full[static_cast<size_t>(y) * kFullW + x]; }
};

int RunDeGhost(const CPicture &frame, const std::vector<uint8_t> &reference, SMaps &maps, float strength = 1.0f)
{
    return MP_CalcDeGhost(kW, kH, kFullW, kFullH, frame.data(), reference.data(), strength, maps.preview.data(),
                          maps.full.data());
}

// Every pixel of the map farther than `reach` from all centres is 0, and
// none is positive.
void ExpectOnlyNear(const Map &map, int width, int height, const std::vector<std::pair<int, int>> &centres,
                    float reach, const std::string &what)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int16_t v = map[static_cast<size_t>(y) * width + x];
            ASSERT_LE(v, 0) << what << " at " << x << ", " << y;
            bool near = false;
            for (const auto &[cx, cy] : centres)
                near = near || std::hypot(static_cast<float>(x - cx), static_cast<float>(y - cy)) <= reach;
            if (!near) {
                ASSERT_EQ(v, 0) << what << " at " << x << ", " << y;
            }
        }
}

// An object that moved from (32, 32) in the reference to (64, 32) in the
// frame disagrees at both places; each is one 16-pixel block.
TEST_F(DeGhost, MovedObjectIsPaintedIntoBothMaps)
{
    MP_UI_SetPreviewScalingFactor(kScale);
    for (const int local : {0, 1}) {
        MP_UI_SetDeGhostLocalMode(local);
        const std::vector<uint8_t> reference = BitmapOf(SceneWithObject(32, 32));
        SMaps maps;
        ASSERT_EQ(RunDeGhost(SceneWithObject(64, 32), reference, maps), 1) << "local " << local;

        EXPECT_LT(maps.previewAt(40, 40), -1000) << "local " << local;
        EXPECT_LT(maps.previewAt(72, 40), -1000) << "local " << local;
        EXPECT_LT(maps.fullAt(80, 80), -1000) << "local " << local;
        EXPECT_LT(maps.fullAt(144, 80), -1000) << "local " << local;
        // The global bitmap of noise claims exactly the two blocks; the local
        // one may also find a few small blocks along the object's border,
        // whose neighbourhoods changed.
        const float margin = local ? 16.0f : 0.0f;
        ExpectOnlyNear(maps.preview, kW, kH, {{40, 40}, {72, 40}}, 66.0f + margin, "preview");
        ExpectOnlyNear(maps.full, kFullW, kFullH, {{80, 80}, {144, 80}}, (66.0f + margin) / kScale, "full");
        EXPECT_EQ(maps.previewAt(250, 150), 0);
    }
}

// With the global bitmap the two blocks are the only ones painted, and the
// smaller blocks inside them are not counted again: the maps are exactly two
// dabs of strength -(conflicts / 256)^(1/4) each.
TEST_F(DeGhost, GhostBlocksArePaintedOnceWithTheirConflictShare)
{
    MP_UI_SetPreviewScalingFactor(kScale);
    const std::vector<uint8_t> reference = BitmapOf(SceneWithObject(32, 32));
    const CPicture frame = SceneWithObject(64, 32);
    const std::vector<uint8_t> own = BitmapOf(frame);
    SMaps maps;
    ASSERT_EQ(RunDeGhost(frame, reference, maps, 0.8f), 1);

    SMaps expected;
    for (const int x0 : {32, 64}) {
        int conflicts = 0;
        for (int y = 32; y < 48; ++y)
            for (int x = x0; x < x0 + 16; ++x) {
                const int a = own[static_cast<size_t>(y) * kW + x];
                const int b = reference[static_cast<size_t>(y) * kW + x];
                conflicts += (a == MP_DEGHOST_BELOW && b == MP_DEGHOST_ABOVE) ||
                             (a == MP_DEGHOST_ABOVE && b == MP_DEGHOST_BELOW);
            }
        ASSERT_GT(conflicts, 256 * 0.2);
        const float strength = -0.8f * std::pow(static_cast<float>(conflicts) / 256.0f, 0.25f);
        const float cx = static_cast<float>(x0 + 8);
        MP_BrushPaintType(kW, kH, expected.preview.data(), cx, 40.0f, 66.0f, strength, 0);
        MP_BrushPaintType(kFullW, kFullH, expected.full.data(), cx / kScale, 40.0f / kScale, 66.0f / kScale,
                          strength, 0);
    }
    EXPECT_EQ(maps.preview, expected.preview);
    EXPECT_EQ(maps.full, expected.full);
}

// Two conflicting pixels are too few for any block of 4 or more pixels a side
// at strength 0.1 (2 / 16 < 0.174), but half of a 2 x 2 block: only the spread
// method searches blocks that small.
TEST_F(DeGhost, OnlyTheSpreadMethodSearchesTheSmallestBlocks)
{
    MP_UI_SetDeGhostLocalMode(1);
    CPicture frame(kW, kH);
    std::mt19937 rng(5u);
    for (uint16_t &v : frame.pixels)
        v = static_cast<uint16_t>(rng() & 0xFFFFu);
    for (const int method : {0, 1, 3}) {
        MP_UI_SetDeGhostLocalMethod(method);
        std::vector<uint8_t> reference = BitmapOf(frame);
        int flipped = 0;
        for (int x0 = 100; flipped < 2; x0 += 2) {
            flipped = 0;
            std::vector<uint8_t> changed = reference;
            for (int i = 0; i < 4 && flipped < 2; ++i) {
                uint8_t &code = changed[static_cast<size_t>(50 + i / 2) * kW + x0 + i % 2];
                if (code != MP_DEGHOST_UNCERTAIN) {
                    code ^= 1;
                    ++flipped;
                }
            }
            if (flipped == 2)
                reference = changed;
        }
        SMaps maps;
        EXPECT_EQ(RunDeGhost(frame, reference, maps, 0.1f), method == 3 ? 1 : 0) << "method " << method;
        EXPECT_EQ(*std::min_element(maps.preview.begin(), maps.preview.end()) < 0, method == 3) << method;
    }
}

TEST_F(DeGhost, NothingToPaint)
{
    struct SCase
    {
        const char *name;
        int local;
        bool dark;     // frame and reference in the darkest 2 % only
        bool refuse;   // no scratch
        int result;
    };
    const SCase cases[] = {
        {"identical global", 0, false, false, 0}, {"identical local", 1, false, false, 0},
        {"too dark global", 0, true, false, 0},   {"no scratch", 0, false, true, -1},
        {"no scratch local", 1, false, true, -1},
    };
    for (const SCase &c : cases) {
        MP_UI_SetDeGhostLocalMode(c.local);
        CPicture reference = SceneWithObject(32, 32);
        CPicture frame = c.refuse ? SceneWithObject(64, 32) : reference;
        if (c.dark) {
            frame = SceneWithObject(64, 32);
            for (CPicture *p : {&reference, &frame})
                for (uint16_t &v : p->pixels)
                    v = static_cast<uint16_t>(v / 64); // L14 below 256, levels about 0.008
        }
        const std::vector<uint8_t> bitmap = BitmapOf(reference);
        MP_SetAllocationRefusal(c.refuse ? RefuseAll : nullptr);
        SMaps maps;
        EXPECT_EQ(RunDeGhost(frame, bitmap, maps), c.result) << c.name;
        MP_SetAllocationRefusal(nullptr);
        EXPECT_EQ(maps.preview, SMaps().preview) << c.name;
        EXPECT_EQ(maps.full, SMaps().full) << c.name;
    }
    SMaps maps;
    EXPECT_EQ(MP_CalcDeGhost(kW, kH, kFullW, kFullH, nullptr, BitmapOf(Noise(kW, kH, 1u)).data(), 1.0f,
                             maps.preview.data(), maps.full.data()),
              0);
}

// In the painter's panorama mode a ghost at the left edge also darkens the
// right edge of both maps.
TEST_F(DeGhost, PanoramaPaintsTheWrappedCopies)
{
    MP_UI_SetPreviewScalingFactor(kScale);
    const std::vector<uint8_t> reference = BitmapOf(SceneWithObject(0, 64));
    const CPicture frame = SceneWithObject(0, 96);
    for (const int panorama : {0, 1}) {
        MP_UI_SetPainterPanoramaMode(panorama);
        SMaps maps;
        ASSERT_EQ(RunDeGhost(frame, reference, maps), 1);
        // Dab centres (8, 72) and (8, 104); copies at x = 264.
        EXPECT_LT(maps.previewAt(8, 72), 0);
        EXPECT_LT(maps.fullAt(16, 144), 0);
        if (panorama) {
            EXPECT_LT(maps.previewAt(250, 72), -1000);
            EXPECT_LT(maps.fullAt(500, 144), -1000);
        } else {
            EXPECT_EQ(maps.previewAt(250, 72), 0);
            EXPECT_EQ(maps.fullAt(500, 144), 0);
        }
    }
}

// The series runs one job per exposure side by side, all reading one
// reference bitmap; each must come out as it does alone, and the engine's
// brush type must be left as it was.
TEST_F(DeGhost, ParallelJobsGiveTheirSerialResults)
{
    MP_UI_SetPreviewScalingFactor(kScale);
    // A type the deghost jobs must neither use nor reset.
    MP_UI_SetBrushTypeMode(2);
    const std::vector<CPicture> frames = {SceneWithObject(64, 32), SceneWithObject(128, 96),
                                          SceneWithObject(32, 32), SceneWithObject(200, 16)};
    for (const int local : {0, 1}) {
        MP_UI_SetDeGhostLocalMode(local);
        const std::vector<uint8_t> reference = BitmapOf(SceneWithObject(32, 32));
        std::vector<SMaps> serial(frames.size());
        std::vector<int> serialResults(frames.size());
        for (size_t i = 0; i < frames.size(); ++i)
            serialResults[i] = RunDeGhost(frames[i], reference, serial[i], 0.5f + 0.1f * static_cast<float>(i));

        std::vector<SMaps> parallel(frames.size());
        std::vector<int> parallelResults(frames.size(), 99);
        std::vector<std::thread> jobs;
        for (size_t i = 0; i < frames.size(); ++i)
            jobs.emplace_back([&, i] {
                parallelResults[i] = RunDeGhost(frames[i], reference, parallel[i], 0.5f + 0.1f * static_cast<float>(i));
            });
        for (std::thread &job : jobs)
            job.join();

        EXPECT_EQ(serialResults, (std::vector<int>{1, 1, 0, 1})) << "local " << local;
        EXPECT_EQ(parallelResults, serialResults) << "local " << local;
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(parallel[i].preview, serial[i].preview) << "job " << i << " local " << local;
            EXPECT_EQ(parallel[i].full, serial[i].full) << "job " << i << " local " << local;
        }
        EXPECT_EQ(MP_UI_GetBrushTypeMode(), 2);
    }
}

} // namespace
