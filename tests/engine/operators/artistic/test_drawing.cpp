// Pencil, colour pencil and comic drawing: the window radii, the main tasks
// against double-precision references at the borders, on pictures narrower
// than the window and in panorama mode, the flat-picture and table anchors,
// and luminance weights that sum above 1.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/operators/artistic/MP_calccl_drawing.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using namespace testsupport;

// The luminance picture as the entries' luminance rows compute it.
int luminanceOf(const CPicture &src, const MP_Params &p, int x, int y)
{
    const int64_t v = (static_cast<int64_t>(p.lumr * 16384.0f) * src.at(x, y, 0)
                       + static_cast<int64_t>(p.lumg * 16384.0f) * src.at(x, y, 1)
                       + static_cast<int64_t>(p.lumb * 16384.0f) * src.at(x, y, 2))
        >> 14;
    return static_cast<int>(std::min<int64_t>(v, 65535));
}

// Visits the window samples of pixel (x, y): rows step apart from
// max(-c, -y) to min(c, h - 1 - y), columns step apart from max(-L, -x) to
// min(L, w - 1 - x), or over -L..L wrapped in panorama mode.
template <typename F>
void forWindow(const CPicture &src, const MP_Params &p, int x, int y, int c, int step, bool panorama, F &&f)
{
    for (int dy = std::max(-c, -y); dy <= std::min(c, src.height - 1 - y); dy += step) {
        const int L = p.lx[dy + 500];
        const int first = panorama ? -L : std::max(-L, -x);
        const int last = panorama ? L : std::min(L, src.width - 1 - x);
        for (int dx = first; dx <= last; dx += step)
            f(WrapIndex(x + dx, src.width), y + dy);
    }
}

// The mean of (|l1 - l0| / 65535)^exponent over the window, in double.
double meanWeight(const CPicture &src, const MP_Params &p, int x, int y, int c, int step, bool panorama,
                  double exponent, double sums[3] = nullptr)
{
    const int l0 = luminanceOf(src, p, x, y);
    double total = 0.0;
    int n = 0;
    forWindow(src, p, x, y, c, step, panorama, [&](int column, int row) {
        total += std::pow(std::abs(luminanceOf(src, p, column, row) - l0) / 65535.0, exponent);
        ++n;
        if (sums)
            for (int k = 0; k < 3; ++k)
                sums[k] += src.at(column, row, k);
    });
    if (sums)
        for (int k = 0; k < 3; ++k)
            sums[k] /= n;
    return total / n;
}

class Drawing : public COperatorTest
{
protected:
    void TearDown() override
    {
        MP_UI_SetCalculationQuality(m_quality);
        COperatorTest::TearDown();
    }

    const float m_quality = MP_UI_GetCalculationQuality();

    void pencil(float softness, float strength, float curve, int layerMethod = 0)
    {
        SetOperatorDefaults(&m_params, 3);
        m_params.p[0][0] = softness;
        m_params.p[1][0] = strength;
        SetCurve(&m_params, 2, curve);
        m_params.p[3][0] = static_cast<float>(layerMethod);
    }

    // Sets the comic sliders: window, softness, solarisation, posterise
    // step, and the line colour.
    void comic(float window, float softness, float solarise, float steps, float r = 0.0f, float g = 0.0f,
               float b = 0.0f)
    {
        SetOperatorDefaults(&m_params, 5);
        m_params.p[0][0] = window;
        m_params.p[1][0] = softness;
        m_params.p[2][0] = solarise;
        m_params.p[3][0] = steps;
        m_params.p[4][2] = r;
        m_params.p[4][3] = g;
        m_params.p[4][4] = b;
    }
};

TEST_F(Drawing, WindowRadii)
{
    struct Case
    {
        float scale, multiplier, window;
        int pencil, comic;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {1.0f, 1.0f, 0.3f, 25, 15},    // full preview scale
        {0.05f, 1.0f, 0.0f, 2, 1},     // a radius product below 2; a zero window slider
        {0.25f, 0.5f, 1.0f, 3, 6},     // a scaled-down preview
        {1.0f, 4.0f, 1.0f, 100, 200},  // unit_kernel_multiplier 4
        {1.0f, 1.0f, 10.0f, 25, 50},   // a preset's 10 is held to 1
        {1.0f, 1.0f, nan, 25, 1},      // a damaged slider counts as 0
        {1.0f, 100.0f, 1.0f, 500, 500}, // held to the widest window row table
        {nan, 1.0f, 1.0f, 2, 1},
    };
    for (const Case &c : cases) {
        SetOperatorDefaults(&m_params, 5);
        m_params.previewscalingfactor = c.scale;
        m_params.unit_kernel_multiplier = c.multiplier;
        m_params.p[0][0] = c.window;
        EXPECT_EQ(MP_PencilRadius(&m_params), c.pencil) << c.scale << " x " << c.multiplier;
        EXPECT_EQ(MP_ComicRadius(&m_params), c.comic) << c.scale << " x " << c.multiplier << " window " << c.window;
    }
}

// The pencil pair's main tasks (reduced in three bands and full) against the
// difference-table mean, stroke and mix in double precision: at the borders,
// on pictures narrower than the window (no interior band), in panorama mode.
TEST_F(Drawing, PencilPairMatchesTheReference)
{
    struct Case
    {
        int width, height;
        float softness, strength;
        int layerMethod; // 0 with an active shape of weight 1: the full task
        bool shapes;
    };
    const Case cases[] = {
        {32, 24, 0.5f, 0.5f, 0, false}, {32, 24, 0.0f, 1.0f, 0, true}, {7, 24, 1.0f, 0.0f, 0, false},
        {3, 20, 0.3f, 0.7f, 0, false},  {51, 9, 0.5f, 0.2f, 0, true},  {1, 12, 0.5f, 0.5f, 0, false},
        {40, 1, 0.5f, 0.5f, 0, true}, // one row, with a loop step of 3 in the record (not read)
    };
    for (const char *kernel : {"MP_calcPixelPencilPaint", "MP_calcPixelColorPencilPaint"}) {
        const bool colour = std::string(kernel).find("Color") != std::string::npos;
        for (const Case &c : cases)
            for (const bool panorama : {false, true}) {
                MP_UI_SetPanoramaMode(panorama ? 1 : 0);
                // High-contrast texture, so that lines of every darkness appear.
                const CPicture src = NoisePicture(c.width, c.height, 11);
                pencil(c.softness, c.strength, 0.7f, c.layerMethod);
                m_params.loopstep = c.height == 1 ? 3 : 1;
                MP_UI_SetCalculationQuality(1.0f); // radius 25: wider than most of the pictures
                if (c.shapes)
                    m_params.p[4][0] = kShapeFull;
                const CPicture dst = run(kernel, src);
                const int radius = MP_PencilRadius(&m_params);
                ASSERT_EQ(radius, 25);
                const double e = 1.0f - (0.16f * c.softness + 0.74f) + 0.001f;
                const double s = (1.0f - c.strength) * 0.5f + 0.4f;
                int lines = 0;
                for (int y = 0; y < c.height; ++y)
                    for (int x = 0; x < c.width; ++x) {
                        const double a = (meanWeight(src, m_params, x, y, radius, 1, panorama, e) - 0.4) * 1.66666;
                        const double E = a < 0 ? 1.0 : 1.0 - std::pow(std::trunc(a * 65535.0) / 65535.0, s);
                        lines += E < 0.9;
                        const double v = MP_temp2_table[luminanceOf(src, m_params, x, y)];
                        for (int k = 0; k < 3; ++k) {
                            const double c0 = src.at(x, y, k) / 65535.0;
                            const double line = colour ? c0 * (1.0 - E) + E : E;
                            const double expected = 65535.0 * (c0 * (1.0 - v) + line * v);
                            ASSERT_NEAR(dst.at(x, y, k), expected, 2.0)
                                << kernel << " " << c.width << "x" << c.height << " at " << x << "," << y
                                << (panorama ? " panorama" : "") << (c.shapes ? " full task" : "");
                        }
                    }
                if (c.width > 1) {
                    EXPECT_GT(lines, 0) << kernel << " " << c.width << "x" << c.height << ": no line drawn";
                }
            }
    }
}

// A flat picture: every weight is 0, no line, and both drawings give
// c (1 - v) + v. A curve at 0 keeps the source: exactly in the pencil's
// reduced task, through the output conversion in the colour pencil's.
TEST_F(Drawing, FlatPictureBrightensByTheCurve)
{
    const CPicture src = FlatPicture(40, 30, 30000, 20000, 10000);
    for (const char *kernel : {"MP_calcPixelPencilPaint", "MP_calcPixelColorPencilPaint"})
        for (const float curve : {0.0f, 0.25f, 0.5f, 1.0f}) {
            pencil(0.5f, 0.5f, curve);
            const CPicture dst = run(kernel, src);
            const double v = MP_temp2_table[luminanceOf(src, m_params, 0, 0)];
            for (int k = 0; k < 3; ++k) {
                const double c0 = src.at(0, 0, k);
                const double expected = c0 * (1.0 - v) + 65535.0 * v;
                for (int y = 0; y < 30; ++y)
                    for (int x = 0; x < 40; ++x)
                        ASSERT_NEAR(dst.at(x, y, k), expected, 1.0) << kernel << " curve " << curve;
            }
            if (curve == 0.0f && std::string(kernel) == "MP_calcPixelPencilPaint") {
                EXPECT_TRUE(dst == src);
            }
        }
}

// Differences of at most 48 levels keep every window mean of the weights
// below 0.4: no line anywhere, the picture only brightened by the curve.
TEST_F(Drawing, WeakDifferencesDrawNoLine)
{
    CPicture src(30, 20);
    src.fill([](int x, int y, int c) { return static_cast<uint16_t>(30000 + ((x * 7 + y * 13 + c) % 49)); });
    pencil(0.0f, 0.5f, 1.0f);
    const CPicture dst = run("MP_calcPixelPencilPaint", src);
    const double e = 1.0f - 0.74f + 0.001f;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            ASSERT_LE(meanWeight(src, m_params, x, y, 25, 1, false, e), 0.4);
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(dst.at(x, y, k), 65535) << x << "," << y; // E = 1 at a curve of 1
        }
}

// The comic painting's main tasks against its window in double precision:
// every second row and column from the clipped edge, the mean difference
// weight and mean colour, the fold, the line and the posterise ratio.
TEST_F(Drawing, ComicMatchesTheReference)
{
    struct Case
    {
        int width, height;
        float window, solarise, steps;
        bool shapes;
    };
    const Case cases[] = {
        {32, 24, 0.2f, 0.5f, 0.7f, false}, {32, 24, 0.1f, 1.0f, 0.2f, true}, {5, 24, 0.3f, 0.0f, 1.0f, false},
        {32, 3, 0.05f, 0.3f, 0.5f, true}, {40, 1, 0.2f, 0.6f, 0.4f, false},
    };
    for (const Case &c : cases)
        for (const bool panorama : {false, true}) {
            MP_UI_SetPanoramaMode(panorama ? 1 : 0);
            const CPicture src = PhotoLikePicture(c.width, c.height);
            comic(c.window, 0.5f, c.solarise, c.steps, 0.9f, 0.1f, 0.2f);
            m_params.loopstep = c.height == 1 ? 3 : 1; // the window's grid is its own
            if (c.shapes)
                m_params.p[6][0] = kShapeFull;
            const CPicture dst = run("MP_calcPixelComicPaint", src);
            const int radius = MP_ComicRadius(&m_params);
            const double e = 1.0f - (0.08f * 0.5f + 0.82f) + 0.001f;
            const double k = 1.0f + 2.0f * c.solarise;
            const double q = (0.3f - 0.3f * c.steps) * 0.99f + 0.005f;
            const double line[3] = {0.9, 0.1, 0.2};
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x) {
                    double mean[3] = {0, 0, 0};
                    const double S = (meanWeight(src, m_params, x, y, radius, 2, panorama, e, mean) - 0.5) * 2.0;
                    const int l0 = luminanceOf(src, m_params, x, y);
                    const double lum = l0 / 65535.0;
                    double t = std::fmod(lum * k, 2.0);
                    const double U = t > 1.0 ? 2.0 - t : t;
                    double a[3];
                    for (int ch = 0; ch < 3; ++ch)
                        a[ch] = mean[ch] / 65535.0;
                    if (U > 0.0 && lum > 0.0) {
                        const double largest = std::max({a[0], a[1], a[2]});
                        for (double &v : a)
                            v = largest > 0 ? v / largest * U : U;
                    }
                    const double W = S < 0 ? 1.0 : std::pow(1.0 - std::sqrt(std::sqrt(S)), 2.0);
                    const double ratio = std::max(0.001, lum - std::fmod(lum, q)) / std::max(0.001, lum);
                    for (int ch = 0; ch < 3; ++ch) {
                        const double value = ((1.0 - W) * line[ch] + W * std::log2(1.0 + a[ch])) * ratio;
                        ASSERT_NEAR(dst.at(x, y, ch), 65535.0 * std::clamp(value, 0.0, 1.0), 3.0)
                            << c.width << "x" << c.height << " at " << x << "," << y << (panorama ? " panorama" : "");
                    }
                }
        }
}

// A flat picture draws no line: each channel becomes log2(1 + the folded
// mean colour) times the posterise ratio of its luminance.
TEST_F(Drawing, ComicFlatPictureIsFoldedAndPosterised)
{
    const uint16_t colour[3] = {40000, 26000, 13000};
    const CPicture src = FlatPicture(21, 13, colour[0], colour[1], colour[2]);
    for (const float solarise : {0.0f, 0.5f, 1.0f})
        for (const float steps : {0.0f, 0.6f, 1.0f}) {
            comic(0.2f, 0.3f, solarise, steps);
            const CPicture dst = run("MP_calcPixelComicPaint", src);
            const double lum = luminanceOf(src, m_params, 0, 0) / 65535.0;
            const double k = 1.0f + 2.0f * solarise;
            const double q = (0.3f - 0.3f * steps) * 0.99f + 0.005f;
            double t = std::fmod(lum * k, 2.0);
            const double U = t > 1.0 ? 2.0 - t : t;
            const double ratio = std::max(0.001, lum - std::fmod(lum, q)) / lum;
            for (int ch = 0; ch < 3; ++ch) {
                const double expected = 65535.0 * std::log2(1.0 + colour[ch] / 40000.0 * U) * ratio;
                EXPECT_NEAR(dst.at(10, 6, ch), expected, 3.0) << "solarise " << solarise << " steps " << steps;
                EXPECT_EQ(dst.at(0, 0, ch), dst.at(20, 12, ch));
            }
        }
}

// The comic tables after a run: the fold of k = 3 rises to 1 at a third,
// falls to 0 at two thirds and rises again; k = 1 is the luminance itself;
// black has the posterise ratio 1 and no fold.
TEST_F(Drawing, ComicTables)
{
    struct Case
    {
        float solarise;
        int index;
        float fold;
    };
    const Case cases[] = {
        {1.0f, 0, 0.0f},     {1.0f, 10923, 0.5f}, {1.0f, 21845, 1.0f}, {1.0f, 32768, 0.5f},
        {1.0f, 43690, 0.0f}, {1.0f, 65535, 1.0f}, {0.0f, 30000, 30000.0f / 65535.0f}, {0.0f, 65535, 1.0f},
    };
    const CPicture src = PhotoLikePicture(8, 8);
    for (const Case &c : cases) {
        comic(0.1f, 0.5f, c.solarise, 1.0f);
        run("MP_calcPixelComicPaint", src);
        EXPECT_NEAR(MP_temp4_table[c.index], c.fold, 2e-4) << "k " << 1 + 2 * c.solarise << " at " << c.index;
        EXPECT_FLOAT_EQ(MP_temp5_table[0], 1.0f);
        EXPECT_FLOAT_EQ(MP_temp2_table[0], 0.0f);
        EXPECT_NEAR(MP_temp2_table[65535], 1.0f, 1e-6);
    }
    // q = 0.005 at the step slider 1: above 0.95 for luminances above 0.1.
    for (int i = 6554; i < 65536; i += 97)
        ASSERT_GT(MP_temp5_table[i], 0.95f) << i;
}

// Luminance weights that sum above 1 make white the brightest luminance
// instead of wrapping it around to a dark one: a white picture stays white
// in the comic painting (fold and posterise of luminance 1) and in the
// pencil drawing with a curve that draws only over dark pixels.
TEST_F(Drawing, WhiteWithWeightsAboveOneStaysWhite)
{
    const CPicture white = FlatPicture(12, 10, 65535, 65535, 65535);
    comic(0.1f, 0.5f, 0.0f, 1.0f);
    m_params.lumr = 0.8f;
    CPicture dst = run("MP_calcPixelComicPaint", white);
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_GE(dst.at(5, 5, ch), 65535 * 0.99) << ch;

    // Curve 1 below luminance 0.5, 0 above it; the picture is grey, so a
    // wrapped luminance would pick the curve's 1 and paint it.
    const CPicture grey = FlatPicture(12, 10, 60000, 60000, 60000);
    pencil(0.5f, 0.5f, 0.0f);
    for (int i = 0; i < 3; ++i)
        m_params.p[2][2 * i + 1] = 1.0f;
    m_params.lumr = 0.8f;
    dst = run("MP_calcPixelPencilPaint", grey);
    const double v = MP_temp2_table[65535];
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_NEAR(dst.at(3, 4, ch), 60000.0 * (1.0 - v) + 65535.0 * v, 1.0) << "curve at white " << v;
}

} // namespace
