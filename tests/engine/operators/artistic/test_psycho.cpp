// Psychedelic colours: the formulas against a double-precision reference and
// the edge cases of the hue and saturation shifts.
#include "engine/core/MP_calccl_dispatch.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace testsupport;

class Psycho : public COperatorTest
{
protected:
    void set(float hue, float saturation, float spread)
    {
        SetOperatorDefaults(&m_params, 4);
        m_params.p[0][0] = hue;
        m_params.p[1][0] = saturation;
        m_params.p[2][0] = spread;
        SetCurve(&m_params, 3, 1.0f);
    }
};

// With the curve at 1 the result is the turned colour: hue H + 360 h +
// (Y - 0.5) q 360, saturation S + d, value V, in double precision.
void reference(const uint16_t *in, double h, double d, double q, const MP_Params &p, double out[3])
{
    const double r = in[0] / 65535.0, g = in[1] / 65535.0, b = in[2] / 65535.0;
    const double M = std::max({r, g, b});
    double H = 0, S = 0, V = 0;
    if (M != 0.0) {
        double delta = M - std::min({r, g, b});
        if (!(delta > 0.0))
            delta = 0.001;
        S = delta / M;
        H = 60.0 * (r == M ? (g - b) / delta : (g == M ? (b - r) / delta + 2.0 : (r - g) / delta + 4.0));
        if (H < 0)
            H += 360.0;
        V = std::min(M, 1.0);
    }
    const double Y = p.lumr * r + p.lumg * g + p.lumb * b;
    double H2 = (Y - 0.5) * q * 360.0 + 360.0 * h + H;
    H2 = std::fmod(H2, 360.0);
    if (H2 < 0)
        H2 += 360.0;
    const double S2 = std::clamp(S + d, 0.001, 1.0);
    const double i = std::floor(H2 / 60.0), f = H2 / 60.0 - i;
    const double P = V * (1 - S2), Q = V * (1 - S2 * f), T = V * (1 - S2 * (1 - f));
    const double sectors[6][3] = {{V, T, P}, {Q, V, P}, {P, V, T}, {P, Q, V}, {T, P, V}, {V, P, Q}};
    for (int c = 0; c < 3; ++c)
        out[c] = 65535.0 * sectors[std::min(5, static_cast<int>(i))][c];
}

TEST_F(Psycho, MatchesTheDoublePrecisionFormulas)
{
    const CPicture src = NoisePicture(32, 24, 5);
    const float settings[][3] = {{0.7f, 0.6f, 0.0f}, {0.5f, 0.5f, 0.02f}, {0.2f, 0.3f, 0.05f}};
    for (const auto &s : settings) {
        set(s[0], s[1], s[2]);
        const CPicture dst = run("MP_calcPixelPsycho", src);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x) {
                double expected[3];
                reference(&src.pixels[(static_cast<size_t>(y) * 32 + x) * 3], s[0] - 0.5, 2.0 * s[1] - 1.0,
                          10.0 * s[2], m_params, expected);
                for (int c = 0; c < 3; ++c)
                    ASSERT_NEAR(dst.at(x, y, c), expected[c], 3.0) << x << "," << y << " channel " << c;
            }
    }
}

// q = 0 and h = 0 keep every hue: with d = 0 a coloured pixel comes back;
// with d above 0 a grey one (hue of red, saturation 0.001 / V) turns red.
TEST_F(Psycho, NeutralHueKeepsColoursAndColoursGrey)
{
    CPicture src(2, 1);
    const uint16_t pixels[2][3] = {{50000, 20000, 9000}, {30000, 30000, 30000}};
    for (int x = 0; x < 2; ++x)
        for (int c = 0; c < 3; ++c)
            src.at(x, 0, c) = pixels[x][c];
    set(0.5f, 0.5f, 0.0f);
    const CPicture same = run("MP_calcPixelPsycho", src);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(same.at(0, 0, c), pixels[0][c], 1);
    set(0.5f, 0.75f, 0.0f);
    const CPicture coloured = run("MP_calcPixelPsycho", src);
    EXPECT_NEAR(coloured.at(1, 0, 0), 30000, 1);
    EXPECT_LT(coloured.at(1, 0, 1), 30000 * 0.55);
    EXPECT_EQ(coloured.at(1, 0, 1), coloured.at(1, 0, 2));
}

} // namespace
