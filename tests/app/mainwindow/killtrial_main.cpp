// acutix-killtrial: the real program (RunAcutix, with its own home folder and
// a generated photo) driven through its event loop the way a photographer
// works: drag a slider (a change the project keeps: the slider's value, and
// what the picture looks like), save the project, save the
// result over the last one, save the changed preset over its file, and again. test_killtrials.cpp kills it at
// random moments or where it pauses at a rename, and then starts it once
// more to look at what the disk holds.
//
//   acutix-killtrial FOLDER drive SEED [project:ROUND:STEP | result:ROUND | preset:ROUND]
//   acutix-killtrial FOLDER check
//
// FOLDER holds everything of one trial: "home" (HOME), "bin" (the
// executable's folder: empty, so the start finds no OpenCL check program and
// computes on the CPU), "photo.jpg", the project "Trip.acutixProject" with
// its data folder, the result "result.tiff", the user's own preset "Mein
// Preset" (in the per-user folder, made from an installed one before the
// first start), and the driver's journal.
//
// Before a round writes anything over the user's files it saves the same
// document once more as its reference, "ref/N/" (project and result), so
// that whatever a kill leaves can be compared with a complete old and a
// complete new state. The journal says how far each round came: a save's
// "begin" line before it starts, its "done" line once it returned, so a
// killed driver's journal never claims more than was done; the check adds
// the "done" lines of what it found, which may be a save that completed
// just before the kill.
//
// drive: opens the project when there is one (the start's own road, as a
// double-click would), the photo otherwise, and goes round until it is
// killed. With a pause it stops before the given step of the project's swap
// (ProjectFile::SetSwapStepHook: 1 old data folder aside, 2 new one in, 3
// project file committed, 4 old data folder removed) or before the result is
// renamed into place or before the preset's staged file is committed, in the
// round given, says so with a "KILLTRIAL paused"
// line and waits to be killed.
//
// check: a fresh start opens the project as the program does (settling an
// interrupted save on the way), compares its keys and what it renders with
// the reference of the old or the new round, the result file and the preset
// file with the old or new reference; prints "KILLTRIAL check ok ..." or
// "KILLTRIAL check failed: ..." and exits with 0 or 1.

#include "app/frame/orvapplication.h"
#include "app/frame/orvprogresswindow.h"
#include "app/crop/orvcropwindow.h"
#include "app/startup/startup.h"
#include "app/mainwindow/orvmainwindow.h"
#include "app/frame/orvslider.h"
#include "app/postprocessing/orvoperatorlists.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "app/postprocessing/orvpresetgroupbox.h"
#include "app/views/orvexposurelabel.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/inifile.h"
#include "engine/core/stagedfile.h"
#include "model/exposureseries.h"
#include "model/postprocessing.h"
#include "model/project/projectfile.h"
#include "tests/model/imagefixtures.h"
#include "tests/app/mainwindow/continuepresser.h"
#include "tests/support/modalwindows.h"
#include "tests/app/mainwindow/programdriver.h"
#include "tests/support/filebytes.h"
#include "tests/support/gui_input.h"

#include <FreeImage.h>

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMap>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include <unistd.h>

#ifndef ACUTIX_KILLTRIAL_INSTALLATION_DIR
#error "ACUTIX_KILLTRIAL_INSTALLATION_DIR must name the build tree's installation folder"
#endif

namespace
{
// The photo's size: large enough for the engine's real paths, small enough
// for a save to take a fraction of a second.
constexpr int kPhotoWidth = 480;
constexpr int kPhotoHeight = 360;
// A driver that is never killed stops after running this many rounds.
constexpr int kMaxRounds = 400;
// A paused driver that nobody kills ends on its own.
constexpr auto kPauseLimit = std::chrono::seconds(120);

struct SFolder
{
    QString root;
    QString Home() const { return root + QStringLiteral("/home"); }
    QString Bin() const { return root + QStringLiteral("/bin"); }
    QString Photo() const { return root + QStringLiteral("/photo.jpg"); }
    QString Project() const { return root + QStringLiteral("/Trip.acutixProject"); }
    QString Result() const { return root + QStringLiteral("/result.tiff"); }
    QString Journal() const { return root + QStringLiteral("/journal.txt"); }
    QString Reference(int round) const { return root + QStringLiteral("/ref/%1").arg(round); }
    QString ReferenceProject(int round) const { return Reference(round) + QStringLiteral("/Trip.acutixProject"); }
    QString ReferenceResult(int round) const { return Reference(round) + QStringLiteral("/result.tiff"); }
    QString ReferenceSlider(int round) const { return Reference(round) + QStringLiteral("/slider.txt"); }
    QString ReferencePreset(int round) const { return Reference(round) + QStringLiteral("/preset.ini"); }
    QString Rendered() const { return root + QStringLiteral("/rendered.tiff"); }
    // The user preset the rounds change and save; reference 0 is its state
    // before the first round.
    QString UserPreset() const { return Home() + QStringLiteral("/Acutix Pro/acutixpp_vu_000000.ini"); }
    // The crash guard's project in the per-user folder.
    QString Recovery() const { return OrvMainWindow::RecoveryProjectPath(Home() + QStringLiteral("/Acutix Pro/")); }
};

// The test's channel: the process's standard output as it was at the start.
// The start sends standard output into its log for a while; the lines of
// the trial must reach the test also from there (the recovery question is
// asked in the middle of the start).
int g_markerChannel = STDOUT_FILENO;

void Say(const QString &line)
{
    const QByteArray text = "KILLTRIAL " + line.toUtf8() + '\n';
    // One write per line, so that the test never sees half of one.
    if (::write(g_markerChannel, text.constData(), static_cast<size_t>(text.size())) != text.size())
        std::_Exit(2);
}

// The slider a round moves: the brightness of the sharpening panel.
OrvSlider *TrialSlider(OrvMainWindow &window) { return SharpenBrightnessSlider(window); }

// A slider of the preset itself: the first visible one on the page of the
// operator chosen in the dock's list (the first operator when none is).
OrvSlider *PresetSlider(OrvMainWindow &window)
{
    OrvPostProcessingDockWidget *dock = window.m_pPostProcessingDockWidget;
    if (!dock || !dock->m_pChosenFilterList || dock->m_pChosenFilterList->count() == 0)
        return nullptr;
    if (dock->m_pChosenFilterList->currentRow() < 0)
        dock->m_pChosenFilterList->setCurrentRow(0);
    const int page = dock->PageOfRow(dock->m_pChosenFilterList->currentRow());
    if (page < 0 || page >= dock->m_ParameterSets.size())
        return nullptr;
    for (OrvSlider *slider : dock->m_ParameterSets[page].Sliders)
        if (slider && slider->isEnabled())
            return slider;
    return nullptr;
}

// The tile of the trial's user preset; null when the dock does not show it.
OrvPresetGroupBox *UserPresetTile(OrvMainWindow &window, const QString &path)
{
    OrvPresetsDockWidget *dock = window.m_pPresetsDockWidget;
    for (int i = 0; dock && i < dock->GetPresetGroupBoxCount(); ++i) {
        OrvPresetGroupBox *tile = dock->GetPresetGroupBox(static_cast<unsigned>(i));
        if (tile && tile->m_pPostProcessing &&
            QFileInfo(tile->m_pPostProcessing->m_strSettingsPath) == QFileInfo(path))
            return tile;
    }
    return nullptr;
}

// The slider value round N was saved with; -1 when unknown.
int ReferenceSliderValue(const QString &path)
{
    QFile file(path);
    bool ok = false;
    const int value = file.open(QIODevice::ReadOnly) ? file.readAll().toInt(&ok) : -1;
    return ok ? value : -1;
}

// ---------------------------------------------------------------------------
// The journal: one line per finished step, "<what> <round>".

struct SJournal
{
    unsigned seed = 0;
    int lastRound = 0;          // highest round named at all
    int lastReference = 0;      // complete references up to here
    int projectDone = 0;        // last round whose project save returned
    int projectBegun = 0;       // last round whose project save started
    int resultDone = 0;
    int resultBegun = 0;
    int presetDone = 0;
    int presetBegun = 0;
    int crash = 0;              // last round that threw
    int recoveryDone = 0;       // last round whose recovery save wrote

    static SJournal Read(const QString &path)
    {
        SJournal journal;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return journal;
        for (const QByteArray &raw : file.readAll().split('\n')) {
            const QList<QByteArray> words = raw.trimmed().split(' ');
            if (words.size() != 2)
                continue;
            bool ok = false;
            const int round = words[1].toInt(&ok);
            if (!ok)
                continue;
            if (words[0] == "seed")
                journal.seed = static_cast<unsigned>(round);
            else if (words[0] == "reference")
                journal.lastReference = round;
            else if (words[0] == "project-begin")
                journal.projectBegun = round;
            else if (words[0] == "project-done")
                journal.projectDone = round;
            else if (words[0] == "result-begin")
                journal.resultBegun = round;
            else if (words[0] == "result-done")
                journal.resultDone = round;
            else if (words[0] == "preset-begin")
                journal.presetBegun = round;
            else if (words[0] == "preset-done")
                journal.presetDone = round;
            else if (words[0] == "crash")
                journal.crash = round;
            else if (words[0] == "recovery-done")
                journal.recoveryDone = round;
            if (words[0] != "seed")
                journal.lastRound = std::max(journal.lastRound, round);
        }
        return journal;
    }
};

void AppendToJournal(const QString &path, const QByteArray &what, int round)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        Say(QStringLiteral("journal cannot be written"));
        std::_Exit(2);
    }
    file.write(what + ' ' + QByteArray::number(round) + '\n');
    file.flush();
}

// ---------------------------------------------------------------------------
// Pausing seams.

struct SPause
{
    enum class EWhere { None, ProjectSwap, ResultRename, PresetStaged, RecoveryStaged, RecoverySwap } where = EWhere::None;
    int round = 0;
    int step = 0;
};

SPause g_pause;
// The round in which the driver throws; 0: none.
int g_crashRound = 0;
// The round whose real (not reference) save is running; 0 between them.
int g_realProjectSaveRound = 0;
QString g_resultPath;
int g_realResultRound = 0;
// Set when the driver throws: the save that follows is the crash guard's.
bool g_recoverySaving = false;

[[noreturn]] void PauseForTheKill(const QString &where)
{
    Say(QStringLiteral("paused ") + where);
    std::this_thread::sleep_for(kPauseLimit);
    Say(QStringLiteral("pause was never ended"));
    std::_Exit(3);
}

void InstallPauses()
{
    ProjectFile::SetSwapStepHook([](int step) {
        if (g_pause.where == SPause::EWhere::ProjectSwap && g_realProjectSaveRound == g_pause.round &&
            step == g_pause.step)
            PauseForTheKill(QStringLiteral("project %1 step %2").arg(g_pause.round).arg(step));
        if (g_pause.where == SPause::EWhere::RecoverySwap && g_recoverySaving && step == g_pause.step)
            PauseForTheKill(QStringLiteral("recovery step %1").arg(step));
        return true;
    });
    OrvMainWindow::SetImageWriteFault([](const QString &, const QString &finalPath) {
        if (g_pause.where == SPause::EWhere::ResultRename && g_realResultRound == g_pause.round &&
            finalPath == g_resultPath)
            PauseForTheKill(QStringLiteral("result %1").arg(g_pause.round));
        return false;
    });
}

// Where the crash guard's save pauses before its project file is complete:
// after the staged file was written, before it gets the name that tells the
// project complete. Lives until the process ends.
void PauseBeforeTheRecoveryProjectIsComplete(const QString &recoveryProject)
{
    new CStagedFileFault(CStagedFileFault::ChangeStaged(
        [](const QString &) { PauseForTheKill(QStringLiteral("recovery staged")); },
        QFileInfo(recoveryProject).fileName() + QStringLiteral(".saving")));
}

// project:ROUND:STEP, result:ROUND, preset:ROUND, crash:ROUND, recovery:staged,
// recovery:STEP.
bool ParseOption(const QString &text, SPause &pause)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    bool ok = false;
    if (parts.size() == 2 && parts[0] == QLatin1String("crash")) {
        g_crashRound = parts[1].toInt(&ok);
        return ok && g_crashRound > 0;
    }
    if (parts.size() == 2 && parts[0] == QLatin1String("recovery")) {
        if (parts[1] == QLatin1String("staged")) {
            pause.where = SPause::EWhere::RecoveryStaged;
            return true;
        }
        pause.where = SPause::EWhere::RecoverySwap;
        pause.step = parts[1].toInt(&ok);
        return ok && pause.step >= 1 && pause.step <= 4;
    }
    if (parts.size() == 3 && parts[0] == QLatin1String("project")) {
        pause.where = SPause::EWhere::ProjectSwap;
        pause.round = parts[1].toInt(&ok);
        const bool stepOk = (pause.step = parts[2].toInt()) >= 1 && pause.step <= 4;
        return ok && stepOk;
    }
    if (parts.size() == 2 && parts[0] == QLatin1String("result")) {
        pause.where = SPause::EWhere::ResultRename;
        pause.round = parts[1].toInt(&ok);
        return ok;
    }
    if (parts.size() == 2 && parts[0] == QLatin1String("preset")) {
        pause.where = SPause::EWhere::PresetStaged;
        pause.round = parts[1].toInt(&ok);
        return ok;
    }
    return false;
}

// ---------------------------------------------------------------------------
// What the window holds.

// Every key of a project file with its value.
QMap<QString, QString> ProjectKeys(const QString &path)
{
    QMap<QString, QString> keys;
    CIniFile project;
    if (!project.Read(path))
        return keys;
    for (const QString &key : project.Keys())
        keys.insert(key, project.Value(key).toStringList().join(QLatin1Char(',')));
    return keys;
}

// The pixels of a 16-bit TIFF as bytes, empty when it cannot be read.
QByteArray TiffPixels(const QString &path)
{
    FIBITMAP *bitmap = FreeImage_Load(FIF_TIFF, QFile::encodeName(path).constData(), 0);
    if (!bitmap)
        return {};
    QByteArray pixels;
    const unsigned height = FreeImage_GetHeight(bitmap);
    const unsigned lineBytes = FreeImage_GetLine(bitmap);
    pixels.reserve(static_cast<qsizetype>(height) * lineBytes + 16);
    pixels += QByteArray::number(FreeImage_GetWidth(bitmap)) + 'x' + QByteArray::number(height) + ':';
    for (unsigned y = 0; y < height; ++y)
        pixels.append(reinterpret_cast<const char *>(FreeImage_GetScanLine(bitmap, static_cast<int>(y))),
                      static_cast<qsizetype>(lineBytes));
    FreeImage_Unload(bitmap);
    return pixels;
}

bool WritePhoto(const QString &path)
{
    FIBITMAP *photo = MakeMarkedBitmap(kPhotoWidth, kPhotoHeight);
    const bool written = photo && SaveFixture(photo, FIF_JPEG, path, JPEG_QUALITYSUPERB);
    if (photo)
        FreeImage_Unload(photo);
    return written;
}

// Runs then from the event loop, after what is pending there: a step is
// one event, as a user's action is.
void Next(OrvMainWindow &window, std::function<void()> then)
{
    QTimer::singleShot(0, &window, std::move(then));
}

// The user's own preset before the first start: an installed preset under
// another name and the user's category, as the copy button would leave it,
// and the same bytes as round 0's reference.
bool WriteUserPreset(const SFolder &folder)
{
    QFile installed(QStringLiteral(ACUTIX_KILLTRIAL_INSTALLATION_DIR "/settings/acutixpp_v3_010_natural_klare_details.ini"));
    if (!installed.open(QIODevice::ReadOnly))
        return false;
    QByteArray text;
    for (const QByteArray &line : installed.readAll().split('\n')) {
        if (line.startsWith("Category="))
            text += "Category=user\n";
        else if (line.startsWith("DisplayName="))
            text += "DisplayName=Mein Preset\n";
        else if (!line.isEmpty())
            text += line + '\n';
    }
    return QDir().mkpath(QFileInfo(folder.UserPreset()).absolutePath()) && QDir().mkpath(folder.Reference(0)) &&
           StagedFile::Save(folder.UserPreset(), text) && StagedFile::Save(folder.ReferencePreset(0), text);
}

// ---------------------------------------------------------------------------
// drive

class CDriver
{
public:
    CDriver(OrvMainWindow &window, const SFolder &folder, const SJournal &journal)
        : m_Window(window), m_Folder(folder), m_uSeed(journal.seed), m_iRound(journal.lastRound + 1),
          m_iProjectDone(journal.projectDone), m_iResultDone(journal.resultDone), m_iPresetDone(journal.presetDone)
    {
    }

    void Start() { Next(m_Window, [this] { Round(); }); }

private:
    [[noreturn]] void Fail(const QString &why)
    {
        Say(QStringLiteral("driver failed: ") + why);
        std::_Exit(2);
    }

    void Round()
    {
        if (++m_iRoundsRun > kMaxRounds) {
            QCoreApplication::exit(0);
            return;
        }
        // The rounds change the user's own preset: its tile is chosen first,
        // with a click on its picture, when the document shows another one.
        OrvPresetGroupBox *tile = UserPresetTile(m_Window, m_Folder.UserPreset());
        if (!tile)
            Fail(QStringLiteral("the dock does not show the user preset"));
        if (!tile->IsLabelHighlighted()) {
            QWidget *picture = tile->m_pPictureLabel;
            const QPoint centre(picture->width() / 2, picture->height() / 2);
            TestInput::SendMouse(picture, QEvent::MouseButtonPress, centre);
            TestInput::SendMouse(picture, QEvent::MouseButtonRelease, centre);
            if (!tile->IsLabelHighlighted())
                Fail(QStringLiteral("a click does not choose the user preset"));
            Next(m_Window, [this] { Round(); });
            --m_iRoundsRun;
            return;
        }
        OrvSlider *slider = TrialSlider(m_Window);
        if (!m_Window.m_pExposureSeries || !slider)
            Fail(QStringLiteral("no document or no slider"));
        const int before = slider->GetValueInt();
        if (!DragSlider(slider))
            Fail(QStringLiteral("the drag did not move the slider from %1").arg(before));
        // And one of the preset's own settings, which its tile then offers to save.
        OrvSlider *presetSlider = PresetSlider(m_Window);
        if (!presetSlider || !DragSlider(presetSlider))
            Fail(QStringLiteral("no setting of the preset could be changed"));
        Say(QStringLiteral("round %1 slider %2").arg(m_iRound).arg(slider->GetValueInt()));
        // What the click started in the event loop comes before the saves.
        Next(m_Window, [this] { SaveReference(); });
    }

    void SaveReference()
    {

        const QString reference = m_Folder.Reference(m_iRound);
        QDir(reference).removeRecursively();
        if (!QDir().mkpath(reference))
            Fail(QStringLiteral("no reference folder"));
        // The reference is the same document through the same writers, under
        // another name; the window's own project stays as it is.
        ProjectFile::SSaveRequest request;
        request.projectPath = m_Folder.ReferenceProject(m_iRound);
        request.postProcessing = m_Window.m_pPostProcessingAct && m_Window.m_pPostProcessingAct->isChecked();
        request.undoCopy = m_Window.m_bIsActualProjectUndo;
        request.saveTimeline = MP_UI_GetSaveTimeLineMode() != 0;
        request.undoLevel = m_Window.m_iUndoLevel;
        request.userFolder = m_Window.m_strUserPath;
        if (!ProjectFile::Save(request).Ok())
            Fail(QStringLiteral("reference project not saved"));
        if (!m_Window.saveResultImage(m_Folder.ReferenceResult(m_iRound), false))
            Fail(QStringLiteral("reference result not saved"));
        if (!StagedFile::Save(m_Folder.ReferenceSlider(m_iRound), QByteArray::number(TrialSlider(m_Window)->GetValueInt())))
            Fail(QStringLiteral("reference slider value not saved"));
        OrvPresetGroupBox *tile = UserPresetTile(m_Window, m_Folder.UserPreset());
        if (!tile || !CPostProcessing(*tile->m_pPostProcessing).ToSettings(m_Folder.ReferencePreset(m_iRound), false))
            Fail(QStringLiteral("reference preset not saved"));
        AppendToJournal(m_Folder.Journal(), "reference", m_iRound);
        // The disk may hold any round from the last one done on: older
        // references are of no more use.
        const int oldest = std::min({m_iProjectDone, m_iResultDone, m_iPresetDone});
        const QDir references(m_Folder.root + QStringLiteral("/ref"));
        for (const QString &name : references.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (name.toInt() < oldest)
                QDir(references.filePath(name)).removeRecursively();
        if (m_iRound == g_crashRound)
            Next(m_Window, [this] { Crash(); });
        else
            Next(m_Window, [this] { SaveProject(); });
    }

    // The change is not saved yet when an event handler fails: the crash
    // guard's recovery project is all that keeps it.
    void Crash()
    {
        AppendToJournal(m_Folder.Journal(), "crash", m_iRound);
        g_recoverySaving = true;
        if (g_pause.where == SPause::EWhere::RecoveryStaged)
            PauseBeforeTheRecoveryProjectIsComplete(m_Folder.Recovery());
        Say(QStringLiteral("crash %1").arg(m_iRound));
        throw std::runtime_error("an event handler of the kill trial failed");
    }

    void SaveProject()
    {
        if (m_Window.m_strProjectPath.isEmpty())
            m_Window.m_strProjectPath = m_Folder.Project();
        // A document whose change the window did not notice would not be
        // saved by the action: the trial would test nothing.
        if (!m_Window.m_pSaveProjectAct->isEnabled())
            Fail(QStringLiteral("\"Projekt speichern\" is not enabled after a change"));
        AppendToJournal(m_Folder.Journal(), "project-begin", m_iRound);
        g_realProjectSaveRound = m_iRound;
        m_Window.m_pSaveProjectAct->trigger();
        g_realProjectSaveRound = 0;
        if (m_Window.m_pSaveProjectAct->isEnabled())
            Fail(QStringLiteral("the project was not saved"));
        AppendToJournal(m_Folder.Journal(), "project-done", m_iRound);
        m_iProjectDone = m_iRound;
        Next(m_Window, [this] { SaveResult(); });
    }

    void SaveResult()
    {

        OrvMainWindow::SetResultSaveDialog([this](QWidget *, const QString &, const QString &, const QString &,
                                                  const QString &) { return m_Folder.Result(); });
        AppendToJournal(m_Folder.Journal(), "result-begin", m_iRound);
        g_realResultRound = m_iRound;
        // With the post-processing dock on the screen the save frames the
        // picture in the crop window first: the user takes it as it is.
        const TestModal::CShownWindows<CCropWindow> crop([](CCropWindow &window) {
            Say(QStringLiteral("crop window accepted"));
            window.findChild<QPushButton *>(QStringLiteral("accept"))->click();
        }, TestModal::eFirst);
        m_Window.m_pSaveResultImageAct->trigger();
        g_realResultRound = 0;
        if (!m_Window.m_strLastSaveError.isEmpty() || !QFileInfo(m_Folder.Result()).isFile())
            Fail(QStringLiteral("the result was not saved: ") + m_Window.m_strLastSaveError);
        AppendToJournal(m_Folder.Journal(), "result-done", m_iRound);
        m_iResultDone = m_iRound;
        Next(m_Window, [this] { SavePreset(); });
    }

    // The changed preset saved over its file with its tile's save button.
    void SavePreset()
    {
        OrvPresetGroupBox *tile = UserPresetTile(m_Window, m_Folder.UserPreset());
        if (!tile || !tile->m_pSaveButton || !tile->m_pSaveButton->isEnabled())
            Fail(QStringLiteral("the user preset's save button is not offered after a change (%1 %2 %3 %4 %5)").arg(tile != nullptr).arg(tile && tile->m_pSaveButton && tile->m_pSaveButton->isVisible()).arg(tile && tile->m_pSaveButton && tile->m_pSaveButton->isEnabled()).arg(tile && tile->m_bUserPreset).arg(tile && tile->isVisible()) + QStringLiteral(" sel %1 cur %2 nochange %3 changed %4").arg(m_Window.m_pPresetsDockWidget->GetSelectedPresetGroupBox() == tile).arg(m_Window.m_pCurrentPostProcessing == tile->m_pPostProcessing).arg(m_Window.m_pCurrentPostProcessing ? m_Window.m_pCurrentPostProcessing->m_bNoPresetChange : -1).arg(m_Window.m_pCurrentPostProcessing ? m_Window.m_pCurrentPostProcessing->m_bParametersChanged : -1));
        AppendToJournal(m_Folder.Journal(), "preset-begin", m_iRound);
        if (g_pause.where == SPause::EWhere::PresetStaged && g_pause.round == m_iRound) {
            // Paused once the staged file is complete, before it is put in place.
            const CStagedFileFault pause = CStagedFileFault::ChangeStaged(
                [round = m_iRound](const QString &) { PauseForTheKill(QStringLiteral("preset %1").arg(round)); },
                QFileInfo(m_Folder.UserPreset()).fileName());
            tile->m_pSaveButton->click();
        } else {
            tile->m_pSaveButton->click();
        }
        if (tile->m_pSaveButton->isEnabled())
            Fail(QStringLiteral("the preset was not saved"));
        AppendToJournal(m_Folder.Journal(), "preset-done", m_iRound);
        m_iPresetDone = m_iRound;
        Say(QStringLiteral("round %1 done").arg(m_iRound));
        ++m_iRound;
        Next(m_Window, [this] { Round(); });
    }

    OrvMainWindow &m_Window;
    SFolder m_Folder;
    unsigned m_uSeed;
    int m_iRound;
    int m_iProjectDone;
    int m_iResultDone;
    int m_iPresetDone;
    int m_iRoundsRun = 0;
};

// ---------------------------------------------------------------------------
// check

class CChecker
{
public:
    CChecker(OrvMainWindow &window, const SFolder &folder) : m_Window(window), m_Folder(folder) {}

    // Opens the project as the user does: "Projekt öffnen..." in the folder
    // the dialog opens in, choosing the project among the files it lists.
    // The dialog's folder is settled first, so that a first save killed in
    // its swap, before the project file had its name, shows its project.
    void Open()
    {
        m_Window.pathToFolderSettings(m_Folder.Project(), QStringLiteral("lastDialogPath"), true);
        OrvMainWindow::SetFileDialogChooser(
            [](QWidget *, OrvMainWindow::EFileDialogMode, const QString &, const QString &start, const QString &) {
                const QStringList listed =
                    QDir(start).entryList({QLatin1Char('*') + ProjectFile::ProjectEnding()}, QDir::Files);
                return listed.contains(QStringLiteral("Trip.acutixProject"))
                           ? QDir(start).filePath(QStringLiteral("Trip.acutixProject"))
                           : QString();
            });
        m_Window.m_pOpenProjectAct->trigger();
        OrvMainWindow::SetFileDialogChooser({});
    }

    // Empty when the disk holds a complete old or new state.
    QString Check()
    {
        const SJournal journal = SJournal::Read(m_Folder.Journal());
        QString projectState;
        if (const QString failed = CheckProject(journal, projectState); !failed.isEmpty())
            return failed;
        QString resultState;
        if (const QString failed = CheckResult(journal, resultState); !failed.isEmpty())
            return failed;
        QString presetState;
        if (const QString failed = CheckPreset(journal, presetState); !failed.isEmpty())
            return failed;
        m_strSummary = QStringLiteral("project %1 result %2 preset %3").arg(projectState, resultState, presetState);
        // What was found is what the next kill can fall back to, also where
        // the killed save had completed without its journal line.
        if (projectState != QLatin1String("none"))
            AppendToJournal(m_Folder.Journal(), "project-done", projectState.toInt());
        if (resultState != QLatin1String("none"))
            AppendToJournal(m_Folder.Journal(), "result-done", resultState.toInt());
        AppendToJournal(m_Folder.Journal(), "preset-done", presetState.toInt());
        return {};
    }
    QString Summary() const { return m_strSummary; }

private:
    // The rounds the disk may hold: the last one done ("old") and, when the
    // next had begun, that one ("new"). 0 stands for nothing saved yet.
    static std::vector<int> Candidates(int done, int begun)
    {
        std::vector<int> rounds{done};
        if (begun > done)
            rounds.push_back(begun);
        return rounds;
    }

    QString Leftovers() const
    {
        const QString project = m_Folder.Project();
        const QString data = ProjectFile::DataFolder(project);
        for (const QString &left : {project + QStringLiteral(".saving"), data + QStringLiteral(".saving"),
                                    data + QStringLiteral(".old")})
            if (QFileInfo::exists(left))
                return QStringLiteral("left over after opening: ") + left;
        // A kill leaves the staging of the write it stopped; the next write
        // of the same file takes it away, so beside the photo there is at
        // most the last kill's, and the start cleared the per-user folder.
        // One write's staging shares its random part (a scratch file and its
        // lock); a target with the staging of two writes has kept one.
        static const QRegularExpression staging(
            QStringLiteral("^\\.?(.+)\\.([A-Za-z0-9]{6})(?:\\.part|\\.scratch|\\.scratch\\.lock)$"));
        const auto stagingOf = [](const QString &folder) {
            QMap<QString, QStringList> byTarget;
            for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
                if (const QRegularExpressionMatch match = staging.match(name); match.hasMatch())
                    if (!byTarget[match.captured(1)].contains(match.captured(2)))
                        byTarget[match.captured(1)] << match.captured(2);
            return byTarget;
        };
        const QString user = m_Folder.Home() + QStringLiteral("/Acutix Pro");
        const QMap<QString, QStringList> userStaging = stagingOf(user);
        if (!userStaging.isEmpty())
            return QStringLiteral("left over in the per-user folder after the start: ") + userStaging.firstKey();
        for (const QString &folder : {m_Folder.root, data}) {
            const QMap<QString, QStringList> byTarget = stagingOf(folder);
            for (auto it = byTarget.cbegin(); it != byTarget.cend(); ++it)
                if (it.value().size() > 1)
                    return QStringLiteral("staging of %1 piles up: writes ").arg(it.key()) +
                           it.value().join(QLatin1Char(' '));
        }
        return {};
    }

    QString CheckProject(const SJournal &journal, QString &state)
    {
        const std::vector<int> rounds = Candidates(journal.projectDone, journal.projectBegun);
        const QString project = m_Folder.Project();
        if (const QString left = Leftovers(); !left.isEmpty())
            return left;

        if (!QFileInfo::exists(project)) {
            if (rounds.front() != 0)
                return QStringLiteral("project %1 was saved but is gone").arg(rounds.front());
            if (QFileInfo::exists(ProjectFile::DataFolder(project)))
                return QStringLiteral("a data folder without its project");
            state = QStringLiteral("none");
            return {};
        }
        if (!m_Window.m_pExposureSeries)
            return QStringLiteral("the project does not open");

        const QMap<QString, QString> keys = ProjectKeys(project);
        int round = -1;
        for (int candidate : rounds)
            if (candidate > 0 && ProjectKeys(m_Folder.ReferenceProject(candidate)) == keys)
                round = candidate;
        if (round < 0) {
            QString rounds_;
            for (int candidate : rounds)
                rounds_ += QLatin1Char(' ') + QString::number(candidate);
            return QStringLiteral("the project's keys are those of neither round:") + rounds_;
        }
        const int wanted = ReferenceSliderValue(m_Folder.ReferenceSlider(round));
        if (TrialSlider(m_Window)->GetValueInt() != wanted)
            return QStringLiteral("the opened project does not show the slider at %1 of round %2").arg(wanted).arg(round);
        // What the opened project renders is what the complete round rendered.
        QFile::remove(m_Folder.Rendered());
        if (!m_Window.saveResultImage(m_Folder.Rendered(), false))
            return QStringLiteral("the opened project renders nothing");
        const QByteArray rendered = TiffPixels(m_Folder.Rendered());
        if (rendered.isEmpty() || rendered != TiffPixels(m_Folder.ReferenceResult(round)))
            return QStringLiteral("the opened project renders other pixels than round %1").arg(round);
        state = QString::number(round);
        return {};
    }

    QString CheckResult(const SJournal &journal, QString &state) const
    {
        const std::vector<int> rounds = Candidates(journal.resultDone, journal.resultBegun);
        const QString result = m_Folder.Result();
        if (!QFileInfo::exists(result)) {
            if (rounds.front() != 0)
                return QStringLiteral("result %1 was saved but is gone").arg(rounds.front());
            state = QStringLiteral("none");
            return {};
        }
        const QByteArray bytes = ReadBytes(result);
        for (int candidate : rounds) {
            if (candidate > 0 && bytes == ReadBytes(m_Folder.ReferenceResult(candidate))) {
                state = QString::number(candidate);
                return {};
            }
        }
        return QStringLiteral("the result file is neither round's (%1 bytes)").arg(bytes.size());
    }

    // The user preset's file is the complete old or new round's (round 0:
    // as it was before the first), byte for byte, and the dock read it.
    QString CheckPreset(const SJournal &journal, QString &state) const
    {
        const std::vector<int> rounds = Candidates(journal.presetDone, journal.presetBegun);
        const QString preset = m_Folder.UserPreset();
        if (!QFileInfo(preset).isFile())
            return QStringLiteral("the user preset is gone");
        OrvPresetGroupBox *tile = UserPresetTile(m_Window, preset);
        if (!tile || tile->m_bLoadFailed)
            return QStringLiteral("the dock does not read the user preset");
        const QByteArray bytes = ReadBytes(preset);
        for (int candidate : rounds) {
            if (bytes == ReadBytes(m_Folder.ReferencePreset(candidate))) {
                state = QString::number(candidate);
                return {};
            }
        }
        return QStringLiteral("the user preset is neither round's (%1 bytes)").arg(bytes.size());
    }

    OrvMainWindow &m_Window;
    SFolder m_Folder;
    QString m_strSummary;
};

// ---------------------------------------------------------------------------
// recover

// The start after a crash: was the recovery project offered, and does the
// document "Ja" loaded show the round that crashed (or, when the crash
// guard's save was killed before it was complete, the earlier recovery)?
class CRecoveryChecker
{
public:
    CRecoveryChecker(OrvMainWindow &window, const SFolder &folder) : m_Window(window), m_Folder(folder) {}

    // "ok ROUND", "none" (nothing offered) or "failed: why".
    QString Check(bool asked) const
    {
        const QString recovery = m_Folder.Recovery();
        const QString data = OrvMainWindow::RecoveryDataFolder(m_Window.m_strUserPath);
        for (const QString &left : {recovery + QStringLiteral(".saving"), data + QStringLiteral(".saving"),
                                    data + QStringLiteral(".old")})
            if (QFileInfo::exists(left))
                return QStringLiteral("failed: left over after the start: ") + left;
        if (!asked)
            return QFileInfo::exists(recovery) ? QStringLiteral("failed: a recovery project was not offered")
                                               : QStringLiteral("none");
        const SJournal journal = SJournal::Read(m_Folder.Journal());
        std::vector<int> rounds;
        if (journal.recoveryDone > 0)
            rounds.push_back(journal.recoveryDone);
        if (journal.crash > journal.recoveryDone)
            rounds.push_back(journal.crash);
        // The recovered document's project stays until it is saved.
        const QMap<QString, QString> keys = ProjectKeys(recovery);
        int round = -1;
        for (int candidate : rounds)
            if (!keys.isEmpty() && ProjectKeys(m_Folder.ReferenceProject(candidate)) == keys)
                round = candidate;
        if (round < 0)
            return QStringLiteral("failed: the recovery project is that of no crashed round");
        if (!m_Window.m_pExposureSeries)
            return QStringLiteral("failed: \"Ja\" loaded no document");
        const int wanted = ReferenceSliderValue(m_Folder.ReferenceSlider(round));
        if (TrialSlider(m_Window)->GetValueInt() != wanted)
            return QStringLiteral("failed: the recovered document does not show the slider at %1 of round %2")
                .arg(wanted)
                .arg(round);
        QFile::remove(m_Folder.Rendered());
        if (!m_Window.saveResultImage(m_Folder.Rendered(), false))
            return QStringLiteral("failed: the recovered document renders nothing");
        const QByteArray rendered = TiffPixels(m_Folder.Rendered());
        if (rendered.isEmpty() || rendered != TiffPixels(m_Folder.ReferenceResult(round)))
            return QStringLiteral("failed: the recovered document renders other pixels than round %1").arg(round);
        AppendToJournal(m_Folder.Journal(), "recovery-done", round);
        return QStringLiteral("ok %1").arg(round);
    }

private:
    OrvMainWindow &m_Window;
    SFolder m_Folder;
};

// ---------------------------------------------------------------------------

int Usage()
{
    std::fputs("usage: acutix-killtrial FOLDER drive SEED [project:ROUND:STEP | result:ROUND | preset:ROUND]\n"
               "                                          [crash:ROUND\n"
               "                                          [recovery:staged | recovery:STEP]]\n"
               "       acutix-killtrial FOLDER check\n"
               "       acutix-killtrial FOLDER recover [close]\n",
               stderr);
    return 64;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return Usage();
    const SFolder folder{QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath()};
    const QString mode = QString::fromLocal8Bit(argv[2]);
    const bool drive = mode == QLatin1String("drive");
    const bool recover = mode == QLatin1String("recover");
    if (!drive && !recover && mode != QLatin1String("check"))
        return Usage();
    if (drive && argc < 4)
        return Usage();
    for (int i = 4; drive && i < argc; ++i)
        if (!ParseOption(QString::fromLocal8Bit(argv[i]), g_pause))
            return Usage();
    const bool closeAfterRecovery = recover && argc > 3 && QByteArray(argv[3]) == "close";
    g_markerChannel = ::dup(STDOUT_FILENO);
    if (g_markerChannel < 0)
        return 2;

    if (!QDir().mkpath(folder.Home()) || !QDir().mkpath(folder.Bin()))
        return 2;
    UseOwnHome(folder.Home());

    SJournal journal = SJournal::Read(folder.Journal());
    if (drive) {
        const unsigned seed = static_cast<unsigned>(QByteArray(argv[3]).toULong());
        if (journal.lastRound == 0 && journal.seed == 0) {
            AppendToJournal(folder.Journal(), "seed", static_cast<int>(seed));
            journal.seed = seed;
        }
    }
    if (!QFileInfo(folder.Photo()).isFile() && !WritePhoto(folder.Photo()))
        return 2;
    // Before the first round only: later the preset is the rounds' own.
    if (journal.lastRound == 0 && !QFileInfo(folder.UserPreset()).isFile() && !WriteUserPreset(folder))
        return 2;
    g_resultPath = folder.Result();

    // The driver opens the project through the start, as a double-click
    // does; the check opens it itself, so that it also sees a project whose
    // first save was interrupted before the file appeared.
    // A recovery project is offered only to a start with nothing to open.
    QString open;
    if (drive && !QFileInfo::exists(folder.Recovery()))
        open = QFileInfo(folder.Project()).isFile() ? folder.Project() : folder.Photo();
    CProgramArguments arguments(argv[0], open.isEmpty() ? QStringList() : QStringList{open});

    // As the test executables do: the build tree is the installation, but
    // the executable does not lie in its program folder.
    OrvPresetsDockWidget::SetSystemPresetFolder(QStringLiteral(ACUTIX_KILLTRIAL_INSTALLATION_DIR "/settings/"));
    OrvMainWindow::SetSaveResultQuestion([](const QString &) { return true; });
    // The user takes the recovered work ("Ja") whenever it is offered.
    static bool asked = false;
    OrvMainWindow::SetRecoveryQuestion([] {
        asked = true;
        Say(QStringLiteral("asked for the recovery project"));
        return true;
    });
    // The crash box, which would wait for its button.
    OrvApplication::SetErrorBoxPresenter([&folder](const QString &text) {
        const bool saved = text.contains(QCoreApplication::translate(
            "OrvApplication", "Eine Projektdatei wurde gespeichert - dieses Projekt wird mit dem nächsten "
                              "regulären Programmstart automatisch geladen."));
        if (saved)
            AppendToJournal(folder.Journal(), "recovery-done", g_crashRound);
        Say(saved ? QStringLiteral("crash box: saved") : QStringLiteral("crash box: not saved"));
    });
    SStartupEnvironment environment;
    environment.strExecutableFolder = folder.Bin();
    environment.strInstallationFolder = QStringLiteral(ACUTIX_KILLTRIAL_INSTALLATION_DIR);
    environment.openUrl = [](const QUrl &) {};

    // The buffers are coded without loss (the engine's start switches the
    // lossy coding on; the window's construction opens the first document):
    // only then does a project opened again give back exactly the pixels it
    // was saved with, and "the same picture" can be checked to the bit.
    environment.stepRecorder = [](const QString &step) {
        if (step == QLatin1String("OrvMainWindow"))
            MP_UI_SetBufferCompressionMode(0);
    };

    int status = 0;
    if (drive) {
        InstallPauses();
        environment.eventLoop = [&](OrvMainWindow &window) {
            CDriver driver(window, folder, journal);
            Say(QStringLiteral("ready"));
            driver.Start();
            return QApplication::exec();
        };
    } else if (recover) {
        environment.eventLoop = [&](OrvMainWindow &window) {
            CRecoveryChecker checker(window, folder);
            Next(window, [&] {
                const QString verdict = checker.Check(asked);
                Say(QStringLiteral("recover ") + verdict);
                status = verdict.startsWith(QLatin1String("failed")) ? 1 : 0;
                // Without "close" the start waits to be killed with the
                // recovered document open, as a user's program may be.
                if (closeAfterRecovery || !asked || status != 0)
                    QCoreApplication::exit(status);
                else
                    QTimer::singleShot(kPauseLimit, &window, [] { QCoreApplication::exit(3); });
            });
            return QApplication::exec();
        };
    } else {
        environment.eventLoop = [&](OrvMainWindow &window) {
            CChecker checker(window, folder);
            Next(window, [&] {
                checker.Open();
                Next(window, [&] {
                    const QString failed = checker.Check();
                    if (failed.isEmpty())
                        Say(QStringLiteral("check ok ") + checker.Summary());
                    else
                        Say(QStringLiteral("check failed: ") + failed);
                    status = failed.isEmpty() ? 0 : 1;
                    QCoreApplication::exit(status);
                });
            });
            return QApplication::exec();
        };
    }
    // The application object comes first, as in main() of the program, so
    // that the error reporter also watches the progress windows of the start.
    OrvApplication application(arguments.Count(), arguments.Vector(), StartupInfo::ApplicationId());
    // The user's part when a progress window stops at an error: its log is
    // reported and the continue button pressed.
    CContinuePresser errors([](const QString &log) {
        Say(QStringLiteral("progress error: ") + QString(log).replace(QLatin1Char('\n'), QLatin1String(" | ")));
    });
    const int exitCode = RunAcutix(arguments.Count(), arguments.Vector(), environment);
    return drive ? exitCode : status;
}
