// The structure assistant: its hidden start state, what each structure type
// shows, the values each type keeps across type changes, the to-full and
// to-zero buttons and the hand-over of the structure data to every preset.

#include "app/frame/orvslider.h"
#include "app/postprocessing/orvpresetgroupbox.h"
#include "tests/app/postprocessing/ppdocktestsupport.h"
#include "tests/app/postprocessing/presetsdockfixture.h"

#include <QtWidgets/QGroupBox>
#include <QtWidgets/QPushButton>

#include <array>
#include <memory>

namespace
{

// Works on the dock from PPDockTest. The four structure sliders are addressed by index, the
// smoothing slider separately, and Recomputes() shows which actions ask for a recalculation.
class StructureTest : public PPDockTest
{
protected:
    // type must be a valid index, 0 to kStructureTypes - 1; the cast to size_t would turn -1 into
    // a huge one.
    QPushButton *TypeButton(int type) { return dock().m_pStructureTypButtons[size_t(type)]; }
    OrvSlider *Slider(int k) { return dock().m_pStructureSliders[size_t(k)]; }
    std::array<int, 4> Positions()
    {
        return {Slider(0)->GetValueInt(), Slider(1)->GetValueInt(), Slider(2)->GetValueInt(),
                Slider(3)->GetValueInt()};
    }
    int ShownSliders()
    {
        int shown = 0;
        for (int k = 0; k < 4; ++k)
            shown += Slider(k)->isHidden() ? 0 : 1;
        return shown;
    }
    // A user's move of structure slider k.
    void MoveSlider(int k, int position)
    {
        // The value is set before the signal goes out, so whoever handles valueUpdated() can read
        // the new position.
        Slider(k)->SetValueInt(position);
        emit Slider(k)->valueUpdated();
    }
};

TEST_F(StructureTest, StartsHiddenWithNoType)
{
    ASSERT_NE(dock().m_pStructureGroupBox, nullptr);
    EXPECT_EQ(dock().m_pStructureGroupBox->title(), QStringLiteral("Struktur-Assistent"));
    EXPECT_TRUE(dock().m_pStructureGroupBox->isHidden());
    EXPECT_TRUE(TypeButton(0)->isChecked());
    EXPECT_EQ(TypeButton(0)->text(), QStringLiteral("-"));
    for (int type = 1; type < Dock::kStructureTypes; ++type)
        EXPECT_FALSE(TypeButton(type)->isChecked()) << type;
    EXPECT_EQ(dock().getStructureType(), 0);
    EXPECT_FALSE(dock().m_pStructureShowButton->isChecked());
    // Type 0 has no sliders to act on, so the three buttons start disabled and have to wait for a
    // type.
    for (QPushButton *button :
         {dock().m_pStructureShowButton, dock().m_pStructureToZeroButton, dock().m_pStructureToFullButton})
        EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(ShownSliders(), 0);
    EXPECT_TRUE(dock().m_pStructureSmoothingSlider->isHidden());
    EXPECT_TRUE(dock().m_pStructureSeparator1->isHidden());
    // The four sliders start at full, 100, while smoothing starts at its centre, 25.
    EXPECT_EQ(Positions(), (std::array<int, 4>{100, 100, 100, 100}));
    EXPECT_EQ(dock().m_pStructureSmoothingSlider->GetValueInt(), 25);
    EXPECT_EQ(dock().m_pStructureSmoothingSlider->GetCenterValueInt(), 25);
}

// Runs the cases in a row on one dock, so each type also has to undo what the one before it
// showed: type 8 hides slider 4 after type 7 had it shown, and type 0 hides the sliders
// altogether.
TEST_F(StructureTest, EachTypeShowsItsSlidersNamesAndColours)
{
    struct SCase
    {
        int type;
        int checked; // the type button checked afterwards, -1 none
        int sliders;
        bool enabled;
        const char *firstName;
        const char *firstGroove; // empty: the groove is left as it was
        const char *fourthName;  // slider 4, hidden for types 8 to 10
        const char *fourthGroove;
        std::array<int, 4> colours;
    };
    // Types 11 and -1 lie outside the range: no button ends up checked, and the loop does not read
    // their remaining columns.
    const SCase cases[] = {
        {1, 1, 4, true, "organisch", "stop:0 #3f3f3f, stop:1 #7fdf7f", "andere", "stop:0 #3f3f3f, stop:1 #df7fdf",
         {0x1fdf1f, 0x1f1fdf, 0xdfdfdf, 0xdf1fdf}},
        {7, 7, 4, true, "Schnee/Wolken", "stop:0 #3f3f3f, stop:1 #dfdfdf", "andere", "stop:0 #3f3f3f, stop:1 #df7fdf",
         {0xdfdfdf, 0x1f1fdf, 0x1fdf1f, 0xdf1fdf}},
        {8, 8, 3, true, "hohe Schärfe", "stop:0 #3f3f3f, stop:1 #df7f7f", "leer", "stop:0 #3f3f3f, stop:1 #dfdfdf",
         {0xdf1f1f, 0x1fdf1f, 0x1f1fdf, 0x0f0f0f}},
        {9, 9, 3, true, "Lichter", "stop:0 #3f3f3f, stop:1 #dfdf7f", "leer", "stop:0 #3f3f3f, stop:1 #dfdfdf",
         {0xdfdf7f, 0xbfbfbf, 0x1f1f7f, 0x0f0f0f}},
        {10, 10, 3, true, "kräftige Farbe", "stop:0 #3f3f3f, stop:1 #df7f7f", "leer", "stop:0 #3f3f3f, stop:1 #dfdfdf",
         {0xdf1f1f, 0xdfdf7f, 0xafafaf, 0x0f0f0f}},
        {0, 0, 0, false, "leer", "", "leer", "", {0xffffff, 0xffffff, 0xffffff, 0xffffff}},
        {11, -1, 0, false, "leer", "", "leer", "", {0xffffff, 0xffffff, 0xffffff, 0xffffff}},
        {-1, -1, 0, false, "leer", "", "leer", "", {0xffffff, 0xffffff, 0xffffff, 0xffffff}},
    };
    // Switched on before the loop, as otherwise its staying on from type to type could not be
    // seen.
    dock().m_pStructureShowButton->setChecked(true);
    for (const SCase &c : cases) {
        // Read before the change, because type 0 is expected to leave the grooves of type 10, the
        // case before it, in place.
        const QString grooveBefore = Slider(0)->InnerSlider()->styleSheet();
        const QString fourthGrooveBefore = Slider(3)->InnerSlider()->styleSheet();
        dock().setStructureType(c.type);
        for (int type = 0; type < Dock::kStructureTypes; ++type)
            EXPECT_EQ(TypeButton(type)->isChecked(), type == c.checked) << c.type << " " << type;
        // With no button checked the type reads as 0, hence the maximum of -1 and 0.
        EXPECT_EQ(dock().getStructureType(), std::max(c.checked, 0));
        if (c.checked < 0)
            continue; // nothing beyond the buttons changes
        EXPECT_EQ(ShownSliders(), c.sliders) << c.type;
        EXPECT_EQ(Slider(3)->isHidden(), c.sliders < 4) << c.type;
        EXPECT_EQ(dock().m_pStructureSmoothingSlider->isHidden(), c.sliders == 0) << c.type;
        for (QPushButton *button :
             {dock().m_pStructureShowButton, dock().m_pStructureToZeroButton, dock().m_pStructureToFullButton})
            EXPECT_EQ(button->isEnabled(), c.enabled) << c.type;
        // The detection stays shown across types; type 0 switches it off.
        EXPECT_EQ(dock().m_pStructureShowButton->isChecked(), c.type != 0) << c.type;
        EXPECT_EQ(Slider(0)->GetName(), QString::fromUtf8(c.firstName)) << c.type;
        EXPECT_EQ(Slider(3)->GetName(), QString::fromUtf8(c.fourthName)) << c.type;
        if (*c.firstGroove) {
            EXPECT_TRUE(Slider(0)->InnerSlider()->styleSheet().contains(QLatin1String(c.firstGroove))) << c.type;
            EXPECT_TRUE(Slider(3)->InnerSlider()->styleSheet().contains(QLatin1String(c.fourthGroove))) << c.type;
        } else {
            EXPECT_EQ(Slider(0)->InnerSlider()->styleSheet(), grooveBefore) << c.type;
            EXPECT_EQ(Slider(3)->InnerSlider()->styleSheet(), fourthGrooveBefore) << c.type;
        }
        // Four colours are compared even where slider 4 is hidden; types 8 to 10 give it 0x0f0f0f.
        for (size_t k = 0; k < c.colours.size(); ++k)
            EXPECT_EQ(dock().m_iStructureColors[k], c.colours[k]) << c.type << " colour " << k + 1;
    }
    // Showing a type changes no value and asks for nothing.
    EXPECT_EQ(Positions(), (std::array<int, 4>{100, 100, 100, 100}));
    EXPECT_EQ(Recomputes(), 0);
}

// The counts follow the user's actions: the click on type 2, the move, the click on type 5 and the
// click back make 4, and clicking type 2 once more makes 5.
TEST_F(StructureTest, EachTypeKeepsItsValuesAcrossTypeChanges)
{
    TypeButton(2)->click();
    EXPECT_EQ(dock().getStructureType(), 2);
    MoveSlider(0, 40);
    EXPECT_FLOAT_EQ(dock().m_fStructureValues[2][0], 0.4f);
    TypeButton(5)->click();
    EXPECT_EQ(dock().getStructureType(), 5);
    EXPECT_FALSE(TypeButton(2)->isChecked());
    // Type 5 has not been touched yet, so it shows its own values of 100 and not the 40 of type 2.
    EXPECT_EQ(Positions(), (std::array<int, 4>{100, 100, 100, 100}));
    TypeButton(2)->click();
    EXPECT_EQ(Positions(), (std::array<int, 4>{40, 100, 100, 100}));
    EXPECT_EQ(Recomputes(), 4);

    // Clicking the chosen type again keeps it chosen and its values.
    TypeButton(2)->click();
    // A click toggles a checkable button, so unless it is set again the chosen one would end up
    // unchecked.
    EXPECT_TRUE(TypeButton(2)->isChecked());
    EXPECT_EQ(dock().getStructureType(), 2);
    EXPECT_EQ(Positions(), (std::array<int, 4>{40, 100, 100, 100}));
    EXPECT_EQ(Recomputes(), 5);

    // Project loading: type 0 and the fixed values, without a recompute.
    dock().setStructureType(0);
    // Smoothing comes first: 0.25 gives position 25, each 1.0 gives 100. Type 0 is chosen before
    // that, and the 0.4 kept for type 2 survives the loading.
    dock().setStructureSliderValues(0.25f, 1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(dock().getStructureType(), 0);
    EXPECT_EQ(Positions(), (std::array<int, 4>{100, 100, 100, 100}));
    EXPECT_EQ(dock().m_pStructureSmoothingSlider->GetValueInt(), 25);
    EXPECT_FLOAT_EQ(dock().m_fStructureValues[2][0], 0.4f);
    EXPECT_EQ(Recomputes(), 5);
}

TEST_F(StructureTest, ToFullAndToZeroActOnlyWhenSomethingChanges)
{
    TypeButton(3)->click();
    const int afterType = Recomputes();

    dock().m_pStructureToFullButton->click();
    EXPECT_EQ(Recomputes(), afterType) << "all at 100 %: nothing to do";

    // One percent off is enough for the button to act. The move and the click each add one
    // recompute, hence the 2 below.
    MoveSlider(1, 99);
    dock().m_pStructureToFullButton->click();
    EXPECT_EQ(Positions(), (std::array<int, 4>{100, 100, 100, 100}));
    EXPECT_EQ(Recomputes(), afterType + 2);
    // The recover values take the new values only at the next change.
    EXPECT_FLOAT_EQ(dock().m_fStructureValues[3][1], 0.99f);

    dock().m_pStructureToZeroButton->click();
    EXPECT_EQ(Positions(), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(Recomputes(), afterType + 3);
    dock().m_pStructureToZeroButton->click();
    EXPECT_EQ(Recomputes(), afterType + 3);
}

// ---- the hand-over to every preset ---------------------------------------------

class StructureHandOverTest : public presetsdockfixture::PresetsDockTest
{
};

// Two preset files give two group boxes. A separate dock, bound to a preset of its own, then
// changes the structure data, and the preset of each box has to receive it.
TEST_F(StructureHandOverTest, EveryPresetReceivesTheStructureData)
{
    System(QStringLiteral("acutixpp_v3_a.ini"), QStringLiteral("natural"));
    System(QStringLiteral("acutixpp_v3_b.ini"), QStringLiteral("natural"));
    OrvPresetsDockWidget &presets = MakeDock();
    ASSERT_EQ(presets.GetPresetGroupBoxCount(), 2);
    auto dock = std::make_unique<OrvPostProcessingDockWidget>(QStringLiteral("Expertenmodus"), nullptr);
    CPostProcessing bound;
    dock->SetCurrentPostProcessing(&bound);
    int recomputes = 0;
    // Counts the requests for a recalculation. Three are due at first: the type click, the slider
    // move and the show button.
    QObject::connect(dock.get(), &OrvPostProcessingDockWidget::updateCurrentPostProcessing, [&] { ++recomputes; });

    dock->m_pStructureTypButtons[4]->click();
    // The previews were stopped for the recompute and made again.
    EXPECT_TRUE(presets.PreviewTimer().isActive());
    dock->m_pStructureSliders[2]->SetValueInt(30);
    emit dock->m_pStructureSliders[2]->valueUpdated();
    // Stopped explicitly, so an inactive timer further down means that the show click did not
    // start it again.
    presets.PreviewTimer().stop();
    dock->m_pStructureShowButton->click();
    EXPECT_EQ(recomputes, 3);
    // While the detection is shown, a type click leaves the previews alone.
    EXPECT_FALSE(presets.PreviewTimer().isActive());

    for (int i = 0; i < presets.GetPresetGroupBoxCount(); ++i) {
        const CPostProcessing *preset = presets.GetPresetGroupBox(unsigned(i))->m_pPostProcessing;
        ASSERT_NE(preset, nullptr);
        EXPECT_EQ(preset->m_iStructureType, 4);
        // Smoothing first, then the four class values.
        EXPECT_FLOAT_EQ(preset->m_fStructureValues[0], 0.25f);
        // Element 0 is smoothing, so slider k arrives in element k + 1: slider 2 at position 30 is
        // the 0.3 in element 3.
        EXPECT_FLOAT_EQ(preset->m_fStructureValues[1], 1.0f);
        EXPECT_FLOAT_EQ(preset->m_fStructureValues[3], 0.3f);
        EXPECT_TRUE(preset->m_bStructureSwitch);
        EXPECT_EQ(preset->m_iStructureColors[0], 0x1f1fdf);
        EXPECT_EQ(preset->m_iStructureColors[1], 0xdf1f1f);
    }

    // The detection is still shown, so the new type reaches the presets and one more recompute is
    // counted, but the preview timer is not started.
    dock->m_pStructureTypButtons[6]->click();
    EXPECT_EQ(recomputes, 4);
    EXPECT_FALSE(presets.PreviewTimer().isActive());
    EXPECT_EQ(presets.GetPresetGroupBox(0)->m_pPostProcessing->m_iStructureType, 6);
}

} // namespace
