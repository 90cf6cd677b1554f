// The save's bitmap on the engine's pool: unfilled pixels filled by row
// tasks, and the thumbnail's row pass in bands, against FreeImage's own
// bitmap and thumbnail on a table of sizes and thread counts.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "model/imagefile/bitmaprows.h"
#include "tests/model/imagefixtures.h"
#include "tests/support/engineheld.h"
#include "tests/support/testpicture.h"

#include <FreeImage.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The bitmap saved as a TIFF file: its pixels and everything FreeImage
// writes of it (size, resolution, profile, metadata) as bytes. A file rather
// than FreeImage's memory stream: the byte the TIFF writer skips to put a
// directory on an even offset reads as zero from a file but as whatever the
// stream's buffer held from memory, which made two equal bitmaps differ.
std::vector<unsigned char> TiffBytes(FIBITMAP *bitmap)
{
    QTemporaryDir folder;
    const QByteArray path = folder.filePath(QStringLiteral("rows.tif")).toLocal8Bit();
    if (!folder.isValid() || !FreeImage_Save(FIF_TIFF, bitmap, path.constData(), TIFF_NONE))
        return {};
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    return std::vector<unsigned char>(data.begin(), data.end());
}

// Every byte of every row, the padding to 4 bytes included, as FreeImage's
// own allocation holds it.
void ExpectSameRowBytes(FIBITMAP *actual, FIBITMAP *expected)
{
    ASSERT_EQ(FreeImage_GetPitch(actual), FreeImage_GetPitch(expected));
    ASSERT_EQ(FreeImage_GetHeight(actual), FreeImage_GetHeight(expected));
    const unsigned pitch = FreeImage_GetPitch(actual);
    for (unsigned y = 0; y < FreeImage_GetHeight(actual); ++y)
        ASSERT_EQ(std::memcmp(FreeImage_GetScanLine(actual, int(y)), FreeImage_GetScanLine(expected, int(y)), pitch), 0)
            << "row " << y;
}

TEST(BitmapRows, ThumbnailInBandsIsFreeImages)
{
    struct SCase
    {
        int width, height;
        bool sixteenBit;
        int threads;
    };
    // Wide and tall photos, both passes from one to many bands; pictures
    // below the size (FreeImage's copy), at the size, one row or column
    // thick (FreeImage's own filter for the one pass).
    const SCase cases[] = {
        {1000, 667, true, 8},  {1000, 667, true, 1}, {1000, 667, false, 3}, {667, 1000, true, 3},
        {667, 1000, false, 8}, {257, 131, true, 8},  {101, 3, true, 8},     {3, 500, true, 8},
        {3, 500, false, 1},    {6000, 1, true, 8},   {100, 100, true, 8},   {99, 50, true, 8},
        {1, 1, true, 8},       {1, 1, false, 3},     {1203, 7, false, 8},   {409, 1301, true, 8},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << (c.sixteenBit ? " 16-bit" : " 8-bit") << ", "
                                        << c.threads << " threads");
        const testsupport::CEngineStateGuard guard;
        MP_UI_SetIdealThreadCount(c.threads);
        BitmapPtr picture = MakeCodecPicture(c.sixteenBit, c.width, c.height);
        ASSERT_TRUE(picture);
        const QByteArray icc = MakeTestProfile();
        FreeImage_CreateICCProfile(picture.get(), const_cast<char *>(icc.constData()), icc.size());
        FreeImage_SetDotsPerMeterX(picture.get(), 11811);
        FreeImage_SetDotsPerMeterY(picture.get(), 11811);
        FreeImage_SetMetadataKeyValue(FIMD_COMMENTS, picture.get(), "Software", "Acutix");
        BitmapPtr expected(FreeImage_MakeThumbnail(picture.get(), 100, TRUE));
        BitmapPtr banded(MakeThumbnailInBands(picture.get(), 100));
        ASSERT_TRUE(expected);
        ASSERT_TRUE(banded);
        ASSERT_EQ(FreeImage_GetImageType(banded.get()), FreeImage_GetImageType(expected.get()));
        ASSERT_EQ(FreeImage_GetBPP(banded.get()), FreeImage_GetBPP(expected.get()));
        ExpectSamePixels(banded.get(), expected.get());
        ExpectSameMetadata(banded.get(), expected.get());
        EXPECT_EQ(TiffBytes(banded.get()), TiffBytes(expected.get()));
    }
}

TEST(BitmapRows, ThumbnailOfOtherLayoutsIsFreeImages)
{
    // Grey and float pictures go to FreeImage as they are.
    BitmapPtr grey(FreeImage_AllocateT(FIT_UINT16, 300, 200));
    BitmapPtr colour(FreeImage_AllocateT(FIT_RGBF, 300, 200));
    ASSERT_TRUE(grey && colour);
    for (FIBITMAP *picture : {grey.get(), colour.get()}) {
        for (unsigned y = 0; y < FreeImage_GetHeight(picture); ++y) {
            BYTE *row = FreeImage_GetScanLine(picture, int(y));
            for (unsigned x = 0; x < FreeImage_GetLine(picture); ++x)
                row[x] = BYTE((x * 7 + y * 3) & 0x3F);
        }
        BitmapPtr expected(FreeImage_MakeThumbnail(picture, 100, TRUE));
        BitmapPtr banded(MakeThumbnailInBands(picture, 100));
        ASSERT_TRUE(expected && banded);
        EXPECT_EQ(TiffBytes(banded.get()), TiffBytes(expected.get()));
    }
    EXPECT_EQ(MakeThumbnailInBands(nullptr, 100), nullptr);
}

TEST(BitmapRows, UnfilledBitmapFilledByRowTasks)
{
    struct SCase
    {
        int width, height, threads;
        bool sixteenBit;
    };
    // Widths whose rows need padding to 4 bytes in both layouts.
    const SCase cases[] = {{1, 1, 8, true},      {1, 57, 3, true},  {333, 21, 8, true},    {7, 41, 1, true},
                           {1201, 403, 8, true}, {2, 19, 3, true},  {1, 1, 8, false},      {1, 57, 3, false},
                           {333, 21, 8, false},  {7, 41, 1, false}, {1201, 403, 8, false}, {2, 19, 3, false}};
    for (const SCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << (c.sixteenBit ? " 16-bit" : " 8-bit") << ", "
                                        << c.threads << " threads");
        const testsupport::CEngineStateGuard guard;
        MP_UI_SetIdealThreadCount(c.threads);
        BitmapPtr source = MakeCodecPicture(c.sixteenBit, c.width, c.height);
        BitmapPtr expected(c.sixteenBit ? FreeImage_AllocateT(FIT_RGB16, c.width, c.height)
                                        : FreeImage_AllocateT(FIT_BITMAP, c.width, c.height, 24));
        ASSERT_TRUE(source && expected);
        ASSERT_EQ(FreeImage_GetBPP(source.get()), FreeImage_GetBPP(expected.get()));
        MP_Buffer<unsigned char> pixels;
        BitmapPtr bitmap(c.sixteenBit ? AllocateUnfilledRgb16Bitmap(c.width, c.height, pixels)
                                      : AllocateUnfilledRgb8Bitmap(c.width, c.height, pixels));
        ASSERT_TRUE(bitmap);
        ASSERT_TRUE(pixels);
        EXPECT_EQ(FreeImage_GetImageType(bitmap.get()), FreeImage_GetImageType(expected.get()));
        EXPECT_EQ(FreeImage_GetBPP(bitmap.get()), FreeImage_GetBPP(expected.get()));
        EXPECT_EQ(FreeImage_GetPitch(bitmap.get()), FreeImage_GetPitch(expected.get()));
        EXPECT_EQ(FreeImage_GetRedMask(bitmap.get()), FreeImage_GetRedMask(expected.get()));
        EXPECT_EQ(FreeImage_GetGreenMask(bitmap.get()), FreeImage_GetGreenMask(expected.get()));
        EXPECT_EQ(FreeImage_GetBlueMask(bitmap.get()), FreeImage_GetBlueMask(expected.get()));
        EXPECT_EQ(FreeImage_GetBits(bitmap.get()), pixels.get());
        // Memory a picture used before: nothing of it may be left in a row.
        std::memset(pixels.get(), 0xA5, size_t(FreeImage_GetPitch(bitmap.get())) * size_t(c.height));
        // Memory a picture used before: nothing of it may reach the file.
        std::memset(pixels.get(), 0xA5, size_t(FreeImage_GetPitch(bitmap.get())) * size_t(c.height));
        // As the save fills them: file row k from the source's row k, turned.
        const size_t line = FreeImage_GetLine(source.get());
        const auto fill = [&](int k, unsigned char *scanline) {
            std::memcpy(scanline, FreeImage_GetScanLine(source.get(), c.height - 1 - k), line);
        };
        std::vector<int> steps, serialSteps;
        const int step = c.height / 20 + 1;
        for (int k = 0; k < c.height; ++k) {
            fill(k, FreeImage_GetScanLine(expected.get(), k));
            if (k % step == 0)
                serialSteps.push_back(k);
        }
        FillBitmapRows(bitmap.get(), fill, [&](int k) { steps.push_back(k); });
        EXPECT_EQ(steps, serialSteps);
        ExpectSamePixels(bitmap.get(), expected.get());
        ExpectSameRowBytes(bitmap.get(), expected.get());
        EXPECT_EQ(TiffBytes(bitmap.get()), TiffBytes(expected.get()));
        bitmap.reset(); // the header before its pixels
    }
}

TEST(BitmapRows, UnfilledBitmapRefusedWithoutMemory)
{
    MP_Buffer<unsigned char> pixels;
    MP_SetAllocationRefusal([](size_t) { return true; });
    FIBITMAP *refused = AllocateUnfilledRgb16Bitmap(300, 200, pixels);
    MP_SetAllocationRefusal(nullptr);
    EXPECT_EQ(refused, nullptr);
    EXPECT_FALSE(pixels);
    MP_SetAllocationRefusal([](size_t) { return true; });
    refused = AllocateUnfilledRgb8Bitmap(300, 200, pixels);
    MP_SetAllocationRefusal(nullptr);
    EXPECT_EQ(refused, nullptr);
    EXPECT_FALSE(pixels);
    EXPECT_EQ(AllocateUnfilledRgb8Bitmap(0, 5, pixels), nullptr);
    EXPECT_EQ(AllocateUnfilledRgb16Bitmap(0, 5, pixels), nullptr);
    EXPECT_EQ(AllocateUnfilledRgb16Bitmap(5, -1, pixels), nullptr);
}

} // namespace

// A batch run saves one photo while the engine computes the next: the save's
// row work does not wait for the engine, and comes out the same.
TEST(BitmapRows, ASaveBesideAnotherThreadsEngineOperationDoesNotWaitForIt)
{
    const testsupport::CEngineStateGuard guard;
    MP_UI_SetIdealThreadCount(4);
    BitmapPtr picture = MakeCodecPicture(false, 1203, 701);
    BitmapPtr source = MakeCodecPicture(true, 301, 203);
    ASSERT_TRUE(picture && source);
    BitmapPtr expectedThumbnail(FreeImage_MakeThumbnail(picture.get(), 100, TRUE));
    ASSERT_TRUE(expectedThumbnail);

    CEngineHeldElsewhere engine;
    BitmapPtr thumbnail(MakeThumbnailInBands(picture.get(), 100));
    MP_Buffer<unsigned char> pixels;
    BitmapPtr bitmap(AllocateUnfilledRgb16Bitmap(301, 203, pixels));
    ASSERT_TRUE(bitmap);
    FillBitmapRows(bitmap.get(),
                   [&](int k, unsigned char *scanline) {
                       std::memcpy(scanline, FreeImage_GetScanLine(source.get(), 203 - 1 - k), size_t(301) * 6);
                   },
                   {});
    EXPECT_TRUE(engine.Release()) << "the save waited for the other thread's operation";
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(TiffBytes(thumbnail.get()), TiffBytes(expectedThumbnail.get()));
    for (int k = 0; k < 203; ++k)
        ASSERT_EQ(std::memcmp(FreeImage_GetScanLine(bitmap.get(), k), FreeImage_GetScanLine(source.get(), 202 - k),
                              size_t(301) * 6),
                  0)
            << "row " << k;
    bitmap.reset();
}
