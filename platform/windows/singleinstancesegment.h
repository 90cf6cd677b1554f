#pragma once
// The shared block through which a second start of the program hands its
// command line to the instance that already runs.
//
// Layout: byte 0 is the state ("0" idle, anything else: a text is pending),
// from byte 1 the text in UTF-8, ended by a zero byte. Every copy is bounded
// by the size the system reports for the attached block.
//
// The block is a POSIX shared memory object named by the key itself. (Qt's
// shared memory here is System V, whose key is made from 16 bits of a key
// file's inode: two keys could meet, and a start then took another home's
// block for its own, or ran without a guard.) Its writes are serialised by
// an exclusive flock on the object. Only an object of this user is used.
//
// Who runs is decided by a lock file, not by the block alone: a block
// outlives a crashed owner, so "another instance runs" means the block
// exists and a live process holds the lock. A start that gets the lock takes
// over a stale block and becomes the running instance; the owner removes the
// block's name when it ends.

#include <QtCore/QByteArray>
#include <QtCore/QLockFile>
#include <QtCore/QString>

#include <memory>
#include <optional>

class SingleInstanceSegment
{
public:
    enum class Role
    {
        // This process holds the lock and the block; it polls.
        Owner,
        // Another live process holds the lock and the block; hand over.
        HandOver,
        // Neither could be established: run without the guard.
        Unguarded,
    };

    // The size requested for the block: 16 pages, room for the paths of a
    // few hundred photos.
    static constexpr qsizetype kSize = 65536;

    SingleInstanceSegment();
    ~SingleInstanceSegment();
    SingleInstanceSegment(const SingleInstanceSegment &) = delete;
    SingleInstanceSegment &operator=(const SingleInstanceSegment &) = delete;

    // The block's key for the program identifier: one per user and home
    // folder, so that two users (or two test runs with their own home) never
    // meet.
    static QString UserKey(const QString &strAppId);
    // The lock file that marks the running instance, in the per-user folder.
    static QString LockFilePath(const QString &strAppId);

    // Decides this process's role for the key; the lock file's folder is made
    // when missing. The owner's block starts idle.
    Role open(const QString &strKey, const QString &strLockFilePath);
    Role role() const { return m_role; }

    // Writes "1", the text and a zero byte. False, with nothing written,
    // unless this process hands over and the text fits (a cut list of paths
    // would open a file nobody named).
    bool send(const QString &strText);
    // Whether the text fits the attached block with its state and zero bytes.
    bool fits(const QString &strText) const;
    // The most bytes of UTF-8 a text may have; 0 when no block is attached.
    qsizetype capacity() const;
    // Reads a pending text and marks the block idle in one locked step, so
    // that a text is delivered once and one written after the read is not
    // erased unseen. Nothing when idle or when this process is not the owner.
    std::optional<QString> take();

    // The size of the attached block; 0 when none is attached.
    qsizetype size() const;

private:
    // Maps the existing block (create: makes it first when missing, at
    // kSize); false when there is none or it cannot be used.
    bool attach(bool create);
    bool attachWithRetry();
    void detach();
    // The exclusive lock of the block's writes and reads.
    void lock() const;
    void unlock() const;

    QByteArray m_name;
    int m_fd = -1;
    char *m_pData = nullptr;
    qsizetype m_size = 0;
    std::unique_ptr<QLockFile> m_pLock;
    Role m_role = Role::Unguarded;
};
