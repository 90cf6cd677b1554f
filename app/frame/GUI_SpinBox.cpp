/*
 * Runs the integer value box: setting and reporting its value, marking it against the neutral
 * value and correcting typed input. User changes arrive through Qt's valueChanged in ValueChanged,
 * while SetValue blocks that signal and reports by itself; both end in EmitSigValueChanged, which
 * compares with the last reported value. Restyling is skipped while the box is hidden, and
 * showEvent catches up.
 */
#include "app/frame/GUI_SpinBox.h"

#include "app/frame/GUI_ValueMarking.h"

#include <QtCore/QSignalBlocker>

#include <algorithm>

namespace GUI {

// ---------------------------------------------------------------------------
// CSpinBoxExt

using ValueMarking::MiddleOfRange;

CSpinBoxExt::CSpinBoxExt(QWidget *pParent, int iMin, int iMax)
    : QSpinBox(pParent)
    , m_iResetValue(MiddleOfRange(iMin, iMax))
    , m_iNeutralValue(MiddleOfRange(iMin, iMax))
    , m_iLastReportedValue(MiddleOfRange(iMin, iMax))
    , m_strBaseStyleSheet(pcBASE_STYLE_SHEET)
{
    // The range comes first: under Qt's default of 0..99, a middle of 500 would be cut to 99.
    setRange(iMin, iMax);
    setValue(MiddleOfRange(iMin, iMax));
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setContextMenuPolicy(Qt::NoContextMenu);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    // Typing 150 reports once, on Return or when the focus leaves, instead of for 1, 15 and 150.
    setKeyboardTracking(false);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QSpinBox::valueChanged, this, &CSpinBoxExt::ValueChanged);
}

void CSpinBoxExt::SetValue(int iValue, bool bSilent)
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

int CSpinBoxExt::GetValue() const
{
    return value();
}

void CSpinBoxExt::Reset(bool bSilent)
{
    if (value() != m_iResetValue)
        SetValue(m_iResetValue, bSilent);
}

bool CSpinBoxExt::HasResetValue() const
{
    // Tells whether the box currently stands at its reset value, not whether one was set.
    return value() == m_iResetValue;
}

void CSpinBoxExt::SetResetValue(int iValue)
{
    m_iResetValue = std::clamp(iValue, minimum(), maximum());
}

void CSpinBoxExt::SetNeutralValue(int iValue)
{
    // Clamped to the range in force now. The marking is not refreshed here; it follows at the next
    // value change or show.
    m_iNeutralValue = std::clamp(iValue, minimum(), maximum());
}

void CSpinBoxExt::SetNeutralValueEnabled(bool bEnabled)
{
    m_bNeutralValueEnabled = bEnabled;
}

bool CSpinBoxExt::HasNeutralValue() const
{
    return m_bNeutralValueEnabled && m_iNeutralValue == value();
}

void CSpinBoxExt::SetModifiedColor(const QColor &color)
{
    m_ModifiedColor = color;
}

void CSpinBoxExt::SetStyleSheet(const QString &strStyleSheet)
{
    m_strBaseStyleSheet = strStyleSheet;
}

void CSpinBoxExt::UpdateStyleSheet()
{
    ValueMarking::ApplyStyleSheet(*this, m_strBaseStyleSheet, m_bNeutralValueEnabled && value() != m_iNeutralValue,
                                  GetModifiedStyle());
}

QString CSpinBoxExt::GetModifiedStyle() const
{
    QString strStyle = "QSpinBox { color: COLOR_TAG; }";
    strStyle.replace("COLOR_TAG", m_ModifiedColor.name());
    return strStyle;
}

void CSpinBoxExt::EmitSigValueChanged(bool bSilent)
{
    // TakeNewValue must stay in front of the silent test, so that a silent change is remembered as
    // well.
    if (ValueMarking::TakeNewValue(m_iLastReportedValue, value()) && !bSilent)
        emit SigValueChanged();
}

void CSpinBoxExt::ValueChanged()
{
    if (isVisible())
        UpdateStyleSheet();
    EmitSigValueChanged(false);
}

QValidator::State CSpinBoxExt::validate(QString &text, int &pos) const
{
    return SpinBoxInput::Validate(static_cast<const QSpinBox &>(*this), text, QSpinBox::validate(text, pos));
}

void CSpinBoxExt::fixup(QString &text) const
{
    QSpinBox::fixup(text);
    int nearest = 0;
    // The number is put back between prefix and suffix, which textFromValue leaves out.
    if (SpinBoxInput::NearestInRange(static_cast<const QSpinBox &>(*this), text, nearest))
        text = prefix() + textFromValue(nearest) + suffix();
}

void CSpinBoxExt::wheelEvent(QWheelEvent *pEvent)
{
    if (hasFocus())
        QSpinBox::wheelEvent(pEvent);
    else
        pEvent->ignore();
}

void CSpinBoxExt::focusInEvent(QFocusEvent *pEvent)
{
    // The wheel belongs to the focus policy only while the box is focused; otherwise a wheel turn
    // would itself give it the focus and pass the hasFocus test in wheelEvent.
    setFocusPolicy(Qt::WheelFocus);
    QSpinBox::focusInEvent(pEvent);
}

void CSpinBoxExt::focusOutEvent(QFocusEvent *pEvent)
{
    setFocusPolicy(Qt::StrongFocus);
    QSpinBox::focusOutEvent(pEvent);
}

void CSpinBoxExt::showEvent(QShowEvent *pEvent)
{
    UpdateStyleSheet();
    QSpinBox::showEvent(pEvent);
}

// ---------------------------------------------------------------------------
// CSpinBox, CDoubleSpinBox

CSpinBox::CSpinBox(QWidget *pParent)
    : CSpinBoxBase<QSpinBox>(pParent)
{
}

CDoubleSpinBox::CDoubleSpinBox(QWidget *pParent)
    : CSpinBoxBase<QDoubleSpinBox>(pParent)
{
}

} // namespace GUI
