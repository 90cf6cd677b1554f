// The main window's side of the history: an entry with its thumbnail after
// images were loaded, none in batch mode or while an entry is reopened,
// reopening image and project entries, the browser slot's refusal in
// filter-plug-in mode, and the history browser run from its menu entry.

#include "app/frame/ShortcutHelper.h"
#include "app/mainwindow/engineguard.h"
#include "app/mainwindow/orvmainwindow.h"
#include "app/tools/orvstatistic.h"
#include "app/views/Orvhistoryview.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/inifile.h"
#include "model/exposure.h"
#include "model/exposureseries.h"
#include "model/project/history.h"
#include "tests/app/mainwindow/continuepresser.h"
#include "tests/model/imagefixtures.h"
#include "tests/support/temporaryhome.h"

#include <FreeImage.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QMouseEvent>
#include <QtGui/QShortcut>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Each test gets its own home folder, a folder for pictures and a window built on them. The
// window's question, dialog and interpreter hooks and the two history modes are set through static
// or free functions, so they outlast the window, and TearDown has to put them back for the next
// test.
class HistoryWindowTest : public ::testing::Test
{
protected:
    // If the home check fails, googletest skips the test body but still runs TearDown, with
    // m_pWindow null; resetting a null unique_ptr does nothing.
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
        // The window goes first, while the home and the answer to the save question are still in
        // place. The hooks are emptied afterwards because some hold lambdas that refer to a
        // finished test's local variables.
        m_pWindow.reset();
        OrvMainWindow::SetInterpreterRoads({});
        OrvMainWindow::SetFileDialogChooser({});
        OrvMainWindow::SetSaveProjectQuestion({});
        MP_UI_SetIsBatchMode(0);
        MP_UI_SetCreateHistoryMode(1);
    }

    // Writes a picture into the fixture folder and returns its path. The check is an EXPECT
    // because an ASSERT can't be used in a function that returns a value. The default 640 by 512
    // is what the first test reads back from its entry.
    QString Jpeg(const QString &name, int width = 640, int height = 512)
    {
        const QString path = m_Files.Path(name);
        EXPECT_TRUE(WritePicture(path, FIF_JPEG, FIT_BITMAP, width, height, JPEG_QUALITYSUPERB));
        return path;
    }

    QString HistoryFile(const char *name) const { return m_Home.UserFolder() + "History/" + QLatin1String(name); }
    // Lists the entry files by name. The numbers are padded with zeros to nine digits, so name
    // order is also number order. A folder that doesn't exist gives an empty list.
    QStringList EntryFiles() const
    {
        return QDir(m_Home.UserFolder() + "History/").entryList({QStringLiteral("hist_*.ini")}, QDir::Files, QDir::Name);
    }

    OrvMainWindow &Window() { return *m_pWindow; }

    // Runs work once the history browser runs: its show first lists the
    // history under a progress window, which lets events through, and then
    // starts its frame timer.
    static void WhenShown(OrvHistoryView *view, std::function<void()> work)
    {
        // Looks again every 10 ms until the view is visible and owns a timer; visibility alone
        // would let work run while the history is still being listed. The view is the context
        // object, so the wait ends if the view is destroyed. Callers must arrange this before they
        // open the browser, because the opening call returns only once the browser has closed.
        QTimer::singleShot(10, view, [view, work] {
            if (view->isVisible() && view->findChild<QTimer *>())
                work();
            else
                WhenShown(view, work);
        });
    }

    // The home and the picture folder are declared before the window, so they are destroyed after
    // it even without the reset in TearDown.
    CTemporaryHome m_Home;
    CFixtureFolder m_Files;
    CContinuePresser m_Continue;
    std::unique_ptr<OrvMainWindow> m_pWindow;
};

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
    // A leading comma would mean that the part before the separator came out empty.
    EXPECT_FALSE(Window().GetHistoryEntryTimeDate(entry).startsWith(QLatin1String(", ")));
    EXPECT_EQ(Window().GetHistoryEntryProjectPath(entry), QString());

    int width = 0, height = 0;
    ASSERT_NE(Window().GetActualResultBuffer(&width, &height), nullptr);
    int thumbWidth = 0, thumbHeight = 0;
    // The expected size comes from the result buffer's dimensions, not the photo's, so the check
    // holds if the two differ.
    CHistory::ThumbnailSize(width, height, thumbWidth, thumbHeight);
    // FreeImage_Load takes a plain char path, so the name is encoded for the file system and kept
    // in a variable while its data is in use.
    const QByteArray thumbnail = QFile::encodeName(HistoryFile("image_000000001.png"));
    ASSERT_TRUE(QFileInfo::exists(HistoryFile("image_000000001.png")));
    EXPECT_FALSE(QFileInfo::exists(HistoryFile("image_000000001.pn8")));
    FIBITMAP *bitmap = FreeImage_Load(FIF_PNG, thumbnail.constData(), 0);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(int(FreeImage_GetWidth(bitmap)), thumbWidth);
    EXPECT_EQ(int(FreeImage_GetHeight(bitmap)), thumbHeight);
    EXPECT_EQ(FreeImage_GetImageType(bitmap), FIT_BITMAP);
    // Three colour channels of 8 bits make 24 bits per pixel.
    EXPECT_EQ(FreeImage_GetBPP(bitmap), 24u);
    FreeImage_Unload(bitmap);

    QStringList projects, images;
    Window().CreateHistoryLists(&projects, &images, true, true, true);
    EXPECT_TRUE(projects.isEmpty());
    EXPECT_EQ(images, QStringList{entry});
}

// The second load writes entry 2 and removes entry 1 together with its thumbnail; the number 1
// isn't used again. Only clearing the history takes the index back to 0.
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
    // Each case changes one of the two modes and leaves the other at its usual value, and
    // HistoryCreateEntry is tried with both values of its argument.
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
    // Dropping the series first means that one found after the reopening can only have come from
    // the entry.
    Window().newProject();
    ASSERT_EQ(Window().m_pExposureSeries, nullptr);

    Window().LoadFromHistoryEntry(HistoryFile("hist_000000001.ini"));
    ASSERT_NE(Window().m_pExposureSeries, nullptr);
    ASSERT_EQ(Window().m_pExposureSeries->m_vecExposures.size(), 1);
    EXPECT_EQ(Window().m_pExposureSeries->m_vecExposures.front()->m_sFilePath, photo);
    // The file list is unchanged, and the mode that was switched off for the reopening is back at
    // 1.
    EXPECT_EQ(EntryFiles(), QStringList{QStringLiteral("hist_000000001.ini")});
    EXPECT_EQ(MP_UI_GetCreateHistoryMode(), 1);
}

TEST_F(HistoryWindowTest, ReopeningAnEntryWithoutImagesAsksForFiles)
{
    // No image has been loaded, so the test makes the history folder itself before writing an
    // entry by hand.
    ASSERT_TRUE(QDir().mkpath(m_Home.UserFolder() + "History"));
    CIniFile entry;
    entry.SetValue(QStringLiteral("IsProject"), false);
    entry.SetValue(QStringLiteral("ProductFamily"), 11);
    entry.SetValue(QStringLiteral("Images"), 0);
    ASSERT_TRUE(entry.Write(HistoryFile("hist_000000001.ini")));
    EXPECT_TRUE(Window().IsHistoryEntryValid(1));

    int asked = 0;
    // The empty string returned stands for a cancelled dialog, so no series may exist afterwards.
    // The counter shows that the question came exactly once.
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
    // The start value -1 is neither mode, so a hook that never ran can't be mistaken for mode 0.
    int modeWhileOpening = -1;
    OrvMainWindow::SInterpreterRoads roads;
    // The hook stands in for opening the project, so the test writes no project file. It records
    // the mode during the call, which must be 0 there and 1 again after the reopening.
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
    EXPECT_FALSE(Window().m_pHistoryView->isVisible());
    // The refusal comes before the opening is counted.
    EXPECT_EQ(Window().m_pOrvStatistic->Value(QStringLiteral("m_iHistoryBrowserOpened")), 0);
}

// The browser, made at start, runs from its menu entry over the history
// folder: the older of two entries is chosen by the keys and opened by a
// double click, and the window then loads its image without writing an
// entry for it. A new entry starts the image list at its newest again.
TEST_F(HistoryWindowTest, BrowserOpensTheChosenEntry)
{
    OrvMainWindow &window = Window();
    auto *view = window.findChild<OrvHistoryView *>(QStringLiteral("history_window"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view, window.m_pHistoryView);
    EXPECT_FALSE(view->isVisible());
    ASSERT_TRUE(window.m_pHistoryShowAct->isEnabled());

    // Two different pictures are needed, since loading the same one twice would leave a single
    // entry.
    const QString older = Jpeg(QStringLiteral("older.jpg"), 320, 200);
    const QString newer = Jpeg(QStringLiteral("newer.jpg"), 320, 200);
    window.loadImage(older);
    window.loadImage(newer);
    window.newProject();
    ASSERT_EQ(window.GetHistoryIndex(), 2);
    // After a new entry the position is -1, meaning none is kept; once the browser has run it is 0
    // or more, and the next load sets it back to -1.
    EXPECT_EQ(view->CurrentPosition(false), -1.0f);

    QStringList shown;
    bool engineWasBusy = false;
    WhenShown(view, [&] {
        shown = view->FilteredImages();
        engineWasBusy = window.EngineGuard()->IsBusy();
        view->toStart();
        // The view is stepped by hand so that its movement to the start is finished before the
        // pointer is placed, without waiting for the frame timer.
        for (int k = 0; k < 300; ++k)
            view->calcView();
        // The pointer on the middle entry of the carousel.
        const QPoint middle(view->CarouselWidth() / 2, int(0.65f * float(view->CarouselHeight())) - 5);
        QWidget *viewport = view->ScrollArea()->viewport();
        // The move and one more step come before the double click, so that the view already knows
        // which entry lies under the pointer. Both events go to the viewport, where a scroll area
        // receives its mouse input.
        QMouseEvent move(QEvent::MouseMove, QPointF(middle), viewport->mapToGlobal(QPointF(middle)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        view->calcView();
        QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(middle), viewport->mapToGlobal(QPointF(middle)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &click);
    });
    // The call returns only after the double click has closed the browser, so the values filled in
    // by the lambda can be checked straight away.
    window.m_pHistoryShowAct->trigger();
    // The list runs from the oldest entry to the newest, so toStart leads to entry 1.
    EXPECT_EQ(shown, (QStringList{HistoryFile("hist_000000001.ini"), HistoryFile("hist_000000002.ini")}));
    EXPECT_TRUE(engineWasBusy);
    EXPECT_FALSE(view->isVisible());
    // The frame timer must be gone, also because WhenShown takes a timer as the sign of a running
    // browser.
    EXPECT_TRUE(view->findChildren<QTimer *>().isEmpty());
    EXPECT_EQ(view->ChosenEntry(), HistoryFile("hist_000000001.ini"));

    // The entry opens once the browser's operation has ended.
    QCoreApplication::processEvents();
    ASSERT_NE(window.m_pExposureSeries, nullptr);
    ASSERT_EQ(window.m_pExposureSeries->m_vecExposures.size(), 1);
    EXPECT_EQ(window.m_pExposureSeries->m_vecExposures.front()->m_sFilePath, older);
    // The index stays at 2, as reopening entry 1 wrote no third one.
    EXPECT_EQ(window.GetHistoryIndex(), 2);
    EXPECT_GE(view->CurrentPosition(false), 0.0f);

    window.loadImage(newer);
    EXPECT_EQ(view->CurrentPosition(false), -1.0f);
}

TEST_F(HistoryWindowTest, NewProjectClosesTheBrowser)
{
    OrvMainWindow &window = Window();
    bool shown = false;
    WhenShown(window.m_pHistoryView, [&] {
        shown = window.m_pHistoryView->isVisible();
        // Called while the browser is running, this must end it without a chosen entry, and so let
        // historyShow return.
        window.newProject();
    });
    window.historyShow();
    EXPECT_EQ(window.m_pOrvStatistic->Value(QStringLiteral("m_iHistoryBrowserOpened")), 1);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(window.m_pHistoryView->isVisible());
    EXPECT_TRUE(window.m_pHistoryView->ChosenEntry().isEmpty());
    // An entry would be opened only at this point, so the events are handled before checking that
    // no image was loaded.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.m_pExposureSeries, nullptr);
}

// The six navigation keys of the shortcut file act in the browser.
TEST(HistoryWindowShortcuts, BrowserKeysComeFromTheShortcutFile)
{
    // The fixture isn't used here because it makes its window in SetUp, before a shortcut path
    // could be set.
    CTemporaryHome home;
    ASSERT_TRUE(home.isValid());
    const QString path = home.UserFolder() + QStringLiteral("shortcuts.ini");
    const QString category = QStringLiteral("HistoryViewer");
    QList<CShortcutHelper::SConfiguredShortcut> entries;
    // The size is read before the new item is added, so the first name gets Ctrl+F1 and the sixth
    // Ctrl+F6.
    for (const char *name : {"previousPage", "nextPage", "toStart", "toEnd", "toPrev", "toNext"})
        entries.append({category, QString::fromLatin1(name), QStringLiteral("Ctrl+F%1").arg(entries.size() + 1)});
    ASSERT_TRUE(QDir().mkpath(home.UserFolder()));
    ASSERT_TRUE(CShortcutHelper::WriteShortcutFile(path, entries));
    // The path has to be set before the window is made, because the keys are expected in the
    // browser as soon as the constructor is done.
    OrvMainWindow::SetShortcutFilePath(path);
    {
        OrvMainWindow window(-1, QString(), QStringLiteral("Linux (x64 Client)"));
        QStringList keys;
        for (const QShortcut *shortcut : window.m_pHistoryView->findChildren<QShortcut *>())
            keys.append(shortcut->key().toString(QKeySequence::PortableText));
        // Sorting makes the check independent of the order of the child objects. With one digit
        // per key, text order equals number order. Comparing whole lists also rules out a further
        // shortcut in the view.
        keys.sort();
        EXPECT_EQ(keys, (QStringList{"Ctrl+F1", "Ctrl+F2", "Ctrl+F3", "Ctrl+F4", "Ctrl+F5", "Ctrl+F6"}));
    }
    // The path is static, so it is cleared once the window is gone; later windows would otherwise
    // be pointed at a file in this test's temporary home.
    OrvMainWindow::SetShortcutFilePath(QString());
}

} // namespace
