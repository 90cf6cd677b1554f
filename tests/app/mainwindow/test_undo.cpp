// Undo points from the window's side: set and taken back through the
// actions, a broken or unwritable point that costs the user nothing, the
// removal of all points, the undo points of an opened project, and the
// crash-recovery save with the recovery files it leaves for the next start.

#include "app/mainwindow/orvmainwindow.h"
#include "app/tools/orvstatistic.h"
#include "app/frame/GUI_ComboBox.h"
#include "app/options/orvoptionswindow.h"
#include "app/tools/orvstatistic.h"
#include "app/tools/orvtimelinedockwidget.h"
#include "app/views/orvexposurelabel.h"
#include "app/views/orvimagepreview.h"
#include <QtWidgets/QLabel>
#include "engine/core/MP_calc_settings.h"
#include "engine/core/inifile.h"
#include "engine/core/stagedfile.h"
#include "model/exposure.h"
#include "model/exposureseries.h"
#include "model/postprocessing.h"
#include "model/project/projectfile.h"
#include "model/project/undofolders.h"
#include "model/project/undopoints.h"
#include "tests/app/mainwindow/continuepresser.h"
#include "tests/support/modalwindows.h"
#include "tests/model/imagefixtures.h"
#include "tests/support/temporaryhome.h"

#include <FreeImage.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QAction>
#include <QtGui/QIcon>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QApplication>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "tests/app/mainwindow/rawmodulecloser.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{
class UndoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Home.isValid());
        m_iAskForSave = MP_UI_GetAskForSaveProjectMode();
        m_iCompression = MP_UI_GetBufferCompressionMode();
        m_iTimeline = MP_UI_GetSaveTimeLineMode();
        MP_UI_SetBufferCompressionMode(0);
        // A disk with room to spare: only the number of points limits them.
        UndoFolders::SetFreeSpaceProbe([](const QString &) { return 1000.0; });
        // A changed document that the next photo replaces goes unsaved, as
        // after "Nein".
        OrvMainWindow::SetSaveProjectQuestion([] { return 0; });
        MakeWindow();
    }

    void TearDown() override
    {
        m_pWindow.reset();
        OrvMainWindow::SetRecoveryQuestion({});
        OrvMainWindow::SetSaveProjectQuestion({});
        MP_UI_SetAskForSaveProjectMode(m_iAskForSave);
        MP_UI_SetBufferCompressionMode(m_iCompression);
        MP_UI_SetSaveTimeLineMode(m_iTimeline);
        UndoFolders::SetFreeSpaceProbe(nullptr);
    }

    void MakeWindow()
    {
        m_pWindow = std::make_unique<OrvMainWindow>(-1, QString(), QStringLiteral("Linux (x64 Client)"));
    }

    QString Jpeg(const QString &name, int width = 320, int height = 256)
    {
        const QString path = m_Files.Path(name);
        EXPECT_TRUE(WritePicture(path, FIF_JPEG, FIT_BITMAP, width, height, JPEG_QUALITYSUPERB));
        return path;
    }

    void OpenPhoto(const QString &name = QStringLiteral("trip.jpg"), int width = 320)
    {
        Window().loadImage(Jpeg(name, width));
        ASSERT_NE(Window().m_pExposureSeries, nullptr);
    }

    std::vector<uint16_t> Picture()
    {
        const CExposure *e = Window().m_pExposureSeries->m_vecExposures.first();
        return std::vector<uint16_t>(e->m_pusBuffer,
                                     e->m_pusBuffer + static_cast<size_t>(e->m_iWidth) * e->m_iHeight * 3);
    }

    CExposure *First() { return Window().m_pExposureSeries->m_vecExposures.first(); }

    // Undo copies keep their buffers compressed, which is lossy: the picture
    // comes back close, not bit for bit.
    static void ExpectCloseTo(const std::vector<uint16_t> &actual, const std::vector<uint16_t> &expected)
    {
        ASSERT_EQ(actual.size(), expected.size());
        double difference = 0.0;
        for (size_t i = 0; i < actual.size(); ++i)
            difference += std::abs(double(actual[i]) - double(expected[i]));
        EXPECT_LT(difference / double(actual.size()), 0.01 * 65535.0);
    }

    QString Root() { return m_Home.UserFolder(); }
    QString IconName() { return Window().m_pGetUndoAct->icon().name(); }

    OrvMainWindow &Window() { return *m_pWindow; }

    CTemporaryHome m_Home;
    CFixtureFolder m_Files;
    CContinuePresser m_Continue;
    std::unique_ptr<OrvMainWindow> m_pWindow;
    int m_iAskForSave = 1;
    int m_iCompression = 0;
    int m_iTimeline = 0;
};

// "Undopunkt setzen" writes temp0 whole and leaves the window as it was;
// "Undopunkt holen" brings the values back and deletes the point.
TEST_F(UndoTest, SetAndGetUndoPointThroughTheActions)
{
    EXPECT_FALSE(Window().m_pSetUndoAct->isEnabled());
    EXPECT_FALSE(Window().m_pGetUndoAct->isEnabled());
    OpenPhoto();
    ASSERT_TRUE(Window().m_pSetUndoAct->isEnabled());
    const std::vector<uint16_t> picture = Picture();
    First()->m_fGlobalWeight = 0.25f;
    Window().SetProjectChanged(true);
    Window().m_strProjectPath = m_Files.Path(QStringLiteral("Mine.acutixProject"));
    Window().updateWindowTitle();
    const QString title = Window().windowTitle();

    Window().m_pSetUndoAct->trigger();
    const QString root = Root();
    EXPECT_EQ(Window().m_iUndoLevel, 0);
    EXPECT_TRUE(Window().m_pGetUndoAct->isEnabled());
    EXPECT_EQ(IconName(), QStringLiteral("UndoLaden01"));
    EXPECT_TRUE(QFileInfo(UndoPoints::ProjectPath(root, 0)).isFile());
    EXPECT_TRUE(QFileInfo(UndoPoints::Folder(root, 0) + QStringLiteral("/undo.png")).isFile());
    EXPECT_EQ(QFileInfo(UndoPoints::ThumbnailPath(root, 0)).size(), 115200);
    EXPECT_FALSE(UndoPoints::ReadDateTime(root, 0).isEmpty());
    CIniFile copy;
    ASSERT_TRUE(copy.Read(UndoPoints::ProjectPath(root, 0)));
    EXPECT_TRUE(copy.Value(QStringLiteral("IsActualProjectUndo")).toBool());
    EXPECT_FALSE(QFileInfo::exists(ProjectFile::DataFolder(UndoPoints::ProjectPath(root, 0)) +
                                   QStringLiteral("/timeline.ini")));
    // Path, title and "Projekt speichern" are as before; no file was written
    // under the user's project path.
    EXPECT_EQ(Window().m_strProjectPath, m_Files.Path(QStringLiteral("Mine.acutixProject")));
    EXPECT_EQ(Window().windowTitle(), title);
    EXPECT_TRUE(Window().m_pSaveProjectAct->isEnabled());
    EXPECT_FALSE(QFileInfo::exists(Window().m_strProjectPath));
    EXPECT_EQ(Window().m_iChangeCounter, 2);
    OrvStatistic &counters = *Window().m_pOrvStatistic;
    EXPECT_TRUE(counters.CreateText().contains(QStringLiteral("Gesicherte Wiederherstellungspunkte: 1<br/>")));
    EXPECT_TRUE(counters.CreateText().contains(QStringLiteral("Geladene Wiederherstellungspunkte: 0<br/>")));

    First()->m_fGlobalWeight = 0.75f;
    Window().m_pGetUndoAct->trigger();
    ASSERT_NE(Window().m_pExposureSeries, nullptr);
    EXPECT_FLOAT_EQ(First()->m_fGlobalWeight, 0.25f);
    ExpectCloseTo(Picture(), picture);
    EXPECT_EQ(Window().m_iUndoLevel, -1);
    EXPECT_FALSE(Window().m_pGetUndoAct->isEnabled());
    EXPECT_EQ(IconName(), QStringLiteral("UndoLaden"));
    EXPECT_FALSE(QFileInfo::exists(UndoPoints::Folder(root, 0)));
    EXPECT_EQ(Window().m_strProjectPath, m_Files.Path(QStringLiteral("Mine.acutixProject")));
    // The point's project counts as a restore, not as an opened project.
    EXPECT_TRUE(counters.CreateText().contains(QStringLiteral("Geladene Wiederherstellungspunkte: 1<br/>")));
    EXPECT_EQ(counters.Value(QStringLiteral("m_iProjectsLoaded")), 0);
}

// Restoring a point after another photo was opened brings back the first
// photo's pixels and values, in filter-plug-in mode too; the eleventh point
// shows "UndoLaden10p", and a new document starts at no point while the
// folders stay.
TEST_F(UndoTest, RestoreBringsBackPictureAndValuesIconsCountPoints)
{
    OpenPhoto(QStringLiteral("first.jpg"), 320);
    const std::vector<uint16_t> first = Picture();
    First()->m_fGlobalWeight = 0.25f;
    const struct
    {
        int points;
        const char *icon;
    } counts[] = {{1, "UndoLaden01"}, {2, "UndoLaden02"}, {10, "UndoLaden10"}, {11, "UndoLaden10p"}};
    int taken = 0;
    for (const auto &count : counts) {
        for (; taken < count.points; ++taken)
            ASSERT_TRUE(Window().SaveUndo());
        EXPECT_EQ(IconName(), QString::fromLatin1(count.icon)) << count.points;
    }
    EXPECT_EQ(Window().m_iUndoLevel, 10);
    for (int level = -1; level <= 11; ++level)
        EXPECT_TRUE(QIcon::hasThemeIcon(UndoPoints::IconName(level))) << level;

    OpenPhoto(QStringLiteral("second.jpg"), 200);
    EXPECT_EQ(Window().m_iUndoLevel, -1);
    EXPECT_TRUE(QFileInfo(UndoPoints::ProjectPath(Root(), 10)).isFile());
    ASSERT_NE(Picture().size(), first.size());

    // Started as a filter plug-in, the window stays one through the restore.
    Window().m_strPluginType = QStringLiteral("FILTER");
    Window().m_strExportPath = m_Files.Path(QStringLiteral("handover.tif"));
    EXPECT_TRUE(Window().RestoreTimeline(3));
    ExpectCloseTo(Picture(), first);
    EXPECT_FLOAT_EQ(First()->m_fGlobalWeight, 0.25f);
    EXPECT_EQ(Window().m_iUndoLevel, -1);
    EXPECT_TRUE(QFileInfo(UndoPoints::ProjectPath(Root(), 3)).isFile());
    EXPECT_TRUE(Window().IsFilterPluginMode());
    EXPECT_EQ(Window().m_strExportPath, m_Files.Path(QStringLiteral("handover.tif")));
}

// A broken newest point: the current document stays and so does the point.
TEST_F(UndoTest, BrokenNewestPointKeepsTheDocumentAndThePoint)
{
    OpenPhoto();
    ASSERT_TRUE(Window().SaveUndo());
    ASSERT_TRUE(Window().SaveUndo());
    ASSERT_TRUE(QFile::remove(UndoPoints::ProjectPath(Root(), 1)));
    First()->m_fGlobalWeight = 0.75f;
    const CExposureSeries *series = Window().m_pExposureSeries;

    QString text;
    {
        TestModal::CShownWindows<QMessageBox> driver([&text](QMessageBox &box) {
            text = box.text();
            box.reject();
        }, TestModal::eFirst);
        Window().m_pGetUndoAct->trigger();
        EXPECT_EQ(driver.Shown(), 1);
    }
    EXPECT_EQ(text, QStringLiteral("Projektdateien unvollständig."));
    EXPECT_EQ(Window().m_pExposureSeries, series);
    EXPECT_FLOAT_EQ(First()->m_fGlobalWeight, 0.75f);
    EXPECT_EQ(Window().m_iUndoLevel, 1);
    EXPECT_TRUE(QFileInfo::exists(UndoPoints::Folder(Root(), 1)));
    EXPECT_TRUE(Window().m_pGetUndoAct->isEnabled());
    EXPECT_EQ(Window().m_pOrvStatistic->Value(QStringLiteral("m_iUndoSaved")), 2);
    EXPECT_EQ(Window().m_pOrvStatistic->Value(QStringLiteral("m_iUndoLoaded")), 0);
}

// A project copy that cannot be written leaves no point behind (not even the
// files an older folder of that number held) and the level as it was.
TEST_F(UndoTest, FailingCopyIsRolledBack)
{
    OpenPhoto();
    Window().SetProjectChanged(true);
    ASSERT_TRUE(QDir().mkpath(UndoPoints::Folder(Root(), 0)));
    ASSERT_TRUE(UndoPoints::WriteDateTime(Root(), 0, QStringLiteral("of a discarded document")));
    {
        const auto full = CStagedFileFault::DiskFull(0);
        EXPECT_FALSE(Window().SaveUndo());
    }
    EXPECT_FALSE(QFileInfo::exists(UndoPoints::Folder(Root(), 0)));
    EXPECT_EQ(Window().m_iUndoLevel, -1);
    EXPECT_FALSE(Window().m_pGetUndoAct->isEnabled());
    EXPECT_TRUE(Window().m_strProjectPath.isEmpty());
    EXPECT_TRUE(Window().m_pSaveProjectAct->isEnabled());

    // The next point goes to temp0 whole.
    ASSERT_TRUE(Window().SaveUndo());
    EXPECT_EQ(Window().m_iUndoLevel, 0);
    EXPECT_NE(UndoPoints::ReadDateTime(Root(), 0), QStringLiteral("of a discarded document"));
}

// clearUndo removes temp0, temp1, ... (numbers no point uses as well) and
// nothing else; the level stays. Closing the window removes them too.
TEST_F(UndoTest, ClearUndoRemovesOnlyUndoFolders)
{
    OpenPhoto();
    ASSERT_TRUE(Window().SaveUndo());
    ASSERT_TRUE(Window().SaveUndo());
    const QString root = Root();
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("temp9")));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("temperature")));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("History")));

    Window().clearUndo();
    EXPECT_EQ(Window().m_iUndoLevel, 1);
    for (const char *gone : {"temp0", "temp1", "temp9"})
        EXPECT_FALSE(QFileInfo::exists(root + QLatin1String(gone))) << gone;
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("temperature")).isDir());
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("History")).isDir());

    ASSERT_TRUE(Window().SaveUndo());
    ASSERT_TRUE(QFileInfo::exists(UndoPoints::Folder(root, 2)));
    m_pWindow.reset();
    EXPECT_FALSE(QFileInfo::exists(UndoPoints::Folder(root, 2)));
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("History")).isDir());
}

// Another instance holds the undo folders: this window keeps no undo
// points and never touches that instance's folders, nor the timeline its
// projects carry.
TEST_F(UndoTest, SecondInstanceLeavesTheFirstOnesPointsAlone)
{
    m_pWindow.reset();
    UndoPoints::CUndoFolderClaim other(m_Home.UserFolder());
    ASSERT_TRUE(other.Held());
    ASSERT_TRUE(QDir().mkpath(UndoPoints::Folder(Root(), 0)));
    ASSERT_TRUE(UndoPoints::WriteDateTime(Root(), 0, QStringLiteral("other instance")));
    MakeWindow();
    OpenPhoto();
    EXPECT_FALSE(Window().HoldsUndoFolders());
    // "Undopunkt setzen" asks for the folders again and says why it cannot.
    QAction *setUndo = Window().m_pSetUndoAct;
    ASSERT_TRUE(setUndo->isEnabled());
    EXPECT_TRUE(setUndo->toolTip().contains(OrvMainWindow::UndoFoldersHeldElsewhereText()))
        << setUndo->toolTip().toStdString();
    setUndo->trigger();
    EXPECT_EQ(Window().m_iUndoLevel, -1);
    EXPECT_EQ(Window().m_pImagePreview->StatusLabel(OrvImagePreview::eFileAndSize)->text(),
              OrvMainWindow::UndoFoldersHeldElsewhereText());
    EXPECT_FALSE(Window().SaveUndo());
    {
        TestModal::CShownWindows<QMessageBox> driver([](QMessageBox &box) { box.reject(); }, TestModal::eFirst);
        EXPECT_FALSE(Window().RestoreTimeline(0));
        EXPECT_EQ(driver.Shown(), 1);
    }
    EXPECT_NE(Window().m_pExposureSeries, nullptr);
    Window().clearUndo();

    // A project saved here with the timeline mode on keeps the undo copies
    // it had, and opening it copies nothing over the other's folders.
    const QString path = m_Files.Path(QStringLiteral("Other.acutixProject"));
    const QString data = ProjectFile::DataFolder(path);
    ASSERT_TRUE(QDir().mkpath(UndoPoints::Folder(data, 0)));
    ASSERT_TRUE(UndoPoints::WriteDateTime(data, 0, QStringLiteral("project's own")));
    CIniFile timeline;
    timeline.SetValue(QStringLiteral("undolevel"), 0);
    ASSERT_TRUE(timeline.Write(data + QStringLiteral("/timeline.ini")));
    MP_UI_SetSaveTimeLineMode(1);
    Window().m_strProjectPath = path;
    ASSERT_TRUE(Window().saveProjectFile());
    EXPECT_EQ(UndoPoints::ReadDateTime(data, 0), QStringLiteral("project's own"));
    Window().openProject(path);
    ASSERT_NE(Window().m_pExposureSeries, nullptr);
    EXPECT_EQ(Window().m_iUndoLevel, -1);

    m_pWindow.reset();
    EXPECT_EQ(UndoPoints::ReadDateTime(Root(), 0), QStringLiteral("other instance"));
}

// Once the instance that held the undo folders has ended, "Undopunkt
// setzen" takes them over and sets the point; its tooltip is its name again.
TEST_F(UndoTest, SecondInstanceSetsUndoPointsOnceTheFirstHasEnded)
{
    m_pWindow.reset();
    auto other = std::make_unique<UndoPoints::CUndoFolderClaim>(m_Home.UserFolder());
    ASSERT_TRUE(other->Held());
    MakeWindow();
    OpenPhoto();
    QAction *setUndo = Window().m_pSetUndoAct;
    setUndo->trigger();
    EXPECT_EQ(Window().m_iUndoLevel, -1);
    EXPECT_FALSE(QFileInfo::exists(UndoPoints::Folder(Root(), 0)));
    EXPECT_EQ(Window().m_pImagePreview->StatusLabel(OrvImagePreview::eFileAndSize)->text(),
              OrvMainWindow::UndoFoldersHeldElsewhereText());

    other.reset();
    setUndo->trigger();
    EXPECT_TRUE(Window().HoldsUndoFolders());
    EXPECT_EQ(Window().m_iUndoLevel, 0);
    EXPECT_TRUE(UndoPoints::IsRestorable(Root(), 0));
    EXPECT_EQ(setUndo->toolTip(), setUndo->text());
    // The reason shown before is gone from the status line.
    EXPECT_TRUE(Window().m_pImagePreview->StatusLabel(OrvImagePreview::eFileAndSize)->text().isEmpty());
}

// A project saved with its timeline brings its points back when opened; a
// level its folders do not back is bounded to them.
TEST_F(UndoTest, OpenedProjectBringsItsUndoPointsBack)
{
    OpenPhoto();
    ASSERT_TRUE(Window().SaveUndo());
    ASSERT_TRUE(Window().SaveUndo());
    MP_UI_SetSaveTimeLineMode(1);
    const QString path = m_Files.Path(QStringLiteral("Timeline.acutixProject"));
    Window().m_strProjectPath = path;
    ASSERT_TRUE(Window().saveProjectFile());
    const QString data = ProjectFile::DataFolder(path);
    CIniFile timeline;
    timeline.SetValue(QStringLiteral("undolevel"), 2000000000);
    ASSERT_TRUE(timeline.Write(data + QStringLiteral("/timeline.ini")));

    Window().newProject();
    Window().clearUndo();
    EXPECT_EQ(Window().m_iUndoLevel, -1);
    Window().openProject(path);
    ASSERT_NE(Window().m_pExposureSeries, nullptr);
    EXPECT_EQ(Window().m_iUndoLevel, 1);
    EXPECT_TRUE(Window().m_pGetUndoAct->isEnabled());
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(UndoPoints::IsRestorable(Root(), i)) << i;
    EXPECT_FALSE(QFileInfo::exists(UndoPoints::Folder(Root(), 2)));
}

// The crash guard's save: nothing while no document is loaded; with one it
// writes the project (an example too, without a box or a history entry) and
// says whether it wrote.
TEST_F(UndoTest, RecoverySaveWritesOnlyWithADocumentAndSaysWhetherItWrote)
{
    const QString recovery = OrvMainWindow::RecoveryProjectPath(m_Home.UserFolder());
    EXPECT_FALSE(Window().SaveProjectFromFilePath(recovery));
    EXPECT_FALSE(QFileInfo::exists(recovery));

    OpenPhoto();
    Window().m_bExampleProject = true;
    const int history = Window().GetHistoryIndex();
    {
        TestModal::CShownWindows<QMessageBox> boxes([](QMessageBox &box) { box.reject(); }, TestModal::eFirst);
        {
            const auto full = CStagedFileFault::DiskFull(0);
            EXPECT_FALSE(Window().SaveProjectFromFilePath(recovery));
        }
        EXPECT_FALSE(QFileInfo::exists(recovery));
        EXPECT_TRUE(Window().SaveProjectFromFilePath(recovery));
        EXPECT_EQ(boxes.Shown(), 0);
    }
    EXPECT_TRUE(QFileInfo(recovery).isFile());
    EXPECT_TRUE(QFileInfo(OrvMainWindow::RecoveryDataFolder(m_Home.UserFolder())).isDir());
    EXPECT_EQ(Window().GetHistoryIndex(), history);
    EXPECT_TRUE(Window().m_strProjectPath.isEmpty());

    // The pipeline's fatal end saves the same recovery project.
    ASSERT_TRUE(QFile::remove(recovery));
    IPostProcessingHost *host = PostProcessingSeams::Host();
    ASSERT_NE(host, nullptr);
    host->RecoverySave();
    EXPECT_TRUE(QFileInfo(recovery).isFile());
}

// The recovered document's files stay until it is saved, or until the window
// closes; a crash of the recovered document keeps its new recovery project.
TEST_F(UndoTest, RecoveryFilesStayUntilTheRecoveredDocumentIsSaved)
{
    const QString recovery = OrvMainWindow::RecoveryProjectPath(m_Home.UserFolder());
    const QString recoveryData = OrvMainWindow::RecoveryDataFolder(m_Home.UserFolder());
    OpenPhoto();
    const std::vector<uint16_t> picture = Picture();
    ASSERT_TRUE(Window().SaveProjectFromFilePath(recovery));
    m_pWindow.reset();
    ASSERT_TRUE(QFileInfo(recovery).isFile());

    OrvMainWindow::SetRecoveryQuestion([] { return true; });
    MakeWindow();
    ASSERT_NE(Window().m_pExposureSeries, nullptr);
    EXPECT_EQ(Picture(), picture);
    EXPECT_TRUE(Window().m_strProjectPath.isEmpty());
    // Loaded, not yet saved anywhere: the files are the only copy.
    EXPECT_TRUE(QFileInfo(recovery).isFile());
    EXPECT_TRUE(QFileInfo(recoveryData).isDir());

    Window().m_strProjectPath = m_Files.Path(QStringLiteral("Recovered.acutixProject"));
    ASSERT_TRUE(Window().saveProject());
    EXPECT_FALSE(QFileInfo::exists(recovery));
    EXPECT_FALSE(QFileInfo::exists(recoveryData));

    // Recovered again and closed without saving: the files go with the
    // window. Recovered and crashed again: the new recovery project stays.
    Window().m_strProjectPath.clear();
    ASSERT_TRUE(Window().SaveProjectFromFilePath(recovery));
    m_pWindow.reset();
    MakeWindow();
    ASSERT_NE(Window().m_pExposureSeries, nullptr);
    EXPECT_TRUE(QFileInfo(recovery).isFile());
    m_pWindow.reset();
    EXPECT_FALSE(QFileInfo::exists(recovery));
    EXPECT_FALSE(QFileInfo::exists(recoveryData));

    OrvMainWindow::SetRecoveryQuestion({});
    MakeWindow();
    OpenPhoto();
    ASSERT_TRUE(Window().SaveProjectFromFilePath(recovery));
    m_pWindow.reset();
    OrvMainWindow::SetRecoveryQuestion([] { return true; });
    MakeWindow();
    ASSERT_NE(Window().m_pExposureSeries, nullptr);
    ASSERT_TRUE(Window().SaveProjectFromFilePath(recovery));
    m_pWindow.reset();
    EXPECT_TRUE(QFileInfo(recovery).isFile());
}

// The window's undo timeline.
class UndoTimelineTest : public UndoTest
{
protected:
    OrvTimelineDockWidget &Timeline() { return *Window().m_pTimelineDock; }

    // The entries whose thumbnails are marked.
    std::vector<int> CheckedEntries()
    {
        std::vector<int> checked;
        // Entries removed earlier go once their deletion is delivered.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QList<OrvExposureLabel *> thumbnails = Timeline().findChildren<OrvExposureLabel *>();
        for (int i = 0; i < thumbnails.size(); ++i)
            if (thumbnails[i]->m_bChecked)
                checked.push_back(i);
        return checked;
    }

    // The load buttons of the entries, oldest first.
    QList<QPushButton *> LoadButtons()
    {
        QList<QPushButton *> buttons;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QPushButton *button : Timeline().findChildren<QPushButton *>())
            if (button->icon().name() == QLatin1String("TimelineLoad"))
                buttons << button;
        return buttons;
    }
};

// Entry i stays folder i: each point adds its entry, taking back the newest
// removes entry and folder together, a new document empties the timeline.
TEST_F(UndoTimelineTest, EntriesFollowThePoints)
{
    OpenPhoto();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Window().SaveUndo());
    EXPECT_EQ(Timeline().GetEntryAmount(), 3);
    EXPECT_EQ(Timeline().GetLastIndex(), 2);

    Window().getUndo();
    EXPECT_EQ(Window().m_iUndoLevel, 1);
    EXPECT_EQ(IconName(), QStringLiteral("UndoLaden02"));
    EXPECT_EQ(Timeline().GetEntryAmount(), 2);
    EXPECT_EQ(Timeline().GetLastIndex(), 1);
    EXPECT_FALSE(Timeline().IsRestoring());
    EXPECT_FALSE(QFileInfo::exists(UndoPoints::Folder(Root(), 2)));
    EXPECT_TRUE(QFileInfo::exists(UndoPoints::Folder(Root(), 1)));

    // A broken point: the restoring ends, entries and points stay.
    ASSERT_TRUE(QFile::remove(UndoPoints::ProjectPath(Root(), 1)));
    {
        TestModal::CShownWindows<QMessageBox> driver([](QMessageBox &box) { box.reject(); }, TestModal::eFirst);
        Window().getUndo();
    }
    EXPECT_FALSE(Timeline().IsRestoring());
    EXPECT_EQ(Timeline().GetEntryAmount(), 2);

    Window().newProject();
    EXPECT_EQ(Timeline().GetEntryAmount(), 0);
    EXPECT_EQ(Window().m_iUndoLevel, -1);
}

// The options' limits: with at most one point the clean-up keeps the newest;
// asked and answered "Nein" it deletes nothing and asks again next time.
TEST_F(UndoTimelineTest, LimitsDeleteTheOldestPointsAfterTheQuestion)
{
    OpenPhoto();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Window().SaveUndo());
    OrvOptionsWindow &options = *Window().m_pOptionsWindow;
    options.m_pUndoMaxAmount->setCurrentIndex(0);
    options.m_pUndoSafetyMemSpinBox->setValue(1.0);
    options.m_pAutoSafeBoxCheckBox->setChecked(true);
    const QString newest = UndoPoints::ReadDateTime(Root(), 2);

    QString title;
    for (int round = 0; round < 2; ++round) {
        TestModal::CShownWindows<QMessageBox> driver([&title](QMessageBox &box) {
            title = box.windowTitle();
            for (QAbstractButton *button : box.buttons())
                if (button->text() == QStringLiteral("Nein"))
                    button->click();
        }, TestModal::eFirst);
        Window().AutoDeleteTimeline(true);
        EXPECT_EQ(driver.Shown(), 1);
        EXPECT_EQ(Window().m_iUndoLevel, 2);
    }
    EXPECT_EQ(title, QStringLiteral("Undo-Speicherplatz"));

    Window().AutoDeleteTimeline(false);
    EXPECT_EQ(Window().m_iUndoLevel, 0);
    EXPECT_EQ(Timeline().GetEntryAmount(), 1);
    EXPECT_EQ(UndoPoints::ReadDateTime(Root(), 0), newest);
    EXPECT_FALSE(QFileInfo::exists(UndoPoints::Folder(Root(), 1)));
}

// An opened project rebuilds one entry per restored point, the newest
// selected, with the thumbnails and titles its copies carry.
TEST_F(UndoTimelineTest, OpenedProjectRebuildsTheTimeline)
{
    OpenPhoto();
    ASSERT_TRUE(Window().SaveUndo());
    ASSERT_TRUE(Window().SaveUndo());
    MP_UI_SetSaveTimeLineMode(1);
    const QString path = m_Files.Path(QStringLiteral("Timeline.acutixProject"));
    Window().m_strProjectPath = path;
    ASSERT_TRUE(Window().saveProjectFile());
    Window().newProject();
    Window().clearUndo();
    ASSERT_EQ(Timeline().GetEntryAmount(), 0);

    Window().openProject(path);
    EXPECT_EQ(Window().m_iUndoLevel, 1);
    EXPECT_EQ(Timeline().GetEntryAmount(), 2);
    EXPECT_EQ(Timeline().GetLastIndex(), 1);
    QApplication::processEvents();
    EXPECT_EQ(CheckedEntries(), std::vector<int>{1});
}

// The entries an opened project brings back answer the first click on
// their load button as well.
TEST_F(UndoTimelineTest, AnOpenedProjectsEntriesLoadAtTheFirstClick)
{
    Window().show();
    OpenPhoto();
    ASSERT_TRUE(Window().SaveUndo());
    ASSERT_TRUE(Window().SaveUndo());
    MP_UI_SetSaveTimeLineMode(1);
    const QString path = m_Files.Path(QStringLiteral("Timeline.acutixProject"));
    Window().m_strProjectPath = path;
    ASSERT_TRUE(Window().saveProjectFile());
    Window().newProject();
    Window().clearUndo();
    Window().openProject(path);
    QApplication::processEvents();
    ASSERT_EQ(LoadButtons().size(), 2);
    ASSERT_EQ(CheckedEntries(), std::vector<int>{1});

    const int loaded = Window().m_pOrvStatistic->Value(QStringLiteral("m_iUndoLoaded"));
    QTest::mouseClick(LoadButtons()[0], Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(Window().m_pOrvStatistic->Value(QStringLiteral("m_iUndoLoaded")), loaded + 1);
    EXPECT_EQ(CheckedEntries(), std::vector<int>{0});
}

// One click on an entry's load button ("Loads this undo point") restores
// that point, the window shown as the user sees it, and marks its entry.
TEST_F(UndoTimelineTest, OneClickOnALoadButtonRestoresItsPoint)
{
    Window().show();
    OpenPhoto();
    ASSERT_TRUE(Window().SaveUndo());
    ASSERT_TRUE(Window().SaveUndo());
    QApplication::processEvents();
    ASSERT_TRUE(Timeline().isVisible());
    ASSERT_EQ(CheckedEntries(), std::vector<int>{1});

    const int loaded = Window().m_pOrvStatistic->Value(QStringLiteral("m_iUndoLoaded"));
    ASSERT_EQ(LoadButtons().size(), 2);
    QPushButton *load = LoadButtons()[0];
    ASSERT_TRUE(load->isVisible());
    QTest::mouseClick(load, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(Window().m_pOrvStatistic->Value(QStringLiteral("m_iUndoLoaded")), loaded + 1);
    EXPECT_EQ(Timeline().GetEntryAmount(), 2);
    EXPECT_EQ(CheckedEntries(), std::vector<int>{0});

    // After edits the first click keeps them as a point of their own, then
    // loads the clicked one.
    for (int edit = 0; edit < 4; ++edit)
        Window().CountChange();
    QTest::mouseClick(LoadButtons()[1], Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(Window().m_pOrvStatistic->Value(QStringLiteral("m_iUndoLoaded")), loaded + 2);
    EXPECT_EQ(Timeline().GetEntryAmount(), 3);
    EXPECT_EQ(CheckedEntries(), std::vector<int>{1});
}


// With the options' "automatischen Undo-Punkt vor der RAW-Entwicklung" on,
// every opening of the RAW adjust module sets an undo point, before anything
// else and whatever the module then does; with it off none.
TEST_F(UndoTimelineTest, TheRawModuleSetsAnUndoPointOnlyWithItsOption)
{
    OpenPhoto();
    QCheckBox *option = Window().m_pOptionsWindow->m_pAutoUndoRAWCheckBox;
    ASSERT_NE(option, nullptr);
    struct SCase
    {
        bool on;
        int level;
        int entries;
    };
    CRawModuleCloser closer;
    for (const SCase c : {SCase{false, -1, 0}, SCase{true, 0, 1}, SCase{true, 1, 2}, SCase{false, 1, 2}}) {
        SCOPED_TRACE(c.level);
        option->setChecked(c.on);
        Window().rawModule();
        EXPECT_EQ(Window().m_iUndoLevel, c.level);
        EXPECT_EQ(Timeline().GetEntryAmount(), c.entries);
    }
    EXPECT_EQ(Window().m_pOrvStatistic->Value(QStringLiteral("m_iRawWindowOpened")), 4);
    EXPECT_EQ(closer.Closed(), 4);
    EXPECT_TRUE(QFileInfo(UndoPoints::ProjectPath(Root(), 1)).isFile());
}

} // namespace
