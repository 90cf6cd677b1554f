/*
 * Gives a section its frame and, at each show, fills the theme's codes into the border style.
 */
#include "app/frame/GUI_SectionFrame.h"

#include "app/frame/guistyle.h"

#include <QtWidgets/QStyle>

namespace GUI {

CSectionFrame::CSectionFrame(QWidget *pParent)
    : QFrame(pParent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setFrameRect(QStyle::visualRect(layoutDirection(), rect(), rect()));
    // The "#Frame" selector matches this name; under another name the border style would not
    // apply.
    setObjectName(QStringLiteral("Frame"));
}

void CSectionFrame::showEvent(QShowEvent *pEvent)
{
    const QString strStyle = ReplaceStyleSheetCodes(QLatin1String(pcSTYLE_SHEET));
    if (styleSheet() != strStyle)
        setStyleSheet(strStyle);
    QFrame::showEvent(pEvent);
}

} // namespace GUI
