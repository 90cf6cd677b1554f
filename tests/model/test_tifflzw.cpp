// TIFF files whose LZW strips are compressed in parallel, against the same
// picture written by FreeImage alone: the same directories, the same pixels,
// the same metadata and thumbnail.
#include "model/imagefile/tiffdirectory.h"
#include "model/imagefile/tifflzw.h"
#include "tests/model/imagefixtures.h"

#include <FreeImage.h>

#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include <string>

namespace {

// Directory entries compared: tag, type, count and value, except where the
// strips and the thumbnail's directory lie.
void ExpectSameDirectories(const QByteArray &a, const QByteArray &b)
{
    const CTiffStructure ta = CTiffStructure::OfBytes(a.constData(), uint64_t(a.size()));
    const CTiffStructure tb = CTiffStructure::OfBytes(b.constData(), uint64_t(b.size()));
    // A fatal assertion here leaves only this helper, so the calling test still goes on to its
    // pixel and metadata checks.
    ASSERT_TRUE(ta.IsValid() && tb.IsValid());
    uint32_t atA = ta.FirstDirectory(), atB = tb.FirstDirectory();
    // Level 0 is the main directory, level 1 the one tag 330 points to. The loop goes on if either
    // file has a second directory, so one present on a single side is not passed over.
    for (int level = 0; level < 2 && (atA || atB); ++level) {
        const auto da = ta.ReadDirectory(atA);
        const auto db = tb.ReadDirectory(atB);
        ASSERT_TRUE(da && db) << level;
        ASSERT_EQ(da->entries.size(), db->entries.size()) << level;
        EXPECT_EQ(da->next, 0u);
        EXPECT_EQ(db->next, 0u);
        atA = atB = 0;
        // Entries are paired by position, which the size assertion above makes possible; the order
        // of the tags must therefore agree too.
        for (size_t i = 0; i < da->entries.size(); ++i) {
            const CTiffStructure::SEntry &ea = da->entries[i];
            const CTiffStructure::SEntry &eb = db->entries[i];
            EXPECT_EQ(ea.tag, eb.tag) << level;
            EXPECT_EQ(ea.type, eb.type) << ea.tag;
            // Strip offsets (273) and strip byte counts (279) depend on how the data was packed
            // and placed, so only their tag and type are compared.
            if (ea.tag == 273 || ea.tag == 279)
                continue;
            EXPECT_EQ(ea.count, eb.count) << ea.tag;
            // The value is a file offset that may differ between the files, so it is followed on
            // the next pass instead of compared. With no number to read, 0 ends the loop.
            if (ea.tag == 330) {
                atA = ta.FirstNumber(ea).value_or(0);
                atB = tb.FirstNumber(eb).value_or(0);
                continue;
            }
            const uint64_t size = CTiffStructure::ValueSize(ea);
            // Raw file bytes are compared, so both files must also use the same byte order.
            EXPECT_EQ(a.mid(int(ta.ValueOffset(ea)), int(size)), b.mid(int(tb.ValueOffset(eb)), int(size))) << ea.tag;
        }
    }
}

TEST(TiffLzw, SameFileAsFreeImageWritesButForTheStrips)
{
    CFixtureFolder folder;
    const QString camera = folder.Path("camera.jpg");
    ASSERT_TRUE(WriteCameraJpeg(camera, 40, 30));
    // Loaded without pixels, since it serves only as the source of metadata for the cases below.
    BitmapPtr master(FreeImage_Load(FIF_JPEG, QFile::encodeName(camera).constData(), FIF_LOAD_NOPIXELS));
    ASSERT_TRUE(master);
    struct SCase
    {
        const char *name;
        FREE_IMAGE_TYPE type;
        int width, height;
        bool metadata;
    };
    // An RGB16 pixel takes 6 bytes: a row of 301 is 1806 bytes, which FreeImage pads to 1808 in
    // memory, while a row of 2000 is 12000.
    const SCase cases[] = {
        {"16-bit, several rows a strip, odd sizes", FIT_RGB16, 301, 203, true},
        {"16-bit, one row a strip", FIT_RGB16, 2000, 7, true},
        {"8-bit", FIT_BITMAP, 257, 131, true},
        {"16-bit without metadata", FIT_RGB16, 64, 1, false},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        BitmapPtr picture = MakeCodecPicture(c.type == FIT_RGB16, c.width, c.height);
        if (c.metadata) {
            FreeImage_CloneMetadata(picture.get(), master.get());
            const QByteArray icc = MakeTestProfile();
            FreeImage_CreateICCProfile(picture.get(), const_cast<char *>(icc.constData()), icc.size());
            FreeImage_SetDotsPerMeterX(picture.get(), 5905);
            FreeImage_SetDotsPerMeterY(picture.get(), 5905);
            // The longer side becomes 100 pixels, and TRUE converts 16-bit pictures to a standard
            // 8-bit bitmap. FreeImage_SetThumbnail stores a copy, so this one may be freed at the
            // end of the block.
            BitmapPtr thumbnail(FreeImage_MakeThumbnail(picture.get(), 100, TRUE));
            FreeImage_SetThumbnail(picture.get(), thumbnail.get());
        }
        const QString byFreeImage = folder.Path("freeimage.tif");
        const QString parallel = folder.Path("parallel.tif");
        ASSERT_TRUE(SaveFixture(picture.get(), FIF_TIFF, byFreeImage, TIFF_LZW));
        ASSERT_TRUE(SaveTiffWithParallelLzw(picture.get(), parallel));

        ExpectSameDirectories(ReadBytes(byFreeImage), ReadBytes(parallel));
        BitmapPtr a(FreeImage_Load(FIF_TIFF, QFile::encodeName(byFreeImage).constData(), 0));
        BitmapPtr b(FreeImage_Load(FIF_TIFF, QFile::encodeName(parallel).constData(), 0));
        ExpectSamePixels(a.get(), b.get());
        // Comparing with the source as well catches an error that both files share.
        ExpectSamePixels(picture.get(), b.get());
        ExpectSameMetadata(a.get(), b.get());
        EXPECT_EQ(StoredProfile(byFreeImage), StoredProfile(parallel));
        EXPECT_EQ(FreeImage_GetThumbnail(a.get()) != nullptr, c.metadata);
        if (c.metadata)
            ExpectSamePixels(FreeImage_GetThumbnail(a.get()), FreeImage_GetThumbnail(b.get()));
    }
}

// The code stream alone, decoded by libtiff through FreeImage above; here
// its edges: nothing, one byte, and a run long enough to fill the table and
// start it again many times.
TEST(TiffLzw, CodeStreamEdges)
{
    unsigned char out[64];
    // Clear and end of information, 9 bits each: 0x80 0x40 0x40 (padded).
    ASSERT_EQ(LzwEncode(nullptr, 0, out), 3u);
    EXPECT_EQ(out[0], 0x80);
    EXPECT_EQ(out[1], 0x40);
    EXPECT_EQ(out[2], 0x40);
    const unsigned char one = 'A';
    EXPECT_EQ(LzwEncode(&one, 1, out), 4u); // clear, 'A', end: 27 bits
    std::vector<unsigned char> noise(200000);
    // The fixed seed makes every run identical. The top byte is taken because the low bits of such
    // a generator repeat quickly; the first value is 1015568748 >> 24 = 60.
    uint32_t seed = 1;
    for (unsigned char &v : noise) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<unsigned char>(seed >> 24);
    }
    // Noise has few repeats to exploit, and codes of 9 to 12 bits mostly stand for single bytes,
    // so the output outgrows the input and the buffer must come from LzwBound.
    std::vector<unsigned char> packed(LzwBound(noise.size()));
    EXPECT_LE(LzwEncode(noise.data(), noise.size(), packed.data()), packed.size());
}

} // namespace
