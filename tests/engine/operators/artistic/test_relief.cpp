// The relief light shading family and soft relief: the shading of the light
// tuner, wax paint and plastic look against a double-precision reference at
// the borders and in panorama mode, radii held to the weight rows, flat
// pictures, the reflector's black colour, large luminance weights and the
// soft relief's tint and wrapping smoothing.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/operators/artistic/MP_calccl_drawing.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace testsupport;

class Relief : public COperatorTest
{
protected:
    void TearDown() override
    {
        MP_UI_SetCalculationQuality(m_quality);
        COperatorTest::TearDown();
    }

    // Window, contrast and light position of the light tuner, wax paint and
    // plastic look.
    void shade(float window, float contrast, float lightX, float lightY)
    {
        SetOperatorDefaults(&m_params, 3);
        m_params.p[0][0] = window;
        m_params.p[1][0] = contrast;
        m_params.p[2][0] = lightX;
        m_params.p[2][1] = lightY;
    }

    const float m_quality = MP_UI_GetCalculationQuality();
};

// The luminance picture of a member in double precision (64-bit products).
std::vector<double> luminance(const CPicture &src, const MP_Params &p, bool redWeightOnly)
{
    const int64_t wr = static_cast<int64_t>(p.lumr * 16384.0f);
    const int64_t wg = static_cast<int64_t>(p.lumg * 16384.0f);
    const int64_t wb = static_cast<int64_t>(p.lumb * 16384.0f);
    std::vector<double> Y(static_cast<size_t>(src.width) * src.height);
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) {
            const int64_t r = src.at(x, y, 0), g = src.at(x, y, 1), b = src.at(x, y, 2);
            const int64_t v = redWeightOnly ? ((r + g + b) * wr) >> 14 : (wr * r + wg * g + wb * b) >> 14;
            Y[static_cast<size_t>(y) * src.width + x] = v / 65535.0;
        }
    return Y;
}

// The shade s of pixel (x, y) for a window radius r, the signed weights
// omega(j) of |j| <= r, gain G, light l and exponent e.
double referenceShade(const CPicture &src, const MP_Params &p, const std::vector<double> &Y, int x, int y, int r,
                      bool gaussian, double G, const double l[3], double e, bool panorama)
{
    auto omega = [&](int j) {
        if (j == 0 || std::abs(j) > r)
            return 0.0;
        const double sign = j > 0 ? 1.0 : -1.0;
        return gaussian ? sign * std::exp(-double(j) * j / (double(r) * r)) / (M_PI * r * r)
                        : sign * r / (std::abs(j) + 1.0);
    };
    const double L0 = Y[static_cast<size_t>(y) * src.width + x];
    double sx = 0, nx = 0, sy = 0, ny = 0;
    for (int dy = std::max(-r, -y); dy <= std::min(r, src.height - 1 - y); ++dy) {
        const int q = std::min<int>(p.lx[500 + dy], 50);
        const int first = panorama ? -q : std::max(-q, -x);
        const int last = panorama ? q : std::min(q, src.width - 1 - x);
        for (int dx = first; dx <= last; ++dx) {
            const double d = L0 - Y[static_cast<size_t>(y + dy) * src.width + WrapIndex(x + dx, src.width)];
            sx += d * omega(dx);
            nx += std::abs(omega(dx));
            sy += d * omega(dy);
            ny += std::abs(omega(dy));
        }
    }
    const double gx = nx > 0 ? G * sx / nx : 0.0, gy = ny > 0 ? G * sy / ny : 0.0;
    const double a = (gx * l[0] + gy * l[1] + l[2])
        / (std::sqrt(gx * gx + gy * gy + 1.0) * std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]));
    return std::pow(std::trunc(std::abs(a) * 65535.0) / 65535.0, e) * (1.0 + e / 2.0);
}

TEST_F(Relief, ShadingMatchesTheReference)
{
    struct Case
    {
        const char *kernel;
        int width, height;
        float window, contrast, lightX, lightY;
        float quality = 0.5f;
        float lumr = 0.299f;
        bool shapes = false;
    };
    const Case cases[] = {
        {"MP_calcPixelLightTuner", 32, 24, 0.3f, 0.5f, 0.2f, 0.8f},
        {"MP_calcPixelLightTuner", 32, 24, 1.0f, 1.0f, 0.9f, 0.4f, 0.5f, 0.299f, true},
        {"MP_calcPixelPlastics", 32, 24, 0.2f, 0.3f, 0.7f, 0.1f},
        {"MP_calcPixelPlastics", 5, 24, 1.0f, 0.8f, 0.3f, 0.3f, 0.5f, 0.299f, true},
        {"MP_calcPixelWaxPaint", 32, 24, 0.1f, 0.5f, 0.2f, 0.6f},
        // Radius slider 1 with unit_kernel_multiplier 4: the window is held
        // to radius 50 and the weight rows' reach, on a picture wider than it.
        {"MP_calcPixelWaxPaint", 120, 110, 1.0f, 0.5f, 0.2f, 0.6f, 4.0f},
        {"MP_calcPixelPlastics", 30, 20, 1.0f, 0.5f, 0.6f, 0.3f, 4.0f},
        // White with lumr 0.8: the channel sum times the red weight passes
        // 2^31; in 64 bits it keeps its sign.
        {"MP_calcPixelWaxPaint", 32, 24, 0.3f, 0.5f, 0.8f, 0.2f, 0.5f, 0.8f},
        // One row, with a loop step of 3 in the record (the relief window
        // takes every sample): no row above or below, only the x slope.
        {"MP_calcPixelLightTuner", 40, 1, 0.3f, 0.5f, 0.2f, 0.8f},
        {"MP_calcPixelPlastics", 40, 1, 1.0f, 0.5f, 0.9f, 0.1f},
    };
    for (const Case &c : cases)
        for (const bool panorama : {false, true}) {
            MP_UI_SetPanoramaMode(panorama ? 1 : 0);
            MP_UI_SetCalculationQuality(c.quality);
            CPicture src = PhotoLikePicture(c.width, c.height);
            for (int y = 0; y < c.height; y += 3) // white spots
                for (int ch = 0; ch < 3; ++ch)
                    src.at((y * 7) % c.width, y, ch) = 65535;
            shade(c.window, c.contrast, c.lightX, c.lightY);
            m_params.lumr = c.lumr;
            m_params.loopstep = c.height == 1 ? 3 : 1;
            if (c.shapes)
                m_params.p[4][0] = kShapeFull;
            const CPicture dst = run(c.kernel, src);
            const std::string kernel = c.kernel;
            const bool wax = kernel == "MP_calcPixelWaxPaint";
            const bool tuner = kernel == "MP_calcPixelLightTuner";
            const int r = MP_ReliefRadius(&m_params, 50.0f, c.window);
            if (c.quality == 4.0f) {
                ASSERT_EQ(r, 50);
            }
            const std::vector<double> Y = luminance(src, m_params, wax);
            const double e = 2.0f * c.contrast + 0.001f;
            const double scale = tuner ? 0.5 : 1.0;
            const double l[3] = {(c.lightX - 0.5f) * scale, (c.lightY - 0.5f) * scale, 0.1};
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x) {
                    const double s = referenceShade(src, m_params, Y, x, y, r, tuner, tuner ? 1.0 : 10.0, l, e, panorama);
                    for (int ch = 0; ch < 3; ++ch) {
                        const double v = src.at(x, y, ch);
                        const double expected = kernel == "MP_calcPixelPlastics" ? std::max(v, 65535.0 * s) : v * s;
                        ASSERT_NEAR(dst.at(x, y, ch), std::min(expected, 65535.0), 2.0 + 2e-4 * expected)
                            << kernel << " " << c.width << "x" << c.height << " at " << x << "," << y
                            << (panorama ? " panorama" : "") << " quality " << c.quality << " lumr " << c.lumr;
                    }
                }
        }
}

// A flat picture has no slope: a = lightz / |l| everywhere. The light tuner
// with the light at the centre multiplies every channel by 1 + p / 2 (1.5005
// at contrast 0.5), up to white; the plastic look turns it white.
TEST_F(Relief, FlatPictureIsShadedEverywhereAlike)
{
    struct Case
    {
        const char *kernel;
        uint16_t r, g, b;
        double factor; // 0: white
    };
    const Case cases[] = {
        {"MP_calcPixelLightTuner", 30000, 20000, 10000, 1.5005},
        {"MP_calcPixelLightTuner", 50000, 40000, 1000, 1.5005},
        {"MP_calcPixelWaxPaint", 30000, 20000, 10000, 1.5005},
        {"MP_calcPixelPlastics", 30000, 20000, 10000, 0.0},
    };
    for (const Case &c : cases)
        for (const bool panorama : {false, true}) {
            MP_UI_SetPanoramaMode(panorama ? 1 : 0);
            const CPicture src = FlatPicture(23, 17, c.r, c.g, c.b);
            shade(0.4f, 0.5f, 0.5f, 0.5f);
            const CPicture dst = run(c.kernel, src);
            const uint16_t in[3] = {c.r, c.g, c.b};
            for (int y = 0; y < 17; ++y)
                for (int x = 0; x < 23; ++x)
                    for (int ch = 0; ch < 3; ++ch) {
                        const double expected = c.factor == 0.0 ? 65535.0 : std::min(65535.0, in[ch] * c.factor);
                        ASSERT_NEAR(dst.at(x, y, ch), expected, 1.0 + 1e-4 * expected) << c.kernel << " " << x << "," << y;
                    }
        }
}

// Wax paint with lumr 0 reads a luminance of zeros: a flat surface, the same
// shade over the whole textured picture.
TEST_F(Relief, WaxPaintWithoutRedWeightIsFlat)
{
    const CPicture src = PhotoLikePicture(31, 19);
    shade(0.5f, 0.5f, 0.2f, 0.7f);
    m_params.lumr = 0.0f;
    const CPicture dst = run("MP_calcPixelWaxPaint", src);
    const double l[3] = {-0.3, 0.2, 0.1};
    const double a = l[2] / std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
    const double s = std::pow(std::trunc(a * 65535.0) / 65535.0, 2.0f * 0.5f + 0.001f) * (1.0 + 1.001 / 2.0);
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 31; ++x)
            for (int ch = 0; ch < 3; ++ch)
                ASSERT_NEAR(dst.at(x, y, ch), src.at(x, y, ch) * s, 1.0) << x << "," << y;
}

// The reflector with a black reflection colour adds nothing; a black pixel
// gets nothing added whatever the colour.
TEST_F(Relief, ReflectorAddsOnlyItsColour)
{
    CPicture src = PhotoLikePicture(27, 15);
    for (int ch = 0; ch < 3; ++ch)
        src.at(13, 7, ch) = 0;
    for (const bool black : {true, false}) {
        SetOperatorDefaults(&m_params, 2);
        m_params.p[0][0] = 0.2f;
        m_params.p[0][1] = 0.7f;
        m_params.p[1][2] = black ? 0.0f : 1.0f;
        m_params.p[1][3] = black ? 0.0f : 0.5f;
        const CPicture dst = run("MP_calcPixelAddReflector", src);
        if (black)
            EXPECT_TRUE(dst == KeptPixels(src));
        else
            EXPECT_GT(MaxDifference(dst, src), 1000);
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_EQ(dst.at(13, 7, ch), 0);
        // Blue is not part of the colour: the reflection leaves it alone.
        if (!black) {
            for (int y = 0; y < 15; ++y)
                for (int x = 0; x < 27; ++x)
                    ASSERT_EQ(dst.at(x, y, 2), KeptPixels(src).at(x, y, 2));
        }
    }
}

class SoftRelief : public Relief
{
protected:
    void set(float tint, float smoothing, float r, float g, float b)
    {
        SetOperatorDefaults(&m_params, 6);
        m_params.p[0][0] = 0.3f;
        m_params.p[1][0] = 0.5f;
        m_params.p[2][0] = smoothing;
        m_params.p[3][0] = tint;
        m_params.p[4][0] = 0.3f;
        m_params.p[4][1] = 0.6f;
        m_params.p[5][2] = r;
        m_params.p[5][3] = g;
        m_params.p[5][4] = b;
    }
};

// Tint 0 leaves the shaded colour c s: the hue of every pixel is kept, all
// channels scaled by the one shade. A black tint at full strength draws the
// shaded colour toward its own direction at its own luminance: close to it.
TEST_F(SoftRelief, TintSteps)
{
    const CPicture src = PhotoLikePicture(33, 21);
    set(0.0f, 0.2f, 0.9f, 0.1f, 0.1f);
    const CPicture plain = run("MP_calcPixelSoftRelief", src);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 33; ++x) {
            const double s = plain.at(x, y, 1) / std::max(1.0, double(src.at(x, y, 1)));
            if (src.at(x, y, 1) < 2000 || plain.at(x, y, 0) == 65535 || plain.at(x, y, 2) == 65535)
                continue;
            for (const int ch : {0, 2})
                ASSERT_NEAR(plain.at(x, y, ch), src.at(x, y, ch) * s, 3.0 + 2e-3 * src.at(x, y, ch) * s)
                    << x << "," << y;
        }
    set(1.0f, 0.2f, 0.0f, 0.0f, 0.0f);
    const CPicture black = run("MP_calcPixelSoftRelief", src);
    EXPECT_LE(MaxDifference(black, plain), 300);

    // A black picture under a black tint: the zero colour takes the
    // diagonal direction, at zero luminance.
    const CPicture dark = FlatPicture(9, 9, 0, 0, 0);
    set(1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(run("MP_calcPixelSoftRelief", dark) == dark);
}

// The smoothing wraps around all four edges, also outside panorama mode: a
// bright top band shades the bottom rows, a picture without it does not.
TEST_F(SoftRelief, SmoothingWrapsTopToBottom)
{
    CPicture band = FlatPicture(40, 60, 20000, 20000, 20000);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 40; ++x)
            for (int ch = 0; ch < 3; ++ch)
                band.at(x, y, ch) = 60000;
    const CPicture flat = FlatPicture(40, 60, 20000, 20000, 20000);
    set(0.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    const CPicture withBand = run("MP_calcPixelSoftRelief", band);
    const CPicture without = run("MP_calcPixelSoftRelief", flat);
    bool bottomChanged = false;
    for (int x = 0; x < 40; ++x)
        bottomChanged = bottomChanged || withBand.at(x, 59, 0) != without.at(x, 59, 0);
    EXPECT_TRUE(bottomChanged);
    // The middle rows, far from the band both ways, stay as on the flat picture.
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ(withBand.at(x, 30, 0), without.at(x, 30, 0)) << x;
}

} // namespace
