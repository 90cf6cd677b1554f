// The point of interest: what the engine gets, when the reset has something
// to do, and the switch around saving.

#include "app/frame/orvslider.h"
#include "engine/core/MP_calc_settings.h"
#include "tests/app/postprocessing/ppdocktestsupport.h"

#include <QtWidgets/QGroupBox>
#include <QtWidgets/QPushButton>

namespace
{
using POITest = PPDockTest;

struct SPOIData
{
    int active = -1;
    float x = -1.0f;
    float y = -1.0f;
    float size = -1.0f;
};

SPOIData EngineData()
{
    SPOIData data;
    MP_UI_GetPOIData(&data.active, &data.x, &data.y, &data.size);
    return data;
}

TEST_F(POITest, BuiltOffCentredWithTheSizeAtItsCentre)
{
    ASSERT_NE(dock().m_pPOIGroupBox, nullptr);
    EXPECT_EQ(dock().m_pPOIGroupBox->title(), QStringLiteral("Point of Interest"));
    EXPECT_FALSE(dock().m_pPOIButton->isChecked());
    EXPECT_TRUE(dock().m_pPOIButton->isCheckable());
    EXPECT_TRUE(dock().m_pPOIOnSaveButton->isChecked());
    EXPECT_FALSE(dock().m_pPOIResetButton->isEnabled());
    EXPECT_TRUE(dock().m_pPOISizeSlider->isHidden());
    EXPECT_EQ(dock().m_pPOISizeSlider->GetCenterValueInt(), 100);
    EXPECT_EQ(dock().m_pPOISizeSlider->GetValueInt(), 100);

    const SPOIData data = EngineData();
    EXPECT_EQ(data.active, 0);
    EXPECT_FLOAT_EQ(data.x, 0.5f);
    EXPECT_FLOAT_EQ(data.y, 0.5f);
    // At the centre value 100 the engine gets 90/190.
    EXPECT_NEAR(data.size, 90.0f / 190.0f, 1e-6f);
}

// A point or size more than 0.001 off the default makes the reset useful.
TEST_F(POITest, ResetIsNeededOnlyBeyondItsTolerance)
{
    const float centre = 90.0f / 190.0f;
    struct SCase
    {
        float x, y, size;
        bool needed;
    };
    const SCase cases[] = {
        {0.5f, 0.5f, centre, false},          {0.5005f, 0.5f, centre, false}, {0.502f, 0.5f, centre, true},
        {0.5f, 0.4995f, centre, false},       {0.5f, 0.498f, centre, true},   {0.5f, 0.5f, centre + 0.0005f, false},
        {0.5f, 0.5f, centre + 0.002f, true},
    };
    for (const SCase &c : cases)
        EXPECT_EQ(OrvPostProcessingDockWidget::POIResetNeeded(c.x, c.y, c.size, centre), c.needed)
            << c.x << "," << c.y << " " << c.size;
}

TEST_F(POITest, SwitchingOnShowsTheSizeAndRecomputesOnce)
{
    dock().m_pPOIButton->click();
    EXPECT_FALSE(dock().m_pPOISizeSlider->isHidden());
    EXPECT_EQ(EngineData().active, 1);
    EXPECT_EQ(Recomputes(), 1);

    dock().m_pPOISizeSlider->SetValueInt(200);
    dock().POISliderChanged();
    EXPECT_FLOAT_EQ(EngineData().size, 1.0f);
    EXPECT_TRUE(dock().m_pPOIResetButton->isEnabled());
    EXPECT_EQ(Recomputes(), 2);
}

TEST_F(POITest, ResetRecomputesOnlyWhenThePointWasOn)
{
    struct SCase
    {
        bool on;
        int recomputes;
    };
    for (const SCase c : {SCase{false, 0}, SCase{true, 1}}) {
        dock().ResetPOIArea();
        dock().m_pPOIButton->setChecked(c.on);
        dock().m_pPOISizeSlider->SetValueInt(150);
        dock().m_pPOIOnSaveButton->setChecked(false);
        dock().UpdatePOIArea();
        ASSERT_TRUE(dock().m_pPOIResetButton->isEnabled());
        const int before = Recomputes();

        dock().m_pPOIResetButton->click();
        EXPECT_EQ(Recomputes() - before, c.recomputes) << c.on;
        EXPECT_FALSE(dock().m_pPOIButton->isChecked());
        EXPECT_TRUE(dock().m_pPOIOnSaveButton->isChecked());
        EXPECT_EQ(dock().m_pPOISizeSlider->GetValueInt(), 100);
        EXPECT_FALSE(dock().m_pPOIResetButton->isEnabled());
        EXPECT_EQ(EngineData().active, 0);
    }
}

TEST_F(POITest, SavingSwitchesOnlyTheOnOffState)
{
    dock().m_pPOIButton->click();
    dock().m_pPOISizeSlider->SetValueInt(60);
    dock().UpdatePOIArea();
    struct SStep
    {
        bool prepare;
        bool recompute;
        int active;
        int recomputes;
    };
    const SStep steps[] = {{true, false, 0, 0}, {false, true, 1, 1}, {true, true, 0, 1}, {false, false, 1, 0}};
    for (const SStep &s : steps) {
        const int before = Recomputes();
        if (s.prepare)
            dock().PreparePOIforSaveImage(s.recompute);
        else
            dock().RecoverPOIforSaveImage(s.recompute);
        EXPECT_EQ(EngineData().active, s.active);
        EXPECT_EQ(Recomputes() - before, s.recomputes);
        EXPECT_EQ(dock().m_pPOISizeSlider->GetValueInt(), 60);
        EXPECT_NEAR(EngineData().size, 50.0f / 190.0f, 1e-6f);
    }
}

} // namespace
