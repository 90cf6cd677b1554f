// The preset tiles render with the hidden panels' values: every change of a
// grey filter, film look, colour tone or light effect, and the optimizer's
// reset, stops the tiles' previews for its recompute and makes them again.

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/orvslider.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "engine/core/MP_calc_settings.h"
#include "tests/support/fakedockhost.h"
#include "tests/app/postprocessing/presetsdockfixture.h"

#include <QtWidgets/QPushButton>

#include <functional>
#include <memory>
#include <vector>

namespace
{

// Drives the post-processing dock's controls beside a live presets dock and checks, for each
// change, that the preview timer stands still during the recompute and runs again afterwards. The
// two docks meet through the global presets dock pointer, and the test listens to signals of both.
// The fixture saves two engine modes around each test, because the film order and night buttons
// change them.
class PanelPreviewsTest : public presetsdockfixture::PresetsDockTest
{
protected:
    void SetUp() override
    {
        PresetsDockTest::SetUp();
        m_iFilmOrder = MP_UI_GetFilmTypeAfterPPMode();
        m_iLightMode = MP_UI_GetTonemappingMultipleMode();
    }
    void TearDown() override
    {
        // The modes are held behind free functions and not in the dock, so a clicked button's
        // setting would otherwise outlast this test.
        MP_UI_SetFilmTypeAfterPPMode(m_iFilmOrder);
        MP_UI_SetTonemappingMultipleMode(m_iLightMode);
        PresetsDockTest::TearDown();
    }

    int m_iFilmOrder = 1;
    int m_iLightMode = 0;
};

// A slider moved by the user.
void Move(OrvSlider *slider, int position)
{
    // The signal is emitted by hand after the value is set, because the dock has to find the new
    // position when it handles it.
    slider->SetValueInt(position);
    emit slider->valueUpdated();
}

TEST_F(PanelPreviewsTest, EachChangeStopsTheTilePreviewsForItsRecomputeAndMakesThemAgain)
{
    System(QStringLiteral("acutixpp_v3_a.ini"), QStringLiteral("natural"));
    System(QStringLiteral("acutixpp_v3_b.ini"), QStringLiteral("portrait"));
    OrvPresetsDockWidget &presets = MakeDock();
    // The post-processing dock is never handed the presets dock, so the global has to name this
    // one for the timer watched below to be the right one.
    ASSERT_EQ(g_pOrvPresetsDockWidget, &presets);
    CFakeDockHost host;
    host.postProcessingView = true;

    // The setting is static and has to stand before the dock is built, so that the look searched
    // for below is in its combo box.
    OrvPostProcessingDockWidget::SetFilmTypeFile(QStringLiteral(ACUTIX_SYSTEM_PRESETS_DIR) +
                                                 QStringLiteral("/filmtypes_acutix.xml"));
    ::testing::internal::CaptureStdout();
    auto dock = std::make_unique<OrvPostProcessingDockWidget>(QStringLiteral("Nachbearbeitung"), nullptr);
    ::testing::internal::GetCapturedStdout();
    OrvPostProcessingDockWidget::SetFilmTypeFile(QString());
    CPostProcessing bound;
    dock->SetCurrentPostProcessing(&bound);
    const int look = dock->m_pFilmTypComboBox->findText(QStringLiteral("Tungsten Cinema"));
    // findText gives -1 for a missing text; stopping here keeps the film cases from running
    // without a look.
    ASSERT_GT(look, 0);

    // Whether the tiles' timer ran at each recompute, and the tile
    // recomputes that making the previews again asks for.
    std::vector<bool> timerAtRecompute;
    // The lambda runs inside the emit, so it samples the timer before the dock can start the
    // previews again.
    QObject::connect(dock.get(), &OrvPostProcessingDockWidget::updateCurrentPostProcessing,
                     [&] { timerAtRecompute.push_back(presets.PreviewTimer().isActive()); });
    int tileRequests = 0;
    QObject::connect(&presets,
                     qOverload<CPostProcessing *, OrvPresetGroupBox *, bool>(&OrvPresetsDockWidget::updatePostProcessing),
                     [&] { ++tileRequests; });

    struct SCase
    {
        const char *name;
        std::function<void()> change;
    };
    // In order: the order switch recomputes only with a look chosen.
    const SCase cases[] = {
        {"red filter", [&] { dock->m_pFarbfilterButtons[1]->click(); }},
        {"grey colour slider", [&] { Move(dock->m_pGreyScaleColorSlider, 90); }},
        {"grey saturation slider", [&] { Move(dock->m_pGreyScaleSaturationSlider, 150); }},
        {"film look", [&] { dock->m_pFilmTypComboBox->setCurrentIndex(look); }},
        {"film intensity", [&] { Move(dock->m_pFilmTypIntensitySlider, 40); }},
        {"film graining", [&] { Move(dock->m_pFilmTypGrainingSlider, 60); }},
        {"film order, the after button", [&] { dock->m_pFilmTypPostButton->click(); }},
        {"film order, the before button", [&] { dock->m_pFilmTypPreButton->click(); }},
        {"film reset", [&] { dock->m_pFilmTypResetButton->click(); }},
        {"colour tone 3", [&] { dock->m_pColorTonesButtons[2]->click(); }},
        {"colour tone angle", [&] { Move(dock->m_pColorTonesAngleSlider, 40); }},
        {"colour tone reset", [&] { dock->m_pColorTonesResetButton->click(); }},
        {"night", [&] { dock->m_pTonemappingNightButton->click(); }},
        {"daylight", [&] { dock->m_pTonemappingDaylightButton->click(); }},
        {"optimizer reset", [&] { dock->OptimizeReset(); }},
    };
    for (const SCase &c : cases) {
        // Started by hand, so that a stopped timer at the recompute can only come from the change
        // itself.
        presets.PreviewTimer().start(OrvPresetsDockWidget::kPreviewIntervalMs);
        timerAtRecompute.clear();
        tileRequests = 0;
        c.change();
        // One comparison checks count and state: {true} means the previews ran on, {false, false}
        // a second recompute, and an empty list none.
        EXPECT_EQ(timerAtRecompute, std::vector<bool>({false})) << c.name << ": one recompute, previews stopped";
        EXPECT_TRUE(presets.PreviewTimer().isActive()) << c.name;
        EXPECT_GT(tileRequests, 0) << c.name;
    }

    // Outside the post-processing view the reset leaves picture and tiles.
    host.postProcessingView = false;
    // Stopped first, so that an active timer afterwards would show that the reset had started it.
    presets.PreviewTimer().stop();
    timerAtRecompute.clear();
    dock->OptimizeReset();
    EXPECT_TRUE(timerAtRecompute.empty());
    EXPECT_FALSE(presets.PreviewTimer().isActive());
}

} // namespace
