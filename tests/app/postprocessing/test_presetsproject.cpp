/*
 * Exercises how the presets travel with a project. SaveProject puts the checked button, the
 * selection and the scroll position into an ini object as keys and writes copies of modified
 * presets into a data folder; LoadProject takes both back. A preset counts as modified when its
 * tile's reload button is enabled, a state the tests set by hand. The round trip uses one dock to
 * save and another to load, so what the second one knows has come through the project. Further
 * tests cover which copy belongs to which tile, saves that fail and copies that cannot be read.
 */
#include "app/postprocessing/orvpresetgroupbox.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "engine/core/inifile.h"
#include "engine/core/stagedfile.h"
#include "model/postprocessing.h"
#include "tests/app/postprocessing/presetsdockfixture.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

using presetsdockfixture::PresetsDockTest;
using presetsdockfixture::WritePreset;

namespace
{
// Folders and hidden files are listed too, so an unexpected leftover makes a comparison fail.
// Subfolders appear by name only, without their contents. Sorting gives a stable order to compare
// with.
QStringList Entries(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    names.sort();
    return names;
}

// Reads the file afresh, so the result shows what is on disk and not what a tile holds in memory.
QString DisplayNameIn(const QString &path)
{
    CIniFile file;
    file.Read(path);
    return file.Value(QStringLiteral("DisplayName")).toString();
}

class PresetsProjectTest : public PresetsDockTest
{
protected:
    // The data folder exists before each test starts, so tests can put copies in it without
    // creating it themselves.
    void SetUp() override
    {
        PresetsDockTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(DataFolder()));
    }
    // Has no slash at the end, unlike AddonFolder(), so file names are joined to it with a leading
    // one.
    QString DataFolder() const { return Path(QStringLiteral("project.acutixdata")); }
    QString ProjectFile() const { return Path(QStringLiteral("project.acutix")); }
};

// The highlighted tile is saved as its index. Loading does not highlight it again but sets
// m_bCalculated, and the next CreateAllPreviews picks the tile by that flag.
TEST_F(PresetsProjectTest, KeysRoundTripAndTheSelectionComesBackOnTheNextRender)
{
    for (int k = 0; k < 4; ++k)
        System(QStringLiteral("acutixpp_v3_%1.ini").arg(k), k < 2 ? QStringLiteral("natural") : QStringLiteral("portrait"));

    // Tiles 0 and 1 are natural, 2 and 3 portrait. With nothing highlighted under portrait, -1 is
    // saved, loading marks no tile, and rendering falls back to the first tile in the filter,
    // which is tile 2.
    const struct
    {
        const char *name;
        int button;
        int highlighted; // -1: none
        int renderedAfterLoad;
    } cases[] = {
        {"second tile under all", 0, 1, 1},
        {"nothing highlighted under portrait", 6, -1, 2},
        {"last tile under portrait", 6, 3, 3},
    };
    for (const auto &c : cases) {
        {
            OrvPresetsDockWidget &dock = MakeDock();
            dock.FilterButton(c.button)->click();
            // Clicking a category may select and highlight a tile on its own, so the highlights
            // are cleared before the case sets the one it wants.
            dock.resetLabelHighlights();
            if (c.highlighted >= 0)
                dock.GetPresetGroupBox(c.highlighted)->SetLabelHighlight(true);
            CIniFile project;
            EXPECT_TRUE(dock.SaveProject(project, DataFolder())) << c.name;
            // Going through a real file checks that the keys survive being written as text and
            // parsed again, not just being held in memory.
            ASSERT_TRUE(project.Write(ProjectFile()));
            ASSERT_TRUE(project.Read(ProjectFile()));
            EXPECT_EQ(project.Value(QStringLiteral("PresetsDock/Selected")).toInt(), c.highlighted) << c.name;
            EXPECT_TRUE(project.Contains(QStringLiteral("PresetsDock/ScrollVerPos"))) << c.name;
            EXPECT_TRUE(project.Contains(QStringLiteral("PresetsDock/ScrollHorPos"))) << c.name;
            for (int i = 0; i < OrvPresetsDockWidget::kFilterButtonCount; ++i)
                EXPECT_EQ(project.Value(QStringLiteral("Filter/Button%1").arg(i)).toBool(), i == c.button)
                    << c.name << " " << i;
        }

        OrvPresetsDockWidget &dock = MakeDock();
        CIniFile project;
        ASSERT_TRUE(project.Read(ProjectFile()));
        dock.LoadProject(project, DataFolder());
        for (int k = 0; k < 4; ++k) {
            // When nothing was highlighted the index is -1, which equals no k, so each tile is
            // expected to be unmarked.
            EXPECT_EQ(dock.GetPresetGroupBox(k)->m_bCalculated, k == c.highlighted) << c.name << " " << k;
            EXPECT_FALSE(dock.GetPresetGroupBox(k)->IsLabelHighlighted()) << c.name << " " << k;
        }
        for (int i = 0; i < OrvPresetsDockWidget::kFilterButtonCount; ++i)
            EXPECT_EQ(dock.FilterButton(i)->isChecked(), i == c.button) << c.name << " " << i;
        // Loading only notes the scroll position. It stays pending until the next
        // CreateAllPreviews, which uses it and sets the value back to -1.
        EXPECT_EQ(dock.m_iPendingScrollVer, 0) << c.name;
        EXPECT_EQ(dock.m_iPendingScrollHor, 0) << c.name;

        OrvPresetGroupBox *rendered = nullptr;
        QObject::connect(
            &dock, qOverload<CPostProcessing *, OrvPresetGroupBox *, bool>(&OrvPresetsDockWidget::updatePostProcessing),
            [&](CPostProcessing *, OrvPresetGroupBox *tile, bool preview) {
                // The signal comes once as a preview and once to apply the preset. Only the second
                // is recorded.
                if (!preview)
                    rendered = tile;
            });
        dock.CreateAllPreviews(true);
        EXPECT_EQ(rendered, dock.GetPresetGroupBox(c.renderedAfterLoad)) << c.name;
        EXPECT_EQ(dock.m_iPendingScrollVer, -1) << c.name;
        dock.StopAllPreviews();
    }
}

// An absent selection key reads as 0 and not as -1, so the first tile is marked. Absent button
// keys read as unchecked, and with no button checked no tile is in the filter, not even the marked
// one.
TEST_F(PresetsProjectTest, AProjectWithoutKeysSelectsTheFirstTileAndChecksNoButton)
{
    System(QStringLiteral("acutixpp_v3_0.ini"), QStringLiteral("natural"));
    System(QStringLiteral("acutixpp_v3_1.ini"), QStringLiteral("natural"));
    OrvPresetsDockWidget &dock = MakeDock();
    const CIniFile project;

    dock.LoadProject(project, DataFolder());

    EXPECT_TRUE(dock.GetPresetGroupBox(0)->m_bCalculated);
    EXPECT_FALSE(dock.GetPresetGroupBox(1)->m_bCalculated);
    for (int i = 0; i < OrvPresetsDockWidget::kFilterButtonCount; ++i)
        EXPECT_FALSE(dock.FilterButton(i)->isChecked()) << i;
    for (const OrvPresetGroupBox *tile : dock.m_PresetGroupBoxes)
        EXPECT_FALSE(tile->m_bInFilter);
    EXPECT_EQ(dock.m_iPendingScrollVer, 0);
    EXPECT_EQ(dock.m_iPendingScrollHor, 0);
}

// A save first clears earlier preset copies out of the data folder and then writes only the
// presets modified now. Other files, subfolders and the presets' own files stay untouched.
TEST_F(PresetsProjectTest, SaveReplacesOnlyPresetCopiesAndWritesModifiedPresetsOnly)
{
    System(QStringLiteral("acutixpp_v3_0.ini"), QStringLiteral("natural"), 1);
    System(QStringLiteral("acutixpp_v3_1.ini"), QStringLiteral("natural"), 2);
    User(QStringLiteral("acutixpp_vu_000004.ini"), 40, QStringLiteral("Mine"));

    // Left from an earlier save, and files of other participants.
    const QString data = DataFolder();
    // Three stale copies, one each with an installation, a user and an add-on name. None of them
    // matches a tile modified below, so all three must be gone after the save.
    WritePreset(data + QStringLiteral("/acutixpp_v3_9.ini"), QStringLiteral("natural"), QStringLiteral("old"), 9);
    WritePreset(data + QStringLiteral("/acutixpp_vu_000009.ini"), QStringLiteral("user"), QStringLiteral("old"), 9);
    WritePreset(data + QStringLiteral("/pack_va_1.ini"), QStringLiteral("surreal"), QStringLiteral("old"), 9);
    // A name that fits no preset pattern has to survive, although the file lies next to the copies
    // that are removed.
    WritePreset(data + QStringLiteral("/notes.txt"), QString(), QString(), 0);
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/painting")));
    // Has the same name as a stale copy but lies one level deeper, so it would vanish if the
    // clearing went into subfolders.
    WritePreset(data + QStringLiteral("/painting/acutixpp_v3_9.ini"), QStringLiteral("natural"), QStringLiteral("x"), 9);

    OrvPresetsDockWidget &dock = MakeDock();
    ASSERT_EQ(dock.GetPresetGroupBoxCount(), 3);
    // Tiles 0 and 1 are the installation presets, tile 2 the user's. Tile 0 is left unmodified,
    // which is why acutixpp_v3_0.ini must not turn up in the folder.
    OrvPresetGroupBox *system = dock.GetPresetGroupBox(1);
    OrvPresetGroupBox *user = dock.GetPresetGroupBox(2);
    for (OrvPresetGroupBox *tile : {system, user}) {
        ASSERT_NE(tile->m_pReloadButton, nullptr);
        // The enabled button is what marks the preset as modified. The new display name alone
        // would not be enough to have it saved, but it makes the copy recognisable.
        tile->m_pReloadButton->setEnabled(true);
        tile->m_pPostProcessing->m_strDisplayName = QStringLiteral("changed");
    }
    // Kept to show that writing a copy elsewhere does not leave the preset pointing at the copy;
    // later changes would then go into the project's file.
    const QString systemOwnPath = system->m_pPostProcessing->m_strSettingsPath;

    CIniFile project;
    EXPECT_TRUE(dock.SaveProject(project, data));

    EXPECT_EQ(Entries(data), (QStringList{QStringLiteral("acutixpp_v3_1.ini"), QStringLiteral("acutixpp_vu_000004.ini"),
                                          QStringLiteral("notes.txt"), QStringLiteral("painting")}));
    EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("/painting/acutixpp_v3_9.ini")));
    EXPECT_EQ(DisplayNameIn(data + QStringLiteral("/acutixpp_v3_1.ini")), QStringLiteral("changed"));
    EXPECT_EQ(DisplayNameIn(data + QStringLiteral("/acutixpp_vu_000004.ini")), QStringLiteral("changed"));
    // The presets' own files and paths stay as they were.
    EXPECT_EQ(system->m_pPostProcessing->m_strSettingsPath, systemOwnPath);
    // The preset's own file still carries its file name as display name, so the change went only
    // into the project's copy.
    EXPECT_EQ(DisplayNameIn(systemOwnPath), QStringLiteral("acutixpp_v3_1.ini"));
}

// Without a data folder a save still sets the keys and succeeds, although a modified preset
// exists. It must not take the empty path for the current folder.
TEST_F(PresetsProjectTest, AnEmptyDataFolderWritesKeysButNoFiles)
{
    System(QStringLiteral("acutixpp_v3_0.ini"), QStringLiteral("natural"));
    OrvPresetsDockWidget &dock = MakeDock();
    OrvPresetGroupBox *tile = dock.GetPresetGroupBox(0);
    ASSERT_NE(tile->m_pReloadButton, nullptr);
    tile->m_pReloadButton->setEnabled(true);

    // Becomes the current folder, with a preset name in it. If the empty path were read as a
    // relative one, this file would be cleared away or a copy would appear beside it.
    QTemporaryDir current;
    ASSERT_TRUE(current.isValid());
    WritePreset(current.path() + QStringLiteral("/acutixpp_v3_5.ini"), QStringLiteral("natural"), QStringLiteral("x"), 5);
    // The current folder belongs to the whole process, so it is put back straight after the save,
    // before any check and before the temporary folder is removed.
    const QString savedCurrent = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(current.path()));
    CIniFile project;
    EXPECT_TRUE(dock.SaveProject(project, QString()));
    QDir::setCurrent(savedCurrent);

    // No tile is highlighted, and that is written as -1, so that loading can tell it from a
    // selected first tile.
    EXPECT_EQ(project.Value(QStringLiteral("PresetsDock/Selected")).toInt(), -1);
    EXPECT_EQ(Entries(current.path()), QStringList{QStringLiteral("acutixpp_v3_5.ini")});
}

// The rule depends on the kind of preset. Installation copies are matched by file name only, user
// copies by file name and then by time stamp, add-on copies by time stamp. A copy without a match
// changes nothing.
TEST_F(PresetsProjectTest, CopiesFindTheirTilesByFileNameThenTimeStamp)
{
    System(QStringLiteral("acutixpp_v3_0.ini"), QStringLiteral("natural"), 100);
    System(QStringLiteral("acutixpp_v3_1.ini"), QStringLiteral("natural"), 500);
    ASSERT_TRUE(QDir().mkpath(AddonFolder()));
    WritePreset(AddonFolder() + QStringLiteral("pack_va_1.ini"), QStringLiteral("surreal"), QStringLiteral("pack"), 700);
    OrvPresetsDockWidget::SetAddonPresetSource(
        {[](int i) { return i == 0; }, [](int) { return QStringLiteral("pack_va_"); }, UserFolder()});
    User(QStringLiteral("acutixpp_vu_000001.ini"), 100, QStringLiteral("one"));
    User(QStringLiteral("acutixpp_vu_000002.ini"), 100, QStringLiteral("two"));
    User(QStringLiteral("acutixpp_vu_000003.ini"), 300, QStringLiteral("three"));

    const QString data = DataFolder();
    const struct
    {
        const char *file;
        // The stamps collide on purpose of the rules: acutixpp_v3_7.ini has 100, the same as
        // installation tile 0, and is still ignored, while acutixpp_v3_1.ini has 1 against its
        // tile's 500 and still matches by name.
        qint64 stamp;
        const char *category;
    } copies[] = {
        {"acutixpp_vu_000002.ini", 100, "user"},     // its own file name, though tile 1 shares the stamp
        {"acutixpp_vu_000007.ini", 300, "user"},     // renumbered since: found by time stamp
        {"acutixpp_vu_000008.ini", 999, "user"},     // no such user preset: ignored
        {"acutixpp_v3_1.ini", 1, "natural"},         // installation: by file name
        {"acutixpp_v3_7.ini", 100, "natural"},       // no such installation file: ignored
        {"other_va_2.ini", 700, "surreal"},          // add-on: by time stamp
    };
    // Each copy carries its own file name in the display name, so the checks can tell which copy
    // ended up in which tile.
    for (const auto &c : copies)
        WritePreset(data + QLatin1Char('/') + QLatin1String(c.file), QLatin1String(c.category),
                    QStringLiteral("copy ") + QLatin1String(c.file), c.stamp);

    OrvPresetsDockWidget &dock = MakeDock();
    // The tiles are two installation presets (0 and 1), the add-on preset (2) and three user
    // presets (3 to 5). The expected table below follows this order.
    ASSERT_EQ(dock.GetPresetGroupBoxCount(), 6);
    QStringList ownPaths;
    for (const OrvPresetGroupBox *tile : dock.m_PresetGroupBoxes)
        ownPaths << tile->m_pPostProcessing->m_strSettingsPath;

    CIniFile project;
    project.SetValue(QStringLiteral("Filter/Button0"), true);
    dock.LoadProject(project, data);

    const struct
    {
        const char *displayName; // null: unchanged
    } expected[] = {
        {nullptr},                         // acutixpp_v3_0.ini
        {"copy acutixpp_v3_1.ini"},        // acutixpp_v3_1.ini
        {"copy other_va_2.ini"},           // pack_va_1.ini
        {nullptr},                         // acutixpp_vu_000001.ini
        {"copy acutixpp_vu_000002.ini"},   // acutixpp_vu_000002.ini
        {"copy acutixpp_vu_000007.ini"},   // acutixpp_vu_000003.ini
    };
    // Tile 3 shares the stamp 100 with the copy of acutixpp_vu_000002.ini but stays unchanged,
    // because the file name decides first. Tile 5 is reached only through its stamp of 300.
    for (int k = 0; k < 6; ++k) {
        const OrvPresetGroupBox *tile = dock.GetPresetGroupBox(k);
        const bool loaded = expected[k].displayName != nullptr;
        if (loaded)
            EXPECT_EQ(tile->m_pPostProcessing->m_strDisplayName, QLatin1String(expected[k].displayName)) << k;
        else
            EXPECT_FALSE(tile->m_pPostProcessing->m_strDisplayName.startsWith(QLatin1String("copy"))) << k;
        // Loading takes over the copy's settings but not its location, so the preset still belongs
        // to its own file.
        EXPECT_EQ(tile->m_pPostProcessing->m_strSettingsPath, ownPaths.at(k)) << k;
        ASSERT_NE(tile->m_pReloadButton, nullptr);
        // A restored tile counts as modified, so the next save writes it again. isEnabledTo looks
        // only as far as the tile, which keeps a disabled parent further up from affecting the
        // result.
        EXPECT_EQ(tile->m_pReloadButton->isEnabledTo(const_cast<OrvPresetGroupBox *>(tile)), loaded) << k;
    }
    EXPECT_TRUE(dock.GetPresetGroupBox(3)->m_bUserPreset);
}

// A project may have been saved with the user category active and be loaded where no user preset
// exists. The dock then switches to "Alle" instead of showing an empty list; a category that has
// presets is kept.
TEST_F(PresetsProjectTest, TheUserButtonFallsBackToAllWhenNoUserPresetIsLeft)
{
    System(QStringLiteral("acutixpp_v3_0.ini"), QStringLiteral("natural"));
    System(QStringLiteral("acutixpp_v3_1.ini"), QStringLiteral("portrait"));

    const struct
    {
        int checked;
        int expected;
    } cases[] = {{1, 0}, {6, 6}};
    for (const auto &c : cases) {
        OrvPresetsDockWidget &dock = MakeDock();
        CIniFile project;
        // Only the checked button gets a key. The keys of the others are absent and count as
        // unchecked.
        project.SetValue(QStringLiteral("Filter/Button%1").arg(c.checked), true);
        dock.LoadProject(project, DataFolder());
        for (int i = 0; i < OrvPresetsDockWidget::kFilterButtonCount; ++i)
            EXPECT_EQ(dock.FilterButton(i)->isChecked(), i == c.expected) << c.checked << " " << i;
        EXPECT_EQ(dock.GetActiveCategoryName(), dock.m_FilterButtonTexts.at(c.expected));
        const bool allChecked = c.expected == 0;
        // Tile 0 is natural and is in the filter only after the fallback to "Alle". Tile 1 is
        // portrait and belongs to both filters, so it is checked without a condition.
        EXPECT_TRUE(dock.GetPresetGroupBox(0)->m_bInFilter == allChecked);
        EXPECT_TRUE(dock.GetPresetGroupBox(1)->m_bInFilter);
    }
}

// A copy that cannot be written: the save reports it, keeps the copies of the
// project that are there and sets none of its keys.
TEST_F(PresetsProjectTest, AFailedCopyKeepsTheProjectsCopiesAndKeys)
{
    System(QStringLiteral("acutixpp_v3_0.ini"), QStringLiteral("natural"), 1);
    System(QStringLiteral("acutixpp_v3_1.ini"), QStringLiteral("natural"), 2);
    const QString data = DataFolder();
    const QString kept = data + QStringLiteral("/acutixpp_v3_0.ini");
    const QString copy = data + QStringLiteral("/acutixpp_v3_1.ini");

    // The write is made to fail in two ways: by a folder that occupies the copy's path, and by a
    // simulated full disk with an older copy already in place.
    for (const bool fullDisk : {false, true}) {
        SCOPED_TRACE(fullDisk ? "full disk" : "a folder in the copy's place");
        // The path may hold a folder or a file from the previous pass. Each of the two calls
        // removes one kind, so every pass starts with the path free.
        QDir(copy).removeRecursively();
        QFile::remove(copy);
        // Tile 0 is not modified, so a successful save would clear this copy away. That it is
        // still there shows that old copies are not removed before the new ones are written.
        WritePreset(kept, QStringLiteral("natural"), QStringLiteral("kept"), 1);
        if (fullDisk)
            WritePreset(copy, QStringLiteral("natural"), QStringLiteral("old copy"), 2);
        else
            ASSERT_TRUE(QDir().mkpath(copy));

        OrvPresetsDockWidget &dock = MakeDock();
        OrvPresetGroupBox *tile = dock.GetPresetGroupBox(1);
        ASSERT_NE(tile->m_pReloadButton, nullptr);
        tile->m_pReloadButton->setEnabled(true);
        tile->m_pPostProcessing->m_strDisplayName = QStringLiteral("changed");

        CIniFile project;
        // Differs from what a save would write here: with no tile highlighted that would be -1. A
        // value still at 0 therefore proves that the key was not touched.
        project.SetValue(QStringLiteral("PresetsDock/Selected"), 0);
        if (fullDisk) {
            // The fault is bound to a local object in this block, so it covers the save but not
            // the checks that follow.
            const auto disk = CStagedFileFault::DiskFull(0);
            EXPECT_FALSE(dock.SaveProject(project, data));
        } else {
            EXPECT_FALSE(dock.SaveProject(project, data));
        }
        EXPECT_EQ(DisplayNameIn(kept), QStringLiteral("kept"));
        if (fullDisk) {
            EXPECT_EQ(DisplayNameIn(copy), QStringLiteral("old copy"));
        }
        // The key set beforehand is still the only one, so neither button nor scroll keys were
        // added by the failed save.
        EXPECT_EQ(project.Keys(), QStringList{QStringLiteral("PresetsDock/Selected")});
        EXPECT_EQ(project.Value(QStringLiteral("PresetsDock/Selected")).toInt(), 0);
    }
}

// An add-on preset copy in a project whose time stamp is a QVariant list
// nested 25,000 levels deep: QSettings decodes it recursively until the
// stack is gone. The copy reads as one without a time stamp and matches no
// tile.
TEST_F(PresetsProjectTest, ANestedVariantTimeStampInACopyIsNotDecoded)
{
    System(QStringLiteral("acutixpp_v3_0.ini"), QStringLiteral("natural"), 100);
    ASSERT_TRUE(QDir().mkpath(AddonFolder()));
    WritePreset(AddonFolder() + QStringLiteral("pack_va_1.ini"), QStringLiteral("surreal"), QStringLiteral("pack"), 700);
    OrvPresetsDockWidget::SetAddonPresetSource(
        {[](int i) { return i == 0; }, [](int) { return QStringLiteral("pack_va_"); }, UserFolder()});

    // The file is put together byte by byte. Each level adds 8 bytes, so 25,000 levels make
    // 200,000 bytes, followed by 8 for the innermost item.
    QByteArray copy("TimeStamp=@Variant(");
    // In the stream form QSettings reads (that of Qt 4.0): one level is
    // type 9 (a list) and one item, the innermost item type 2 (an int), 5.
    const char level[] = {0, 0, 0, 9, 0, 0, 0, 1};
    const char innermost[] = {0, 0, 0, 2, 0, 0, 0, 5};
    // The length is passed explicitly because the data begins with zero bytes; append would
    // otherwise take it for a string that ends at once.
    for (int i = 0; i < 25000; ++i)
        copy.append(level, sizeof level);
    copy.append(innermost, sizeof innermost);
    copy.append(")\nCategory=surreal\nDisplayName=copy\nVersionMajor=1\n");
    // The "_va_" in the name makes this an add-on copy. Those are matched by time stamp, so the
    // loader has to look at the very value that is nested.
    QFile file(DataFolder() + QStringLiteral("/x_va_y.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Comparing the size makes sure the whole value reached the disk, as a shortened one would not
    // test the deep nesting.
    ASSERT_EQ(file.write(copy), copy.size());
    file.close();

    OrvPresetsDockWidget &dock = MakeDock();
    ASSERT_EQ(dock.GetPresetGroupBoxCount(), 2);
    CIniFile project;
    project.SetValue(QStringLiteral("Filter/Button0"), true);
    dock.LoadProject(project, DataFolder());
    // Neither the installation preset nor the add-on preset may have taken over the copy's name or
    // count as modified.
    for (int k = 0; k < 2; ++k) {
        const OrvPresetGroupBox *tile = dock.GetPresetGroupBox(k);
        EXPECT_NE(tile->m_pPostProcessing->m_strDisplayName, QStringLiteral("copy")) << k;
        ASSERT_NE(tile->m_pReloadButton, nullptr);
        EXPECT_FALSE(tile->m_pReloadButton->isEnabledTo(const_cast<OrvPresetGroupBox *>(tile))) << k;
    }
}


// A project's copy that cannot be read leaves its tile with the preset's own
// settings, not marked modified, and is named to the user; the copy itself
// stays through the next save. A copy with an operator of an unknown kernel
// is restored, the kernel named once, and the operator written back.
TEST_F(PresetsProjectTest, UnreadableCopiesAreReportedAndKeptAndUnknownKernelsNamedOnce)
{
    System(QStringLiteral("acutixpp_v3_0.ini"), QStringLiteral("natural"), 1);
    System(QStringLiteral("acutixpp_v3_1.ini"), QStringLiteral("natural"), 2);
    System(QStringLiteral("acutixpp_v3_2.ini"), QStringLiteral("natural"), 3);
    const QString data = DataFolder();
    const QString cut = data + QStringLiteral("/acutixpp_v3_1.ini");
    // Cut short within its header: the version keys are gone.
    const QByteArray cutBytes = "[General]\nCategory=natural\nDisplayName=Mein Look\nTimeStamp=2\nVersio";
    {
        QFile file(cut);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(cutBytes);
    }
    const QByteArray unknownOperator =
        "[Operator_000000]\nKernel=MP_calcPixelAdaptiveSharpness\neType=1\nbActive=true\niprecalcSmooth=0\n"
        "bReadBWPoint=false\nbCalcBW=false\nbCalcGradation=false\nParameter_0\\eType=6\n"
        "Parameter_0\\pfValues\\size=0\n";
    // Both copies get the same operator, so the unknown kernel is met twice in one load while the
    // report may name it only once.
    for (const char *name : {"acutixpp_v3_0.ini", "acutixpp_v3_2.ini"}) {
        WritePreset(data + QLatin1Char('/') + QLatin1String(name), QStringLiteral("natural"), QStringLiteral("copy"), 1);
        QFile file(data + QLatin1Char('/') + QLatin1String(name));
        // Appending puts the operator section behind the header that WritePreset has just written,
        // leaving a complete preset with one extra operator.
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(unknownOperator);
    }
    // Knows each kernel except the one used in the copies, so that name is the only one that can
    // be reported as unknown.
    struct SNoKernels : IKernelCatalogue
    {
        bool IsKernelInWidgetList(const QString &kernel) const override
        {
            return kernel != QLatin1String("MP_calcPixelAdaptiveSharpness");
        }
    } catalogue;
    // Registering returns the catalogue in use before. It is put back straight after the load,
    // since this one is a local object and must not stay registered beyond the test.
    IKernelCatalogue *previous = PostProcessingSeams::RegisterKernelCatalogue(&catalogue);

    OrvPresetsDockWidget &dock = MakeDock();
    ASSERT_EQ(dock.GetPresetGroupBoxCount(), 3);
    OrvPresetGroupBox *damaged = dock.GetPresetGroupBox(1);
    // Taken before the load, to show later that nothing from the damaged copy, such as its name
    // "Mein Look", reached the tile.
    const QString ownName = damaged->m_pPostProcessing->m_strDisplayName;
    dock.LoadProject(CIniFile(), data);
    PostProcessingSeams::RegisterKernelCatalogue(previous);

    // The user is told the name of the tile's own preset, because the copy's contents are not
    // relied on once reading it has failed.
    EXPECT_EQ(dock.ProjectPresetsNotRestored(), QStringList{damaged->m_pPostProcessing->GetDisplayName()});
    EXPECT_EQ(dock.ProjectUnknownKernels(), QStringList{QStringLiteral("MP_calcPixelAdaptiveSharpness")});
    const QString report = dock.ProjectLoadReport();
    EXPECT_TRUE(report.contains(damaged->m_pPostProcessing->GetDisplayName())) << report.toStdString();
    EXPECT_EQ(report.count(QStringLiteral("MP_calcPixelAdaptiveSharpness")), 1) << report.toStdString();
    EXPECT_EQ(damaged->m_pPostProcessing->m_strDisplayName, ownName);
    EXPECT_FALSE(damaged->m_pReloadButton->isEnabledTo(damaged));
    // The unknown operator does not prevent the restore: both tiles count as modified, so the next
    // save writes their copies again.
    for (const int k : {0, 2})
        EXPECT_TRUE(dock.GetPresetGroupBox(k)->m_pReloadButton->isEnabledTo(dock.GetPresetGroupBox(k))) << k;

    // Tile 1 is unmodified, so its copy would normally be cleared away as stale. Because it could
    // not be read, it has to stay, or the user's only record of those settings would be lost.
    CIniFile project;
    EXPECT_TRUE(dock.SaveProject(project, data));
    QFile file(cut);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared byte by byte, so the copy was neither removed nor rewritten in a repaired form.
    EXPECT_EQ(file.readAll(), cutBytes);
    CIniFile rewritten;
    ASSERT_TRUE(rewritten.Read(data + QStringLiteral("/acutixpp_v3_0.ini")));
    // The kernel's name comes back out of the saved copy, so an operator unknown at loading is
    // carried along and not dropped.
    EXPECT_EQ(rewritten.Value(QStringLiteral("Operator_000000/Kernel")).toString(),
              QStringLiteral("MP_calcPixelAdaptiveSharpness"));

    // A project without problems clears the report.
    dock.LoadProject(CIniFile(), QString());
    // The names belong to the latest load only and do not add up from one project to the next.
    EXPECT_TRUE(dock.ProjectLoadReport().isEmpty());
}

} // namespace
