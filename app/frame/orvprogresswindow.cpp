/*
 * Ties a long operation's reports to a small progress window through one registered run object.
 * Constructing the run registers it, builds its window, hooks the engine and the model up to it
 * and starts a thread that shows the window once a delay has passed. Static report calls look up
 * the registered run, update its category progress and highest severity on the caller's thread,
 * and emit queued signals that the window handles on the GUI thread. Quit ends the run and, after
 * an error, holds it open until the continue button is pressed; the destructor then unhooks the
 * reporters and deletes the window. A mutex guards the quit and continue flags that Quit, the
 * button's slot and the thread share.
 */
#include "app/frame/orvprogresswindow.h"

#include "app/frame/guistyle.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/kernelthreads.h"
#include "model/modelprogress.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCharFormat>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

// ---------------------------------------------------------------------------
// Window look

const char *const kLogStyle =
    "QTextEdit { border: 1px solid #STYLE_BORDERCOLOR;"
    " background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #STYLE_BACKGROUND+3, stop: 1 #STYLE_BACKGROUND+2); }"
    " QScrollBar:vertical { width: 11px; margin: 22px 0px 22px 0px; border: 1px solid #STYLE_BORDERCOLOR;"
    " background: #STYLE_BACKGROUND+2; }"
    " QScrollBar::handle:vertical { min-height: 20px; background: #STYLE_MAINCOLOR; border: 1px solid #STYLE_BORDERCOLOR; }"
    " QScrollBar::add-line:vertical { height: 20px; subcontrol-position: bottom; subcontrol-origin: margin;"
    " background: #STYLE_MAINCOLOR; border: 1px solid #STYLE_BORDERCOLOR; }"
    " QScrollBar::sub-line:vertical { height: 20px; subcontrol-position: top; subcontrol-origin: margin;"
    " background: #STYLE_MAINCOLOR; border: 1px solid #STYLE_BORDERCOLOR; }"
    " QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }";

// The STYLE_ codes are placeholders, not valid style sheet syntax, so these texts must pass
// through GUI::ReplaceStyleSheetCodes before a widget gets them.
const char *const kBarStyle =
    "QProgressBar { border: 1px solid #STYLE_BORDERCOLOR; border-radius: STYLE_BORDERRADIUS;"
    " background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #STYLE_BACKGROUND+1, stop: 1 #STYLE_BACKGROUND);"
    " font: bold 11px; color: #STYLE_PROBARTEXTCOL; text-align: center; }"
    " QProgressBar::chunk { border-radius: STYLE_BORDERRADIUS-2; margin: 2px;"
    " background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,"
    " stop: 0 #STYLE_MAINCOLOR-1, stop: 0.5 #STYLE_MAINCOLOR+3, stop: 1 #STYLE_MAINCOLOR-2); }";

// Shared by the continue and the cancel button.
const char *const kButtonStyle =
    "QPushButton { border: 1px solid #STYLE_BORDERCOLOR; border-radius: STYLE_BORDERRADIUS-1; color: #STYLE_TEXTCOLOR+1;"
    " background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #STYLE_BACKGROUND+5, stop: 1 #STYLE_BACKGROUND+3); }"
    " QPushButton:disabled { border: 1px solid #STYLE_BORDERCOLOR+1; color: #STYLE_TEXTCOLOR-4;"
    " background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #STYLE_BACKGROUND+4, stop: 1 #STYLE_BACKGROUND+5); }"
    " QPushButton:hover { border: 1px solid #STYLE_MAINCOLOR+3;"
    " background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #STYLE_MAINCOLOR, stop: 1 #STYLE_MAINCOLOR+1); }"
    " QPushButton:hover:checked { border: 1px solid #STYLE_MAINCOLOR+3;"
    " background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #STYLE_MAINCOLOR+1, stop: 1 #STYLE_MAINCOLOR+3); }"
    " QPushButton:checked { border: 1px solid #STYLE_MAINCOLOR;"
    " background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #STYLE_MAINCOLOR, stop: 1 #STYLE_MAINCOLOR+1); }"
    " QPushButton:pressed { border: 1px solid #STYLE_BORDERCOLOR+1;"
    " background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #STYLE_MAINCOLOR-2, stop: 1 #STYLE_MAINCOLOR-1); }";

const char *const kWindowStyle = "QWidget { background-color: #STYLE_BACKGROUND; }";

// A type without a case of its own gets the green of normal messages, so a new severity needs a
// case here to stand out in the log.
QColor LogColour(unsigned int type)
{
    switch (type) {
    case eMESSAGE_WARNING:
        return QColor(255, 255, 128, 255);
    case eMESSAGE_ERROR:
        return QColor(255, 128, 128, 255);
    default:
        return QColor(128, 255, 128, 255);
    }
}

// The engine reaches the progress facility through this sink, so it never
// links against widgets.
void EngineProgressSink(int category, float progress)
{
    // A negative category is refused before the cast, which would turn -1 into 4294967295.
    if (category >= 0)
        OrvProgressThread::AddMessage(static_cast<unsigned int>(category), progress);
}

// The image model reports through this one, for the same reason.
class CModelProgressForwarder : public IModelProgress
{
public:
    void OpenCategory(unsigned int category, bool lock) override { OrvProgressThread::OpenCategory(category, lock); }
    void AddMessage(unsigned int category, const QString &text, unsigned int type) override
    {
        OrvProgressThread::AddMessage(category, text, type);
    }
    void AddProgress(unsigned int category, float progress) override
    {
        OrvProgressThread::AddMessage(category, progress);
    }
    void SetTitle(const QString &title) override { OrvProgressThread::SetTitle(title); }
};
// One object serves every run. Its address also tells the destructor whether the model still
// reports through this facility.
CModelProgressForwarder s_modelProgressForwarder;

// ---------------------------------------------------------------------------
// Operation titles. The translation tools collect the texts from here, so the
// context of each text must be spelt out in its QT_TRANSLATE_NOOP.

struct STitleRow
{
    // Read only by the compile-time order check; the lookup itself goes by position in the table.
    EProgressTitle title;
    SProgressTitle entry;
};

// Indexed directly with an EProgressTitle, so a new title needs its row at the same position as
// its enumerator. The leading number is the category the operation reports under.
constexpr STitleRow kTitles[] = {
    {ePROGRESS_TITLE_LOADING, {1, "ProgressWindowTitle", QT_TRANSLATE_NOOP("ProgressWindowTitle", "Ladevorgang")}},
    {ePROGRESS_TITLE_LOAD_IMAGES, {1, "ProgressWindowTitle", QT_TRANSLATE_NOOP("ProgressWindowTitle", "Bilder laden")}},
    {ePROGRESS_TITLE_LOAD_IMAGE, {1, "ProgressWindowTitle", QT_TRANSLATE_NOOP("ProgressWindowTitle", "Bild einladen")}},
    {ePROGRESS_TITLE_STACK_SEQUENCE,
     {1, "ProgressWindowTitle", QT_TRANSLATE_NOOP("ProgressWindowTitle", "Bildsequenz Stapeln")}},
    {ePROGRESS_TITLE_PREPARE_IMAGES,
     {2, "ProgressWindowTitle", QT_TRANSLATE_NOOP("ProgressWindowTitle", "Bildvorbereitung")}},
    {ePROGRESS_TITLE_MERGE_SERIES, {3, "ProgressWindowTitle", QT_TRANSLATE_NOOP("ProgressWindowTitle", "Bildvorbereitung")}},
    {ePROGRESS_TITLE_SAVE_IMAGE, {4, "ProgressWindowTitle", QT_TRANSLATE_NOOP("ProgressWindowTitle", "Bild speichern")}},
    {ePROGRESS_TITLE_EXPORT_SERIES,
     {4, "ProgressWindowTitle", QT_TRANSLATE_NOOP("ProgressWindowTitle", "Belichtungsreihe exportieren")}},
    {ePROGRESS_TITLE_SAVE_MASK, {4, "ProgressWindowTitle", QT_TRANSLATE_NOOP("ProgressWindowTitle", "Maske speichern")}},
    {ePROGRESS_TITLE_SAVE_DEPTH_MAP,
     {4, "ProgressWindowTitle", QT_TRANSLATE_NOOP("ProgressWindowTitle", "Tiefenkarte speichern")}},
    {ePROGRESS_TITLE_TONEMAPPING, {5, "ProgressWindowTitle", QT_TRANSLATE_NOOP("ProgressWindowTitle", "Tonemapping")}},
    {ePROGRESS_TITLE_ALIGNMENT, {6, "ProgressWindowTitle", QT_TRANSLATE_NOOP("ProgressWindowTitle", "Bildausrichtung")}},
    {ePROGRESS_TITLE_EXPOSURE_OPTIMISATION,
     {7, "ProgressWindowTitle", QT_TRANSLATE_NOOP("ProgressWindowTitle", "Belichtungsoptimierung")}},
    {ePROGRESS_TITLE_DEGHOSTING,
     {8, "ProgressWindowTitle", QT_TRANSLATE_NOOP("ProgressWindowTitle", "Geisterbildkorrektur")}},
    {ePROGRESS_TITLE_SAVE_PROJECT, {9, "ProgressWindowTitle", QT_TRANSLATE_NOOP("ProgressWindowTitle", "Projekt speichern")}},
    {ePROGRESS_TITLE_LOAD_PROJECT, {10, "ProgressWindowTitle", QT_TRANSLATE_NOOP("ProgressWindowTitle", "Projekt laden")}},
    {ePROGRESS_TITLE_BATCH, {11, "ProgressWindowTitle", QT_TRANSLATE_NOOP("ProgressWindowTitle", "Stapelverarbeitung")}},
    {ePROGRESS_TITLE_VIDEO, {14, "ProgressWindowTitle", QT_TRANSLATE_NOOP("ProgressWindowTitle", "Video")}},
    {ePROGRESS_TITLE_WEB_ANIMATION, {14, "ProgressWindowTitle", QT_TRANSLATE_NOOP("ProgressWindowTitle", "Web-Animation")}},
    // The undo and picture-geometry operations belong to the main window and
    // keep its context.
    {ePROGRESS_TITLE_UNDO_RECOVERY, {16, "OrvMainWindow", QT_TRANSLATE_NOOP("OrvMainWindow", "Undo recovery")}},
    {ePROGRESS_TITLE_UNDO_CLEANUP,
     {17, "ProgressWindowTitle", QT_TRANSLATE_NOOP("ProgressWindowTitle", "Undo-Daten bereinigen")}},
    {ePROGRESS_TITLE_CREATE_SERIES,
     {18, "ProgressWindowTitle", QT_TRANSLATE_NOOP("ProgressWindowTitle", "Belichtungsreihe erzeugen")}},
    {ePROGRESS_TITLE_RECALCULATION, {19, "ProgressWindowTitle", QT_TRANSLATE_NOOP("ProgressWindowTitle", "Neuberechnung")}},
    {ePROGRESS_TITLE_RAW_DEVELOPMENT,
     {22, "ProgressWindowTitle", QT_TRANSLATE_NOOP("ProgressWindowTitle", "RAW-Entwicklung")}},
    {ePROGRESS_TITLE_CROP, {24, "OrvMainWindow", QT_TRANSLATE_NOOP("OrvMainWindow", "Bilddaten werden zugeschnitten")}},
    {ePROGRESS_TITLE_ROTATE, {25, "OrvMainWindow", QT_TRANSLATE_NOOP("OrvMainWindow", "Bilddaten werden gedreht")}},
    {ePROGRESS_TITLE_FLIP, {26, "OrvMainWindow", QT_TRANSLATE_NOOP("OrvMainWindow", "Bilddaten werden gespiegelt")}},
    {ePROGRESS_TITLE_UPDATE_HISTORY,
     {27, "ProgressWindowTitle", QT_TRANSLATE_NOOP("ProgressWindowTitle", "Verlauf aktualisieren")}},
};

// Compares each row's title with its position. With the first two rows swapped, row 0 holds the
// value 1 and the check fails. A row missing at the end passes the loop, but leaves the index at
// 27 instead of the 28 of ePROGRESS_TITLE_COUNT.
constexpr bool TitlesInEnumerationOrder()
{
    unsigned int index = 0;
    for (const STitleRow &row : kTitles) {
        if (row.title != index++)
            return false;
    }
    return index == ePROGRESS_TITLE_COUNT;
}
static_assert(TitlesInEnumerationOrder(), "one title row for each EProgressTitle, in its order");

// ---------------------------------------------------------------------------
// The GUI thread rule

std::atomic<int> s_guiThreadViolations{0};

// Without an application object there is no GUI thread to compare with, so the answer is false and
// CheckGuiThread counts a violation.
bool OnGuiThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

// A widget built, driven or deleted off its thread races the GUI thread's
// event loop and crashes far from the cause. Release builds refuse or hand the
// work over and report it; debug builds stop here.
bool CheckGuiThread(const char *where)
{
    if (OnGuiThread())
        return true;
    // Relaxed order is enough, because the counter is a mere tally and no other data is published
    // through it.
    s_guiThreadViolations.fetch_add(1, std::memory_order_relaxed);
    qCritical("%s called off the GUI thread; the progress window belongs to the GUI thread", where);
    Q_ASSERT_X(false, where, "the progress window belongs to the GUI thread");
    return false;
}

} // namespace

// ===========================================================================
// OrvProgressThread

std::atomic<OrvProgressThread *> OrvProgressThread::s_pInstance{nullptr};

namespace
{
constexpr int kDefaultContinuePollMs = 50;
std::atomic<int> s_iContinuePollMs{kDefaultContinuePollMs};
// Counts the living CNoContinueScope objects. A counter rather than a flag lets scopes nest: with
// two alive, the end of one leaves 1 and the wait stays suppressed.
std::atomic<int> s_iRunsWithoutContinue{0};
}  // namespace

void OrvProgressThread::SetContinuePollInterval(int milliseconds)
{
    // Negative values fall back to the default just as 0 does, so the wait in Quit never gets an
    // interval that would make it spin.
    s_iContinuePollMs.store(milliseconds > 0 ? milliseconds : kDefaultContinuePollMs);
}

OrvProgressThread::CNoContinueScope::CNoContinueScope()
{
    ++s_iRunsWithoutContinue;
}

OrvProgressThread::CNoContinueScope::~CNoContinueScope()
{
    --s_iRunsWithoutContinue;
}

OrvProgressThread::OrvProgressThread(unsigned int numCategories, unsigned int delayMs)
{
    Init(numCategories, tr("Fortschritt"), delayMs);
}

OrvProgressThread::OrvProgressThread(unsigned int numCategories, const QString &title, unsigned int delayMs)
{
    Init(numCategories, title, delayMs);
}

// The order matters. Quit comes first, because it does nothing once s_pInstance is cleared and
// because the thread must have ended before its object goes. The window goes last, after the
// reporters have been unhooked and the static calls find no run any more.
OrvProgressThread::~OrvProgressThread()
{
    // An inert object never registered, started or built anything.
    if (!IsRegistered())
        return;

    const bool onGuiThread = CheckGuiThread("OrvProgressThread::~OrvProgressThread");
    Quit();
    // Removed only if it is still the one Init installed, so a sink that somebody else has set
    // meanwhile survives.
    if (MP_GetProgressSink() == &EngineProgressSink)
        MP_SetProgressSink(nullptr);
    if (ModelProgress::Installed() == &s_modelProgressForwarder)
        ModelProgress::Install(nullptr);
    s_pInstance.store(nullptr);
    if (onGuiThread) {
        m_pWindow->hide();
        delete m_pWindow;
    } else {
        // The GUI thread deletes it, which also hides it.
        m_pWindow->deleteLater();
    }
    m_pWindow = nullptr;
}

// Shared by both constructors. A run that returns early here is inert: it has no window and no
// thread, and its Quit and destructor return at once because it is not the registered instance.
void OrvProgressThread::Init(unsigned int numCategories, const QString &title, unsigned int delayMs)
{
    // A worker's run would build its window on the worker: it stays inert.
    if (!CheckGuiThread("OrvProgressThread::Init"))
        return;

    OrvProgressThread *expected = nullptr;
    // The atomic exchange lets just one object register. If a run is constructed while another is
    // registered, expected no longer matches and the new object stays inert; reports made during
    // its life go to the registered run.
    if (!s_pInstance.compare_exchange_strong(expected, this))
        return;

    m_uiNumCategories = numCategories;
    m_bCategoriesLocked = false;
    m_bQuit = false;
    m_bWaitForContinue = false;
    m_uiDelay = delayMs;

    // Queued connections copy their arguments into events, so Qt must know both types. f32 is
    // registered as well because the signal names the typedef and not float.
    qRegisterMetaType<SMessage>("SMessage");
    qRegisterMetaType<f32>("f32");

    // Built without a parent, so the run owns the window and has to delete it in its destructor.
    m_pWindow = new OrvProgressWindow;
    m_pWindow->SetWindowTitle(title);
    m_pWindow->setStyleSheet(GUI::ReplaceStyleSheetCodes(QLatin1String(kWindowStyle)));

    // Reporters may sit on any thread; the window hears of them only through
    // the event loop of the GUI thread.
    connect(this, &OrvProgressThread::showWindow, m_pWindow, &QWidget::show, Qt::QueuedConnection);
    connect(this, &OrvProgressThread::repaintWindow, m_pWindow, qOverload<>(&QWidget::update), Qt::QueuedConnection);
    connect(this, &OrvProgressThread::sendMessage, m_pWindow, &OrvProgressWindow::receiveMessage,
            Qt::QueuedConnection);
    connect(this, &OrvProgressThread::updateWindowTitle, m_pWindow, &OrvProgressWindow::updateWindowTitle,
            Qt::QueuedConnection);
    // A QThread object belongs to the thread that created it, not to the one it runs. The slot
    // therefore executes on the GUI thread, while that thread processes events, be it in the loop
    // of Quit.
    connect(m_pWindow->ContinueButton(), &QPushButton::clicked, this, &OrvProgressThread::continueClicked,
            Qt::QueuedConnection);

    MP_SetProgressSink(&EngineProgressSink);
    ModelProgress::Install(&s_modelProgressForwarder);

    if (m_uiDelay == 0) {
        // Put the window on screen before the operation blocks the GUI thread.
        emit showWindow();
        // The window is the timer's context object, so the repaint is dropped if the run has ended
        // and deleted the window within the half second.
        QTimer::singleShot(500, m_pWindow, qOverload<>(&QWidget::update));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

    // Started last, because the thread reads the delay and the flags set above. With a delay of 0
    // it emits showWindow a second time, which changes nothing for a window already visible.
    start(QThread::InheritPriority);
}

// Reopening a category keeps its progress but still applies the lock. After OpenCategory(4, true)
// the call OpenCategory(5) returns early and messages for 5 are dropped. Since a locked set
// returns before the lock is assigned, it stays locked until the run ends.
void OrvProgressThread::OpenCategory(unsigned int category, bool lock)
{
    OrvProgressThread *const instance = s_pInstance.load();
    if (!instance || instance->m_bCategoriesLocked)
        return;

    std::vector<SCategory> &categories = instance->m_vCategories;
    const bool open = std::any_of(categories.begin(), categories.end(),
                                  [category](const SCategory &entry) { return entry.id == category; });
    if (!open)
        categories.emplace_back(category);
    instance->m_bCategoriesLocked = lock;
}

// On the GUI thread this runs pending timers and queued slots before it returns, so a caller there
// must have its data in a consistent state when it reports. Without a registered run it returns at
// once and processes no events.
void OrvProgressThread::AddMessage(const SMessage &sMessage)
{
    OrvProgressThread *const instance = s_pInstance.load();
    if (!instance)
        return;

    instance->SendToWindow(sMessage);
    // On the GUI thread this delivers the queued signals, so the window
    // follows an operation that blocks the event loop.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void OrvProgressThread::AddMessage(unsigned int category, const QString &text, unsigned int type, float progress)
{
    SMessage message;
    message.category = category;
    message.text = text;
    message.type = type;
    message.progress = progress;
    AddMessage(message);
}

// The empty text keeps the message out of the log; only the bar moves.
void OrvProgressThread::AddMessage(unsigned int category, float progress)
{
    AddMessage(category, QString(), eMESSAGE_NORMAL, progress);
}

void OrvProgressThread::AddMessage(unsigned int category, const QString &text, unsigned int type)
{
    // The negative progress leaves the category where it stands, so a text can be logged without
    // knowing how far the operation is.
    AddMessage(category, text, type, -1.0f);
}

// Runs on the reporter's thread and touches no widget. It settles the category's progress first,
// then the overall value derived from it, then the severity, and emits last.
void OrvProgressThread::SendToWindow(const SMessage &sMessage)
{
    // A message for a category that is not open is dropped whole: it is not logged and an error in
    // it does not make Quit wait.
    const auto found = std::find_if(m_vCategories.begin(), m_vCategories.end(),
                                    [&sMessage](const SCategory &entry) { return entry.id == sMessage.category; });
    if (found == m_vCategories.end())
        return;

    if (sMessage.progress >= 0.0f) {
        // A category never goes back within a run, whichever of its reporters
        // comes last.
        const float progress = std::min(sMessage.progress, 1.0f);
        // Raises the stored value without a lock. If another reporter changes it in between, the
        // exchange fails, reloads current and the comparison runs again. With 0.6 stored, a report
        // of 0.4 is ignored, while 0.7 is written unless somebody has already gone beyond it.
        float current = found->progress.load();
        while (progress >= current && !found->progress.compare_exchange_weak(current, progress)) {
        }
    }

    // Averages over the number of categories announced to the constructor, not over those opened
    // so far. With 4 announced and two opened at 1.0 and 0.5, the result is 1.5 / 4 = 0.375. The
    // clamp covers runs that open more than they announced; with none announced the value stays 0
    // and the bar does not move.
    float overall = 0.0f;
    if (m_uiNumCategories > 0) {
        float sum = 0.0f;
        for (const SCategory &entry : m_vCategories)
            sum += entry.progress.load();
        overall = MP_clamp(sum / static_cast<float>(m_uiNumCategories), 0.0f, 1.0f);
    }

    // The same kind of loop as above: the value only rises, so a normal message after an error
    // does not hide the error from Quit.
    unsigned int maxType = m_uiMaxMessageType.load();
    while (sMessage.type > maxType && !m_uiMaxMessageType.compare_exchange_weak(maxType, sMessage.type)) {
    }

    emit sendMessage(sMessage, overall);
    emit repaintWindow();
}

float OrvProgressThread::CategoryProgress(unsigned int category) const
{
    for (const SCategory &entry : m_vCategories) {
        if (entry.id == category)
            return entry.progress.load();
    }
    // Cannot be taken for a real value, since stored progress lies between 0 and 1.
    return -1.0f;
}

// The text is added to the title the run was constructed with and replaces that of the previous
// operation. Without a registered run it is dropped.
void OrvProgressThread::SetTitle(const QString &title)
{
    OrvProgressThread *const instance = s_pInstance.load();
    if (!instance)
        return;
    emit instance->updateWindowTitle(title);
    emit instance->repaintWindow();
}

void OrvProgressThread::SetTitle(EProgressTitle title)
{
    SetTitle(OrvProgressWindow::CategoryTitle(title));
}

// Counted for the whole program, not for each run, and never reset.
int OrvProgressThread::GuiThreadViolations()
{
    return s_guiThreadViolations.load(std::memory_order_relaxed);
}

// Ends the thread but leaves the run registered and its window alive. Clearing both away remains
// the job of the run's owner, whose destructor calls Quit again.
void OrvProgressThread::ForcedQuit()
{
    if (OrvProgressThread *const instance = s_pInstance.load())
        instance->Quit();
}

// Works in three steps: the first call decides under the mutex whether the user has to be asked,
// then the prompt is shown, then a loop processes events until the press arrives. It returns only
// after the thread has finished. Called on the GUI thread after an error it therefore blocks its
// caller, though not the event handling.
void OrvProgressThread::Quit()
{
    if (!IsRegistered())
        return;

    const bool onGuiThread = OnGuiThread();
    bool askForContinue = false;
    {
        const std::lock_guard<std::mutex> locker(m_Mutex);
        // A second Quit (the main window closing, then the destructor) only
        // waits for the end that the first one started.
        if (!m_bQuit) {
            // Set in the same locked section as m_bWaitForContinue. If Work could see the first
            // without the second, it would take the run for one without errors and end without
            // showing the window.
            m_bQuit = true;
            // The window's own maximum is a plain member written on the GUI thread, so it is read
            // only there; on other threads the atomic one has to do.
            const bool errorReported = m_uiMaxMessageType.load() >= eMESSAGE_ERROR
                                       || (onGuiThread && m_pWindow->MaxMessageType() >= eMESSAGE_ERROR);
            if (errorReported && s_iRunsWithoutContinue.load() == 0) {
                // Work tests this flag before it leaves, so setting it keeps the thread alive, and
                // the loop below waiting, until continueClicked clears it.
                m_bWaitForContinue = true;
                askForContinue = true;
            }
        }
        m_WaitCondition.notify_all();
    }

    // The window is driven with the mutex released: continueClicked takes it
    // on this very thread while events are processed.
    if (askForContinue && onGuiThread) {
        // Log lines that workers sent just before the end are still queued;
        // they belong above the prompt.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // Called directly, since this is the GUI thread; the thread's showWindow signal is
        // delivered by the loop below.
        m_pWindow->EnableContinueButton();
    } else if (askForContinue) {
        // Queued behind those log lines; the GUI thread's own event loop
        // shows the prompt and delivers the click.
        QMetaObject::invokeMethod(m_pWindow, &OrvProgressWindow::EnableContinueButton, Qt::QueuedConnection);
    }

    // Ends when the press has cleared the flag or when the thread is no longer running. A run
    // without an error leaves on the first pass.
    for (;;) {
        {
            // Held only within this block. The events processed below may call continueClicked,
            // which locks the same mutex; as it is not recursive, keeping it would deadlock the
            // GUI thread.
            std::unique_lock<std::mutex> locker(m_Mutex);
            if (!m_bWaitForContinue || !isRunning())
                break;
            // Must time out: on the GUI thread the press can only arrive through processEvents
            // below, so nothing would wake an unlimited wait. The interval is read on each pass
            // and bounds how long a press goes unnoticed.
            m_WaitCondition.wait_for(locker, std::chrono::milliseconds(s_iContinuePollMs.load()));
        }
        // User input included: the continue button must be pressable.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }

    // A running QThread must not be destroyed, so the destructor relies on this wait.
    wait();
}

// Wakes both waiters, Work and a Quit that sleeps on another thread. A press while nothing waits
// changes nothing.
void OrvProgressThread::continueClicked()
{
    const std::lock_guard<std::mutex> locker(m_Mutex);
    m_bWaitForContinue = false;
    m_WaitCondition.notify_all();
}

// Does no part of the operation itself; it only times the showing of the window and stays alive as
// long as the run does.
void OrvProgressThread::Work()
{
    if (!IsRegistered())
        return;

    std::unique_lock<std::mutex> locker(m_Mutex);
    // The run may be over before its thread gets this far. It continues only if an error keeps the
    // run waiting for the user.
    if (m_bQuit && !m_bWaitForContinue)
        return;

    const auto delay = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_uiDelay);
    // Returns early when Quit sets the flag. With a delay of 1000 ms, a run that ends after 300 ms
    // without an error shows no window; if it ends then with an error, the code goes on and shows
    // the window at once, because the user needs the button.
    m_WaitCondition.wait_until(locker, delay, [this] { return m_bQuit; });
    // A run that ended without error before the delay ran out never shows
    // its window.
    if (m_bQuit && !m_bWaitForContinue)
        return;

    // Released for the emission, so that Quit and continueClicked are not held up by it.
    locker.unlock();
    emit showWindow();
    locker.lock();

    // The loop rechecks the flag after each wake-up, since a condition variable may wake without a
    // notification. The flag may also have changed while the mutex was released, which the test
    // before the first wait catches.
    while (!m_bQuit)
        m_WaitCondition.wait_for(locker, std::chrono::milliseconds(250));
    // Leaving earlier would make isRunning() false, and Quit would then stop waiting although
    // nobody has pressed the button.
    while (m_bWaitForContinue)
        m_WaitCondition.wait_for(locker, std::chrono::milliseconds(250));
}

// ===========================================================================
// OrvProgressWindow

QRect OrvProgressWindow::ProgressInitialPosition(-1, -1, -1, -1);
// The negative size means that no position is known yet; moveEvent and MoveToScreenPosition test
// for it.
QRect OrvProgressWindow::ProgressScreenPosition(-1, -1, -1, -1);

// Builds the complete set of controls at once and hides those not needed yet. With only the title
// hint set, the frame offers no close button. The thread check here merely counts and reports; it
// does not stop the construction.
OrvProgressWindow::OrvProgressWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus)
{
    CheckGuiThread("OrvProgressWindow::OrvProgressWindow");
    GUI::InitFrameResources();
    // Blocks input to the application's other windows while this one is visible, so the user
    // cannot start something else in the middle of a run.
    setWindowModality(Qt::ApplicationModal);
    // The keyboard stays with the window the user typed in: keys pressed
    // while a computation runs are delivered to it once the run has ended,
    // never to this window, which is gone by then.
    setAttribute(Qt::WA_ShowWithoutActivating);

    m_pLog = new QTextEdit;
    m_pLog->setReadOnly(true);
    m_pLog->setFixedHeight(200);
    m_pLog->setStyleSheet(GUI::ReplaceStyleSheetCodes(QLatin1String(kLogStyle)));
    // Hidden but filled from the first message on, so that the whole record is there when
    // EnableContinueButton or EnableCancelButton reveals it.
    m_pLog->hide();

    m_pProgressBar = new QProgressBar;
    m_pProgressBar->setFixedWidth(400);
    // receiveMessage converts the overall progress to percent to match this range.
    m_pProgressBar->setRange(0, 100);
    m_pProgressBar->setValue(0);
    m_pProgressBar->setTextVisible(true);
    m_pProgressBar->setStyleSheet(GUI::ReplaceStyleSheetCodes(QLatin1String(kBarStyle)));

    m_pWaitLabel = new QLabel;
    m_pWaitLabel->setPixmap(GUI::ThemeIcon(QStringLiteral("ProgressWait")).pixmap(32, 32));
    m_pWaitLabel->setAlignment(Qt::AlignCenter);
    m_pWaitLabel->setScaledContents(false);
    // The same size as both buttons, so replacing the icon with a button leaves the layout of the
    // row unchanged.
    m_pWaitLabel->setFixedSize(34, 34);

    const QString buttonStyle = GUI::ReplaceStyleSheetCodes(QLatin1String(kButtonStyle));
    const auto toolTip = [](const QString &text) {
        return GUI::RichToolTip(text);
    };

    m_pContinueButton = new QPushButton;
    m_pContinueButton->setIcon(GUI::ThemeIcon(QStringLiteral("ProgressContinue")));
    m_pContinueButton->setFixedSize(34, 34);
    m_pContinueButton->setToolTip(toolTip(tr("Fortfahren")));
    m_pContinueButton->setStyleSheet(buttonStyle);
    m_pContinueButton->hide();

    m_pCancelButton = new QPushButton;
    m_pCancelButton->setIcon(GUI::ThemeIcon(QStringLiteral("ProgressStop")));
    m_pCancelButton->setFixedSize(34, 34);
    m_pCancelButton->setToolTip(toolTip(tr("Abbrechen")));
    m_pCancelButton->setStyleSheet(buttonStyle);
    // Stays disabled and hidden until an operation that can be cancelled calls EnableCancelButton.
    m_pCancelButton->setEnabled(false);
    m_pCancelButton->hide();

    auto *logRow = new QHBoxLayout;
    logRow->setContentsMargins(0, 0, 0, 0);
    logRow->addWidget(m_pLog);

    auto *barRow = new QHBoxLayout;
    barRow->setContentsMargins(0, 0, 0, 0);
    barRow->addWidget(m_pProgressBar);
    barRow->addWidget(m_pWaitLabel);
    barRow->addWidget(m_pContinueButton);
    barRow->addWidget(m_pCancelButton);

    // The controls were created without a parent. Adding the rows to a layout installed on the
    // window makes them its children, so they are deleted with it.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 5, 10, 5);
    layout->addLayout(logRow);
    layout->addLayout(barRow);

    // Comes last, because the fitting needs the finished layout to know the window's size.
    MoveToScreenPosition();
}

OrvProgressWindow::~OrvProgressWindow()
{
    CheckGuiThread("OrvProgressWindow::~OrvProgressWindow");
}

const SProgressTitle &OrvProgressWindow::TitleEntry(EProgressTitle title)
{
    // Static, because the function returns a reference that must outlive the call.
    static constexpr SProgressTitle kNoTitle{0, "", ""};
    // Position and value agree thanks to the static_assert on the table. ePROGRESS_TITLE_COUNT
    // itself is out of range and gets the fallback.
    return title < ePROGRESS_TITLE_COUNT ? kTitles[title].entry : kNoTitle;
}

QString OrvProgressWindow::CategoryTitle(EProgressTitle title)
{
    const SProgressTitle &entry = TitleEntry(title);
    // Looks the text up at each call, so it follows the translators installed at that moment. If
    // none knows the text, Qt returns the German source.
    return QCoreApplication::translate(entry.context, entry.source);
}

void OrvProgressWindow::SetWindowTitle(const QString &title)
{
    m_strTitle = title;
    setWindowTitle(title);
}

void OrvProgressWindow::updateWindowTitle(QString WindowTitle)
{
    // Built from the base title each time, so operations do not pile up: "Fortschritt Tonemapping"
    // is followed by "Fortschritt Bildausrichtung", not by all three words.
    setWindowTitle(m_strTitle + QLatin1Char(' ') + WindowTitle);
}

void OrvProgressWindow::receiveMessage(SMessage sMessage, f32 fOverallProgress)
{
    if (!sMessage.text.isEmpty()) {
        const QColor colour = LogColour(sMessage.type);
        m_pLog->setTextColor(colour);

        // Inserted as plain text: file names and engine texts may hold
        // characters that rich-text detection would swallow.
        QTextCursor cursor(m_pLog->document());
        cursor.movePosition(QTextCursor::End);
        // The line break goes before each new message except the first, so the log neither starts
        // nor ends with an empty line.
        if (!m_pLog->document()->isEmpty())
            cursor.insertBlock();
        QTextCharFormat format;
        format.setForeground(colour);
        cursor.insertText(sMessage.text, format);

        // Follows the newest line, also when the user has scrolled up in the meantime.
        m_pLog->moveCursor(QTextCursor::End);
        m_pLog->ensureCursorVisible();
    }

    // A value of 0 leaves the bar alone, which the prompt of EnableContinueButton relies on so as
    // not to reset it. The percentage is cut off, not rounded: 0.375 shows as 37, and 100 appears
    // only when the run is complete.
    if (fOverallProgress > 0.0f)
        m_pProgressBar->setValue(std::min(static_cast<int>(fOverallProgress * 100.0f), 100));

    m_uiMaxMessageType = std::max(m_uiMaxMessageType, sMessage.type);
}

// Quit calls this directly on the GUI thread and queues it from any other, because it changes
// widgets.
void OrvProgressWindow::EnableContinueButton()
{
    m_pWaitLabel->hide();
    m_pContinueButton->show();

    // The prompt goes straight into the log: it is sent under category 0,
    // which no run opens, so the progress thread would drop it, and without
    // it the user would not know why the window waits.
    SMessage prompt;
    prompt.category = 0;
    prompt.text = tr("Es ist ein Fehler aufgetreten, Protokoll oder fortfahren");
    prompt.type = eMESSAGE_ERROR;
    receiveMessage(prompt, 0.0f);

    m_pLog->show();
    MoveToScreenPosition();
}

// Also takes away the continue button. The log is only ever revealed here: showLog = false does
// not hide one that is already visible.
QPushButton *OrvProgressWindow::EnableCancelButton(bool showLog)
{
    m_pWaitLabel->hide();
    m_pContinueButton->hide();
    m_pCancelButton->setEnabled(true);
    m_pCancelButton->show();
    if (showLog)
        m_pLog->show();
    MoveToScreenPosition();
    return m_pCancelButton;
}

// Has to be called again whenever a control that changes the size appears, since the window cannot
// grow by itself once setFixedSize has run.
void OrvProgressWindow::MoveToScreenPosition()
{
    // The size is fixed against the user, yet showing the log must still
    // grow the window, so the constraint is lifted while it is fitted.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    adjustSize();
    setFixedSize(size());

    // Only the corner is taken over, as the stored frame may have had another size, for instance
    // with the log open.
    if (ProgressScreenPosition.width() > 0) {
        move(ProgressScreenPosition.topLeft());
    } else if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // Centres the frame including its title bar, within the part of the screen that task bars
        // leave free. Without a screen the window stays where it is.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void OrvProgressWindow::paintEvent(QPaintEvent *)
{
    // Everything visible is drawn by the children and the style sheets.
}

void OrvProgressWindow::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);

    const QRect frame = frameGeometry();
    // The first frame reported in the program's run becomes the reference; the comparison below
    // then finds it equal, so the first placement does not count as a move.
    if (ProgressInitialPosition.width() < 0 || ProgressInitialPosition.height() < 0)
        ProgressInitialPosition = frame;
    if (frame != ProgressInitialPosition)
        ProgressScreenPosition = frame;
}

void OrvProgressWindow::closeEvent(QCloseEvent *event)
{
    // The run ends the window, never the user.
    event->ignore();
}

void OrvProgressWindow::showEvent(QShowEvent *)
{
    // Runs follow each other quickly (a request kept during one runs right
    // after it): while the keyboard still sits with the last progress
    // window, or with none, it belongs to the widget that window found.
    static QPointer<QWidget> s_pLastOwner;
    // Focus inside a progress window is passed over, so the owner remembered from the previous run
    // stays. The QPointer becomes null if that widget is deleted, and keys are then not forwarded.
    QWidget *focus = QApplication::focusWidget();
    if (focus && !qobject_cast<OrvProgressWindow *>(focus->window()))
        s_pLastOwner = focus;
    m_pKeyboardOwner = s_pLastOwner;
}

// Press and release take the same path, so the receiving widget gets both halves of a keystroke.
void OrvProgressWindow::keyPressEvent(QKeyEvent *event) { ForwardKey(event); }

void OrvProgressWindow::keyReleaseEvent(QKeyEvent *event) { ForwardKey(event); }

void OrvProgressWindow::ForwardKey(QKeyEvent *event)
{
    // While the window asks to continue, the keys are meant for it.
    if (!m_pKeyboardOwner || m_pContinueButton->isVisible()) {
        event->ignore();
        return;
    }
    // A fresh event is sent because the original is still being dispatched to this window. It can
    // live on the stack, as sendEvent returns only after delivery.
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                   ushort(event->count()));
    QCoreApplication::sendEvent(m_pKeyboardOwner, &copy);
    // Hands the receiver's answer back, so Qt treats the key as used or unused just as that widget
    // did.
    event->setAccepted(copy.isAccepted());
}
