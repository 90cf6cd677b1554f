// Camera metadata added to TIFF files after FreeImage has written them.
#include "model/tiffdirectory.h"
#include "model/tiffexif.h"
#include "tests/model/imagefixtures.h"

#include <FreeImage.h>

#include <QtCore/QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string TagText(FIBITMAP *bitmap, FREE_IMAGE_MDMODEL model, const char *key)
{
    FITAG *tag = nullptr;
    if (!FreeImage_GetMetadata(model, bitmap, key, &tag) || !tag)
        return {};
    return FreeImage_TagToString(model, tag);
}

// One entry of a little-endian TIFF directory, read straight from the file:
// FreeImage's reader skips the GPS directory and reads rationals of the EXIF
// directory as rounded floats, so the stored values are checked here.
struct SEntry
{
    uint16_t type = 0;
    uint32_t count = 0;
    uint32_t value = 0; // the value itself (short, long) or its offset
};

SEntry FindEntry(const QByteArray &file, uint32_t directory, uint16_t tag)
{
    const auto *d = reinterpret_cast<const uchar *>(file.constData());
    if (directory + 2 > static_cast<uint32_t>(file.size()))
        return {};
    const int n = qFromLittleEndian<uint16_t>(d + directory);
    for (int i = 0; i < n; ++i) {
        const uchar *e = d + directory + 2 + 12 * i;
        if (qFromLittleEndian<uint16_t>(e) != tag)
            continue;
        SEntry entry{qFromLittleEndian<uint16_t>(e + 2), qFromLittleEndian<uint32_t>(e + 4), 0};
        entry.value = entry.type == 3 ? qFromLittleEndian<uint16_t>(e + 8) : qFromLittleEndian<uint32_t>(e + 8);
        return entry;
    }
    return {};
}

uint32_t LongAt(const QByteArray &file, uint32_t offset)
{
    return qFromLittleEndian<uint32_t>(reinterpret_cast<const uchar *>(file.constData()) + offset);
}

// A 16-bit TIFF written by FreeImage from a JPEG that carries a camera, an
// exposure time and a GPS reference, as a result is saved.
class TiffExifTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString jpeg = m_folder.Path(QStringLiteral("photo.jpg"));
        BitmapPtr marked(MakeMarkedBitmap(40, 30));
        ASSERT_TRUE(AttachExifBlock(marked.get(), MakeExifBlock({{0, 0x010F, 2, {}, "Acutix Testkamera"},
                                                                 {0, 0x0110, 2, {}, "Modell 7"},
                                                                 {1, 0x829A, 5, {1, 250}, {}},
                                                                 {1, 0x8827, 3, {400}, {}},
                                                                 {2, 0x0001, 2, {}, "N"}})));
        ASSERT_TRUE(SaveFixture(marked.get(), FIF_JPEG, jpeg, JPEG_QUALITYSUPERB));
        m_source.reset(FreeImage_Load(FIF_JPEG, jpeg.toLocal8Bit().constData(), 0));
        ASSERT_TRUE(m_source);
        m_result.reset(FreeImage_ConvertToType(m_source.get(), FIT_RGB16));
        ASSERT_TRUE(m_result);
        FreeImage_CloneMetadata(m_result.get(), m_source.get());
        m_path = m_folder.Path(QStringLiteral("result.tiff"));
        ASSERT_TRUE(FreeImage_Save(FIF_TIFF, m_result.get(), m_path.toLocal8Bit().constData(), 0));
    }

    BitmapPtr Reload() const { return BitmapPtr(FreeImage_Load(FIF_TIFF, m_path.toLocal8Bit().constData(), 0)); }

    CFixtureFolder m_folder;
    BitmapPtr m_source;
    BitmapPtr m_result;
    QString m_path;
};

TEST_F(TiffExifTest, CameraExposureAndGpsTravelIntoTheTiff)
{
    {
        const BitmapPtr plain = Reload();
        ASSERT_TRUE(plain);
        ASSERT_EQ(TagText(plain.get(), FIMD_EXIF_MAIN, "Make"), "") << "FreeImage now writes the tags itself";
    }
    ASSERT_TRUE(AppendExifToTiff(m_path, m_result.get()));

    const BitmapPtr back = Reload();
    ASSERT_TRUE(back);
    EXPECT_EQ(TagText(back.get(), FIMD_EXIF_MAIN, "Make"), "Acutix Testkamera");
    EXPECT_EQ(TagText(back.get(), FIMD_EXIF_MAIN, "Model"), "Modell 7");
    EXPECT_EQ(TagText(back.get(), FIMD_EXIF_EXIF, "ISOSpeedRatings"), "400");

    const QByteArray file = ReadBytes(m_path);
    const uint32_t first = LongAt(file, 4);
    const SEntry exif = FindEntry(file, first, 0x8769);
    ASSERT_EQ(exif.type, 4);
    const SEntry exposure = FindEntry(file, exif.value, 0x829A);
    ASSERT_EQ(exposure.type, 5);
    ASSERT_EQ(exposure.count, 1u);
    EXPECT_EQ(LongAt(file, exposure.value), 1u);
    EXPECT_EQ(LongAt(file, exposure.value + 4), 250u);
    const SEntry gps = FindEntry(file, first, 0x8825);
    ASSERT_EQ(gps.type, 4);
    const SEntry latitudeRef = FindEntry(file, gps.value, 0x0001);
    ASSERT_EQ(latitudeRef.type, 2);
    ASSERT_EQ(latitudeRef.count, 2u);
    EXPECT_EQ(file.mid(static_cast<int>(gps.value) + 2 + 8, 2), QByteArray("N\0", 2)) << "stored inline";

    // The picture is the one FreeImage wrote.
    ASSERT_EQ(FreeImage_GetImageType(back.get()), FIT_RGB16);
    ASSERT_EQ(FreeImage_GetWidth(back.get()), 40u);
    ASSERT_EQ(FreeImage_GetHeight(back.get()), 30u);
    for (unsigned y = 0; y < 30; ++y)
        ASSERT_EQ(std::memcmp(FreeImage_GetScanLine(back.get(), y), FreeImage_GetScanLine(m_result.get(), y), 40 * 6),
                  0)
            << y;

    // A second pass finds everything in place and keeps the file readable.
    ASSERT_TRUE(AppendExifToTiff(m_path, m_result.get()));
    const BitmapPtr again = Reload();
    ASSERT_TRUE(again);
    EXPECT_EQ(TagText(again.get(), FIMD_EXIF_MAIN, "Make"), "Acutix Testkamera");
    EXPECT_EQ(TagText(again.get(), FIMD_EXIF_EXIF, "ISOSpeedRatings"), "400");
}

TEST_F(TiffExifTest, AFileThatIsNoLittleEndianTiffStaysAsItWas)
{
    const QByteArray tiff = ReadBytes(m_path);
    QByteArray bigEndian = tiff;
    bigEndian.replace(0, 4, QByteArray("MM\0*", 4));
    QByteArray pastTheEnd = tiff;
    pastTheEnd[4] = '\xF0';
    pastTheEnd[7] = '\x7F';
    QByteArray cut = tiff.left(6);
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"big-endian", bigEndian}, {"directory past the end", pastTheEnd}, {"cut header", cut}, {"PNG", QByteArray("\x89PNG\r\n\x1a\n....", 12)}};
    for (const Case &c : cases) {
        const QString path = m_folder.Path(QStringLiteral("bad.tif"));
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        EXPECT_FALSE(AppendExifToTiff(path, m_result.get())) << c.name;
        EXPECT_EQ(ReadBytes(path), c.bytes) << c.name;
    }
    EXPECT_FALSE(AppendExifToTiff(m_folder.Path(QStringLiteral("missing.tif")), m_result.get()));
    // Nor is anything but a regular file opened for writing.
    const QString pipe = m_folder.Path(QStringLiteral("pipe.tif"));
    ASSERT_TRUE(MakeNamedPipe(pipe));
    EXPECT_TRUE(EndsWithoutWaitingOnPipe(pipe, [&] { EXPECT_FALSE(AppendExifToTiff(pipe, m_result.get())); }));
}

TEST_F(TiffExifTest, APictureWithoutMetadataLeavesTheFileUntouched)
{
    BitmapPtr bare(FreeImage_AllocateT(FIT_RGB16, 8, 8));
    const QString path = m_folder.Path(QStringLiteral("bare.tiff"));
    ASSERT_TRUE(FreeImage_Save(FIF_TIFF, bare.get(), path.toLocal8Bit().constData(), 0));
    const QByteArray before = ReadBytes(path);
    EXPECT_TRUE(AppendExifToTiff(path, bare.get()));
    EXPECT_EQ(ReadBytes(path), before);
}

} // namespace

// The EXIF block a JPEG carries, edited where it lies.
TEST(ExifBlock, ThumbnailGoesAndNumbersChangeInPlace)
{
    const QByteArray plain = MakeExifBlock({{0, 0x0112, 3, {6}, {}}, {0, 0x010F, 2, {}, "TestCam"},
                                            {1, 0xA002, 4, {640}, {}}, {1, 0xA003, 3, {480}, {}}});
    QByteArray withThumbnail = plain;
    AppendExifThumbnail(withThumbnail, MakeStaleThumbnailJpeg());

    CExifBlock block(withThumbnail);
    ASSERT_TRUE(block.IsValid());
    EXPECT_TRUE(block.SetNumber(false, 0x0112, 1));
    EXPECT_TRUE(block.SetNumber(true, 0xA002, 48));
    EXPECT_TRUE(block.SetNumber(true, 0xA003, 40));
    EXPECT_FALSE(block.SetNumber(false, 0xA002, 48)); // not in the main directory
    EXPECT_TRUE(block.DropThumbnail());
    EXPECT_FALSE(block.DropThumbnail());
    // The thumbnail was the end of the block: it is cut off whole.
    EXPECT_FALSE(block.Bytes().contains("STALE-CAMERA-THUMBNAIL"));
    EXPECT_LE(block.Bytes().size(), plain.size() + 1);

    const QByteArray tiff = block.Bytes().mid(6);
    const CTiffStructure s = CTiffStructure::OfBytes(tiff.constData(), uint64_t(tiff.size()));
    const auto ifd0 = s.ReadDirectory(s.FirstDirectory());
    ASSERT_TRUE(ifd0.has_value());
    EXPECT_EQ(ifd0->next, 0u);
    EXPECT_EQ(s.FirstNumber(*ifd0->Find(0x0112)).value_or(0), 1u);
    const auto exif = s.ReadDirectory(s.FirstNumber(*ifd0->Find(0x8769)).value_or(0));
    ASSERT_TRUE(exif.has_value());
    EXPECT_EQ(s.FirstNumber(*exif->Find(0xA002)).value_or(0), 48u);
    EXPECT_EQ(s.FirstNumber(*exif->Find(0xA003)).value_or(0), 40u);
}

// Damaged blocks are left alone: a chain pointing out of the block, a
// directory larger than the block, no TIFF header at all.
TEST(ExifBlock, DamagedBlocksAreLeftAsTheyAre)
{
    QByteArray outside = MakeOrientationExif(6);
    outside.replace(6 + 8 + 2 + 12, 4, QByteArray("\xF0\xFF\x00\x00", 4)); // next directory far beyond the end
    QByteArray huge = MakeOrientationExif(6);
    huge.replace(6 + 8, 2, QByteArray("\xFF\xFF", 2)); // 65535 entries
    const QByteArray cases[] = {outside, huge, QByteArray("Exif\0\0MM", 8), QByteArray()};
    for (const QByteArray &bytes : cases) {
        CExifBlock block(bytes);
        block.DropThumbnail();
        block.SetNumber(false, 0x0112, 1);
        EXPECT_LE(block.Bytes().size(), bytes.size());
    }
    CExifBlock hugeBlock(huge);
    EXPECT_FALSE(hugeBlock.SetNumber(false, 0x0112, 1));
    EXPECT_EQ(hugeBlock.Bytes(), huge);
}
