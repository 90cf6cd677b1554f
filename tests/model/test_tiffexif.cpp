// Camera metadata and IPTC records added to TIFF files after FreeImage has
// written them.
#include "engine/core/MP_calc_settings.h"
#include "model/imagefile/freeimagemessages.h"
#include "model/imagefile/imagefile.h"
#include "model/imagefile/imagefile_progress.h"
#include "model/imagefile/tiffdirectory.h"
#include "model/imagefile/tiffexif.h"
#include "tests/model/imagefixtures.h"

#include <FreeImage.h>

#include <QtCore/QFile>
#include <QtCore/QStringList>
#include <QtCore/QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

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
    ASSERT_TRUE(AppendMetadataToTiff(m_path, m_result.get()));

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
    ASSERT_TRUE(AppendMetadataToTiff(m_path, m_result.get()));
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
        EXPECT_FALSE(AppendMetadataToTiff(path, m_result.get())) << c.name;
        EXPECT_EQ(ReadBytes(path), c.bytes) << c.name;
    }
    EXPECT_FALSE(AppendMetadataToTiff(m_folder.Path(QStringLiteral("missing.tif")), m_result.get()));
    // Nor is anything but a regular file opened for writing.
    const QString pipe = m_folder.Path(QStringLiteral("pipe.tif"));
    ASSERT_TRUE(MakeNamedPipe(pipe));
    EXPECT_TRUE(EndsWithoutWaitingOnPipe(pipe, [&] { EXPECT_FALSE(AppendMetadataToTiff(pipe, m_result.get())); }));
}

TEST_F(TiffExifTest, APictureWithoutMetadataLeavesTheFileUntouched)
{
    BitmapPtr bare(FreeImage_AllocateT(FIT_RGB16, 8, 8));
    const QString path = m_folder.Path(QStringLiteral("bare.tiff"));
    ASSERT_TRUE(FreeImage_Save(FIF_TIFF, bare.get(), path.toLocal8Bit().constData(), 0));
    const QByteArray before = ReadBytes(path);
    EXPECT_TRUE(AppendMetadataToTiff(path, bare.get()));
    EXPECT_EQ(ReadBytes(path), before);
}

// A text tag as the image writer stamps its program tags: the terminating
// zero is part of the value.
void AddIptcText(FIBITMAP *bitmap, const char *key, const char *value)
{
    FITAG *tag = FreeImage_CreateTag();
    ASSERT_NE(tag, nullptr);
    const auto length = static_cast<DWORD>(std::strlen(value) + 1);
    FreeImage_SetTagKey(tag, key);
    FreeImage_SetTagType(tag, FIDT_ASCII);
    FreeImage_SetTagLength(tag, length);
    FreeImage_SetTagCount(tag, length);
    FreeImage_SetTagValue(tag, value);
    FreeImage_SetMetadata(FIMD_IPTC, bitmap, key, tag);
    FreeImage_DeleteTag(tag);
}

// What the program's loader hides of a TIFF from FreeImage.
STiffReadGuard GuardOf(const QByteArray &bytes)
{
    return GuardTiffRead(
        [&bytes](uint64_t offset, void *target, uint64_t count) {
            if (offset > uint64_t(bytes.size()) || count > uint64_t(bytes.size()) - offset)
                return false;
            std::memcpy(target, bytes.constData() + offset, count);
            return true;
        },
        uint64_t(bytes.size()));
}

struct SIptcTag
{
    const char *key;
    QByteArray value; // as FreeImage gives it back, with the stored length
};

struct STiffCase
{
    const char *name;
    FREE_IMAGE_TYPE type;
    int flags;
    bool thumbnail = false; // saved with a thumbnail, as results are
};

// A result saved as TIFF from a photo with a caption and keywords, stamped
// with the program's tags. FreeImage's own TIFF writer kept 18 bytes of the
// records, and its reader then read past them.
TEST_F(TiffExifTest, IptcRecordsAreStoredWhole)
{
    const QString masterPath = m_folder.Path(QStringLiteral("master.jpg"));
    {
        BitmapPtr photo(FreeImage_Clone(m_source.get()));
        ASSERT_TRUE(photo);
        FreeImage_SetMetadataKeyValue(FIMD_IPTC, photo.get(), "Caption-Abstract", "Abend am See");
        FreeImage_SetMetadataKeyValue(FIMD_IPTC, photo.get(), "Keywords", "eins;zwei");
        ASSERT_TRUE(SaveFixture(photo.get(), FIF_JPEG, masterPath, JPEG_QUALITYSUPERB));
    }
    const BitmapPtr master(FreeImage_Load(FIF_JPEG, masterPath.toLocal8Bit().constData(), 0));
    ASSERT_TRUE(master);
    ASSERT_EQ(TagText(master.get(), FIMD_IPTC, "Caption-Abstract"), "Abend am See");

    const STiffCase cases[] = {
        {"16-bit, uncompressed", FIT_RGB16, TIFF_NONE},
        {"16-bit, LZW strips compressed in parallel", FIT_RGB16, TIFF_LZW},
        {"8-bit, FreeImage's compression", FIT_BITMAP, TIFF_DEFAULT},
        {"16-bit, LZW, with a thumbnail", FIT_RGB16, TIFF_LZW, true},
        {"8-bit, uncompressed, with a thumbnail", FIT_BITMAP, TIFF_NONE, true},
    };
    const SIptcTag expected[] = {
        {"OriginatingProgram", QByteArray("VERSION_NAME ACUTIX\0", 20)},
        {"ProgramVersion", QByteArray("ACUTIX VERSION_PRO V1.19.02653\0", 31)},
        // FreeImage_SetMetadataKeyValue stored the caption with its zero.
        {"Caption-Abstract", QByteArray("Abend am See\0", 13)},
    };
    for (const STiffCase &c : cases) {
        BitmapPtr result(c.type == FIT_RGB16 ? FreeImage_ConvertToType(master.get(), FIT_RGB16)
                                             : FreeImage_ConvertTo24Bits(master.get()));
        ASSERT_TRUE(result) << c.name;
        FreeImage_CloneMetadata(result.get(), master.get());
        AddIptcText(result.get(), "OriginatingProgram", "VERSION_NAME ACUTIX");
        AddIptcText(result.get(), "ProgramVersion", "ACUTIX VERSION_PRO V1.19.02653");
        if (c.thumbnail) {
            // The thumbnail takes the picture's metadata along.
            const BitmapPtr thumbnail(FreeImage_MakeThumbnail(result.get(), 16, TRUE));
            ASSERT_TRUE(thumbnail && FreeImage_SetThumbnail(result.get(), thumbnail.get())) << c.name;
            ASSERT_GT(FreeImage_GetMetadataCount(FIMD_IPTC, FreeImage_GetThumbnail(result.get())), 0u) << c.name;
        }
        const unsigned tags = FreeImage_GetMetadataCount(FIMD_IPTC, result.get());
        const QString path = m_folder.Path(QStringLiteral("iptc.tiff"));
        ASSERT_EQ(SaveTiffFile(result.get(), path, c.flags), ETiffSave::eWritten) << c.name;
        EXPECT_EQ(FreeImage_GetMetadataCount(FIMD_IPTC, result.get()), tags) << c.name << ": the bitmap keeps them";
        if (c.thumbnail) {
            EXPECT_EQ(FreeImage_GetMetadataCount(FIMD_IPTC, FreeImage_GetThumbnail(result.get())), tags) << c.name;
        }

        // Read back by FreeImage (which read past the cut records): each tag
        // whole, with the length it was given.
        const BitmapPtr back(FreeImage_Load(FIF_TIFF, path.toLocal8Bit().constData(), 0));
        ASSERT_TRUE(back) << c.name;
        for (const SIptcTag &t : expected) {
            FITAG *tag = nullptr;
            ASSERT_TRUE(FreeImage_GetMetadata(FIMD_IPTC, back.get(), t.key, &tag) && tag) << c.name << ": " << t.key;
            ASSERT_EQ(FreeImage_GetTagLength(tag), DWORD(t.value.size())) << c.name << ": " << t.key;
            EXPECT_EQ(QByteArray(static_cast<const char *>(FreeImage_GetTagValue(tag)), t.value.size()), t.value)
                << c.name << ": " << t.key;
        }
        EXPECT_EQ(TagText(back.get(), FIMD_IPTC, "Keywords"), TagText(master.get(), FIMD_IPTC, "Keywords")) << c.name;
        EXPECT_EQ(TagText(back.get(), FIMD_EXIF_MAIN, "Make"), "Acutix Testkamera") << c.name;
        EXPECT_EQ(FreeImage_GetWidth(back.get()), 40u) << c.name;
        EXPECT_EQ(FreeImage_GetThumbnail(back.get()) != nullptr, c.thumbnail) << c.name;
        // The program's loader leaves these padded records to FreeImage, in
        // the thumbnail's directory too.
        EXPECT_TRUE(GuardOf(ReadBytes(path)).hiddenTypes.empty()) << c.name;
        const BitmapPtr loaded(LoadImageFile(path, nullptr));
        ASSERT_TRUE(loaded) << c.name;
        EXPECT_EQ(FreeImage_GetMetadataCount(FIMD_IPTC, loaded.get()), FreeImage_GetMetadataCount(FIMD_IPTC, back.get()))
            << c.name;
        for (const SIptcTag &t : expected)
            EXPECT_EQ(TagText(loaded.get(), FIMD_IPTC, t.key), TagText(back.get(), FIMD_IPTC, t.key)) << c.name;
        EXPECT_EQ(TagText(loaded.get(), FIMD_IPTC, "Keywords"), TagText(master.get(), FIMD_IPTC, "Keywords"))
            << c.name;

        // In the file: LONGs holding the records, then one to four zero bytes.
        const QByteArray file = ReadBytes(path);
        const SEntry entry = FindEntry(file, LongAt(file, 4), 0x83BB);
        ASSERT_EQ(entry.type, 4) << c.name;
        ASSERT_LE(uint64_t(entry.value) + 4 * uint64_t(entry.count), uint64_t(file.size())) << c.name;
        const QByteArray records = file.mid(int(entry.value), int(4 * entry.count));
        int at = 0;
        while (at < records.size() && records[at] == '\x1C') {
            ASSERT_LE(at + 5, records.size()) << c.name;
            ASSERT_EQ(records[at + 1], '\x02') << c.name;
            at += 5 + ((uchar(records[at + 3]) << 8) | uchar(records[at + 4]));
            ASSERT_LE(at, records.size()) << c.name << ": a record runs past the tag";
        }
        EXPECT_GE(records.size() - at, 1) << c.name;
        EXPECT_LE(records.size() - at, 4) << c.name;
        EXPECT_EQ(records.mid(at), QByteArray(records.size() - at, '\0')) << c.name;
        for (const SIptcTag &t : expected)
            EXPECT_TRUE(records.contains(t.value)) << c.name << ": " << t.key;
    }
}

// A 1x1 grey TIFF whose directory holds an IPTC tag (33723) of the given
// type and count, with value as the bytes it points at (inline when they
// fit): the layout of any TIFF with IPTC, byte for byte under the test's
// control.
QByteArray MakeIptcTiff(bool bigEndian, uint16_t type, uint32_t count, const QByteArray &value)
{
    QByteArray tiff(bigEndian ? "MM" : "II", 2);
    auto put = [&tiff, bigEndian](uint32_t v, int size) {
        for (int i = 0; i < size; ++i)
            tiff.append(char((v >> (8 * (bigEndian ? size - 1 - i : i))) & 0xFF));
    };
    constexpr int kEntries = 10;
    const uint32_t valueAt = 8 + 2 + 12 * kEntries + 4;
    const bool inlined = value.size() <= 4;
    const uint32_t stripAt = valueAt + (inlined ? 0 : uint32_t(value.size()));
    put(42, 2);
    put(8, 4);
    put(kEntries, 2);
    const uint32_t entries[kEntries - 1][2] = {{256, 1}, {257, 1}, {258, 8}, {259, 1}, {262, 1},
                                               {273, stripAt}, {277, 1}, {278, 1}, {279, 1}};
    for (const auto &e : entries) {
        put(e[0], 2);
        put(4, 2);
        put(1, 4);
        put(e[1], 4);
    }
    put(0x83BB, 2);
    put(type, 2);
    put(count, 4);
    if (inlined)
        tiff.append(value).append(QByteArray(4 - value.size(), '\0'));
    else
        put(valueAt, 4);
    put(0, 4);
    if (!inlined)
        tiff.append(value);
    tiff.append('\x80');
    return tiff;
}

QByteArray DataSet(int number, const QByteArray &value, int claimed = -1)
{
    const int size = claimed < 0 ? int(value.size()) : claimed;
    return QByteArray("\x1C\x02", 2) + char(number) + char(size >> 8) + char(size & 0xFF) + value;
}

std::map<std::string, std::string> IptcOf(FIBITMAP *bitmap)
{
    std::map<std::string, std::string> tags;
    FITAG *tag = nullptr;
    if (FIMETADATA *search = FreeImage_FindFirstMetadata(FIMD_IPTC, bitmap, &tag)) {
        do {
            tags[FreeImage_GetTagKey(tag)] = FreeImage_TagToString(FIMD_IPTC, tag);
        } while (FreeImage_FindNextMetadata(search, &tag));
        FreeImage_FindCloseMetadata(search);
    }
    return tags;
}

// FreeImage's TIFF reader parses the IPTC tag as four times the bytes libtiff
// read, and in a big-endian file swaps four times its bytes in place: such
// tags must not reach it, while the records inside them still do.
TEST(TiffIptcRead, RecordsThatFreeImageWouldReadPastLoadSafely)
{
    CFixtureFolder folder;
    const QByteArray version = DataSet(0, QByteArray("\x00\x02", 2));
    const QByteArray records = version + DataSet(120, "Abend am See") + DataSet(25, "eins") + DataSet(25, "zwei");
    QByteArray padded = records;
    padded.append(QByteArray(4 - padded.size() % 4, '\0'));
    // What FreeImage makes of the records when the tag ends in zero bytes.
    std::map<std::string, std::string> whole;
    {
        const QString path = folder.Path(QStringLiteral("gepolstert.tif"));
        ASSERT_TRUE(WriteBytes(path, MakeIptcTiff(false, 7, uint32_t(padded.size()), padded)));
        const BitmapPtr bitmap(FreeImage_Load(FIF_TIFF, QFile::encodeName(path).constData(), 0));
        ASSERT_TRUE(bitmap);
        whole = IptcOf(bitmap.get());
        ASSERT_EQ(whole["Caption-Abstract"], "Abend am See");
        ASSERT_EQ(whole["Keywords"], "eins;zwei");
    }
    QByteArray claims128 = version + DataSet(120, QByteArray(28, 'x'), 128);
    ASSERT_EQ(claims128.size(), 40);
    const std::map<std::string, std::string> versionOnly = {{"ApplicationRecordVersion", "2"}};

    struct SCase
    {
        const char *name;
        QByteArray file;
        bool hidden;                                 // the guard hides the tag from FreeImage
        std::map<std::string, std::string> expected; // IPTC of the loaded picture
    };
    const SCase cases[] = {
        {"a record claims 128 bytes of a 40-byte tag", MakeIptcTiff(false, 7, 40, claims128), true, versionOnly},
        {"records end at the tag's end", MakeIptcTiff(false, 7, uint32_t(records.size()), records), true, whole},
        {"records padded with zero bytes", MakeIptcTiff(false, 7, uint32_t(padded.size()), padded), false, whole},
        {"LONGs of records, padded", MakeIptcTiff(false, 4, uint32_t(padded.size() / 4), padded), false, whole},
        {"big-endian LONGs of records, padded", MakeIptcTiff(true, 4, uint32_t(padded.size() / 4), padded), true,
         whole},
        {"no record in the tag", MakeIptcTiff(false, 7, 40, QByteArray(40, 'x')), true, {}},
        {"a tag of three bytes", MakeIptcTiff(false, 7, 3, QByteArray("\x1C\x02\x00", 3)), true, {}},
        {"a tag of no bytes", MakeIptcTiff(false, 7, 0, {}), false, {}},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GuardOf(c.file).hiddenTypes.size(), c.hidden ? 1u : 0u);
        const QString path = folder.Path(QStringLiteral("iptc.tif"));
        ASSERT_TRUE(WriteBytes(path, c.file));
        EImageFileCheck check = EImageFileCheck::eDamaged;
        const BitmapPtr bitmap(LoadImageFile(path, nullptr, &check));
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(check, EImageFileCheck::eOk);
        EXPECT_EQ(FreeImage_GetWidth(bitmap.get()), 1u);
        EXPECT_EQ(FreeImage_GetScanLine(bitmap.get(), 0)[0], 0x80);
        EXPECT_EQ(IptcOf(bitmap.get()), c.expected);
        // The other readers of a picture's header take the same way.
        EXPECT_EQ(CheckImageFile(path, FIF_TIFF), EImageFileCheck::eOk);
    }

    // A count beyond the file is damage, refused before FreeImage reads.
    const QString huge = folder.Path(QStringLiteral("riesig.tif"));
    ASSERT_TRUE(WriteBytes(huge, MakeIptcTiff(false, 7, 0x40000001u, claims128)));
    EImageFileCheck check = EImageFileCheck::eOk;
    EXPECT_FALSE(BitmapPtr(LoadImageFile(huge, nullptr, &check)));
    EXPECT_EQ(check, EImageFileCheck::eDamaged);
    EXPECT_EQ(ImageFileCheckMessage(check), QStringLiteral("Datei ist beschädigt oder unvollständig"));
}

QStringList g_ShownMessages;
void CollectShownMessage(FREE_IMAGE_FORMAT, const char *message) { g_ShownMessages << QString::fromLatin1(message); }

// The stored numerator and denominator pairs of a rational EXIF tag.
std::vector<uint32_t> RationalsOf(FIBITMAP *bitmap, const char *key, FREE_IMAGE_MDTYPE *type)
{
    FITAG *tag = nullptr;
    if (!FreeImage_GetMetadata(FIMD_EXIF_EXIF, bitmap, key, &tag) || !tag)
        return {};
    *type = FreeImage_GetTagType(tag);
    const auto *value = static_cast<const uint32_t *>(FreeImage_GetTagValue(tag));
    return std::vector<uint32_t>(value, value + 2 * FreeImage_GetTagCount(tag));
}

} // namespace

// A photo's exposure saved as a TIFF result and opened again, as a result
// is reopened to be worked on. FreeImage's TIFF reader alone gave 1/15 s
// back as about 14 s and f/4.5 as f/6, and dropped the exposure bias's sign.
// Neither saving nor opening it fills the diagnostics with libtiff's
// complaints about the EXIF tags FreeImage looks up in directories that do
// not have them.
TEST(TiffExifRoundTrip, TheExifDirectoryComesBackAsTheJpegHadIt)
{
    CFixtureFolder folder;
    const QString jpeg = folder.Path(QStringLiteral("photo.jpg"));
    const uint32_t minusOne = 0xFFFFFFFFu;
    {
        BitmapPtr marked(MakeMarkedBitmap(32, 24));
        ASSERT_TRUE(AttachExifBlock(marked.get(), MakeExifBlock({{0, 0x010F, 2, {}, "Acutix Testkamera"},
                                                                 {1, 0x829A, 5, {1, 15}, {}},
                                                                 {1, 0x829D, 5, {45, 10}, {}},
                                                                 {1, 0x9202, 5, {434, 100}, {}},
                                                                 {1, 0x9204, 10, {minusOne, 3}, {}},
                                                                 {1, 0x8827, 3, {200}, {}},
                                                                 {1, 0xA001, 3, {0xFFFF}, {}}})));
        ASSERT_TRUE(SaveFixture(marked.get(), FIF_JPEG, jpeg, JPEG_QUALITYSUPERB));
    }
    const BitmapPtr source(LoadImageFile(jpeg, nullptr));
    ASSERT_TRUE(source);
    BitmapPtr result(FreeImage_ConvertToType(source.get(), FIT_RGB16));
    ASSERT_TRUE(result);
    FreeImage_CloneMetadata(result.get(), source.get());

    const int diagnostics = MP_UI_GetShowExecuteKernelOutput();
    MP_UI_SetShowExecuteKernelOutput(1);
    RouteTiffMessages();
    SetFreeImageMessageHandler(CollectShownMessage);
    g_ShownMessages.clear();
    const QString path = folder.Path(QStringLiteral("result.tiff"));
    const ETiffSave saved = SaveTiffFile(result.get(), path, TIFF_LZW);
    const QStringList messages = g_ShownMessages;
    g_ShownMessages.clear();
    EImageFileCheck check = EImageFileCheck::eNotAnImage;
    const BitmapPtr back(saved == ETiffSave::eWritten ? LoadImageFile(path, nullptr, &check) : nullptr);
    const QStringList openingMessages = g_ShownMessages;
    SetFreeImageMessageHandler(nullptr);
    MP_UI_SetShowExecuteKernelOutput(diagnostics);
    ASSERT_EQ(saved, ETiffSave::eWritten);
    EXPECT_TRUE(messages.isEmpty()) << messages.size() << " messages, the first: " << messages.value(0).toStdString();
    EXPECT_EQ(TagText(result.get(), FIMD_EXIF_MAIN, "Make"), "Acutix Testkamera") << "the bitmap keeps its tags";

    ASSERT_TRUE(back);
    EXPECT_TRUE(openingMessages.isEmpty())
        << openingMessages.size() << " messages on opening, the first: " << openingMessages.value(0).toStdString();
    EXPECT_EQ(check, EImageFileCheck::eOk);
    EXPECT_EQ(TagText(back.get(), FIMD_EXIF_MAIN, "Make"), "Acutix Testkamera");
    for (const char *key : {"ExposureTime", "FNumber", "ApertureValue", "ExposureBiasValue", "ISOSpeedRatings",
                            "ColorSpace"})
        EXPECT_EQ(TagText(back.get(), FIMD_EXIF_EXIF, key), TagText(source.get(), FIMD_EXIF_EXIF, key)) << key;
    struct SRational
    {
        const char *key;
        FREE_IMAGE_MDTYPE type;
        std::vector<uint32_t> values;
    };
    const SRational rationals[] = {{"ExposureTime", FIDT_RATIONAL, {1, 15}},
                                   {"FNumber", FIDT_RATIONAL, {45, 10}},
                                   {"ApertureValue", FIDT_RATIONAL, {434, 100}},
                                   {"ExposureBiasValue", FIDT_SRATIONAL, {minusOne, 3}}};
    for (const SRational &r : rationals) {
        FREE_IMAGE_MDTYPE type = FIDT_NOTYPE;
        EXPECT_EQ(RationalsOf(back.get(), r.key, &type), r.values) << r.key;
        EXPECT_EQ(type, r.type) << r.key;
    }
}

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

namespace {
QByteArray LoadedProfile(FIBITMAP *bitmap)
{
    const FIICCPROFILE *icc = bitmap ? FreeImage_GetICCProfile(bitmap) : nullptr;
    return icc && icc->data && icc->size > 0 ? QByteArray(static_cast<const char *>(icc->data), int(icc->size))
                                             : QByteArray();
}

bool SamePixels(FIBITMAP *a, FIBITMAP *b)
{
    if (FreeImage_GetWidth(a) != FreeImage_GetWidth(b) || FreeImage_GetHeight(a) != FreeImage_GetHeight(b) ||
        FreeImage_GetBPP(a) != FreeImage_GetBPP(b) || FreeImage_GetImageType(a) != FreeImage_GetImageType(b))
        return false;
    for (unsigned y = 0; y < FreeImage_GetHeight(a); ++y)
        if (std::memcmp(FreeImage_GetScanLine(a, int(y)), FreeImage_GetScanLine(b, int(y)), FreeImage_GetLine(a)) != 0)
            return false;
    return true;
}
} // namespace

// A TIFF whose directory points to an EXIF directory, as every TIFF result
// saved from a camera's photo does: FreeImage's reader copied its profile
// from memory libtiff had freed on the way to the EXIF directory, the first
// bytes written over by the allocator, a large profile unmapped. The
// program's loader gives back what FreeImage gives for the same picture
// without the EXIF directory, where it reads the profile safely.
TEST(TiffProfileRead, AProfileBesideAnExifDirectoryComesBackAsTheFileHoldsIt)
{
    CFixtureFolder folder;
    const QString jpeg = folder.Path(QStringLiteral("kamera.jpg"));
    ASSERT_TRUE(WriteCameraJpeg(jpeg, 48, 32));
    const BitmapPtr camera(FreeImage_Load(FIF_JPEG, QFile::encodeName(jpeg).constData(), 0));
    ASSERT_TRUE(camera);
    ASSERT_GT(FreeImage_GetMetadataCount(FIMD_EXIF_EXIF, camera.get()), 0u);
    // Larger than the allocator hands out of its heap: mapped on its own,
    // and unmapped when libtiff frees it.
    QByteArray large = MakeTestProfile() + QByteArray(1 << 20, 'p');
    qToBigEndian<quint32>(quint32(large.size()), large.data());

    struct SCase
    {
        const char *name;
        bool cmyk; // saved as CMYK pixels
        QByteArray profile;
        int flags;          // of the load
        bool keptByFreeImage; // the profile comes back
    };
    const SCase cases[] = {
        {"16-bit RGB", false, MakeTestProfile(), 0, true},
        {"16-bit RGB, header only", false, MakeTestProfile(), FIF_LOAD_NOPIXELS, true},
        {"16-bit RGB, a large profile", false, large, 0, true},
        // FreeImage drops the profile of CMYK pixels it turns into RGB.
        {"CMYK read as RGB", true, MakeTestProfile(), 0, false},
        {"CMYK read as CMYK", true, MakeTestProfile(), TIFF_CMYK, true},
        {"CMYK, header only", true, MakeTestProfile(), FIF_LOAD_NOPIXELS, true},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        const BitmapPtr marked(MakeMarkedBitmap(48, 32));
        BitmapPtr picture(c.cmyk ? FreeImage_ConvertTo32Bits(marked.get())
                                 : FreeImage_ConvertToType(marked.get(), FIT_RGB16));
        ASSERT_TRUE(picture);
        QByteArray profile = c.profile;
        ASSERT_TRUE(FreeImage_CreateICCProfile(picture.get(), profile.data(), long(profile.size())));
        const int saveFlags = c.cmyk ? TIFF_CMYK : TIFF_NONE;
        const QString plain = folder.Path(QStringLiteral("ohne-exif.tif"));
        ASSERT_EQ(SaveTiffFile(picture.get(), plain, saveFlags), ETiffSave::eWritten);
        FreeImage_CloneMetadata(picture.get(), camera.get());
        const QString result = folder.Path(QStringLiteral("ergebnis.tif"));
        ASSERT_EQ(SaveTiffFile(picture.get(), result, saveFlags), ETiffSave::eWritten);
        EXPECT_EQ(StoredProfile(result), c.profile);
        EXPECT_TRUE(GuardOf(ReadBytes(plain)).hiddenTypes.empty());
        EXPECT_EQ(GuardOf(ReadBytes(result)).hiddenTypes.size(), 1u);

        const BitmapPtr expected(LoadFreeImageFile(FIF_TIFF, plain, c.flags, {}));
        const BitmapPtr loaded(LoadFreeImageFile(FIF_TIFF, result, c.flags, {}));
        ASSERT_TRUE(expected);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(LoadedProfile(expected.get()), c.keptByFreeImage ? c.profile : QByteArray());
        EXPECT_EQ(LoadedProfile(loaded.get()), LoadedProfile(expected.get()));
        EXPECT_EQ(FreeImage_GetICCProfile(loaded.get())->flags, FreeImage_GetICCProfile(expected.get())->flags);
        EXPECT_EQ(TagText(loaded.get(), FIMD_EXIF_MAIN, "Make"), "TestCam");
        if (!(c.flags & FIF_LOAD_NOPIXELS)) {
            EXPECT_TRUE(SamePixels(loaded.get(), expected.get()));
        }
    }
}
