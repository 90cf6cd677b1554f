// The history of processed images as the window uses it: an entry after
// images were loaded, with a thumbnail of the result; the listing, getters
// and clearing the history browser reads; reopening a chosen entry. The files
// and their rules live in model/project/history.h; this side adds what only the
// window knows (the document, the result picture, the image writer, the
// progress window and the opening roads).

#include "app/mainwindow/orvmainwindow.h"

#include "app/frame/orvprogresswindow.h"
#include "app/mainwindow/engineguard.h"
#include "app/views/Orvhistoryview.h"
#include "engine/core/MP_calc_display.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "model/exposure.h"
#include "model/exposureseries.h"
#include "model/project/history.h"

#include <QtCore/QDate>
#include <QtCore/QLocale>
#include <QtCore/QScopeGuard>
#include <QtCore/QTimer>
#include <QtCore/QTime>

#include <algorithm>
#include <iostream>
#include <new>
#include <vector>

namespace {

constexpr unsigned int kHistoryCategory = 27;
constexpr int kThumbnailQuality = 100;

} // namespace

QString OrvMainWindow::GetHistoryPath() const
{
    return m_strUserPath + QStringLiteral("History/");
}

void OrvMainWindow::HistoryCreateEntry(bool bProject)
{
    if (MP_UI_GetIsBatchMode() != 0 || MP_UI_GetCreateHistoryMode() != 1)
        return;

    CHistory::SEntry entry;
    entry.isProject = bProject;
    if (bProject)
        entry.projectPath = m_strProjectPath;
    const QDate today = QDate::currentDate();
    const QLocale locale = QLocale::system();
    entry.date = locale.toString(today, QLocale::LongFormat);
    entry.time = locale.toString(QTime::currentTime(), QLocale::LongFormat);
    entry.julianDay = int(today.toJulianDay());
    if (m_pExposureSeries) {
        entry.hasDocument = true;
        for (const CExposure *exposure : std::as_const(m_pExposureSeries->m_vecExposures))
            if (exposure && !exposure->m_bSynthetic)
                entry.imagePaths.append(exposure->m_sFilePath);
        if (const CExposure *master = m_pExposureSeries->m_pMaster) {
            entry.hasMaster = true;
            entry.cameraData = m_pExposureSeries->GetProfileName(false);
            entry.width = unsigned(std::max(master->m_iWidth, 0));
            entry.height = unsigned(std::max(master->m_iHeight, 0));
        }
    }

    CHistory history(GetHistoryPath());
    const bool document = m_pExposureSeries != nullptr;
    history.CreateEntry(entry, [this, document](const QString &writerPath) {
        if (document)
            historyWriteThumbnail(writerPath);
    });
    if (m_pHistoryView)
        m_pHistoryView->ResetPosition(bProject);
}

void OrvMainWindow::historyWriteThumbnail(const QString &writerPath)
{
    int width = 0, height = 0;
    unsigned short *result = GetActualResultBuffer(&width, &height);
    int thumbWidth = 0, thumbHeight = 0;
    CHistory::ThumbnailSize(width, height, thumbWidth, thumbHeight);
    if (!result || thumbWidth < 1 || thumbHeight < 1)
        return;
    // A thumbnail that does not fit in memory is left out; the entry stands
    // without it.
    std::vector<unsigned short> thumbnail;
    try {
        thumbnail.resize(size_t(thumbWidth) * size_t(thumbHeight) * 3u);
    } catch (const std::bad_alloc &) {
        return;
    }
    MP_MT_zoomPreviewPicture(result, thumbnail.data(), float(thumbWidth), float(thumbHeight), float(thumbWidth),
                             float(width), float(height), 0.0f, 0.0f, float(width), float(height));
    (void)SaveImageFile(writerPath, thumbnail.data(), kThumbnailQuality, false, thumbWidth, thumbHeight, QString(),
                        nullptr);
}

int OrvMainWindow::GetHistoryIndex() const
{
    return CHistory(GetHistoryPath()).GetIndex();
}

void OrvMainWindow::SetHistoryIndex(int n)
{
    (void)CHistory(GetHistoryPath()).SetIndex(n);
}

void OrvMainWindow::HistoryRemoveDoubleEntriesByIndex(int n)
{
    CHistory(GetHistoryPath()).RemoveDoubleEntries(n);
}

void OrvMainWindow::CleanupHistoryEntries()
{
    CHistory(GetHistoryPath()).CleanupEntries();
}

void OrvMainWindow::HistoryClearAll()
{
    CHistory(GetHistoryPath()).ClearAll();
}

bool OrvMainWindow::IsHistoryEntryValid(const QString &entryPath) const
{
    return CHistory(GetHistoryPath()).IsEntryValid(entryPath);
}

bool OrvMainWindow::IsHistoryEntryValid(int n) const
{
    return CHistory(GetHistoryPath()).IsEntryValid(n);
}

bool OrvMainWindow::IsHistoryEntryProject(int n) const
{
    return CHistory(GetHistoryPath()).IsEntryProject(n);
}

void OrvMainWindow::CreateHistoryLists(QStringList *projects, QStringList *images, bool bProjects, bool bImages,
                                       bool bProgress)
{
    const double start = MP_UI_GetActualTime();
    const CHistory history(GetHistoryPath());
    if (bProgress) {
        OrvProgressThread progress(1, 0u);
        OrvProgressThread::OpenCategory(kHistoryCategory, false);
        OrvProgressThread::SetTitle(ePROGRESS_TITLE_UPDATE_HISTORY);
        history.CreateLists(projects, images, bProjects, bImages,
                            [](float done) { OrvProgressThread::AddMessage(kHistoryCategory, done); });
        progress.Quit();
    } else {
        history.CreateLists(projects, images, bProjects, bImages);
    }
    if (MP_UI_GetShowExecuteKernelOutput() != 0)
        std::cout << "CreateHistoryLists: " << MP_UI_CalcTimeDifference(start) << " ms" << std::endl;
}

QString OrvMainWindow::GetHistoryEntryProjectPath(const QString &entryPath) const
{
    return CHistory::EntryProjectPath(entryPath);
}

int OrvMainWindow::GetHistoryEntryImages(const QString &entryPath) const
{
    return CHistory::EntryImages(entryPath);
}

QStringList OrvMainWindow::GetHistoryEntryFilePaths(const QString &entryPath) const
{
    return CHistory::EntryFilePaths(entryPath);
}

int OrvMainWindow::GetHistoryEntryWidth(const QString &entryPath) const
{
    return CHistory::EntryWidth(entryPath);
}

int OrvMainWindow::GetHistoryEntryHeight(const QString &entryPath) const
{
    return CHistory::EntryHeight(entryPath);
}

QString OrvMainWindow::GetHistoryEntryCameraData(const QString &entryPath) const
{
    return CHistory::EntryCameraData(entryPath);
}

int OrvMainWindow::GetHistoryEntryJulianDay(const QString &entryPath) const
{
    return CHistory::EntryJulianDay(entryPath);
}

QString OrvMainWindow::GetHistoryEntryTimeDate(const QString &entryPath) const
{
    return CHistory::EntryTimeDate(entryPath);
}

void OrvMainWindow::LoadFromHistoryEntry(const QString &entryPath)
{
    // Opening an entry is no new work: it writes no entry of its own.
    const int historyMode = MP_UI_GetCreateHistoryMode();
    MP_UI_SetCreateHistoryMode(0);
    const auto restore = qScopeGuard([historyMode] { MP_UI_SetCreateHistoryMode(historyMode); });

    if (CHistory::EntryIsProject(entryPath)) {
        // Project entries open through the project road the message
        // interpreter takes, which the project code sets.
        const SInterpreterRoads roads = InterpreterRoads();
        if (roads.openProject)
            roads.openProject(CHistory::EntryProjectPath(entryPath));
        return;
    }
    loadExposureLatitude(CHistory::EntryFilePaths(entryPath), true);
}

void OrvMainWindow::historyShow()
{
    if (IsFilterPluginMode()) {
        ShowFilterPluginModeInformation(3);
        return;
    }
    if (!m_pHistoryView)
        return;
    HandleStatisticValue(QStringLiteral("m_iHistoryBrowserOpened"), 1);
    // The browser draws its frames in the engine's scratch buffer: it waits
    // for a running operation, and nothing else starts one while it is open.
    EngineGuard()->Run([this] {
        pausePresetPreviews();
        m_pHistoryView->exec();
        const QString chosen = m_pHistoryView->ChosenEntry();
        // Opening the entry starts engine operations of its own, so it
        // follows once this one has ended.
        QTimer::singleShot(0, this, [this, chosen] { historyOpenChosen(chosen); });
    });
}

void OrvMainWindow::historyOpenChosen(const QString &entryPath)
{
    if (entryPath.isEmpty())
        resumePresetPreviews();
    else
        LoadFromHistoryEntry(entryPath);
}
