// The main window's side of the history: an entry with its thumbnail after
// images were loaded, none in batch mode or while an entry is reopened,
// reopening image and project entries, and the browser slot's refusal in
// filter-plug-in mode.

#include "app/mainwindow/orvmainwindow.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/inifile.h"
#include "model/exposure.h"
#include "model/exposureseries.h"
#include "model/history.h"
#include "tests/app/mainwindow/continuepresser.h"
#include "tests/model/imagefixtures.h"
#include "tests/support/temporaryhome.h"

#include <FreeImage.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QAction>

#include <gtest/gtest.h>

#include <memory>

namespace {

class HistoryWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Home.isValid());
        // A changed photo that the next one replaces goes unsaved, as after
        // "Nein".
        OrvMainWindow::SetSaveProjectQuestion([] { return 0; });
        m_pWindow = std::make_unique<OrvMainWindow>(-1, QString(), QStringLiteral("Linux (x64 Client)"));
    }

    void TearDown() override
    {
        m_pWindow.reset();
        OrvMainWindow::SetInterpreterRoads({});
        OrvMainWindow::SetFileDialogChooser({});
        OrvMainWindow::SetSaveProjectQuestion({});
        MP_UI_SetIsBatchMode(0);
        MP_UI_SetCreateHistoryMode(1);
    }

    QString Jpeg(const QString &name, int width = 640, int height = 512)
    {
        const QString path = m_Files.Path(name);
        EXPECT_TRUE(WritePicture(path, FIF_JPEG, FIT_BITMAP, width, height, JPEG_QUALITYSUPERB));
        return path;
    }

    QString HistoryFile(const char *name) const { return m_Home.UserFolder() + "History/" + QLatin1String(name); }
    QStringList EntryFiles() const
    {
        return QDir(m_Home.UserFolder() + "History/").entryList({QStringLiteral("hist_*.ini")}, QDir::Files, QDir::Name);
    }

    OrvMainWindow &Window() { return *m_pWindow; }

    CTemporaryHome m_Home;
    CFixtureFolder m_Files;
    CContinuePresser m_Continue;
    std::unique_ptr<OrvMainWindow> m_pWindow;
};

} // namespace

TEST_F(HistoryWindowTest, LoadingAnImageWritesAnEntryWithAnEightBitThumbnail)
{
    const QString photo = Jpeg(QStringLiteral("one.jpg"));
    Window().loadImage(photo);
    ASSERT_NE(Window().m_pExposureSeries, nullptr);

    EXPECT_EQ(Window().GetHistoryPath(), m_Home.UserFolder() + "History/");
    EXPECT_EQ(Window().GetHistoryIndex(), 1);
    const QString entry = HistoryFile("hist_000000001.ini");
    EXPECT_TRUE(Window().IsHistoryEntryValid(entry));
    EXPECT_TRUE(Window().IsHistoryEntryValid(1));
    EXPECT_FALSE(Window().IsHistoryEntryProject(1));
    EXPECT_EQ(Window().GetHistoryEntryFilePaths(entry), QStringList{photo});
    EXPECT_EQ(Window().GetHistoryEntryImages(entry), 1);
    EXPECT_EQ(Window().GetHistoryEntryWidth(entry), 640);
    EXPECT_EQ(Window().GetHistoryEntryHeight(entry), 512);
    EXPECT_EQ(Window().GetHistoryEntryCameraData(entry), Window().m_pExposureSeries->GetProfileName(false));
    EXPECT_EQ(Window().GetHistoryEntryJulianDay(entry), int(QDate::currentDate().toJulianDay()));
    EXPECT_FALSE(Window().GetHistoryEntryTimeDate(entry).startsWith(QLatin1String(", ")));
    EXPECT_EQ(Window().GetHistoryEntryProjectPath(entry), QString());

    int width = 0, height = 0;
    ASSERT_NE(Window().GetActualResultBuffer(&width, &height), nullptr);
    int thumbWidth = 0, thumbHeight = 0;
    CHistory::ThumbnailSize(width, height, thumbWidth, thumbHeight);
    const QByteArray thumbnail = QFile::encodeName(HistoryFile("image_000000001.png"));
    ASSERT_TRUE(QFileInfo::exists(HistoryFile("image_000000001.png")));
    EXPECT_FALSE(QFileInfo::exists(HistoryFile("image_000000001.pn8")));
    FIBITMAP *bitmap = FreeImage_Load(FIF_PNG, thumbnail.constData(), 0);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(int(FreeImage_GetWidth(bitmap)), thumbWidth);
    EXPECT_EQ(int(FreeImage_GetHeight(bitmap)), thumbHeight);
    EXPECT_EQ(FreeImage_GetImageType(bitmap), FIT_BITMAP);
    EXPECT_EQ(FreeImage_GetBPP(bitmap), 24u);
    FreeImage_Unload(bitmap);

    QStringList projects, images;
    Window().CreateHistoryLists(&projects, &images, true, true, true);
    EXPECT_TRUE(projects.isEmpty());
    EXPECT_EQ(images, QStringList{entry});
}

TEST_F(HistoryWindowTest, LoadingTheSameImageAgainLeavesOnlyTheNewestEntry)
{
    const QString photo = Jpeg(QStringLiteral("one.jpg"));
    Window().loadImage(photo);
    Window().loadImage(photo);
    EXPECT_EQ(EntryFiles(), QStringList{QStringLiteral("hist_000000002.ini")});
    EXPECT_FALSE(QFileInfo::exists(HistoryFile("image_000000001.png")));
    EXPECT_TRUE(QFileInfo::exists(HistoryFile("image_000000002.png")));

    Window().HistoryClearAll();
    EXPECT_TRUE(EntryFiles().isEmpty());
    EXPECT_EQ(Window().GetHistoryIndex(), 0);
}

TEST_F(HistoryWindowTest, NoEntryInBatchModeOrWhileAnEntryIsReopened)
{
    struct SCase
    {
        const char *name;
        int batchMode;
        int createHistoryMode;
    };
    const SCase cases[] = {{"batch mode", 1, 1}, {"create-history mode off", 0, 0}};
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        MP_UI_SetIsBatchMode(c.batchMode);
        MP_UI_SetCreateHistoryMode(c.createHistoryMode);
        Window().HistoryCreateEntry(false);
        Window().HistoryCreateEntry(true);
        MP_UI_SetIsBatchMode(0);
        MP_UI_SetCreateHistoryMode(1);
        EXPECT_TRUE(EntryFiles().isEmpty());
    }
}

TEST_F(HistoryWindowTest, ReopeningAnImageEntryLoadsItAndWritesNoEntry)
{
    const QString photo = Jpeg(QStringLiteral("one.jpg"), 320, 200);
    Window().loadImage(photo);
    Window().newProject();
    ASSERT_EQ(Window().m_pExposureSeries, nullptr);

    Window().LoadFromHistoryEntry(HistoryFile("hist_000000001.ini"));
    ASSERT_NE(Window().m_pExposureSeries, nullptr);
    ASSERT_EQ(Window().m_pExposureSeries->m_vecExposures.size(), 1);
    EXPECT_EQ(Window().m_pExposureSeries->m_vecExposures.front()->m_sFilePath, photo);
    EXPECT_EQ(EntryFiles(), QStringList{QStringLiteral("hist_000000001.ini")});
    EXPECT_EQ(MP_UI_GetCreateHistoryMode(), 1);
}

TEST_F(HistoryWindowTest, ReopeningAnEntryWithoutImagesAsksForFiles)
{
    ASSERT_TRUE(QDir().mkpath(m_Home.UserFolder() + "History"));
    CIniFile entry;
    entry.SetValue(QStringLiteral("IsProject"), false);
    entry.SetValue(QStringLiteral("ProductFamily"), 11);
    entry.SetValue(QStringLiteral("Images"), 0);
    ASSERT_TRUE(entry.Write(HistoryFile("hist_000000001.ini")));
    EXPECT_TRUE(Window().IsHistoryEntryValid(1));

    int asked = 0;
    OrvMainWindow::SetFileDialogChooser([&](QWidget *, OrvMainWindow::EFileDialogMode mode, const QString &title,
                                            const QString &, const QString &) {
        ++asked;
        EXPECT_EQ(mode, OrvMainWindow::EFileDialogMode::OpenSeveral);
        EXPECT_EQ(title, QStringLiteral("Bildsequenz laden"));
        return QString();
    });
    Window().LoadFromHistoryEntry(HistoryFile("hist_000000001.ini"));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Window().m_pExposureSeries, nullptr);
}

TEST_F(HistoryWindowTest, ReopeningAProjectEntryOpensItsProject)
{
    ASSERT_TRUE(QDir().mkpath(m_Home.UserFolder() + "History"));
    const QString project = m_Files.Path(QStringLiteral("trip.acutixProject"));
    CIniFile entry;
    entry.SetValue(QStringLiteral("IsProject"), true);
    entry.SetValue(QStringLiteral("ProjectPath"), project);
    entry.SetValue(QStringLiteral("ProductFamily"), 11);
    entry.SetValue(QStringLiteral("Images"), 1);
    entry.SetValue(QStringLiteral("ImagePath_00000"), Jpeg(QStringLiteral("one.jpg")));
    ASSERT_TRUE(entry.Write(HistoryFile("hist_000000001.ini")));

    QStringList opened;
    int modeWhileOpening = -1;
    OrvMainWindow::SInterpreterRoads roads;
    roads.openProject = [&](const QString &path) {
        opened.append(path);
        modeWhileOpening = MP_UI_GetCreateHistoryMode();
        return true;
    };
    OrvMainWindow::SetInterpreterRoads(roads);
    Window().LoadFromHistoryEntry(HistoryFile("hist_000000001.ini"));
    EXPECT_EQ(opened, QStringList{project});
    EXPECT_EQ(modeWhileOpening, 0);
    EXPECT_EQ(MP_UI_GetCreateHistoryMode(), 1);
    // The images of a project entry are not loaded on their own.
    EXPECT_EQ(Window().m_pExposureSeries, nullptr);
}

TEST_F(HistoryWindowTest, BrowserIsRefusedInFilterPluginMode)
{
    QStringList messages;
    OrvMainWindow::SInterpreterRoads roads;
    roads.showMessage = [&](const QString &, const QString &text) { messages.append(text); };
    OrvMainWindow::SetInterpreterRoads(roads);
    Window().m_strPluginType = QStringLiteral("FILTER");
    Window().historyShow();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Bildbrowser können im Filter-Plugin-Modus nicht verwendet werden.")});
    // Without the browser the action has nothing to show.
    EXPECT_FALSE(Window().m_pHistoryShowAct->isEnabled());
}
