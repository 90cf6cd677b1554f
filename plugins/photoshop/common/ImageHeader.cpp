/*
 * Reduces the host's image mode, plane count and depth to one converter mode, and derives the
 * plane count and the file header from such a mode. The arithmetic and the range tests depend on
 * the numeric order of EInputMode, so renumbering it would break them.
 */
#include "plugins/photoshop/common/ImageHeader.h"

#include "plugins/photoshop/common/Error.h"
#include "plugins/photoshop/host/HostInterface.h"

namespace acutix::photoshop {
EInputMode InputModeOf(std::int16_t imageMode, std::int16_t planes, std::int16_t depth)
{
    const bool bColour = (imageMode == kModeRGB8 || imageMode == kModeRGB16 || imageMode == kModeRGB32) && planes >= 3;
    const bool bGrey = (imageMode == kModeGray8 || imageMode == kModeGray16 || imageMode == kModeGray32) && planes >= 1;
    // The base is the value before the first mode of its group: grey with 16 bits gives 3 + 2 = 5,
    // EINPUT_GRAY16. Depth alone picks the member, whatever depth the image mode names.
    const int iBase = bColour ? 0 : (bGrey ? 3 : -1);
    if (iBase < 0)
        return EINPUT_NONE;
    switch (depth) {
    case 8:
        return static_cast<EInputMode>(iBase + 1);
    case 16:
        return static_cast<EInputMode>(iBase + 2);
    case 32:
        return static_cast<EInputMode>(iBase + 3);
    default:
        return EINPUT_NONE;
    }
}

std::uint32_t GetPlaneCount(EInputMode mode)
{
    Require(mode != EINPUT_NONE);
    if (mode >= EINPUT_RGB8 && mode <= EINPUT_RGB32)
        return 3;
    if (mode >= EINPUT_GRAY8 && mode <= EINPUT_GRAY32)
        return 1;
    return 0;
}

SImageHeader MakeImageHeader(EInputMode mode, std::int32_t iHeight, std::int32_t iWidth)
{
    SImageHeader header;
    header.width = iWidth;
    header.height = iHeight;
    switch (mode) {
    case EINPUT_RGB8:
    case EINPUT_GRAY8:
        header.magic = "P6";
        header.maxValue = 255;
        break;
    case EINPUT_RGB16:
    case EINPUT_GRAY16:
        header.magic = "P6";
        header.maxValue = 65535;
        break;
    case EINPUT_RGB32:
    case EINPUT_GRAY32:
        header.magic = "PF";
        header.maxValue = -1;
        break;
    // An unlisted mode keeps an empty magic and a maximum of 0, with the size still set.
    default:
        break;
    }
    return header;
}
} // namespace acutix::photoshop
