/*
 * Changes the sample type and plane count of pixel chunks through two fixed arrays. IConvertBuffer
 * lets a caller drive a converter without knowing its sample types; CConvertBuffer does the work
 * for one pair of them. Create comes first, because it derives the limits and sizes the chunk
 * calls check against; then each chunk goes through SetData, ConvertData and GetData. The number
 * of loaded pixels isn't stored, so the caller passes the same count to all three. Destroy sets
 * the sizes back to 0, after which chunk calls throw until the next Create.
 */
#pragma once
// The filter's converters: one chunk of interleaved samples (at most one
// row's piece of 1,000 pixels) from one colour model and depth to another,
// in buffers inside the object. Misuse throws EError; a chunk that does not
// fit and an unsupported pair of models return false.

#include "plugins/photoshop/common/Chunk.h"
#include "plugins/photoshop/common/Error.h"
#include "plugins/photoshop/common/ImageHeader.h"
#include "plugins/photoshop/common/SampleConvert.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>

namespace acutix::photoshop::_flt {
class IConvertBuffer
{
public:
    virtual ~IConvertBuffer() = default;
    virtual bool Create() = 0;
    virtual void Destroy() = 0;
    virtual std::uint32_t GetMaxPixel() const = 0;
    virtual std::uint32_t GetInputPlanes() const = 0;
    virtual std::uint32_t GetOutputPlanes() const = 0;
    virtual bool SetData(const void *pData, std::uint32_t uBytes, std::uint32_t uPixels) = 0;
    virtual bool ConvertData(std::uint32_t uPixels) = 0;
    virtual bool GetData(const void **ppData, std::uint32_t *puBytes, std::uint32_t uPixels) = 0;
    // The size pair is (height, width).
    virtual SImageHeader GetInputHeader(std::int32_t iHeight, std::int32_t iWidth) const = 0;
    virtual SImageHeader GetOutputHeader(std::int32_t iHeight, std::int32_t iWidth) const = 0;
    virtual void *GetInputBuffer() = 0;
    virtual const void *GetInputBuffer() const = 0;
    virtual std::uint32_t GetInputBufferSize() const = 0;
    virtual std::uint32_t GetInputPixelSize() const = 0;
    virtual void *GetOutputBuffer() = 0;
    virtual const void *GetOutputBuffer() const = 0;
    virtual std::uint32_t GetOutputBufferSize() const = 0;
    virtual std::uint32_t GetOutputPixelSize() const = 0;
};

// The sample types and Direction are fixed at compile time, the formats at run time. The formats
// set the plane counts and the branch taken, TIn and TOut the bytes per sample, so whoever creates
// a converter must choose formats whose depth matches the types.
template <typename TOut, typename TIn, int Direction>
class CConvertBuffer final : public IConvertBuffer
{
public:
    static constexpr std::uint32_t kElements = 3000;
    static constexpr std::uint32_t kMaxPixelsPerChunk = 1000;

    CConvertBuffer(EInputMode outputFormat, EInputMode inputFormat)
        : m_outputFormat(outputFormat)
        , m_inputFormat(inputFormat)
    {
        // The numeric members have no initialisers, so this gives them their first values; the
        // object stays invalid until Create succeeds.
        Reset();
    }
    ~CConvertBuffer() override { Destroy(); }

    bool Create() override
    {
        Reset();
        m_uInputPlanes = GetPlaneCount(m_inputFormat);
        m_uOutputPlanes = GetPlaneCount(m_outputFormat);
        // Returning here leaves the sizes at 0 from Reset, so IsValid stays false for a format
        // without planes.
        if (m_uInputPlanes == 0 || m_uOutputPlanes == 0)
            return false;
        m_fReciprocal = 1.0f / static_cast<float>(m_uInputPlanes);
        // The larger plane count decides, so that a chunk fits both arrays: 3 planes give 3000 / 3
        // = 1000 pixels, 4 would give 750, and 1 gives 3000, cut to 1000.
        m_uMaxPixels = std::min(kElements / std::max(m_uInputPlanes, m_uOutputPlanes), kMaxPixelsPerChunk);
        if (m_uMaxPixels == 0)
            return false;
        m_uInputPixelSize = m_uInputPlanes * sizeof(TIn);
        m_uOutputPixelSize = m_uOutputPlanes * sizeof(TOut);
        // Capacities are the bytes a full chunk uses, not the array's size: 1000 pixels of one
        // 2-byte plane make 2000 bytes, though the array has 6000.
        m_uInputCapacity = m_uMaxPixels * m_uInputPixelSize;
        m_uOutputCapacity = m_uMaxPixels * m_uOutputPixelSize;
        m_uInputElements = m_uInputPlanes * m_uMaxPixels;
        m_uOutputElements = m_uOutputPlanes * m_uMaxPixels;
        return true;
    }
    void Destroy() override { Reset(); }

    // These three getters throw on an invalid converter, while the buffer size and pixel size
    // getters further down return 0.
    std::uint32_t GetMaxPixel() const override { return Valid(m_uMaxPixels); }
    std::uint32_t GetInputPlanes() const override { return Valid(m_uInputPlanes); }
    std::uint32_t GetOutputPlanes() const override { return Valid(m_uOutputPlanes); }

    bool SetData(const void *pData, std::uint32_t uBytes, std::uint32_t uPixels) override
    {
        // Passing 0 as the pixel limit makes the shared check throw while the converter is
        // invalid.
        return CopyChunkIn(m_input, m_uInputCapacity, m_uInputPixelSize, IsValid() ? m_uMaxPixels : 0, pData, uBytes,
                           uPixels);
    }

    bool ConvertData(std::uint32_t uPixels) override
    {
        Require(uPixels != 0 && IsValid() && uPixels <= m_uMaxPixels);
        // The range tests depend on the enumerators of one colour model standing together in
        // EInputMode, from the 8-bit to the 32-bit one; a new mode placed between them would be
        // taken for that model.
        const bool bInColour = m_inputFormat >= EINPUT_RGB8 && m_inputFormat <= EINPUT_RGB32;
        const bool bInGrey = m_inputFormat >= EINPUT_GRAY8 && m_inputFormat <= EINPUT_GRAY32;
        const bool bOutColour = m_outputFormat >= EINPUT_RGB8 && m_outputFormat <= EINPUT_RGB32;
        const bool bOutGrey = m_outputFormat >= EINPUT_GRAY8 && m_outputFormat <= EINPUT_GRAY32;
        for (std::uint32_t i = 0; i < uPixels; ++i) {
            const std::uint32_t uOut = i * m_uOutputPlanes;
            const std::uint32_t uIn = i * m_uInputPlanes;
            // The choice is the same for each pixel, so an unsupported pair returns false at the
            // first one, before anything is written to the output.
            if (bInColour && bOutColour)
                ConvertRGB(uOut, uIn);
            else if (bInColour && bOutGrey)
                ConvertRGBToGray(uOut, uIn);
            else if (bInGrey && (bOutColour || bOutGrey))
                ConvertGray(uOut, uIn);
            else
                return false;
        }
        return true;
    }

    bool GetData(const void **ppData, std::uint32_t *puBytes, std::uint32_t uPixels) override
    {
        // The caller gets a pointer into m_output, not a copy: the next ConvertData overwrites it,
        // Create and Destroy clear it, and it ends with the object.
        return HandChunkOut(m_output, m_uOutputCapacity, m_uOutputPixelSize, IsValid() ? m_uMaxPixels : 0, ppData,
                            puBytes, uPixels);
    }

    // Both header calls use only the formats from the constructor, so they work before Create too.
    SImageHeader GetInputHeader(std::int32_t iHeight, std::int32_t iWidth) const override
    {
        return MakeImageHeader(m_inputFormat, iHeight, iWidth);
    }
    SImageHeader GetOutputHeader(std::int32_t iHeight, std::int32_t iWidth) const override
    {
        return MakeImageHeader(m_outputFormat, iHeight, iWidth);
    }

    void *GetInputBuffer() override { return m_input; }
    const void *GetInputBuffer() const override { return m_input; }
    std::uint32_t GetInputBufferSize() const override { return m_uInputCapacity; }
    std::uint32_t GetInputPixelSize() const override { return m_uInputPixelSize; }
    void *GetOutputBuffer() override { return m_output; }
    const void *GetOutputBuffer() const override { return m_output; }
    std::uint32_t GetOutputBufferSize() const override { return m_uOutputCapacity; }
    std::uint32_t GetOutputPixelSize() const override { return m_uOutputPixelSize; }

    bool IsValid() const
    {
        return m_uInputPlanes > 0 && m_uOutputPlanes > 0 && m_uMaxPixels > 0 && m_uInputPixelSize > 0 &&
               m_uOutputPixelSize > 0 && m_uInputCapacity > 0 && m_uOutputCapacity > 0 && m_uInputElements > 0 &&
               m_uOutputElements > 0 && m_fReciprocal > 0.0f;
    }

private:
    using Mapping = SampleConvert<TOut, TIn, Direction>;

    std::uint32_t Valid(std::uint32_t uValue) const
    {
        Require(IsValid());
        return uValue;
    }
    TIn In(std::uint32_t uIndex) const
    {
        Require(uIndex < m_uInputElements);
        return m_input[uIndex];
    }
    void Out(std::uint32_t uIndex, TOut value)
    {
        Require(uIndex < m_uOutputElements);
        m_output[uIndex] = value;
    }

    void ConvertRGB(std::uint32_t uOut, std::uint32_t uIn)
    {
        // Planes are mapped one to one, so two colour formats with different plane counts throw
        // instead of reading or writing a neighbouring pixel's samples.
        Require(m_uInputPlanes == m_uOutputPlanes);
        for (std::uint32_t c = 0; c < m_uInputPlanes; ++c)
            Out(uOut + c, Mapping::Convert(In(uIn + c)));
    }
    void ConvertGray(std::uint32_t uOut, std::uint32_t uIn)
    {
        // The single grey sample is converted once and repeated in each output plane, which covers
        // both grey to colour and grey to grey.
        const TOut value = Mapping::Convert(In(uIn));
        for (std::uint32_t c = 0; c < m_uOutputPlanes; ++c)
            Out(uOut + c, value);
    }
    void ConvertRGBToGray(std::uint32_t uOut, std::uint32_t uIn)
    {
        float fSum = 0.0f;
        // Samples are converted first and averaged afterwards, so the sum is already in the
        // output's scale.
        for (std::uint32_t c = 0; c < m_uInputPlanes; ++c)
            fSum += static_cast<float>(Mapping::Convert(In(uIn + c)));
        const float fMean = fSum * m_fReciprocal;
        TOut value;
        if constexpr (std::is_floating_point_v<TOut>) {
            // The clamp also catches a mean that rounding in the sum or the reciprocal pushed just
            // past 1.
            value = std::clamp(fMean, 0.0f, 1.0f);
        } else {
            constexpr float fMax = static_cast<float>(sizeof(TOut) == 1 ? 255 : 65535);
            // The cast below cuts off the fraction, so half is added first: 10, 20 and 32 sum to
            // 62, the mean 20.67 becomes 21.17 and is stored as 21. Clamping must come before the
            // cast, since converting a float outside the integer type's range is undefined.
            const float fRounded = fMean >= 0.0f ? fMean + 0.5f : fMean - 0.5f;
            value = static_cast<TOut>(std::clamp(fRounded, 0.0f, fMax));
        }
        for (std::uint32_t c = 0; c < m_uOutputPlanes; ++c)
            Out(uOut + c, value);
    }

    void Reset()
    {
        m_uInputPlanes = m_uOutputPlanes = m_uMaxPixels = 0;
        m_uInputPixelSize = m_uOutputPixelSize = m_uInputCapacity = m_uOutputCapacity = 0;
        m_uInputElements = m_uOutputElements = 0;
        m_fReciprocal = 0.0f;
        // Both arrays are cleared in full, so no samples of an earlier use survive a new Create.
        std::fill(std::begin(m_input), std::end(m_input), TIn{});
        std::fill(std::begin(m_output), std::end(m_output), TOut{});
    }

    EInputMode m_outputFormat;
    EInputMode m_inputFormat;
    // Apart from the formats, the numbers here are derived by Create and zeroed by Reset; IsValid
    // tests them together, so a new one belongs in all three places.
    std::uint32_t m_uInputPlanes, m_uOutputPlanes, m_uMaxPixels;
    std::uint32_t m_uInputPixelSize, m_uOutputPixelSize, m_uInputCapacity, m_uOutputCapacity;
    std::uint32_t m_uInputElements, m_uOutputElements;
    float m_fReciprocal;
    TIn m_input[kElements];
    TOut m_output[kElements];
};
} // namespace acutix::photoshop::_flt
