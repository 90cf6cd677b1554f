// Focus, image bloom and tilt-shift against double-precision models of their
// windows (clipped, or wrapped in panorama mode for the bloom), and the
// anchors of the graduated colour and gamma filters.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_start.h"
#include "engine/core/MP_calc_temperature.h"
#include "engine/core/MP_calc_textures.h"
#include "engine/core/MP_calccl_colmap.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_registry.h"
#include "engine/operators/MP_calccl_stages.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace focustest {

using namespace testsupport;

class GeometryFocus : public COperatorTest
{
protected:
    static void SetUpTestSuite() { MP_UI_Init("", MP_UI_GetIdealThreadCount()); }
    // The bokeh shapes some tests put into their slots.
    void TearDown() override
    {
        for (int slot = 68; slot <= 99; ++slot)
            MP_UI_FreeTextureData(slot);
        for (int slot = 660; slot <= 677; ++slot)
            MP_UI_FreeTextureData(slot);
        COperatorTest::TearDown();
    }
};

// Soft shading with a bright patch and some texture.
CPicture scene(int w, int h)
{
    CPicture picture(w, h);
    picture.fill([w, h](int x, int y, int c) {
        const bool patch = x > w / 2 && x < w / 2 + 5 && y > h / 3 && y < h / 3 + 4;
        const int base = patch ? 60000 - 3000 * c : 6000 + 800 * x + 500 * y + 1500 * c;
        return static_cast<uint16_t>(std::min(65535, base + ((x * 5 + y * 11) % 7) * 300));
    });
    return picture;
}

uint16_t level(double v) { return static_cast<uint16_t>(std::clamp(v, 0.0, 1.0) * 65535.0); }

int lum14(const CPicture &p, int x, int y)
{
    const int wr = static_cast<int>(16384.0f * 0.299f);
    const int wg = static_cast<int>(16384.0f * 0.587f);
    const int wb = static_cast<int>(16384.0f * 0.114f);
    return (wr * p.at(x, y, 0) + wg * p.at(x, y, 1) + wb * p.at(x, y, 2)) >> 14;
}

double spatial(int dx, int dy, float norm)
{
    const int index = std::min(65535, static_cast<int>(static_cast<float>(dx * dx + dy * dy) * norm));
    return std::exp(-index / 65535.0);
}

// Visits the window of (x, y) as the operators clip (or wrap) it.
template <typename F>
void window(const MP_Params &record, int x, int y, int W, int H, int r, int e, bool panorama, F f)
{
    int first = -r;
    if (panorama)
        first = std::max(-r, -y);
    else
        while (y + first < 0)
            first += e;
    for (int dy = first; dy <= std::min(r, H - 1 - y); dy += e) {
        const int h = std::min<int>(record.lx[500 + dy], 500);
        int dx = -h;
        if (!panorama)
            while (x + dx < 0)
                dx += e;
        for (; dx <= (panorama ? h : std::min(h, W - 1 - x)); dx += e)
            f(dx, dy, panorama ? WrapIndex(x + dx, W) : x + dx);
    }
}

CPicture focusModel(const CPicture &src, const MP_Params &record, const MP_WindowKernel &k, double s, double fx,
                    double fy)
{
    const int W = src.width, H = src.height;
    const double m = std::min(W, H);
    CPicture out(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int Lc = lum14(src, x, y);
            double sum[3] = {0, 0, 0}, total = 0;
            window(record, x, y, W, H, k.radius, k.step, false, [&](int dx, int dy, int col) {
                const int d = lum14(src, col, y + dy) - Lc;
                const double range = d >= 0 ? 1.0 / (d / 65535.0 + 0.25) : 1.0 / ((-d - 1) / 65535.0 + 0.25);
                const double w = spatial(dx, dy, k.norm) * range;
                for (int c = 0; c < 3; ++c)
                    sum[c] += w * src.at(col, y + dy, c);
                total += w;
            });
            const double u = (static_cast<double>(x) / W - fx) * (W / m);
            const double v = (static_cast<double>(y) / H - fy) * (H / m);
            const double q = std::pow(s, 4) / std::pow(u * u + v * v + s * s, 2);
            for (int c = 0; c < 3; ++c)
                out.at(x, y, c) = total > 0 ? level((src.at(x, y, c) * q + sum[c] / total * (1 - q)) / 65535.0)
                                            : src.at(x, y, c);
        }
    return out;
}

void setFocus(MP_Params *p, float radius, float zone, float fx, float fy)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = radius;
    p->p[1][0] = zone;
    p->p[2][0] = fx;
    p->p[2][1] = fy;
}

TEST_F(GeometryFocus, FocusWindowFollowsTheModel)
{
    struct Case { int w, h; float radius, zone; int loopstep; bool full; };
    const Case cases[] = {
        {32, 24, 0.02f, 0.3f, 1, false}, // r = 5
        {32, 24, 0.04f, 0.0f, 2, true},  // a step of 3, the full task
        {32, 24, 0.0f, 1.0f, 1, false},  // radius 0: r = 1 with norm 32767.5
        {5, 24, 0.04f, 0.2f, 1, false},  // narrower than the window: no interior zone
    };
    for (const Case &k : cases) {
        const CPicture src = scene(k.w, k.h);
        setFocus(&m_params, k.radius, k.zone, 0.3f, 0.6f);
        m_params.loopstep = k.loopstep;
        if (k.full)
            m_params.p[4][0] = kShapeFull;
        const CPicture dst = run("MP_calcPixelFocus", src);
        const MP_WindowKernel kernel = MP_calcWindowKernel(&m_params);
        if (k.radius == 0.0f) {
            EXPECT_EQ(kernel.radius, 1);
            EXPECT_EQ(kernel.norm, 32767.5f);
        }
        const double s = 2.0 - 1.99 * std::pow(1.0 - k.zone, 0.33);
        EXPECT_LE(MaxDifference(dst, focusModel(src, m_params, kernel, s, 0.3, 0.6)), k.full ? 2 : 1)
            << k.w << "x" << k.h << " radius " << k.radius;
        EXPECT_FALSE(dst == src);
    }
}

TEST_F(GeometryFocus, FocusCentreKeepsTheSource)
{
    const CPicture src = NoisePicture(32, 24, 3);
    for (const float zone : {0.0f, 1.0f}) { // s = 0.01 and s = 2
        setFocus(&m_params, 0.04f, zone, 0.5f, 0.5f);
        const CPicture dst = run("MP_calcPixelFocus", src);
        // The centre (16, 12) has q = 1.
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(dst.at(16, 12, c), src.at(16, 12, c)) << zone;
    }
}

// Radius raised to 1 under a step of 3: the first row's windows hold no
// sample and keep the source instead of dividing by nothing.
TEST_F(GeometryFocus, EmptyWindowsKeepTheSource)
{
    const CPicture src = scene(16, 9);
    for (const char *kernel : {"MP_calcPixelFocus", "MP_calcPixelImageBloom"}) {
        for (const bool full : {false, true}) {
            SetOperatorDefaults(&m_params, kernel == std::string("MP_calcPixelFocus") ? 3 : 4);
            m_params.p[0][0] = 0.0f;
            m_params.p[1][0] = 1.0f;
            SetCurve(&m_params, 3, 1.0f);
            m_params.loopstep = 3;
            if (full)
                m_params.p[kernel == std::string("MP_calcPixelFocus") ? 4 : 5][0] = kShapeFull;
            const CPicture dst = run(kernel, src);
            const MP_WindowKernel k = MP_calcWindowKernel(&m_params);
            ASSERT_EQ(k.step, 3);
            ASSERT_EQ(k.radius, 1);
            const CPicture kept = KeptPixels(src);
            for (int x = 0; x < src.width; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(dst.at(x, 0, c), full ? kept.at(x, 0, c) : src.at(x, 0, c)) << kernel << " " << x;
        }
    }
}

// The bloom in double. Without a colour map the luminance is the 14-bit
// one; with one it is (mR R + mG G + mB B) >> 15 through the pixel's map
// entry. The curve is flat at `curve`, or the table given.
CPicture bloomModel(const CPicture &src, const MP_Params &record, int R, int e, double k, double temperature,
                    double curve, bool panorama, const uint16_t *colourMap = nullptr,
                    const float *curveTable = nullptr)
{
    const int W = src.width, H = src.height;
    const auto lum = [&](int x, int y) {
        if (!colourMap)
            return lum14(src, x, y);
        const uint16_t *m = colourMap + (static_cast<size_t>(y) * W + x) * 3;
        return (m[0] * src.at(x, y, 0) + m[1] * src.at(x, y, 1) + m[2] * src.at(x, y, 2)) >> 15;
    };
    const float norm = 65535.0f / static_cast<float>(R * R);
    float T[3];
    MP_UI_GetRGBFromTemperatur(&T[0], &T[1], &T[2], static_cast<float>(temperature));
    const double lift = 1.0 + (T[0] + T[1] + T[2]) * 0.33333;
    CPicture out(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double sum = 0, total = 0;
            window(record, x, y, W, H, R, e, panorama, [&](int dx, int dy, int col) {
                const double w = spatial(dx, dy, norm);
                sum += lum(col, y + dy) * w;
                total += w;
            });
            const double A = sum / total / 65535.0;
            const int L0 = lum(x, y);
            const double q = std::sqrt(L0 / 65535.0), l0 = L0 / 65535.0;
            const double u = curveTable ? curveTable[L0] : curve;
            for (int c = 0; c < 3; ++c) {
                const double ci = src.at(x, y, c) / 65535.0;
                const double a = (ci * q / (l0 + 0.001) + (1 - q)) * A * (lift - T[c]);
                const double e2 = ci * (1 - k) + 1.7 * a * a * k;
                out.at(x, y, c) = level(ci * (1 - u) + e2 * u);
            }
        }
    return out;
}

void setBloom(MP_Params *p, float size, float strength, float temperature, float curve)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = size;
    p->p[1][0] = strength;
    p->p[2][0] = temperature;
    SetCurve(p, 3, curve);
}

TEST_F(GeometryFocus, BloomWindowFollowsTheModel)
{
    struct Case { int w, h; float size, strength, temperature, curve; bool panorama; };
    const Case cases[] = {
        {32, 24, 0.02f, 0.8f, 0.4f, 1.0f, false},
        {32, 24, 0.03f, 0.5f, 0.1f, 0.6f, true},  // wraps around the sides
        {32, 24, 0.0f, 1.0f, 0.8f, 1.0f, false},  // radius 0: R = 1, norm 65535
    };
    for (const Case &k : cases) {
        MP_UI_SetPanoramaMode(k.panorama ? 1 : 0);
        const CPicture src = scene(k.w, k.h);
        setBloom(&m_params, k.size, k.strength, k.temperature, k.curve);
        const CPicture dst = run("MP_calcPixelImageBloom", src);
        MP_KernelRule rule;
        rule.radiusSquaredNorm = true;
        const MP_WindowKernel kernel = MP_calcWindowKernel(&m_params, rule);
        if (k.size == 0.0f) {
            EXPECT_EQ(kernel.radius, 1);
            EXPECT_EQ(kernel.norm, 65535.0f);
        }
        const CPicture expected = bloomModel(src, m_params, kernel.radius, kernel.step, 0.5 * k.strength,
                                             1000.0 + 15500.0 * k.temperature, k.curve, k.panorama);
        EXPECT_LE(MaxDifference(dst, expected), 2) << k.size;
    }
    MP_UI_SetPanoramaMode(0);
}

// In adaptive-luminance mode the luminance that the window averages and at
// which the curve is read comes from the colour map; the colour formula
// stays. The device kernel has no colour map, so the CPU entry runs.
TEST_F(GeometryFocus, BloomInAdaptiveLuminanceModeWeighsByTheColourMap)
{
    struct CModeGuard
    {
        int mode = MP_UI_GetAdaptiveLumPerPixelMode();
        ~CModeGuard() { MP_UI_SetAdaptiveLumPerPixelMode(mode); }
    } guard;
    const CPicture src = scene(32, 24);
    setBloom(&m_params, 0.02f, 0.8f, 0.4f, 1.0f);
    // A rising curve, so that the luminance it is read at shows.
    for (int i = 0; i < 6; ++i)
        m_params.p[3][2 * i + 1] = 0.2f + 0.15f * static_cast<float>(i);
    const CPicture plain = run("MP_calcPixelImageBloom", src);

    MP_UI_SetAdaptiveLumPerPixelMode(0x100 | 0x20); // exponent 1, two blur passes
    ASSERT_TRUE(MP_IsColourMapMode(MP_UI_GetAdaptiveLumPerPixelMode()));
    EXPECT_EQ(MP_UI_checkKernelForcesCPU("MP_calcPixelImageBloom"), 1);
    std::vector<uint16_t> map(src.pixels.size());
    ASSERT_EQ(MP_calcTMcalcColmap(src.data(), map.data(), 32, 24, 6, 6, m_params.p[0][0]), 0);
    const CPicture dst = run("MP_calcPixelImageBloom", src);
    MP_KernelRule rule;
    rule.radiusSquaredNorm = true;
    const MP_WindowKernel kernel = MP_calcWindowKernel(&m_params, rule);
    // The curve table stays in place after the run.
    const CPicture expected = bloomModel(src, m_params, kernel.radius, kernel.step, 0.4,
                                         1000.0 + 15500.0 * 0.4, 0.0, false, map.data(), MP_temp2_table);
    EXPECT_LE(MaxDifference(dst, expected), 2);
    EXPECT_GT(MaxDifference(dst, plain), 2) << "the map changes the luminance";
}

// A black pixel beside a bright area lights up by 1.7 a^2 k with a = A T'.
TEST_F(GeometryFocus, BloomLightsABlackPixel)
{
    CPicture src = FlatPicture(21, 15, 0, 0, 0);
    for (int y = 0; y < 15; ++y)
        for (int x = 11; x < 21; ++x)
            src.at(x, y, 0) = src.at(x, y, 1) = src.at(x, y, 2) = 60000;
    setBloom(&m_params, 0.02f, 1.0f, 0.4f, 1.0f);
    const CPicture dst = run("MP_calcPixelImageBloom", src);
    MP_KernelRule rule;
    rule.radiusSquaredNorm = true;
    const MP_WindowKernel kernel = MP_calcWindowKernel(&m_params, rule);
    double sum = 0, total = 0;
    window(m_params, 10, 7, 21, 15, kernel.radius, kernel.step, false, [&](int dx, int dy, int col) {
        const double w = spatial(dx, dy, kernel.norm);
        sum += lum14(src, col, 7 + dy) * w;
        total += w;
    });
    const double A = sum / total / 65535.0;
    float T[3];
    MP_UI_GetRGBFromTemperatur(&T[0], &T[1], &T[2], 1000.0f + 15500.0f * 0.4f);
    const double lift = 1.0 + (T[0] + T[1] + T[2]) * 0.33333;
    ASSERT_GT(A, 0.1);
    for (int c = 0; c < 3; ++c) {
        const double a = A * (lift - T[c]);
        EXPECT_NEAR(dst.at(10, 7, c), 65535.0 * std::min(1.0, 1.7 * a * a * 0.5), 2) << c;
    }
    EXPECT_EQ(dst.at(0, 7, 0), 0) << "far from the light";
}

// --- Tilt-shift and the graduated filters -------------------------------------------

double lineDistance(double x1, double y1, double x2, double y2, double u, double v)
{
    const double Dx = x2 - x1, Dy = y2 - y1;
    double D2 = Dx * Dx + Dy * Dy;
    if (D2 <= 0)
        D2 = 1; // lambda is 0 anyway
    const double l = ((u - x1) * Dx + (v - y1) * Dy) / D2;
    return std::hypot(u - (x1 + l * Dx), v - (y1 + l * Dy));
}

CPicture tiltShiftModel(const CPicture &src, const MP_Params &record, int r, int e, double sharp, double c,
                        const float *line)
{
    const int W = src.width, H = src.height;
    CPicture out(W, H);
    const auto curve = [c](double v) {
        return std::pow(std::log(std::floor(v * 65535.0) / 65535.0 + 1.0), c) / std::pow(std::log(2.0), c);
    };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double d2 = 2 * lineDistance(line[0], line[1], line[2], line[3], static_cast<double>(x) / W,
                                               static_cast<double>(y) / H);
            const double w = std::pow(d2 > 1 ? 1.0 : std::floor(d2 * 65535.0) / 65535.0, sharp);
            double col[3];
            for (int ch = 0; ch < 3; ++ch)
                col[ch] = src.at(x, y, ch) / 65535.0;
            if (w > 0.025) {
                double sum[3] = {0, 0, 0};
                int n = 0;
                window(record, x, y, W, H, r, e, false, [&](int, int dy, int cx) {
                    for (int ch = 0; ch < 3; ++ch)
                        sum[ch] += src.at(cx, y + dy, ch);
                    ++n;
                });
                // A window without samples keeps the colour.
                for (int ch = 0; ch < 3 && n > 0; ++ch) {
                    const double m = sum[ch] / n / 65535.0;
                    col[ch] = m + (col[ch] - m) * std::pow(1 - w, 3);
                }
            }
            const double f[3] = {curve(col[0]), curve(col[1]), curve(col[2])};
            const double scale = (col[0] + col[1] + col[2]) / (f[0] + f[1] + f[2]);
            for (int ch = 0; ch < 3; ++ch)
                out.at(x, y, ch) = level(scale * f[ch]);
        }
    return out;
}

void setTiltShift(MP_Params *p, float radius, float sharpness, float curve, float x1, float y1, float x2, float y2)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = radius;
    p->p[1][0] = sharpness;
    p->p[2][0] = curve;
    p->p[3][0] = x1;
    p->p[3][1] = y1;
    p->p[3][2] = x2;
    p->p[3][3] = y2;
}

TEST_F(GeometryFocus, TiltShiftMeanAndCurveFollowTheModel)
{
    struct Case { float radius, sharpness, curve; float line[4]; };
    const Case cases[] = {
        {0.02f, 0.3f, 0.4f, {0.0f, 0.3f, 1.0f, 0.7f}},  // c = 1: the log2 curve
        {0.04f, 0.1f, 0.7f, {0.8f, 0.0f, 0.2f, 1.0f}},  // c = 3.25
        {0.02f, 0.5f, 0.4f, {0.5f, 0.5f, 0.5f, 0.5f}},  // equal points: the distance to the point
    };
    for (const Case &k : cases) {
        const CPicture src = scene(32, 24);
        setTiltShift(&m_params, k.radius, k.sharpness, k.curve, k.line[0], k.line[1], k.line[2], k.line[3]);
        const CPicture dst = run("MP_calcPixelTiltShift", src);
        const MP_WindowKernel kernel = MP_calcWindowKernel(&m_params);
        const double t = k.curve < 0.5f ? k.curve * 0.25 : k.curve - 0.375;
        const CPicture expected = tiltShiftModel(src, m_params, kernel.radius, kernel.step,
                                                 k.sharpness * 3.99 + 0.001, 10.0 * t, k.line);
        EXPECT_LE(MaxDifference(dst, expected), 2) << k.curve;
    }
}

TEST_F(GeometryFocus, TiltShiftCurveZeroGivesGrey)
{
    const CPicture src = scene(20, 12);
    setTiltShift(&m_params, 0.02f, 0.3f, 0.0f, 0.0f, 0.5f, 1.0f, 0.5f);
    const CPicture dst = run("MP_calcPixelTiltShift", src);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) {
            EXPECT_EQ(dst.at(x, y, 0), dst.at(x, y, 1));
            EXPECT_EQ(dst.at(x, y, 1), dst.at(x, y, 2));
        }
    // Row 6 lies on the line (v = 0.5): no blur, the mean of the channels.
    for (int x = 0; x < 20; ++x)
        EXPECT_NEAR(dst.at(x, 6, 0), (src.at(x, 6, 0) + src.at(x, 6, 1) + src.at(x, 6, 2)) / 3.0, 1.5);
}

// Radius raised to 1 under a step of 3, the line along the bottom: row 0 lies
// farthest from it (weight 1), but its windows hold no sample. Its colour is
// kept and passes through the colour curve alone, in both tasks.
TEST_F(GeometryFocus, TiltShiftWindowsWithoutSamplesKeepTheColour)
{
    const CPicture src = scene(16, 9);
    for (const bool full : {false, true}) {
        setTiltShift(&m_params, 0.0f, 0.3f, 0.4f, 0.0f, 1.0f, 1.0f, 1.0f);
        m_params.loopstep = 3;
        if (full)
            m_params.p[5][0] = kShapeFull;
        const CPicture dst = run("MP_calcPixelTiltShift", src);
        const MP_WindowKernel kernel = MP_calcWindowKernel(&m_params);
        ASSERT_EQ(kernel.step, 3);
        ASSERT_EQ(kernel.radius, 1);
        const CPicture expected = tiltShiftModel(src, m_params, kernel.radius, kernel.step, 0.3 * 3.99 + 0.001, 1.0,
                                                 m_params.p[3]);
        for (int x = 0; x < src.width; ++x) {
            int samples = 0;
            window(m_params, x, 0, src.width, src.height, kernel.radius, kernel.step, false,
                   [&](int, int, int) { ++samples; });
            ASSERT_EQ(samples, 0) << x;
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(dst.at(x, 0, c), expected.at(x, 0, c), 2) << (full ? "full" : "reduced") << " " << x;
        }
        // The rows below, whose windows hold samples, blur as the model does.
        EXPECT_LE(MaxDifference(dst, expected), 2) << (full ? "full" : "reduced");
    }
}

void setGraduated(MP_Params *p, int layerRow, float a, float b, float x1, float y1, float x2, float y2)
{
    SetOperatorDefaults(p, layerRow);
    p->p[0][0] = a;
    p->p[1][0] = b;
    p->p[2][0] = x1;
    p->p[2][1] = y1;
    p->p[2][2] = x2;
    p->p[2][3] = y2;
}

TEST_F(GeometryFocus, TiltColourOnTheLineAndAtAPoint)
{
    const CPicture src = scene(20, 10);
    for (const bool full : {false, true}) {
        setGraduated(&m_params, 4, 0.7f, 0.6f, 0.0f, 0.5f, 1.0f, 0.5f);
        m_params.p[3][2] = 1.0f;
        m_params.p[3][3] = 0.2f;
        if (full)
            m_params.p[5][0] = kShapeFull;
        const CPicture dst = run("MP_calcPixelTiltColor", src);
        // Row 5 is on the line: the source times f = lum / (lum + 0.001) e + 1 - e.
        for (int x = 0; x < 20; ++x)
            for (int c = 0; c < 3; ++c) {
                const double lum = (0.299 * src.at(x, 5, 0) + 0.587 * src.at(x, 5, 1) + 0.114 * src.at(x, 5, 2)) / 65535.0;
                const double f = lum / (lum + 0.001) * 0.6 + 0.4;
                EXPECT_NEAR(dst.at(x, 5, c), src.at(x, 5, c) * f, 1.5) << full;
            }
        // Far rows are tinted towards the colour (red up, blue down).
        EXPECT_GT(dst.at(3, 0, 0) - dst.at(3, 0, 2), src.at(3, 0, 0) - src.at(3, 0, 2));
    }
    // Equal points: the distance to the point; the point itself keeps its colour scaled by f.
    setGraduated(&m_params, 4, 0.7f, 0.0f, 0.25f, 0.2f, 0.25f, 0.2f);
    m_params.p[3][2] = 1.0f;
    const CPicture dst = run("MP_calcPixelTiltColor", src);
    EXPECT_LE(std::abs(dst.at(5, 2, 1) - src.at(5, 2, 1)), 1);
    EXPECT_NE(dst.at(15, 2, 1), src.at(15, 2, 1));
}

TEST_F(GeometryFocus, TiltGammaAnchors)
{
    // A pixel far from the line (F = 1) takes the full gamma.
    CPicture src = FlatPicture(8, 4, 30000, 0, 65535);
    struct Case { float slider; double gamma; };
    for (const Case k : {Case{0.0f, 6.859}, Case{0.5f, 1.0}, Case{1.0f, 0.1}}) {
        for (const bool full : {false, true}) {
            // Both line points at (-1, 0), left of the picture: every pixel
            // lies at distance 1 or more.
            setGraduated(&m_params, 3, k.slider, 0.0f, -1.0f, 0.0f, -1.0f, 0.0f);
            if (full)
                m_params.p[4][0] = kShapeFull;
            const CPicture dst = run("MP_calcPixelTiltGamma", src);
            EXPECT_NEAR(dst.at(3, 2, 0), 65535.0 * std::pow(30000.0 / 65535.0, k.gamma), 3) << k.gamma;
            EXPECT_GE(dst.at(3, 2, 2), 65533) << k.gamma;
            // The reduced task maps black through the entry for 1.
            const double black = full ? 0.0 : std::trunc(std::pow(1.0 / 65535.0, k.gamma) * 65535.0);
            EXPECT_NEAR(dst.at(3, 2, 1), black, 1.0 + black * 1e-5) << k.gamma << " full " << full;
        }
    }
}


// --- Progress and cancel of the whole group ----------------------------------------------

// Each operator reports after every block of its main pass (the graduated
// filters after every eighth); the bokeh operators report through their
// gather on the working rows and again through their blend on all rows.
TEST_F(GeometryFocus, ProgressFollowsEachOperatorsCadence)
{
    struct Case { const char *kernel; int messages; };
    // One thread and 1280 rows: 20 blocks of 64 rows; the bokeh's working
    // copy at scale 0.4 has 512 rows, 8 blocks.
    const Case cases[] = {
        {"MP_calcPixelRadialBlur", 20}, {"MP_calcPixelDirBlur", 20},    {"MP_calcPixelDirSharpen", 20},
        {"MP_calcPixelFocus", 20},      {"MP_calcPixelTiltShift", 20},  {"MP_calcPixelTiltColor", 3},
        {"MP_calcPixelTiltGamma", 3},   {"MP_calcPixelImageBloom", 20}, {"MP_calcPixelBokehBlur", 28},
        {"MP_calcPixelBokehLight", 28},
    };
    ASSERT_TRUE(FillKitTextures("an_Bokeh"));
    ASSERT_TRUE(FillKitTextures("li_bokeh"));
    MP_UI_SetIdealThreadCount(1);
    const CPicture src = PhotoLikePicture(4, 1280);
    for (const Case &k : cases) {
        OperatorEntry(k.kernel).active(&m_params);
        CPicture dst(4, 1280);
        EXPECT_EQ(RunRecordingProgress(k.kernel, src, dst, m_params), 0);
        const std::vector<float> &progress = RecordedProgress();
        ASSERT_EQ(static_cast<int>(progress.size()), k.messages) << k.kernel;
        const bool twice = std::string(k.kernel).find("Bokeh") != std::string::npos;
        const auto second = progress.begin() + (twice ? 8 : 0);
        EXPECT_TRUE(std::is_sorted(progress.begin(), second)) << k.kernel;
        EXPECT_TRUE(std::is_sorted(second, progress.end())) << k.kernel;
        // The last block reports the end, except where only blocks 0, 8 and
        // 16 report (the 17th of 20 ends at 0.85).
        EXPECT_FLOAT_EQ(progress.back(), k.messages == 3 ? 0.85f : 1.0f) << k.kernel;
    }
}

void cancelOnFirstMessage(int, float) { MP_UI_SetIsCalculatingCancelRequest(1); }

// A cancel request that arrives during the run: the operators that work in
// a scratch picture (and the bokeh, cancelled in its gather) leave their
// destination as it was and report the cancel.
TEST_F(GeometryFocus, CancelDuringTheRunLeavesTheDestination)
{
    ASSERT_TRUE(FillKitTextures("an_Bokeh"));
    ASSERT_TRUE(FillKitTextures("li_bokeh"));
    MP_UI_SetIdealThreadCount(1);
    const CPicture src = PhotoLikePicture(8, 700);
    for (const char *kernel : {"MP_calcPixelRadialBlur", "MP_calcPixelDirBlur", "MP_calcPixelDirSharpen",
                               "MP_calcPixelFocus", "MP_calcPixelTiltShift", "MP_calcPixelImageBloom",
                               "MP_calcPixelBokehBlur", "MP_calcPixelBokehLight"}) {
        OperatorEntry(kernel).active(&m_params);
        const CPicture before = FlatPicture(8, 700, 1, 2, 3);
        CPicture dst = before;
        MP_SetProgressSink(cancelOnFirstMessage);
        const int result = MP_UI_executeKernel(kernel, 8, 700, src.data(), dst.data(), 6, 6, &m_params, 0, 0.0f, 1.0f);
        MP_UI_SetIsCalculatingCancelRequest(0);
        MP_SetProgressSink(nullptr);
        EXPECT_EQ(result, MP_RESULT_CANCELLED) << kernel;
        EXPECT_TRUE(dst == before) << kernel;
    }
}

int s_messages = 0;
void cancelAtTheNinthMessage(int, float)
{
    if (++s_messages == 9)
        MP_UI_SetIsCalculatingCancelRequest(1);
}

// A cancel request that arrives in the bokeh's blend pass, after its first
// block (the gather on the 512 rows of the working copy reports 8 blocks
// first): the blend writes a working picture, so the destination stays as
// it was.
TEST_F(GeometryFocus, BokehCancelledInItsBlendLeavesTheDestination)
{
    ASSERT_TRUE(FillKitTextures("an_Bokeh"));
    ASSERT_TRUE(FillKitTextures("li_bokeh"));
    MP_UI_SetIdealThreadCount(1);
    const CPicture src = PhotoLikePicture(4, 1280);
    for (const char *kernel : {"MP_calcPixelBokehBlur", "MP_calcPixelBokehLight"}) {
        OperatorEntry(kernel).active(&m_params);
        const CPicture before = FlatPicture(4, 1280, 1, 2, 3);
        CPicture dst = before;
        s_messages = 0;
        MP_SetProgressSink(cancelAtTheNinthMessage);
        const int result = MP_UI_executeKernel(kernel, 4, 1280, src.data(), dst.data(), 6, 6, &m_params, 0, 0.0f, 1.0f);
        MP_UI_SetIsCalculatingCancelRequest(0);
        MP_SetProgressSink(nullptr);
        ASSERT_GE(s_messages, 9) << kernel << ": the cancel came in the blend";
        EXPECT_EQ(result, MP_RESULT_CANCELLED) << kernel;
        EXPECT_TRUE(dst == before) << kernel;
    }
}

} // namespace focustest
