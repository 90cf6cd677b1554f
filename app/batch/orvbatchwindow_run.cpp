// The batch run: the start with its checks, the progress window, the
// process thread and its end, the cancel, and the early stop of loading.

#include "app/batch/orvbatchwindow.h"

#include "app/batch/orvbatchexposurewidget.h"
#include "app/batch/orvbatchoutput.h"
#include "app/batch/orvbatchprocessthread.h"
#include "app/frame/GUI_LineEdit.h"
#include "app/frame/GUI_ComboBox.h"
#include "app/frame/orvprogresswindow.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "helper/options.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMutexLocker>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>

namespace {

bool UsableTarget(const QString &path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && !info.isRelative() && info.isDir();
}

} // namespace

void OrvBatchWindow::startClicked()
{
    if (m_pProcessThread || m_pProgressThread)
        return;
    if (m_strSourcePath.isEmpty() || getNumVisibleBatchExposures() == 0) {
        selectSource();
        if (m_strSourcePath.isEmpty())
            return;
    }
    if (!UsableTarget(m_pTargetLineEdit->text())) {
        selectTarget();
        if (!UsableTarget(m_pTargetLineEdit->text()))
            return;
    }
    const QMutexLocker locker(&m_mutex);
    m_bStartRequested = true;
    if (m_bLoading || !m_bPreviewsReady) {
        m_pStartButton->setEnabled(false);
        m_pStartButton->setText(tr("starte..."));
        return;
    }
    startBatchProcess();
}

void OrvBatchWindow::startBatchProcess()
{
    const QMutexLocker locker(&m_mutex);
    m_bStartRequested = false;
    m_pStartButton->setEnabled(false);
    m_listSavedFiles.clear();
    m_listFailedFiles.clear();
    m_pProgressThread = new OrvProgressThread(1, 0);
    m_pCancelRequested->store(false);
    OrvProgressThread::OpenCategory(BatchOutput::kProgressCategory, true);
    OrvProgressThread::AddMessage(BatchOutput::kProgressCategory, tr("Progress Stapelverarbeitung starten"), 1);
    OrvProgressThread::SetTitle(ePROGRESS_TITLE_BATCH);

    // Everything the worker needs, taken here on the GUI thread.
    OrvBatchProcessThread::SJob job;
    job.targetFolder = QDir::cleanPath(m_pTargetLineEdit->text());
    job.extension = m_pFormatComboBox->currentData().toString();
    job.hdrMode = GetHDRMode();
    if (m_Host.makeImageWriter)
        job.saveImage = m_Host.makeImageWriter();
    job.saveFloat = m_Host.saveFloat;
    // The luminance weights come from the options' sliders: handed to the
    // engine here, once, as the run is modal and cannot change them.
    if (m_Host.prepareRow)
        m_Host.prepareRow();
    // The post-processing dock's values: a run on another thread reads the
    // copy the dock took last on this one, so it is taken now.
    if (const OrvPostProcessingDockWidget *dock = g_pOrvPostProcessingDockWidget)
        (void)dock->PanelValues();
    for (OrvBatchExposureWidget *row : std::as_const(m_apBatchExposures)) {
        OrvBatchProcessThread::SRow entry;
        entry.row = row;
        if (row) {
            entry.checked = row->isChecked() && !row->isHidden();
            entry.choices = row->TakeChoices();
            row->RememberFilePaths();
            row->DeleteExposureSeries();
        }
        job.rows.append(entry);
    }

    if (m_pResortOnlyCheckBox->isChecked()) {
        QVector<bool> checked;
        QStringList titles;
        for (const OrvBatchProcessThread::SRow &row : std::as_const(job.rows)) {
            checked << row.checked;
            titles << row.choices.title;
        }
        runResortPass(checked, titles);
        return;
    }
    if (OrvProgressWindow *window = m_pProgressThread->Window()) {
        if (QPushButton *cancel = window->EnableCancelButton(true))
            connect(cancel, &QPushButton::clicked, this, &OrvBatchWindow::progressCancelRequested,
                    Qt::UniqueConnection);
    }
    // The rows are computed at full size: the options' preview flag is
    // switched here, on the GUI thread, and given back when the run ends.
    BeginFullSize();
    m_pProcessThread = new OrvBatchProcessThread(std::move(job), m_pCancelRequested);
    connect(m_pProcessThread, &OrvBatchProcessThread::removeBatchExposure, this,
            &OrvBatchWindow::disableBatchExposure, Qt::QueuedConnection);
    connect(m_pProcessThread, &QThread::finished, this, &OrvBatchWindow::batchProcessFinished,
            Qt::QueuedConnection);
    m_pProcessThread->start(QThread::InheritPriority);
}

void OrvBatchWindow::BeginFullSize()
{
    if (m_bFullSizeRun)
        return;
    m_bFullSizeRun = true;
    m_bPreviewFlagBeforeRun = COptions::getInstance()->m_bUsePreviewBuffers;
    COptions::getInstance()->m_bUsePreviewBuffers = false;
}

void OrvBatchWindow::EndFullSize()
{
    if (!m_bFullSizeRun)
        return;
    m_bFullSizeRun = false;
    COptions::getInstance()->m_bUsePreviewBuffers = m_bPreviewFlagBeforeRun;
}

void OrvBatchWindow::progressCancelRequested()
{
    if (!m_pCancelRequested->load())
        OrvProgressThread::AddMessage(BatchOutput::kProgressCategory, tr("Wird abgebrochen"), 1);
    m_pCancelRequested->store(true);
}

void OrvBatchWindow::batchProcessFinished()
{
    if (m_pProcessThread) {
        m_pProcessThread->wait();
        m_listSavedFiles = m_pProcessThread->SavedFiles();
        m_listFailedFiles = m_pProcessThread->FailedFiles();
    }
    EndFullSize();
    // The failed files once more, together, before the window asks for
    // "Weiter" (an error keeps it open).
    if (!m_listFailedFiles.isEmpty())
        OrvProgressThread::AddMessage(BatchOutput::kProgressCategory,
                                      tr("Nicht gespeichert") + QStringLiteral(":\n") +
                                          m_listFailedFiles.join(QLatin1Char('\n')),
                                      2);
    delete m_pProgressThread;
    m_pProgressThread = nullptr;
    delete m_pProcessThread;
    m_pProcessThread = nullptr;
    defaultClicked();
}

void OrvBatchWindow::stopClicked()
{
    stopImageLoading();
    for (OrvBatchExposureWidget *row : std::as_const(m_apBatchExposures))
        if (row)
            row->m_bLoaded = true;
    startPreviewCalculation(-1, -1, true);
}
