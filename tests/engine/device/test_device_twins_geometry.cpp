// The device twin of the chromatic aberration correction. The device kernel
// computes its own formula (a spatial weight exp(-(dx^2 + dy^2) / r^2) that
// keeps falling beyond the radius, a bilateral factor symmetric in the sign
// of the luminance difference, all in 0..1 units): it is held within one
// level of a double-precision model of that formula, and its distance from
// the CPU road, which is the reference, is bounded as stated below.

#include "tests/engine/device/devicetest.h"

#include "engine/core/MP_calc_settings.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using devicetest::CDeviceStateGuard;

constexpr const char *kAberration = "MP_calcPixelChromaticAberration";

// The device's formula in double precision (neutral blend).
std::vector<uint16_t> DeviceModel(const std::vector<uint16_t> &src, unsigned width, unsigned height, const MP_Params &p,
                                  bool panorama)
{
    const int W = static_cast<int>(width);
    const int H = static_cast<int>(height);
    const double slider = std::clamp(static_cast<double>(p.p[0][0]), 0.0, 1.0);
    const double k = 20.0 * std::clamp(static_cast<double>(p.p[1][0]), 0.0, 1.0);
    const float rf = 30.0f * static_cast<float>(slider) * p.previewscalingfactor * p.unit_kernel_multiplier;
    const int r = rf >= 1.0f ? static_cast<int>(std::min(rf, 500.0f)) : 1;
    const auto value = [&](int x, int y, int c) { return src[(static_cast<size_t>(y) * width + x) * 3 + c] / 65535.0; };
    const auto lum = [&](int x, int y) { return p.lumr * value(x, y, 0) + p.lumg * value(x, y, 1) + p.lumb * value(x, y, 2); };
    std::vector<uint16_t> out(src.size());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double lc = lum(x, y);
            double sum = 0.0, total = 0.0;
            for (int dy = std::max(-r, -y); dy <= std::min(r, H - 1 - y); ++dy) {
                const int h = p.lx[500 + dy];
                for (int dx = -h; dx <= h; ++dx) {
                    int nx = x + dx;
                    if (panorama)
                        nx = ((nx % W) + W) % W;
                    else if (nx < 0 || nx >= W)
                        continue;
                    const double w = std::exp(-(dx * dx + dy * dy) / double(r * r)) / (std::fabs(lc - lum(nx, y + dy)) + 0.05);
                    double d = 0.0;
                    for (int c = 0; c < 3; ++c)
                        d += std::fabs(value(x, y, c) - value(nx, y + dy, c));
                    sum += d * w;
                    total += w;
                }
            }
            const double a = std::clamp((0.3333 * sum / total - 0.02) * k, 0.0, 1.0);
            for (int c = 0; c < 3; ++c) {
                const double v = std::clamp(value(x, y, c) * (1.0 - a) + lc * a, 0.0, 1.0);
                out[(static_cast<size_t>(y) * width + x) * 3 + c] = static_cast<uint16_t>(65535.0 * v);
            }
        }
    return out;
}

int Largest(const std::vector<uint16_t> &a, const std::vector<uint16_t> &b)
{
    int largest = 0;
    for (size_t i = 0; i < a.size(); ++i)
        largest = std::max(largest, std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i])));
    return largest;
}

class DeviceTwinsGeometry : public testing::Test
{
protected:
    void SetUp() override { ACUTIX_REQUIRE_DEVICE(); }
    void TearDown() override { MP_UI_SetPanoramaMode(m_panorama); }

    const bool m_ready = devicetest::SetUp().deviceReady;
    CDeviceStateGuard m_guard;
    int m_panorama = MP_UI_GetPanoramaMode();
};

TEST_F(DeviceTwinsGeometry, AberrationFollowsItsOwnFormulaAndStaysNearTheCpu)
{
    struct Case { const char *label; unsigned w, h; float radius, strength; bool panorama; int cpuBound; };
    // The bound against the CPU: the engine's weights stop at exp(-1) beyond
    // the radius and its negative luminance differences are one step apart.
    // Where the window's corners lie beyond the radius (radius 1: exp(-1)
    // against exp(-2) on the diagonal) a strongly pulled pixel moves by up
    // to a few percent; at larger radii the two roads stay within 100 levels.
    const Case cases[] = {
        {"32x24 radius 0.4", 32, 24, 0.4f, 0.7f, false, 100},
        {"32x24 panorama", 32, 24, 0.6f, 1.0f, true, 100},
        {"3 wide panorama", 3, 20, 1.0f, 0.5f, true, 100},
        {"radius 0", 9, 7, 0.0f, 1.0f, false, 2000},
    };
    for (const Case &c : cases) {
        MP_UI_SetPanoramaMode(c.panorama ? 1 : 0);
        const std::vector<uint16_t> src = devicetest::PhotoLikePicture(c.w, c.h, 7);
        MP_Params p = devicetest::MakeRecord(c.w, c.h);
        p.p[0][0] = c.radius;
        p.p[1][0] = c.strength;
        p.p[2][1] = 100.0f;
        std::vector<uint16_t> device(src.size()), cpu(src.size());
        MP_UI_SetShowExecuteKernelOutput(1);
        testing::internal::CaptureStdout();
        ASSERT_EQ(devicetest::RunOnDevice(kAberration, c.w, c.h, src.data(), device.data(), &p), 0) << c.label;
        MP_UI_SetShowExecuteKernelOutput(0);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(std::string(kAberration) + "/OCL_CPU/komplett"), std::string::npos) << out;
        EXPECT_LE(Largest(device, DeviceModel(src, c.w, c.h, p, c.panorama)), 1) << c.label;
        MP_Params q = devicetest::MakeRecord(c.w, c.h);
        q.p[0][0] = c.radius;
        q.p[1][0] = c.strength;
        q.p[2][1] = 100.0f;
        ASSERT_EQ(devicetest::RunOnCpu(kAberration, c.w, c.h, src.data(), cpu.data(), &q), 0) << c.label;
        const int apart = Largest(device, cpu);
        EXPECT_LE(apart, c.cpuBound) << c.label;
        std::printf("%s: device and CPU at most %d levels apart\n", c.label, apart);
    }
}

} // namespace
