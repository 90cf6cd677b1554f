#include "platform/windows/singleinstancesegment.h"

#include "helper/helper_utils.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSysInfo>
#include <QtCore/QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
// How long a start that lost the lock race waits for the winner's block.
constexpr int kAttachAttempts = 50;
constexpr int kAttachPauseMs = 20;
// A lock file without its owner's line this long after it was made was left
// by a start that died between making it and writing the line.
constexpr qint64 kUnwrittenLockMs = 10000;

// Whether the process a lock file that QLockFile takes for held names is
// still the program that took it. QLockFile never gives up a lock file
// without its owner's line (a start killed between making the file and
// writing the line) when, as here, locks do not age out: every later start
// would then hand its pictures to nobody and end. Here such a file counts as
// left once it is older than a start could take to write the line, and a
// recorded process counts only while it runs the program the line names
// (process numbers wrap around; another user's process is never ours).
bool OwnerStillRuns(const QLockFile &lock, const QString &strLockFilePath)
{
    qint64 pid = 0;
    QString host;
    QString app;
    if (!lock.getLockInfo(&pid, &host, &app) || pid <= 0) {
        const QDateTime made = QFileInfo(strLockFilePath).lastModified();
        return !made.isValid() || made.msecsTo(QDateTime::currentDateTime()) < kUnwrittenLockMs;
    }
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return true; // another machine's process cannot be looked at
    QString program = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    if (program.isEmpty())
        // Not readable: either gone, or another user's process, which is
        // never this user's instance.
        return false;
    static const QString deleted = QStringLiteral(" (deleted)");
    if (program.endsWith(deleted)) // the program file was replaced while it ran
        program.chop(deleted.size());
    // The recorded name is the application's name, by default the program
    // file's name without its ending.
    const QFileInfo file(program);
    return app == file.fileName() || app == file.baseName() || app == file.completeBaseName();
}
} // namespace

SingleInstanceSegment::SingleInstanceSegment() = default;

SingleInstanceSegment::~SingleInstanceSegment()
{
    // Remove the block first, then free the lock: a start in between sees no
    // live lock and takes over, which is what it should do once this
    // process goes.
    const bool bOwner = m_role == Role::Owner;
    detach();
    if (bOwner)
        ::shm_unlink(m_name.constData());
    if (m_pLock)
        m_pLock->unlock();
}

bool SingleInstanceSegment::attach(bool create)
{
    detach();
    const int fd = ::shm_open(m_name.constData(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    if (fd < 0)
        return false;
    struct stat status
    {};
    // Another user's object of this name is never this user's instance.
    if (::fstat(fd, &status) != 0 || status.st_uid != ::getuid()) {
        ::close(fd);
        return false;
    }
    off_t size = status.st_size;
    if (size == 0 && create) {
        // New, or left by an owner that died before sizing it.
        if (::ftruncate(fd, kSize) != 0) {
            ::close(fd);
            return false;
        }
        size = kSize;
    }
    // A block still without its size is being made by the start that won
    // the lock; the caller tries again.
    void *pData =
        size > 0 ? ::mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    if (pData == MAP_FAILED) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_pData = static_cast<char *>(pData);
    m_size = static_cast<qsizetype>(size);
    return true;
}

void SingleInstanceSegment::detach()
{
    if (m_pData)
        ::munmap(m_pData, static_cast<size_t>(m_size));
    if (m_fd >= 0)
        ::close(m_fd);
    m_pData = nullptr;
    m_size = 0;
    m_fd = -1;
}

void SingleInstanceSegment::lock() const
{
    while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

void SingleInstanceSegment::unlock() const
{
    ::flock(m_fd, LOCK_UN);
}

QString SingleInstanceSegment::UserKey(const QString &strAppId)
{
    const QByteArray home = QFile::encodeName(QDir::homePath());
    const QByteArray digest = QCryptographicHash::hash(home, QCryptographicHash::Sha1).toHex().left(12);
    return QStringLiteral("%1_%2_%3").arg(strAppId, QString::number(::getuid()), QString::fromLatin1(digest));
}

QString SingleInstanceSegment::LockFilePath(const QString &strAppId)
{
    return Helper::UserFolder() + strAppId + QStringLiteral(".lock");
}

bool SingleInstanceSegment::attachWithRetry()
{
    for (int i = 0; i < kAttachAttempts; ++i) {
        if (attach(false))
            return true;
        QThread::msleep(kAttachPauseMs);
    }
    return false;
}

SingleInstanceSegment::Role SingleInstanceSegment::open(const QString &strKey, const QString &strLockFilePath)
{
    // A POSIX name is one slash and a file name.
    QString strName = strKey;
    strName.replace(QLatin1Char('/'), QLatin1Char('_'));
    m_name = QByteArrayLiteral("/") + QFile::encodeName(strName);
    QDir().mkpath(QFileInfo(strLockFilePath).path());
    m_pLock = std::make_unique<QLockFile>(strLockFilePath);
    // A running instance's lock never ages out; only a dead owner's is stale.
    m_pLock->setStaleLockTime(0);

    bool locked = m_pLock->tryLock(0);
    if (!locked && m_pLock->error() == QLockFile::LockFailedError && !OwnerStillRuns(*m_pLock, strLockFilePath))
        locked = m_pLock->removeStaleLockFile() && m_pLock->tryLock(0);
    if (!locked) {
        // Another live process owns the lock; it creates its block right after
        // taking the lock, so a start racing it waits a moment for the block.
        if (m_pLock->error() == QLockFile::LockFailedError && attachWithRetry())
            return m_role = Role::HandOver;
        m_pLock.reset();
        return m_role = Role::Unguarded;
    }

    // This process owns the lock: a block that is still there belongs to an
    // instance that crashed; take it over.
    if (!attach(true)) {
        m_pLock->unlock();
        m_pLock.reset();
        return m_role = Role::Unguarded;
    }
    lock();
    m_pData[0] = '0';
    unlock();
    return m_role = Role::Owner;
}

qsizetype SingleInstanceSegment::capacity() const
{
    return m_size > 2 ? m_size - 2 : 0;
}

bool SingleInstanceSegment::fits(const QString &strText) const
{
    return strText.toUtf8().size() <= capacity();
}

bool SingleInstanceSegment::send(const QString &strText)
{
    if (m_role != Role::HandOver)
        return false;
    QByteArray bytes = QByteArrayLiteral("1") + strText.toUtf8();
    bytes.append('\0');
    if (bytes.size() > m_size)
        return false;
    lock();
    std::memcpy(m_pData, bytes.constData(), static_cast<size_t>(bytes.size()));
    unlock();
    return true;
}

std::optional<QString> SingleInstanceSegment::take()
{
    if (m_role != Role::Owner)
        return std::nullopt;
    lock();
    const qsizetype size = m_size;
    char *pData = m_pData;
    std::optional<QString> text;
    if (size > 0 && pData[0] != '0') {
        const char *pBegin = pData + 1;
        const char *pEnd = pData + size;
        const char *pZero = static_cast<const char *>(std::memchr(pBegin, '\0', static_cast<size_t>(pEnd - pBegin)));
        text = QString::fromUtf8(pBegin, (pZero ? pZero : pEnd) - pBegin);
        pData[0] = '0';
    }
    unlock();
    return text;
}

qsizetype SingleInstanceSegment::size() const
{
    return m_size;
}
