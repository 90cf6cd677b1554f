#pragma once
// A worker thread whose results another thread reads once it has ended.
//
// QThread's end (the thread's exit, wait() and the finished signal) orders
// the worker's writes before the reader's reads, but only through Qt's own
// futexes; a race detector built into our code does not see them when Qt
// is not built with it. This base hands the results over in a way both the
// hardware and such a tool see: the last step of run() (and of the finished
// notice) is a release store, and wait() here ends with the matching acquire
// load. Whoever reads the results (or frees them, or deletes the thread)
// after the end calls this wait(), or Taken() in a finished() slot, first.

#include <QtCore/QDeadlineTimer>
#include <QtCore/QThread>

#include <atomic>
#include <climits>

class CHandOverThread : public QThread
{
public:
    using QThread::QThread;

    // QThread::wait, then the hand-over of everything the run wrote; true
    // when the thread has ended (or never ran).
    bool wait(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever))
    {
        const bool ended = QThread::wait(deadline);
        if (ended)
            Taken();
        return ended;
    }
    bool wait(unsigned long milliseconds)
    {
        return wait(milliseconds == ULONG_MAX ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(milliseconds));
    }
    // The hand-over alone: true once a run has handed its results over.
    bool Taken() const { return m_bHandedOver.load(std::memory_order_acquire); }

protected:
    // The thread's work.
    virtual void Work() = 0;

private:
    void run() final
    {
        // Qt emits finished() after run() has returned, still on this thread,
        // and reads the thread object while it queues the notice for each
        // receiver. A receiver connected here comes after those connected
        // before the start, so its hand-over follows those reads too.
        if (!m_bFinishConnected) {
            m_bFinishConnected = true;
            connect(this, &QThread::finished, this, [this] { HandOver(); }, Qt::DirectConnection);
        }
        Work();
        HandOver();
    }
    void HandOver() { m_bHandedOver.store(true, std::memory_order_release); }

    bool m_bFinishConnected = false;

    std::atomic<bool> m_bHandedOver{false};
};
