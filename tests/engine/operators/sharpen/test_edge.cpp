// The edge enhancers, and what all six operators on the bilateral window
// share: empty windows, the widest kernel, panorama wrapping of windows wider
// than the picture, and a slow double-precision reference of the edge
// enhancer.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_start.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/operators/MP_calccl_stages.h"
#include "engine/operators/sharpen/MP_calccl_edge.h"
#include "tests/support/enginestart.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace testsupport;

constexpr const char *kEnhance = "MP_calcPixelEnhance";
constexpr const char *kColorEnhance = "MP_calcPixelColorEnhance";
constexpr const char *kArtwork = "MP_calcPixelArtworkEnhance";
constexpr const char *kWindowed[] = {kEnhance, kColorEnhance, kArtwork, "MP_calcPixelVeilingGlare",
                                     "MP_calcPixelLocalContour", "MP_calcPixelColorContrast"};

// Seeded shades of the one colour direction (5, 6, 7): noise in brightness,
// none in hue, so that the colour edge enhancer selects every pixel.
CPicture shadesPicture(int w, int h, uint32_t seed)
{
    CPicture picture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int level = 2000 + static_cast<int>((seed >> 16) % 7000);
            for (int c = 0; c < 3; ++c)
                picture.at(x, y, c) = static_cast<uint16_t>(level * (5 + c));
        }
    return picture;
}

class EdgeEnhance : public COperatorTest
{
protected:
    void enhance(float radius, float detail, float microdetail, float curve)
    {
        SetOperatorDefaults(&m_params, 4);
        m_params.p[0][0] = radius;
        m_params.p[1][0] = detail;
        m_params.p[2][0] = microdetail;
        SetCurve(&m_params, 3, curve);
    }
    void colorEnhance(float r, float g, float b)
    {
        SetOperatorDefaults(&m_params, 4);
        m_params.p[0][0] = 0.02f;
        m_params.p[1][0] = 0.5f;
        m_params.p[2][0] = 0.5f;
        m_params.p[3][2] = r;
        m_params.p[3][3] = g;
        m_params.p[3][4] = b;
    }
};

TEST_F(EdgeEnhance, TablesAfterARun)
{
    enhance(0.02f, 1.0f, 0.5f, 1.0f);
    run(kEnhance, PhotoLikePicture(12, 9));
    // inverse difference 1 / (|d| / 65535 + 0.001), the same on both sides
    EXPECT_FLOAT_EQ(MP_temp_table[65536], 1000.0f);
    EXPECT_NEAR(MP_temp_table[65536 + 65535], 1.0 / 1.001, 1e-6);
    // signed root: -sqrt for a brighter neighbour, +sqrt for a darker one,
    // -0 at no difference
    EXPECT_TRUE(std::signbit(MP_temp4_table[65536]));
    EXPECT_EQ(MP_temp4_table[65536], 0.0f);
    for (int i : {1, 255, 32768, 65535}) {
        EXPECT_EQ(MP_temp_table[65536 + i], MP_temp_table[65536 - i]);
        EXPECT_NEAR(MP_temp4_table[65536 + i], -std::sqrt(i / 65535.0), 1e-6);
        EXPECT_EQ(MP_temp4_table[65536 - i], -MP_temp4_table[65536 + i]);
    }

    colorEnhance(0.5f, 0.55f, 0.6f);
    run(kColorEnhance, PhotoLikePicture(12, 9));
    EXPECT_EQ(MP_temp2_table[0], 0.0f);
    EXPECT_FLOAT_EQ(MP_temp2_table[65535], 1.0f);
    EXPECT_NEAR(MP_temp2_table[58000], std::pow(58000.0 / 65535.0, 24.0), 1e-6);
    // power 1 - 0.5 * 0.5 = 0.75
    EXPECT_NEAR(MP_temp_table[65536 - 30000], std::pow(30000.0 / 65535.0, 0.75), 1e-6);
    EXPECT_EQ(MP_temp_table[65536 + 30000], -MP_temp_table[65536 - 30000]);
}

// The artwork window is practically flat: the radius slider sets its size,
// not its weighting. Every weight it can read lies in [exp(-2/65535), 1].
TEST_F(EdgeEnhance, ArtworkWeightsAreNearlyFlat)
{
    for (float radius : {0.0f, 0.02f, 0.1f}) {
        SetOperatorDefaults(&m_params, 2);
        m_params.p[0][0] = radius;
        m_params.p[1][0] = 0.5f;
        run(kArtwork, PhotoLikePicture(16, 12));
        const MP_WindowKernel k = MP_calcWindowKernel(&m_params);
        for (int dy = -k.radius; dy <= k.radius; ++dy) {
            const int h = MP_KernelHalfWidth(&m_params, dy);
            for (int dx = -std::min(h, k.radius); dx <= std::min(h, k.radius); ++dx) {
                const float w = localexp[dy + 500][dx + 500];
                EXPECT_LE(w, 1.0f);
                EXPECT_GE(w, MP_exp_table[2]) << dx << "," << dy << " radius " << k.radius;
            }
        }
    }
}

// Detail 0 gives m = 1, a curve at 0 gives F = 0: the picture comes back
// through the output conversion only, in the split and in the full task.
TEST_F(EdgeEnhance, NeutralDetailOrCurveKeepsThePicture)
{
    const CPicture src = NoisePicture(23, 13, 5);
    struct Case { float detail; float curve; float opacity; };
    for (const Case &c : {Case{0.0f, 1.0f, 100.0f}, Case{1.0f, 0.0f, 100.0f}, Case{0.0f, 1.0f, 99.0f}}) {
        enhance(0.03f, c.detail, 0.7f, c.curve);
        m_params.p[4][1] = c.opacity;
        EXPECT_LE(MaxDifference(run(kEnhance, src), KeptPixels(src)), 1) << c.detail << " " << c.curve;
    }
}

// A pixel whose colour direction lies an L1 distance of 0.27 or more from
// the target's ((1 - a/3)^24 <= 0.1) keeps its colour; one of exactly the
// target's direction is pushed with full selectivity.
TEST_F(EdgeEnhance, ColourSelectivity)
{
    const CPicture src = shadesPicture(19, 11, 7);
    for (float opacity : {100.0f, 90.0f}) {
        colorEnhance(1.0f, 0.0f, 0.0f); // pure red: a of about 1.5
        m_params.p[4][1] = opacity;
        const CPicture far = run(kColorEnhance, src);
        if (opacity == 100.0f)
            EXPECT_TRUE(far == KeptPixels(src));
        else
            EXPECT_LE(MaxDifference(far, KeptPixels(src)), 1);
        colorEnhance(0.5f, 0.6f, 0.7f); // the pictures' own direction: E = 1
        m_params.p[4][1] = opacity;
        EXPECT_GT(MaxDifference(run(kColorEnhance, src), src), 100) << opacity;
    }
}

// ---- Shared by the six operators on the bilateral window ------------------

void activeSettings(const char *kernel, MP_Params *p) { OperatorEntry(kernel).active(p); }

// loopstep 3 with a radius slider below the step: r = 1 and the windows of
// row 0 and column 0 hold no sample. Those pixels keep their colour (through
// the output conversion), in the split task and in the full task; no 0 / 0
// reaches a table index or the picture.
TEST_F(EdgeEnhance, EmptyWindowsKeepThePixel)
{
    const CPicture src = shadesPicture(8, 6, 11);
    const CPicture kept = KeptPixels(src);
    for (const char *kernel : kWindowed) {
        for (float opacity : {100.0f, 99.0f}) {
            activeSettings(kernel, &m_params);
            m_params.p[0][0] = 0.002f;
            m_params.loopstep = 3;
            const int layerRow = OperatorEntry(kernel).layerRow;
            m_params.p[layerRow][1] = opacity;
            if (kernel == std::string(kColorEnhance)) { // the shades' own direction
                m_params.p[3][2] = 0.5f;
                m_params.p[3][3] = 0.6f;
                m_params.p[3][4] = 0.7f;
            }
            CPicture dst(8, 6);
            ASSERT_EQ(RunOperator(kernel, src, dst, m_params), 0);
            const MP_WindowKernel k = MP_calcWindowKernel(&m_params);
            ASSERT_EQ(k.radius, 1);
            ASSERT_EQ(k.step, 3);
            int changedElsewhere = 0;
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 8; ++x)
                    for (int c = 0; c < 3; ++c) {
                        if (x == 0 || y == 0) {
                            const int tolerance = opacity < 100.0f ? 1 : 0;
                            EXPECT_LE(std::abs(dst.at(x, y, c) - kept.at(x, y, c)), tolerance)
                                << kernel << " " << x << "," << y;
                        } else {
                            changedElsewhere += std::abs(dst.at(x, y, c) - kept.at(x, y, c)) > 1;
                        }
                    }
            // The other windows hold one sample, (-1, -1); the artwork
            // enhancer measures it against itself and leaves them too.
            if (kernel != std::string(kArtwork)) {
                EXPECT_GT(changedElsewhere, 0) << kernel;
            }
        }
    }
}

// Radius slider 1 at full scale and full calculation quality asks for a
// kernel of 500: its rows are 501 wide, one beyond the weight table. The
// windows must stay inside it (the sanitizer run checks) and the result must
// not depend on the thread count.
TEST_F(EdgeEnhance, WidestKernelStaysInsideTheWeightTable)
{
    const float quality = MP_UI_GetCalculationQuality();
    MP_UI_SetCalculationQuality(1.0f);
    const CPicture src = PhotoLikePicture(1100, 3);
    for (const char *kernel : {kEnhance, "MP_calcPixelVeilingGlare"}) {
        CPicture reference(1100, 3);
        for (int threads : {1, 8}) {
            MP_UI_SetIdealThreadCount(threads);
            activeSettings(kernel, &m_params);
            m_params.p[0][0] = 1.0f;
            CPicture dst(1100, 3);
            ASSERT_EQ(RunOperator(kernel, src, dst, m_params), 0);
            EXPECT_EQ(m_params.lx_max, 501);
            if (threads == 1)
                reference = dst;
            else
                EXPECT_TRUE(dst == reference) << kernel;
            EXPECT_FALSE(dst == KeptPixels(src)) << kernel;
        }
    }
    MP_UI_SetCalculationQuality(quality);
}

// In panorama mode the columns wrap by a true modulo, also for windows many
// times wider than the picture: rolling the picture rolls the result, to the
// bit, through the interior lanes, the clipped segments and the wrap alike.
TEST_F(EdgeEnhance, PanoramaRollOfWideWindows)
{
    MP_UI_SetPanoramaMode(1);
    struct Case { int width; float radius; }; // reach 125 and 12 pixels
    for (const Case &c : {Case{9, 0.5f}, Case{20, 0.5f}, Case{61, 0.05f}}) {
        const CPicture src = PhotoLikePicture(c.width, 13);
        for (const char *kernel : kWindowed) {
            activeSettings(kernel, &m_params);
            m_params.p[0][0] = c.radius;
            const CPicture dst = run(kernel, src);
            EXPECT_FALSE(dst == KeptPixels(src)) << kernel;
            for (int k : {1, 4, c.width - 1}) {
                activeSettings(kernel, &m_params);
                m_params.p[0][0] = c.radius;
                EXPECT_TRUE(run(kernel, RollColumns(src, k)) == RollColumns(dst, k))
                    << kernel << " width " << c.width << " roll " << k;
            }
        }
    }
}

// Every entry reads its source argument and never its destination: the
// result does not depend on what the destination held.
TEST_F(EdgeEnhance, DestinationIsNeverRead)
{
    const CPicture src = PhotoLikePicture(21, 12);
    for (const char *kernel : kWindowed) {
        for (float layer : {0.0f, 5.0f}) {
            CPicture zero(21, 12), noise = NoisePicture(21, 12, 3);
            activeSettings(kernel, &m_params);
            m_params.p[OperatorEntry(kernel).layerRow][0] = layer;
            ASSERT_EQ(RunOperator(kernel, src, zero, m_params), 0);
            activeSettings(kernel, &m_params);
            m_params.p[OperatorEntry(kernel).layerRow][0] = layer;
            ASSERT_EQ(RunOperator(kernel, src, noise, m_params), 0);
            EXPECT_TRUE(zero == noise) << kernel << " layer " << layer;
        }
    }
}

// ---- Slow reference of the edge enhancer ----------------------------------
// Straight from the formulas in double precision: the stepped, clipped
// window, Gaussian distance weights, inverse-difference range weights,
// signed square roots, the detail mix and the curve (flat at 0.7), then the
// opacity mix (neutral blend at 100 %, the full task below it).
uint16_t enhanceReference(const CPicture &src, const std::vector<int> &lum, const MP_Params &p, int radius,
                          int step, double opacity, int x, int y, int c)
{
    const int w = src.width, h = src.height;
    const int e = lum[y * w + x];
    double sw = 0.0, sv = 0.0;
    int u = -radius;
    while (y + u < 0)
        u += step;
    for (int dy = u; dy <= radius && y + dy < h; dy += step) {
        const int half = std::clamp<int>(p.lx[dy + 500], 0, 500);
        int first = -half;
        while (x + first < 0)
            first += step;
        for (int dx = first; dx <= half && x + dx < w; dx += step) {
            const int d = lum[(y + dy) * w + x + dx] - e;
            const double o = std::exp(-(dx * dx + dy * dy) / (2.0 * radius * radius)) / (std::abs(d) / 65535.0 + 0.001);
            sw += o;
            sv += o * (d > 0 ? -1.0 : 1.0) * std::sqrt(std::abs(d) / 65535.0);
        }
    }
    const double r = src.at(x, y, 0) / 65535.0, g = src.at(x, y, 1) / 65535.0, b = src.at(x, y, 2) / 65535.0;
    const double X = src.at(x, y, c) / 65535.0;
    const double D = sv / sw;
    const double E = 1.3 * D + 1.0;
    const double md = p.p[2][0], detail = p.p[1][0], F = 0.7;
    const double gain = (1.0 - md) * E + md * (D / (std::sqrt(r * r + g * g + b * b) + 0.001) * 5.0 + 1.0);
    const double m = (1.0 - detail) + detail * gain;
    const double T = X * ((1.0 - F) + F * m);
    const double out = std::clamp(opacity * T + (1.0 - opacity) * X, 0.0, 1.0);
    return static_cast<uint16_t>(out * 65535.0);
}

TEST_F(EdgeEnhance, MatchesSlowReference)
{
    struct Case { int w; int h; float radius; int loopstep; float opacity; };
    const Case cases[] = {{32, 24, 0.012f, 1, 100.0f}, {32, 24, 0.012f, 1, 80.0f}, {17, 11, 0.03f, 2, 100.0f},
                          {17, 11, 0.03f, 2, 60.0f}};
    for (const Case &c : cases) {
        const CPicture src = PhotoLikePicture(c.w, c.h);
        enhance(c.radius, 0.8f, 0.4f, 0.7f);
        m_params.loopstep = c.loopstep;
        m_params.p[4][1] = c.opacity;
        const CPicture dst = run(kEnhance, src);
        const MP_WindowKernel k = MP_calcWindowKernel(&m_params);
        ASSERT_GE(k.radius, 2);
        std::vector<int> lum(c.w * c.h);
        const int wr = static_cast<int>(16384.0f * m_params.lumr);
        const int wg = static_cast<int>(16384.0f * m_params.lumg);
        const int wb = static_cast<int>(16384.0f * m_params.lumb);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                lum[y * c.w + x] = (wr * src.at(x, y, 0) + wg * src.at(x, y, 1) + wb * src.at(x, y, 2)) >> 14;
        int worst = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    worst = std::max(worst, std::abs(dst.at(x, y, ch)
                                                     - enhanceReference(src, lum, m_params, k.radius, k.step,
                                                                        c.opacity / 100.0, x, y, ch)));
        EXPECT_LE(worst, 2) << c.w << "x" << c.h << " step " << k.step << " opacity " << c.opacity;
        EXPECT_GT(MaxDifference(dst, src), 200);
    }
}

} // namespace
