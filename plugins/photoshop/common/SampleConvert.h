#pragma once
// The per-sample mapping of each converter: the host's 16-bit samples run
// 0..32768, the file's 0..65535 stored most significant byte first; floats
// pass unchanged. Direction 0 is host to file, 1 file to host.

#include "plugins/photoshop/common/Numbers.h"

#include <cstdint>

namespace acutix::photoshop {
template <typename TOut, typename TIn, int Direction>
struct SampleConvert;

template <>
struct SampleConvert<std::uint16_t, std::uint8_t, 0>
{
    static std::uint16_t Convert(std::uint8_t x) { return _hlp::EndianSwap(_hlp::MapTo16Bit(x)); }
};

template <>
struct SampleConvert<std::uint16_t, std::uint16_t, 0>
{
    static std::uint16_t Convert(std::uint16_t x)
    {
        float f = static_cast<float>(x) * (65535.0f / 32768.0f);
        f = f < 0.0f ? 0.0f : (f > 65535.0f ? 65535.0f : f);
        return _hlp::EndianSwap(static_cast<std::uint16_t>(f));
    }
};

template <>
struct SampleConvert<float, float, 0>
{
    static float Convert(float x) { return x; }
};

template <>
struct SampleConvert<std::uint8_t, std::uint16_t, 1>
{
    static std::uint8_t Convert(std::uint16_t x) { return static_cast<std::uint8_t>(_hlp::EndianSwap(x) >> 8); }
};

template <>
struct SampleConvert<std::uint16_t, std::uint16_t, 1>
{
    static std::uint16_t Convert(std::uint16_t x)
    {
        float f = static_cast<float>(_hlp::EndianSwap(x)) * (32768.0f / 65535.0f);
        f = f < 0.0f ? 0.0f : (f > 32768.0f ? 32768.0f : f);
        return static_cast<std::uint16_t>(f);
    }
};

template <>
struct SampleConvert<float, float, 1>
{
    static float Convert(float x) { return x; }
};
} // namespace acutix::photoshop
