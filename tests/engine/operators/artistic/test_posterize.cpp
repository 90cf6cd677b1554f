// Posterize, pop art, dithering, the C64 look and oil paint: the level and
// step anchors, the palette search, the error spread and the oil-paint
// window choice against references written here from their rules, and the
// edges of their records (held radii, empty windows, damaged sliders).
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/operators/artistic/MP_calccl_posterize.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace testsupport;

class Posterize : public COperatorTest
{
};

// The dithering level count at the slider's ends and the output at 65,535
// levels: within one level of the picture and never below it by more.
TEST_F(Posterize, DitherLevelsAtTheSliderEnds)
{
    struct Case
    {
        float slider;
        float levels;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case &c : {Case{0.0f, 65535.0f}, Case{1.0f, 32.0f}, Case{nan, 65535.0f}, Case{7.0f, 32.0f}}) {
        SetOperatorDefaults(&m_params, 1);
        m_params.p[0][0] = c.slider;
        EXPECT_FLOAT_EQ(MP_DitherLevels(&m_params), c.levels) << c.slider;
    }
    const CPicture src = PhotoLikePicture(31, 17);
    SetOperatorDefaults(&m_params, 1);
    CPicture dst(src.width, src.height);
    ASSERT_EQ(RunOperator("MP_calcPixelDitherFS", src, dst, m_params), 0);
    EXPECT_LE(MaxDifference(dst, src), 1);
}

// Floyd-Steinberg in double precision from the rules: levels, the error in
// 1/512 steps, the four neighbours weighed by their picture value and
// shifted by 11, each add held at 65535. Pictures with one row, one column
// and the full frame, with separate buffers (the entry first copies the
// source into the destination) and in place.
TEST_F(Posterize, DitherSpreadsTheErrorLikeTheReference)
{
    struct Case
    {
        int w, h;
        float slider;
        bool inPlace;
    };
    for (const Case &c : {Case{32, 24, 1.0f, false}, Case{32, 24, 0.9995f, true}, Case{1, 24, 1.0f, false},
                          Case{32, 1, 1.0f, true}}) {
        const CPicture src = PhotoLikePicture(c.w, c.h);
        SetOperatorDefaults(&m_params, 1);
        m_params.p[0][0] = c.slider;
        const double L = MP_DitherLevels(&m_params);
        std::vector<int> work(src.pixels.begin(), src.pixels.end());
        CPicture expected(c.w, c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                for (int ch = 0; ch < 3; ++ch) {
                    const double v = work[(size_t(y) * c.w + x) * 3 + ch] / 65535.0;
                    const double q = std::floor(L * v) / L;
                    const int e = static_cast<int>(512.0 * (v - q));
                    auto add = [&](int nx, int ny, int f) {
                        int &t = work[(size_t(ny) * c.w + nx) * 3 + ch];
                        t = std::min(65535, t + ((src.at(nx, ny, ch) * f * e) >> 11));
                    };
                    if (x < c.w - 1)
                        add(x + 1, y, 7);
                    if (y < c.h - 1) {
                        if (x >= 1)
                            add(x - 1, y + 1, 3);
                        add(x, y + 1, 5);
                        if (x < c.w - 1)
                            add(x + 1, y + 1, 1);
                    }
                    expected.pixels[(size_t(y) * c.w + x) * 3 + ch] = static_cast<uint16_t>(65535.0 * q);
                }
        CPicture dst = c.inPlace ? src : CPicture(c.w, c.h);
        if (c.inPlace)
            ASSERT_EQ(RunOperatorInPlace("MP_calcPixelDitherFS", dst, m_params), 0);
        else
            ASSERT_EQ(RunOperator("MP_calcPixelDitherFS", src, dst, m_params), 0);
        int mismatches = 0;
        for (size_t i = 0; i < dst.pixels.size(); ++i)
            mismatches += std::abs(dst.pixels[i] - expected.pixels[i]) > 1 ? 1 : 0;
        EXPECT_EQ(mismatches, 0) << c.w << "x" << c.h << " slider " << c.slider;
    }
}

// Blocks of the C64 look: an 8-bit mean of 128 is entry 12 (108), white is
// written as 65280, and the blocks at the right and bottom edges are cut to
// the picture and averaged over the pixels inside.
TEST_F(Posterize, C64BlocksTakeTheNearestPaletteColour)
{
    struct Case
    {
        uint16_t value;
        int index;
        uint16_t written;
    };
    for (const Case &c : {Case{32768, 12, 27648}, Case{33023, 12, 27648}, Case{65535, 1, 65280}, Case{0, 0, 0},
                          Case{38400, 15, 38144}}) {
        EXPECT_EQ(MP_C64PaletteIndex(c.value >> 8, c.value >> 8, c.value >> 8), c.index) << c.value;
        SetOperatorDefaults(&m_params, 1);
        const CPicture out = run("MP_calcPixelC64", FlatPicture(5, 3, c.value, c.value, c.value));
        EXPECT_TRUE(out == FlatPicture(5, 3, c.written, c.written, c.written)) << c.value;
    }
    // 7 x 4 with blocks of 3 rows and 6 columns: the edge blocks are 1 column
    // or 1 row wide.
    SetOperatorDefaults(&m_params, 1);
    m_params.p[0][0] = 0.3f;
    ASSERT_EQ(MP_C64BlockRows(&m_params), 3);
    const CPicture src = PhotoLikePicture(7, 4);
    const CPicture out = run("MP_calcPixelC64", src);
    const int palette[16][3] = {{0, 0, 0},       {255, 255, 255}, {104, 55, 43},   {112, 164, 178},
                                {111, 61, 134},  {88, 141, 67},   {53, 40, 121},   {184, 199, 111},
                                {111, 79, 37},   {67, 57, 0},     {154, 103, 89},  {68, 68, 68},
                                {108, 108, 108}, {154, 210, 132}, {108, 94, 181},  {149, 149, 149}};
    for (int y0 = 0; y0 < 4; y0 += 3)
        for (int x0 = 0; x0 < 7; x0 += 6) {
            long long sum[3] = {0, 0, 0}, n = 0;
            for (int y = y0; y < std::min(y0 + 3, 4); ++y)
                for (int x = x0; x < std::min(x0 + 6, 7); ++x, ++n)
                    for (int ch = 0; ch < 3; ++ch)
                        sum[ch] += src.at(x, y, ch);
            const int k = MP_C64PaletteIndex(int(sum[0] / n) >> 8, int(sum[1] / n) >> 8, int(sum[2] / n) >> 8);
            for (int y = y0; y < std::min(y0 + 3, 4); ++y)
                for (int x = x0; x < std::min(x0 + 6, 7); ++x)
                    for (int ch = 0; ch < 3; ++ch)
                        EXPECT_EQ(out.at(x, y, ch), palette[k][ch] * 256) << x << "," << y;
        }
}

// Posterize steps: black stays black, a luminance below the first step
// keeps 0.5 % of every channel, a luminance at a whole step keeps 0.995 of
// it and one just below the step falls back to the step below.
TEST_F(Posterize, PosterizeStepsAtTheirEdges)
{
    SetOperatorDefaults(&m_params, 1);
    m_params.p[0][0] = 0.0f; // q = 0.302
    m_params.lumr = 0.25f;
    m_params.lumg = 0.5f;
    m_params.lumb = 0.25f;
    const float q = MP_PosterizeStep(&m_params);
    EXPECT_FLOAT_EQ(q, 0.302f);
    const int step = static_cast<int>(std::ceil(q * 65535.0f));
    struct Case
    {
        uint16_t grey;
        double ratio; // of the channel kept
    };
    const double below = ((step - 1) / 65535.0 - std::fmod((step - 1) / 65535.0, q)) / ((step - 1) / 65535.0);
    for (const Case &c : {Case{0, 0.0}, Case{1000, 0.005}, Case{uint16_t(step - 1), below * 0.99 + 0.005},
                          Case{uint16_t(step), 0.995}, Case{uint16_t(2 * step), 0.995}}) {
        const CPicture out = run("MP_calcPixelPosterize", FlatPicture(3, 2, c.grey, c.grey, c.grey));
        EXPECT_NEAR(out.at(1, 1, 0), c.grey * c.ratio, 2.0) << c.grey;
        EXPECT_EQ(out.at(1, 1, 0), out.at(1, 1, 2));
    }
}

// Pop art with one copy (N = 1) and the hue offset 0.9: the turn is 0, so
// only the saturation shift and the steps act; the step ratios at their
// edges; greys stay grey at any saturation shift, dark ones too; a black
// sample stays black.
TEST_F(Posterize, PopartOneCopyKeepsHueAndGreys)
{
    SetOperatorDefaults(&m_params, 5);
    m_params.p[0][0] = 0.05f;
    m_params.p[1][0] = 0.9f;
    m_params.p[2][0] = 0.5f;
    m_params.p[3][0] = 0.0f;
    m_params.p[4][0] = 1.0f; // the finest step, 0.00995
    ASSERT_EQ(MP_PopartCopies(&m_params), 1);
    const CPicture src = PhotoLikePicture(16, 12);
    const CPicture out = run("MP_calcPixelPopart", src);
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x)
            for (int ch = 0; ch < 3; ++ch)
                ASSERT_NEAR(out.at(x, y, ch), src.at(x, y, ch), src.at(x, y, ch) * 0.04 + 2) << x << "," << y;

    // The step ratios of the pop-art step 0.5 (p[4][0] = 0) on greys: 0 at
    // black, 0.005 below the first step, 0.995 at a whole step (white is two).
    struct Step
    {
        uint16_t grey;
        double ratio;
    };
    m_params.p[4][0] = 0.0f;
    for (const Step &c : {Step{0, 0.0}, Step{1000, 0.005}, Step{32768, 0.995}, Step{65535, 0.995}}) {
        const CPicture g = run("MP_calcPixelPopart", FlatPicture(4, 4, c.grey, c.grey, c.grey));
        EXPECT_NEAR(g.at(2, 2, 1), c.grey * c.ratio, 4.0) << c.grey;
    }
    m_params.p[4][0] = 1.0f;

    struct Case
    {
        uint16_t grey;
        float shift;
    };
    for (const Case &c : {Case{30, 1.0f}, Case{65, 0.5f}, Case{2000, 1.0f}, Case{40000, 0.8f}, Case{0, 1.0f}}) {
        m_params.p[2][0] = c.shift;
        m_params.p[0][0] = 0.5f; // several copies, each turned
        const CPicture g = run("MP_calcPixelPopart", FlatPicture(12, 12, c.grey, c.grey, c.grey));
        for (int i = 0; i < 144; ++i) {
            ASSERT_EQ(g.pixels[i * 3], g.pixels[i * 3 + 1]) << c.grey;
            ASSERT_EQ(g.pixels[i * 3], g.pixels[i * 3 + 2]) << c.grey;
            ASSERT_LE(g.pixels[i * 3], c.grey);
        }
    }
}

// Oil paint against the window rule written here: samples on the lattice
// anchored at -r and -q, columns wrapped in panorama mode, the mean when at
// least three quarters or at most a quarter of them are darker.
TEST_F(Posterize, OilpaintChoosesLikeTheReference)
{
    struct Case
    {
        int w, h;
        float slider;
        int loopstep;
        bool panorama;
    };
    for (const Case &c : {Case{32, 24, 0.01f, 1, false}, Case{32, 24, 0.016f, 2, false}, Case{32, 24, 0.016f, 2, true},
                          Case{9, 24, 0.03f, 1, true}}) {
        SetOperatorDefaults(&m_params, 1);
        m_params.p[0][0] = c.slider;
        m_params.loopstep = c.loopstep;
        MP_UI_SetPanoramaMode(c.panorama ? 1 : 0);
        const CPicture src = PhotoLikePicture(c.w, c.h);
        const CPicture out = run("MP_calcPixelOilpaint", src);
        MP_UI_SetPanoramaMode(0);
        const MP_OilpaintWindow win = MP_calcOilpaintWindow(&m_params);
        ASSERT_GE(win.radius, 1);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const long long S0 = src.at(x, y, 0) + src.at(x, y, 1) + src.at(x, y, 2);
                long long sum[3] = {0, 0, 0}, n = 0, m = 0;
                int dy = c.panorama ? std::max(-win.radius, -y) : -win.radius;
                while (!c.panorama && y + dy < 0)
                    dy += win.step;
                for (; dy <= std::min(win.radius, c.h - 1 - y); dy += win.step) {
                    const int qx = std::clamp(static_cast<int>(m_params.lx[500 + dy]), 0, 500);
                    int dx = -qx;
                    while (!c.panorama && x + dx < 0)
                        dx += win.step;
                    for (; c.panorama ? dx <= qx : dx <= std::min(qx, c.w - 1 - x); dx += win.step) {
                        const int sx = c.panorama ? WrapIndex(x + dx, c.w) : x + dx;
                        long long t = 0;
                        for (int ch = 0; ch < 3; ++ch) {
                            sum[ch] += src.at(sx, y + dy, ch);
                            t += src.at(sx, y + dy, ch);
                        }
                        ++n;
                        m += t < S0 ? 1 : 0;
                    }
                }
                const bool mean = n > 0 && (m >= ((3 * n) >> 2) || m <= (n >> 2));
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_EQ(out.at(x, y, ch), mean ? sum[ch] / n : src.at(x, y, ch))
                        << c.w << "x" << c.h << " at " << x << "," << y;
            }
    }
}

// A flat area keeps its exact colour at every window size (also white,
// where a single-precision mean falls one level short), the radius is held
// to 500 for a damaged record, and a window without samples (one row, a
// radius raised to 1 below a step of 2) keeps its pixel instead of black.
TEST_F(Posterize, OilpaintFlatAreasHeldRadiiAndEmptyWindows)
{
    for (float slider : {0.0f, 0.04f, 0.2f}) {
        SetOperatorDefaults(&m_params, 1);
        m_params.p[0][0] = slider;
        const CPicture flat = FlatPicture(40, 30, 65535, 65535, 3);
        EXPECT_TRUE(run("MP_calcPixelOilpaint", flat) == flat) << slider;
    }
    struct Case
    {
        float slider, scale, multiplier;
        int radius;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case &c : {Case{1.0f, 1.0f, 1.0f, 500}, Case{1.0f, 4.0f, 3.0f, 500}, Case{10.0f, 1.0f, 1.0f, 500},
                          Case{nan, 1.0f, 1.0f, 1}, Case{0.0f, 1.0f, 1.0f, 1}}) {
        SetOperatorDefaults(&m_params, 1);
        m_params.p[0][0] = c.slider;
        m_params.previewscalingfactor = c.scale;
        m_params.unit_kernel_multiplier = c.multiplier;
        EXPECT_LE(MP_calcOilpaintWindow(&m_params).radius, c.radius) << c.slider;
        EXPECT_GE(MP_calcOilpaintWindow(&m_params).radius, 1) << c.slider;
    }
    SetOperatorDefaults(&m_params, 1);
    m_params.loopstep = 2;
    const CPicture row = PhotoLikePicture(17, 1);
    EXPECT_TRUE(run("MP_calcPixelOilpaint", row) == row);
}

} // namespace

namespace {

using namespace testsupport;

// Sliders of a damaged preset (10, 1.5, -2, NaN) give the picture of the
// held value 1 or 0, run by kernel name; the window radii are held to 500
// (oil paint) and 50 (polygons) also for a calculation quality above 1.
TEST_F(Posterize, DamagedSlidersAreHeld)
{
    struct Case
    {
        const char *kernel;
        int row;
    };
    const Case cases[] = {{"MP_calcPixelPosterize", 0}, {"MP_calcPixelPopart", 0}, {"MP_calcPixelPopart", 1},
                          {"MP_calcPixelPopart", 2},    {"MP_calcPixelPopart", 3}, {"MP_calcPixelPopart", 4},
                          {"MP_calcPixelDitherFS", 0},  {"MP_calcPixelC64", 0},    {"MP_calcPixelOilpaint", 0},
                          {"MP_calcPixelPolygonize", 1}, {"MP_calcPixelPolygonize", 3},
                          {"MP_calcPixelPolygonize", 5}, {"MP_calcPixelPolygonize", 6}};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const CPicture src = PhotoLikePicture(40, 24);
    auto runWith = [&](const SOperatorEntry &entry, int row, float value) {
        entry.active(&m_params);
        m_params.p[row][0] = value;
        return run(entry.kernel, src);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.kernel) + " p[" + std::to_string(c.row) + "][0]");
        const SOperatorEntry &entry = OperatorEntry(c.kernel);
        const CPicture atZero = runWith(entry, c.row, 0.0f);
        const CPicture atOne = runWith(entry, c.row, 1.0f);
        EXPECT_FALSE(atZero == atOne);
        for (const auto &[given, held] : {std::pair{10.0f, &atOne}, {1.5f, &atOne}, {-2.0f, &atZero}, {nan, &atZero}})
            EXPECT_TRUE(runWith(entry, c.row, given) == *held) << "given " << given;
    }
    for (const char *kernel : {"MP_calcPixelOilpaint", "MP_calcPixelPolygonize"}) {
        const SOperatorEntry &entry = OperatorEntry(kernel);
        entry.widest(&m_params);
        m_params.unit_kernel_multiplier = 4.0f;
        const CPicture out = run(kernel, src);
        EXPECT_FALSE(out == src) << kernel;
    }
}

} // namespace

namespace {

using namespace testsupport;

// An oil-paint window that reaches over a hole in the region shapes (pixels
// the shapes leave as they are) reads the picture there, not what a run in
// place has already written: in place and with separate buffers give the
// same picture, the hole keeps the source and the pixels the shapes cover
// are the painted ones mixed over the source by their weight.
TEST_F(Posterize, OilpaintWindowOverAHoleInTheShapes)
{
    const CPicture src = PhotoLikePicture(40, 24);
    SetOperatorDefaults(&m_params, 1);
    m_params.p[0][0] = 0.02f;
    const CPicture painted = run("MP_calcPixelOilpaint", src);

    auto shaped = [&] {
        SetOperatorDefaults(&m_params, 1);
        m_params.p[0][0] = 0.02f;
        const float ellipse[8] = {1.0f, 0.2f, 0.3f, 0.5f, 0.4995f, 1.0f, 0.25f, 0.5f};
        std::copy(std::begin(ellipse), std::end(ellipse), m_params.p[2]);
    };
    shaped();
    const CPicture separate = run("MP_calcPixelOilpaint", src);
    CPicture inPlace = src;
    shaped();
    ASSERT_EQ(RunOperatorInPlace("MP_calcPixelOilpaint", inPlace, m_params), 0);
    EXPECT_TRUE(inPlace == separate);
    int hole = 0, covered = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x) {
            const float o = MP_calcGeometryMethodOpacity(x, y, 40, 24, 2, &m_params);
            // The painted pixel mixed over the source by the shape weight.
            uint16_t expected[3];
            const uint16_t *s = &src.pixels[(static_cast<size_t>(y) * 40 + x) * 3];
            MP_FinishPixel(s, MP_LoadPixel(&painted.pixels[(static_cast<size_t>(y) * 40 + x) * 3]), 0, 1.0f, o,
                           expected);
            for (int c = 0; c < 3; ++c) {
                if (!(o > 0.0f))
                    ASSERT_EQ(separate.at(x, y, c), expected[c]) << x << "," << y;
                else
                    ASSERT_NEAR(separate.at(x, y, c), expected[c], 1) << x << "," << y;
            }
            hole += !(o > 0.0f) ? 1 : 0;
            covered += o > 0.5f ? 1 : 0;
        }
    EXPECT_GT(hole, 100);
    EXPECT_GT(covered, 50);
}

} // namespace
