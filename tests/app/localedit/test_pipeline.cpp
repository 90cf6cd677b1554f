// End to end: a stroke painted through the painter reaches a real
// post-processing run, whose selective-painting stage applies it as the
// engine does by hand; preview and batch runs leave it alone.

#include "app/localedit/SelectivePaintingStage.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_speffects.h"
#include "model/postprocessing.h"
#include "tests/app/localedit/fakepainterwindow.h"
#include "tests/support/enginestart.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Answers each query with default-constructed values and drops whatever a run reports back, so no
// panel setting can tint the pictures that the runs below compare.
class CNeutralPanel : public IPostProcessingPanel
{
public:
    SPostProcessingPanelValues PanelValues() const override { return {}; }
    QVector<SFilmTypeRecord> FilmTypes() const override { return {}; }
    void SetImageSharpness(float) override {}
    void SetResultSharpness(float) override {}
    void SetPercentiles(float, float, float) override {}
    void SetPSFSourcePicture(const QImage &) override {}
    void SetPSFResultPicture(const QImage &) override {}
    void UpdatePositionPicker() override {}
};

// The main window's hooks: the merged picture and the painter's data block.
class CPainterHost : public IPostProcessingHost
{
public:
    explicit CPainterHost(CFakePainterWindow &window) : m_window(window) {}
    void FitToScreenOnFirstCalculation() override {}
    void RunStarted() override {}
    void UpdateWindowTitle() override {}
    void HandleStatistic(const QString &, double) override {}
    void SetLuminanceRGBBySliderValues() override {}
    // The size goes out through the reference and the pointer is borrowed from the window's
    // vector. It stays valid only while the window lives and that vector is not resized.
    const unsigned short *GetActualHDRBuffer(QSize &size) const override
    {
        size = QSize(m_window.m_Width, m_window.m_Height);
        return m_window.m_HDR.data();
    }
    const void *GetStencilRawData() const override { return nullptr; }
    // Hands out the address of the painter's own block, not a copy, so a run sees whatever state
    // the painter has left there at that moment.
    void *GetSelectivePainterData() const override { return &m_window.m_Painter.Data(); }
    void RecoverySave() override {}

private:
    CFakePainterWindow &m_window;
};

class SelectivePaintingRun : public ::testing::Test
{
protected:
    // The registrations are process-wide, so each previous value is kept for TearDown(). The
    // painting function is set to null first because that call returns the one installed before;
    // Register() follows once it has been saved.
    void SetUp() override
    {
        m_previousPanel = PostProcessingSeams::RegisterPanel(&m_panel);
        m_previousHost = PostProcessingSeams::RegisterHost(&m_host);
        m_previousFunction = CPostProcessing::SetSelectivePaintingFunction(nullptr);
        SelectivePaintingStage::Register();
        MP_UI_SetIsBatchMode(0);
        MP_UI_SetPPStencilCopyMode(0);
    }
    // Runs before the fixture's members are destroyed, so the panel and host are unregistered
    // while they still exist. The mode flags are static engine state too and would otherwise carry
    // over into later tests.
    void TearDown() override
    {
        PostProcessingSeams::RegisterPanel(m_previousPanel);
        PostProcessingSeams::RegisterHost(m_previousHost);
        CPostProcessing::SetSelectivePaintingFunction(m_previousFunction);
        MP_UI_SetPPSelectiveCalcMode(0);
        MP_UI_SetIsBatchMode(0);
        CPostProcessing::DeleteBuffer();
    }
    // One run of an empty preset over the window's picture; the result.
    std::vector<uint16_t> Run(bool preview, int selective, int batch)
    {
        // Both modes are set on each call because they are global: a run would otherwise inherit
        // the flags of the one before it.
        MP_UI_SetPPSelectiveCalcMode(selective);
        MP_UI_SetIsBatchMode(batch);
        // InitBuffer() takes a writable pointer, so it gets a copy. Each run then starts from the
        // same pixels, and the copy lives until Process() has returned.
        std::vector<uint16_t> source = w.m_Source;
        const QSize size(w.m_Width, w.m_Height);
        CPostProcessing::InitBuffer(source.data(), size, size, preview);
        CPostProcessing preset;
        preset.m_bParametersChanged = true;
        preset.Process(static_cast<unsigned int>(w.m_Width), static_cast<unsigned int>(w.m_Height), preview);
        // Preview and full runs write to separate static buffers. The result is copied out because
        // the next run and TearDown() reuse or delete them; source.size() fits either one, since
        // InitBuffer() was given the same size twice.
        const unsigned short *out = preview ? CPostProcessing::_s_pusPreviewBuffer : CPostProcessing::_s_pusBuffer;
        return std::vector<uint16_t>(out, out + source.size());
    }

    // Must stay declared before m_host, whose initializer binds a reference to it.
    CFakePainterWindow w{1200, 840}; // about one megapixel
    CNeutralPanel m_panel;
    CPainterHost m_host{w};

private:
    IPostProcessingPanel *m_previousPanel = nullptr;
    IPostProcessingHost *m_previousHost = nullptr;
    CPostProcessing::SelectivePaintingFunction m_previousFunction = nullptr;
};

// A run without painting serves as baseline. Applying the engine's effect by hand to that baseline
// must give exactly what the run with painting gave.
TEST_F(SelectivePaintingRun, DarkerStrokeReachesTheRunAsTheEngineAppliesIt)
{
    w.Open();
    w.m_Param.SetBrushSizeRel(0.2f);
    w.m_Param.SetOpacityRel(1.0f);
    w.m_Masks.OnSelectMask(StandardMask(CSePa_MaskDescription::eSUBTYPE_EXPOSE_POS)); // "darker"
    w.m_Painter.SetActive(CSePa_Painter::eAdd);
    w.m_Painter.GenerateBrush(Helper::CPoint(200, 300), Helper::CPoint(200, 300));
    w.m_Painter.BeginDrawBlock();
    // Stamps 36 brushes, from x = 200 to x = 900 in steps of 20, all on row 300, each committed
    // into the one open draw block.
    for (int x = 200; x <= 900; x += 20) {
        w.m_Painter.GenerateBrush(Helper::CPoint(x, 300), Helper::CPoint(x, 300));
        w.m_Painter.CommitBrush();
    }
    ASSERT_TRUE(w.m_Painter.EndDrawBlock());
    w.m_Painter.Exit(); // the window closes: the block for the pipeline

    const std::vector<uint16_t> plain = Run(false, 0, 0);
    const std::vector<uint16_t> painted = Run(false, 1, 0);
    // Without this check the comparison below would also pass if neither the stage nor the call by
    // hand changed a pixel.
    ASSERT_NE(plain, painted);

    // A copy, so that the picture pointers filled in below do not end up in the painter's own
    // block.
    SSePa_Data byHand = w.m_Painter.Data();
    std::vector<uint16_t> expected = plain;
    byHand.pHDRImage = w.m_HDR.data();
    // Source and result are the same buffer: the effect works in place on the plain result.
    byHand.pSourceImage = expected.data();
    byHand.pResultImage = expected.data();
    byHand.iImageWidth = w.m_Width;
    byHand.iImageHeight = w.m_Height;
    ASSERT_EQ(MP_UI_CalcSPEffects(&byHand), MP_SUCCESS);
    EXPECT_EQ(painted, expected);
    // Darker where the stroke went, untouched far from it.
    const size_t onStroke = (static_cast<size_t>(300) * w.m_Width + 500) * 3;
    // The index is the first channel of pixel (500, 300), in the middle of the stroke: (300 * 1200
    // + 500) * 3 = 1081500.
    EXPECT_LT(painted[onStroke], plain[onStroke]);
    // Pixel (1100, 800) lies 500 rows below the stroke and still inside the 1200 x 840 picture.
    const size_t away = (static_cast<size_t>(800) * w.m_Width + 1100) * 3;
    EXPECT_EQ(painted[away], plain[away]);

    // Compared with another preview run, not with plain, because previews are read from their own
    // buffer.
    EXPECT_EQ(Run(true, 1, 0), Run(true, 0, 0)); // preview runs leave it alone
    EXPECT_EQ(Run(false, 1, 1), plain);          // and so do batch runs
}

} // namespace
