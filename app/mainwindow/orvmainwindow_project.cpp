// Projects: saving and opening the document as a project file with its data
// folder, and the question before an unsaved document is discarded. The
// files themselves are the model's (model/project/projectfile.h); this side asks,
// reports and arranges the window.

#include "app/mainwindow/orvmainwindow.h"
#include "app/postprocessing/orvpresetsdockwidget.h"

#include "app/frame/guistyle.h"
#include "helper/helper_utils.h"
#include "app/frame/orvdialogs.h"
#include "app/frame/orvprogresswindow.h"
#include "app/options/orvoptionswindow.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/inifile.h"
#include "model/exposureseries.h"
#include "model/project/project.h"
#include "model/project/projectfile.h"

#include <QtGui/QAction>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

namespace
{
constexpr unsigned int kSaveProjectCategory = 9;
constexpr unsigned int kLoadProjectCategory = 10;

QString &ExampleFolderOverride()
{
    static QString folder;
    return folder;
}
} // namespace

bool OrvMainWindow::saveProjectFile()
{
    m_iSaveMode = ProjectFile::kSaveMode;
    ProjectFile::SSaveRequest request;
    request.projectPath = m_strProjectPath;
    request.postProcessing = (m_pPostProcessingAct && m_pPostProcessingAct->isChecked());
    request.undoCopy = m_bIsActualProjectUndo;
    // Another instance's undo folders are not this document's: without the
    // claim the data folder's timeline stays as it was.
    request.saveTimeline = MP_UI_GetSaveTimeLineMode() != 0 && HoldsUndoFolders();
    request.undoLevel = m_iUndoLevel;
    request.userFolder = m_strUserPath;

    ProjectFile::SSaveOutcome outcome;
    {
        OrvProgressThread progress(1, 0);
        OrvProgressThread::OpenCategory(kSaveProjectCategory, false);
        OrvProgressThread::SetTitle(ePROGRESS_TITLE_SAVE_PROJECT);
        OrvProgressThread::AddMessage(kSaveProjectCategory, 0.001f);
        outcome = ProjectFile::Save(request);
        if (!outcome.Ok()) {
            // The participants name their own failures; this one says that the
            // project as a whole was not written.
            OrvProgressThread::AddMessage(kSaveProjectCategory,
                                          tr("Dateifehler:") + QLatin1Char(' ') + outcome.path + QLatin1Char(' ') +
                                              tr("konnte nicht erstellt werden"),
                                          eMESSAGE_ERROR);
        }
        OrvProgressThread::AddMessage(kSaveProjectCategory, 1.0f);
        progress.Quit();
    }
    if (!outcome.Ok())
        return false;
    SetProjectChanged(false);
    updateWindowTitle();
    return true;
}

void OrvMainWindow::openProjectFile()
{
    CIniFile project;
    ProjectFile::SProjectInfo info;
    const ProjectFile::EOpenResult opened = ProjectFile::Read(m_strProjectPath, project, info);
    if (opened == ProjectFile::EOpenResult::Incomplete) {
        QMessageBox::warning(this, tr("Warnung"), tr("Projektdateien unvollständig."), QMessageBox::Cancel);
        m_strProjectPath.clear();
        updateWindowTitle();
        return;
    }
    m_iSaveMode = info.saveMode;
    if (opened == ProjectFile::EOpenResult::Incompatible) {
        OrvMessageBox box(this, QMessageBox::Warning, tr("Warnung"), tr("Projektdateien sind nicht kompatibel."),
                          QString(), tr("Ok"));
        box.setStyleSheet(QStringLiteral("QPushButton{min-width:50px; min-height: 20px}"));
        box.exec();
        m_strProjectPath.clear();
        return;
    }

    // The new series registers as a participant and reads its part.
    delete m_pExposureSeries;
    m_pExposureSeries = new CExposureSeries();
    {
        OrvProgressThread progress(1, 0);
        OrvProgressThread::OpenCategory(kLoadProjectCategory, false);
        OrvProgressThread::SetTitle(ePROGRESS_TITLE_LOAD_PROJECT);
        OrvProgressThread::AddMessage(kLoadProjectCategory, 0.001f);
        IProject::Load(project, ProjectFile::DataFolder(m_strProjectPath));
        progress.Quit();
    }
    // The operator dock has just taken its selection from the project.
    prepareExposureSeries();
    if (m_pExposureSeries->m_vecExposures.isEmpty()) {
        newProject();
        return;
    }
    {
        OrvProgressThread progress(1, getProgressThreadDelay());
        m_pExposureSeries->HasStateChanged(true);
        m_pExposureSeries->HDR(false, true);
        progress.Quit();
    }
    postLoad(true, info.postProcessing, false);
    SetProjectChanged(false);
    UpdateActionStates();
    if (info.hasTimeline)
        restoreProjectTimeline(ProjectFile::DataFolder(m_strProjectPath), info.undoLevel);
    updateWindowTitle();
    reportProjectPresetProblems();
}

void OrvMainWindow::reportProjectPresetProblems()
{
    // Once per opening: presets whose copy could not be read, and effects
    // that are not installed here.
    const QString report = m_pPresetsDockWidget ? m_pPresetsDockWidget->ProjectLoadReport() : QString();
    if (report.isEmpty())
        return;
    OrvMessageBox box(this, QMessageBox::Warning, tr("Warnung"), report, QString(), tr("Ok"));
    box.setStyleSheet(QStringLiteral("QPushButton{min-width:50px; min-height: 20px}"));
    box.exec();
}

void OrvMainWindow::openProject(QString path)
{
    // The file is asked for before the open document goes, as when loading
    // an image: a cancelled dialog leaves the photo and its settings as they
    // were, even after "Nein" to the save question would have discarded them.
    if (path.isEmpty()) {
        // A save killed in its swap may have left a project there that has
        // no name yet: settled first, the user finds it in the dialog.
        ProjectFile::RecoverInterruptedSavesIn(
            dialogStartFolder(OrvOptionsWindow::PATH_PROJECTS, m_strUserPath, QString()));
        path = askForFile(EFileDialogMode::Open, tr("Projekt laden"), m_strLoadProjectFilter,
                          OrvOptionsWindow::PATH_PROJECTS, m_strUserPath, QString());
        // The dialog counts whether a file was chosen or not; a project
        // opened by its path (a drop, a history entry, an undo point) does not.
        HandleStatisticValue(QStringLiteral("m_iProjectsLoaded"), 1);
        if (path.isEmpty())
            return;
    }
    if (m_pExposureSeries && !newProject())
        return;
    m_strProjectPath = path;
    openProjectFile();
}

void OrvMainWindow::openProjectFromAction(QString path)
{
    if (IsFilterPluginMode()) {
        ShowFilterPluginModeInformation(1);
        return;
    }
    openProject(path);
}

QString OrvMainWindow::ExampleProjectPath(int number)
{
    const QString folder = ExampleFolderOverride().isEmpty()
                               ? Helper::InstallationFolder() + QStringLiteral("/examples/acutix")
                               : ExampleFolderOverride();
    return folder + QLatin1Char('/') + QString::number(number) + ProjectFile::ProjectEnding();
}

void OrvMainWindow::SetExampleFolder(const QString &folder)
{
    ExampleFolderOverride() = folder;
}

void OrvMainWindow::exampleProject(int number)
{
    if (IsFilterPluginMode()) {
        ShowFilterPluginModeInformation(1);
        return;
    }
    // The flag belongs to the example from the moment the reset went
    // through, so that the opened example carries it.
    if (m_pExposureSeries && !newProject())
        return;
    m_bExampleProject = true;
    openProject(ExampleProjectPath(number));
    // An example that did not open must not mark the next document, which
    // would then refuse to be saved or sent.
    if (!m_pExposureSeries)
        m_bExampleProject = false;
}

bool OrvMainWindow::saveProject()
{
    if (m_strProjectPath.isEmpty())
        return saveProjectAs();
    if (m_bExampleProject) {
        OrvMessageBox box(this, QMessageBox::Information, tr("Projekt"),
                          tr("Beispielprojekte können nicht überschrieben werden."), QString(), tr("Ok"));
        box.setStyleSheet(QStringLiteral("QPushButton {min-width:60px; min-height: 25px}"));
        box.exec();
        return false;
    }
    return saveProjectFileWithHistory();
}

bool OrvMainWindow::saveProjectAs()
{
    QString name = m_pExposureSeries ? m_pExposureSeries->GetMergedFilename(30, false) : QString();
    if (name.isEmpty())
        name = tr("MyProject");
    const QString chosen = askForFile(EFileDialogMode::Save, tr("Projekt speichern"), m_strSaveProjectFilter,
                                      OrvOptionsWindow::PATH_PROJECTS, m_strUserPath, QString(), false, name);
    if (chosen.isEmpty())
        return false;
    HandleStatisticValue(QStringLiteral("m_iProjectsSaved"), 1);
    m_strProjectPath = ProjectFile::WithProjectEnding(chosen);
    return saveProjectFileWithHistory();
}

// A project the user saved becomes a history entry; a save that failed
// leaves the history as it was.
bool OrvMainWindow::saveProjectFileWithHistory()
{
    if (!saveProjectFile())
        return false;
    // The recovered work is safe in the user's project now.
    ReleaseRecoveryFiles();
    HistoryCreateEntry(true);
    return true;
}

int OrvMainWindow::askToSaveProject(bool ask)
{
    if (!ask || m_bExampleProject)
        return 0;
    int answer = 0;
    if (SaveProjectQuestionSlot()) {
        answer = SaveProjectQuestionSlot()();
    } else {
        QMessageBox box(QMessageBox::Question, tr("Warnung"), tr("Warnung"));
        box.setInformativeText(tr("Projekt nicht gespeichert. Speichern?"));
        QPushButton *yes = box.addButton(tr("Ja"), QMessageBox::ActionRole);
        box.addButton(tr("Nein"), QMessageBox::ActionRole);
        QPushButton *cancel = box.addButton(tr("Abbrechen"), QMessageBox::ActionRole);
        // Escape (and the title bar's close button) keeps the document, as
        // "Abbrechen" does: neither may throw the user's work away.
        box.setEscapeButton(cancel);
        box.setStyleSheet(GUI::ReplaceStyleSheetCodes(QStringLiteral(
            "QLabel { color: #STYLE_TEXTCOLOR; } QMessageBox { background: #STYLE_BACKGROUND; } "
            "QPushButton { min-width: 85px; min-height: 20px; "
            "background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
            "stop:0 #STYLE_BACKGROUND+3, stop:1 #STYLE_BACKGROUND+2); "
            "border: 1px solid qlineargradient(x1:0, y1:0, x2:0, y2:1, "
            "stop:0 #STYLE_BORDERCOLOR+1, stop:1 #STYLE_BORDERCOLOR+3); "
            "border-radius: STYLE_BORDERRADIUS-1; color: #STYLE_TEXTCOLOR+1; } "
            "QPushButton:hover { background: #STYLE_MAINCOLOR-2; border: 1px solid #STYLE_MAINCOLOR+3; }")));
        box.exec();
        if (box.clickedButton() == yes)
            answer = 1;
        else if (box.clickedButton() == cancel)
            answer = -1;
    }
    if (answer != 1)
        return answer;
    // A save that did not write (cancelled or failed) must not let the
    // document go: the user wanted it kept.
    return saveProject() ? 1 : -1;
}
