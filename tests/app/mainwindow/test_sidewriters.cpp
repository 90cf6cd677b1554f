// The side writers through the window: exposure layers with weights as alpha,
// float bitmaps, masks and depth maps through the real save dialog, the plain
// JPEG, and printing the result to a PDF printer. Every file is read back with
// FreeImage; a failing write leaves an existing file as it was.

#include "app/frame/orvprogresswindow.h"
#include "app/operatordock/orvoperatordockwidget.h"
#include "tests/app/mainwindow/continuepresser.h"
#include "tests/support/modalwindows.h"
#include "engine/core/MP_calc_utils.h"
#include "tests/app/mainwindow/previewfixture.h"
#include "tests/support/filebytes.h"

#include <FreeImage.h>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace previewfixture;

namespace {

// Runs the main window's secondary writers on small pictures with known values, then reads the
// files back and compares them pixel by pixel. A test hands a path in its own temporary folder to
// the window, either directly or by answering a dialog, and Load turns the written file into a
// bitmap that releases itself. PostedMessages wraps a call whose error text goes to the progress
// window. The write fault and the print dialog answer are static hooks of OrvMainWindow, shared by
// the whole process, so TearDown must clear them before the next test runs.
struct SUnload
{
    // FreeImage bitmaps must go back to the library that allocated them; a plain delete would be
    // undefined. unique_ptr skips the call when it holds null.
    void operator()(FIBITMAP *bitmap) const { FreeImage_Unload(bitmap); }
};
using CLoaded = std::unique_ptr<FIBITMAP, SUnload>;

// Returns an empty pointer when the file is missing or its type is not recognised, so callers
// assert on the result before they use it.
CLoaded Load(const QString &path)
{
    // Kept in a variable because both FreeImage calls below use its bytes; the pointer from
    // constData would dangle if the array were a temporary.
    const QByteArray name = QFile::encodeName(path);
    // The type comes from the file's first bytes, not from its name, so a file with the wrong
    // content under the right ending is noticed.
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileType(name.constData(), 0);
    if (format == FIF_UNKNOWN)
        return {};
    return CLoaded(FreeImage_Load(format, name.constData(), 0));
}

// Installed through SetImageWriteFault; answering true makes the write fail, whatever the two
// names are.
bool FailEveryWrite(const QString &, const QString &) { return true; }

// Gives a dialog handler that types the path and accepts. The path is captured by value, so the
// handler stays valid after a temporary argument is gone.
std::function<void(QFileDialog &)> Choose(const QString &path)
{
    return [path](QFileDialog &dialog) {
        TestModal::TypeFileNameAndAccept(dialog, path);
    };
}

// What a writer posts to the progress window, as its log shows it: the
// writers that run off the window's thread report there only.
QString PostedMessages(const std::function<void()> &write)
{
    constexpr unsigned kSaveCategory = 4;
    // Lives outside the inner block, because its log is read after the progress thread object has
    // been destroyed.
    CContinuePresser continuePresser;
    {
        // The block fixes the order: the progress window exists before the writer posts, and it
        // has been told to quit and is destroyed before the log is read.
        OrvProgressThread progress(1, 0);
        OrvProgressThread::OpenCategory(kSaveCategory);
        write();
        progress.Quit();
    }
    return continuePresser.Log();
}

// A 4 x 2 float bitmap: red 0, 0.25, 0.5, 0.75 along a row, green 1.5, blue
// the row number.
FIBITMAP *FloatTestBitmap()
{
    FIBITMAP *bitmap = FreeImage_AllocateT(FIT_RGBF, 4, 2);
    // A failed allocation skips the loop and returns null, which the tests assert against.
    // FreeImage counts scan lines from the bottom, so blue 0 is the lower row and blue 1 the upper
    // one. The caller owns the bitmap.
    for (unsigned y = 0; bitmap && y < 2; ++y) {
        auto *line = reinterpret_cast<FIRGBF *>(FreeImage_GetScanLine(bitmap, y));
        for (unsigned x = 0; x < 4; ++x)
            line[x] = FIRGBF{0.25f * float(x), 1.5f, float(y)};
    }
    return bitmap;
}

// Adds a temporary folder and the clearing of the static hooks to the window fixture. GoogleTest
// builds a new fixture object for every test, so files from one test cannot be mistaken for
// another's.
class SideWritersTest : public PreviewWindowTest
{
protected:
    // Also covers a test that a failed ASSERT ended before its own reset. The print answers
    // capture the test's local variables by reference and must not be called once the body has
    // returned.
    void TearDown() override
    {
        OrvMainWindow::SetImageWriteFault(nullptr);
        OrvMainWindow::SetPrintDialogAnswer({});
        PreviewWindowTest::TearDown();
    }
    // Builds the name only; the file need not exist, which the checks for unwritten files depend
    // on.
    QString Path(const char *name) const { return m_Dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir m_Dir;
};

// Three pixels, one row: weight sums -5, 70000 and 1000.
TEST_F(SideWritersTest, ExposureLayersCarryTheWeightsAsAlpha)
{
    // Interleaved red, green, blue. The high and low bytes differ in most values, so the 8-bit
    // file shows whether the high byte was kept: 0x1234 must become 0x12.
    const std::vector<uint16_t> image = {0x1234, 0x5678, 0x9abc, 0xffff, 0x0101, 0x8000, 0x00ff, 0x7f00, 0x4000};
    // Added to the manual weights below, these leave the 16-bit range on both sides: 0 - 5 = -5
    // must be clamped to 0, 65535 + 4465 = 70000 to 65535, while 1000 + 0 stays 1000.
    std::vector<uint16_t> automatic = {0, 65535, 1000};
    std::vector<int16_t> manual = {-5, 4465, 0};

    // One setting of the weightAlpha argument with the alpha expected in the 8-bit and in the
    // 16-bit file.
    struct SRow
    {
        const char *name;
        int weightAlpha;
        unsigned alpha8[3];
        unsigned alpha16[3];
    };
    // With weightAlpha 0 the weights are ignored and the layer is opaque. With 1 the clamped sum
    // is the alpha, and its high byte goes into the 8-bit file: 1000 >> 8 = 3.
    const SRow rows[] = {
        {"first layer", 0, {255, 255, 255}, {65535, 65535, 65535}},
        {"later layer", 1, {0, 255, 1000 >> 8}, {0, 65535, 1000}},
    };
    for (const SRow &row : rows) {
        SCOPED_TRACE(row.name);
        const QString tif = Path("layer.tif");
        const QString tiff = Path("layer.tiff");
        // The ending picks the depth: ".tif" gives 8 bits a channel, ".tiff" 16. The second pass
        // writes over the files of the first, so its alpha values also show that an existing file
        // is replaced.
        ASSERT_TRUE(m_pWindow->ExportExposureFile(tif, const_cast<uint16_t *>(image.data()), automatic.data(),
                                                  manual.data(), 3, 1, row.weightAlpha, QString()));
        ASSERT_TRUE(m_pWindow->ExportExposureFile(tiff, const_cast<uint16_t *>(image.data()), automatic.data(),
                                                  manual.data(), 3, 1, row.weightAlpha, QString()));
        const CLoaded eight = Load(tif);
        ASSERT_TRUE(eight);
        ASSERT_EQ(FreeImage_GetImageType(eight.get()), FIT_BITMAP);
        ASSERT_EQ(FreeImage_GetBPP(eight.get()), 32u);
        const BYTE *line = FreeImage_GetScanLine(eight.get(), 0);
        for (int x = 0; x < 3; ++x) {
            // The byte order within a 32-bit pixel depends on the platform; the FI_RGBA constants
            // give the right offset, where a fixed 0, 1, 2 would not.
            EXPECT_EQ(line[x * 4 + FI_RGBA_RED], image[size_t(x) * 3] >> 8);
            EXPECT_EQ(line[x * 4 + FI_RGBA_BLUE], image[size_t(x) * 3 + 2] >> 8);
            EXPECT_EQ(line[x * 4 + FI_RGBA_ALPHA], row.alpha8[x]);
        }
        const CLoaded sixteen = Load(tiff);
        ASSERT_TRUE(sixteen);
        ASSERT_EQ(FreeImage_GetImageType(sixteen.get()), FIT_RGBA16);
        const auto *pixel = reinterpret_cast<const FIRGBA16 *>(FreeImage_GetScanLine(sixteen.get(), 0));
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(pixel[x].red, image[size_t(x) * 3]);
            EXPECT_EQ(pixel[x].green, image[size_t(x) * 3 + 1]);
            EXPECT_EQ(pixel[x].alpha, row.alpha16[x]);
        }
    }

    // An ending the layer writer does not take: nothing written, an error.
    EXPECT_FALSE(m_pWindow->ExportExposureFile(Path("layer.png"), const_cast<uint16_t *>(image.data()),
                                               automatic.data(), manual.data(), 3, 1, 1, QString()));
    EXPECT_FALSE(QFileInfo::exists(Path("layer.png")));
    // The error text must name the refused file, so the user can tell which one was not written.
    EXPECT_TRUE(m_pWindow->m_strLastSaveError.contains(QStringLiteral("layer.png")));

    // No memory for the bitmap: an error, the earlier file as it was.
    const QByteArray before = ReadBytes(Path("layer.tif"));
    {
        // Refuses allocations until the block ends. The comparison below has to read the file
        // again and therefore stands outside it.
        seriesfixtures::CRefuseAllocations refuse;
        EXPECT_FALSE(m_pWindow->ExportExposureFile(Path("layer.tif"), const_cast<uint16_t *>(image.data()),
                                                   automatic.data(), manual.data(), 3, 1, 1, QString()));
    }
    EXPECT_EQ(m_pWindow->m_strLastSaveError, QStringLiteral("Nicht genug Arbeitsspeicher zum Speichern verfügbar."));
    EXPECT_EQ(ReadBytes(Path("layer.tif")), before);
}

// Follows one path through the float writer: the changed ending, the refused type, the null bitmap
// and the failed write.
TEST_F(SideWritersTest, FloatBitmapTif32WritesAFloatTifAndAFailedWriteKeepsTheOldFile)
{
    FIBITMAP *bitmap = FloatTestBitmap();
    ASSERT_NE(bitmap, nullptr);
    // Only the ending is a type name; a folder named like one stays.
    ASSERT_TRUE(QDir(m_Dir.path()).mkdir(QStringLiteral("a.tif32")));
    // Only the last ending is rewritten: "a.tif32/x.tif32" must arrive as "a.tif32/x.tif".
    const QString path = Path("a.tif32/x.tif32");
    ASSERT_TRUE(m_pWindow->SaveImageFileFromFiBitmap(path, 4, 2, bitmap));
    // The bitmap is still the caller's.
    EXPECT_EQ(FreeImage_GetWidth(bitmap), 4u);
    const QString written = Path("a.tif32/x.tif");
    EXPECT_FALSE(QFileInfo::exists(path));
    const CLoaded loaded = Load(written);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(FreeImage_GetImageType(loaded.get()), FIT_RGBF);
    const auto *line = reinterpret_cast<const FIRGBF *>(FreeImage_GetScanLine(loaded.get(), 1));
    EXPECT_FLOAT_EQ(line[3].red, 0.75f);
    EXPECT_FLOAT_EQ(line[3].green, 1.5f);
    EXPECT_FLOAT_EQ(line[3].blue, 1.0f);

    // A type the float writer does not take writes nothing at all and says
    // which it takes.
    const QString posted = PostedMessages(
        [&] { EXPECT_FALSE(m_pWindow->SaveImageFileFromFiBitmap(Path("x.tiff"), 4, 2, bitmap)); });
    EXPECT_TRUE(posted.contains(QStringLiteral("Das Dateiformat von %1 wird hier nicht unterstützt: erlaubt sind "
                                               ".hdr, .exr, .tif32, .pfm.")
                                    .arg(Path("x.tiff"))))
        << posted.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Path("x.tiff")));
    // A null bitmap is answered with false instead of being dereferenced.
    EXPECT_FALSE(m_pWindow->SaveImageFileFromFiBitmap(Path("x.hdr"), 4, 2, nullptr));

    // A write that fails at the end leaves the file there byte for byte.
    const QByteArray before = ReadBytes(written);
    ASSERT_FALSE(before.isEmpty());
    // Changes the source pixels first. With the old values a write that got through could produce
    // the same bytes and the comparison below would not notice.
    for (unsigned x = 0; x < 4; ++x)
        reinterpret_cast<FIRGBF *>(FreeImage_GetScanLine(bitmap, 0))[x] = FIRGBF{9.0f, 9.0f, 9.0f};
    OrvMainWindow::SetImageWriteFault(&FailEveryWrite);
    EXPECT_FALSE(m_pWindow->SaveImageFileFromFiBitmap(path, 4, 2, bitmap));
    OrvMainWindow::SetImageWriteFault(nullptr);
    EXPECT_EQ(ReadBytes(written), before);
    // Counts hidden files too, so a temporary file left behind by the failed write would make it
    // two.
    EXPECT_EQ(QDir(Path("a.tif32")).entryList(QDir::Files | QDir::Hidden).size(), 1);
    // The writer leaves ownership with the caller, after success and failure alike, so the test
    // releases the bitmap itself.
    FreeImage_Unload(bitmap);
}

// The other float types, read back: Radiance's shared exponent keeps about
// eight bits of each value, OpenEXR writes halves (exact for these values),
// the portable float map the floats themselves.
TEST_F(SideWritersTest, FloatBitmapsReadBackInEveryFloatType)
{
    FIBITMAP *bitmap = FloatTestBitmap();
    ASSERT_NE(bitmap, nullptr);
    // A file name, whose ending selects the writer, the type its content must have, and the
    // largest error allowed for a channel.
    struct SRow
    {
        const char *name;
        FREE_IMAGE_FORMAT format;
        float tolerance;
    };
    // The largest channel, green 1.5, sets the shared exponent in the .hdr file: the mantissa step
    // is 2 / 256 = 0.0078, below the allowed 1.5 / 128 = 0.0117. Tolerance 0 demands exact floats
    // from the .pfm file.
    const SRow rows[] = {{"f.hdr", FIF_HDR, 1.5f / 128.0f}, {"f.exr", FIF_EXR, 1e-3f}, {"f.pfm", FIF_PFM, 0.0f}};
    for (const SRow &row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = Path(row.name);
        ASSERT_TRUE(m_pWindow->SaveImageFileFromFiBitmap(path, 4, 2, bitmap));
        EXPECT_EQ(FreeImage_GetFileType(QFile::encodeName(path).constData(), 0), row.format);
        const CLoaded loaded = Load(path);
        ASSERT_TRUE(loaded);
        ASSERT_EQ(FreeImage_GetImageType(loaded.get()), FIT_RGBF);
        ASSERT_EQ(FreeImage_GetWidth(loaded.get()), 4u);
        ASSERT_EQ(FreeImage_GetHeight(loaded.get()), 2u);
        // Both bitmaps number their scan lines from the bottom, so equal indices are the same row;
        // a writer that turned the picture over would fail on blue.
        for (unsigned y = 0; y < 2; ++y) {
            const auto *expected = reinterpret_cast<const FIRGBF *>(FreeImage_GetScanLine(bitmap, y));
            const auto *line = reinterpret_cast<const FIRGBF *>(FreeImage_GetScanLine(loaded.get(), y));
            for (unsigned x = 0; x < 4; ++x) {
                EXPECT_NEAR(line[x].red, expected[x].red, row.tolerance) << x << "," << y;
                EXPECT_NEAR(line[x].green, expected[x].green, row.tolerance) << x << "," << y;
                EXPECT_NEAR(line[x].blue, expected[x].blue, row.tolerance) << x << "," << y;
            }
        }
    }
    FreeImage_Unload(bitmap);
}

// The simple writer accepts ".jpg" but not ".jpeg", although both are usual names for the same
// format.
TEST_F(SideWritersTest, PlainJpegOnlyUnderItsEnding)
{
    std::vector<uint16_t> picture(size_t(8) * 6 * 3, 0x8000);
    ASSERT_TRUE(m_pWindow->SaveJpgImageFileSimple(Path("j.jpg"), picture.data(), 90, 8, 6));
    const CLoaded jpeg = Load(Path("j.jpg"));
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(FreeImage_GetFileType(QFile::encodeName(Path("j.jpg")).constData(), 0), FIF_JPEG);
    EXPECT_EQ(FreeImage_GetBPP(jpeg.get()), 24u);
    EXPECT_EQ(FreeImage_GetWidth(jpeg.get()), 8u);
    // 0x8000 becomes 0x80 in 8 bits. JPEG is lossy, hence the margin of 2 even for an evenly grey
    // picture.
    EXPECT_NEAR(FreeImage_GetScanLine(jpeg.get(), 2)[FI_RGBA_GREEN], 0x80, 2);
    const QString posted = PostedMessages(
        [&] { EXPECT_FALSE(m_pWindow->SaveJpgImageFileSimple(Path("j.jpeg"), picture.data(), 90, 8, 6)); });
    EXPECT_TRUE(posted.contains(
        QStringLiteral("Das Dateiformat von %1 wird hier nicht unterstützt: erlaubt sind .jpg.").arg(Path("j.jpeg"))))
        << posted.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Path("j.jpeg")));
}

// Both pictures take the route a user takes: the proposed name and title are checked while the
// dialog is answered, the file afterwards.
TEST_F(SideWritersTest, MaskAndDepthMapThroughTheSaveDialog)
{
    OpenDocument();
    // The dialogs propose this name with "_mask" or "_depthmap" added, so it needs the document
    // opened above.
    const QString base = m_pWindow->m_pExposureSeries->GetMergedFilename(30, false);
    const int w = 5, h = 3;
    std::vector<uint16_t> mask(size_t(w) * h);
    // The largest value is 14 * 4000 = 56000, which still fits 16 bits.
    for (size_t i = 0; i < mask.size(); ++i)
        mask[i] = uint16_t(i * 4000);

    // A mask saved as ".jpg" is an 8-bit JPEG.
    {
        QString filter;
        // Reads the preselected filter before the name is typed and accepted, as the dialog is not
        // available to the checks after the call.
        TestModal::CShownWindows<QFileDialog> driver([&](QFileDialog &dialog) {
            filter = dialog.selectedNameFilter();
            Choose(Path("m.jpg"))(dialog);
        }, TestModal::eFirst);
        m_pWindow->SaveGrey16BufferToImage(w, h, mask.data());
        EXPECT_EQ(driver.Shown(), 1);
        EXPECT_EQ(driver.Title(), QStringLiteral("Maske speichern"));
        EXPECT_EQ(driver.Proposed(), base + QStringLiteral("_mask"));
        EXPECT_EQ(filter, QStringLiteral("TIFF 16-Bit (*.tiff)"));
    }
    const CLoaded jpeg = Load(Path("m.jpg"));
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(FreeImage_GetFileType(QFile::encodeName(Path("m.jpg")).constData(), 0), FIF_JPEG);
    // The mask has one channel, yet the JPEG is expected with three of 8 bits.
    EXPECT_EQ(FreeImage_GetBPP(jpeg.get()), 24u);

    // The depth map's second channel, under a name typed without an ending
    // in the type shown first.
    std::vector<uint16_t> depth(size_t(w) * h * 3);
    // Channels 0 and 2 hold the constants 1 and 2, so a writer that took the wrong channel would
    // give itself away; channel 1 counts up from 1000.
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        depth[i * 3] = 1;
        depth[i * 3 + 1] = uint16_t(1000 + i);
        depth[i * 3 + 2] = 2;
    }
    CExposureSeries &series = *m_pWindow->m_pExposureSeries;
    // The series only borrows the vector's memory here. Width and height must match it, because a
    // bare pointer carries no size.
    series.m_pDepthMap = depth.data();
    series.m_iDepthMapWidth = w;
    series.m_iDepthMapHeight = h;
    {
        TestModal::CShownWindows<QFileDialog> driver(Choose(Path("d")), TestModal::eFirst);
        // The operator dock's save button.
        m_pWindow->m_pOrvOperatorDock->DepthmapSaveButton()->click();
        EXPECT_EQ(driver.Title(), QStringLiteral("Tiefenkarte speichern"));
        EXPECT_EQ(driver.Proposed(), base + QStringLiteral("_depthmap"));
    }
    // Takes the pointer back before the vector is destroyed. Keep fatal assertions out of the
    // stretch above: they would return from the test with the pointer still set.
    series.m_pDepthMap = nullptr;
    const CLoaded tiff = Load(Path("d.tiff"));
    ASSERT_TRUE(tiff);
    ASSERT_EQ(FreeImage_GetImageType(tiff.get()), FIT_RGB16);
    // Rows are stored bottom-up: scan line h - 1 is the first row.
    const auto *first = reinterpret_cast<const FIRGB16 *>(FreeImage_GetScanLine(tiff.get(), h - 1));
    // Third pixel of the first row: 1000 + 2 = 1002, repeated in all three channels to make a grey
    // picture.
    EXPECT_EQ(first[2].red, 1002);
    EXPECT_EQ(first[2].green, 1002);
    EXPECT_EQ(first[2].blue, 1002);
    // The folder chosen is remembered.
    EXPECT_EQ(m_pWindow->pathfromFolderSettings(QStringLiteral("lastDialogPath")), m_Dir.path());
}

// Prints three times with different answers: accepted, cancelled, and accepted without memory for
// the picture.
TEST_F(SideWritersTest, WideResultPrintsLandscapeToAPdfPrinter)
{
    OpenDocument();
    SelectPreset(0);
    m_pWindow->UpdateActionStates();
    int width = 0, height = 0;
    ASSERT_NE(m_pWindow->GetActualResultBuffer(&width, &height), nullptr);
    // A precondition of the test: without a result wider than high, landscape would not be
    // expected.
    ASSERT_GT(width, height);
    const QString pdf = Path("print.pdf");
    // Starts at the value that must not come out, so the check fails as well if the print answer
    // is never asked.
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    // Stands in for the print dialog: true accepts, false cancels. The orientation is read before
    // anything is set on the printer, so it is the one the program chose.
    OrvMainWindow::SetPrintDialogAnswer([&](QPrinter &printer) {
        orientation = printer.pageLayout().orientation();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    ASSERT_TRUE(m_pWindow->m_pPrintResultImageAct->isEnabled());
    m_pWindow->m_pPrintResultImageAct->trigger();
    EXPECT_EQ(orientation, QPageLayout::Landscape);
    const QByteArray bytes = ReadBytes(pdf);
    ASSERT_TRUE(bytes.startsWith("%PDF"));
    // The page is wider than high.
    const QRegularExpressionMatch box =
        QRegularExpression(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]")).match(QString::fromLatin1(bytes));
    ASSERT_TRUE(box.hasMatch());
    // The MediaBox gives the page's width and height in that order, so this checks the file itself
    // and not just the printer's setting.
    EXPECT_GT(box.captured(1).toDouble(), box.captured(2).toDouble());
    // The picture is on the page.
    EXPECT_TRUE(bytes.contains("/Image"));

    // A cancelled dialog prints nothing.
    QFile::remove(pdf);
    // The earlier file was removed first; otherwise its presence would hide whether this call
    // printed.
    OrvMainWindow::SetPrintDialogAnswer([](QPrinter &) { return false; });
    m_pWindow->printResultImage();
    EXPECT_FALSE(QFileInfo::exists(pdf));

    // Without memory for the picture: a warning, nothing printed.
    OrvMainWindow::SetPrintDialogAnswer([&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    MP_ClearBuffer();
    // Must exist before the print call, since the warning is modal and would wait for a click that
    // nobody gives.
    TestModal::CShownWindows<QMessageBox> warning([](QMessageBox &box) { box.buttons().front()->click(); }, TestModal::eFirst);
    {
        seriesfixtures::CRefuseAllocations refuse;
        m_pWindow->printResultImage();
    }
    EXPECT_EQ(warning.Shown(), 1);
    EXPECT_FALSE(QFileInfo::exists(pdf));
}

// Only a wider than high result turns the page: a square one prints on the
// printer's own orientation.
TEST_F(SideWritersTest, ASquareResultKeepsThePrintersOrientation)
{
    OpenDocument(kHeight, kHeight);
    SelectPreset(0);
    int width = 0, height = 0;
    ASSERT_NE(m_pWindow->GetActualResultBuffer(&width, &height), nullptr);
    ASSERT_EQ(width, height);
    // Taken from a fresh printer, because the default orientation can differ between machines.
    const QPageLayout::Orientation standard = QPrinter(QPrinter::ScreenResolution).pageLayout().orientation();
    const QString pdf = Path("square.pdf");
    // Starts with the opposite orientation, so the comparison can succeed only if the answer
    // function ran and read the printer.
    QPageLayout::Orientation orientation = standard == QPageLayout::Portrait ? QPageLayout::Landscape
                                                                             : QPageLayout::Portrait;
    OrvMainWindow::SetPrintDialogAnswer([&](QPrinter &printer) {
        orientation = printer.pageLayout().orientation();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    m_pWindow->printResultImage();
    EXPECT_EQ(orientation, standard);
    EXPECT_TRUE(ReadBytes(pdf).startsWith("%PDF"));
}

} // namespace
