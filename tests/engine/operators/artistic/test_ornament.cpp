// Ornament, rain, stars and bubbles: the drawn structures against
// double-precision references of their formulas, their symmetries and
// wraps, and the seeds that make them repeatable.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_textures.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_taskparams.h"
#include "engine/operators/artistic/MP_calccl_artistic.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace testsupport;

// The engine's generator (a linear congruential one, 0..32767 per draw).
struct SDraws
{
    int state;
    int next() { return MP_RandomStep(&state); }
};

int wrap(int v, int n) { return ((v % n) + n) % n; }

class Ornament : public COperatorTest
{
protected:
    void set(float variation)
    {
        SetOperatorDefaults(&m_params, 8);
        m_params.p[0][0] = 0.2f;
        m_params.p[1][0] = 0.2f;
        m_params.p[2][0] = 0.7f;
        m_params.p[3][0] = 0.1f;
        m_params.p[4][0] = 0.6f;
        m_params.p[6][0] = variation;
        m_params.p[7][2] = 1.0f;
        m_params.p[7][3] = 1.0f;
        m_params.p[7][4] = 1.0f;
    }
};

// The variation slider reseeds int(10000 p) + 1 times from 0x87654321 (so 0
// still once), then six draws give the curve frequencies: the engine's seed
// after the run tells how often it was reseeded.
TEST_F(Ornament, VariationReseedsAtLeastOnceAndRepeats)
{
    const CPicture src = FlatPicture(24, 16, 0, 0, 0);
    for (const float variation : {0.0f, 0.0001f, 0.0003f}) {
        SDraws expected{static_cast<int>(0x87654321u)};
        const int reseeds = static_cast<int>(10000.0f * variation) + 1;
        for (int i = 0; i < reseeds; ++i) {
            const int a = expected.next();
            const int b = expected.next();
            expected.state = ((a & 0x7FFF) << 16) | (b & 0x7FFF);
        }
        for (int i = 0; i < 6; ++i)
            expected.next();
        set(variation);
        const CPicture first = run("MP_calcPixelOrnament", src);
        EXPECT_EQ(MP_UI_GetRandomSeed(), expected.state) << variation;
        MP_UI_SetRandomSeed(12345); // whatever ran before
        set(variation);
        EXPECT_TRUE(run("MP_calcPixelOrnament", src) == first) << variation;
        EXPECT_FALSE(first == src) << variation;
    }
}

// Every dot is mirrored to four places; on a square picture also to their
// transposed places, on another one only where the transposed place lies
// inside it, so a flat picture comes out mirror-symmetric either way and
// transpose-symmetric when square.
TEST_F(Ornament, DotsAreMirroredAndOnSquarePicturesTransposed)
{
    for (const auto &[w, h] : {std::pair{40, 40}, {48, 20}, {9, 31}}) {
        set(0.0f);
        const CPicture dst = run("MP_calcPixelOrnament", FlatPicture(w, h, 0, 0, 0));
        bool drawn = false;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int v = dst.at(x, y, 0);
                drawn = drawn || v > 0;
                ASSERT_EQ(v, dst.at(w - 1 - x, y, 0)) << w << "x" << h << " at " << x << "," << y;
                ASSERT_EQ(v, dst.at(x, h - 1 - y, 0)) << w << "x" << h << " at " << x << "," << y;
                if (w == h) {
                    ASSERT_EQ(v, dst.at(y, x, 0)) << x << "," << y;
                }
            }
        EXPECT_TRUE(drawn) << w << "x" << h;
    }
}

// One dot drawn by the drawing task on a picture wider than high: it goes
// to its own place and, where that lies inside the picture, to the
// transposed place (row and column swapped); a dot whose transposed place
// is outside draws nothing there. (The composite then reads each place's
// three mirror images too.)
TEST_F(Ornament, DotsAreTransposedOnlyWhereTheTransposedPlaceIsInside)
{
    constexpr int w = 48, h = 20;
    for (int i = 0; i < 65536; ++i)
        MP_itemp_table[i] = 65535 - i; // a dome down to 0 at the rim
    struct Case
    {
        float column; // on the top row
        bool transposed;
    };
    for (const Case &c : {Case{30.5f, false}, Case{10.5f, true}}) {
        std::vector<uint16_t> map(static_cast<size_t>(w) * h, 0);
        constexpr int dot = 1000; // the dot's index on the path
        std::vector<float> radius(dot + 1, 3.0f), amplitude(dot + 1, 1.0f);
        STaskParamsV block;
        block.width = w;
        block.height = h;
        block.dot_map = map.data();
        block.dot_radius = radius.data();
        block.dot_amplitude = amplitude.data();
        block.curve_count = 1.1f; // one curve; frequencies 0: the path runs along the top row
        for (float &f : block.curve_frequency)
            f = 0.0f;
        // Column of dot j: 0.25 extent j 0.00002 w.
        block.curve_extent = c.column / (0.25f * dot * 0.00002f * w);
        TaskFuncParams params = MP_MakeTaskParams(&block, &m_params);
        params.SetExtraInt(dot);
        params.SetRange(0, 1);
        MP_TaskDots_calcPixelOrnament(params);
        // The dome covers the pixels closer than 3 to (column, 0).
        const auto inDot = [&c](int x, int y) { return (x - c.column) * (x - c.column) + y * y < 9.0f; };
        int drawn = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int v = map[static_cast<size_t>(y) * w + x];
                drawn += v > 0;
                if (inDot(x, y) || (c.transposed && inDot(y, x))) {
                    EXPECT_GT(v, 0) << c.column << ": " << x << "," << y;
                } else {
                    EXPECT_EQ(v, 0) << c.column << ": " << x << "," << y;
                }
            }
        EXPECT_EQ(drawn, c.transposed ? 2 * 16 : 16) << c.column; // a dome of radius 3 has 16 pixels on the top rows
    }
}

// --- Rain -------------------------------------------------------------------------

struct SRainSettings
{
    float amount, length, wind, transparency;
};

// The streaks of the rain in double precision: positions, strengths and
// lengths from the generator seeded with 0x12345678, the grey 52428 mixed in
// with 14-bit weights of 16383, every column and row wrapped.
std::vector<double> rainReference(const CPicture &src, const SRainSettings &s)
{
    const int w = src.width, h = src.height;
    std::vector<double> picture(src.pixels.begin(), src.pixels.end());
    const int count = static_cast<int>((w + h) * 50.0 * (0.01 + 0.99 * s.amount));
    const double slope = (s.wind - 0.5) * 2.0;
    SDraws draws{0x12345678};
    const auto unit = [&draws] { return (draws.next() & 0x7FFF) / 32768.0; };
    struct Streak
    {
        double x, y, strength, length;
    };
    std::vector<Streak> streaks;
    for (int k = 0; k < count; ++k) {
        Streak t;
        t.x = unit() * w;
        t.y = static_cast<double>(k) / count * h;
        t.strength = unit() * 0.4 * (1.0 - s.transparency);
        t.length = std::max(1.0, std::pow(h, 0.6) * (0.01 + 0.99 * s.length) * (unit() * 0.5 + 0.5));
        streaks.push_back(t);
    }
    const auto mix = [&](int x, int y, int weight) {
        for (int c = 0; c < 3; ++c) {
            double &v = picture[(static_cast<size_t>(y) * w + x) * 3 + c];
            v = std::floor((weight * 52428.0 + (16383 - weight) * v) / 16384.0);
        }
    };
    for (const Streak &t : streaks) {
        double x = t.x;
        int row = wrap(static_cast<int>(t.y), h);
        for (int k = 0; k < static_cast<int>(t.length); ++k) {
            const double u = k / t.length;
            const double envelope = u < 0.8 ? 1.25 * u : 1.0 - 5.0 * (u - 0.8);
            const double column = std::floor(x);
            const double B = (1.0 - (x - column)) * t.strength * envelope;
            mix(wrap(static_cast<int>(column), w), row, static_cast<int>(B * 16383.0));
            mix(wrap(static_cast<int>(column) + 1, w), row, static_cast<int>((1.0 - B) * t.strength * envelope * 16383.0));
            row = (row + 1) % h;
            x += slope;
        }
    }
    return picture;
}

class Rain : public COperatorTest
{
protected:
    void set(const SRainSettings &s)
    {
        SetOperatorDefaults(&m_params, 4);
        m_params.p[0][0] = s.amount;
        m_params.p[1][0] = s.length;
        m_params.p[2][0] = s.wind;
        m_params.p[3][0] = s.transparency;
    }
};

// Streaks that leave the picture at the bottom go on at the top, and those
// the wind drives over a side edge (on a picture five pixels wide, many
// times over) at the opposite side.
TEST_F(Rain, MatchesTheDoublePrecisionStreaksAndWraps)
{
    const SRainSettings settings[] = {{0.0f, 1.0f, 1.0f, 0.0f}, {0.1f, 0.5f, 0.2f, 0.3f}, {0.0f, 1.0f, 0.0f, 0.0f}};
    for (const auto &[w, h] : {std::pair{32, 24}, {5, 24}}) {
        const CPicture src = NoisePicture(w, h, 11);
        for (const SRainSettings &s : settings) {
            set(s);
            const CPicture dst = run("MP_calcPixelRain", src);
            const std::vector<double> expected = rainReference(src, s);
            for (size_t i = 0; i < expected.size(); ++i)
                ASSERT_NEAR(dst.pixels[i], expected[i], 4.0) << w << "x" << h << " value " << i;
            EXPECT_FALSE(dst == src);
        }
    }
}

// The streaks go into a working copy: the caller's source stays as it was.
// Without that copy nothing is drawn and the run fails instead of reporting
// success with the destination unwritten.
TEST_F(Rain, DrawsIntoItsWorkingCopyAndFailsWithoutIt)
{
    const CPicture src = PhotoLikePicture(20, 12);
    const CPicture before = src;
    set({0.5f, 0.5f, 0.5f, 0.0f});
    CPicture dst(20, 12);
    ASSERT_EQ(MP_UI_executeKernel("MP_calcPixelRain", 20, 12, src.data(), dst.data(), 6, 6, &m_params, -1, 0.0f, 1.0f),
              0);
    EXPECT_TRUE(src == before);
    EXPECT_FALSE(dst == src);

    const CPicture untouched = FlatPicture(20, 12, 1, 2, 3);
    dst = untouched;
    MP_ClearBuffer();
    MP_SetAllocationRefusal([](size_t) { return true; });
    set({0.5f, 0.5f, 0.5f, 0.0f});
    EXPECT_EQ(MP_UI_executeKernel("MP_calcPixelRain", 20, 12, src.data(), dst.data(), 6, 6, &m_params, -1, 0.0f, 1.0f),
              -1);
    MP_SetAllocationRefusal(nullptr);
    EXPECT_TRUE(src == before);
    EXPECT_TRUE(dst == untouched);
}

// --- Stars ------------------------------------------------------------------------

class Stars : public COperatorTest
{
protected:
    void set(float amount, float size, float hardness, float horizon, const float sky[3])
    {
        SetOperatorDefaults(&m_params, 5);
        m_params.p[0][0] = amount;
        m_params.p[1][0] = size;
        m_params.p[2][0] = hardness;
        m_params.p[3][1] = horizon;
        for (int c = 0; c < 3; ++c)
            m_params.p[4][2 + c] = sky[c];
    }
};

// Without stars the main pass still mixes the black star map into the sky:
// k = (1 - Y^2) (H p - y) / (H p) closeness^(1 + 46 p[2][0]) above the
// horizon, nothing at and below it.
TEST_F(Stars, NoStarsStillDarkenTheSkyByTheMainPassFormula)
{
    const int w = 32, h = 24;
    const CPicture src = NoisePicture(w, h, 4);
    const float sky[3] = {0.2f, 0.3f, 0.7f};
    for (const auto &[hardness, horizon] : {std::pair{0.0f, 0.5f}, {0.05f, 1.0f}, {0.3f, 0.75f}}) {
        set(0.0f, 0.5f, hardness, horizon, sky);
        const CPicture dst = run("MP_calcPixelStars", src);
        double u[3], length = 0;
        for (int c = 0; c < 3; ++c)
            length += (sky[c] + 0.001) * (sky[c] + 0.001);
        for (int c = 0; c < 3; ++c)
            u[c] = (sky[c] + 0.001) / std::sqrt(length);
        const double line = h * static_cast<double>(horizon);
        bool darkened = false;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double s[3], v = 0;
                for (int c = 0; c < 3; ++c) {
                    s[c] = src.at(x, y, c) / 65535.0;
                    v += (s[c] + 0.001) * (s[c] + 0.001);
                }
                double distance = 0;
                for (int c = 0; c < 3; ++c)
                    distance += std::fabs(u[c] - (s[c] + 0.001) / std::sqrt(v));
                const double closeness = 1.0 - distance * 0.33333;
                const double Y = m_params.lumr * s[0] + m_params.lumg * s[1] + m_params.lumb * s[2];
                const double k =
                    line > y ? (1.0 - Y * Y) * (line - y) / line * std::pow(closeness, 1.0 + 46.0 * hardness) : 0.0;
                // The power table is read at int(65535 closeness): at the
                // steepest exponents that step alone moves k by 2e-4.
                for (int c = 0; c < 3; ++c) {
                    ASSERT_NEAR(dst.at(x, y, c), 65535.0 * s[c] * (1.0 - k), 4.0) << x << "," << y;
                    darkened = darkened || dst.at(x, y, c) + 2 < src.at(x, y, c);
                }
            }
        if (hardness == 0.0f) {
            EXPECT_TRUE(darkened);
        }
    }
}

// Large stars on a picture five pixels wide reach over the side edges many
// times: every pixel wraps by a true modulo and none is written outside. On
// black under a grey sky the top row shows the star map itself, which is
// drawn here again in double precision.
TEST_F(Stars, LargeStarsWrapOnANarrowPicture)
{
    const int w = 5, h = 24;
    const float grey[3] = {0.5f, 0.5f, 0.5f};
    const float amount = 0.04f, size = 1.0f;
    set(amount, size, 0.0f, 1.0f, grey);
    const CPicture dst = run("MP_calcPixelStars", FlatPicture(w, h, 0, 0, 0));

    std::vector<double> map(static_cast<size_t>(w) * h * 3, 0.0);
    SDraws draws{0x12345678};
    for (int j = 0; j < 10000.0 * amount * amount; ++j) {
        const int u = draws.next(), v = draws.next(), fu = draws.next(), fv = draws.next();
        draws.next();
        const int b = draws.next(), c = draws.next();
        const double D = (b & 0x3FFF) / 16384.0 * size * 40.0 + 0.001;
        double F = (c & 0x3FFF) / 16383.0 * 2.0;
        const bool reddish = F >= 1.0;
        if (reddish)
            F = 2.0 - F;
        const double base[3] = {reddish ? 0.5 : 0.2, 0.3, reddish ? 0.2 : 0.5};
        const int x0 = static_cast<int>((u & 0x7FFF) / 32767.0 * w), y0 = static_cast<int>((v & 0x7FFF) / 32767.0 * h);
        const double fx = (fu & 0x7FFF) / 32767.0, fy = (fv & 0x7FFF) / 32767.0;
        const int E = static_cast<int>(D + 1.0);
        for (int k = -E; k < E; ++k)
            for (int m = -E; m < E; ++m) {
                const double d = std::hypot(m + fx, k + fy);
                if (!(d < D))
                    continue;
                const double U = std::pow(1.0 - d / D, 3.0);
                for (int ch = 0; ch < 3; ++ch) {
                    double &value = map[(static_cast<size_t>(wrap(y0 + k, h)) * w + wrap(x0 + m, w)) * 3 + ch];
                    value = std::max(value, std::floor(std::min((base[ch] * (1.0 - F) + F) * 131070.0, 65535.0) * U));
                }
            }
    }
    bool lit = false;
    for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(dst.at(x, 0, c), map[static_cast<size_t>(x) * 3 + c], 2.0) << x;
            lit = lit || dst.at(x, 0, c) > 1000;
        }
    EXPECT_TRUE(lit);
}

// A pure-white pixel (luminance 1) takes no share of the star layer, however
// close to the sky colour and however many stars lie on it; the dark pixels
// beside it get their stars.
TEST_F(Stars, PureWhitePixelsGetNoStars)
{
    const int w = 32, h = 24;
    CPicture src = FlatPicture(w, h, 3000, 3000, 3000);
    const auto white = [](int x, int y) { return (x + y) % 2 == 0; }; // a checkerboard of white pixels
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3 && white(x, y); ++c)
                src.at(x, y, c) = 65535;
    const float grey[3] = {1.0f, 1.0f, 1.0f};
    set(1.0f, 0.5f, 0.0f, 1.0f, grey);
    const CPicture dst = run("MP_calcPixelStars", src);
    int lit = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 3; ++c) {
                if (white(x, y)) {
                    ASSERT_EQ(dst.at(x, y, c), 65535) << x << "," << y;
                } else {
                    lit += dst.at(x, y, c) > 3000;
                }
            }
        }
    EXPECT_GT(lit, 0);
}

// --- Bubbles ----------------------------------------------------------------------

// The reduced drawing in double precision: cells of c pixels, sphere radius
// (mR + mG + mB + 0.5) 0.3333 B, the nearer surface winning.
std::vector<double> bubbleReference(const CPicture &src, double size, double detail, double lx, double ly)
{
    const int w = src.width, h = src.height;
    const double B = size * std::min(w, h) * 0.05 + 3.0;
    const int cell = static_cast<int>(0.05 + B);
    std::vector<double> out(static_cast<size_t>(w) * h * 3, 0.0), depth(static_cast<size_t>(w) * h, 0.0);
    const double light = lx * lx + ly * ly + 1.0;
    for (int y0 = 0; y0 < h; y0 += cell)
        for (int x0 = 0; x0 < w; x0 += cell) {
            const int x1 = std::min(w, x0 + cell), y1 = std::min(h, y0 + cell);
            double m[3] = {0, 0, 0};
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    for (int c = 0; c < 3; ++c)
                        m[c] += src.at(x, y, c) / 65535.0 / ((x1 - x0) * (y1 - y0));
            const double rho = (m[0] + m[1] + m[2] + 0.5) * 0.3333 * B, q = rho / B * 0.5;
            const int cx = (x0 + x1) >> 1, cy = (y0 + y1) >> 1;
            for (int y = std::max(0, y0 - static_cast<int>(q * cell)); y < std::min(h, y0 + static_cast<int>((q + 1) * cell)); ++y)
                for (int x = std::max(0, x0 - static_cast<int>(q * cell)); x < std::min(w, x0 + static_cast<int>((q + 1) * cell)); ++x) {
                    const double dx = x - cx, dy = y - cy;
                    if (!(dx * dx + dy * dy < rho * rho))
                        continue;
                    const double height = 1.0 - std::sqrt(dx * dx + dy * dy) / (rho + 0.001);
                    double &d = depth[static_cast<size_t>(y) * w + x];
                    if (!(height > d))
                        continue;
                    d = height;
                    const double nz = std::sqrt(height), nx = dx / cell, ny = dy / cell;
                    const double cosine = (lx * nx + ly * ny + nz) / (std::sqrt(nx * nx + ny * ny + nz * nz) * light);
                    const double shade = std::pow(cosine, 16.0) + nz;
                    for (int c = 0; c < 3; ++c)
                        out[(static_cast<size_t>(y) * w + x) * 3 + c] =
                            std::min(65535.0, 65535.0 * (src.at(x, y, c) / 65535.0 * detail + m[c] * (1 - detail)) * shade);
                }
        }
    return out;
}

class Bubble : public COperatorTest
{
protected:
    void set(float size, float detail, float lx, float ly)
    {
        SetOperatorDefaults(&m_params, 3);
        m_params.p[0][0] = size;
        m_params.p[1][0] = detail;
        m_params.p[2][0] = lx;
        m_params.p[2][1] = ly;
    }
};

// Sphere radii 0.5 x 0.3333 B on black and 3.5 x 0.3333 B on white (wider
// than the cell: neighbours overlap and the nearer surface wins), the
// slider 0 giving cells of 3 pixels, against the double-precision drawing.
TEST_F(Bubble, MatchesTheDoublePrecisionSpheres)
{
    struct Case
    {
        CPicture picture;
        float size, detail, lx, ly;
    };
    const Case cases[] = {
        {FlatPicture(32, 24, 65535, 65535, 65535), 0.0f, 0.0f, 0.5f, 0.5f},
        {FlatPicture(32, 24, 65535, 65535, 65535), 1.0f, 0.5f, 0.2f, 0.9f},
        {NoisePicture(32, 24, 9), 0.5f, 0.3f, 0.7f, 0.4f},
        {PhotoLikePicture(31, 23), 0.2f, 1.0f, 0.5f, 0.5f},
    };
    for (const Case &c : cases) {
        set(c.size, c.detail, c.lx, c.ly);
        const CPicture dst = run("MP_calcPixelBubble", c.picture);
        const std::vector<double> expected = bubbleReference(c.picture, c.size, c.detail, c.lx - 0.5, c.ly - 0.5);
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_NEAR(dst.pixels[i], expected[i], 3.0) << "value " << i << " size " << c.size;
    }
}

// A black picture gives black spheres on black; opacity below 100 % lets
// the picture show through spheres and background.
TEST_F(Bubble, BlackStaysBlackAndOpacityShowsThePicture)
{
    set(0.3f, 0.2f, 0.5f, 0.5f);
    const CPicture black = run("MP_calcPixelBubble", FlatPicture(20, 14, 0, 0, 0));
    EXPECT_TRUE(black == FlatPicture(20, 14, 0, 0, 0));

    const CPicture src = FlatPicture(20, 14, 20000, 15000, 10000); // spheres stay below white
    set(0.0f, 0.0f, 0.5f, 0.5f);
    const CPicture opaque = run("MP_calcPixelBubble", src);
    m_params.p[3][1] = 50.0f;
    const CPicture half = run("MP_calcPixelBubble", src);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 20; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(half.at(x, y, c), (opaque.at(x, y, c) + src.at(x, y, c)) / 2.0, 2.0) << x << "," << y;
}

// --- Progress -------------------------------------------------------------------------

std::vector<float> g_progress;
void recordProgress(int, float progress) { g_progress.push_back(progress); }

// Ornament after each of its four drawing stages; rain after each batch of
// streaks; stars after every eighth block of the main pass; Doppler in
// blocks of a quarter of the usual height, after every fourth of them when
// its radius is above 4, else after every eighth; bubbles (as their own
// drawing says, not as the colour frame's list of silent operators) after
// every cell row whose first row is a multiple of 8 cells; the mosaics after
// each strip (one thread) and at the end.
TEST(ArtisticProgress, EachOperatorsOwnCadence)
{
    struct Case
    {
        const char *kernel;
        int messages;
        float radius = -1.0f; // Doppler's radius slider; -1: the kit's active settings
    };
    // One thread and 1280 rows: 20 blocks of 64 rows, for Doppler 80 of 16;
    // bubble cells of 3 pixels (cell rows 0, 24, ... 1272); photo tiles 24
    // rows high, theme tiles 21.
    const Case cases[] = {
        {"MP_calcPixelOrnament", 4},       {"MP_calcPixelRain", 1},
        {"MP_calcPixelStars", 3},          {"MP_calcPixelDoppler", 20, 0.5f}, // radius 5
        {"MP_calcPixelDoppler", 10, 0.3f}, // radius 3
        {"MP_calcPixelBubble", 54},        {"MP_calcPixelFotoMosaik", 55},
        {"MP_calcPixelThemeMosaik", 62},
    };
    COperatorStateGuard state;
    MP_RegisterEngineOperators();
    MP_UI_SetIdealThreadCount(1);
    const CPicture src = PhotoLikePicture(4, 1280);
    MP_Params p;
    for (const Case &k : cases) {
        OperatorEntry(k.kernel).active(&p);
        if (k.radius >= 0.0f)
            p.p[0][0] = k.radius;
        CPicture dst(4, 1280);
        ASSERT_EQ(RunOperator(k.kernel, src, dst, p), 0); // fills the texture slots
        g_progress.clear();
        MP_SetProgressSink(recordProgress);
        EXPECT_EQ(MP_UI_executeKernel(k.kernel, 4, 1280, src.data(), dst.data(), 6, 6, &p, 0, 0.0f, 1.0f), 0);
        MP_SetProgressSink(nullptr);
        EXPECT_EQ(static_cast<int>(g_progress.size()), k.messages) << k.kernel << " " << k.radius;
        EXPECT_TRUE(std::is_sorted(g_progress.begin(), g_progress.end())) << k.kernel;
    }
    MP_ClearBuffer();
    for (int slot = 540; slot <= 543; ++slot)
        MP_UI_FreeTextureData(slot);
}

} // namespace
