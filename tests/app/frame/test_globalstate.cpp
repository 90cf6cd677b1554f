/*
 * Checks how CGlobalState routes input events of the whole application to one receiver, and how
 * OrvCursor builds and drops its bitmap cursors. A routing test activates a fake receiver, sends
 * hand-made events through QApplication::sendEvent, and compares what the receiver was offered
 * with what the target still got. A receiver that answers false swallows the event and stays in
 * charge; one that answers true ends the routing and lets that event through. Router and cursors
 * are static state shared by the tests, so the fixtures reset them after each test.
 */
#include "app/frame/globalstate.h"
#include "app/frame/orvcursor.h"

#include <QtCore/QMimeData>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPixmap>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Records what reaches it after the application's filters.
class CRecordingWidget : public QWidget
{
public:
    // Mouse moves without a button reach only widgets that track the mouse.
    CRecordingWidget() { setMouseTracking(true); }

    // Tells whether the type arrived at least once; order and number are ignored.
    bool Received(QEvent::Type type) const
    {
        for (QEvent::Type t : m_Received)
            if (t == type)
                return true;
        return false;
    }

    // Qt may send the widget events of its own as well, so the tests look for a type here instead
    // of comparing the whole list.
    std::vector<QEvent::Type> m_Received;

protected:
    bool event(QEvent* pEvent) override
    {
        // Recorded before the base class handles it, so an event counts as received even if
        // QWidget does nothing with it.
        m_Received.push_back(pEvent->type());
        return QWidget::event(pEvent);
    }
};

// A receiver whose answer each test can set, and which counts how often it is activated and
// deactivated.
class CFakeReceiver : public IGlobalStateReceiver
{
public:
    void eventActivate() override { ++m_iActivations; }
    void eventDeactivate() override { ++m_iDeactivations; }
    bool eventFilter(QObject*, QEvent* pEvent) override
    {
        // Noted before the answer is computed, so the list also holds an event whose answer ends
        // or redirects the routing.
        m_Offered.push_back(pEvent->type());
        return m_Answer(pEvent);
    }

    // By default the receiver swallows what it is offered and the routing goes on.
    std::function<bool(QEvent*)> m_Answer = [](QEvent*) { return false; };
    std::vector<QEvent::Type> m_Offered;
    int m_iActivations = 0;
    int m_iDeactivations = 0;
};

// Builds a mouse event whose local and global positions are both (5, 5), which is enough for
// widgets that only record.
std::unique_ptr<QEvent> MakeMouse(QEvent::Type type, Qt::MouseButton button = Qt::LeftButton)
{
    const QPointF pos(5, 5);
    // The held buttons describe the state after the event: a release of the left button carries
    // NoButton, a press or double click carries the button itself.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    return std::make_unique<QMouseEvent>(type, pos, pos, button, held, Qt::NoModifier);
}

std::unique_ptr<QEvent> MakeKey(QEvent::Type type)
{
    return std::make_unique<QKeyEvent>(type, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
}

// A drop reaches the application as an event of the window below the mouse;
// widgets get it only through the framework's drag manager, during a real
// drag. A plain object stands in for that window.
class CRecordingObject : public QObject
{
public:
    std::vector<QEvent::Type> m_Received;

protected:
    bool event(QEvent* pEvent) override
    {
        m_Received.push_back(pEvent->type());
        return QObject::event(pEvent);
    }
};

// One row of an event table. It holds a factory instead of an event, because a test sends the same
// kind of event several times and each send should start from a fresh object.
struct SEventCase
{
    const char* pcName;
    QEvent::Type type;
    std::function<std::unique_ptr<QEvent>()> make;
};

// QDropEvent keeps only a pointer to its data, so the data has to outlive the events made from it.
QMimeData g_DropData;

// Events an active receiver must be offered. The right press repeats the type of the first row, to
// show that the choice does not depend on the button.
const SEventCase ROUTED_EVENTS[] = {
    {"mouse press", QEvent::MouseButtonPress, [] { return MakeMouse(QEvent::MouseButtonPress); }},
    {"mouse release", QEvent::MouseButtonRelease, [] { return MakeMouse(QEvent::MouseButtonRelease); }},
    {"double click", QEvent::MouseButtonDblClick, [] { return MakeMouse(QEvent::MouseButtonDblClick); }},
    {"right press", QEvent::MouseButtonPress, [] { return MakeMouse(QEvent::MouseButtonPress, Qt::RightButton); }},
    {"key press", QEvent::KeyPress, [] { return MakeKey(QEvent::KeyPress); }},
    {"key release", QEvent::KeyRelease, [] { return MakeKey(QEvent::KeyRelease); }},
    {"drop", QEvent::Drop,
     [] {
         return std::make_unique<QDropEvent>(QPointF(5, 5), Qt::CopyAction, &g_DropData, Qt::LeftButton, Qt::NoModifier);
     }},
};

// Events that must reach the widget even while a receiver is active.
const SEventCase OTHER_EVENTS[] = {
    {"mouse move", QEvent::MouseMove,
     [] { return std::make_unique<QMouseEvent>(QEvent::MouseMove, QPointF(6, 6), QPointF(6, 6), Qt::NoButton,
                                               Qt::NoButton, Qt::NoModifier); }},
    {"wheel", QEvent::Wheel,
     [] { return std::make_unique<QWheelEvent>(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton,
                                               Qt::NoModifier, Qt::NoScrollPhase, false); }},
    {"move", QEvent::Move, [] { return std::make_unique<QMoveEvent>(QPoint(3, 3), QPoint(0, 0)); }},
};

void Send(QWidget& widget, QEvent::Type type, Qt::MouseButton button = Qt::LeftButton)
{
    const std::unique_ptr<QEvent> pEvent =
        (type == QEvent::KeyPress || type == QEvent::KeyRelease) ? MakeKey(type) : MakeMouse(type, button);
    // sendEvent delivers at once, running the application's event filters first, and does not take
    // ownership; the event is freed when this function returns.
    QApplication::sendEvent(&widget, pEvent.get());
}

class GlobalStateTest : public ::testing::Test
{
protected:
    // A router left over from elsewhere would distort the counts, so the test body is skipped if
    // one exists.
    void SetUp() override { ASSERT_EQ(CGlobalState::s_pInstance, nullptr); }
    // The receivers are locals of the test body and are gone by now. DeleteInstance drops the
    // router without calling them.
    void TearDown() override { CGlobalState::DeleteInstance(); }
};

TEST_F(GlobalStateTest, ActiveReceiverConsumesInputEvents)
{
    for (const SEventCase& c : ROUTED_EVENTS) {
        SCOPED_TRACE(c.pcName);
        CFakeReceiver receiver;
        CRecordingWidget widget;
        CRecordingObject window;
        // The two classes share no pointer type that the conditional operator could find by
        // itself, hence the cast to QObject.
        QObject* pTarget = c.type == QEvent::Drop ? static_cast<QObject*>(&window) : &widget;
        CGlobalState::Activate(&receiver);
        EXPECT_EQ(receiver.m_iActivations, 1);

        // The second send shows that an answer of false leaves the routing active.
        for (int i = 0; i < 2; ++i) {
            const std::unique_ptr<QEvent> pEvent = c.make();
            QApplication::sendEvent(pTarget, pEvent.get());
        }

        // Two copies of the type, one for each send, and nothing besides them.
        EXPECT_EQ(receiver.m_Offered, std::vector<QEvent::Type>(2, c.type));
        EXPECT_FALSE(widget.Received(c.type));
        EXPECT_TRUE(window.m_Received.empty());
        EXPECT_EQ(receiver.m_iDeactivations, 0);
        // The router has to go before the control send below, and before the receiver it points to
        // leaves its scope at the end of this round.
        CGlobalState::DeleteInstance();

        // Without the router the same event arrives.
        const std::unique_ptr<QEvent> pEvent = c.make();
        // The control send proves that the target can receive this event, so that its absence
        // above was the router's doing.
        QApplication::sendEvent(pTarget, pEvent.get());
        // A drop lands in the plain object, the other events in the widget.
        EXPECT_TRUE(widget.Received(c.type) || !window.m_Received.empty());
    }
}

TEST_F(GlobalStateTest, OtherEventsAreNeverOffered)
{
    // One receiver serves all rows, so the check after the loop covers every event sent.
    CFakeReceiver receiver;
    CGlobalState::Activate(&receiver);
    for (const SEventCase& c : OTHER_EVENTS) {
        SCOPED_TRACE(c.pcName);
        CRecordingWidget widget;
        const std::unique_ptr<QEvent> pEvent = c.make();
        QApplication::sendEvent(&widget, pEvent.get());
        EXPECT_TRUE(widget.Received(c.type));
    }
    EXPECT_TRUE(receiver.m_Offered.empty());
}

TEST_F(GlobalStateTest, ReceiverThatIsDoneEndsRoutingAndLetsTheEventThrough)
{
    CFakeReceiver receiver;
    // A press gets false and is swallowed; a release gets true, which ends the routing.
    receiver.m_Answer = [](QEvent* pEvent) { return pEvent->type() == QEvent::MouseButtonRelease; };
    CRecordingWidget widget;
    CGlobalState::Activate(&receiver);

    Send(widget, QEvent::MouseButtonPress);
    EXPECT_FALSE(widget.Received(QEvent::MouseButtonPress));

    Send(widget, QEvent::MouseButtonRelease);
    EXPECT_TRUE(widget.Received(QEvent::MouseButtonRelease));
    // The filter itself told the receiver that the routing is over; no test code called
    // Deactivate.
    EXPECT_EQ(receiver.m_iDeactivations, 1);

    Send(widget, QEvent::MouseButtonPress);
    Send(widget, QEvent::KeyPress);
    // The first press was withheld, as checked above, so this entry can only come from the second
    // one.
    EXPECT_TRUE(widget.Received(QEvent::MouseButtonPress));
    EXPECT_TRUE(widget.Received(QEvent::KeyPress));
    // Four events were sent, but the last two came after the routing had ended.
    const std::vector<QEvent::Type> offered = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease};
    EXPECT_EQ(receiver.m_Offered, offered);

    // The router stays, inactive, with its receiver recorded.
    ASSERT_NE(CGlobalState::s_pInstance, nullptr);
    EXPECT_EQ(CGlobalState::s_pInstance->m_pReceiver, &receiver);
    EXPECT_EQ(receiver.m_iDeactivations, 1);
}

TEST_F(GlobalStateTest, ConsumedClickDoesNotPressTheButton)
{
    QPushButton button(QStringLiteral("OK"));
    button.resize(60, 30);
    button.show();
    int iClicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&iClicks] { ++iClicks; });

    const auto click = [&button] {
        // The point lies inside the 60 by 30 button. A release outside it would not count as a
        // click.
        const QPointF pos(10, 10);
        QMouseEvent press(QEvent::MouseButtonPress, pos, button.mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, pos, button.mapToGlobal(pos), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(&button, &press);
        QApplication::sendEvent(&button, &release);
    };

    // A first click without a router shows that the hand-made pair of events really triggers the
    // button.
    click();
    ASSERT_EQ(iClicks, 1);

    CFakeReceiver receiver;
    CGlobalState::Activate(&receiver);
    click();
    // Still 1: both halves of the click went to the receiver.
    EXPECT_EQ(iClicks, 1);
    const std::vector<QEvent::Type> offered = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease};
    EXPECT_EQ(receiver.m_Offered, offered);

    // The same button works again as soon as the routing ends, with no press left hanging from the
    // swallowed click.
    CGlobalState::Deactivate();
    click();
    EXPECT_EQ(iClicks, 2);
}

TEST_F(GlobalStateTest, SecondReceiverReplacesTheFirstSilently)
{
    CFakeReceiver first;
    CFakeReceiver second;
    CRecordingWidget widget;
    CGlobalState::Activate(&first);
    CGlobalState::Activate(&second);

    // Being replaced is not a deactivation: the first receiver gets no call, and anything it must
    // undo cannot rely on eventDeactivate here.
    EXPECT_EQ(first.m_iDeactivations, 0);
    EXPECT_EQ(second.m_iActivations, 1);
    Send(widget, QEvent::KeyPress);
    EXPECT_TRUE(first.m_Offered.empty());
    EXPECT_EQ(second.m_Offered, std::vector<QEvent::Type>{QEvent::KeyPress});
    EXPECT_EQ(CGlobalState::s_pInstance->m_pReceiver, &second);
}

TEST_F(GlobalStateTest, ReceiverMayStartANewRoutingFromItsFilter)
{
    CFakeReceiver first;
    CFakeReceiver second;
    // Runs while the router is still inside its filter, so the receiver changes in the middle of
    // handling one event.
    first.m_Answer = [&second](QEvent*) {
        CGlobalState::Activate(&second);
        return false;
    };
    CRecordingWidget widget;
    CGlobalState::Activate(&first);

    Send(widget, QEvent::MouseButtonPress);
    // The press was offered to the first receiver, whose false still swallows it. The release then
    // goes to the second, so each receiver sees exactly one event.
    EXPECT_FALSE(widget.Received(QEvent::MouseButtonPress));
    Send(widget, QEvent::MouseButtonRelease);
    EXPECT_EQ(first.m_Offered.size(), 1u);
    EXPECT_EQ(second.m_Offered, std::vector<QEvent::Type>{QEvent::MouseButtonRelease});
    // The hand-over counts as a replacement, so the first receiver is not told.
    EXPECT_EQ(first.m_iDeactivations, 0);
}

TEST_F(GlobalStateTest, DeactivateTellsTheReceiverOnce)
{
    CFakeReceiver receiver;
    CRecordingWidget widget;
    CGlobalState::Activate(&receiver);

    CGlobalState::Deactivate();
    // The second call finds no active routing and must not report again.
    CGlobalState::Deactivate();
    EXPECT_EQ(receiver.m_iDeactivations, 1);
    // Deactivate keeps the router object; DeleteInstance is what removes it.
    EXPECT_NE(CGlobalState::s_pInstance, nullptr);

    Send(widget, QEvent::MouseButtonDblClick);
    EXPECT_TRUE(widget.Received(QEvent::MouseButtonDblClick));
    EXPECT_TRUE(receiver.m_Offered.empty());
}

TEST_F(GlobalStateTest, DeleteInstanceEndsRoutingWithoutTellingTheReceiver)
{
    // With no router present, both DeleteInstance and Deactivate must simply do nothing.
    CGlobalState::DeleteInstance();
    EXPECT_EQ(CGlobalState::s_pInstance, nullptr);
    CGlobalState::Deactivate();

    CFakeReceiver receiver;
    CRecordingWidget widget;
    CGlobalState::Activate(&receiver);
    CGlobalState::DeleteInstance();
    EXPECT_EQ(CGlobalState::s_pInstance, nullptr);
    // Unlike Deactivate, deleting the router skips the receiver's eventDeactivate.
    EXPECT_EQ(receiver.m_iDeactivations, 0);

    Send(widget, QEvent::KeyRelease);
    EXPECT_TRUE(widget.Received(QEvent::KeyRelease));
    EXPECT_TRUE(receiver.m_Offered.empty());
}

// ---------------------------------------------------------------------------

class CursorTest : public ::testing::Test
{
protected:
    // The cursors are static, and the first cursor test expects them in their default shape before
    // it calls Init.
    void TearDown() override { OrvCursor::Release(); }
};

TEST_F(CursorTest, InitBuildsEveryCursorFromItsPicture)
{
    // The rows hold pointers, so the same table shows the default cursors before Init and the
    // built ones after it.
    struct SCase
    {
        const char* pcName;
        const QCursor* pCursor;
        QPoint hotSpot;
    };
    const SCase cases[] = {
        {"Arrow", &OrvCursor::Arrow, {0, 0}},
        {"Pipette", &OrvCursor::Pipette, {0, 31}},
        {"ClosedHand", &OrvCursor::ClosedHand, {8, 8}},
        {"OpenHand", &OrvCursor::OpenHand, {8, 8}},
        {"Cross", &OrvCursor::Cross, {16, 16}},
        {"Paint", &OrvCursor::Paint, {0, 0}},
        {"PaintStamp", &OrvCursor::PaintStamp, {0, 0}},
        {"Smooth", &OrvCursor::Smooth, {0, 0}},
        {"SmoothStamp", &OrvCursor::SmoothStamp, {0, 0}},
        {"DeGhost", &OrvCursor::DeGhost, {0, 0}},
        {"Clear", &OrvCursor::Clear, {0, 0}},
        {"ClearStamp", &OrvCursor::ClearStamp, {0, 0}},
        {"DragDirection", &OrvCursor::DragDirection, {8, 8}},
        {"Fill", &OrvCursor::Fill, {10, 21}},
    };

    // Until Init runs, each entry is a plain arrow cursor without a picture of its own.
    for (const SCase& c : cases)
        EXPECT_EQ(c.pCursor->shape(), Qt::ArrowCursor) << c.pcName;

    OrvCursor::Init();

    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pcName);
        EXPECT_EQ(c.pCursor->shape(), Qt::BitmapCursor);
        const QPixmap pixmap = c.pCursor->pixmap();
        // The size and pixel checks below need a picture, so a missing one stops the test here.
        ASSERT_FALSE(pixmap.isNull());
        // Coordinates therefore run from 0 to 31: the pipette's hot spot (0, 31) is the bottom
        // left pixel.
        EXPECT_EQ(pixmap.size(), QSize(32, 32));
        EXPECT_TRUE(pixmap.hasAlphaChannel());
        EXPECT_EQ(c.pCursor->hotSpot(), c.hotSpot);
        // The hot spot lies on the drawing, not on a transparent pixel.
        EXPECT_GT(qAlpha(pixmap.toImage().pixel(c.hotSpot)), 0);
    }
}

TEST_F(CursorTest, ReleasePutsTheDefaultCursorBack)
{
    OrvCursor::Init();
    // Makes sure there is a picture to release, as the checks below would also hold for a cursor
    // that was never built.
    ASSERT_EQ(OrvCursor::Fill.shape(), Qt::BitmapCursor);
    OrvCursor::Release();
    EXPECT_EQ(OrvCursor::Fill.shape(), Qt::ArrowCursor);
    // QCursor gives a null pixmap for any shape other than a bitmap cursor.
    EXPECT_TRUE(OrvCursor::Fill.pixmap().isNull());
}

} // namespace
