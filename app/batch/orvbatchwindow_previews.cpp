// The previews of the rows: a small thread posts one request per row, the
// next once the last is answered, and each request is carried out here, in
// the GUI thread.

#include "app/batch/orvbatchwindow.h"

#include "app/batch/orvbatchexposurewidget.h"
#include "app/batch/orvbatchloadthread.h"
#include "app/postprocessing/orvpresetsdockwidget.h"

#include <QtCore/QMutexLocker>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

void OrvBatchWindow::startPreviewCalculation(int first, int second, bool withFusion)
{
    if (m_bLoading)
        return;
    m_bPreviewWithHDR = withFusion;
    if (m_apBatchExposures.isEmpty()) {
        ShowStatusWithSkippedFiles(tr("Der Quellordner enthält keine Bilddateien."));
        m_pProgressBar->setValue(0);
        m_bPreviewsReady = true;
        m_pStartButton->setText(tr("Starten"));
        return;
    }
    stopPreviewCalculation();
    m_iPreviewSeries1 = first;
    m_iPreviewSeries2 = second;
    SetStatus(tr("Previews der gefundenen Bilder werden erzeugt..."));
    // Each run has an id: requests and the end notice of a stopped run that
    // still wait in the queue are told apart from the new run's.
    const unsigned int runId = ++m_uiPreviewRunId;
    m_pPreviewsThread = new OrvBatchPreviewsThread(static_cast<unsigned int>(m_apBatchExposures.size()), runId);
    connect(m_pPreviewsThread, &OrvBatchPreviewsThread::calculatePreview, this, &OrvBatchWindow::calculatePreview);
    connect(m_pPreviewsThread, &QThread::finished, this, [this, runId] {
        if (runId == m_uiPreviewRunId && m_pPreviewsThread)
            previewsThreadFinished();
    });
    m_pPreviewsThread->start(QThread::IdlePriority);
}

void OrvBatchWindow::stopPreviewCalculation()
{
    m_bPreviewsReady = false;
    if (m_pPreviewsThread) {
        // Waited for also when it has finished: its thread may still be
        // leaving run() when the object goes.
        m_pPreviewsThread->Stop();
        m_pPreviewsThread->wait();
        delete m_pPreviewsThread;
        m_pPreviewsThread = nullptr;
        // Whatever the stopped run left in the queue is dropped by its id.
        ++m_uiPreviewRunId;
    }
    m_iPreviewSeries1 = -1;
    m_iPreviewSeries2 = -1;
}

void OrvBatchWindow::calculatePreview(quint32 index, quint32 runId)
{
    if (runId != m_uiPreviewRunId || !m_pPreviewsThread)
        return;
    // A computation that lets events through (a progress window) must not
    // start the next row inside it: the request waits for its turn.
    if (m_bCalculatingPreview) {
        QMetaObject::invokeMethod(
            this, [this, index, runId] { calculatePreview(index, runId); }, Qt::QueuedConnection);
        return;
    }
    const int rowSlots = m_apBatchExposures.size();
    if (int(index) < rowSlots) {
        OrvBatchExposureWidget *row = m_apBatchExposures[int(index)];
        const bool wanted = (m_iPreviewSeries1 == -1 && m_iPreviewSeries2 == -1) || int(index) == m_iPreviewSeries1 ||
                            int(index) == m_iPreviewSeries2;
        if (row && wanted) {
            m_bCalculatingPreview = true;
            // The presets dock's tiles wait while a row is computed: both
            // use the post-processing's shared buffers.
            const OrvPresetTimerStopHelper tilesWait;
            row->CalculatePreview(m_bPreviewWithHDR);
            m_bCalculatingPreview = false;
        }
    }
    if (rowSlots > 0) {
        const float maximum = static_cast<float>(m_pProgressBar->maximum());
        m_pProgressBar->setValue(static_cast<int>(maximum * 0.8f + maximum * 0.19999999f *
                                                                       static_cast<float>(index + 1) /
                                                                       static_cast<float>(rowSlots)));
    }
    // The computation above may have let events through: the run asked for
    // is looked up again.
    if (m_pPreviewsThread && runId == m_uiPreviewRunId)
        m_pPreviewsThread->Answered();
}

void OrvBatchWindow::previewsThreadFinished()
{
    ++m_Counts.concludedPreviewRuns;
    m_pProgressBar->setValue(m_pProgressBar->maximum());
    m_iPreviewSeries1 = -1;
    m_iPreviewSeries2 = -1;
    ShowStatusWithSkippedFiles(m_iWindowMode == 0 ? tr("Bilder anpassen oder Berechnung starten")
                                                  : tr("Bildersuche abgeschlossen"));
    const QMutexLocker locker(&m_mutex);
    m_bPreviewsReady = true;
    // A start asked for while the previews ran begins now.
    if (m_bStartRequested && m_iWindowMode == 0 && !m_pProcessThread && !m_pProgressThread)
        startBatchProcess();
    else if (m_iWindowMode == 0)
        m_pStartButton->setEnabled(true);
}

void OrvBatchWindow::clearPreviewLabel()
{
    s_pCurrentExposureLabel = nullptr;
    if (s_pPreviewLabel) {
        s_pPreviewLabel->clear();
        s_pPreviewLabel->setFixedSize(1, 1);
    }
}
