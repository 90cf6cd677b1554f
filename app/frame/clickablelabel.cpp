/*
 * Signals on the press itself, without waiting for the release.
 */
#include "app/frame/clickablelabel.h"

void _QLabel::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    emit clicked();
}
