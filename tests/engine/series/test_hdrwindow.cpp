// The range-weighted windowed weight-map operators: their anchors (weight
// strength 0, uniform pictures, the 4-neighbour path, the clamped border
// neighbours, the clipped window, thread count), pixels of the 4-neighbour
// and window tasks against a direct double-precision evaluation of their
// formulas, loglinear on black pixels and large brightness steps, and the
// resolution-dependent threshold of the focus-stacking operators.
#include "engine/core/MP_calc_start.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/series/MP_calc_hdr.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace testsupport;

const char *const kKernels[] = {"MP_calcPixelHDRlinear",        "MP_calcPixelHDRlumrgb",
                                "MP_calcPixelHDRloglinear",     "MP_calcPixelHDRquadriclinear",
                                "MP_calcPixelHDRsatlig",        "MP_calcPixelHDRlumentropy"};

class HDRWindowTest : public ::testing::Test
{
protected:
    // The engine's tables (MP_exp_table among them) and its operators.
    static void SetUpTestSuite() { MP_UI_Init("", MP_UI_GetIdealThreadCount()); }
    void TearDown() override { MP_ClearBuffer(); }

    // The rows of a windowed weight operator: window size, halo adjustment,
    // weight strength, day-night peak and exposure exponent.
    void setRows(float size, float strength, float halo = 0.5f, float dayNight = 0.5f, float exponent = 1.0f)
    {
        SetOperatorDefaults(&m_params, -1);
        m_params.p[0][0] = size;
        m_params.p[1][0] = halo;
        m_params.p[2][0] = strength;
        m_params.p[3][0] = dayNight;
        m_params.p[5][0] = exponent;
    }

    // Runs a kernel through the OpenCL manager (which completes the record:
    // kernel multiplier, loop-step divisor, row widths) and returns its map.
    std::vector<uint16_t> weigh(const char *kernel, const CPicture &src)
    {
        CPicture dst(src.width, src.height);
        EXPECT_EQ(RunOperator(kernel, src, dst, m_params), 0) << kernel;
        return std::vector<uint16_t>(dst.pixels.begin(),
                                     dst.pixels.begin() + static_cast<ptrdiff_t>(src.width) * src.height);
    }

    MP_Params m_params;
    COperatorStateGuard m_state;
};

// ---------------------------------------------------------------------------
// Double-precision evaluation of the formulas, pixel by pixel.

// The fixed-point luminance with weights trunc(lum x scale).
int fixedLuminance(const CPicture &pic, int x, int y, const MP_Params &p, int scale)
{
    const auto w = [scale](float lum) { return static_cast<int>(lum * static_cast<float>(scale)); };
    return (pic.at(x, y, 0) * w(p.lumr) + pic.at(x, y, 1) * w(p.lumg) + pic.at(x, y, 2) * w(p.lumb)) >> 14;
}

// A signed-difference table read: f(d) for d >= 0, f(-d - 1) below.
template <typename F>
double signedRead(int d, F &&f)
{
    return d >= 0 ? f(d) : f(-d - 1);
}

double rangeWeight(int k) { return 1.0 / (k / 65535.0 + 0.001); }

// E(v) for a finite v.
int encode(double v) { return v < 0.0 ? 1 : (v > 1.0 ? 65535 : static_cast<int>(v * 65534.0 + 1.0)); }

struct SDerived
{
    double wg;
    double dn;
    double g;
    double bp;
};
SDerived derived(const MP_Params &p, double powerScale = 1.99)
{
    return {std::pow(2.0 * p.p[2][0], 3.0), p.p[3][0], p.p[5][0], (1.0 - p.p[1][0]) * powerScale + 0.001};
}

// The neighbours of the 4-neighbour tasks: up, left, right, down, clamped
// (or, to show that the clamping matters, mirrored at the border).
std::vector<std::pair<int, int>> fourNeighbours(int x, int y, int w, int h, bool mirrored = false)
{
    const auto fold = [mirrored](int v, int n) {
        if (v < 0)
            return mirrored ? std::min(-v, n - 1) : 0;
        if (v > n - 1)
            return mirrored ? std::max(2 * (n - 1) - v, 0) : n - 1;
        return v;
    };
    return {{x, fold(y - 1, h)}, {fold(x - 1, w), y}, {fold(x + 1, w), y}, {x, fold(y + 1, h)}};
}

// linear: exposure-adjusted level and powered difference, as the table stage
// defines them.
int linearLevel(int l, double g) { return static_cast<int>(std::pow(l / 65535.0, g) * 65535.0); }
double linearDiff(int d, double bp)
{
    return signedRead(d, [bp](int k) { return static_cast<double>(static_cast<int>(std::pow(k / 65535.0, bp) * 65535.0)); });
}

// The 4-neighbour task of linear at (x, y).
int linearNeighbourWeight(const CPicture &pic, int x, int y, const MP_Params &p, bool mirrored = false)
{
    const SDerived d = derived(p);
    const int a0 = linearLevel(fixedLuminance(pic, x, y, p, 16383), d.g);
    double sum = 0.0;
    for (const auto &[nx, ny] : fourNeighbours(x, y, pic.width, pic.height, mirrored))
        sum += linearDiff(linearLevel(fixedLuminance(pic, nx, ny, p, 16383), d.g) - a0, d.bp);
    const double factor = (1.0 - std::fabs(d.dn - a0 / 65535.0)) * d.wg;
    return encode(sum / 16383.0 * factor);
}

// The window task of linear at (x, y): the mean over the window visited
// every step-th row and column, clipped at the edges (or mirrored there).
int linearWindowWeight(const CPicture &pic, int x, int y, const MP_Params &p, bool mirrored = false)
{
    const SDerived d = derived(p);
    const MP_HDRWindow win = MP_calcHDRWindow(&p);
    const int w = pic.width;
    const int h = pic.height;
    const int a0 = linearLevel(fixedLuminance(pic, x, y, p, 16383), d.g);
    double sum = 0.0;
    int count = 0;
    const auto add = [&](int nx, int ny) {
        sum += linearDiff(linearLevel(fixedLuminance(pic, nx, ny, p, 16383), d.g) - a0, d.bp) / 65535.0;
        ++count;
    };
    const int r = win.radius;
    const int s = win.step;
    if (!mirrored) {
        for (int dy = std::max(-r, -y); dy <= std::min(r, h - 1 - y); dy += s) {
            const int half = p.lx[500 + dy];
            for (int dx = std::max(-half, -x); dx <= std::min(half, w - 1 - x); dx += s)
                add(x + dx, y + dy);
        }
    } else {
        const auto fold = [](int v, int n) { return v < 0 ? -v : (v > n - 1 ? 2 * (n - 1) - v : v); };
        for (int dy = -r; dy <= r; dy += s) {
            const int half = p.lx[500 + dy];
            for (int dx = -half; dx <= half; dx += s)
                add(fold(x + dx, w), fold(y + dy, h));
        }
    }
    const double factor = (1.0 - std::fabs(d.dn - a0 / 65535.0)) * d.wg;
    return encode(factor * sum / count);
}

// The 4-neighbour task of satlig at (x, y).
int satligNeighbourWeight(const CPicture &pic, int x, int y, const MP_Params &p)
{
    const SDerived d = derived(p);
    const auto brightest = [&](int px, int py) {
        return static_cast<int>(std::max({pic.at(px, py, 0), pic.at(px, py, 1), pic.at(px, py, 2)}));
    };
    const auto saturation = [&](int px, int py) {
        const int v = brightest(px, py);
        const int lo = std::min({pic.at(px, py, 0), pic.at(px, py, 1), pic.at(px, py, 2)});
        return v == 0 ? 0 : static_cast<int>(static_cast<double>(lo) / v * 65535.0);
    };
    const auto powered = [&](int diff) { return signedRead(diff, [&](int k) { return std::pow(k / 65535.0, d.bp); }); };
    const int l0 = fixedLuminance(pic, x, y, p, 16384);
    const double s0 = 1.0;
    const double s1 = std::exp(-1.0 / 65535.0);
    double sumR = 0.0;
    double sumRT = 0.0;
    for (const auto &[nx, ny] : fourNeighbours(x, y, pic.width, pic.height)) {
        const double r = signedRead(l0 - fixedLuminance(pic, nx, ny, p, 16384), rangeWeight);
        sumR += r;
        sumRT += r * (powered(brightest(nx, ny) - brightest(x, y)) + powered(saturation(nx, ny) - saturation(x, y)));
    }
    const double dayNight = (1.0 - std::fabs(d.dn - l0 / 65535.0)) * d.wg * 10.0;
    const double v = dayNight * s1 * sumRT / (s1 * sumR + s0 * rangeWeight(0));
    return static_cast<int>(std::sqrt(std::min(v, 1.0)) * 65534.0 + 1.0);
}

// The 4-neighbour task of loglinear at (x, y): logarithms floored at one
// level, the range weight of the log difference, the power-table index
// clamped.
int loglinearNeighbourWeight(const CPicture &pic, int x, int y, const MP_Params &p)
{
    const SDerived d = derived(p, 1.999);
    const auto exposed = [&](int px, int py) { return std::pow(fixedLuminance(pic, px, py, p, 16383) / 65535.0, d.g); };
    const auto logOf = [&](int px, int py) { return std::log2(std::max(exposed(px, py), 1.0 / 65535.0)); };
    const double a0 = exposed(x, y);
    const double log0 = logOf(x, y);
    double sumW = 0.0;
    double sumWP = 0.0;
    for (const auto &[nx, ny] : fourNeighbours(x, y, pic.width, pic.height)) {
        const double diff = std::fabs(logOf(nx, ny) - log0);
        const double q = std::min(static_cast<int>(diff * 524287.0), 524287) / 524287.0;
        const double w = 1.0 / (diff + 0.001);
        sumW += w;
        sumWP += w * std::pow(q * q, d.bp);
    }
    const double v = (1.0 - std::fabs(d.dn - a0)) * 150.0 * d.wg * sumWP / sumW;
    return static_cast<int>(std::sqrt(std::sqrt(std::clamp(v, 0.0, 1.0))) * 65534.0 + 1.0);
}

// Every weight of a map equals the value.
::testing::AssertionResult allWeights(const std::vector<uint16_t> &map, uint16_t value)
{
    for (size_t i = 0; i < map.size(); ++i)
        if (map[i] != value)
            return ::testing::AssertionFailure() << "weight " << i << " is " << map[i] << ", not " << value;
    return ::testing::AssertionSuccess();
}

// The engine's float tables against the double evaluation: a truncation may
// fall one level apart.
constexpr int kTolerance = 1;

// ---------------------------------------------------------------------------
// Anchors

// Weight strength 0 makes the weight gain 0: every weight is 1, on the
// window path and on the 4-neighbour path.
TEST_F(HDRWindowTest, StrengthZeroGivesWeightOneEverywhere)
{
    CPicture src = PhotoLikePicture(37, 23);
    for (uint16_t &v : src.pixels)
        v = static_cast<uint16_t>(std::max<int>(v, 500)); // no black pixel
    for (const char *kernel : kKernels)
        for (const float size : {0.0f, 0.3f}) {
            setRows(size, 0.0f);
            EXPECT_TRUE(allWeights(weigh(kernel, src), 1)) << kernel << " size " << size;
        }
}

// A uniform picture: every term vanishes in linear, loglinear,
// quadriclinear and satlig (weight 1); lumrgb and lumentropy give one weight
// everywhere, above 1, whatever the window's size at the border.
TEST_F(HDRWindowTest, UniformPictureGivesOneWeight)
{
    const struct
    {
        const char *kernel;
        bool vanishes;
    } cases[] = {{"MP_calcPixelHDRlinear", true},         {"MP_calcPixelHDRloglinear", true},
                 {"MP_calcPixelHDRquadriclinear", true},  {"MP_calcPixelHDRsatlig", true},
                 {"MP_calcPixelHDRlumrgb", false},        {"MP_calcPixelHDRlumentropy", false}};
    for (const auto &c : cases)
        for (const auto &[w, h] : {std::pair{1, 1}, {7, 3}, {40, 27}})
            for (const float size : {0.0f, 0.4f}) {
                setRows(size, 0.5f);
                const std::vector<uint16_t> map = weigh(c.kernel, FlatPicture(w, h, 30000, 21000, 12000));
                const std::string where = std::string(c.kernel) + " " + std::to_string(w) + "x" + std::to_string(h)
                                        + " size " + std::to_string(size);
                if (c.vanishes) {
                    EXPECT_TRUE(allWeights(map, 1)) << where;
                } else {
                    EXPECT_TRUE(allWeights(map, map[0])) << where;
                    EXPECT_GT(map[0], 1) << where;
                }
            }
}

// p[0][0] = 0 gives radius 0: the 4-neighbour task runs, and its weights are
// those of the 4-neighbour formula (linear sums its four powered differences
// scaled by 1/16383; satlig weighs them with the spatial factors of radius 1
// and the centre's own share).
TEST_F(HDRWindowTest, SizeZeroRunsTheFourNeighbourTask)
{
    const CPicture src = NoisePicture(9, 7, 11);
    const struct
    {
        const char *kernel;
        int (*reference)(const CPicture &, int, int, const MP_Params &);
    } cases[] = {
        {"MP_calcPixelHDRlinear",
         [](const CPicture &pic, int x, int y, const MP_Params &p) { return linearNeighbourWeight(pic, x, y, p); }},
        {"MP_calcPixelHDRsatlig", satligNeighbourWeight},
    };
    for (const auto &c : cases) {
        setRows(0.0f, 0.3f);
        const std::vector<uint16_t> map = weigh(c.kernel, src);
        ASSERT_FALSE(MP_calcHDRWindow(&m_params).UsesWindow());
        for (const auto &[x, y] : {std::pair{0, 0}, {4, 3}, {8, 6}, {8, 0}, {2, 6}}) {
            const int expected = c.reference(src, x, y, m_params);
            EXPECT_NEAR(map[static_cast<size_t>(y) * src.width + x], expected, kTolerance)
                << c.kernel << " at " << x << "," << y;
        }
    }
}

// At (0, 0) the 4-neighbour task takes the pixel itself as its upper and
// left neighbour: a dark corner beside bright neighbours compares with
// itself twice. Mirrored neighbours would give a clearly larger weight.
TEST_F(HDRWindowTest, CornerPixelIsItsOwnUpperAndLeftNeighbour)
{
    CPicture src = FlatPicture(4, 3, 50000, 50000, 50000);
    src.at(0, 0, 0) = src.at(0, 0, 1) = src.at(0, 0, 2) = 20000;
    setRows(0.0f, 0.3f);
    const std::vector<uint16_t> map = weigh("MP_calcPixelHDRlinear", src);
    const int clamped = linearNeighbourWeight(src, 0, 0, m_params);
    const int mirrored = linearNeighbourWeight(src, 0, 0, m_params, /*mirrored=*/true);
    EXPECT_NEAR(map[0], clamped, kTolerance);
    EXPECT_GT(std::abs(mirrored - clamped), 10 * kTolerance);
}

// Near the edges the window is clipped: fewer pixels are visited, none is
// reflected. The window task of linear against its direct evaluation, at
// corners, edges and inside, for a step of 1 and a larger one.
TEST_F(HDRWindowTest, WindowIsClippedAtTheEdges)
{
    const CPicture src = PhotoLikePicture(23, 17);
    for (const float size : {0.12f, 0.6f}) {
        setRows(size, 0.4f);
        const std::vector<uint16_t> map = weigh("MP_calcPixelHDRlinear", src);
        const MP_HDRWindow win = MP_calcHDRWindow(&m_params);
        ASSERT_TRUE(win.UsesWindow()) << size;
        bool mirroringDiffers = false;
        for (const auto &[x, y] : {std::pair{0, 0}, {22, 16}, {22, 0}, {0, 9}, {11, 8}, {3, 15}}) {
            const int expected = linearWindowWeight(src, x, y, m_params);
            EXPECT_NEAR(map[static_cast<size_t>(y) * src.width + x], expected, kTolerance)
                << "size " << size << " (radius " << win.radius << ", step " << win.step << ") at " << x << ","
                << y;
            mirroringDiffers = mirroringDiffers
                            || std::abs(linearWindowWeight(src, x, y, m_params, true) - expected) > kTolerance;
        }
        EXPECT_TRUE(mirroringDiffers) << "the pixels chosen do not tell clipping from mirroring";
        if (size > 0.5f) {
            EXPECT_GT(win.step, 1);
        }
    }
}

// The weights do not depend on the thread count or the row splitting.
TEST_F(HDRWindowTest, ThreadCountDoesNotChangeTheMap)
{
    const CPicture src = PhotoLikePicture(41, 150);
    for (const char *kernel : kKernels)
        for (const float size : {0.0f, 0.3f}) {
            std::vector<uint16_t> reference;
            for (const int threads : {1, 3, 8}) {
                MP_UI_SetIdealThreadCount(threads);
                setRows(size, 0.5f);
                const std::vector<uint16_t> map = weigh(kernel, src);
                if (reference.empty())
                    reference = map;
                else
                    EXPECT_TRUE(map == reference) << kernel << " size " << size << ", " << threads << " threads";
            }
        }
}

// ---------------------------------------------------------------------------
// loglinear on black pixels and on large brightness steps

// A black/white edge and a step of 1.5 stops: logarithms are floored at one
// level, and differences of one stop or more read the last power-table
// entry (a masked index would wrap 1.5 stops round to 0.5). The 4-neighbour
// weights at the edges match the direct evaluation; black and flat areas
// weigh 1; the window path is defined on the same picture.
TEST_F(HDRWindowTest, LoglinearIsDefinedForBlackPixelsAndLargeSteps)
{
    CPicture src(12, 6);
    src.fill([](int x, int y, int) -> uint16_t {
        if (y < 3)
            return x < 6 ? 0 : 65535;          // black | white
        return x < 6 ? 8000 : 22627;            // 1.5 stops apart
    });
    setRows(0.0f, 0.1f);
    const std::vector<uint16_t> map = weigh("MP_calcPixelHDRloglinear", src);
    for (const auto &[x, y] : {std::pair{5, 0}, {6, 1}, {5, 4}, {6, 5}, {0, 0}, {11, 5}}) {
        const int expected = loglinearNeighbourWeight(src, x, y, m_params);
        EXPECT_NEAR(map[static_cast<size_t>(y) * src.width + x], expected, kTolerance) << x << "," << y;
    }
    EXPECT_GT(map[5 * 12 + 6], 1);
    EXPECT_EQ(map[0], 1); // black among black

    // The window path on the same picture: flat areas 1, both edges above 1.
    setRows(0.3f, 0.1f);
    const std::vector<uint16_t> window = weigh("MP_calcPixelHDRloglinear", src);
    ASSERT_TRUE(MP_calcHDRWindow(&m_params).UsesWindow());
    for (size_t i = 0; i < window.size(); ++i)
        EXPECT_GE(window[i], 1) << i;
    EXPECT_GT(window[1 * 12 + 5], 1);
    EXPECT_GT(window[4 * 12 + 6], 1);
}

// ---------------------------------------------------------------------------
// The resolution-dependent threshold

TEST(CalcThresholdByResolution, ScalesByResolutionAndValue)
{
    const struct
    {
        int w;
        int h;
        float exponent;
        float value;
        float factor;
    } cases[] = {
        {1000, 1000, 0.5f, 0.75f, 1.0f},   // 1 MP: unchanged
        {640, 480, 2.0f, 0.75f, 1.0f},     // below 1 MP: unchanged, whatever the exponent
        {1, 1, 0.5f, 0.0f, 3.625f},        // value 0
        {1000, 1000, 0.5f, 1.0f, 0.55f},   // value 1
        {2000, 2000, 0.5f, 0.75f, 0.5f},   // 4 MP, exponent 0.5: halved
        {2000, 2000, 0.5f, 0.0f, 1.8125f}, // both
    };
    for (const auto &c : cases)
        EXPECT_FLOAT_EQ(CalcThresholdByResolution(c.w, c.h, 0.08f, c.exponent, c.value), 0.08f * c.factor)
            << c.w << "x" << c.h << " exponent " << c.exponent << " value " << c.value;
}

} // namespace
