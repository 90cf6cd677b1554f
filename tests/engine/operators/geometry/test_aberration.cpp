// Chromatic aberration correction against a double-precision model of its
// window: spatial weights by the engine's table index (norm 65535 / r^2),
// the bilateral factor with its negative side one step apart, clipped rows
// and clipped or wrapped columns.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_start.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace testsupport;

// Runs the kernel named here on small synthetic pictures and compares the 16-bit results with a
// direct double-precision computation of the same window. A picture goes through run, which leaves
// the row half widths in m_params.lx; the model then reads them, so the run has to come first.
// Panorama mode is engine-wide state outside the record, so a test that turns it on sets it back
// to 0.
constexpr const char *kKernel = "MP_calcPixelChromaticAberration";

class GeometryAberration : public COperatorTest
{
protected:
    static void SetUpTestSuite() { MP_UI_Init("", MP_UI_GetIdealThreadCount()); }
};

// Colour fringes along an edge whose luminance stays alike.
CPicture fringes(int w, int h)
{
    CPicture picture(w, h);
    // The shift moves the colour by thousands but the luminance by little: 0.299 * 9000 - 0.587 *
    // 4000 - 0.114 * 2000 is about 115. For the sizes used here the base stays below 50000, so the
    // unclamped column at w / 2 fits in 16 bits.
    picture.fill([w](int x, int y, int c) {
        const int base = 20000 + 700 * x + 300 * y;
        if ((x + 2 * y) % 7 == 0) {
            const int shift[3] = {9000, -4000, -2000};
            return static_cast<uint16_t>(std::clamp(base + shift[c], 0, 65535));
        }
        return static_cast<uint16_t>(base + (x == w / 2 ? 5000 * c : 0));
    });
    return picture;
}

int luminance(const CPicture &p, int x, int y)
{
    // The weights truncate to 4898, 9617 and 1867, which sum to 16382 and not 16384, so a grey of
    // 30000 has luminance 29996. The largest sum stays below 2^31.
    const int wr = static_cast<int>(16384.0f * 0.299f);
    const int wg = static_cast<int>(16384.0f * 0.587f);
    const int wb = static_cast<int>(16384.0f * 0.114f);
    return (wr * p.at(x, y, 0) + wg * p.at(x, y, 1) + wb * p.at(x, y, 2)) >> 14;
}

// A difference of -1 weighs the same as 0, namely 1 / 0.05 = 20, while +1 already weighs slightly
// less.
double rangeFactor(int d) { return d >= 0 ? 1.0 / (d / 65535.0 + 0.05) : 1.0 / ((-d - 1) / 65535.0 + 0.05); }

// The model of the reduced task; lx are the row half-widths the run used.
CPicture model(const CPicture &src, const MP_Params &record, int r, double k, bool panorama)
{
    const int W = src.width;
    const int H = src.height;
    const float norm = 65535.0f / (static_cast<float>(r) * static_cast<float>(r));
    CPicture out(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int Lc = luminance(src, x, y);
            double sum = 0.0;
            double total = 0.0;
            for (int dy = std::max(-r, -y); dy <= std::min(r, H - 1 - y); ++dy) {
                const int h = record.lx[500 + dy];
                for (int dx = -h; dx <= h; ++dx) {
                    int nx = x + dx;
                    // The remainder of a negative column is negative in C++, hence the second
                    // step: with W = 3, column -13 gives -1, then 2. A wide window visits the same
                    // column several times, and each visit counts.
                    if (panorama)
                        nx = ((nx % W) + W) % W;
                    else if (nx < 0 || nx >= W)
                        continue;
                    // With r = 3 a direct neighbour gets index 7281 and weight exp(-0.111), about
                    // 0.89. Samples beyond r stop at the last index, weight exp(-1).
                    const int index = std::min(65535, static_cast<int>(static_cast<float>(dx * dx + dy * dy) * norm));
                    const double w = std::exp(-index / 65535.0) * rangeFactor(luminance(src, nx, y + dy) - Lc);
                    double d = 0.0;
                    for (int c = 0; c < 3; ++c)
                        d += std::abs(src.at(x, y, c) - src.at(nx, y + dy, c));
                    sum += d * w;
                    total += w;
                }
            }
            // The centre sample alone adds weight 20, so total is not zero. A mean channel
            // difference up to 0.02 of full scale changes nothing; above that the blend towards
            // grey grows by k and stops at 1.
            const double a = std::clamp((0.3333 / 65535.0 * sum / total - 0.02) * k, 0.0, 1.0);
            for (int c = 0; c < 3; ++c)
                out.at(x, y, c) = static_cast<uint16_t>(std::min(65535.0, src.at(x, y, c) * (1.0 - a) + Lc * a));
        }
    return out;
}

// The defaults are loaded first, so further changes to the record belong after this call.
void setAberration(MP_Params *p, float radius, float strength)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = radius;
    p->p[1][0] = strength;
}

TEST_F(GeometryAberration, WindowFollowsTheModel)
{
    // Radii at the default calculation quality 0.5: r = trunc(15 p[0][0]).
    struct Case { int w, h; float radius, strength; int r; bool panorama; };
    const Case cases[] = {
        {32, 24, 0.2f, 0.5f, 3, false},
        {32, 24, 0.6f, 0.8f, 9, false},
        {32, 24, 0.4f, 1.0f, 6, true},
        {3, 24, 1.0f, 0.7f, 15, true},  // a window far wider than the picture wraps by a true modulo
        {5, 7, 0.0f, 1.0f, 1, false},   // radius 0: r = 1, norm 65535
    };
    for (const Case &k : cases) {
        MP_UI_SetPanoramaMode(k.panorama ? 1 : 0);
        const CPicture src = fringes(k.w, k.h);
        setAberration(&m_params, k.radius, k.strength);
        const CPicture dst = run(kKernel, src);
        // The calculation quality scales every radius (unit_kernel_multiplier).
        const int r = std::max(1, static_cast<int>(30.0f * k.radius * m_params.unit_kernel_multiplier));
        // Guards the table of cases: another quality setting would test other radii than those
        // listed.
        EXPECT_EQ(r, k.r);
        const CPicture expected = model(src, m_params, r, 20.0 * k.strength, k.panorama);

        EXPECT_LE(MaxDifference(dst, expected), 1) << k.w << "x" << k.h << " radius " << k.radius;
        // A kernel that merely copied its input fails here.
        EXPECT_FALSE(dst == src) << k.w << "x" << k.h;
    }
    MP_UI_SetPanoramaMode(0);
}

TEST_F(GeometryAberration, FullTaskFollowsTheModelToo)
{
    const CPicture src = fringes(32, 24);
    setAberration(&m_params, 0.4f, 0.6f);
    m_params.p[3][0] = 3.0f; // a region shape of no list: active, weight 1
    const CPicture dst = run(kKernel, src);
    // Radius 6 is trunc(15 * 0.4) and 12 is 20 * 0.6.
    EXPECT_LE(MaxDifference(dst, model(src, m_params, 6, 12.0, false)), 2);
}

TEST_F(GeometryAberration, AColourPixelAmongEquallyBrightNeighboursTurnsGrey)
{
    CPicture src = FlatPicture(15, 11, 30000, 30000, 30000);
    src.at(7, 5, 0) = 50000;
    src.at(7, 5, 1) = 20000;
    src.at(7, 5, 2) = 25000;
    const int Lc = luminance(src, 7, 5);
    // The radius is trunc(1.5) = 1. Each neighbour differs by 35000 over the three channels, so
    // four of them at distance 1 give (0.10 - 0.02) * 20, about 1.6. That clamps to 1, and the
    // pixel becomes exactly its own luminance, 29535.
    setAberration(&m_params, 0.1f, 1.0f);
    const CPicture dst = run(kKernel, src);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(dst.at(7, 5, c), Lc);
    setAberration(&m_params, 0.1f, 0.0f);
    EXPECT_TRUE(run(kKernel, src) == src) << "strength 0 leaves every pixel";
}

} // namespace
