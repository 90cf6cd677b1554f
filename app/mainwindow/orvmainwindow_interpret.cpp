// The one door through which texts from outside the window's own dialogs
// become open documents: the start text, file-open events of the desktop, a
// second instance's text and drops. It decides whether a text names a
// project, a plug-in hand-over file or pictures, refuses what may not be
// loaded now, and hands the rest to the document's roads.
//
// Filter-plug-in mode lives here too: while the window works for a host's
// filter plug-in (m_strPluginType "FILTER"), nothing may change which picture
// is handed back.

#include "app/mainwindow/orvmainwindow.h"

#include "app/raw/orvrawdevelopmentwindow.h"

#include "app/operatordock/orvoperatordockwidget.h"

#include "app/frame/orvapplication.h"
#include "app/frame/orvdialogs.h"
#include "app/frame/orvprogresswindow.h"
#include "app/options/orvoptionswindow.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "model/project/handoverfile.h"
#include "model/imagefile/imagefile.h"

#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>

#include <iostream>
#include <utility>

namespace {

const QString kProjectExtension = QStringLiteral(".acutixProject");
const QString kHandOverExtension = QStringLiteral(".lif");
const QString kRawDevelopmentMarker = QStringLiteral("-rawdevelopment ");
const QString kFilterType = QStringLiteral("FILTER");

OrvMainWindow::SInterpreterRoads &Roads()
{
    static OrvMainWindow::SInterpreterRoads roads;
    return roads;
}

void WriteLine(const QString &text)
{
    std::cout << text.toStdString() << std::endl;
}

void CountUsage(const char *key, int amount)
{
    if (Roads().countUsage)
        Roads().countUsage(QString::fromLatin1(key), amount);
}

bool IsPluginImageExtension(const QString &extension)
{
    return extension == QLatin1String(".ppm") || extension == QLatin1String(".pfm");
}

// The picture ending a single path carries (in any letter case), or empty.
// The longest ending wins, so "a.TIF32" is ".tif32" and never ".tif".
QString ImageExtensionOf(const QString &path)
{
    const QString lower = path.toLower();
    QString found;
    for (const QString &extension : OrvMainWindow::ReceivedImageExtensions()) {
        if (lower.endsWith(extension) && extension.size() > found.size())
            found = extension;
    }
    return found;
}

// Where the ending occurs as the end of a path in the text: followed by a
// blank or by the end of the text. An ending inside a name ("a.jpeg" for
// ".jpe") or in a folder name ("x.jpg/b.jpg") is no cut.
QList<qsizetype> PathEnds(const QString &lower, const QString &extension)
{
    QList<qsizetype> ends;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = lower.indexOf(extension, from);
        if (at < 0)
            break;
        const qsizetype end = at + extension.size();
        if (end == lower.size() || lower[end] == QLatin1Char(' '))
            ends.append(end);
        from = at + 1;
    }
    return ends;
}

} // namespace

const QStringList &OrvMainWindow::ReceivedImageExtensions()
{
    static const QStringList extensions = {
        ".ppm", ".pfm",
        ".jpg", ".jpe", ".jpeg", ".jif", ".tiff", ".tif", ".tif32",
        ".bmp", ".png", ".psd", ".pcx", ".tga", ".exr", ".hdr",
        ".cr2", ".crw", ".raf", ".fff", ".3fr", ".dng", ".kdc", ".dcr", ".mrw", ".nef",
        ".nrw", ".nrf", ".orf", ".rw2", ".raw", ".rwl", ".pef", ".srw", ".sr2", ".srf",
        ".pcd", ".koa", ".iff", ".lbm", ".pict", ".pct", ".pic", ".sgi",
    };
    return extensions;
}

QString OrvMainWindow::RawDevelopmentSwitch()
{
    return kRawDevelopmentMarker.trimmed();
}

OrvMainWindow::SReceivedMessage OrvMainWindow::PlanReceivedMessage(const QString &received)
{
    SReceivedMessage plan;
    QString text = received;
    if (text.contains(kRawDevelopmentMarker)) {
        plan.rawDevelopment = true;
        text.remove(kRawDevelopmentMarker);
    }
    if (text.isEmpty())
        return plan;

    // Project and hand-over endings are compared as handed over.
    if (text.endsWith(kProjectExtension)) {
        plan.kind = SReceivedMessage::ePROJECT;
        plan.paths = QStringList{QString(text).replace(QLatin1Char('\\'), QLatin1Char('/'))};
        return plan;
    }
    if (text.endsWith(kHandOverExtension)) {
        plan.kind = SReceivedMessage::eHANDOVER;
        plan.paths = QStringList{text};
        return plan;
    }

    // Pictures: the first ending of the list that ends one path (the whole
    // text) or several (separated by one blank) decides.
    const QString lower = text.toLower();
    for (const QString &extension : ReceivedImageExtensions()) {
        const QList<qsizetype> ends = PathEnds(lower, extension);
        if (ends.isEmpty())
            continue;
        const QString paths = QString(text).replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (ends.size() == 1) {
            if (ends.front() != lower.size())
                continue;
            plan.kind = SReceivedMessage::eIMAGES;
            plan.paths = QStringList{paths};
            plan.fromPlugin = IsPluginImageExtension(ImageExtensionOf(paths));
            return plan;
        }
        qsizetype start = 0;
        for (const qsizetype end : ends) {
            plan.paths.append(paths.mid(start, end - start));
            start = end + 1;  // the one separator after the path
        }
        plan.kind = SReceivedMessage::eIMAGES;
        return plan;
    }
    return plan;
}

OrvMainWindow::SReceivedMessage OrvMainWindow::PlanReceivedPaths(const QStringList &received)
{
    SReceivedMessage plan;
    QStringList paths;
    for (const QString &path : received) {
        if (path == RawDevelopmentSwitch())
            plan.rawDevelopment = true;
        else if (!path.isEmpty())
            paths.append(path);
    }
    if (paths.size() == 1 && paths.front().endsWith(kProjectExtension)) {
        plan.kind = SReceivedMessage::ePROJECT;
        plan.paths = paths;
        return plan;
    }
    if (paths.size() == 1 && paths.front().endsWith(kHandOverExtension)) {
        plan.kind = SReceivedMessage::eHANDOVER;
        plan.paths = paths;
        return plan;
    }
    // Pictures: every path that names one; anything else is left out.
    for (const QString &path : paths) {
        if (!ImageExtensionOf(path).isEmpty())
            plan.paths.append(path);
    }
    if (!plan.paths.isEmpty()) {
        plan.kind = SReceivedMessage::eIMAGES;
        plan.fromPlugin = plan.paths.size() == 1 && IsPluginImageExtension(ImageExtensionOf(plan.paths.front()));
    }
    return plan;
}

OrvMainWindow::SInterpreterRoads OrvMainWindow::InterpreterRoads()
{
    return Roads();
}

void OrvMainWindow::SetInterpreterRoads(SInterpreterRoads roads)
{
    Roads() = std::move(roads);
}

void OrvMainWindow::RegisterApplicationHooks()
{
    OrvApplication::MainWindowHooks hooks;
    hooks.interpretReceivedMessage = [this](const QString &text, bool bFromStartup) {
        InterpretReceivedMessage(text, bFromStartup);
    };
    hooks.saveProjectFromFilePath = [this](const QString &path) { return SaveProjectFromFilePath(path); };
    // What the recovery save would write: a loaded document.
    hooks.hasWorkToSave = [this] { return m_pSaveProjectAsAct && m_pSaveProjectAsAct->isEnabled(); };
    OrvApplication::SetMainWindowHooks(std::move(hooks));
}

void OrvMainWindow::ClearApplicationHooks()
{
    OrvApplication::ClearMainWindowHooks();
}

bool OrvMainWindow::IsFilterPluginMode() const
{
    return m_strPluginType == kFilterType;
}

bool OrvMainWindow::HasUnsavedChanges() const
{
    // The first computation of a photo just opened changes the document but
    // is no work of the user's.
    return m_bProjectChanged && !m_bUntouchedPhoto;
}

QString OrvMainWindow::FilterPluginModeText(int kind)
{
    switch (kind) {
    case 0:
        return tr("Veränderungen an der Bildgröße können im Filter-Plugin-Modus nicht ausgeführt werden.");
    case 1:
        return tr("Neue Bilddaten können im Filter-Plugin-Modus nicht eingeladen werden.");
    case 2:
        return tr("Die Stapelverarbeitung kann im Filter-Plugin-Modus nicht gestartet werden.");
    case 3:
        return tr("Bildbrowser können im Filter-Plugin-Modus nicht verwendet werden.");
    case 4:
        return tr("Bilddaten aus dem Filter-Plugin können nicht im Stand-Alone-Modus geladen werden. "
                  "Bitte schließen Sie den Stand-Alone-Modus.");
    default:
        return QString();
    }
}

void OrvMainWindow::ShowFilterPluginModeInformation(int kind)
{
    const QString text = FilterPluginModeText(kind);
    if (!text.isEmpty())
        showInterpreterMessage(tr("Info"), text, false);
}

void OrvMainWindow::showInterpreterMessage(const QString &title, const QString &text, bool warning)
{
    if (Roads().showMessage) {
        Roads().showMessage(title, text);
        return;
    }
    OrvMessageBox box(this, warning ? QMessageBox::Warning : QMessageBox::Information, title, text, QString(),
                      tr("Ok"));
    const bool refusal = title == tr("Ladevorgang abgelehnt");
    box.setStyleSheet(refusal ? QStringLiteral("QPushButton {min-width:60px; min-height: 25px}")
                              : warning ? QStringLiteral("QPushButton{min-width:50px; min-height: 20px}")
                                        : QStringLiteral("QPushButton {min-width:50px; min-height: 20px}"));
    if (!warning)
        box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
    box.exec();
}

bool OrvMainWindow::mayReplaceDocument()
{
    if (!HasUnsavedChanges())
        return true;
    const QString question =
        tr("Das geöffnete Dokument enthält ungespeicherte Änderungen. Soll es trotzdem ersetzt werden?");
    if (Roads().askReplaceUnsaved)
        return Roads().askReplaceUnsaved(question);
    OrvMessageBox box(this, QMessageBox::Question, tr("Frage"), question, tr("Ja"), tr("Nein"));
    box.exec();
    return box.YesClicked();
}

void OrvMainWindow::SetImportApplication(const QString &application, const QString &pluginType)
{
    m_strImportApplication = application;
    WriteLine(QStringLiteral("Set ImportApplication: ") + application);
    if (m_pPostProcessingDockWidget)
        m_pPostProcessingDockWidget->SetExportAreaByImportApplication(application, pluginType);
    if (m_pOrvOperatorDock)
        m_pOrvOperatorDock->SetExportAreaByImportApplication(application, pluginType);
}

namespace {

// Calls back once when the watched window is hidden, and goes with it.
class CHideWatcher : public QObject
{
public:
    CHideWatcher(QWidget *window, std::function<void()> hidden) : QObject(window), m_fnHidden(std::move(hidden))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && watched == parent()) {
            watched->removeEventFilter(this);
            // Queued: the window's own end (and what its caller does after
            // it) comes first.
            // Not tied to the window, which its caller may delete at once.
            QTimer::singleShot(0, qApp, [hidden = std::move(m_fnHidden)] { hidden(); });
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_fnHidden;
};

} // namespace

void OrvMainWindow::receiveMessage(QString text)
{
    WriteLine(QStringLiteral("Message received: ") + text);
    // A photo handed over while a modal window is open (the batch window,
    // the options) waits for its end: what the main window shows afterwards
    // is that window's to decide, and the open document is not the one it
    // would ask about.
    m_listWaitingMessages << std::move(text);
    TakeWaitingMessages();
}

void OrvMainWindow::TakeWaitingMessages()
{
    if (m_listWaitingMessages.isEmpty())
        return;
    if (QWidget *modal = QApplication::activeModalWidget()) {
        if (!modal->findChild<CHideWatcher *>(QString(), Qt::FindDirectChildrenOnly))
            new CHideWatcher(modal, [window = QPointer<OrvMainWindow>(this)] {
                if (window)
                    window->TakeWaitingMessages();
            });
        return;
    }
    // The batch window's caller opens what the user chose there, or starts
    // an empty document, after the window has gone; it takes the waiting
    // photos then.
    if (m_bBatchWindowRunning)
        return;
    // A second start hands over its command line as the start hands it to
    // this window: the path list, split exactly where it was joined.
    const QStringList texts = std::exchange(m_listWaitingMessages, {});
    for (const QString &text : texts)
        InterpretReceivedPaths(OrvApplication::PathsOfText(text), false);
}

void OrvMainWindow::InterpretReceivedMessage(QString text, bool bFromStartup)
{
    interpretPlan(PlanReceivedMessage(text), text, bFromStartup);
}

void OrvMainWindow::InterpretReceivedPaths(const QStringList &paths, bool bFromStartup)
{
    interpretPlan(PlanReceivedPaths(paths), paths.join(QLatin1Char('\n')), bFromStartup);
}

void OrvMainWindow::interpretPlan(const SReceivedMessage &plan, const QString &text, bool bFromStartup)
{
    const double start = MP_UI_GetActualTime();

    if (OrvProgressThread::s_pInstance.load() != nullptr) {
        showInterpreterMessage(tr("Ladevorgang abgelehnt"),
                               tr("Während einer Berechnung können keine neue Bilddaten geladen werden."), false);
        return;
    }
    if (IsFilterPluginMode()) {
        ShowFilterPluginModeInformation(1);
        return;
    }

    // The modes change only for this one interpretation: a picture from
    // outside is not held up by the project's save question (the question
    // about unsaved changes is asked here instead), a project asks its own.
    const int savedRawDevOnLoad = MP_UI_GetRawDevOnLoadMode();
    const int savedAskForSave = MP_UI_GetAskForSaveProjectMode();
    MP_UI_SetAskForSaveProjectMode(0);

    if (!text.isEmpty()) {
        const QCheckBox *importOption = m_pOptionsWindow ? m_pOptionsWindow->m_pAutoRawDevOnImportCheckBox : nullptr;
        const bool importOptionOn = importOption && importOption->isChecked();
        MP_UI_SetRawDevOnLoadMode(plan.rawDevelopment || importOptionOn ? 1 : 0);
        // Without the import option, pictures from outside load without the
        // RAW development options unless the text asks for them; hand-over
        // files and lists of pictures use the options as the user left them.
        // The groups come back at the end.
        OrvRAWDevelopmentWindow *development = importOptionOn ? nullptr : m_pRAWDevelopmentWindow;
        if (development)
            development->rememberGroupboxStates();
        const bool groupsOff = development && !plan.rawDevelopment;
        if (groupsOff)
            development->disableAllGroupboxStates();
        WriteLine(text);

        switch (plan.kind) {
        case SReceivedMessage::ePROJECT:
            MP_UI_SetAskForSaveProjectMode(1);
            WriteLine(QStringLiteral("OpenProject: ") + plan.paths.front());
            pushToFront();
            m_bWelcomeShown = 1;
            if (Roads().openProject)
                Roads().openProject(plan.paths.front());
            break;
        case SReceivedMessage::eHANDOVER:
            if (groupsOff)
                development->recoverGroupboxStates();
            openHandOverFile(plan.paths.front(), bFromStartup);
            break;
        case SReceivedMessage::eIMAGES:
            WriteLine(QStringLiteral("Command Line Load:") + plan.paths.join(QLatin1Char('|')));
            pushToFront();
            if (!mayReplaceDocument()) {
                WriteLine(QStringLiteral("Load cancelled: unsaved document kept"));
                break;
            }
            m_bWelcomeShown = 1;
            if (groupsOff && plan.paths.size() > 1)
                development->recoverGroupboxStates();
            armHostRoundTrip();
            if (Roads().openImages)
                Roads().openImages(plan.paths);
            if (plan.fromPlugin)
                CountUsage("m_iImagesFromPlugin", 1);
            break;
        case SReceivedMessage::eNOTHING:
            WriteLine(QStringLiteral("Command Line Load:") + text);
            break;
        }
        if (groupsOff)
            development->recoverGroupboxStates();
    }

    MP_UI_SetAskForSaveProjectMode(savedAskForSave);
    MP_UI_SetRawDevOnLoadMode(savedRawDevOnLoad);
    WriteLine(QStringLiteral("InterpretReceivedMessage: ") +
              QString::number(static_cast<int>(MP_UI_CalcTimeDifference(start))) + QStringLiteral(" ms"));
}

void OrvMainWindow::openHandOverFile(const QString &path, bool bFromStartup)
{
    const QString dashes(63, QLatin1Char('-'));
    WriteLine(dashes);
    WriteLine(QStringLiteral("Open .lif File: ") + path);

    const SHandOverFile file = ReadHandOverFile(path);
    if (file.invalidToken)
        WriteLine(QStringLiteral("Invalid token found"));
    WriteLine(QStringLiteral("SourceApplication: ") + file.sourceApplication);
    WriteLine(QStringLiteral("ImageCount: ") + QString::number(file.imageCount));
    WriteLine(QStringLiteral("ImportPath: ") + file.importPath);
    WriteLine(QStringLiteral("ExportPath: ") + file.exportPath);
    WriteLine(QStringLiteral("SourcePath: ") + file.sourcePath);
    WriteLine(QStringLiteral("PluginType: ") + file.pluginType);
    WriteLine(QStringLiteral("ExportFile: ") + file.exportImage);
    for (qsizetype i = 0; i < file.images.size(); ++i)
        WriteLine(QStringLiteral("Path of Image ") + QString::number(i) + QStringLiteral(": ") + file.images[i]);
    WriteLine(dashes);
    pushToFront();

    if (!file.accepted()) {
        showInterpreterMessage(tr("Ladevorgang abgelehnt"), file.refusal, false);
        return;
    }
    if (file.pluginType == kFilterType && !bFromStartup) {
        ShowFilterPluginModeInformation(4);
        return;
    }
    if (!mayReplaceDocument()) {
        WriteLine(QStringLiteral("Load cancelled: unsaved document kept"));
        return;
    }

    m_bWelcomeShown = 1;
    CountUsage("m_iLIFImports", 1);
    CountUsage("m_iLIFImagesLoaded", static_cast<int>(file.images.size()));
    armHostRoundTrip();
    // What the plug-in reads back must have the size it handed over.
    m_HandOverPictureSize = file.pluginType == kFilterType && !file.images.isEmpty()
                                ? PictureSizeInFile(file.images.front())
                                : QSize();
    if (Roads().openImages)
        Roads().openImages(file.images);

    // Stored after the load, so that the load itself does not run in
    // filter-plug-in mode.
    m_strPluginType = file.pluginType;
    m_strSourcePath = file.sourcePath;
    m_strExportImage = file.exportImage;
    m_strImportPath = file.importPath;
    m_strExportPath = file.exportPath;
    m_HandOverExchange = file.exchange;
    SetImportApplication(file.sourceApplication, file.pluginType);
    updateWindowTitle();
    // Filter-plug-in mode sends back to the plug-in.
    UpdateActionStates();
}

void OrvMainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void OrvMainWindow::dropEvent(QDropEvent *event)
{
    if (IsFilterPluginMode()) {
        event->ignore();
        ShowFilterPluginModeInformation(1);
        return;
    }
    if (!event->mimeData() || !event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls())
        paths.append(url.isLocalFile() ? url.toLocalFile() : QString());
    HandleDroppedFiles(paths);
}

void OrvMainWindow::HandleDroppedFiles(const QStringList &paths)
{
    if (IsFilterPluginMode()) {
        ShowFilterPluginModeInformation(1);
        return;
    }
    if (paths.isEmpty())
        return;
    pushToFront();
    if (paths.size() > 1) {
        showInterpreterMessage(tr("Warnung"), tr("Bitte nur eine Datei einladen."), true);
        return;
    }

    const QString path = paths.front();
    WriteLine(path);
    if (path.isEmpty())
        return;
    if (path.endsWith(kProjectExtension)) {
        CountUsage("m_iDragDropLoadProject", 1);
        if (Roads().openProject)
            Roads().openProject(path);
    } else if (path.endsWith(kHandOverExtension)) {
        InterpretReceivedMessage(path, false);
    } else if (QFileInfo(path).isDir()) {
        CountUsage("m_iDragDropLoadFolder", 1);
        // After the drop has returned.
        QTimer::singleShot(10, this, [path]() {
            if (Roads().browseFolder)
                Roads().browseFolder(path);
        });
    } else {
        CountUsage("m_iDragDropLoadImage", 1);
        if (!mayReplaceDocument())
            return;
        if (Roads().openImages)
            Roads().openImages(QStringList{path});
    }
}
