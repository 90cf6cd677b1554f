// PNG files whose picture data is deflated in parallel, against the same
// picture written by FreeImage alone at the same level: read back by
// FreeImage, the same pixels and the same metadata; a file of about the same
// size; and the flags left to FreeImage.
#include "engine/core/MP_calc_settings.h"
#include "model/imagefile/pngdeflate.h"
#include "tests/model/imagefixtures.h"

#include <FreeImage.h>

#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(PngDeflate, SamePixelsAndMetadataAsFreeImageWrites)
{
    CFixtureFolder folder;
    struct SCase
    {
        const char *name;
        FREE_IMAGE_TYPE type;
        int width, height;
        int flags;
        int threads;
    };
    // 1200 x 400 16-bit RGB is 5.8 MB of rows: three pieces, the last short.
    const SCase cases[] = {
        {"16-bit, several pieces, default level", FIT_RGB16, 1200, 400, PNG_DEFAULT, 8},
        {"16-bit, several pieces, default level, one thread", FIT_RGB16, 1200, 400, PNG_DEFAULT, 1},
        {"16-bit, best speed, three threads", FIT_RGB16, 1200, 400, PNG_Z_BEST_SPEED, 3},
        {"16-bit, best compression, one piece", FIT_RGB16, 301, 203, PNG_Z_BEST_COMPRESSION, 8},
        {"16-bit, one pixel", FIT_RGB16, 1, 1, PNG_Z_DEFAULT_COMPRESSION, 8},
        {"16-bit, one column", FIT_RGB16, 1, 500, PNG_DEFAULT, 8},
        {"8-bit", FIT_BITMAP, 257, 131, PNG_DEFAULT, 8},
    };
    const int threads = MP_UI_GetIdealThreadCount();
    QByteArray first;
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        MP_UI_SetIdealThreadCount(c.threads);
        BitmapPtr picture = MakeCodecPicture(c.type == FIT_RGB16, c.width, c.height);
        const QByteArray icc = MakeTestProfile();
        FreeImage_CreateICCProfile(picture.get(), const_cast<char *>(icc.constData()), icc.size());
        FreeImage_SetDotsPerMeterX(picture.get(), 11811);
        FreeImage_SetDotsPerMeterY(picture.get(), 11811);
        FreeImage_SetMetadataKeyValue(FIMD_COMMENTS, picture.get(), "Software", "Acutix");
        const QString byFreeImage = folder.Path("freeimage.png");
        const QString parallel = folder.Path("parallel.png");
        ASSERT_TRUE(SaveFixture(picture.get(), FIF_PNG, byFreeImage, c.flags));
        ASSERT_TRUE(SavePngWithParallelDeflate(picture.get(), parallel, c.flags));

        BitmapPtr a(FreeImage_Load(FIF_PNG, QFile::encodeName(byFreeImage).constData(), 0));
        BitmapPtr b(FreeImage_Load(FIF_PNG, QFile::encodeName(parallel).constData(), 0));
        ExpectSamePixels(a.get(), b.get());
        ExpectSamePixels(picture.get(), b.get());
        ExpectSameMetadata(a.get(), b.get());
        EXPECT_EQ(StoredProfile(byFreeImage), StoredProfile(parallel));
        const qint64 mine = QFile(parallel).size(), theirs = QFile(byFreeImage).size();
        EXPECT_LE(mine, theirs + theirs / 50 + 64) << "FreeImage: " << theirs;
        // The file does not depend on the number of threads.
        if (c.width == 1200 && c.flags == PNG_DEFAULT) {
            if (first.isEmpty())
                first = ReadBytes(parallel);
            else
                EXPECT_TRUE(ReadBytes(parallel) == first);
        }
    }
    MP_UI_SetIdealThreadCount(threads);
}

// Flags this writer leaves to FreeImage, and pictures it does not lay out:
// false, and the caller writes the file with FreeImage.
TEST(PngDeflate, LeavesWhatItDoesNotWriteToFreeImage)
{
    CFixtureFolder folder;
    BitmapPtr picture = MakeCodecPicture(true, 40, 30);
    const QString path = folder.Path("left.png");
    EXPECT_FALSE(SavePngWithParallelDeflate(picture.get(), path, PNG_Z_NO_COMPRESSION));
    EXPECT_FALSE(SavePngWithParallelDeflate(picture.get(), path, PNG_INTERLACED));
    EXPECT_FALSE(SavePngWithParallelDeflate(picture.get(), path, PNG_Z_BEST_SPEED | PNG_INTERLACED));
    EXPECT_FALSE(SavePngWithParallelDeflate(nullptr, path, PNG_DEFAULT));
    // A palette picture (1 bit per pixel) is left to FreeImage too.
    BitmapPtr palette(FreeImage_Allocate(40, 30, 1));
    EXPECT_FALSE(SavePngWithParallelDeflate(palette.get(), path, PNG_DEFAULT));
    // A folder that does not exist: nothing is written.
    EXPECT_FALSE(SavePngWithParallelDeflate(picture.get(), folder.Path("missing/x.png"), PNG_DEFAULT));
}

} // namespace
