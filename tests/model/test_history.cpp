// The history of processed images: entries, the duplicate rule, pruning,
// validity, the listing and the getters, on a history folder of a temporary
// per-user folder, including damaged and hostile files.

#include "engine/core/stagedfile.h"
#include "model/project/history.h"
#include "tests/model/imagefixtures.h"

#include <FreeImage.h>

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Pads n with zeros to nine digits, so 7 gives "hist_000000007.ini". A longer number keeps its
// digits: 2147483647 gives ten, which the test with the largest number needs.
QString Name(const char *pattern, int n)
{
    return QString::fromLatin1(pattern).arg(n, 9, 10, QLatin1Char('0'));
}

// GoogleTest builds a new fixture object for each test, so a test begins with a temporary folder
// of its own and numbers start at 1. Tests that build a CHistory per table row share m_folder
// between the rows, so they call ClearAll first.
class HistoryTest : public ::testing::Test
{
protected:
    // A failing ASSERT here keeps the test body from running. Both paths end in a slash because
    // the helpers put file names straight behind them. The history folder is not made here, so the
    // first Create has to cope without it.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_folder = m_dir.filePath(QStringLiteral("History/"));
        m_images = m_dir.filePath(QStringLiteral("photos/"));
        ASSERT_TRUE(QDir().mkpath(m_images));
    }

    // A source file that exists (validity asks for existence only).
    QString Photo(const QString &name)
    {
        const QString path = m_images + name;
        QFile file(path);
        // An existing file is left as it is, so a test can name one photo repeatedly. After a test
        // has removed the file, the same call brings it back.
        if (!file.exists()) {
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        return path;
    }

    // Date, time and size are the same in each entry made here, so tests tell entries apart by
    // number, kind and paths. isProject keeps the default of SEntry, which the first test expects
    // to read back as false.
    CHistory::SEntry ImageEntry(const QStringList &paths) const
    {
        CHistory::SEntry entry;
        entry.date = QStringLiteral("Freitag, 18. Dezember 2026");
        entry.time = QStringLiteral("02:00:00 UTC");
        entry.julianDay = 2461393;
        entry.hasDocument = true;
        entry.imagePaths = paths;
        entry.hasMaster = true;
        entry.cameraData = QStringLiteral("Unknown");
        entry.width = 6000;
        entry.height = 4000;
        return entry;
    }

    // Starts from ImageEntry so that the two kinds differ in just the project flag and the project
    // path; both carry an image list.
    CHistory::SEntry ProjectEntry(const QString &project, const QStringList &paths) const
    {
        CHistory::SEntry entry = ImageEntry(paths);
        entry.isProject = true;
        entry.projectPath = project;
        return entry;
    }

    // Creates an entry with a thumbnail, written as the image writer would
    // (".pn8" stored as ".png").
    int Create(CHistory &history, const CHistory::SEntry &entry)
    {
        // CreateEntry hands the callback the path for the writer. Cutting four characters and
        // adding ".png" turns "image_000000001.pn8" into "image_000000001.png", the name the tests
        // look for. The number of the new entry is returned.
        return history.CreateEntry(entry, [](const QString &writerPath) {
            EXPECT_TRUE(writerPath.endsWith(QLatin1String(".pn8")));
            // Staged and renamed, as the image writer does: a link at the
            // name is replaced, not written through.
            EXPECT_TRUE(StagedFile::Save(writerPath.left(writerPath.size() - 4) + QStringLiteral(".png"), "png"));
        });
    }

    // Writes a file into the history folder as another writer (an older
    // run, a damaged disk, a hostile hand) may have left it.
    void Put(const QString &name, const QByteArray &content)
    {
        // A test may put files before its first Create, when the folder does not exist yet.
        ASSERT_TRUE(QDir().mkpath(m_folder));
        QFile file(m_folder + name);
        // Truncate drops the earlier content, so one name can be put repeatedly and a short text
        // leaves no rest of a longer one behind.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    // An entry file in QSettings' layout, as every run writes them.
    void PutImageEntry(int n, const QString &photo, bool project = false, const QString &projectPath = QString())
    {
        // Leaves out date, time, size and camera data, and does not touch index.ini, so the
        // history must find the highest number from the files. The thumbnail is three bytes of
        // text, enough where just its existence counts.
        QByteArray text = "[General]\nIsProject=" + QByteArray(project ? "true" : "false") + "\n";
        if (project)
            text += "ProjectPath=" + projectPath.toUtf8() + "\n";
        // The path goes in without quotes or escapes, which does for the plain names used here; a
        // path with a comma needs quotes.
        text += "ProductFamily=11\nNumberOfDay=2461393\nImages=1\nImagePath_00000=" + photo.toUtf8() + "\n";
        Put(Name("hist_%1.ini", n), text);
        Put(Name("image_%1.png", n), "png");
    }

    // Follows links and accepts folders: a link whose target is gone counts as missing, and a
    // folder with an entry's name counts as there.
    bool Exists(const QString &name) const { return QFileInfo::exists(m_folder + name); }

    // Removes the folder with its content when the fixture is destroyed, so tests need not delete
    // what they wrote.
    QTemporaryDir m_dir;
    QString m_folder;
    QString m_images;
};

// --- the edge cases of the history, one row each ------------------------------

TEST_F(HistoryTest, FirstEntryCreatesFolderIndexEntryAndThumbnail)
{
    CHistory history(m_folder);
    // The history folder does not exist yet. That must read as 0 and not fail, because the first
    // entry gets the number after it.
    EXPECT_EQ(history.GetIndex(), 0);
    EXPECT_EQ(Create(history, ImageEntry({Photo("a.jpg")})), 1);
    EXPECT_TRUE(Exists("index.ini"));
    // StoredIndex gives the number kept in index.ini, whereas GetIndex can override it from the
    // entry files. Asking for the stored one shows that CreateEntry wrote it.
    EXPECT_EQ(history.StoredIndex(), 1);
    EXPECT_TRUE(Exists("hist_000000001.ini"));
    EXPECT_TRUE(Exists("image_000000001.png"));
    const QString entry = history.EntryPath(1);
    // From here on the values are read through the entry's path, so they come from the INI file
    // and not from the SEntry that was handed in.
    EXPECT_TRUE(history.IsEntryValid(entry));
    EXPECT_EQ(CHistory::EntryFilePaths(entry), QStringList{m_images + "a.jpg"});
    EXPECT_EQ(CHistory::EntryImages(entry), 1);
    EXPECT_EQ(CHistory::EntryWidth(entry), 6000);
    EXPECT_EQ(CHistory::EntryHeight(entry), 4000);
    EXPECT_EQ(CHistory::EntryCameraData(entry), QStringLiteral("Unknown"));
    EXPECT_EQ(CHistory::EntryJulianDay(entry), 2461393);
    EXPECT_EQ(CHistory::EntryTimeDate(entry), QStringLiteral("Freitag, 18. Dezember 2026, 02:00:00 UTC"));
    EXPECT_FALSE(CHistory::EntryIsProject(entry));
}

// The rule compares kind as well as content: a new image entry removes an older image entry of the
// same image, while a project entry of that image leaves it alone. Each row creates an image entry
// first and then the one the row describes.
TEST_F(HistoryTest, DuplicateRule)
{
    struct SCase
    {
        const char *name;
        bool secondIsProject;
        bool sameImages;
        // True when creating the second entry must remove the first.
        bool firstGoes;
    };
    const SCase cases[] = {
        {"the same image loaded twice", false, true, true},
        {"a project entry and an image entry of one image", true, true, false},
        {"two different images", false, false, false},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        CHistory history(m_folder);
        // The rows share one folder. Without this the second row would find the entries of the
        // first, and the numbers 1 and 2 would not come out.
        history.ClearAll();
        const QString project = Photo("p.acutixProject");
        EXPECT_EQ(Create(history, ImageEntry({Photo("a.jpg")})), 1);
        const QStringList second = {Photo(c.sameImages ? "a.jpg" : "b.jpg")};
        EXPECT_EQ(Create(history, c.secondIsProject ? ProjectEntry(project, second) : ImageEntry(second)), 2);
        EXPECT_EQ(Exists("hist_000000001.ini"), !c.firstGoes);
        // The duplicate's thumbnail goes with it.
        EXPECT_EQ(Exists("image_000000001.png"), !c.firstGoes);
        EXPECT_TRUE(Exists("hist_000000002.ini"));
        EXPECT_TRUE(Exists("image_000000002.png"));
    }
}

// For project entries the project path decides, not the images. Entries 1 and 3 name one project,
// so 1 goes although 2 lies between them; entry 2 has the same two images but another project and
// stays.
TEST_F(HistoryTest, SameProjectSavedTwiceKeepsOnlyTheNewest)
{
    CHistory history(m_folder);
    const QString project = Photo("p.acutixProject");
    const QStringList images = {Photo("a.jpg"), Photo("b.jpg")};
    Create(history, ProjectEntry(project, images));
    Create(history, ProjectEntry(Photo("other.acutixProject"), images));
    Create(history, ProjectEntry(project, images));
    EXPECT_FALSE(Exists("hist_000000001.ini"));
    EXPECT_TRUE(Exists("hist_000000002.ini"));
    EXPECT_TRUE(Exists("hist_000000003.ini"));
    QStringList projects, pictures;
    history.CreateLists(&projects, &pictures, true, true);
    // The list holds the paths of the entry files in ascending number.
    EXPECT_EQ(projects, (QStringList{history.EntryPath(2), history.EntryPath(3)}));
    EXPECT_TRUE(pictures.isEmpty());
}

// Each kind has its own limit. Five entries of the other kind take numbers 1 to 5, a full list
// follows from 6, and Create adds one too many. With a limit of 100 the list is 6 to 105, the new
// entry is 106 and entry 6 goes, although 1 to 5 are older.
TEST_F(HistoryTest, PruningKeepsTheNewestOfEachKind)
{
    struct SCase
    {
        const char *name;
        bool project;
        int limit;
    };
    const SCase cases[] = {
        {"101 project entries", true, CHistory::kProjectLimit},
        {"251 image entries", false, CHistory::kImageLimit},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        CHistory history(m_folder);
        history.ClearAll();
        // The project entries put below share this one project and still stand side by side, as
        // the size check at the end shows: Create weighs the new entry against the older ones, not
        // the older ones against each other.
        const QString project = Photo("p.acutixProject");
        // Entries of the other kind, older than all: never touched.
        for (int n = 1; n <= 5; ++n)
            PutImageEntry(n, Photo(QStringLiteral("other%1.jpg").arg(n)), !c.project, project);
        for (int i = 0; i < c.limit; ++i)
            PutImageEntry(6 + i, Photo(QStringLiteral("kind%1.jpg").arg(i)), c.project, project);
        // The new entry names a photo and, in the project row, a project that no other entry has.
        // A repeated one could remove entries by the duplicate rule, and the counts would no
        // longer show the limit at work.
        const QStringList next = {Photo("new.jpg")};
        const int n = Create(history, c.project ? ProjectEntry(Photo("new.acutixProject"), next) : ImageEntry(next));
        EXPECT_EQ(n, 6 + c.limit);
        // The oldest entry of this kind goes, INI and thumbnail.
        EXPECT_FALSE(Exists("hist_000000006.ini"));
        EXPECT_FALSE(Exists("image_000000006.png"));
        EXPECT_TRUE(Exists("hist_000000007.ini"));
        for (int other = 1; other <= 5; ++other)
            EXPECT_TRUE(Exists(Name("hist_%1.ini", other)));
        QStringList projects, images;
        history.CreateLists(&projects, &images, true, true);
        // One more entry of this kind than the limit existed, so exactly one is gone, and the
        // other list still has its five.
        EXPECT_EQ((c.project ? projects : images).size(), c.limit);
        EXPECT_EQ((c.project ? images : projects).size(), 5);
    }
}

// The counterpart of the pruning test: one entry less than the limit is put and one is created,
// which makes exactly the limit, so entry 1 must stay. They share a photo but differ in their
// project, so none is a duplicate.
TEST_F(HistoryTest, AtTheLimitNothingIsPruned)
{
    CHistory history(m_folder);
    for (int n = 1; n < CHistory::kProjectLimit; ++n)
        PutImageEntry(n, Photo("a.jpg"), true, Photo(QStringLiteral("p%1.acutixProject").arg(n)));
    Create(history, ProjectEntry(Photo("last.acutixProject"), {Photo("a.jpg")}));
    QStringList projects;
    // A null list is accepted even while its kind is asked for.
    history.CreateLists(&projects, nullptr, true, true);
    EXPECT_EQ(projects.size(), CHistory::kProjectLimit);
    EXPECT_TRUE(Exists("hist_000000001.ini"));
}

TEST_F(HistoryTest, MovedImageMakesAnEntryInvalidButNotPruned)
{
    CHistory history(m_folder);
    const QString moved = Photo("moved.jpg");
    Create(history, ImageEntry({moved}));
    // Validity looks at the photo at the time of the question, so removing the photo is enough to
    // make entry 1 invalid; the entry file is not changed.
    ASSERT_TRUE(QFile::remove(moved));
    // Creating an entry is an occasion to prune, so finding hist_000000001.ini further down means
    // that it was spared.
    Create(history, ImageEntry({Photo("b.jpg")}));
    EXPECT_FALSE(history.IsEntryValid(1));
    QStringList images;
    history.CreateLists(nullptr, &images, true, true);
    EXPECT_EQ(images, QStringList{history.EntryPath(2)});
    // Not counted and never pruned while it might come back (the photo on a
    // drive that is not plugged in).
    EXPECT_TRUE(Exists("hist_000000001.ini"));
    Photo("moved.jpg");
    EXPECT_TRUE(history.IsEntryValid(1));
}

// With a limit of 250, entry 1 is invalid, 2 to 251 are valid, 252 is invalid and the new one is
// 253. That is one valid entry too many, so 2 goes and 3 is the oldest kept. Entry 1 is older than
// 3 and goes too; 252 is newer and stays.
TEST_F(HistoryTest, InvalidEntriesOlderThanAFullListGo)
{
    CHistory history(m_folder);
    // Entry 1 names a photo that is gone; then a full list of valid entries.
    PutImageEntry(1, m_images + "gone.jpg");
    for (int i = 0; i < CHistory::kImageLimit; ++i)
        PutImageEntry(2 + i, Photo(QStringLiteral("i%1.jpg").arg(i)));
    // A later invalid entry stays: it is newer than the oldest one kept.
    PutImageEntry(2 + CHistory::kImageLimit, m_images + "gone2.jpg");
    Create(history, ImageEntry({Photo("new.jpg")}));
    EXPECT_FALSE(Exists("hist_000000001.ini"));
    EXPECT_FALSE(Exists("image_000000001.png"));
    EXPECT_TRUE(Exists(Name("hist_%1.ini", 2 + CHistory::kImageLimit)));
}

// An image entry needs IsProject, the right ProductFamily, Images, and for each image counted a
// path to an existing file. A count of 0 or below leaves no path to look for and passes. A project
// entry is judged by its project file instead and passes without an Images key.
TEST_F(HistoryTest, ValidityTest)
{
    struct SCase
    {
        const char *name;
        // The last row passes its length, 10, because it contains NUL bytes, at which a plain
        // string would end.
        QByteArray content;
        bool valid;
    };
    CHistory history(m_folder);
    const QByteArray photo = Photo("a.jpg").toUtf8();
    const QByteArray project = Photo("p.acutixProject").toUtf8();
    const SCase cases[] = {
        {"image entry", "[General]\nIsProject=false\nProductFamily=11\nImages=1\nImagePath_00000=" + photo + "\n", true},
        {"Images 0", "[General]\nIsProject=false\nProductFamily=11\nImages=0\n", true},
        {"Images negative", "[General]\nIsProject=false\nProductFamily=11\nImages=-3\n", true},
        {"no IsProject", "[General]\nProductFamily=11\nImages=0\n", false},
        {"ProductFamily 12", "[General]\nIsProject=false\nProductFamily=12\nImages=0\n", false},
        {"no ProductFamily", "[General]\nIsProject=false\nImages=0\n", false},
        {"no Images", "[General]\nIsProject=false\nProductFamily=11\n", false},
        {"an image key missing", "[General]\nIsProject=false\nProductFamily=11\nImages=2\nImagePath_00000=" + photo + "\n",
         false},
        {"a huge count", "[General]\nIsProject=false\nProductFamily=11\nImages=2000000000\nImagePath_00000=" + photo + "\n",
         false},
        {"project entry", "[General]\nIsProject=true\nProductFamily=11\nProjectPath=" + project + "\n", true},
        {"project gone", "[General]\nIsProject=true\nProductFamily=11\nProjectPath=/nonexistent/x.acutixProject\n",
         false},
        {"project path a folder", "[General]\nIsProject=true\nProductFamily=11\nProjectPath=" + m_images.toUtf8() + "\n",
         false},
        {"project without path", "[General]\nIsProject=true\nProductFamily=11\n", false},
        {"empty file", "", false},
        {"not an INI file", QByteArray("\x89PNG\r\n\x1a\n\0\0", 10), false},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The same file is rewritten for each row while one CHistory lives on, so IsEntryValid
        // must read it anew; an answer remembered by number would fail here.
        Put(QStringLiteral("hist_000000001.ini"), c.content);
        EXPECT_EQ(history.IsEntryValid(1), c.valid);
    }
    EXPECT_FALSE(history.IsEntryValid(2)); // no file
}

TEST_F(HistoryTest, GettersOfAnEntryWithoutKeys)
{
    CHistory history(m_folder);
    Put(QStringLiteral("hist_000000001.ini"), "[General]\nIsProject=false\n");
    const QString entry = history.EntryPath(1);
    EXPECT_EQ(CHistory::EntryProjectPath(entry), QString());
    EXPECT_EQ(CHistory::EntryImages(entry), 1);
    // The path list is empty although the count reads 1, so code that walks the images must go by
    // the size of the list and not by EntryImages.
    EXPECT_EQ(CHistory::EntryFilePaths(entry), QStringList());
    EXPECT_EQ(CHistory::EntryWidth(entry), -1);
    EXPECT_EQ(CHistory::EntryHeight(entry), -1);
    EXPECT_EQ(CHistory::EntryCameraData(entry), QString());
    // Without a day the entry passes every age filter of the browser.
    EXPECT_EQ(CHistory::EntryJulianDay(entry), 134217727);
    // The separator stands between date and time even when both are empty.
    EXPECT_EQ(CHistory::EntryTimeDate(entry), QStringLiteral(", "));
    // A missing file reads the same way.
    EXPECT_EQ(CHistory::EntryImages(history.EntryPath(99)), 1);
}

// Images sets the length of the list and each key fills its own place: with ImagePath_00001
// missing, index 1 is an empty text. Leaving the gap out would move "/c, d.jpg" from index 2 to 1.
// Its quotes keep the comma inside one path; without them the INI format of QSettings reads a
// list.
TEST_F(HistoryTest, FilePathsGiveEmptyTextsForMissingKeys)
{
    CHistory history(m_folder);
    Put(QStringLiteral("hist_000000001.ini"),
        "[General]\nIsProject=false\nImages=3\nImagePath_00000=/a.jpg\nImagePath_00002=\"/c, d.jpg\"\n");
    EXPECT_EQ(CHistory::EntryFilePaths(history.EntryPath(1)),
              (QStringList{QStringLiteral("/a.jpg"), QString(), QStringLiteral("/c, d.jpg")}));
}

TEST_F(HistoryTest, ClearingStartsTheNumbersAgain)
{
    CHistory history(m_folder);
    Create(history, ImageEntry({Photo("a.jpg")}));
    Create(history, ImageEntry({Photo("b.jpg")}));
    // Removes the files and keeps the folder. With neither index nor entries left the index reads
    // 0, and the next entry is number 1 again.
    history.ClearAll();
    EXPECT_TRUE(QFileInfo(m_folder).isDir());
    EXPECT_TRUE(QDir(m_folder).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(history.GetIndex(), 0);
    EXPECT_EQ(Create(history, ImageEntry({Photo("c.jpg")})), 1);
}

TEST_F(HistoryTest, EntryWithoutDocumentHasNoImageKeys)
{
    CHistory history(m_folder);
    // hasDocument is not set here, so the default of SEntry decides that no image keys are
    // written.
    CHistory::SEntry entry;
    entry.isProject = false;
    bool thumbnailAsked = false;
    EXPECT_EQ(history.CreateEntry(entry, [&](const QString &) { thumbnailAsked = true; }), 1);
    EXPECT_TRUE(thumbnailAsked); // the window decides; it writes none without a document
    const QString path = history.EntryPath(1);
    // "Images" is absent: invalid, and its getter reads 1.
    EXPECT_FALSE(history.IsEntryValid(path));
    EXPECT_EQ(CHistory::EntryImages(path), 1);
    EXPECT_EQ(CHistory::EntryWidth(path), -1);
}

// The size keeps the proportions, aims at 50,000 pixels and cuts both sides to whole numbers: for
// 6000 x 4000, sqrt(50000 * 1.5) = 273.86 and sqrt(50000 / 1.5) = 182.57 give 273 x 182. A side of
// zero or less gives 0 x 0.
TEST(HistoryThumbnail, SizeKeepsAboutFiftyThousandPixels)
{
    struct SCase
    {
        int width, height, thumbWidth, thumbHeight;
    };
    const SCase cases[] = {
        {6000, 4000, 273, 182},
        {1920, 1080, 298, 167},
        {100, 100, 223, 223}, // a small result is enlarged
        {0, 100, 0, 0},
        {100, -1, 0, 0},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // No row expects -1, so the rows that expect 0 x 0 also prove that both outputs are
        // written.
        int w = -1, h = -1;
        CHistory::ThumbnailSize(c.width, c.height, w, h);
        EXPECT_EQ(w, c.thumbWidth);
        EXPECT_EQ(h, c.thumbHeight);
    }
}

// --- damaged and hostile history folders --------------------------------------

TEST_F(HistoryTest, BadIndexReadsAsTheHighestEntry)
{
    struct SCase
    {
        const char *name;
        // The last row passes its length, 6, because its first byte is NUL.
        QByteArray index;
    };
    const SCase cases[] = {
        {"far beyond the entries", "[General]\nIndex=2000000000\n"},
        {"the largest number", "[General]\nIndex=2147483647\n"},
        {"below the newest entry", "[General]\nIndex=1\n"},
        {"negative", "[General]\nIndex=-5\n"},
        {"not a number", "[General]\nIndex=zwölf\n"},
        {"missing key", "[General]\nOther=3\n"},
        {"a variant", "[General]\nIndex=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x12QVariantList)\n"},
        {"binary garbage", QByteArray("\0\xff\xfe=\n[", 6)},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        CHistory history(m_folder);
        history.ClearAll();
        // Entries 3 and 7 leave a gap, and index.ini is put last with content that does not fit
        // them. The highest entry file wins: the index reads 7 and the next entry is 8. Trusting
        // the stored 1 would lead to 2, and counting up from 2147483647 would overflow an int.
        PutImageEntry(3, Photo("a.jpg"));
        PutImageEntry(7, Photo("b.jpg"));
        Put(QStringLiteral("index.ini"), c.index);
        EXPECT_EQ(history.GetIndex(), 7);
        // The next entry neither overwrites an older one nor counts on from
        // a number the folder never reached.
        EXPECT_EQ(Create(history, ImageEntry({Photo("c.jpg")})), 8);
        // Create replaces the bad index with the number it gave out.
        EXPECT_EQ(history.StoredIndex(), 8);
        EXPECT_EQ(CHistory::EntryFilePaths(history.EntryPath(3)), QStringList{m_images + "a.jpg"});
    }
}

// Each of these files must give default values or a short list, and none may be listed or deleted.
// They still take up the numbers 1 to 4, so the next entry is 5.
TEST_F(HistoryTest, HostileEntriesAreReadSafely)
{
    CHistory history(m_folder);
    // QSettings would decode this nesting without limit and run out of stack.
    QByteArray nested = "[General]\nIsProject=false\nProductFamily=11\nImages=@Variant(";
    for (int i = 0; i < 20000; ++i)
        nested += "\\0\\0\\0\\t\\0\\0\\0\\x1";
    // These two keys hold values of a kind their getters do not take, so CameraData must read as
    // empty and Width as -1.
    nested += ")\nCameraData=@Variant(\\0\\0\\0\\x7f)\nWidth=@Rect(1 2 3 4)\n";
    Put(QStringLiteral("hist_000000001.ini"), nested);
    // A count that would make a list of two billion paths.
    Put(QStringLiteral("hist_000000002.ini"),
        "[General]\nIsProject=false\nProductFamily=11\nImages=2000000000\nImagePath_00000=/a.jpg\n");
    // Larger than any entry file may be.
    Put(QStringLiteral("hist_000000003.ini"), QByteArray(2 * 1024 * 1024, 'x'));
    // Missing keys only.
    Put(QStringLiteral("hist_000000004.ini"), "[General]\n");

    EXPECT_FALSE(history.IsEntryValid(1));
    // A value that cannot be read counts like a missing key, hence the 1.
    EXPECT_EQ(CHistory::EntryImages(history.EntryPath(1)), 1);
    EXPECT_EQ(CHistory::EntryCameraData(history.EntryPath(1)), QString());
    EXPECT_EQ(CHistory::EntryWidth(history.EntryPath(1)), -1);
    // The bound matters here, not an exact length: the list must not grow to the size that the
    // count asks for, while the one path present is still found at index 0.
    EXPECT_LE(CHistory::EntryFilePaths(history.EntryPath(2)).size(), 10);
    EXPECT_EQ(CHistory::EntryFilePaths(history.EntryPath(2)).value(0), QStringLiteral("/a.jpg"));
    EXPECT_FALSE(history.IsEntryValid(3));
    EXPECT_FALSE(history.IsEntryValid(4));

    QStringList projects, images;
    history.CreateLists(&projects, &images, true, true);
    EXPECT_TRUE(projects.isEmpty());
    EXPECT_TRUE(images.isEmpty());
    // A new entry goes on after them and removes none of them.
    EXPECT_EQ(Create(history, ImageEntry({Photo("a.jpg")})), 5);
    for (int n = 1; n <= 4; ++n)
        EXPECT_TRUE(Exists(Name("hist_%1.ini", n)));
}

// Deleting goes by the exact name and by type. Some names below come close to those of the
// history, with too few digits, a further suffix, another extension or capital letters;
// hist_000000005.ini has a fitting name but is a folder.
TEST_F(HistoryTest, ForeignFilesAreNeverDeleted)
{
    CHistory history(m_folder);
    const QStringList foreign = {
        QStringLiteral("notes.txt"),           QStringLiteral("hist_abc.ini"),
        QStringLiteral("hist_1.ini"),          QStringLiteral("hist_000000001.ini.bak"),
        QStringLiteral("image_holiday.png"),   QStringLiteral("image_000000001.jpg"),
        QStringLiteral("Index.INI"),           QStringLiteral(".hidden"),
    };
    for (const QString &name : foreign)
        Put(name, "mine");
    ASSERT_TRUE(QDir(m_folder).mkdir(QStringLiteral("hist_000000005.ini")));
    // The link's target lies beside the history folder, where just a deletion that follows the
    // link could reach it.
    const QString outside = m_dir.filePath(QStringLiteral("outside.png"));
    {
        QFile file(outside);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("precious");
    }
    // A link under a thumbnail's name: removing it must leave its target.
    ASSERT_TRUE(QFile::link(outside, m_folder + QStringLiteral("image_000000002.png")));

    // The two entries get the numbers 1 and 2 if the folder named as number 5 does not count. The
    // second then finds the link under its thumbnail's name.
    Create(history, ImageEntry({Photo("a.jpg")}));
    Create(history, ImageEntry({Photo("a.jpg")})); // entry 1 goes as a duplicate
    EXPECT_FALSE(Exists("hist_000000001.ini"));
    // Together with the duplicate rule above, the checks below now cover three ways of deleting.
    history.CleanupEntries();
    history.ClearAll();

    for (const QString &name : foreign)
        EXPECT_TRUE(Exists(name)) << name.toStdString();
    EXPECT_TRUE(QFileInfo(m_folder + QStringLiteral("hist_000000005.ini")).isDir());
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_FALSE(Exists("index.ini"));
    EXPECT_FALSE(Exists("hist_000000002.ini"));
}

// A name that is no entry's gives 0. Nine digits, or ten without a leading zero, are accepted, so
// a number has one name: "hist_0000000001.ini" gives 0 although its digits say 1. 2147483647 is
// the largest int; one more gives 0 instead of wrapping round.
TEST_F(HistoryTest, EntryNumbersFromFileNames)
{
    struct SCase
    {
        const char *name;
        int number;
    };
    const SCase cases[] = {
        {"hist_000000001.ini", 1},         {"hist_999999999.ini", 999999999}, {"hist_1000000000.ini", 1000000000},
        {"hist_2147483647.ini", 2147483647}, {"hist_2147483648.ini", 0},       {"hist_0000000001.ini", 0},
        {"hist_000000000.ini", 0},         {"hist_00000001.ini", 0},          {"hist_00000000a.ini", 0},
        {"hist_000000001.ini.part", 0},    {"xhist_000000001.ini", 0},        {"hist_-00000001.ini", 0},
    };
    for (const SCase &c : cases)
        EXPECT_EQ(CHistory::EntryNumber(QString::fromLatin1(c.name)), c.number) << c.name;
}

// An entry with the largest number (a hostile or damaged folder) must not
// stop the history for good: above it no number is left, so the lowest free
// one is taken.
TEST_F(HistoryTest, AfterTheLargestNumberTheLowestFreeOneIsTaken)
{
    CHistory history(m_folder);
    // Counting up from this entry would overflow, so the gap above entry 1 is filled: the new
    // entries get 2 and then 3. By number they rank below this entry although they are newer.
    PutImageEntry(2147483647, Photo("a.jpg"));
    PutImageEntry(1, Photo("b.jpg"));
    EXPECT_EQ(Create(history, ImageEntry({Photo("c.jpg")})), 2);
    EXPECT_EQ(Create(history, ImageEntry({Photo("d.jpg")})), 3);
    // The four are 1, 2, 3 and 2147483647, so neither Create overwrote or removed one.
    EXPECT_EQ(QDir(m_folder).entryList({QStringLiteral("hist_*.ini")}, QDir::Files).size(), 4);
    EXPECT_TRUE(Exists("hist_2147483647.ini"));
}

// Invalid entries are kept while they could come back among those kept; with
// no valid entry at all (a drive unplugged, or a folder of damaged files)
// that still bounds them: an invalid entry goes once a full list of entries
// of its kind, valid or not, is newer.
TEST_F(HistoryTest, InvalidEntriesAreBoundedAlsoWithoutValidOnes)
{
    CHistory history(m_folder);
    // Far more than the image limit. With a limit of 250 the cleanup keeps 2751 to 3000 and
    // removes 1 to 2750. The ten project entries above them are of the other kind: they stay and
    // take no place among the images.
    const int invalid = 3000;
    for (int n = 1; n <= invalid; ++n)
        PutImageEntry(n, m_images + QStringLiteral("gone%1.jpg").arg(n));
    for (int n = invalid + 1; n <= invalid + 10; ++n)
        PutImageEntry(n, m_images + QStringLiteral("gone%1.jpg").arg(n), true, m_images + "gone.acutixProject");
    history.CleanupEntries();
    const std::vector<int> numbers = history.EntryNumbers();
    ASSERT_EQ(numbers.size(), size_t(CHistory::kImageLimit + 10));
    // The numbers come in ascending order, so the first is the oldest entry left.
    EXPECT_EQ(numbers.front(), invalid - CHistory::kImageLimit + 1);
    EXPECT_FALSE(Exists(Name("image_%1.png", invalid - CHistory::kImageLimit)));
    EXPECT_TRUE(Exists(Name("hist_%1.ini", invalid + 1)));
}

TEST_F(HistoryTest, ListingReportsProgress)
{
    CHistory history(m_folder);
    // 130 entries give three reports, each the share done so far. The first comes after 64
    // entries, 64 / 130 or about 0.49, and the last is 1; with the same step the middle one falls
    // on 128.
    for (int n = 1; n <= 130; ++n)
        PutImageEntry(n, Photo("a.jpg"));
    std::vector<float> reports;
    QStringList images;
    history.CreateLists(nullptr, &images, true, true, [&](float done) { reports.push_back(done); });
    EXPECT_EQ(images.size(), 130);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_FLOAT_EQ(reports[0], 64.0f / 130.0f);
    EXPECT_FLOAT_EQ(reports[2], 1.0f);
    // Lists are filled by kind only when wanted.
    QStringList none;
    // The third argument asks for projects, the fourth for images. Images are not wanted here, so
    // their list stays empty although 130 image entries exist.
    history.CreateLists(nullptr, &none, true, false);
    EXPECT_TRUE(none.isEmpty());
}

// --- what the history browser reads: an entry's facts and its thumbnail -----

TEST_F(HistoryTest, FactsOfAnEntryAreWhatTheGettersGive)
{
    CHistory history(m_folder);
    const QByteArray files[] = {
        "[General]\nIsProject=true\nProjectPath=/p/a.acutixProject\nDate=Freitag\nTime=02:00\nNumberOfDay=2461393\n"
        "ProductFamily=11\nImagePath_00000=/a.jpg\nImagePath_00001=/b.jpg\nImages=2\nCameraData=Canon\n"
        "Width=6000\nHeight=4000\n",
        // No keys at all, and a damaged count with one path.
        "[General]\n",
        "[General]\nImages=2000000000\nImagePath_00000=/a.jpg\nWidth=x\nNumberOfDay=-2147483648\n",
    };
    int n = 0;
    for (const QByteArray &content : files) {
        // The ++n inside SCOPED_TRACE moves on to the next entry number, which Put and EntryPath
        // below use. Whoever drops the trace must keep the increment.
        SCOPED_TRACE(++n);
        Put(Name("hist_%1.ini", n), content);
        const QString entry = history.EntryPath(n);
        const CHistory::SEntryFacts facts = CHistory::ReadEntryFacts(entry);
        EXPECT_EQ(facts.projectPath, CHistory::EntryProjectPath(entry));
        EXPECT_EQ(facts.images, CHistory::EntryImages(entry));
        EXPECT_EQ(facts.filePaths, CHistory::EntryFilePaths(entry));
        EXPECT_EQ(facts.width, CHistory::EntryWidth(entry));
        EXPECT_EQ(facts.height, CHistory::EntryHeight(entry));
        EXPECT_EQ(facts.cameraData, CHistory::EntryCameraData(entry));
        EXPECT_EQ(facts.julianDay, CHistory::EntryJulianDay(entry));
        EXPECT_EQ(facts.timeDate, CHistory::EntryTimeDate(entry));
    }
    // The loop proves that both ways of reading agree; these fixed values prove that what they
    // agree on is right, for a full entry and for one without keys.
    const CHistory::SEntryFacts full = CHistory::ReadEntryFacts(history.EntryPath(1));
    EXPECT_EQ(full.filePaths, (QStringList{QStringLiteral("/a.jpg"), QStringLiteral("/b.jpg")}));
    EXPECT_EQ(full.timeDate, QStringLiteral("Freitag, 02:00"));
    const CHistory::SEntryFacts none = CHistory::ReadEntryFacts(history.EntryPath(2));
    EXPECT_EQ(none.images, 1);
    EXPECT_EQ(none.julianDay, CHistory::kNoJulianDay);
    EXPECT_EQ(none.width, -1);
}

// Works on the text of the path alone, so the files named here need not exist.
TEST(HistoryThumbnail, PathOfAnEntry)
{
    EXPECT_EQ(CHistory::ThumbnailPathOf(QStringLiteral("/h/History/hist_000000042.ini")),
              QStringLiteral("/h/History/image_000000042.png"));
    // Only the file name is changed, never the folders.
    EXPECT_EQ(CHistory::ThumbnailPathOf(QStringLiteral("/hist.ini/hist_000000001.ini")),
              QStringLiteral("/hist.ini/image_000000001.png"));
}

// FreeImage keeps its rows from the bottom up and QImage from the top down, so copying them in the
// same order would put the white corner at the bottom left.
TEST(HistoryThumbnail, ReadAsAnOpaquePictureTheRightWayUp)
{
    CFixtureFolder folder;
    const QString path = folder.Path(QStringLiteral("image_000000001.png"));
    ASSERT_TRUE(WritePicture(path, FIF_PNG, FIT_BITMAP, 273, 182));
    const QImage picture = CHistory::LoadThumbnail(path);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(273, 182));
    EXPECT_EQ(picture.format(), QImage::Format_RGB32);
    // The white corner is at the top left; red grows to the right, green
    // downwards.
    EXPECT_EQ(picture.pixel(0, 0), qRgb(255, 255, 255));
    // Whole-number division: at (272, 10) red is 255 and green 2550 / 181 = 14; at (10, 181) red
    // is 2550 / 272 = 9 and green 255.
    EXPECT_EQ(picture.pixel(272, 10), qRgb(255, 255 * 10 / 181, 0));
    EXPECT_EQ(picture.pixel(10, 181), qRgb(255 * 10 / 272, 255, 0));

    // A 16-bit picture and one with alpha are read too, opaque.
    const QString deep = folder.Path(QStringLiteral("deep.png"));
    ASSERT_TRUE(WritePicture(deep, FIF_PNG, FIT_RGBA16, 30, 20));
    const QImage read = CHistory::LoadThumbnail(deep);
    ASSERT_EQ(read.size(), QSize(30, 20));
    EXPECT_EQ(qAlpha(read.pixel(5, 5)), 255);
}

// Whatever is wrong, be it too many pixels, a JPEG under a PNG name, text, a cut file, a folder, a
// missing file or an empty path, the result is a null image, so callers have one thing to test.
TEST(HistoryThumbnail, BadFilesGiveNoPicture)
{
    CFixtureFolder folder;
    const QString large = folder.Path(QStringLiteral("large.png"));
    ASSERT_TRUE(WritePicture(large, FIF_PNG, FIT_BITMAP, 400, 300)); // 120,000 pixels
    const QString jpeg = folder.Path(QStringLiteral("jpeg.png"));
    ASSERT_TRUE(WritePicture(jpeg, FIF_JPEG, FIT_BITMAP, 64, 48));
    const QString text = folder.Path(QStringLiteral("text.png"));
    ASSERT_TRUE(WriteBytes(text, "png"));
    const QString cut = folder.Path(QStringLiteral("cut.png"));
    ASSERT_TRUE(WritePicture(cut, FIF_PNG, FIT_BITMAP, 200, 150));
    QByteArray bytes = ReadBytes(cut);
    // With more than 200 bytes, the half that is left still holds the PNG signature and header
    // chunk, 33 bytes together, so the file fails for its missing data and not for its start.
    ASSERT_GT(bytes.size(), 200);
    ASSERT_TRUE(WriteBytes(cut, bytes.left(bytes.size() / 2)));
    const QString folderNamedPng = folder.Path(QStringLiteral("folder.png"));
    ASSERT_TRUE(QDir().mkpath(folderNamedPng));

    for (const QString &path : {large, jpeg, text, cut, folderNamedPng, folder.Path(QStringLiteral("missing.png")),
                                QString()}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(CHistory::LoadThumbnail(path).isNull());
    }
    // Just inside the limit still reads.
    const QString limit = folder.Path(QStringLiteral("limit.png"));
    // 400 x 250 makes 100,000 pixels, twice what ThumbnailSize aims at.
    ASSERT_TRUE(WritePicture(limit, FIF_PNG, FIT_BITMAP, 400, 250));
    EXPECT_EQ(CHistory::LoadThumbnail(limit).size(), QSize(400, 250));
}

} // namespace
