/*
 * Runs image kernels through the engine's OpenCL manager, either with the device allowed or with
 * the CPU forced, and measures how far two 16-bit pictures differ. The first call of SetUp builds
 * the program with the extra test kernels and keeps the outcome for the rest of the process. Runs
 * share the manager, the force mode, the memory limits and the table of OpenCL entry points, so a
 * CDeviceStateGuard held over a test saves these settings and puts them back. Pictures are rows of
 * pixels with three uint16_t channels each.
 */
#include "tests/engine/device/devicetest.h"

#include "engine/core/MP_calc.h"
#include "engine/core/MP_calc_utils.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

namespace devicetest {

// The row used by the pattern and geometry kernels includes y_offset, so a picture computed in
// several horizontal parts gives the same values as one computed whole. The pattern's third
// channel reads the source, which makes its result depend on the input too. Additions wrap at 16
// bits: a source value of 65535 becomes 0.
const char kTestKernels[] = R"CL(
__kernel void MP_calcPixelTestPattern(const int width, const int height, __global const ushort *src,
                                      __global ushort *dst, __global const struct Params *p)
{
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    const int row = p->y_offset + y;
    const size_t i = ((size_t)y * width + x) * 3;
    dst[i] = (ushort)(x * 7 + row * 13);
    dst[i + 1] = (ushort)(x ^ (row << 3));
    dst[i + 2] = (ushort)(src[i + 2] + 1);
}

__kernel void MP_calcPixelTestIncrement(const int width, const int height, __global const ushort *src,
                                        __global ushort *dst, __global const struct Params *p)
{
    const size_t i = ((size_t)get_global_id(1) * width + get_global_id(0)) * 3;
    dst[i] = (ushort)(src[i] + 1);
    dst[i + 1] = (ushort)(src[i + 1] + 1);
    dst[i + 2] = (ushort)(src[i + 2] + 1);
}
// Helper probes: each pixel's float result as its bit pattern in the first
// two channels (low half, high half), the third channel 0.
void MP_clTestStoreFloat(__global ushort *dst, size_t i, float v)
{
    const uint bits = as_uint(v);
    dst[i] = (ushort)(bits & 0xFFFFu);
    dst[i + 1] = (ushort)(bits >> 16);
    dst[i + 2] = 0;
}

// Layer method p[0][0], opacity p[0][1], channel p[0][2] of the source pixel
// over the mirrored pixel of the same row.
__kernel void MP_calcPixelTestLayer(const int width, const int height, __global const ushort *src,
                                    __global ushort *dst, __global const struct Params *p)
{
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    const size_t n = (size_t)y * width + x;
    const float3 a = MP_clLoadPixel(src, n);
    const float3 b = MP_clLoadPixel(src, (size_t)y * width + (width - 1 - x));
    const float3 r = MP_clLayerMethodOpacity((int)p->p[0][0], a, b, p->p[0][1]);
    const int ch = (int)p->p[0][2];
    MP_clTestStoreFloat(dst, n * 3, ch == 0 ? r.x : (ch == 1 ? r.y : r.z));
}

// Region-shape weight of the raw row 0, considering p[1][0] sets.
__kernel void MP_calcPixelTestGeometry(const int width, const int height, __global const ushort *src,
                                       __global ushort *dst, __global const struct Params *p)
{
    const int x = get_global_id(0);
    const int y = get_global_id(1);
    const size_t n = (size_t)y * width + x;
    MP_clTestStoreFloat(dst, n * 3,
                        MP_clGeometryOpacitySets(x, p->y_offset + y, p->width, p->height, 0, (int)p->p[1][0], p));
}

// The record's curve at p[1][0] + n * p[1][1] for pixel number n.
__kernel void MP_calcPixelTestCurve(const int width, const int height, __global const ushort *src,
                                    __global ushort *dst, __global const struct Params *p)
{
#pragma OPENCL FP_CONTRACT OFF
    const size_t n = (size_t)get_global_id(1) * width + get_global_id(0);
    MP_clTestStoreFloat(dst, n * 3, MP_clCurve(p->p[1][0] + (float)n * p->p[1][1], p));
}

// The black and white point kernel under a name outside the registry, which
// keeps that operator on the CPU road.
__kernel void MP_calcPixelTestbwpoint(const int width, const int height, __global const ushort *src,
                                      __global ushort *dst, __global const struct Params *p)
{
    MP_calcPixelbwpoint(width, height, src, dst, p);
}
)CL";

// Repeats the kernel's arithmetic for the first two channels on the host, so the two must change
// together. row is the row in the whole picture, y_offset included.
uint16_t PatternValue(unsigned x, unsigned row, int channel)
{
    // The cast keeps the low 16 bits, as the kernel's ushort cast does: x = 10000 in row 0 gives
    // 70000 - 65536 = 4464.
    if (channel == 0)
        return static_cast<uint16_t>(x * 7 + row * 13);
    // For x = 5 and row = 2 this is 5 ^ 16 = 21.
    return static_cast<uint16_t>(x ^ (row << 3));
}

// Only the common length is compared, while channels takes the size of a, so callers should pass
// pictures of equal size. The counters are cumulative: {10, 20, 30} against {10, 21, 33} gives
// largest 3, differing 2, beyondOne 1 and beyondTwo 1.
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

std::vector<uint16_t> PhotoLikePicture(unsigned width, unsigned height, unsigned seed)
{
    // The standard fixes this generator's sequence for a seed but not the algorithm of
    // normal_distribution, so another standard library may give a slightly different picture for
    // the same seed.
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 262.0);
    std::vector<uint16_t> picture(static_cast<size_t>(width) * height * 3);
    const double w = std::max(1u, width), h = std::max(1u, height);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x) {
            // u and v run from 0 to just below 1, so the scene scales with the picture, whereas
            // the texture below uses x and y directly and keeps its period in pixels.
            const double u = x / w, v = y / h;
            // Sky above, a darker hill with a bright house below.
            const bool ground = v > 0.55 + 0.1 * std::sin(6.0 * u);
            // The house overlaps the ground and is tested first, so it wins there and its border
            // makes the hard edges.
            const bool house = u > 0.6 && u < 0.8 && v > 0.45 && v < 0.75;
            const double texture =
                2500.0 * std::sin(1.3 * x) * std::cos(0.9 * y) + 1200.0 * std::sin(0.31 * x + 0.2 * y);
            for (int c = 0; c < 3; ++c) {
                double value;
                if (house)
                    value = 52000.0 - 4000.0 * c + 0.3 * texture;
                else if (ground)
                    value = 14000.0 + 6000.0 * c * (1.0 - v) + 8000.0 * u + texture;
                else
                    value = 30000.0 + 9000.0 * c + 14000.0 * (1.0 - v) - 6000.0 * u;
                // One draw per channel, in row, column, channel order; another order would change
                // the picture for a given seed.
                value += noise(rng);
                // Clamping comes before the cast because converting a double outside the range of
                // uint16_t is undefined.
                picture[(static_cast<size_t>(y) * width + x) * 3 + c] =
                    static_cast<uint16_t>(std::clamp(value, 0.0, 65535.0));
            }
        }
    return picture;
}

namespace {

// The kernels of the source that the host switches off, copied with their
// guard lifted (the text between "#ifndef CL_DISABLE_Pixel<Op>" and its
// "#endif // CL_DISABLE_Pixel<Op>"), for the executable that compares them
// with the CPU road. Empty in the others.
QByteArray LiftedGuards()
{
#ifdef ACUTIX_DEVICE_LIFTED_GUARDS
    QFile file(QStringLiteral(":/kernels/MP_calc.cl"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray source = file.readAll();
    QByteArray lifted;
    for (const char *op : LiftedKernels()) {
        // The newline belongs to the marker, so a longer operator name with the same beginning
        // does not match, and the copied text starts on the line after the guard.
        const QByteArray open = QByteArray("#ifndef CL_DISABLE_Pixel") + op + "\n";
        const QByteArray close = QByteArray("#endif // CL_DISABLE_Pixel") + op;
        const qsizetype first = source.indexOf(open);
        // The search starts at the opening marker, and a missing opening gives -1 as well, so the
        // single test below covers both markers.
        const qsizetype last = first < 0 ? -1 : source.indexOf(close, first);
        if (last < 0)
            return {}; // a kernel without its block: the comparison then fails to find it
        // With first = 100, a marker of 30 bytes and last = 500, this copies 370 bytes from
        // position 130, leaving out both markers.
        lifted += "\n" + source.mid(first + open.size(), last - first - open.size());
    }
    return lifted;
#else
    return {};
#endif
}

// The program is built once per process; a source that does not build is
// tried first, so its report can be checked without a second good build.
SetUpRecord MakeSetUp()
{
    // deviceReady starts as false, so each early return below reports that there is no usable
    // device.
    SetUpRecord record;
    MP_UI_Init("", MP_UI_GetIdealThreadCount());
    OpenCLManager *manager = OpenCLManager::getInstance();
    if (!manager->LoadOpenCL_DLL())
        return record;
    if (manager->setMaxMemAllocSize(MP_CALCMODE_OPENCL_CPU) != 0
        || MP_UI_GetMaxMemAllocSize(MP_CALCMODE_OPENCL_CPU) <= 0.0)
        return record;

    OpenCLManager::setExtraKernelSource(QByteArray(kTestKernels) + "\n__kernel void broken( { this is not OpenCL }\n");
    // The capture encloses just the failing build, so the stored text is what that init printed.
    testing::internal::CaptureStdout();
    record.brokenInitResult = manager->init(MP_CALCMODE_OPENCL_CPU);
    record.brokenInitOutput = testing::internal::GetCapturedStdout();

    // The extra source has to be in place before init, which builds the program; here the broken
    // kernel is gone and the lifted ones, if any, are added.
    OpenCLManager::setExtraKernelSource(QByteArray(kTestKernels) + LiftedGuards());
    record.deviceReady = manager->init(MP_CALCMODE_OPENCL_CPU) == 0;
    MP_UI_SetMaxMemAllocSize(MP_CALCMODE_OPENCL_GPU, 0.0);
    MP_UI_SetCalcForceMode(MP_CALCMODE_NONE);
    return record;
}

} // namespace

const SetUpRecord &SetUp()
{
    // Initialised on the first call and kept until the process ends, so a failed set-up is not
    // tried again.
    static const SetUpRecord record = MakeSetUp();
    return record;
}

MP_Params MakeRecord(unsigned width, unsigned height)
{
    MP_Params p;
    // The fields below are set after the initialiser, so their values stand whatever it writes.
    MP_InitOperatorRecord(&p, 1.0f);
    p.lummin = 0.1f;
    p.lummax = 0.9f;
    p.width = static_cast<int>(width);
    p.height = static_cast<int>(height);
    return p;
}

int RunOnDevice(const char *name, unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                MP_Params *p, bool upload, bool readBack)
{
    // Set on every call, so that a force mode left by earlier code cannot keep the run off the
    // device.
    MP_UI_SetCalcForceMode(MP_CALCMODE_NONE);
    return OpenCLManager::getInstance()->executeKernel(name, width, height, src, dst, 6, 6, p, -1, 0.0f, 0.0f, upload,
                                                       readBack);
}

int RunOnCpu(const char *name, unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, MP_Params *p)
{
    // Afterwards the mode becomes MP_CALCMODE_NONE, not the value it had before, so a test that
    // needs another force mode must set it again after this call.
    MP_UI_SetCalcForceMode(MP_CALCMODE_CPU);
    const int result = OpenCLManager::getInstance()->executeKernel(name, width, height, src, dst, 6, 6, p, -1, 0.0f,
                                                                   0.0f, true, true);
    MP_UI_SetCalcForceMode(MP_CALCMODE_NONE);
    return result;
}

// The set-up comes first, so that the guard keeps the device's settings.
CDeviceStateGuard::CDeviceStateGuard()
    : m_setUp((SetUp(), true)), m_forceMode(MP_UI_GetCalcForceMode()), m_calcMode(MP_UI_GetCalcMode()),
      m_limit2(MP_UI_GetMaxMemAllocSize(MP_CALCMODE_OPENCL_CPU)),
      m_limit3(MP_UI_GetMaxMemAllocSize(MP_CALCMODE_OPENCL_GPU)), m_pack(MP_UI_GetPixelPerKernelPack()),
      m_cancel(MP_UI_GetIsCalculatingCancelRequest()), m_show(MP_UI_GetShowExecuteKernelOutput()),
      m_quality(MP_UI_GetCalculationQuality()), m_table(openclEntryPoints())
{
}

// m_setUp is the first member declared, so SetUp has finished before the constructor reads the
// other values; moving it down in the class would break that order.
CDeviceStateGuard::~CDeviceStateGuard()
{
    // The table goes back first, so that finishDeviceChain runs with the saved entry points and
    // not with ones a test has put in their place.
    openclEntryPoints() = m_table;
    OpenCLManager::getInstance()->finishDeviceChain();
    MP_UI_SetCalcForceMode(m_forceMode);
    MP_UI_SetCalcMode(m_calcMode);
    MP_UI_SetMaxMemAllocSize(MP_CALCMODE_OPENCL_CPU, m_limit2);
    MP_UI_SetMaxMemAllocSize(MP_CALCMODE_OPENCL_GPU, m_limit3);
    MP_UI_SetPixelPerKernelPack(m_pack);
    MP_UI_SetIsCalculatingCancelRequest(m_cancel);
    MP_UI_SetShowExecuteKernelOutput(m_show);
    MP_UI_SetCalculationQuality(m_quality);
}

} // namespace devicetest
