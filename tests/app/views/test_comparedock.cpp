// The before/after compare dock: the divider's geometry and dragging, the
// luminance bar's thresholds, the composed picture and the dock's controls.

#include "app/views/OrvCompareDockWidget.h"

#include "app/frame/guistyle.h"
#include "engine/core/MP_calc.h"

#include <QtGui/QIcon>
#include <QtGui/QMouseEvent>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

namespace {

using Helper::SRange;
using Helper::SRangedRect;

// A frame rectangle as the compare label hands it over: edges with the
// right and bottom edge exclusive, inside a label of 400 x 300.
SRangedRect<int> Frame(int left, int top, int right, int bottom)
{
    SRangedRect<int> frame;
    frame.SetRange(SRange<int>(0, 400), SRange<int>(0, 300));
    // The right and bottom edges are one past the last pixel: Frame(20, 30, 120, 230) covers
    // columns 20 to 119 and rows 30 to 229.
    frame.Set(left, top, right, bottom);
    return frame;
}

QMouseEvent MouseEvent(QEvent::Type type, const QPoint &pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    return QMouseEvent(type, QPointF(pos), QPointF(pos), button, buttons, Qt::NoModifier);
}

void Send(QWidget *widget, QEvent::Type type, const QPoint &pos, Qt::MouseButton button = Qt::NoButton,
          Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent event = MouseEvent(type, pos, button, buttons);
    // sendEvent() delivers at once and does not take ownership, so an event on the stack is fine
    // and its effect can be checked on the next line.
    QCoreApplication::sendEvent(widget, &event);
}

// Drags the divider from one point to another with the left button.
void Drag(CCompareDivider &divider, const QPoint &from, const QPoint &to)
{
    // Plays a whole drag by calling the divider's handlers directly: hover, press, move with the
    // button held, release.
    const QMouseEvent hover = MouseEvent(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
    divider.OnMouseMoveEvent(&hover);
    const QMouseEvent press = MouseEvent(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    divider.OnMousePressEvent(&press);
    // As in Qt's own move events, the changed button is none while the held buttons still contain
    // the left one.
    const QMouseEvent move = MouseEvent(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    divider.OnMouseMoveEvent(&move);
    const QMouseEvent release = MouseEvent(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    divider.OnMouseReleaseEvent(&release);
}

TEST(CompareDivider, VerticalLineStopsAtTheMargins)
{
    // 100 pixels wide: w = 99 once the right edge is the last column.
    const int left = 20;
    CCompareDivider divider;
    divider.SetImageFrame(Frame(left, 30, left + 100, 230));
    divider.SetOrientation(CCompareDivider::eVERTICAL);
    ASSERT_TRUE(divider.IsAvailable());
    // The exclusive edge 120 becomes the last column 119, and 119 - 20 is 99.
    EXPECT_EQ(divider.GetImageFrame().Width(), 99);

    struct Case
    {
        int dragTo;
        float position;
        int lineX;
    };
    // Past either edge: position 0 or 1, the line at the margin.
    const Case cases[] = {
        {-500, 0.0f, left + 10},
        {900, 1.0f, left + 89},
        {-20, 0.0f, left + 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dragTo);
        // Read again for each row, because the previous drag has moved the line that must be
        // grabbed.
        const QPoint centre = divider.GetDividerCenterPos();
        Drag(divider, centre, QPoint(c.dragTo, centre.y()));
        EXPECT_FLOAT_EQ(divider.GetPosition(), c.position);
        const QLine line = divider.GetDividerPoints();
        EXPECT_EQ(line, QLine(c.lineX, 30, c.lineX, 229));
        EXPECT_FALSE(divider.IsActive());
    }

    // The centred position: 49.5 rounds away from zero.
    divider.SetOrientation(CCompareDivider::eVERTICAL);
    EXPECT_FLOAT_EQ(divider.GetPosition(), 0.5f);
    EXPECT_EQ(divider.GetDividerPoints().x1(), left + 50);
    // The relative points come from the rounded pixel, so x is 50 / 99 and not the stored position
    // 0.5.
    const auto [first, second] = divider.GetDividerPointsRel();
    EXPECT_FLOAT_EQ(first.X(), 50.0f / 99.0f);
    EXPECT_FLOAT_EQ(first.Y(), 0.0f);
    EXPECT_FLOAT_EQ(second.Y(), 1.0f);
}

TEST(CompareDivider, PressAwayFromTheLineMovesItThereAndDrags)
{
    CCompareDivider divider;
    divider.SetImageFrame(Frame(0, 0, 200, 100));
    divider.SetOrientation(CCompareDivider::eVERTICAL);
    // The line stands near column 100, far from the press at 40. The press alone moves it there
    // and starts the drag.
    const QMouseEvent press = MouseEvent(QEvent::MouseButtonPress, QPoint(40, 50), Qt::LeftButton, Qt::LeftButton);
    divider.OnMousePressEvent(&press);
    EXPECT_TRUE(divider.IsActive());
    EXPECT_EQ(divider.GetDividerPoints().x1(), 40);

    // Another button, or a press outside the frame, changes nothing.
    CCompareDivider other;
    other.SetImageFrame(Frame(10, 10, 200, 100));
    other.SetOrientation(CCompareDivider::eHORIZONTAL);
    const QLine before = other.GetDividerPoints();
    const QMouseEvent right = MouseEvent(QEvent::MouseButtonPress, QPoint(50, 20), Qt::RightButton, Qt::RightButton);
    other.OnMousePressEvent(&right);
    // (5, 5) lies inside the label but outside this frame, which begins at (10, 10).
    const QMouseEvent outside = MouseEvent(QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    other.OnMousePressEvent(&outside);
    EXPECT_EQ(other.GetDividerPoints(), before);
    EXPECT_FALSE(other.IsActive());

    // Leaving ends a drag.
    divider.OnLeaveEvent(nullptr);
    EXPECT_FALSE(divider.IsActive());
    EXPECT_FALSE(divider.IsMouseOver());
}

TEST(CompareDivider, RailLengths)
{
    struct Case
    {
        CCompareDivider::EOrientation orientation;
        int width;
        int height;
        float rail;
    };
    // A vertical line travels along the width and a horizontal one along the height, each counted
    // to the last pixel. For the diagonals the formula below is 119002 / 359.17, about 331.3.
    const Case cases[] = {
        {CCompareDivider::eVERTICAL, 100, 50, 99.0f},
        {CCompareDivider::eHORIZONTAL, 100, 50, 49.0f},
        // 2 * 299 * 199 / sqrt(299^2 + 199^2)
        {CCompareDivider::eDIAGONAL1, 300, 200, 331.3f},
        {CCompareDivider::eDIAGONAL2, 300, 200, 331.3f},
        {CCompareDivider::eNONE, 300, 200, 0.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.orientation);
        CCompareDivider divider;
        divider.SetImageFrame(Frame(0, 0, c.width, c.height));
        divider.SetOrientation(c.orientation);
        EXPECT_NEAR(divider.GetDividerRailLen(), c.rail, 0.05f);
    }
}

TEST(CompareDivider, ShortRailKeepsTheLineInTheMiddle)
{
    struct Case
    {
        CCompareDivider::EOrientation orientation;
        int width;
        int height;
    };
    // Rails of 20 (straight) and of about 40 (diagonal) or less.
    const Case cases[] = {
        {CCompareDivider::eVERTICAL, 21, 100},
        {CCompareDivider::eHORIZONTAL, 100, 21},
        {CCompareDivider::eDIAGONAL2, 29, 29},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.orientation);
        CCompareDivider divider;
        divider.SetImageFrame(Frame(0, 0, c.width, c.height));
        divider.SetOrientation(c.orientation);
        ASSERT_LE(divider.GetDividerRailLen(), c.orientation == CCompareDivider::eDIAGONAL2 ? 40.0f : 20.0f);
        const QLine middle = divider.GetDividerPoints();
        const QPoint centre = divider.GetDividerCenterPos();
        Drag(divider, centre, QPoint(-100, -100));
        EXPECT_EQ(divider.GetDividerPoints(), middle);
        // The same centre still grabs the line, since the first drag must not have moved it.
        Drag(divider, centre, QPoint(500, 500));
        EXPECT_EQ(divider.GetDividerPoints(), middle);
    }
}

TEST(CompareDivider, NoFrameMeansNoLine)
{
    CCompareDivider divider;
    // The orientation is chosen while there is no frame; the divider has to keep working with that
    // until a usable frame arrives.
    divider.SetOrientation(CCompareDivider::eVERTICAL);
    // Less than 10 pixels in a direction leaves the divider without frame.
    for (const SRangedRect<int> &frame : {Frame(0, 0, 9, 100), Frame(0, 0, 100, 9), Frame(0, 0, 0, 0)}) {
        divider.SetImageFrame(frame);
        EXPECT_FALSE(divider.IsAvailable());
        EXPECT_EQ(divider.GetDividerPoints(), QLine(0, 0, 0, 0));
        const auto [first, second] = divider.GetDividerPointsRel();
        EXPECT_EQ(first.X() + first.Y() + second.X() + second.Y(), 0.0f);
        // A line of no length never hits.
        EXPECT_EQ(divider.GetDistance(QPoint(3, 3)), FLT_MAX);
        EXPECT_FALSE(divider.IsHittingDivider(QPoint(0, 0)));
    }
    // Ten pixels is the smallest usable side; the width then reads 9 because it is counted to the
    // last column.
    divider.SetImageFrame(Frame(0, 0, 10, 10));
    EXPECT_TRUE(divider.IsAvailable());
    EXPECT_EQ(divider.GetImageFrame().Width(), 9);
}

TEST(CompareDivider, DistanceIsPositiveOnTheRailsStartSide)
{
    CCompareDivider divider;
    divider.SetImageFrame(Frame(0, 0, 201, 101));
    divider.SetOrientation(CCompareDivider::eVERTICAL);
    // The line stands at column 100, half of 200, so column 90 is 10 to its left and positive, and
    // column 110 negative.
    EXPECT_FLOAT_EQ(divider.GetDistance(QPoint(90, 50)), 10.0f);
    EXPECT_FLOAT_EQ(divider.GetDistance(QPoint(110, 50)), -10.0f);
    divider.SetOrientation(CCompareDivider::eHORIZONTAL);
    EXPECT_GT(divider.GetDistance(QPoint(100, 80)), 0.0f); // below
    // The line is at row 50: 12 pixels away still hits, 13 does not.
    EXPECT_TRUE(divider.IsHittingDivider(QPoint(100, 62)));
    EXPECT_FALSE(divider.IsHittingDivider(QPoint(100, 63)));
}

// ---------------------------------------------------------------------------

class LuminanceBarTest : public ::testing::Test
{
protected:
    // Runs once before the tests of this suite, since composing the bar's picture needs the
    // engine.
    static void SetUpTestSuite() { MP_UI_Init("", 2); }

    void SetUp() override
    {
        // A gradient of 220 columns from x = 4 to 223.
        bar.resize(228, 29);
        // Gives the bar its picture; without one it ignores the mouse and the drags below would do
        // nothing.
        bar.Update(1);
        ASSERT_FALSE(bar.pixmap().isNull());
    }

    // Press on a handle's column, move to x with the button held, release.
    void DragHandle(unsigned int handle, int x)
    {
        // Turns the handle's relative position into a column of the bar: handle 0 at 1/22 is 4 +
        // 220 / 22 = 14.
        const int from = bar.GetPos(bar.GetPosRel(handle));
        // The hover comes first because the press takes hold of the handle under the mouse, as the
        // two assertions check.
        Send(&bar, QEvent::MouseMove, QPoint(from, 20));
        ASSERT_EQ(bar.GetMouseOverHandle(), handle);
        Send(&bar, QEvent::MouseButtonPress, QPoint(from, 20), Qt::LeftButton, Qt::LeftButton);
        ASSERT_EQ(bar.GetActiveHandle(), handle);
        Send(&bar, QEvent::MouseMove, QPoint(x, 20), Qt::NoButton, Qt::LeftButton);
        Send(&bar, QEvent::MouseButtonRelease, QPoint(x, 20), Qt::LeftButton, Qt::NoButton);
        // Moves away from the gradient, so that the next drag does not begin with this handle
        // still hovered.
        Send(&bar, QEvent::MouseMove, QPoint(0, 0));
    }

    CLuminanceLabel bar;
};

TEST_F(LuminanceBarTest, DraggedHandlePushesTheOther)
{
    EXPECT_FLOAT_EQ(bar.GetPosRel(0).Get(), 0.045454547f);
    EXPECT_FLOAT_EQ(bar.GetPosRel(1).Get(), 0.95454544f);

    struct Case
    {
        unsigned int handle;
        int x;
        float lower;
        float upper;
    };
    const Case cases[] = {
        {0, 2000, 0.95f, 1.0f},  // far right: stops at 0.95 and pushes the other to 1
        {1, -2000, 0.0f, 0.05f}, // far left: stops at 0.05 and pushes the other to 0
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.handle);
        bar.Reset();
        // Created after Reset(), so it counts the signals of the drag and not those of the reset.
        QSignalSpy updates(&bar, &CLuminanceLabel::SigUpdate);
        DragHandle(c.handle, c.x);
        EXPECT_NEAR(bar.GetPosRel(0).Get(), c.lower, 1e-6f);
        EXPECT_NEAR(bar.GetPosRel(1).Get(), c.upper, 1e-6f);
        EXPECT_GE(updates.count(), 3);
    }

    // Handle 1 to 0.3 leaves handle 0; handle 0 to 0.4 then pushes handle 1
    // to 0.45.
    bar.Reset();
    // 66 of 220 columns is 0.3, far enough from the lower handle to leave it at 1/22.
    DragHandle(1, 4 + 66);
    EXPECT_FLOAT_EQ(bar.GetPosRel(1).Get(), 0.3f);
    EXPECT_FLOAT_EQ(bar.GetPosRel(0).Get(), 1.0f / 22.0f);
    // 88 of 220 columns is 0.4. The handles keep 0.05 between them, so the upper one is pushed
    // from 0.3 to 0.45.
    DragHandle(0, 4 + 88);
    EXPECT_FLOAT_EQ(bar.GetPosRel(0).Get(), 0.4f);
    EXPECT_NEAR(bar.GetPosRel(1).Get(), 0.45f, 1e-6f);
}

TEST_F(LuminanceBarTest, SetHandlePosClampsAndKeepsTheDistance)
{
    bar.SetHandlePos(0, 0.4f);
    // The handle being set wins: handle 1 goes to 0.3 and handle 0, standing at 0.4, is pushed
    // down to 0.25.
    bar.SetHandlePos(1, 0.3f);
    EXPECT_FLOAT_EQ(bar.GetPosRel(1).Get(), 0.3f);
    EXPECT_NEAR(bar.GetPosRel(0).Get(), 0.25f, 1e-6f);
    // Setting by value differs from dragging at the edge. The value is clamped to 0 and the other
    // handle follows to 0, whereas a dragged upper handle stops at 0.05.
    bar.SetHandlePos(1, -3.0f);
    EXPECT_FLOAT_EQ(bar.GetPosRel(1).Get(), 0.0f);
    EXPECT_FLOAT_EQ(bar.GetPosRel(0).Get(), 0.0f);
    // A number that belongs to no handle changes nothing, and its position reads as 0.
    bar.SetHandlePos(7, 0.5f);
    EXPECT_FLOAT_EQ(bar.GetPosRel(1).Get(), 0.0f);
    EXPECT_FLOAT_EQ(bar.GetPosRel(7).Get(), 0.0f);
}

TEST_F(LuminanceBarTest, DoubleClickReturnsTheHoveredHandle)
{
    bar.SetHandlePos(1, 0.5f);
    const int column = bar.GetPos(bar.GetPosRel(1));
    // The double click works on the hovered handle, so the mouse is first moved to its column, 4 +
    // 110 = 114.
    Send(&bar, QEvent::MouseMove, QPoint(column, 20));
    Send(&bar, QEvent::MouseButtonDblClick, QPoint(column, 20), Qt::LeftButton, Qt::LeftButton);
    EXPECT_FLOAT_EQ(bar.GetPosRel(1).Get(), 21.0f / 22.0f);
    EXPECT_FLOAT_EQ(bar.GetPosRel(0).Get(), 1.0f / 22.0f);
}

TEST_F(LuminanceBarTest, BarWithoutPictureIgnoresTheMouse)
{
    CLuminanceLabel empty;
    empty.resize(228, 29);
    QSignalSpy updates(&empty, &CLuminanceLabel::SigUpdate);
    // Column 14 is where handle 0 would be on a bar of this width, so these events would start a
    // drag if there were a picture.
    Send(&empty, QEvent::MouseMove, QPoint(14, 20));
    Send(&empty, QEvent::MouseButtonPress, QPoint(14, 20), Qt::LeftButton, Qt::LeftButton);
    Send(&empty, QEvent::MouseMove, QPoint(200, 20), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(updates.count(), 0);
    EXPECT_FLOAT_EQ(empty.GetPosRel(0).Get(), 1.0f / 22.0f);
}

TEST_F(LuminanceBarTest, DimmedRampInModeZero)
{
    bar.Update(0);
    const QImage image = bar.pixmap().toImage();
    // The gradient is 8 columns narrower and 12 rows lower than the label of 228 x 29.
    ASSERT_EQ(image.size(), QSize(220, 17));
    // Grey (A >> 2) + 63 from A = 0 to A = 253.
    EXPECT_EQ(qRed(image.pixel(0, 5)), 63);
    // The last column has A = 253, so (253 >> 2) + 63 = 63 + 63 = 126.
    EXPECT_EQ(qRed(image.pixel(219, 5)), 126);
}

// ---------------------------------------------------------------------------

// Two flat pictures: red before, blue after.
struct SPictures
{
    // Three 16 bit values per pixel: index i is red and i + 2 is blue, and the vectors start out
    // as zeros. The sizes are multiplied as size_t.
    explicit SPictures(int width, int height)
        : width(width), height(height), before(static_cast<size_t>(width) * height * 3),
          after(static_cast<size_t>(width) * height * 3)
    {
        for (size_t i = 0; i < before.size(); i += 3) {
            before[i] = 65535;
            after[i + 2] = 65535;
        }
    }
    int width;
    int height;
    std::vector<unsigned short> before;
    std::vector<unsigned short> after;
};

// Opaque colours in the layout that QImage::pixel() returns, so they can be compared directly.
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kBlue = 0xFF0000FF;

class CompareLabelTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { MP_UI_Init("", 2); }

    void SetUp() override
    {
        Connect(label);
        label.resize(160, 120);
    }

    // Post-processing stage: the fused result against the post-processed
    // one.
    void Connect(CCompareLabel &target)
    {
        // The hooks read the fixture's members when they are called, so a test can change the
        // stage or swap a buffer after connecting. They capture this, so the label must not be
        // used after the fixture is gone.
        target.m_fnIsPostProcessingStage = [this] { return postProcessing; };
        target.m_fnHDRBuffer = [this](int *w, int *h) { return Give(hdr, w, h); };
        target.m_fnPPBuffer = [this](int *w, int *h) { return Give(pp, w, h); };
        target.m_fnMasterBuffer = [this](int *w, int *h) { return Give(master, w, h); };
        target.m_fnHDRGammaShown = [] { return false; };
    }

    unsigned short *Give(std::vector<unsigned short> *picture, int *w, int *h)
    {
        // Counted so that a test can tell whether a refresh asked for pictures at all.
        ++calls;
        if (!picture) {
            *w = *h = 0;
            return nullptr;
        }
        // The size is found by comparing pointers: other.before is 20 x 30, and any other buffer
        // here counts as 40 x 30.
        const bool small = picture == &other.before;
        *w = small ? other.width : pictures.width;
        *h = small ? other.height : pictures.height;
        return picture->data();
    }

    SPictures pictures{40, 30};
    SPictures other{20, 30};
    std::vector<unsigned short> *hdr = &pictures.before;
    std::vector<unsigned short> *pp = &pictures.after;
    std::vector<unsigned short> *master = nullptr;
    bool postProcessing = true;
    int calls = 0;
    // Declared last and so destroyed first, while the pictures behind its hooks still exist.
    CCompareLabel label;
};

TEST_F(CompareLabelTest, SplitColumnShowsTheFirstPictureLeftOfIt)
{
    label.SetOrientation(CCompareDivider::eVERTICAL);
    for (const bool flip : {false, true}) {
        SCOPED_TRACE(flip);
        // 40 x 30 enlarged four times fills the 160 x 120 label exactly, so there is no border to
        // allow for in the columns below.
        label.Update(0, flip, false, nullptr);
        const QImage image = label.pixmap().toImage();
        ASSERT_EQ(image.size(), QSize(160, 120));
        ASSERT_TRUE(label.IsCompareAvailable());

        // The engine splits the fitted picture (here the whole label, 160
        // columns) at left + int((PW - 1) * x0); the columns before it show
        // the first picture.
        const auto [first, second] = label.GetDividerPointsRel();
        // The centred line is at column 80 of 159. Dividing and multiplying again in float and
        // then cutting off may give 79 or 80, hence the tolerance of one.
        const int split = static_cast<int>(static_cast<float>(160 - 1) * first.X());
        EXPECT_NEAR(split, 80, 1);
        const QRgb leftColour = flip ? kBlue : kRed;
        const QRgb rightColour = flip ? kRed : kBlue;
        for (int y : {0, 60, 119}) {
            EXPECT_EQ(image.pixel(0, y), leftColour);
            // The columns on both sides of the split are checked, so an error of a single column
            // is noticed.
            EXPECT_EQ(image.pixel(split - 1, y), leftColour);
            EXPECT_EQ(image.pixel(split, y), rightColour);
            EXPECT_EQ(image.pixel(159, y), rightColour);
        }
    }
}

TEST_F(CompareLabelTest, MarksOnlyWithALuminanceMode)
{
    // Red has the luminance 65535 / 4, between the default thresholds: mode
    // 2 hatches it with its inverse (cyan), mode 0 leaves it.
    CLuminanceLabel bar;
    label.SetOrientation(CCompareDivider::eVERTICAL);
    const auto count = [this](QRgb colour) {
        const QImage image = label.pixmap().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) == colour;
        return n;
    };
    const QRgb cyan = 0xFF00FFFF;
    label.Update(0, false, false, &bar);
    EXPECT_EQ(count(cyan), 0);
    label.Update(2, false, false, &bar);
    EXPECT_GT(count(cyan), 0);
    // Thresholds above red's luminance: nothing to mark.
    bar.SetHandlePos(0, 0.5f);
    label.Update(2, false, false, &bar);
    EXPECT_EQ(count(cyan), 0);
}

TEST_F(CompareLabelTest, BuffersFollowTheStage)
{
    int w = 0, h = 0;
    EXPECT_EQ(label.GetLeftBuffer(w, h), pictures.before.data());
    EXPECT_EQ(label.GetRightBuffer(w, h), pictures.after.data());
    // Outside the post-processing stage the left side is the master picture and the right side the
    // fused result, which was on the left before.
    postProcessing = false;
    master = &pictures.after;
    EXPECT_EQ(label.GetLeftBuffer(w, h), pictures.after.data());
    EXPECT_EQ(label.GetRightBuffer(w, h), pictures.before.data());

    // The gamma box: both sides in the exposure stage, only the fused
    // result in the post-processing stage.
    label.m_fnHDRGammaShown = [] { return true; };
    EXPECT_TRUE(label.GetLeftShowGamma());
    EXPECT_TRUE(label.GetRightShowGamma());
    postProcessing = true;
    EXPECT_TRUE(label.GetLeftShowGamma());
    EXPECT_FALSE(label.GetRightShowGamma());

    // Without hooks there is nothing to compare.
    CCompareLabel bare;
    EXPECT_EQ(bare.GetLeftBuffer(w, h), nullptr);
    EXPECT_EQ(w, 0);
    EXPECT_FALSE(bare.GetLeftShowGamma());
}

TEST_F(CompareLabelTest, MissingOrUnequalPicturesKeepThePictureShown)
{
    label.SetOrientation(CCompareDivider::eVERTICAL);
    label.Update(0, false, false, nullptr);
    // The key changes when a new pixmap is set, so an equal key means that the old picture was
    // left in place.
    const qint64 shown = label.pixmap().cacheKey();
    ASSERT_FALSE(label.pixmap().isNull());

    pp = &other.before; // 20 x 30 against 40 x 30
    label.Update(0, false, false, nullptr);
    EXPECT_EQ(label.pixmap().cacheKey(), shown);
    pp = nullptr; // post-processing stage without a post-processed result
    label.Update(0, false, false, nullptr);
    EXPECT_EQ(label.pixmap().cacheKey(), shown);
}

TEST_F(CompareLabelTest, LabelWithoutAreaComposesNothing)
{
    // A label squeezed to nothing in either direction: no fit, no buffer, no
    // picture.
    for (const QSize &size : {QSize(0, 120), QSize(160, 0), QSize(0, 0)}) {
        SCOPED_TRACE(size.width());
        CCompareLabel squeezed;
        Connect(squeezed);
        // resize() respects the minimum size, so that is cleared first to let the label really
        // shrink to nothing.
        squeezed.setMinimumSize(0, 0);
        squeezed.resize(size);
        squeezed.SetOrientation(CCompareDivider::eVERTICAL);
        squeezed.Update(2, false, false, nullptr);
        EXPECT_TRUE(squeezed.pixmap().isNull());
        EXPECT_FALSE(squeezed.IsCompareAvailable());
    }

    // A bar too narrow for its gradient (width - 8 below 1) or too low.
    for (const QSize &size : {QSize(5, 29), QSize(8, 29), QSize(100, 12), QSize(3, 3)}) {
        SCOPED_TRACE(size.width());
        CLuminanceLabel bar;
        // Width 8 leaves 8 - 8 = 0 columns for the gradient; 100 x 12 is wide enough but has no
        // row left after taking off 12.
        bar.resize(size);
        bar.Update(2);
        EXPECT_TRUE(bar.pixmap().isNull());
    }
}

TEST_F(CompareLabelTest, MouseWithoutPictureDoesNothing)
{
    QSignalSpy updates(&label, &CCompareLabel::SigUpdate);
    label.SetOrientation(CCompareDivider::eVERTICAL);
    // The divider has an orientation but no frame yet, so neither the press nor the move may
    // report a change.
    Send(&label, QEvent::MouseButtonPress, QPoint(30, 30), Qt::LeftButton, Qt::LeftButton);
    Send(&label, QEvent::MouseMove, QPoint(50, 30), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(updates.count(), 0);
    EXPECT_FALSE(label.IsCompareAvailable());

    label.Update(0, false, false, nullptr);
    Send(&label, QEvent::MouseMove, QPoint(50, 30));
    EXPECT_EQ(updates.count(), 1);
}

// ---------------------------------------------------------------------------

class CompareDockTest : public CompareLabelTest
{
protected:
    // Does not call the base SetUp(): the dock brings its own compare label, and that one gets the
    // hooks instead of the fixture's label.
    void SetUp() override
    {
        dock = std::make_unique<CCompareDockWidget>();
        Connect(*dock->GetCompareLabel());
    }

    static bool HasIcon(const QPushButton *button, const char *name)
    {
        // Icons are compared by their rendered pixels. The null check is needed because two empty
        // images would count as equal.
        const QImage shown = button->icon().pixmap(16, 16).toImage();
        return !shown.isNull() && shown == GUI::ThemeIcon(QLatin1String(name)).pixmap(16, 16).toImage();
    }

    // A member of the derived class is destroyed before those of the base, so the dock goes before
    // the pictures that its hooks return.
    std::unique_ptr<CCompareDockWidget> dock;
};

TEST_F(CompareDockTest, EveryIconHasAPicture)
{
    for (const char *name : {"CompareVertikal", "CompareHorizontal", "CompareDiagonal1", "CompareDiagonal2",
                             "CompareVertikalFlipped", "CompareHorizontalFlipped", "CompareDiagonal1Flipped",
                             "CompareDiagonal2Flipped", "CompareBufferFlip", "CompareLuminanceSelectOnOff",
                             "CompareLuminanceSelect1", "CompareLuminanceSelect2", "CompareLuminanceSelect3"})
        EXPECT_FALSE(GUI::ThemeIcon(QLatin1String(name)).pixmap(16, 16).isNull()) << name;
}

TEST_F(CompareDockTest, StartsResetAndHiddenRefreshComputesNothing)
{
    EXPECT_EQ(dock->size(), QSize(312, 312));
    EXPECT_EQ(dock->windowTitle(), CCompareDockWidget::tr("Compare Window"));
    EXPECT_TRUE(dock->GetOrientationButton(0)->isChecked());
    EXPECT_EQ(dock->GetCompareLabel()->GetDivider().GetOrientation(), CCompareDivider::eVERTICAL);

    // Set back to zero so that calls made while the dock was being built do not count.
    calls = 0;
    // While hidden, Refresh() returns false before it asks for a single buffer. After show() the
    // same call returns true and composes the picture.
    EXPECT_FALSE(dock->Refresh());
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(dock->GetCompareLabel()->pixmap().isNull());

    dock->show();
    EXPECT_TRUE(dock->Refresh());
    EXPECT_GT(calls, 0);
    EXPECT_FALSE(dock->GetCompareLabel()->pixmap().isNull());
    EXPECT_TRUE(dock->GetOrientationButton(2)->isEnabled());
    EXPECT_TRUE(dock->GetFlipButton()->isEnabled());
}

TEST_F(CompareDockTest, NoPicturesLeaveTheControlsDisabled)
{
    // In the post-processing stage the fused result is the left picture, so without it there is
    // nothing to compare.
    hdr = nullptr;
    dock->show();
    // The return value says that the refresh ran, not that a picture came out of it.
    EXPECT_TRUE(dock->Refresh());
    EXPECT_TRUE(dock->GetCompareLabel()->pixmap().isNull());
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(dock->GetOrientationButton(i)->isEnabled());
    EXPECT_FALSE(dock->GetFlipButton()->isEnabled());
    EXPECT_TRUE(dock->GetLuminanceButton()->isEnabled());
}

TEST_F(CompareDockTest, LuminanceModeCyclesBackToTheFirstIcon)
{
    dock->show();
    EXPECT_TRUE(HasIcon(dock->GetLuminanceModeButton(), "CompareLuminanceSelect1"));
    EXPECT_FALSE(dock->GetLuminanceModeButton()->isEnabled());
    EXPECT_FALSE(dock->GetLuminanceLabel()->isEnabled());
    // The value is 0 while the luminance display is off. Switched on, it is the index plus one, as
    // the loop below checks.
    EXPECT_EQ(dock->GetLuminanceModeValue(), 0u);

    dock->GetLuminanceButton()->click();
    EXPECT_TRUE(dock->GetLuminance());
    EXPECT_TRUE(dock->GetLuminanceModeButton()->isEnabled());
    EXPECT_TRUE(dock->GetLuminanceLabel()->isEnabled());

    // Starts at index 0, so the first click gives 1 and the third wraps round from 2 to 0.
    const struct
    {
        int index;
        const char *icon;
    } cycle[] = {{1, "CompareLuminanceSelect2"}, {2, "CompareLuminanceSelect3"}, {0, "CompareLuminanceSelect1"}};
    for (const auto &step : cycle) {
        dock->GetLuminanceModeButton()->click();
        EXPECT_EQ(dock->GetLuminanceModeIndex(), step.index);
        EXPECT_EQ(dock->GetLuminanceModeValue(), static_cast<unsigned int>(step.index + 1));
        EXPECT_TRUE(HasIcon(dock->GetLuminanceModeButton(), step.icon)) << step.icon;
    }
}

TEST_F(CompareDockTest, FlipShowsFlippedIconsAndOrientationRecentres)
{
    dock->show();
    // Needed before the clicks: the flip and orientation buttons stay disabled without a picture,
    // and click() does nothing on a disabled button.
    dock->Refresh();
    dock->GetFlipButton()->click();
    EXPECT_TRUE(dock->GetFlip());
    EXPECT_TRUE(HasIcon(dock->GetOrientationButton(0), "CompareVertikalFlipped"));
    EXPECT_TRUE(HasIcon(dock->GetOrientationButton(3), "CompareDiagonal2Flipped"));

    // The same orientation again re-centres the divider.
    const CCompareDivider &divider = dock->GetCompareLabel()->GetDivider();
    dock->GetOrientationButton(2)->click();
    EXPECT_EQ(divider.GetOrientation(), CCompareDivider::eDIAGONAL1);
    const QPoint centre = divider.GetDividerCenterPos();
    // The mouse events go through the label and its event handlers, not straight to the divider as
    // in Drag().
    QWidget *label = dock->GetCompareLabel();
    Send(label, QEvent::MouseMove, centre);
    Send(label, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    Send(label, QEvent::MouseMove, centre + QPoint(30, 30), Qt::NoButton, Qt::LeftButton);
    Send(label, QEvent::MouseButtonRelease, centre + QPoint(30, 30), Qt::LeftButton, Qt::NoButton);
    EXPECT_NE(divider.GetPosition(), 0.5f);
    // This button is already checked, so the click changes no orientation; it must still put the
    // position back to 0.5.
    dock->GetOrientationButton(2)->click();
    EXPECT_FLOAT_EQ(divider.GetPosition(), 0.5f);
}

TEST_F(CompareDockTest, ResetReturnsToTheStartState)
{
    dock->show();
    dock->Refresh();
    // Each control is moved away from its start value first, otherwise the checks after Reset()
    // would pass without it doing anything.
    dock->GetOrientationButton(3)->click();
    dock->GetFlipButton()->click();
    dock->GetLuminanceButton()->click();
    dock->GetLuminanceModeButton()->click();
    dock->OnGreyEnable(true);
    dock->GetLuminanceLabel()->SetHandlePos(0, 0.5f);

    dock->Reset();
    EXPECT_TRUE(dock->GetOrientationButton(0)->isChecked());
    EXPECT_FALSE(dock->GetOrientationButton(3)->isChecked());
    EXPECT_EQ(dock->GetCompareLabel()->GetDivider().GetOrientation(), CCompareDivider::eVERTICAL);
    EXPECT_FLOAT_EQ(dock->GetCompareLabel()->GetDivider().GetPosition(), 0.5f);
    EXPECT_FALSE(dock->GetFlipButton()->isChecked());
    EXPECT_FALSE(dock->GetLuminanceButton()->isChecked());
    EXPECT_FALSE(dock->GetFlip());
    EXPECT_FALSE(dock->GetLuminance());
    EXPECT_FALSE(dock->GetGrey());
    // The mode index was 1 after the single click above and has to go back to 0 together with its
    // icon.
    EXPECT_EQ(dock->GetLuminanceModeIndex(), 0);
    EXPECT_FLOAT_EQ(dock->GetLuminanceLabel()->GetPosRel(0).Get(), 1.0f / 22.0f);
    EXPECT_FLOAT_EQ(dock->GetLuminanceLabel()->GetPosRel(1).Get(), 21.0f / 22.0f);
    EXPECT_TRUE(HasIcon(dock->GetOrientationButton(0), "CompareVertikal"));
    EXPECT_TRUE(HasIcon(dock->GetLuminanceModeButton(), "CompareLuminanceSelect1"));
}

TEST_F(CompareDockTest, ClosingEmitsSigClosedAndFloatingSizeIsFree)
{
    dock->show();
    dock->SetDefaultSizing(false);
    // The default size stays as the lower limit and the upper limit is lifted, which is what
    // allows 800 x 600 below.
    EXPECT_EQ(dock->minimumSize(), QSize(312, 312));
    EXPECT_EQ(dock->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    dock->resize(800, 600);
    EXPECT_EQ(dock->size(), QSize(800, 600));

    QSignalSpy closed(dock.get(), &CCompareDockWidget::SigClosed);
    EXPECT_TRUE(dock->close());
    EXPECT_EQ(closed.count(), 1);
}

} // namespace
