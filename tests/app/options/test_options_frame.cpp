// The options dialog as the user meets it: its tabs and the page
// "Programm", and its reactions to edits (help texts, export name rules,
// messages, folder and program choice, settings that reach the engine at
// once).

#include "app/options/orvoptionswindow.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/GUI_LineEdit.h"
#include "app/frame/GUI_SpinBox.h"
#include "helper/options.h"
#include "app/frame/orvslider.h"
#include "app/options/orvoptionswindow_choosers.h"
#include "tests/app/options/optionstext.h"
#include "engine/core/MP_calc_settings.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTextBrowser>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#ifndef ACUTIX_TEST_TRANSLATIONS_DIR
#error "The test needs the build's translations folder"
#endif

namespace {

// Works the options dialog with clicks, key presses and a few direct slot calls, then checks its
// widgets, the messages it showed, the options file and the engine's switches. The fixture
// replaces what the dialog takes from the system: home folder, translations, disk size and the
// folder and program choosers. The dialog reads most of this while it is constructed, and Window()
// constructs it on first use, so a test arranges its surroundings first or resets m_pWindow to get
// a new one. Message boxes are answered by an event filter that also collects their texts.
const QString BUILT_TRANSLATIONS = QStringLiteral(ACUTIX_TEST_TRANSLATIONS_DIR);

using optionstest::Tr;

// Answers every message box the code under test runs modally, as a user
// pressing its only button would, and keeps the texts in the order they
// came up. The answer is queued, so it runs inside the box's own loop.
class MessageBoxAnswerer : public QObject
{
public:
    // A filter on the application object sees the events of the widgets in the program, so the
    // boxes need not be known beforehand. The application has to exist before this object and
    // outlive it.
    MessageBoxAnswerer() { qApp->installEventFilter(this); }
    ~MessageBoxAnswerer() override { qApp->removeEventFilter(this); }

    // Empties the list as it hands it over, so a check sees only the messages since the last call;
    // calling it and dropping the result clears old ones.
    QStringList Take()
    {
        QStringList texts = m_Texts;
        m_Texts.clear();
        return texts;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The show event arrives for a box opened anywhere in the dialog's code, before the box
        // waits for its answer.
        if (event->type() == QEvent::Show) {
            if (auto *box = qobject_cast<QMessageBox *>(watched)) {
                m_Texts << box->text();
                // A click made here would come before the box's own loop is running. With the box
                // as context object, Qt drops the queued call if the box is destroyed first.
                QMetaObject::invokeMethod(
                    box, [box] { box->buttons().isEmpty() ? box->reject() : box->buttons().front()->click(); },
                    Qt::QueuedConnection);
            }
        }
        // The base class returns false, so the event still reaches the box; the filter only
        // watches.
        return QObject::eventFilter(watched, event);
    }

private:
    QStringList m_Texts;
};

// Which translation files the language list finds.
enum class ETranslations
{
    Built,          // the build's German and English files
    GermanFrench,   // a German and a French file only
    None,           // an empty folder
};

// Home folder, the options singleton, the engine's switches and the
// dialog's system answers are process-wide: each test gets its own and
// leaves them as it found them.
class OptionsFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Home.isValid());
        ASSERT_TRUE(m_Folders.isValid());
        // Without the build's files the language list would shrink to its single fallback entry,
        // and the tests would fail far from the cause.
        ASSERT_TRUE(QFileInfo::exists(BUILT_TRANSLATIONS + QStringLiteral("/tonvarra_de.qm")));
        // Tells an unset HOME from an empty one, which qgetenv alone cannot; TearDown needs the
        // difference.
        m_bHadHome = qEnvironmentVariableIsSet("HOME");
        m_OldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_Home.path()));
        // Opening a file for writing does not create its folder, so WriteOptionsFile depends on
        // this one being there.
        ASSERT_TRUE(QDir().mkpath(PerUserFolder()));

        // The engine keeps these switches for the whole process, and both the tests and the dialog
        // change them; TearDown puts the old values back.
        m_iOldForceMode = MP_UI_GetCalcForceMode();
        m_iOldCompression = MP_UI_GetCompressionLevel();
        m_iOldTimeLineMode = MP_UI_GetSaveTimeLineMode();

        UseTranslations(ETranslations::Built, QStringLiteral("de_DE"));
        // A fixed disk size keeps the free space field independent of the machine the test runs
        // on; FreeSpaceRangeFollowsTheDiskSize sets its own.
        UseDiskSize(499.7);
    }

    void TearDown() override
    {
        // The window goes first, while the choosers, the options object and the temporary home it
        // was built with are still in place.
        m_pWindow.reset();
        // The choosers installed by the tests capture local variables by reference, and those are
        // gone once the test body has ended. The empty functions make sure that no later call
        // reaches them.
        OptionsChoosers::SetFolderChooser({});
        OptionsChoosers::SetFileChooser({});
        OptionsChoosers::SetDiskSpaceProbe({});
        // Drops the singleton with the translations folder and locale set for this test; the next
        // SetUp gets a new one from getInstance.
        COptions::destroy();
        MP_UI_SetCalcForceMode(m_iOldForceMode);
        MP_UI_SetCompressionLevel(m_iOldCompression);
        MP_UI_SetSaveTimeLineMode(m_iOldTimeLineMode);
        if (m_bHadHome)
            qputenv("HOME", m_OldHome);
        else
            qunsetenv("HOME");
    }

    // Has to match the folder the program derives from HOME;
    // MissingOptionsFileIsWrittenWithTheDefaults depends on it by looking for the written file
    // here.
    QString PerUserFolder() const { return m_Home.path() + QStringLiteral("/Acutix Pro"); }
    QString OptionsFile() const { return PerUserFolder() + QStringLiteral("/options.ini"); }

    // To be called before the window is built: the language list is filled during construction,
    // and a window that already exists keeps its old list.
    void UseTranslations(ETranslations which, const QString &locale)
    {
        QString folder = BUILT_TRANSLATIONS;
        if (which != ETranslations::Built) {
            folder = m_Folders.path() + (which == ETranslations::None ? QStringLiteral("/none")
                                                                       : QStringLiteral("/de_fr"));
            QDir().mkpath(folder);
            if (which == ETranslations::GermanFrench) {
                const QString german = BUILT_TRANSLATIONS + QStringLiteral("/tonvarra_de.qm");
                QFile::copy(german, folder + QStringLiteral("/tonvarra_de.qm"));
                // The list goes by the file's name, so a copy of the German file can stand in for
                // a French translation. QFile::copy does not overwrite, so a second call leaves
                // the files as they are.
                QFile::copy(german, folder + QStringLiteral("/tonvarra_fr.qm"));
            }
        }
        COptions *options = COptions::getInstance();
        options->SetTranslationsFolder(folder);
        options->m_strLocale = locale;
    }

    void UseDiskSize(double totalGB)
    {
        // Captures the size by value, because the probe is called long after this function has
        // returned. It ignores the path, so each volume appears equally large.
        OptionsChoosers::SetDiskSpaceProbe([totalGB](const char *, double *total, double *freeSpace) {
            // Either pointer may be null when the caller wants only one of the numbers.
            if (total)
                *total = totalGB;
            // The free space is half the disk; with a total of zero or less it is -1, the same
            // sign for no answer that the tests use for the total.
            if (freeSpace)
                *freeSpace = totalGB > 0 ? totalGB / 2 : -1.0;
        });
    }

    // Has to come before Window(), as the dialog reads the file during construction. A failed
    // check here ends only this helper, not the calling test.
    void WriteOptionsFile(const QByteArray &contents)
    {
        QFile file(OptionsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(contents), contents.size());
    }

    OrvOptionsWindow &Window()
    {
        // Later calls return the same window; resetting m_pWindow is the way to have the
        // constructor run again under changed conditions.
        if (!m_pWindow)
            m_pWindow = std::make_unique<OrvOptionsWindow>();
        return *m_pWindow;
    }

    QGroupBox *Group(const QString &title)
    {
        // Compares only the beginning of the title, because the GPU group adds a remark in
        // brackets when OpenCL is not available. Hidden groups are found as well.
        for (QGroupBox *group : Window().m_pProgramWidget->findChildren<QGroupBox *>()) {
            if (group->title().startsWith(title))
                return group;
        }
        ADD_FAILURE() << "no group " << title.toStdString();
        return nullptr;
    }

    // Finds the panel by its type, so it relies on the dialog having one text browser; it builds
    // the window if there is none yet.
    QTextBrowser *HelpPanel() { return Window().findChild<QTextBrowser *>(); }

    // The user picks the next or the previous item of a combo box with the
    // arrow keys.
    static void PressKey(QWidget *widget, int key)
    {
        // sendEvent delivers at once and needs neither focus nor a visible window. A message box
        // caused by the key runs inside this call, so its text has been collected when the call
        // returns.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &release);
    }

    QTemporaryDir m_Home;
    QTemporaryDir m_Folders;
    // Stands before m_pWindow, so the filter is in place before a window is built and is removed
    // only after the window is gone.
    MessageBoxAnswerer m_Boxes;
    std::unique_ptr<OrvOptionsWindow> m_pWindow;

private:
    bool m_bHadHome = false;
    QByteArray m_OldHome;
    int m_iOldForceMode = 0;
    int m_iOldCompression = 0;
    int m_iOldTimeLineMode = 0;
};

// ---------------------------------------------------------------------------
// The frame and the page "Programm"

using OptionsFrame = OptionsFrameTest;

TEST_F(OptionsFrame, FourTabsInOrderAndNoneForTheCalculationPage)
{
    OrvOptionsWindow &window = Window();
    EXPECT_EQ(g_pOptionsWindow, &window);
    EXPECT_EQ(window.windowTitle(), Tr("Einstellungen"));
    QTabWidget *tabs = window.m_pTabWidget;
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->objectName(), QStringLiteral("options_programm_tab"));

    const std::pair<QWidget *, QString> expected[] = {
        {window.m_pProgramWidget, Tr("Programm")},
        {window.m_pExportWidget, Tr("Export")},
        {window.m_pFileFormatWidget, Tr("Speicherformate")},
        {window.m_pAutomaticsWidget, Tr("Automatiken")},
    };
    ASSERT_EQ(tabs->count(), 4);
    for (int i = 0; i < 4; ++i) {
        // tabs->widget returns null for a missing page, so a null member would compare as equal in
        // the next line; this check rules that out.
        EXPECT_NE(expected[i].first, nullptr) << i;
        EXPECT_EQ(tabs->widget(i), expected[i].first) << i;
        EXPECT_EQ(tabs->tabText(i), expected[i].second) << i;
    }
    ASSERT_NE(window.m_pCalcWidget, nullptr);
    EXPECT_EQ(tabs->indexOf(window.m_pCalcWidget), -1);
    EXPECT_EQ(window.m_pProgramWidget->objectName(), QStringLiteral("properties_program"));
    // findChildren includes the hidden groups, so these have to keep the common width too.
    for (QGroupBox *group : window.m_pProgramWidget->findChildren<QGroupBox *>())
        EXPECT_EQ(group->width(), 798) << group->title().toStdString();

    // The button row.
    const std::pair<QPushButton *, QString> buttons[] = {
        {window.m_pConfirmButton, Tr("OK")},
        {window.m_pCancelButton, Tr("Abbrechen")},
        {window.m_pApplyButton, Tr("Übernehmen")},
    };
    for (const auto &[button, text] : buttons) {
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), text);
        EXPECT_EQ(button->size(), QSize(106, 34)) << text.toStdString();
    }
    ASSERT_NE(window.m_pDefaultButton, nullptr);
    // This button carries only an icon; its square of 34 has the height of the three text buttons.
    EXPECT_TRUE(window.m_pDefaultButton->text().isEmpty());
    EXPECT_EQ(window.m_pDefaultButton->size(), QSize(34, 34));
    EXPECT_FALSE(window.m_pDefaultButton->icon().isNull());
    // focusWidget names the child that would receive the keyboard if the window were active, so it
    // can be checked without showing the window.
    EXPECT_EQ(window.focusWidget(), window.m_pConfirmButton);
    // The help panel exists beside the column.
    EXPECT_NE(HelpPanel(), nullptr);
    EXPECT_TRUE(m_Boxes.Take().isEmpty());
}

TEST_F(OptionsFrame, ProgramPageOffersOnlyItsVisibleControls)
{
    OrvOptionsWindow &window = Window();
    QWidget *page = window.m_pProgramWidget;
    struct Row
    {
        const char *what;
        QWidget *widget;
        bool visible;
    };
    const std::vector<Row> rows = {
        {"projects label", window.m_pPathLabel[OrvOptionsWindow::PATH_PROJECTS], true},
        {"projects folder", window.m_pPathLineEdit[OrvOptionsWindow::PATH_PROJECTS], true},
        {"projects button", window.m_pPathButton[OrvOptionsWindow::PATH_PROJECTS], true},
        {"series label", window.m_pPathLabel[OrvOptionsWindow::PATH_SERIES], false},
        {"series folder", window.m_pPathLineEdit[OrvOptionsWindow::PATH_SERIES], false},
        {"series button", window.m_pPathButton[OrvOptionsWindow::PATH_SERIES], false},
        {"single label", window.m_pPathLabel[OrvOptionsWindow::PATH_SINGLE], true},
        {"single folder", window.m_pPathLineEdit[OrvOptionsWindow::PATH_SINGLE], true},
        {"single button", window.m_pPathButton[OrvOptionsWindow::PATH_SINGLE], true},
        {"results label", window.m_pPathLabel[OrvOptionsWindow::PATH_RESULTS], true},
        {"results folder", window.m_pPathLineEdit[OrvOptionsWindow::PATH_RESULTS], true},
        {"results button", window.m_pPathButton[OrvOptionsWindow::PATH_RESULTS], true},
        {"presets label", window.m_pPathLabel[OrvOptionsWindow::PATH_PRESETS], false},
        {"presets folder", window.m_pPathLineEdit[OrvOptionsWindow::PATH_PRESETS], false},
        {"presets button", window.m_pPathButton[OrvOptionsWindow::PATH_PRESETS], false},
        {"paths group", Group(Tr("Standardpfade")), true},
        {"gamma group", Group(Tr("Gamma Optionen")), false},
        {"gamma value", window.m_pGammaSpinBox, false},
        {"language group", Group(Tr("Sprache")), true},
        {"language box", window.m_pLanguageComboBox, true},
        {"restart label", window.m_pRestartLabel, true},
        {"GPU group", Group(Tr("GPU Beschleunigung")), false},
        {"OpenCL", window.m_pOpenCLCheckBox, false},
        {"tooltips group", Group(Tr("Groupbox ToolTips")), true},
        {"tooltips", window.m_pToolTipsCheckBox, true},
        {"projects group", Group(Tr("Projekte")), true},
        {"compression", window.m_pCompressionSlider, true},
        {"undo group", Group(Tr("Undo")), true},
        {"undo saving", window.m_pUndoSaveCheckBox, true},
        {"undo steps", window.m_pUndoMaxAmount, true},
        {"undo free space", window.m_pUndoSafetyMemSpinBox, true},
        {"preview group", Group(Tr("Groupbox Previewgröße")), false},
        {"preview size", window.m_pPreviewSizeSpinBox, false},
        {"preview 1:1", window.m_pPreviewSize1to1Button, false},
    };
    for (const Row &row : rows) {
        ASSERT_NE(row.widget, nullptr) << row.what;
        // isVisibleTo asks whether the control would appear if the page were shown. It takes
        // hidden parents into account, so a control inside a hidden group counts as hidden
        // although the dialog is not open.
        EXPECT_EQ(row.widget->isVisibleTo(page), row.visible) << row.what;
    }
    // A hidden control still exists and holds its own state: the gamma view
    // is hidden in its own right, not only with its group.
    EXPECT_TRUE(window.m_pGammaViewCheckBox->isHidden());
    EXPECT_EQ(window.m_pGammaSpinBox->minimum(), 0.1);
    EXPECT_EQ(window.m_pGammaSpinBox->maximum(), 9.9);
    EXPECT_EQ(window.m_pPreviewSizeSpinBox->suffix(), QStringLiteral(" ") + Tr("Megapixel"));
    // The same levels 0 to 5 that ProjectSettingsReachTheEngineAtOnce types in.
    EXPECT_EQ(window.m_pCompressionSlider->minimum(), 0);
    EXPECT_EQ(window.m_pCompressionSlider->maximum(), 5);
    // The position in this list is what the options file stores: the default undoamountindex of 5
    // is the last entry, without a fixed number.
    const QStringList undoItems = {Tr("1"), Tr("5"), Tr("10"), Tr("20"), Tr("50"), Tr("beliebig")};
    ASSERT_EQ(window.m_pUndoMaxAmount->count(), undoItems.size());
    for (int i = 0; i < undoItems.size(); ++i)
        EXPECT_EQ(window.m_pUndoMaxAmount->itemText(i), undoItems[i]);
    EXPECT_EQ(window.m_pPathLineEdit[0]->toolTip(),
              QStringLiteral("<H3><p>") + Tr("PATH_PROJECTS") + QStringLiteral("</p></H3><p></p>"));
    // The presets folder is one of the hidden rows and carries no tool tip.
    EXPECT_TRUE(window.m_pPathLineEdit[OrvOptionsWindow::PATH_PRESETS]->toolTip().isEmpty());
    // The narrow groups take the width of the folders' group.
    EXPECT_EQ(Group(Tr("Sprache"))->width(), Group(Tr("Standardpfade"))->width());
}

TEST_F(OptionsFrame, LanguageListHoldsOnlyTheAvailableTranslations)
{
    struct Case
    {
        const char *what;
        ETranslations translations;
        QStringList names;
        QStringList locales;
    };
    // The list follows the files found, but not one to one: the English file yields a British and
    // an American entry. With no file, British English remains, so the list is not empty.
    const std::vector<Case> cases = {
        {"German and French files", ETranslations::GermanFrench, {Tr("Deutsch"), Tr("French")}, {"de_DE", "fr_FR"}},
        {"the build's files", ETranslations::Built,
         {Tr("Deutsch"), Tr("English GB"), Tr("English US")}, {"de_DE", "en_GB", "en_US"}},
        {"no file at all", ETranslations::None, {Tr("English GB")}, {"en_GB"}},
    };
    for (const Case &c : cases) {
        UseTranslations(c.translations, QStringLiteral("de_DE"));
        // The new translations folder is set before the old window is dropped, because the next
        // call of Window() reads it while filling the list.
        m_pWindow.reset();
        GUI::CComboBox *box = Window().m_pLanguageComboBox;
        ASSERT_EQ(box->count(), c.names.size()) << c.what;
        for (int i = 0; i < box->count(); ++i) {
            EXPECT_EQ(box->itemText(i), c.names[i]) << c.what;
            EXPECT_EQ(box->itemData(i).toString(), c.locales[i]) << c.what;
        }
        // Selecting the current language while building is no change.
        EXPECT_TRUE(m_Boxes.Take().isEmpty()) << c.what;
    }
}

TEST_F(OptionsFrame, FreeSpaceRangeFollowsTheDiskSize)
{
    struct Case
    {
        const char *what;
        double total;
        // The size is cut to whole gigabytes and kept at 1 or more: 499.7 becomes 499, while 0.5
        // and the failed query both become 1.
        int maximum;
        // Cut off as well: a tenth of 499.7 is 49.97 and shows as 49, where rounding would show
        // 50. The tiny volume's 0.05 is raised to the minimum of 1.
        double value; // a tenth of the disk, within the range
    };
    const Case cases[] = {
        {"half a terabyte", 499.7, 499, 49},
        {"a large disk", 12000.0, 12000, 1200},
        {"a tiny volume", 0.5, 1, 1},
        {"no answer", -1.0, 1, 1},
    };
    for (const Case &c : cases) {
        UseDiskSize(c.total);
        m_pWindow.reset();
        // A first start: no stored value replaces the default.
        QFile::remove(OptionsFile());
        QDoubleSpinBox *spinBox = Window().m_pUndoSafetyMemSpinBox;
        EXPECT_EQ(spinBox->minimum(), 1.0) << c.what;
        EXPECT_EQ(spinBox->maximum(), c.maximum) << c.what;
        EXPECT_EQ(spinBox->value(), c.value) << c.what;
        EXPECT_EQ(spinBox->suffix(), Tr(" GB")) << c.what;
        EXPECT_EQ(spinBox->decimals(), 0) << c.what;
    }
}

TEST_F(OptionsFrame, OpenCLIsOfferedOnlyWhenTheEngineIsNotForcedToTheCpu)
{
    struct Case
    {
        int forceMode;
        bool enabled;
        QString title;
    };
    const QString unavailable = Tr("GPU Beschleunigung") + QStringLiteral(" (") + Tr("OpenCL nicht verfügbar") +
                                QStringLiteral(")");
    const Case cases[] = {
        {0, true, Tr("GPU Beschleunigung")},
        {1, false, unavailable},
        {2, false, unavailable},
    };
    for (const Case &c : cases) {
        // Set before the window is dropped and rebuilt, as the dialog looks at the mode during
        // construction.
        MP_UI_SetCalcForceMode(c.forceMode);
        m_pWindow.reset();
        OrvOptionsWindow &window = Window();
        EXPECT_EQ(window.m_pOpenCLCheckBox->isEnabled(), c.enabled) << c.forceMode;
        EXPECT_EQ(Group(Tr("GPU Beschleunigung"))->title(), c.title) << c.forceMode;
        // The group is hidden in each mode; the mode only decides its title and whether the box
        // can be used.
        EXPECT_TRUE(Group(Tr("GPU Beschleunigung"))->isHidden()) << c.forceMode;
        // An unusable OpenCL is never in use.
        if (!c.enabled) {
            EXPECT_FALSE(window.m_pOpenCLCheckBox->isChecked()) << c.forceMode;
        }
    }
}

TEST_F(OptionsFrame, MissingOptionsFileIsWrittenWithTheDefaults)
{
    ASSERT_FALSE(QFileInfo::exists(OptionsFile()));
    // The construction alone has to write the file; nothing is clicked or confirmed.
    Window();
    ASSERT_TRUE(QFileInfo::exists(OptionsFile()));
    // Reads the file with a separate QSettings object, so the values come from the disk and not
    // from the dialog's controls.
    QSettings settings(OptionsFile(), QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("paths/projects")).toString(), QString());
    EXPECT_EQ(settings.value(QStringLiteral("external/exportsuffix")).toString(), QStringLiteral("Acutix"));
    // 2 is the position in the export format list whose example name ends in .tiff.
    EXPECT_EQ(settings.value(QStringLiteral("external/saveformat")).toInt(), 2);
    EXPECT_EQ(settings.value(QStringLiteral("compression/undoamountindex")).toInt(), 5);
    EXPECT_TRUE(settings.value(QStringLiteral("automatics/m_pAutoSafeBoxCheckBox")).toBool());
    // Filling in the defaults is no edit by the user, so there is nothing to apply yet.
    EXPECT_FALSE(Window().m_pApplyButton->isEnabled());
    EXPECT_TRUE(m_Boxes.Take().isEmpty());
}

TEST_F(OptionsFrame, ProjectSettingsReachTheEngineAtOnce)
{
    OrvOptionsWindow &window = Window();
    // The user types the level into the slider's value box.
    for (int level : {3, 0, 5, 1, 4, 2}) {
        // Disabled again for each level, so that the enabled button below is the effect of this
        // entry.
        window.m_pApplyButton->setEnabled(false);
        // A number entered in the value box counts as the user's change, unlike SetValueInt on the
        // slider, and has to reach the engine without OK or Apply.
        window.m_pCompressionSlider->ValueBox()->setValue(level);
        EXPECT_EQ(MP_UI_GetCompressionLevel(), level);
        EXPECT_TRUE(window.m_pApplyButton->isEnabled()) << level;
    }
    // Undo saving follows each click.
    for (int click = 0; click < 2; ++click) {
        // Two clicks pass through both states, whichever one the box starts in.
        window.m_pUndoSaveCheckBox->click();
        EXPECT_EQ(MP_UI_GetSaveTimeLineMode(), window.m_pUndoSaveCheckBox->isChecked() ? 1 : 0) << click;
    }
}

// ---------------------------------------------------------------------------
// Reactions to edits

using OptionsBehaviour = OptionsFrameTest;

TEST_F(OptionsBehaviour, EachTabShowsItsHelpText)
{
    OrvOptionsWindow &window = Window();
    QTextBrowser *panel = HelpPanel();
    ASSERT_NE(panel, nullptr);
    // The help text of the program page is put together from four translated pieces, in this order
    // and with nothing between them.
    const QString program = Tr("OrvOptionsWindow Programm acutix") + Tr("OrvOptionsWindow ToolTips") +
                            Tr("OrvOptionsWindow Compression") + Tr("OrvOptionsWindow Undo");
    // The export tab, number 1, shows the same text as the program tab. 0 stands last because the
    // dialog opens there and selecting the current tab sends no signal.
    const std::pair<int, QString> cases[] = {
        {2, Tr("OrvOptionsWindow Fileformat")},
        {1, program},
        {3, Tr("OrvOptionsWindow Automatics")},
        {0, program},
    };
    for (const auto &[tab, text] : cases) {
        window.m_pTabWidget->setCurrentIndex(tab);
        EXPECT_EQ(panel->toPlainText(), text) << tab;
    }
    // An index without a tab leaves the text as it is.
    window.tabChanged(7);
    // The text is still that of the last row above, tab 0.
    EXPECT_EQ(panel->toPlainText(), program);
}

TEST_F(OptionsBehaviour, ExportNamePartsKeepOnlyAllowedCharacters)
{
    OrvOptionsWindow &window = Window();
    struct Case
    {
        QString typed;
        QString kept;
    };
    // Each character that is not allowed becomes one underscore, so the length stays the same.
    // Dots, slashes and umlauts are among them: of the seven characters in the third row four are
    // replaced. Blanks, brackets, plus, hash, hyphen and underscore are kept.
    const Case cases[] = {
        {QStringLiteral("a/b:c"), QStringLiteral("a_b_c")},
        {QStringLiteral("Urlaub (2) +#x y-z_1"), QStringLiteral("Urlaub (2) +#x y-z_1")},
        {QStringLiteral("Größe.ä"), QStringLiteral("Gr__e__")},
        {QStringLiteral("..\\..\\x"), QStringLiteral("______x")},
        {QStringLiteral("<b>&"), QStringLiteral("_b__")},
        {QString(), QString()},
    };
    for (GUI::QLineEditExt *lineEdit : {window.m_pExportPrefixLineEdit, window.m_pExportSuffixLineEdit}) {
        ASSERT_NE(lineEdit, nullptr);
        for (const Case &c : cases) {
            // setText is enough to start the clean-up, so names set in code, such as those read
            // from the options file, go through the same rule as typed ones.
            lineEdit->setText(c.typed);
            EXPECT_EQ(lineEdit->text(), c.kept) << c.typed.toStdString();
        }
    }
}

TEST_F(OptionsBehaviour, ExampleNameFollowsPrefixSuffixAndFormat)
{
    OrvOptionsWindow &window = Window();
    const QString name = Tr("Dateiname");
    struct Case
    {
        QString prefix;
        QString suffix;
        int format;
        // An underscore joins a part to the name only where that part is not empty. The last row
        // shows that the example is built from the cleaned prefix: a:b appears as a_b.
        QString example;
    };
    const Case cases[] = {
        {"P", "S", 1, "-> <b>P_" + name + "_S.jpg</b>"},
        {"", "", 2, "-> <b>" + name + ".tiff</b>"},
        {"Vor", "", 0, "-> <b>Vor_" + name + ".tif</b>"},
        {"", "Acutix", 2, "-> <b>" + name + "_Acutix.tiff</b>"},
        {"a:b", "", 1, "-> <b>a_b_" + name + ".jpg</b>"},
    };
    for (const Case &c : cases) {
        // Format, prefix and suffix are all set for each row, so nothing is left over from the row
        // before; the label is read only after the third change.
        window.m_pExportFormatComboBox->setCurrentIndex(c.format);
        window.m_pExportPrefixLineEdit->setText(c.prefix);
        window.m_pExportSuffixLineEdit->setText(c.suffix);
        EXPECT_EQ(window.m_pExportExampleLabel->text(), c.example) << c.prefix.toStdString();
    }
}

TEST_F(OptionsBehaviour, NamePartsAreShownOnlyWhenSavingBesideTheOriginal)
{
    OrvOptionsWindow &window = Window();
    // The loop depends on this starting state: its first click unchecks the box, so false is the
    // first value expected.
    ASSERT_TRUE(window.m_pExportOriginalPathCheckBox->isChecked());
    QWidget *parts[] = {window.m_pExportPrefixLabel, window.m_pExportPrefixLineEdit, window.m_pExportSuffixLabel,
                        window.m_pExportSuffixLineEdit, window.m_pExportExampleLabel};
    for (bool shown : {false, true, false}) {
        window.m_pExportOriginalPathCheckBox->click();
        ASSERT_EQ(window.m_pExportOriginalPathCheckBox->isChecked(), shown);
        // Looks at each widget's own flag, as the export tab is not shown here and isVisible would
        // be false either way.
        for (QWidget *part : parts)
            EXPECT_EQ(part->isHidden(), !shown);
    }
    // Hidden parts keep their values.
    window.m_pExportSuffixLineEdit->setText(QStringLiteral("Kopie"));
    // The loop ended with the parts hidden, so this text was set while the field could not be
    // seen.
    EXPECT_EQ(window.m_pExportSuffixLineEdit->text(), QStringLiteral("Kopie"));
}

TEST_F(OptionsBehaviour, LanguageChangeByTheUserAsksForARestart)
{
    OrvOptionsWindow &window = Window();
    EXPECT_TRUE(m_Boxes.Take().isEmpty());
    GUI::CComboBox *box = window.m_pLanguageComboBox;
    ASSERT_GE(box->count(), 2);
    // Brings the box to a known first item, whatever language was selected. This may itself count
    // as a change, so the next line throws away any message it caused.
    box->setCurrentIndex(0);
    m_Boxes.Take();
    const QString restart = Tr("Messagebox Erfordert einen Neustart des Programms.");

    PressKey(box, Qt::Key_Down);
    EXPECT_EQ(box->currentIndex(), 1);
    // Comparing with a list of one text also rules out a second message for the same step.
    EXPECT_EQ(m_Boxes.Take(), QStringList{restart});
    PressKey(box, Qt::Key_Up);
    EXPECT_EQ(m_Boxes.Take(), QStringList{restart});
    // At the first item a further step up changes nothing and says nothing.
    PressKey(box, Qt::Key_Up);
    EXPECT_TRUE(m_Boxes.Take().isEmpty());
    // Other changes ask nothing.
    window.m_pToolTipsCheckBox->click();
    EXPECT_TRUE(m_Boxes.Take().isEmpty());
}

TEST_F(OptionsBehaviour, SafetyWarningOnlyWhenTheUserTurnsTheQuestionsOff)
{
    // The stored choice has to be on the disk before the window is built, since the test is about
    // reading it.
    WriteOptionsFile("[automatics]\nm_pAutoSafeBoxCheckBox=false\n");
    OrvOptionsWindow &window = Window();
    // Reading the stored choice warns nobody.
    EXPECT_FALSE(window.m_pAutoSafeBoxCheckBox->isChecked());
    EXPECT_TRUE(m_Boxes.Take().isEmpty());

    const QString warning = Tr("Das Abschalten der Sicherheitsabfragen ist gefährlich.");
    // This click turns the questions on, which needs no warning; the next one turns them off and
    // does.
    window.m_pAutoSafeBoxCheckBox->click();
    EXPECT_TRUE(m_Boxes.Take().isEmpty());
    window.m_pAutoSafeBoxCheckBox->click();
    EXPECT_EQ(m_Boxes.Take(), QStringList{warning});

    // Cancelling reads the file back without a warning either.
    window.m_pApplyButton->click();
    // Turns the questions on again without applying, so that Cancel has something to take back.
    window.m_pAutoSafeBoxCheckBox->click();
    ASSERT_TRUE(window.m_pAutoSafeBoxCheckBox->isChecked());
    // Reading the file back moves the box from checked to unchecked, the same step that warns when
    // the user makes it, so this shows that the two are told apart.
    window.m_pCancelButton->click();
    EXPECT_FALSE(window.m_pAutoSafeBoxCheckBox->isChecked());
    EXPECT_TRUE(m_Boxes.Take().isEmpty());
}

TEST_F(OptionsBehaviour, ExactlyOneExternalEditorIsChosen)
{
    OrvOptionsWindow &window = Window();
    struct Case
    {
        int chosen;
        int clicked;
        int expected;
    };
    const Case cases[] = {
        {2, 2, 0}, // clicking the chosen entry falls back to the first
        {0, 0, 0},
        {0, 3, 3},
        {3, 1, 1},
        {1, 0, 0},
    };
    for (const Case &c : cases) {
        window.SetExternalCheckboxByIndex(static_cast<unsigned int>(c.chosen));
        // The check boxes and the stored index are both put in place, so a row does not depend on
        // how the row before ended.
        window.m_uiExternalIndex = static_cast<uint32_t>(c.chosen);
        // Clicking the chosen box unchecks it and leaves none chosen for a moment. The slot then
        // falls back to entry 0: with 2 chosen, clicking 2 gives 0, and with 0 chosen, clicking 0
        // leaves 0 checked.
        window.m_pExternalCheckBox[c.clicked]->click();
        EXPECT_EQ(window.m_uiExternalIndex, static_cast<uint32_t>(c.expected)) << c.chosen << "->" << c.clicked;
        for (int i = 0; i < OrvOptionsWindow::EXTERNAL_COUNT; ++i)
            EXPECT_EQ(window.m_pExternalCheckBox[i]->isChecked(), i == c.expected) << c.chosen << "->" << c.clicked;
    }
}

TEST_F(OptionsBehaviour, ChosenFolderFillsTheRowOfItsButton)
{
    OrvOptionsWindow &window = Window();
    QString answer;
    QStringList asked;
    // Takes the place of the system's folder dialog. It refers to the test's local variables, so a
    // new answer can be set before each click; TearDown removes it.
    OptionsChoosers::SetFolderChooser([&](QWidget *parent, const QString &title, const QString &start) {
        EXPECT_EQ(parent, &window);
        // Title and starting folder are joined into one string, so a single comparison covers
        // both.
        asked << title + QStringLiteral("|") + start;
        return answer;
    });
    window.m_pPathLineEdit[2]->setText(QStringLiteral("/alt"));

    struct Case
    {
        int row;
        QString answer;
        QString expected;
    };
    const Case cases[] = {
        {2, m_Home.path(), m_Home.path()},
        {2, QString(), m_Home.path()}, // cancelled: unchanged
        {0, QStringLiteral("/projekte"), QStringLiteral("/projekte")},
        {3, QStringLiteral("/ergebnis mit blank"), QStringLiteral("/ergebnis mit blank")},
    };
    for (const Case &c : cases) {
        // A copy of the rows before the click, to show that only the clicked button's row changes.
        QString before[OrvOptionsWindow::PATH_COUNT];
        for (int i = 0; i < OrvOptionsWindow::PATH_COUNT; ++i)
            before[i] = window.m_pPathLineEdit[i]->text();
        answer = c.answer;
        window.m_pApplyButton->setEnabled(false);
        window.m_pPathButton[c.row]->click();
        // Fatal, because takeLast must not be called on an empty list.
        ASSERT_FALSE(asked.isEmpty());
        EXPECT_EQ(asked.takeLast(), Tr("Pfad auswählen") + QStringLiteral("|") + before[c.row]);
        for (int i = 0; i < OrvOptionsWindow::PATH_COUNT; ++i)
            EXPECT_EQ(window.m_pPathLineEdit[i]->text(), i == c.row ? c.expected : before[i]) << c.row << i;
        // An empty answer means that the user cancelled; neither that nor choosing the folder
        // already there counts as a change, so Apply stays off.
        const bool changed = !c.answer.isEmpty() && c.answer != before[c.row];
        EXPECT_EQ(window.m_pApplyButton->isEnabled(), changed) << c.row;
    }
    // Called in code without a button, the slot serves the first row.
    answer = QStringLiteral("/erste");
    window.selectPathClicked();
    EXPECT_EQ(window.m_pPathLineEdit[0]->text(), QStringLiteral("/erste"));
}

TEST_F(OptionsBehaviour, ChosenProgramBecomesTheEditorButNeverTheProgramItself)
{
    OrvOptionsWindow &window = Window();
    QString answer;
    OptionsChoosers::SetFileChooser([&](QWidget *, const QString &title, const QString &, const QString &) {
        EXPECT_EQ(title, Tr("Programm auswählen"));
        return answer;
    });
    // The running program here is the test itself, so its own path is the one the dialog has to
    // refuse.
    const QString own = QCoreApplication::applicationFilePath();
    struct Case
    {
        int entry;
        QString answer;
        QString expected;
        QStringList messages;
    };
    // The rows build on each other: the cancelled choice keeps the editor set by the first row.
    // The upper-case path shows that the comparison ignores case, and a refused choice leaves its
    // field empty.
    const std::vector<Case> cases = {
        {1, QStringLiteral("/usr/bin/gimp"), QStringLiteral("/usr/bin/gimp"), {}},
        {1, QString(), QStringLiteral("/usr/bin/gimp"), {}}, // cancelled
        {2, own, QString(), {Tr("Unzulässiger Export exe Pfad gefunden")}},
        {0, own.toUpper(), QString(), {Tr("Unzulässiger Export exe Pfad gefunden")}},
    };
    for (const Case &c : cases) {
        answer = c.answer;
        window.m_pExternalButton[c.entry]->click();
        EXPECT_EQ(window.m_pExternalLineEdit[c.entry]->text(), c.expected) << c.entry;
        EXPECT_EQ(m_Boxes.Take(), c.messages) << c.entry;
    }
    // Called in code without a button, the slot serves the chosen editor.
    window.SetExternalCheckboxByIndex(3);
    answer = QStringLiteral("/opt/editor");
    window.selectExternalClicked();
    // Entry 3 is filled because it is the chosen editor, whereas the folder slot called without a
    // button falls back to its first row.
    EXPECT_EQ(window.m_pExternalLineEdit[3]->text(), QStringLiteral("/opt/editor"));
}

} // namespace
