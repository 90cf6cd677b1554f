// The post-processing and presets docks as the main window builds them: both
// exist after construction, the pipeline reads the post-processing dock's
// values through its seam. (tools/screenshots.cpp takes pictures of them.)
// The undo timeline: where the window puts it, its action, and the changes
// that end the selection of its entries.

#include "app/mainwindow/orvmainwindow.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/postprocessing/orvpresetgroupbox.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "app/tools/orvtimelinedockwidget.h"
#include "app/views/orvexposurelabel.h"
#include "app/views/orvimagepreview.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "model/exposure.h"
#include "model/exposureseries.h"
#include "model/postprocessing.h"
#include "model/serieshost.h"
#include "tests/model/seriesfixtures.h"
#include "tests/support/temporaryhome.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSignalBlocker>
#include <QtCore/QTranslator>
#include <QtGui/QAction>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Each test gets a main window of its own, built in SetUp once the temporary home is known to be
// valid and destroyed in TearDown while that home still exists. The tests reach the docks through
// the window's members and compare them with the globals, actions and seams that the rest of the
// program uses, so they cover the wiring made by the window's constructor as well as the docks
// themselves.
class DocksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Home.isValid());
        m_pWindow = std::make_unique<OrvMainWindow>(0, QString(), QStringLiteral("Linux (x64 Client)"));
    }

    void TearDown() override { m_pWindow.reset(); }

    CTemporaryHome m_Home;
    std::unique_ptr<OrvMainWindow> m_pWindow;
};

TEST_F(DocksTest, TheWindowBuildsBothDocksWithTheInstalledPresets)
{
    OrvMainWindow &window = *m_pWindow;
    ASSERT_NE(window.m_pPostProcessingDockWidget, nullptr);
    ASSERT_NE(window.m_pPresetsDockWidget, nullptr);
    // The globals must name the very docks the window holds; otherwise code going through a global
    // would change a different dock from the one on screen.
    EXPECT_EQ(g_pOrvPostProcessingDockWidget, window.m_pPostProcessingDockWidget);
    EXPECT_EQ(g_pOrvPresetsDockWidget, window.m_pPresetsDockWidget);
    EXPECT_EQ(window.m_pPostProcessingDockWidget->m_strUserPath, window.m_strUserPath);

    // The installation's presets, each loaded, the neutral one first.
    const int tiles = window.m_pPresetsDockWidget->GetPresetGroupBoxCount();
    // The expected number is read from the settings folder, so adding or removing a preset with
    // this name pattern needs no change here.
    EXPECT_EQ(tiles, QDir(QStringLiteral(ACUTIX_TEST_INSTALLATION_DIR "/settings"))
                         .entryList({QStringLiteral("acutixpp_v3_*.ini")}, QDir::Files)
                         .size());
    ASSERT_GT(tiles, 0);
    for (int i = 0; i < tiles; ++i)
        EXPECT_FALSE(window.m_pPresetsDockWidget->GetPresetGroupBox(i)->m_bLoadFailed) << i;
    EXPECT_TRUE(window.m_pPresetsDockWidget->GetPresetGroupBox(0)->m_pPostProcessing->m_strSettingsPath.contains(
        QStringLiteral("acutixpp_v3_000_")));

    // The pipeline reads the dock's values through its seam.
    EXPECT_EQ(PostProcessingSeams::Panel(), window.m_pPostProcessingDockWidget);
    const SPostProcessingPanelValues values = PostProcessingSeams::Panel()->PanelValues();
    EXPECT_EQ(values.sharpenCategory, 1); // deblur
    EXPECT_FLOAT_EQ(values.color, 0.5f);
    EXPECT_FLOAT_EQ(values.cat2Radius, 0.5f);
}

TEST_F(DocksTest, TheTimelineSitsAtTheBottomHiddenAndFollowsItsAction)
{
    OrvMainWindow &window = *m_pWindow;
    OrvTimelineDockWidget *timeline = window.m_pTimelineDock;
    ASSERT_NE(timeline, nullptr);
    // Qt's saved window layouts identify a dock by its object name, so renaming it would lose its
    // stored position.
    EXPECT_EQ(timeline->objectName(), QStringLiteral("timeline_window"));
    EXPECT_EQ(timeline->windowTitle(), QStringLiteral("Timeline Window"));
    EXPECT_EQ(timeline->UserFolder(), window.m_strUserPath);
    EXPECT_EQ(window.dockWidgetArea(timeline), Qt::BottomDockWidgetArea);
    EXPECT_FALSE(timeline->isFloating());
    EXPECT_EQ(timeline->GetEntryAmount(), 0);

    // A child widget counts as visible only while its window is shown, so without this the check
    // after the trigger would fail.
    window.show();
    EXPECT_FALSE(timeline->isVisible());
    // A disabled action ignores trigger(), so it is enabled by hand, with no document open.
    window.m_pTimelineWindowAct->setEnabled(true);
    window.m_pTimelineWindowAct->trigger();
    EXPECT_TRUE(timeline->isVisible());
    // Closed by its own button: the action follows.
    timeline->close();
    EXPECT_FALSE(timeline->isVisible());
    EXPECT_FALSE(window.m_pTimelineWindowAct->isChecked());
}

TEST_F(DocksTest, EditsAfterTheSecondChangeEndTheTimelinesSelection)
{
    OrvMainWindow &window = *m_pWindow;
    OrvTimelineDockWidget *timeline = window.m_pTimelineDock;
    ASSERT_NE(timeline, nullptr);
    // Three 16-bit channels per pixel, 160 * 120 * 3 = 57600 values.
    const std::vector<uint16_t> picture(160 * 120 * 3, 0x8000);
    // Counts the checked labels among all the timeline's descendants, including any that still
    // wait for their deletion.
    const auto selected = [timeline] {
        int count = 0;
        for (const OrvExposureLabel *label : timeline->findChildren<OrvExposureLabel *>())
            count += label->m_bChecked ? 1 : 0;
        return count;
    };

    // The preview's edits and the calculations both count.
    const std::function<void()> changes[] = {
        [&] { emit window.m_pImagePreview->SigChangeMarked(); },
        [&] { SeriesHost::Installed()->MergeStarted(); },
    };
    for (const std::function<void()> &change : changes) {
        timeline->Reset();
        // Carries out pending deleteLater() calls now, as no event loop runs here. A label left
        // over from the previous round would still be a child of the timeline and could be counted
        // by selected().
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        timeline->AddItem(picture.data(), 160, 120, 0, QStringLiteral("T0"), true);
        // Right after an undo point the counter stands at 2.
        window.m_iChangeCounter = 1;
        // The first change takes the counter from 1 to 2 and the entry stays checked; the second
        // takes it to 3 and unchecks it. Both routes must show the same limit.
        change();
        EXPECT_EQ(window.m_iChangeCounter, 2);
        EXPECT_EQ(selected(), 1);
        change();
        EXPECT_EQ(window.m_iChangeCounter, 3);
        EXPECT_EQ(selected(), 0);
    }
}

} // namespace
