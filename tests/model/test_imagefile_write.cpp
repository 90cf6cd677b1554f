// Image files written through our own handle, with the write-back handed to
// the disk as the file grows: the same bytes as FreeImage_Save writes, over
// a longer file too, and a refusal where the file cannot be made.
#include "model/imagefile/imagefile_write.h"
#include "tests/model/imagefixtures.h"
#include "tests/support/filebytes.h"

#include <FreeImage.h>

#include <QtCore/QFile>

#include <gtest/gtest.h>

namespace {

TEST(ImageFileWrite, SameBytesAsFreeImageSaves)
{
    CFixtureFolder folder;
    struct SCase
    {
        const char *name;
        FREE_IMAGE_FORMAT format;
        bool sixteenBit;
        int width, height, flags;
    };
    // 1500 x 1200 16-bit is 10.8 MB: handed to the disk on the way.
    const SCase cases[] = {
        {"16-bit TIFF, several hand-overs", FIF_TIFF, true, 1500, 1200, TIFF_NONE},
        {"16-bit TIFF, one pixel", FIF_TIFF, true, 1, 1, TIFF_NONE},
        {"8-bit TIFF, LZW", FIF_TIFF, false, 301, 203, TIFF_LZW},
        {"8-bit TIFF with a thumbnail", FIF_TIFF, false, 640, 480, TIFF_NONE},
        {"PNG", FIF_PNG, true, 257, 131, PNG_DEFAULT},
        {"JPEG", FIF_JPEG, false, 257, 131, 90},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        BitmapPtr picture = MakeCodecPicture(c.sixteenBit, c.width, c.height);
        FreeImage_SetMetadataKeyValue(FIMD_COMMENTS, picture.get(), "Software", "Acutix");
        if (c.width == 640) {
            BitmapPtr thumbnail(FreeImage_MakeThumbnail(picture.get(), 100, TRUE));
            FreeImage_SetThumbnail(picture.get(), thumbnail.get());
        }
        const QString expected = folder.Path("freeimage.bin"), ours = folder.Path("ours.bin");
        ASSERT_TRUE(FreeImage_Save(c.format, picture.get(), QFile::encodeName(expected).constData(), c.flags));
        // Over a longer file: nothing of it is left behind.
        ASSERT_TRUE(WriteBytes(ours, QByteArray(int(QFile(expected).size()) + 70000, 'x')));
        ASSERT_TRUE(SaveFreeImageFile(c.format, picture.get(), ours, c.flags));
        EXPECT_TRUE(ReadBytes(ours) == ReadBytes(expected));
        ASSERT_TRUE(QFile::remove(ours));
        ASSERT_TRUE(SaveFreeImageFile(c.format, picture.get(), ours, c.flags));
        EXPECT_TRUE(ReadBytes(ours) == ReadBytes(expected));
    }
}

TEST(ImageFileWrite, RefusedWhereNoFileCanBeMade)
{
    CFixtureFolder folder;
    BitmapPtr picture = MakeCodecPicture(true, 20, 10);
    EXPECT_FALSE(SaveFreeImageFile(FIF_TIFF, picture.get(), folder.Path("missing/x.tiff"), TIFF_NONE));
    EXPECT_FALSE(QFile::exists(folder.Path("missing/x.tiff")));
    EXPECT_FALSE(SaveFreeImageFile(FIF_TIFF, nullptr, folder.Path("none.tiff"), TIFF_NONE));
    EXPECT_FALSE(QFile::exists(folder.Path("none.tiff")));
    // A folder in the file's place.
    EXPECT_FALSE(SaveFreeImageFile(FIF_TIFF, picture.get(), folder.Path(""), TIFF_NONE));
}

} // namespace
