/*
 * Checks the conversions between FreeImage bitmaps and the engine's 16-bit RGB pictures: 8-bit,
 * 48-bit and float bitmaps into a picture, and a picture into a float bitmap. A typical test
 * allocates a bitmap filled with a marker byte, writes known pixels, converts them into a picture
 * filled with a sentinel and compares each channel with a value worked out here. FreeImage keeps
 * the bottom row as scanline 0, so the expected rows are turned upside down throughout. The float
 * direction depends on the engine-wide HDR gamma, which the shared fixture sets and puts back; it
 * also cleans the bitmap in place and prints the range it found, which a helper captures and
 * parses. The last tests cover refused arguments, empty sizes and real files written, cut short
 * and read back.
 */
#include "engine/core/MP_calc_freeimage.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "tests/support/testpicture.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::CPicture;

// Target pictures start out filled with this value, so a pixel that a conversion skipped, or one
// it wrote although it refused the call, shows up in the comparison.
constexpr uint16_t kSentinel = 0xABCD;
constexpr float kGamma = 2.2f;
// ln(ln(1,000) + 1): the extra exponent term of a range of 1,000.
constexpr double kAddOf1000 = 2.067844;

// Lets unique_ptr own a FreeImage bitmap. The deleter is not called for an empty pointer, so a
// failed load held in a CBitmap needs no special handling.
struct CBitmapDeleter
{
    void operator()(FIBITMAP *bitmap) const { FreeImage_Unload(bitmap); }
};
using CBitmap = std::unique_ptr<FIBITMAP, CBitmapDeleter>;

CBitmap Allocate(FREE_IMAGE_TYPE type, int width, int height, int bpp = 8)
{
    // The depth counts only for FIT_BITMAP; for the other types FreeImage derives it from the
    // type, so the default of 8 does no harm there. The fill reads as 0xEEEE in a 16-bit channel
    // and as a huge negative number, about -3.7e28, in a float one.
    CBitmap bitmap(FreeImage_AllocateT(type, width, height, bpp));
    // Padding and untouched pixels hold a value no conversion may pass on.
    std::memset(FreeImage_GetBits(bitmap.get()), 0xEE,
                static_cast<size_t>(FreeImage_GetPitch(bitmap.get())) * FreeImage_GetHeight(bitmap.get()));
    return bitmap;
}

// FreeImage returns the pitch unsigned. The conversions take a signed one, and the refusal tests
// negate it and add to it, so it is made an int here once.
int Pitch(FIBITMAP *bitmap) { return static_cast<int>(FreeImage_GetPitch(bitmap)); }

// Scanline 0 is the bottom row of the picture. The pointer is valid for one row only, as the next
// scanline starts a whole pitch further on.
FIRGBF *FloatPixels(FIBITMAP *bitmap, int scanline)
{
    return reinterpret_cast<FIRGBF *>(FreeImage_GetScanLine(bitmap, scanline));
}

// The tone compression worked out independently, in double precision, with
// the extra exponent term given by the caller.
int ReferenceCompressed(double v, double m, double M, double add)
{
    // Negative input counts as 0, as in the conversion. M must be greater than m: a constant
    // picture would divide by zero here, so its test expects plain black instead of calling this.
    const double q = (std::max(v, 0.0) - m) / (M - m);
    // The cast cuts off the fraction instead of rounding. A single-precision result just below or
    // above a whole level can therefore land one level away, which is why comparisons with this
    // value allow a difference of 1. Example: 500 in a range of 0 to 1,000 gives 55,710.6 and so
    // 55,710.
    return static_cast<int>(65535.0 * std::pow(q, 1.0 / (kGamma + add)));
}

// The range as the conversion printed it. The values start at -1, which no measured range can give
// since negative pixels are cleared first, so a missing or differently worded line fails the
// comparisons.
struct CRangeLine
{
    float minimum = -1.0f;
    float maximum = -1.0f;
    float add = -1.0f;
    bool windowsLineEnd = false;
};

// Runs the float conversion with standard output captured and reads back the
// range line it printed.
int Compress(FIBITMAP *bitmap, int width, int height, uint16_t *picture, CRangeLine *line = nullptr)
{
    ::testing::internal::CaptureStdout();
    // A null bitmap is passed on with a pitch of 0, so the refusal comes from the conversion and
    // not from asking FreeImage for the pitch. GoogleTest allows one capture of standard output at
    // a time, so this helper must not be called while another capture is open.
    const int result = MP_own_FreeImage_fromrgbf(width, height, bitmap, bitmap ? Pitch(bitmap) : 0, picture);
    const std::string output = ::testing::internal::GetCapturedStdout();
    if (line) {
        // sscanf stops at the first part that does not match and leaves the remaining fields at
        // -1. The line end is checked separately, because the format says nothing about what
        // follows the last number.
        std::sscanf(output.c_str(), "Min: %f | Max: %f -> add: %f", &line->minimum, &line->maximum, &line->add);
        line->windowsLineEnd = output.size() >= 2 && output.compare(output.size() - 2, 2, "\r\n") == 0;
    }
    return result;
}

// Each test runs with three tasks, so that small pictures are cut into
// several row ranges, and with the usual HDR gamma.
class FreeImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The old gamma has to be read before the new one is set, otherwise TearDown would put
        // back 2.2 instead of the value found.
        m_gamma = MP_UI_GetHDRGammaValue();
        MP_UI_SetIdealThreadCount(3);
        MP_UI_SetHDRGammaValue(kGamma);
    }
    // Runs after a failed assertion too, so a test may change the gamma in its body, as the
    // linearising test does, without passing it on to the next one.
    void TearDown() override { MP_UI_SetHDRGammaValue(m_gamma); }

private:
    testsupport::CEngineStateGuard m_engineState;
    float m_gamma = 0.0f;
};

// ---------------------------------------------------------------------------
// Channel order

TEST(FreeImageChannelOrder, LittleEndianBuildKeepsBlueGreenRedInMemory)
{
    // The 8-bit conversion reads channels through these macros; Debian's
    // build on x86-64 stores blue first.
    EXPECT_EQ(FREEIMAGE_COLORORDER, FREEIMAGE_COLORORDER_BGR);
    // These offsets are the reason why the 8-bit tests count bitmap channels from blue (0) to red
    // (2), while picture channels run from red (0) to blue (2).
    EXPECT_EQ(FI_RGBA_BLUE, 0);
    EXPECT_EQ(FI_RGBA_GREEN, 1);
    EXPECT_EQ(FI_RGBA_RED, 2);
    EXPECT_EQ(FI_RGBA_ALPHA, 3);
}

// ---------------------------------------------------------------------------
// 8-bit colour bitmaps

struct SByteCase
{
    const char *name;
    int bpp;
    int width;
    int height;
};

// The GoogleTest parameter comes in as a second base class, so the suite keeps the thread count
// and gamma set by FreeImageTest.
class FreeImageFromBitmap : public FreeImageTest, public ::testing::WithParamInterface<SByteCase>
{
};

TEST_P(FreeImageFromBitmap, ScanlineZeroBecomesTheBottomRow)
{
    // The cases differ in what follows the pixels of a row. Three 24-bit pixels take 9 bytes and
    // are padded to 12, so a conversion that ignored the padding would drift from the second row
    // on; 32-bit pixels carry a fourth byte that must be skipped.
    const SByteCase &c = GetParam();
    CBitmap bitmap = Allocate(FIT_BITMAP, c.width, c.height, c.bpp);
    const int step = c.bpp / 8;
    // Neighbouring channels of a pixel differ by 16, neighbouring pixels by 1 and neighbouring
    // scanlines by 8, so a swap of any of these changes the result. The largest value used is 0x30
    // + 2 + 32 = 82, which fits a byte.
    auto byteOf = [](int x, int i, int channel) { return 0x10 * (channel + 1) + x + 8 * i; };
    for (int i = 0; i < c.height; ++i) {
        BYTE *s = FreeImage_GetScanLine(bitmap.get(), i);
        for (int x = 0; x < c.width; ++x, s += step) {
            s[FI_RGBA_BLUE] = static_cast<BYTE>(byteOf(x, i, 0));
            s[FI_RGBA_GREEN] = static_cast<BYTE>(byteOf(x, i, 1));
            s[FI_RGBA_RED] = static_cast<BYTE>(byteOf(x, i, 2));
            if (step == 4)
                s[FI_RGBA_ALPHA] = 0x5A;
        }
    }
    // The top-right pixel is full white.
    BYTE *topRight = FreeImage_GetScanLine(bitmap.get(), c.height - 1) + (c.width - 1) * step;
    // Written after the loop because it overwrites one of the pixels set there. For 32 bits it
    // covers the alpha byte as well.
    std::memset(topRight, 0xFF, step);

    CPicture picture(c.width, c.height, kSentinel);
    ASSERT_EQ(MP_own_FreeImage_frombitmap(c.width, c.height, bitmap.get(), Pitch(bitmap.get()), picture.data()), 0);

    const int bottom = c.height - 1;
    // Bytes are widened by a shift of 8, not by multiplying with 257. Red of the first pixel is
    // 0x30 and becomes 0x3000, and full white becomes 255 x 256 = 65,280, not 65,535.
    EXPECT_EQ(picture.at(0, bottom, 0), 0x3000);
    EXPECT_EQ(picture.at(0, bottom, 1), 0x2000);
    EXPECT_EQ(picture.at(0, bottom, 2), 0x1000);
    EXPECT_EQ(picture.at(c.width - 1, 0, 0), 65280);
    EXPECT_EQ(picture.at(c.width - 1, 0, 2), 65280);
    for (int i = 0; i < c.height; ++i) {
        for (int x = 0; x < c.width; ++x) {
            // This pixel was made white and no longer follows byteOf; its red and blue are checked
            // above.
            if (i == c.height - 1 && x == c.width - 1)
                continue;
            // Picture channel 0 is red, which byteOf knows as channel 2, hence 2 - channel.
            for (int channel = 0; channel < 3; ++channel)
                ASSERT_EQ(picture.at(x, bottom - i, channel), byteOf(x, i, 2 - channel) << 8)
                    << "scanline " << i << " x " << x << " channel " << channel;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, FreeImageFromBitmap,
                         ::testing::Values(SByteCase{"Bits24PaddedRows", 24, 3, 5},
                                           SByteCase{"Bits32AlphaIgnored", 32, 3, 5},
                                           SByteCase{"OnePixelHigh", 24, 4, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// 48-bit RGB bitmaps

struct SPitchCase
{
    const char *name;
    int height;        // rows converted
    int pitchFactor;   // row pitch in bitmap pitches: 2 takes every second scanline
};

class FreeImageFromRgb16 : public FreeImageTest, public ::testing::WithParamInterface<SPitchCase>
{
};

TEST_P(FreeImageFromRgb16, RowsFollowThePitchAndAreCopiedUnchanged)
{
    // With a doubled pitch and half the height, the conversion has to step by the pitch it is
    // given and not by the bitmap's own. Picture row 0 then comes from scanline 2 and row 1 from
    // scanline 0.
    const SPitchCase &c = GetParam();
    const int width = 3; // 18 bytes of pixels in rows of 20
    CBitmap bitmap = Allocate(FIT_RGB16, width, 4);
    // Guards the test itself: without padding, a conversion that assumed tightly packed rows would
    // pass as well.
    ASSERT_GT(Pitch(bitmap.get()), width * 6);
    // Pixel 1 of scanline 0 holds 65,535, 0 and 65,535, so both ends of the range have to survive.
    // The other values tell scanline, column and channel apart by thousands, hundreds and ones:
    // 2,102 is scanline 2, pixel 1, blue.
    auto valueOf = [](int x, int i, int channel) {
        return static_cast<uint16_t>(x == 1 && i == 0 ? 65535 * (channel != 1) : 1000 * i + 100 * x + channel);
    };
    for (int i = 0; i < 4; ++i) {
        auto *s = reinterpret_cast<FIRGB16 *>(FreeImage_GetScanLine(bitmap.get(), i));
        for (int x = 0; x < width; ++x) {
            s[x].red = valueOf(x, i, 0);
            s[x].green = valueOf(x, i, 1);
            s[x].blue = valueOf(x, i, 2);
        }
    }

    CPicture picture(width, c.height, kSentinel);
    ASSERT_EQ(MP_own_FreeImage_fromrgb16(width, c.height, bitmap.get(), c.pitchFactor * Pitch(bitmap.get()),
                                         picture.data()),
              0);
    for (int row = 0; row < c.height; ++row) {
        // The last picture row is scanline 0; each row above it lies pitchFactor scanlines higher.
        const int scanline = (c.height - 1 - row) * c.pitchFactor;
        for (int x = 0; x < width; ++x)
            for (int channel = 0; channel < 3; ++channel)
                ASSERT_EQ(picture.at(x, row, channel), valueOf(x, scanline, channel))
                    << "row " << row << " x " << x << " channel " << channel;
    }
}

INSTANTIATE_TEST_SUITE_P(, FreeImageFromRgb16,
                         ::testing::Values(SPitchCase{"BitmapPitch", 4, 1}, SPitchCase{"DoublePitch", 2, 2}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Float RGB bitmaps

struct SCurveCase
{
    // Used as the test name, so it must be unique within the suite and made of letters and digits.
    const char *name;
    std::vector<float> values; // one pixel each: red = v, green = the mirrored value, blue = v
    double minimum;            // the range the conversion must find
    double maximum;
    // ln(ln(range) + 1) for a range above 1, otherwise 0. At a range of exactly 1 the formula
    // gives 0 too, so the curve has no jump there, while for small ranges the inner sum would turn
    // negative and have no logarithm.
    double add;                // extra exponent term
};

class FreeImageFromRgbfCurve : public FreeImageTest, public ::testing::WithParamInterface<SCurveCase>
{
};

TEST_P(FreeImageFromRgbfCurve, CompressesTheMeasuredRange)
{
    const SCurveCase &c = GetParam();
    const int width = static_cast<int>(c.values.size());
    CBitmap bitmap = Allocate(FIT_RGBF, width, 1);
    FIRGBF *pixels = FloatPixels(bitmap.get(), 0);
    // Green runs the other way, so a conversion that mixed up channels or columns would fail
    // although red and blue are equal. The mirrored values leave the range unchanged.
    for (int x = 0; x < width; ++x)
        pixels[x] = FIRGBF{c.values[x], c.values[width - 1 - x], c.values[x]};

    CPicture picture(width, 1, kSentinel);
    CRangeLine line;
    ASSERT_EQ(Compress(bitmap.get(), width, 1, picture.data(), &line), 0);

    // The range is taken after the negatives are cleared: -5 to 10 must be reported as 0 to 10. It
    // also need not start at 0: for 100 to 101 the minimum is subtracted first, so 100.25 is a
    // quarter of the range and not close to white.
    EXPECT_FLOAT_EQ(line.minimum, static_cast<float>(c.minimum));
    EXPECT_FLOAT_EQ(line.maximum, static_cast<float>(c.maximum));
    EXPECT_NEAR(line.add, c.add, 1e-5);
    EXPECT_TRUE(line.windowsLineEnd);
    for (int x = 0; x < width; ++x) {
        EXPECT_NEAR(picture.at(x, 0, 0), ReferenceCompressed(c.values[x], c.minimum, c.maximum, c.add), 1) << x;
        EXPECT_NEAR(picture.at(x, 0, 1), ReferenceCompressed(c.values[width - 1 - x], c.minimum, c.maximum, c.add), 1)
            << x;
        // Negative values are cleared in the bitmap itself.
        EXPECT_EQ(pixels[x].red, std::max(c.values[x], 0.0f)) << x;
    }
}

// The expected minimum, maximum and extra term are written out by hand, not computed from the
// values, so that an error in the formula cannot hide in the expectation too.
const SCurveCase kFreeImageFromRgbfCurveCases[] = {
    // A range of 1 or less adds nothing: the exponent is 1 / g.
    {"UnitRange", {0.0f, 0.25f, 0.5f, 1.0f}, 0.0, 1.0, 0.0},
    {"RangeOfOneAboveZero", {100.0f, 100.25f, 101.0f}, 100.0, 101.0, 0.0},
    // 0..1,000: the term is about 2.07, so the exponent is about 1 / 4.27.
    {"ZeroToThousand", {0.0f, 1.0f, 10.0f, 500.0f, 1000.0f}, 0.0, 1000.0, kAddOf1000},
    // -5 reads as 0; the range 0..10 adds ln(ln 10 + 1).
    {"NegativeValues", {-5.0f, 0.0f, 2.5f, 10.0f}, 0.0, 10.0, 1.194706},
};

INSTANTIATE_TEST_SUITE_P(
    , FreeImageFromRgbfCurve,
    ::testing::ValuesIn(kFreeImageFromRgbfCurveCases),
    [](const auto &info) { return std::string(info.param.name); });

using FreeImageFromRgbf = FreeImageTest;

TEST_F(FreeImageFromRgbf, ExponentForThousandIsAboutOneOverFourPointTwoSeven)
{
    CBitmap bitmap = Allocate(FIT_RGBF, 2, 1);
    FloatPixels(bitmap.get(), 0)[0] = FIRGBF{0.0f, 0.0f, 0.0f};
    // 1,000 in green sets the top of the range, so red at 500 lies exactly in its middle. The
    // minimum of 0 comes from the other pixel and from blue.
    FloatPixels(bitmap.get(), 0)[1] = FIRGBF{500.0f, 1000.0f, 0.0f};
    CPicture picture(2, 1);
    CRangeLine line;
    ASSERT_EQ(Compress(bitmap.get(), 2, 1, picture.data(), &line), 0);
    EXPECT_NEAR(line.add, 2.07, 0.005);
    EXPECT_NEAR(kGamma + line.add, 4.27, 0.005);
    // 500 of 1,000: 65,535 x 0.5^(1 / 4.2678) = 55,710.
    EXPECT_NEAR(picture.at(1, 0, 0), 55710, 1);
    EXPECT_EQ(picture.at(1, 0, 1), 65535);
}

TEST_F(FreeImageFromRgbf, ScanlineZeroBecomesTheBottomRow)
{
    CBitmap bitmap = Allocate(FIT_RGBF, 1, 5);
    // Only scanline 0 has red and only scanline 4 has green. The range is 0 to 1, whose ends map
    // to 0 and 65,535 for any positive exponent, so the test depends on row order alone. Five rows
    // also do not divide evenly among three tasks.
    for (int i = 0; i < 5; ++i)
        FloatPixels(bitmap.get(), i)[0] = FIRGBF{i == 0 ? 1.0f : 0.0f, i == 4 ? 1.0f : 0.0f, 0.0f};
    CPicture picture(1, 5, kSentinel);
    ASSERT_EQ(Compress(bitmap.get(), 1, 5, picture.data()), 0);
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(picture.at(0, row, 0), row == 4 ? 65535 : 0) << row;
        EXPECT_EQ(picture.at(0, row, 1), row == 0 ? 65535 : 0) << row;
    }
}

TEST_F(FreeImageFromRgbf, ConstantPictureIsBlack)
{
    // 50,000 + 0.001 rounds back to 50,000 in single precision: the range
    // stays 0 and must still give black, not an undefined conversion.
    for (float value : {0.0f, 7.5f, 50000.0f}) {
        SCOPED_TRACE(value);
        // All channels of all pixels are equal, so the measured minimum and maximum coincide. The
        // conversion then reports a maximum raised by 0.001, which normally keeps the division by
        // the range from being 0 / 0.
        CBitmap bitmap = Allocate(FIT_RGBF, 4, 3);
        for (int i = 0; i < 3; ++i)
            for (int x = 0; x < 4; ++x)
                FloatPixels(bitmap.get(), i)[x] = FIRGBF{value, value, value};
        CPicture picture(4, 3, kSentinel);
        CRangeLine line;
        ASSERT_EQ(Compress(bitmap.get(), 4, 3, picture.data(), &line), 0);
        EXPECT_EQ(picture, CPicture(4, 3, 0));
        EXPECT_FLOAT_EQ(line.minimum, value);
        // For 7.5 this is 7.501. Near 50,000 neighbouring floats are 1/256 apart, so adding 0.001
        // changes nothing and the expected maximum is 50,000 again.
        EXPECT_FLOAT_EQ(line.maximum, value + 0.001f);
        EXPECT_EQ(line.add, 0.0f);
    }
}

TEST_F(FreeImageFromRgbf, NonFiniteValuesAreCleaned)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    CBitmap bitmap = Allocate(FIT_RGBF, 2, 1);
    FIRGBF *pixels = FloatPixels(bitmap.get(), 0);
    // One pixel holds all three kinds: NaN and minus infinity must become 0, plus infinity the
    // brightest finite value, which the second pixel sets to 100.
    pixels[0] = FIRGBF{nan, -inf, inf};
    pixels[1] = FIRGBF{0.0f, 100.0f, 50.0f};

    CPicture picture(2, 1, kSentinel);
    CRangeLine line;
    ASSERT_EQ(Compress(bitmap.get(), 2, 1, picture.data(), &line), 0);
    // +Inf counts as the brightest finite value, so the range stays 0..100.
    EXPECT_EQ(line.minimum, 0.0f);
    EXPECT_EQ(line.maximum, 100.0f);
    const double add = std::log(std::log(100.0) + 1.0);
    EXPECT_NEAR(line.add, add, 1e-5);
    EXPECT_EQ(picture.at(0, 0, 0), 0);
    EXPECT_EQ(picture.at(0, 0, 1), 0);
    EXPECT_EQ(picture.at(0, 0, 2), 65535);
    EXPECT_EQ(picture.at(1, 0, 0), 0);
    EXPECT_EQ(picture.at(1, 0, 1), 65535);
    // A finite value in the middle proves that the curve was built from 0 to 100. Had infinity
    // entered the range, 50 would have come out black or undefined.
    EXPECT_NEAR(picture.at(1, 0, 2), ReferenceCompressed(50.0, 0.0, 100.0, add), 1);
    // The bitmap holds what was converted.
    EXPECT_EQ(pixels[0].red, 0.0f);
    EXPECT_EQ(pixels[0].green, 0.0f);
    EXPECT_EQ(pixels[0].blue, 100.0f);
}

TEST_F(FreeImageFromRgbf, OnlyNonFiniteValuesGiveBlack)
{
    const float inf = std::numeric_limits<float>::infinity();
    CBitmap bitmap = Allocate(FIT_RGBF, 2, 2);
    // No pixel offers a finite maximum that infinity could be replaced with. The result must still
    // be defined, and it is black even where the input was plus infinity.
    for (int i = 0; i < 2; ++i) {
        FloatPixels(bitmap.get(), i)[0] = FIRGBF{inf, std::numeric_limits<float>::quiet_NaN(), -inf};
        FloatPixels(bitmap.get(), i)[1] = FIRGBF{inf, inf, std::numeric_limits<float>::signaling_NaN()};
    }
    CPicture picture(2, 2, kSentinel);
    ASSERT_EQ(Compress(bitmap.get(), 2, 2, picture.data()), 0);
    EXPECT_EQ(picture, CPicture(2, 2, 0));
}

// ---------------------------------------------------------------------------
// RGB48 into float bitmaps

using FreeImageToRgbf = FreeImageTest;

TEST_F(FreeImageToRgbf, LinearisesWithTheHdrGamma)
{
    CPicture picture(3, 4);
    const uint16_t levels[] = {0, 1, 1000, 16384, 32768, 49152, 65534, 65535};
    // The index runs from 0 to 13 before the remainder is taken, so each of the eight levels
    // occurs, and the three channels of a pixel always differ.
    picture.fill([&](int x, int y, int c) { return levels[(x + 3 * y + c) % 8]; });
    for (float gamma : {2.2f, 1.0f, 0.01f, 9.99f}) {
        SCOPED_TRACE(gamma);
        MP_UI_SetHDRGammaValue(gamma);
        // A fresh bitmap for each gamma, filled with the marker again, so that results of the
        // previous round cannot pass for new ones.
        CBitmap bitmap = Allocate(FIT_RGBF, 3, 4);
        ASSERT_EQ(MP_own_FreeImage_torgbf(3, 4, bitmap.get(), picture.data()), 0);
        for (int i = 0; i < 4; ++i) {
            const FIRGBF *s = FloatPixels(bitmap.get(), i);
            for (int x = 0; x < 3; ++x) {
                const float got[3] = {s[x].red, s[x].green, s[x].blue};
                for (int c = 0; c < 3; ++c) {
                    const double expected = std::pow(picture.at(x, 3 - i, c) / 65535.0, gamma);
                    // The fixed part of the tolerance serves results near 0, where a relative one
                    // would shrink to nothing (level 1 with a gamma of 9.99), and the relative
                    // part serves the larger ones.
                    ASSERT_NEAR(got[c], expected, 1e-6 + 1e-5 * expected) << "scanline " << i << " x " << x;
                }
            }
        }
    }
}

TEST_F(FreeImageToRgbf, WithoutWorkingTableLeavesTheBitmap)
{
    // Refuses each allocation that asks this hook, whatever its size, for as long as the object
    // lives. The destructor takes the hook out again, so the refusal cannot leak into later tests.
    struct CRefusal
    {
        CRefusal() { MP_SetAllocationRefusal([](size_t) { return true; }); }
        ~CRefusal() { MP_SetAllocationRefusal(nullptr); }
    };
    CPicture picture(2, 2, 30000);
    CBitmap bitmap = Allocate(FIT_RGBF, 2, 2);
    {
        // Limited to its own block, and the picture and bitmap are made before it, so the refusal
        // falls only on what the conversion itself asks for.
        CRefusal refusal;
        EXPECT_EQ(MP_own_FreeImage_torgbf(2, 2, bitmap.get(), picture.data()), -1);
    }
    // Compares whole rows, padding included: the conversion must notice the missing table before
    // it writes its first pixel.
    const auto *bytes = FreeImage_GetBits(bitmap.get());
    for (size_t k = 0; k < 2u * FreeImage_GetPitch(bitmap.get()); ++k)
        ASSERT_EQ(bytes[k], 0xEE) << k;
}

// The float round trip is a level stretch, not the identity: the way back
// maps the darkest value to 0 and the brightest to 65,535. Only a picture
// that already spans 0..65,535 comes back as it was (with the gamma of 2.2
// level for level; other gammas lose a level to truncation).
struct SRoundTripCase
{
    const char *name;
    std::vector<uint16_t> values;
    std::vector<uint16_t> expected;
    bool givesBackInput;
};

class FreeImageRoundTrip : public FreeImageTest, public ::testing::WithParamInterface<SRoundTripCase>
{
};

TEST_P(FreeImageRoundTrip, ToRgbfThenFromRgbfStretchesTheLevels)
{
    const SRoundTripCase &c = GetParam();
    const int width = static_cast<int>(c.values.size());
    CPicture picture(width, 2);
    // The second row is the first one mirrored, so the range is the same in both, and a swap of
    // the two rows shows in the comparison of whole pictures.
    picture.fill([&](int x, int y, int) { return c.values[y == 0 ? x : width - 1 - x]; });
    CBitmap bitmap = Allocate(FIT_RGBF, width, 2);
    ASSERT_EQ(MP_own_FreeImage_torgbf(width, 2, bitmap.get(), picture.data()), 0);
    CPicture back(width, 2, kSentinel);
    CRangeLine line;
    ASSERT_EQ(Compress(bitmap.get(), width, 2, back.data(), &line), 0);
    EXPECT_EQ(line.add, 0.0f); // linear values never span more than 1
    // Compares every level of both rows exactly, without the tolerance of 1 used below.
    EXPECT_EQ(back == picture, c.givesBackInput);
    for (int x = 0; x < width; ++x)
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(back.at(x, 0, channel), c.expected[x], 1) << x;
}

// In the dark case 4,000 is half of 8,000. The gamma and its inverse cancel out when the minimum
// is 0, so it lands at half of 65,535, about 32,768, however dark the picture was.
INSTANTIATE_TEST_SUITE_P(
    , FreeImageRoundTrip,
    ::testing::Values(SRoundTripCase{"FullRange", {0, 1, 1000, 20000, 32768, 65534, 65535},
                                     {0, 1, 1000, 20000, 32768, 65534, 65535}, true},
                      // ((0.5^2.2 - 0.25^2.2) / (0.75^2.2 - 0.25^2.2))^(1/2.2) = 0.6222
                      SRoundTripCase{"MiddleLevels", {16384, 32768, 49151}, {0, 40774, 65535}, false},
                      SRoundTripCase{"DarkPicture", {0, 4000, 8000}, {0, 32768, 65535}, false}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Refused input

// The bitmap a header-only load gives: size and type, no pixels.
CBitmap LoadHeaderOnly(FIBITMAP *bitmap)
{
    // Writing leaves the position at the end of the memory file, so it has to go back to the start
    // before loading. If saving or seeking fails, the result is empty, which the caller must
    // check. The loaded header does not need the memory file any more and may outlive it.
    FIMEMORY *memory = FreeImage_OpenMemory();
    CBitmap header;
    if (FreeImage_SaveToMemory(FIF_TIFF, bitmap, memory) && FreeImage_SeekMemory(memory, 0, SEEK_SET))
        header.reset(FreeImage_LoadFromMemory(FIF_TIFF, memory, FIF_LOAD_NOPIXELS));
    FreeImage_CloseMemory(memory);
    return header;
}

using FreeImageRefusal = FreeImageTest;

TEST_F(FreeImageRefusal, BadBitmapsLeaveEverythingUntouched)
{
    CBitmap bytes24 = Allocate(FIT_BITMAP, 4, 3, 24);
    CBitmap palette8 = Allocate(FIT_BITMAP, 4, 3, 8);
    CBitmap rgb16 = Allocate(FIT_RGB16, 4, 3);
    CBitmap rgbf = Allocate(FIT_RGBF, 4, 3);
    // The negative red is a tracer: a float conversion clears negatives in the bitmap, so any work
    // done before a refusal would turn -1 into 0.
    for (int i = 0; i < 3; ++i)
        for (int x = 0; x < 4; ++x)
            FloatPixels(rgbf.get(), i)[x] = FIRGBF{-1.0f, 2.0f, 3.0f};
    CBitmap headerOnly = LoadHeaderOnly(rgbf.get());
    // Makes sure that the case is what it claims to be: a float bitmap of the right type that
    // lacks nothing but its pixels.
    ASSERT_TRUE(headerOnly);
    ASSERT_EQ(FreeImage_GetImageType(headerOnly.get()), FIT_RGBF);
    ASSERT_FALSE(FreeImage_HasPixels(headerOnly.get()));
    const int p16 = Pitch(rgb16.get());
    const int pf = Pitch(rgbf.get());

    CPicture picture(4, 3, kSentinel);
    uint16_t *out = picture.data();
    struct SCase
    {
        const char *name;
        std::function<int()> run;
    };
    // The 8-bit cases pass a pitch of 0, which is not what gets them refused: the file tests pass
    // 0 as well and expect success. For the others the pitch must hold a full row (4 x 6 = 24
    // bytes for 16 bits, so 22 is too short), and all rows together must stay inside the bitmap.
    const SCase cases[] = {
        {"null 8-bit", [&] { return MP_own_FreeImage_frombitmap(4, 3, nullptr, 0, out); }},
        {"null 16-bit", [&] { return MP_own_FreeImage_fromrgb16(4, 3, nullptr, p16, out); }},
        {"null float", [&] { return MP_own_FreeImage_fromrgbf(4, 3, nullptr, pf, out); }},
        {"null target bitmap", [&] { return MP_own_FreeImage_torgbf(4, 3, nullptr, out); }},
        {"palette bitmap", [&] { return MP_own_FreeImage_frombitmap(4, 3, palette8.get(), 0, out); }},
        {"float as 8-bit", [&] { return MP_own_FreeImage_frombitmap(4, 3, rgbf.get(), 0, out); }},
        {"8-bit as 16-bit", [&] { return MP_own_FreeImage_fromrgb16(4, 3, bytes24.get(), p16, out); }},
        {"16-bit as float", [&] { return MP_own_FreeImage_fromrgbf(4, 3, rgb16.get(), p16, out); }},
        {"16-bit as float target", [&] { return MP_own_FreeImage_torgbf(4, 3, rgb16.get(), out); }},
        {"header only", [&] { return MP_own_FreeImage_fromrgbf(4, 3, headerOnly.get(), pf, out); }},
        {"header only target", [&] { return MP_own_FreeImage_torgbf(4, 3, headerOnly.get(), out); }},
        {"wider than bitmap", [&] { return MP_own_FreeImage_frombitmap(5, 3, bytes24.get(), 0, out); }},
        {"higher than bitmap", [&] { return MP_own_FreeImage_fromrgb16(4, 4, rgb16.get(), p16, out); }},
        {"negative width", [&] { return MP_own_FreeImage_fromrgb16(-4, 3, rgb16.get(), p16, out); }},
        {"negative height", [&] { return MP_own_FreeImage_frombitmap(4, -3, bytes24.get(), 0, out); }},
        {"pitch shorter than a row", [&] { return MP_own_FreeImage_fromrgb16(4, 3, rgb16.get(), 4 * 6 - 2, out); }},
        {"negative pitch", [&] { return MP_own_FreeImage_fromrgbf(4, 3, rgbf.get(), -pf, out); }},
        {"pitch past the pixels", [&] { return MP_own_FreeImage_fromrgbf(4, 3, rgbf.get(), 2 * pf, out); }},
        // These fit the bitmap for two rows, but split the channels of every
        // second row across their natural alignment.
        {"16-bit pitch between channels", [&] { return MP_own_FreeImage_fromrgb16(4, 2, rgb16.get(), p16 + 1, out); }},
        {"float pitch between channels", [&] { return MP_own_FreeImage_fromrgbf(4, 2, rgbf.get(), pf + 2, out); }},
        {"null picture", [&] { return MP_own_FreeImage_fromrgbf(4, 3, rgbf.get(), pf, nullptr); }},
    };
    // The conversions are called directly and not through Compress, since the output is already
    // being captured here. The cases share one picture and one float bitmap, so a case that writes
    // to them makes the later ones fail too; the first failing name is the one to look at.
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(c.run(), -1);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), ""); // refused before measuring
        EXPECT_EQ(picture, CPicture(4, 3, kSentinel));
        EXPECT_EQ(FloatPixels(rgbf.get(), 2)[3].red, -1.0f); // not cleaned either
    }
}

TEST_F(FreeImageRefusal, NoPixelsMoveNothingEvenWithoutAPicture)
{
    // The float bitmap keeps its marker, which reads as a negative number, so even a mere cleaning
    // pass over it would show in the byte comparison at the end.
    CBitmap bytes24 = Allocate(FIT_BITMAP, 4, 3, 24);
    CBitmap rgb16 = Allocate(FIT_RGB16, 4, 3);
    CBitmap rgbf = Allocate(FIT_RGBF, 4, 3);
    const int p16 = Pitch(rgb16.get());
    const int pf = Pitch(rgbf.get());
    struct SCase
    {
        const char *name;
        std::function<int()> run;
    };
    // An empty picture has no storage: the conversions must not go near it,
    // and the float one neither measures nor reports a range.
    const SCase cases[] = {
        {"8-bit, width 0", [&] { return MP_own_FreeImage_frombitmap(0, 3, bytes24.get(), 0, nullptr); }},
        {"16-bit, width 0", [&] { return MP_own_FreeImage_fromrgb16(0, 3, rgb16.get(), p16, nullptr); }},
        {"16-bit, pitch 0", [&] { return MP_own_FreeImage_fromrgb16(0, 3, rgb16.get(), 0, nullptr); }},
        {"float, width 0", [&] { return MP_own_FreeImage_fromrgbf(0, 3, rgbf.get(), pf, nullptr); }},
        {"float, height 0", [&] { return MP_own_FreeImage_fromrgbf(4, 0, rgbf.get(), pf, nullptr); }},
        {"to float, width 0", [&] { return MP_own_FreeImage_torgbf(0, 3, rgbf.get(), nullptr); }},
        {"to float, height 0", [&] { return MP_own_FreeImage_torgbf(4, 0, rgbf.get(), nullptr); }},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(c.run(), 0);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    }
    for (FIBITMAP *bitmap : {bytes24.get(), rgb16.get(), rgbf.get()}) {
        const auto *bytes = FreeImage_GetBits(bitmap);
        // Covers all three rows with their padding.
        for (size_t k = 0; k < 3u * FreeImage_GetPitch(bitmap); ++k)
            ASSERT_EQ(bytes[k], 0xEE) << k;
    }
}

// ---------------------------------------------------------------------------
// Files written and read back by FreeImage

struct SFileCase
{
    const char *name;
    FREE_IMAGE_FORMAT format;
    // Without the dot, which the tests add when they build the file name.
    const char *extension;
    FREE_IMAGE_TYPE type;
    int bpp;
};

constexpr int kFileWidth = 5;
constexpr int kFileHeight = 4;

// A bitmap with a different value in every channel of every pixel, and the
// RGB48 picture it must give.
CBitmap MakeFileBitmap(const SFileCase &c, CPicture *expected)
{
    CBitmap bitmap = Allocate(c.type, kFileWidth, kFileHeight, c.bpp);
    const int count = kFileWidth * kFileHeight;
    for (int i = 0; i < kFileHeight; ++i) {
        BYTE *line = FreeImage_GetScanLine(bitmap.get(), i);
        // Scanline i of the bitmap is this row of the picture, counted from the top.
        const int row = kFileHeight - 1 - i;
        for (int x = 0; x < kFileWidth; ++x) {
            const int k = i * kFileWidth + x; // 0 .. count - 1
            if (c.type == FIT_BITMAP) {
                BYTE *s = line + x * (c.bpp / 8);
                // With k up to 19, the values stay within a byte: red falls to 122, green rises to
                // 228 and blue to 119. The 16-bit formulas below stay in range in the same way,
                // red ending at 65,535 - 57,019 = 8,516.
                const int v[3] = {255 - 7 * k, 12 * k, 100 + k};
                s[FI_RGBA_RED] = static_cast<BYTE>(v[0]);
                s[FI_RGBA_GREEN] = static_cast<BYTE>(v[1]);
                s[FI_RGBA_BLUE] = static_cast<BYTE>(v[2]);
                if (c.bpp == 32)
                    s[FI_RGBA_ALPHA] = static_cast<BYTE>(3 * k);
                for (int ch = 0; ch < 3; ++ch)
                    expected->at(x, row, ch) = static_cast<uint16_t>(v[ch] << 8);
            } else if (c.type == FIT_RGB16) {
                auto *s = reinterpret_cast<FIRGB16 *>(line) + x;
                const uint16_t v[3] = {static_cast<uint16_t>(65535 - 3001 * k), static_cast<uint16_t>(2999 * k),
                                       static_cast<uint16_t>(0x1234 + k)};
                *s = FIRGB16{v[0], v[1], v[2]};
                for (int ch = 0; ch < 3; ++ch)
                    expected->at(x, row, ch) = v[ch];
            } else {
                // 0 .. 1,000 in red, the other way round in green.
                const float v[3] = {1000.0f * k / (count - 1), 1000.0f * (count - 1 - k) / (count - 1), 0.5f * k};
                // Red is 0 at k = 0 and 1,000 at k = 19, and no channel goes beyond that, so the
                // conversion must measure exactly the range on which the reference below relies.
                // Blue reaches only 9.5 and tests the dark end of the curve.
                reinterpret_cast<FIRGBF *>(line)[x] = FIRGBF{v[0], v[1], v[2]};
                for (int ch = 0; ch < 3; ++ch)
                    expected->at(x, row, ch) = static_cast<uint16_t>(ReferenceCompressed(v[ch], 0.0, 1000.0, kAddOf1000));
            }
        }
    }
    return bitmap;
}

// Passes a null bitmap through to the conversion, which answers -1; the test with damaged files
// depends on this. Float bitmaps go through Compress, which keeps the range line out of the test
// output, so no capture may be open when this is called.
int Convert(FREE_IMAGE_TYPE type, FIBITMAP *bitmap, uint16_t *picture)
{
    switch (type) {
    case FIT_BITMAP:
        return MP_own_FreeImage_frombitmap(kFileWidth, kFileHeight, bitmap, 0, picture);
    case FIT_RGB16:
        return MP_own_FreeImage_fromrgb16(kFileWidth, kFileHeight, bitmap, bitmap ? Pitch(bitmap) : 0, picture);
    default:
        return Compress(bitmap, kFileWidth, kFileHeight, picture);
    }
}

class FreeImageFiles : public FreeImageTest, public ::testing::WithParamInterface<SFileCase>
{
public:
    // The shared library starts its plug-ins on its own; the calls are
    // counted, so pairing them keeps a static build working too.
    static void SetUpTestSuite() { FreeImage_Initialise(FALSE); }
    static void TearDownTestSuite() { FreeImage_DeInitialise(); }

protected:
    QByteArray PathOf(const char *name) const { return QFile::encodeName(m_folder.filePath(QString::fromUtf8(name))); }

    // A new folder for each test, removed with its files when the fixture is destroyed, so tests
    // running side by side do not overwrite each other's pictures.
    QTemporaryDir m_folder;
};

TEST_P(FreeImageFiles, WrittenFileReadsBackIntoTheExpectedPicture)
{
    const SFileCase &c = GetParam();
    ASSERT_TRUE(m_folder.isValid());
    CPicture expected(kFileWidth, kFileHeight);
    // Fills the expected picture while it makes the bitmap, so both come from the same values.
    CBitmap written = MakeFileBitmap(c, &expected);
    const QByteArray path = PathOf((std::string("picture.") + c.extension).c_str());
    ASSERT_TRUE(FreeImage_Save(c.format, written.get(), path.constData()));

    ASSERT_EQ(FreeImage_GetFileType(path.constData()), c.format);
    CBitmap loaded(FreeImage_Load(c.format, path.constData()));
    ASSERT_TRUE(loaded);
    // A reader may return another type or depth than was saved. The conversions refuse a wrong
    // type, and a lost alpha channel would quietly turn the 32-bit case into the 24-bit one, so
    // both are settled before converting.
    ASSERT_EQ(FreeImage_GetImageType(loaded.get()), c.type);
    ASSERT_EQ(FreeImage_GetBPP(loaded.get()), FreeImage_GetBPP(written.get()));

    CPicture picture(kFileWidth, kFileHeight, kSentinel);
    ASSERT_EQ(Convert(c.type, loaded.get(), picture.data()), 0);
    // Integer files must come back exactly. For floats, the single-precision curve is compared
    // with the double-precision reference, which may cut off at the neighbouring level.
    const int tolerance = c.type == FIT_RGBF ? 1 : 0;
    for (int y = 0; y < kFileHeight; ++y)
        for (int x = 0; x < kFileWidth; ++x)
            for (int ch = 0; ch < 3; ++ch)
                ASSERT_NEAR(picture.at(x, y, ch), expected.at(x, y, ch), tolerance)
                    << "row " << y << " x " << x << " channel " << ch;
}

TEST_P(FreeImageFiles, TruncatedOrGarbageFileGivesAClearFailure)
{
    const SFileCase &c = GetParam();
    ASSERT_TRUE(m_folder.isValid());
    CPicture expected(kFileWidth, kFileHeight);
    CBitmap written = MakeFileBitmap(c, &expected);
    const QByteArray path = PathOf((std::string("cut.") + c.extension).c_str());
    ASSERT_TRUE(FreeImage_Save(c.format, written.get(), path.constData()));
    QFile cut(QString::fromLocal8Bit(path));
    // Cuts a file that was valid a moment ago, so its signature and the start of its header remain
    // and the reader fails only later on. The garbage file below fails at once.
    ASSERT_TRUE(cut.resize(cut.size() / 2));

    const QByteArray garbagePath = PathOf((std::string("garbage.") + c.extension).c_str());
    QFile garbage(QString::fromLocal8Bit(garbagePath));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    QByteArray noise(4096, '\0');
    // A fixed pattern, so each run reads the same bytes. The first is 41, which starts neither a
    // PNG (137), a TIFF (73 or 77) nor a PFM file (80).
    for (int k = 0; k < noise.size(); ++k)
        noise[k] = static_cast<char>((k * 73 + 41) ^ (k >> 3));
    ASSERT_EQ(garbage.write(noise), noise.size());
    // Closing writes out what is still buffered; FreeImage opens the file by its path and would
    // otherwise see it incomplete.
    garbage.close();

    for (const QByteArray &file : {path, garbagePath}) {
        SCOPED_TRACE(file.constData());
        CBitmap loaded(FreeImage_Load(c.format, file.constData()));
        EXPECT_FALSE(loaded);
        CPicture picture(kFileWidth, kFileHeight, kSentinel);
        // The failed load leaves a null bitmap, and handing it straight on must give -1 and an
        // untouched picture. A caller that converts without checking the load first still gets a
        // clear error.
        EXPECT_EQ(Convert(c.type, loaded.get(), picture.data()), -1);
        EXPECT_EQ(picture, CPicture(kFileWidth, kFileHeight, kSentinel));
    }
}

// The last number is the depth and matters only for FIT_BITMAP; the 8 in the other cases is a
// filler, as their types fix 48 and 96 bits.
const SFileCase kFreeImageFilesCases[] = {
    {"Png8", FIF_PNG, "png", FIT_BITMAP, 24},
    {"Png8Alpha", FIF_PNG, "png", FIT_BITMAP, 32},
    {"Tiff8", FIF_TIFF, "tif", FIT_BITMAP, 24},
    {"Png16", FIF_PNG, "png", FIT_RGB16, 8},
    {"Tiff16", FIF_TIFF, "tif", FIT_RGB16, 8},
    {"PfmFloat", FIF_PFM, "pfm", FIT_RGBF, 8},
    {"TiffFloat", FIF_TIFF, "tif", FIT_RGBF, 8},
};

INSTANTIATE_TEST_SUITE_P(, FreeImageFiles,
                         ::testing::ValuesIn(kFreeImageFilesCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
