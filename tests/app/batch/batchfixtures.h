#pragma once
// The picture files the batch tests put into their source folders, written
// at test time: JPEGs of the marked picture, a DNG with an embedded preview,
// damaged files and files that announce more pixels than they hold.

#include "model/modelprogress.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace batchfixtures {

// A JPEG of the marked picture of width x height (FreeImage, best quality).
bool WriteJpeg(const QString &path, int width, int height);
// The JPEG cut to its first half: its picture ends early.
bool WriteTruncatedJpeg(const QString &path, int width, int height);
// A LinearRaw DNG with an embedded JPEG preview (what the batch loads) of
// previewWidth x previewHeight; its sensor picture is a little larger.
bool WriteDng(const QString &path, int previewWidth, int previewHeight);
// A well-formed one-bit grey PNG that announces width x height pixels and
// holds only the first row: its header says what a decoder would allocate.
QByteArray AnnouncingPng(unsigned int width, unsigned int height);
bool WriteBytesTo(const QString &path, const QByteArray &bytes);

// The batch's progress messages (category 11) as "type:text", from whichever
// thread sends them, for as long as it lives.
class CBatchMessages : public IModelProgress
{
public:
    CBatchMessages()
        : m_pBefore(ModelProgress::Install(this))
    {
    }
    ~CBatchMessages() override { ModelProgress::Install(m_pBefore); }
    CBatchMessages(const CBatchMessages &) = delete;
    CBatchMessages &operator=(const CBatchMessages &) = delete;
    void OpenCategory(unsigned int, bool) override {}
    void AddMessage(unsigned int category, const QString &text, unsigned int type) override
    {
        if (category != 11)
            return;
        {
            const std::lock_guard lock(m_Mutex);
            m_Messages << QStringLiteral("%1:%2").arg(type).arg(text);
        }
        m_Changed.notify_all();
    }
    void AddProgress(unsigned int, float) override {}
    void SetTitle(const QString &) override {}

    QStringList Messages() const
    {
        const std::lock_guard lock(m_Mutex);
        return m_Messages;
    }
    void Clear()
    {
        const std::lock_guard lock(m_Mutex);
        m_Messages.clear();
    }
    // Waits until a message of that text came, of any type; a minute bounds
    // a run that never sends it.
    bool WaitFor(const QString &text)
    {
        std::unique_lock lock(m_Mutex);
        return m_Changed.wait_for(lock, std::chrono::minutes(1), [&] {
            for (const QString &message : std::as_const(m_Messages))
                if (message.section(QLatin1Char(':'), 1) == text)
                    return true;
            return false;
        });
    }

private:
    IModelProgress *m_pBefore;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    QStringList m_Messages;
};

} // namespace batchfixtures
