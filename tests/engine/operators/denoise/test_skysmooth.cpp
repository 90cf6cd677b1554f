// Denoise: sky and colour smoothing, noise recovery.
// Sky and colour smoothing: the main passes against a double-precision
// reference on small pictures, the tables, and the decided edge cases.
#include "engine/core/MP_calc.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "tests/support/enginestart.h"
#include "tests/support/operatorkit.h"
#include "tests/support/windowreference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using namespace testsupport;
using namespace windowreference;

constexpr const char *kSky = "MP_calcPixelSkySmooth";
constexpr const char *kColour = "MP_calcPixelColorSmooth";

// The smoothed picture in double precision. third: the neutral sky task's
// colour-tone index (3 - d) x 21845. opacity: the normal blend's opacity.
CPicture reference(const MP_Params &p, const CPicture &src, bool panorama, bool third, double opacity)
{
    const SRadius k = standardRadius(p);
    const double e = (p.p[1][0] * 0.999 + 0.001) * 2.0;
    double t[3] = {p.p[2][2] + 0.001, p.p[2][3] + 0.001, p.p[2][4] + 0.001};
    const double tl = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
    for (double &v : t)
        v /= tl;
    CPicture out(src.width, src.height);
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) {
            const int yc = lumOf(p, src, x, y);
            double sw = 0, sx = 0, s[3] = {0, 0, 0};
            const int n = forWindow(p, x, y, src.width, src.height, k, panorama, [&](int dx, int dy, int col) {
                const int d = std::abs(lumOf(p, src, col, y + dy) - yc);
                const double w = kernelWeight(dx, dy, k.norm) / (d / 65535.0 + 0.05);
                sw += w;
                sx += w * std::pow(d / 65535.0, e);
                for (int c = 0; c < 3; ++c)
                    s[c] += w * src.at(col, y + dy, c);
            });
            double c0[3];
            for (int c = 0; c < 3; ++c)
                c0[c] = src.at(x, y, c) / 65535.0;
            double res[3] = {c0[0], c0[1], c0[2]};
            if (n > 0) {
                const double K = sx / sw;
                double u[3] = {s[0] + 0.001, s[1] + 0.001, s[2] + 0.001};
                const double ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
                const double diff = std::fabs(t[0] - u[0] / ul) + std::fabs(t[1] - u[1] / ul)
                    + std::fabs(t[2] - u[2] / ul);
                const double index = std::floor(third ? (3.0 - diff) * 21845.0 : (1.0 - 0.33333 * diff) * 65535.0);
                const double Q = std::pow(std::clamp(index, 0.0, 65535.0) / 65535.0, 24.0);
                for (int c = 0; c < 3; ++c) {
                    const double c3 = c0[c] * (1 - Q) + (c0[c] * K + (1 - K) * s[c] / sw / 65535.0) * Q;
                    res[c] = c0[c] + (std::clamp(c3, 0.0, 1.0) - c0[c]) * opacity;
                }
            }
            for (int c = 0; c < 3; ++c)
                out.at(x, y, c) = static_cast<uint16_t>(std::clamp(res[c] * 65535.0, 0.0, 65535.0));
        }
    return out;
}

// Grey noise around 30000: every window's mean colour points along the
// diagonal.
CPicture greyNoise(int w, int h)
{
    CPicture picture(w, h);
    unsigned state = 12345;
    picture.fill([&](int, int, int) {
        state = state * 1103515245u + 12345u;
        return static_cast<uint16_t>(28000 + (state >> 16) % 4000);
    });
    return picture;
}

class SkySmooth : public COperatorTest
{
protected:
    void settings(float radius, float smoothness, float r, float g, float b, float opacity)
    {
        SetOperatorDefaults(&m_params, 3);
        m_params.p[0][0] = radius;
        m_params.p[1][0] = smoothness;
        m_params.p[2][2] = r;
        m_params.p[2][3] = g;
        m_params.p[2][4] = b;
        m_params.p[3][1] = opacity;
    }
};

struct SSkyCase
{
    const char *kernel;
    int width;
    int height;
    float radius;
    float smoothness;
    float opacity; // 100: the neutral task
    int loopstep;
    bool panorama;
};

TEST_F(SkySmooth, MainPassesMatchTheReference)
{
    const SSkyCase cases[] = {
        {kSky, 32, 24, 0.01f, 0.5f, 100.0f, 1, false},    // split task, radius 5
        {kSky, 32, 24, 0.01f, 0.5f, 99.0f, 1, false},     // full task
        {kColour, 32, 24, 0.01f, 0.5f, 100.0f, 1, false}, // the other split constant
        {kColour, 32, 24, 0.02f, 0.0f, 100.0f, 1, true},  // panorama, smoothness 0
        {kSky, 32, 24, 0.02f, 1.0f, 99.0f, 1, true},      // panorama, full task
        {kSky, 20, 9, 0.05f, 0.7f, 100.0f, 1, false},     // window beyond the picture, step 2
        {kColour, 17, 13, 0.004f, 0.5f, 99.0f, 3, false}, // radius forced to 1 on step 3: empty windows
        {kSky, 17, 13, 0.004f, 0.5f, 100.0f, 3, true},    // the same in panorama mode
        {kSky, 1, 7, 0.01f, 0.5f, 100.0f, 1, false},      // one column
        {kColour, 9, 1, 0.01f, 0.5f, 99.0f, 1, false},    // one row
        {kSky, 2000, 6, 0.05f, 0.7f, 100.0f, 1, false},   // interior walked in several column strips
        {kColour, 2000, 6, 0.05f, 0.5f, 99.0f, 1, false}, // the same through the full task
    };
    for (const SSkyCase &c : cases) {
        SCOPED_TRACE(std::string(c.kernel) + " " + std::to_string(c.width) + "x" + std::to_string(c.height)
                     + " radius " + std::to_string(c.radius) + " opacity " + std::to_string(c.opacity)
                     + (c.panorama ? " panorama" : ""));
        MP_UI_SetPanoramaMode(c.panorama ? 1 : 0);
        // Greyish blue noise around the target direction, and a darker edge.
        CPicture src = PhotoLikePicture(c.width, c.height);
        settings(c.radius, c.smoothness, 0.45f, 0.5f, 0.6f, c.opacity);
        m_params.loopstep = c.loopstep;
        const CPicture dst = run(c.kernel, src);
        const bool third = c.opacity >= 100.0f && std::string(c.kernel) == kSky;
        const CPicture ref = reference(m_params, src, c.panorama, third, c.opacity * 0.01);
        EXPECT_LE(MaxDifference(dst, ref), 2);
        // Windows of the picture that move: the operator must have smoothed.
        if (c.width >= 9 && c.loopstep == 1) {
            EXPECT_GT(MaxDifference(dst, src), 2);
        }
    }
}

TEST_F(SkySmooth, TablesAfterARun)
{
    settings(0.01f, 0.25f, 0.5f, 0.5f, 0.5f, 100.0f);
    run(kSky, PhotoLikePicture(8, 6));
    const float e = (0.25f * 0.999f + 0.001f) * 2.0f;
    for (int i : {1, 2, 100, 32768, 65534, 65535}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(MP_temp_table[65536 + i], MP_temp_table[65536 - i]);
        EXPECT_NEAR(MP_temp_table[65536 + i], std::pow(i / 65535.0, e), 1e-6);
        EXPECT_EQ(MP_temp4_table[65536 + i], MP_temp4_table[65536 - i]);
        EXPECT_NEAR(MP_temp4_table[65536 + i], 1.0 / (i / 65535.0 + 0.05), 1e-4);
        EXPECT_NEAR(MP_temp2_table[i], std::pow(i / 65535.0, 24.0), 1e-7);
    }
    EXPECT_EQ(MP_temp_table[65536], 0.0f);
    EXPECT_FLOAT_EQ(MP_temp4_table[65536], 20.0f);
    EXPECT_NEAR(MP_temp2_table[65535], 1.0f, 1e-6f);
    // A component difference sum of 1 leaves (2/3)^24 of the smoothing.
    EXPECT_NEAR(MP_temp2_table[static_cast<int>((1.0f - 0.33333f) * 65535.0f)], std::pow(2.0 / 3.0, 24.0), 1e-7);
}

struct SToneCase
{
    const char *name;
    float r, g, b;   // target colour
    int smallest;    // least largest change the run must make
    int largest;     // most it may make
};

TEST_F(SkySmooth, TargetColourDecidesWhereItSmooths)
{
    const CPicture src = greyNoise(24, 16);
    const SToneCase cases[] = {
        {"grey target smooths", 1.0f, 1.0f, 1.0f, 1000, 65535},
        {"red target leaves it", 1.0f, 0.0f, 0.0f, 0, 1},
        {"black target is the diagonal", 0.0f, 0.0f, 0.0f, 1000, 65535},
    };
    for (const char *kernel : {kSky, kColour})
        for (const SToneCase &c : cases) {
            SCOPED_TRACE(std::string(kernel) + ": " + c.name);
            settings(0.01f, 0.5f, c.r, c.g, c.b, 100.0f);
            const int change = MaxDifference(run(kernel, src), src);
            EXPECT_GE(change, c.smallest);
            EXPECT_LE(change, c.largest);
        }
}

TEST_F(SkySmooth, EqualLuminanceOnTargetBecomesTheMean)
{
    // Two colours of one direction and one luminance are the same colour, so
    // take a colour flat in luminance with two tints close to grey: every
    // share is 0 (K = 0) and the pixel moves to its window's mean.
    CPicture src(12, 10);
    src.fill([](int x, int y, int c) {
        const bool odd = (x + y) % 2 != 0;
        const uint16_t a[3] = {30100, 30000, 29900};
        const uint16_t b[3] = {29900, 30000, 30100};
        return odd ? a[c] : b[c];
    });
    settings(0.004f, 0.5f, 1.0f, 1.0f, 1.0f, 100.0f);
    m_params.lumr = m_params.lumg = m_params.lumb = 1.0f / 3.0f;
    const CPicture dst = run(kColour, src);
    // The 3 x 3 mean of a checker is about halfway: within 60 levels of 30000.
    for (int y = 1; y < 9; ++y)
        for (int x = 1; x < 11; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(dst.at(x, y, c), 30000, 60) << x << "," << y;
}

TEST_F(SkySmooth, FullTasksOfBothNamesAgreeAndSplitTasksDifferByOneIndex)
{
    const CPicture src = PhotoLikePicture(32, 24);
    for (float opacity : {99.0f, 100.0f}) {
        settings(0.02f, 0.3f, 0.45f, 0.5f, 0.6f, opacity);
        const CPicture sky = run(kSky, src);
        settings(0.02f, 0.3f, 0.45f, 0.5f, 0.6f, opacity);
        const CPicture colour = run(kColour, src);
        if (opacity < 100.0f)
            EXPECT_TRUE(sky == colour);
        else
            EXPECT_LE(MaxDifference(sky, colour), 24); // one index step of (i/65535)^24
    }
}

struct SEmptyWindowCase
{
    const char *kernel;
    float opacity;
};

TEST_F(SkySmooth, WindowsWithoutSamplesKeepThePixel)
{
    // Loopstep 3 and a kernel size of 1: the radius is forced to 1 on a step
    // of 3, which leaves the first row without samples (in panorama mode the
    // window starts at the first row instead and is never empty).
    const SEmptyWindowCase cases[] = {
        {kSky, 100.0f}, {kSky, 99.0f}, {kColour, 100.0f}, {kColour, 50.0f},
    };
    CPicture src(8, 6);
    src.fill([](int x, int y, int c) { return static_cast<uint16_t>(20000 + 1500 * x + 700 * y + 3000 * c); });
    for (const SEmptyWindowCase &c : cases) {
        SCOPED_TRACE(std::string(c.kernel) + " opacity " + std::to_string(c.opacity));
        settings(0.004f, 0.5f, 0.5f, 0.5f, 0.5f, c.opacity);
        m_params.loopstep = 3;
        const CPicture dst = run(c.kernel, src);
        for (int x = 0; x < src.width; ++x)
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_LE(std::abs(dst.at(x, 0, ch) - src.at(x, 0, ch)), 1) << "column " << x;
    }
}

TEST_F(SkySmooth, RadiusBeyondTheWeightTableIsLimited)
{
    const CPicture src = PhotoLikePicture(24, 16);
    for (float radius : {1.0f, 3.0f, 1.0e6f}) {
        SCOPED_TRACE(radius);
        settings(radius, 0.5f, 0.5f, 0.5f, 0.5f, 99.0f);
        const CPicture dst = run(kSky, src);
        // Weights of a sane kernel: a smoothed picture, never a black pixel.
        for (int y = 0; y < src.height; ++y)
            for (int x = 0; x < src.width; ++x)
                EXPECT_GT(dst.at(x, y, 0) + dst.at(x, y, 1) + dst.at(x, y, 2), 0);
    }
}

struct SRefusalCase
{
    const char *what;
    size_t bytesPerPixel; // the request refused: width x height x this
};

size_t g_refusedBytes = 0;

TEST_F(SkySmooth, RefusedBufferLeavesTheDestination)
{
    const SRefusalCase cases[] = {{"luminance picture with the channel planes", 8}, {"scratch picture", 6}};
    const CPicture src = PhotoLikePicture(16, 8);
    for (const char *kernel : {kSky, kColour})
        for (const SRefusalCase &c : cases) {
            SCOPED_TRACE(std::string(kernel) + ": " + c.what);
            settings(0.02f, 0.5f, 0.5f, 0.5f, 0.5f, 100.0f);
            CPicture dst = FlatPicture(16, 8, 1, 2, 3);
            MP_ClearBuffer();
            g_refusedBytes = 16 * 8 * c.bytesPerPixel;
            MP_SetAllocationRefusal([](size_t bytes) { return bytes == g_refusedBytes; });
            EXPECT_EQ(RunOperator(kernel, src, dst, m_params), -1);
            MP_SetAllocationRefusal(nullptr);
            EXPECT_TRUE(dst == FlatPicture(16, 8, 1, 2, 3));
        }
}

} // namespace
