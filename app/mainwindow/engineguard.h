#pragma once
// One engine operation at a time on the GUI thread.
//
// The engine lock is recursive, so it cannot stop the GUI thread from entering
// the engine a second time: while a computation runs on the GUI thread, the
// progress window processes events, and a slot reached from there (a slider
// move, a tile click, a timer) would start its own engine operation in the
// middle of the running one, over the same shared buffers.
//
// The main window's slots therefore start their engine operations through
// CEngineGuard::Run. While an operation runs, a further request is kept instead
// of run; only the newest request is kept, since it describes the state the
// user wants to see. It runs from the event loop once the running operation
// has ended, never from inside the call that ended it, so the slot that started
// the first operation finishes before the next one begins.
//
// The guard lives on the GUI thread and is used there only.

#include <QtCore/QObject>

#include <functional>

class CEngineGuard : public QObject
{
    Q_OBJECT

public:
    using Operation = std::function<void()>;

    explicit CEngineGuard(QObject *parent = nullptr);
    ~CEngineGuard() override;

    CEngineGuard(const CEngineGuard &) = delete;
    CEngineGuard &operator=(const CEngineGuard &) = delete;

    // Runs the operation at once when none is running and returns true.
    // Otherwise keeps it in place of any request kept before and returns
    // false. An empty operation is ignored (and reported as run).
    bool Run(Operation operation);

    // True while an operation runs (through Run or inside a CScope).
    bool IsBusy() const { return m_iDepth > 0; }

    // True while a kept request waits for the running operation to end.
    bool HasPending() const { return static_cast<bool>(m_Pending); }

    // Forgets the kept request, e.g. when the document it was meant for is
    // closed.
    void DropPending();

    // Marks an engine operation that is started by other means than Run (a
    // construction step, a modal window's own computation), so that requests
    // made meanwhile are kept as well. Scopes nest.
    class CScope
    {
    public:
        explicit CScope(CEngineGuard &guard);
        ~CScope();
        CScope(const CScope &) = delete;
        CScope &operator=(const CScope &) = delete;

    private:
        CEngineGuard &m_Guard;
    };

signals:
    // A request was kept because an operation was running.
    void requestDeferred();

private:
    void Enter();
    void Leave();
    void SchedulePending();
    void RunPending();

    int m_iDepth = 0;
    Operation m_Pending;
    bool m_bPendingScheduled = false;
};
