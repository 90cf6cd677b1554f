/*
 * Turns chunks of interleaved host samples into three-plane file samples. A caller goes through
 * Create, GetMaxPixel, SetData, ConvertData and GetData in this order, with one pixel count for
 * the last three. Create fixes the format, the plane count and the chunk limit the later steps
 * rely on. ConvertData works only from the input array to the output array, so a chunk must be
 * copied in before it and fetched after it. After Destroy, GetMaxPixel and ConvertData throw until
 * the next Create.
 */
#pragma once
// The export module's converters: one chunk of host pixels (any number of
// planes per pixel, transparency included) to three-channel file samples,
// in buffers of 30,000 elements inside the object. Colour takes a pixel's
// first three samples, grey its first one into all three.

#include "plugins/photoshop/common/Chunk.h"
#include "plugins/photoshop/common/Error.h"
#include "plugins/photoshop/common/Numbers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>

namespace acutix::photoshop::_exp {
enum EInputFormat : int
{
    EINPUTFORMAT_NONE = 0,
    EINPUTFORMAT_COLOUR = 1,
    EINPUTFORMAT_GREY = 2,
};

class IConvertBuffer
{
public:
    virtual ~IConvertBuffer() = default;
    virtual bool Create(EInputFormat format, std::uint32_t uPlanes) = 0;
    virtual void Destroy() = 0;
    virtual std::uint32_t GetMaxPixel() const = 0;
    virtual bool SetData(const void *pData, std::uint32_t uBytes, std::uint32_t uPixels) = 0;
    virtual bool ConvertData(std::uint32_t uPixels) = 0;
    virtual bool GetData(const void **ppData, std::uint32_t *puBytes, std::uint32_t uPixels) = 0;
};

// The mapping of one host sample to one file sample.
template <typename TOut, typename TIn>
inline TOut ExportSample(TIn x)
{
    // Integer samples are mapped to 16 bits and then byte-swapped; the order matters, as the
    // mapping needs the native value. 16-bit host samples are scaled by 32768 first, so 16384
    // enters the mapping as 0.5. Floats pass unchanged.
    if constexpr (std::is_same_v<TIn, std::uint8_t>)
        return _hlp::EndianSwap(_hlp::MapTo16Bit(x));
    else if constexpr (std::is_same_v<TIn, std::uint16_t>)
        return _hlp::EndianSwap(_hlp::MapTo16Bit(static_cast<float>(x) / 32768.0f));
    else
        return x;
}

template <typename TOut, typename TIn>
class CConvertBuffer final : public IConvertBuffer
{
public:
    static constexpr std::uint32_t kElements = 30000;
    static constexpr std::uint32_t kMaxPixelsPerChunk = 10000;
    static constexpr std::uint32_t kOutputPlanes = 3;

    CConvertBuffer() { Reset(); }
    ~CConvertBuffer() override { Destroy(); }

    bool Create(EInputFormat format, std::uint32_t uPlanes) override
    {
        // Throws before the reset, so a bad argument leaves an earlier set-up as it was.
        Require(format != EINPUTFORMAT_NONE && uPlanes != 0);
        Reset();
        m_format = format;
        m_uPlanes = uPlanes;
        // The wider of input and output pixel sets the limit: 4 planes give 30000 / 4 = 7500
        // pixels, while 1 plane gives 10000 because the output still needs three samples each.
        // Above 30000 planes the limit is 0 and Create returns false.
        m_uMaxPixels = std::min(kElements / std::max(uPlanes, kOutputPlanes), kMaxPixelsPerChunk);
        m_uInputPixelSize = uPlanes * sizeof(TIn);
        m_uOutputPixelSize = kOutputPlanes * sizeof(TOut);
        m_uInputCapacity = kElements * sizeof(TIn);
        m_uOutputCapacity = kElements * sizeof(TOut);
        return IsValid();
    }
    void Destroy() override { Reset(); }

    std::uint32_t GetMaxPixel() const override
    {
        Require(IsValid());
        return m_uMaxPixels;
    }

    bool SetData(const void *pData, std::uint32_t uBytes, std::uint32_t uPixels) override
    {
        // Without a valid set-up the limit handed on is 0 pixels.
        return CopyChunkIn(m_input, m_uInputCapacity, m_uInputPixelSize, IsValid() ? m_uMaxPixels : 0, pData, uBytes,
                           uPixels);
    }

    bool ConvertData(std::uint32_t uPixels) override
    {
        Require(uPixels != 0 && IsValid() && uPixels <= m_uMaxPixels);
        // Create refuses only EINPUTFORMAT_NONE, so another unknown format value gets as far as
        // here.
        if (m_format != EINPUTFORMAT_COLOUR && m_format != EINPUTFORMAT_GREY)
            return false;
        for (std::uint32_t i = 0; i < uPixels; ++i) {
            // Input and output advance by different strides: with 4 planes, colour pixel 2 reads
            // samples 8 to 10 and writes 6 to 8.
            const std::uint32_t uOut = i * kOutputPlanes;
            const std::uint32_t uIn = i * m_uPlanes;
            // Leaves room for the two samples that follow uOut.
            Require(uOut <= kElements - kOutputPlanes);
            if (m_format == EINPUTFORMAT_COLOUR) {
                Require(uIn <= kElements - kOutputPlanes);
                for (std::uint32_t c = 0; c < kOutputPlanes; ++c)
                    m_output[uOut + c] = ExportSample<TOut>(m_input[uIn + c]);
            } else {
                Require(uIn < kElements);
                const TOut value = ExportSample<TOut>(m_input[uIn]);
                for (std::uint32_t c = 0; c < kOutputPlanes; ++c)
                    m_output[uOut + c] = value;
            }
        }
        return true;
    }

    bool GetData(const void **ppData, std::uint32_t *puBytes, std::uint32_t uPixels) override
    {
        return HandChunkOut(m_output, m_uOutputCapacity, m_uOutputPixelSize, IsValid() ? m_uMaxPixels : 0, ppData,
                            puBytes, uPixels);
    }

    bool IsValid() const
    {
        return m_uPlanes > 0 && m_uMaxPixels > 0 && m_uInputPixelSize > 0 && m_uOutputPixelSize > 0 &&
               m_uInputCapacity > 0 && m_uOutputCapacity > 0 && m_format != EINPUTFORMAT_NONE;
    }

private:
    // The constructor depends on this for its first defined values, as the members have no
    // initialisers.
    void Reset()
    {
        m_format = EINPUTFORMAT_NONE;
        m_uPlanes = m_uMaxPixels = m_uInputPixelSize = m_uOutputPixelSize = 0;
        m_uInputCapacity = m_uOutputCapacity = 0;
        std::fill(std::begin(m_input), std::end(m_input), TIn{});
        std::fill(std::begin(m_output), std::end(m_output), TOut{});
    }

    EInputFormat m_format;
    std::uint32_t m_uPlanes, m_uMaxPixels, m_uInputPixelSize, m_uOutputPixelSize;
    std::uint32_t m_uInputCapacity, m_uOutputCapacity;
    // With float on both sides the two arrays take 240,000 bytes, which matters for where the
    // object is placed.
    TIn m_input[kElements];
    TOut m_output[kElements];
};
} // namespace acutix::photoshop::_exp
