#pragma once
// The engine's single entry for running an operator by kernel name, and the
// set-up of an OpenCL device for it.
//
// Every caller of an operator (pipeline, exposure and series code, exports,
// benchmarks) goes through OpenCLManager::executeKernel. The call completes
// the execution fields of the operator's record, chooses per call between an
// OpenCL device and the CPU tasks, and runs the operator; whatever the device
// cannot do ends in the CPU dispatcher MP_UI_executeKernel.
//
// The OpenCL library is optional: its entry points are bound at run time, and
// without them no device mode is ever set up, the allocation limits of calc
// modes 2 and 3 stay 0 and every call takes the CPU road. The device steps are
// kept in openclmanager_device.cpp; each reports the device unavailable while
// no device of the mode has a context, queue and program.
//
// A chain of operators keeps its picture on the device: a call with the
// upload flag starts from the host picture, a call without the read-back flag
// leaves its result in the device buffers for the next call. The manager
// records where the current picture lives, so that a call that cannot run on
// the device first gets the picture back into the host picture it belongs to.
//
// The manager's state is shared by all calls; executeKernel holds the engine
// lock for the whole call, so calls from different threads run one at a time.
// The set-up functions run on the GUI thread before and after engine work.

#ifndef CL_TARGET_OPENCL_VERSION
#define CL_TARGET_OPENCL_VERSION 120
#endif
#include <CL/cl.h>

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_params.h"

#include <QtCore/QByteArray>
#include <QtCore/QLibrary>
#include <QtCore/QString>
#include <QtCore/QVarLengthArray>

#include <cstdint>
#include <vector>

// Calc modes, the values of MP_calcmode.


// Rows of one device stripe: the stripe road computes the picture in stripes
// of MP_OPENCL_STRIPE_ROWS rows, each uploaded with the kernel's reach above
// and below.
#define MP_OPENCL_STRIPE_ROWS 500

struct OpenCLStripe
{
    unsigned firstUploadedRow;       // picture row of the first buffer row (y_offset)
    unsigned uploadedRows;           // rows uploaded into the stripe buffers
    unsigned firstComputedBufferRow; // buffer row of the first computed row
    unsigned computedRows;           // rows the stripe computes, from its first row on
    float progress;                  // progress after the stripe, never past the picture's end
};

// What the allocation limit of a mode is derived from: the answers of the
// first device of the mode's device type.
struct OpenCLDeviceFacts
{
    bool available = false;
    bool compilerAvailable = false;
    uint64_t maxMemAllocSize = 131072; // CL_DEVICE_MAX_MEM_ALLOC_SIZE
    char version[512] = {};            // CL_DEVICE_VERSION, zero-terminated
};

class OpenCLManager
{
public:
    // The manager, created on first use; exists also without OpenCL.
    static OpenCLManager *getInstance();
    // Destroys the manager at shut-down; the next getInstance creates a new one.
    static void destroy();

    OpenCLManager(const OpenCLManager &) = delete;
    OpenCLManager &operator=(const OpenCLManager &) = delete;

    // ---- Kernel execution -------------------------------------------------

    // Runs the operator `name` on a width x height picture from src into dst
    // (interleaved 16-bit samples, srcItemSize and dstItemSize bytes a pixel,
    // 6 and 6 for RGB48; src may equal dst). Completes the execution fields of
    // p first; p keeps them after the call. category (-1 = no messages),
    // progressStart and progressDelta map the run onto the progress range.
    // upload and readBack matter only for whole-picture device runs: a chain
    // sets upload on its first and readBack on its last operator.
    //
    // Returns 0 on success, else the CPU dispatcher's result. A pending cancel
    // returns MP_RESULT_CANCELLED at once and leaves dst as it was. A record
    // that would leave the picture unchanged returns 0 at once; dst then
    // receives a copy of src when they differ. A name that is null or
    // 256 characters or longer runs nothing and returns 0, as an unknown name
    // does; a null record returns -2.
    int executeKernel(const char *name, unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                      unsigned srcItemSize, unsigned dstItemSize, MP_Params *p, int category, float progressStart,
                      float progressDelta, bool upload, bool readBack);

    // Writes the eight values of one geometry set: p[row][8 * set + i].
    // Rows outside 0..MP_MAX_PARAMETER-1 and sets outside 0..31 are ignored.
    void SetGeometryToParams(MP_Params *p, int row, int set, float v0, float v1, float v2, float v3, float v4,
                             float v5, float v6, float v7);

    // Fills lx and lx_max of p for the scaled kernel radius.
    void setKernelSuperquadricTable(int radius, MP_Params *p);

    // Multiplier of every kernel radius: the calculation quality.
    float getKernelMultiplier(const char *name);

    // True for code 0; otherwise reports "ERROR checkErr: name (code)".
    bool checkErr(int code, const char *name);

    // Layout and progress of the stripe that starts at picture row firstRow,
    // for a kernel of the given scaled radius.
    static OpenCLStripe stripeAt(unsigned firstRow, unsigned height, unsigned radius, float progressStart,
                                 float progressDelta);

    // ---- Set-up -------------------------------------------------------------

    // Loads the OpenCL library (libOpenCL.so.1) and binds its entry points
    // into openclEntryPoints(), each reported through checkFuncPtr; stops at
    // the first one that is missing. True when all of them are callable.
    bool LoadOpenCL_DLL();

    // The library LoadOpenCL_DLL loads: a file name searched on the system's
    // library path, or a path. An empty name restores libOpenCL.so.1.
    static void setOpenCLLibraryName(const QString &fileName);
    static QString openclLibraryName();

    // Sets the allocation limit of calc mode `mode` (3 GPU device, otherwise
    // CPU device) from its device. 0, or -1 as unsigned when the device cannot
    // be asked or is too old; the limit stays 0 unless the result is 0.
    unsigned setMaxMemAllocSize(unsigned mode);

    // The device-independent half of setMaxMemAllocSize: limit 0 and result 0
    // for a device without availability or compiler, limit 0 and result -1 for
    // an OpenCL 1.0 device, else limit = max allocation - 131,072 and result 0.
    static unsigned applyDeviceAllocationLimit(unsigned mode, const OpenCLDeviceFacts &facts);

    // False for a null text and for a version text beginning "OpenCL 1.0".
    static bool isSupportedDeviceVersion(const char *version);

    // Sets up context, queue and program of calc mode `mode`. 0, or -1 when
    // the mode has no allocation limit (setMaxMemAllocSize first) or any step
    // fails, a failed program build included, on either device type.
    int init(unsigned mode);

    // Whether calc mode `mode` has a context, queue and program.
    bool isDeviceReady(unsigned mode) const;

    // Sets the engine's pixels per kernel pack and reports it.
    void calcPixelPerKernelPack();

    // kernel.ini keeps the force-CPU flags between starts. false when the
    // file is missing or unreadable, or when its start counter says the
    // speeds are due to be measured again (every twentieth start).
    bool kernelSpeedFromSettings();
    // Writes the fifteen force-CPU flags, the start counter first.
    void kernelSpeedToSettings();

    // Times the device-capable kernels on the CPU and on the device and sets
    // their force-CPU flags. Without a device set up the flags stay as they are.
    void compareKernelSpeeds();

    // Times one kernel on the CPU and on the device; true when the CPU is to
    // be used. Leaves the timing lines switched on.
    bool checkKernelSpeed(const char *name, int width, int height, const uint16_t *src, uint16_t *dst,
                          int srcItemSize, int dstItemSize, MP_Params *p, bool upload, bool readBack,
                          double copyTime);

    // The decision of checkKernelSpeed: the CPU wins when
    // (cpuTime + copyTime) / deviceTime < 0.98; a ratio that is not a number
    // keeps the device.
    static bool cpuIsFaster(double cpuTime, double deviceTime, double copyTime);

    // Reports an entry point: "SUCCESS"/"ERROR checkFuncPtr: name pointer".
    bool checkFuncPtr(const void *function, const char *name);

    // True for code 0; otherwise reports "ERROR checkBuildErr: name (code)"
    // and, on the next line, the program's build log for the device.
    bool checkBuildErr(int code, const char *name, cl_device_id device, cl_program program);

    // Enqueues `rows` rows from buffer row firstRow of a kernel whose
    // arguments are bound, in passes of at most pixelLimit pixels: rows of
    // whole work groups, then the columns that do not fill a work group as one
    // narrower strip. Finishes the queue after every pass. 0, or -6 when a
    // device query, an enqueue or a finish fails or not one row fits a pass.
    // A pending cancel returns 0 before the first pass and stops the passes.
    int partitionLineKernel(cl_kernel kernel, unsigned firstRow, unsigned width, unsigned rows, unsigned pixelLimit,
                            cl_command_queue queue, int category, float progressStart, float progressDelta);

    // The start-up's whole OpenCL set-up: loads the library, takes the GPU
    // device as calc mode 3 or else the CPU device as calc mode 2 (the other
    // mode's allocation limit 0), builds the program, lets the engine choose
    // per call (force mode 0), takes the kernel speeds from kernel.ini or
    // measures them, and sets the pixels per kernel pack. Returns the calc
    // mode set up; 0 when any step failed, which leaves both OpenCL limits 0
    // and the engine forced to the CPU.
    int setupOpenCL();

    // Runs one small kernel of the program on the device set up and compares
    // it with the CPU road; true when they agree. The check program's test.
    bool checkDeviceKernel();

    // Text appended to the kernel source by init; for tests that need a
    // kernel of their own or a source that does not build. Empty by default.
    static void setExtraKernelSource(const QByteArray &source);

    // The text init hands to the compiler: the 49 #define lines, the kernel
    // source of the program's resources and the extra text. Empty source
    // when the resource cannot be read (reported under "MP_calc.cl").
    QByteArray kernelProgramText();

    // Whether the program of a device set up holds a kernel of that name.
    bool hasDeviceKernel(const char *name);

    // Whether picture buffers are allocated on a device, and whether the
    // current picture of a chain lives there (not yet read back).
    bool hasPictureBuffers() const;
    bool hasDevicePicture() const;

    // Reads a picture a chain left on the device back into the destination
    // of the call that computed it, and frees the picture buffers. Callers
    // that stop a chain early call it; the engine calls it before any run
    // that takes its input from the host.
    void finishDeviceChain();

    // Folder of kernel.ini, by default "Acutix Pro" in the home folder.
    void setSettingsFolder(const QString &folder);
    QString settingsFolder() const;
    QString kernelSettingsPath() const;

private:
    OpenCLManager();
    ~OpenCLManager();

    // The whole picture at once; the record is complete.
    int executeKernelFull(const char *name, unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                          unsigned srcItemSize, unsigned dstItemSize, MP_Params *p, int category,
                          float progressStart, float progressDelta, bool upload, bool readBack);

    // Requests the calc mode for a run that needs deviceBytes of one device
    // allocation.
    void chooseCalcMode(const char *name, unsigned width, unsigned height, double deviceBytes);

    // The CPU dispatcher over the whole picture, after calc mode 1 and the
    // record's radius fields are set for it.
    int executeOnCpu(const char *name, unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                     unsigned srcItemSize, unsigned dstItemSize, MP_Params *p, int category,
                     float progressStart, float progressDelta);

    // ---- Device road --------------------------------------------------------
    // Every step that calls OpenCL. Each reports the device unavailable (and
    // the caller takes the CPU road) while no device of the mode is set up;
    // any other failure leads to the CPU road as well.

    static constexpr int DeviceUnavailable = -1;

    // Entry points bound by LoadOpenCL_DLL.
    bool deviceEntryPointsBound() const;
    // setMaxMemAllocSize: platform and device queries of the mode's device.
    int deviceQueryAllocationFacts(unsigned mode, OpenCLDeviceFacts *facts);
    // init: context, queue and program of the mode. -1 when any step fails;
    // a program that does not build fails the mode on either device type,
    // since every kernel creation would fail after it.
    int deviceInit(unsigned mode);
    // The whole picture on the device of the current calc mode, with the
    // picture buffers kept between chained calls.
    int deviceRunFull(const char *name, unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                      unsigned srcItemSize, unsigned dstItemSize, MP_Params *p, int category, float progressStart,
                      float progressDelta, bool upload, bool readBack);
    // The picture in stripes (stripeAt) on the device of the current calc mode.
    int deviceRunStripes(const char *name, unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                         unsigned srcItemSize, unsigned dstItemSize, MP_Params *p, unsigned radius, int category,
                         float progressStart, float progressDelta);
    // Releases the picture buffers a chain keeps on the device.
    void deviceReleasePictureBuffers();
    // Releases programs, queues and contexts.
    void deviceRelease();

    // The context, queue, program and device of a calc mode.
    struct DeviceHandles
    {
        cl_context context = nullptr;
        cl_command_queue queue = nullptr;
        cl_program program = nullptr;
        cl_device_id device = nullptr;
    };
    DeviceHandles deviceHandles(unsigned mode) const;
    // Chooses the platform and device of the mode's device type: the first
    // device of the first platform that has one. false when none answers.
    bool deviceSelect(unsigned mode);
    // Makes sure the picture buffer `index` exists in `context` with at
    // least `bytes`; 0, -1 when the device has no room, else -6.
    int deviceEnsurePictureBuffer(int index, cl_context context, size_t bytes);
    // Reads the chain's device picture into the given host picture.
    bool deviceReadPicture(uint16_t *destination);

    static OpenCLManager *m_pInstance;

    cl_int err = 0;
    cl_context cpu_context = nullptr;
    cl_command_queue cpu_queue = nullptr;
    cl_program cpu_program = nullptr;
    cl_context gpu_context = nullptr;
    cl_command_queue gpu_queue = nullptr;
    cl_program gpu_program = nullptr;
    cl_mem image_buffer[2] = {nullptr, nullptr};
    int input_index = 0;
    int output_index = 1;
    QVarLengthArray<cl_event, 256> write_event_list;
    std::vector<cl_event> kernel_event_list;

    QString m_settingsFolder;

    // The platform and device chosen for calc modes 2 and 3 (index = mode).
    cl_platform_id m_platform[4] = {};
    cl_device_id m_device[4] = {};

    // Size and context of the kept picture buffers.
    size_t m_bufferBytes[2] = {0, 0};
    cl_context m_bufferContext = nullptr;

    // Where the current picture of a chain lives: after a call without
    // read-back it is the output buffer of the device, not yet in the host
    // destination of that call.
    struct DevicePicture
    {
        bool valid = false;
        unsigned mode = 0;
        unsigned width = 0;
        unsigned height = 0;
        unsigned itemSize = 0;
        uint16_t *hostDestination = nullptr;
    };
    DevicePicture m_picture;

    // Start of the running init, for its timing lines.
    double m_initStart = 0.0;

    // The OpenCL library. Destroying the handle does not unload the library:
    // the bound entry points stay valid until the process ends.
    QLibrary m_openclLibrary;
};
