// The point of interest: what the engine gets, when the reset has something
// to do, and the switch around saving.

#include "app/frame/orvslider.h"
#include "app/frame/globalstate.h"
#include "app/postprocessing/orvpositionpicker.h"
#include "app/views/orvpreviewlabel.h"
#include "engine/core/MP_calc_settings.h"
#include "tests/app/postprocessing/ppdocktestsupport.h"

#include <QtCore/QCoreApplication>
#include <QtTest/QTest>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QPushButton>

#include <thread>

namespace
{
using POITest = PPDockTest;

// Checks the point of interest from the dock's controls through to the values the engine holds:
// switch, size slider, position picker, reset and the save switch. The tests act on the dock or
// its picker, then read the engine back through EngineData and count recomputes with the fixture's
// Recomputes. That count runs on through a test, so most tests compare it before and after a step.
struct SPOIData
{
    // The start values lie outside what the tests expect, so a field the engine leaves unfilled
    // fails the comparison.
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
    // isHidden tells whether the widget itself was hidden, so it also works while the dock around
    // it isn't on screen.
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
    // Each value is tried on its own: 0.5005 is 0.0005 off and within the tolerance, 0.502 is
    // 0.002 off and beyond it. 0.498 shows that the distance counts downwards too.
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
    // Setting the value doesn't stand in for the user's move, so the handler is called directly.
    // Slider 200 reaches the engine as (200 - 10) / 190 = 1.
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
        // The second pass starts from what the first left, so both begin with a reset.
        dock().ResetPOIArea();
        dock().m_pPOIButton->setChecked(c.on);
        dock().m_pPOISizeSlider->SetValueInt(150);
        dock().m_pPOIOnSaveButton->setChecked(false);
        dock().UpdatePOIArea();
        // A disabled button ignores click(), so without this the checks below would not be testing
        // the reset.
        ASSERT_TRUE(dock().m_pPOIResetButton->isEnabled());
        // Read after the preparation, so that only recomputes caused by the reset click are
        // counted.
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

// A press and release in the picker's box, as its label reports them.
void PickInBox(OrvPositionPicker &picker, float x, float y)
{
    picker.mousePress(x, y);
    picker.mouseRelease(x, y);
}

TEST_F(POITest, ThePickerStandsInTheAreaShownOnlyWhileOn)
{
    OrvPositionPicker *picker = dock().m_pPOIPositionPicker;
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->Mode(), OrvPositionPicker::ePoint);
    EXPECT_EQ(picker->parentWidget(), dock().m_pPOIGroupBox);
    EXPECT_EQ(picker->m_pCaption->text(), QStringLiteral("Position"));
    // The box's own fixed size decides the width; it fits the area.
    EXPECT_EQ(picker->m_pLabel->width(), 262);
    EXPECT_LE(picker->width(), dock().m_pPOIGroupBox->maximumWidth());
    EXPECT_TRUE(picker->m_pSpinBoxes[0]->isHidden());
    EXPECT_FALSE(picker->m_pPositionButton->isHidden());
    EXPECT_FALSE(picker->m_pLabel->pixmap().isNull()) << "drawn at its reset";
    // GetDefaultValues is given no length, so the buffer has to be large enough for all it writes;
    // the point's x and y come first.
    float defaults[256];
    picker->GetDefaultValues(defaults);
    EXPECT_EQ(defaults[0], 0.5f);
    EXPECT_EQ(defaults[1], 0.5f);

    EXPECT_TRUE(picker->isHidden());
    dock().m_pPOIButton->click();
    EXPECT_FALSE(picker->isHidden());
    dock().m_pPOIButton->click();
    EXPECT_TRUE(picker->isHidden());
}

// The point comes from the picker: the engine gets it, the reset button
// wakes beyond 0.001 of the centre, and each move recomputes once.
TEST_F(POITest, ThePickersPointGoesToTheEngine)
{
    OrvPositionPicker &picker = *dock().m_pPOIPositionPicker;
    dock().m_pPOIButton->click();
    struct SCase
    {
        float x, y;
        bool resetEnabled;
    };
    // The last case returns to the centre from a corner, which shows that the reset button goes
    // back to sleep and doesn't just wake once.
    const SCase cases[] = {
        {0.5005f, 0.5f, false}, {0.502f, 0.5f, true}, {0.5f, 0.4995f, false}, {0.5f, 0.498f, true},
        {0.25f, 0.75f, true},   {0.0f, 1.0f, true},   {0.5f, 0.5f, false},
    };
    for (const SCase &c : cases) {
        const int before = Recomputes();
        PickInBox(picker, c.x, c.y);
        const SPOIData data = EngineData();
        EXPECT_EQ(data.active, 1);
        EXPECT_FLOAT_EQ(data.x, c.x) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(data.y, c.y) << c.x << "," << c.y;
        EXPECT_EQ(dock().m_pPOIResetButton->isEnabled(), c.resetEnabled) << c.x << "," << c.y;
        EXPECT_EQ(Recomputes() - before, 1);
    }

    // The loop ended at the centre with the reset button disabled, so a point away from it is
    // picked first to make the click count.
    PickInBox(picker, 0.3f, 0.6f);
    dock().m_pPOIResetButton->click();
    float x = -1, y = -1;
    picker.GetPos(&x, &y, 0);
    EXPECT_EQ(x, 0.5f);
    EXPECT_EQ(y, 0.5f);
    EXPECT_FLOAT_EQ(EngineData().x, 0.5f);
    EXPECT_FALSE(dock().m_pPOIResetButton->isEnabled());
}

// Picking the point in the main preview moves the point of interest and
// recomputes; Escape ends the pick.
TEST_F(POITest, ThePointIsPickedInThePreview)
{
    OrvPositionPicker &picker = *dock().m_pPOIPositionPicker;
    dock().m_pPOIButton->click();
    _QPreviewLabel preview(nullptr);
    _QPreviewLabel *previous = g_pPreviewImage;
    // The picker finds the main preview through this global, so the local label has to be in place
    // before the position button starts the pick.
    g_pPreviewImage = &preview;
    preview.resize(400, 200);
    picker.m_pPositionButton->click();
    // The mode is static, shared by all pickers: 0 while this pick runs, -1 once none does.
    ASSERT_EQ(OrvPositionPicker::s_ePickingMode, 0);
    const int before = Recomputes();
    // The pixel is turned into a fraction of the label's size: 100 / 400 = 0.25 and 150 / 200 =
    // 0.75.
    QTest::mousePress(&preview, Qt::LeftButton, {}, QPoint(100, 150));
    QTest::mouseRelease(&preview, Qt::LeftButton, {}, QPoint(100, 150));
    EXPECT_FLOAT_EQ(EngineData().x, 0.25f);
    EXPECT_FLOAT_EQ(EngineData().y, 0.75f);
    EXPECT_TRUE(dock().m_pPOIResetButton->isEnabled());
    EXPECT_EQ(Recomputes() - before, 1);
    EXPECT_EQ(OrvPositionPicker::s_ePickingMode, 0) << "the pick goes on";
    QTest::keyClick(&preview, Qt::Key_Escape);
    EXPECT_EQ(OrvPositionPicker::s_ePickingMode, -1);
    EXPECT_FALSE(picker.m_pPositionButton->isChecked());
    CGlobalState::DeleteInstance();
    g_pPreviewImage = previous;
}

// The pipeline sees the picker and lets it redraw after a full run, also
// when the run asks from another thread.
TEST_F(POITest, TheRunRedrawsThePicker)
{
    OrvPositionPicker &picker = *dock().m_pPOIPositionPicker;
    EXPECT_TRUE(dock().PanelValues().hasPositionPicker);
    // The picker has already drawn itself, so its pixmap is cleared first; a filled one afterwards
    // proves a new drawing.
    picker.m_pLabel->setPixmap(QPixmap());
    dock().UpdatePositionPicker();
    EXPECT_FALSE(picker.m_pLabel->pixmap().isNull());

    picker.m_pLabel->setPixmap(QPixmap());
    std::thread worker([this] { dock().UpdatePositionPicker(); });
    // After the join the worker's call is complete, so a pixmap that is still null means the
    // drawing was put off, not that it was late.
    worker.join();
    EXPECT_TRUE(picker.m_pLabel->pixmap().isNull()) << "not drawn on the worker";
    // The put-off drawing waits in this thread's event queue and runs here, since widgets and
    // pixmaps belong to the GUI thread.
    QCoreApplication::processEvents();
    EXPECT_FALSE(picker.m_pLabel->pixmap().isNull());
}

// Preparing switches the point off in the engine and recovering switches it on again, while
// slider, size and position stay as they were. The on-save button keeps its checked default
// throughout.
TEST_F(POITest, SavingSwitchesOnlyTheOnOffState)
{
    dock().m_pPOIButton->click();
    dock().m_pPOISizeSlider->SetValueInt(60);
    // The pick also carries the slider's new value to the engine, as setting the slider alone
    // calls no handler here.
    PickInBox(*dock().m_pPOIPositionPicker, 0.3f, 0.7f);
    struct SStep
    {
        bool prepare;
        bool recompute;
        int active;
        int recomputes;
    };
    // The steps build on each other, each recovery undoing the preparation before it. Both calls
    // are tried with and without a recompute: the first step gives active 0 and no recompute, the
    // second active 1 and one.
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
        // Slider 60 gives (60 - 10) / 190, about 0.263, and has to hold even while the point is
        // switched off.
        EXPECT_NEAR(EngineData().size, 50.0f / 190.0f, 1e-6f);
        EXPECT_FLOAT_EQ(EngineData().x, 0.3f);
        EXPECT_FLOAT_EQ(EngineData().y, 0.7f);
    }
}

} // namespace
