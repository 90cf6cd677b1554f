// The keyboard-shortcut overview: display forms of key sequences with and
// without translations, the entries of recorded sequences, headings without
// entries, and the exported page.

#include "app/tools/orvshortcutwindow.h"

#include "app/frame/ShortcutHelper.h"
#include "app/tools/orvinfopage.h"
#include "app/tools/orvrawformatwindow.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTranslator>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextBrowser>

#include <gtest/gtest.h>

namespace {

// German key names, as a translation file would give them.
class CGermanKeys : public QTranslator
{
public:
    // Building the object installs it, so from here on translated lookups ask it first, until it
    // is destroyed.
    CGermanKeys()
    {
        // The hash is keyed by the exact source texts the window passes to its translation calls.
        // A name that is absent here, such as a plain letter, keeps its source form.
        m_Names = {{"KEY_Shift", "Umschalt"}, {"KEY_Ctrl", "Strg"},     {"KEY_Alt", "Alt"},
                   {"KEY_PgD", "Bild ab"},    {"KEY_PgU", "Bild auf"},  {"KEY_Up", "Pfeil hoch"},
                   {"KEY_Down", "Pfeil runter"}, {"KEY_Left", "Pfeil links"}, {"KEY_Right", "Pfeil rechts"},
                   {"KEY_Del", "Entf"},       {"KEY_Space", "Leertaste"}, {"KEY_Enter", "Eingabe"},
                   {"KEY_Home", "Pos1"},      {"KEY_End", "Ende"}};
        QCoreApplication::installTranslator(this);
    }
    // Tying removal to the destructor ends the German names with the enclosing scope, so tests
    // that run later see the untranslated KEY_ names again.
    ~CGermanKeys() override { QCoreApplication::removeTranslator(this); }
    // No translation file is ever loaded into this object, so the base class would report it as
    // empty. The override makes Qt treat it as a translator with contents.
    bool isEmpty() const override { return false; }
    // Only the context of the shortcut window is answered. A null string, returned for a foreign
    // context or for a name missing from the hash, tells Qt that there is no translation here, and
    // it goes on to the next translator or to the source text.
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        if (qstrcmp(context, "OrvShortcutWindow") != 0)
            return {};
        return m_Names.value(QByteArray(source));
    }

private:
    QHash<QByteArray, QString> m_Names;
};

// Portable text reads the same on every platform and in every language, so the installed
// translator cannot change how the input is parsed. A comma separates key presses: "Ctrl+S, Del"
// becomes one sequence of two presses.
QKeySequence Keys(const char *portable) { return QKeySequence::fromString(QString::fromLatin1(portable), QKeySequence::PortableText); }

// Both information windows end in the same button row below their page:
// the browser button at the left, the close button at the right, both of
// one size and with the window's own tool tips; the close button closes.
template <typename Window>
void ExpectButtonRow(const char *browserTip, const char *closeTip)
{
    // Each window type must offer m_pBrowserButton, m_pCloseButton and m_pTextBrowser under these
    // very names, as the template reaches for them directly.
    Window window;
    window.show();
    // Activating the layout places the children at once. Without it the sizes and positions read
    // below could still be those from before the layout ran.
    window.layout()->activate();
    const QPushButton *browser = window.m_pBrowserButton;
    QPushButton *close = window.m_pCloseButton;
    EXPECT_EQ(browser->text(), QStringLiteral("im Browser öffnen"));
    EXPECT_EQ(close->text(), QStringLiteral("Schließen"));
    EXPECT_EQ(browser->size(), QSize(156, 34));
    EXPECT_EQ(close->size(), QSize(156, 34));
    // The tips contain umlauts, so the narrow literals are decoded as UTF-8. Only a part of the
    // tool tip is compared, which leaves room for text around it.
    EXPECT_TRUE(browser->toolTip().contains(QString::fromUtf8(browserTip))) << browser->toolTip().toStdString();
    EXPECT_TRUE(close->toolTip().contains(QString::fromUtf8(closeTip))) << close->toolTip().toStdString();
    // The positions are mapped into the window, because a widget's own coordinates are relative to
    // its parent, and the buttons and the page need not share one.
    const QPoint browserAt = browser->mapTo(&window, QPoint(0, 0));
    const QPoint closeAt = close->mapTo(&window, QPoint(0, 0));
    const QPoint pageAt = window.m_pTextBrowser->mapTo(&window, QPoint(0, 0));
    EXPECT_LT(browserAt.x(), closeAt.x());
    // The top edge of a button may touch the bottom edge of the page but not lie above it, hence
    // greater or equal.
    EXPECT_GE(browserAt.y(), pageAt.y() + window.m_pTextBrowser->height());
    EXPECT_GE(closeAt.y(), pageAt.y() + window.m_pTextBrowser->height());
    // The window was shown above, so finding it invisible afterwards is the effect of this click.
    close->click();
    EXPECT_FALSE(window.isVisible());
}

TEST(InfoWindows, ButtonRowBelowThePage)
{
    // The first tip belongs to the browser button and the second to the close button. Swapping
    // them would still compile, since both are plain strings.
    ExpectButtonRow<OrvShortcutWindow>("Tooltip im Browser öffnen", "Shortcut Window verlassen");
    ExpectButtonRow<OrvRawformatWindow>("Tooltip Rawformat im Browser öffnen", "Rawformat Window verlassen");
}

TEST(ShortcutWindow, DisplayFormsMapEachNameOnce)
{
    // One portable input with its two expected outputs: plain without a translator, german while
    // CGermanKeys is installed.
    struct SCase
    {
        const char *portable;
        const char *plain;
        const char *german;
    };
    // The "+" between named keys becomes a space, while a "+" that is itself the key stays:
    // "Shift++" gives "KEY_Shift +". The comma between two presses stays as well, and "<" comes
    // out as "&lt;" because the result is put into markup.
    const SCase cases[] = {
        {"Shift+PgDown", "KEY_Shift KEY_PgD", "Umschalt Bild ab"},
        {"Ctrl+Up", "KEY_Ctrl KEY_Up", "Strg Pfeil hoch"},
        {"Ctrl+Shift+Left", "KEY_Ctrl KEY_Shift KEY_Left", "Strg Umschalt Pfeil links"},
        {"Alt+Space", "KEY_Alt KEY_Space", "Alt Leertaste"},
        {"Ctrl+S, Del", "KEY_Ctrl S, KEY_Del", "Strg S, Entf"},
        {"F5", "F5", "F5"},
        {"Ctrl+<", "KEY_Ctrl &lt;", "Strg &lt;"},
        {"Shift++", "KEY_Shift +", "Umschalt +"},
        {"Ctrl+,", "KEY_Ctrl ,", "Strg ,"},
        // Meta and the keypad have no name of their own and keep their "+".
        {"Meta+A", "Meta+A", "Meta+A"},
        {"Meta+Ctrl+Left", "Meta+KEY_Ctrl KEY_Left", "Meta+Strg Pfeil links"},
        {"Num+Enter", "Num+KEY_Enter", "Num+Eingabe"},
    };
    // This pass has to run before the translator below exists, or the KEY_ names would already be
    // replaced.
    for (const SCase &k : cases)
        EXPECT_EQ(OrvShortcutWindow::DisplayForm(Keys(k.portable)), QString::fromLatin1(k.plain)) << k.portable;
    // From here to the end of the test the same inputs are looked up in German, which shows that
    // the names are translated at each call and not kept from the first pass.
    const CGermanKeys german;
    for (const SCase &k : cases)
        EXPECT_EQ(OrvShortcutWindow::DisplayForm(Keys(k.portable)), QString::fromLatin1(k.german)) << k.portable;
}

TEST(ShortcutWindow, ThePageListsTheRecordedSequences)
{
    CShortcutHelper helper(QString{});
    // The category holds for every sequence added after it, until the next SetCategory.
    helper.SetCategory(QStringLiteral("Menu"));
    helper.AddShortcutToList(QStringLiteral("newProjectAct"), Keys("Ctrl+N"));
    // Three sequences recorded under one name share a single entry. The page joins them with
    // commas in the order in which they were added: Ctrl+O, Shift+PgDown, F3.
    helper.AddShortcutToList(QStringLiteral("openProjectAct"), Keys("Ctrl+O"));
    helper.AddShortcutToList(QStringLiteral("openProjectAct"), Keys("Shift+PgDown"));
    helper.AddShortcutToList(QStringLiteral("openProjectAct"), Keys("F3"));
    // A name the window does not know is left off the page, although its category is a listed one.
    // F9 is checked for below.
    helper.AddShortcutToList(QStringLiteral("notInTheCatalogue"), Keys("F9"));
    // Here the name is a listed one, as the next test shows it under Other, but the category does
    // not match. F10 must therefore stay off the page too.
    helper.SetCategory(QStringLiteral("Elsewhere"));
    helper.AddShortcutToList(QStringLiteral("zoomIn"), Keys("F10"));

    OrvShortcutWindow window;
    // CreateText writes the markup to m_strText and also hands the page to the text browser. Both
    // are checked below.
    window.CreateText(&helper);
    const QString page = window.m_strText;
    EXPECT_TRUE(page.startsWith(QStringLiteral(
        "<center><p><font size=6><b>Shortcut Title</b></font></p></center>"
        "<center><p><font size=5>VERSION_NAME ACUTIX ACUTIX VERSION_PRO - V1.19.02653</font></p></center>"
        "<br><center><p><font size=6><u>Category [Menu]</u></font></p></center>"
        "<center><p><font size=5>[Menu]newprojectact</font><br><font size=4><b>KEY_Ctrl N</b></font></p></center>"
        "<center><p><font size=5>[Menu]openProjectAct</font><br><font size=4><b>KEY_Ctrl O, KEY_Shift KEY_PgD, "
        "F3</b></font></p></center>"
        "<br><center><p><font size=6><u>Category [Other]</u></font></p></center>")));
    EXPECT_TRUE(page.endsWith(QStringLiteral("<u>Category [CropWindow]</u></font></p></center><br>")));
    // Every category has its heading even when nothing was recorded for it: seven headings appear,
    // although only Menu has entries.
    EXPECT_EQ(page.count(QStringLiteral("<u>Category [")), 7);
    // The title and the two entries.
    EXPECT_EQ(page.count(QStringLiteral("<b>")), 3);
    EXPECT_FALSE(page.contains(QStringLiteral("F9")));
    EXPECT_FALSE(page.contains(QStringLiteral("F10")));
    // The browser's plain text has no tags left, so a match here shows that the markup was really
    // loaded and read as markup.
    EXPECT_TRUE(window.m_pTextBrowser->toPlainText().contains(QStringLiteral("KEY_Ctrl O, KEY_Shift KEY_PgD, F3")));

    // Built again, the page is the same, not doubled.
    window.CreateText(&helper);
    EXPECT_EQ(window.m_strText, page);

    // A null table empties the page and leaves the browser as it was.
    const QString shown = window.m_pTextBrowser->toHtml();
    window.CreateText(nullptr);
    EXPECT_TRUE(window.m_strText.isEmpty());
    EXPECT_EQ(window.m_pTextBrowser->toHtml(), shown);
}

TEST(ShortcutWindow, AShortcutFileShowsExactlyItsKeys)
{
    QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("/shortcuts.ini");
    // Keys may be written as portable text, like "Ctrl+S", or as a Qt enumerator name, like
    // "Qt::Key_Plus". The file holds both kinds, and the rest of the test is pointless if it
    // cannot be written.
    ASSERT_TRUE(CShortcutHelper::WriteShortcutFile(
        path, {{QStringLiteral("Menu"), QStringLiteral("saveProjectAct"), QStringLiteral("Ctrl+S")},
               {QStringLiteral("Other"), QStringLiteral("zoomIn"), QStringLiteral("Qt::Key_Plus")},
               {QStringLiteral("CropWindow"), QStringLiteral("moveLeft"), QStringLiteral("Qt::Key_Left")}}));
    CShortcutHelper helper(path);
    // Looking a shortcut up also records it, and the page lists only what was recorded. The
    // category has to be set before each lookup, because the entries belong to different ones.
    for (const CShortcutHelper::SConfiguredShortcut &entry : helper.GetConfiguredShortcuts()) {
        helper.SetCategory(entry.category);
        helper.GetShortcut(entry.name, CShortcutHelper::eMOD_NONE);
    }
    OrvShortcutWindow window;
    window.CreateText(&helper);
    // The title and one line per configured key.
    EXPECT_EQ(window.m_strText.count(QStringLiteral("<b>")), 4);
    // "Qt::Key_Plus" is displayed as a bare "+", whereas "Qt::Key_Left" has a name of its own and
    // becomes KEY_Left.
    for (const char *entry : {"[Menu]saveProjectAct</font><br><font size=4><b>KEY_Ctrl S</b>",
                              "[Other]zoomIn</font><br><font size=4><b>+</b>",
                              "[CropWindow]moveLeft</font><br><font size=4><b>KEY_Left</b>"})
        EXPECT_TRUE(window.m_strText.contains(QString::fromLatin1(entry))) << entry;
}

// Stands in for the desktop as the receiver of file URLs, so that the test can count them without
// a browser starting. As a Q_OBJECT class inside a source file it needs the .moc include at the
// end of the file.
class CShortcutUrls : public QObject
{
    Q_OBJECT
public:
    // Qt calls the handler by its name, so "Open" has to match the slot below exactly; a
    // misspelling would show only at run time.
    CShortcutUrls() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    // Without this, file URLs opened by later tests would not go to the desktop again.
    ~CShortcutUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> m_Urls;
public slots:
    void Open(const QUrl &url) { m_Urls.append(url); }
};

TEST(ShortcutWindow, AnExportBeforeThePageHoldsOnlyTheFontTag)
{
    QTemporaryDir folder;
    CShortcutUrls catcher;
    // CreateText is deliberately not called: the page text is still empty, so the export consists
    // of its fixed first line alone.
    OrvShortcutWindow window;
    // The export path is the folder and the file name simply joined, so the folder has to end in a
    // slash.
    window.m_strUserPath = folder.path() + QStringLiteral("/");
    window.m_pBrowserButton->click();
    QFile file(window.m_strUserPath + QStringLiteral("shortcuts.html"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes are compared whole, including the line feed, so anything written after the font
    // tag would fail the test.
    EXPECT_EQ(file.readAll(), QByteArray("<font face=Arial,Verdana>\n"));
    // One click opens exactly one URL; a second one would mean that the page is opened twice.
    EXPECT_EQ(catcher.m_Urls.size(), 1);
    EXPECT_EQ(window.m_pTextBrowser->size(), InfoPage::BrowserSize(InfoPage::DefaultScreenSize()));
}

} // namespace

#include "test_shortcutwindow.moc"
