// Light/shadow: highlight cap, black point and the two luminance-weighted
// curves, in the reduced task (raw levels) and the full task.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calccl_colmap.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/kernelthreads.h"
#include "engine/operators/colour/MP_calccl_colour.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <vector>

namespace {

using namespace testsupport;

const char *const kLightShadow = "MP_calcPixelLightShadow";

struct SSliders
{
    float cap, black, lights, shadows;
};

void setup(MP_Params *p, SSliders s, bool full)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = s.cap;
    p->p[1][0] = s.black;
    p->p[2][0] = s.lights;
    p->p[3][0] = s.shadows;
    // A region shape of a type no list names covers every pixel with weight
    // 1: the full task then runs at a normal blend and full opacity.
    if (full)
        p->p[5][0] = 3.0f;
}

// Double-precision model: tables indexed by truncated levels, as the
// operator's tables are.
// lum < 0: the Rec. 601 weights; otherwise the pixel's luminance 0..1.
void model(const uint16_t in[3], SSliders s, double out[3], double lum = -1.0)
{
    const double cap = 0.5 + 0.5 * s.cap;
    const double black = 0.5 * s.black;
    const double el = (1.0 - s.lights) * 1.9 + 0.05;
    const double es = (1.0 - s.shadows) * 1.9 + 0.05;
    auto t1 = [&](double i) { return std::pow(std::floor(i) / 65535.0, el * el) * 65535.0; };
    auto t2 = [&](double i) { return std::pow(0.001 + 0.999 * std::floor(i) / 65535.0, es) * 65535.0; };
    double x[3] = {double(in[0]), double(in[1]), double(in[2])};
    const double l = lum >= 0.0 ? lum : (0.299 * x[0] + 0.587 * x[1] + 0.114 * x[2]) / 65535.0;
    for (double &v : x) {
        if (l > cap)
            v *= cap / l;
        if (l < black)
            v = 0.0;
    }
    const double k = (1.0 - l) * 0.5;
    for (int c = 0; c < 3; ++c) {
        const double u = (1.0 - l * l) * x[c] + l * l * t1(x[c]);
        out[c] = (1.0 - k) * u + k * t2(u);
    }
}

CPicture onePixelEach(const std::vector<std::array<uint16_t, 3>> &colours)
{
    CPicture picture(static_cast<int>(colours.size()), 1);
    picture.fill([&](int x, int, int c) { return colours[x][c]; });
    return picture;
}

class LightShadow : public COperatorTest
{
protected:
    // The entry itself, as the composite operators call it: the dispatcher
    // skips the neutral settings altogether.
    CPicture runEntry(const CPicture &src)
    {
        CPicture dst(src.width, src.height);
        EXPECT_EQ(MP_calcPixelLightShadow(src.width, src.height, src.data(), dst.data(), 6, 6, &m_params), 0);
        return dst;
    }
};

// Through the dispatcher the neutral settings leave every picture exactly as
// it is: the run is skipped, the shadow lift included.
TEST_F(LightShadow, DispatcherSkipsTheNeutralSettings)
{
    const CPicture src = PhotoLikePicture(23, 11);
    setup(&m_params, {1.0f, 0.0f, 0.5f, 0.5f}, false);
    EXPECT_TRUE(run(kLightShadow, src) == src);
}

// Cap 1, no black point, both exponents 1: y = x + (1 - L) / 2 * 0.001 * (1 - x).
// Black to 32, white stays, in both tasks.
TEST_F(LightShadow, NeutralSettingsLiftOnlyTheShadows)
{
    const struct
    {
        uint16_t in[3];
        uint16_t out[3];
    } cases[] = {
        {{0, 0, 0}, {32, 32, 32}},
        {{65535, 65535, 65535}, {65535, 65535, 65535}},
        {{32768, 32768, 32768}, {32776, 32776, 32776}},
        {{1000, 1000, 1000}, {1031, 1031, 1031}},
        {{0, 0, 65535}, {29, 29, 65535}},
        {{65535, 0, 0}, {65535, 22, 22}},
        {{60000, 30000, 10000}, {60001, 30007, 10012}},
    };
    for (bool full : {false, true}) {
        std::vector<std::array<uint16_t, 3>> colours;
        for (const auto &c : cases)
            colours.push_back({c.in[0], c.in[1], c.in[2]});
        const CPicture src = onePixelEach(colours);
        setup(&m_params, {1.0f, 0.0f, 0.5f, 0.5f}, full);
        const CPicture dst = runEntry(src);
        for (int x = 0; x < src.width; ++x)
            for (int c = 0; c < 3; ++c)
                // Black and white are exact in the reduced task; elsewhere the
                // single-precision sums may end one level lower.
                EXPECT_NEAR(dst.at(x, 0, c), cases[x].out[c], (full || x >= 2) ? 1 : 0)
                    << "full " << full << " pixel " << x << " channel " << c;
    }
}

// Below the black point a pixel becomes the grey (1 - L) / 2 * T2(0), with
// T2(0) = 0.001^e_s: the shadows slider alone decides how dark.
TEST_F(LightShadow, BlackPointGivesTheShadowCurveFloor)
{
    const struct
    {
        uint16_t in[3];
        float shadows;
        uint16_t out;
    } cases[] = {
        {{10000, 20000, 5000}, 0.5f, 25},  {{10000, 20000, 5000}, 1.0f, 17781},
        {{10000, 20000, 5000}, 0.0f, 0},   {{0, 0, 0}, 1.0f, 23197},
        {{30000, 1000, 2000}, 1.0f, 19733}, {{2000, 40000, 1000}, 1.0f, 14634},
        {{30000, 1000, 2000}, 0.5f, 27},
    };
    for (bool full : {false, true})
        for (const auto &c : cases) {
            const CPicture src = onePixelEach({{c.in[0], c.in[1], c.in[2]}});
            setup(&m_params, {1.0f, 1.0f, 0.5f, c.shadows}, full);
            const CPicture dst = run(kLightShadow, src);
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(dst.at(0, 0, ch), c.out, 1) << "full " << full << " shadows " << c.shadows;
        }
}

// Cap 0.5 with both exponents 1: a brighter pixel is scaled to luminance 0.5
// with its channel ratios kept; only the small shadow lift follows.
TEST_F(LightShadow, CapScalesBrightPixelsKeepingTheirHue)
{
    const struct
    {
        uint16_t in[3];
        uint16_t out[3];
    } cases[] = {
        {{60000, 50000, 40000}, {37920, 31601, 25282}},
        {{65535, 65535, 65535}, {32767, 32767, 32767}},
        {{65535, 30000, 0}, {57720, 26429, 14}},
        {{20000, 20000, 20000}, {20015, 20015, 20015}}, // below the cap: only the lift
    };
    for (bool full : {false, true}) {
        std::vector<std::array<uint16_t, 3>> colours;
        for (const auto &c : cases)
            colours.push_back({c.in[0], c.in[1], c.in[2]});
        const CPicture src = onePixelEach(colours);
        setup(&m_params, {0.0f, 0.0f, 0.5f, 0.5f}, full);
        const CPicture dst = run(kLightShadow, src);
        for (int x = 0; x < src.width; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(dst.at(x, 0, c), cases[x].out[c], 1) << "full " << full << " pixel " << x;
    }
}

// Every setting against the double-precision model, on a colour wheel, a
// grey ramp and seeded noise, in both tasks.
TEST_F(LightShadow, MatchesTheModelAcrossSettings)
{
    const SSliders settings[] = {
        {0.6f, 0.2f, 0.8f, 0.2f}, {1.0f, 0.0f, 0.0f, 1.0f}, {0.3f, 0.5f, 1.0f, 0.0f}, {0.9f, 0.1f, 0.3f, 0.7f},
    };
    CPicture src = NoisePicture(24, 6, 11);
    const uint16_t wheel[][3] = {{60000, 30000, 30000}, {60000, 60000, 30000}, {30000, 60000, 30000},
                                 {30000, 60000, 60000}, {30000, 30000, 60000}, {60000, 30000, 60000},
                                 {65535, 32767, 0},     {0, 32767, 65535},     {0, 0, 0},
                                 {65535, 65535, 65535}, {1000, 200, 50},       {100, 100, 100}};
    for (int x = 0; x < 12; ++x)
        for (int c = 0; c < 3; ++c) {
            src.at(x, 0, c) = wheel[x][c];
            src.at(x, 1, c) = static_cast<uint16_t>(x * 5957); // grey ramp
        }
    for (bool full : {false, true})
        for (const SSliders &s : settings) {
            setup(&m_params, s, full);
            const CPicture dst = run(kLightShadow, src);
            int worst = 0;
            for (int y = 0; y < src.height; ++y)
                for (int x = 0; x < src.width; ++x) {
                    const uint16_t in[3] = {src.at(x, y, 0), src.at(x, y, 1), src.at(x, y, 2)};
                    double out[3];
                    model(in, s, out);
                    for (int c = 0; c < 3; ++c) {
                        const int d = std::abs(dst.at(x, y, c) - static_cast<int>(std::floor(out[c])));
                        worst = std::max(worst, d);
                    }
                    if (y == 1 && x < 12) { // grey stays grey
                        EXPECT_TRUE(dst.at(x, y, 0) == dst.at(x, y, 1) && dst.at(x, y, 1) == dst.at(x, y, 2));
                    }
                }
            EXPECT_LE(worst, 2) << "full " << full << " sliders " << s.cap << " " << s.black << " " << s.lights
                                << " " << s.shadows;
        }
}

// Sliders from a damaged preset are held to 0..1: beyond the ends they act
// as the ends.
TEST_F(LightShadow, SlidersBeyondTheirRangeActAsTheEnds)
{
    const CPicture src = PhotoLikePicture(20, 12);
    const struct
    {
        SSliders given, held;
    } cases[] = {
        {{5.0f, -2.0f, 3.0f, -1.0f}, {1.0f, 0.0f, 1.0f, 0.0f}},
        {{-1.0f, 4.0f, -7.0f, 9.0f}, {0.0f, 1.0f, 0.0f, 1.0f}},
    };
    for (const auto &c : cases) {
        setup(&m_params, c.held, false);
        const CPicture expected = run(kLightShadow, src);
        setup(&m_params, c.given, false);
        EXPECT_TRUE(run(kLightShadow, src) == expected);
    }
}

// With the adaptive luminance each pixel is weighed by its colour map
// (weights summing to at most 32767): the result follows the model with that
// luminance, and grey stays grey.
TEST_F(LightShadow, AdaptiveLuminanceWeighsByTheColourMap)
{
    CPicture src = NoisePicture(16, 8, 5);
    for (int x = 0; x < 16; ++x)
        for (int c = 0; c < 3; ++c)
            src.at(x, 0, c) = static_cast<uint16_t>(x * 4369);
    const SSliders s{0.6f, 0.2f, 0.8f, 0.2f};
    const int mode = MP_UI_GetAdaptiveLumPerPixelMode();
    MP_UI_SetAdaptiveLumPerPixelMode(0x100);
    std::vector<uint16_t> map(src.pixels.size());
    ASSERT_EQ(MP_calcTMcalcColmap(src.data(), map.data(), src.width, src.height, 6, 6, 0.25f), 0);
    setup(&m_params, s, false);
    const CPicture dst = run(kLightShadow, src);
    MP_UI_SetAdaptiveLumPerPixelMode(mode);
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) {
            const uint16_t in[3] = {src.at(x, y, 0), src.at(x, y, 1), src.at(x, y, 2)};
            const uint16_t *m = &map[(static_cast<size_t>(y) * src.width + x) * 3];
            const double l = (double(m[0]) * in[0] + double(m[1]) * in[1] + double(m[2]) * in[2]) / 32767.0 / 65535.0;
            double out[3];
            model(in, s, out, l);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(dst.at(x, y, c), std::floor(out[c]), 2) << x << "," << y;
            if (y == 0) {
                EXPECT_EQ(dst.at(x, y, 0), dst.at(x, y, 1)) << x;
                EXPECT_EQ(dst.at(x, y, 1), dst.at(x, y, 2)) << x;
            }
        }
}

// --- Highlight protection ------------------------------------------------------

const char *const kProtect = "MP_calcPixelHighlightProtect";

struct SProtect
{
    float passes, strength, curve;
};

void setupProtect(MP_Params *p, SProtect s)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = s.passes;
    p->p[1][0] = s.strength;
    p->p[2][0] = s.curve;
}

// Double-precision model of the passes, each stored as 16-bit levels.
void protectModel(uint16_t px[3], SProtect s, const double lum[3])
{
    const int n = static_cast<int>(9.0 * s.passes + 1.0);
    const double m = std::sqrt((20.0 - n) / 20.0) * 0.45 * s.curve + 0.25;
    const double e = m < 0.5 ? 2.5 * m : 10.0 * (m - 0.375);
    auto t = [&](double v) { return std::pow(std::log(1.0 + std::floor(65535.0 * v) / 65535.0) / std::log(2.0), e); };
    for (int pass = 0; pass < n; ++pass) {
        double x[3] = {px[0] / 65535.0, px[1] / 65535.0, px[2] / 65535.0};
        const double l = lum[0] * x[0] + lum[1] * x[1] + lum[2] * x[2];
        const double j = 3.0 - x[0] - x[1] - x[2];
        if (l <= 0.0 || l >= 1.0 || j <= 0.0)
            continue;
        const double l3 = l * l * l;
        const double i = s.strength * l3;
        double mix = 0.0;
        for (double v : x)
            mix += (1.0 - v) / j * v;
        const double f = 1.0 - i + i * mix / l;
        const double sum = t(x[0]) + t(x[1]) + t(x[2]);
        const double k = sum > 0.0 ? (x[0] + x[1] + x[2]) / sum : 1.0;
        for (int c = 0; c < 3; ++c)
            px[c] = static_cast<uint16_t>(std::floor(65535.0 * (x[c] * f * (1.0 - l3) + std::min(1.0, k * t(x[c])) * l3)));
    }
}

class HighlightProtect : public COperatorTest
{
};

// Black and white have nothing to protect; neither has a pixel at full scale
// in every channel when the weights sum just below 1 (HDTV: white has
// L = 0.99999994, and the colour term would be 0 / 0).
TEST_F(HighlightProtect, BlackAndWhiteStay)
{
    const float weights[][3] = {{0.299f, 0.587f, 0.114f}, {0.2125f, 0.7154f, 0.0721f}, {0.3333f, 0.3333f, 0.3333f}};
    for (const auto &w : weights) {
        const CPicture src = onePixelEach({{0, 0, 0}, {65535, 65535, 65535}});
        setupProtect(&m_params, {1.0f, 1.0f, 1.0f});
        m_params.lumr = w[0];
        m_params.lumg = w[1];
        m_params.lumb = w[2];
        const CPicture dst = run(kProtect, src);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(dst.at(0, 0, c), 0) << w[0];
            EXPECT_GE(dst.at(1, 0, c), 65534) << w[0]; // the output conversion may give one level less
        }
    }
}

// Every setting against the model: strength 0 (only the curve mix by L^3),
// one to ten compounding passes; grey stays grey.
TEST_F(HighlightProtect, MatchesTheModelAcrossSettings)
{
    const SProtect settings[] = {
        {0.0f, 0.0f, 0.6f}, {0.0f, 1.0f, 1.0f}, {0.3f, 0.8f, 0.6f}, {1.0f, 1.0f, 1.0f}, {1.0f, 0.5f, 0.0f},
    };
    CPicture src = NoisePicture(20, 4, 3);
    for (int x = 0; x < 20; ++x)
        for (int c = 0; c < 3; ++c)
            src.at(x, 0, c) = static_cast<uint16_t>(x * 3449); // grey ramp
    const double lum[3] = {0.299, 0.587, 0.114};
    for (const SProtect &s : settings) {
        setupProtect(&m_params, s);
        const CPicture dst = run(kProtect, src);
        int worst = 0;
        for (int y = 0; y < src.height; ++y)
            for (int x = 0; x < src.width; ++x) {
                uint16_t px[3] = {src.at(x, y, 0), src.at(x, y, 1), src.at(x, y, 2)};
                protectModel(px, s, lum);
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(dst.at(x, y, c) - px[c]));
                if (y == 0) {
                    EXPECT_EQ(dst.at(x, y, 0), dst.at(x, y, 1));
                    EXPECT_EQ(dst.at(x, y, 1), dst.at(x, y, 2));
                }
            }
        // Each stored pass may end one level off the model's.
        EXPECT_LE(worst, static_cast<int>(9.0f * s.passes + 1.0f)) << s.passes << " " << s.strength << " " << s.curve;
    }
}

// Ten passes compound on the previous result whether the operator runs in
// place or into a separate destination.
TEST_F(HighlightProtect, PassesCompoundOutOfPlaceAsInPlace)
{
    const CPicture src = PhotoLikePicture(30, 14);
    setupProtect(&m_params, {1.0f, 1.0f, 1.0f});
    const CPicture separate = run(kProtect, src);
    CPicture inPlace = src;
    setupProtect(&m_params, {1.0f, 1.0f, 1.0f});
    ASSERT_EQ(RunOperatorInPlace(kProtect, inPlace, m_params), 0);
    EXPECT_TRUE(separate == inPlace);
    // One pass of the same curve would change less than ten.
    setupProtect(&m_params, {0.0f, 1.0f, 1.0f});
    const CPicture once = run(kProtect, src);
    EXPECT_GT(MaxDifference(separate, src), MaxDifference(once, src));
}

// --- Highlight recovery ------------------------------------------------------------

const char *const kRecover = "MP_calcPixelHighlightRecover";

void setupRecover(MP_Params *p, float strength, float size, float exponent)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = strength;
    p->p[1][0] = size;
    p->p[2][0] = exponent;
}

// Integer model of the four rounds on a flat patch (the blurred mask of a
// flat picture is its own mask), Rec. 601 weights.
void recoverModel(uint16_t px[3], double strength, double exponent)
{
    const int64_t w[3] = {int64_t(16384 * 0.299), int64_t(16384 * 0.587), int64_t(16384 * 0.114)};
    for (int round = 0; round < 4; ++round) {
        const int64_t l = (w[0] * px[0] + w[1] * px[1] + w[2] * px[2]) >> 14;
        const int64_t m = static_cast<int64_t>(65535.0 * std::pow(l / 65535.0, 1.0 + exponent));
        const int64_t e = (static_cast<int64_t>(16384 * strength) * m) >> 16;
        const int64_t v = static_cast<int64_t>(16384.0 * std::sqrt(((px[0] + 2 * px[1] + px[2]) >> 2) / 65535.0));
        for (int c = 0; c < 3; ++c) {
            const int64_t x = px[c];
            const int64_t sq = static_cast<int64_t>(65535.0 * (x / 65535.0) * (x / 65535.0));
            const int64_t toward = ((16384 - e) * x + e * sq) >> 14;
            px[c] = static_cast<uint16_t>(((16384 - v) * x + v * toward) >> 14);
        }
    }
}

class HighlightRecover : public COperatorTest
{
};

// Flat patches against the integer model: bright ones darken toward their
// squares, black stays black, strength 0 moves nothing.
TEST_F(HighlightRecover, FlatPatchesFollowTheModel)
{
    const uint16_t colours[][3] = {{65535, 65535, 65535}, {60000, 50000, 40000}, {32768, 32768, 32768},
                                   {0, 0, 0},             {65535, 0, 0},         {10000, 12000, 9000}};
    const struct
    {
        float strength, exponent;
    } settings[] = {{1.0f, 0.0f}, {0.5f, 1.0f}, {0.0f, 0.5f}, {1.0f, 1.0f}};
    for (const auto &s : settings)
        for (const auto &colour : colours) {
            const CPicture src = FlatPicture(9, 7, colour[0], colour[1], colour[2]);
            CPicture dst = src;
            setupRecover(&m_params, s.strength, 0.4f, s.exponent);
            ASSERT_EQ(RunOperatorInPlace(kRecover, dst, m_params), 0);
            uint16_t expected[3] = {colour[0], colour[1], colour[2]};
            recoverModel(expected, s.strength, s.exponent);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(dst.at(4, 3, c), expected[c], s.strength > 0.0f ? 2 : 0)
                    << colour[0] << " " << colour[1] << " " << colour[2] << " strength " << s.strength;
            if (colour[0] == 0 && colour[1] == 0 && colour[2] == 0) {
                EXPECT_EQ(dst.at(4, 3, 0) + dst.at(4, 3, 1) + dst.at(4, 3, 2), 0);
            }
        }
}

// White has its own square: whatever the mask, it stays white. A mid grey
// 32768 at full strength, exponent 0 (weights 4898 + 9617 + 1867 = 16382):
// L = 32764, mask 32763 (or 32764), e = 8190, v = 11585, first round
// ((16384 - 8190) 32768 + 8190 16384) >> 14 = 24578, then
// ((16384 - 11585) 32768 + 11585 24578) >> 14 = 26977; the later rounds
// darken further.
TEST_F(HighlightRecover, HandWorkedValues)
{
    CPicture white = FlatPicture(5, 5, 65535, 65535, 65535);
    setupRecover(&m_params, 1.0f, 0.2f, 0.0f);
    ASSERT_EQ(RunOperatorInPlace(kRecover, white, m_params), 0);
    EXPECT_EQ(white.at(2, 2, 0), 65535);
    CPicture grey = FlatPicture(5, 5, 32768, 32768, 32768);
    setupRecover(&m_params, 1.0f, 0.2f, 0.0f);
    ASSERT_EQ(RunOperatorInPlace(kRecover, grey, m_params), 0);
    EXPECT_LT(grey.at(2, 2, 0), 26977);
    uint16_t modelled[3] = {32768, 32768, 32768};
    recoverModel(modelled, 1.0, 0.0);
    EXPECT_NEAR(grey.at(2, 2, 0), modelled[0], 2);
}

// The picture is taken from the destination: the source argument may hold
// anything.
TEST_F(HighlightRecover, ReadsTheDestinationNotTheSource)
{
    const CPicture picture = PhotoLikePicture(31, 17);
    CPicture inPlace = picture;
    setupRecover(&m_params, 0.8f, 0.5f, 0.3f);
    ASSERT_EQ(RunOperatorInPlace(kRecover, inPlace, m_params), 0);
    const CPicture garbage = NoisePicture(31, 17, 9);
    CPicture dst = picture;
    setupRecover(&m_params, 0.8f, 0.5f, 0.3f);
    ASSERT_EQ(RunOperator(kRecover, garbage, dst, m_params), 0);
    EXPECT_TRUE(dst == inPlace);
    EXPECT_FALSE(inPlace == picture);
}

// One message per round: 25, 50, 75 and 100 % of the span.
TEST_F(HighlightRecover, PostsFourProgressMessages)
{
    CPicture picture = PhotoLikePicture(16, 300);
    setupRecover(&m_params, 0.8f, 0.5f, 0.3f);
    const MP_ProgressSink previous = MP_GetProgressSink();
    RecordedProgress().clear();
    MP_SetProgressSink(RecordProgress);
    const int result =
        MP_UI_executeKernel(kRecover, 16, 300, picture.data(), picture.data(), 6, 6, &m_params, 3, 0.2f, 0.4f);
    MP_SetProgressSink(previous);
    ASSERT_EQ(result, 0);
    const float expected[] = {0.3f, 0.4f, 0.5f, 0.6f};
    ASSERT_EQ(RecordedProgress().size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(RecordedProgress()[i], expected[i], 1e-6f) << i;
}

// Light/shadow reports after every eighth block: 17 blocks on one thread
// (1088 rows) give messages after blocks 0, 8 and 16.
TEST_F(LightShadow, ReportsEveryEighthBlock)
{
    const CPicture src = RampPicture(4, 64 * 17);
    CPicture dst(4, 64 * 17);
    MP_UI_SetIdealThreadCount(1);
    setup(&m_params, {0.6f, 0.2f, 0.8f, 0.2f}, false);
    const MP_ProgressSink previous = MP_GetProgressSink();
    RecordedProgress().clear();
    MP_SetProgressSink(RecordProgress);
    const int result = MP_UI_executeKernel(kLightShadow, 4, 64 * 17, src.data(), dst.data(), 6, 6, &m_params, 3,
                                           0.0f, 1.0f);
    MP_SetProgressSink(previous);
    ASSERT_EQ(result, 0);
    ASSERT_EQ(RecordedProgress().size(), 3u);
    EXPECT_NEAR(RecordedProgress()[0], 1.0f / 17.0f, 1e-4f);
    EXPECT_NEAR(RecordedProgress()[1], 9.0f / 17.0f, 1e-4f);
    EXPECT_FLOAT_EQ(RecordedProgress()[2], 1.0f);
}

} // namespace
