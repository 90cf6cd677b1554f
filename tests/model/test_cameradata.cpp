// The camera data's own forms: exposure times as EXIF rationals, and the
// EXIF a PNG's eXIf chunk or a DNG's first directory holds, from well-formed
// and from damaged files.

#include "model/cameradata.h"
#include "model/exposure.h"
#include "tests/model/imagefixtures.h"
#include "tests/support/dngwriter.h"

#include <FreeImage.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace cameradatatest {

TEST(CameraDataTest, ExposureTimesAreTheRationalsCamerasWrite)
{
    struct SCase
    {
        float seconds;
        uint32_t numerator, denominator;
    };
    const SCase cases[] = {
        {0.4f, 2, 5},         {1.0f / 250.0f, 1, 250}, {1.0f / 3.0f, 1, 3}, {0.1f, 1, 10},
        {1.6f, 8, 5},         {30.0f, 30, 1},          {1.0f, 1, 1},        {1.0f / 8000.0f, 1, 8000},
        {0.0f, 0, 0},         {-2.0f, 0, 0},           {std::numeric_limits<float>::quiet_NaN(), 0, 0},
        {std::numeric_limits<float>::infinity(), 0, 0},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.seconds);
        const SRational r = ExposureTimeRational(c.seconds);
        EXPECT_EQ(r.numerator, c.numerator);
        EXPECT_EQ(r.denominator, c.denominator);
    }
}

QByteArray Chunk(const char *type, const QByteArray &data, qint64 declared = -1)
{
    QByteArray length(4, '\0');
    qToBigEndian(uint32_t(declared < 0 ? data.size() : declared), length.data());
    return length + QByteArray(type, 4) + data + QByteArray(4, '\0'); // the crc is not checked here
}

// What the program reads of a file, as it reads a photo it opens.
CExposure *Read(const QString &path)
{
    auto *read = new CExposure;
    read->SetFilePath(path);
    read->GetExif();
    return read;
}

// A damaged EXIF structure or chunk is passed over: no camera, no crash,
// the picture's other metadata as they were.
TEST(CameraDataTest, DamagedExifInAPngIsPassedOver)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("p.png"));
    ASSERT_TRUE(WritePicture(path, FIF_PNG, FIT_BITMAP, 32, 24));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray png = file.readAll();
    file.close();

    // The main directory points far past the structure; its maker text past
    // the end; a chunk that declares more than the file holds.
    QByteArray pointerOutside("II*\0", 4);
    pointerOutside += QByteArray("\xff\xff\xff\x7f", 4);
    QByteArray valueOutside("II*\0\x08\0\0\0\x01\0\x0f\x01\x02\0\x20\0\0\0\x00\x10\0\0\0\0\0\0", 26);
    const QByteArray cases[] = {
        png.left(33) + Chunk("eXIf", pointerOutside) + png.mid(33),
        png.left(33) + Chunk("eXIf", valueOutside) + png.mid(33),
        png.left(33) + Chunk("eXIf", valueOutside, 0x7fffffff) + png.mid(33),
        png.left(33) + Chunk("eXIf", QByteArray()) + png.mid(33),
    };
    for (const QByteArray &bytes : cases) {
        ASSERT_TRUE(WriteBytes(path, bytes));
        std::unique_ptr<CExposure> read(Read(path));
        EXPECT_TRUE(read->m_sCameraMaker.isEmpty());
        EXPECT_FALSE(read->m_Exif.m_mapTable.contains(FIMD_EXIF_MAIN));
    }

    // A well-formed one (the maker alone) is read, from the chunk the
    // program inserts.
    ASSERT_TRUE(WritePicture(path, FIF_PNG, FIT_BITMAP, 32, 24));
    ASSERT_TRUE(AddPngExifChunk(path, QByteArray::fromHex("49492a00080000000100") +
                                          QByteArray::fromHex("0f01020008000000") + QByteArray::fromHex("1a000000") +
                                          QByteArray::fromHex("00000000") + QByteArray("TestCam\0", 8)));
    std::unique_ptr<CExposure> read(Read(path));
    EXPECT_EQ(read->m_sCameraMaker, QStringLiteral("TestCam"));
    // The file stays a PNG FreeImage reads.
    FIBITMAP *back = FreeImage_Load(FIF_PNG, QFile::encodeName(path).constData(), 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(FreeImage_GetWidth(back), 32u);
    FreeImage_Unload(back);
}

// A DNG whose EXIF directory pointer or maker text lies outside the file
// keeps what lies inside.
TEST(CameraDataTest, ADngWithADamagedCameraDirectoryKeepsWhatHolds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SDngFile dng;
    dng.preview = SDngFile::EPreview::eRgb;
    dng.make = "Maker";
    dng.model = "Model";
    dng.iso = 100;
    QByteArray bytes = MakeDng(dng);
    // The EXIF directory's pointer (tag 34665) set past the file.
    const qsizetype at = bytes.indexOf(QByteArray("\x69\x87\x04\x00\x01\x00\x00\x00", 8));
    ASSERT_GT(at, 0);
    bytes.replace(at + 8, 4, QByteArray("\xf0\xff\xff\x0f", 4));
    const QString path = dir.filePath(QStringLiteral("d.dng"));
    ASSERT_TRUE(WriteBytes(path, bytes));
    FIBITMAP *header = FreeImage_Allocate(1, 1, 24);
    ASSERT_NE(header, nullptr);
    AttachTiffCameraTags(header, path);
    FITAG *tag = nullptr;
    ASSERT_TRUE(FreeImage_GetMetadata(FIMD_EXIF_MAIN, header, "Make", &tag) && tag);
    EXPECT_STREQ(static_cast<const char *>(FreeImage_GetTagValue(tag)), "Maker");
    tag = nullptr;
    EXPECT_FALSE(FreeImage_GetMetadata(FIMD_EXIF_EXIF, header, "ISOSpeedRatings", &tag) && tag);
    FreeImage_Unload(header);
}

} // namespace cameradatatest
