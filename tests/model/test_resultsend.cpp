// The file side of sending a result: which family products are offered and
// in what order, the names a sent file gets, the private export folder that
// deletes only its own files, and the hand-over export name.

#include "engine/core/stagedfile.h"
#include "model/project/handoverfile.h"
#include "model/export/resultsend.h"
#include "tests/model/modeltestsupport.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The tests work on real files inside temporary directories. For the family products, WriteEntries
// turns a table of entries into ini files and small scripts, and FindFamilyProducts is then asked
// which of them it offers. The send target tests pass in a fixed time and create files between
// calls, so that names become taken one after another. The export folder tests depend on call
// order: Prepare sets the folder up, Remember lists a name, and a later Prepare deletes what was
// listed if it qualifies.
struct SEntry
{
    const char *file;
    const char *name;
    int family;
    int version;
    bool installed;  // the executable exists
    bool executable; // ... and may be run
};

// The registry file of each entry, as the products write them, and the
// program files of those installed.
template <size_t N>
void WriteEntries(const QString &folder, const QString &programs, const SEntry (&entries)[N])
{
    for (const SEntry &e : entries) {
        // Folder and file name are joined without a separator, so the caller's folder must end in
        // a slash; programs must not need one, as it is added below.
        QSettings ini(folder + QLatin1String(e.file), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Path"), programs);
        ini.setValue(QStringLiteral("Display_Name"), QLatin1String(e.name));
        ini.setValue(QStringLiteral("Application"), QStringLiteral("com.example.") + QLatin1String(e.name));
        ini.setValue(QStringLiteral("Version_Family"), e.family);
        ini.setValue(QStringLiteral("Version_Version"), e.version);
        ini.sync();
        // An entry that is not installed still gets its ini file, so the search meets a product
        // whose program is absent.
        if (e.installed) {
            // A fatal failure inside a helper only returns from that helper. The wrapper passes it
            // on, which is why the callers wrap WriteEntries in the same way.
            ASSERT_NO_FATAL_FAILURE(WriteFileOrFail(programs + QLatin1Char('/') + QLatin1String(e.name), "#!/bin/sh\n",
                                                    e.executable));
        }
    }
}

} // namespace

TEST(FamilyProducts, OfferedInFamilyThenDescendingVersionOrder)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString folder = home.filePath(QStringLiteral("Veltro Series/"));
    const QString programs = home.filePath(QStringLiteral("programs"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(programs));
    // Three entries remain: Gamma of family 2 comes first, then family 10 with Beta's version 4
    // ahead of Alpha's version 2. The table lists them in another order, so the result cannot
    // simply follow the file names.
    const SEntry entries[] = {
        {"a.ini", "Alpha", 10, 2, true, true},
        {"b.ini", "Beta", 10, 4, true, true},
        {"c.ini", "Gamma", 2, 0, true, true},
        {"own.ini", "Acutix", 11, 3, true, true},     // this program itself
        {"five.ini", "Five", 10, 5, true, true},      // version out of range
        {"gone.ini", "Gone", 3, 1, false, false},     // not installed
        {"plain.ini", "Plain", 3, 1, true, false},    // no executable file
        {"minus.ini", "Minus", -1, 1, true, true},    // negative family
    };
    ASSERT_NO_FATAL_FAILURE(WriteEntries(folder, programs, entries));
    // An entry without a display name names the folder, which is no
    // program; one whose name climbs into another folder names a program
    // that is not its own.
    {
        // Neither this block nor the next calls sync(): QSettings writes the file when it is
        // destroyed at the closing brace, which is before the search starts.
        QSettings ini(folder + QStringLiteral("folder.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Path"), programs);
        ini.setValue(QStringLiteral("Version_Family"), 1);
        ini.setValue(QStringLiteral("Version_Version"), 1);
    }
    {
        QSettings ini(folder + QStringLiteral("climbing.ini"), QSettings::IniFormat);
        // From programs/sub, the name "../Gamma" leads to the real, executable Gamma, so the entry
        // has to be turned down for its name and not for a missing file. With family 1 it would
        // otherwise stand at the head of the list.
        ini.setValue(QStringLiteral("Path"), programs + QStringLiteral("/sub"));
        ini.setValue(QStringLiteral("Display_Name"), QStringLiteral("../Gamma"));
        ini.setValue(QStringLiteral("Version_Family"), 1);
        ini.setValue(QStringLiteral("Version_Version"), 1);
    }
    // The folder has to exist, or the climbing path would lead nowhere and the entry would drop
    // out for that reason instead.
    ASSERT_TRUE(QDir().mkpath(programs + QStringLiteral("/sub")));

    const SFamilyProducts found = FindFamilyProducts(folder);
    EXPECT_EQ(found.names, (QStringList{QStringLiteral("Gamma"), QStringLiteral("Beta"), QStringLiteral("Alpha")}));
    ASSERT_EQ(found.programs.size(), 3);
    // Names and programs run in parallel: index 0 is Gamma in both.
    EXPECT_EQ(found.programs[0], QFileInfo(programs + QStringLiteral("/Gamma")).absoluteFilePath());

    // A registry folder that does not exist gives an empty list.
    EXPECT_TRUE(FindFamilyProducts(home.filePath(QStringLiteral("missing/"))).names.isEmpty());
}

// The family numbers come from files other programs write: a damaged one
// naming family 2,147,483,647 is one more family, offered after the lower
// ones, not a walk over every number up to it (which held the program for
// minutes before the main window appeared).
TEST(FamilyProducts, HugeFamilyNumbersAreOfferedInOrderWithoutAWalkUpToThem)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString folder = home.filePath(QStringLiteral("Veltro Series/"));
    const QString programs = home.filePath(QStringLiteral("programs"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(programs));
    // Top has the largest int as its family, where counting one further would overflow. The
    // smallest int is spelled as a subtraction because 2147483648 does not fit an int before the
    // minus applies; being negative, Min is left out.
    const SEntry entries[] = {
        {"top.ini", "Top", 2147483647, 1, true, true},
        {"high.ini", "High", 2000000000, 2, true, true},
        {"low.ini", "Low", 7, 0, true, true},
        {"min.ini", "Min", -2147483647 - 1, 1, true, true},
    };
    ASSERT_NO_FATAL_FAILURE(WriteEntries(folder, programs, entries));
    const SFamilyProducts found = FindFamilyProducts(folder);
    EXPECT_EQ(found.names, (QStringList{QStringLiteral("Low"), QStringLiteral("High"), QStringLiteral("Top")}));
}

TEST(FamilyProducts, TheRememberedChoiceReadsBack)
{
    QTemporaryDir user;
    ASSERT_TRUE(user.isValid());
    const QString folder = user.path() + QLatin1Char('/');
    // Before a choice has been stored, reading gives an empty string.
    EXPECT_TRUE(ReadSelectedFamilyProduct(folder).isEmpty());
    // The name holds a comma and spaces, where stored text might be split, and must come back
    // whole.
    ASSERT_TRUE(WriteSelectedFamilyProduct(folder, QStringLiteral("Beta, the second")));
    EXPECT_EQ(ReadSelectedFamilyProduct(folder), QStringLiteral("Beta, the second"));
}

TEST(SendTarget, AnExistingFileIsNeverWrittenOver)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + QLatin1Char('/');
    // The fixed time makes the stamp predictable: 15 December 2026 at 17:45:01 becomes
    // _20261215_174501.
    const QDateTime now(QDate(2026, 12, 15), QTime(17, 45, 1));
    const QString plain = folder + QStringLiteral("web_IMG_1_Acutix.tiff");
    const QString stamped = folder + QStringLiteral("web_IMG_1_Acutix_20261215_174501.tiff");

    // Each step takes the name just returned. The free plain name comes first, then the stamped
    // one, and with the clock unchanged the third call has to add a counter, which starts at 2.
    EXPECT_EQ(SendTargetPath(folder, QStringLiteral("web_IMG_1_Acutix"), QStringLiteral(".tiff"), true, now), plain);
    WriteFileOrFail(plain, "x");
    EXPECT_EQ(SendTargetPath(folder, QStringLiteral("web_IMG_1_Acutix"), QStringLiteral(".tiff"), true, now), stamped);
    WriteFileOrFail(stamped, "x");
    EXPECT_EQ(SendTargetPath(folder, QStringLiteral("web_IMG_1_Acutix"), QStringLiteral(".tiff"), true, now),
              folder + QStringLiteral("web_IMG_1_Acutix_20261215_174501_2.tiff"));
    // Filter-plug-in mode writes the name it was given.
    EXPECT_EQ(SendTargetPath(folder, QStringLiteral("web_IMG_1_Acutix"), QStringLiteral(".tiff"), false, now), plain);
}

TEST(SendTarget, EndingOfTheSendFormat)
{
    EXPECT_EQ(SendEndingOfFormat(0), QStringLiteral(".tif"));
    EXPECT_EQ(SendEndingOfFormat(1), QStringLiteral(".jpg"));
    EXPECT_EQ(SendEndingOfFormat(2), QStringLiteral(".tiff"));
    // Numbers on either side of the list, here -1 and 7, get the ending of format 2.
    EXPECT_EQ(SendEndingOfFormat(-1), QStringLiteral(".tiff"));
    EXPECT_EQ(SendEndingOfFormat(7), QStringLiteral(".tiff"));
}

TEST(ExportFolder, DeletesOnlyTheFilesItSent)
{
    QTemporaryDir user;
    ASSERT_TRUE(user.isValid());
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString path = user.filePath(QStringLiteral("AcutixExport/"));
    CExportFolder folder(path);
    QString error;
    ASSERT_TRUE(folder.Prepare(&error)) << error.toStdString();
    // Dropping the trailing slash makes QFileInfo describe the folder itself. The masked bits must
    // all be clear: no reading by group or others, and no writing by others.
    EXPECT_EQ(QFileInfo(path.chopped(1)).permissions() & (QFile::ReadOther | QFile::ReadGroup | QFile::WriteOther),
              QFile::Permissions());

    // The name is listed before its file exists, so Remember must not depend on finding the file.
    ASSERT_TRUE(folder.Remember(QStringLiteral("sent one.tiff"), &error));
    WriteFileOrFail(path + QStringLiteral("sent one.tiff"), "picture");
    // This picture is never passed to Remember, so it has to survive although its kind could be
    // deleted.
    WriteFileOrFail(path + QStringLiteral("someone else's.jpg"), "theirs");
    const QString outside = elsewhere.filePath(QStringLiteral("victim.jpg"));
    WriteFileOrFail(outside, "victim");
    ASSERT_TRUE(QFile::link(outside, path + QStringLiteral("linked.jpg")));
    // Names a forged list might hold: a link, a path climbing out, a file of
    // another kind.
    ASSERT_TRUE(folder.Remember(QStringLiteral("linked.jpg"), &error));
    ASSERT_TRUE(folder.Remember(QStringLiteral("../") + QFileInfo(user.path()).fileName() + QStringLiteral("/x.jpg"),
                                &error));
    WriteFileOrFail(user.filePath(QStringLiteral("x.jpg")), "x");
    // Being on the list is not enough: a file that is not a picture stays even when its name was
    // remembered.
    ASSERT_TRUE(folder.Remember(QStringLiteral("notes.txt"), &error));
    WriteFileOrFail(path + QStringLiteral("notes.txt"), "notes");

    // The second Prepare does the deleting. Of the files checked below, "sent one.tiff" is the one
    // that goes.
    ASSERT_TRUE(folder.Prepare(&error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("sent one.tiff")));
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("someone else's.jpg")));
    // The link itself is examined, because exists() would follow it and report on its target. The
    // target is checked separately on the next line.
    EXPECT_TRUE(QFileInfo(path + QStringLiteral("linked.jpg")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_TRUE(QFileInfo::exists(user.filePath(QStringLiteral("x.jpg"))));
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("notes.txt")));
}

TEST(ExportFolder, ALinkedOrFileFolderIsRefused)
{
    QTemporaryDir user;
    ASSERT_TRUE(user.isValid());
    QTemporaryDir victim;
    ASSERT_TRUE(victim.isValid());
    WriteFileOrFail(victim.filePath(QStringLiteral("holiday.jpg")), "victim");
    // The link sits exactly where the export folder would be, so following it would mean working
    // in the victim folder.
    ASSERT_TRUE(QFile::link(victim.path(), user.filePath(QStringLiteral("AcutixExport"))));
    QString error;
    CExportFolder linked(user.filePath(QStringLiteral("AcutixExport/")));
    EXPECT_FALSE(linked.Prepare(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(victim.filePath(QStringLiteral("holiday.jpg"))));
    // Refusing must come before writing: no list file may have been created through the link.
    EXPECT_FALSE(QFileInfo::exists(victim.filePath(CExportFolder::ListFileName())));

    // An ordinary file in the folder's place must make Prepare fail too.
    WriteFileOrFail(user.filePath(QStringLiteral("Plain")), "file");
    CExportFolder file(user.filePath(QStringLiteral("Plain/")));
    EXPECT_FALSE(file.Prepare(&error));
}

TEST(ExportFolder, AListThatCannotBeSavedIsReported)
{
    QTemporaryDir user;
    ASSERT_TRUE(user.isValid());
    CExportFolder folder(user.filePath(QStringLiteral("AcutixExport/")));
    QString error;
    // This Prepare has to succeed before the fault is set up, so that the failures below come from
    // saving the list.
    ASSERT_TRUE(folder.Prepare(&error));
    // The fault is held in a named object until the test ends, and both the Remember and the
    // Prepare that follow are expected to fail.
    const auto full = CStagedFileFault::DiskFull(0, CExportFolder::ListFileName());
    // Cleared so that a message found afterwards can only come from Remember.
    error.clear();
    EXPECT_FALSE(folder.Remember(QStringLiteral("a.tiff"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(folder.Prepare(&error));
}

TEST(HandOverExportImage, OnlyAPlainNameWithAKnownEnding)
{
    struct SCase
    {
        const char *image;
        bool accepted;
        const char *name;
        const char *ending;
    };
    // The name is split at its last dot, so "my.photo.tif" gives "my.photo" and ".tif". Endings
    // are compared whole and by case, which rules out "x.tif32" and "x.PPM", and ".ppm" fails
    // because no name is left. A backslash is refused like a slash.
    const SCase cases[] = {
        {"out.ppm", true, "out", ".ppm"},
        {"my.photo.tif", true, "my.photo", ".tif"},
        {"result 1.tiff", true, "result 1", ".tiff"},
        {"a.pfm", true, "a", ".pfm"},
        {"../x.ppm", false, "", ""},
        {"sub/x.ppm", false, "", ""},
        {"..\\x.ppm", false, "", ""},
        {"noending", false, "", ""},
        {".ppm", false, "", ""},
        {"x.PPM", false, "", ""},
        {"x.tif32", false, "", ""},
        {"x.sh", false, "", ""},
        {"", false, "", ""},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.image);
        // Both strings are new for each case, so a result left from the previous row cannot pass
        // for this one.
        QString name;
        QString ending;
        EXPECT_EQ(SplitHandOverExportImage(QString::fromUtf8(c.image), &name, &ending), c.accepted);
        // After a refusal the two outputs are not compared, so callers should rely on the return
        // value first.
        if (c.accepted) {
            EXPECT_EQ(name, QString::fromUtf8(c.name));
            EXPECT_EQ(ending, QString::fromUtf8(c.ending));
        }
    }
}
