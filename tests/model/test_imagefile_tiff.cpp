// The structure checks of TIFF-based files: damaged DNGs that crashed
// FreeImage's RAW reader (it copies LibRaw's preview bitmap by the size the
// preview's directory declares) and damaged TIFF directories are refused as
// damaged, while the TIFFs FreeImage writes and tiled, multi-page files load.

#include "model/imagefile/imagefile.h"
#include "model/imagefile/imagefile_limits.h"
#include "model/imagefile/tiffdirectory.h"
#include "tests/model/imagefixtures.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace
{
using Edit = std::function<void(QByteArray &)>;

// One way to spoil a sound file. The loops below apply the edit to a fresh copy of the good bytes,
// so damages never add up, and show the name when an expectation fails.
struct SDamage
{
    const char *name;
    Edit edit;
};

// Edits of a little-endian TIFF held in bytes, located through its own
// directories.
class CTiffEditor
{
public:
    // Reads the first directory and, through the first number of its sub-directory entry, one
    // sub-directory. A directory that cannot be read becomes an empty one instead of an error, so
    // callers assert that the entries are not empty before they build edits.
    explicit CTiffEditor(const QByteArray &bytes) : m_Bytes(bytes)
    {
        const CTiffStructure tiff = Structure();
        m_First = tiff.ReadDirectory(tiff.FirstDirectory()).value_or(CTiffStructure::SDirectory{});
        if (const CTiffStructure::SEntry *sub = m_First.Find(TiffTag::kSubIfd))
            m_Sub = tiff.ReadDirectory(tiff.FirstNumber(*sub).value_or(0)).value_or(CTiffStructure::SDirectory{});
    }

    const CTiffStructure::SDirectory &First() const { return m_First; }
    const CTiffStructure::SDirectory &Sub() const { return m_Sub; }

    // Writes the low size bytes of value, lowest first: 65500 (0xFFDC) with size 4 gives DC FF 00
    // 00. The range from at to at + size must already lie within the array, and size must not
    // exceed 4.
    static void Put(QByteArray &bytes, int64_t at, uint32_t value, int size)
    {
        for (int i = 0; i < size; ++i)
            bytes[int(at) + i] = char((value >> (8 * i)) & 0xFF);
    }
    // The value field of the directory's entry for tag.
    static Edit Field(const CTiffStructure::SDirectory &d, uint16_t tag, uint32_t value, int size)
    {
        const CTiffStructure::SEntry *e = d.Find(tag);
        // A directory entry takes 12 bytes: tag (2), type (2), count (4) and value (4), hence the
        // 8. The position is worked out now, not when the edit runs, so the edit holds only
        // numbers and can be applied to any copy with the same layout. A missing tag gives -1,
        // which fails the assertion inside the edit.
        const int64_t at = e ? int64_t(e->at) + 8 : -1;
        return [at, value, size](QByteArray &b) {
            ASSERT_GE(at, 0);
            Put(b, at, value, size);
        };
    }
    // The tag and type of the directory's entry for tag, and its value.
    static Edit Entry(const CTiffStructure::SDirectory &d, uint16_t tag, uint16_t newTag, uint16_t type,
                      uint32_t value)
    {
        // Overwriting an entry in place keeps the entry count and all offsets as they are, which
        // is how a tag is added or taken away here. The count becomes 1, and a two-byte value
        // still reads correctly from the four bytes written, as its low half comes first. The new
        // tag may break the ascending order of tags.
        const CTiffStructure::SEntry *e = d.Find(tag);
        const int64_t at = e ? int64_t(e->at) : -1;
        return [at, newTag, type, value](QByteArray &b) {
            ASSERT_GE(at, 0);
            Put(b, at, newTag, 2);
            Put(b, at + 2, type, 2);
            Put(b, at + 4, 1, 4);
            Put(b, at + 8, value, 4);
        };
    }
    // Redirects the link to the next directory, which follows the two-byte entry count and the
    // entries: a directory at 8 with 10 entries has it at 8 + 2 + 120 = 130. Unlike the edits
    // above, this one does not notice an empty directory.
    static Edit Next(const CTiffStructure::SDirectory &d, uint32_t value)
    {
        const int64_t at = int64_t(d.at) + 2 + 12 * int64_t(d.entries.size());
        return [at, value](QByteArray &b) { Put(b, at, value, 4); };
    }

private:
    CTiffStructure Structure() const { return CTiffStructure::OfBytes(m_Bytes.constData(), m_Bytes.size()); }

    // Only a reference, read while the constructor runs. The directories and the edits made from
    // them keep offsets, so the bytes may be changed or extended afterwards as long as the
    // existing entries stay in place.
    const QByteArray &m_Bytes;
    CTiffStructure::SDirectory m_First, m_Sub;
};

// Loads the damaged bytes as the program does, with the RAW preview's
// luminance that the metadata and the series read too.
void ExpectRefusedAsDamaged(const QString &path)
{
    // The check alone and the full load must agree, since callers may use either one.
    EXPECT_EQ(CheckImageFile(path, ImageFileFormat(path)), EImageFileCheck::eDamaged);
    float luminance = 0.0f;
    // Starts as eOk so that the eDamaged expected below can only have been set by the load itself.
    EImageFileCheck check = EImageFileCheck::eOk;
    BitmapPtr bitmap(LoadImageFile(path, &luminance, &check));
    // The size is put into the message only when the expectation fails, that is, when there is a
    // bitmap to ask.
    EXPECT_FALSE(bitmap) << FreeImage_GetWidth(bitmap.get()) << " x " << FreeImage_GetHeight(bitmap.get());
    EXPECT_EQ(check, EImageFileCheck::eDamaged);
}

// Limits the image memory budget for one scope. The budget is global, so the destructor resets it
// even when an assertion leaves the test early. Zero does not mean "no memory": files load again
// after it. An earlier budget is not restored, so these objects must not be nested.
class CBudget
{
public:
    explicit CBudget(uint64_t bytes) { SetImageMemoryBudget(bytes); }
    ~CBudget() { SetImageMemoryBudget(0); }
};
} // namespace

// The damages the mutation harness found in DNGs made like this one: each
// made FreeImage read far past LibRaw's preview bitmap (or its own tables).
TEST(ImageFileTiff, DamagedDngDirectoriesAreRefused)
{
    CFixtureFolder folder;
    const QByteArray good = MakeMinimalDng(32, 24, 16, 12);
    const CTiffEditor dng(good);
    const CTiffStructure::SDirectory &preview = dng.First();
    const CTiffStructure::SDirectory &sensor = dng.Sub();
    // Needed because the edits that use a directory's own offset have no check of their own and
    // would write to a wrong place if it had not been read.
    ASSERT_FALSE(preview.entries.empty());
    ASSERT_FALSE(sensor.entries.empty());
    const SDamage damages[] = {
        {"preview wider than its strip", CTiffEditor::Field(preview, TiffTag::kWidth, 65500, 4)},
        {"preview wider than its strip, behind BigTIFF's magic number",
         [&](QByteArray &b) {
             // '+' is 43, BigTIFF's number, in place of the 42 ('*') of classic TIFF. The rest of
             // the file keeps the classic layout, so the same damage has to be found behind either
             // number.
             b[2] = '+';
             CTiffEditor::Field(preview, TiffTag::kWidth, 32768, 4)(b);
         }},
        {"preview taller than its strip", CTiffEditor::Field(preview, TiffTag::kLength, 65535, 4)},
        {"preview strip shorter than its rows", CTiffEditor::Field(preview, TiffTag::kStripByteCounts, 100, 4)},
        {"preview strip outside the file", CTiffEditor::Field(preview, TiffTag::kStripOffsets, 0xF00000, 4)},
        {"grey preview copied as RGB",
         [&](QByteArray &b) {
             // Fewer samples make the rows shorter, so the strip still holds them and a test of
             // its length alone would not object. The refusal has to come from the sample count
             // and the colour type.
             CTiffEditor::Field(preview, TiffTag::kSamplesPerPixel, 1, 2)(b);
             CTiffEditor::Field(preview, TiffTag::kPhotometric, 1, 2)(b);
         }},
        {"directory chain that loops", CTiffEditor::Next(preview, preview.at)},
        {"next directory outside the file", CTiffEditor::Next(preview, 0x7FFFFFF0)},
        {"sensor entries run into the pixels",
         [&](QByteArray &b) { CTiffEditor::Put(b, sensor.at, 144, 2); }},
        {"entry of a type TIFF lacks", CTiffEditor::Entry(sensor, 50717, 50717, 0x8080, 65535)},
        {"entry value outside the file", CTiffEditor::Field(preview, 272, 0x7FFFFF00, 4)},
        {"EXIF directory outside the file",
         CTiffEditor::Entry(preview, TiffTag::kOrientation, TiffTag::kExifDirectory, 4, 0x100000)},
        {"sub-directory that is the main one", CTiffEditor::Field(preview, TiffTag::kSubIfd, preview.at, 4)},
        {"preview width named twice, the second wider than its strip",
         CTiffEditor::Entry(preview, 272, TiffTag::kWidth, 4, 65500)},
        {"sensor larger than its strip",
         [&](QByteArray &b) {
             // 16960 x 65536 is 1,111,490,560 pixels. The expected answer is still eDamaged and
             // not eTooLarge, so the comparison with the strip must take precedence over the
             // memory budget.
             CTiffEditor::Field(sensor, TiffTag::kWidth, 16960, 4)(b);
             CTiffEditor::Field(sensor, TiffTag::kLength, 65536, 4)(b);
         }},
    };
    for (const SDamage &d : damages) {
        SCOPED_TRACE(d.name);
        QByteArray bytes = good;
        // A failed assertion inside an edit leaves only the edit, not this loop. The bytes then
        // stay undamaged and the expectations below fail as well.
        d.edit(bytes);
        const QString path = folder.Path("kaputt.dng");
        ASSERT_TRUE(WriteBytes(path, bytes));
        ExpectRefusedAsDamaged(path);
    }

    // The counter-check: the same bytes without an edit pass and load, so the refusals above come
    // from the edits and not from the fixture.
    const QString intact = folder.Path("heil.dng");
    ASSERT_TRUE(WriteBytes(intact, good));
    EXPECT_EQ(CheckImageFile(intact, FIF_RAW), EImageFileCheck::eOk);
    BitmapPtr bitmap(LoadImageFile(intact, nullptr));
    EXPECT_TRUE(bitmap);
}

// The header's picture size leaves out LibRaw's own buffers: the sensor data
// and its four-channel copy come on top of the bitmap.
TEST(ImageFileTiff, RawSensorDataCountsAgainstTheMemoryBudget)
{
    CFixtureFolder folder;
    const QString path = folder.Path("gross.dng");
    ASSERT_TRUE(WriteBytes(path, MakeMinimalDng(640, 480, 16, 12)));
    {
        // Room for the bitmap and its working copy (12 bytes a pixel), not
        // for LibRaw's buffers besides.
        const CBudget budget(5u << 20);
        EXPECT_EQ(CheckImageFile(path, FIF_RAW), EImageFileCheck::eTooLarge);
    }
    // The same file passes once the budget is reset, so its size was the only objection.
    EXPECT_EQ(CheckImageFile(path, FIF_RAW), EImageFileCheck::eOk);
}

TEST(ImageFileTiff, DamagedTiffDirectoriesAreRefused)
{
    CFixtureFolder folder;
    BitmapPtr marked(MakeMarkedBitmap(32, 24));
    const QByteArray good = MakeOrientedTiff(marked.get(), 1);
    const CTiffEditor tiff(good);
    const CTiffStructure::SDirectory &first = tiff.First();
    ASSERT_FALSE(first.entries.empty());
    const CTiffStructure::SEntry *bits = first.Find(TiffTag::kBitsPerSample);
    // Three two-byte depths do not fit into the four-byte value field, so the field holds an
    // offset to them. The edits of the depths below rely on that.
    ASSERT_TRUE(bits && bits->count == 3);
    // Where the three depths themselves lie. Writing 16 at bitsAt + 2 changes the second one,
    // turning 8, 8, 8 into 8, 16, 8.
    const uint32_t bitsAt = CTiffStructure::OfBytes(good.constData(), good.size()).ValueOffset(*bits);
    // Orientation and planar layout are the entries given up for other tags because TIFF has
    // defaults for both, so losing them is no damage in itself. "No strips" renames the offsets
    // entry to a tag without meaning for the picture, and 339 with the value 3 declares samples as
    // floating point, which 8 bits cannot hold.
    const SDamage damages[] = {
        {"directory chain that loops", CTiffEditor::Next(first, first.at)},
        {"next directory outside the file", CTiffEditor::Next(first, 0x100000)},
        {"RGB of one sample", CTiffEditor::Field(first, TiffTag::kSamplesPerPixel, 1, 2)},
        {"palette without a colour map",
         [&](QByteArray &b) {
             CTiffEditor::Field(first, TiffTag::kPhotometric, 3, 2)(b);
             CTiffEditor::Field(first, TiffTag::kSamplesPerPixel, 1, 2)(b);
         }},
        {"samples of different depths", [&](QByteArray &b) { CTiffEditor::Put(b, bitsAt + 2, 16, 2); }},
        {"entry of a type TIFF lacks", CTiffEditor::Entry(first, TiffTag::kOrientation, 274, 0x99, 1)},
        {"entry value outside the file", CTiffEditor::Field(first, TiffTag::kBitsPerSample, 0x7FFFFF00, 4)},
        {"EXIF directory outside the file",
         CTiffEditor::Entry(first, TiffTag::kOrientation, TiffTag::kExifDirectory, 4, 0x100000)},
        {"EXIF directory that is the main one",
         CTiffEditor::Entry(first, TiffTag::kOrientation, TiffTag::kExifDirectory, 4, first.at)},
        {"strip outside the file", CTiffEditor::Field(first, TiffTag::kStripOffsets, 0x100000, 4)},
        {"no strips", CTiffEditor::Entry(first, TiffTag::kStripOffsets, 0x9000, 2, 0)},
        {"compression zero", CTiffEditor::Field(first, TiffTag::kCompression, 0, 2)},
        {"floating point bytes", CTiffEditor::Entry(first, TiffTag::kPlanarConfig, 339, 3, 3)},
        {"directory without entries", [&](QByteArray &b) { CTiffEditor::Put(b, first.at, 0, 2); }},
    };
    for (const SDamage &d : damages) {
        SCOPED_TRACE(d.name);
        QByteArray bytes = good;
        d.edit(bytes);
        const QString path = folder.Path("kaputt.tif");
        ASSERT_TRUE(WriteBytes(path, bytes));
        // The edits leave the header alone, so the file must still be recognised as TIFF.
        // Otherwise the refusal would say nothing about the directory checks.
        ASSERT_EQ(ImageFileFormat(path), FIF_TIFF);
        ExpectRefusedAsDamaged(path);
    }
}

namespace
{
// A 40 x 30 grey picture in 16 x 16 tiles, uncompressed: six tiles.
QByteArray MakeTiledGreyTiff()
{
    // 40 pixels need three tiles across and 30 need two down, hence six.
    constexpr uint32_t kWidth = 40, kHeight = 30, kTile = 16, kTiles = 6;
    struct SField
    {
        uint16_t tag, type;
        uint32_t count, value;
    };
    const uint32_t entries = 10;
    // The directory at 8 ends at 8 + 2 + 120 + 4 = 134, where the tile offsets start. The byte
    // counts follow at 158 and the pixels at 182, which makes a file of 182 + 6 x 256 = 1718
    // bytes.
    const uint32_t dirAt = 8, arraysAt = dirAt + 2 + 12 * entries + 4;
    const uint32_t offsetsAt = arraysAt, countsAt = arraysAt + 4 * kTiles, dataAt = countsAt + 4 * kTiles;
    // Tag, type, count and value, in the ascending order of tags TIFF asks for. Type 3 is a
    // two-byte number and type 4 a four-byte one. The last two entries have six values each, too
    // many for the field, so they give the position of their array.
    const SField fields[entries] = {
        {256, 4, 1, kWidth},       {257, 4, 1, kHeight},       {258, 3, 1, 8},   {259, 3, 1, 1},
        {262, 3, 1, 1},            {277, 3, 1, 1},             {322, 4, 1, kTile}, {323, 4, 1, kTile},
        {324, 4, kTiles, offsetsAt}, {325, 4, kTiles, countsAt},
    };
    // The length is given because the text contains a zero byte, at which the constructor would
    // otherwise stop after three bytes.
    QByteArray b("II*\0", 4);
    b.resize(int(dataAt + kTiles * kTile * kTile));
    CTiffEditor::Put(b, 4, dirAt, 4);
    CTiffEditor::Put(b, dirAt, entries, 2);
    for (uint32_t i = 0; i < entries; ++i) {
        const int64_t at = dirAt + 2 + 12 * i;
        CTiffEditor::Put(b, at, fields[i].tag, 2);
        CTiffEditor::Put(b, at + 2, fields[i].type, 2);
        CTiffEditor::Put(b, at + 4, fields[i].count, 4);
        CTiffEditor::Put(b, at + 8, fields[i].value, fields[i].type == 3 ? 2 : 4);
    }
    // A zero link ends the chain of directories.
    CTiffEditor::Put(b, dirAt + 2 + 12 * entries, 0, 4);
    // Tiles are stored whole even where they reach past the picture, so each has 256 bytes. Each
    // has its own grey, from 0 to 200 in steps of 40.
    for (uint32_t t = 0; t < kTiles; ++t) {
        CTiffEditor::Put(b, offsetsAt + 4 * t, dataAt + t * kTile * kTile, 4);
        CTiffEditor::Put(b, countsAt + 4 * t, kTile * kTile, 4);
        for (uint32_t p = 0; p < kTile * kTile; ++p)
            b[int(dataAt + t * kTile * kTile + p)] = char(40 * t);
    }
    return b;
}

// EXIF tags FreeImage's TIFF writer stores in the main directory (the
// camera); it writes no EXIF directory, whose tags it drops.
void AddExif(FIBITMAP *bitmap)
{
    // Type, count and length are set before the value because FreeImage uses them to copy it. The
    // bitmap keeps its own copy of the tag, so the one created here has to be deleted.
    auto add = [bitmap](FREE_IMAGE_MDMODEL model, const char *key, WORD id, FREE_IMAGE_MDTYPE type, DWORD count,
                        const void *value, DWORD length) {
        FITAG *tag = FreeImage_CreateTag();
        FreeImage_SetTagKey(tag, key);
        FreeImage_SetTagID(tag, id);
        FreeImage_SetTagType(tag, type);
        FreeImage_SetTagCount(tag, count);
        FreeImage_SetTagLength(tag, length);
        FreeImage_SetTagValue(tag, value);
        FreeImage_SetMetadata(model, bitmap, key, tag);
        FreeImage_DeleteTag(tag);
    };
    // Count and length of a text include its closing zero: six letters and one make 7.
    add(FIMD_EXIF_MAIN, "Make", 0x010F, FIDT_ASCII, 7, "Acutix", 7);
    add(FIMD_EXIF_MAIN, "Model", 0x0110, FIDT_ASCII, 11, "Testkamera", 11);
    // A rational is two 32-bit numbers, here 1/125 s: one value, but 8 bytes long.
    const DWORD exposure[2] = {1, 125};
    add(FIMD_EXIF_EXIF, "ExposureTime", 0x829A, FIDT_RATIONAL, 1, exposure, 8);
    const WORD iso = 200;
    add(FIMD_EXIF_EXIF, "ISOSpeedRatings", 0x8827, FIDT_SHORT, 1, &iso, 2);
    add(FIMD_EXIF_EXIF, "DateTimeOriginal", 0x9003, FIDT_ASCII, 20, "2024:05:01 12:00:00", 20);
}
} // namespace

// Sound TIFFs pass the checks and load: what FreeImage writes in every pixel
// type and compression, with EXIF, several pages, and a tiled picture.
TEST(ImageFileTiff, SoundTiffsLoad)
{
    CFixtureFolder folder;
    struct SKind
    {
        const char *name;
        FREE_IMAGE_TYPE type;
        int bpp; // of a FIT_BITMAP
    };
    const SKind kinds[] = {
        {"grey 8-bit", FIT_BITMAP, 8},  {"RGB 8-bit", FIT_BITMAP, 24}, {"RGBA 8-bit", FIT_BITMAP, 32},
        {"grey 16-bit", FIT_UINT16, 0}, {"RGB 16-bit", FIT_RGB16, 0},  {"RGBA 16-bit", FIT_RGBA16, 0},
        {"grey float", FIT_FLOAT, 0},   {"RGB float", FIT_RGBF, 0},    {"RGBA float", FIT_RGBAF, 0},
    };
    const struct
    {
        const char *name;
        int flags;
    } compressions[] = {{"none", TIFF_NONE}, {"LZW", TIFF_LZW}, {"deflate", TIFF_DEFLATE}, {"PackBits", TIFF_PACKBITS}};
    BitmapPtr marked(MakeMarkedBitmap(48, 32));
    for (const SKind &k : kinds) {
        // The marked bitmap is a 24-bit one, so that kind needs only a copy. Each kind gets a
        // bitmap of its own, which keeps the tags added below off the shared original.
        BitmapPtr picture(k.type != FIT_BITMAP ? FreeImage_ConvertToType(marked.get(), k.type)
                          : k.bpp == 8         ? FreeImage_ConvertToGreyscale(marked.get())
                          : k.bpp == 32        ? FreeImage_ConvertTo32Bits(marked.get())
                                               : FreeImage_Clone(marked.get()));
        ASSERT_TRUE(picture) << k.name;
        AddExif(picture.get());
        for (const auto &c : compressions) {
            if (c.flags == TIFF_PACKBITS && k.type != FIT_BITMAP)
                continue; // FreeImage packs bytes of 8-bit pictures only
            SCOPED_TRACE(std::string(k.name) + ", " + c.name);
            const QString path = folder.Path("gut.tif");
            ASSERT_TRUE(SaveFixture(picture.get(), FIF_TIFF, path, c.flags));
            EXPECT_EQ(CheckImageFile(path, FIF_TIFF), EImageFileCheck::eOk);
            BitmapPtr loaded(LoadImageFile(path, nullptr));
            ASSERT_TRUE(loaded);
            EXPECT_EQ(FreeImage_GetWidth(loaded.get()), 48u);
            // The type must survive the load: 16-bit and floating point pictures may not come back
            // reduced to 8 bits.
            EXPECT_EQ(FreeImage_GetImageType(loaded.get()), k.type);
        }
    }

    // An EXIF directory, as cameras and other programs write it: exposure
    // time and ISO speed, in place of the last entry (the planar layout).
    {
        QByteArray bytes = MakeOrientedTiff(marked.get(), 1);
        const CTiffEditor plain(bytes);
        // A copy of the directory as it was before the file is extended. Its offsets stay right
        // because everything new is appended at the end.
        const CTiffStructure::SDirectory first = plain.First();
        // TIFF wants directories to begin at an even offset.
        if (bytes.size() % 2)
            bytes.append('\0');
        const uint32_t exifAt = uint32_t(bytes.size());
        // Entry count (2), two entries (24), the link to the next directory (4, left zero) and the
        // exposure time's rational (8), which therefore begins at exifAt + 30.
        bytes.append(QByteArray(2 + 2 * 12 + 4 + 8, '\0'));
        CTiffEditor::Put(bytes, exifAt, 2, 2);
        // The exposure time is a rational (type 5) and is stored by its offset; the ISO speed is a
        // two-byte number and stands in the entry itself.
        const uint32_t entries[2][4] = {{0x829A, 5, 1, exifAt + 30}, {0x8827, 3, 1, 200}};
        for (int i = 0; i < 2; ++i) {
            CTiffEditor::Put(bytes, exifAt + 2 + 12 * i, entries[i][0], 2);
            CTiffEditor::Put(bytes, exifAt + 4 + 12 * i, entries[i][1], 2);
            CTiffEditor::Put(bytes, exifAt + 6 + 12 * i, entries[i][2], 4);
            CTiffEditor::Put(bytes, exifAt + 10 + 12 * i, entries[i][3], 4);
        }
        CTiffEditor::Put(bytes, exifAt + 30, 1, 4);
        CTiffEditor::Put(bytes, exifAt + 34, 125, 4);
        CTiffEditor::Entry(first, TiffTag::kPlanarConfig, TiffTag::kExifDirectory, 4, exifAt)(bytes);
        const QString path = folder.Path("exif.tif");
        ASSERT_TRUE(WriteBytes(path, bytes));
        EXPECT_EQ(CheckImageFile(path, FIF_TIFF), EImageFileCheck::eOk);
        BitmapPtr loaded(LoadImageFile(path, nullptr));
        ASSERT_TRUE(loaded);
        FITAG *exposure = nullptr;
        // Shows that the load really followed the link to the new directory, and did not merely
        // tolerate it.
        EXPECT_TRUE(FreeImage_GetMetadata(FIMD_EXIF_EXIF, loaded.get(), "ExposureTime", &exposure));
        // A picture without strips is damaged also when only the EXIF
        // directory holds up.
        CTiffEditor::Entry(first, TiffTag::kStripOffsets, 0x9000, 2, 0)(bytes);
        ASSERT_TRUE(WriteBytes(path, bytes));
        EXPECT_EQ(CheckImageFile(path, FIF_TIFF), EImageFileCheck::eDamaged);
    }

    // Three pages.
    const QString pages = folder.Path("seiten.tif");
    {
        FIMULTIBITMAP *multi = FreeImage_OpenMultiBitmap(FIF_TIFF, QFile::encodeName(pages).constData(), TRUE,
                                                         FALSE, FALSE, TIFF_LZW);
        ASSERT_TRUE(multi);
        for (int i = 0; i < 3; ++i)
            FreeImage_AppendPage(multi, marked.get());
        // Closing is what completes the file, so it must succeed before the file is checked and
        // loaded.
        ASSERT_TRUE(FreeImage_CloseMultiBitmap(multi, TIFF_LZW));
    }
    EXPECT_EQ(CheckImageFile(pages, FIF_TIFF), EImageFileCheck::eOk);
    BitmapPtr firstPage(LoadImageFile(pages, nullptr));
    ASSERT_TRUE(firstPage);
    EXPECT_EQ(FreeImage_GetWidth(firstPage.get()), 48u);

    // Tiles.
    const QString tiled = folder.Path("kacheln.tif");
    ASSERT_TRUE(WriteBytes(tiled, MakeTiledGreyTiff()));
    EXPECT_EQ(CheckImageFile(tiled, FIF_TIFF), EImageFileCheck::eOk);
    BitmapPtr tiles(LoadImageFile(tiled, nullptr));
    ASSERT_TRUE(tiles);
    // 40 x 30 and not 48 x 32: the parts of the tiles beyond the picture are left out.
    EXPECT_EQ(FreeImage_GetWidth(tiles.get()), 40u);
    EXPECT_EQ(FreeImage_GetHeight(tiles.get()), 30u);
    // A tile cut short no longer holds its rows.
    QByteArray cut = MakeTiledGreyTiff();
    // The last tile starts at 182 + 5 x 256 = 1462. Of the 1718 bytes 1618 remain, so it has 156
    // of its 256 bytes, although the directory still declares them all.
    cut.chop(100);
    ASSERT_TRUE(WriteBytes(tiled, cut));
    EXPECT_EQ(CheckImageFile(tiled, FIF_TIFF), EImageFileCheck::eDamaged);
}
