// Entries taken as they are: a link counts and moves as itself, and a
// rename never replaces what is there.

#include "model/fileentries.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace
{
// Checks that existence and renaming deal with the directory entry itself and not with what a link
// points to. Each test starts from a new temporary folder with a file, a filled folder, a link to
// that folder and a link to nothing.
class FileEntriesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running on a half-built folder.
        ASSERT_TRUE(m_Dir.isValid());
        ASSERT_TRUE(Write(QStringLiteral("file"), "content"));
        ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("folder/inside"))));
        ASSERT_TRUE(Write(QStringLiteral("folder/inside/kept"), "kept"));
        ASSERT_TRUE(QFile::link(Path(QStringLiteral("folder")), Path(QStringLiteral("link"))));
        // The target comes first, then the link. Nothing named "gone" is ever created, so a check
        // that follows links would call this entry missing.
        ASSERT_TRUE(QFile::link(Path(QStringLiteral("gone")), Path(QStringLiteral("dangling"))));
    }

    QString Path(const QString &name) const { return m_Dir.filePath(name); }

    bool Write(const QString &name, const QByteArray &content) const
    {
        QFile file(Path(name));
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }

    QTemporaryDir m_Dir;
};

TEST_F(FileEntriesTest, EveryKindOfEntryCountsAndOnlyAMissingOneDoesNot)
{
    struct SCase
    {
        const char *name;
        bool exists;
    };
    for (const SCase c : {SCase{"file", true}, SCase{"folder", true}, SCase{"link", true}, SCase{"dangling", true},
                          SCase{"gone", false}, SCase{"folder/missing", false}}) {
        EXPECT_EQ(FileEntries::Exists(Path(QString::fromLatin1(c.name))), c.exists) << c.name;
    }
}

TEST_F(FileEntriesTest, ALinkMovesAsALinkAndItsTargetStays)
{
    ASSERT_TRUE(FileEntries::Rename(Path(QStringLiteral("link")), Path(QStringLiteral("moved"))));
    EXPECT_FALSE(FileEntries::Exists(Path(QStringLiteral("link"))));
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("moved"))).isSymLink());
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("folder/inside/kept"))).isFile());

    // Has to work although the target is missing, so Rename must not test the source by following
    // it.
    ASSERT_TRUE(FileEntries::Rename(Path(QStringLiteral("dangling")), Path(QStringLiteral("still dangling"))));
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("still dangling"))).isSymLink());
}

// Nothing is replaced, whatever stands at the new name; nothing moves.
TEST_F(FileEntriesTest, ARenameOntoAnEntryThatIsThereIsRefused)
{
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("empty"))));
    // A plain POSIX rename would silently replace the file and both links, so these targets show
    // that the refusal is deliberate.
    for (const char *target : {"folder", "empty", "link", "dangling", "file"}) {
        SCOPED_TRACE(target);
        const QString source = Path(QStringLiteral("source"));
        // Written anew in each round, so one wrong rename does not spoil the next target.
        ASSERT_TRUE(Write(QStringLiteral("source"), "new"));
        EXPECT_FALSE(FileEntries::Rename(source, Path(QString::fromLatin1(target))));
        EXPECT_TRUE(QFileInfo(source).isFile());
    }
    QFile file(Path(QStringLiteral("file")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Still the old text and not "new".
    EXPECT_EQ(file.readAll(), QByteArray("content"));
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("empty"))).isDir());
    // A missing source fails too and leaves nothing at the new name.
    EXPECT_FALSE(FileEntries::Rename(Path(QStringLiteral("gone")), Path(QStringLiteral("anywhere"))));
    EXPECT_FALSE(FileEntries::Exists(Path(QStringLiteral("anywhere"))));
}
} // namespace
