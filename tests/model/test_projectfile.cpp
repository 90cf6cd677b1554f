// The project file and its data folder: names, saving as one transaction,
// settling an interrupted swap, opening, undo folders, and folder trees from
// elsewhere that hold symbolic links.

#include "engine/core/MP_calc_settings.h"
#include "engine/core/inifile.h"
#include "engine/core/stagedfile.h"
#include "model/exposureseries.h"
#include "model/project/project.h"
#include "model/project/projectfile.h"
#include "tests/model/imagefixtures.h"
#include "tests/model/modeltestsupport.h"
#include "tests/model/seriesfixtures.h"
#include "tests/support/pipeunblocker.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMap>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace
{
using namespace ProjectFile;

// Every entry below folder (links as their target text) and its bytes: what
// a user would find there.
QMap<QString, QByteArray> Snapshot(const QString &folder)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString name = QDir(folder).relativeFilePath(info.filePath());
        if (info.isSymLink())
            entries.insert(name, "link:" + info.symLinkTarget().toUtf8());
        else if (info.isDir())
            entries.insert(name, "folder");
        else
            entries.insert(name, ReadBytes(info.filePath()));
    }
    return entries;
}

// A participant with one key and one side file; it can fail after writing
// its side file, as a participant does when the disk fills midway.
class CSideFileParticipant : public IProject
{
public:
    QByteArray m_content = "first";
    bool m_bFail = false;
    QByteArray m_loaded;

    bool SaveProject(CIniFile &project, const QString &folder) const override
    {
        project.SetValue(QStringLiteral("PresetsDock/Selected"), QString::fromLatin1(m_content));
        if (!StagedFile::Save(folder + QStringLiteral("/side.dat"), m_content))
            return false;
        return !m_bFail;
    }
    void LoadProject(const CIniFile &project, const QString &folder) override
    {
        m_loaded = ReadBytes(folder + QStringLiteral("/side.dat"));
        m_key = project.Value(QStringLiteral("PresetsDock/Selected")).toString();
    }
    QString m_key;
};

class CSwapHookScope
{
public:
    explicit CSwapHookScope(SwapStepHook hook) { SetSwapStepHook(std::move(hook)); }
    ~CSwapHookScope() { SetSwapStepHook(nullptr); }
};

struct SFolder
{
    QTemporaryDir dir;
    QString project() const { return dir.filePath(QStringLiteral("Trip.acutixProject")); }
    QString data() const { return dir.filePath(QStringLiteral("Trip.acutixdata")); }
    QString user() const { return dir.filePath(QStringLiteral("user")); }
    SSaveRequest Request() const
    {
        SSaveRequest request;
        request.projectPath = project();
        request.userFolder = user() + QLatin1Char('/');
        return request;
    }
};

// A series (a participant while it lives) with one 96 x 64 picture.
std::unique_ptr<CExposureSeries> OneExposureSeries()
{
    auto series = std::make_unique<CExposureSeries>(true);
    CExposure *e = seriesfixtures::MakeExposure(96, 64, seriesfixtures::Shifted(3, 1), QStringLiteral("a.tif"));
    EXPECT_NE(e, nullptr);
    if (!e)
        return series;
    e->m_sFilePath = QStringLiteral("/nowhere/a.tif");
    e->m_bMaster = true;
    series->m_vecExposures.append(e);
    series->m_pMaster = e;
    series->m_iWidth = 96;
    series->m_iHeight = 64;
    series->m_iPreviewWidth = e->m_iPreviewWidth;
    series->m_iPreviewHeight = e->m_iPreviewHeight;
    return series;
}

// Nothing of the transaction is left beside the project.
void ExpectNoLeftovers(const SFolder &folder)
{
    const QStringList names = QDir(folder.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &name : names)
        EXPECT_TRUE(name == QLatin1String("Trip.acutixProject") || name == QLatin1String("Trip.acutixdata") ||
                    name == QLatin1String("user") || name == QLatin1String("outside"))
            << name.toStdString();
}
} // namespace

TEST(ProjectFileNames, DataFolderAndEnding)
{
    const struct
    {
        const char *project;
        const char *data;
    } cases[] = {
        {"/p/a.b.acutixProject", "/p/a.b.acutixdata"},
        {"/p/Trip.acutixProject", "/p/Trip.acutixdata"},
        {"/p/proj", "/p/proj.acutixdata"},
        {"/p.d/proj", "/p.d/proj.acutixdata"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DataFolder(QString::fromLatin1(c.project)), QString::fromLatin1(c.data)) << c.project;
    EXPECT_EQ(WithProjectEnding(QStringLiteral("/p/Trip")), QStringLiteral("/p/Trip.acutixProject"));
    EXPECT_EQ(WithProjectEnding(QStringLiteral("/p/Trip.acutixProject")), QStringLiteral("/p/Trip.acutixProject"));
    EXPECT_EQ(WithProjectEnding(QStringLiteral("/p/Trip.ACUTIXPROJECT")),
              QStringLiteral("/p/Trip.ACUTIXPROJECT.acutixProject"));
}

// A series with its picture, and a dock's state, saved and opened again.
TEST(ProjectFileSave, SeriesAndDockStateComeBack)
{
    // The buffer coding is lossy; the raw form must come back exactly.
    const int compression = MP_UI_GetBufferCompressionMode();
    MP_UI_SetBufferCompressionMode(0);
    SFolder folder;
    CSideFileParticipant dock;
    const std::vector<uint16_t> picture = [&] {
        auto series = OneExposureSeries();
        const CExposure *e = series->m_pMaster;
        SSaveRequest request = folder.Request();
        request.postProcessing = true;
        EXPECT_TRUE(Save(request).Ok());
        return seriesfixtures::Copy(e->m_pusBuffer, 96, 64);
    }();
    ExpectNoLeftovers(folder);

    CIniFile project;
    SProjectInfo info;
    ASSERT_EQ(Read(folder.project(), project, info), EOpenResult::Opened);
    EXPECT_EQ(project.Value(QStringLiteral("Version")).toInt(), 300);
    EXPECT_EQ(project.Value(QStringLiteral("SaveMode")).toInt(), 8);
    EXPECT_EQ(info.saveMode, 8);
    EXPECT_TRUE(info.postProcessing);
    EXPECT_FALSE(info.undoCopy);
    EXPECT_FALSE(info.hasTimeline);

    auto series = std::make_unique<CExposureSeries>(true);
    IProject::Load(project, DataFolder(folder.project()));
    ASSERT_EQ(series->m_vecExposures.size(), 1);
    EXPECT_TRUE(seriesfixtures::Equal(series->m_vecExposures.first()->m_pusBuffer, picture));
    EXPECT_EQ(dock.m_key, QStringLiteral("first"));
    EXPECT_EQ(dock.m_loaded, QByteArray("first"));
    MP_UI_SetBufferCompressionMode(compression);
}

// A failing participant, a full disk, or a failing undo copy: the project on
// disk stays byte for byte what it was, and nothing staged is left.
TEST(ProjectFileSave, FailureLeavesTheOldProjectByteIdentical)
{
    enum Fault { ParticipantFails, DiskFull, DiskFullForProjectFile };
    for (const Fault fault : {ParticipantFails, DiskFull, DiskFullForProjectFile}) {
        SFolder folder;
        CSideFileParticipant dock;
        ASSERT_TRUE(WriteBytesMakingFolder(folder.data() + QStringLiteral("/notes/other.txt"), "kept"));
        ASSERT_TRUE(Save(folder.Request()).Ok());
        const QByteArray oldProject = ReadBytes(folder.project());
        const auto oldData = Snapshot(folder.data());
        ASSERT_TRUE(oldData.contains(QStringLiteral("notes/other.txt")));

        dock.m_content = "second";
        SSaveOutcome outcome;
        if (fault == ParticipantFails) {
            dock.m_bFail = true;
            outcome = Save(folder.Request());
            EXPECT_EQ(outcome.result, ESaveResult::ParticipantError);
        } else if (fault == DiskFull) {
            const auto full = CStagedFileFault::DiskFull(0);
            outcome = Save(folder.Request());
            EXPECT_EQ(outcome.result, ESaveResult::ParticipantError);
        } else {
            const auto full = CStagedFileFault::DiskFull(0, QStringLiteral(".saving"));
            outcome = Save(folder.Request());
            EXPECT_EQ(outcome.result, ESaveResult::ProjectFileError);
        }
        EXPECT_FALSE(outcome.Ok());
        EXPECT_EQ(ReadBytes(folder.project()), oldProject) << fault;
        EXPECT_EQ(Snapshot(folder.data()), oldData) << fault;
        ExpectNoLeftovers(folder);
    }
}

// Stopped before each step of the swap, as a kill would stop it: the next
// open finds the complete new project (the new project file was complete
// before the swap began), and nothing of the transaction is left.
TEST(ProjectFileSave, InterruptedSwapIsFinishedAtTheNextOpen)
{
    for (int step = 1; step <= 4; ++step) {
        SFolder folder;
        CSideFileParticipant dock;
        ASSERT_TRUE(Save(folder.Request()).Ok());
        dock.m_content = "second";
        {
            CSwapHookScope stop([step](int at) { return at != step; });
            EXPECT_EQ(Save(folder.Request()).result, ESaveResult::Interrupted);
        }
        CIniFile project;
        SProjectInfo info;
        ASSERT_EQ(Read(folder.project(), project, info), EOpenResult::Opened) << step;
        IProject::Load(project, DataFolder(folder.project()));
        EXPECT_EQ(dock.m_key, QStringLiteral("second")) << step;
        EXPECT_EQ(dock.m_loaded, QByteArray("second")) << step;
        ExpectNoLeftovers(folder);
    }
}

// Staging left without a complete new project file (killed while the
// participants wrote): rolled back, the old project opens unchanged.
TEST(ProjectFileSave, IncompleteStagingIsRolledBack)
{
    SFolder folder;
    CSideFileParticipant dock;
    ASSERT_TRUE(Save(folder.Request()).Ok());
    const QByteArray oldProject = ReadBytes(folder.project());
    const auto oldData = Snapshot(folder.data());
    dock.m_content = "half";
    {
        CSwapHookScope stop([](int at) { return at != 0; });
        EXPECT_EQ(Save(folder.Request()).result, ESaveResult::Interrupted);
    }
    ASSERT_TRUE(QFileInfo(folder.data() + QStringLiteral(".saving/side.dat")).isFile());

    // Also the case where the old data folder was already moved aside and
    // the new project file is lost.
    SFolder moved;
    CSideFileParticipant movedDock;
    ASSERT_TRUE(Save(moved.Request()).Ok());
    const auto movedData = Snapshot(moved.data());
    movedDock.m_content = "half";
    {
        CSwapHookScope stop([](int at) { return at != 2; });
        EXPECT_EQ(Save(moved.Request()).result, ESaveResult::Interrupted);
    }
    ASSERT_TRUE(QFileInfo(moved.data() + QStringLiteral(".old")).isDir());
    ASSERT_TRUE(QFile::remove(moved.project() + QStringLiteral(".saving")));

    for (const SFolder *f : {&folder, &moved}) {
        CIniFile project;
        SProjectInfo info;
        EXPECT_EQ(Read(f->project(), project, info), EOpenResult::Opened);
        ExpectNoLeftovers(*f);
    }
    EXPECT_EQ(ReadBytes(folder.project()), oldProject);
    EXPECT_EQ(Snapshot(folder.data()), oldData);
    EXPECT_EQ(Snapshot(moved.data()), movedData);
}

TEST(ProjectFileOpen, VersionSaveModeAndMissingFiles)
{
    SFolder folder;
    CIniFile project;
    SProjectInfo info;
    EXPECT_EQ(Read(folder.project(), project, info), EOpenResult::Incomplete);

    ASSERT_TRUE(WriteBytesMakingFolder(folder.project(), "[General]\nVersion=301\nSaveMode=8\n"));
    EXPECT_EQ(Read(folder.project(), project, info), EOpenResult::Incomplete); // no data folder
    ASSERT_TRUE(QDir().mkpath(folder.data()));
    EXPECT_EQ(Read(folder.project(), project, info), EOpenResult::Incompatible);

    ASSERT_TRUE(WriteBytesMakingFolder(folder.project(), "[General]\nPostProcessing=true\n"));
    EXPECT_EQ(Read(folder.project(), project, info), EOpenResult::Opened);
    EXPECT_EQ(info.saveMode, 3);
    EXPECT_TRUE(info.postProcessing);

    // The next save writes the current version and mode again, and drops a
    // key nobody writes any more.
    ASSERT_TRUE(WriteBytesMakingFolder(folder.project(), "[General]\nVersion=200\nOld=1\n"));
    ASSERT_TRUE(Save(folder.Request()).Ok());
    CIniFile saved;
    ASSERT_TRUE(saved.Read(folder.project()));
    EXPECT_EQ(saved.Value(QStringLiteral("Version")).toInt(), 300);
    EXPECT_EQ(saved.Value(QStringLiteral("SaveMode")).toInt(), 8);
    EXPECT_EQ(saved.Value(QStringLiteral("IsActualProjectUndo")).toString(), QStringLiteral("false"));
    EXPECT_FALSE(saved.Contains(QStringLiteral("Old")));

    SSaveRequest undo = folder.Request();
    undo.undoCopy = true;
    ASSERT_TRUE(Save(undo).Ok());
    ASSERT_TRUE(saved.Read(folder.project()));
    EXPECT_EQ(saved.Value(QStringLiteral("IsActualProjectUndo")).toString(), QStringLiteral("true"));
}

// Undo level 2 with stale temp3 and temp4 in the data folder; opening
// copies the points back and bounds a level the folders do not back.
TEST(ProjectFileTimeline, SavedCopiesStaleOnesRemovedAndRestored)
{
    SFolder folder;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(WriteBytesMakingFolder(UndoFolder(folder.user(), i) + QStringLiteral("/undo.dat"), QByteArray::number(i)));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(WriteBytesMakingFolder(UndoFolder(folder.data(), i) + QStringLiteral("/undo.dat"), "old"));
    ASSERT_TRUE(WriteBytesMakingFolder(UndoFolder(folder.data(), 6) + QStringLiteral("/undo.dat"), "after a gap"));

    SSaveRequest request = folder.Request();
    request.saveTimeline = true;
    request.undoLevel = 2;
    ASSERT_TRUE(Save(request).Ok());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ReadBytes(UndoFolder(folder.data(), i) + QStringLiteral("/undo.dat")), QByteArray::number(i));
    EXPECT_FALSE(QFileInfo::exists(UndoFolder(folder.data(), 3)));
    EXPECT_FALSE(QFileInfo::exists(UndoFolder(folder.data(), 4)));
    EXPECT_TRUE(QFileInfo::exists(UndoFolder(folder.data(), 6)));
    EXPECT_EQ(TimelineLevel(folder.data()), 2);

    CIniFile project;
    SProjectInfo info;
    ASSERT_EQ(Read(folder.project(), project, info), EOpenResult::Opened);
    EXPECT_TRUE(info.hasTimeline);
    EXPECT_EQ(info.undoLevel, 2);

    ASSERT_TRUE(QDir(folder.user()).removeRecursively());
    ASSERT_TRUE(WriteBytesMakingFolder(UndoFolder(folder.user(), 1) + QStringLiteral("/undo.dat"), "replaced"));
    EXPECT_EQ(RestoreUndoFolders(folder.data(), folder.user(), info.undoLevel), 2);

    // A copy that fails (a link where temp1 was) ends the restore there: the
    // points restored stay numbered without a gap.
    const QString saved = folder.dir.filePath(QStringLiteral("temp1.saved"));
    ASSERT_TRUE(QDir().rename(UndoFolder(folder.data(), 1), saved));
    ASSERT_TRUE(QFile::link(saved, UndoFolder(folder.data(), 1)));
    std::vector<int> reported;
    EXPECT_EQ(RestoreUndoFolders(folder.data(), folder.user(), 2, [&reported](int i) { reported.push_back(i); }), 0);
    EXPECT_EQ(reported, std::vector<int>{0});
    ASSERT_TRUE(QFile::remove(UndoFolder(folder.data(), 1)));
    ASSERT_TRUE(QDir().rename(saved, UndoFolder(folder.data(), 1)));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ReadBytes(UndoFolder(folder.user(), i) + QStringLiteral("/undo.dat")), QByteArray::number(i));

    // A level the folders do not back is bounded; -1 removes every copy.
    CIniFile timeline;
    timeline.SetValue(QStringLiteral("undolevel"), 2000000000);
    ASSERT_TRUE(timeline.Write(folder.data() + QStringLiteral("/timeline.ini")));
    EXPECT_EQ(TimelineLevel(folder.data()), 2);
    request.undoLevel = -1;
    ASSERT_TRUE(Save(request).Ok());
    EXPECT_FALSE(QFileInfo::exists(UndoFolder(folder.data(), 0)));
    EXPECT_EQ(TimelineLevel(folder.data()), -1);
}

// A data folder from elsewhere whose temp3 is a link to a folder of the
// user's: neither followed when copying nor emptied when the stale copy goes.
TEST(ProjectFileLinks, LinkedFolderIsNeitherFollowedNorDeletedThrough)
{
    SFolder folder;
    const QString outside = folder.dir.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(WriteBytesMakingFolder(outside + QStringLiteral("/photo.jpg"), "precious"));
    ASSERT_TRUE(QDir().mkpath(folder.data()));
    ASSERT_TRUE(QFile::link(outside, UndoFolder(folder.data(), 3)));
    ASSERT_TRUE(QFile::link(outside, folder.data() + QStringLiteral("/pictures")));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(WriteBytesMakingFolder(UndoFolder(folder.data(), i) + QStringLiteral("/undo.dat"), "x"));

    SSaveRequest request = folder.Request();
    request.saveTimeline = true;
    request.undoLevel = 2;
    ASSERT_TRUE(Save(request).Ok());
    EXPECT_EQ(ReadBytes(outside + QStringLiteral("/photo.jpg")), QByteArray("precious"));
    EXPECT_FALSE(QFileInfo(UndoFolder(folder.data(), 3)).isSymLink());
    // The seeding does not copy through the other link either.
    EXPECT_FALSE(QFileInfo::exists(folder.data() + QStringLiteral("/pictures/photo.jpg")));

    // Direct calls: a link is removed itself, and nothing outside the roots.
    const QString link = folder.dir.filePath(QStringLiteral("user/link"));
    ASSERT_TRUE(QDir().mkpath(folder.user()));
    ASSERT_TRUE(QFile::link(outside, link));
    EXPECT_FALSE(RemoveDir(outside, {folder.user()}));
    EXPECT_TRUE(RemoveDir(link, {folder.user()}));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadBytes(outside + QStringLiteral("/photo.jpg")), QByteArray("precious"));
    EXPECT_FALSE(CopyDir(link, folder.dir.filePath(QStringLiteral("copy")), true));
    ASSERT_TRUE(QFile::link(outside, link));
    EXPECT_FALSE(ReplaceDir(link, UndoFolder(folder.user(), 0), {folder.user()}));
    EXPECT_TRUE(RemoveDir(folder.dir.filePath(QStringLiteral("missing")), {folder.user()}));
}

// Entries a user named like the save's staging (a folder "Trip.acutixdata.old"
// of old photos, a file "Trip.acutixProject.saving") are not the program's:
// opening leaves them as they are, and a save that would need their names
// fails without touching them or the project.
TEST(ProjectFileStaging, EntriesOfTheUserWithStagingNamesAreLeftAlone)
{
    const struct
    {
        const char *name;
        bool folder;
    } cases[] = {
        {"Trip.acutixdata.old", true},
        {"Trip.acutixdata.saving", true},
        {"Trip.acutixProject.saving", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SFolder folder;
        CSideFileParticipant dock;
        ASSERT_TRUE(Save(folder.Request()).Ok());
        const QByteArray oldProject = ReadBytes(folder.project());
        const auto oldData = Snapshot(folder.data());
        const QString mine = folder.dir.filePath(QString::fromLatin1(c.name));
        if (c.folder)
            ASSERT_TRUE(WriteBytesMakingFolder(mine + QStringLiteral("/holiday.jpg"), "my photo"));
        else
            ASSERT_TRUE(WriteBytesMakingFolder(mine, "[General]\nVersion=300\nmy=notes\n"));
        const auto mineBefore = c.folder ? Snapshot(mine) : QMap<QString, QByteArray>{{QString(), ReadBytes(mine)}};

        CIniFile project;
        SProjectInfo info;
        EXPECT_EQ(Read(folder.project(), project, info), EOpenResult::Opened);
        EXPECT_EQ(RecoverInterruptedSave(folder.project()), true);
        dock.m_content = "second";
        EXPECT_FALSE(Save(folder.Request()).Ok());
        EXPECT_EQ(ReadBytes(folder.project()), oldProject);
        EXPECT_EQ(Snapshot(folder.data()), oldData);
        const auto mineAfter = c.folder ? Snapshot(mine) : QMap<QString, QByteArray>{{QString(), ReadBytes(mine)}};
        EXPECT_EQ(mineAfter, mineBefore);
    }
}

// A first save killed during its swap, after the staging folder became the
// data folder and before the project file had its name: only
// "X.acutixProject.saving" and the data folder are there. Settling the
// folder (at the start, or when the open dialog shows it) finishes the
// save, so that the user finds the project.
TEST(ProjectFileStaging, AFirstSaveKilledInItsSwapIsFinishedFromItsFolder)
{
    SFolder folder;
    CSideFileParticipant dock;
    {
        CSwapHookScope stop([](int at) { return at != 3; });
        EXPECT_EQ(Save(folder.Request()).result, ESaveResult::Interrupted);
    }
    EXPECT_FALSE(QFileInfo::exists(folder.project()));
    EXPECT_TRUE(QFileInfo(folder.project() + QStringLiteral(".saving")).isFile());
    RecoverInterruptedSavesIn(folder.dir.path());
    ASSERT_TRUE(QFileInfo(folder.project()).isFile());
    ExpectNoLeftovers(folder);
    CIniFile project;
    SProjectInfo info;
    ASSERT_EQ(Read(folder.project(), project, info), EOpenResult::Opened);
    IProject::Load(project, DataFolder(folder.project()));
    EXPECT_EQ(dock.m_loaded, QByteArray("first"));
    // Nothing of the transaction stays in the data folder either.
    EXPECT_EQ(Snapshot(folder.data()).keys(), QStringList{QStringLiteral("side.dat")});
}

// A named pipe in a data folder from elsewhere (as a side file, or inside
// an undo folder): the staging copy and the undo restore pass it over,
// name it, and finish instead of waiting for a writer.
TEST(ProjectFileSpecialFiles, PipesInTheDataFolderAreSkippedAndNamed)
{
    SFolder folder;
    CSideFileParticipant dock;
    SSaveRequest request = folder.Request();
    ASSERT_TRUE(WriteBytesMakingFolder(UndoFolder(folder.user(), 0) + QStringLiteral("/undo.dat"), "0"));
    request.saveTimeline = true;
    request.undoLevel = 0;
    ASSERT_TRUE(Save(request).Ok());
    const QString sidePipe = folder.data() + QStringLiteral("/CMap0000.dat");
    const QString undoPipe = UndoFolder(folder.data(), 0) + QStringLiteral("/pipe");
    for (const QString &pipe : {sidePipe, undoPipe})
        ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    testing::internal::CaptureStdout();
    {
        const testsupport::CPipeUnblocker unblock({sidePipe, undoPipe});
        EXPECT_EQ(RestoreUndoFolders(folder.data(), folder.user(), 0), 0);
        EXPECT_TRUE(Save(request).Ok());
        EXPECT_FALSE(unblock.Used()) << "a copy waited on a pipe";
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("CMap0000.dat: not a regular file, not copied"), std::string::npos) << out;
    EXPECT_NE(out.find("pipe: not a regular file, not copied"), std::string::npos) << out;
    EXPECT_FALSE(QFileInfo::exists(UndoFolder(folder.user(), 0) + QStringLiteral("/pipe")));
    EXPECT_EQ(ReadBytes(UndoFolder(folder.user(), 0) + QStringLiteral("/undo.dat")), QByteArray("0"));
    ExpectNoLeftovers(folder);
}

// A named pipe in place of a series' side file: the series' loader probes
// and reads side files only once they are regular files, so opening the
// project ends (without that picture) instead of waiting for a writer.
TEST(ProjectFileSpecialFiles, APipeAsASideFileDoesNotStopTheOpening)
{
    SFolder folder;
    {
        const auto series = OneExposureSeries();
        ASSERT_TRUE(Save(folder.Request()).Ok());
    }
    const QString side = folder.data() + QStringLiteral("/CMap0000.dat");
    ASSERT_TRUE(QFile::remove(side));
    ASSERT_EQ(mkfifo(QFile::encodeName(side).constData(), 0600), 0);

    CIniFile project;
    SProjectInfo info;
    ASSERT_EQ(Read(folder.project(), project, info), EOpenResult::Opened);
    auto series = std::make_unique<CExposureSeries>(true);
    {
        const testsupport::CPipeUnblocker unblock({side});
        testing::internal::CaptureStdout();
        IProject::Load(project, DataFolder(folder.project()));
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(unblock.Used()) << "the opening waited on the pipe";
    }
    EXPECT_TRUE(series->m_vecExposures.isEmpty());
}
