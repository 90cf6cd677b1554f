// Colour palette and colour spectrum: the formulas against a double-precision
// reference, and the edge cases of neutral weights, grey and black.
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using namespace testsupport;

// The operators' formulas in double precision.
void referencePixel(const uint16_t *in, const double w[8], bool spectrum, double out[3])
{
    // Only the direction of each row counts, since the loop divides it by its length. Row k
    // belongs with exponents[k] and w[k], so the three orders must stay in step.
    static const double palette[8][3] = {{1, 0.01, 0.01}, {1, 0.5, 0.01},  {1, 1, 0.01},   {0.01, 1, 0.01},
                                         {0.01, 1, 1},    {0.01, 0.01, 1}, {1, 0.01, 1},   {1, 0.05, 0.5}};
    // A higher exponent narrows the range of hues a weight acts on: a closeness of 0.9 still
    // counts 0.81 at power 2 but only 0.28 at power 12.
    static const int exponents[8] = {4, 12, 12, 3, 7, 2, 12, 12};
    const double r = in[0] / 65535.0, g = in[1] / 65535.0, b = in[2] / 65535.0;
    // The offset keeps the length above zero for black, which then gets the direction of grey,
    // 0.577 in each channel.
    double d[3] = {r + 0.001, g + 0.001, b + 0.001};
    const double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (double &v : d)
        v /= n;
    double S = 0.0;
    for (int k = 0; k < 8; ++k) {
        const double pn = std::sqrt(palette[k][0] * palette[k][0] + palette[k][1] * palette[k][1]
                                    + palette[k][2] * palette[k][2]);
        // Closeness is 1 for equal directions. Two unit vectors without negative parts differ by
        // at most 1 + sqrt(2) in sum, so c stays above 0.19 and the power is well defined.
        const double c = 1.0 - 0.3333 * (std::fabs(d[0] - palette[k][0] / pn) + std::fabs(d[1] - palette[k][1] / pn)
                                         + std::fabs(d[2] - palette[k][2] / pn));
        S += w[k] * std::pow(c, exponents[k]);
    }
    const double v = std::max({r, g, b});
    double h = 0.0, s = 0.0;
    if (v > 0.0) {
        double delta = v - std::min({r, g, b});
        // Grey would divide by zero below. With 0.001 the hue becomes 0 through the red branch,
        // which is tested first.
        if (!(delta > 0.0))
            delta = 0.001;
        s = delta / v;
        h = r == v ? (g - b) / delta : (g == v ? (b - r) / delta + 2.0 : (r - g) / delta + 4.0);
        // Only the red branch can go negative, when blue exceeds green: -0.5 becomes 5.5, the last
        // sector.
        if (h < 0.0)
            h += 6.0;
    }
    // The square root makes the weights act strongly on weak colours: s = 0.25 and S = 0.4 give
    // 0.5 * 0.4 + 0.25 = 0.45.
    const double s2 = std::clamp(std::sqrt(s) * S + s, 0.001, 1.0);
    // A positive S darkens the spectrum and a negative one brightens it. The palette leaves v
    // unclamped, so black stays exactly 0.
    const double v2 = spectrum ? std::clamp(v - 0.5 * S, 0.001, 1.0) : v;
    const double i = std::floor(h), f = h - i;
    const double P = v2 * (1 - s2), Q = v2 * (1 - s2 * f), T = v2 * (1 - s2 * (1 - f));
    const double sectors[6][3] = {{v2, T, P}, {Q, v2, P}, {P, v2, T}, {P, Q, v2}, {T, P, v2}, {v2, P, Q}};
    // The minimum keeps the index inside the six rows should h reach 6.
    for (int c = 0; c < 3; ++c)
        out[c] = 65535.0 * sectors[std::min(5, static_cast<int>(i))][c];
}

class Palette : public COperatorTest
{
protected:
    // By kernel name, without the pipeline's test that skips neutral sliders.
    CPicture runBare(const char *kernel, const CPicture &src)
    {
        CPicture dst(src.width, src.height);
        // EXPECT, because googletest's fatal assertions need a function returning void.
        EXPECT_EQ(MP_UI_executeKernel(kernel, static_cast<unsigned>(src.width), static_cast<unsigned>(src.height),
                                      src.data(), dst.data(), 6, 6, &m_params, -1, 0.0f, 1.0f),
                  0);
        return dst;
    }
    void setSliders(const float sliders[8])
    {
        // Defaults go in first so that the sliders written after them stand.
        SetOperatorDefaults(&m_params, 8);
        for (int k = 0; k < 8; ++k)
            m_params.p[k][0] = sliders[k];
    }
};

TEST_F(Palette, MatchesTheDoublePrecisionFormulas)
{
    // As weights 2 * slider - 1 these are a mix of signs and zeros, all +1, and all negative (0.4
    // gives -0.2).
    const float sets[][8] = {{0.8f, 0.5f, 0.5f, 0.7f, 0.5f, 0.2f, 0.5f, 0.5f},
                             {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
                             {0.0f, 0.1f, 0.3f, 0.0f, 0.2f, 0.0f, 0.4f, 0.0f}};
    const CPicture src = NoisePicture(32, 24, 17);
    for (const bool spectrum : {false, true}) {
        for (const auto &sliders : sets) {
            setSliders(sliders);
            const CPicture dst = runBare(spectrum ? "MP_calcPixelColorSpectrum" : "MP_calcPixelColorPalette", src);
            double w[8];
            for (int k = 0; k < 8; ++k)
                w[k] = 2.0 * sliders[k] - 1.0;
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 32; ++x) {
                    double expected[3];
                    referencePixel(&src.pixels[(static_cast<size_t>(y) * 32 + x) * 3], w, spectrum, expected);
                    for (int c = 0; c < 3; ++c)
                        ASSERT_NEAR(dst.at(x, y, c), expected[c], 2.0)
                            << x << "," << y << " channel " << c << (spectrum ? " spectrum" : " palette");
                }
        }
    }
}

// Neutral weights (S = 0): a saturated pixel keeps its colour; a grey one
// keeps red and loses 0.001 of full scale in green and blue, since its zero
// chroma becomes 0.001; black stays black in the palette and becomes the
// spectrum's least value 0.001 (65 levels).
TEST_F(Palette, NeutralWeightsGreyAndBlack)
{
    const float neutral[8] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    CPicture src(3, 1);
    // The first pixel traced: s = 47000 / 50000 = 0.94 and h = 9000 / 47000 = 0.191, so sector 0
    // returns 50000, 12000 and 3000.
    const uint16_t pixels[3][3] = {{50000, 12000, 3000}, {40000, 40000, 40000}, {0, 0, 0}};
    for (int x = 0; x < 3; ++x)
        for (int c = 0; c < 3; ++c)
            src.at(x, 0, c) = pixels[x][c];
    for (const char *kernel : {"MP_calcPixelColorPalette", "MP_calcPixelColorSpectrum"}) {
        setSliders(neutral);
        const CPicture dst = runBare(kernel, src);
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(dst.at(0, 0, c), pixels[0][c], 1) << kernel;
            // The spectrum's black is 65.535 in red and 65.47 in green and blue, 65 once the
            // fraction is dropped.
            EXPECT_EQ(dst.at(2, 0, c), std::string(kernel) == "MP_calcPixelColorPalette" ? 0 : 65) << kernel;
        }
        EXPECT_NEAR(dst.at(1, 0, 0), 40000, 1) << kernel;
        EXPECT_NEAR(dst.at(1, 0, 1), 40000 - 65.5, 1.0) << kernel;
        // Hue 0 has no fractional part, so T equals P and both channels get the same value.
        EXPECT_EQ(dst.at(1, 0, 1), dst.at(1, 0, 2)) << kernel;
    }
}

// Negative weights everywhere: the palette keeps black, the spectrum lifts it
// to a near-grey v' = -0.5 S (green and blue 0.999 v').
TEST_F(Palette, SpectrumTurnsBlackGreyUnderNegativeWeights)
{
    const float low[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    const CPicture black = FlatPicture(2, 2, 0, 0, 0);
    setSliders(low);
    EXPECT_TRUE(runBare("MP_calcPixelColorPalette", black) == black);
    setSliders(low);
    const CPicture grey = runBare("MP_calcPixelColorSpectrum", black);
    EXPECT_GT(grey.at(0, 0, 0), 0);
    // Black has s = 0, which cancels the S term and leaves the saturation at its lower limit
    // 0.001.
    EXPECT_NEAR(grey.at(0, 0, 1), 0.999 * grey.at(0, 0, 0), 1.0);
    EXPECT_EQ(grey.at(0, 0, 1), grey.at(0, 0, 2));
}

// Sliders are held to 0..1, so a weight never leaves -1..1.
TEST_F(Palette, SlidersAreHeld)
{
    const CPicture src = PhotoLikePicture(20, 10);
    for (const char *kernel : {"MP_calcPixelColorPalette", "MP_calcPixelColorSpectrum"}) {
        const float held[8] = {1, 0, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
        // Unheld, 25 and -4 would give weights of 49 and -9.
        const float given[8] = {25, -4, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
        setSliders(held);
        const CPicture expected = runBare(kernel, src);
        setSliders(given);
        EXPECT_TRUE(runBare(kernel, src) == expected) << kernel;
    }
}

} // namespace
