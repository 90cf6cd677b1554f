// The main window's actions, menus and tool bars after construction, its
// title, and the guard that keeps a second engine operation from starting
// while one runs on the GUI thread.
#include "app/mainwindow/engineguard.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/ShortcutHelper.h"
#include "app/frame/orvaboutwindow.h"
#include "app/frame/orvalgorithmbrowser.h"
#include "app/frame/orvgradientwindow.h"
#include "app/mainwindow/orvmainwindow.h"
#include "app/tools/OrvTextureSelector.h"
#include "app/tools/orvstatistic.h"
#include "app/tools/orvrawformatwindow.h"
#include "app/tools/orvshortcutwindow.h"
#include "app/options/orvoptionswindow.h"
#include "model/exposure.h"
#include "engine/core/MP_calc_settings.h"
#include "model/exposureseries.h"
#include "helper/options.h"
#include "app/frame/orvprogresswindow.h"
#include "app/frame/orvslider.h"
#include "app/frame/GUI_SpinBox.h"
#include "app/postprocessing/orvpositionpicker.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "app/views/orvbenchmarkwindow.h"
#include "app/views/orvimagepreview.h"
#include "app/views/orvpreviewlabel.h"
#include "app/views/orvinfodockwidget.h"
#include "tests/app/mainwindow/continuepresser.h"
#include "tests/app/mainwindow/previewfixture.h"
#include "tests/model/imagefixtures.h"
#include "tests/app/frame/english_translation.h"
#include "tests/support/modalwindows.h"
#include "tests/support/waitfor.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QAction>
#include <QtGui/QDesktopServices>
#include <QtGui/QKeyEvent>
#include <QtGui/QShortcut>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDockWidget>
#include <QtTest/QTest>

#include <FreeImage.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Delivers what a progress window would deliver while a computation runs:
// every posted event, including the guard's own queued calls.
void ProcessEventsAsProgressWindow()
{
    // The first call lets the event loop deliver input, timers and queued calls. The second sends
    // what those handlers posted in turn, so a kept request whose turn is itself a queued call has
    // had its chance to run when this returns. The tests rely on that: one call of this helper
    // stands for one turn of the event loop.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

// --- Engine-operation guard ---------------------------------------------

struct SGuardCase
{
    // Becomes the suffix of the generated test's name, so it has to be unique in the table and
    // made of letters, digits and underscores; GoogleTest rejects other names.
    const char *name;
    // Ids in the order the requests are made. They start at 1 because the test gives id 0 to the
    // first operation.
    std::vector<int> requestsDuringRun;  // requests made while the first operation runs
    // At most one id in this table, since the guard holds a single request and a newer one takes
    // its place.
    std::vector<int> expectedAfter;      // what runs once the first has ended
};

// Holds no state of its own. The guard and the record of what ran are made inside the test body,
// so one row cannot leave a request behind for the next.
class EngineGuardTable : public ::testing::TestWithParam<SGuardCase>
{
};

// Requests made inside a running operation must be refused at once, stay put while events are
// processed, and shrink to the newest one, which starts from the event loop. For newestOfTwo the
// record goes from 0 alone, still 0 after the outer call returns, to 0 and 2 after one turn of the
// loop; request 1 is lost on purpose.
TEST_P(EngineGuardTable, RequestsDuringAnOperationWaitAndTheNewestRunsAfter)
{
    const SGuardCase &c = GetParam();
    CEngineGuard guard;
    std::vector<int> ran;
    // Counts operations that began while another was still on the stack. It works together with
    // depth, which each operation raises on entry and lowers on leaving, so a value above zero on
    // entry means nesting.
    int nestedStarts = 0;
    int depth = 0;
    // Builds the request for one id. The id is captured by value because the request runs long
    // after the loop variable is gone; the counters and the record are captured by reference, and
    // the event processing below happens while they still exist.
    auto operation = [&](int id) {
        return [&, id] {
            if (depth > 0)
                ++nestedStarts;
            ++depth;
            ran.push_back(id);
            --depth;
        };
    };

    // One answer per request made during the run. Run returns true when it carried the operation
    // out at once and false when it kept it for later.
    std::vector<bool> ranAtOnce;
    // The first operation counts itself in depth by hand, because it does not come from the
    // factory above. Without that step a request started from the nested event processing would
    // not be seen as nested.
    const bool firstRan = guard.Run([&] {
        ++depth;
        ran.push_back(0);
        for (int id : c.requestsDuringRun)
            ranAtOnce.push_back(guard.Run(operation(id)));
        // The progress window processes events while the computation runs:
        // nothing kept may start from there.
        ProcessEventsAsProgressWindow();
        // Checked while the operation is still running, so a request started by the nested event
        // loop shows up here as a second entry and not just as a wrong order at the end.
        EXPECT_EQ(ran, std::vector<int>{0});
        --depth;
    });
    EXPECT_TRUE(firstRan);
    // A vector of as many false values as there were requests. For the row without requests both
    // sides are empty, which makes the same line hold for it.
    EXPECT_EQ(ranAtOnce, std::vector<bool>(c.requestsDuringRun.size(), false));
    // The kept request must still be there after the outer call has returned, and the guard must
    // report nothing for the row without requests.
    EXPECT_EQ(guard.HasPending(), !c.requestsDuringRun.empty());
    // Not from inside the call that ended the first operation ...
    EXPECT_EQ(ran, std::vector<int>{0});
    // ... but from the event loop afterwards.
    ProcessEventsAsProgressWindow();
    // The expected record starts with the first operation's 0 and goes on with the row's
    // follow-up. The row newestOfFive gives 0 and 1, the row none just 0.
    std::vector<int> expected{0};
    expected.insert(expected.end(), c.expectedAfter.begin(), c.expectedAfter.end());
    EXPECT_EQ(ran, expected);
    EXPECT_EQ(nestedStarts, 0);
    // Once the kept request has run the slot is empty and the guard idle again, so a second turn
    // of the event loop would have nothing to start.
    EXPECT_FALSE(guard.HasPending());
    EXPECT_FALSE(guard.IsBusy());
}

// The last row counts down from 5 to 1, so the newest request has the smallest id. A guard that
// kept the oldest would run 5, and so would one that kept the largest; the expected 1 fits the
// newest alone.
INSTANTIATE_TEST_SUITE_P(Requests, EngineGuardTable,
                         ::testing::Values(SGuardCase{"none", {}, {}}, SGuardCase{"one", {1}, {1}},
                                           SGuardCase{"newestOfTwo", {1, 2}, {2}},
                                           SGuardCase{"newestOfFive", {5, 4, 3, 2, 1}, {1}}),
                         [](const ::testing::TestParamInfo<SGuardCase> &info) { return std::string(info.param.name); });

// Plays the guard's main use through real events: a control keeps changing while a computation
// runs. Three key presses raise three change signals with 1, 2 and 3, each signal makes a request,
// and each request replaces the one before. One follow-up computation with 3 is left, not three.
TEST(EngineGuard, SliderMovedDuringAComputationRecomputesOnceWithItsLastValue)
{
    CEngineGuard guard;
    QSlider slider(Qt::Horizontal);
    // A range of 10 with a step of 1 leaves room for three presses to the right, so the slider
    // ends at 3 without being stopped by its limit. The start value is set before the signal is
    // connected and asks for no computation.
    slider.setRange(0, 10);
    slider.setSingleStep(1);
    slider.setValue(0);

    // One computation: the value it was given and whether another one was still under way when it
    // started.
    struct SRun
    {
        int value;
        bool nested;
    };
    std::vector<SRun> runs;
    bool computing = false;
    // Notes the state of computing before setting it, so a nested start is recorded as such. Only
    // the first computation posts key presses; if the follow-up did too, it would raise new
    // requests and the count of runs would not settle at two.
    auto compute = [&](int value, bool postMoves) {
        runs.push_back({value, computing});
        computing = true;
        if (postMoves) {
            // The user presses the arrow key three times while the
            // computation runs; the progress window delivers the events.
            for (int i = 0; i < 3; ++i)
                QCoreApplication::postEvent(&slider, new QKeyEvent(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier));
            // The presses were queued with postEvent, which takes over the event objects, and are
            // delivered here. The slider moves at once while the guard still counts the first
            // computation as running.
            ProcessEventsAsProgressWindow();
        }
        computing = false;
    };
    // The value is copied into the request, so the kept request carries the value of its own
    // signal. The guard is the connection's context object, which ends the connection with the
    // guard.
    QObject::connect(&slider, &QSlider::valueChanged, &guard,
                     [&](int value) { guard.Run([&, value] { compute(value, false); }); });

    guard.Run([&] { compute(slider.value(), true); });
    // The control itself has followed the keys although no new computation has run yet. Holding
    // back the work must not hold back the slider.
    EXPECT_EQ(slider.value(), 3);
    ASSERT_EQ(runs.size(), 1u);
    ProcessEventsAsProgressWindow();

    // An assertion that stops the test, because the lines below index both entries.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].value, 0);
    EXPECT_EQ(runs[1].value, 3);
    EXPECT_FALSE(runs[0].nested);
    EXPECT_FALSE(runs[1].nested);
}

// A kept request gets its turn through the event loop, and that turn can arrive while a different
// operation is already running. The turn must then pass without starting anything and come again
// later. The order 2, 1 shows this: the older request 1 runs after the operation that overtook it.
TEST(EngineGuard, KeptRequestWaitsForAnOperationBegunBeforeItsTurn)
{
    CEngineGuard guard;
    std::vector<int> ran;
    // The outer operation does no work of its own. It makes the guard busy just long enough for
    // the inner request to be kept.
    guard.Run([&] { guard.Run([&] { ran.push_back(1); }); });
    ASSERT_TRUE(guard.HasPending());
    // Another operation begins before the event loop turns; its progress
    // window delivers the kept request's turn, which must wait again.
    guard.Run([&] {
        // Records itself before processing events, so the check after it can tell a single entry 2
        // from a record in which request 1 slipped in.
        ran.push_back(2);
        ProcessEventsAsProgressWindow();
        EXPECT_EQ(ran, std::vector<int>{2});
    });
    // The second turn. The first one was used up inside operation 2, so without a renewed turn the
    // request would stay kept and the record would end at 2.
    ProcessEventsAsProgressWindow();
    EXPECT_EQ(ran, (std::vector<int>{2, 1}));
}

// A scope makes the guard busy for work that does not go through Run. Scopes may nest: the guard
// has to stay busy until the outermost one ends, and a request made inside is treated as one made
// during an operation.
TEST(EngineGuard, ScopeMarksAnOperationStartedElsewhere)
{
    CEngineGuard guard;
    std::vector<int> ran;
    {
        CEngineGuard::CScope outer(guard);
        {
            // The inner scope ends at the next closing brace while the outer one is still open. If
            // leaving it freed the guard, the checks that follow would find an idle guard and the
            // request could start too early.
            CEngineGuard::CScope inner(guard);
            EXPECT_FALSE(guard.Run([&] { ran.push_back(1); }));
        }
        EXPECT_TRUE(guard.IsBusy());
        // A turn of the event loop between the end of the inner and of the outer scope; the kept
        // request must let it pass.
        ProcessEventsAsProgressWindow();
        EXPECT_TRUE(ran.empty());
    }
    EXPECT_FALSE(guard.IsBusy());
    // With both scopes gone the request runs from the event loop, just as after an operation
    // started by Run.
    ProcessEventsAsProgressWindow();
    EXPECT_EQ(ran, std::vector<int>{1});
}

// Keeping a request and dropping it are two separate steps. The signal for the deferral still
// comes once, at the moment the request is kept, but after DropPending no later turn of the event
// loop may find anything to run.
TEST(EngineGuard, DroppedRequestNeverRuns)
{
    CEngineGuard guard;
    int ran = 0;
    int deferred = 0;
    QObject::connect(&guard, &CEngineGuard::requestDeferred, [&] { ++deferred; });
    guard.Run([&] {
        guard.Run([&] { ++ran; });
        // Dropped from inside the operation that is still running, so the request is gone before
        // the guard would look for follow-up work.
        guard.DropPending();
    });
    ProcessEventsAsProgressWindow();
    EXPECT_EQ(deferred, 1);
    EXPECT_EQ(ran, 0);
    EXPECT_FALSE(guard.HasPending());
}

// An exception passes through Run to its caller, yet the guard must not stay busy, since later
// requests would then be kept for good. The request made before the failure is not lost with it:
// it runs on the next turn and brings the counter to 1.
TEST(EngineGuard, FailedOperationLeavesTheGuardFree)
{
    CEngineGuard guard;
    int ran = 0;
    // The inner request is made before the throw, so the guard has both a pending request and an
    // unwinding operation to deal with.
    EXPECT_THROW(guard.Run([&] {
        guard.Run([&] { ++ran; });
        throw std::runtime_error("engine failure");
    }),
                 std::runtime_error);
    EXPECT_FALSE(guard.IsBusy());
    ProcessEventsAsProgressWindow();
    EXPECT_EQ(ran, 1);
    // A fresh operation runs at once again, which raises the counter from 1 to 2 and returns true.
    EXPECT_TRUE(guard.Run([&] { ++ran; }));
    EXPECT_EQ(ran, 2);
}

// --- The main window's actions, menus, tool bars, shortcuts and title -------

// The shortcut file the window reads in these tests.
const QList<CShortcutHelper::SConfiguredShortcut> kShortcutFile = {
    {QStringLiteral("Menu"), QStringLiteral("newProjectAct"), QStringLiteral("Ctrl+N")},
    {QStringLiteral("Menu"), QStringLiteral("loadImageAct"), QStringLiteral("QKeySequence::Open")},
    {QStringLiteral("Menu"), QStringLiteral("saveProjectAct"), QStringLiteral("Ctrl+S")},
    {QStringLiteral("Menu"), QStringLiteral("exitAct"), QStringLiteral("Ctrl+Q")},
    {QStringLiteral("Menu"), QStringLiteral("postProcessingAct"), QStringLiteral("Ctrl+P")},
    {QStringLiteral("Menu"), QStringLiteral("propertiesAct"), QStringLiteral("Ctrl+,")},
    {QStringLiteral("Menu"), QStringLiteral("showHistogramMenuAct"), QStringLiteral("Ctrl+H, Ctrl+J")},
    {QStringLiteral("Menu"), QStringLiteral("showFullscreenAct"), QStringLiteral("F11")},
    {QStringLiteral("Menu"), QStringLiteral("frameColorAct"), QString()},
    {QStringLiteral("Menu"), QStringLiteral("timelineWindowAct"), QStringLiteral("Qt::Key_Space")},
    // Not a menu action's category: must not reach the menu actions.
    {QStringLiteral("Other"), QStringLiteral("aboutAct"), QStringLiteral("Ctrl+A")},
    {QStringLiteral("Other"), QStringLiteral("zoomIn"), QStringLiteral("Ctrl++")},
    {QStringLiteral("Other"), QStringLiteral("magnifierLock"), QStringLiteral("M")},
    {QStringLiteral("OrvAlgorithmBrowser"), QStringLiteral("zoomIn"), QStringLiteral("Qt::Key_Plus")},
    {QStringLiteral("OrvAlgorithmBrowser"), QStringLiteral("select"), QStringLiteral("Return")},
};

// Stands in for the desktop's browser. QDesktopServices calls the handler by the slot's name, so
// this has to be a QObject with a real slot, and the moc output included further down in this
// source is needed for it.
class DeliveredUrls : public QObject
{
    Q_OBJECT

public:
    // In order of delivery. Tests clear it before each row so that sizes and indexes speak of that
    // row alone.
    std::vector<QUrl> urls;

public slots:
    // Looked up by the text "open" in SetUp; renaming it needs the same change there, because the
    // compiler does not check the string.
    void open(const QUrl &url) { urls.push_back(url); }
};

// Gives each test its own home folder, a known shortcut file and a catcher for opened addresses,
// and builds the main window on first use. The late construction matters: whatever the window
// reads while it is built, such as the shortcut file, can be changed by a test before its first
// call of Window.
class ActionsTest : public ::testing::Test
{
protected:
    // Prepares what the window reads before the window exists. None of it may move behind the
    // first call of Window, because the keys are taken from the file during construction.
    void SetUp() override
    {
        ASSERT_TRUE(m_Home.isValid());
        // Noted apart from the value, since qgetenv gives an empty array for an unset variable as
        // well as for an empty one, and the two are restored differently.
        m_bHadHome = qEnvironmentVariableIsSet("HOME");
        m_OldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_Home.path()));
        const QString shortcuts = m_Home.filePath(QStringLiteral("shortcuts.ini"));
        // Written from the list above with the program's own helper, so the tests also go through
        // its writing of the file.
        ASSERT_TRUE(CShortcutHelper::WriteShortcutFile(shortcuts, kShortcutFile));
        OrvMainWindow::SetShortcutFilePath(shortcuts);
        // More schemes are caught than the program is meant to open. A wrongly accepted file or
        // script address then lands in the list and fails a check, and does not start a program on
        // the machine that runs the tests.
        for (const char *scheme : {"http", "https", "file", "ftp", "mailto", "javascript"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_Urls, "open");
    }

    // Undoes SetUp from the window outwards. The window goes first, while its home folder,
    // shortcut path and address handlers are still in place, because its destructor may still use
    // them.
    void TearDown() override
    {
        m_pWindow.reset();
        OrvMainWindow::SetShortcutFilePath(QString());
        // The handlers refer to a member of this fixture, so they have to be taken back before the
        // fixture is destroyed.
        for (const char *scheme : {"http", "https", "file", "ftp", "mailto", "javascript"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        // Puts back the earlier state of the variable, including the state of not being set at
        // all.
        if (m_bHadHome)
            qputenv("HOME", m_OldHome);
        else
            qunsetenv("HOME");
    }

    // Returns the same window until a test resets the pointer; the call after that builds a new
    // one. Code that has to run before construction therefore belongs before the first call.
    OrvMainWindow &Window()
    {
        if (!m_pWindow)
            m_pWindow = std::make_unique<OrvMainWindow>(0, QString(), QStringLiteral("Linux (x64 Client)"));
        // The third argument is the platform text; the benchmark test finds it again at the head
        // of its report.
        return *m_pWindow;
    }

    // Removed with its contents when the fixture is destroyed. The shortcut files of the tests are
    // written here too.
    QTemporaryDir m_Home;
    bool m_bHadHome = false;
    QByteArray m_OldHome;
    DeliveredUrls m_Urls;
    // Declared last, so it would be destroyed before the members it may depend on even if TearDown
    // had not reset it.
    std::unique_ptr<OrvMainWindow> m_pWindow;
};

QString ShortcutText(const QAction *action)
{
    // The portable form does not depend on the language or the platform, so the tables can compare
    // with plain texts such as Ctrl+S. An action without a key gives an empty string.
    return action->shortcut().toString(QKeySequence::PortableText);
}

// Four states in one value, so that a table row cannot claim a check mark for an action that has
// none.
enum ECheck
{
    eNOT_CHECKABLE,
    eUNCHECKED,
    eCHECKED,
    eCHECKABLE,  // checkable; its check mark follows the current style
};

// One row of the table of actions: how to find the action in a window and what it must look like
// before any document is open.
struct SActionCase
{
    const char *name;
    // A function and not a pointer, because the table is built independently of the window whose
    // actions it describes.
    std::function<QAction *(const OrvMainWindow &)> action;
    QString text;
    QString shortcut;
    bool enabled;
    ECheck check;
};

// Every action right after construction. Actions whose work belongs to parts
// of the program that are not there yet wait disabled.
std::vector<SActionCase> ActionCases()
{
    // The full rich text of the action, compared character by character. It is the action's text
    // itself and not a tool tip, which is why the tool bar listing further down replaces it by a
    // short word.
    const QString veltro = QStringLiteral("<H3><p>Überträgt das aktuelle Bild an die ausgewählte Anwendung der "
                                          "'Veltro'-Produktfamilie.</p></H3><p></p>");
    const QString quit = QStringLiteral("Ctrl+Q");
    // The file names this key by its standard name, so the expected text is the platform's own
    // first binding for opening. If the platform has none, value(0) gives an empty key and the
    // expected text is empty too.
    const QString open = QKeySequence(QKeySequence::keyBindings(QKeySequence::Open).value(0))
                             .toString(QKeySequence::PortableText);
    using W = const OrvMainWindow &;
    // The keys follow from the shortcut file above. Of the two keys for the histogram, Ctrl+H and
    // Ctrl+J, the first becomes the action's key. The name Qt::Key_Space comes out as Space. The
    // about action stays without a key, because its entry stands under Other and not under Menu.
    std::vector<SActionCase> cases = {
        {"newProject", [](W w) { return w.m_pNewProjectAct; }, "Startseite", "Ctrl+N", true, eNOT_CHECKABLE},
        {"loadImage", [](W w) { return w.m_pLoadImageAct; }, "Acutix Einzelbild laden...", open, true, eNOT_CHECKABLE},
        {"exposureSeriesBrowse", [](W w) { return w.m_pExposureSeriesBrowseAct; }, "Bilddaten-Browser...", "", true,
         eNOT_CHECKABLE},
        {"historyShow", [](W w) { return w.m_pHistoryShowAct; }, "History anzeigen...", "", true, eNOT_CHECKABLE},
        {"saveResultImage", [](W w) { return w.m_pSaveResultImageAct; }, "Ergebnisbild speichern...", "", false,
         eNOT_CHECKABLE},
        {"sendResultImageTo", [](W w) { return w.m_pSendResultImageToAct; }, "Ergebnisbild extern öffnen", "", false,
         eNOT_CHECKABLE},
        {"createExposureSeries", [](W w) { return w.m_pCreateExposureSeriesAct; }, "Belichtungsreihe erzeugen...", "",
         false, eNOT_CHECKABLE},
        {"openProject", [](W w) { return w.m_pOpenProjectAct; }, "Projekt öffnen...", "", true, eNOT_CHECKABLE},
        {"saveProject", [](W w) { return w.m_pSaveProjectAct; }, "Projekt speichern", "Ctrl+S", false, eNOT_CHECKABLE},
        {"saveProjectAs", [](W w) { return w.m_pSaveProjectAsAct; }, "Projekt speichern unter...", "", false,
         eNOT_CHECKABLE},
        {"exit", [](W w) { return w.m_pExitAct; }, "Beenden", quit, true, eNOT_CHECKABLE},
        {"rawModule", [](W w) { return w.m_pRawModuleAct; }, "Raw Adjust Window", "", false, eNOT_CHECKABLE},
        {"postProcessing", [](W w) { return w.m_pPostProcessingAct; }, "Tonemapping/Post-Processing", "Ctrl+P", false,
         eUNCHECKED},
        {"showExif", [](W w) { return w.m_pExifAct; }, "Exif", "", false, eUNCHECKED},
        {"showHistogramMenu", [](W w) { return w.m_pHistogramMenuAct; }, "Histogramm", "Ctrl+H", false, eUNCHECKED},
        {"showFullscreen", [](W w) { return w.m_pFullscreenAct; }, "Interface ein/ausblenden", "F11", false,
         eUNCHECKED},
        {"styleSheetFree", [](W w) { return w.m_apStyleSheetAct[0]; }, "StyleSheet free", "", true, eCHECKABLE},
        // The default window state switches the frame colour off, which gives
        // the action its first text.
        {"frameColor", [](W w) { return w.m_pFrameColorAct; }, "Rahmenfarbe: Graukarte", "", false, eUNCHECKED},
        {"restoreDefaultWindowState", [](W w) { return w.m_pRestoreDefaultWindowStateAct; }, "Fenster zurücksetzen",
         "", true, eNOT_CHECKABLE},
        {"batchProcessing", [](W w) { return w.m_pBatchProcessingAct; }, "Stapelverarbeitung...", "", true,
         eNOT_CHECKABLE},
        {"batchProcessingHDR32", [](W w) { return w.m_pBatchProcessingHDR32Act; }, "Stapelverarbeitung 32-Bit HDR...",
         "", true, eNOT_CHECKABLE},
        {"rawDevelopment", [](W w) { return w.m_pRawDevelopmentAct; }, "RAW-Entwicklung acutix...", "", true,
         eNOT_CHECKABLE},
        {"benchmark", [](W w) { return w.m_pBenchmarkAct; }, "Benchmark", "", true, eNOT_CHECKABLE},
        {"properties", [](W w) { return w.m_pPropertiesAct; }, "Einstellungen...", "Ctrl+,", true, eNOT_CHECKABLE},
        {"setUndo", [](W w) { return w.m_pSetUndoAct; }, "Undopunkt setzen", "", false, eNOT_CHECKABLE},
        {"timelineWindow", [](W w) { return w.m_pTimelineWindowAct; }, "Timeline", "Space", false, eUNCHECKED},
        // No link file gives the homepage a web address here.
        {"homepage", [](W w) { return w.m_pHomepageAct; }, "Acutix Homepage", "", false, eNOT_CHECKABLE},
        {"shortcut", [](W w) { return w.m_pShortcutAct; }, "Shortcut Window...", "", true, eNOT_CHECKABLE},
        {"rawformat", [](W w) { return w.m_pRawformatAct; }, "Rawformat Window...", "", true, eNOT_CHECKABLE},
        {"about", [](W w) { return w.m_pAboutAct; }, "Über Acutix...", "", true, eNOT_CHECKABLE},
        {"importAddon", [](W w) { return w.m_pImportAddonAct; }, "Addon importieren", "", true, eNOT_CHECKABLE},
        {"removeAddon", [](W w) { return w.m_pRemoveAddonAct; }, "Addon entfernen", "", true, eNOT_CHECKABLE},
        {"infoAddon", [](W w) { return w.m_pInfoAddonAct; }, "Addon Informationen", "", true, eNOT_CHECKABLE},
        {"sendResultImageToVeltro", [](W w) { return w.m_pSendResultImageToVeltroAct; }, veltro, "", false,
         eNOT_CHECKABLE},
        // The compare dock opens also without a document (it stays empty then).
        {"compareWindow", [](W w) { return w.m_pCompareWindowAct; }, "Compare Window", "", true, eUNCHECKED},
        {"showHistogram", [](W w) { return w.m_pHistogramAct; }, "Histogramm", "", false, eUNCHECKED},
        {"printResultImage", [](W w) { return w.m_pPrintResultImageAct; }, "Ergebnisbild drucken...", "", false,
         eNOT_CHECKABLE},
        {"getUndo", [](W w) { return w.m_pGetUndoAct; }, "Undopunkt holen", "", false, eNOT_CHECKABLE},
        {"sequencePlayer", [](W w) { return w.m_pSequencePlayerAct; }, "Bildsequenz Player", "", false,
         eNOT_CHECKABLE},
        {"panoramaView", [](W w) { return w.m_pPanoramaViewAct; }, "Panorama Viewer", "", false, eNOT_CHECKABLE},
        {"updatePage", [](W w) { return w.m_pUpdatePageAct; }, "Acutix updatePage", "", false, eNOT_CHECKABLE},
        {"statistic", [](W w) { return w.m_pStatisticAct; }, "Statistik", "", true, eNOT_CHECKABLE},
        {"help", [](W w) { return w.m_pInfoAct; }, "Informationsfenster", "", false, eUNCHECKED},
    };
    static const char *const styleNames[] = {"styleSheet1", "styleSheet2", "styleSheet3", "styleSheet4",
                                             "styleSheet5", "styleSheet6", "styleSheet7"};
    // Index 0 of the style actions is the free style and has its own row above, so this loop
    // starts at 1. The index is captured by value because the functions are called after the loop
    // has ended.
    for (int i = 1; i <= 7; ++i) {
        cases.push_back({styleNames[i - 1], [i](W w) { return w.m_apStyleSheetAct[size_t(i)]; },
                         QStringLiteral("StyleSheet %1").arg(i), "", true, eCHECKABLE});
    }
    static const char *const fontNames[] = {"fontSize1", "fontSize2", "fontSize3"};
    // The array counts from 0 and the visible text from 1: index 0 is Fontsize 1.
    for (int i = 0; i < 3; ++i) {
        cases.push_back({fontNames[i], [i](W w) { return w.m_apFontSizeAct[size_t(i)]; },
                         QStringLiteral("Fontsize %1").arg(i + 1), "", true, eCHECKABLE});
    }
    // No example project is installed beside the test executable.
    static const char *const exampleNames[] = {"example1", "example2", "example3"};
    // The three share the same text, so the row's name is the one thing that tells them apart in a
    // failure message.
    for (int i = 0; i < 3; ++i) {
        cases.push_back({exampleNames[i], [i](W w) { return w.m_apExampleAct[size_t(i)]; },
                         QStringLiteral("Beispiel laden"), "", false, eNOT_CHECKABLE});
    }
    return cases;
}

// Walks the table on a single untouched window. The trace names the row, since the checks
// themselves would report bare values.
TEST_F(ActionsTest, EveryActionAfterConstruction)
{
    const OrvMainWindow &window = Window();
    for (const SActionCase &c : ActionCases()) {
        SCOPED_TRACE(c.name);
        const QAction *action = c.action(window);
        // Stops the test at a missing action; the checks below would follow the null pointer.
        ASSERT_NE(action, nullptr);
        // Being a child of the window is what deletes the action with it, and other tests find the
        // actions by walking the window's children.
        EXPECT_EQ(action->parent(), &window);
        EXPECT_FALSE(action->icon().isNull());
        EXPECT_EQ(action->text(), c.text);
        EXPECT_EQ(ShortcutText(action), c.shortcut);
        EXPECT_EQ(action->isEnabled(), c.enabled);
        EXPECT_EQ(action->isCheckable(), c.check != eNOT_CHECKABLE);
        // For rows marked as merely checkable the check mark is left open, because it depends on
        // the current style and font size. A separate test counts those marks.
        if (c.check == eCHECKED || c.check == eUNCHECKED) {
            EXPECT_EQ(action->isChecked(), c.check == eCHECKED);
        }
    }
}

// Compares pointers, not texts, since several actions share a text. Two members that point at the
// same action would pass the table test when their expectations agree, but are caught here.
TEST_F(ActionsTest, EveryActionIsMadeOnceAndNoneIsMissing)
{
    const OrvMainWindow &window = Window();
    std::vector<const QAction *> seen;
    for (const SActionCase &c : ActionCases()) {
        const QAction *action = c.action(window);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), action), 0) << c.name;
        seen.push_back(action);
    }
    // The sum of the table: 43 written rows, 7 styles, 3 font sizes and 3 examples. A new action
    // needs a row in the table and a new number here.
    EXPECT_EQ(seen.size(), 56u);
}

// Reads the shortcut file that comes with the sources and checks both directions: each of its menu
// entries must have become the key of some action of the window, and the number of entries must
// match.
TEST_F(ActionsTest, EveryMenuKeyOfTheInstalledShortcutFileIsAnActionsKey)
{
    const QString installed = QStringLiteral(ACUTIX_SOURCE_DIR "/resources/settings/shortcuts.ini");
    // Replaces the path set by SetUp. It has to come before the first call of Window, which reads
    // the file while it is built.
    OrvMainWindow::SetShortcutFilePath(installed);
    const OrvMainWindow &window = Window();
    CShortcutHelper file(installed);
    // GetShortcut looks names up within the chosen category, so this has to precede the loop.
    file.SetCategory(QStringLiteral("Menu"));
    QList<QKeySequence> bound;
    // Searches all levels of children, so keys of actions that belong to a dock or another child
    // are found as well.
    for (const QAction *action : window.findChildren<QAction *>())
        if (!action->shortcut().isEmpty())
            bound << action->shortcut();
    int menuKeys = 0;
    for (const CShortcutHelper::SConfiguredShortcut &entry : file.GetConfiguredShortcuts()) {
        if (entry.category != QLatin1String("Menu"))
            continue;
        ++menuKeys;
        SCOPED_TRACE(entry.name.toStdString());
        // Turns the entry's text into a key without added modifiers. An empty result means the
        // text could not be used as a key, and the search below would say nothing useful.
        const QKeySequence key = file.GetShortcut(entry.name, CShortcutHelper::eMOD_NONE);
        ASSERT_FALSE(key.isEmpty());
        EXPECT_TRUE(bound.contains(key)) << key.toString(QKeySequence::PortableText).toStdString();
    }
    // The window gives keys to 23 actions; the file names those and no more.
    EXPECT_EQ(menuKeys, 23);
}

// Each group works as a choice of one: exactly one style and one font size carry a mark. Counting
// the marks finds both a group without a mark and one with two.
TEST_F(ActionsTest, StyleActionsCheckTheCurrentStyleOnly)
{
    const OrvMainWindow &window = Window();
    int checkedStyles = 0;
    for (const QAction *action : window.m_apStyleSheetAct)
        checkedStyles += action->isChecked() ? 1 : 0;
    int checkedFonts = 0;
    for (const QAction *action : window.m_apFontSizeAct)
        checkedFonts += action->isChecked() ? 1 : 0;
    EXPECT_EQ(checkedStyles, 1);
    EXPECT_EQ(checkedFonts, 1);
    // The stored font size is used as an index into the three actions, so it has to stay between 0
    // and 2.
    EXPECT_TRUE(window.m_apFontSizeAct[size_t(window.m_iStyleFontSize)]->isChecked());
}

// The test's file gives a key to zooming in and to the magnifier lock, but not to the two other
// zoom commands. For those no shortcut object may be made at all, so code that uses these members
// has to expect null.
TEST_F(ActionsTest, OtherShortcutsAreMadeOnlyWhenConfigured)
{
    const OrvMainWindow &window = Window();
    struct SCase
    {
        const char *name;
        QShortcut *shortcut;
        QString key;
        bool enabled;
    };
    // Zooming in stands twice in the file, as Ctrl++ under Other and as a plain plus under the
    // variant browser. The window has to take the first; the browser's test checks the second.
    const SCase cases[] = {
        {"zoomIn", window.m_pZoomInShortcut, QStringLiteral("Ctrl++"), true},
        {"zoomOut", window.m_pZoomOutShortcut, QString(), false},
        {"zoomActualSize", window.m_pZoomActualSizeShortcut, QString(), false},
        {"magnifierLock", window.m_pMagnifierLockShortcut, QStringLiteral("M"), true},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A row without a key expects null and ends here, before the lines that follow the
        // pointer.
        if (c.key.isEmpty()) {
            EXPECT_EQ(c.shortcut, nullptr);
            continue;
        }
        ASSERT_NE(c.shortcut, nullptr);
        EXPECT_EQ(c.shortcut->key().toString(QKeySequence::PortableText), c.key);
        // The key acts while the window is the active one, whichever of its widgets has the focus.
        EXPECT_EQ(c.shortcut->context(), Qt::WindowShortcut);
        EXPECT_EQ(c.shortcut->parent(), &window);
        EXPECT_EQ(c.shortcut->isEnabled(), c.enabled);
    }
    // The helper is needed only while the window reads its keys; after construction the member is
    // null and must not be used.
    EXPECT_EQ(window.m_pShortcutHelper, nullptr);
}

// A readable picture of a menu: texts, "—" for separators, "[title]" for a
// sub-menu.
QStringList Entries(const QMenu *menu, const std::vector<std::pair<const QMenu *, QString>> &subMenus)
{
    // Texts are collected in menu order, so a single comparison of lists checks the order, the
    // separators and the entries together.
    QStringList entries;
    for (const QAction *action : menu->actions()) {
        if (action->isSeparator()) {
            entries << QStringLiteral("—");
            continue;
        }
        QString entry = action->text();
        // A sub-menu is recognised by its pointer and gets its short name in brackets. The list
        // must hold no null menus: an ordinary action has no menu either, and would compare equal
        // to one.
        for (const auto &[subMenu, name] : subMenus) {
            if (action->menu() == subMenu)
                entry = QStringLiteral("[") + name + QStringLiteral("]");
        }
        entries << entry;
    }
    return entries;
}

TEST_F(ActionsTest, MenuBarAndMenus)
{
    // Checks structure, not behaviour: the bar's titles first, then the menus one by one.
    // Sub-menus appear as a bracketed name in their parent and have a row of their own for what is
    // inside.
    const OrvMainWindow &window = Window();
    const std::vector<std::pair<const QMenu *, QString>> subMenus = {
        {window.m_pProjectMenu, QStringLiteral("project")},
        {window.m_pStyleMenu, QStringLiteral("style")},
        {window.m_pFontMenu, QStringLiteral("font")},
    };

    QStringList bar;
    for (const QAction *action : window.menuBar()->actions())
        bar << action->text();
    // Five titles. The add-on menu is built and checked further down but has no place in the bar.
    EXPECT_EQ(bar, (QStringList{"Datei", "Bearbeiten", "Ansicht", "Extras", "Information"}));

    struct SCase
    {
        const char *name;
        const QMenu *menu;
        QStringList entries;
    };
    // The view menu has two separators in a row where nothing stands between two groups. They are
    // listed as they are, so a group added there changes the expected list.
    const SCase cases[] = {
        {"file", window.m_pFileMenu,
         {"Startseite", "—", "Acutix Einzelbild laden...", "Bilddaten-Browser...", "History anzeigen...", "—",
          "Ergebnisbild speichern...", "Ergebnisbild extern öffnen", "Belichtungsreihe erzeugen...", "—", "[project]",
          "—", "Beenden"}},
        {"project", window.m_pProjectMenu, {"Projekt öffnen...", "Projekt speichern", "Projekt speichern unter..."}},
        {"edit", window.m_pEditMenu, {"Raw Adjust Window", "Tonemapping/Post-Processing"}},
        {"view", window.m_pViewMenu,
         {"Exif", "Histogramm", "Interface ein/ausblenden", "—", "—", "[style]", "[font]", "—",
          "Rahmenfarbe: Graukarte", "—", "Fenster zurücksetzen"}},
        {"style", window.m_pStyleMenu,
         {"StyleSheet free", "StyleSheet 1", "StyleSheet 2", "StyleSheet 3", "StyleSheet 4", "StyleSheet 5",
          "StyleSheet 6", "StyleSheet 7"}},
        {"font", window.m_pFontMenu, {"Fontsize 1", "Fontsize 2", "Fontsize 3"}},
        {"extras", window.m_pExtrasMenu,
         {"Stapelverarbeitung...", "Stapelverarbeitung 32-Bit HDR...", "RAW-Entwicklung acutix...", "—", "Benchmark", "—", "Einstellungen...", "—",
          "Undopunkt setzen", "Timeline"}},
        {"info", window.m_pInfoMenu,
         {"Acutix Homepage", "Shortcut Window...", "Rawformat Window...", "—", "Über Acutix..."}},
        {"addon", window.m_pAddonMenu, {"Addon importieren", "Addon entfernen", "Addon Informationen"}},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.menu, nullptr);
        EXPECT_EQ(Entries(c.menu, subMenus), c.entries);
    }
    // A menu's title is not part of the listings above, so four of them are checked here on their
    // own.
    EXPECT_EQ(window.m_pFileMenu->title(), "Datei");
    EXPECT_EQ(window.m_pProjectMenu->title(), "Projekte...");
    EXPECT_EQ(window.m_pFontMenu->title(), "Fontsize...");
    EXPECT_EQ(window.m_pAddonMenu->title(), "Addons");
}

TEST_F(ActionsTest, SendToMenuKeepsTheExternalProgramLabelsOfItsCreation)
{
    // The entries take the names of the external programs from the options once, when the menu is
    // made. A name changed later in the options window's data must leave the existing entry alone.
    OrvMainWindow &window = Window();
    ASSERT_NE(window.m_pSendResultImageToMenu, nullptr);
    EXPECT_EQ(window.m_pSendResultImageToAct->menu(), window.m_pSendResultImageToMenu);
    // Without a parent the menu is not deleted by Qt's child clean-up, so the window has to
    // release it itself. The teardown test checks that this happens.
    EXPECT_EQ(window.m_pSendResultImageToMenu->parent(), nullptr);
    QStringList labels;
    for (const QAction *action : window.m_pSendResultImageToMenu->actions())
        labels << action->text();
    EXPECT_EQ(labels,
              (QStringList{"Bildbearbeiter", "Bildbearbeiter CS6", "Bildbearbeiter LR4", "Bildbearbeiter ELE11"}));
    // Changes the source of the first label directly. If the menu read it afresh, the next line
    // would see the new text.
    window.m_pOptionsWindow->m_strExternalName[0] = QStringLiteral("changed later");
    EXPECT_EQ(window.m_pSendResultImageToMenu->actions().value(0)->text(), "Bildbearbeiter");
}

// A readable picture of the main tool bar.
QStringList ToolBarEntries(const OrvMainWindow &window)
{
    QStringList entries;
    // Widgets in a tool bar are wrapped in actions of their own, so the logo button and the family
    // box are recognised by the widget behind the action. The comparisons come before the plain
    // text, which is no use for those two.
    for (QAction *action : window.m_pToolBar->actions()) {
        if (action->isSeparator())
            entries << QStringLiteral("—");
        else if (window.m_pToolBar->widgetForAction(action) == window.m_pLogoButton)
            entries << QStringLiteral("logo");
        else if (window.m_pToolBar->widgetForAction(action) == window.m_pVeltroComboBox)
            entries << QStringLiteral("family");
        else if (action == window.m_pSendResultImageToVeltroAct)
            entries << QStringLiteral("sendToFamily");
        else
            entries << action->text();
    }
    return entries;
}

// The set shown without a document. Both the freshly built window and a call of setupToolBar with
// false must give exactly this list.
const QStringList kStartToolBar = {"logo",
                                   "—",
                                   "Bilddaten-Browser...",
                                   "—",
                                   "History anzeigen...",
                                   "—",
                                   "Acutix Einzelbild laden...",
                                   "Projekt öffnen...",
                                   "—",
                                   "Stapelverarbeitung..."};

// Runs the same checks over both tool bars, so a setting made for one and forgotten for the other
// is found.
TEST_F(ActionsTest, ToolBarsAreSetUpAlike)
{
    const OrvMainWindow &window = Window();
    struct SCase
    {
        const char *name;
        const QToolBar *bar;
        const char *title;
    };
    const SCase cases[] = {{"toolBar", window.m_pToolBar, "Werkzeugleiste"},
                           {"toolBarImage", window.m_pImageToolBar, "Bildfunktionen"}};
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.bar, nullptr);
        // Qt recognises a tool bar in a saved window state by its object name, so the names have
        // to stay as they are.
        EXPECT_EQ(c.bar->objectName(), c.name);
        EXPECT_EQ(c.bar->windowTitle(), c.title);
        EXPECT_EQ(c.bar->orientation(), Qt::Horizontal);
        EXPECT_EQ(c.bar->toolButtonStyle(), Qt::ToolButtonIconOnly);
        EXPECT_EQ(c.bar->iconSize(), QSize(38, 38));
        // The action that would hide the bar from a context menu is disabled, so a user cannot
        // lose the bar that way.
        EXPECT_FALSE(c.bar->toggleViewAction()->isEnabled());
        EXPECT_EQ(c.bar->allowedAreas(), Qt::TopToolBarArea | Qt::BottomToolBarArea);
    }
    // The button is as tall as the icons of the bar, 38 pixels, and wider than they are.
    EXPECT_EQ(window.m_pLogoButton->size(), QSize(68, 38));
    EXPECT_TRUE(window.m_pLogoButton->text().isEmpty());
    EXPECT_FALSE(window.m_pLogoButton->icon().isNull());
    EXPECT_FALSE(window.m_pLogoButton->isCheckable());
    // Its link belongs to a part of the program that is not there yet.
    EXPECT_FALSE(window.m_pLogoButton->isEnabled());
    EXPECT_EQ(ToolBarEntries(window), kStartToolBar);
}

// Switches between the two sets three times, with and without names for the product family. Each
// switch must give the full expected list again, so entries left over from the set before or added
// twice are found.
TEST_F(ActionsTest, ToolBarSetsTable)
{
    struct SCase
    {
        const char *name;
        QStringList families;
        QStringList expected;
    };
    // The part before the place of the family entries; the part after it follows. With names the
    // two family entries stand between them, without names the two parts join directly.
    const QStringList head = {"Startseite", "—", "History anzeigen...", "—", "Projekt speichern", "—",
                              "Raw Adjust Window", "Tonemapping/Post-Processing", "—", "Ergebnisbild speichern..."};
    const QStringList tail = {"—", "Ergebnisbild extern öffnen", "Belichtungsreihe erzeugen...", "—",
                              "Undopunkt setzen", "Timeline", "—", "Compare Window", "—", "Histogramm"};
    const SCase cases[] = {
        {"noFamilyProduct", {}, head + tail},
        {"familyProducts", {"Veltro One", "Veltro Two"}, head + QStringList{"sendToFamily", "family"} + tail},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window for each row, so the second row does not start from tool bars that were
        // already switched by the first.
        m_pWindow.reset();
        OrvMainWindow &window = Window();
        // Set before the call that builds the set, because the presence of names decides whether
        // the family entries are added.
        window.m_listVeltroSeriesNames = c.families;
        window.setupToolBar(true);
        EXPECT_EQ(ToolBarEntries(window), c.expected);
        // The window is not shown in this test, so isVisible would be false for any widget.
        // isVisibleTo asks whether the button would show together with its bar.
        EXPECT_EQ(window.m_pLogoButton->isVisibleTo(window.m_pToolBar), false);
        window.setupToolBar(false);
        EXPECT_EQ(ToolBarEntries(window), kStartToolBar);
        EXPECT_TRUE(window.m_pLogoButton->isVisibleTo(window.m_pToolBar));
        window.setupToolBar(true);
        EXPECT_EQ(ToolBarEntries(window), c.expected);
        if (!c.families.isEmpty()) {
            EXPECT_TRUE(window.m_pVeltroComboBox->isVisibleTo(window.m_pToolBar));
            // Equal limits mean a fixed width, so the box does not grow or shrink with the name
            // chosen.
            EXPECT_EQ(window.m_pVeltroComboBox->minimumWidth(), window.m_pVeltroComboBox->maximumWidth());
        }
    }
}

TEST_F(ActionsTest, FrameColourTextFollowsItsState)
{
    // The text is changed by the check mark, not by a click. The action starts unchecked, so each
    // of the three rows is a real change, and the third shows that the first text comes back.
    OrvMainWindow &window = Window();
    struct SCase
    {
        bool checked;
        const char *text;
    };
    const SCase cases[] = {{true, "Rahmenfarbe: Ambient"}, {false, "Rahmenfarbe: Graukarte"},
                           {true, "Rahmenfarbe: Ambient"}};
    for (const SCase &c : cases) {
        window.m_pFrameColorAct->setChecked(c.checked);
        EXPECT_EQ(window.m_pFrameColorAct->text(), c.text);
    }
}

// --- Title -----------------------------------------------------------------

struct STitleCase
{
    // Also used as the suffix of the generated test's name, so it has to be unique and free of
    // blanks and punctuation.
    const char *name;
    // The value FILTER leaves photo and project out of the title; an empty text is the ordinary
    // program.
    QString pluginType;
    // Follows the version text directly and so brings its own separator. Runs of blanks in it
    // shrink to one.
    QString caption;
    // When set, it takes the place of the photo's path in the title.
    QString projectPath;
    bool unsavedChanges;
    // With several photos the title names the master and counts the others: three paths give the
    // first one and (+2).
    QStringList exposures;  // file paths; the first is the master; none: no document
    QString expected;
};

// Takes the window and its surroundings from ActionsTest and adds the parameter through the
// separate interface, because TestWithParam would bring in a second fixture base.
class TitleTable : public ActionsTest, public ::testing::WithParamInterface<STitleCase>
{
};

// A macro and not a constant, so that the compiler joins it with the literals that follow it in
// the rows below.
#define TITLE_BASE "VERSION_NAME ACUTIX ACUTIX VERSION_PRO (64-Bit) - V1.19.02653"

TEST_P(TitleTable, TitleFollowsTheDocument)
{
    const STitleCase &c = GetParam();
    OrvMainWindow &window = Window();
    // The members are written directly after construction. The title is not derived from them
    // until updateWindowTitle is called further down.
    window.m_strPluginType = c.pluginType;
    window.m_strCaptionText = c.caption;
    window.m_strProjectPath = c.projectPath;
    window.SetProjectChanged(c.unsavedChanges);
    if (!c.exposures.isEmpty()) {
        // Built by hand without loading any file; the title needs the paths and the count alone,
        // so the photos need not exist.
        auto *series = new CExposureSeries(false);
        for (const QString &path : c.exposures) {
            auto *exposure = new CExposure();
            exposure->SetFilePath(path);
            series->m_vecExposures.push_back(exposure);
        }
        // The master must point into the series' own list. It is the photo whose path the title
        // shows.
        series->m_pMaster = series->m_vecExposures.front();
        window.m_pExposureSeries = series;  // the window's from now on
    }
    window.updateWindowTitle();
    EXPECT_EQ(window.windowTitle(), c.expected);
}

// The rows add one condition at a time. A project path wins over the photo's path; unsaved changes
// put an asterisk directly before it; the filter type drops both but keeps the caption, as the
// last row shows with two photos and no (+1).
INSTANTIATE_TEST_SUITE_P(
    Documents, TitleTable,
    ::testing::Values(
        STitleCase{"nothingOpen", "", "", "", false, {}, TITLE_BASE},
        STitleCase{"caption", "", " - Studio  Edition", "", false, {}, TITLE_BASE " - Studio Edition"},
        STitleCase{"oneImage", "", "", "", false, {"/photos/a.jpg"}, TITLE_BASE " - /photos/a.jpg"},
        STitleCase{"threeImages", "", "", "", false, {"/photos/a.tif", "/photos/b.tif", "/photos/c.tif"},
                   TITLE_BASE " - /photos/a.tif (+2)"},
        STitleCase{"projectSaved", "", "", "/p/x.acutixProject", false, {"/photos/a.jpg"},
                   TITLE_BASE " - /p/x.acutixProject"},
        STitleCase{"projectChanged", "", "", "/p/x.acutixProject", true, {"/photos/a.jpg"},
                   TITLE_BASE " - */p/x.acutixProject"},
        STitleCase{"filterPlugin", "FILTER", "", "/p/x.acutixProject", true, {"/photos/a.jpg"}, TITLE_BASE},
        STitleCase{"filterPluginCaption", "FILTER", " - Studio", "", false, {"/photos/a.jpg", "/photos/b.jpg"},
                   TITLE_BASE " - Studio"}),
    [](const ::testing::TestParamInfo<STitleCase> &info) { return std::string(info.param.name); });

TEST_F(ActionsTest, TitleAfterConstructionHasNoDocumentAndNoTrailingBlank)
{
    // Checks the title as construction leaves it, without an extra call of updateWindowTitle. The
    // exact comparison would also show a separator left at the end.
    const OrvMainWindow &window = Window();
    EXPECT_EQ(window.windowTitle(), TITLE_BASE);
}

// --- Links -----------------------------------------------------------------

TEST_F(ActionsTest, OnlyWebAddressesAreOpened)
{
    struct SCase
    {
        const char *address;
        bool opened;
    };
    // Accepted are http and https with a host, in any letter case and with blanks around them.
    // Refused are other schemes, a bare path, the scheme without a host, plain words and the empty
    // text.
    const SCase cases[] = {
        {"https://www.example.org/acutix", true},
        {"http://example.org", true},
        {"  HTTPS://example.org/news?id=3  ", true},
        {"file:///etc/passwd", false},
        {"/etc/passwd", false},
        {"ftp://example.org/file", false},
        {"mailto:someone@example.org", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"", false},
        {"HomepageURL ACUTIX PRO", false},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.address);
        m_Urls.urls.clear();
        EXPECT_EQ(OrvMainWindow::OpenWebAddress(QString::fromUtf8(c.address)), c.opened);
        // Looks at what was delivered and not just at the returned value, so a function that opens
        // an address and still reports false is found too.
        EXPECT_EQ(m_Urls.urls.size(), c.opened ? 1u : 0u);
    }
}

TEST_F(ActionsTest, LinkActionsAreEnabledOnlyForWebAddressesAndOpenThem)
{
    // The translation places the link-file text into the address.
    const CEnglishTranslation english;
    // Without the translation the address would not be made from the link text, and the rows below
    // would fail for a reason that has nothing to do with links. It is loaded before the window is
    // built.
    ASSERT_TRUE(english.Loaded());
    OrvMainWindow &window = Window();
    struct SCase
    {
        const char *link;
        bool opened;
    };
    const SCase cases[] = {
        {"", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://www.example.org/acutix", true},
    };
    // Reads a usage counter by its name from the window's statistics.
    const auto counted = [&window](const char *key) { return window.m_pOrvStatistic->Value(QLatin1String(key)); };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.link);
        // The counters go on rising over the rows, so the test compares the difference made by one
        // row and not the absolute value.
        const int homepages = counted("m_iHomepageOpened");
        const int updatepages = counted("m_iUpdatepageOpened");
        window.m_strHomepageURL = QString::fromLatin1(c.link);
        window.m_strUpdatepageURL = QString::fromLatin1(c.link);
        // The two link members were changed directly, and the enabled states are worked out from
        // them here. Without this call the actions would keep the states of the row before.
        window.UpdateActionStates();
        EXPECT_EQ(window.m_pHomepageAct->isEnabled(), c.opened);
        EXPECT_EQ(window.m_pUpdatePageAct->isEnabled(), c.opened);
        m_Urls.urls.clear();
        // The slots refuse anything but a web address even when reached
        // some other way than through the disabled action.
        window.homepage();
        // The two slots are called directly, so an accepted link is opened twice, once by each,
        // and a refused one not at all.
        window.updatePage();
        ASSERT_EQ(m_Urls.urls.size(), c.opened ? 2u : 0u);
        // Counted only when the address went to the browser.
        EXPECT_EQ(counted("m_iHomepageOpened") - homepages, c.opened ? 1 : 0);
        EXPECT_EQ(counted("m_iUpdatepageOpened") - updatepages, c.opened ? 1 : 0);
        // For an accepted link the way through the action is tried as well. QAction does nothing
        // on trigger while it is disabled, so one delivered address also shows that the action was
        // enabled.
        if (c.opened) {
            EXPECT_EQ(m_Urls.urls[0], QUrl(QString::fromLatin1(c.link)));
            m_Urls.urls.clear();
            window.m_pHomepageAct->trigger();
            EXPECT_EQ(m_Urls.urls.size(), 1u);
        }
    }
}

// --- Tool windows, closing, teardown ----------------------------------------

TEST_F(ActionsTest, OptionsWithoutDocumentChangeNothingAndHoldEngineRequests)
{
    // An open options window counts as an engine operation: a request made meanwhile is kept and
    // runs from the event loop after the window has closed. Without a document, closing it must
    // leave the title and the empty document pointer as they were.
    OrvMainWindow &window = Window();
    const QString title = window.windowTitle();
    std::vector<int> ran;
    // Starts with the value that fails the check, so the test also fails when the options window
    // does not appear and the function below is not called.
    bool requestWhileOpenRanAtOnce = true;
    // Has to exist before the action is triggered, because the trigger does not return until the
    // modal window is closed, and this function is what closes it.
    const TestModal::CShownWindows<OrvOptionsWindow> options(
        [&](OrvOptionsWindow &shown) {
            // A slot reached while the options window is open.
            requestWhileOpenRanAtOnce = window.EngineGuard()->Run([&] { ran.push_back(1); });
            shown.reject();
        },
        TestModal::eFirst);
    window.m_pPropertiesAct->trigger();
    EXPECT_EQ(window.m_pOrvStatistic->Value(QStringLiteral("m_iOptionsOpened")), 1);
    EXPECT_FALSE(requestWhileOpenRanAtOnce);
    // The window has closed but the event loop has not turned yet, so the request is still waiting
    // at this point.
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(window.m_pExposureSeries, nullptr);
    EXPECT_EQ(window.windowTitle(), title);
    ProcessEventsAsProgressWindow();
    EXPECT_EQ(ran, std::vector<int>{1});
}

// The menu entry runs the benchmark window modally on the engine; while it
// is open no other engine operation starts, and a new project closes it.
TEST_F(ActionsTest, BenchmarkRunsFromTheMenuUntilANewProjectClosesIt)
{
    // Follows one modal run from the menu to its end by a new project. While it is open a request
    // is kept; the end must stop the window's timers but leave the last picture and the measured
    // frames in place.
    OrvMainWindow &window = Window();
    // Found by its object name among the window's children and then compared with the member,
    // which shows that the window owns the very object it uses.
    auto *benchmark = window.findChild<OrvBenchmarkWindow *>(QStringLiteral("benchmark_window"));
    ASSERT_NE(benchmark, nullptr);
    EXPECT_EQ(benchmark, window.m_pBenchmarkWindow);
    EXPECT_FALSE(benchmark->isVisible());
    ASSERT_TRUE(window.m_pBenchmarkAct->isEnabled());
    EXPECT_TRUE(window.m_pExtrasMenu->actions().contains(window.m_pBenchmarkAct));

    bool shown = false;
    // Begins as true for the same reason as in the options test: if the function below is not
    // reached, the check for false fails.
    bool requestRanAtOnce = true;
    std::vector<int> ran;
    QString report;
    const TestModal::CShownWindows<OrvBenchmarkWindow> running(
        [&](OrvBenchmarkWindow &) {
            shown = benchmark->isVisible();
            requestRanAtOnce = window.EngineGuard()->Run([&] { ran.push_back(1); });
            // A frame on the engine, then a new document.
            EXPECT_TRUE(TestWait::WaitFor([&] { return benchmark->FamilyFrames(0) >= 1.0f; }));
            // Read before the new project, so the report describes a running benchmark that has
            // drawn at least one frame.
            report = benchmark->ReportText();
            // Called from inside the modal loop. It has to end that loop, since nothing else here
            // closes the window and the trigger below would not return.
            window.newProject();
        },
        TestModal::eFirst);
    window.m_pBenchmarkAct->trigger();
    EXPECT_EQ(window.m_pOrvStatistic->Value(QStringLiteral("m_iBenchmarkOpened")), 1);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(benchmark->isVisible());
    // No timer may outlive the run, as it would go on asking for frames behind a closed window.
    EXPECT_TRUE(benchmark->findChildren<QTimer *>().isEmpty());
    EXPECT_EQ(benchmark->PictureLabel()->m_fShownAngle, -120.0f);
    EXPECT_TRUE(benchmark->HasPicture());
    EXPECT_TRUE(report.contains(QStringLiteral("Linux (x64 Client) - "))) << report.toStdString();
    EXPECT_GE(benchmark->FamilyFrames(0), 1.0f);
    EXPECT_FALSE(requestRanAtOnce);
    EXPECT_TRUE(ran.empty());
    // The request kept during the run gets its turn now, after the benchmark has given the engine
    // back.
    ProcessEventsAsProgressWindow();
    EXPECT_EQ(ran, std::vector<int>{1});
}

// The information menu runs the about window modally; it leaves the
// show-info action and the info dock as they were.
TEST_F(ActionsTest, AboutRunsFromTheInformationMenuAndLeavesTheShowInfoActionAlone)
{
    OrvMainWindow &window = Window();
    // The main window has to be on screen, because a dock inside a hidden window counts as not
    // visible and the comparison of the info dock would then mean little.
    window.show();
    auto *about = window.findChild<OrvAboutWindow *>(QStringLiteral("about_window"));
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about, window.m_pAboutWindow);
    ASSERT_TRUE(window.m_pAboutAct->isEnabled());
    EXPECT_TRUE(window.m_pInfoMenu->actions().contains(window.m_pAboutAct));
    const bool infoChecked = window.m_pInfoAct->isChecked();
    const bool infoVisible = window.m_pInfoDockWidget->isVisible();

    bool shown = false;
    // Compared while the about window is open and once more after it has closed, so a change that
    // is undone on closing is noticed too.
    bool infoUnchangedWhileOpen = false;
    const TestModal::CShownWindows<OrvAboutWindow> closing(
        [&](OrvAboutWindow &) {
            shown = about->isVisible() && about->isModal();
            infoUnchangedWhileOpen =
                window.m_pInfoAct->isChecked() == infoChecked && window.m_pInfoDockWidget->isVisible() == infoVisible;
            // Presses the first push button found in the about window. The test leans on that
            // button being one that closes it, or the trigger below would not return.
            about->findChild<QPushButton *>()->click();
        },
        TestModal::eFirst);
    window.m_pAboutAct->trigger();
    EXPECT_EQ(window.m_pOrvStatistic->Value(QStringLiteral("m_iAboutOpened")), 1);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(infoUnchangedWhileOpen);
    EXPECT_FALSE(about->isVisible());
    EXPECT_EQ(window.m_pInfoAct->isChecked(), infoChecked);
    EXPECT_EQ(window.m_pInfoDockWidget->isVisible(), infoVisible);
}

// The gradient window and the variant browser exist from the start; nothing
// opens them here. A new project closes all three under control: the
// browser then reports -2, so its caller does nothing.
TEST_F(ActionsTest, ANewProjectClosesTheAboutGradientAndVariantWindows)
{
    OrvMainWindow &window = Window();
    auto *gradient = window.findChild<OrvGradientWindow *>(QStringLiteral("gradient_window"));
    auto *browser = window.findChild<OrvAlgorithmBrowser *>(QStringLiteral("Orvalgorithmbrowser"));
    ASSERT_NE(gradient, nullptr);
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(gradient, window.m_pGradientWindow);
    EXPECT_EQ(browser, window.m_pAlgorithmBrowser);

    // The browser's keys come from the window's shortcut file, under its own
    // category; a name without a key gives none.
    const auto &keys = browser->Shortcuts();
    // The list of keys has fixed places: place 0 is zooming in and place 8 is the selection. The
    // names in the file's browser section decide which places are filled.
    ASSERT_NE(keys[0], nullptr);
    EXPECT_EQ(keys[0]->key(), QKeySequence(Qt::Key_Plus));
    ASSERT_NE(keys[8], nullptr);
    EXPECT_EQ(keys[8]->key(), QKeySequence(Qt::Key_Return));
    // The seven places between them have no entry in the test's file and must stay null, so users
    // of the list have to check each place.
    for (size_t i = 1; i < 8; ++i)
        EXPECT_EQ(keys[i], nullptr) << i;

    // The element type is written out because the three pointers have different classes, from
    // which the compiler could not work out a common type.
    for (QDialog *dialog : std::initializer_list<QDialog *>{window.m_pAboutWindow, gradient, browser}) {
        int result = 99;
        // Made anew for each dialog and alive during its modal run. The new project is started
        // from inside that run, which is how a user's action would arrive.
        const TestModal::CShownWindows<QDialog> closing([&](QDialog &) { window.newProject(); }, TestModal::eFirst);
        result = dialog->exec();
        // A window closed this way must look cancelled to its caller, so that nothing is applied
        // to a document that is gone.
        EXPECT_EQ(result, QDialog::Rejected) << dialog->objectName().toStdString();
        EXPECT_FALSE(dialog->isVisible()) << dialog->objectName().toStdString();
    }
    // Differs from -1 and from a valid row, so the caller can tell a close by the program from a
    // choice.
    EXPECT_EQ(browser->m_iSelectedIndex, -2);
    EXPECT_EQ(gradient->ChosenPreset(), -1);
}

// The two information windows run from the information menu; the shortcut
// overview lists exactly the keys of the shortcut file that its catalogue
// knows, and a new project closes either window under control.
TEST_F(ActionsTest, InformationWindowsListTheFilesKeysAndANewProjectClosesThem)
{
    OrvMainWindow &window = Window();
    auto *shortcuts = window.findChild<OrvShortcutWindow *>(QStringLiteral("shortcut_window"));
    auto *rawformat = window.findChild<OrvRawformatWindow *>(QStringLiteral("Rawformat window"));
    ASSERT_NE(shortcuts, nullptr);
    ASSERT_NE(rawformat, nullptr);
    EXPECT_NE(window.findChild<CTextureSelector *>(QStringLiteral("texture_selector_window")), nullptr);

    // The page as the shortcut window built it. The file's keys are shown with blanks for the plus
    // sign, as in KEY_Ctrl N, while F11 and M appear bare.
    const QString &page = shortcuts->m_strText;
    const char *const entries[] = {
        "[Menu]newprojectact</font><br><font size=4><b>KEY_Ctrl N</b>",
        "[Menu]loadImageAct</font><br><font size=4><b>KEY_Ctrl O</b>",
        "[Menu]saveProjectAct</font><br><font size=4><b>KEY_Ctrl S</b>",
        "[Menu]timelineWindowAct</font><br><font size=4><b>KEY_Space</b>",
        "[Menu]exitAct</font><br><font size=4><b>KEY_Ctrl Q</b>",
        "[Menu]postProcessingAct</font><br><font size=4><b>KEY_Ctrl P</b>",
        "[Menu]propertiesAct</font><br><font size=4><b>KEY_Ctrl ,</b>",
        "[Menu]showHistogramMenuAct</font><br><font size=4><b>KEY_Ctrl H</b>",
        "[Menu]showFullscreenAct</font><br><font size=4><b>F11</b>",
        "[Other]zoomIn</font><br><font size=4><b>KEY_Ctrl +</b>",
        "[Other]magnifierLock</font><br><font size=4><b>M</b>",
    };
    for (const char *entry : entries)
        EXPECT_TRUE(page.contains(QString::fromUtf8(entry))) << entry;
    // Counts the opening marks of the key texts. Eleven of the file's fifteen entries may appear:
    // the frame colour has no key, and the about entry under Other and the two browser entries are
    // not in the catalogue.
    EXPECT_EQ(page.count(QStringLiteral("<font size=4><b>")), int(std::size(entries))) << page.toStdString();

    // Both windows go through the same steps: the entry is enabled and in the menu, the window
    // shows as modal, and a new project closes it.
    for (const std::pair<QAction *, QDialog *> &run :
         {std::pair<QAction *, QDialog *>{window.m_pShortcutAct, shortcuts},
          std::pair<QAction *, QDialog *>{window.m_pRawformatAct, rawformat}}) {
        ASSERT_TRUE(run.first->isEnabled());
        EXPECT_TRUE(window.m_pInfoMenu->actions().contains(run.first));
        bool shown = false;
        const TestModal::CShownWindows<QDialog> closing(
            [&](QDialog &) {
                // Noted before the new project starts, since afterwards the window is hidden and
                // its visibility says nothing about the run.
                shown = run.second->isVisible() && run.second->isModal();
                window.newProject();
            },
            TestModal::eFirst);
        run.first->trigger();
        EXPECT_TRUE(shown) << run.second->objectName().toStdString();
        EXPECT_FALSE(run.second->isVisible());
    }
    EXPECT_TRUE(rawformat->m_strText.contains(QStringLiteral("Rawformat Title (890)")));
}

TEST_F(ActionsTest, ExitClosesTheWindow)
{
    OrvMainWindow &window = Window();
    window.show();
    ASSERT_TRUE(window.isVisible());
    // Goes through the action, so the connection to closing is tested and not just the window's
    // own close function.
    window.m_pExitAct->trigger();
    EXPECT_FALSE(window.isVisible());
}

// A dock of the window that reads the window and the document while it is
// destroyed, as the document's docks do.
class ProbeDock : public QWidget
{
public:
    // The window becomes the parent and deletes the dock. The result goes through a pointer
    // because the dock no longer exists when the test reads it.
    ProbeDock(OrvMainWindow *window, bool *sawWholeWindow) : QWidget(window), m_pSaw(sawWholeWindow) {}
    ~ProbeDock() override
    {
        *m_pSaw = g_pOrvMainWindow != nullptr && g_pOrvMainWindow->m_pExposureSeries != nullptr
                  && g_pOrvMainWindow->m_strUserPath.endsWith(QStringLiteral("/Acutix Pro/"));
    }

private:
    // Not owned. It points at a variable of the test, which has to outlive the window.
    bool *m_pSaw;
};

// Sets up one of each kind of dependent: a child that looks back at the window, a document,
// objects with and without a parent, and a kept engine request. After the reset the child must
// have seen a complete window, the objects must be gone and the request must not run.
TEST_F(ActionsTest, TeardownReleasesDependentsFirstAndEverythingOnce)
{
    OrvMainWindow &window = Window();
    bool sawWholeWindow = false;
    // Not stored anywhere; as a child of the window it is deleted during the teardown, and that is
    // the moment the test wants to observe.
    new ProbeDock(&window, &sawWholeWindow);
    window.m_pExposureSeries = new CExposureSeries(false);
    // QPointer turns null when its object is deleted, so it can show after the teardown what was
    // released. This menu has no parent and needs the window's own clean-up.
    QPointer<QMenu> sendTo = window.m_pSendResultImageToMenu;
    QPointer<QPushButton> logo = window.m_pLogoButton;
    QPointer<GUI::CComboBox> family = window.m_pVeltroComboBox;
    QPointer<QAction> exitAct = window.m_pExitAct;
    // The outer operation makes the guard busy, so the inner request is kept and its turn is
    // waiting in the event queue when the window is destroyed.
    window.EngineGuard()->Run([&] { window.EngineGuard()->Run([] { ADD_FAILURE() << "ran after teardown"; }); });

    m_pWindow.reset();
    // True only if the global pointer, the document and the user path were still in place while
    // the child was being destroyed.
    EXPECT_TRUE(sawWholeWindow);
    EXPECT_EQ(g_pOrvMainWindow, nullptr);
    EXPECT_TRUE(sendTo.isNull());
    EXPECT_TRUE(logo.isNull());
    EXPECT_TRUE(family.isNull());
    EXPECT_TRUE(exitAct.isNull());
    // Gives the waiting turn its chance after the guard is gone. If it still reached the request,
    // the failure inside would be reported here.
    ProcessEventsAsProgressWindow();
}

// --- After a photo opens ------------------------------------------------------

class OpenPhotoActionsTest : public ActionsTest
{
protected:
    // The base class prepares the surroundings first; the observer and the quit setting come on
    // top of it. The photo is not opened here, so a test can still choose its own.
    void SetUp() override
    {
        ActionsTest::SetUp();
        // The observer is static and holds a pointer to this fixture, so TearDown has to remove it
        // before the fixture ends. A test that sets its own observer replaces this one, and the
        // counter then stands still.
        OrvMainWindow::SetComputationObserver(
            [this](OrvMainWindow::EComputation, CPostProcessing *) { ++m_iComputations; });
        m_bQuitOnLastWindowClosed = QApplication::quitOnLastWindowClosed();
        // Tests here close and hide the main window and go on. With Qt's default, closing the last
        // window would ask the application to quit in the middle of the test.
        QApplication::setQuitOnLastWindowClosed(false);
    }

    void TearDown() override
    {
        // Taken away before the window is destroyed, so that nothing the teardown may still
        // compute reaches an observer with references to finished test variables.
        OrvMainWindow::SetComputationObserver({});
        ActionsTest::TearDown();
        // Restored after the window is gone, so that its closing does not ask the application to
        // quit.
        QApplication::setQuitOnLastWindowClosed(m_bQuitOnLastWindowClosed);
    }

    // Opens the photo as a user does, through the window's opening road.
    void OpenPhoto()
    {
        // A test that wants another picture sets the path before its first call. Otherwise a 640 x
        // 512 picture is written once and the same file is used when the test opens it again.
        if (m_strPhoto.isEmpty()) {
            m_strPhoto = m_Files.Path(QStringLiteral("photo.jpg"));
            // A fatal assertion in a helper leaves the helper alone; the calling test goes on.
            ASSERT_TRUE(WritePicture(m_strPhoto, FIF_JPEG, FIT_BITMAP, 640, 512, JPEG_QUALITYSUPERB));
        }
        Window().loadImage(m_strPhoto);
        ASSERT_NE(Window().m_pExposureSeries, nullptr);
    }

    // The window shown with the photo open; the sharpening preset box.
    GUI::CComboBox *ShowPhotoWithPresetBox()
    {
        // Shown before opening, and the events are processed afterwards, so the box returned is on
        // a laid-out, visible window and can take the keyboard.
        Window().show();
        OpenPhoto();
        QApplication::processEvents();
        return Window().m_pPostProcessingDockWidget->m_pSharpenPresetComboBox;
    }

    // What a user can see of the window: its state, size and title, its
    // style, the open document, the docks and tool bars and where they are,
    // the texts and states of its actions, the preview's zoom, and how many
    // computations have run.
    QStringList Observe()
    {
        // Everything goes into one list of texts, so two observations are compared with a single
        // operator and a new property needs just another entry. The order is stable as long as no
        // docks, bars or actions are added or removed, and such a change counts as an effect too.
        OrvMainWindow &window = Window();
        auto rect = [](const QRect &r) {
            return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        };
        QStringList seen;
        // The document is recorded as its address, which turns to 0 when it is closed. The number
        // of computations makes an action count whose single visible effect is a new calculation.
        seen << window.windowTitle() << QString::number(int(window.windowState()))
             << QString::number(window.isVisible()) << rect(window.geometry()) << QString::number(quintptr(window.m_pExposureSeries))
             << QString::number(m_iComputations) << window.styleSheet();
        for (QDockWidget *dock : window.findChildren<QDockWidget *>()) {
            seen << dock->objectName() + QStringLiteral(" %1 %2 %3")
                                             .arg(dock->isVisible())
                                             .arg(dock->isFloating())
                                             .arg(int(window.dockWidgetArea(dock)));
        }
        for (QToolBar *bar : window.findChildren<QToolBar *>())
            seen << bar->objectName()
                        + QStringLiteral(" %1 %2").arg(bar->isVisible()).arg(int(window.toolBarArea(bar)));
        // Direct children only, so the window's own actions are listed and those that docks and
        // other children make for themselves are left out.
        for (const QAction *action : window.findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly))
            seen << action->text() + QStringLiteral(" %1").arg(action->isEnabled());
        seen << QStringLiteral("preview %1 %2")
                    .arg(window.m_pImagePreview->isVisible())
                    .arg(window.m_pImagePreview->GetZoomValue());
        return seen;
    }

    // Closes the modal window; a window that refuses while it is busy (the
    // RAW adjust window during its first calculation) is asked again once
    // the events that came meanwhile have run.
    static void CloseModal(QWidget &modal)
    {
        // Dialogs are rejected, which ends their modal loop with the cancelled result. Other modal
        // windows have no such call and are closed.
        if (auto *dialog = qobject_cast<QDialog *>(&modal))
            dialog->reject();
        else
            modal.close();
        // Still visible means it refused. The second attempt is queued and not made in a loop,
        // because the window can finish its calculation only when control returns to its event
        // loop.
        if (modal.isVisible())
            QMetaObject::invokeMethod(
                &modal, [window = QPointer<QWidget>(&modal)] {
                    // The window may be gone or closed by the time the queued call runs, so both
                    // are checked. The call repeats itself through the event queue until the
                    // window gives in, without growing the stack.
                    if (window && window->isVisible())
                        CloseModal(*window);
                },
                Qt::QueuedConnection);
    }

    // Notes every modal window that shows while it lives (a dialog, a
    // question, a file dialog) and closes it at once. Progress windows are
    // left to run.
    static TestModal::CShownWindows<QWidget> ModalCloser(QStringList &modals)
    {
        // Works as long as the returned object lives, and writes into the caller's list by
        // reference, so the list has to be declared before it and outlive it.
        return TestModal::CShownWindows<QWidget>([&modals](QWidget &modal) {
            // Non-modal windows do not block the action, and progress windows close when their
            // work ends; closing those here would interfere with the computation under test.
            if (!modal.isModal() || qobject_cast<OrvProgressWindow *>(&modal))
                return;
            modals << QString::fromLatin1(modal.metaObject()->className());
            CloseModal(modal);
        });
    }

    // Triggers the action; every modal window it opens is noted and closed
    // at once (ModalCloser).
    QStringList TriggerClosingModals(QAction *action)
    {
        // The inner block ends the watching before the list is returned, so nothing can be added
        // to it afterwards.
        QStringList modals;
        {
            const TestModal::CShownWindows<QWidget> closer = ModalCloser(modals);
            action->trigger();
        }
        return modals;
    }

    CFixtureFolder m_Files;
    CContinuePresser m_Continue;
    // Empty until the first opening, unless a test has chosen its own picture.
    QString m_strPhoto;
    int m_iComputations = 0;
    bool m_bQuitOnLastWindowClosed = true;
};

QString Name(const QAction *action)
{
    // Some actions carry no text, so their object name stands in for it in lists and failure
    // messages.
    return action->text().isEmpty() ? action->objectName() : action->text();
}

TEST_F(OpenPhotoActionsTest, EveryEnabledActionDoesSomethingAndTheRestStayDisabled)
{
    // Opens a photo and triggers each enabled action in turn. An action passes when a modal window
    // showed or when anything in Observe differs afterwards. The actions that have to stay
    // disabled are named first, so that enabling one of them is a deliberate change here.
    OrvMainWindow &window = Window();
    window.show();
    OpenPhoto();

    // Their windows, links or roads are not in this program.
    const QAction *const mustStayDisabled[] = {
        window.m_pSendResultImageToAct,
        window.m_pGetUndoAct,
        window.m_pHomepageAct,             window.m_pUpdatePageAct,
        window.m_pSendResultImageToVeltroAct,
    };
    for (const QAction *action : mustStayDisabled)
        EXPECT_FALSE(action->isEnabled()) << Name(action).toStdString();
    // The RAW adjust window works on the open document.
    EXPECT_TRUE(window.m_pRawModuleAct->isEnabled());
    // The entries are checked one by one, because disabling the action that carries the menu does
    // not disable what is inside the menu.
    for (const QAction *entry : window.m_pSendResultImageToMenu->actions())
        EXPECT_FALSE(entry->isEnabled()) << Name(entry).toStdString();
    // A calculation ran: a project save would keep it, but an untouched
    // photo is no unsaved work.
    EXPECT_FALSE(window.HasUnsavedChanges());
    EXPECT_TRUE(window.m_pSaveProjectAct->isEnabled());
    EXPECT_TRUE(window.m_pSaveProjectAsAct->isEnabled());
    EXPECT_TRUE(window.m_pOpenProjectAct->isEnabled());

    // Taken once before anything is triggered. Triggering can rebuild parts of the window, and the
    // loop should work on a fixed list.
    const QList<QAction *> actions = window.findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_GE(actions.size(), 55);
    // The names of the actions enabled right after opening, recorded before the first trigger. The
    // loop compares with this and not with states changed by earlier actions.
    QStringList enabled;
    for (QAction *action : actions) {
        if (action->isEnabled())
            enabled << Name(action);
    }
    // What a user can do with an open photo here: 36 actions (the three
    // add-on actions and the RAW adjust window among them), and the eight
    // styles and three font sizes.
    EXPECT_EQ(enabled.size(), 47) << enabled.join(QStringLiteral(", ")).toStdString();

    for (QAction *action : actions) {
        const std::string name = Name(action).toStdString();
        SCOPED_TRACE(name);
        // An action before this one may have closed the document, as the one for the start page
        // does, so the photo is opened again when it is missing.
        if (!window.m_pExposureSeries)
            OpenPhoto();
        window.show();
        // An action that was enabled after opening must still be enabled when its turn comes.
        // Otherwise it would be passed over here without having been tried.
        if (!action->isEnabled()) {
            // A disabled action does nothing, and opening did not enable it.
            EXPECT_FALSE(enabled.contains(Name(action)));
            continue;
        }
        // Something for the layout action to put right.
        window.addToolBar(Qt::BottomToolBarArea, window.m_pToolBar);
        // Together with the moved tool bar and the small size this puts the layout off its
        // default. Resetting the window then has something to change and cannot look like an
        // action without effect.
        window.m_pPostProcessingDockWidget->hide();
        window.resize(500, 400);

        // Taken after the preparations, so these do not count as an effect of the action.
        const QStringList before = Observe();
        const QStringList modals = TriggerClosingModals(action);
        const QStringList after = Observe();
        EXPECT_TRUE(!modals.isEmpty() || before != after) << "nothing happened";

        // Back to the plain window for the next action.
        if (window.IsFullscreen())
            window.SetFullscreenTo(false);
    }
}

// What a user sees of every widget of the window and of its other top-level
// windows: visibility, enabled state, check state, texts and values. The
// button pressed is left out: its own check state flipping is no effect.
QStringList ObserveWidgets(const QWidget *pressed)
{
    // A finer view than the one of Observe: it goes down to single widgets, because many buttons
    // change nothing but a label, a value or another button.
    QStringList seen;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        seen << QString::fromLatin1(top->metaObject()->className()) + top->windowTitle();
        for (const QWidget *w : top->findChildren<QWidget *>()) {
            // Hidden widgets are left out altogether, so a widget that appears or vanishes changes
            // the length of the list and counts as an effect.
            if (w == pressed || !w->isVisible())
                continue;
            // Class and enabled state come first for any widget; the kinds below add what they
            // show. For a label that includes the cache key of its picture, which changes when a
            // new picture is set even if it looks the same.
            QString line = QString::fromLatin1(w->metaObject()->className()) + QString::number(w->isEnabled());
            if (const auto *button = qobject_cast<const QAbstractButton *>(w))
                line += button->text() + QString::number(button->isChecked());
            else if (const auto *label = qobject_cast<const QLabel *>(w))
                line += label->text() + QString::number(label->pixmap().cacheKey());
            else if (const auto *slider = qobject_cast<const QAbstractSlider *>(w))
                line += QString::number(slider->value());
            else if (const auto *combo = qobject_cast<const QComboBox *>(w))
                line += combo->currentText();
            seen << line;
        }
    }
    return seen;
}

// A checked button of a choice is the choice already made: pressing it shows
// what is shown. It counts as alive while another choice of its row can be
// made; alone it offers nothing.
bool IsCurrentChoiceWithAlternative(const QAbstractButton *button)
{
    // An unchecked button, or one that cannot be checked, has to show an effect of its own and
    // gets no allowance here.
    if (!button->isCheckable() || !button->isChecked())
        return false;
    // Looks among the direct children of the same parent, which is what counts as the button's
    // row. The button needs a parent for this, and the buttons of docks and tool bars have one.
    for (const QAbstractButton *sibling : button->parentWidget()->findChildren<QAbstractButton *>(
             QString(), Qt::FindDirectChildrenOnly)) {
        // The other button must be one the user could press right now: checkable, visible, enabled
        // and not yet chosen.
        if (sibling != button && sibling->isCheckable() && sibling->isVisible() && sibling->isEnabled()
            && !sibling->isChecked())
            return true;
    }
    return false;
}

TEST_F(OpenPhotoActionsTest, EveryEnabledButtonOfTheDocksAndToolBarsDoesSomething)
{
    // Presses the buttons that a user can reach with an open photo and collects those without any
    // effect. A press counts as an effect through a computation, a modal window, a changed widget,
    // a changed setting or being the current choice of a row.
    OrvMainWindow &window = Window();
    window.show();
    // Large enough for the docks and tool bars to show their buttons; one pushed out of view would
    // be skipped and not tested.
    window.resize(1800, 1100);
    OpenPhoto();
    QApplication::processEvents();
    OrvPostProcessingDockWidget *dock = window.m_pPostProcessingDockWidget;
    OrvImagePreview *preview = window.m_pImagePreview;

    // The painter and the stencil window open (closed again below like
    // every modal one); the only editing mode needs no switching; showing
    // the additional functions again hands the crop action's state on to
    // its button.
    EXPECT_TRUE(dock->m_pSelectivePainterOpenButton->isEnabled());
    EXPECT_TRUE(dock->m_pStencilOpenButton->isEnabled());
    EXPECT_FALSE(dock->m_pFinishModeButton->isEnabled());
    // Two clicks, so the additional functions end in the state they started from.
    preview->m_pAdditionalButton->click();
    preview->m_pAdditionalButton->click();
    EXPECT_FALSE(preview->CropButton()->isEnabled());

    // Switches whose effect is a setting read later (when saving, at the next
    // change, when the picture is drawn): each must change what it sets.
    struct SSetting
    {
        // The button and a way to read what it sets. The value is read before and after the press,
        // because nothing on screen has to change for these.
        const QAbstractButton *button;
        std::function<int()> state;
    };
    const SSetting settings[] = {
        {dock->m_pPOIOnSaveButton, [dock] { return int(dock->m_pPOIOnSaveButton->isChecked()); }},
        {preview->RealTimeButton(), [] { return int(COptions::getInstance()->m_bAutoRecalculate); }},
        {preview->DisplayQualityButton(), [] { return MP_UI_GetDisplayQualityMode(); }},
    };

    // The buttons a user can press once the photo is open: those of every
    // shown dock and tool bar. A tool bar's buttons are made again when its
    // set changes (a new project), so they are found through their actions.
    struct STarget
    {
        // Either this member is set or the bar and action are. Both pointers turn null when their
        // object is deleted, so a target that vanished during the test is noticed.
        QPointer<QAbstractButton> button;
        QPointer<QToolBar> bar;
        QAction *action = nullptr;
        QAbstractButton *Get() const
        {
            // Asks the bar for the action's present button, so a button made anew since the list
            // was built is found. The result is null when the action is no longer in the bar or
            // its widget is not a button.
            if (bar)
                return qobject_cast<QAbstractButton *>(bar->widgetForAction(action));
            return button;
        }
    };
    // Collected before the first press. Buttons that appear later because of a press are not
    // added.
    std::vector<STarget> targets;
    for (QDockWidget *dockWidget : window.findChildren<QDockWidget *>()) {
        if (!dockWidget->isVisible())
            continue;
        for (QAbstractButton *button : dockWidget->findChildren<QAbstractButton *>()) {
            if (button->isVisible())
                targets.push_back({button, nullptr, nullptr});
        }
    }
    for (QToolBar *bar : window.findChildren<QToolBar *>()) {
        if (!bar->isVisible())
            continue;
        // First pass over a bar: what stands behind its actions, kept as bar and action so that it
        // can be looked up again later.
        for (QAction *action : bar->actions()) {
            if (qobject_cast<QAbstractButton *>(bar->widgetForAction(action)))
                targets.push_back({nullptr, bar, action});
        }
        // Second pass: buttons placed deeper inside the bar. Tool buttons that belong to an action
        // are left to the first pass, and so is Qt's own button for entries that do not fit.
        for (QAbstractButton *button : bar->findChildren<QAbstractButton *>()) {
            const auto *toolButton = qobject_cast<QToolButton *>(button);
            if (button->isVisible() && !(toolButton && toolButton->defaultAction())
                && button->objectName() != QLatin1String("qt_toolbar_ext_button"))
                targets.push_back({button, nullptr, nullptr});
        }
    }
    ASSERT_GE(targets.size(), 30u);

    QStringList dead;
    int pressed = 0;
    for (const STarget &target : targets) {
        if (!window.m_pExposureSeries) {
            OpenPhoto();
            QApplication::processEvents();
        }
        QAbstractButton *button = target.Get();
        // An earlier press may have removed, hidden or disabled this one. It is skipped then,
        // which is why the number of real presses is checked at the end.
        if (!button || !button->isVisible() || !button->isEnabled())
            continue;
        const QString name = button->text() + QLatin1Char('/') + button->toolTip();
        SCOPED_TRACE(name.toStdString());
        const SSetting *setting = nullptr;
        for (const SSetting &s : settings) {
            if (s.button == button)
                setting = &s;
        }
        // Read before the press, like the choice and the widgets below; after the click the old
        // state could no longer be told.
        const int settingBefore = setting ? setting->state() : 0;
        // Has to be worked out before the click, since the click itself may change which button of
        // the row is checked.
        const bool currentChoice = IsCurrentChoiceWithAlternative(button);
        const int computations = m_iComputations;
        const QStringList before = ObserveWidgets(button);
        QStringList modals;
        {
            // The watcher lives until the events after the click have run, so a window opened by a
            // queued call is closed and counted too.
            const TestModal::CShownWindows<QWidget> closer = ModalCloser(modals);
            button->click();
            QApplication::processEvents();
        }
        ++pressed;
        // The cheap comparisons stand first, and the walk over the widgets runs only when no
        // computation and no modal window has already answered the question.
        const bool acted = m_iComputations != computations || !modals.isEmpty() || ObserveWidgets(button) != before
                           || (setting && setting->state() != settingBefore) || currentChoice;
        if (!acted)
            dead << name;
        // Back to the plain window for the next button.
        if (window.IsFullscreen())
            window.SetFullscreenTo(false);
        // A button may have closed or hidden the window, and hidden buttons would be skipped from
        // then on.
        window.show();
    }
    // Keeps the test from passing with an empty list of dead buttons just because nearly all
    // targets were skipped.
    EXPECT_GE(pressed, 30);
    EXPECT_TRUE(dead.isEmpty()) << dead.join(QStringLiteral("\n")).toStdString();
}

TEST_F(OpenPhotoActionsTest, WindowKeysActWhileASlidersNumberFieldHasTheFocus)
{
    // The installed keys, and one that a line edit claims for itself on
    // every platform (Ctrl+Right, the next word), as Ctrl+E and Ctrl+U are
    // claimed on X11 desktops.
    CShortcutHelper installed(QStringLiteral(ACUTIX_SOURCE_DIR "/resources/settings/shortcuts.ini"));
    // A copy of the installed entries. One of them is changed and the whole is written to the
    // temporary folder, so the installed file stays untouched.
    QList<CShortcutHelper::SConfiguredShortcut> entries = installed.GetConfiguredShortcuts();
    // The loop variable is a reference, so the new text lands in the list that is written below.
    for (CShortcutHelper::SConfiguredShortcut &entry : entries)
        if (entry.category == QLatin1String("Menu") && entry.name == QLatin1String("timelineWindowAct"))
            entry.text = QStringLiteral("Ctrl+Right");
    const QString shortcuts = m_Home.filePath(QStringLiteral("installed_shortcuts.ini"));
    ASSERT_TRUE(CShortcutHelper::WriteShortcutFile(shortcuts, entries));
    // Before the first call of Window, or the window would be built with the keys from SetUp.
    OrvMainWindow::SetShortcutFilePath(shortcuts);
    OrvMainWindow &window = Window();
    window.show();
    OpenPhoto();
    // Shortcuts are matched for the active window, so the test waits until the window system has
    // made it so.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    OrvPostProcessingDockWidget *dock = window.m_pPostProcessingDockWidget;
    dock->show();
    QWidget *field = nullptr;
    // Takes the first slider whose number field is on screen. A field in a hidden section could
    // not take the focus.
    for (OrvSlider *slider : dock->findChildren<OrvSlider *>()) {
        if (slider->isVisible() && slider->ValueBox() && slider->ValueBox()->isVisible()) {
            field = slider->ValueBox();
            break;
        }
    }
    ASSERT_NE(field, nullptr);

    struct SKey
    {
        const char *name;
        QAction *action;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const SKey keys[] = {
        {"Ctrl+U", window.m_pSetUndoAct, Qt::Key_U, Qt::ControlModifier},
        {"Ctrl+E", window.m_pSaveResultImageAct, Qt::Key_E, Qt::ControlModifier},
        {"Ctrl+S", window.m_pSaveProjectAct, Qt::Key_S, Qt::ControlModifier},
        {"Ctrl+H", window.m_pHistogramMenuAct, Qt::Key_H, Qt::ControlModifier},
        {"Ctrl+Right", window.m_pTimelineWindowAct, Qt::Key_Right, Qt::ControlModifier},
    };
    for (const SKey &k : keys) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(k.action->isEnabled());
        // Ties the row's name to the key really configured; a changed shortcut file then fails
        // here with a clear message and not as a missing trigger.
        ASSERT_EQ(k.action->shortcut().toString(QKeySequence::PortableText), QString::fromLatin1(k.name));
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // After the dialog of the key before, the focus comes back to the
        // window a few events later on a busy machine.
        ASSERT_TRUE(TestWait::WaitFor([field] {
            // The focus is asked for again at each attempt and not just once, since a request made
            // while the window is not ready may be lost.
            field->setFocus();
            return field->hasFocus();
        }));
        int triggered = 0;
        // Counts by a connection of its own, which is cut below before the counter it refers to
        // goes out of scope.
        const QMetaObject::Connection counting =
            QObject::connect(k.action, &QAction::triggered, [&triggered] { ++triggered; });
        {
            // Some of these actions open a dialog inside the key press, and the press returns only
            // when it is closed. Progress windows are again left to end by themselves.
            const TestModal::CShownWindows<QDialog> closer([](QDialog &dialog) {
                if (dialog.isModal() && !qobject_cast<OrvProgressWindow *>(&dialog))
                    CloseModal(dialog);
            });
            QTest::keyClick(field, k.key, k.modifiers);
        }
        QObject::disconnect(counting);
        // Zero would mean the field kept the key, and two that both the field's way and the
        // window's led to the action.
        EXPECT_EQ(triggered, 1);
    }
    // The field's own editing keys stay the field's.
    field->setFocus();
    int undone = 0;
    const QMetaObject::Connection counting = QObject::connect(window.m_pSetUndoAct, &QAction::triggered, [&undone] { ++undone; });
    // Ctrl+A selects the text of a line edit. It is sent the same way as the keys above, and the
    // undo action has to stay silent.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QObject::disconnect(counting);
    EXPECT_EQ(undone, 0);
}

// Closing after merely opening a photo asks nothing; after an edit the
// question comes.
TEST_F(OpenPhotoActionsTest, ClosingAsksToSaveOnlyAfterAnEdit)
{
    // The setting is global to the process, so it is remembered here and put back at the end for
    // the tests that follow.
    const int askMode = MP_UI_GetAskForSaveProjectMode();
    MP_UI_SetAskForSaveProjectMode(1);
    int asked = 0;
    // Replaces the question dialog. The answer -1 makes a close fail, so the returned value of
    // close tells in the second half whether the question was asked and respected.
    OrvMainWindow::SetSaveProjectQuestion([&asked] {
        ++asked;
        return -1;  // Cancel: the window stays
    });
    OrvMainWindow &window = Window();
    window.show();
    OpenPhoto();
    QApplication::processEvents();
    EXPECT_FALSE(window.HasUnsavedChanges());
    // Opening the photo ran a computation but made no edit, so the window closes without asking
    // and the counter stays 0.
    EXPECT_TRUE(window.close());
    EXPECT_EQ(asked, 0);

    // The window object outlives its closing. It is shown again and the photo opened anew for the
    // half with an edit.
    window.show();
    OpenPhoto();
    QApplication::processEvents();
    OrvSlider *slider = window.m_pPostProcessingDockWidget->m_pSharpenGeneralBrillanceSlider;
    ASSERT_NE(slider, nullptr);
    // Sets the value and then sends the signal that reports a change by the user, so the edit
    // takes the same path as a moved slider.
    slider->SetValueF(0.8f);
    emit slider->valueUpdated();
    QApplication::processEvents();
    EXPECT_TRUE(window.HasUnsavedChanges());
    EXPECT_FALSE(window.close());
    EXPECT_EQ(asked, 1);

    // The replaced question refers to a local counter and has to go before the test returns,
    // because the window is destroyed after that in TearDown.
    OrvMainWindow::SetSaveProjectQuestion({});
    MP_UI_SetAskForSaveProjectMode(askMode);
}

// The point-of-interest picker takes the photo's proportions: a 3:2 photo
// is not squeezed into a square.
TEST_F(OpenPhotoActionsTest, ThePointOfInterestPickerHasThePhotosAspect)
{
    // Set before opening, so OpenPhoto uses this file and does not write its standard picture. The
    // size 600 x 400 gives the proportion of 3:2.
    m_strPhoto = m_Files.Path(QStringLiteral("wide.jpg"));
    ASSERT_TRUE(WritePicture(m_strPhoto, FIF_JPEG, FIT_BITMAP, 600, 400, JPEG_QUALITYSUPERB));
    OrvMainWindow &window = Window();
    window.show();
    OpenPhoto();
    QApplication::processEvents();
    const OrvPositionPicker *picker = window.m_pPostProcessingDockWidget->m_pPOIPositionPicker;
    ASSERT_NE(picker, nullptr);
    ASSERT_NE(picker->m_pLabel, nullptr);
    // 262 wide; 262 x 400 / 600 lies below the lowest box, which is 196.
    EXPECT_EQ(picker->m_pLabel->size(), QSize(262, 196));
}

// A click into the point-of-interest picker of a 3:2 photo puts the point
// there and draws the picker's square around the clicked pixel.
TEST_F(OpenPhotoActionsTest, ThePointOfInterestPickerDrawsItsSquareAroundTheClick)
{
    // Checks the whole way of a click: the picker's own position, the position handed to the dock,
    // and the picture drawn in the label.
    m_strPhoto = m_Files.Path(QStringLiteral("wide.jpg"));
    ASSERT_TRUE(WritePicture(m_strPhoto, FIF_JPEG, FIT_BITMAP, 600, 400, JPEG_QUALITYSUPERB));
    OrvMainWindow &window = Window();
    window.show();
    OpenPhoto();
    QApplication::processEvents();
    OrvPostProcessingDockWidget *dock = window.m_pPostProcessingDockWidget;
    dock->show();
    ASSERT_NE(dock->m_pPOIButton, nullptr);
    // The picker is shown with this switch on. The click is made only when needed, as a second one
    // would switch it off again.
    if (!dock->m_pPOIButton->isChecked())
        dock->m_pPOIButton->click();
    QApplication::processEvents();
    OrvPositionPicker *picker = dock->m_pPOIPositionPicker;
    ASSERT_NE(picker, nullptr);
    QLabel *label = picker->m_pLabel;
    ASSERT_TRUE(label->isVisible());
    ASSERT_EQ(label->size(), QSize(262, 196));

    struct SClick
    {
        int x;
        int y;
    };
    // The points keep more than five pixels from the edges of the 262 x 196 label, so the square
    // and the pixels just outside it can all be read. The last point is the middle.
    for (const SClick click : {SClick{180, 60}, SClick{40, 150}, SClick{131, 98}}) {
        SCOPED_TRACE(click.x);
        QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, QPoint(click.x, click.y));
        QApplication::processEvents();
        // A value no position can have, so a picker that writes nothing is noticed.
        float x = -1.0f;
        float y = -1.0f;
        picker->GetPos(&x, &y, 0);
        // Positions are fractions of the label. A click at 180 gives about 180 / 262 = 0.687, and
        // multiplied by 262 it must come back within one pixel.
        EXPECT_NEAR(x * 262.0f, float(click.x), 1.0f);
        EXPECT_NEAR(y * 196.0f, float(click.y), 1.0f);
        EXPECT_NEAR(dock->POIPosition().x(), x, 1e-6);

        const QImage shown = label->pixmap().toImage();
        // Equal sizes make a label coordinate a pixel coordinate of the picture, on which the
        // reading below depends.
        ASSERT_EQ(shown.size(), label->size());
        // The square: a dark grey ring four pixels out from the clicked
        // pixel on every side, white inside.
        const QRgb ring = shown.pixel(click.x - 4, click.y - 4);
        EXPECT_EQ(qRed(ring), 0x3F);
        // Walks the four sides together. For the click at 180, 60 the square covers columns 176 to
        // 184 and rows 56 to 64, nine pixels each way.
        for (int d = -4; d <= 4; ++d) {
            EXPECT_EQ(shown.pixel(click.x + d, click.y - 4), ring) << d;
            EXPECT_EQ(shown.pixel(click.x + d, click.y + 4), ring) << d;
            EXPECT_EQ(shown.pixel(click.x - 4, click.y + d), ring) << d;
            EXPECT_EQ(shown.pixel(click.x + 4, click.y + d), ring) << d;
        }
        // The mask removes the alpha byte, so the comparison is about the colour alone.
        EXPECT_EQ(shown.pixel(click.x, click.y) & 0xFFFFFFu, 0xFFFFFFu);
        // One step further out at two corners must have a different colour, so the ring does not
        // reach beyond four pixels there.
        EXPECT_NE(shown.pixel(click.x - 5, click.y - 5), ring);
        EXPECT_NE(shown.pixel(click.x + 5, click.y + 5), ring);
    }
}

// In preview mode the zoom box speaks of the photo, not of its reduced
// preview: the whole photo fitted into the view is far below 100 %, and
// 100 % shows one photo pixel per screen pixel in either mode.
TEST_F(OpenPhotoActionsTest, TheZoomBoxSpeaksOfThePhotoInPreviewMode)
{
    m_strPhoto = m_Files.Path(QStringLiteral("large.jpg"));
    ASSERT_TRUE(WritePicture(m_strPhoto, FIF_JPEG, FIT_BITMAP, 3000, 2000, JPEG_QUALITYSUPERB));
    // The option belongs to a shared object and outlives the window, so its old value is kept and
    // written back at the end.
    const bool preview = COptions::getInstance()->m_bUsePreviewBuffers;
    // Set before the window is built and the photo loaded, because the reduced preview is made
    // from the loaded photo.
    COptions::getInstance()->m_bUsePreviewBuffers = true;
    OrvMainWindow &window = Window();
    window.resize(1400, 900);
    window.show();
    OpenPhoto();
    QApplication::processEvents();
    const CExposureSeries *series = window.m_pExposureSeries;
    // The test means something only if the preview is really smaller than the photo; 3000 x 2000
    // is chosen to make it so.
    ASSERT_LT(series->m_iPreviewWidth, series->m_iWidth);
    OrvImagePreview *view = window.m_pImagePreview;
    view->FitToScreen();
    QApplication::processEvents();
    const int fitted = view->GetZoomValue();
    const QSize label = view->PreviewLabel()->size();
    // The whole photo is in the view, and the box says how large it is.
    EXPECT_LE(label.width(), view->width());
    EXPECT_LT(fitted, 50);
    // The label must be as wide as the box claims for the photo. At 40 % that would be 1200
    // pixels. The margin of 30 is one percent of the width, about what a whole-number percentage
    // can lose.
    EXPECT_NEAR(label.width(), 3000 * fitted / 100, 30);

    view->actualSizeClicked();
    EXPECT_EQ(view->GetZoomValue(), 100);
    // In preview mode the size comes from enlarging the reduced picture, so one percent is allowed
    // in each direction: 30 of 3000 and 20 of 2000.
    EXPECT_NEAR(view->PreviewLabel()->width(), 3000, 30);
    EXPECT_NEAR(view->PreviewLabel()->height(), 2000, 20);

    // At full size the same zoom shows the same size.
    window.previewModeToggled(false);
    QApplication::processEvents();
    ASSERT_FALSE(COptions::getInstance()->m_bUsePreviewBuffers);
    EXPECT_EQ(view->GetZoomValue(), 100);
    // Exact this time, since at full size a photo pixel is a screen pixel and nothing is scaled.
    EXPECT_EQ(view->PreviewLabel()->size(), QSize(3000, 2000));
    COptions::getInstance()->m_bUsePreviewBuffers = preview;
}

TEST_F(OpenPhotoActionsTest, FullScreenRestsTheActionsOfTheHiddenDocksAndGivesThemBack)
{
    // Full screen hides the docks, so the actions that show or arrange them are disabled for as
    // long as it lasts, while saving the result stays possible. Leaving it must enable the same
    // five again.
    OrvMainWindow &window = Window();
    window.show();
    OpenPhoto();
    ASSERT_TRUE(window.m_pPostProcessingAct->isEnabled());
    window.m_pFullscreenAct->trigger();
    EXPECT_TRUE(window.isFullScreen());
    EXPECT_FALSE(window.m_pPostProcessingAct->isEnabled());
    EXPECT_FALSE(window.m_pRestoreDefaultWindowStateAct->isEnabled());
    EXPECT_FALSE(window.m_pExifAct->isEnabled());
    EXPECT_FALSE(window.m_pHistogramAct->isEnabled());
    EXPECT_FALSE(window.m_pHistogramMenuAct->isEnabled());
    EXPECT_TRUE(window.m_pSaveResultImageAct->isEnabled());
    // The same action leads back, so it has to stay enabled during full screen.
    window.m_pFullscreenAct->trigger();
    EXPECT_FALSE(window.isFullScreen());
    EXPECT_TRUE(window.m_pPostProcessingAct->isEnabled());
    EXPECT_TRUE(window.m_pRestoreDefaultWindowStateAct->isEnabled());
    EXPECT_TRUE(window.m_pExifAct->isEnabled());
    EXPECT_TRUE(window.m_pHistogramAct->isEnabled());
    EXPECT_TRUE(window.m_pHistogramMenuAct->isEnabled());
}

TEST_F(OpenPhotoActionsTest, ZoomKeysOfTheInstalledShortcutFileReachThePreview)
{
    // The test's own file has keys for just one zoom command, so the installed file is used, set
    // before the window is built.
    OrvMainWindow::SetShortcutFilePath(QStringLiteral(ACUTIX_SOURCE_DIR "/resources/settings/shortcuts.ini"));
    OrvMainWindow &window = Window();
    window.show();
    OpenPhoto();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    OrvImagePreview *preview = window.m_pImagePreview;

    struct SKey
    {
        const char *name;
        Qt::Key key;
        // The zoom after this key, starting from the row before. The rows depend on their order.
        int zoomAfter;
    };
    const SKey keys[] = {
        {"Ctrl++", Qt::Key_Plus, 75},
        {"Ctrl+-", Qt::Key_Minus, 50},
        {"Ctrl+0", Qt::Key_0, OrvImagePreview::iZOOM_CENTER},
    };
    // A value between two steps. From 60 the plus key goes up to 75, and from there the minus key
    // goes down to 50, so the keys lead to fixed steps and do not add a constant.
    preview->SetZoomValue(60);
    for (const SKey &k : keys) {
        SCOPED_TRACE(k.name);
        QTest::keyClick(&window, k.key, Qt::ControlModifier);
        EXPECT_EQ(preview->GetZoomValue(), k.zoomAfter);
    }
    // The magnifier follows the mouse over the picture; its lock key acts
    // only while the mouse is over the picture.
    OrvPostProcessingDockWidget *dock = window.m_pPostProcessingDockWidget;
    ASSERT_NE(dock, nullptr);
    ASSERT_NE(window.m_pMagnifierLockShortcut, nullptr);
    EXPECT_TRUE(window.m_pMagnifierLockShortcut->isEnabled());
    dock->show();
    ASSERT_TRUE(dock->isVisible());
    const QKeySequence lockKey = window.m_pMagnifierLockShortcut->key();
    ASSERT_EQ(lockKey.toString(QKeySequence::PortableText), QStringLiteral("Ctrl+M"));
    // The preview reports the mouse through this function. An empty one would throw when called
    // below.
    ASSERT_TRUE(preview->m_fnUpdateMagnifier);
    // Positions are fractions of the picture. The call stands for a mouse movement and is made
    // while the magnifier is not locked, so the dock takes both values.
    preview->m_fnUpdateMagnifier(0.25f, 0.75f);
    EXPECT_FLOAT_EQ(dock->m_fRadarActualX, 0.25f);
    EXPECT_FLOAT_EQ(dock->m_fRadarActualY, 0.75f);
    struct SLock
    {
        bool inside;
        bool lockedAfter;
    };
    // The state carries over from row to row. A press outside changes nothing, so false stays
    // false and later true stays true; a press inside turns the lock on and then off.
    for (const SLock l : {SLock{false, false}, SLock{true, true}, SLock{false, true}, SLock{true, false}}) {
        // Set directly, so the test does not depend on where the real pointer is.
        preview->PreviewLabel()->m_bMouseInside = l.inside;
        QTest::keySequence(&window, lockKey);
        EXPECT_EQ(dock->m_bRadarLocked, l.lockedAfter) << l.inside;
    }
    preview->PreviewLabel()->m_bMouseInside = true;
    QTest::keySequence(&window, lockKey);
    // With the lock on, a movement must not be taken over: the position stays at 0.25 from the
    // call further up.
    preview->m_fnUpdateMagnifier(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(dock->m_fRadarActualX, 0.25f);
    preview->PreviewLabel()->m_bMouseInside = false;

    // A new project unlocks and centres it, switches the point of interest
    // off and the local adjustments' switches back.
    dock->m_pSelectivePainterOptimizerButton->setChecked(true);
    // These lines put each switch into the opposite of its state after a new project, so the
    // checks further down see a real reset.
    dock->m_pSelectivePainterActiveButton->setChecked(false);
    dock->m_pPOIButton->setChecked(true);
    dock->m_pPOIOnSaveButton->setChecked(false);
    dock->UpdatePOIArea();
    dock->m_pFilterNoneButton->click();
    const int askMode = MP_UI_GetAskForSaveProjectMode();
    // With the question switched off the new project cannot stop at a dialog. The old mode is put
    // back before the assertion, so a failure does not leave the changed setting to other tests.
    MP_UI_SetAskForSaveProjectMode(0);
    const bool started = window.newProject();
    MP_UI_SetAskForSaveProjectMode(askMode);
    ASSERT_TRUE(started);
    EXPECT_FALSE(dock->m_bRadarLocked);
    EXPECT_FLOAT_EQ(dock->m_fRadarActualX, 0.5f);
    EXPECT_FLOAT_EQ(dock->m_fRadarActualY, 0.5f);
    EXPECT_EQ(dock->m_iRadarMode, 0);
    EXPECT_FALSE(dock->m_pPOIButton->isChecked());
    EXPECT_TRUE(dock->m_pPOIOnSaveButton->isChecked());
    EXPECT_FALSE(dock->m_pSelectivePainterOptimizerButton->isChecked());
    EXPECT_TRUE(dock->m_pSelectivePainterActiveButton->isChecked());
    // and every category of the operator lists shows again.
    EXPECT_TRUE(dock->m_pFilterEnhanceButton->isChecked());
    EXPECT_TRUE(dock->m_pFilterArtisticButton->isChecked());
    // The -1 is neither on nor off, so a call that writes nothing cannot pass for a point switched
    // off.
    int poiOn = -1;
    float poiX = 0, poiY = 0, poiSize = 0;
    MP_UI_GetPOIData(&poiOn, &poiX, &poiY, &poiSize);
    // The dock's button is one copy of the state and the engine's is another; both have to be off.
    EXPECT_EQ(poiOn, 0);
}

// --- Options OK with a document open -------------------------------------------

class OptionsOkTest : public previewfixture::PreviewWindowTest
{
};

// Confirms the options window three times with a document open. The previews must pause while it
// is open and start again afterwards. Applying merges once, and the main result is computed again
// only in real-time mode; otherwise the refresh button is enabled in its place.
TEST_F(OptionsOkTest, ClosingPausesThePreviewsApplyingMergesAndRecomputesOnce)
{
    OpenDocument();
    SelectPreset(0);
    OrvMainWindow &window = *m_pWindow;
    {
        // The action is to look checked without running what its signal starts, which would add
        // computations of its own.
        const QSignalBlocker blocker(window.m_pPostProcessingAct);
        window.m_pPostProcessingAct->setChecked(true);
    }
    OrvPresetsDockWidget *presets = window.m_pPresetsDockWidget;
    OrvOptionsWindow *options = window.m_pOptionsWindow;

    struct SCase
    {
        const char *name;
        // Whether the changes were applied before the window closed. Closing with accept alone
        // must compute nothing.
        bool apply;
        bool realTime;
        int merges;
        int mains;
        // The refresh button's expected state: enabled exactly when settings were applied but the
        // result was not computed.
        bool refreshAfter;
    };
    const SCase cases[] = {
        {"closed", false, true, 0, 0, false},
        {"applied", true, true, 1, 1, false},
        // Nothing is computed without real-time mode; the refresh button is
        // the way to bring the result up to date.
        {"appliedWithoutRealTime", true, false, 1, 0, true},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        COptions::getInstance()->m_bAutoRecalculate = c.realTime;
        // Started by hand so that the pause can be observed; a timer that was idle anyway would
        // prove nothing.
        presets->PreviewTimer().start(OrvPresetsDockWidget::kPreviewIntervalMs);
        // Forgets the runs of the setup and of the row before, so the counts belong to this row.
        ClearRuns();
        bool timerWhileOpen = true;
        const TestModal::CShownWindows<OrvOptionsWindow> applying(
            [&](OrvOptionsWindow &) {
                // Read while the modal window is open. The variable starts as true, so a window
                // that does not appear fails the check as well.
                timerWhileOpen = presets->PreviewTimer().isActive();
                // What the apply button records.
                options->m_bApplied = c.apply;
                options->accept();
            },
            TestModal::eFirst);
        window.m_pPropertiesAct->trigger();

        EXPECT_FALSE(timerWhileOpen);
        EXPECT_EQ(Count(OrvMainWindow::EComputation::eMERGE), c.merges);
        EXPECT_EQ(Count(OrvMainWindow::EComputation::eMAIN), c.mains);
        // The previews start again, the selected preset's picture first.
        EXPECT_GE(TileRequests(), 1);
        EXPECT_TRUE(presets->PreviewTimer().isActive());
        EXPECT_EQ(RefreshEnabled(), c.refreshAfter);
        // A forced recalculation must not stay marked, or the next harmless change would compute
        // more than it needs.
        EXPECT_FALSE(window.m_pCurrentPostProcessing->m_bForceRecalculation);
    }
}

#include "test_actions.moc"

// Arrow keys pressed in the preset box while the preview computes are kept:
// the box walks every row the keys asked for, and the computation that
// follows shows the newest preset.
TEST_F(OpenPhotoActionsTest, PresetBoxKeysDuringAComputationAreKeptAndTheNewestIsShown)
{
    // Two key presses arrive in the middle of a computation. The box follows them at once while
    // the computations are held back by the guard, so the rows seen by the main computations start
    // at 3 and end at 5.
    OrvMainWindow &window = Window();
    GUI::CComboBox *box = ShowPhotoWithPresetBox();
    ASSERT_NE(box, nullptr);
    OrvPostProcessingDockWidget *dock = window.m_pPostProcessingDockWidget;
    // The rows below are counted from this start: row 2 is a separator, so one step down leads
    // from 1 to 3.
    ASSERT_EQ(box->currentIndex(), 1);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    box->setFocus();

    // The panel's values at each main computation, kept in step with the box's row recorded beside
    // them.
    std::vector<SPostProcessingPanelValues> computed;
    std::vector<int> rows;
    bool pressed = false;
    // Takes the place of the fixture's counting observer. It refers to local variables; TearDown
    // removes it before the window is destroyed.
    OrvMainWindow::SetComputationObserver([&](OrvMainWindow::EComputation kind, CPostProcessing *) {
        if (kind != OrvMainWindow::EComputation::eMAIN)
            return;
        computed.push_back(dock->PanelValues());
        rows.push_back(box->currentIndex());
        // Once only. Without this switch each follow-up computation would press two more keys.
        if (!pressed) {
            // Two more presses arrive while this computation runs.
            pressed = true;
            EXPECT_TRUE(window.EngineGuard()->IsBusy());
            // Queued as the keyboard's presses are, and delivered while the
            // progress window processes events.
            for (int i = 0; i < 2; ++i) {
                QCoreApplication::postEvent(box, new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
                QCoreApplication::postEvent(box, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier));
            }
            // Leaves real keyboard and mouse input waiting but still delivers posted events, so
            // exactly the two prepared presses arrive.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    });
    QTest::keyClick(box, Qt::Key_Down); // row 1 -> 3, over the separator
    // Turns the loop until the kept request has run. The limit of 20 turns a request that is kept
    // again and again into a failed check and not an endless loop.
    for (int i = 0; i < 20 && window.EngineGuard()->HasPending(); ++i)
        QApplication::processEvents();
    QApplication::processEvents();

    // One press before the computation and two during it: 1 to 3, then 4, then 5.
    EXPECT_EQ(box->currentIndex(), 5);
    ASSERT_GE(computed.size(), 2u);
    EXPECT_EQ(rows.front(), 3);
    EXPECT_EQ(rows.back(), 5);
    // The last computation read the panel as the newest preset left it.
    const SPostProcessingPanelValues now = dock->PanelValues();
    const SPostProcessingPanelValues &last = computed.back();
    const float seen[] = {last.fog, last.brilliance, last.detail, last.cat1Intensity, last.cat2Intensity,
                          last.cat2Radius, last.cat3Intensity};
    const float wanted[] = {now.fog, now.brilliance, now.detail, now.cat1Intensity, now.cat2Intensity,
                            now.cat2Radius, now.cat3Intensity};
    // Compares what the last computation read with what the panel shows now. A difference would
    // mean the panel changed after the last computation and the picture is out of date.
    for (size_t i = 0; i < std::size(seen); ++i)
        EXPECT_FLOAT_EQ(seen[i], wanted[i]) << i;
    EXPECT_EQ(last.sharpenCategory, now.sharpenCategory);
    EXPECT_FALSE(window.EngineGuard()->HasPending());
}

// Escape in the preset box, then Down four times, each press arriving while
// the computation of the one before runs: the progress window leaves the
// keyboard with the box, every press counts, and the last preset chosen is
// the one computed and shown.
TEST_F(OpenPhotoActionsTest, EscapeThenDownKeysDuringComputationsEachMoveAStep)
{
    // Differs from the test before in where the keys go: they are sent to whatever holds the
    // keyboard focus at that moment. If the progress window took the focus, the presses would not
    // reach the box.
    OrvMainWindow &window = Window();
    GUI::CComboBox *box = ShowPhotoWithPresetBox();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->currentIndex(), 1);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Escape);
    QApplication::processEvents();
    // Escape must neither move the row nor take the keyboard away from the box.
    ASSERT_EQ(box->currentIndex(), 1);

    std::vector<int> rows;
    // Presses still to come from inside computations. With the one made below this gives four in
    // all.
    int pending = 3;
    OrvMainWindow::SetComputationObserver([&](OrvMainWindow::EComputation kind, CPostProcessing *) {
        if (kind != OrvMainWindow::EComputation::eMAIN)
            return;
        rows.push_back(box->currentIndex());
        if (pending == 0)
            return;
        // The next press arrives while this computation runs and its
        // progress window shows: the keyboard delivers it to whatever holds
        // the keyboard focus now.
        --pending;
        EXPECT_TRUE(window.EngineGuard()->IsBusy());
        bool progressShown = false;
        // Found by its class name among the top-level windows, which shows that the computation
        // really had a progress window that could have taken the focus.
        for (QWidget *top : QApplication::topLevelWidgets())
            progressShown |= top->inherits("OrvProgressWindow") && top->isVisible();
        EXPECT_TRUE(progressShown);
        QObject *keyboard = QGuiApplication::focusObject();
        // A fatal assertion inside this function leaves just the function; the loop below then
        // ends by its limit.
        ASSERT_NE(keyboard, nullptr);
        QCoreApplication::postEvent(keyboard, new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
        QCoreApplication::postEvent(keyboard, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    QTest::keyClick(box, Qt::Key_Down); // row 1 -> 3, over the separator
    // Waits for both the presses and the kept requests, since for a moment nothing may be pending
    // while presses are still to come.
    for (int i = 0; i < 40 && (window.EngineGuard()->HasPending() || pending > 0); ++i)
        QApplication::processEvents();
    QApplication::processEvents();

    EXPECT_EQ(pending, 0);
    EXPECT_EQ(box->currentIndex(), 6) << "four steps: 3, 4, 5, 6";
    ASSERT_FALSE(rows.empty());
    // The number of computations is not fixed here; it matters that the last one belongs to the
    // last row.
    EXPECT_EQ(rows.back(), 6);
    EXPECT_FALSE(window.EngineGuard()->HasPending());
}

// Down at the last preset of a category stays on it, in that category.
TEST_F(OpenPhotoActionsTest, DownAtACategorysLastPresetStaysInThatCategory)
{
    // Runs the same check for four category buttons. At the end of a list the key must not lead
    // into another category, refill the box or start a computation.
    OrvMainWindow &window = Window();
    GUI::CComboBox *box = ShowPhotoWithPresetBox();
    ASSERT_NE(box, nullptr);
    OrvPostProcessingDockWidget *dock = window.m_pPostProcessingDockWidget;
    for (QPushButton *category : {dock->m_pSharpenPresetCat1Button, dock->m_pSharpenPresetCat2Button,
                                  dock->m_pSharpenPresetCat4Button, dock->m_pSharpenPresetCat7Button}) {
        SCOPED_TRACE(category->objectName().toStdString() + " " + category->toolTip().left(40).toStdString());
        category->click();
        QApplication::processEvents();
        ASSERT_TRUE(category->isChecked());
        const int count = box->count();
        // The preset's own number, stored with the row. Comparing it later finds a box refilled
        // with another category of the same length, where count and row would agree.
        const int lastPreset = box->itemData(count - 1, Qt::UserRole).toInt();
        box->setCurrentIndex(count - 1);
        QApplication::processEvents();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        box->setFocus();
        // Set to zero after the last row was chosen and its events have run, so that choice is not
        // counted against the key press.
        m_iComputations = 0;
        QTest::keyClick(box, Qt::Key_Down);
        QApplication::processEvents();
        EXPECT_EQ(box->count(), count);
        EXPECT_EQ(box->currentIndex(), count - 1);
        EXPECT_EQ(box->itemData(box->currentIndex(), Qt::UserRole).toInt(), lastPreset);
        EXPECT_TRUE(category->isChecked());
        // Nothing changed, so nothing may be computed; a needless run would show that the box
        // reported a change without one.
        EXPECT_EQ(m_iComputations, 0);
    }
}

} // namespace
