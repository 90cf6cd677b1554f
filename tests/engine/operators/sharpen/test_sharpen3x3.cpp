// Sharpen and SubSharpen: the stretch against double-precision references,
// the spread at which Sharpen stretches in full, edges, wrap and clamping.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/openclmanager.h"
#include "engine/operators/sharpen/MP_calccl_sharpen3x3.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace testsupport;

constexpr const char *kSharpen = "MP_calcPixelSharpen";
constexpr const char *kSubSharpen = "MP_calcPixelSubSharpen";

// Sharpen with strength d and a flat curve at y.
void sharpenRecord(MP_Params *p, float d, float y)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = d;
    for (int i = 0; i < 6; ++i) {
        p->p[1][2 * i] = 0.2f * static_cast<float>(i);
        p->p[1][2 * i + 1] = y;
    }
}

void subSharpenRecord(MP_Params *p, float e, float q)
{
    SetOperatorDefaults(p, -1);
    p->p[0][0] = e;
    p->p[1][0] = q;
}

// Integer luminance of the record's weights, as every operator computes it.
std::vector<int> luminance(const CPicture &src, const MP_Params &p)
{
    const int wr = static_cast<int>(16384.0f * p.lumr);
    const int wg = static_cast<int>(16384.0f * p.lumg);
    const int wb = static_cast<int>(16384.0f * p.lumb);
    std::vector<int> lum(static_cast<size_t>(src.width) * src.height);
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x)
            lum[static_cast<size_t>(y) * src.width + x] =
                (wr * src.at(x, y, 0) + wg * src.at(x, y, 1) + wb * src.at(x, y, 2)) >> 14;
    return lum;
}

struct SExtremes
{
    int mx = 0;
    int mn = 65535;
};

// Extremes of the 3 x 3 neighbourhood with repeated edge rows and columns.
SExtremes extremes(const std::vector<int> &lum, int w, int h, int x, int y)
{
    SExtremes e;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int v = lum[static_cast<size_t>(std::clamp(y + dy, 0, h - 1)) * w + std::clamp(x + dx, 0, w - 1)];
            e.mx = std::max(e.mx, v);
            e.mn = std::min(e.mn, v);
        }
    return e;
}

// Sharpen's neutral-blend result in double precision, straight from the
// formulas: U = min(1, 20 spread / 65535), the stretch of the luminance
// between the integer halves, the mix with the curve value f.
CPicture sharpenOracle(const CPicture &src, const MP_Params &p, double d, double f)
{
    const int w = src.width, h = src.height;
    const std::vector<int> lum = luminance(src, p);
    CPicture out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int a = lum[static_cast<size_t>(y) * w + x];
            const SExtremes e = extremes(lum, w, h, x, y);
            double weight = 1.0;
            if (e.mx > e.mn && a > 0) {
                const double u = std::min(1.0, (e.mx - e.mn) * 20.0 / 65535.0);
                const double ratio = (a - (e.mn >> 1)) / ((a / 65535.0) * ((e.mx >> 1) + 32768 - (e.mn >> 1)));
                weight = (1.0 - d) + (ratio * u + (1.0 - u)) * d;
            }
            for (int c = 0; c < 3; ++c) {
                const double v = src.at(x, y, c) / 65535.0;
                const double t = v * (1.0 - f) + v * weight * f;
                out.at(x, y, c) = static_cast<uint16_t>(std::clamp(std::trunc(t * 65535.0), 0.0, 65535.0));
            }
        }
    return out;
}

// SubSharpen's result in double precision: bounds between the mix of the
// pixel's own luminance and the extremes, on the 16-bit values.
CPicture subSharpenOracle(const CPicture &src, const MP_Params &p, double e, double q)
{
    const int w = src.width, h = src.height;
    const std::vector<int> lum = luminance(src, p);
    const double share = std::trunc(16384.0 * q) / 16384.0;
    CPicture out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double l = lum[static_cast<size_t>(y) * w + x] / 65535.0;
            const SExtremes n = extremes(lum, w, h, x, y);
            const double lo = ((1.0 - share) * l + share * n.mn / 65535.0) / 2.0;
            const double hi = 0.5 + ((1.0 - share) * l + share * n.mx / 65535.0) / 2.0;
            const double factor = (1.0 - e) + (l - lo) / ((hi - lo) * (l + 0.001)) * e;
            for (int c = 0; c < 3; ++c)
                out.at(x, y, c) = static_cast<uint16_t>(std::clamp(std::trunc(src.at(x, y, c) * factor), 0.0, 65535.0));
        }
    return out;
}

class Sharpen3x3 : public COperatorTest
{
};

// A textured picture with a black pixel, a pixel whose luminance is 0 while
// its blue channel is not, and spreads on both sides of full stretch.
CPicture fixture()
{
    CPicture src = PhotoLikePicture(32, 24);
    for (int c = 0; c < 3; ++c) {
        src.at(3, 3, c) = 0;
        src.at(20, 5, c) = c == 2 ? 8 : 0; // (8 x 1867) >> 14 = 0
    }
    return src;
}

TEST_F(Sharpen3x3, SharpenMatchesTheDoublePrecisionReference)
{
    struct Case { float d; float curve; };
    const Case cases[] = {{0.7f, 1.0f}, {1.0f, 1.0f}, {0.3f, 0.6f}, {1.0f, 0.25f}};
    const CPicture src = fixture();
    for (const Case &c : cases) {
        sharpenRecord(&m_params, c.d, c.curve);
        const CPicture dst = run(kSharpen, src);
        EXPECT_LE(MaxDifference(dst, sharpenOracle(src, m_params, c.d, c.curve)), 1) << c.d << " " << c.curve;
        EXPECT_FALSE(dst == src);
        // A black centre has no ratio and is kept; so is a pixel of luminance 0.
        EXPECT_EQ(dst.at(3, 3, 0), 0);
        EXPECT_EQ(dst.at(20, 5, 2), MP_StoreChannel(8 * 1.5259022e-05f));
    }
}

// U = 20 spread / 65535 reaches 1 at a spread of 3,277 levels: from there on
// the pixel takes the pure stretch; below, the stretch is blended in.
TEST_F(Sharpen3x3, FullStretchFromASpreadOf3277)
{
    // The share in single precision, as the operator computes it.
    EXPECT_GT(static_cast<float>(3277) * MP_SHARPEN_SPREAD_FACTOR, 1.0f);
    EXPECT_LT(static_cast<float>(3276) * MP_SHARPEN_SPREAD_FACTOR, 1.0f);
    sharpenRecord(&m_params, 1.0f, 1.0f);
    m_params.lumr = 1.0f;
    m_params.lumg = 0.0f;
    m_params.lumb = 0.0f;
    for (int spread : {3000, 3276, 3277, 3278, 20000}) {
        // Grey 30000 with one darker neighbour: the centre's neighbourhood spans `spread`.
        CPicture src = FlatPicture(3, 3, 30000, 30000, 30000);
        for (int c = 0; c < 3; ++c)
            src.at(0, 1, c) = static_cast<uint16_t>(30000 - spread);
        const CPicture dst = run(kSharpen, src);
        const int mn = 30000 - spread, mx = 30000;
        const double ratio = (30000 - (mn >> 1)) / ((30000 / 65535.0) * ((mx >> 1) + 32768 - (mn >> 1)));
        const double pure = std::trunc(30000.0 * ratio);
        const double u = spread * 20.0 / 65535.0;
        if (spread >= 3277)
            EXPECT_NEAR(dst.at(1, 1, 0), pure, 1.0) << spread;
        else
            EXPECT_NEAR(dst.at(1, 1, 0), std::trunc(30000.0 * (ratio * u + 1.0 - u)), 1.0) << spread;
    }
}

TEST_F(Sharpen3x3, SubSharpenMatchesTheDoublePrecisionReference)
{
    struct Case { float e; float q; };
    const Case cases[] = {{0.5f, 1.0f}, {1.0f, 0.3f}, {0.2f, 0.0f}};
    const CPicture src = fixture();
    for (const Case &c : cases) {
        subSharpenRecord(&m_params, c.e, c.q);
        const CPicture dst = run(kSubSharpen, src);
        EXPECT_LE(MaxDifference(dst, subSharpenOracle(src, m_params, c.e, c.q)), 1) << c.e << " " << c.q;
    }
}

// With q = 0 the bounds come from the pixel alone: the factor is
// (1 - e) + e L / (L + 0.001), about 1 whatever the neighbourhood.
TEST_F(Sharpen3x3, SubSharpenWithoutExtremeShareBarelyChangesAnything)
{
    const CPicture src = CheckerPicture(12, 9);
    subSharpenRecord(&m_params, 1.0f, 0.0f);
    const CPicture flat = run(kSubSharpen, src);
    for (size_t i = 0; i < src.pixels.size(); ++i)
        EXPECT_NEAR(flat.pixels[i], src.pixels[i] * (1.0 - 0.001 / (src.pixels[i] / 65535.0 + 0.001)), 2.0);
    subSharpenRecord(&m_params, 1.0f, 1.0f);
    EXPECT_GT(MaxDifference(run(kSubSharpen, src), src), 5000);
}

TEST_F(Sharpen3x3, StrengthZeroIsTheIdentityUpToTheConversion)
{
    const CPicture src = NoisePicture(19, 7, 5);
    sharpenRecord(&m_params, 0.0f, 1.0f);
    // The dispatcher skips Sharpen at strength 0 with a normal layer: the
    // neutral task is called directly, the full one through a lighten layer.
    CPicture reduced(19, 7);
    ASSERT_EQ(MP_calcPixelSharpen(19, 7, src.data(), reduced.data(), 6, 6, &m_params), 0);
    m_params.p[2][0] = 1.0f;
    const CPicture full = run(kSharpen, src);
    for (size_t i = 0; i < src.pixels.size(); ++i) {
        ASSERT_EQ(reduced.pixels[i], MP_StoreChannel(src.pixels[i] * 1.5259022e-05f)) << i;
        ASSERT_EQ(full.pixels[i], reduced.pixels[i]) << i;
    }
    subSharpenRecord(&m_params, 0.0f, 1.0f);
    EXPECT_TRUE(run(kSubSharpen, src) == src);
}

// Channels leave the range where a dark-luminance pixel holds a bright
// channel: both operators stop at 65535 (and Sharpen's neutral task at 0).
TEST_F(Sharpen3x3, ResultsAreClampedToTheChannelRange)
{
    CPicture src = FlatPicture(3, 3, 10000, 10000, 10000);
    for (int c = 0; c < 3; ++c)
        src.at(1, 1, c) = c == 2 ? 65535 : 40000;
    sharpenRecord(&m_params, 1.0f, 1.0f);
    EXPECT_EQ(run(kSharpen, src).at(1, 1, 2), 65535);
    subSharpenRecord(&m_params, 1.0f, 1.0f);
    CPicture bright = FlatPicture(3, 3, 2000, 2000, 2000);
    for (int c = 0; c < 3; ++c)
        bright.at(1, 1, c) = c == 2 ? 65535 : 9000;
    EXPECT_EQ(run(kSubSharpen, bright).at(1, 1, 2), 65535);
}

// Mirroring the picture mirrors the result bit for bit: the eight-pixel
// runs of the interior and the single pixels at the edges compute the same.
TEST_F(Sharpen3x3, MirroredPictureGivesTheMirroredResult)
{
    const CPicture src = PhotoLikePicture(29, 6);
    CPicture mirrored(29, 6);
    mirrored.fill([&](int x, int y, int c) { return src.at(28 - x, y, c); });
    for (const char *kernel : {kSharpen, kSubSharpen}) {
        if (kernel == kSharpen)
            sharpenRecord(&m_params, 0.8f, 1.0f);
        else
            subSharpenRecord(&m_params, 0.6f, 0.8f);
        const CPicture a = run(kernel, src);
        const CPicture b = run(kernel, mirrored);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 29; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(a.at(x, y, c), b.at(28 - x, y, c)) << kernel << " " << x << "," << y;
    }
}

TEST_F(Sharpen3x3, PanoramaEdgesSeeEachOther)
{
    // A darker last column: wrapped, it widens the first column's spread.
    CPicture src = FlatPicture(6, 3, 30000, 30000, 30000);
    for (int y = 0; y < 3; ++y)
        for (int c = 0; c < 3; ++c) {
            src.at(5, y, c) = 20000;
            src.at(0, y, c) = 31000;
        }
    for (const char *kernel : {kSharpen, kSubSharpen}) {
        if (kernel == kSharpen)
            sharpenRecord(&m_params, 1.0f, 1.0f);
        else
            subSharpenRecord(&m_params, 1.0f, 1.0f);
        MP_UI_SetPanoramaMode(0);
        const CPicture plain = run(kernel, src);
        MP_UI_SetPanoramaMode(1);
        const CPicture wrapped = run(kernel, src);
        EXPECT_GT(wrapped.at(0, 1, 0), plain.at(0, 1, 0) + 100) << kernel;
        EXPECT_EQ(wrapped.at(2, 1, 0), plain.at(2, 1, 0)) << kernel;
    }
}

// Region shapes are SubSharpen's only switch to its full task, which works on
// the 16-bit values: a shape covering everything with weight 1 gives the
// neutral result, and pixels outside every shape keep their value exactly.
TEST_F(Sharpen3x3, SubSharpenRegionShapes)
{
    const CPicture src = PhotoLikePicture(40, 10);
    subSharpenRecord(&m_params, 0.7f, 1.0f);
    const CPicture neutral = run(kSubSharpen, src);
    m_params.p[2][0] = 3.0f; // a set of a type in neither list: weight 1 everywhere
    EXPECT_TRUE(run(kSubSharpen, src) == neutral);

    subSharpenRecord(&m_params, 0.7f, 1.0f);
    OpenCLManager::getInstance()->SetGeometryToParams(&m_params, 2, 0, 1.0f, 0.1f, 0.3f, 1.0f, 0.5f, 1.0f, 0.15f,
                                                      0.5f);
    const CPicture shaped = run(kSubSharpen, src);
    ASSERT_NE(m_params.geometry_needed, 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 20; x < 40; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(shaped.at(x, y, c), src.at(x, y, c)) << x << "," << y;
    EXPECT_NE(shaped.at(6, 5, 0), src.at(6, 5, 0));
}

} // namespace
