#include "engine/core/MP_calccl_dispatch.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calccl_registry.h"
#include "engine/core/kernelthreads.h"

#include <cstdio>
#include <cstring>

namespace {

MP_KernelEntry s_entries[MP_KERNEL_COUNT] = {};

} // namespace

bool MP_RegisterKernel(const char *name, MP_KernelEntry entry)
{
    const int index = MP_FindKernelIndex(name);
    if (index < 0 || std::strcmp(MP_GetKernelTableName(index), name) != 0)
        return false;
    s_entries[index] = entry;
    return true;
}

MP_KernelEntry MP_GetKernelEntry(int index)
{
    return index >= 0 && index < MP_KERNEL_COUNT ? s_entries[index] : nullptr;
}

bool MP_IsKernelAvailable(const char *name)
{
    for (int i = 0; i < MP_KERNEL_COUNT; ++i)
        if (s_entries[i] && MP_KernelNameMatches(name, MP_GetKernelTableName(i)))
            return true;
    return false;
}

int MP_UI_executeKernel(const char *name, unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                        unsigned srcItemSize, unsigned dstItemSize, MP_Params *p, int category,
                        float progressStart, float progressDelta)
{
    CEngineLocker lock;
    _category = category;
    _progressstart = progressStart;
    _progressdelta = progressDelta;
    // Every operator reads its record: a call without one is refused like a
    // call without pictures.
    if (!src || !dst || !p)
        return -2;

    int result = 0;
    bool ran = false;
    for (int i = 0; i < MP_KERNEL_COUNT; ++i) {
        if (!s_entries[i] || !MP_KernelNameMatches(name, MP_GetKernelTableName(i)))
            continue;
        result = s_entries[i](width, height, src, dst, srcItemSize, dstItemSize, p);
        ran = true;
    }
    if (!ran && MP_UI_GetShowExecuteKernelOutput())
        std::printf("MP_UI_executeKernel: no operator for \"%.255s\"\n", name ? name : "");
    // Operators drop their tasks while a cancel is pending and return as if
    // done; the caller must not take what they left for a result.
    if (ran && result == 0 && MP_UI_GetIsCalculatingCancelRequest())
        return MP_RESULT_CANCELLED;
    return result;
}
