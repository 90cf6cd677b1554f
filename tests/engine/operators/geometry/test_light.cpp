// Gauss aura, light painting and neon light, run by kernel name, against
// double-precision models of their formulas on pictures of at most 32 x 24
// and the edge cases of their rows.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_start.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_geometry.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace {

using namespace testsupport;

class GeometryLight : public COperatorTest
{
};

int store(double v) { return v <= 0.0 ? 0 : (v >= 1.0 ? 65535 : static_cast<int>(65535.0 * v)); }

// --- Gauss aura ---------------------------------------------------------------------

void setAura(MP_Params *p, float size, float strength, float contrast)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = size;
    p->p[1][0] = strength;
    p->p[2][0] = contrast;
}

// Size 0: no blur, so the screen blend takes the picture itself. Then the
// black-and-white stretch over the luminance range of the aura's result.
TEST_F(GeometryLight, AuraScreenBlendThenStretch)
{
    const CPicture src = PhotoLikePicture(32, 24);
    struct Case { float strength, contrast; };
    for (const Case &k : {Case{0.0f, 0.5f}, Case{0.7f, 0.2f}, Case{1.0f, 1.0f}}) {
        setAura(&m_params, 0.0f, k.strength, k.contrast);
        const CPicture dst = run("MP_calcPixelGaussAura", src);
        const double q = 1.0 + 3.0 * k.contrast;
        CPicture aura(32, 24);
        aura.fill([&](int x, int y, int c) {
            const double v = src.at(x, y, c) / 65535.0;
            const double g = std::pow(v, q);
            const double screen = 1.0 - (1.0 - g) * (1.0 - v);
            return static_cast<uint16_t>(store(std::clamp(g + k.strength * (screen - g), 0.0, 1.0)));
        });
        // The range is measured with the engine's luminance weights.
        float lr, lg, lb;
        MP_UI_GetLuminanzConvRGB(&lr, &lg, &lb);
        const int64_t wr = static_cast<int64_t>(16384.0f * lr);
        const int64_t wg = static_cast<int64_t>(16384.0f * lg);
        const int64_t wb = static_cast<int64_t>(16384.0f * lb);
        int64_t lo = INT64_MAX, hi = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x) {
                const int64_t l = wr * aura.at(x, y, 0) + wg * aura.at(x, y, 1) + wb * aura.at(x, y, 2);
                lo = std::min(lo, l);
                hi = std::max(hi, l);
            }
        const double lummin = lo / (65535.0 * 16384.0);
        const double lummax = hi / (65535.0 * 16384.0);
        EXPECT_NEAR(m_params.lummin, lummin, 2e-5) << "the record holds the aura's luminance range";
        EXPECT_NEAR(m_params.lummax, lummax, 2e-5);
        int worst = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x)
                for (int c = 0; c < 3; ++c) {
                    const double v = (aura.at(x, y, c) / 65535.0 - lummin) / (lummax - lummin);
                    worst = std::max(worst, std::abs(dst.at(x, y, c) - store(std::clamp(v, 0.0, 1.0))));
                }
        EXPECT_LE(worst, 3) << "strength " << k.strength;
    }
}

// The entry leaves the black-and-white point's rows in the caller's record.
TEST_F(GeometryLight, AuraLeavesTheStretchRowsInTheRecord)
{
    const CPicture src = PhotoLikePicture(20, 12);
    setAura(&m_params, 0.3f, 0.5f, 0.3f);
    const float shape[8] = {1.0f, 0.3f, 0.3f, 0.5f, 0.4995f, 1.0f, 0.4f, 0.5f};
    std::copy(std::begin(shape), std::end(shape), m_params.p[4]);
    run("MP_calcPixelGaussAura", src);
    EXPECT_EQ(m_params.p[0][0], 0.0f);
    EXPECT_EQ(m_params.p[0][1], 100.0f);
    // Row 1: the caller's shapes as the stretch prepared them.
    MP_Params prepared;
    SetOperatorDefaults(&prepared, 0);
    std::copy(std::begin(shape), std::end(shape), prepared.p[1]);
    ASSERT_EQ(MP_calcPrepareGeometry(20, 12, 1, &prepared), 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(m_params.p[1][i], prepared.p[1][i]) << i;
    for (int row = 2; row < MP_MAX_PARAMETER; ++row)
        for (int i = 0; i < MP_MAX_PARAMETERSETS; ++i)
            ASSERT_EQ(m_params.p[row][i], 0.0f) << row << "," << i;
    EXPECT_LT(m_params.lummin, m_params.lummax);
}

// --- Light painting --------------------------------------------------------------------

void setPaint(MP_Params *p, float intensity, float threshold, float saturation, float strokes, float brightness)
{
    SetOperatorDefaults(p, 5);
    p->p[0][0] = intensity;
    p->p[1][0] = threshold;
    p->p[2][0] = saturation;
    p->p[3][0] = strokes;
    p->p[4][0] = brightness;
}

// One stroke (slider 0): gain 0.3, no blur; the blend of the accumulated
// edges into the picture.
CPicture paintModel(const CPicture &src, double intensity, double threshold, double saturation, double brightness)
{
    const int W = src.width;
    const int H = src.height;
    const auto grey = [&](int x, int y) {
        x = std::clamp(x, 0, W - 1);
        y = std::clamp(y, 0, H - 1);
        return (src.at(x, y, 0) + src.at(x, y, 1) + src.at(x, y, 2)) / 65535.0 / 3.0;
    };
    const double c = 0.95 * threshold;
    const double f = 1.0 - 2.0 * saturation;
    const double e = 6.0 * intensity * (1.0 - 0.3);
    CPicture out(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double gx = grey(x - 1, y - 1) - grey(x + 1, y - 1) + 3 * grey(x - 1, y) - 3 * grey(x + 1, y)
                            + grey(x - 1, y + 1) - grey(x + 1, y + 1);
            const double gy = grey(x - 1, y - 1) + 3 * grey(x, y - 1) + grey(x + 1, y - 1) - grey(x - 1, y + 1)
                            - 3 * grey(x, y + 1) - grey(x + 1, y + 1);
            const double u = std::clamp((std::sqrt(gx * gx + gy * gy) - c) / (1.0 - c), 0.0, 1.0);
            double a[3];
            for (int ch = 0; ch < 3; ++ch)
                a[ch] = std::floor(std::floor(src.at(x, y, ch) * u) * 0.3) / 65535.0;
            const double D = (a[0] + a[1] + a[2]) * 0.3333 * f;
            for (int ch = 0; ch < 3; ++ch) {
                const double v = src.at(x, y, ch) / 65535.0;
                out.at(x, y, ch) =
                    static_cast<uint16_t>(store(std::min(v * brightness + (a[ch] * (1.0 - f) + D) * e, 1.0)));
            }
        }
    return out;
}

TEST_F(GeometryLight, LightPaintOneStrokeFollowsTheModel)
{
    const CPicture src = PhotoLikePicture(32, 24);
    struct Case { float intensity, threshold, saturation, brightness; };
    const Case cases[] = {
        {0.5f, 0.1f, 0.5f, 0.6f}, // f = 0: the light keeps the edges' own colours
        {0.8f, 0.0f, 0.0f, 0.3f}, // f = 1: grey light
        {0.4f, 0.2f, 1.0f, 0.5f}, // f = -1: colours pushed away from grey
        {0.9f, 1.0f, 0.5f, 0.5f}, // threshold 0.95: almost no edge passes
        {0.0f, 0.3f, 0.5f, 0.6f}, // no light: the picture times the brightness
    };
    for (const Case &k : cases) {
        setPaint(&m_params, k.intensity, k.threshold, k.saturation, 0.0f, k.brightness);
        const CPicture dst = run("MP_calcPixelLightPaint", src);
        EXPECT_LE(MaxDifference(dst, paintModel(src, k.intensity, k.threshold, k.saturation, k.brightness)), 3)
            << "intensity " << k.intensity << " saturation " << k.saturation;
    }
}

// Pictures of one row or one column: the neighbours clamp to the picture.
TEST_F(GeometryLight, LightPaintOnAStrip)
{
    for (const auto &[w, h] : {std::pair{1, 9}, {9, 1}, {1, 1}}) {
        const CPicture src = NoisePicture(w, h, 3);
        setPaint(&m_params, 0.7f, 0.0f, 0.5f, 0.0f, 0.5f);
        EXPECT_LE(MaxDifference(run("MP_calcPixelLightPaint", src), paintModel(src, 0.7, 0.0, 0.5, 0.5)), 3)
            << w << "x" << h;
    }
}

// --- Neon light ---------------------------------------------------------------------------

void setNeon(MP_Params *p, float intensity, float size, float darkening, float r, float g, float b)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = intensity;
    p->p[1][0] = size;
    p->p[2][0] = darkening;
    p->p[3][2] = r;
    p->p[3][3] = g;
    p->p[3][4] = b;
}

TEST_F(GeometryLight, NeonWithoutGlowIsTheDarkenedPicture)
{
    const CPicture src = PhotoLikePicture(32, 24);
    setNeon(&m_params, 0.0f, 0.3f, 0.6f, 1.0f, 0.0f, 0.0f);
    const CPicture dst = run("MP_calcPixelNeonLight", src);
    const double q = 1.0 + 10.0 * 0.6 * 0.6;
    CPicture expected(32, 24);
    expected.fill([&](int x, int y, int c) { return static_cast<uint16_t>(store(std::pow(src.at(x, y, c) / 65535.0, q))); });
    EXPECT_LE(MaxDifference(dst, expected), 1);
}

// A black neon colour glows in black on grey, and a colour whose direction
// differs by 0.6 or more from the neon colour gives no mask at all: both
// leave the darkened picture.
TEST_F(GeometryLight, NeonAddsNothingWhereItHasNoColourOrNoMask)
{
    struct Case { uint16_t r, g, b; float nr, ng, nb; };
    const Case cases[] = {{30000, 30000, 30000, 0.0f, 0.0f, 0.0f}, {50000, 0, 0, 0.0f, 0.0f, 1.0f}};
    for (const Case &k : cases) {
        const CPicture src = FlatPicture(24, 16, k.r, k.g, k.b);
        setNeon(&m_params, 0.0f, 0.3f, 0.4f, k.nr, k.ng, k.nb);
        const CPicture darkened = run("MP_calcPixelNeonLight", src);
        setNeon(&m_params, 1.0f, 0.3f, 0.4f, k.nr, k.ng, k.nb);
        EXPECT_TRUE(run("MP_calcPixelNeonLight", src) == darkened) << k.r << "," << k.g << "," << k.b;
    }
}

TEST_F(GeometryLight, NeonGlowWrapsInPanoramaMode)
{
    CPicture src = FlatPicture(32, 12, 3000, 3000, 9000);
    for (int y = 4; y < 8; ++y)
        for (int x = 29; x < 32; ++x)
            src.at(x, y, 0) = 60000, src.at(x, y, 1) = 2000, src.at(x, y, 2) = 2000;
    setNeon(&m_params, 1.0f, 0.2f, 0.0f, 1.0f, 0.0f, 0.0f);
    const CPicture plain = run("MP_calcPixelNeonLight", src);
    MP_UI_SetPanoramaMode(1);
    setNeon(&m_params, 1.0f, 0.2f, 0.0f, 1.0f, 0.0f, 0.0f);
    const CPicture wrapped = run("MP_calcPixelNeonLight", src);
    MP_UI_SetPanoramaMode(0);
    EXPECT_LE(std::abs(plain.at(0, 6, 0) - 3000), 1) << "without panorama no glow reaches the left edge";
    EXPECT_GT(wrapped.at(0, 6, 0), plain.at(0, 6, 0) + 500) << "in panorama the glow continues at the left edge";
}

// --- Progress -------------------------------------------------------------------------------

// Each operator reports after the main-pass blocks its own rows name (every
// block, every fourth or every eighth), light painting after its edge pass,
// after each stroke and at the end.
TEST_F(GeometryLight, ProgressFollowsEachOperatorsOwnCadence)
{
    struct Case { const char *kernel; int messages; };
    // One thread and 1280 rows: 20 blocks of 64 rows.
    const Case cases[] = {
        {"MP_calcPixelVignette", 5},        {"MP_calcPixelBorder", 3},         {"MP_calcPixelCenterLight", 5},
        {"MP_calcPixelLensCorrection", 3},  {"MP_calcPixelChromaticMove", 3},  {"MP_calcPixelChromaticAberration", 20},
        {"MP_calcPixelGaussAura", 5},       {"MP_calcPixelNeonLight", 3},      {"MP_calcPixelLightPaint", 5},
    };
    MP_UI_SetIdealThreadCount(1);
    const CPicture src = PhotoLikePicture(4, 1280);
    for (const Case &k : cases) {
        OperatorEntry(k.kernel).active(&m_params); // light painting: 3 strokes
        CPicture dst(4, 1280);
        EXPECT_EQ(RunRecordingProgress(k.kernel, src, dst, m_params), 0);
        EXPECT_EQ(static_cast<int>(RecordedProgress().size()), k.messages) << k.kernel;
        EXPECT_TRUE(std::is_sorted(RecordedProgress().begin(), RecordedProgress().end())) << k.kernel;
    }
    const std::vector<float> strokes = {0.25f, 0.25f + 0.5f / 3.0f, 0.25f + 1.0f / 3.0f, 0.75f, 1.0f};
    ASSERT_EQ(RecordedProgress().size(), strokes.size());
    for (size_t i = 0; i < strokes.size(); ++i)
        EXPECT_NEAR(RecordedProgress()[i], strokes[i], 1e-6f) << i;
}

} // namespace
