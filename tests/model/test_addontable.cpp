// The add-on table: reading and accepting packages at start, the import with
// crafted packages, removal, the clean-up at start and the information text.
// Every test works in its own per-user folder; outside files stand beside it.

#include "model/addons/addontable.h"

#include "engine/core/inifile.h"
#include "engine/core/stagedfile.h"
#include "tests/model/addonfixtures.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace addonfixtures;

namespace {

// Gives each test a temporary root with three places in it: the per-user folder, a download folder
// that packages come from and an outside folder that must stay untouched. m_Table does the imports
// and removals, while Table() makes a fresh table that stands for the next program start and logs
// into m_Log. Tests usually act through the first and then judge the result through the second, so
// what is checked is what reached the disk.
class AddonTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works on a folder
        // that could not be made.
        ASSERT_TRUE(m_Root.isValid());
        // The path ends in a slash because Addons() appends its folder name without adding one.
        // The space in it lets paths with spaces take part in each test.
        m_strUser = m_Root.path() + QStringLiteral("/home/Acutix Pro/");
        ASSERT_TRUE(QDir().mkpath(m_strUser));
        m_strSource = m_Root.path() + QStringLiteral("/download");
        m_strOutside = m_Root.path() + QStringLiteral("/outside");
        // Files an add-on must never reach: presets, textures and a definition.
        ASSERT_TRUE(WriteBytes(m_strOutside + QStringLiteral("/private.ini"), "[General]\nsecret=1\n"));
        ASSERT_TRUE(WriteBytes(m_strOutside + QStringLiteral("/private.dat"), QByteArray(64, 'p')));
        ASSERT_TRUE(WriteBytes(m_strOutside + QStringLiteral("/fx.xml"), "<outside/>"));
        // m_Table is built before the temporary paths are known, so it gets its folder here. It is
        // given no log function here; the lines in m_Log come from the tables that Table() makes.
        m_Table.SetUserFolder(m_strUser);
    }
    // The copy fault is static and would outlive the test that set it. Clearing it here also
    // covers a test that an ASSERT ends early.
    void TearDown() override { CAddonTable::SetCopyFault({}); }

    QString Addons() const { return m_strUser + QStringLiteral("Addons/"); }
    // Each call makes a new table that has read nothing yet. Its log function captures the
    // fixture, so the table must not outlive the test, and the lines of several tables add up in
    // m_Log until a test clears it.
    CAddonTable Table()
    {
        return CAddonTable(m_strUser, [this](const QString &line) { m_Log << line; });
    }
    // Writes a package straight into "Addons/" with a list naming its file.
    void PlacePackage(const QString &file, const SPackage &package, bool withList = true)
    {
        // An ASSERT in a helper only leaves the helper; the calling test goes on and is marked as
        // failed.
        ASSERT_TRUE(WriteBytes(Addons() + file, package.Text()));
        if (!withList)
            return;
        CIniFile list;
        list.SetValue(QStringLiteral("Amount"), 1);
        list.SetValue(QStringLiteral("name0"), file);
        // The size comes from the same text that was written above, so the entry matches the file
        // until a test changes one of them.
        list.SetValue(QStringLiteral("size0"), static_cast<int>(package.Text().size()));
        list.SetValue(QStringLiteral("remove0"), true);
        list.SetValue(QStringLiteral("checksize0"), true);
        ASSERT_TRUE(list.Write(Addons() + CAddonTable::ListFileName(file)));
    }

    // QTemporaryDir deletes its folder when destroyed. As the first member declared here it is
    // destroyed last, after the table and the log.
    QTemporaryDir m_Root;
    QString m_strUser, m_strSource, m_strOutside;
    CAddonTable m_Table;
    QStringList m_Log;
};

// ---- reading at start ----

TEST_F(AddonTableTest, AcceptanceByFamilyVersionAndList)
{
    // In these cases state 1 goes with a family or version that does not fit, and state 0 with an
    // accepted add-on as well as with a missing list, which is why validity and state are checked
    // separately. For major version 300 the product is 3,000,000,000, which a signed 32-bit
    // integer would hold as -1,294,967,296 and so take for an old version.
    struct SCase
    {
        const char *what;
        const char *family, *major, *minor, *build; // null: key missing
        bool withList;
        bool valid;
        int state;
    } cases[] = {
        {"family 10", "10", "1", "19", "2653", true, false, 1},
        {"no version keys", "11", nullptr, nullptr, nullptr, true, true, 0},
        {"exactly this version", "11", "1", "19", "2653", true, true, 0},
        {"one build later", "11", "1", "19", "2654", true, false, 1},
        {"next minor version", "11", "1", "20", "0", true, false, 1},
        // 300 x 10,000,000 wraps a 32-bit sum negative.
        {"major version 300", "11", "300", "0", "0", true, false, 1},
        {"no list file", "11", "1", "19", "2653", false, false, 0},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Only one package may be present, since the checks below read index 0.
        QDir(Addons()).removeRecursively();
        SPackage package = GoodPackage(QString::fromLatin1(c.what));
        const std::pair<const char *, const char *> keys[] = {
            {"family", c.family}, {"majorversion", c.major}, {"minorversion", c.minor}, {"buildversion", c.build}};
        for (const auto &[key, value] : keys) {
            // A null value removes the key from the package, which is not the same as an empty or
            // zero version.
            if (value)
                package.Set(QLatin1String(key), QLatin1String(value));
            else
                package.Remove(QLatin1String(key));
        }
        PlacePackage(QStringLiteral("a.vtaddon"), package, c.withList);
        m_Log.clear();
        CAddonTable table = Table();
        table.LoadAllInformation();
        EXPECT_EQ(table.Addons()[0].bValid, c.valid);
        EXPECT_EQ(table.Addons()[0].iState, c.state);
        EXPECT_EQ(table.Addons()[0].sName, QString::fromLatin1(c.what));
        // The log holds the heading, one line per package and a closing rule of 61 underscores, so
        // index 1 is this package's line. value() gives an empty string when the log is too short,
        // so the check fails instead of reading past the end.
        EXPECT_EQ(m_Log.value(1), QStringLiteral(" Addon '%1' %2").arg(QLatin1String(c.what),
                                                                      c.valid ? QStringLiteral("accepted")
                                                                              : QStringLiteral("rejected")));
        EXPECT_EQ(m_Log.first(), QStringLiteral("Loading Addons..."));
        EXPECT_EQ(m_Log.last(), QString(61, QLatin1Char('_')));
    }
}

TEST_F(AddonTableTest, ChangedPackageMarksTheAddonChangedAndPresetsMayChange)
{
    PlacePackage(QStringLiteral("a.vtaddon"), GoodPackage());
    // The package is rewritten with four more bytes while its list keeps the old size, so the log
    // has to report size against size + 4, the listed size first.
    ASSERT_TRUE(WriteBytes(Addons() + QStringLiteral("a.vtaddon"), GoodPackage().Text() + "x=1\n"));
    CAddonTable table = Table();
    table.LoadAllInformation();
    EXPECT_FALSE(table.Addons()[0].bValid);
    EXPECT_EQ(table.Addons()[0].iState, 2);
    const qint64 size = GoodPackage().Text().size();
    EXPECT_TRUE(m_Log.contains(QStringLiteral(" Addon File ") + QDir::cleanPath(Addons() + QStringLiteral("a.vtaddon")) +
                               QStringLiteral(" -> wrong size: %1/%2").arg(size).arg(size + 4)));

    // A list of 10^9 entries is no list the import writes: changed, and read
    // no further than the cap.
    CIniFile list;
    // This replaces the list that PlacePackage wrote for a.vtaddon with one that claims a billion
    // entries and names none. If the reader trusted the count, the test would loop for a very long
    // time.
    list.SetValue(QStringLiteral("Amount"), 1000000000);
    ASSERT_TRUE(list.Write(Addons() + QStringLiteral("a.ini")));
    CAddonTable again = Table();
    again.LoadAllInformation();
    EXPECT_EQ(again.Addons()[0].iState, 2);
}

TEST_F(AddonTableTest, FirstHundredTwentyEightPackagesInCaseSensitiveOrder)
{
    QStringList names;
    // Padding to three digits makes text order equal number order. With Z.vtaddon there are 130
    // packages for 128 places: Z takes index 0, p000 to p126 take 1 to 127, and p127 and p128 are
    // left out.
    for (int i = 0; i < 129; ++i)
        names << QStringLiteral("p%1.vtaddon").arg(i, 3, 10, QLatin1Char('0'));
    names << QStringLiteral("Z.vtaddon"); // a capital letter sorts first
    // Without a list these packages are not accepted, yet they are still read, named and logged,
    // which is all this test needs.
    for (const QString &name : names)
        PlacePackage(name, GoodPackage(name), false);
    CAddonTable table = Table();
    table.LoadAllInformation();
    EXPECT_EQ(table.Addons()[0].sName, QStringLiteral("Z.vtaddon"));
    EXPECT_EQ(table.Addons()[127].sName, QStringLiteral("p126.vtaddon"));
    // One line for each of the 128 packages read, plus the heading and the closing rule; the two
    // packages beyond the cap leave no line.
    EXPECT_EQ(m_Log.size(), 128 + 2);
    // The indexes just outside the table on either side must give false or an empty string rather
    // than reach beyond the array.
    for (int i : {-1, 128}) {
        EXPECT_FALSE(table.IsValid(i));
        EXPECT_TRUE(table.GetXmlName(i).isEmpty());
        EXPECT_TRUE(table.GetPresetPrefix(i).isEmpty());
    }
    EXPECT_EQ(table.GetXmlName(0), QStringLiteral("fx.xml"));
    EXPECT_EQ(table.GetPresetPrefix(5), QStringLiteral("fx_"));
}

// ---- import ----

TEST_F(AddonTableTest, ImportCopiesEverythingAndListsItRelativeToTheAddonsFolder)
{
    const QString package = WritePackage(m_strSource, GoodPackage());
    // Chosen with "\" separators, as a path typed on another system.
    SAddonImportResult result = m_Table.Import(QString(package).replace(QLatin1Char('/'), QLatin1Char('\\')));
    ASSERT_EQ(result.outcome, SAddonImportResult::eImported) << result.Text().toStdString();
    EXPECT_EQ(result.packageName, QStringLiteral("fx.vtaddon"));
    EXPECT_EQ(result.Title(), QStringLiteral("Addon importiert"));
    EXPECT_TRUE(result.Text().startsWith(QStringLiteral("Das Addon wurde erfolgtreich importiert.\r\n\r\n\r\n")));

    CIniFile list;
    ASSERT_TRUE(list.Read(Addons() + QStringLiteral("fx.ini")));
    // Seven entries: the package, its definition, three presets and two textures, in the order of
    // the array below.
    EXPECT_EQ(list.Value(QStringLiteral("Amount")).toString(), QStringLiteral("7"));
    const char *names[] = {"fx.vtaddon",        "xml/fx.xml",       "settings/fx_a.ini",       "settings/fx_b.ini",
                           "settings/fx_c.ini", "textures/2d_bubble1.dat", "textures/2d_bubble2.dat"};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const QString n = QString::number(i);
        EXPECT_EQ(list.Value(QStringLiteral("name") + n).toString(), QLatin1String(names[i]));
        EXPECT_EQ(list.Value(QStringLiteral("size") + n).toString(),
                  QString::number(QFileInfo(Addons() + QLatin1String(names[i])).size()));
        // Only the package and the definition are flagged for deletion on removal. Presets and
        // textures stay behind until the clean-up at a later start finds that no list names them.
        EXPECT_EQ(list.Value(QStringLiteral("remove") + n).toString(), i < 2 ? "true" : "false");
        // Entries 2 to 4 are the presets, the only ones listed without a size check.
        EXPECT_EQ(list.Value(QStringLiteral("checksize") + n).toString(), (i >= 2 && i <= 4) ? "false" : "true");
        // The source path is rebuilt from the listed name: section() keeps the file name and
        // prepend() puts the sub-folder back. The package itself lies directly in the source
        // folder, so entry 0 gets no prefix.
        EXPECT_EQ(ReadBytes(Addons() + QLatin1String(names[i])),
                  ReadBytes(m_strSource + QLatin1Char('/') + QString::fromLatin1(names[i]).section('/', -1).prepend(
                                                               i == 0   ? QString()
                                                               : i == 1 ? QStringLiteral("xml/")
                                                               : i < 5  ? QStringLiteral("settings/")
                                                                        : QStringLiteral("textures/"))));
    }
    // Nothing of the staging folder is left, and the next start accepts it.
    EXPECT_EQ(QDir(Addons()).entryList({QStringLiteral(".import-*")}, QDir::AllEntries | QDir::Hidden).size(), 0);
    CAddonTable table = Table();
    table.LoadAllInformation();
    EXPECT_TRUE(table.IsValid(0));

    // Imported again with a changed texture: the file is replaced.
    ASSERT_TRUE(WriteBytes(m_strSource + QStringLiteral("/textures/2d_bubble1.dat"), "new"));
    // The add-on's own list already names this texture, and that must not count as a conflict: a
    // package may replace its own files even when their bytes differ.
    ASSERT_EQ(m_Table.Import(package).outcome, SAddonImportResult::eImported);
    EXPECT_EQ(ReadBytes(Addons() + QStringLiteral("textures/2d_bubble1.dat")), QByteArray("new"));
}

TEST_F(AddonTableTest, VersionAndProductWarnings)
{
    SPackage tooNew = GoodPackage();
    // One build above the program's 2653 is enough to be refused. The message gives the package's
    // build as it stands and pads the program's own to five digits, 02653.
    tooNew.Set(QStringLiteral("buildversion"), QStringLiteral("2654"));
    SAddonImportResult result = m_Table.Import(WritePackage(m_strSource, tooNew));
    EXPECT_EQ(result.outcome, SAddonImportResult::eTooNew);
    EXPECT_EQ(result.Title(), QStringLiteral("Warnung"));
    EXPECT_EQ(result.Text(), QStringLiteral("Dieses Addon benötigt mindestens die Programmversion V1.19.2654\r\n\r\n"
                                            "Ihre Programmversion ist V1.19.02653"));
    // A package without version keys sets no minimum version, so it imports, just as such a
    // package is accepted at start.
    SPackage noVersion = GoodPackage();
    for (const char *key : {"majorversion", "minorversion", "buildversion"})
        noVersion.Remove(QLatin1String(key));
    EXPECT_EQ(m_Table.Import(WritePackage(m_strSource, noVersion)).outcome, SAddonImportResult::eImported);
}

// Crafted packages: each is refused, nothing outside is copied, "Addons/"
// stays byte for byte as an earlier import left it, and the message says why.
TEST_F(AddonTableTest, CraftedPackagesChangeNothing)
{
    // An add-on already in place gives the snapshots real files to compare. A refused import that
    // had overwritten or deleted one of them would show up; with an empty folder it would not.
    ASSERT_EQ(m_Table.Import(WritePackage(m_Root.path() + QStringLiteral("/earlier"), GoodPackage(),
                                          QStringLiteral("fx.vtaddon")))
                  .outcome,
              SAddonImportResult::eImported);
    struct SCase
    {
        // The two hooks work at different moments: change edits the keys before the package is
        // written, prepare alters the files on disk afterwards. Either may be left empty.
        const char *what;
        std::function<void(SPackage &)> change;
        std::function<void(const QString &folder)> prepare; // with the package written
        SAddonImportResult::EOutcome outcome;
        const char *named; // a part of the file the message names
    };
    // The lambdas below capture this local by reference, so it has to be declared before the cases
    // and live as long as they do.
    const QString outside = m_strOutside;
    const SCase cases[] = {
        {"settings key ..", [](SPackage &p) { p.Set("settings", ".."); }, {}, SAddonImportResult::eFailed, ".."},
        {"settings key ../outside", [](SPackage &p) { p.Set("settings", "../outside"); }, {},
         SAddonImportResult::eFailed, "../outside"},
        {"absolute textures key", [&outside](SPackage &p) { p.Set("textures", outside); }, {},
         SAddonImportResult::eFailed, "outside"},
        // The file holds an escaped backslash, which the reader gives back as one.
        {"backslash xml key", [](SPackage &p) { p.Set("xml", "..\\\\outside"); }, {}, SAddonImportResult::eFailed,
         "outside"},
        {"definition name with a folder", [](SPackage &p) { p.Set("ppxml", "../outside/fx.xml"); }, {},
         SAddonImportResult::eIncompatible, ""},
        {"definition name not xml", [](SPackage &p) { p.Set("ppxml", "fx.ini"); }, {},
         SAddonImportResult::eIncompatible, ""},
        {"wrong marker", [](SPackage &p) { p.Set("hash", "12345"); }, {}, SAddonImportResult::eIncompatible, ""},
        {"linked texture", {},
         [&outside](const QString &f) {
             // The link's target exists and can be read, so the refusal has to come from its being
             // a link and not from a failed copy.
             QFile::link(outside + "/private.dat", f + "/textures/2d_bubble3.dat");
         },
         SAddonImportResult::eFailed, "2d_bubble3.dat"},
        {"linked texture folder", {},
         [&outside](const QString &f) {
             // QFile::link does not replace something that exists, so the real folder has to go
             // before a link can take its name.
             QDir(f + "/textures").removeRecursively();
             QFile::link(outside, f + "/textures");
         },
         SAddonImportResult::eFailed, "textures"},
        {"missing definition file", {}, [](const QString &f) { QFile::remove(f + "/xml/fx.xml"); },
         SAddonImportResult::eFailed, "fx.xml"},
        {"texture above 64 MiB", {},
         [](const QString &f) {
             QFile big(f + "/textures/2d_big.dat");
             big.open(QIODevice::WriteOnly);
             // Resizing sets the length without writing the data, one byte above the largest size
             // allowed.
             big.resize(AddonLimits::kMaxTextureBytes + 1);
         },
         SAddonImportResult::eFailed, "2d_big.dat"},
        {"more than 4096 files", {},
         [](const QString &f) {
             // These textures alone reach the limit; the files the package already has push the
             // total over it.
             for (int i = 0; i < AddonLimits::kMaxFiles; ++i)
                 WriteBytes(f + QStringLiteral("/textures/n%1.dat").arg(i), "x");
         },
         SAddonImportResult::eFailed, "crafted"},
        {"a copy that fails", {},
         [](const QString &) {
             // The fault works by source path and fails this one texture, so the import has to
             // undo whatever it had done up to then. The loop clears the fault after the import.
             CAddonTable::SetCopyFault([](const QString &s) { return s.endsWith("2d_bubble2.dat"); });
         },
         SAddonImportResult::eFailed, "2d_bubble2.dat"},
    };
    // Both snapshots are taken once, before the first case. Each case is compared with the same
    // state, so a change that one case left behind cannot become the next one's starting point.
    const QMap<QString, QByteArray> before = Snapshot(Addons());
    const QMap<QString, QByteArray> outsideBefore = Snapshot(m_strOutside);
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = m_Root.path() + QStringLiteral("/crafted");
        // Links, an oversized file or thousands of textures from the case before must not carry
        // over into this one.
        QDir(folder).removeRecursively();
        SPackage package = GoodPackage();
        package.Set(QStringLiteral("textures_an"), QStringLiteral("true")); // differs from the earlier import
        if (c.change)
            c.change(package);
        const QString path = WritePackage(folder, package);
        // This has to follow WritePackage, because it replaces, deletes or adds to files that only
        // exist once the package is written.
        if (c.prepare)
            c.prepare(folder);
        const SAddonImportResult result = m_Table.Import(path);
        // Cleared at once, so that a fault set by this case cannot reach the next import. For the
        // other cases this changes nothing.
        CAddonTable::SetCopyFault({});
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.Title(), QStringLiteral("Warnung"));
        EXPECT_TRUE(result.Text().contains(QLatin1String(c.named))) << result.Text().toStdString();
        EXPECT_EQ(Snapshot(Addons()), before);
        EXPECT_EQ(Snapshot(m_strOutside), outsideBefore);
    }
}

TEST_F(AddonTableTest, GarbageAndWrongSuffixAreNotPackagesAndAFirstImportLeavesNoFolder)
{
    // The length is given because the data begins with a zero byte, at which a plain C string
    // would end.
    ASSERT_TRUE(WriteBytes(m_strSource + QStringLiteral("/junk.vtaddon"), QByteArray("\x00\xff\x13[Addon\n=\n", 12)));
    EXPECT_EQ(m_Table.Import(m_strSource + QStringLiteral("/junk.vtaddon")).outcome,
              SAddonImportResult::eIncompatible);
    // The content is that of a good package; only the suffix is wrong, so the name alone must be
    // enough to refuse it.
    const QString typed = WritePackage(m_strSource, GoodPackage(), QStringLiteral("fx.ini"));
    EXPECT_EQ(m_Table.Import(typed).outcome, SAddonImportResult::eIncompatible);
    EXPECT_EQ(m_Table.Import(QString()).outcome, SAddonImportResult::eNothing);
    // The first import fails: the folders it made are gone again.
    const QString good = WritePackage(m_strSource, GoodPackage());
    // This fails the textures, so the import breaks off after it has begun its work. "Addons/" did
    // not exist before, hence it must be missing afterwards and not merely be empty.
    CAddonTable::SetCopyFault([](const QString &s) { return s.endsWith(".dat"); });
    EXPECT_EQ(m_Table.Import(good).outcome, SAddonImportResult::eFailed);
    EXPECT_FALSE(QFileInfo::exists(Addons()));
}

// The list file is written last; when that fails, the files already moved
// in go again and the older ones come back.
TEST_F(AddonTableTest, ListFileThatCannotBeWrittenRollsTheImportBack)
{
    const QString package = WritePackage(m_strSource, GoodPackage());
    ASSERT_EQ(m_Table.Import(package).outcome, SAddonImportResult::eImported);
    const QMap<QString, QByteArray> before = Snapshot(Addons());
    // The two changes need different ways back: the replaced texture must get its old bytes again,
    // while the new preset has to disappear.
    ASSERT_TRUE(WriteBytes(m_strSource + QStringLiteral("/textures/2d_bubble1.dat"), "changed"));
    ASSERT_TRUE(WriteBytes(m_strSource + QStringLiteral("/settings/fx_d.ini"), "[General]\n"));
    SAddonImportResult result;
    {
        // The fault lasts as long as this object, so the block limits it to the one import. It
        // covers names ending in .ini, and the message must name fx.ini, the list file.
        const auto full = CStagedFileFault::DiskFull(0, QStringLiteral(".ini"));
        result = m_Table.Import(package);
    }
    EXPECT_EQ(result.outcome, SAddonImportResult::eFailed);
    EXPECT_TRUE(result.Text().contains(QStringLiteral("fx.ini"))) << result.Text().toStdString();
    EXPECT_EQ(Snapshot(Addons()), before);
}

TEST_F(AddonTableTest, PackageChosenInsideTheAddonsFolderKeepsItsFiles)
{
    ASSERT_EQ(m_Table.Import(WritePackage(m_strSource, GoodPackage())).outcome, SAddonImportResult::eImported);
    // Its sub-folder keys name the folders of "Addons/" itself.
    const QMap<QString, QByteArray> before = Snapshot(Addons());
    // Source and target are the same files here. An import that cleared the target first, or moved
    // files over themselves, would destroy the add-on; instead nothing is copied.
    const SAddonImportResult again = m_Table.Import(Addons() + QStringLiteral("fx.vtaddon"));
    EXPECT_EQ(again.outcome, SAddonImportResult::eImported);
    EXPECT_EQ(again.copied, 0);
    QMap<QString, QByteArray> after = Snapshot(Addons());
    // The import may write the list anew, so it is left out on both sides; all other files must
    // match byte for byte.
    after.remove(QStringLiteral("fx.ini"));
    QMap<QString, QByteArray> expected = before;
    expected.remove(QStringLiteral("fx.ini"));
    EXPECT_EQ(after, expected);
    CAddonTable table = Table();
    table.LoadAllInformation();
    EXPECT_TRUE(table.IsValid(0));
}

// ---- removal and clean-up ----

TEST_F(AddonTableTest, RemovalDeletesFlaggedFilesAndNothingOutside)
{
    ASSERT_EQ(m_Table.Import(WritePackage(m_strSource, GoodPackage())).outcome, SAddonImportResult::eImported);
    SAddonRemoveResult removed = m_Table.Remove(QStringLiteral("fx.vtaddon"));
    EXPECT_TRUE(removed.found);
    // Three are the package, its definition and the list itself. The presets and textures are not
    // flagged for removal, so fx_a.ini is still there below.
    EXPECT_EQ(removed.deleted, 3);
    EXPECT_EQ(removed.Title(), QStringLiteral("Addon entfernt"));
    EXPECT_FALSE(QFileInfo::exists(Addons() + QStringLiteral("fx.vtaddon")));
    EXPECT_FALSE(QFileInfo::exists(Addons() + QStringLiteral("xml/fx.xml")));
    EXPECT_FALSE(QFileInfo::exists(Addons() + QStringLiteral("fx.ini")));
    EXPECT_TRUE(QFileInfo::exists(Addons() + QStringLiteral("settings/fx_a.ini")));

    // Nothing left to remove says so.
    removed = m_Table.Remove(QStringLiteral("fx.vtaddon"));
    EXPECT_FALSE(removed.found);
    EXPECT_EQ(removed.Title(), QStringLiteral("Warnung"));

    // A hand-made list naming outside files, in every form, and 10^9 entries.
    CIniFile list;
    list.SetValue(QStringLiteral("Amount"), 1000000000);
    // The four forms are an absolute path, a path that climbs out at once, one that climbs out
    // after entering a sub-folder, and one that looks local but passes through the link made
    // below.
    const QStringList names = {m_strOutside + QStringLiteral("/private.ini"), QStringLiteral("../../../outside/private.dat"),
                               QStringLiteral("xml/../../outside/fx.xml"), QStringLiteral("linked/private.dat")};
    ASSERT_TRUE(QFile::link(m_strOutside, Addons() + QStringLiteral("linked")));
    for (int i = 0; i < names.size(); ++i) {
        list.SetValue(QStringLiteral("name%1").arg(i), names[i]);
        // With the flag set on each entry, nothing but the check of the path keeps these files
        // from being deleted.
        list.SetValue(QStringLiteral("remove%1").arg(i), true);
    }
    ASSERT_TRUE(list.Write(Addons() + QStringLiteral("evil.ini")));
    const QMap<QString, QByteArray> outsideBefore = Snapshot(m_strOutside);
    // No package of this name exists; the list alone is enough for the removal to report the
    // add-on as found.
    removed = m_Table.Remove(QStringLiteral("evil.vtaddon"));
    EXPECT_TRUE(removed.found);
    EXPECT_EQ(removed.deleted, 1); // the list itself
    EXPECT_EQ(Snapshot(m_strOutside), outsideBefore);
}

TEST_F(AddonTableTest, CleanupKeepsListedFilesAndRemovesTheRestAndEmptyFolders)
{
    // Two add-ons share a texture; one is removed.
    ASSERT_EQ(m_Table.Import(WritePackage(m_strSource, GoodPackage())).outcome, SAddonImportResult::eImported);
    // The shared texture and definition have the same bytes in both packages, so this import is no
    // conflict. The preset two_a.ini belongs to the second add-on alone.
    ASSERT_EQ(m_Table.Import(WritePackage(m_Root.path() + QStringLiteral("/second"), GoodPackage(), QStringLiteral("two.vtaddon"),
                                          {QStringLiteral("two_a.ini")}, {QStringLiteral("2d_bubble1.dat")}))
                  .outcome,
              SAddonImportResult::eImported);
    ASSERT_TRUE(WriteBytes(Addons() + QStringLiteral("settings/byhand.ini"), "[General]\n"));
    // Removal takes the first add-on's list away. From then on no list names its presets or its
    // second texture, which makes them leftovers for the clean-up just as the file placed by hand
    // is.
    ASSERT_TRUE(m_Table.Remove(QStringLiteral("fx.vtaddon")).found);
    CAddonTable start = Table();
    start.CleanupFiles();
    EXPECT_TRUE(QFileInfo::exists(Addons() + QStringLiteral("textures/2d_bubble1.dat")));
    EXPECT_TRUE(QFileInfo::exists(Addons() + QStringLiteral("settings/two_a.ini")));
    for (const char *gone : {"textures/2d_bubble2.dat", "settings/fx_a.ini", "settings/byhand.ini"})
        EXPECT_FALSE(QFileInfo::exists(Addons() + QLatin1String(gone))) << gone;
    EXPECT_TRUE(m_Log.contains(QStringLiteral(" Removing: ") + QDir::cleanPath(Addons() + QStringLiteral("settings/byhand.ini"))));

    // The last one removed: the next start empties and removes all four folders.
    ASSERT_TRUE(m_Table.Remove(QStringLiteral("two.vtaddon")).found);
    m_Log.clear();
    Table().CleanupFiles();
    EXPECT_FALSE(QFileInfo::exists(Addons()));
    // The sub-folders stand before "Addons/" because it can only be empty once they are gone. The
    // loop checks that each is logged, not in which order.
    const QStringList folders = {Addons() + "textures/", Addons() + "settings/", Addons() + "xml/", Addons()};
    for (const QString &folder : folders)
        EXPECT_TRUE(m_Log.contains(folder)) << folder.toStdString();
    EXPECT_EQ(m_Log.last(), QString(61, QLatin1Char('_')));

    // Without any folder: three header lines, four folder lines, nothing changes.
    m_Log.clear();
    Table().CleanupFiles();
    EXPECT_EQ(m_Log.size(), 3 + 4);
}

TEST_F(AddonTableTest, CleanupDeletesNothingThroughALinkedFolder)
{
    ASSERT_TRUE(QDir().mkpath(Addons()));
    // The whole outside folder now appears as the textures folder and no list names its files, so
    // a clean-up that followed the link would delete them all.
    ASSERT_TRUE(QFile::link(m_strOutside, Addons() + QStringLiteral("textures")));
    const QMap<QString, QByteArray> outsideBefore = Snapshot(m_strOutside);
    Table().CleanupFiles();
    EXPECT_EQ(Snapshot(m_strOutside), outsideBefore);
}

// ---- add-ons side by side ----

// A second package may not take over a file of the first: its definition
// file, a preset or a texture of the same name with other bytes, or the
// first one's list (a package name that differs in its letter case only).
// Refused before anything is written, naming both add-ons; the first stays
// accepted.
TEST_F(AddonTableTest, ImportRefusesAFileAnotherAddonsListNames)
{
    ASSERT_EQ(m_Table.Import(WritePackage(m_strSource, GoodPackage())).outcome, SAddonImportResult::eImported);
    struct SCase
    {
        const char *what;
        const char *packageFile;
        const char *file; // the file of the first add-on it would take over
        // Runs after the package is written and makes one file differ from the first add-on's.
        // Without that difference the files would be identical and could be shared. The last case
        // needs no change, since fx.VTADDON leads to the same list name, fx.ini.
        std::function<void(const QString &folder)> change;
    } cases[] = {
        {"same definition file name", "two.vtaddon", "xml/fx.xml",
         [](const QString &folder) { WriteBytes(folder + QStringLiteral("/xml/fx.xml"), "<other/>\n"); }},
        {"same preset name", "two.vtaddon", "settings/fx_b.ini",
         [](const QString &folder) {
             WriteBytes(folder + QStringLiteral("/settings/fx_b.ini"), "[General]\nname=other\n");
         }},
        {"same texture name", "two.vtaddon", "textures/2d_bubble2.dat",
         [](const QString &folder) { WriteBytes(folder + QStringLiteral("/textures/2d_bubble2.dat"), "other"); }},
        {"list name of the first", "fx.VTADDON", "fx.ini", [](const QString &) {}},
    };
    const QMap<QString, QByteArray> before = Snapshot(Addons());
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = m_Root.path() + QStringLiteral("/second-") + QString::fromLatin1(c.packageFile);
        const QString package = WritePackage(folder, GoodPackage(QStringLiteral("Second")), QLatin1String(c.packageFile));
        c.change(folder);
        const SAddonImportResult result = m_Table.Import(package);
        ASSERT_EQ(result.outcome, SAddonImportResult::eConflict) << result.Text().toStdString();
        EXPECT_EQ(result.Title(), QStringLiteral("Warnung"));
        const QString text = result.Text();
        // The message must identify both sides by add-on name and package file, here "Second" with
        // its file and "Test Addon" with fx.vtaddon, followed by the full path of the disputed
        // file.
        EXPECT_TRUE(text.contains(QStringLiteral("\"Second\" (") + QLatin1String(c.packageFile) + QLatin1Char(')')))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("\"Test Addon\" (fx.vtaddon)"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QDir::cleanPath(Addons() + QLatin1String(c.file)))) << text.toStdString();
        EXPECT_EQ(Snapshot(Addons()), before);
    }
    CAddonTable start = Table();
    // Clean-up before loading, as the other start sequences here do. Since the first add-on's list
    // still names all its files, the clean-up finds nothing to delete and the snapshot below is
    // unchanged.
    start.CleanupFiles();
    start.LoadAllInformation();
    EXPECT_TRUE(start.IsValid(0));
    EXPECT_EQ(Snapshot(Addons()), before);
}

// Files both lists name stay until neither does: an identical texture and
// definition file shared by two add-ons survive the removal of either, and
// the other add-on stays accepted.
TEST_F(AddonTableTest, RemovalLeavesTheFilesAnotherListNames)
{
    ASSERT_EQ(m_Table.Import(WritePackage(m_strSource, GoodPackage())).outcome, SAddonImportResult::eImported);
    // The same definition file and the same first texture, byte for byte.
    const SAddonImportResult second = m_Table.Import(WritePackage(m_Root.path() + QStringLiteral("/second"),
                                                                  GoodPackage(QStringLiteral("Second")),
                                                                  QStringLiteral("two.vtaddon"), {QStringLiteral("two_a.ini")},
                                                                  {QStringLiteral("2d_bubble1.dat")}));
    ASSERT_EQ(second.outcome, SAddonImportResult::eImported) << second.Text().toStdString();
    EXPECT_EQ(second.copied, 2); // the package and its preset; the shared files are left as they are

    const SAddonRemoveResult removed = m_Table.Remove(QStringLiteral("fx.vtaddon"));
    EXPECT_TRUE(removed.found);
    // One fewer than for an add-on that stands alone: the definition is flagged for removal in
    // this list too, but it stays because the second list names it.
    EXPECT_EQ(removed.deleted, 2); // the package and the list
    EXPECT_TRUE(QFileInfo::exists(Addons() + QStringLiteral("xml/fx.xml")));
    CAddonTable start = Table();
    start.CleanupFiles();
    start.LoadAllInformation();
    EXPECT_TRUE(start.IsValid(0)) << m_Log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(start.Addons()[0].sName, QStringLiteral("Second"));
    EXPECT_TRUE(QFileInfo::exists(Addons() + QStringLiteral("textures/2d_bubble1.dat")));
    EXPECT_FALSE(QFileInfo::exists(Addons() + QStringLiteral("textures/2d_bubble2.dat")));

    // Now the only one naming them: its removal takes them.
    EXPECT_EQ(m_Table.Remove(QStringLiteral("two.vtaddon")).deleted, 3);
    EXPECT_FALSE(QFileInfo::exists(Addons() + QStringLiteral("xml/fx.xml")));
}

// An import stopped at each of its steps as a kill would stop it, first
// imports and imports over an older version alike: the next start leaves no
// staging folder and finds the complete old add-on or the complete new one,
// accepted, never a mix.
TEST_F(AddonTableTest, ImportStoppedAtEachStepTheNextStartFindsTheOldOrTheNewAddon)
{
    const QString oldVersion = WritePackage(m_Root.path() + QStringLiteral("/v1"), GoodPackage());
    // The new version changes a texture and the definition, drops a preset
    // and brings a new one.
    const QString newVersion = WritePackage(m_Root.path() + QStringLiteral("/v2"), GoodPackage(), QStringLiteral("fx.vtaddon"),
                                            {QStringLiteral("fx_a.ini"), QStringLiteral("fx_d.ini")},
                                            {QStringLiteral("2d_bubble1.dat"), QStringLiteral("2d_bubble2.dat")});
    // Both changes are made after WritePackage, which has put the standard files there; the
    // package file keeps its name, so v2 imports over v1.
    ASSERT_TRUE(WriteBytes(m_Root.path() + QStringLiteral("/v2/xml/fx.xml"), "<definitions version=\"2\"/>\n"));
    ASSERT_TRUE(WriteBytes(m_Root.path() + QStringLiteral("/v2/textures/2d_bubble2.dat"), QByteArray(300, 'n')));

    // Stands for a program start: the clean-up runs first, so that the remains of a stopped import
    // are settled before the packages are read and accepted.
    const auto start = [this]() {
        CAddonTable table = Table();
        table.CleanupFiles();
        table.LoadAllInformation();
        return table;
    };
    // Brings the per-user folder to a known state and runs a start before the snapshot, so that
    // states are compared only after a clean-up. Otherwise leftovers that a start would remove
    // would look like a difference.
    const auto reset = [&](bool withOld) {
        QDir(Addons()).removeRecursively();
        if (withOld) {
            EXPECT_EQ(m_Table.Import(oldVersion).outcome, SAddonImportResult::eImported);
        }
        start();
        return Snapshot(m_strUser);
    };
    const QMap<QString, QByteArray> nothing = reset(false);
    const QMap<QString, QByteArray> oldState = reset(true);
    EXPECT_EQ(m_Table.Import(newVersion).outcome, SAddonImportResult::eImported);
    // The new list no longer names fx_b.ini and fx_c.ini, so this start deletes them. That makes
    // the state the same as after a first import of the new version, and one snapshot serves both
    // rounds below.
    start();
    const QMap<QString, QByteArray> newState = Snapshot(m_strUser);
    ASSERT_NE(oldState, newState);

    for (const bool over : {false, true}) {
        int outcomes[2] = {0, 0};
        // The number of steps is not written down here: the loop tries stop 0, 1, 2 and so on
        // until an import runs through without reaching the stop, and that one ends the round.
        for (int stop = 0;; ++stop) {
            SCOPED_TRACE(QStringLiteral("%1, stopped before step %2").arg(over ? "over v1" : "first").arg(stop).toStdString());
            const QMap<QString, QByteArray> before = reset(over);
            ASSERT_EQ(before, over ? oldState : nothing);
            bool stopped = false;
            // Returning false ends the import at that step. The assignment inside the expression
            // records whether the stop was reached, which tells a stopped import from a finished
            // one.
            CAddonTable::SetImportStepHook([&](int step) { return !(stopped = step == stop); });
            const SAddonImportResult result = m_Table.Import(newVersion);
            // The hook is static and refers to locals of this loop, so it must be gone before they
            // are.
            CAddonTable::SetImportStepHook({});
            if (!stopped) {
                EXPECT_EQ(result.outcome, SAddonImportResult::eImported);
                break;
            }
            // The staging folder has to be left behind, as after a kill. If the import had tidied
            // up after itself, the start below would have nothing to recover.
            ASSERT_FALSE(QDir(Addons()).entryList({QStringLiteral(".import-*")}, QDir::Dirs | QDir::Hidden).isEmpty());
            const CAddonTable table = start();
            EXPECT_TRUE(QDir(Addons()).entryList({QStringLiteral(".import-*")}, QDir::AllEntries | QDir::Hidden).isEmpty());
            const QMap<QString, QByteArray> after = Snapshot(m_strUser);
            const bool isOld = after == before, isNew = after == newState;
            EXPECT_TRUE(isOld || isNew);
            if (isOld || isNew)
                ++outcomes[isNew ? 1 : 0];
            // In the first round the old state holds no add-on at all, so there is nothing to
            // accept; an accepted add-on is required only when the new one is in place or an old
            // one was there before.
            if (isNew || over) {
                EXPECT_TRUE(table.IsValid(0));
            }
        }
        // Stopped before the list's rename the old state comes back, after it the new one.
        EXPECT_GT(outcomes[0], 3);
        // Exactly one stop lies after the rename and ends in the new version; the stops before it
        // are counted as old.
        EXPECT_EQ(outcomes[1], 1);
    }
}

// ---- information ----

TEST_F(AddonTableTest, InformationTextListsStatesAndRestartSectionEscaped)
{
    CAddonTable empty = Table();
    EXPECT_EQ(empty.InformationText({}, {}), QStringLiteral("Es konnten keine importierten Addons gefunden werden."));
    // A pending activation replaces the text about no add-ons, even though the table itself is
    // empty.
    EXPECT_TRUE(empty.InformationText({QStringLiteral("a.vtaddon")}, {})
                    .startsWith(QStringLiteral("<br/><font color=\"#bfbf5f\">NEUSTART erforderlich</font><br/><br/>")));

    PlacePackage(QStringLiteral("a.vtaddon"), GoodPackage(QStringLiteral("Gut <b>")));
    SPackage old = GoodPackage(QStringLiteral("Alt"));
    // Version 1.20 is later than the program's 1.19, so this add-on is rejected and appears as
    // deactivated beside the accepted one.
    old.Set(QStringLiteral("minorversion"), QStringLiteral("20"));
    PlacePackage(QStringLiteral("b.vtaddon"), old);
    CAddonTable table = Table();
    table.LoadAllInformation();
    // The two lists are names waiting for a restart, the first to be activated and the second to
    // be deactivated. They need not be in the table. Like the add-on names they may hold markup,
    // which must come out escaped.
    const QString text = table.InformationText({QStringLiteral("n<i>.vtaddon")}, {QStringLiteral("r.vtaddon")});
    // Add-ons come first, in file order, and the restart section follows. The product name is put
    // together from two translated strings and escaped as well, so the expected text follows the
    // translation in use.
    EXPECT_EQ(text, QStringLiteral("<font color=\"#5fbf5f\">Addon -> Gut &lt;b&gt; -  aktiv</font><br/><br/>"
                                   "<font color=\"#bf5f5f\">Addon -> Alt -  deaktiviert - erfordert %1 V1.19.02653"
                                   "</font><br/><br/>"
                                   "<br/><font color=\"#bfbf5f\">NEUSTART erforderlich</font><br/><br/>"
                                   "<font color=\"#5fbf5f\">n&lt;i&gt;.vtaddon - Aktivierung</font><br/><br/>"
                                   "<font color=\"#bf5f5f\">r.vtaddon - Deaktivierung</font><br/><br/>")
                        .arg(QStringLiteral("%1 %2").arg(QCoreApplication::translate("Program", "VERSION_NAME ACUTIX"),
                                                         QCoreApplication::translate("Program", "ACUTIX VERSION_PRO"))
                                 .toHtmlEscaped()));
    EXPECT_TRUE(table.HasRemovable());
}

} // namespace
