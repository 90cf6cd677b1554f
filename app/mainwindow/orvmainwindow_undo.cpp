// Undo points and the crash-recovery save. An undo point is the document
// saved as a project into a numbered folder, with the pictures the timeline
// shows; the files are the model's (model/project/undopoints.h), this side keeps the
// window's state around them, asks and reports.

#include "app/mainwindow/orvmainwindow.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/orvdialogs.h"
#include "app/frame/orvprogresswindow.h"
#include "app/options/orvoptionswindow.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "app/tools/orvtimelinedockwidget.h"
#include "app/views/orvimagepreview.h"
#include "engine/core/MP_calc_settings.h"
#include "helper/helper_buffers.h"
#include "model/exposureseries.h"
#include "model/project/projectfile.h"
#include "model/project/undopoints.h"

#include <QtCore/QDate>
#include <QtCore/QFile>
#include <QtCore/QTime>
#include <QtGui/QAction>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>
#include <QtGui/QScreen>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QMessageBox>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace
{
constexpr unsigned int kUndoRecoveryCategory = 16;
constexpr unsigned int kUndoCleanupCategory = 17;
constexpr int kUndoPictureQuality = 98;

// The entry title and "datetime" of an undo point.
QString DateTimeText()
{
    return QDate::currentDate().toString(Qt::TextDate) + QStringLiteral(" - ") +
           QTime::currentTime().toString(Qt::TextDate);
}
} // namespace

bool OrvMainWindow::HoldsUndoFolders()
{
    if (!m_pUndoFolderClaim)
        m_pUndoFolderClaim = std::make_unique<UndoPoints::CUndoFolderClaim>(m_strUserPath);
    return m_pUndoFolderClaim->Held();
}

bool OrvMainWindow::ClaimUndoFolders()
{
    if (!HoldsUndoFolders())
        m_pUndoFolderClaim = std::make_unique<UndoPoints::CUndoFolderClaim>(m_strUserPath);
    UpdateSetUndoToolTip();
    return m_pUndoFolderClaim->Held();
}

QString OrvMainWindow::UndoFoldersHeldElsewhereText()
{
    return tr("Ein anderes laufendes Acutix verwaltet die Undo-Punkte. Hier lassen sich Undo-Punkte erst setzen, "
              "wenn es beendet ist.");
}

void OrvMainWindow::UpdateSetUndoToolTip()
{
    if (!m_pSetUndoAct)
        return;
    const QString name = m_pSetUndoAct->text();
    m_pSetUndoAct->setToolTip(HoldsUndoFolders() ? name
                                                 : name + QStringLiteral(": ") + UndoFoldersHeldElsewhereText());
}

void OrvMainWindow::setUndoLevel(int level)
{
    m_iUndoLevel = level < 0 ? -1 : level;
    m_iUndoLevelMax = std::max(m_iUndoLevelMax, m_iUndoLevel);
    if (m_pGetUndoAct) {
        m_pGetUndoAct->setEnabled(m_iUndoLevel >= 0);
        m_pGetUndoAct->setIcon(QIcon::fromTheme(UndoPoints::IconName(m_iUndoLevel)));
    }
}

void OrvMainWindow::GetTimeLineImageSize(int *width, int *height)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize size = UndoPoints::TimelineImageSize(screen ? screen->geometry().width() : 0);
    *width = size.width();
    *height = size.height();
}

bool OrvMainWindow::saveProjectUndo()
{
    return m_strProjectPath.isEmpty() ? saveProjectAs() : saveProjectFile();
}

bool OrvMainWindow::SaveUndo()
{
    // An undo point keeps a document; without one there is nothing to take
    // back to.
    if (!m_pExposureSeries || m_pExposureSeries->m_vecExposures.isEmpty() || !HoldsUndoFolders())
        return false;
    const QString &root = m_strUserPath;
    const int level = m_iUndoLevel + 1;
    if (level >= ProjectFile::kMaxUndoFolders)
        return false;

    const bool saveEnabled = m_pSaveProjectAct && m_pSaveProjectAct->isEnabled();
    const bool changed = m_bProjectChanged;
    const QString projectPath = m_strProjectPath;
    // The copy carries no timeline of its own.
    const int timelineMode = MP_UI_GetSaveTimeLineMode();
    MP_UI_SetSaveTimeLineMode(0);

    // A folder of this number left by a discarded document is emptied first,
    // so the new point inherits none of its files.
    bool written = UndoPoints::PrepareFolder(root, level);
    if (written) {
        m_bIsActualProjectUndo = true;
        m_strProjectPath = UndoPoints::ProjectPath(root, level);
        const int compression = MP_UI_GetBufferCompressionMode();
        const int multithreading = MP_UI_GetUseMultithreadingMode();
        MP_UI_SetBufferCompressionMode(1);
        MP_UI_SetUseMultithreadingMode(1);
        written = saveProjectUndo();
        MP_UI_SetBufferCompressionMode(compression);
        MP_UI_SetUseMultithreadingMode(multithreading);
        m_bIsActualProjectUndo = false;
    }

    if (written) {
        setUndoLevel(level);
        m_iChangeCounter = 2;
        // The timeline entry of folder i is entry i: a point whose picture
        // cannot be made still gets its entry, with a blank thumbnail.
        int width = 0, height = 0;
        unsigned short *result = GetActualResultBuffer(&width, &height);
        int pictureWidth = 0, pictureHeight = 0;
        GetTimeLineImageSize(&pictureWidth, &pictureHeight);
        const int background = MP_UI_GetBackgroundColor();
        std::vector<uint16_t> picture, thumbnail;
        if (UndoPoints::MakeTimelinePicture(result, width, height, pictureWidth, pictureHeight, background,
                                            picture)) {
            (void)SaveImageFile(UndoPoints::PictureWriterPath(root, level), picture.data(), kUndoPictureQuality,
                                false, pictureWidth, pictureHeight, QString(), nullptr);
            if (!UndoPoints::MakeThumbnail(picture, pictureWidth, pictureHeight, thumbnail))
                thumbnail.clear();
        }
        picture = std::vector<uint16_t>();
        if (thumbnail.empty())
            thumbnail = UndoPoints::BlankThumbnail(background);
        (void)UndoPoints::WriteThumbnail(root, level, thumbnail);
        if (m_pTimelineDock)
            m_pTimelineDock->AddItem(thumbnail.data(), UndoPoints::kThumbnailWidth, UndoPoints::kThumbnailHeight,
                                     level, DateTimeText(), true);
        (void)UndoPoints::WriteDateTime(root, level, DateTimeText());
        HandleStatisticValue(QStringLiteral("m_iUndoSaved"), 1);
    } else {
        // The project saving has said why; nothing of the point stays.
        UndoPoints::Discard(root, level);
    }

    MP_UI_SetSaveTimeLineMode(timelineMode);
    m_strProjectPath = projectPath;
    SetProjectChanged(changed);
    if (m_pSaveProjectAct)
        m_pSaveProjectAct->setEnabled(saveEnabled);
    updateWindowTitle();
    SetTimelineVisibleByEntryAmount();
    return written;
}

void OrvMainWindow::setUndo()
{
    // The instance that held the undo folders may have ended meanwhile.
    if (!ClaimUndoFolders()) {
        if (m_pImagePreview)
            m_pImagePreview->ShowStatusMessage(UndoFoldersHeldElsewhereText());
        return;
    }
    // The reason given before no longer holds.
    if (m_pImagePreview &&
        m_pImagePreview->StatusLabel(OrvImagePreview::eFileAndSize)->text() == UndoFoldersHeldElsewhereText())
        m_pImagePreview->ShowStatusMessage(QString());
    if (SaveUndo())
        AutoDeleteTimeline(true);
}

void OrvMainWindow::SetUndo()
{
    setUndo();
}

bool OrvMainWindow::RestoreTimeline(int n)
{
    const QString &root = m_strUserPath;
    // The open document is given up only for a point that can be opened.
    if (!HoldsUndoFolders() || !UndoPoints::IsRestorable(root, n)) {
        // No reset follows that would end the timeline's restoring.
        if (m_pTimelineDock)
            m_pTimelineDock->SetRestoring(false);
        QMessageBox::warning(this, tr("Warnung"), tr("Projektdateien unvollständig."), QMessageBox::Cancel);
        return false;
    }

    const bool saveEnabled = m_pSaveProjectAct && m_pSaveProjectAct->isEnabled();
    const bool changed = m_bProjectChanged;
    const QString projectPath = m_strProjectPath;
    // The path is put back, and with it must come the flag that keeps an
    // example project from being saved over.
    const bool exampleProject = m_bExampleProject;
    const int askMode = MP_UI_GetAskForSaveProjectMode();
    MP_UI_SetAskForSaveProjectMode(0);
    const int compression = MP_UI_GetBufferCompressionMode();
    MP_UI_SetBufferCompressionMode(1);
    const int level = m_iUndoLevel;
    const int lastIndex = m_pTimelineDock ? m_pTimelineDock->GetLastIndex() : -1;
    const QString importTexts[] = {m_strImportApplication, m_strPluginType, m_strSourcePath,
                                   m_strExportImage,       m_strImportPath, m_strExportPath};

    newProject();
    m_strImportApplication = importTexts[0];
    m_strPluginType = importTexts[1];
    m_strSourcePath = importTexts[2];
    m_strExportImage = importTexts[3];
    m_strImportPath = importTexts[4];
    m_strExportPath = importTexts[5];
    // Filter-plug-in mode survives the restore.
    SetImportApplication(m_strImportApplication, m_strPluginType);

    openProject(UndoPoints::ProjectPath(root, n));
    const bool restored = m_pExposureSeries && !m_pExposureSeries->m_vecExposures.isEmpty();

    setUndoLevel(level);
    if (m_pTimelineDock)
        m_pTimelineDock->SetLastIndex(lastIndex);
    MP_UI_SetBufferCompressionMode(compression);
    MP_UI_SetAskForSaveProjectMode(askMode);
    SetProjectChanged(changed);
    if (m_pSaveProjectAct)
        m_pSaveProjectAct->setEnabled(saveEnabled && restored);
    if (restored) {
        m_strProjectPath = projectPath;
        m_bExampleProject = exampleProject;
        HandleStatisticValue(QStringLiteral("m_iUndoLoaded"), 1);
    }
    updateWindowTitle();
    if (m_pTimelineDock)
        m_pTimelineDock->SetTitle();
    return restored;
}

void OrvMainWindow::getUndo()
{
    const int level = m_iUndoLevel;
    if (level < 0)
        return;
    if (m_pTimelineDock)
        m_pTimelineDock->SetRestoring(true);
    // A point that could not be restored stays: it may be all that is left
    // of that state.
    if (!RestoreTimeline(level))
        return;
    // Its folder and entry go together; the level follows.
    if (m_pTimelineDock)
        m_pTimelineDock->DeleteItem(level);
}

void OrvMainWindow::AutoDeleteTimeline(bool ask)
{
    if (!m_pTimelineDock || !m_pOptionsWindow)
        return;
    const auto limits = [this] {
        return std::pair(UndoPoints::MaximumAmount(m_pOptionsWindow->m_pUndoMaxAmount->currentIndex()),
                         m_pOptionsWindow->m_pUndoSafetyMemSpinBox->value());
    };
    const auto [maximum, minimumFree] = limits();
    const int amount = m_pTimelineDock->GetAutoDeleteAmount(maximum, minimumFree);
    if (amount < 1)
        return;
    if (ask && OrvOptionsWindow::SafetyPromptsWanted()) {
        OrvMessageBox box(this, QMessageBox::Question, tr("Undo-Speicherplatz"),
                          tr("Es steht nur noch wenig Speicher für weitere Undo-Punkte zur Verfügung. Wollen Sie "
                             "die Undo-Punkte automatisch bereinigen lassen?"),
                          tr("Ja"), tr("Nein"));
        box.setStyleSheet(QStringLiteral("QPushButton{min-width:50px; min-height: 20px}"));
        box.SetYesIsStandardButton();
        box.exec();
        if (!box.YesClicked())
            return;
    }
    OrvProgressThread progress(1, 0);
    OrvProgressThread::OpenCategory(kUndoCleanupCategory, false);
    OrvProgressThread::SetTitle(ePROGRESS_TITLE_UNDO_CLEANUP);
    // The question may have taken its time: the limits as they are now.
    const auto [maximumNow, minimumFreeNow] = limits();
    m_pTimelineDock->AutoDeleteCheck(maximumNow, minimumFreeNow, amount);
    progress.Quit();
}

void OrvMainWindow::clearUndo()
{
    if (HoldsUndoFolders()) {
        OrvProgressThread progress(1, 0);
        OrvProgressThread::OpenCategory(kUndoCleanupCategory, false);
        OrvProgressThread::SetTitle(ePROGRESS_TITLE_UNDO_CLEANUP);
        UndoPoints::RemoveAll(m_strUserPath, [](int done, int count) {
            OrvProgressThread::AddMessage(kUndoCleanupCategory, float(done) / float(count));
        });
        progress.Quit();
    }
    m_iUndoLevelMax = -1;
    if (m_pTimelineDock)
        m_pTimelineDock->Reset();
}

void OrvMainWindow::SetTimelineVisibleByEntryAmount()
{
    if (!m_pTimelineDock || !m_pTimelineWindowAct)
        return;
    const bool entries = m_pTimelineDock->GetEntryAmount() > 0;
    if (entries == m_pTimelineWindowAct->isChecked())
        return;
    // The action toggles the window. A disabled action ignores a trigger
    // (before the first document, when the stored layout is restored): its
    // check mark would stay and show an empty timeline once a photo opens,
    // so mark and window are set as the trigger sets them.
    if (m_pTimelineWindowAct->isEnabled()) {
        m_pTimelineWindowAct->trigger();
        return;
    }
    m_pTimelineWindowAct->setChecked(entries);
    OnTimelineWindowAct();
}

void OrvMainWindow::restoreProjectTimeline(const QString &dataFolder, int level)
{
    // The undo folders are another instance's: the project keeps its
    // timeline on disk, this window shows none.
    if (!HoldsUndoFolders())
        return;
    const bool previews = m_pPostProcessingAct && m_pPostProcessingAct->isChecked() && m_pPresetsDockWidget;
    if (previews)
        m_pPresetsDockWidget->StopAllPreviews();
    {
        OrvProgressThread progress(1, 0);
        OrvProgressThread::OpenCategory(kUndoRecoveryCategory, false);
        OrvProgressThread::SetTitle(ePROGRESS_TITLE_UNDO_RECOVERY);
        OrvProgressThread::AddMessage(kUndoRecoveryCategory, 0.0f);
        // A copy that fails ends the points there: entry i stays folder i.
        const int restored = ProjectFile::RestoreUndoFolders(dataFolder, m_strUserPath, level, [level](int i) {
            OrvProgressThread::AddMessage(kUndoRecoveryCategory, 0.8f * float(i + 1) / float(level + 1));
        });
        setUndoLevel(restored);
        if (m_pTimelineDock) {
            m_pTimelineDock->Reset();
            for (int i = 0; i <= restored; ++i) {
                const std::vector<uint16_t> thumbnail = UndoPoints::ReadThumbnail(dataFolder, i);
                m_pTimelineDock->AddItem(thumbnail.data(), UndoPoints::kThumbnailWidth,
                                         UndoPoints::kThumbnailHeight, i, UndoPoints::ReadDateTime(dataFolder, i),
                                         i == restored);
                OrvProgressThread::AddMessage(kUndoRecoveryCategory, 0.8f + 0.2f * float(i + 1) / float(restored + 1));
            }
        }
        OrvProgressThread::AddMessage(kUndoRecoveryCategory, 1.0f);
        progress.Quit();
    }
    SetTimelineVisibleByEntryAmount();
    AutoDeleteTimeline(false);
    if (previews)
        m_pPresetsDockWidget->CreateAllPreviews(true);
}

bool OrvMainWindow::SaveProjectFromFilePath(const QString &path)
{
    // From here on the recovery project on disk is the one to keep: this
    // save's, or the earlier one when this save does not write.
    m_bRecoveryFilesPending = false;
    if (!m_pSaveProjectAsAct || !m_pSaveProjectAsAct->isEnabled())
        return false;
    const QString projectPath = m_strProjectPath;
    const bool undoCopy = m_bIsActualProjectUndo;
    m_strProjectPath = path;
    m_bIsActualProjectUndo = false;
    bool written = false;
    // The guard that calls this is handling an exception already; one more
    // from the save (likely after an allocation failure) must end here.
    try {
        // The crash box says whether this save kept the work; its progress
        // window closes at once also after an error.
        const OrvProgressThread::CNoContinueScope noContinue;
        // The save runs after an allocation failed, in the room of the
        // application's reserve: no buffer file is written through a coded
        // or compressed copy as large as its buffer.
        const Helper::CLowMemoryWritesScope lowMemory;
        written = saveProjectFile();
    } catch (...) {
        written = false;
    }
    m_strProjectPath = projectPath;
    m_bIsActualProjectUndo = undoCopy;
    return written;
}

void OrvMainWindow::ReleaseRecoveryFiles()
{
    if (!m_bRecoveryFilesPending)
        return;
    m_bRecoveryFilesPending = false;
    QFile::remove(RecoveryProjectPath(m_strUserPath));
    ProjectFile::RemoveDir(RecoveryDataFolder(m_strUserPath), {m_strUserPath});
}
