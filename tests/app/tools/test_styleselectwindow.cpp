// The interface-style dialog, headless: the bright variant chosen from the
// colour it is handed, presses and drags on the colour field (kept inside the
// field), and what the caller reads back after confirming or discarding.

#include "app/tools/orvstyleselectwindow.h"

#include "engine/core/MP_calc_settingpics.h"

#include <QtCore/QPointF>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Short names for the size of the field, taken from the window itself so that the expected pixels
// follow a change of its size.
constexpr int kStyleW = OrvStyleSelectWindow::kFieldWidth;
constexpr int kStyleH = OrvStyleSelectWindow::kFieldHeight;

// The field's own colour at a pixel, painted with the marker outside it.
int StyleFieldColourAt(bool bright, int column, int row)
{
    // The whole field is painted into a buffer of its own, row after row without gaps, so the row
    // length is passed as the width. A pixel is then found at row * width + column, which requires
    // column and row to lie inside the field.
    std::vector<uint32_t> field(size_t(kStyleW) * kStyleH);
    MP_UI_paintStyleColorSelect(field.data(), kStyleW, kStyleH, kStyleW, bright, -1.0f, -1.0f);
    // The mask drops the top byte, because the window reports its colours as plain 0xRRGGBB.
    return static_cast<int>(field[size_t(row) * kStyleW + size_t(column)] & 0xFFFFFFu);
}

// Delivers one left-button event directly to the widget. sendEvent returns only after it has been
// handled, so results can be checked at once. buttons is the state after the event: the left
// button for a press or a drag, none for a release or a plain move.
void SendStyleMouse(QWidget *widget, QEvent::Type type, const QPointF &position, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, position, widget->mapToGlobal(position), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A complete click, so that no button is left held for whatever the test does next.
void PressStyleLabel(QWidget *widget, const QPointF &position)
{
    SendStyleMouse(widget, QEvent::MouseButtonPress, position, Qt::LeftButton);
    SendStyleMouse(widget, QEvent::MouseButtonRelease, position, Qt::NoButton);
}

// A colour given to the dialog and whether the bright box is expected to be ticked for it.
struct SBrightCase
{
    int colour;
    bool bright;
};

class StyleWindowBright : public ::testing::TestWithParam<SBrightCase> {};

TEST_P(StyleWindowBright, ShowingChecksTheBrightBoxBySum)
{
    OrvStyleSelectWindow window;
    window.SetData(GetParam().colour, false);
    // Showing is the step that decides on the bright box and places the marker; SetData only hands
    // the colour over.
    window.show();
    EXPECT_EQ(window.BrightCheckBox()->isChecked(), GetParam().bright);
    // The marker sits where the field comes nearest to the colour.
    float x = 0, y = 0;
    // The position comes back as fractions of the field, found on a search grid with its own size.
    // Multiplied by the field's size and cut to whole numbers, they give the pixel whose colour
    // the window has to report.
    MP_UI_getStyleColorSelectPos(OrvStyleSelectWindow::kSearchWidth, OrvStyleSelectWindow::kSearchHeight,
                                 GetParam().colour, GetParam().bright, &x, &y);
    EXPECT_EQ(window.EditedColor(), StyleFieldColourAt(GetParam().bright, int(x * kStyleW), int(y * kStyleH)));
    window.close();
}

// 0x808080 sums to 384, 0x7F7F7F to 381.
INSTANTIATE_TEST_SUITE_P(Sums, StyleWindowBright,
                         ::testing::Values(SBrightCase{0x808080, true}, SBrightCase{0x7F7F7F, false},
                                           SBrightCase{0xFFFFFF, true}, SBrightCase{0x000000, false}));

// A press and what has to come of it: the fractions x and y sent with the signal, and the pixel
// whose colour the window then holds.
struct SEdgeCase
{
    const char *name;
    QPointF position;  // in the field's coordinates; may lie outside
    float x, y;
    int column, row;
};

class StyleWindowEdges : public ::testing::TestWithParam<SEdgeCase> {};

TEST_P(StyleWindowEdges, PressesStayInsideTheField)
{
    const SEdgeCase &c = GetParam();
    OrvStyleSelectWindow window;
    window.SetData(0x5f5f5f, false);
    window.show();
    QSignalSpy spy(window.ColorField(), &OrvStyleColorLabel::valueSelected);
    // Press and release together have to give one signal, so the release must not report a second
    // time.
    PressStyleLabel(window.ColorField(), c.position);
    ASSERT_EQ(spy.size(), 1);
    EXPECT_FLOAT_EQ(spy[0][0].toFloat(), c.x);
    EXPECT_FLOAT_EQ(spy[0][1].toFloat(), c.y);
    // The clamped fractions still lead to the outermost pixels: 0.999 * 350 = 349.65 gives column
    // 349, and 0.001 * 350 = 0.35 gives column 0.
    EXPECT_EQ(window.EditedColor(), StyleFieldColourAt(window.BrightCheckBox()->isChecked(), c.column, c.row));
    window.close();
}

// The field measures 350 by 150, so its middle (175, 75) is 0.5 in both directions. Fractions are
// held between 0.001 and 0.999, and positions far outside give the same values as the corners. The
// last argument names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Edges, StyleWindowEdges,
    ::testing::Values(SEdgeCase{"topLeft", QPointF(0, 0), 0.001f, 0.001f, 0, 0},
                      SEdgeCase{"bottomRight", QPointF(kStyleW, kStyleH), 0.999f, 0.999f, kStyleW - 1, kStyleH - 1},
                      SEdgeCase{"outsideTopLeft", QPointF(-40, -9), 0.001f, 0.001f, 0, 0},
                      SEdgeCase{"outsideBottomRight", QPointF(900, 400), 0.999f, 0.999f, kStyleW - 1, kStyleH - 1},
                      SEdgeCase{"middle", QPointF(175, 75), 0.5f, 0.5f, 175, 75}),
    [](const ::testing::TestParamInfo<SEdgeCase> &info) { return std::string(info.param.name); });

TEST(StyleWindow, DragsReportOnlyWhileAButtonIsHeld)
{
    OrvStyleSelectWindow window;
    window.SetData(0x5f5f5f, false);
    window.show();
    QSignalSpy spy(window.ColorField(), &OrvStyleColorLabel::valueSelected);
    // A move without a held button must not pick a colour, or merely crossing the field would
    // change it.
    SendStyleMouse(window.ColorField(), QEvent::MouseMove, QPointF(10, 10), Qt::NoButton);
    EXPECT_EQ(spy.size(), 0);
    SendStyleMouse(window.ColorField(), QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton);
    // 500 lies beyond the right edge at 350. The drag is still reported, held at 0.999, while the
    // row stays the 10 it was.
    SendStyleMouse(window.ColorField(), QEvent::MouseMove, QPointF(500, 10), Qt::LeftButton);
    ASSERT_EQ(spy.size(), 2);
    EXPECT_FLOAT_EQ(spy[1][0].toFloat(), 0.999f);
    EXPECT_EQ(window.EditedColor(), StyleFieldColourAt(window.BrightCheckBox()->isChecked(), kStyleW - 1, 10));
    SendStyleMouse(window.ColorField(), QEvent::MouseButtonRelease, QPointF(500, 10), Qt::NoButton);
    window.close();
}

// What the caller reads after the dialog has closed, for each way of
// closing it. The field cannot show 0x123456 exactly, so confirming without
// a pick already hands back another colour.
TEST(StyleWindow, DiscardingHandsBackTheGivenValuesConfirmingTheEditedOnes)
{
    constexpr int kGiven = 0x123456;
    // The three ways to end the dialog; the first two have to give the same result.
    enum EClose { eDISCARD, eCLOSE_BUTTON, eCONFIRM };
    // The flags state which edits are made before the dialog is closed. They are independent of
    // each other, so one case can combine them.
    struct SCase
    {
        const char *name;
        bool pick;        // press in the middle of the field
        bool toggleRound; // click "rundes Design"
        bool toggleBright;
        EClose how;
    };
    const SCase cases[] = {
        {"discard after edits", true, true, true, eDISCARD},
        {"close button after edits", true, true, false, eCLOSE_BUTTON},
        {"confirm untouched", false, false, false, eCONFIRM},
        {"confirm round only", false, true, false, eCONFIRM},
        {"confirm pick", true, false, false, eCONFIRM},
        {"confirm bright only", false, false, true, eCONFIRM},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        OrvStyleSelectWindow window;
        window.SetData(kGiven, false);
        window.show();
        // After showing, the edited colour is the one under the marker, the nearest the field has
        // to offer.
        const int atMarker = window.EditedColor();
        EXPECT_NE(atMarker, kGiven);
        if (c.pick)
            PressStyleLabel(window.ColorField(), QPointF(175, 75));
        if (c.toggleRound)
            window.RoundCheckBox()->click();
        if (c.toggleBright) {
            // The bright box switches the field to its other variant, so the colour edited changes
            // although nobody has pressed on the field.
            const int before = window.EditedColor();
            window.BrightCheckBox()->click();
            EXPECT_NE(window.EditedColor(), before);
        }
        // Presses on the preview change nothing.
        const int edited = window.EditedColor();
        PressStyleLabel(window.Preview(), QPointF(20, 20));
        EXPECT_EQ(window.EditedColor(), edited);

        if (c.how == eDISCARD)
            window.DiscardButton()->click();
        else if (c.how == eCLOSE_BUTTON)
            window.close();
        else
            window.ConfirmButton()->click();
        EXPECT_FALSE(window.isVisible());
        // Without confirmation all edits are dropped, and the caller reads exactly what SetData
        // was given, not the nearest colour of the field.
        if (c.how != eCONFIRM) {
            EXPECT_EQ(window.CurrentColor(), kGiven);
            EXPECT_FALSE(window.CurrentRound());
            continue;
        }
        EXPECT_EQ(window.CurrentColor(), edited);
        // Neither the round box nor confirming touches the colour, so without a pick or a bright
        // change it is still the one found under the marker.
        if (!c.pick && !c.toggleBright) {
            EXPECT_EQ(window.CurrentColor(), atMarker);
        }
        // The box started unticked, so it is ticked exactly when it was clicked once.
        EXPECT_EQ(window.CurrentRound(), c.toggleRound);
    }
}

// SetData ticks the round box and leaves the bright box and the marker to
// the next showing.
TEST(StyleWindow, SetDataSetsTheRoundBoxOnly)
{
    OrvStyleSelectWindow window;
    window.SetData(0x000000, true);
    EXPECT_TRUE(window.RoundCheckBox()->isChecked());
    // Black would untick the bright box if it were judged here, as its sum is 0. The box is still
    // ticked because the window has not been shown.
    EXPECT_TRUE(window.BrightCheckBox()->isChecked());
    EXPECT_EQ(window.CurrentColor(), 0);
    EXPECT_TRUE(window.CurrentRound());
    // A second call replaces the first values completely, both the colour and the round box.
    window.SetData(0xFFFFFF, false);
    EXPECT_FALSE(window.RoundCheckBox()->isChecked());
    // Before the first showing the edited colour is the given one unchanged; it is not yet taken
    // from the field.
    EXPECT_EQ(window.EditedColor(), 0xFFFFFF);
    EXPECT_FALSE(window.EditedRound());
}

} // namespace
