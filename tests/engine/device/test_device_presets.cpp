// Every device kernel against the engine's CPU road at the settings the
// presets and the pipeline run them with, on a photo-like picture at full
// size and at the preview's scaling factor.
//
// The kernels follow the CPU tasks step for step (the same windows, weights,
// table indices and single-precision order), so what is left is the last bits
// of the device's exp and pow against the C library's, which can move a
// channel across a level boundary. Bound for every case: at most 2 levels
// apart anywhere and a mean difference below 0.02 levels; the effect of the
// operator (the summed change it makes to the picture) the same within 0.5 %.
// Measured on PoCL: at most 1 level, mean below 0.001 levels, effect ratio
// 1.0000 (before the kernels followed the CPU: HD sharpening 7 to 15 % weaker
// at full size and 24 % stronger on the preview, up to 19,755 levels apart;
// colour clouds and banding up to 246 levels apart).

#include "tests/engine/device/devicetest.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using devicetest::CDeviceStateGuard;
using devicetest::kBanding;
using devicetest::kClouds;
using devicetest::kMedian;

constexpr int kLargest = 2;
constexpr double kMeanBound = 0.02;
constexpr double kEffectTolerance = 0.005;

// Row `row` as a curve of six points at x = 0, 0.2, ..., 1, all at 1: the
// whole effect everywhere, as the presets and the pipeline set it.
void SetCurveOne(MP_Params &p, int row)
{
    for (int i = 0; i < 6; ++i) {
        p.p[row][2 * i] = 0.2f * static_cast<float>(i);
        p.p[row][2 * i + 1] = 1.0f;
    }
}

void SetLayer(MP_Params &p, int row, float method, float opacity)
{
    p.p[row][0] = method;
    p.p[row][1] = opacity;
}

struct SPresetCase
{
    const char *label;
    const char *kernel;      // run on the device under this name
    const char *cpuKernel;   // and on the CPU under this one
    int *forceFlag;          // the speed comparison's flag of the kernel, if it has one
    float scale;             // previewscalingfactor
    void (*fill)(MP_Params &);
};

// HD sharpening as the general sharpening category runs it: strength and
// quality of the presets, the curve at 1, layer method 6 at 100 %.
template <int Strength, int Quality>
void HDSharpenRows(MP_Params &p)
{
    p.p[0][0] = Strength / 1000.0f;
    p.p[1][0] = Quality / 1000.0f;
    SetCurveOne(p, 2);
    SetLayer(p, 3, 6.0f, 100.0f);
}

// The HD denoiser as the sharpening categories run it: quality 0.112, the
// curve at 1, neutral blend.
template <int Strength>
void HDDenoiseRows(MP_Params &p)
{
    p.p[0][0] = Strength / 10000.0f;
    p.p[1][0] = 0.112f;
    SetCurveOne(p, 2);
    SetLayer(p, 3, 0.0f, 100.0f);
}

template <int Strength>
void MedianRows(MP_Params &p)
{
    p.p[0][0] = Strength / 100.0f;
    SetCurveOne(p, 1);
    SetLayer(p, 2, 0.0f, 100.0f);
}

// Colour clouds and banding as the RAW adjustment (radius slider 0.5 and 1)
// and the optimizer's first pass (0.05) run them: the curve at 1, neutral
// blend; and once through the full task (opacity 80 %).
template <int Radius, int Opacity>
void WindowRows(MP_Params &p)
{
    p.p[0][0] = Radius / 100.0f;
    p.p[1][0] = 0.5f;
    SetCurveOne(p, 2);
    SetLayer(p, 3, 0.0f, static_cast<float>(Opacity));
}

void LevelsRows(MP_Params &p)
{
    p.lummin = 0.02f;
    p.lummax = 0.97f;
}

constexpr const char *kHDSharpen = "MP_calcPixelHDLumSharpen";
constexpr const char *kHDDenoise = "MP_calcPixelDeNoiseLumHD";

const SPresetCase kCases[] = {
    {"HD sharpening 0.15 / 0.112", kHDSharpen, kHDSharpen, &forceCPU_MP_calcPixelHDLumSharpen, 1.0f,
     HDSharpenRows<150, 112>},
    {"HD sharpening 0.25 / 0.112", kHDSharpen, kHDSharpen, &forceCPU_MP_calcPixelHDLumSharpen, 1.0f,
     HDSharpenRows<250, 112>},
    {"HD sharpening 0.5 / 0.223", kHDSharpen, kHDSharpen, &forceCPU_MP_calcPixelHDLumSharpen, 1.0f,
     HDSharpenRows<500, 223>},
    {"HD sharpening 0.8 / 0.334", kHDSharpen, kHDSharpen, &forceCPU_MP_calcPixelHDLumSharpen, 1.0f,
     HDSharpenRows<800, 334>},
    {"HD sharpening 0.5 / 0.223 preview", kHDSharpen, kHDSharpen, &forceCPU_MP_calcPixelHDLumSharpen, 0.204f,
     HDSharpenRows<500, 223>},
    {"HD denoise 0.0375", kHDDenoise, kHDDenoise, &forceCPU_MP_calcPixelDeNoiseLumHD, 1.0f, HDDenoiseRows<375>},
    {"HD denoise 0.15", kHDDenoise, kHDDenoise, &forceCPU_MP_calcPixelDeNoiseLumHD, 1.0f, HDDenoiseRows<1500>},
    {"HD denoise 0.15 preview", kHDDenoise, kHDDenoise, &forceCPU_MP_calcPixelDeNoiseLumHD, 0.204f,
     HDDenoiseRows<1500>},
    {"median 1", kMedian, kMedian, &forceCPU_MP_calcPixelDeNoiseMedian, 1.0f, MedianRows<100>},
    {"median 0.5", kMedian, kMedian, &forceCPU_MP_calcPixelDeNoiseMedian, 1.0f, MedianRows<50>},
    {"colour clouds 0.5", kClouds, kClouds, nullptr, 1.0f, WindowRows<50, 100>},
    {"colour clouds 0.05", kClouds, kClouds, nullptr, 1.0f, WindowRows<5, 100>},
    {"colour clouds 0.5 preview", kClouds, kClouds, nullptr, 0.204f, WindowRows<50, 100>},
    {"colour clouds 0.5 opacity 80", kClouds, kClouds, nullptr, 1.0f, WindowRows<50, 80>},
    {"banding 1", kBanding, kBanding, nullptr, 1.0f, WindowRows<100, 100>},
    {"banding 1 preview", kBanding, kBanding, nullptr, 0.204f, WindowRows<100, 100>},
    {"banding 1 opacity 80", kBanding, kBanding, nullptr, 1.0f, WindowRows<100, 80>},
    // A preset or project with a radius slider beyond its range: both roads
    // hold it to 1.
    {"colour clouds 10 preview", kClouds, kClouds, nullptr, 0.204f, WindowRows<1000, 100>},
    {"banding 10 preview", kBanding, kBanding, nullptr, 0.204f, WindowRows<1000, 100>},
    // The registry keeps the black and white point on the CPU road; its
    // kernel runs under a test name.
    {"black and white point", "MP_calcPixelTestbwpoint", "MP_calcPixelbwpoint", nullptr, 1.0f, LevelsRows},
};

struct SComparison
{
    int largest = 0;
    double mean = 0.0;
    double effectRatio = 1.0; // summed change of the device's picture / the CPU's
};

SComparison CompareWithEffect(const std::vector<uint16_t> &device, const std::vector<uint16_t> &cpu,
                    const std::vector<uint16_t> &src)
{
    SComparison c;
    double sum = 0.0, deviceEffect = 0.0, cpuEffect = 0.0;
    for (size_t i = 0; i < device.size(); ++i) {
        const int e = std::abs(int(device[i]) - int(cpu[i]));
        c.largest = std::max(c.largest, e);
        sum += e;
        deviceEffect += std::abs(int(device[i]) - int(src[i]));
        cpuEffect += std::abs(int(cpu[i]) - int(src[i]));
    }
    c.mean = sum / static_cast<double>(device.size());
    c.effectRatio = cpuEffect > 0.0 ? deviceEffect / cpuEffect : 1.0;
    return c;
}

class DevicePresets : public testing::TestWithParam<SPresetCase>
{
};

TEST_P(DevicePresets, DeviceGivesTheCpuPicture)
{
    ACUTIX_REQUIRE_DEVICE();
    const SPresetCase &c = GetParam();
    CDeviceStateGuard guard;
    const int saved = c.forceFlag ? *c.forceFlag : 0;
    if (c.forceFlag)
        *c.forceFlag = 0;
    // A picture of 360 x 240 at full size; at the preview's factor the
    // pipeline runs on the smaller preview picture.
    const unsigned w = c.scale < 1.0f ? 240 : 360, h = c.scale < 1.0f ? 160 : 240;
    const std::vector<uint16_t> src = devicetest::PhotoLikePicture(w, h, 5);

    MP_Params p = devicetest::MakeRecord(w, h);
    p.previewscalingfactor = c.scale;
    c.fill(p);
    MP_Params q = p;

    std::vector<uint16_t> device(src.size(), 0), cpu(src.size(), 0);
    MP_UI_SetShowExecuteKernelOutput(1);
    testing::internal::CaptureStdout();
    const int result = devicetest::RunOnDevice(c.kernel, w, h, src.data(), device.data(), &p);
    const std::string log = testing::internal::GetCapturedStdout();
    MP_UI_SetShowExecuteKernelOutput(0);
    EXPECT_EQ(result, 0);
    EXPECT_NE(log.find(std::string(c.kernel) + "/OCL_CPU/"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR checkErr"), std::string::npos) << log;
    ASSERT_EQ(devicetest::RunOnCpu(c.cpuKernel, w, h, src.data(), cpu.data(), &q), 0);
    if (c.forceFlag)
        *c.forceFlag = saved;

    const SComparison d = CompareWithEffect(device, cpu, src);
    std::printf("[ preset ] %s: largest %d, mean %.4f levels, effect ratio %.4f\n", c.label, d.largest, d.mean,
                d.effectRatio);
    EXPECT_NE(cpu, src) << "the settings must do something";
    EXPECT_LE(d.largest, kLargest);
    EXPECT_LE(d.mean, kMeanBound);
    EXPECT_NEAR(d.effectRatio, 1.0, kEffectTolerance);
}

std::string CaseName(const testing::TestParamInfo<SPresetCase> &info)
{
    std::string name;
    for (const char *c = info.param.label; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(AllDeviceKernels, DevicePresets, testing::ValuesIn(kCases), CaseName);

} // namespace
