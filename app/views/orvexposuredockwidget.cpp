/*
 * Shows the first exposure of a series in one group box and lets a preset index set the weights of
 * the whole series. A preset change runs comboBoxIndexChanged, which has the series compute its
 * weights, moves the box's slider to the first exposure's new weight, calls the box's own weight
 * slot and redraws through UpdateDisplay. The series is not kept here: it comes from a hook or as
 * an argument, and the methods that use it check for null and for an empty series. Saving and
 * loading carry the combo index, not the weights.
 */
#include "app/views/orvexposuredockwidget.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/guistyle.h"
#include "app/frame/orvslider.h"
#include "app/views/orvexposuregroupbox.h"
#include "engine/core/inifile.h"
#include "model/exposure.h"
#include "model/exposureseries.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QIcon>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <cstdio>

const QString OrvExposureDockWidget::kPresetKey = QStringLiteral("ExposureDock/Preset");

namespace {

// Restarting the timer makes each line the time of its own step, not the total since the start.
// The flush brings the line out at once, even if a later step hangs.
void TimingLine(QElapsedTimer &timer, const char *step)
{
    std::printf(" %d ms - %s\n", static_cast<int>(timer.restart()), step);
    std::fflush(stdout);
}

} // namespace

OrvExposureDockWidget::OrvExposureDockWidget(const QString &title, QWidget *parent, Qt::WindowFlags flags)
    : OrvDockWidget(title, parent, flags), IProject()
{
    // The layout holds its widget at the size hint, so the contents do not stretch with the dock.
    m_pContentLayout->setSizeConstraint(QLayout::SetFixedSize);
    m_pContentLayout->setSpacing(14);
    m_pContentLayout->setContentsMargins(9, 11, 7, 11);
    m_pContentLayout->addSpacing(15);
    const int boxWidth = kContentsWidth - kBoxMargin;

    QElapsedTimer timer;
    timer.start();
    m_pPresetGroupBox = new QGroupBox(tr("HDR WeightPresets"), m_pInnerWidget);
    m_pPresetGroupBox->setToolTip(GUI::RichToolTip(tr("tooltip HDRWeightPreset Groupbox")));
    m_pPresetGroupBox->setFixedHeight(kPresetBoxHeight);
    m_pPresetGroupBox->setFixedWidth(boxWidth);
    auto *presetLayout = new QVBoxLayout(m_pPresetGroupBox);
    presetLayout->setContentsMargins(4, 1, 4, 5);
    m_pPresetComboBox = new GUI::CComboBox(this);
    m_pPresetComboBox->setMaximumWidth(kComboMaximumWidth);
    // The order must follow EWeightPreset, because the combo index goes to the series as its
    // weight mode. A name too many does not compile, but a missing one would only leave an empty
    // entry.
    const QString presetNames[eWP_COUNT] = {
        tr("HDR WeightPreset custom"),
        tr("HDR WeightPreset equal"),
        tr("HDR WeightPreset Luminance"),
        tr("HDR WeightPreset Congruence"),
        tr("HDR WeightPreset LuminanceCongruence"),
    };
    for (const QString &name : presetNames)
        m_pPresetComboBox->addItem(QIcon(), name);
    m_pPresetComboBox->setMaxVisibleItems(kComboVisibleItems);
    // Set before the connection below, so the starting preset does not run comboBoxIndexChanged.
    m_pPresetComboBox->SetCurrentIndex(eWP_EQUAL, true);
    connect(m_pPresetComboBox, &QComboBox::currentIndexChanged, this, &OrvExposureDockWidget::comboBoxIndexChanged);
    presetLayout->addWidget(m_pPresetComboBox);
    m_pContentLayout->addWidget(m_pPresetGroupBox);
    m_pPresetGroupBox->hide();
    TimingLine(timer, "ExposureDock presets");

    // The group box's signals to the window are connected by the window.
    m_pGroupBox = new OrvExposureGroupBox(m_pInnerWidget);
    m_pGroupBox->m_pDock = this;
    m_pContentLayout->addWidget(m_pGroupBox);
    m_pGroupBox->setFixedWidth(boxWidth);
    m_pGroupBox->setToolTip(GUI::RichToolTip(tr("tooltip Belichtungsreihenbild an/aus")));
    // Either display signal of the box clears both label highlights, since the slot passes false
    // for each.
    connect(m_pGroupBox, &OrvExposureGroupBox::displayExposureColour, this,
            &OrvExposureDockWidget::resetLabelHighlights);
    connect(m_pGroupBox, &OrvExposureGroupBox::displayExposureWeightmap, this,
            &OrvExposureDockWidget::resetLabelHighlights);
    TimingLine(timer, "ExposureDock group box");

    auto *bottom = new QWidget(m_pInnerWidget);
    bottom->setFixedHeight(kBottomSpaceHeight);
    bottom->setStyleSheet(QStringLiteral("QWidget { background: transparent; }"));
    m_pContentLayout->addWidget(bottom);
    TimingLine(timer, "ExposureDock space");
}

void OrvExposureDockWidget::UpdateDisplay(CExposureSeries *series, bool picturesOnly)
{
    const bool exposures = series && !series->m_vecExposures.isEmpty();
    if (picturesOnly) {
        // Redrawing the thumbnails leaves title, height and count as they are; without exposures
        // it does nothing.
        if (exposures)
            m_pGroupBox->SetExposure(series->m_vecExposures.first(), true);
        return;
    }
    if (exposures) {
        // Read before SetExposure, so the contents height below rests on the box as it was before
        // the new exposure went in.
        const int boxHeight = m_pGroupBox->height();
        // Zero while the box is being filled: code that asks ShownExposures during SetExposure
        // finds none shown yet.
        m_iShown = 0;
        m_pGroupBox->SetExposure(series->m_vecExposures.first(), false);
        m_iShown = 1;
        // The title counts the whole series, although only its first exposure is shown.
        m_strTitle = tr("Belichtungsreihe mit %n Bild(ern)", "", static_cast<int>(series->m_vecExposures.size()));
        // With a box 300 pixels high the contents become (300 + 20) * 1 = 320 high.
        m_pInnerWidget->setFixedHeight((boxHeight + kBoxMargin) * m_iShown);
    } else {
        m_pGroupBox->SetExposure(nullptr, false);
        m_strTitle = tr("Belichtungsreihe");
    }
    setWindowTitle(m_strTitle);
}

void OrvExposureDockWidget::comboBoxIndexChanged(int index)
{
    CExposureSeries *series = m_fnSeries ? m_fnSeries() : nullptr;
    if (!series)
        return;
    series->CalcGlobalHDRWeights(index);
    if (series->m_vecExposures.isEmpty())
        return;
    CExposure *first = series->m_vecExposures.first();
    // Read after CalcGlobalHDRWeights, so this is the preset's weight, kept for the slider and for
    // putting back below.
    const float weight = first->m_fGlobalWeight;
    m_pGroupBox->m_pGlobalWeightSlider->SetValueF(weight);
    // -1 tells the window's weight slot that a preset made this weight, so
    // that it keeps the combo on the preset; the slot stores the slider's
    // weight over it. Without a receiver the preset's own weight returns:
    // the mark must never reach a fusion.
    first->m_fGlobalWeight = -1.0f;
    m_pGroupBox->sliderWeightValueChanged();
    // The exact comparison works because -1 has an exact float value and is stored unchanged. If
    // the weight was 0.5 and no receiver replaced the mark, 0.5 returns here.
    if (first->m_fGlobalWeight == -1.0f)
        first->m_fGlobalWeight = weight;
    UpdateDisplay(series, false);
}

void OrvExposureDockWidget::ResetPresetToIndex(int idx)
{
    // An index outside the presets would leave the combo without a current
    // item, which the next project would store.
    if (idx < 0 || idx >= eWP_COUNT)
        return;
    // Loading a project comes through here and must keep the stored weights, so this change must
    // not run comboBoxIndexChanged, which would compute them anew.
    m_pPresetComboBox->SetCurrentIndex(idx, true);
}

void OrvExposureDockWidget::resetLabelHighlights()
{
    m_pGroupBox->SetLabelHighlights(false, false);
}

void OrvExposureDockWidget::ClearAllSelectedStates(CExposureSeries *series)
{
    if (series && !series->m_vecExposures.isEmpty())
        m_pGroupBox->ClearSelected();
}

void OrvExposureDockWidget::ScrollToCenter()
{
    // Goes to the top, where the only exposure box sits, not to the middle.
    m_pScrollArea->verticalScrollBar()->setValue(0);
}

int OrvExposureDockWidget::GetGroupboxIndexByPointer(const OrvExposureGroupBox *box) const
{
    // With a single box the index is 0 for that box and -1 for any other pointer, null included.
    return box == m_pGroupBox ? 0 : -1;
}

void OrvExposureDockWidget::GetInfoText(QString &text)
{
    text = tr("OrvExposureDockWidget acutix");
}

bool OrvExposureDockWidget::SaveProject(CIniFile &project, const QString &folder) const
{
    Q_UNUSED(folder);
    project.SetValue(kPresetKey, m_pPresetComboBox->currentIndex());
    // The result is true in every case and tells nothing about whether the project file gets
    // written.
    return true;
}

int OrvExposureDockWidget::PresetIndexFromProject(const CIniFile &project)
{
    const QVariant value = project.Value(kPresetKey);
    // Only a text value counts: a missing key or a value of another type gives the custom preset,
    // which claims nothing about how the weights were made.
    if (value.typeId() != QMetaType::QString)
        return eWP_CUSTOM;
    bool ok = false;
    const int index = value.toString().trimmed().toInt(&ok);
    // " 3 " gives 3 after trimming, while "5", "-1" and "2.5" all give eWP_CUSTOM.
    return ok && index >= 0 && index < eWP_COUNT ? index : eWP_CUSTOM;
}

void OrvExposureDockWidget::LoadProject(const CIniFile &project, const QString &folder)
{
    Q_UNUSED(folder);
    // The index is in range by now, so the range check in ResetPresetToIndex does not turn it away
    // and an old preset cannot linger.
    ResetPresetToIndex(PresetIndexFromProject(project));
}
