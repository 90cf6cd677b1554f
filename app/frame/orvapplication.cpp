#include "app/frame/orvapplication.h"
#include "helper/helper_utils.h"

#include "engine/core/MP_calc_settings.h"

#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtGui/QFileOpenEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QMessageBox>

#include <exception>
#include <new>
#include <typeinfo>
#include <utility>

namespace {
// How often the first instance looks for a handed-over text.
constexpr int kPollIntervalMs = 100;

const char* const kContext = "OrvApplication";

OrvApplication::MainWindowHooks& Hooks()
{
    static OrvApplication::MainWindowHooks hooks;
    return hooks;
}

void ShowModalErrorBox(const QString& strText)
{
    QMessageBox box;
    box.setText(strText);
    box.exec();
}

OrvApplication::ErrorBoxPresenter& Presenter()
{
    static OrvApplication::ErrorBoxPresenter presenter = ShowModalErrorBox;
    return presenter;
}

// The engine runs a slider animation or a browser's preview tiles, or the
// user is blocked: user input must not reach the windows meanwhile.
bool InputBlocked()
{
    return MP_UI_GetBlockUserMode() != 0 || MP_UI_GetAnimMode() == 1 || MP_UI_GetShowPreviewGenerationMode() > 0;
}

// The user's input that the filter keeps from its receivers while input is
// blocked. Key presses are judged separately. Everything else (timers,
// queued calls, painting, showing, layout, window-system events) must still
// arrive: a worker waiting on a queued call and the progress window's
// updates depend on it.
bool IsSwallowedInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyRelease:
    // Keeps key presses from triggering shortcuts: the framework then
    // delivers them as plain key presses to the focused widget.
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::Gesture:
    case QEvent::NativeGesture:
        return true;
    default:
        return false;
    }
}

// Runs a hook that must not throw out of the crash guard; a throw counts as
// failure.
template <typename Function>
bool RunGuarded(Function&& function)
{
    try {
        return std::forward<Function>(function)();
    } catch (...) {
        return false;
    }
}

} // namespace

OrvApplication::OrvApplication(int& argc, char** argv, const QString& strAppId)
    : QApplication(argc, argv)
{
    installEventFilter(this);
    m_strOperatingSystem = OperatingSystemLine(OperatingSystemDescription());
    // Address space only: the pages are never touched. Taken before anything
    // else can fail or return, so that every instance that runs has it.
    m_pMemoryReserve.reset(new (std::nothrow) char[kMemoryReserveBytes]);
    const SingleInstanceSegment::Role role = m_SharedMemory.open(SingleInstanceSegment::UserKey(strAppId),
                                                                 SingleInstanceSegment::LockFilePath(strAppId));
    m_bRunning = role == SingleInstanceSegment::Role::HandOver;
    if (role == SingleInstanceSegment::Role::Unguarded) {
        // Carries on as an ordinary instance that neither hands over nor
        // receives texts.
        qDebug("Unable to create single instance.");
        return;
    }
    if (role == SingleInstanceSegment::Role::Owner) {
        auto* pTimer = new QTimer(this);
        connect(pTimer, &QTimer::timeout, this, &OrvApplication::checkForMessage);
        pTimer->start(kPollIntervalMs);
    }
}

OrvApplication::~OrvApplication() = default;

void OrvApplication::SetMainWindowHooks(MainWindowHooks hooks)
{
    Hooks() = std::move(hooks);
}

void OrvApplication::ClearMainWindowHooks()
{
    Hooks() = MainWindowHooks();
}

bool OrvApplication::HasMainWindowHooks()
{
    return Hooks().interpretReceivedMessage || Hooks().saveProjectFromFilePath;
}

OrvApplication::ErrorBoxPresenter OrvApplication::SetErrorBoxPresenter(ErrorBoxPresenter presenter)
{
    ErrorBoxPresenter previous = std::exchange(Presenter(), std::move(presenter));
    if (!Presenter())
        Presenter() = ShowModalErrorBox;
    return previous;
}

QString OrvApplication::OperatingSystemDescription()
{
    return QStringLiteral("Linux") + QStringLiteral(" (x64 Client)");
}

QString OrvApplication::OperatingSystemLine(const QString& strName)
{
    return QCoreApplication::translate(kContext, "Betriebssystem") + QStringLiteral(": ") + strName;
}

QString OrvApplication::ClientVersionLine()
{
    const QString strWidth = sizeof(void*) == 8 ? QStringLiteral(" (64-Bit)") : QStringLiteral(" (32-Bit)");
    return QCoreApplication::translate(kContext, "Client Version") + QStringLiteral(": ")
           + QStringLiteral("V1.19.02653") + strWidth;
}

QString OrvApplication::RecoveryProjectPath()
{
    return Helper::UserFolder() + QStringLiteral("Recover") + QStringLiteral(".acutixProject");
}

bool OrvApplication::isRunning()
{
    return m_bRunning;
}

bool OrvApplication::sendMessage(const QString& strMessage)
{
    return m_SharedMemory.send(strMessage);
}

qsizetype OrvApplication::messageCapacity() const
{
    return m_SharedMemory.capacity();
}

QString OrvApplication::PathListText(const QStringList& paths)
{
    QStringList kept;
    for (const QString& strPath : paths)
        if (!strPath.isEmpty())
            kept << strPath;
    return kept.join(QLatin1Char('\n'));
}

QStringList OrvApplication::PathsOfText(const QString& strText)
{
    return strText.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void OrvApplication::checkForMessage()
{
    // The block is idle again before anyone sees the text: a receiver that
    // runs an event loop of its own (a question, a progress window) does not
    // get the same text from the next poll.
    if (std::optional<QString> text = m_SharedMemory.take())
        emit messageAvailable(*text);
}

bool OrvApplication::event(QEvent* pEvent)
{
    if (pEvent->type() != QEvent::FileOpen)
        return QApplication::event(pEvent);

    const QString strFile = static_cast<QFileOpenEvent*>(pEvent)->file();
    if (Hooks().interpretReceivedMessage)
        Hooks().interpretReceivedMessage(strFile, false);
    else
        m_strOpenFile = strFile; // a later event replaces an earlier one
    return true;
}

bool OrvApplication::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    const bool bPass = QApplication::eventFilter(pWatched, pEvent);
    if (!InputBlocked())
        return bPass;

    if (pEvent->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent*>(pEvent)->key() != Qt::Key_Escape)
            return bPass;
        // Ends the slider animation and the presets gallery's run, which
        // watch the flag; the key itself reaches nobody.
        MP_UI_SetKeyPressedMode(1);
        return true;
    }
    return IsSwallowedInput(pEvent->type()) || bPass;
}

bool OrvApplication::notify(QObject* pReceiver, QEvent* pEvent)
{
    try {
        return QApplication::notify(pReceiver, pEvent);
    } catch (const std::bad_alloc& exception) {
        HandleEscapedException(CrashKind::OutOfMemory, exception.what(), pReceiver, pEvent);
    } catch (const std::exception& exception) {
        HandleEscapedException(CrashKind::Other, exception.what(), pReceiver, pEvent);
    } catch (...) {
        HandleEscapedException(CrashKind::Other, "", pReceiver, pEvent);
    }
    return false;
}

void OrvApplication::HandleEscapedException(CrashKind kind, const char* pcDescription, QObject* pReceiver,
                                            QEvent* pEvent)
{
    // An exception while the first one is handled (from the recovery save's
    // own event processing or the crash box's modal loop) is dropped: the
    // program is ending already and one box is enough.
    if (m_bHandlingCrash)
        return;
    m_bHandlingCrash = true;
    try {
        ReportCrash(kind, pcDescription, pReceiver, pEvent);
    } catch (...) {
        // Composing or showing the box failed as well; the program still
        // ends in order.
    }
    QCoreApplication::exit(0);
    m_bHandlingCrash = false;
}

void OrvApplication::ReportCrash(CrashKind kind, const char* pcDescription, QObject* pReceiver, QEvent* pEvent)
{
    // A crash in the middle of a slider animation or a tile run leaves the
    // modes raised; the filter would then swallow the click on the box's
    // button.
    MP_UI_SetAnimMode(0);
    MP_UI_SetShowPreviewGenerationMode(0);
    MP_UI_SetBlockUserMode(0);

    // The save may fail in turn (after an allocation failure that is likely);
    // it must never take the box with it.
    // Its room is the reserve, given back now.
    m_pMemoryReserve.reset();
    bool bSaved = false;
    if (Hooks().saveProjectFromFilePath) {
        const auto save = Hooks().saveProjectFromFilePath;
        bSaved = RunGuarded([&save] { return save(RecoveryProjectPath()); });
    }
    const auto hasWork = Hooks().hasWorkToSave;
    const bool bLost = !bSaved && hasWork && RunGuarded([&hasWork] { return hasWork(); });
    const QString strLostNote =
        QCoreApplication::translate(kContext, "Die Arbeit konnte nicht gespeichert werden.");

    const QString strSavedNote = QCoreApplication::translate(
        kContext, "Eine Projektdatei wurde gespeichert - dieses Projekt wird mit dem nächsten regulären Programmstart "
                  "automatisch geladen.");
    QString strText = ClientVersionLine() + QStringLiteral("\r\n") + m_strOperatingSystem + QStringLiteral("\r\n\r\n");
    if (kind == CrashKind::OutOfMemory) {
        strText += QCoreApplication::translate(kContext, "Ein schwerwiegender Speicherfehler ist aufgetreten")
                   + QStringLiteral("\r\n\r\n");
        if (bSaved)
            strText += strSavedNote + QStringLiteral("\r\n\r\n");
        else if (bLost)
            strText += strLostNote + QStringLiteral("\r\n\r\n");
        const QByteArray eventType = pEvent ? QByteArray(typeid(*pEvent).name()) : QByteArray();
        const QByteArray receiverType = pReceiver ? QByteArray(typeid(*pReceiver).name()) : QByteArray();
        const QByteArray receiverName = pReceiver ? pReceiver->objectName().toLocal8Bit() : QByteArray();
        strText += QString::asprintf("Error %s sending event %s to object %s (%s)", pcDescription,
                                     eventType.constData(), receiverName.constData(), receiverType.constData());
    } else {
        strText += QCoreApplication::translate(kContext, "Ein schwerwiegender Fehler ist aufgetreten");
        if (bSaved)
            strText += QStringLiteral("\r\n\r\n") + strSavedNote + QStringLiteral("\r\n\r\n");
        else if (bLost)
            strText += QStringLiteral("\r\n\r\n") + strLostNote + QStringLiteral("\r\n\r\n");
    }

    const ErrorBoxPresenter presenter = Presenter();
    presenter(strText);
}
