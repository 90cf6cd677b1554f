// When the current preset is recomputed: real-time mode, the refresh button,
// tile clicks, the post-processing action, preview mode, and requests that
// arrive while a computation runs.

#include "tests/app/mainwindow/previewfixture.h"

#include "app/localedit/SelectivePaintingStage.h"
#include "app/localedit/StencilCopyStage.h"
#include "app/localedit/StencilRawData.h"
#include "app/mainwindow/engineguard.h"
#include "app/postprocessing/postprocessingdockhost.h"
#include "engine/core/kernelthreads.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtTest/QTest>
#include <QtGui/QAction>
#include <QtWidgets/QPushButton>

#include <future>
#include <thread>

namespace {

using previewfixture::PreviewWindowTest;
using EComputation = OrvMainWindow::EComputation;

// GoogleTest names a suite after its fixture class, so the plain tests get a class of their own,
// apart from the parameterised fixtures below, which also inherit WithParamInterface.
class PreviewControlTest : public PreviewWindowTest
{
};

// One row of the table: the two flags put on the current preset before the update, then what the
// update must have done with them.
struct SChangeCase
{
    const char *name;
    bool parametersChanged;
    // Set for a change that is no edit of the preset itself: the tile and the main result are
    // still computed, but the reset and save buttons stay off.
    bool noPresetChange;
    int tiles;        // tile computations expected
    int mains;        // main computations expected
    bool buttonsOn;   // the tile's reset and save buttons end enabled
};

class RealTimeChangeTest : public PreviewWindowTest, public ::testing::WithParamInterface<SChangeCase>
{
};

// Sets the two flags by hand instead of moving a slider, calls the update once and compares the
// recorded computations with the row.
TEST_P(RealTimeChangeTest, AChangeRecomputesWhatItMust)
{
    const SChangeCase &c = GetParam();
    OpenDocument();
    SelectPreset(0);
    OrvPresetGroupBox *tile = Tile(0);
    // Both buttons are switched off first, so that finding them enabled at the end can only come
    // from the update.
    tile->m_pReloadButton->setEnabled(false);
    // A tile may have no save button; then only the reset button is checked.
    if (tile->m_pSaveButton)
        tile->m_pSaveButton->setEnabled(false);

    CPostProcessing *preset = m_pWindow->m_pCurrentPostProcessing;
    preset->m_bParametersChanged = c.parametersChanged;
    preset->m_bNoPresetChange = c.noPresetChange;
    m_pWindow->updateCurrentPostProcessing();

    EXPECT_EQ(TileRequests(), c.tiles);
    EXPECT_EQ(Count(EComputation::eMAIN), c.mains);
    EXPECT_EQ(tile->m_pReloadButton->isEnabled(), c.buttonsOn);
    if (tile->m_pSaveButton) {
        EXPECT_EQ(tile->m_pSaveButton->isEnabled(), c.buttonsOn);
    }
    // The update uses up both flags. Left set, m_bParametersChanged would make the next call
    // compute again although nothing had been edited since.
    EXPECT_FALSE(preset->m_bNoPresetChange);
    EXPECT_FALSE(preset->m_bParametersChanged);
    EXPECT_FALSE(RefreshEnabled());
    // The row NothingChanged runs no main computation, so it promises neither a new picture nor a
    // histogram icon.
    if (c.mains > 0) {
        EXPECT_EQ(m_pWindow->m_pImagePreview->GetPictureWidth(), CPostProcessing::GetBufferSize().width());
        EXPECT_FALSE(m_pWindow->m_pHistogramAct->icon().isNull());
    }
}

// The first two rows differ only in noPresetChange: both give one tile and one main computation,
// but just the second, with the flag false, enables the buttons. In the third row nothing is
// marked as changed and both counts stay 0.
INSTANTIATE_TEST_SUITE_P(
    Changes, RealTimeChangeTest,
    ::testing::Values(SChangeCase{"NotAnEditOfThePreset", true, true, 1, 1, false},
                      SChangeCase{"AnEditOfThePreset", true, false, 1, 1, true},
                      SChangeCase{"NothingChanged", false, false, 0, 0, false}),
    [](const ::testing::TestParamInfo<SChangeCase> &info) { return std::string(info.param.name); });

// Each entry point has to return early by itself, first without a document and then with a
// document but a null current preset.
TEST_F(PreviewControlTest, WithoutDocumentPresetOrPreviewNothingIsComputed)
{
    // No document at all.
    m_pWindow->updateCurrentPostProcessing();
    m_pWindow->refreshClicked();
    m_pWindow->previewModeToggled(true);
    EXPECT_TRUE(m_Runs.empty());

    // A document, but no preset chosen yet.
    OpenDocument();
    m_pWindow->updateCurrentPostProcessing();
    EXPECT_TRUE(m_Runs.empty());
    EXPECT_EQ(m_pWindow->m_pCurrentPostProcessing, nullptr);
    // A count above zero here would mean that the early return left a stop helper held.
    EXPECT_EQ(OrvPresetTimerStopHelper::m_uiRefCnt, 0u);
}

// With real-time mode off the work is split in two: the update only shows that something is
// pending, and the refresh button does the computing.
TEST_F(PreviewControlTest, RealTimeOffAChangeOnlyEnablesTheRefreshButtonWhichThenComputesOnce)
{
    OpenDocument();
    SelectPreset(0);
    COptions::getInstance()->m_bAutoRecalculate = false;
    CPostProcessing *preset = m_pWindow->m_pCurrentPostProcessing;
    preset->m_bParametersChanged = true;
    preset->m_bNoPresetChange = false;

    m_pWindow->updateCurrentPostProcessing();
    EXPECT_TRUE(m_Runs.empty());
    EXPECT_TRUE(RefreshEnabled());
    EXPECT_TRUE(Tile(0)->m_pReloadButton->isEnabled());
    // The flag has to outlive the update, because the change has not been computed yet; it is
    // cleared only by the refresh below.
    EXPECT_TRUE(preset->m_bParametersChanged);

    m_pWindow->refreshClicked();
    EXPECT_EQ(Count(EComputation::eMAIN), 1);
    EXPECT_FALSE(RefreshEnabled());
    // The refresh computes although real-time mode is off, and leaves no trace of that: the force
    // flag is down again, so later updates are not forced, and the mode itself is still off.
    EXPECT_FALSE(preset->m_bForceRecalculation);
    EXPECT_FALSE(preset->m_bParametersChanged);
    EXPECT_FALSE(COptions::getInstance()->m_bAutoRecalculate);
}

TEST_F(PreviewControlTest, SwitchingRealTimeOnComputesWhatWasPending)
{
    OpenDocument();
    SelectPreset(0);
    m_pWindow->realTimeModeToggled(false);
    EXPECT_FALSE(COptions::getInstance()->m_bAutoRecalculate);
    // Switching the mode off does not make the result outdated, so without a pending change the
    // refresh button stays disabled.
    EXPECT_FALSE(RefreshEnabled());

    m_pWindow->m_pCurrentPostProcessing->m_bParametersChanged = true;
    m_pWindow->updateCurrentPostProcessing();
    EXPECT_TRUE(m_Runs.empty());

    // No update is called after this line: the toggle itself has to find the pending change and
    // compute it, once.
    m_pWindow->realTimeModeToggled(true);
    EXPECT_TRUE(COptions::getInstance()->m_bAutoRecalculate);
    EXPECT_EQ(Count(EComputation::eMAIN), 1);
    EXPECT_FALSE(RefreshEnabled());
}

// One row: the mode, the tile that is clicked, and the numbers of tile and main computations the
// click may cause.
struct SClickCase
{
    const char *name;
    bool realTime;
    int clicked;  // tile clicked; tile 0 is the current one
    int tiles;
    int mains;
};

class TileClickTest : public PreviewWindowTest, public ::testing::WithParamInterface<SClickCase>
{
};

TEST_P(TileClickTest, AClickRecomputesUnlessItChangesNothing)
{
    const SClickCase &c = GetParam();
    OpenDocument();
    ASSERT_GT(m_pWindow->m_pPresetsDockWidget->GetPresetGroupBoxCount(), 1);
    SelectPreset(0);
    COptions::getInstance()->m_bAutoRecalculate = c.realTime;
    // Enabled beforehand so that the check below shows the click turning it off, also in the row
    // where nothing is computed.
    m_pWindow->m_pImagePreview->SetRefreshButtonEnabled(true);

    OrvPresetGroupBox *tile = Tile(c.clicked);
    // The click goes in through the dock's handler and has to reach the window from there, which
    // is why the window's current preset is checked afterwards.
    m_pWindow->m_pPresetsDockWidget->LabelClicked(tile);

    EXPECT_EQ(TileRequests(), c.tiles);
    EXPECT_EQ(Count(EComputation::eMAIN), c.mains);
    EXPECT_EQ(m_pWindow->m_pCurrentPostProcessing, tile->m_pPostProcessing);
    // From here on the expectations are the same for all rows: even a click that computes nothing
    // ends with a calculated tile, no force flag and no refresh button.
    EXPECT_TRUE(tile->m_bCalculated);
    EXPECT_FALSE(tile->m_pPostProcessing->m_bForceRecalculation);
    EXPECT_FALSE(RefreshEnabled());
    EXPECT_TRUE(m_pWindow->m_pPostProcessingAct->isChecked());
}

// In real-time mode the tile itself is not drawn again: clicking the current one gives 0 tiles and
// 0 mains, another one 0 and 1, as only the main result changes. With the mode off a click
// computes both, 1 and 1, even on the current tile.
INSTANTIATE_TEST_SUITE_P(Clicks, TileClickTest,
                         ::testing::Values(SClickCase{"CurrentTileRealTimeOn", true, 0, 0, 0},
                                           SClickCase{"CurrentTileRealTimeOff", false, 0, 1, 1},
                                           SClickCase{"OtherTileRealTimeOn", true, 1, 0, 1},
                                           SClickCase{"OtherTileRealTimeOff", false, 1, 1, 1}),
                         [](const ::testing::TestParamInfo<SClickCase> &info) { return std::string(info.param.name); });

TEST_F(PreviewControlTest, SelectingAPresetWhileAHistogramIsShownBringsTheResultBack)
{
    OpenDocument();
    SelectPreset(0);
    OrvImagePreview &preview = *m_pWindow->m_pImagePreview;
    // The picture size tells the two apart: 40 by 30 goes in here, and after the click the view
    // must have the size of the pipeline's buffer.
    QPixmap histogram(40, 30);
    histogram.fill(Qt::black);
    preview.SetPixmap(histogram);
    preview.m_bIsHistogram = true;

    m_pWindow->m_pPresetsDockWidget->LabelClicked(Tile(0));
    // The click is on the current tile, so the result has to return to the view without being
    // computed again.
    EXPECT_TRUE(m_Runs.empty());
    EXPECT_EQ(preview.GetPictureWidth(), CPostProcessing::GetBufferSize().width());
    EXPECT_EQ(preview.GetPictureHeight(), CPostProcessing::GetBufferSize().height());
}

TEST_F(PreviewControlTest, UncheckingThePostProcessingActionOnlySwitchesTheDocks)
{
    OpenDocument();
    SelectPreset(0);
    QAction *action = m_pWindow->m_pPostProcessingAct;
    // QAction::trigger() does nothing on a disabled action, and the test would then pass without
    // having tried anything.
    action->setEnabled(true);
    m_pWindow->updateDockWidgets(OrvMainWindow::ePOSTPROCESSING_DOCK);
    ASSERT_TRUE(action->isChecked());
    // A pending change is planted as a probe: an update started by mistake would show up both as a
    // recorded run and as a cleared flag.
    m_pWindow->m_pCurrentPostProcessing->m_bParametersChanged = true;

    action->trigger();
    EXPECT_TRUE(action->isChecked());
    EXPECT_TRUE(m_Runs.empty());
    EXPECT_TRUE(m_pWindow->m_pCurrentPostProcessing->m_bParametersChanged);
}

TEST_F(PreviewControlTest, PostProcessingRendersTheSelectedPresetAndTheTiles)
{
    OpenDocument();
    // The highlight decides which preset postProcessing() takes. The others are cleared first, so
    // that tile 1 is the only candidate.
    m_pWindow->m_pPresetsDockWidget->resetLabelHighlights();
    Tile(1)->SetLabelHighlight(true);
    Tile(1)->m_bCalculated = true;
    m_pWindow->m_pImagePreview->SetRefreshButtonEnabled(true);

    m_pWindow->postProcessing();
    EXPECT_EQ(m_pWindow->m_pCurrentPostProcessing, Tile(1)->m_pPostProcessing);
    EXPECT_EQ(Count(EComputation::eMAIN), 1);
    // Only a lower bound: the test does not fix how many tiles have been requested by the time the
    // call returns.
    EXPECT_GE(TileRequests(), 1);
    EXPECT_FALSE(RefreshEnabled());
    EXPECT_TRUE(m_pWindow->m_pPostProcessingAct->isChecked());
    EXPECT_EQ(OrvPresetTimerStopHelper::m_uiRefCnt, 0u);
    // Ends previews that are still outstanding, so that none runs on while the fixture is taken
    // down.
    m_pWindow->m_pPresetsDockWidget->StopAllPreviews();
}

// The presets dock is hidden in every mode: an edit renders no tile for it,
// only the main result. The tile waits, and is drawn with the newest values
// once the dock is shown.
TEST_F(PreviewControlTest, AHiddenPresetsDockRendersNoTileUntilItIsShown)
{
    // A Qt widget becomes visible only when its ancestors are, so without this the dock's own
    // show() further down would not bring it on screen.
    m_pWindow->show();
    OpenDocument();
    SelectPreset(0);
    ASSERT_TRUE(m_pWindow->m_pPresetsDockWidget->isHidden());
    CPostProcessing *preset = m_pWindow->m_pCurrentPostProcessing;
    for (int edit = 0; edit < 3; ++edit) {
        preset->m_bParametersChanged = true;
        m_pWindow->updateCurrentPostProcessing();
    }
    // Three edits give three main results but a single entry in the list of skipped tiles: a tile
    // already waiting is not added again.
    EXPECT_EQ(Count(EComputation::eMAIN), 3);
    EXPECT_EQ(Count(EComputation::eTILE), 0);
    ASSERT_EQ(m_pWindow->m_SkippedTiles.size(), 1u);
    EXPECT_EQ(m_pWindow->m_SkippedTiles.front(), Tile(0));

    m_Runs.clear();
    m_pWindow->m_pPresetsDockWidget->show();
    // Lets whatever showing the dock has queued run before the tiles are counted.
    QCoreApplication::processEvents();
    ASSERT_EQ(Count(EComputation::eTILE), 1);
    EXPECT_EQ(m_Runs.front().preset, Tile(0)->m_pPostProcessing);
    EXPECT_TRUE(m_pWindow->m_SkippedTiles.empty());
    // The main result was already up to date after the last edit, so showing the dock draws the
    // tile and nothing else.
    EXPECT_EQ(Count(EComputation::eMAIN), 0);
}

// While another thread holds the engine (a batch row computing at full
// size) a tile does not wait for it on the event loop: it is drawn once the
// engine is free again.
TEST_F(PreviewControlTest, ATileDoesNotWaitForTheEngineOfAnotherThread)
{
    m_pWindow->show();
    OpenDocument();
    SelectPreset(0);
    // Starts from an empty list and an empty record, so that what is found below comes from the
    // one request made while the engine is held.
    m_pWindow->m_SkippedTiles.clear();
    m_Runs.clear();

    // Two signals order the threads: held says that the other thread has the engine, release tells
    // it to let go. The lock is freed when the lambda returns.
    std::promise<void> held;
    std::promise<void> release;
    std::thread other([&held, future = release.get_future()]() mutable {
        const CEngineLocker lock;
        held.set_value();
        future.wait();
    });
    // Without this wait the tile could be requested before the other thread has the lock, and
    // would simply be drawn.
    held.get_future().wait();
    // The presets dock asks for its tile as its timer does.
    m_pWindow->updatePostProcessing(Tile(0)->m_pPostProcessing, Tile(0), true);
    // The call has returned without computing, and the tile is remembered instead. Had it waited
    // for the lock, the test would hang here, as the release comes only later from this same
    // thread.
    EXPECT_EQ(Count(EComputation::eTILE), 0);
    ASSERT_EQ(m_pWindow->m_SkippedTiles.size(), 1u);
    // A retry that still finds the engine busy waits again.
    QTest::qWait(3 * OrvMainWindow::kTileRetryMs);
    EXPECT_EQ(Count(EComputation::eTILE), 0);

    // Has to come before join(): the other thread waits for this signal, so the opposite order
    // would block for ever.
    release.set_value();
    other.join();
    // Drawn with the engine free, once the dock shows it.
    m_pWindow->m_pPresetsDockWidget->show();
    QElapsedTimer timer;
    timer.start();
    // The retry needs a running event loop, so the loop waits in steps of 20 ms and stops at the
    // first tile, giving up after 5 seconds.
    while (Count(EComputation::eTILE) == 0 && timer.elapsed() < 5000)
        QTest::qWait(20);
    EXPECT_EQ(Count(EComputation::eTILE), 1);
    EXPECT_TRUE(m_pWindow->m_SkippedTiles.empty());
    m_pWindow->m_pPresetsDockWidget->StopAllPreviews();
}

TEST_F(PreviewControlTest, RealTimeOffAnOutdatedResultKeepsItsRefreshButton)
{
    OpenDocument();
    SelectPreset(0);
    COptions::getInstance()->m_bAutoRecalculate = false;
    m_pWindow->m_pCurrentPostProcessing->m_bParametersChanged = true;
    m_pWindow->updateCurrentPostProcessing();
    ASSERT_TRUE(RefreshEnabled());

    // Entering the post-processing view again leaves the current preset's
    // result as it is: it is still out of date.
    m_pWindow->postProcessing();
    // The same call computes one main result when no preset is current yet; here the current
    // preset is kept, and with it the pending change.
    EXPECT_EQ(Count(EComputation::eMAIN), 0);
    EXPECT_TRUE(RefreshEnabled());

    m_pWindow->refreshClicked();
    EXPECT_EQ(Count(EComputation::eMAIN), 1);
    EXPECT_FALSE(RefreshEnabled());
    m_pWindow->m_pPresetsDockWidget->StopAllPreviews();
}

// One row: the mode to switch to, which also decides the resolution expected afterwards.
struct SPreviewModeCase
{
    const char *name;
    bool preview;
};

class PreviewModeTest : public PreviewWindowTest, public ::testing::WithParamInterface<SPreviewModeCase>
{
};

TEST_P(PreviewModeTest, SwitchingMergesAndRecomputesAtTheNewResolution)
{
    OpenDocument();
    SelectPreset(0);
    COptions::getInstance()->m_bAutoRecalculate = false; // recomputes whatever the real-time mode

    m_pWindow->previewModeToggled(GetParam().preview);
    EXPECT_EQ(COptions::getInstance()->m_bUsePreviewBuffers, GetParam().preview);
    // The exposures are merged again because the buffers change size, and the preset is then
    // computed once on the merged result.
    EXPECT_EQ(Count(EComputation::eMERGE), 1);
    EXPECT_EQ(Count(EComputation::eMAIN), 1);
    const CExposureSeries *series = m_pWindow->m_pExposureSeries;
    // The expected size comes from the series itself, so the test does not depend on the
    // dimensions of the fixture's pictures.
    const QSize expected = GetParam().preview ? QSize(series->m_iPreviewWidth, series->m_iPreviewHeight)
                                              : QSize(series->m_iWidth, series->m_iHeight);
    EXPECT_EQ(CPostProcessing::GetBufferSize(), expected);
    EXPECT_EQ(m_pWindow->m_pImagePreview->GetPictureWidth(), expected.width());
    EXPECT_FALSE(RefreshEnabled());
}

INSTANTIATE_TEST_SUITE_P(Modes, PreviewModeTest,
                         ::testing::Values(SPreviewModeCase{"Reduced", true}, SPreviewModeCase{"FullSize", false}),
                         [](const ::testing::TestParamInfo<SPreviewModeCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(PreviewControlTest, ChangesDuringAComputationRunOnceAfterwardsWithTheNewestValues)
{
    OpenDocument();
    SelectPreset(0);
    CPostProcessing *preset = m_pWindow->m_pCurrentPostProcessing;

    // Two slider moves reach the window while the first computation runs
    // (the progress window processes events).
    std::vector<float> seen;
    // Counts how many main computations are inside the observer at once; a nested one would raise
    // the maximum to 2.
    int depth = 0;
    int maxDepth = 0;
    // The observer is called from within the computation, which makes it the place to send changes
    // while the engine is busy.
    OrvMainWindow::SetComputationObserver([&](EComputation kind, CPostProcessing *p) {
        if (kind != EComputation::eMAIN)
            return;
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        // Recorded before the nested edits below overwrite the value, so the first entry is the
        // 0.5 the computation was started with.
        seen.push_back(p->m_fGreyScaleColor);
        // Only the first run sends new changes; otherwise every repeat would ask for another one.
        if (seen.size() == 1) {
            EXPECT_TRUE(m_pWindow->EngineGuard()->IsBusy());
            p->m_fGreyScaleColor = 0.25f;
            p->m_bParametersChanged = true;
            m_pWindow->updateCurrentPostProcessing();
            p->m_fGreyScaleColor = 0.75f;
            p->m_bParametersChanged = true;
            m_pWindow->updateCurrentPostProcessing();
        }
        --depth;
    });

    preset->m_fGreyScaleColor = 0.5f;
    preset->m_bParametersChanged = true;
    m_pWindow->updateCurrentPostProcessing();
    // Both nested updates have returned without computing. They are kept as a pending request,
    // which runs from the event loop and not inside this call.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(m_pWindow->EngineGuard()->HasPending());

    // Two rounds, so that a surplus repeat would also get its chance to run and be counted.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FLOAT_EQ(seen[0], 0.5f);
    // The two requests have become one run with the values found at its start: 0.5 is computed,
    // then 0.75, and 0.25 is never seen.
    EXPECT_FLOAT_EQ(seen[1], 0.75f);
    EXPECT_EQ(maxDepth, 1);
    EXPECT_FALSE(m_pWindow->EngineGuard()->HasPending());
    EXPECT_FALSE(preset->m_bParametersChanged);
}

TEST_F(PreviewControlTest, TheModelHooksAnswerForTheWindow)
{
    OpenDocument();
    // The window answers for the pipeline and the series from its
    // construction on.
    IPostProcessingHost *host = PostProcessingSeams::Host();
    ASSERT_NE(host, nullptr);
    ISeriesHost *seriesHost = SeriesHost::Installed();
    ASSERT_NE(seriesHost, nullptr);

    QSize size;
    const unsigned short *buffer = host->GetActualHDRBuffer(size);
    EXPECT_EQ(buffer, m_pWindow->m_pExposureSeries->m_pusPreviewBuffer);
    EXPECT_EQ(size, QSize(m_pWindow->m_pExposureSeries->m_iPreviewWidth, m_pWindow->m_pExposureSeries->m_iPreviewHeight));
    // The stencil window's published record, empty for a new document;
    // the pipeline applies it through the stencil stage.
    const void *stencils = host->GetStencilRawData();
    ASSERT_NE(stencils, nullptr);
    EXPECT_EQ(static_cast<const SStencilRawData *>(stencils)->uiCount, 0u);
    // The setter returns the function installed before, which is how the test reads it. It leaves
    // null in place meanwhile, so the old function is put back right after the check.
    const CPostProcessing::StencilCopyFunction copy = CPostProcessing::SetStencilCopyFunction(nullptr);
    EXPECT_EQ(copy, &StencilCopyStage::Apply);
    CPostProcessing::SetStencilCopyFunction(copy);
    // Full runs apply the selective painter's masks through the local
    // editing stage.
    const CPostProcessing::SelectivePaintingFunction painting = CPostProcessing::SetSelectivePaintingFunction(nullptr);
    EXPECT_EQ(painting, &SelectivePaintingStage::Apply);
    CPostProcessing::SetSelectivePaintingFunction(painting);

    // The dock reaches the same buffers through its own host.
    IPostProcessingDockHost *dockHost = PostProcessingDockHost::Host();
    ASSERT_NE(dockHost, nullptr);
    // The two pairs start from different values, -1 and -2, so that sizes which neither call has
    // written cannot compare as equal.
    int width = -1;
    int height = -1;
    int windowWidth = -2;
    int windowHeight = -2;
    EXPECT_EQ(dockHost->GetActualHDRBuffer(&width, &height),
              m_pWindow->GetActualHDRBuffer(&windowWidth, &windowHeight));
    EXPECT_EQ(QSize(width, height), QSize(windowWidth, windowHeight));
    EXPECT_EQ(dockHost->GetActualResultBuffer(&width, &height),
              m_pWindow->GetActualResultBuffer(&windowWidth, &windowHeight));
    EXPECT_EQ(QSize(width, height), QSize(windowWidth, windowHeight));
    EXPECT_EQ(dockHost->GetActualPPBuffer(&width, &height),
              m_pWindow->GetActualPPBuffer(&windowWidth, &windowHeight));
    EXPECT_EQ(QSize(width, height), QSize(windowWidth, windowHeight));
    // The dock's browsers fill the window's variant browser; the stage is
    // the window's post-processing action.
    ASSERT_NE(m_pWindow->m_pAlgorithmBrowser, nullptr);
    EXPECT_EQ(dockHost->VariantBrowser(), m_pWindow->m_pAlgorithmBrowser);
    EXPECT_EQ(dockHost->IsPostProcessingView(), m_pWindow->m_pPostProcessingAct->isChecked());
    // Flips the action to show that the dock host follows its present state, then flips it back
    // for the checks that follow.
    m_pWindow->m_pPostProcessingAct->setChecked(!m_pWindow->m_pPostProcessingAct->isChecked());
    EXPECT_EQ(dockHost->IsPostProcessingView(), m_pWindow->m_pPostProcessingAct->isChecked());
    m_pWindow->m_pPostProcessingAct->setChecked(!m_pWindow->m_pPostProcessingAct->isChecked());

    // The counter is compared with its value before the call, since opening the document may
    // already have raised it.
    const int changes = m_pWindow->m_iChangeCounter;
    SeriesHost::Installed()->MergeStarted();
    EXPECT_EQ(m_pWindow->m_iChangeCounter, changes + 1);
    EXPECT_TRUE(m_pWindow->HasUnsavedChanges());
    // A new merge is a change a project save would keep.
    EXPECT_TRUE(m_pWindow->m_pSaveProjectAct->isEnabled());

    // The fit waits until the view shows a picture of the document's size;
    // then it fits once.
    m_pWindow->m_bFirstCalculation = true;
    // A picture of 7 by 5 does not have the document's size, so the request to fit must leave the
    // flag set for later.
    m_pWindow->m_pImagePreview->SetPixmap(QPixmap(7, 5));
    host->FitToScreenOnFirstCalculation();
    EXPECT_TRUE(m_pWindow->m_bFirstCalculation);
    // Puts the document's picture into the view; this is what completes the waiting fit and clears
    // the flag.
    m_pWindow->updateExposureDisplay(false, true, false);
    EXPECT_FALSE(m_pWindow->m_bFirstCalculation);
    EXPECT_TRUE(m_pWindow->m_pImagePreview->IsFitChecked());

    // The pipeline and series hosts only have to be other than the window's afterwards, while the
    // dock's host has to be null.
    m_pWindow->UnregisterModelHosts();
    EXPECT_NE(PostProcessingSeams::Host(), host);
    EXPECT_NE(SeriesHost::Installed(), seriesHost);
    EXPECT_EQ(PostProcessingDockHost::Host(), nullptr);
}

} // namespace
