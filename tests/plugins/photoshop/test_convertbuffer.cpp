// The pixel converters of both modules: the sample mappings at their edges,
// the chunk limits and the misuse that throws.

#include "plugins/photoshop/common/ConvertBuffer.h"
#include "plugins/photoshop/common/ExportConvertBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {
using namespace acutix::photoshop;

// A file sample as its two stored bytes (most significant first).
std::uint16_t Stored(std::uint8_t hi, std::uint8_t lo)
{
    // Copying bytes instead of shifting puts hi first in memory on a host of either byte order; on
    // a little-endian one Stored(0x01, 0xFF) is the number 0xFF01.
    const std::uint8_t bytes[2] = {hi, lo};
    std::uint16_t value;
    std::memcpy(&value, bytes, 2);
    return value;
}
// The inverse of Stored: the byte at the lower address counts as the high one, so expected values
// can be written as plain numbers.
std::uint16_t FromStored(std::uint16_t value)
{
    const auto *pBytes = reinterpret_cast<const std::uint8_t *>(&value);
    return static_cast<std::uint16_t>(pBytes[0] << 8 | pBytes[1]);
}

// Runs one conversion in the order the converter is used in: Create, SetData, ConvertData,
// GetData. Direction 0 goes from host to file samples, 1 from file to host. All samples go through
// as a single chunk, so a caller must stay within the converter's pixel limit.
template <typename TOut, typename TIn, int Direction>
std::vector<TOut> Convert(EInputMode out, EInputMode in, const std::vector<TIn> &samples)
{
    _flt::CConvertBuffer<TOut, TIn, Direction> converter(out, in);
    EXPECT_TRUE(converter.Create());
    const std::uint32_t uPixels = static_cast<std::uint32_t>(samples.size() / converter.GetInputPlanes());
    EXPECT_TRUE(converter.SetData(samples.data(), static_cast<std::uint32_t>(samples.size() * sizeof(TIn)), uPixels));
    EXPECT_TRUE(converter.ConvertData(uPixels));
    const void *pData = nullptr;
    std::uint32_t uBytes = 0;
    EXPECT_TRUE(converter.GetData(&pData, &uBytes, uPixels));
    const auto *pOut = static_cast<const TOut *>(pData);
    // The length comes from the bytes reported, not from the input, because the plane count may
    // change: one grey pixel gives 6 bytes, which are three 16-bit samples.
    return std::vector<TOut>(pOut, pOut + uBytes / sizeof(TOut));
}

TEST(ConvertBufferTest, HostToFileSamples)
{
    struct SRow
    {
        const char *pcName;
        std::vector<std::uint16_t> expected; // as the stored values read big-endian
        std::vector<std::uint16_t> actual;
    };
    // The conversions run while this table is built, before the loop sets its trace, so a failed
    // expectation inside Convert is reported without the row's name.
    const SRow rows[] = {
        {"Rgb8",
         {0x0000, 0x8080, 0xFFFF},
         Convert<std::uint16_t, std::uint8_t, 0>(EINPUT_RGB16, EINPUT_RGB8, {0, 128, 255})},
        {"Rgb16",
         {65535, 32767, 1},
         Convert<std::uint16_t, std::uint16_t, 0>(EINPUT_RGB16, EINPUT_RGB16, {32768, 16384, 1})},
        {"Grey8ToThree",
         {0xC8C8, 0xC8C8, 0xC8C8},
         Convert<std::uint16_t, std::uint8_t, 0>(EINPUT_RGB16, EINPUT_GRAY8, {200})},
    };
    for (const SRow &row : rows) {
        SCOPED_TRACE(row.pcName);
        std::vector<std::uint16_t> actual;
        for (std::uint16_t value : row.actual)
            actual.push_back(FromStored(value));
        EXPECT_EQ(actual, row.expected);
    }
}

// The low byte never rounds a value up: 0x01FF gives 1 and 0x00FF gives 0 in 8 bits, and file 1
// gives host 0 in 16. The grey case also fixes the order of steps: mapping first gives 32768 / 3 =
// 10922.67, rounded to 10923, while a mean of the file samples, mapped and cut afterwards, would
// give 10922.
TEST(ConvertBufferTest, FileToHostSamples)
{
    EXPECT_EQ((Convert<std::uint16_t, std::uint16_t, 1>(EINPUT_RGB16, EINPUT_RGB16,
                                                        {Stored(0xFF, 0xFF), Stored(0x00, 0x01), Stored(0x80, 0x00)})),
              (std::vector<std::uint16_t>{32768, 0, 16384}));
    EXPECT_EQ((Convert<std::uint8_t, std::uint16_t, 1>(EINPUT_RGB8, EINPUT_RGB16,
                                                       {Stored(0x01, 0xFF), Stored(0xFF, 0xFF), Stored(0x00, 0xFF)})),
              (std::vector<std::uint8_t>{1, 255, 0}));
    // Colour to grey: the mean of the mapped samples, rounded.
    EXPECT_EQ((Convert<std::uint16_t, std::uint16_t, 1>(EINPUT_GRAY16, EINPUT_RGB16, {Stored(0xFF, 0xFF), 0, 0})),
              (std::vector<std::uint16_t>{10923}));
    // Grey to colour replicates.
    EXPECT_EQ((Convert<std::uint16_t, std::uint16_t, 1>(EINPUT_RGB16, EINPUT_GRAY16, {Stored(0xFF, 0xFF)})),
              (std::vector<std::uint16_t>{32768, 32768, 32768}));
}

TEST(ConvertBufferTest, FloatsPassUnchangedExceptTheGreyMean)
{
    // Values outside 0..1 are used on purpose in both directions: a clamp in the plain float path
    // would change 2.5 or -0.25 here.
    EXPECT_EQ((Convert<float, float, 1>(EINPUT_RGB32, EINPUT_RGB32, {2.5f, -0.25f, 0.5f})),
              (std::vector<float>{2.5f, -0.25f, 0.5f}));
    EXPECT_EQ((Convert<float, float, 0>(EINPUT_RGB32, EINPUT_RGB32, {7.0f, -1.0f, 0.0f})),
              (std::vector<float>{7.0f, -1.0f, 0.0f}));
    // Two pixels with means 3 and -1 come out as 1 and 0, so the grey mean, unlike the plain copy,
    // is held to 0..1.
    EXPECT_EQ((Convert<float, float, 1>(EINPUT_GRAY32, EINPUT_RGB32, {3.0f, 3.0f, 3.0f, -1.0f, -1.0f, -1.0f})),
              (std::vector<float>{1.0f, 0.0f}));
}

// Kept as it is: both directions of the 16-bit mapping cut toward zero, so
// an unchanged picture loses one level on most values. Host 2 is file 3,
// which comes back as host 1.
TEST(ConvertBufferTest, SixteenBitRoundTripLosesOneLevel)
{
    int iChanged = 0;
    for (std::uint32_t v = 0; v <= 32768; ++v) {
        const auto x = static_cast<std::uint16_t>(v);
        // The inner call returns the sample in file byte order, which is what the outer one takes,
        // so no FromStored belongs between them.
        const std::uint16_t back = SampleConvert<std::uint16_t, std::uint16_t, 1>::Convert(
            SampleConvert<std::uint16_t, std::uint16_t, 0>::Convert(x));
        // A value may drop by one but never rise. The sum is computed as int, so it cannot wrap.
        EXPECT_TRUE(back == x || back + 1 == x) << v;
        iChanged += back != x;
    }
    // An exact count, leaving 65 of the 32,769 values unchanged; a different rounding or precision
    // that moves even one value shows here.
    EXPECT_EQ(iChanged, 32704);
    EXPECT_EQ(FromStored(SampleConvert<std::uint16_t, std::uint16_t, 0>::Convert(2)), 3);
    EXPECT_EQ((SampleConvert<std::uint16_t, std::uint16_t, 1>::Convert(Stored(0, 3))), 1);
}

TEST(ConvertBufferTest, ChunkLimitsAndMisuse)
{
    _flt::CConvertBuffer<std::uint16_t, std::uint16_t, 0> converter(EINPUT_RGB16, EINPUT_RGB16);
    EXPECT_THROW(converter.GetMaxPixel(), EError); // before Create
    ASSERT_TRUE(converter.Create());
    EXPECT_EQ(converter.GetMaxPixel(), 1000u);
    // One pixel more than the limit, with real memory behind it, so that the 1,001-pixel call
    // below has enough bytes and throws for its pixel count alone.
    std::vector<std::uint16_t> samples(3 * 1001, 1);
    EXPECT_TRUE(converter.SetData(samples.data(), 10 * 6, 10));      // exactly the needed bytes
    // Ten pixels of three 2-byte samples need 60 bytes. Too little data is answered with false,
    // while calls that break the contract throw.
    EXPECT_FALSE(converter.SetData(samples.data(), 10 * 6 - 1, 10)); // one byte short
    EXPECT_THROW(converter.SetData(samples.data(), 1001 * 6, 1001), EError);
    EXPECT_THROW(converter.SetData(nullptr, 6, 1), EError);
    EXPECT_THROW(converter.ConvertData(0), EError);
    const void *pData = nullptr;
    // The data pointer is valid here, so the missing size pointer alone causes the throw.
    EXPECT_THROW(converter.GetData(&pData, nullptr, 1), EError);

    // Both constructors accept their modes; it is Create that judges them, throwing for
    // EINPUT_NONE and returning false for a value it does not know.
    _flt::CConvertBuffer<std::uint16_t, std::uint16_t, 0> none(EINPUT_RGB16, EINPUT_NONE);
    EXPECT_THROW(none.Create(), EError);
    _flt::CConvertBuffer<std::uint16_t, std::uint16_t, 0> unknown(EINPUT_RGB16, static_cast<EInputMode>(9));
    EXPECT_FALSE(unknown.Create());
    converter.Destroy();
    EXPECT_FALSE(converter.IsValid());

    // Grey has the colour magic P6 because the file holds three samples a pixel for it too. An
    // unknown mode yields an empty magic and 0 but still carries the size.
    const struct
    {
        EInputMode mode;
        const char *pcMagic;
        int iMax;
    } headers[] = {{EINPUT_RGB8, "P6", 255},
                   {EINPUT_GRAY16, "P6", 65535},
                   {EINPUT_RGB32, "PF", -1},
                   {static_cast<EInputMode>(7), "", 0}};
    for (const auto &row : headers) {
        // Height comes before width in the arguments; the two differ so that a swap is noticed.
        const SImageHeader header = MakeImageHeader(row.mode, 20, 30);
        EXPECT_EQ(header.magic, row.pcMagic);
        EXPECT_EQ(header.maxValue, row.iMax);
        EXPECT_EQ(header.width, 30);
        EXPECT_EQ(header.height, 20);
    }
}

TEST(ExportConvertBufferTest, PixelsWithTransparencyGiveThreeSamples)
{
    _exp::CConvertBuffer<std::uint16_t, std::uint16_t> converter;
    EXPECT_THROW(converter.Create(_exp::EINPUTFORMAT_COLOUR, 0), EError);
    ASSERT_TRUE(converter.Create(_exp::EINPUTFORMAT_COLOUR, 4));
    // The limit follows the wider side of the conversion: 7,500 pixels of four samples in, or
    // 10,000 of three out for grey below, are both 30,000 samples.
    EXPECT_EQ(converter.GetMaxPixel(), 7500u);
    // The fourth sample of each pixel, 999 and 32768, must leave no trace in the output. In the
    // second pixel 2 becomes 3 and 4 becomes 7, both cut from just below the next number.
    const std::uint16_t samples[] = {32768, 16384, 1, 999, 0, 2, 4, 32768};
    ASSERT_TRUE(converter.SetData(samples, sizeof samples, 2));
    ASSERT_TRUE(converter.ConvertData(2));
    const void *pData = nullptr;
    std::uint32_t uBytes = 0;
    ASSERT_TRUE(converter.GetData(&pData, &uBytes, 2));
    ASSERT_EQ(uBytes, 12u);
    const auto *pOut = static_cast<const std::uint16_t *>(pData);
    std::vector<std::uint16_t> actual;
    for (int i = 0; i < 6; ++i)
        actual.push_back(FromStored(pOut[i]));
    EXPECT_EQ(actual, (std::vector<std::uint16_t>{65535, 32767, 1, 0, 3, 7}));

    _exp::CConvertBuffer<std::uint16_t, std::uint8_t> grey;
    ASSERT_TRUE(grey.Create(_exp::EINPUTFORMAT_GREY, 2));
    EXPECT_EQ(grey.GetMaxPixel(), 10000u);
    const std::uint8_t greySamples[] = {200, 7};
    ASSERT_TRUE(grey.SetData(greySamples, 2, 1));
    ASSERT_TRUE(grey.ConvertData(1));
    ASSERT_TRUE(grey.GetData(&pData, &uBytes, 1));
    // The third output sample still repeats the grey 200; a 7 spread to 0x0707 would mean that
    // transparency had slipped in.
    EXPECT_EQ(FromStored(static_cast<const std::uint16_t *>(pData)[2]), 0xC8C8);
}

// Values are limited to 0..1 before scaling and 0.5 is cut from 32767.5. NaN needs its own answer,
// 0, since converting it to an integer is undefined in C++.
TEST(NumbersTest, MapTo16BitOfFloats)
{
    const struct
    {
        float fValue;
        std::uint16_t expected;
    } rows[] = {{0.0f, 0},  {1.0f, 65535}, {2.0f, 65535},
                {-1.0f, 0}, {0.5f, 32767}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto &row : rows)
        EXPECT_EQ(_hlp::MapTo16Bit(row.fValue), row.expected) << row.fValue;
}
} // namespace
