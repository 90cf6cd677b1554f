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
#include "helper/helper_utils.h"
#include "helper/options.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMutexLocker>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>

#include <iostream>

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
    job.fileEnding = m_Host.fileEnding ? m_Host.fileEnding(job.extension) : job.extension;
    job.hdrMode = GetHDRMode();
    if (m_Host.makeResultWriter)
        job.saveResult = m_Host.makeResultWriter();
    job.concurrentSaves = m_Host.concurrentSaves;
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
        if (row) {
            entry.row = row->Row();
            entry.checked = row->isChecked() && !row->isHidden();
            entry.choices = row->TakeChoices();
            row->RememberFilePaths();
            row->DeleteExposureSeries();
        }
        job.rows.append(entry);
    }

    // The rows to be handled, named in the journal and counted at the end.
    QStringList runTitles;
    for (const OrvBatchProcessThread::SRow &row : std::as_const(job.rows))
        if (row.checked)
            runTitles << row.choices.title;
    m_iRunTotal = int(runTitles.size());
    m_strRunTarget = job.targetFolder;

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
    // What a killed run left goes first; then this run is noted, so that
    // the next start clears what it may leave.
    const QString journal = BatchOutput::JournalPath(Helper::UserFolder());
    BatchOutput::SweepInterruptedRun(journal);
    BatchOutput::BeginRun(journal, job.targetFolder, job.fileEnding, runTitles);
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
    int done = m_iRunTotal;
    if (m_pProcessThread) {
        m_pProcessThread->wait();
        m_listSavedFiles = m_pProcessThread->SavedFiles();
        m_listFailedFiles = m_pProcessThread->FailedFiles();
        done = m_pProcessThread->RowsDone();
        BatchOutput::EndRun(BatchOutput::JournalPath(Helper::UserFolder()));
    }
    EndFullSize();
    for (const QString &failed : std::as_const(m_listFailedFiles))
        std::cout << "OrvBatchWindow::batchProcessFinished() -> " << tr("Nicht gespeichert").toStdString() << ": "
                  << failed.toStdString() << std::endl;
    {
        // The window says what happened: the progress box closes with the
        // run, whatever it reported.
        const OrvProgressThread::CNoContinueScope noContinue;
        delete m_pProgressThread;
        m_pProgressThread = nullptr;
    }
    delete m_pProcessThread;
    m_pProcessThread = nullptr;
    // The rows go with the run, as their series did; the folders and the
    // choices stay for the next one, and the status line says how this one
    // went. Only the rename-only mode, which may delete originals, ends with
    // its pass.
    clearBatchExposures();
    m_pResortOnlyCheckBox->setChecked(false);
    SetResortOptionsVisible();
    m_pStartButton->setText(tr("Starten"));
    m_pStartButton->setEnabled(true);
    m_bStartRequested = false;
    QString text = tr("%1 gespeichert in %2").arg(m_listSavedFiles.size()).arg(QDir::toNativeSeparators(m_strRunTarget));
    if (done < m_iRunTotal)
        text = tr("Abgebrochen nach %1 von %2").arg(done).arg(m_iRunTotal) + QStringLiteral(": ") + text;
    if (m_listFailedFiles.isEmpty())
        SetStatus(text);
    else
        SetStatus(text + QStringLiteral("; ") + tr("%1 nicht gespeichert").arg(m_listFailedFiles.size()),
                  tr("Nicht gespeichert: %1"), m_listFailedFiles);
}

void OrvBatchWindow::stopClicked()
{
    stopImageLoading();
    for (OrvBatchExposureWidget *row : std::as_const(m_apBatchExposures))
        if (row)
            row->m_bLoaded = true;
    startPreviewCalculation(-1, -1, true);
}
