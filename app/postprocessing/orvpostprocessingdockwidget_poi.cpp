// The point of interest: one point of the image with a size around which the
// engine places its region shapes, scrolled into view in the main preview.

#include "app/frame/guistyle.h"
#include "helper/options.h"
#include "app/frame/orvslider.h"
#include "app/options/orvoptionswindow.h"
#include "app/postprocessing/orvpositionpicker.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/views/orvimagepreview.h"
#include "engine/core/MP_calc_settings.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace
{
constexpr int kPOISizeMinimum = 10;
constexpr int kPOISizeMaximum = 200;
constexpr float kPOISizeCentre = 0.475f;

// Maps the slider's range to 0 to 1: 10 gives 0, 105 gives 0.5, and 200 gives 1. Nothing is
// clamped, so the value has to lie within the range.
float SliderFraction(int value)
{
    return float(value - kPOISizeMinimum) / float(kPOISizeMaximum - kPOISizeMinimum);
}
} // namespace

void OrvPostProcessingDockWidget::InitializePointOfInterestArea()
{
    // QT_TR_NOOP marks the id for the translation tools, and tr() looks it up at run time.
    const auto tooltip = [this](const char *textId) { return GUI::RichToolTip(tr(textId)); };

    m_pPOIGroupBox = new QGroupBox(tr("Point of Interest"), this);
    m_pPOIGroupBox->setMaximumWidth(285);
    m_pContentLayout->addWidget(m_pPOIGroupBox);
    m_pPOIGroupBox->setToolTip(tooltip(QT_TR_NOOP("tooltip Point of Interest")));
    auto *pArea = new QVBoxLayout(m_pPOIGroupBox);

    auto *pRow = new QHBoxLayout;
    pArea->insertLayout(0, pRow);
    m_pPOIResetButton = new QPushButton(this);
    m_pPOIResetButton->setFixedSize(18, 18);
    m_pPOIResetButton->setIcon(GUI::ThemeIcon(QStringLiteral("POIReset")));
    m_pPOIResetButton->setToolTip(tooltip(QT_TR_NOOP("Tooltip POIResetButton")));
    m_pPOIResetButton->setCheckable(false);
    m_pPOIResetButton->setEnabled(false);
    connect(m_pPOIResetButton, &QPushButton::clicked, this, &OrvPostProcessingDockWidget::POIResetButtonClicked);
    pRow->addWidget(m_pPOIResetButton);

    m_pPOIButton = new QPushButton(QStringLiteral("  ") + tr("Point of Interest aktivieren"), this);
    m_pPOIButton->setIcon(GUI::ThemeIcon(QStringLiteral("PointOfInterest")));
    m_pPOIButton->setToolTip(tooltip(QT_TR_NOOP("tooltip Point of Interest aktivieren")));
    m_pPOIButton->setCheckable(true);
    m_pPOIButton->setFixedHeight(26);
    m_pPOIButton->setChecked(false);
    // Connected to clicked, which setChecked() does not emit. The methods below can therefore
    // switch the button from code without starting a recomputation.
    connect(m_pPOIButton, &QPushButton::clicked, this, &OrvPostProcessingDockWidget::POIButtonClicked);
    pRow->addWidget(m_pPOIButton);

    m_pPOIOnSaveButton = new QPushButton(this);
    m_pPOIOnSaveButton->setIcon(GUI::ThemeIcon(QStringLiteral("POIOnSaveRemove")));
    m_pPOIOnSaveButton->setToolTip(tooltip(QT_TR_NOOP("Tooltip POIOnSaveRemove Button")));
    m_pPOIOnSaveButton->setFixedSize(22, 22);
    m_pPOIOnSaveButton->setCheckable(true);
    pRow->addWidget(m_pPOIOnSaveButton);

    m_pPOISizeSlider = new OrvSlider(this, tr("Größe"), tr("-"), tr("+"), QStringLiteral("%"), kPOISizeMinimum,
                                     kPOISizeMaximum, true);
    m_pPOISizeSlider->SetStyleSheet(QStringLiteral("stop:0.0 #3f3f3f, stop:1.0 #bfbfbf"));
    m_pPOISizeSlider->setToolTip(tooltip(QT_TR_NOOP("tooltip POISize Slider")));
    m_pPOISizeSlider->SetCenterValueF(kPOISizeCentre);
    // A held key moves the size at most once per recomputation's worth of time.
    m_pPOISizeSlider->SetKeyInterval(400.0);
    m_pPOISizeSlider->hide();
    // Placed before the connection so that the starting value does not run POISliderChanged while
    // the area is still being built.
    m_pPOISizeSlider->SetToCenterValue();
    connect(m_pPOISizeSlider, &OrvSlider::valueUpdated, this, &OrvPostProcessingDockWidget::POISliderChanged);
    pArea->addWidget(m_pPOISizeSlider);

    m_pPOIPositionPicker = new OrvPositionPicker(OrvPositionPicker::ePoint, tr("Position"), this);
    m_pPOIPositionPicker->setFixedWidth(253);
    pArea->addWidget(m_pPOIPositionPicker);
    m_pPOIPositionPicker->setToolTip(tooltip(QT_TR_NOOP("tooltip POI Position")));
    m_pPOIPositionPicker->show();
    m_pPOIPositionPicker->setEnabled(true);
    m_pPOIPositionPicker->SetPositionType(0);
    m_pPOIPositionPicker->SetDefaultValue(0.5f, 0.5f, 0u);
    m_pPOIPositionPicker->SetSpinBoxesVisible(false);
    m_pPOIPositionPicker->ResetToDefaultValues(true);
    connect(m_pPOIPositionPicker, &OrvPositionPicker::valueUpdated, this,
            &OrvPostProcessingDockWidget::POIPositionChanged);

    // Comes last because it uses the widgets created above; it also hands the engine its first
    // state, with the point switched off.
    ResetPOIArea();
}

// The centre of the image is the answer as long as no picker exists.
QPointF OrvPostProcessingDockWidget::POIPosition() const
{
    float x = 0.5f, y = 0.5f;
    if (m_pPOIPositionPicker)
        m_pPOIPositionPicker->GetPos(&x, &y, 0);
    return {x, y};
}

float OrvPostProcessingDockWidget::POISize() const
{
    return m_pPOISizeSlider ? SliderFraction(m_pPOISizeSlider->GetValueInt()) : 0.0f;
}

bool OrvPostProcessingDockWidget::POIResetNeeded(float x, float y, float size, float centreSize)
{
    // The size tolerance is finer than one slider step, which is 1/190 or about 0.005, so a single
    // step away from the centre already enables the reset button.
    return std::fabs(size - centreSize) > 0.001f || std::fabs(x - 0.5f) > 0.001f || std::fabs(y - 0.5f) > 0.001f;
}

void OrvPostProcessingDockWidget::UpdatePOIArea()
{
    // The button stands for the whole area: without it nothing has been built yet.
    if (!m_pPOIButton)
        return;
    const bool on = m_pPOIButton->isChecked();
    m_pPOISizeSlider->setVisible(on);
    if (m_pPOIPositionPicker)
        m_pPOIPositionPicker->setVisible(on);
    const QPointF point = POIPosition();
    const float size = POISize();
    // Position and size are passed on even when the point is off; the first argument alone tells
    // the engine whether it is on.
    MP_UI_SetPOIData(on ? 1 : 0, float(point.x()), float(point.y()), size);
    // Both sizes go through SliderFraction, so a slider at its centre compares as equal. Whether
    // the point is switched on plays no part.
    m_pPOIResetButton->setEnabled(POIResetNeeded(float(point.x()), float(point.y()), size,
                                                 SliderFraction(m_pPOISizeSlider->GetCenterValueInt())));
}

void OrvPostProcessingDockWidget::ResetPOIArea()
{
    if (!m_pPOIButton)
        return;
    m_pPOIButton->setChecked(false);
    if (m_pPOIPositionPicker)
        m_pPOIPositionPicker->ResetToDefaultValues(true);
    m_pPOISizeSlider->SetToCenterValue();
    m_pPOIOnSaveButton->setChecked(true);
    // Passes the defaults to the engine but recomputes nothing; that is left to the caller.
    UpdatePOIArea();
}

void OrvPostProcessingDockWidget::POIButtonClicked()
{
    // The engine needs the new state before either branch below recomputes the result.
    UpdatePOIArea();
    const bool on = m_pPOIButton->isChecked();
    // Looking at a point in detail wants the full resolution when the user
    // asked for it; the switch recomputes the result itself.
    const bool toFullSize = on && g_pOptionsWindow && g_pOptionsWindow->m_pAutoPOIFullsizeCheckBox &&
                            g_pOptionsWindow->m_pAutoPOIFullsizeCheckBox->isChecked() &&
                            COptions::getInstance()->m_bUsePreviewBuffers && g_pOrvImagePreview &&
                            g_pOrvImagePreview->m_pPreviewModeButton;
    if (toFullSize)
        g_pOrvImagePreview->m_pPreviewModeButton->toggle();
    else
        UpdatePostProcessing(true, true);
    // Switching the point off leaves the view where it is.
    if (on && g_pOrvImagePreview) {
        const QPointF point = POIPosition();
        g_pOrvImagePreview->MoveToPosition(float(point.x()), float(point.y()));
    }
}

void OrvPostProcessingDockWidget::POIPositionChanged()
{
    UpdatePOIArea();
    UpdatePostProcessing(true, true);
    if (g_pOrvImagePreview) {
        const QPointF point = POIPosition();
        g_pOrvImagePreview->MoveToPosition(float(point.x()), float(point.y()));
    }
}

// Unlike a new position, a new size does not scroll the preview.
void OrvPostProcessingDockWidget::POISliderChanged()
{
    UpdatePOIArea();
    UpdatePostProcessing(true, true);
}

void OrvPostProcessingDockWidget::POIResetButtonClicked()
{
    // Read before the reset, which unchecks the button. If the point was off already, it stays off
    // and no recomputation is started.
    const bool wasOn = m_pPOIButton->isChecked();
    ResetPOIArea();
    if (wasOn)
        UpdatePostProcessing(true, true);
}

// Switches the point off but keeps its position and size, so RecoverPOIforSaveImage can bring back
// the same point. With recompute false the caller has to see to the result itself.
void OrvPostProcessingDockWidget::PreparePOIforSaveImage(bool recompute)
{
    if (!m_pPOIButton)
        return;
    m_pPOIButton->setChecked(false);
    UpdatePOIArea();
    if (recompute)
        UpdatePostProcessing(true, true);
}

void OrvPostProcessingDockWidget::RecoverPOIforSaveImage(bool recompute)
{
    if (!m_pPOIButton)
        return;
    // Switches the point on whatever its earlier state, so this should follow
    // PreparePOIforSaveImage only if the point was on before.
    m_pPOIButton->setChecked(true);
    UpdatePOIArea();
    if (recompute)
        UpdatePostProcessing(true, true);
}
