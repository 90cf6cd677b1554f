#include "model/exposure.h"
#include "model/imagefile/imagefile.h"

#include "tests/model/imagefixtures.h"

#include <FreeImage.h>

#include <gtest/gtest.h>

#include <functional>

// A camera's EXIF block is written byte by byte here, with every directory
// FreeImage walks (main, EXIF, GPS, interoperability, a Canon maker note and
// the thumbnail's), so that each can be damaged on its own. FreeImage's EXIF
// reader follows such damage outside the block; the loader must refuse the
// file before it does.

namespace
{
void PutLe16(QByteArray &b, int at, uint32_t v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}

void PutLe32(QByteArray &b, int at, uint32_t v)
{
    PutLe16(b, at, v & 0xFFFF);
    PutLe16(b, at + 2, v >> 16);
}

// A little-endian directory entry.
void Entry(QByteArray &b, int at, int tag, int type, uint32_t count, uint32_t value)
{
    PutLe16(b, at, tag);
    PutLe16(b, at + 2, type);
    PutLe32(b, at + 4, count);
    PutLe32(b, at + 8, value);
}

// Where the parts of the block lie, counted from its TIFF header.
namespace At
{
constexpr int kIfd0 = 8;         // Make, EXIF and GPS pointers; next: IFD1
constexpr int kMake = 50;        // "Canon\0"
constexpr int kExif = 56;        // exposure time, maker note, interoperability pointer
constexpr int kExposure = 98;    // 1/250
constexpr int kMakerNote = 106;  // a Canon directory of one entry
constexpr int kInterop = 124;
constexpr int kGps = 142;
constexpr int kIfd1 = 160;       // the thumbnail
constexpr int kThumbnail = 202;

// The value fields of entries that the damages below rewrite.
constexpr int kExifPointer = kIfd0 + 2 + 12 * 1 + 8;
constexpr int kExposureOffset = kExif + 2 + 8;
constexpr int kInteropPointer = kExif + 2 + 12 * 2 + 8;
constexpr int kThumbnailOffset = kIfd1 + 2 + 12 * 1 + 8;
constexpr int kThumbnailLength = kIfd1 + 2 + 12 * 2 + 8;
} // namespace At

// The TIFF structure of the EXIF block (what follows "Exif\0\0").
QByteArray CameraTiff(const QByteArray &thumbnail)
{
    QByteArray t(At::kThumbnail, '\0');
    t.replace(0, 4, QByteArray("II*\0", 4));
    PutLe32(t, 4, At::kIfd0);
    PutLe16(t, At::kIfd0, 3);
    Entry(t, At::kIfd0 + 2, 0x010F, 2, 6, At::kMake);
    Entry(t, At::kIfd0 + 14, 0x8769, 4, 1, At::kExif);
    Entry(t, At::kIfd0 + 26, 0x8825, 4, 1, At::kGps);
    PutLe32(t, At::kIfd0 + 38, At::kIfd1);
    t.replace(At::kMake, 6, QByteArray("Canon\0", 6));

    PutLe16(t, At::kExif, 3);
    Entry(t, At::kExif + 2, 0x829A, 5, 1, At::kExposure);
    Entry(t, At::kExif + 14, 0x927C, 7, 18, At::kMakerNote);
    Entry(t, At::kExif + 26, 0xA005, 4, 1, At::kInterop);
    PutLe32(t, At::kExposure, 1);
    PutLe32(t, At::kExposure + 4, 250);

    // Canon's maker note is a plain directory: the camera settings as shorts.
    PutLe16(t, At::kMakerNote, 1);
    Entry(t, At::kMakerNote + 2, 0x0001, 3, 2, 0x00020001);

    PutLe16(t, At::kInterop, 1);
    Entry(t, At::kInterop + 2, 0x0001, 2, 4, 0);
    t.replace(At::kInterop + 10, 4, QByteArray("R98\0", 4));

    PutLe16(t, At::kGps, 1);
    Entry(t, At::kGps + 2, 0x0000, 1, 4, 0x00000202);

    PutLe16(t, At::kIfd1, 3);
    Entry(t, At::kIfd1 + 2, 0x0103, 3, 1, 6);
    Entry(t, At::kIfd1 + 14, 0x0201, 4, 1, At::kThumbnail);
    Entry(t, At::kIfd1 + 26, 0x0202, 4, 1, uint32_t(thumbnail.size()));
    return t + thumbnail;
}

// A JPEG written by FreeImage with an application segment put in after its
// start marker.
QByteArray WithSegment(const QByteArray &jpeg, int marker, const QByteArray &payload)
{
    QByteArray segment(4, '\0');
    segment[0] = char(0xFF);
    segment[1] = char(marker);
    segment[2] = char(((payload.size() + 2) >> 8) & 0xFF);
    segment[3] = char((payload.size() + 2) & 0xFF);
    return jpeg.left(2) + segment + payload + jpeg.mid(2);
}

QByteArray PictureJpeg(int width, int height)
{
    BitmapPtr bitmap(MakeMarkedBitmap(width, height));
    FIMEMORY *memory = FreeImage_OpenMemory();
    FreeImage_SaveToMemory(FIF_JPEG, bitmap.get(), memory, 90);
    BYTE *data = nullptr;
    DWORD size = 0;
    FreeImage_AcquireMemory(memory, &data, &size);
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    FreeImage_CloseMemory(memory);
    return bytes;
}

QByteArray ExifSegment(const QByteArray &tiff) { return QByteArray("Exif\0\0", 6) + tiff; }

QByteArray CameraJpeg(const QByteArray &tiff) { return WithSegment(PictureJpeg(64, 48), 0xE1, ExifSegment(tiff)); }

int MetadataCount(FIBITMAP *bitmap, FREE_IMAGE_MDMODEL model)
{
    return static_cast<int>(FreeImage_GetMetadataCount(model, bitmap));
}
} // namespace

// The sound block, built the way cameras write it, loads with all of its
// directories and its thumbnail, through the loader and the metadata reader.
TEST(ImageFileExif, SoundCameraBlockLoadsWithItsMetadata)
{
    CFixtureFolder folder;
    const QString path = folder.Path("kamera.jpg");
    ASSERT_TRUE(WriteBytes(path, CameraJpeg(CameraTiff(MakeStaleThumbnailJpeg()))));
    ASSERT_EQ(CheckImageFile(path, FIF_JPEG), EImageFileCheck::eOk);

    EImageFileCheck check = EImageFileCheck::eDamaged;
    BitmapPtr bitmap(LoadImageFile(path, nullptr, &check));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(check, EImageFileCheck::eOk);
    EXPECT_EQ(FreeImage_GetWidth(bitmap.get()), 64u);
    EXPECT_GE(MetadataCount(bitmap.get(), FIMD_EXIF_MAIN), 1);
    EXPECT_GE(MetadataCount(bitmap.get(), FIMD_EXIF_EXIF), 1);
    EXPECT_GE(MetadataCount(bitmap.get(), FIMD_EXIF_GPS), 1);
    EXPECT_GE(MetadataCount(bitmap.get(), FIMD_EXIF_INTEROP), 1);
    EXPECT_GE(MetadataCount(bitmap.get(), FIMD_EXIF_MAKERNOTE), 1);
    FIBITMAP *thumbnail = FreeImage_GetThumbnail(bitmap.get());
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(FreeImage_GetWidth(thumbnail), 16u);

    CExposure exposure;
    exposure.m_sFilePath = path;
    exposure.LoadExif();
    EXPECT_EQ(exposure.m_sCameraMaker, QStringLiteral("Canon"));
    EXPECT_FLOAT_EQ(exposure.m_fExposureTime, 1.0f / 250.0f);
}

// What FreeImage itself writes: its EXIF block with a thumbnail (the
// fixtures' camera JPEG), and a JFXX thumbnail of a bitmap that has one.
TEST(ImageFileExif, JpegsFreeImageWritesStillLoad)
{
    CFixtureFolder folder;
    const QString camera = folder.Path("camera.jpg");
    ASSERT_TRUE(WriteCameraJpeg(camera, 80, 60));
    BitmapPtr loaded(LoadImageFile(camera, nullptr));
    ASSERT_TRUE(loaded);
    EXPECT_GE(MetadataCount(loaded.get(), FIMD_EXIF_MAIN), 1);
    EXPECT_NE(FreeImage_GetThumbnail(loaded.get()), nullptr);

    BitmapPtr picture(MakeMarkedBitmap(80, 60));
    BitmapPtr small(MakeMarkedBitmap(16, 12));
    ASSERT_TRUE(FreeImage_SetThumbnail(picture.get(), small.get()));
    const QString jfxx = folder.Path("jfxx.jpg");
    ASSERT_TRUE(SaveFixture(picture.get(), FIF_JPEG, jfxx, 90));
    ASSERT_TRUE(ReadBytes(jfxx).contains(QByteArray("JFXX\0", 5)));
    BitmapPtr withThumbnail(LoadImageFile(jfxx, nullptr));
    ASSERT_TRUE(withThumbnail);
    EXPECT_NE(FreeImage_GetThumbnail(withThumbnail.get()), nullptr);
}

// Each damage alone makes the file one FreeImage would read outside the
// block (or in a circle): refused as damaged by the loader, before FreeImage
// parses it, and left unread by the metadata reader.
TEST(ImageFileExif, DamagedBlocksAreRefused)
{
    const QByteArray thumbnail = MakeStaleThumbnailJpeg();
    const QByteArray sound = CameraTiff(thumbnail);
    const uint32_t length = uint32_t(sound.size());
    auto damaged = [&](const std::function<void(QByteArray &)> &damage) {
        QByteArray t = sound;
        damage(t);
        return CameraJpeg(t);
    };
    // The thumbnail carries an EXIF block of its own, whose thumbnail
    // offset and length wrap around in 32 bits.
    QByteArray innerTiff = CameraTiff(thumbnail);
    PutLe32(innerTiff, At::kThumbnailOffset, 0xFFFFFF00u);
    PutLe32(innerTiff, At::kThumbnailLength, 0x200);
    const QByteArray badThumbnail = WithSegment(thumbnail, 0xE1, ExifSegment(innerTiff));
    QByteArray withBadThumbnail = CameraTiff(badThumbnail);

    struct SCase
    {
        const char *name;
        QByteArray bytes;
    };
    const SCase cases[] = {
        {"ifd0-outside", damaged([&](QByteArray &t) { PutLe32(t, 4, length + 100); })},
        {"exif-pointer-outside", damaged([&](QByteArray &t) { PutLe32(t, At::kExifPointer, length + 10); })},
        {"ifd0-count-too-high", damaged([&](QByteArray &t) { PutLe16(t, At::kIfd0, 0x4000); })},
        {"exif-count-too-high", damaged([&](QByteArray &t) { PutLe16(t, At::kExif, 0x7FFF); })},
        {"value-outside", damaged([&](QByteArray &t) { PutLe32(t, At::kExposureOffset, length - 4); })},
        {"directory-loop", damaged([&](QByteArray &t) { PutLe32(t, At::kInteropPointer, At::kExif); })},
        // A Fujifilm note names its directory by an offset from the note.
        {"maker-note-outside", damaged([&](QByteArray &t) {
             t.replace(At::kMake, 6, QByteArray("Fuji\0\0", 6));
             t.replace(At::kMakerNote, 8, "FUJIFILM");
             PutLe32(t, At::kMakerNote + 8, length - At::kMakerNote);
         })},
        {"thumbnail-outside", damaged([&](QByteArray &t) { PutLe32(t, At::kThumbnailOffset, length - 10); })},
        {"thumbnail-too-long", damaged([&](QByteArray &t) { PutLe32(t, At::kThumbnailLength, length); })},
        {"thumbnail-wraps", damaged([&](QByteArray &t) {
             PutLe32(t, At::kThumbnailOffset, 0xFFFFFF00u);
             PutLe32(t, At::kThumbnailLength, 0x200);
         })},
        {"thumbnail-cut", damaged([&](QByteArray &t) { PutLe32(t, At::kThumbnailLength, thumbnail.size() / 2); })},
        {"thumbnail-damaged-exif", CameraJpeg(withBadThumbnail)},
        {"jfxx-thumbnail-cut",
         WithSegment(PictureJpeg(64, 48), 0xE0,
                     QByteArray("JFXX\0\x10", 6) + thumbnail.left(thumbnail.size() / 2))},
    };
    CFixtureFolder folder;
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.Path(QString::fromLatin1(c.name) + QStringLiteral(".jpg"));
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        EXPECT_EQ(CheckImageFile(path, FIF_JPEG), EImageFileCheck::eDamaged);
        EImageFileCheck check = EImageFileCheck::eOk;
        BitmapPtr bitmap(LoadImageFile(path, nullptr, &check));
        EXPECT_FALSE(bitmap);
        EXPECT_EQ(check, EImageFileCheck::eDamaged);
        CExposure exposure;
        exposure.m_sFilePath = path;
        exposure.LoadExif();
        EXPECT_TRUE(exposure.m_sCameraMaker.isEmpty());
    }
}

// A PNG whose text chunk declares nearly 2 GiB: FreeImage would allocate
// that much while it reads the metadata.
TEST(ImageFileExif, PngWithHugeTextChunkIsRefused)
{
    CFixtureFolder folder;
    const QString sound = folder.Path("sound.png");
    ASSERT_TRUE(WritePicture(sound, FIF_PNG, FIT_BITMAP, 9, 7));
    QByteArray png = ReadBytes(sound);
    const int end = png.lastIndexOf("IEND") - 4;
    ASSERT_GT(end, 8);
    QByteArray chunk("\x7f\xfe\x00\x11iTXtkey\0\0\0\0\0text", 20);
    png.insert(end, chunk);
    const QString path = folder.Path("itxt.png");
    ASSERT_TRUE(WriteBytes(path, png));
    EXPECT_EQ(CheckImageFile(path, FIF_PNG), EImageFileCheck::eDamaged);
    CExposure exposure;
    exposure.m_sFilePath = path;
    exposure.LoadExif();
    EXPECT_TRUE(exposure.m_Exif.m_mapTable.isEmpty());
}
