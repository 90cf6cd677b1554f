/*
 * Turns one exposure into widgets and user actions into signals. SetExposure copies the exposure's
 * values into the title, thumbnails and sliders and keeps the pointer. Each action slot then sends
 * that pointer out, so the receivers need no lookup from box to exposure. What concerns the whole
 * series goes through the dock's function hooks, and a missing dock or an unset hook makes those
 * steps do nothing. The click handlers rely on the state before a change: the model's active count
 * and the label's old check mark are read before a receiver acts on them.
 */
#include "app/views/orvexposuregroupbox.h"

#include "app/frame/guistyle.h"
#include "app/frame/orvslider.h"
#include "app/views/orvexposuredockwidget.h"
#include "app/views/orvexposurelabel.h"
#include "model/exposure.h"
#include "model/exposureseries.h"

#include <QtCore/QSignalBlocker>
#include <QtGui/QPixmap>
#include <QtGui/QShowEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {

constexpr char kTransparentStyle[] = "QWidget { background: transparent; }";
// Holds theme codes, so it has to pass through GUI::ReplaceStyleSheetCodes before Qt can parse it;
// showEvent does that.
constexpr char kMasterStyle[] = "font-weight: bold; color: #STYLE_TEXTCOLOR+2;";

// A picture of the model as the label's pixmap; an empty label for none.
void ShowPicture(QLabel *label, const QImage &picture)
{
    if (picture.isNull())
        label->clear();
    else
        label->setPixmap(QPixmap::fromImage(picture));
}

} // namespace

OrvExposureGroupBox::OrvExposureGroupBox(QWidget *parent) : QGroupBox(parent)
{
    connect(this, &QGroupBox::clicked, this, &OrvExposureGroupBox::activateClicked);
    setMaximumWidth(kMaximumWidth);

    auto *layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->setContentsMargins(4, 5, 4, 5);
    layout->setSpacing(5);

    auto *pictures = new QHBoxLayout;
    pictures->setContentsMargins(0, 1, 0, 1);
    pictures->setSpacing(2);
    m_pPictureLabel = new OrvExposureLabel(this);
    m_pPictureLabel->setToolTip(GUI::RichToolTip(tr("tooltip Belichtungsreihenbild")));
    m_pWeightmapLabel = new OrvExposureLabel(this);
    m_pWeightmapLabel->setToolTip(GUI::RichToolTip(tr("tooltip Gewichtungsbild")));
    pictures->addWidget(m_pPictureLabel);
    pictures->addWidget(m_pWeightmapLabel);
    // Both thumbnails share one slot, which tells them apart by sender().
    connect(m_pPictureLabel, &OrvExposureLabel::clicked, this, &OrvExposureGroupBox::labelClicked);
    connect(m_pWeightmapLabel, &OrvExposureLabel::clicked, this, &OrvExposureGroupBox::labelClicked);
    layout->addLayout(pictures);

    auto *flags = new QHBoxLayout;
    flags->setContentsMargins(0, 0, 0, 0);
    m_pMasterLabel = new QLabel(tr("Master"), this);
    m_pMasterLabel->hide();
    m_pSyntheticCheckBox = new QCheckBox(tr("Synthetisch"), this);
    m_pSyntheticCheckBox->setToolTip(GUI::RichToolTip(tr("tooltip Synthetisch checkbox")));
    // clicked, unlike toggled, stays silent when SetExposure sets the check mark from code.
    connect(m_pSyntheticCheckBox, &QCheckBox::clicked, this, &OrvExposureGroupBox::syntheticClicked);
    m_pDeleteButton = new QPushButton(this);
    m_pDeleteButton->setIcon(GUI::ThemeIcon(QStringLiteral("ExposureDelete")));
    m_pDeleteButton->setMaximumSize(kDeleteButtonSize, kDeleteButtonSize);
    m_pDeleteButton->setToolTip(GUI::RichToolTip(tr("Bild entfernen")));
    connect(m_pDeleteButton, &QPushButton::clicked, this, &OrvExposureGroupBox::deleteClicked);
    flags->addWidget(m_pMasterLabel);
    flags->addWidget(m_pSyntheticCheckBox);
    flags->addWidget(m_pDeleteButton, 0, Qt::AlignRight);
    layout->addLayout(flags);

    m_pGlobalWeightSlider = new OrvSlider(this, tr("Globales Gewicht"), tr("schwach"), tr("stark"),
                                          QStringLiteral("%"), 0, 100, OrvSlider::iAUTOMATIC_STEP, 1, false,
                                          QStringLiteral("stop:0 #3f3f3f, stop:1 #bfbfbf"), false);
    m_pGlobalWeightSlider->SetCenterValueInt(50);
    m_pGlobalWeightSlider->setToolTip(GUI::RichToolTip(tr("tooltip Global weight slider")));
    connect(m_pGlobalWeightSlider, &OrvSlider::valueUpdated, this, &OrvExposureGroupBox::sliderWeightValueChanged);
    layout->addWidget(m_pGlobalWeightSlider);

    m_pExposureValueSlider = new OrvSlider(this, tr("Belichtungswert"), tr("dunkel"), tr("hell"),
                                           QStringLiteral("%"), -100, 100, 10, 1, false,
                                           QStringLiteral("stop:0 #0f0f0f, stop:1 #efefef"), false);
    m_pExposureValueSlider->SetCenterValueInt(0);
    m_pExposureValueSlider->setToolTip(GUI::RichToolTip(tr("tooltip EV slider")));
    connect(m_pExposureValueSlider, &OrvSlider::valueUpdated, this,
            &OrvExposureGroupBox::sliderSynExposureValueChanged);
    layout->addWidget(m_pExposureValueSlider);

    m_pSpacer = new QWidget(this);
    m_pSpacer->setFixedHeight(kSpacerHeight);
    m_pSpacer->setStyleSheet(QLatin1String(kTransparentStyle));
    layout->addWidget(m_pSpacer);

    m_pSyntheticCheckBox->hide();
    // The box starts in the empty state: no check mark, disabled and without an exposure until
    // SetExposure brings one.
    setCheckable(false);
    setChecked(false);
    setEnabled(false);
}

// Null without a dock, without the hook or when the hook returns null, so callers test the result
// before use.
CExposureSeries *OrvExposureGroupBox::series() const
{
    return m_pDock && m_pDock->m_fnSeries ? m_pDock->m_fnSeries() : nullptr;
}

void OrvExposureGroupBox::clearSelectedStates() const
{
    if (m_pDock && m_pDock->m_fnClearSelectedStates)
        m_pDock->m_fnClearSelectedStates();
}

// Renders both pictures at the labels' present sizes, so a label that is resized needs another
// call. The exposure must not be null; SetExposure tests it before both calls.
void OrvExposureGroupBox::setPictures(CExposure *exposure)
{
    ShowPicture(m_pPictureLabel, exposure->CreatePicture(m_pPictureLabel->width(), m_pPictureLabel->height()));
    ShowPicture(m_pWeightmapLabel,
                exposure->CreatePictureFromWeightmap(m_pWeightmapLabel->width(), m_pWeightmapLabel->height()));
}

// A full call rebuilds the box for the given exposure. A picturesOnly call returns early and
// leaves the stored exposure, the title, the check mark and the sliders as they are.
void OrvExposureGroupBox::SetExposure(CExposure *exposure, bool picturesOnly)
{
    if (picturesOnly) {
        if (exposure)
            setPictures(exposure);
        return;
    }

    // The box is reused for different exposures, so a full call first brings the child widgets to
    // a common state; the two branches below then change what differs.
    m_pMasterLabel->show();
    m_pSyntheticCheckBox->hide();
    m_pSyntheticCheckBox->setText(tr("Synthetisch"));
    m_pDeleteButton->show();
    m_pPictureLabel->show();
    m_pWeightmapLabel->show();
    m_pGlobalWeightSlider->show();
    m_pExposureValueSlider->show();

    if (exposure) {
        show();
        // This has to come before setChecked, which QGroupBox ignores while the box is not
        // checkable. Making it checkable also checks it, so the exposure's own state must follow.
        setCheckable(true);
        // Only the user's click on the check mark reaches activateClicked.
        setChecked(exposure->m_bActive);
        setEnabled(true);
        setTitle(exposure->m_sFileName);
        m_pMasterLabel->setVisible(exposure->m_bMaster);
        m_pSyntheticCheckBox->setVisible(true);
        m_pSyntheticCheckBox->setChecked(exposure->m_bSynthetic);
        m_pSyntheticCheckBox->setVisible(false);
        // Read back after setChecked. QGroupBox enables or disables its children when its check
        // mark changes, so the children's own states are set only afterwards.
        const bool active = isChecked();
        // The master exposure offers no delete button.
        m_pDeleteButton->setVisible(!exposure->m_bMaster);
        m_pDeleteButton->setEnabled(active);
        m_pPictureLabel->setEnabled(active);
        m_pWeightmapLabel->setEnabled(active);
        setPictures(exposure);
        m_pGlobalWeightSlider->SetEnabled(active);
        m_pGlobalWeightSlider->SetValueF(exposure->m_fGlobalWeight);
        m_pExposureValueSlider->SetEnabled(active);
        m_pExposureValueSlider->SetValueF(exposure->m_fExposureValue);
    } else {
        hide();
        setCheckable(false);
        setChecked(false);
        setEnabled(false);
        setTitle(QString());
        m_pMasterLabel->hide();
        m_pSyntheticCheckBox->show();
        m_pSyntheticCheckBox->setChecked(false);
        m_pDeleteButton->show();
        m_pDeleteButton->setEnabled(true);
        m_pPictureLabel->clear();
        m_pWeightmapLabel->clear();
    }

    // Each full call hides the spacer, which is what MakeSyntheticClickable tests.
    m_pSpacer->hide();
    // The pointer is borrowed: the box does not delete the exposure, which has to stay alive until
    // another one or null is set.
    m_pExposure = exposure;
}

// Sets the frames without emitting clicked, so no display signal results. m_bSelected is not
// touched either.
void OrvExposureGroupBox::SetLabelHighlights(bool picture, bool weightMap)
{
    m_pPictureLabel->SetChecked(picture);
    m_pWeightmapLabel->SetChecked(weightMap);
}

void OrvExposureGroupBox::MakeSyntheticClickable()
{
    // A hidden spacer means the box has not been emptied yet. Once the spacer is shown, a repeated
    // call skips this step. The show has to come last because SetExposure hides the spacer.
    if (m_pSpacer->isHidden())
        SetExposure(nullptr, false);
    m_pSpacer->show();
}

void OrvExposureGroupBox::activateClicked(bool checked)
{
    // The last active exposure cannot be switched off.
    const CExposureSeries *current = series();
    // The series still counts this exposure as active, since the model changes only after the
    // signal below. With a count of 1 the click is refused; with 2 it goes through and one stays
    // active.
    if (!checked && current && current->GetNumActive() == 1) {
        // The box has already unchecked itself when clicked arrives. The blocker keeps the toggled
        // signal of this step back from listeners.
        const QSignalBlocker blocker(this);
        setChecked(true);
        return;
    }
    emit activateExposure(m_pExposure, checked);
    m_pDeleteButton->setEnabled(checked);
    m_pGlobalWeightSlider->SetEnabled(checked);
    m_pExposureValueSlider->SetEnabled(checked);
}

// Unlike the display and slider slots, this one also signals for an empty box, so receivers have
// to accept a null exposure.
void OrvExposureGroupBox::syntheticClicked()
{
    if (!m_pExposure)
        clearSelectedStates();
    emit syntheticExposure(m_pExposure);
}

void OrvExposureGroupBox::deleteClicked()
{
    // The marks are cleared before the signal because its receiver may remove the exposure;
    // nothing here uses the pointer afterwards.
    clearSelectedStates();
    emit deleteExposure(m_pExposure);
}

void OrvExposureGroupBox::labelClicked()
{
    if (!m_pExposure)
        return;
    // The label toggles itself after this signal, from the state it had
    // before it: its checked state here is still the old one, and the
    // receivers' reset of both labels is overwritten by that toggle.
    if (sender() == m_pPictureLabel) {
        clearSelectedStates();
        // Anticipates the label's toggle: an unchecked label gives true, a checked one false. This
        // agrees with the label only while its m_bKeepChecked is off, because with it a checked
        // label stays checked.
        m_bSelected = !m_pPictureLabel->m_bChecked;
        // Sent for selecting and deselecting alike; IsSelected tells the receiver which of the two
        // it was.
        emit displayExposureColour(m_pExposure);
    } else if (sender() == m_pWeightmapLabel) {
        clearSelectedStates();
        m_bSelected = !m_pWeightmapLabel->m_bChecked;
        emit displayExposureWeightmap(m_pExposure);
    }
}

// The indices are not checked here; the callers keep them within the series. The fusion hook runs
// after the exchange, so it sees the new order.
void OrvExposureGroupBox::exchange(int i, int j) const
{
    CExposureSeries *current = series();
    if (!current)
        return;
    current->ExchangeExposures(i, j);
    if (m_pDock && m_pDock->m_fnUpdateHDRForced)
        m_pDock->m_fnUpdateHDRForced(true);
}

void OrvExposureGroupBox::upButtonClicked()
{
    // The box's index in the dock serves as the exposure's index in the series, so both must have
    // the same order. The test below rejects -1 (no dock) as well as 0, the first box.
    const int i = m_pDock ? m_pDock->GetGroupboxIndexByPointer(this) : -1;
    if (i > 0)
        exchange(i, i - 1);
}

void OrvExposureGroupBox::downButtonClicked()
{
    const int i = m_pDock ? m_pDock->GetGroupboxIndexByPointer(this) : -1;
    const CExposureSeries *current = series();
    // With four exposures, index 2 changes places with 3, while index 3 has no successor and
    // stays.
    if (current && i >= 0 && i < current->m_vecExposures.size() - 1)
        exchange(i, i + 1);
}

void OrvExposureGroupBox::sliderWeightValueChanged()
{
    if (m_pExposure)
        emit globalWeightChanged(m_pExposure, m_pGlobalWeightSlider->GetValueF());
}

void OrvExposureGroupBox::sliderSynExposureValueChanged()
{
    // Works only as the slot of this slider: in a direct call sender() is null and nothing is
    // sent.
    if (m_pExposure && sender() == m_pExposureValueSlider)
        emit synExposureValueChanged(m_pExposure, m_pExposureValueSlider->GetValueF());
}

void OrvExposureGroupBox::showEvent(QShowEvent *event)
{
    // The theme codes are resolved at the first show only. adjustSize follows the style because
    // the bold font changes the label's size.
    if (!m_bStyled) {
        m_pMasterLabel->setStyleSheet(GUI::ReplaceStyleSheetCodes(QLatin1String(kMasterStyle)));
        m_pSpacer->setStyleSheet(QLatin1String(kTransparentStyle));
        adjustSize();
        m_bStyled = true;
    }
    QWidget::showEvent(event);
}
