// Placeholder definitions; replaced by the real source.
#include "app/views/orvexposurelabel.h"

// @@label
OrvExposureLabel::OrvExposureLabel(QWidget *parent, Qt::WindowFlags flags) : QLabel(parent, flags) {}
void OrvExposureLabel::SetFixedSize(int w, int h) { setFixedSize(w, h); }
void OrvExposureLabel::SetChecked(bool c) { m_bChecked = c; }
void OrvExposureLabel::UpdateStyle(bool) {}
QString OrvExposureLabel::CheckedStyleText(int) { return {}; }
QString OrvExposureLabel::UncheckedStyleText() { return {}; }
void OrvExposureLabel::mousePressEvent(QMouseEvent *) {}
void OrvExposureLabel::mouseDoubleClickEvent(QMouseEvent *) {}
void OrvExposureLabel::enterEvent(QEnterEvent *) {}
void OrvExposureLabel::leaveEvent(QEvent *) {}
OrvExposureLabelWeightColor::OrvExposureLabelWeightColor(QWidget *parent, Qt::WindowFlags flags)
    : OrvExposureLabel(parent, flags) {}
void OrvExposureLabelWeightColor::mousePressEvent(QMouseEvent *) {}
// @@end label
