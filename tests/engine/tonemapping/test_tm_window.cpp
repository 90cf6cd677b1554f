// The window loop and the formulas of the windowed tone-mapping operators
// against a double-precision per-pixel reference, and the loop's edge rules.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_taskparams.h"
#include "engine/tonemapping/MP_calc_tm.h"
#include "engine/tonemapping/MP_calc_tm_window.h"
#include "tests/support/operatorkit.h"
#include "tests/support/windowreference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

// Double-precision references of the windowed tone-mapping operators: the
// window rules, the weights, the curves and the ten formulas written out
// directly, one pixel at a time.
namespace tmreference {

using testsupport::CPicture;
using windowreference::kernelWeight;
using windowreference::lumOf;
using RGB = std::array<double, 3>;

struct SWindow
{
    double lumsum = 0, lumdiff = 0, lumdist = 0, lumdet = 0;
    RGB colora{};
};

struct SPixel
{
    RGB color0{};
    RGB color0b{};
    int K = 0;
    double lum0 = 0;
};

inline double log2Entry(int i) { return i == 0 ? 0.001 : std::log2(1.0 + i / 65535.0); }
inline int index16(double v) { return static_cast<int>(std::clamp(std::floor(v * 65535.0), 0.0, 65535.0)); }

// The operator's colour from the light-compressed colour.
inline RGB formula(const std::string &op, const SPixel &px, const SWindow &w, double s)
{
    auto scaled = [&](double f) { return RGB{px.color0b[0] * f, px.color0b[1] * f, px.color0b[2] * f}; };
    const double n2 = px.color0b[0] * px.color0b[0] + px.color0b[1] * px.color0b[1] + px.color0b[2] * px.color0b[2];
    if (op == "lummeangrad") {
        const double P = std::pow(index16(std::fabs(w.lumdiff)) / 65535.0, 1.0 - 0.5 * s);
        const double D = 1.0 / (w.lumsum + 0.01) + (w.lumdiff >= 0 ? P : -P);
        return scaled((1 - s) + s * D);
    }
    if (op == "constgradlum") {
        const double q = std::sqrt(std::sqrt(w.lumdist));
        return scaled((1 - s) + s * (q + (1 - q) * 0.75 / (w.lumsum + 0.01)));
    }
    if (op == "gradlum") {
        const double t = 0.99 * s, i = 1.0 / (px.lum0 + 0.01), v = w.lumsum * w.lumdist * i;
        return scaled((1 - t + 0.75 * t * i) * (1 - v) + v / std::sqrt(n2 + 0.001));
    }
    if (op == "intense") {
        const double q = px.lum0 > 0 ? ((0.4 * s + 0.1) / px.lum0) * 1.5 : 0.0;
        RGB c;
        for (int k = 0; k < 3; ++k)
            c[k] = std::pow(q * px.color0b[k], 1.5 - px.lum0);
        return c;
    }
    if (op == "sigmoid") {
        const double e = std::exp(16 * w.lumdiff - (8 * log2Entry(px.K) - 4));
        return scaled((1 - s) + 0.5 * s * (1 + 1 / std::sqrt(n2 + 0.001)) * (1 + e) * px.lum0);
    }
    if (op == "fattal")
        return scaled(w.lumsum > 0 ? (1 - s) + s * (s / w.lumsum) * std::pow(w.lumsum / s, 0.05 + w.lumdist) : 1 - s);
    if (op == "meanexp") {
        const double e = 0.999 * s;
        return scaled(w.lumsum > 0 ? std::pow((px.lum0 + e) * 0.75 / w.lumsum, 1.5 * e) : 1.0);
    }
    if (op == "meanlin") {
        const double t = 1 + std::min(std::max(w.lumsum - w.lumdet, 0.0), 1.0);
        return scaled((1 - s) + s * (1 + px.lum0) / (t * std::sqrt(n2 + 0.001)));
    }
    if (op == "meanlog") {
        const double e = 0.999 * s;
        const int i = index16(w.lumsum + 0.5 / 65535.0); // the nearest entry
        const double k = std::pow(log2Entry(index16(e)), e);
        return scaled(k / std::pow(log2Entry(i), e));
    }
    // meandiff
    const double q = 1 / std::sqrt(std::sqrt(w.colora[0] * w.colora[1] * w.colora[2] + 0.001));
    const double u = s * (px.lum0 + 0.001) / (w.lumsum + 0.001);
    RGB c;
    for (int k = 0; k < 3; ++k)
        c[k] = (1 - s) * px.color0b[k] + u * q * w.colora[k];
    return c;
}

inline bool gaussian(const std::string &op) { return op == "meanexp" || op == "meanlin" || op == "meanlog"; }

struct SKernel
{
    int r;
    int step;
    double norm;
};

// The radius rule with the values the dispatcher put into the record.
inline SKernel kernelOf(const std::string &op, const MP_Params &p)
{
    const float product = 500.0f * p.p[0][0] * p.previewscalingfactor * p.unit_kernel_multiplier;
    const int r0 = std::clamp(static_cast<int>(product), 0, 500);
    const int step = std::max(1, p.loopstep + r0 / std::max(1, static_cast<int>(p.cpu_loopstep_mulitplier)));
    int r = r0 - r0 % step;
    if (r < 1)
        r = 1;
    const double norm = gaussian(op) ? 65535.0 / (2.0 * r * r) : 1.0 / (static_cast<double>(r) * r);
    return {r, step, norm};
}

inline double rangeWeight(int a) { return 1.0 / (a / 65535.0 + 0.001); }

// The whole reduced (or 3 x 3) result of operator op on src, with the record
// as the dispatcher left it after running the operator; the masking curve is
// the constant g.
inline CPicture reference(const std::string &op, const CPicture &src, const MP_Params &p, double g, bool panorama)
{
    const int w = src.width, h = src.height;
    const SKernel k = kernelOf(op, p);
    const double s = op == "meandiff" ? 0.99 * p.p[1][0] + 0.01 : p.p[1][0] + 0.001;
    const double lc = p.p[2][0];
    const double q = lc * 0.999 + 1.001;
    const double m = p.tmedgeprotectmul, ee = p.tmedgeprotectexp;
    const bool fattal = op == "fattal";
    std::vector<int> lum(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            lum[static_cast<size_t>(y) * w + x] = lumOf(p, src, x, y);
    CPicture out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            SPixel px;
            for (int c = 0; c < 3; ++c)
                px.color0[c] = src.at(x, y, c) / 65535.0;
            if (fattal && k.r > 1) {
                px.lum0 = p.lumr * px.color0[0] + p.lumg * px.color0[1] + p.lumb * px.color0[2];
                px.K = index16(px.lum0);
            } else {
                px.K = lum[static_cast<size_t>(y) * w + x];
                px.lum0 = px.K / 65535.0;
            }
            double sw = 0, sr = 0, sd = 0, sa = 0, sdet = 0;
            RGB sc{};
            auto add = [&](int col, int row, double kw) {
                const int v = lum[static_cast<size_t>(row) * w + col];
                const int d = px.K - v;
                const int a = std::abs(d);
                const double wt = kw * rangeWeight(a);
                sw += wt;
                sr += wt * v;
                sd += wt * d;
                sa += wt * a;
                sdet += wt * (d > 0 ? 1 : (d < 0 ? -1 : 0)) * std::sqrt(a / 65535.0);
                for (int c = 0; c < 3; ++c)
                    sc[c] += wt * src.at(col, row, c);
            };
            if (k.r == 1) {
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int row = std::clamp(y + dy, 0, h - 1);
                        int col = x + dx;
                        col = panorama ? (col % w + w) % w : std::clamp(col, 0, w - 1);
                        add(col, row, kernelWeight(dx, dy, k.norm));
                    }
            } else {
                windowreference::forWindow(p, x, y, w, h, {k.r, k.step, k.norm}, panorama,
                                           [&](int dx, int dy, int col) { add(col, y + dy, kernelWeight(dx, dy, k.norm)); });
            }
            if (!(sw > 0)) {
                for (int c = 0; c < 3; ++c)
                    out.at(x, y, c) = src.at(x, y, c);
                continue;
            }
            SWindow win;
            win.lumsum = sr / sw / 65535.0;
            win.lumdiff = sd / sw / 65535.0;
            win.lumdist = sa / sw / 65535.0;
            win.lumdet = sdet / sw;
            for (int c = 0; c < 3; ++c)
                win.colora[c] = sc[c] / (65535.0 * sw);
            // Light compression.
            const double v = 0.99 * lc + 0.01;
            double t = px.lum0 - (1 - v);
            px.color0b = px.color0;
            if (t > 0) {
                t /= v;
                for (int c = 0; c < 3; ++c)
                    px.color0b[c] = t * std::pow(px.color0[c], q) + (1 - t) * px.color0[c];
            }
            RGB e = formula(op, px, win, s);
            // Damping.
            double a = std::clamp(e[0] * p.lumr + e[1] * p.lumg + e[2] * p.lumb, 0.0, 1.0);
            const double vv = 1 - a * 0.7;
            const double d = 2 * (0.5 - px.lum0), d6 = std::pow(d, 6), ww = 1 - d6;
            for (int c = 0; c < 3; ++c)
                e[c] = px.color0b[c] * ((1 - vv) * ww + d6) + e[c] * (vv * ww);
            if (m >= 0.001) {
                const double f = 1 - std::pow(index16(win.lumdist * s) / 65535.0, ee) * m;
                for (int c = 0; c < 3; ++c)
                    e[c] = (1 - f) * px.color0b[c] + f * e[c];
            }
            for (int c = 0; c < 3; ++c) {
                const double mixed = px.color0[c] * (1 - g) + e[c] * g;
                out.at(x, y, c) = static_cast<uint16_t>(std::floor(std::clamp(mixed, 0.0, 1.0) * 65535.0));
            }
        }
    return out;
}

} // namespace tmreference

using namespace testsupport;

namespace {

const char *const kOperators[] = {"lummeangrad", "sigmoid", "constgradlum", "gradlum", "intense",
                                  "fattal",      "meanexp", "meanlin",      "meanlog", "meandiff"};

std::string kernelOf(const std::string &op) { return "MP_calcPixelTM" + op; }

class ToneMappingWindow : public COperatorTest
{
protected:
    void settings(float radius, float strength, float licomp, float mask)
    {
        SetOperatorDefaults(&m_params, 6);
        m_params.p[0][0] = radius;
        m_params.p[1][0] = strength;
        m_params.p[2][0] = licomp;
        SetCurve(&m_params, 5, mask);
    }
};

struct SReferenceCase
{
    float radius;       // slider; 0 gives the 3 x 3 task
    float edgeProtect;  // edge-protect slider (0: off)
    bool panorama;
};

// Every formula, through the window loop and the 3 x 3 task, within one
// level of the double-precision reference on a textured 32 x 24 picture.
TEST_F(ToneMappingWindow, EveryOperatorMatchesTheReference)
{
    const SReferenceCase cases[] = {
        {0.0f, 0.0f, false}, {0.02f, 0.0f, false}, {0.05f, 0.5f, false}, {0.02f, 0.0f, true}, {0.0f, 0.5f, true},
    };
    const CPicture src = PhotoLikePicture(32, 24);
    for (const SReferenceCase &c : cases)
        for (const char *op : kOperators) {
            MP_UI_SetPanoramaMode(c.panorama ? 1 : 0);
            MP_UI_SetTMEdgeProtectExponentBySliderValue(c.edgeProtect);
            settings(c.radius, 0.6f, 0.3f, 0.8f);
            const CPicture out = run(kernelOf(op).c_str(), src);
            const CPicture ref = tmreference::reference(op, src, m_params, MP_temp3_table[0], c.panorama);
            EXPECT_LE(MaxDifference(out, ref), 1)
                << op << " radius " << c.radius << " edge " << c.edgeProtect << " panorama " << c.panorama;
        }
    MP_UI_SetTMEdgeProtectExponentBySliderValue(0.0f);
}

// The full task at a normal blend (forced by an opacity just below 100 %,
// mixed back by hand) follows the same reference.
TEST_F(ToneMappingWindow, FullTaskMatchesTheReduced)
{
    const CPicture src = PhotoLikePicture(32, 24);
    for (const char *op : kOperators) {
        settings(0.03f, 0.5f, 0.5f, 1.0f);
        const CPicture reduced = run(kernelOf(op).c_str(), src);
        settings(0.03f, 0.5f, 0.5f, 1.0f);
        m_params.p[6][1] = 99.9999f;
        const CPicture full = run(kernelOf(op).c_str(), src);
        EXPECT_LE(MaxDifference(reduced, full), 1) << op;
    }
}

// A pixel outside every region shape is written back through the 16-bit
// conversion: 257 comes back as 256.
TEST_F(ToneMappingWindow, PixelsOutsideTheShapesAreWrittenBack)
{
    const CPicture src = FlatPicture(12, 6, 257, 257, 257);
    settings(0.02f, 0.5f, 0.5f, 1.0f);
    const float ellipse[8] = {1.0f, 0.2f, 0.3f, 0.5f, 0.0001f, 1.0f, 0.25f, 0.5f};
    std::copy(std::begin(ellipse), std::end(ellipse), m_params.p[7]);
    const CPicture out = run("MP_calcPixelTMfattal", src);
    EXPECT_EQ(out.at(11, 5, 0), 256);
    EXPECT_EQ(out.at(11, 5, 2), 256);
}

// In panorama mode the windows wrap: a picture rolled by k columns gives the
// result rolled by k, also for windows wider than the picture.
TEST_F(ToneMappingWindow, PanoramaWindowsWrapAroundTheEdges)
{
    MP_UI_SetPanoramaMode(1);
    const CPicture src = PhotoLikePicture(13, 9);
    for (float radius : {0.02f, 0.2f}) {
        settings(radius, 0.5f, 0.5f, 1.0f);
        const CPicture out = run("MP_calcPixelTMmeanexp", src);
        settings(radius, 0.5f, 0.5f, 1.0f);
        const CPicture rolled = run("MP_calcPixelTMmeanexp", RollColumns(src, 5));
        EXPECT_TRUE(rolled == RollColumns(out, 5)) << radius;
    }
}

// The 3 x 3 task repeats edge columns outside panorama mode (column 0 reads
// columns 0, 0, 1) and wraps them in panorama mode (w - 1, 0, 1).
TEST_F(ToneMappingWindow, SizeOneBorderRules)
{
    // Column 0 bright, column 1 mid, the rest dark: only the edge rule
    // decides what column 0 sees.
    CPicture src(6, 3);
    src.fill([](int x, int, int) { return static_cast<uint16_t>(x == 0 ? 50000 : (x == 1 ? 30000 : 5000)); });
    struct SCase
    {
        bool panorama;
    } cases[] = {{false}, {true}};
    for (const SCase &c : cases) {
        MP_UI_SetPanoramaMode(c.panorama ? 1 : 0);
        settings(0.0f, 0.7f, 0.2f, 1.0f);
        const CPicture out = run("MP_calcPixelTMfattal", src);
        const CPicture ref = tmreference::reference("fattal", src, m_params, 1.0, c.panorama);
        EXPECT_LE(MaxDifference(out, ref), 1) << c.panorama;
    }
    // The two rules see different neighbours at column 0.
    MP_UI_SetPanoramaMode(0);
    settings(0.0f, 0.7f, 0.2f, 1.0f);
    const CPicture clamped = run("MP_calcPixelTMfattal", src);
    MP_UI_SetPanoramaMode(1);
    settings(0.0f, 0.7f, 0.2f, 1.0f);
    const CPicture wrapped = run("MP_calcPixelTMfattal", src);
    EXPECT_NE(clamped.at(0, 1, 0), wrapped.at(0, 1, 0));
    EXPECT_EQ(clamped.at(3, 1, 0), wrapped.at(3, 1, 0));
}

// Windows without a sample (a picture narrower than the step, with an odd
// half width on an even step) keep the pixel; nothing becomes NaN.
TEST_F(ToneMappingWindow, EmptyWindowsKeepThePixel)
{
    for (const char *op : kOperators) {
        for (int w : {1, 2}) {
            const CPicture src = PhotoLikePicture(w, 40);
            settings(0.6f, 0.5f, 0.5f, 1.0f);
            m_params.loopstep = 2; // an even step
            const CPicture out = run(kernelOf(op).c_str(), src);
            const CPicture ref = tmreference::reference(op, src, m_params, 1.0, false);
            EXPECT_LE(MaxDifference(out, ref), 1) << op << " width " << w;
        }
    }
}

// An even step and odd row half widths: the columns -R, -R + 2, ... never
// reach column 0 of a one-pixel-wide picture, so every window is empty and
// the reduced task keeps every pixel exactly.
TEST_F(ToneMappingWindow, OddHalfWidthsOnAnEvenStepKeepAOnePixelColumn)
{
    const CPicture src = PhotoLikePicture(1, 30);
    for (size_t i = 0; i < std::size(kOperators); ++i) {
        const char *op = kOperators[i];
        settings(0.3f, 0.5f, 0.5f, 1.0f);
        run(kernelOf(op).c_str(), src); // the dispatcher's row half widths, all odd
        ASSERT_EQ(m_params.lx[500] % 2, 1);
        m_params.loopstep = 2;
        m_params.cpu_loopstep_mulitplier = 100000.0f; // step = loopstep
        CPicture dst(1, 30);
        using Entry = int (*)(unsigned, unsigned, const uint16_t *, uint16_t *, unsigned, unsigned, MP_Params *);
        const Entry entries[] = {MP_calcPixelTMlummeangrad, MP_calcPixelTMsigmoid, MP_calcPixelTMconstgradlum,
                                 MP_calcPixelTMgradlum,     MP_calcPixelTMintense, MP_calcPixelTMfattal,
                                 MP_calcPixelTMmeanexp,     MP_calcPixelTMmeanlin, MP_calcPixelTMmeanlog,
                                 MP_calcPixelTMmeandiff};
        const Entry entry = entries[i];
        ASSERT_EQ(entry(1, 30, src.data(), dst.data(), 6, 6, &m_params), 0);
        EXPECT_EQ(TaskParamsV.step, 2);
        EXPECT_TRUE(dst == src) << op;
    }
}

// A narrow call after a wide one gives exactly what it gives alone: no window
// reads a weight left behind by the wider call.
TEST_F(ToneMappingWindow, ResultsDoNotDependOnAnEarlierWiderCall)
{
    const CPicture src = PhotoLikePicture(40, 30);
    for (const char *op : {"fattal", "meanexp"}) {
        settings(0.03f, 0.5f, 0.5f, 1.0f);
        const CPicture first = run(kernelOf(op).c_str(), src);
        settings(1.0f, 0.5f, 0.5f, 1.0f);
        run(kernelOf(op).c_str(), src);
        settings(0.03f, 0.5f, 0.5f, 1.0f);
        const CPicture again = run(kernelOf(op).c_str(), src);
        EXPECT_TRUE(first == again) << op;
    }
}

// Row tasks over any split give the same bits.
TEST_F(ToneMappingWindow, ThreadCountsGiveIdenticalResults)
{
    const CPicture src = PhotoLikePicture(45, 150);
    for (const char *op : kOperators) {
        CPicture results[3] = {CPicture(1, 1), CPicture(1, 1), CPicture(1, 1)};
        const int threads[3] = {1, 3, 8};
        for (int i = 0; i < 3; ++i) {
            MP_UI_SetIdealThreadCount(threads[i]);
            settings(0.04f, 0.5f, 0.5f, 1.0f);
            results[i] = run(kernelOf(op).c_str(), src);
        }
        EXPECT_TRUE(results[0] == results[1]) << op;
        EXPECT_TRUE(results[0] == results[2]) << op;
    }
}

// The eight-lane window sums are those of the one-pixel loop, bit for bit:
// a pixel gives the same result whichever lane of a group it falls in.
TEST_F(ToneMappingWindow, LaneGroupsDoNotChangeTheResult)
{
    const CPicture src = PhotoLikePicture(64, 20);
    settings(0.02f, 0.5f, 0.5f, 1.0f);
    const CPicture out = run("MP_calcPixelTMfattal", src);
    // Cropping three columns off the left shifts every pixel to another lane
    // position; pixels whose windows stay inside give identical results.
    CPicture cropped(61, 20);
    cropped.fill([&](int x, int y, int c) { return src.at(x + 3, y, c); });
    settings(0.02f, 0.5f, 0.5f, 1.0f);
    const CPicture outCropped = run("MP_calcPixelTMfattal", cropped);
    const int reach = m_params.lx_max;
    for (int y = 0; y < 20; ++y)
        for (int x = reach + 3; x < 61 - reach; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(outCropped.at(x, y, c), out.at(x + 3, y, c)) << x << "," << y;
}

struct SGainCase
{
    float s;
    float lumsum;
    float lumdist;
    float expected;
};

// The worked values of Fattal's gain.
TEST(ToneMappingFormulas, FattalGain)
{
    const SGainCase cases[] = {
        {0.5f, 0.25f, 0.0f, 1.4659f}, {0.5f, 0.25f, 0.2f, 1.3409f}, {0.5f, 0.0f, 0.0f, 0.5f},
        {0.3f, 0.0f, 0.7f, 0.7f},     {0.4f, 0.4f, 0.0f, 1.0f},     {0.4f, 0.4f, 0.9f, 1.0f},
    };
    for (const SGainCase &c : cases)
        EXPECT_NEAR(tmwindow::FattalGain(c.s, c.lumsum, c.lumdist), c.expected, 1e-4) << c.s << " " << c.lumsum;
}

struct SMeanExpCase
{
    float s;
    float lum0;
    float lumsum;
    float expected;
};

TEST(ToneMappingFormulas, MeanExpGain)
{
    const SMeanExpCase cases[] = {
        {0.5f, 0.2f, 0.4f, 1.2253f}, // worked value
        {0.5f, 0.2f, 0.0f, 1.0f},    // black window
        {0.6f, 0.1f, (0.1f + 0.999f * 0.6f) * 0.75f, 1.0f},
    };
    for (const SMeanExpCase &c : cases)
        EXPECT_NEAR(tmwindow::MeanExpGain(c.s, c.lum0, c.lumsum), c.expected, 1e-4);
}

// meandiff with zero colour means: q = 0.001^(-1/4) and the effect is
// (1 - s) times the compressed colour, however large u is.
TEST(ToneMappingFormulas, MeanDiffWithZeroMeans)
{
    EXPECT_NEAR(tmwindow::MeanDiffColourGain(MP_RGBf{0, 0, 0}), 5.6234f, 1e-3);
    tmwindow::SPixel px{MP_RGBf{0.5f, 0.4f, 0.3f}, MP_RGBf{0.5f, 0.4f, 0.3f}, 30000, 30000.0f / 65535.0f};
    tmwindow::SWindowResult w;
    w.lumsum = 0.0f;
    const MP_RGBf e = tmwindow::PMeanDiff::Colour(px, w, 0.25f);
    EXPECT_FLOAT_EQ(e.r, 0.75f * 0.5f);
    EXPECT_FLOAT_EQ(e.b, 0.75f * 0.3f);
}

// The iterative Fattal step's gain at a black window is 1 - s.
TEST_F(ToneMappingWindow, IterativeStepGainAtABlackWindow)
{
    CPicture src = FlatPicture(8, 8, 0, 0, 0);
    CPicture dst(8, 8);
    settings(0.02f, 0.5f, 0.5f, 1.0f);
    run("MP_calcPixelTMfattal", src); // dispatcher fields
    std::vector<uint16_t> lum(64), map(192);
    ASSERT_EQ(MP_ITER_calcPixelTMfattal(8, 8, src.data(), dst.data(), 6, 6, &m_params, lum.data(), map.data()), 0);
    EXPECT_FLOAT_EQ(MP_temp5_table[0], 1.0f - (0.999f * 0.5f + 0.001f));
    EXPECT_TRUE(dst == src);
    EXPECT_EQ(MP_ITER_calcPixelTMfattal(8, 8, src.data(), dst.data(), 6, 6, &m_params, nullptr, map.data()), -1);
}

// The "Makrodetail" and "Mikrodetail" sliders change nothing.
TEST_F(ToneMappingWindow, DetailSlidersChangeNothing)
{
    const CPicture src = PhotoLikePicture(20, 14);
    settings(0.03f, 0.5f, 0.5f, 1.0f);
    const CPicture plain = run("MP_calcPixelTMfattal", src);
    settings(0.03f, 0.5f, 0.5f, 1.0f);
    m_params.p[3][0] = 0.9f;
    m_params.p[4][0] = 0.1f;
    EXPECT_TRUE(run("MP_calcPixelTMfattal", src) == plain);
}

} // namespace
