// The Auto buttons of the sharpening panel: the choice of a preset row from
// the blur estimate B and the haze measure H at the exact band limits, the
// cap of B in the combined measure, and the buttons on a whole dock (the
// preset applied, or the message box with nothing changed).

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/orvslider.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "tests/app/postprocessing/ppdocktestsupport.h"

#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using Dock = OrvPostProcessingDockWidget;
using Note = Dock::ESharpenAutoNote;

// Stands for "no preset is chosen". The tables pair it with a note other than eNone, because a
// note replaces the preset instead of going along with it.
constexpr int kNoRow = -1;

// One call of SharpenAutoChoice with the answer it must give. The tables fill it by position, so a
// new or moved field shifts the meaning of each row in them.
struct SCase
{
    const char *what;
    int method;   // 0 general, 1 deblur, 2 portrait
    // The camera shake table also passes 0 here, for a panel with no category checked.
    int category; // 1..7
    float blur;
    float p5, p50, p95;
    // The row in the category's preset box, which is not the preset's number: on the dock, row 4
    // goes with SharpenPreset(5).
    int row;
    Note note;
};

// H = 0 (a full-range picture), and percentiles that give the haze limits
// exactly: H = (1 - p95 + p5 + |0.5 - p50|) / 2.5.
constexpr float kClear[3] = {0.0f, 0.5f, 1.0f};

// Gives the nearest float under a positive limit, one representable step towards 0. Paired with
// the limit itself it shows that a band includes its lower end, which a rounded decimal such as
// 0.0049 would not prove.
float Below(float limit)
{
    return std::nextafter(limit, 0.0f);
}

// Runs a table through the static choice function, so no dock or button is involved. The checks
// are EXPECT, so a failing case doesn't hide the ones after it.
void ExpectChoices(const std::vector<SCase> &cases)
{
    for (const SCase &c : cases) {
        // The trace lasts for one pass of the loop and adds the case's text to a failure, which
        // would otherwise only point at the shared lines below.
        SCOPED_TRACE(c.what);
        const Dock::SSharpenAutoChoice choice = Dock::SharpenAutoChoice(c.method, c.category, c.blur, c.p5, c.p50, c.p95);
        EXPECT_EQ(choice.row, c.row);
        EXPECT_EQ(choice.note, c.note);
    }
}

TEST(SharpenAutoChoice, HazeMeasureOfThePercentiles)
{
    EXPECT_FLOAT_EQ(Dock::SharpenHazeMeasure(0.0f, 0.5f, 1.0f), 0.0f);
    // Before the first run every measure is 0.
    EXPECT_FLOAT_EQ(Dock::SharpenHazeMeasure(0.0f, 0.0f, 0.0f), 0.6f);
    // The median lies above 0.5 here, so the absolute value counts: (1 - 0.8 + 0.2 + 0.2) / 2.5 =
    // 0.24. With the sign kept it would be 0.08.
    EXPECT_FLOAT_EQ(Dock::SharpenHazeMeasure(0.2f, 0.7f, 0.8f), 0.24f);
}

// The bands include their lower limit: row 3 from 0.005, 4 from 0.012, 5 from 0.024 and 6 from
// 0.043. The percentiles are all 0, which means H = 0.6, and a B below 0.005 is still called
// sharp, so haze has no say in this method.
TEST(SharpenAutoChoice, GeneralMethodByBlurAtItsLimits)
{
    ExpectChoices({
        {"B 0.004: sharp", 0, 1, 0.004f, 0, 0, 0, kNoRow, Note::eSharp},
        {"just below 0.005", 0, 1, Below(0.005f), 0, 0, 0, kNoRow, Note::eSharp},
        {"B 0.005", 0, 1, 0.005f, 0, 0, 0, 3, Note::eNone},
        {"just below 0.012", 0, 1, Below(0.012f), 0, 0, 0, 3, Note::eNone},
        {"B 0.012", 0, 1, 0.012f, 0, 0, 0, 4, Note::eNone},
        {"B 0.024", 0, 2, 0.024f, 0, 0, 0, 5, Note::eNone},
        {"just below 0.043", 0, 2, Below(0.043f), 0, 0, 0, 5, Note::eNone},
        {"B 0.043", 0, 2, 0.043f, 0, 0, 0, 6, Note::eNone},
        {"B 1", 0, 1, 1.0f, 0, 0, 0, 6, Note::eNone},
        {"unusable B: the measure failed", 0, 1, std::nanf(""), 0, 0, 0, kNoRow, Note::eMeasureFailed},
    });
}

// Row 3 starts at H 0.05, 4 at 0.1, 5 at 0.25 and 6 at 0.5. For example p95 = 0.875 with the
// median at 0.5 gives 0.125 / 2.5 = 0.05. B is 0.2 where no preset is expected and 0 where one is,
// the reverse of what a blur rule would answer.
TEST(SharpenAutoChoice, DeblurInTheHazeCategoryByHazeAlone)
{
    ExpectChoices({
        {"contrasty picture, H 0", 1, 3, 0.2f, kClear[0], kClear[1], kClear[2], kNoRow, Note::eBrilliant},
        {"H just below 0.05", 1, 3, 0.2f, 0.0f, 0.5f, 0.876f, kNoRow, Note::eBrilliant},
        {"H 0.05", 1, 3, 0.0f, 0.0f, 0.5f, 0.875f, 3, Note::eNone},
        {"H 0.1", 1, 3, 0.0f, 0.0f, 0.5f, 0.75f, 4, Note::eNone},
        {"H 0.25", 1, 3, 0.0f, 0.0f, 0.5f, 0.375f, 5, Note::eNone},
        {"H just below 0.5", 1, 3, 0.0f, 0.0f, 0.0f, 0.251f, 5, Note::eNone},
        {"H 0.5", 1, 3, 0.0f, 0.0f, 0.0f, 0.25f, 6, Note::eNone},
        {"nothing measured yet: H 0.6", 1, 3, 0.0f, 0.0f, 0.0f, 0.0f, 6, Note::eNone},
    });
}

// With B below 0.005 the haze measure decides alone, at the same limits as in the haze category
// but with rows 9 to 12. Below H 0.05 the note is eSharp here and not eBrilliant.
TEST(SharpenAutoChoice, DeblurInAllPresetsBySharpPicturesHaze)
{
    ExpectChoices({
        {"B 0.001, H 0.03: sharp, not brilliant", 1, 1, 0.001f, 0.0f, 0.5f, 0.925f, kNoRow, Note::eSharp},
        {"H 0.05", 1, 1, Below(0.005f), 0.0f, 0.5f, 0.875f, 9, Note::eNone},
        {"H 0.1", 1, 1, 0.0f, 0.0f, 0.5f, 0.75f, 10, Note::eNone},
        {"H 0.25", 1, 1, 0.0f, 0.0f, 0.5f, 0.375f, 11, Note::eNone},
        {"H 0.5", 1, 1, 0.0f, 0.0f, 0.0f, 0.25f, 12, Note::eNone},
    });
}

// From B 0.005 on, Q picks row 45 from 0.05, 46 from 0.2, 47 from 0.4 and 48 from 0.75. Traced for
// the second case: 10 B = 0.078125 and H = 0.0546875 / 2.5 = 0.021875, so Q = 0.1 / 2 = 0.05. The
// third case has H 0.1, which would be row 10 if haze still decided alone.
TEST(SharpenAutoChoice, DeblurInAllPresetsByTheCombinedMeasure)
{
    // Q = (min(1, 10 B) + H) / 2; the inputs are chosen so that Q is the
    // limit exactly.
    ExpectChoices({
        {"Q just below 0.05", 1, 1, 0.0078125f, 0.0f, 0.5f, 0.94921875f, kNoRow, Note::eSharp},
        {"Q 0.05", 1, 1, 0.0078125f, 0.0f, 0.5f, 0.9453125f, 45, Note::eNone},
        {"B 0.005 takes the combined measure", 1, 1, 0.005f, 0.0f, 0.5f, 0.75f, 45, Note::eNone},
        {"Q just below 0.2", 1, 1, 0.03125f, 0.0f, 0.5f, 0.78515625f, 45, Note::eNone},
        {"Q 0.2", 1, 1, 0.03125f, 0.0f, 0.5f, 0.78125f, 46, Note::eNone},
        {"B 0.04, H 0.1: Q 0.25", 1, 1, 0.04f, 0.0f, 0.5f, 0.75f, 46, Note::eNone},
        {"Q just below 0.4", 1, 1, 0.046875f, 0.0f, 0.5f, 0.17578125f, 46, Note::eNone},
        {"Q 0.4", 1, 1, 0.046875f, 0.0f, 0.5f, 0.171875f, 47, Note::eNone},
        {"Q 0.745", 1, 1, 0.099f, 0.0f, 0.0f, 0.25f, 47, Note::eNone},
        {"Q 0.75", 1, 1, 0.1f, 0.0f, 0.0f, 0.25f, 48, Note::eNone},
    });
}

// The capped blur term contributes at most 0.5 to Q, so row 48 can't be reached by blur alone: it
// also needs H of at least 0.5.
TEST(SharpenAutoChoice, BlurBeyondOneTenthAddsNothingToTheCombinedMeasure)
{
    // With H = 0, B = 0.1 gives Q = 0.5 (row 47); without the cap B = 0.3
    // would give 1.5 and row 48.
    ExpectChoices({
        {"B 0.1", 1, 1, 0.1f, kClear[0], kClear[1], kClear[2], 47, Note::eNone},
        {"B 0.3", 1, 1, 0.3f, kClear[0], kClear[1], kClear[2], 47, Note::eNone},
        {"B 1", 1, 1, 1.0f, kClear[0], kClear[1], kClear[2], 47, Note::eNone},
        {"B 20", 1, 1, 20.0f, kClear[0], kClear[1], kClear[2], 47, Note::eNone},
    });
}

// This rule has limits of its own and two more rows than the general method: B 0.01 is already row
// 4 here but still row 3 there. The last two cases show that it also serves category 5 and an
// unchecked panel.
TEST(SharpenAutoChoice, DeblurForCameraShakeByBlurAtItsLimits)
{
    ExpectChoices({
        {"just below 0.005", 1, 4, Below(0.005f), 0, 0, 0, kNoRow, Note::eSharp},
        {"B 0.005", 1, 4, 0.005f, 0, 0, 0, 3, Note::eNone},
        {"B 0.01", 1, 4, 0.01f, 0, 0, 0, 4, Note::eNone},
        {"B 0.02", 1, 4, 0.02f, 0, 0, 0, 5, Note::eNone},
        {"B 0.035", 1, 4, 0.035f, 0, 0, 0, 6, Note::eNone},
        {"just below 0.055", 1, 4, Below(0.055f), 0, 0, 0, 6, Note::eNone},
        {"B 0.055", 1, 4, 0.055f, 0, 0, 0, 7, Note::eNone},
        {"B 0.08", 1, 4, 0.08f, 0, 0, 0, 8, Note::eNone},
        {"other categories use the same rule", 1, 5, 0.08f, 0, 0, 0, 8, Note::eNone},
        {"none checked", 1, 0, 0.01f, 0, 0, 0, 4, Note::eNone},
    });
}

// A blur estimate below 0 or not a number is a failed measurement: every
// blur-based rule says so instead of finding the picture sharp; the haze
// rule of the haze category does not use it.
TEST(SharpenAutoChoice, AFailedBlurMeasureIsReportedAsSuch)
{
    // NaN makes each ordered comparison false, so a test for blur < 0 alone would miss it. It
    // needs its own case beside the negative values.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<SCase> cases;
    for (const float blur : {-0.01f, nan, -std::numeric_limits<float>::infinity()}) {
        cases.push_back({"general", 0, 2, blur, kClear[0], kClear[1], kClear[2], kNoRow, Note::eMeasureFailed});
        cases.push_back({"portrait", 2, 5, blur, kClear[0], kClear[1], kClear[2], kNoRow, Note::eMeasureFailed});
        cases.push_back({"deblur, shake", 1, 4, blur, kClear[0], kClear[1], kClear[2], kNoRow, Note::eMeasureFailed});
        cases.push_back({"deblur, all", 1, 1, blur, kClear[0], kClear[1], kClear[2], kNoRow, Note::eMeasureFailed});
        // The clear percentiles give H = 0, so the expected note comes from the haze rule even
        // though B is unusable.
        cases.push_back({"deblur, haze", 1, 3, blur, kClear[0], kClear[1], kClear[2], kNoRow, Note::eBrilliant});
    }
    // 0 is a measurement: the sharp picture.
    cases.push_back({"zero", 0, 2, 0.0f, kClear[0], kClear[1], kClear[2], kNoRow, Note::eSharp});
    ExpectChoices(cases);
}

// The blur limits are those of the general method. Categories 5 and 6 use rows 3 to 6, while
// category 1 holds the same steps 18 rows further down, from 21 to 24.
TEST(SharpenAutoChoice, PortraitRowsDependOnTheCategory)
{
    ExpectChoices({
        {"B 0.004", 2, 5, 0.004f, 0, 0, 0, kNoRow, Note::eSharp},
        {"portrait B 0.005", 2, 5, 0.005f, 0, 0, 0, 3, Note::eNone},
        {"portrait B 0.043", 2, 5, 0.043f, 0, 0, 0, 6, Note::eNone},
        {"landscape B 0.012", 2, 6, 0.012f, 0, 0, 0, 4, Note::eNone},
        {"landscape B 0.024", 2, 6, 0.024f, 0, 0, 0, 5, Note::eNone},
        {"all presets B 0.005", 2, 1, 0.005f, 0, 0, 0, 21, Note::eNone},
        {"all presets just below 0.024", 2, 1, Below(0.024f), 0, 0, 0, 22, Note::eNone},
        {"all presets B 0.043", 2, 1, 0.043f, 0, 0, 0, 24, Note::eNone},
    });
}

// ---------------------------------------------------------------------------
// The buttons on a whole dock.

struct SShownBox
{
    // Stays false when the click opened no box, and the other fields then keep their defaults.
    bool shown = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
};

// Adds to the dock fixture what the button tests need: a click that survives a modal box, a way to
// feed in measures, and snapshots to compare before and after.
class SharpenAutoOnDock : public PPDockTest
{
protected:
    // Clicks the button; a message box it runs is read and closed with its
    // only button.
    SShownBox Click(QPushButton *button)
    {
        SShownBox seen;
        // Declared after the result that its lambda refers to, so it is destroyed first and can't
        // fire into a dead object.
        QTimer closer;
        closer.setSingleShot(true);
        QObject::connect(&closer, &QTimer::timeout, [&seen] {
            // The cast gives null both when no modal widget is active and when it is something
            // other than a message box. In either case the result stays "not shown".
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen.shown = true;
            seen.title = box->windowTitle();
            seen.text = box->text();
            seen.icon = box->icon();
            for (QAbstractButton *b : box->buttons())
                seen.buttons << b->text();
            // Ends the box's own event loop, which lets the blocked click() below return. It comes
            // last because the box has to be read while it is still open.
            box->buttons().first()->click();
        });
        // Has to be started before the click: a modal box keeps click() from returning, and the
        // timer then fires inside the box's event loop.
        closer.start(0);
        button->click();
        // Without a box no event loop has run, so the timer is still pending and is called off
        // here.
        closer.stop();
        return seen;
    }

    // Sets both inputs of the choice, B and the percentiles behind H, in place of a real
    // measurement.
    void Measure(float blur, float p5, float p50, float p95)
    {
        dock().SetImageSharpness(blur);
        dock().SetPercentiles(p5, p50, p95);
    }

    // A sample of five sliders, two general ones and the intensity of each method, as evidence
    // that a refused correction moved nothing.
    std::vector<int> SliderValues()
    {
        std::vector<int> values;
        for (OrvSlider *slider :
             {dock().m_pSharpenGeneralFogSlider, dock().m_pSharpenGeneralDetailSlider, dock().m_pSharpenCat1IntensitySlider,
              dock().m_pSharpenCat2IntensitySlider, dock().m_pSharpenCat3IntensitySlider})
            values.push_back(slider->GetValueInt());
        return values;
    }

    QString CurrentPresetText() const { return m_dock->m_pSharpenPresetComboBox->currentText(); }
};

TEST_F(SharpenAutoOnDock, MeasuresStartAtZeroSoTheGeneralButtonFindsThePictureSharp)
{
    EXPECT_EQ(dock().m_fBlurEstimate, 0.0f);
    dock().m_pSharpenCategory1Button->click(); // the general method
    // The state is read after the method button's click, because that click itself moves the box
    // to the user row and asks for a recompute.
    const int row = dock().m_pSharpenPresetComboBox->currentIndex();
    const std::vector<int> before = SliderValues();
    const int recomputes = Recomputes();

    const SShownBox box = Click(dock().m_pSharpenCat1AutoButton);

    ASSERT_TRUE(box.shown);
    EXPECT_EQ(box.title, QStringLiteral("Korrektur nicht notwendig"));
    EXPECT_EQ(box.text, QStringLiteral("Ihr eingeladenes Foto macht einen scharfen Eindruck. Von einer "
                                       "Unschärfekorrektur wird abgeraten, um den Eindruck der Überschärfung zu "
                                       "vermeiden."));
    EXPECT_EQ(box.icon, QMessageBox::Information);
    EXPECT_EQ(box.buttons, QStringList{QStringLiteral("Ok")});
    EXPECT_EQ(dock().m_pSharpenPresetComboBox->currentIndex(), row);
    EXPECT_EQ(SliderValues(), before);
    EXPECT_EQ(Recomputes(), recomputes);
}

// B 0.012 is the exact start of the second band, so row 4 and not row 3 must be applied, with a
// single recompute for the preset as a whole.
TEST_F(SharpenAutoOnDock, GeneralButtonAtTheLimitAppliesTheStrongerPresetAndRecomputes)
{
    dock().m_pSharpenCategory1Button->click();
    Measure(0.012f, 0.0f, 0.5f, 1.0f);
    const int recomputes = Recomputes();

    const SShownBox box = Click(dock().m_pSharpenCat1AutoButton);

    EXPECT_FALSE(box.shown);
    EXPECT_EQ(dock().m_pSharpenPresetComboBox->currentIndex(), 4);
    EXPECT_EQ(CurrentPresetText(), QStringLiteral("ShPr: Schärfe verbessern"));
    EXPECT_FLOAT_EQ(dock().GetSharpenCat1IntensityValue(), Dock::SharpenPreset(5)->s1);
    EXPECT_EQ(Recomputes(), recomputes + 1);
}

TEST_F(SharpenAutoOnDock, DeblurButtonInAllPresetsWeighsHazeAndBlur)
{
    // Category 1 opens with its deblur original.
    ASSERT_TRUE(dock().m_pSharpenPresetCat1Button->isChecked());
    ASSERT_TRUE(dock().m_pSharpenCategory2Button->isChecked());
    // H = 0.25 / 2.5 = 0.1 and 10 B = 0.4, so Q = 0.25, which lies in the band of row 46.
    Measure(0.04f, 0.0f, 0.5f, 0.75f);

    EXPECT_FALSE(Click(dock().m_pSharpenCat2AutoButton).shown);

    EXPECT_EQ(dock().m_pSharpenPresetComboBox->currentIndex(), 46);
    EXPECT_EQ(CurrentPresetText(), QStringLiteral("ShPr: deutlicher Dunst & Unschärfe"));
}

TEST_F(SharpenAutoOnDock, DeblurButtonOnABrilliantPictureInTheHazeCategorySaysSo)
{
    dock().m_pSharpenPresetCat3Button->click();
    ASSERT_TRUE(dock().m_pSharpenCategory2Button->isChecked());
    // H is 0, while B 0.2 would give the strongest camera shake row. The box therefore shows that
    // the button used the haze rule of category 3.
    Measure(0.2f, 0.0f, 0.5f, 1.0f);
    const int row = dock().m_pSharpenPresetComboBox->currentIndex();

    const SShownBox box = Click(dock().m_pSharpenCat2AutoButton);

    ASSERT_TRUE(box.shown);
    EXPECT_EQ(box.text, QStringLiteral("Das Foto macht bereits einen brillanten Eindruck. Von einer Dunst & "
                                       "Nebelkorrektur wird abgeraten."));
    EXPECT_EQ(dock().m_pSharpenPresetComboBox->currentIndex(), row);
}

// B 0.043 gives row 6 in category 5 as well as in category 6, so the check is on the preset's text
// and not on the row.
TEST_F(SharpenAutoOnDock, PortraitButtonInTheLandscapeCategoryChoosesALandscapePreset)
{
    dock().m_pSharpenPresetCat6Button->click();
    ASSERT_TRUE(dock().m_pSharpenCategory3Button->isChecked());
    Measure(0.043f, 0.0f, 0.5f, 1.0f);

    EXPECT_FALSE(Click(dock().m_pSharpenCat3AutoButton).shown);

    EXPECT_EQ(CurrentPresetText(), QStringLiteral("ShPr: Landschaft - hohe Schärfe"));
}

} // namespace
