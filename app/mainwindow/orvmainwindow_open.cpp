// The opening road: from the open actions, or paths the message interpreter
// hands over, to a new document and its first processed preview; and
// newProject, which brings the window back to its empty state before any
// other document is opened.
//
// The file is asked for and read (in parallel, and handed to the series,
// which decodes nothing twice) before the open document is emptied, so that
// a cancelled dialog or a file that cannot be opened leaves the photo as it
// was. The road runs on the GUI thread and blocks it until the preview is
// done.

#include "app/mainwindow/orvmainwindow.h"
#include "app/crop/orvcropwindow.h"
#include "app/crop/orvgeometrypainter.h"

#include "app/localedit/OrvStencilPainter.h"
#include "app/localedit/SRCompareWindow.h"
#include "app/localedit/SelectivePainter.h"
#include "app/raw/rawmodule.h"

#include "app/raw/orvrawdevelopmentwindow.h"

#include "app/frame/orvaboutwindow.h"
#include "app/frame/orvapplication.h"
#include "app/frame/orvalgorithmbrowser.h"
#include "app/frame/orvgradientwindow.h"
#include "helper/options.h"
#include "app/frame/orvprogresswindow.h"
#include "app/frame/orvdockwidget.h"
#include "app/operatordock/orvoperatordockwidget.h"
#include "app/mainwindow/orvpanoramaview.h"
#include "app/options/orvoptionswindow.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "app/views/Orvhistoryview.h"
#include "app/views/orvbenchmarkwindow.h"
#include "app/views/orvexifdockwidget.h"
#include "app/views/OrvCompareDockWidget.h"
#include "app/views/orvexposuredockwidget.h"
#include "app/tools/orvrawformatwindow.h"
#include "app/tools/orvshortcutwindow.h"
#include "app/tools/orvtimelinedockwidget.h"
#include "app/views/orvimagepreview.h"
#include "app/views/orvinfodockwidget.h"
#include "app/views/OrvSequencePlayer.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "model/exposureseries.h"
#include "model/imagefile/imageloader.h"
#include "model/modelprogress.h"

#include <FreeImage.h>

#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QStandardPaths>
#include <QtGui/QAction>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QToolBar>

#include <iostream>
#include <utility>

namespace {

// Progress windows of the road: the check of the files shows its window only
// when it takes longer than this; the series load shows it at once.
constexpr unsigned int kCheckProgressDelayMs = 1000;
// Phases of a series load: loading, preparing, merging. Alignment, exposure
// optimisation and deghosting of the RAW development add one each once that
// window is part of the program.
constexpr unsigned int kSeriesLoadPhases = 3;

// A dialog that may hand back several files gives them one a line.
QStringList SplitChosenFiles(const QString &chosen)
{
    return chosen.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void SetActionEnabled(QAction *action, bool enabled)
{
    if (action)
        action->setEnabled(enabled);
}

bool IsActionChecked(const QAction *action)
{
    return action && action->isChecked();
}

} // namespace

OrvMainWindow::SaveProjectQuestion &OrvMainWindow::SaveProjectQuestionSlot()
{
    static SaveProjectQuestion question;
    return question;
}

void OrvMainWindow::SetSaveProjectQuestion(SaveProjectQuestion question)
{
    SaveProjectQuestionSlot() = std::move(question);
}

QString OrvMainWindow::NotOpenedText(const QStringList &paths)
{
    const QString first = QFileInfo(paths.value(0)).fileName();
    const int others = static_cast<int>(paths.size()) - 1;
    return others == 1 ? tr("Ein Bild je Dokument: %1 wird geöffnet, %2 nicht.")
                             .arg(first, QFileInfo(paths.value(1)).fileName())
                       : tr("Ein Bild je Dokument: %1 wird geöffnet, die %2 weiteren nicht.")
                             .arg(first)
                             .arg(others);
}

bool OrvMainWindow::newProjectFromAction()
{
    if (IsFilterPluginMode()) {
        ShowFilterPluginModeInformation(1);
        return false;
    }
    return newProject();
}

void OrvMainWindow::loadImageFromAction(QString FilePath, bool bForceNewProject)
{
    if (IsFilterPluginMode()) {
        ShowFilterPluginModeInformation(1);
        return;
    }
    loadImage(std::move(FilePath), bForceNewProject);
}

void OrvMainWindow::loadExposureLatitudeFromAction(QStringList FilePaths, bool bForceNewProject)
{
    if (IsFilterPluginMode()) {
        ShowFilterPluginModeInformation(1);
        return;
    }
    loadExposureLatitude(std::move(FilePaths), bForceNewProject);
}

void OrvMainWindow::loadImage(QString FilePath, bool bForceNewProject)
{
    if (IsFilterPluginMode()) {
        ShowFilterPluginModeInformation(1);
        return;
    }

    // The file is asked for before anything of the open document changes:
    // a cancelled dialog leaves the photo and its settings as they were.
    // Names typed in quotes give the dialog several files, one a line.
    QStringList paths{FilePath};
    if (FilePath.isEmpty()) {
        paths = SplitChosenFiles(askForFile(EFileDialogMode::Open, tr("acutix Einzelbild laden"), m_strImageLoadFilter,
                                            OrvOptionsWindow::PATH_SINGLE,
                                            QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                                            QString(), true));
        if (paths.isEmpty())
            return;
    }
    HandleStatisticValue(QStringLiteral("m_iSingleImagesLoaded"), 1);
    loadExposureLatitude(paths, bForceNewProject);
}

void OrvMainWindow::loadExposureLatitude(QStringList FilePaths, bool bForceNewProject)
{
    if (FilePaths.isEmpty()) {
        FilePaths = SplitChosenFiles(askForFile(EFileDialogMode::OpenSeveral, tr("Bildsequenz laden"), m_strImageLoadFilter,
                                                OrvOptionsWindow::PATH_SERIES,
                                                QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                                                QString(), true));
        // Only files chosen in this dialog count as a loaded series.
        if (!FilePaths.isEmpty()) {
            const int count = static_cast<int>(FilePaths.size());
            HandleStatisticValue(QStringLiteral("m_iExposureSeriesLoaded"), 1);
            HandleStatisticValue(QStringLiteral("m_iExposureSeriesImagesLoaded"), count);
            HandleStatisticValue(QStringLiteral("m_iSeriesHighestImageAmount"), count);
        }
    }
    if (FilePaths.isEmpty())
        return;
    // A document holds one picture: the first is opened and the others are
    // neither read nor reported as failures, only named as not opened.
    m_strNotOpenedNote.clear();
    if (FilePaths.size() > 1) {
        m_strNotOpenedNote = NotOpenedText(FilePaths);
        std::cout << m_strNotOpenedNote.toStdString() << std::endl;
        FilePaths = QStringList{FilePaths.front()};
    }

    // Every file is read here, before the open document is emptied: a file
    // that is no picture, or one too damaged to decode, is reported by the
    // loader and left out while the open photo stays on the screen. The
    // series takes the decoded pictures over, so each file is still decoded
    // once.
    VecSExp entries;
    {
        OrvProgressThread progress(1, kCheckProgressDelayMs);
        CImageLoader loader;
        for (const QString &path : FilePaths)
            loader.Enqueue(path, true);
        loader.Load();
        for (qsizetype i = 0; i < FilePaths.size() && i < loader.m_vecBitmaps.size(); ++i) {
            if (!loader.m_vecBitmaps[i])
                continue;
            SExposure entry;
            entry.m_strPath = FilePaths[i];
            entry.m_pBitmap = std::exchange(loader.m_vecBitmaps[i], nullptr);
            entry.m_fLuminance = i < loader.m_vecLuminances.size() ? loader.m_vecLuminances[i] : -1.0f;
            entries.append(entry);
        }
        loader.DestroyThreads();
        progress.Quit();
    }
    if (entries.isEmpty())
        return;

    if (bForceNewProject && m_pExposureSeries && !newProject()) {
        for (SExposure &entry : entries)
            FreeImage_Unload(std::exchange(entry.m_pBitmap, nullptr));
        return;
    }
    loadExposureLatitudeVecSExp(entries, bForceNewProject);
}

void OrvMainWindow::loadExposureLatitudeVecSExp(VecSExp &vSExp, bool bForceNewProject)
{
    Q_UNUSED(bForceNewProject);
    if (!prepareExposureSeries()) {
        // The new document is still empty: it goes again, with the pictures
        // that were handed in for it.
        for (SExposure &entry : vSExp)
            FreeImage_Unload(std::exchange(entry.m_pBitmap, nullptr));
        newProject();
        return;
    }

    {
        OrvProgressThread progress(kSeriesLoadPhases, 0);
        m_pExposureSeries->RememberState();
        m_pExposureSeries->AddSeries(vSExp);
        // A note, no failure: the window does not wait for a click for it.
        if (!m_strNotOpenedNote.isEmpty())
            ModelProgress::AddMessage(2, std::exchange(m_strNotOpenedNote, QString()), ModelProgress::kWarning);
        progress.Quit();
    }

    if (m_pExposureSeries->m_vecExposures.isEmpty()) {
        // Every file failed to load (the series has said why): no document.
        delete m_pExposureSeries;
        m_pExposureSeries = nullptr;
        return;
    }

    // The image type chosen in the RAW development window (0: none).
    if (m_pRAWDevelopmentWindow)
        HandleStatisticValue(QStringLiteral("m_iRawDevMotiv%1").arg(m_pRAWDevelopmentWindow->getImageTypeIndex()), 1);
    postLoad(false, false);
    HistoryCreateEntry(false);
    // Every change from here on is the user's.
    m_bUntouchedPhoto = true;
}

bool OrvMainWindow::prepareExposureSeries()
{
    bool result = true;
    if (!m_pExposureSeries) {
        // The RAW development options before every new document, when the
        // user asked for them: the load goes on only when confirmed.
        if (MP_UI_GetRawDevOnLoadMode() == 1 && m_pRAWDevelopmentWindow &&
            m_pRAWDevelopmentWindow->ShowAgainCheckBox()->isChecked())
            result = rawDevelopment();
        if (m_pOrvOperatorDock)
            m_pOrvOperatorDock->SetDeGhostValuesFromRAWDevelopment();
        m_pExposureSeries = new CExposureSeries();
    }
    if (m_pOrvOperatorDock) {
        m_pExposureSeries->m_strKernelName = m_pOrvOperatorDock->GetKernelName();
        m_pOrvOperatorDock->GetParameterValues(&m_pExposureSeries->m_fParameters[0][0]);
    }
    return result;
}

void OrvMainWindow::postLoad(bool bHDRView, bool bPostProcessingView, bool bUnused)
{
    Q_UNUSED(bUnused);
    const bool hdrView = bHDRView && !bPostProcessingView;
    const SLayoutDocks docks = layoutDocks();

    MP_UI_SetDisplayGammaHDRMode(0);
    updateExposureDisplay(false, true, false);
    if (m_pExifDock)
        m_pExifDock->UpdateExif(m_pExposureSeries ? m_pExposureSeries->m_pMaster : nullptr);

    if (docks.exposure)
        docks.exposure->setVisible(hdrView);
    if (docks.operatorDock)
        docks.operatorDock->setVisible(hdrView);
    if (docks.exif)
        docks.exif->setVisible(IsActionChecked(m_pExifAct));
    if (docks.histogram)
        docks.histogram->setVisible(IsActionChecked(m_pHistogramAct));
    if (docks.presets)
        docks.presets->hide();
    if (docks.postProcessing)
        docks.postProcessing->setVisible(!hdrView);

    // The next processing runs in full.
    m_pCurrentPostProcessing = nullptr;
    if (docks.preview)
        docks.preview->show();
    if (m_pToolBar)
        m_pToolBar->show();
    // The view tool bar (zoom, preview mode, real time, refresh) belongs to
    // the preview and shows with it; hiding the sub-windows hid it.
    if (m_pImageToolBar)
        m_pImageToolBar->show();
    if (m_pImagePreview) {
        m_pImagePreview->SetPreviewButtonVisible(MP_UI_GetPreviewScalingFactor() < 1.0f);
        if (m_pExposureSeries && m_pExposureSeries->HasStateChanged(true))
            m_pImagePreview->SetRefreshButtonEnabled(false);
    } else if (m_pExposureSeries) {
        // The remembered state is cleared in any case.
        m_pExposureSeries->HasStateChanged(true);
    }

    if (m_pExposureSeriesDock)
        m_pExposureSeriesDock->ScrollToCenter();
    if (m_pInfoDockWidget)
        m_pInfoDockWidget->EnableFixedSize(true);
    if (docks.info)
        docks.info->setVisible(IsActionChecked(m_pInfoAct));
    if (docks.infoStart)
        docks.infoStart->hide();
    // The document actions were enabled by updateExposureDisplay above.
    setupToolBar(true);

    if (!m_bTexturesLoaded)
        LoadAllTextures();

    if (hdrView)
        updateDockWidgets(eEXPOSURE_DOCK);
    else
        postProcessing();

    if (docks.compare)
        docks.compare->setVisible(IsActionChecked(m_pCompareWindowAct));
    if (docks.timeline)
        docks.timeline->setVisible(IsActionChecked(m_pTimelineWindowAct));
}

bool OrvMainWindow::newProject()
{
    const double start = MP_UI_GetActualTime();

    // Tool windows close under control, so that none of them reports a result.
    if (m_pOptionsWindow && m_pOptionsWindow->isVisible())
        m_pOptionsWindow->CloseControlled();
    if (m_pBenchmarkWindow && m_pBenchmarkWindow->isVisible())
        m_pBenchmarkWindow->CloseControlled();
    if (m_pSequencePlayer)
        m_pSequencePlayer->CloseControlled();
    if (m_pHistoryView && m_pHistoryView->isVisible())
        m_pHistoryView->CloseControlled();
    if (m_pAboutWindow && m_pAboutWindow->isVisible())
        m_pAboutWindow->CloseControlled();
    if (m_pGradientWindow && m_pGradientWindow->isVisible())
        m_pGradientWindow->CloseControlled();
    if (m_pAlgorithmBrowser && m_pAlgorithmBrowser->isVisible())
        m_pAlgorithmBrowser->CloseControlled();
    if (m_pShortcutWindow && m_pShortcutWindow->isVisible())
        m_pShortcutWindow->CloseControlled();
    if (m_pRawformatWindow && m_pRawformatWindow->isVisible())
        m_pRawformatWindow->CloseControlled();
    if (m_pCropWindow)
        m_pCropWindow->CloseControlled();
    if (m_pCropWindowES)
        m_pCropWindowES->CloseControlled();
    if (m_pSelectivePainter)
        m_pSelectivePainter->CloseControlled();
    if (m_pStencilPainter)
        m_pStencilPainter->CloseControlled();
    if (m_pSRCompareWindow)
        m_pSRCompareWindow->CloseControlled();
    if (m_pGeometryPainter)
        m_pGeometryPainter->CloseControlled();
    if (m_pRawModule)
        m_pRawModule->CloseControlled();

    // A hidden interface comes back.
    if (IsActionChecked(m_pFullscreenAct))
        m_pFullscreenAct->trigger();

    if (!m_pExposureSeries)
        return true;

    if (m_pOptionsWindow)
        m_pOptionsWindow->SetLuminanceRGBBySliderValues();
    MP_UI_SetDisplayGammaHDRMode(0);
    if (m_pOrvOperatorDock)
        m_pOrvOperatorDock->SetDeGhostValuesFromRAWDevelopment();

    if (MP_UI_GetAskForSaveProjectMode() != 0 && HasUnsavedChanges() && askToSaveProject(true) == -1)
        return false;

    if (IsActionChecked(m_pPostProcessingAct) && m_pPresetsDockWidget)
        m_pPresetsDockWidget->StopAllPreviews();

    m_bExampleProject = false;
    m_strSourcePath.clear();
    m_strImportApplication.clear();
    m_strPluginType.clear();
    m_strExportImage.clear();
    m_strImportPath.clear();
    m_strExportPath.clear();
    SetImportApplication(QStringLiteral("none"), QString());

    if (OrvPostProcessingDockWidget *dock = m_pPostProcessingDockWidget) {
        dock->ResetSharpenRGBButtons();
        if (!MP_UI_GetIsBatchMode()) {
            dock->ClearSharpenCategoryRestoreValues();
            dock->SetSharpenDefaultCategory();
            dock->SetSharpenPresetByIndex(1);
            dock->SharpenPresetComboBoxToIndex(1);
        }
    }

    m_bFirstCalculation = true;
    ClearAllSelectedExposureDockStates();

    // Nothing may point into the series once it is gone; the EXIF dock's
    // return to its default categories also drops the master's record.
    m_pSelectedExposure = nullptr;
    if (m_pExifDock)
        m_pExifDock->ShowDefaultCategories();
    delete m_pExposureSeries;
    m_pExposureSeries = nullptr;
    m_iChangeCounter = 0;
    m_bUntouchedPhoto = false;

    editExposureLatitude();
    updateExposureDisplay(false, true, false);
    hideAllSubWindows();
    MP_ClearBuffer();
    // The options start afresh (a newly chosen language takes effect here),
    // but the preview mode is the user's choice and stays: the next photo is
    // worked on at the size the user chose, not at full size on every move.
    COptions *options = COptions::getInstance();
    const bool previewMode = options->m_bUsePreviewBuffers;
    options->init();
    options->m_bUsePreviewBuffers = options->m_bUsePreviewBuffers || previewMode;
    if (m_pImagePreview)
        m_pImagePreview->SetInitialButtonState();
    SetActionEnabled(m_pFrameColorAct, false);

    if (m_pPresetsDockWidget) {
        const double resetStart = MP_UI_GetActualTime();
        m_pPresetsDockWidget->ResetAllPresets();
        std::cout << "m_pPresetsDockWidget->ResetAllPresets() -> "
                  << static_cast<int>(MP_UI_CalcTimeDifference(resetStart)) << " ms" << std::endl;
        m_pPresetsDockWidget->ClearAllPreviews();
    }

    if (m_pPostProcessingDockWidget) {
        m_pPostProcessingDockWidget->ResetRadarLabel();
        m_pPostProcessingDockWidget->ClearRadarLabel();
        m_pPostProcessingDockWidget->ResetSelectivePainterArea();
        m_pPostProcessingDockWidget->ResetPOIArea();
        m_pPostProcessingDockWidget->ResetAllFilterButtons();
        // The stencils of an opened project belong to its picture only.
        m_pPostProcessingDockWidget->ClearProjectStencils();
    }
    if (m_pOrvOperatorDock) {
        m_pOrvOperatorDock->ResetPreset();
        m_pOrvOperatorDock->ResetDepthmapControls();
    }
    if (m_pExposureSeriesDock)
        m_pExposureSeriesDock->ResetPresetToIndex(OrvExposureDockWidget::eWP_EQUAL);
    if (m_pCompareDock)
        m_pCompareDock->Reset();
    if (m_pSequencePlayer)
        m_pSequencePlayer->Clear();
    if (m_pPanoramaView)
        m_pPanoramaView->resetClicked();
    if (m_pCropWindow)
        m_pCropWindow->Reset();
    if (m_pCropWindowES)
        m_pCropWindowES->Reset();
    if (m_pSelectivePainter)
        m_pSelectivePainter->Clear();
    if (m_pStencilPainter)
        m_pStencilPainter->Clear();

    SetProjectChanged(false);
    SetActionEnabled(m_pSaveProjectAsAct, false);
    m_strProjectPath.clear();
    // The undo points of the old document stay on disk until they are
    // overwritten or the window closes; the new document starts without.
    setUndoLevel(-1);
    m_bIsActualProjectUndo = false;
    // Keeps its entries while an undo point is being restored.
    if (m_pTimelineDock)
        m_pTimelineDock->Reset();
    // While its action still works.
    SetTimelineVisibleByEntryAmount();
    SetActionEnabled(m_pSetUndoAct, false);
    SetActionEnabled(m_pTimelineWindowAct, false);

    setupToolBar(false);
    updateDockWidgets(eNO_DOCK);

    if (m_pInfoDockWidget) {
        m_pInfoDockWidget->EnableFixedSize(false);
        m_pInfoDockWidget->hide();
        m_pInfoDockWidget->UpdateText(m_strWelcomeText);
    }
    SetActionEnabled(m_pInfoAct, false);
    if (m_pInfoDockWidgetStart) {
        m_pInfoDockWidgetStart->UpdateText(m_strWelcomeText);
        m_pInfoDockWidgetStart->show();
    }

    updateWindowTitle();
    if (MP_UI_GetShowExecuteKernelOutput() != 0)
        std::cout << "newProject() - " << static_cast<int>(MP_UI_CalcTimeDifference(start)) << " ms" << std::endl;
    return true;
}

void OrvMainWindow::RegisterDocumentRoads()
{
    // Pictures open the document's way. A road somebody set before (a test,
    // a scripted start) is kept; the other roads belong to their owners.
    SInterpreterRoads roads = InterpreterRoads();
    // What the texts open is counted on the window's usage counters.
    if (!roads.countUsage) {
        roads.countUsage = &OrvMainWindow::HandleStatisticValue;
        m_bCountRoadSet = true;
        SetInterpreterRoads(roads);
    }
    const QPointer<OrvMainWindow> window(this);
    // A dropped folder opens the image browser on it.
    if (!roads.browseFolder) {
        roads.browseFolder = [window](const QString &folder) {
            if (window)
                window->browseDroppedFolder(folder);
        };
        m_bBrowseRoadSet = true;
        SetInterpreterRoads(roads);
    }
    if (roads.openImages)
        return;
    roads.openImages = [window](const QStringList &paths) {
        if (!window || paths.isEmpty())
            return false;
        if (paths.size() == 1)
            window->loadImage(paths.front(), true);
        else
            window->loadExposureLatitude(paths, true);
        return window && window->m_pExposureSeries != nullptr;
    };
    // A project named on the command line or in a message opens also in
    // filter-plug-in mode, which only the open command refuses.
    if (!roads.openProject) {
        roads.openProject = [window](const QString &path) {
            if (!window)
                return false;
            window->openProject(path);
            return window && window->m_pExposureSeries != nullptr;
        };
        m_bProjectRoadSet = true;
    }
    SetInterpreterRoads(std::move(roads));
    m_bDocumentRoadsSet = true;
}

void OrvMainWindow::UnregisterDocumentRoads()
{
    if (m_bCountRoadSet) {
        SInterpreterRoads roads = InterpreterRoads();
        roads.countUsage = nullptr;
        SetInterpreterRoads(std::move(roads));
        m_bCountRoadSet = false;
    }
    if (m_bBrowseRoadSet) {
        SInterpreterRoads roads = InterpreterRoads();
        roads.browseFolder = nullptr;
        SetInterpreterRoads(std::move(roads));
        m_bBrowseRoadSet = false;
    }
    if (!m_bDocumentRoadsSet)
        return;
    SInterpreterRoads roads = InterpreterRoads();
    roads.openImages = nullptr;
    if (m_bProjectRoadSet)
        roads.openProject = nullptr;
    SetInterpreterRoads(std::move(roads));
    m_bDocumentRoadsSet = false;
    m_bProjectRoadSet = false;
}

void OrvMainWindow::InterpretStartText(const QString &startText)
{
    const QStringList paths = OrvApplication::PathsOfText(startText);
    if (paths.isEmpty())
        return;
    InterpretReceivedPaths(paths, true);
}
