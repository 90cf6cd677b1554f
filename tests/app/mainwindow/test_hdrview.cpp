// The HDR view's controls in the main window: exposure values and weights of
// the exposure dock, the operator dock's requests, the preview's geometry and
// clipping buttons, and the HDR-dynamics optimisation over the open series.

#include "tests/app/mainwindow/previewfixture.h"

#include "app/frame/orvslider.h"
#include "app/mainwindow/orvoperatordockwidget.h"
#include "app/views/orvexposuredockwidget.h"
#include "app/views/orvexposuregroupbox.h"
#include "app/frame/GUI_ComboBox.h"
#include "engine/core/MP_calc_statistics.h"
#include "model/rawloadsettings.h"
#include "tests/app/mainwindow/dialogdriver.h"
#include "tests/model/imagefixtures.h"

#include <FreeImage.h>

#include <QtWidgets/QMessageBox>

#include <QtWidgets/QPushButton>

#include <cmath>

namespace
{
using previewfixture::PreviewWindowTest;

class HDRViewTest : public PreviewWindowTest
{
protected:
    void SetUp() override
    {
        PreviewWindowTest::SetUp();
        m_SavedRaw = RawLoadSettings();
        OpenDocument();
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
    const Case cases[] = {
        {"own value", true, 0.5f, 0, false},
        {"real time", true, 0.7f, 1, false},
        {"real time off", false, 0.3f, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        COptions::getInstance()->m_bAutoRecalculate = c.realTime;
        m_pWindow->m_pImagePreview->SetRefreshButtonEnabled(false);
        m_pWindow->m_pExposureSeriesDock->hide();
        m_Runs.clear();
        // The exposure dock reports the change.
        emit m_pWindow->m_pExposureSeriesDock->GroupBox()->synExposureValueChanged(m_pMaster, c.ev);
        EXPECT_FLOAT_EQ(m_pMaster->m_fExposureValue, c.ev);
        EXPECT_EQ(Count(OrvMainWindow::EComputation::eMERGE), c.merges);
        EXPECT_EQ(RefreshEnabled(), c.refreshEnabled);
        EXPECT_TRUE(m_pWindow->m_pExposureSeriesDock->isVisibleTo(m_pWindow.get())) << "dock mode 1";
    }
}

TEST_F(HDRViewTest, ChangingTheMastersValueDerivesTheSyntheticsAgain)
{
    CExposure *synthetic = AddSynthetic(0.3f);
    m_pWindow->synExposureValueChanged(m_pMaster, 0.8f);

    CExposure expected;
    ASSERT_TRUE(expected.Synthetic(m_pMaster, 0.3f));
    EXPECT_FLOAT_EQ(synthetic->m_fExposureValue, 0.3f);
    const size_t values = size_t(m_pMaster->m_iWidth) * size_t(m_pMaster->m_iHeight) * 3;
    EXPECT_TRUE(std::equal(synthetic->m_pusBuffer, synthetic->m_pusBuffer + values, expected.m_pusBuffer));
}

TEST_F(HDRViewTest, AWeightKeepsThePresetOnlyWhenThePresetSetIt)
{
    struct Case
    {
        float weightBefore;
        int presetAfter;
    };
    for (const Case c : {Case{-1.0f, OrvExposureDockWidget::eWP_LUMINANCE}, Case{0.5f, 0}}) {
        SCOPED_TRACE(c.weightBefore);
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
    SelectPreset(0);
    struct Case
    {
        bool realTime;
        int mainRuns;
        bool refreshEnabled;
    };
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
    m_pWindow->activateExposure(synthetic, false);
    EXPECT_FALSE(synthetic->m_bActive);
    EXPECT_EQ(Count(OrvMainWindow::EComputation::eMERGE), 0);
    EXPECT_TRUE(RefreshEnabled());

    // The master is kept; another exposure goes, and the refresh with it.
    m_pWindow->deleteExposure(m_pMaster);
    EXPECT_EQ(series->m_vecExposures.size(), 2);
    m_pWindow->deleteExposure(synthetic);
    EXPECT_EQ(series->m_vecExposures.size(), 1);
    EXPECT_FALSE(RefreshEnabled());

    COptions::getInstance()->m_bAutoRecalculate = true;
    ASSERT_NE(m_pMaster->m_pusMWeightPreview, nullptr);
    m_pMaster->m_pusMWeightPreview[0] = 1234;
    m_Runs.clear();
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
    const unsigned short *hdr = m_pWindow->GetActualHDRBuffer(&width, &height);
    ASSERT_NE(hdr, nullptr);
    const float luminance = MP_UI_GetAverageLuminanceFull(hdr, float(width), float(height));
    m_Runs.clear();

    dock->optimizeSigmoidByValue(2.2f);

    EXPECT_EQ(dock->LastOptimizationPasses(), 2);
    EXPECT_EQ(Count(OrvMainWindow::EComputation::eMERGE), 0);
    EXPECT_TRUE(RefreshEnabled());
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
    EXPECT_GE(dock->LastOptimizationPasses(), 2);
    EXPECT_LE(dock->LastOptimizationPasses(), 10);
    EXPECT_EQ(Count(OrvMainWindow::EComputation::eMERGE), dock->LastOptimizationPasses());
}

TEST_F(HDRViewTest, AnsweringYesRunsThePassesInPreviewModeAndSwitchesBack)
{
    ShowHDRView();
    QPushButton *previewButton = m_pWindow->m_pImagePreview->m_pPreviewModeButton;
    if (previewButton->isChecked())
        previewButton->toggle();
    ASSERT_FALSE(COptions::getInstance()->m_bUsePreviewBuffers);
    int previewMerges = 0;
    OrvMainWindow::SetComputationObserver([&previewMerges](OrvMainWindow::EComputation kind, CPostProcessing *) {
        if (kind == OrvMainWindow::EComputation::eMERGE && COptions::getInstance()->m_bUsePreviewBuffers)
            ++previewMerges;
    });
    CDialogDriver<QMessageBox> driver([](QMessageBox &box) {
        for (QAbstractButton *button : box.buttons())
            if (button->text() == QStringLiteral("Ja"))
                button->click();
    });
    m_pWindow->m_pOrvOperatorDock->optimizeSigmoidByValue(2.2f);

    EXPECT_EQ(driver.Shown(), 1);
    EXPECT_GE(previewMerges, m_pWindow->m_pOrvOperatorDock->LastOptimizationPasses());
    EXPECT_FALSE(COptions::getInstance()->m_bUsePreviewBuffers);
    EXPECT_FALSE(previewButton->isChecked());
}

TEST_F(HDRViewTest, TheOperatorDockAndTheHandOverReachTheWindow)
{
    OrvOperatorDockWidget *dock = m_pWindow->m_pOrvOperatorDock;
    emit dock->operatorUpdatedForced();
    EXPECT_EQ(Count(OrvMainWindow::EComputation::eMERGE), 1);
    EXPECT_TRUE(dock->isVisibleTo(m_pWindow.get())) << "dock mode 2";

    m_pWindow->SetImportApplication(QStringLiteral("Photoshop"), QStringLiteral("FILTER"));
    const ExportArea::Buttons buttons = dock->ExportButtons();
    EXPECT_FALSE(buttons[ExportArea::ePHOTOSHOP]->isHidden());
    EXPECT_FALSE(buttons[ExportArea::eCANCEL]->isHidden());
    EXPECT_TRUE(buttons[ExportArea::eLIGHTROOM]->isHidden());
}

TEST_F(HDRViewTest, ANewProjectTakesTheDeGhostValuesOfTheRawDevelopment)
{
    SRawLoadSettings raw = RawLoadSettings();
    raw.deghostGroup = true;
    raw.deghostLocalMethod = 0;
    SetRawLoadSettings(raw);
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
    CTemporaryHome home;
    ASSERT_TRUE(home.isValid());
    CFixtureFolder files;
    const int askForSave = MP_UI_GetAskForSaveProjectMode();
    const int compression = MP_UI_GetBufferCompressionMode();
    MP_UI_SetBufferCompressionMode(0);
    OrvMainWindow::SetSaveProjectQuestion([] { return 0; });
    {
        OrvMainWindow window(-1, QString(), QStringLiteral("Linux (x64 Client)"));
        const QString picture = files.Path(QStringLiteral("trip.jpg"));
        ASSERT_TRUE(WritePicture(picture, FIF_JPEG, FIT_BITMAP, 320, 256, JPEG_QUALITYSUPERB));
        window.loadImage(picture);
        ASSERT_NE(window.m_pExposureSeries, nullptr);

        OrvOperatorDockWidget *dock = window.m_pOrvOperatorDock;
        dock->PresetComboBox()->setCurrentIndex(0);
        dock->OperatorListWidget()->setCurrentRow(1);
        ASSERT_EQ(dock->PresetComboBox()->currentIndex(), 0);
        ASSERT_EQ(dock->GetKernelName(), QStringLiteral("MP_calcPixelFastHDRentropy"));
        const QString project = files.Path(QStringLiteral("Entropy.acutixProject"));
        window.m_strProjectPath = project;
        ASSERT_TRUE(window.saveProject());

        // Opening resets the dock to preset 3 before the project's keys come.
        window.openProject(project);
        ASSERT_NE(window.m_pExposureSeries, nullptr);
        EXPECT_EQ(dock->GetKernelName(), QStringLiteral("MP_calcPixelFastHDRentropy"));
        EXPECT_EQ(dock->PresetComboBox()->currentIndex(), 0);
    }
    OrvMainWindow::SetSaveProjectQuestion({});
    MP_UI_SetAskForSaveProjectMode(askForSave);
    MP_UI_SetBufferCompressionMode(compression);
}
} // namespace
