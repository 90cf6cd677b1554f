// The presets dock's preset files: new user file names, copy, delete, moves,
// the import check, and import and export through the real file dialogs.

#include "app/postprocessing/orvpresetgroupbox.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "engine/core/inifile.h"
#include "engine/core/stagedfile.h"
#include "model/postprocessing.h"
#include "tests/support/modalwindows.h"
#include "tests/app/postprocessing/presetsdockfixture.h"
#include "tests/support/usagereports.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

using presetsdockfixture::PresetsDockTest;
using presetsdockfixture::WritePreset;

namespace
{
// Sends the dock its copy, delete, move, import and export requests and compares tiles, files and
// messages afterwards. The fixture's hook takes the place of the message boxes: each call is
// stored as one of these records in m_Messages and answered with m_bAnswer, so no box blocks a
// test. Most tests build their dock with DockWith(), emit a tile's signal or call a button's slot,
// and then read the ini files again with Text(). Full disks and file dialog answers are objects
// that act for as long as they live, so the blocks around them are part of the test.
struct SPresetMessage
{
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

class PresetFilesTest : public PresetsDockTest
{
protected:
    void SetUp() override
    {
        PresetsDockTest::SetUp();
        // The hook is static and captures this fixture, so it would outlive the test if it were
        // left installed; TearDown() clears it before anything else.
        OrvPresetsDockWidget::SetMessageHook([this](QMessageBox::Icon icon, const QString &title, const QString &text) {
            m_Messages.push_back({icon, title, text});
            return m_bAnswer;
        });
    }
    void TearDown() override
    {
        OrvPresetsDockWidget::SetMessageHook({});
        PresetsDockTest::TearDown();
    }

    QString UserFile(int number) const
    {
        // Pads to at least six digits, so 41 gives 000041, while a longer number keeps all its
        // digits.
        return UserFolder() + QStringLiteral("acutixpp_vu_%1.ini").arg(number, 6, 10, QLatin1Char('0'));
    }
    // Reads the raw ini value without going through CPostProcessing, so a check on the file does
    // not depend on the preset loader.
    static QString Text(const QString &path, const char *key)
    {
        CIniFile file;
        file.Read(path);
        return file.Value(QString::fromLatin1(key)).toString();
    }
    // Makes the dock with one system preset and the given user presets.
    OrvPresetsDockWidget &DockWith(const QStringList &userFiles)
    {
        // The system preset takes position 0 and the user presets follow in order, so userFiles[k]
        // is found at position k + 1 under the name "Uk", provided the names are given in sorted
        // order.
        System(QStringLiteral("acutixpp_v3_look.ini"), QStringLiteral("natural"), 7);
        for (int k = 0; k < userFiles.size(); ++k)
            User(userFiles.at(k), 100 + k, QStringLiteral("U%1").arg(k));
        return MakeDock();
    }

    // The folder is captured by value because the dock calls the function later, when the caller's
    // string may be gone. No other host callback is set.
    static void RememberFolder(OrvPresetsDockWidget &dock, const QString &folder)
    {
        OrvPresetsDockWidget::SHost host;
        host.lastDialogPath = [folder] { return folder; };
        dock.SetHost(std::move(host));
    }

    // Messages pile up over a whole test. Clear the list between steps, or a size check counts the
    // earlier ones too.
    std::vector<SPresetMessage> m_Messages;
    bool m_bAnswer = true;
};

TEST_F(PresetFilesTest, NextUserFileIsTheNumberAfterTheLastOneThatIsFree)
{
    // The expected name follows the last file in name order: with 3 and 41 present it is 42. If
    // the last name holds no usable number, because it is text or too long for an integer, the
    // first free number is taken: 0 and 1 present give 2. After 999999 the name grows to seven
    // digits instead of starting again at zero.
    const struct
    {
        QStringList present;
        const char *next;
    } cases[] = {
        {{}, "acutixpp_vu_000000.ini"},
        {{"acutixpp_vu_000003.ini", "acutixpp_vu_000041.ini"}, "acutixpp_vu_000042.ini"},
        // Free numbers below the last are not used again.
        {{"acutixpp_vu_000007.ini"}, "acutixpp_vu_000008.ini"},
        // A hand-placed last name without a number: never a file that exists.
        {{"acutixpp_vu_000000.ini", "acutixpp_vu_000001.ini", "acutixpp_vu_mine.ini"}, "acutixpp_vu_000002.ini"},
        {{"acutixpp_vu_000000.ini", "acutixpp_vu_99999999999999999999999.ini"}, "acutixpp_vu_000001.ini"},
        {{"acutixpp_vu_999999.ini"}, "acutixpp_vu_1000000.ini"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.present.join(QLatin1Char(' ')).toStdString());
        // Each row needs an empty folder, since a file left by the row before could be the last
        // name and change the answer.
        QDir(UserFolder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(UserFolder()));
        for (const QString &name : c.present)
            User(name, 1);
        OrvPresetsDockWidget dock(QStringLiteral("Voreinstellungen"), nullptr);
        EXPECT_EQ(dock.createNewPresetFilePath(), UserFolder() + QString::fromLatin1(c.next));
    }
}

TEST_F(PresetFilesTest, ImportCheckTable)
{
    // The stamp 555 is what same.ini repeats further down, together with this preset's display
    // name, to be recognised as already present.
    System(QStringLiteral("acutixpp_v3_present.ini"), QStringLiteral("natural"), 555);
    MakeDock();
    const QString folder = Path(QStringLiteral("candidates/"));
    ASSERT_TRUE(QDir().mkpath(folder));

    const QString header = QStringLiteral("[General]\nTimeStamp=1\nDisplayName=X\nCategory=user\n");
    const auto version = [](const char *family, const char *major, const char *minor, const char *build) {
        return QStringLiteral("VersionFamily=%1\nVersionMajor=%2\nVersionMinor=%3\nVersionBuild=%4\n")
            .arg(QLatin1String(family), QLatin1String(major), QLatin1String(minor), QLatin1String(build));
    };
    // The rows also fix which check wins. Without both name and category the code is 3, not 2, and
    // a pp_va file without a category gives 3 as well, so missing keys are reported before the
    // file name is judged. The version counts only when all four keys are there: threekeys.ini has
    // family 10, which alone would give 4, but lacks the build and passes. Versions compare as a
    // whole, so 1.20 with build 0 is refused although 0 is below 2653.
    const struct
    {
        const char *name;
        QString content;
        int code;
    } cases[] = {
        {"ok.ini", header + version("11", "1", "19", "2653"), 0},
        {"nostamp.ini", QStringLiteral("[General]\nDisplayName=X\nCategory=user\n"), 1},
        {"noname.ini", QStringLiteral("[General]\nTimeStamp=1\nCategory=user\n"), 2},
        {"nonamenocat.ini", QStringLiteral("[General]\nTimeStamp=1\n"), 3},
        {"family10.ini", header + version("10", "1", "19", "2653"), 4},
        {"build2654.ini", header + version("11", "1", "19", "2654"), 4},
        {"v1_20.ini", header + version("11", "1", "20", "0"), 4},
        {"v2.ini", header + version("11", "2", "0", "0"), 4},
        // 300 * 10,000,000 wraps to a negative number in 32 bits.
        {"major300.ini", header + version("11", "300", "0", "0"), 4},
        {"threekeys.ini", header + QStringLiteral("VersionFamily=10\nVersionMajor=9\nVersionMinor=0\n"), 0},
        {"pp_va_addon.ini", header + version("11", "1", "19", "2653"), 6},
        {"pp_va_nocat.ini", QStringLiteral("[General]\nTimeStamp=1\nDisplayName=X\n"), 3},
        {"same.ini",
         QStringLiteral("[General]\nTimeStamp=555\nDisplayName=acutixpp_v3_present.ini\nCategory=natural\n"), 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder + QString::fromLatin1(c.name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content.toUtf8());
        // Closing flushes the text to disk; the check opens the file by its path and would
        // otherwise see it empty or cut short.
        file.close();
        EXPECT_EQ(m_pDock->CheckSettingsImportable(path), c.code);
    }
    // A file that does not exist gives the same code as one without a category.
    EXPECT_EQ(m_pDock->CheckSettingsImportable(folder + QStringLiteral("missing.ini")), 3);
}

TEST_F(PresetFilesTest, CopyWritesAUserPresetAndSelectsItsNewTile)
{
    OrvPresetsDockWidget &dock = DockWith({});
    OrvPresetGroupBox *source = dock.GetPresetGroupBox(0);
    // Stamps are in whole seconds and the copy may happen within the same one, so the later
    // comparison is "not before" rather than "after".
    const qint64 before = QDateTime::currentSecsSinceEpoch();

    emit source->copyPresetClicked(source, QStringLiteral("Mein Look"));

    ASSERT_EQ(dock.GetPresetGroupBoxCount(), 2);
    OrvPresetGroupBox *copy = dock.GetPresetGroupBox(1);
    EXPECT_EQ(copy->m_pPostProcessing->m_strSettingsPath, UserFile(0));
    EXPECT_EQ(Text(UserFile(0), "DisplayName"), QStringLiteral("Mein Look"));
    EXPECT_EQ(Text(UserFile(0), "Category"), QStringLiteral("user"));
    EXPECT_GE(source->m_pPostProcessing->m_iTimeStamp, before);
    // Copying gives the source tile's own preset the new stamp too, while its category stays
    // "natural".
    EXPECT_EQ(copy->m_pPostProcessing->m_iTimeStamp, source->m_pPostProcessing->m_iTimeStamp);
    EXPECT_EQ(source->m_pPostProcessing->m_strCategory, QStringLiteral("natural"));
    EXPECT_TRUE(copy->IsLabelHighlighted());
    EXPECT_FALSE(source->IsLabelHighlighted());
    // The copy goes through temp.ini in the user folder, and no trace of it may remain there.
    EXPECT_FALSE(QFileInfo::exists(UserFolder() + QStringLiteral("temp.ini")));
    EXPECT_TRUE(m_Messages.empty());
}

TEST_F(PresetFilesTest, ACopyNeverReplacesAPresetAndAFailedCopyAddsNoTile)
{
    // The last user file in name order carries no number: the copy still
    // lands in a new file.
    OrvPresetsDockWidget &dock =
        DockWith({QStringLiteral("acutixpp_vu_000000.ini"), QStringLiteral("acutixpp_vu_mine.ini")});
    OrvPresetGroupBox *source = dock.GetPresetGroupBox(0);
    emit source->copyPresetClicked(source, QStringLiteral("Kopie"));
    // One system tile, two user tiles and the copy make four; the copy sits at position 3.
    ASSERT_EQ(dock.GetPresetGroupBoxCount(), 4);
    EXPECT_EQ(dock.GetPresetGroupBox(3)->m_pPostProcessing->m_strSettingsPath, UserFile(1));
    EXPECT_EQ(Text(UserFile(0), "DisplayName"), QStringLiteral("U0"));

    {
        // The fault covers only the second copy. The first one raised no message, so the single
        // message checked below belongs to this failure.
        const auto full = CStagedFileFault::DiskFull(0);
        emit source->copyPresetClicked(source, QStringLiteral("Noch eine"));
    }
    EXPECT_EQ(dock.GetPresetGroupBoxCount(), 4);
    // Number 2 would have been next, after the first copy took number 1.
    EXPECT_FALSE(QFileInfo::exists(UserFile(2)));
    EXPECT_FALSE(QFileInfo::exists(UserFolder() + QStringLiteral("temp.ini")));
    ASSERT_EQ(m_Messages.size(), 1u);
    EXPECT_EQ(m_Messages[0].icon, QMessageBox::Warning);
    EXPECT_EQ(m_Messages[0].title, OrvPresetsDockWidget::tr("Voreinstellung kopieren"));
}

TEST_F(PresetFilesTest, DeletingTheLastUserPresetSwitchesToAllCategories)
{
    OrvPresetsDockWidget &dock = DockWith({QStringLiteral("acutixpp_vu_000000.ini")});
    // With this filter on, the user preset gets the highlight without being clicked, so the
    // deletion below removes the highlighted tile.
    dock.FilterButton(1)->click();
    OrvPresetGroupBox *user = dock.GetPresetGroupBox(1);
    ASSERT_TRUE(user->IsLabelHighlighted());
    // A QPointer turns null when its object is destroyed, so the test can ask about the tile
    // without touching a dangling pointer.
    QPointer<OrvPresetGroupBox> watched(user);

    emit user->deletePresetClicked(user);
    // Objects handed to deleteLater() are destroyed when their event is delivered. No event loop
    // runs here, so the event is sent by hand; without it the tile would still exist at the next
    // check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(dock.GetPresetGroupBoxCount(), 1);
    EXPECT_FALSE(QFileInfo::exists(UserFile(0)));
    // Filter 1 has no preset left to show: it is disabled, filter 0 takes over and the remaining
    // tile receives the highlight.
    EXPECT_TRUE(dock.FilterButton(0)->isChecked());
    EXPECT_FALSE(dock.FilterButton(1)->isEnabled());
    EXPECT_TRUE(dock.GetPresetGroupBox(0)->IsLabelHighlighted());
}

TEST_F(PresetFilesTest, MovesExchangeFilesOnlyBetweenTwoUserPresets)
{
    OrvPresetsDockWidget &dock = DockWith({QStringLiteral("acutixpp_vu_000000.ini"),
                                           QStringLiteral("acutixpp_vu_000001.ini")});
    OrvPresetGroupBox *system = dock.GetPresetGroupBox(0);
    OrvPresetGroupBox *u0 = dock.GetPresetGroupBox(1);
    OrvPresetGroupBox *u1 = dock.GetPresetGroupBox(2);

    // Up from the first user preset would hand an installation file a user
    // preset; and nothing of "natural" follows the system preset.
    emit u0->movePresetUpClicked(u0);
    emit system->movePresetDownClicked(system);
    EXPECT_EQ(IndexOf(system), 0);
    EXPECT_EQ(Text(SystemFolder() + QStringLiteral("acutixpp_v3_look.ini"), "Category"), QStringLiteral("natural"));
    EXPECT_EQ(Text(UserFile(0), "DisplayName"), QStringLiteral("U0"));

    // A disk that takes neither or only the first of the two writes leaves
    // both presets in their own files.
    const QString probe = Path(QStringLiteral("probe.ini"));
    ASSERT_TRUE(u1->m_pPostProcessing->ToSettings(probe, false));
    // The probe measures how many bytes one preset takes. With one + 10 bytes free the first write
    // of the exchange fits and the second fails: at 500 bytes a preset, 510 are free and about 10
    // remain for the second.
    const qint64 one = QFileInfo(probe).size();
    for (const qint64 free : {qint64(0), one + 10}) {
        SCOPED_TRACE(free);
        {
            // The fault ends before the checks, and the second pass starts from the same untouched
            // files, which is why both passes expect the same state.
            const auto full = CStagedFileFault::DiskFull(free);
            emit u0->movePresetDownClicked(u0);
        }
        EXPECT_EQ(IndexOf(u0), 1);
        EXPECT_EQ(u0->m_pPostProcessing->m_strSettingsPath, UserFile(0));
        EXPECT_EQ(Text(UserFile(0), "DisplayName"), QStringLiteral("U0"));
        EXPECT_EQ(Text(UserFile(1), "DisplayName"), QStringLiteral("U1"));
        // Exactly the two presets: a failed exchange leaves no half-written or staged file behind.
        EXPECT_EQ(QDir(UserFolder()).entryList(QDir::Files).size(), 2);
    }

    // With the disk free again the tiles swap places and the presets swap files, so u0 now lives
    // in number 1 and the file order still matches the tile order.
    emit u0->movePresetDownClicked(u0);
    EXPECT_EQ(IndexOf(u0), 2);
    EXPECT_EQ(IndexOf(u1), 1);
    EXPECT_EQ(Text(UserFile(0), "DisplayName"), QStringLiteral("U1"));
    EXPECT_EQ(Text(UserFile(1), "DisplayName"), QStringLiteral("U0"));
    EXPECT_EQ(u0->m_pPostProcessing->m_strSettingsPath, UserFile(1));

    // The last tile has nothing below it.
    emit u0->movePresetDownClicked(u0);
    EXPECT_EQ(IndexOf(u0), 2);
    // Moving back up restores the first state, which shows that the exchange works in both
    // directions.
    emit u0->movePresetUpClicked(u0);
    EXPECT_EQ(IndexOf(u0), 1);
    EXPECT_EQ(Text(UserFile(0), "DisplayName"), QStringLiteral("U0"));
}

TEST_F(PresetFilesTest, ImportThroughTheRealDialogReportsEachFileOnce)
{
    OrvPresetsDockWidget &dock = DockWith({});
    // The space and the umlauts in the folder name take the path through the dialog in its harder
    // form.
    const QString folder = Path(QStringLiteral("import äö"));
    ASSERT_TRUE(QDir().mkpath(folder));
    WritePreset(folder + QStringLiteral("/good.ini"), QStringLiteral("portrait"), QStringLiteral("Gut"), 900);
    WritePreset(folder + QStringLiteral("/<b>bad.ini"), QStringLiteral("portrait"), QStringLiteral("Schlecht"), 901,
                false);
    // Opening with WriteOnly truncates the preset just written. Only a time stamp remains, so the
    // import check refuses the file for its missing category.
    QFile broken(folder + QStringLiteral("/<b>bad.ini"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("[General]\nTimeStamp=1\n");
    broken.close();
    RememberFolder(dock, folder);
    const CUsageReports usage;

    {
        // Several files are typed into the dialog's name field as a quoted list, each name in its
        // own pair of quotes.
        TestModal::CFileDialogAnswers driver([](const TestModal::SDialogSeen &) { return QStringLiteral("\"good.ini\" \"<b>bad.ini\""); });
        dock.importButtonClicked();
        ASSERT_EQ(driver.Seen().size(), 1u);
        EXPECT_EQ(driver.Seen()[0].title, OrvPresetsDockWidget::tr("Presets importieren"));
        EXPECT_EQ(driver.Seen()[0].folder, QDir(folder).absolutePath());
        EXPECT_EQ(driver.Seen()[0].filter, QStringLiteral("ini (*.ini)"));
    }
    ASSERT_EQ(dock.GetPresetGroupBoxCount(), 2);
    // Only the file that passed the check counts.
    EXPECT_EQ(usage.Take(), QStringList{QStringLiteral("m_iPresetsImported=1")});
    EXPECT_EQ(dock.GetPresetGroupBox(1)->m_pPostProcessing->m_strSettingsPath, UserFile(0));
    // An import keeps the preset's category even though the file lands in the user folder, unlike
    // a copy, which is written as "user".
    EXPECT_EQ(Text(UserFile(0), "Category"), QStringLiteral("portrait"));
    EXPECT_TRUE(dock.GetPresetGroupBox(1)->IsLabelHighlighted());
    ASSERT_EQ(m_Messages.size(), 1u);
    EXPECT_EQ(m_Messages[0].title, OrvPresetsDockWidget::tr("Preset Import Messagetitle"));
    // The message is rich text, so the file name must arrive escaped. Otherwise its <b> would act
    // as markup and vanish from the name shown to the user.
    EXPECT_EQ(m_Messages[0].text, QStringLiteral("<font color=\"#5fbf5f\">") +
                                      OrvPresetsDockWidget::tr("Importierte Presets:") +
                                      QStringLiteral("<br/> - good.ini</font><br/><br/><font color=\"#bf5f5f\">") +
                                      OrvPresetsDockWidget::tr("Fehlerhafte Presets:") +
                                      QStringLiteral("<br/> - &lt;b&gt;bad.ini</font>"));

    // The same file again is found in the per-user folder; a copy the disk
    // does not take is reported and adds no tile.
    m_Messages.clear();
    {
        TestModal::CFileDialogAnswers again([](const TestModal::SDialogSeen &) { return QStringLiteral("good.ini"); });
        dock.importButtonClicked();
    }
    ASSERT_EQ(m_Messages.size(), 1u);
    EXPECT_TRUE(m_Messages[0].text.contains(OrvPresetsDockWidget::tr("Bereits vorhandene Presets:")));
    EXPECT_TRUE(usage.Take().isEmpty());
    // Removing the file makes good.ini pass the check again, so this run gets as far as writing.
    // The tile from the first import stays, which is why the count below is still two.
    QFile::remove(UserFile(0));
    m_Messages.clear();
    {
        const auto full = CStagedFileFault::DiskFull(0);
        TestModal::CFileDialogAnswers third([](const TestModal::SDialogSeen &) { return QStringLiteral("good.ini"); });
        dock.importButtonClicked();
    }
    EXPECT_EQ(dock.GetPresetGroupBoxCount(), 2);
    EXPECT_FALSE(QFileInfo::exists(UserFile(0)));
    ASSERT_EQ(m_Messages.size(), 1u);
    // The text starts with the section for unsaved files, so no list of imported presets stands
    // before it.
    EXPECT_TRUE(m_Messages[0].text.startsWith(QStringLiteral("<font color=\"#bf5f5f\">") +
                                              OrvPresetsDockWidget::tr("Nicht gespeicherte Presets:")));

    // A cancelled dialog imports nothing and reports nothing.
    m_Messages.clear();
    TestModal::CFileDialogAnswers cancel([](const TestModal::SDialogSeen &) { return QString(); });
    dock.importButtonClicked();
    EXPECT_TRUE(m_Messages.empty());
    // The copy the disk refused was counted when it passed the check.
    EXPECT_EQ(usage.Take(), QStringList{QStringLiteral("m_iPresetsImported=1")});
}

TEST_F(PresetFilesTest, ExportThroughTheRealDialogWritesTheSelectedPresetAsAUserPreset)
{
    OrvPresetsDockWidget &dock = DockWith({});
    const QString folder = Path(QStringLiteral("export"));
    ASSERT_TRUE(QDir().mkpath(folder));
    RememberFolder(dock, folder);
    OrvPresetGroupBox *tile = dock.GetPresetGroupBox(0);
    const CUsageReports usage;

    // Nothing selected: no dialog.
    {
        // An answer is ready in case a dialog does open; the test then fails on the recorded
        // dialog instead of hanging.
        TestModal::CFileDialogAnswers none([](const TestModal::SDialogSeen &) { return QStringLiteral("x.ini"); });
        dock.exportButtonClicked();
        EXPECT_TRUE(none.Seen().empty());
    }

    dock.LabelClicked(tile);
    const QString chosen = folder + QStringLiteral("/mein.ini");
    {
        TestModal::CFileDialogAnswers driver([chosen](const TestModal::SDialogSeen &) { return chosen; });
        dock.exportButtonClicked();
        ASSERT_EQ(driver.Seen().size(), 1u);
        EXPECT_EQ(driver.Seen()[0].title, OrvPresetsDockWidget::tr("Preset exportieren"));
        EXPECT_EQ(driver.Seen()[0].folder, QDir(folder).absolutePath());
        EXPECT_EQ(driver.Seen()[0].proposedName, tile->m_pPostProcessing->GetDisplayNameWithCategory());
        EXPECT_EQ(driver.Seen()[0].filter, QStringLiteral("ini (*.ini)"));
    }
    // Only the exported file becomes a user preset. The tile keeps its category and its path, so
    // later changes still go to the original file and not to the export.
    EXPECT_EQ(Text(chosen, "Category"), QStringLiteral("user"));
    EXPECT_EQ(usage.Take(), QStringList{QStringLiteral("m_iPresetsExported=1")});
    EXPECT_EQ(tile->m_pPostProcessing->m_strCategory, QStringLiteral("natural"));
    EXPECT_EQ(tile->m_pPostProcessing->m_strSettingsPath, SystemFolder() + QStringLiteral("acutixpp_v3_look.ini"));
    EXPECT_TRUE(m_Messages.empty());

    // A preset without name and category proposes "MyPreset"; a file the
    // disk does not take is reported.
    tile->m_pPostProcessing->m_strDisplayName.clear();
    tile->m_pPostProcessing->m_strCategory.clear();
    const QString second = folder + QStringLiteral("/zwei.ini");
    // The dialog driver lives outside the block because its record is read afterwards, while the
    // full disk must end with the export.
    TestModal::CFileDialogAnswers named([second](const TestModal::SDialogSeen &) { return second; });
    {
        const auto full = CStagedFileFault::DiskFull(0);
        dock.exportButtonClicked();
    }
    ASSERT_EQ(named.Seen().size(), 1u);
    EXPECT_EQ(named.Seen()[0].proposedName, OrvPresetsDockWidget::tr("MyPreset"));
    EXPECT_FALSE(QFileInfo::exists(second));
    ASSERT_EQ(m_Messages.size(), 1u);
    EXPECT_EQ(m_Messages[0].icon, QMessageBox::Warning);
    // A chosen name counts even when the file could not be written.
    EXPECT_EQ(usage.Take(), QStringList{QStringLiteral("m_iPresetsExported=1")});
}
} // namespace
