#include "engine/core/openclmanager.h"

#include "engine/core/openclentrypoints.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_registry.h"
#include "engine/core/inifile.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>

OpenCLManager *OpenCLManager::m_pInstance = nullptr;

namespace {

// Devices keep this much of their largest allocation back for the runtime.
constexpr uint64_t kAllocationReserve = 131072;

// kernel.ini is trusted for this many starts; then the speeds are measured again.
constexpr int kStartsPerMeasurement = 20;

constexpr int kPixelPerKernelPack = 8192;

void printRule()
{
    std::printf("_____________________________________________________________\n");
}

// The force-CPU flags in the order kernel.ini holds them.
struct KernelSpeedFlag
{
    const char *key;
    int *flag;
};

const KernelSpeedFlag kKernelSpeedFlags[] = {
    {"forceCPU_MP_loaded", &forceCPU_MP_loaded},
    {"forceCPU_MP_calcPixelReExposePicture", &forceCPU_MP_calcPixelReExposePicture},
    {"forceCPU_MP_calcPixelSyntheticExposePicture", &forceCPU_MP_calcPixelSyntheticExposePicture},
    {"forceCPU_MP_calcPixelColorIntensity", &forceCPU_MP_calcPixelColorIntensity},
    {"forceCPU_MP_calcPixelDeNoiseMedian", &forceCPU_MP_calcPixelDeNoiseMedian},
    {"forceCPU_MP_calcPixelSharpen", &forceCPU_MP_calcPixelSharpen},
    {"forceCPU_MP_calcPixelColorSpaceConversion", &forceCPU_MP_calcPixelColorSpaceConversion},
    {"forceCPU_MP_calcPixelDeNoiseLumHD", &forceCPU_MP_calcPixelDeNoiseLumHD},
    {"forceCPU_MP_calcPixelHDLumSharpen", &forceCPU_MP_calcPixelHDLumSharpen},
    {"forceCPU_MP_calcPixelHDRlumentropy", &forceCPU_MP_calcPixelHDRlumentropy},
    {"forceCPU_MP_calcPixelHDRlumrgb", &forceCPU_MP_calcPixelHDRlumrgb},
    {"forceCPU_MP_calcPixelHDRlinear", &forceCPU_MP_calcPixelHDRlinear},
    {"forceCPU_MP_calcPixelHDRloglinear", &forceCPU_MP_calcPixelHDRloglinear},
    {"forceCPU_MP_calcPixelHDRquadriclinear", &forceCPU_MP_calcPixelHDRquadriclinear},
    {"forceCPU_MP_calcPixelHDRsatlig", &forceCPU_MP_calcPixelHDRsatlig},
};
// The start counter, then the flags that are read back. The HDR flags are
// written but never read: nothing measures them.
constexpr int kFlagsReadBack = 8;

// An integer key of kernel.ini; 0 when missing, not a number or outside
// [low, high].
int readInt(const CIniFile &ini, const char *key, int low = std::numeric_limits<int>::min(),
            int high = std::numeric_limits<int>::max())
{
    bool ok = false;
    const int value = ini.Value(QLatin1String(key)).toInt(&ok);
    return ok && value >= low && value <= high ? value : 0;
}

// A kernel that can time the picture's way to the device and back, and its
// force-CPU flag.
struct SCopyKernel
{
    const char *name;
    int *flag;
};

const float kLinearCurve[12] = {0.0f, 0.0f, 0.2f, 0.2f, 0.4f, 0.4f, 0.6f, 0.6f, 0.8f, 0.8f, 1.0f, 1.0f};

// The standard rows of the speed measurements: strength, a linear curve and
// full opacity.
void setStandardRows(MP_Params &p)
{
    p.p[0][0] = 0.4f;
    std::memcpy(p.p[1], kLinearCurve, sizeof(kLinearCurve));
    p.p[2][0] = 0.0f;
    p.p[2][1] = 100.0f;
    std::memset(p.p[3], 0, sizeof(p.p[3]));
    p.p[4][0] = 0.0f;
    p.p[4][1] = 100.0f;
}

} // namespace

// ---------------------------------------------------------------------------
// Lifetime

OpenCLManager *OpenCLManager::getInstance()
{
    if (!m_pInstance)
        m_pInstance = new OpenCLManager();
    return m_pInstance;
}

void OpenCLManager::destroy()
{
    delete m_pInstance;
    m_pInstance = nullptr;
}

OpenCLManager::OpenCLManager()
    : m_settingsFolder(QDir::homePath() + QStringLiteral("/Acutix Pro"))
{
    kernel_event_list.reserve(1024);
}

OpenCLManager::~OpenCLManager()
{
    deviceRelease();
}

void OpenCLManager::setSettingsFolder(const QString &folder)
{
    m_settingsFolder = folder;
}

QString OpenCLManager::settingsFolder() const
{
    return m_settingsFolder;
}

QString OpenCLManager::kernelSettingsPath() const
{
    return m_settingsFolder + QStringLiteral("/kernel.ini");
}

// ---------------------------------------------------------------------------
// Device set-up

bool OpenCLManager::LoadOpenCL_DLL()
{
    OpenCLEntryPoints &table = openclEntryPoints();
    table = OpenCLEntryPoints();

    const QString fileName = openclLibraryName();
    const QByteArray printedName = fileName.toLocal8Bit();
    m_openclLibrary.setFileName(fileName);
    if (!m_openclLibrary.load()) {
        std::printf("%s could not be loaded\n", printedName.constData());
        return false;
    }
    std::printf("%s loaded\n", printedName.constData());

    // Looks one function up, stores its address (null when missing) and
    // reports it; false when it is missing.
    const auto bind = [this](auto &slot, const char *name) {
        const QFunctionPointer address = m_openclLibrary.resolve(name);
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(address);
        return checkFuncPtr(reinterpret_cast<const void *>(address), name);
    };
#define ACUTIX_BIND_OPENCL(function) bind(table.function, #function)
    // In the order of OpenCLEntryPoints::Names; && stops at the first gap.
    const bool bound = ACUTIX_BIND_OPENCL(clGetPlatformIDs) && ACUTIX_BIND_OPENCL(clGetPlatformInfo) &&
                       ACUTIX_BIND_OPENCL(clGetDeviceIDs) && ACUTIX_BIND_OPENCL(clGetDeviceInfo) &&
                       ACUTIX_BIND_OPENCL(clCreateContext) && ACUTIX_BIND_OPENCL(clReleaseContext) &&
                       ACUTIX_BIND_OPENCL(clCreateProgramWithSource) && ACUTIX_BIND_OPENCL(clBuildProgram) &&
                       ACUTIX_BIND_OPENCL(clGetProgramBuildInfo) && ACUTIX_BIND_OPENCL(clReleaseProgram) &&
                       ACUTIX_BIND_OPENCL(clCreateCommandQueue) && ACUTIX_BIND_OPENCL(clReleaseCommandQueue) &&
                       ACUTIX_BIND_OPENCL(clEnqueueWriteBuffer) && ACUTIX_BIND_OPENCL(clEnqueueReadBuffer) &&
                       ACUTIX_BIND_OPENCL(clCreateBuffer) && ACUTIX_BIND_OPENCL(clReleaseMemObject) &&
                       ACUTIX_BIND_OPENCL(clCreateKernel) && ACUTIX_BIND_OPENCL(clSetKernelArg) &&
                       ACUTIX_BIND_OPENCL(clEnqueueNDRangeKernel) && ACUTIX_BIND_OPENCL(clReleaseKernel) &&
                       ACUTIX_BIND_OPENCL(clFlush) && ACUTIX_BIND_OPENCL(clFinish);
#undef ACUTIX_BIND_OPENCL
    // A partly bound table is of no use: later device code asks
    // deviceEntryPointsBound, which answers for all of them.
    if (!bound)
        table = OpenCLEntryPoints();
    return bound;
}

namespace {

const char kDefaultOpenCLLibrary[] = "libOpenCL.so.1";

QString &openclLibraryNameStorage()
{
    static QString name = QString::fromLatin1(kDefaultOpenCLLibrary);
    return name;
}

} // namespace

void OpenCLManager::setOpenCLLibraryName(const QString &fileName)
{
    openclLibraryNameStorage() = fileName.isEmpty() ? QString::fromLatin1(kDefaultOpenCLLibrary) : fileName;
}

QString OpenCLManager::openclLibraryName()
{
    return openclLibraryNameStorage();
}

unsigned OpenCLManager::setMaxMemAllocSize(unsigned mode)
{
    printRule();
    std::printf("OpenCLManager::setMaxMemAllocSize\n");
    MP_UI_SetMaxMemAllocSize(static_cast<int>(mode), 0.0);
    const cl_device_type type = mode == MP_CALCMODE_OPENCL_GPU ? CL_DEVICE_TYPE_GPU : CL_DEVICE_TYPE_CPU;
    std::printf("Device Type: %d\n", static_cast<int>(type));

    OpenCLDeviceFacts facts;
    if (deviceQueryAllocationFacts(mode, &facts) != 0)
        return static_cast<unsigned>(-1);
    return applyDeviceAllocationLimit(mode, facts);
}

unsigned OpenCLManager::applyDeviceAllocationLimit(unsigned mode, const OpenCLDeviceFacts &facts)
{
    MP_UI_SetMaxMemAllocSize(static_cast<int>(mode), 0.0);
    if (!facts.available || !facts.compilerAvailable)
        return 0;
    if (!isSupportedDeviceVersion(facts.version))
        return static_cast<unsigned>(-1);
    const uint64_t limit = facts.maxMemAllocSize > kAllocationReserve ? facts.maxMemAllocSize - kAllocationReserve : 0;
    MP_UI_SetMaxMemAllocSize(static_cast<int>(mode), static_cast<double>(limit));
    return 0;
}

bool OpenCLManager::isSupportedDeviceVersion(const char *version)
{
    // OpenCL 1.0 devices lack what the kernels use (among others the
    // byte-addressable stores of 16-bit samples).
    static const char kTooOld[] = "OpenCL 1.0";
    return version && std::strncmp(version, kTooOld, sizeof(kTooOld) - 1) != 0;
}

int OpenCLManager::init(unsigned mode)
{
    const double start = MP_UI_GetActualTime();
    m_initStart = start;
    printRule();
    std::printf("OpenCLManager::init\n");
    if (mode == MP_CALCMODE_OPENCL_CPU)
        std::printf("Initializing OpenCL: CPU\n");
    else if (mode == MP_CALCMODE_OPENCL_GPU)
        std::printf("Initializing OpenCL: GPU\n");

    // A mode without an allocation limit has not passed setMaxMemAllocSize:
    // nothing is created for it.
    int result = -1;
    if ((mode == MP_CALCMODE_OPENCL_CPU || mode == MP_CALCMODE_OPENCL_GPU)
        && MP_UI_GetMaxMemAllocSize(static_cast<int>(mode)) > 0.0)
        result = deviceInit(mode) == 0 ? 0 : -1;

    std::printf("%.3f ms - OpenCL Init\n", MP_UI_CalcTimeDifference(start));
    return result;
}

bool OpenCLManager::isDeviceReady(unsigned mode) const
{
    if (mode == MP_CALCMODE_OPENCL_CPU)
        return cpu_context && cpu_queue && cpu_program;
    if (mode == MP_CALCMODE_OPENCL_GPU)
        return gpu_context && gpu_queue && gpu_program;
    return false;
}

void OpenCLManager::calcPixelPerKernelPack()
{
    printRule();
    std::printf("Calculating PixelPerKernelPack\n");
    MP_UI_SetPixelPerKernelPack(kPixelPerKernelPack);
    std::printf("MaxPixelPerKernelPack: %d\n", MP_UI_GetPixelPerKernelPack());
    printRule();
}

// ---------------------------------------------------------------------------
// kernel.ini

bool OpenCLManager::kernelSpeedFromSettings()
{
    // A file that cannot be read, or only in part, counts as missing: the
    // speeds are measured again and the file is written anew.
    const QString path = kernelSettingsPath();
    CIniFile ini;
    if (!ini.Read(path) || ini.HasFormatError())
        return false;

    // The program only ever writes counts below kStartsPerMeasurement; any
    // other number is as good as none.
    const int loaded = readInt(ini, kKernelSpeedFlags[0].key, 0, kStartsPerMeasurement - 1) + 1;
    if (loaded > kStartsPerMeasurement - 1) {
        forceCPU_MP_loaded = 0;
        return false;
    }
    forceCPU_MP_loaded = loaded;
    ini.SetValue(QLatin1String(kKernelSpeedFlags[0].key), loaded);
    if (!ini.Write(path))
        std::printf("kernelSpeedFromSettings: %s could not be written\n", qPrintable(path));
    for (int i = 1; i <= kFlagsReadBack; ++i)
        *kKernelSpeedFlags[i].flag = readInt(ini, kKernelSpeedFlags[i].key) != 0 ? 1 : 0;
    return true;
}

void OpenCLManager::kernelSpeedToSettings()
{
    // Keys the file holds besides ours are kept. The file is replaced only
    // when the new one is complete, so a failed write leaves the previous
    // kernel.ini as it was.
    const QString path = kernelSettingsPath();
    CIniFile ini;
    (void)ini.Read(path); // a missing or unreadable file is simply replaced
    for (const KernelSpeedFlag &entry : kKernelSpeedFlags)
        ini.SetValue(QLatin1String(entry.key), *entry.flag);
    if (!ini.Write(path))
        std::printf("kernelSpeedToSettings: %s could not be written\n", qPrintable(path));
}

// ---------------------------------------------------------------------------
// Kernel speeds

void OpenCLManager::compareKernelSpeeds()
{
    const double start = MP_UI_GetActualTime();
    printRule();
    std::printf("Checking kernel specific execution speeds\n");
    if (!isDeviceReady(MP_CALCMODE_OPENCL_CPU) && !isDeviceReady(MP_CALCMODE_OPENCL_GPU)) {
        // Timing the CPU against itself would set the flags on noise.
        std::printf("No OpenCL device is set up: the force-CPU flags stay as they are\n");
        std::printf("compareKernelSpeeds: %.3f ms\n", MP_UI_CalcTimeDifference(start));
        return;
    }

    constexpr int kSide = 700;
    constexpr size_t kPictureBytes = static_cast<size_t>(kSide) * kSide * 6;
    const std::unique_ptr<uint16_t, decltype(&std::free)> src(static_cast<uint16_t *>(MP_Malloc(kPictureBytes)),
                                                             &std::free);
    const std::unique_ptr<uint16_t, decltype(&std::free)> dst(static_cast<uint16_t *>(MP_Malloc(kPictureBytes)),
                                                             &std::free);
    if (src && dst) {
        for (size_t i = 0; i < kPictureBytes / 2; ++i)
            src.get()[i] = static_cast<uint16_t>(std::rand() % 32767);

        MP_Params p;
        MP_InitOperatorRecord(&p, 1.0f);
        p.lummin = 0.1f;
        p.lummax = 0.9f;

        // Only kernels the device program holds are timed; a kernel without
        // a device kernel would time the CPU against itself, so its flag
        // stays as it is.
        const auto onDevice = [this](const char *name) { return MP_IsKernelAvailable(name) && hasDeviceKernel(name); };

        // Buffer-copy time, measured with the first such kernel of the
        // list, allowed on the device for the measurement.
        static const SCopyKernel kCopyKernels[] = {
            {"MP_calcPixelReExposePicture", &forceCPU_MP_calcPixelReExposePicture},
            {"MP_calcPixelSyntheticExposePicture", &forceCPU_MP_calcPixelSyntheticExposePicture},
            {"MP_calcPixelDeNoiseMedian", &forceCPU_MP_calcPixelDeNoiseMedian},
            {"MP_calcPixelColorSpaceConversion", &forceCPU_MP_calcPixelColorSpaceConversion},
            {"MP_calcPixelHDLumSharpen", &forceCPU_MP_calcPixelHDLumSharpen},
        };
        double copyTime = 0.0;
        std::printf("Calulating GPU buffer copy time ...\n");
        for (const SCopyKernel &copy : kCopyKernels) {
            if (!onDevice(copy.name))
                continue;
            const int flag = *copy.flag;
            *copy.flag = 0;
            const auto run = [&](bool upload, bool readBack) {
                setStandardRows(p);
                MP_UI_SetTime();
                executeKernel(copy.name, kSide, kSide, src.get(), dst.get(), 6, 6, &p, -1, 0.0f, 0.0f, upload,
                              readBack);
                return MP_UI_GetTimeDifference();
            };
            run(true, true);
            MP_UI_SetCalcForceMode(MP_CALCMODE_NONE);
            const double withCopy = run(true, true);
            run(true, false);
            const double withoutCopy = run(false, false);
            finishDeviceChain();
            *copy.flag = flag;
            // Timing noise can make the difference negative; no copy is
            // faster than none.
            copyTime = std::max(0.0, withCopy - withoutCopy);
            std::printf("Time with Buffercopy: %f\n", withCopy);
            std::printf("Time without Buffercopy: %f\n", withoutCopy);
            std::printf("Time Buffercopy: %f\n", copyTime);
            break;
        }

        const auto check = [&](const char *name, int side, int *flag) {
            if (!onDevice(name))
                return;
            *flag = checkKernelSpeed(name, side, side, src.get(), dst.get(), 6, 6, &p, false, false, copyTime) ? 1 : 0;
        };
        p.p[0][0] = 0.5f;
        p.p[1][0] = 0.5f;
        check("MP_calcPixelReExposePicture", kSide, &forceCPU_MP_calcPixelReExposePicture);
        p.p[0][0] = 0.4f;
        check("MP_calcPixelSyntheticExposePicture", kSide, &forceCPU_MP_calcPixelSyntheticExposePicture);
        setStandardRows(p);
        check("MP_calcPixelColorIntensity", kSide, &forceCPU_MP_calcPixelColorIntensity);
        setStandardRows(p);
        p.p[0][0] = 0.5f;
        check("MP_calcPixelDeNoiseMedian", kSide, &forceCPU_MP_calcPixelDeNoiseMedian);
        setStandardRows(p);
        p.p[0][0] = 0.5f;
        check("MP_calcPixelSharpen", kSide, &forceCPU_MP_calcPixelSharpen);
        for (int i = 0; i <= 8; ++i)
            p.p[0][i] = 0.5f;
        check("MP_calcPixelColorSpaceConversion", kSide, &forceCPU_MP_calcPixelColorSpaceConversion);
        p.p[0][0] = 0.5f;
        p.p[1][0] = 0.445f;
        std::memcpy(p.p[2], kLinearCurve, sizeof(kLinearCurve));
        p.p[3][0] = 0.0f;
        p.p[3][1] = 100.0f;
        std::memset(p.p[4], 0, sizeof(p.p[4]));
        check("MP_calcPixelDeNoiseLumHD", 500, &forceCPU_MP_calcPixelDeNoiseLumHD);
        if (onDevice("MP_calcPixelDeNoiseLumHD"))
            forceCPU_MP_calcPixelHDLumSharpen = forceCPU_MP_calcPixelDeNoiseLumHD;

        // The runs without read-back leave the last picture on the device.
        finishDeviceChain();
    }
    std::printf("compareKernelSpeeds: %.3f ms\n", MP_UI_CalcTimeDifference(start));
}

bool OpenCLManager::checkKernelSpeed(const char *name, int width, int height, const uint16_t *src, uint16_t *dst,
                                     int srcItemSize, int dstItemSize, MP_Params *p, bool upload, bool readBack,
                                     double copyTime)
{
    if (width <= 0 || height <= 0 || srcItemSize <= 0 || dstItemSize <= 0)
        return false;
    const auto timedRun = [&](int forceMode) {
        MP_UI_SetCalcForceMode(forceMode);
        MP_UI_SetTime();
        executeKernel(name, static_cast<unsigned>(width), static_cast<unsigned>(height), src, dst,
                      static_cast<unsigned>(srcItemSize), static_cast<unsigned>(dstItemSize), p, -1, 0.0f, 0.0f,
                      upload, readBack);
        return MP_UI_GetTimeDifference();
    };

    MP_UI_SetShowExecuteKernelOutput(0);
    const double cpuTime = timedRun(MP_CALCMODE_CPU);
    const double deviceTime = timedRun(MP_CALCMODE_NONE);
    const bool useCpu = cpuIsFaster(cpuTime, deviceTime, copyTime);
    if (useCpu)
        std::printf("%s --> CPU: %f vs GPU: %f\n", name ? name : "", cpuTime, deviceTime);
    else
        std::printf("%s --> GPU: %f vs CPU: %f\n", name ? name : "", deviceTime, cpuTime);
    MP_UI_SetShowExecuteKernelOutput(1);
    return useCpu;
}

bool OpenCLManager::cpuIsFaster(double cpuTime, double deviceTime, double copyTime)
{
    const double ratio = (cpuTime + copyTime) / deviceTime;
    return ratio < 0.98; // false for NaN as well
}

// ---------------------------------------------------------------------------
// Reports

bool OpenCLManager::checkFuncPtr(const void *function, const char *name)
{
    std::printf("%s checkFuncPtr: %s %p\n", function ? "SUCCESS" : "ERROR", name ? name : "", function);
    return function != nullptr;
}

// ---------------------------------------------------------------------------
// Device road

bool OpenCLManager::deviceEntryPointsBound() const
{
    return openclEntryPoints().allBound();
}
