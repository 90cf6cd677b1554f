#include "engine/core/MP_calc_histogram.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "tests/support/testpicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

namespace {

using testsupport::Argb;
using testsupport::CPicture;
using testsupport::kUntouchedArgb;

constexpr uint32_t kHistogramBackground = 0xFF202020u;
constexpr uint32_t kGrid = 0xFF606060u;

// Sets the luminance weights for a test and restores them.
class CLuminanceGuard
{
public:
    CLuminanceGuard(float r, float g, float b)
    {
        MP_UI_GetLuminanzConvRGB(&m_r, &m_g, &m_b);
        MP_UI_SetLuminanzConvRGB(r, g, b);
    }
    ~CLuminanceGuard() { MP_UI_SetLuminanzConvRGB(m_r, m_g, m_b); }
    CLuminanceGuard(const CLuminanceGuard &) = delete;
    CLuminanceGuard &operator=(const CLuminanceGuard &) = delete;

private:
    float m_r = 0;
    float m_g = 0;
    float m_b = 0;
};

struct SChannels
{
    int luminance = 0, red = 0, green = 0, blue = 0;
};

// Histogram of w x n pixels (row pitch w) of a picture.
struct SHistogram
{
    int w;
    int n;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * w + x]; }
};

SHistogram Draw(const CPicture *picture, int w, int n, SChannels ch, int cumulative = 0, int fullGrid = 0,
                int expected = 0)
{
    SHistogram h{w, n, std::vector<uint32_t>(static_cast<size_t>(w) * n, kUntouchedArgb)};
    const int result = MP_UI_calcHistogram(picture ? picture->data() : nullptr, h.pixels.data(), w,
                                           picture ? picture->width : 0, picture ? picture->height : 0, w, n,
                                           ch.luminance, ch.red, ch.green, ch.blue, cumulative, fullGrid);
    EXPECT_EQ(result, expected);
    return h;
}

// A picture of 12 samples: width 48 and height 4 are sampled every 4
// columns on row 0. Sample k gets the channels of values[k].
CPicture TwelveSamples(const std::vector<std::array<uint16_t, 3>> &values)
{
    CPicture p(48, 4);
    for (int k = 0; k < 12; ++k)
        for (int c = 0; c < 3; ++c)
            p.at(4 * k, 0, c) = values[static_cast<size_t>(k)][static_cast<size_t>(c)];
    return p;
}

// A value whose bin is b in a histogram of 10 bins: (10 * v) >> 16 = b.
uint16_t TenthBin(int b) { return static_cast<uint16_t>(b * 6554); }

// ---------------------------------------------------------------------------

TEST(HistogramFrame, GridOfFifthsAndItsBorderLines)
{
    struct SCase
    {
        int w, n, fullGrid;
        std::set<int> rows, columns; // grid lines (dotted on even positions)
    };
    const SCase cases[] = {
        {20, 10, 1, {9, 7, 5, 3, 1}, {0, 4, 8, 12, 16}},
        {20, 10, 0, {9}, {0}},
        {20, 10, 2, {9}, {0}}, // only 1 asks for the full grid
        {21, 11, 0, {10, 0}, {0, 20}}, // steps 2 and 4 reach the opposite borders
        {21, 11, 1, {10, 8, 6, 4, 2, 0}, {0, 4, 8, 12, 16, 20}},
        {4, 3, 1, {2}, {0}},  // steps of 0: no inner lines
        {4, 30, 1, {29, 23, 17, 11, 5}, {0}},
        {1, 1, 1, {0}, {0}},
    };
    for (const SCase &c : cases) {
        // A wider pitch: the columns beyond w stay as they were.
        const int pitch = c.w + 3;
        std::vector<uint32_t> target(static_cast<size_t>(pitch) * c.n, kUntouchedArgb);
        EXPECT_EQ(MP_UI_calcHistogram(nullptr, target.data(), pitch, 0, 0, c.w, c.n, 1, 1, 1, 1, 0, c.fullGrid), -2);
        for (int y = 0; y < c.n; ++y) {
            for (int x = 0; x < pitch; ++x) {
                uint32_t expected = kUntouchedArgb;
                if (x < c.w) {
                    const bool grid = (c.rows.count(y) && x % 2 == 0) || (c.columns.count(x) && y % 2 == 0);
                    expected = grid ? kGrid : kHistogramBackground;
                }
                EXPECT_EQ(target[static_cast<size_t>(y) * pitch + x], expected)
                    << c.w << "x" << c.n << " full " << c.fullGrid << " at " << x << "," << y;
            }
        }
    }
}

TEST(HistogramFrame, BadInputAndRefusedBins)
{
    const CPicture picture(8, 8, 1000);
    std::vector<uint32_t> target(16, kUntouchedArgb);
    EXPECT_EQ(MP_UI_calcHistogram(picture.data(), nullptr, 4, 8, 8, 4, 4, 1, 1, 1, 1, 0, 1), -2);
    EXPECT_EQ(MP_UI_calcHistogram(picture.data(), target.data(), 4, 8, 8, 0, 4, 1, 1, 1, 1, 0, 1), 0);
    EXPECT_EQ(MP_UI_calcHistogram(picture.data(), target.data(), 4, 8, 8, 4, -1, 1, 1, 1, 1, 0, 1), 0);
    EXPECT_EQ(MP_UI_calcHistogram(picture.data(), target.data(), 3, 8, 8, 4, 4, 1, 1, 1, 1, 0, 1), 0);
    EXPECT_EQ(std::count(target.begin(), target.end(), kUntouchedArgb), 16);

    // The bin arrays cannot be had: -1 after the frame.
    MP_SetAllocationRefusal([](size_t) { return true; });
    EXPECT_EQ(MP_UI_calcHistogram(picture.data(), target.data(), 4, 8, 8, 4, 4, 1, 1, 1, 1, 0, 1), -1);
    MP_SetAllocationRefusal(nullptr);
    EXPECT_EQ(target[5], kHistogramBackground);

    // A picture without samples in the inner bins, and one without pixels,
    // draw empty histograms.
    const SHistogram empty = Draw(&picture, 10, 12, {1, 1, 1, 1});
    EXPECT_EQ(empty.at(5, 5), kHistogramBackground);
    std::vector<uint32_t> nothing(120, kUntouchedArgb);
    EXPECT_EQ(MP_UI_calcHistogram(picture.data(), nothing.data(), 10, 0, -3, 10, 12, 1, 1, 1, 1, 1, 1), 0);
    EXPECT_EQ(nothing[5 * 10 + 5], kHistogramBackground);
}

TEST(HistogramScale, AllBlackPictureReachesTheTopInTheFirstBins)
{
    // 40 x 40 black: 10 x 10 samples, all in bin 0. w = 60 smooths with
    // r = 1: bin 0 = 64 * 200 / 3, bin 1 = 64 * 100 / 3, the rest 0. The
    // scale comes from bins 2..56, so E stays 1 and the luminance areas of
    // bins 0 and 1 reach the top row.
    const CPicture black(40, 40, 0);
    const SHistogram h = Draw(&black, 60, 30, {1, 0, 0, 0});
    for (int y = 1; y < 29; ++y) {
        EXPECT_EQ(h.at(1, y), Argb(4, 4, 4)) << y; // level int(1 / 60 * 255) = 4
        EXPECT_EQ(h.at(0, y), y % 2 == 0 ? kGrid : Argb(0, 0, 0)) << y;
        EXPECT_EQ(h.at(2, y), kHistogramBackground) << y;
        EXPECT_EQ(h.at(31, y), kHistogramBackground) << y;
    }
    EXPECT_EQ(h.at(1, 0), Argb(4, 4, 4));
}

TEST(HistogramBins, NarrowHistogramKeepsPlainCounts)
{
    // w = 10 < 50: no smoothing. Red bins: 1 x1, 2 x2, 3 x4, 9 x5. The scale
    // E = 4 comes from bins 1..8; bin 9 (an outer bin) reaches beyond it.
    std::vector<std::array<uint16_t, 3>> values;
    for (int b : {1, 2, 2, 3, 3, 3, 3, 9, 9, 9, 9, 9})
        values.push_back({TenthBin(b), 0, 0});
    const CPicture picture = TwelveSamples(values);
    const SHistogram h = Draw(&picture, 10, 12, {0, 1, 0, 0});
    // Tops n - int(h / E * n): bin 1 -> 9, bin 2 -> 6, bin 3 -> 0, bin 9 -> 0
    // (held). Levels int(j / 10 * 255): 25, 51, 76, 229. Curve points n -
    // int(h / E * n - 0.9): 12, 10, 7, 1, 12, ..., 12, -2; the red curve runs
    // through column 1 rows 7..9, column 2 rows 1..6 and column 3 rows 1..11.
    struct SPixel
    {
        int x, y;
        uint32_t expected;
    };
    const SPixel pixels[] = {
        {1, 10, Argb(0x20 + 25, 0x20, 0x20)},
        {1, 5, kHistogramBackground},
        {2, 7, Argb(0x20 + 51, 0x20, 0x20)},
        {2, 10, Argb(0x20 + 51, 0x20, 0x20)},
        {2, 3, Argb(255, 0, 0)}, // curve
        {2, 0, kHistogramBackground},
        {3, 0, Argb(0x20 + 76, 0x20, 0x20)},
        {3, 5, Argb(255, 0, 0)},
        {5, 5, kHistogramBackground},
        {9, 0, Argb(255, 0x20, 0x20)}, // 0x20 + 229, clamped
        {9, 10, Argb(255, 0x20, 0x20)},
    };
    for (const SPixel &p : pixels)
        EXPECT_EQ(h.at(p.x, p.y), p.expected) << p.x << "," << p.y;
}

TEST(HistogramBins, CumulativeCountsNeverFall)
{
    // Red bins 1 x1, 2 x2, 3 x4, 9 x5 become 0, 1, 3, 7, 7, 7, 7, 7, 7, 12;
    // E = 7 and n = 14 give tops 14 - 2h: 14, 12, 8, 0, 0, ..., 0.
    std::vector<std::array<uint16_t, 3>> values;
    for (int b : {1, 2, 2, 3, 3, 3, 3, 9, 9, 9, 9, 9})
        values.push_back({TenthBin(b), 0, 0});
    const CPicture picture = TwelveSamples(values);
    const SHistogram h = Draw(&picture, 10, 14, {0, 1, 0, 0}, 1);
    for (int j = 3; j <= 9; ++j) {
        const int v = static_cast<int>(static_cast<float>(j) / 10.0f * 255.0f);
        const uint32_t area = Argb(std::min(0x20 + v, 255), 0x20, 0x20);
        for (int y = 2; y < 13; ++y)
            EXPECT_EQ(h.at(j, y), area) << j << "," << y; // the bins after 3 keep its height
    }
    EXPECT_EQ(h.at(1, 13), Argb(0x20 + 25, 0x20, 0x20)); // below the curve's rows 9..12
    EXPECT_EQ(h.at(1, 6), kHistogramBackground);
    EXPECT_EQ(h.at(2, 10), Argb(0x20 + 51, 0x20, 0x20));
    // Without the flag the bins 4..8 are empty.
    const SHistogram plain = Draw(&picture, 10, 14, {0, 1, 0, 0}, 0);
    EXPECT_EQ(plain.at(5, 7), kHistogramBackground);
}

TEST(HistogramBins, SmoothingSpreadsOverTheRadius)
{
    // Twelve samples at half level land in bin w / 2; from w = 50 on they are
    // spread over the bins w / 2 - r .. w / 2 + r, r = max(1, w / 150), all of
    // the same height, so their areas reach the top row. w = 20,000 bins in
    // floating point.
    struct SCase
    {
        int w;
        int radius;
    };
    const SCase cases[] = {{49, 0}, {60, 1}, {450, 3}, {20000, 133}};
    std::vector<std::array<uint16_t, 3>> values(12, {32768, 0, 0});
    const CPicture picture = TwelveSamples(values);
    for (const SCase &c : cases) {
        const SHistogram h = Draw(&picture, c.w, 2, {0, 1, 0, 0});
        const int centre = static_cast<int>((static_cast<int64_t>(c.w) * 32768) >> 16);
        for (int j = centre - c.radius - 2; j <= centre + c.radius + 2; ++j) {
            const uint32_t p = h.at(j, 0);
            const bool inside = j >= centre - c.radius && j <= centre + c.radius;
            if (inside) {
                EXPECT_GT((p >> 16) & 0xFFu, 0x20u) << c.w << " column " << j;
                EXPECT_EQ(p & 0xFFFFu, 0x2020u) << c.w << " column " << j;
            } else {
                EXPECT_EQ(p, kHistogramBackground) << c.w << " column " << j;
            }
        }
    }
}

TEST(HistogramAreas, ColourAreasMixAdditivelyUnderTheLuminanceArea)
{
    CLuminanceGuard weights(0.25f, 0.5f, 0.25f);
    // Six samples with red and green in bin 3 and blue in bin 6, six with
    // red and green in bin 4 and blue in bin 7; luminance falls in bins 3
    // and 4. E = 6, so these areas reach the top; their curves run along row 1.
    std::vector<std::array<uint16_t, 3>> values;
    for (int k = 0; k < 12; ++k) {
        const int b = k < 6 ? 3 : 4;
        values.push_back({TenthBin(b), TenthBin(b), TenthBin(b + 3)});
    }
    const CPicture picture = TwelveSamples(values);
    struct SCase
    {
        SChannels channels;
        uint32_t column3, column6;
    };
    const SCase cases[] = {
        {{0, 1, 1, 1}, Argb(0x20 + 76, 0x20 + 76, 0x20), Argb(0x20, 0x20, 0x20 + 153)},
        {{0, 1, 0, 1}, Argb(0x20 + 76, 0x20, 0x20), Argb(0x20, 0x20, 0x20 + 153)},
        {{0, 0, 1, 0}, Argb(0x20, 0x20 + 76, 0x20), kHistogramBackground},
        // The luminance area covers the colour areas below its top.
        {{1, 1, 1, 1}, Argb(76, 76, 76), Argb(0x20, 0x20, 0x20 + 153)},
        {{1, 0, 0, 0}, Argb(76, 76, 76), kHistogramBackground},
        {{0, 0, 0, 0}, kHistogramBackground, kHistogramBackground},
    };
    for (const SCase &c : cases) {
        const SHistogram h = Draw(&picture, 10, 12, c.channels);
        for (int y = 2; y < 11; ++y) {
            EXPECT_EQ(h.at(3, y), c.column3) << y;
            EXPECT_EQ(h.at(6, y), c.column6) << y;
        }
    }
}

// ---------------------------------------------------------------------------

TEST(HistogramPercentiles, LevelsOfKnownPictures)
{
    CLuminanceGuard weights(0.25f, 0.5f, 0.25f);
    // 100 grey pixels k * 400: luminance bin (16,384 v) >> 16 = k * 100.
    CPicture ramp(10, 10);
    ramp.fill([](int x, int y, int) { return static_cast<uint16_t>((y * 10 + x) * 400); });
    const CPicture black(7, 3, 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct SCase
    {
        const CPicture *picture;
        float f[3];
        float expected[3];
    };
    const float one = 1.0f / 16384.0f;
    const SCase cases[] = {
        {&black, {0.05f, 0.5f, 0.95f}, {one, one, one}},
        {&black, {1.0f, 0.0f, 0.999f}, {one, one, one}},
        {&ramp, {0.05f, 0.5f, 0.95f}, {400 * one, 4900 * one, 9400 * one}},
        {&ramp, {1.0f, 0.0f, 0.021f}, {9900 * one, one, 100 * one}},
        {&ramp, {0.011f, 0.01f, 0.0f}, {one, one, one}}, // bin 0 stays open
        {&ramp, {1.5f, nan, -1.0f}, {0.0f, 0.0f, one}}, // never reached, or reached at once
    };
    for (const SCase &c : cases) {
        float out[3] = {-1, -1, -1};
        EXPECT_EQ(MP_UI_CalcHistogramPercentil(c.picture->data(), c.picture->width, c.picture->height, &out[0],
                                               &out[1], &out[2], c.f[0], c.f[1], c.f[2]),
                  0);
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(out[k], c.expected[k]) << "fraction " << c.f[k];
    }
    // Outputs that are not given are skipped; a null picture leaves them.
    float first = -1;
    float third = -1;
    EXPECT_EQ(MP_UI_CalcHistogramPercentil(ramp.data(), 10, 10, &first, nullptr, &third, 0.05f, 0.5f, 0.95f), 0);
    EXPECT_FLOAT_EQ(first, 400 * one);
    EXPECT_FLOAT_EQ(third, 9400 * one);
    first = -1;
    EXPECT_EQ(MP_UI_CalcHistogramPercentil(nullptr, 10, 10, &first, nullptr, nullptr, 0.5f, 0.5f, 0.5f), -2);
    EXPECT_EQ(first, -1.0f);
    // An empty picture gives 0.
    EXPECT_EQ(MP_UI_CalcHistogramPercentil(ramp.data(), 0, 10, &first, nullptr, nullptr, 0.5f, 0.5f, 0.5f), 0);
    EXPECT_EQ(first, 0.0f);
}

// The count is split over the engine's threads by rows: every split gives
// the levels of one thread, also on pictures of fewer rows than threads and
// where the levels fall in the last rows.
TEST(HistogramPercentiles, SameLevelsOnAnyThreadCount)
{
    CLuminanceGuard weights(0.25f, 0.5f, 0.25f);
    const int saved = MP_UI_GetIdealThreadCount();
    struct SSize
    {
        int w, h;
    };
    const SSize sizes[] = {{1, 1}, {3, 29}, {37, 5}, {2, 64}};
    const float fractions[][3] = {{0.05f, 0.5f, 0.95f}, {0.3f, 0.7f, 1.0f}, {0.01f, 0.99f, 0.6f}};
    for (const SSize &size : sizes) {
        // Values that rise down the picture, with a hash on top.
        CPicture picture(size.w, size.h);
        picture.fill([&](int x, int y, int c) {
            const uint32_t hash = (static_cast<uint32_t>(x * 7919 + y * 104729 + c * 31) * 2654435761u) >> 20;
            return static_cast<uint16_t>(std::min<uint32_t>(65535u, y * 60000u / size.h + hash));
        });
        for (const auto &f : fractions) {
            MP_UI_SetIdealThreadCount(1);
            float one[3] = {-1, -1, -1};
            ASSERT_EQ(MP_UI_CalcHistogramPercentil(picture.data(), size.w, size.h, &one[0], &one[1], &one[2], f[0],
                                                   f[1], f[2]),
                      0);
            for (int threads : {2, 3, 8, 15}) {
                SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h) + " threads " +
                             std::to_string(threads));
                MP_UI_SetIdealThreadCount(threads);
                float many[3] = {-2, -2, -2};
                ASSERT_EQ(MP_UI_CalcHistogramPercentil(picture.data(), size.w, size.h, &many[0], &many[1], &many[2],
                                                       f[0], f[1], f[2]),
                          0);
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(many[k], one[k]) << "fraction " << f[k];
            }
        }
    }
    MP_UI_SetIdealThreadCount(saved);
}

} // namespace
