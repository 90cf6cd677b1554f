// The source side of the batch window: the reactions of its source controls,
// the walk over the source folder, the file-type and text filters, and the
// load threads, started in batches and handled one by one in the GUI thread.

#include "app/batch/orvbatchwindow.h"

#include "app/batch/orvbatchexposurewidget.h"
#include "app/batch/orvbatchloadthread.h"
#include "app/batch/orvbatchscan.h"
#include "app/frame/GUI_ComboBox.h"
#include "app/frame/GUI_LineEdit.h"
#include "app/options/orvoptionswindow.h"
#include "model/exposure.h"
#include "model/rawloadsettings.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMutexLocker>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>

#include <iostream>

void OrvBatchWindow::sourceTextEdited()
{
    // Typed key by key: every prefix of a long path may name a folder; only
    // the text the user pauses on is scanned.
    m_TypedPathTimer.start();
}

void OrvBatchWindow::pathChanged(const QString &)
{
    m_TypedPathTimer.stop();
    const QString text = m_pSourceLineEdit->text();
    const QFileInfo info(text);
    if (text.isEmpty() || info.isRelative() || !info.isDir()) {
        stopImageLoading();
        stopPreviewCalculation();
        m_strSourcePath.clear();
        clearBatchExposures();
        SetStatus(tr("Bitte gültigen Quell & Zielordner wählen..."));
        return;
    }
    if (text == m_strSourcePath)
        return;
    // Another folder starts from scratch: no row of the old one stays.
    m_strSourcePath = text;
    rescan();
}

void OrvBatchWindow::selectSource()
{
    const OrvOptionsWindow *options = g_pOptionsWindow;
    const QString series = options ? options->GetPath(OrvOptionsWindow::PATH_SERIES) : QString();
    QString start = m_pSourceLineEdit->text();
    if (start.isEmpty())
        start = series.isEmpty() ? RememberedFolder() : series;
    const QString folder = ChooseFolder(tr("Quellpfad auswählen"), start);
    if (folder.isEmpty())
        return;
    if (series.isEmpty() && m_Host.folderToSettings)
        m_Host.folderToSettings(folder, QStringLiteral("lastDialogPath"));
    m_pSourceLineEdit->setText(QString());
    m_pSourceLineEdit->setText(folder);
}

void OrvBatchWindow::rescan()
{
    stopImageLoading();
    stopPreviewCalculation();
    clearBatchExposures();
    startImageLoading();
}

void OrvBatchWindow::recursiveClicked()
{
    rescan();
}

void OrvBatchWindow::extensionSelected(int)
{
    rescan();
}

void OrvBatchWindow::matchModeSelected(int)
{
    rescan();
}

void OrvBatchWindow::reloadClicked()
{
    rescan();
}

void OrvBatchWindow::filterTextChanged()
{
    if (m_pTextFilterLineEdit->text() == m_strLastFilterText)
        return;
    m_strLastFilterText = m_pTextFilterLineEdit->text();
    rescan();
}

void OrvBatchWindow::resetFilterClicked()
{
    m_pTextFilterLineEdit->setText(QString());
    filterTextChanged();
}

void OrvBatchWindow::startImageLoading()
{
    stopImageLoading();
    ++m_Counts.scans;
    m_listSkippedFiles.clear();
    SetStatus(tr("Der Quellordner wird nach Dateien durchsucht."));
    std::cout << "LoadPath: " << QFile::encodeName(m_strSourcePath).constData() << std::endl;

    // Without a source there is nothing to walk.
    if (m_strSourcePath.isEmpty()) {
        continueImageLoading({});
        return;
    }
    m_pScanThread = new OrvBatchScanThread(m_strSourcePath, m_pRecursiveCheckBox->isChecked(), m_pScanGeneration);
    connect(m_pScanThread, &QThread::finished, this, &OrvBatchWindow::scanThreadFinished);
    m_pScanThread->start();
}

void OrvBatchWindow::scanThreadFinished()
{
    auto *walk = qobject_cast<OrvBatchScanThread *>(sender());
    if (!walk)
        return;
    walk->wait();
    if (!walk->Completed())
        ++m_Counts.endedWalks;
    if (walk != m_pScanThread) {
        m_vecEndedScans.removeAll(walk);
        walk->deleteLater();
        return;
    }
    m_pScanThread = nullptr;
    const bool current = walk->Completed() && walk->Generation() == m_pScanGeneration->load();
    const QStringList files = walk->Files();
    walk->deleteLater();
    if (current)
        continueImageLoading(files);
}

void OrvBatchWindow::continueImageLoading(const QStringList &files)
{
    std::cout << "Batchfiles before Extension Filter: " << files.size() << std::endl;
    const QStringList kept = BatchScan::Filter(files, m_pExtensionComboBox->currentData().toUInt(),
                                               m_pTextFilterLineEdit->text());
    std::cout << "Batchfiles after Extension Filter: " << kept.size() << std::endl;
    if (kept.isEmpty()) {
        SetStatus(tr("Der Quellordner enthält keine Bilddateien."));
        return;
    }
    // Taken here, on the GUI thread: the load threads read no window.
    const bool rotate = RawLoadSettings().orientation;
    for (const QString &path : kept) {
        auto *thread = new OrvBatchLoadThread;
        thread->m_strFilePath = path;
        thread->m_bRotate = rotate;
        connect(thread, &QThread::finished, this, &OrvBatchWindow::loadThreadFinished);
        m_vecLoadThreads.append(thread);
    }
    SetStatus(tr("Order wird nach Bildmaterial durchsucht..."));
    m_bLoading = startLoadThreads();
    if (m_bLoading) {
        m_pProgressBar->setValue(0);
        m_pProgressBar->setEnabled(true);
    }
}

bool OrvBatchWindow::startLoadThreads()
{
    const QMutexLocker locker(&m_mutex);
    const int mode = m_pMatchModeComboBox->currentData().toInt();
    const int limit = mode != 0 ? mode : QThread::idealThreadCount();
    unsigned int started = 0;
    for (QThread *thread : std::as_const(m_vecLoadThreads)) {
        if (thread->isRunning() || thread->isFinished())
            continue;
        thread->start(QThread::NormalPriority);
        if (int(++started) >= limit)
            break;
    }
    m_uiRunningCount += started;
    return started > 0;
}

void OrvBatchWindow::loadThreadFinished()
{
    const QMutexLocker locker(&m_mutex);
    if (!m_bLoading)
        return;
    // The sender is looked up by address only: a notice of a scan stopped
    // before may name a thread that is gone. A listed thread is handled once,
    // and only once it has really ended.
    OrvBatchLoadThread *thread = nullptr;
    for (QThread *listed : std::as_const(m_vecLoadThreads))
        if (listed == sender())
            thread = static_cast<OrvBatchLoadThread *>(listed);
    if (thread && (thread->m_bHandled || !thread->isFinished()))
        return;
    if (thread) {
        thread->m_bHandled = true;
        thread->wait();
        if (thread->m_pBitmap) {
            auto *exposure = new CExposureBatch;
            if (exposure->Load(thread->m_strFilePath, thread->m_pBitmap) &&
                exposure->Prepare(thread->m_pBitmap, thread->m_fLuminanceHint))
                GroupExposure(exposure, thread->m_pBitmap);
            else
                delete exposure;
        } else if (thread->m_eCheck != EImageFileCheck::eOk || !QFileInfo(thread->m_strFilePath).isFile()) {
            // Named, not silently dropped: the user sees which files of the
            // folder did not come in, and why.
            const QString reason = ImageFileCheckMessage(thread->m_eCheck == EImageFileCheck::eOk
                                                             ? EImageFileCheck::eDamaged
                                                             : thread->m_eCheck);
            m_listSkippedFiles << QFileInfo(thread->m_strFilePath).fileName() + QStringLiteral(" (") + reason +
                                      QStringLiteral(")");
            std::cout << "OrvBatchWindow::loadThreadFinished() -> Not loaded: "
                      << QFile::encodeName(thread->m_strFilePath).constData() << " (" << reason.toStdString() << ")"
                      << std::endl;
        }
        for (int i = m_apBatchExposures.size() - 1; i >= 0; --i)
            if (OrvBatchExposureWidget *row = m_apBatchExposures[i]; row && row->Series())
                row->Series()->RemoveFullSizeBuffer();
        thread->FreeBitmap();
        ++m_uiLoadedCount;
        const float maximum = static_cast<float>(m_pProgressBar->maximum());
        m_pProgressBar->setValue(static_cast<int>(maximum * 0.8f * static_cast<float>(m_uiLoadedCount) /
                                                  static_cast<float>(m_vecLoadThreads.size())));
        if (!m_listSkippedFiles.isEmpty())
            ShowStatusWithSkippedFiles(tr("Order wird nach Bildmaterial durchsucht..."));
        if (m_uiRunningCount > 0)
            --m_uiRunningCount;
        if (m_uiRunningCount != 0)
            return;
    } else if (m_uiRunningCount != 0) {
        return;
    }

    startLoadThreads();
    if (m_uiRunningCount != 0)
        return;
    if (m_pMatchModeComboBox->currentData().toInt() == 0)
        refreshBatchExposures();
    m_pProgressBar->setValue(static_cast<int>(static_cast<float>(m_pProgressBar->maximum()) * 0.8f));
    m_bLoading = false;
    for (OrvBatchExposureWidget *row : std::as_const(m_apBatchExposures))
        if (row)
            row->m_bLoaded = true;
    startPreviewCalculation(-1, -1, true);
}

void OrvBatchWindow::endScanWalk()
{
    // A running walk ends at its next look at the generation; its end
    // notice is then ignored.
    m_pScanGeneration->fetch_add(1);
    if (m_pScanThread)
        m_vecEndedScans.append(m_pScanThread);
    m_pScanThread = nullptr;
}

void OrvBatchWindow::stopImageLoading()
{
    const QMutexLocker locker(&m_mutex);
    endScanWalk();
    for (QThread *thread : std::as_const(m_vecLoadThreads)) {
        // No completion of a stopped load is delivered any more; a running
        // load reads its file to the end and its picture is dropped.
        thread->blockSignals(true);
        thread->wait();
        delete thread;
    }
    m_vecLoadThreads.clear();
    m_uiLoadedCount = 0;
    m_uiRunningCount = 0;
    m_bLoading = false;
    m_pProgressBar->setValue(0);
    m_pProgressBar->setEnabled(false);
}
