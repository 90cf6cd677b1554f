// Radial and directional blur and the directional sharpen against
// double-precision models of their paths: the arc of fixed-point angles
// around the centre, and the directional walk with clamped or wrapped
// samples.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_start.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace pathblurtest {

using namespace testsupport;

class GeometryPathBlur : public COperatorTest
{
protected:
    static void SetUpTestSuite() { MP_UI_Init("", MP_UI_GetIdealThreadCount()); }
};

// A smooth picture with a little texture: a position one pixel off changes
// a sample only a little.
CPicture shaded(int w, int h)
{
    CPicture picture(w, h);
    picture.fill([](int x, int y, int c) {
        return static_cast<uint16_t>(4000 + 900 * x + 700 * y + 2000 * c + ((x * 7 + y * 3) % 5) * 40);
    });
    return picture;
}

uint16_t level(double v) { return static_cast<uint16_t>(std::clamp(v, 0.0, 1.0) * 65535.0); }

// The arc mean of pixel (x, y): the start angle and the step in the 8.8
// fixed point of 65,535 steps per turn, positions in double precision.
CPicture radialModel(const CPicture &src, int N, int S)
{
    const int W = src.width, H = src.height;
    const double cx = 0.5 * W, cy = 0.5 * H;
    const double inner = 0.5 * std::min(W - 10, H - 10);
    CPicture out(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double dx = x - cx, dy = y - cy;
            const double r = std::sqrt(dx * dx + dy * dy);
            const long long A = static_cast<long long>((std::atan2(static_cast<float>(dy), static_cast<float>(dx)) - 1.5707964f) * 2670136.0f);
            double sum[3] = {0, 0, 0};
            int counted = 0;
            for (int k = 0; k < N; ++k) {
                const double turn = static_cast<double>(((A + static_cast<long long>(k) * S) >> 8) & 0xFFFF) / 65535.0 * 2.0 * M_PI;
                const int col = static_cast<int>(cx - std::sin(turn) * r);
                const int row = static_cast<int>(r * std::cos(turn) + cy);
                if (r >= inner && (col < 0 || col >= W || row < 0 || row >= H))
                    continue;
                for (int c = 0; c < 3; ++c)
                    sum[c] += src.at(col, row, c);
                ++counted;
            }
            for (int c = 0; c < 3; ++c)
                out.at(x, y, c) = counted ? level(sum[c] / counted / 65535.0) : src.at(x, y, c);
        }
    return out;
}

void setRadial(MP_Params *p, float length, float angle)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = length;
    p->p[1][0] = angle;
}

TEST_F(GeometryPathBlur, RadialArcMeanFollowsTheModel)
{
    struct Case { int w, h; float length, angle; };
    const Case cases[] = {
        {32, 24, 0.05f, 0.3f},  // 10 samples; the inner circle and the tested border
        {32, 24, 0.1f, 0.9f},   // the other direction
        {8, 6, 0.04f, 0.2f},    // under 10 pixels: every pixel tested
    };
    for (const Case &k : cases) {
        const CPicture src = shaded(k.w, k.h);
        setRadial(&m_params, k.length, k.angle);
        const CPicture dst = run("MP_calcPixelRadialBlur", src);
        const int N = static_cast<int>(k.length * 200.0f);
        const float a = ((1.0f - k.angle) - 0.5f) * 2.0f * 3.1415927f;
        const int S = static_cast<int>(0.002f * a * 2670136.0f);
        // A position that lands on a pixel border in one precision and not
        // in the other moves one of N samples by one pixel.
        EXPECT_LE(MaxDifference(dst, radialModel(src, N, S)), 2000 / N + 2) << k.w << "x" << k.h;
        EXPECT_FALSE(dst == src);
    }
}

TEST_F(GeometryPathBlur, RadialAnchors)
{
    const CPicture src = NoisePicture(32, 24, 5);
    // Angle 0.5: the step is 0, every sample reads one place, the pixel's
    // own up to the rounding of the angle and the truncated coordinates.
    setRadial(&m_params, 0.5f, 0.5f);
    const CPicture same = run("MP_calcPixelRadialBlur", src);
    const CPicture kept = KeptPixels(src);
    int own = 0;
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) {
            bool found = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = std::clamp(x + dx, 0, src.width - 1), ny = std::clamp(y + dy, 0, src.height - 1);
                    bool equal = true;
                    for (int c = 0; c < 3; ++c)
                        equal = equal && std::abs(same.at(x, y, c) - kept.at(nx, ny, c)) <= 1;
                    found = found || equal;
                    own += equal && dx == 0 && dy == 0;
                }
            ASSERT_TRUE(found) << x << "," << y;
        }
    EXPECT_GT(own, src.width * src.height / 4);
    // Fewer than one sample (length 0, or a preview scale that leaves none).
    setRadial(&m_params, 0.0f, 0.2f);
    EXPECT_TRUE(run("MP_calcPixelRadialBlur", src) == KeptPixels(src));
    setRadial(&m_params, 1.0f, 0.2f);
    m_params.previewscalingfactor = 0.004f;
    EXPECT_TRUE(run("MP_calcPixelRadialBlur", src) == KeptPixels(src));
}

// The directional walk in double precision: ceil(L / s) samples from the
// pixel offset by -D/8 in steps of U s / L, each weighted s / L; whole
// pixels of the offsets snapped to 1/1024 pixel first.
CPicture walkModel(const CPicture &src, double Dx, double Dy, bool panorama, double g, bool sharpen, double k)
{
    const int W = src.width, H = src.height;
    const double Ux = 0.25 * Dx, Uy = 0.25 * Dy;
    const int len = static_cast<int>(std::sqrt(Ux * Ux + Uy * Uy));
    const int s = std::max(1, static_cast<int>(std::pow(std::max(len - 1000, 0), 0.125)));
    const int L = std::max(1, std::min(len, 500));
    const double add = static_cast<double>(s) / L;
    CPicture out(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double m[3] = {0, 0, 0};
            for (int n = 0; n * s < L; ++n) {
                // Offsets snapped to 1/1024 pixel, then floored.
                const auto whole = [](double o) { return static_cast<int>(std::floor(std::floor(o * 1024.0 + 0.5) / 1024.0)); };
                int col = x + whole(-0.125 * Dx + n * Ux * add);
                const int row = std::clamp(y + whole(-0.125 * Dy + n * Uy * add), 0, H - 1);
                col = panorama ? WrapIndex(col, W) : std::clamp(col, 0, W - 1);
                for (int c = 0; c < 3; ++c)
                    m[c] += src.at(col, row, c) * add / 65535.0;
            }
            for (int c = 0; c < 3; ++c) {
                const double v = src.at(x, y, c) / 65535.0;
                double e;
                if (sharpen) {
                    // The power comes from a table of 65,536 steps.
                    const double t = std::pow(std::floor(std::min(std::fabs(m[c] - v), 1.0) * 65535.0) / 65535.0, 0.65);
                    e = (m[c] >= v ? v - t : v + t) * k + v * (1 - k);
                } else {
                    e = m[c] * (1 - g) + std::min(1.0, (v * v + m[c] * m[c]) * 0.707) * g;
                }
                out.at(x, y, c) = level(e);
            }
        }
    return out;
}

void setDirection(MP_Params *p, float amount, float x1, float y1, float x2, float y2)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = amount;
    p->p[1][0] = x1;
    p->p[1][1] = y1;
    p->p[1][2] = x2;
    p->p[1][3] = y2;
    SetCurve(p, 2, 1.0f);
}

TEST_F(GeometryPathBlur, DirectionalWalkFollowsTheModel)
{
    struct Case { const char *kernel; float amount; float x1, y1, x2, y2; bool panorama; };
    const Case cases[] = {
        {"MP_calcPixelDirBlur", 0.0f, 0.1f, 0.2f, 0.93f, 0.61f, false},   // plain mean, clamped and interior
        {"MP_calcPixelDirBlur", 0.6f, 0.9f, 0.1f, 0.13f, 0.37f, false},   // right to left, with glow
        {"MP_calcPixelDirBlur", 0.3f, 0.05f, 0.5f, 1.71f, 0.52f, true},   // wraps around the sides
        {"MP_calcPixelDirSharpen", 0.7f, 0.1f, 0.2f, 0.93f, 0.61f, false},
        {"MP_calcPixelDirSharpen", 1.0f, 0.2f, 0.9f, 1.37f, 0.31f, true},
    };
    for (const Case &k : cases) {
        MP_UI_SetPanoramaMode(k.panorama ? 1 : 0);
        const CPicture src = shaded(32, 24);
        setDirection(&m_params, k.amount, k.x1, k.y1, k.x2, k.y2);
        const CPicture dst = run(k.kernel, src);
        const bool sharpen = std::string(k.kernel) == "MP_calcPixelDirSharpen";
        const CPicture expected = walkModel(src, (k.x2 - k.x1) * 32.0, (k.y2 - k.y1) * 24.0, k.panorama, k.amount,
                                            sharpen, k.amount);
        // The sharpen's power is steep near 0: a float rounding of the mean
        // moves it by a few levels.
        EXPECT_LE(MaxDifference(dst, expected), sharpen ? 6 : 2) << k.kernel << " " << k.x2;
    }
    MP_UI_SetPanoramaMode(0);
}

TEST_F(GeometryPathBlur, EqualDirectionPointsTakeThePixelAlone)
{
    const CPicture src = NoisePicture(17, 9, 11);
    setDirection(&m_params, 1.0f, 0.4f, 0.4f, 0.4f, 0.4f);
    EXPECT_LE(MaxDifference(run("MP_calcPixelDirSharpen", src), src), 1);
    for (const float g : {0.0f, 0.5f, 1.0f}) {
        setDirection(&m_params, g, 0.3f, 0.6f, 0.3f, 0.6f);
        const CPicture dst = run("MP_calcPixelDirBlur", src);
        for (int y = 0; y < src.height; ++y)
            for (int x = 0; x < src.width; ++x)
                for (int c = 0; c < 3; ++c) {
                    const double v = src.at(x, y, c) / 65535.0;
                    const double e = v * (1 - g) + std::min(1.0, 1.414 * v * v) * g;
                    ASSERT_NEAR(dst.at(x, y, c), level(e), 1) << g;
                }
    }
}

// A walk of step 2 (segments beyond 1,256 pixels) over a white picture with
// one dark pixel: its mean passes 1, and the difference's table index is
// held to the table's last entry instead of reading past it.
TEST_F(GeometryPathBlur, SharpenIndexBeyondTheTableIsHeld)
{
    CPicture src = FlatPicture(32, 4, 65535, 65535, 65535);
    src.at(16, 2, 0) = src.at(16, 2, 1) = src.at(16, 2, 2) = 10;
    setDirection(&m_params, 1.0f, 0.0f, 0.5f, 200.0f, 0.5f);
    m_params.previewscalingfactor = 0.999f; // L = 499, not a multiple of s = 2
    const CPicture dst = run("MP_calcPixelDirSharpen", src);
    EXPECT_EQ(dst.at(16, 2, 0), 0);
    // A white pixel: the mean 500 / 499 lies above it by 131 steps.
    EXPECT_NEAR(dst.at(3, 1, 1), 65535.0 * (1.0 - std::pow(131.0 / 65535.0, 0.65)), 2);
}

} // namespace pathblurtest
