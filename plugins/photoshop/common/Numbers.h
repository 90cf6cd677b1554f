#pragma once
// Sample mappings shared by the converters.

#include <cmath>
#include <cstdint>

namespace acutix::photoshop::_hlp {
// 0..255 to 0..65535.
inline std::uint16_t MapTo16Bit(std::uint8_t value)
{
    return static_cast<std::uint16_t>(value * 257);
}

// 0.0..1.0 to 0..65535, cut toward zero; outside values are limited, and a
// value that is not a number gives 0.
inline std::uint16_t MapTo16Bit(float value)
{
    if (std::isnan(value))
        return 0;
    const float limited = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    return static_cast<std::uint16_t>(limited * 65535.0f);
}

inline std::uint16_t EndianSwap(std::uint16_t value)
{
    return static_cast<std::uint16_t>((value >> 8) | (value << 8));
}
} // namespace acutix::photoshop::_hlp
