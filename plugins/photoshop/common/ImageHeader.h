#pragma once
// Colour models of the converters and the header of an exchange image file.

#include <cstdint>
#include <string>

namespace acutix::photoshop {
enum EInputMode : int
{
    EINPUT_NONE = 0,
    EINPUT_RGB8 = 1,
    EINPUT_RGB16 = 2,
    EINPUT_RGB32 = 3,
    EINPUT_GRAY8 = 4,
    EINPUT_GRAY16 = 5,
    EINPUT_GRAY32 = 6,
};

struct SImageHeader
{
    std::string magic;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t maxValue = 0;
};

// The colour model and depth of a host document: colour for an RGB mode
// with at least 3 planes, grey for a greyscale mode with at least 1, of 8,
// 16 or 32 bits; EINPUT_NONE for anything else.
EInputMode InputModeOf(std::int16_t imageMode, std::int16_t planes, std::int16_t depth);

// Planes of a mode: 3 for colour, 1 for grey, 0 for an unknown mode;
// EError for EINPUT_NONE.
std::uint32_t GetPlaneCount(EInputMode mode);

// The header a file of the mode has ("P6" with 255 or 65535, "PF" with -1);
// the size pair is (height, width).
SImageHeader MakeImageHeader(EInputMode mode, std::int32_t iHeight, std::int32_t iWidth);
} // namespace acutix::photoshop
