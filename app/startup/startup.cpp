// The program's start and end.

#include "app/startup/startup.h"

#include "app/frame/globalstate.h"
#include "helper/helper_utils.h"
#include "helper/options.h"
#include "helper/settingsfile.h"
#include "app/frame/orvapplication.h"
#include "app/mainwindow/orvmainwindow.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_start.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/inifile.h"
#include "engine/core/openclmanager.h"
#include "model/imagefile/freeimagemessages.h"
#include "model/project/projectfile.h"
#include "platform/windows/windowsregistryhelper.h"

#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QStringList>
#include <QtCore/QSysInfo>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QColor>
#include <QtGui/QDesktopServices>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QSplashScreen>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <string>
#include <utility>

namespace
{
constexpr int kVersionFamily = 11;
constexpr int kVersionVersion = 3;
constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 19;
constexpr int kVersionBuild = 2653;

// The splash closes and the main window appears this long after the timers
// are armed, however quickly the construction finished.
constexpr int kSplashDelayMs = 2500;
// Allocation limit of the CPU calculation mode, 2^30 bytes.
constexpr double kCpuMaxMemAllocSize = 1073741824.0;
// The OpenCL state handed to the main window when no device is set up.
constexpr int kOpenCLErrorFlag = -1;

// The OpenCL check program beside the executable, and how long it may take
// (its first run compiles the kernels).
constexpr char kOpenCLCheckProgram[] = "acutix-openclcheck";
constexpr int kOpenCLCheckTimeoutMs = 120000;

// Runs the OpenCL check program; its exit code, 0 when OpenCL may be used.
// A check that cannot start, crashes or hangs counts as failed.
int RunOpenCLCheck(const QString& strExecutableFolder)
{
    QProcess process;
    process.setProgram(strExecutableFolder + QLatin1Char('/') + QLatin1String(kOpenCLCheckProgram));
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted())
        return -2;
    if (!process.waitForFinished(kOpenCLCheckTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Runs work on a thread of its own and keeps the GUI thread's event loop
// turning meanwhile, so that the splash screen stays painted and the desktop
// does not take the program for hung. Input is held back: nothing may start
// while the program is not built yet. Returns what work returned.
template <typename Work>
auto RunBesideEventLoop(Work work)
{
    decltype(work()) result{};
    QEventLoop loop;
    std::unique_ptr<QThread> thread(QThread::create([&result, &work] { result = work(); }));
    // The thread's end reaches the loop as a queued call, so an end before
    // the loop runs is not missed.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    thread->wait();
    return result;
}

// Appends one line to the start-up log after it was closed; a log that was
// never made stays away.
void AppendToStartupLog(const std::string& line)
{
    const QString path = StartupInfo::UserFolder() + QStringLiteral("startup.log");
    if (!QFileInfo(path).isFile())
        return;
    std::ofstream log(QFile::encodeName(path).constData(), std::ios::out | std::ios::app);
    if (log.is_open())
        log << line << std::endl;
}

// The start's settings files.
using Helper::ReadSettingsFile;
using Helper::UpdateSettingsFile;
using Helper::WriteSettingsFile;

// Standard output's own buffer while the log has taken its place.
std::streambuf* consolebuffer = nullptr;
// The log file.
std::ofstream filestr;
// The process's standard output while the log has taken its place; -1 when
// it has not.
int consolefd = -1;

QString InstallationFolderOf(const QString& strExecutableFolder)
{
    const int iLastSeparator = strExecutableFolder.lastIndexOf(QLatin1Char('/'));
    return iLastSeparator < 0 ? strExecutableFolder : strExecutableFolder.left(iLastSeparator);
}

QString LanguageOfSwitch(const QString& strSwitch)
{
    if (strSwitch == QLatin1String("-Lang_DE"))
        return QStringLiteral("de_DE");
    if (strSwitch == QLatin1String("-Lang_EN"))
        return QStringLiteral("en_GB");
    if (strSwitch == QLatin1String("-Lang_FR"))
        return QStringLiteral("fr_FR");
    return QString();
}

// The command line's arguments, each one whole (how a picture opens from the
// desktop or a shell here) and made absolute against the folder the program
// was started from. That is done first thing: the start makes the
// executable's folder current, and a running instance that gets the paths
// handed over works in a folder of its own. The switch that may stand among
// the paths stays as it is.
QStringList AbsoluteArguments(int argc, char** argv)
{
    const QDir caller = QDir::current();
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        const QString strArgument = QFile::decodeName(argv[i]);
        if (strArgument.isEmpty() || strArgument == OrvMainWindow::RawDevelopmentSwitch())
            arguments << strArgument;
        else
            arguments << caller.absoluteFilePath(strArgument);
    }
    return arguments;
}

// The paths to open: the file of a file-open event that arrived before the
// main window existed, otherwise the command line's. A path whose name holds
// a line break cannot travel in the path list and is left out, with a line
// on the console.
QStringList PathsToOpen(const QStringList& arguments, const OrvApplication* pApplication)
{
    const QStringList candidates = pApplication && !pApplication->openFile().isEmpty()
                                       ? QStringList{pApplication->openFile()}
                                       : arguments;
    QStringList paths;
    for (const QString& strPath : candidates) {
        if (!strPath.contains(QLatin1Char('\n'))) {
            paths << strPath;
            continue;
        }
        const std::string line = "Not opened, its name holds a line break: " + strPath.toStdString();
        std::cout << line << std::endl;
        std::cerr << line << std::endl;
    }
    return paths;
}
} // namespace

// ---------------------------------------------------------------------------

QString StartupInfo::ApplicationId()
{
    return QStringLiteral("ACUTIX_%1_%2_FCDF957E").arg(1).arg(3);
}

QString StartupInfo::VersionText()
{
    return QStringLiteral("%1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionBuild);
}

QString StartupInfo::SeparatorLine()
{
    return QString(61, QLatin1Char('_'));
}

QString StartupInfo::OperatingSystemDescription()
{
    return QStringLiteral("Linux") + QStringLiteral(" (x64 Client)");
}

QString StartupInfo::UserFolder()
{
    return Helper::UserFolder();
}

QString StartupInfo::FamilyFolder()
{
    return QDir::homePath() + QStringLiteral("/") + QStringLiteral("Veltro Series") + QStringLiteral("/");
}

QString StartupInfo::FamilyEntryPath()
{
    return FamilyFolder() + QStringLiteral("Acutix Pro") + QStringLiteral(".ini");
}

// ---------------------------------------------------------------------------

void StartLogging()
{
    if (consolebuffer)
        return;  // already on
    consolebuffer = std::cout.rdbuf();
    // The first start of a user may come before anything made the per-user
    // folder; make it, so that the first log is not lost.
    QDir().mkpath(StartupInfo::UserFolder());
    const QByteArray path = QFile::encodeName(StartupInfo::UserFolder() + QStringLiteral("startup.log"));

    // Empty the file, then append to it through two ways: the stream object
    // for std::cout and the process's standard output for what the engine and
    // the main window's construction write through C stdio. Both append, so
    // their lines follow each other in the order in which they are flushed.
    filestr.clear();
    filestr.open(path.constData(), std::ios::out | std::ios::trunc);
    if (filestr.is_open()) {
        filestr.close();
        filestr.open(path.constData(), std::ios::out | std::ios::app);
    }
    // A file that did not open leaves a closed buffer: the lines are lost.
    std::cout.rdbuf(filestr.rdbuf());

    std::fflush(stdout);
    const int iLogFd = filestr.is_open() ? ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC) : -1;
    if (iLogFd >= 0) {
        consolefd = ::dup(STDOUT_FILENO);
        if (consolefd >= 0) {
            ::dup2(iLogFd, STDOUT_FILENO);
            // Line by line, so that the C stdio lines keep their place
            // between the std::cout lines.
            std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
        }
        ::close(iLogFd);
    }
}

void StopLogging()
{
    if (!consolebuffer)
        return;
    std::cout.flush();
    std::fflush(stdout);
    if (consolefd >= 0) {
        ::dup2(consolefd, STDOUT_FILENO);
        ::close(consolefd);
        consolefd = -1;
    }
    std::cout.rdbuf(consolebuffer);
    consolebuffer = nullptr;
    if (filestr.is_open())
        filestr.close();
}

void WriteVersionIni(const QString& strExecutableFolder)
{
    // Without an application bundle there is no property list to take the
    // display name and the bundle identifier from; those keys stay out.
    UpdateSettingsFile(StartupInfo::FamilyEntryPath(), {{"Path", strExecutableFolder},
                                                        {"Version_Family", kVersionFamily},
                                                        {"Version_Version", kVersionVersion},
                                                        {"Version_Major", kVersionMajor},
                                                        {"Version_Minor", kVersionMinor},
                                                        {"Version_Build", kVersionBuild}});
}

bool OpenBrowserPage(const QString& strInstallationFolder, const std::function<void(const QUrl&)>& opener)
{
    const QString strLinkFile = strInstallationFolder + QStringLiteral("/settings/") + QStringLiteral("link_acutix.ini");
    const QString strPage = ReadSettingsFile(strLinkFile).Value(QStringLiteral("openbrowserpage")).toString();
    if (strPage.isEmpty())
        return false;

    bool bOpen = true;
    uint uiLoaded = 1;
    const QString strOemFile = StartupInfo::UserFolder() + QStringLiteral("oem.ini");
    CIniFile oem = ReadSettingsFile(strOemFile);
    if (QFileInfo::exists(strOemFile)) {
        uiLoaded = oem.Value(QStringLiteral("loaded")).toUInt() + 1;
        bOpen = uiLoaded <= 2;
    }
    oem.SetValue(QStringLiteral("loaded"), uiLoaded);
    WriteSettingsFile(oem, strOemFile);

    // The file lies beside the program, but whatever it names is handed to
    // the desktop: nothing but a web page is opened.
    const QUrl url(strPage, QUrl::StrictMode);
    if (!bOpen || !Helper::IsWebAddress(url))
        return false;
    if (opener)
        opener(url);
    else
        QDesktopServices::openUrl(url);
    return true;
}

void FreeImageErrorHandler(FREE_IMAGE_FORMAT fif, const char* pcMessage)
{
    std::fputs("\n*** ", stdout);
    if (fif != FIF_UNKNOWN) {
        const char* pcFormat = FreeImage_GetFormatFromFIF(fif);
        std::fputs(pcFormat ? pcFormat : "", stdout);
        std::fputs(" Format\n", stdout);
    }
    std::fputs(pcMessage ? pcMessage : "", stdout);
    std::fputs("\n ***\n", stdout);
    std::fflush(stdout);
}

void RegisterProjectExtension()
{
    WindowsRegistryHelper helper;
    helper.RegisterFileType(QStringLiteral("Acutix.Project"),
                            QCoreApplication::translate("WindowsRegistryHelper", "Acutix Projektdatei"),
                            QStringLiteral(".acutixProject"), 1);
}

void CopyLightroomPlugin(const QString& strExecutableFolder)
{
    const QString strPlugin = strExecutableFolder + QStringLiteral("/LightroomPlugin");
    const QString strAppData = Helper::GetAppDataPath();
    if (strAppData.isEmpty())
        return;
    const QString strLightroom = QDir::fromNativeSeparators(strAppData) + QStringLiteral("/Adobe/Lightroom");
    if (QFileInfo(strPlugin).isDir() && QFileInfo(strLightroom).isDir())
        ProjectFile::CopyDir(strPlugin, strLightroom + QStringLiteral("/Modules"), true);
}

// ---------------------------------------------------------------------------

int RunAcutix(int& argc, char** argv, const SStartupEnvironment& environment)
{
    const auto step = [&environment](const char* pcStep) {
        if (environment.stepRecorder)
            environment.stepRecorder(QString::fromLatin1(pcStep));
    };

    // 1. Start time.
    step("start time");
    const double dStartTime = MP_UI_GetActualTime();

    // 2. The application object, before any other object of the program.
    step("application object");
    const QString strApplicationId = StartupInfo::ApplicationId();
    const bool bInitializeAndExit = argc > 1 && QByteArray(argv[1]) == QByteArrayLiteral("-InitializeAndExit");
    std::unique_ptr<OrvApplication> pOwnApplication;
    if (!QCoreApplication::instance()) {
        // The initialise mode shows nothing; it must also run where there is
        // no display (an installer, a plug-in host).
        if (bInitializeAndExit && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        pOwnApplication = std::make_unique<OrvApplication>(argc, argv, strApplicationId);
    }
    OrvApplication* pGuard = qobject_cast<OrvApplication*>(QCoreApplication::instance());
    const OrvApplication* pApplication = pGuard;
    // Before anything can change the current folder.
    const QStringList arguments = AbsoluteArguments(argc, argv);

    const QString strExecutableFolder = environment.strExecutableFolder.isEmpty()
                                            ? QCoreApplication::applicationDirPath()
                                            : environment.strExecutableFolder;
    const QString strInstallationFolder = environment.strInstallationFolder.isEmpty()
                                              ? InstallationFolderOf(strExecutableFolder)
                                              : environment.strInstallationFolder;

    // 3. The family registry entry, on every start.
    step("WriteVersionIni");
    WriteVersionIni(strExecutableFolder);

    // 4. The plug-in exchange file, unless the first argument is something
    // other than the initialise switch.
    if (argc < 2 || bInitializeAndExit) {
        step("plugin.ini");
        WritePluginIni(strExecutableFolder);
        step("Lightroom plug-in");
        CopyLightroomPlugin(strExecutableFolder);
    }

    // 5. Initialise and exit: at most the language, then nothing more.
    if (bInitializeAndExit) {
        step("InitializeAndExit");
        const QString strLanguage = argc > 2 ? LanguageOfSwitch(QString::fromLocal8Bit(argv[2])) : QString();
        if (!strLanguage.isEmpty()) {
            UpdateSettingsFile(COptions::LanguageIniPath(), {{"locale", strLanguage}});
        }
        step("release application object");
        return 0;
    }

    // 6. The start-up log.
    step("StartLogging");
    StartLogging();
    std::cout << "Programm-ID: " << strApplicationId.toStdString() << std::endl;
    std::cout << "Programm-Version: " << StartupInfo::VersionText().toStdString() << std::endl;

    // 6a. Another instance runs: it gets what this start was to open (the
    // path list) and this process ends. A list too long for the block is
    // not cut (the cut path would name another file or none): nothing is
    // handed over, and the console says why.
    if (pGuard && pGuard->isRunning()) {
        step("hand over");
        const QStringList listPaths = PathsToOpen(arguments, pApplication);
        const QString strMessage = OrvApplication::PathListText(listPaths);
        std::cout << "Application already running: terminating" << std::endl;
        const qsizetype iBytes = strMessage.toUtf8().size();
        if (iBytes > pGuard->messageCapacity()) {
            const std::string refusal = "Not handed over: the " + std::to_string(listPaths.size())
                                        + " paths take " + std::to_string(iBytes)
                                        + " bytes, the running window takes at most "
                                        + std::to_string(pGuard->messageCapacity()) + "; nothing was opened";
            std::cout << refusal << std::endl;
            std::cerr << refusal << std::endl;
        } else {
            std::cout << "SendMessage: " << strMessage.toStdString() << std::endl;
            pGuard->sendMessage(strMessage);
        }
        StopLogging();
        step("release application object");
        pOwnApplication.reset();
        return 0;
    }

    // 7. Work in the executable's folder.
    step("current folder");
    QDir::setCurrent(strExecutableFolder);

    // 8. The browser page of the link file.
    step("browser page");
    OpenBrowserPage(strInstallationFolder, environment.openUrl);

    // 9. Options and the translator.
    step("options");
    COptions* pOptions = COptions::getInstance();
    if (!environment.strInstallationFolder.isEmpty())
        pOptions->SetTranslationsFolder(strInstallationFolder + QStringLiteral("/translations"));
    pOptions->init();
    QCoreApplication::installTranslator(&pOptions->m_Translator);
    std::cout << std::endl;

    // 10. The splash screen; the only event processing before the main
    // window, so that a file-open event of a start by document arrives.
    step("splash");
    const QPixmap splashPicture(strInstallationFolder + QStringLiteral("/images/") + QStringLiteral("acutix")
                                + QStringLiteral("startuppro.png"));
    auto pSplash = std::make_unique<QSplashScreen>(splashPicture);
    pSplash->show();
    pSplash->showMessage(QCoreApplication::translate("SplashScreen", "Initialisiere System") + QStringLiteral("\r\n"),
                         Qt::AlignBottom | Qt::AlignHCenter, QColor(240, 240, 240, 255));
    QCoreApplication::processEvents();

    // 11. The operating system.
    step("operating system");
    const QString strOperatingSystem = StartupInfo::OperatingSystemDescription();
    std::cout << strOperatingSystem.toStdString() << std::endl;
    std::cout << "QSysInfo::prettyProductName: " << QSysInfo::prettyProductName().toStdString() << std::endl;

    // 12. The engine.
    step("MP_UI_Init");
    const QByteArray texturePath = QFile::encodeName(strInstallationFolder + QStringLiteral("/textures/"));
    MP_UI_Init(texturePath.constData(), QThread::idealThreadCount());
    std::cout << "Setting IdealThreadCount: " << MP_UI_GetIdealThreadCount() << std::endl;

    // 13. The calculation mode: the CPU, with its allocation limit; an
    // OpenCL device when the check program, run as a process of its own so
    // that a broken driver cannot take the program down, ran a kernel on it.
    step("calculation mode");
    const std::string separator = StartupInfo::SeparatorLine().toStdString();
    std::cout << separator << std::endl;
    std::cout << "Checking availability of calculation methods" << std::endl;
    MP_UI_SetCalcMode(1);
    MP_UI_SetMaxMemAllocSize(1, kCpuMaxMemAllocSize);
    std::cout << "CPU -> possible maximum picture size: " << MP_UI_GetMegapixelMaxMemAllocSize(1) << " Megapixel"
              << std::endl;
    // The check program may compile the kernels and the speed comparison
    // runs them: seconds on a first start, during which the splash stays.
    const int iOpenCLCheck = RunBesideEventLoop([&strExecutableFolder] { return RunOpenCLCheck(strExecutableFolder); });
    std::cout << "OpenCLCheck.exe = " << iOpenCLCheck << std::endl;
    int iOpenCLMode = 0;
    if (iOpenCLCheck == 0)
        iOpenCLMode = RunBesideEventLoop([] { return OpenCLManager::getInstance()->setupOpenCL(); });
    const int iOpenCLErrorFlag = iOpenCLMode != 0 ? 0 : kOpenCLErrorFlag;
    std::cout << "siErrorFlag: " << iOpenCLErrorFlag << std::endl;
    if (iOpenCLMode == 0) {
        std::cout << "OpenCL init failed" << std::endl;
        MP_UI_SetMaxMemAllocSize(2, 0);
        MP_UI_SetMaxMemAllocSize(3, 0);
        std::cout << "call MP_UI_SetCalcForceMode(MP_CALCMODE_CPU)" << std::endl;
        MP_UI_SetCalcForceMode(1);
    }
    std::cout << separator << std::endl;
    std::cout << "OpenCL initialisation finished" << std::endl;

    // 14. FreeImage's messages.
    step("FreeImage message handler");
    SetFreeImageMessageHandler(FreeImageErrorHandler);

    // 15. The text to open.
    step("text to open");
    // The main window takes the path list.
    const QStringList listPathsToOpen = PathsToOpen(arguments, pApplication);
    const QString strTextToOpen = OrvApplication::PathListText(listPathsToOpen);
    std::cout << "Argc: " << argc << " Argv: " << listPathsToOpen.join(QLatin1Char(' ')).toStdString() << std::endl;

    // 16. The main window. From here on file-open events go straight to it.
    if (environment.bRegisterProjectType) {
        step("RegisterProjectExtension");
        RegisterProjectExtension();
    }
    step("OrvMainWindow");
    QPointer<OrvMainWindow> pWindow = new OrvMainWindow(iOpenCLErrorFlag, strTextToOpen, strOperatingSystem);
    if (pGuard)
        QObject::connect(pGuard, &OrvApplication::messageAvailable, pWindow.data(), &OrvMainWindow::receiveMessage);

    // 17. Splash off and window on after the same delay. Both timers belong to
    // their objects, so neither fires after its object is gone. Precise
    // timers: a coarse one of this length may fire up to 5 % early.
    step("timers");
    QTimer::singleShot(kSplashDelayMs, Qt::PreciseTimer, pSplash.get(), &QWidget::close);
    QTimer::singleShot(kSplashDelayMs, Qt::PreciseTimer, pWindow.data(), [pShown = pWindow.data(), dStartTime] {
        pShown->show();
        AppendToStartupLog("Window shown after: " + std::to_string(static_cast<int>(MP_UI_CalcTimeDifference(dStartTime)))
                           + " ms");
    });

    // 18. End of the log; the start-up time goes to the console.
    step("StopLogging");
    std::cout << separator << std::endl;
    std::cout << "Starting..." << std::endl;
    StopLogging();
    std::cout << "Startup-Time: " << static_cast<int>(MP_UI_CalcTimeDifference(dStartTime)) << " ms" << std::endl;

    // 19. The event loop.
    step("exec");
    int iExitCode = 0;
    if (environment.eventLoop)
        iExitCode = pWindow ? environment.eventLoop(*pWindow) : 0;
    else
        iExitCode = QApplication::exec();

    // Release. The main window goes first: its docks, preset tiles and the
    // document still hold engine buffers, the options and the OpenCL manager.
    step("release main window");
    delete pWindow.data();
    step("MP_UI_Release");
    MP_UI_Release();
    step("release options");
    QCoreApplication::removeTranslator(&pOptions->m_Translator);
    COptions::destroy();
    step("OpenCLManager::destroy");
    OpenCLManager::destroy();
    step("CGlobalState::DeleteInstance");
    CGlobalState::DeleteInstance();
    step("release splash");
    pSplash.reset();
    step("release application object");
    pOwnApplication.reset();
    return iExitCode;
}
