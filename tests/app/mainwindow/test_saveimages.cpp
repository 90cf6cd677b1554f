// Writing working pictures as image files: every format group read back
// (size, pixels, metadata), crop and caption, overwrite safety with a failing
// write, non-ASCII and unusual paths, and refused endings.

#include "app/mainwindow/orvmainwindow_savecrop.h"
#include "app/frame/GUI_ComboBox.h"
#include "helper/options.h"
#include "app/frame/orvslider.h"
#include "app/mainwindow/orvmainwindow.h"
#include "app/options/orvoptionswindow.h"
#include "model/exposure.h"
#include "model/exposureseries.h"
#include "model/imagefile/tiffdirectory.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/stagedfile.h"
#include "tests/app/mainwindow/continuepresser.h"
#include "app/frame/orvprogresswindow.h"
#include "tests/model/imagefixtures.h"
#include "tests/model/seriesfixtures.h"

#include <FreeImage.h>

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QCheckBox>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Three channels as doubles, in whatever unit PixelAt found in the file: 0 to 255, 0 to 65535, or
// floats. A double holds each of these sample kinds exactly, so a comparison with tolerance 0 is a
// true equality test.
struct SPixel
{
    double r, g, b;
};

// Gives each test its own window, a private HOME and an empty output folder. Many tests list the
// whole output folder to prove that nothing was left behind, so anything a test writes there by
// itself, such as a master, has to be counted or kept elsewhere.
class SaveImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Home.isValid());
        ASSERT_TRUE(m_Dir.isValid());
        // qgetenv returns an empty array both for an unset variable and for an empty one. The flag
        // keeps the two apart, so that TearDown can either restore the value or unset the
        // variable.
        m_bHadHome = qEnvironmentVariableIsSet("HOME");
        m_OldHome = qgetenv("HOME");
        // HOME has to point at the temporary folder before the window is constructed on the next
        // line, or the window would start with the real home folder in its environment.
        qputenv("HOME", QFile::encodeName(m_Home.path()));
        m_pWindow = std::make_unique<OrvMainWindow>(-1, QString(), QStringLiteral("Linux (x64 Client)"));
        // The lambda captures nothing, so it converts to the plain function pointer FreeImage
        // takes. The handler belongs to the library, not to the window, and puts the library's own
        // reason beside a failed assertion on stderr.
        FreeImage_SetOutputMessage([](FREE_IMAGE_FORMAT format, const char *message) {
            std::fprintf(stderr, "FreeImage (%d): %s\n", int(format), message);
        });
    }

    void TearDown() override
    {
        // Both hooks are static and outlive the window. A failed ASSERT leaves a test body early,
        // past any reset of its own, so they are cleared here too. One caption painter also holds
        // a reference to a local of its test, which is gone by now.
        OrvMainWindow::SetImageWriteFault(nullptr);
        OrvMainWindow::SetCaptionPainter({});
        // The window goes while HOME still names the temporary folder, so that its destructor runs
        // in the same environment as its constructor.
        m_pWindow.reset();
        if (m_bHadHome)
            qputenv("HOME", m_OldHome);
        else
            qunsetenv("HOME");
    }

    // Only joins the names and creates nothing. A name with a subfolder gives a path that can be
    // written only once that folder exists.
    QString Path(const QString &name) const { return m_Dir.filePath(name); }

    // A picture of w x h with a background of (0x4000, 0x8000, 0xC000) and
    // a 16 x 16 marker block of kMarker at (16, 16), one whole JPEG block.
    static constexpr uint16_t kMarker[3] = {0x12FF, 0xAB01, 0x7F80};
    // Samples are interleaved red, green, blue, with the top row first. The marker is cut off in
    // small pictures: 24 x 24 holds only 8 x 8 pixels of it and 16 x 16 none. The marker's low
    // bytes tell cutting from rounding: 0x12FF is 0x12 when the low byte is dropped, but 0x13 when
    // rounded.
    static std::vector<uint16_t> Picture(int w, int h)
    {
        std::vector<uint16_t> p(size_t(w) * h * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // In a picture 48 wide the marker's first pixel (16, 16) begins at sample (16 * 48
                // + 16) * 3 = 2352.
                uint16_t *q = &p[(size_t(y) * w + x) * 3];
                const bool marker = x >= 16 && x < 32 && y >= 16 && y < 32;
                q[0] = marker ? kMarker[0] : 0x4000;
                q[1] = marker ? kMarker[1] : 0x8000;
                q[2] = marker ? kMarker[2] : 0xC000;
            }
        return p;
    }

    // Picks the reader by the file's content first and by its ending only if the content is not
    // recognised. The result is empty both for an unknown format and for a file the reader
    // rejects, so callers assert on it before they touch the bitmap.
    static BitmapPtr Load(const QString &path, int flags = 0)
    {
        const QByteArray name = QFile::encodeName(path);
        FREE_IMAGE_FORMAT format = FreeImage_GetFileType(name.constData(), 0);
        if (format == FIF_UNKNOWN)
            format = FreeImage_GetFIFFromFilename(name.constData());
        if (format == FIF_UNKNOWN)
            return {};
        return BitmapPtr(FreeImage_Load(format, name.constData(), flags));
    }

    // Pixel (x, y) counted from the top, in the bitmap's own sample units.
    static SPixel PixelAt(FIBITMAP *bitmap, int x, int y)
    {
        const int row = int(FreeImage_GetHeight(bitmap)) - 1 - y;
        const BYTE *line = FreeImage_GetScanLine(bitmap, row);
        switch (FreeImage_GetImageType(bitmap)) {
        case FIT_RGB16: {
            // The cast comes before the addition, so x steps over whole pixels of three samples.
            // The 8-bit case below has no pixel type and must multiply by the bytes per pixel
            // itself.
            const auto *p = reinterpret_cast<const FIRGB16 *>(line) + x;
            return {double(p->red), double(p->green), double(p->blue)};
        }
        case FIT_RGBF: {
            const auto *p = reinterpret_cast<const FIRGBF *>(line) + x;
            return {p->red, p->green, p->blue};
        }
        default: {
            // Needs 24 or 32 bits a pixel, since three colour bytes are read: at 24 bits, x = 23
            // starts at byte 69. A palette or grey bitmap has no such triple. The FI_RGBA
            // constants follow the platform's byte order, which is blue first on little-endian
            // machines.
            const int bytes = int(FreeImage_GetBPP(bitmap)) / 8;
            const BYTE *p = line + x * bytes;
            return {double(p[FI_RGBA_RED]), double(p[FI_RGBA_GREEN]), double(p[FI_RGBA_BLUE])};
        }
        }
    }

    // Returns a null string when the tag is absent, so a comparison with the wanted text fails
    // instead of crashing. The tag and its value belong to the bitmap; the text is copied up to
    // its first zero byte, which is why the stored length needs a check of its own in IptcLength.
    static QString IptcText(FIBITMAP *bitmap, const char *key)
    {
        FITAG *tag = nullptr;
        if (!FreeImage_GetMetadata(FIMD_IPTC, bitmap, key, &tag) || !tag)
            return {};
        return QString::fromLatin1(static_cast<const char *>(FreeImage_GetTagValue(tag)));
    }

    // The stored length in bytes, counting a terminating zero if one was written, or -1 without
    // the tag. It shows a record that was cut short or padded, which IptcText could miss.
    static int IptcLength(FIBITMAP *bitmap, const char *key)
    {
        FITAG *tag = nullptr;
        if (!FreeImage_GetMetadata(FIMD_IPTC, bitmap, key, &tag) || !tag)
            return -1;
        return int(FreeImage_GetTagLength(tag));
    }

    // Reads the first value of a numeric tag stored as SHORT or as LONG, because EXIF allows
    // either for the picture size. -1 means that the tag is absent and -2 that it has another
    // type; callers use -1 as proof that no EXIF was written.
    static int ShortTag(FIBITMAP *bitmap, FREE_IMAGE_MDMODEL model, const char *key)
    {
        FITAG *tag = nullptr;
        if (!FreeImage_GetMetadata(model, bitmap, key, &tag) || !tag)
            return -1;
        if (FreeImage_GetTagType(tag) == FIDT_SHORT)
            return *static_cast<const WORD *>(FreeImage_GetTagValue(tag));
        if (FreeImage_GetTagType(tag) == FIDT_LONG)
            return int(*static_cast<const DWORD *>(FreeImage_GetTagValue(tag)));
        return -2;
    }

    // A master JPEG whose EXIF says it is turned (orientation 6) and names
    // a size other than the saved one.
    QString WriteMaster()
    {
        const QString master = Path(QStringLiteral("master.jpg"));
        BitmapPtr bitmap(MakeMarkedBitmap(64, 48));
        // Each entry carries a TIFF tag number and a field type: 3 is SHORT, 2 is ASCII, 4 is
        // LONG. Orientation 6 and 640 x 480 differ from what a result must say (1, and its own
        // size), so values copied unchanged from the master are caught.
        const QByteArray exif = MakeExifBlock({{0, 0x0112, 3, {6}, {}},
                                               {0, 0x010F, 2, {}, "TestCam"},
                                               {1, 0xA002, 4, {640}, {}},
                                               {1, 0xA003, 4, {480}, {}}});
        // EXPECT and not ASSERT, since a function that returns a value cannot use the fatal form.
        // A failure here is reported, and the test goes on with whatever master there is.
        EXPECT_TRUE(AttachExifBlock(bitmap.get(), exif));
        FreeImage_SetMetadataKeyValue(FIMD_IPTC, bitmap.get(), "Caption-Abstract", "Master caption");
        EXPECT_TRUE(SaveFixture(bitmap.get(), FIF_JPEG, master, 95));
        return master;
    }

    // A second kind of master. The tests look for three things from it in the results: the camera
    // maker TestCam, the profile that MakeTestProfile returns, and a thumbnail marked with a text
    // that can be searched for in the raw bytes.
    QString WriteCameraMaster()
    {
        const QString master = Path(QStringLiteral("camera.jpg"));
        EXPECT_TRUE(WriteCameraJpeg(master, 64, 48));
        return master;
    }

    // Apart from m_Dir, so that files the window may write under HOME never show up in the folder
    // listings the tests compare.
    QTemporaryDir m_Home;
    QTemporaryDir m_Dir;
    // Whether HOME existed before the test, which an empty m_OldHome alone does not tell.
    bool m_bHadHome = false;
    QByteArray m_OldHome;
    std::unique_ptr<OrvMainWindow> m_pWindow;
};

// Names the scale of the expected value, not the file format: Expected turns a 16-bit working
// sample into this scale before ExpectPixel compares it.
enum class EDepth
{
    e8,
    e16,
    eFloat,
};

// One row for each ending. The ending passed in chooses format and depth together: .tif is 8 bits,
// .tiff 16 bits and .tif32 float, though all three are TIFF files.
struct SRoundTrip
{
    const char *name;      // as passed
    const char *written;   // as found on disk
    FREE_IMAGE_FORMAT format;
    FREE_IMAGE_TYPE type;
    EDepth depth;
    double tolerance;      // in the file's units (8-bit, 16-bit), for floats relative to the largest channel
};

// Some rows end in the same file: a.pn8 and a.png both give a.png, and a.tif and a.tif32 both give
// a.tif. The test therefore removes each result before the next row. A new ending needs a row here
// and in the other tables that list the formats.
const SRoundTrip kRoundTrips[] = {
    {"a.tif", "a.tif", FIF_TIFF, FIT_BITMAP, EDepth::e8, 0},
    {"a.pn8", "a.png", FIF_PNG, FIT_BITMAP, EDepth::e8, 0},
    {"a.jpg", "a.jpg", FIF_JPEG, FIT_BITMAP, EDepth::e8, 4},
    {"a.tiff", "a.tiff", FIF_TIFF, FIT_RGB16, EDepth::e16, 0},
    {"a.png", "a.png", FIF_PNG, FIT_RGB16, EDepth::e16, 0},
    {"a.jp2", "a.jp2", FIF_JP2, FIT_RGB16, EDepth::e16, 160}, // flag 0 is the library's lossy default rate
    {"a.ppm", "a.ppm", FIF_PPMRAW, FIT_RGB16, EDepth::e16, 0},
    {"a.hdr", "a.hdr", FIF_HDR, FIT_RGBF, EDepth::eFloat, 0.01}, // one exponent for three 8-bit mantissas
    {"a.exr", "a.exr", FIF_EXR, FIT_RGBF, EDepth::eFloat, 0.002},
    {"a.tif32", "a.tif", FIF_TIFF, FIT_RGBF, EDepth::eFloat, 1e-6},
    {"a.pfm", "a.pfm", FIF_PFM, FIT_RGBF, EDepth::eFloat, 1e-6},
};

// Converts a working sample into the unit of the file. 0x12FF is 0x12 = 18 in 8 bits, stays 4863
// in 16 bits, and as a float is (4863 / 65535) raised to the HDR gamma.
double Expected(uint16_t value, EDepth depth)
{
    switch (depth) {
    case EDepth::e8: return value >> 8;
    case EDepth::e16: return value;
    // The gamma is asked for at each call and not written here as a number, so the expectation
    // follows the setting in force.
    case EDepth::eFloat: return std::pow(value / 65535.0, double(MP_UI_GetHDRGammaValue()));
    }
    return 0;
}

void ExpectPixel(const SPixel &got, const uint16_t *want, const SRoundTrip &c, const char *what)
{
    const double values[3] = {got.r, got.g, got.b};
    const double largest = std::max({Expected(want[0], c.depth), Expected(want[1], c.depth), Expected(want[2], c.depth)});
    for (int i = 0; i < 3; ++i) {
        const double e = Expected(want[i], c.depth);
        const double tolerance = c.depth == EDepth::eFloat ? c.tolerance * largest : c.tolerance;
        // EXPECT_NEAR accepts a difference equal to the tolerance, so the rows with 0 demand the
        // exact value.
        EXPECT_NEAR(values[i], e, tolerance) << c.name << " " << what << " channel " << i;
    }
}

TEST_F(SaveImageTest, RoundTripEveryFormatGroup)
{
    const int w = 48, h = 40;
    const std::vector<uint16_t> picture = Picture(w, h);
    for (const SRoundTrip &c : kRoundTrips) {
        const QString path = Path(QString::fromLatin1(c.name));
        // SaveImageFile takes a pointer to non-const samples, hence the cast. The other arguments
        // are the quality, the HDR flag, the size, the master's path (none here) and the crop
        // (none here).
        ASSERT_TRUE(m_pWindow->SaveImageFile(path, const_cast<uint16_t *>(picture.data()), 100, false, w, h,
                                             QString(), nullptr))
            << c.name << ": " << m_pWindow->m_strLastSaveError.toStdString();
        EXPECT_TRUE(m_pWindow->m_strLastSaveError.isEmpty());
        const QString written = Path(QString::fromLatin1(c.written));
        BitmapPtr back = Load(written);
        ASSERT_TRUE(back) << c.written;
        if (c.format == FIF_PPMRAW) {
            // The library names every PNM file by the first of its family.
            EXPECT_TRUE(ReadBytes(written).startsWith("P6")) << c.name;
        } else {
            EXPECT_EQ(FreeImage_GetFileType(QFile::encodeName(written).constData(), 0), c.format) << c.name;
        }
        EXPECT_EQ(FreeImage_GetImageType(back.get()), c.type) << c.name;
        if (c.type == FIT_BITMAP) {
            EXPECT_EQ(FreeImage_GetBPP(back.get()), 24u) << c.name;
        }
        EXPECT_EQ(int(FreeImage_GetWidth(back.get())), w) << c.name;
        EXPECT_EQ(int(FreeImage_GetHeight(back.get())), h) << c.name;
        // (23, 23) lies well inside the marker, which fills 16 to 31 both ways, so lossy coding
        // has no edge to blend there. (40, 4) below lies in the background, away from the marker.
        ExpectPixel(PixelAt(back.get(), 23, 23), kMarker, c, "marker");
        const uint16_t background[3] = {0x4000, 0x8000, 0xC000};
        ExpectPixel(PixelAt(back.get(), 40, 4), background, c, "background");
        // No temporary file is left beside the result.
        const QStringList left = QDir(m_Dir.path()).entryList(QStringList{QStringLiteral("*.part")},
                                                              QDir::Files | QDir::Hidden);
        EXPECT_TRUE(left.isEmpty()) << c.name;
        // Without this, the file of an earlier row could be read back as the result of a later one
        // with the same written name.
        QFile::remove(written);
    }
}

TEST_F(SaveImageTest, EightBitKeepsTheHighByte)
{
    // Four pixels of 0x01FF = 511. Dropping the low byte gives 1, while rounding to the nearest
    // 8-bit value would give 2, so the check on 1.0 tells the two apart.
    std::vector<uint16_t> picture(3 * 4, 0x01FF);
    ASSERT_TRUE(m_pWindow->SaveImageFile(Path(QStringLiteral("h.tif")), picture.data(), 100, false, 2, 2, QString(),
                                         nullptr));
    BitmapPtr back = Load(Path(QStringLiteral("h.tif")));
    ASSERT_TRUE(back);
    EXPECT_EQ(PixelAt(back.get(), 1, 1).g, 1.0);
}

// What the library writes of the master's metadata, format by format.
// The TIFF writer stores the IPTC records whole (the library's own TIFF
// writer cut them to 18 bytes, and its reader then read past them); the
// library's PNG writer keeps the resolution only, its JPEG 2000 writer
// nothing; EXIF is stored by the JPEG writer alone.
struct SMetadataCase
{
    const char *name;
    const char *written;
    bool iptc;        // the two program tags, read back by the library
    bool iptcBytes;   // the two program texts in the file
    bool dpi;         // 300 dpi
    bool exif;        // the master's EXIF (camera maker), with orientation 1 and the written size
};

// Where the IPTC column is false, the loop does not ask the library about the tags; the search of
// the raw bytes then shows that the texts are absent. A false dpi column is not checked at all.
const SMetadataCase kMetadataCases[] = {
    {"m.tif", "m.tif", true, true, true, false},
    {"m.jpg", "m.jpg", true, true, true, true},
    {"m.tiff", "m.tiff", true, true, true, false},
    {"m.png", "m.png", false, false, true, false},
    {"m.pn8", "m.png", false, false, true, false},
    {"m.jp2", "m.jp2", false, false, false, false},
    {"m.tif32", "m.tif", true, true, true, false},
    // These never carry metadata.
    {"m.ppm", "m.ppm", false, false, false, false},
    {"m.pfm", "m.pfm", false, false, false, false},
    {"m.exr", "m.exr", false, false, false, false},
    {"m.hdr", "m.hdr", false, false, false, false},
};

TEST_F(SaveImageTest, MasterMetadataPerFormat)
{
    const QString master = WriteMaster();
    // The JPEG 2000 encoder needs 32 pixels a side for its resolution levels.
    const int w = 48, h = 40;
    std::vector<uint16_t> picture = Picture(w, h);
    for (const SMetadataCase &c : kMetadataCases) {
        ASSERT_TRUE(m_pWindow->SaveImageFile(Path(QString::fromLatin1(c.name)), picture.data(), 100, false, w, h,
                                             master, nullptr))
            << c.name;
        BitmapPtr back = Load(Path(QString::fromLatin1(c.written)));
        ASSERT_TRUE(back) << c.name;
        if (c.iptc) {
            // The text is compared first and the stored length after it: 19 characters and a zero
            // make 20, and the 30 characters of the version text and a zero make 31. A text that
            // was cut short fails both checks.
            EXPECT_EQ(IptcText(back.get(), "OriginatingProgram"), QStringLiteral("VERSION_NAME ACUTIX")) << c.name;
            EXPECT_EQ(IptcText(back.get(), "ProgramVersion"), QStringLiteral("ACUTIX VERSION_PRO V1.19.02653"))
                << c.name;
            // Whole, with the terminating zero they were given.
            EXPECT_EQ(IptcLength(back.get(), "OriginatingProgram"), 20) << c.name;
            EXPECT_EQ(IptcLength(back.get(), "ProgramVersion"), 31) << c.name;
            EXPECT_EQ(IptcText(back.get(), "Caption-Abstract"), QStringLiteral("Master caption")) << c.name;
        }
        // Searched in the file itself and not through the reader, so that a text the reader would
        // skip still counts as written.
        const QByteArray bytes = ReadBytes(Path(QString::fromLatin1(c.written)));
        EXPECT_EQ(bytes.contains("VERSION_NAME ACUTIX"), c.iptcBytes) << c.name;
        EXPECT_EQ(bytes.contains("ACUTIX VERSION_PRO V1.19.02653"), c.iptcBytes) << c.name;
        if (c.dpi) {
            // 300 dots per inch are 300 / 0.0254 = 11811.02 dots per metre. The tolerance of 1
            // leaves room for formats that store the value in other units.
            EXPECT_NEAR(FreeImage_GetDotsPerMeterX(back.get()), 11811, 1) << c.name;
            EXPECT_NEAR(FreeImage_GetDotsPerMeterY(back.get()), 11811, 1) << c.name;
        }
        if (c.exif) {
            FITAG *maker = nullptr;
            ASSERT_TRUE(FreeImage_GetMetadata(FIMD_EXIF_MAIN, back.get(), "Make", &maker) && maker) << c.name;
            EXPECT_STREQ(static_cast<const char *>(FreeImage_GetTagValue(maker)), "TestCam") << c.name;
            EXPECT_EQ(ShortTag(back.get(), FIMD_EXIF_MAIN, "Orientation"), 1) << c.name;
            const int x = ShortTag(back.get(), FIMD_EXIF_EXIF, "PixelXDimension");
            const int y = ShortTag(back.get(), FIMD_EXIF_EXIF, "PixelYDimension");
            // The size tags may be missing altogether, when both reads give -1. If either one is
            // there, both must hold the written 48 x 40, so a lone tag fails as well.
            if (x >= 0 || y >= 0) {
                EXPECT_EQ(x, w) << c.name;
                EXPECT_EQ(y, h) << c.name;
            }
        } else {
            // The master does have an orientation, so -1 here shows that its EXIF was not carried
            // over.
            EXPECT_EQ(ShortTag(back.get(), FIMD_EXIF_MAIN, "Orientation"), -1) << c.name;
        }
    }
}

// The master's colour profile goes into every format that can hold one,
// and a JPEG result carries no thumbnail of the unedited photo.
TEST_F(SaveImageTest, ProfileAndCameraThumbnailOfTheMaster)
{
    const QString master = WriteCameraMaster();
    const QByteArray profile = MakeTestProfile();
    const int w = 48, h = 40;
    // The same samples are used for every save below, so differences between the files come from
    // the format and the master alone.
    std::vector<uint16_t> picture = Picture(w, h);
    struct Case
    {
        const char *name;
        const char *written;
        bool profile;
    };
    const Case cases[] = {
        {"c.tif", "c.tif", true},   {"c.jpg", "c.jpg", true},   {"c.tiff", "c.tiff", true},
        {"c.png", "c.png", true},   {"c.pn8", "c.png", true},   {"c.tif32", "c.tif", true},
        {"c.ppm", "c.ppm", false},  {"c.exr", "c.exr", false},  {"c.pfm", "c.pfm", false},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(m_pWindow->SaveImageFile(Path(QString::fromLatin1(c.name)), picture.data(), 100, false, w, h,
                                             master, nullptr))
            << c.name;
        const QString written = Path(QString::fromLatin1(c.written));
        // Two truth values are compared, so the row works both ways: a format marked true must
        // hold exactly the master's profile, and one marked false must not.
        EXPECT_EQ(StoredProfile(written) == profile, c.profile) << c.name;
        // The mark stands in the camera master's own thumbnail. Finding it in any result would
        // mean that the old preview had been copied along.
        EXPECT_FALSE(ReadBytes(written).contains("STALE-CAMERA-THUMBNAIL")) << c.name;
        QFile::remove(written);
    }

    // A TIFF result as the master of the next save (EXIF directory and
    // profile, which FreeImage's TIFF reader hands back freed): the profile
    // travels intact.
    const QString tiffMaster = Path(QStringLiteral("master.tiff"));
    // The TIFF is written with the camera JPEG as its master, then serves as master itself. The
    // profile thus passes through two saves and must come out byte for byte in both a JPEG and a
    // PNG.
    ASSERT_TRUE(m_pWindow->SaveImageFile(tiffMaster, picture.data(), 100, false, w, h, master, nullptr));
    for (const char *name : {"from-tiff.jpg", "from-tiff.png"}) {
        const QString out = Path(QString::fromLatin1(name));
        ASSERT_TRUE(m_pWindow->SaveImageFile(out, picture.data(), 100, false, w, h, tiffMaster, nullptr)) << name;
        EXPECT_EQ(StoredProfile(out), profile) << name;
    }

    // The JPEG keeps the camera's EXIF, and its thumbnail is the result's.
    const QString jpeg = Path(QStringLiteral("t.jpg"));
    ASSERT_TRUE(m_pWindow->SaveImageFile(jpeg, picture.data(), 100, false, w, h, master, nullptr));
    BitmapPtr back = Load(jpeg);
    ASSERT_TRUE(back);
    FITAG *maker = nullptr;
    ASSERT_TRUE(FreeImage_GetMetadata(FIMD_EXIF_MAIN, back.get(), "Make", &maker) && maker);
    EXPECT_STREQ(static_cast<const char *>(FreeImage_GetTagValue(maker)), "TestCam");
    const CExifBlock block = CExifBlock::Of(back.get());
    ASSERT_TRUE(block.IsValid());
    // The six bytes dropped are the Exif header in front of the TIFF structure. Offsets inside the
    // structure count from its own first byte, so the parser has to be given the part after that
    // header.
    const QByteArray tiff = block.Bytes().mid(6);
    const CTiffStructure structure = CTiffStructure::OfBytes(tiff.constData(), uint64_t(tiff.size()));
    const auto ifd0 = structure.ReadDirectory(structure.FirstDirectory());
    ASSERT_TRUE(ifd0.has_value());
    // A next offset of 0 ends the chain of directories. EXIF keeps its thumbnail in the second
    // directory, so without one the thumbnail read below cannot be an EXIF one.
    EXPECT_EQ(ifd0->next, 0u);
    // The thumbnail belongs to the loaded bitmap and must not be unloaded here.
    FIBITMAP *thumbnail = FreeImage_GetThumbnail(back.get());
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(FreeImage_GetWidth(thumbnail), unsigned(w));
    // The top right pixel is background, whose green 0x8000 is 0x80 in 8 bits. The tolerance of 2
    // is for JPEG coding.
    EXPECT_NEAR(PixelAt(thumbnail, w - 1, 0).g, double(0x80), 2.0);
}

TEST_F(SaveImageTest, DocumentlessFileWithoutMasterHasNoProgramTags)
{
    // The master's path below is a bare name with no file made for it. The save still succeeds,
    // and even the two program texts, which a JPEG with a readable master gets, are left out.
    std::vector<uint16_t> picture = Picture(24, 24);
    ASSERT_TRUE(m_pWindow->SaveImageFile(Path(QStringLiteral("n.jpg")), picture.data(), 100, false, 24, 24,
                                         QStringLiteral("MyImage"), nullptr));
    BitmapPtr back = Load(Path(QStringLiteral("n.jpg")));
    ASSERT_TRUE(back);
    EXPECT_EQ(FreeImage_GetMetadataCount(FIMD_IPTC, back.get()), 0u);
}

TEST_F(SaveImageTest, DamagedMasterGivesAFileWithoutMetadata)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    // The first third of a valid JPEG: it starts like a picture but breaks off. The other cases
    // are a text and an empty file, both under a .jpg name, so the ending says nothing about the
    // content.
    QByteArray truncated = ReadBytes(WriteMaster());
    truncated.truncate(truncated.size() / 3);
    const Case cases[] = {
        {"text.jpg", QByteArray("this is not a picture\n")},
        {"short.jpg", truncated},
        {"empty.jpg", QByteArray()},
    };
    std::vector<uint16_t> picture = Picture(24, 24);
    for (const Case &c : cases) {
        const QString master = Path(QString::fromLatin1(c.name));
        ASSERT_TRUE(WriteBytes(master, c.bytes));
        const QString out = Path(QStringLiteral("out.tif"));
        // A master that cannot be used costs the metadata, not the save: the call has to return
        // true each time. All cases write the same out.tif, so each later one also replaces a
        // file.
        ASSERT_TRUE(m_pWindow->SaveImageFile(out, picture.data(), 100, false, 24, 24, master, nullptr)) << c.name;
        BitmapPtr back = Load(out);
        ASSERT_TRUE(back) << c.name;
        EXPECT_EQ(FreeImage_GetMetadataCount(FIMD_IPTC, back.get()), 0u) << c.name;
        EXPECT_EQ(int(FreeImage_GetWidth(back.get())), 24) << c.name;
    }
}

// The rectangle is given in fractions of the picture, 0 to 1. The aspect is width over height, and
// 0 leaves the rectangle as it is.
struct SCropCase
{
    const char *name;
    float left, top, right, bottom, aspect;
    int width, height;   // of the saved picture
    int sourceX, sourceY; // source pixel that lands at (0, 0)
};

TEST_F(SaveImageTest, CropRectangleAndAspect)
{
    const int w = 40, h = 20;
    std::vector<uint16_t> picture(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Red and green encode the pixel's own column and row, so the first pixel of a result
            // tells where the cut began. The largest value is 39 * 1000 = 39000, which fits in 16
            // bits.
            uint16_t *p = &picture[(size_t(y) * w + x) * 3];
            p[0] = uint16_t(x * 1000);
            p[1] = uint16_t(y * 1000);
            p[2] = 777;
        }
    // An aspect shrinks the rectangle about its middle. Square on 40 x 20 keeps 20 columns and
    // starts at (40 - 20) / 2 = 10. Two to one on the left 20 x 20 keeps 10 rows and starts at row
    // (20 - 10) / 2 = 5. A rectangle without width counts as the whole picture.
    const SCropCase cases[] = {
        {"whole", 0, 0, 1, 1, 0, 40, 20, 0, 0},
        {"left half", 0, 0, 0.5f, 1, 0, 20, 20, 0, 0},
        {"inner", 0.25f, 0.25f, 0.75f, 0.75f, 0, 20, 10, 10, 5},
        {"square", 0, 0, 1, 1, 1.0f, 20, 20, 10, 0},
        {"nearly square", 0, 0, 1, 1, 1.0005f, 20, 20, 10, 0},
        {"two to one on a square", 0, 0, 0.5f, 1, 2.0f, 20, 10, 0, 5},
        {"empty is whole", 0.5f, 0, 0.5f, 1, 0, 40, 20, 0, 0},
    };
    for (const SCropCase &c : cases) {
        SCropData crop;
        crop.m_rcCropRel.Set(c.left, c.top, c.right, c.bottom);
        crop.m_fAspectRatio = c.aspect;
        // PNG at 16 bits is lossless, so the position encoded in the samples can be compared
        // exactly.
        const QString out = Path(QStringLiteral("crop.png"));
        ASSERT_TRUE(m_pWindow->SaveImageFile(out, picture.data(), 100, false, w, h, QString(), &crop)) << c.name;
        BitmapPtr back = Load(out);
        ASSERT_TRUE(back) << c.name;
        EXPECT_EQ(int(FreeImage_GetWidth(back.get())), c.width) << c.name;
        EXPECT_EQ(int(FreeImage_GetHeight(back.get())), c.height) << c.name;
        const SPixel p = PixelAt(back.get(), 0, 0);
        EXPECT_EQ(p.r, c.sourceX * 1000.0) << c.name;
        EXPECT_EQ(p.g, c.sourceY * 1000.0) << c.name;
        EXPECT_EQ(p.b, 777.0) << c.name;
    }
    // The caller's buffer is only read.
    EXPECT_EQ(picture[3], 1000);
}

TEST_F(SaveImageTest, CaptionIsBurntIntoTheCut)
{
    const int w = 64, h = 48;
    std::vector<uint16_t> picture(size_t(w) * h * 3, 0x8000);
    struct Case
    {
        const char *name;
        bool drawsText;
        bool background;
    };
    const Case cases[] = {
        {"text with box", true, true},
        {"text without box", true, false},
        {"painter finds nothing", false, true},
    };
    for (const Case &c : cases) {
        // The painter is a stand-alone hook, not tied to one window. It captures the case by
        // reference, which holds because the save that calls it happens within the same round of
        // the loop; the next round installs a new one.
        OrvMainWindow::SetCaptionPainter([&c](QImage &image, const SCropData &) {
            if (!c.drawsText)
                return;
            QPainter painter(&image);
            // The block covers columns 10 to 21 and rows 10 to 15. Of the pixels sampled below,
            // (12, 12) lies in it, (8, 12) two pixels to its left, and (60, 44) out of reach of
            // shadow and box.
            painter.fillRect(QRect(10, 10, 12, 6), Qt::white);
        });
        SCropData crop;
        crop.m_rcCropRel.Set(0.0f, 0.0f, 1.0f, 1.0f);
        crop.m_strSubTitle = QStringLiteral("Bildtext");
        crop.m_bTextBackground = c.background;
        const QString out = Path(QStringLiteral("caption.png"));
        ASSERT_TRUE(m_pWindow->SaveImageFile(out, picture.data(), 100, false, w, h, QString(), &crop)) << c.name;
        BitmapPtr back = Load(out);
        ASSERT_TRUE(back) << c.name;
        const SPixel text = PixelAt(back.get(), 12, 12);
        const SPixel near = PixelAt(back.get(), 8, 12);
        const SPixel far = PixelAt(back.get(), 60, 44);
        EXPECT_EQ(far.r, double(0x8000)) << c.name;
        if (c.drawsText) {
            // The box darkens its centre four times, the text included.
            uint32_t under = 0x8000;
            // Without the box the loop makes no pass and the value stays 32768. With it, each pass
            // keeps 240/256 and drops the fraction: 30720, 28800, 27000, 25312. The fraction is
            // dropped each time, so the four passes cannot be folded into one multiplication.
            for (int i = 0; c.background && i < 4; ++i)
                under = (under * 240) >> 8;
            // White is mixed in with weight 180 of 256 and the ground keeps 76. Without the box
            // this gives (32768 * 76 + 65535 * 180) >> 8 = 55807, with it 53593.
            EXPECT_EQ(text.r, double((under * 76 + 65535u * 180) >> 8)) << c.name;
            EXPECT_LT(near.r, double(0x8000)) << c.name; // shadow (and box) around the text
        } else {
            // When the painter leaves the image empty, the box is not drawn either, although this
            // case asks for it: the cut stays as it was.
            EXPECT_EQ(text.r, double(0x8000)) << c.name;
            EXPECT_EQ(near.r, double(0x8000)) << c.name;
        }
    }
}

// The caption, its shadow and its box depend on the cut alone: burnt into a
// cut off the middle of a picture they give the very pixels they give when
// that cut is saved as a whole picture.
TEST(CropAndCaption, TheCaptionOfACutIsTheCaptionOfThatCutAlone)
{
    // Sides and cut in binary fractions, so that the relative rectangle
    // gives back the same pixels.
    const int w = 256, h = 128;
    // The gradient differs from pixel to pixel and channel to channel, so a cut that is off by one
    // pixel shows. Large sums wrap at 16 bits (81810 becomes 16274 in the last blue sample), which
    // does not matter for checks on equality; the expected value at the end is cast in the same
    // way.
    std::vector<uint16_t> picture(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                picture[(size_t(y) * w + x) * 3 + c] = uint16_t(4000 + 120 * x + 230 * y + 9000 * c);
    // The text: a block at the same place of whatever it is painted on.
    const auto painter = [](QImage &image, const SCropData &) {
        QPainter p(&image);
        p.fillRect(QRect(image.width() / 4, image.height() / 5, image.width() / 3, image.height() / 8), Qt::white);
    };
    // As fractions the cut runs from 0.25 to 0.75 both ways: 64 / 256, 192 / 256, 32 / 128 and 96
    // / 128. A float holds these exactly, so no rounding can move an edge.
    const int cx = 64, cy = 32, cw = 128, ch = 64;
    std::vector<uint16_t> alone(size_t(cw) * ch * 3);
    // Copies the cut by hand, row by row, into a picture of its own. It is the second input and
    // does not depend on the cropping code under test.
    for (int y = 0; y < ch; ++y)
        std::copy_n(&picture[(size_t(y + cy) * w + cx) * 3], size_t(cw) * 3, &alone[size_t(y) * cw * 3]);
    for (const bool background : {false, true}) {
        SCropData crop;
        crop.m_strSubTitle = QStringLiteral("Bildtext");
        crop.m_bTextBackground = background;
        crop.m_fAspectRatio = 0.0f; // the rectangle as it is
        crop.m_rcCropRel.Set(float(cx) / w, float(cy) / h, float(cx + cw) / w, float(cy + ch) / h);
        std::unique_ptr<uint16_t[]> fromPicture, fromCut;
        int pw = 0, ph = 0, aw = 0, ah = 0;
        ASSERT_TRUE(CropAndCaptionPicture(picture.data(), w, h, crop, painter, fromPicture, pw, ph));
        ASSERT_EQ(pw, cw);
        ASSERT_EQ(ph, ch);
        // Only the rectangle changes between the two calls. Caption, box and painter stay the
        // same, so any difference in the pixels would come from what lies around the cut.
        crop.m_rcCropRel.Set(0.0f, 0.0f, 1.0f, 1.0f);
        ASSERT_TRUE(CropAndCaptionPicture(alone.data(), cw, ch, crop, painter, fromCut, aw, ah));
        ASSERT_EQ(aw, cw);
        const size_t n = alone.size();
        EXPECT_TRUE(std::equal(fromPicture.get(), fromPicture.get() + n, fromCut.get())) << "box " << background;
        // The caption did change the cut, and the picture was left alone.
        EXPECT_FALSE(std::equal(alone.begin(), alone.end(), fromCut.get())) << "box " << background;
        // This is picture pixel (128, 48), which is (64, 16) in the cut and lies inside the
        // painted block. It would have changed to a text colour if the caption had been drawn into
        // the caller's buffer.
        EXPECT_EQ(picture[(size_t(cy + ch / 4) * w + cx + cw / 2) * 3],
                  uint16_t(4000 + 120 * (cx + cw / 2) + 230 * (cy + ch / 4)));
    }
}

// The burnt-in caption pinned pixel for pixel: text shapes inside the cut,
// at its edges (the shadow's window clipped there), a caption picture at half
// the size of a cut wider than 16383 pixels, with and without the box.
TEST(CropAndCaption, BurntInCaptionsArePinned)
{
    // The pin is a hash of the result's size and every sample. It says only that something
    // changed, not what, and QPainter's way of filling the shapes is part of it.
    struct Case
    {
        const char *name;
        int width, height;
        float left, top, right, bottom, aspect;
        bool background;
        uint64_t pin;
    };
    const Case cases[] = {
        {"shapes inside, box", 300, 200, 0, 0, 1, 1, 0, true, 14186958157540668992ull},
        {"shapes inside", 300, 200, 0, 0, 1, 1, 0, false, 3773587722007409270ull},
        {"inner cut at two to one", 300, 200, 0.1f, 0.2f, 0.9f, 0.7f, 2.0f, true, 3650240971972464967ull},
        {"halved caption picture", 16500, 6, 0, 0, 1, 1, 0, true, 6916345954611830479ull},
    };
    // Shapes placed by the picture they are painted on: a block on the top
    // left corner, an ellipse in the middle, a thin bar on the right edge.
    const auto painter = [](QImage &image, const SCropData &) {
        // Antialiasing is off by default in QPainter, so the shapes have hard edges. The minimum
        // of 1 keeps a shape from vanishing on a very low picture: 6 rows / 10 would be 0. The bar
        // is dark red and not white, which shows what happens to text of another colour.
        QPainter p(&image);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        const int w = image.width(), h = image.height();
        p.drawRect(QRect(0, 0, std::max(1, w / 12), std::max(1, h / 10)));
        p.drawEllipse(QRect(w / 3, h / 3, std::max(1, w / 5), std::max(1, h / 4)));
        p.fillRect(QRect(w - 2, h / 2, 2, std::max(1, h / 3)), QColor(200, 0, 0));
    };
    for (const Case &c : cases) {
        std::vector<uint16_t> picture(size_t(c.width) * c.height * 3);
        // A fixed scatter of values from 0x4000 to 0xBFFF, so that neighbours differ and a shifted
        // or wrongly blurred pixel alters the hash. Sample 1 gives 2654435761 >> 20 = 2531, stored
        // as 18915. The pins depend on this formula.
        for (size_t i = 0; i < picture.size(); ++i)
            picture[i] = uint16_t(0x4000 + (i * 2654435761u >> 20) % 0x8000);
        SCropData crop;
        crop.m_strSubTitle = QStringLiteral("Bildtext");
        crop.m_bTextBackground = c.background;
        crop.m_fAspectRatio = c.aspect;
        crop.m_rcCropRel.Set(c.left, c.top, c.right, c.bottom);
        // Takes the crop data as a parameter so that the same picture and painter can be hashed
        // with and without a caption.
        const auto pinOf = [&](const SCropData &data) {
            std::unique_ptr<uint16_t[]> result;
            int rw = 0, rh = 0;
            EXPECT_TRUE(CropAndCaptionPicture(picture.data(), c.width, c.height, data, painter, result, rw, rh))
                << c.name;
            uint64_t hash = 1469598103934665603ull;
            // Each value is XORed in and the hash then multiplied, modulo 2 to the 64, so the
            // order of the values counts. The start value and the factor are part of the pins: a
            // change to either needs new pins throughout the table.
            const auto mix = [&hash](uint64_t v) { hash = (hash ^ v) * 1099511628211ull; };
            // The size goes in first, so the same samples arranged in another shape give another
            // pin.
            mix(uint64_t(rw));
            mix(uint64_t(rh));
            // If the crop call failed there may be no samples. Then only the size is hashed, and
            // the failed EXPECT above has already named the case.
            for (size_t i = 0; result && i < size_t(rw) * rh * 3; ++i)
                mix(result[i]);
            return hash;
        };
        EXPECT_EQ(pinOf(crop), c.pin) << c.name;
        // The caption is what makes the pin: the same cut without one differs.
        SCropData plain = crop;
        // Clearing the text leaves cut, aspect and box flag alone. A pin that matched this result
        // as well would mean that no caption had been drawn.
        plain.m_strSubTitle.clear();
        EXPECT_NE(pinOf(plain), c.pin) << c.name;
    }
}

// The writer reads the cut's rows from the picture and only the caption's
// band from its own copy: the file holds the very cut and caption that
// CropAndCaptionPicture gives, in 16 bits, 8 bits and float.
TEST_F(SaveImageTest, TheSavedCutAndCaptionAreTheCroppedPicture)
{
    const int w = 120, h = 90;
    std::vector<uint16_t> picture(size_t(w) * h * 3);
    // Values run from 0x3000 to 0xBFFF without a visible pattern, so a row or column taken from
    // the wrong place cannot pass by chance over the whole cut.
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = uint16_t(0x3000 + (i * 2654435761u >> 20) % 0x9000);
    const auto painter = [](QImage &image, const SCropData &) {
        QPainter p(&image);
        p.fillRect(QRect(image.width() / 4, 2, image.width() / 2, image.height() / 6), Qt::white);
    };
    // The window's save gets the same painter that is handed to CropAndCaptionPicture directly
    // below. Otherwise the two captions could not be compared.
    OrvMainWindow::SetCaptionPainter(painter);
    SCropData crop;
    crop.m_strSubTitle = QStringLiteral("Bildtext");
    crop.m_bTextBackground = true;
    // The cut does not lie on even fractions, so its size is taken from the call below and not
    // written down here. The saved files must arrive at the same rounding.
    crop.m_rcCropRel.Set(0.1f, 0.2f, 0.8f, 0.9f);
    std::unique_ptr<uint16_t[]> expected;
    int cw = 0, ch = 0;
    ASSERT_TRUE(CropAndCaptionPicture(picture.data(), w, h, crop, painter, expected, cw, ch));
    const double gamma = MP_UI_GetHDRGammaValue();
    for (const char *ending : {".png", ".tif", ".pfm"}) {
        const QString out = Path(QStringLiteral("cut") + QLatin1String(ending));
        ASSERT_TRUE(m_pWindow->SaveImageFile(out, picture.data(), 100, false, w, h, QString(), &crop)) << ending;
        BitmapPtr back = Load(out);
        ASSERT_TRUE(back) << ending;
        ASSERT_EQ(int(FreeImage_GetWidth(back.get())), cw) << ending;
        ASSERT_EQ(int(FreeImage_GetHeight(back.get())), ch) << ending;
        // The depth is read from the file that was written and not from its ending, and decides
        // how the expected sample is converted.
        const bool eightBit = FreeImage_GetImageType(back.get()) == FIT_BITMAP;
        const bool floats = FreeImage_GetImageType(back.get()) == FIT_RGBF;
        // Counts the samples that differ and checks the sum once, so that a wrong cut gives one
        // message and not one for each sample.
        int differing = 0;
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x) {
                const SPixel p = PixelAt(back.get(), x, y);
                const uint16_t *e = &expected[(size_t(y) * cw + x) * 3];
                const double got[3] = {p.r, p.g, p.b};
                for (int c = 0; c < 3; ++c) {
                    // Float files hold the value under the HDR gamma.
                    const double want = eightBit ? double(e[c] >> 8)
                                        : floats ? std::pow(e[c] / 65535.0, gamma)
                                                 : double(e[c]);
                    // The float comparison is written as not within the limit, so a NaN counts as
                    // a difference; a plain test for greater would let it through. The limit is
                    // relative to the wanted value, and the integer depths have to match exactly.
                    if (floats ? !(std::fabs(got[c] - want) <= 1e-5 * want) : got[c] != want)
                        ++differing;
                }
            }
        EXPECT_EQ(differing, 0) << ending;
    }
    // The caption's rows are the ones that differ from the plain cut.
    EXPECT_NE(expected[(size_t(4) * cw + cw / 2) * 3], picture[(size_t(4 + 18) * w + 12 + cw / 2) * 3]);
}

TEST_F(SaveImageTest, FloatFromTheSeriesOnlyWhenSizesAgree)
{
    COptions *options = COptions::getInstance();
    // The options are a single shared object. The flag is remembered here and put back at the end,
    // or later tests would run with the preview buffers off.
    const bool savedPreview = options->m_bUsePreviewBuffers;
    options->m_bUsePreviewBuffers = false;
    const int w = 48, h = 40;
    auto series = std::make_unique<CExposureSeries>(false);
    CExposure *exposure = seriesfixtures::MakeExposure(w, h, seriesfixtures::Flat(0x8000), QStringLiteral("a.jpg"));
    ASSERT_NE(exposure, nullptr);
    series->AddExposure(exposure);
    series->SetMaster(exposure);
    // The size is set by hand, since this series is built without loading files. It is the size
    // the picture handed to the save must agree with.
    series->m_iWidth = w;
    series->m_iHeight = h;
    CExposureSeries *previous = m_pWindow->m_pExposureSeries;
    // The window gets a bare pointer while the unique_ptr here remains the owner. The old pointer
    // goes back at the end of the test, before the series is destroyed.
    m_pWindow->m_pExposureSeries = series.get();

    const double gamma = MP_UI_GetHDRGammaValue();
    // The series is flat at 0x8000 and the buffer handed in is flat at 0x1000, so one pixel of the
    // result tells which of the two was used.
    const double fromSeries = std::pow(0x8000 / 65535.0, gamma);
    const double fromBuffer = std::pow(0x1000 / 65535.0, gamma);
    struct Case
    {
        const char *name;
        bool hdr;
        bool crop;
        int width, height;
        double expected;
    };
    // Only the first case meets all the conditions: HDR flag set, no crop, and the same size as
    // the series. Each of the others breaks one of them and must fall back to the buffer.
    const Case cases[] = {
        {"fused anew", true, false, w, h, fromSeries},
        {"hdr flag clear", false, false, w, h, fromBuffer},
        {"with a crop", true, true, w, h, fromBuffer},
        {"other size than the series", true, false, w / 2, h / 2, fromBuffer},
    };
    for (const Case &c : cases) {
        std::vector<uint16_t> picture(size_t(c.width) * c.height * 3, 0x1000);
        // Left as constructed. Passing its address is what makes the case one with a crop.
        SCropData crop;
        const QString out = Path(QStringLiteral("f.pfm"));
        ASSERT_TRUE(m_pWindow->SaveImageFile(out, picture.data(), 100, c.hdr, c.width, c.height, QString(),
                                             c.crop ? &crop : nullptr))
            << c.name;
        BitmapPtr back = Load(out);
        ASSERT_TRUE(back) << c.name;
        EXPECT_EQ(int(FreeImage_GetWidth(back.get())), c.width) << c.name;
        // The value from the series has gone through a fusion and is not exact, so 5 percent is
        // allowed. The two candidates lie a factor of 8 apart before the gamma.
        EXPECT_NEAR(PixelAt(back.get(), 3, 3).g, c.expected, c.expected * 0.05) << c.name;
    }
    m_pWindow->m_pExposureSeries = previous;
    options->m_bUsePreviewBuffers = savedPreview;
}

TEST_F(SaveImageTest, OptionsChooseCompressionAndQuality)
{
    OrvOptionsWindow *options = m_pWindow->m_pOptionsWindow;
    ASSERT_NE(options, nullptr);
    ASSERT_NE(options->m_pFFtifCompressionComboBox, nullptr);
    ASSERT_NE(options->m_pFFjpgProgressiveCheckBox, nullptr);
    ASSERT_NE(options->m_pFFpngInterlaceCheckBox, nullptr);
    const int w = 64, h = 64;
    std::vector<uint16_t> flat(size_t(w) * h * 3, 0x4000);
    std::vector<uint16_t> noisy(size_t(w) * h * 3);
    uint32_t seed = 12345;
    // A fixed generator, of which the upper 16 bits are used. The noise is the same in each run,
    // so the size comparisons below cannot change from one run to the next.
    for (uint16_t &v : noisy) {
        seed = seed * 1664525u + 1013904223u;
        v = uint16_t(seed >> 16);
    }
    // Returns the bytes of the file under the very name passed in. It therefore does not suit
    // endings that are rewritten, such as .pn8, and the PNG part below does its own saving and
    // reading.
    auto save = [&](const char *name, std::vector<uint16_t> &picture, int quality) {
        const QString out = Path(QString::fromLatin1(name));
        EXPECT_TRUE(m_pWindow->SaveImageFile(out, picture.data(), quality, false, w, h, QString(), nullptr)) << name;
        return ReadBytes(out);
    };

    // TIFF: uncompressed holds every sample; LZW folds a flat picture.
    options->m_pFFtifCompressionComboBox->setCurrentIndex(0);
    // 64 x 64 pixels of six bytes are 24576, the least an uncompressed file can hold. The flat
    // picture under LZW must come to less than a quarter of that, 6144 bytes.
    EXPECT_GE(save("none.tiff", flat, 100).size(), w * h * 6);
    options->m_pFFtifCompressionComboBox->setCurrentIndex(3);
    EXPECT_LT(save("lzw.tiff", flat, 100).size(), w * h * 6 / 4);

    // JPEG: a quality inside 1..99 is used as given; the progressive option
    // gives a progressive frame (marker FF C2).
    options->m_pFFjpgProgressiveCheckBox->setChecked(false);
    const QByteArray high = save("q99.jpg", noisy, 99);
    const QByteArray low = save("q5.jpg", noisy, 5);
    EXPECT_GT(high.size(), 2 * low.size());
    // Inside the coded data of a JPEG a byte FF is followed by 00 or a restart marker, so the pair
    // FF C2 does not turn up there by chance.
    EXPECT_FALSE(high.contains(QByteArray("\xFF\xC2", 2)));
    options->m_pFFjpgProgressiveCheckBox->setChecked(true);
    EXPECT_TRUE(save("progressive.jpg", noisy, 90).contains(QByteArray("\xFF\xC2", 2)));
    options->m_pFFjpgProgressiveCheckBox->setChecked(false);

    // PNG: the interlace option sets the header's interlace byte.
    struct Case
    {
        const char *name;
        bool interlace;
        char expected;
    };
    const Case cases[] = {{"plain.png", false, 0}, {"interlaced.png", true, 1}, {"interlaced.pn8", true, 1}};
    for (const Case &c : cases) {
        options->m_pFFpngInterlaceCheckBox->setChecked(c.interlace);
        QString written = Path(QString::fromLatin1(c.name));
        written.replace(QStringLiteral(".pn8"), QStringLiteral(".png"));
        ASSERT_TRUE(m_pWindow->SaveImageFile(Path(QString::fromLatin1(c.name)), flat.data(), 100, false, w, h,
                                             QString(), nullptr));
        const QByteArray bytes = ReadBytes(written);
        // Guards the read at index 28 below. That index follows from the PNG layout: 8 bytes of
        // signature, 4 of length, 4 of chunk name, 8 of width and height, then depth, colour type,
        // compression and filter, and the interlace byte after them.
        ASSERT_GT(bytes.size(), 28) << c.name;
        EXPECT_EQ(bytes.at(28), c.expected) << c.name;
    }
    options->m_pFFpngInterlaceCheckBox->setChecked(false);
}

TEST_F(SaveImageTest, ResolutionFollowsTheDocumentsMaster)
{
    const QString master = WriteMaster();
    std::vector<uint16_t> picture = Picture(48, 40);
    struct Case
    {
        const char *name;
        int destDpi;     // of the document's master exposure; 0 without a document
        unsigned dotsPerMeter;
    };
    // Dots per metre are dpi / 0.0254: 150 gives 5905.5 and 72 gives 2834.6. The tolerance of 1
    // accepts them rounded up or down. Without a document the resolution is 300 dpi.
    const Case cases[] = {{"no document", 0, 11811}, {"150 dpi", 150, 5905}, {"72 dpi", 72, 2834}};
    CExposureSeries *previous = m_pWindow->m_pExposureSeries;
    for (const Case &c : cases) {
        // Lives for one round only and stays empty in the case without a document, which then
        // hands the window a null series.
        std::unique_ptr<CExposureSeries> series;
        if (c.destDpi > 0) {
            series = std::make_unique<CExposureSeries>(false);
            CExposure *exposure =
                seriesfixtures::MakeExposure(48, 40, seriesfixtures::Flat(0x8000), QStringLiteral("a.jpg"));
            ASSERT_NE(exposure, nullptr);
            series->AddExposure(exposure);
            series->SetMaster(exposure);
            exposure->SetDestDPIValue(c.destDpi);
        }
        m_pWindow->m_pExposureSeries = series.get();
        const QString out = Path(QStringLiteral("dpi.tiff"));
        ASSERT_TRUE(m_pWindow->SaveImageFile(out, picture.data(), 100, false, 48, 40, master, nullptr)) << c.name;
        // Put back straight after the save. The assertions below may leave the test, and the
        // series ends with this round, so the window must not keep pointing at it.
        m_pWindow->m_pExposureSeries = previous;
        BitmapPtr back = Load(out);
        ASSERT_TRUE(back) << c.name;
        EXPECT_NEAR(double(FreeImage_GetDotsPerMeterX(back.get())), double(c.dotsPerMeter), 1.0) << c.name;
    }
}

// Stands in for a write that fails: the hook returns true to make it fail. It looks at neither
// path, so it applies to every target.
bool FailEveryWrite(const QString &, const QString &) { return true; }

TEST_F(SaveImageTest, FailingWriteKeepsTheOldFile)
{
    const char *names[] = {"old.tif", "old.jpg", "old.tiff", "old.png", "old.exr", "old.pfm"};
    std::vector<uint16_t> picture = Picture(32, 32);
    for (const char *name : names) {
        const QString target = Path(QString::fromLatin1(name));
        const QByteArray old("the previous content of the file, which must survive");
        // The old content is plain text and no picture, so it can be told apart from anything an
        // encoder would write.
        ASSERT_TRUE(WriteBytes(target, old));
        OrvMainWindow::SetImageWriteFault(&FailEveryWrite);
        EXPECT_FALSE(m_pWindow->SaveImageFile(target, picture.data(), 100, false, 32, 32, QString(), nullptr))
            << name;
        // Taken out before the checks, so that the fault covers this one save and nothing after
        // it.
        OrvMainWindow::SetImageWriteFault(nullptr);
        EXPECT_TRUE(m_pWindow->m_strLastSaveError.contains(target)) << name;
        EXPECT_EQ(ReadBytes(target), old) << name;
        // One file means the old one alone: no staging file may remain, hidden ones included. The
        // count holds because each round removes its target at the end.
        EXPECT_EQ(QDir(m_Dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << name;
        QFile::remove(target);
    }
}

// A disk that fails the write of the result, in every format the writer
// knows: the encoder's writes cut short (nothing fits, half the file fits),
// or the sync before the rename failing. The older file stays byte for byte,
// no temporary file is left, and the progress log names the file and the
// system's reason, with no line saying the file is saved.
TEST_F(SaveImageTest, AFullDiskFailsEveryFormatAndKeepsTheOldFile)
{
    const char *endings[] = {".tif", ".pn8", ".jpg", ".tiff", ".png", ".jp2",
                             ".ppm", ".hdr", ".exr", ".tif32", ".pfm"};
    // The values also serve as indexes into faultNames, so the two lists have to keep the same
    // order.
    enum EFault { eNothingFits, eHalfFits, eSyncFails };
    const char *faultNames[] = {"nothing fits", "half the file fits", "the sync fails"};
    // The wanted reason is built with strerror and not written out, so the test works in whatever
    // language the system reports its errors.
    const QString noSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));
    const QString ioError = QString::fromLocal8Bit(std::strerror(EIO));
    // A picture that no encoder makes small.
    constexpr int w = 48, h = 40; // the JPEG 2000 encoder wants 32 or more each way
    std::vector<uint16_t> picture(size_t(w) * h * 3);
    uint32_t state = 12345;
    for (uint16_t &v : picture) {
        state = state * 1664525u + 1013904223u;
        v = uint16_t(state >> 16);
    }
    // The healthy results go to a folder of their own, because the listings of m_Dir below must
    // show the old file and nothing else.
    QTemporaryDir reference;
    ASSERT_TRUE(reference.isValid());
    const QByteArray old("the photographer's earlier result, which must survive");
    CContinuePresser continuePresser;
    for (const char *ending : endings) {
        // What the format writes on a healthy disk.
        const QString healthy = reference.filePath(QStringLiteral("r") + QLatin1String(ending));
        ASSERT_TRUE(m_pWindow->SaveImageFile(healthy, picture.data(), 100, false, w, h, QString(), nullptr))
            << ending << " " << m_pWindow->m_strLastSaveError.toStdString();
        // QString::replace changes the string it is called on, so it works on a copy and leaves
        // the path that was passed in as it was.
        const QString written = QString(healthy).replace(QLatin1String(".pn8"), QLatin1String(".png"))
                                    .replace(QLatin1String(".tif32"), QLatin1String(".tif"));
        // Makes sure that half the size is more than nothing, or the half-full disk would be the
        // same case as the full one. The noisy picture keeps every format from packing down to a
        // few bytes.
        ASSERT_GT(QFileInfo(written).size(), 16) << ending;
        for (const EFault fault : {eNothingFits, eHalfFits, eSyncFails}) {
            SCOPED_TRACE(std::string(ending) + ", " + faultNames[fault]);
            const QString path = Path(QStringLiteral("storm") + QLatin1String(ending));
            const QString target = QString(path).replace(QLatin1String(".pn8"), QLatin1String(".png"))
                                       .replace(QLatin1String(".tif32"), QLatin1String(".tif"));
            ASSERT_TRUE(WriteBytes(target, old));
            // Starts as true, so that the check for false passes only if the save really ran and
            // returned false.
            bool saved = true;
            // The log goes on over all rounds. Its length before the save lets the check below
            // look at the lines of this save only, since a line from the healthy save would break
            // the checks for absent texts.
            const QString before = continuePresser.Log();
            // The save runs within a progress object that ends with it, so its messages reach the
            // log that is read afterwards.
            const auto save = [&] {
                OrvProgressThread progress(1, 0);
                OrvProgressThread::OpenCategory(4);
                saved = m_pWindow->SaveImageFile(path, picture.data(), 100, false, w, h, QString(), nullptr);
                progress.Quit();
            };
            if (fault == eSyncFails) {
                const auto disk = CStagedFileFault::SyncFails();
                save();
            } else {
                // The fault object has to stay alive until save() returns, which is why the call
                // stands in the same block. The limit is 0 bytes or half of what the healthy file
                // took.
                const auto disk = CStagedFileFault::DiskFull(fault == eNothingFits ? 0 : QFileInfo(written).size() / 2);
                save();
            }
            EXPECT_FALSE(saved);
            EXPECT_EQ(ReadBytes(target), old);
            EXPECT_EQ(QDir(m_Dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                      QStringList{QFileInfo(target).fileName()});
            const QString error = m_pWindow->m_strLastSaveError;
            EXPECT_TRUE(error.contains(target)) << error.toStdString();
            // The message must carry the cause that was produced: the I/O error for a failed sync,
            // no space for the two short writes.
            EXPECT_TRUE(error.contains(fault == eSyncFails ? ioError : noSpace)) << error.toStdString();
            const QString log = continuePresser.Log().mid(before.size());
            EXPECT_TRUE(log.contains(error)) << log.toStdString();
            EXPECT_FALSE(log.contains(QStringLiteral(" gespeichert."))) << log.toStdString();
            EXPECT_FALSE(log.contains(QStringLiteral("Speichern erfolgreich"))) << log.toStdString();
            ASSERT_TRUE(QFile::remove(target));
        }
    }
}

// With the camera's metadata, which a TIFF gets after its picture: a disk
// that takes every byte but the last fails the save (the picture without
// its metadata is not taken for the result), one that takes them all holds
// the result with its camera.
TEST_F(SaveImageTest, TheLastByteOfTheMetadataDecides)
{
    const QString master = WriteCameraMaster();
    constexpr int w = 48, h = 40;
    std::vector<uint16_t> picture = Picture(w, h);
    // The master lies in m_Dir itself, so the results get a subfolder in which the listing can
    // demand exactly one file.
    QDir(m_Dir.path()).mkdir(QStringLiteral("results"));
    const QString folder = Path(QStringLiteral("results"));
    const QByteArray old("the earlier result");
    for (const char *name : {"r.tif", "r.tiff", "r.tif32", "r.jpg", "r.png"}) {
        SCOPED_TRACE(name);
        const QString path = folder + QLatin1Char('/') + QLatin1String(name);
        const QString target = QString(path).replace(QLatin1String(".tif32"), QLatin1String(".tif"));
        // What the whole save writes.
        constexpr qint64 kPlenty = qint64(1) << 40;
        // Found by measuring: the first save runs on a disk with 2 to the 40 bytes free, and what
        // is then missing is what it wrote. This counts every byte that goes through the staged
        // file, which may be more than the final file size.
        qint64 needed = 0;
        {
            const auto disk = CStagedFileFault::DiskFull(kPlenty);
            ASSERT_TRUE(m_pWindow->SaveImageFile(path, picture.data(), 100, false, w, h, master, nullptr));
            needed = kPlenty - disk.BytesFree();
        }
        ASSERT_GT(needed, 0);
        // One byte too few and exactly enough. The same input is saved each time and so needs the
        // same number of bytes, which makes the boundary sharp: only the second save may succeed.
        for (const qint64 free : {needed - 1, needed}) {
            ASSERT_TRUE(WriteBytes(target, old));
            bool saved = false;
            {
                const auto disk = CStagedFileFault::DiskFull(free);
                saved = m_pWindow->SaveImageFile(path, picture.data(), 100, false, w, h, master, nullptr);
            }
            EXPECT_EQ(saved, free == needed) << free << " of " << needed;
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
                      QStringList{QFileInfo(target).fileName()});
            if (!saved) {
                // The bytes written again at the start of the round must still be there, so a
                // picture without its metadata has not taken the name.
                EXPECT_EQ(ReadBytes(target), old);
                EXPECT_TRUE(m_pWindow->m_strLastSaveError.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))));
                continue;
            }
            // Only header and metadata are needed here, so the pixels are not decoded.
            BitmapPtr back = Load(target, FIF_LOAD_NOPIXELS);
            ASSERT_TRUE(back);
            FITAG *make = nullptr;
            // The PNG writer stores no EXIF, so there is no camera maker to look for in that file.
            if (!QString::fromLatin1(name).endsWith(QLatin1String(".png"))) {
                ASSERT_TRUE(FreeImage_GetMetadata(FIMD_EXIF_MAIN, back.get(), "Make", &make) && make);
                EXPECT_STREQ(static_cast<const char *>(FreeImage_GetTagValue(make)), "TestCam");
            }
        }
        QFile::remove(target);
    }
}

// An encoder that gives up (the JPEG 2000 encoder wants 32 pixels or more
// each way for its resolution levels): the older file stays, nothing else is
// left, and the message names the file and that the picture could not be
// encoded.
TEST_F(SaveImageTest, AnEncoderThatGivesUpKeepsTheOldFile)
{
    const QString target = Path(QStringLiteral("small.jp2"));
    const QByteArray old("the earlier result");
    ASSERT_TRUE(WriteBytes(target, old));
    // 40 x 30 falls short in height only, which is enough: one side under 32 makes the encoder
    // refuse.
    std::vector<uint16_t> picture = Picture(40, 30);
    EXPECT_FALSE(m_pWindow->SaveImageFile(target, picture.data(), 100, false, 40, 30, QString(), nullptr));
    EXPECT_EQ(ReadBytes(target), old);
    EXPECT_EQ(QDir(m_Dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("small.jp2")});
    const QString error = m_pWindow->m_strLastSaveError;
    EXPECT_TRUE(error.contains(target)) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("das Bild konnte nicht kodiert werden"))) << error.toStdString();
}

TEST_F(SaveImageTest, SuccessfulWriteReplacesTheOldFile)
{
    const QString target = Path(QStringLiteral("again.png"));
    // Three bytes that are no picture. Loading the target with a width of 32 afterwards can only
    // work on the new content.
    ASSERT_TRUE(WriteBytes(target, QByteArray("old")));
    std::vector<uint16_t> picture = Picture(32, 32);
    ASSERT_TRUE(m_pWindow->SaveImageFile(target, picture.data(), 100, false, 32, 32, QString(), nullptr));
    BitmapPtr back = Load(target);
    ASSERT_TRUE(back);
    EXPECT_EQ(int(FreeImage_GetWidth(back.get())), 32);
}

namespace
{
// Holds the syncs in the order they happened, each with its path and whether it was a folder.
// RecordSync is a free function and needs a place outside the test to write to. The list has to be
// cleared before it is used.
std::vector<std::pair<QString, bool>> s_synced;
void RecordSync(const QString &path, bool folder) { s_synced.emplace_back(path, folder); }

// Sets a file's modification time an hour back, as for a file a killed run left.
void Age(const QString &path)
{
    QFile file(path);
    // Qt changes the time of a file only while it is open. A failed ASSERT leaves only this
    // helper, not the test that called it, but the failure is still recorded.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
}
} // namespace

// The result is on the disk before it takes the target's name and the name
// after it, so that a power cut leaves the old result or the new one; and
// the hidden staging a killed save left beside the target goes.
TEST_F(SaveImageTest, TheResultIsSyncedBeforeItsRenameAndStaleStagingGoes)
{
    const QString target = Path(QStringLiteral("synced.tif"));
    // The name has the form of a staging file: a leading dot, the target's full name, six
    // characters and .part. It is made an hour old below, so that it counts as left behind and not
    // as a save in progress.
    const QString stale = Path(QStringLiteral(".synced.tif.Ab12Cd.part"));
    ASSERT_TRUE(WriteBytes(stale, QByteArray("killed")));
    Age(stale);
    std::vector<uint16_t> picture = Picture(32, 32);
    s_synced.clear();
    const auto previous = StagedFile::SetSyncObserver(&RecordSync);
    const bool saved = m_pWindow->SaveImageFile(target, picture.data(), 100, false, 32, 32, QString(), nullptr);
    // The former observer goes back before the first assertion, so that a failure cannot leave
    // RecordSync installed for later tests.
    StagedFile::SetSyncObserver(previous);
    ASSERT_TRUE(saved);
    ASSERT_EQ(s_synced.size(), 2u);
    EXPECT_FALSE(s_synced[0].second);
    // At the time of the first sync the file still had its hidden staging name, so the content was
    // flushed before the rename. The second entry must then be the folder, which makes the new
    // name itself durable.
    EXPECT_TRUE(QFileInfo(s_synced[0].first).fileName().startsWith(QLatin1String(".synced.tif."))) << s_synced[0].first.toStdString();
    EXPECT_TRUE(s_synced[1].second);
    EXPECT_EQ(s_synced[1].first, QDir(m_Dir.path()).absolutePath());
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_EQ(QDir(m_Dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("synced.tif")});
}

// A save beside others (the batch's) waits for its turn before it stages
// anything: the same bytes as a save on its own, and nothing at all when
// its turn never comes.
TEST_F(SaveImageTest, ASaveThatWaitsForItsTurnStagesNothingBeforeIt)
{
    // Neither side is a multiple of 8, so the encoders also have to deal with incomplete blocks at
    // the right and bottom edges.
    const int w = 203, h = 131;
    const std::vector<uint16_t> picture = Picture(w, h);
    for (const char *ending : {".jpg", ".tif", ".png", ".tiff"}) {
        SCOPED_TRACE(ending);
        QTemporaryDir alone, beside;
        ASSERT_TRUE(alone.isValid() && beside.isValid());
        // One request serves all three writes, and only path and turn change between them. It
        // holds a bare pointer to the samples, so the picture has to outlive it. The first write
        // has no turn set and runs at once.
        OrvMainWindow::SImageFileRequest request;
        request.buffer = picture.data();
        request.width = w;
        request.height = h;
        request.path = alone.filePath(QStringLiteral("r") + QLatin1String(ending));
        QString error;
        ASSERT_TRUE(OrvMainWindow::WriteImageFile(request, &error)) << error.toStdString();

        // Starts with an entry, so that the check for an empty list fails if the turn was never
        // asked for.
        QStringList atTurn = {QStringLiteral("not asked")};
        request.path = beside.filePath(QStringLiteral("r") + QLatin1String(ending));
        // Lists the folder at the very moment of the turn. The list must be empty, which shows
        // that neither a staging file nor the result exists before the writer is let through.
        request.turn = [&] {
            atTurn = QDir(beside.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
            return true;
        };
        ASSERT_TRUE(OrvMainWindow::WriteImageFile(request, &error)) << error.toStdString();
        EXPECT_TRUE(atTurn.isEmpty()) << atTurn.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(ReadBytes(beside.filePath(QStringLiteral("r") + QLatin1String(ending))),
                  ReadBytes(alone.filePath(QStringLiteral("r") + QLatin1String(ending))));

        request.path = beside.filePath(QStringLiteral("refused") + QLatin1String(ending));
        // A turn that never comes makes the write return false, but it is not an error: the text
        // set beforehand must have been cleared, and the folder holds only the result of the write
        // before.
        request.turn = [] { return false; };
        error = QStringLiteral("untouched");
        EXPECT_FALSE(OrvMainWindow::WriteImageFile(request, &error));
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(QDir(beside.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList{QStringLiteral("r") + QLatin1String(ending)});
    }
}

TEST_F(SaveImageTest, MissingFolderWritesNothing)
{
    std::vector<uint16_t> picture = Picture(16, 16);
    // The folder in this path is never created. The save has to report an error and must not
    // create the folder in order to succeed.
    const QString target = Path(QStringLiteral("nowhere/x.png"));
    EXPECT_FALSE(m_pWindow->SaveImageFile(target, picture.data(), 100, false, 16, 16, QString(), nullptr));
    EXPECT_FALSE(m_pWindow->m_strLastSaveError.isEmpty());
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(SaveImageTest, NonAsciiAndUnusualPaths)
{
    struct Case
    {
        const char *folder;
        const char *name;
        const char *written;
    };
    // Only the last ending is rewritten: d.pn8.pn8 becomes d.pn8.png, and folder names that
    // contain .PN8 or .tif32 stay as they are. A replacement over the whole path would write to a
    // folder that does not exist.
    const Case cases[] = {
        {"Bilder äöü", "Straße.tiff", "Straße.tiff"},
        {"写真", "夜景.jpg", "夜景.jpg"},
        {"X.PN8", "b.pn8", "b.png"},
        {"a.tif32 Ordner", "c.tif32", "c.tif"},
        {"plain", "d.pn8.pn8", "d.pn8.png"},
    };
    const QString master = WriteMaster();
    QDir dir(m_Dir.path());
    std::vector<uint16_t> picture = Picture(24, 24);
    for (const Case &c : cases) {
        const QString folder = QString::fromUtf8(c.folder);
        ASSERT_TRUE(dir.mkpath(folder));
        const QString path = dir.filePath(folder + QLatin1Char('/') + QString::fromUtf8(c.name));
        // The master lives under a non-ASCII name too.
        const QString masterCopy = dir.filePath(folder + QStringLiteral("/Vorlage ü.jpg"));
        // QFile::copy refuses to overwrite, so each case needs a folder of its own.
        ASSERT_TRUE(QFile::copy(master, masterCopy));
        ASSERT_TRUE(m_pWindow->SaveImageFile(path, picture.data(), 100, false, 24, 24, masterCopy, nullptr))
            << c.name;
        const QString written = dir.filePath(folder + QLatin1Char('/') + QString::fromUtf8(c.written));
        BitmapPtr back = Load(written);
        ASSERT_TRUE(back) << c.written;
        EXPECT_EQ(int(FreeImage_GetWidth(back.get())), 24);
        // When the ending was rewritten, nothing may be left under the name that was passed in.
        EXPECT_FALSE(QString::fromUtf8(c.name) != QString::fromUtf8(c.written) && QFile::exists(path)) << c.name;
    }
}

TEST_F(SaveImageTest, UnsupportedEndingIsRefused)
{
    // Endings are matched in exact case and must come last: .TIF and .Png are refused like .bmp,
    // and a.tif.bak does not count as a TIFF. Even .jpeg is refused, only .jpg is known.
    const char *names[] = {"a.jpeg", "a.bmp", "a.TIF", "a.Png", "noending", "a.tif.bak", ""};
    std::vector<uint16_t> picture = Picture(16, 16);
    for (const char *name : names) {
        // The empty name becomes a truly empty path. Path would put the folder in front of it.
        const QString path = *name ? Path(QString::fromLatin1(name)) : QString();
        EXPECT_FALSE(m_pWindow->SaveImageFile(path, picture.data(), 100, false, 16, 16, QString(), nullptr)) << name;
        EXPECT_TRUE(m_pWindow->m_strLastSaveError.contains(QStringLiteral("nicht unterstützt"))) << name;
    }
    EXPECT_TRUE(QDir(m_Dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(SaveImageTest, MissingPictureIsRefused)
{
    struct Case
    {
        const char *name;
        bool buffer;
        int width, height;
    };
    // The buffer is a valid 16 x 16 picture in the last two cases, so the refusal there comes from
    // the size alone. Each case has to give a message and create no file.
    const Case cases[] = {{"null buffer", false, 16, 16}, {"no width", true, 0, 16}, {"negative height", true, 16, -3}};
    std::vector<uint16_t> picture = Picture(16, 16);
    for (const Case &c : cases) {
        const QString path = Path(QStringLiteral("x.png"));
        EXPECT_FALSE(m_pWindow->SaveImageFile(path, c.buffer ? picture.data() : nullptr, 100, false, c.width,
                                              c.height, QString(), nullptr))
            << c.name;
        EXPECT_FALSE(m_pWindow->m_strLastSaveError.isEmpty()) << c.name;
        EXPECT_FALSE(QFile::exists(path)) << c.name;
    }
}

TEST(SaveImageHelpers, DpiAndTags)
{
    BitmapPtr bitmap(FreeImage_Allocate(4, 4, 24));
    ASSERT_TRUE(bitmap);
    // 300 / 0.0254 = 11811.02, stored as the whole number 11811 in both directions.
    OrvMainWindow::SetFreeImageDpi(bitmap.get(), 300);
    EXPECT_EQ(FreeImage_GetDotsPerMeterX(bitmap.get()), 11811u);
    EXPECT_EQ(FreeImage_GetDotsPerMeterY(bitmap.get()), 11811u);
    OrvMainWindow::SetFreeImageDpi(nullptr, 300); // ignored
    OrvMainWindow::add_tag(FIMD_IPTC, bitmap.get(), "OriginatingProgram", "abc");
    FITAG *tag = nullptr;
    ASSERT_TRUE(FreeImage_GetMetadata(FIMD_IPTC, bitmap.get(), "OriginatingProgram", &tag) && tag);
    EXPECT_EQ(FreeImage_GetTagType(tag), FIDT_ASCII);
    // Three letters and the terminating zero. For an ASCII tag the count is the number of bytes,
    // so it equals the length; the stored zero is what lets readers take the value as a C string.
    EXPECT_EQ(FreeImage_GetTagLength(tag), 4u);
    EXPECT_EQ(FreeImage_GetTagCount(tag), 4u);
    EXPECT_STREQ(static_cast<const char *>(FreeImage_GetTagValue(tag)), "abc");
}

} // namespace
