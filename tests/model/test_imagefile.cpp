/*
 * Checks how picture files are recognised, judged and loaded. The tests write small pictures with
 * the fixture helpers, in many cases change a few bytes, and take the path through
 * ImageFileFormat, which names the format, CheckImageFile, which judges the content, and
 * LoadImageFile, which returns a FreeImage bitmap or null with a reason. Bitmaps belong to the
 * caller and are freed by BitmapPtr; RotateFreeImageByExifOrientation takes one over and may hand
 * back the same one. The diagnostic switch and the message handler are global, so tests that
 * change them reset them at the end.
 */
#include "model/imagefile/imagefile.h"

#include "engine/core/MP_calc_settings.h"
#include "model/imagefile/freeimagemessages.h"
#include "model/imagefile/tiffdirectory.h"
#include "tests/model/imagefixtures.h"

#include <FreeImage.h>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStringList>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

namespace
{

// Rounds down: 0.6 of 1001 bytes leaves 600. The start of the file stays, and with it the
// signature by which a format is recognised.
QByteArray Truncated(const QByteArray &bytes, double share)
{
    return bytes.left(static_cast<int>(bytes.size() * share));
}

// The corner that holds the white mark, as it is shown: 0 top-left, 1
// top-right, 2 bottom-right, 3 bottom-left; -1 when none is white.
int WhiteCorner(FIBITMAP *bitmap)
{
    const int w = static_cast<int>(FreeImage_GetWidth(bitmap)), h = static_cast<int>(FreeImage_GetHeight(bitmap));
    // Looks one pixel inside each corner, in the order of the result: for 64 x 40 these are (1,
    // 1), (62, 1), (62, 38) and (1, 38), with y counted from the top.
    const int xs[4] = {1, w - 2, w - 2, 1}, ys[4] = {1, 1, h - 2, h - 2};
    for (int i = 0; i < 4; ++i) {
        const SRgb c = PixelFromTop(bitmap, xs[i], ys[i]);
        // The bound is 200 and not 255 because JPEG does not give pixel values back exactly.
        if (c.r > 200 && c.g > 200 && c.b > 200)
            return i;
    }
    return -1;
}
} // namespace

// The loaded type must equal the written one in each row. A loader that turned 16-bit or float
// pictures into 8-bit ones would lose their range, and the size checks alone would not notice.
TEST(ImageFile, LoadsEveryPixelTypeWithItsNativeType)
{
    CFixtureFolder folder;
    struct SCase
    {
        const char *name;
        FREE_IMAGE_FORMAT format;
        FREE_IMAGE_TYPE written;
        // Save flags for FreeImage, such as the EXR compression or the JPEG quality; 0 takes the
        // format's default.
        int flags;
        FREE_IMAGE_TYPE loaded;
    };
    const SCase cases[] = {
        {"rgb8.tif", FIF_TIFF, FIT_BITMAP, 0, FIT_BITMAP},
        {"rgb16.tif", FIF_TIFF, FIT_RGB16, 0, FIT_RGB16},
        {"rgb16.png", FIF_PNG, FIT_RGB16, 0, FIT_RGB16},
        {"float.tif", FIF_TIFF, FIT_RGBF, 0, FIT_RGBF},
        {"float.pfm", FIF_PFM, FIT_RGBF, 0, FIT_RGBF},
        {"float.exr", FIF_EXR, FIT_RGBF, EXR_FLOAT, FIT_RGBF},
        {"piz.exr", FIF_EXR, FIT_RGBF, EXR_PIZ, FIT_RGBF},
        {"picture.bmp", FIF_BMP, FIT_BITMAP, 0, FIT_BITMAP},
        {"picture.ppm", FIF_PPMRAW, FIT_BITMAP, 0, FIT_BITMAP},
        {"picture.tga", FIF_TARGA, FIT_BITMAP, 0, FIT_BITMAP},
        {"picture.jpg", FIF_JPEG, FIT_BITMAP, JPEG_QUALITYSUPERB, FIT_BITMAP},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.Path(c.name);
        // A width of 37 pixels at three bytes makes 111 bytes a row, which is no multiple of four,
        // so rows with padding are covered.
        ASSERT_TRUE(WritePicture(path, c.format, c.written, 37, 21, c.flags));
        EXPECT_EQ(CheckImageFile(path, ImageFileFormat(path)), EImageFileCheck::eOk);
        // 0 and eNotAnImage are not the expected results, so the load must write both outputs: eOk
        // for the check, and -1 for the luminance of these files, which are no camera raws.
        float luminance = 0.0f;
        EImageFileCheck check = EImageFileCheck::eNotAnImage;
        BitmapPtr bitmap(LoadImageFile(path, &luminance, &check));
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(check, EImageFileCheck::eOk);
        EXPECT_EQ(FreeImage_GetImageType(bitmap.get()), c.loaded);
        EXPECT_EQ(FreeImage_GetWidth(bitmap.get()), 37u);
        EXPECT_EQ(FreeImage_GetHeight(bitmap.get()), 21u);
        EXPECT_EQ(luminance, -1.0f);
    }
}

// A name beyond ASCII must survive the way from QString to the file that is opened, both when the
// format is recognised and when the picture is loaded.
TEST(ImageFile, NonAsciiFileNameLoads)
{
    CFixtureFolder folder;
    const QString path = folder.Path(QString::fromUtf8("Überblick Größe ñ 写真.png"));
    ASSERT_TRUE(WritePicture(path, FIF_PNG, FIT_BITMAP, 9, 7));
    EXPECT_EQ(ImageFileFormat(path), FIF_PNG);
    BitmapPtr bitmap(LoadImageFile(path, nullptr));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(FreeImage_GetWidth(bitmap.get()), 9u);
}

// Every bad file is refused before FreeImage reads its pixels: each case
// must end at once (a truncated EXR would make FreeImage read forever) and
// allocate nothing near the size it declares.
TEST(ImageFile, BadFilesAreRefusedWithTheirReason)
{
    CFixtureFolder folder;
    // Saves into one scratch file again and again and returns its bytes, which are read before the
    // next call overwrites them. It uses EXPECT because ASSERT returns without a value, which a
    // lambda that returns bytes does not allow.
    auto pictureBytes = [&](FREE_IMAGE_FORMAT format, FREE_IMAGE_TYPE type, int flags, int w, int h) {
        const QString scratch = folder.Path("scratch");
        EXPECT_TRUE(WritePicture(scratch, format, type, w, h, flags));
        return ReadBytes(scratch);
    };
    const QByteArray jpeg = pictureBytes(FIF_JPEG, FIT_BITMAP, JPEG_QUALITYSUPERB, 64, 48);
    const QByteArray exr = pictureBytes(FIF_EXR, FIT_RGBF, EXR_FLOAT | EXR_NONE, 64, 48);
    const QByteArray exrZip = pictureBytes(FIF_EXR, FIT_RGBF, EXR_ZIP, 64, 48);
    const QByteArray tiff = pictureBytes(FIF_TIFF, FIT_RGB16, 0, 64, 48);
    const QByteArray bmp = pictureBytes(FIF_BMP, FIT_BITMAP, 0, 64, 48);

    // A JPEG whose frame header declares 65535 x 65535.
    QByteArray hugeJpeg = jpeg;
    // FF C0 starts the frame header of a baseline JPEG. Two bytes of length and one of precision
    // follow, so the height is at 5 and 6 and the width at 7 and 8. Without the marker indexOf
    // gives -1, and the ASSERT stops before wrong bytes are changed.
    const int sof = hugeJpeg.indexOf("\xFF\xC0");
    ASSERT_GT(sof, 0);
    hugeJpeg[sof + 5] = hugeJpeg[sof + 6] = hugeJpeg[sof + 7] = hugeJpeg[sof + 8] = '\xFF';
    // A BMP whose header declares far more rows than it holds.
    QByteArray lyingBmp = bmp;
    // A BMP holds its height in bytes 22 to 25, low byte first: 30 00 00 00 for 48 rows becomes 00
    // 40 00 00.
    lyingBmp[22] = '\x00';
    lyingBmp[23] = '\x40'; // 16,384 rows

    // An uncompressed TIFF whose directory declares 20000 x 20000.
    BitmapPtr small(MakeMarkedBitmap(8, 8));
    QByteArray lyingTiff = MakeOrientedTiff(small.get(), 1);
    // The file header takes 8 bytes and the entry count 2; the entries have 12 bytes each, with
    // the value at offset 8. So the values of the first two entries, width and length, begin at
    // bytes 18 and 30.
    lyingTiff[8 + 2 + 8] = lyingTiff[8 + 2 + 12 + 8] = '\x20';
    lyingTiff[8 + 2 + 9] = lyingTiff[8 + 2 + 12 + 9] = '\x4e'; // width and length 0x4e20
    struct SCase
    {
        const char *name;
        QByteArray bytes;
        EImageFileCheck expected;
    };
    // 20000 x 20000 is within the size limit and fails for its missing data; 40000 x 20000 has no
    // data either but is too large, so the size is judged first. short.pgm needs 4 * 4 * 2 = 32
    // bytes and has 31, short.pfm needs 8 * 8 * 3 * 4 = 768 and has 100, and short.tga declares
    // 4096 x 4096 at 24 bits with 20 bytes of data.
    const SCase cases[] = {
        {"text.txt", "Dies ist kein Bild.\n", EImageFileCheck::eNotAnImage},
        {"text.jpg", "Dies ist auch kein Bild.\n", EImageFileCheck::eNotAnImage},
        {"empty.jpg", QByteArray(), EImageFileCheck::eNotAnImage},
        {"truncated.jpg", Truncated(jpeg, 0.6), EImageFileCheck::eDamaged},
        {"huge.jpg", hugeJpeg, EImageFileCheck::eTooLarge},
        {"declares20000.ppm", QByteArray("P6\n20000 20000\n255\n"), EImageFileCheck::eDamaged},
        {"declares40000.ppm", QByteArray("P6\n40000 20000\n255\n"), EImageFileCheck::eTooLarge},
        {"short.pgm", QByteArray("P5 4 4 65535\n") + QByteArray(31, '\x10'), EImageFileCheck::eDamaged},
        {"short.pfm", QByteArray("PF\n8 8\n-1.0\n") + QByteArray(100, '\0'), EImageFileCheck::eDamaged},
        {"ascii.pbm", QByteArray("P1\n# comment\n4 2\n0 1 0 1\n1 0 1 0\n"), EImageFileCheck::eOk},
        {"short.tga", QByteArray("\0\0\x02\0\0\0\0\0\0\0\0\0\x00\x10\x00\x10\x18\0", 18) + QByteArray(20, '\x7f'),
         EImageFileCheck::eDamaged},
        {"lying.bmp", lyingBmp, EImageFileCheck::eDamaged},
        {"truncated.exr", Truncated(exr, 0.5), EImageFileCheck::eDamaged},
        {"truncatedzip.exr", Truncated(exrZip, 0.9), EImageFileCheck::eDamaged},
        {"truncatedzip30.exr", Truncated(exrZip, 0.3), EImageFileCheck::eDamaged},
        {"headeronly.exr", exrZip.left(40), EImageFileCheck::eDamaged},
        {"truncated.tif", Truncated(tiff, 0.5), EImageFileCheck::eDamaged},
        {"declares20000.tif", lyingTiff, EImageFileCheck::eDamaged},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.Path(c.name);
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        const int format = ImageFileFormat(path);
        // A negative format means that none was recognised, so there is no format to hand to
        // CheckImageFile. The reason expected is the same one LoadImageFile gives below.
        EXPECT_EQ(format < 0 ? EImageFileCheck::eNotAnImage : CheckImageFile(path, format), c.expected);
        // Starts as eOk so that a refusal has to overwrite it.
        EImageFileCheck check = EImageFileCheck::eOk;
        BitmapPtr bitmap(LoadImageFile(path, nullptr, &check));
        if (c.expected == EImageFileCheck::eOk) {
            EXPECT_TRUE(bitmap);
        } else {
            EXPECT_FALSE(bitmap);
            EXPECT_EQ(check, c.expected);
        }
    }
}

// An uncompressed EXR of one column and half a billion rows needs an offset
// table of 4 GB, which a 1 KB file cannot hold: it is refused by comparing
// the table's size with the file's, without reading (or allocating) it.
TEST(ImageFile, AnExrTableLongerThanTheFileIsNeitherReadNorAllocated)
{
    CFixtureFolder folder;
    const QString path = folder.Path("lines.exr");
    // Without compression an EXR has one table offset per row, which makes the table as long as
    // possible; ZIP, for one, puts 16 rows into a chunk.
    ASSERT_TRUE(WritePicture(path, FIF_EXR, FIT_RGBF, 4, 4, EXR_FLOAT | EXR_NONE));
    QByteArray bytes = ReadBytes(path);
    // Name and type of the attribute, each with its NUL: 10 + 1 + 5 + 1 = 17 bytes, given as a
    // length because of the NULs. Four bytes with the size of the value follow, which the + 4
    // below skips.
    const QByteArray attribute("dataWindow\0box2i\0", 17);
    const int at = bytes.indexOf(attribute);
    ASSERT_GT(at, 0);
    const int box = at + attribute.size() + 4;
    // Smallest x and y, then largest x and y, both ends included: one column and 496,566,273 rows.
    // At 8 bytes an offset the table would take 3,972,530,184 bytes.
    const qint32 window[4] = {0, 0, 0, 496566272};
    std::memcpy(bytes.data() + box, window, sizeof(window));
    ASSERT_TRUE(WriteBytes(path, bytes));

    // The peak does not fall again, so the difference is what the check added to it. A table read
    // into memory would add almost 4 GB, far more than the 256 MiB allowed below.
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    EXPECT_EQ(CheckImageFile(path, FIF_EXR), EImageFileCheck::eDamaged);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    // ru_maxrss is the process's peak in KiB.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256 * 1024);
}

TEST(ImageFile, EveryOffsetOfTheExrTableMustPointIntoTheFile)
{
    CFixtureFolder folder;
    const QString path = folder.Path("table.exr");
    // The 40 rows fall into chunks of 16, 16 and 8, so the table has 3 * 8 = 24 bytes.
    ASSERT_TRUE(WritePicture(path, FIF_EXR, FIT_RGBF, 16, 40, EXR_ZIP)); // 3 chunks of 16 lines
    const QByteArray good = ReadBytes(path);
    ASSERT_EQ(CheckImageFile(path, FIF_EXR), EImageFileCheck::eOk);
    // The table follows the header's terminating NUL; find it from the first
    // chunk's offset, which is the table's end.
    int tableAt = -1;
    // Starts behind the 8 bytes of magic number and version. A place whose 8 bytes hold its own
    // position plus 24 points right behind a table of that length, where the first chunk begins.
    // The loop condition keeps the whole table inside the file.
    for (int at = 8; at + 24 <= good.size(); ++at) {
        quint64 first = 0;
        std::memcpy(&first, good.constData() + at, 8);
        if (first == static_cast<quint64>(at + 24)) {
            tableAt = at;
            break;
        }
    }
    ASSERT_GT(tableAt, 0);
    for (int entry = 0; entry < 3; ++entry) {
        SCOPED_TRACE(entry);
        // One offset at a time points 100 bytes past the end while the other two stay right, so a
        // check of just the first or the last offset would let some rows pass.
        QByteArray bad = good;
        const quint64 outside = static_cast<quint64>(good.size()) + 100;
        std::memcpy(bad.data() + tableAt + 8 * entry, &outside, 8);
        ASSERT_TRUE(WriteBytes(path, bad));
        EXPECT_EQ(CheckImageFile(path, FIF_EXR), EImageFileCheck::eDamaged);
    }
}

TEST(ImageFile, ExifOrientationTurnsThePictureAsAViewerShowsIt)
{
    CFixtureFolder folder;
    // Where the stored top-left mark is shown: orientation 6 turns the
    // stored picture a quarter clockwise, 8 a quarter counter-clockwise.
    struct SCase
    {
        int orientation;
        int corner;
        bool swapped;
    };
    // Corners are numbered as in WhiteCorner. Orientation 3 is a half turn, so the mark moves to
    // the bottom right and the sides keep their lengths; the quarter turns 6 and 8 make 40 x 64
    // out of 64 x 40.
    const SCase cases[] = {{1, 0, false}, {3, 2, false}, {6, 1, true}, {8, 3, true}};
    for (const SCase &c : cases) {
        for (const bool jpeg : {false, true}) {
            SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << (jpeg ? " jpeg" : " tiff"));
            const QString path = folder.Path(QString("o%1.%2").arg(c.orientation).arg(jpeg ? "jpg" : "tif"));
            if (jpeg) {
                ASSERT_TRUE(WriteOrientedJpeg(path, 64, 40, c.orientation));
            } else {
                BitmapPtr marked(MakeMarkedBitmap(64, 40));
                ASSERT_TRUE(WriteBytes(path, MakeOrientedTiff(marked.get(), c.orientation)));
            }
            // A plain pointer, because the orientation step below takes the bitmap over: it
            // returns this one or a turned one in its place, and the result alone is freed.
            FIBITMAP *loaded = LoadImageFile(path, nullptr);
            ASSERT_TRUE(loaded);
            // The JPEG comes turned from FreeImage and says so; the TIFF keeps
            // its tag until the orientation step.
            EXPECT_EQ(OrientationTag(loaded), jpeg || c.orientation == 1 ? 1 : c.orientation);
            BitmapPtr upright(RotateFreeImageByExifOrientation(loaded, true));
            ASSERT_TRUE(upright);
            EXPECT_EQ(FreeImage_GetWidth(upright.get()), c.swapped ? 40u : 64u);
            EXPECT_EQ(WhiteCorner(upright.get()), c.corner);
            // After the step the tag must say 1, or whoever reads it later would turn the picture
            // again.
            EXPECT_EQ(OrientationTag(upright.get()), 1);
            if (jpeg) {
                EXPECT_EQ(upright.get(), loaded) << "a JPEG must not be turned twice";
            }
        }
    }
}

TEST(ImageFile, OrientationStepKeepsMetadataAndObeysTheSwitch)
{
    BitmapPtr marked(MakeMarkedBitmap(30, 20));
    ASSERT_TRUE(SetOrientationTag(marked.get(), 6));
    FITAG *make = FreeImage_CreateTag();
    FreeImage_SetTagKey(make, "Make");
    FreeImage_SetTagType(make, FIDT_ASCII);
    // Six letters and the closing NUL make 7.
    FreeImage_SetTagCount(make, 7);
    FreeImage_SetTagLength(make, 7);
    FreeImage_SetTagValue(make, "Acutix");
    FreeImage_SetMetadata(FIMD_EXIF_MAIN, marked.get(), "Make", make);
    // FreeImage_SetMetadata stores a copy of the tag, so the one created here still has to be
    // deleted.
    FreeImage_DeleteTag(make);

    // With the switch off the bitmap comes back unturned although its tag says 6, and marked goes
    // on owning it. Null comes back as null, so the result of a failed load can be passed in
    // without a test.
    EXPECT_EQ(RotateFreeImageByExifOrientation(marked.get(), false), marked.get());
    EXPECT_EQ(RotateFreeImageByExifOrientation(nullptr, true), nullptr);

    // release gives up ownership, because the step puts a new bitmap in the place of the one it
    // turns; if marked kept the old one, it would be freed twice.
    BitmapPtr turned(RotateFreeImageByExifOrientation(marked.release(), true));
    ASSERT_TRUE(turned);
    EXPECT_EQ(FreeImage_GetWidth(turned.get()), 20u);
    FITAG *kept = nullptr;
    // The turned picture is a new bitmap, so the tags have to be carried over to it.
    ASSERT_TRUE(FreeImage_GetMetadata(FIMD_EXIF_MAIN, turned.get(), "Make", &kept));
    EXPECT_STREQ(static_cast<const char *>(FreeImage_GetTagValue(kept)), "Acutix");
    // A second pass finds orientation 1 and leaves the bitmap alone.
    FIBITMAP *again = RotateFreeImageByExifOrientation(turned.get(), true);
    // The same pointer comes back, so turned stays the one owner; a second BitmapPtr around it
    // would free the bitmap twice.
    EXPECT_EQ(again, turned.get());
}

// Loading turns the stored 48 x 32 picture to 32 x 48 and sets its orientation to 1, and the saved
// file must carry both. With turned pixels and the old 6 a viewer would turn the picture a second
// time.
TEST(ImageFile, JpegSavedAfterLoadingCarriesUprightOrientation)
{
    CFixtureFolder folder;
    const QString path = folder.Path("six.jpg");
    ASSERT_TRUE(WriteOrientedJpeg(path, 48, 32, 6));
    BitmapPtr loaded(LoadImageFile(path, nullptr));
    ASSERT_TRUE(loaded);
    const QString resaved = folder.Path("resaved.jpg");
    ASSERT_TRUE(SaveFixture(loaded.get(), FIF_JPEG, resaved, JPEG_QUALITYSUPERB));
    // Loaded by FreeImage directly with flags 0, so nothing is turned by the tag and the test sees
    // what the file holds.
    BitmapPtr plain(FreeImage_Load(FIF_JPEG, QFile::encodeName(resaved).constData(), 0));
    ASSERT_TRUE(plain);
    EXPECT_EQ(OrientationTag(plain.get()), 1);
    EXPECT_EQ(FreeImage_GetWidth(plain.get()), 32u);
}

TEST(ImageFile, CameraRawGivesItsDecodeAndThePreviewLuminance)
{
    CFixtureFolder folder;
    const QString path = folder.Path("camera.dng");
    ASSERT_TRUE(WriteBytes(path, MakeMinimalDng(64, 48, 16, 12, 128)));
    ASSERT_EQ(ImageFileFormat(path), FIF_RAW);
    EXPECT_EQ(CheckImageFile(path, FIF_RAW), EImageFileCheck::eOk);
    float luminance = -1.0f;
    BitmapPtr bitmap(LoadImageFile(path, &luminance));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(FreeImage_GetImageType(bitmap.get()), FIT_RGB16);
    // The bounds tell the two pictures in the file apart: the sensor data are 64 x 48 and the
    // preview is 16 x 12. The exact size of the decode is left open.
    EXPECT_GT(FreeImage_GetWidth(bitmap.get()), 40u);
    EXPECT_GT(FreeImage_GetHeight(bitmap.get()), 30u);
    // The luminance is on a scale from 0 to 1: 128 / 255 is about 0.502, and with the tolerance
    // 0.482 to 0.522 passes.
    ASSERT_TRUE(std::isfinite(luminance));
    // The thumbnail is grey 128 of 255.
    EXPECT_NEAR(luminance, 128.0f / 255.0f, 0.02f);

    // Without a luminance request only the decode is made.
    BitmapPtr decodeOnly(LoadImageFile(path, nullptr));
    EXPECT_TRUE(decodeOnly);
}

TEST(ImageFile, TimingLineOnlyWithDiagnosticOutput)
{
    CFixtureFolder folder;
    const QString path = folder.Path("timed.png");
    ASSERT_TRUE(WritePicture(path, FIF_PNG, FIT_BITMAP, 8, 8));
    // The switch is global to the process. Its old value is set again at the end, otherwise the
    // output of later tests would depend on this one.
    const int previous = MP_UI_GetShowExecuteKernelOutput();
    for (const int on : {0, 1}) {
        MP_UI_SetShowExecuteKernelOutput(on);
        testing::internal::CaptureStdout();
        BitmapPtr bitmap(LoadImageFile(path, nullptr));
        // The captured text is fetched before the checks, so that their failure messages go to the
        // real output and not into the text under test.
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(bitmap);
        EXPECT_EQ(out.find(" ms Load: ") != std::string::npos, on == 1) << out;
    }
    MP_UI_SetShowExecuteKernelOutput(previous);
}

// Only regular files (or links to them) are read: a named pipe would block
// the reader until some writer appears, a device may never end.
TEST(ImageFile, OnlyRegularFilesAreRead)
{
    CFixtureFolder folder;
    const QString photo = folder.Path("foto.tif");
    ASSERT_TRUE(WritePicture(photo, FIF_TIFF, FIT_BITMAP, 8, 6));
    const QString pipe = folder.Path("pipe.tif");
    ASSERT_TRUE(MakeNamedPipe(pipe));
    ASSERT_TRUE(QDir(folder.Path(QString())).mkdir("ordner.tif"));
    // A link is judged by what it leads to: the one to the photo loads, while those to the pipe,
    // the folder and the device are refused.
    ASSERT_TRUE(QFile::link(photo, folder.Path("verweis.tif")));
    ASSERT_TRUE(QFile::link(pipe, folder.Path("verweis-pipe.tif")));
    ASSERT_TRUE(QFile::link(folder.Path("ordner.tif"), folder.Path("verweis-ordner.tif")));
    ASSERT_TRUE(QFile::link("/dev/null", folder.Path("geraet.tif")));
    // The target does not exist; the link is made all the same, which gives a name with nothing
    // behind it.
    ASSERT_TRUE(QFile::link(folder.Path("fehlt.tif"), folder.Path("tot.tif")));

    struct SCase
    {
        const char *name;
        bool regular;
    } const cases[] = {
        {"foto.tif", true},          {"verweis.tif", true},         {"pipe.tif", false},
        {"verweis-pipe.tif", false}, {"ordner.tif", false},         {"verweis-ordner.tif", false},
        {"geraet.tif", false},       {"tot.tif", false},            {"fehlt.tif", false},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.Path(c.name);
        EXPECT_EQ(IsRegularFile(path), c.regular);
        if (c.regular) {
            EXPECT_EQ(ImageFileFormat(path), FIF_TIFF);
            BitmapPtr bitmap(LoadImageFile(path, nullptr));
            EXPECT_NE(bitmap, nullptr);
            continue;
        }
        // Format 0, eOk and a profile with text are not the expected results, so a call that
        // leaves its output alone is noticed.
        int format = 0;
        EImageFileCheck check = EImageFileCheck::eOk, loadCheck = EImageFileCheck::eOk;
        FIBITMAP *bitmap = nullptr;
        QByteArray profile("alt");
        // The helper reports whether the calls ended without waiting on the pipe. Their results
        // come back through the captured variables and are compared afterwards.
        EXPECT_TRUE(EndsWithoutWaitingOnPipe(pipe, [&] {
            format = ImageFileFormat(path);
            // FIF_TIFF is passed on although ImageFileFormat gives -1 for this path, so the check
            // and the profile have to refuse the file by themselves and cannot lean on the step
            // before.
            check = CheckImageFile(path, FIF_TIFF);
            bitmap = LoadImageFile(path, nullptr, &loadCheck);
            profile = ImageFileProfile(path, FIF_TIFF, nullptr);
        }));
        EXPECT_EQ(format, -1);
        EXPECT_EQ(check, EImageFileCheck::eNotAnImage);
        EXPECT_EQ(bitmap, nullptr);
        // A name with no file behind it (a dangling link too) is missing.
        const bool missing = QByteArray(c.name) == "tot.tif" || QByteArray(c.name) == "fehlt.tif";
        EXPECT_EQ(loadCheck, missing ? EImageFileCheck::eNotFound : EImageFileCheck::eNotAnImage);
        EXPECT_TRUE(profile.isEmpty());
    }
    EXPECT_FALSE(IsRegularFile(QString()));
}

// Two texts are compared in full; for a damaged and a too large file it is enough that there is
// one. eOk has an empty text.
TEST(ImageFile, CheckMessagesName)
{
    EXPECT_TRUE(ImageFileCheckMessage(EImageFileCheck::eOk).isEmpty());
    EXPECT_EQ(ImageFileCheckMessage(EImageFileCheck::eNotAnImage), QString("Datei ist kein Bild"));
    EXPECT_EQ(ImageFileCheckMessage(EImageFileCheck::eNotFound), QString("Datei nicht gefunden"));
    EXPECT_FALSE(ImageFileCheckMessage(EImageFileCheck::eDamaged).isEmpty());
    EXPECT_FALSE(ImageFileCheckMessage(EImageFileCheck::eTooLarge).isEmpty());
}

namespace
{
// FreeImage's message handler is a plain function pointer without a context argument, so what it
// receives has to go into a global list. The test empties the list before each round.
QStringList g_FreeImageMessages;
void CollectFreeImageMessage(FREE_IMAGE_FORMAT, const char *message)
{
    g_FreeImageMessages << QString::fromLatin1(message);
}
} // namespace

// libtiff's warnings and errors about a file (here a tag that no reader
// knows) reach FreeImage's message handler while the diagnostic output is
// on, and never the terminal. Its complaints when FreeImage's TIFF writer
// asks it for every EXIF tag FreeImage knows, dozens a file, say nothing
// about the file and are dropped.
TEST(ImageFile, TiffLibraryMessagesGoToTheDiagnostics)
{
    CFixtureFolder folder;
    const QString camera = folder.Path("camera.jpg");
    ASSERT_TRUE(WriteCameraJpeg(camera, 32, 24));
    const QString privateTag = folder.Path("private.tif");
    {
        const BitmapPtr marked(MakeMarkedBitmap(8, 6));
        // The last argument puts an entry with the private tag number 65000 into the file, the
        // number looked for in the messages below.
        ASSERT_TRUE(WriteBytes(privateTag, MakeOrientedTiff(marked.get(), 1, 65000)));
    }
    const int previous = MP_UI_GetShowExecuteKernelOutput();
    SetFreeImageMessageHandler(CollectFreeImageMessage);
    for (const int on : {0, 1}) {
        MP_UI_SetShowExecuteKernelOutput(on);
        g_FreeImageMessages.clear();
        // Catches the timing line, which a load prints while the diagnostic output is on.
        testing::internal::CaptureStdout();
        BitmapPtr bitmap(LoadImageFile(camera, nullptr));
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(bitmap);
        testing::internal::CaptureStdout();
        // libtiff writes its messages to the error stream unless handlers are set, so text caught
        // here would mean that a message went past FreeImage's handler.
        testing::internal::CaptureStderr();
        EXPECT_TRUE(SaveFixture(bitmap.get(), FIF_TIFF, folder.Path("camera.tif")));
        const BitmapPtr unusual(LoadImageFile(privateTag, nullptr));
        const std::string terminal = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(unusual);
        EXPECT_EQ(terminal, "") << on;
        const QString shown = g_FreeImageMessages.join(QLatin1Char('\n'));
        // The handler stays installed in both rounds, so the switch alone decides whether the
        // warning reaches it.
        EXPECT_EQ(shown.contains(QStringLiteral("65000")), on == 1) << shown.toStdString();
        EXPECT_FALSE(shown.contains(QStringLiteral("unknown tag"))) << shown.toStdString();
    }
    // Null takes the collecting function out again, so messages of later tests do not end up in
    // the list.
    SetFreeImageMessageHandler(nullptr);
    MP_UI_SetShowExecuteKernelOutput(previous);
}

namespace
{
// A JPEG cut in the middle of its coded data and closed with the end marker,
// as a broken transfer leaves it: the header check finds nothing wrong, and
// libjpeg pads the missing blocks with grey.
QByteArray CutJpegScan(const QByteArray &jpeg)
{
    // FF DA starts the scan header. Its two length bytes, high byte first, count themselves but
    // not the marker, hence the + 2. With the marker at 600 and a length of 12 the coded data
    // begin at 614; of 2000 bytes, 614 + 1386 / 3 = 1076 stay before the end marker. uchar keeps
    // bytes above 7F from turning negative.
    const int scan = jpeg.indexOf("\xFF\xDA");
    EXPECT_GT(scan, 0);
    const int data = scan + 2 + ((uchar(jpeg[scan + 2]) << 8) | uchar(jpeg[scan + 3]));
    return jpeg.left(data + (jpeg.size() - data) / 3) + QByteArray("\xFF\xD9", 2);
}
} // namespace

// Only formats with a header check of their own reach FreeImage; the ones the
// program offers and writes still load.
TEST(ImageFile, FormatsWithoutAHeaderCheckAreNoImages)
{
    CFixtureFolder folder;
    struct SCase
    {
        const char *name;
        FREE_IMAGE_FORMAT format;
        FREE_IMAGE_TYPE type;
        EImageFileCheck expected;
    };
    const SCase cases[] = {
        {"picture.ico", FIF_ICO, FIT_BITMAP, EImageFileCheck::eNotAnImage},
        {"picture.xpm", FIF_XPM, FIT_BITMAP, EImageFileCheck::eNotAnImage},
        {"picture.wbmp", FIF_WBMP, FIT_BITMAP, EImageFileCheck::eNotAnImage},
        {"picture.png", FIF_PNG, FIT_BITMAP, EImageFileCheck::eOk},
        {"picture.hdr", FIF_HDR, FIT_RGBF, EImageFileCheck::eOk},
        {"picture.jp2", FIF_JP2, FIT_RGB16, EImageFileCheck::eOk},
        {"picture.j2k", FIF_J2K, FIT_BITMAP, EImageFileCheck::eOk},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.Path(c.name);
        BitmapPtr marked(MakeMarkedBitmap(48, 48));
        // WBMP holds one bit a pixel, so its picture is reduced to black and white; the float and
        // 16-bit rows are converted. Each branch makes a new bitmap, so marked and picture each
        // free their own.
        BitmapPtr picture(c.format == FIF_WBMP   ? FreeImage_Threshold(marked.get(), 128)
                          : c.type == FIT_BITMAP ? FreeImage_Clone(marked.get())
                                                 : FreeImage_ConvertToType(marked.get(), c.type));
        ASSERT_TRUE(SaveFixture(picture.get(), c.format, path));
        // The format is recognised in the refused rows too, so their refusal does not come from an
        // unknown signature.
        ASSERT_GE(ImageFileFormat(path), 0);
        EImageFileCheck check = EImageFileCheck::eOk;
        BitmapPtr bitmap(LoadImageFile(path, nullptr, &check));
        EXPECT_EQ(check, c.expected);
        EXPECT_EQ(bool(bitmap), c.expected == EImageFileCheck::eOk);
    }

    // A GIF, read for its comments, passes its check too.
    const QString gif = folder.Path("picture.gif");
    BitmapPtr marked(MakeMarkedBitmap(40, 36));
    // A GIF stores palette colours, so the picture is reduced to a palette first. The file is then
    // checked but not loaded.
    BitmapPtr palette(FreeImage_ColorQuantize(marked.get(), FIQ_WUQUANT));
    ASSERT_TRUE(SaveFixture(palette.get(), FIF_GIF, gif));
    EXPECT_EQ(CheckImageFile(gif, FIF_GIF), EImageFileCheck::eOk);
}

// FreeImage's readers report damage through its message handler and still
// hand back a picture; such a load fails.
TEST(ImageFile, DamageFreeImageReportsFailsTheLoad)
{
    CFixtureFolder folder;
    const QString scratch = folder.Path("scratch");
    ASSERT_TRUE(WritePicture(scratch, FIF_JPEG, FIT_BITMAP, 64, 48, JPEG_QUALITYSUPERB));
    const QByteArray jpeg = ReadBytes(scratch);
    // The damage needs compressed data to show: in an uncompressed strip the changed bytes would
    // just be other pixel values, with nothing to report.
    ASSERT_TRUE(WritePicture(scratch, FIF_TIFF, FIT_BITMAP, 64, 48, TIFF_LZW));
    QByteArray lzw = ReadBytes(scratch);
    // libtiff writes the strips first; garble the middle of the first one.
    ASSERT_GT(lzw.size(), 400);
    // Bytes 40 to 119 lie behind the 8-byte file header and far before the directory at the end,
    // so the structure still reads and the damage shows when the pixels are decoded.
    for (int i = 40; i < 120; ++i)
        lzw[i] = char(0xFF);

    struct SCase
    {
        const char *name;
        QByteArray bytes;
    };
    const SCase cases[] = {
        {"cut.jpg", CutJpegScan(jpeg)},
        {"garbled.tif", lzw},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.Path(c.name);
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        EImageFileCheck check = EImageFileCheck::eOk;
        BitmapPtr bitmap(LoadImageFile(path, nullptr, &check));
        EXPECT_FALSE(bitmap);
        EXPECT_EQ(check, EImageFileCheck::eDamaged);
    }
}

// Messages that begin with "Corrupt JPEG data" stand on both sides: missing data and a bad Huffman
// code fail a load, extra bytes before a marker do not. The beginning of a message is therefore
// not enough to decide.
TEST(ImageFile, OnlyMessagesThatCostPixelsFailALoad)
{
    EXPECT_FALSE(IsHarmlessFreeImageMessage("Premature end of JPEG file"));
    EXPECT_FALSE(IsHarmlessFreeImageMessage("Corrupt JPEG data: premature end of data segment"));
    EXPECT_FALSE(IsHarmlessFreeImageMessage("Corrupt JPEG data: bad Huffman code"));
    EXPECT_FALSE(IsHarmlessFreeImageMessage("Warning: parsing error. Image may be incomplete or contain invalid data !"));
    EXPECT_TRUE(IsHarmlessFreeImageMessage("Corrupt JPEG data: 2 extraneous bytes before marker 0xd9"));
    EXPECT_TRUE(IsHarmlessFreeImageMessage("Invalid SOS parameters for sequential JPEG"));

    // Scopes collect on their own thread only, the innermost alone.
    CFreeImageMessages outer;
    {
        CFreeImageMessages inner;
        // Sends the message through FreeImage's own output function, by which its readers report
        // as well; it reaches the scope opened last.
        FreeImage_OutputMessageProc(FIF_JPEG, "Premature end of JPEG file");
        EXPECT_TRUE(inner.Failed());
    }
    EXPECT_FALSE(outer.Failed());
    FreeImage_OutputMessageProc(FIF_JPEG, "Invalid SOS parameters for sequential JPEG");
    EXPECT_FALSE(outer.Failed());
    // A harmless message is kept although it does not fail the load. The count of 1 also shows
    // that the message inside the inner scope was not passed on to the outer one.
    EXPECT_EQ(outer.Messages().size(), 1u);
}

// When LibRaw cannot take a DNG's sensor data, FreeImage no longer knows the
// file as RAW and opens it with its TIFF reader, which shows the first
// directory: the 32 x 24 preview. Such a file is refused.
TEST(ImageFile, DamagedDngIsRefusedInsteadOfOpeningItsPreview)
{
    CFixtureFolder folder;
    const QByteArray good = MakeMinimalDng(64, 48, 32, 24);
    // The structure of the intact file gives the places to damage: the main directory has an entry
    // that leads to the directory of the sensor data, and that one holds the depth, compression,
    // width and kind of the raw picture.
    const CTiffStructure tiff = CTiffStructure::OfBytes(good.constData(), good.size());
    const std::optional<CTiffStructure::SDirectory> main = tiff.ReadDirectory(tiff.FirstDirectory());
    ASSERT_TRUE(main && main->Find(TiffTag::kSubIfd));
    const uint32_t rawAt = tiff.FirstNumber(*main->Find(TiffTag::kSubIfd)).value_or(0);
    const std::optional<CTiffStructure::SDirectory> raw = tiff.ReadDirectory(rawAt);
    ASSERT_TRUE(raw);
    // The value field of an entry of the sensor data's directory.
    auto put = [&](QByteArray &bytes, uint16_t tag, uint32_t value, int size) {
        // The link to the sensor data stands in the main directory; the other tags are looked up
        // in the sensor directory, because those of the main one describe the preview.
        const CTiffStructure::SEntry *entry = tag == TiffTag::kSubIfd ? main->Find(tag) : raw->Find(tag);
        ASSERT_TRUE(entry);
        // The value begins 8 bytes into an entry, behind tag, type and count, and is stored low
        // byte first: 99 in two bytes becomes 63 00. The size must fit the entry, 2 for a short
        // and 4 for a long number.
        for (int i = 0; i < size; ++i)
            bytes[int(entry->at) + 8 + i] = char((value >> (8 * i)) & 0xFF);
    };
    using Edit = std::function<void(QByteArray &)>;
    struct SCase
    {
        const char *name;
        Edit edit;
    };
    // Each row breaks one thing. The last one sets the two bytes at the head of the sensor
    // directory, its number of entries, to zero.
    const SCase cases[] = {
        {"99 bits a sample", [&](QByteArray &b) { put(b, TiffTag::kBitsPerSample, 99, 2); }},
        {"unknown compression", [&](QByteArray &b) { put(b, TiffTag::kCompression, 99, 2); }},
        {"no width", [&](QByteArray &b) { put(b, TiffTag::kWidth, 0, 4); }},
        {"RGB instead of a mosaic", [&](QByteArray &b) { put(b, TiffTag::kPhotometric, 2, 2); }},
        {"sensor directory outside the file", [&](QByteArray &b) { put(b, TiffTag::kSubIfd, 0x500000, 4); }},
        {"sensor directory without entries", [&](QByteArray &b) { b[int(rawAt)] = b[int(rawAt) + 1] = 0; }},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from the intact bytes, so damage does not add up from row to row.
        QByteArray bytes = good;
        c.edit(bytes);
        const QString path = folder.Path("kaputt.dng");
        ASSERT_TRUE(WriteBytes(path, bytes));
        // The format found is TIFF and no longer RAW, so it is up to the TIFF check to turn the
        // file down.
        EXPECT_EQ(ImageFileFormat(path), FIF_TIFF);
        EImageFileCheck check = EImageFileCheck::eOk;
        BitmapPtr bitmap(LoadImageFile(path, nullptr, &check));
        // The text behind the expectation is evaluated when it fails, so the sizes are not asked
        // of a null bitmap.
        EXPECT_FALSE(bitmap) << FreeImage_GetWidth(bitmap.get()) << " x " << FreeImage_GetHeight(bitmap.get());
        EXPECT_EQ(check, EImageFileCheck::eDamaged);
    }

    // A plain TIFF whose first picture calls itself a reduced copy.
    BitmapPtr small(MakeMarkedBitmap(32, 24));
    QByteArray reduced = MakeOrientedTiff(small.get(), 1);
    const CTiffStructure plain = CTiffStructure::OfBytes(reduced.constData(), reduced.size());
    const std::optional<CTiffStructure::SDirectory> first = plain.ReadDirectory(plain.FirstDirectory());
    ASSERT_TRUE(first && first->Find(TiffTag::kOrientation));
    // The orientation entry becomes a NewSubfileType of 1 (the entries stay
    // sorted: 254 would belong first, and readers do not mind).
    const int entry = int(first->Find(TiffTag::kOrientation)->at);
    // The tag number takes the first two bytes of the entry, low byte first: 12 01 for 274 becomes
    // FE 00 for 254. The value stays 1 because the picture was made with orientation 1, and under
    // the new tag that 1 marks a reduced copy.
    reduced[entry] = char(254);
    reduced[entry + 1] = 0;
    const QString path = folder.Path("vorschau.tif");
    ASSERT_TRUE(WriteBytes(path, reduced));
    EXPECT_EQ(CheckImageFile(path, FIF_TIFF), EImageFileCheck::eDamaged);

    // The intact DNG still loads as the sensor picture.
    const QString intact = folder.Path("heil.dng");
    ASSERT_TRUE(WriteBytes(intact, good));
    BitmapPtr bitmap(LoadImageFile(intact, nullptr));
    ASSERT_TRUE(bitmap);
    // Wider than 40 pixels cannot be the preview, which is 32 wide.
    EXPECT_GT(FreeImage_GetWidth(bitmap.get()), 40u);
}

// The formats whose checks came with the rule that every format needs one:
// a damaged file of each is refused before FreeImage reads it.
TEST(ImageFile, DamagedPngGifRadianceAndJpeg2000AreRefused)
{
    CFixtureFolder folder;
    // Reuses one scratch file, so the bytes are read back before the next format overwrites it.
    auto bytesOf = [&](FREE_IMAGE_FORMAT format, FIBITMAP *bitmap) {
        const QString scratch = folder.Path("scratch");
        EXPECT_TRUE(SaveFixture(bitmap, format, scratch));
        return ReadBytes(scratch);
    };
    BitmapPtr marked(MakeMarkedBitmap(48, 40));
    // The writers take different pixels: a palette picture for GIF and float colours for Radiance;
    // PNG and JPEG 2000 get the marked picture as it is.
    BitmapPtr palette(FreeImage_ColorQuantize(marked.get(), FIQ_WUQUANT));
    BitmapPtr floats(FreeImage_ConvertToType(marked.get(), FIT_RGBF));
    const QByteArray png = bytesOf(FIF_PNG, marked.get());
    const QByteArray gif = bytesOf(FIF_GIF, palette.get());
    const QByteArray hdr = bytesOf(FIF_HDR, floats.get());
    const QByteArray jp2 = bytesOf(FIF_JP2, marked.get());
    QByteArray badDepth = png;
    // The signature takes 8 bytes, the length and name of the header chunk 8, width and height 4
    // each, which puts the bit depth at byte 24. PNG allows 8 and 16 bits for RGB.
    badDepth[24] = 3; // 3 bits for RGB
    QByteArray tallHdr = hdr;
    // The size stands in the file as a line of text, so it can be replaced there. 4000 rows need
    // far more data than the 40 rows in the file; if the line were not found, nothing would change
    // and the test would fail.
    tallHdr.replace("-Y 40 +X 48", "-Y 4000 +X 48");
    // The LZW code size byte follows the picture's descriptor and its
    // colour table; the blocks before it are extensions.
    auto tableBytes = [](char flags) { return (flags & 0x80) ? 3 << ((flags & 7) + 1) : 0; };
    // A GIF begins with 13 bytes of signature and screen descriptor, with the flags at byte 10.
    // With the top bit set, a colour table of 3 bytes times a power of two follows: flags F7 give
    // 3 << 8 = 768 bytes, so the search starts at 781.
    int at = 13 + tableBytes(gif[10]);
    while (at < gif.size() && gif[at] == '!') {
        // Skips the '!' and the label, then the data blocks, each led by its length, up to the
        // zero length that ends the extension. uchar matters for blocks longer than 127 bytes,
        // whose length would otherwise be negative and move the position back.
        at += 2;
        while (at < gif.size() && gif[at] != 0)
            at += 1 + uchar(gif[at]);
        ++at;
    }
    ASSERT_LT(at + 10, gif.size());
    ASSERT_EQ(gif[at], ',');
    QByteArray gifCodeSize = gif;
    // The picture descriptor has 10 bytes counted from the comma, with flags of its own at byte 9
    // and, if they say so, a colour table behind it. GIF allows code sizes up to 8, so 12 must be
    // refused.
    gifCodeSize[at + 10 + tableBytes(gif[at + 9])] = 12;
    struct SCase
    {
        const char *name;
        QByteArray bytes;
    };
    const SCase cases[] = {
        {"cut.png", Truncated(png, 0.7)},
        {"depth.png", badDepth},
        {"cut.gif", Truncated(gif, 0.5)},
        {"codesize.gif", gifCodeSize},
        {"tall.hdr", tallHdr},
        {"cut.jp2", Truncated(jp2, 0.8)},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.Path(c.name);
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        const int format = ImageFileFormat(path);
        // The damage leaves the signature alone, so a format is still found and the refusal must
        // come from the check below.
        ASSERT_GE(format, 0);
        EXPECT_EQ(CheckImageFile(path, format), EImageFileCheck::eDamaged);
    }
}
