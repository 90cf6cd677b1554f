#pragma once
// A main window with an open document for the preview tests: a central
// preview, a one-exposure series, the presets dock's requests connected, and
// the engine's kernels replaced by a recorder so that a run costs nothing.

#include "helper/options.h"
#include "app/mainwindow/orvmainwindow.h"
#include "app/postprocessing/orvpresetgroupbox.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "app/views/orvimagepreview.h"
#include "model/exposureseries.h"
#include "model/postprocessing.h"
#include "tests/model/seriesfixtures.h"
#include "tests/support/temporaryhome.h"

#include <QtWidgets/QToolBar>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace previewfixture
{
// Runs no kernel and counts the calls.
class CNullExecutor : public IKernelExecutor
{
public:
    int executeKernel(const char *, unsigned, unsigned, const uint16_t *, uint16_t *, unsigned, unsigned,
                      MP_Params *, int, float, float, bool, bool) override
    {
        ++m_iCalls;
        return 0;
    }
    int m_iCalls = 0;
};

struct SComputation
{
    OrvMainWindow::EComputation kind;
    CPostProcessing *preset;
};

class PreviewWindowTest : public ::testing::Test
{
protected:
    static constexpr int kWidth = 600;
    static constexpr int kHeight = 520;

    void SetUp() override
    {
        ASSERT_TRUE(m_Home.isValid());
        m_bSavedAuto = COptions::getInstance()->m_bAutoRecalculate;
        m_bSavedPreview = COptions::getInstance()->m_bUsePreviewBuffers;
        COptions::getInstance()->m_bAutoRecalculate = true;
        COptions::getInstance()->m_bUsePreviewBuffers = true;
        m_pPreviousExecutor = PostProcessingSeams::RegisterExecutor(&m_Executor);
        // A changed document that a new project replaces goes unsaved, as
        // after "Nein".
        OrvMainWindow::SetSaveProjectQuestion([] { return 0; });

        m_pWindow = std::make_unique<OrvMainWindow>(0, QString(), QStringLiteral("Linux (x64 Client)"));
        OrvMainWindow &window = *m_pWindow;
        // The window builds its preview and connects the presets dock itself.
        ASSERT_NE(window.m_pImagePreview, nullptr);
        OrvMainWindow::SetComputationObserver(
            [this](OrvMainWindow::EComputation kind, CPostProcessing *preset) { m_Runs.push_back({kind, preset}); });
    }

    void TearDown() override
    {
        OrvMainWindow::SetComputationObserver({});
        m_pWindow.reset();
        OrvMainWindow::SetSaveProjectQuestion({});
        PostProcessingSeams::RegisterExecutor(m_pPreviousExecutor);
        COptions::getInstance()->m_bAutoRecalculate = m_bSavedAuto;
        COptions::getInstance()->m_bUsePreviewBuffers = m_bSavedPreview;
    }

    // Opens a merged one-exposure document in the window, in place of the
    // one it had: the old series goes, as the window's own loading lets it go.
    // Left alive it would stay a project participant with its exposure, and
    // the next project opened in this process would be loaded into it too.
    void OpenDocument(int width = kWidth, int height = kHeight)
    {
        CExposure *exposure =
            seriesfixtures::MakeExposure(width, height, seriesfixtures::Shifted(0, 0), QStringLiteral("a"));
        ASSERT_NE(exposure, nullptr);
        delete std::exchange(m_pWindow->m_pExposureSeries, nullptr);
        m_pWindow->m_pExposureSeries = new CExposureSeries(true);
        m_pWindow->m_pExposureSeries->AddExposure(exposure);
        m_pWindow->m_pExposureSeries->UpdateMaster();
        ASSERT_NE(m_pWindow->m_pExposureSeries->m_pMaster, nullptr);
        ASSERT_TRUE(m_pWindow->m_pExposureSeries->HDR(true));
    }

    OrvPresetGroupBox *Tile(int i) const { return m_pWindow->m_pPresetsDockWidget->GetPresetGroupBox(i); }

    // Selects tile i and makes its preset the current one, computed.
    void SelectPreset(int i)
    {
        OrvPresetGroupBox *tile = Tile(i);
        ASSERT_NE(tile, nullptr);
        m_pWindow->m_pPresetsDockWidget->resetLabelHighlights();
        tile->SetLabelHighlight(true);
        m_pWindow->updatePostProcessing(tile->m_pPostProcessing, tile, false);
        ASSERT_EQ(m_pWindow->m_pCurrentPostProcessing, tile->m_pPostProcessing);
        ClearRuns();
    }

    // Forgets the computations so far, and the tiles waiting for the
    // presets dock to be shown.
    void ClearRuns()
    {
        m_Runs.clear();
        m_pWindow->m_SkippedTiles.clear();
    }

    // Tile pictures asked for: each one rendered, and each one noted to be
    // drawn once the presets dock is shown (it is hidden in every mode, and
    // nothing is rendered for it meanwhile).
    int TileRequests() const
    {
        return Count(OrvMainWindow::EComputation::eTILE) + static_cast<int>(m_pWindow->m_SkippedTiles.size());
    }

    int Count(OrvMainWindow::EComputation kind) const
    {
        int n = 0;
        for (const SComputation &run : m_Runs)
            n += run.kind == kind ? 1 : 0;
        return n;
    }

    bool RefreshEnabled() const { return m_pWindow->m_pImagePreview->GetRefreshButtonEnabled(); }

    CTemporaryHome m_Home;
    CNullExecutor m_Executor;
    IKernelExecutor *m_pPreviousExecutor = nullptr;
    bool m_bSavedAuto = true;
    bool m_bSavedPreview = true;
    std::unique_ptr<OrvMainWindow> m_pWindow;
    std::vector<SComputation> m_Runs;
};
} // namespace previewfixture
