// The soft detail and contrast family: every member against a double-precision
// reference of its formulas, the guide planes at the picture's borders, the
// neutral strengths, the clipping order of the two main tasks, and the task
// contract that callers owning the buffers rely on.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_colmap.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/core/openclmanager.h"
#include "engine/operators/sharpen/MP_calccl_softdetail.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace testsupport;

using Entry = int (*)(unsigned, unsigned, const uint16_t *, uint16_t *, unsigned, unsigned, MP_Params *);

enum class EMember { Detail, Contrast, LuminanceContrast, Contour, RGBContrast, Borderlight };

struct SMemberInfo
{
    EMember member;
    const char *name;
    Entry entry;
    int curveRow;
    int layerRow;
};

const SMemberInfo kMembers[] = {
    {EMember::Detail, "soft detail", MP_calcPixelSoftDetail, 2, 3},
    {EMember::Contrast, "soft contrast", MP_calcPixelSoftContrast, 2, 3},
    {EMember::LuminanceContrast, "luminance contrast", MP_calcPixelLuminanceContrast, 3, 4},
    {EMember::Contour, "soft contour", MP_calcPixelSoftContour, 2, 3},
    {EMember::RGBContrast, "soft RGB contrast", MP_calcPixelSoftRGBContrast, 2, 3},
    {EMember::Borderlight, "soft border light", MP_calcPixelSoftBorderlight, 6, 7},
};

const SMemberInfo &info(EMember m) { return kMembers[static_cast<int>(m)]; }

// Every slider of the member at 0 (no blur of the guide on small pictures)
// but the ones a case sets, a flat curve at `curve`.
void settings(MP_Params *p, EMember m, float curve)
{
    SetOperatorDefaults(p, info(m).layerRow);
    SetCurve(p, info(m).curveRow, curve);
}

class SoftDetail : public COperatorTest
{
protected:
    void SetUp() override { m_adaptive = MP_UI_GetAdaptiveLumPerPixelMode(); }
    void TearDown() override
    {
        MP_UI_SetAdaptiveLumPerPixelMode(m_adaptive);
        COperatorTest::TearDown();
    }

    // The entry on a copy of picture, in place; the source argument null.
    CPicture runEntry(EMember m, const CPicture &picture)
    {
        CPicture out = picture;
        EXPECT_EQ(info(m).entry(static_cast<unsigned>(out.width), static_cast<unsigned>(out.height), nullptr,
                                out.data(), 6, 6, &m_params),
                  0);
        return out;
    }

    int m_adaptive = 0;
};

// ---- The double-precision reference ----------------------------------------
// Straight from the formulas, for guides that no blur touches (every blur
// size slider at 0 on a picture under 40 pixels): the guide pre-passes in
// integers, the main pass in double.

int halfLuminance(const MP_Params &p, const CPicture &src, int x, int y)
{
    const int wr = static_cast<int>(p.lumr * 16384.0f);
    const int wg = static_cast<int>(p.lumg * 16384.0f);
    const int wb = static_cast<int>(p.lumb * 16384.0f);
    return (src.at(x, y, 0) * wr + src.at(x, y, 1) * wg + src.at(x, y, 2) * wb) >> 15;
}

int contourGuide(const CPicture &src, int x, int y, bool positive)
{
    auto Y = [&](int px, int py) { return (src.at(px, py, 0) + 2 * src.at(px, py, 1) + src.at(px, py, 2)) >> 2; };
    int sum = 0, n = 0;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
            const int px = x + dx, py = y + dy;
            if ((dx == 0 && dy == 0) || px < 0 || py < 0 || px >= src.width || py >= src.height)
                continue;
            sum += Y(x, y) - Y(px, py);
            ++n;
        }
    const int mean = n > 0 ? sum / n : 0;
    const int f = mean < 0 ? -16383 : (mean > 0 ? 16383 : 0);
    return positive ? f + 16384 : 16383 - f;
}

int borderGuide(const MP_Params &p, const CPicture &src, int x, int y, bool invert)
{
    auto level = [&](int row) {
        const int v = static_cast<int>((1.0f - p.p[row][0]) * 32767.0f);
        return invert ? 32767 - v : v;
    };
    if (y == 0)
        return level(4);
    if (y == src.height - 1)
        return level(5);
    if (x == src.width - 1)
        return level(3);
    if (x == 0)
        return level(2);
    return 16384;
}

float strengthOf(EMember m, const MP_Params &p)
{
    switch (m) {
    case EMember::Detail:
        return 2.0f * p.p[1][0] - 1.0f;
    case EMember::Contrast:
    case EMember::Borderlight:
        return 8.0f * p.p[1][0] - 4.0f;
    case EMember::LuminanceContrast:
        return (1.0f - p.p[0][0]) * 2.0f - 2.0f;
    case EMember::Contour:
        return 6.0f * p.p[1][0] - 3.0f;
    case EMember::RGBContrast:
        return 2.0f * p.p[1][0];
    }
    return 0.0f;
}

double overlay(double a, double b) { return a < 0.5 ? 2.0 * a * b : 1.0 - 2.0 * (1.0 - a) * (1.0 - b); }

uint16_t quantise(double v) { return static_cast<uint16_t>(std::clamp(std::trunc(v), 0.0, 65535.0)); }

// full: the full main task at a normal blend and full opacity; otherwise the
// reduced one. w is the flat curve's value.
CPicture reference(EMember m, const MP_Params &p, const CPicture &src, double w, bool full)
{
    const double s = strengthOf(m, p);
    const double as = std::fabs(s);
    CPicture out(src.width, src.height);
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) {
            double c[3], g[3];
            for (int k = 0; k < 3; ++k)
                c[k] = src.at(x, y, k) / 65535.0;
            int guide = 0;
            switch (m) {
            case EMember::Detail:
                guide = halfLuminance(p, src, x, y);
                break;
            case EMember::Contrast:
            case EMember::LuminanceContrast:
                guide = halfLuminance(p, src, x, y);
                if (s < 0)
                    guide = 32767 - guide;
                break;
            case EMember::Contour:
                guide = contourGuide(src, x, y, s >= 0);
                break;
            case EMember::Borderlight:
                guide = borderGuide(p, src, x, y, s < 0);
                break;
            case EMember::RGBContrast:
                break;
            }
            for (int k = 0; k < 3; ++k) {
                const int v = m == EMember::RGBContrast ? src.at(x, y, k) >> 1 : guide;
                g[k] = (m == EMember::RGBContrast && s < 0 ? 32767 - v : v) / 32767.0;
            }
            double L = p.lumr * c[0] + p.lumg * c[1] + p.lumb * c[2];
            if (m == EMember::Contour)
                L = (c[0] + 2 * c[1] + c[2]) * 0.25;
            else if (m == EMember::RGBContrast)
                L = (c[0] + c[1] + c[2]) * 0.3333;
            else if (m == EMember::Borderlight)
                L = (c[0] + c[1] + c[2]) * 0.33333;
            const double E = std::max(0.0, (1.0 - as) + as * overlay(L, g[0]) / (L + 0.001));
            for (int k = 0; k < 3; ++k) {
                const double C = src.at(x, y, k);
                double n = 0.0;
                switch (m) {
                case EMember::Detail: {
                    const double D = (1.0 - s) + s * std::sqrt(L / (g[0] + 0.001));
                    if (!full) {
                        out.at(x, y, k) = quantise(C * ((1.0 - w) + D * w));
                        continue;
                    }
                    n = c[k] * (1.0 - w) + std::clamp(c[k] * D, 0.0, 1.0) * w;
                    break;
                }
                case EMember::Contrast:
                case EMember::Borderlight:
                    if (!full) {
                        out.at(x, y, k) = quantise(C * ((1.0 - w) + w * E));
                        continue;
                    }
                    n = c[k] * (1.0 - w) + std::min(1.0, E * c[k]) * w;
                    break;
                case EMember::Contour:
                    n = c[k] * (1.0 - w) + std::min(1.0, E * c[k]) * w;
                    break;
                case EMember::RGBContrast: {
                    const double Ek = std::max(0.0, as * overlay(c[k], g[k]) / (c[k] + 0.001) + (1.0 - as));
                    n = c[k] * (1.0 - w) + std::min(1.0, Ek * c[k]) * w;
                    break;
                }
                case EMember::LuminanceContrast: {
                    const double b = (1.0 - p.p[2][0]) * 2.0;
                    const double tone = b <= 1.0 ? b * 0.9 + 0.1 : b * b * b;
                    const double t = std::clamp(std::trunc(E * c[k] * 65535.0), 0.0, 65535.0);
                    const double X = c[k] * (1.0 - w) + w * std::pow(t / 65535.0, tone);
                    const double S = 1.0 - (1.0 - c[k]) * (1.0 - X);
                    const double a = std::sqrt(-0.5 * s);
                    n = (1.0 - a) * c[k] + a * S;
                    break;
                }
                }
                out.at(x, y, k) = quantise(n * 65535.0);
            }
        }
    return out;
}

struct SReferenceCase
{
    EMember member;
    float sliders[6]; // p[0..5][0]
};

TEST_F(SoftDetail, MatchesTheDoublePrecisionReferenceWithUnblurredGuides)
{
    const SReferenceCase cases[] = {
        {EMember::Detail, {0.0f, 0.85f}},
        {EMember::Detail, {0.0f, 0.2f}},            // negative strength
        {EMember::Contrast, {0.0f, 0.7f}},
        {EMember::Contrast, {0.0f, 0.3f}},          // inverted guide
        {EMember::LuminanceContrast, {0.6f, 0.0f, 0.3f}},
        {EMember::LuminanceContrast, {0.9f, 0.0f, 0.7f}},
        {EMember::Contour, {0.0f, 0.8f}},
        {EMember::Contour, {0.0f, 0.2f}},
        {EMember::RGBContrast, {0.0f, 0.4f}},
        {EMember::RGBContrast, {0.0f, 1.0f}},
        {EMember::Borderlight, {0.0f, 0.8f, 0.1f, 0.3f, 0.6f, 0.9f}},
        {EMember::Borderlight, {0.0f, 0.2f, 0.9f, 0.6f, 0.3f, 0.1f}},
    };
    const CPicture src = PhotoLikePicture(32, 24); // with saturated channels, so clipping shows
    const float w = 0.6f;
    for (const SReferenceCase &c : cases) {
        for (const bool full : {false, true}) {
            settings(&m_params, c.member, w);
            for (int row = 0; row < 6; ++row)
                if (row != info(c.member).curveRow && row != info(c.member).layerRow)
                    m_params.p[row][0] = c.sliders[row];
            const CPicture expected = reference(c.member, m_params, src, w, full);
            if (full) // a shape of no known type: active, weight 1 everywhere
                m_params.p[info(c.member).layerRow + 1][0] = 3.0f;
            const CPicture dst = runEntry(c.member, src);
            EXPECT_LE(MaxDifference(dst, expected), 1)
                << info(c.member).name << " " << c.sliders[1] << (full ? " full" : " reduced");
            // Soft detail compares the pixel with its own luminance here: a
            // small change, but a change.
            EXPECT_GT(MaxDifference(dst, src), c.member == EMember::Detail ? 10 : 100) << info(c.member).name;
        }
    }
}

// Without a blur the per-pixel members give every pixel a value of its own:
// a pixel computed eight at a time (the first 16 columns) must equal the same
// pixel computed alone (the columns after the last group of eight).
TEST_F(SoftDetail, EightPixelsAtOnceEqualOnePixelAtATime)
{
    const CPicture wide = PhotoLikePicture(16, 6);
    CPicture narrow(15, 6);
    narrow.fill([&](int x, int y, int c) { return wide.at(x, y, c); });
    for (const EMember m : {EMember::Detail, EMember::Contrast, EMember::LuminanceContrast, EMember::RGBContrast}) {
        for (const bool full : {false, true}) {
            const auto setup = [&] {
                settings(&m_params, m, 0.6f);
                m_params.p[0][0] = m == EMember::LuminanceContrast ? 0.6f : 0.0f;
                m_params.p[1][0] = m == EMember::LuminanceContrast ? 0.0f : 0.8f;
                m_params.p[2][0] = m == EMember::LuminanceContrast ? 0.3f : m_params.p[2][0];
                if (full)
                    m_params.p[info(m).layerRow][0] = 6.0f;
            };
            setup();
            const CPicture a = runEntry(m, wide);
            setup();
            const CPicture b = runEntry(m, narrow);
            for (int y = 0; y < 6; ++y)
                for (int x = 8; x < 15; ++x)
                    for (int c = 0; c < 3; ++c)
                        ASSERT_EQ(a.at(x, y, c), b.at(x, y, c)) << info(m).name << (full ? " full" : " reduced");
        }
    }
}

TEST_F(SoftDetail, BlurSizeZeroMeansNoBlur)
{
    m_params.p[0][0] = 0.0f;
    EXPECT_EQ(MP_calcSoftContrastGuideBlur(&m_params, 6000, 4000).size, 0);
    // Soft detail keeps 1 % of the longer side: below 200 pixels nothing.
    EXPECT_EQ(MP_calcSoftDetailGuideBlur(&m_params, 199, 150).size, 0);
    EXPECT_EQ(MP_calcSoftDetailGuideBlur(&m_params, 200, 150).size, 2);
    m_params.p[0][0] = 1.0f;
    const MP_SoftGuideBlur b = MP_calcSoftDetailGuideBlur(&m_params, 1224, 816);
    EXPECT_EQ(b.size, 2 * 159); // trunc(1224 * 0.26 * 0.5)
    EXPECT_EQ(b.passes, 2);
}

// ---- Neutral strengths ---------------------------------------------------------

struct SNeutralCase
{
    EMember member;
    int strengthRow;
    float neutral;
    float curve;
    bool exact; // the reduced task scales the 16-bit channels by exactly 1
};

TEST_F(SoftDetail, NeutralStrengthGivesTheSourceBackFromTheReducedTask)
{
    // (1 - w) + w is exactly 1 for any w; the members that mix channel
    // values, c (1 - w) + c w, can lose an ulp of c, so they run at w = 1.
    const SNeutralCase cases[] = {
        {EMember::Detail, 1, 0.5f, 0.7f, true},       {EMember::Contrast, 1, 0.5f, 0.7f, true},
        {EMember::Borderlight, 1, 0.5f, 0.7f, true},  {EMember::Contour, 1, 0.5f, 1.0f, false},
        {EMember::RGBContrast, 1, 0.0f, 1.0f, false}, {EMember::LuminanceContrast, 0, 0.0f, 1.0f, false},
    };
    const CPicture src = NoisePicture(41, 23, 5);
    for (const SNeutralCase &c : cases) {
        settings(&m_params, c.member, c.curve);
        m_params.p[0][0] = 0.4f;
        m_params.p[1][0] = 0.4f;
        m_params.p[c.strengthRow][0] = c.neutral;
        const CPicture dst = runEntry(c.member, src);
        for (size_t i = 0; i < src.pixels.size(); ++i) {
            const int u = src.pixels[i];
            // The other members store their changed value: the conversion
            // trunc((u / 65535) * 65535) in single precision.
            const int expected = c.exact ? u : static_cast<int>(65535.0f * (static_cast<float>(u) * 1.52590219e-05f));
            ASSERT_EQ(dst.pixels[i], expected) << info(c.member).name << " at " << i;
        }
    }
}

// ---- Clipping order --------------------------------------------------------------

// One grey pixel of 0.8 with a guide that makes the soft detail factor 2, a
// curve at 0.5: the full task clips c D before mixing (0.4 + 0.5 = 0.9), the
// reduced task clips the mixed result (0.8 * 1.5 = 1.2, so 1.0).
TEST_F(SoftDetail, FullTaskClipsBeforeTheMixAndReducedTaskAfterIt)
{
    settings(&m_params, EMember::Detail, 0.5f);
    m_params.p[1][0] = 1.0f; // s = 1: D = sqrt(L / (g + 0.001))
    const TaskFuncParams params0 = MP_MakeTaskParams(&TaskParamsV, &m_params);
    MP_RunTableStage(MP_TaskPre1_calcPixelSoftDetail, params0);

    const uint16_t pixel[3] = {52428, 52428, 52428};
    int16_t guide = 6520; // (0.8 / 4 - 0.001) * 32767
    struct Case { MP_TaskFunction task; int expected; };
    const Case cases[] = {{MP_TaskLayer_calcPixelSoftDetail, 58981}, {MP_TaskLayer_calcPixelSoftDetailReduced, 65535}};
    for (const Case &c : cases) {
        uint16_t out[3] = {0, 0, 0};
        STaskParamsV block;
        block.SetPictures(1, 1, pixel, out, 6, 6);
        block.guide_plane = &guide;
        block.soft_strength = 1.0f;
        block.layer_method = 0;
        block.opacity = 1.0f;
        TaskFuncParams params = MP_MakeTaskParams(&block, &m_params);
        params.SetRange(0, 1);
        c.task(params);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(out[k], c.expected, 1);
    }
}

// ---- Guide planes at the borders -------------------------------------------

std::vector<int16_t> guideOf(MP_TaskFunction task, const CPicture &src, float strength, const MP_Params &p,
                             const float *border = nullptr)
{
    std::vector<int16_t> guide(src.pixels.size() / 3, -1);
    STaskParamsV block;
    block.SetPictures(static_cast<unsigned>(src.width), static_cast<unsigned>(src.height), src.data(), nullptr, 6,
                      6);
    block.guide_plane = guide.data();
    block.soft_strength = strength;
    if (border)
        std::copy(border, border + 4, block.border_values);
    MP_RunRowStage(task, MP_MakeTaskParams(&block, const_cast<MP_Params *>(&p)), src.height);
    return guide;
}

TEST_F(SoftDetail, BorderFrameOfOnePixelWidePicturesAndOneRowPictures)
{
    const float border[4] = {0.25f, 0.5f, 0.75f, 1.0f}; // 1 - left, right, top, bottom
    const int16_t left = 8191, right = 16383, top = 24575, bottom = 32767;
    struct Case { int w; int h; float s; std::vector<int16_t> expected; };
    const Case cases[] = {
        {1, 5, 1.0f, {top, right, right, right, bottom}},       // the right value is written after the left one
        {5, 1, 1.0f, {top, top, top, top, top}},
        {3, 3, 1.0f, {top, top, top, left, 16384, right, bottom, bottom, bottom}},
        {3, 3, -1.0f, {8192, 8192, 8192, 24576, 16384, 16384, 0, 0, 0}}, // inverted; the middle stays
    };
    for (const Case &c : cases) {
        const CPicture src = NoisePicture(c.w, c.h, 3);
        EXPECT_EQ(guideOf(MP_TaskPre2_calcPixelSoftBorderlight, src, c.s, m_params, border), c.expected)
            << c.w << "x" << c.h << " s " << c.s;
    }
}

TEST_F(SoftDetail, ContourSignOfASinglePixelAndOfAWideRow)
{
    // No neighbour: the mean counts as 0.
    const CPicture one = NoisePicture(1, 1, 9);
    EXPECT_EQ(guideOf(MP_TaskPre2_calcPixelSoftContour, one, 1.0f, m_params), std::vector<int16_t>{16384});
    EXPECT_EQ(guideOf(MP_TaskPre2_calcPixelSoftContour, one, -1.0f, m_params), std::vector<int16_t>{16383});

    // Wider than the chunk the window sums are kept in, and with equal
    // values so that exact zeros occur.
    CPicture src(1030, 9);
    uint32_t state = 99;
    src.fill([&](int x, int, int c) {
        state = state * 1664525u + 1013904223u;
        return static_cast<uint16_t>(x % 97 < 20 ? 30000 : 20000 + (state >> 20) * (c + 1));
    });
    for (const float s : {1.0f, -1.0f}) {
        const std::vector<int16_t> guide = guideOf(MP_TaskPre2_calcPixelSoftContour, src, s, m_params);
        int mismatches = 0;
        for (int y = 0; y < src.height; ++y)
            for (int x = 0; x < src.width; ++x)
                mismatches += guide[static_cast<size_t>(y) * src.width + x] != contourGuide(src, x, y, s >= 0);
        EXPECT_EQ(mismatches, 0) << "s " << s;
    }
}

// ---- What the entries read and write ---------------------------------------

TEST_F(SoftDetail, GeometryOpacityZeroWritesTheSourceThroughTheConversion)
{
    for (const SMemberInfo &m : kMembers) {
        settings(&m_params, m.member, 1.0f);
        m_params.p[0][0] = 0.3f;
        m_params.p[1][0] = 0.8f;
        // One additive set around (0.15, 0.5) with radii of 0.1 of the picture.
        OpenCLManager::getInstance()->SetGeometryToParams(&m_params, m.layerRow + 1, 0, 1.0f, 0.1f, 0.3f, 1.0f, 0.5f,
                                                          1.0f, 0.15f, 0.5f);
        CPicture src = PhotoLikePicture(40, 10);
        for (int c = 0; c < 3; ++c)
            src.at(30, 5, c) = 257;
        const CPicture dst = runEntry(m.member, src);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(dst.at(30, 5, c), 256) << m.name; // one below for 512 of the 65,536 values
        EXPECT_NE(dst.at(6, 5, 0), src.at(6, 5, 0)) << m.name;
    }
}

// The source argument is never read: a null source works, and gives what
// the same call gives with any picture as source.
TEST_F(SoftDetail, EntriesProcessTheirDestinationAndNeverReadTheSource)
{
    const CPicture picture = PhotoLikePicture(23, 11);
    const CPicture other = NoisePicture(23, 11, 1);
    for (const SMemberInfo &m : kMembers) {
        settings(&m_params, m.member, 1.0f);
        m_params.p[0][0] = 0.5f;
        m_params.p[1][0] = 0.8f;
        const CPicture expected = runEntry(m.member, picture);
        CPicture dst = picture;
        settings(&m_params, m.member, 1.0f);
        m_params.p[0][0] = 0.5f;
        m_params.p[1][0] = 0.8f;
        ASSERT_EQ(m.entry(23, 11, other.data(), dst.data(), 6, 6, &m_params), 0);
        EXPECT_TRUE(dst == expected) << m.name;
        EXPECT_FALSE(dst == picture) << m.name;
    }
}

// Soft detail and soft contrast weigh the luminance by the colour map in
// adaptive mode; soft contour does not know the map.
TEST_F(SoftDetail, ColourMapWeighsTheLuminanceOfItsMembersOnly)
{
    const CPicture src = PhotoLikePicture(48, 32);
    for (const SMemberInfo &m : kMembers) {
        settings(&m_params, m.member, 1.0f);
        m_params.p[0][0] = 0.4f;
        m_params.p[1][0] = 0.8f;
        MP_UI_SetAdaptiveLumPerPixelMode(0);
        const CPicture plain = runEntry(m.member, src);
        MP_UI_SetAdaptiveLumPerPixelMode(0x100);
        const CPicture adaptive = runEntry(m.member, src);
        const bool usesMap = m.member == EMember::Detail || m.member == EMember::Contrast
                          || m.member == EMember::LuminanceContrast;
        EXPECT_EQ(plain == adaptive, !usesMap) << m.name;
    }
}

TEST_F(SoftDetail, RefusedColourMapLeavesThePictureAndNoBuffer)
{
    static size_t s_mapBytes;
    const CPicture src = PhotoLikePicture(30, 20);
    s_mapBytes = static_cast<size_t>(30) * 20 * 6;
    settings(&m_params, EMember::Detail, 1.0f);
    m_params.p[1][0] = 0.8f;
    MP_UI_SetAdaptiveLumPerPixelMode(0x100);
    MP_SetAllocationRefusal([](size_t bytes) { return bytes == s_mapBytes; });
    CPicture dst = src;
    EXPECT_EQ(MP_calcPixelSoftDetail(30, 20, nullptr, dst.data(), 6, 6, &m_params), -1);
    MP_SetAllocationRefusal(nullptr);
    EXPECT_TRUE(dst == src); // the sanitizer run checks that the guide was released
}

// A caller that owns the guide plane and the colour map runs the tasks in the
// documented order, from a source into another picture, and gets what the
// entry gives in place.
TEST_F(SoftDetail, TasksRunByACallerThatOwnsTheBuffersGiveTheEntrysResult)
{
    struct Case { EMember member; MP_TaskFunction pre1, pre2, reduced, full; };
    const Case cases[] = {
        {EMember::Detail, MP_TaskPre1_calcPixelSoftDetail, MP_TaskPre2_calcPixelSoftDetail,
         MP_TaskLayer_calcPixelSoftDetailReduced, MP_TaskLayer_calcPixelSoftDetail},
        {EMember::Contrast, MP_TaskPre1_calcPixelSoftContrast, MP_TaskPre2_calcPixelSoftContrast,
         MP_TaskLayer_calcPixelSoftContrastReduced, MP_TaskLayer_calcPixelSoftContrast},
    };
    const CPicture src = PhotoLikePicture(64, 40);
    const int w = src.width, h = src.height;
    MP_UI_SetAdaptiveLumPerPixelMode(0x100);
    for (const Case &c : cases) {
        for (const float layer : {0.0f, 6.0f}) {
            for (const float strength : {0.3f, 0.8f}) {
                settings(&m_params, c.member, 0.8f);
                m_params.p[0][0] = 0.4f;
                m_params.p[1][0] = strength;
                m_params.p[3][0] = layer;
                const CPicture expected = runEntry(c.member, src);

                std::vector<int16_t> guide(static_cast<size_t>(w) * h);
                std::vector<uint16_t> map(static_cast<size_t>(w) * h * 3);
                ASSERT_EQ(MP_calcTMcalcColmap(src.data(), map.data(), w, h, 6, 6, m_params.p[0][0]), 0);
                STaskParamsV block;
                CPicture dst(w, h);
                block.SetPictures(static_cast<unsigned>(w), static_cast<unsigned>(h), src.data(), dst.data(), 6, 6);
                block.guide_plane = guide.data();
                block.colour_map = map.data();
                const float s = c.member == EMember::Detail ? 2.0f * strength - 1.0f : 8.0f * strength - 4.0f;
                block.soft_strength = s;
                const TaskFuncParams params = MP_MakeTaskParams(&block, &m_params);
                MP_RunTableStage(c.pre1, params);
                MP_RunRowStage(c.pre2, params, h);
                const MP_SoftGuideBlur blur = c.member == EMember::Detail
                    ? MP_calcSoftDetailGuideBlur(&m_params, w, h)
                    : MP_calcSoftContrastGuideBlur(&m_params, w, h);
                MP_BlurSoftGuidePlane(guide.data(), w, h, blur, true);
                block.layer_method = static_cast<int>(layer);
                block.opacity = 1.0f;
                MP_RunRowStage(layer > 0.0f ? c.full : c.reduced, params, h);
                EXPECT_TRUE(dst == expected) << info(c.member).name << " layer " << layer << " s " << s;
            }
        }
    }
}

// ---- Progress ----------------------------------------------------------------

TEST_F(SoftDetail, ReportsProgressAfterEveryEighthBlockOfTheMainPassOnly)
{
    struct Case { int threads; int height; std::vector<float> expected; };
    const Case cases[] = {
        {1, 64 * 9, {0.5f + 0.25f / 9.0f, 0.75f}}, // nine blocks: after blocks 0 and 8
        {8, 64 * 8 - 1, {0.75f}},                  // under 64 n rows: one block
    };
    for (const Case &c : cases) {
        MP_UI_SetIdealThreadCount(c.threads);
        const CPicture src = PhotoLikePicture(4, c.height);
        CPicture dst = src;
        settings(&m_params, EMember::Detail, 1.0f);
        m_params.p[1][0] = 0.8f;
        ASSERT_EQ(RunOperator("MP_calcPixelSoftDetail", src, dst, m_params), 0); // completes the record
        MP_SetProgressSink(RecordProgress);
        RecordedProgress().clear();
        ASSERT_EQ(MP_UI_executeKernel("MP_calcPixelSoftDetail", 4, static_cast<unsigned>(c.height), src.data(),
                                      dst.data(), 6, 6, &m_params, 0, 0.5f, 0.25f),
                  0);
        MP_SetProgressSink(nullptr);
        ASSERT_EQ(RecordedProgress().size(), c.expected.size()) << c.threads << " threads";
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_FLOAT_EQ(RecordedProgress()[i], c.expected[i]);
    }
}

} // namespace
