// The application object, driven through the program's own application
// object (see test_orvapplication_main.cpp): the input filter while the
// engine animates, file-open events, the crash guard with its recovery save
// and crash box (both through seams), and the operating-system texts.

#include "app/frame/orvapplication.h"

#include "engine/core/MP_calc_settings.h"
#include "tests/support/gui_input.h"

#include <QtCore/QDir>
#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QExposeEvent>
#include <QtGui/QFileOpenEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPaintEvent>
#include <QtGui/QResizeEvent>
#include <QtGui/QShortcutEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

// Gives null when the running application object is of another type, which SetUp() turns into a
// failure before a test uses it.
OrvApplication* App()
{
    return qobject_cast<OrvApplication*>(QCoreApplication::instance());
}

// Engine modes the filter and the crash guard read.
struct SEngineModes
{
    // Any value other than 0 blocks input, negative ones included.
    int iBlockUser = 0;
    // Just the value 1 blocks input; with 2 a click still arrives.
    int iAnim = 0;
    // Values above 0 block input; -1 counts as idle.
    int iPreviewGeneration = 0;
};

// The modes are global to the engine, so all three are written each time and nothing is left over
// from the row before.
void SetEngineModes(const SEngineModes& modes)
{
    MP_UI_SetBlockUserMode(modes.iBlockUser);
    MP_UI_SetAnimMode(modes.iAnim);
    MP_UI_SetShowPreviewGenerationMode(modes.iPreviewGeneration);
}

// Every test starts and ends with the engine idle, no main window and the
// crash box's default presenter.
class OrvApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, which uses App() without checking it again.
        ASSERT_NE(App(), nullptr);
        SetEngineModes({});
        // The filter raises this flag when it swallows Escape, so a test that reads it has to
        // begin with 0.
        MP_UI_SetKeyPressedMode(0);
        OrvApplication::ClearMainWindowHooks();
    }
    void TearDown() override
    {
        // Runs after a failed assertion as well, so a test that stopped halfway does not leave the
        // input blocked for the next one.
        SetEngineModes({});
        MP_UI_SetKeyPressedMode(0);
        OrvApplication::ClearMainWindowHooks();
        // RunCrash() installs a presenter that refers to its own local variables, so it must not
        // stay in place once the test is over.
        OrvApplication::SetErrorBoxPresenter(nullptr);
    }
};

// Records the type of every event that gets past the application's filters.
class CRecordingObject : public QObject
{
public:
    bool event(QEvent* pEvent) override
    {
        // Recorded before the base class handles the event, so an event whose handling fails or
        // does nothing still counts as arrived.
        m_Received.push_back(pEvent->type());
        return QObject::event(pEvent);
    }
    bool Received(QEvent::Type type) const
    {
        for (QEvent::Type t : m_Received)
            if (t == type)
                return true;
        return false;
    }

    std::vector<QEvent::Type> m_Received;
};

using EventFactory = std::function<std::unique_ptr<QEvent>()>;

std::unique_ptr<QEvent> MakeMouse(QEvent::Type type)
{
    const QPointF pos(4, 4);
    // A move is not caused by a button, so Qt expects NoButton for it; press, release and double
    // click name the left one.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    // The held buttons describe the state after the event: a release has none left, a press and a
    // double click have the left one.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    return std::make_unique<QMouseEvent>(type, pos, pos, pos, button, held, Qt::NoModifier);
}

std::unique_ptr<QEvent> MakeKey(QEvent::Type type, int iKey)
{
    // Keys other than Escape get the text "a" whatever their code is, so these events differ by
    // key code and not by text.
    const QString strText = iKey == Qt::Key_Escape ? QStringLiteral("\x1b") : QStringLiteral("a");
    return std::make_unique<QKeyEvent>(type, iKey, Qt::NoModifier, strText);
}

// Drag events keep a pointer to their data, which must outlive them.
QMimeData* DragData()
{
    static QMimeData data;
    return &data;
}

// Holds a factory and not an event, because an event carries state such as its accepted flag and
// each delivery should start with a new one.
struct SEventRow
{
    const char* pcName;
    QEvent::Type type;
    EventFactory make;
};

// The order is part of the contract: one test takes the first row as the mouse press, and another
// pairs the rows with its expectations by position.
std::vector<SEventRow> EventRows()
{
    // Captured by value in the factories below, since they are called after this function has
    // returned.
    const QPoint pos(4, 4);
    return {
        {"MousePress", QEvent::MouseButtonPress, [] { return MakeMouse(QEvent::MouseButtonPress); }},
        {"MouseRelease", QEvent::MouseButtonRelease, [] { return MakeMouse(QEvent::MouseButtonRelease); }},
        {"MouseDoubleClick", QEvent::MouseButtonDblClick, [] { return MakeMouse(QEvent::MouseButtonDblClick); }},
        {"MouseMove", QEvent::MouseMove, [] { return MakeMouse(QEvent::MouseMove); }},
        {"Wheel", QEvent::Wheel,
         [pos] {
             // 120 is the angle of one notch of an ordinary mouse wheel.
             return std::make_unique<QWheelEvent>(QPointF(pos), QPointF(pos), QPoint(), QPoint(0, 120), Qt::NoButton,
                                                  Qt::NoModifier, Qt::NoScrollPhase, false);
         }},
        {"KeyPressEscape", QEvent::KeyPress, [] { return MakeKey(QEvent::KeyPress, Qt::Key_Escape); }},
        {"KeyPressOther", QEvent::KeyPress, [] { return MakeKey(QEvent::KeyPress, Qt::Key_A); }},
        {"KeyRelease", QEvent::KeyRelease, [] { return MakeKey(QEvent::KeyRelease, Qt::Key_A); }},
        {"ShortcutOverrideEscape", QEvent::ShortcutOverride,
         [] { return MakeKey(QEvent::ShortcutOverride, Qt::Key_Escape); }},
        {"ShortcutOverrideOther", QEvent::ShortcutOverride,
         [] { return MakeKey(QEvent::ShortcutOverride, Qt::Key_S); }},
        {"Shortcut", QEvent::Shortcut,
         [] { return std::make_unique<QShortcutEvent>(QKeySequence(QStringLiteral("Ctrl+S")), 1); }},
        {"ContextMenu", QEvent::ContextMenu,
         [pos] { return std::make_unique<QContextMenuEvent>(QContextMenuEvent::Mouse, pos); }},
        {"DragEnter", QEvent::DragEnter,
         [pos] {
             return std::make_unique<QDragEnterEvent>(pos, Qt::CopyAction, DragData(), Qt::LeftButton, Qt::NoModifier);
         }},
        {"DragMove", QEvent::DragMove,
         [pos] {
             return std::make_unique<QDragMoveEvent>(pos, Qt::CopyAction, DragData(), Qt::LeftButton, Qt::NoModifier);
         }},
        {"DragLeave", QEvent::DragLeave, [] { return std::make_unique<QDragLeaveEvent>(); }},
        {"Drop", QEvent::Drop,
         [pos] {
             return std::make_unique<QDropEvent>(QPointF(pos), Qt::CopyAction, DragData(), Qt::LeftButton,
                                                 Qt::NoModifier);
         }},
        {"Timer", QEvent::Timer, [] { return std::make_unique<QTimerEvent>(1); }},
        {"Paint", QEvent::Paint, [] { return std::make_unique<QPaintEvent>(QRect(0, 0, 8, 8)); }},
        {"Move", QEvent::Move, [] { return std::make_unique<QMoveEvent>(QPoint(1, 1), QPoint(0, 0)); }},
        {"Resize", QEvent::Resize, [] { return std::make_unique<QResizeEvent>(QSize(9, 9), QSize(8, 8)); }},
        {"Close", QEvent::Close, [] { return std::make_unique<QCloseEvent>(); }},
        {"Expose", QEvent::Expose, [] { return std::make_unique<QExposeEvent>(QRegion(0, 0, 8, 8)); }},
        {"Show", QEvent::Show, [] { return std::make_unique<QEvent>(QEvent::Show); }},
        {"Hide", QEvent::Hide, [] { return std::make_unique<QEvent>(QEvent::Hide); }},
        {"Leave", QEvent::Leave, [] { return std::make_unique<QEvent>(QEvent::Leave); }},
        {"UpdateRequest", QEvent::UpdateRequest, [] { return std::make_unique<QEvent>(QEvent::UpdateRequest); }},
        {"LayoutRequest", QEvent::LayoutRequest, [] { return std::make_unique<QEvent>(QEvent::LayoutRequest); }},
        {"User", QEvent::User, [] { return std::make_unique<QEvent>(QEvent::User); }},
    };
}

// Sends the event of the row to a fresh receiver; true when it arrived.
bool Delivered(const SEventRow& row)
{
    // A plain QObject takes events of every type, so widget behaviour cannot decide what arrives,
    // and a new one for each call starts with an empty record.
    CRecordingObject receiver;
    std::unique_ptr<QEvent> event = row.make();
    QCoreApplication::sendEvent(&receiver, event.get());
    // The record decides and not the return value of sendEvent(), which can be true for an event
    // that a filter has swallowed.
    return receiver.Received(row.type);
}

// Processes pending events until done() holds; gives up after a fixed number
// of rounds, so a lost event fails the test instead of hanging it.
bool ProcessUntil(const std::function<bool()>& done)
{
    // The condition is tested before each round, so nothing is processed when it already holds.
    for (int i = 0; i < 1000 && !done(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return done();
}

// ---------------------------------------------------------------------------
// Input filter

TEST_F(OrvApplicationTest, InputFilterIsActiveForTheEngineModesThatBlockInput)
{
    struct SRow
    {
        const char* pcName;
        SEngineModes modes;
        bool bClickSwallowed;
    };
    const SRow rows[] = {
        {"Idle", {0, 0, 0}, false},
        {"SliderAnimation", {0, 1, 0}, true},
        {"AnimationModeOtherThanOne", {0, 2, 0}, false},
        {"PreviewTileRun", {0, 0, 1}, true},
        {"PreviewTileRunTwo", {0, 0, 2}, true},
        {"NegativePreviewMode", {0, 0, -1}, false},
        {"UserBlocked", {1, 0, 0}, true},
        {"UserBlockedNegative", {-1, 0, 0}, true},
        {"AllAtOnce", {1, 1, 1}, true},
    };
    // One mouse press stands for all input here; which events are swallowed is tested row by row
    // in the next test.
    const SEventRow press = EventRows().front();
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.pcName);
        SetEngineModes(row.modes);
        // The modes are the only thing that changes between the rows, so the result shows what
        // each combination does.
        EXPECT_EQ(Delivered(press), !row.bClickSwallowed);
    }
}

// Escape as a key press is swallowed and raises the key flag. Its shortcut override is swallowed
// too but leaves the flag alone. Other key presses go through, while key releases, mouse, wheel,
// drag, shortcut and context menu events are held back. Events for timers, painting, layout and
// windows must pass.
TEST_F(OrvApplicationTest, InputFilterDuringAnimationSwallowsInputOnly)
{
    struct SExpectation
    {
        const char* pcName;
        bool bDelivered;
        int iKeyFlag;
    };
    // Keyed by the rows of EventRows().
    const SExpectation expected[] = {
        {"MousePress", false, 0},   {"MouseRelease", false, 0},  {"MouseDoubleClick", false, 0},
        {"MouseMove", false, 0},    {"Wheel", false, 0},         {"KeyPressEscape", false, 1},
        {"KeyPressOther", true, 0}, {"KeyRelease", false, 0},    {"ShortcutOverrideEscape", false, 0},
        {"ShortcutOverrideOther", false, 0}, {"Shortcut", false, 0}, {"ContextMenu", false, 0},
        {"DragEnter", false, 0},    {"DragMove", false, 0},      {"DragLeave", false, 0},
        {"Drop", false, 0},         {"Timer", true, 0},          {"Paint", true, 0},
        {"Move", true, 0},          {"Resize", true, 0},         {"Close", true, 0},
        {"Expose", true, 0},        {"Show", true, 0},           {"Hide", true, 0},
        {"Leave", true, 0},         {"UpdateRequest", true, 0},  {"LayoutRequest", true, 0},
        {"User", true, 0},
    };
    const std::vector<SEventRow> rows = EventRows();
    // Both tables are read with the same index, so a row added to EventRows() without an
    // expectation stops the test here.
    ASSERT_EQ(rows.size(), std::size(expected));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].pcName);
        // Comparing the names catches rows that were reordered in just one of the tables.
        ASSERT_STREQ(rows[i].pcName, expected[i].pcName);
        SetEngineModes({0, 1, 0});
        // The row for Escape leaves the flag at 1, so it is cleared before each row.
        MP_UI_SetKeyPressedMode(0);
        EXPECT_EQ(Delivered(rows[i]), expected[i].bDelivered);
        EXPECT_EQ(MP_UI_GetKeyPressedMode(), expected[i].iKeyFlag);
    }
}

TEST_F(OrvApplicationTest, InputFilterChangesNothingWhileTheEngineIsIdle)
{
    for (const SEventRow& row : EventRows()) {
        SCOPED_TRACE(row.pcName);
        MP_UI_SetKeyPressedMode(0);
        // The same events as in the test before, now with idle modes from SetUp(): even Escape
        // arrives and leaves the flag at 0.
        EXPECT_TRUE(Delivered(row));
        EXPECT_EQ(MP_UI_GetKeyPressedMode(), 0);
    }
}

TEST_F(OrvApplicationTest, ClickOnAButtonIsSwallowedOnlyDuringAnimation)
{
    struct SRow
    {
        const char* pcName;
        SEngineModes modes;
        int iClicks;
    };
    const SRow rows[] = {
        {"Idle", {0, 0, 0}, 1},
        {"SliderAnimation", {0, 1, 0}, 0},
        {"PreviewTileRun", {0, 0, 1}, 0},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.pcName);
        QPushButton button(QStringLiteral("OK"));
        button.resize(80, 24);
        button.show();
        int iClicks = 0;
        QObject::connect(&button, &QPushButton::clicked, [&iClicks] { ++iClicks; });
        // Set after the button is shown, so that showing it runs with an idle engine and the modes
        // affect the click alone.
        SetEngineModes(row.modes);
        TestInput::SendMouse(&button, QEvent::MouseButtonPress, QPoint(10, 10));
        // A button reports a click after both press and release on it, so swallowing either of
        // them would be enough to prevent it.
        TestInput::SendMouse(&button, QEvent::MouseButtonRelease, QPoint(10, 10));
        SetEngineModes({});
        EXPECT_EQ(iClicks, row.iClicks);
    }
}

TEST_F(OrvApplicationTest, TimersPostedEventsAndQueuedCallsArriveDuringAnimation)
{
    SetEngineModes({0, 1, 0});

    CRecordingObject receiver;
    bool bTimerFired = false;
    QTimer timer;
    timer.setSingleShot(true);
    // An interval of 0 fires as soon as events are processed, so the test needs no waiting time.
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&bTimerFired] { bTimerFired = true; });
    timer.start();

    bool bQueuedCallArrived = false;
    // Qt delivers a queued call as an event to its context object, here the recorder, which is why
    // the type MetaCall can be checked at the end.
    QMetaObject::invokeMethod(&receiver, [&bQueuedCallArrived] { bQueuedCallArrived = true; }, Qt::QueuedConnection);
    // postEvent() takes ownership of the event, so it has to come from the heap and is not deleted
    // here.
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));

    // The three arrivals are awaited one after the other, and each wait returns at once when an
    // earlier round has already delivered its event.
    EXPECT_TRUE(ProcessUntil([&] { return bTimerFired; }));
    EXPECT_TRUE(ProcessUntil([&] { return bQueuedCallArrived; }));
    EXPECT_TRUE(ProcessUntil([&] { return receiver.Received(QEvent::User); }));
    // The queued call travels as a meta-call event, which the filter passes.
    EXPECT_TRUE(receiver.Received(QEvent::MetaCall));
}

TEST_F(OrvApplicationTest, EscapeDuringAnimationDoesNotReachTheFocusedWidget)
{
    struct SRow
    {
        const char* pcName;
        SEngineModes modes;
        int iKey;
        bool bDelivered;
        int iKeyFlag;
    };
    const SRow rows[] = {
        {"EscapeDuringAnimation", {0, 1, 0}, Qt::Key_Escape, false, 1},
        {"EscapeDuringTileRun", {0, 0, 1}, Qt::Key_Escape, false, 1},
        {"EscapeWhileIdle", {0, 0, 0}, Qt::Key_Escape, true, 0},
        {"OtherKeyDuringAnimation", {0, 1, 0}, Qt::Key_Space, true, 0},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.pcName);
        QWidget window;
        QPushButton* pButton = new QPushButton(QStringLiteral("Button"), &window);
        pButton->setFocusPolicy(Qt::StrongFocus);
        // The window has to be active before a child can hold the focus, so the order of these two
        // steps matters.
        ASSERT_TRUE(TestInput::ShowActive(&window));
        ASSERT_TRUE(TestInput::GiveFocus(pButton));
        int iKeyPresses = 0;
        // Counts the key presses that reach the button. An event filter on an object runs after
        // the application has had its turn, so a press swallowed there is not counted.
        struct CKeyCounter : QObject
        {
            int* piCount;
            int iKey;
            bool eventFilter(QObject*, QEvent* pEvent) override
            {
                if (pEvent->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(pEvent)->key() == iKey)
                    ++*piCount;
                // Returning false lets the event go on to the button, so counting does not change
                // what happens to it.
                return false;
            }
        } counter;
        counter.piCount = &iKeyPresses;
        counter.iKey = row.iKey;
        pButton->installEventFilter(&counter);

        MP_UI_SetKeyPressedMode(0);
        SetEngineModes(row.modes);
        // Sent directly to the button that holds the focus, so delivery does not depend on the
        // platform's key handling.
        QKeyEvent press(QEvent::KeyPress, row.iKey, Qt::NoModifier);
        QCoreApplication::sendEvent(pButton, &press);
        // Back to idle before the window is destroyed and before any check can fail.
        SetEngineModes({});
        // The test asks whether the key arrived and not how often, so a repeated delivery would
        // not make it fail.
        EXPECT_EQ(iKeyPresses > 0, row.bDelivered);
        EXPECT_EQ(MP_UI_GetKeyPressedMode(), row.iKeyFlag);
    }
}

// ---------------------------------------------------------------------------
// File-open events

TEST_F(OrvApplicationTest, FileOpenEventsBeforeTheMainWindowKeepTheLastFile)
{
    struct SRow
    {
        const char* pcName;
        std::vector<QString> files;
        QString strKept;
    };
    const SRow rows[] = {
        {"OneFile", {QStringLiteral("/pictures/a.tif")}, QStringLiteral("/pictures/a.tif")},
        {"SecondReplacesFirst", {QStringLiteral("/pictures/a.tif"), QStringLiteral("/pictures/b.jpg")},
         QStringLiteral("/pictures/b.jpg")},
        {"Project", {QStringLiteral("/work/Reise.acutixProject")}, QStringLiteral("/work/Reise.acutixProject")},
    };
    // SetUp() has cleared the main window hooks, so the application has nobody to pass a file to
    // and keeps it. The rows share one application object, and each new file replaces the one kept
    // by the row before.
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.pcName);
        for (const QString& strFile : row.files) {
            QFileOpenEvent event(strFile);
            // The result true says that the application took the event as handled.
            EXPECT_TRUE(QCoreApplication::sendEvent(App(), &event));
        }
        EXPECT_EQ(App()->openFile(), row.strKept);
    }
}

TEST_F(OrvApplicationTest, FileOpenEventsAfterStartUpGoStraightToTheMainWindow)
{
    // Sent while no hooks are set, so this file is kept; the end of the test checks that later
    // files do not replace it.
    QFileOpenEvent early(QStringLiteral("/pictures/early.tif"));
    QCoreApplication::sendEvent(App(), &early);

    std::vector<std::pair<QString, bool>> received;
    OrvApplication::MainWindowHooks hooks;
    hooks.interpretReceivedMessage = [&received](const QString& strText, bool bFromStartup) {
        received.emplace_back(strText, bFromStartup);
    };
    // From this call on the application passes files on instead of keeping them.
    OrvApplication::SetMainWindowHooks(hooks);
    ASSERT_TRUE(OrvApplication::HasMainWindowHooks());

    const QString files[] = {QStringLiteral("/pictures/late.tif"), QStringLiteral("/work/Reise.acutixProject")};
    for (const QString& strFile : files) {
        // Posted, as the window system delivers it.
        QCoreApplication::postEvent(App(), new QFileOpenEvent(strFile));
    }
    // Posted events arrive with the event loop, so the test waits until both files are there.
    EXPECT_TRUE(ProcessUntil([&] { return received.size() == std::size(files); }));

    ASSERT_EQ(received.size(), std::size(files));
    // The files must arrive in the order they were posted, each with false for the start-up flag
    // because the window already exists.
    for (size_t i = 0; i < received.size(); ++i) {
        EXPECT_EQ(received[i].first, files[i]);
        EXPECT_FALSE(received[i].second);
    }
    // The file kept before start-up is left as it was.
    EXPECT_EQ(App()->openFile(), QStringLiteral("/pictures/early.tif"));
}

// ---------------------------------------------------------------------------
// Crash guard

// Throws from its event handler what the test asks for.
class CThrowingObject : public QObject
{
public:
    // Has to be set before an event arrives, as calling an empty std::function throws
    // std::bad_function_call and would hide the intended error.
    std::function<void()> m_Throw;

protected:
    // QObject::event() calls this for types from QEvent::User upwards, so other events pass
    // through without a throw.
    void customEvent(QEvent*) override { m_Throw(); }
};

// Lies in the range Qt leaves to programs, so it reaches customEvent().
constexpr QEvent::Type kThrowEvent = QEvent::Type(QEvent::User + 17);

// What the recovery save does in a run. NoMainWindow sets no hooks at all, Refuses returns false,
// and ThrowsFromAnEvent returns true after a nested event has thrown. ThrowsWithWork differs from
// Throws in that the hooks also report unsaved work.
enum class ESave { NoMainWindow, Saves, Refuses, Throws, ThrowsFromAnEvent, ThrowsWithWork };
// Covers the three kinds the guard has to catch: lack of memory, another standard exception, and a
// thrown value that is not derived from std::exception.
enum class EThrow { BadAlloc, RuntimeError, Integer };

struct SCrashOutcome
{
    // -1 differs from both results a run can have here, 0 after a handled crash and 99 from the
    // queued call.
    int iExitCode = -1;
    std::vector<QString> boxTexts;
    std::vector<QString> savePaths;
    // Whether the application still held its memory reserve during the save.
    std::vector<bool> reserveHeld;
};

// Posts an event whose handler throws and runs the event loop until it ends.
// A queued call behind the event ends the loop with 99 when no crash box was
// shown, so a guard that does nothing fails instead of hanging.
SCrashOutcome RunCrash(EThrow kind, ESave save, const std::function<void()>& boxSideEffect = {})
{
    SCrashOutcome outcome;
    CThrowingObject thrower;
    // The name appears in the text of the box after a lack of memory, so it has to match the one
    // in ExpectedBoxText().
    thrower.setObjectName(QStringLiteral("Thrower"));
    thrower.m_Throw = [kind] {
        switch (kind) {
        case EThrow::BadAlloc:
            throw std::bad_alloc();
        case EThrow::RuntimeError:
            throw std::runtime_error("broken");
        case EThrow::Integer:
            throw 7;
        }
    };

    // Takes the place of the box, so no dialog waits for a user. It holds references to variables
    // of this call and is meant for the time this function runs.
    OrvApplication::SetErrorBoxPresenter([&outcome, &boxSideEffect](const QString& strText) {
        // Recorded before the side effect, so if that throws or sends events, this box is already
        // counted.
        outcome.boxTexts.push_back(strText);
        if (boxSideEffect)
            boxSideEffect();
    });

    // Without hooks the guard works as it would before the main window exists, with nothing to
    // call for a save.
    if (save != ESave::NoMainWindow) {
        OrvApplication::MainWindowHooks hooks;
        hooks.saveProjectFromFilePath = [&outcome, &thrower, save](const QString& strPath) {
            // Recorded before the switch, so a save that refuses or throws still counts as a call.
            outcome.savePaths.push_back(strPath);
            // Read at the moment of the save, because the reserve has to be given up before it for
            // the save to have that memory.
            outcome.reserveHeld.push_back(static_cast<OrvApplication*>(qApp)->HoldsMemoryReserve());
            switch (save) {
            case ESave::Refuses:
                return false;
            case ESave::Throws:
                throw std::runtime_error("disk full");
            case ESave::ThrowsWithWork:
                throw std::bad_alloc();
            case ESave::ThrowsFromAnEvent: {
                // The save processes events itself, and one of them throws.
                QEvent again(kThrowEvent);
                // This passes the guard a second time while it handles the first throw. The guard
                // has to catch the new throw too, so that sendEvent() returns here and the save
                // can report success.
                QCoreApplication::sendEvent(&thrower, &again);
                return true;
            }
            default:
                return true;
            }
        };
        // Set just for this case. With plain Throws the hook is missing, and the box then says
        // nothing about lost work.
        if (save == ESave::ThrowsWithWork)
            hooks.hasWorkToSave = [] { return true; };
        OrvApplication::SetMainWindowHooks(hooks);
    }

    // A receiver of its own for the queued call. Its destructor removes the call if it is still
    // waiting, so the call cannot touch the outcome after this function has returned.
    QObject sentinel;
    // Posted before the queued call and with the same priority, so the throw comes first and the
    // call sees whether a box was shown.
    QCoreApplication::postEvent(&thrower, new QEvent(kThrowEvent));
    QMetaObject::invokeMethod(
        &sentinel,
        [&outcome] {
            // After a shown box this does nothing, and ending the loop is left to the guard.
            if (outcome.boxTexts.empty())
                QCoreApplication::exit(99);
        },
        Qt::QueuedConnection);
    // Posted events are delivered from here on, so the presenter and the hooks had to be in place
    // before.
    outcome.iExitCode = QCoreApplication::exec();
    return outcome;
}

// Builds the whole text so that line breaks are compared as well. Lack of memory adds a line
// naming the event and the object; the other errors show the headline and, if there is one, a
// note.
QString ExpectedBoxText(EThrow kind, bool bSaved, bool bLost = false)
{
    // The same version text stands in the test OperatingSystemAndVersionTexts, so both have to be
    // changed together.
    const QString strHead = QStringLiteral("Client Version: V1.19.02653 (64-Bit)\r\n")
                            + QStringLiteral("Betriebssystem: Linux (x64 Client)\r\n\r\n");
    const QString strNote = QString::fromUtf8("Eine Projektdatei wurde gespeichert - dieses Projekt wird mit dem "
                                              "nächsten regulären Programmstart automatisch geladen.");
    const QString strLost = QStringLiteral("Die Arbeit konnte nicht gespeichert werden.");
    if (kind == EThrow::BadAlloc) {
        // Exists for its type name. What typeid gives depends on the compiler, so the names are
        // taken from real objects of the classes RunCrash() uses.
        CThrowingObject probe;
        QEvent event(kThrowEvent);
        const QString strDetail = QStringLiteral("Error std::bad_alloc sending event ")
                                  + QString::fromLatin1(typeid(event).name()) + QStringLiteral(" to object Thrower (")
                                  + QString::fromLatin1(typeid(probe).name()) + QStringLiteral(")");
        // The headline already ends with an empty line here, so each note just adds one behind
        // itself, and the detail line comes last.
        return strHead + QString::fromUtf8("Ein schwerwiegender Speicherfehler ist aufgetreten\r\n\r\n")
               + (bSaved ? strNote + QStringLiteral("\r\n\r\n") : QString())
               + (bLost ? strLost + QStringLiteral("\r\n\r\n") : QString()) + strDetail;
    }
    // The headline has no line break of its own, so a note brings one before and one after it.
    // Without a note the text ends with the headline.
    return strHead + QStringLiteral("Ein schwerwiegender Fehler ist aufgetreten")
           + (bSaved ? QStringLiteral("\r\n\r\n") + strNote + QStringLiteral("\r\n\r\n") : QString())
           + (bLost ? QStringLiteral("\r\n\r\n") + strLost + QStringLiteral("\r\n\r\n") : QString());
}

TEST_F(OrvApplicationTest, ThrowInAHandlerSavesTheRecoveryProjectShowsTheBoxAndEndsTheLoop)
{
    struct SRow
    {
        const char* pcName;
        EThrow kind;
        ESave save;
        int iSaveCalls;
        bool bSaved;
        bool bLost = false;
    };
    // A refused or failed save still counts as one call, but the box mentions a saved project just
    // for a save that returned true. Lost work is reported in the two rows where the save throws
    // and the hooks say there is work.
    const SRow rows[] = {
        {"OutOfMemoryWithDocument", EThrow::BadAlloc, ESave::Saves, 1, true},
        {"OutOfMemoryBeforeTheMainWindow", EThrow::BadAlloc, ESave::NoMainWindow, 0, false},
        {"OutOfMemoryNothingToSave", EThrow::BadAlloc, ESave::Refuses, 1, false},
        {"OutOfMemorySaveThrows", EThrow::BadAlloc, ESave::Throws, 1, false},
        {"OtherErrorWithDocument", EThrow::RuntimeError, ESave::Saves, 1, true},
        {"OtherErrorBeforeTheMainWindow", EThrow::RuntimeError, ESave::NoMainWindow, 0, false},
        {"OtherErrorNothingToSave", EThrow::RuntimeError, ESave::Refuses, 1, false},
        {"OtherErrorSaveThrows", EThrow::RuntimeError, ESave::Throws, 1, false},
        {"NonStandardExceptionWithDocument", EThrow::Integer, ESave::Saves, 1, true},
        // A second throw while the first is handled neither saves again nor
        // shows a second box; the first save still completes.
        {"SaveDeliversAThrowingEvent", EThrow::RuntimeError, ESave::ThrowsFromAnEvent, 1, true},
        // The save runs out of memory as well while a document holds work:
        // the box says that the work was not saved.
        {"OutOfMemorySaveFailsWithWork", EThrow::BadAlloc, ESave::ThrowsWithWork, 1, false, true},
        {"OtherErrorSaveFailsWithWork", EThrow::RuntimeError, ESave::ThrowsWithWork, 1, false, true},
    };
    const QString strRecovery = QDir::homePath() + QStringLiteral("/Acutix Pro/Recover.acutixProject");
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.pcName);
        // Needed between the rows: RunCrash() sets no hooks for NoMainWindow, so those of the row
        // before would be called, along with their references to variables that are gone.
        OrvApplication::ClearMainWindowHooks();
        const SCrashOutcome outcome = RunCrash(row.kind, row.save);
        // 0 shows that the guard ended the loop; 99 would mean that no box had been shown by the
        // time the queued call ran.
        EXPECT_EQ(outcome.iExitCode, 0);
        ASSERT_EQ(outcome.savePaths.size(), size_t(row.iSaveCalls));
        for (const QString& strPath : outcome.savePaths)
            EXPECT_EQ(strPath, strRecovery);
        // The save has the room the reserve held.
        for (const bool held : outcome.reserveHeld)
            EXPECT_FALSE(held);
        // Fatal, because front() below needs an entry; it also makes sure that a nested throw
        // brought no second box.
        ASSERT_EQ(outcome.boxTexts.size(), 1u);
        EXPECT_EQ(outcome.boxTexts.front(), ExpectedBoxText(row.kind, row.bSaved, row.bLost));
    }
}

TEST_F(OrvApplicationTest, ThrowWhileTheBoxIsShownDoesNotShowASecondBox)
{
    CThrowingObject second;
    second.m_Throw = [] { throw std::runtime_error("again"); };
    // The side effect runs inside the presenter, so the second throw happens while the guard is
    // still busy with the first.
    const SCrashOutcome outcome = RunCrash(EThrow::RuntimeError, ESave::Saves, [&second] {
        QEvent event(kThrowEvent);
        QCoreApplication::sendEvent(&second, &event);
    });
    EXPECT_EQ(outcome.iExitCode, 0);
    // The single save belongs to the first error; the throw from within the box must not start
    // another.
    EXPECT_EQ(outcome.savePaths.size(), 1u);
    EXPECT_EQ(outcome.boxTexts.size(), 1u);
}

TEST_F(OrvApplicationTest, CrashDuringAnimationLeavesTheBoxClickable)
{
    struct SRow
    {
        const char* pcName;
        SEngineModes modes;
    };
    const SRow rows[] = {
        {"SliderAnimation", {0, 1, 0}},
        {"PreviewTileRun", {0, 0, 1}},
        {"UserBlocked", {1, 0, 0}},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.pcName);
        // The modes are set before the crash and are not reset by the test, so the input filter
        // would swallow clicks in the box unless the guard ends the animation.
        SetEngineModes(row.modes);
        // -1 means that the box was not shown, 0 that it was shown but the click was swallowed,
        // and 1 is the expected result.
        int iClicksInBox = -1;
        const SCrashOutcome outcome = RunCrash(EThrow::RuntimeError, ESave::NoMainWindow, [&iClicksInBox] {
            // What the user does in the box: click its button.
            QPushButton ok(QStringLiteral("OK"));
            ok.resize(60, 24);
            ok.show();
            // Set once the box is open, which separates a missing box from a missing click.
            iClicksInBox = 0;
            QObject::connect(&ok, &QPushButton::clicked, [&iClicksInBox] { ++iClicksInBox; });
            TestInput::SendMouse(&ok, QEvent::MouseButtonPress, QPoint(8, 8));
            TestInput::SendMouse(&ok, QEvent::MouseButtonRelease, QPoint(8, 8));
        });
        EXPECT_EQ(outcome.iExitCode, 0);
        EXPECT_EQ(iClicksInBox, 1);
        // Nothing in RunCrash() touches the modes, so zeros here come from the guard. The click
        // counted above shows that it clears them before it shows the box.
        EXPECT_EQ(MP_UI_GetAnimMode(), 0);
        EXPECT_EQ(MP_UI_GetShowPreviewGenerationMode(), 0);
        EXPECT_EQ(MP_UI_GetBlockUserMode(), 0);
    }
}

TEST_F(OrvApplicationTest, EventsWithoutAThrowPassTheGuardUnchanged)
{
    bool bHandled = false;
    CThrowingObject quiet;
    quiet.m_Throw = [&bHandled] { bHandled = true; };
    int iBoxes = 0;
    // Replaces the box with a counter, so a guard that reacts without a throw is noticed and no
    // dialog opens.
    OrvApplication::SetErrorBoxPresenter([&iBoxes](const QString&) { ++iBoxes; });
    QEvent event(kThrowEvent);
    // sendEvent() returns after the handler has run, so the results can be checked without an
    // event loop.
    QCoreApplication::sendEvent(&quiet, &event);
    EXPECT_TRUE(bHandled);
    EXPECT_EQ(iBoxes, 0);
}

// ---------------------------------------------------------------------------
// Texts and the single-instance interface

TEST_F(OrvApplicationTest, OperatingSystemAndVersionTexts)
{
    struct SRow
    {
        const char* pcName;
        QString strActual;
        QString strExpected;
    };
    // The texts name Linux and 64 bits, so these expectations hold for such a build. The line for
    // an unknown system gets an empty description and keeps its label.
    const SRow rows[] = {
        {"Description", OrvApplication::OperatingSystemDescription(), QStringLiteral("Linux (x64 Client)")},
        {"CrashBoxLine", App()->operatingSystem(), QStringLiteral("Betriebssystem: Linux (x64 Client)")},
        {"LineOfAnUnknownSystem", OrvApplication::OperatingSystemLine(QString()), QStringLiteral("Betriebssystem: ")},
        {"VersionLine", OrvApplication::ClientVersionLine(), QStringLiteral("Client Version: V1.19.02653 (64-Bit)")},
        {"RecoveryProject", OrvApplication::RecoveryProjectPath(),
         QDir::homePath() + QStringLiteral("/Acutix Pro/Recover.acutixProject")},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.pcName);
        EXPECT_EQ(row.strActual, row.strExpected);
    }
}

TEST_F(OrvApplicationTest, FirstInstanceHandsNothingOverAndReceivesNothingUnsent)
{
    int iMessages = 0;
    // The connection is kept because its context, the application, outlives the test, while the
    // function refers to the local counter.
    const QMetaObject::Connection connection = QObject::connect(
        App(), &OrvApplication::messageAvailable, App(), [&iMessages](const QString&) { ++iMessages; });
    EXPECT_FALSE(App()->isRunning());
    // With no other instance running there is nobody to take the message, so the result is false.
    EXPECT_FALSE(App()->sendMessage(QStringLiteral("/pictures/a.tif")));
    // Asking with nothing waiting must not emit the signal, neither at once nor through an event
    // processed in the next step.
    App()->checkForMessage();
    QCoreApplication::processEvents();
    EXPECT_EQ(iMessages, 0);
    // Has to happen before the counter goes out of scope, or a later message would write to a
    // variable that no longer exists.
    QObject::disconnect(connection);
}

} // namespace
