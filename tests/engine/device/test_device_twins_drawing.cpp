// The pencil drawing's device kernel against the CPU road, which is the
// reference. The kernel computes the CPU's 16-bit luminances from the pixels
// and takes the difference weight, the stroke and the curve from their
// formulas where the CPU reads its tables: the two agree within one level
// except where a window mean lies so close to the line threshold or a table
// step that the rounding of the sums puts the two on different sides.

#include "tests/engine/device/devicetest.h"

#include "engine/core/MP_calc_settings.h"

#include <string>
#include <vector>

namespace {

constexpr const char *kPencil = "MP_calcPixelPencilPaint";

class DeviceTwinDrawing : public testing::Test
{
protected:
    void SetUp() override { ACUTIX_REQUIRE_DEVICE(); }
    void TearDown() override { MP_UI_SetPanoramaMode(m_panorama); }

    // Runs on the device and checks from the timing line that the device
    // computed the picture (no fallback to the CPU road).
    void onDevice(unsigned width, unsigned height, const std::vector<uint16_t> &src, std::vector<uint16_t> &dst,
                  MP_Params *p)
    {
        dst.assign(src.size(), 0);
        MP_UI_SetShowExecuteKernelOutput(1);
        testing::internal::CaptureStdout();
        const int result = devicetest::RunOnDevice(kPencil, width, height, src.data(), dst.data(), p);
        MP_UI_SetShowExecuteKernelOutput(0);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, 0);
        EXPECT_EQ(out.find("ERROR checkErr"), std::string::npos) << out;
        EXPECT_NE(out.find("MP_calcPixelPencilPaint/OCL_CPU/komplett"), std::string::npos) << out;
    }

    const bool m_ready = devicetest::SetUp().deviceReady;
    devicetest::CDeviceStateGuard m_guard;
    const int m_panorama = MP_UI_GetPanoramaMode();
};

TEST_F(DeviceTwinDrawing, PencilFollowsTheCpu)
{
    struct SCase
    {
        const char *label;
        unsigned width, height;
        float softness, strength, curve[6];
        float method, opacity;
        bool panorama;
    };
    const SCase cases[] = {
        {"flat curve", 64, 40, 0.5f, 0.5f, {1, 1, 1, 1, 1, 1}, 0, 100, false},
        {"mid-tone curve, panorama", 64, 40, 0.2f, 0.8f, {0.2f, 0.6f, 1, 1, 0.6f, 0.2f}, 0, 100, true},
        {"narrower than the window", 9, 50, 1.0f, 0.0f, {0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f}, 0, 100, false},
        {"multiply at 70 %", 48, 32, 0.5f, 0.5f, {1, 1, 1, 1, 1, 1}, 3, 70, false},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.label);
        MP_UI_SetPanoramaMode(c.panorama ? 1 : 0);
        const std::vector<uint16_t> src = devicetest::PhotoLikePicture(c.width, c.height, 5);
        const auto record = [&] {
            MP_Params p = devicetest::MakeRecord(c.width, c.height);
            p.p[0][0] = c.softness;
            p.p[1][0] = c.strength;
            for (int i = 0; i < 6; ++i) {
                p.p[2][2 * i] = 0.2f * static_cast<float>(i);
                p.p[2][2 * i + 1] = c.curve[i];
            }
            p.p[3][0] = c.method;
            p.p[3][1] = c.opacity;
            return p;
        };
        MP_Params p = record();
        std::vector<uint16_t> device, cpu(src.size(), 0);
        onDevice(c.width, c.height, src, device, &p);
        p = record();
        ASSERT_EQ(devicetest::RunOnCpu(kPencil, c.width, c.height, src.data(), cpu.data(), &p), 0);
        const devicetest::SDifference d = devicetest::Compare(device, cpu);
        // At most one channel in 500 more than one level apart.
        EXPECT_LE(d.beyondOne * 500, d.channels) << d.beyondOne << " of " << d.channels << ", largest " << d.largest;
        EXPECT_LE(d.largest, 600);
    }
}

// The program as it ships switches the device kernels of the radial and
// directional blurs, the directional sharpen, the focus, the tilt-shift and
// the image bloom off: asked for the device, they run on the CPU road and
// give its picture (test_engine_device_guarded compares them with their
// guards lifted).
TEST_F(DeviceTwinDrawing, SwitchedOffKernelsStayOnTheCpu)
{
    const std::vector<uint16_t> src = devicetest::PhotoLikePicture(32, 24, 2);
    for (const char *op : devicetest::LiftedKernels()) {
        const std::string kernel = std::string("MP_calcPixel") + op;
        SCOPED_TRACE(kernel);
        MP_Params p = devicetest::MakeRecord(32, 24);
        p.p[0][0] = 0.3f;
        std::vector<uint16_t> device(src.size(), 0), cpu(src.size(), 0);
        MP_UI_SetShowExecuteKernelOutput(1);
        testing::internal::CaptureStdout();
        EXPECT_EQ(devicetest::RunOnDevice(kernel.c_str(), 32, 24, src.data(), device.data(), &p), 0);
        MP_UI_SetShowExecuteKernelOutput(0);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find(kernel + "/OCL_CPU/"), std::string::npos) << out;
        p = devicetest::MakeRecord(32, 24);
        p.p[0][0] = 0.3f;
        ASSERT_EQ(devicetest::RunOnCpu(kernel.c_str(), 32, 24, src.data(), cpu.data(), &p), 0);
        EXPECT_TRUE(device == cpu);
    }
}

} // namespace
