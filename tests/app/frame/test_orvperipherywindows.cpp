// The about window and the gradient-preset window.
#include "app/frame/orvaboutwindow.h"
#include "app/frame/orvgradientwindow.h"

#include "app/frame/guistyle.h"
#include "tests/app/frame/english_translation.h"
#include "tests/app/frame/modal_driver.h"

#include <gtest/gtest.h>

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QPushButton>

namespace {

// Records the links handed to the desktop.
class CLinkRecorder : public QObject
{
    Q_OBJECT

public:
    QStringList m_Opened;

public slots:
    // QDesktopServices calls this by its name, given as the text "Open" to setUrlHandler. It
    // therefore has to stay a slot with this name and signature; a renamed one would still
    // compile.
    void Open(const QUrl &url) { m_Opened.push_back(url.toString()); }
};

// Titles come in the order findChildren walks the object tree, and the test compares that order
// too: version, credits, license.
QStringList GroupTitles(const QWidget &window)
{
    QStringList titles;
    for (const QGroupBox *box : window.findChildren<QGroupBox *>())
        titles.push_back(box->title());
    return titles;
}

TEST(OrvAboutWindow, WithoutTranslationsShowsTheTextIds)
{
    OrvAboutWindow window(nullptr, QStringLiteral("https://example.org/acutix"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Über Acutix"));
    EXPECT_EQ(GroupTitles(window), (QStringList{QStringLiteral("About Groupbox Version"),
                                                QStringLiteral("About Groupbox Credits"),
                                                QStringLiteral("About Groupbox License")}));
    const QList<_QTextBrowser *> browsers = window.findChildren<_QTextBrowser *>();
    // Ends the test if a browser is missing, since the lines below index 0 to 2.
    ASSERT_EQ(browsers.size(), 3);
    // With no translation loaded, the source texts themselves appear, and the ids joined into the
    // heading can be read one after the other.
    EXPECT_EQ(browsers[0]->toPlainText(),
              QStringLiteral("VERSION_NAME ACUTIX ACUTIX VERSION_PRO - V1.19.02653 - ACUTIX About copyright text & links"));
    EXPECT_EQ(browsers[1]->toPlainText(), QStringLiteral("About credits Liste"));
    EXPECT_EQ(browsers[2]->toPlainText(), QStringLiteral("About License Liste"));
    for (const _QTextBrowser *browser : browsers)
        EXPECT_TRUE(browser->isReadOnly());
    EXPECT_FALSE(window.windowIcon().isNull());
}

TEST(OrvAboutWindow, EnglishTextNamesTheLibrariesAndTheHomepage)
{
    // Loaded before the window is created, so that the window is built with the English texts in
    // place; the object stays alive to the end of the test.
    CEnglishTranslation english;
    ASSERT_TRUE(english.Loaded());
    OrvAboutWindow window(nullptr, QStringLiteral("https://example.org/acutix"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("About Acutix"));
    const QList<_QTextBrowser *> browsers = window.findChildren<_QTextBrowser *>();
    ASSERT_EQ(browsers.size(), 3);
    // The heading line ends with the version: no dash is left dangling
    // where the notes begin on their own lines.
    const QString heading = browsers[0]->toPlainText().section(u'\n', 0, 0);
    EXPECT_EQ(heading, QStringLiteral("Acutix Pro - V1.19.02653")) << browsers[0]->toPlainText().toStdString();
    // Read from the HTML because a link's target does not appear in the plain text. The address is
    // the one passed to the constructor and must have replaced the CODE_HOMEPAGEURL code.
    EXPECT_TRUE(browsers[0]->toHtml().contains(QStringLiteral("https://example.org/acutix")));
    EXPECT_FALSE(browsers[0]->toHtml().contains(QStringLiteral("CODE_HOMEPAGEURL")));
    // Every name has to appear twice, in the credits (browser 1) and in the license texts (browser
    // 2).
    for (const char *library : {"Qt 6", "FreeImage", "zlib", "LibTIFF", "OpenCL"}) {
        EXPECT_TRUE(browsers[1]->toPlainText().contains(QLatin1String(library))) << library;
        EXPECT_TRUE(browsers[2]->toPlainText().contains(QLatin1String(library))) << library;
    }
}

// The texts come from translation files: only web addresses are opened.
TEST(OrvAboutWindow, LinksOpenOnlyWhenTheyAreWebAddresses)
{
    CLinkRecorder recorder;
    // The two refused schemes get the recorder as well: a link wrongly passed on would be recorded
    // and fail the comparison, not reach the desktop.
    const QStringList schemes = {QStringLiteral("https"), QStringLiteral("http"), QStringLiteral("file"),
                                 QStringLiteral("smb")};
    for (const QString &scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, &recorder, "Open");
    OrvAboutWindow window;
    const QList<_QTextBrowser *> browsers = window.findChildren<_QTextBrowser *>();
    ASSERT_EQ(browsers.size(), 3);
    // "http:nohost" has an accepted scheme but no host and must be dropped, so checking the scheme
    // alone is not enough.
    for (const char *link : {"https://example.org/lizenz", "file:///etc/passwd", "smb://server/share", "http:nohost",
                             "http://example.org/"})
        emit browsers[2]->anchorClicked(QUrl(QLatin1String(link)));
    // The handlers are process-wide and refer to a local object, so they are removed before the
    // recorder goes out of scope.
    for (const QString &scheme : schemes)
        QDesktopServices::unsetUrlHandler(scheme);
    // Two of the five links arrive, in the order of the clicks.
    EXPECT_EQ(recorder.m_Opened.join(QLatin1Char(' ')).toStdString(), "https://example.org/lizenz http://example.org/");
}

TEST(OrvAboutWindow, OkAndCloseControlledEndTheRun)
{
    OrvAboutWindow window;
    // Takes the first push button found; the text check below confirms that it is the OK button.
    QPushButton *ok = window.findChild<QPushButton *>();
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_EQ(ok->toolTip(), GUI::RichToolTip(QStringLiteral("About verlassen")));
    // exec blocks until the dialog ends, so the click is handed over as a separate action to be
    // done during the run.
    RunModal(window, [&] { return window.exec(); }, [&] { ok->click(); });
    EXPECT_FALSE(window.isVisible());
    const int result = RunModal(window, [&] { return window.exec(); }, [&] { window.CloseControlled(); });
    EXPECT_EQ(result, QDialog::Rejected);
}

TEST(OrvGradientWindow, TheButtonInRow3Column2Stores17AndCloses)
{
    OrvGradientWindow window;
    // Presets are numbered from 0, row by row with eight to a row: row 3, column 2 is 2 * 8 + 1 =
    // 17.
    RunModal(window, [&] { return window.exec(); }, [&] { window.PresetButton(2 * 8 + 1)->click(); });
    EXPECT_EQ(window.ChosenPreset(), 17);
    EXPECT_FALSE(window.isVisible());
}

// -1 means that no preset was chosen. The three ways of closing, by button, by title bar and by
// CloseControlled, must all give it.
TEST(OrvGradientWindow, ClosingWithoutAPresetLeavesMinusOne)
{
    OrvGradientWindow window;
    // A choice of an earlier run does not survive the next show.
    RunModal(window, [&] { return window.exec(); }, [&] { window.PresetButton(40)->click(); });
    ASSERT_EQ(window.ChosenPreset(), 40);
    QPushButton *closeButton = nullptr;
    // The window also holds the preset buttons, so the close button is picked by its text.
    for (QPushButton *button : window.findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("Schließen"))
            closeButton = button;
    ASSERT_NE(closeButton, nullptr);
    RunModal(window, [&] { return window.exec(); }, [&] { closeButton->click(); });
    // The window still held 40 from the run before; getting -1 shows that the old choice was
    // dropped.
    EXPECT_EQ(window.ChosenPreset(), -1);
    // The title bar's close.
    RunModal(window, [&] { return window.exec(); }, [&] { window.close(); });
    EXPECT_EQ(window.ChosenPreset(), -1);
    RunModal(window, [&] { return window.exec(); }, [&] { window.CloseControlled(); });
    EXPECT_EQ(window.ChosenPreset(), -1);
}

TEST(OrvGradientWindow, EveryPresetButtonShowsItsGradientIcon)
{
    OrvGradientWindow window;
    for (int i = 0; i < OrvGradientWindow::kPresets; ++i) {
        QPushButton *button = window.PresetButton(i);
        ASSERT_NE(button, nullptr) << i;
        EXPECT_EQ(button->size(), QSize(72, 72));
        // Icon names count from 1 and are padded to two digits: index 8 gives Gradient09 and index
        // 9 gives Gradient10.
        const QString name = QStringLiteral("Gradient%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        // Rendered on purpose: a QIcon can be non-null and still yield no picture, so the isNull
        // check on the button's icon would not notice a missing one.
        EXPECT_FALSE(GUI::ThemeIcon(name).pixmap(32, 32).isNull()) << name.toStdString();
        EXPECT_FALSE(button->icon().isNull()) << i;
    }
    // Indexes start at 0, so 56 is already outside and gives a null pointer instead of a button.
    EXPECT_EQ(window.PresetButton(56), nullptr);
    EXPECT_FALSE(GUI::ThemeIcon(QStringLiteral("About")).pixmap(16, 16).isNull());
}

} // namespace

#include "test_orvperipherywindows.moc"
