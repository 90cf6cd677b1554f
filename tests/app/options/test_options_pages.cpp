// The pages "Export", "Speicherformate" and "Automatiken" of the options
// dialog: their controls with texts, items, ranges, tooltips and visibility,
// the values a first start leaves in them, and that a user's change of any
// of them counts as a change of the options (the apply button wakes up).

#include "app/options/orvoptionswindow.h"
#include "app/options/orvoptionswindow_choosers.h"
#include "tests/app/options/optionstext.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/GUI_LineEdit.h"
#include "app/frame/GUI_SpinBox.h"
#include "app/frame/orvslider.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

// Failure messages show texts as texts.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using optionstest::Tr;

// Wraps the translated text in the fixed HTML frame expected around the dialog's tooltips.
// ToolTip("Suffix eingeben") gives "<H3><p>", then what Tr returns for that text, then
// "</p></H3><p></p>". The comparisons are exact, so a change to the frame in the dialog has to be
// made here as well.
QString ToolTip(const char *text)
{
    return QStringLiteral("<H3><p>") + Tr(text) + QStringLiteral("</p></H3><p></p>");
}

// The group boxes of a page, top to bottom.
std::vector<QGroupBox *> GroupsOf(QWidget *page)
{
    // Looks just at the items lying directly in the page's layout, so a group box inside a nested
    // layout or another widget is not found. Hidden group boxes are still layout items and are
    // included. A page without a layout gives an empty list.
    std::vector<QGroupBox *> groups;
    QLayout *pLayout = page->layout();
    // itemAt(i)->widget() is null for spacers and nested layouts. qobject_cast passes the null on,
    // so such items are skipped.
    for (int i = 0; pLayout != nullptr && i < pLayout->count(); ++i)
        if (auto *pGroup = qobject_cast<QGroupBox *>(pLayout->itemAt(i)->widget()))
            groups.push_back(pGroup);
    return groups;
}

// Walks up the parent chain, starting with the widget itself, and returns the nearest enclosing
// group box. The result is null when the chain ends without one, so a caller that goes on to read
// the title relies on the widget standing in a group.
QGroupBox *GroupOf(QWidget *widget)
{
    for (QWidget *p = widget; p != nullptr; p = p->parentWidget())
        if (auto *pGroup = qobject_cast<QGroupBox *>(p))
            return pGroup;
    return nullptr;
}

// Collects the texts in index order, so one comparison with an expected list covers the number of
// items, their wording and their order.
QStringList ItemTexts(const QComboBox *comboBox)
{
    QStringList texts;
    for (int i = 0; i < comboBox->count(); ++i)
        texts << comboBox->itemText(i);
    return texts;
}

// Answers the message box a slot opens while the action runs, and tells
// what it said. A box that does not come leaves the text empty.
QString RunAnsweringMessageBox(const std::function<void()> &action)
{
    // The timer's handler writes into this local by reference. That works because the timer is
    // also local to this function and cannot fire after it has returned.
    QString text;
    QTimer timer;
    timer.setSingleShot(true);
    // The cast lets other modal widgets pass untouched, and an absent one gives null. The text is
    // read before reject() ends the box. As the timer is single-shot, one call answers at most one
    // box.
    QObject::connect(&timer, &QTimer::timeout, [&text] {
        if (auto *pBox = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            text = pBox->text();
            pBox->reject();
        }
    });
    // A zero timeout does not fire here but as soon as an event loop runs. The timer has to start
    // before the action, because a modal box blocks inside the action: its own event loop then
    // delivers the timeout, the box is rejected and the action can return. If the action runs no
    // event loop, the timer is destroyed unfired and the text stays empty.
    timer.start(0);
    action();
    return text;
}

// A dialog built in an empty home folder, as at the very first start.
class OptionsPagesFixture : public ::testing::Test
{
protected:
    // GoogleTest creates a new fixture object for each test, so every test gets its own temporary
    // folder and its own dialog, and changes made in one test cannot leak into the next.
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_oldHome = qgetenv("HOME");
        // HOME has to point to the temporary folder before the dialog is constructed. In the other
        // order the dialog would be built under the real home of whoever runs the tests, and the
        // first start values could differ from machine to machine.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        m_pWindow = std::make_unique<OrvOptionsWindow>();
    }

    void TearDown() override
    {
        // The dialog goes first, while HOME still points to the temporary folder, so that its
        // destructor also runs against that folder and not against the real home.
        m_pWindow.reset();
        qputenv("HOME", m_oldHome);
    }

    // Runs the change with the apply button off and tells whether the
    // change woke it up.
    bool CountsAsChange(const std::function<void()> &change)
    {
        // Switching the button off first makes each call independent of earlier ones, since a
        // button left on by a previous change would hide a missing signal. Just the button is
        // reset: the changed control values stay in the dialog, so consecutive calls in a test
        // build on one another.
        m_pWindow->m_pApplyButton->setEnabled(false);
        change();
        return m_pWindow->m_pApplyButton->isEnabled();
    }

    // The folder is removed when the fixture object is destroyed, which comes after TearDown, so
    // the dialog is already gone by then.
    QTemporaryDir m_home;
    QByteArray m_oldHome;
    std::unique_ptr<OrvOptionsWindow> m_pWindow;
};

using OptionsExportPage = OptionsPagesFixture;
using OptionsFileFormatsPage = OptionsPagesFixture;
using OptionsAutomaticsPage = OptionsPagesFixture;

// --------------------------------------------------------------------------
// Export

TEST_F(OptionsExportPage, IsTheSecondTabWithOneGroup)
{
    OrvOptionsWindow &w = *m_pWindow;
    ASSERT_NE(w.m_pExportWidget, nullptr);
    EXPECT_EQ(w.m_pExportWidget->objectName(), QStringLiteral("properties_program"));
    ASSERT_NE(w.m_pTabWidget, nullptr);
    // Tab indexes start at 0, so 1 is the second tab. indexOf gives -1 for a widget that is not a
    // tab page, which fails here too.
    EXPECT_EQ(w.m_pTabWidget->indexOf(w.m_pExportWidget), 1);
    EXPECT_EQ(w.m_pTabWidget->tabText(1), Tr("Export"));

    const std::vector<QGroupBox *> groups = GroupsOf(w.m_pExportWidget);
    // An ASSERT and not an EXPECT, because the lines below index into the list and must not run
    // when it is empty.
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]->title(), Tr("Externe Programme"));
    EXPECT_EQ(groups[0]->width(), 798);
    EXPECT_FALSE(groups[0]->isHidden());
}

// The item data, not the visible text, carries the file extension including its dot. Index 1, for
// example, shows the Jpeg entry and holds ".jpg". The two TIFF variants differ by extension alone:
// ".tif" stands for 8 bit and ".tiff" for 16 bit.
TEST_F(OptionsExportPage, FormatItemsCarryTheExtensions)
{
    const GUI::CComboBox *pCombo = m_pWindow->m_pExportFormatComboBox;
    ASSERT_NE(pCombo, nullptr);
    struct Item
    {
        const char *text;
        const char *data;
    };
    const Item items[] = {
        {"TIF 8-Bit (*.tif)", ".tif"},
        {"Jpeg 8-Bit (*.jpg)", ".jpg"},
        {"TIFF 16-Bit (*.tiff)", ".tiff"},
    };
    ASSERT_EQ(pCombo->count(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pCombo->itemText(i), Tr(items[i].text));
        EXPECT_EQ(pCombo->itemData(i).toString(), QString::fromLatin1(items[i].data));
    }
    EXPECT_EQ(pCombo->width(), 155);
    EXPECT_EQ(pCombo->toolTip(), ToolTip("tooltip Exportformat"));
}

// One table serves labels, line edits and a check box. The casts in the loop pick the checks that
// fit the type of each row, and the remaining checks apply to all rows.
TEST_F(OptionsExportPage, ControlsShowTheirTextsSizesAndToolTips)
{
    OrvOptionsWindow &w = *m_pWindow;
    struct Row
    {
        QWidget *widget;
        QString text; // of a label or check box
        QString toolTip;
        // 0 leaves the width unchecked, as for the check box.
        int width;
        int height; // 0: not fixed
    };
    const Row rows[] = {
        {w.m_pExportFormatLabel, Tr("Exportformat:"), QString(), 208, 0},
        {w.m_pExportOriginalPathCheckBox, Tr("Exportdateien im Originalpfad speichern"),
         ToolTip("Tooltip im Originalpfad speichern"), 0, 0},
        {w.m_pExportPrefixLabel, Tr("Datei-Prefix:"), QString(), 90, 0},
        {w.m_pExportPrefixLineEdit, QString(), ToolTip("Prefix eingeben"), 110, 24},
        {w.m_pExportSuffixLabel, Tr("Datei-Suffix:"), QString(), 90, 0},
        {w.m_pExportSuffixLineEdit, QString(), ToolTip("Suffix eingeben"), 110, 24},
        {w.m_pExportExampleLabel, QString(), QString(), 210, 0},
    };
    for (const Row &row : rows) {
        ASSERT_NE(row.widget, nullptr);
        SCOPED_TRACE((row.text + row.toolTip).toStdString());
        // A label whose expected text is empty is left out of the text check. This concerns the
        // example label, whose row pins its width, its group and the absence of a tooltip but not
        // what it shows.
        if (auto *pLabel = qobject_cast<QLabel *>(row.widget); pLabel != nullptr && !row.text.isEmpty()) {
            EXPECT_EQ(pLabel->text(), row.text);
        }
        if (auto *pCheckBox = qobject_cast<QCheckBox *>(row.widget)) {
            EXPECT_EQ(pCheckBox->text(), row.text);
        }
        // A null QString equals an empty one, so rows with QString() assert that the control has
        // no tooltip.
        EXPECT_EQ(row.widget->toolTip(), row.toolTip);
        if (row.width > 0) {
            // Equal minimum and maximum mean a fixed width. Reading the limits instead of width()
            // keeps the check independent of whether a layout has already run.
            EXPECT_EQ(row.widget->minimumWidth(), row.width);
            EXPECT_EQ(row.widget->maximumWidth(), row.width);
        }
        if (row.height > 0) {
            EXPECT_EQ(row.widget->maximumHeight(), row.height);
        }
        EXPECT_EQ(GroupOf(row.widget)->title(), Tr("Externe Programme"));
    }
    for (GUI::QLineEditExt *pEdit : {w.m_pExportPrefixLineEdit, w.m_pExportSuffixLineEdit})
        EXPECT_EQ(pEdit->contextMenuPolicy(), Qt::NoContextMenu);
}

TEST_F(OptionsExportPage, FourEditorRowsOnlyTheFirstWithAToolTip)
{
    OrvOptionsWindow &w = *m_pWindow;
    // The array takes its size from EXTERNAL_COUNT. More captions than that do not compile, but
    // when the constant grows the added entries are null pointers until captions are supplied.
    // Other tests on this page use a literal 4 for the editor rows and have to follow such a
    // change.
    const char *captions[OrvOptionsWindow::EXTERNAL_COUNT] = {"Bildbearbeiter", "Bildbearbeiter CS6",
                                                              "Bildbearbeiter LR4", "Bildbearbeiter ELE11"};
    for (int i = 0; i < OrvOptionsWindow::EXTERNAL_COUNT; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(w.m_pExternalCheckBox[i], nullptr);
        ASSERT_NE(w.m_pExternalLineEdit[i], nullptr);
        ASSERT_NE(w.m_pExternalButton[i], nullptr);
        EXPECT_EQ(w.m_strExternalName[i], Tr(captions[i]));
        EXPECT_EQ(w.m_pExternalCheckBox[i]->text(), w.m_strExternalName[i]);
        EXPECT_EQ(w.m_pExternalCheckBox[i]->width(), 204);
        EXPECT_EQ(w.m_pExternalLineEdit[i]->size(), QSize(400, 24));
        EXPECT_EQ(w.m_pExternalLineEdit[i]->contextMenuPolicy(), Qt::NoContextMenu);
        // Row 0 alone carries the tooltip of the path field; for rows 1 to 3 the expected
        // QString() demands that there is none.
        EXPECT_EQ(w.m_pExternalLineEdit[i]->toolTip(), i == 0 ? ToolTip("EXTERNAL_EDITOR") : QString());
        EXPECT_EQ(w.m_pExternalButton[i]->text(), Tr("..."));
        EXPECT_EQ(w.m_pExternalButton[i]->size(), QSize(64, 24));
        EXPECT_EQ(w.m_pExternalButton[i]->toolTip(), ToolTip("Programm auswählen"));
        EXPECT_EQ(GroupOf(w.m_pExternalButton[i])->title(), Tr("Externe Programme"));
    }
}

TEST_F(OptionsExportPage, FirstStartValues)
{
    OrvOptionsWindow &w = *m_pWindow;
    // Index 2 is the 16-bit entry, the one with ".tiff" as its data.
    EXPECT_EQ(w.m_pExportFormatComboBox->currentIndex(), 2);
    EXPECT_TRUE(w.m_pExportOriginalPathCheckBox->isChecked());
    EXPECT_EQ(w.m_pExportPrefixLineEdit->text(), QString());
    EXPECT_EQ(w.m_pExportSuffixLineEdit->text(), QStringLiteral("Acutix"));
    // Exactly one editor is chosen, the one the index names.
    ASSERT_LT(w.m_uiExternalIndex, 4u);
    // The comparison must hold for each row, so it fails both when no box is checked and when a
    // second one is. The assertion before it makes sure the index names one of the four rows, as
    // otherwise every box would be expected to be off.
    for (unsigned int i = 0; i < 4; ++i)
        EXPECT_EQ(w.m_pExternalCheckBox[i]->isChecked(), i == w.m_uiExternalIndex) << i;
    // The naming controls are offered while exports go beside the original.
    for (QWidget *pWidget : {static_cast<QWidget *>(w.m_pExportPrefixLabel),
                             static_cast<QWidget *>(w.m_pExportPrefixLineEdit),
                             static_cast<QWidget *>(w.m_pExportSuffixLabel),
                             static_cast<QWidget *>(w.m_pExportSuffixLineEdit),
                             static_cast<QWidget *>(w.m_pExportExampleLabel)})
        EXPECT_FALSE(pWidget->isHidden());
}

// Each change has to alter a value, because Qt controls emit no change signal when they are set to
// what they already hold. The format, for instance, starts at index 2 and is moved to 0.
TEST_F(OptionsExportPage, UserChangesCountAsChanges)
{
    OrvOptionsWindow &w = *m_pWindow;
    struct Case
    {
        const char *name;
        std::function<void()> change;
    };
    // The cases run in this order on the same dialog. Clicking the path box switches it off and so
    // hides the prefix and suffix fields, which shows that the following setText calls count on
    // hidden fields too. setText does not emit textEdited, so the dialog has to react to a signal
    // that is also sent for text set in code.
    const Case cases[] = {
        {"format", [&w] { w.m_pExportFormatComboBox->setCurrentIndex(0); }},
        {"original path", [&w] { w.m_pExportOriginalPathCheckBox->click(); }},
        {"prefix", [&w] { w.m_pExportPrefixLineEdit->setText(QStringLiteral("pre")); }},
        {"suffix", [&w] { w.m_pExportSuffixLineEdit->setText(QStringLiteral("post")); }},
        {"editor 0", [&w] { w.m_pExternalLineEdit[0]->setText(QStringLiteral("/usr/bin/a")); }},
        {"editor 1", [&w] { w.m_pExternalLineEdit[1]->setText(QStringLiteral("/usr/bin/b")); }},
        {"editor 2", [&w] { w.m_pExternalLineEdit[2]->setText(QStringLiteral("/usr/bin/c")); }},
        {"editor 3", [&w] { w.m_pExternalLineEdit[3]->setText(QStringLiteral("/usr/bin/d")); }},
        {"editor box 3", [&w] { w.m_pExternalCheckBox[3]->click(); }},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(CountsAsChange(c.change)) << c.name;
}

// Pins which signal the box is wired to. click() emits clicked, while setChecked() emits just the
// state signals, so connecting the dialog to toggled or stateChanged instead would make the first
// expectation fail.
TEST_F(OptionsExportPage, OriginalPathCountsOnlyWhenTheUserClicks)
{
    OrvOptionsWindow &w = *m_pWindow;
    // Set in code, the box changes its state but not the options.
    const bool bBefore = w.m_pExportOriginalPathCheckBox->isChecked();
    EXPECT_FALSE(CountsAsChange([&w, bBefore] { w.m_pExportOriginalPathCheckBox->setChecked(!bBefore); }));
    EXPECT_EQ(w.m_pExportOriginalPathCheckBox->isChecked(), !bBefore);

    // Clicked by the user, it shows or hides the naming controls.
    for (bool bChecked : {false, true, false}) {
        // Puts the box into the opposite state, outside CountsAsChange, so that the click lands on
        // bChecked. In the first pass it is set to true and the click turns it to false; in the
        // second it is set to false and clicked to true. Both directions are covered, and hiding a
        // second time after showing.
        w.m_pExportOriginalPathCheckBox->setChecked(!bChecked);
        EXPECT_TRUE(CountsAsChange([&w] { w.m_pExportOriginalPathCheckBox->click(); }));
        ASSERT_EQ(w.m_pExportOriginalPathCheckBox->isChecked(), bChecked);
        // isHidden() tells the state of the control itself. isVisible() would also require its
        // parents to be on screen, and the fixture does not show the dialog.
        EXPECT_EQ(w.m_pExportPrefixLineEdit->isHidden(), !bChecked);
        EXPECT_EQ(w.m_pExportSuffixLineEdit->isHidden(), !bChecked);
        EXPECT_EQ(w.m_pExportExampleLabel->isHidden(), !bChecked);
    }
}

TEST_F(OptionsExportPage, ClickingAnEditorBoxChoosesThatEditorAlone)
{
    OrvOptionsWindow &w = *m_pWindow;
    // The order mixes upward and downward jumps. Neighbouring values differ, so each click after
    // the first pass goes to a box that is not the chosen one.
    for (unsigned int chosen : {2u, 0u, 3u, 1u}) {
        SCOPED_TRACE(chosen);
        // Can apply in the first pass, when row 2 is the one chosen at start. Later passes begin
        // with the box of the previous pass checked, so they do click.
        if (w.m_pExternalCheckBox[chosen]->isChecked())
            continue; // a click on the chosen one is a different story
        w.m_pExternalCheckBox[chosen]->click();
        EXPECT_EQ(w.m_uiExternalIndex, chosen);
        for (unsigned int i = 0; i < 4; ++i)
            EXPECT_EQ(w.m_pExternalCheckBox[i]->isChecked(), i == chosen) << i;
    }
}

// Replaces the file dialog with a function that records what it was asked and returns a prepared
// answer, so that the buttons can be clicked without a modal dialog opening.
TEST_F(OptionsExportPage, EachEditorButtonChoosesTheProgramOfItsRow)
{
    OrvOptionsWindow &w = *m_pWindow;
    struct Asked
    {
        QString title;
        QString start;
    };
    std::vector<Asked> asked;
    QString answer;
    // The function holds references to the locals asked and answer, while the chooser is set
    // through a class-wide call and not on this dialog. It therefore has to be withdrawn at the
    // end of the test, before those locals disappear.
    OptionsChoosers::SetFileChooser(
        [&asked, &answer](QWidget *, const QString &title, const QString &start, const QString &) {
            asked.push_back({title, start});
            return answer;
        });
    for (int i = 0; i < OrvOptionsWindow::EXTERNAL_COUNT; ++i) {
        SCOPED_TRACE(i);
        // Each row gets its own path, "/opt/editor0" to "/opt/editor3". A button that passed on
        // the path of another row would be noticed in the recorded start value.
        const QString before = QStringLiteral("/opt/editor%1").arg(i);
        w.m_pExternalLineEdit[i]->setText(before);

        // Cancelled: the row keeps its program.
        answer.clear();
        asked.clear();
        w.m_pExternalButton[i]->click();
        // Exactly one question per click; the assertion also guards the access to asked[0].
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].title, Tr("Programm auswählen"));
        EXPECT_EQ(asked[0].start, before);
        EXPECT_EQ(w.m_pExternalLineEdit[i]->text(), before);

        // Chosen: the row, and only the row, takes it, and that is a change.
        answer = QStringLiteral("/usr/local/bin/editor-new%1").arg(i);
        // The answer is read through the reference at the time of the click, so assigning it
        // beforehand is enough and the chooser need not be set again.
        EXPECT_TRUE(CountsAsChange([&w, i] { w.m_pExternalButton[i]->click(); }));
        EXPECT_EQ(w.m_pExternalLineEdit[i]->text(), answer);
        // The answers differ by row number, which keeps this check valid as the rows fill up. With
        // i = 2 the answer ends in "editor-new2", while rows 0 and 1 already hold "editor-new0"
        // and "editor-new1".
        for (int j = 0; j < OrvOptionsWindow::EXTERNAL_COUNT; ++j) {
            if (j != i) {
                EXPECT_NE(w.m_pExternalLineEdit[j]->text(), answer) << j;
            }
        }
    }
    // An empty function takes the recording one out of use, so that later tests do not call into
    // locals of this one.
    OptionsChoosers::SetFileChooser({});
}

// --------------------------------------------------------------------------
// Speicherformate

TEST_F(OptionsFileFormatsPage, ThreeGroupsOnTheThirdTab)
{
    OrvOptionsWindow &w = *m_pWindow;
    ASSERT_NE(w.m_pFileFormatWidget, nullptr);
    EXPECT_EQ(w.m_pFileFormatWidget->objectName(), QStringLiteral("properties_fileformat"));
    EXPECT_EQ(w.m_pTabWidget->indexOf(w.m_pFileFormatWidget), 2);
    EXPECT_EQ(w.m_pTabWidget->tabText(2), Tr("Speicherformate"));

    const std::vector<QGroupBox *> groups = GroupsOf(w.m_pFileFormatWidget);
    const char *titles[] = {"Jpeg", "Tiff", "Png"};
    // The size has to be certain before the loop and the comparisons below index the list.
    ASSERT_EQ(groups.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(groups[i]->title(), Tr(titles[i]));
        EXPECT_EQ(groups[i]->width(), 798);
        EXPECT_FALSE(groups[i]->isHidden());
    }
    // Compares the group boxes themselves and not their titles, so a control in a different box
    // with the same title would still fail.
    EXPECT_EQ(GroupOf(w.m_pFFjpgQualitySlider), groups[0]);
    EXPECT_EQ(GroupOf(w.m_pFFjpgOptimizeCheckBox), groups[0]);
    EXPECT_EQ(GroupOf(w.m_pFFjpgProgressiveCheckBox), groups[0]);
    EXPECT_EQ(GroupOf(w.m_pFFtifCompressionComboBox), groups[1]);
    EXPECT_EQ(GroupOf(w.m_pFFpngCompressionComboBox), groups[2]);
    EXPECT_EQ(GroupOf(w.m_pFFpngInterlaceCheckBox), groups[2]);
}

// Covers the range and stepping set on the slider as well as its value. The centre value and the
// current value are separate properties that happen to agree at first start, so both are checked.
TEST_F(OptionsFileFormatsPage, JpegQualitySlider)
{
    OrvSlider *pSlider = m_pWindow->m_pFFjpgQualitySlider;
    ASSERT_NE(pSlider, nullptr);
    EXPECT_EQ(pSlider->GetName(), Tr("Qualität"));
    EXPECT_EQ(pSlider->minimum(), 10);
    EXPECT_EQ(pSlider->maximum(), 100);
    EXPECT_EQ(pSlider->singleStep(), 1);
    EXPECT_EQ(pSlider->GetQuantum(), 1u);
    EXPECT_TRUE(pSlider->GetUpdateWhileDragging());
    EXPECT_EQ(pSlider->GetCenterValueInt(), 95);
    EXPECT_EQ(pSlider->width(), 250);
    EXPECT_EQ(pSlider->toolTip(), ToolTip("Tooltip jpg qualität"));
    // The defaults put it on its centre value.
    EXPECT_EQ(pSlider->GetValueInt(), 95);
}

// In contrast to the export format list, these items have no data, so the index itself is the
// value. Inserting or reordering entries would change what an existing index means.
TEST_F(OptionsFileFormatsPage, CompressionListsAreIndexesWithoutData)
{
    OrvOptionsWindow &w = *m_pWindow;
    struct Case
    {
        GUI::CComboBox *combo;
        QLabel *label;
        QStringList items;
        QString toolTip;
        int firstStartIndex;
    };
    // The last number of each row is the start index: 3 selects "LZW" in the Tiff list and 2
    // selects "png compress normal" in the Png list.
    const Case cases[] = {
        {w.m_pFFtifCompressionComboBox, w.m_pFFtifCompressionLabel,
         {Tr("nicht komprimiert"), Tr("Packbits"), Tr("Deflate"), Tr("LZW")},
         ToolTip("Tooltip Fileformat Tif Compression Type"), 3},
        {w.m_pFFpngCompressionComboBox, w.m_pFFpngCompressionLabel,
         {Tr("nicht komprimiert"), Tr("png compress schnell"), Tr("png compress normal"), Tr("png compress maximal")},
         ToolTip("Tooltip Fileformat Png Compression Type"), 2},
    };
    for (const Case &c : cases) {
        ASSERT_NE(c.combo, nullptr);
        // The tooltip names the failing case because both labels read "Kompression" and could not
        // tell the lists apart.
        SCOPED_TRACE(c.toolTip.toStdString());
        EXPECT_EQ(ItemTexts(c.combo), c.items);
        // itemData returns an invalid QVariant for an item that was added without data.
        for (int i = 0; i < c.combo->count(); ++i)
            EXPECT_FALSE(c.combo->itemData(i).isValid()) << i;
        EXPECT_EQ(c.combo->toolTip(), c.toolTip);
        EXPECT_EQ(c.combo->width(), 200);
        EXPECT_EQ(c.label->text(), Tr("Kompression"));
        EXPECT_EQ(c.label->width(), 120);
        EXPECT_EQ(c.combo->currentIndex(), c.firstStartIndex);
    }
}

// All three boxes are off at first start and not hidden, even though the dialog has not been
// shown: isHidden() does not depend on the dialog being on screen.
TEST_F(OptionsFileFormatsPage, CheckBoxesStartUnchecked)
{
    OrvOptionsWindow &w = *m_pWindow;
    struct Case
    {
        QCheckBox *box;
        const char *text;
        const char *toolTip;
    };
    const Case cases[] = {
        {w.m_pFFjpgOptimizeCheckBox, "Optimiertes Jpeg", "Tooltip Jpeg optimize"},
        {w.m_pFFjpgProgressiveCheckBox, "Progressive Jpeg speichern", "Tooltip Jpeg progressive"},
        {w.m_pFFpngInterlaceCheckBox, "Interlaced", "Tooltip png interlace"},
    };
    for (const Case &c : cases) {
        ASSERT_NE(c.box, nullptr);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.box->text(), Tr(c.text));
        EXPECT_EQ(c.box->toolTip(), ToolTip(c.toolTip));
        EXPECT_FALSE(c.box->isChecked());
        EXPECT_FALSE(c.box->isHidden());
    }
}

// Covers two user paths to the slider, its number box and a step action, next to the plain
// controls. Setting the slider through its own SetValueInt is treated differently and has a
// separate test.
TEST_F(OptionsFileFormatsPage, UserChangesCountAsChanges)
{
    OrvOptionsWindow &w = *m_pWindow;
    struct Case
    {
        const char *name;
        std::function<void()> change;
    };
    // The order matters for the last case. The optimize box starts off, its click above turns it
    // on, and so setChecked(false) really changes it. Placed before the click it would set the
    // value the box already has, no signal would come and the case would fail. The Tiff list goes
    // from index 3 to 0 and the Png list from 2 to 3, so these are real changes too.
    const Case cases[] = {
        {"quality typed", [&w] { w.m_pFFjpgQualitySlider->ValueBox()->setValue(80); }},
        {"quality stepped",
         [&w] { w.m_pFFjpgQualitySlider->TriggerAction(QAbstractSlider::SliderSingleStepSub); }},
        {"optimize", [&w] { w.m_pFFjpgOptimizeCheckBox->click(); }},
        {"progressive", [&w] { w.m_pFFjpgProgressiveCheckBox->click(); }},
        {"tif", [&w] { w.m_pFFtifCompressionComboBox->setCurrentIndex(0); }},
        {"png", [&w] { w.m_pFFpngCompressionComboBox->setCurrentIndex(3); }},
        {"interlace", [&w] { w.m_pFFpngInterlaceCheckBox->click(); }},
        // Value signals count even when the program sets the control.
        {"optimize in code", [&w] { w.m_pFFjpgOptimizeCheckBox->setChecked(false); }},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(CountsAsChange(c.change)) << c.name;
}

// Code may set the slider without waking the apply button, whereas the compression lists react to
// any real change of index, whoever makes it. The slider's value is checked after each call, so a
// call that simply did nothing would not pass.
TEST_F(OptionsFileFormatsPage, QualitySetInCodeIsNoChange)
{
    OrvOptionsWindow &w = *m_pWindow;
    EXPECT_FALSE(CountsAsChange([&w] { w.m_pFFjpgQualitySlider->SetValueInt(50); }));
    EXPECT_EQ(w.m_pFFjpgQualitySlider->GetValueInt(), 50);
    // Out of range in code: held at the ends, still no change.
    EXPECT_FALSE(CountsAsChange([&w] { w.m_pFFjpgQualitySlider->SetValueInt(5); }));
    // The lower end of the range is 10, so 5 becomes 10; the upper end is 100, so 1000 becomes
    // 100.
    EXPECT_EQ(w.m_pFFjpgQualitySlider->GetValueInt(), 10);
    EXPECT_FALSE(CountsAsChange([&w] { w.m_pFFjpgQualitySlider->SetValueInt(1000); }));
    EXPECT_EQ(w.m_pFFjpgQualitySlider->GetValueInt(), 100);
    // Setting the same index again is no change either.
    const int iIndex = w.m_pFFtifCompressionComboBox->currentIndex();
    // The list stays quiet just because the index is the same. Another index set in the same way
    // does count as a change.
    EXPECT_FALSE(CountsAsChange([&w, iIndex] { w.m_pFFtifCompressionComboBox->setCurrentIndex(iIndex); }));
}

// --------------------------------------------------------------------------
// Automatiken

TEST_F(OptionsAutomaticsPage, FourOfSevenGroupsAreShown)
{
    // Keeps the order and titles of the groups, the hidden ones included, so a group may not be
    // dropped merely because the user does not see it.
    OrvOptionsWindow &w = *m_pWindow;
    ASSERT_NE(w.m_pAutomaticsWidget, nullptr);
    EXPECT_EQ(w.m_pAutomaticsWidget->objectName(), QStringLiteral("properties_automatics"));
    EXPECT_EQ(w.m_pTabWidget->indexOf(w.m_pAutomaticsWidget), 3);
    EXPECT_EQ(w.m_pTabWidget->tabText(3), Tr("Automatiken"));

    struct Group
    {
        const char *title;
        bool shown;
    };
    const Group expected[] = {
        {"Primäre Anzeige", false},
        {"Sicherheitsabfragen", true},
        {"automatische Undo-Punkte", true},
        {"Bildvorbereitung", true},
        {"Bildspeicherung", false},
        {"Point of Interest", false},
        {"Bilddatenbrowser / Stapelverarbeitung", true},
    };
    // The hidden groups are in this list as well, since hiding a widget does not take it out of
    // its layout. That is why seven are expected and not four.
    const std::vector<QGroupBox *> groups = GroupsOf(w.m_pAutomaticsWidget);
    ASSERT_EQ(groups.size(), std::size(expected));
    for (size_t i = 0; i < groups.size(); ++i) {
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(groups[i]->title(), Tr(expected[i].title));
        // Just the group's own state is tested here. Controls inside a hidden group keep
        // isHidden() false unless they are hidden themselves.
        EXPECT_EQ(groups[i]->isHidden(), !expected[i].shown);
        EXPECT_EQ(groups[i]->width(), 798);
    }
    // The empty group holds no control.
    EXPECT_TRUE(groups[4]->findChildren<QWidget *>().isEmpty());
}

// Ties each box to its text, tooltip, group, own hidden state and first start state in one table,
// so that swapped members or a box placed in the wrong group show up.
TEST_F(OptionsAutomaticsPage, CheckBoxesTextsToolTipsGroupsAndFirstStartState)
{
    OrvOptionsWindow &w = *m_pWindow;
    struct Case
    {
        QCheckBox *box;
        const char *text;
        const char *toolTip;
        const char *group;
        bool hidden;
        bool firstStart;
    };
    // Two boxes start checked: the safety questions and the image preparation on import. The HDR
    // painter box is the one that is hidden itself, within a group that is shown. The Point of
    // Interest box is the reverse: its group is hidden, but the box has hidden set to false
    // because it was not hidden on its own.
    const Case cases[] = {
        {w.m_pAutoSafeBoxCheckBox, "Sicherheitsabfragen immer anzeigen", "Tooltip Sicherheitsabfragen CheckBox",
         "Sicherheitsabfragen", false, true},
        {w.m_pAutoUndoRAWCheckBox, "automatischen Undo-Punkt vor der RAW-Entwicklung",
         "Tooltip AutoUndoRAW CheckBox", "automatische Undo-Punkte", false, false},
        {w.m_pAutoUndoHDRpaintCheckBox, "automatischen Undo-Punkt vor dem HDR-Painter",
         "Tooltip AutoUndoHDRpaint CheckBox", "automatische Undo-Punkte", true, false},
        {w.m_pAutoUndoStencilCheckBox, "automatischen Undo-Punkt vor der Sensorfehlerkorrektur",
         "Tooltip AutoUndoStencil CheckBox", "automatische Undo-Punkte", false, false},
        {w.m_pAutoUndoSelectivePaintCheckBox, "automatischen Undo-Punkt vor dem selektiven Zeichnen",
         "Tooltip AutoUndoSelectivePaint CheckBox", "automatische Undo-Punkte", false, false},
        {w.m_pAutoRawDevOnImportCheckBox, "Bildvorbereitung bei Import anzeigen",
         "Tooltip BildvorbereitungImport CheckBox", "Bildvorbereitung", false, true},
        {w.m_pAutoPOIFullsizeCheckBox, "bei Aktivierung automatisch volle Auflösung aktivieren",
         "Tooltip AutoPOIFullsize CheckBox", "Point of Interest", false, false},
        {w.m_pBatchAutoLoadCheckBox,
         "den Bilddatenbrowser automatisch mit dem zuletzt genutzten Verzeichnis starten",
         "Tooltip BatchAutoLoad CheckBox", "Bilddatenbrowser / Stapelverarbeitung", false, false},
        {w.m_pBatchRecsursiveCheckBox,
         "im Bilddatenbrowser / Stapelverarbeitung 'Unterordner einbeziehen'' aktivieren",
         "Tooltip BatchRecursive CheckBox", "Bilddatenbrowser / Stapelverarbeitung", false, false},
    };
    for (const Case &c : cases) {
        ASSERT_NE(c.box, nullptr);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.box->text(), Tr(c.text));
        EXPECT_EQ(c.box->toolTip(), ToolTip(c.toolTip));
        // Checked apart from the title because GroupOf gives null for a box outside any group, and
        // the next line dereferences the result.
        ASSERT_NE(GroupOf(c.box), nullptr);
        EXPECT_EQ(GroupOf(c.box)->title(), Tr(c.group));
        EXPECT_EQ(c.box->isHidden(), c.hidden);
        EXPECT_EQ(c.box->isChecked(), c.firstStart);
    }
}

// Checks the positions within the group layouts, which the table of texts and states does not
// cover.
TEST_F(OptionsAutomaticsPage, ListsKeepTheirOrder)
{
    OrvOptionsWindow &w = *m_pWindow;
    // Auto-load stands above the subfolder option, against the member order.
    ASSERT_NE(GroupOf(w.m_pBatchAutoLoadCheckBox), nullptr);
    ASSERT_NE(GroupOf(w.m_pAutoUndoRAWCheckBox), nullptr);
    QLayout *pBatch = GroupOf(w.m_pBatchAutoLoadCheckBox)->layout();
    ASSERT_NE(pBatch, nullptr);
    // indexOf counts layout items and gives -1 for a widget that is not directly in this layout,
    // so the check also fails if a box is moved into a nested layout.
    EXPECT_EQ(pBatch->indexOf(w.m_pBatchAutoLoadCheckBox), 0);
    EXPECT_EQ(pBatch->indexOf(w.m_pBatchRecsursiveCheckBox), 1);
    EXPECT_EQ(pBatch->spacing(), 20);

    QLayout *pUndo = GroupOf(w.m_pAutoUndoRAWCheckBox)->layout();
    ASSERT_NE(pUndo, nullptr);
    const QWidget *order[] = {w.m_pAutoUndoRAWCheckBox, w.m_pAutoUndoHDRpaintCheckBox, w.m_pAutoUndoStencilCheckBox,
                              w.m_pAutoUndoSelectivePaintCheckBox};
    // The hidden HDR painter box keeps its place at index 1, so the two boxes after it stay at 2
    // and 3.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pUndo->indexOf(order[i]), i);
    EXPECT_EQ(pUndo->spacing(), 20);
}

// Tests a list whose whole group is hidden. It still has to be filled, hold its default and report
// changes as a visible one does.
TEST_F(OptionsAutomaticsPage, FirstImageChoice)
{
    OrvOptionsWindow &w = *m_pWindow;
    ASSERT_NE(w.m_pAutoFirstImageComboBox, nullptr);
    EXPECT_EQ(ItemTexts(w.m_pAutoFirstImageComboBox),
              QStringList({Tr("HDR-Bild"), Tr("Tonemapping/Post-Processing")}));
    EXPECT_FALSE(w.m_pAutoFirstImageComboBox->itemData(0).isValid());
    EXPECT_EQ(w.m_pAutoFirstImageComboBox->toolTip(), ToolTip("Tooltip AutoFirstImage ComboBox"));
    EXPECT_EQ(w.m_pAutoFirstImageComboBox->width(), 300);
    EXPECT_EQ(w.m_pAutoFirstImageLabel->text(), Tr("Erste Bildanzeige:"));
    EXPECT_EQ(w.m_pAutoFirstImageLabel->width(), 150);
    EXPECT_EQ(GroupOf(w.m_pAutoFirstImageComboBox)->title(), Tr("Primäre Anzeige"));
    // Index 1 is "Tonemapping/Post-Processing". Starting there makes the step to 0 below a real
    // change.
    EXPECT_EQ(w.m_pAutoFirstImageComboBox->currentIndex(), 1);
    // Hidden with its group, it still takes changes.
    EXPECT_TRUE(CountsAsChange([&w] { w.m_pAutoFirstImageComboBox->setCurrentIndex(0); }));
    EXPECT_EQ(w.m_pAutoFirstImageComboBox->currentIndex(), 0);
}

// toggle() emits no clicked signal, so these boxes have to count through their state signals. The
// box for the original path on the export page behaves the other way round.
TEST_F(OptionsAutomaticsPage, EveryCheckBoxCountsAsChange)
{
    OrvOptionsWindow &w = *m_pWindow;
    // The safety questions box is left to its own test: switching it off warns.
    QCheckBox *boxes[] = {w.m_pAutoUndoRAWCheckBox,      w.m_pAutoUndoHDRpaintCheckBox,
                          w.m_pAutoUndoStencilCheckBox,  w.m_pAutoUndoSelectivePaintCheckBox,
                          w.m_pAutoRawDevOnImportCheckBox, w.m_pAutoPOIFullsizeCheckBox,
                          w.m_pBatchRecsursiveCheckBox,  w.m_pBatchAutoLoadCheckBox};
    for (QCheckBox *pBox : boxes) {
        SCOPED_TRACE(pBox->text().toStdString());
        const bool bBefore = pBox->isChecked();
        // Toggling twice tests both directions whatever the start state is, and brings the box
        // back. The undo box for RAW goes off, on, off; the import box goes on, off, on.
        EXPECT_TRUE(CountsAsChange([pBox] { pBox->toggle(); }));
        EXPECT_TRUE(CountsAsChange([pBox] { pBox->toggle(); }));
        EXPECT_EQ(pBox->isChecked(), bBefore);
    }
}

// The warning is a modal box, so each click has to run inside RunAnsweringMessageBox; without it
// the click would wait for an answer that no one gives.
TEST_F(OptionsAutomaticsPage, SwitchingSafetyQuestionsOffWarnsOnce)
{
    OrvOptionsWindow &w = *m_pWindow;
    // The warning belongs to switching off, so the box must be on before the first click.
    // Otherwise the two halves of the test would run in the wrong order.
    ASSERT_TRUE(w.m_pAutoSafeBoxCheckBox->isChecked());
    QString warning;
    // The message box helper sits inside the change passed to CountsAsChange. The button is
    // therefore switched off before the click and read after the warning has been answered.
    EXPECT_TRUE(CountsAsChange(
        [&w, &warning] { warning = RunAnsweringMessageBox([&w] { w.m_pAutoSafeBoxCheckBox->click(); }); }));
    // Rejecting the warning does not take the click back: the box stays off, and the change
    // counts. The message informs and does not ask for consent.
    EXPECT_FALSE(w.m_pAutoSafeBoxCheckBox->isChecked());
    EXPECT_EQ(warning, Tr("Das Abschalten der Sicherheitsabfragen ist gefährlich."));

    // Switching them on again is a change without a warning.
    EXPECT_TRUE(CountsAsChange(
        [&w, &warning] { warning = RunAnsweringMessageBox([&w] { w.m_pAutoSafeBoxCheckBox->click(); }); }));
    EXPECT_TRUE(w.m_pAutoSafeBoxCheckBox->isChecked());
    // The second call assigned warning anew, so an empty text means that no message box was
    // answered this time and not that the first text was kept.
    EXPECT_EQ(warning, QString());
}

} // namespace
