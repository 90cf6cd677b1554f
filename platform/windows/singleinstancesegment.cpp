#include "platform/windows/singleinstancesegment.h"

#include "helper/helper_utils.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QThread>

#include <unistd.h>

#include <cstring>

namespace
{
// How long a start that lost the lock race waits for the winner's block.
constexpr int kAttachAttempts = 50;
constexpr int kAttachPauseMs = 20;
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

    if (!m_pLock->tryLock(0))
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
