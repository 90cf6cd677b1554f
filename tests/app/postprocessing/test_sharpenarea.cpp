// The sharpening area as the dock builds it: layout order, starting state,
// slider ranges and the wiring of its groups.

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/guistyle.h"
#include "app/frame/orvslider.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "tests/app/postprocessing/ppdocktestsupport.h"

#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Dock = OrvPostProcessingDockWidget;

// Builds the tooltip expected for a text id when no translation is installed: the id itself as
// heading and an empty paragraph below. The id is decoded as UTF-8 because some contain umlauts,
// such as "Tooltip Cat1 Schärfe Slider".
QString Framed(const char *textId)
{
    return QStringLiteral("<H3><p>") + QString::fromUtf8(textId) + QStringLiteral("</p></H3><p></p>");
}

// QIcon has no comparison of its own, so icons are compared as images rendered at one fixed size.
// Two null icons would also compare equal, which is why the category test checks for null
// separately.
QImage IconImage(const QIcon &icon)
{
    return icon.pixmap(16, 16).toImage();
}

// The x of a widget inside the area, after layout.
int XInArea(const Dock &dock, const QWidget *widget)
{
    // The mapping needs the group box to be an ancestor of the widget, and the result means
    // something only once the layout has run, which SetUp takes care of.
    return widget->mapTo(dock.m_pSharpenGroupBox, QPoint(0, 0)).x();
}

// The horizontal row of the area that holds the widget; null when none does.
QHBoxLayout *RowOf(const Dock &dock, QWidget *widget)
{
    // The search covers nested layouts too, but indexOf sees only the direct items of a row. A
    // widget that sits in a container inside the row is therefore not found.
    for (QHBoxLayout *row : dock.m_pSharpenGroupBox->layout()->findChildren<QHBoxLayout *>()) {
        if (row->indexOf(widget) >= 0)
            return row;
    }
    return nullptr;
}

// Shows the whole dock, lets it lay itself out and then inspects its sharpening group box. Most
// tests walk a table whose entries name a dock member by pointer to member together with its
// expected look and starting state; the member is resolved on the current dock inside the loop.
// The wiring test goes further and moves sliders, then uses the reset buttons to bring them back.
class SharpenAreaTest : public PPDockTest
{
protected:
    // A fresh, shown dock per test: handlers move the panel away from its
    // start.
    void SetUp() override
    {
        PPDockTest::SetUp();
        // The width leaves room for the area, which is limited to 285 pixels.
        m_dock->resize(312, 1200);
        m_dock->show();
        // Handles the pending show and layout events; without this the positions and sizes read by
        // the tests could still be those from before the layout.
        QApplication::processEvents();
    }
};

TEST_F(SharpenAreaTest, AreaIsTheLimitedGroupInTheDockContents)
{
    ASSERT_NE(dock().m_pSharpenGroupBox, nullptr);
    EXPECT_EQ(dock().m_pSharpenGroupBox->title(), QStringLiteral("Bildschärfe"));
    EXPECT_EQ(dock().m_pSharpenGroupBox->maximumWidth(), 285);
    EXPECT_TRUE(dock().isAncestorOf(dock().m_pSharpenGroupBox));
    // isVisible is true only if every ancestor is shown as well, so this check depends on the dock
    // having been shown in SetUp.
    EXPECT_TRUE(dock().m_pSharpenGroupBox->isVisible());
}

// Keeps a button's number apart from its place: the number selects the tooltip and icon, the
// position only says where the button stands in the row.
struct SCategoryCase
{
    QPushButton *Dock::*member;
    int number;
    int position; // 0-based place in the row
};

TEST_F(SharpenAreaTest, CategoryButtonsStandInRowOrderButKeepTheirNumbers)
{
    // Sorted by position the numbers read 1, 4, 3, 2, 5, 6, 7: buttons 2 and 4 have changed
    // places, while their tooltips and icons still follow their own numbers.
    const SCategoryCase cases[] = {
        {&Dock::m_pSharpenPresetCat1Button, 1, 0}, {&Dock::m_pSharpenPresetCat2Button, 2, 3},
        {&Dock::m_pSharpenPresetCat3Button, 3, 2}, {&Dock::m_pSharpenPresetCat4Button, 4, 1},
        {&Dock::m_pSharpenPresetCat5Button, 5, 4}, {&Dock::m_pSharpenPresetCat6Button, 6, 5},
        {&Dock::m_pSharpenPresetCat7Button, 7, 6},
    };
    // The table runs in number order, not row order, so each x is stored under its position first
    // and the order is compared after the loop.
    std::vector<int> xByPosition(7, -1);
    for (const SCategoryCase &c : cases) {
        SCOPED_TRACE(c.number);
        QPushButton *button = dock().*c.member;
        ASSERT_NE(button, nullptr);
        // One name yields both the tooltip id and the icon name; number 4 gives "Tooltip
        // SharpenCat4" and the icon "SharpenCat4".
        const QByteArray name = "SharpenCat" + QByteArray::number(c.number);
        EXPECT_EQ(button->toolTip(), Framed(("Tooltip " + name).constData()));
        EXPECT_FALSE(button->icon().isNull());
        EXPECT_EQ(IconImage(button->icon()), IconImage(GUI::ThemeIcon(QString::fromLatin1(name))));
        EXPECT_EQ(button->size(), QSize(32, 24));
        EXPECT_TRUE(button->isCheckable());
        EXPECT_TRUE(button->isFlat());
        // Exactly one button starts checked, that of category 1.
        EXPECT_EQ(button->isChecked(), c.number == 1);
        xByPosition[c.position] = XInArea(dock(), button);
    }
    // Comparing neighbours is enough to prove the whole order. The comparison is strict, so two
    // buttons at the same x would fail.
    for (int i = 1; i < 7; ++i)
        EXPECT_LT(xByPosition[i - 1], xByPosition[i]) << "position " << i;
}

TEST_F(SharpenAreaTest, PresetComboShowsRowOneWithoutApplyingIt)
{
    GUI::CComboBox *combo = dock().m_pSharpenPresetComboBox;
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->toolTip(), Framed("Tooltip Sharpen Preset Combobox"));
    EXPECT_EQ(combo->maxVisibleItems(), 60);
    EXPECT_EQ(combo->height(), 32);
    EXPECT_EQ(combo->width(), 265);
    // Indexes count from 0, so this is the second row of the list.
    EXPECT_EQ(combo->currentIndex(), 1);
    // Row 1 shown but not applied: every slider still stands at its centre.
    for (OrvSlider *slider :
         {dock().m_pSharpenCat1IntensitySlider, dock().m_pSharpenCat2IntensitySlider,
          dock().m_pSharpenCat2RadiusSlider, dock().m_pSharpenCat3IntensitySlider, dock().m_pSharpenGeneralFogSlider,
          dock().m_pSharpenGeneralColorSlider})
        EXPECT_EQ(slider->GetValueInt(), slider->GetCenterValueInt()) << slider->GetName().toStdString();
}

// One slider as it should be built. The same start value serves as current value and as centre,
// and low, name, unit and high are the four texts above the slider. The getter is the dock's own
// accessor, which returns the value as a fraction of the range rather than in the slider's units.
struct SSliderCase
{
    OrvSlider *Dock::*member;
    const char *name;
    const char *low;
    const char *high;
    const char *unit;
    int minimum;
    int maximum;
    int step;
    int start;
    const char *tooltip;
    float (Dock::*getter)() const;
};

TEST_F(SharpenAreaTest, SlidersHaveTheirRangesTextsAndStartingValues)
{
    // The ranges differ, so equal starts do not mean equal fractions: 100 gives 0.5 on the -100 to
    // 300 colour slider and also 0.5 on a 0 to 200 slider, while 0 gives 0.5 on the brightness
    // slider but 0 on a 0 to 100 one.
    const SSliderCase cases[] = {
        {&Dock::m_pSharpenCat1IntensitySlider, "Schärfe", "-", "+", "%", 0, 100, 10, 0, "Tooltip Cat1 Schärfe Slider",
         &Dock::GetSharpenCat1IntensityValue},
        {&Dock::m_pSharpenCat1QualitySlider, "Qualität", "1", "10", " ", 1, 10, 1, 2, "Tooltip Cat1 Qualität Slider",
         &Dock::GetSharpenCat1QualityValue},
        {&Dock::m_pSharpenCat1DeNoiseSlider, "Entrauschen", "-", "+", "%", 0, 100, 10, 0,
         "Tooltip Cat1 DeNoise Slider", &Dock::GetSharpenCat1DeNoiseValue},
        {&Dock::m_pSharpenCat2IntensitySlider, "Korrektur", "-", "+", "%", 0, 100, 10, 0,
         "Tooltip Cat2 Schärfe Slider", &Dock::GetSharpenCat2IntensityValue},
        {&Dock::m_pSharpenCat2RadiusSlider, "Radius", "-", "+", "px", 0, 100, 10, 50, "Tooltip Cat2 Radius Slider",
         &Dock::GetSharpenCat2RadiusValue},
        {&Dock::m_pSharpenCat2QualitySlider, "Qualität", "-", "+", "%", 0, 200, 10, 100,
         "Tooltip Cat2 Quality Slider", &Dock::GetSharpenCat2QualityValue},
        {&Dock::m_pSharpenCat2FeinheitSlider, "Feinheit", "-", "+", "%", 0, 200, 10, 100,
         "Tooltip Cat2 Feinheit Slider", &Dock::GetSharpenCat2FeinheitValue},
        {&Dock::m_pSharpenCat2DeNoiseSlider, "Entrauschen", "-", "+", "%", 0, 100, 10, 0,
         "Tooltip Cat2 DeNoise Slider", &Dock::GetSharpenCat2DeNoiseValue},
        {&Dock::m_pSharpenCat3IntensitySlider, "Schärfe", "-", "+", "%", 0, 100, 10, 0, "Tooltip Cat3 Schärfe Slider",
         &Dock::GetSharpenCat3IntensityValue},
        {&Dock::m_pSharpenCat3FeinheitSlider, "Feinheit", "-", "+", "%", 0, 200, 10, 100,
         "Tooltip Cat3 Feinheit Slider", &Dock::GetSharpenCat3FeinheitValue},
        {&Dock::m_pSharpenCat3DeNoiseSlider, "Entrauschen", "-", "+", "%", 0, 100, 10, 0,
         "Tooltip Cat3 DeNoise Slider", &Dock::GetSharpenCat3DeNoiseValue},
        {&Dock::m_pSharpenGeneralFogSlider, "Dunst entfernen", "-", "+", "%", 0, 100, 10, 0,
         "Tooltip Sharpen Dunst Slider", &Dock::GetSharpenGeneralFogValue},
        {&Dock::m_pSharpenGeneralBrillanceSlider, "Brillance", "-", "+", "%", 0, 100, 10, 0,
         "Tooltip Sharpen Brillance Slider", &Dock::GetSharpenGeneralBrillanceValue},
        {&Dock::m_pSharpenGeneralBrightnessSlider, "Helligkeit", "-", "+", "%", -100, 100, 10, 0,
         "Tooltip Sharpen Brightness Slider", &Dock::GetSharpenGeneralBrightnessValue},
        {&Dock::m_pSharpenGeneralColorSlider, "Farbe", "-", "+", "%", -100, 300, 10, 100,
         "Tooltip Sharpen Color Slider", &Dock::GetSharpenGeneralColorValue},
        {&Dock::m_pSharpenGeneralDetailSlider, "Struktur", "-", "+", "%", -100, 100, 10, 0,
         "Tooltip Sharpen Struktur Slider", &Dock::GetSharpenGeneralDetailValue},
    };
    for (const SSliderCase &c : cases) {
        // The tooltip id identifies a row in failure output better than the name, since names such
        // as "Feinheit" occur more than once.
        SCOPED_TRACE(c.tooltip);
        OrvSlider *slider = dock().*c.member;
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->GetName(), QString::fromUtf8(c.name));
        EXPECT_EQ(slider->minimum(), c.minimum);
        EXPECT_EQ(slider->maximum(), c.maximum);
        EXPECT_EQ(slider->singleStep(), c.step);
        EXPECT_EQ(slider->GetQuantum(), 1u);
        EXPECT_FALSE(slider->GetUpdateWhileDragging());
        EXPECT_EQ(slider->GetValueInt(), c.start);
        // The preset test depends on this: it takes a slider standing at its centre as proof that
        // no preset has been applied.
        EXPECT_EQ(slider->GetCenterValueInt(), c.start);
        EXPECT_EQ(slider->toolTip(), Framed(c.tooltip));
        EXPECT_TRUE(dock().m_pSharpenGroupBox->isAncestorOf(slider));

        // The row of texts above the slider: low end, name, unit, high end.
        QStringList texts;
        // Only the slider's own labels count, not those of nested widgets. They arrive in the
        // order of the child list, so the comparison covers that order and not their positions on
        // screen.
        for (const QLabel *label : slider->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            texts << label->text();
        const QStringList expected{QString::fromUtf8(c.low), QString::fromUtf8(c.name), QString::fromUtf8(c.unit),
                                   QString::fromUtf8(c.high)};
        EXPECT_EQ(texts, expected);

        // Both operands are converted before dividing, because an integer division would give 0
        // for each start in the table. The first quality slider expects (2 - 1) / (10 - 1), about
        // 0.111.
        const float fraction =
            static_cast<float>(c.start - c.minimum) / static_cast<float>(c.maximum - c.minimum);
        EXPECT_FLOAT_EQ((dock().*c.getter)(), fraction);
    }
}

TEST_F(SharpenAreaTest, MethodHeadingAndButtonsAreBuiltButNeverShown)
{
    ASSERT_NE(dock().m_pSharpenMethodLabel, nullptr);
    EXPECT_EQ(dock().m_pSharpenMethodLabel->text(), QStringLiteral("Methode"));
    // isHidden reports that the widget itself is hidden; isVisibleTo asks whether it would appear
    // if the dock were shown. Together they rule out that it is missing merely because a parent is
    // not visible.
    EXPECT_TRUE(dock().m_pSharpenMethodLabel->isHidden());
    EXPECT_FALSE(dock().m_pSharpenMethodLabel->isVisibleTo(&dock()));

    struct SMethodCase
    {
        QPushButton *Dock::*member;
        const char *icon;
        const char *tooltip;
        bool checked;
    };
    // The second button starts checked although it is hidden, so the checked state still carries
    // the chosen method.
    const SMethodCase cases[] = {
        {&Dock::m_pSharpenCategory1Button, "SharpenTyp1", "Tooltip SharpenTyp1 Allgemein", false},
        {&Dock::m_pSharpenCategory2Button, "SharpenTyp2", "Tooltip SharpenTyp2 DeBlur", true},
        {&Dock::m_pSharpenCategory3Button, "SharpenTyp3", "Tooltip SharpenTyp3 Portrait", false},
    };
    for (const SMethodCase &c : cases) {
        SCOPED_TRACE(c.icon);
        QPushButton *button = dock().*c.member;
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isHidden());
        EXPECT_FALSE(button->isVisibleTo(&dock()));
        EXPECT_EQ(button->size(), QSize(82, 40));
        EXPECT_TRUE(button->isCheckable());
        EXPECT_TRUE(button->isFlat());
        EXPECT_EQ(button->isChecked(), c.checked);
        EXPECT_EQ(button->toolTip(), Framed(c.tooltip));
        EXPECT_EQ(IconImage(button->icon()), IconImage(GUI::ThemeIcon(QString::fromLatin1(c.icon))));
    }
    // The value counts from 0 while the members count from 1: the second button being checked
    // corresponds to 1.
    EXPECT_EQ(dock().GetSharpenCategory(), 1);
}

TEST_F(SharpenAreaTest, ColourButtonsStandInOrderWithTheGapAfterTheEye)
{
    // The member numbers do not follow the row: button 9, the eye, stands second, directly after
    // button 0.
    struct SColourCase
    {
        QPushButton *Dock::*member;
        const char *icon;
        const char *tooltip;
    };
    // Row order, left to right.
    const SColourCase cases[] = {
        {&Dock::m_pSharpenRGB0Button, "DeNoiseRGB_Auto", "Tooltip DeNoiseRGB Mittelwert"},
        {&Dock::m_pSharpenRGB9Button, "DeNoiseRGB_Eye", "Tooltip DeNoiseRGB Auge"},
        {&Dock::m_pSharpenRGB1Button, "DeNoiseRGB_weiss", "Tooltip DeNoiseRGB weiss"},
        {&Dock::m_pSharpenRGB2Button, "DeNoiseRGB_rot", "Tooltip DeNoiseRGB rot"},
        {&Dock::m_pSharpenRGB3Button, "DeNoiseRGB_orange", "Tooltip DeNoiseRGB orange"},
        {&Dock::m_pSharpenRGB4Button, "DeNoiseRGB_gelb", "Tooltip DeNoiseRGB gelb"},
        {&Dock::m_pSharpenRGB5Button, "DeNoiseRGB_grun", "Tooltip DeNoiseRGB grun"},
        {&Dock::m_pSharpenRGB6Button, "DeNoiseRGB_cyan", "Tooltip DeNoiseRGB cyan"},
        {&Dock::m_pSharpenRGB7Button, "DeNoiseRGB_blau", "Tooltip DeNoiseRGB blau"},
        {&Dock::m_pSharpenRGB8Button, "DeNoiseRGB_violett", "Tooltip DeNoiseRGB violett"},
    };
    // Starts below any valid coordinate, so a first button at x = 0 still passes the strict
    // comparison.
    int previousX = -1;
    for (const SColourCase &c : cases) {
        SCOPED_TRACE(c.icon);
        QPushButton *button = dock().*c.member;
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->size(), QSize(16, 16));
        EXPECT_TRUE(button->isCheckable());
        EXPECT_TRUE(button->isFlat());
        // Compares pointers, so the eye button is expected to be checked and each of the other
        // nine unchecked.
        EXPECT_EQ(button->isChecked(), button == dock().m_pSharpenRGB9Button);
        EXPECT_EQ(button->toolTip(), Framed(c.tooltip));
        EXPECT_EQ(IconImage(button->icon()), IconImage(GUI::ThemeIcon(QString::fromLatin1(c.icon))));
        const int x = XInArea(dock(), button);
        EXPECT_GT(x, previousX);
        previousX = x;
    }

    // The row itself: spacing 19 and a 10-pixel item between eye and white.
    QHBoxLayout *row = RowOf(dock(), dock().m_pSharpenRGB0Button);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->spacing(), 19);
    // Ten buttons and one spacer. A wrong count ends the test here, before itemAt(2) is
    // dereferenced.
    ASSERT_EQ(row->count(), 11);
    EXPECT_EQ(row->indexOf(dock().m_pSharpenRGB0Button), 0);
    EXPECT_EQ(row->indexOf(dock().m_pSharpenRGB9Button), 1);
    // spacerItem returns null for an item that holds a widget or a layout, so the check below also
    // proves that the gap is a real spacer.
    QSpacerItem *gap = row->itemAt(2)->spacerItem();
    ASSERT_NE(gap, nullptr);
    EXPECT_EQ(gap->sizeHint().width(), 10);
    // The spacer takes index 2, which moves the eight colours from white to violet to the indexes
    // 3 to 10.
    EXPECT_EQ(row->indexOf(dock().m_pSharpenRGB1Button), 3);
    EXPECT_EQ(row->indexOf(dock().m_pSharpenRGB8Button), 10);
}

// Pairs a reset button with the heading of its group, so that the test can check that both stand
// in the same row.
struct SResetCase
{
    QPushButton *Dock::*button;
    QLabel *Dock::*title;
    const char *heading;
    const char *tooltip;
    bool flat;
};

TEST_F(SharpenAreaTest, ResetButtonsAreDisabledAndOnlyThePhotographicOneIsNotFlat)
{
    const SResetCase cases[] = {
        {&Dock::m_pSharpenCat1ResetButton, &Dock::m_pSharpenCat1TitleLabel, "Allgemeine Bildschärfe",
         "Tooltip SharpenCat1 Reset", true},
        {&Dock::m_pSharpenCat2ResetButton, &Dock::m_pSharpenCat2TitleLabel, "Verwacklung reduzieren",
         "Tooltip SharpenCat2 Reset", true},
        {&Dock::m_pSharpenCat3ResetButton, &Dock::m_pSharpenCat3TitleLabel, "Porträt optimieren",
         "Tooltip SharpenCat3 Reset", true},
        {&Dock::m_pSharpenGeneralResetButton, &Dock::m_pSharpenGeneralTitleLabel, "Fotografische Einstellungen",
         "Tooltip SharpenGeneral Reset", false},
    };
    for (const SResetCase &c : cases) {
        SCOPED_TRACE(c.heading);
        QPushButton *button = dock().*c.button;
        QLabel *title = dock().*c.title;
        ASSERT_NE(button, nullptr);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(), QString::fromUtf8(c.heading));
        EXPECT_EQ(button->size(), QSize(18, 18));
        // Nothing has been moved in a fresh dock, so there is nothing to reset; a button becomes
        // enabled only after a slider of its group has changed.
        EXPECT_FALSE(button->isEnabled());
        EXPECT_FALSE(button->isCheckable());
        EXPECT_EQ(button->isFlat(), c.flat);
        EXPECT_EQ(button->toolTip(), Framed(c.tooltip));
        EXPECT_EQ(IconImage(button->icon()), IconImage(GUI::ThemeIcon(QStringLiteral("ResetOptimizer"))));
        // Button and heading share one row, button first (the rows of hidden
        // methods have no geometry, so their order is read from the row).
        QHBoxLayout *row = RowOf(dock(), button);
        // Null here means that no horizontal row holds the button directly; the test ends before
        // using the row.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->indexOf(button), 0);
        EXPECT_EQ(row->indexOf(title), 1);
    }
}

// Links one slider to the reset button of its own group. A slider connected to another group's
// handler would leave this button disabled.
struct SGroupWiringCase
{
    OrvSlider *Dock::*slider;
    QPushButton *Dock::*reset;
};

// A slider of each group that really moves enables its group's reset button;
// the reset brings it back.
TEST_F(SharpenAreaTest, SliderGroupsReachTheirOwnHandlers)
{
    // One slider stands for each group. The four start at 0 in a range of 0 to 100, so the added
    // 30 stays inside the range and is a real change.
    const SGroupWiringCase cases[] = {
        {&Dock::m_pSharpenCat1DeNoiseSlider, &Dock::m_pSharpenCat1ResetButton},
        {&Dock::m_pSharpenCat2DeNoiseSlider, &Dock::m_pSharpenCat2ResetButton},
        {&Dock::m_pSharpenCat3DeNoiseSlider, &Dock::m_pSharpenCat3ResetButton},
        {&Dock::m_pSharpenGeneralBrillanceSlider, &Dock::m_pSharpenGeneralResetButton},
    };
    for (const SGroupWiringCase &c : cases) {
        OrvSlider *slider = dock().*c.slider;
        QPushButton *reset = dock().*c.reset;
        SCOPED_TRACE(slider->GetName().toStdString());
        const int start = slider->GetValueInt();
        slider->SetValueInt(start + 30);
        // The signal is emitted by hand, so the group's handler runs whether or not setting the
        // value reports the change itself.
        emit slider->valueUpdated();
        EXPECT_TRUE(reset->isEnabled());
        // click() does nothing on a disabled button, so the reset works only if the slider has
        // enabled it. It does not need the button to be visible, which matters for the groups that
        // start hidden.
        reset->click();
        EXPECT_EQ(slider->GetValueInt(), start);
        // With the slider back at its start the button must be disabled again, so the dock is left
        // as it was for the next group.
        EXPECT_FALSE(reset->isEnabled());
    }
}

TEST_F(SharpenAreaTest, BasisAndAutoButtonsStartAsBuilt)
{
    ASSERT_NE(dock().m_pSharpenCat1TypLumButton, nullptr);
    ASSERT_NE(dock().m_pSharpenCat1TypRGBButton, nullptr);
    EXPECT_EQ(dock().m_pSharpenCat1TypLumButton->text(), QStringLiteral("Helligkeit"));
    EXPECT_EQ(dock().m_pSharpenCat1TypRGBButton->text(), QStringLiteral("Farbe"));
    // Brightness is the basis at the start and colour is not; the getter further down is expected
    // to report this choice as 0.
    EXPECT_TRUE(dock().m_pSharpenCat1TypLumButton->isChecked());
    EXPECT_FALSE(dock().m_pSharpenCat1TypRGBButton->isChecked());
    for (QPushButton *button : {dock().m_pSharpenCat1TypLumButton, dock().m_pSharpenCat1TypRGBButton}) {
        EXPECT_TRUE(button->isCheckable());
        EXPECT_TRUE(button->isFlat());
        EXPECT_TRUE(button->icon().isNull());
    }
    EXPECT_EQ(dock().m_pSharpenCat1TypLumButton->toolTip(), Framed("Tooltip SharpenCatTypLum"));
    EXPECT_EQ(dock().m_pSharpenCat1TypRGBButton->toolTip(), Framed("Tooltip SharpenCatTypRGB"));
    EXPECT_EQ(dock().GetSharpenCat1Typ(), 0);

    const std::pair<QPushButton *, const char *> autos[] = {
        {dock().m_pSharpenCat1AutoButton, "Tooltip SharpenCat1 Auto"},
        {dock().m_pSharpenCat2AutoButton, "Tooltip SharpenCat2 Auto"},
        {dock().m_pSharpenCat3AutoButton, "Tooltip SharpenCat3 Auto"},
    };
    const QLayout *area = dock().m_pSharpenGroupBox->layout();
    // indexOf returns -1 for a widget that is not a direct item of the area. Starting at -1 with a
    // strict comparison therefore also fails a button that sits in a nested row.
    int previousIndex = -1;
    for (const auto &[button, tooltip] : autos) {
        SCOPED_TRACE(tooltip);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QStringLiteral(" Automatisch einstellen"));
        EXPECT_EQ(button->height(), 44);
        // Equal minimum and maximum pin the height, so the layout cannot stretch or squeeze the
        // button, whether or not its method is shown.
        EXPECT_EQ(button->minimumHeight(), 44);
        EXPECT_EQ(button->maximumHeight(), 44);
        EXPECT_TRUE(button->isFlat());
        EXPECT_FALSE(button->isCheckable());
        EXPECT_EQ(button->toolTip(), Framed(tooltip));
        EXPECT_EQ(IconImage(button->icon()), IconImage(GUI::ThemeIcon(QStringLiteral("SharpenAutoDeBlur"))));
        // Each stands on its own in the area, top to bottom.
        const int index = area->indexOf(button);
        EXPECT_GT(index, previousIndex);
        previousIndex = index;
    }
}

TEST_F(SharpenAreaTest, PointSpreadPicturesScaleIntoFramedSquares)
{
    struct SPictureCase
    {
        QLabel *label;
        const char *tooltip;
    };
    // The labels come from the dock's getters rather than its members, so the test also covers
    // what callers of those getters receive.
    const SPictureCase cases[] = {
        {dock().GetSharpenPSFsrcLabel(), "Tooltip Cat2 PSFsrc Label"},
        {dock().GetSharpenPSFdstLabel(), "Tooltip Cat2 PSFdst Label"},
    };
    for (const SPictureCase &c : cases) {
        SCOPED_TRACE(c.tooltip);
        ASSERT_NE(c.label, nullptr);
        EXPECT_EQ(c.label->size(), QSize(101, 101));
        // The limits are checked as well as the size, because the size alone could be a chance
        // result of the current layout.
        EXPECT_EQ(c.label->minimumSize(), QSize(101, 101));
        EXPECT_EQ(c.label->maximumSize(), QSize(101, 101));
        // With scaled contents a picture of any size fills the square, so the label does not grow
        // or shrink with the picture it is given.
        EXPECT_TRUE(c.label->hasScaledContents());
        EXPECT_EQ(c.label->styleSheet(),
                  QStringLiteral("QLabel { border-style: solid; border-width: 1px; border-color: grey; }"));
        EXPECT_EQ(c.label->toolTip(), Framed(c.tooltip));
    }

    QLabel *arrow = dock().m_pSharpenPSFArrowLabel;
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->size(), QSize(16, 16));
    EXPECT_FALSE(arrow->pixmap().isNull());
    // Source, arrow, result from left to right.
    EXPECT_LT(XInArea(dock(), dock().GetSharpenPSFsrcLabel()), XInArea(dock(), arrow));
    EXPECT_LT(XInArea(dock(), arrow), XInArea(dock(), dock().GetSharpenPSFdstLabel()));

    ASSERT_NE(dock().m_pSharpenPSFAnalysisLabel, nullptr);
    EXPECT_EQ(dock().m_pSharpenPSFAnalysisLabel->text(), QStringLiteral("Verwacklungs-Analyse"));
    EXPECT_EQ(dock().m_pSharpenPSFAnalysisLabel->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    // The heading takes up spare width, which keeps its centred text in the middle of the free
    // space, but its height stays at the size hint.
    EXPECT_EQ(dock().m_pSharpenPSFAnalysisLabel->sizePolicy().horizontalPolicy(), QSizePolicy::MinimumExpanding);
    EXPECT_EQ(dock().m_pSharpenPSFAnalysisLabel->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
}

// Holds the widget itself instead of a pointer to member, because the table mixes buttons, labels
// and sliders, and QWidget is their common base.
struct SVisibilityCase
{
    const char *what;
    QWidget *widget;
    bool shown;
};

// The area ends showing the deblurring method only, its dependent sliders
// waiting for a correction.
TEST_F(SharpenAreaTest, OnlyTheDeblurMethodIsShownAtTheStart)
{
    // The deblurring group is only partly shown: its correction slider stands at 0, so radius,
    // quality and fineness stay hidden. The photographic group is expected to be visible next to
    // it, independent of the method.
    const SVisibilityCase cases[] = {
        {"general auto", dock().m_pSharpenCat1AutoButton, false},
        {"deblur auto", dock().m_pSharpenCat2AutoButton, true},
        {"portrait auto", dock().m_pSharpenCat3AutoButton, false},
        {"general heading", dock().m_pSharpenCat1TitleLabel, false},
        {"deblur heading", dock().m_pSharpenCat2TitleLabel, true},
        {"portrait heading", dock().m_pSharpenCat3TitleLabel, false},
        {"general strength", dock().m_pSharpenCat1IntensitySlider, false},
        {"deblur correction", dock().m_pSharpenCat2IntensitySlider, true},
        {"deblur radius", dock().m_pSharpenCat2RadiusSlider, false},
        {"deblur quality", dock().m_pSharpenCat2QualitySlider, false},
        {"deblur fineness", dock().m_pSharpenCat2FeinheitSlider, false},
        {"portrait strength", dock().m_pSharpenCat3IntensitySlider, false},
        {"photographic heading", dock().m_pSharpenGeneralTitleLabel, true},
        {"haze", dock().m_pSharpenGeneralFogSlider, true},
    };
    for (const SVisibilityCase &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.widget, nullptr);
        // Asks about visibility relative to the dock, so a widget inside a hidden container also
        // counts as not shown, even if it was never hidden itself.
        EXPECT_EQ(c.widget->isVisibleTo(&dock()), c.shown);
    }
}

TEST_F(SharpenAreaTest, ColourSpaceHeadingCarriesItsTooltip)
{
    ASSERT_NE(dock().m_pSharpenRGBLabel, nullptr);
    EXPECT_EQ(dock().m_pSharpenRGBLabel->text(), QStringLiteral("Schärfen-Farbraum"));
    // The id contains an umlaut, so the comparison holds only if Framed and the dock decode it the
    // same way.
    EXPECT_EQ(dock().m_pSharpenRGBLabel->toolTip(), Framed("Tooltip SchärfenFarbraum Label"));
    EXPECT_TRUE(dock().m_pSharpenRGBLabel->isVisible());
}

} // namespace
