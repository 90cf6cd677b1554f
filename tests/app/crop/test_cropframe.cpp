// The crop frame and the crop view's drawing geometry, inside a real crop
// window with handle size 3: sizes, the default selection, drags with and
// without a fixed ratio, moves at the frame's edge, the spiral's start
// direction, the centre mark and the caption layout.

#include "app/crop/croplabel.h"
#include "app/crop/cropselection.h"
#include "app/crop/orvcropwindow.h"
#include "app/frame/GUI_ComboBox.h"

#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

namespace {

Helper::SRangedRect<int> Rect(int l, int t, int r, int b)
{
    Helper::SRangedRect<int> rc;
    rc.SetRange(Helper::SRange<int>(l, r), Helper::SRange<int>(t, b));
    rc.Set(l, t, r, b);
    return rc;
}

class CropFrameTest : public ::testing::Test
{
protected:
    CropFrameTest() : m_Window(nullptr, CCropWindow::eSAVE_RESULT)
    {
        m_Window.m_iHandleSize = 3;
        m_pSel = m_Window.CropLabel()->Selection();
        m_pSel->m_bCropPossible = true;
        m_Window.Reset(); // the full preset list
        m_pCombo = m_Window.findChild<GUI::CComboBox *>(QStringLiteral("aspect_presets"));
        // The list opens on the picture's own ratio (here 1 : 1); the tests
        // start free.
        Choose(CAspectRatio::eFREE);
    }

    // Picks a preset in the window's list as the user does.
    void Choose(int preset)
    {
        const int index = m_pCombo->findData(QVariant::fromValue(static_cast<CAspectRatio::ERatios>(preset)));
        ASSERT_GE(index, 0);
        m_pCombo->setCurrentIndex(index);
    }

    void Frame(int w, int h)
    {
        m_Window.CropLabel()->Reset();
        m_pSel->SetFrame(Rect(0, 0, w, h));
        m_pSel->Update();
    }

    void Send(QEvent::Type type, QPoint p, Qt::MouseButtons held)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const QPointF pos(p);
        QMouseEvent e(type, pos, pos, pos, button, held, Qt::NoModifier);
        if (type == QEvent::MouseButtonPress)
            m_pSel->OnMousePressEvent(&e);
        else if (type == QEvent::MouseButtonRelease)
            m_pSel->OnMouseReleaseEvent(&e);
        else
            m_pSel->OnMouseMoveEvent(&e);
        m_pSel->Update();
    }

    // Hover, press, drag and release as the view forwards them.
    void Drag(QPoint from, QPoint to)
    {
        Send(QEvent::MouseMove, from, Qt::NoButton);
        Send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        Send(QEvent::MouseMove, to, Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }

    QRect Sel() const { return m_pSel->Selection(); }

    CCropWindow m_Window;
    CCropSelection *m_pSel = nullptr;
    GUI::CComboBox *m_pCombo = nullptr;
};

TEST_F(CropFrameTest, SizesFollowTheHandleSize)
{
    EXPECT_EQ(m_pSel->HandleSize(), 3);
    EXPECT_EQ(m_pSel->HandleSizeLarge(), 9);
    EXPECT_EQ(m_pSel->SizeMin(), 40);
    EXPECT_EQ(m_pSel->Handle(0).HitDistance(), 9);
    EXPECT_EQ(m_Window.CropLabel()->BorderSize(), 6);

    struct SScreen
    {
        int width, handle;
    };
    for (const SScreen s : {SScreen{1920, 4}, SScreen{1024, 3}, SScreen{1440, 3}, SScreen{2880, 6}, SScreen{0, 3}})
        EXPECT_EQ(CCropWindow::HandleSizeForScreen(s.width), s.handle) << s.width;
}

TEST_F(CropFrameTest, TheDefaultSelectionIsTheLargestCentredOneOfTheRatio)
{
    Choose(21); // 6 : 6
    Frame(1000, 500);
    EXPECT_EQ(m_pSel->Frame().Width(), 999);
    EXPECT_EQ(m_pSel->Frame().Height(), 499);
    EXPECT_EQ(Sel(), QRect(QPoint(250, 0), QPoint(749, 499)));
    EXPECT_TRUE(m_pSel->HasDefaultSelection());
    EXPECT_TRUE(m_pSel->HasSelection());
    EXPECT_FLOAT_EQ(m_pSel->m_fRatioMin, 40.0f / 500.0f);
    EXPECT_FLOAT_EQ(m_pSel->m_fRatioMax, 1000.0f / 40.0f);
    // A second frame before a reset changes nothing.
    m_pSel->SetFrame(Rect(0, 0, 300, 300));
    EXPECT_EQ(m_pSel->Frame().Width(), 999);

    // Free: the whole frame, which is no selection.
    Choose(CAspectRatio::eFREE);
    Frame(1000, 500);
    EXPECT_EQ(Sel(), QRect(QPoint(0, 0), QPoint(999, 499)));
    EXPECT_FALSE(m_pSel->HasSelection());
    const Helper::SRangedRectRel rel = m_pSel->GetRel();
    EXPECT_EQ(rel.Left(), 0.0f);
    EXPECT_EQ(rel.Right(), 1.0f);
    EXPECT_EQ(rel.Bottom(), 1.0f);

    // The picture's own ratio: only a changed default is a selection.
    Choose(CAspectRatio::eFREE_AB_FIXED);
    Frame(1000, 500);
    EXPECT_FALSE(m_pSel->HasSelection());
    // A frame of no height stays empty, so the next one is taken.
    m_Window.CropLabel()->Reset();
    m_pSel->SetFrame(Rect(0, 0, 100, 0));
    EXPECT_TRUE(m_pSel->Frame().IsEmpty());
    m_pSel->SetFrame(Rect(0, 0, 100, 100));
    EXPECT_EQ(m_pSel->Frame().Width(), 99);
}

TEST_F(CropFrameTest, FreeDragsStopAtTheMinimumAndAtTheFrame)
{
    struct SCase
    {
        const char *name;
        QPoint from, to;
        QRect expected;
    };
    const SCase cases[] = {
        {"left edge far right stops at right - 40", {0, 249}, {990, 249}, QRect(QPoint(959, 0), QPoint(999, 499))},
        {"left edge past the frame stops at its edge", {0, 249}, {-50, 249}, QRect(QPoint(0, 0), QPoint(999, 499))},
        {"top edge down", {499, 0}, {499, 100}, QRect(QPoint(0, 100), QPoint(999, 499))},
        {"bottom-right corner in", {999, 499}, {800, 300}, QRect(QPoint(0, 0), QPoint(800, 300))},
        {"right edge far left stops at left + 40", {999, 249}, {-10, 249}, QRect(QPoint(0, 0), QPoint(40, 499))},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        Frame(1000, 500);
        Drag(c.from, c.to);
        EXPECT_EQ(Sel(), c.expected);
    }
    // From a narrow selection back past the frame's left edge.
    Frame(1000, 500);
    Drag({0, 249}, {100, 249});
    Drag({100, 249}, {-50, 249});
    EXPECT_EQ(Sel().left(), 0);
}

TEST_F(CropFrameTest, AFixedRatioKeepsTheOppositeEdgeAndRecentres)
{
    Choose(21); // 1 : 1, default (250, 0) - (749, 499)
    Frame(1000, 500);
    EXPECT_FALSE(m_pSel->Handle(0).IsEnabled()); // corners are off
    EXPECT_TRUE(m_pSel->Handle(7).IsEnabled());
    // A press on a corner takes the centre handle: the selection moves and
    // keeps its size.
    Drag({250, 0}, {400, 100});
    EXPECT_EQ(Sel(), QRect(QPoint(400, 0), QPoint(899, 499)));
    Frame(1000, 500);

    Drag({749, 249}, {649, 249});
    EXPECT_EQ(Sel(), QRect(QPoint(250, 49), QPoint(651, 449)));
    // Towards the frame's edge the half height stops at the nearer edge.
    Drag({651, 249}, {999, 249});
    EXPECT_EQ(Sel(), QRect(QPoint(250, 0), QPoint(749, 498)));
}

TEST_F(CropFrameTest, MovesKeepTheSizeAndStopAtTheFrame)
{
    Frame(1000, 500);
    Drag({999, 499}, {500, 300}); // (0, 0) - (500, 300)
    Drag({250, 150}, {254, 154}); // the centre handle moves it
    EXPECT_EQ(Sel(), QRect(QPoint(4, 4), QPoint(504, 304)));
    m_pSel->OnMoveSelection(QPoint(-10, 0));
    EXPECT_EQ(Sel(), QRect(QPoint(0, 4), QPoint(500, 304)));
    m_pSel->OnMoveSelection(QPoint(2000, 2000));
    EXPECT_EQ(Sel(), QRect(QPoint(499, 199), QPoint(999, 499)));

    // The whole picture is no selection: a press inside moves nothing.
    Frame(1000, 500);
    Drag({500, 250}, {600, 300});
    EXPECT_EQ(Sel(), QRect(QPoint(0, 0), QPoint(999, 499)));
}

TEST_F(CropFrameTest, HitStatesFollowReleaseAndLeave)
{
    Frame(1000, 500);
    Send(QEvent::MouseMove, {999, 249}, Qt::NoButton);
    Send(QEvent::MouseButtonPress, {999, 249}, Qt::LeftButton);
    EXPECT_EQ(m_pSel->GetActiveHandle(), 7u);
    Send(QEvent::MouseMove, {900, 249}, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, {900, 249}, Qt::NoButton);
    EXPECT_FALSE(m_pSel->IsHandleActive());
    EXPECT_TRUE(m_pSel->Handle(7).IsHit()); // still under the pointer

    Send(QEvent::MouseMove, {900, 249}, Qt::NoButton);
    Send(QEvent::MouseButtonPress, {900, 249}, Qt::LeftButton);
    Send(QEvent::MouseMove, {800, 249}, Qt::LeftButton);
    QEvent leave(QEvent::Leave);
    m_pSel->OnLeaveEvent(&leave);
    EXPECT_FALSE(m_pSel->IsHandleActive());
    Send(QEvent::MouseMove, {700, 249}, Qt::LeftButton);
    EXPECT_EQ(Sel().right(), 800); // the drag ended, the selection stays
}

TEST_F(CropFrameTest, TheSpiralKeepsItsStartNearTheSquare)
{
    SCropData data;
    data.m_iHelperType = 2;
    data.m_fHelperRatio = CCropWindow::fGOLDEN_RATIO;
    QImage image(1100, 1100, QImage::Format_ARGB32);
    QPainter painter(&image);
    Frame(1001, 1001); // 1000 x 1000
    struct SStep
    {
        QPoint from, to;
        int start;
    };
    const SStep steps[] = {
        {{1000, 500}, {1000, 500}, 0}, // 1.00: landscape
        {{1000, 500}, {960, 500}, 0},  // 0.96 keeps it
        {{960, 500}, {940, 500}, 1},   // 0.94 turns to portrait
        {{470, 1000}, {470, 904}, 1},  // 1.04 keeps it
        {{470, 904}, {470, 887}, 0},   // 1.06 back to landscape
    };
    for (const SStep &s : steps) {
        Drag(s.from, s.to);
        m_pSel->DrawHelpSpiral(painter, data);
        EXPECT_EQ(m_pSel->SpiralStart(), s.start) << Sel().width() - 1 << " x " << Sel().height() - 1;
    }
}

TEST_F(CropFrameTest, TheCentreMarkGivesWayToHelpLinesOnSmallSelections)
{
    struct SCase
    {
        int side, helper;
        bool drawn;
    };
    for (const SCase c : {SCase{95, 1, false}, SCase{96, 1, true}, SCase{40, 0, true}}) {
        Frame(301, c.side + 1);
        SCropData data;
        data.m_iHelperType = c.helper;
        QImage image(320, 320, QImage::Format_ARGB32);
        image.fill(0);
        {
            QPainter painter(&image);
            m_pSel->DrawCenter(painter, data);
        }
        const QPoint centre = Sel().center();
        bool painted = false;
        for (int y = centre.y() - 8; y <= centre.y() + 8; ++y)
            for (int x = centre.x() - 8; x <= centre.x() + 8; ++x)
                painted |= image.pixel(x, y) != 0;
        EXPECT_EQ(painted, c.drawn) << c.side << " with help type " << c.helper;
    }
}

TEST(CropCaption, LayoutBySizePositionAndDevice)
{
    struct SCase
    {
        const char *name;
        int w, h, fontSize;
        bool bottom;
        bool drawn;
        float pt;
        int margin;
        QRect text;
        int alignment;
    };
    const SCase cases[] = {
        {"normal, bottom", 300, 100, 1, true, true, 100.0f / 30.0f, 5, QRect(0, 5, 300, 90), 0x44},
        {"small, top", 300, 100, 0, false, true, 100.0f / 40.0f, 5, QRect(0, 5, 300, 90), 0x24},
        {"large", 300, 100, 2, true, true, 5.0f, 5, QRect(0, 5, 300, 90), 0x44},
        {"15 high: margin 1", 300, 15, 1, true, true, 0.5f, 1, QRect(0, 1, 300, 13), 0x44},
        {"wider than the device", 1000, 100, 1, true, true, 100.0f / 30.0f, 5, QRect(0, 5, 640, 90), 0x44},
        {"unknown size", 300, 100, 3, true, false, 0, 0, QRect(), 0},
        {"no width", 0, 100, 1, true, false, 0, 0, QRect(), 0},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        SCropData data;
        data.m_iFontSize = c.fontSize;
        data.m_bTextBottom = c.bottom;
        const CCropLabel::SCaptionLayout layout = CCropLabel::CaptionLayout(Rect(0, 0, c.w, c.h), data, 640, 480);
        EXPECT_EQ(layout.m_bDrawn, c.drawn);
        if (!c.drawn)
            continue;
        EXPECT_FLOAT_EQ(layout.m_fPointSize, c.pt);
        EXPECT_EQ(layout.m_iMargin, c.margin);
        EXPECT_EQ(layout.m_rcText, c.text);
        EXPECT_EQ(layout.m_iAlignment, c.alignment);
    }
}

} // namespace
