// Set-up of the CPU device: allocation limit, the program text, the kernels
// the program holds, a source that does not build, and the start-up's whole
// set-up with its speed comparison.

#include "tests/engine/device/devicetest.h"

#include "engine/core/MP_calc_utils.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <iterator>
#include <vector>
#include <string>

namespace {

using devicetest::CDeviceStateGuard;

// The first CPU device of the first platform that has one, asked directly.
cl_device_id FirstCpuDevice()
{
    const OpenCLEntryPoints &cl = openclEntryPoints();
    cl_platform_id platforms[8] = {};
    cl_uint count = 0;
    if (!cl.clGetPlatformIDs || cl.clGetPlatformIDs(8, platforms, &count) != CL_SUCCESS)
        return nullptr;
    for (cl_uint i = 0; i < count && i < 8; ++i) {
        cl_device_id device = nullptr;
        cl_uint devices = 0;
        if (cl.clGetDeviceIDs(platforms[i], CL_DEVICE_TYPE_CPU, 1, &device, &devices) == CL_SUCCESS && devices)
            return device;
    }
    return nullptr;
}

TEST(DeviceSetUp, AllocationLimitIsTheDevicesLargestAllocationLessTheReserve)
{
    ACUTIX_REQUIRE_DEVICE();
    CDeviceStateGuard guard;
    const cl_device_id device = FirstCpuDevice();
    ASSERT_NE(device, nullptr);
    cl_ulong largest = 0;
    ASSERT_EQ(openclEntryPoints().clGetDeviceInfo(device, CL_DEVICE_MAX_MEM_ALLOC_SIZE, sizeof(largest), &largest,
                                                 nullptr),
              CL_SUCCESS);
    EXPECT_EQ(OpenCLManager::getInstance()->setMaxMemAllocSize(MP_CALCMODE_OPENCL_CPU), 0u);
    EXPECT_EQ(MP_UI_GetMaxMemAllocSize(MP_CALCMODE_OPENCL_CPU), static_cast<double>(largest - 131072));
}

TEST(DeviceSetUp, ProgramTextBeginsWithTheEnhanceLineAndHoldsFortyNineDefines)
{
    const QByteArray text = OpenCLManager::getInstance()->kernelProgramText();
    EXPECT_TRUE(text.startsWith("#define CL_DISABLE_PixelEnhance \r\n"));
    const QList<QByteArray> lines = text.split('\n');
    ASSERT_GT(lines.size(), 50);
    int defines = 0;
    while (defines < lines.size() && lines[defines].startsWith("#define ") && lines[defines].endsWith(" \r"))
        ++defines;
    EXPECT_EQ(defines, 49);
    EXPECT_EQ(lines[45], "#define CL_DISABLE_PixelTMfattal \r");
    EXPECT_EQ(lines[46], "#define FEATURE_FILTERLIST_GEOMETRY \r");
    EXPECT_EQ(lines[48], "#define FEATURE_FILTERLIST_LAYEREFFECT \r");
    EXPECT_TRUE(lines[49].startsWith("// Device kernels of the image engine."));
}

TEST(DeviceSetUp, SourceThatDoesNotBuildFailsTheModeAndShowsTheBuildLog)
{
    ACUTIX_REQUIRE_DEVICE();
    const devicetest::SetUpRecord &record = devicetest::SetUp();
    EXPECT_EQ(record.brokenInitResult, -1);
    EXPECT_NE(record.brokenInitOutput.find("ERROR checkBuildErr: clBuildProgram (-11)"), std::string::npos)
        << record.brokenInitOutput;
    // The build log names the broken line's text.
    EXPECT_NE(record.brokenInitOutput.find("error"), std::string::npos);
    EXPECT_NE(record.brokenInitOutput.find("ms - OpenCL Init"), std::string::npos);
}

TEST(DeviceSetUp, ProgramHoldsTheBuiltDeviceKernelsAndNotTheSwitchedOffOnes)
{
    ACUTIX_REQUIRE_DEVICE();
    // The device kernels of the operators built so far; every other name
    // fails at kernel creation and runs on the CPU road.
    static const char *const kTwins[] = {
        "MP_calcPixelTestPattern",
        "MP_calcPixelTestIncrement",
        "MP_calcPixelDeNoiseMedian",
        "MP_calcPixelColorClouds",
        "MP_calcPixelDeNoiseBanding",
        "MP_calcPixelbwpoint",
        "MP_calcPixelHDLumSharpen",
        "MP_calcPixelDeNoiseLumHD",
    };
    static const char *const kAbsent[] = {"MP_calcPixelSharpen", "MP_calcPixelEnhance", "MP_calcPixelTMfattal",
                                          "MP_calcPixelHDRfocusstacklin"};
    OpenCLManager *manager = OpenCLManager::getInstance();
    ASSERT_TRUE(manager->isDeviceReady(MP_CALCMODE_OPENCL_CPU));
    for (const char *name : kTwins)
        EXPECT_TRUE(manager->hasDeviceKernel(name)) << name;
    for (const char *name : kAbsent)
        EXPECT_FALSE(manager->hasDeviceKernel(name)) << name;
}

TEST(DeviceSetUp, StartUpSetUpTakesTheCpuDeviceAndLeavesNoPictureBuffers)
{
    ACUTIX_REQUIRE_DEVICE();
    CDeviceStateGuard guard;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    OpenCLManager *manager = OpenCLManager::getInstance();
    const QString previousFolder = manager->settingsFolder();
    manager->setSettingsFolder(folder.path());

    testing::internal::CaptureStdout();
    const int mode = manager->setupOpenCL();
    const std::string out = testing::internal::GetCapturedStdout();
    manager->setSettingsFolder(previousFolder);

    // This machine's OpenCL has no GPU: the CPU device takes mode 2.
    EXPECT_EQ(mode, MP_CALCMODE_OPENCL_CPU) << out;
    EXPECT_EQ(MP_UI_GetMaxMemAllocSize(MP_CALCMODE_OPENCL_GPU), 0.0);
    EXPECT_GT(MP_UI_GetMaxMemAllocSize(MP_CALCMODE_OPENCL_CPU), 0.0);
    EXPECT_EQ(MP_UI_GetCalcForceMode(), MP_CALCMODE_NONE);
    EXPECT_EQ(MP_UI_GetPixelPerKernelPack(), 8192);
    // Nothing in kernel.ini yet: the speeds were measured and written.
    EXPECT_NE(out.find("Checking kernel specific execution speeds"), std::string::npos);
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("kernel.ini"))));
    EXPECT_FALSE(manager->hasPictureBuffers());
    EXPECT_FALSE(manager->hasDevicePicture());
    EXPECT_TRUE(manager->checkDeviceKernel());
}

} // namespace

namespace {

TEST(DeviceSetUp, SpeedComparisonTimesOnlyKernelsTheProgramHoldsAndLeavesNoBuffers)
{
    ACUTIX_REQUIRE_DEVICE();
    CDeviceStateGuard guard;
    // Kernels without a device kernel in the program keep their flags.
    struct SFlag
    {
        int *flag;
        int before;
    };
    SFlag kept[] = {
        {&forceCPU_MP_calcPixelSharpen, 1},
        {&forceCPU_MP_calcPixelColorIntensity, 0},
        {&forceCPU_MP_calcPixelReExposePicture, 1},
        {&forceCPU_MP_calcPixelSyntheticExposePicture, 0},
        {&forceCPU_MP_calcPixelColorSpaceConversion, 1},
    };
    int saved[std::size(kept)];
    for (size_t i = 0; i < std::size(kept); ++i) {
        saved[i] = *kept[i].flag;
        *kept[i].flag = kept[i].before;
    }
    testing::internal::CaptureStdout();
    OpenCLManager::getInstance()->compareKernelSpeeds();
    const std::string out = testing::internal::GetCapturedStdout();
    for (size_t i = 0; i < std::size(kept); ++i) {
        EXPECT_EQ(*kept[i].flag, kept[i].before) << i;
        *kept[i].flag = saved[i];
    }
    EXPECT_FALSE(OpenCLManager::getInstance()->hasPictureBuffers());
    EXPECT_EQ(out.find("MP_calcPixelSharpen -->"), std::string::npos) << out;
    const size_t copy = out.find("Time Buffercopy: ");
    if (copy != std::string::npos) {
        EXPECT_GE(std::stod(out.substr(copy + 17)), 0.0) << out;
    }
}

} // namespace

namespace {

// The speed comparison decides only for the kernels that have a flag: with
// every flag at "CPU", as the comparison sets them on a slow device, colour
// clouds and banding still run on the device (the registry never forces
// them), while the flagged kernels go to the CPU road.
TEST(DeviceSetUp, KernelsNeverForcedStayOnTheDeviceWhateverTheFlagsSay)
{
    ACUTIX_REQUIRE_DEVICE();
    CDeviceStateGuard guard;
    int *const flags[] = {&forceCPU_MP_calcPixelDeNoiseMedian, &forceCPU_MP_calcPixelDeNoiseLumHD,
                          &forceCPU_MP_calcPixelHDLumSharpen};
    int saved[std::size(flags)];
    for (size_t i = 0; i < std::size(flags); ++i) {
        saved[i] = *flags[i];
        *flags[i] = 1;
    }
    struct SRoad
    {
        const char *kernel;
        const char *road;
    };
    const SRoad roads[] = {
        {"MP_calcPixelColorClouds", "/OCL_CPU/"},   {"MP_calcPixelDeNoiseBanding", "/OCL_CPU/"},
        {"MP_calcPixelDeNoiseMedian", "/CPU/"},     {"MP_calcPixelDeNoiseLumHD", "/CPU/"},
        {"MP_calcPixelHDLumSharpen", "/CPU/"},
    };
    constexpr unsigned w = 16, h = 12;
    const std::vector<uint16_t> src = devicetest::PhotoLikePicture(w, h, 2);
    for (const SRoad &r : roads) {
        std::vector<uint16_t> dst(src.size(), 0);
        MP_Params p = devicetest::MakeRecord(w, h);
        p.p[0][0] = 0.02f;
        p.p[1][0] = 0.5f;
        MP_UI_SetShowExecuteKernelOutput(1);
        testing::internal::CaptureStdout();
        EXPECT_EQ(devicetest::RunOnDevice(r.kernel, w, h, src.data(), dst.data(), &p), 0);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(std::string(r.kernel) + r.road), std::string::npos) << out;
    }
    for (size_t i = 0; i < std::size(flags); ++i)
        *flags[i] = saved[i];
}

} // namespace
