// The undo folders on disk: removal with renumbering through a trash name,
// refusals, links, disk use and the clean-up arithmetic.

#include "model/project/projectfile.h"
#include "model/project/undofolders.h"
#include "tests/model/modeltestsupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <climits>
#include <utility>

namespace {

// Runs the undo folder functions on real folders in a temporary user directory. Each folder holds
// a marker file with the number it was created under, so after a removal the markers show which
// content ended up under which number. A rename hook logs the moves in order and can refuse chosen
// ones, which brings out the rollback paths. The hook and the free-space probe are set through
// UndoFolders itself and stay in force until reset, so a test has to take them down again. The
// last test checks the clean-up arithmetic on plain numbers, without touching the disk.
QString Marker(const QString &folder)
{
    QFile file(folder + QStringLiteral("/marker"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// temp0 .. temp<count-1>, each with a marker naming its original number.
void MakeFolders(const QString &user, int count)
{
    for (int i = 0; i < count; ++i) {
        const QString folder = ProjectFile::UndoFolder(user, i);
        // A failed ASSERT leaves only this helper; the calling test goes on and fails at its own
        // checks.
        ASSERT_TRUE(QDir().mkpath(folder));
        WriteFileOrFail(folder + QStringLiteral("/marker"), QByteArray::number(i));
    }
}

// Lists the markers by current folder number. "-" stands for a number without a folder, while an
// empty string means the folder is there but its marker could not be read.
QStringList Markers(const QString &user, int upTo)
{
    QStringList markers;
    for (int i = 0; i < upTo; ++i)
        markers << (QFileInfo::exists(ProjectFile::UndoFolder(user, i)) ? Marker(ProjectFile::UndoFolder(user, i))
                                                                         : QStringLiteral("-"));
    return markers;
}

// Records every rename and refuses the ones refuse names.
class CRenames
{
public:
    explicit CRenames(std::function<bool(const QString &, const QString &)> refuse = nullptr)
    {
        // The hook keeps a pointer to this object, so the object must stay in place and alive
        // while Remove runs.
        UndoFolders::SetRenameSeam([this, refuse = std::move(refuse)](const QString &from, const QString &to) {
            const bool refused = refuse && refuse(from, to);
            // Refused attempts are logged as well, with a "!" at the end, as in "temp3>temp2!", so
            // the log shows the full order of attempts.
            log << QFileInfo(from).fileName() + QStringLiteral(">") + QFileInfo(to).fileName() +
                       (refused ? QStringLiteral("!") : QString());
            // True lets the real rename go ahead; the marker checks after a removal rely on that.
            return !refused;
        });
    }
    // Without this reset, a later rename would call into a destroyed object.
    ~CRenames() { UndoFolders::SetRenameSeam(nullptr); }
    QStringList log;
};

bool Named(const QString &path, const char *name)
{
    return QFileInfo(path).fileName() == QLatin1String(name);
}

} // namespace

TEST(UndoFoldersRemove, LaterFoldersMoveDownInAscendingOrder)
{
    struct SCase
    {
        int index;
        QStringList renames;
        QStringList markers;
    };
    // Removing 1 of 4 frees the name temp1 first, then 2 moves to 1 and 3 to 2. Ascending order
    // matters because each move needs the name that the move before it has just vacated. Removing
    // the last folder needs only the move aside.
    const SCase cases[] = {
        {1, {"temp1>temp1.trash", "temp2>temp1", "temp3>temp2"}, {"0", "2", "3", "-"}},
        {0, {"temp0>temp0.trash", "temp1>temp0", "temp2>temp1", "temp3>temp2"}, {"1", "2", "3", "-"}},
        {3, {"temp3>temp3.trash"}, {"0", "1", "2", "-"}},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.index);
        QTemporaryDir user;
        MakeFolders(user.path(), 4);
        CRenames renames;
        const UndoFolders::SRemoveResult result = UndoFolders::Remove(user.path(), c.index, 4);
        EXPECT_TRUE(result.removed);
        EXPECT_EQ(renames.log, c.renames);
        EXPECT_EQ(Markers(user.path(), 4), c.markers);
        // order lists the former numbers by new position: after removing 1 it is 0, 2, 3, so the
        // folder now numbered 1 was 2.
        std::vector<int> expected;
        for (int i = 0; i < 4; ++i) {
            if (i != c.index)
                expected.push_back(i);
        }
        EXPECT_EQ(result.order, expected);
        // The trash folder went too.
        EXPECT_EQ(QDir(user.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 3);
    }
}

TEST(UndoFoldersRemove, RefusalLeavesFoldersAsTheyWere)
{
    struct SCase
    {
        const char *from; // the rename that is refused
        const char *to;
        QStringList renames;
    };
    // The way back runs in reverse: the former 2 must leave temp1 before temp1.trash can take that
    // name again.
    const SCase cases[] = {
        // The move aside: nothing has happened yet.
        {"temp1", "temp1.trash", {"temp1>temp1.trash!"}},
        // A later folder: the ones moved go back, then the point itself.
        {"temp3", "temp2", {"temp1>temp1.trash", "temp2>temp1", "temp3>temp2!", "temp1>temp2", "temp1.trash>temp1"}},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.to);
        QTemporaryDir user;
        MakeFolders(user.path(), 4);
        // Both names must match, so in the second case the way back, temp1 to temp2, is not
        // refused along with temp3 to temp2.
        CRenames renames(
            [&c](const QString &from, const QString &to) { return Named(from, c.from) && Named(to, c.to); });
        const UndoFolders::SRemoveResult result = UndoFolders::Remove(user.path(), 1, 4);
        EXPECT_FALSE(result.removed);
        EXPECT_EQ(result.order, (std::vector<int>{0, 1, 2, 3}));
        EXPECT_EQ(renames.log, c.renames);
        // Reads one number past the four folders to show that nothing was left there.
        EXPECT_EQ(Markers(user.path(), 5), (QStringList{"0", "1", "2", "3", "-"}));
    }
}

TEST(UndoFoldersRemove, FailedRollbackKeepsOnlyTheFoldersInStep)
{
    // temp3 > temp2 refused, and moving temp1 back to temp2 refused too:
    // temp0 and temp1 (the former 2) are in step, temp2 is a gap.
    QTemporaryDir user;
    MakeFolders(user.path(), 4);
    // The second pair can only occur on the way back, as forward moves always go to a lower
    // number.
    CRenames renames([](const QString &from, const QString &to) {
        return (Named(from, "temp3") && Named(to, "temp2")) || (Named(from, "temp1") && Named(to, "temp2"));
    });
    const UndoFolders::SRemoveResult result = UndoFolders::Remove(user.path(), 1, 4);
    // The removal counts as done because the former 2 still occupies temp1, so the removed point
    // cannot return to its place.
    EXPECT_TRUE(result.removed);
    // The order ends before the gap: the former 3 is still on disk as temp3 but is no longer
    // listed.
    EXPECT_EQ(result.order, (std::vector<int>{0, 2}));
    EXPECT_EQ(Markers(user.path(), 4), (QStringList{"0", "2", "-", "3"}));
}

TEST(UndoFoldersRemove, IndexOutsideChangesNothing)
{
    QTemporaryDir user;
    MakeFolders(user.path(), 3);
    CRenames renames;
    // -1 and 3 lie just outside the valid 0 to 2; the two extremes would overflow if one were
    // subtracted or added before the range check.
    for (int index : {-1, 3, INT_MAX, INT_MIN}) {
        const UndoFolders::SRemoveResult result = UndoFolders::Remove(user.path(), index, 3);
        EXPECT_FALSE(result.removed);
        EXPECT_EQ(result.order, (std::vector<int>{0, 1, 2}));
    }
    // An empty log shows that the index was turned down before the first rename, not moved and
    // rolled back.
    EXPECT_TRUE(renames.log.isEmpty());
    EXPECT_EQ(Markers(user.path(), 3), (QStringList{"0", "1", "2"}));
}

TEST(UndoFoldersRemove, FolderLostEarlierDoesNotBlockTheOthers)
{
    QTemporaryDir user;
    MakeFolders(user.path(), 4);
    ASSERT_TRUE(QDir(ProjectFile::UndoFolder(user.path(), 2)).removeRecursively());
    CRenames renames;
    const UndoFolders::SRemoveResult result = UndoFolders::Remove(user.path(), 1, 4);
    EXPECT_TRUE(result.removed);
    // The lost folder keeps its entry, so the numbering stays in step: the gap moves down to 1 and
    // the former 3 becomes 2.
    EXPECT_EQ(result.order, (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(renames.log, (QStringList{"temp1>temp1.trash", "temp3>temp2"}));
    EXPECT_EQ(Markers(user.path(), 4), (QStringList{"0", "-", "3", "-"}));
}

TEST(UndoFoldersRemove, TrashLeftByAnInterruptedRemovalIsCleared)
{
    QTemporaryDir user;
    MakeFolders(user.path(), 2);
    // 5 is neither the index removed nor below the count of 2, so the clearing has to look beyond
    // the folders being renumbered.
    const QString leftover = ProjectFile::UndoFolder(user.path(), 5) + QStringLiteral(".trash");
    ASSERT_TRUE(QDir().mkpath(leftover + QStringLiteral("/sub")));
    // A name that merely looks alike is not the timeline's.
    const QString other = user.path() + QStringLiteral("/temp5.trashcan");
    ASSERT_TRUE(QDir().mkpath(other));
    // With temp5.trash taken, the next free name gets a number at the end: temp5.trash1.
    EXPECT_EQ(UndoFolders::TrashFolder(user.path(), 5), leftover + QStringLiteral("1"));
    EXPECT_TRUE(UndoFolders::Remove(user.path(), 0, 2).removed);
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_TRUE(QFileInfo::exists(other));
    EXPECT_EQ(Markers(user.path(), 2), (QStringList{"1", "-"}));
}

TEST(UndoFoldersLinks, LinkedFolderIsNeitherCountedNorFollowed)
{
    QTemporaryDir user;
    QTemporaryDir outside;
    MakeFolders(user.path(), 4);
    // Following either link would add at least these 1000 bytes to an expected total of 3.
    WriteFileOrFail(outside.path() + QStringLiteral("/precious"), QByteArray(1000, 'x'));
    WriteFileOrFail(outside.path() + QStringLiteral("/marker"), "outside");
    // temp3 is a link to a folder outside; temp2 holds a linked file.
    const QString temp3 = ProjectFile::UndoFolder(user.path(), 3);
    // The real folder has to go first, since a link cannot be created under a name already in use.
    ASSERT_TRUE(QDir(temp3).removeRecursively());
    ASSERT_TRUE(QFile::link(outside.path(), temp3));
    ASSERT_TRUE(QFile::link(outside.path() + QStringLiteral("/precious"),
                            ProjectFile::UndoFolder(user.path(), 2) + QStringLiteral("/linked")));

    // Only the markers of temp0 to temp2 (one byte each) count.
    EXPECT_EQ(UndoFolders::UsedBytes(user.path(), 3), 3);

    // The link moves down as a link ...
    EXPECT_TRUE(UndoFolders::Remove(user.path(), 1, 4).removed);
    const QString temp2 = ProjectFile::UndoFolder(user.path(), 2);
    EXPECT_TRUE(QFileInfo(temp2).isSymLink());
    EXPECT_EQ(Marker(ProjectFile::UndoFolder(user.path(), 1)), QStringLiteral("2"));
    // ... and goes as a link: what it points to stays.
    EXPECT_TRUE(UndoFolders::Remove(user.path(), 2, 3).removed);
    // exists() follows a link and is false for a dangling one, so the link itself is checked too.
    EXPECT_FALSE(QFileInfo(temp2).exists() || QFileInfo(temp2).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside.path() + QStringLiteral("/precious")));
    EXPECT_EQ(Marker(outside.path()), QStringLiteral("outside"));
    // QDir::System makes the listing include broken links; the two entries left are temp0 and
    // temp1.
    EXPECT_EQ(QDir(user.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(), 2);
}

TEST(UndoFoldersSpace, DiskUseCountsFromMinusOneByte)
{
    QTemporaryDir user;
    // A last index of -1 means no folders, so only the starting value of minus one byte remains.
    EXPECT_LT(UndoFolders::UsedGB(user.path(), -1), 0.0);
    MakeFolders(user.path(), 2);
    // Empty folders: nothing found, the result reads as unknown.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(QFile::remove(ProjectFile::UndoFolder(user.path(), i) + QStringLiteral("/marker")));
    EXPECT_LT(UndoFolders::UsedGB(user.path(), 1), 0.0);

    // 1.5 GB of sparse files, one in a sub-folder; a missing folder adds nothing.
    QFile big(ProjectFile::UndoFolder(user.path(), 0) + QStringLiteral("/undo.dat"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(qint64(1) << 30));
    big.close();
    ASSERT_TRUE(QDir().mkpath(ProjectFile::UndoFolder(user.path(), 1) + QStringLiteral("/sub")));
    QFile half(ProjectFile::UndoFolder(user.path(), 1) + QStringLiteral("/sub/undo.acutixProject"));
    ASSERT_TRUE(half.open(QIODevice::WriteOnly));
    ASSERT_TRUE(half.resize(qint64(1) << 29));
    half.close();
    // The second argument is the last index, not a count. Of 0 to 5 only two folders exist: 2^30 +
    // 2^29 bytes is 3 * 2^29.
    EXPECT_EQ(UndoFolders::UsedBytes(user.path(), 5), (qint64(3) << 29));
    // One byte is about 9.3e-10 GB, so a result lowered by the starting byte still falls within
    // the tolerance.
    EXPECT_NEAR(UndoFolders::UsedGB(user.path(), 5), 1.5, 1e-9);
    EXPECT_EQ(UndoFolders::UsedBytes(user.path(), 0), (qint64(1) << 30));
}

TEST(UndoFoldersSpace, FreeSpaceComesFromTheVolumeOrTheProbe)
{
    QTemporaryDir user;
    EXPECT_GT(UndoFolders::FreeGB(user.path()), 0.0);
    // -1 stands for unknown, which AutoDeleteAmount tells apart from a measured amount.
    EXPECT_EQ(UndoFolders::FreeGB(user.path() + QStringLiteral("/missing")), -1.0);
    UndoFolders::SetFreeSpaceProbe([](const QString &) { return 118.3; });
    EXPECT_EQ(UndoFolders::FreeGB(user.path()), 118.3);
    // A null probe brings back the volume's own figure, also for the tests that follow.
    UndoFolders::SetFreeSpaceProbe(nullptr);
    EXPECT_NE(UndoFolders::FreeGB(user.path()), 118.3);
}

TEST(UndoFoldersCleanUp, AmountByNumberAndBySpace)
{
    struct SCase
    {
        const char *name;
        double used;
        double freeGB;
        int lastIndex;
        int level;
        double minFree;
        // -1 means nothing to delete. 0 means space is short, but by less than one average point:
        // 0.3 GB missing at 0.5 GB each gives 0.6, cut to 0.
        int amount;
    };
    // Ten points share these two bytes, so 1999.5 GB missing would ask for about 10^13 points, far
    // above INT_MAX.
    const double tiny = 2.0 / 1073741824.0; // a few bytes of undo data
    // lastIndex is one less than the number of points: 5 means six, one above level 5. By space,
    // 1.2 GB missing at 0.5 GB each gives 2.4, cut to 2. Where use or free space is unknown the
    // result is -1, even with ten points against a level of 1.
    const SCase cases[] = {
        {"six points, level 5", 3.0, 100.0, 5, 5, 2.0, 1},
        {"five points, level 5", 3.0, 100.0, 4, 5, 2.0, -1},
        {"ten of 0.5 GB, 1 GB free, 2.2 wanted", 5.0 - 1e-9, 1.0, 9, 50, 2.2, 2},
        {"short by less than one point", 5.0, 1.9, 9, 50, 2.2, 0},
        {"one point, no space", 3.0, 0.01, 0, 1, 2.0, -1},
        {"no points", -1e-9, 0.01, -1, 1, 2.0, -1},
        {"use unknown", -1e-9, 0.5, 9, 1, 2.0, -1},
        {"free space unknown", 3.0, -1.0, 9, 1, 2.0, -1},
        {"no free space at all", 3.0, 0.0, 9, 1, 2.0, -1},
        {"the larger count wins", 5.0, 1.0, 9, 5, 2.2, 5},
        {"tiny folders: clamped, not overflowing", tiny, 0.5, 9, 134217727, 2000.0, INT_MAX},
        {"no limit", 3.0, 100.0, 49999, 134217727, 2.0, -1},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UndoFolders::AutoDeleteAmount(c.used, c.freeGB, c.lastIndex, c.level, c.minFree), c.amount);
        // An amount of 0 still counts as needing deletion; only -1 does not.
        EXPECT_EQ(UndoFolders::NeedsDeletion(c.used, c.freeGB, c.lastIndex, c.level, c.minFree), c.amount >= 0);
    }
}
