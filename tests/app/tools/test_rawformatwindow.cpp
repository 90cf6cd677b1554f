// The supported RAW cameras window: the camera table and its producers, the
// page under each producer choice, the browser size per screen, and the
// exported page.

#include "app/tools/orvrawformatwindow.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/tools/orvinfopage.h"
#include "app/tools/orvshortcutwindow.h"
#include "tests/support/messageboxes.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

namespace {

// Catches the desktop services' file URLs, so that no browser starts.
class CRawformatUrls : public QObject
{
    Q_OBJECT
public:
    // Qt calls the handler by its name "Open" through the meta-object, so Open has to stay a slot
    // and the class needs Q_OBJECT and the moc include at the end.
    CRawformatUrls() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    // The registration is global to the process and would otherwise keep pointing at a destroyed
    // object.
    ~CRawformatUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> m_Urls;
public slots:
    void Open(const QUrl &url) { m_Urls.append(url); }
};

QString Title() { return QStringLiteral("<center><p><font size=6><b>Rawformat Title (890)</b></font></p></center>"); }
QString Version()
{
    return QStringLiteral("<center><p><font size=5>VERSION_NAME ACUTIX ACUTIX VERSION_PRO - V1.19.02653</font></p></center>");
}

TEST(RawformatWindow, TheTableHas890CamerasOf59Producers)
{
    OrvRawformatWindow window;
    EXPECT_EQ(window.m_listModels.size(), 890);
    // removeDuplicates returns how many entries it dropped, so 0 proves that all names differ and
    // leaves the list as it was.
    EXPECT_EQ(window.m_listModels.removeDuplicates(), 0);
    ASSERT_EQ(window.m_listProducers.size(), 59);
    EXPECT_EQ(window.m_listProducers.first(), QStringLiteral("AgfaPhoto"));
    // The order is case-sensitive: the capital S of ISG comes before the small k of Ikonoskop.
    EXPECT_EQ(window.m_listProducers.indexOf(QStringLiteral("ISG")) + 1,
              window.m_listProducers.indexOf(QStringLiteral("Ikonoskop")));
    // This spelling is a producer of its own, next to Olympus. List index 37 is combo box index
    // 39.
    EXPECT_EQ(window.m_listProducers[37], QStringLiteral("Olypmus"));
    EXPECT_EQ(window.m_listProducers.last(), QStringLiteral("YUNEEC"));
    // Two entries precede the 59 producers: the choice of all at index 0 and a separator at index
    // 1. Producer i of the list is therefore at combo box index i + 2.
    EXPECT_EQ(window.m_pProducerComboBox->count(), 61);

    // All producers: 59 sections whose counts add up to 890, no filter line.
    window.CreateText();
    EXPECT_TRUE(window.m_strText.startsWith(Title() + Version() + QStringLiteral("<br><center><p><font size=6><u>AgfaPhoto (1)")));
    EXPECT_FALSE(window.m_strText.contains(QStringLiteral("Suchfilter")));
    // Captures the count in each section heading. [^<]+ cannot cross a tag, so one match never
    // spans two headings.
    const QRegularExpression heading(QStringLiteral("<u>[^<]+ \\((\\d+)\\)</u>"));
    int sections = 0;
    int sum = 0;
    for (const QRegularExpressionMatch &m : heading.globalMatch(window.m_strText)) {
        ++sections;
        sum += m.captured(1).toInt();
    }
    EXPECT_EQ(sections, 59);
    EXPECT_EQ(sum, 890);
    EXPECT_TRUE(window.m_strText.contains(QStringLiteral("<p>Bolex D16</p>")));
    EXPECT_TRUE(window.m_strText.contains(QStringLiteral("<p>GXR, GXR P10</p>")));
    // The closing tag in the pattern keeps longer names that begin the same way out of the count.
    EXPECT_EQ(window.m_strText.count(QStringLiteral("<p>EOS 5D Mark II</p>")), 1);
    EXPECT_TRUE(window.m_pTextBrowser->toPlainText().contains(QStringLiteral("QuickTake 150")));
}

TEST(RawformatWindow, OneProducerShowsOnlyItsSection)
{
    OrvRawformatWindow window;
    // Changing the index is enough to rebuild the page; CreateText is not called here. Index 4 is
    // producer 2 of the list, Apple.
    window.m_pProducerComboBox->setCurrentIndex(4);
    EXPECT_EQ(window.m_strText,
              Title() + Version() +
                  QStringLiteral("<br><center><p><font size=6><i>Suchfilter: Apple</i></font></p></center>"
                                 "<br><center><p><font size=6><u>Apple (3)</u></font></p></center>"
                                 "<center><font size=5><p>QuickTake 100</p><p>QuickTake 150</p>"
                                 "<p>QuickTake 200</p></font></center>"));

    window.m_pProducerComboBox->setCurrentIndex(38);
    EXPECT_TRUE(window.m_strText.contains(QStringLiteral("<u>Olympus (65)</u>")));
    EXPECT_TRUE(window.m_strText.contains(QStringLiteral("<p>C70Z</p><p>C740UZ</p>")));
    // C7000Z is listed under the other spelling, which the next choice shows.
    EXPECT_FALSE(window.m_strText.contains(QStringLiteral("C7000Z")));

    window.m_pProducerComboBox->setCurrentIndex(39);
    EXPECT_TRUE(window.m_strText.endsWith(QStringLiteral(
        "<u>Olypmus (1)</u></font></p></center><center><font size=5><p>C7000Z</p></font></center>")));
    EXPECT_TRUE(window.m_strText.startsWith(Title()));

    // The choice stays when the window is closed and shown again.
    const QString olypmus = window.m_strText;
    window.show();
    window.m_pCloseButton->click();
    ASSERT_FALSE(window.isVisible());
    window.show();
    EXPECT_EQ(window.m_pProducerComboBox->currentIndex(), 39);
    EXPECT_EQ(window.m_strText, olypmus);
    window.close();

    // The separator names no producer: neither a filter line nor a section.
    window.m_pProducerComboBox->setCurrentIndex(1);
    // Confirms that the box accepted the separator as its current entry, without which the text
    // check below would prove nothing.
    ASSERT_EQ(window.m_pProducerComboBox->currentIndex(), 1);
    EXPECT_EQ(window.m_strText, Title() + Version());
}

TEST(RawformatWindow, BrowserSizeFollowsTheScreen)
{
    struct SCase
    {
        QSize screen, browser;
    };
    // The width is a share of the screen width that shrinks as the screen gets wider in
    // proportion: 1920x1080 gives 70 percent, 1344, while 5120x1440 gives just under 55 percent,
    // 2815. The height is half the width rounded down, 2815 / 2 = 1407, and is not capped by the
    // screen: 10000x300 yields 499.
    const SCase cases[] = {
        {{1920, 1080}, {1344, 672}}, {{2560, 1440}, {1792, 896}}, {{5120, 1440}, {2815, 1407}},
        {{3840, 1080}, {2111, 1055}}, {{5760, 1080}, {2015, 1007}}, {{10000, 300}, {999, 499}},
        {{800, 600}, {560, 280}},
    };
    for (const SCase &k : cases)
        EXPECT_EQ(InfoPage::BrowserSize(k.screen), k.browser) << k.screen.width() << "x" << k.screen.height();
    OrvRawformatWindow window;
    EXPECT_EQ(window.m_pTextBrowser->size(), InfoPage::BrowserSize(InfoPage::DefaultScreenSize()));
}

TEST(RawformatWindow, TheExportWritesThePageAndOpensIt)
{
    QTemporaryDir folder;
    CRawformatUrls catcher;
    OrvRawformatWindow window;
    // The file name is appended directly, so the path needs its trailing slash.
    window.m_strUserPath = folder.path() + QStringLiteral("/");
    const QString path = window.m_strUserPath + QStringLiteral("rawformat.html");
    window.CreateText();
    window.m_pBrowserButton->click();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    EXPECT_TRUE(bytes.startsWith("<font face=Arial,Verdana><center><p><font size=6><b>"));
    EXPECT_TRUE(bytes.endsWith("</font></center>\n"));
    // The file is read without text translation, so this also pins the line ending to a single
    // newline byte.
    EXPECT_EQ(bytes, "<font face=Arial,Verdana>" + window.m_strText.toUtf8() + "\n");
    ASSERT_EQ(catcher.m_Urls.size(), 1);
    EXPECT_EQ(catcher.m_Urls[0], QUrl::fromLocalFile(path));

    // A second export under a filter replaces the first.
    window.m_pProducerComboBox->setCurrentIndex(4);
    window.m_pBrowserButton->click();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The Apple page is far shorter than the full one, so appended or left-over bytes of the first
    // export would break the equality.
    EXPECT_EQ(file.readAll(), "<font face=Arial,Verdana>" + window.m_strText.toUtf8() + "\n");
    EXPECT_EQ(catcher.m_Urls.size(), 2);

    // A folder that cannot take the file: nothing is opened.
    window.m_strUserPath = path + QStringLiteral("/");
    window.m_pBrowserButton->click();
    EXPECT_EQ(catcher.m_Urls.size(), 2);
}

// On a system without a browser both information windows say where the page
// was written, instead of doing nothing visible.
TEST(RawformatWindow, WithoutABrowserTheWindowsSayWhereThePageIs)
{
    QTemporaryDir folder;
    QList<QUrl> asked;
    // Returning false reports that no browser could be started. The lambda holds a reference to
    // the local list.
    InfoPage::SetUrlOpener([&asked](const QUrl &url) {
        asked.append(url);
        return false;
    });
    OrvRawformatWindow raw;
    OrvShortcutWindow shortcuts;
    raw.m_strUserPath = shortcuts.m_strUserPath = folder.path() + QStringLiteral("/");
    raw.CreateText();
    const struct
    {
        QPushButton *button;
        const char *file;
    } cases[] = {{raw.m_pBrowserButton, "rawformat.html"}, {shortcuts.m_pBrowserButton, "shortcuts.html"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = folder.filePath(QString::fromLatin1(c.file));
        // Both windows report to the same list, so it is emptied to compare just this window's
        // request.
        asked.clear();
        // Set up before the click so that it can answer the box the click brings up. It presses
        // the first button, or rejects a box that has none.
        const TestMessageBoxes::CMessageBoxAnswerer answer(
            [](QMessageBox *box) { box->buttons().value(0) ? box->buttons().value(0)->click() : box->reject(); },
            TestMessageBoxes::CMessageBoxAnswerer::eFirst);
        c.button->click();
        EXPECT_EQ(asked, QList<QUrl>{QUrl::fromLocalFile(path)});
        EXPECT_TRUE(QFile::exists(path));
        // value(0) gives an empty string when no box appeared, so the check fails instead of
        // reading out of range.
        EXPECT_EQ(answer.Texts().value(0).toStdString(), ("Es konnte kein Browser gestartet werden. Die Seite wurde hier gespeichert:\n" +
                                        QDir::toNativeSeparators(path))
                                           .toStdString());
    }
    // The opener outlives the window objects and refers to a local list, so it must be reset
    // before the test returns. An ASSERT failing above would skip this line, which is why the
    // checks here are EXPECTs.
    InfoPage::SetUrlOpener({});
}

} // namespace

#include "test_rawformatwindow.moc"
