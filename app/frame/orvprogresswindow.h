#pragma once
// The progress facility: one registered progress thread per long operation
// and the always-on-top window it owns. Operations open the categories they
// report under and send messages from any thread; the window follows through
// queued signals only, so worker threads never touch a widget.
//
// Categories in use (0 is never opened; 12, 13, 15, 20, 21 and 23 are free):
//   1 loading images            2 preparing loaded images   3 merging the series
//   4 writing files             5 post-processing           6 aligning the series
//   7 exposure optimisation     8 deghosting                9 saving a project
//  10 loading a project        11 batch processing         14 video and web animation
//  16 undo recovery            17 cleaning up undo data    18 creating a series
//  19 stencil recalculation    22 RAW development          24 cropping
//  25 rotating                 26 flipping and mirroring   27 updating the history

#include <QtCore/QMetaType>
#include <QtCore/QMutex>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtCore/QThread>
#include <QtCore/QWaitCondition>
#include <QtWidgets/QWidget>

#include <atomic>
#include <functional>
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

// One progress message, passed by value across threads.
struct SMessage
{
    unsigned int category = 0;
    QString text;                // empty: progress only, no log line
    unsigned int type = eMESSAGE_NORMAL;
    float progress = -1.0f;      // 0..1; negative leaves the category's progress as it is
};
Q_DECLARE_METATYPE(SMessage)

class OrvProgressThread : public QThread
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

    // Ends the registered run; the main window calls it when it closes.
    static void ForcedQuit();

    // Ends the run. After an error it shows the continue button and keeps
    // the GUI responsive until the user has pressed it.
    void Quit();

    // Null for an inert object (one constructed while another was registered).
    OrvProgressWindow *Window() const { return m_pWindow; }
    // The highest message type reported to an opened category of this run.
    unsigned int MaxMessageType() const { return m_uiMaxMessageType.load(); }
    // The progress of an opened category, or -1 when it is not open.
    float CategoryProgress(unsigned int category) const;

signals:
    void showWindow();
    void repaintWindow();
    void sendMessage(SMessage sMessage, f32 fOverallProgress);
    void updateWindowTitle(QString title);

public slots:
    void continueClicked();

protected:
    void run() override;

private:
    void Init(unsigned int numCategories, const QString &title, unsigned int delayMs);
    void SendToWindow(const SMessage &sMessage);
    bool IsRegistered() const { return s_pInstance.load() == this; }

    std::vector<SCategory> m_vCategories;
    unsigned int m_uiNumCategories = 0;
    bool m_bCategoriesLocked = false;
    QMutex m_Mutex;
    bool m_bQuit = false;
    bool m_bWaitForContinue = false;
    unsigned int m_uiDelay = 0;
    QWaitCondition m_WaitCondition;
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

    // Theme colours are resolved by the main window's style codes. It
    // installs its resolver here; without one the default style stands in.
    using StyleSheetResolver = std::function<QString(const QString &styleSheet)>;
    static void SetStyleSheetResolver(StyleSheetResolver resolver);
    static QString ReplaceStyleSheetCodes(const QString &styleSheet);

public slots:
    void receiveMessage(SMessage sMessage, f32 fOverallProgress);
    void updateWindowTitle(QString WindowTitle);

protected:
    void paintEvent(QPaintEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QTextEdit *m_pLog = nullptr;
    QProgressBar *m_pProgressBar = nullptr;
    QLabel *m_pWaitLabel = nullptr;
    QPushButton *m_pContinueButton = nullptr;
    QPushButton *m_pCancelButton = nullptr;
    unsigned int m_uiMaxMessageType = eMESSAGE_NORMAL;
    QString m_strTitle;
};
