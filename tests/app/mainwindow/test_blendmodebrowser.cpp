// The operator stack's blend-mode browser in the real main window: the
// window's own browser shows one tile per blend mode of the current row's
// operator, computed from the open document in preview mode, and the
// preview mode the user had comes back afterwards.

#include "tests/app/mainwindow/previewfixture.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/orvalgorithmbrowser.h"
#include "app/postprocessing/orvoperatorlists.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "tests/support/modalwindows.h"
#include "tests/support/gui_input.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QPushButton>

#include <cstring>
#include <functional>

namespace
{
using previewfixture::PreviewWindowTest;

void DoubleClickTile(OrvAlgorithmBrowser &browser, int tile)
{
    const QPoint centre = browser.TileRect(tile).center();
    const QPointF local(centre);
    QMouseEvent move(QEvent::MouseMove, local, local, local, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(browser.ViewLabel(), &move);
    browser.calcView();
    TestInput::SendMouse(browser.ViewLabel(), QEvent::MouseButtonDblClick, centre);
}

class BlendModeBrowserWindowTest : public PreviewWindowTest
{
protected:
    // The document open, the first preset current (the neutral one: its
    // first operator is the tone mapping), that operator switched on or off
    // and its row current.
    void Prepare(bool active = true)
    {
        OpenDocument();
        SelectPreset(0);
        OrvPostProcessingDockWidget &dock = *m_pWindow->m_pPostProcessingDockWidget;
        ASSERT_GT(dock.m_pChosenFilterList->count(), 0);
        dock.m_pChosenFilterList->item(0)->setCheckState(active ? Qt::Checked : Qt::Unchecked);
        dock.m_pChosenFilterList->setCurrentRow(0);
        ASSERT_EQ(dock.m_pPostProcessing->m_Operators[0].bActive, active);
    }

    QPushButton *PreviewButton() const { return m_pWindow->m_pImagePreview->m_pPreviewModeButton; }

    GUI::CComboBox *BlendModes() const
    {
        const OrvPostProcessingDockWidget &dock = *m_pWindow->m_pPostProcessingDockWidget;
        const int page = dock.PageOfRow(0);
        return page >= 0 ? dock.m_ParameterSets[page].ComboBoxes.value(0) : nullptr;
    }

    // The blend mode row 0's operator stores.
    float StoredMode() const
    {
        const SOperator &op = m_pWindow->m_pPostProcessingDockWidget->m_pPostProcessing->m_Operators[0];
        const int group = OrvPostProcessingDockWidget::GroupOfWidget(op, eCOMBO, 0);
        return group >= 0 ? op.Parameters[group].pfValues[0] : -1.0f;
    }
};

TEST_F(BlendModeBrowserWindowTest, TheWindowsBrowserShowsEveryModeInPreviewModeAndAppliesTheChoice)
{
    const struct
    {
        const char *name;
        bool previewMode;
        std::function<void(OrvAlgorithmBrowser &)> action;
        float mode; // stored afterwards
    } cases[] = {
        {"double click on tile 2, from full size", false, [](OrvAlgorithmBrowser &b) { DoubleClickTile(b, 2); },
         2.0f},
        {"Escape, from full size", false, [](OrvAlgorithmBrowser &b) { TestInput::SendKey(&b, Qt::Key_Escape); },
         3.0f},
        {"double click on tile 2, in preview mode", true, [](OrvAlgorithmBrowser &b) { DoubleClickTile(b, 2); },
         2.0f},
    };
    Prepare();
    OrvMainWindow &window = *m_pWindow;
    OrvPostProcessingDockWidget &dock = *window.m_pPostProcessingDockWidget;
    const CExposureSeries *series = window.m_pExposureSeries;
    const QSize preview(series->m_iPreviewWidth, series->m_iPreviewHeight);
    ASSERT_LT(preview.width(), series->m_iWidth);
    GUI::CComboBox *modes = BlendModes();
    ASSERT_NE(modes, nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PreviewButton()->setChecked(c.previewMode);
        ASSERT_EQ(COptions::getInstance()->m_bUsePreviewBuffers, c.previewMode);
        // "Blendmode Multiplizieren" is the mode before the run.
        modes->setCurrentIndex(modes->findData(3));
        ASSERT_FLOAT_EQ(StoredMode(), 3.0f);
        m_Runs.clear();

        OrvAlgorithmBrowser *shown = nullptr;
        int tiles = -1;
        QStringList names;
        int marked = -1;
        bool sizesArePreview = false;
        bool previewDuringRun = false;
        bool buttonDuringRun = false;
        int computedBeforeChoice = 0;
        TestModal::CShownWindows<OrvAlgorithmBrowser> driver([&](OrvAlgorithmBrowser &browser) {
            OrvAlgorithmBrowser &b = browser;
            shown = &b;
            tiles = b.m_iNumImages;
            names = b.m_NameList;
            marked = b.m_iMarkedIndex;
            sizesArePreview = tiles > 0;
            for (int t = 0; t < tiles; ++t)
                sizesArePreview = sizesArePreview && b.Tile(t).picture &&
                                  QSize(b.Tile(t).width, b.Tile(t).height) == preview;
            previewDuringRun = COptions::getInstance()->m_bUsePreviewBuffers;
            buttonDuringRun = PreviewButton()->isChecked();
            computedBeforeChoice = Count(OrvMainWindow::EComputation::eMAIN);
            c.action(b);
        });
        testing::internal::CaptureStdout();
        dock.layermodeTypBrowserButtonClicked();
        testing::internal::GetCapturedStdout();

        EXPECT_EQ(driver.Shown(), 1);
        EXPECT_EQ(shown, window.m_pAlgorithmBrowser);
        EXPECT_EQ(tiles, 43);
        EXPECT_EQ(names.size(), 43);
        EXPECT_EQ(names.value(4), QStringLiteral("Blendmode Multiplizieren"));
        EXPECT_EQ(marked, 4);
        EXPECT_TRUE(sizesArePreview);
        EXPECT_TRUE(previewDuringRun);
        EXPECT_TRUE(buttonDuringRun);
        // Every mode is computed for its tile.
        EXPECT_GE(computedBeforeChoice, 43);
        EXPECT_FLOAT_EQ(StoredMode(), c.mode);
        EXPECT_EQ(modes->currentData(Qt::UserRole).toInt(), int(c.mode));
        // The preview mode the user had, on its button too.
        EXPECT_EQ(COptions::getInstance()->m_bUsePreviewBuffers, c.previewMode);
        EXPECT_EQ(PreviewButton()->isChecked(), c.previewMode);
        EXPECT_EQ(MP_UI_GetShowPreviewGenerationMode(), 0);
        // The choice is computed at the mode the user had.
        EXPECT_GT(Count(OrvMainWindow::EComputation::eMAIN), computedBeforeChoice);
        const QSize size = c.previewMode ? preview : QSize(series->m_iWidth, series->m_iHeight);
        EXPECT_EQ(CPostProcessing::GetBufferSize(), size);
    }
}

// With the engine's own kernels: the tiles of an active operator show its
// modes, those of an unchecked one are all the same picture, and the run
// computes no mode of an unchecked operator, only the choice at its end.
TEST_F(BlendModeBrowserWindowTest, AnUncheckedOperatorGivesIdenticalTilesWithoutComputingTheModes)
{
    MP_RegisterEngineOperators();
    PostProcessingSeams::RegisterExecutor(nullptr);
    for (const bool active : {true, false}) {
        SCOPED_TRACE(active ? "active" : "unchecked");
        Prepare(active);
        PreviewButton()->setChecked(true);
        // Every mode a change: "Blendmode Multiplizieren" before the run.
        BlendModes()->setCurrentIndex(BlendModes()->findData(3));
        m_Runs.clear();
        int tiles = 0;
        int distinct = 0;
        int computedBeforeChoice = -1;
        TestModal::CShownWindows<OrvAlgorithmBrowser> driver([&](OrvAlgorithmBrowser &browser) {
            tiles = browser.m_iNumImages;
            const OrvAlgorithmBrowser::STile first = browser.Tile(0);
            const size_t bytes = size_t(first.width) * size_t(first.height) * 3;
            for (int t = 0; first.picture && t < tiles; ++t) {
                const OrvAlgorithmBrowser::STile tile = browser.Tile(t);
                const bool same = tile.picture && tile.width == first.width && tile.height == first.height &&
                                  std::memcmp(tile.picture, first.picture, bytes) == 0;
                distinct += same ? 0 : 1;
            }
            computedBeforeChoice = Count(OrvMainWindow::EComputation::eMAIN);
            TestInput::SendKey(&browser, Qt::Key_Escape);
        });
        testing::internal::CaptureStdout();
        m_pWindow->m_pPostProcessingDockWidget->layermodeTypBrowserButtonClicked();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(driver.Shown(), 1);
        EXPECT_EQ(tiles, 43);
        if (active) {
            EXPECT_GT(distinct, 0);
            EXPECT_GE(computedBeforeChoice, 43);
        } else {
            EXPECT_EQ(distinct, 0);
            EXPECT_EQ(computedBeforeChoice, 0);
            EXPECT_EQ(Count(OrvMainWindow::EComputation::eMAIN), 1);
        }
    }
}
} // namespace
