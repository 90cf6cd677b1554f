#pragma once

// Application-wide input routing: while one receiver is active, every mouse
// button, key and drop event of the application is offered to it before the
// object it was meant for sees it. The parameter picker uses this to pick a
// point or a colour anywhere in the application's windows.

#include <QtCore/QObject>

class QEvent;

class IGlobalStateReceiver
{
public:
    // Called when the receiver becomes the active one.
    virtual void eventActivate() {}
    // Called when the routing ends normally (not when another receiver takes
    // over or the router is deleted).
    virtual void eventDeactivate() {}
    // False consumes the event and keeps the routing going; true ends the
    // routing and lets this event through to its target.
    virtual bool eventFilter(QObject* pObject, QEvent* pEvent) = 0;

protected:
    // Receivers are owned and deleted through their own type.
    ~IGlobalStateReceiver() = default;
};

class CGlobalState : public QObject
{
    Q_OBJECT

public:
    // Makes the receiver the active one. An earlier router is deleted without
    // telling its receiver. A null receiver only removes the earlier router.
    static void Activate(IGlobalStateReceiver* pReceiver);
    // Ends the routing: tells the receiver and removes the filter; the router
    // object stays until the next Activate or DeleteInstance.
    static void Deactivate();
    // Deletes the router, if any, without telling its receiver.
    static void DeleteInstance();

    bool eventFilter(QObject* pObject, QEvent* pEvent) override;

    static CGlobalState* s_pInstance;

    // Not owned.
    IGlobalStateReceiver* m_pReceiver = nullptr;

private:
    explicit CGlobalState(IGlobalStateReceiver* pReceiver);
    ~CGlobalState() override;

    bool m_bActive = false;
};
