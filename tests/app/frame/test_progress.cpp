/*
 * Checks a progress window and the thread object that feeds it, first the window alone through
 * direct receiveMessage calls, then whole runs through the thread's static functions. In a run a
 * category is opened, messages are sent to it, and the window receives them at once on the GUI
 * thread or through the event queue from a worker. At most one run is registered at a time, in
 * s_pInstance, and it also holds the engine's progress sink, so each test has to end its run
 * before the next begins. A run that saw an error blocks at its end until continue is pressed,
 * which is why a clicker is armed before such an end.
 */
#include "app/frame/guistyle.h"
#include "app/frame/orvprogresswindow.h"
#include "tests/app/frame/english_translation.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/kernelthreads.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

// One non-empty line of the window's log, with the colour of its first piece of text.
struct SLogLine
{
    QString text;
    QColor colour;
};

// Walks the log's text document block by block, so the result has the order in which the lines
// were appended.
std::vector<SLogLine> LogLines(const OrvProgressWindow &window)
{
    std::vector<SLogLine> lines;
    const QTextDocument *document = window.Log()->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // A document without text still holds one empty block. Skipping it lets an unused log give
        // an empty vector, and it keeps the fragment lookup below away from a block that has no
        // fragment.
        if (block.text().isEmpty())
            continue;
        // Only the first fragment is asked for its colour; a line in several colours would be
        // reported by its beginning.
        lines.push_back({block.text(), block.begin().fragment().charFormat().foreground().color()});
    }
    return lines;
}

// These are compared exactly with the colours read back from the log, so a change of shade in the
// window has to be repeated here.
const QColor kNormalColour(128, 255, 128);
const QColor kWarningColour(255, 255, 128);
const QColor kErrorColour(255, 128, 128);
// The window appends this text to the log as a line of its own, in the error colour. Counts of log
// lines taken at the continue prompt therefore include it.
const QString kContinuePrompt = QStringLiteral("Es ist ein Fehler aufgetreten, Protokoll oder fortfahren");

// Every overall progress the thread sends, in the order sent.
struct SSentMessages
{
    std::vector<std::pair<SMessage, float>> messages;

    // The connection keeps a pointer to this object, so it must stay where it was built for as
    // long as the thread sends messages.
    explicit SSentMessages(OrvProgressThread &thread)
    {
        // Being direct, the slot runs inside the sending call: the vector is filled when
        // AddMessage returns. It also runs on the sender's thread and takes no lock, so the tests
        // use it only with messages from the GUI thread.
        QObject::connect(
            &thread, &OrvProgressThread::sendMessage, &thread,
            [this](const SMessage &message, f32 overall) { messages.emplace_back(message, overall); },
            Qt::DirectConnection);
    }
};

// Presses the continue button as the user would, once the end of the run has
// shown it; `inspect` sees the window just before the click.
class CContinueClicker
{
public:
    // Build it before the call that ends the run. That call does not return until continue is
    // pressed, and the timer armed here fires from the event loop that runs during the wait.
    explicit CContinueClicker(OrvProgressWindow *window, std::function<void(OrvProgressWindow &)> inspect = {})
        : m_pWindow(window), m_Inspect(std::move(inspect))
    {
        Arm();
    }

    bool Clicked() const { return m_bClicked; }

private:
    void Arm()
    {
        // With the window as context the callback runs on the window's thread and is dropped if
        // the window is deleted first. The clicker itself is captured by pointer and has to
        // outlive a pending attempt.
        QTimer::singleShot(0, m_pWindow, [this] { Attempt(); });
    }

    void Attempt()
    {
        // Attempts are counted only while the button is hidden. With a bound of 400, looks 1 to
        // 399 arm the timer again and the 400th goes on to inspect and click regardless, so what
        // `inspect` saw, not Clicked(), tells whether the button was shown.
        if (!m_pWindow->ContinueButton()->isVisible() && ++m_iAttempts < kMaxAttempts) {
            Arm();
            return;
        }
        if (m_Inspect)
            m_Inspect(*m_pWindow);
        // Set before the click, because click() runs the connected slots before it returns.
        m_bClicked = true;
        m_pWindow->ContinueButton()->click();
    }

    // Bounds a broken run, which would otherwise wait for the user forever.
    static constexpr int kMaxAttempts = 400;

    OrvProgressWindow *m_pWindow;
    std::function<void(OrvProgressWindow &)> m_Inspect;
    int m_iAttempts = 0;
    bool m_bClicked = false;
};

// The window positions are kept for the program's run; every test leaves
// them, the registered instance and the engine's sink as it found them.
class ProgressTest : public ::testing::Test
{
protected:
    // The positions are saved before the assertions: a fatal failure here skips the test body, but
    // TearDown still runs and would otherwise write back empty rectangles.
    void SetUp() override
    {
        m_InitialPosition = OrvProgressWindow::ProgressInitialPosition;
        m_ScreenPosition = OrvProgressWindow::ProgressScreenPosition;
        ASSERT_EQ(OrvProgressThread::s_pInstance.load(), nullptr);
        ASSERT_EQ(MP_GetProgressSink(), nullptr);
    }

    // The test body's local objects are already destroyed at this point, so the two expectations
    // also check that the destructor of a run unregisters both the instance and the sink.
    void TearDown() override
    {
        OrvProgressWindow::ProgressInitialPosition = m_InitialPosition;
        OrvProgressWindow::ProgressScreenPosition = m_ScreenPosition;
        EXPECT_EQ(OrvProgressThread::s_pInstance.load(), nullptr);
        EXPECT_EQ(MP_GetProgressSink(), nullptr);
    }

private:
    QRect m_InitialPosition;
    QRect m_ScreenPosition;
};

// Adds nothing to the base; it gives the window's tests a suite name of their own, which can be
// selected by a test filter.
class ProgressWindow : public ProgressTest
{
};

class ProgressThread : public ProgressTest
{
};

// A practically endless delay: the window shows only when the end of the run
// asks for continue.
constexpr unsigned int kNeverShowDelayMs = 3600 * 1000;

// The thread the application object lives on. Tests compare against it to learn where a window was
// touched or deleted.
QThread *GuiThread()
{
    return QCoreApplication::instance()->thread();
}

// Runs `work` on a thread of its own and returns when it has finished.
void RunOnWorker(const std::function<void()> &work)
{
    // QThread::create leaves ownership with the caller, and a QThread may be destroyed only once
    // it has finished, which the wait below ensures.
    std::unique_ptr<QThread> worker(QThread::create(work));
    worker->start();
    // Blocks the calling thread without running its event loop. Whatever the worker queued for the
    // GUI thread is therefore still undelivered on return, and tests can look at the window before
    // and after delivery.
    worker->wait();
}

// ---------------------------------------------------------------------------
// The window on its own

TEST_F(ProgressWindow, LogLinesTakeTheColourOfTheirType)
{
    struct SCase
    {
        unsigned int type;
        QColor colour;
    };
    // Type 7 stands for a type without a colour of its own: its line falls back to the normal
    // colour, yet the number still counts for the highest type seen.
    const SCase cases[] = {{0, kNormalColour}, {1, kWarningColour}, {2, kErrorColour}, {7, kNormalColour}};

    OrvProgressWindow window;
    // isHidden() is used because this window is never shown: isVisible() would be false for every
    // child, whatever its own state.
    EXPECT_TRUE(window.Log()->isHidden());
    unsigned int index = 0;
    for (const SCase &entry : cases) {
        SMessage message;
        // Angle brackets and the ampersand are markup characters in rich text. Reading them back
        // unchanged shows that the window treats message text as plain text.
        message.text = QStringLiteral("Zeile <%1> & mehr").arg(index++);
        message.type = entry.type;
        window.receiveMessage(message, 0.0f);
    }
    // A message without text adds no line, so five messages leave four lines. Its type 2 lies
    // below the 7 already seen and leaves the maximum alone.
    SMessage progressOnly;
    progressOnly.type = 2;
    window.receiveMessage(progressOnly, 0.0f);

    const std::vector<SLogLine> lines = LogLines(window);
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].text, QStringLiteral("Zeile <%1> & mehr").arg(i));
        EXPECT_EQ(lines[i].colour, cases[i].colour);
    }
    EXPECT_EQ(window.MaxMessageType(), 7u);
    EXPECT_EQ(window.ProgressBar()->value(), 0);
    // The log waits for the continue or cancel button.
    EXPECT_TRUE(window.Log()->isHidden());
}

TEST_F(ProgressWindow, BarShowsTheTruncatedOverallProgress)
{
    // Each row builds on the bar left by the row before it. 0.257 gives 25.7 and is cut to 25,
    // 0.999 is cut to 99 and not rounded to 100, and 1.7 is held at 100. The step from 100 down to
    // 50 shows that the window accepts a smaller value; keeping progress from falling is done per
    // category in the thread.
    struct SCase
    {
        float overall;
        int bar;
    };
    // Zero and negative values leave the bar where it is.
    const SCase cases[] = {{0.257f, 25}, {0.0f, 25}, {-1.0f, 25}, {0.999f, 99}, {1.0f, 100}, {0.5f, 50}, {1.7f, 100}};

    OrvProgressWindow window;
    for (const SCase &entry : cases) {
        window.receiveMessage(SMessage(), entry.overall);
        EXPECT_EQ(window.ProgressBar()->value(), entry.bar) << entry.overall;
    }
    EXPECT_TRUE(LogLines(window).empty());
}

TEST_F(ProgressWindow, BuildsItsControlsAsAnOperationNeedsThem)
{
    // The window is only constructed, never shown, so these checks cover what the constructor sets
    // up. The hidden states are again read with isHidden().
    OrvProgressWindow window;
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(window.windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(window.ProgressBar()->width(), 400);
    EXPECT_EQ(window.ProgressBar()->minimum(), 0);
    EXPECT_EQ(window.ProgressBar()->maximum(), 100);
    EXPECT_FALSE(window.WaitLabel()->isHidden());
    EXPECT_FALSE(window.WaitLabel()->pixmap().isNull());
    EXPECT_FALSE(window.ContinueButton()->icon().isNull());
    EXPECT_FALSE(window.CancelButton()->icon().isNull());
    EXPECT_TRUE(window.ContinueButton()->isHidden());
    EXPECT_TRUE(window.CancelButton()->isHidden());
    EXPECT_FALSE(window.CancelButton()->isEnabled());
    EXPECT_EQ(window.ContinueButton()->toolTip(), QStringLiteral("<H3><p>Fortfahren</p></H3><p></p>"));
    EXPECT_EQ(window.CancelButton()->toolTip(), QStringLiteral("<H3><p>Abbrechen</p></H3><p></p>"));

    // Every theme code of the default style is resolved.
    for (const QWidget *widget : {static_cast<const QWidget *>(window.Log()),
                                  static_cast<const QWidget *>(window.ProgressBar()),
                                  static_cast<const QWidget *>(window.ContinueButton())}) {
        EXPECT_FALSE(widget->styleSheet().isEmpty());
        // A theme code left in a sheet would still contain this prefix. No resolver is installed
        // here, so the built-in style alone has to replace every code these sheets use.
        EXPECT_FALSE(widget->styleSheet().contains(QLatin1String("STYLE_"))) << widget->styleSheet().toStdString();
    }
}

TEST_F(ProgressWindow, TakesItsColoursFromTheInstalledTheme)
{
    std::vector<QString> asked;
    // The resolver is global and holds a reference to the local vector, so it must be removed
    // before this test returns.
    GUI::SetStyleSheetResolver([&asked](const QString &sheet) {
        asked.push_back(sheet);
        // The sheet arrives as a const reference and replace() works in place, hence the copy.
        QString resolved = sheet;
        return resolved.replace(QLatin1String("#STYLE_BORDERCOLOR"), QLatin1String("#123456"));
    });
    // Has to be built while the resolver is installed, since the sheets are resolved during
    // construction. The resolver can be taken out right afterwards without changing the window.
    OrvProgressWindow window;
    GUI::SetStyleSheetResolver(nullptr);

    EXPECT_GE(asked.size(), 3u);
    EXPECT_TRUE(window.ProgressBar()->styleSheet().contains(QLatin1String("1px solid #123456")));
    // With the resolver removed, the codes resolve to the default style again.
    EXPECT_EQ(GUI::ReplaceStyleSheetCodes(QStringLiteral("#STYLE_BACKGROUND")),
              QStringLiteral("#28211c"));
}

TEST_F(ProgressWindow, TitleIsTheBaseTitleAndTheGivenText)
{
    OrvProgressWindow window;
    window.SetWindowTitle(QStringLiteral("Bild speichern"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Bild speichern"));
    // The given text is put behind the base title each time and does not pile up: the second call
    // replaces "Datei 3 von 7". Title() keeps returning the base alone.
    window.updateWindowTitle(QStringLiteral("Datei 3 von 7"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Bild speichern Datei 3 von 7"));
    window.updateWindowTitle(QStringLiteral("Datei 4 von 7"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Bild speichern Datei 4 von 7"));
    EXPECT_EQ(window.Title(), QStringLiteral("Bild speichern"));
}

TEST_F(ProgressWindow, TheUserCannotCloseIt)
{
    OrvProgressWindow window;
    window.show();
    // close() returns false when the window refuses the close event. Only code can take the window
    // away, for instance by destroying it.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
}

TEST_F(ProgressWindow, ContinueButtonShowsTheLogWithThePrompt)
{
    OrvProgressWindow window;
    window.show();
    // Measured before the log appears, because the check below is on growth: the window must
    // become at least 200 pixels taller.
    const int heightWithoutLog = window.height();
    // Only switches the controls and appends the prompt; it returns at once. Waiting for the click
    // is the business of the run's end.
    window.EnableContinueButton();

    EXPECT_TRUE(window.ContinueButton()->isVisible());
    EXPECT_TRUE(window.Log()->isVisible());
    EXPECT_TRUE(window.WaitLabel()->isHidden());
    EXPECT_TRUE(window.CancelButton()->isHidden());
    EXPECT_GE(window.height(), heightWithoutLog + 200);
    const std::vector<SLogLine> lines = LogLines(window);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, kContinuePrompt);
    EXPECT_EQ(lines[0].colour, kErrorColour);
}

TEST_F(ProgressWindow, CancelButtonIsHandedToTheCaller)
{
    for (const bool showLog : {false, true}) {
        SCOPED_TRACE(showLog);
        OrvProgressWindow window;
        window.show();
        // The pointer returned is the window's own button, now shown and enabled, and is valid
        // only as long as the window. The continue button stays hidden, and the log appears only
        // when asked for.
        QPushButton *cancel = window.EnableCancelButton(showLog);

        ASSERT_EQ(cancel, window.CancelButton());
        EXPECT_TRUE(cancel->isVisible());
        EXPECT_TRUE(cancel->isEnabled());
        EXPECT_TRUE(window.WaitLabel()->isHidden());
        EXPECT_TRUE(window.ContinueButton()->isHidden());
        EXPECT_EQ(window.Log()->isVisible(), showLog);
    }
}

TEST_F(ProgressWindow, OpensWhereTheUserMovedTheLastOne)
{
    // A negative width marks a position as not recorded. Both are cleared so that windows opened
    // by earlier tests have no influence.
    OrvProgressWindow::ProgressInitialPosition = QRect(-1, -1, -1, -1);
    OrvProgressWindow::ProgressScreenPosition = QRect(-1, -1, -1, -1);

    QPoint centred;
    {
        OrvProgressWindow first;
        first.show();
        // Delivers the events caused by show() before the window is moved. Without this the
        // system's own placement and the user's move could not be told apart.
        QCoreApplication::processEvents();
        centred = first.frameGeometry().topLeft();
        // Showing records where the system put it; only a later move counts
        // as the user's.
        EXPECT_GT(OrvProgressWindow::ProgressInitialPosition.width(), 0);
        EXPECT_LT(OrvProgressWindow::ProgressScreenPosition.width(), 0);

        // Stands in for the user dragging the window, 60 pixels to the left and 45 down.
        first.move(centred + QPoint(-60, 45));
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(OrvProgressWindow::ProgressScreenPosition.topLeft(), centred + QPoint(-60, 45));

    // Never shown, so the remembered place must already be applied by the constructor.
    OrvProgressWindow second;
    EXPECT_EQ(second.frameGeometry().topLeft(), centred + QPoint(-60, 45));

    // A new program run starts without a remembered place.
    OrvProgressWindow::ProgressScreenPosition = QRect(-1, -1, -1, -1);
    // Only the user's place was cleared; the initial position recorded by the first window is
    // still set.
    OrvProgressWindow third;
    EXPECT_EQ(third.frameGeometry().topLeft(), centred);
}

// ---------------------------------------------------------------------------
// The progress thread

TEST_F(ProgressThread, OverallProgressFollowsTheOpenedCategories)
{
    // A category to open, and whether the set is closed to further categories afterwards.
    struct SOpen
    {
        unsigned int category;
        bool lock;
    };
    struct SSend
    {
        unsigned int category;
        float progress;
        std::optional<float> overall; // none: the message is dropped
    };
    struct SCase
    {
        const char *name;
        unsigned int numCategories;
        std::vector<SOpen> open;
        std::vector<SSend> send;
        // The bar's value after the last message of the case, not after each one.
        int bar;
    };
    // The overall progress is the sum of the opened categories' highest values, divided by the
    // counted number and limited to 1. With two counted, 0.6 in one gives 0.3; a later 0.4 or -1
    // is still sent but leaves 0.3, and 0.8 gives 0.4. With one counted and two opened, 2.0 / 1 is
    // held at 1. A count of zero gives 0 and no division.
    const std::vector<SCase> cases = {
        {"two categories fill the bar in halves", 2, {{1, false}, {2, false}}, {{1, 1.0f, 0.5f}, {2, 1.0f, 1.0f}}, 100},
        {"a category never goes back", 2, {{1, false}, {2, false}},
         {{1, 0.6f, 0.3f}, {1, 0.4f, 0.3f}, {1, -1.0f, 0.3f}, {1, 0.8f, 0.4f}}, 40},
        {"unopened categories are dropped", 2, {{1, false}}, {{3, 1.0f, std::nullopt}, {1, 0.5f, 0.25f}}, 25},
        {"no categories counted gives no progress", 0, {{1, false}}, {{1, 0.5f, 0.0f}}, 0},
        {"more opened than counted is clamped", 1, {{1, false}, {2, false}}, {{1, 1.0f, 1.0f}, {2, 1.0f, 1.0f}}, 100},
        {"a locked set opens nothing more", 2, {{1, true}, {2, false}}, {{2, 1.0f, std::nullopt}, {1, 1.0f, 0.5f}}, 50},
        {"opening twice keeps one entry", 2, {{1, false}, {1, false}}, {{1, 1.0f, 0.5f}}, 50},
    };

    for (const SCase &entry : cases) {
        SCOPED_TRACE(entry.name);
        // A fresh run for every case, so opened categories and the lock do not carry over. It is
        // destroyed at the end of the loop body, before the next one has to register.
        OrvProgressThread thread(entry.numCategories, kNeverShowDelayMs);
        SSentMessages sent(thread);
        for (const SOpen &open : entry.open)
            OrvProgressThread::OpenCategory(open.category, open.lock);

        std::vector<float> expected;
        for (const SSend &send : entry.send) {
            // Type 0 keeps the run free of errors; otherwise its destructor would wait for
            // continue.
            OrvProgressThread::AddMessage(send.category, QStringLiteral("Schritt"), 0, send.progress);
            if (send.overall)
                expected.push_back(*send.overall);
        }

        // This comparison is what proves a drop: a dropped message adds nothing to `expected`, so
        // one that was sent anyway makes the sizes differ.
        ASSERT_EQ(sent.messages.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_FLOAT_EQ(sent.messages[i].second, expected[i]) << i;
        // A message on the GUI thread has reached the window when it returns.
        EXPECT_EQ(thread.Window()->ProgressBar()->value(), entry.bar);
        // Each message carries text, so a dropped one must be missing from the log as well.
        EXPECT_EQ(LogLines(*thread.Window()).size(), expected.size());
        EXPECT_FALSE(thread.Window()->isVisible());
    }
}

TEST_F(ProgressThread, StaticFormsBuildTheirMessages)
{
    OrvProgressThread thread(1, kNeverShowDelayMs);
    SSentMessages sent(thread);
    OrvProgressThread::OpenCategory(5);
    // The form without text sends an empty text with type 0.
    OrvProgressThread::AddMessage(5, 0.25f);
    // The form without progress sends a negative value, which means "no change": the 0.25 stored
    // for the category survives, as checked below.
    OrvProgressThread::AddMessage(5, QStringLiteral("Warnung"), 1);

    ASSERT_EQ(sent.messages.size(), 2u);
    EXPECT_TRUE(sent.messages[0].first.text.isEmpty());
    EXPECT_EQ(sent.messages[0].first.type, 0u);
    EXPECT_FLOAT_EQ(sent.messages[0].first.progress, 0.25f);
    EXPECT_EQ(sent.messages[1].first.text, QStringLiteral("Warnung"));
    EXPECT_EQ(sent.messages[1].first.type, 1u);
    EXPECT_LT(sent.messages[1].first.progress, 0.0f);
    EXPECT_FLOAT_EQ(thread.CategoryProgress(5), 0.25f);
    // -1 says that the category was never opened. An opened one without progress reports 0.
    EXPECT_FLOAT_EQ(thread.CategoryProgress(6), -1.0f);

    // A warning only colours its line; the run ends without asking.
    const std::vector<SLogLine> lines = LogLines(*thread.Window());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].colour, kWarningColour);
}

TEST_F(ProgressThread, WithoutARunMessagesGoNowhere)
{
    // With no run registered each of these calls must return without effect, and ForcedQuit() must
    // not wait.
    OrvProgressThread::OpenCategory(1);
    OrvProgressThread::AddMessage(1, QStringLiteral("verloren"), 2, 0.5f);
    OrvProgressThread::SetTitle(QStringLiteral("nichts"));
    OrvProgressThread::ForcedQuit();

    // The next run starts clean.
    OrvProgressThread thread(1, kNeverShowDelayMs);
    // Nothing may be kept for a later run: neither the opened category nor the error type, which
    // would make this run wait for continue at its end.
    EXPECT_FLOAT_EQ(thread.CategoryProgress(1), -1.0f);
    EXPECT_EQ(thread.MaxMessageType(), 0u);
}

TEST_F(ProgressThread, ASecondRunStaysInert)
{
    OrvProgressThread first(1, QStringLiteral("Projekt laden"), kNeverShowDelayMs);
    OrvProgressThread::OpenCategory(10);
    {
        // The registration belongs to whichever run came first. This one gets no window and does
        // not start its thread.
        OrvProgressThread second(1, QStringLiteral("Projekt speichern"), kNeverShowDelayMs);
        EXPECT_EQ(OrvProgressThread::s_pInstance.load(), &first);
        EXPECT_EQ(second.Window(), nullptr);
        EXPECT_FALSE(second.isRunning());
        // The static functions act on the registered run, so category 9 is opened in `first`,
        // where it later reads 0.
        OrvProgressThread::OpenCategory(9);
        // Ending the inert run, here and again in its destructor, must not unregister or stop the
        // first one.
        second.Quit();
    }
    EXPECT_EQ(OrvProgressThread::s_pInstance.load(), &first);
    EXPECT_TRUE(first.isRunning());
    EXPECT_FLOAT_EQ(first.CategoryProgress(9), 0.0f);

    OrvProgressThread::AddMessage(10, 1.0f);
    // Categories 10 and 9 are open but one is counted: (1.0 + 0) / 1 fills the bar.
    EXPECT_EQ(first.Window()->ProgressBar()->value(), 100);
    EXPECT_EQ(first.Window()->Title(), QStringLiteral("Projekt laden"));
}

TEST_F(ProgressThread, EngineMessagesReachOnlyOpenedCategories)
{
    // The engine's progress is a global value that outlives the run, so it is saved here and put
    // back at the end.
    const float globalBefore = MP_UI_GetGlobalCalculationProgress();
    MP_UI_ResetGlobalCalculationProgress();
    {
        OrvProgressThread thread(2, kNeverShowDelayMs);
        SSentMessages sent(thread);
        EXPECT_NE(MP_GetProgressSink(), nullptr);
        OrvProgressThread::OpenCategory(5);

        // The engine stores its own progress whatever the category. A negative category or one
        // that is not opened, like 4 below, goes no further than that.
        C_AddMessage(-1, 0.7f);
        EXPECT_TRUE(sent.messages.empty());
        EXPECT_FLOAT_EQ(MP_UI_GetGlobalCalculationProgress(), 0.7f);

        C_AddMessage(4, 0.8f);
        EXPECT_TRUE(sent.messages.empty());
        EXPECT_FLOAT_EQ(MP_UI_GetGlobalCalculationProgress(), 0.8f);

        C_AddMessage(5, 0.5f);
        ASSERT_EQ(sent.messages.size(), 1u);
        EXPECT_EQ(sent.messages[0].first.category, 5u);
        // One of two counted categories stands at 0.5, which makes 0.5 / 2 = 0.25 overall.
        EXPECT_FLOAT_EQ(sent.messages[0].second, 0.25f);
        EXPECT_EQ(thread.Window()->ProgressBar()->value(), 25);
    }
    // Unregistered with the run; the engine still keeps its own progress.
    EXPECT_EQ(MP_GetProgressSink(), nullptr);
    C_AddMessage(5, 0.9f);
    EXPECT_FLOAT_EQ(MP_UI_GetGlobalCalculationProgress(), 0.9f);

    MP_UI_ResetGlobalCalculationProgress();
    MP_UI_SetGlobalCalculationProgress(globalBefore);
}

TEST_F(ProgressThread, ImmediateRunShowsItsWindowAtOnce)
{
    // With a delay of 0 the window is already visible when the constructor returns, without any
    // event processing in between.
    OrvProgressThread thread(1, 0);
    OrvProgressWindow *window = thread.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Fortschritt"));

    OrvProgressThread::SetTitle(QStringLiteral("Bildausrichtung"));
    QCoreApplication::processEvents();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Fortschritt Bildausrichtung"));
}

TEST_F(ProgressThread, DelayedRunWithoutErrorNeverShowsItsWindow)
{
    // Atomic because a direct connection runs the slot on whichever thread emits the signal.
    std::atomic<int> shown{0};
    {
        OrvProgressThread thread(1, kNeverShowDelayMs);
        QObject::connect(&thread, &OrvProgressThread::showWindow, &thread, [&shown] { ++shown; },
                         Qt::DirectConnection);
        OrvProgressThread::OpenCategory(1);
        OrvProgressThread::AddMessage(1, QStringLiteral("Bild 1 geladen"), 0, 0.5f);
        // The highest type reached is 1, a warning, which is not enough to make the end ask.
        OrvProgressThread::AddMessage(1, QStringLiteral("Farbprofil fehlt"), 1, 1.0f);
        EXPECT_FALSE(thread.Window()->isVisible());
    }
    // Read after the run is destroyed, so a window shown by the ending itself would be counted
    // too.
    EXPECT_EQ(shown.load(), 0);
}

TEST_F(ProgressThread, AnErrorMakesTheEndWaitForContinue)
{
    struct SCase
    {
        const char *name;
        unsigned int delayMs;
        bool fromWorker;
    };
    const SCase cases[] = {
        {"error on the GUI thread, window at once", 0, false},
        {"error on the GUI thread, window delayed", kNeverShowDelayMs, false},
        // The worker's message is still queued for the window when the run
        // ends: the end must ask all the same.
        {"error on a worker just before the end", kNeverShowDelayMs, true},
    };

    for (const SCase &entry : cases) {
        SCOPED_TRACE(entry.name);
        // Held by pointer so that the run can be ended at a chosen moment, once the clicker is
        // armed.
        auto thread = std::make_unique<OrvProgressThread>(1, QStringLiteral("Ladevorgang"), entry.delayMs);
        OrvProgressWindow *window = thread->Window();
        OrvProgressThread::OpenCategory(1);

        const auto report = [] {
            OrvProgressThread::AddMessage(1, QStringLiteral("Datei defekt: a.tif"), 2, 0.5f);
        };
        if (entry.fromWorker) {
            std::unique_ptr<QThread> worker(QThread::create(report));
            worker->start();
            worker->wait();
            // Waiting for the worker ran no events, so the window has not seen the error, while
            // the thread object already reports type 2 below. The decision to ask therefore has to
            // rest on the thread's own record, not on the window's.
            EXPECT_EQ(window->MaxMessageType(), 0u) << "the message should still be queued";
        } else {
            report();
        }
        EXPECT_EQ(thread->MaxMessageType(), 2u);

        // Filled by the inspection just before the click, because the window cannot be examined
        // once the run is destroyed.
        std::vector<SLogLine> linesAtContinue;
        bool visibleAtContinue = false;
        CContinueClicker clicker(window, [&](OrvProgressWindow &shown) {
            visibleAtContinue = shown.isVisible() && shown.Log()->isVisible() && shown.WaitLabel()->isHidden();
            linesAtContinue = LogLines(shown);
        });
        // Blocks here until the clicker has pressed continue.
        thread.reset();

        EXPECT_TRUE(clicker.Clicked());
        EXPECT_TRUE(visibleAtContinue);
        // The error and the prompt, in that order. In the worker case this shows that the queued
        // message was delivered before the prompt was added.
        ASSERT_EQ(linesAtContinue.size(), 2u);
        EXPECT_EQ(linesAtContinue[0].text, QStringLiteral("Datei defekt: a.tif"));
        EXPECT_EQ(linesAtContinue[0].colour, kErrorColour);
        EXPECT_EQ(linesAtContinue[1].text, kContinuePrompt);
    }
}

TEST_F(ProgressThread, ForcedQuitWaitsOnceForContinue)
{
    OrvProgressThread thread(1, 0);
    OrvProgressThread::OpenCategory(1);
    OrvProgressThread::AddMessage(1, QStringLiteral("Speicher reicht nicht"), 2);

    // Just one clicker is armed, and it does not arm itself again after its click. If the
    // destructor asked a second time, nothing would answer and the test would hang.
    CContinueClicker clicker(thread.Window());
    OrvProgressThread::ForcedQuit();
    EXPECT_TRUE(clicker.Clicked());
    EXPECT_TRUE(thread.isFinished());
    // The destructor ends the same run again and must not ask a second time.
}

TEST_F(ProgressThread, AnOperationTitlesTheWindowInTheCurrentLanguage)
{
    struct SCase
    {
        EProgressTitle title;
        unsigned int category;
        const char *german;
        const char *english;
    };
    const SCase cases[] = {
        {ePROGRESS_TITLE_SAVE_PROJECT, 9, "Projekt speichern", "Save project"},
        {ePROGRESS_TITLE_MERGE_SERIES, 3, "Bildvorbereitung", "Image preparation"},
        {ePROGRESS_TITLE_WEB_ANIMATION, 14, "Web-Animation", "Web animation"},
        {ePROGRESS_TITLE_ROTATE, 25, "Bilddaten werden gedreht", "Rotating image data"},
    };

    // Runs a whole operation and returns the title as a copy, before the window goes. Each call
    // builds a new run, so the title is formed in the language current at that moment.
    const auto titleShown = [](const SCase &entry) {
        OrvProgressThread thread(1, kNeverShowDelayMs);
        // The category comes from the title's own table entry, so the same number is used for
        // opening and for sending.
        const unsigned int category = OrvProgressWindow::TitleEntry(entry.title).category;
        EXPECT_EQ(category, entry.category);
        OrvProgressThread::OpenCategory(category);
        OrvProgressThread::SetTitle(entry.title);
        OrvProgressThread::AddMessage(category, 1.0f);
        EXPECT_EQ(thread.Window()->ProgressBar()->value(), 100);
        return thread.Window()->windowTitle();
    };

    for (const SCase &entry : cases) {
        SCOPED_TRACE(entry.german);
        EXPECT_EQ(titleShown(entry), QStringLiteral("Fortschritt ") + QString::fromUtf8(entry.german));
        // In force until the end of this loop pass, so the next case starts in German again. The
        // base title changes with it, from "Fortschritt" to "Progress".
        CEnglishTranslation english;
        ASSERT_TRUE(english.Loaded());
        EXPECT_EQ(titleShown(entry), QStringLiteral("Progress ") + QString::fromUtf8(entry.english));
    }
}

// Uses no fixture, since it only reads the title table and starts no run.
TEST(ProgressTitles, EveryTitleIsTranslatedIntoEnglish)
{
    CEnglishTranslation english;
    ASSERT_TRUE(english.Loaded());
    // Relies on the titles being numbered from 0 without gaps up to the count. A title added to
    // the enumeration is checked here without further change.
    for (unsigned int index = 0; index < ePROGRESS_TITLE_COUNT; ++index) {
        const SProgressTitle &entry = OrvProgressWindow::TitleEntry(static_cast<EProgressTitle>(index));
        SCOPED_TRACE(entry.source);
        // The translator answers only for the very context and source text.
        EXPECT_FALSE(english.Translator().translate(entry.context, entry.source).isEmpty());
        EXPECT_GT(entry.category, 0u);
    }

    // The count itself is the first value outside the table. It yields an entry with category 0,
    // which no real title may use, and an empty title text.
    const SProgressTitle &outside = OrvProgressWindow::TitleEntry(ePROGRESS_TITLE_COUNT);
    EXPECT_EQ(outside.category, 0u);
    EXPECT_TRUE(OrvProgressWindow::CategoryTitle(ePROGRESS_TITLE_COUNT).isEmpty());
}

// ---------------------------------------------------------------------------
// The window and the GUI thread

TEST_F(ProgressThread, AWorkerReportReachesTheWindowOnlyOnTheGuiThread)
{
    OrvProgressThread thread(1, kNeverShowDelayMs);
    OrvProgressWindow *window = thread.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->thread(), GuiThread());
    OrvProgressThread::OpenCategory(1);

    // Null means that the bar has not moved. The direct connection makes the slot run on the
    // thread that changed the value; a queued one would report the GUI thread in any case.
    QThread *barMovedOn = nullptr;
    QObject::connect(window->ProgressBar(), &QProgressBar::valueChanged, window,
                     [&barMovedOn] { barMovedOn = QThread::currentThread(); }, Qt::DirectConnection);

    RunOnWorker([] {
        OrvProgressThread::SetTitle(ePROGRESS_TITLE_LOAD_IMAGES);
        OrvProgressThread::AddMessage(1, QStringLiteral("Bild 1 geladen"), 0, 0.5f);
    });
    // The worker has ended, yet nothing of its report has touched the window.
    EXPECT_EQ(barMovedOn, nullptr);
    EXPECT_TRUE(LogLines(*window).empty());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Fortschritt"));

    // Delivers the queued title and message; only now may the window change.
    QCoreApplication::processEvents();
    EXPECT_EQ(barMovedOn, GuiThread());
    EXPECT_EQ(window->ProgressBar()->value(), 50);
    const std::vector<SLogLine> lines = LogLines(*window);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, QStringLiteral("Bild 1 geladen"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Fortschritt Bilder laden"));
}

TEST_F(ProgressThread, ARunBegunOrEndedOnAWorkerLeavesTheWindowToTheGuiThread)
{
#ifndef QT_NO_DEBUG
    GTEST_SKIP() << "debug builds stop at the assertion instead of counting";
#else
    // The counter runs on for the whole program, so only the difference to this value is
    // meaningful.
    const int before = OrvProgressThread::GuiThreadViolations();

    // Begun on a worker: no window is built there, and nothing registers.
    bool registered = true;
    OrvProgressWindow *workerWindow = nullptr;
    RunOnWorker([&] {
        // This run also ends on the worker, yet only one violation is counted for it in all. Its
        // error message finds no registered run; a wait for continue here would block the worker
        // and, with it, the test.
        OrvProgressThread run(1, 0);
        registered = OrvProgressThread::s_pInstance.load() != nullptr;
        workerWindow = run.Window();
        OrvProgressThread::OpenCategory(1);
        OrvProgressThread::AddMessage(1, QStringLiteral("verloren"), 2, 1.0f);
    });
    EXPECT_FALSE(registered);
    EXPECT_EQ(workerWindow, nullptr);
    EXPECT_EQ(OrvProgressThread::GuiThreadViolations(), before + 1);

    // Ended on a worker: the run is over there, the window goes on the GUI thread.
    auto run = std::make_unique<OrvProgressThread>(1, kNeverShowDelayMs);
    // The guarded pointer becomes null when the window is deleted, which lets the test tell when
    // that happens without touching a deleted object.
    QPointer<OrvProgressWindow> window = run->Window();
    QThread *deletedOn = nullptr;
    // Connected without a context object, so the function runs directly on the thread that
    // destroys the window.
    QObject::connect(window, &QObject::destroyed, [&deletedOn] { deletedOn = QThread::currentThread(); });
    // Counts as the second violation. The registration ends at once on the worker, but the
    // window's deletion is only posted to the GUI thread, so the pointer is still set afterwards.
    RunOnWorker([&run] { run.reset(); });
    EXPECT_EQ(OrvProgressThread::s_pInstance.load(), nullptr);
    EXPECT_FALSE(window.isNull());
    EXPECT_EQ(OrvProgressThread::GuiThreadViolations(), before + 2);

    // Deferred deletions are not carried out by a plain processEvents() call, so they are asked
    // for by event type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(deletedOn, GuiThread());
    // Deleting the window itself was no violation.
    EXPECT_EQ(OrvProgressThread::GuiThreadViolations(), before + 2);
#endif
}

} // namespace
