// Light effect: how the tone-mapping operators render light (daylight, dusk,
// night) and how strongly they protect edges. Both live in the engine, which
// the tone-mapping operators read and projects store.

#include "app/frame/guistyle.h"
#include "app/frame/orvslider.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "engine/core/MP_calc_settings.h"

#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

// Builds the light-effect group and keeps three checkable buttons and a slider in step with the
// engine, which holds the actual settings. A click makes the clicked button the only checked one,
// writes its index (0, 1 or 2) to the engine and recomputes if the mode has changed; a slider move
// writes its value and updates the post-processing. The way back, from engine to buttons, is
// setTonemappingMultipleButtonStateByMode. Both the group and the slider start hidden.
void OrvPostProcessingDockWidget::InitializeMultipleTonemapping()
{
    const auto tooltip = [this](const char *textId) { return GUI::RichToolTip(tr(textId)); };

    m_pTonemappingMultipleGroupBox = new QGroupBox(tr("Lichtwirkung"), this);
    m_pTonemappingMultipleGroupBox->setMaximumWidth(285);
    m_pTonemappingMultipleGroupBox->setToolTip(tooltip(QT_TR_NOOP("tooltip Lichtwirkung im Tonemapping")));
    m_pContentLayout->addWidget(m_pTonemappingMultipleGroupBox);
    auto *area = new QVBoxLayout(m_pTonemappingMultipleGroupBox);
    auto *row = new QHBoxLayout;
    area->addLayout(row);

    const auto modeButton = [&](const QString &text, const char *tip, bool checked) {
        auto *button = new QPushButton(text, this);
        button->setFixedHeight(20);
        button->setCheckable(true);
        button->setChecked(checked);
        button->setToolTip(tooltip(tip));
        connect(button, &QPushButton::clicked, this, &OrvPostProcessingDockWidget::tonemappingMultipleButtonClicked);
        row->addWidget(button);
        return button;
    };
    m_pTonemappingDaylightButton = modeButton(tr("Tageslicht"), QT_TR_NOOP("tooltip Lichtwirkung Tageslicht"), true);
    m_pTonemappingDuskButton = modeButton(tr("Dämmerung"), QT_TR_NOOP("tooltip Lichtwirkung Dämmerung"), false);
    m_pTonemappingNightButton = modeButton(tr("Nacht"), QT_TR_NOOP("tooltip Lichtwirkung Nacht"), false);

    m_pTonemappingEdgeProtectSlider =
        new OrvSlider(this, tr("Detailschutz"), tr("-"), tr("+"), QStringLiteral("%"), 0, 100, 10, 1, false,
                      QStringLiteral("stop:0 #7f7f7f, stop:1 #2f2f2f"), false);
    area->addWidget(m_pTonemappingEdgeProtectSlider);
    m_pTonemappingEdgeProtectSlider->setToolTip(tooltip(QT_TR_NOOP("tooltip TM Detailschutz Slider")));
    m_pTonemappingEdgeProtectSlider->SetCenterValueF(0.0f);
    m_pTonemappingEdgeProtectSlider->SetToCenterValue();
    m_pTonemappingEdgeProtectSlider->SetKeyInterval(400.0);
    connect(m_pTonemappingEdgeProtectSlider, &OrvSlider::valueUpdated, this,
            &OrvPostProcessingDockWidget::tonemappingEdgeProtectSliderClicked);

    // Writes the starting state to the engine, since creating the controls does not do so: the
    // first button is checked, which gives mode 0, and the slider stands at its centre value.
    setTonemappingMultipleModeByButtonState();
    MP_UI_SetTMEdgeProtectExponentBySliderValue(m_pTonemappingEdgeProtectSlider->GetValueF());

    m_pTonemappingEdgeProtectSlider->hide();
    m_pTonemappingMultipleGroupBox->hide();
}

// Makes the buttons act like a radio group. Qt has already unchecked a checked button when it is
// clicked again, so the loop checks it once more; the mode then equals the one read beforehand,
// and no recomputation is started.
void OrvPostProcessingDockWidget::tonemappingMultipleButtonClicked()
{
    const int before = MP_UI_GetTonemappingMultipleMode();
    const QObject *clicked = sender();
    for (QPushButton *button : {m_pTonemappingDaylightButton, m_pTonemappingDuskButton, m_pTonemappingNightButton})
        if (button)
            button->setChecked(button == clicked);
    setTonemappingMultipleModeByButtonState();
    if (MP_UI_GetTonemappingMultipleMode() == before)
        return;
    RecomputeWithPresetPreviews();
}

void OrvPostProcessingDockWidget::setTonemappingMultipleModeByButtonState()
{
    // The last checked button wins, as the buttons are read in order.
    const QPushButton *buttons[] = {m_pTonemappingDaylightButton, m_pTonemappingDuskButton, m_pTonemappingNightButton};
    // With no button checked the engine keeps its mode, as nothing is written.
    for (int mode = 0; mode < 3; ++mode)
        if (buttons[mode] && buttons[mode]->isChecked())
            MP_UI_SetTonemappingMultipleMode(mode);
}

// A mode other than 1 or 2 is shown as daylight, so one button is always checked. setChecked does
// not emit clicked, so this neither writes the mode back nor recomputes.
void OrvPostProcessingDockWidget::setTonemappingMultipleButtonStateByMode()
{
    if (!m_pTonemappingDaylightButton || !m_pTonemappingDuskButton || !m_pTonemappingNightButton)
        return;
    const int mode = MP_UI_GetTonemappingMultipleMode();
    m_pTonemappingDaylightButton->setChecked(mode != 1 && mode != 2);
    m_pTonemappingDuskButton->setChecked(mode == 1);
    m_pTonemappingNightButton->setChecked(mode == 2);
}

// The engine value must be written before the update is requested, which would otherwise work with
// the old exponent.
void OrvPostProcessingDockWidget::tonemappingEdgeProtectSliderClicked()
{
    if (m_pTonemappingEdgeProtectSlider)
        MP_UI_SetTMEdgeProtectExponentBySliderValue(m_pTonemappingEdgeProtectSlider->GetValueF());
    UpdatePostProcessing(true, true);
}
