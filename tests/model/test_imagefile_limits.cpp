#include "model/imagefile_limits.h"

#include "model/exposureseries.h"
#include "model/imageloader.h"
#include "tests/model/imagefixtures.h"
#include "tests/model/modeltestsupport.h"

#include <FreeImage.h>

#include <gtest/gtest.h>

#include <QtCore/QFile>

#include <cstring>

namespace
{
// Sets the memory budget while it lives.
class CBudgetScope
{
public:
    explicit CBudgetScope(uint64_t bytes) { SetImageMemoryBudget(bytes); }
    ~CBudgetScope() { SetImageMemoryBudget(0); }
};

// A flat picture of one grey level, 8-bit grey (bpp 8) or 24-bit RGB.
BitmapPtr FlatBitmap(int width, int height, int bpp, int level)
{
    BitmapPtr bitmap(bpp == 8 ? FreeImage_AllocateT(FIT_BITMAP, width, height, 8) : FreeImage_Allocate(width, height, 24));
    if (!bitmap)
        return bitmap;
    if (bpp == 8) {
        RGBQUAD *palette = FreeImage_GetPalette(bitmap.get());
        for (int i = 0; i < 256; ++i)
            palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = static_cast<BYTE>(i);
    }
    for (int y = 0; y < height; ++y)
        std::memset(FreeImage_GetScanLine(bitmap.get(), y), level, FreeImage_GetLine(bitmap.get()));
    return bitmap;
}

QByteArray JpegBytes(FIBITMAP *bitmap, int flags, CFixtureFolder &folder)
{
    const QString path = folder.Path("scratch.jpg");
    EXPECT_TRUE(SaveFixture(bitmap, FIF_JPEG, path, flags));
    return ReadBytes(path);
}

// Writes width and height into the first frame header of a JPEG.
QByteArray WithFrameSize(QByteArray jpeg, int width, int height)
{
    for (int i = 2; i + 9 < jpeg.size(); ++i) {
        const auto marker = static_cast<unsigned char>(jpeg[i + 1]);
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF && (marker == 0xC0 || marker == 0xC1 || marker == 0xC2)) {
            jpeg[i + 5] = static_cast<char>(height >> 8);
            jpeg[i + 6] = static_cast<char>(height & 0xFF);
            jpeg[i + 7] = static_cast<char>(width >> 8);
            jpeg[i + 8] = static_cast<char>(width & 0xFF);
            return jpeg;
        }
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

EImageFileCheck Check(const QString &path)
{
    const int format = ImageFileFormat(path);
    return format < 0 ? EImageFileCheck::eNotAnImage : CheckImageFile(path, format);
}
} // namespace

// A 61 x 47 grey JPEG whose frame header says 26000 x 26000 (the size of a
// found file of 928 bytes): libjpeg would pad it to a 2.2 GB grey picture.
TEST(ImageFileLimits, JpegFrameLargerThanItsScanIsRefused)
{
    CFixtureFolder folder;
    BitmapPtr grey = FlatBitmap(61, 47, 8, 90);
    BitmapPtr colour = FlatBitmap(61, 47, 24, 90);
    struct SCase
    {
        const char *name;
        QByteArray bytes;
    };
    // A progressive picture whose first scan claims to be an AC scan, which
    // would escape the bound of the DC scan.
    QByteArray acFirst = JpegBytes(colour.get(), JPEG_QUALITYNORMAL | JPEG_PROGRESSIVE, folder);
    const int sos = acFirst.indexOf("\xFF\xDA");
    ASSERT_GT(sos, 0);
    acFirst[sos + 5 + 2 * acFirst[sos + 4]] = 1; // Ss
    const SCase cases[] = {
        {"acfirst.jpg", acFirst},
        {"baseline.jpg", WithFrameSize(JpegBytes(grey.get(), JPEG_QUALITYNORMAL, folder), 26000, 26000)},
        {"colour.jpg", WithFrameSize(JpegBytes(colour.get(), JPEG_QUALITYNORMAL, folder), 26000, 26000)},
        {"progressive.jpg",
         WithFrameSize(JpegBytes(colour.get(), JPEG_QUALITYNORMAL | JPEG_PROGRESSIVE, folder), 26000, 26000)},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.bytes.size(), 2000);
        const QString path = folder.Path(c.name);
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        EXPECT_EQ(Check(path), EImageFileCheck::eDamaged);
        EImageFileCheck check = EImageFileCheck::eOk;
        BitmapPtr bitmap(LoadImageFile(path, nullptr, &check));
        EXPECT_FALSE(bitmap);
        EXPECT_EQ(check, EImageFileCheck::eDamaged);
    }
}

// The bound must hold for the most compressed legitimate files: a flat
// picture at the lowest quality, also with optimised Huffman tables, where
// every block takes exactly its two (progressive: one) shortest codes.
TEST(ImageFileLimits, FlatLowQualityJpegStillLoads)
{
    CFixtureFolder folder;
    BitmapPtr colour = FlatBitmap(4000, 3000, 24, 128);
    BitmapPtr grey = FlatBitmap(4000, 3000, 8, 128);
    ASSERT_TRUE(colour && grey);
    struct SCase
    {
        const char *name;
        FIBITMAP *bitmap;
        int flags;
    };
    const SCase cases[] = {
        {"baseline", colour.get(), JPEG_QUALITYBAD},
        {"optimised", colour.get(), JPEG_QUALITYBAD | JPEG_OPTIMIZE},
        {"progressive", colour.get(), JPEG_QUALITYBAD | JPEG_PROGRESSIVE},
        {"progressive optimised", colour.get(), JPEG_QUALITYBAD | JPEG_PROGRESSIVE | JPEG_OPTIMIZE},
        {"grey optimised", grey.get(), JPEG_QUALITYBAD | JPEG_OPTIMIZE},
        {"colour 4:4:4", colour.get(), JPEG_QUALITYBAD | JPEG_OPTIMIZE | JPEG_SUBSAMPLING_444},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.Path("flat.jpg");
        ASSERT_TRUE(SaveFixture(c.bitmap, FIF_JPEG, path, c.flags));
        EXPECT_EQ(Check(path), EImageFileCheck::eOk);
        EImageFileCheck check = EImageFileCheck::eDamaged;
        BitmapPtr bitmap(LoadImageFile(path, nullptr, &check));
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(check, EImageFileCheck::eOk);
        EXPECT_EQ(FreeImage_GetWidth(bitmap.get()), 4000u);
        EXPECT_EQ(FreeImage_GetHeight(bitmap.get()), 3000u);
    }

    // That file holds its blocks in hardly more than two bits each: a frame
    // header claiming a few per cent more rows is already a lie.
    const QString taller = folder.Path("taller.jpg");
    ASSERT_TRUE(WriteBytes(taller, WithFrameSize(JpegBytes(colour.get(), JPEG_QUALITYBAD | JPEG_OPTIMIZE, folder),
                                                 4000, 3100)));
    EXPECT_EQ(Check(taller), EImageFileCheck::eDamaged);
}

TEST(ImageFileLimits, MinimumScanBytesPerFrameKind)
{
    // 4:2:0 colour, 4000 x 3000: 500 x 375 luminance blocks and 250 x 188
    // blocks of each chroma component.
    SJpegFrame frame{0xC0, 4000, 3000, {{1, 2, 2}, {2, 1, 1}, {3, 1, 1}}};
    const int64_t blocks = 500 * 375 + 2 * 250 * 188;
    struct SCase
    {
        int marker;
        std::vector<int> components;
        int spectralStart;
        int64_t expected;
    };
    const SCase cases[] = {
        {0xC0, {1, 2, 3}, 0, blocks * 2 / 8},
        {0xC1, {1, 2, 3}, 0, blocks * 2 / 8},
        {0xC0, {1}, 0, 500 * 375 * 2 / 8},  // a sequential file coding one component per scan
        {0xC2, {1, 2, 3}, 0, blocks / 8},   // progressive: the DC scan
        {0xC2, {1}, 1, 0},                  // an AC scan first: end-of-band runs code thousands of blocks
        {0xC9, {1, 2, 3}, 0, 0},            // arithmetic coding
        {0xC3, {1, 2, 3}, 0, 0},            // lossless
        {0xC0, {7}, 0, 0},                  // a component the frame does not have
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.marker);
        frame.marker = c.marker;
        EXPECT_EQ(JpegMinimumScanBytes(frame, SJpegScan{c.components, c.spectralStart}), c.expected);
    }
}

// A picture whose bitmap and working copy exceed the budget is refused
// before it is decoded, with the loader's message.
TEST(ImageFileLimits, PictureBeyondTheBudgetIsRefusedAsTooLarge)
{
    EnsureCoreApplication();
    CFixtureFolder folder;
    const QString path = folder.Path("gross.png");
    BitmapPtr picture(MakeMarkedBitmap(600, 400));
    ASSERT_TRUE(SaveFixture(picture.get(), FIF_PNG, path));
    const uint64_t needed = ImageDecodeBytes(600, 400, 1800);
    EXPECT_EQ(needed, 600u * 400u * 9u);

    {
        CBudgetScope budget(needed - 1);
        EXPECT_EQ(Check(path), EImageFileCheck::eTooLarge);
        for (const bool load : {true, false}) {
            SCOPED_TRACE(load);
            CRecordingProgress progress;
            CImageLoader loader;
            loader.Enqueue(path, load);
            loader.Load();
            ASSERT_EQ(loader.m_vecBitmaps.size(), 1);
            EXPECT_EQ(loader.m_vecBitmaps[0], nullptr);
            EXPECT_EQ(progress.CountMessagesEndingWith(QString::fromUtf8("gross.png: Bild ist zu groß"),
                                                       ModelProgress::kError),
                      1);
        }
    }
    CBudgetScope budget(needed);
    EImageFileCheck check = EImageFileCheck::eTooLarge;
    BitmapPtr bitmap(LoadImageFile(path, nullptr, &check));
    EXPECT_TRUE(bitmap);
    EXPECT_EQ(check, EImageFileCheck::eOk);
}

// A 96 MP picture lies above the 89.5 MP the start-up reports for the
// engine's allocation limit, but within the series' limit of 715.8 MP: the
// working size follows the RAW window's scaling alone, and the memory budget
// decides whether it opens at all (checked on a header, nothing decoded).
TEST(ImageFileLimits, NinetySixMegapixelsFollowTheScalingAndTheBudget)
{
    const SRescaleSize kept = CExposureSeries::RescaleTargetSize(12000, 8000, -1.0f, 100.0);
    EXPECT_FLOAT_EQ(kept.width, 12000.0f);
    EXPECT_FLOAT_EQ(kept.height, 8000.0f);
    EXPECT_EQ(kept.reductionSteps, 0);
    const SRescaleSize quarter = CExposureSeries::RescaleTargetSize(12000, 8000, -1.0f, 25.0);
    EXPECT_FLOAT_EQ(quarter.width, 6000.0f);
    EXPECT_FLOAT_EQ(quarter.height, 4000.0f);

    BitmapPtr header = MakeHeaderOnlyBitmap(12000, 8000);
    ASSERT_TRUE(header);
    const uint64_t needed = 12000ull * 8000ull * (3 + 6); // RGB bitmap and RGB48 working copy
    EXPECT_EQ(ImageDecodeBytes(12000, 8000, 36000), needed);
    struct SCase
    {
        uint64_t budget;
        EImageFileCheck expected;
    };
    for (const SCase &c : {SCase{needed - 1, EImageFileCheck::eTooLarge}, SCase{needed, EImageFileCheck::eOk}}) {
        CBudgetScope budget(c.budget);
        EXPECT_EQ(CheckImageMemoryBudget(header.get()), c.expected);
    }
}

TEST(ImageFileLimits, DecodeBytesNeverOverflow)
{
    EXPECT_EQ(ImageDecodeBytes(0, 100, 100), 0u);
    EXPECT_EQ(ImageDecodeBytes(100, -1, 100), 0u);
    EXPECT_EQ(ImageDecodeBytes(int64_t(1) << 40, int64_t(1) << 40, int64_t(1) << 42), ~uint64_t(0));
    // The machine's own budget is some share of a real memory.
    EXPECT_GT(ImageMemoryBudget(), uint64_t(64) << 20);
}
