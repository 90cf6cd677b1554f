#include "app/frame/GUI_OpacityWidgets.h"

#include "app/frame/GUI_ValueMarking.h"

#include <QtCore/QSignalBlocker>
#include <QtCore/QTimer>
#include <QtGui/QHoverEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QTextOption>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionButton>
#include <QtWidgets/QStyleOptionGroupBox>
#include <QtWidgets/QStyleOptionSlider>

#include <algorithm>
#include <iostream>
#include <limits>

namespace GUI {

using ValueMarking::MiddleOfRange;

// ---------------------------------------------------------------------------
// COpacitySlider

COpacitySlider::COpacitySlider(int iMin, int iMax, QWidget *pParent)
    : COpacityBase<QSlider>(Qt::Horizontal, pParent)
    , m_iResetValue(MiddleOfRange(iMin, iMax))
    , m_iNeutralValue(MiddleOfRange(iMin, iMax))
    , m_iLastReportedValue(MiddleOfRange(iMin, iMax))
{
    setRange(iMin, iMax);
    setValue(MiddleOfRange(iMin, iMax));
    setSingleStep(1);
    setPageStep(0);

    m_pInputDelayTimer = new QTimer(this);
    m_pInputDelayTimer->setSingleShot(true);
    SetInputDelay(iDEFAULT_INPUT_DELAY);

    // The handle's hover look follows the mouse; not every style asks for
    // hover events by itself.
    setAttribute(Qt::WA_Hover);

    connect(this, &QSlider::valueChanged, this, &COpacitySlider::ValueChanged);
    connect(this, &QSlider::sliderReleased, this, &COpacitySlider::SliderReleased);
}

void COpacitySlider::SetValue(int iValue, bool bSilent)
{
    iValue = std::clamp(iValue, minimum(), maximum());
    {
        const QSignalBlocker blocker(this);
        setValue(iValue);
    }
    EmitSigValueChanged(bSilent);
    if (isVisible())
        UpdateStyleSheet();
}

int COpacitySlider::GetValue() const
{
    return value();
}

void COpacitySlider::SetNeutralValue(int iValue)
{
    m_iNeutralValue = std::clamp(iValue, minimum(), maximum());
}

void COpacitySlider::SetResetValue(int iValue)
{
    m_iResetValue = std::clamp(iValue, minimum(), maximum());
}

void COpacitySlider::SetNeutralValueEnabled(bool bEnabled)
{
    m_bNeutralValueEnabled = bEnabled;
}

bool COpacitySlider::HasNeutralValue() const
{
    return m_bNeutralValueEnabled && m_iNeutralValue == value();
}

void COpacitySlider::SetQuantisationEnabled(bool bEnabled)
{
    m_bQuantisationEnabled = bEnabled;
}

void COpacitySlider::SetInputDelay(int iMilliseconds)
{
    m_pInputDelayTimer->setInterval(std::clamp(iMilliseconds, 0, iMAX_INPUT_DELAY));
}

int COpacitySlider::GetInputDelay() const
{
    return m_pInputDelayTimer->interval();
}

void COpacitySlider::SetModifiedColor(const QColor &color)
{
    m_ModifiedColor = color;
}

void COpacitySlider::SetStyleSheet(const QString &strStops)
{
    if (strStops.isEmpty())
        m_strBaseStyleSheet.clear();
    else
        m_strBaseStyleSheet =
            "QSlider::groove:horizontal { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, " + strStops + "); }";
    if (isVisible())
        UpdateStyleSheet();
}

bool COpacitySlider::IsOnHandle(const QPoint &position) const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    return handle.contains(position);
}

void COpacitySlider::UpdateActiveSubconstrols(const QPoint &position)
{
    const int iActive = IsOnHandle(position) ? eSUBCONTROL_HANDLE : eSUBCONTROL_NONE;
    if (iActive == m_iActiveSubControl)
        return;
    m_iActiveSubControl = iActive;
    update();
}

void COpacitySlider::UpdateStyleSheet()
{
    ValueMarking::ApplyStyleSheet(*this, m_strBaseStyleSheet, m_bNeutralValueEnabled && value() != m_iNeutralValue,
                                  GetModifiedStyle());
}

QString COpacitySlider::GetModifiedStyle() const
{
    QString strStyle = "QSlider::handle:horizontal { background: COLOR_TAG0; }"
                       "QSlider::handle:horizontal:hover { background: COLOR_TAG1; }";
    strStyle.replace("COLOR_TAG0", m_ModifiedColor.name());
    strStyle.replace("COLOR_TAG1", m_ModifiedColor.lighter(130).name());
    return strStyle;
}

void COpacitySlider::EmitSigValueChanged(bool bSilent)
{
    if (ValueMarking::TakeNewValue(m_iLastReportedValue, value()) && !bSilent)
        emit SigValueChanged();
}

void COpacitySlider::EmitSigSliderReleased(bool bSilent)
{
    if (!bSilent)
        emit SigSliderReleased();
}

void COpacitySlider::SingleStepMinus()
{
    if (!isEnabled())
        return;
    std::cout << "GUI::COpacitySlider::SingleStepMinus()" << std::endl;
    SetValue(value() - singleStep(), false);
}

void COpacitySlider::SingleStepPlus()
{
    if (!isEnabled())
        return;
    std::cout << "GUI::COpacitySlider::SingleStepPlus() -> Quantisation: "
              << (m_bQuantisationEnabled ? "Enabled" : "Disabled") << std::endl;
    const int iStep = singleStep();
    int iCandidate = value() + iStep;
    // Only the first step up from the minimum is quantised, so that a range
    // starting off the grid (-7 with step 5) reaches the grid (0, not -2).
    if (m_bQuantisationEnabled && iStep != 0 && value() == minimum() && iCandidate % iStep != 0) {
        std::cout << "GUI::COpacitySlider::SingleStepPlus() -> New value has been quantised." << std::endl;
        iCandidate = (iCandidate / iStep) * iStep;
    }
    SetValue(iCandidate, false);
}

void COpacitySlider::ValueChanged()
{
    UpdateStyleSheet();
    EmitSigValueChanged(false);
}

void COpacitySlider::SliderReleased()
{
    UpdateStyleSheet();
    EmitSigSliderReleased(false);
}

bool COpacitySlider::event(QEvent *pEvent)
{
    switch (pEvent->type()) {
    case QEvent::KeyPress:
    {
        // Left and Right step at once; they bypass the key-rate limit.
        const int iKey = static_cast<QKeyEvent *>(pEvent)->key();
        if (iKey == Qt::Key_Left || iKey == Qt::Key_Right) {
            if (iKey == Qt::Key_Left)
                SingleStepMinus();
            else
                SingleStepPlus();
            pEvent->accept();
            return true;
        }
        break;
    }
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
        UpdateActiveSubconstrols(static_cast<QHoverEvent *>(pEvent)->position().toPoint());
        break;
    default:
        break;
    }
    return COpacityBase<QSlider>::event(pEvent);
}

void COpacitySlider::mousePressEvent(QMouseEvent *pEvent)
{
    // The press that follows a double click on the handle must neither start
    // a drag nor move the value just reset.
    if (m_bPressSuppressed) {
        pEvent->ignore();
        return;
    }
    COpacityBase<QSlider>::mousePressEvent(pEvent);
}

void COpacitySlider::mouseReleaseEvent(QMouseEvent *pEvent)
{
    m_bPressSuppressed = false;
    COpacityBase<QSlider>::mouseReleaseEvent(pEvent);
}

void COpacitySlider::mouseDoubleClickEvent(QMouseEvent *pEvent)
{
    const QPoint position = pEvent->position().toPoint();
    if (IsOnHandle(position)) {
        // Through the framework's setter, so that the change is reported.
        setValue(m_iResetValue);
        UpdateActiveSubconstrols(position);
        m_bPressSuppressed = true;
    }
    // The framework passes a double click on as a press.
    COpacityBase<QSlider>::mouseDoubleClickEvent(pEvent);
}

void COpacitySlider::wheelEvent(QWheelEvent *pEvent)
{
    if (!hasFocus()) {
        // Ignored, so the wheel scrolls the panel the slider sits in.
        pEvent->ignore();
        return;
    }
    // The framework bounds the lines a wheel turn scrolls by the page step,
    // and the page step here is 0, so the wheel would never move the slider.
    // Lift the bound to the whole range for this event; a page scroll
    // (Ctrl or Shift) keeps the page step of 0 and scrolls nothing.
    const int iPageStep = pageStep();
    const bool bLiftBound =
        iPageStep == 0 && !(pEvent->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier));
    if (bLiftBound)
        setPageStep(static_cast<int>(
            std::min<long long>(std::numeric_limits<int>::max(), static_cast<long long>(maximum()) - minimum())));
    COpacityBase<QSlider>::wheelEvent(pEvent);
    if (bLiftBound)
        setPageStep(iPageStep);
}

void COpacitySlider::keyPressEvent(QKeyEvent *pEvent)
{
    // A key that arrives while the delay runs is dropped (and stays
    // accepted, so that it does not reach the parent either).
    if (m_pInputDelayTimer->isActive())
        return;
    COpacityBase<QSlider>::keyPressEvent(pEvent);
    // A delay of 0 means no limit; a zero timer would still drop every key
    // that arrives before the event loop runs again.
    if (m_pInputDelayTimer->interval() > 0)
        m_pInputDelayTimer->start();
}

void COpacitySlider::focusInEvent(QFocusEvent *pEvent)
{
    setFocusPolicy(Qt::WheelFocus);
    COpacityBase<QSlider>::focusInEvent(pEvent);
}

void COpacitySlider::focusOutEvent(QFocusEvent *pEvent)
{
    setFocusPolicy(Qt::StrongFocus);
    COpacityBase<QSlider>::focusOutEvent(pEvent);
}

void COpacitySlider::paintEvent(QPaintEvent * /*pEvent*/)
{
    QPainter painter(this);
    painter.setOpacity(m_fOpacity);

    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    // The handle shows its hover look only while the mouse is over it.
    option.activeSubControls = QStyle::SubControls(m_iActiveSubControl);
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
}

void COpacitySlider::showEvent(QShowEvent *pEvent)
{
    UpdateStyleSheet();
    COpacityBase<QSlider>::showEvent(pEvent);
}

// ---------------------------------------------------------------------------
// COpacityLabel

COpacityLabel::COpacityLabel(const QString &strText, QWidget *pParent)
    : COpacityBase<QLabel>(strText, pParent)
{
}

void COpacityLabel::SetStyleSheet(const QString &strStyleSheet)
{
    m_strStyleSheet = strStyleSheet;
}

void COpacityLabel::paintEvent(QPaintEvent * /*pEvent*/)
{
    // Only the text, left-aligned and word-wrapped: the faded labels of a
    // control line up whatever alignment a caller set.
    QPainter painter(this);
    painter.setOpacity(m_fOpacity);
    painter.drawText(QRectF(contentsRect()), text(), QTextOption());
}

void COpacityLabel::showEvent(QShowEvent *pEvent)
{
    if (!m_strStyleSheet.isEmpty() && m_strStyleSheet != styleSheet())
        setStyleSheet(m_strStyleSheet);
    COpacityBase<QLabel>::showEvent(pEvent);
}

// ---------------------------------------------------------------------------
// COpacityPushButton, COpacityGroupBox

COpacityPushButton::COpacityPushButton(QWidget *pParent)
    : COpacityBase<QPushButton>(pParent)
{
}

void COpacityPushButton::paintEvent(QPaintEvent * /*pEvent*/)
{
    QPainter painter(this);
    painter.setOpacity(m_fOpacity);
    QStyleOptionButton option;
    initStyleOption(&option);
    style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
}

COpacityGroupBox::COpacityGroupBox(QWidget *pParent)
    : COpacityBase<QGroupBox>(pParent)
{
}

void COpacityGroupBox::paintEvent(QPaintEvent * /*pEvent*/)
{
    QPainter painter(this);
    painter.setOpacity(m_fOpacity);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    style()->drawComplexControl(QStyle::CC_GroupBox, &option, &painter, this);
}

// ---------------------------------------------------------------------------
// CCheckBox

CCheckBox::CCheckBox(QWidget *pParent)
    : QCheckBox(pParent)
{
    setChecked(false);
    connect(this, &QCheckBox::toggled, this, &CCheckBox::Toggled);
    Update();
}

void CCheckBox::SetValue(bool bValue, bool bSilent)
{
    {
        const QSignalBlocker blocker(this);
        setChecked(bValue);
    }
    EmitSigValueChanged(bSilent);
    Update();
}

bool CCheckBox::GetValue() const
{
    return isChecked();
}

void CCheckBox::SetNeutralValue(bool bValue)
{
    m_bNeutralValue = bValue;
}

void CCheckBox::SetNeutralValueEnabled(bool bEnabled)
{
    m_bNeutralValueEnabled = bEnabled;
}

bool CCheckBox::HasNeutralValue() const
{
    return m_bNeutralValueEnabled && isChecked() == m_bNeutralValue;
}

void CCheckBox::SetModifiedColor(const QColor &color)
{
    m_ModifiedColor = color;
}

void CCheckBox::Update()
{
    // The check box has no base style of its own.
    ValueMarking::ApplyStyleSheet(*this, QString(), m_bNeutralValueEnabled && isChecked() != m_bNeutralValue,
                                  GetModifiedStyle());
}

QString CCheckBox::GetModifiedStyle() const
{
    QString strStyle = "QCheckBox::indicator:checked { background: COLOR_TAG; }"
                       "QCheckBox::indicator:unchecked { background: COLOR_TAG; }";
    strStyle.replace("COLOR_TAG", m_ModifiedColor.name());
    return strStyle;
}

void CCheckBox::EmitSigValueChanged(bool bSilent)
{
    if (ValueMarking::TakeNewValue(m_bLastReportedValue, isChecked()) && !bSilent)
        emit SigValueChanged();
}

void CCheckBox::Toggled(bool /*bChecked*/)
{
    Update();
    EmitSigValueChanged(false);
}

} // namespace GUI
