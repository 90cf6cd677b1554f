// The built-in sharpening presets: the value table, the combo box rows each
// category offers, and applying a preset to the sharpening panel.

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/orvslider.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "tests/app/postprocessing/ppdocktestsupport.h"
#include "model/postprocessing.h"
#include "engine/core/MP_calccl_dispatch.h"

#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTranslator>
#include <QtCore/QCoreApplication>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Dock = OrvPostProcessingDockWidget;
using SliderMember = OrvSlider *Dock::*;
using FractionMember = float Dock::SSharpenPreset::*;

// ---------------------------------------------------------------------------
// The table and the layouts need no widgets.

struct SPresetAnchor
{
    int preset;
    const char *textId;
    int method;
    // 1 goes with work on RGB, 0 with work on luminance; presets 8 and 35 are the two rows that
    // hold 1.
    int basis;
    std::vector<float> fractions; // fog .. n3 in table order
};

// Flattens the sixteen float columns of a row into one vector, so that a test can compare or
// range-check them in one go. The order has to stay the one the anchor lists are written in:
// detail is element 4, k2 element 8, n3 element 15. Swapping two columns here would make correct
// rows look wrong.
std::vector<float> FractionsOf(const Dock::SSharpenPreset &p)
{
    return {p.fog, p.brillance, p.brightness, p.color, p.detail, p.s1, p.q1, p.n1,
            p.k2,  p.r2,        p.q2,         p.f2,    p.n2,     p.s3, p.f3, p.n3};
}

// Pins eight rows spread over the table, with methods 0, 1 and 2 and both bases among them. A
// deliberate change to one of these rows has to be made here as well.
TEST(SharpenPresetTable, RowsHoldTheirValuesExactly)
{
    const std::vector<SPresetAnchor> anchors{
        {1, "ShPr: Originalbild-Deblur", 1, 0, {0, 0, 0.5f, 0.5f, 0.5f, 0, 0.112f, 0, 0, 0.5f, 0.5f, 0.5f, 0, 0, 0.5f, 0}},
        {6, "ShPr: Schärfe stark verbessern", 0, 0,
         {0, 0, 0.5f, 0.5f, 0.5f, 0.5f, 0.223f, 0.3f, 0, 0.5f, 0.5f, 0.5f, 0, 0, 0.5f, 0}},
        {12, "ShPr: intensiven Dunst entfernen", 1, 0,
         {0.95f, 0.4f, 0.65f, 0.425f, 0.425f, 0, 0.112f, 0, 0, 0.5f, 0.5f, 0.5f, 0, 0, 0.5f, 0}},
        {18, "ShPr: maximale Verwacklung korrigieren", 1, 0,
         {0, 0, 0.5f, 0.5f, 0.6f, 0, 0.112f, 0, 0.95f, 1, 1, 0.8f, 0.8f, 0, 0.5f, 0}},
        {24, "ShPr: Porträt - Schwarz-Weiß", 2, 0,
         {0, 0.2f, 0.5f, 0, 0.6f, 0, 0.112f, 0, 0, 0.5f, 0.5f, 0.5f, 0, 0.55f, 0.6f, 0.5f}},
        {35, "ShPr: Foto - farbenfroh", 0, 1,
         {0.1f, 0.4f, 0.45f, 0.575f, 0.55f, 0.1f, 0.112f, 0.3f, 0, 0.5f, 0.5f, 0.5f, 0, 0, 0.5f, 0}},
        {40, "ShPr: Foto - dramatisch", 2, 0,
         {0.6f, 0.3f, 0.5f, 0.25f, 0.7f, 0, 0.112f, 0, 0, 0.5f, 0.5f, 0.5f, 0, 0.2f, 0.25f, 0.65f}},
        {48, "ShPr: tiefes Schwarz/Weiß", 0, 0,
         {0.5f, 0.8f, 0.45f, 0, 0.7f, 0.15f, 0.112f, 0.6f, 0, 0.5f, 0.5f, 0.5f, 0, 0, 0.5f, 0}},
    };
    for (const SPresetAnchor &anchor : anchors) {
        SCOPED_TRACE(anchor.preset);
        const Dock::SSharpenPreset *row = Dock::SharpenPreset(anchor.preset);
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->textId, anchor.textId);
        EXPECT_EQ(row->method, anchor.method);
        EXPECT_EQ(row->basis, anchor.basis);
        // Vector equality compares element by element without a tolerance, so 0.112f has to meet a
        // column that holds exactly that float.
        EXPECT_EQ(FractionsOf(*row), anchor.fractions);
    }
}

// Checks the bounds first, then the rules the rows keep: a shared text prefix, a method of 0 to 2
// and fractions in 0 to 1. A fraction below 0 would make ValueOfFraction() leave the slider's
// range.
TEST(SharpenPresetTable, HasFortyEightRowsAndNoneOutside)
{
    for (int p : {0, -1, 49, 1000})
        EXPECT_EQ(Dock::SharpenPreset(p), nullptr) << p;
    for (int p = 1; p <= Dock::kSharpenPresetCount; ++p) {
        const Dock::SSharpenPreset *row = Dock::SharpenPreset(p);
        ASSERT_NE(row, nullptr) << p;
        // rfind() with start position 0 can match at the very beginning only, so a result of 0
        // means that the id starts with the prefix; a prefix found further on does not count.
        EXPECT_EQ(std::string(row->textId).rfind("ShPr: ", 0), 0u) << p;
        EXPECT_GE(row->method, 0);
        EXPECT_LE(row->method, 2);
        for (float f : FractionsOf(*row)) {
            EXPECT_GE(f, 0.0f) << p;
            EXPECT_LE(f, 1.0f) << p;
        }
        EXPECT_EQ(row->basis, (p == 8 || p == 35) ? 1 : 0) << p;
    }
}

// Preset numbers from first to last, both ends included: Range(4, 8) gives 4, 5, 6, 7, 8. A first
// above last gives an empty list.
QVector<int> Range(int first, int last)
{
    QVector<int> rows;
    for (int p = first; p <= last; ++p)
        rows << p;
    return rows;
}

// Covers categories 2 to 7 and two numbers outside 1 to 7. In a real category row 0 is the user
// entry, row 1 one of the presets 1 to 3, and the category's own run starts at row 3; the outside
// numbers get no row 1 original.
TEST(SharpenPresetLayout, EachCategoryListsItsPresetsAfterUserOriginalAndSeparator)
{
    constexpr int sep = -1;
    struct SCase
    {
        int category;
        QVector<int> rows;
    };
    const std::vector<SCase> cases{
        {2, QVector<int>{0, 2, sep} + Range(4, 8)},
        {3, QVector<int>{0, 1, sep} + Range(9, 12)},
        {4, QVector<int>{0, 1, sep} + Range(13, 18)},
        {5, QVector<int>{0, 3, sep} + Range(19, 24)},
        {6, QVector<int>{0, 3, sep} + Range(25, 32)},
        {7, QVector<int>{0, 2, sep} + Range(33, 48)},
        {0, QVector<int>{0, sep}},
        {8, QVector<int>{0, sep}},
    };
    for (const SCase &c : cases)
        EXPECT_EQ(Dock::SharpenComboLayout(c.category), c.rows) << c.category;
}

// Category 1 holds 53 rows: the user entry, preset 1, the 45 presets 4 to 48 and six separators,
// one ahead of each group. Presets 2 and 3 do not appear.
TEST(SharpenPresetLayout, CategoryOneListsAllPresetsInGroups)
{
    const QVector<int> rows = Dock::SharpenComboLayout(1);
    ASSERT_EQ(rows.size(), 53);
    EXPECT_EQ(rows[0], 0);
    EXPECT_EQ(rows[1], 1);
    struct SGroup
    {
        int first, last, offset; // preset p stands at row p + offset
    };
    // Each separator pushes the following group one row further, so the offset grows by 1 per
    // group: preset 4 stands at row 3, preset 9 at row 9, preset 48 at row 52.
    for (const SGroup &g : std::vector<SGroup>{{4, 8, -1}, {9, 12, 0}, {13, 18, 1}, {19, 24, 2}, {25, 32, 3},
                                               {33, 48, 4}}) {
        EXPECT_EQ(rows[g.first + g.offset - 1], -1) << "separator before " << g.first;
        for (int p = g.first; p <= g.last; ++p)
            EXPECT_EQ(rows[p + g.offset], p) << p;
    }
}

// ---------------------------------------------------------------------------
// Applying presets on the whole dock.

struct SSliderColumn
{
    const char *name;
    // Both are pointers to members, so one table serves the dock of whichever test is running:
    // dock().*slider picks the widget, row.*column the matching fraction.
    SliderMember slider;
    FractionMember column;
};

// Pairs each slider of the panel with the table column that feeds it, in the same order as
// FractionsOf(). Built on the first call, then shared read-only by the tests. A new column needs
// an entry here, or the loops over this list never look at its slider.
const std::vector<SSliderColumn> &SliderColumns()
{
    static const std::vector<SSliderColumn> columns{
        {"fog", &Dock::m_pSharpenGeneralFogSlider, &Dock::SSharpenPreset::fog},
        {"brillance", &Dock::m_pSharpenGeneralBrillanceSlider, &Dock::SSharpenPreset::brillance},
        {"brightness", &Dock::m_pSharpenGeneralBrightnessSlider, &Dock::SSharpenPreset::brightness},
        {"color", &Dock::m_pSharpenGeneralColorSlider, &Dock::SSharpenPreset::color},
        {"detail", &Dock::m_pSharpenGeneralDetailSlider, &Dock::SSharpenPreset::detail},
        {"s1", &Dock::m_pSharpenCat1IntensitySlider, &Dock::SSharpenPreset::s1},
        {"q1", &Dock::m_pSharpenCat1QualitySlider, &Dock::SSharpenPreset::q1},
        {"n1", &Dock::m_pSharpenCat1DeNoiseSlider, &Dock::SSharpenPreset::n1},
        {"k2", &Dock::m_pSharpenCat2IntensitySlider, &Dock::SSharpenPreset::k2},
        {"r2", &Dock::m_pSharpenCat2RadiusSlider, &Dock::SSharpenPreset::r2},
        {"q2", &Dock::m_pSharpenCat2QualitySlider, &Dock::SSharpenPreset::q2},
        {"f2", &Dock::m_pSharpenCat2FeinheitSlider, &Dock::SSharpenPreset::f2},
        {"n2", &Dock::m_pSharpenCat2DeNoiseSlider, &Dock::SSharpenPreset::n2},
        {"s3", &Dock::m_pSharpenCat3IntensitySlider, &Dock::SSharpenPreset::s3},
        {"f3", &Dock::m_pSharpenCat3FeinheitSlider, &Dock::SSharpenPreset::f3},
        {"n3", &Dock::m_pSharpenCat3DeNoiseSlider, &Dock::SSharpenPreset::n3},
    };
    return columns;
}

// The slider value a stored fraction stands for.
int ValueOfFraction(const OrvSlider *slider, float fraction)
{
    // The range is taken as span + 1 steps and the product is cut to an integer. From 0 to 100,
    // 0.55 gives 101 * 0.55 = 55.55 and so 55; from -100 to 100, 0.6 gives -100 + 120 = 20 and 0.5
    // gives 0.
    const int span = slider->maximum() - slider->minimum();
    const int value = slider->minimum() + static_cast<int>(static_cast<float>(span + 1) * fraction);
    // A fraction of 1 would land one past the end, 101 on a slider from 0 to 100, so the result is
    // capped at the maximum.
    return std::min(value, slider->maximum());
}

class SharpenPresetsOnDock : public PPDockTest
{
protected:
    // Searches the list as it is filled at the moment, so the answer depends on the chosen
    // category; -1 means that the preset is not in it.
    int RowOfPreset(int preset) const
    {
        const GUI::CComboBox *box = m_dock->m_pSharpenPresetComboBox;
        // The validity check comes first because a separator has no data and an invalid QVariant
        // converts to 0, so a search for preset 0 could otherwise stop at a separator.
        for (int row = 0; row < box->count(); ++row)
            if (box->itemData(row, Qt::UserRole).isValid() && box->itemData(row, Qt::UserRole).toInt() == preset)
                return row;
        return -1;
    }

    std::vector<int> SliderValues()
    {
        std::vector<int> values;
        for (const SSliderColumn &c : SliderColumns())
            values.push_back((dock().*c.slider)->GetValueInt());
        return values;
    }

};

// Applies the presets one after the other on the same dock, without a reset between them. A slider
// that a preset failed to set would keep the value of the one before and show up wherever the two
// differ.
TEST_F(SharpenPresetsOnDock, EveryPresetSetsAllSixteenSlidersAndTheMethod)
{
    for (int p = 1; p <= Dock::kSharpenPresetCount; ++p) {
        SCOPED_TRACE(p);
        const Dock::SSharpenPreset &row = *Dock::SharpenPreset(p);
        dock().SetSharpenPresetByIndex(p);
        for (const SSliderColumn &c : SliderColumns()) {
            const OrvSlider *slider = dock().*c.slider;
            EXPECT_EQ(slider->GetValueInt(), ValueOfFraction(slider, row.*c.column)) << c.name;
        }
        EXPECT_EQ(dock().GetSharpenCategory(), row.method);
        EXPECT_EQ(dock().m_pSharpenCategory1Button->isChecked(), row.method == 0);
        EXPECT_EQ(dock().m_pSharpenCategory2Button->isChecked(), row.method == 1);
        EXPECT_EQ(dock().m_pSharpenCategory3Button->isChecked(), row.method == 2);
    }
    EXPECT_EQ(Recomputes(), 0) << "applying by number leaves the recalculation to the caller";
}

// Fixed numbers for a few presets, in place of values computed from the slider's own range as
// above. A slider whose minimum or maximum changed could still pass the previous test, but not
// this one.
TEST_F(SharpenPresetsOnDock, NamedPresetsGiveTheirSliderValues)
{
    struct SCase
    {
        int preset;
        SliderMember slider;
        int value;
    };
    const std::vector<SCase> cases{
        {6, &Dock::m_pSharpenCat1IntensitySlider, 50},  {6, &Dock::m_pSharpenCat1QualitySlider, 3},
        {6, &Dock::m_pSharpenCat1DeNoiseSlider, 30},    {18, &Dock::m_pSharpenCat2IntensitySlider, 95},
        {18, &Dock::m_pSharpenCat2RadiusSlider, 100},   {18, &Dock::m_pSharpenCat2QualitySlider, 200},
        {18, &Dock::m_pSharpenCat2FeinheitSlider, 160}, {18, &Dock::m_pSharpenCat2DeNoiseSlider, 80},
        {18, &Dock::m_pSharpenGeneralDetailSlider, 20}, {1, &Dock::m_pSharpenGeneralBrightnessSlider, 0},
        {1, &Dock::m_pSharpenGeneralColorSlider, 100},  {1, &Dock::m_pSharpenCat1QualitySlider, 2},
        {7, &Dock::m_pSharpenCat1QualitySlider, 4},
    };
    for (const SCase &c : cases) {
        dock().SetSharpenPresetByIndex(c.preset);
        EXPECT_EQ((dock().*c.slider)->GetValueInt(), c.value) << "preset " << c.preset;
    }
    dock().SetSharpenPresetByIndex(6);
    EXPECT_EQ(dock().GetSharpenCategory(), 0);
}

TEST_F(SharpenPresetsOnDock, OnlyTheTwoColourfulPresetsWorkOnRgbAndEnableTheGeneralReset)
{
    for (int p = 1; p <= Dock::kSharpenPresetCount; ++p) {
        SCOPED_TRACE(p);
        dock().SetSharpenPresetByIndex(p);
        const bool rgb = p == 8 || p == 35;
        EXPECT_EQ(dock().m_pSharpenCat1TypRGBButton->isChecked(), rgb);
        EXPECT_EQ(dock().m_pSharpenCat1TypLumButton->isChecked(), !rgb);
        EXPECT_EQ(dock().GetSharpenCat1Typ(), rgb ? 1 : 0);
        if (rgb) {
            EXPECT_TRUE(dock().m_pSharpenCat1ResetButton->isEnabled());
        }
    }
    dock().SetSharpenPresetByIndex(2); // the general original: every general slider at its centre
    EXPECT_FALSE(dock().m_pSharpenCat1ResetButton->isEnabled());
}

TEST_F(SharpenPresetsOnDock, ApplyingUpdatesResetButtonsAndMethodBlocks)
{
    dock().SetSharpenPresetByIndex(18);
    EXPECT_TRUE(dock().m_pSharpenCat2ResetButton->isEnabled());
    EXPECT_TRUE(dock().m_pSharpenGeneralResetButton->isEnabled());
    // isHidden() tells whether the widget itself was hidden, even while the dock is not on the
    // screen; isVisible() would be false for the whole panel then.
    EXPECT_FALSE(dock().m_pSharpenCat2IntensitySlider->isHidden());
    EXPECT_FALSE(dock().m_pSharpenCat2RadiusSlider->isHidden());
    EXPECT_TRUE(dock().m_pSharpenCat1IntensitySlider->isHidden());
    EXPECT_TRUE(dock().m_pSharpenCat3IntensitySlider->isHidden());

    dock().SetSharpenPresetByIndex(3); // the portrait original
    EXPECT_FALSE(dock().m_pSharpenCat2ResetButton->isEnabled());
    EXPECT_FALSE(dock().m_pSharpenGeneralResetButton->isEnabled());
    EXPECT_FALSE(dock().m_pSharpenCat3IntensitySlider->isHidden());
    EXPECT_TRUE(dock().m_pSharpenCat3FeinheitSlider->isHidden()) << "no sharpness, no fineness";
    EXPECT_TRUE(dock().m_pSharpenCat2IntensitySlider->isHidden());
}

// Preset 0 is the user entry: it has no table row, so applying it prints its line and leaves
// sliders and method as they were.
TEST_F(SharpenPresetsOnDock, NumberZeroChangesNothingButIsReported)
{
    dock().SetSharpenPresetByIndex(18);
    const std::vector<int> before = SliderValues();
    const int method = dock().GetSharpenCategory();

    // gtest captures standard output from here until GetCapturedStdout(), which also ends the
    // capture; the two calls have to stay paired around the one action.
    testing::internal::CaptureStdout();
    dock().SetSharpenPresetByIndex(0);
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_NE(out.find("OrvPostProcessingDockWidget::SetSharpenPresetByIndex: 0\n"), std::string::npos) << out;
    EXPECT_EQ(SliderValues(), before);
    EXPECT_EQ(dock().GetSharpenCategory(), method);
}

TEST_F(SharpenPresetsOnDock, CategoryTwoOffersEightRows)
{
    // setChecked() does not emit clicked(), so the list is refilled by the direct call below and
    // not through a button.
    dock().m_pSharpenPresetCat2Button->setChecked(true);
    dock().m_pSharpenPresetCat1Button->setChecked(false);
    dock().SetSharpenPresetComboBoxByCategory();

    const GUI::CComboBox *box = dock().m_pSharpenPresetComboBox;
    ASSERT_EQ(box->count(), 8);
    EXPECT_EQ(box->itemText(0), QStringLiteral("ShPr: Benutzer"));
    EXPECT_EQ(box->itemData(0, Qt::UserRole).toInt(), 0);
    EXPECT_EQ(box->itemText(1), QStringLiteral("ShPr: Originalbild-Allg"));
    EXPECT_EQ(box->itemData(1, Qt::UserRole).toInt(), 2);
    EXPECT_FALSE(box->itemData(2, Qt::UserRole).isValid()) << "a separator carries no preset";
    EXPECT_TRUE(box->itemText(2).isEmpty());
    // The separator at row 2 and the absent presets 1 and 3 leave p at row p - 1: preset 4 at row
    // 3, preset 8 at row 7.
    for (int p = 4; p <= 8; ++p) {
        EXPECT_EQ(box->itemData(p - 1, Qt::UserRole).toInt(), p);
        EXPECT_EQ(box->itemText(p - 1), QString::fromUtf8(Dock::SharpenPreset(p)->textId));
    }
}

TEST_F(SharpenPresetsOnDock, TheComboBoxFollowsTheCheckedCategory)
{
    const std::vector<QPushButton *Dock::*> buttons{
        &Dock::m_pSharpenPresetCat1Button, &Dock::m_pSharpenPresetCat2Button, &Dock::m_pSharpenPresetCat3Button,
        &Dock::m_pSharpenPresetCat4Button, &Dock::m_pSharpenPresetCat5Button, &Dock::m_pSharpenPresetCat6Button,
        &Dock::m_pSharpenPresetCat7Button};
    // Category 0 means that no button is checked; the layout for it is the user entry and a
    // separator.
    for (int category = 0; category <= 7; ++category) {
        for (size_t i = 0; i < buttons.size(); ++i)
            (dock().*buttons[i])->setChecked(static_cast<int>(i) + 1 == category);
        dock().SetSharpenPresetComboBoxByCategory();
        const QVector<int> layout = Dock::SharpenComboLayout(category);
        const GUI::CComboBox *box = dock().m_pSharpenPresetComboBox;
        ASSERT_EQ(box->count(), layout.size()) << category;
        for (int row = 0; row < layout.size(); ++row) {
            if (layout[row] < 0)
                EXPECT_FALSE(box->itemData(row, Qt::UserRole).isValid()) << category << "/" << row;
            else
                EXPECT_EQ(box->itemData(row, Qt::UserRole).toInt(), layout[row]) << category << "/" << row;
        }
    }
    EXPECT_EQ(Recomputes(), 0) << "refilling applies nothing";
}

// The way a user picks a preset: changing the current index applies the row's preset and asks for
// one recalculation, in contrast to SetSharpenPresetByIndex(), which asks for none.
TEST_F(SharpenPresetsOnDock, ChoosingAPresetAppliesItAndRecomputesOnce)
{
    const int row = RowOfPreset(6);
    ASSERT_EQ(row, 5);
    dock().m_pSharpenPresetComboBox->setCurrentIndex(row);
    EXPECT_EQ(Recomputes(), 1);
    EXPECT_EQ(dock().m_pSharpenCat1IntensitySlider->GetValueInt(), 50);
    EXPECT_EQ(dock().GetSharpenCategory(), 0);
    EXPECT_TRUE(m_preset.m_bParametersChanged);
}

TEST_F(SharpenPresetsOnDock, ChoosingTheUserEntryChangesNothingAndDoesNotRecompute)
{
    dock().m_pSharpenPresetComboBox->setCurrentIndex(RowOfPreset(18));
    ASSERT_EQ(Recomputes(), 1);
    const std::vector<int> before = SliderValues();

    // Back to row 0: the values and method 1 of preset 18 stay in place, and the count must remain
    // at the 1 that choosing preset 18 caused.
    dock().m_pSharpenPresetComboBox->setCurrentIndex(0);
    EXPECT_EQ(dock().m_pSharpenPresetComboBox->currentText(), QStringLiteral("ShPr: Benutzer"));
    EXPECT_EQ(SliderValues(), before);
    EXPECT_EQ(dock().GetSharpenCategory(), 1);
    EXPECT_EQ(Recomputes(), 1);
}

TEST_F(SharpenPresetsOnDock, ApplyingTheShownRowDoesNotRecompute)
{
    // Selecting the row and applying it are separate steps here: SetCurrentIndex() with true moves
    // the box, the direct call then applies the shown row, and the count stays at 0 after both.
    dock().m_pSharpenPresetComboBox->SetCurrentIndex(RowOfPreset(24), true);
    dock().SetSharpenPresetByComboBoxIndex();
    EXPECT_EQ(dock().m_pSharpenCat3IntensitySlider->GetValueInt(), 55);
    EXPECT_EQ(dock().m_pSharpenGeneralColorSlider->GetValueInt(), -100);
    EXPECT_EQ(dock().GetSharpenCategory(), 2);
    EXPECT_EQ(Recomputes(), 0);
}

TEST_F(SharpenPresetsOnDock, DefaultCategoryChecksTheFirstButtonAndListsAllPresets)
{
    dock().m_pSharpenPresetCat1Button->setChecked(false);
    dock().m_pSharpenPresetCat5Button->setChecked(true);
    dock().m_pSharpenPresetCat7Button->setChecked(true);
    dock().SetSharpenDefaultCategory();

    EXPECT_TRUE(dock().m_pSharpenPresetCat1Button->isChecked());
    for (QPushButton *b : {dock().m_pSharpenPresetCat2Button, dock().m_pSharpenPresetCat3Button,
                           dock().m_pSharpenPresetCat4Button, dock().m_pSharpenPresetCat5Button,
                           dock().m_pSharpenPresetCat6Button, dock().m_pSharpenPresetCat7Button})
        EXPECT_FALSE(b->isChecked());
    EXPECT_EQ(dock().m_pSharpenPresetComboBox->count(), 53);
    EXPECT_EQ(dock().CurrentSharpenCategoryIndex(), 0);
    EXPECT_EQ(Recomputes(), 0);
}

// ---------------------------------------------------------------------------
// The categories as the user meets them: a click on each category button, in
// the order the row shows them, lists the presets of that category row by row
// and shows the sliders of the method its first preset uses; every preset of
// the list then shows the sliders of its own method.

// The method of presets 1 to 48 (0 general, 1 deblur, 2 portrait).
int MethodOfPreset(int p)
{
    // Kept apart from the dock's own table, so that a wrong method there shows up. p must be 1 to
    // 48; the user entry 0 would index before the array. The photo looks from 33 on are mixed: 38
    // and 40 are portrait, 41 to 44 deblur, the others general.
    static const int methods[48] = {1, 0, 2, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2,
                                    2, 2, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 2, 0, 2, 1, 1, 1, 1, 0, 0, 0, 0};
    return methods[p - 1];
}

// Which method's sliders the panel shows: -1 when none or more than one.
int ShownMethod(Dock &dock)
{
    const bool shown[3] = {!dock.m_pSharpenCat1IntensitySlider->isHidden(),
                           !dock.m_pSharpenCat2IntensitySlider->isHidden(),
                           !dock.m_pSharpenCat3IntensitySlider->isHidden()};
    if (shown[0] + shown[1] + shown[2] != 1)
        return -1;
    return shown[0] ? 0 : (shown[1] ? 1 : 2);
}

TEST_F(SharpenPresetsOnDock, EachCategoryListsItsPresetsAndShowsTheirMethodRowByRow)
{
    constexpr int sep = -1;
    struct SCategory
    {
        QPushButton *Dock::*button;
        int number;
        QVector<int> rows; // preset numbers, 0 the user's values
        int firstMethod;   // method of row 1
    };
    // In the order the row shows the buttons: 1, 4, 3, 2, 5, 6, 7.
    const std::vector<SCategory> categories{
        {&Dock::m_pSharpenPresetCat1Button, 1,
         QVector<int>{0, 1, sep} + Range(4, 8) + QVector<int>{sep} + Range(9, 12) + QVector<int>{sep} +
             Range(13, 18) + QVector<int>{sep} + Range(19, 24) + QVector<int>{sep} + Range(25, 32) +
             QVector<int>{sep} + Range(33, 48),
         1},
        {&Dock::m_pSharpenPresetCat4Button, 4, QVector<int>{0, 1, sep} + Range(13, 18), 1}, // camera shake
        {&Dock::m_pSharpenPresetCat3Button, 3, QVector<int>{0, 1, sep} + Range(9, 12), 1},  // haze
        {&Dock::m_pSharpenPresetCat2Button, 2, QVector<int>{0, 2, sep} + Range(4, 8), 0},   // general
        {&Dock::m_pSharpenPresetCat5Button, 5, QVector<int>{0, 3, sep} + Range(19, 24), 2}, // portrait
        {&Dock::m_pSharpenPresetCat6Button, 6, QVector<int>{0, 3, sep} + Range(25, 32), 2}, // landscape
        {&Dock::m_pSharpenPresetCat7Button, 7, QVector<int>{0, 2, sep} + Range(33, 48), 0}, // photo looks
    };
    // Leave category 1 first, so that clicking it again is a first visit too.
    dock().m_pSharpenPresetCat7Button->click();
    // Category 7 has now been clicked, yet the loop reaches it last. Without the clearing it would
    // count as visited there, and its click need not apply row 1.
    dock().ClearSharpenCategoryRestoreValues();
    for (const SCategory &c : categories) {
        SCOPED_TRACE(c.number);
        // Stepping through a list recomputes too, so the count is compared with its value just
        // before the click.
        const int before = Recomputes();
        (dock().*c.button)->click();
        EXPECT_TRUE((dock().*c.button)->isChecked());
        EXPECT_EQ(dock().CurrentSharpenCategoryIndex(), c.number - 1);
        EXPECT_EQ(Recomputes(), before + 1) << "the first visit applies row 1";

        const GUI::CComboBox *box = dock().m_pSharpenPresetComboBox;
        ASSERT_EQ(box->count(), c.rows.size());
        for (int row = 0; row < c.rows.size(); ++row) {
            const QVariant data = box->itemData(row, Qt::UserRole);
            if (c.rows[row] == sep)
                EXPECT_FALSE(data.isValid()) << "row " << row;
            else
                EXPECT_EQ(data.toInt(), c.rows[row]) << "row " << row;
        }
        EXPECT_EQ(box->currentIndex(), 1);
        EXPECT_EQ(MethodOfPreset(c.rows[1]), c.firstMethod);
        EXPECT_EQ(dock().GetSharpenCategory(), c.firstMethod);
        EXPECT_EQ(ShownMethod(dock()), c.firstMethod);

        // Row 0 is the user entry, row 1 was applied by the click and row 2 is a separator, so the
        // walk starts at row 3. Category 1 has further separators to skip.
        for (int row = 3; row < c.rows.size(); ++row) {
            if (c.rows[row] == sep)
                continue;
            dock().m_pSharpenPresetComboBox->setCurrentIndex(row);
            EXPECT_EQ(dock().GetSharpenCategory(), MethodOfPreset(c.rows[row])) << "preset " << c.rows[row];
            EXPECT_EQ(ShownMethod(dock()), MethodOfPreset(c.rows[row])) << "preset " << c.rows[row];
        }
        dock().ClearSharpenCategoryRestoreValues();
    }
}

// Row 1 of every category is the untouched photo; its name in either language
// says so and names no method, which would read as the wrong subject in the
// haze and landscape categories.
TEST_F(SharpenPresetsOnDock, RowOneIsNamedTheUntouchedPhotoInEitherLanguage)
{
    struct SLanguage
    {
        const char *file;
        const char *name;
    };
    const SLanguage languages[] = {{"tonvarra_de", "Originalbild (unverändert)"},
                                   {"tonvarra_en", "Original image (unchanged)"}};
    for (const SLanguage &language : languages) {
        QTranslator translator;
        ASSERT_TRUE(translator.load(QString::fromLatin1(language.file), QStringLiteral(ACUTIX_TEST_TRANSLATIONS_DIR)));
        // Installed ahead of the clicks, because a click refills the list and the new texts have
        // to be available by then.
        QCoreApplication::installTranslator(&translator);
        // These four categories cover the three originals: row 1 is preset 1 in categories 1 and
        // 3, preset 3 in category 6 and preset 2 in category 7.
        for (QPushButton *Dock::*button : {&Dock::m_pSharpenPresetCat1Button, &Dock::m_pSharpenPresetCat3Button,
                                            &Dock::m_pSharpenPresetCat6Button, &Dock::m_pSharpenPresetCat7Button}) {
            (dock().*button)->click();
            EXPECT_EQ(dock().m_pSharpenPresetComboBox->itemText(1), QString::fromUtf8(language.name))
                << language.file << " category " << dock().CurrentSharpenCategoryIndex() + 1;
        }
        QCoreApplication::removeTranslator(&translator);
    }
}

// The photographic sliders act on the picture through the sharpening pass
// with the real operators: "Helligkeit" +20, as "ShPr: starken Dunst
// entfernen" sets it, brightens the photo against the same preset at 0, and
// -20 darkens it.
class SharpenPassOnDock : public SharpenPresetsOnDock
{
protected:
    // A static SetUpTestSuite() hides the one of the base class and gtest calls just this one, so
    // the base version has to be called explicitly. The engine operators are registered once for
    // the suite, ahead of its tests.
    static void SetUpTestSuite()
    {
        SharpenPresetsOnDock::SetUpTestSuite();
        MP_RegisterEngineOperators();
    }
    void TearDown() override
    {
        // The picture buffers are static members of CPostProcessing and would outlive the test, so
        // they are released here, before the base class tears down its part.
        CPostProcessing::DeleteBuffer();
        SharpenPresetsOnDock::TearDown();
    }
    // Mean channel value after the pass over a soft picture with some texture.
    double MeanAfterPass()
    {
        constexpr int w = 96, h = 80;
        std::vector<uint16_t> source(static_cast<size_t>(w) * h * 3);
        // Ramps across and down, a step per channel and a texture of eleven levels. The largest
        // possible sum, 9000 + 29687 + 7900 + 6000 + 4000 = 56587, stays below 65535, so the cast
        // loses nothing and there is room to brighten. The same picture on each call means that
        // two results differ through the settings alone.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    source[(static_cast<size_t>(y) * w + x) * 3 + c] = static_cast<uint16_t>(
                        9000 + 30000 * x / w + 8000 * y / h + 3000 * c + ((x * 7 + y * 13 + c * 5) % 11) * 400);
        CPostProcessing::InitBuffer(source.data(), QSize(w, h), QSize(w, h), true);
        m_preset.ProcessSharpenPass(w, h, true, CPostProcessing::_s_pusPreviewBuffer, QSize(w, h));
        const unsigned short *out = CPostProcessing::_s_pusPreviewBuffer;
        double sum = 0.0;
        for (size_t i = 0; i < source.size(); ++i)
            sum += out[i];
        return sum / static_cast<double>(source.size());
    }
};

TEST_F(SharpenPassOnDock, BrightnessPlusTwentyInStrongHazeRemovalBrightensThePhoto)
{
    dock().m_pSharpenPresetCat3Button->click(); // haze
    const int row = RowOfPreset(11);
    ASSERT_GT(row, 0);
    dock().m_pSharpenPresetComboBox->setCurrentIndex(row);
    ASSERT_EQ(dock().m_pSharpenPresetComboBox->currentText(), QStringLiteral("ShPr: starken Dunst entfernen"));
    OrvSlider *brightness = dock().m_pSharpenGeneralBrightnessSlider;
    ASSERT_EQ(brightness->GetValueInt(), 20);
    const double plus20 = MeanAfterPass();

    brightness->SetValueInt(0);
    const double zero = MeanAfterPass();
    brightness->SetValueInt(-20);
    const double minus20 = MeanAfterPass();

    // Each step has to shift the mean by more than 3 percent: against a mean of 30000, above 30900
    // and below 29100. A bare greater-than would also accept rounding noise.
    EXPECT_GT(plus20, zero * 1.03) << plus20 << " against " << zero;
    EXPECT_LT(minus20, zero * 0.97) << minus20 << " against " << zero;
}

} // namespace
