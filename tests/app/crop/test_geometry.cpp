// Region shapes: the stored record and its round trip through the position
// picker, damaged records, pixel geometry at the picture's edges, hit tests,
// the size handles and their hit distances, and the pointer's state machine.

#include "tests/app/crop/geometryfixture.h"

#include <QtTest/QSignalSpy>

#include <cmath>
#include <limits>

using namespace geometrytest;

namespace {

// NaN compares unequal to everything, itself included, so it serves only as input here. An
// expected record that held one could not match.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The type is the nearest whole number where that is 1 or 2, and free otherwise: 1.4 counts as 1,
// 1.6 and 2.4 count as 2, while 2.6 would be 3 and is free. Infinity and 1e30 fit no integer type,
// and converting such a float to one is undefined in C++, so the range has to be settled on the
// float itself.
TEST(GeometryData, TypeOfAStoredRecord)
{
    struct SCase
    {
        float stored;
        unsigned int type;
    } const cases[] = {
        {1.0f, SGeometryData::ePOSITIVE}, {1.4f, SGeometryData::ePOSITIVE}, {0.5f, SGeometryData::ePOSITIVE},
        {1.6f, SGeometryData::eNEGATIVE}, {2.4f, SGeometryData::eNEGATIVE}, {2.6f, SGeometryData::eFREE},
        {0.49f, SGeometryData::eFREE},    {0.0f, SGeometryData::eFREE},     {-1.0f, SGeometryData::eFREE},
        {kNaN, SGeometryData::eFREE},     {kInf, SGeometryData::eFREE},     {1e30f, SGeometryData::eFREE},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(SGeometryData::TypeFromRecord(c.stored), c.type);
    }
}

TEST(GeometryData, RecordRoundTripAndDamagedValues)
{
    SGeometryData d;
    EXPECT_EQ(d.m_uiType, SGeometryData::eFREE);
    EXPECT_EQ(d.ToRecord(), (SGeometryData::Record{0, 0, 0, 0, 0, 0, 0, 0}));

    // The order is type, horizontal and vertical radius, sharpness, two further values, then
    // centre x and y. The picker's SetGeometry and GetGeometry take their arguments in the same
    // order.
    const SGeometryData::Record good = {2.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f};
    d.FromRecord(good);
    EXPECT_EQ(d.ToRecord(), good);

    // Out of range is clamped; not finite reads as the reset value 0, not as
    // an end of the range.
    d.FromRecord({1.0f, 1.5f, -0.5f, kNaN, kInf, -kInf, 0.25f, 2.0f});
    // The 1.5 and the 2.0 come down to 1 and the -0.5 goes up to 0. The +infinity at index 4 must
    // give 0 where a plain clamp would give 1, so the check for finite values has to win over the
    // clamp.
    EXPECT_EQ(d.ToRecord(), (SGeometryData::Record{1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.25f, 1.0f}));

    // A free slot keeps its values.
    d.FromRecord({7.0f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f});
    // Only the type is normalised, from 7 to 0. A free slot is therefore recognised by its type
    // and not by zeros in the other seven values.
    EXPECT_EQ(d.ToRecord(), (SGeometryData::Record{0.0f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f}));
}

// ---------------------------------------------------------------------------

class GeometryTest : public GeometryViewTest
{
};

TEST_F(GeometryTest, PickerRoundTripKeepsEveryShapeAndHoldsDamagedOnesToTheirRanges)
{
    OrvPositionPicker picker(OrvPositionPicker::eGeometry, QStringLiteral("g"), nullptr);
    picker.SetGeometry(1, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0);
    picker.SetGeometry(2.4f, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 5);
    picker.SetGeometry(kNaN, kNaN, kInf, -3.0f, 4.0f, kNaN, 0.5f, 0.5f, 6);  // damaged, free
    picker.SetGeometry(1, kNaN, kInf, -3.0f, 4.0f, 0.5f, kNaN, -kInf, 31);   // damaged, positive
    m_pView->SetGeometries(&picker);
    // Slots 0, 5 and 31 count. Slot 6 got NaN as its type, which reads as free, although its other
    // values still travel through the view.
    EXPECT_EQ(m_pView->GetNumGeometries(), 3u);
    EXPECT_FALSE(m_pView->IsGeometrySelected());
    EXPECT_TRUE(m_pView->Geometry(31)->IsInUse()); // shown, never dropped

    // A second, untouched picker receives the shapes, so whatever is read below must have come out
    // of the view and not from the calls that filled the first picker.
    OrvPositionPicker copy(OrvPositionPicker::eGeometry, QStringLiteral("g"), nullptr);
    m_pView->GetGeometries(&copy);
    struct SCase
    {
        unsigned int slot;
        SGeometryData::Record record;
    } const cases[] = {
        {0, {1, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f}},
        {5, {2, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f}},
        {6, {0, 0, 0, 0, 1, 0, 0.5f, 0.5f}},
        {31, {1, 0, 0, 0, 1, 0.5f, 0, 0}},
        {1, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // The type 2.4 of slot 5 comes back as exactly 2. Slots 6 and 31 show the rule for damaged
    // values: 4 is clamped to 1, -3 to 0, and NaN and both infinities become 0. Slot 1 was never
    // set and stays all zero.
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.slot);
        SGeometryData::Record got{};
        copy.GetGeometry(&got[0], &got[1], &got[2], &got[3], &got[4], &got[5], &got[6], &got[7], c.slot);
        EXPECT_EQ(got, c.record);
    }
}

TEST_F(GeometryTest, PixelGeometryIsClippedAtThePicture)
{
    const Helper::SRangedRect<int> &f = m_pView->GetImageFrame();
    // The picture covers x 5 to 405 and y 5 to 305, so a fraction f lies at 5 + 400 f across and 5
    // + 300 f down. The pixel numbers in this suite derive from that, hence ASSERT: with another
    // frame the checks that follow would mean nothing.
    ASSERT_EQ(QRect(f), QRect(QPoint(5, 5), QPoint(405, 305)));
    EXPECT_EQ(QRect(m_pView->GetFrame()), QRect(QPoint(0, 0), QPoint(410, 310)));

    CGeometry *g = Place(0, true, 0.5f, 0.5f, 0.25f, 0.25f);
    // 5 + 0.5 * 400 = 205 and 5 + 0.5 * 300 = 155. The radii scale with the width and the height
    // separately, 0.25 * 400 = 100 and 0.25 * 300 = 75, so equal fractions do not give a square
    // box.
    EXPECT_EQ(g->GetCenter(), QPoint(205, 155));
    EXPECT_EQ(g->GetRadius(), QPoint(100, 75));
    EXPECT_EQ(QRect(g->GetDimension()), QRect(QPoint(105, 80), QPoint(305, 230)));

    // Near the corner the box is clipped, the centre stays inside.
    g = Place(1, true, 0.02f, 1.0f, 0.1f, 0.2f);
    EXPECT_EQ(g->GetCenter(), QPoint(13, 305));
    // The radii are 40 and 60 px. Unclipped, the box would run from x -27 to 53 and from y 245 to
    // 365; the left edge is cut to 5 and the bottom to 305, while the stored radii are left alone.
    EXPECT_EQ(QRect(g->GetDimension()), QRect(QPoint(5, 245), QPoint(53, 305)));

    // The centre cannot leave the picture; the radius is never negative.
    g->SetPos(QPoint(-50, 900));
    EXPECT_FLOAT_EQ(g->GetData().m_fCenterX, 0.0f);
    EXPECT_FLOAT_EQ(g->GetData().m_fCenterY, 1.0f);
    // 600 px are twice the picture's height, a fraction of 2, which is held at 1.
    g->SetRadius(QPoint(-5, 600));
    EXPECT_FLOAT_EQ(g->GetData().m_fRadiusX, 0.0f);
    EXPECT_FLOAT_EQ(g->GetData().m_fRadiusY, 1.0f);
    EXPECT_EQ(g->State(), CGeometry::eIDLE);
}

TEST_F(GeometryTest, AnEmptyImageFrameLeavesTheShapeAlone)
{
    // This painter has no source for a picture, so its view has an empty image frame. Pixels
    // cannot be turned into fractions of a frame without size, which is why both setters have to
    // leave the stored values as they are.
    CGeometryPainter painter(nullptr);
    CGeometry *g = painter.View()->Geometry(0);
    g->SetDefaults(true);
    EXPECT_EQ(g->GetCenter(), QPoint(0, 0));
    EXPECT_EQ(g->GetRadius(), QPoint(0, 0));
    // Centre and radius both read as (0, 0), so a plain box test would accept this very point. The
    // empty frame has to be ruled out first.
    EXPECT_FALSE(g->IsHittingDimension(QPoint(0, 0)));
    g->SetPos(QPoint(10, 10));
    g->SetRadius(QPoint(10, 10));
    EXPECT_FLOAT_EQ(g->GetData().m_fCenterX, 0.5f);
    EXPECT_FLOAT_EQ(g->GetData().m_fRadiusX, 0.25f);
    g->Select(true);
    g->Update();
    for (unsigned int i = 0; i < CSizeControl::kHandles; ++i)
        EXPECT_FALSE(g->SizeControl().Handle(i).IsVisible());
}

TEST_F(GeometryTest, CentreHitIsThirtyPixelsInsideTheHitFrame)
{
    CGeometry *g = Place(0, true, 0.5f, 0.5f, 0.25f, 0.25f);
    // The limit of 30 is inclusive and is compared after the distance has been cut to whole
    // pixels, so a true distance just under 31 still hits.
    EXPECT_TRUE(g->IsHittingCenter(QPoint(205 + 30, 155)));
    EXPECT_TRUE(g->IsHittingCenter(QPoint(205 + 21, 155 + 21))); // sqrt(882) = 29.7 truncated
    EXPECT_FALSE(g->IsHittingCenter(QPoint(205 + 22, 155 + 22))); // 31.1
    EXPECT_FALSE(g->IsHittingCenter(QPoint(205 + 31, 155)));
    // Outside the hit frame nothing is hovered, however near.
    CGeometry *edge = Place(1, true, 0.0f, 0.0f, 0.1f, 0.1f);
    // The centre lies on the picture's corner at (5, 5). The point (0, 0) is 7 px away and still
    // on the outer frame; (-1, 5) is nearer, at 6 px, but has left that frame.
    EXPECT_TRUE(edge->IsHittingCenter(QPoint(0, 0)));
    EXPECT_FALSE(edge->IsHittingCenter(QPoint(-1, 5)));
    g->Select(true);
    // Once a shape is selected, its box takes over from its centre as the target, so a caller must
    // choose the hit test by state.
    EXPECT_FALSE(g->IsHittingCenter(QPoint(205, 155))); // not while selected
    EXPECT_TRUE(g->IsHittingDimension(QPoint(305, 230)));   // box edges included
    EXPECT_FALSE(g->IsHittingDimension(QPoint(306, 230)));
}

// Which handles show, and the hit distance of the first visible one of each
// kind, for boxes of the given half sides at the picture's middle.
TEST_F(GeometryTest, HandleVisibilityAndHitDistances)
{
    // Handles 0 to 3 are the corners clockwise from the top left, 4 to 7 the sides clockwise from
    // the left. So 0x5f is the four corners plus left and right, and 0xe6 lacks 0, 3 and 4,
    // everything on the left edge. A clipped edge is judged more strictly than a whole one: 15 px
    // from the centre, the left corners show in the 30 x 30 box but not in the clipped one.
    struct SCase
    {
        const char *what;
        float cx, cy;
        int rx, ry;             // half sides in pixels
        unsigned int visible;   // bit i: handle i of the control order
        // The values agree with half of one pixel less than the gap to the nearest neighbour, held
        // between 10 and 30. For the 30 x 30 box (30 - 1) / 2 gives 14; for 20 px the 9 is raised
        // to 10; a lone corner has no neighbour and gets 30.
        int cornerHit, sideHit; // -1: none visible
    } const cases[] = {
        {"30 x 30: corners only", 0.5f, 0.5f, 15, 15, 0x0f, 14, -1},
        {"20 x 60: corners raised to 10", 0.5f, 0.5f, 10, 30, 0x0f, 10, -1},
        {"half width 20: no top or bottom side", 0.5f, 0.5f, 20, 50, 0x5f, 19, 10},
        {"half width 43: top and bottom sides", 0.5f, 0.5f, 43, 10, 0xaf, 10, 10},
        {"all eight", 0.5f, 0.5f, 60, 50, 0xff, 24, 24},
        {"a lone corner at the picture's corner", 1.0f, 1.0f, 40, 40, 0x01, 30, -1},
        {"clipped left edge, 15 px: no left handles", 15.0f / 400.0f, 0.5f, 60, 60, 0xe6, 29, 29},
        {"clipped left edge, 22 px: left handles", 22.0f / 400.0f, 0.5f, 60, 60, 0xff, 10, 10},
        {"left edge inside, 10 px from the centre", 0.5f, 0.5f, 10, 10, 0x0f, 10, -1},
        {"9 px: nothing", 0.5f, 0.5f, 9, 9, 0x00, -1, -1},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.what);
        CGeometry *g = Place(0, true, c.cx, c.cy, float(c.rx) / 400.0f, float(c.ry) / 300.0f);
        // The pixel sizes went through a division into fractions and back. If a pixel were lost on
        // the way, the visibility limits in the table would be tested at the wrong size.
        ASSERT_EQ(g->GetRadius(), QPoint(c.rx, c.ry));
        unsigned int visible = 0;
        int corner = -1, side = -1;
        for (unsigned int i = 0; i < CSizeControl::kHandles; ++i) {
            const CSizeHandle &h = g->SizeControl().Handle(i);
            if (!h.IsVisible())
                continue;
            visible |= 1u << i;
            if (i < 4 && corner < 0)
                corner = h.GetHitDistance();
            if (i >= 4 && side < 0)
                side = h.GetHitDistance();
        }
        EXPECT_EQ(visible, c.visible);
        EXPECT_EQ(corner, c.cornerHit);
        EXPECT_EQ(side, c.sideHit);
    }
}

TEST_F(GeometryTest, SideHandlesSitOnTheCentresRowAndColumn)
{
    CGeometry *g = Place(0, true, 0.05f, 0.5f, 0.2f, 0.2f); // clipped at the left
    // The centre is at x 25 with a radius of 80, so the box is cut to x 5 to 105 and its middle is
    // 55. The top handle has to stand at 25, above the centre.
    const QPoint c = g->GetCenter();
    const Helper::SRangedRect<int> d = g->GetDimension();
    EXPECT_EQ(g->SizeControl().Handle(5).GetPos(), QPoint(c.x(), d.Top())); // top side
    EXPECT_EQ(g->SizeControl().Handle(6).GetPos(), QPoint(d.Right(), c.y()));
    // Guards the test itself: if the box were not clipped, centre and box middle would coincide
    // and the checks above could not tell them apart.
    EXPECT_NE(c.x(), (d.Left() + d.Right()) / 2);
    // Distances as the control measures them.
    EXPECT_EQ(CSizeControl::DetermineMinDistane(100, 1, 0, QPoint(10, 50), QPoint(40, 50)), 30); // row
    EXPECT_EQ(CSizeControl::DetermineMinDistane(100, 3, 9, QPoint(10, 5), QPoint(10, 45)), 40);  // column
    EXPECT_EQ(CSizeControl::DetermineMinDistane(100, 3, 12, QPoint(10, 5), QPoint(70, 45)), 100); // neither
    EXPECT_EQ(CSizeControl::DetermineMinDistane(100, 3, 3, QPoint(10, 5), QPoint(70, 45)), 40);  // both: column
}

TEST_F(GeometryTest, PressOnAHoveredCentreSelectsAndDragsInOnePress)
{
    CGeometry *g = Place(0, true, 0.5f, 0.5f, 0.25f, 0.25f);
    QSignalSpy selected(g, &CGeometry::SigSelectionChanged);
    QSignalSpy finished(g, &CGeometry::SigUpdateGeometry);
    Hover(m_pView, QPoint(210, 150));
    EXPECT_EQ(g->State(), CGeometry::eHOVERED);
    Hover(m_pView, QPoint(260, 150));
    EXPECT_EQ(g->State(), CGeometry::eIDLE);
    Hover(m_pView, QPoint(210, 150));
    Mouse(m_pView, QEvent::MouseButtonPress, QPoint(210, 150));
    EXPECT_EQ(g->State(), CGeometry::eDRAGGING);
    // The offset is pointer minus centre, (210, 150) - (205, 155). It is kept for the whole drag;
    // without it the centre would jump under the pointer at the first move.
    EXPECT_EQ(g->DragOffset(), QPoint(5, -5));
    EXPECT_EQ(selected.count(), 1);
    Mouse(m_pView, QEvent::MouseButtonRelease, QPoint(210, 150));
    EXPECT_EQ(g->State(), CGeometry::eSELECTED);
    // The release reports a finished edit even though the pointer did not move, so a listener
    // cannot take this signal as proof of a change.
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(g->GetCenter(), QPoint(205, 155));

    // Drag by (40, 20) from inside the box; the centre follows.
    Mouse(m_pView, QEvent::MouseButtonPress, QPoint(250, 200));
    EXPECT_EQ(g->State(), CGeometry::eDRAGGING);
    Mouse(m_pView, QEvent::MouseMove, QPoint(290, 220));
    // The press at (250, 200) stored the offset (45, 45), so the pointer at (290, 220) puts the
    // centre at (245, 175).
    EXPECT_EQ(g->GetCenter(), QPoint(245, 175));
    // Far beyond the picture: the centre stops at its edge, the box is clipped.
    Mouse(m_pView, QEvent::MouseMove, QPoint(900, 220));
    EXPECT_EQ(g->GetCenter().x(), 405);
    EXPECT_EQ(g->GetDimension().Right(), 405);
    Mouse(m_pView, QEvent::MouseButtonRelease, QPoint(900, 220));
    EXPECT_EQ(finished.count(), 2);

    // A press outside box and handles deselects without a signal.
    Mouse(m_pView, QEvent::MouseButtonPress, QPoint(20, 20));
    // The shape now reaches from x 305 to 405, far from (20, 20). Since no signal goes out, code
    // that depends on the selection has to ask for it.
    EXPECT_EQ(g->State(), CGeometry::eIDLE);
    EXPECT_EQ(selected.count(), 1);
    EXPECT_EQ(finished.count(), 2);
}

TEST_F(GeometryTest, HandleDragsResizeSymmetricallyAndNeverBelowElevenPixels)
{
    struct SCase
    {
        unsigned int handle;
        QPoint to;          // where the handle is dragged
        QPoint radius;      // pixel radii afterwards
    } const cases[] = {
        {2, QPoint(335, 250), QPoint(130, 95)},            // bottom-right corner: both
        {0, QPoint(105 - 10, 80 - 10), QPoint(110, 85)},   // top-left corner: both
        {6, QPoint(305 + 50, 100), QPoint(150, 75)},       // right side: width only
        {7, QPoint(400, 230 + 15), QPoint(100, 90)},       // bottom side: height only
        {0, QPoint(204, 154), QPoint(11, 11)},             // past the centre: 11 px
        {4, QPoint(300, 10), QPoint(11, 75)},              // left side beyond the centre
    };
    // Each new radius is the distance from the fixed centre (205, 155) to the pointer: handle 2
    // dragged to (335, 250) gives 130 and 95. A side handle ignores the other axis. The distance
    // is taken with its sign, so handle 4 dragged to x 300, 95 px past the centre, gives the
    // minimum 11 and does not mirror to 95.
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.handle);
        CGeometry *g = Place(0, true, 0.5f, 0.5f, 0.25f, 0.25f);
        g->Select(true);
        m_pView->Update();
        const CSizeHandle &h = g->SizeControl().Handle(c.handle);
        ASSERT_TRUE(h.IsVisible());
        // A copy, because h refers to the live handle, which moves as soon as the drag resizes the
        // box.
        const QPoint start = h.GetPos();
        Hover(m_pView, start);
        ASSERT_TRUE(h.IsMouseOver());
        Mouse(m_pView, QEvent::MouseButtonPress, start);
        ASSERT_EQ(g->State(), CGeometry::eRESIZING);
        Mouse(m_pView, QEvent::MouseMove, c.to);
        Mouse(m_pView, QEvent::MouseButtonRelease, c.to);
        EXPECT_EQ(g->State(), CGeometry::eSELECTED);
        // The centre stays where it was, so the opposite edge moves outwards or inwards by the
        // same amount as the dragged one.
        EXPECT_EQ(g->GetCenter(), QPoint(205, 155));
        EXPECT_EQ(g->GetRadius(), c.radius);
    }
}

TEST_F(GeometryTest, PressPicksTheLowerSlotAmongHoveredAndSelectedShapes)
{
    // Two centres 10 px apart, both hovered: the lower slot wins.
    CGeometry *a = Place(0, true, 0.5f, 0.5f, 0.1f, 0.1f);
    CGeometry *b = Place(1, false, 0.525f, 0.5f, 0.1f, 0.1f);
    Hover(m_pView, QPoint(210, 155));
    ASSERT_EQ(a->State(), CGeometry::eHOVERED);
    ASSERT_EQ(b->State(), CGeometry::eHOVERED);
    Mouse(m_pView, QEvent::MouseButtonPress, QPoint(210, 155));
    EXPECT_EQ(a->State(), CGeometry::eDRAGGING);
    // Only one shape may take the press. The loser also gives up its hover, although the pointer
    // is still 5 px from its centre.
    EXPECT_EQ(b->State(), CGeometry::eIDLE);
    Mouse(m_pView, QEvent::MouseButtonRelease, QPoint(210, 155));

    // The hovered centre of b lies inside a's box, a selected: b takes the
    // press whichever slot is lower.
    for (const bool selectedFirst : {true, false}) {
        SCOPED_TRACE(selectedFirst);
        CGeometry *sel = Place(selectedFirst ? 0 : 1, true, 0.5f, 0.5f, 0.3f, 0.3f);
        CGeometry *hov = Place(selectedFirst ? 1 : 0, true, 0.6f, 0.6f, 0.05f, 0.05f);
        sel->Select(true);
        m_pView->Update();
        // The point is (245, 185), inside the selected box of x 85 to 325 and y 65 to 245, but 50
        // px from that shape's centre. Both shapes could claim the press, one by its box and one
        // by its centre.
        const QPoint p = hov->GetCenter();
        Hover(m_pView, p);
        ASSERT_EQ(hov->State(), CGeometry::eHOVERED);
        Mouse(m_pView, QEvent::MouseButtonPress, p);
        EXPECT_EQ(hov->State(), CGeometry::eDRAGGING);
        EXPECT_EQ(sel->State(), CGeometry::eIDLE);
        Mouse(m_pView, QEvent::MouseButtonRelease, p);
    }
}

TEST_F(GeometryTest, ColoursOfTheOverlay)
{
    CGeometry *g = Place(0, true, 0.5f, 0.5f, 0.2f, 0.2f);
    QColor rim, fill;
    g->CenterColors(0.0f, &rim, &fill);
    EXPECT_EQ(fill, QColor(64, 64, 64));
    EXPECT_EQ(rim, QColor(0, 0, 0));
    // After 1000 the fill has gone from grey to green while the rim is back at its start, so the
    // rim runs through its colours faster than the fill.
    g->CenterColors(1000.0f, &rim, &fill);
    EXPECT_EQ(fill, QColor(128, 255, 128));
    EXPECT_EQ(rim, QColor(0, 0, 0)); // phase 0 again
    g->CenterColors(500.0f, &rim, &fill);
    EXPECT_EQ(rim, QColor(64, 64, 64)); // rim phase 0.75: halfway back
    EXPECT_EQ(g->GetLineColor(), QColor(0, 0, 0));
    g->Select(true);
    g->CenterColors(500.0f, &rim, &fill);
    // The same time of 500 gave a grey rim before the selection. State and time both decide the
    // colours.
    EXPECT_EQ(fill, QColor(128, 255, 128));
    EXPECT_EQ(rim, QColor(0, 0, 0));
    EXPECT_EQ(g->GetLineColor(), QColor(255, 255, 255));
    Place(1, false, 0.5f, 0.5f, 0.2f, 0.2f);
    EXPECT_EQ(m_pView->Geometry(1)->GetColor(), QColor(255, 128, 128));
    // Slot 2 was never placed. A free shape answers with black, so the colour alone does not tell
    // whether a slot is in use.
    EXPECT_EQ(m_pView->Geometry(2)->GetColor(), QColor(0, 0, 0));
}

} // namespace
