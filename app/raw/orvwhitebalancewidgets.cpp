/*
 * Turns presses and button-held moves on the strip into a temperature signal, and focus entering
 * the box into another; the base class handles the event first in both widgets.
 */
#include "app/raw/orvwhitebalancewidgets.h"

#include <QtGui/QMouseEvent>

OrvWhiteBalanceLabel::OrvWhiteBalanceLabel(QWidget *parent) : QLabel(parent) {}

OrvWhiteBalanceLabel::~OrvWhiteBalanceLabel() = default;

void OrvWhiteBalanceLabel::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    Report(event);
}

void OrvWhiteBalanceLabel::mouseMoveEvent(QMouseEvent *event)
{
    // Moves arrive only while a button is held: mouse tracking stays off.
    QLabel::mouseMoveEvent(event);
    Report(event);
}

void OrvWhiteBalanceLabel::Report(const QMouseEvent *event)
{
    // The width divides below, so an empty strip reports nothing. At width 310, x = 62 gives 1000
    // + 15500 * 62 / 310 = 4100.
    if (width() <= 0)
        return;
    const float x = static_cast<float>(event->position().x());
    emit valueSelected(fLOWEST_KELVIN + (fHIGHEST_KELVIN - fLOWEST_KELVIN) * x / static_cast<float>(width()));
}

OrvWhiteBalanceSpinBox::OrvWhiteBalanceSpinBox(QWidget *parent) : QSpinBox(parent) {}

OrvWhiteBalanceSpinBox::~OrvWhiteBalanceSpinBox() = default;

void OrvWhiteBalanceSpinBox::focusInEvent(QFocusEvent *event)
{
    QSpinBox::focusInEvent(event);
    emit gotFocus();
}
