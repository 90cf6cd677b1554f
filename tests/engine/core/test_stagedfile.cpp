#include "engine/core/stagedfile.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

class StagedFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString Path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    static void Put(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    static QByteArray Bytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QStringList Entries() const
    {
        return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir m_dir;
};

// Permission bits of owner, group and others (QFile also reports the bits
// of the current user, which repeat the owner's here).
constexpr int kOwnerGroupOther = 0x7077;

const QByteArray kOld = "the good old content\n";
const QByteArray kNew = QByteArray("new content that is longer than the old one\n").repeated(7);

TEST_F(StagedFileTest, SaveReplacesTheFileAndKeepsItsPermissions)
{
    const QString path = Path("file.ini");
    Put(path, kOld);
    const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path, permissions));

    EXPECT_TRUE(StagedFile::Save(path, kNew));
    EXPECT_EQ(Bytes(path), kNew);
    EXPECT_EQ(QFile::permissions(path) & kOwnerGroupOther, permissions & kOwnerGroupOther);
    EXPECT_EQ(Entries(), QStringList{"file.ini"});

    // A new file is readable by everyone and writable by its owner.
    const QString fresh = Path("fresh.ini");
    EXPECT_TRUE(StagedFile::Save(fresh, kOld));
    const auto everyone =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    EXPECT_EQ(QFile::permissions(fresh) & kOwnerGroupOther, everyone & kOwnerGroupOther);
    // No folder, no file.
    EXPECT_FALSE(StagedFile::Save(Path("missing/file.ini"), kOld));
    EXPECT_EQ(Entries(), QStringList({"file.ini", "fresh.ini"}));
}

TEST_F(StagedFileTest, AFullDiskCutsTheWriteAndLeavesTheOldFile)
{
    const QString path = Path("file.ini");
    const qint64 size = kNew.size();
    const qint64 cases[] = {0, 1, size / 2, size - 1};
    for (const qint64 bytesFree : cases) {
        SCOPED_TRACE("bytes free " + std::to_string(bytesFree));
        Put(path, kOld);
        bool checked = false;
        {
            const auto full = CStagedFileFault::DiskFull(bytesFree);
            EXPECT_FALSE(StagedFile::Save(path, kNew, [&checked](const QString &) { return checked = true; }));
            EXPECT_EQ(full.BytesFree(), 0);
            // A staged file of its own is no way around it.
            EXPECT_TRUE(StagedFile::Write(Path("other.ini"), kNew).isEmpty());
        }
        EXPECT_FALSE(checked);
        EXPECT_EQ(Bytes(path), kOld);
        EXPECT_EQ(Entries(), QStringList{"file.ini"});
    }

    // Exactly enough room, and once the fault has ended, no limit.
    {
        const auto full = CStagedFileFault::DiskFull(size);
        EXPECT_TRUE(StagedFile::Save(path, kNew));
        EXPECT_EQ(full.BytesFree(), 0);
    }
    EXPECT_EQ(Bytes(path), kNew);
    EXPECT_TRUE(StagedFile::Save(path, kOld));
    EXPECT_EQ(Bytes(path), kOld);
}

TEST_F(StagedFileTest, FilesShareTheFreeBytesAndTheSuffixChoosesTheFiles)
{
    const QString settings = Path("a.ini");
    const QString buffer = Path("b.dat");
    Put(settings, kOld);
    Put(buffer, kOld);
    {
        const auto full = CStagedFileFault::DiskFull(kNew.size() + 10, QStringLiteral(".ini"));
        EXPECT_TRUE(StagedFile::Save(settings, kNew));
        EXPECT_EQ(full.BytesFree(), 10);
        EXPECT_TRUE(StagedFile::Save(buffer, kNew)); // not a ".ini": untouched
        EXPECT_FALSE(StagedFile::Save(settings, kOld + kOld));
        EXPECT_EQ(full.BytesFree(), 0);
    }
    EXPECT_EQ(Bytes(settings), kNew);
    EXPECT_EQ(Bytes(buffer), kNew);
}

TEST_F(StagedFileTest, FaultsNestAndEndInAnyOrder)
{
    const QString path = Path("file.ini");
    Put(path, kOld);
    {
        const auto outer = CStagedFileFault::DiskFull(0);
        {
            const auto inner = CStagedFileFault::DiskFull(kNew.size());
            EXPECT_TRUE(StagedFile::Save(path, kNew)); // the newest fault holds
        }
        EXPECT_FALSE(StagedFile::Save(path, kOld)); // the outer one again
    }
    EXPECT_TRUE(StagedFile::Save(path, kOld));

    // Ended out of order (a fault kept in a test fixture, say): the other
    // still holds, and nothing is left once both have gone.
    auto *first = new CStagedFileFault(CStagedFileFault::DiskFull(0));
    auto *second = new CStagedFileFault(CStagedFileFault::ChangeStaged([](const QString &) {}));
    delete first;
    EXPECT_TRUE(StagedFile::Save(path, kNew)); // only the change fault, which changes nothing
    delete second;
    EXPECT_TRUE(StagedFile::Save(path, kOld));
    EXPECT_EQ(Bytes(path), kOld);
}

TEST_F(StagedFileTest, AStagedFileChangedBeforeTheCommitIsCaughtByTheCheck)
{
    const QString path = Path("file.ini");
    Put(path, kOld);
    QString seen;
    const auto changed = CStagedFileFault::ChangeStaged([&seen](const QString &staged) {
        seen = staged;
        QFile file(staged);
        ASSERT_TRUE(file.resize(5));
    });
    const auto holdsNew = [](const QString &staged) { return Bytes(staged) == kNew; };

    EXPECT_FALSE(StagedFile::Save(path, kNew, holdsNew));
    EXPECT_TRUE(seen.startsWith(path + QLatin1Char('.')));
    EXPECT_TRUE(seen.endsWith(QLatin1String(".part")));
    EXPECT_EQ(Bytes(path), kOld);
    EXPECT_EQ(Entries(), QStringList{"file.ini"});

    // Without a check the changed file is what gets committed: the check is
    // the writer's only guard against it.
    EXPECT_TRUE(StagedFile::Save(path, kNew));
    EXPECT_EQ(Bytes(path), kNew.left(5));
}

// Sets a file's modification time back, as for a file a killed run left.
void Age(const QString &path, int seconds)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-seconds), QFileDevice::FileModificationTime));
}

// What killed writes left beside a target (the staged file, the settings
// writer's scratch file and its lock, the hidden copies of the result
// writer and of folder copies) goes with the next write of that target;
// files of other targets, the user's own files and a write that began after
// this run started (another run's, still going) stay.
TEST_F(StagedFileTest, TheNextWriteRemovesStaleStagingSiblingsOfItsTarget)
{
    const QString target = Path("preset.ini");
    const QStringList stale = {QStringLiteral("preset.ini.a1B2c3.part"), QStringLiteral("preset.ini.Zx9yW8.scratch"),
                               QStringLiteral("preset.ini.Zx9yW8.scratch.lock"),
                               QStringLiteral(".preset.ini.Q1w2E3.part")};
    const QStringList kept = {QStringLiteral("other.ini.a1B2c3.part"), QStringLiteral("preset.ini.backup"),
                              QStringLiteral("preset.ini.1.part"), QStringLiteral("preset.ini.toolong7.part"),
                              QStringLiteral("preset.ini.fresh1.part")};
    for (const QString &name : stale + kept) {
        Put(m_dir.filePath(name), "left");
        if (name != QLatin1String("preset.ini.fresh1.part"))
            Age(m_dir.filePath(name), 3600);
    }
    ASSERT_TRUE(StagedFile::Save(target, "new"));
    QStringList expected = kept;
    expected << QStringLiteral("preset.ini");
    expected.sort();
    EXPECT_EQ(Entries(), expected);

    // The start removes them in a whole folder at once (the per-user one):
    // staged files of any target that are older than the run.
    for (const QString &name : stale) {
        Put(m_dir.filePath(name), "left");
        Age(m_dir.filePath(name), 3600);
    }
    StagedFile::RemoveStaleStagingIn(m_dir.path());
    expected.removeOne(QStringLiteral("other.ini.a1B2c3.part"));
    EXPECT_EQ(Entries(), expected);
}

// An encoder's file written piece by piece: a disk that takes only part of a
// write leaves the sink failed with the system's reason from then on, also
// where the file system's own count would look whole; the seam knows a
// staged file by its target's name.
TEST_F(StagedFileTest, ASinkNotesTheFirstWriteTheDiskDidNotTake)
{
    struct SCase
    {
        const char *name;
        const char *file;
        const char *target; // what the fault seam knows the file by
    } cases[] = {
        {"hidden staged", ".storm.png.Ab12Cd.part", "storm.png"},
        {"plain staged", "storm.png.zZ09aa.part", "storm.png"},
        {"not staged", "storm.png", "storm.png"},
        {"too short a random part", ".storm.png.Ab12.part", ".storm.png.Ab12.part"},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StagedFile::TargetOfStaged(Path(c.file)), Path(c.target));
    }

    const QString staged = Path(".storm.png.Ab12Cd.part");
    {
        const auto disk = CStagedFileFault::DiskFull(10, QStringLiteral("storm.png"));
        StagedFile::CFileSink sink(staged);
        ASSERT_TRUE(sink.IsOpen());
        EXPECT_TRUE(sink.Write("0123456", 7));
        EXPECT_FALSE(sink.Failed());
        EXPECT_FALSE(sink.Write("789ABC", 6));
        EXPECT_TRUE(sink.Failed());
        // Later writes that would fit fail too: the file has a hole.
        EXPECT_FALSE(sink.Write("", 0) && sink.Write("x", 1));
        EXPECT_FALSE(sink.Close(false));
        EXPECT_EQ(sink.Error(), QString::fromLocal8Bit(std::strerror(ENOSPC)));
    }
    EXPECT_EQ(Bytes(staged), QByteArray("0123456789"));
    {
        const auto disk = CStagedFileFault::SyncFails(QStringLiteral("storm.png"));
        StagedFile::CFileSink sink(staged);
        EXPECT_TRUE(sink.Write("abc", 3));
        EXPECT_FALSE(sink.Close(true));
        EXPECT_EQ(sink.Error(), QString::fromLocal8Bit(std::strerror(EIO)));
    }
    {
        // Kept bytes: the update writes over them in place.
        StagedFile::CFileSink sink(staged, StagedFile::CFileSink::EOpen::eUpdate);
        EXPECT_TRUE(sink.Seek(1, SEEK_SET) && sink.Write("X", 1));
        EXPECT_TRUE(sink.Close(true));
        EXPECT_TRUE(sink.Error().isEmpty());
    }
    EXPECT_EQ(Bytes(staged), QByteArray("aXc"));
    StagedFile::CFileSink missing(Path("missing/x.png"), StagedFile::CFileSink::EOpen::eTruncate);
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_FALSE(missing.Write("x", 1));
    EXPECT_EQ(missing.Error(), QString::fromLocal8Bit(std::strerror(ENOENT)));
}

TEST_F(StagedFileTest, ACommitOfANewFileNeverReplacesAnEntryOfItsName)
{
    // A file, a folder, a dangling link and a link to a file: each name stays
    // as it was, and so does the staged file.
    Put(Path("file.jpg"), kOld);
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder.jpg")));
    ASSERT_TRUE(QFile::link(Path("nowhere.jpg"), Path("dangling.jpg")));
    ASSERT_TRUE(QFile::link(Path("file.jpg"), Path("linked.jpg")));
    for (const char *taken : {"file.jpg", "folder.jpg", "dangling.jpg", "linked.jpg"}) {
        const QString staged = StagedFile::Write(Path("result.jpg"), kNew);
        ASSERT_FALSE(staged.isEmpty());
        errno = 0;
        EXPECT_FALSE(StagedFile::CommitNew(staged, Path(taken))) << taken;
        EXPECT_EQ(errno, EEXIST) << taken;
        EXPECT_EQ(Bytes(staged), kNew) << "the staged file is still there";
        QFile::remove(staged);
    }
    EXPECT_EQ(Bytes(Path("file.jpg")), kOld);
    EXPECT_FALSE(QFileInfo::exists(Path("nowhere.jpg"))) << "nothing written where the link points";

    // A free name takes the file.
    const QString staged = StagedFile::Write(Path("result.jpg"), kNew);
    ASSERT_TRUE(StagedFile::CommitNew(staged, Path("result.jpg")));
    EXPECT_EQ(Bytes(Path("result.jpg")), kNew);
    EXPECT_FALSE(QFileInfo::exists(staged));
}

} // namespace
