// The grey conversion, colour tones and light effect panels: the values the
// buttons set, what reaches the bound preset and the engine, and how often
// the picture is recomputed.

#include "app/frame/orvslider.h"
#include "engine/core/MP_calc_settings.h"
#include "tests/app/postprocessing/ppdocktestsupport.h"

#include <QtWidgets/QGroupBox>
#include <QtWidgets/QPushButton>

#include <cmath>

namespace
{

// ---------------------------------------------------------------------------
// Grey conversion

using GreyConversionTest = PPDockTest;

// The neutral colour sits in the middle of the 360 positions, so 180 reads back as 180 / 360 =
// 0.5. With saturation 0 there is nothing to reset, hence the disabled button.
TEST_F(GreyConversionTest, BuiltHiddenWithoutAFilter)
{
    EXPECT_TRUE(dock().m_pGreyScaleGroupBox->isHidden());
    EXPECT_EQ(dock().m_pGreyScaleColorSlider->GetValueInt(), 180);
    EXPECT_EQ(dock().m_pGreyScaleSaturationSlider->GetValueInt(), 0);
    EXPECT_FLOAT_EQ(dock().GetGreyScaleColorValue(), 0.5f);
    EXPECT_FLOAT_EQ(dock().GetGreyScaleSaturationValue(), 0.0f);
    EXPECT_FALSE(dock().m_pGreyScaleResetButton->isEnabled());
    EXPECT_EQ(dock().m_pGreyScaleGroupBox->title(), QStringLiteral("Grauwandlung"));
}

// Button index 0 white .. 7 violet: the slider positions each sets, and the
// values the bound preset gets (read back from the positions).
TEST_F(GreyConversionTest, FilterButtonsSetTheirPositionsAndHandThemOver)
{
    // White stands last on purpose: its row then starts from violet's 300 and 100. Run first, it
    // would meet a panel that is already neutral, and the position checks would hold even if the
    // click did nothing.
    const struct
    {
        int button;
        int colour;
        int saturation;
        bool reset;
    } cases[] = {
        {1, 0, 100, true},   // red
        {2, 30, 100, true},  // orange
        {3, 60, 100, true},  // yellow
        {4, 120, 100, true}, // green
        {5, 180, 100, true}, // cyan
        {6, 240, 100, true}, // blue
        {7, 300, 100, true}, // violet
        {0, 180, 0, false},  // white: as the reset
    };
    // Recomputes() is a running total, so the expected count grows by one per click instead of
    // being compared with 1.
    int recomputes = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        dock().m_pFarbfilterButtons[static_cast<size_t>(c.button)]->click();
        EXPECT_EQ(dock().m_pGreyScaleColorSlider->GetValueInt(), c.colour);
        EXPECT_EQ(dock().m_pGreyScaleSaturationSlider->GetValueInt(), c.saturation);
        EXPECT_EQ(dock().m_pGreyScaleResetButton->isEnabled(), c.reset);
        // The two sliders scale differently: colour is divided by 360, saturation by 300. Green at
        // 120 and 100 therefore arrives as 1/3 for both, and a full saturation slider never means
        // 1.0 here.
        EXPECT_FLOAT_EQ(m_preset.GetGreyScaleColor(), c.colour / 360.0f);
        EXPECT_FLOAT_EQ(m_preset.GetGreyScaleSaturation(), c.saturation / 300.0f);
        EXPECT_EQ(Recomputes(), ++recomputes);
    }
    // Red hands over 1/3, not the button's 0.333.
    dock().m_pFarbfilterButtons[1]->click();
    // EXPECT_FLOAT_EQ tolerates only 4 ULPs, so a value of 0.333, about 0.0003 off, would fail.
    EXPECT_FLOAT_EQ(m_preset.GetGreyScaleSaturation(), 1.0f / 3.0f);
    dock().m_pGreyScaleResetButton->click();
    EXPECT_EQ(dock().m_pGreyScaleColorSlider->GetValueInt(), 180);
    EXPECT_EQ(dock().m_pGreyScaleSaturationSlider->GetValueInt(), 0);
    EXPECT_FALSE(dock().m_pGreyScaleResetButton->isEnabled());
    EXPECT_FLOAT_EQ(m_preset.GetGreyScaleColor(), 0.5f);
    EXPECT_FLOAT_EQ(m_preset.GetGreyScaleSaturation(), 0.0f);
}

// The reset is offered as soon as either value is 0.001 off its neutral one.
TEST_F(GreyConversionTest, ResetEnabledOnlyAwayFromNeutral)
{
    // One slider step is already enough: 1 / 360 is about 0.0028 and 1 / 300 about 0.0033, both
    // above the 0.001 threshold. The rows step to either side of 180 and also change saturation
    // alone.
    const struct
    {
        int colour;
        int saturation;
        bool reset;
    } cases[] = {{180, 0, false}, {179, 0, true}, {181, 0, true}, {180, 1, true}, {0, 0, true}};
    for (const auto &c : cases) {
        dock().m_pGreyScaleColorSlider->SetValueInt(c.colour);
        dock().m_pGreyScaleSaturationSlider->SetValueInt(c.saturation);
        // The signal is sent by hand once both positions are in place. It comes from the colour
        // slider even in the row that changes only saturation, so the handler has to look at both
        // values.
        emit dock().m_pGreyScaleColorSlider->valueUpdated();
        EXPECT_EQ(dock().m_pGreyScaleResetButton->isEnabled(), c.reset) << c.colour << " " << c.saturation;
    }
}

TEST_F(GreyConversionTest, WithoutABoundPresetNothingIsWrittenOrRecomputed)
{
    dock().SetCurrentPostProcessing(nullptr);
    // 0.25 is a marker that no filter button produces (red would write 0), so any write to the
    // unbound preset shows up.
    m_preset.SetGreyScaleColor(0.25f);
    dock().m_pFarbfilterButtons[1]->click();
    EXPECT_FLOAT_EQ(m_preset.GetGreyScaleColor(), 0.25f);
    EXPECT_EQ(Recomputes(), 0);
    EXPECT_TRUE(dock().m_pGreyScaleResetButton->isEnabled());
    // Binding hands the panel's current state to the preset: the red chosen while nothing was
    // bound replaces the marker, with 0 / 360 and 100 / 300.
    dock().SetCurrentPostProcessing(&m_preset);
    EXPECT_FLOAT_EQ(m_preset.GetGreyScaleColor(), 0.0f);
    EXPECT_FLOAT_EQ(m_preset.GetGreyScaleSaturation(), 1.0f / 3.0f);
}

// ---------------------------------------------------------------------------
// Colour tones

using ColorTonesTest = PPDockTest;

void ExpectColour(const float *actual, float r, float g, float b)
{
    EXPECT_NEAR(actual[0], r, 1e-4f);
    EXPECT_NEAR(actual[1], g, 1e-4f);
    EXPECT_NEAR(actual[2], b, 1e-4f);
}

TEST_F(ColorTonesTest, AnglesGiveTheHueAndItsOpposite)
{
    // Channels run from 0.1 to 1.0. At 30 degrees green is halfway up its ramp, 0.1 + 0.9 * 30 /
    // 60 = 0.55, and the opposite lies at 210 degrees. Positions 0 and 360 must agree because the
    // hue wraps.
    const struct
    {
        int position; // of 360
        float tone[3];
        float opposite[3];
    } cases[] = {
        {0, {1.0f, 0.1f, 0.1f}, {0.1f, 1.0f, 1.0f}},
        {360, {1.0f, 0.1f, 0.1f}, {0.1f, 1.0f, 1.0f}},
        {30, {1.0f, 0.55f, 0.1f}, {0.1f, 0.55f, 1.0f}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.position);
        dock().m_pColorTonesAngleSlider->SetValueInt(c.position);
        // -1 lies outside the channel range, so an output that was never written fails the
        // comparison.
        float tone[3] = {-1.0f, -1.0f, -1.0f};
        float opposite[3] = {-1.0f, -1.0f, -1.0f};
        dock().GetColorTonesColors(&tone[0], &tone[1], &tone[2], &opposite[0], &opposite[1], &opposite[2]);
        ExpectColour(tone, c.tone[0], c.tone[1], c.tone[2]);
        ExpectColour(opposite, c.opposite[0], c.opposite[1], c.opposite[2]);
        // Any output may be left out.
        float green = -1.0f;
        dock().GetColorTonesColors(nullptr, &green, nullptr, nullptr, nullptr, nullptr);
        EXPECT_NEAR(green, c.tone[1], 1e-4f);
    }
}

TEST_F(ColorTonesTest, SaturateBringsTheColourToLengthOneAndKeepsBlackBlack)
{
    // Length one can be checked on the rows: 0.9906² + 2 * 0.0968² is about 1, and so is 0.5862² +
    // 2 * 0.5729². Power 0 leaves almost grey with a slight red tint. Black has length zero, where
    // a plain division would give NaN.
    const struct
    {
        float in[3];
        float power;
        float out[3];
    } cases[] = {
        {{1.0f, 0.1f, 0.1f}, 1.0f, {0.9906f, 0.0968f, 0.0968f}},
        {{1.0f, 0.1f, 0.1f}, 0.0f, {0.5862f, 0.5729f, 0.5729f}},
        {{0.0f, 0.0f, 0.0f}, 1.0f, {0.0f, 0.0f, 0.0f}},
        {{0.0f, 0.0f, 0.0f}, 0.0f, {0.0f, 0.0f, 0.0f}},
    };
    for (const auto &c : cases) {
        float out[3] = {-1.0f, -1.0f, -1.0f};
        OrvPostProcessingDockWidget::SaturateColorTones(c.in[0], c.in[1], c.in[2], c.power, &out[0], &out[1],
                                                        &out[2]);
        EXPECT_NEAR(out[0], c.out[0], 1e-4f) << c.power;
        EXPECT_NEAR(out[1], c.out[1], 1e-4f) << c.power;
        EXPECT_NEAR(out[2], c.out[2], 1e-4f) << c.power;
        EXPECT_FALSE(std::isnan(out[0]));
    }
    // Passes by returning: all three outputs may be null at once.
    OrvPostProcessingDockWidget::SaturateColorTones(1.0f, 0.5f, 0.5f, 1.0f, nullptr, nullptr, nullptr);
}

TEST_F(ColorTonesTest, ToningButtonSetsItsRowAndResetReturnsToNone)
{
    EXPECT_TRUE(dock().m_pColorTonesGroupBox->isHidden());
    EXPECT_EQ(dock().GetColorTonesMode(), 0);
    EXPECT_FALSE(dock().m_pColorTonesResetButton->isEnabled());
    EXPECT_TRUE(dock().m_pColorTonesAngleSlider->isHidden());

    // The mode is the button index plus one, since 0 means no tone. The row's 50, 40 and 108 read
    // back as 50 / 100, 40 / 100 and 108 / 360.
    dock().m_pColorTonesButtons[2]->click(); // tone 3
    EXPECT_EQ(dock().GetColorTonesMode(), 3);
    EXPECT_EQ(dock().m_pColorTonesOpacitySlider->GetValueInt(), 50);
    EXPECT_EQ(dock().m_pColorTonesSaturationSlider->GetValueInt(), 40);
    EXPECT_EQ(dock().m_pColorTonesAngleSlider->GetValueInt(), 108);
    EXPECT_FLOAT_EQ(dock().GetColorTonesIntensity(), 0.5f);
    EXPECT_FLOAT_EQ(dock().GetColorTonesSaturation(), 0.4f);
    EXPECT_FLOAT_EQ(dock().GetColorTonesAngle(), 0.3f);
    // The tone's own angle also becomes the slider's centre value, not just its current position.
    EXPECT_EQ(dock().m_pColorTonesAngleSlider->GetCenterValueInt(), 108);
    EXPECT_FALSE(dock().m_pColorTonesAngleSlider->isHidden());
    EXPECT_TRUE(dock().m_pColorTonesResetButton->isEnabled());
    EXPECT_EQ(Recomputes(), 1);

    // A second tone replaces the first; clicking it again keeps it chosen.
    dock().m_pColorTonesButtons[7]->click();
    dock().m_pColorTonesButtons[7]->click();
    EXPECT_EQ(dock().GetColorTonesMode(), 8);
    EXPECT_FALSE(dock().m_pColorTonesButtons[2]->isChecked());
    EXPECT_EQ(dock().m_pColorTonesSaturationSlider->GetValueInt(), 35);

    dock().m_pColorTonesResetButton->click();
    EXPECT_EQ(dock().GetColorTonesMode(), 0);
    EXPECT_EQ(dock().m_pColorTonesOpacitySlider->GetValueInt(), 0);
    EXPECT_EQ(dock().m_pColorTonesAngleSlider->GetValueInt(), 0);
    EXPECT_TRUE(dock().m_pColorTonesAngleSlider->isHidden());
    EXPECT_FALSE(dock().m_pColorTonesResetButton->isEnabled());
    // Four clicks, four recomputes: the repeated click on the chosen tone counts too, unlike in
    // the light effect panel.
    EXPECT_EQ(Recomputes(), 4);
}

// ---------------------------------------------------------------------------
// Light effect

class LightEffectTest : public PPDockTest
{
protected:
    void SetUp() override
    {
        // The engine's settings outlive a test. They are read before the base SetUp builds the
        // dock, so that nothing the dock sends is mistaken for the earlier state.
        m_iModeBefore = MP_UI_GetTonemappingMultipleMode();
        m_fSliderBefore = MP_UI_GetTMEdgeProtectExponentSlider();
        PPDockTest::SetUp();
    }
    void TearDown() override
    {
        // The base goes first so that the restored values are the last ones written.
        PPDockTest::TearDown();
        MP_UI_SetTonemappingMultipleMode(m_iModeBefore);
        MP_UI_SetTMEdgeProtectExponentBySliderValue(m_fSliderBefore);
    }
    // Returns the texts of all checked buttons, so comparing with a one-element list also proves
    // that the other two are off.
    QStringList Checked() const
    {
        QStringList checked;
        for (QPushButton *button : {dock_()->m_pTonemappingDaylightButton, dock_()->m_pTonemappingDuskButton,
                                    dock_()->m_pTonemappingNightButton})
            if (button->isChecked())
                checked << button->text();
        return checked;
    }
    const Dock *dock_() const { return m_dock.get(); }

private:
    int m_iModeBefore = 0;
    float m_fSliderBefore = 0.0f;
};

TEST_F(LightEffectTest, BuiltHiddenWithDaylightAndNoEdgeProtection)
{
    EXPECT_TRUE(dock().m_pTonemappingMultipleGroupBox->isHidden());
    EXPECT_TRUE(dock().m_pTonemappingEdgeProtectSlider->isHidden());
    EXPECT_EQ(Checked(), QStringList({"Tageslicht"}));
    EXPECT_EQ(MP_UI_GetTonemappingMultipleMode(), 0);
    // Exponent 1 is the unprotected end: the formula 1 - 0.7 * s^0.4 gives it at s = 0.
    EXPECT_FLOAT_EQ(MP_UI_GetTMEdgeProtectExponent(), 1.0f);
}

TEST_F(LightEffectTest, NightRecomputesOnceAndAgainNothing)
{
    dock().m_pTonemappingNightButton->click();
    EXPECT_EQ(MP_UI_GetTonemappingMultipleMode(), 2);
    EXPECT_EQ(Checked(), QStringList({"Nacht"}));
    EXPECT_EQ(Recomputes(), 1);
    // A click on the checked button must neither uncheck it nor recompute, as the mode stays 2.
    dock().m_pTonemappingNightButton->click();
    EXPECT_EQ(MP_UI_GetTonemappingMultipleMode(), 2);
    EXPECT_EQ(Checked(), QStringList({"Nacht"}));
    EXPECT_EQ(Recomputes(), 1);
    dock().m_pTonemappingDuskButton->click();
    EXPECT_EQ(MP_UI_GetTonemappingMultipleMode(), 1);
    EXPECT_EQ(Checked(), QStringList({"Dämmerung"}));
    EXPECT_EQ(Recomputes(), 2);
}

TEST_F(LightEffectTest, ButtonsFollowTheEngineMode)
{
    // Modes outside 0 to 2 show daylight. The list starts with dusk because daylight is already
    // checked after building.
    const struct
    {
        int mode;
        const char *checked;
    } cases[] = {{1, "Dämmerung"}, {2, "Nacht"}, {0, "Tageslicht"}, {7, "Tageslicht"}, {-1, "Tageslicht"}};
    for (const auto &c : cases) {
        MP_UI_SetTonemappingMultipleMode(c.mode);
        // Setting the engine mode alone does not move the buttons here; this call pulls the mode
        // into them, and it must not trigger a recompute.
        dock().setTonemappingMultipleButtonStateByMode();
        EXPECT_EQ(Checked(), QStringList({QString::fromUtf8(c.checked)})) << c.mode;
    }
    EXPECT_EQ(Recomputes(), 0);
}

TEST_F(LightEffectTest, EdgeProtectionReachesTheEngine)
{
    dock().m_pTonemappingEdgeProtectSlider->SetValueInt(50);
    emit dock().m_pTonemappingEdgeProtectSlider->valueUpdated();
    // Position 50 is s = 0.5: 0.5^0.4 is about 0.758, times 0.7 about 0.531, leaving an exponent
    // near 0.469. More protection thus means a smaller exponent.
    EXPECT_NEAR(MP_UI_GetTMEdgeProtectExponent(), 1.0f - 0.7f * std::pow(0.5f, 0.4f), 1e-5f);
    EXPECT_EQ(Recomputes(), 1);
}

} // namespace
