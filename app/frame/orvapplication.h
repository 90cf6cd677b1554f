#pragma once
// The application object: the framework's application with the program's
// application-wide input filter, the desktop's file-open events, the crash
// guard around every event delivery and the operating-system description.
//
// main() constructs exactly one, before any other object of the program, and
// destroys it last. The main window does not exist for the first part of that
// lifetime and lives in a library above this one, so it registers what the
// application object needs of it (opening a text, saving a recovery project)
// as hooks once it is built, and clears them when it goes.

#include "platform/windows/singleinstancesegment.h"

#include <QtCore/QString>
#include <QtWidgets/QApplication>

#include <cstddef>
#include <functional>
#include <memory>

class OrvApplication : public QApplication
{
    Q_OBJECT

public:
    // What the application object calls on the main window. Both are set
    // while a main window exists.
    struct MainWindowHooks
    {
        // Loads what the text names; fromStartup is false for every text
        // that arrives after start-up (file-open events).
        std::function<void(const QString& strText, bool bFromStartup)> interpretReceivedMessage;
        // Saves the current project under the path; false when there is
        // nothing to save.
        std::function<bool(const QString& strProjectPath)> saveProjectFromFilePath;
        // True when the document holds work a crash would lose: the crash
        // box then says whether the recovery save kept it.
        std::function<bool()> hasWorkToSave;
    };

    // Memory held from the start and given back when an escaped exception
    // is handled, so that the recovery save has room even after an
    // allocation failed.
    static constexpr std::size_t kMemoryReserveBytes = std::size_t(64) << 20;
    bool HoldsMemoryReserve() const { return m_pMemoryReserve != nullptr; }

    // Shows the crash box: modal, without parent, title or icon.
    using ErrorBoxPresenter = std::function<void(const QString& strText)>;

    // argc is kept by reference, as the framework requires. The identifier
    // names the single-instance block (per user and home folder). The first
    // instance polls the block every 100 ms; a later one only hands over.
    OrvApplication(int& argc, char** argv, const QString& strAppId);
    ~OrvApplication() override;

    // The main window registers itself when it is built and clears the hooks
    // when it is destroyed. File-open events that arrive while no main window
    // is registered are kept (openFile()).
    static void SetMainWindowHooks(MainWindowHooks hooks);
    static void ClearMainWindowHooks();
    static bool HasMainWindowHooks();

    // Replaces how the crash box is shown (null restores the modal message
    // box) and returns the previous presenter. Tests record the text instead.
    static ErrorBoxPresenter SetErrorBoxPresenter(ErrorBoxPresenter presenter);

    // The operating system as the main window and the start-up log name it.
    static QString OperatingSystemDescription();
    // The crash box's operating-system line: the translated label, ": " and
    // the name (the label and ": " alone for an empty name).
    static QString OperatingSystemLine(const QString& strName);
    // The crash box's first line with the program version and word width.
    static QString ClientVersionLine();
    // Where the crash guard saves the recovery project: the per-user folder
    // (home folder + "/Acutix Pro/") and "Recover.acutixProject".
    static QString RecoveryProjectPath();

    // The file of the last file-open event that arrived while no main window
    // existed; empty when there was none. main() hands it to the main window.
    const QString& openFile() const { return m_strOpenFile; }
    // The operating-system line of the crash box, fixed at construction.
    const QString& operatingSystem() const { return m_strOperatingSystem; }

    // Single-instance interface. isRunning: another live instance owns the
    // block, so this process is to hand over and end. sendMessage writes the
    // text for it; false, writing nothing, when no other instance runs or the
    // text does not fit the block.
    bool isRunning();
    bool sendMessage(const QString& strMessage);
    // The most bytes of UTF-8 a text handed over may have.
    qsizetype messageCapacity() const;

    // The one form in which a list of paths travels as one text: the start
    // text the main window is given and what a second start hands over. One
    // path a line, so that blanks stay inside their path and nothing is
    // guessed from endings; empty paths are dropped. A path that holds a line
    // break has no place in it: the start leaves such a path out.
    static QString PathListText(const QStringList& paths);
    static QStringList PathsOfText(const QString& strText);

    // The crash guard: delivers the event; an exception that escapes its
    // handler saves the recovery project, shows the crash box and ends the
    // event loop with exit code 0.
    bool notify(QObject* pReceiver, QEvent* pEvent) override;

signals:
    void messageAvailable(QString strMessage);

public slots:
    // Called by the poll timer: takes a pending text (and marks the block
    // idle) and then emits messageAvailable with it.
    void checkForMessage();

protected:
    // File-open events of the desktop.
    bool event(QEvent* pEvent) override;
    // The application-wide input filter: while a slider animation, a preview
    // tile run or a user block is on, user input is swallowed and Escape
    // raises the engine's key-pressed flag.
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    enum class CrashKind { OutOfMemory, Other };

    void HandleEscapedException(CrashKind kind, const char* pcDescription, QObject* pReceiver, QEvent* pEvent);
    // Saves the recovery project and shows the crash box.
    void ReportCrash(CrashKind kind, const char* pcDescription, QObject* pReceiver, QEvent* pEvent);

    QString m_strOpenFile;
    bool m_bRunning = false;
    SingleInstanceSegment m_SharedMemory;
    QString m_strOperatingSystem;
    // Set while an escaped exception is being handled, so that a second one
    // (from the recovery save or the crash box) neither saves nor shows again.
    bool m_bHandlingCrash = false;
    std::unique_ptr<char[]> m_pMemoryReserve;
};
