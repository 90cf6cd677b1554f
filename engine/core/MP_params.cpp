/*
 * Zeroes the parameter record and handles kernel names, whose test and copy both rely on one
 * bounded length check.
 */
#include "engine/core/MP_params.h"

#include <cstring>

void MP_ClearParams(MP_Params *params)
{
    if (params)
        std::memset(static_cast<void *>(params), 0, sizeof(MP_Params));
}

int MP_KernelNameLength(const char *name)
{
    if (!name)
        return -1;
    // Without a terminator in the first 256 bytes this gives 256, which becomes -1.
    const size_t length = strnlen(name, MP_KERNELNAME_BUFFER);
    return length > MP_MAX_KERNELNAME_LENGTH ? -1 : static_cast<int>(length);
}

bool MP_IsKernelName(const char *name)
{
    const int length = MP_KernelNameLength(name);
    return length > MP_KERNELNAME_PREFIX_LENGTH
        && std::strncmp(name, MP_KERNELNAME_PREFIX, MP_KERNELNAME_PREFIX_LENGTH) == 0;
}

bool MP_CopyKernelName(char (&buffer)[MP_KERNELNAME_BUFFER], const char *name)
{
    const int length = MP_KernelNameLength(name);
    if (length < 0) {
        buffer[0] = '\0';
        return false;
    }
    // The extra byte is the terminator, so 255 characters fill the buffer exactly.
    std::memcpy(buffer, name, static_cast<size_t>(length) + 1);
    return true;
}
