#include "app/views/orvexposurelabel.h"

#include "app/frame/guistyle.h"

#include <QtGui/QEnterEvent>
#include <QtGui/QMouseEvent>

namespace {

constexpr int kDefaultWidth = 104;
constexpr int kDefaultHeight = 60;
constexpr int kWeightColorWidth = 24;

constexpr char kCheckedStyle[] =
    "QLabel { border-radius: STYLE_BORDERRADIUS; border-style: solid; border-width: %1px; "
    "border-color: #STYLE_SELECTCOLOR; background: #STYLE_BACKGROUND; }";

constexpr char kUncheckedStyle[] =
    "QLabel { border-radius: STYLE_BORDERRADIUS-2; border-style: solid; border-width: %1px; "
    "border-color: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 1, stop: 0 #STYLE_BORDERCOLOR+2, "
    "stop: 1 #STYLE_BORDERCOLOR+3); background: #STYLE_BACKGROUND; }";

} // namespace

OrvExposureLabel::OrvExposureLabel(QWidget *parent, Qt::WindowFlags flags) : QLabel(parent, flags)
{
    // No style sheet yet: owners style the label with their first SetChecked
    // or UpdateStyle, until then the plain box frame shows.
    setFixedSize(kDefaultWidth, kDefaultHeight);
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
}

void OrvExposureLabel::SetFixedSize(int width, int height)
{
    setFixedSize(width, height);
}

void OrvExposureLabel::SetChecked(bool checked)
{
    if (!m_bSelectable)
        return;
    // Restyled even without a change of state: the theme may have changed.
    UpdateStyle(checked);
    m_bChecked = checked;
}

QString OrvExposureLabel::CheckedStyleText(int borderWidth)
{
    return QString::fromLatin1(kCheckedStyle).arg(borderWidth + 2);
}

QString OrvExposureLabel::UncheckedStyleText()
{
    return QString::fromLatin1(kUncheckedStyle).arg(1);
}

void OrvExposureLabel::UpdateStyle(bool checked)
{
    const QString sheet = GUI::ReplaceStyleSheetCodes(checked ? CheckedStyleText(m_iBorderWidth) : UncheckedStyleText());
    // Setting a sheet polishes the label again, which is costly where runs
    // select hundreds of presets one after another; an unchanged sheet (the
    // same state in the same theme) needs no new polish.
    if (sheet != styleSheet())
        setStyleSheet(sheet);
}

void OrvExposureLabel::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    if (m_bClickLocked)
        return;
    // The new state follows the state before the signal: receivers that clear
    // this label during clicked() are overruled by the toggle.
    const bool wasChecked = m_bChecked;
    emit clicked();
    const bool nowChecked = (wasChecked && m_bKeepChecked) ? true : !wasChecked;
    SetChecked(nowChecked);
}

void OrvExposureLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    // QWidget hands the second press of a double click on to mousePressEvent.
    QWidget::mouseDoubleClickEvent(event);
    emit doubleClicked();
}

void OrvExposureLabel::enterEvent(QEnterEvent *event)
{
    emit entered();
    QWidget::enterEvent(event);
}

void OrvExposureLabel::leaveEvent(QEvent *event)
{
    emit left();
    QWidget::leaveEvent(event);
}

OrvExposureLabelWeightColor::OrvExposureLabelWeightColor(QWidget *parent, Qt::WindowFlags flags)
    : OrvExposureLabel(parent, flags)
{
    setFixedWidth(kWeightColorWidth);
}

void OrvExposureLabelWeightColor::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    emit clicked();
}
