// Conversion of every FreeImage pixel type the program reads into RGB48.

#include "model/exposure.h"
#include "tests/model/imagefixtures.h"

#include "engine/core/MP_calc_settings.h"
#include "tests/model/modeltestsupport.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{


// The low byte is not 0, so no widened 8-bit value can equal this mark, and it is neither black
// nor white.
constexpr uint16_t kUntouched = 0x1234;

// The pixel at column x of picture row y (rows from the top).
template <typename T>
T *PixelAt(FIBITMAP *bitmap, int x, int y)
{
    const int scanline = static_cast<int>(FreeImage_GetHeight(bitmap)) - 1 - y;
    return reinterpret_cast<T *>(FreeImage_GetScanLine(bitmap, scanline)) + x;
}

// Steps by the bitmap's own depth instead of a pixel type, which suits 8, 24 and 32 bits. It needs
// whole bytes per pixel: at 1 bit the division gives 0 and every x would land on the first byte.
BYTE *BytePixelAt(FIBITMAP *bitmap, int x, int y)
{
    const int scanline = static_cast<int>(FreeImage_GetHeight(bitmap)) - 1 - y;
    return FreeImage_GetScanLine(bitmap, scanline) + x * static_cast<int>(FreeImage_GetBPP(bitmap) / 8);
}

// The converted picture: rows from the top without padding, three values per pixel in the order
// red, green, blue. With a width of 5, At(2, 1) starts at value (1 * 5 + 2) * 3 = 21.
struct SPicture
{
    int width = 0;
    int height = 0;
    std::vector<uint16_t> values;

    const uint16_t *At(int x, int y) const { return values.data() + (static_cast<size_t>(y) * width + x) * 3; }
};

// Converts into a picture of the bitmap's size prefilled with kUntouched.
SPicture Convert(FIBITMAP *bitmap, bool threaded)
{
    SPicture picture;
    picture.width = static_cast<int>(FreeImage_GetWidth(bitmap));
    picture.height = static_cast<int>(FreeImage_GetHeight(bitmap));
    // The conversion receives only a pointer and no length, so the buffer must fit the bitmap
    // exactly as measured here. The minimum of one value keeps the pointer usable for a bitmap
    // without any size.
    picture.values.assign(static_cast<size_t>(std::max(1, picture.width * picture.height * 3)), kUntouched);
    CExposure::own_FreeImage_ConvertToRGB16(bitmap, picture.values.data(), threaded);
    return picture;
}

// Every byte of the pixels, the bit depth and the palette: what "untouched"
// means for the caller's bitmap.
std::vector<BYTE> Snapshot(FIBITMAP *bitmap)
{
    std::vector<BYTE> bytes;
    bytes.push_back(static_cast<BYTE>(FreeImage_GetBPP(bitmap)));
    for (unsigned y = 0; y < FreeImage_GetHeight(bitmap); ++y) {
        const BYTE *line = FreeImage_GetScanLine(bitmap, static_cast<int>(y));
        // FreeImage_GetLine is the length of a line without its padding, so bytes that belong to
        // no pixel cannot cause a false difference.
        bytes.insert(bytes.end(), line, line + FreeImage_GetLine(bitmap));
    }
    // Bitmaps without a palette give null here and contribute only depth and pixels.
    if (const RGBQUAD *palette = FreeImage_GetPalette(bitmap)) {
        const auto *p = reinterpret_cast<const BYTE *>(palette);
        bytes.insert(bytes.end(), p, p + FreeImage_GetColorsUsed(bitmap) * sizeof(RGBQUAD));
    }
    return bytes;
}

// A colour that differs in every channel for every position, so that a
// swapped channel, a mirrored row or a shifted column shows.
uint16_t Reference(int x, int y, int channel, bool eightBit)
{
    // Example: x 1, y 0, channel 2 gives 10 + 40 + 22 = 72, which is 72 as an 8-bit value and 72 *
    // 97 + 3 = 6987 as a 16-bit one. Larger positions wrap in 8 bits, 332 becoming 76, while the
    // largest 16-bit value for the sizes used here is 34147 and still fits.
    const int v = 10 + 40 * x + 70 * y + 11 * channel;
    return eightBit ? static_cast<uint16_t>(v & 0xFF) : static_cast<uint16_t>(v * 97 + 3);
}

using Writer = void (*)(FIBITMAP *bitmap, int x, int y);

// Serves 24 and 32 bits alike. The FI_RGBA constants give the byte position of each channel, which
// depends on the platform's colour order.
void WriteBitmap(FIBITMAP *bitmap, int x, int y)
{
    BYTE *p = BytePixelAt(bitmap, x, y);
    p[FI_RGBA_RED] = static_cast<BYTE>(Reference(x, y, 0, true));
    p[FI_RGBA_GREEN] = static_cast<BYTE>(Reference(x, y, 1, true));
    p[FI_RGBA_BLUE] = static_cast<BYTE>(Reference(x, y, 2, true));
    // At 24 bits the alpha position would already be the first byte of the next pixel, or lie
    // behind the line. The alpha varies from pixel to pixel and is not expected anywhere in the
    // output.
    if (FreeImage_GetBPP(bitmap) == 32)
        p[FI_RGBA_ALPHA] = static_cast<BYTE>(x * 60 + y);
}

// A grey pixel stores the value of channel 0, and the test expects that value in all three output
// channels.
void WriteGrey16(FIBITMAP *bitmap, int x, int y) { *PixelAt<uint16_t>(bitmap, x, y) = Reference(x, y, 0, false); }

void WriteRGB16(FIBITMAP *bitmap, int x, int y)
{
    FIRGB16 *p = PixelAt<FIRGB16>(bitmap, x, y);
    p->red = Reference(x, y, 0, false);
    p->green = Reference(x, y, 1, false);
    p->blue = Reference(x, y, 2, false);
}

// The alpha reaches 54001 at most for the sizes used, so it fits into 16 bits; like the 8-bit
// alpha it must leave no trace in the result.
void WriteRGBA16(FIBITMAP *bitmap, int x, int y)
{
    FIRGBA16 *p = PixelAt<FIRGBA16>(bitmap, x, y);
    p->red = Reference(x, y, 0, false);
    p->green = Reference(x, y, 1, false);
    p->blue = Reference(x, y, 2, false);
    p->alpha = static_cast<uint16_t>(x * 9000 + y);
}

// One pixel type with the function that fills it. The flag eightBit must match the range the
// writer asks Reference for, because it also decides whether the test expects a shift by 8 or a
// plain copy; grey makes it expect channel 0 everywhere.
struct SIntegerCase
{
    const char *name;
    FREE_IMAGE_TYPE type;
    int bpp;
    Writer write;
    bool eightBit;
    bool grey;
};

const SIntegerCase kIntegerCases[] = {
    {"24-bit RGB", FIT_BITMAP, 24, WriteBitmap, true, false},
    {"32-bit RGBA", FIT_BITMAP, 32, WriteBitmap, true, false},
    {"16-bit grey", FIT_UINT16, 16, WriteGrey16, false, true},
    {"RGB16", FIT_RGB16, 48, WriteRGB16, false, false},
    {"RGBA16", FIT_RGBA16, 64, WriteRGBA16, false, false},
};

// FreeImage pads scan lines to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and are
// stored in 16. Code that ignores the padding drifts from the second line on, which a height above
// 1 reveals.
struct SSize
{
    int width;
    int height;
};
// Odd widths leave padding at the end of 8-bit lines.
const SSize kSizes[] = {{5, 3}, {1, 1}, {7, 2}, {2, 5}};

} // namespace

// Both forms read the same bitmap without it being filled again, so the threaded run also depends
// on the plain run having left the pixels alone.
TEST(ExposureConvert, IntegerTypesCopyOrWidenInBothForms)
{
    for (const SIntegerCase &c : kIntegerCases) {
        for (const SSize &size : kSizes) {
            BitmapPtr bitmap(FreeImage_AllocateT(c.type, size.width, size.height, c.bpp));
            ASSERT_TRUE(bitmap);
            for (int y = 0; y < size.height; ++y)
                for (int x = 0; x < size.width; ++x)
                    c.write(bitmap.get(), x, y);
            for (const bool threaded : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + " " + std::to_string(size.width) + "x"
                             + std::to_string(size.height) + (threaded ? " threaded" : " plain"));
                // Starts from the opposite value, so the 0 checked afterwards can only come from
                // the conversion.
                MP_UI_SetLoadedIsHDRMode(1);
                const SPicture picture = Convert(bitmap.get(), threaded);
                EXPECT_EQ(MP_UI_GetLoadedIsHDRMode(), 0);
                for (int y = 0; y < size.height; ++y) {
                    for (int x = 0; x < size.width; ++x) {
                        for (int ch = 0; ch < 3; ++ch) {
                            const uint16_t v = Reference(x, y, c.grey ? 0 : ch, c.eightBit);
                            // An 8-bit 72 becomes 72 * 256 = 18432, while 16-bit samples must
                            // arrive bit for bit.
                            const uint16_t expected = c.eightBit ? static_cast<uint16_t>(v << 8) : v;
                            ASSERT_EQ(picture.At(x, y)[ch], expected) << "x " << x << " y " << y << " ch " << ch;
                        }
                    }
                }
            }
        }
    }
}

// Uses fixed numbers instead of Reference, so an error in that helper cannot hide here. White
// becomes 255 * 256 = 65280 and not 65535: the widening is a shift, not a stretch to the full
// range.
TEST(ExposureConvert, EightBitValuesWidenBy256)
{
    for (const int bpp : {24, 32}) {
        BitmapPtr bitmap(FreeImage_Allocate(2, 1, bpp));
        BYTE *p = BytePixelAt(bitmap.get(), 0, 0);
        p[FI_RGBA_RED] = 10;
        p[FI_RGBA_GREEN] = 20;
        p[FI_RGBA_BLUE] = 30;
        BYTE *q = BytePixelAt(bitmap.get(), 1, 0);
        q[FI_RGBA_RED] = q[FI_RGBA_GREEN] = q[FI_RGBA_BLUE] = 255;
        for (const bool threaded : {false, true}) {
            const SPicture picture = Convert(bitmap.get(), threaded);
            EXPECT_EQ(picture.At(0, 0)[0], 2560);
            EXPECT_EQ(picture.At(0, 0)[1], 5120);
            EXPECT_EQ(picture.At(0, 0)[2], 7680);
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_EQ(picture.At(1, 0)[ch], 65280) << bpp << " bpp, channel " << ch;
        }
    }
}

namespace
{

// Colours whose channels are 0 or 255 survive a trip through 16-bit
// 5-6-5 pixels exactly.
const RGBQUAD kPure[] = {
    {0, 0, 255, 0},     // red (RGBQUAD is blue, green, red)
    {0, 255, 0, 0},     // green
    {255, 0, 0, 0},     // blue
    {255, 255, 255, 0}, // white
    {0, 255, 255, 0},   // yellow
    {0, 0, 0, 0},       // black
};

// Neighbours in a row differ by one colour and rows by two, so a shifted column or a mirrored row
// changes the picture. The 5x3 size already uses all six colours.
int PureIndex(int x, int y) { return (x + 2 * y) % 6; }

// Used directly as the source of the 5-6-5 and 5-5-5 bitmaps, so all of these formats share the
// expectation in PureColour.
BitmapPtr MakePureColourBitmap(int width, int height)
{
    BitmapPtr bitmap(FreeImage_Allocate(width, height, 24));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const RGBQUAD &c = kPure[PureIndex(x, y)];
            BYTE *p = BytePixelAt(bitmap.get(), x, y);
            p[FI_RGBA_RED] = c.rgbRed;
            p[FI_RGBA_GREEN] = c.rgbGreen;
            p[FI_RGBA_BLUE] = c.rgbBlue;
        }
    }
    return bitmap;
}

// The colours sit at entries 10 to 15 and the rest of the palette is black. Pixel (1, 1) has
// colour 3, stores 13 and must come out white; taking the stored index for a grey level would give
// 13 instead.
BitmapPtr MakePalette8(int width, int height)
{
    BitmapPtr bitmap(FreeImage_Allocate(width, height, 8));
    RGBQUAD *palette = FreeImage_GetPalette(bitmap.get());
    for (int i = 0; i < 256; ++i)
        palette[i] = RGBQUAD{0, 0, 0, 0};
    for (int i = 0; i < 6; ++i)
        palette[10 + i] = kPure[i];
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            *BytePixelAt(bitmap.get(), x, y) = static_cast<BYTE>(10 + PureIndex(x, y));
    return bitmap;
}

// A grey 8-bit picture has the identity palette: index i is grey i.
BitmapPtr MakeGrey8(int width, int height)
{
    BitmapPtr bitmap(FreeImage_Allocate(width, height, 8));
    RGBQUAD *palette = FreeImage_GetPalette(bitmap.get());
    for (int i = 0; i < 256; ++i)
        palette[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            *BytePixelAt(bitmap.get(), x, y) = static_cast<BYTE>(Reference(x, y, 0, true));
    return bitmap;
}

// The result is a standard bitmap of 16 bits, not FIT_UINT16, so the same depth must lead to a
// different treatment than 16-bit grey. The 24-bit source is only needed until the converted
// bitmap exists.
BitmapPtr Make565(int width, int height)
{
    BitmapPtr rgb = MakePureColourBitmap(width, height);
    return BitmapPtr(FreeImage_ConvertTo16Bits565(rgb.get()));
}

BitmapPtr Make555(int width, int height)
{
    BitmapPtr rgb = MakePureColourBitmap(width, height);
    return BitmapPtr(FreeImage_ConvertTo16Bits555(rgb.get()));
}

// Index 0 is black and index 1 white, and only the pixels of colour 3 get their bit set. The
// others rely on FreeImage_Allocate handing out zeroed pixels.
BitmapPtr MakeOneBit(int width, int height)
{
    BitmapPtr bitmap(FreeImage_Allocate(width, height, 1));
    RGBQUAD *palette = FreeImage_GetPalette(bitmap.get());
    palette[0] = kPure[5];
    palette[1] = kPure[3];
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (PureIndex(x, y) == 3) {
                BYTE *line = FreeImage_GetScanLine(bitmap.get(), height - 1 - y);
                // Pixels are packed with the leftmost in the highest bit: x 3 sets 0x80 >> 3 =
                // 0x10 in byte 0. BytePixelAt cannot address them because they are smaller than a
                // byte.
                line[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
            }
        }
    }
    return bitmap;
}

// A bitmap maker paired with the colours it must yield. Both functions have to derive a pixel from
// the same formula, otherwise the test compares two different pictures.
struct SWidenedCase
{
    const char *name;
    BitmapPtr (*make)(int width, int height);
    // The 8-bit colour expected at (x, y).
    void (*expected)(int x, int y, int rgb[3]);
};

// Picks the fields by name, since RGBQUAD lists blue first and the converted picture starts with
// red.
void PureColour(int x, int y, int rgb[3])
{
    const RGBQUAD &c = kPure[PureIndex(x, y)];
    rgb[0] = c.rgbRed;
    rgb[1] = c.rgbGreen;
    rgb[2] = c.rgbBlue;
}

void GreyColour(int x, int y, int rgb[3]) { rgb[0] = rgb[1] = rgb[2] = Reference(x, y, 0, true); }

// Must select the same colour index 3 that MakeOneBit sets bits for.
void OneBitColour(int x, int y, int rgb[3]) { rgb[0] = rgb[1] = rgb[2] = PureIndex(x, y) == 3 ? 255 : 0; }

const SWidenedCase kWidenedCases[] = {
    {"8-bit palette", MakePalette8, PureColour},
    {"8-bit grey", MakeGrey8, GreyColour},
    {"16-bit 565", Make565, PureColour},
    {"16-bit 555", Make555, PureColour},
    {"1-bit", MakeOneBit, OneBitColour},
};

} // namespace

// These formats need an intermediate copy with 24 bits, and the test pins two things about it: the
// colours match those of a 24-bit bitmap, and the caller's bitmap is not replaced or altered on
// the way.
TEST(ExposureConvert, OtherStandardBitmapsGoThroughA24BitCopy)
{
    for (const SWidenedCase &c : kWidenedCases) {
        for (const SSize &size : kSizes) {
            BitmapPtr bitmap = c.make(size.width, size.height);
            ASSERT_TRUE(bitmap) << c.name;
            // Taken once before both forms run, so a change made by either one shows in the
            // comparison after it.
            const std::vector<BYTE> before = Snapshot(bitmap.get());
            for (const bool threaded : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + " " + std::to_string(size.width) + "x"
                             + std::to_string(size.height) + (threaded ? " threaded" : " plain"));
                MP_UI_SetLoadedIsHDRMode(1);
                const SPicture picture = Convert(bitmap.get(), threaded);
                EXPECT_EQ(MP_UI_GetLoadedIsHDRMode(), 0);
                for (int y = 0; y < size.height; ++y) {
                    for (int x = 0; x < size.width; ++x) {
                        int rgb[3];
                        c.expected(x, y, rgb);
                        for (int ch = 0; ch < 3; ++ch)
                            ASSERT_EQ(picture.At(x, y)[ch], rgb[ch] << 8) << "x " << x << " y " << y << " ch " << ch;
                    }
                }
                EXPECT_EQ(Snapshot(bitmap.get()), before);
            }
        }
    }
}

// A refused bitmap must leave both outputs alone: the picture buffer and the HDR mode.
TEST(ExposureConvert, RefusedTypesChangeNothing)
{
    const struct
    {
        const char *name;
        FREE_IMAGE_TYPE type;
        int bpp;
    } cases[] = {
        {"INT16", FIT_INT16, 16},
        {"UINT32", FIT_UINT32, 32},
        {"INT32", FIT_INT32, 32},
        {"DOUBLE", FIT_DOUBLE, 64},
        {"COMPLEX", FIT_COMPLEX, 128},
    };
    for (const auto &c : cases) {
        BitmapPtr bitmap(FreeImage_AllocateT(c.type, 3, 2, c.bpp));
        ASSERT_TRUE(bitmap) << c.name;
        for (const bool threaded : {false, true}) {
            // Both starting modes are needed. With only one of them, a conversion that wrongly
            // stored that same value would go unnoticed.
            for (const int mode : {0, 1}) {
                MP_UI_SetLoadedIsHDRMode(mode);
                const SPicture picture = Convert(bitmap.get(), threaded);
                EXPECT_EQ(MP_UI_GetLoadedIsHDRMode(), mode) << c.name;
                for (const uint16_t v : picture.values)
                    ASSERT_EQ(v, kUntouched) << c.name;
            }
        }
    }

    // A bitmap read without its pixels and no bitmap at all.
    BitmapPtr header = MakeHeaderOnlyBitmap(3, 2);
    ASSERT_TRUE(header);
    // Confirms the fixture first: with pixels present the conversion would have something to
    // convert and the checks below would mean nothing.
    ASSERT_FALSE(FreeImage_HasPixels(header.get()));
    MP_UI_SetLoadedIsHDRMode(1);
    const SPicture picture = Convert(header.get(), true);
    EXPECT_EQ(MP_UI_GetLoadedIsHDRMode(), 1);
    for (const uint16_t v : picture.values)
        EXPECT_EQ(v, kUntouched);
    // Without a bitmap there is no size to measure, so Convert is bypassed and a single value
    // stands as the buffer. It is enough because nothing may be written.
    uint16_t untouched = kUntouched;
    CExposure::own_FreeImage_ConvertToRGB16(nullptr, &untouched, false);
    EXPECT_EQ(untouched, kUntouched);
}

namespace
{

// Float bitmaps of one channel (FIT_FLOAT) or RGBA float (FIT_RGBAF) whose
// samples run from 0 to `top` in picture order (rows from the top, red before
// green before blue), so that every output value must be at least its
// predecessor. RGBA float alpha is far above the colours: it must not count.
BitmapPtr MakeFloatRamp(FREE_IMAGE_TYPE type, int width, int height, float top)
{
    BitmapPtr bitmap(FreeImage_AllocateT(type, width, height));
    const int channels = type == FIT_FLOAT ? 1 : 3;
    // A 5x3 ramp has 15 samples in grey and 45 in colour. Dividing by the count minus one puts the
    // last sample at top, so at least two samples are needed.
    const int samples = width * height * channels;
    int i = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (type == FIT_FLOAT) {
                *PixelAt<float>(bitmap.get(), x, y) = top * static_cast<float>(i++) / static_cast<float>(samples - 1);
            } else {
                FIRGBAF *p = PixelAt<FIRGBAF>(bitmap.get(), x, y);
                // The counter advances in three separate statements, which fixes the order red,
                // green, blue that RampOrder reads back.
                p->red = top * static_cast<float>(i++) / static_cast<float>(samples - 1);
                p->green = top * static_cast<float>(i++) / static_cast<float>(samples - 1);
                p->blue = top * static_cast<float>(i++) / static_cast<float>(samples - 1);
                p->alpha = 1.0e6f;
            }
        }
    }
    return bitmap;
}

// The output values in the order the ramp was written.
std::vector<uint16_t> RampOrder(const SPicture &picture, bool grey)
{
    std::vector<uint16_t> values;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            for (int ch = 0; ch < (grey ? 1 : 3); ++ch)
                values.push_back(picture.At(x, y)[ch]);
    return values;
}

// Returns what the conversion prints and hands the picture back through the pointer. The capture
// encloses the conversion alone, and it must be closed before another one starts, since GoogleTest
// allows only one capture of stdout at a time.
std::string CaptureConversion(FIBITMAP *bitmap, bool threaded, SPicture *picture)
{
    ::testing::internal::CaptureStdout();
    *picture = Convert(bitmap, threaded);
    return ::testing::internal::GetCapturedStdout();
}

} // namespace

TEST(ExposureConvert, FloatRangesGiveOrderedPicturesNeitherBlackNorWhite)
{
    // Read from the settings, so the expected curve follows the gamma in force instead of assuming
    // a value.
    const float gamma = MP_UI_GetHDRGammaValue();
    for (const FREE_IMAGE_TYPE type : {FIT_FLOAT, FIT_RGBAF}) {
        const bool grey = type == FIT_FLOAT;
        // The ranges lie below, exactly at and far above 1, because the curve changes its form
        // once the maximum passes 1.
        for (const float top : {0.3f, 0.4f, 0.8f, 1.0f, 1000.0f}) {
            SCOPED_TRACE(std::string(grey ? "float grey" : "RGBA float") + " 0.." + std::to_string(top));
            // Built anew for each range, as a float conversion may write to the samples of its
            // input.
            BitmapPtr bitmap = MakeFloatRamp(type, 5, 3, top);
            MP_UI_SetLoadedIsHDRMode(0);
            SPicture picture;
            const std::string printed = CaptureConversion(bitmap.get(), false, &picture);
            EXPECT_EQ(MP_UI_GetLoadedIsHDRMode(), 1);
            EXPECT_NE(printed.find("Min: 0.000000 | Max: "), std::string::npos) << printed;
            // Grey must be equal in all channels; this is checked first because RampOrder looks at
            // one channel only.
            if (grey) {
                for (int y = 0; y < picture.height; ++y) {
                    for (int x = 0; x < picture.width; ++x) {
                        ASSERT_EQ(picture.At(x, y)[1], picture.At(x, y)[0]);
                        ASSERT_EQ(picture.At(x, y)[2], picture.At(x, y)[0]);
                    }
                }
            }

            const std::vector<uint16_t> values = RampOrder(picture, grey);
            EXPECT_EQ(values.front(), 0);
            EXPECT_EQ(values.back(), 65535);
            for (size_t i = 1; i < values.size(); ++i)
                ASSERT_LE(values[i - 1], values[i]) << "sample " << i;
            // The middle sample: half the range, bent by the gamma alone below a
            // range of 1 and flatter above.
            const float add = top > 1.0f ? std::log(std::log(top) + 1.0f) : 0.0f;
            // The middle sample is exactly half the range: number 7 of 0 to 14 in grey, 22 of 0 to
            // 44 in colour. For a maximum of 1000 the addition is ln(ln(1000) + 1) = ln(7.908),
            // about 2.07, which makes the exponent smaller and lifts the middle tones. Up to 1 it
            // is 0 and the gamma acts alone.
            const double expected = std::pow(0.5, 1.0 / (gamma + add)) * 65535.0;
            EXPECT_NEAR(values[values.size() / 2], expected, 2.0);
            // Fixed bounds beside the formula, so that a gamma setting which drives the middle
            // tones to black or white fails as well.
            EXPECT_GT(values[values.size() / 2], 20000);
            EXPECT_LT(values[values.size() / 2], 65000);
        }
    }
}

// With all samples equal the range would be 0 wide. The printed maximum lies 0.001 above the
// minimum, which keeps the division defined; every sample minus the black point is 0, so the whole
// picture comes out black.
TEST(ExposureConvert, ConstantFloatGreyUsesItsValueAsBlackPoint)
{
    BitmapPtr bitmap(FreeImage_AllocateT(FIT_FLOAT, 3, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            *PixelAt<float>(bitmap.get(), x, y) = 0.25f;
    SPicture picture;
    const std::string printed = CaptureConversion(bitmap.get(), true, &picture);
    EXPECT_NE(printed.find("Min: 0.250000 | Max: 0.251000 -> add: 0.000000\r\n"), std::string::npos) << printed;
    for (const uint16_t v : picture.values)
        EXPECT_EQ(v, 0);
}

TEST(ExposureConvert, FloatSamplesAreCleanedInPlace)
{
    // Negative samples count as 0 and are set to 0 in the caller's bitmap; a
    // NaN counts as 0 and +Inf as the brightest finite sample.
    BitmapPtr bitmap(FreeImage_AllocateT(FIT_FLOAT, 5, 1));
    const float samples[5] = {-5.0f, 0.0f, 2.0f, std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity()};
    for (int x = 0; x < 5; ++x)
        *PixelAt<float>(bitmap.get(), x, 0) = samples[x];
    const SPicture picture = Convert(bitmap.get(), false);
    // The -5 has been replaced in the bitmap itself, while the valid 2 is still there unchanged.
    EXPECT_EQ(*PixelAt<float>(bitmap.get(), 0, 0), 0.0f);
    EXPECT_EQ(*PixelAt<float>(bitmap.get(), 2, 0), 2.0f);
    // The range runs from 0 to 2, the largest finite sample. So 2 is white, infinity joins it, and
    // the negative sample and the NaN end up black. Had infinity set the maximum, the 2 would no
    // longer reach 65535.
    const uint16_t expected[5] = {0, 0, 65535, 0, 65535};
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(picture.At(x, 0)[0], expected[x]) << "x " << x;
}

TEST(ExposureConvert, FloatGreyAndRGBAFloatAgreeInBothForms)
{
    for (const FREE_IMAGE_TYPE type : {FIT_FLOAT, FIT_RGBAF}) {
        BitmapPtr plain = MakeFloatRamp(type, 7, 4, 37.0f);
        // Cloned before either conversion, because the first could otherwise hand altered samples
        // to the second. The results are compared for exact equality, without a tolerance for the
        // split into threads.
        BitmapPtr threaded(FreeImage_Clone(plain.get()));
        EXPECT_EQ(Convert(plain.get(), false).values, Convert(threaded.get(), true).values);
    }
}

// The plain form does not look at the range: 1.0 is white whatever else the picture holds. If the
// 1000 were taken as the maximum, 0.5 would come out nearly black.
TEST(ExposureConvert, RGBFloatPlainMapsOneToWhiteAndClips)
{
    const float gamma = MP_UI_GetHDRGammaValue();
    const float samples[] = {0.0f, 0.5f, 1.0f, 2.0f, -1.0f, 1000.0f};
    const int n = static_cast<int>(std::size(samples));
    // One sample per pixel and channel, in a different order per channel.
    BitmapPtr bitmap(FreeImage_AllocateT(FIT_RGBF, n, 1));
    for (int x = 0; x < n; ++x) {
        // Pixel 0 gets 0, 0.5 and 1; pixel 5 wraps round to 1000, 0 and 0.5. Each sample thus
        // passes through each channel once, and swapped channels show.
        FIRGBF *p = PixelAt<FIRGBF>(bitmap.get(), x, 0);
        p->red = samples[x];
        p->green = samples[(x + 1) % n];
        p->blue = samples[(x + 2) % n];
    }
    // The limits are tested before the power is taken, since a negative base with a fractional
    // exponent gives NaN. In between the value is cut to an integer, not rounded.
    const auto expected = [gamma](float v) -> uint16_t {
        if (v <= 0.0f)
            return 0;
        if (v >= 1.0f)
            return 65535;
        return static_cast<uint16_t>(static_cast<int>(std::pow(v, 1.0f / gamma) * 65535.0f));
    };
    MP_UI_SetLoadedIsHDRMode(0);
    SPicture picture;
    const std::string printed = CaptureConversion(bitmap.get(), false, &picture);
    // The whole text is compared, so the plain form must not print a line about the range as the
    // grey and RGBA types do.
    EXPECT_EQ(printed, "Image Type: FIT_RGBF - MT: 0\r\n");
    EXPECT_EQ(MP_UI_GetLoadedIsHDRMode(), 1);
    for (int x = 0; x < n; ++x) {
        // One step of tolerance covers float rounding just beside an integer, where the cut can
        // fall either way.
        EXPECT_NEAR(picture.At(x, 0)[0], expected(samples[x]), 1) << "x " << x;
        EXPECT_NEAR(picture.At(x, 0)[1], expected(samples[(x + 1) % n]), 1) << "x " << x;
        EXPECT_NEAR(picture.At(x, 0)[2], expected(samples[(x + 2) % n]), 1) << "x " << x;
    }
    // The clipped ends are checked again without the tolerance: samples 1.0 and 2.0 must both give
    // full white, not 65534.
    EXPECT_EQ(picture.At(2, 0)[0], 65535);
    EXPECT_EQ(picture.At(3, 0)[0], 65535);
}

TEST(ExposureConvert, RGBFloatThreadedStretchesTheRangeTopDown)
{
    // The threaded form normalises the range: the darkest sample becomes 0 and
    // the brightest 65535. Row 0 (top) holds the dark pixel.
    BitmapPtr bitmap(FreeImage_AllocateT(FIT_RGBF, 3, 2));
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            FIRGBF *p = PixelAt<FIRGBF>(bitmap.get(), x, y);
            // The background of 4 lies between the darkest sample 2 and the brightest 8, so it
            // must become neither black nor white.
            p->red = p->green = p->blue = 4.0f;
        }
    }
    *PixelAt<FIRGBF>(bitmap.get(), 0, 0) = FIRGBF{2.0f, 2.0f, 2.0f};
    *PixelAt<FIRGBF>(bitmap.get(), 2, 1) = FIRGBF{8.0f, 8.0f, 8.0f};
    MP_UI_SetLoadedIsHDRMode(0);
    SPicture picture;
    const std::string printed = CaptureConversion(bitmap.get(), true, &picture);
    // Searching backwards from position 0 tests for a prefix only; the threaded form may print
    // more after this line.
    EXPECT_EQ(printed.rfind("Image Type: FIT_RGBF - MT: 1\r\n", 0), 0u) << printed;
    EXPECT_EQ(MP_UI_GetLoadedIsHDRMode(), 1);
    // The dark pixel is at the top left and the bright one at the bottom right. Written upside
    // down, both places would hold the background value instead.
    EXPECT_EQ(picture.At(0, 0)[0], 0);
    EXPECT_EQ(picture.At(2, 1)[2], 65535);
    // Only strict bounds are asked of the background, so the check does not depend on the exact
    // curve between the two ends.
    EXPECT_GT(picture.At(1, 0)[1], 0);
    EXPECT_LT(picture.At(1, 0)[1], 65535);
}
