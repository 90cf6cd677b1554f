#pragma once
// The device tests' shared set-up: the CPU device of the machine's OpenCL
// (PoCL here) set up once per process as calc mode 2, with the test kernels
// below appended to the program, and helpers to run an operator on the device
// and on the CPU road.

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calccl_registry.h"
#include "engine/core/MP_params.h"
#include "engine/core/openclentrypoints.h"
#include "engine/core/openclmanager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace devicetest {

// Kernels of the tests, outside the registry: the engine's CPU road runs
// nothing for them, so any change of the destination proves the device ran.
//   MP_calcPixelTestPattern:   every channel a function of (x, picture row)
//   MP_calcPixelTestIncrement: every channel one more than the source
extern const char kTestKernels[];
inline constexpr const char *kPattern = "MP_calcPixelTestPattern";
inline constexpr const char *kIncrement = "MP_calcPixelTestIncrement";

// Registered kernels the device tests of several sources run.
inline constexpr const char *kMedian = "MP_calcPixelDeNoiseMedian";
inline constexpr const char *kClouds = "MP_calcPixelColorClouds";
inline constexpr const char *kBanding = "MP_calcPixelDeNoiseBanding";

// The switched-off kernels the executable built with ACUTIX_DEVICE_LIFTED_GUARDS
// compiles with their guards lifted (names without the MP_calcPixel prefix).
inline std::vector<const char *> LiftedKernels()
{
    return {"RadialBlur", "DirBlur", "DirSharpen", "Focus", "TiltShift", "ImageBloom"};
}

// The values MP_calcPixelTestPattern writes for a pixel.
uint16_t PatternValue(unsigned x, unsigned row, int channel);

// The environment's record of the set-up: what a source that does not build
// printed, and whether the CPU device is ready.
struct SetUpRecord
{
    bool deviceReady = false;
    int brokenInitResult = 0;
    std::string brokenInitOutput;
};
const SetUpRecord &SetUp();

// Skips the test when the machine has no OpenCL CPU device.
#define ACUTIX_REQUIRE_DEVICE()                                                                                       \
    do {                                                                                                              \
        if (!devicetest::SetUp().deviceReady)                                                                         \
            GTEST_SKIP() << "no OpenCL CPU device on this machine";                                                   \
    } while (0)

// A photo-like 16-bit picture: smooth shading, hard edges, fine texture and
// sensor-like noise, the same for the same seed.
std::vector<uint16_t> PhotoLikePicture(unsigned width, unsigned height, unsigned seed);

// Differences between two pictures of the same size.
struct SDifference
{
    int largest = 0;
    size_t differing = 0;
    size_t beyondOne = 0; // channels more than one level apart
    size_t beyondTwo = 0;
    size_t channels = 0;
};
SDifference Compare(const std::vector<uint16_t> &a, const std::vector<uint16_t> &b);

// A record as the pipeline fills it for a picture of the given size.
MP_Params MakeRecord(unsigned width, unsigned height);

// Runs name through the manager with the device allowed (force mode 0, the
// device's limit in place) or with the CPU forced (force mode 1).
int RunOnDevice(const char *name, unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                MP_Params *p, bool upload = true, bool readBack = true);
int RunOnCpu(const char *name, unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, MP_Params *p);

// Keeps the engine settings a device test changes and puts them back.
class CDeviceStateGuard
{
public:
    CDeviceStateGuard();
    ~CDeviceStateGuard();
    CDeviceStateGuard(const CDeviceStateGuard &) = delete;
    CDeviceStateGuard &operator=(const CDeviceStateGuard &) = delete;

private:
    bool m_setUp;
    int m_forceMode;
    int m_calcMode;
    double m_limit2;
    double m_limit3;
    int m_pack;
    int m_cancel;
    int m_show;
    float m_quality;
    OpenCLEntryPoints m_table;
};

} // namespace devicetest
