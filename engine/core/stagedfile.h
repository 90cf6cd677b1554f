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
// (Helper::WriteBufferFile and the buffer sets) are staged here; image files
// are encoded into a staged file through CFileSink.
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

// Renames the staged file to target only while no entry of that name exists
// (a file, a folder or a link, dangling or not), in one step, so that a file
// made meanwhile by someone else is never replaced. False when the name is
// taken (errno EEXIST) or the rename failed; the staged file is then still
// there. For writers that must not replace anything (the batch's results).
bool CommitNew(const QString &staged, const QString &target, EDurability durability = EDurability::eSynced);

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

// The target a staged file stands in for: "<name>" beside it for a staged
// file "<name>.XXXXXX.part" or ".<name>.XXXXXX.part", path itself for any
// other file.
QString TargetOfStaged(const QString &path);

// A file that an encoder writes piece by piece (FreeImage's writers through
// their IO callbacks, the program's own PNG and TIFF writers), every step
// checked. FreeImage's writers and libtiff go on after a write of theirs
// failed and report success: a full disk left a cut file that was taken
// for a saved picture. Here the first write that is not taken whole (the
// file system's short count, an error), a failed flush, sync or close,
// leaves the sink failed with the system's reason, and every later write
// fails too; the caller asks at the end. The written part is handed to the
// disk every few megabytes on the way (write-back started, not waited for),
// so that the sync before a rename finds most of a large file on the disk.
// A sink on a staged file draws on CStagedFileFault like its target would.
class CFileSink
{
public:
    enum class EOpen
    {
        eTruncate, // created when missing, cut to nothing
        eUpdate,   // an existing file, its bytes kept
    };

    explicit CFileSink(const QString &path, EOpen open = EOpen::eTruncate);
    // Closes the file unchecked when Close was not called.
    ~CFileSink();
    CFileSink(const CFileSink &) = delete;
    CFileSink &operator=(const CFileSink &) = delete;

    bool IsOpen() const { return m_file != nullptr; }
    // False when the sink failed, now or before: fewer than size bytes went
    // to the file.
    bool Write(const void *data, qint64 size);
    // Bytes read at the current position (libtiff reads back what it wrote).
    qint64 Read(void *data, qint64 size);
    // whence as fseek's; false when the position could not be set.
    bool Seek(qint64 offset, int whence);
    qint64 Tell() const;
    // Flushes, syncs (with sync set) and closes. False when that failed or
    // any write before did; Error then says why.
    bool Close(bool sync = true);

    bool Failed() const { return !m_error.isEmpty(); }
    // The system's reason for the first failure; empty while none happened.
    const QString &Error() const { return m_error; }

private:
    void Fail(int error);
    void HandOver(qint64 written);

    QString m_path;
    QString m_target; // what the fault seam knows the file by
    void *m_file = nullptr; // std::FILE
    qint64 m_handedOver = 0;    // the file's bytes before this are on their way to the disk
    qint64 m_sinceHandOver = 0; // bytes written since
    QString m_error;
};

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
    // Every sync of a staged file (not of its folder) fails, as on a disk
    // that reports its write errors only there.
    [[nodiscard]] static CStagedFileFault SyncFails(const QString &targetSuffix = QString());

    [[nodiscard]] static CStagedFileFault ChangeStaged(std::function<void(const QString &staged)> change,
                                                        const QString &targetSuffix = QString());

    ~CStagedFileFault();
    CStagedFileFault(const CStagedFileFault &) = delete;
    CStagedFileFault &operator=(const CStagedFileFault &) = delete;

    // Bytes of the disk still free (DiskFull), -1 for a fault without limit.
    qint64 BytesFree() const { return m_bytesFree.load(); }

private:
    CStagedFileFault(qint64 bytesFree, std::function<void(const QString &)> change, const QString &targetSuffix,
                     bool syncFails = false);

    friend struct SStagedFileFaultAccess;

    std::atomic<qint64> m_bytesFree; // -1: no limit
    std::function<void(const QString &)> m_change;
    QString m_targetSuffix;
    bool m_syncFails;
    CStagedFileFault *m_previous;
};
