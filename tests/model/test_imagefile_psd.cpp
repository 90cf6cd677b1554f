/*
 * Serialises an in-memory description of a picture into PSD or PSB bytes, then compares the
 * verdicts of CheckImageFile and LoadImageFile on the result. MakePsd derives the length fields
 * and row counts from the description, so what it returns agrees with itself. Damage is mostly
 * applied afterwards, by overwriting bytes at offsets computed from the same layout. The first
 * test reads pixels back from sound files. The second gives each case a fresh copy of one good
 * file, edits it, and expects the same refusal from both functions. A change to the layout written
 * here must be carried into those offsets.
 */
#include "model/imagefile/imagefile.h"

#include "tests/model/imagefixtures.h"

#include <FreeImage.h>

#include <gtest/gtest.h>

#include <functional>

// Photoshop files are written byte by byte here, so that every section can
// be damaged on its own: a small valid file, and variants of it that
// FreeImage's PSD reader would follow outside its buffers or the file.

namespace
{
// Keeps the low 16 bits of v, high byte first, the byte order used throughout a PSD file.
QByteArray Be16(int v)
{
    QByteArray b(2, '\0');
    b[0] = char((v >> 8) & 0xFF);
    b[1] = char(v & 0xFF);
    return b;
}

QByteArray Be32(uint32_t v) { return Be16(int(v >> 16)) + Be16(int(v & 0xFFFF)); }

// The value of channel c at (x, y) of the merged picture, 8-bit.
unsigned char Sample(int c, int x, int y) { return static_cast<unsigned char>(20 * x + 7 * y + 60 * c); }

// The defaults give the smallest picture used here: 20 x 6, RGB, 8 bits, run-length coded, with no
// resources and no layers. Contradictory lengths cannot be expressed in these fields; they have to
// be patched into the finished bytes.
struct SPsd
{
    // 2 selects the large-file variant, where MakePsd writes an 8-byte layer section length and
    // 4-byte row counts.
    int version = 1;
    int channels = 3;
    int width = 20;
    int height = 6;
    int depth = 8;
    int mode = 3; // RGB
    QByteArray colourData;
    QByteArray resources;
    QByteArray layers;   // the section's contents, without its length
    int compression = 1; // of the merged picture: 0 raw, 1 run-length coded
};

// The block header takes 12 bytes: signature 4, id 2, empty name 2, length 4. The length field
// therefore lies 8 bytes into a block, which the damage cases rely on.
QByteArray ResourceBlock(int id, const QByteArray &data)
{
    QByteArray block = QByteArray("8BIM") + Be16(id) + QByteArray(2, '\0') + Be32(uint32_t(data.size())) + data;
    // Data is padded to an even size, but the length field keeps the unpadded size, so a reader
    // has to skip the extra byte itself.
    if (data.size() % 2)
        block.append('\0');
    return block;
}

// One literal packet per 128 bytes: a valid PackBits row.
QByteArray PackRow(const QByteArray &row)
{
    QByteArray packed;
    // A header byte n from 0 to 127 announces n + 1 literal bytes. A row of 20 becomes 19 plus 20
    // bytes, 21 in all; a row of 300 splits into 128 + 128 + 44 and takes 303.
    for (int at = 0; at < row.size(); at += 128) {
        const QByteArray part = row.mid(at, 128);
        packed.append(char(part.size() - 1));
        packed.append(part);
    }
    return packed;
}

// At 16 bits the sample byte is written twice, which makes the value v * 257 whatever the byte
// order: 114 becomes 0x7272, or 29298.
QByteArray PlaneRow(const SPsd &p, int c, int y)
{
    QByteArray row;
    for (int x = 0; x < p.width; ++x) {
        row.append(char(Sample(c, x, y)));
        if (p.depth == 16)
            row.append(char(Sample(c, x, y)));
    }
    return row;
}

QByteArray MakePsd(const SPsd &p)
{
    // The header is 26 bytes: version at 4, reserved bytes at 6, channels at 12, height at 14,
    // width at 18, depth at 22, mode at 24. Height comes before width. The damage cases patch
    // these offsets directly.
    QByteArray file = QByteArray("8BPS") + Be16(p.version) + QByteArray(6, '\0') + Be16(p.channels) +
                      Be32(uint32_t(p.height)) + Be32(uint32_t(p.width)) + Be16(p.depth) + Be16(p.mode);
    file += Be32(uint32_t(p.colourData.size())) + p.colourData;
    file += Be32(uint32_t(p.resources.size())) + p.resources;
    // Version 2 needs a 64-bit length here; its high half is written as zero.
    file += (p.version == 2 ? Be32(0) : QByteArray()) + Be32(uint32_t(p.layers.size())) + p.layers;
    file += Be16(p.compression);
    // Raw data is planar, all rows of one channel before the next, and has no table of row counts.
    if (p.compression == 0) {
        for (int c = 0; c < p.channels; ++c)
            for (int y = 0; y < p.height; ++y)
                file += PlaneRow(p, c, y);
        return file;
    }
    // The counts of all rows in all channels precede the first packed row, so both are collected
    // separately. For 3 channels of 6 rows at 20 pixels that is 18 counts (36 bytes), then 18 rows
    // of 21 bytes.
    QByteArray counts, rows;
    for (int c = 0; c < p.channels; ++c)
        for (int y = 0; y < p.height; ++y) {
            const QByteArray packed = PackRow(PlaneRow(p, c, y));
            counts += p.version == 2 ? Be32(uint32_t(packed.size())) : Be16(packed.size());
            rows += packed;
        }
    return file + counts + rows;
}

// A resolution block and a JPEG thumbnail of 16 x 12.
QByteArray Resources(const QByteArray &jpeg, int thumbWidth = 16, int thumbHeight = 12)
{
    // 72 dpi as 16.16 fixed point, horizontal then vertical, each followed by two unit words.
    // These 16 bytes plus the block header make the 28 by which the thumbnail's offset is found.
    const QByteArray resolution = Be32(72u << 16) + Be16(1) + Be16(1) + Be32(72u << 16) + Be16(1) + Be16(1);
    // The first word, 1, marks JPEG data. Row size is rounded up to 4 bytes: 16 pixels give 384
    // bits, so 48 bytes, and 12 rows give 576. The row size sits 12 bytes into this header.
    const QByteArray thumbnail = Be32(1) + Be32(uint32_t(thumbWidth)) + Be32(uint32_t(thumbHeight)) +
                                 Be32(uint32_t((thumbWidth * 24 + 31) / 32 * 4)) +
                                 Be32(uint32_t((thumbWidth * 24 + 31) / 32 * 4 * thumbHeight)) +
                                 Be32(uint32_t(jpeg.size())) + Be16(24) + Be16(1) + jpeg;
    return ResourceBlock(1005, resolution) + ResourceBlock(1036, thumbnail);
}

// One layer of the picture's size with raw channel data, named "abc".
QByteArray Layers(const SPsd &p)
{
    // The record opens with top, left, bottom, right and the channel count, 18 bytes, followed by
    // an id and a length per channel. A length includes the 2-byte compression word: 2 + 6 * 20 =
    // 122. That formula counts one byte per sample, so it matches PlaneRow only at depth 8.
    const int rows = p.height, cols = p.width;
    QByteArray record = Be32(0) + Be32(0) + Be32(uint32_t(rows)) + Be32(uint32_t(cols)) + Be16(3);
    for (int c = 0; c < 3; ++c)
        record += Be16(c) + Be32(uint32_t(2 + rows * cols));
    record += QByteArray("8BIMnorm") + char(255) + char(0) + char(0) + char(0);
    // Empty mask and blending sections, then the name with its length byte, 4 bytes and so already
    // padded. The literal is split because a hex escape would otherwise swallow the letters a, b
    // and c as digits.
    const QByteArray extra = Be32(0) + Be32(0) + QByteArray("\x03" "abc", 4);
    record += Be32(uint32_t(extra.size())) + extra;
    QByteArray info = Be16(1) + record;
    for (int c = 0; c < 3; ++c) {
        info += Be16(0);
        for (int y = 0; y < rows; ++y)
            info += PlaneRow(p, c, y);
    }
    if (info.size() % 2)
        info.append('\0');
    // The closing zero is the length of an empty global mask section.
    return Be32(uint32_t(info.size())) + info + Be32(0);
}

QByteArray ThumbnailJpeg(int width, int height)
{
    CFixtureFolder folder;
    const QString path = folder.Path("thumb.jpg");
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and do
    // not compile in a function that returns one.
    EXPECT_TRUE(WritePicture(path, FIF_JPEG, FIT_BITMAP, width, height));
    return ReadBytes(path);
}

// The full valid file: resources with a thumbnail, one layer, a merged
// picture of 20 x 6 run-length coded.
SPsd FullPsd()
{
    // Layers reads the size and depth from p, so these must be final before it is called.
    SPsd p;
    p.resources = Resources(ThumbnailJpeg(16, 12));
    p.layers = Layers(p);
    return p;
}

// The 476-byte file that made FreeImage's run-length decoder memset with a
// negative size: rows whose packets overshoot the 61-byte line.
QByteArray NegativeMemsetReproducer()
{
    return QByteArray::fromHex(
        "38425053000100000000000000030000002f0000003d0008000300000000000000363842494d03ed0000000000100048"
        "00000001000100480000000100013842494d03ef00000000000e00000000000000000000006400000000000800000000"
        "000000000001003c003c003c003c003e003e003e003e003e003e003e003e003e003e003e003e003e003e003e003e003e"
        "003e003e003e003e003e003e003e003e003e003e003e003e003e003e003e003e003e003e003e003e003e003e003e003e"
        "003e003e0004000400040004000200020002000200020002000200020002000200020002000200020002000200020002"
        "000200020002000200020002000200020002000200020002000200020002000200020002000200020002000200020002"
        "000200040004000400040002000200020002000200020002000200020002000200020002000200020002000200020002"
        "000200020002000200020002000200020002000200020002000200020002000200020002000200020002000200020002"
        "fdff381115191d22262a2e33373b3f44484c5055595d61666a6e72777b7f83888c9094999da1a5aaaeb2b6bbbfc3c7cc"
        "d0d4d8dde1e5e9eef2f6fafffdff381115191d22262a2e33373b3f44484c5055595d61666a6e72777b7f8388");
}

// Offset of the merged picture's compression word: the header, then three sections, each with its
// own length field in front. It must mirror the order in MakePsd.
int MergedAt(const SPsd &p)
{
    return 26 + 4 + int(p.colourData.size()) + 4 + int(p.resources.size()) + (p.version == 2 ? 8 : 4) +
           int(p.layers.size());
}

// Both helpers replace as many bytes as they write, so the file keeps its size and offsets
// computed beforehand stay valid across several edits.
void Put16(QByteArray &bytes, int at, int v) { bytes.replace(at, 2, Be16(v)); }
void PutBe32(QByteArray &bytes, int at, uint32_t v) { bytes.replace(at, 4, Be32(v)); }

// A little-endian EXIF block with one directory at directoryAt holding the
// camera maker "abc".
QByteArray ExifBlock(uint32_t directoryAt)
{
    // The directory is written at offset 8, straight after the TIFF header, whatever directoryAt
    // says. 8 thus gives a sound block and a huge value a pointer outside it. The four bytes of
    // "abc" with its terminator fit in the entry's own value field.
    auto le16 = [](uint16_t v) { return QByteArray(1, char(v & 0xFF)) + char(v >> 8); };
    auto le32 = [&](uint32_t v) { return le16(uint16_t(v & 0xFFFF)) + le16(uint16_t(v >> 16)); };
    return QByteArray("II*\0", 4) + le32(directoryAt) + le16(1) + le16(0x010F) + le16(2) + le32(4) +
           QByteArray("abc\0", 4) + le32(0);
}

// The full valid file with more resources behind its own.
QByteArray WithResources(const QByteArray &blocks)
{
    // MakePsd recomputes the section length, so only the contents of the added blocks can be at
    // fault.
    SPsd p = FullPsd();
    p.resources += blocks;
    return MakePsd(p);
}

// A file whose format is not recognised counts as eNotAnImage, so a case may get that verdict
// before CheckImageFile runs.
EImageFileCheck CheckBytes(const QString &path, const QByteArray &bytes)
{
    EXPECT_TRUE(WriteBytes(path, bytes));
    const int format = ImageFileFormat(path);
    return format < 0 ? EImageFileCheck::eNotAnImage : CheckImageFile(path, format);
}
} // namespace

TEST(ImageFilePsd, ValidFilesLoadWithTheirPixels)
{
    CFixtureFolder folder;
    SPsd raw16;
    raw16.depth = 16;
    raw16.compression = 0;
    SPsd large;
    large.version = 2;
    large.width = 300; // rows of three packets
    struct SCase
    {
        const char *name;
        SPsd psd;
        FREE_IMAGE_TYPE type;
    };
    const SCase cases[] = {
        {"rgb8.psd", FullPsd(), FIT_BITMAP},
        {"rgb16.psd", raw16, FIT_RGB16},
        {"large.psb", large, FIT_BITMAP},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.Path(c.name);
        ASSERT_EQ(CheckBytes(path, MakePsd(c.psd)), EImageFileCheck::eOk);
        // Starts at a value the test does not expect, so the comparison below fails if the loader
        // leaves it unset.
        EImageFileCheck check = EImageFileCheck::eNotAnImage;
        BitmapPtr bitmap(LoadImageFile(path, nullptr, &check));
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(check, EImageFileCheck::eOk);
        EXPECT_EQ(FreeImage_GetImageType(bitmap.get()), c.type);
        ASSERT_EQ(int(FreeImage_GetWidth(bitmap.get())), c.psd.width);
        ASSERT_EQ(int(FreeImage_GetHeight(bitmap.get())), c.psd.height);
        // Pixel (5, 2) counted from the top.
        const BYTE *row = FreeImage_GetScanLine(bitmap.get(), c.psd.height - 1 - 2);
        if (c.type == FIT_RGB16) {
            const auto *pixel = reinterpret_cast<const FIRGB16 *>(row) + 5;
            EXPECT_EQ(pixel->red, Sample(0, 5, 2) * 257);
            EXPECT_EQ(pixel->blue, Sample(2, 5, 2) * 257);
        } else {
            const BYTE *pixel = row + 5 * 3;
            EXPECT_EQ(pixel[FI_RGBA_RED], Sample(0, 5, 2));
            EXPECT_EQ(pixel[FI_RGBA_BLUE], Sample(2, 5, 2));
        }
    }
}

// Each damaged file is refused before FreeImage reads it; the reproducer and
// several of the variants crash FreeImage's reader, the others it would open
// as a picture of whatever its buffers held.
TEST(ImageFilePsd, DamagedFilesAreRefusedBeforeFreeImageReadsThem)
{
    CFixtureFolder folder;
    const SPsd full = FullPsd();
    const QByteArray good = MakePsd(full);
    const int merged = MergedAt(full);
    // The row counts follow the 2-byte compression word, and the packed rows follow the counts, 36
    // bytes later for this picture.
    const int counts = merged + 2;
    const int firstRow = counts + full.channels * full.height * 2;
    // Header, length of the empty colour data and length of the resources: the first block starts
    // at 34.
    const int resources = 26 + 4 + 4;
    const int thumbnail = resources + 28; // after the resolution block
    const int thumbnailData = thumbnail + 12;
    const int layers = resources + int(full.resources.size());
    // Skips the length of the whole section and that of the layer info inside it; the 2-byte layer
    // count comes next, then the record.
    const int layerCount = layers + 4 + 4;
    const int layerRecord = layerCount + 2;

    using Edit = std::function<void(QByteArray &)>;
    struct SCase
    {
        const char *name;
        Edit edit;
        EImageFileCheck expected;
    };
    const auto damaged = EImageFileCheck::eDamaged;
    // A true row count is 21, so 20 and 22 miss it by one either way. As a packet header, 0x7F
    // announces 128 literal bytes and 0x81, which is -127, a run of 128 copies; both overshoot a
    // 20-byte line. A layer bottom of 0xFFFFFFF0 reads as -16, above its top of 0.
    const SCase cases[] = {
        {"the reproducer", [](QByteArray &b) { b = NegativeMemsetReproducer(); }, damaged},
        {"short header", [](QByteArray &b) { b.truncate(14); }, damaged},
        {"version 3", [](QByteArray &b) { Put16(b, 4, 3); }, EImageFileCheck::eNotAnImage},
        {"reserved bytes set", [](QByteArray &b) { b[8] = 1; }, damaged},
        {"no channels", [](QByteArray &b) { Put16(b, 12, 0); }, damaged},
        {"57 channels", [](QByteArray &b) { Put16(b, 12, 57); }, damaged},
        {"zero width", [](QByteArray &b) { PutBe32(b, 18, 0); }, damaged},
        {"depth 7", [](QByteArray &b) { Put16(b, 22, 7); }, damaged},
        {"unknown colour mode", [](QByteArray &b) { Put16(b, 24, 5); }, EImageFileCheck::eNotAnImage},
        {"RGB with two channels", [](QByteArray &b) { Put16(b, 12, 2); }, EImageFileCheck::eNotAnImage},
        {"indexed without a palette", [](QByteArray &b) { Put16(b, 24, 2); }, damaged},
        {"colour data past the end", [](QByteArray &b) { PutBe32(b, 26, 0x7FFFFFF0u); }, damaged},
        {"resources past the end", [&](QByteArray &b) { PutBe32(b, 30, uint32_t(b.size())); }, damaged},
        {"resource past its section", [&](QByteArray &b) { PutBe32(b, resources + 8, 1000); }, damaged},
        {"resolution of 8 bytes", [&](QByteArray &b) { b.replace(resources + 8, 4, Be32(8)); }, damaged},
        {"resource without its signature", [&](QByteArray &b) { b[resources] = 'X'; }, damaged},
        {"raw thumbnail with short rows",
         [&](QByteArray &b) {
             PutBe32(b, thumbnailData, 0);       // raw RGB rows
             PutBe32(b, thumbnailData + 12, 4);  // of 4 bytes for 16 pixels
         },
         damaged},
        {"thumbnail JPEG of 4000 x 4000",
         [&](QByteArray &b) {
             // The search starts at the thumbnail so that no earlier bytes match. Height lies 5
             // and width 7 bytes after the start of the marker; the resource's own header still
             // says 16 x 12.
             const int sof = b.indexOf("\xFF\xC0", thumbnailData);
             Put16(b, sof + 5, 4000);
             Put16(b, sof + 7, 4000);
         },
         damaged},
        {"layer section past the end", [&](QByteArray &b) { PutBe32(b, layers, uint32_t(b.size())); }, damaged},
        {"five layers declared", [&](QByteArray &b) { Put16(b, layerCount, 5); }, damaged},
        {"layer channel longer than its data",
         [&](QByteArray &b) { PutBe32(b, layerRecord + 18 + 2, 5000); }, damaged},
        {"layer rectangle upside down", [&](QByteArray &b) { PutBe32(b, layerRecord + 8, 0xFFFFFFF0u); }, damaged},
        {"zip coded merged picture", [&](QByteArray &b) { Put16(b, merged, 2); }, EImageFileCheck::eNotAnImage},
        {"row count one short", [&](QByteArray &b) { Put16(b, counts, 20); }, damaged},
        {"row count one long", [&](QByteArray &b) { Put16(b, counts, 22); }, damaged},
        {"packet past the line", [&](QByteArray &b) { b[firstRow] = char(0x7F); }, damaged},
        {"run past the line", [&](QByteArray &b) { b[firstRow] = char(0x81); }, damaged},
        {"rows cut short", [](QByteArray &b) { b.chop(30); }, damaged},
        {"raw rows cut short",
         [](QByteArray &b) {
             SPsd raw;
             raw.compression = 0;
             raw.depth = 16;
             // 3 channels of 6 rows at 40 bytes make 720 bytes of samples; one is then missing.
             b = MakePsd(raw);
             b.chop(1);
         },
         damaged},
        {"EXIF resource of the second kind without the first",
         [&](QByteArray &b) { b = WithResources(ResourceBlock(1059, ExifBlock(8))); }, damaged},
        {"EXIF directory outside its resource",
         [&](QByteArray &b) { b = WithResources(ResourceBlock(1058, ExifBlock(0x7FFFFFF0u))); }, damaged},
        {"IPTC record longer than its resource",
         [&](QByteArray &b) { b = WithResources(ResourceBlock(1028, QByteArray("\x1c\x02\x05\x00\x40" "abc", 8))); },
         damaged},
        {"empty IPTC resource", [&](QByteArray &b) { b = WithResources(ResourceBlock(1028, QByteArray())); },
         damaged},
        {"declares 30000 x 30000 raw",
         [](QByteArray &b) {
             SPsd raw;
             raw.compression = 0;
             b = MakePsd(raw);
             // Only the header grows: it now declares 2.7 billion sample bytes while 360 are
             // present. The expected verdict is the one for size, not the one for damage.
             PutBe32(b, 14, 30000);
             PutBe32(b, 18, 30000);
         },
         EImageFileCheck::eTooLarge},
    };
    // Proves the base file sound first; otherwise a fault in the builders could make the refusals
    // below pass for the wrong reason.
    ASSERT_EQ(CheckBytes(folder.Path("good.psd"), good), EImageFileCheck::eOk);
    // Sound metadata resources pass: EXIF of both kinds, IPTC records.
    {
        const QString path = folder.Path("metadata.psd");
        // The IPTC record is a 5-byte head, whose last two bytes give the length 3, and then
        // "abc". The damaged counterpart claims 0x40, 64 bytes, over the same three.
        EXPECT_EQ(CheckBytes(path, WithResources(ResourceBlock(1058, ExifBlock(8)) + ResourceBlock(1059, ExifBlock(8)) +
                                                 ResourceBlock(1028, QByteArray("\x1c\x02\x05\x00\x03" "abc", 8)))),
                  EImageFileCheck::eOk);
        BitmapPtr bitmap(LoadImageFile(path, nullptr));
        EXPECT_TRUE(bitmap);
    }
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each edit works on its own copy, so damage does not add up from case to case.
        QByteArray bytes = good;
        c.edit(bytes);
        const QString path = folder.Path("damaged.psd");
        EXPECT_EQ(CheckBytes(path, bytes), c.expected);
        // Starts at eOk, which no case expects, so the loader has to report the refusal itself,
        // with the same verdict as the check alone.
        EImageFileCheck check = EImageFileCheck::eOk;
        BitmapPtr bitmap(LoadImageFile(path, nullptr, &check));
        EXPECT_FALSE(bitmap);
        EXPECT_EQ(check, c.expected);
    }
}
