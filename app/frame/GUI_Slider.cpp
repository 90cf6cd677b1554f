/*
 * Lays out the parts of the labelled slider and keeps them in step with the committed value.
 * Movements arrive through SliderUpdated and SpinBoxUpdated, a caller's value through SetValue;
 * they commit first and then report the change before the finish. The write-back into the parts is
 * silent, which keeps the two slots from setting each other off. The range is fixed in Construct,
 * while step and grating are set later and affect each other: SetSingleStep clears the grating and
 * SetGrating derives a new step from it.
 */
#include "app/frame/GUI_Slider.h"

#include "app/frame/GUI_OpacityWidgets.h"
#include "app/frame/GUI_SpinBox.h"
#include "helper/helper_math.h"

#include <QtCore/QEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGridLayout>

#include <iostream>

namespace GUI {

namespace {

constexpr const char *pcSMALL_TEXT_STYLE = "font: 9px;";
constexpr const char *pcNAME_STYLE = "font: 10px;";

constexpr int iTOP_SPACING = 4;
constexpr int iVALUE_BOX_SPACING = 2;

// Given a parent, the layout becomes that widget's own; without one it has no owner until
// addLayout takes it over. Margins and spacing are zero, so the gaps come from the explicit
// addSpacing calls alone.
template <class TLayout>
TLayout *CreateTightLayout(QWidget *pParent = nullptr)
{
    auto *pLayout = new TLayout(pParent);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    return pLayout;
}

} // namespace

CSlider::CSlider(QWidget *pParent)
    : QWidget(pParent)
{
    Construct(QStringLiteral("Name"), QStringLiteral("Weak"), QStringLiteral("Strong"), QStringLiteral("Unit"), 0,
              100, false, -1);
}

CSlider::CSlider(QWidget *pParent, const QString &strName, const QString &strWeak, const QString &strStrong)
    : QWidget(pParent)
{
    Construct(strName, strWeak, strStrong, QString(), 0, 100, false, -1);
}

CSlider::CSlider(QWidget *pParent, const QString &strName, const QString &strWeak, const QString &strStrong,
                 const QString &strUnit, int iMin, int iMax, int iValueBoxWidth)
    : QWidget(pParent)
{
    Construct(strName, strWeak, strStrong, strUnit, iMin, iMax, true, iValueBoxWidth);
}

void CSlider::Construct(const QString &strName, const QString &strWeak, const QString &strStrong,
                        const QString &strUnit, int iMin, int iMax, bool bValueBox, int iValueBoxWidth)
{
    // A reversed range collapses onto its minimum, as the framework slider
    // does, so the control never holds a value its slider cannot show.
    m_iMin = iMin;
    m_iMax = Helper::MathMax(iMin, iMax);
    m_iGrating = 1;
    // The control starts in the middle of its range, 50 for 0..100. That value counts as already
    // reported, so setting it again emits nothing.
    m_iValue = Helper::MathMean(m_iMin, m_iMax);
    m_iLastReportedValue = m_iValue;
    m_bValueBox = bValueBox;
    m_bSmoothUpdate = false;
    m_bChangedSinceFinish = false;

    auto *pMainLayout = CreateTightLayout<QVBoxLayout>(this);
    auto *pTextGrid = CreateTightLayout<QGridLayout>();
    auto *pLeftBox = CreateTightLayout<QHBoxLayout>();
    auto *pMiddleBox = CreateTightLayout<QHBoxLayout>();
    auto *pRightBox = CreateTightLayout<QHBoxLayout>();
    auto *pSliderRow = CreateTightLayout<QHBoxLayout>();
    pTextGrid->addLayout(pLeftBox, 0, 0);
    pTextGrid->addLayout(pMiddleBox, 0, 1);
    pTextGrid->addLayout(pRightBox, 0, 2);
    pMainLayout->addSpacing(iTOP_SPACING);
    pMainLayout->addLayout(pTextGrid);
    pMainLayout->addLayout(pSliderRow);

    m_pWeakLabel = new COpacityLabel(strWeak, this);
    m_pWeakLabel->SetStyleSheet(QLatin1String(pcSMALL_TEXT_STYLE));
    m_pStrongLabel = new COpacityLabel(strStrong, this);
    m_pStrongLabel->SetStyleSheet(QLatin1String(pcSMALL_TEXT_STYLE));
    m_pNameLabel = new COpacityLabel(strName, this);
    m_pNameLabel->SetStyleSheet(QLatin1String(pcNAME_STYLE));

    pLeftBox->addWidget(m_pWeakLabel, 0, Qt::AlignLeft | Qt::AlignBottom);
    pLeftBox->addStretch();

    // Only this branch creates the unit label and the value box; without it both pointers stay
    // null, which is why the other methods test them.
    if (m_bValueBox) {
        pMiddleBox->addSpacing(iVALUE_BOX_SPACING);
        m_pUnitLabel = new COpacityLabel(strUnit, this);
        m_pUnitLabel->SetStyleSheet(QLatin1String(pcNAME_STYLE));
        pLeftBox->addWidget(m_pNameLabel, 0, Qt::AlignRight | Qt::AlignVCenter);

        m_pValueBox = new CSpinBoxExt(this, m_iMin, m_iMax);
        if (iValueBoxWidth > 0)
            m_pValueBox->setFixedWidth(iValueBoxWidth);
        // Set silently and before the connection below, so building the control does not run
        // SpinBoxUpdated while the slider does not exist yet.
        m_pValueBox->SetValue(m_iValue, true);
        pRightBox->addWidget(m_pValueBox, 0, Qt::AlignLeft | Qt::AlignVCenter);
        connect(m_pValueBox, &CSpinBoxExt::SigValueChanged, this, &CSlider::SpinBoxUpdated);
        pRightBox->addSpacing(iVALUE_BOX_SPACING);
        pRightBox->addWidget(m_pUnitLabel, 0, Qt::AlignLeft | Qt::AlignVCenter);
    } else {
        pMiddleBox->addWidget(m_pNameLabel, 0, Qt::AlignCenter);
    }

    pRightBox->addStretch();
    pRightBox->addWidget(m_pStrongLabel, 0, Qt::AlignRight | Qt::AlignBottom);

    m_pSlider = new COpacitySlider(m_iMin, m_iMax, this);
    m_pSlider->SetValue(m_iValue, true);
    pSliderRow->addWidget(m_pSlider);
    connect(m_pSlider, &COpacitySlider::SigValueChanged, this, &CSlider::SliderUpdated);
    // The release needs its own connection: the value was already committed during the drag, so
    // letting go need not change it, yet the finish has to be reported then.
    connect(m_pSlider, &COpacitySlider::SigSliderReleased, this, &CSlider::SliderUpdated);

    // Needs the range and the slider from above. For 0..100 the automatic step is 5.
    SetSingleStep(-1);
    SetOpacity(1.0f);
}

// ---------------------------------------------------------------------------
// Value

void CSlider::SetValue(int iValue, bool bSilent)
{
    CommitValue(iValue);
    // The order matters: the change report sets m_bChangedSinceFinish, which the finish report
    // tests. A value that snaps back to the last reported one triggers neither signal.
    EmitSigValueChanged(bSilent);
    EmitSigControlFinished(bSilent);
}

void CSlider::SetValueFloat(float fValue, bool bSilent)
{
    // The fraction goes through the grating like any other value, so it may read back differently:
    // 0.33 on 0..100 with a grating of 10 commits 30 and GetValueFloat returns 0.3.
    SetValue(Helper::MathLerp(m_iMin, m_iMax, fValue), bSilent);
}

float CSlider::GetValueFloat() const
{
    return Helper::MathPos(m_iMin, m_iMax, m_iValue);
}

void CSlider::CommitValue(int iValue)
{
    // The clamp still matters when there is no grating, because ApplyGrating then returns the
    // value unchecked.
    m_iValue = Helper::MathClamp(ApplyGrating(iValue), m_iMin, m_iMax);
    if (m_pSlider)
        m_pSlider->SetValue(m_iValue, true);
    if (m_pValueBox)
        m_pValueBox->SetValue(m_iValue, true);
}

int CSlider::ApplyGrating(int iValue) const
{
    if (m_iGrating < 2)
        return iValue;
    // Snapping a value that is already inside the range keeps the offsets
    // small; and where the maximum is not itself a grating point, the point
    // above it would be clamped onto the maximum and leave the grating, so
    // the point below is taken.
    const int iInRange = Helper::MathClamp(iValue, m_iMin, m_iMax);
    // The grating counts from the minimum, not from zero, so the offset from the minimum is what
    // gets snapped. With a minimum of 3 and a grating of 10, 17 has the offset 14, which snaps to
    // 10 and gives 13.
    const int iBase = Helper::MathQuantise(m_iMin, m_iGrating);
    int iSnapped = Helper::MathQuantise(iInRange - m_iMin + iBase, m_iGrating) - iBase + m_iMin;
    // In a range of 0..28 with a grating of 10, the value 28 snaps to 30 and drops back to 20, so
    // such a maximum cannot be reached.
    if (iSnapped > m_iMax)
        iSnapped -= m_iGrating;
    // Where the grating is wider than the range, stepping down could fall below the minimum, which
    // is always a valid point.
    return Helper::MathMax(iSnapped, m_iMin);
}

// ---------------------------------------------------------------------------
// Passed on to the slider

void CSlider::SetNeutralValue(int iValue)
{
    if (m_pSlider)
        m_pSlider->SetNeutralValue(iValue);
}

void CSlider::SetNeutralValueFloat(float fValue)
{
    // The fraction is turned into a value at once and handed on without being snapped to the
    // grating.
    SetNeutralValue(Helper::MathLerp(m_iMin, m_iMax, fValue));
}

void CSlider::SetNeutralValueEnabled(bool bEnabled)
{
    if (m_pSlider)
        m_pSlider->SetNeutralValueEnabled(bEnabled);
}

bool CSlider::HasNeutralValue() const
{
    return m_pSlider && m_pSlider->HasNeutralValue();
}

void CSlider::SetResetValue(int iValue)
{
    if (m_pSlider)
        m_pSlider->SetResetValue(iValue);
}

void CSlider::SetResetValueFloat(float fValue)
{
    SetResetValue(Helper::MathLerp(m_iMin, m_iMax, fValue));
}

void CSlider::SetQuantisationEnabled(bool bEnabled)
{
    if (m_pSlider)
        m_pSlider->SetQuantisationEnabled(bEnabled);
}

void CSlider::SetModifiedColor(const QColor &color)
{
    if (m_pSlider)
        m_pSlider->SetModifiedColor(color);
}

void CSlider::SetStyleSheet(const QString &strStops)
{
    if (m_pSlider)
        m_pSlider->SetStyleSheet(strStops);
}

void CSlider::TriggerAction(QAbstractSlider::SliderAction action)
{
    // Nothing is committed here; the slider's own change signal leads back to SliderUpdated, which
    // snaps and reports the new value. The single-step slots below work the same way.
    if (m_pSlider)
        m_pSlider->triggerAction(action);
}

void CSlider::SingleStepMinus()
{
    if (m_pSlider)
        m_pSlider->SingleStepMinus();
}

void CSlider::SingleStepPlus()
{
    if (m_pSlider)
        m_pSlider->SingleStepPlus();
}

// ---------------------------------------------------------------------------
// Steps

int CSlider::CalcSingleStep() const
{
    struct SStepForRange
    {
        int iMinRange;
        int iStep;
    };
    // The first row that fits wins, so the rows must stay in descending order of range. A range of
    // 100 misses 150 and takes the row for 60, giving a step of 5; below 30 the step is 1.
    static constexpr SStepForRange kSteps[] = {
        {15000, 1000}, {7500, 500}, {3000, 250}, {1500, 100}, {750, 50},
        {300, 25},     {150, 10},   {60, 5},     {30, 2},
    };
    // Widened before subtracting, since the distance between two int limits can exceed an int.
    const long long llRange = static_cast<long long>(m_iMax) - m_iMin;
    for (const SStepForRange &entry : kSteps) {
        if (llRange >= entry.iMinRange)
            return entry.iStep;
    }
    return 1;
}

void CSlider::SetSingleStep(int iStep)
{
    if (iStep <= 0)
        iStep = CalcSingleStep();
    if (m_pSlider)
        m_pSlider->setSingleStep(Helper::MathClamp(iStep, iMIN_STEP, iMAX_STEP));
    // The committed value stays where it is; only later values are free of the old grating.
    m_iGrating = 1;
}

void CSlider::SetGrating(int iGrating)
{
    m_iGrating = Helper::MathClamp(iGrating, iMIN_STEP, iMAX_STEP);
    if (m_pSlider) {
        // With an automatic step of 5 and a grating of 20, rounding gives 0, which is raised to
        // 20. A step much smaller than the grating would be snapped back to where it started and
        // the slider would not move. The current value is not snapped until the next commit.
        const int iStep = Helper::MathMax(Helper::MathQuantise(CalcSingleStep(), m_iGrating), m_iGrating);
        m_pSlider->setSingleStep(Helper::MathClamp(iStep, iMIN_STEP, iMAX_STEP));
    }
}

int CSlider::GetSingleStep() const
{
    return m_pSlider ? m_pSlider->singleStep() : 1;
}

// ---------------------------------------------------------------------------
// Appearance and state

void CSlider::SetEnabled(bool bEnabled)
{
    if (m_pSlider)
        m_pSlider->setEnabled(bEnabled);
    if (m_pValueBox)
        m_pValueBox->setEnabled(bEnabled);
}

bool CSlider::IsEnabled() const
{
    // The parts' own switches, not whether an ancestor is disabled: a hide
    // capsule compares this with the state it wants, and a disabled window
    // must not make it think every part is already switched off.
    return (m_pSlider && m_pSlider->isEnabledTo(this)) || (m_pValueBox && m_pValueBox->isEnabledTo(this));
}

void CSlider::SetOpacity(float fOpacity)
{
    // The value box cannot fade, so its neighbours stay opaque beside it.
    if (m_bValueBox)
        fOpacity = 1.0f;
    // The unit label is null in a control without a value box, hence the test in the loop.
    for (COpacityLabel *pLabel : {m_pWeakLabel, m_pStrongLabel, m_pNameLabel, m_pUnitLabel}) {
        if (pLabel)
            pLabel->SetOpacity(fOpacity);
    }
    if (m_pSlider)
        m_pSlider->SetOpacity(fOpacity);
}

void CSlider::SetSmoothUpdate(bool bSmoothUpdate)
{
    m_bSmoothUpdate = bSmoothUpdate;
}

// ---------------------------------------------------------------------------
// Reporting

void CSlider::EmitSigValueChanged(bool bSilent)
{
    if (m_iValue == m_iLastReportedValue)
        return;
    // Updated before the signal goes out, so a slot that sets the same value again finds nothing
    // new and does not recurse.
    m_iLastReportedValue = m_iValue;
    // A silent change counts too: the silent setter's own silent finish then
    // clears it, instead of the next adjustment reporting it.
    m_bChangedSinceFinish = true;
    if (!bSilent)
        emit SigValueChanged();
}

void CSlider::EmitSigControlFinished(bool bSilent)
{
    if (!m_bChangedSinceFinish)
        return;
    // Cleared before emitting, so a slot that calls back into the control cannot report the same
    // finish twice.
    m_bChangedSinceFinish = false;
    if (!bSilent)
        emit SigControlFinished();
}

void CSlider::SliderUpdated()
{
    if (!m_pSlider)
        return;
    // Writes the snapped value back into the slider, even in the middle of a drag.
    CommitValue(m_pSlider->GetValue());
    // While the handle is held the adjustment is not complete: only a smooth
    // control reports the intermediate values, and none reports the finish.
    if (m_pSlider->isSliderDown()) {
        if (m_bSmoothUpdate)
            EmitSigValueChanged(false);
        // The value is committed but, unless smooth, not reported. Dragging from 50 to 70
        // therefore gives one change at the release, and a drag that ends at 50 again gives none.
        return;
    }
    EmitSigValueChanged(false);
    EmitSigControlFinished(false);
}

void CSlider::SpinBoxUpdated()
{
    if (!m_pValueBox)
        return;
    // The value box does not report while digits are being typed, so each of its reports is a
    // complete adjustment and the finish follows at once.
    CommitValue(m_pValueBox->GetValue());
    EmitSigValueChanged(false);
    EmitSigControlFinished(false);
}

bool CSlider::event(QEvent *pEvent)
{
    if (pEvent->type() != QEvent::KeyPress)
        return QWidget::event(pEvent);

    // Return in the value box has already committed the typed value; it
    // hands the keyboard back to the slider. Other keys pass on to the
    // parent untouched.
    const auto *pKeyEvent = static_cast<QKeyEvent *>(pEvent);
    if (pKeyEvent->key() != Qt::Key_Return && pKeyEvent->key() != Qt::Key_Enter)
        return false;
    if (m_pValueBox && m_pValueBox->hasFocus()) {
        if (m_pSlider)
            m_pSlider->setFocus(Qt::OtherFocusReason);
        std::cout << "GUI::CSlider::event() -> Focus of spinbox removed." << std::endl;
    }
    // Consumed whichever part had the focus, so Return does not travel on to the parent, such as a
    // dialog that would press its default button.
    pEvent->accept();
    return true;
}

} // namespace GUI
