#include "app/frame/GUI_ComboBox.h"

#include <QtCore/QSignalBlocker>
#include <QtGui/QWheelEvent>

#include <iostream>

namespace GUI {

CComboBox::CComboBox(QWidget *pParent)
    : QComboBox(pParent)
{
    // Not wheel focus: the wheel alone must never select the box.
    setFocusPolicy(Qt::StrongFocus);
}

void CComboBox::SetCurrentIndex(int iIndex, bool bSilent)
{
    if (bSilent) {
        const QSignalBlocker blocker(this);
        setCurrentIndex(iIndex);
    } else {
        setCurrentIndex(iIndex);
    }
}

void CComboBox::wheelEvent(QWheelEvent *pEvent)
{
    if (hasFocus()) {
        std::cout << "GUI::CComboBox::wheelEvent -> Proceed." << std::endl;
        QComboBox::wheelEvent(pEvent);
    } else {
        // Ignored, so the wheel scrolls the panel the box sits in.
        std::cout << "GUI::CComboBox::wheelEvent -> Ignored." << std::endl;
        pEvent->ignore();
    }
}

} // namespace GUI
