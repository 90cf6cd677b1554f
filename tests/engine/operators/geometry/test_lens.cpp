// Vignette, border, centre light, lens correction and chromatic shift, run
// by kernel name. References are double-precision models of the formulas on
// pictures of at most 32 x 24; where the engine looks a value up in a table
// the model takes the table index the engine's single-precision arithmetic
// gives, and the 14-bit bilinear sample is modelled in integers.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_start.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using namespace testsupport;

// Adds one thing to the shared fixture: a choice between the two tasks. Tests fill m_params first,
// and tests that need only the reduced task call run directly.
class GeometryLens : public COperatorTest
{
protected:
    // Runs with the reduced task, or the full one through a region shape of
    // a type no list knows (active, weight 1 everywhere).
    CPicture runTask(const char *kernel, const CPicture &src, int layerRow, bool full)
    {
        // The region row follows the layer row, so layerRow has to match the number the setter
        // gave to SetOperatorDefaults (5 for the vignette, 3 for the border). Call the setter
        // before every run: the value written here stays in m_params.
        if (full)
            m_params.p[layerRow + 1][0] = 3.0f;
        return run(kernel, src);
    }
};

// A smooth colour picture without zeros and with a few black channels.
CPicture scene(int w, int h)
{
    CPicture picture(w, h);
    picture.fill([w, h](int x, int y, int c) {
        // One pixel is black in all three channels, so every test on this picture also covers zero
        // input, which the vignette's reduced task raises to 1.
        if (x == 3 && y == 2)
            return uint16_t{0};
        // Stays clear of both ends: values start above 0.2, and red, the brightest channel, stays
        // below 0.86. The cast therefore cannot overflow, and the channels differ enough to expose
        // a mix-up.
        const double v = 0.2 + 0.6 * (x + 0.5) / w * (c == 0 ? 1.0 : 0.7) + 0.15 * (y + 0.5) / h * (c == 2 ? 1.0 : 0.4);
        return static_cast<uint16_t>(v * 65535.0);
    });
    return picture;
}

// --- Vignette -------------------------------------------------------------------

struct SVignette
{
    // The centre is a fraction of width and height. Roundness 1 measures each axis against its own
    // side, which gives an ellipse shaped like the picture; roundness 0 measures both against the
    // shorter side, which gives a circle.
    float strength, falloff, roundness, cx, cy, tr, tg, tb;
};

void setVignette(MP_Params *p, const SVignette &v)
{
    // Rows 0 to 4 hold the operator's own values and row 5 is the layer row, the same 5 the tests
    // give runTask. The tint sits in columns 2 to 4 of its row.
    SetOperatorDefaults(p, 5);
    p->p[0][0] = v.strength;
    p->p[1][0] = v.falloff;
    p->p[2][0] = v.roundness;
    p->p[3][0] = v.cx;
    p->p[3][1] = v.cy;
    p->p[4][2] = v.tr;
    p->p[4][3] = v.tg;
    p->p[4][4] = v.tb;
}

// The vignette of pixel (x, y): channels in 16-bit units (raised to 1 by the
// reduced task) or 0..1 (full); the result on the same scale.
void vignetteModel(const SVignette &v, int W, int H, int x, int y, const double in[3], double out[3])
{
    // Runs from -1.95 to 1.95. The sign chooses between darkening and brightening, and at strength
    // 0.5 it is 0, which makes k 0 and returns the input unchanged.
    const double s = 3.9 * (v.strength - 0.5);
    // The exponent grows quickly with the fall-off: 0 gives 3, 0.3 gives 18.75, 0.5 gives 36.75
    // and 1 gives 108.
    const double e = 3.0 * std::pow(1.0 + 5.0 * v.falloff, 2.0);
    const double m = std::min(W, H);
    // The table index as the engine forms it in single precision.
    const float fX = static_cast<float>((static_cast<float>(x) / static_cast<float>(W) - v.cx)
                                        * (v.roundness + (1.0f - v.roundness) * static_cast<float>(W) / static_cast<float>(m)));
    const float fY = static_cast<float>((static_cast<float>(y) / static_cast<float>(H) - v.cy)
                                        * (v.roundness + (1.0f - v.roundness) * static_cast<float>(H) / static_cast<float>(m)));
    // For strengths within 0..1 this lies between 0.05 and 2. It is never 0, so fE is positive
    // even at the centre, where the ratio fD / fE is 1.
    const float fD = 2.0f - std::fabs(3.9f * (v.strength - 0.5f));
    const float fE = std::sqrt(fX * fX + fY * fY + fD * fD);
    // The cast drops the fraction, as a table index needs. With exponents up to 108 a neighbouring
    // index would change F noticeably, which is why this part stays in float while the rest is
    // double.
    const int index = std::min(65535, static_cast<int>(65535.0f * fD / fE));
    const double F = std::max(std::pow(index / 65535.0, e), 1.0 / 65535.0);
    // Decides how much of the pixel's own colour survives: all of it from F = 0.75 up, none from F
    // = 0.25 down, where only luminance times tint remains.
    const double J = std::clamp(2.0 * (F - 0.25), 0.0, 1.0);
    const double t[3] = {v.tr, v.tg, v.tb};
    const bool grey = v.tr == v.tg && v.tg == v.tb;
    const double Lm = 0.299 * in[0] + 0.587 * in[1] + 0.114 * in[2];
    // Exceeds 1 once |s| is above 0.5. Strength 0.2 gives s = -1.17 and k = 1.53, so the input's
    // share 1 - k is negative and far pixels fall below 0. Callers must clamp the result with
    // storeLevel.
    const double k = std::sqrt(std::fabs(2.0 * s));
    const double factor = s > 0.0 ? 1.0 / F : F;
    for (int c = 0; c < 3; ++c) {
        const double tinted = grey ? in[c] : in[c] * J + (1.0 - J) * Lm * t[c];
        out[c] = in[c] * (1.0 - k) + tinted * k * factor;
    }
}

// Truncates instead of rounding and saturates at both ends. The argument is in 16-bit units, so
// results on the 0..1 scale are multiplied by 65535 first.
int storeLevel(double v) { return v <= 0.0 ? 0 : (v >= 65535.0 ? 65535 : static_cast<int>(v)); }

TEST_F(GeometryLens, VignetteFollowsItsFormulasInBothTasks)
{
    const SVignette cases[] = {
        {0.2f, 0.3f, 0.5f, 0.5f, 0.5f, 0.6f, 0.5f, 0.4f}, // darkening, warm tint
        {0.9f, 0.5f, 0.0f, 0.4f, 0.6f, 0.3f, 0.3f, 0.3f}, // brightening, grey tint: no tint
        {0.1f, 0.0f, 1.0f, 0.3f, 0.5f, 0.2f, 0.4f, 0.9f}, // gentle fall-off, ellipse, blue tint
    };
    const CPicture src = scene(32, 24);
    for (const SVignette &v : cases) {
        for (const bool full : {false, true}) {
            setVignette(&m_params, v);
            const CPicture dst = runTask("MP_calcPixelVignette", src, 5, full);
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 32; ++x) {
                    double in[3];
                    double out[3];
                    for (int c = 0; c < 3; ++c)
                        in[c] = full ? src.at(x, y, c) / 65535.0 : std::max<int>(src.at(x, y, c), 1);
                    vignetteModel(v, 32, 24, x, y, in, out);
                    for (int c = 0; c < 3; ++c) {
                        const int expected = storeLevel(full ? out[c] * 65535.0 : out[c]);
                        // Two levels of slack absorb the difference between single-precision
                        // arithmetic and the double-precision model, including a truncation that
                        // lands on the other side of a whole level.
                        ASSERT_NEAR(dst.at(x, y, c), expected, 2)
                            << "strength " << v.strength << (full ? " full " : " reduced ") << x << "," << y << " c" << c;
                    }
                }
        }
    }
}

TEST_F(GeometryLens, VignetteAtHalfStrengthOnlyLiftsBlackInTheReducedTask)
{
    const CPicture src = scene(32, 24);
    // The other values are deliberately strong: the steepest fall-off, an off-centre middle and a
    // pure red tint. With k = 0 none of them may show, hence the exact comparison.
    setVignette(&m_params, {0.5f, 1.0f, 0.0f, 0.2f, 0.7f, 1.0f, 0.0f, 0.0f});
    const CPicture dst = run("MP_calcPixelVignette", src);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(dst.at(x, y, c), std::max<int>(src.at(x, y, c), 1)) << x << "," << y;
}

// A steep fall-off far from the centre underflows the table's power to 0;
// 1 / F was infinite and 0 x infinity turned a tinted-out channel into NaN
// (stored as 0). F is held to one level, so the channel keeps its share.
TEST_F(GeometryLens, VignetteFalloffNeverReachesZero)
{
    // The flat strip makes the distance large: with roundness 0, x is scaled by 32 / 4 = 8, so the
    // left edge lies 4 units from the centre. The pure green tint removes red completely there.
    CPicture src(32, 4);
    src.fill([](int, int, int c) { return uint16_t(c == 0 ? 30000 : (c == 1 ? 100 : 0)); });
    for (const bool full : {false, true}) {
        setVignette(&m_params, {0.6f, 1.0f, 0.0f, 0.5f, 0.5f, 0.0f, 1.0f, 0.0f});
        const CPicture dst = runTask("MP_calcPixelVignette", src, 5, full);
        // x = 0: X = -4, E = 4.31, D / E = 0.373, 0.373^108 underflows.
        double in[3] = {30000.0, 100.0, 1.0};
        // Blue's 1 is black as the reduced task raises it. The full task does no such lifting, so
        // it goes back to 0 while the other two channels are scaled to 0..1.
        if (full)
            for (double &c : in)
                c = c == 1.0 ? 0.0 : c / 65535.0;
        double out[3];
        vignetteModel({0.6f, 1.0f, 0.0f, 0.5f, 0.5f, 0.0f, 1.0f, 0.0f}, 32, 4, 0, 1, in, out);
        const int red = storeLevel(full ? out[0] * 65535.0 : out[0]);
        // Checks the model itself, so that two zeros cannot agree by accident. Here s = 0.39 and k
        // = 0.883, and the tinted part is 0, which leaves red 30000 x 0.117, about 3504.
        EXPECT_GT(red, 3000) << (full ? "full" : "reduced");
        EXPECT_NEAR(dst.at(0, 1, 0), red, 2) << (full ? "full" : "reduced");
    }
}

// --- Border -------------------------------------------------------------------------

TEST_F(GeometryLens, HardBorderHasTheSameWidthOnAllFourSides)
{
    struct Case { int w, h; float width; int band; };
    // band = pixels v with (v + 1) < (0.32 p + 0.001) max(W, H).
    const Case cases[] = {{32, 24, 0.25f, 2}, {24, 32, 0.25f, 2}, {31, 23, 0.5f, 4}, {20, 20, 0.0f, 0}};
    for (const Case &k : cases) {
        CPicture src(k.w, k.h);
        // Values run from 1000 to below 6000 and so never equal a frame level of 65535, 32767 or
        // 0. A band one pixel too wide or too narrow cannot go unnoticed.
        src.fill([](int x, int y, int c) { return uint16_t(1000 + 37 * x + 91 * y + 500 * c); });
        SetOperatorDefaults(&m_params, 3);
        m_params.p[0][0] = 0.0f; // softness 0: a hard edge
        m_params.p[1][0] = k.width;
        m_params.p[2][2] = 1.0f;
        m_params.p[2][3] = 0.5f;
        m_params.p[2][4] = 0.0f;
        const CPicture dst = run("MP_calcPixelBorder", src);
        for (int y = 0; y < k.h; ++y)
            for (int x = 0; x < k.w; ++x) {
                const int d = std::min({x, y, k.w - 1 - x, k.h - 1 - y});
                const bool band = d < k.band;
                for (int c = 0; c < 3; ++c) {
                    // The middle level is 0.5 x 65535 = 32767.5 with its fraction dropped.
                    const int frame[3] = {65535, 32767, 0};
                    ASSERT_EQ(dst.at(x, y, c), band ? frame[c] : src.at(x, y, c))
                        << k.w << "x" << k.h << " at " << x << "," << y;
                }
            }
    }
}

TEST_F(GeometryLens, SoftBorderFollowsItsFormula)
{
    const CPicture src = scene(32, 24);
    for (const bool full : {false, true}) {
        SetOperatorDefaults(&m_params, 3);
        m_params.p[0][0] = 0.8f;
        m_params.p[1][0] = 0.2f;
        m_params.p[2][2] = 0.2f;
        m_params.p[2][3] = 0.9f;
        m_params.p[2][4] = 0.4f;
        const CPicture dst = runTask("MP_calcPixelBorder", src, 3, full);
        const double e = 0.25 * 0.8 + 0.1;
        const double b = 0.32 * 0.2 + 0.001;
        const double colour[3] = {0.2f, 0.9f, 0.4f};
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x) {
                // Folds the picture onto one quarter, so the model demands the same result on
                // opposite sides.
                const int nx = std::min(x, 31 - x);
                const int ny = std::min(y, 23 - y);
                // With the fold this equals (nx + 1) / 32 - b. As b is 0.065, columns 0 and 1 come
                // out negative and are pure frame; column 2 gives 0.029 and starts the blend. The
                // rows work alike, with b scaled by 32 / 24 to keep the frame equally wide in
                // pixels.
                const double bx = 0.5 - std::fabs((31.0 - nx) / 32.0 - 0.5) - b * 24.0 / 24.0;
                const double by = 0.5 - std::fabs((23.0 - ny) / 24.0 - 0.5) - b * 32.0 / 24.0;
                for (int c = 0; c < 3; ++c) {
                    const double v = full ? src.at(x, y, c) / 65535.0 : src.at(x, y, c);
                    const double frame = full ? colour[c] : colour[c] * 65535.0;
                    double r = frame;
                    // Outside this range the pixel keeps the plain frame colour, which also keeps
                    // negative bases away from the fractional power.
                    if (bx >= 0.0 && bx <= 1.0 && by >= 0.0 && by <= 1.0) {
                        // Only the horizontal term is cut to a table step; the vertical one enters
                        // the power unrounded.
                        const double u = std::pow(by, e) + std::pow(std::floor(65535.0 * bx) / 65535.0, e);
                        // The eighth power keeps the frame strong near the corners. At nx = ny = 2
                        // the sum u is about 0.72 and L only 0.07, while in the middle u passes 1
                        // and the picture shows unchanged.
                        const double L = u > 1.0 ? 1.0 : std::pow(u, 8.0);
                        r = v * L + frame * (1.0 - L);
                    }
                    ASSERT_NEAR(dst.at(x, y, c), storeLevel(full ? r * 65535.0 : r), 2) << x << "," << y;
                }
            }
    }
}

// --- Centre light ---------------------------------------------------------------------

TEST_F(GeometryLens, CentreLightFollowsItsFormula)
{
    const CPicture src = scene(32, 24);
    struct Case { float lift, drop, q, cx, cy; };
    // The last case makes c and d both 0, so the exponent is 1 everywhere and the picture must
    // come back unchanged.
    const Case cases[] = {{0.8f, 0.3f, 0.4f, 0.5f, 0.5f}, {0.2f, 0.9f, 1.0f, 0.3f, 0.6f}, {0.5f, 0.5f, 0.0f, 0.5f, 0.5f}};
    for (const Case &k : cases) {
        for (const bool full : {false, true}) {
            SetOperatorDefaults(&m_params, 4);
            m_params.p[0][0] = k.lift;
            m_params.p[1][0] = k.drop;
            m_params.p[2][0] = k.q;
            m_params.p[3][0] = k.cx;
            m_params.p[3][1] = k.cy;
            const CPicture dst = runTask("MP_calcPixelCenterLight", src, 4, full);
            const double c = 2.0 * k.lift - 1.0;
            const double d = 1.0 - 2.0 * k.drop;
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 32; ++x) {
                    const double X = (x / 32.0 - k.cx) * (k.q + (1.0 - k.q) * 32.0 / 24.0);
                    const double Y = (y / 24.0 - k.cy) * (k.q + (1.0 - k.q) * 24.0 / 24.0);
                    const double A = 1.5 - 2.0 * std::sqrt(X * X + Y * Y);
                    // Both branches give exponent 1 at A = 0.5, half a unit from the centre, so
                    // there is no visible seam. In the first case the exponent is 0.4 at the
                    // centre, which brightens, and climbs to 1.4 cubed = 2.74 far outside, which
                    // darkens.
                    const double p = A > 0.5 ? 1.0 - std::clamp(A - 0.5, 0.0, 1.0) * c
                                             : std::pow(1.0 + std::clamp(0.5 - A, 0.0, 1.0) * d, 3.0);
                    for (int ch = 0; ch < 3; ++ch) {
                        const double v = std::pow(src.at(x, y, ch) / 65535.0, p);
                        ASSERT_NEAR(dst.at(x, y, ch), storeLevel(65535.0 * v), 2) << x << "," << y;
                    }
                }
        }
    }
}

// --- Lens correction and chromatic shift -------------------------------------------------

void setLens(MP_Params *p, float v, float cx, float cy)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = v;
    p->p[1][0] = cx;
    p->p[1][1] = cy;
}

TEST_F(GeometryLens, LensAtHalfReproducesThePictureExactly)
{
    const CPicture src = NoisePicture(32, 24, 11);
    for (const bool full : {false, true}) {
        // At 0.5 the model's a is 0, so L and g are both 1 and each pixel samples itself. The
        // off-centre position must then have no effect, and on noise even a small shift would
        // show.
        setLens(&m_params, 0.5f, 0.2f, 0.9f);
        const CPicture dst = runTask("MP_calcPixelLensCorrection", src, 2, full);
        if (full) // through the float conversion
            EXPECT_LE(MaxDifference(dst, src), 1);
        else
            EXPECT_TRUE(dst == src); // the last row and column included
    }
}

TEST_F(GeometryLens, LensFollowsItsInverseMapping)
{
    // Smooth, so that a sample weight one 16,384th apart moves it by far
    // less than a level.
    const CPicture src = scene(32, 24);
    struct Case { float v, cx, cy; };
    const Case cases[] = {{0.3f, 0.5f, 0.5f}, {0.8f, 0.4f, 0.6f}, {0.0f, 0.5f, 0.5f}, {1.0f, 0.7f, 0.2f}};
    for (const Case &k : cases) {
        setLens(&m_params, k.v, k.cx, k.cy);
        const CPicture dst = run("MP_calcPixelLensCorrection", src);
        const double a = 2.0 * std::fabs(k.v - 0.5);
        // The eighth root makes small settings act strongly: v = 0.3 gives a = 0.4 and already a
        // depth of about 8.5. F ends at 0.5 for a = 1, so dividing by it is always possible.
        const double depth = 9.5 * std::pow(a, 0.125);
        const double F = 10.0 - depth;
        const double z = 1.0 / (0.4 * a * a * a * a + 1.0);
        // Works against L to limit the change of scale: at the extremes it is 1 / 1.4 = 0.71 for v
        // = 0 and 1.4 for v = 1.
        const double g = k.v > 0.5 ? 1.0 / z : z;
        int black = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x) {
                // Both distances are in units of the picture height, so equal pixel distances
                // count equally in x and y.
                const double rx = 32.0 / 24.0 * (x / 32.0 - k.cx);
                const double ry = (y / 24.0 - k.cy);
                const double rho2 = rx * rx + ry * ry;
                const double L = k.v > 0.5 ? F / std::sqrt(rho2 + F * F)
                                           : (k.v < 0.5 ? std::sqrt(rho2 + F * F) / F : 1.0);
                // The chosen centre only sets where the distortion is measured from; the scaling
                // itself is always about the picture's middle (16, 12). At v = 0 the top left
                // pixel has L = 1.94 and L x g = 1.39, so it samples at x = -6.2 and turns black.
                const double sx = (x - 16.0) * L * g + 16.0;
                const double sy = (y - 12.0) * L * g + 12.0;
                // Positions within a hair of the edge may fall either way.
                const double margin = 1e-4;
                const bool inside = sx >= margin && sx <= 31.0 - margin && sy >= margin && sy <= 23.0 - margin;
                const bool outside = sx < -margin || sx > 31.0 + margin || sy < -margin || sy > 23.0 + margin;
                for (int c = 0; c < 3; ++c) {
                    if (inside) {
                        ASSERT_NEAR(dst.at(x, y, c), Bilinear14(src, sx, sy, c), 2) << k.v << " at " << x << "," << y;
                    } else if (outside) {
                        ASSERT_EQ(dst.at(x, y, c), 0) << k.v << " at " << x << "," << y;
                    }
                }
                // Counts the pixels the model puts outside, which proves that the black branch
                // above was really exercised.
                black += outside ? 1 : 0;
            }
        if (k.v == 0.0f) {
            EXPECT_GT(black, 0) << "the strongest setting leaves black corners";
        }
    }
}

TEST_F(GeometryLens, NonFiniteCentresCountAsOutside)
{
    const CPicture src = PhotoLikePicture(16, 9);
    for (const float bad : {std::numeric_limits<float>::quiet_NaN()}) {
        setLens(&m_params, 0.3f, bad, 0.5f);
        EXPECT_TRUE(run("MP_calcPixelLensCorrection", src) == CPicture(16, 9)) << bad;
        // Here the centre's y is bad, while the lens run above had a bad x, so between them both
        // coordinates are covered.
        SetOperatorDefaults(&m_params, 5);
        m_params.p[0][0] = 0.4f;
        m_params.p[4][0] = 0.5f;
        m_params.p[4][1] = bad;
        EXPECT_TRUE(run("MP_calcPixelChromaticMove", src) == CPicture(16, 9)) << bad;
    }
}

void setShift(MP_Params *p, float strength, float r, float g, float b, float cx, float cy)
{
    SetOperatorDefaults(p, 5);
    p->p[0][0] = strength;
    p->p[1][0] = r;
    p->p[2][0] = g;
    p->p[3][0] = b;
    p->p[4][0] = cx;
    p->p[4][1] = cy;
}

TEST_F(GeometryLens, ChromaticShiftSamplesEachChannelAtItsOwnPosition)
{
    const CPicture src = scene(32, 24);
    struct Case { float strength, r, g, b, cx, cy; };
    const Case cases[] = {{0.4f, 0.8f, 0.5f, 0.2f, 0.5f, 0.5f}, {1.0f, 0.0f, 1.0f, 0.3f, 0.2f, 0.7f},
                          {0.0f, 0.3f, 0.3f, 0.3f, 0.5f, 0.5f}};
    for (const Case &k : cases) {
        setShift(&m_params, k.strength, k.r, k.g, k.b, k.cx, k.cy);
        const CPicture dst = run("MP_calcPixelChromaticMove", src);
        // The added 0.001 keeps r above 0 at strength 0, where it is about 0.42, so the offsets
        // can be divided by it.
        const double r = std::pow(k.strength + 0.001, 0.125);
        const double offsets[3] = {0.25 * k.r / r, 0.25 * k.g / r, 0.25 * k.b / r};
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x) {
                const double rx = 32.0 / 24.0 * (x / 32.0 - k.cx);
                const double ry = (y / 24.0 - k.cy);
                const double rho2 = rx * rx + ry * ry;
                for (int c = 0; c < 3; ++c) {
                    // A larger offset raises D and brings f closer to 1, so that channel is
                    // sampled farther from the middle than the others. This difference is the
                    // colour fringe.
                    const double D = offsets[c] + 10.0 - 8.0 * r;
                    // Never above 1, so positions only move towards the middle and stay inside the
                    // picture. That is why this test, unlike the lens test, needs no black case.
                    const double f = D / std::sqrt(D * D + rho2);
                    const double sx = (x - 16.0) * f + 16.0;
                    const double sy = (y - 12.0) * f + 12.0;
                    ASSERT_NEAR(dst.at(x, y, c), Bilinear14(src, sx, sy, c), 2) << x << "," << y << " c" << c;
                }
            }
    }
}

TEST_F(GeometryLens, ChromaticShiftWithEqualOffsetsLeavesGreyGrey)
{
    CPicture src(32, 24);
    // The largest value is 21700 + 43700 = 65400, so the ramp never wraps around in 16 bits.
    src.fill([](int x, int y, int) { return uint16_t(700 * x + 1900 * y); });
    setShift(&m_params, 0.7f, 0.6f, 0.6f, 0.6f, 0.3f, 0.4f);
    const CPicture dst = run("MP_calcPixelChromaticMove", src);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) {
            // Equal offsets give all three channels the same position and weights, so the
            // comparison can be exact.
            ASSERT_EQ(dst.at(x, y, 0), dst.at(x, y, 1)) << x << "," << y;
            ASSERT_EQ(dst.at(x, y, 1), dst.at(x, y, 2)) << x << "," << y;
        }
}

// With the centre on the last column the pixel there samples itself at
// sx = W - 1: the right neighbour is the clamped last column.
TEST_F(GeometryLens, ChromaticShiftAtTheLastColumnReadsTheLastColumn)
{
    const CPicture src = NoisePicture(32, 24, 5);
    // At pixel (31, 10) the distance to the centre is 0, so f is 1 for every channel whatever its
    // offset. Three different offsets must therefore all return the source value.
    setShift(&m_params, 0.5f, 0.2f, 0.6f, 1.0f, 31.0f / 32.0f, 10.0f / 24.0f);
    const CPicture dst = run("MP_calcPixelChromaticMove", src);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(dst.at(31, 10, c), src.at(31, 10, c));
}

// --- Cancel -------------------------------------------------------------------------------

void cancelOnFirstMessage(int, float) { MP_UI_SetIsCalculatingCancelRequest(1); }

// A cancel request that arrives while the main pass runs: the operators that
// work in a scratch picture leave their destination as it was (its final copy
// would bring in a half-written scratch) and report the cancel.
TEST_F(GeometryLens, CancelDuringTheRunSkipsTheFinalCopy)
{
    struct Case { const char *kernel; int layerRow; };
    const Case cases[] = {{"MP_calcPixelLensCorrection", 2}, {"MP_calcPixelChromaticMove", 5},
                          {"MP_calcPixelChromaticAberration", 2}, {"MP_calcPixelLightPaint", 5}};
    // A single thread works through the blocks in turn, so the request comes while most of the
    // picture is still to be done.
    MP_UI_SetIdealThreadCount(1); // 11 blocks, a message after the first
    const CPicture src = scene(8, 700);
    for (const Case &k : cases) {
        OperatorEntry(k.kernel).active(&m_params);
        // The levels 1, 2 and 3 do not occur in the scene, whose values are either 0 or above
        // 13000, so a copied result could not pass for the untouched destination.
        const CPicture before = FlatPicture(8, 700, 1, 2, 3);
        CPicture dst = before;
        MP_SetProgressSink(cancelOnFirstMessage);
        // Called directly instead of through run, because the test needs its own prefilled
        // destination and the result code.
        const int result = MP_UI_executeKernel(k.kernel, 8, 700, src.data(), dst.data(), 6, 6, &m_params, 0, 0.0f, 1.0f);
        // Request and sink are cleared before the checks, so the next kernel starts without a
        // pending cancel.
        MP_UI_SetIsCalculatingCancelRequest(0);
        MP_SetProgressSink(nullptr);
        EXPECT_EQ(result, MP_RESULT_CANCELLED) << k.kernel;
        EXPECT_TRUE(dst == before) << k.kernel;
    }
}

} // namespace
