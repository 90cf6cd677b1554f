#include "app/mainwindow/engineguard.h"

#include <QtCore/QMetaObject>

#include <utility>

CEngineGuard::CEngineGuard(QObject *parent) : QObject(parent) {}

CEngineGuard::~CEngineGuard() = default;

bool CEngineGuard::Run(Operation operation)
{
    if (!operation)
        return true;
    if (IsBusy()) {
        // Newest wins: the older request described a state that no longer is.
        m_Pending = std::move(operation);
        emit requestDeferred();
        return false;
    }
    CScope scope(*this);
    operation();
    return true;
}

void CEngineGuard::DropPending()
{
    m_Pending = nullptr;
}

CEngineGuard::CScope::CScope(CEngineGuard &guard) : m_Guard(guard)
{
    m_Guard.Enter();
}

CEngineGuard::CScope::~CScope()
{
    m_Guard.Leave();
}

void CEngineGuard::Enter()
{
    ++m_iDepth;
}

void CEngineGuard::Leave()
{
    if (m_iDepth > 0)
        --m_iDepth;
    if (m_iDepth == 0 && m_Pending)
        SchedulePending();
}

void CEngineGuard::SchedulePending()
{
    if (m_bPendingScheduled)
        return;
    m_bPendingScheduled = true;
    // Queued, so the kept request starts only after the call stack that ended
    // the running operation has unwound.
    QMetaObject::invokeMethod(this, &CEngineGuard::RunPending, Qt::QueuedConnection);
}

void CEngineGuard::RunPending()
{
    m_bPendingScheduled = false;
    // A nested event loop may deliver this call while another operation has
    // begun meanwhile; that operation schedules it again when it ends.
    if (IsBusy() || !m_Pending)
        return;
    Operation operation = std::exchange(m_Pending, nullptr);
    Run(std::move(operation));
}
