// When the selected preset runs over the open document and where its result
// goes: the main and tile computations, real-time, refresh and preview mode,
// and the window's answers to the pipeline's and the series' hooks.
//
// Every computation runs on the GUI thread under a progress window with the
// presets dock's tile timer stopped. The progress window lets the GUI thread
// process events, so a slider or a tile reached from there must not start a
// second computation over the same shared buffers: the computations hold the
// engine guard, and the slots that a control drives go through it.

#include "app/mainwindow/orvmainwindow.h"

#include "app/crop/orvgeometrypainter.h"

#include "app/localedit/SelectivePainter.h"

#include "helper/options.h"
#include "app/frame/orvprogresswindow.h"
#include "app/localedit/OrvStencilPainter.h"
#include "app/localedit/SelectivePaintingStage.h"
#include "app/localedit/StencilCopyStage.h"
#include "app/mainwindow/engineguard.h"
#include "app/operatordock/orvoperatordockwidget.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/postprocessing/orvpresetgroupbox.h"
#include "app/postprocessing/orvpresetcombinewindow.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "app/postprocessing/postprocessingdockhost.h"
#include "app/views/orvexposurelabel.h"
#include "app/views/orvexifdockwidget.h"
#include "app/views/OrvCompareDockWidget.h"
#include "app/views/orvexposuredockwidget.h"
#include "app/views/orvimagepreview.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/kernelthreads.h"
#include "model/exposure.h"
#include "model/exposureseries.h"
#include "model/postprocessing.h"
#include "model/serieshost.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QPixmap>
#include <QtGui/QAction>
#include <QtWidgets/QMessageBox>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <algorithm>
#include <utility>

namespace
{
constexpr unsigned int kPostProcessingCategory = 5;

OrvMainWindow::ComputationObserver &Observer()
{
    static OrvMainWindow::ComputationObserver observer;
    return observer;
}

// A progress window for the length of a scope. Inside another one it is
// inert, so nested computations report into the outer window.
class CProgressScope
{
public:
    CProgressScope(unsigned int categories, unsigned int delayMs) : m_Thread(categories, delayMs) {}
    ~CProgressScope() { m_Thread.Quit(); }
    CProgressScope(const CProgressScope &) = delete;
    CProgressScope &operator=(const CProgressScope &) = delete;

private:
    OrvProgressThread m_Thread;
};

// The post-processing category with its message and title.
void OpenPostProcessingCategory()
{
    OrvProgressThread::OpenCategory(kPostProcessingCategory, false);
    OrvProgressThread::AddMessage(kPostProcessingCategory, OrvMainWindow::tr("Berechne Post Processing"),
                                  eMESSAGE_NORMAL);
    OrvProgressThread::SetTitle(ePROGRESS_TITLE_TONEMAPPING);
}

class CPostProcessingProgress
{
public:
    explicit CPostProcessingProgress(unsigned int delayMs) : m_Progress(1, delayMs) { OpenPostProcessingCategory(); }

private:
    CProgressScope m_Progress;
};

// The kept full-size result is taken only for the selective painter, which
// opens over the view at once and after which the view is computed again:
// the view keeps its picture meanwhile, which spares converting the
// full-size picture for a view the painter covers (0.7 s at 24 MP).
bool KeepsViewPicture(const CPostProcessing &preset)
{
    return preset.TookKeptResult();
}

bool SeriesHasExposures(const CExposureSeries *series)
{
    return series && !series->m_vecExposures.isEmpty();
}

void EnableTileButtons(OrvPresetGroupBox *tile)
{
    if (tile->m_pReloadButton)
        tile->m_pReloadButton->setEnabled(true);
    if (tile->m_pSaveButton)
        tile->m_pSaveButton->setEnabled(true);
}

// Runs f on the window's thread: at once there, queued from any other.
template <typename F>
void OnGuiThread(OrvMainWindow *window, F f)
{
    if (QThread::currentThread() == window->thread())
        f();
    else
        QMetaObject::invokeMethod(window, std::move(f), Qt::QueuedConnection);
}

// The pipeline cannot go on without a working buffer: the user learns why
// before the program ends.
void ShowFatalAndExit(const QString &title, const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        QMessageBox::critical(g_pOrvMainWindow, title, text);
    std::exit(-1);
}

// The window's answers to what the pipeline and the series ask of it. The
// series may ask from a job thread; whatever touches a widget is queued to
// the GUI thread.
class CMainWindowModelHosts : public QObject,
                              public IPostProcessingHost,
                              public ISeriesHost,
                              public IPostProcessingDockHost
{
public:
    explicit CMainWindowModelHosts(OrvMainWindow *window) : QObject(window), m_pWindow(window) {}
    ~CMainWindowModelHosts() override { Uninstall(); }

    void Install()
    {
        PostProcessingSeams::RegisterHost(this);
        SeriesHost::Install(this);
        PostProcessingDockHost::Register(this);
        m_PreviousFatal = CPostProcessing::SetFatalHandler(&ShowFatalAndExit);
        // The selective-painting stage of full runs: the painter's block,
        // copied and pointed at the run's picture (the painter window hands
        // its block over through GetSelectivePainterData).
        SelectivePaintingStage::Register();
        StencilCopyStage::Register();
        m_bInstalled = true;
    }

    void Uninstall()
    {
        if (!m_bInstalled)
            return;
        m_bInstalled = false;
        if (PostProcessingSeams::Host() == this)
            PostProcessingSeams::RegisterHost(nullptr);
        if (SeriesHost::Installed() == this)
            SeriesHost::Install(nullptr);
        if (PostProcessingDockHost::Host() == this)
            PostProcessingDockHost::Register(nullptr);
        CPostProcessing::SetFatalHandler(m_PreviousFatal);
    }

    // --- both ---
    void FitToScreenOnFirstCalculation() override
    {
        OnGuiThread(m_pWindow, [w = m_pWindow] { w->FitToScreenOnFirstCalculation(); });
    }
    void HandleStatistic(const QString &key, double value) override
    {
        // Counted in the caller's thread, the batch thread's too. A value past
        // the counters' range (a picture of more than 2^31 pixels) counts as
        // the largest one they hold.
        int amount = 0;
        if (value >= double(INT_MAX))
            amount = INT_MAX;
        else if (value <= double(INT_MIN))
            amount = INT_MIN;
        else if (value == value)
            amount = static_cast<int>(value);
        OrvMainWindow::HandleStatisticValue(key, amount);
    }

    // --- pipeline ---
    void RunStarted() override { NoteCalculation(m_pWindow); }
    void UpdateWindowTitle() override
    {
        OnGuiThread(m_pWindow, [w = m_pWindow] { w->updateWindowTitle(); });
    }
    void SetLuminanceRGBBySliderValues() override
    {
        const SSeriesSettings settings = SeriesSettings();
        if (settings.luminanceSlidersSet)
            MP_UI_SetLuminanzConvRGB(settings.luminanceRed, settings.luminanceGreen, settings.luminanceBlue);
    }
    const unsigned short *GetActualHDRBuffer(QSize &size) const override
    {
        int width = 0;
        int height = 0;
        const unsigned short *buffer = m_pWindow->GetActualHDRBuffer(&width, &height);
        size = QSize(width, height);
        return buffer;
    }
    const void *GetStencilRawData() const override
    {
        // A copy of the record the window last published, one per calling
        // thread: a batch run reads it while the GUI thread may change the
        // stencils, and it stays valid until the same thread asks again.
        if (!m_pWindow->m_pStencilPainter)
            return nullptr;
        thread_local SStencilRawData copy;
        m_pWindow->m_pStencilPainter->GetStencilRawData(copy);
        return &copy;
    }
    void *GetSelectivePainterData() const override
    {
        // The stage copies the block before the run uses it.
        if (!m_pWindow->m_pSelectivePainter)
            return nullptr;
        return const_cast<SSePa_Data *>(&m_pWindow->m_pSelectivePainter->GetData());
    }
    // The series moves the painter's masks with a RAW lens correction; the
    // copy points at the painter's own masks, which it changes in place.
    bool GetSelectivePainterData(SSePa_Data &data) override
    {
        if (!m_pWindow->m_pSelectivePainter)
            return false;
        data = m_pWindow->m_pSelectivePainter->GetData();
        return true;
    }
    void RecoverySave() override
    {
        // Only the GUI thread owns the document; from any other thread the
        // program ends before a queued save would run, and waiting for the
        // GUI thread could wait on the very run that failed.
        if (QThread::currentThread() == m_pWindow->thread())
            (void)m_pWindow->SaveProjectFromFilePath(OrvMainWindow::RecoveryProjectPath(m_pWindow->m_strUserPath));
    }

    // --- post-processing dock ---
    unsigned short *GetActualResultBuffer(int *width, int *height) override
    {
        return m_pWindow->GetActualResultBuffer(width, height);
    }
    unsigned short *GetActualHDRBuffer(int *width, int *height) override
    {
        return m_pWindow->GetActualHDRBuffer(width, height);
    }
    unsigned short *GetActualPPBuffer(int *width, int *height) override
    {
        return m_pWindow->GetActualPPBuffer(width, height);
    }
    QString SplineSaveFileDialog() override { return m_pWindow->SplineSaveFileDialog(); }
    QString SplineLoadFileDialog() override { return m_pWindow->SplineLoadFileDialog(); }
    void SendToImportApplication() override { m_pWindow->SendToImportApplication(); }
    bool Exit() override { return m_pWindow->exit(); }
    void SetUndo() override { m_pWindow->SetUndo(); }
    bool IsDocumentChanged() override { return m_pWindow->m_bProjectChanged; }
    void SetDocumentChanged(bool changed) override
    {
        m_pWindow->SetProjectChanged(changed);
        m_pWindow->updateWindowTitle();
    }
    bool IsPostProcessingView() override
    {
        return m_pWindow->m_pPostProcessingAct && m_pWindow->m_pPostProcessingAct->isChecked();
    }
    OrvAlgorithmBrowser *VariantBrowser() override { return m_pWindow->m_pAlgorithmBrowser; }
    void CalcVideoAnim(bool copyMetadata, int quality, int targetWidth, int focalSelector, int lightSelector,
                       int rotationSelector, int stereoMode, const QString &author, const QString &title) override
    {
        m_pWindow->CalcVideoAnim(copyMetadata, quality, targetWidth, focalSelector, lightSelector, rotationSelector,
                                 stereoMode, author, title);
    }
    void CalcWebAnim(bool copyMetadata, int quality, int targetWidth, int focalSelector, int lightSelector,
                     int rotationSelector, int stereoMode, const QString &author, const QString &title) override
    {
        m_pWindow->CalcWebAnim(copyMetadata, quality, targetWidth, focalSelector, lightSelector, rotationSelector,
                               stereoMode, author, title);
    }
    bool SaveImageFile(const QString &path, unsigned short *buffer, int quality, bool hdr, int width,
                       int height) override
    {
        return m_pWindow->SaveImageFile(path, buffer, quality, hdr, width, height, QString(), nullptr);
    }

    // --- series ---
    void MergeStarted() override { NoteCalculation(m_pWindow); }
    void MergeFinished() override
    {
        OnGuiThread(m_pWindow, [w = m_pWindow] {
            if (w->m_pPostProcessingDockWidget && w->m_pPostProcessingDockWidget->isVisible())
                w->UpdateCompareWindow();
        });
    }
    FIBITMAP *LoadImageToFiBitmap(const QString &path, float *luminance) override
    {
        return m_pWindow->LoadImageToFiBitmap(path, luminance, nullptr);
    }

private:
    // While the batch window is shown the document is closed: what merges
    // and computes then are the batch's rows, no change of a document. Asked
    // on the calling thread, while its run is sure to be the batch's.
    static void NoteCalculation(OrvMainWindow *w)
    {
        if (MP_UI_GetIsBatchMode() != 0)
            return;
        OnGuiThread(w, [w] { MarkCalculation(w); });
    }
    // A calculation changes the document: it counts as a change, and the
    // title shows it.
    static void MarkCalculation(OrvMainWindow *w)
    {
        w->SetProjectChanged(true);
        w->CountChange();
        w->updateWindowTitle();
    }

    OrvMainWindow *m_pWindow;
    CPostProcessing::FatalHandler m_PreviousFatal = nullptr;
    bool m_bInstalled = false;
};

} // namespace

void OrvMainWindow::SetComputationObserver(ComputationObserver observer)
{
    Observer() = std::move(observer);
}

void OrvMainWindow::notifyComputation(EComputation kind, CPostProcessing *preset)
{
    if (Observer())
        Observer()(kind, preset);
}

void OrvMainWindow::RegisterModelHosts()
{
    if (!m_pModelHosts)
        m_pModelHosts = new CMainWindowModelHosts(this);
    static_cast<CMainWindowModelHosts *>(m_pModelHosts)->Install();
}

void OrvMainWindow::UnregisterModelHosts()
{
    if (m_pModelHosts)
        static_cast<CMainWindowModelHosts *>(m_pModelHosts)->Uninstall();
}

unsigned short *OrvMainWindow::seriesBuffer(int *width, int *height) const
{
    *width = 0;
    *height = 0;
    const CExposureSeries *series = m_pExposureSeries;
    if (!series)
        return nullptr;
    const bool preview = COptions::getInstance()->m_bUsePreviewBuffers;
    unsigned short *buffer = preview ? series->m_pusPreviewBuffer : series->m_pusBuffer;
    const int w = preview ? series->m_iPreviewWidth : series->m_iWidth;
    const int h = preview ? series->m_iPreviewHeight : series->m_iHeight;
    if (!buffer || w <= 0 || h <= 0)
        return nullptr;
    *width = w;
    *height = h;
    return buffer;
}

void OrvMainWindow::mainComputation(CPostProcessing *preset, unsigned short *source, int width, int height,
                                    bool preview, bool keepPictureWhenNull)
{
    const CEngineGuard::CScope busy(*EngineGuard());
    preset->SetAccordingExposureSeries(m_pExposureSeries);
    CPostProcessing::InitBuffer(source, QSize(width, height), QSize(width, height), preview);
    preset->Process(static_cast<unsigned int>(qMax(m_pExposureSeries->m_iWidth, 0)),
                    static_cast<unsigned int>(qMax(m_pExposureSeries->m_iHeight, 0)), preview);
    notifyComputation(EComputation::eMAIN, preset);

    if (!KeepsViewPicture(*preset)) {
        const QPixmap picture = CPostProcessing::CreatePixmap(true, preview);
        if (m_pImagePreview && !(picture.isNull() && keepPictureWhenNull)) {
            m_pImagePreview->SetPixmap(picture);
            FitToScreenOnFirstCalculation();
        }
    }
    updateHistogramDisplay(nullptr, true, kHistogramPictureWidth, kHistogramPictureHeight, true);
    hostRoundTripAfterPreview();
}

void OrvMainWindow::tileComputation(CPostProcessing *preset, OrvPresetGroupBox *tile)
{
    const auto skip = [this, tile] {
        if (std::find(m_SkippedTiles.begin(), m_SkippedTiles.end(), tile) == m_SkippedTiles.end())
            m_SkippedTiles.emplace_back(tile);
    };
    // A tile never waits for the engine: while another thread computes (a
    // batch row at full size) the tile is drawn a moment later, and the
    // window stays responsive meanwhile.
    if (!MP_TryLockEngine()) {
        skip();
        if (!m_bSkippedTilesRetryQueued) {
            m_bSkippedTilesRetryQueued = true;
            QTimer::singleShot(kTileRetryMs, this, [this] {
                m_bSkippedTilesRetryQueued = false;
                renderSkippedTiles();
            });
        }
        return;
    }
    const auto unlock = qScopeGuard([] { MP_UnlockEngine(); });
    if (m_pPresetsDockWidget && m_pPresetsDockWidget->isHidden()) {
        skip();
        return;
    }
    // Thumbnails always come from the reduced buffer, scaled straight to the
    // tile's picture.
    const CEngineGuard::CScope busy(*EngineGuard());
    if (tile->RenderPreset(preset, m_pExposureSeries))
        notifyComputation(EComputation::eTILE, preset);
}

void OrvMainWindow::renderSkippedTiles()
{
    EngineGuard()->Run([this] {
        if (!m_pPresetsDockWidget || m_pPresetsDockWidget->isHidden())
            return;
        // Each with its preset as it is now: the newest values count.
        const auto skipped = std::exchange(m_SkippedTiles, {});
        for (const QPointer<OrvPresetGroupBox> &tile : skipped) {
            if (tile && tile->m_pPostProcessing)
                tileComputation(tile->m_pPostProcessing, tile.data());
        }
    });
}

bool OrvMainWindow::isResultStale() const
{
    return !IsHDRView() && m_pCurrentPostProcessing && m_pCurrentPostProcessing->m_bParametersChanged;
}

void OrvMainWindow::disableRefreshUnlessStale()
{
    // With real-time mode off a result that is out of date keeps its refresh
    // button: it is the one control that brings the result up to date.
    if (m_pImagePreview)
        m_pImagePreview->SetRefreshButtonEnabled(!COptions::getInstance()->m_bAutoRecalculate && isResultStale());
}

void OrvMainWindow::updateCurrentPostProcessing()
{
    EngineGuard()->Run([this] { runCurrentPostProcessing(); });
}

void OrvMainWindow::runCurrentPostProcessing()
{
    const OrvPresetTimerStopHelper timerStop;

    int width = 0;
    int height = 0;
    unsigned short *source = seriesBuffer(&width, &height);
    CPostProcessing *preset = m_pCurrentPostProcessing;
    if (!preset || !m_pExposureSeries || !source || !m_pImagePreview)
        return;

    updateDockWidgets(ePOSTPROCESSING_DOCK);
    OrvPresetGroupBox *tile = m_pPresetsDockWidget ? m_pPresetsDockWidget->GetSelectedPresetGroupBox() : nullptr;

    if (!COptions::getInstance()->m_bAutoRecalculate) {
        m_pImagePreview->SetRefreshButtonEnabled(true);
        if (tile && !preset->m_bNoPresetChange)
            EnableTileButtons(tile);
        return;
    }

    // While the dock animates a slider only the main result follows.
    if (MP_UI_GetAnimMode() == 0 && tile && (preset->m_bParametersChanged || preset->m_bForceRecalculation))
        tileComputation(tile->m_pPostProcessing, tile);
    if (tile && preset->m_bParametersChanged && !preset->m_bNoPresetChange)
        EnableTileButtons(tile);

    if (preset->m_bParametersChanged || preset->m_bForceRecalculation) {
        const CPostProcessingProgress progress(getProgressThreadDelay());
        mainComputation(preset, source, width, height, false, true);
    }

    UpdateCompareWindow();
    if (m_pPostProcessingDockWidget)
        m_pPostProcessingDockWidget->UpdateRadarLabel(-1.0f, -1.0f);
    if (m_pGeometryPainter)
        m_pGeometryPainter->Refresh();
    preset->m_bNoPresetChange = false;
}

void OrvMainWindow::updatePostProcessing(CPostProcessing *pPostProcessing, OrvPresetGroupBox *pPresetGroupBox,
                                         bool bPreview)
{
    runUpdatePostProcessing(pPostProcessing, pPresetGroupBox, bPreview);
}

void OrvMainWindow::runUpdatePostProcessing(CPostProcessing *pPostProcessing, OrvPresetGroupBox *pPresetGroupBox,
                                            bool bPreview)
{
    const OrvPresetTimerStopHelper timerStop;

    if (pPostProcessing) {
        int width = 0;
        int height = 0;
        unsigned short *source = nullptr;
        if (bPreview) {
            if (m_pExposureSeries && m_pExposureSeries->m_iPreviewWidth > 0 && m_pExposureSeries->m_iPreviewHeight > 0) {
                source = m_pExposureSeries->m_pusPreviewBuffer;
                width = m_pExposureSeries->m_iPreviewWidth;
                height = m_pExposureSeries->m_iPreviewHeight;
            }
        } else {
            source = seriesBuffer(&width, &height);
        }
        const bool forced = pPostProcessing->m_bForceRecalculation;

        if ((bPreview || forced) && pPresetGroupBox)
            tileComputation(pPostProcessing, pPresetGroupBox);

        if (!bPreview || forced) {
            if (m_pPostProcessingDockWidget)
                m_pPostProcessingDockWidget->SetCurrentPostProcessing(pPostProcessing);
            if ((pPostProcessing != m_pCurrentPostProcessing || forced) && source)
                mainComputation(pPostProcessing, source, width, height, bPreview, false);
            if (m_pPresetsDockWidget)
                m_pPresetsDockWidget->resetCalculatedStates();
            if (pPresetGroupBox)
                pPresetGroupBox->m_bCalculated = true;
            m_pCurrentPostProcessing = pPostProcessing;
        }

        UpdateCompareWindow();
        if (m_pPostProcessingDockWidget)
            m_pPostProcessingDockWidget->UpdateRadarLabel(-1.0f, -1.0f);
        if (!bPreview && m_pImagePreview && m_pImagePreview->m_bIsHistogram)
            m_pImagePreview->SetPixmap(CPostProcessing::CreatePixmap(true, false));
        pPostProcessing->m_bForceRecalculation = false;
    }
    if (m_pExposureSeriesDock)
        m_pExposureSeriesDock->resetLabelHighlights();
}

void OrvMainWindow::updatePostProcessing(CPostProcessing *pPostProcessing, OrvPresetGroupBox *pPresetGroupBox)
{
    // The tile may go away while the click waits for a running computation.
    QPointer<OrvPresetGroupBox> tile(pPresetGroupBox);
    const bool hadTile = pPresetGroupBox != nullptr;
    EngineGuard()->Run([this, pPostProcessing, tile, hadTile] {
        if (hadTile && !tile)
            return;
        runTileClick(pPostProcessing, tile.data());
    });
}

void OrvMainWindow::runTileClick(CPostProcessing *pPostProcessing, OrvPresetGroupBox *pPresetGroupBox)
{
    const OrvPresetTimerStopHelper timerStop;
    updateDockWidgets(ePRESETS_DOCK);
    if (m_pImagePreview)
        m_pImagePreview->SetRefreshButtonEnabled(false);
    if (pPostProcessing) {
        const CPostProcessingProgress progress(getProgressThreadDelay());
        // With real-time mode off a click is the user's way to recompute.
        if (!COptions::getInstance()->m_bAutoRecalculate)
            pPostProcessing->m_bForceRecalculation = true;
        runUpdatePostProcessing(pPostProcessing, pPresetGroupBox, false);
    }
}

void OrvMainWindow::postProcessing()
{
    // The action cannot be switched off by clicking it: the click only
    // brings the post-processing docks back.
    if (m_pPostProcessingAct && sender() == m_pPostProcessingAct && !m_pPostProcessingAct->isChecked()) {
        updateDockWidgets(ePRESETS_DOCK);
        const bool blocked = m_pPostProcessingAct->blockSignals(true);
        m_pPostProcessingAct->setChecked(true);
        m_pPostProcessingAct->blockSignals(blocked);
        return;
    }

    const CEngineGuard::CScope busy(*EngineGuard());
    MP_UI_SetDisplayGammaHDRMode(0);
    const bool heatmap = MP_UI_GetHeatmapMode() != 0;
    if (m_pImagePreview) {
        m_pImagePreview->EnableShowLimits();
        m_pImagePreview->DisableShowHeatmap();
    }

    // The HDR view's pending merge comes first.
    if (!COptions::getInstance()->m_bAutoRecalculate && IsHDRView())
        runRefresh();

    if (heatmap && m_pExposureSeries) {
        bool merged = false;
        {
            const CProgressScope progress(1, getProgressThreadDelay());
            m_pExposureSeries->HasStateChanged(true);
            merged = m_pExposureSeries->HDR(true);
            notifyComputation(EComputation::eMERGE, nullptr);
        }
        if (merged)
            updateExposureDisplay(false, true, false);
    }

    const CPostProcessingProgress progress(getProgressThreadDelay());
    if (m_pPresetsDockWidget)
        m_pPresetsDockWidget->CreateAllPreviews(true);
    disableRefreshUnlessStale();
    if (m_pExifDock && m_pExposureSeries)
        m_pExifDock->UpdateExif(m_pExposureSeries->m_pMaster);
    updateDockWidgets(ePRESETS_DOCK);
    UpdateCompareWindow();
    if (m_pPostProcessingDockWidget)
        m_pPostProcessingDockWidget->UpdateRadarLabel(-1.0f, -1.0f);
}

void OrvMainWindow::refreshClicked()
{
    EngineGuard()->Run([this] { runRefresh(); });
}

void OrvMainWindow::runRefresh()
{
    if (IsHDRView()) {
        if (SeriesHasExposures(m_pExposureSeries) && m_pImagePreview && m_pImagePreview->GetRefreshButtonEnabled()) {
            {
                const CProgressScope progress(1, getProgressThreadDelay());
                const CEngineGuard::CScope busy(*EngineGuard());
                m_pExposureSeries->HDR(false);
                notifyComputation(EComputation::eMERGE, nullptr);
            }
            updateExposureDisplay(true, true, true);
        }
    } else {
        COptions *options = COptions::getInstance();
        const bool autoRecalculate = options->m_bAutoRecalculate;
        options->m_bAutoRecalculate = true;
        CPostProcessing *preset = m_pCurrentPostProcessing;
        if (preset)
            preset->m_bForceRecalculation = true;
        runCurrentPostProcessing();
        options->m_bAutoRecalculate = autoRecalculate;
        if (preset)
            preset->m_bForceRecalculation = false;
    }
    if (m_pImagePreview) {
        m_pImagePreview->SetNextRefreshButtonEnabledIgnore(false);
        m_pImagePreview->SetRefreshButtonEnabled(false);
    }
}

void OrvMainWindow::realTimeModeToggled(bool bEnabled)
{
    COptions::getInstance()->m_bAutoRecalculate = bEnabled;
    if (bEnabled)
        refreshClicked();
    else if (m_pImagePreview)
        m_pImagePreview->SetRefreshButtonEnabled(false);
}

void OrvMainWindow::previewModeToggled(bool bEnabled)
{
    EngineGuard()->Run([this, bEnabled] { runPreviewMode(bEnabled); });
}

void OrvMainWindow::runPreviewMode(bool bEnabled)
{
    const OrvPresetTimerStopHelper timerStop;
    COptions::getInstance()->m_bUsePreviewBuffers = bEnabled;
    if (!SeriesHasExposures(m_pExposureSeries))
        return;

    CPostProcessing *preset = IsHDRView() ? nullptr : m_pCurrentPostProcessing;
    {
        const CProgressScope progress(preset ? 2 : 1, getProgressThreadDelay());
        const CEngineGuard::CScope busy(*EngineGuard());
        m_pExposureSeries->HasStateChanged(true);
        m_pExposureSeries->HDR(false);
        notifyComputation(EComputation::eMERGE, nullptr);
        if (preset) {
            OpenPostProcessingCategory();
            int width = 0;
            int height = 0;
            unsigned short *source = seriesBuffer(&width, &height);
            if (source) {
                preset->SetAccordingExposureSeries(m_pExposureSeries);
                CPostProcessing::InitBuffer(source, QSize(width, height), QSize(width, height), false);
                preset->Process(static_cast<unsigned int>(qMax(m_pExposureSeries->m_iWidth, 0)),
                                static_cast<unsigned int>(qMax(m_pExposureSeries->m_iHeight, 0)), false);
                notifyComputation(EComputation::eMAIN, preset);
            }
            UpdateCompareWindow();
            if (m_pPostProcessingDockWidget)
                m_pPostProcessingDockWidget->UpdateRadarLabel(-1.0f, -1.0f);
        }
    }

    if (preset) {
        if (m_pImagePreview && !KeepsViewPicture(*preset))
            m_pImagePreview->SetPixmap(CPostProcessing::CreatePixmap(true, false));
        updateHistogramDisplay(nullptr, true, kHistogramPictureWidth, kHistogramPictureHeight, true);
    } else {
        updateExposureDisplay(true, true, true);
    }
    if (m_pImagePreview) {
        m_pImagePreview->SetRefreshButtonEnabled(false);
        // A fitted view stays fitted to the picture of the new size.
        if (m_pImagePreview->IsFitChecked())
            m_pImagePreview->FitToScreen();
        else
            m_pImagePreview->actualSizeClicked();
    }
    if (m_pOrvOperatorDock)
        m_pOrvOperatorDock->UpdateHDRContrastLabel();
}

void OrvMainWindow::UpdateCompareWindow()
{
    if (!m_pCompareDock)
        return;
    const bool documentDock = (m_pOrvOperatorDock && m_pOrvOperatorDock->isVisible()) ||
                              (m_pPostProcessingDockWidget && m_pPostProcessingDockWidget->isVisible());
    if (documentDock && m_pCompareDock->Refresh())
        std::cout << "m_pCompareDock->Refresh()" << std::endl;
}

void OrvMainWindow::presetCombineClicked()
{
    const OrvPresetTimerStopHelper timerStop;
    if (m_pPresetCombineWindow)
        m_pPresetCombineWindow->exec();
}
