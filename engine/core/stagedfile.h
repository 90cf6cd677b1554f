#pragma once
// Files that replace an older one in one step.
//
// A file the program saves over a good one is first written completely under
// a fresh name beside it (the staged file, "<target>.XXXXXX.part", so that the
// final rename stays on one file system), and only then renamed over the
// target. "Completely" means: every byte taken by the file system, the file
// flushed, synced to the disk and closed, each step checked. Qt's own
// devices do not give this by themselves: a write that the file system cuts
// short on a full disk returns the bytes it took without an error, and
// QSaveFile ignores the result of the sync; both let a truncated file be
// committed as a success.
//
// Settings files (CIniFile::Write, the preset writer) and buffer files
// (Helper::WriteBufferFile and the buffer sets) are staged here.
//
// Tests: CStagedFileFault below stands in for a full disk or for a staged
// file changed behind the writer's back. Tests run as root, where read-only
// folders refuse nothing, so this is the one way to make such a write fail.

#include <QtCore/QByteArrayView>
#include <QtCore/QString>

#include <atomic>
#include <functional>

namespace StagedFile
{
// How far a write goes to keep its file through a power cut. eSynced syncs
// the staged file before the rename and the folder after it. eUnsynced
// leaves both to the system: for small files rewritten often whose loss
// costs nothing (the usage counters), where a sync on every write would cost
// the interactive thread its time. Either way the file is replaced in one
// step, never written over in place.
enum class EDurability
{
    eSynced,
    eUnsynced,
};

// Writes content to a fresh staged file beside target (the folder must
// exist). The staged file gets the permissions of the file it will replace,
// or rw-r--r-- when there is none. Returns the staged file's name; an empty
// name when anything failed, and no staged file is then left behind.
QString Write(const QString &target, QByteArrayView content, EDurability durability = EDurability::eSynced);

// Renames the staged file over target in one step (an existing target is
// replaced, a link at target itself rather than the file it points to).
// False when that failed; the staged file is then still there.
bool Commit(const QString &staged, const QString &target, EDurability durability = EDurability::eSynced);

// Write, then check(staged name) when given, then Commit: the usual way to
// save one file. The check reads the staged file back and answers whether it
// holds what was meant to be written. False when any step failed or the
// check said no; target is then as it was and no staged file is left.
bool Save(const QString &target, QByteArrayView content,
          const std::function<bool(const QString &staged)> &check = {},
          EDurability durability = EDurability::eSynced);

// Syncs a written file to the disk, and the folder holding an entry, so that
// a rename into it survives a power cut. False when the sync failed.
bool SyncFile(const QString &path);
bool SyncFolderOf(const QString &path);
// Syncs an open file; path names it for the observer below.
bool SyncHandle(int handle, const QString &path);

// For tests: called with every path synced (a folder's with folder set),
// after the sync. nullptr ends it; returns the previous observer.
using SyncObserver = void (*)(const QString &path, bool folder);
SyncObserver SetSyncObserver(SyncObserver observer);

// A write killed midway leaves its staging beside the target: the staged
// file "<name>.XXXXXX.part", the settings writer's scratch file
// "<name>.XXXXXX.scratch" with its lock "<name>.XXXXXX.scratch.lock", the
// hidden files of the result writer and of folder copies
// ".<name>.XXXXXX.part". RemoveStaleStaging removes those of target that are
// older than this run (a newer one belongs to a write still going on
// elsewhere); every staged write of a target calls it first.
void RemoveStaleStaging(const QString &target);
// The same for every file of folder (the per-user folder at start), whatever
// target the staging was for.
void RemoveStaleStagingIn(const QString &folder);
} // namespace StagedFile

// For tests: a fault in the staged writes, active while the object lives.
// Faults nest: the newest one is active, and its end brings back the one
// before. Each applies to the staged files whose target path ends with
// targetSuffix, or to every staged file when targetSuffix is empty. Staged
// writes may run on worker threads (buffer sets); the fault must outlive
// the writes it is meant for.
//
//   const auto full = CStagedFileFault::DiskFull(0);      // nothing fits
//   const auto cut = CStagedFileFault::DiskFull(100, ".ini"); // 100 bytes
//   const auto changed = CStagedFileFault::ChangeStaged(
//       [](const QString &staged) { QFile(staged).resize(10); });
class CStagedFileFault
{
public:
    // A disk with bytesFree bytes left. The staged writes it applies to draw
    // on them together, as files do on a real disk: a write that needs more
    // than is left stores what fits and then fails, as a write fails with
    // ENOSPC. DiskFull(0) makes every such write fail before its first byte.
    [[nodiscard]] static CStagedFileFault DiskFull(qint64 bytesFree, const QString &targetSuffix = QString());

    // change(staged name) runs after a staged file was written completely and
    // before it is checked and committed, as if another program or a failing
    // disk changed it there.
    [[nodiscard]] static CStagedFileFault ChangeStaged(std::function<void(const QString &staged)> change,
                                                        const QString &targetSuffix = QString());

    ~CStagedFileFault();
    CStagedFileFault(const CStagedFileFault &) = delete;
    CStagedFileFault &operator=(const CStagedFileFault &) = delete;

    // Bytes of the disk still free (DiskFull), -1 for a fault without limit.
    qint64 BytesFree() const { return m_bytesFree.load(); }

private:
    CStagedFileFault(qint64 bytesFree, std::function<void(const QString &)> change, const QString &targetSuffix);

    friend struct SStagedFileFaultAccess;

    std::atomic<qint64> m_bytesFree; // -1: no limit
    std::function<void(const QString &)> m_change;
    QString m_targetSuffix;
    CStagedFileFault *m_previous;
};
