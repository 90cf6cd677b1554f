// Device kernels against the CPU road: median, colour clouds and banding.
//
// The median is order statistics in integers and the same on both roads; the
// curve is evaluated from its spline coefficients on the device and read
// from the table at the truncated luminance on the CPU. The coefficients of
// even a constant curve carry rounding (a curve of 1 comes out a few 1e-7
// below 1 between its points), so a mix the CPU skips at t = 1 can move a
// device result by one level: at most one level, exact where the curve is 0.
//
// Colour clouds and banding compute each pixel directly on the device
// (Gaussian exp(-(dx^2 + dy^2) / r^2), range weights by division, float
// luminances, the activity response with pow): they are compared with a
// double-precision model of those formulas, and with the CPU within a wider
// bound that the different kernel width explains.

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

constexpr const char *kMedian = "MP_calcPixelDeNoiseMedian";
constexpr const char *kClouds = "MP_calcPixelColorClouds";
constexpr const char *kBanding = "MP_calcPixelDeNoiseBanding";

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
std::vector<uint16_t> Picture(unsigned width, unsigned height, uint32_t seed = 1)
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

// Differences between two pictures of the same size.
struct SDifference
{
    int largest = 0;
    size_t differing = 0;
    size_t beyondOne = 0; // channels more than one level apart
    size_t beyondTwo = 0;
    size_t channels = 0;
};

SDifference Compare(const std::vector<uint16_t> &a, const std::vector<uint16_t> &b)
{
    SDifference d;
    d.channels = a.size();
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const int e = std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
        d.largest = std::max(d.largest, e);
        d.differing += e > 0;
        d.beyondOne += e > 1;
        d.beyondTwo += e > 2;
    }
    return d;
}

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
    // At most one level apart, in at most 2 % of the channels.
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
        const std::vector<uint16_t> src = Picture(c.width, c.height, 7);
        std::vector<uint16_t> device, cpu;
        MP_Params p = MedianRecord(c), q = MedianRecord(c);
        onDevice(kMedian, c.width, c.height, src, device, &p);
        onCpu(kMedian, c.width, c.height, src, cpu, &q);
        const SDifference d = Compare(device, cpu);
        EXPECT_LE(d.largest, 1);
        EXPECT_LE(static_cast<double>(d.differing), 0.02 * static_cast<double>(d.channels));
        if (d.largest > 0)
            std::printf("[ median ] %s: %zu of %zu channels one level apart\n", c.label, d.differing, d.channels);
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
    const std::vector<uint16_t> src = Picture(kWidth, kHeight, 3);
    c.curve = kCurveZero;
    p = MedianRecord(c);
    onDevice(kMedian, kWidth, kHeight, src, out, &p);
    EXPECT_EQ(out, src);
}

TEST_F(DeviceTwinsWindow, MedianOfARolledPanoramaIsTheRolledMedian)
{
    constexpr unsigned kWidth = 48, kHeight = 32, kRoll = 13;
    MP_UI_SetPanoramaMode(1);
    const std::vector<uint16_t> src = Picture(kWidth, kHeight, 5);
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
    const std::vector<uint16_t> src = Picture(kWidth, kHeight, 11);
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
    EXPECT_LE(Compare(whole, cpu).largest, 1);
}

// ---------------------------------------------------------------------------
// Colour clouds and banding

// The twin's formulas in double precision, for the record as the run left it
// (kernel shape, multipliers and panorama mode filled in) and a constant curve.
std::vector<uint16_t> CloudsModel(bool rescale, unsigned width, unsigned height, const std::vector<uint16_t> &src,
                                  const MP_Params &p, double t)
{
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    const float size = 500.0f * p.p[0][0] * p.previewscalingfactor * p.unit_kernel_multiplier;
    const int r0 = static_cast<int>(size);
    const int divisor = p.gpu_loopstep_mulitplier >= 1.0f ? static_cast<int>(p.gpu_loopstep_mulitplier) : 1;
    const int step = std::max(1, p.loopstep + r0 / divisor);
    const int r = std::max(1, std::min(r0 - r0 % step, MP_MAX_KERNEL_HEIGHT));
    const bool wrap = p.panoramamode != 0;
    const double lr = p.lumr, lg = p.lumg, lb = p.lumb;
    const double s = p.p[1][0];
    const double opacity = p.p[3][1] * 0.01;
    auto colour = [&](int x, int y, int c) { return src[(static_cast<size_t>(y) * w + x) * 3 + c] / 65535.0; };
    std::vector<uint16_t> out(src.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double c0[3] = {colour(x, y, 0), colour(x, y, 1), colour(x, y, 2)};
            const double L0 = lr * c0[0] + lg * c0[1] + lb * c0[2];
            int first = -r;
            if (y + first < 0)
                first += (-(y + first) + step - 1) / step * step;
            const int last = y + r < h - 1 ? r : h - 1 - y;
            double sw = 0, sd = 0, sc[3] = {0, 0, 0};
            for (int dy = first; dy <= last; dy += step) {
                const int hw = std::clamp(static_cast<int>(p.lx[dy + MP_MAX_KERNEL_HEIGHT]), 0, MP_MAX_KERNEL_HEIGHT);
                int dx0 = -hw, dx1 = hw;
                if (!wrap) {
                    if (x + dx0 < 0)
                        dx0 += (-(x + dx0) + step - 1) / step * step;
                    dx1 = std::min(hw, w - 1 - x);
                }
                for (int dx = dx0; dx <= dx1; dx += step) {
                    const int col = ((x + dx) % w + w) % w;
                    const double q[3] = {colour(col, y + dy, 0), colour(col, y + dy, 1), colour(col, y + dy, 2)};
                    const double d = std::fabs(L0 - (lr * q[0] + lg * q[1] + lb * q[2]));
                    const double wt = std::exp(-(dx * dx + dy * dy) / static_cast<double>(r * r)) / (d + 0.01);
                    sw += wt;
                    sd += d * wt;
                    for (int c = 0; c < 3; ++c)
                        sc[c] += (q[c] - c0[c]) * wt;
                }
            }
            double result[3] = {c0[0], c0[1], c0[2]};
            if (sw > 0) {
                const double a = std::min(32.0 * sd / sw, 1.0);
                const double D = rescale ? std::pow(std::pow(a, s * 1.95 + 0.05), 2.0) : std::pow(a, s * 1.45 + 0.05);
                double c1[3];
                for (int c = 0; c < 3; ++c)
                    c1[c] = (c0[c] + sc[c] / sw) * (1 - D) + c0[c] * D;
                if (rescale) {
                    for (double &v : c1)
                        v = std::clamp(v, 0.001, 1.0);
                    const double k = L0 / (lr * c1[0] + lg * c1[1] + lb * c1[2]);
                    for (double &v : c1)
                        v *= k;
                }
                for (int c = 0; c < 3; ++c)
                    result[c] = c0[c] * (1 - t) + c1[c] * t;
            }
            for (int c = 0; c < 3; ++c) {
                double v = std::clamp(result[c], 0.0, 1.0);
                if (opacity < 1.0)
                    v = std::clamp(v * opacity + c0[c] * (1 - opacity), 0.0, 1.0);
                out[(static_cast<size_t>(y) * w + x) * 3 + c] = static_cast<uint16_t>(v * 65535.0);
            }
        }
    return out;
}

struct SCloudsCase
{
    const char *label;
    unsigned width, height;
    float radius, strength;
    const float *curve;
    double t; // the curve's constant value
    float opacity;
    bool panorama;
    double cpuMean; // mean difference to the CPU in levels
    int cpuLargest; // largest difference to the CPU in levels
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
    {"48x32 radius 0.01", 48, 32, 0.01f, 0.5f, kCurveOne, 1.0, 100, false, 60, 600},
    {"48x32 radius 0.02 strength 0.2", 48, 32, 0.02f, 0.2f, kCurveOne, 1.0, 100, false, 60, 600},
    {"48x32 radius 0.01 curve 0.6", 48, 32, 0.01f, 0.8f, kCurveFlat, 0.6, 100, false, 60, 600},
    {"48x32 radius 0.01 opacity 60", 48, 32, 0.01f, 0.5f, kCurveOne, 1.0, 60, false, 60, 600},
    {"48x32 panorama", 48, 32, 0.015f, 0.5f, kCurveOne, 1.0, 100, true, 60, 600},
    {"7x5 widest", 7, 5, 1.0f, 0.5f, kCurveOne, 1.0, 100, false, 20, 100},
    {"7x5 widest panorama", 7, 5, 1.0f, 0.5f, kCurveOne, 1.0, 100, true, 100, 3000},
    {"1 wide widest", 1, 40, 1.0f, 0.5f, kCurveOne, 1.0, 100, false, 20, 100},
    {"1 wide widest panorama", 1, 40, 1.0f, 0.5f, kCurveOne, 1.0, 100, true, 700, 8000},
};

// Bounds. Against the model: at most 1 level (float sums and exp/pow of the
// device against double) in all but 0.1 % of the channels, 2 levels at the
// very most (measured: 1). Against the CPU, per case: the CPU's kernel is
// exp(-(dx^2 + dy^2) / (2 r^2)), twice as wide, its weights and activity go
// through 16-bit tables, and in panorama mode its window's first rows leave
// the step grid. Measured on these pictures: a mean below 45 levels and at
// most 362 levels on 48 x 32; at the widest reach up to a mean of 450 and
// 5,563 levels where a panorama of one column wraps each row's 1,001 samples
// onto one pixel and the two kernel widths weigh the rows very differently.
constexpr int kModelLargest = 2;
constexpr double kModelShareBeyondOne = 0.001;

class DeviceTwinsClouds : public DeviceTwinsWindow
{
protected:
    void run(const char *name, bool rescale, const SCloudsCase &c)
    {
        SCOPED_TRACE(std::string(name) + " " + c.label);
        MP_UI_SetPanoramaMode(c.panorama ? 1 : 0);
        const std::vector<uint16_t> src = Picture(c.width, c.height, 9);
        std::vector<uint16_t> device, cpu;
        MP_Params p = CloudsRecord(c), q = CloudsRecord(c);
        onDevice(name, c.width, c.height, src, device, &p);
        onCpu(name, c.width, c.height, src, cpu, &q);

        const std::vector<uint16_t> model = CloudsModel(rescale, c.width, c.height, src, p, c.t);
        const SDifference m = Compare(device, model);
        EXPECT_LE(m.largest, kModelLargest);
        EXPECT_LE(static_cast<double>(m.beyondOne), kModelShareBeyondOne * m.channels + 0.5);

        const SDifference d = Compare(device, cpu);
        double sum = 0;
        for (size_t i = 0; i < device.size(); ++i)
            sum += std::abs(static_cast<int>(device[i]) - static_cast<int>(cpu[i]));
        const double mean = sum / static_cast<double>(device.size());
        EXPECT_LE(mean, c.cpuMean);
        EXPECT_LE(d.largest, c.cpuLargest);
        std::printf("[ %s ] %s: model largest %d (%zu beyond 1); cpu mean %.1f largest %d\n", name, c.label,
                    m.largest, m.beyondOne, mean, d.largest);
    }
};

TEST_F(DeviceTwinsClouds, ColorCloudsMatchesItsModelAndStaysCloseToTheCpu)
{
    for (const SCloudsCase &c : kCloudsCases)
        run(kClouds, true, c);
}

TEST_F(DeviceTwinsClouds, BandingMatchesItsModelAndStaysCloseToTheCpu)
{
    for (const SCloudsCase &c : kCloudsCases)
        run(kBanding, false, c);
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
    const std::vector<uint16_t> src = Picture(kWidth, kHeight, 4);
    for (const char *name : {kClouds, kBanding}) {
        for (bool panorama : {false, true}) {
            SCOPED_TRACE(std::string(name) + (panorama ? " panorama" : ""));
            MP_UI_SetPanoramaMode(panorama ? 1 : 0);
            const SCloudsCase c{"flat", kWidth, kHeight, 0.02f, 0.5f, kCurveOne, 1.0, 100, panorama, 0, 0};
            MP_Params p = CloudsRecord(c);
            std::vector<uint16_t> out;
            onDevice(name, kWidth, kHeight, flat, out, &p);
            // Every pixel alike, and within the one level of the 0..1 round trip.
            for (size_t i = 0; i < out.size(); ++i) {
                ASSERT_EQ(out[i], out[i % 3]) << i;
                ASSERT_LE(std::abs(static_cast<int>(out[i]) - static_cast<int>(flat[i])), 1) << i;
            }
            // Curve 0 everywhere: nothing of the mean reaches the picture.
            const SCloudsCase z{"curve 0", kWidth, kHeight, 0.02f, 0.5f, kCurveZero, 0.0, 100, panorama, 0, 0};
            MP_Params q = CloudsRecord(z);
            onDevice(name, kWidth, kHeight, src, out, &q);
            EXPECT_LE(Compare(out, src).largest, 1);
        }
    }
}

TEST_F(DeviceTwinsClouds, RolledPanoramaGivesTheRolledResult)
{
    constexpr unsigned kWidth = 48, kHeight = 32, kRoll = 29;
    MP_UI_SetPanoramaMode(1);
    const std::vector<uint16_t> src = Picture(kWidth, kHeight, 8);
    for (const char *name : {kClouds, kBanding}) {
        SCOPED_TRACE(name);
        const SCloudsCase c{"roll", kWidth, kHeight, 0.02f, 0.5f, kCurveOne, 1.0, 100, true, 0, 0};
        MP_Params p = CloudsRecord(c), q = CloudsRecord(c);
        std::vector<uint16_t> out, rolledOut;
        onDevice(name, kWidth, kHeight, src, out, &p);
        onDevice(name, kWidth, kHeight, Rolled(src, kWidth, kHeight, kRoll), rolledOut, &q);
        EXPECT_EQ(rolledOut, Rolled(out, kWidth, kHeight, kRoll));
    }
}

} // namespace
