/*
 * Exercises the helper functions on temporary folders, in-memory images, raw buffers and
 * environment variables. The copy tests share a fixture that builds a small source tree; they run
 * CopyPath on it and judge the result through ListTree for names and ReadText for contents. State
 * that belongs to the process, such as the file writer, the sync observer and HOME, is replaced
 * only for the span of a test, because later tests in the same run would otherwise see it. Image
 * and buffer tests fill their memory with a known pattern first, so that untouched and overwritten
 * parts can be told apart.
 */
#include "helper/helper.h"
#include "engine/core/stagedfile.h"
#include "tests/support/pipeunblocker.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QIODevice>
#include <QtCore/QTemporaryDir>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Helper;

namespace {

// ---------------------------------------------------------------------------
// CopyPath

void WriteText(const QString& path, const QByteArray& text)
{
    // QFile::open creates the file but no folders, so the parents must exist first; this lets a
    // test write "/sub/deeper/c.txt" into a tree that is not there yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failed ASSERT leaves only this helper, not the test that called it; the test carries on
    // and is still reported as failed.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(text), text.size());
}

// A file that cannot be opened gives nullopt rather than an empty array, so a missing file never
// compares equal to an expected text, not even to an empty one.
std::optional<QByteArray> ReadText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

// Every entry below root, links included, as sorted relative paths.
QStringList ListTree(const QString& root)
{
    QStringList out;
    const QDir dir(root);
    // Hidden brings in dot files, which include staged leftovers, and System brings in pipes and
    // dangling links. Without NoDotAndDotDot the recursion would enter "." again and again.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& e : entries) {
        out << e.fileName();
        // isDir() looks through a link at its destination, so the link check is what keeps the
        // recursion from following a cycle such as "sub/loop".
        if (e.isDir() && !e.isSymLink()) {
            for (const QString& sub : ListTree(e.filePath()))
                out << e.fileName() + "/" + sub;
        }
    }
    return out;
}

// Each test starts with a filled source tree and a target path where nothing exists yet; a test
// that needs an existing target has to create it itself.
class HelperUtilsCopyPath : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Dir.isValid());
        m_Source = m_Dir.filePath("source");
        m_Target = m_Dir.filePath("target");
        WriteText(m_Source + "/a.txt", "alpha");
        WriteText(m_Source + "/.hidden", "secret");
        WriteText(m_Source + "/sub/b.txt", "beta");
        WriteText(m_Source + "/sub/deeper/c.txt", "gamma");
        // No file lies in this folder, so it shows up in the copy only if folders are copied in
        // their own right.
        ASSERT_TRUE(QDir(m_Source).mkdir("empty"));
    }

    // Deletes the whole tree when the fixture is destroyed, so links, pipes and copies made by a
    // test need no cleanup of their own.
    QTemporaryDir m_Dir;
    QString m_Source;
    QString m_Target;
};

TEST_F(HelperUtilsCopyPath, CopiesNestedFoldersAndHiddenFiles)
{
    ASSERT_TRUE(CopyPath(m_Source, m_Target, false));
    // Comparing the full listings catches surplus entries as well as missing ones.
    EXPECT_EQ(ListTree(m_Target), ListTree(m_Source));
    EXPECT_EQ(ReadText(m_Target + "/a.txt"), QByteArray("alpha"));
    EXPECT_EQ(ReadText(m_Target + "/.hidden"), QByteArray("secret"));
    EXPECT_EQ(ReadText(m_Target + "/sub/deeper/c.txt"), QByteArray("gamma"));
    EXPECT_TRUE(QFileInfo(m_Target + "/empty").isDir());
}

TEST_F(HelperUtilsCopyPath, ExistingTargetKeptOrReplaced)
{
    const struct
    {
        bool overwrite;
        const char* expectedA;
        const char* expectedB;
    } cases[] = {{false, "old a", "old b"}, {true, "alpha", "beta"}};
    for (const auto& c : cases) {
        // The second round works on the target left by the first, so both files are set back to
        // their old texts before each copy.
        WriteText(m_Target + "/a.txt", "old a");
        WriteText(m_Target + "/sub/b.txt", "old b");
        // Keeping an existing file counts as success: the result is true with and without
        // overwriting.
        EXPECT_TRUE(CopyPath(m_Source, m_Target, c.overwrite)) << c.overwrite;
        EXPECT_EQ(ReadText(m_Target + "/a.txt"), QByteArray(c.expectedA)) << c.overwrite;
        EXPECT_EQ(ReadText(m_Target + "/sub/b.txt"), QByteArray(c.expectedB)) << c.overwrite;
        // Files missing in the target are copied either way.
        EXPECT_EQ(ReadText(m_Target + "/sub/deeper/c.txt"), QByteArray("gamma")) << c.overwrite;
        // No temporary files are left behind.
        EXPECT_EQ(ListTree(m_Target), ListTree(m_Source)) << c.overwrite;
    }
}

// CopyPath creates the target folder itself but not the folder above it, and a refused copy must
// not leave that parent behind either.
TEST_F(HelperUtilsCopyPath, MissingTargetParentCopiesNothing)
{
    const QString target = m_Dir.filePath("missing/target");
    EXPECT_FALSE(CopyPath(m_Source, target, true));
    EXPECT_FALSE(QFileInfo::exists(m_Dir.filePath("missing")));
}

// With a file as source, the target is the full path of the new file, not a folder to put it in. A
// missing source fails without leaving an empty target.
TEST_F(HelperUtilsCopyPath, SingleFiles)
{
    EXPECT_TRUE(CopyPath(m_Source + "/a.txt", m_Dir.filePath("copy.txt"), false));
    EXPECT_EQ(ReadText(m_Dir.filePath("copy.txt")), QByteArray("alpha"));
    EXPECT_FALSE(CopyPath(m_Source + "/nothing.txt", m_Dir.filePath("none.txt"), true));
    EXPECT_FALSE(QFileInfo::exists(m_Dir.filePath("none.txt")));
}

TEST_F(HelperUtilsCopyPath, SourceLinksAreNotFollowed)
{
    WriteText(m_Dir.filePath("outside/private.txt"), "private");
    ASSERT_TRUE(QFile::link(m_Dir.filePath("outside"), m_Source + "/linkdir"));
    ASSERT_TRUE(QFile::link(m_Dir.filePath("outside/private.txt"), m_Source + "/linkfile"));
    // The link leads from "sub" back up to the source root, so a copy that followed it would
    // descend into its own tree without end.
    ASSERT_TRUE(QFile::link(m_Source, m_Source + "/sub/loop")); // a cycle

    // Leaving out links is no failure: the result stays true and the plain files beside them still
    // arrive.
    EXPECT_TRUE(CopyPath(m_Source, m_Target, false));
    const QStringList copied = ListTree(m_Target);
    EXPECT_FALSE(copied.contains("linkdir"));
    EXPECT_FALSE(copied.contains("linkfile"));
    EXPECT_FALSE(copied.contains("sub/loop"));
    EXPECT_TRUE(copied.contains("sub/deeper/c.txt"));
}

TEST_F(HelperUtilsCopyPath, NothingIsWrittenThroughLinksInTheTarget)
{
    const QString outside = m_Dir.filePath("outside");
    WriteText(outside + "/victim.txt", "untouched");
    ASSERT_TRUE(QDir().mkpath(m_Target));
    // A file link is replaced by a plain file, its destination left alone.
    ASSERT_TRUE(QFile::link(outside + "/victim.txt", m_Target + "/a.txt"));
    EXPECT_TRUE(CopyPath(m_Source, m_Target, true));
    EXPECT_EQ(ReadText(outside + "/victim.txt"), QByteArray("untouched"));
    EXPECT_FALSE(QFileInfo(m_Target + "/a.txt").isSymLink());
    EXPECT_EQ(ReadText(m_Target + "/a.txt"), QByteArray("alpha"));

    // A folder link inside the target makes the copy fail instead of
    // writing into the folder it points to.
    ASSERT_TRUE(QDir(m_Target + "/sub").removeRecursively());
    ASSERT_TRUE(QFile::link(outside, m_Target + "/sub"));
    EXPECT_FALSE(CopyPath(m_Source, m_Target, true));
    // Had the copy gone through the link, "b.txt" and "deeper" would now lie beside the victim
    // file.
    EXPECT_EQ(ListTree(outside), QStringList{"victim.txt"});
}

// A copy into its own source would keep finding the files it has just written. The parent "sub"
// exists, so the refusal comes from the nesting and not from a missing parent folder.
TEST_F(HelperUtilsCopyPath, TargetInsideSourceIsRefused)
{
    EXPECT_FALSE(CopyPath(m_Source, m_Source + "/sub/copy", false));
    EXPECT_FALSE(QFileInfo::exists(m_Source + "/sub/copy"));
}

TEST_F(HelperUtilsCopyPath, FolderInTheWayOfAFile)
{
    // A folder occupies the name of a source file. Without overwriting it counts as an existing
    // entry; with overwriting the copy fails rather than delete a folder to make room for a file.
    ASSERT_TRUE(QDir().mkpath(m_Target + "/a.txt"));
    EXPECT_TRUE(CopyPath(m_Source, m_Target, false)); // exists, left in place
    EXPECT_FALSE(CopyPath(m_Source, m_Target, true));
    EXPECT_TRUE(QFileInfo(m_Target + "/a.txt").isDir());
}

// Restores the real file writer however the test ends.
class FileWriterOverride
{
public:
    // SetFileWriter hands back the writer it replaces, so installing the new one and remembering
    // the old one is a single step, and nested overrides unwind in reverse order.
    explicit FileWriterOverride(CopyPathSeam::FileWriter writer) : m_Previous(CopyPathSeam::SetFileWriter(writer)) {}
    ~FileWriterOverride() { CopyPathSeam::SetFileWriter(m_Previous); }

private:
    CopyPathSeam::FileWriter m_Previous;
};

// Writes something before it fails, so that a copy working directly on the final file would be
// caught with this text in it.
bool FailingWriter(const QString&, QIODevice& target)
{
    target.write("half of it");
    return false; // as a full disk would
}

TEST_F(HelperUtilsCopyPath, FailedWriteKeepsTheOldFileAndReportsFailure)
{
    WriteText(m_Target + "/a.txt", "old a");
    {
        // The inner scope ends the override before the checks and the last copy, which needs the
        // real writer again.
        const FileWriterOverride failing(&FailingWriter);
        EXPECT_FALSE(CopyPath(m_Source, m_Target, true));
        EXPECT_FALSE(CopyPath(m_Source + "/sub/b.txt", m_Dir.filePath("b.txt"), false));
    }
    EXPECT_EQ(ReadText(m_Target + "/a.txt"), QByteArray("old a"));
    EXPECT_FALSE(QFileInfo::exists(m_Dir.filePath("b.txt")));
    // Neither a partial temporary file nor the "sub" and "empty" folders of the source may appear
    // after the failure.
    EXPECT_EQ(ListTree(m_Target), QStringList{"a.txt"});

    // With the real writer back the same copy succeeds.
    EXPECT_TRUE(CopyPath(m_Source, m_Target, true));
    EXPECT_EQ(ReadText(m_Target + "/a.txt"), QByteArray("alpha"));
}

// ---------------------------------------------------------------------------
// StrPrintF

TEST(HelperUtilsStrPrintF, BoundedAndCut)
{
    // As with snprintf, the return value is the full length of 20 however much fits. Size 8 leaves
    // room for 7 characters and the terminator, size 1 for the terminator alone, and 21 is the
    // smallest size that holds the whole text.
    const char* text = "abcdefghijklmnopqrst"; // 20 characters
    const struct
    {
        unsigned int size;
        const char* written;
    } cases[] = {{8, "abcdefg"}, {1, ""}, {21, text}, {32, text}};
    for (const auto& c : cases) {
        char buffer[40];
        // The pattern makes a write past the given size visible: with size 8, bytes 8 to 39 must
        // still be 'X'.
        std::memset(buffer, 'X', sizeof(buffer));
        EXPECT_EQ(StrPrintF(buffer, c.size, "%s", text), 20) << c.size;
        EXPECT_STREQ(buffer, c.written) << c.size;
        for (unsigned int i = c.size; i < sizeof(buffer); ++i)
            ASSERT_EQ(buffer[i], 'X') << "byte " << i << " written with size " << c.size;
    }
    // With size 0 nothing is written, not even a terminator, so a null buffer is allowed and the
    // call just measures: "42-x" has 4 characters.
    EXPECT_EQ(StrPrintF(nullptr, 0, "%d-%s", 42, "x"), 4);
    char one = 'X';
    EXPECT_EQ(StrPrintF(&one, 0, "%d", 12345), 5);
    EXPECT_EQ(one, 'X');
}

// ---------------------------------------------------------------------------
// Checkerboard

struct CheckerCase
{
    // The cell field is the expected edge length in pixels; n is the count handed to
    // DrawCheckerboard.
    int width, height, n, cell;
};

TEST(HelperUtilsCheckerboard, CellsOfTheSecondColourOnOddSquares)
{
    const QColor first(0x58, 0x58, 0x58);
    const QColor second(0xA8, 0xA8, 0xA8);
    // 100 / 24 is below the 16-pixel minimum; 960 / 24 gives 40-pixel cells.
    const CheckerCase cases[] = {{100, 50, 24, 16}, {960, 480, 24, 40}, {40, 30, 2, 20}, {30, 30, 1, 30}};
    for (const CheckerCase& c : cases) {
        QImage picture(c.width, c.height, QImage::Format_RGB32);
        // Red is neither of the two colours, so a pixel that was never drawn counts as a mismatch.
        picture.fill(Qt::red);
        ASSERT_TRUE(DrawCheckerboard(picture, c.n, first, second)) << c.width << "x" << c.height;
        int mismatches = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                // With 40-pixel cells, pixel (40, 0) gives 1 + 0 and takes the second colour,
                // while (40, 40) gives 1 + 1 and is back to the first.
                const bool odd = (x / c.cell + y / c.cell) % 2 == 1;
                if (picture.pixel(x, y) != (odd ? second : first).rgb())
                    ++mismatches;
            }
        }
        EXPECT_EQ(mismatches, 0) << c.width << "x" << c.height << " n=" << c.n;
    }
}

TEST(HelperUtilsCheckerboard, PixelsAreReplacedNotBlended)
{
    QImage picture(64, 64, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    // 64 / 4 gives 16-pixel cells, so x = 16 is the first pixel of the second colour.
    ASSERT_TRUE(DrawCheckerboard(picture, 4, QColor(0, 0, 255, 255), QColor(255, 0, 0, 0)));
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 255);
    EXPECT_EQ(qBlue(picture.pixel(0, 0)), 255);
    EXPECT_EQ(qAlpha(picture.pixel(16, 0)), 0); // fully transparent, not white showing through
}

// A count below one, an invalid colour (a default-constructed QColor) and a null image are each
// refused, and the picture must stay as it was.
TEST(HelperUtilsCheckerboard, NothingDrawnForBadArguments)
{
    const struct
    {
        int n;
        QColor first, second;
    } cases[] = {{0, Qt::black, Qt::white}, {-3, Qt::black, Qt::white}, {4, QColor(), Qt::white},
                 {4, Qt::black, QColor()}};
    for (const auto& c : cases) {
        QImage picture(32, 32, QImage::Format_RGB32);
        picture.fill(Qt::red);
        const QImage before = picture;
        EXPECT_FALSE(DrawCheckerboard(picture, c.n, c.first, c.second)) << c.n;
        EXPECT_EQ(picture, before) << c.n;
    }
    QImage null;
    EXPECT_FALSE(DrawCheckerboard(null, 4, Qt::black, Qt::white));
}

// ---------------------------------------------------------------------------
// RGB888 to RGB48

TEST(HelperUtilsConvertRGB888, SamplesScaledBy257AlphaDropped)
{
    const unsigned int source[4] = {qRgba(128, 64, 0, 255), qRgba(255, 255, 255, 255), qRgba(0, 0, 0, 255),
                                    qRgba(255, 1, 2, 0)};
    // Multiplying by 257 maps 255 to 65535 exactly: 128 becomes 32896, 64 becomes 16448. The last
    // pixel has alpha 0 and still gives 65535, 257, 514, so colours are not scaled by alpha.
    const unsigned short expected[12] = {32896, 16448, 0, 65535, 65535, 65535, 0, 0, 0, 65535, 257, 514};
    // Four pixels need 12 samples; the thirteenth is a guard that must keep its fill pattern.
    unsigned short target[13];
    std::memset(target, 0xAB, sizeof(target));
    ConvertRGB888toRGB48(QSize(2, 2), target, source);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(target[i], expected[i]) << "sample " << i;
    EXPECT_EQ(target[12], 0xABAB); // nothing beyond width x height x 3

    unsigned short untouched[3] = {1, 2, 3};
    // A null source, a null target and a negative width must each return without writing.
    ConvertRGB888toRGB48(QSize(1, 1), untouched, nullptr);
    ConvertRGB888toRGB48(QSize(1, 1), nullptr, source);
    ConvertRGB888toRGB48(QSize(-1, 1), untouched, source);
    EXPECT_EQ(untouched[0], 1);
    EXPECT_EQ(untouched[2], 3);
}

// ---------------------------------------------------------------------------
// Application-data folder and marker texts

// Sets or clears an environment variable for one test and restores it.
class EnvOverride
{
public:
    // Only the pointer to the name is kept, so the name must outlive the object, as a string
    // literal does. A nullopt value unsets the variable, whereas an empty array sets it to an
    // empty text.
    EnvOverride(const char* name, const std::optional<QByteArray>& value) : m_Name(name)
    {
        // m_Saved stays empty for a variable that was not set, which tells the destructor to unset
        // it rather than leave it empty.
        if (qEnvironmentVariableIsSet(name))
            m_Saved = qgetenv(name);
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~EnvOverride()
    {
        if (m_Saved)
            qputenv(m_Name, *m_Saved);
        else
            qunsetenv(m_Name);
    }

private:
    const char* m_Name;
    std::optional<QByteArray> m_Saved;
};

TEST(HelperUtilsAppData, XdgDataHomeOrHomeLocalShare)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray homePath = QFile::encodeName(home.path());
    // XDG_DATA_HOME counts only as an absolute path, and its trailing slash is dropped; empty or
    // relative values fall back to the home folder. Without a usable HOME the result is empty.
    const struct
    {
        std::optional<QByteArray> home, xdg;
        QString expected;
    } cases[] = {
        {homePath, std::nullopt, home.path() + "/.local/share"},
        {homePath, QByteArray(""), home.path() + "/.local/share"},
        {homePath, QByteArray("relative/data"), home.path() + "/.local/share"},
        {homePath, homePath + "/data/", home.path() + "/data"},
        {QByteArray(""), std::nullopt, QString()},
        {std::nullopt, std::nullopt, QString()},
    };
    for (const auto& c : cases) {
        const EnvOverride homeVar("HOME", c.home);
        const EnvOverride xdgVar("XDG_DATA_HOME", c.xdg);
        EXPECT_EQ(GetAppDataPath(), c.expected) << c.home.value_or("<unset>").constData() << " "
                                                << c.xdg.value_or("<unset>").constData();
    }
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/.local")); // looked up, never created
}

TEST(HelperUtilsMarkers, Texts)
{
    EXPECT_STREQ(pcUNKNOWN, "___UNKNOWN___");
    EXPECT_STREQ(pcEMPTY, "___EMPTY___");
}

TEST(HelperUtils, TheUserFolderLiesInTheHomeFolderWithItsSeparator)
{
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", "/tmp/some home");
    // The space in the home path comes back unescaped, and the closing slash lets a file name be
    // appended directly.
    EXPECT_EQ(Helper::UserFolder(), QStringLiteral("/tmp/some home/Acutix Pro/"));
    qputenv("HOME", home);
}

// Receives one entry per sync in call order, the flag telling folders from files. It outlives the
// test, so it must be cleared before use.
std::vector<std::pair<QString, bool>> s_synced;
void RecordSync(const QString& path, bool folder) { s_synced.emplace_back(path, folder); }

// Named pipes (and other special files) in a folder copied from elsewhere
// are neither opened nor copied: opening one waits for a writer that never
// comes. They are named to the caller as skipped; the rest is copied.
TEST_F(HelperUtilsCopyPath, SpecialFilesAreSkippedAndNamed)
{
    const QString pipe = m_Source + "/sub/CMap0000.dat";
    const QString topPipe = m_Source + "/pipe";
    for (const QString& p : {pipe, topPipe})
        ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0);
    QStringList skipped;
    {
        // Used() turning true is the sign that the copy opened a pipe and had to be released.
        const testsupport::CPipeUnblocker unblock({pipe, topPipe});
        EXPECT_TRUE(CopyPath(m_Source, m_Target, true, &skipped));
        // A pipe named directly as the source is a failure, unlike one met inside a folder. It is
        // added to the same list, which is why the nested pipe is expected twice.
        EXPECT_FALSE(CopyPath(pipe, m_Dir.filePath("single.dat"), true, &skipped));
        EXPECT_FALSE(unblock.Used()) << "the copy waited on a pipe";
    }
    // The order in which the folder walk meets the pipes is not part of the check.
    skipped.sort();
    EXPECT_EQ(skipped, (QStringList{topPipe, pipe, pipe}));
    EXPECT_EQ(ListTree(m_Target), (QStringList{".hidden", "a.txt", "empty", "sub", "sub/b.txt", "sub/deeper",
                                               "sub/deeper/c.txt"}));
    EXPECT_FALSE(QFileInfo::exists(m_Dir.filePath("single.dat")));
}

// Each copied file is on the disk before it takes its name, and its folder
// after: a power cut leaves the old file or the new one, never an empty one.
TEST_F(HelperUtilsCopyPath, FilesAreSyncedBeforeTheRenameAndTheFolderAfter)
{
    s_synced.clear();
    const auto previous = StagedFile::SetSyncObserver(&RecordSync);
    EXPECT_TRUE(CopyPath(m_Source + "/a.txt", m_Dir.filePath("copy.txt"), true));
    StagedFile::SetSyncObserver(previous);
    // Exactly two syncs: first the staged file, still under its temporary name and thus before the
    // rename, then the folder that holds the target.
    ASSERT_EQ(s_synced.size(), 2u);
    EXPECT_FALSE(s_synced[0].second);
    EXPECT_TRUE(QFileInfo(s_synced[0].first).fileName().startsWith(".copy.txt.")) << s_synced[0].first.toStdString();
    EXPECT_TRUE(s_synced[1].second);
    EXPECT_EQ(s_synced[1].first, QDir(m_Dir.path()).absolutePath());
}

} // namespace
