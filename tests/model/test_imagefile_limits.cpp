#include "model/imagefile/imagefile_limits.h"

#include "model/exposureseries.h"
#include "model/imagefile/imageloader.h"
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

TEST(ImageFileLimits, CoefficientBytesOfMultiScanFrames)
{
    SJpegFrame frame{0xC0, 4000, 3000, {{1, 2, 2}, {2, 1, 1}, {3, 1, 1}}};
    const uint64_t blocks = 500 * 375 + 2 * 250 * 188;
    EXPECT_EQ(JpegCoefficientBytes(frame, SJpegScan{{1, 2, 3}, 0}), 0u); // one interleaved scan
    EXPECT_EQ(JpegCoefficientBytes(frame, SJpegScan{{1}, 0}), blocks * 128);
    frame.marker = 0xC2;
    EXPECT_EQ(JpegCoefficientBytes(frame, SJpegScan{{1, 2, 3}, 0}), blocks * 128);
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

namespace
{
void PutLe16(QByteArray &bytes, qsizetype at, int value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void PutLe32(QByteArray &bytes, qsizetype at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The offset of the first image descriptor of a GIF, -1 when there is none.
qsizetype GifImageDescriptor(const QByteArray &gif)
{
    const auto flags = static_cast<unsigned char>(gif.at(10));
    qsizetype pos = 13 + ((flags & 0x80) ? 3 << ((flags & 7) + 1) : 0);
    while (pos < gif.size()) {
        if (gif.at(pos) == 0x2C)
            return pos;
        if (gif.at(pos) != 0x21)
            return -1;
        pos += 2;
        while (pos < gif.size() && gif.at(pos) != 0)
            pos += 1 + static_cast<unsigned char>(gif.at(pos));
        ++pos;
    }
    return -1;
}

// The offset of the box of an EXR's data window (xMin, yMin, xMax, yMax).
qsizetype ExrDataWindow(const QByteArray &exr)
{
    static const char kName[] = "dataWindow\0box2i\0";
    const qsizetype at = exr.indexOf(QByteArray(kName, sizeof kName - 1));
    return at < 0 ? -1 : at + qsizetype(sizeof kName - 1) + 4;
}

QByteArray WrittenBytes(FIBITMAP *bitmap, int format, int flags, CFixtureFolder &folder)
{
    const QString path = folder.Path("written");
    EXPECT_TRUE(SaveFixture(bitmap, format, path, flags));
    return ReadBytes(path);
}

// An 8-bit BMP of one palette index, run-length coded: a run per row, an
// end-of-line code between rows and the end-of-bitmap code after the last.
// (FreeImage's own run-length writer ends the last row with an end-of-line
// code too, which its reader refuses.)
QByteArray RunLengthBmp(FIBITMAP *palette, int index, CFixtureFolder &folder)
{
    QByteArray bmp = WrittenBytes(palette, FIF_BMP, 0, folder);
    const auto *h = reinterpret_cast<const unsigned char *>(bmp.constData());
    const uint32_t dataAt = h[10] | (h[11] << 8) | (h[12] << 16) | (uint32_t(h[13]) << 24);
    const int width = static_cast<int>(FreeImage_GetWidth(palette));
    const int height = static_cast<int>(FreeImage_GetHeight(palette));
    bmp.truncate(dataAt);
    PutLe32(bmp, 30, 1); // BI_RLE8
    for (int y = 0; y < height; ++y) {
        bmp.append(static_cast<char>(width));
        bmp.append(static_cast<char>(index));
        bmp.append('\0');
        bmp.append(y + 1 < height ? '\0' : '\1');
    }
    return bmp;
}

struct SLoaded
{
    EImageFileCheck check = EImageFileCheck::eOk;
    unsigned width = 0;
    unsigned height = 0;
};

SLoaded Load(const QString &path)
{
    SLoaded loaded;
    BitmapPtr bitmap(LoadImageFile(path, nullptr, &loaded.check));
    if (bitmap) {
        loaded.width = FreeImage_GetWidth(bitmap.get());
        loaded.height = FreeImage_GetHeight(bitmap.get());
    }
    return loaded;
}
} // namespace

// Small files whose headers declare more pixels than their data can hold
// (found by the harness as workers of gigabytes): a 24-bit BMP claiming
// run-length coding, which FreeImage ignores for 24 bits and reads as plain
// rows; a GIF picture larger than its LZW codes can reach; uncompressed EXR
// chunks shorter than the lines they claim. The files FreeImage writes in
// the same formats still load.
TEST(ImageFileLimits, DeclaredSizeTheDataCannotHoldIsRefused)
{
    EnsureCoreApplication();
    CFixtureFolder folder;
    BitmapPtr colour(MakeMarkedBitmap(48, 32));
    BitmapPtr palette = FlatBitmap(48, 32, 8, 77);
    ASSERT_TRUE(colour && palette);
    BitmapPtr floats(FreeImage_ConvertToType(colour.get(), FIT_RGBF));
    ASSERT_TRUE(floats);

    const QByteArray bmp = WrittenBytes(colour.get(), FIF_BMP, 0, folder);
    QByteArray runLengthBmp = bmp;
    PutLe32(runLengthBmp, 30, 1); // BI_RLE8
    QByteArray wideRunLengthBmp = runLengthBmp;
    PutLe32(wideRunLengthBmp, 18, 20000);

    const QByteArray gif = WrittenBytes(palette.get(), FIF_GIF, 0, folder);
    const qsizetype descriptor = GifImageDescriptor(gif);
    ASSERT_GT(descriptor, 0);
    QByteArray largeGif = gif;
    PutLe16(largeGif, descriptor + 5, 2000);
    PutLe16(largeGif, descriptor + 7, 2000);
    // 65535 x 32 from a few dozen bytes of codes: LZW strings grow by one
    // pixel a code, far below the 4096 pixels of the longest.
    // A picture of noise, whose codes take about a byte a pixel: its 1,500
    // bytes of data would pass a bound of 4096 pixels a code.
    BitmapPtr noise = FlatBitmap(48, 32, 8, 0);
    ASSERT_TRUE(noise);
    uint32_t seed = 12345;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x) {
            seed = seed * 1103515245u + 12345u;
            FreeImage_GetScanLine(noise.get(), y)[x] = static_cast<BYTE>(seed >> 24);
        }
    QByteArray wideGif = WrittenBytes(noise.get(), FIF_GIF, 0, folder);
    const qsizetype noiseDescriptor = GifImageDescriptor(wideGif);
    ASSERT_GT(noiseDescriptor, 0);
    ASSERT_GT(wideGif.size(), 1000);
    PutLe16(wideGif, noiseDescriptor + 5, 65535);
    // 48 x 100000 from a run-length code of 32 rows: every row ends with
    // its own two-byte code.
    QByteArray tallRunLengthBmp = RunLengthBmp(palette.get(), 77, folder);
    PutLe32(tallRunLengthBmp, 22, 100000);

    struct SCase
    {
        const char *name;
        QByteArray bytes;
        EImageFileCheck expected;
    };
    std::vector<SCase> cases = {
        {"plain.bmp", bmp, EImageFileCheck::eOk},
        {"plain-rle-flag.bmp", runLengthBmp, EImageFileCheck::eOk}, // the flag alone: the rows are all there
        {"plain-rle-wide.bmp", wideRunLengthBmp, EImageFileCheck::eDamaged},
        {"rle.bmp", RunLengthBmp(palette.get(), 77, folder), EImageFileCheck::eOk},
        {"palette.gif", gif, EImageFileCheck::eOk},
        {"palette-large.gif", largeGif, EImageFileCheck::eDamaged},
        {"palette-wide.gif", wideGif, EImageFileCheck::eDamaged},
        {"rle-tall.bmp", tallRunLengthBmp, EImageFileCheck::eDamaged},
    };
    for (const int flags : {EXR_NONE, EXR_NONE | EXR_FLOAT}) {
        const QByteArray exr = WrittenBytes(floats.get(), FIF_EXR, flags, folder);
        const qsizetype box = ExrDataWindow(exr);
        ASSERT_GT(box, 0);
        QByteArray wide = exr;
        PutLe32(wide, box + 8, 3999); // xMax: 4000 columns in chunks of 48
        const bool half = !(flags & EXR_FLOAT);
        cases.push_back({half ? "half-none.exr" : "float-none.exr", exr, EImageFileCheck::eOk});
        cases.push_back({half ? "half-none-wide.exr" : "float-none-wide.exr", wide, EImageFileCheck::eDamaged});
    }
    // Compressed chunks: none of the codecs makes more than a few thousand
    // bytes of one, so 32769 columns cannot come out of them.
    for (const int flags : {EXR_DEFAULT, EXR_ZIP, EXR_PIZ, EXR_PXR24, EXR_B44, EXR_FLOAT | EXR_ZIP}) {
        const QByteArray exr = WrittenBytes(floats.get(), FIF_EXR, flags, folder);
        const qsizetype box = ExrDataWindow(exr);
        ASSERT_GT(box, 0);
        QByteArray wide = exr;
        PutLe32(wide, box + 8, 32768);
        const QByteArray name = "compressed-" + QByteArray::number(flags);
        static std::list<QByteArray> names;
        names.push_back(name + ".exr");
        cases.push_back({names.back().constData(), exr, EImageFileCheck::eOk});
        names.push_back(name + "-wide.exr");
        cases.push_back({names.back().constData(), wide, EImageFileCheck::eDamaged});
    }
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.bytes.size(), 20000);
        const QString path = folder.Path(QString::fromLatin1(c.name));
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        const SLoaded loaded = Load(path);
        EXPECT_EQ(loaded.check, c.expected);
        if (c.expected == EImageFileCheck::eOk) {
            EXPECT_EQ(loaded.width, 48u);
            EXPECT_EQ(loaded.height, 32u);
        } else {
            EXPECT_EQ(loaded.width, 0u);
        }
    }
}

// The budget counts what a format costs besides the bitmap and the working
// copy: the 24-bit copy a palette picture is widened through, OpenEXR's
// chunk buffers, libjpeg's coefficients of a progressive picture, OpenJPEG's
// 32-bit samples, and GIF and JPEG 2000 (which FreeImage cannot read
// header-only) are held to it at all. Each such
// picture is refused at the budget of its bitmap and working copy alone, and
// loads when the budget holds the rest as well; a baseline JPEG needs no more.
TEST(ImageFileLimits, BudgetCountsTheBuffersOfTheFormat)
{
    EnsureCoreApplication();
    CFixtureFolder folder;
    constexpr int kWidth = 600, kHeight = 400;
    BitmapPtr palette = FlatBitmap(kWidth, kHeight, 8, 77);
    BitmapPtr colour(MakeMarkedBitmap(kWidth, kHeight));
    ASSERT_TRUE(palette && colour);
    BitmapPtr floats(FreeImage_ConvertToType(colour.get(), FIT_RGBF));
    ASSERT_TRUE(floats);
    const uint64_t palettePicture = ImageDecodeBytes(kWidth, kHeight, kWidth);
    const uint64_t floatPicture = ImageDecodeBytes(kWidth, kHeight, kWidth * 12);
    const uint64_t colourPicture = ImageDecodeBytes(kWidth, kHeight, kWidth * 3);
    struct SCase
    {
        const char *name;
        FIBITMAP *bitmap;
        int format;
        int flags;
        uint64_t pictureBytes;
        bool buffers;
    };
    const SCase cases[] = {
        {"palette.bmp", palette.get(), FIF_BMP, 0, palettePicture, true},
        {"palette.gif", palette.get(), FIF_GIF, 0, palettePicture, true},
        {"piz.exr", floats.get(), FIF_EXR, EXR_PIZ, floatPicture, true},
        {"zip.exr", floats.get(), FIF_EXR, EXR_ZIP, floatPicture, true},
        {"progressive.jpg", colour.get(), FIF_JPEG, JPEG_PROGRESSIVE, colourPicture, true},
        {"baseline.jpg", colour.get(), FIF_JPEG, 0, colourPicture, false},
        {"colour.j2k", colour.get(), FIF_J2K, 0, colourPicture, true},
        {"colour.jp2", colour.get(), FIF_JP2, 0, colourPicture, true},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.Path(QString::fromLatin1(c.name));
        ASSERT_TRUE(SaveFixture(c.bitmap, c.format, path, c.flags));
        {
            CBudgetScope budget(c.pictureBytes);
            EXPECT_EQ(Load(path).check, c.buffers ? EImageFileCheck::eTooLarge : EImageFileCheck::eOk);
        }
        CBudgetScope budget(c.pictureBytes + (uint64_t(4) << 20));
        const SLoaded loaded = Load(path);
        EXPECT_EQ(loaded.check, EImageFileCheck::eOk);
        EXPECT_EQ(loaded.width, unsigned(kWidth));
    }
}

// Arithmetic coding (SOF9 to SOF11, SOF13 to SOF15) has no shortest code per
// block: a few bytes can code any number of blocks, and libjpeg's
// arithmetic decoder pads a short scan instead of failing. Such frames (and
// the lossless and hierarchical ones libjpeg does not decode) are refused,
// at any size.
TEST(ImageFileLimits, ArithmeticCodedAndOtherRareJpegFramesAreRefused)
{
    CFixtureFolder folder;
    BitmapPtr colour = FlatBitmap(61, 47, 24, 90);
    const QByteArray baseline = JpegBytes(colour.get(), JPEG_QUALITYNORMAL, folder);
    const int sof = baseline.indexOf("\xFF\xC0");
    ASSERT_GT(sof, 0);
    for (const int marker : {0xC3, 0xC5, 0xC6, 0xC7, 0xC9, 0xCA, 0xCB, 0xCD, 0xCE, 0xCF}) {
        for (const bool large : {false, true}) {
            SCOPED_TRACE(testing::Message() << std::hex << marker << (large ? " 8000 x 8000" : " 61 x 47"));
            QByteArray bytes = large ? WithFrameSize(baseline, 8000, 8000) : baseline;
            bytes[sof + 1] = static_cast<char>(marker);
            const QString path = folder.Path("arithmetic.jpg");
            ASSERT_TRUE(WriteBytes(path, bytes));
            EXPECT_NE(Check(path), EImageFileCheck::eOk);
            EImageFileCheck check = EImageFileCheck::eOk;
            BitmapPtr bitmap(LoadImageFile(path, nullptr, &check));
            EXPECT_FALSE(bitmap);
            EXPECT_EQ(check, EImageFileCheck::eNotAnImage);
        }
    }
}
