#pragma once
// Moving one chunk into and out of a converter's fixed buffer; the checks of
// both converter families.

#include "plugins/photoshop/common/Error.h"

#include <cstdint>
#include <cstring>

namespace acutix::photoshop {
// Copies uPixels pixels of uPixelSize bytes from the source; EError on a null
// source, 0 bytes or pixels, or more pixels than uMaxPixels (0 while the
// converter is not valid); false when they do not fit or the source is short.
inline bool CopyChunkIn(void *pBuffer, std::uint32_t uCapacity, std::uint32_t uPixelSize, std::uint32_t uMaxPixels,
                        const void *pData, std::uint32_t uBytes, std::uint32_t uPixels)
{
    Require(pData != nullptr && uBytes != 0 && uPixels != 0 && uMaxPixels != 0 && uPixels <= uMaxPixels);
    const std::uint32_t uNeeded = uPixels * uPixelSize;
    if (uNeeded > uCapacity || uBytes < uNeeded)
        return false;
    std::memcpy(pBuffer, pData, uNeeded);
    return true;
}

// Hands out the buffer with the bytes of uPixels pixels; the same checks.
inline bool HandChunkOut(const void *pBuffer, std::uint32_t uCapacity, std::uint32_t uPixelSize,
                         std::uint32_t uMaxPixels, const void **ppData, std::uint32_t *puBytes, std::uint32_t uPixels)
{
    Require(ppData != nullptr && puBytes != nullptr && uPixels != 0 && uMaxPixels != 0 && uPixels <= uMaxPixels);
    const std::uint32_t uSize = uPixels * uPixelSize;
    if (uSize > uCapacity)
        return false;
    *ppData = pBuffer;
    *puBytes = uSize;
    return true;
}
} // namespace acutix::photoshop
