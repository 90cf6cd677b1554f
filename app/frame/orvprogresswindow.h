#pragma once
// The progress facility: one registered progress thread per long operation
// and the always-on-top window it owns. Operations open the categories they
// report under and send messages from any thread; the window follows through
// queued signals only, so worker threads never touch a widget.
//
// The window is a widget and so belongs to the GUI thread: it is built and
// deleted there only. A run is begun and ended on the GUI thread; reporters on
// other threads reach the window through the run's queued signals.
//
// Categories in use (0 is never opened; 12, 13, 15, 20, 21 and 23 are free):
//   1 loading images            2 preparing loaded images   3 merging the series
//   4 writing files             5 post-processing           6 aligning the series
//   7 exposure optimisation     8 deghosting                9 saving a project
//  10 loading a project        11 batch processing         14 video and web animation
//  16 undo recovery            17 cleaning up undo data    18 creating a series
//  19 stencil recalculation    22 RAW development          24 cropping
//  25 rotating                 26 flipping and mirroring   27 updating the history
// The operations of each category title the window with the texts of
// EProgressTitle.

#include "helper/handoverthread.h"

#include <QtCore/QMetaType>
#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtCore/QThread>
#include <QtWidgets/QWidget>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

class QCloseEvent;
class QLabel;
class QMoveEvent;
class QPaintEvent;
class QProgressBar;
class QPushButton;
class QShowEvent;
class QTextEdit;

class OrvProgressWindow;

// The overall progress travels beside every message under this name.
typedef float f32;

// Severity of a progress message.
enum EMessageType : unsigned int
{
    eMESSAGE_NORMAL = 0,
    eMESSAGE_WARNING = 1,
    eMESSAGE_ERROR = 2,
};

// The window titles of the operations that report progress, one for each
// operation; several operations may share a category.
enum EProgressTitle : unsigned int
{
    ePROGRESS_TITLE_LOADING,                // category 1
    ePROGRESS_TITLE_LOAD_IMAGES,            // category 1
    ePROGRESS_TITLE_LOAD_IMAGE,             // category 1
    ePROGRESS_TITLE_STACK_SEQUENCE,         // category 1
    ePROGRESS_TITLE_PREPARE_IMAGES,         // category 2
    ePROGRESS_TITLE_MERGE_SERIES,           // category 3
    ePROGRESS_TITLE_SAVE_IMAGE,             // category 4
    ePROGRESS_TITLE_EXPORT_SERIES,          // category 4
    ePROGRESS_TITLE_SAVE_MASK,              // category 4
    ePROGRESS_TITLE_SAVE_DEPTH_MAP,         // category 4
    ePROGRESS_TITLE_TONEMAPPING,            // category 5
    ePROGRESS_TITLE_ALIGNMENT,              // category 6
    ePROGRESS_TITLE_EXPOSURE_OPTIMISATION,  // category 7
    ePROGRESS_TITLE_DEGHOSTING,             // category 8
    ePROGRESS_TITLE_SAVE_PROJECT,           // category 9
    ePROGRESS_TITLE_LOAD_PROJECT,           // category 10
    ePROGRESS_TITLE_BATCH,                  // category 11
    ePROGRESS_TITLE_VIDEO,                  // category 14
    ePROGRESS_TITLE_WEB_ANIMATION,          // category 14
    ePROGRESS_TITLE_UNDO_RECOVERY,          // category 16
    ePROGRESS_TITLE_UNDO_CLEANUP,           // category 17
    ePROGRESS_TITLE_CREATE_SERIES,          // category 18
    ePROGRESS_TITLE_RECALCULATION,          // category 19
    ePROGRESS_TITLE_RAW_DEVELOPMENT,        // category 22
    ePROGRESS_TITLE_CROP,                   // category 24
    ePROGRESS_TITLE_ROTATE,                 // category 25
    ePROGRESS_TITLE_FLIP,                   // category 26
    ePROGRESS_TITLE_UPDATE_HISTORY,         // category 27
    ePROGRESS_TITLE_COUNT
};

// An operation's title as the translations know it.
struct SProgressTitle
{
    unsigned int category;  // the category the operation reports under
    const char *context;    // translation context
    const char *source;     // German source text
};

// One progress message, passed by value across threads.
struct SMessage
{
    unsigned int category = 0;
    QString text;                // empty: progress only, no log line
    unsigned int type = eMESSAGE_NORMAL;
    float progress = -1.0f;      // 0..1; negative leaves the category's progress as it is
};
Q_DECLARE_METATYPE(SMessage)

class OrvProgressThread : public CHandOverThread
{
    Q_OBJECT

public:
    struct SCategory
    {
        explicit SCategory(unsigned int categoryId) : id(categoryId) {}
        // The vector of categories moves its entries when it grows.
        SCategory(const SCategory &other) : id(other.id), progress(other.progress.load()) {}
        SCategory &operator=(const SCategory &other)
        {
            id = other.id;
            progress.store(other.progress.load());
            return *this;
        }

        unsigned int id;
        // Reporters on several threads may update one category at once.
        std::atomic<float> progress{0.0f};
    };

    OrvProgressThread(unsigned int numCategories, unsigned int delayMs);
    OrvProgressThread(unsigned int numCategories, const QString &title, unsigned int delayMs);
    ~OrvProgressThread() override;

    OrvProgressThread(const OrvProgressThread &) = delete;
    OrvProgressThread &operator=(const OrvProgressThread &) = delete;

    // The registered instance; every static operation acts on it and does
    // nothing while it is null.
    static std::atomic<OrvProgressThread *> s_pInstance;

    // Opens a category with progress 0 unless the set is locked or the
    // category is open already; then the lock becomes the given value.
    // Categories must be opened before workers report under them.
    static void OpenCategory(unsigned int category, bool lock = false);

    static void AddMessage(const SMessage &sMessage);
    static void AddMessage(unsigned int category, const QString &text, unsigned int type, float progress);
    static void AddMessage(unsigned int category, float progress);
    static void AddMessage(unsigned int category, const QString &text, unsigned int type);

    static void SetTitle(const QString &title);
    // The translated title of the operation.
    static void SetTitle(EProgressTitle title);

    // Ends the registered run; the main window calls it when it closes.
    static void ForcedQuit();

    // Ends the run. After an error it shows the continue button and keeps
    // the GUI responsive until the user has pressed it.
    void Quit();
    // How often, in ms, Quit looks for the continue press; tests whose user
    // presses at once set a few ms. 0 restores the default.
    static void SetContinuePollInterval(int milliseconds);
    // While one lives, runs end after an error without waiting for the
    // continue press: the crash guard's recovery save, whose outcome the
    // crash box tells, must not stop behind a window nobody looks at.
    class CNoContinueScope
    {
    public:
        CNoContinueScope();
        ~CNoContinueScope();
        CNoContinueScope(const CNoContinueScope &) = delete;
        CNoContinueScope &operator=(const CNoContinueScope &) = delete;
    };

    // Null for an inert object (one constructed while another was registered).
    OrvProgressWindow *Window() const { return m_pWindow; }
    // The highest message type reported to an opened category of this run.
    unsigned int MaxMessageType() const { return m_uiMaxMessageType.load(); }
    // The progress of an opened category, or -1 when it is not open.
    float CategoryProgress(unsigned int category) const;

    // How often a run was begun or ended, or a progress window built or
    // deleted, off the GUI thread. A run begun there stays inert, one ended
    // there leaves its window to the GUI thread; debug builds stop at an
    // assertion instead.
    static int GuiThreadViolations();

signals:
    void showWindow();
    void repaintWindow();
    void sendMessage(SMessage sMessage, f32 fOverallProgress);
    void updateWindowTitle(QString title);

public slots:
    void continueClicked();

protected:
    void Work() override;

private:
    void Init(unsigned int numCategories, const QString &title, unsigned int delayMs);
    void SendToWindow(const SMessage &sMessage);
    bool IsRegistered() const { return s_pInstance.load() == this; }

    std::vector<SCategory> m_vCategories;
    unsigned int m_uiNumCategories = 0;
    bool m_bCategoriesLocked = false;
    // Standard ones, not Qt's: a race detector sees their ordering even
    // where Qt is not built with it.
    std::mutex m_Mutex;
    bool m_bQuit = false;
    bool m_bWaitForContinue = false;
    unsigned int m_uiDelay = 0;
    std::condition_variable m_WaitCondition;
    OrvProgressWindow *m_pWindow = nullptr;

    // Recorded where the message is sent, not where it is shown: an error
    // that a worker reports just before the end is still queued for the
    // window when Quit decides whether to wait for the user.
    std::atomic<unsigned int> m_uiMaxMessageType{eMESSAGE_NORMAL};
};

class OrvProgressWindow : public QWidget
{
    Q_OBJECT

public:
    explicit OrvProgressWindow(QWidget *parent = nullptr);
    ~OrvProgressWindow() override;

    void SetWindowTitle(const QString &title);

    // Shows the log and the continue button in place of the wait icon.
    void EnableContinueButton();
    // Shows the cancel button in place of the wait icon; the caller connects
    // its clicked signal to its own cancel handling.
    QPushButton *EnableCancelButton(bool showLog);

    // Fits the window to its contents and places it where the user last
    // moved a progress window, or in the middle of the screen.
    void MoveToScreenPosition();

    // The entry of an operation's title; outside the enumeration an entry
    // of category 0 with empty texts.
    static const SProgressTitle &TitleEntry(EProgressTitle title);
    // The title of an operation in the current language.
    static QString CategoryTitle(EProgressTitle title);

    QTextEdit *Log() const { return m_pLog; }
    QProgressBar *ProgressBar() const { return m_pProgressBar; }
    QLabel *WaitLabel() const { return m_pWaitLabel; }
    QPushButton *ContinueButton() const { return m_pContinueButton; }
    QPushButton *CancelButton() const { return m_pCancelButton; }
    unsigned int MaxMessageType() const { return m_uiMaxMessageType; }
    QString Title() const { return m_strTitle; }

    // Kept for the program's run and shared by every progress window, so a
    // window the user has moved sets the place of all later ones.
    static QRect ProgressInitialPosition;
    static QRect ProgressScreenPosition;

public slots:
    void receiveMessage(SMessage sMessage, f32 fOverallProgress);
    void updateWindowTitle(QString WindowTitle);

protected:
    void paintEvent(QPaintEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void ForwardKey(QKeyEvent *event);

    // The widget that held the keyboard when the window came up: keys that
    // reach this window while it shows are the user's typing there.
    QPointer<QWidget> m_pKeyboardOwner;
    QTextEdit *m_pLog = nullptr;
    QProgressBar *m_pProgressBar = nullptr;
    QLabel *m_pWaitLabel = nullptr;
    QPushButton *m_pContinueButton = nullptr;
    QPushButton *m_pCancelButton = nullptr;
    unsigned int m_uiMaxMessageType = eMESSAGE_NORMAL;
    QString m_strTitle;
};
