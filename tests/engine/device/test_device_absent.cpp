// Without a usable OpenCL the start-up's set-up leaves the engine on the CPU
// road: no library, a library that lacks a function, and the system's loader
// with no driver (this executable runs with an empty vendor folder).

#include "engine/core/MP_calc.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/openclmanager.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the engine's OpenCL set-up once per library name in the table and checks that each outcome
// ends on the CPU. A case points the manager at its library, captures what the set-up prints and
// looks for the expected line, then reads back the memory limits and the calculation mode. Last,
// it runs one operator through the manager and through the direct entry and compares the pictures.
// Manager, library name and engine settings are shared by the cases, so each case sets them again
// before the set-up.
struct SAbsentCase
{
    const char *what;
    const char *library;
    const char *expectedLine; // a line the set-up prints
};

const SAbsentCase kCases[] = {
    {"missing library", "libacutix-no-such-opencl.so.1", "could not be loaded"},
    {"library without clFlush", ACUTIX_OPENCLSTUB_NOFLUSH, "ERROR checkFuncPtr: clFlush"},
    {"loader without a driver", "", "ERROR checkErr: clGetPlatformIDs"},
};

class DeviceAbsent : public testing::TestWithParam<SAbsentCase>
{
protected:
    static void SetUpTestSuite() { MP_UI_Init("", MP_UI_GetIdealThreadCount()); }
    // The library name is static and would outlive the test, so it is put back even after a failed
    // check.
    void TearDown() override { OpenCLManager::setOpenCLLibraryName(QString()); }
};

TEST_P(DeviceAbsent, SetUpLeavesTheCpuRoadAndResultsUnchanged)
{
    const SAbsentCase &c = GetParam();
    QTemporaryDir folder;
    OpenCLManager *manager = OpenCLManager::getInstance();
    manager->setSettingsFolder(folder.path());
    OpenCLManager::setOpenCLLibraryName(QString::fromLocal8Bit(c.library));
    // This limit and the force mode below start at values the set-up must overwrite; otherwise the
    // checks for 0.0 and the CPU mode could pass on leftovers.
    MP_UI_SetMaxMemAllocSize(MP_CALCMODE_OPENCL_CPU, 1e9);
    MP_UI_SetCalcForceMode(MP_CALCMODE_NONE);

    testing::internal::CaptureStdout();
    const int mode = manager->setupOpenCL();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(mode, 0) << c.what;
    EXPECT_NE(out.find(c.expectedLine), std::string::npos) << c.what << "\n" << out;
    EXPECT_EQ(MP_UI_GetMaxMemAllocSize(MP_CALCMODE_OPENCL_CPU), 0.0);
    EXPECT_EQ(MP_UI_GetMaxMemAllocSize(MP_CALCMODE_OPENCL_GPU), 0.0);
    EXPECT_EQ(MP_UI_GetCalcForceMode(), MP_CALCMODE_CPU);
    EXPECT_FALSE(manager->isDeviceReady(MP_CALCMODE_OPENCL_CPU));
    EXPECT_FALSE(manager->checkDeviceKernel());
    if (std::string(c.what) == "library without clFlush") {
        size_t successes = 0;
        // Searching on from at + 1 leaves the match just counted, so each success line counts
        // once.
        for (size_t at = out.find("SUCCESS checkFuncPtr"); at != std::string::npos;
             at = out.find("SUCCESS checkFuncPtr", at + 1))
            ++successes;
        EXPECT_EQ(successes, 20u);
    }

    // An operator that has a device kernel runs as on the CPU road.
    constexpr unsigned kWidth = 40, kHeight = 30;
    std::vector<uint16_t> src(kWidth * kHeight * 3), viaManager(src.size()), direct(src.size());
    // Neighbouring values differ strongly and wrap within 16 bits: i = 67 gives 65459, i = 68
    // gives 66436 - 65536 = 900.
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<uint16_t>(i * 977 % 65536);
    MP_Params p;
    MP_ClearParams(&p);
    MP_UI_GetLuminanzConvRGB(&p.lumr, &p.lumg, &p.lumb);
    p.previewscalingfactor = 1.0f;
    p.loopstep = 1;
    p.p[0][0] = 1.0f; // median strength
    p.p[2][1] = 100.0f;
    // Copied before the first run, so nothing that run writes into p reaches the second.
    MP_Params q = p;
    EXPECT_EQ(manager->executeKernel("MP_calcPixelDeNoiseMedian", kWidth, kHeight, src.data(), viaManager.data(), 6, 6,
                                     &p, -1, 0.0f, 0.0f, true, true),
              0);
    MP_UI_SetCalcMode(MP_CALCMODE_CPU);
    EXPECT_EQ(MP_UI_executeKernel("MP_calcPixelDeNoiseMedian", kWidth, kHeight, src.data(), direct.data(), 6, 6, &q,
                                  -1, 0.0f, 0.0f),
              0);
    EXPECT_EQ(viaManager, direct);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeviceAbsent, testing::ValuesIn(kCases));

} // namespace
