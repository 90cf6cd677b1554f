// Local adjustments and stencils: two switches that decide whether the
// painted masks and the stencil repairs take part in post-processing, and
// the hand-over to their modal windows, around which the engine's two flags
// and the preview mode are set so that each window starts from the picture
// it expects. The web-animation panel is built hidden.

#include "app/frame/GUI_LineEdit.h"
#include "app/frame/guistyle.h"
#include "helper/options.h"
#include "app/frame/orvslider.h"
#include "app/frame/usagecount.h"
#include "app/options/orvoptionswindow.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "app/postprocessing/postprocessingdockhost.h"
#include "engine/core/MP_calc_settings.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QScopedValueRollback>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <utility>

namespace
{
// Shared upper width of the three group boxes built below, so the panels end at the same edge in
// the dock's column.
constexpr int kPanelWidth = 285;

// The state is set before the caller connects anything, and callers listen to clicked, which
// setChecked() does not emit. Code that changes a switch itself therefore has to pass the new
// state to the engine as well.
QPushButton *NewSwitch(QWidget *parent, const char *icon, const QString &tooltip, bool checked)
{
    auto *button = new QPushButton(parent);
    button->setFixedSize(22, 22);
    button->setIcon(GUI::ThemeIcon(QString::fromLatin1(icon)));
    button->setToolTip(tooltip);
    button->setCheckable(true);
    button->setChecked(checked);
    return button;
}

// Takes the check box as a pointer to member, so one null-checked test serves both windows' undo
// options. Without an options window or without the check box the answer is no, and no undo step
// is taken.
bool AutoUndoChecked(QCheckBox *OrvOptionsWindow::*checkBox)
{
    return g_pOptionsWindow && g_pOptionsWindow->*checkBox && (g_pOptionsWindow->*checkBox)->isChecked();
}
} // namespace

// ---- building ---------------------------------------------------------------

void OrvPostProcessingDockWidget::InitializeSelectivePainter()
{
    // The ids are marked with QT_TR_NOOP at each call because the translation tools find literals,
    // not the variable passed to tr() here.
    const auto tooltip = [this](const char *textId) { return GUI::RichToolTip(tr(textId)); };

    m_pSelectivePainterGroupBox = new QGroupBox(tr("lokale Anpassungen"), this);
    m_pSelectivePainterGroupBox->setMaximumWidth(kPanelWidth);
    m_pSelectivePainterGroupBox->setToolTip(tooltip(QT_TR_NOOP("tooltip SelectivePainter")));
    m_pContentLayout->addWidget(m_pSelectivePainterGroupBox);
    auto *row = new QHBoxLayout(m_pSelectivePainterGroupBox);

    m_pSelectivePainterOptimizerButton = NewSwitch(
        this, "SP_optimize", tooltip(QT_TR_NOOP("tooltip SelectivePainter Optimizer an/aus")), false);
    // Hidden, yet it must exist: ResetSelectivePainterArea() unchecks it without a null test of
    // its own.
    m_pSelectivePainterOptimizerButton->hide();
    connect(m_pSelectivePainterOptimizerButton, &QPushButton::clicked, this,
            &OrvPostProcessingDockWidget::selectivePainterOptimizerButtonClicked);
    row->addWidget(m_pSelectivePainterOptimizerButton);

    m_pSelectivePainterOpenButton = new QPushButton(tr("Lokale Anpassungen öffnen"), this);
    m_pSelectivePainterOpenButton->setIcon(GUI::ThemeIcon(QStringLiteral("SP_open")));
    m_pSelectivePainterOpenButton->setToolTip(tooltip(QT_TR_NOOP("tooltip SelectivePainter Öffnen")));
    m_pSelectivePainterOpenButton->setFixedHeight(32);
    // Stays disabled until SetSelectivePainterWindow() hands over a function that can show the
    // window.
    m_pSelectivePainterOpenButton->setEnabled(false);
    connect(m_pSelectivePainterOpenButton, &QPushButton::clicked, this,
            &OrvPostProcessingDockWidget::selectivePainterOpenButtonClicked);
    row->addWidget(m_pSelectivePainterOpenButton);

    // Built after the optimizer button on purpose: ResetSelectivePainterArea() tests this pointer
    // alone and then uses both buttons.
    m_pSelectivePainterActiveButton =
        NewSwitch(this, "StencilView", tooltip(QT_TR_NOOP("tooltip SelectivePainter an/aus")), true);
    connect(m_pSelectivePainterActiveButton, &QPushButton::clicked, this,
            &OrvPostProcessingDockWidget::selectivePainterActiveButtonClicked);
    row->addWidget(m_pSelectivePainterActiveButton);

    ResetSelectivePainterArea();
    // The reset above moves the buttons without telling the engine, so the mode is passed on here;
    // after building, switch and engine agree.
    SetSelectiveCalcModefromButton();
}

// Builds the stencil row in the same way as the mask row, but sends nothing to the engine; the
// switch simply starts in the matching position.
void OrvPostProcessingDockWidget::InitializeStencilPainter()
{
    const auto tooltip = [this](const char *textId) { return GUI::RichToolTip(tr(textId)); };

    m_pStencilGroupBox = new QGroupBox(tr("Kratzer/Sensorverunreinigungen"), this);
    m_pStencilGroupBox->setMaximumWidth(kPanelWidth);
    m_pStencilGroupBox->setToolTip(tooltip(QT_TR_NOOP("tooltip Kratzer & Sensorfehler")));
    m_pContentLayout->addWidget(m_pStencilGroupBox);
    auto *row = new QHBoxLayout(m_pStencilGroupBox);

    m_pStencilOpenButton = new QPushButton(tr("Korrekturfenster Öffnen"), this);
    m_pStencilOpenButton->setToolTip(tooltip(QT_TR_NOOP("tooltip Korrekturfenster Öffnen")));
    m_pStencilOpenButton->setFixedHeight(22);
    // SetStencilPainterWindow() enables it once there is a window to show.
    m_pStencilOpenButton->setEnabled(false);
    connect(m_pStencilOpenButton, &QPushButton::clicked, this, &OrvPostProcessingDockWidget::stencilOpenButtonClicked);
    row->addWidget(m_pStencilOpenButton);

    // Checked like the engine's stencil flag starts.
    m_pStencilActiveButton = NewSwitch(this, "StencilView", tooltip(QT_TR_NOOP("tooltip Stencil an/aus")), true);
    connect(m_pStencilActiveButton, &QPushButton::clicked, this,
            &OrvPostProcessingDockWidget::stencilActiveButtonClicked);
    row->addWidget(m_pStencilActiveButton);
}

void OrvPostProcessingDockWidget::InitializeWebAnimArea()
{
    const auto tooltip = [this](const char *textId) { return GUI::RichToolTip(tr(textId)); };

    m_pWebAnimGroupBox = new QGroupBox(tr("Web-Animationen"), this);
    m_pWebAnimGroupBox->setMaximumWidth(kPanelWidth);
    m_pWebAnimGroupBox->setToolTip(tooltip(QT_TR_NOOP("tooltip Web-Animationen")));
    m_pContentLayout->addWidget(m_pWebAnimGroupBox);
    auto *area = new QVBoxLayout(m_pWebAnimGroupBox);

    // Adds one caption and edit field per call and returns the field, so that the caller can keep
    // the pointer for the save handlers. The row joins the outer layout first, which then owns it.
    const auto addTextRow = [this, area](const QString &caption, const QString &tip) {
        auto *row = new QHBoxLayout;
        area->addLayout(row);
        auto *label = new QLabel(caption, this);
        label->setFixedWidth(70);
        row->addWidget(label);
        auto *edit = new GUI::QLineEditExt(this);
        edit->setFixedHeight(22);
        edit->setToolTip(tip);
        row->addWidget(edit);
        return edit;
    };
    m_pWebAnimTitleEdit = addTextRow(tr("Titel:"), tooltip(QT_TR_NOOP("Tooltip WebAnim Title")));
    m_pWebAnimAuthorEdit = addTextRow(tr("Autor:"), tooltip(QT_TR_NOOP("Tooltip WebAnim Autor")));

    m_pWebAnimQualitySlider = new OrvSlider(this, tr("Jpg-Qualität"), tr("gering"), tr("hoch"), QStringLiteral("%"),
                                            10, 100, 10, 1, false, QString(), true);
    m_pWebAnimQualitySlider->setToolTip(tooltip(QT_TR_NOOP("tooltip Jpg-Qualität")));
    // The slider works in fractions of its range: 0.778 on a range of 10 to 100 is 0.778 * 90 +
    // 10, about 80 percent. WebAnimQuality() does the same sum and falls back to the same
    // fraction, so the two must change together.
    m_pWebAnimQualitySlider->SetValueF(0.778f);
    m_pWebAnimQualitySlider->SetCenterValueF(0.778f);
    area->addWidget(m_pWebAnimQualitySlider);

    m_pWebAnimSaveButton = new QPushButton(tr("Web-Animation speichern"), this);
    m_pWebAnimSaveButton->setIcon(GUI::ThemeIcon(QStringLiteral("AnimWeb")));
    m_pWebAnimSaveButton->setToolTip(tooltip(QT_TR_NOOP("tooltip Web-Animation speichern")));
    m_pWebAnimSaveButton->setCheckable(false);
    m_pWebAnimSaveButton->setFixedHeight(40);
    connect(m_pWebAnimSaveButton, &QPushButton::clicked, this, &OrvPostProcessingDockWidget::webAnimSaveButtonClicked);
    area->addWidget(m_pWebAnimSaveButton);

    // Hiding the group box hides its contents too, but the widgets stay alive, and the save
    // handlers read the two text fields without a null test.
    m_pWebAnimGroupBox->hide();
}

// ---- the switches -------------------------------------------------------------

void OrvPostProcessingDockWidget::SetSelectiveCalcModefromButton()
{
    if (m_pSelectivePainterActiveButton)
        MP_UI_SetPPSelectiveCalcMode(m_pSelectivePainterActiveButton->isChecked() ? 1 : 0);
}

// Passes the switch to the engine without recomputing, so a caller that wants to see the effect
// has to call UpdatePostProcessing() afterwards.
void OrvPostProcessingDockWidget::SetStencilActiveModefromButton()
{
    if (m_pStencilActiveButton)
        MP_UI_SetPPStencilCopyMode(m_pStencilActiveButton->isChecked() ? 1 : 0);
}

// Puts both buttons back to their starting state. The engine is not informed, since setChecked()
// emits no clicked signal; SetSelectiveCalcModefromButton() has to follow for the mode to take
// effect.
void OrvPostProcessingDockWidget::ResetSelectivePainterArea()
{
    if (!m_pSelectivePainterActiveButton)
        return;
    m_pSelectivePainterOptimizerButton->setChecked(false);
    m_pSelectivePainterActiveButton->setChecked(true);
}

void OrvPostProcessingDockWidget::selectivePainterActiveButtonClicked()
{
    // A checkable button has already flipped when clicked arrives, so isChecked() gives the new
    // state. The engine needs it before the recomputation, or the picture would still follow the
    // old one.
    SetSelectiveCalcModefromButton();
    UpdatePostProcessing(true, true);
}

void OrvPostProcessingDockWidget::selectivePainterOptimizerButtonClicked()
{
    // Optimising the masks only makes sense while they are applied.
    m_pSelectivePainterActiveButton->setChecked(true);
    // Setting the button from code does not run its own click handler, so the mode is sent by hand
    // before recomputing.
    SetSelectiveCalcModefromButton();
    UpdatePostProcessing(true, true);
}

void OrvPostProcessingDockWidget::stencilActiveButtonClicked()
{
    SetStencilActiveModefromButton();
    UpdatePostProcessing(true, true);
}

// ---- the windows ------------------------------------------------------------------

void OrvPostProcessingDockWidget::SetSelectivePainterWindow(SelectivePainterWindow show)
{
    // An empty function is allowed and disables the button again; the click handler also tests it
    // before use.
    m_fnShowSelectivePainter = std::move(show);
    if (m_pSelectivePainterOpenButton)
        m_pSelectivePainterOpenButton->setEnabled(bool(m_fnShowSelectivePainter));
}

void OrvPostProcessingDockWidget::SetStencilPainterWindow(StencilPainterWindow show)
{
    m_fnShowStencilPainter = std::move(show);
    if (m_pStencilOpenButton)
        m_pStencilOpenButton->setEnabled(bool(m_fnShowStencilPainter));
}

// Brings back the preview mode that was in force before the window opened and makes sure the
// picture is recomputed along the way. If painting began in preview mode, the mode is now off, the
// two values differ and the button is toggled back; if they are equal, a plain recomputation is
// enough.
void OrvPostProcessingDockWidget::FinishLocalEdit(bool previewBuffersBefore)
{
    if (COptions::getInstance()->m_bUsePreviewBuffers == previewBuffersBefore) {
        UpdatePostProcessing(true, true);
        return;
    }
    // The preview's switch back recomputes; the preset must not take the
    // result for unchanged. Without a bound preset there is nothing to mark.
    if (m_pPostProcessing) {
        m_pPostProcessing->m_bParametersChanged = true;
        m_pPostProcessing->m_bNoPresetChange = true;
    }
    // When the toggle reports that it did not switch, no recomputation has come from it, so one is
    // started here.
    if (!TogglePreviewModeButton())
        UpdatePostProcessing(true, true);
}

// Clears the host's change flag but never sets it. changedBefore has to be read before the first
// recomputation, because those runs may mark the document themselves.
void OrvPostProcessingDockWidget::KeepDocumentUnchanged(bool changedBefore, bool unchanged)
{
    // The recomputations around a local-edit window show the same document;
    // when the window changed nothing, they leave no change behind.
    IPostProcessingDockHost *host = PostProcessingDockHost::Host();
    // A document that already had unsaved changes keeps its mark, even if the window itself
    // changed nothing.
    if (host && unchanged && !changedBefore)
        host->SetDocumentChanged(false);
}

void OrvPostProcessingDockWidget::selectivePainterOpenButtonClicked()
{
    // This handler processes events (once itself, then in the modal window):
    // a click arriving meanwhile must not open a second window inside the
    // first one, whose flags it would then restore wrongly.
    if (m_bLocalEditRunning || !m_fnShowSelectivePainter)
        return;
    // Puts the flag back on every way out of the handler, an exception included; otherwise both
    // windows would stay locked.
    const QScopedValueRollback<bool> running(m_bLocalEditRunning, true);

    IPostProcessingDockHost *host = PostProcessingDockHost::Host();
    // Read ahead of all recomputations, as KeepDocumentUnchanged() needs the state from before the
    // click.
    const bool documentChanged = host && host->IsDocumentChanged();
    // The undo step comes before the flags and the preview mode are touched, so it holds the state
    // the user left.
    if (host && AutoUndoChecked(&OrvOptionsWindow::m_pAutoUndoSelectivePaintCheckBox))
        host->SetUndo();
    UsageCount::Count(QStringLiteral("m_iSelectivePaintWindowOpened"), 1);

    // The picture computed next shows neither masks nor stencils.
    const int selective = MP_UI_GetPPSelectiveCalcMode();
    // Both modes are remembered because they are given back at different times: the mask mode
    // before the window opens, the stencil mode after it closes.
    const int stencil = MP_UI_GetPPStencilCopyMode();
    MP_UI_SetPPSelectiveCalcMode(0);
    MP_UI_SetPPStencilCopyMode(0);

    // Masks are painted on the full-size result. Opened again on an unchanged
    // photo, the painter takes the result kept from its last opening.
    const bool previewBuffers = COptions::getInstance()->m_bUsePreviewBuffers;
    {
        // The inner block limits this object to the recomputation that follows; it is gone before
        // events are processed and the window runs.
        const CPostProcessing::CKeptResultScope keep;
        // With preview mode on, toggling it off leads to the full-size computation. With preview
        // mode already off, or if the toggle fails, the recomputation is started directly.
        if (!previewBuffers || !TogglePreviewModeButton())
            UpdatePostProcessing(true, true);
    }
    // Lets waiting repaints and queued work finish before the modal window takes over.
    QCoreApplication::processEvents();
    // Preset previews stop while the window is open and are created anew at the end.
    if (OrvPresetsDockWidget *presets = VisiblePresetsDock())
        presets->StopAllPreviews();

    // Set back without recomputing, so the window gets the user's mask mode while the picture
    // already computed still lacks the masks.
    MP_UI_SetPPSelectiveCalcMode(selective);
    const ELocalEditEnd end = m_fnShowSelectivePainter();
    MP_UI_SetPPStencilCopyMode(stencil);

    // Has to be read before the next line forces the switch on. If it was off, the masks now
    // become visible and the picture differs from before, so the document does not count as
    // unchanged even when nothing was painted.
    const bool wasActive = m_pSelectivePainterActiveButton->isChecked();
    m_pSelectivePainterActiveButton->setChecked(true);
    SetSelectiveCalcModefromButton();
    // A window closed under program control leaves the preview mode as it is.
    if (end != ELocalEditEnd::eCLOSED_BY_PROGRAM)
        FinishLocalEdit(previewBuffers);
    // Comes after FinishLocalEdit(), whose recomputation could otherwise set the change mark
    // again.
    KeepDocumentUnchanged(documentChanged, end == ELocalEditEnd::eUNCHANGED && wasActive);
    // Asked for again rather than kept from above, since the dock may have been opened or closed
    // while the window ran.
    if (OrvPresetsDockWidget *presets = VisiblePresetsDock())
        presets->CreateAllPreviews(true);
}

// Mirrors the mask handler with two differences: preview mode is switched on instead of off, and
// the mask mode stays untouched. The window also receives the computed picture as a buffer.
void OrvPostProcessingDockWidget::stencilOpenButtonClicked()
{
    // The same flag guards both windows, so neither can open inside the other.
    if (m_bLocalEditRunning || !m_fnShowStencilPainter)
        return;
    const QScopedValueRollback<bool> running(m_bLocalEditRunning, true);

    IPostProcessingDockHost *host = PostProcessingDockHost::Host();
    const bool documentChanged = host && host->IsDocumentChanged();
    if (host && AutoUndoChecked(&OrvOptionsWindow::m_pAutoUndoStencilCheckBox))
        host->SetUndo();
    UsageCount::Count(QStringLiteral("m_iStencilWindowOpened"), 1);

    const int stencil = MP_UI_GetPPStencilCopyMode();
    // Cleared for the next computation, so that the buffer handed to the window holds the picture
    // without stencil repairs.
    MP_UI_SetPPStencilCopyMode(0);

    // Stencils are set on the reduced preview result.
    const bool previewBuffers = COptions::getInstance()->m_bUsePreviewBuffers;
    // The condition is the reverse of the mask handler's: the toggle is tried when preview mode is
    // off, and a direct recomputation covers the other cases.
    if (previewBuffers || !TogglePreviewModeButton())
        UpdatePostProcessing(true, true);
    QCoreApplication::processEvents();
    if (OrvPresetsDockWidget *presets = VisiblePresetsDock())
        presets->StopAllPreviews();

    MP_UI_SetPPStencilCopyMode(stencil);
    int width = 0;
    int height = 0;
    // Fetched after the recomputation and the event processing, so that pointer and size belong to
    // the picture just computed.
    unsigned short *buffer = host ? host->GetActualPPBuffer(&width, &height) : nullptr;
    // Without a buffer the size is passed as 0 by 0, so the window never gets dimensions that have
    // no pixels behind them.
    const ELocalEditEnd end = m_fnShowStencilPainter(buffer, buffer ? width : 0, buffer ? height : 0);

    // Remembered before the switch is forced on, for the same reason as in the mask handler.
    const bool wasActive = m_pStencilActiveButton->isChecked();
    m_pStencilActiveButton->setChecked(true);
    SetStencilActiveModefromButton();
    if (end != ELocalEditEnd::eCLOSED_BY_PROGRAM)
        FinishLocalEdit(previewBuffers);
    KeepDocumentUnchanged(documentChanged, end == ELocalEditEnd::eUNCHANGED && wasActive);
    if (OrvPresetsDockWidget *presets = VisiblePresetsDock())
        presets->CreateAllPreviews(true);
}

// ---- the web animations -------------------------------------------------------------

int OrvPostProcessingDockWidget::WebAnimQuality() const
{
    const float fraction = m_pWebAnimQualitySlider ? m_pWebAnimQualitySlider->GetValueF() : 0.778f;
    // Maps the fraction to 10 to 100: 0 gives 10, 0.5 gives 55 and 1 gives 100. The clamp keeps
    // the result within 1 to 100 should the slider return a value outside 0 to 1.
    return int(std::clamp(fraction * 90.0f + 10.0f, 1.0f, 100.0f));
}

void OrvPostProcessingDockWidget::webAnimSaveButtonClicked()
{
    if (IPostProcessingDockHost *host = PostProcessingDockHost::Host())
        host->CalcWebAnim(false, WebAnimQuality(), 0, 0, 0, 0, 0, m_pWebAnimAuthorEdit->text(),
                          m_pWebAnimTitleEdit->text());
}

// Takes quality, author and title from the same widgets as the web animation and differs in the
// host call alone.
void OrvPostProcessingDockWidget::webAnimVideoSaveButtonClicked()
{
    if (IPostProcessingDockHost *host = PostProcessingDockHost::Host())
        host->CalcVideoAnim(false, WebAnimQuality(), 0, 0, 0, 0, 0, m_pWebAnimAuthorEdit->text(),
                            m_pWebAnimTitleEdit->text());
}

// Returns false when there is no host or no computed result; otherwise the answer is the host's
// own from saving.
bool OrvPostProcessingDockWidget::SaveBrowserImage(QString path)
{
    IPostProcessingDockHost *host = PostProcessingDockHost::Host();
    if (!host)
        return false;
    int width = 0;
    int height = 0;
    unsigned short *buffer = host->GetActualResultBuffer(&width, &height);
    if (!buffer)
        return false;
    return host->SaveImageFile(path, buffer, 100, false, width, height);
}
