// Camera RAW files as the tests write them, read through the program's
// loader: exact linear pixels, the camera's metadata through the embedded
// preview, mosaics, cut files, and the orientation of a portrait photo.

#include "model/imagefile/imagefile.h"
#include "tests/model/imagefixtures.h"
#include "tests/support/dngwriter.h"

#include <FreeImage.h>

#include <gtest/gtest.h>

#include <QtCore/QFile>

#include <cstdlib>

namespace
{

// Each test describes a small DNG in an SDngFile, writes it to a CFixtureFolder and decodes it
// again, so the expected result follows from the fields that were set. Most decoding goes through
// LoadImageFile; the metadata test and the preview part of the portrait test call FreeImage_Load
// directly to choose the RAW flags themselves. Decoded bitmaps end up in a BitmapPtr. MetadataText
// and Pixel16 turn what FreeImage returns into values that are easy to compare.
QString MetadataText(FIBITMAP *bitmap, FREE_IMAGE_MDMODEL model, const char *key)
{
    FITAG *tag = nullptr;
    // A missing tag reads as an empty string, which is what the row without a preview expects.
    if (!FreeImage_GetMetadata(model, bitmap, key, &tag) || !tag)
        return {};
    // The text is copied into a QString at once because FreeImage_TagToString returns a buffer
    // that it reuses.
    return QString::fromLatin1(FreeImage_TagToString(model, tag)).trimmed();
}

// The pixel at (x, y) from the top of a 48-bit picture.
std::array<int, 3> Pixel16(FIBITMAP *bitmap, int x, int y)
{
    const auto *row = reinterpret_cast<const FIRGB16 *>(
        FreeImage_GetScanLine(bitmap, static_cast<int>(FreeImage_GetHeight(bitmap)) - 1 - y));
    return {row[x].red, row[x].green, row[x].blue};
}

TEST(RawFiles, LinearRawComesBackWithTheWrittenValues)
{
    CFixtureFolder folder;
    const QString path = folder.Path("linear.dng");
    SDngFile dng;
    dng.data = SDngFile::EData::eLinearRaw;
    dng.width = 96;
    dng.height = 64;
    // The left half has three unequal channels, so swapped channels would show; the right half is
    // a neutral grey.
    dng.pixel = [](int x, int) -> std::array<uint16_t, 3> {
        return x < 48 ? std::array<uint16_t, 3>{16000, 4000, 8000} : std::array<uint16_t, 3>{30000, 30000, 30000};
    };
    ASSERT_TRUE(WriteDng(path, dng));
    // DNG is built on TIFF, so this pins down that the file is recognised as RAW and not as an
    // ordinary TIFF.
    ASSERT_EQ(ImageFileFormat(path), FIF_RAW);
    BitmapPtr bitmap(LoadImageFile(path, nullptr));
    ASSERT_TRUE(bitmap);
    // Type and size are settled before Pixel16 casts the rows and indexes into them.
    ASSERT_EQ(FreeImage_GetImageType(bitmap.get()), FIT_RGB16);
    ASSERT_EQ(FreeImage_GetWidth(bitmap.get()), 96u);
    ASSERT_EQ(FreeImage_GetHeight(bitmap.get()), 64u);
    const struct
    {
        // The points keep clear of the colour change at x = 48, the nearest being 8 columns away,
        // so blending at the edge does not enter the comparison.
        int x, y;
        std::array<int, 3> rgb;
    } cases[] = {{10, 10, {16000, 4000, 8000}}, {40, 60, {16000, 4000, 8000}}, {70, 5, {30000, 30000, 30000}}};
    for (const auto &k : cases) {
        const std::array<int, 3> got = Pixel16(bitmap.get(), k.x, k.y);
        // The decoder's colour matrices round to within two levels.
        for (int c = 0; c < 3; ++c)
            EXPECT_LE(std::abs(got[size_t(c)] - k.rgb[size_t(c)]), 2) << k.x << "," << k.y << " channel " << c;
    }
}

TEST(RawFiles, TheCameraMetadataComesWithTheJpegPreviewOnly)
{
    struct SCase
    {
        SDngFile::EPreview preview;
        const char *make;
        const char *model;
        const char *iso;
        const char *dateTime;
    };
    // Both rows are written with the same camera fields and differ only in the preview. The model
    // goes in as "Canon EOS 5D" and is expected back without the make.
    const SCase cases[] = {
        {SDngFile::EPreview::eJpeg, "Canon", "EOS 5D", "400", "2026:03:14 09:26:53"},
        {SDngFile::EPreview::eNone, "", "", "", ""},
    };
    for (const SCase &k : cases) {
        SCOPED_TRACE(int(k.preview));
        CFixtureFolder folder;
        const QString path = folder.Path("camera.dng");
        SDngFile dng;
        dng.preview = k.preview;
        dng.make = "Canon";
        dng.model = "Canon EOS 5D";
        dng.iso = 400;
        dng.dateTime = "2026:03:14 09:26:53";
        ASSERT_TRUE(WriteDng(path, dng));
        // The full decode and the preview load must report the same tags. Without a preview in the
        // file, RAW_PREVIEW still has to return a bitmap.
        for (const int flags : {RAW_DEFAULT, RAW_PREVIEW}) {
            BitmapPtr bitmap(FreeImage_Load(FIF_RAW, QFile::encodeName(path).constData(), flags));
            ASSERT_TRUE(bitmap);
            EXPECT_EQ(MetadataText(bitmap.get(), FIMD_EXIF_MAIN, "Make"), QLatin1String(k.make));
            EXPECT_EQ(MetadataText(bitmap.get(), FIMD_EXIF_MAIN, "Model"), QLatin1String(k.model));
            EXPECT_EQ(MetadataText(bitmap.get(), FIMD_EXIF_EXIF, "ISOSpeedRatings"), QLatin1String(k.iso));
            EXPECT_EQ(MetadataText(bitmap.get(), FIMD_EXIF_MAIN, "DateTime"), QLatin1String(k.dateTime));
        }
    }
}

TEST(RawFiles, AMosaicIsDemosaicedToItsSize)
{
    CFixtureFolder folder;
    const QString path = folder.Path("mosaic.dng");
    SDngFile dng;
    dng.width = 120;
    dng.height = 80;
    ASSERT_TRUE(WriteDng(path, dng));
    BitmapPtr bitmap(LoadImageFile(path, nullptr));
    ASSERT_TRUE(bitmap);
    // Only type and size are compared here, since demosaicing interpolates the colours.
    EXPECT_EQ(FreeImage_GetImageType(bitmap.get()), FIT_RGB16);
    EXPECT_EQ(FreeImage_GetWidth(bitmap.get()), 120u);
    EXPECT_EQ(FreeImage_GetHeight(bitmap.get()), 80u);
}

TEST(RawFiles, CutFilesAreRefusedOrReadWithoutHarm)
{
    SDngFile dng;
    dng.width = 64;
    dng.height = 48;
    // Measured before truncateTo is set, so this is the full length from which the last two cuts
    // are derived.
    const qsizetype whole = MakeDng(dng).size();
    // The cuts run from an empty file, through one that ends inside the 8-byte TIFF header, to one
    // that lacks just its last byte.
    for (const qsizetype cut : {qsizetype(0), qsizetype(7), qsizetype(40), qsizetype(300), whole / 2, whole - 1}) {
        SCOPED_TRACE(cut);
        CFixtureFolder folder;
        const QString path = folder.Path("cut.dng");
        dng.truncateTo = cut;
        ASSERT_TRUE(WriteDng(path, dng));
        ASSERT_EQ(QFile(path).size(), cut);
        // Starting from eOk means that a refusal which sets no reason fails the test below.
        EImageFileCheck check = EImageFileCheck::eOk;
        BitmapPtr bitmap(LoadImageFile(path, nullptr, &check));
        // Refused with a reason, or a picture of the file's size at most.
        if (bitmap) {
            EXPECT_LE(FreeImage_GetWidth(bitmap.get()), 64u);
            EXPECT_LE(FreeImage_GetHeight(bitmap.get()), 48u);
        } else {
            EXPECT_NE(check, EImageFileCheck::eOk);
        }
    }
}

// The RAW reader turns a portrait photo upright itself: the automatic
// rotation, on or off, must leave it standing, and a preview the same.
TEST(RawFiles, APortraitRawStandsUprightOnceWithRotationOnAndOff)
{
    CFixtureFolder folder;
    const QString path = folder.Path("portrait.dng");
    SDngFile dng;
    dng.width = 64;
    dng.height = 48;
    dng.previewWidth = 32;
    dng.previewHeight = 24;
    // Exif orientation 6 asks for a quarter turn clockwise, so 64 x 48 becomes 48 x 64 and the 32
    // x 24 preview becomes 24 x 32.
    dng.orientation = 6;
    ASSERT_TRUE(WriteDng(path, dng));
    for (const bool rotation : {false, true}) {
        SCOPED_TRACE(rotation);
        float luminance = -1.0f;
        // The tag must read 1 afterwards: a 6 left on an upright picture would make the next
        // reader turn it again.
        BitmapPtr bitmap(RotateFreeImageByExifOrientation(LoadImageFile(path, &luminance), rotation));
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(FreeImage_GetWidth(bitmap.get()), 48u);
        EXPECT_EQ(FreeImage_GetHeight(bitmap.get()), 64u);
        EXPECT_EQ(OrientationTag(bitmap.get()), 1);
    }
    BitmapPtr preview(FreeImage_Load(FIF_RAW, QFile::encodeName(path).constData(), RAW_PREVIEW));
    ASSERT_TRUE(preview);
    EXPECT_EQ(FreeImage_GetWidth(preview.get()), 24u);
    // The mark has to come before the rotation call, which is then expected to leave the 24 x 32
    // preview as it is.
    MarkRawDecodeUpright(preview.get());
    // release() gives up the old handle first, so a bitmap replaced during rotation is not freed
    // twice.
    BitmapPtr turned(RotateFreeImageByExifOrientation(preview.release(), true));
    EXPECT_EQ(FreeImage_GetWidth(turned.get()), 24u);
    EXPECT_EQ(FreeImage_GetHeight(turned.get()), 32u);
}

} // namespace
