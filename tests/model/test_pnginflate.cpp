// PNG files the parallel save wrote, inflated piece by piece, against
// FreeImage's own read of the same file: the same pixels, metadata, profile
// and resolution on a table of sizes and thread counts; every other layout,
// and every file that is damaged or carries a chunk that changes pixels,
// left to FreeImage's reader.
#include "engine/core/MP_calc_settings.h"
#include "model/imagefile/imagefile.h"
#include "model/imagefile/imagefile_progress.h"
#include "model/imagefile/pngdeflate.h"
#include "model/imagefile/pnginflate.h"
#include "tests/model/imagefixtures.h"
#include "tests/support/testpicture.h"
#include "tests/support/filebytes.h"

#include <FreeImage.h>
#include <zlib.h>

#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace {

// The reference for the tests below: FreeImage's own loader, called directly and with no flags, so
// that neither LoadPngInPieces nor LoadImageFile has a hand in the expected picture. The path goes
// through QFile::encodeName because FreeImage_Load takes a char string. An unreadable file gives a
// null BitmapPtr, which the caller has to check.
BitmapPtr FreeImageRead(const QString &path)
{
    return BitmapPtr(FreeImage_Load(FIF_PNG, QFile::encodeName(path).constData(), 0));
}

// Loads the file a second time with FreeImage and holds the given bitmap against it. The bitmap
// must not be null, so callers assert that first. A failed ASSERT in here ends this helper and not
// the test that called it.
void ExpectSameAsFreeImageReads(FIBITMAP *bitmap, const QString &path)
{
    BitmapPtr expected = FreeImageRead(path);
    ASSERT_TRUE(expected);
    ASSERT_EQ(FreeImage_GetImageType(bitmap), FreeImage_GetImageType(expected.get()));
    ExpectSamePixels(bitmap, expected.get());
    ExpectSameMetadata(bitmap, expected.get());
    const FIICCPROFILE *a = FreeImage_GetICCProfile(bitmap);
    const FIICCPROFILE *b = FreeImage_GetICCProfile(expected.get());
    // With equal sizes asserted, the one test for a size above zero serves both profiles, and the
    // data pointers are not read when there is no profile.
    ASSERT_EQ(a->size, b->size);
    EXPECT_EQ(a->flags, b->flags);
    if (a->size > 0) {
        EXPECT_EQ(QByteArray(static_cast<const char *>(a->data), int(a->size)),
                  QByteArray(static_cast<const char *>(b->data), int(b->size)));
    }
    EXPECT_EQ(FreeImage_HasBackgroundColor(bitmap), FreeImage_HasBackgroundColor(expected.get()));
}

// A 16-bit picture that carries a profile, a resolution and a comment, so that comparing those has
// something to find. 11811 dots per metre times 0.0254 is 300 dots per inch.
BitmapPtr MakeTaggedPicture(int width, int height)
{
    BitmapPtr picture = MakeCodecPicture(true, width, height);
    const QByteArray icc = MakeTestProfile();
    FreeImage_CreateICCProfile(picture.get(), const_cast<char *>(icc.constData()), icc.size());
    FreeImage_SetDotsPerMeterX(picture.get(), 11811);
    FreeImage_SetDotsPerMeterY(picture.get(), 11811);
    FreeImage_SetMetadataKeyValue(FIMD_COMMENTS, picture.get(), "Software", "Acutix");
    return picture;
}

// The file with a chunk of the given type and data put in after IHDR.
QByteArray WithChunkAfterHeader(const QByteArray &file, const char *type, const QByteArray &data)
{
    // Built as length, type, data and CRC. The length counts the data alone: four bytes of gAMA
    // data give a length of 4 and a chunk of 16 bytes.
    QByteArray chunk;
    const uint32_t length = uint32_t(data.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.append(char((length >> shift) & 0xFF));
    chunk.append(type, 4).append(data);
    // The CRC covers the type and the data but not the length, so it starts four bytes into the
    // chunk.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(chunk.constData() + 4), uInt(4 + data.size()));
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.append(char((crc >> shift) & 0xFF));
    // The first 33 bytes are the 8-byte signature and the whole IHDR chunk: 4 of length, 4 of
    // type, 13 of data and 4 of CRC. The new chunk thus comes before the first IDAT, where PNG
    // wants both gAMA and tRNS.
    return file.left(33) + chunk + file.mid(33);
}

// Appends v with the highest byte first, the order PNG uses for its numbers and zlib for its
// checksum: 1200 (0x04B0) becomes 00 00 04 B0.
void Put32(QByteArray &out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((v >> shift) & 0xFF));
}

// The type and data are joined first because the CRC runs over exactly these bytes; the length
// goes out ahead of them. Empty data is allowed and gives the 12 bytes of an IEND chunk.
void PutChunk(QByteArray &file, const char *type, const QByteArray &data)
{
    QByteArray chunk(type, 4);
    chunk.append(data);
    Put32(file, uint32_t(data.size()));
    file.append(chunk);
    Put32(file, uint32_t(crc32(0, reinterpret_cast<const Bytef *>(chunk.constData()), uInt(chunk.size()))));
}

// A 16-bit RGB PNG laid out as the parallel save lays it out, with the
// filter of row y chosen as filterOf(y): the filtered rows deflated in
// pieces of kPngPieceBytes, each but the last ending with a sync flush.
QByteArray PiecesFile(FIBITMAP *picture, int (*filterOf)(int))
{
    const int width = int(FreeImage_GetWidth(picture)), height = int(FreeImage_GetHeight(picture));
    // Three samples of two bytes, so 6 bytes per pixel; 6 is therefore also the distance to the
    // same byte of the left neighbour in the filters below.
    const size_t bytes = size_t(width) * 6;
    std::vector<unsigned char> raw(bytes * size_t(height)), filtered;
    for (int y = 0; y < height; ++y) {
        // FreeImage keeps the bottom row first and PNG the top row, so row y of the file is scan
        // line height - 1 - y. Taking the samples apart by shifting puts the high byte first
        // whatever the byte order of the machine.
        const auto *row = reinterpret_cast<const uint16_t *>(FreeImage_GetScanLine(picture, height - 1 - y));
        for (size_t i = 0; i < size_t(width) * 3; ++i) {
            raw[size_t(y) * bytes + 2 * i] = uint8_t(row[i] >> 8);
            raw[size_t(y) * bytes + 2 * i + 1] = uint8_t(row[i] & 0xFF);
        }
    }
    for (int y = 0; y < height; ++y) {
        const unsigned char *x = raw.data() + size_t(y) * bytes;
        // The filters predict from unfiltered neighbours, which is why all of raw is filled before
        // the first row is filtered. Above the top row everything counts as zero.
        const unsigned char *up = y > 0 ? x - bytes : nullptr;
        const int type = filterOf(y);
        filtered.push_back(uint8_t(type));
        for (size_t i = 0; i < bytes; ++i) {
            const int a = i >= 6 ? x[i - 6] : 0, b = up ? up[i] : 0, c = up && i >= 6 ? up[i - 6] : 0;
            // Stays 0 for type 0 and for a type above 4. A row of type 5 therefore holds its plain
            // bytes, and only its type byte is wrong.
            int predictor = 0;
            if (type == 1)
                predictor = a;
            else if (type == 2)
                predictor = b;
            else if (type == 3)
                predictor = (a + b) / 2;
            else if (type == 4) {
                // The Paeth predictor takes whichever neighbour is nearest to a + b - c. With a =
                // 10, b = 20 and c = 12, p is 18 and the distances are 8, 2 and 6, so b is taken.
                // Ties go to a and then to b; the order matters because the reader has to choose
                // the same neighbour.
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                predictor = pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
            }
            // The difference is kept modulo 256: 3 less a predictor of 10 is stored as 249, and
            // the reader's 249 + 10 wraps back to 3.
            filtered.push_back(uint8_t(x[i] - predictor));
        }
    }
    // A chunk per piece as the save writes them: the zlib header with the
    // first, the checksum with the last.
    std::vector<QByteArray> chunks;
    // Pieces are cut by byte count without regard to rows, so a row and its filter byte may lie in
    // different pieces.
    for (size_t at = 0; at < filtered.size(); at += kPngPieceBytes) {
        const size_t n = std::min(kPngPieceBytes, filtered.size() - at);
        const bool last = at + n == filtered.size();
        // Window bits of -15 give raw deflate data without header or checksum, as those belong
        // once to the joined stream. A new z_stream for each piece means that no piece refers back
        // into the one before it, so they can be inflated apart.
        z_stream z{};
        EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_FILTERED), Z_OK);
        // One deflate call has to take the whole piece, so the buffer has room for the worst case
        // and a little more for what the sync flush adds.
        std::vector<unsigned char> out(deflateBound(&z, uLong(n)) + 16);
        z.next_in = filtered.data() + at;
        z.avail_in = uInt(n);
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        // A sync flush ends on a whole byte without marking a final block, so the next piece can
        // follow directly. The last piece alone closes the stream.
        EXPECT_EQ(deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH), last ? Z_STREAM_END : Z_OK);
        chunks.emplace_back(at == 0 ? QByteArray("\x78\x9C", 2) : QByteArray());
        chunks.back().append(reinterpret_cast<const char *>(out.data()), int(z.total_out));
        deflateEnd(&z);
    }
    // The checksum runs over the filtered bytes of all the pieces, type bytes included, and not
    // over one piece.
    Put32(chunks.back(), uint32_t(adler32(1, filtered.data(), uInt(filtered.size()))));
    QByteArray file("\x89PNG\r\n\x1A\n", 8), header;
    Put32(header, uint32_t(width));
    Put32(header, uint32_t(height));
    // The explicit length keeps the zero bytes; without it the array would end at the first of
    // them.
    header.append(QByteArray("\x10\x02\x00\x00\x00", 5));
    PutChunk(file, "IHDR", header);
    for (const QByteArray &chunk : chunks)
        PutChunk(file, "IDAT", chunk);
    PutChunk(file, "IEND", QByteArray());
    return file;
}

// Every row filter, in turn and alone, on rows that cross the pieces.
TEST(PngInflate, EveryRowFilterUndone)
{
    CFixtureFolder folder;
    BitmapPtr picture = MakeCodecPicture(true, 1001, 700);
    // The first entry runs through types 0 to 4 in order, the second through 1, 4, 2, 0, 3, so the
    // types meet other neighbours. The constant ones also put each type on the top row, which has
    // no row above.
    int (*const filters[])(int) = {
        [](int y) { return y % 5; },     [](int y) { return (y * 3 + 1) % 5; }, [](int) { return 0; },
        [](int) { return 1; },           [](int) { return 2; },                 [](int) { return 3; },
        [](int) { return 4; },
    };
    for (size_t i = 0; i < std::size(filters); ++i) {
        SCOPED_TRACE(testing::Message() << "filters " << i);
        const QString path = folder.Path("filters.png");
        ASSERT_TRUE(WriteBytes(path, PiecesFile(picture.get(), filters[i])));
        BitmapPtr read(LoadPngInPieces(path, {}));
        ASSERT_TRUE(read);
        ExpectSamePixels(read.get(), picture.get());
        ExpectSameAsFreeImageReads(read.get(), path);
    }
    // A filter type that does not exist: left to FreeImage's reader.
    QByteArray file = PiecesFile(picture.get(), [](int y) { return y == 500 ? 5 : 0; });
    const QString bad = folder.Path("badfilter.png");
    ASSERT_TRUE(WriteBytes(bad, file));
    EXPECT_EQ(LoadPngInPieces(bad, {}), nullptr);

    // A piece's deflated bytes changed under a matching CRC: the pieces
    // or the checksum no longer agree, and FreeImage's reader refuses it.
    file = PiecesFile(picture.get(), [](int y) { return y % 5; });
    // Searching on from behind the first IDAT finds the type field of the second chunk. Its length
    // stands in the four bytes before.
    const int second = file.indexOf("IDAT", file.indexOf("IDAT") + 4);
    ASSERT_GT(second, 0);
    // The bytes are made unsigned before shifting, as a negative char would spread its sign over
    // the higher bytes.
    const int length = int(uint8_t(file[second - 4])) << 24 | int(uint8_t(file[second - 3])) << 16 |
                       int(uint8_t(file[second - 2])) << 8 | int(uint8_t(file[second - 1]));
    file[second + 4 + 1000] = char(file[second + 4 + 1000] ^ 0x5A);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(file.constData() + second), uInt(4 + length));
    for (int i = 0; i < 4; ++i)
        file[second + 4 + length + i] = char((crc >> (24 - 8 * i)) & 0xFF);
    ASSERT_TRUE(WriteBytes(bad, file));
    EXPECT_EQ(LoadPngInPieces(bad, {}), nullptr);
    EImageFileCheck check = EImageFileCheck::eOk;
    BitmapPtr loaded(LoadImageFile(bad, nullptr, &check));
    EXPECT_FALSE(loaded);
    EXPECT_EQ(check, EImageFileCheck::eDamaged);
}

TEST(PngInflate, PiecesReadAsFreeImageReadsThem)
{
    CFixtureFolder folder;
    struct SCase
    {
        int width, height, flags, threads;
    };
    // Two to several pieces, the last short; one pixel wide (a piece ends
    // in the middle of a row either way); every level.
    const SCase cases[] = {
        {1200, 400, PNG_DEFAULT, 8},        {1200, 400, PNG_DEFAULT, 1},   {1200, 400, PNG_Z_BEST_SPEED, 3},
        {701, 1203, PNG_Z_BEST_COMPRESSION, 8}, {1, 350000, PNG_DEFAULT, 8}, {2000, 177, PNG_DEFAULT, 3},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", flags " << c.flags << ", "
                                        << c.threads << " threads");
        // Has to stand before the thread count is changed. It ends with each pass, also when an
        // ASSERT leaves the test early.
        const testsupport::CEngineStateGuard guard;
        MP_UI_SetIdealThreadCount(c.threads);
        BitmapPtr picture = MakeTaggedPicture(c.width, c.height);
        const QString path = folder.Path("pieces.png");
        ASSERT_TRUE(SavePngWithParallelDeflate(picture.get(), path, c.flags));
        BitmapPtr read(LoadPngInPieces(path, {}));
        ASSERT_TRUE(read);
        // Compared with the source picture as well as with FreeImage's read: the first shows an
        // error made in saving, the second a difference in what the file's other chunks are read
        // as.
        ExpectSamePixels(read.get(), picture.get());
        ExpectSameAsFreeImageReads(read.get(), path);
        // The program's read takes this road too.
        EImageFileCheck check = EImageFileCheck::eNotAnImage;
        // The check starts at another value than eOk, so the result below has to come from this
        // call.
        BitmapPtr loaded(LoadImageFile(path, nullptr, &check));
        EXPECT_EQ(check, EImageFileCheck::eOk);
        ASSERT_TRUE(loaded);
        ExpectSamePixels(loaded.get(), picture.get());
    }
}

TEST(PngInflate, ReportsProgressUpToTheEnd)
{
    CFixtureFolder folder;
    BitmapPtr picture = MakeTaggedPicture(1200, 900);
    const QString path = folder.Path("progress.png");
    ASSERT_TRUE(SavePngWithParallelDeflate(picture.get(), path, PNG_Z_BEST_SPEED));
    // Below this size the test would say nothing about progress, so a fixture that shrinks shows
    // up here and not as a missing report.
    ASSERT_GE(QFile(path).size(), kImageReadProgressMinimumBytes);
    std::vector<float> shares;
    // The callback appends to a plain vector without a lock, so the test counts on reports that do
    // not overlap.
    BitmapPtr read(LoadPngInPieces(path, [&shares](float share) { shares.push_back(share); }));
    ASSERT_TRUE(read);
    ASSERT_FALSE(shares.empty());
    // Strictly rising: a share reported twice fails just as one that falls.
    for (size_t i = 1; i < shares.size(); ++i)
        EXPECT_LT(shares[i - 1], shares[i]);
    EXPECT_FLOAT_EQ(shares.back(), 1.0f);
}

// Layouts and files this reader does not take: null, and the program's
// read is FreeImage's (the same picture, or the same refusal, as before).
TEST(PngInflate, LeavesEveryOtherFileToFreeImage)
{
    CFixtureFolder folder;
    BitmapPtr rgb16 = MakeTaggedPicture(1200, 400);
    BitmapPtr rgb8 = MakeCodecPicture(false, 1200, 900);
    BitmapPtr rgba16(FreeImage_ConvertToRGBA16(rgb16.get()));
    BitmapPtr grey16(FreeImage_ConvertToUINT16(rgb16.get()));
    BitmapPtr palette(FreeImage_ColorQuantize(rgb8.get(), FIQ_WUQUANT));
    ASSERT_TRUE(rgba16 && grey16 && palette);
    const QString pieces = folder.Path("pieces.png");
    ASSERT_TRUE(SavePngWithParallelDeflate(rgb16.get(), pieces, PNG_DEFAULT));
    const QByteArray file = ReadBytes(pieces);

    // A case has either a picture to be written or ready bytes. With a picture, flags of -1 stand
    // for the parallel save in place of FreeImage's writer.
    struct SCase
    {
        const char *name;
        FIBITMAP *picture; // written by FreeImage with flags, else the bytes
        int flags;
        QByteArray bytes;
        bool readable; // by FreeImage
    };
    // One bit in the middle of the file is flipped and the chunk's CRC left as it was, unlike the
    // damage in EveryRowFilterUndone, where the CRC is made to match.
    QByteArray badCrc = file;
    badCrc[int(file.size() / 2)] = char(badCrc[int(file.size() / 2)] ^ 0x10);
    const SCase cases[] = {
        {"one stream, FreeImage's own", rgb16.get(), PNG_DEFAULT, {}, true},
        {"interlaced", rgb16.get(), PNG_INTERLACED, {}, true},
        {"8-bit RGB in pieces", rgb8.get(), -1, {}, true},
        {"16-bit RGBA", rgba16.get(), PNG_DEFAULT, {}, true},
        {"16-bit grey", grey16.get(), PNG_DEFAULT, {}, true},
        {"palette", palette.get(), PNG_DEFAULT, {}, true},
        {"a gamma", nullptr, 0, WithChunkAfterHeader(file, "gAMA", QByteArray("\x00\x00\xB1\x8F", 4)), true},
        {"a transparent colour", nullptr, 0,
         WithChunkAfterHeader(file, "tRNS", QByteArray("\x00\x01\x00\x02\x00\x03", 6)), true},
        {"picture data damaged", nullptr, 0, badCrc, false},
        {"cut short", nullptr, 0, file.left(int(file.size() * 2 / 3)), false},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.Path("other.png");
        if (c.picture && c.flags == -1)
            ASSERT_TRUE(SavePngWithParallelDeflate(c.picture, path, PNG_DEFAULT));
        else if (c.picture)
            ASSERT_TRUE(SaveFixture(c.picture, FIF_PNG, path, c.flags));
        else
            ASSERT_TRUE(WriteBytes(path, c.bytes));
        EXPECT_EQ(LoadPngInPieces(path, {}), nullptr);
        EImageFileCheck check = EImageFileCheck::eOk;
        BitmapPtr loaded(LoadImageFile(path, nullptr, &check));
        if (c.readable) {
            ASSERT_TRUE(loaded);
            EXPECT_EQ(check, EImageFileCheck::eOk);
            ExpectSameAsFreeImageReads(loaded.get(), path);
        } else {
            EXPECT_FALSE(loaded);
            // The kind of refusal is left open here, as the damage differs between the cases.
            EXPECT_NE(check, EImageFileCheck::eOk);
        }
    }
    // A picture of one piece, and no file at all.
    BitmapPtr small = MakeTaggedPicture(300, 200);
    const QString one = folder.Path("one.png");
    ASSERT_TRUE(SavePngWithParallelDeflate(small.get(), one, PNG_DEFAULT));
    // 200 rows of 1801 filtered bytes make 360,200 bytes. The case keeps its meaning as long as
    // that fits into one piece.
    EXPECT_EQ(LoadPngInPieces(one, {}), nullptr);
    EXPECT_EQ(LoadPngInPieces(folder.Path("missing.png"), {}), nullptr);
}

} // namespace
