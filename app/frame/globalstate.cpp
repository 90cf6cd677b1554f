#include "app/frame/globalstate.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QPointer>

CGlobalState* CGlobalState::s_pInstance = nullptr;

namespace {

bool IsRoutedEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

CGlobalState::CGlobalState(IGlobalStateReceiver* pReceiver)
    : QObject(nullptr)
    , m_pReceiver(pReceiver)
{
}

CGlobalState::~CGlobalState()
{
    if (m_bActive && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void CGlobalState::Activate(IGlobalStateReceiver* pReceiver)
{
    DeleteInstance();
    if (!pReceiver)
        return;

    CGlobalState* pRouter = new CGlobalState(pReceiver);
    s_pInstance = pRouter;
    pRouter->m_bActive = true;
    pReceiver->eventActivate();

    // The receiver may have ended or replaced the routing from eventActivate.
    if (s_pInstance != pRouter || !pRouter->m_bActive)
        return;

    // Installed after the application object's own filter, so it sees every
    // event of the GUI thread before that filter does.
    if (QCoreApplication* pApplication = QCoreApplication::instance())
        pApplication->installEventFilter(pRouter);
}

void CGlobalState::Deactivate()
{
    CGlobalState* pRouter = s_pInstance;
    // Ending twice must not tell the receiver twice.
    if (!pRouter || !pRouter->m_bActive)
        return;

    pRouter->m_bActive = false;
    if (QCoreApplication* pApplication = QCoreApplication::instance())
        pApplication->removeEventFilter(pRouter);
    if (pRouter->m_pReceiver)
        pRouter->m_pReceiver->eventDeactivate();
}

void CGlobalState::DeleteInstance()
{
    delete s_pInstance;
    s_pInstance = nullptr;
}

bool CGlobalState::eventFilter(QObject* pObject, QEvent* pEvent)
{
    if (m_bActive && m_pReceiver && IsRoutedEvent(pEvent->type())) {
        // The receiver may start a new routing from inside its filter, which
        // deletes this router; nothing of it may be touched afterwards.
        QPointer<CGlobalState> pSelf(this);
        const bool bDone = m_pReceiver->eventFilter(pObject, pEvent);
        if (!bDone)
            return true;
        if (pSelf && s_pInstance == this)
            Deactivate();
        // The receiver is done: this event goes to its target as usual.
        return false;
    }
    return QObject::eventFilter(pObject, pEvent);
}
