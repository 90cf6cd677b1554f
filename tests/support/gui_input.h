#pragma once
// Input for widget tests on the offscreen platform, sent straight to a
// widget with QCoreApplication::sendEvent, and a window that really holds the
// keyboard focus.

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QSlider>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionSlider>
#include <QtWidgets/QWidget>

namespace TestInput {

// A press and a release of the key; text for keys that type something.
inline void SendKey(QWidget *pWidget, int iKey, const QString &strText = QString())
{
    QKeyEvent press(QEvent::KeyPress, iKey, Qt::NoModifier, strText);
    QCoreApplication::sendEvent(pWidget, &press);
    QKeyEvent release(QEvent::KeyRelease, iKey, Qt::NoModifier, strText);
    QCoreApplication::sendEvent(pWidget, &release);
}

// A left-button event at the position: moves and presses hold the button,
// a release lets it go.
inline void SendMouse(QWidget *pWidget, QEvent::Type type, const QPoint &position)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const QPointF local(position);
    QMouseEvent event(type, local, local, QPointF(pWidget->mapToGlobal(position)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(pWidget, &event);
}

// One notch of the wheel upwards, over the widget's centre. True when the
// widget took the event; an ignored wheel event passes on to the parent
// widget when it comes from the window system (the framework does not pass
// on a sent one, so tests look at the mark).
inline bool SendWheel(QWidget *pWidget)
{
    const QPointF position(pWidget->width() / 2.0, pWidget->height() / 2.0);
    QWheelEvent event(position, pWidget->mapToGlobal(position), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(pWidget, &event);
    return event.isAccepted();
}

// Shows the window and makes it the active one, so that widgets in it can
// hold the keyboard focus.
inline bool ShowActive(QWidget *pWindow)
{
    pWindow->show();
    pWindow->activateWindow();
    QApplication::setActiveWindow(pWindow);
    for (int i = 0; i < 100 && !pWindow->isActiveWindow(); ++i)
        QCoreApplication::processEvents();
    return pWindow->isActiveWindow();
}

// Moves the focus to the widget (in an active window) for the reason given:
// Qt::MouseFocusReason stands for a click into it.
inline bool GiveFocus(QWidget *pWidget, Qt::FocusReason reason = Qt::OtherFocusReason)
{
    pWidget->setFocus(reason);
    QCoreApplication::processEvents();
    return pWidget->hasFocus();
}

// The centre of the slider's handle as its style places it.
inline QPoint HandleCentre(const QSlider &slider)
{
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.orientation = slider.orientation();
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.sliderPosition = slider.sliderPosition();
    option.sliderValue = slider.value();
    option.singleStep = slider.singleStep();
    option.pageStep = slider.pageStep();
    option.upsideDown = slider.invertedAppearance();
    option.subControls = QStyle::SC_All;
    return slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider).center();
}

} // namespace TestInput
