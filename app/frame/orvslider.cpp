#include "app/frame/orvslider.h"

#include "app/frame/GUI_SpinBox.h"
#include "helper/helper_math.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"

#include <QtCore/QSignalBlocker>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPaintEvent>
#include <QtGui/QShowEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpacerItem>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

constexpr const char *pcNO_GRADIENT = " ";
constexpr const char *pcUNDEFINED = "UNDEFINED";
constexpr int iVALUE_BOX_WIDTH = 40;
constexpr int iNAME_LABEL_MIN_WIDTH = 90;
constexpr int iMID_AREA_SPACING = 2;
constexpr int iVALUE_SPACER_WIDTH = 4;
constexpr int iINNER_SLIDER_HEIGHT = 14;
constexpr int iCENTERED_STRETCH = 8;

double (*s_pTimeSource)() = nullptr;

double Now()
{
    return s_pTimeSource ? s_pTimeSource() : MP_UI_GetActualTime();
}

long long Span(int iMin, int iMax)
{
    return static_cast<long long>(iMax) - iMin;
}

int ClampToInt(long long llValue)
{
    return static_cast<int>(Helper::MathClamp<long long>(llValue, INT_MIN, INT_MAX));
}

// min + trunc(span x) with x held to 0..1 (NaN counts as 0), in single
// precision; span is at most 2^32 + 1, so the product converts exactly.
int ValueAtFraction(int iMin, long long llSpan, float fFraction)
{
    const float fClamped = std::isnan(fFraction) ? 0.0f : Helper::MathClamp(fFraction, 0.0f, 1.0f);
    const float fOffset = std::trunc(static_cast<float>(llSpan) * fClamped);
    return ClampToInt(iMin + static_cast<long long>(fOffset));
}

// min + round(span x), half away from zero, held to min..max.
int NearestValueAtFraction(int iMin, int iMax, float fFraction)
{
    const long long llValue = iMin + static_cast<long long>(
        Helper::MathRound(static_cast<float>(Span(iMin, iMax)) * fFraction));
    return static_cast<int>(Helper::MathClamp<long long>(llValue, iMin, std::max(iMin, iMax)));
}

// (v - min) / (max - min), not clamped. An empty range has no fraction to
// give; 0 keeps NaN out of the projects that store these values.
float FractionOf(int iValue, int iMin, int iMax)
{
    if (iMax <= iMin)
        return 0.0f;
    return static_cast<float>(static_cast<long long>(iValue) - iMin) / static_cast<float>(Span(iMin, iMax));
}

} // namespace

// ---------------------------------------------------------------------------
// _QSlider

_QSlider::_QSlider(Qt::Orientation orientation, QWidget *pParent)
    : QSlider(orientation, pParent)
{
}

void _QSlider::SetKeyInterval(double dMilliseconds)
{
    m_dKeyInterval = dMilliseconds > 0.0 ? dMilliseconds : 0.0;
}

void _QSlider::mouseReleaseEvent(QMouseEvent *pEvent)
{
    // A press that did not grab the handle pages by nothing (the page step
    // stays 0); the release moves the handle to the clicked place instead.
    if (!isSliderDown() && width() > 0) {
        const float fX = static_cast<float>(pEvent->position().x());
        const float fValue = static_cast<float>(static_cast<long long>(minimum()) - 1) +
                             static_cast<float>(Span(minimum(), maximum()) + 2) * (fX / static_cast<float>(width()));
        setValue(MP_TruncToInt(fValue));
    }
    QSlider::mouseReleaseEvent(pEvent);
}

void _QSlider::wheelEvent(QWheelEvent *pEvent)
{
    // Without the focus the wheel scrolls the panel the slider sits in.
    if (!hasFocus()) {
        pEvent->ignore();
        return;
    }
    // The framework limits a wheel turn to one page step everywhere but on
    // macOS, and the page step here is 0, so it would never move. A notch
    // moves the handle by the system's wheel lines of single steps, as the
    // framework does on macOS; fractions of a step from fine-grained wheels
    // and touchpads are kept for the next event. Upwards and to the right
    // raise the value.
    const QPoint angle = pEvent->angleDelta();
    int iDelta = angle.y() != 0 ? angle.y() : -angle.x();
    if (pEvent->inverted() != invertedControls())
        iDelta = -iDelta;
    const float fSteps = static_cast<float>(QApplication::wheelScrollLines()) * (static_cast<float>(iDelta) / 120.0f) *
                         static_cast<float>(singleStep());
    if (m_fWheelRemainder != 0.0f && (fSteps < 0.0f) != (m_fWheelRemainder < 0.0f))
        m_fWheelRemainder = 0.0f;
    m_fWheelRemainder += fSteps;
    const int iSteps = MP_TruncToInt(m_fWheelRemainder);
    m_fWheelRemainder -= static_cast<float>(iSteps);

    const int iBefore = value();
    setSliderPosition(ClampToInt(static_cast<long long>(iBefore) + iSteps));
    pEvent->setAccepted(value() != iBefore);
}

void _QSlider::keyPressEvent(QKeyEvent *pEvent)
{
    const double dNow = Now();
    if (dNow - m_dLastKeyTime >= m_dKeyInterval) {
        m_dLastKeyTime = dNow;
        QSlider::keyPressEvent(pEvent);
    } else {
        // Dropped, and kept from the owner, whose own key handling would
        // move a value the inner slider does not show.
        pEvent->accept();
    }
}

// ---------------------------------------------------------------------------
// OrvSlider: construction

OrvSlider::OrvSlider(QWidget *pParent, const QString &strLow, const QString &strHigh, int iMin, int iMax)
    : QAbstractSlider(pParent)
{
    Construct(QString::fromLatin1(pcUNDEFINED), strLow, strHigh, QString::fromLatin1(pcUNDEFINED), iMin, iMax,
              iAUTOMATIC_STEP, 1, QString::fromLatin1(pcNO_GRADIENT), false, false);
}

OrvSlider::OrvSlider(QWidget *pParent, const QString &strLow, const QString &strHigh)
    : OrvSlider(pParent, strLow, strHigh, 0, 100)
{
}

OrvSlider::OrvSlider(QWidget *pParent, const QString &strName, const QString &strLow, const QString &strHigh,
                     bool bCentered)
    : QAbstractSlider(pParent)
{
    Construct(strName, strLow, strHigh, tr("%"), 0, 100, iAUTOMATIC_STEP, 1, QString::fromLatin1(pcNO_GRADIENT),
              true, bCentered);
}

OrvSlider::OrvSlider(QWidget *pParent, const QString &strName, const QString &strLow, const QString &strHigh,
                     const QString &strUnit, int iMin, int iMax, bool bCentered)
    : QAbstractSlider(pParent)
{
    Construct(strName, strLow, strHigh, strUnit, iMin, iMax, iAUTOMATIC_STEP, 1,
              QString::fromLatin1(pcNO_GRADIENT), true, bCentered);
}

OrvSlider::OrvSlider(QWidget *pParent, const QString &strName, const QString &strLow, const QString &strHigh,
                     const QString &strUnit, int iMin, int iMax, int iStep, unsigned int uiQuantum,
                     bool bUpdateWhileDragging, const QString &strStops, bool bCentered)
    : QAbstractSlider(pParent)
    , m_bUpdateWhileDragging(bUpdateWhileDragging)
{
    Construct(strName, strLow, strHigh, strUnit, iMin, iMax, iStep, uiQuantum, strStops, true, bCentered);
}

void OrvSlider::Construct(const QString &strName, const QString &strLow, const QString &strHigh,
                          const QString &strUnit, int iMin, int iMax, int iStep, unsigned int uiQuantum,
                          const QString &strStops, bool bMidAreaVisible, bool bCentered)
{
    setRange(iMin, iMax);
    m_bStyleSheetsSet = false;
    m_dLastPressTime = 0.0;
    m_iLastReportedValue = iNO_REPORTED_VALUE;
    m_iBaseMin = iMin;
    m_iBaseMax = iMax;
    m_bIsRadius = false;

    setSingleStep(iStep == iAUTOMATIC_STEP ? AutomaticSingleStep() : iStep);
    setPageStep(0);
    SetCenterValueF(0.5f);
    m_uiQuantum = uiQuantum == 0 ? 1 : uiQuantum;

    auto *pLayout = new QVBoxLayout(this);
    pLayout->setAlignment(Qt::AlignTop);
    pLayout->setSpacing(0);
    pLayout->setContentsMargins(0, 0, 0, 0);

    auto *pTextRow = new QHBoxLayout;
    pTextRow->setSpacing(0);
    pTextRow->setContentsMargins(0, 0, 0, 0);
    pLayout->addLayout(pTextRow);
    m_pLowLabel = new QLabel(strLow, this);
    m_pLowLabel->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    pTextRow->addWidget(m_pLowLabel);
    if (bCentered)
        CreateMidAreaCentered(pTextRow, strName, strUnit);
    else
        CreateMidArea(pTextRow, strName, strUnit);
    m_pHighLabel = new QLabel(strHigh, this);
    m_pHighLabel->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    pTextRow->addWidget(m_pHighLabel);
    if (!bMidAreaVisible)
        SetMidAreaVisible(false);

    auto *pSliderRow = new QHBoxLayout;
    pSliderRow->setSpacing(0);
    pSliderRow->setContentsMargins(0, 0, 0, 0);
    pLayout->addLayout(pSliderRow);
    m_pSlider = new _QSlider(Qt::Horizontal, this);
    m_pSlider->setFixedHeight(iINNER_SLIDER_HEIGHT);
    m_pSlider->setRange(minimum(), maximum());
    m_pSlider->setSingleStep(singleStep());
    m_pSlider->setPageStep(pageStep());
    m_pSlider->setTracking(true);
    pSliderRow->addWidget(m_pSlider);

    // Keys belong to the inner slider, which limits their rate and reports
    // them; the outer slider would move its value unseen.
    setFocusPolicy(Qt::NoFocus);
    setFocusProxy(m_pSlider);

    if (strStops.length() > 1)
        SetStyleSheet(strStops);

    connect(m_pSlider, &QSlider::valueChanged, this, &OrvSlider::updateSpinBoxValue);
    connect(m_pSlider, &QSlider::valueChanged, this, &OrvSlider::sliderUpdated);
    connect(m_pSlider, &QSlider::sliderReleased, this, &OrvSlider::sliderUpdated);
    connect(m_pSlider, &QSlider::sliderPressed, this, &OrvSlider::sliderClicked);
}

void OrvSlider::CreateValueBox()
{
    m_pSpinBox = new GUI::CSpinBox(this);
    m_pSpinBox->setFixedWidth(iVALUE_BOX_WIDTH);
    m_pSpinBox->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_pSpinBox->setRange(minimum(), maximum());
    m_pSpinBox->setContextMenuPolicy(Qt::NoContextMenu);
    m_pSpinBox->setKeyboardTracking(false);
    connect(m_pSpinBox, &QSpinBox::valueChanged, this, &OrvSlider::spinboxUpdated);
}

void OrvSlider::CreateMidArea(QHBoxLayout *pRow, const QString &strName, const QString &strUnit)
{
    m_strName = strName;
    m_pNameLabel = new QLabel(strName, this);
    m_pNameLabel->setMinimumWidth(iNAME_LABEL_MIN_WIDTH);
    m_pNameLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pRow->addWidget(m_pNameLabel);
    pRow->addSpacing(iMID_AREA_SPACING);
    CreateValueBox();
    pRow->addWidget(m_pSpinBox);
    pRow->addSpacing(iMID_AREA_SPACING);
    m_strUnit = strUnit;
    m_pUnitLabel = new QLabel(strUnit, this);
    m_pUnitLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pRow->addWidget(m_pUnitLabel);
}

void OrvSlider::CreateMidAreaCentered(QHBoxLayout *pRow, const QString &strName, const QString &strUnit)
{
    m_strName = strName;
    m_strUnit = strUnit;
    auto *pBox = new QHBoxLayout;
    pRow->addLayout(pBox);
    pBox->addStretch(iCENTERED_STRETCH);
    m_pNameLabel = new QLabel(strName, this);
    m_pNameLabel->setAlignment(Qt::AlignVCenter);
    pBox->addWidget(m_pNameLabel);
    m_pSpacerBefore = new QSpacerItem(iVALUE_SPACER_WIDTH, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    pBox->addSpacerItem(m_pSpacerBefore);
    CreateValueBox();
    m_pSpinBox->setAlignment(Qt::AlignVCenter);
    pBox->addWidget(m_pSpinBox);
    m_pSpacerAfter = new QSpacerItem(iVALUE_SPACER_WIDTH, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    pBox->addSpacerItem(m_pSpacerAfter);
    m_pUnitLabel = new QLabel(strUnit, this);
    m_pUnitLabel->setAlignment(Qt::AlignVCenter);
    pBox->addWidget(m_pUnitLabel);
    pBox->addStretch(iCENTERED_STRETCH);
}

int OrvSlider::AutomaticSingleStep() const
{
    struct SStepRow
    {
        int iUpTo;
        int iStep;
    };
    static constexpr SStepRow kSteps[] = {{1, 1},    {2, 2},     {7, 5},     {15, 10},  {36, 25},
                                          {74, 50},  {174, 100}, {374, 250}, {749, 500}};
    const int iScale = MP_TruncToInt(static_cast<float>(Span(minimum(), maximum())) / 20.0f + 0.1f);
    for (const SStepRow &row : kSteps) {
        if (iScale <= row.iUpTo)
            return row.iStep;
    }
    return 1000;
}

// ---------------------------------------------------------------------------
// Values

int OrvSlider::RoundToQuantum(int iValue) const
{
    // The nearest multiple of the quantum, halves upward. The remainder is
    // taken toward minus infinity, so values below zero snap to the nearest
    // multiple as well instead of toward zero.
    const long long llQuantum = m_uiQuantum;
    const long long llShifted = iValue + llQuantum / 2;
    long long llRemainder = llShifted % llQuantum;
    if (llRemainder < 0)
        llRemainder += llQuantum;
    return ClampToInt(llShifted - llRemainder);
}

void OrvSlider::SetValueInt(int iValue)
{
    const int iRounded = RoundToQuantum(iValue);
    {
        const QSignalBlocker blocker(this);
        setValue(iRounded);
    }
    {
        const QSignalBlocker blocker(m_pSpinBox);
        m_pSpinBox->setValue(iRounded);
    }
    {
        const QSignalBlocker blocker(m_pSlider);
        m_pSlider->setValue(iRounded);
    }
    // The owner has not heard of a value set by the program. Were the last
    // report kept, the user's move back to the reported value would look
    // like no change and be lost.
    if (m_pSlider->value() != m_iLastReportedValue)
        m_iLastReportedValue = iNO_REPORTED_VALUE;
}

void OrvSlider::SetCenterValueInt(int iValue)
{
    m_iCenterValue = Helper::MathClamp(iValue, minimum(), maximum());
}

void OrvSlider::SetToCenterValue()
{
    SetValueInt(m_iCenterValue);
    m_iLastReportedValue = iNO_REPORTED_VALUE;
}

void OrvSlider::SetValueF(float fValue)
{
    SetValueInt(ValueAtFraction(minimum(), Span(minimum(), maximum()) + 1, fValue));
}

void OrvSlider::SetResetToValueF(float fValue)
{
    SetValueF(fValue);
    m_iLastReportedValue = m_pSlider->value();
}

void OrvSlider::SetCenterValueF(float fValue)
{
    SetCenterValueInt(ValueAtFraction(minimum(), Span(minimum(), maximum()), fValue));
}

float OrvSlider::GetValueF() const
{
    return FractionOf(value(), minimum(), maximum());
}

float OrvSlider::GetCenterValueF() const
{
    return FractionOf(m_iCenterValue, minimum(), maximum());
}

void OrvSlider::SetValueFloat(float fValue)
{
    SetValueInt(NearestValueAtFraction(minimum(), maximum(), fValue));
}

void OrvSlider::SetCenterValueFloat(float fValue)
{
    SetCenterValueInt(NearestValueAtFraction(minimum(), maximum(), fValue));
}

float OrvSlider::GetValueFloat() const
{
    return Helper::MathPos(minimum(), maximum(), value());
}

float OrvSlider::GetCenterValueFloat() const
{
    return Helper::MathPos(minimum(), maximum(), m_iCenterValue);
}

void OrvSlider::SetKeyInterval(double dMilliseconds)
{
    m_pSlider->SetKeyInterval(dMilliseconds);
}

void OrvSlider::SetTimeSource(double (*pSource)())
{
    s_pTimeSource = pSource;
}

// ---------------------------------------------------------------------------
// Appearance

void OrvSlider::SetName(const QString &strName)
{
    m_strName = strName;
    m_pNameLabel->setText(strName);
}

void OrvSlider::SetValueWidth(int iWidth)
{
    m_pSpinBox->setFixedWidth(iWidth);
}

void OrvSlider::SetValueVisible(bool bVisible)
{
    m_pSpinBox->setVisible(bVisible);
    m_pUnitLabel->setVisible(bVisible);
    if (m_pSpacerBefore && m_pSpacerAfter) {
        const int iWidth = bVisible ? iVALUE_SPACER_WIDTH : 0;
        m_pSpacerBefore->changeSize(iWidth, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_pSpacerAfter->changeSize(iWidth, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
        layout()->invalidate();
    }
}

void OrvSlider::SetMidAreaVisible(bool bVisible)
{
    m_pNameLabel->setVisible(bVisible);
    SetValueVisible(bVisible);
}

void OrvSlider::SetStyleSheet(const QString &strStops)
{
    if (strStops.length() <= 1)
        return;
    m_pSlider->setStyleSheet(
        QStringLiteral("QSlider::groove:horizontal { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, ") + strStops +
        QStringLiteral("); }"));
}

void OrvSlider::SetEnabled(bool bEnabled)
{
    {
        const QSignalBlocker blocker(this);
        setEnabled(bEnabled);
    }
    SetValueFontStyle();
}

void OrvSlider::SetValueFontStyle()
{
    QString strStyle = QString::fromLatin1(GUI::CSpinBoxExt::pcBASE_STYLE_SHEET);
    if (!isEnabled()) {
        // The number is written in the box's own background colour, so a
        // disabled slider shows no value.
        const QColor background = m_pSpinBox->palette().brush(m_pSpinBox->backgroundRole()).color();
        strStyle += QLatin1Char(' ') + QString::asprintf("QSpinBox { color : rgba( %i, %i, %i, %i ); }",
                                                         background.red(), background.green(), background.blue(),
                                                         background.alpha());
    }
    m_pSpinBox->setStyleSheet(strStyle);
}

void OrvSlider::SetConstantStyleSheets()
{
    m_pNameLabel->setStyleSheet(QStringLiteral("font: 10px;"));
    // A slider switched off through SetEnabled before its first show keeps
    // its number hidden. One that is only inside a switched-off parent (an
    // unchecked group) keeps it, like the parent's other texts: nothing would
    // bring it back when the parent is switched on.
    if (testAttribute(Qt::WA_ForceDisabled))
        SetValueFontStyle();
    else
        m_pSpinBox->setStyleSheet(QString::fromLatin1(GUI::CSpinBoxExt::pcBASE_STYLE_SHEET));
    m_pUnitLabel->setStyleSheet(QStringLiteral("font: 11px;"));
    m_pLowLabel->setStyleSheet(QStringLiteral("font: 9px;"));
    m_pHighLabel->setStyleSheet(QStringLiteral("font: 9px;"));
}

void OrvSlider::TriggerAction(QAbstractSlider::SliderAction action)
{
    if (isEnabled())
        m_pSlider->triggerAction(action);
}

// ---------------------------------------------------------------------------
// Reporting

void OrvSlider::EmitValueUpdated()
{
    const int iValue = m_pSlider->value();
    if (iValue == m_iLastReportedValue)
        return;
    m_iLastReportedValue = iValue;
    emit valueUpdated();
}

void OrvSlider::spinboxUpdated()
{
    SetValueInt(m_pSpinBox->value());
    const QSignalBlocker blocker(m_pSpinBox);
    EmitValueUpdated();
    emit controlFinished();
}

void OrvSlider::sliderUpdated()
{
    const bool bHeld = m_pSlider->isSliderDown();
    if (!bHeld || m_bUpdateWhileDragging) {
        SetValueInt(m_pSlider->value());
        EmitValueUpdated();
    }
    if (bHeld) {
        if (m_bUpdateWhileDragging)
            emit controlUpdated();
    } else {
        emit controlFinished();
    }
}

void OrvSlider::sliderClicked()
{
    const double dNow = Now();
    if (m_bDoublePressToCenter && dNow - m_dLastPressTime <= dDOUBLE_PRESS_INTERVAL)
        SetToCenterValue();
    m_dLastPressTime = dNow;
}

void OrvSlider::updateSpinBoxValue(int iValue)
{
    const QSignalBlocker blocker(m_pSpinBox);
    m_pSpinBox->setValue(iValue);
}

// ---------------------------------------------------------------------------
// Events

void OrvSlider::wheelEvent(QWheelEvent *pEvent)
{
    // A wheel turn over the texts moves the inner slider, so the three stay
    // in step and the turn is reported like one over the groove.
    if (m_pSlider->hasFocus())
        m_pSlider->wheelEvent(pEvent);
    else
        pEvent->ignore();
}

void OrvSlider::paintEvent(QPaintEvent *pEvent)
{
    if (m_bIsRadius)
        FollowCalculationQuality();
    QAbstractSlider::paintEvent(pEvent);
}

void OrvSlider::showEvent(QShowEvent *pEvent)
{
    if (!m_bStyleSheetsSet) {
        SetConstantStyleSheets();
        m_bStyleSheetsSet = true;
    }
    QAbstractSlider::showEvent(pEvent);
}

void OrvSlider::sliderChange(SliderChange change)
{
    QAbstractSlider::sliderChange(change);
    // Whoever sets the range, the single step or the value through the
    // abstract slider's own setters, the inner slider and the value box
    // follow silently. The inner slider keeps its page step 0: a press on the
    // groove must not page, its release moves the handle to the place. During
    // construction the parts do not exist yet.
    if (m_pSlider) {
        const QSignalBlocker blocker(m_pSlider);
        if (change == SliderRangeChange)
            m_pSlider->setRange(minimum(), maximum());
        else if (change == SliderStepsChange)
            m_pSlider->setSingleStep(singleStep());
        else if (change == SliderValueChange)
            m_pSlider->setValue(value());
    }
    if (m_pSpinBox) {
        const QSignalBlocker blocker(m_pSpinBox);
        if (change == SliderRangeChange)
            m_pSpinBox->setRange(minimum(), maximum());
        else if (change == SliderValueChange)
            m_pSpinBox->setValue(value());
    }
}

// A radius slider's range follows the calculation quality: at quality 0.5
// it is the constructed one, at 1.0 its maximum doubles. The value and the
// centre keep their places as fractions of the range.
void OrvSlider::FollowCalculationQuality()
{
    // A quality near zero would collapse the range onto its minimum, where
    // every fraction of the range divides by zero.
    const int iLeastMax = m_iBaseMin == INT_MAX ? INT_MAX : m_iBaseMin + 1;
    const int iNewMax = std::max(
        MP_TruncToInt(2.0f * static_cast<float>(m_iBaseMax) * MP_UI_GetCalculationQuality() + 0.5f), iLeastMax);
    const int iOldMax = maximum();
    if (iOldMax != iNewMax) {
        std::cout << "SliderMax from " << iOldMax << " to " << iNewMax << std::endl;
        const QSignalBlocker blockSelf(this);
        const QSignalBlocker blockSlider(m_pSlider);
        const QSignalBlocker blockBox(m_pSpinBox);
        const float fValue = GetValueF();
        const int iCenter = m_iCenterValue;
        // The inner slider and the value box take the range through
        // sliderChange.
        setRange(m_iBaseMin, iNewMax);
        if (iOldMax > 0) {
            const float fScale = static_cast<float>(iNewMax) / static_cast<float>(iOldMax);
            SetCenterValueInt(MP_TruncToInt(static_cast<float>(static_cast<long long>(iCenter) - m_iBaseMin) * fScale +
                                            static_cast<float>(m_iBaseMin) + 0.5f));
        } else {
            SetCenterValueInt(iCenter);
        }
        SetValueF(fValue);
    }
    MP_UI_SetActualRadiusSize(static_cast<float>(minimum()) +
                              GetValueF() * static_cast<float>(Span(minimum(), maximum())));
}
