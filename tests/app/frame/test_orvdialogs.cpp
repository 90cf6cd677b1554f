// The shared dialogs: question box, text input and the tool-window base with
// its help panel.
#include "app/frame/orvdialogs.h"

#include "tests/app/frame/modal_driver.h"
#include "tests/app/frame/english_translation.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <functional>
#include <vector>

namespace {

// Sends the press and release straight to the target and returns once both are handled, so a test
// can check the effect on its next line. The target needs no keyboard focus for this.
void PressKey(QWidget *target, Qt::Key key, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

// A line edit inserts the text a key event carries, so Key_unknown is enough. Each QChar gets its
// own press and release: a character outside the basic plane would arrive as two halves.
void TypeText(QWidget *target, const QString &text)
{
    for (const QChar c : text)
        PressKey(target, Qt::Key_unknown, QString(c));
}

// Searches the whole child tree and compares the text exactly, so a mnemonic "&" in a button's
// text would count as a difference. A miss is recorded as a failure that does not end the test,
// and null is returned.
QAbstractButton *ButtonWithText(const QWidget &parent, const QString &text)
{
    for (QAbstractButton *button : parent.findChildren<QAbstractButton *>())
        if (button->text() == text)
            return button;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

// One row of the table below. An empty yesText makes the box a plain message, and question only
// labels the row in failure output.
struct SAnswerCase
{
    const char *question;
    const char *yesText;
    bool yesIsStandard;
    std::function<void(OrvMessageBox &)> answer;
    bool expectedYes;
};

// Enter follows the standard button, while Escape must mean no even where yes is the standard. The
// second row asks for yes as standard on a plain message: with no yes to choose, Enter must still
// give false.
TEST(OrvMessageBox, AnswerFollowsTheButtonThatClosedTheBox)
{
    const auto enter = [](OrvMessageBox &box) { PressKey(&box, Qt::Key_Return); };
    const std::vector<SAnswerCase> cases = {
        {"plain message, Enter", "", false, enter, false},
        {"plain message asked for yes as standard, Enter", "", true, enter, false},
        {"question, Enter", "Ja", false, enter, false},
        {"question with yes as standard, Enter", "Ja", true, enter, true},
        {"question, Escape", "Ja", true, [](OrvMessageBox &box) { PressKey(&box, Qt::Key_Escape); }, false},
        {"question, yes clicked", "Ja", false,
         [](OrvMessageBox &box) { ButtonWithText(box, QStringLiteral("Ja"))->click(); }, true},
        {"question with yes as standard, no clicked", "Ja", true,
         [](OrvMessageBox &box) { ButtonWithText(box, QStringLiteral("Nein"))->click(); }, false},
    };
    for (const SAnswerCase &c : cases) {
        // A new box for each row, so neither an answer nor a standard button carries over to the
        // next one.
        OrvMessageBox box(nullptr, QMessageBox::Question, QStringLiteral("Acutix"),
                          QStringLiteral("Ergebnis speichern?"), QLatin1String(c.yesText), QStringLiteral("Nein"));
        // Chosen before the box opens, because Enter acts on whatever default button it finds
        // then.
        if (c.yesIsStandard)
            box.SetYesIsStandardButton();
        // The result of exec is left aside: the answer is read from YesClicked after the box has
        // closed.
        RunModal(box, [&box] { return box.exec(); }, [&box, &c] { c.answer(box); });
        EXPECT_EQ(box.YesClicked(), c.expectedYes) << c.question;
    }
}

// A message may name a path from a file (a hand-over file's export folder):
// markup in it is shown as written, and no picture it names is loaded.
TEST(OrvMessageBox, TextIsShownAsWrittenNeverAsRichText)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The picture must really exist. With a missing file, a label that did render the markup would
    // have no 300 pixel high image to show, and the height check below could pass wrongly.
    const QString picture = folder.filePath(QStringLiteral("gross.png"));
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    // The img tag is one that QLabel's automatic format detection takes for rich text, so the text
    // stays literal only if the plain format is set explicitly.
    const QString text = QStringLiteral("Der Exportordner \"<img src=\"%1\"><b>fett</b>\" existiert nicht.").arg(picture);

    OrvMessageBox box(nullptr, QMessageBox::Information, QStringLiteral("Acutix"), text, QString(),
                      QStringLiteral("Ok"));
    // This is the object name QMessageBox gives its text label. It is internal to Qt, hence the
    // check for null before the label is used.
    auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), text);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    // A rendered picture would make the text 300 pixels high.
    EXPECT_LT(label->sizeHint().height(), 150);
}

TEST(OrvMessageBox, PlainMessageHasOnlyTheDefaultNoButton)
{
    OrvMessageBox box(nullptr, QMessageBox::Information, QStringLiteral("Acutix"), QStringLiteral("Fertig."),
                      QString(), QStringLiteral("Ok"));
    // Must hold before front() is called, which needs a list that is not empty.
    ASSERT_EQ(box.buttons().size(), 1);
    EXPECT_EQ(box.buttons().front()->text(), QStringLiteral("Ok"));
    EXPECT_EQ(box.defaultButton(), box.buttons().front());
    EXPECT_FALSE(box.YesClicked());
}

// A short question under a longer title: the box is wide enough for the
// whole title beside its title bar's icon and buttons, which the window
// manager would otherwise cut ("Sav... ofile").
TEST(OrvMessageBox, TheBoxIsWideEnoughForItsWholeTitle)
{
    for (const char *title : {"Profil speichern", "Save profile",
                              "Ein Titel, der viel breiter ist als der kurze Text der Frage"}) {
        OrvMessageBox box(nullptr, QMessageBox::Question, QString::fromUtf8(title), QStringLiteral("Ja?"),
                          QStringLiteral("Ja"), QStringLiteral("Nein"));
        box.show();
        // Lets the pending show and layout events run, so the width read below is the one the
        // shown box ends up with.
        QCoreApplication::processEvents();
        const int needed = box.fontMetrics().horizontalAdvance(QString::fromUtf8(title));
        // The title and at least a hundred pixels for the bar's icon and
        // three buttons.
        EXPECT_GE(box.width(), needed + 100) << title;
        box.hide();
    }
}

TEST(OrvInputDialog, ReturnsTheTypedTextOrNothing)
{
    // A null expectedText means the text is not checked, as after a cancel, where only the result
    // code counts.
    struct SCase
    {
        const char *how;
        bool typeName;
        const char *button;
        int expectedResult;
        const char *expectedText;
    };
    const SCase cases[] = {
        {"accepted unchanged", false, "Umbenennen", QDialog::Accepted, "Landschaft"},
        {"renamed", true, "Umbenennen", QDialog::Accepted, "Abendlicht"},
        {"cancelled", true, "Abbrechen", QDialog::Rejected, nullptr},
    };
    for (const SCase &c : cases) {
        OrvInputDialog input(nullptr, QStringLiteral("Preset"), QStringLiteral("Name:"), QStringLiteral("Landschaft"),
                             QStringLiteral("Umbenennen"), QStringLiteral("Abbrechen"));
        // The dialog adds fifty blanks to the label it is given, so "Name:" comes back from
        // labelText as 55 characters.
        EXPECT_EQ(input.labelText(), QStringLiteral("Name:") + QString(50, QLatin1Char(' ')));
        const int result = RunModal(input, [&input] { return input.exec(); }, [&input, &c] {
            auto *line = input.findChild<QLineEdit *>();
            // A failed ASSERT leaves only this lambda; the test body goes on after RunModal.
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(line->text(), QStringLiteral("Landschaft")) << c.how;
            if (c.typeName) {
                // Typing replaces a selection. Without it the new letters would be added to
                // "Landschaft" instead of taking its place.
                line->selectAll();
                TypeText(line, QStringLiteral("Abendlicht"));
            }
            ButtonWithText(input, QLatin1String(c.button))->click();
        });
        EXPECT_EQ(result, c.expectedResult) << c.how;
        if (c.expectedText) {
            EXPECT_EQ(input.textValue(), QLatin1String(c.expectedText)) << c.how;
        }
    }
}

// A tool window with fixed contents and, when asked, a help panel.
class CToolWindow : public OrvInfoDialog
{
public:
    explicit CToolWindow(bool withHelp)
    {
        auto *contents = new QLabel(QStringLiteral("Werkzeug"));
        // A fixed content size keeps the window's width without help the same from show to show,
        // so widths can be compared.
        contents->setFixedSize(200, 120);
        m_pMainLayout->addWidget(contents);
        if (withHelp)
            CreateInfoArea();
        // Connected after the help area is built, so m_Shown records only what is emitted once the
        // window is complete.
        connect(this, &OrvInfoDialog::showInfo, this, [this](bool checked) { m_Shown.push_back(checked); });
    }

    // Null for a window built without a help area, as is HelpPanel.
    QPushButton *HelpButton() const { return m_pHelpButton; }
    _QTextBrowser *HelpPanel() const { return m_pHelpPanel; }

    std::vector<bool> m_Shown; // every showInfo emitted
};

// Minimum, maximum and current size being equal means the user cannot resize the window. The
// limits have to move along each time the help panel changes the size.
void ExpectFixedSize(const QWidget &window)
{
    EXPECT_EQ(window.minimumSize(), window.size());
    EXPECT_EQ(window.maximumSize(), window.size());
}

TEST(OrvInfoDialog, HelpTooltipIsTranslated)
{
    // Created before the window, because the tooltip gets its text while the window is being
    // built.
    const CEnglishTranslation english;
    ASSERT_TRUE(english.Loaded());
    CToolWindow window(true);
    ASSERT_NE(window.HelpButton(), nullptr);
    EXPECT_EQ(window.HelpButton()->toolTip(), QStringLiteral("<H3><p>Information</p></H3><p></p>"));
}

TEST(OrvInfoDialog, HelpPanelFollowsTheHelpButtonAndKeepsItsStateBetweenShows)
{
    CToolWindow window(true);
    ASSERT_NE(window.HelpButton(), nullptr);
    ASSERT_NE(window.HelpPanel(), nullptr);
    EXPECT_EQ(window.HelpButton()->toolTip(), QStringLiteral("<H3><p>Informationen</p></H3><p></p>"));

    window.show();
    // The button is hidden as well, yet the clicks below work: click() asks only that a button is
    // enabled, not that it is visible.
    EXPECT_TRUE(window.HelpButton()->isHidden());
    EXPECT_TRUE(window.HelpPanel()->isHidden());
    ExpectFixedSize(window);
    const int widthWithoutHelp = window.width();
    const QPoint position = window.pos();

    window.HelpButton()->click();
    EXPECT_FALSE(window.HelpPanel()->isHidden());
    EXPECT_GE(window.width(), widthWithoutHelp + 300); // takes its new size at once
    ExpectFixedSize(window);
    EXPECT_EQ(window.pos(), position);

    window.HelpButton()->click();
    EXPECT_TRUE(window.HelpPanel()->isHidden());
    EXPECT_EQ(window.width(), widthWithoutHelp);
    // One entry for each click, in order: showing the window emitted nothing.
    EXPECT_EQ(window.m_Shown, (std::vector<bool>{true, false}));

    // Closed with help shown, the window opens again with help shown.
    window.HelpButton()->click();
    window.done(QDialog::Accepted);
    EXPECT_FALSE(window.isVisible());
    window.show();
    EXPECT_FALSE(window.HelpPanel()->isHidden());
    EXPECT_GE(window.width(), widthWithoutHelp + 300);
    window.done(QDialog::Rejected);
}

TEST(OrvInfoDialog, OpensWithHelpWhenTheHelpStateIsOn)
{
    // This first show and close only measures the width without help, the base for the comparison
    // below.
    CToolWindow window(true);
    window.show();
    const int widthWithoutHelp = window.width();
    window.done(QDialog::Accepted);

    window.HelpButton()->setChecked(true); // the state set from outside, without a click
    window.show();
    EXPECT_FALSE(window.HelpPanel()->isHidden());
    EXPECT_GE(window.width(), widthWithoutHelp + 300);
    // Neither setChecked nor opening the window emits showInfo; the panel follows the button's
    // state on show.
    EXPECT_TRUE(window.m_Shown.empty());
    window.done(QDialog::Accepted);
}

TEST(OrvInfoDialog, WindowWithoutHelpAreaShowsAndClosesSafely)
{
    CToolWindow window(false);
    EXPECT_EQ(window.HelpButton(), nullptr);
    EXPECT_EQ(window.HelpPanel(), nullptr);
    const int result = RunModal(window, [&window] { return window.exec(); }, [&window] {
        ExpectFixedSize(window);
        // With no button and no panel, the call must do nothing and emit nothing.
        window.infoButtonClicked();
        window.done(QDialog::Accepted);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_TRUE(window.m_Shown.empty());
}

TEST(OrvInfoDialog, HelpAreaIsCreatedOnce)
{
    CToolWindow window(true);
    QPushButton *const button = window.HelpButton();
    // The constructor has already built the area. A second call must keep the same button and add
    // no second panel, which the count below would reveal.
    window.CreateInfoArea();
    EXPECT_EQ(window.HelpButton(), button);
    EXPECT_EQ(window.findChildren<_QTextBrowser *>().size(), 1);
}

// Records the links handed to the desktop.
class CUrlRecorder : public QObject
{
    Q_OBJECT

public:
    QStringList m_Opened;

public slots:
    // A slot, because QDesktopServices calls its handler by name. That needs the class's
    // meta-object, and so the moc file included at the end.
    void Open(const QUrl &url) { m_Opened.push_back(url.toString()); }
};

TEST(OrvInfoDialog, HelpPanelOpensOnlyWebLinks)
{
    CUrlRecorder recorder;
    // The two schemes that must not open are caught too: a wrongly opened file or mail link then
    // appears in the recorder instead of starting a program.
    const QStringList schemes = {QStringLiteral("https"), QStringLiteral("http"), QStringLiteral("file"),
                                 QStringLiteral("mailto")};
    for (const QString &scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, &recorder, "Open");

    // The user reaches the link with Tab and follows it with Enter.
    const auto follow = [](const char *link) {
        _QTextBrowser browser;
        // The named anchor gives the "#abschnitt" link a real target inside the panel.
        browser.setHtml(QStringLiteral("<p>Hilfe <a href=\"%1\">Verweis</a></p><p><a name=\"abschnitt\">Abschnitt</a></p>")
                            .arg(QLatin1String(link)));
        // Kept for comparison after the link is followed: a text browser that navigated by itself
        // would replace its contents, as with the file link.
        const QString text = browser.toPlainText();
        browser.show();
        PressKey(&browser, Qt::Key_Tab);
        PressKey(&browser, Qt::Key_Return);
        EXPECT_EQ(browser.toPlainText().toStdString(), text.toStdString()) << link << ": the link loaded something into the panel";
    };
    for (const char *link : {"https://example.org/hilfe", "file:///etc/hostname", "http://example.org/",
                             "mailto:someone@example.org", "#abschnitt"})
        follow(link);

    // The recorder is local to this test, so its handlers are removed before it goes out of scope.
    for (const QString &scheme : schemes)
        QDesktopServices::unsetUrlHandler(scheme);
    // Of the five links only the first and third arrive, in the order they were followed.
    EXPECT_EQ(recorder.m_Opened.join(QLatin1Char(' ')).toStdString(), "https://example.org/hilfe http://example.org/");
}

} // namespace

#include "test_orvdialogs.moc"
