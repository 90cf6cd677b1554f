// The HDR view's controls in the main window: exposure values and weights of
// the exposure dock, the operator dock's requests, the preview's geometry and
// clipping buttons, and the HDR-dynamics optimisation over the open series.

#include "tests/app/mainwindow/previewfixture.h"

#include "app/frame/orvslider.h"
#include "app/operatordock/orvoperatordockwidget.h"
#include "app/views/orvexposuredockwidget.h"
#include "app/views/orvexposuregroupbox.h"
#include "app/frame/GUI_ComboBox.h"
#include "app/frame/guistyle.h"
#include "app/postprocessing/exportarea.h"
#include "app/tools/orvstatistic.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_statistics.h"
#include "model/rawloadsettings.h"
#include "tests/app/mainwindow/continuepresser.h"
#include "tests/support/modalwindows.h"
#include "tests/model/imagefixtures.h"

#include <FreeImage.h>

#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <cmath>

namespace
{
using previewfixture::PreviewWindowTest;

// Opens a document for each test and keeps its master exposure at hand. The tests drive the docks'
// signals or the window's methods, then compare the recorded merge and main runs with what the
// real-time option allows.
class HDRViewTest : public PreviewWindowTest
{
protected:
    void SetUp() override
    {
        PreviewWindowTest::SetUp();
        // The RAW settings are reached through free functions and outlive the window. Tests here
        // change the deghost values, so they are saved before the test body and put back in
        // TearDown.
        m_SavedRaw = RawLoadSettings();
        OpenDocument();
        // Valid while the opened document stays open; a test that starts a new project must not
        // use it afterwards.
        m_pMaster = m_pWindow->m_pExposureSeries->m_pMaster;
    }
    void TearDown() override
    {
        PreviewWindowTest::TearDown();
        SetRawLoadSettings(m_SavedRaw);
    }

    void ShowHDRView() { m_pWindow->updateDockWidgets(OrvMainWindow::eEXPOSURE_DOCK); }

    // A synthetic exposure of the master at ev, taken into the series.
    CExposure *AddSynthetic(float ev)
    {
        // Synthetic() computes the picture from the master, so a document has to be open. The
        // pointer is returned for checks and must not be used once the exposure is deleted from
        // the series.
        auto *synthetic = new CExposure;
        EXPECT_TRUE(synthetic->Synthetic(m_pMaster, ev));
        m_pWindow->m_pExposureSeries->AddExposure(synthetic);
        return synthetic;
    }

    CExposure *m_pMaster = nullptr;
    SRawLoadSettings m_SavedRaw;
};

TEST_F(HDRViewTest, ExposureValueChanges)
{
    struct Case
    {
        const char *name;
        bool realTime;
        float ev;
        int merges;
        bool refreshEnabled;
    };
    // The rows build on each other. The master starts at 0.5, so the first row changes nothing and
    // runs no merge even in real time. The second moves it to 0.7 and merges; the third moves it
    // to 0.3 and leaves the merge to the refresh button. Putting the first row later would turn it
    // into a real change.
    const Case cases[] = {
        {"own value", true, 0.5f, 0, false},
        {"real time", true, 0.7f, 1, false},
        {"real time off", false, 0.3f, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        COptions::getInstance()->m_bAutoRecalculate = c.realTime;
        // Button, dock and run list are put into the opposite or empty state first, so what is
        // found afterwards comes from this change and not from the row before.
        m_pWindow->m_pImagePreview->SetRefreshButtonEnabled(false);
        m_pWindow->m_pExposureSeriesDock->hide();
        m_Runs.clear();
        // The exposure dock reports the change.
        emit m_pWindow->m_pExposureSeriesDock->GroupBox()->synExposureValueChanged(m_pMaster, c.ev);
        EXPECT_FLOAT_EQ(m_pMaster->m_fExposureValue, c.ev);
        EXPECT_EQ(Count(OrvMainWindow::EComputation::eMERGE), c.merges);
        EXPECT_EQ(RefreshEnabled(), c.refreshEnabled);
        // isVisibleTo() asks whether the dock would show if the window did, so the check does not
        // need the window on screen.
        EXPECT_TRUE(m_pWindow->m_pExposureSeriesDock->isVisibleTo(m_pWindow.get())) << "dock mode 1";
    }
}

TEST_F(HDRViewTest, ChangingTheMastersValueDerivesTheSyntheticsAgain)
{
    CExposure *synthetic = AddSynthetic(0.3f);
    m_pWindow->synExposureValueChanged(m_pMaster, 0.8f);

    // Derived from the master after its change, so it holds the pixels a fresh derivation gives. A
    // synthetic left as it was would still hold those made from the master's former value.
    CExposure expected;
    ASSERT_TRUE(expected.Synthetic(m_pMaster, 0.3f));
    EXPECT_FLOAT_EQ(synthetic->m_fExposureValue, 0.3f);
    // Three channel values for each pixel.
    const size_t values = size_t(m_pMaster->m_iWidth) * size_t(m_pMaster->m_iHeight) * 3;
    // The synthetic keeps its own value of 0.3; just its pixels are made again.
    EXPECT_TRUE(std::equal(synthetic->m_pusBuffer, synthetic->m_pusBuffer + values, expected.m_pusBuffer));
}

TEST_F(HDRViewTest, AWeightKeepsThePresetOnlyWhenThePresetSetIt)
{
    struct Case
    {
        float weightBefore;
        int presetAfter;
    };
    // A negative weight before the edit leaves the luminance preset chosen, while a weight of 0.5
    // already there makes the box fall back to entry 0. The new weight is stored and merged in
    // both cases.
    for (const Case c : {Case{-1.0f, OrvExposureDockWidget::eWP_LUMINANCE}, Case{0.5f, 0}}) {
        SCOPED_TRACE(c.weightBefore);
        // Chosen anew for each case, and before m_Runs is cleared, so that the single merge
        // counted below belongs to the weight alone.
        m_pWindow->m_pExposureSeriesDock->ResetPresetToIndex(OrvExposureDockWidget::eWP_LUMINANCE);
        m_pMaster->m_fGlobalWeight = c.weightBefore;
        m_Runs.clear();
        emit m_pWindow->m_pExposureSeriesDock->GroupBox()->globalWeightChanged(m_pMaster, 0.7f);
        EXPECT_FLOAT_EQ(m_pMaster->m_fGlobalWeight, 0.7f);
        EXPECT_EQ(m_pWindow->m_pExposureSeriesDock->PresetComboBox()->currentIndex(), c.presetAfter);
        EXPECT_EQ(Count(OrvMainWindow::EComputation::eMERGE), 1);
    }
}

TEST_F(HDRViewTest, AGeometryChangeWithRealTimeOffLeavesTheRefreshButtonUsable)
{
    // Gives the window a current post-processing, without which there would be nothing for the
    // main run to compute.
    SelectPreset(0);
    struct Case
    {
        bool realTime;
        int mainRuns;
        bool refreshEnabled;
    };
    // The order serves the check: the first case leaves the refresh button enabled, so the second
    // also shows that a finished real-time run disables it again.
    for (const Case c : {Case{false, 0, true}, Case{true, 1, false}}) {
        SCOPED_TRACE(c.realTime);
        COptions::getInstance()->m_bAutoRecalculate = c.realTime;
        m_Runs.clear();
        emit m_pWindow->m_pImagePreview->geometryClicked();
        EXPECT_EQ(Count(OrvMainWindow::EComputation::eMERGE), 1) << "the series merges with force";
        EXPECT_EQ(Count(OrvMainWindow::EComputation::eMAIN), c.mainRuns);
        EXPECT_EQ(RefreshEnabled(), c.refreshEnabled);
    }
}

TEST_F(HDRViewTest, TheClippingDisplayRecomputesOnlyThePostProcessingView)
{
    struct Case
    {
        bool hdrView;
        int mainRuns;
    };
    SelectPreset(0);
    for (const Case c : {Case{true, 0}, Case{false, 1}}) {
        SCOPED_TRACE(c.hdrView);
        // The view is switched before the list is cleared, so runs caused by the switch are not
        // counted as the button's.
        m_pWindow->updateDockWidgets(c.hdrView ? OrvMainWindow::eEXPOSURE_DOCK : OrvMainWindow::ePRESETS_DOCK);
        m_Runs.clear();
        emit m_pWindow->m_pImagePreview->showLimitsClicked();
        EXPECT_EQ(Count(OrvMainWindow::EComputation::eMAIN), c.mainRuns);
        EXPECT_EQ(Count(OrvMainWindow::EComputation::eMERGE), 0);
    }
}

TEST_F(HDRViewTest, DeletingActivatingAndDeghostingAnExposure)
{
    ShowHDRView();
    CExposureSeries *series = m_pWindow->m_pExposureSeries;
    CExposure *synthetic = AddSynthetic(0.3f);

    COptions::getInstance()->m_bAutoRecalculate = false;
    // With real time off the exposure changes state at once, but the result waits for the refresh
    // button.
    m_pWindow->activateExposure(synthetic, false);
    EXPECT_FALSE(synthetic->m_bActive);
    EXPECT_EQ(Count(OrvMainWindow::EComputation::eMERGE), 0);
    EXPECT_TRUE(RefreshEnabled());

    // The master is kept; another exposure goes, and the refresh with it.
    m_pWindow->deleteExposure(m_pMaster);
    // Two exposures remain, the master and the synthetic one: the request to delete the master had
    // no effect.
    EXPECT_EQ(series->m_vecExposures.size(), 2);
    m_pWindow->deleteExposure(synthetic);
    EXPECT_EQ(series->m_vecExposures.size(), 1);
    // The button was enabled by the deactivation above; with the single picture left there is
    // nothing to refresh.
    EXPECT_FALSE(RefreshEnabled());

    COptions::getInstance()->m_bAutoRecalculate = true;
    ASSERT_NE(m_pMaster->m_pusMWeightPreview, nullptr);
    // A marker value, so that the zero found below proves the map was cleared and not just empty
    // from the start.
    m_pMaster->m_pusMWeightPreview[0] = 1234;
    m_Runs.clear();
    // The argument asks for the merge: false clears the map and stops there, true merges too.
    m_pWindow->DeGhostErase(false);
    EXPECT_EQ(m_pMaster->m_pusMWeightPreview[0], 0);
    EXPECT_EQ(Count(OrvMainWindow::EComputation::eMERGE), 0);
    m_pWindow->DeGhostErase(true);
    EXPECT_EQ(Count(OrvMainWindow::EComputation::eMERGE), 1) << "a merge with force";
    EXPECT_TRUE(m_pWindow->m_pOrvOperatorDock->isVisibleTo(m_pWindow.get()));
}

TEST_F(HDRViewTest, TheOptimisationStopsAfterTwoPassesWithRealTimeOff)
{
    ShowHDRView();
    COptions::getInstance()->m_bAutoRecalculate = false;
    OrvOperatorDockWidget *dock = m_pWindow->m_pOrvOperatorDock;
    int width = 0;
    int height = 0;
    // Measured before the optimisation from the buffer the window shows. With real time off no
    // merge replaces that buffer, so the expected value can be worked out here independently.
    const unsigned short *hdr = m_pWindow->GetActualHDRBuffer(&width, &height);
    ASSERT_NE(hdr, nullptr);
    const float luminance = MP_UI_GetAverageLuminanceFull(hdr, float(width), float(height));
    m_Runs.clear();

    dock->optimizeSigmoidByValue(2.2f);

    // Without a merge the second pass finds the same picture as the first, so it brings no new
    // value and the loop ends there.
    EXPECT_EQ(dock->LastOptimizationPasses(), 2);
    EXPECT_EQ(Count(OrvMainWindow::EComputation::eMERGE), 0);
    EXPECT_TRUE(RefreshEnabled());
    // The expected value goes through a slider as well, so both sides undergo the same conversion
    // between float and slider position. A mean luminance of 0.5, for example, would give 0.5 to
    // the power of 2.2, about 0.218, before that conversion.
    OrvSlider expected(nullptr, QString(), QString(), -100, 100);
    expected.SetValueF(std::pow(1.0f - luminance, 2.2f));
    EXPECT_FLOAT_EQ(dock->SigmoidSlider()->GetValueF(), expected.GetValueF());
}

TEST_F(HDRViewTest, WithRealTimeOnEveryOptimisationPassMerges)
{
    ShowHDRView();
    OrvOperatorDockWidget *dock = m_pWindow->m_pOrvOperatorDock;
    m_Runs.clear();
    dock->optimizeSigmoidByValue(0.5f);
    // The number of passes depends on the picture, so the test sets a range of 2 to 10 and ties
    // the merges to the number reported.
    EXPECT_GE(dock->LastOptimizationPasses(), 2);
    EXPECT_LE(dock->LastOptimizationPasses(), 10);
    EXPECT_EQ(Count(OrvMainWindow::EComputation::eMERGE), dock->LastOptimizationPasses());
}

TEST_F(HDRViewTest, AnsweringYesRunsThePassesInPreviewModeAndSwitchesBack)
{
    ShowHDRView();
    QPushButton *previewButton = m_pWindow->m_pImagePreview->m_pPreviewModeButton;
    // The question whether to use preview mode needs the mode to be off at the start.
    if (previewButton->isChecked())
        previewButton->toggle();
    ASSERT_FALSE(COptions::getInstance()->m_bUsePreviewBuffers);
    int previewMerges = 0;
    // The option is read at the moment of each merge, since it is off again by the time the call
    // returns.
    OrvMainWindow::SetComputationObserver([&previewMerges](OrvMainWindow::EComputation kind, CPostProcessing *) {
        if (kind == OrvMainWindow::EComputation::eMERGE && COptions::getInstance()->m_bUsePreviewBuffers)
            ++previewMerges;
    });
    // Has to exist before the optimisation starts: the message box holds up that call until a
    // button is pressed. The button is found by its German text, so a changed label would leave
    // the box unanswered.
    TestModal::CShownWindows<QMessageBox> driver([](QMessageBox &box) {
        for (QAbstractButton *button : box.buttons())
            if (button->text() == QStringLiteral("Ja"))
                button->click();
    }, TestModal::eFirst);
    m_pWindow->m_pOrvOperatorDock->optimizeSigmoidByValue(2.2f);

    EXPECT_EQ(driver.Shown(), 1);
    // At least one merge for each pass; switching the mode may add merges of its own, so the
    // number is not fixed.
    EXPECT_GE(previewMerges, m_pWindow->m_pOrvOperatorDock->LastOptimizationPasses());
    // Option and button are checked separately, because they are two states that have to agree.
    EXPECT_FALSE(COptions::getInstance()->m_bUsePreviewBuffers);
    EXPECT_FALSE(previewButton->isChecked());
}

TEST_F(HDRViewTest, TheOperatorDockAndTheHandOverReachTheWindow)
{
    OrvOperatorDockWidget *dock = m_pWindow->m_pOrvOperatorDock;
    // The signal is sent as the dock would send it, so the test covers the window's connection and
    // not just its slot.
    emit dock->operatorUpdatedForced();
    EXPECT_EQ(Count(OrvMainWindow::EComputation::eMERGE), 1);
    EXPECT_TRUE(dock->isVisibleTo(m_pWindow.get())) << "dock mode 2";

    m_pWindow->SetImportApplication(QStringLiteral("Photoshop"), QStringLiteral("FILTER"));
    const ExportArea::Buttons buttons = dock->ExportButtons();
    // isHidden() tells whether the button itself was hidden, whatever the state of the dock around
    // it.
    EXPECT_FALSE(buttons[ExportArea::ePHOTOSHOP]->isHidden());
    EXPECT_FALSE(buttons[ExportArea::eCANCEL]->isHidden());
    EXPECT_TRUE(buttons[ExportArea::eLIGHTROOM]->isHidden());
}

// The exposure dock's "synthetic" toggle: a null exposure asks for one more
// (nothing while the series holds one picture only), a loaded exposure
// becomes a synthetic one of the master, and a synthetic one that has a file
// is read from it again.
TEST_F(HDRViewTest, TheSyntheticToggleAddsSwitchesAndReloads)
{
    ShowHDRView();
    COptions::getInstance()->m_bAutoRecalculate = false;
    CExposureSeries *series = m_pWindow->m_pExposureSeries;
    OrvExposureGroupBox *box = m_pWindow->m_pExposureSeriesDock->GroupBox();
    // Disables the refresh button and clears the run list before each toggle, so that every step
    // below is judged on its own.
    const auto toggle = [&](CExposure *exposure) {
        m_pWindow->m_pImagePreview->SetRefreshButtonEnabled(false);
        m_Runs.clear();
        emit box->syntheticExposure(exposure);
    };

    // One picture: the series is full, nothing is added.
    toggle(nullptr);
    // The master alone leaves no room for a synthetic exposure, so the request ends without an
    // addition or a refresh.
    EXPECT_EQ(series->m_vecExposures.size(), 1);
    EXPECT_FALSE(RefreshEnabled());

    // With a second exposure a null one adds a synthetic exposure; the
    // result waits for the refresh button.
    CExposure *loaded = seriesfixtures::MakeExposure(kWidth, kHeight, seriesfixtures::Shifted(3, 2),
                                                     QStringLiteral("b"));
    ASSERT_NE(loaded, nullptr);
    series->AddExposure(loaded);
    toggle(nullptr);
    // The master, the loaded exposure and the new synthetic one.
    ASSERT_EQ(series->m_vecExposures.size(), 3);
    EXPECT_EQ(std::count_if(series->m_vecExposures.begin(), series->m_vecExposures.end(),
                            [](const CExposure *e) { return e->m_bSynthetic; }),
              1);
    // This merge runs although real time is off.
    EXPECT_EQ(Count(OrvMainWindow::EComputation::eMERGE), 1);
    EXPECT_TRUE(RefreshEnabled());

    // The loaded exposure becomes a synthetic one of the master.
    toggle(loaded);
    // Looks the pointer up in the series before it is used, since the toggle could have replaced
    // the object. The exposure is changed in place and the series keeps its three entries.
    ASSERT_TRUE(series->Exists(loaded));
    EXPECT_TRUE(loaded->m_bSynthetic);
    EXPECT_EQ(series->m_vecExposures.size(), 3);
    EXPECT_EQ(Count(OrvMainWindow::EComputation::eMERGE), 1);

    // A synthetic exposure with a file is loaded from it again and merged.
    QTemporaryDir dir;
    // The path decides what the next toggle does: a synthetic exposure with a file is read again.
    // The picture is written in the size of the series, so that it can be merged with the others.
    loaded->m_sFilePath = dir.filePath(QStringLiteral("b.tif"));
    ASSERT_TRUE(WritePicture(loaded->m_sFilePath, FIF_TIFF, FIT_BITMAP, kWidth, kHeight));
    toggle(loaded);
    ASSERT_TRUE(series->Exists(loaded));
    EXPECT_FALSE(loaded->m_bSynthetic);
    EXPECT_FLOAT_EQ(loaded->m_fExposureValue, 0.5f);
    EXPECT_EQ(series->m_vecExposures.size(), 3);
    EXPECT_EQ(Count(OrvMainWindow::EComputation::eMERGE), 1);
    EXPECT_TRUE(m_pWindow->m_pExposureSeriesDock->isVisibleTo(m_pWindow.get()));
}

TEST_F(HDRViewTest, TheHeatMapButtonMergesAfterDroppingTheSnapshot)
{
    ShowHDRView();
    // Nothing changed since the last merge: only the dropped snapshot makes
    // the merge run.
    m_pWindow->m_pExposureSeries->RememberState();
    // A precondition for the count below: with no change pending, a merge that asks for changes
    // first would be skipped.
    ASSERT_FALSE(m_pWindow->m_pExposureSeries->HasStateChanged(false));
    m_Runs.clear();
    emit m_pWindow->m_pImagePreview->showHeatmapClicked();
    EXPECT_EQ(Count(OrvMainWindow::EComputation::eMERGE), 1);
    // The merged picture is what the HDR view shows, so no post-processing run follows.
    EXPECT_EQ(Count(OrvMainWindow::EComputation::eMAIN), 0);
}

TEST_F(HDRViewTest, AForcedUpdateMergesAndRedrawsTheHDRViewOnlyWhenAsked)
{
    for (const bool redraw : {false, true}) {
        SCOPED_TRACE(redraw);
        // Leaves the HDR view in each round. Otherwise the exposure dock could still be visible
        // from before and the check at the end would say nothing.
        m_pWindow->updateDockWidgets(OrvMainWindow::ePRESETS_DOCK);
        ASSERT_FALSE(m_pWindow->m_pExposureSeriesDock->isVisibleTo(m_pWindow.get()));
        m_Runs.clear();
        // The exposure dock's road.
        m_pWindow->m_pExposureSeriesDock->m_fnUpdateHDRForced(redraw);
        EXPECT_EQ(Count(OrvMainWindow::EComputation::eMERGE), 1);
        EXPECT_EQ(m_pWindow->m_pExposureSeriesDock->isVisibleTo(m_pWindow.get()), redraw) << "dock mode 1";
    }
}

TEST_F(HDRViewTest, EditingTheExposureLatitudeEntersTheHDRView)
{
    SelectPreset(0);
    ASSERT_NE(m_pWindow->m_pCurrentPostProcessing, nullptr);
    // Both modes are set to the opposite of what is expected afterwards, so leftovers from an
    // earlier test cannot make the checks pass.
    MP_UI_SetDisplayGammaHDRMode(0);
    MP_UI_SetLimitPixelMode(1);
    // Set so that the null pointer found below is an effect of the call.
    m_pWindow->m_pSelectedExposure = m_pMaster;

    m_pWindow->editExposureLatitude();

    EXPECT_EQ(MP_UI_GetDisplayGammaHDRMode(), 1);
    EXPECT_EQ(MP_UI_GetLimitPixelMode(), 0) << "the clipping display is off";
    EXPECT_TRUE(m_pWindow->m_pExposureSeriesDock->isVisibleTo(m_pWindow.get()));
    // Entering the HDR view gives up the current post-processing chosen by SelectPreset().
    EXPECT_EQ(m_pWindow->m_pCurrentPostProcessing, nullptr);
    // Coming from the post-processing view the series' picture is shown.
    EXPECT_EQ(m_pWindow->m_pSelectedExposure, nullptr);
    // The display mode belongs to the engine and not to the window, so it would carry over into
    // later tests.
    MP_UI_SetDisplayGammaHDRMode(0);
}

// A full deghost pass: the manual maps cleared, the ghost masks made with the
// strength of the RAW development settings, one merge with force.
TEST_F(HDRViewTest, AFullDeghostPassUsesTheRawDevelopmentStrength)
{
    ShowHDRView();
    CExposureSeries *series = m_pWindow->m_pExposureSeries;
    // The same scene with a dark object where the master is bright.
    CExposure *moved = seriesfixtures::MakeExposure(
        kWidth, kHeight,
        [](int x, int y, int c) -> uint16_t {
            // A square of 120 x 120 pixels, 14400 in all, at 1500 in each channel. Everywhere else
            // the picture equals the pattern, so the object is the one difference in content.
            const bool object = x >= 200 && x < 320 && y >= 160 && y < 280;
            return object ? uint16_t(1500) : seriesfixtures::Pattern(x, y, c);
        },
        QStringLiteral("b"));
    ASSERT_NE(moved, nullptr);
    series->AddExposure(moved);
    const size_t pixels = size_t(kWidth) * kHeight;
    // Counts the entries of the moved picture's full-size weight map that are negative as int16_t,
    // which is how the deghosting marks a pixel.
    const auto ghosted = [&] {
        return std::count_if(moved->m_pusMWeight, moved->m_pusMWeight + pixels, [](int16_t v) { return v < 0; });
    };

    std::vector<std::ptrdiff_t> areas;
    for (const float strength : {0.1f, 0.9f}) {
        SCOPED_TRACE(strength);
        // A copy of the current settings with the strength alone changed, so any difference
        // between the two areas comes from it.
        SRawLoadSettings raw = RawLoadSettings();
        raw.deghostSharpness = strength;
        SetRawLoadSettings(raw);
        // The marker stands for a manual edit. It is placed in the master's map because the moved
        // picture's map receives the ghost mask.
        m_pMaster->m_pusMWeight[0] = 1234;
        m_Runs.clear();
        m_pWindow->DeGhostFull(true);
        EXPECT_EQ(m_pMaster->m_pusMWeight[0], 0) << "the manual maps are cleared";
        EXPECT_EQ(Count(OrvMainWindow::EComputation::eMERGE), 1);
        areas.push_back(ghosted());
        // Both strengths have to find something, or the comparison of the areas below would mean
        // little.
        EXPECT_GT(areas.back(), 0);
    }
    // Asks for a difference without saying which strength masks more.
    EXPECT_NE(areas[0], areas[1]) << "the strength decides the masks' reach";

    m_Runs.clear();
    // Without the argument set, the pass leaves the merge to the caller.
    m_pWindow->DeGhostFull(false);
    EXPECT_EQ(Count(OrvMainWindow::EComputation::eMERGE), 0);
}

// On the reduced preview the ratio says little about the photo: while the
// preview's mode button offers the full size, the line asks for it.
TEST_F(HDRViewTest, TheContrastLineAsksForTheFullSizeView)
{
    ShowHDRView();
    OrvOperatorDockWidget *dock = m_pWindow->m_pOrvOperatorDock;
    // Set directly so that the text does not depend on the picture: 255:1 is log2(255) = 7.99 EV,
    // shown as 8.00.
    m_pWindow->m_pExposureSeries->m_fDynamicRange = 255.0f;
    struct SCase
    {
        bool preview;
        bool buttonShown;
        const char *text;
    };
    // The request for full size appears in one combination: preview buffers in use and the button
    // there to leave them. With the button hidden the user could not follow it, so the ratio is
    // shown instead.
    const SCase cases[] = {{true, true, "Dynamik: nur im Vollbild-Modus"},
                           {true, false, "Dynamik: 255:1 ( 8.00 EV)"},
                           {false, true, "Dynamik: 255:1 ( 8.00 EV)"}};
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.text);
        COptions::getInstance()->m_bUsePreviewBuffers = c.preview;
        m_pWindow->m_pImagePreview->SetPreviewButtonVisible(c.buttonShown);
        dock->UpdateHDRContrastLabel();
        EXPECT_EQ(dock->HDRContrastLabel()->text(), QString::fromUtf8(c.text));
    }
}

TEST_F(HDRViewTest, EachDynamicsButtonCountsItsUse)
{
    ShowHDRView();
    // Keeps the clicks from starting a merge for each optimisation pass.
    COptions::getInstance()->m_bAutoRecalculate = false;
    OrvOperatorDockWidget *dock = m_pWindow->m_pOrvOperatorDock;
    // The rows are clicked in this order, and the counts expected below depend on it.
    const struct
    {
        QPushButton *button;
        const char *counter;
    } buttons[] = {{dock->SigmoidDarkButton(), "m_iHDRDynamicHighUsed"},
                   {dock->SigmoidOptimalButton(), "m_iHDRDynamicOptimalUsed"},
                   {dock->SigmoidBrightButton(), "m_iHDRDynamicCompressedUsed"}};
    const auto value = [this](const char *key) {
        return m_pWindow->m_pOrvStatistic->Value(QString::fromLatin1(key));
    };
    for (size_t i = 0; i < std::size(buttons); ++i) {
        SCOPED_TRACE(buttons[i].counter);
        buttons[i].button->click();
        for (size_t k = 0; k < std::size(buttons); ++k)
            EXPECT_EQ(value(buttons[k].counter), k <= i ? 1 : 0) << buttons[k].counter;
    }
}

// A new style repaints the operator dock's export buttons in its colours:
// green, the cancel button red.
TEST_F(HDRViewTest, AStyleChangeRepaintsTheOperatorDocksExportButtons)
{
    const ExportArea::Buttons buttons = m_pWindow->m_pOrvOperatorDock->ExportButtons();
    // Kept from before the switch, so the test can tell a repaint from colours that were right
    // already.
    std::vector<QString> before;
    for (QPushButton *button : buttons)
        before.push_back(button->styleSheet());
    QAction *other = nullptr;
    // Takes the first style from entry 1 on that is not in use. Triggering the current one would
    // change nothing, and the comparison with the old style sheets would fail.
    for (size_t i = 1; i < m_pWindow->m_apStyleSheetAct.size() && !other; ++i)
        if (!m_pWindow->m_apStyleSheetAct[i]->isChecked())
            other = m_pWindow->m_apStyleSheetAct[i];
    ASSERT_NE(other, nullptr);
    // Holds back what the style change prints. The capture has to be ended by GetCapturedStdout(),
    // since a second one cannot start while it is open.
    testing::internal::CaptureStdout();
    other->trigger();
    testing::internal::GetCapturedStdout();
    // Built after the switch, so that the colour codes are replaced by those of the new style.
    const QString green = GUI::ReplaceStyleSheetCodes(GUI::GreenButtonStyleText());
    const QString red = GUI::ReplaceStyleSheetCodes(GUI::RedButtonStyleText());
    // Were the two equal, the loop below could not tell the cancel button from the others.
    ASSERT_NE(green, red);
    for (size_t i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(buttons[i]->styleSheet(), i == ExportArea::eCANCEL ? red : green);
        EXPECT_NE(buttons[i]->styleSheet(), before[i]);
    }
}

TEST_F(HDRViewTest, ANewProjectTakesTheDeGhostValuesOfTheRawDevelopment)
{
    // The values are stored before the new project is made, because that is the moment the dock
    // takes them over. TearDown puts the former settings back.
    SRawLoadSettings raw = RawLoadSettings();
    raw.deghostGroup = true;
    raw.deghostLocalMethod = 0;
    SetRawLoadSettings(raw);
    // Closes the document of the fixture, so m_pMaster must not be used from here on.
    ASSERT_TRUE(m_pWindow->newProject());
    EXPECT_TRUE(m_pWindow->m_pOrvOperatorDock->DeGhostGroupBox()->isChecked());
    EXPECT_EQ(m_pWindow->m_pOrvOperatorDock->DeGhostLocalComboBox()->currentIndex(), 0);
    // The HDR view's docks went with the document.
    EXPECT_FALSE(m_pWindow->m_pExposureSeriesDock->isVisibleTo(m_pWindow.get()));
}

} // namespace

namespace
{
// A project of the real document road, opened again while a document is open.
TEST(HDRViewProject, AProjectWithPresetZeroAndEntropyOpensOverAnOpenDocumentWithEntropy)
{
    // Created before the window, so that what the program stores in the home folder goes to a
    // temporary one.
    CTemporaryHome home;
    ASSERT_TRUE(home.isValid());
    CFixtureFolder files;
    // These engine modes outlive the window and are put back at the end.
    const int askForSave = MP_UI_GetAskForSaveProjectMode();
    const int compression = MP_UI_GetBufferCompressionMode();
    MP_UI_SetBufferCompressionMode(0);
    // Answers the question about saving the open project with 0, so that no box stops the test
    // when the second opening replaces the document. The empty function at the end removes this
    // answer again.
    OrvMainWindow::SetSaveProjectQuestion([] { return 0; });
    // Neither the load nor the project has anything to report; a progress
    // window that stops at an error is answered, so that it fails the test
    // instead of waiting for ever.
    CContinuePresser presser;
    {
        // Starts without a document; the picture is then loaded through the window as a user would
        // do it.
        OrvMainWindow window(-1, QString(), QStringLiteral("Linux (x64 Client)"));
        const QString picture = files.Path(QStringLiteral("trip.jpg"));
        ASSERT_TRUE(WritePicture(picture, FIF_JPEG, FIT_BITMAP, 320, 256, JPEG_QUALITYSUPERB));
        window.loadImage(picture);
        ASSERT_NE(window.m_pExposureSeries, nullptr);

        OrvOperatorDockWidget *dock = window.m_pOrvOperatorDock;
        dock->PresetComboBox()->setCurrentIndex(0);
        // The operator is chosen after the preset. The checks that follow make sure that both
        // choices hold together before they are saved.
        dock->OperatorListWidget()->setCurrentRow(1);
        ASSERT_EQ(dock->PresetComboBox()->currentIndex(), 0);
        ASSERT_EQ(dock->GetKernelName(), QStringLiteral("MP_calcPixelFastHDRentropy"));
        const QString project = files.Path(QStringLiteral("Entropy.acutixProject"));
        // Gives the project its file; saveProject() then writes to this path.
        window.m_strProjectPath = project;
        ASSERT_TRUE(window.saveProject());

        // Opening resets the dock to preset 3 before the project's keys come.
        window.openProject(project);
        ASSERT_NE(window.m_pExposureSeries, nullptr);
        // Kernel and preset are checked separately. If the reset to preset 3 came after the
        // project's keys, or the stored preset brought its own operator with it, the entropy
        // kernel would be lost here.
        EXPECT_EQ(dock->GetKernelName(), QStringLiteral("MP_calcPixelFastHDRentropy"));
        EXPECT_EQ(dock->PresetComboBox()->currentIndex(), 0);
    }
    // Read after the window is gone, so messages from its closing count as well.
    EXPECT_TRUE(presser.Log().isEmpty()) << presser.Log().toStdString();
    OrvMainWindow::SetSaveProjectQuestion({});
    MP_UI_SetAskForSaveProjectMode(askForSave);
    MP_UI_SetBufferCompressionMode(compression);
}
} // namespace
