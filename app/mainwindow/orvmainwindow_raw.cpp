// The side entries of the window: the RAW development window, the RAW adjust
// module over the open document, the image browser and the batch
// processing, and what the batch window and the image browser hand back
// when they close.
//
// The image browser and the batch processing start from an empty window and
// leave it empty unless the user opened a series from the batch window. A
// folder dropped on the window opens the browser on it.

#include "app/mainwindow/orvmainwindow.h"

#include "app/batch/orvbatchwindow.h"
#include "app/frame/orvprogresswindow.h"
#include "app/mainwindow/engineguard.h"
#include "app/options/orvoptionswindow.h"
#include "app/raw/orvrawdevelopmentwindow.h"
#include "app/raw/rawmodule.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "model/exposureseries.h"

#include <cstdio>

#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>

namespace {

constexpr unsigned kRawDevelopmentCategory = 22;

} // namespace

bool OrvMainWindow::rawDevelopment()
{
    if (!m_pRAWDevelopmentWindow)
        return false;
    // Confirming closes the dialog as a rejection; its flag tells.
    m_pRAWDevelopmentWindow->exec();
    const bool confirmed = m_pRAWDevelopmentWindow->Confirmed();
    if (MP_UI_GetShowExecuteKernelOutput())
        std::printf("rawDevelopment: %d\n", confirmed ? 1 : 0);
    return confirmed;
}

void OrvMainWindow::rawModule()
{
    // The module works on the engine's buffers; it waits for a computation
    // that is running.
    EngineGuard()->Run([this] {
        // First, so that the point holds the document as it was, also when
        // the module is then cancelled.
        const QCheckBox *autoUndo = m_pOptionsWindow ? m_pOptionsWindow->m_pAutoUndoRAWCheckBox : nullptr;
        if (autoUndo && autoUndo->isChecked())
            setUndo();
        HandleStatisticValue(QStringLiteral("m_iRawWindowOpened"), 1);
        MP_ClearBuffer();
        pausePresetPreviews();
        // Modal; without a document or exposure it returns at once, accepted
        // it calls UpdateRAWAdjust with its values.
        if (m_pRawModule)
            m_pRawModule->Show();
        resumePresetPreviews();
    });
}

void OrvMainWindow::UpdateRAWAdjust(MP_RAWADJUST_DATA values)
{
    if (!m_pExposureSeries)
        return;
    {
        OrvProgressThread progress(1, 0);
        OrvProgressThread::OpenCategory(kRawDevelopmentCategory);
        OrvProgressThread::SetTitle(ePROGRESS_TITLE_RAW_DEVELOPMENT);
        OrvProgressThread::AddMessage(kRawDevelopmentCategory, 0.0f);
        m_pExposureSeries->CalcRAWAdjust(values);
        progress.Quit();
    }
    // The exposures changed in place: merged again, the views follow.
    geometryClicked();
}

bool OrvMainWindow::closeDocumentForBatchWindow(int refusalKind)
{
    if (IsFilterPluginMode()) {
        ShowFilterPluginModeInformation(refusalKind);
        return false;
    }
    return !m_pExposureSeries || newProject();
}

void OrvMainWindow::exposureSeriesBrowse()
{
    if (!closeDocumentForBatchWindow(3))
        return;
    HandleStatisticValue(QStringLiteral("m_iImageBrowserOpened"), 1);
    runBatchWindow(1, 0);
}

void OrvMainWindow::batchProcessing()
{
    runBatchProcessing(0);
}

void OrvMainWindow::batchProcessingHDR32()
{
    runBatchProcessing(1);
}

void OrvMainWindow::runBatchProcessing(int hdrMode)
{
    if (!closeDocumentForBatchWindow(2))
        return;
    // Every time, confirmed or not: the batch uses the settings it holds.
    rawDevelopment();
    HandleStatisticValue(QStringLiteral("m_iBatchProcessingOpened"), 1);
    runBatchWindow(0, hdrMode);
}

void OrvMainWindow::runBatchWindow(int windowMode, int hdrMode)
{
    // Photos handed over meanwhile wait until the window's result is taken.
    m_bBatchWindowRunning = true;
    const auto waiting = qScopeGuard([this] {
        m_bBatchWindowRunning = false;
        QTimer::singleShot(0, this, &OrvMainWindow::TakeWaitingMessages);
    });
    VecSExp openAsProject;
    QStringList filesToOpen;
    if (m_pBatchWindow) {
        m_pBatchWindow->setWindowMode(windowMode);
        m_pBatchWindow->setHDRMode(hdrMode);
        m_pBatchWindow->exec();
        openAsProject = m_pBatchWindow->TakeOpenAsProject();
        filesToOpen = m_pBatchWindow->TakeFilesToOpen();
    }
    TakeBackBatchResult(openAsProject, filesToOpen);
}

void OrvMainWindow::browseDroppedFolder(const QString &folder)
{
    if (m_pBatchWindow)
        m_pBatchWindow->setDragDropFolder(folder);
    exposureSeriesBrowse();
}

void OrvMainWindow::TakeBackBatchResult(VecSExp &openAsProject, const QStringList &filesToOpen)
{
    MP_ClearBuffer();
    // The entries start from an empty window; should a document be open
    // after all, it goes first, or stays when the user keeps it.
    if (m_pExposureSeries && (!openAsProject.isEmpty() || !filesToOpen.isEmpty()) && !newProject())
        return;
    // The series the user opened from the window, else the files it
    // collected, each as a new document the way any load opens one.
    if (!openAsProject.isEmpty()) {
        loadExposureLatitudeVecSExp(openAsProject, true);
        return;
    }
    if (!filesToOpen.isEmpty()) {
        loadExposureLatitude(filesToOpen, true);
        return;
    }
    // Nothing chosen: the window stays empty.
    if (m_pSaveProjectAct)
        m_pSaveProjectAct->setEnabled(false);
    newProject();
}
