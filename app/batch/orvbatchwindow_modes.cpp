// The batch window's two modes, what showing it changes in the rest of the
// program and what leaving it gives back, the reset of its controls, the
// target folder and the handlers of the processing group.

#include "app/batch/orvbatchwindow.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/GUI_LineEdit.h"
#include "app/frame/guistyle.h"
#include "helper/options.h"
#include "app/frame/orvdockwidget.h"
#include "app/operatordock/orvoperatordockwidget.h"
#include "app/options/orvoptionswindow.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/postprocessing/orvpresetgroupbox.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "engine/core/MP_calc_settings.h"

#include <QtCore/QMutexLocker>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include <iostream>
#include <string>

namespace {

// Switches the window between batch processing and browsing, and borrows global program state
// while it is shown. DoShowBatchWindowActions() saves engine, dock and option settings before
// overriding them; DoLeaveBatchWindowActions() and done() give them back, so a setting overridden
// on showing needs its counterpart there. defaultClicked() resets the controls both on showing and
// on leaving. The handlers of the processing group pass a choice on to the docks or the engine,
// and the operator, sharpen and preset choices also restart the row previews.
const char kDialogPathKey[] = "lastDialogPath";

// A function-local static returned by reference: it is constructed on first use, and the setter
// and ChooseFolder() work on the same object.
OrvBatchWindow::FolderChooser &FolderChooserSlot()
{
    static OrvBatchWindow::FolderChooser chooser;
    return chooser;
}

void WriteRuleAndLine(const char *line)
{
    std::cout << std::string(62, '-') << '\n' << line << std::endl;
}

} // namespace

void OrvBatchWindow::SetFolderChooser(FolderChooser chooser)
{
    FolderChooserSlot() = std::move(chooser);
}

// An installed chooser replaces the dialog entirely. An empty result means that no folder was
// chosen, which callers have to check.
QString OrvBatchWindow::ChooseFolder(const QString &title, const QString &start)
{
    if (FolderChooserSlot())
        return FolderChooserSlot()(this, title, start);
    QFileDialog dialog(this, title, start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

QString OrvBatchWindow::RememberedFolder() const
{
    // Without the host's settings hook there is no remembered folder, and the result is empty.
    return m_Host.folderFromSettings ? m_Host.folderFromSettings(QString::fromLatin1(kDialogPathKey)) : QString();
}

void OrvBatchWindow::setWindowMode(int mode)
{
    m_iWindowMode = mode;
    // Mode 0 is batch processing; any other value gets the browser layout.
    const bool batch = mode == 0;
    setWindowTitle(batch ? tr("Stapelverarbeitung") : tr("Bilddaten-Browser"));
    m_pSourceLineEdit->setFixedWidth(batch ? 200 : 627);
    m_pProcessingGroupBox->setVisible(batch);
    m_pOutputGroupBox->setVisible(batch);
    m_pStatusLabel->show();
    m_pDefaultButton->setVisible(batch);
    m_pCancelButton->setVisible(batch);
    m_pStartButton->setVisible(batch);
    m_pCloseBrowserButton->setVisible(!batch);
    const int height = m_Host.mainWindowHeight ? m_Host.mainWindowHeight() : 0;
    // The list takes what the rest of the window leaves of the main window's height, down to a
    // minimum. At a height of 1000 it gets 410 in batch mode and 530 in the browser; at 700 the
    // differences are 110 and 230, so the minimums 165 and 265 apply, as they do when the host
    // gives no height.
    m_pSeriesScrollArea->setFixedHeight(batch ? qMax(height - 590, 165) : qMax(height - 470, 265));
    m_pSeriesLayout->setSpacing(batch ? 12 : 19);
}

void OrvBatchWindow::showEvent(QShowEvent *event)
{
    DoShowBatchWindowActions();
    // The help panel follows the main window's info action; the info dock
    // is hidden while the window is shown.
    if (m_pHelpButton && m_Host.infoActionChecked)
        m_pHelpButton->setChecked(m_Host.infoActionChecked());
    // Read after DoShowBatchWindowActions(), which has just handed the info dock the text for the
    // current mode.
    if (m_pHelpPanel && g_pInfoDockWidget)
        m_pHelpPanel->setHtml(g_pInfoDockWidget->GetText());
    if (auto *dock = dynamic_cast<QWidget *>(g_pInfoDockWidget))
        dock->hide();
    OrvInfoDialog::showEvent(event);
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
}

void OrvBatchWindow::DoShowBatchWindowActions()
{
    WriteRuleAndLine("OrvBatchWindow::DoShowBatchWindowActions()");
    // Arms DoLeaveBatchWindowActions() again for this showing.
    m_bLeft = false;
    MP_UI_SetIsBatchMode(1);
    // The main window's preview mode is the user's choice: it is given back
    // when the window ends.
    m_bSavedUsePreviewBuffers = COptions::getInstance()->m_bUsePreviewBuffers;
    COptions::getInstance()->m_bUsePreviewBuffers = true;
    OrvPostProcessingDockWidget *dock = g_pOrvPostProcessingDockWidget;
    // Without a dock the saved 0 has no effect, because leaving writes the structure type back
    // only to an existing dock.
    m_iSavedStructureType = dock ? dock->getStructureType() : 0;
    if (dock)
        dock->setStructureType(0);
    m_iSavedShowExecuteKernelOutput = MP_UI_GetShowExecuteKernelOutput();
    MP_UI_SetShowExecuteKernelOutput(0);
    m_iSavedTonemappingMultipleMode = MP_UI_GetTonemappingMultipleMode();
    MP_UI_SetTonemappingMultipleMode(0);
    // Textures come with the first document; a batch run before any would
    // compute the textured operators of its presets without them.
    if (m_Host.loadTextures)
        m_Host.loadTextures();

    if (m_pSharpenComboBox->count() > 0)
        m_pSharpenComboBox->setCurrentIndex(0);
    if (dock) {
        dock->ChooseSharpenPreset(1);
        // Must precede the two calls below, which switch all optimizer buttons at once; leaving
        // recovers the remembered state.
        dock->RememberOptimizerForBatchProcessing();
        if (m_pOptimizerCheckBox->isChecked())
            dock->SetAllOptimizerButtonsActive();
        else
            dock->SetAllOptimizerButtonsInActive();
    }

    setStyleSheet(GUI::ReplaceStyleSheetCodes(QStringLiteral(".QScrollArea { background-color: #STYLE_BACKGROUND; }")));
    if (s_pPreviewLabel)
        s_pPreviewLabel->setStyleSheet(GUI::ReplaceStyleSheetCodes(
            QStringLiteral(".QLabel { border: 2px outset; border-color: #STYLE_MAINCOLOR-2; border-radius: 0px; }")));

    if (g_pInfoDockWidget) {
        // The current text is kept as the restore text before the window's own text replaces it;
        // done() puts it back.
        g_pInfoDockWidget->SetRestoreText(g_pInfoDockWidget->GetText());
        g_pInfoDockWidget->UpdateText(m_iWindowMode == 0 ? tr("OrvBatchWindow Infotext acutix")
                                                         : tr("OrvBatchWindowBrowser Infotext acutix"));
    }

    m_pPresetComboBox->clear();
    const int tiles = m_pPresetsDock ? m_pPresetsDock->GetPresetGroupBoxCount() : 0;
    for (int k = 0; k < tiles; ++k) {
        const OrvPresetGroupBox *tile = m_pPresetsDock->GetPresetGroupBox(static_cast<unsigned int>(k));
        // The tile's number travels as item data, because skipped tiles make list rows and tile
        // numbers differ. If tile 1 of 0, 1 and 2 failed to load, rows 0 and 1 carry the numbers 0
        // and 2.
        if (tile && !tile->m_bLoadFailed)
            m_pPresetComboBox->addItem(tile->title(), k);
    }

    // Has to run after the preset list is filled, since it selects an entry there, and before the
    // source folder is set below, since it empties that field.
    defaultClicked();

    QString start;
    const OrvOptionsWindow *options = g_pOptionsWindow;
    if (options && options->m_pBatchAutoLoadCheckBox && options->m_pBatchAutoLoadCheckBox->isChecked() &&
        m_iWindowMode == 1) {
        QString candidate = RememberedFolder();
        if (!options->GetPath(OrvOptionsWindow::PATH_SERIES).isEmpty())
            candidate = options->GetPath(OrvOptionsWindow::PATH_SINGLE);
        start = candidate;
    }
    // A dropped folder takes precedence over the automatic one and is cleared at once, so it
    // serves for one showing only.
    if (!m_strDragDropFolder.isEmpty()) {
        start = m_strDragDropFolder;
        m_strDragDropFolder.clear();
    }
    if (!start.isEmpty())
        m_pSourceLineEdit->setText(start);

    m_vecOpenAsProject.clear();
    m_listFilesToOpen.clear();

    m_iSavedPanoramaMode = MP_UI_GetPanoramaMode();
    m_pPanoramaCheckBox->setChecked(false);
    MP_UI_SetPanoramaMode(0);

    FillFormatComboBox();
    SetResortOptionsVisible();
}

void OrvBatchWindow::DoLeaveBatchWindowActions()
{
    // One closing can pass through closeEvent(), reject() and done(). The first call does the
    // work; later ones return here, so saved values are not written a second time over newer ones.
    if (MP_UI_GetIsBatchMode() == 0 || m_bLeft)
        return;
    m_bLeft = true;
    WriteRuleAndLine("OrvBatchWindow::DoLeaveBatchWindowActions()");
    MP_UI_SetShowExecuteKernelOutput(m_iSavedShowExecuteKernelOutput);
    MP_UI_SetPanoramaMode(m_iSavedPanoramaMode);
    if (OrvPostProcessingDockWidget *dock = g_pOrvPostProcessingDockWidget) {
        dock->setStructureType(m_iSavedStructureType);
        MP_UI_SetTonemappingMultipleMode(m_iSavedTonemappingMultipleMode);
        dock->RecoverOptimizerForBatchProcessing();
        dock->ChooseSharpenPreset(1);
    } else {
        // The tonemapping mode belongs to the engine, so it is given back even when there is no
        // dock.
        MP_UI_SetTonemappingMultipleMode(m_iSavedTonemappingMultipleMode);
    }
    MP_UI_SetIsBatchMode(0);
}

void OrvBatchWindow::cancelClicked()
{
    close();
}

void OrvBatchWindow::closeEvent(QCloseEvent *event)
{
    DoLeaveBatchWindowActions();
    OrvInfoDialog::closeEvent(event);
}

void OrvBatchWindow::reject()
{
    DoLeaveBatchWindowActions();
    OrvInfoDialog::reject();
}

void OrvBatchWindow::done(int result)
{
    // Every way out passes here; the leave actions run once whichever came
    // first.
    DoLeaveBatchWindowActions();
    if (g_pInfoDockWidget)
        g_pInfoDockWidget->UpdateText(g_pInfoDockWidget->GetRestoreText());
    // Besides emptying the fields this withdraws a pending start request, so a preview run that
    // ends later does not launch a batch from the closed window.
    defaultClicked();
    MP_UI_SetAnimCount(0.0f);
    EndFullSize();
    // Given back here and not in the leave actions, so the preview setting stays forced while the
    // controls are reset and EndFullSize() runs.
    COptions::getInstance()->m_bUsePreviewBuffers = m_bSavedUsePreviewBuffers;
    OrvInfoDialog::done(result);
}

void OrvBatchWindow::defaultClicked()
{
    // Stopped first, so that a path typed just before does not time out after the field has been
    // emptied.
    m_TypedPathTimer.stop();
    m_pSourceLineEdit->setText(QString());
    const OrvOptionsWindow *options = g_pOptionsWindow;
    m_pRecursiveCheckBox->setChecked(options && options->m_pBatchRecsursiveCheckBox &&
                                     options->m_pBatchRecsursiveCheckBox->isChecked());
    m_pMatchModeComboBox->setCurrentIndex(1);
    m_pTargetLineEdit->setText(QString());
    if (m_pFormatComboBox->count() > 1)
        m_pFormatComboBox->setCurrentIndex(1);

    // The fusion operator of the operator dock, and the dock on the one the
    // window shows, without telling the dock's listeners.
    const QComboBox *dockOperators = m_pOperatorDock ? m_pOperatorDock->PresetComboBox() : nullptr;
    // Matched by text, since the two lists need not have the same order. A name without a match
    // gives -1, which leaves the box with no selection and skips the step below.
    m_pOperatorComboBox->setCurrentIndex(dockOperators ? m_pOperatorComboBox->findText(dockOperators->currentText(),
                                                                                       Qt::MatchExactly |
                                                                                           Qt::MatchCaseSensitive)
                                                       : -1);
    if (dockOperators && m_pOperatorComboBox->currentIndex() >= 0) {
        const int row = dockOperators->findText(m_pOperatorComboBox->currentText(),
                                                Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (row >= 0) {
            // Mutes signals emitted by the dock object itself; its combo box is a separate object
            // and can still signal.
            const QSignalBlocker blocker(m_pOperatorDock);
            m_pOperatorDock->PresetComboBox()->setCurrentIndex(row);
        }
    }

    // The presets dock's selected tile among the listed ones.
    int position = 0;
    if (m_pPresetsDock) {
        for (int i = 0; i < m_pPresetComboBox->count(); ++i) {
            // Looks up the tile by the number in the item data, not by the list row. With rows
            // carrying 0, 2 and 3 and tile 2 highlighted, position becomes 1; with none
            // highlighted it stays 0.
            const OrvPresetGroupBox *tile = m_pPresetsDock->GetPresetGroupBox(m_pPresetComboBox->itemData(i).toUInt());
            if (tile && tile->IsLabelHighlighted())
                position = i;
        }
    }
    if (m_pPresetComboBox->count() > 0)
        m_pPresetComboBox->setCurrentIndex(position);

    m_pPanoramaCheckBox->setChecked(false);
    SetStatus(tr("Bitte gültigen Quell & Zielordner wählen..."));
    m_pResortOnlyCheckBox->setChecked(false);
    m_pStartButton->setText(tr("Starten"));
    m_pStartButton->setEnabled(true);
    clearPreviewLabel();
    SetResortOptionsVisible();
    m_bStartRequested = false;
}

void OrvBatchWindow::selectTarget()
{
    const OrvOptionsWindow *options = g_pOptionsWindow;
    const QString results = options ? options->GetPath(OrvOptionsWindow::PATH_RESULTS) : QString();
    QString start = m_pTargetLineEdit->text();
    // The start folder is the present target, else the results path from the options, else the
    // remembered folder.
    if (start.isEmpty())
        start = results.isEmpty() ? RememberedFolder() : results;
    const QString folder = ChooseFolder(tr("Zielpfad auswählen"), start);
    if (folder.isEmpty())
        return;
    // The choice is remembered only while no results path is configured, as that path would take
    // precedence next time.
    if (results.isEmpty() && m_Host.folderToSettings)
        m_Host.folderToSettings(folder, QString::fromLatin1(kDialogPathKey));
    // A line edit reports a text change only when the text differs; emptying it first makes
    // choosing the same folder again count as a change.
    m_pTargetLineEdit->setText(QString());
    m_pTargetLineEdit->setText(folder);
}

void OrvBatchWindow::operatorSelected(int)
{
    const QMutexLocker locker(&m_mutex);
    if (m_pOperatorDock && m_pOperatorDock->PresetComboBox()) {
        const int row = m_pOperatorDock->PresetComboBox()->findText(m_pOperatorComboBox->currentText(),
                                                                    Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (row >= 0) {
            const QSignalBlocker blocker(m_pOperatorDock);
            m_pOperatorDock->PresetComboBox()->setCurrentIndex(row);
        }
    }
    // Two times -1 selects no particular row, so all rows are computed again, here including the
    // fusion.
    startPreviewCalculation(-1, -1, true);
}

void OrvBatchWindow::sharpenSelected(int)
{
    const QMutexLocker locker(&m_mutex);
    // By the preset's number: the dock's list shows the presets of its
    // checked category, which need not be the ones this list was built from.
    if (OrvPostProcessingDockWidget *dock = g_pOrvPostProcessingDockWidget)
        dock->ChooseSharpenPreset(m_pSharpenComboBox->currentData().toInt());
    startPreviewCalculation(-1, -1, true);
}

void OrvBatchWindow::presetSelected(int)
{
    const QMutexLocker locker(&m_mutex);
    // Stores the tile's number from the item data, not the list row, and falls back to 0 when
    // nothing is selected.
    s_uiCurrentPPPresetIdx = m_pPresetComboBox->currentIndex() >= 0 ? m_pPresetComboBox->currentData().toUInt() : 0;
    // Passes false, unlike the operator and sharpen handlers: a different preset is previewed
    // without asking for the fusion again.
    startPreviewCalculation(-1, -1, false);
}

// Changes the dock's buttons directly; the state they had before the window was shown comes back
// on leaving.
void OrvBatchWindow::optimizerModeClicked()
{
    OrvPostProcessingDockWidget *dock = g_pOrvPostProcessingDockWidget;
    if (!dock)
        return;
    if (m_pOptimizerCheckBox->isChecked())
        dock->SetAllOptimizerButtonsActive();
    else
        dock->SetAllOptimizerButtonsInActive();
}

void OrvBatchWindow::panoramaModeClicked()
{
    // Takes effect in the engine at once; the mode saved on showing returns when the window is
    // left.
    MP_UI_SetPanoramaMode(m_pPanoramaCheckBox->isChecked() ? 1 : 0);
}

void OrvBatchWindow::prepare()
{
    // Kept before the raw development opens, so that rawDevelopmentClosed() can reinstate the
    // restore text that done() will need.
    if (g_pInfoDockWidget)
        m_strSavedInfoText = g_pInfoDockWidget->GetRestoreText();
    if (m_Host.showRawDevelopment)
        m_Host.showRawDevelopment();
}

void OrvBatchWindow::rawDevelopmentClosed()
{
    // If the window is no longer visible, the info text and the dock are left as they are.
    if (!isVisible())
        return;
    if (g_pInfoDockWidget) {
        g_pInfoDockWidget->SetRestoreText(m_strSavedInfoText);
        if (auto *dock = dynamic_cast<QWidget *>(g_pInfoDockWidget))
            dock->hide();
    }
    const bool info = m_Host.infoActionChecked && m_Host.infoActionChecked();
    // The info action may have been toggled in the meantime. The panel and the window size are
    // touched only if the help button disagrees with it.
    if (m_pHelpButton && m_pHelpButton->isChecked() != info) {
        m_pHelpButton->setChecked(info);
        if (m_pHelpPanel)
            m_pHelpPanel->setVisible(info);
        Resize(false);
    }
}
