#include "engine/core/openclmanager.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_curves.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_registry.h"
#include "engine/core/kernelthreads.h"

#include <QtCore/QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Largest picture a device run may take: its bytes at 6 per pixel must stay
// within 32 bits, which is how the kernels index the picture.
constexpr uint64_t kMaxDevicePixels = 715827882; // floor(2^32 / 6)

// Point-of-interest shapes take the last four geometry sets.
constexpr int kPoiLeftSet = 31;
constexpr int kPoiRightSet = 30;
constexpr int kPoiTopSet = 29;
constexpr int kPoiBottomSet = 28;

const char *calcModeName(int mode)
{
    static const char *const kNames[] = {"none", "CPU", "OCL_CPU", "OCL_GPU"};
    return mode >= 0 && mode < 4 ? kNames[mode] : "none";
}

// Radius in rows after the quality multiplier, at least 1.
int scaledRadius(int kernelSize, float multiplier)
{
    return std::max(1, MP_TruncToInt(static_cast<float>(kernelSize) * multiplier));
}

// A call that does not run its operator still owes the caller a destination
// that holds the picture: copy src over when it is a different buffer.
void passPictureThrough(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                        unsigned dstItemSize)
{
    if (!src || !dst || src == dst)
        return;
    const size_t pixels = static_cast<size_t>(width) * height;
    if (srcItemSize == dstItemSize) {
        std::memcpy(dst, src, pixels * srcItemSize);
        return;
    }
    const size_t common = std::min(srcItemSize, dstItemSize);
    const auto *from = reinterpret_cast<const unsigned char *>(src);
    auto *to = reinterpret_cast<unsigned char *>(dst);
    for (size_t i = 0; i < pixels; ++i)
        std::memcpy(to + i * dstItemSize, from + i * srcItemSize, common);
}

} // namespace

// ---------------------------------------------------------------------------

int OpenCLManager::executeKernel(const char *name, unsigned width, unsigned height, const uint16_t *src,
                                 uint16_t *dst, unsigned srcItemSize, unsigned dstItemSize, MP_Params *p,
                                 int category, float progressStart, float progressDelta, bool upload,
                                 bool readBack)
{
    CEngineLocker lock;
    if (MP_UI_GetIsCalculatingCancelRequest())
        return MP_RESULT_CANCELLED;
    MP_UI_SetTime();
    // Operators may run other operators through this call, so the start time
    // and the name live on this call's stack.
    const double startTime = MP_UI_GetActualTime();

    char kernel[MP_KERNELNAME_BUFFER];
    if (!MP_CopyKernelName(kernel, name)) {
        std::printf("OpenCLManager::executeKernel: kernel name refused (null or longer than %d characters)\n",
                    MP_MAX_KERNELNAME_LENGTH);
        return 0;
    }
    if (!p) {
        std::printf("OpenCLManager::executeKernel: %s without a parameter record\n", kernel);
        return -2;
    }
    // A call with the upload flag starts a chain from the host picture; a
    // picture an earlier chain left on the device is no longer wanted.
    if (upload)
        m_picture.valid = false;
    if (!MP_UI_isKernelExecutionNeeded(kernel, p)) {
        if (!m_picture.valid) {
            passPictureThrough(width, height, src, dst, srcItemSize, dstItemSize);
        } else if (readBack) {
            // The chain ends here: its picture is still on the device.
            m_picture.hostDestination = dst;
            finishDeviceChain();
        }
        return 0;
    }

    // Region shapes: geometry_needed tells the kernels how many sets to read.
    p->geometry_needed = 0;
    const int geometryRow = MP_UI_getKernelGeometryIndex(kernel);
    if (geometryRow >= 0 && geometryRow < MP_MAX_PARAMETER) {
        int active = 0;
        float x = 0.0f, y = 0.0f, size = 0.0f;
        MP_UI_GetPOIData(&active, &x, &y, &size);
        if (MP_UI_GetPOIAllowMode() == 1 && active) {
            // Four subtracting shapes around the point leave the effect only
            // in a small region about it.
            const float r = 1.0f + 0.1f * (1.3f * size + 0.2f);
            const float d = r - 1.0f;
            if (MP_UI_GetPanoramaMode()) {
                // Bands that do not wrap around the picture's sides.
                const float t = x - d;
                if (t > 0.0f)
                    SetGeometryToParams(p, geometryRow, kPoiLeftSet, 2.0f, t * 1.001f * 0.5f, 1.0f, 1.0f, 1.0f,
                                        1.0f, t * 0.5f, y);
                const float u = x + d;
                if (u < 1.0f)
                    SetGeometryToParams(p, geometryRow, kPoiRightSet, 2.0f, (1.0f - u) * 1.001f * 0.5f, 1.0f,
                                        1.0f, 1.0f, 1.0f, 1.0f - (1.0f - u) * 0.5f, y);
            } else {
                SetGeometryToParams(p, geometryRow, kPoiLeftSet, 2.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, x - r, y);
                SetGeometryToParams(p, geometryRow, kPoiRightSet, 2.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, x + r, y);
            }
            SetGeometryToParams(p, geometryRow, kPoiTopSet, 2.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, x, y - r);
            SetGeometryToParams(p, geometryRow, kPoiBottomSet, 2.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, x, y + r);
        }
        const float *sets = p->p[geometryRow];
        for (int set = 0; set < MP_MAX_GEOMETRYSETS; ++set) {
            if (!(sets[8 * set] == 0.0f)) // a NaN direction counts as a shape
                p->geometry_needed = set + 1;
        }
    }

    const int splineRow = MP_UI_getKernelSplineIndex(kernel);
    if (splineRow >= 0 && splineRow < MP_MAX_PARAMETER) {
        const float *k = p->p[splineRow];
        MP_cubicSplineCoefficients(p, k[0], k[2], k[4], k[6], k[8], k[10], k[1], k[3], k[5], k[7], k[9], k[11]);
    }
    p->panoramamode = MP_UI_GetPanoramaMode();
    p->tmedgeprotectexp = MP_UI_GetTMEdgeProtectExponent();
    p->tmedgeprotectmul = MP_UI_GetTMEdgeProtectExponentSlider();
    p->width = static_cast<int>(width);
    p->height = static_cast<int>(height);
    p->y_offset = 0;

    const int kernelSize = std::max(1, MP_UI_getKernelSize(kernel, p));
    const double itemBytes = static_cast<double>(srcItemSize) + dstItemSize;
    chooseCalcMode(kernel, width, height,
                   itemBytes * width * (2.0 * kernelSize + MP_OPENCL_STRIPE_ROWS));

    p->unit_kernel_multiplier = getKernelMultiplier(kernel);
    p->anim_count = MP_UI_GetAnimCount();
    const float loopstepMultiplier = MP_UI_getSpecificKernelMultiplier(kernel) * MP_UI_GetKernelSampleRate() * 17.5f;
    p->gpu_loopstep_mulitplier = loopstepMultiplier;
    p->cpu_loopstep_mulitplier = loopstepMultiplier;
    const int radius = scaledRadius(kernelSize, p->unit_kernel_multiplier);
    setKernelSuperquadricTable(radius, p);

    // Stripes only for a picture too large for one device allocation and an
    // operator that does not need to see all of it.
    const int mode = MP_UI_GetCalcMode();
    const bool whole = static_cast<int64_t>(height) < static_cast<int64_t>(radius) + MP_OPENCL_STRIPE_ROWS
                    || MP_UI_checkKernelNeedFullSize(kernel)
                    || MP_UI_GetMaxMemAllocSize(mode) > itemBytes * width * height;
    bool striped = false;
    int result = 0;
    if (whole) {
        result = executeKernelFull(kernel, width, height, src, dst, srcItemSize, dstItemSize, p, category,
                                   progressStart, progressDelta, upload, readBack);
    } else if (mode == MP_CALCMODE_OPENCL_CPU || mode == MP_CALCMODE_OPENCL_GPU) {
        result = deviceRunStripes(kernel, width, height, src, dst, srcItemSize, dstItemSize, p,
                                  static_cast<unsigned>(radius), category, progressStart, progressDelta);
        striped = result == 0;
        if (!striped)
            result = executeOnCpu(kernel, width, height, src, dst, srcItemSize, dstItemSize, p, category,
                                  progressStart, progressDelta);
    } else {
        result = executeOnCpu(kernel, width, height, src, dst, srcItemSize, dstItemSize, p, category,
                              progressStart, progressDelta);
    }

    if (MP_UI_GetShowExecuteKernelOutput())
        std::printf("%11.4f ms %s/%s/%s(%d,%d),Err:%d\n", MP_UI_CalcTimeDifference(startTime), kernel,
                    calcModeName(MP_UI_GetCalcMode()), striped ? "zerlegt" : "komplett", radius,
                    MP_OPENCL_STRIPE_ROWS, result);
    return result;
}

int OpenCLManager::executeKernelFull(const char *name, unsigned width, unsigned height, const uint16_t *src,
                                     uint16_t *dst, unsigned srcItemSize, unsigned dstItemSize, MP_Params *p,
                                     int category, float progressStart, float progressDelta, bool upload,
                                     bool readBack)
{
    chooseCalcMode(name, width, height, (static_cast<double>(srcItemSize) + dstItemSize) * width * height);
    p->unit_kernel_multiplier = getKernelMultiplier(name);

    const int mode = MP_UI_GetCalcMode();
    if (mode == MP_CALCMODE_OPENCL_CPU || mode == MP_CALCMODE_OPENCL_GPU) {
        if (deviceRunFull(name, width, height, src, dst, srcItemSize, dstItemSize, p, category, progressStart,
                          progressDelta, upload, readBack) == 0)
            return 0;
    }
    return executeOnCpu(name, width, height, src, dst, srcItemSize, dstItemSize, p, category, progressStart,
                        progressDelta);
}

void OpenCLManager::chooseCalcMode(const char *name, unsigned width, unsigned height, double deviceBytes)
{
    MP_UI_SetCalcMode(MP_CALCMODE_CPU);
    const bool forcesCPU = MP_UI_checkKernelForcesCPU(name) != 0;
    if (static_cast<uint64_t>(width) * height <= kMaxDevicePixels && !forcesCPU) {
        // Both are tried; the GPU wins when it fits too.
        if (MP_UI_GetMaxMemAllocSize(MP_CALCMODE_OPENCL_CPU) > deviceBytes)
            MP_UI_SetCalcMode(MP_CALCMODE_OPENCL_CPU);
        if (MP_UI_GetMaxMemAllocSize(MP_CALCMODE_OPENCL_GPU) > deviceBytes)
            MP_UI_SetCalcMode(MP_CALCMODE_OPENCL_GPU);
    }
    const int forced = MP_UI_GetCalcForceMode();
    if (forced != 0 && !forcesCPU)
        MP_UI_SetCalcMode(forced);
}

int OpenCLManager::executeOnCpu(const char *name, unsigned width, unsigned height, const uint16_t *src,
                                uint16_t *dst, unsigned srcItemSize, unsigned dstItemSize, MP_Params *p,
                                int category, float progressStart, float progressDelta)
{
    // The CPU reads the host picture: a chain's picture still on the device
    // goes back to its host picture first.
    if (m_picture.valid)
        finishDeviceChain();
    MP_UI_SetCalcMode(MP_CALCMODE_CPU);
    p->unit_kernel_multiplier = getKernelMultiplier(name);
    setKernelSuperquadricTable(scaledRadius(MP_UI_getKernelSize(name, p), p->unit_kernel_multiplier), p);
    return MP_UI_executeKernel(name, width, height, src, dst, srcItemSize, dstItemSize, p, category, progressStart,
                               progressDelta);
}

// ---------------------------------------------------------------------------

void OpenCLManager::SetGeometryToParams(MP_Params *p, int row, int set, float v0, float v1, float v2, float v3,
                                        float v4, float v5, float v6, float v7)
{
    if (!p || row < 0 || row >= MP_MAX_PARAMETER || set < 0 || set >= MP_MAX_GEOMETRYSETS)
        return;
    float *values = &p->p[row][8 * set];
    values[0] = v0;
    values[1] = v1;
    values[2] = v2;
    values[3] = v3;
    values[4] = v4;
    values[5] = v5;
    values[6] = v6;
    values[7] = v7;
}

void OpenCLManager::setKernelSuperquadricTable(int radius, MP_Params *p)
{
    MP_setKernelSuperquadricTable(radius, p);
}

float OpenCLManager::getKernelMultiplier(const char *)
{
    return MP_UI_GetCalculationQuality();
}

bool OpenCLManager::checkErr(int code, const char *name)
{
    if (code == 0)
        return true;
    std::printf("ERROR checkErr: %s (%d)\n", name ? name : "", code);
    return false;
}

OpenCLStripe OpenCLManager::stripeAt(unsigned firstRow, unsigned height, unsigned radius, float progressStart,
                                     float progressDelta)
{
    // Each stripe brings the kernel's reach above and below it, cut at the
    // picture's edges. The progress ends at the stripe's real last row: a
    // value past the picture's end would run into the next operator's range.
    const uint64_t first = firstRow > radius ? firstRow - radius : 0;
    const uint64_t end = std::min<uint64_t>(static_cast<uint64_t>(firstRow) + MP_OPENCL_STRIPE_ROWS + radius, height);
    const uint64_t computedEnd = std::min<uint64_t>(static_cast<uint64_t>(firstRow) + MP_OPENCL_STRIPE_ROWS, height);

    OpenCLStripe stripe;
    stripe.firstUploadedRow = static_cast<unsigned>(first);
    stripe.uploadedRows = end > first ? static_cast<unsigned>(end - first) : 0;
    stripe.firstComputedBufferRow = static_cast<unsigned>(firstRow - first);
    stripe.computedRows = computedEnd > firstRow ? static_cast<unsigned>(computedEnd - firstRow) : 0;
    stripe.progress = height > 0 ? static_cast<float>(computedEnd) * progressDelta / static_cast<float>(height)
                                       + progressStart
                                 : progressStart + progressDelta;
    return stripe;
}
