#include "engine/core/stagedfile.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex s_faultMutex; // guards s_fault and the chain of previous faults
CStagedFileFault *s_fault = nullptr;
// Whether any fault lives: an encoder writes its file in many small pieces,
// and without a fault none of them needs the lock.
std::atomic<bool> s_anyFault{false};

// When this run began (the library is loaded at the start): staging older
// than this was left by a run that is over.
const QDateTime s_runStart = QDateTime::currentDateTimeUtc();

// The random part QTemporaryFile puts in place of "XXXXXX".
const QString kRandom = QStringLiteral("[A-Za-z0-9]{6}");

// Staging sibling names of one target file name.
QRegularExpression SiblingPattern(const QString &name)
{
    const QString n = QRegularExpression::escape(name);
    return QRegularExpression(
        QStringLiteral("^\\.?%1\\.%2(?:\\.part|\\.scratch|\\.scratch\\.lock)$").arg(n, kRandom));
}

bool IsStale(const QFileInfo &entry)
{
    return entry.isFile() && !entry.isSymLink() && entry.lastModified().toUTC() < s_runStart;
}

} // namespace

// The writer's view of the active fault.
struct SStagedFileFaultAccess
{
    // The fault that applies to target, if any; s_faultMutex is held.
    static CStagedFileFault *Active(const QString &target)
    {
        CStagedFileFault *fault = s_fault;
        if (fault == nullptr || (!fault->m_targetSuffix.isEmpty() && !target.endsWith(fault->m_targetSuffix)))
            return nullptr;
        return fault;
    }

    static bool SyncFails(const QString &target)
    {
        const std::lock_guard<std::mutex> lock(s_faultMutex);
        const CStagedFileFault *fault = Active(target);
        return fault != nullptr && fault->m_syncFails;
    }

    // Bytes of wanted that the simulated disk takes for target.
    static qint64 Take(const QString &target, qint64 wanted)
    {
        if (!s_anyFault.load(std::memory_order_acquire))
            return wanted;
        const std::lock_guard<std::mutex> lock(s_faultMutex);
        CStagedFileFault *fault = Active(target);
        if (fault == nullptr)
            return wanted;
        const qint64 free = fault->m_bytesFree.load();
        if (free < 0)
            return wanted;
        const qint64 taken = std::min(free, wanted);
        fault->m_bytesFree.store(free - taken);
        return taken;
    }

    static void Change(const QString &target, const QString &staged)
    {
        std::function<void(const QString &)> change;
        {
            const std::lock_guard<std::mutex> lock(s_faultMutex);
            const CStagedFileFault *fault = Active(target);
            if (fault == nullptr)
                return;
            change = fault->m_change;
        }
        if (change)
            change(staged);
    }
};

CStagedFileFault::CStagedFileFault(qint64 bytesFree, std::function<void(const QString &)> change,
                                   const QString &targetSuffix, bool syncFails)
    : m_bytesFree(bytesFree), m_change(std::move(change)), m_targetSuffix(targetSuffix), m_syncFails(syncFails)
{
    const std::lock_guard<std::mutex> lock(s_faultMutex);
    m_previous = s_fault;
    s_fault = this;
    s_anyFault.store(true, std::memory_order_release);
}

CStagedFileFault::~CStagedFileFault()
{
    const std::lock_guard<std::mutex> lock(s_faultMutex);
    // Faults end in the reverse order of their start; one that ends out of
    // order is taken out of the chain wherever it stands.
    CStagedFileFault **link = &s_fault;
    while (*link != nullptr && *link != this)
        link = &(*link)->m_previous;
    if (*link == this)
        *link = m_previous;
    s_anyFault.store(s_fault != nullptr, std::memory_order_release);
}

CStagedFileFault CStagedFileFault::DiskFull(qint64 bytesFree, const QString &targetSuffix)
{
    return CStagedFileFault(std::max<qint64>(bytesFree, 0), {}, targetSuffix);
}

CStagedFileFault CStagedFileFault::SyncFails(const QString &targetSuffix)
{
    return CStagedFileFault(-1, {}, targetSuffix, true);
}

CStagedFileFault CStagedFileFault::ChangeStaged(std::function<void(const QString &)> change,
                                                const QString &targetSuffix)
{
    return CStagedFileFault(-1, std::move(change), targetSuffix);
}

namespace StagedFile
{
QString Write(const QString &target, QByteArrayView content, EDurability durability)
{
    const QFileInfo info(target);
    if (info.fileName().isEmpty())
        return QString();
    RemoveStaleStaging(target);
    QTemporaryFile file(info.absoluteFilePath() + QStringLiteral(".XXXXXX.part"));
    if (!file.open())
        return QString();

    const qint64 size = content.size();
    const qint64 taken = SStagedFileFaultAccess::Take(target, size);
    // QFile returns the bytes the file system took, without an error when
    // that is fewer than asked for: a short count is the full disk.
    if (taken > 0 && file.write(content.data(), taken) != taken)
        return QString();
    if (taken < size || !file.flush())
        return QString();
    // The old file is replaced only by one whose bytes are on the disk; on
    // some file systems a full disk shows only here.
    if (durability == EDurability::eSynced && !SyncHandle(file.handle(), file.fileName()))
        return QString();

    // Temporary files are private to their owner; the new file gets the
    // permissions of the file it replaces, or those of a new file.
    const QFileDevice::Permissions permissions =
        info.exists() ? info.permissions()
                      : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                            QFileDevice::ReadOther;
    file.setPermissions(permissions);
    file.close();
    if (file.error() != QFileDevice::NoError)
        return QString();

    const QString staged = file.fileName();
    SStagedFileFaultAccess::Change(target, staged);
    file.setAutoRemove(false);
    return staged;
}

bool Commit(const QString &staged, const QString &target, EDurability durability)
{
    // rename(2) replaces the target atomically; QFile::rename refuses to.
    if (std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData()) != 0)
        return false;
    // The new name is on the disk only once its folder is.
    if (durability == EDurability::eSynced)
        SyncFolderOf(target);
    return true;
}

bool CommitNew(const QString &staged, const QString &target, EDurability durability)
{
    const QByteArray from = QFile::encodeName(staged);
    const QByteArray to = QFile::encodeName(target);
    bool renamed = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0;
    // Some file systems (network and user-space ones) do not know the flag;
    // there a hard link takes a name only while it is free.
    if (!renamed && (errno == EINVAL || errno == ENOSYS)) {
        renamed = ::link(from.constData(), to.constData()) == 0;
        if (renamed)
            ::unlink(from.constData());
        else if (errno == EPERM || errno == EOPNOTSUPP) {
            // Nor hard links (FAT): a look at the name, then the rename. A
            // file made between the two would be replaced; nothing better
            // is to be had there.
            struct stat entry;
            if (::lstat(to.constData(), &entry) == 0) {
                errno = EEXIST;
                return false;
            }
            renamed = std::rename(from.constData(), to.constData()) == 0;
        }
    }
    if (!renamed)
        return false;
    if (durability == EDurability::eSynced)
        SyncFolderOf(target);
    return true;
}

namespace
{
std::atomic<SyncObserver> s_syncObserver{nullptr};

bool Synced(int fd, const QString &path, bool folder)
{
    bool synced = ::fsync(fd) == 0;
    int error = synced ? 0 : errno;
    if (synced && !folder && SStagedFileFaultAccess::SyncFails(TargetOfStaged(path))) {
        error = EIO;
        synced = false;
    }
    if (const SyncObserver observer = s_syncObserver.load())
        observer(path, folder);
    errno = error; // the reason, for the caller that reports it
    return synced;
}
} // namespace

SyncObserver SetSyncObserver(SyncObserver observer)
{
    return s_syncObserver.exchange(observer);
}

bool SyncHandle(int handle, const QString &path)
{
    return Synced(handle, path, false);
}

bool SyncFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool synced = Synced(fd, path, false);
    ::close(fd);
    return synced;
}

bool SyncFolderOf(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = Synced(fd, folder, true);
    ::close(fd);
    return synced;
}

void RemoveStaleStaging(const QString &target)
{
    const QFileInfo info(target);
    const QString name = info.fileName();
    if (name.isEmpty())
        return;
    const QRegularExpression pattern = SiblingPattern(name);
    const QDir folder = info.absoluteDir();
    const QStringList candidates =
        folder.entryList({name + QStringLiteral(".*"), QLatin1Char('.') + name + QStringLiteral(".*")},
                         QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &candidate : candidates) {
        if (pattern.match(candidate).hasMatch() && IsStale(QFileInfo(folder.filePath(candidate))))
            QFile::remove(folder.filePath(candidate));
    }
}

void RemoveStaleStagingIn(const QString &folder)
{
    const QDir dir(folder);
    static const QRegularExpression staged(
        QStringLiteral("^\\.?.+\\.%1(?:\\.part|\\.scratch|\\.scratch\\.lock)$").arg(kRandom));
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (staged.match(name).hasMatch() && IsStale(QFileInfo(dir.filePath(name))))
            QFile::remove(dir.filePath(name));
    }
}

bool Save(const QString &target, QByteArrayView content, const std::function<bool(const QString &staged)> &check,
          EDurability durability)
{
    const QString staged = Write(target, content, durability);
    if (staged.isEmpty())
        return false;
    if ((check && !check(staged)) || !Commit(staged, target, durability)) {
        QFile::remove(staged);
        return false;
    }
    return true;
}
} // namespace StagedFile

namespace StagedFile
{
QString TargetOfStaged(const QString &path)
{
    static const QRegularExpression staged(QStringLiteral("^\\.?(.+)\\.%1\\.part$").arg(kRandom));
    const QFileInfo info(path);
    const QRegularExpressionMatch match = staged.match(info.fileName());
    if (!match.hasMatch())
        return path;
    return info.dir().filePath(match.captured(1));
}

namespace
{
// Bytes written between two hand-overs to the disk.
constexpr qint64 kWriteBackBytes = qint64(8) << 20;

std::FILE *FileOf(void *file) { return static_cast<std::FILE *>(file); }
} // namespace

CFileSink::CFileSink(const QString &path, EOpen open) : m_path(path), m_target(TargetOfStaged(path))
{
    const QByteArray name = QFile::encodeName(path);
    // Opened for update, and cut only when there is something to cut: a
    // fresh empty file is then not flushed again when it is closed. Never
    // through a link, and only a regular file.
    const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (open == EOpen::eTruncate ? O_CREAT : 0);
    const int fd = ::open(name.constData(), flags, 0666);
    if (fd < 0) {
        Fail(errno);
        return;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        Fail(EINVAL);
        return;
    }
    if (open == EOpen::eTruncate && status.st_size > 0 && ::ftruncate(fd, 0) != 0) {
        Fail(errno);
        ::close(fd);
        return;
    }
    std::FILE *file = ::fdopen(fd, "r+b");
    if (!file) {
        Fail(errno);
        ::close(fd);
        return;
    }
    m_file = file;
}

CFileSink::~CFileSink()
{
    if (m_file)
        std::fclose(FileOf(m_file));
}

void CFileSink::Fail(int error)
{
    if (m_error.isEmpty())
        m_error = qt_error_string(error != 0 ? error : EIO);
}

bool CFileSink::Write(const void *data, qint64 size)
{
    if (!m_file || Failed())
        return false;
    if (size <= 0)
        return true;
    const qint64 taken = SStagedFileFaultAccess::Take(m_target, size);
    errno = 0;
    const size_t written = taken > 0 ? std::fwrite(data, 1, size_t(taken), FileOf(m_file)) : 0;
    if (qint64(written) != size) {
        // The file system took fewer bytes (a full disk gives a short count
        // first and ENOSPC after), or the fault seam had no room left.
        Fail(qint64(written) < taken ? errno : ENOSPC);
        return false;
    }
    HandOver(size);
    return true;
}

qint64 CFileSink::Read(void *data, qint64 size)
{
    if (!m_file || size <= 0)
        return 0;
    return qint64(std::fread(data, 1, size_t(size), FileOf(m_file)));
}

bool CFileSink::Seek(qint64 offset, int whence)
{
    return m_file && ::fseeko(FileOf(m_file), off_t(offset), whence) == 0;
}

qint64 CFileSink::Tell() const { return m_file ? qint64(::ftello(FileOf(m_file))) : -1; }

void CFileSink::HandOver(qint64 written)
{
#ifdef SYNC_FILE_RANGE_WRITE
    // Counted here, not asked of the stream: some writers hand over two
    // bytes at a time, and asking the stream for its place costs more than
    // the write.
    m_sinceHandOver += written;
    if (m_sinceHandOver < kWriteBackBytes)
        return;
    m_sinceHandOver = 0;
    std::FILE *file = FileOf(m_file);
    const qint64 end = qint64(::ftello(file));
    if (end <= m_handedOver)
        return;
    if (std::fflush(file) != 0) {
        Fail(errno);
        return;
    }
    // Only a start: a failure here is found by the sync that follows.
    (void)::sync_file_range(fileno(file), off_t(m_handedOver), off_t(end - m_handedOver), SYNC_FILE_RANGE_WRITE);
    m_handedOver = end;
#else
    (void)written;
#endif
}

bool CFileSink::Close(bool sync)
{
    if (!m_file)
        return false;
    std::FILE *file = FileOf(m_file);
    m_file = nullptr;
    if (std::fflush(file) != 0)
        Fail(errno);
    if (sync && !Failed() && !SyncHandle(fileno(file), m_path))
        Fail(errno);
    if (std::fclose(file) != 0)
        Fail(errno);
    return !Failed();
}
} // namespace StagedFile
