// Local threshold black and white and local white balance: the windowed
// colour operators against double-precision references, and their edge
// cases (uniform pictures, a threshold share of 1, a radius cut to 0, the
// split main task against the clipping one).
#include "engine/core/MP_calc_settings.h"
#include "engine/operators/colour/MP_calccl_colour.h"
#include "tests/support/enginestart.h"
#include "tests/support/operatorkit.h"
#include "tests/support/windowreference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

using namespace testsupport;
using namespace windowreference;

constexpr const char *kBlackWhite = "MP_calcPixelBlackWhite";
constexpr const char *kBalance = "MP_calcPixelLocalWhitebalance";

double luminanceOf(const MP_Params &p, const CPicture &pic, int x, int y)
{
    return (p.lumr * pic.at(x, y, 0) + p.lumg * pic.at(x, y, 1) + p.lumb * pic.at(x, y, 2)) / 65535.0;
}

uint16_t store(double v) { return static_cast<uint16_t>(std::clamp(v, 0.0, 1.0) * 65535.0); }

// Local threshold black and white with a flat effect curve t.
CPicture blackWhiteReference(const MP_Params &p, const CPicture &src, double t, bool panorama)
{
    const SRadius k = standardRadius(p);
    CPicture out(src.width, src.height);
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) {
            int histogram[256] = {};
            const int n = forWindow(p, x, y, src.width, src.height, k, panorama, [&](int, int dy, int col) {
                ++histogram[std::min(255, lumOf(p, src, col, y + dy) >> 8)];
            });
            const int limit = static_cast<int>(n * static_cast<double>(p.p[1][0]));
            double threshold = 1.0;
            for (int bin = 0, sum = 0; bin < 256; ++bin) {
                sum += histogram[bin];
                if (sum > limit) {
                    threshold = (bin + 1) / 256.0;
                    break;
                }
            }
            const double u = luminanceOf(p, src, x, y);
            for (int c = 0; c < 3; ++c)
                out.at(x, y, c) = store(src.at(x, y, c) / 65535.0 * (1.0 - t) + (u < threshold ? 0.0 : t));
        }
    return out;
}

// Local white balance: the edge-preserving weighted mean colour of the
// window, its squared channels divided by the largest, and the gains.
CPicture balanceReference(const MP_Params &p, const CPicture &src, double strength, bool panorama)
{
    const SRadius k = standardRadius(p);
    CPicture out(src.width, src.height);
    auto range = [](int d) { return 1.0 / ((d >= 0 ? d : -d - 1) * 1.5259022e-05 + 0.001); };
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) {
            const int m0 = lumOf(p, src, x, y);
            double sw = 0.0, s[3] = {0.0, 0.0, 0.0};
            forWindow(p, x, y, src.width, src.height, k, panorama, [&](int dx, int dy, int col) {
                const double g = kernelWeight(dx, dy, k.norm) * range(lumOf(p, src, col, y + dy) - m0);
                sw += g;
                for (int c = 0; c < 3; ++c)
                    s[c] += g * src.at(col, y + dy, c);
            });
            double e[3] = {0.0, 0.0, 0.0};
            for (int c = 0; c < 3 && sw > 0.0; ++c) {
                const double mean = std::floor(s[c] / sw) / 65535.0;
                e[c] = mean * mean;
            }
            const double mx = std::max({e[0], e[1], e[2]});
            if (mx > 0.0)
                for (double &v : e)
                    v /= mx;
            const double a = (e[0] + e[1] + e[2]) * 0.33333 + 1.0;
            for (int c = 0; c < 3; ++c) {
                const double gain = (a - e[c]) * (a - e[c]) * strength + 1.0 - strength;
                out.at(x, y, c) = store(src.at(x, y, c) / 65535.0 * gain);
            }
        }
    return out;
}

// A colour picture with a cast that changes across it, noise and an edge.
CPicture castPicture(int w, int h)
{
    CPicture picture = NoisePicture(w, h, 7);
    picture.fill([&](int x, int y, int c) {
        const int base = (x < w / 2 ? 18000 : 42000) + 300 * y;
        const int cast = c == 0 ? 4000 * x / w : (c == 2 ? -3000 : 0);
        return static_cast<uint16_t>(std::clamp(base + cast + picture.at(x, y, c) % 2000, 0, 65535));
    });
    return picture;
}

class LocalWindow : public COperatorTest
{
protected:
    void blackWhite(float radius, float share, float curve, float opacity = 100.0f)
    {
        SetOperatorDefaults(&m_params, 3);
        m_params.p[0][0] = radius;
        m_params.p[1][0] = share;
        SetCurve(&m_params, 2, curve);
        m_params.p[3][1] = opacity;
    }
    void balance(float radius, float strength)
    {
        SetOperatorDefaults(&m_params, 2);
        m_params.p[0][0] = radius;
        m_params.p[1][0] = strength;
    }
};

// Threshold anchors on uniform pictures: every window holds only the
// pixel's own level k, so the threshold (k + 1) / 256 lies above it and the
// curve pulls every pixel to black; a share of 1 is never exceeded within
// the 256 levels and ends the scan at the last one (threshold 1).
TEST_F(LocalWindow, BlackWhiteUniformAnchors)
{
    struct SCase
    {
        uint16_t grey;
        float share;
        float curve;
        uint16_t expected;
    };
    const SCase cases[] = {
        {30000, 0.5f, 1.0f, 0},     // mid grey pulled fully to black
        {30000, 1.0f, 1.0f, 0},     // share 1: scan stops at level 255
        {65535, 1.0f, 1.0f, 65535}, // only white reaches threshold 1
        {30000, 0.5f, 0.0f, 30000}, // curve 0: unchanged
        {30000, 0.5f, 0.5f, 15000}, // half the way to black
    };
    for (const SCase &c : cases) {
        blackWhite(0.02f, c.share, c.curve);
        const CPicture dst = run(kBlackWhite, FlatPicture(9, 7, c.grey, c.grey, c.grey));
        for (const uint16_t v : dst.pixels)
            ASSERT_NEAR(v, c.expected, 1) << c.grey << " share " << c.share << " curve " << c.curve;
    }
}

TEST_F(LocalWindow, BlackWhiteMatchesReference)
{
    const CPicture src = castPicture(32, 24);
    struct SCase
    {
        float radius;
        float share;
        bool panorama;
        float opacity;
    };
    // Radius slider 0 runs radius 1; 0.012 gives radius 6 at step 1.
    for (const SCase &c : {SCase{0.0f, 0.5f, false, 100.0f}, SCase{0.012f, 0.3f, false, 100.0f},
                           SCase{0.012f, 0.7f, true, 100.0f}, SCase{0.04f, 0.5f, false, 100.0f}}) {
        MP_UI_SetPanoramaMode(c.panorama ? 1 : 0);
        blackWhite(c.radius, c.share, 0.6f, c.opacity);
        const CPicture dst = run(kBlackWhite, src);
        EXPECT_LE(MaxDifference(dst, blackWhiteReference(m_params, src, 0.6, c.panorama)), 1)
            << c.radius << " " << c.share << " panorama " << c.panorama;
    }
    MP_UI_SetPanoramaMode(0);
}

TEST_F(LocalWindow, LocalWhitebalanceMatchesReference)
{
    const CPicture src = castPicture(32, 24);
    struct SCase
    {
        float radius;
        float strength;
        bool panorama;
    };
    // Slider 0 cuts the radius to 0: the run uses radius 1 and k = 32767.5.
    for (const SCase &c : {SCase{0.0f, 1.0f, false}, SCase{0.01f, 0.7f, false}, SCase{0.01f, 1.0f, true},
                           SCase{0.03f, 0.4f, false}}) {
        MP_UI_SetPanoramaMode(c.panorama ? 1 : 0);
        balance(c.radius, c.strength);
        const CPicture dst = run(kBalance, src);
        const CPicture ref = balanceReference(m_params, src, 0.45 * c.strength, c.panorama);
        // Single-precision sums and gains up to about 1.6: a few levels.
        EXPECT_LE(MaxDifference(dst, ref), 3)
            << c.radius << " " << c.strength << " panorama " << c.panorama;
    }
    MP_UI_SetPanoramaMode(0);
}

// The split task skips the clipping of the interior columns; with clipping
// everywhere (the full task at a normal blend, opacity 100 and a region
// shape of weight 1) every pixel comes out with the same bits.
TEST_F(LocalWindow, LocalWhitebalanceSplitEqualsClipped)
{
    const CPicture src = castPicture(48, 20);
    for (const bool panorama : {false, true}) {
        MP_UI_SetPanoramaMode(panorama ? 1 : 0);
        balance(0.01f, 0.8f);
        const CPicture split = run(kBalance, src);
        balance(0.01f, 0.8f);
        m_params.p[3][0] = kShapeFull;
        const CPicture clipped = run(kBalance, src);
        EXPECT_TRUE(split == clipped) << "panorama " << panorama;
    }
    MP_UI_SetPanoramaMode(0);
}

// A flat cast at full strength: the window's mean is the pixel itself, its
// squared channels over the largest are (1, 0.5625, 0.25) for (40000, 30000,
// 20000), a = 1 + 0.33333 x 1.8125, and each channel takes the gain
// (a - n)^2 x 0.45 + 0.55, so the slider's full travel is 0.45 of the
// correction (the full one would give 14600, 32552, 36675).
TEST_F(LocalWindow, LocalWhitebalanceFullStrengthGain)
{
    struct SCase
    {
        uint16_t r, g, b;
        uint16_t er, eg, eb;
    };
    for (const SCase &c : {SCase{40000, 30000, 20000, 28570, 31148, 27503},
                           SCase{20000, 30000, 40000, 27503, 31148, 28570}}) {
        balance(0.02f, 1.0f);
        const CPicture dst = run(kBalance, FlatPicture(11, 9, c.r, c.g, c.b));
        for (int y = 0; y < dst.height; ++y)
            for (int x = 0; x < dst.width; ++x) {
                ASSERT_NEAR(dst.at(x, y, 0), c.er, 1) << c.r << " at " << x << "," << y;
                ASSERT_NEAR(dst.at(x, y, 1), c.eg, 1) << c.r << " at " << x << "," << y;
                ASSERT_NEAR(dst.at(x, y, 2), c.eb, 1) << c.r << " at " << x << "," << y;
            }
    }
}

// Uniform grey: the mean is neutral, every gain (a - 1)^2 with a - 1 =
// 0.99999, so a channel loses at most 1.3 levels before truncation (at
// white); a black window stays black (no division by its zero mean).
TEST_F(LocalWindow, LocalWhitebalanceUniformAnchors)
{
    for (const uint16_t grey : {uint16_t{0}, uint16_t{1000}, uint16_t{30000}, uint16_t{65535}}) {
        balance(0.02f, 1.0f);
        const CPicture src = FlatPicture(11, 9, grey, grey, grey);
        EXPECT_LE(MaxDifference(run(kBalance, src), src), grey == 65535 ? 2 : 1) << grey;
    }
}

} // namespace
