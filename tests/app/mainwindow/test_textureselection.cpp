// Choosing a texture in the real main window: an add-on operator whose
// slider ranges over 13 texture slots, its texture button in the
// post-processing dock, the window's own texture selector, and the slot of
// the pressed thumbnail reaching the slider and the computation.

#include "tests/app/mainwindow/previewfixture.h"

#include "app/frame/orvslider.h"
#include "app/postprocessing/orvoperatorlists.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/tools/OrvTextureSelector.h"
#include "engine/core/MP_calc_textures.h"
#include "tests/support/modalwindows.h"
#include "tests/support/textureaddon.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QButtonGroup>

#include <algorithm>

namespace {
using previewfixture::PreviewWindowTest;

constexpr const char *kTextureKernel = "MP_calcTestTexture";
constexpr int kFirstSlot = 900;
constexpr int kLastSlot = 912;

// The window is built with the add-on texture operator over slots 900 to
// 912, which hold a small texture each.
class TextureSelectionTest : public PreviewWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InstallAddonPackage(m_Home.UserFolder(), TextureAddonDocument(kFirstSlot, kLastSlot)));
        for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
            MP_UI_AllocTextureData(slot, 2, 2, 6, 2);
            std::fill_n(static_cast<uint16_t *>(MP_UI_GetTexturePointer(slot)), 12, uint16_t(slot * 50));
        }
        PreviewWindowTest::SetUp();
    }

    void TearDown() override
    {
        PreviewWindowTest::TearDown();
        OrvPostProcessingDockWidget::SetAddonDefinitionSource({});
        for (int slot = kFirstSlot; slot <= kLastSlot; ++slot)
            MP_UI_FreeTextureData(slot);
    }
};

TEST_F(TextureSelectionTest, TheTextureButtonSetsTheSlotPressedInTheWindowsSelector)
{
    OrvMainWindow &window = *m_pWindow;
    OrvPostProcessingDockWidget *dock = window.m_pPostProcessingDockWidget;
    ASSERT_NE(window.m_pTextureSelector, nullptr);
    OpenDocument();
    SelectPreset(0);

    // The add-on operator as the current preset's only expert row, its
    // slider at the start of its range (the stored value is the share of
    // the range).
    const QString kernel = QString::fromLatin1(kTextureKernel);
    const int page = dock->m_OperatorDefinitions.FindOperatorIndex(PostProcessingOperatorId(kernel), kernel);
    ASSERT_GE(page, 0);
    SOperator op = dock->m_OperatorDefinitions.OperatorTemplates().at(page);
    op.bActive = true;
    SParameter slider;
    slider.eType = eSLIDER;
    slider.pfValues[0] = 0.0f;
    op.Parameters = {slider};
    CPostProcessing *preset = window.m_pCurrentPostProcessing;
    preset->m_Operators = {op};
    window.updatePostProcessing(preset, Tile(0), false);
    m_Runs.clear();
    ASSERT_EQ(dock->m_pChosenFilterList->currentRow(), 0);
    const OrvPostProcessingDockWidget::SParameterSet &set = dock->m_ParameterSets[page];
    ASSERT_EQ(set.TextureButtons.size(), 1);
    ASSERT_EQ(set.Sliders[0]->GetValueInt(), kFirstSlot);

    int offered = 0;
    TestModal::CShownWindows<CTextureSelector> press([&](CTextureSelector &selector) {
        EXPECT_EQ(&selector, window.m_pTextureSelector);
        for (QAbstractButton *button : selector.m_pButtonGroup->buttons())
            offered += button->isEnabled() ? 1 : 0;
        // The eleventh slot: row 2, column 0 of the 5 x 3 grid.
        QTest::mousePress(selector.m_pThumbnailButtons[2][0], Qt::LeftButton);
        if (selector.isVisible()) {
            ADD_FAILURE() << "the press did not close the selector";
            selector.reject();
        }
    });
    set.TextureButtons[0]->click();
    EXPECT_EQ(press.Shown(), 1);
    EXPECT_EQ(offered, 13);
    EXPECT_EQ(set.Sliders[0]->GetValueInt(), kFirstSlot + 10);
    EXPECT_FLOAT_EQ(preset->m_Operators[0].Parameters[0].pfValues[0], set.Sliders[0]->GetValueF());
    EXPECT_GT(preset->m_Operators[0].Parameters[0].pfValues[0], 0.0f);
    EXPECT_EQ(Count(OrvMainWindow::EComputation::eMAIN), 1);
}

} // namespace
