/*
 * Marks a button as modified by swapping its whole style sheet, and turns a right click on the
 * other button into a signal for its owner.
 */
#include "app/frame/GUI_PushButton.h"

#include <QtGui/QContextMenuEvent>

namespace GUI {

CPushButton::CPushButton(QWidget *pParent)
    : QPushButton(pParent)
{
}

void CPushButton::SetModifiedColor(const QColor &color)
{
    // Stored only: a border already shown keeps its colour until the next SetModified(true).
    m_ModifiedColor = color;
}

void CPushButton::SetModified(bool bModified)
{
    QString strStyle;
    if (bModified)
        strStyle = QString::fromLatin1(pcMODIFIED_STYLE).replace(QLatin1String("COLOR_TAG"), m_ModifiedColor.name());
    // A new style sheet makes Qt restyle the button, so an unchanged one is not set again.
    if (styleSheet() != strStyle)
        setStyleSheet(strStyle);
}

void CPushButton::SetChecked(bool bChecked, bool bSilent)
{
    // Restores whatever blocking the owner had set, rather than unblocking a
    // button the owner keeps quiet on purpose.
    const bool bWasBlocked = bSilent ? blockSignals(true) : signalsBlocked();
    setChecked(bChecked);
    blockSignals(bWasBlocked);
}

CContextMenuPushButton::CContextMenuPushButton(QWidget *pParent)
    : QPushButton(pParent)
{
}

void CContextMenuPushButton::contextMenuEvent(QContextMenuEvent *pEvent)
{
    if (isEnabled() && m_iContextMenuId != -1 && (!m_bCheckedOnly || isChecked()))
        emit SigContextMenu(m_iContextMenuId, pEvent->globalPos());
    QPushButton::contextMenuEvent(pEvent);
}

} // namespace GUI
