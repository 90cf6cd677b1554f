#include "platform/windows/singleinstancesegment.h"

#include "helper/helper_utils.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSysInfo>
#include <QtCore/QThread>

#include <unistd.h>

#include <cstring>

namespace
{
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
bool OwnerStillRuns(const QLockFile& lock, const QString& strLockFilePath)
{
    qint64 pid = 0;
    QString host;
    QString app;
    if (!lock.getLockInfo(&pid, &host, &app) || pid <= 0)
    {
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
    // Detach first, then free the lock: a start in between sees no live lock
    // and takes over, which is what it should do once this process goes.
    m_memory.detach();
    if (m_pLock)
        m_pLock->unlock();
}

QString SingleInstanceSegment::UserKey(const QString& strAppId)
{
    const QByteArray home = QFile::encodeName(QDir::homePath());
    const QByteArray digest = QCryptographicHash::hash(home, QCryptographicHash::Sha1).toHex().left(12);
    return QStringLiteral("%1_%2_%3").arg(strAppId, QString::number(::getuid()), QString::fromLatin1(digest));
}

QString SingleInstanceSegment::LockFilePath(const QString& strAppId)
{
    return Helper::UserFolder() + strAppId + QStringLiteral(".lock");
}

bool SingleInstanceSegment::attachWithRetry()
{
    for (int i = 0; i < kAttachAttempts; ++i)
    {
        if (m_memory.attach(QSharedMemory::ReadWrite))
            return true;
        QThread::msleep(kAttachPauseMs);
    }
    return false;
}

SingleInstanceSegment::Role SingleInstanceSegment::open(const QString& strKey, const QString& strLockFilePath)
{
    m_memory.setKey(strKey);
    QDir().mkpath(QFileInfo(strLockFilePath).path());
    m_pLock = std::make_unique<QLockFile>(strLockFilePath);
    // A running instance's lock never ages out; only a dead owner's is stale.
    m_pLock->setStaleLockTime(0);

    bool locked = m_pLock->tryLock(0);
    if (!locked && m_pLock->error() == QLockFile::LockFailedError && !OwnerStillRuns(*m_pLock, strLockFilePath))
        locked = m_pLock->removeStaleLockFile() && m_pLock->tryLock(0);
    if (!locked)
    {
        // Another live process owns the lock; it creates its block right after
        // taking the lock, so a start racing it waits a moment for the block.
        if (m_pLock->error() == QLockFile::LockFailedError && attachWithRetry())
            return m_role = Role::HandOver;
        m_pLock.reset();
        return m_role = Role::Unguarded;
    }

    // This process owns the lock: a block that is still there belongs to an
    // instance that crashed; take it over.
    if (!m_memory.attach(QSharedMemory::ReadWrite) && !m_memory.create(kSize, QSharedMemory::ReadWrite))
    {
        m_pLock->unlock();
        m_pLock.reset();
        return m_role = Role::Unguarded;
    }
    m_memory.lock();
    if (m_memory.size() > 0)
        static_cast<char*>(m_memory.data())[0] = '0';
    m_memory.unlock();
    return m_role = Role::Owner;
}

bool SingleInstanceSegment::send(const QString& strText)
{
    if (m_role != Role::HandOver)
        return false;
    QByteArray bytes = QByteArrayLiteral("1") + strText.toUtf8();
    bytes.append('\0');
    m_memory.lock();
    const qsizetype count = std::min<qsizetype>(m_memory.size(), bytes.size());
    std::memcpy(m_memory.data(), bytes.constData(), static_cast<size_t>(count));
    m_memory.unlock();
    return true;
}

std::optional<QString> SingleInstanceSegment::take()
{
    if (m_role != Role::Owner)
        return std::nullopt;
    m_memory.lock();
    const qsizetype size = m_memory.size();
    char* pData = static_cast<char*>(m_memory.data());
    std::optional<QString> text;
    if (size > 0 && pData[0] != '0')
    {
        const char* pBegin = pData + 1;
        const char* pEnd = pData + size;
        const char* pZero = static_cast<const char*>(std::memchr(pBegin, '\0', static_cast<size_t>(pEnd - pBegin)));
        text = QString::fromUtf8(pBegin, (pZero ? pZero : pEnd) - pBegin);
        pData[0] = '0';
    }
    m_memory.unlock();
    return text;
}

qsizetype SingleInstanceSegment::size() const
{
    return m_memory.isAttached() ? m_memory.size() : 0;
}
