// The main window's image-file readers and its buffer-file sets: pictures
// come out the way a viewer shows them, bad files give a clear error and
// leave the caller's buffers alone, and buffer files round-trip or are
// refused whole.

#include "helper/helper_buffers.h"
#include "app/mainwindow/orvmainwindow.h"
#include "engine/core/MP_calc_settings.h"
#include "model/rawloadsettings.h"
#include "tests/model/imagefixtures.h"

#include <FreeImage.h>

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// HOME in a temporary folder, one main window, a fixture folder, and every
// global switch a test changes put back afterwards.
class ReadTestBase : public ::testing::Test
{
protected:
    // HOME is redirected before the window is built, so whatever its constructor looks up through
    // HOME lands in the temporary folder. The three settings are copied only after construction,
    // so TearDown returns to the values in force once a window exists, not to those from before.
    void SetUp() override
    {
        ASSERT_TRUE(m_Home.isValid());
        // The flag is kept beside the value because qgetenv gives an empty array both for an unset
        // variable and for one set to nothing. TearDown needs the difference to choose between
        // setting HOME and removing it.
        m_bHadHome = qEnvironmentVariableIsSet("HOME");
        m_OldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_Home.path()));
        m_pWindow = std::make_unique<OrvMainWindow>(-1, QString(), QStringLiteral("Linux (x64 Client)"));
        m_Settings = RawLoadSettings();
        m_iCompression = MP_UI_GetBufferCompressionMode();
        m_iMultithreading = MP_UI_GetUseMultithreadingMode();
    }

    // Runs after failed tests too, so a test that stops at an ASSERT while a replacement scaler or
    // a fault hook is installed does not pass it on to the next one. The tests can therefore
    // install these process-wide hooks without guards of their own.
    void TearDown() override
    {
        OrvMainWindow::SetBitmapScaler(nullptr);
        Helper::SetBufferFileFault(nullptr);
        SetRawLoadSettings(m_Settings);
        MP_UI_SetBufferCompressionMode(m_iCompression);
        MP_UI_SetUseMultithreadingMode(m_iMultithreading);
        // The window goes while HOME still names the temporary folder, so anything its destructor
        // does through HOME stays out of the real home folder. Swapping this with the lines below
        // would lose that.
        m_pWindow.reset();
        if (m_bHadHome)
            qputenv("HOME", m_OldHome);
        else
            qunsetenv("HOME");
    }

    // The whole settings record is read, one field is changed and the record is written back, so
    // the other RAW options keep their values. The change lasts until TearDown, not just for one
    // loop pass, so a test that needs both states must set each of them.
    static void SetAutomaticRotation(bool on)
    {
        SRawLoadSettings settings = RawLoadSettings();
        settings.orientation = on;
        SetRawLoadSettings(settings);
    }

    // Members are destroyed in reverse order of declaration, so the temporary home declared here
    // outlives the window and the fixture folder below it.
    QTemporaryDir m_Home;
    bool m_bHadHome = false;
    QByteArray m_OldHome;
    std::unique_ptr<OrvMainWindow> m_pWindow;
    CFixtureFolder m_Files;
    SRawLoadSettings m_Settings;
    int m_iCompression = 0;
    int m_iMultithreading = 1;
};

class ReadImageTest : public ReadTestBase
{
};
class BufferFilesTest : public ReadTestBase
{
};

// The corner of a 24-bit picture as shown that holds the white marker block,
// or an empty text when none or several do.
QString MarkedCorner(FIBITMAP *bitmap)
{
    const int w = static_cast<int>(FreeImage_GetWidth(bitmap));
    const int h = static_cast<int>(FreeImage_GetHeight(bitmap));
    // The samples lie one pixel inside each edge. For a 60 x 40 picture they are (1, 1), (58, 1),
    // (1, 38) and (58, 38), with y counted from the top.
    const struct
    {
        const char *name;
        int x, y;
    } corners[] = {{"top-left", 1, 1}, {"top-right", w - 2, 1}, {"bottom-left", 1, h - 2}, {"bottom-right", w - 2, h - 2}};
    QString found;
    for (const auto &corner : corners) {
        const SRgb c = PixelFromTop(bitmap, corner.x, corner.y);
        // The limit of 220 instead of 255 leaves room for the small colour errors of JPEG. All
        // three channels must pass, so a corner that is only strongly red or green does not count
        // as the marker.
        if (c.r > 220 && c.g > 220 && c.b > 220) {
            // A second white corner makes the answer empty at once. A blank white picture
            // therefore matches no expected corner name instead of passing as "top-left".
            if (!found.isEmpty())
                return QString();
            found = QLatin1String(corner.name);
        }
    }
    return found;
}

// A 16-bit RGB picture of one colour.
FIBITMAP *MakeUniformRGB16(int width, int height, uint16_t r, uint16_t g, uint16_t b)
{
    // The caller owns the returned bitmap and has to unload it. A failed allocation is passed on
    // as null before any row is touched.
    FIBITMAP *bitmap = FreeImage_AllocateT(FIT_RGB16, width, height);
    if (!bitmap)
        return nullptr;
    for (int y = 0; y < height; ++y) {
        // The row address is asked for each time because FreeImage may pad its rows, so they need
        // not follow each other directly. FreeImage counts rows from the bottom, which makes no
        // difference here since every pixel has the same colour.
        auto *line = reinterpret_cast<FIRGB16 *>(FreeImage_GetScanLine(bitmap, y));
        for (int x = 0; x < width; ++x)
            line[x] = FIRGB16{r, g, b};
    }
    return bitmap;
}

// A BMP header declaring width x height 24-bit pixels, and no pixels.
QByteArray BmpHeaderOnly(int width, int height)
{
    // 54 bytes are the 14-byte file header plus the 40-byte info header. Starting from zeros means
    // that fields not written below, such as the compression method, read as 0.
    QByteArray bytes(54, '\0');
    // BMP numbers are stored lowest byte first whatever the machine's own order. A width of 20000
    // is 0x4E20 and becomes the bytes 20 4E 00 00.
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, 54);
    // The pixel data is declared to start at byte 54, which is exactly where the file ends. The
    // header is well formed, so a reader finds out only from the file's length that no pixels
    // follow.
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    // Plane count and bit depth are 16-bit fields. Writing the low byte is enough because the high
    // byte is already 0.
    bytes[26] = 1;
    bytes[28] = 24;
    return bytes;
}

// --- Orientation ----------------------------------------------------------------

TEST_F(ReadImageTest, JpegComesOutAsAViewerShowsIt)
{
    // A 60 x 40 picture with its white block stored top-left, tagged with
    // each orientation; a viewer turns 6 a quarter clockwise, 8 a quarter
    // counter-clockwise and 3 half a turn.
    struct Case
    {
        int orientation;
        int width, height;
        const char *corner;
    };
    // Orientation 6 moves a stored pixel (x, y) to (39 - y, x), so the marker sample (1, 1) lands
    // on (38, 1), the top right of a 40 x 60 picture. Orientation 8 moves it to (y, 59 - x), which
    // is (1, 58), the bottom left.
    const Case cases[] = {
        {1, 60, 40, "top-left"},
        {3, 60, 40, "bottom-right"},
        {6, 40, 60, "top-right"},
        {8, 40, 60, "bottom-left"},
    };
    // The same table is checked with the switch off and on, so a JPEG must come out upright either
    // way. The TIFF test further down expects the opposite: there the switch decides.
    for (const bool automatic : {false, true}) {
        SetAutomaticRotation(automatic);
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << " automatic " << automatic);
            const QString path = m_Files.Path(QStringLiteral("o%1.jpg").arg(c.orientation));
            ASSERT_TRUE(WriteOrientedJpeg(path, 60, 40, c.orientation));
            // The text starts out filled so that the check for an empty one proves that a
            // successful load clears it. With an empty start, a loader that never touched it would
            // pass as well.
            QString error = QStringLiteral("stale");
            FIBITMAP *bitmap = m_pWindow->LoadImageToFiBitmap(path, nullptr, &error);
            ASSERT_NE(bitmap, nullptr);
            EXPECT_TRUE(error.isEmpty());
            // The loader turned it; the rotation step must not turn it again.
            bitmap = m_pWindow->RotateFreeImageByExifOrientation(bitmap);
            // The size tells a quarter turn from none, but not 6 from 8, nor 1 from 3. The marked
            // corner separates those pairs, so both checks are needed.
            EXPECT_EQ(static_cast<int>(FreeImage_GetWidth(bitmap)), c.width);
            EXPECT_EQ(static_cast<int>(FreeImage_GetHeight(bitmap)), c.height);
            EXPECT_EQ(MarkedCorner(bitmap), QLatin1String(c.corner));
            FreeImage_Unload(bitmap);
        }
    }
}

TEST_F(ReadImageTest, ScaledReaderSeesTheTurnedPicture)
{
    struct Case
    {
        int orientation;
        int sourceWidth, sourceHeight;
        int markerX, markerY; // in a 40 x 60 target
    };
    // The reported source size is that of the turned picture, 40 x 60 for orientations 6 and 8
    // although the file stores 60 x 40. For 3 the source stays 60 x 40 and is stretched into the
    // 40 x 60 target, so its bottom-right marker moves from (58, 38) to (38, 58).
    const Case cases[] = {{6, 40, 60, 38, 1}, {8, 40, 60, 1, 58}, {3, 60, 40, 38, 58}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.orientation);
        const QString path = m_Files.Path(QStringLiteral("s%1.jpg").arg(c.orientation));
        ASSERT_TRUE(WriteOrientedJpeg(path, 60, 40, c.orientation));
        std::vector<unsigned short> rgb(40 * 60 * 3, 0);
        int sourceWidth = 0, sourceHeight = 0;
        ASSERT_EQ(m_pWindow->LoadImageToRGB48Buffer(path, 40, 60, rgb.data(), &sourceWidth, &sourceHeight),
                  OrvMainWindow::MP_SUCCESS);
        EXPECT_EQ(sourceWidth, c.sourceWidth);
        EXPECT_EQ(sourceHeight, c.sourceHeight);
        // The target is row after row with three values per pixel. The marker at (38, 1) starts at
        // (1 * 40 + 38) * 3 = 234, and its blue value is at 236. Blue is the channel to ask, since
        // red and green also grow across the unmarked part of the picture.
        const std::size_t at = (static_cast<std::size_t>(c.markerY) * 40 + c.markerX) * 3;
        EXPECT_GT(rgb[at + 2], 50000) << "the white block is not where a viewer shows it";
    }
}

TEST_F(ReadImageTest, LoaderIsASlotOfTheWindow)
{
    // The lookup goes by the signature's text, so it must match in normalized form, without spaces
    // or argument names. Changing the parameter types would still compile but break callers that
    // reach the slot by name, and indexOfSlot would then return -1.
    EXPECT_GE(m_pWindow->metaObject()->indexOfSlot("LoadImageToFiBitmap(QString,float*)"), 0);
}

TEST_F(ReadImageTest, TiffIsTurnedOnlyWithAutomaticRotation)
{
    struct Case
    {
        int orientation;
        bool automatic;
        int width, height;
        const char *corner;
    };
    // The first two rows differ only in the switch: orientation 6 stays 60 x 40 with it off and
    // becomes 40 x 60 with it on. Orientation 1 with the switch on shows that an upright picture
    // is left as it is.
    const Case cases[] = {
        {6, false, 60, 40, "top-left"},     {6, true, 40, 60, "top-right"}, {8, true, 40, 60, "bottom-left"},
        {3, true, 60, 40, "bottom-right"},  {1, true, 60, 40, "top-left"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << " automatic " << c.automatic);
        SetAutomaticRotation(c.automatic);
        BitmapPtr marked(MakeMarkedBitmap(60, 40));
        const QString path = m_Files.Path(QStringLiteral("t%1.tif").arg(c.orientation));
        ASSERT_TRUE(WriteBytes(path, MakeOrientedTiff(marked.get(), c.orientation)));
        // The loader's result goes straight into the rotation step. A failed load passes through
        // as null, as the next test requires, so the one check below covers both calls.
        FIBITMAP *bitmap = m_pWindow->RotateFreeImageByExifOrientation(m_pWindow->LoadImageToFiBitmap(path, nullptr));
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(static_cast<int>(FreeImage_GetWidth(bitmap)), c.width);
        EXPECT_EQ(static_cast<int>(FreeImage_GetHeight(bitmap)), c.height);
        EXPECT_EQ(MarkedCorner(bitmap), QLatin1String(c.corner));
        // Turned once and marked upright: a second pass changes nothing.
        FIBITMAP *again = m_pWindow->RotateFreeImageByExifOrientation(bitmap);
        // Getting the same pointer back means that no new bitmap was made, so one unload is
        // enough. If rotation did not mark its result as upright, this second pass would turn the
        // picture again.
        EXPECT_EQ(again, bitmap);
        FreeImage_Unload(again);
    }
}

TEST_F(ReadImageTest, NullBitmapIsNotRotated)
{
    SetAutomaticRotation(true);
    EXPECT_EQ(m_pWindow->RotateFreeImageByExifOrientation(nullptr), nullptr);
}

TEST_F(ReadImageTest, RawReportsItsPreviewAndReturnsTheFullDecode)
{
    // Three levels are used so that a constant answer cannot pass. They stand for 64 / 255 = 0.25,
    // 128 / 255 = 0.50 and 200 / 255 = 0.78, and the tolerance of 0.02 is about five grey levels.
    for (const int grey : {64, 128, 200}) {
        SCOPED_TRACE(grey);
        const QString path = m_Files.Path(QStringLiteral("raw%1.dng").arg(grey));
        ASSERT_TRUE(WriteBytes(path, MakeMinimalDng(64, 48, 16, 12, grey)));
        float luminance = -1.0f;
        FIBITMAP *bitmap = m_pWindow->LoadImageToFiBitmap(path, &luminance);
        ASSERT_NE(bitmap, nullptr);
        // The full decode, not the 16 x 12 preview.
        EXPECT_EQ(FreeImage_GetImageType(bitmap), FIT_RGB16);
        // The limit of 40 lies well above the preview's 16 columns but below the full 64, so the
        // check tells the two pictures apart without insisting on the exact width the decoder
        // delivers.
        EXPECT_GT(FreeImage_GetWidth(bitmap), 40u);
        EXPECT_NEAR(luminance, grey / 255.0f, 0.02f);
        FreeImage_Unload(bitmap);
    }
    // A damaged RAW file: no bitmap, no luminance.
    const QString damaged = m_Files.Path(QStringLiteral("cut.dng"));
    const QByteArray dng = MakeMinimalDng(64, 48, 16, 12, 128);
    ASSERT_TRUE(WriteBytes(damaged, dng.left(dng.size() / 3)));
    // A plausible 0.5 is put in first, so reading -1 afterwards proves that the failing load wrote
    // it. Callers can reuse one variable for several files without keeping the last file's value.
    float luminance = 0.5f;
    QString error;
    FIBITMAP *bitmap = m_pWindow->LoadImageToFiBitmap(damaged, &luminance, &error);
    EXPECT_EQ(bitmap, nullptr);
    if (bitmap)
        FreeImage_Unload(bitmap);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FLOAT_EQ(luminance, -1.0f);
}

// --- Bad files ------------------------------------------------------------------

TEST_F(ReadImageTest, BadFilesGiveAClearErrorAndNoBitmap)
{
    const QString jpeg = m_Files.Path(QStringLiteral("whole.jpg"));
    ASSERT_TRUE(WriteOrientedJpeg(jpeg, 64, 48, 1));
    const QByteArray whole = ReadBytes(jpeg);
    // Guards the truncated case below: half of a file this long still holds a real beginning of a
    // JPEG, so the reader has to notice the missing rest and not merely an absent header.
    ASSERT_GT(whole.size(), 200);

    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    // The huge pictures declare far more than they contain. 20000 x 20000 pixels take
    // 1,200,000,000 bytes at 24 bits, and 2,400,000,000 at 48 bits, which no longer fits a signed
    // 32-bit count. Each of these files is under 100 bytes long, so a declared size alone must not
    // lead to a bitmap.
    const Case cases[] = {
        {"truncated.jpg", whole.left(whole.size() / 2)},
        {"text.jpg", QByteArray("this is a letter, not a picture\n")},
        {"empty.png", QByteArray()},
        {"huge.bmp", BmpHeaderOnly(20000, 20000)},
        {"huge.ppm", QByteArray("P6\n20000 20000\n255\n")},
        {"huge16.ppm", QByteArray("P6\n20000 20000\n65535\n") + QByteArray(64, '\x7f')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = m_Files.Path(QLatin1String(c.name));
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        float luminance = 0.5f;
        QString error;
        FIBITMAP *bitmap = m_pWindow->LoadImageToFiBitmap(path, &luminance, &error);
        EXPECT_EQ(bitmap, nullptr);
        if (bitmap)
            FreeImage_Unload(bitmap);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FLOAT_EQ(luminance, -1.0f);

        // The scaled readers refuse the same files and leave the target alone.
        std::vector<unsigned short> rgb(4 * 4 * 3, 0xABCD);
        // The source size is an output only on success. The start value of -5 is one no picture
        // can have, so the checks below notice any write, even a zero.
        int sourceWidth = -5, sourceHeight = -5;
        // A file that cannot be read gives the same code as a failed scaling, whatever the actual
        // reason. Only the text from LoadImageToFiBitmap tells more.
        EXPECT_EQ(m_pWindow->LoadImageToRGB48Buffer(path, 4, 4, rgb.data(), &sourceWidth, &sourceHeight),
                  OrvMainWindow::MP_OUTOFMEMORY);
        EXPECT_TRUE(std::all_of(rgb.begin(), rgb.end(), [](unsigned short v) { return v == 0xABCD; }));
        EXPECT_EQ(sourceWidth, -5);
        EXPECT_EQ(sourceHeight, -5);
        std::vector<unsigned short> grey(4 * 4, 0xABCD);
        EXPECT_EQ(m_pWindow->LoadImageToGrey16Buffer(path, 4, 4, grey.data()), OrvMainWindow::MP_OUTOFMEMORY);
        EXPECT_TRUE(std::all_of(grey.begin(), grey.end(), [](unsigned short v) { return v == 0xABCD; }));
    }
}

TEST_F(ReadImageTest, MissingFilesAndFoldersGiveNoBitmap)
{
    // A folder with a picture's ending passes any check that looks at the name or asks only
    // whether the path exists. The name without an ending is never created either, so it tests a
    // missing file whose format cannot be guessed.
    ASSERT_TRUE(QDir(m_Files.Path(QString())).mkpath(QStringLiteral("folder.jpg")));
    for (const QString &name : {QStringLiteral("missing.jpg"), QStringLiteral("folder.jpg"), QStringLiteral("noext")}) {
        SCOPED_TRACE(name.toStdString());
        float luminance = 0.5f;
        QString error;
        EXPECT_EQ(m_pWindow->LoadImageToFiBitmap(m_Files.Path(name), &luminance, &error), nullptr);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FLOAT_EQ(luminance, -1.0f);
    }
}

TEST_F(ReadImageTest, ContentWinsAndAKnownNameIsEnough)
{
    // A PNG named .jpg loads by its content; a non-RAW file measures no
    // preview luminance.
    const QString path = m_Files.Path(QStringLiteral("really_a_png.jpg"));
    ASSERT_TRUE(WritePicture(path, FIF_PNG, FIT_BITMAP, 30, 20));
    float luminance = 0.5f;
    FIBITMAP *bitmap = m_pWindow->LoadImageToFiBitmap(path, &luminance);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(FreeImage_GetWidth(bitmap), 30u);
    EXPECT_EQ(MarkedCorner(bitmap), QLatin1String("top-left"));
    // The value -1 goes with a good bitmap here and with a null one in the bad-file tests. It
    // means that no preview was measured, so success has to be judged by the bitmap.
    EXPECT_FLOAT_EQ(luminance, -1.0f);
    FreeImage_Unload(bitmap);
}

TEST_F(ReadImageTest, NonAsciiPathsAreReadUnderTheirOwnName)
{
    // The names mix umlauts, a space and letters outside Latin-1, so no single 8-bit Western
    // encoding could carry them all. Each also uses another file format, since each format has its
    // own reading code.
    const QString names[] = {QStringLiteral("Bild_äöü.png"), QStringLiteral("Straße ß.tif"),
                             QStringLiteral("写真_é.jpg")};
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = m_Files.Path(name);
        const int format = name.endsWith(QLatin1String(".png"))   ? FIF_PNG
                           : name.endsWith(QLatin1String(".tif")) ? FIF_TIFF
                                                                  : FIF_JPEG;
        ASSERT_TRUE(WritePicture(path, format, FIT_BITMAP, 24, 16));
        FIBITMAP *bitmap = m_pWindow->LoadImageToFiBitmap(path, nullptr);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(FreeImage_GetWidth(bitmap), 24u);
        EXPECT_EQ(FreeImage_GetHeight(bitmap), 16u);
        FreeImage_Unload(bitmap);

        // The target is half of 24 x 16 in both directions, so this read includes a scaling step.
        // The reported size must still be that of the file and not 12 x 8.
        std::vector<unsigned short> rgb(12 * 8 * 3, 0);
        int sourceWidth = 0, sourceHeight = 0;
        EXPECT_EQ(m_pWindow->LoadImageToRGB48Buffer(path, 12, 8, rgb.data(), &sourceWidth, &sourceHeight),
                  OrvMainWindow::MP_SUCCESS);
        EXPECT_EQ(sourceWidth, 24);
        EXPECT_EQ(sourceHeight, 16);
    }
    // Nothing was read or written under a name with the letters replaced.
    EXPECT_TRUE(QDir(m_Files.Path(QString())).entryList(QDir::Files).filter(QStringLiteral("?")).isEmpty());
}

// --- Scaled readers -------------------------------------------------------------

TEST_F(ReadImageTest, ScaledReadersCheckTheirArgumentsFirst)
{
    const QString path = m_Files.Path(QStringLiteral("p.png"));
    ASSERT_TRUE(WritePicture(path, FIF_PNG, FIT_BITMAP, 8, 8));
    // Sized for the largest target really written, 8 x 8 pixels with three values each. The grey
    // reader uses only the first 64 values.
    unsigned short target[64 * 3] = {};
    struct Case
    {
        const char *what;
        bool withTarget;
        int width, height;
        QString path;
        int expected;
    };
    // Rows with several wrong arguments fix the order of the checks: target first, then size, then
    // path. The first row is wrong in all three and must report the null target, the third has no
    // width and no path and must report the size. Callers can thus rely on which code they get.
    const Case cases[] = {
        {"null target before everything", false, 0, 0, QString(), OrvMainWindow::MP_ZEROPOINTER},
        {"null target", false, 8, 8, path, OrvMainWindow::MP_ZEROPOINTER},
        {"width 0 before the path", true, 0, 8, QString(), OrvMainWindow::MP_NORESOLUTION},
        {"negative height", true, 8, -1, path, OrvMainWindow::MP_NORESOLUTION},
        {"empty path", true, 8, 8, QString(), OrvMainWindow::MP_NOPATH},
        {"target beyond any series", true, 30000, 30000, path, OrvMainWindow::MP_OUTOFMEMORY},
        {"good", true, 8, 8, path, OrvMainWindow::MP_SUCCESS},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        unsigned short *t = c.withTarget ? target : nullptr;
        // The pointers for the source size are left out here, so the reader has to work without
        // them.
        EXPECT_EQ(m_pWindow->LoadImageToRGB48Buffer(c.path, c.width, c.height, t), c.expected);
        EXPECT_EQ(m_pWindow->LoadImageToGrey16Buffer(c.path, c.width, c.height, t), c.expected);
    }
}

TEST_F(ReadImageTest, RGB48TargetHoldsThePictureTopRowFirst)
{
    const QString path = m_Files.Path(QStringLiteral("marked16.tif"));
    ASSERT_TRUE(WritePicture(path, FIF_TIFF, FIT_RGB16, 40, 30));
    std::vector<unsigned short> rgb(40 * 30 * 3, 0);
    int sourceWidth = 0, sourceHeight = 0;
    ASSERT_EQ(m_pWindow->LoadImageToRGB48Buffer(path, 40, 30, rgb.data(), &sourceWidth, &sourceHeight),
              OrvMainWindow::MP_SUCCESS);
    EXPECT_EQ(sourceWidth, 40);
    EXPECT_EQ(sourceHeight, 30);
    // Turns a position counted from the top into an index. For example at(38, 28, 2) is (28 * 40 +
    // 38) * 3 + 2 = 3476, close to the end of the 3600 values.
    auto at = [&](int x, int y, int c) { return rgb[(static_cast<std::size_t>(y) * 40 + x) * 3 + c]; };
    // The white block top-left; red grows to the right, green downwards.
    EXPECT_GT(at(1, 1, 0), 60000);
    EXPECT_GT(at(1, 1, 2), 60000);
    // FreeImage keeps the bottom row first, so the reader has to reverse the rows. Without that
    // the marker would appear at the bottom left, and green would shrink downwards, which the last
    // line of this test catches.
    EXPECT_LT(at(38, 28, 2), 2000);
    EXPECT_GT(at(38, 15, 0), 60000);
    EXPECT_GT(at(20, 28, 1), 60000);
    EXPECT_LT(at(20, 8, 1), at(20, 28, 1));
}

TEST_F(ReadImageTest, AnotherAspectRatioStretchesThePicture)
{
    const QString path = m_Files.Path(QStringLiteral("wide.png"));
    ASSERT_TRUE(WritePicture(path, FIF_PNG, FIT_BITMAP, 80, 20));
    struct Case
    {
        int width, height;
    };
    // The 80 x 20 picture is squeezed and stretched at once, shrunk to a square, widened to double
    // and reduced to a single pixel. None of these targets has the source's 4 : 1 ratio, so a
    // reader that kept the ratio would leave part of the target unfilled.
    for (const Case c : {Case{20, 80}, Case{10, 10}, Case{160, 20}, Case{1, 1}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        // One spare pixel follows the target, 300 + 3 values for 10 x 10. Its last value must
        // still be 0x1234 after the read.
        std::vector<unsigned short> rgb(static_cast<std::size_t>(c.width) * c.height * 3 + 3, 0x1234);
        int sourceWidth = 0, sourceHeight = 0;
        ASSERT_EQ(m_pWindow->LoadImageToRGB48Buffer(path, c.width, c.height, rgb.data(), &sourceWidth, &sourceHeight),
                  OrvMainWindow::MP_SUCCESS);
        EXPECT_EQ(sourceWidth, 80);
        EXPECT_EQ(sourceHeight, 20);
        // Exactly the target is written, nothing after it.
        EXPECT_EQ(rgb[rgb.size() - 1], 0x1234);
        // The comparison needs a third column. For 1 x 1 the vector has six values, and (0 + 2) *
        // 3 = 6 would already lie past its end.
        if (c.width > 4 && c.height > 4) {
            // Red still grows from left to right across the whole target.
            const std::size_t row = static_cast<std::size_t>(c.height / 2) * c.width;
            EXPECT_LT(rgb[(row + 2) * 3], rgb[(row + c.width - 1) * 3]);
        }
    }
}

TEST_F(ReadImageTest, GreyIsTheTruncatedMeanOfTheChannels)
{
    struct Case
    {
        uint16_t r, g, b;
        uint16_t grey;
    };
    // The first row adds up to 196604, and a third of that is 65534.67, so 65534 is expected where
    // rounding would give 65535. The second row, 2 / 3, must give 0 and not 1. The sums exceed
    // 65535, so they have to be formed in a wider type than the channels.
    const Case cases[] = {
        {65535, 65535, 65534, 65534}, {1, 1, 0, 0}, {3, 6, 9, 6}, {0, 0, 0, 0}, {65535, 65535, 65535, 65535},
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
        const QString path = m_Files.Path(QStringLiteral("uniform%1.tif").arg(index++));
        BitmapPtr uniform(MakeUniformRGB16(6, 6, c.r, c.g, c.b));
        ASSERT_TRUE(SaveFixture(uniform.get(), FIF_TIFF, path));
        // The target has the picture's own 6 x 6 size and the picture has one colour, so neither
        // scaling nor row order can change a value. What is compared is the averaging alone.
        std::vector<unsigned short> grey(6 * 6, 0xABCD);
        ASSERT_EQ(m_pWindow->LoadImageToGrey16Buffer(path, 6, 6, grey.data()), OrvMainWindow::MP_SUCCESS);
        for (unsigned short v : grey)
            EXPECT_EQ(v, c.grey);
    }
}

FIBITMAP *FailingScaler(FIBITMAP *, int, int)
{
    return nullptr;
}

// Gives a valid bitmap that is one column too wide, 9 x 8 when 8 x 8 was asked for. The reader has
// to compare the size with its request and not only look for null.
FIBITMAP *WrongSizeScaler(FIBITMAP *bitmap, int width, int height)
{
    return FreeImage_Rescale(bitmap, width + 1, height, FILTER_BOX);
}

// The size is right, but each pixel is a pair of doubles and no colour. The reader has to check
// the pixel type before it converts rows, or it would read these numbers as channels.
FIBITMAP *ComplexScaler(FIBITMAP *, int width, int height)
{
    return FreeImage_AllocateT(FIT_COMPLEX, width, height);
}

TEST_F(ReadImageTest, FailedScalingLeavesTheTargetUntouched)
{
    const QString path = m_Files.Path(QStringLiteral("s.png"));
    ASSERT_TRUE(WritePicture(path, FIF_PNG, FIT_BITMAP, 16, 16));
    const struct
    {
        const char *what;
        OrvMainWindow::BitmapScaler scaler;
    } cases[] = {{"no bitmap", FailingScaler}, {"wrong size", WrongSizeScaler}, {"unknown pixels", ComplexScaler}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        OrvMainWindow::SetBitmapScaler(c.scaler);
        std::vector<unsigned short> rgb(8 * 8 * 3, 0xABCD);
        EXPECT_EQ(m_pWindow->LoadImageToRGB48Buffer(path, 8, 8, rgb.data()), OrvMainWindow::MP_OUTOFMEMORY);
        EXPECT_TRUE(std::all_of(rgb.begin(), rgb.end(), [](unsigned short v) { return v == 0xABCD; }));
        std::vector<unsigned short> grey(8 * 8, 0xABCD);
        EXPECT_EQ(m_pWindow->LoadImageToGrey16Buffer(path, 8, 8, grey.data()), OrvMainWindow::MP_OUTOFMEMORY);
        EXPECT_TRUE(std::all_of(grey.begin(), grey.end(), [](unsigned short v) { return v == 0xABCD; }));
    }
    // Passing null brings the regular scaling back. The successful read that follows shows that
    // the refusals above came from the scalers and not from the file.
    OrvMainWindow::SetBitmapScaler(nullptr);
    std::vector<unsigned short> rgb(8 * 8 * 3, 0xABCD);
    EXPECT_EQ(m_pWindow->LoadImageToRGB48Buffer(path, 8, 8, rgb.data()), OrvMainWindow::MP_SUCCESS);
}

// --- Buffer files ---------------------------------------------------------------

// Three buffers of different shapes plus one empty entry, as five lists.
struct SBufferSet
{
    // All sets built on one folder use the same four file names, so a later set in the same test
    // overwrites or reads the files of an earlier one. The ü in the names takes the buffer files
    // through non-ASCII paths as well.
    explicit SBufferSet(const CFixtureFolder &folder)
    {
        // Each row is width, height and bytes per pixel, which gives buffers of 210, 78, 16 and
        // 324 bytes. As all sizes differ, mixed-up entries show.
        const int shapes[][3] = {{7, 5, 6}, {13, 3, 2}, {4, 4, 1}, {9, 9, 4}};
        for (int i = 0; i < 4; ++i) {
            paths.push_back(folder.Path(QStringLiteral("buffer_ü%1.dat").arg(i)));
            widths.push_back(shapes[i][0]);
            heights.push_back(shapes[i][1]);
            bpp.push_back(shapes[i][2]);
            data.emplace_back(static_cast<std::size_t>(shapes[i][0] * shapes[i][1] * shapes[i][2]));
            // 37 is odd, so the pattern runs through all 256 values before it repeats, and shifted
            // data does not match. The term i * 11 makes the buffers start at 0, 11, 22 and 33, so
            // swapped buffers do not match either.
            for (std::size_t b = 0; b < data.back().size(); ++b)
                data.back()[b] = static_cast<unsigned char>((b * 37 + i * 11) & 0xFF);
        }
        // The pointers lead into the vectors above, so the bytes may be overwritten but the
        // vectors must not be resized afterwards. A copy of the whole set would still point at the
        // first set's bytes.
        for (auto &bytes : data)
            pointers.push_back(bytes.data());
        // Only the pointer is cleared. The 16 bytes stay in the data list, so a test can check
        // that nobody wrote to them.
        pointers[2] = nullptr; // skipped by save and load
    }

    void Fill(unsigned char value)
    {
        for (auto &bytes : data)
            std::fill(bytes.begin(), bytes.end(), value);
    }

    int Save(OrvMainWindow &window) const
    {
        return window.MT_SaveDataBuffer(4, paths.data(), pointers.data(), widths.data(), heights.data(), bpp.data());
    }
    // The method is const because the lists stay as they are, yet it does change the bytes in
    // data, which are reached through the stored pointers.
    int Load(OrvMainWindow &window) const
    {
        return window.MT_LoadDataBuffer(4, paths.data(), pointers.data(), widths.data(), heights.data(), bpp.data());
    }

    std::vector<QString> paths;
    std::vector<int> widths, heights, bpp;
    std::vector<std::vector<unsigned char>> data;
    std::vector<unsigned char *> pointers;
};

TEST_F(BufferFilesTest, RoundTripInEveryMode)
{
    struct Case
    {
        int compression;
        int multithreading;
    };
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{0, 0}, Case{1, 0}}) {
        SCOPED_TRACE(testing::Message() << "compression " << c.compression << " threads " << c.multithreading);
        MP_UI_SetBufferCompressionMode(c.compression);
        MP_UI_SetUseMultithreadingMode(c.multithreading);
        SBufferSet set(m_Files);
        // A deep copy, taken before Fill wipes the buffers. Without the wipe a load that did
        // nothing would pass, since the buffers would still hold what was saved.
        const std::vector<std::vector<unsigned char>> original = set.data;
        ASSERT_EQ(set.Save(*m_pWindow), 0);
        EXPECT_FALSE(QFileInfo::exists(set.paths[2]));
        set.Fill(0);
        ASSERT_EQ(set.Load(*m_pWindow), 0);
        EXPECT_EQ(set.data[0], original[0]);
        EXPECT_EQ(set.data[1], original[1]);
        EXPECT_EQ(set.data[3], original[3]);
        // The skipped entry was not touched.
        EXPECT_TRUE(std::all_of(set.data[2].begin(), set.data[2].end(), [](unsigned char v) { return v == 0; }));
        if (c.compression == 0) {
            // 210 bytes, the size of the buffer itself: an uncompressed file has no header or
            // trailer. Its length is therefore enough to notice a missing or an extra byte, as the
            // next test demands.
            EXPECT_EQ(ReadBytes(set.paths[0]).size(), 7 * 5 * 6);
        }
    }
}

TEST_F(BufferFilesTest, DamagedFilesAreRefusedAndNoBufferIsTouched)
{
    struct Case
    {
        const char *what;
        int compression;
        int damage; // 0 cut in half, 1 one byte short, 2 one byte too many, 3 removed
    };
    const Case cases[] = {
        {"raw, half", 0, 0},        {"raw, one byte short", 0, 1}, {"raw, one byte more", 0, 2},
        {"raw, missing", 0, 3},     {"compressed, half", 1, 0},    {"compressed, one byte short", 1, 1},
        {"compressed, missing", 1, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MP_UI_SetBufferCompressionMode(c.compression);
        SBufferSet set(m_Files);
        // Every case saves afresh, which also replaces the file damaged by the case before.
        ASSERT_EQ(set.Save(*m_pWindow), 0);
        // The damaged file is the second one, with intact files before and after it. A loader that
        // filled the caller's buffers one by one would already have changed the first when it met
        // the damage, so all files have to be read and checked before any buffer is written.
        const QString victim = set.paths[1];
        const QByteArray bytes = ReadBytes(victim);
        switch (c.damage) {
        case 0:
            ASSERT_TRUE(WriteBytes(victim, bytes.left(bytes.size() / 2)));
            break;
        case 1:
            ASSERT_TRUE(WriteBytes(victim, bytes.left(bytes.size() - 1)));
            break;
        case 2:
            ASSERT_TRUE(WriteBytes(victim, bytes + QByteArray(1, 'x')));
            break;
        default:
            ASSERT_TRUE(QFile::remove(victim));
        }
        set.Fill(0x5A);
        EXPECT_EQ(set.Load(*m_pWindow), 1);
        for (const auto &buffer : set.data)
            EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](unsigned char v) { return v == 0x5A; }));
    }
}

// A hook that returns true makes the step it was asked about fail. This one breaks the writing of
// the data, the next lets the data be written and breaks the step that puts the file in place.
bool FailEveryWrite(Helper::EBufferFileStep step, const QString &)
{
    return step == Helper::EBufferFileStep::eWRITE;
}

bool FailCommit(Helper::EBufferFileStep step, const QString &)
{
    return step == Helper::EBufferFileStep::eCOMMIT;
}

TEST_F(BufferFilesTest, FailedSaveReportsOneAndKeepsThePreviousFiles)
{
    const struct
    {
        const char *what;
        Helper::BufferFileFault fault;
    } cases[] = {{"short write", FailEveryWrite}, {"failed rename", FailCommit}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SBufferSet set(m_Files);
        ASSERT_EQ(set.Save(*m_pWindow), 0);
        const QByteArray before0 = ReadBytes(set.paths[0]);
        const QByteArray before3 = ReadBytes(set.paths[3]);
        // The buffers now differ from what the files hold. Had the failed save replaced a file,
        // its bytes would be 0x77 and the comparisons below would fail.
        set.Fill(0x77);
        Helper::SetBufferFileFault(c.fault);
        EXPECT_EQ(set.Save(*m_pWindow), 1);
        // Taken out again at once, because the next case begins with a save that has to succeed.
        Helper::SetBufferFileFault(nullptr);
        EXPECT_EQ(ReadBytes(set.paths[0]), before0);
        EXPECT_EQ(ReadBytes(set.paths[3]), before3);
        // No temporary file stays behind.
        const QStringList left = QDir(m_Files.Path(QString())).entryList({QStringLiteral("*.part"), QStringLiteral("*.old")});
        EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(BufferFilesTest, MissingFolderFailsTheWholeSave)
{
    SBufferSet set(m_Files);
    // The bad path is the last entry, so the valid ones come before it. The first file must not
    // exist afterwards either, which means that a save either puts all files in place or none.
    set.paths[3] = m_Files.Path(QStringLiteral("no such folder/buffer.dat"));
    EXPECT_EQ(set.Save(*m_pWindow), 1);
    EXPECT_FALSE(QFileInfo::exists(set.paths[0]));
    EXPECT_FALSE(QFileInfo::exists(set.paths[3]));
}

TEST_F(BufferFilesTest, MissingListsAndEmptySets)
{
    SBufferSet set(m_Files);
    const QString *paths = set.paths.data();
    unsigned char *const *buffers = set.pointers.data();
    const int *w = set.widths.data();
    const int *h = set.heights.data();
    const int *b = set.bpp.data();
    struct Case
    {
        const char *what;
        int count;
        const QString *paths;
        unsigned char *const *buffers;
        const int *w, *h, *b;
        int expected;
    };
    // Each of the first five rows takes away just one list, so every list must be checked by
    // itself. A count of 0 is no error and answers 0, the same as a completed save.
    const Case cases[] = {
        {"no paths", 4, nullptr, buffers, w, h, b, OrvMainWindow::MP_ZEROPOINTER},
        {"no buffers", 4, paths, nullptr, w, h, b, OrvMainWindow::MP_ZEROPOINTER},
        {"no widths", 4, paths, buffers, nullptr, h, b, OrvMainWindow::MP_ZEROPOINTER},
        {"no heights", 4, paths, buffers, w, nullptr, b, OrvMainWindow::MP_ZEROPOINTER},
        {"no depths", 4, paths, buffers, w, h, nullptr, OrvMainWindow::MP_ZEROPOINTER},
        {"no entries", 0, paths, buffers, w, h, b, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(m_pWindow->MT_SaveDataBuffer(c.count, c.paths, c.buffers, c.w, c.h, c.b), c.expected);
        EXPECT_EQ(m_pWindow->MT_LoadDataBuffer(c.count, c.paths, c.buffers, c.w, c.h, c.b), c.expected);
    }
    // Only empty entries: nothing runs, nothing is written.
    std::vector<unsigned char *> none(4, nullptr);
    EXPECT_EQ(m_pWindow->MT_SaveDataBuffer(4, paths, none.data(), w, h, b), 0);
    EXPECT_EQ(m_pWindow->MT_LoadDataBuffer(4, paths, none.data(), w, h, b), 0);
    for (const QString &path : set.paths)
        EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(BufferFilesTest, EntriesOfNoSizeOrOneFileTwiceAreRefused)
{
    SBufferSet set(m_Files);
    // The entry still has a buffer, and that makes it an error. Only a null pointer marks an entry
    // to be skipped, a width of 0 does not.
    set.widths[0] = 0;
    EXPECT_EQ(set.Save(*m_pWindow), 1);
    SBufferSet twice(m_Files);
    twice.paths[3] = twice.paths[0];
    EXPECT_EQ(twice.Save(*m_pWindow), 1);
    // The second entry is sound, yet it must not be written. Both sets use the same file names, so
    // this also covers the save with the zero width above.
    EXPECT_FALSE(QFileInfo::exists(twice.paths[1]));
}

} // namespace
