// The preset tile: which buttons a tile shows for its preset file, and what
// resetting, saving, renaming, duplicating and deleting do to the preset
// and its file.

#include "app/options/orvoptionswindow.h"
#include "app/postprocessing/orvpresetgroupbox.h"
#include "app/views/orvexposurelabel.h"
#include "engine/core/stagedfile.h"
#include "model/exposureseries.h"
#include "model/postprocessing.h"
#include "tests/support/usagereports.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QSignalBlocker>
#include <QtCore/QTemporaryDir>
#include <QtGui/QMouseEvent>
#include <QtGui/QPixmap>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds the text of a complete preset file in which just the category and the display name vary.
// Both go in unescaped, so callers must pass values that are valid in an ini file. The single
// [Operator_000000] section is why the tests below expect exactly one operator after a load, and
// none after they have cleared the list themselves.
QByteArray PresetText(const QByteArray &displayName, const QByteArray &category)
{
    return "[General]\nCategory=" + category + "\nDisplayName=" + displayName +
           "\nSearchTag=\nTimeStamp=1735689600\nVersionBuild=2653\nVersionFamily=11\nVersionMajor=1\n"
           "VersionMinor=19\n\n[Operator_000000]\nKernel=MP_calcPixelTMfattal\neType=0\nbActive=true\n"
           "iprecalcSmooth=0\nbReadBWPoint=false\nbCalcBW=false\nbCalcGradation=true\n"
           "Parameter_0\\eType=0\nParameter_0\\pfValues\\1\\uiValue=500\nParameter_0\\pfValues\\size=1\n";
}

// Accepts every kernel, whatever catalogue the program registered.
class AnyKernel : public IKernelCatalogue
{
public:
    bool IsKernelInWidgetList(const QString &) const override { return true; }
};

// Runs no kernel at all: the tile's picture only needs a buffer to show.
class NoKernels : public IKernelExecutor
{
public:
    // Reports 0 without reading the input or writing the output, so a picture rendered with this
    // executor does not depend on any image processing.
    int executeKernel(const char *, unsigned, unsigned, const uint16_t *, uint16_t *, unsigned, unsigned, MP_Params *,
                      int, float, float, bool, bool) override
    {
        ++calls;
        return 0;
    }
    int calls = 0;
};

// Record of the dialogs a tile wanted to open, together with the answers it gets. The hooks look
// at the fixture's log at the moment of the call, so a test can assign a fresh DialogLog between
// rounds without registering the hooks again. That also resets the answers: yes to questions,
// cancel to text inputs.
struct DialogLog
{
    QStringList questions; // title + "|" + text
    QStringList inputs;    // title + "|" + label + "|" + text
    bool answerYes = true;
    QString inputAnswer;   // null: cancel
};

// Gives each test a private home directory, a catalogue that accepts all kernels, no open series
// and scripted dialogs. These are process-wide settings, so whatever SetUp replaces must be put
// back by TearDown, or later tests in the same program would inherit it.
class PresetTileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // qgetenv returns an empty array both for an unset and for an empty variable, so this
        // separate flag is needed to restore the right one of the two.
        m_hadHome = qEnvironmentVariableIsSet("HOME");
        m_oldHome = qgetenv("HOME");
        // Redirected before a window or tile exists, so that settings looked up through HOME land
        // in the temporary directory and not in the home of whoever runs the tests.
        qputenv("HOME", QFile::encodeName(m_dir.path()));
        m_previousCatalogue = PostProcessingSeams::RegisterKernelCatalogue(&m_anyKernel);
        m_previousSeries = g_pExposureSeries;
        // A series left open by another test could otherwise be picked up when a tile renders.
        g_pExposureSeries = nullptr;
        // Real dialogs would block the run waiting for a user. The lambdas capture the fixture, so
        // they must not stay registered after it is gone.
        OrvPresetGroupBox::SetDialogHooks(
            [this](const QString &title, const QString &text) {
                m_log.questions << title + QLatin1Char('|') + text;
                return m_log.answerYes;
            },
            [this](const QString &title, const QString &label, const QString &text) {
                m_log.inputs << title + QLatin1Char('|') + label + QLatin1Char('|') + text;
                return m_log.inputAnswer;
            });
    }

    void TearDown() override
    {
        // The hooks go first because they point into this fixture. The options window is destroyed
        // next, while HOME still names the temporary directory, and the environment is restored
        // last.
        OrvPresetGroupBox::SetDialogHooks(nullptr, nullptr);
        m_options.reset();
        g_pExposureSeries = m_previousSeries;
        PostProcessingSeams::RegisterKernelCatalogue(m_previousCatalogue);
        if (m_hadHome)
            qputenv("HOME", m_oldHome);
        else
            qunsetenv("HOME");
    }

    // Writes a preset into the temporary directory and returns its full path. An existing file of
    // the same name is replaced, which lets a loop start each round from known contents. The file
    // name matters as much as the contents, since the tile derives the kind of preset from it.
    QString WritePreset(const QString &fileName, const QByteArray &name, const QByteArray &category = "user")
    {
        const QString path = m_dir.filePath(fileName);
        QFile file(path);
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and so do
        // not compile in a function that returns a QString.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(PresetText(name, category));
        // The local QFile is closed by its destructor on return, so the contents are flushed
        // before the caller hands the path to a tile.
        return path;
    }

    // Goes to the file instead of asking the tile, so a test can tell a name changed in memory
    // from one that was really written.
    static QString DisplayNameInFile(const QString &path)
    {
        QSettings settings(path, QSettings::IniFormat);
        // Keys of the [General] section are top-level keys to QSettings.
        return settings.value(QStringLiteral("DisplayName")).toString();
    }

    // The options window with the safety prompts on or off.
    void SetSafetyPrompts(bool on)
    {
        // Created on first use only. Tests that never call this helper run without an options
        // window, a situation the reset tests rely on. Once created, the window is kept and just
        // its check box is switched until TearDown.
        if (!m_options)
            m_options = std::make_unique<OrvOptionsWindow>();
        // The window is expected to have entered itself in the global pointer. If it had not, the
        // check box set below would have no bearing on what the tile sees.
        ASSERT_EQ(g_pOptionsWindow, m_options.get());
        // Set as the options file would, without the window's warning about
        // switching the prompts off.
        const QSignalBlocker quiet(m_options->m_pAutoSafeBoxCheckBox);
        m_options->m_pAutoSafeBoxCheckBox->setChecked(on);
    }

    // A user tile of "Mein Look", bound and marked modified.
    std::unique_ptr<OrvPresetGroupBox> ModifiedUserTile(const QString &path)
    {
        auto tile = std::make_unique<OrvPresetGroupBox>(nullptr, true);
        tile->SetSettingsPath(path);
        // Binding leaves the reset and save buttons disabled, so the modified state has to be set
        // after SetSettingsPath. The save button exists only because the tile is constructed as
        // editable.
        tile->SetReloadButtonEnabledState(true);
        tile->m_pSaveButton->setEnabled(true);
        return tile;
    }

    QTemporaryDir m_dir;
    DialogLog m_log;
    // Registered by address from SetUp to TearDown, so it has to be a member and not a local of
    // SetUp.
    AnyKernel m_anyKernel;
    std::unique_ptr<OrvOptionsWindow> m_options;

private:
    bool m_hadHome = false;
    QByteArray m_oldHome;
    IKernelCatalogue *m_previousCatalogue = nullptr;
    CExposureSeries *m_previousSeries = nullptr;
};

// Looks at tiles that have no preset yet. A tile that is not editable lacks the save, rename and
// delete buttons altogether, so their pointers are null and must be checked before use. The move
// buttons are null in both cases.
TEST_F(PresetTileTest, ConstructionBuildsPictureAndButtons)
{
    struct Case
    {
        bool editable;
    };
    for (const Case c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.editable);
        OrvPresetGroupBox tile(nullptr, c.editable);
        EXPECT_EQ(tile.m_bEditable, c.editable);
        ASSERT_NE(tile.m_pPictureLabel, nullptr);
        EXPECT_EQ(tile.m_pPictureLabel->size(), QSize(230, 160));
        EXPECT_TRUE(tile.m_pPictureLabel->m_bKeepChecked);
        EXPECT_EQ(tile.m_pPictureLabel->m_iBorderWidth, 3);
        ASSERT_NE(tile.m_pPostProcessing, nullptr);
        ASSERT_NE(tile.m_pCopyButton, nullptr);
        ASSERT_NE(tile.m_pReloadButton, nullptr);
        EXPECT_EQ(tile.m_pSaveButton != nullptr, c.editable);
        EXPECT_EQ(tile.m_pRenameButton != nullptr, c.editable);
        EXPECT_EQ(tile.m_pDeleteButton != nullptr, c.editable);
        EXPECT_EQ(tile.m_pMoveUpButton, nullptr);
        EXPECT_EQ(tile.m_pMoveDownButton, nullptr);
        EXPECT_TRUE(tile.m_pCopyButton->isHidden());
        EXPECT_TRUE(tile.m_pReloadButton->isHidden());
        EXPECT_EQ(tile.m_pCopyButton->toolTip(), QLatin1String("<H3><p>Duplizieren</p></H3><p></p>"));
        // Texts with umlauts use QStringLiteral. QLatin1String would take each byte of the UTF-8
        // source as one character, turning "ü" into two.
        EXPECT_EQ(tile.m_pReloadButton->toolTip(), QStringLiteral("<H3><p>Zurücksetzen</p></H3><p></p>"));
        EXPECT_EQ(tile.m_pReloadButton->maximumSize(), QSize(18, 18));
        if (c.editable) {
            EXPECT_EQ(tile.m_pSaveButton->toolTip(), QLatin1String("<H3><p>Einstellungen speichern</p></H3><p></p>"));
            EXPECT_EQ(tile.m_pRenameButton->toolTip(), QLatin1String("<H3><p>Umbenennen</p></H3><p></p>"));
            EXPECT_EQ(tile.m_pDeleteButton->toolTip(), QStringLiteral("<H3><p>Löschen</p></H3><p></p>"));
        }
        EXPECT_FALSE(tile.m_bUserPreset);
        EXPECT_FALSE(tile.m_bCalculated);
        EXPECT_FALSE(tile.m_bPreviewReady);
        EXPECT_TRUE(tile.m_bInFilter);
        EXPECT_FALSE(tile.m_bLoadFailed);
        EXPECT_FALSE(tile.IsLabelHighlighted());
    }
}

// Two independent things decide about the buttons. The editable argument decides whether save,
// rename and delete exist, and the "_vu_" marker in the file name decides whether they are shown.
// The add-on row, for example, is editable without the marker: its buttons exist but stay hidden.
TEST_F(PresetTileTest, BindingShowsButtonsByKindOfPreset)
{
    struct Case
    {
        const char *fileName;
        bool editable;
        bool userPreset;
    };
    const Case cases[] = {
        {"acutixpp_vu_001_look.ini", true, true},   // the user's own preset
        {"acutixpp_VU_001_look.ini", true, false},  // the marker is case-sensitive
        {"acutixpp_v3_010_addon.ini", true, false}, // an add-on preset
        {"acutixpp_v3_000_neutral.ini", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fileName);
        const QString path = WritePreset(QLatin1String(c.fileName), "Mein Look");
        OrvPresetGroupBox tile(nullptr, c.editable);
        tile.SetSettingsPath(path);
        EXPECT_EQ(tile.m_bUserPreset, c.userPreset);
        EXPECT_FALSE(tile.m_bLoadFailed);
        EXPECT_EQ(tile.m_pPostProcessing->m_strSettingsPath, path);
        EXPECT_EQ(tile.m_pPostProcessing->m_Operators.size(), 1);
        EXPECT_EQ(tile.title(), tile.m_pPostProcessing->GetDisplayNameWithCategory());
        EXPECT_TRUE(tile.title().endsWith(QLatin1String("Mein Look")));
        EXPECT_FALSE(tile.m_pReloadButton->isEnabled());
        EXPECT_TRUE(tile.m_pReloadButton->isHidden());
        EXPECT_TRUE(tile.m_pCopyButton->isHidden());
        for (QPushButton *button : {tile.m_pSaveButton, tile.m_pRenameButton, tile.m_pDeleteButton}) {
            ASSERT_EQ(button != nullptr, c.editable);
            if (button) {
                // isHidden is used because the tile itself is never shown. isVisible would be
                // false for its children whatever their own state, and could not tell the cases
                // apart.
                EXPECT_EQ(button->isHidden(), !c.userPreset);
            }
        }
        if (tile.m_pSaveButton) {
            EXPECT_FALSE(tile.m_pSaveButton->isEnabled());
        }
    }
}

// The first argument of reloadClicked ends up in m_bForceRecalculation; the second allows a
// prompt. A prompt is allowed here, so the empty question log is due to the option being off.
TEST_F(PresetTileTest, ResetWithoutPromptsActsAtOnce)
{
    SetSafetyPrompts(false);
    const QString path = WritePreset(QStringLiteral("acutixpp_vu_001_look.ini"), "Mein Look");
    for (const bool force : {true, false}) {
        SCOPED_TRACE(force);
        auto tile = ModifiedUserTile(path);
        // Emptying the list in memory makes the reload visible: the count can only return from 0
        // to 1 if the preset was read from the file again.
        tile->m_pPostProcessing->m_Operators.clear(); // an unsaved change
        // Starts from the opposite of the expected value, so both rounds prove that the reset
        // writes the flag. With force true it goes from false to true, with force false from true
        // to false.
        tile->m_pPostProcessing->m_bForceRecalculation = !force;
        QList<OrvPresetGroupBox *> clicked;
        // labelClicked is overloaded, so qOverload has to pick the variant that carries the tile.
        QObject::connect(tile.get(), qOverload<OrvPresetGroupBox *>(&OrvPresetGroupBox::labelClicked),
                         [&](OrvPresetGroupBox *box) { clicked << box; });
        tile->reloadClicked(force, true);
        EXPECT_TRUE(m_log.questions.isEmpty());
        EXPECT_EQ(tile->m_pPostProcessing->m_Operators.size(), 1);
        EXPECT_EQ(tile->m_pPostProcessing->m_bForceRecalculation, force);
        EXPECT_FALSE(tile->m_pReloadButton->isEnabled());
        EXPECT_FALSE(tile->m_pSaveButton->isEnabled());
        EXPECT_EQ(clicked, QList<OrvPresetGroupBox *>({tile.get()}));
        EXPECT_TRUE(tile->IsLabelHighlighted());
    }
}

TEST_F(PresetTileTest, ResetAsksWhenPromptsAreWanted)
{
    const QString path = WritePreset(QStringLiteral("acutixpp_vu_001_look.ini"), "Mein Look");
    struct Case
    {
        bool withOptionsWindow;
        bool answerYes;
        bool reset;
    };
    // The order of the rows matters. The options window created for the second row lives until
    // TearDown, so the case without a window can only be tested first.
    const Case cases[] = {
        {false, false, false}, // no options window: ask
        {true, false, false},
        {true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.withOptionsWindow);
        SCOPED_TRACE(c.answerYes);
        if (c.withOptionsWindow)
            SetSafetyPrompts(true);
        m_log = DialogLog();
        m_log.answerYes = c.answerYes;
        auto tile = ModifiedUserTile(path);
        tile->m_pPostProcessing->m_Operators.clear();
        int clicked = 0;
        QObject::connect(tile.get(), qOverload<OrvPresetGroupBox *>(&OrvPresetGroupBox::labelClicked),
                         [&] { ++clicked; });
        // click() works on a hidden button but does nothing on a disabled one, which is why the
        // tile has to be marked modified beforehand.
        tile->m_pReloadButton->click();
        ASSERT_EQ(m_log.questions.size(), 1);
        EXPECT_EQ(m_log.questions.first(),
                  QStringLiteral("Voreinstellung zurücksetzen|Soll die Voreinstellung \"Mein Look\" wirklich "
                                "zurückgesetzt werden?"));
        EXPECT_EQ(clicked, c.reset ? 1 : 0);
        // After a refusal the list stays as emptied above, with 0 operators, so the unsaved change
        // survives. After a yes the file is read again and gives 1.
        EXPECT_EQ(tile->m_pPostProcessing->m_Operators.size(), c.reset ? 1 : 0);
        EXPECT_EQ(tile->m_pReloadButton->isEnabled(), !c.reset);
        EXPECT_EQ(tile->m_pSaveButton->isEnabled(), !c.reset);
        EXPECT_EQ(tile->IsLabelHighlighted(), c.reset);
    }
}

TEST_F(PresetTileTest, ResetWithoutAskingSkipsThePrompt)
{
    const QString path = WritePreset(QStringLiteral("acutixpp_vu_001_look.ini"), "Mein Look");
    auto tile = ModifiedUserTile(path);
    // There is no options window here, the very case in which the button would ask. The empty log
    // therefore shows that the second argument alone suppresses the question.
    tile->reloadClicked(false, false);
    EXPECT_TRUE(m_log.questions.isEmpty());
    EXPECT_FALSE(tile->m_pReloadButton->isEnabled());
    EXPECT_FALSE(tile->m_pPostProcessing->m_bForceRecalculation);
}

// A failed load does not unbind the tile: it keeps the path, and each reset tries the file again.
// The flag stays set while the file is missing and clears once a preset has appeared under the
// same name.
TEST_F(PresetTileTest, FailedLoadIsClearedByALaterGoodReset)
{
    const QString path = m_dir.filePath(QStringLiteral("acutixpp_vu_002_missing.ini"));
    OrvPresetGroupBox tile(nullptr, true);
    tile.SetSettingsPath(path);
    EXPECT_TRUE(tile.m_bLoadFailed);

    tile.reloadClicked(true, false);
    EXPECT_TRUE(tile.m_bLoadFailed);

    WritePreset(QStringLiteral("acutixpp_vu_002_missing.ini"), "Spät");
    tile.reloadClicked(true, false);
    EXPECT_FALSE(tile.m_bLoadFailed);
    EXPECT_EQ(tile.m_pPostProcessing->m_strDisplayName, QStringLiteral("Spät"));
}

TEST_F(PresetTileTest, SaveWritesThePresetAndClearsModified)
{
    const QString path = WritePreset(QStringLiteral("acutixpp_vu_001_look.ini"), "Mein Look");
    auto tile = ModifiedUserTile(path);
    tile->m_pPostProcessing->m_strDisplayName = QStringLiteral("Neu");
    // Saving an empty list checks removal as well as writing. If the old [Operator_000000] section
    // stayed in the file, the second object below would read one operator back.
    tile->m_pPostProcessing->m_Operators.clear();
    tile->saveClicked();
    EXPECT_EQ(DisplayNameInFile(path), QStringLiteral("Neu"));
    EXPECT_FALSE(tile->m_pReloadButton->isEnabled());
    EXPECT_FALSE(tile->m_pSaveButton->isEnabled());

    CPostProcessing reread;
    reread.SetSettingsPath(path);
    ASSERT_TRUE(reread.FromSettings());
    EXPECT_TRUE(reread.m_Operators.isEmpty());
}

TEST_F(PresetTileTest, ASaveTheDiskDoesNotTakeKeepsThePresetModified)
{
    const QString path = WritePreset(QStringLiteral("acutixpp_vu_001_look.ini"), "Mein Look");
    auto tile = ModifiedUserTile(path);
    tile->m_pPostProcessing->m_strDisplayName = QStringLiteral("Neu");
    {
        // The fault has to be a named object so that it lasts until the closing brace and covers
        // the save. The save after the block then meets a working disk again.
        const auto full = CStagedFileFault::DiskFull(0);
        tile->saveClicked();
    }
    // The failed save must leave the old file readable with its old name, while the new name stays
    // in memory. Both buttons remain enabled so that the user can try again.
    EXPECT_EQ(DisplayNameInFile(path), QStringLiteral("Mein Look"));
    EXPECT_TRUE(tile->m_pReloadButton->isEnabled());
    EXPECT_TRUE(tile->m_pSaveButton->isEnabled());

    // Nothing is changed between the two attempts, so "Neu" in the file proves that the tile still
    // held the edit after the failure.
    tile->saveClicked();
    EXPECT_EQ(DisplayNameInFile(path), QStringLiteral("Neu"));
    EXPECT_FALSE(tile->m_pSaveButton->isEnabled());
}

// Accepting a name saves the preset at once, which also clears the modified state. Cancelling,
// signalled by a null string, leaves name, file, title and both buttons as they were.
TEST_F(PresetTileTest, RenameWritesTheFileOrChangesNothingOnCancel)
{
    struct Case
    {
        QString answer; // null: cancel
        QString expectedName;
        bool modifiedAfter;
    };
    const Case cases[] = {
        {QStringLiteral("Abendlicht"), QStringLiteral("Abendlicht"), false},
        {QString(), QStringLiteral("Mein Look"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expectedName.toStdString());
        // Written anew in each round, because the first one stores "Abendlicht" in the same file
        // and the next expects to begin with "Mein Look".
        const QString path = WritePreset(QStringLiteral("acutixpp_vu_001_look.ini"), "Mein Look");
        m_log = DialogLog();
        m_log.inputAnswer = c.answer;
        auto tile = ModifiedUserTile(path);
        const QString titleBefore = tile->title();
        tile->m_pRenameButton->click();
        ASSERT_EQ(m_log.inputs.size(), 1);
        EXPECT_EQ(m_log.inputs.first(),
                  QLatin1String("Voreinstellung umbenennen|Vergeben sie einen neuen Namen:|Mein Look"));
        EXPECT_EQ(tile->m_pPostProcessing->m_strDisplayName, c.expectedName);
        EXPECT_EQ(DisplayNameInFile(path), c.expectedName);
        EXPECT_EQ(tile->m_pReloadButton->isEnabled(), c.modifiedAfter);
        EXPECT_EQ(tile->m_pSaveButton->isEnabled(), c.modifiedAfter);
        if (c.answer.isNull()) {
            EXPECT_EQ(tile->title(), titleBefore);
        } else {
            EXPECT_EQ(tile->title(), tile->m_pPostProcessing->GetDisplayNameWithCategory());
        }
        EXPECT_TRUE(tile->title().endsWith(c.expectedName));
    }
}

// The tile creates no file itself. It asks for a name, proposing the current one with a suffix,
// and passes itself and the answer on in a signal. On cancel no signal is sent.
TEST_F(PresetTileTest, DuplicateProposesACopyName)
{
    const QString path = WritePreset(QStringLiteral("acutixpp_vu_001_look.ini"), "Mein Look");
    struct Case
    {
        QString answer;
        bool emitted;
    };
    for (const Case &c : {Case{QStringLiteral("Mein Look 2"), true}, Case{QString(), false}}) {
        m_log = DialogLog();
        m_log.inputAnswer = c.answer;
        OrvPresetGroupBox tile(nullptr, true);
        tile.SetSettingsPath(path);
        QList<std::pair<OrvPresetGroupBox *, QString>> copies;
        QObject::connect(&tile, &OrvPresetGroupBox::copyPresetClicked,
                         [&](OrvPresetGroupBox *box, const QString &name) { copies.append({box, name}); });
        tile.m_pCopyButton->click();
        ASSERT_EQ(m_log.inputs.size(), 1);
        EXPECT_EQ(m_log.inputs.first(), QLatin1String("Voreinstellung kopieren|Vergeben sie einen Namen:|Mein Look (") +
                                            OrvPresetGroupBox::tr("Kopie") + QLatin1String(")"));
        // Everything from the third field of the log entry on, which is the proposed text. Checked
        // against fixed German words, since the comparison above uses tr() and would follow a
        // changed translation.
        EXPECT_EQ(m_log.inputs.first().section(QLatin1Char('|'), 2), QStringLiteral("Mein Look (Kopie)"));
        ASSERT_EQ(copies.size(), c.emitted ? 1 : 0);
        if (c.emitted) {
            EXPECT_EQ(copies.first().first, &tile);
            EXPECT_EQ(copies.first().second, c.answer);
        }
    }
}

TEST_F(PresetTileTest, DeleteAsksUnlessPromptsAreOff)
{
    const QString path = WritePreset(QStringLiteral("acutixpp_vu_001_look.ini"), "Mein Look");
    struct Case
    {
        bool prompts;
        bool answerYes;
        int questions;
        bool emitted;
    };
    // The first row answers no and still expects the signal, which shows that with the prompts off
    // the answer is never asked for.
    const Case cases[] = {
        {false, false, 0, true},
        {true, false, 1, false},
        {true, true, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.prompts);
        SCOPED_TRACE(c.answerYes);
        SetSafetyPrompts(c.prompts);
        m_log = DialogLog();
        m_log.answerYes = c.answerYes;
        OrvPresetGroupBox tile(nullptr, true);
        tile.SetSettingsPath(path);
        QList<OrvPresetGroupBox *> deleted;
        QObject::connect(&tile, &OrvPresetGroupBox::deletePresetClicked,
                         [&](OrvPresetGroupBox *box) { deleted << box; });
        tile.m_pDeleteButton->click();
        ASSERT_EQ(m_log.questions.size(), c.questions);
        if (c.questions) {
            EXPECT_EQ(m_log.questions.first(),
                      QStringLiteral("Voreinstellung löschen|Soll die Voreinstellung \"Mein Look\" wirklich gelöscht "
                                    "werden?"));
        }
        EXPECT_EQ(deleted.size(), c.emitted ? 1 : 0);
        if (c.emitted) {
            EXPECT_EQ(deleted.first(), &tile);
        }
        EXPECT_TRUE(QFile::exists(path)); // removing the file is the dock's work
    }
}

// The slots are called directly because the constructor leaves both move button pointers null, so
// there is nothing to click.
TEST_F(PresetTileTest, MoveSlotsEmitTheirSignals)
{
    OrvPresetGroupBox tile(nullptr, true);
    QStringList moves;
    QObject::connect(&tile, &OrvPresetGroupBox::movePresetUpClicked, [&] { moves << QStringLiteral("up"); });
    QObject::connect(&tile, &OrvPresetGroupBox::movePresetDownClicked, [&] { moves << QStringLiteral("down"); });
    tile.moveUpClicked();
    tile.moveDownClicked();
    EXPECT_EQ(moves, QStringList({QStringLiteral("up"), QStringLiteral("down")}));
}

TEST_F(PresetTileTest, PictureClicksKeepTheTileHighlighted)
{
    OrvPresetGroupBox tile(nullptr, false);
    int clicked = 0;
    QObject::connect(&tile, qOverload<OrvPresetGroupBox *>(&OrvPresetGroupBox::labelClicked), [&] { ++clicked; });
    // sendEvent delivers at once and does not take ownership, so no event loop is needed and the
    // same event on the stack can be sent twice.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tile.m_pPictureLabel, &press);
    EXPECT_EQ(clicked, 1);
    EXPECT_TRUE(tile.IsLabelHighlighted());
    // A plain toggle would switch the highlight off on the second press. The picture is set to
    // keep its checked state, so the press is reported again and the highlight stays until
    // SetLabelHighlight(false) removes it.
    QCoreApplication::sendEvent(tile.m_pPictureLabel, &press);
    EXPECT_EQ(clicked, 2);
    EXPECT_TRUE(tile.IsLabelHighlighted());

    tile.SetLabelHighlight(false);
    EXPECT_FALSE(tile.IsLabelHighlighted());
}

TEST_F(PresetTileTest, HideAllButtonsHidesEveryButtonAndUnselectsThePicture)
{
    const QString path = WritePreset(QStringLiteral("acutixpp_vu_001_look.ini"), "Mein Look");
    OrvPresetGroupBox tile(nullptr, true);
    tile.SetSettingsPath(path);
    // Highlighted first, so that HideAllButtons has a selection to undo. The thin border in the
    // style sheet is then the sign that the picture is no longer selected.
    tile.SetLabelHighlight(true);
    tile.HideAllButtons();
    for (QPushButton *button : {tile.m_pCopyButton, tile.m_pReloadButton, tile.m_pSaveButton, tile.m_pRenameButton,
                                tile.m_pDeleteButton})
        EXPECT_TRUE(button->isHidden());
    EXPECT_TRUE(tile.m_pPictureLabel->styleSheet().contains(QLatin1String("border-width: 1px;")));
}

TEST_F(PresetTileTest, RenderingWithoutAPreviewKeepsThePicture)
{
    const QString path = WritePreset(QStringLiteral("acutixpp_vu_001_look.ini"), "Mein Look");
    OrvPresetGroupBox tile(nullptr, false);
    tile.SetSettingsPath(path);
    // A small red image serves as a marker: if rendering replaced or cleared the picture, the
    // pixel comparison would notice.
    QPixmap old(20, 10);
    old.fill(Qt::red);
    tile.m_pPictureLabel->setPixmap(old);

    tile.UpdatePostProcessingInternal(); // no open series
    EXPECT_EQ(tile.m_pPictureLabel->pixmap().toImage(), old.toImage());

    CExposureSeries series(false); // open, but without a preview
    g_pExposureSeries = &series;
    tile.UpdatePostProcessingInternal();
    EXPECT_EQ(tile.m_pPictureLabel->pixmap().toImage(), old.toImage());
    // The series is a local object, so the global must let go of it before the test body ends.
    // TearDown would be too late, as it runs after the locals are destroyed.
    g_pExposureSeries = nullptr;

    tile.ClearLabel();
    EXPECT_TRUE(tile.m_pPictureLabel->pixmap().isNull());
}

TEST_F(PresetTileTest, RenderingShowsThePreviewFittedToThePicture)
{
    NoKernels executor;
    IKernelExecutor *previousExecutor = PostProcessingSeams::RegisterExecutor(&executor);
    const QString path = WritePreset(QStringLiteral("acutixpp_vu_001_look.ini"), "Mein Look");
    OrvPresetGroupBox tile(nullptr, false);
    tile.SetSettingsPath(path);
    // Without operators the picture comes from the preview buffer alone.
    tile.m_pPostProcessing->m_Operators.clear();

    CExposureSeries series(false);
    series.m_iWidth = 800;
    series.m_iHeight = 400;
    series.m_iPreviewWidth = 400;
    series.m_iPreviewHeight = 200;
    // The sizes have to be set before the buffers are created. Should that fail, ASSERT stops the
    // test before the fill below writes to the buffer.
    ASSERT_TRUE(series.CreateBuffer());
    // Three 16-bit values per pixel, so 400 * 200 * 3 = 240000 values in one uniform tone.
    std::fill_n(series.m_pusPreviewBuffer, 400 * 200 * 3, static_cast<uint16_t>(30000));
    g_pExposureSeries = &series;

    tile.UpdatePostProcessingInternal();
    // The series and the executor are unregistered before the checks. A failing ASSERT leaves the
    // test at once, and the globals would then keep pointing at destroyed locals.
    g_pExposureSeries = nullptr;
    PostProcessingSeams::RegisterExecutor(previousExecutor == PostProcessingSeams::DefaultExecutor()
                                              ? nullptr
                                              : previousExecutor);

    EXPECT_EQ(tile.m_pPostProcessing->m_pAccordingExposureSeries, &series);
    ASSERT_FALSE(tile.m_pPictureLabel->pixmap().isNull());
    // The 400 x 200 preview has to fit into 230 x 160. The width allows a factor of 230 / 400 =
    // 0.575 and the height 160 / 200 = 0.8; the smaller one wins, giving 230 x 115 with the
    // proportions kept.
    EXPECT_EQ(CPostProcessing::_s_PreviewSize, QSize(230, 115));
}


// Usage is counted when an action is carried out, not when its button is clicked. Rename, copy and
// delete are each tried twice, once refused and once accepted, and give one entry each. The two
// moves need no confirmation and give one entry each under the same counter.
TEST_F(PresetTileTest, OnlyActionsThatHappenAreCounted)
{
    const QString path = WritePreset(QStringLiteral("acutixpp_vu_001_look.ini"), "Mein Look");
    const CUsageReports usage;
    // With the prompts off, the first round of deleting would go through despite the answer no and
    // be counted too.
    SetSafetyPrompts(true);
    OrvPresetGroupBox tile(nullptr, true);
    tile.SetSettingsPath(path);
    for (const QString &answer : {QString(), QStringLiteral("Neu")}) {
        m_log = DialogLog();
        m_log.inputAnswer = answer;
        tile.m_pRenameButton->click();
        tile.m_pCopyButton->click();
    }
    for (const bool yes : {false, true}) {
        m_log = DialogLog();
        m_log.answerYes = yes;
        tile.m_pDeleteButton->click();
    }
    tile.moveUpClicked();
    tile.moveDownClicked();
    EXPECT_EQ(usage.Take(),
              QStringList({QStringLiteral("m_iPresetRenamed=1"), QStringLiteral("m_iPresetCreated=1"),
                           QStringLiteral("m_iPresetDeleted=1"), QStringLiteral("m_iPresetResorted=1"),
                           QStringLiteral("m_iPresetResorted=1")}));
}

} // namespace
