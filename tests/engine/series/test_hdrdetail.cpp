// The detail weight maps (detail, rgbdetail) against a double-precision
// evaluation of their formulas on small pictures, their anchors (corner
// neighbours, flat pictures, zero strength, growth with the window), and the
// box blur for weight maps against a direct summation without running sums.
#include "engine/core/MP_calc.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/series/MP_calc_hdr.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <vector>

namespace {

using namespace testsupport;

using Map = std::vector<uint16_t>;

constexpr const char *kDetail = "MP_calcPixelHDRdetail";
constexpr const char *kRgbDetail = "MP_calcPixelHDRrgbdetail";

// ---------------------------------------------------------------------------
// Reference of the detail maps, in double.

// The 16383-scaled fixed-point luminance of a pixel.
int Luminance16383(const MP_Params &p, const CPicture &picture, int x, int y)
{
    const auto weight = [](float lum) { return std::clamp(static_cast<int>(lum * 16383.0f), 0, 16384); };
    const int v = (picture.at(x, y, 0) * weight(p.lumr) + picture.at(x, y, 1) * weight(p.lumg)
                   + picture.at(x, y, 2) * weight(p.lumb))
                >> 14;
    return v & 0xFFFF;
}

// Gradient energy of (x, y) against its 4 neighbours, clamped at the border.
double Energy(const MP_Params &p, bool rgb, const CPicture &picture, int x, int y)
{
    const double g = p.p[5][0];
    const auto adjusted = [&](int i) { return std::pow(i / 65535.0, std::sqrt(g)) * 65535.0; };
    const auto channel = [&](int i) { return static_cast<int>(std::pow(i / 65535.0, std::pow(g, 1.5)) * 65535.0); };
    const int w = picture.width;
    const int h = picture.height;
    const int nx[4] = {x, std::max(x - 1, 0), std::min(x + 1, w - 1), x};
    const int ny[4] = {std::max(y - 1, 0), y, y, std::min(y + 1, h - 1)};
    double e = 0.0;
    for (int n = 0; n < 4; ++n) {
        if (rgb) {
            int largest = 0;
            for (int c = 0; c < 3; ++c)
                largest = std::max(largest, std::abs(channel(picture.at(nx[n], ny[n], c))
                                                     - channel(picture.at(x, y, c))));
            e += largest;
        } else {
            const double d = adjusted(Luminance16383(p, picture, nx[n], ny[n]))
                           - adjusted(Luminance16383(p, picture, x, y));
            e += d * d;
        }
    }
    return e;
}

// The weight of a pixel from the sum of energies around it, before the
// truncation: sqrt(sum) / 65535 times the day-night factor of the channel mean.
double WeightValue(const MP_Params &p, const CPicture &picture, int x, int y, double energySum)
{
    const int mean = ((picture.at(x, y, 0) + picture.at(x, y, 1) + picture.at(x, y, 2)) * 5461) >> 14;
    const double gain = std::pow(2.0 * p.p[2][0], 3.0);
    const double dayNight = (1.0 - std::fabs(p.p[3][0] - mean / 65535.0)) * 0.2 * gain;
    return std::sqrt(energySum) / 65535.0 * dayNight;
}

uint16_t Encode(double v)
{
    if (v < 0.0)
        return 1;
    if (v > 1.0)
        return 65535;
    return static_cast<uint16_t>(v * 65534.0 + 1.0);
}

// The whole map: the window sum of energies when the radius is above 1
// (half-widths from the record's lx, clipped at the edges), else the sum over
// the pixel and its clamped 4 neighbours.
Map ReferenceDetail(const MP_Params &p, bool rgb, const CPicture &picture)
{
    const int w = picture.width;
    const int h = picture.height;
    std::vector<double> energy(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            energy[static_cast<size_t>(y) * w + x] = Energy(p, rgb, picture, x, y);
    const auto e = [&](int x, int y) { return energy[static_cast<size_t>(y) * w + x]; };
    const MP_HDRWindow window = MP_calcHDRWindow(&p);
    Map map(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double sum = 0.0;
            if (window.r > 1) {
                for (int dy = std::max(-window.radius, -y); dy <= std::min(window.radius, h - 1 - y); ++dy) {
                    const int half = std::clamp(static_cast<int>(p.lx[500 + dy]), 0, 500);
                    for (int dx = std::max(-half, -x); dx <= std::min(half, w - 1 - x); ++dx)
                        sum += e(x + dx, y + dy);
                }
            } else {
                sum = e(x, std::max(y - 1, 0)) + e(std::max(x - 1, 0), y) + e(x, y) + e(std::min(x + 1, w - 1), y)
                    + e(x, std::min(y + 1, h - 1));
            }
            map[static_cast<size_t>(y) * w + x] = Encode(WeightValue(p, picture, x, y, sum));
        }
    return map;
}

int MaxMapDifference(const Map &a, const Map &b)
{
    int largest = 0;
    for (size_t i = 0; i < a.size(); ++i)
        largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

class HDRDetail : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { MP_UI_Init("", MP_UI_GetIdealThreadCount()); }
    void TearDown() override { MP_ClearBuffer(); }

    // window: p[0][0] (0: the 4-neighbour path); strength: p[2][0].
    void setRows(float window, float strength = 0.25f, float exponent = 1.0f, float dayNight = 0.5f)
    {
        SetOperatorDefaults(&m_params, -1);
        m_params.p[0][0] = window;
        m_params.p[1][0] = 0.5f;
        m_params.p[2][0] = strength;
        m_params.p[3][0] = dayNight;
        m_params.p[5][0] = exponent;
    }

    // Runs a kernel through the dispatcher and returns its map.
    Map weigh(const char *kernel, const CPicture &src)
    {
        CPicture dst(src.width, src.height);
        EXPECT_EQ(RunOperator(kernel, src, dst, m_params), 0) << kernel;
        return Map(dst.pixels.begin(), dst.pixels.begin() + static_cast<ptrdiff_t>(src.width) * src.height);
    }

    MP_Params m_params;
    COperatorStateGuard m_state;
};

struct SDetailCase
{
    const char *kernel;
    bool rgb;
    float window; // p[0][0]: 0 gives the 4-neighbour path, 0.2 the window
    float exponent;
    int width;
    int height;
};

// Both operators, both paths, an exposure exponent other than 1, and
// pictures one pixel wide or high, whose neighbours are the pixel itself.
const SDetailCase kDetailCases[] = {
    {kDetail, false, 0.0f, 1.0f, 11, 9},    {kDetail, false, 0.2f, 1.0f, 11, 9},
    {kDetail, false, 0.0f, 2.0f, 11, 9},    {kDetail, false, 0.2f, 0.5f, 13, 8},
    {kDetail, false, 0.0f, 1.0f, 1, 9},     {kDetail, false, 0.2f, 1.0f, 9, 1},
    {kDetail, false, 0.0f, 1.0f, 1, 1},     {kRgbDetail, true, 0.0f, 1.0f, 11, 9},
    {kRgbDetail, true, 0.2f, 1.0f, 11, 9}, {kRgbDetail, true, 0.0f, 2.0f, 11, 9},
    {kRgbDetail, true, 0.2f, 0.5f, 13, 8}, {kRgbDetail, true, 0.0f, 1.0f, 1, 9},
    {kRgbDetail, true, 0.2f, 1.0f, 9, 1},  {kRgbDetail, true, 0.2f, 1.0f, 1, 1},
};

TEST_F(HDRDetail, MapsMatchTheReference)
{
    for (const SDetailCase &c : kDetailCases) {
        SCOPED_TRACE(::testing::Message() << c.kernel << " window " << c.window << " exponent " << c.exponent
                                          << " " << c.width << "x" << c.height);
        setRows(c.window, 0.25f, c.exponent);
        const CPicture src = NoisePicture(c.width, c.height, 17);
        const Map map = weigh(c.kernel, src);
        // The record as the run completed it (lx, multipliers) shapes the window.
        EXPECT_EQ(MP_calcHDRWindow(&m_params).UsesWindow(), c.window > 0.0f);
        const Map expected = ReferenceDetail(m_params, c.rgb, src);
        // Float against double: the truncation may differ by one level.
        EXPECT_LE(MaxMapDifference(map, expected), 1);
        if (c.width * c.height > 1) {
            const auto [lo, hi] = std::minmax_element(map.begin(), map.end());
            EXPECT_LT(*lo, *hi) << "a map without variation proves little";
        }
    }
}

// Grey 20000 everywhere but for a bright pixel right of (0, 0), and two at
// the far ends of the first row and column, where a wrapped upper or left
// neighbour of (0, 0) would lie. The upper and left neighbours of (0, 0) are
// the pixel itself and add 0, so its energy is that of the bright neighbour
// alone (e); the bright pixel has 3e (left, right and lower neighbours; its
// upper one is itself), and so both the 4-neighbour sum (3 x (0, 0) + right
// + lower) and the window sum ((0, 0), the bright pixel and its two other
// grey neighbours) are 6e.
TEST_F(HDRDetail, CornerUsesItselfAsUpperAndLeftNeighbour)
{
    const struct
    {
        const char *kernel;
        bool rgb;
        float window;
    } cases[] = {{kDetail, false, 0.0f}, {kDetail, false, 0.2f}, {kRgbDetail, true, 0.0f},
                 {kRgbDetail, true, 0.2f}};
    const int w = 24, h = 20;
    CPicture src = FlatPicture(w, h, 20000, 20000, 20000);
    for (int c = 0; c < 3; ++c) {
        src.at(1, 0, c) = 50000;
        src.at(w - 1, 0, c) = 50000;
        src.at(0, h - 1, c) = 50000;
    }
    for (const auto &k : cases) {
        SCOPED_TRACE(::testing::Message() << k.kernel << " window " << k.window);
        setRows(k.window, 0.5f);
        const Map map = weigh(k.kernel, src);
        if (k.window > 0.0f) {
            // The window of (0, 0) holds the bright pixel's neighbours but
            // none of the far ones'.
            const MP_HDRWindow window = MP_calcHDRWindow(&m_params);
            ASSERT_TRUE(window.UsesWindow());
            ASSERT_LT(window.radius, h - 2);
            ASSERT_GE(m_params.lx[500], 2);
            ASSERT_GE(m_params.lx[501], 1);
            for (int dy = 0; dy <= window.radius; ++dy)
                ASSERT_LT(m_params.lx[500 + dy], w - 2) << dy;
        }
        double e = 0.0;
        if (k.rgb) {
            e = 50000.0 - 20000.0; // exponent 1: the channels themselves
        } else {
            const double d = Luminance16383(m_params, src, 1, 0) - Luminance16383(m_params, src, 0, 0);
            e = d * d;
        }
        const double v = WeightValue(m_params, src, 0, 0, 6.0 * e) * 65534.0 + 1.0;
        ASSERT_GT(v - std::floor(v), 0.01);
        ASSERT_LT(v - std::floor(v), 0.99); // away from a truncation edge: exact in float too
        EXPECT_EQ(map[0], static_cast<uint16_t>(v));
        EXPECT_EQ(map[static_cast<size_t>(w) * h / 2 + w / 2], 1) << "far from the bright pixels nothing varies";
    }
}

// Weights that must be 1 everywhere: zero strength on a textured picture, and
// flat pictures (no gradient energy) at full strength.
TEST_F(HDRDetail, WeightOneWithoutStrengthOrStructure)
{
    const struct
    {
        const char *name;
        CPicture picture;
        float strength;
    } cases[] = {
        {"noise, strength 0", NoisePicture(17, 13, 5), 0.0f},
        {"photo, strength 0", PhotoLikePicture(17, 13), 0.0f},
        {"grey", FlatPicture(17, 13, 30000, 30000, 30000), 1.0f},
        {"colour", FlatPicture(17, 13, 60000, 20000, 9000), 1.0f},
        {"white", FlatPicture(5, 4, 65535, 65535, 65535), 1.0f},
    };
    for (const char *kernel : {kDetail, kRgbDetail})
        for (const float window : {0.0f, 0.2f, 1.0f})
            for (const auto &c : cases) {
                setRows(window, c.strength);
                const Map map = weigh(kernel, c.picture);
                EXPECT_TRUE(std::all_of(map.begin(), map.end(), [](uint16_t v) { return v == 1; }))
                    << kernel << " window " << window << " " << c.name;
            }
}

// The window sum is not averaged: every window contains the smaller ones, so
// the weights of the interior grow (never fall) with the window. rgbdetail
// sums channel levels, not their squares, so it needs a larger gain to leave
// the weight 1.
TEST_F(HDRDetail, WiderWindowGivesLargerWeights)
{
    const CPicture src = PhotoLikePicture(40, 30);
    const struct
    {
        const char *kernel;
        float strength;
    } cases[] = {{kDetail, 0.05f}, {kRgbDetail, 1.0f}};
    for (const auto &c : cases) {
        Map previous;
        for (const float window : {0.0f, 0.1f, 0.2f, 0.4f}) {
            setRows(window, c.strength);
            const Map map = weigh(c.kernel, src);
            EXPECT_LT(*std::max_element(map.begin(), map.end()), 65535) << "weights must not saturate here";
            if (!previous.empty()) {
                long grown = 0;
                for (int y = 1; y < src.height - 1; ++y)
                    for (int x = 1; x < src.width - 1; ++x) {
                        const size_t i = static_cast<size_t>(y) * src.width + x;
                        ASSERT_GE(map[i], previous[i]) << c.kernel << " window " << window << " at " << x << "," << y;
                        grown += map[i] - previous[i];
                    }
                EXPECT_GT(grown, 0) << c.kernel << " window " << window;
            }
            previous = map;
        }
    }
}

TEST_F(HDRDetail, ResultDoesNotDependOnTheThreadCount)
{
    const CPicture src = PhotoLikePicture(23, 150);
    for (const char *kernel : {kDetail, kRgbDetail})
        for (const float window : {0.0f, 0.1f}) {
            Map reference;
            for (const int threads : {1, 3, 40}) {
                MP_UI_SetIdealThreadCount(threads);
                setRows(window, 0.25f);
                const Map map = weigh(kernel, src);
                if (reference.empty())
                    reference = map;
                EXPECT_EQ(map, reference) << kernel << " window " << window << ", " << threads << " threads";
            }
        }
}

TEST_F(HDRDetail, RefusedScratchBufferLeavesTheMapUntouched)
{
    const CPicture src = PhotoLikePicture(16, 8);
    for (const char *kernel : {kDetail, kRgbDetail}) {
        const CPicture before = FlatPicture(16, 8, 7, 7, 7);
        CPicture dst = before;
        setRows(0.1f);
        MP_ClearBuffer();
        MP_SetAllocationRefusal([](size_t) { return true; });
        EXPECT_EQ(RunOperator(kernel, src, dst, m_params), -1) << kernel;
        MP_SetAllocationRefusal(nullptr);
        EXPECT_TRUE(dst == before) << kernel;
    }
}

// ---------------------------------------------------------------------------
// Box blur, called directly on maps as the series jobs call it.

// One pass of the blur by direct summation: rows of 2 r' values (clamped or
// wrapped), then columns of 2 r' values (clamped), each scaled by
// (k x (S >> 8)) >> 8.
Map ReferenceBlurPass(const Map &in, int w, int h, int rp, bool wrap)
{
    const int64_t k = 65536 / (2 * rp);
    Map rows(in.size());
    Map out(in.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int64_t s = 0;
            for (int i = x - rp + 1; i <= x + rp; ++i)
                s += in[static_cast<size_t>(y) * w + (wrap ? ((i % w) + w) % w : std::clamp(i, 0, w - 1))];
            rows[static_cast<size_t>(y) * w + x] = static_cast<uint16_t>((k * (s >> 8)) >> 8);
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int64_t s = 0;
            for (int j = y - rp + 1; j <= y + rp; ++j)
                s += rows[static_cast<size_t>(std::clamp(j, 0, h - 1)) * w + x];
            out[static_cast<size_t>(y) * w + x] = static_cast<uint16_t>((k * (s >> 8)) >> 8);
        }
    return out;
}

Map RandomMap(int w, int h, unsigned seed)
{
    Map map(static_cast<size_t>(w) * h);
    uint32_t state = seed;
    for (uint16_t &v : map) {
        state = state * 1664525u + 1013904223u;
        v = static_cast<uint16_t>(1 + (state >> 16) % 65535);
    }
    return map;
}

class HDRBlur : public ::testing::Test
{
protected:
    void SetUp() override { SetOperatorDefaults(&m_params, -1); }

    // Blurs src into a new map (or in place) with p[0][0] = radius x passes
    // as the caller writes it, p[1][0] = passes.
    int blur(const Map &src, Map &dst, int w, int h, float p0, float p1)
    {
        m_params.p[0][0] = p0;
        m_params.p[1][0] = p1;
        return MP_calcPixelHDRlinBlurHorVer(static_cast<unsigned>(w), static_cast<unsigned>(h), src.data(),
                                            dst.data(), 2, 2, &m_params);
    }
    int blurInPlace(Map &map, int w, int h, float p0, float p1)
    {
        m_params.p[0][0] = p0;
        m_params.p[1][0] = p1;
        return MP_calcPixelHDRlinBlurHorVer(static_cast<unsigned>(w), static_cast<unsigned>(h), map.data(),
                                            map.data(), 2, 2, &m_params);
    }

    MP_Params m_params;
    COperatorStateGuard m_state;
};

TEST_F(HDRBlur, ConstantMapLosesTheLowBitsOfItsSums)
{
    // r' = 1: 2 x 65535 >> 8 = 511, (32768 x 511) >> 8 = 65408, twice.
    for (const auto &[w, h] : {std::pair{2, 2}, {9, 4}, {3, 1}}) {
        const Map src(static_cast<size_t>(w) * h, 65535);
        Map dst(src.size(), 0);
        ASSERT_EQ(blur(src, dst, w, h, 1.0f, 1.0f), 0);
        EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](uint16_t v) { return v == 65408; })) << w << "x" << h;
    }
}

struct SBlurCase
{
    int width;
    int height;
    float p0;
    float p1;
    bool panorama;
    bool inPlace;
    int expectedPasses; // passes the reference runs: 1 out of place, up to 64 in place
    int expectedRadius; // r' = min(trunc(p0 / p1), w - 1)
};

const SBlurCase kBlurCases[] = {
    {9, 6, 1.0f, 1.0f, false, false, 1, 1},
    {9, 6, 3.0f, 1.0f, false, false, 1, 3},
    {9, 6, 3.0f, 1.0f, true, false, 1, 3},
    {9, 6, 6.0f, 2.0f, false, false, 1, 3},           // two passes out of place: the same as one
    {9, 6, 6.0f, 2.0f, false, true, 2, 3},            // in place they compound
    {9, 6, 9.0f, 3.0f, true, true, 3, 3},
    {8, 5, 20.0f, 1.0f, false, false, 1, 7},          // radius beyond the width: cut to w - 1
    {8, 5, 20.0f, 1.0f, true, false, 1, 7},           // wrapped by nearly a whole row
    {8, 5, 2.5f, 1.0f, false, false, 1, 2},           // radius truncated
    {2, 7, 1.0f, 1.0f, true, false, 1, 1},
    {7, 3, 1.0e9f, 1.0e8f, false, true, 64, 6},       // a damaged pass count is capped in place
    {7, 3, 1.0e9f, 1.0e8f, false, false, 1, 6},
};

TEST_F(HDRBlur, MatchesDirectSummation)
{
    for (const SBlurCase &c : kBlurCases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " p " << c.p0 << "/" << c.p1
                                          << (c.panorama ? " panorama" : "") << (c.inPlace ? " in place" : ""));
        MP_UI_SetPanoramaMode(c.panorama ? 1 : 0);
        const Map src = c.width > 1000 ? Map(static_cast<size_t>(c.width) * c.height, 65535)
                                       : RandomMap(c.width, c.height, 11);
        Map expected = src;
        for (int pass = 0; pass < c.expectedPasses; ++pass)
            expected = ReferenceBlurPass(expected, c.width, c.height, c.expectedRadius, c.panorama);
        Map dst = src;
        if (c.inPlace) {
            ASSERT_EQ(blurInPlace(dst, c.width, c.height, c.p0, c.p1), 0);
        } else {
            std::fill(dst.begin(), dst.end(), 0);
            ASSERT_EQ(blur(src, dst, c.width, c.height, c.p0, c.p1), 0);
        }
        EXPECT_EQ(dst, expected);
    }
}

// 40,000 values of 65535 sum to more than 2^31; the formula still holds:
// k = 65536 / 40000 = 1, (2621400000 >> 8) >> 8 = 39999 across the rows,
// then (40000 x 39999 >> 8) >> 8 = 24413 down the columns.
TEST_F(HDRBlur, LongSumsStayExact)
{
    const int w = 30000, h = 2;
    const Map src(static_cast<size_t>(w) * h, 65535);
    Map dst(src.size(), 0);
    ASSERT_EQ(blur(src, dst, w, h, 20000.0f, 1.0f), 0);
    EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](uint16_t v) { return v == 24413; }));
}

TEST_F(HDRBlur, RadiusBeyondTheWidthIsCutToWidthMinusOne)
{
    const int w = 10, h = 6;
    const Map src = RandomMap(w, h, 3);
    Map cut(src.size()), beyond(src.size()), far(src.size()), less(src.size());
    ASSERT_EQ(blur(src, cut, w, h, static_cast<float>(w - 1), 1.0f), 0);
    ASSERT_EQ(blur(src, beyond, w, h, static_cast<float>(w), 1.0f), 0);
    ASSERT_EQ(blur(src, far, w, h, 1000.0f, 1.0f), 0);
    ASSERT_EQ(blur(src, less, w, h, static_cast<float>(w - 2), 1.0f), 0);
    EXPECT_EQ(beyond, cut);
    EXPECT_EQ(far, cut);
    EXPECT_NE(less, cut);
}

// A bright left column and a bright top row on a darker map: in panorama mode
// the right column takes light from the left one; the bottom row never takes
// any from the top one.
TEST_F(HDRBlur, PanoramaWrapsRowsButNotColumns)
{
    const int w = 10, h = 8;
    Map src(static_cast<size_t>(w) * h, 10000);
    for (int y = 0; y < h; ++y)
        src[static_cast<size_t>(y) * w] = 60000;
    for (int x = 0; x < w; ++x)
        src[static_cast<size_t>(x)] = 60000;
    Map plain(src.size()), wrapped(src.size());
    MP_UI_SetPanoramaMode(0);
    ASSERT_EQ(blur(src, plain, w, h, 2.0f, 1.0f), 0);
    MP_UI_SetPanoramaMode(1);
    ASSERT_EQ(blur(src, wrapped, w, h, 2.0f, 1.0f), 0);
    const auto at = [w](const Map &m, int x, int y) { return m[static_cast<size_t>(y) * w + x]; };
    for (int y = 2; y < h; ++y) {
        EXPECT_GT(at(wrapped, w - 1, y), at(plain, w - 1, y)) << "row " << y;
        EXPECT_EQ(at(plain, w - 1, y), at(plain, w / 2, y)) << "row " << y << ": no light reaches it unwrapped";
    }
    for (int x = 2; x < w - 2; ++x) {
        EXPECT_EQ(at(wrapped, x, h - 1), at(plain, x, h - 1)) << "column " << x;
        EXPECT_EQ(at(plain, x, h - 1), at(plain, x, h - 2)) << "column " << x << ": the top row stays away";
    }
}

TEST_F(HDRBlur, WithoutPassesOrRadiusNothingIsWritten)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float p0;
        float p1;
    } cases[] = {{3.0f, 0.0f}, {3.0f, 0.9f}, {3.0f, -2.0f}, {3.0f, nan}, {3.0f, -inf}, {0.0f, 1.0f},
                 {0.5f, 1.0f}, {-4.0f, 1.0f}, {nan, 1.0f}, {3.0f, inf}, {1.0f, 3.0e38f}};
    const Map src = RandomMap(7, 5, 9);
    for (const auto &c : cases) {
        Map dst(src.size(), 4242);
        EXPECT_EQ(blur(src, dst, 7, 5, c.p0, c.p1), 0) << c.p0 << "/" << c.p1;
        EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](uint16_t v) { return v == 4242; }))
            << c.p0 << "/" << c.p1;
    }
}

TEST_F(HDRBlur, PassesCompoundInPlaceOnly)
{
    const int w = 12, h = 9;
    const Map src = RandomMap(w, h, 21);
    Map once(src.size()), thrice(src.size());
    ASSERT_EQ(blur(src, once, w, h, 2.0f, 1.0f), 0);
    ASSERT_EQ(blur(src, thrice, w, h, 6.0f, 3.0f), 0);
    EXPECT_EQ(thrice, once);
    Map inPlace = src;
    ASSERT_EQ(blurInPlace(inPlace, w, h, 6.0f, 3.0f), 0);
    EXPECT_NE(inPlace, once);
    Map stepwise = src;
    for (int pass = 0; pass < 3; ++pass)
        ASSERT_EQ(blurInPlace(stepwise, w, h, 2.0f, 1.0f), 0);
    EXPECT_EQ(inPlace, stepwise);
}

TEST_F(HDRBlur, MapsNarrowerThanTwoAreCopied)
{
    for (const auto &[w, h] : {std::pair{1, 1}, {1, 6}}) {
        for (const bool panorama : {false, true}) {
            MP_UI_SetPanoramaMode(panorama ? 1 : 0);
            const Map src = RandomMap(w, h, 5);
            Map dst(src.size(), 0);
            EXPECT_EQ(blur(src, dst, w, h, 3.0f, 1.0f), 0);
            EXPECT_EQ(dst, src) << w << "x" << h;
            Map same = src;
            EXPECT_EQ(blurInPlace(same, w, h, 6.0f, 2.0f), 0);
            EXPECT_EQ(same, src) << w << "x" << h;
        }
    }
}

TEST_F(HDRBlur, RefusedBuffersLeaveTheMapUntouched)
{
    const Map src = RandomMap(8, 6, 4);
    for (const float p1 : {1.0f, 0.0f}) {
        Map dst(src.size(), 4242);
        MP_SetAllocationRefusal([](size_t) { return true; });
        EXPECT_EQ(blur(src, dst, 8, 6, 3.0f, p1), -1) << "passes " << p1;
        MP_SetAllocationRefusal(nullptr);
        EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](uint16_t v) { return v == 4242; }));
        Map same = src;
        MP_SetAllocationRefusal([](size_t) { return true; });
        EXPECT_EQ(blurInPlace(same, 8, 6, 3.0f, p1), -1);
        MP_SetAllocationRefusal(nullptr);
        EXPECT_EQ(same, src);
    }
}

// Through the dispatcher the blur reads the first w x h values of the kit's
// picture as its map and writes exactly w x h values.
TEST_F(HDRBlur, DispatcherRunReadsAndWritesOneMap)
{
    const int w = 9, h = 5;
    const CPicture src = PhotoLikePicture(w, h);
    CPicture dst = FlatPicture(w, h, 0, 0, 0);
    m_params.p[0][0] = 3.0f;
    m_params.p[1][0] = 1.0f;
    ASSERT_EQ(RunOperator("MP_calcPixelHDRlinBlurHorVer", src, dst, m_params), 0);
    const size_t n = static_cast<size_t>(w) * h;
    const Map map(src.pixels.begin(), src.pixels.begin() + static_cast<ptrdiff_t>(n));
    const Map expected = ReferenceBlurPass(map, w, h, 3, false);
    EXPECT_EQ(Map(dst.pixels.begin(), dst.pixels.begin() + static_cast<ptrdiff_t>(n)), expected);
    EXPECT_TRUE(std::all_of(dst.pixels.begin() + static_cast<ptrdiff_t>(n), dst.pixels.end(),
                            [](uint16_t v) { return v == 0; }));
}

} // namespace
