// The usage counters in the real main window: what a start leaves in
// statistic.ini, the roads by which the window, the docks, the pipeline and
// the message interpreter report, and the statistics window after a photo
// was opened and its result saved.

#include "app/mainwindow/orvmainwindow.h"

#include "app/frame/usagecount.h"
#include "app/tools/orvstatistic.h"
#include "app/tools/orvstatisticwindow.h"
#include "app/views/orvimagepreview.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/inifile.h"
#include "model/exposureseries.h"
#include "model/serieshost.h"
#include "tests/model/imagefixtures.h"
#include "tests/support/temporaryhome.h"

#include <FreeImage.h>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTextBrowser>

#include <QtWidgets/QDialog>

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>

#include <QtCore/QFileInfo>


#include <climits>
#include <thread>

namespace {

int StoredCounter(const CTemporaryHome &home, const char *key)
{
    CIniFile file;
    if (!file.Read(home.UserFolder() + QStringLiteral("statistic.ini")))
        return INT_MIN;
    bool ok = false;
    const int value = file.Value(QLatin1String(key)).toString().toInt(&ok);
    return ok ? value : INT_MIN;
}

// Runs the statistics window through its action and returns the text it
// showed; the window is closed as soon as it is up.
QString StatisticPageThroughAction(OrvMainWindow &window)
{
    QString shown;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto *statistic = qobject_cast<OrvStatisticWindow *>(QApplication::activeModalWidget());
        if (!statistic)
            return;
        shown = statistic->m_pTextBrowser->toPlainText();
        statistic->m_pExitButton->click();
    });
    closer.start(10);
    window.m_pStatisticAct->trigger();
    return shown;
}

TEST(StatisticsInWindow, EachStartCountsOnceAndLeavesTheLayoutResetAsItWas)
{
    CTemporaryHome home;
    ASSERT_TRUE(home.isValid());
    for (int start = 1; start <= 2; ++start) {
        OrvMainWindow window(0, QString(), QStringLiteral("Linux (x64 Client)"));
        ASSERT_NE(window.m_pOrvStatistic, nullptr);
        ASSERT_NE(window.m_pStatisticWindow, nullptr);
        EXPECT_EQ(window.m_pStatisticWindow->objectName(), QStringLiteral("statistic_window"));
        EXPECT_TRUE(window.m_pStatisticAct->isEnabled());
        // In no menu and without a key.
        for (const QObject *owner : window.m_pStatisticAct->associatedObjects())
            EXPECT_EQ(qobject_cast<const QMenu *>(owner), nullptr);
        EXPECT_TRUE(window.m_pStatisticAct->shortcuts().isEmpty());
        // The start's count is written once the start's turn is over.
        QCoreApplication::processEvents();
        CIniFile file;
        ASSERT_TRUE(file.Read(home.UserFolder() + QStringLiteral("statistic.ini")));
        EXPECT_EQ(file.Keys().size(), 81);
        EXPECT_EQ(StoredCounter(home, "m_iProgramStarted"), start);
        EXPECT_EQ(StoredCounter(home, "m_iWindowsResetted"), 0);

        // A reset the user asks for is counted.
        window.m_pRestoreDefaultWindowStateAct->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(StoredCounter(home, "m_iWindowsResetted"), 1);
        window.restoreDefaultWindowState();
        window.m_pOrvStatistic->HandleValue(QStringLiteral("m_iWindowsResetted"), -2);
    }
}

// The reports of one turn of the event loop (a slider change makes
// several) rewrite the file once, when the turn is over.
TEST(StatisticsInWindow, ReportsOfOneTurnAreWrittenOnceAfterIt)
{
    CTemporaryHome home;
    ASSERT_TRUE(home.isValid());
    OrvMainWindow window(0, QString(), QStringLiteral("Linux (x64 Client)"));
    QCoreApplication::processEvents();
    const QString path = home.UserFolder() + QStringLiteral("statistic.ini");
    for (int i = 0; i < 3; ++i)
        OrvMainWindow::HandleStatisticValue(QStringLiteral("m_iPresetCreated"), 1);
    EXPECT_EQ(window.m_pOrvStatistic->Value(QStringLiteral("m_iPresetCreated")), 3);
    EXPECT_EQ(StoredCounter(home, "m_iPresetCreated"), 0) << "nothing written during the turn";
    QCoreApplication::processEvents();
    EXPECT_EQ(StoredCounter(home, "m_iPresetCreated"), 3);
    EXPECT_FALSE(window.m_bStatisticWritePending);
    ASSERT_TRUE(QFileInfo::exists(path));
}

TEST(StatisticsInWindow, EveryRoadReachesTheWindowsCounters)
{
    CTemporaryHome home;
    ASSERT_TRUE(home.isValid());
    OrvMainWindow window(0, QString(), QStringLiteral("Linux (x64 Client)"));
    OrvStatistic &counters = *window.m_pOrvStatistic;

    // The windows below the main window's library.
    UsageCount::Count(QStringLiteral("m_iPresetCreated"), 2);
    EXPECT_EQ(counters.Value(QStringLiteral("m_iPresetCreated")), 2);
    // The message interpreter.
    ASSERT_TRUE(OrvMainWindow::InterpreterRoads().countUsage);
    OrvMainWindow::InterpreterRoads().countUsage(QStringLiteral("m_iDragDropLoadImage"), 1);
    EXPECT_EQ(counters.Value(QStringLiteral("m_iDragDropLoadImage")), 1);
    // The pipeline and the series, from another thread too; a picture past
    // the counters' range counts as the largest they hold.
    ISeriesHost *host = SeriesHost::Installed();
    ASSERT_NE(host, nullptr);
    std::thread batch([host] { host->HandleStatistic(QStringLiteral("m_iHighestPPCalcTime"), 1234.0); });
    batch.join();
    EXPECT_EQ(counters.Value(QStringLiteral("m_iHighestPPCalcTime")), 1234);
    host->HandleStatistic(QStringLiteral("m_iLargestImageLoaded"), 60000.0 * 60000.0);
    EXPECT_EQ(counters.Value(QStringLiteral("m_iLargestImageLoaded")), INT_MAX);
    // The image view's limit display.
    ASSERT_TRUE(window.m_pImagePreview->m_fnHandleStatistic);
    window.m_pImagePreview->m_fnHandleStatistic(QStringLiteral("m_iBorderPixelViewed"), 1);
    EXPECT_EQ(counters.Value(QStringLiteral("m_iBorderPixelViewed")), 1);
    // The EXIF panel counts when it is switched on, not when switched off.
    window.m_pExifAct->setChecked(true);
    window.showExifClicked();
    window.m_pExifAct->setChecked(false);
    window.showExifClicked();
    EXPECT_EQ(counters.Value(QStringLiteral("m_iExifViewed")), 1);
    // The sequence player's name is no counter: the file is written all the
    // same, after the turn.
    QCoreApplication::processEvents();
    QFile::remove(counters.FilePath());
    OrvMainWindow::HandleStatisticValue(QStringLiteral("m_iSequencePlayerOpened"), 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(QFileInfo(counters.FilePath()).isFile());
}

TEST(StatisticsInWindow, AnOpenedPhotoAndItsSavedResultAppearOnThePage)
{
    MP_RegisterEngineOperators();
    CTemporaryHome home;
    ASSERT_TRUE(home.isValid());
    CFixtureFolder folder;
    const QString photo = folder.Path(QStringLiteral("photo.jpg"));
    {
        BitmapPtr source(MakeMarkedBitmap(64, 48));
        ASSERT_TRUE(source);
        ASSERT_TRUE(SaveFixture(source.get(), FIF_JPEG, photo, JPEG_QUALITYSUPERB));
    }

    OrvMainWindow window(0, photo, QStringLiteral("Linux (x64 Client)"));
    ASSERT_NE(window.m_pExposureSeries, nullptr);
    EXPECT_TRUE(StatisticPageThroughAction(window).contains(QStringLiteral("Ergebnisbilder gespeichert: 0")));

    OrvMainWindow::SetSaveResultQuestion([](const QString &) { return true; });
    const QString target = folder.Path(QStringLiteral("result.tiff"));
    OrvMainWindow::SetResultSaveDialog(
        [&](QWidget *, const QString &, const QString &, const QString &, const QString &) { return target; });
    window.m_pSaveResultImageAct->trigger();
    OrvMainWindow::SetResultSaveDialog({});
    OrvMainWindow::SetSaveResultQuestion({});
    ASSERT_TRUE(QFileInfo(target).isFile());

    const QString page = StatisticPageThroughAction(window);
    EXPECT_TRUE(page.contains(QStringLiteral("Einzelbilder eingeladen: 1"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("Ergebnisbilder gespeichert: 1"))) << page.toStdString();
    // The series' full-size picture, which a small photo is enlarged to.
    const int pixels = window.m_pExposureSeries->m_iWidth * window.m_pExposureSeries->m_iHeight;
    EXPECT_GE(pixels, 64 * 48);
    EXPECT_EQ(window.m_pOrvStatistic->Value(QStringLiteral("m_iLargestImageLoaded")), pixels);
    EXPECT_EQ(StoredCounter(home, "m_iImagesSaved"), 1);

    // The geometry edits of the input and the panorama viewer count too.
    window.Mirror();
    window.Flip();
    window.Flip();
    window.RotateLeft();
    window.RotateRight();
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    closer.start(10);
    window.panoramaView();
    closer.stop();
    const std::pair<const char *, int> counts[] = {
        {"m_iHMirrorClicked", 1},   {"m_iVMirrorClicked", 2},       {"m_iRotateLeftClicked", 1},
        {"m_iRotateRightClicked", 1}, {"m_iPanoramaViewerOpened", 1},
    };
    for (const auto &[key, count] : counts)
        EXPECT_EQ(StoredCounter(home, key), count) << key;
}

} // namespace
