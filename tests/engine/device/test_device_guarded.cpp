// The kernels the host switches off in the shipped program (the CPU road is
// faster for them), compiled here with their guards lifted and compared with
// the CPU entries, which are the reference. Each reads the same samples as
// its CPU task; the device's own sine, power and arctangent may round a
// sample position or a table step apart, which the bounds below allow for a
// small share of the channels.

#include "tests/engine/device/devicetest.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calccl_registry.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Compares six kernels on the device with their CPU entries, two settings each. The fixture sets
// up the device, lets the listed kernels run on it and switches them off again afterwards. For
// each case the test builds a picture and a record, runs the device through onDevice, builds the
// record anew for the CPU and counts the channels that differ. Panorama mode and the kernel
// switches are engine-wide, so they have to be put back whatever the result.
class DeviceGuarded : public testing::Test
{
protected:
    void SetUp() override
    {
        ACUTIX_REQUIRE_DEVICE();
        // The list holds only the part of the name after "MP_calcPixel", so the prefix is added
        // here and again in TearDown; both loops must form the same names.
        for (const char *op : devicetest::LiftedKernels())
            MP_UI_SetKernelAllowedOnDevice((std::string("MP_calcPixel") + op).c_str(), true);
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp ended early or a check failed, so the switches
        // do not stay on for the tests that follow.
        for (const char *op : devicetest::LiftedKernels())
            MP_UI_SetKernelAllowedOnDevice((std::string("MP_calcPixel") + op).c_str(), false);
        MP_UI_SetPanoramaMode(m_panorama);
    }

    // Runs on the device and checks from the timing line that the device
    // computed the picture (no fallback to the CPU road).
    void onDevice(const char *kernel, unsigned width, unsigned height, const std::vector<uint16_t> &src,
                  std::vector<uint16_t> &dst, MP_Params *p)
    {
        // Sizes the caller's vector, which may be empty, and clears it so that no earlier pixels
        // can pass for a result.
        dst.assign(src.size(), 0);
        MP_UI_SetShowExecuteKernelOutput(1);
        testing::internal::CaptureStdout();
        const int result = devicetest::RunOnDevice(kernel, width, height, src.data(), dst.data(), p);
        MP_UI_SetShowExecuteKernelOutput(0);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, 0);
        EXPECT_EQ(out.find("ERROR checkErr"), std::string::npos) << out;
        // "komplett" stands in the line of a run in one piece; the stripes test in
        // test_device_runs.cpp looks for "zerlegt" instead. A run split into stripes would
        // therefore fail here.
        EXPECT_NE(out.find(std::string(kernel) + "/OCL_CPU/komplett"), std::string::npos) << out;
    }

    // Members are initialised in the order they are declared, so the device is set up before the
    // guard and the panorama mode are taken, and all three before SetUp runs. Keep this order.
    const bool m_ready = devicetest::SetUp().deviceReady;
    devicetest::CDeviceStateGuard m_guard;
    const int m_panorama = MP_UI_GetPanoramaMode();
};

// Writes six points 0.2 apart, x in the even columns and y in the odd ones: y[3] goes to column 7,
// next to x = 0.6 in column 6. The array reference makes any length but six a compile error.
void SetCurve(MP_Params &p, int row, const float (&y)[6])
{
    for (int i = 0; i < 6; ++i) {
        p.p[row][2 * i] = 0.2f * static_cast<float>(i);
        p.p[row][2 * i + 1] = y[i];
    }
}

struct SCase
{
    const char *label;
    const char *kernel;
    unsigned width, height;
    bool panorama;
    // A std::function because some settings capture the test's local helper and curves by
    // reference; such a case must not outlive the test body.
    std::function<void(MP_Params &)> settings;
};

TEST_F(DeviceGuarded, LiftedKernelsFollowTheCpu)
{
    const float flat[6] = {1, 1, 1, 1, 1, 1};
    const float midTones[6] = {0.1f, 0.6f, 1, 1, 0.6f, 0.1f};
    // Row 1 takes the two points as x1, y1, x2, y2, the layout both directional kernels share.
    const auto direction = [](MP_Params &p, float amount, float x1, float y1, float x2, float y2) {
        p.p[0][0] = amount;
        p.p[1][0] = x1;
        p.p[1][1] = y1;
        p.p[1][2] = x2;
        p.p[1][3] = y2;
    };
    const SCase cases[] = {
        {"radial, turning left", "MP_calcPixelRadialBlur", 64, 48, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.5f;
             p.p[1][0] = 0.3f;
         }},
        {"radial, turning right at 60 %", "MP_calcPixelRadialBlur", 40, 56, false,
         [](MP_Params &p) {
             p.p[0][0] = 1.0f;
             p.p[1][0] = 0.8f;
             p.p[2][0] = 0.0f;
             // Replaces the 100 % that the record sets beforehand.
             p.p[2][1] = 60.0f;
         }},
        {"directional blur", "MP_calcPixelDirBlur", 64, 48, false,
         [&](MP_Params &p) {
             direction(p, 0.4f, 0.2f, 0.3f, 0.7f, 0.6f);
             SetCurve(p, 2, flat);
         }},
        {"directional blur, panorama, mid tones", "MP_calcPixelDirBlur", 48, 40, true,
         [&](MP_Params &p) {
             // Even with an amount of 0 the case must change more than a quarter of the channels,
             // as the loop below demands.
             direction(p, 0.0f, 0.1f, 0.5f, 0.9f, 0.45f);
             SetCurve(p, 2, midTones);
         }},
        {"directional sharpen", "MP_calcPixelDirSharpen", 64, 48, false,
         [&](MP_Params &p) {
             direction(p, 0.6f, 0.3f, 0.2f, 0.5f, 0.9f);
             SetCurve(p, 2, flat);
         }},
        {"directional sharpen, panorama, multiply", "MP_calcPixelDirSharpen", 48, 40, true,
         [&](MP_Params &p) {
             direction(p, 1.0f, 0.0f, 0.5f, 1.0f, 0.5f);
             SetCurve(p, 2, midTones);
             p.p[3][0] = 3.0f;
         }},
        {"focus", "MP_calcPixelFocus", 64, 48, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.02f;
             p.p[1][0] = 0.5f;
             p.p[2][0] = 0.4f;
             p.p[2][1] = 0.6f;
         }},
        {"focus, wide window, screen at 70 %", "MP_calcPixelFocus", 40, 56, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.05f;
             p.p[1][0] = 0.2f;
             p.p[2][0] = 0.5f;
             p.p[2][1] = 0.5f;
             p.p[3][0] = 4.0f;
             p.p[3][1] = 70.0f;
         }},
        {"tilt-shift", "MP_calcPixelTiltShift", 64, 48, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.01f;
             p.p[1][0] = 0.3f;
             p.p[2][0] = 0.6f;
             // Tilt-shift keeps the two ends of its line in row 3, here level at 0.5, so its layer
             // settings move to row 4.
             p.p[3][0] = 0.0f;
             p.p[3][1] = 0.5f;
             p.p[3][2] = 1.0f;
             p.p[3][3] = 0.5f;
         }},
        {"tilt-shift, slanted line, soft colours", "MP_calcPixelTiltShift", 48, 40, false,
         [](MP_Params &p) {
             p.p[0][0] = 0.02f;
             p.p[1][0] = 0.1f;
             p.p[2][0] = 0.2f;
             p.p[3][0] = 0.1f;
             p.p[3][1] = 0.2f;
             p.p[3][2] = 0.9f;
             p.p[3][3] = 0.7f;
         }},
        {"image bloom", "MP_calcPixelImageBloom", 64, 48, false,
         [&](MP_Params &p) {
             p.p[0][0] = 0.01f;
             p.p[1][0] = 0.8f;
             p.p[2][0] = 0.3f;
             SetCurve(p, 3, flat);
         }},
        {"image bloom, panorama, mid tones", "MP_calcPixelImageBloom", 48, 40, true,
         [&](MP_Params &p) {
             p.p[0][0] = 0.03f;
             p.p[1][0] = 1.0f;
             p.p[2][0] = 0.8f;
             SetCurve(p, 3, midTones);
         }},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.label);
        // Set in both directions for each case, or a panorama case would carry over into the next.
        MP_UI_SetPanoramaMode(c.panorama ? 1 : 0);
        const std::vector<uint16_t> src = devicetest::PhotoLikePicture(c.width, c.height, 3);
        // Gives a fresh record at each call. The neutral layer goes in before the case's own
        // settings, so that a case can override it.
        const auto record = [&] {
            MP_Params p = devicetest::MakeRecord(c.width, c.height);
            const std::string kernel = c.kernel;
            // The layer row follows the kernel's own rows: 2 for radial blur, 4 for tilt-shift and
            // image bloom, 3 for the others. A new kernel needs its row here.
            const int layerRow = kernel == "MP_calcPixelRadialBlur"
                                     ? 2
                                     : (kernel == "MP_calcPixelTiltShift" || kernel == "MP_calcPixelImageBloom" ? 4 : 3);
            p.p[layerRow][0] = 0.0f;
            p.p[layerRow][1] = 100.0f;
            c.settings(p);
            return p;
        };
        MP_Params p = record();
        std::vector<uint16_t> device, cpu(src.size(), 0);
        onDevice(c.kernel, c.width, c.height, src, device, &p);
        // A run can write into its record, as the row offset in the stripes test shows, so the CPU
        // starts from a new one.
        p = record();
        ASSERT_EQ(devicetest::RunOnCpu(c.kernel, c.width, c.height, src.data(), cpu.data(), &p), 0);
        const devicetest::SDifference d = devicetest::Compare(device, cpu);
        // Guards against a case in which both roads agree because nothing happened: of 9216
        // channels more than 2304 must differ from the source.
        EXPECT_GT(devicetest::Compare(src, cpu).differing, d.channels / 4) << "the case changes too little";
        // At most one channel in 200 more than one level apart.
        EXPECT_LE(d.beyondOne * 200, d.channels) << d.beyondOne << " of " << d.channels << ", largest " << d.largest;
    }
}

} // namespace
