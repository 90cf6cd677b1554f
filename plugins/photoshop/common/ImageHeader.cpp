#include "plugins/photoshop/common/ImageHeader.h"

#include "plugins/photoshop/common/Error.h"

namespace acutix::photoshop
{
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
    switch (mode)
    {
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
    default:
        break;
    }
    return header;
}
} // namespace acutix::photoshop
