// Device kernels against the CPU road: median, colour clouds and banding.
//
// The kernels follow the CPU tasks step for step. The median is order
// statistics in integers, and its curve is the curve table's entry at the
// truncated luminance, so both roads give the same picture. Colour clouds
// and banding use the CPU's windowed kernel (radius, step, the weight
// exp(-(dx^2 + dy^2) / (2 r^2)) at the table's truncated index), its 16-bit
// luminances and range weights and, with a neutral blend, its split task in
// 16-bit units: they differ from the CPU only where the device's exp and pow
// round differently in the last bit. The presets' settings are in
// test_device_presets.cpp; the cases here are the edges.

#include "tests/engine/device/devicetest.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calccl_registry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using devicetest::CDeviceStateGuard;
using devicetest::Compare;
using devicetest::kBanding;
using devicetest::kClouds;
using devicetest::kMedian;
using devicetest::SDifference;

// Deterministic noise of a pixel channel.
uint32_t Hash(uint32_t v)
{
    v ^= v >> 16;
    v *= 0x7feb352dU;
    v ^= v >> 15;
    v *= 0x846ca68bU;
    v ^= v >> 16;
    return v;
}

// Gradients, a few hard edges, colour blotches, noise and some hot pixels.
std::vector<uint16_t> BlotchyPicture(unsigned width, unsigned height, uint32_t seed = 1)
{
    std::vector<uint16_t> picture(static_cast<size_t>(width) * height * 3);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            for (unsigned c = 0; c < 3; ++c) {
                const size_t i = (static_cast<size_t>(y) * width + x) * 3 + c;
                const uint32_t n = Hash(static_cast<uint32_t>(i) * 2654435761U + seed);
                double v = 8000.0 + 30000.0 * x / std::max(1u, width) + 12000.0 * y / std::max(1u, height);
                if ((x / 9 + y / 7) % 3 == 0)
                    v += 9000.0 * (c + 1) / 3.0;
                v += static_cast<double>(n % 4001) - 2000.0;
                if (n % 97 == 0)
                    v = (n >> 8) % 2 ? 65535.0 : 0.0;
                picture[i] = static_cast<uint16_t>(std::clamp(v, 0.0, 65535.0));
            }
    return picture;
}

// The curve of a row: six points at x = 0, 0.2, ..., 1 with the given values.
void SetCurve(MP_Params &p, int row, const float *values)
{
    for (int i = 0; i < 6; ++i) {
        p.p[row][2 * i] = 0.2f * static_cast<float>(i);
        p.p[row][2 * i + 1] = values[i];
    }
}

constexpr float kCurveOne[6] = {1, 1, 1, 1, 1, 1};
constexpr float kCurveZero[6] = {0, 0, 0, 0, 0, 0};
constexpr float kCurveFlat[6] = {0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f};
constexpr float kCurveMidTones[6] = {0, 0.5f, 1, 1, 0.5f, 0};

// The picture rolled right by k columns.
std::vector<uint16_t> Rolled(const std::vector<uint16_t> &picture, unsigned width, unsigned height, unsigned k)
{
    std::vector<uint16_t> out(picture.size());
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            for (unsigned c = 0; c < 3; ++c)
                out[(static_cast<size_t>(y) * width + (x + k) % width) * 3 + c] =
                    picture[(static_cast<size_t>(y) * width + x) * 3 + c];
    return out;
}

// Keeps the panorama mode and the median's force-CPU flag and puts them back.
class CWindowStateGuard
{
public:
    CWindowStateGuard() : m_panorama(MP_UI_GetPanoramaMode()), m_medianFlag(forceCPU_MP_calcPixelDeNoiseMedian) {}
    ~CWindowStateGuard()
    {
        MP_UI_SetPanoramaMode(m_panorama);
        forceCPU_MP_calcPixelDeNoiseMedian = m_medianFlag;
    }
    CWindowStateGuard(const CWindowStateGuard &) = delete;
    CWindowStateGuard &operator=(const CWindowStateGuard &) = delete;

private:
    int m_panorama;
    int m_medianFlag;
};

class DeviceTwinsWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        ACUTIX_REQUIRE_DEVICE();
        forceCPU_MP_calcPixelDeNoiseMedian = 0;
        MP_UI_SetPanoramaMode(0);
    }

    // Runs on the device and checks from the timing line that the device
    // computed the picture (no fallback to the CPU road).
    void onDevice(const char *name, unsigned width, unsigned height, const std::vector<uint16_t> &src,
                  std::vector<uint16_t> &dst, MP_Params *p, const char *road = "/OCL_CPU/komplett")
    {
        dst.assign(src.size(), 0);
        MP_UI_SetShowExecuteKernelOutput(1);
        testing::internal::CaptureStdout();
        const int result = devicetest::RunOnDevice(name, width, height, src.data(), dst.data(), p);
        MP_UI_SetShowExecuteKernelOutput(0);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, 0) << name;
        EXPECT_EQ(out.find("ERROR checkErr"), std::string::npos) << out;
        EXPECT_NE(out.find(std::string(name) + road), std::string::npos) << out;
    }

    void onCpu(const char *name, unsigned width, unsigned height, const std::vector<uint16_t> &src,
               std::vector<uint16_t> &dst, MP_Params *p)
    {
        dst.assign(src.size(), 0);
        ASSERT_EQ(devicetest::RunOnCpu(name, width, height, src.data(), dst.data(), p), 0) << name;
    }

    // The device is set up before the guards take the settings they restore.
    const bool m_ready = devicetest::SetUp().deviceReady;
    CDeviceStateGuard m_guard;
    CWindowStateGuard m_windowGuard;
};

// ---------------------------------------------------------------------------
// Median

struct SMedianCase
{
    const char *label;
    unsigned width, height;
    float strength;
    const float *curve;
    float method, opacity;
    bool panorama;
};

MP_Params MedianRecord(const SMedianCase &c)
{
    MP_Params p = devicetest::MakeRecord(c.width, c.height);
    p.p[0][0] = c.strength;
    SetCurve(p, 1, c.curve);
    p.p[2][0] = c.method;
    p.p[2][1] = c.opacity;
    return p;
}

TEST_F(DeviceTwinsWindow, MedianMatchesTheCpu)
{
    // The same picture on both roads.
    const SMedianCase cases[] = {
        {"plain median 48x32", 48, 32, 1.0f, kCurveOne, 0, 100, false},
        {"plain median 7x5", 7, 5, 1.0f, kCurveOne, 0, 100, false},
        {"plain median 1 wide", 1, 40, 1.0f, kCurveOne, 0, 100, false},
        {"plain median 40x1", 40, 1, 1.0f, kCurveOne, 0, 100, false},
        {"strength 0.6 flat curve", 48, 32, 0.6f, kCurveFlat, 0, 100, false},
        {"mid-tone curve", 48, 32, 0.8f, kCurveMidTones, 0, 100, false},
        {"panorama 48x32", 48, 32, 1.0f, kCurveOne, 0, 100, true},
        {"panorama 7x5 curve", 7, 5, 0.7f, kCurveMidTones, 0, 100, true},
        {"panorama 1 wide", 1, 40, 1.0f, kCurveOne, 0, 100, true},
        {"opacity 50", 48, 32, 1.0f, kCurveOne, 0, 50, false},
        {"opacity 70 strength 0.5", 7, 5, 0.5f, kCurveFlat, 0, 70, false},
        {"layer method 2", 48, 32, 0.9f, kCurveOne, 2, 100, false},
        {"layer method 7 opacity 80", 48, 32, 1.0f, kCurveMidTones, 7, 80, true},
    };
    for (const SMedianCase &c : cases) {
        SCOPED_TRACE(c.label);
        MP_UI_SetPanoramaMode(c.panorama ? 1 : 0);
        const std::vector<uint16_t> src = BlotchyPicture(c.width, c.height, 7);
        std::vector<uint16_t> device, cpu;
        MP_Params p = MedianRecord(c), q = MedianRecord(c);
        onDevice(kMedian, c.width, c.height, src, device, &p);
        onCpu(kMedian, c.width, c.height, src, cpu, &q);
        const SDifference d = Compare(device, cpu);
        EXPECT_EQ(d.largest, 0) << d.differing << " of " << d.channels << " channels differ";
    }
}

TEST_F(DeviceTwinsWindow, MedianOfAFlatPictureAndNeutralSettings)
{
    constexpr unsigned kWidth = 48, kHeight = 32;
    const std::vector<uint16_t> flat(kWidth * kHeight * 3, 23456);
    SMedianCase c{"flat", kWidth, kHeight, 1.0f, kCurveMidTones, 0, 100, false};
    MP_Params p = MedianRecord(c);
    std::vector<uint16_t> out;
    onDevice(kMedian, kWidth, kHeight, flat, out, &p);
    EXPECT_EQ(out, flat);

    // Curve 0: the pixel keeps its value, exactly in 16-bit units.
    const std::vector<uint16_t> src = BlotchyPicture(kWidth, kHeight, 3);
    c.curve = kCurveZero;
    p = MedianRecord(c);
    onDevice(kMedian, kWidth, kHeight, src, out, &p);
    EXPECT_EQ(out, src);
}

TEST_F(DeviceTwinsWindow, MedianOfARolledPanoramaIsTheRolledMedian)
{
    constexpr unsigned kWidth = 48, kHeight = 32, kRoll = 13;
    MP_UI_SetPanoramaMode(1);
    const std::vector<uint16_t> src = BlotchyPicture(kWidth, kHeight, 5);
    const SMedianCase c{"roll", kWidth, kHeight, 0.8f, kCurveMidTones, 0, 100, true};
    MP_Params p = MedianRecord(c), q = MedianRecord(c);
    std::vector<uint16_t> out, rolledOut;
    onDevice(kMedian, kWidth, kHeight, src, out, &p);
    onDevice(kMedian, kWidth, kHeight, Rolled(src, kWidth, kHeight, kRoll), rolledOut, &q);
    EXPECT_EQ(rolledOut, Rolled(out, kWidth, kHeight, kRoll));
}

TEST_F(DeviceTwinsWindow, MedianInStripesEqualsTheWholePicture)
{
    constexpr unsigned kWidth = 64, kHeight = 1100;
    const std::vector<uint16_t> src = BlotchyPicture(kWidth, kHeight, 11);
    const SMedianCase c{"stripes", kWidth, kHeight, 1.0f, kCurveOne, 0, 100, false};
    MP_Params p = MedianRecord(c);
    const int k = MP_UI_getKernelSize(kMedian, &p);
    ASSERT_EQ(k, 1);
    std::vector<uint16_t> whole, striped, cpu;
    onDevice(kMedian, kWidth, kHeight, src, whole, &p);

    // Room for a stripe of 500 rows and its reach, not for the whole picture:
    // stripes 0-499, 500-999 and 1000-1099.
    const double limit = 12.0 * kWidth * 800;
    ASSERT_GT(limit, 12.0 * kWidth * (2 * k + 500));
    ASSERT_LT(limit, 12.0 * kWidth * kHeight);
    MP_UI_SetMaxMemAllocSize(MP_CALCMODE_OPENCL_CPU, limit);
    MP_Params q = MedianRecord(c);
    onDevice(kMedian, kWidth, kHeight, src, striped, &q, "/OCL_CPU/zerlegt");
    EXPECT_EQ(striped, whole);
    EXPECT_EQ(q.y_offset, 1000 - 1); // the last stripe uploads from one row above row 1000

    MP_Params r = MedianRecord(c);
    onCpu(kMedian, kWidth, kHeight, src, cpu, &r);
    EXPECT_EQ(whole, cpu);
}

// ---------------------------------------------------------------------------
// Colour clouds and banding

struct SCloudsCase
{
    const char *label;
    unsigned width, height;
    float radius, strength;
    const float *curve;
    float opacity;
    bool panorama;
};

MP_Params CloudsRecord(const SCloudsCase &c)
{
    MP_Params p = devicetest::MakeRecord(c.width, c.height);
    p.p[0][0] = c.radius;
    p.p[1][0] = c.strength;
    SetCurve(p, 2, c.curve);
    p.p[3][0] = 0.0f;
    p.p[3][1] = c.opacity;
    return p;
}

const SCloudsCase kCloudsCases[] = {
    {"48x32 radius 0.01", 48, 32, 0.01f, 0.5f, kCurveOne, 100, false},
    {"48x32 radius 0.02 strength 0.2", 48, 32, 0.02f, 0.2f, kCurveOne, 100, false},
    {"48x32 radius 0.01 curve 0.6", 48, 32, 0.01f, 0.8f, kCurveFlat, 100, false},
    {"48x32 radius 0.01 mid-tone curve", 48, 32, 0.01f, 0.8f, kCurveMidTones, 100, false},
    {"48x32 radius 0.01 opacity 60", 48, 32, 0.01f, 0.5f, kCurveOne, 60, false},
    {"48x32 panorama", 48, 32, 0.015f, 0.5f, kCurveOne, 100, true},
    {"48x32 panorama opacity 60", 48, 32, 0.015f, 0.5f, kCurveMidTones, 60, true},
    {"7x5 widest", 7, 5, 1.0f, 0.5f, kCurveOne, 100, false},
    {"7x5 widest panorama", 7, 5, 1.0f, 0.5f, kCurveOne, 100, true},
    {"1 wide widest", 1, 40, 1.0f, 0.5f, kCurveOne, 100, false},
    {"1 wide widest panorama", 1, 40, 1.0f, 0.5f, kCurveOne, 100, true},
    {"40x1 radius 0.02", 40, 1, 0.02f, 0.5f, kCurveOne, 100, false},
};

// Bound against the CPU: at most 1 level apart, in at most 1 % of the
// channels (measured: at most 1 level, in a handful of channels).
constexpr int kCpuLargest = 1;
constexpr double kCpuShareDiffering = 0.01;

class DeviceTwinsClouds : public DeviceTwinsWindow
{
protected:
    void run(const char *name, const SCloudsCase &c)
    {
        SCOPED_TRACE(std::string(name) + " " + c.label);
        MP_UI_SetPanoramaMode(c.panorama ? 1 : 0);
        const std::vector<uint16_t> src = BlotchyPicture(c.width, c.height, 9);
        std::vector<uint16_t> device, cpu;
        MP_Params p = CloudsRecord(c), q = CloudsRecord(c);
        onDevice(name, c.width, c.height, src, device, &p);
        onCpu(name, c.width, c.height, src, cpu, &q);

        const SDifference d = Compare(device, cpu);
        EXPECT_LE(d.largest, kCpuLargest);
        EXPECT_LE(static_cast<double>(d.differing), kCpuShareDiffering * static_cast<double>(d.channels) + 0.5);
        std::printf("[ %s ] %s: largest %d, %zu of %zu channels differ\n", name, c.label, d.largest, d.differing,
                    d.channels);
    }
};

TEST_F(DeviceTwinsClouds, ColorCloudsMatchesTheCpu)
{
    for (const SCloudsCase &c : kCloudsCases)
        run(kClouds, c);
}

TEST_F(DeviceTwinsClouds, BandingMatchesTheCpu)
{
    for (const SCloudsCase &c : kCloudsCases)
        run(kBanding, c);
}

TEST_F(DeviceTwinsClouds, FlatPictureStaysFlatAndCurveZeroKeepsThePicture)
{
    constexpr unsigned kWidth = 48, kHeight = 32;
    std::vector<uint16_t> flat(kWidth * kHeight * 3);
    for (size_t i = 0; i < flat.size(); i += 3) {
        flat[i] = 30000;
        flat[i + 1] = 21000;
        flat[i + 2] = 12000;
    }
    const std::vector<uint16_t> src = BlotchyPicture(kWidth, kHeight, 4);
    for (const char *name : {kClouds, kBanding}) {
        for (bool panorama : {false, true}) {
            SCOPED_TRACE(std::string(name) + (panorama ? " panorama" : ""));
            MP_UI_SetPanoramaMode(panorama ? 1 : 0);
            const SCloudsCase c{"flat", kWidth, kHeight, 0.02f, 0.5f, kCurveOne, 100, panorama};
            MP_Params p = CloudsRecord(c), r = CloudsRecord(c);
            std::vector<uint16_t> out, cpu;
            onDevice(name, kWidth, kHeight, flat, out, &p);
            onCpu(name, kWidth, kHeight, flat, cpu, &r);
            // Every pixel alike and the CPU's. Banding keeps the colour; colour
            // clouds rescales to the 16-bit luminance, whose weights are cut to
            // 1/16384, and may move a channel by a few levels.
            EXPECT_LE(Compare(out, cpu).largest, 1);
            for (size_t i = 0; i < out.size(); ++i) {
                ASSERT_EQ(out[i], out[i % 3]) << i;
                ASSERT_LE(std::abs(static_cast<int>(out[i]) - static_cast<int>(flat[i])), name == kBanding ? 1 : 8)
                    << i;
            }
            // Curve 0 everywhere: nothing of the mean reaches the picture.
            const SCloudsCase z{"curve 0", kWidth, kHeight, 0.02f, 0.5f, kCurveZero, 100, panorama};
            MP_Params q = CloudsRecord(z);
            onDevice(name, kWidth, kHeight, src, out, &q);
            EXPECT_LE(Compare(out, src).largest, 1);
        }
    }
}

// A picture that does not fit the device's allocation limit runs in stripes
// of 500 rows, each uploaded with the window's reach above and below: the
// stripes give the whole picture's result, which is the CPU's, also in
// panorama mode where the window's first rows leave the step grid.
TEST_F(DeviceTwinsClouds, StripesEqualTheWholePicture)
{
    constexpr unsigned kWidth = 32, kHeight = 1100;
    const std::vector<uint16_t> src = BlotchyPicture(kWidth, kHeight, 12);
    for (const char *name : {kClouds, kBanding})
        for (bool panorama : {false, true}) {
            SCOPED_TRACE(std::string(name) + (panorama ? " panorama" : ""));
            MP_UI_SetPanoramaMode(panorama ? 1 : 0);
            const SCloudsCase c{"stripes", kWidth, kHeight, 0.04f, 0.5f, kCurveMidTones, 100, panorama};
            MP_Params p = CloudsRecord(c), q = CloudsRecord(c), r = CloudsRecord(c);
            const int k = MP_UI_getKernelSize(name, &p);
            std::vector<uint16_t> whole, striped, cpu;
            MP_UI_SetMaxMemAllocSize(MP_CALCMODE_OPENCL_CPU, 1.0e9);
            onDevice(name, kWidth, kHeight, src, whole, &p);
            const double limit = 12.0 * kWidth * 800;
            ASSERT_GT(limit, 12.0 * kWidth * (2 * k + 500));
            ASSERT_LT(limit, 12.0 * kWidth * kHeight);
            MP_UI_SetMaxMemAllocSize(MP_CALCMODE_OPENCL_CPU, limit);
            onDevice(name, kWidth, kHeight, src, striped, &q, "/OCL_CPU/zerlegt");
            EXPECT_EQ(striped, whole);
            onCpu(name, kWidth, kHeight, src, cpu, &r);
            EXPECT_LE(Compare(whole, cpu).largest, kCpuLargest);
        }
}

// A dense sampling (a high kernel sample rate: step 2 at radius 250) gives
// windows with more offsets than a work group's weight table holds (4,096);
// their weights are computed per sample, with the same result.
TEST_F(DeviceTwinsClouds, WindowsBeyondTheGroupTableMatchTheCpu)
{
    const float rate = MP_UI_GetKernelSampleRate();
    MP_UI_SetKernelSampleRate(8.0f);
    for (const char *name : {kClouds, kBanding})
        for (bool panorama : {false, true}) {
            SCOPED_TRACE(std::string(name) + (panorama ? " panorama" : ""));
            MP_UI_SetPanoramaMode(panorama ? 1 : 0);
            const SCloudsCase c{"dense", 48, 32, 1.0f, 0.5f, kCurveMidTones, 100, panorama};
            const std::vector<uint16_t> src = BlotchyPicture(c.width, c.height, 6);
            std::vector<uint16_t> device, cpu;
            MP_Params p = CloudsRecord(c), q = CloudsRecord(c);
            onDevice(name, c.width, c.height, src, device, &p);
            onCpu(name, c.width, c.height, src, cpu, &q);
            const int r0 = static_cast<int>(500.0f * p.previewscalingfactor * p.unit_kernel_multiplier);
            const int step = p.loopstep + r0 / static_cast<int>(p.cpu_loopstep_mulitplier);
            const int offsets = 2 * (r0 - r0 % step) / step + 1;
            EXPECT_GT(offsets * offsets, 4096);
            EXPECT_LE(Compare(device, cpu).largest, kCpuLargest);
        }
    MP_UI_SetKernelSampleRate(rate);
}

TEST_F(DeviceTwinsClouds, RolledPanoramaGivesTheRolledResult)
{
    constexpr unsigned kWidth = 48, kHeight = 32, kRoll = 29;
    MP_UI_SetPanoramaMode(1);
    const std::vector<uint16_t> src = BlotchyPicture(kWidth, kHeight, 8);
    for (const char *name : {kClouds, kBanding}) {
        SCOPED_TRACE(name);
        const SCloudsCase c{"roll", kWidth, kHeight, 0.02f, 0.5f, kCurveOne, 100, true};
        MP_Params p = CloudsRecord(c), q = CloudsRecord(c);
        std::vector<uint16_t> out, rolledOut;
        onDevice(name, kWidth, kHeight, src, out, &p);
        onDevice(name, kWidth, kHeight, Rolled(src, kWidth, kHeight, kRoll), rolledOut, &q);
        EXPECT_EQ(rolledOut, Rolled(out, kWidth, kHeight, kRoll));
    }
}

} // namespace
