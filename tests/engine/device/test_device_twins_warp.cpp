// The ray warp's device kernel against a model of its own formula and
// against the CPU road.
//
// The kernel walks, sums and glows as the CPU task does; it reads its curve
// from the record's spline coefficients instead of the 65,536-entry table and
// clamps its colour before storing it. With a flat curve both roads compute
// the same formula; a curve that is not flat could differ where the table's
// entry and the spline's value at a pixel's luminance round apart.

#include "tests/engine/device/devicetest.h"

#include "engine/core/MP_calc_settings.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr const char *kWarp = "MP_calcPixelWarp";

struct SWarpCase
{
    const char *label;
    unsigned width, height;
    float length, glow, cx, cy;
    float curve[6];
    float method, opacity;
};

MP_Params WarpRecord(const SWarpCase &c)
{
    MP_Params p = devicetest::MakeRecord(c.width, c.height);
    p.p[0][0] = c.length;
    p.p[1][0] = c.glow;
    p.p[2][0] = c.cx;
    p.p[2][1] = c.cy;
    for (int i = 0; i < 6; ++i) {
        p.p[3][2 * i] = 0.2f * static_cast<float>(i);
        p.p[3][2 * i + 1] = c.curve[i];
    }
    p.p[4][0] = c.method;
    p.p[4][1] = c.opacity;
    return p;
}

// The kernel's formula for a flat curve v and a neutral blend, in the
// kernel's single precision.
std::vector<uint16_t> FlatCurveModel(const SWarpCase &c, const std::vector<uint16_t> &src)
{
    const float w = static_cast<float>(c.width), h = static_cast<float>(c.height);
    const int length = std::max(1, static_cast<int>(1.0f + 500.0f * c.length));
    const float v = c.curve[0], g = c.glow;
    float cx = w * c.cx, cy = h * c.cy;
    cx = cx >= w ? w - 1.0f : std::max(cx, 0.0f);
    cy = cy >= h ? h - 1.0f : std::max(cy, 0.0f);
    const float diag = std::sqrt(w * w + h * h);
    std::vector<uint16_t> out(src.size());
    for (unsigned y = 0; y < c.height; ++y)
        for (unsigned x = 0; x < c.width; ++x) {
            const float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
            const int n = std::max(1, static_cast<int>(length * std::pow(std::sqrt(dx * dx + dy * dy) / diag, 0.6f)));
            const float walk = 0.003f * static_cast<float>(length) / static_cast<float>(n);
            float px = static_cast<float>(x), py = static_cast<float>(y);
            long sum[3] = {0, 0, 0};
            for (int i = 0; i < n; ++i) {
                const size_t at = (static_cast<size_t>(std::clamp(py, 0.0f, h - 1.0f)) * c.width
                                   + static_cast<size_t>(std::clamp(px, 0.0f, w - 1.0f))) * 3;
                for (int k = 0; k < 3; ++k)
                    sum[k] += src[at + k];
                px = px + (cx - px) * walk;
                py = py + (cy - py) * walk;
            }
            for (int k = 0; k < 3; ++k) {
                const size_t i = (static_cast<size_t>(y) * c.width + x) * 3 + k;
                const float col = src[i] / 65535.0f;
                const float a = static_cast<float>(sum[k]) / static_cast<float>(n) / 65535.0f;
                const float glow = std::min((col * col + a * a) * 0.707f, 1.0f);
                const float e = col * (1.0f - v) + (a * (1.0f - g) + glow * g) * v;
                out[i] = static_cast<uint16_t>(std::clamp(e, 0.0f, 1.0f) * 65535.0f);
            }
        }
    return out;
}

int LargestDifference(const std::vector<uint16_t> &a, const std::vector<uint16_t> &b)
{
    int largest = 0;
    for (size_t i = 0; i < a.size(); ++i)
        largest = std::max(largest, std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i])));
    return largest;
}

class DeviceTwinWarp : public testing::Test
{
protected:
    void SetUp() override { ACUTIX_REQUIRE_DEVICE(); }

    // Runs on the device and checks from the timing line that the device
    // computed the picture (no fallback to the CPU road).
    void onDevice(unsigned width, unsigned height, const std::vector<uint16_t> &src, std::vector<uint16_t> &dst,
                  MP_Params *p)
    {
        dst.assign(src.size(), 0);
        MP_UI_SetShowExecuteKernelOutput(1);
        testing::internal::CaptureStdout();
        const int result = devicetest::RunOnDevice(kWarp, width, height, src.data(), dst.data(), p);
        MP_UI_SetShowExecuteKernelOutput(0);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, 0);
        EXPECT_EQ(out.find("ERROR checkErr"), std::string::npos) << out;
        EXPECT_NE(out.find("MP_calcPixelWarp/OCL_CPU/komplett"), std::string::npos) << out;
    }

    const bool m_ready = devicetest::SetUp().deviceReady;
    devicetest::CDeviceStateGuard m_guard;
};

TEST_F(DeviceTwinWarp, FollowsItsFormulaAndTheCpu)
{
    // The largest CPU difference each case may show. The spline of the
    // record and the CPU's table agree at these luminances (PoCL gives the
    // CPU's picture to the level here); one level is the bound stated.
    struct SCase
    {
        SWarpCase warp;
        int cpuBound;
    };
    const SCase cases[] = {
        {{"short rays", 48, 32, 0.0f, 0.5f, 0.5f, 0.5f, {0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f}, 0, 100}, 1},
        {{"long rays, centre held", 40, 24, 1.0f, 0.3f, 1.0f, 0.2f, {1, 1, 1, 1, 1, 1}, 0, 100}, 1},
        {{"one column", 1, 30, 0.7f, 0.8f, 0.5f, 0.5f, {0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f}, 0, 100}, 1},
        {{"mid-tone curve", 48, 32, 0.4f, 0.5f, 0.3f, 0.6f, {0, 0.5f, 1, 1, 0.5f, 0}, 0, 100}, 1},
        {{"screen at 60 %", 48, 32, 0.4f, 0.5f, 0.3f, 0.6f, {1, 1, 1, 1, 1, 1}, 4, 60}, 1},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.warp.label);
        const std::vector<uint16_t> src = devicetest::PhotoLikePicture(c.warp.width, c.warp.height, 7);
        MP_Params p = WarpRecord(c.warp);
        std::vector<uint16_t> device, cpu;
        onDevice(c.warp.width, c.warp.height, src, device, &p);
        p = WarpRecord(c.warp);
        cpu.assign(src.size(), 0);
        ASSERT_EQ(devicetest::RunOnCpu(kWarp, c.warp.width, c.warp.height, src.data(), cpu.data(), &p), 0);
        EXPECT_LE(LargestDifference(device, cpu), c.cpuBound);
        const bool flat = std::all_of(std::begin(c.warp.curve), std::end(c.warp.curve),
                                      [&](float v) { return v == c.warp.curve[0]; });
        if (flat && c.warp.method == 0 && c.warp.opacity == 100) {
            const std::vector<uint16_t> model = FlatCurveModel(c.warp, src);
            EXPECT_LE(LargestDifference(device, model), 1);
            EXPECT_LE(LargestDifference(cpu, model), 1);
        }
    }
}

} // namespace
