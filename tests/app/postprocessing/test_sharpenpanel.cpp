// The sharpening panel's behaviour on the whole dock: getters, dependent
// sliders, reset buttons, the categories' restore records and the colour
// basis.

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/orvslider.h"
#include "app/options/orvoptionswindow.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "tests/app/postprocessing/ppdocktestsupport.h"
#include "engine/core/MP_calc_settings.h"
#include "model/postprocessing.h"

#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Dock = OrvPostProcessingDockWidget;
using SliderMember = OrvSlider *Dock::*;
using ButtonMember = QPushButton *Dock::*;

// A change the user makes on the slider itself (the kind the slider reports).
void UserMoves(OrvSlider *slider, int value)
{
    // A slider already at the value would have no change to report, and the checks after the move
    // would prove nothing. The ASSERT leaves only this helper; the calling test runs on.
    ASSERT_NE(slider->GetValueInt(), value) << "the slider must really move";
    // Goes through the inner slider so that the panel reacts as it does to the user: user row,
    // stored record, recompute.
    slider->InnerSlider()->setValue(value);
}

// Pointers to members instead of sliders, so one list serves the dock of whichever test is
// running. The fixed order makes two snapshots comparable element by element.
const std::vector<SliderMember> &AllSliders()
{
    static const std::vector<SliderMember> sliders{
        &Dock::m_pSharpenGeneralFogSlider,      &Dock::m_pSharpenGeneralBrillanceSlider,
        &Dock::m_pSharpenGeneralBrightnessSlider, &Dock::m_pSharpenGeneralColorSlider,
        &Dock::m_pSharpenGeneralDetailSlider,   &Dock::m_pSharpenCat1IntensitySlider,
        &Dock::m_pSharpenCat1QualitySlider,     &Dock::m_pSharpenCat1DeNoiseSlider,
        &Dock::m_pSharpenCat2IntensitySlider,   &Dock::m_pSharpenCat2RadiusSlider,
        &Dock::m_pSharpenCat2QualitySlider,     &Dock::m_pSharpenCat2FeinheitSlider,
        &Dock::m_pSharpenCat2DeNoiseSlider,     &Dock::m_pSharpenCat3IntensitySlider,
        &Dock::m_pSharpenCat3FeinheitSlider,    &Dock::m_pSharpenCat3DeNoiseSlider};
    return sliders;
}

// Shared base of the panel tests. The colour basis fixture further down extends it with an options
// window.
class SharpenPanelTest : public PPDockTest
{
protected:
    // Covers the sliders of the three methods and the general ones, so comparing two snapshots
    // also reveals a change in a block that is hidden at the moment.
    std::vector<int> SliderValues()
    {
        std::vector<int> values;
        for (SliderMember member : AllSliders())
            values.push_back((dock().*member)->GetValueInt());
        return values;
    }

};

// Pairs each slider with its getter, so a getter that reads a neighbouring slider fails. The test
// values differ between the sliders of one block for that reason.
TEST_F(SharpenPanelTest, GettersAnswerTheSliderFractions)
{
    struct SCase
    {
        SliderMember slider;
        float (Dock::*getter)() const;
        int value;
    };
    const std::vector<SCase> cases{
        {&Dock::m_pSharpenCat1IntensitySlider, &Dock::GetSharpenCat1IntensityValue, 40},
        {&Dock::m_pSharpenCat1QualitySlider, &Dock::GetSharpenCat1QualityValue, 7},
        {&Dock::m_pSharpenCat1DeNoiseSlider, &Dock::GetSharpenCat1DeNoiseValue, 25},
        {&Dock::m_pSharpenCat2IntensitySlider, &Dock::GetSharpenCat2IntensityValue, 60},
        {&Dock::m_pSharpenCat2RadiusSlider, &Dock::GetSharpenCat2RadiusValue, 20},
        {&Dock::m_pSharpenCat2QualitySlider, &Dock::GetSharpenCat2QualityValue, 150},
        {&Dock::m_pSharpenCat2FeinheitSlider, &Dock::GetSharpenCat2FeinheitValue, 50},
        {&Dock::m_pSharpenCat2DeNoiseSlider, &Dock::GetSharpenCat2DeNoiseValue, 10},
        {&Dock::m_pSharpenCat3IntensitySlider, &Dock::GetSharpenCat3IntensityValue, 90},
        {&Dock::m_pSharpenCat3FeinheitSlider, &Dock::GetSharpenCat3FeinheitValue, 120},
        {&Dock::m_pSharpenCat3DeNoiseSlider, &Dock::GetSharpenCat3DeNoiseValue, 5},
        {&Dock::m_pSharpenGeneralFogSlider, &Dock::GetSharpenGeneralFogValue, 75},
        {&Dock::m_pSharpenGeneralBrillanceSlider, &Dock::GetSharpenGeneralBrillanceValue, 33},
        {&Dock::m_pSharpenGeneralBrightnessSlider, &Dock::GetSharpenGeneralBrightnessValue, -50},
        {&Dock::m_pSharpenGeneralColorSlider, &Dock::GetSharpenGeneralColorValue, 300},
        {&Dock::m_pSharpenGeneralDetailSlider, &Dock::GetSharpenGeneralDetailValue, 100},
    };
    for (const SCase &c : cases) {
        OrvSlider *slider = dock().*c.slider;
        slider->SetValueInt(c.value);
        // The getters answer the position within the slider's range, from 0 to 1, and not the
        // shown number. On a range of -100 to 100, for instance, -50 would be 50 / 200 = 0.25.
        const float expected = static_cast<float>(c.value - slider->minimum())
                               / static_cast<float>(slider->maximum() - slider->minimum());
        // The parentheses are needed: a call binds tighter than .*, so without them the member
        // pointer itself would be called.
        EXPECT_FLOAT_EQ((dock().*c.getter)(), expected) << c.value;
    }
}

TEST_F(SharpenPanelTest, MethodAndBasisGettersFollowTheCheckedButtons)
{
    struct SCase
    {
        bool general, deblur, portrait;
        int method;
    };
    // The last case has no method checked and answers 0 as well, so 0 does not prove that the
    // general button is down.
    for (const SCase &c : std::vector<SCase>{
             {true, false, false, 0}, {false, true, false, 1}, {false, false, true, 2}, {false, false, false, 0}})
    {
        // setChecked emits no clicked signal, so the three states can be set freely, including
        // combinations that the panel's click handling would not leave behind.
        dock().m_pSharpenCategory1Button->setChecked(c.general);
        dock().m_pSharpenCategory2Button->setChecked(c.deblur);
        dock().m_pSharpenCategory3Button->setChecked(c.portrait);
        EXPECT_EQ(dock().GetSharpenCategory(), c.method);
    }
    // Only the RGB button is changed and the answer follows it, without the luminance button being
    // touched.
    dock().m_pSharpenCat1TypRGBButton->setChecked(true);
    EXPECT_EQ(dock().GetSharpenCat1Typ(), 1);
    dock().m_pSharpenCat1TypRGBButton->setChecked(false);
    EXPECT_EQ(dock().GetSharpenCat1Typ(), 0);
}

// Each method's intensity slider drives the finer controls of its block. They are of no use at
// intensity 0 and must be hidden there, both at the start and after the slider returns to 0.
TEST_F(SharpenPanelTest, DependentSlidersShowOnlyWhileTheirDriverIsActive)
{
    struct SCase
    {
        SliderMember driver;
        std::vector<SliderMember> dependents;
    };
    const std::vector<SCase> cases{
        {&Dock::m_pSharpenCat1IntensitySlider, {&Dock::m_pSharpenCat1QualitySlider}},
        {&Dock::m_pSharpenCat2IntensitySlider,
         {&Dock::m_pSharpenCat2RadiusSlider, &Dock::m_pSharpenCat2QualitySlider, &Dock::m_pSharpenCat2FeinheitSlider}},
        {&Dock::m_pSharpenCat3IntensitySlider, {&Dock::m_pSharpenCat3FeinheitSlider}},
    };
    // A method's block is shown only with its method; show all three.
    for (ButtonMember method :
         {&Dock::m_pSharpenCategory1Button, &Dock::m_pSharpenCategory2Button, &Dock::m_pSharpenCategory3Button}) {
        // Presets 2, 1 and 3 bring up the general, deblur and portrait method in turn. They also
        // leave the driver at 0, which the first check in the loop relies on.
        dock().SetSharpenPresetByIndex(method == &Dock::m_pSharpenCategory1Button   ? 2
                                       : method == &Dock::m_pSharpenCategory2Button ? 1
                                                                                    : 3);
        // Picks the case by position, so the order of the table above must stay general, deblur,
        // portrait.
        const SCase &c = cases[method == &Dock::m_pSharpenCategory1Button   ? 0
                               : method == &Dock::m_pSharpenCategory2Button ? 1
                                                                            : 2];
        // isHidden asks whether the widget itself was hidden. isVisible would also be false
        // whenever a parent isn't on screen, and so would say nothing about the slider.
        for (SliderMember d : c.dependents)
            EXPECT_TRUE((dock().*d)->isHidden()) << "hidden at zero";
        UserMoves(dock().*c.driver, 1);
        for (SliderMember d : c.dependents) {
            EXPECT_FALSE((dock().*d)->isHidden()) << "shown from 1 %";
            EXPECT_TRUE((dock().*d)->isEnabled());
        }
        UserMoves(dock().*c.driver, 0);
        for (SliderMember d : c.dependents)
            EXPECT_TRUE((dock().*d)->isHidden()) << "hidden again at zero";
    }
}

// One slider for each reset button, those of the three methods and the general one. Move and reset
// must each cost exactly one recompute.
TEST_F(SharpenPanelTest, MovingASliderShowsTheUserRowEnablesResetAndRecomputes)
{
    struct SCase
    {
        SliderMember slider;
        ButtonMember reset;
        int value;
    };
    const std::vector<SCase> cases{
        {&Dock::m_pSharpenCat1DeNoiseSlider, &Dock::m_pSharpenCat1ResetButton, 20},
        {&Dock::m_pSharpenCat2DeNoiseSlider, &Dock::m_pSharpenCat2ResetButton, 20},
        {&Dock::m_pSharpenCat3DeNoiseSlider, &Dock::m_pSharpenCat3ResetButton, 20},
        {&Dock::m_pSharpenGeneralFogSlider, &Dock::m_pSharpenGeneralResetButton, 20},
    };
    for (const SCase &c : cases) {
        // The case before leaves the box on row 0. Going back to row 1 first makes the later check
        // for row 0 prove a real change.
        dock().SharpenPresetComboBoxToIndex(1);
        m_iRecomputes = 0;
        EXPECT_FALSE((dock().*c.reset)->isEnabled());
        UserMoves(dock().*c.slider, c.value);
        EXPECT_EQ(dock().m_pSharpenPresetComboBox->currentIndex(), 0);
        EXPECT_TRUE((dock().*c.reset)->isEnabled());
        EXPECT_EQ(m_iRecomputes, 1);

        // Counted afresh, so that the reset is measured apart from the move.
        m_iRecomputes = 0;
        (dock().*c.reset)->click();
        // Reset aims at the slider's centre value, which need not be its minimum.
        EXPECT_EQ((dock().*c.slider)->GetValueInt(), (dock().*c.slider)->GetCenterValueInt());
        EXPECT_FALSE((dock().*c.reset)->isEnabled());
        EXPECT_EQ(m_iRecomputes, 1);
    }
}

// The basis is part of the general method's reset, not only its sliders. Preset 8 is used because
// it sets RGB and so gives the reset something to undo.
TEST_F(SharpenPanelTest, ResettingTheGeneralMethodOnRgbReturnsToLuminance)
{
    dock().SetSharpenPresetByIndex(8);
    ASSERT_TRUE(dock().m_pSharpenCat1TypRGBButton->isChecked());
    ASSERT_TRUE(dock().m_pSharpenCat1ResetButton->isEnabled());

    dock().m_pSharpenCat1ResetButton->click();
    EXPECT_TRUE(dock().m_pSharpenCat1TypLumButton->isChecked());
    EXPECT_FALSE(dock().m_pSharpenCat1TypRGBButton->isChecked());
    EXPECT_FALSE(dock().m_pSharpenCat1ResetButton->isEnabled());
    EXPECT_EQ(dock().m_pSharpenCat1IntensitySlider->GetValueInt(), 0);
    // Quality rests at 2 and not at 0, unlike the intensity above.
    EXPECT_EQ(dock().m_pSharpenCat1QualitySlider->GetValueInt(), 2);
    EXPECT_EQ(dock().m_pSharpenPresetComboBox->currentIndex(), 0);
}

TEST_F(SharpenPanelTest, BasisButtonsSwitchOnceAndReclickOnlyRechecks)
{
    dock().SetSharpenPresetByIndex(2);
    // Row 1 is set first, so that the jump to the user row after the click can be seen.
    dock().SharpenPresetComboBoxToIndex(1);

    dock().m_pSharpenCat1TypRGBButton->click();
    EXPECT_TRUE(dock().m_pSharpenCat1TypRGBButton->isChecked());
    EXPECT_FALSE(dock().m_pSharpenCat1TypLumButton->isChecked());
    EXPECT_TRUE(dock().m_pSharpenCat1ResetButton->isEnabled());
    EXPECT_EQ(dock().m_pSharpenPresetComboBox->currentIndex(), 0);
    // The count was not zeroed after the set-up, so this total covers the two calls above as well
    // as the click.
    EXPECT_EQ(m_iRecomputes, 1);

    // A plain checkable button would go up on a second click and leave neither basis checked. The
    // panel has to put it down again without taking that for a change.
    dock().m_pSharpenCat1TypRGBButton->click();
    EXPECT_TRUE(dock().m_pSharpenCat1TypRGBButton->isChecked());
    EXPECT_FALSE(dock().m_pSharpenCat1TypLumButton->isChecked());
    EXPECT_EQ(m_iRecomputes, 1);
}

// Changing the method swaps the whole block, Auto button included, and counts as a user change,
// hence row 0. A second click on the active method must neither uncheck it nor recompute.
TEST_F(SharpenPanelTest, MethodButtonsSwitchTheShownBlock)
{
    dock().SetSharpenPresetByIndex(2);
    dock().SharpenPresetComboBoxToIndex(1);
    ASSERT_FALSE(dock().m_pSharpenCat1IntensitySlider->isHidden());

    dock().m_pSharpenCategory3Button->click();
    EXPECT_EQ(dock().GetSharpenCategory(), 2);
    EXPECT_FALSE(dock().m_pSharpenCategory1Button->isChecked());
    EXPECT_TRUE(dock().m_pSharpenCat1IntensitySlider->isHidden());
    EXPECT_FALSE(dock().m_pSharpenCat3IntensitySlider->isHidden());
    EXPECT_FALSE(dock().m_pSharpenCat3AutoButton->isHidden());
    EXPECT_EQ(dock().m_pSharpenPresetComboBox->currentIndex(), 0);
    EXPECT_EQ(m_iRecomputes, 1);

    dock().m_pSharpenCategory3Button->click();
    EXPECT_TRUE(dock().m_pSharpenCategory3Button->isChecked());
    EXPECT_EQ(m_iRecomputes, 1);
}

// A category without a stored record opens with row 1 of its own preset list, which also decides
// the method. The whole switch costs one recompute.
TEST_F(SharpenPanelTest, FirstVisitAppliesRowOneAndRecomputesOnce)
{
    dock().m_pSharpenPresetCat5Button->click(); // portrait
    EXPECT_TRUE(dock().m_pSharpenPresetCat5Button->isChecked());
    EXPECT_FALSE(dock().m_pSharpenPresetCat1Button->isChecked());
    // The index counts from 0, so category 5 answers 4. The restore arrays use the same index.
    EXPECT_EQ(dock().CurrentSharpenCategoryIndex(), 4);
    EXPECT_EQ(dock().m_pSharpenPresetComboBox->currentIndex(), 1);
    EXPECT_EQ(dock().m_pSharpenPresetComboBox->currentText(), QStringLiteral("ShPr: Originalbild-Portrait"));
    EXPECT_EQ(dock().GetSharpenCategory(), 2);
    EXPECT_EQ(m_iRecomputes, 1);
    EXPECT_FALSE(dock().IsRestoreSharpenCategoryValuesFilled()) << "an untouched first preset is not stored";
}

TEST_F(SharpenPanelTest, ClickingTheCurrentCategoryChangesNothing)
{
    dock().m_pSharpenPresetCat2Button->click();
    // Puts the category on the user row. If the click below applied the first preset again, both
    // the slider values and the row would give it away.
    UserMoves(dock().m_pSharpenCat1IntensitySlider, 30);
    const std::vector<int> before = SliderValues();
    m_iRecomputes = 0;

    dock().m_pSharpenPresetCat2Button->click();
    EXPECT_TRUE(dock().m_pSharpenPresetCat2Button->isChecked());
    EXPECT_EQ(SliderValues(), before);
    EXPECT_EQ(dock().m_pSharpenPresetComboBox->currentIndex(), 0);
    EXPECT_EQ(m_iRecomputes, 0);

    // Also while the category still shows its first preset.
    dock().m_pSharpenPresetCat4Button->click();
    // The second half covers the other state, row 1 with no user change, where a needless restore
    // or preset run would show up as a recompute.
    const std::vector<int> first = SliderValues();
    m_iRecomputes = 0;
    dock().m_pSharpenPresetCat4Button->click();
    EXPECT_TRUE(dock().m_pSharpenPresetCat4Button->isChecked());
    EXPECT_EQ(dock().m_pSharpenPresetComboBox->currentIndex(), 1);
    EXPECT_EQ(SliderValues(), first);
    EXPECT_EQ(m_iRecomputes, 0);
}

TEST_F(SharpenPanelTest, RevisitingACategoryRestoresWhatTheUserLeft)
{
    dock().m_pSharpenPresetCat2Button->click();
    // The later changes of basis and sliders move the box to row 0. The record must therefore
    // bring back the user row and not this one.
    dock().m_pSharpenPresetComboBox->setCurrentIndex(5); // preset 6
    dock().m_pSharpenCat1TypRGBButton->click();
    UserMoves(dock().m_pSharpenGeneralDetailSlider, 35);
    UserMoves(dock().m_pSharpenCat1DeNoiseSlider, 12);
    // Taken after the last change, since this is the state in which the category is left.
    const std::vector<int> left = SliderValues();

    dock().m_pSharpenPresetCat4Button->click(); // camera shake: deblur
    ASSERT_EQ(dock().GetSharpenCategory(), 1);
    // Guards the test itself: if the other category had left the sliders as they were, the
    // comparison after the return would pass without any restore.
    ASSERT_NE(SliderValues(), left);

    m_iRecomputes = 0;
    dock().m_pSharpenPresetCat2Button->click();
    EXPECT_EQ(SliderValues(), left);
    EXPECT_EQ(dock().GetSharpenCategory(), 0);
    EXPECT_TRUE(dock().m_pSharpenCat1TypRGBButton->isChecked());
    EXPECT_FALSE(dock().m_pSharpenCat1TypLumButton->isChecked());
    EXPECT_EQ(dock().m_pSharpenPresetComboBox->currentIndex(), 0);
    // The method comes back with the values, so the general block is shown again and the deblur
    // block of category 4 is gone.
    EXPECT_FALSE(dock().m_pSharpenCat1IntensitySlider->isHidden());
    EXPECT_TRUE(dock().m_pSharpenCat2IntensitySlider->isHidden());
    // The restore sets many controls but must ask for one recompute, not one per control.
    EXPECT_EQ(m_iRecomputes, 1);
}

// A single move writes the complete state under the current category's index, including the blocks
// of the two methods not in use. A later return then depends on nothing that another category has
// changed since.
TEST_F(SharpenPanelTest, OneSliderMoveStoresTheWholeRecordWithTheUserRow)
{
    dock().m_pSharpenPresetCat3Button->click(); // haze, row 1 applied
    const int k = dock().CurrentSharpenCategoryIndex();
    ASSERT_EQ(k, 2);
    // Applying the first preset stores nothing; a record starts with the user's first change.
    EXPECT_FALSE(dock().m_pSharpenGeneralActiveValues[k]);

    UserMoves(dock().m_pSharpenCat2IntensitySlider, 40);
    ASSERT_TRUE(dock().m_pSharpenGeneralActiveValues[k]);
    EXPECT_TRUE(dock().IsRestoreSharpenCategoryValuesFilled());
    EXPECT_EQ(dock().m_pSharpenPresetComboBoxValues[k], 0);
    // The records hold the fractions that the getters answer, not the sliders' integer values.
    EXPECT_FLOAT_EQ(dock().m_pSharpenCat2IntensityValues[k], dock().GetSharpenCat2IntensityValue());
    EXPECT_FLOAT_EQ(dock().m_pSharpenCat2RadiusValues[k], dock().GetSharpenCat2RadiusValue());
    EXPECT_FLOAT_EQ(dock().m_pSharpenCat1QualityValues[k], dock().GetSharpenCat1QualityValue());
    EXPECT_FLOAT_EQ(dock().m_pSharpenCat3FeinheitValues[k], dock().GetSharpenCat3FeinheitValue());
    EXPECT_FLOAT_EQ(dock().m_pSharpenGeneralColorValues[k], dock().GetSharpenGeneralColorValue());
    EXPECT_FLOAT_EQ(dock().m_pSharpenGeneralBrightnessValues[k], dock().GetSharpenGeneralBrightnessValue());
    EXPECT_FALSE(dock().m_pSharpenCategory1ButtonValues[k]);
    EXPECT_TRUE(dock().m_pSharpenCategory2ButtonValues[k]);
    EXPECT_FALSE(dock().m_pSharpenCategory3ButtonValues[k]);
    EXPECT_TRUE(dock().m_pSharpenCat1LumValues[k]);
    EXPECT_FALSE(dock().m_pSharpenCat1RGBValues[k]);
    // No other category may be marked as filled, or its first visit would restore values instead
    // of applying row 1.
    for (int other = 0; other < Dock::kSharpenCategories; ++other) {
        if (other != k) {
            EXPECT_FALSE(dock().m_pSharpenGeneralActiveValues[other]) << other;
        }
    }

    dock().ClearSharpenCategoryRestoreValues();
    EXPECT_FALSE(dock().IsRestoreSharpenCategoryValuesFilled());
}

TEST_F(SharpenPanelTest, RestoreDoesNothingWithoutACategory)
{
    // Creates a record for the category that is open at the start, so there would be something to
    // restore if the missing category were ignored.
    UserMoves(dock().m_pSharpenCat2IntensitySlider, 40);
    for (QPushButton *b : {dock().m_pSharpenPresetCat1Button, dock().m_pSharpenPresetCat2Button,
                           dock().m_pSharpenPresetCat3Button, dock().m_pSharpenPresetCat4Button,
                           dock().m_pSharpenPresetCat5Button, dock().m_pSharpenPresetCat6Button,
                           dock().m_pSharpenPresetCat7Button})
        b->setChecked(false);
    const std::vector<int> before = SliderValues();
    // With no button checked the index is -1, which would lie outside the restore arrays. Both
    // calls below have to return before using it.
    EXPECT_EQ(dock().CurrentSharpenCategoryIndex(), -1);
    EXPECT_FALSE(dock().IsRestoreSharpenCategoryValuesFilled());
    dock().RestoreSharpenCategoryValues();
    dock().SetSharpenCategoryRestoreValues();
    EXPECT_EQ(SliderValues(), before);
}

TEST_F(SharpenPanelTest, CategorySevenShowsNoAutoButton)
{
    dock().m_pSharpenPresetCat7Button->click();
    // Gives the preset number for each row of category 7, so indexOf turns a preset into its row.
    // A preset tested here must be in that list, as indexOf answers -1 otherwise.
    const QVector<int> layout = Dock::SharpenComboLayout(7);
    for (int preset : {2, 33, 38, 40, 48}) {
        SCOPED_TRACE(preset);
        dock().m_pSharpenPresetComboBox->setCurrentIndex(static_cast<int>(layout.indexOf(preset)));
        EXPECT_TRUE(dock().m_pSharpenCat1AutoButton->isHidden());
        EXPECT_TRUE(dock().m_pSharpenCat2AutoButton->isHidden());
        EXPECT_TRUE(dock().m_pSharpenCat3AutoButton->isHidden());
    }
    // The counter-check: leaving category 7 brings back the Auto button, but only that of the
    // method now shown.
    dock().m_pSharpenPresetCat5Button->click();
    EXPECT_FALSE(dock().m_pSharpenCat3AutoButton->isHidden()) << "other categories offer the method's Auto button";
    EXPECT_TRUE(dock().m_pSharpenCat1AutoButton->isHidden());
}

TEST_F(SharpenPanelTest, WithoutABoundPresetSlidersMoveButNothingIsAsked)
{
    // With no preset bound there is nothing to recompute. The sliders, the category and the method
    // must still work, so only the count stays at 0.
    dock().SetCurrentPostProcessing(nullptr);
    UserMoves(dock().m_pSharpenGeneralFogSlider, 60);
    EXPECT_EQ(dock().m_pSharpenGeneralFogSlider->GetValueInt(), 60);
    dock().m_pSharpenPresetCat6Button->click();
    EXPECT_EQ(dock().m_pSharpenGeneralFogSlider->GetValueInt(), 0) << "the category's first preset was applied";
    EXPECT_EQ(dock().GetSharpenCategory(), 2);
    EXPECT_EQ(m_iRecomputes, 0);
}

// ---------------------------------------------------------------------------
// Colour basis

class SharpenColourBasisTest : public SharpenPanelTest
{
protected:
    // The options window has to exist before a test clicks a colour button, since its weight
    // sliders receive the values. The ASSERT makes sure that the global pointer leads to this
    // window and not to another one.
    void SetUp() override
    {
        SharpenPanelTest::SetUp();
        m_options = std::make_unique<OrvOptionsWindow>();
        ASSERT_EQ(g_pOptionsWindow, m_options.get());
    }

    // Runs in the reverse order of SetUp: the options window is still there while the base fixture
    // is taken down, and goes last.
    void TearDown() override
    {
        SharpenPanelTest::TearDown();
        m_options.reset();
    }

    std::unique_ptr<OrvOptionsWindow> m_options;
};

// Follows a click along its whole path: the button, the three weight sliders of the options window
// and, for the last button, the engine's own weights.
TEST_F(SharpenColourBasisTest, EachButtonSendsItsWeights)
{
    struct SCase
    {
        ButtonMember button;
        int r, g, b; // the options window's weight sliders, in percent
    };
    // The first two buttons send the same weights, so only their checked state tells them apart.
    // The order matters at the end, where the engine must hold the weights of the last entry.
    const std::vector<SCase> cases{
        {&Dock::m_pSharpenRGB0Button, 33, 33, 33}, {&Dock::m_pSharpenRGB1Button, 33, 33, 33},
        {&Dock::m_pSharpenRGB2Button, 80, 10, 10}, {&Dock::m_pSharpenRGB3Button, 50, 35, 15},
        {&Dock::m_pSharpenRGB4Button, 45, 45, 10}, {&Dock::m_pSharpenRGB5Button, 10, 80, 10},
        {&Dock::m_pSharpenRGB6Button, 10, 45, 45}, {&Dock::m_pSharpenRGB7Button, 10, 10, 80},
        {&Dock::m_pSharpenRGB8Button, 45, 10, 45}, {&Dock::m_pSharpenRGB9Button, 30, 50, 20},
    };
    const int row = dock().m_pSharpenPresetComboBox->currentIndex();
    for (const SCase &c : cases) {
        QPushButton *button = dock().*c.button;
        m_iRecomputes = 0;
        button->click();
        EXPECT_TRUE(button->isChecked());
        EXPECT_EQ(m_options->m_pLuminanceRSlider->GetValueInt(), c.r);
        EXPECT_EQ(m_options->m_pLuminanceGSlider->GetValueInt(), c.g);
        EXPECT_EQ(m_options->m_pLuminanceBSlider->GetValueInt(), c.b);
        // The buttons exclude each other, so each click must have released the one before.
        for (const SCase &other : cases) {
            if (other.button != c.button) {
                EXPECT_FALSE((dock().*other.button)->isChecked());
            }
        }
        EXPECT_EQ(m_iRecomputes, 1) << "each click checks a new button";
    }
    EXPECT_EQ(dock().m_pSharpenPresetComboBox->currentIndex(), row) << "the colour basis is no preset";

    float r = 0, g = 0, b = 0;
    // Reads back what reached the engine after the last click. Percentages become fractions there:
    // 30, 50 and 20 turn into 0.3, 0.5 and 0.2.
    MP_UI_GetLuminanzConvRGB(&r, &g, &b);
    EXPECT_NEAR(r, 0.3f, 1e-5f);
    EXPECT_NEAR(g, 0.5f, 1e-5f);
    EXPECT_NEAR(b, 0.2f, 1e-5f);
}

TEST_F(SharpenColourBasisTest, ReclickKeepsTheButtonCheckedWithoutRecompute)
{
    dock().m_pSharpenRGB4Button->click();
    m_iRecomputes = 0;
    // The second click must not leave the row of buttons without a choice, and since the weights
    // stay the same there is nothing to recompute.
    dock().m_pSharpenRGB4Button->click();
    EXPECT_TRUE(dock().m_pSharpenRGB4Button->isChecked());
    EXPECT_EQ(m_iRecomputes, 0);
    EXPECT_EQ(m_options->m_pLuminanceRSlider->GetValueInt(), 45);
}

TEST_F(SharpenColourBasisTest, ResetChecksTheEyeButtonAndSendsItsWeights)
{
    // Starts from the weights 10, 10 and 80, which differ from the reset's 30, 50 and 20 in each
    // channel, so a channel that isn't sent shows up.
    dock().m_pSharpenRGB7Button->click();
    dock().ResetSharpenRGBButtons();
    EXPECT_TRUE(dock().m_pSharpenRGB9Button->isChecked());
    EXPECT_FALSE(dock().m_pSharpenRGB7Button->isChecked());
    EXPECT_EQ(m_options->m_pLuminanceRSlider->GetValueInt(), 30);
    EXPECT_EQ(m_options->m_pLuminanceGSlider->GetValueInt(), 50);
    EXPECT_EQ(m_options->m_pLuminanceBSlider->GetValueInt(), 20);
}

TEST_F(SharpenColourBasisTest, NoCheckedButtonSendsNothing)
{
    dock().m_pSharpenRGB2Button->click();
    for (ButtonMember m : {&Dock::m_pSharpenRGB0Button, &Dock::m_pSharpenRGB1Button, &Dock::m_pSharpenRGB2Button,
                           &Dock::m_pSharpenRGB3Button, &Dock::m_pSharpenRGB4Button, &Dock::m_pSharpenRGB5Button,
                           &Dock::m_pSharpenRGB6Button, &Dock::m_pSharpenRGB7Button, &Dock::m_pSharpenRGB8Button,
                           &Dock::m_pSharpenRGB9Button})
        (dock().*m)->setChecked(false);
    // No button sends 1 for red; the lowest weight is 10. If the call below sent anything, this
    // value would be overwritten.
    m_options->m_pLuminanceRSlider->SetValueInt(1);
    dock().SetSharpenRGBByButtonState();
    EXPECT_EQ(m_options->m_pLuminanceRSlider->GetValueInt(), 1);
}

} // namespace
