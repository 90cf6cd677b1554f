// Windowed denoise: colour clouds, banding, chroma noise and luminance
// flattening against a slow double-precision model of their main tasks, the
// behaviour at known settings, empty windows, panorama wrap and buffers.
#include "engine/core/MP_calc.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/operators/MP_calccl_stages.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using namespace testsupport;

constexpr const char *kClouds = "MP_calcPixelColorClouds";
constexpr const char *kBanding = "MP_calcPixelDeNoiseBanding";
constexpr const char *kChroma = "MP_calcPixelDeNoiseColor";
constexpr const char *kFlatten = "MP_calcPixelDeNoiseFlatten";

enum class EOp
{
    Clouds,
    Banding,
    Chroma,
    Flatten
};

const char *kernelOf(EOp op)
{
    switch (op) {
    case EOp::Clouds:
        return kClouds;
    case EOp::Banding:
        return kBanding;
    case EOp::Chroma:
        return kChroma;
    default:
        return kFlatten;
    }
}

MP_KernelRule ruleOf(EOp op)
{
    switch (op) {
    case EOp::Chroma:
        return MP_KernelRule{50.0f, 3.0f, 4};
    case EOp::Flatten:
        return MP_KernelRule{50.0f, 1.0f, 0};
    default:
        return MP_KernelRule{};
    }
}

// The settings of one run: sliders, a flat curve at `curve`, opacity in per
// cent (below 100 runs the full main task), loopstep.
struct SSettings
{
    float radius;
    float strength;
    float curve;
    float opacity;
    int loopstep;
};

void applySettings(MP_Params *p, const SSettings &s)
{
    SetOperatorDefaults(p, 3);
    p->loopstep = s.loopstep;
    p->p[0][0] = s.radius;
    p->p[1][0] = s.strength;
    SetCurve(p, 2, s.curve);
    p->p[3][1] = s.opacity;
}

// ---------------------------------------------------------------------------
// The model, in double precision over the same window.

struct SModel
{
    const CPicture &src;
    const MP_Params &p;
    EOp op;
    SSettings s;
    bool panorama;
    int radius;
    int step;
    float norm;

    int lum16(int x, int y) const
    {
        const int64_t wr = static_cast<int64_t>(16384.0f * p.lumr);
        const int64_t wg = static_cast<int64_t>(16384.0f * p.lumg);
        const int64_t wb = static_cast<int64_t>(16384.0f * p.lumb);
        return static_cast<uint16_t>((wr * src.at(x, y, 0) + wg * src.at(x, y, 1) + wb * src.at(x, y, 2)) >> 14);
    }

    double lum(double r, double g, double b) const { return p.lumr * r + p.lumg * g + p.lumb * b; }

    double kernel(int dx, int dy) const
    {
        const float index = static_cast<float>(dx * dx + dy * dy) * norm;
        const double i = index >= 65535.0f ? 65535.0 : std::floor(static_cast<double>(index));
        return std::exp(-i / 65535.0);
    }

    // f(dx, dy, column, row) for every sample of the window of (x, y).
    template <typename F>
    int window(int x, int y, F &&f) const
    {
        const int w = src.width, h = src.height;
        int first = -radius;
        if (panorama) {
            if (y - radius < 0)
                first = -y;
        } else {
            while (y + first < 0)
                first += step;
        }
        const int last = y + radius < h - 1 ? radius : h - 1 - y;
        int count = 0;
        for (int dy = first; dy <= last; dy += step) {
            const int half = std::min<int>(p.lx[dy + 500], 500);
            int a = -half;
            int b = half;
            if (!panorama) {
                while (x + a < 0)
                    a += step;
                b = std::min(half, w - 1 - x);
            }
            for (int dx = a; dx <= b; dx += step, ++count)
                f(dx, dy, (((x + dx) % w) + w) % w, y + dy);
        }
        return count;
    }

    double curve() const { return static_cast<double>(s.curve); }

    // The effect of the full task before the blend, in 0..1 units, or the
    // neutral task's 16-bit result; `keep` for a window without samples.
    void pixel(int x, int y, bool full, double out[3]) const
    {
        const double X0[3] = {double(src.at(x, y, 0)), double(src.at(x, y, 1)), double(src.at(x, y, 2))};
        const double c0[3] = {X0[0] / 65535.0, X0[1] / 65535.0, X0[2] / 65535.0};
        const double L0 = lum(c0[0], c0[1], c0[2]);
        // The centre's table index is defined by the single-precision
        // luminance: one level more or less moves every range weight.
        const float c0f[3] = {src.at(x, y, 0) * (1.0f / 65535.0f), src.at(x, y, 1) * (1.0f / 65535.0f),
                              src.at(x, y, 2) * (1.0f / 65535.0f)};
        const float L0f = p.lumr * c0f[0] + p.lumg * c0f[1] + p.lumb * c0f[2];
        const int i0 = static_cast<int>(std::clamp(std::floor(double(65535.0f * L0f)), 0.0, 65535.0));
        const int Yc = lum16(x, y);
        const double t = curve();
        const double st = static_cast<double>(s.strength);
        auto keep = [&] {
            for (int k = 0; k < 3; ++k)
                out[k] = full ? c0[k] : X0[k];
        };
        if (op == EOp::Flatten) {
            const int ic = full ? i0 : Yc;
            int64_t sy = 0, sd = 0;
            const int n = window(x, y, [&](int, int, int cx, int cy) {
                const int v = lum16(cx, cy);
                sy += v;
                sd += std::abs(ic - v);
            });
            if (n == 0)
                return keep();
            const double E = std::min(65535.0, std::floor(double(sd) / 65535.0 / n * 1048560.0));
            const double F = double(sy) / 65535.0 / n;
            const double G = std::pow(E / 65535.0, 0.01 + 1.49 * st);
            const double L = full ? L0 : Yc / 65535.0;
            const double g = 1.0 - t + t * (F / (L + 0.001) * (1.0 - G) + G);
            for (int k = 0; k < 3; ++k)
                out[k] = full ? std::min(1.0, c0[k] * g) : X0[k] * g;
            return;
        }
        const int ic = (full && op != EOp::Chroma) ? i0 : Yc;
        double sw = 0, sd = 0, S[3] = {0, 0, 0};
        const int n = window(x, y, [&](int dx, int dy, int cx, int cy) {
            const int v = lum16(cx, cy);
            const int d = std::abs(ic - v);
            const double range = op == EOp::Chroma ? 1.0 / (d / 65535.0 + 0.001) : 1.0 / (d / 65535.0 + 0.01);
            const double w = kernel(dx, dy) * range;
            sw += w;
            sd += d * w;
            for (int k = 0; k < 3; ++k)
                S[k] += src.at(cx, cy, k) * w;
        });
        if (n == 0 || !(sw > 0))
            return keep();
        if (op == EOp::Chroma) {
            const double f = st;
            if (full) {
                const double m[3] = {S[0] / sw / 65535.0, S[1] / sw / 65535.0, S[2] / sw / 65535.0};
                const double J = (Yc / 65535.0) / (lum(m[0], m[1], m[2]) + 0.001) * f;
                for (int k = 0; k < 3; ++k) {
                    double c1 = std::min(1.0, m[k] * J + c0[k] * (1.0 - f));
                    if (t < 1.0)
                        c1 = c1 * t + c0[k] * (1.0 - t);
                    out[k] = c1;
                }
            } else {
                const double M[3] = {S[0] / sw, S[1] / sw, S[2] / sw};
                const double J = Yc / (lum(M[0], M[1], M[2]) + 0.001) * f * t;
                for (int k = 0; k < 3; ++k)
                    out[k] = X0[k] * ((1.0 - t) + t * (1.0 - f)) + M[k] * J;
            }
            return;
        }
        const double N = std::min(65535.0, std::floor(32.0 * sd / sw));
        double D = std::pow(N / 65535.0, op == EOp::Clouds ? 0.05 + 1.95 * st : 0.05 + 1.45 * st);
        if (op == EOp::Clouds)
            D = D * D;
        if (full) {
            double c1[3];
            for (int k = 0; k < 3; ++k)
                c1[k] = S[k] / sw / 65535.0 * (1.0 - D) + c0[k] * D;
            if (op == EOp::Clouds) {
                const double q = L0 / (lum(c1[0], c1[1], c1[2]) + 0.001);
                for (int k = 0; k < 3; ++k)
                    c1[k] = std::min(1.0, c1[k] * q);
            }
            for (int k = 0; k < 3; ++k)
                out[k] = c0[k] * (1.0 - t) + c1[k] * t;
        } else if (op == EOp::Clouds) {
            double c1[3];
            for (int k = 0; k < 3; ++k)
                c1[k] = S[k] / sw * (1.0 - D) + D * X0[k];
            const double q = Yc / (lum(c1[0], c1[1], c1[2]) + 0.001);
            for (int k = 0; k < 3; ++k)
                out[k] = X0[k] * (1.0 - t) + c1[k] * q * t;
        } else {
            for (int k = 0; k < 3; ++k)
                out[k] = X0[k] * (1.0 - t + t * D) + S[k] / sw * (1.0 - D) * t;
        }
    }

    uint16_t store(int x, int y, int k, bool full) const
    {
        double v[3];
        pixel(x, y, full, v);
        if (full) {
            const double o = s.opacity * 0.01;
            const double c0 = src.at(x, y, k) / 65535.0;
            const double b = std::clamp(v[k] * o + c0 * (1.0 - o), 0.0, 1.0);
            return static_cast<uint16_t>(std::floor(b * 65535.0));
        }
        return static_cast<uint16_t>(std::clamp(std::floor(v[k]), 0.0, 65535.0));
    }
};

class WindowDenoise : public COperatorTest
{
protected:
    static void SetUpTestSuite()
    {
        COperatorTest::SetUpTestSuite();
        // The kernel weights come from the exponential table of the engine
        // start.
        if (MP_exp_table[0] != 1.0f)
            MP_UI_Init("", MP_UI_GetIdealThreadCount());
    }

    // Runs op and returns the largest difference to the model.
    int modelDifference(EOp op, const SSettings &s, const CPicture &src, bool panorama)
    {
        MP_UI_SetPanoramaMode(panorama ? 1 : 0);
        applySettings(&m_params, s);
        const CPicture dst = run(kernelOf(op), src);
        // The run completed the record (half widths, multipliers).
        const MP_WindowKernel k = MP_calcWindowKernel(&m_params, ruleOf(op));
        const SModel model{src, m_params, op, s, panorama, k.radius, k.step, k.norm};
        const bool full = s.opacity < 100.0f;
        int worst = 0;
        for (int y = 0; y < src.height; ++y)
            for (int x = 0; x < src.width; ++x)
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(int(dst.at(x, y, c)) - int(model.store(x, y, c, full))));
        return worst;
    }
};

struct SModelCase
{
    EOp op;
    SSettings settings;
    int width;
    int height;
    bool panorama;
    bool noise; // noise picture instead of the photo-like one
};

TEST_F(WindowDenoise, MainTasksMatchTheModel)
{
    const SModelCase cases[] = {
        // Colour clouds: split and full task, small and medium radii, strengths.
        {EOp::Clouds, {0.004f, 0.5f, 1.0f, 100.0f, 1}, 32, 24, false, false},
        {EOp::Clouds, {0.004f, 0.5f, 1.0f, 99.0f, 1}, 32, 24, false, false},
        {EOp::Clouds, {0.012f, 0.0f, 0.6f, 100.0f, 1}, 17, 13, false, true},
        {EOp::Clouds, {0.012f, 1.0f, 0.6f, 80.0f, 1}, 17, 13, false, true},
        {EOp::Clouds, {0.02f, 0.5f, 1.0f, 100.0f, 1}, 32, 24, true, false},
        {EOp::Clouds, {0.02f, 0.5f, 1.0f, 99.0f, 1}, 9, 7, true, true},
        // Banding.
        {EOp::Banding, {0.004f, 0.5f, 1.0f, 100.0f, 1}, 32, 24, false, false},
        {EOp::Banding, {0.004f, 0.5f, 1.0f, 99.0f, 1}, 32, 24, false, true},
        {EOp::Banding, {0.03f, 1.0f, 0.5f, 100.0f, 2}, 23, 19, false, true},
        {EOp::Banding, {0.03f, 0.2f, 1.0f, 90.0f, 2}, 23, 19, true, false},
        {EOp::Banding, {0.02f, 0.5f, 1.0f, 100.0f, 1}, 5, 3, true, true},
        // Chroma noise: radius 1 (step 1), 4 and 8 (step 4).
        {EOp::Chroma, {0.1f, 0.8f, 1.0f, 100.0f, 1}, 32, 24, false, false},
        {EOp::Chroma, {0.1f, 0.8f, 1.0f, 99.0f, 1}, 32, 24, false, true},
        {EOp::Chroma, {0.3f, 0.5f, 0.7f, 100.0f, 1}, 21, 17, false, true},
        {EOp::Chroma, {0.5f, 1.0f, 0.7f, 70.0f, 1}, 21, 17, false, false},
        {EOp::Chroma, {0.5f, 0.6f, 1.0f, 100.0f, 1}, 11, 9, true, true},
        {EOp::Chroma, {0.5f, 0.6f, 1.0f, 99.0f, 1}, 11, 9, true, false},
        // Flattening.
        {EOp::Flatten, {0.04f, 0.5f, 1.0f, 100.0f, 1}, 32, 24, false, false},
        {EOp::Flatten, {0.04f, 0.5f, 1.0f, 99.0f, 1}, 32, 24, false, true},
        {EOp::Flatten, {0.2f, 0.0f, 0.5f, 100.0f, 2}, 19, 15, false, true},
        {EOp::Flatten, {0.2f, 1.0f, 0.5f, 60.0f, 2}, 19, 15, true, false},
        {EOp::Flatten, {0.3f, 0.5f, 1.0f, 100.0f, 1}, 7, 5, true, true},
    };
    int index = 0;
    for (const SModelCase &c : cases) {
        const CPicture src = c.noise ? NoisePicture(c.width, c.height, 11) : PhotoLikePicture(c.width, c.height);
        EXPECT_LE(modelDifference(c.op, c.settings, src, c.panorama), 2)
            << "case " << index << " " << kernelOf(c.op);
        ++index;
    }
}

// A picture of one grey at 0.5 with luminance weights whose 16-bit form is
// exact (4096 + 8192 + 4096 = 16384) and a curve of 1.
TEST_F(WindowDenoise, GreyHalfWithAFullCurve)
{
    struct SCase
    {
        EOp op;
        float opacity;
        double expected; // channel value in 16-bit units
        int tolerance;
    };
    const double v = 32768.0;
    const double c = v / 65535.0;
    const SCase cases[] = {
        // The full task's rescaling adds 0.001 in 0..1 units: 0.2 % darker.
        {EOp::Clouds, 99.0f, 65535.0 * (c * (c / (c + 0.001)) * 0.99 + c * 0.01), 1},
        // The split task adds it in 16-bit units.
        {EOp::Clouds, 100.0f, v, 1},
        {EOp::Banding, 99.0f, v, 1},
        {EOp::Banding, 100.0f, v, 1},
    };
    for (const SCase &k : cases) {
        SetOperatorDefaults(&m_params, 3);
        m_params.lumr = 0.25f;
        m_params.lumg = 0.5f;
        m_params.lumb = 0.25f;
        m_params.p[0][0] = 0.01f;
        m_params.p[1][0] = 0.5f;
        SetCurve(&m_params, 2, 1.0f);
        m_params.p[3][1] = k.opacity;
        const CPicture dst = run(kernelOf(k.op), FlatPicture(12, 9, 32768, 32768, 32768));
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 12; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_NEAR(dst.at(x, y, ch), k.expected, k.tolerance)
                        << kernelOf(k.op) << " opacity " << k.opacity << " at " << x << "," << y;
    }
}

// A single bright dot on black: its window's weighted mean absolute
// luminance difference is far above 2048, so the activity response is 1.
// Banding keeps the dot; colour clouds keeps its colour and only rescales it
// by L0 / (L0 + 0.001) in the full task.
TEST_F(WindowDenoise, HighActivityKeepsThePixel)
{
    struct SCase
    {
        EOp op;
        float opacity;
        double factor;
    };
    const double L0 = 0.299 * 60000.0 / 65535.0 + 0.587 * 50000.0 / 65535.0 + 0.114 * 40000.0 / 65535.0;
    const SCase cases[] = {
        {EOp::Banding, 100.0f, 1.0},
        {EOp::Banding, 99.0f, 1.0},
        {EOp::Clouds, 99.0f, L0 / (L0 + 0.001) * 0.99 + 0.01},
    };
    for (const SCase &k : cases) {
        CPicture src(15, 15);
        src.at(7, 7, 0) = 60000;
        src.at(7, 7, 1) = 50000;
        src.at(7, 7, 2) = 40000;
        SetOperatorDefaults(&m_params, 3);
        m_params.p[0][0] = 0.01f;
        m_params.p[1][0] = 0.5f;
        SetCurve(&m_params, 2, 1.0f);
        m_params.p[3][1] = k.opacity;
        const CPicture dst = run(kernelOf(k.op), src);
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(dst.at(7, 7, ch), src.at(7, 7, ch) * k.factor, 1.0)
                << kernelOf(k.op) << " opacity " << k.opacity << " channel " << ch;
    }
}

// A curve of 0 leaves every pixel as it was in all four operators (the
// full task through the float conversion); so does chroma strength 0.
TEST_F(WindowDenoise, NothingMixedInLeavesThePicture)
{
    struct SCase
    {
        EOp op;
        float curve;
        float strength;
        float opacity;
        int tolerance;
    };
    const SCase cases[] = {
        {EOp::Clouds, 0.0f, 0.5f, 100.0f, 0},  {EOp::Clouds, 0.0f, 0.5f, 99.0f, 1},
        {EOp::Banding, 0.0f, 0.5f, 100.0f, 0}, {EOp::Banding, 0.0f, 0.5f, 99.0f, 1},
        {EOp::Chroma, 0.0f, 0.8f, 100.0f, 0},  {EOp::Chroma, 0.0f, 0.8f, 99.0f, 1},
        {EOp::Chroma, 1.0f, 0.0f, 100.0f, 0},  {EOp::Chroma, 1.0f, 0.0f, 99.0f, 1},
        {EOp::Flatten, 0.0f, 0.5f, 100.0f, 0}, {EOp::Flatten, 0.0f, 0.5f, 99.0f, 1},
    };
    const CPicture src = NoisePicture(19, 11, 4);
    for (const SCase &k : cases) {
        applySettings(&m_params, SSettings{0.3f, k.strength, k.curve, k.opacity, 1});
        if (k.op != EOp::Chroma && k.op != EOp::Flatten)
            m_params.p[0][0] = 0.01f;
        const CPicture dst = run(kernelOf(k.op), src);
        EXPECT_LE(MaxDifference(src, dst), k.tolerance) << kernelOf(k.op) << " opacity " << k.opacity;
    }
}

// Flattening over equal luminances: no activity, each channel scaled by
// 1 - t + t F / (L + 0.001) with F the mean luminance.
TEST_F(WindowDenoise, FlattenOverEqualLuminances)
{
    struct SCase
    {
        float curve;
        float opacity;
    };
    for (const SCase &k : {SCase{1.0f, 100.0f}, SCase{0.5f, 100.0f}, SCase{1.0f, 99.0f}}) {
        SetOperatorDefaults(&m_params, 3);
        m_params.lumr = 0.25f;
        m_params.lumg = 0.5f;
        m_params.lumb = 0.25f;
        m_params.p[0][0] = 0.1f;
        m_params.p[1][0] = 0.5f;
        SetCurve(&m_params, 2, k.curve);
        m_params.p[3][1] = k.opacity;
        const CPicture dst = run(kFlatten, FlatPicture(10, 8, 20000, 20000, 20000));
        const double F = 20000.0 / 65535.0;
        const double g = 1.0 - k.curve + k.curve * F / (F + 0.001);
        const double o = k.opacity * 0.01;
        const double expected = 20000.0 * (g * o + (1.0 - o));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 10; ++x)
                ASSERT_NEAR(dst.at(x, y, 1), expected, 1.0) << "curve " << k.curve << " at " << x << "," << y;
    }
}

// A radius forced to 1 on a step of 3 leaves the windows of row 0 and
// column 0 without samples: those pixels keep their colour, in the full and
// in the neutral task, instead of coming out black.
TEST_F(WindowDenoise, EmptyWindowsKeepThePixel)
{
    const CPicture src = PhotoLikePicture(8, 6);
    for (EOp op : {EOp::Clouds, EOp::Banding, EOp::Flatten}) {
        for (float opacity : {100.0f, 99.0f}) {
            applySettings(&m_params, SSettings{0.0f, 0.5f, 1.0f, opacity, 3});
            const CPicture dst = run(kernelOf(op), src);
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 8; ++x) {
                    if (x != 0 && y != 0)
                        continue;
                    for (int c = 0; c < 3; ++c)
                        ASSERT_LE(std::abs(dst.at(x, y, c) - src.at(x, y, c)), opacity < 100.0f ? 1 : 0)
                            << kernelOf(op) << " at " << x << "," << y << " opacity " << opacity;
                }
        }
    }
}

// In panorama mode the left edge averages over the right edge: a picture
// whose last column is bright lightens column 0 and not column 1 more than
// far from the edge; and half widths beyond the width still wrap inside.
TEST_F(WindowDenoise, PanoramaWrapsEveryOffset)
{
    struct SCase
    {
        EOp op;
        float radius;
        int width;
    };
    const SCase cases[] = {{EOp::Banding, 0.02f, 4}, {EOp::Chroma, 1.0f, 3}, {EOp::Flatten, 0.5f, 5},
                           {EOp::Clouds, 0.04f, 6}};
    for (const SCase &k : cases) {
        const CPicture src = NoisePicture(k.width, 6, 9);
        EXPECT_LE(modelDifference(k.op, SSettings{k.radius, 0.5f, 1.0f, 100.0f, 1}, src, true), 2)
            << kernelOf(k.op);
        EXPECT_LE(modelDifference(k.op, SSettings{k.radius, 0.5f, 1.0f, 99.0f, 1}, src, true), 2)
            << kernelOf(k.op);
    }
}

// With a small radius on a wide panorama, a column rolled from the interior
// (read directly, eight pixels at once) to the edge (wrapped one by one) must
// come out bit for bit the same.
TEST_F(WindowDenoise, RolledPanoramaGivesTheRolledResult)
{
    MP_UI_SetPanoramaMode(1);
    const CPicture src = NoisePicture(41, 9, 21);
    for (EOp op : {EOp::Clouds, EOp::Banding, EOp::Chroma, EOp::Flatten}) {
        for (float opacity : {100.0f, 99.0f}) {
            const SSettings s{op == EOp::Chroma || op == EOp::Flatten ? 0.2f : 0.008f, 0.5f, 1.0f, opacity, 1};
            applySettings(&m_params, s);
            const CPicture dst = run(kernelOf(op), src);
            for (int k : {3, 11, 20}) {
                applySettings(&m_params, s);
                const CPicture out = run(kernelOf(op), RollColumns(src, k));
                EXPECT_TRUE(out == RollColumns(dst, k)) << kernelOf(op) << " roll " << k << " opacity " << opacity;
            }
        }
    }
}

// The float luminance of a pixel can pass 1 when the weights sum above 1:
// its table index stays at the last entry.
TEST_F(WindowDenoise, LuminanceAboveOneStaysInTheTables)
{
    for (EOp op : {EOp::Clouds, EOp::Banding, EOp::Flatten}) {
        SetOperatorDefaults(&m_params, 3);
        m_params.lumr = 0.5f;
        m_params.lumg = 0.5f;
        m_params.lumb = 0.5f;
        m_params.p[0][0] = 0.01f;
        SetCurve(&m_params, 2, 0.0f);
        m_params.p[3][1] = 99.0f;
        const CPicture src = FlatPicture(9, 7, 65535, 65535, 65535);
        const CPicture dst = run(kernelOf(op), src);
        EXPECT_LE(MaxDifference(src, dst), 1) << kernelOf(op);
    }
}

// The chroma filter's range table: a difference d reads the weight of |d|,
// an equal sample 1 / 0.001, at every index a window can read.
TEST_F(WindowDenoise, ChromaRangeWeightsAreSymmetric)
{
    applySettings(&m_params, SSettings{0.5f, 0.8f, 1.0f, 100.0f, 1});
    run(kChroma, PhotoLikePicture(8, 8));
    EXPECT_FLOAT_EQ(MP_temp4_table[65536], 1.0f / 0.001f);
    for (int d : {1, 2, 100, 32768, 65534, 65535}) {
        const float expected = 1.0f / (static_cast<float>(d) * 1.52590219e-05f + 0.001f);
        EXPECT_EQ(MP_temp4_table[65536 + d], expected) << d;
        EXPECT_EQ(MP_temp4_table[65536 - d], expected) << d;
    }
}

// The luminance picture is the second buffer: when only it is refused, the
// entry fails before writing anything.
// The eight-pixel sums read the source's colour planes when the memory for
// them can be had, else they take the interleaved pixels apart: the same
// bits either way, for every task (split and full, strips of chroma noise,
// panorama wrapping), on pictures wide enough for groups of eight.
TEST_F(WindowDenoise, ColourPlanesGiveTheBitsOfTheInterleavedPixels)
{
    const int w = 120, h = 40;
    static int refusals = 0;
    struct Case
    {
        EOp op;
        SSettings settings;
        bool panorama;
    };
    const Case cases[] = {
        {EOp::Clouds, {0.004f, 0.5f, 1.0f, 100.0f, 1}, false},
        {EOp::Clouds, {0.012f, 0.7f, 0.6f, 80.0f, 1}, true},
        {EOp::Banding, {0.004f, 0.5f, 1.0f, 100.0f, 1}, false},
        {EOp::Banding, {0.03f, 0.2f, 1.0f, 90.0f, 2}, false},
        {EOp::Chroma, {0.1f, 0.8f, 1.0f, 100.0f, 1}, false},
        {EOp::Chroma, {0.3f, 0.5f, 0.7f, 70.0f, 1}, true},
    };
    const int panorama = MP_UI_GetPanoramaMode();
    for (const Case &c : cases) {
        const CPicture src = NoisePicture(w, h, 5);
        applySettings(&m_params, c.settings);
        MP_UI_SetPanoramaMode(c.panorama ? 1 : 0);
        CPicture planar = src, interleaved = src;
        ASSERT_EQ(RunOperator(kernelOf(c.op), src, planar, m_params), 0) << kernelOf(c.op);
        // The scratch buffer has its size now: the only request of the
        // planes' size left is the planes'.
        refusals = 0;
        MP_SetAllocationRefusal([](size_t bytes) {
            const bool planes = bytes == size_t(120) * 40 * 3 * sizeof(uint16_t);
            refusals += planes ? 1 : 0;
            return planes;
        });
        const int result = RunOperator(kernelOf(c.op), src, interleaved, m_params);
        MP_SetAllocationRefusal(nullptr);
        ASSERT_EQ(result, 0) << kernelOf(c.op);
        EXPECT_EQ(refusals, 1) << kernelOf(c.op);
        EXPECT_TRUE(planar == interleaved) << kernelOf(c.op);
        EXPECT_FALSE(planar == src) << kernelOf(c.op);
    }
    MP_UI_SetPanoramaMode(panorama);
}

TEST_F(WindowDenoise, RefusedLuminanceLeavesTheDestination)
{
    static size_t refusedBytes = 0;
    for (EOp op : {EOp::Clouds, EOp::Banding, EOp::Chroma}) {
        const CPicture src = PhotoLikePicture(16, 8);
        const CPicture before = FlatPicture(16, 8, 1, 2, 3);
        CPicture dst = before;
        applySettings(&m_params, SSettings{0.3f, 0.5f, 1.0f, 100.0f, 1});
        if (op != EOp::Chroma)
            m_params.p[0][0] = 0.01f;
        MP_ClearBuffer();
        refusedBytes = 16 * 8 * 2;
        MP_SetAllocationRefusal([](size_t bytes) { return bytes == refusedBytes; });
        EXPECT_EQ(RunOperator(kernelOf(op), src, dst, m_params), -1) << kernelOf(op);
        MP_SetAllocationRefusal(nullptr);
        EXPECT_TRUE(dst == before) << kernelOf(op);
    }
}

} // namespace
