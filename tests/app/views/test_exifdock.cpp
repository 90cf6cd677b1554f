// The EXIF dock: categories shown and sized by the exposure's record, the
// default categories of a new project, the web-map button, and metadata
// that carries markup or links.

#include "app/frame/orvcollapsible.h"
#include "app/views/orvexifdockwidget.h"
#include "model/exposure.h"
#include "tests/model/imagefixtures.h"

#include <FreeImage.h>

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QTextBrowser>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Receives the addresses that QDesktopServices hands to a URL handler. Qt calls the handler as a
// named slot through the meta-object, so this needs Q_OBJECT and the moc include at the end of the
// file.
class CUrlRecorder : public QObject
{
    Q_OBJECT

public:
    QStringList m_Opened;

public slots:
    void Open(const QUrl &url) { m_Opened.push_back(url.toString()); }
};

// Catches every address the dock hands to the desktop while it lives.
class CUrlCatcher
{
public:
    // The slot is found by the string "Open" at run time. Renaming the slot without changing the
    // string still compiles, but then nothing is recorded.
    CUrlCatcher()
    {
        for (const char *scheme : kSchemes)
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_Recorder, "Open");
    }
    // The handlers go before m_Recorder is destroyed, so Qt never calls a dead receiver. Handlers
    // are global per scheme: of two catchers alive at once, the first to die would also unhook the
    // other, so keep their lifetimes apart.
    ~CUrlCatcher()
    {
        for (const char *scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QStringList Opened() const { return m_Recorder.m_Opened; }

private:
    // An address with a scheme missing from this list goes to the real desktop and is not
    // recorded.
    static constexpr const char *kSchemes[] = {"https", "http", "file", "mailto"};
    CUrlRecorder m_Recorder;
};

// Returns void because ASSERT_NE needs it. A failed assertion leaves only this helper, and the
// calling test runs on without the tag.
void AddTextTag(FIBITMAP *bitmap, int model, const char *key, const char *text)
{
    FITAG *tag = FreeImage_CreateTag();
    ASSERT_NE(tag, nullptr);
    // Counts the terminating NUL, so "200" has length 4.
    const auto length = static_cast<DWORD>(std::strlen(text) + 1);
    FreeImage_SetTagKey(tag, key);
    FreeImage_SetTagType(tag, FIDT_ASCII);
    // Type, count and length must be set before the value, because FreeImage_SetTagValue checks
    // them against each other and copies that many bytes.
    FreeImage_SetTagCount(tag, length);
    FreeImage_SetTagLength(tag, length);
    FreeImage_SetTagValue(tag, text);
    FreeImage_SetMetadata(static_cast<FREE_IMAGE_MDMODEL>(model), bitmap, key, tag);
    // FreeImage_SetMetadata stores a copy in the bitmap, so the tag made here must still be
    // deleted.
    FreeImage_DeleteTag(tag);
}

// The pointers are not owned. The tables here fill them with string literals, which outlive every
// test.
struct STag
{
    int model;
    const char *key;
    const char *text;
};

// An exposure whose record the exposure's own builder made from the tags,
// as from a file: three main rows, five advanced, four GPS.
std::unique_ptr<CExposure> ExposureWithTags(const std::vector<STag> &tags)
{
    // The pixels don't matter; the bitmap only carries the tags into ParseExif and is released on
    // return.
    BitmapPtr bitmap(FreeImage_Allocate(2, 2, 24));
    for (const STag &t : tags)
        AddTextTag(bitmap.get(), t.model, t.key, t.text);
    auto exposure = std::make_unique<CExposure>();
    // Only the last part of the path is checked, as part of the dock's title.
    exposure->SetFilePath(QStringLiteral("/nirgends/bild.jpg"));
    exposure->ParseExif(bitmap.get());
    // Marks the record as loaded, since it came from the bitmap and not from the path above.
    exposure->m_bExifLoaded = true;
    return exposure;
}

// The number of rows per model feeds the expected heights, and MarkupOfTheFileShowsAsWritten
// replaces entry 0, so "Make" must stay first and a new row changes the sizes in several tests.
const std::vector<STag> kCameraTags = {
    {FIMD_EXIF_MAIN, "Make", "Acme"},
    {FIMD_EXIF_MAIN, "Model", "Box 1"},
    {FIMD_EXIF_MAIN, "Software", "Firmware 2"},
    {FIMD_EXIF_EXIF, "DateTimeOriginal", "2012:01:01 00:00:00"},
    {FIMD_EXIF_EXIF, "ISOSpeedRatings", "200"},
    {FIMD_EXIF_EXIF, "FNumber", "8"},
    {FIMD_EXIF_EXIF, "FocalLength", "50"},
    {FIMD_EXIF_EXIF, "LensModel", "Normal"},
    {FIMD_EXIF_GPS, "GPSLatitudeRef", "N"},
    {FIMD_EXIF_GPS, "GPSLatitude", "12:30:0.00"},
    {FIMD_EXIF_GPS, "GPSLongitudeRef", "W"},
    {FIMD_EXIF_GPS, "GPSLongitude", "-3:-15:0.00"},
};

// Size of the content inside the scroll area, not of the visible viewport. The cast is unchecked
// and relies on the dock's widget being a QScrollArea.
QSize InnerSize(const OrvExifDockwidget &dock)
{
    return static_cast<QScrollArea *>(dock.widget())->widget()->size();
}

TEST(ExifDock, CategoriesFollowTheRecordAndAreSizedByTheirRows)
{
    // Declared before the dock so that it is destroyed after it; the dock keeps a pointer to the
    // record.
    std::unique_ptr<CExposure> exposure = ExposureWithTags(kCameraTags);
    OrvExifDockwidget dock(QStringLiteral("Exif-Informationen"));
    dock.show();
    dock.UpdateExif(exposure.get());
    EXPECT_EQ(dock.windowTitle(), QStringLiteral("Exif-Informationen: bild.jpg"));

    struct SCase
    {
        int category;
        bool shown;
        QSize size; // of a shown category
    };
    // An opened category is 17 per row plus 67 high: three rows give 118, five give 152. A
    // collapsed one is 50 whatever its rows, and one without rows is hidden.
    const SCase cases[] = {
        {0, true, {580, 17 * 3 + 67}}, // opened
        {1, true, {580, 17 * 5 + 67}}, // opened
        {2, true, {580, 50}},          // collapsed
        {3, false, {}},
        {4, false, {}},
        {5, false, {}},
        {6, false, {}},
        {7, false, {}},
    };
    for (const SCase &c : cases) {
        const OrvCollapsible *category = dock.m_apCategory[static_cast<size_t>(c.category)];
        EXPECT_EQ(!category->isHidden(), c.shown) << c.category;
        if (c.shown) {
            EXPECT_EQ(category->size(), c.size) << c.category;
        }
    }
    EXPECT_EQ(dock.m_apCategory[2]->TitleLabel()->text(), QStringLiteral("Exif GPS"));
    // The heights of the three shown categories plus a further 50: 370 in all.
    EXPECT_EQ(InnerSize(dock), QSize(600, 118 + 152 + 50 + 50));
    EXPECT_EQ(dock.maximumWidth(), 620);

    // Opening a category sizes the content at once.
    QTest::mouseClick(dock.m_apCategory[2]->Header(), Qt::LeftButton);
    EXPECT_TRUE(dock.m_apCategory[2]->IsOpened());
    EXPECT_EQ(dock.m_apCategory[2]->height(), 17 * 4 + 67);
    // The second click goes the other way and closes a category, so its height drops from 118 to
    // 50 and the content ends at 50 + 152 + 135 + 50 = 387.
    QTest::mouseClick(dock.m_apCategory[0]->Header(), Qt::LeftButton);
    EXPECT_EQ(dock.m_apCategory[0]->height(), 50);
    EXPECT_EQ(InnerSize(dock), QSize(600, 50 + 152 + 135 + 50));
}

TEST(ExifDock, APictureWithoutMetadataGetsALineSayingSo)
{
    std::unique_ptr<CExposure> bare = ExposureWithTags({});
    std::unique_ptr<CExposure> camera = ExposureWithTags(kCameraTags);
    OrvExifDockwidget dock(QStringLiteral("Exif-Informationen"));
    dock.show();
    dock.UpdateExif(bare.get());
    for (const OrvCollapsible *category : dock.m_apCategory)
        EXPECT_TRUE(category->isHidden());
    ASSERT_NE(dock.m_pNoMetadataLabel, nullptr);
    EXPECT_TRUE(dock.m_pNoMetadataLabel->isVisible());
    EXPECT_FALSE(dock.m_pNoMetadataLabel->text().isEmpty());
    // Going to a picture with metadata and back shows that the label follows each update, not just
    // the first.
    dock.UpdateExif(camera.get());
    EXPECT_FALSE(dock.m_pNoMetadataLabel->isVisible());
    dock.UpdateExif(bare.get());
    EXPECT_TRUE(dock.m_pNoMetadataLabel->isVisible());
}

TEST(ExifDock, DockedItKeepsTheDockWidthFloatingItMayGrowToItsContent)
{
    std::unique_ptr<CExposure> exposure = ExposureWithTags(kCameraTags);
    QMainWindow window;
    // The window owns the dock as its child. The exposure is declared before the window and so
    // outlives both.
    auto *dock = new OrvExifDockwidget(QStringLiteral("Exif-Informationen"), &window);
    window.addDockWidget(Qt::LeftDockWidgetArea, dock);
    dock->UpdateExif(exposure.get());
    window.show();
    ASSERT_FALSE(dock->isFloating());
    // Equal minimum and maximum fix the docked width at 312; floating lifts only the maximum.
    EXPECT_EQ(dock->minimumWidth(), 312);
    EXPECT_EQ(dock->maximumWidth(), 312);
    dock->hide();
    dock->setFloating(true);
    dock->show();
    EXPECT_EQ(dock->minimumWidth(), 312);
    EXPECT_EQ(dock->maximumWidth(), 620);
}

TEST(ExifDock, WithoutRecordNothingIsResized)
{
    OrvExifDockwidget dock(QStringLiteral("Exif-Informationen"));
    dock.show();
    const QSize before = InnerSize(dock);
    // Without a record, both ways to a resize must leave the content alone: the direct call and
    // the click on a header.
    dock.resizeContent();
    QTest::mouseClick(dock.m_apCategory[3]->Header(), Qt::LeftButton);
    EXPECT_EQ(InnerSize(dock), before);
}

// A new project forgets the record before its exposure goes: opening a
// category afterwards must not read the freed record.
TEST(ExifDock, NewProjectReopensTheDefaultsAndForgetsTheRecord)
{
    std::unique_ptr<CExposure> exposure = ExposureWithTags(kCameraTags);
    OrvExifDockwidget dock(QStringLiteral("Exif-Informationen"));
    dock.show();
    dock.UpdateExif(exposure.get());
    // One default category is closed and one other is opened, so the reset has to work in both
    // directions.
    QTest::mouseClick(dock.m_apCategory[0]->Header(), Qt::LeftButton); // close 1
    QTest::mouseClick(dock.m_apCategory[2]->Header(), Qt::LeftButton); // open 3
    const QSize sized = InnerSize(dock);

    // Created after the clicks above, so it counts only what ShowDefaultCategories emits.
    QSignalSpy collapses(dock.m_apCategory[0], &OrvCollapsible::collapse);
    dock.ShowDefaultCategories();
    EXPECT_EQ(collapses.count(), 0);
    for (int k = 0; k < OrvExifDockwidget::kCategories; ++k)
        EXPECT_EQ(dock.m_apCategory[static_cast<size_t>(k)]->IsOpened(), k < 2) << k;
    EXPECT_EQ(dock.m_pExifData, nullptr);
    // With the record, the default state would measure 118 + 152 + 50 + 50 = 370. Staying at 387
    // shows that nothing was resized.
    EXPECT_EQ(InnerSize(dock), sized); // no resize follows

    exposure.reset();
    QTest::mouseClick(dock.m_apCategory[2]->Header(), Qt::LeftButton);
    EXPECT_EQ(InnerSize(dock), sized);
}

TEST(ExifDock, MapButtonOpensThePositionOfTheMasterAtClickTime)
{
    EXPECT_EQ(OrvExifDockwidget::MapAddress(QStringLiteral("12.50000000"), QStringLiteral("-3.25000000")),
              QStringLiteral("https://www.openstreetmap.org/#map=17/12.50000000/-3.25000000"));

    struct SCase
    {
        const char *what;
        bool series;
        const char *latitude;
        const char *longitude;
        bool opens;
    };
    // Degrees and minutes become decimal degrees: 12 + 30/60 = 12.5 and -3 - 15/60 = -3.25,
    // written with eight decimals. An empty string stands for a missing coordinate.
    const SCase cases[] = {
        {"both coordinates", true, "12:30:0.00", "-3:-15:0.00", true},
        {"latitude only", true, "12:30:0.00", "", false},
        {"longitude only", true, "", "-3:-15:0.00", false},
        {"no series", false, "12:30:0.00", "-3:-15:0.00", false},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.what);
        CExposure master;
        master.SetGPSData(QStringLiteral("N"), QStringLiteral("W"), QString::fromLatin1(c.latitude),
                          QString::fromLatin1(c.longitude));
        // A local copy that the lambda captures by reference, so the test can close the series
        // later while the dock still holds the callback.
        bool series = c.series;
        OrvExifDockwidget dock(QStringLiteral("Exif-Informationen"));
        // Set before show(), because the button's visibility is checked right after it with no
        // other update between.
        dock.m_fnMasterExposure = [&] { return series ? &master : nullptr; };
        dock.show();
        EXPECT_EQ(dock.m_pGPSButton->isVisible(), c.opens);

        CUrlCatcher catcher;
        // click() also works on a hidden button, so the cases that open nothing test the slot's
        // own check and not just the visibility.
        dock.m_pGPSButton->click();
        const QStringList expected =
            c.opens ? QStringList{QStringLiteral("https://www.openstreetmap.org/#map=17/12.50000000/-3.25000000")}
                    : QStringList{};
        EXPECT_EQ(catcher.Opened(), expected);

        // The series closed while the dock stayed open with its button.
        series = false;
        dock.gpsButtonClicked();
        // The list must not grow: in the first case a second address would make it differ from the
        // single expected one.
        EXPECT_EQ(catcher.Opened(), expected);
    }

    // No callback is set here, so both showing the dock and the slot must cope with an empty
    // m_fnMasterExposure.
    OrvExifDockwidget unhooked(QStringLiteral("Exif-Informationen"));
    unhooked.show();
    EXPECT_FALSE(unhooked.m_pGPSButton->isVisible());
    CUrlCatcher catcher;
    unhooked.gpsButtonClicked();
    EXPECT_TRUE(catcher.Opened().isEmpty());
}

TEST(ExifDock, MarkupOfTheFileShowsAsWritten)
{
    std::vector<STag> tags = kCameraTags;
    tags[0].text = "<b>Acme</b> & Co";
    tags.push_back({FIMD_EXIF_MAKERNOTE, "Lens", "<img src=\"x\">"});
    std::unique_ptr<CExposure> exposure = ExposureWithTags(tags);
    OrvExifDockwidget dock(QStringLiteral("Exif-Informationen"));
    dock.show();
    dock.UpdateExif(exposure.get());

    // Escaped once by the record's builder, shown literally by the dock.
    const QString main = dock.m_apBrowser[0]->toPlainText();
    // toPlainText() undoes one level of escaping. Unescaped text would lose its tags here, and
    // text escaped twice would show "&lt;".
    EXPECT_TRUE(main.contains(QLatin1String("<b>Acme</b> & Co"))) << main.toStdString();
    EXPECT_FALSE(main.contains(QLatin1String("&lt;"))) << main.toStdString();
    EXPECT_TRUE(dock.m_apBrowser[3]->toPlainText().contains(QLatin1String("<img src=\"x\">")));
    // The maker note's header is the maker's name, as text.
    ASSERT_FALSE(dock.m_apCategory[3]->isHidden());
    EXPECT_EQ(dock.m_apCategory[3]->TitleLabel()->text(), QStringLiteral("<b>Acme</b> & Co Makernote"));
    // With Qt's automatic format the label could take the maker's name for rich text and drop the
    // tags.
    EXPECT_EQ(dock.m_apCategory[3]->TitleLabel()->textFormat(), Qt::PlainText);
    // Markup does not add table rows: three rows, as without it.
    EXPECT_EQ(dock.m_apCategory[0]->height(), 17 * 3 + 67);
}

TEST(ExifDock, CategoryBrowsersFollowNoLink)
{
    CExposure exposure;
    exposure.m_bExifLoaded = true;
    // The record is filled by hand, since the builder would escape the links. Its maps count from
    // 1, so key 1 belongs to browser 0.
    exposure.m_Exif.m_mapCategory[1] = QStringLiteral("Exif - main info");
    exposure.m_Exif.m_mapTable[1] = QStringLiteral(
        "<table><TR><TD><a href=\"https://example.org/\">Verweis</a></TD><TD><a href=\"file:///etc/hostname\">"
        "Datei</a></TD></TR></table>");
    OrvExifDockwidget dock(QStringLiteral("Exif-Informationen"));
    dock.show();
    dock.UpdateExif(&exposure);
    QTextBrowser *browser = dock.m_apBrowser[0];
    // Kept for comparison, because a followed link would replace the document.
    const QString text = browser->toPlainText();

    CUrlCatcher catcher;
    for (int link = 0; link < 2; ++link) {
        // Tab moves the focus to the next link and Return activates it, so two rounds try the web
        // link and the file link.
        QTest::keyClick(browser, Qt::Key_Tab);
        QTest::keyClick(browser, Qt::Key_Return);
    }
    EXPECT_TRUE(catcher.Opened().isEmpty()) << catcher.Opened().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(browser->toPlainText(), text);
    EXPECT_TRUE(browser->source().isEmpty());
}

} // namespace

#include "test_exifdock.moc"
