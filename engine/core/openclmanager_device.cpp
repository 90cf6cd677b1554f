// The device road of the OpenCL manager: device queries, context, queue and
// program, the whole-picture and stripe runs and the passes of a run. Every
// OpenCL call goes through the table of bound entry points.

#include "engine/core/openclmanager.h"

#include "engine/core/openclentrypoints.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_registry.h"
#include "engine/core/kernelthreads.h"

#include <QtCore/QFile>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Shorthand for the table of bound entry points. The table is fetched anew at each use, so code
// that goes through it must first know that the entry points are bound; the device steps ask
// deviceEntryPointsBound for that before their first call.
const OpenCLEntryPoints &cl()
{
    return openclEntryPoints();
}

// Anything but the GPU mode maps to the CPU device type, calc modes that are no device mode
// included, so the caller has to sort those out first, as deviceSelect does with isDeviceMode.
cl_device_type deviceTypeOf(unsigned mode)
{
    return mode == MP_CALCMODE_OPENCL_GPU ? CL_DEVICE_TYPE_GPU : CL_DEVICE_TYPE_CPU;
}

// Guards the arrays m_platform and m_device, which have four entries and are indexed by the mode
// itself: only 2 and 3 may pass.
bool isDeviceMode(unsigned mode)
{
    return mode == MP_CALCMODE_OPENCL_CPU || mode == MP_CALCMODE_OPENCL_GPU;
}

// Platforms asked for a device of the wanted type.
constexpr cl_uint kMaxPlatforms = 8;
// Only the first device of a platform is ever taken. The count a platform reports may be larger
// than this, which does no harm since it is only compared with zero.
constexpr cl_uint kMaxDevices = 2;

// Largest work group a pass asks for.
constexpr size_t kMaxWorkGroup = 256;

// A progress message at most this often while the passes run.
constexpr double kProgressIntervalMs = 100.0;

// Device results of a failed run: no room on the device, anything else.
constexpr int kNoDeviceRoom = -1;
// kNoDeviceRoom has the same value as DeviceUnavailable, so a caller that gets -1 cannot tell a
// full device from a missing one; -6 stands apart from both.
constexpr int kDeviceFailed = -6;

// Kernels the CPU road computes better, switched off in the kernel source.
const char *const kDisabledKernels[] = {
    "TMfattal",       "TMmeanlog",         "TMmeanexp",       "TMsigmoid",        "TMmeandiff",
    "TMmeanlin",      "TMgradlum",         "TMconstgradlum",  "TMlummeangrad",    "RadialBlur",
    "DirSharpen",     "DirBlur",           "Rotate",          "AddReflector",     "Plastics",
    "WaxPaint",       "LightTuner",        "TiltShift",       "Focus",            "UHDLumSharpen",
    "HDSharpen",      "Sharpen",           "ImageBloom",      "SkySmooth",        "ColorSmooth",
    "DeNoiseFlatten", "DeNoiseColor",      "ColorContrast",   "LocalContour",     "BalanceChroma",
    "LocalContrast",  "VeilingGlare",      "ImageSmooth",     "ChannelSmooth",    "ColorPencilPaint",
    "ComicPaint",     "ColorIntensity",    "LocalWhitebalance", "DeNoiseVariance", "DeNoiseLumUHD",
    "DeNoiseLumIterHD", "DeNoiseHD",       "Oilpaint",        "ArtworkEnhance",   "ColorEnhance",
    "Enhance",
};
// 46 disabled kernels and the three feature macros make the 49 lines. Whoever adds or removes a
// kernel has to change this number and the count given for the prefix.
static_assert(sizeof(kDisabledKernels) / sizeof(kDisabledKernels[0]) == 46);

// The 49 lines in front of the kernel source. Each is put in front of the
// text in turn, so the text begins with the line of the last macro.
QByteArray kernelSourcePrefix()
{
    QByteArray prefix;
    // Builds one line, "#define NAME", a blank and CR LF, and puts it in front of what is there.
    // The finished prefix therefore begins with CL_DISABLE_PixelEnhance, the last list entry, and
    // ends with FEATURE_FILTERLIST_LAYEREFFECT.
    const auto prepend = [&prefix](const QByteArray &macro) { prefix.prepend("#define " + macro + " \r\n"); };
    prepend("FEATURE_FILTERLIST_LAYEREFFECT");
    prepend("FEATURE_FILTERLIST_LAYEREFFECT_EXT");
    prepend("FEATURE_FILTERLIST_GEOMETRY");
    for (const char *kernel : kDisabledKernels)
        prepend(QByteArray("CL_DISABLE_Pixel") + kernel);
    return prefix;
}

// The text lives in a function-local static, built on first use, so setExtraKernelSource works at
// any time, even during the construction of other static objects. The reference lets the setter
// write to it.
QByteArray &extraKernelSource()
{
    static QByteArray source;
    return source;
}

// Device answers of fixed size; 0 when the query fails.
template <typename T>
cl_int deviceInfo(cl_device_id device, cl_device_info what, T *value)
{
    // The result is the OpenCL code, CL_SUCCESS when the query worked. T has to be the type OpenCL
    // defines for the query, such as cl_bool, cl_uint, cl_ulong or size_t, because a size that is
    // too small makes the query fail.
    return cl().clGetDeviceInfo(device, what, sizeof(T), value, nullptr);
}

// Releases an OpenCL object through the table, reporting a failure.
template <typename Release, typename Handle>
void releaseHandle(OpenCLManager *manager, Release release, Handle &handle, const char *name)
{
    // A null handle is skipped, so clean-up code can pass handles that were never created. The
    // handle is cleared even when the release reports an error, so that a second clean-up does not
    // release it again.
    if (!handle)
        return;
    manager->checkErr(release(handle), name);
    handle = nullptr;
}

} // namespace

void OpenCLManager::setExtraKernelSource(const QByteArray &source)
{
    // The text is read when a program is created. A program already built keeps its kernels until
    // its mode goes through init again.
    extraKernelSource() = source;
}

// Joins macros, resource and extra text in that order. The macros must come first because the
// preprocessor works from top to bottom and the source's conditions have to see them; the extra
// text comes last, so it can use what the source defines. An unreadable resource is reported and
// the other two parts are still returned.
QByteArray OpenCLManager::kernelProgramText()
{
    QByteArray source;
    QFile file(QStringLiteral(":/kernels/MP_calc.cl"));
    if (file.open(QIODevice::ReadOnly))
        source = file.readAll();
    else
        checkErr(-1, "MP_calc.cl");
    return kernelSourcePrefix() + source + extraKernelSource();
}

// ---------------------------------------------------------------------------
// Set-up

bool OpenCLManager::deviceSelect(unsigned mode)
{
    // The mode is used as an array index from here on, so other values have to leave now.
    if (!isDeviceMode(mode))
        return false;
    // Cleared before the search: a failed choice then leaves null handles, which deviceInit takes
    // as "no device chosen yet" and answers with a new search.
    m_platform[mode] = nullptr;
    m_device[mode] = nullptr;

    cl_platform_id platforms[kMaxPlatforms] = {};
    cl_uint num_platforms = 0;
    std::printf("call clGetPlatformIDs(num_entries, platforms, &num_platforms)\n");
    // num_platforms receives the number of platforms installed, which can be larger than the eight
    // slots of the array. The search loop therefore limits itself to the smaller of the two.
    err = cl().clGetPlatformIDs(kMaxPlatforms, platforms, &num_platforms);
    std::printf("%d\n", err);
    if (!checkErr(err, "clGetPlatformIDs"))
        return false;

    // The first platform that has a device of the type: with several
    // drivers installed, the first platform may be one without it.
    const cl_device_type type = deviceTypeOf(mode);
    // The starting value covers the case of no platform at all: the loop does not run, and the
    // code reported afterwards is still an error.
    cl_int lastError = CL_DEVICE_NOT_FOUND;
    for (cl_uint i = 0; i < std::min(num_platforms, kMaxPlatforms); ++i) {
        cl_device_id devices[kMaxDevices] = {};
        cl_uint num_devices = 0;
        std::printf("call clGetDeviceIDs(platforms[0], device_type, num_entries, devices, &num_devices)\n");
        // A platform without a device of the wanted type answers CL_DEVICE_NOT_FOUND. That is no
        // reason to stop, so the code is only remembered and the next platform is asked.
        lastError = cl().clGetDeviceIDs(platforms[i], type, kMaxDevices, devices, &num_devices);
        std::printf("%d\n", lastError);
        if (lastError == CL_SUCCESS && num_devices > 0 && devices[0]) {
            m_platform[mode] = platforms[i];
            m_device[mode] = devices[0];
            err = CL_SUCCESS;
            return true;
        }
    }
    // A platform may answer with success and yet give no device. Success is turned into
    // CL_DEVICE_NOT_FOUND here, because checkErr treats 0 as good and would report nothing.
    err = lastError == CL_SUCCESS ? CL_DEVICE_NOT_FOUND : lastError;
    checkErr(err, "clGetDeviceIDs");
    return false;
}

// Fills the facts step by step and stops at the first query that fails. The device found by
// deviceSelect stays in m_device, where deviceInit picks it up later, so both work with the same
// device.
int OpenCLManager::deviceQueryAllocationFacts(unsigned mode, OpenCLDeviceFacts *facts)
{
    if (!deviceEntryPointsBound()) {
        std::printf("OpenCL entry points not bound: no platform to ask\n");
        return DeviceUnavailable;
    }
    cl_uint num_platforms = 0;
    std::printf("call clGetPlatformIDs(0, NULL, &num_platforms)\n");
    // With zero entries and a null array the call only counts the platforms, for the log line and
    // an early stop; deviceSelect fetches the handles with a call of its own.
    err = cl().clGetPlatformIDs(0, nullptr, &num_platforms);
    std::printf("%d - num_platforms:%u\n", err, num_platforms);
    if (!checkErr(err, "clGetPlatformIDs") || !deviceSelect(mode))
        return DeviceUnavailable;
    const cl_device_id device = m_device[mode];

    cl_bool available = CL_FALSE;
    std::printf("call clGetDeviceInfo(devices[0], CL_DEVICE_AVAILABLE , sizeof(available), &available, NULL)\n");
    err = deviceInfo(device, CL_DEVICE_AVAILABLE, &available);
    std::printf("%d\n", err);
    if (!checkErr(err, "clGetDeviceInfo:CL_DEVICE_AVAILABLE"))
        return DeviceUnavailable;
    cl_bool compileravailable = CL_FALSE;
    std::printf("call clGetDeviceInfo(devices[0], CL_DEVICE_COMPILER_AVAILABLE  , sizeof(compileravailable), "
                "&compileravailable, NULL)\n");
    err = deviceInfo(device, CL_DEVICE_COMPILER_AVAILABLE, &compileravailable);
    std::printf("%d\n", err);
    if (!checkErr(err, "clGetDeviceInfo:CL_DEVICE_COMPILER_AVAILABLE "))
        return DeviceUnavailable;
    facts->available = available == CL_TRUE;
    facts->compilerAvailable = compileravailable == CL_TRUE;
    // A device that is switched off or has no compiler is a valid answer and not a failed query,
    // hence 0. The remaining facts keep their defaults, and applyDeviceAllocationLimit turns the
    // two flags into a limit of 0.
    if (!facts->available || !facts->compilerAvailable)
        return 0;

    // The start value equals the amount applyDeviceAllocationLimit subtracts, so it would give a
    // limit of 131,072 - 131,072 = 0. A device that reports 1,073,741,824 bytes ends up with
    // 1,073,610,752.
    cl_ulong max_mem_alloc_size = 131072;
    std::printf("call clGetDeviceInfo(devices[0], CL_DEVICE_MAX_MEM_ALLOC_SIZE, sizeof(max_mem_alloc_size), "
                "&max_mem_alloc_size, NULL)\n");
    err = deviceInfo(device, CL_DEVICE_MAX_MEM_ALLOC_SIZE, &max_mem_alloc_size);
    std::printf("%d\n", err);
    if (!checkErr(err, "clGetDeviceInfo:CL_DEVICE_MAX_MEM_ALLOC_SIZE"))
        return DeviceUnavailable;
    facts->maxMemAllocSize = max_mem_alloc_size;

    size_t device_version_size_ret = 0;
    std::printf("call clGetDeviceInfo(devices[0], CL_DEVICE_VERSION, sizeof(device_version), device_version, "
                "&device_version_size_ret)\n");
    // One byte of the array is held back for the terminating zero written below. A version text
    // that does not fit into the 511 bytes offered makes the query fail, and the device then
    // counts as unavailable.
    err = cl().clGetDeviceInfo(device, CL_DEVICE_VERSION, sizeof(facts->version) - 1, facts->version,
                               &device_version_size_ret);
    std::printf("%d\n", err);
    facts->version[sizeof(facts->version) - 1] = '\0';
    if (!checkErr(err, "clGetDeviceInfo:CL_DEVICE_VERSION"))
        return DeviceUnavailable;
    return 0;
}

// Runs in three parts: it logs what the platform and device report, creates context, queue and
// program in that order, and builds the program. Only the second and third part can fail the mode,
// and each failure there goes through the local fail, so a mode is left either complete or with
// three null handles.
int OpenCLManager::deviceInit(unsigned mode)
{
    if (!deviceEntryPointsBound()) {
        std::printf("OpenCL entry points not bound: no context, queue or program created\n");
        return DeviceUnavailable;
    }
    // The device chosen by setMaxMemAllocSize; a mode set up without it
    // chooses now.
    if (!m_device[mode] && !deviceSelect(mode))
        return DeviceUnavailable;
    const cl_platform_id platform = m_platform[mode];
    const cl_device_id device = m_device[mode];

    char param_value[512];
    // Runs over the five consecutive codes from profile to extensions. A failure is reported and
    // the set-up goes on, since nothing later depends on these texts.
    for (cl_platform_info info = CL_PLATFORM_PROFILE; info <= CL_PLATFORM_EXTENSIONS; ++info) {
        size_t param_value_size_ret = 0;
        std::printf("call clGetPlatformInfo(platforms[0], 0x0900+i, sizeof(param_value), param_value, "
                    "&param_value_size_ret)\n");
        err = cl().clGetPlatformInfo(platform, info, sizeof(param_value), param_value, &param_value_size_ret);
        checkErr(err, "clGetPlatformInfo");
    }

    cl_uint max_compute_units = 0;
    std::printf("call clGetDeviceInfo(devices[0], CL_DEVICE_MAX_COMPUTE_UNITS, sizeof(max_compute_units), "
                "&max_compute_units, NULL)\n");
    // From here to the device name, the answers serve the log: the assignment inside checkErr
    // keeps the code in err and reports a failure, but its result is not looked at, so a device
    // that refuses one of these queries can still be set up.
    checkErr(err = deviceInfo(device, CL_DEVICE_MAX_COMPUTE_UNITS, &max_compute_units),
             "clGetDeviceInfo:CL_DEVICE_MAX_COMPUTE_UNITS");
    std::printf("Compute units: %u\n", max_compute_units);
    cl_uint max_work_item_dimensions = 0;
    std::printf("call clGetDeviceInfo(devices[0], CL_DEVICE_MAX_WORK_ITEM_DIMENSIONS, "
                "sizeof(max_work_item_dimensions), &max_work_item_dimensions, NULL)\n");
    checkErr(err = deviceInfo(device, CL_DEVICE_MAX_WORK_ITEM_DIMENSIONS, &max_work_item_dimensions),
             "clGetDeviceInfo:CL_DEVICE_MAX_WORK_ITEM_DIMENSIONS");
    std::printf("Max. workitem dimensions: %u\n", max_work_item_dimensions);
    // At least one element, so that the query below has a real buffer even when the number of
    // dimensions could not be read. With three dimensions the query gets room for three size_t
    // values.
    std::vector<size_t> max_work_item_sizes(std::max<cl_uint>(max_work_item_dimensions, 1), 0);
    std::printf("call clGetDeviceInfo(devices[0], CL_DEVICE_MAX_WORK_ITEM_SIZES, "
                "max_work_item_dimensions*sizeof(size_t), max_work_item_sizes, NULL)\n");
    checkErr(err = cl().clGetDeviceInfo(device, CL_DEVICE_MAX_WORK_ITEM_SIZES,
                                        max_work_item_sizes.size() * sizeof(size_t), max_work_item_sizes.data(),
                                        nullptr),
             "clGetDeviceInfo:CL_DEVICE_MAX_WORK_ITEM_SIZES");
    std::printf("Max. workitem sizes: ");
    // The separator is part of the format from the second value on, so three sizes come out as
    // 256/256/256 without a trailing slash.
    for (size_t i = 0; i < max_work_item_sizes.size(); ++i)
        std::printf(i ? "/%zu" : "%zu", max_work_item_sizes[i]);
    std::printf("\n");
    size_t max_work_group_size = 0;
    std::printf("call clGetDeviceInfo(devices[0], CL_DEVICE_MAX_WORK_GROUP_SIZE, sizeof(max_work_group_size), "
                "&max_work_group_size, NULL)\n");
    checkErr(err = deviceInfo(device, CL_DEVICE_MAX_WORK_GROUP_SIZE, &max_work_group_size),
             "clGetDeviceInfo:CL_DEVICE_MAX_WORK_GROUP_SIZE");
    std::printf("Max. workgroup size: %zu\n", max_work_group_size);
    cl_ulong max_mem_alloc_size = 0;
    std::printf("call clGetDeviceInfo(devices[0], CL_DEVICE_MAX_MEM_ALLOC_SIZE, sizeof(max_mem_alloc_size), "
                "&max_mem_alloc_size, NULL)\n");
    checkErr(err = deviceInfo(device, CL_DEVICE_MAX_MEM_ALLOC_SIZE, &max_mem_alloc_size),
             "clGetDeviceInfo:CL_DEVICE_MAX_MEM_ALLOC_SIZE");
    // Whole megabytes of 1,048,576 bytes, rounded down: 2,000,000,000 bytes are shown as 1907 MB.
    std::printf("Max. memory allocsize: %llu MB\n", static_cast<unsigned long long>(max_mem_alloc_size / 1048576));
    cl_ulong global_mem_size = 0, max_constant_buffer_size = 0, local_mem_size = 0;
    std::printf("call clGetDeviceInfo(devices[0], CL_DEVICE_GLOBAL_MEM_SIZE, sizeof(global_mem_size), "
                "&global_mem_size, NULL)\n");
    checkErr(err = deviceInfo(device, CL_DEVICE_GLOBAL_MEM_SIZE, &global_mem_size),
             "clGetDeviceInfo:CL_DEVICE_GLOBAL_MEM_SIZE");
    std::printf("call clGetDeviceInfo(devices[0], CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE, "
                "sizeof(max_constant_buffer_size), &max_constant_buffer_size, NULL)\n");
    checkErr(err = deviceInfo(device, CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE, &max_constant_buffer_size),
             "clGetDeviceInfo:CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE");
    std::printf("call clGetDeviceInfo(devices[0], CL_DEVICE_LOCAL_MEM_SIZE, sizeof(local_mem_size), "
                "&local_mem_size, NULL)\n");
    checkErr(err = deviceInfo(device, CL_DEVICE_LOCAL_MEM_SIZE, &local_mem_size),
             "clGetDeviceInfo:CL_DEVICE_LOCAL_MEM_SIZE");
    char device_name[512] = {};
    size_t device_name_size_ret = 0;
    std::printf("call clGetDeviceInfo(devices[0], CL_DEVICE_NAME, sizeof(device_name), device_name, "
                "&device_name_size_ret)\n");
    checkErr(err = cl().clGetDeviceInfo(device, CL_DEVICE_NAME, sizeof(device_name) - 1, device_name,
                                        &device_name_size_ret),
             "clGetDeviceInfo:CL_DEVICE_NAME");
    std::printf("Device: %s\n", device_name);

    // References to the members of the chosen mode, so one code path serves both device types.
    // Whatever is created below is stored in the manager at once, where deviceHandles finds it.
    cl_context &context = mode == MP_CALCMODE_OPENCL_GPU ? gpu_context : cpu_context;
    cl_command_queue &queue = mode == MP_CALCMODE_OPENCL_GPU ? gpu_queue : cpu_queue;
    cl_program &program = mode == MP_CALCMODE_OPENCL_GPU ? gpu_program : cpu_program;
    // A mode set up twice starts from nothing.
    releaseHandle(this, cl().clReleaseProgram, program, "clReleaseProgram");
    releaseHandle(this, cl().clReleaseCommandQueue, queue, "clReleaseCommandQueue");
    releaseHandle(this, cl().clReleaseContext, context, "clReleaseContext");
    // Undoes the creation in reverse order and nulls the members, so the mode does not look half
    // set up afterwards. It returns the error code so that a failing step can leave with a single
    // statement.
    const auto fail = [&] {
        releaseHandle(this, cl().clReleaseProgram, program, "clReleaseProgram");
        releaseHandle(this, cl().clReleaseCommandQueue, queue, "clReleaseCommandQueue");
        releaseHandle(this, cl().clReleaseContext, context, "clReleaseContext");
        return DeviceUnavailable;
    };

    // Names the platform deviceSelect found. The list is made of pairs of key and value, and the
    // closing 0 marks its end.
    const cl_context_properties context_properties[] = {CL_CONTEXT_PLATFORM,
                                                        reinterpret_cast<cl_context_properties>(platform), 0};
    std::printf("call clCreateContext(context_properties, 1, devices, NULL, NULL, &err)\n");
    context = cl().clCreateContext(context_properties, 1, &device, nullptr, nullptr, &err);
    if (!checkErr(err, "clCreateContext") || !context)
        return fail();
    std::printf(mode == MP_CALCMODE_OPENCL_GPU
                    ? "call clCreateCommandQueue(gpu_context, devices[0], command_queue_properties, &err)\n"
                    : "call clCreateCommandQueue(cpu_context, devices[0], command_queue_properties, &err)\n");
    // No queue properties means commands run in the order they are enqueued. The runs rely on it:
    // they pass no event lists, and the write, the passes and the read still follow one another.
    queue = cl().clCreateCommandQueue(context, device, 0, &err);
    if (!checkErr(err, "clCreateCommandQueue") || !queue)
        return fail();

    // The byte array has to stay alive until the program object is created, because strings[]
    // below points straight into it. OpenCL keeps its own copy of the text after that.
    const QByteArray source = kernelProgramText();

    std::printf("Creating program from source\n");
    const char *strings[] = {source.constData()};
    const size_t lengths[] = {static_cast<size_t>(source.size())};
    std::printf("call clCreateProgramWithSource(cpu_context, 1, strings, lengths, &err)\n");
    program = cl().clCreateProgramWithSource(context, 1, strings, lengths, &err);
    if (!checkErr(err, "clCreateProgramWithSource") || !program)
        return fail();
    std::printf("%d ms - clCreateProgramWithSource\n", static_cast<int>(MP_UI_CalcTimeDifference(m_initStart)));

    // Allows the compiler to replace a * b + c by a faster and less exact mad. Floating-point
    // kernels may therefore differ slightly from the CPU tasks, so a test for equal pictures needs
    // a kernel that works in integers.
    static const char kOptions[] = "-cl-mad-enable";
    if (mode == MP_CALCMODE_OPENCL_GPU)
        std::printf("call clBuildProgram(gpu_program, 1, devices, %s, NULL, NULL )\n", kOptions);
    // Without a callback the call returns only when the build is over, so the build log is
    // complete when checkBuildErr asks for it.
    err = cl().clBuildProgram(program, 1, &device, kOptions, nullptr, nullptr);
    // A program that does not build fails the mode on either device type:
    // every kernel creation would fail after it.
    if (!checkBuildErr(err, "clBuildProgram", device, program))
        return fail();
    return 0;
}

// Prints the error line first and then the log, so that something is reported even when no log can
// be had. The log is fetched in two calls, one for its size and one for its text. Where no log is
// available an empty line takes its place.
bool OpenCLManager::checkBuildErr(int code, const char *name, cl_device_id device, cl_program program)
{
    if (code == 0)
        return true;
    std::printf("ERROR checkBuildErr: %s (%d)\n", name ? name : "", code);
    size_t logSize = 0;
    if (deviceEntryPointsBound() && program
        && cl().clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, 0, nullptr, &logSize) == CL_SUCCESS
        && logSize > 0) {
        // One byte more than reported, filled with zeros, so the text is terminated for printf
        // whether or not the driver counts the terminator.
        std::vector<char> log(logSize + 1, '\0');
        if (cl().clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, logSize, log.data(), nullptr)
            == CL_SUCCESS)
            std::printf("%s\n", log.data());
    } else {
        std::printf("\n");
    }
    return false;
}

// The picture buffers go first because they belong to one of the contexts released below. That
// step makes no OpenCL call when there are no buffers, so it may stand before the check for bound
// entry points. The chosen platform and device are kept; a later deviceInit uses them without a
// new search.
void OpenCLManager::deviceRelease()
{
    deviceReleasePictureBuffers();
    if (!deviceEntryPointsBound())
        return;
    releaseHandle(this, cl().clReleaseProgram, cpu_program, "clReleaseProgram");
    releaseHandle(this, cl().clReleaseCommandQueue, cpu_queue, "clReleaseCommandQueue");
    releaseHandle(this, cl().clReleaseContext, cpu_context, "clReleaseContext");
    releaseHandle(this, cl().clReleaseProgram, gpu_program, "clReleaseProgram");
    releaseHandle(this, cl().clReleaseCommandQueue, gpu_queue, "clReleaseCommandQueue");
    releaseHandle(this, cl().clReleaseContext, gpu_context, "clReleaseContext2");
}

// A mode other than 2 or 3 gives four null handles. The device entry can be set while the other
// three are still null, because it is chosen before the context exists, so callers test the queue
// or program to learn whether a mode is usable.
OpenCLManager::DeviceHandles OpenCLManager::deviceHandles(unsigned mode) const
{
    DeviceHandles handles;
    if (mode == MP_CALCMODE_OPENCL_CPU)
        handles = {cpu_context, cpu_queue, cpu_program, m_device[mode]};
    else if (mode == MP_CALCMODE_OPENCL_GPU)
        handles = {gpu_context, gpu_queue, gpu_program, m_device[mode]};
    return handles;
}

// The steps build on each other: the library gives the entry points, the allocation limit is what
// init asks for, and the speed comparison needs a built program. The steps that can fail share one
// exit, which releases what was created and leaves the engine on the CPU.
int OpenCLManager::setupOpenCL()
{
    const auto fail = [this] {
        deviceRelease();
        MP_UI_SetMaxMemAllocSize(MP_CALCMODE_OPENCL_CPU, 0.0);
        MP_UI_SetMaxMemAllocSize(MP_CALCMODE_OPENCL_GPU, 0.0);
        MP_UI_SetCalcForceMode(MP_CALCMODE_CPU);
        return 0;
    };
    if (!LoadOpenCL_DLL())
        return fail();

    // A GPU when there is one; else the CPU device, which the per-call
    // choice then prefers over the engine's own tasks only where the speed
    // comparison says so.
    unsigned mode = MP_CALCMODE_OPENCL_GPU;
    // Both tests are needed: a device that is unavailable or has no compiler gives result 0
    // together with a limit of 0. Without a GPU, for example, mode 3 is set to 0 and mode 2 goes
    // through the same two tests.
    if (setMaxMemAllocSize(MP_CALCMODE_OPENCL_GPU) != 0 || MP_UI_GetMaxMemAllocSize(MP_CALCMODE_OPENCL_GPU) <= 0.0) {
        MP_UI_SetMaxMemAllocSize(MP_CALCMODE_OPENCL_GPU, 0.0);
        mode = MP_CALCMODE_OPENCL_CPU;
        if (setMaxMemAllocSize(MP_CALCMODE_OPENCL_CPU) != 0
            || MP_UI_GetMaxMemAllocSize(MP_CALCMODE_OPENCL_CPU) <= 0.0)
            return fail();
    } else {
        // Only the mode that is set up keeps a limit above 0.
        MP_UI_SetMaxMemAllocSize(MP_CALCMODE_OPENCL_CPU, 0.0);
    }
    MP_UI_SetCalcMode(static_cast<int>(mode));
    if (init(mode) != 0)
        return fail();
    MP_UI_SetCalcForceMode(MP_CALCMODE_NONE);
    // Stored speeds save the measuring. When they are missing or due for renewal the kernels are
    // timed now, which needs the finished device, and the new flags are written for the next
    // starts.
    if (!kernelSpeedFromSettings()) {
        compareKernelSpeeds();
        kernelSpeedToSettings();
    }
    calcPixelPerKernelPack();
    return static_cast<int>(mode);
}

// Sends the same small picture through deviceRunFull and through the CPU dispatcher and compares
// the results sample by sample. The GPU is preferred when both modes are ready; with no mode ready
// the answer is false.
bool OpenCLManager::checkDeviceKernel()
{
    unsigned mode = 0;
    if (isDeviceReady(MP_CALCMODE_OPENCL_GPU))
        mode = MP_CALCMODE_OPENCL_GPU;
    else if (isDeviceReady(MP_CALCMODE_OPENCL_CPU))
        mode = MP_CALCMODE_OPENCL_CPU;
    else
        return false;

    // The black and white point in integers: the device must give the CPU's
    // picture exactly.
    constexpr unsigned kSide = 16;
    std::vector<uint16_t> src(kSide * kSide * 3), onDevice(src.size(), 0), onCpu(src.size(), 0);
    // A fixed pattern spread over the 16-bit range, the same on each run: bits 16 to 31 of the
    // product. Samples 0, 1 and 2 become 0, 40503 and 15470.
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<uint16_t>((i * 2654435761u) >> 16);
    MP_Params p;
    MP_InitOperatorRecord(&p, 1.0f);
    p.width = p.height = static_cast<int>(kSide);
    p.lummin = 0.1f;
    p.lummax = 0.9f;
    static const char kKernel[] = "MP_calcPixelbwpoint";

    // The calc mode is shared by the whole engine and deviceRunFull reads it from there, so the
    // lock has to cover the switch, the run and the switch back. finishDeviceChain takes the same
    // lock again inside, so the lock must allow nesting.
    CEngineLocker lock;
    const int previousMode = MP_UI_GetCalcMode();
    MP_UI_SetCalcMode(static_cast<int>(mode));
    // Brings a picture still waiting on the device back to its host picture. The upload of the
    // test picture would otherwise overwrite it.
    finishDeviceChain();
    const int deviceResult = deviceRunFull(kKernel, kSide, kSide, src.data(), onDevice.data(), 6, 6, &p, -1, 0.0f,
                                           0.0f, true, true);
    MP_UI_SetCalcMode(previousMode);
    const int cpuResult = MP_UI_executeKernel(kKernel, kSide, kSide, src.data(), onCpu.data(), 6, 6, &p, -1, 0.0f, 0.0f);
    // The two result codes have to be checked as well: both output pictures start filled with
    // zeros, so two failed runs would compare as equal.
    const bool same = deviceResult == 0 && cpuResult == 0 && onDevice == onCpu;
    std::printf("OpenCL device check: %s\n", same ? "passed" : "failed");
    return same;
}

// Finds out by creating the kernel and releasing it at once. The first mode that has a program
// decides, GPU before CPU; a kernel found only in the CPU program is not reported while a GPU
// program exists.
bool OpenCLManager::hasDeviceKernel(const char *name)
{
    if (!deviceEntryPointsBound())
        return false;
    for (unsigned mode : {unsigned(MP_CALCMODE_OPENCL_GPU), unsigned(MP_CALCMODE_OPENCL_CPU)}) {
        const DeviceHandles device = deviceHandles(mode);
        if (!device.program)
            continue;
        cl_int code = CL_SUCCESS;
        cl_kernel kernel = cl().clCreateKernel(device.program, name, &code);
        if (kernel)
            cl().clReleaseKernel(kernel);
        return code == CL_SUCCESS && kernel;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Picture buffers and chains

bool OpenCLManager::hasPictureBuffers() const
{
    // Buffers may exist without a current picture in them, for instance after a failed run, which
    // is why this question is separate from hasDevicePicture.
    return image_buffer[0] || image_buffer[1];
}

bool OpenCLManager::hasDevicePicture() const
{
    return m_picture.valid;
}

// Drops the chain's picture without reading it, so a caller that still needs it goes through
// finishDeviceChain. Resetting the two indices lets the next chain start with buffer 0 as input
// and buffer 1 as output.
void OpenCLManager::deviceReleasePictureBuffers()
{
    for (int i = 0; i < 2; ++i) {
        if (image_buffer[i])
            checkErr(cl().clReleaseMemObject(image_buffer[i]), "clReleaseMemObject");
        image_buffer[i] = nullptr;
        m_bufferBytes[i] = 0;
    }
    m_bufferContext = nullptr;
    m_picture = DevicePicture();
    input_index = 0;
    output_index = 1;
}

int OpenCLManager::deviceEnsurePictureBuffer(int index, cl_context context, size_t bytes)
{
    cl_mem &buffer = image_buffer[index];
    // A buffer that is large enough stays in use, also for smaller pictures. One that is too small
    // is released and created anew, and its content is lost, so this must not be called for a
    // buffer that holds the input of a running chain.
    if (buffer && (m_bufferContext != context || m_bufferBytes[index] < bytes)) {
        checkErr(cl().clReleaseMemObject(buffer), "clReleaseMemObject");
        buffer = nullptr;
        m_bufferBytes[index] = 0;
    }
    if (buffer)
        return 0;
    buffer = cl().clCreateBuffer(context, CL_MEM_READ_WRITE, bytes, nullptr, &err);
    if (!checkErr(err, "clCreateBuffer") || !buffer) {
        // A full device is told apart from other failures by OpenCL's own allocation code; a null
        // buffer with any other code counts as a general failure.
        const int result = err == CL_MEM_OBJECT_ALLOCATION_FAILURE ? kNoDeviceRoom : kDeviceFailed;
        buffer = nullptr;
        return result;
    }
    m_bufferBytes[index] = bytes;
    m_bufferContext = context;
    return 0;
}

bool OpenCLManager::deviceReadPicture(uint16_t *destination)
{
    const DeviceHandles device = deviceHandles(m_picture.mode);
    // The result of the last chained run is in the input buffer, not in the output buffer, because
    // deviceRunFull swaps the indices after a run that is not read back.
    const cl_mem buffer = image_buffer[input_index];
    if (!device.queue || !buffer || !destination)
        return false;
    // The cast comes first so that the product is formed in size_t. A picture of 30,000 x 30,000
    // pixels at 6 bytes needs 5,400,000,000 bytes, more than 32 bits can hold.
    const size_t bytes = static_cast<size_t>(m_picture.width) * m_picture.height * m_picture.itemSize;
    err = cl().clEnqueueReadBuffer(device.queue, buffer, CL_TRUE, 0, bytes, destination, 0, nullptr, nullptr);
    return checkErr(err, "clEnqueueReadBuffer");
}

// Reading must come before releasing, which forgets the picture. The pixels go to the pointer kept
// from the last chained call, so that host picture has to stay allocated until the chain is ended.
// When the read fails, a message is printed and the buffers are released all the same. Without a
// device picture only the buffers are freed.
void OpenCLManager::finishDeviceChain()
{
    CEngineLocker lock; // callers outside the engine may end a chain too
    if (m_picture.valid && !deviceReadPicture(m_picture.hostDestination))
        std::printf("OpenCLManager: the picture of the device chain could not be read back\n");
    deviceReleasePictureBuffers();
}

// ---------------------------------------------------------------------------
// Runs

int OpenCLManager::deviceRunFull(const char *name, unsigned width, unsigned height, const uint16_t *src,
                                 uint16_t *dst, unsigned srcItemSize, unsigned dstItemSize, MP_Params *p,
                                 int category, float progressStart, float progressDelta, bool upload, bool readBack)
{
    // The device is taken from the engine's current calc mode and not from an argument, so the
    // caller sets the mode first and holds the lock, as checkDeviceKernel does.
    const unsigned mode = static_cast<unsigned>(MP_UI_GetCalcMode());
    if (!deviceEntryPointsBound() || !isDeviceReady(mode))
        return DeviceUnavailable;
    const DeviceHandles device = deviceHandles(mode);

    // The kernel first: a name the program lacks costs no upload.
    cl_kernel kernel = cl().clCreateKernel(device.program, name, &err);
    if (!checkErr(err, "clCreateKernel") || !kernel)
        return kDeviceFailed;

    const size_t pixels = static_cast<size_t>(width) * height;
    // The input is on the device when the previous call of the chain left a
    // picture of this size there; otherwise the source is uploaded, also
    // when the flag says the chain goes on.
    const bool inputOnDevice = !upload && m_picture.valid && m_picture.mode == mode && m_picture.width == width
                            && m_picture.height == height && m_picture.itemSize == srcItemSize;
    // Ends the old chain and writes its picture to the host. When src is that same host picture,
    // the upload below then sends the finished picture to the device. With the upload flag set
    // this is left out, because a new chain starts from src.
    if (m_picture.valid && !inputOnDevice && !upload)
        finishDeviceChain(); // a picture of another size: back to its host picture first

    int result = 0;
    cl_mem parameters = nullptr;
    // An input already on the device must not be touched here, since enlarging the buffer would
    // lose it. The output buffer is sized with its own pixel size, which may differ from that of
    // the input.
    if (!inputOnDevice)
        result = deviceEnsurePictureBuffer(input_index, device.context, pixels * srcItemSize);
    if (result == 0)
        result = deviceEnsurePictureBuffer(output_index, device.context, pixels * dstItemSize);
    if (result == 0) {
        // The operator's record travels as raw bytes in a buffer of its own, created for this run
        // and released at its end. The kernel therefore has to read the fields at the same offsets
        // as MP_Params has them here.
        parameters = cl().clCreateBuffer(device.context, CL_MEM_READ_ONLY, sizeof(MP_Params), nullptr, &err);
        if (!checkErr(err, "clCreateBuffer") || !parameters)
            result = err == CL_MEM_OBJECT_ALLOCATION_FAILURE ? kNoDeviceRoom : kDeviceFailed;
    }
    if (result == 0 && !inputOnDevice) {
        // The writes are blocking: when they return, src and p have been read completely, and the
        // host may change them.
        err = cl().clEnqueueWriteBuffer(device.queue, image_buffer[input_index], CL_TRUE, 0, pixels * srcItemSize,
                                        src, 0, nullptr, nullptr);
        if (!checkErr(err, "clEnqueueWriteBuffer"))
            result = kDeviceFailed;
    }
    if (result == 0) {
        err = cl().clEnqueueWriteBuffer(device.queue, parameters, CL_TRUE, 0, sizeof(MP_Params), p, 0, nullptr,
                                        nullptr);
        if (!checkErr(err, "clEnqueueWriteBuffer"))
            result = kDeviceFailed;
    }
    if (result == 0) {
        const cl_int argWidth = static_cast<cl_int>(width);
        const cl_int argRows = static_cast<cl_int>(height);
        // The arguments are, in order, width, rows, input, output and record; a kernel of the
        // program has to declare them this way. clSetKernelArg copies the values, so locals will
        // do. The chain of && stops at the first failure.
        const bool bound = checkErr(err = cl().clSetKernelArg(kernel, 0, sizeof(cl_int), &argWidth), "clSetKernelArg")
                        && checkErr(err = cl().clSetKernelArg(kernel, 1, sizeof(cl_int), &argRows), "clSetKernelArg")
                        && checkErr(err = cl().clSetKernelArg(kernel, 2, sizeof(cl_mem), &image_buffer[input_index]),
                                    "clSetKernelArg")
                        && checkErr(err = cl().clSetKernelArg(kernel, 3, sizeof(cl_mem), &image_buffer[output_index]),
                                    "clSetKernelArg")
                        && checkErr(err = cl().clSetKernelArg(kernel, 4, sizeof(cl_mem), &parameters),
                                    "clSetKernelArg");
        if (!bound)
            result = kDeviceFailed;
    }
    // A negative pixel limit is raised to 0, with which not even one row fits a pass, so
    // partitionLineKernel fails the run before it enqueues anything.
    if (result == 0)
        result = partitionLineKernel(kernel, 0, width, height,
                                     static_cast<unsigned>(std::max(0, MP_UI_getMaxPixelPerKernel(name, p))),
                                     device.queue, category, progressStart, progressDelta);
    // partitionLineKernel returns 0 for a cancelled run too, so the request has to be asked for
    // here. Otherwise a half-computed picture would be read into dst.
    const bool cancelled = MP_UI_GetIsCalculatingCancelRequest() != 0;
    if (result == 0 && !cancelled && readBack) {
        err = cl().clEnqueueReadBuffer(device.queue, image_buffer[output_index], CL_TRUE, 0, pixels * dstItemSize,
                                       dst, 0, nullptr, nullptr);
        if (!checkErr(err, "clEnqueueReadBuffer"))
            result = kDeviceFailed;
    }
    // The run drains the queue and releases its kernel and record buffer here whether it succeeded
    // or not; that is why the steps above store their failure in result instead of returning.
    checkErr(cl().clFlush(device.queue), "clFlush");
    checkErr(cl().clFinish(device.queue), "clFinish");
    checkErr(cl().clReleaseKernel(kernel), "clReleaseKernel");
    if (parameters)
        checkErr(cl().clReleaseMemObject(parameters), "clReleaseMemObject");

    if (result != 0) {
        // The picture of the chain, if any, is still the input: the CPU
        // fallback reads it back before it runs.
        if (!inputOnDevice)
            m_picture.valid = false;
        return result;
    }
    // Either case ends the chain, so the buffers are freed. A cancelled run returns 0 like a
    // finished one but has not written to dst.
    if (cancelled || readBack) {
        deviceReleasePictureBuffers();
        return 0;
    }
    // The result becomes the input of the next operator, and the old input buffer is free to take
    // the next result. The first call of a chain reads buffer 0 and writes buffer 1, the second
    // reads 1 and writes 0. A failed run does not get here, so its input keeps its place.
    std::swap(input_index, output_index);
    m_picture.valid = true;
    m_picture.mode = mode;
    m_picture.width = width;
    m_picture.height = height;
    m_picture.itemSize = dstItemSize;
    m_picture.hostDestination = dst;
    return 0;
}

int OpenCLManager::deviceRunStripes(const char *name, unsigned width, unsigned height, const uint16_t *src,
                                    uint16_t *dst, unsigned srcItemSize, unsigned dstItemSize, MP_Params *p,
                                    unsigned radius, int category, float progressStart, float progressDelta)
{
    const unsigned mode = static_cast<unsigned>(MP_UI_GetCalcMode());
    if (!deviceEntryPointsBound() || !isDeviceReady(mode))
        return DeviceUnavailable;
    const DeviceHandles device = deviceHandles(mode);
    // Has to come before the first upload: when src is the host picture of a chain, it receives
    // its current pixels only now.
    finishDeviceChain(); // stripes read the host picture

    // Room for the tallest stripe: the computed rows and the kernel's reach on both sides. Radius
    // 20 gives 540 rows, which at 6000 pixels of 6 bytes is 19,440,000 bytes. stripeAt must not
    // hand out more uploaded rows than this.
    const size_t stripeRows = 2 * static_cast<size_t>(radius) + MP_OPENCL_STRIPE_ROWS;
    const size_t srcRowBytes = static_cast<size_t>(width) * srcItemSize;
    const size_t dstRowBytes = static_cast<size_t>(width) * dstItemSize;
    // Finished stripes are collected apart from dst because src and dst may be the same picture.
    // With radius 20 the second stripe starts at row 500 but also uploads rows 480 to 499, and
    // these must still be the original ones, not the first stripe's results.
    auto *collected = static_cast<unsigned char *>(MP_UpdateBuffer(dstRowBytes * height));
    if (!collected)
        return kNoDeviceRoom;

    cl_kernel kernel = cl().clCreateKernel(device.program, name, &err);
    if (!checkErr(err, "clCreateKernel") || !kernel)
        return kDeviceFailed;
    int result = 0;
    cl_mem buffers[3] = {};
    const size_t sizes[3] = {srcRowBytes * stripeRows, dstRowBytes * stripeRows, sizeof(MP_Params)};
    const cl_mem_flags flags[3] = {CL_MEM_READ_ONLY, CL_MEM_WRITE_ONLY, CL_MEM_READ_ONLY};
    // Stops at the first buffer that cannot be created. The entries after it stay null, and the
    // clean-up at the end skips them.
    for (int i = 0; i < 3 && result == 0; ++i) {
        buffers[i] = cl().clCreateBuffer(device.context, flags[i], sizes[i], nullptr, &err);
        if (!checkErr(err, "clCreateBuffer") || !buffers[i])
            result = err == CL_MEM_OBJECT_ALLOCATION_FAILURE ? kNoDeviceRoom : kDeviceFailed;
    }

    const unsigned pixelLimit = static_cast<unsigned>(std::max(0, MP_UI_getMaxPixelPerKernel(name, p)));
    bool cancelled = false;
    // Advances in picture rows, whatever the radius: a picture of 1200 rows takes stripes that
    // start at 0, 500 and 1000. An error ends the loop with a break, so the clean-up below it
    // still runs.
    for (unsigned first = 0; result == 0 && first < height; first += MP_OPENCL_STRIPE_ROWS) {
        const OpenCLStripe stripe = stripeAt(first, height, radius, progressStart, progressDelta);
        // Tells the kernel which picture row the first buffer row is. The offset is different for
        // each stripe, so the record is changed in place and sent to the device again each time.
        p->y_offset = static_cast<int>(stripe.firstUploadedRow);
        const auto *rows = reinterpret_cast<const unsigned char *>(src) + srcRowBytes * stripe.firstUploadedRow;
        err = cl().clEnqueueWriteBuffer(device.queue, buffers[0], CL_TRUE, 0, srcRowBytes * stripe.uploadedRows, rows,
                                        0, nullptr, nullptr);
        if (checkErr(err, "clEnqueueWriteBuffer"))
            err = cl().clEnqueueWriteBuffer(device.queue, buffers[2], CL_TRUE, 0, sizeof(MP_Params), p, 0, nullptr,
                                            nullptr);
        // One test for both writes: when the picture rows failed, the record was not sent and err
        // still holds the first error.
        if (!checkErr(err, "clEnqueueWriteBuffer")) {
            result = kDeviceFailed;
            break;
        }
        const cl_int argWidth = static_cast<cl_int>(width);
        // The kernel is told the number of uploaded rows, not of computed ones, so that it can
        // read the surrounding rows the stripe brought along.
        const cl_int argRows = static_cast<cl_int>(stripe.uploadedRows);
        const bool bound = checkErr(err = cl().clSetKernelArg(kernel, 0, sizeof(cl_int), &argWidth), "clSetKernelArg")
                        && checkErr(err = cl().clSetKernelArg(kernel, 1, sizeof(cl_int), &argRows), "clSetKernelArg")
                        && checkErr(err = cl().clSetKernelArg(kernel, 2, sizeof(cl_mem), &buffers[0]), "clSetKernelArg")
                        && checkErr(err = cl().clSetKernelArg(kernel, 3, sizeof(cl_mem), &buffers[1]), "clSetKernelArg")
                        && checkErr(err = cl().clSetKernelArg(kernel, 4, sizeof(cl_mem), &buffers[2]), "clSetKernelArg");
        if (!bound) {
            result = kDeviceFailed;
            break;
        }
        // Only the stripe's own rows are computed; the rows around them are just read. Category -1
        // keeps the passes from sending messages, and the loop sends one for the stripe when it is
        // done.
        result = partitionLineKernel(kernel, stripe.firstComputedBufferRow, width, stripe.computedRows, pixelLimit,
                                     device.queue, -1, 0.0f, 0.0f);
        cancelled = MP_UI_GetIsCalculatingCancelRequest() != 0;
        if (result == 0 && !cancelled) {
            // Source and target start at different rows: with radius 20 the stripe at picture row
            // 500 has its first computed row in buffer row 20, and it goes to row 500 of the
            // collecting picture.
            err = cl().clEnqueueReadBuffer(device.queue, buffers[1], CL_TRUE, dstRowBytes * stripe.firstComputedBufferRow,
                                           dstRowBytes * stripe.computedRows, collected + dstRowBytes * first, 0,
                                           nullptr, nullptr);
            if (!checkErr(err, "clEnqueueReadBuffer"))
                result = kDeviceFailed;
        }
        checkErr(cl().clFlush(device.queue), "clFlush");
        checkErr(cl().clFinish(device.queue), "clFinish");
        if (cancelled)
            break;
        if (category >= 0)
            C_AddMessage(category, stripe.progress);
        MP_UI_SetGlobalCalculationProgress(stripe.progress);
    }
    // A cancelled run leaves the destination as it was: the collecting
    // picture holds only the stripes done so far.
    if (result == 0 && !cancelled)
        std::memcpy(dst, collected, dstRowBytes * height);
    checkErr(cl().clReleaseKernel(kernel), "clReleaseKernel");
    // Buffers that were never created are null and are passed over.
    for (cl_mem buffer : buffers)
        if (buffer)
            checkErr(cl().clReleaseMemObject(buffer), "clReleaseMemObject");
    return result;
}

// Splits the area into passes that stay within the pixel limit and waits for each one, so that a
// cancel takes effect between two passes. Width and rows must not be 0. A cancel gives 0, so a
// caller has to ask for the request itself before it uses the output.
int OpenCLManager::partitionLineKernel(cl_kernel kernel, unsigned firstRow, unsigned width, unsigned rows,
                                       unsigned pixelLimit, cl_command_queue queue, int category, float progressStart,
                                       float progressDelta)
{
    if (MP_UI_GetIsCalculatingCancelRequest())
        return 0;
    if (!deviceEntryPointsBound() || !queue || width == 0 || rows == 0)
        return kDeviceFailed;
    const double start = MP_UI_GetActualTime();

    // The limits of the device the queue belongs to, asked on every run.
    cl_device_id device = nullptr;
    // Finds the device by comparing queues. A null queue was turned away above; it would otherwise
    // match a mode that is not set up. A queue of neither mode leaves device null and fails the
    // run.
    for (unsigned mode : {unsigned(MP_CALCMODE_OPENCL_CPU), unsigned(MP_CALCMODE_OPENCL_GPU)})
        if (deviceHandles(mode).queue == queue)
            device = m_device[mode];
    cl_uint dimensions = 0;
    size_t groupSize = 0;
    if (!device || !checkErr(err = deviceInfo(device, CL_DEVICE_MAX_WORK_ITEM_DIMENSIONS, &dimensions),
                             "max_work_item_dimensions"))
        return kDeviceFailed;
    std::vector<size_t> sizes(std::max<cl_uint>(dimensions, 1), 0);
    if (!checkErr(err = cl().clGetDeviceInfo(device, CL_DEVICE_MAX_WORK_ITEM_SIZES, sizes.size() * sizeof(size_t),
                                             sizes.data(), nullptr),
                  "max_work_item_sizes")
        || !checkErr(err = deviceInfo(device, CL_DEVICE_MAX_WORK_GROUP_SIZE, &groupSize), "max_work_group_size"))
        return kDeviceFailed;

    // The work group is as wide as the device's first dimension, its group size, the cap of 256
    // and the picture width allow. Its height is always 1, so the other dimensions need no check.
    const size_t local = std::min({sizes[0], std::min(groupSize, kMaxWorkGroup), static_cast<size_t>(width)});
    if (local == 0)
        return kDeviceFailed;
    // OpenCL 1.2 wants the global size to be a multiple of the work group, hence the split. A
    // width of 6000 with groups of 256 gives 23 groups, 5888 columns, and a strip of 112. As the
    // group is never wider than the picture, mainWidth is at least one group and the division
    // below is not by zero.
    const size_t mainWidth = width / local * local;
    const size_t rightWidth = width - mainWidth;
    // Whole rows per pass, never more than there are to compute. With a limit of 1,000,000 pixels
    // and 5888 columns that is 169 rows, so 4000 rows take 23 full passes and a last one of 113.
    const size_t mainRows = std::min<size_t>(pixelLimit / mainWidth, rows);
    // Without leftover columns the 1 only keeps the following test from failing the run; no strip
    // is computed with it.
    const size_t rightRows = rightWidth ? std::min<size_t>(pixelLimit / rightWidth, rows) : 1;
    // Not one row fits a pass: nothing is enqueued.
    if (mainRows == 0 || rightRows == 0)
        return kDeviceFailed;

    const double total = static_cast<double>(rows) * width;
    double done = 0.0;
    double lastMessage = start;
    // Enqueues one rectangle. The offset shifts the kernel's global ids, so it computes buffer row
    // firstRow + row without knowing about passes.
    const auto pass = [&](size_t column, size_t row, size_t passWidth, size_t passRows, size_t localWidth) {
        const size_t offset[2] = {column, firstRow + row};
        const size_t global[2] = {passWidth, passRows};
        const size_t localSize[2] = {localWidth, 1};
        err = cl().clEnqueueNDRangeKernel(queue, kernel, 2, offset, global, localSize, 0, nullptr, nullptr);
        if (!checkErr(err, "clEnqueueNDRangeKernel"))
            return false;
        done += static_cast<double>(passWidth) * passRows;
        // The share of pixels handed out so far, mapped onto the caller's range. With start 0.2
        // and delta 0.5, a first pass of 995,072 out of 24,000,000 pixels gives about 0.221.
        const float progress = static_cast<float>(done * progressDelta / total) + progressStart;
        const double now = MP_UI_GetActualTime();
        if (category >= 0 && MP_UI_CalcTimeDifference(lastMessage) >= kProgressIntervalMs) {
            C_AddMessage(category, progress);
            lastMessage = now;
        }
        MP_UI_SetGlobalCalculationProgress(progress);
        // Waiting here means that the next look at the cancel request comes after the work is
        // done, not merely after it was enqueued; otherwise the whole picture could be queued
        // before a cancel is seen.
        return checkErr(err = cl().clFinish(queue), "clFinish");
    };
    // Rows of whole work groups, then the columns left over as one strip.
    const auto strip = [&](size_t column, size_t stripWidth, size_t stripRows, size_t localWidth) {
        // Full passes first, then the rows that do not fill one. A cancel returns true since it is
        // no failure.
        size_t row = 0;
        for (; row + stripRows <= rows; row += stripRows) {
            if (MP_UI_GetIsCalculatingCancelRequest())
                return true;
            if (!pass(column, row, stripWidth, stripRows, localWidth))
                return false;
        }
        if (row < rows && !MP_UI_GetIsCalculatingCancelRequest())
            return pass(column, row, stripWidth, rows - row, localWidth);
        return true;
    };
    // When a cancel stops the main strip, the second one finds the request still pending and
    // enqueues nothing either.
    if (!strip(0, mainWidth, mainRows, local))
        return kDeviceFailed;
    // The leftover columns form a single work group per row. It is narrower than the main one, so
    // it keeps within the same device limits.
    if (rightWidth > 0 && !strip(mainWidth, rightWidth, rightRows, rightWidth))
        return kDeviceFailed;
    return 0;
}
