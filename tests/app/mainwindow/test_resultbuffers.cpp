// What the window hands out as the current image, and its displays: buffer
// and picture getters, the exposure toggles, the document actions and the
// first fit.

#include "tests/app/mainwindow/previewfixture.h"

#include "app/views/orvpreviewlabel.h"
#include "engine/core/MP_calc_settings.h"

#include <QtGui/QAction>

#include <functional>

namespace {

using previewfixture::PreviewWindowTest;

class ResultBuffersTest : public PreviewWindowTest
{
};

using Getter = unsigned short *(OrvMainWindow::*)(int *, int *);

// The name is used as the ending of the test's name, so it has to be unique within the list and
// made of letters and digits only.
struct SGetterCase
{
    const char *name;
    Getter getter;
};

class NoDocumentGetterTest : public PreviewWindowTest, public ::testing::WithParamInterface<SGetterCase>
{
};

TEST_P(NoDocumentGetterTest, AnswersNullAndNoSize)
{
    // A preset and a pipeline result from before do not matter without a
    // document.
    OpenDocument();
    SelectPreset(0);
    // The series is deleted by hand and its pointer cleared in the next line, because the window
    // still refers to it. The preset and the pipeline's result stay behind, which is the state the
    // getters must not be misled by.
    delete m_pWindow->m_pExposureSeries;
    m_pWindow->m_pExposureSeries = nullptr;

    // Start values other than 0 show that the getters write the size even when they have no
    // buffer. Callers may then read both numbers without checking the pointer first.
    int width = 123;
    int height = 456;
    // A getter held as a member pointer needs the raw window pointer, since unique_ptr has no ->*
    // operator.
    EXPECT_EQ((m_pWindow.get()->*GetParam().getter)(&width, &height), nullptr);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_TRUE(m_pWindow->GetSourceImage().isNull());
    EXPECT_TRUE(m_pWindow->GetResultImage().isNull());
}

INSTANTIATE_TEST_SUITE_P(Getters, NoDocumentGetterTest,
                         ::testing::Values(SGetterCase{"Result", &OrvMainWindow::GetActualResultBuffer},
                                           SGetterCase{"HDR", &OrvMainWindow::GetActualHDRBuffer},
                                           SGetterCase{"Master", &OrvMainWindow::GetActualMasterBuffer},
                                           SGetterCase{"PP", &OrvMainWindow::GetActualPPBuffer}),
                         [](const ::testing::TestParamInfo<SGetterCase> &info) { return std::string(info.param.name); });

TEST_F(ResultBuffersTest, PostProcessingViewHandsOutThePipelineResultWithItsOwnSize)
{
    OpenDocument();
    // Before a preset is current there is no post-processing result.
    int width = -1;
    // Used again for all the checks below, so each getter has to overwrite the size left by the
    // one before.
    int height = -1;
    EXPECT_EQ(m_pWindow->GetActualPPBuffer(&width, &height), nullptr);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);

    SelectPreset(0); // computed on the reduced buffers
    const CExposureSeries *series = m_pWindow->m_pExposureSeries;
    const QSize reduced(series->m_iPreviewWidth, series->m_iPreviewHeight);
    ASSERT_EQ(CPostProcessing::GetBufferSize(), reduced);

    // The option now names the full size, but the result has not been
    // recomputed: readers get the result's own size with the result.
    COptions::getInstance()->m_bUsePreviewBuffers = false;
    // If both sizes were equal, the test could not tell whose size a getter returns, so it stops
    // here instead of passing for nothing.
    ASSERT_NE(QSize(series->m_iWidth, series->m_iHeight), reduced);

    struct SExpect
    {
        const char *name;
        Getter getter;
        const unsigned short *buffer;
        QSize size;
    };
    // The first two rows keep the reduced size because the pipeline last ran on reduced buffers.
    // The other two follow the option at once and give the full buffers with the full size. A
    // buffer must never be paired with the other kind's size, or a reader would run past its end.
    const SExpect expected[] = {
        {"Result", &OrvMainWindow::GetActualResultBuffer, CPostProcessing::GetBuffer(), reduced},
        {"PP", &OrvMainWindow::GetActualPPBuffer, CPostProcessing::GetBuffer(), reduced},
        {"HDR", &OrvMainWindow::GetActualHDRBuffer, series->m_pusBuffer, QSize(series->m_iWidth, series->m_iHeight)},
        {"Master", &OrvMainWindow::GetActualMasterBuffer, series->m_pMaster->m_pusBuffer,
         QSize(series->m_pMaster->m_iWidth, series->m_pMaster->m_iHeight)},
    };
    for (const SExpect &e : expected) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ((m_pWindow.get()->*e.getter)(&width, &height), e.buffer);
        EXPECT_EQ(QSize(width, height), e.size);
    }

    // No current preset: no post-processing result, but the result getter
    // still answers with the pipeline's buffer.
    m_pWindow->m_pCurrentPostProcessing = nullptr;
    EXPECT_EQ(m_pWindow->GetActualPPBuffer(&width, &height), nullptr);
    EXPECT_EQ(QSize(width, height), QSize(0, 0));
    EXPECT_EQ(m_pWindow->GetActualResultBuffer(&width, &height), CPostProcessing::GetBuffer());
    EXPECT_EQ(QSize(width, height), reduced);
}

TEST_F(ResultBuffersTest, BeforeAndAfterPicturesFollowThePostProcessingAction)
{
    OpenDocument();
    SelectPreset(0);
    const CExposureSeries *series = m_pWindow->m_pExposureSeries;

    // Post-processing shown: the merged picture before, the result after.
    m_pWindow->m_pPostProcessingAct->setChecked(true);
    // Both pictures have the size of the reduced buffers here, since the preset was computed on
    // them and the option has not been changed.
    EXPECT_EQ(m_pWindow->GetSourceImage().size(), QSize(series->m_iPreviewWidth, series->m_iPreviewHeight));
    EXPECT_EQ(m_pWindow->GetResultImage().size(), CPostProcessing::GetBufferSize());

    // Otherwise the loaded picture before, the selected exposure after.
    m_pWindow->m_pPostProcessingAct->setChecked(false);
    EXPECT_EQ(m_pWindow->GetSourceImage().size(),
              QSize(series->m_pMaster->m_iPreviewWidth, series->m_pMaster->m_iPreviewHeight));
    // Nothing selected: the merged result of the series.
    int mergedWidth = 0;
    int mergedHeight = 0;
    // The size is asked from the window and not taken from the series, so the comparison holds
    // whichever buffers the option selects.
    ASSERT_NE(m_pWindow->GetActualHDRBuffer(&mergedWidth, &mergedHeight), nullptr);
    EXPECT_EQ(m_pWindow->GetResultImage().size(), QSize(mergedWidth, mergedHeight));
    // Selecting the master changes the result picture without touching the action, so the
    // selection takes effect only while post-processing is not shown.
    m_pWindow->displayExposureColour(series->m_pMaster);
    EXPECT_EQ(m_pWindow->GetResultImage().size(),
              QSize(series->m_pMaster->m_iPreviewWidth, series->m_pMaster->m_iPreviewHeight));
}

TEST_F(ResultBuffersTest, ExposureButtonsToggleBetweenTheExposureAndTheMergedResult)
{
    OpenDocument();
    CExposure *exposure = m_pWindow->m_pExposureSeries->m_vecExposures.first();

    // The steps form one sequence: each starts from the selection the step before left behind, so
    // they cannot be reordered or run singly.
    struct SStep
    {
        const char *name;
        std::function<void()> click;
        CExposure *selected;
        bool colour;
    };
    // A second click on the same button clears the selection, while a click on the other button
    // keeps the exposure and changes only what is shown of it. That is why "colour after weight
    // maps" still expects the exposure, and "colour again" expects null.
    const SStep steps[] = {
        {"weight maps", [&] { m_pWindow->displayExposureWeightmap(exposure); }, exposure, false},
        {"weight maps again", [&] { m_pWindow->displayExposureWeightmap(exposure); }, nullptr, false},
        {"weight maps once more", [&] { m_pWindow->displayExposureWeightmap(exposure); }, exposure, false},
        {"colour after weight maps", [&] { m_pWindow->displayExposureColour(exposure); }, exposure, true},
        {"colour again", [&] { m_pWindow->displayExposureColour(exposure); }, nullptr, true},
        {"no exposure", [&] { m_pWindow->displayExposureColour(nullptr); }, nullptr, true},
    };
    for (const SStep &step : steps) {
        SCOPED_TRACE(step.name);
        step.click();
        EXPECT_EQ(m_pWindow->m_pSelectedExposure, step.selected);
        // The colour flag is compared only while an exposure is selected. In the rows that expect
        // null, the last value is not checked.
        if (step.selected) {
            EXPECT_EQ(m_pWindow->m_bShowExposureColour, step.colour);
        }
    }
    // Back on the merged result, the preview shows it.
    EXPECT_EQ(m_pWindow->m_pImagePreview->GetPictureWidth(), m_pWindow->m_pExposureSeries->m_iPreviewWidth);
}

TEST_F(ResultBuffersTest, DocumentActionsFollowWhetherTheSeriesHoldsExposures)
{
    QAction *const actions[] = {m_pWindow->m_pSaveResultImageAct, m_pWindow->m_pCreateExposureSeriesAct,
                                m_pWindow->m_pPostProcessingAct,  m_pWindow->m_pFullscreenAct,
                                m_pWindow->m_pFrameColorAct,      m_pWindow->m_pExifAct,
                                m_pWindow->m_pHistogramAct,       m_pWindow->m_pHistogramMenuAct,
                                m_pWindow->m_pPrintResultImageAct, m_pWindow->m_pRawModuleAct};
    // Its window is not in this program: a document does not enable it.
    QAction *const withoutWindow[] = {m_pWindow->m_pSendResultImageToAct};

    OpenDocument();
    SelectPreset(0); // draws a small histogram into the action's icon
    m_pWindow->updateExposureDisplay(false, true, true);
    for (QAction *action : actions)
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    for (QAction *action : withoutWindow)
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    EXPECT_EQ(m_pWindow->m_pImagePreview->GetPictureWidth(), m_pWindow->m_pExposureSeries->m_iPreviewWidth);
    EXPECT_FALSE(m_pWindow->m_pImagePreview->PreviewLabel()->pixmap().isNull());

    // An empty series.
    CExposure *exposure = m_pWindow->m_pExposureSeries->m_vecExposures.takeFirst();
    m_pWindow->updateExposureDisplay(false, true, true);
    for (QAction *action : actions)
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    // The small histogram drawn for the preset must have given way to the named icon. Otherwise
    // the disabled action would still show the values of a picture that is gone.
    EXPECT_EQ(m_pWindow->m_pHistogramAct->icon().name(), QStringLiteral("histogramm"));
    EXPECT_TRUE(m_pWindow->m_pImagePreview->PreviewLabel()->pixmap().isNull());
    // Put back so that the series is complete again when the document is taken down, and the
    // exposure is not left without a holder.
    m_pWindow->m_pExposureSeries->m_vecExposures.append(exposure);
}

struct SFitCase
{
    const char *name;
    int batchMode;
    bool firstCalculation;
    bool fitted;
    // The view shows a picture of the document's working size (else one of
    // the last photo, which the fit must not measure).
    bool documentPicture = true;
};

class FirstFitTest : public PreviewWindowTest, public ::testing::WithParamInterface<SFitCase>
{
};

TEST_P(FirstFitTest, FitsOnlyTheFirstCalculationOutsideBatchMode)
{
    const SFitCase &c = GetParam();
    // Batch mode belongs to the whole program. It is put back right after the call under test, so
    // the checks below already run in the old mode.
    const int savedBatch = MP_UI_GetIsBatchMode();
    MP_UI_SetIsBatchMode(c.batchMode);
    OpenDocument();
    int width = 0;
    int height = 0;
    ASSERT_NE(m_pWindow->GetActualHDRBuffer(&width, &height), nullptr);
    // The picture that is 40 columns wider stands for one left from another photo. Fitting to it
    // would choose a zoom for the wrong size, so the fit has to compare the shown picture with the
    // current buffer first.
    m_pWindow->m_pImagePreview->SetPixmap(c.documentPicture ? QPixmap(width, height) : QPixmap(width + 40, height));
    m_pWindow->m_bFirstCalculation = c.firstCalculation;
    // Cleared beforehand, so a checked button afterwards can only come from the fit.
    m_pWindow->m_pImagePreview->FitButton()->setChecked(false);

    m_pWindow->FitToScreenOnFirstCalculation();
    MP_UI_SetIsBatchMode(savedBatch);
    EXPECT_EQ(m_pWindow->m_pImagePreview->IsFitChecked(), c.fitted);
    // The flag is used up only by a fit that took place. The first case ends with true && !true =
    // false, while batch mode and the foreign picture end with true, so the fit is still due at a
    // later call.
    EXPECT_EQ(m_pWindow->m_bFirstCalculation, c.firstCalculation && !c.fitted);
}

INSTANTIATE_TEST_SUITE_P(Fits, FirstFitTest,
                         ::testing::Values(SFitCase{"FirstCalculation", 0, true, true},
                                           SFitCase{"BatchMode", 1, true, false},
                                           SFitCase{"AlreadyFitted", 0, false, false},
                                           SFitCase{"LastPhotosPictureStillShown", 0, true, false, false}),
                         [](const ::testing::TestParamInfo<SFitCase> &info) { return std::string(info.param.name); });

TEST_F(ResultBuffersTest, HistogramRequestsWithoutAResultChangeNothing)
{
    // Neither a document nor a preset exists at this point, so both calls have to return without
    // reading a buffer.
    m_pWindow->updateHistogram();
    m_pWindow->showHistogram();
    EXPECT_FALSE(m_pWindow->m_pImagePreview->m_bIsHistogram);

    OpenDocument();
    m_pWindow->showHistogram(); // no current preset
    EXPECT_FALSE(m_pWindow->m_pImagePreview->m_bIsHistogram);

    // With document and preset both present, the same call now switches the preview to the
    // histogram. This shows that the refusals above came from the missing result.
    SelectPreset(0);
    m_pWindow->showHistogram();
    EXPECT_TRUE(m_pWindow->m_pImagePreview->m_bIsHistogram);
    EXPECT_GT(m_pWindow->m_pImagePreview->GetPictureWidth(), 0);
    EXPECT_EQ(m_pWindow->getProgressThreadDelay(), 0u);
}

} // namespace
