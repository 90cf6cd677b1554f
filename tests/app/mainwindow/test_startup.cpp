// The program's start and end: the start order with its log and timing
// lines, the initialise-and-exit mode of the built program, the plug-in and
// family files, the browser page of the link file, the start-up log's
// failure, the start's settings files when they hold encoded values, and
// screenshots of the start screen and the post-processing view.
// HOME lies in a temporary folder; the offscreen platform is used.

#include "helper/options.h"
#include "app/frame/guistyle.h"
#include "app/startup/startup.h"
#include "app/mainwindow/orvmainwindow.h"
#include "tests/app/mainwindow/continuepresser.h"
#include "tests/app/mainwindow/programdriver.h"
#include "tests/model/imagefixtures.h"
#include "tests/support/settingsfile.h"

#include <QtCore/QByteArray>
#include <QtCore/QScopeGuard>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextStream>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <iostream>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#ifndef ACUTIX_TEST_EXECUTABLE
#error "ACUTIX_TEST_EXECUTABLE must name the built program"
#endif
#ifndef ACUTIX_TEST_INSTALLATION_DIR
#error "ACUTIX_TEST_INSTALLATION_DIR must name the build tree's installation folder"
#endif

namespace {

QStringList ReadLines(const QString &strPath)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

// Writes a file, making its folder first; fails the test when it cannot.
void WriteFileOrFail(const QString &strPath, const QByteArray &content)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(strPath).absolutePath()));
    QFile file(strPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(content), content.size());
}

// A value that QSettings decodes as soon as any key of its section is read,
// nested deep enough to exhaust its stack.
QByteArray HostileValue()
{
    return testsupport::NestedVariantLists(25000);
}

// A settings file whose key holds the hostile value, beside ordinary keys in
// its own section and in a group that holds a hostile value too.
QByteArray FileWithHostileKey(const char *key)
{
    return QByteArray("[General]\n") + key + '=' + HostileValue() + "\nKept=kept text\n[Other]\nnested=" +
           HostileValue() + "\nnumber=7\n";
}

class StartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Home.isValid());
        ASSERT_TRUE(m_Installation.isValid());
        m_bHadHome = qEnvironmentVariableIsSet("HOME");
        m_OldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_Home.path()));
        m_strOldCurrent = QDir::currentPath();
        ASSERT_TRUE(QDir().mkpath(ExecutableFolder()));
    }

    void TearDown() override
    {
        QDir::setCurrent(m_strOldCurrent);
        if (m_bHadHome)
            qputenv("HOME", m_OldHome);
        else
            qunsetenv("HOME");
    }

    QString UserFolder() const { return m_Home.path() + QStringLiteral("/Acutix Pro/"); }
    QString ExecutableFolder() const { return m_Installation.path() + QStringLiteral("/bin"); }

    // Runs the start in this process. The program's own installation folder
    // (the build tree) supplies the splash picture and the translations; the
    // executable's folder is a temporary one. The console (std::cout outside
    // the log) is collected in m_Console.
    int Run(const QStringList &arguments, const std::function<int(OrvMainWindow &)> &eventLoop)
    {
        SStartupEnvironment environment;
        environment.strExecutableFolder = ExecutableFolder();
        environment.strInstallationFolder = QStringLiteral(ACUTIX_TEST_INSTALLATION_DIR);
        environment.stepRecorder = [this](const QString &strStep) { m_Steps << strStep; };
        environment.eventLoop = eventLoop;
        environment.openUrl = [this](const QUrl &url) { m_OpenedUrls << url; };
        environment.bRegisterProjectType = m_bRegisterProjectType;

        CProgramArguments args(QByteArrayLiteral("acutix"), arguments);
        std::ostringstream console;
        std::streambuf *pSaved = std::cout.rdbuf(console.rdbuf());
        const int iExitCode = RunAcutix(args.Count(), args.Vector(), environment);
        std::cout.rdbuf(pSaved);
        m_Console = QString::fromStdString(console.str());
        return iExitCode;
    }

    QTemporaryDir m_Home;
    QTemporaryDir m_Installation;
    bool m_bHadHome = false;
    QByteArray m_OldHome;
    QString m_strOldCurrent;
    QStringList m_Steps;
    QList<QUrl> m_OpenedUrls;
    QString m_Console;
    bool m_bRegisterProjectType = true;
};

TEST_F(StartupTest, StartsAndEndsInTheFixedOrder)
{
    bool bWindowVisibleInLoop = true;
    bool bGlobalPointerSet = false;
    bool bOptionsExistInLoop = false;
    const int iExitCode = Run({}, [&](OrvMainWindow &window) {
        bWindowVisibleInLoop = window.isVisible();
        bGlobalPointerSet = g_pOrvMainWindow == &window;
        bOptionsExistInLoop = COptions::getInstancePtr() != nullptr;
        return 7;
    });

    EXPECT_EQ(iExitCode, 7);
    const QStringList expectedSteps = {
        QStringLiteral("start time"),
        QStringLiteral("application object"),
        QStringLiteral("WriteVersionIni"),
        QStringLiteral("plugin.ini"),
        QStringLiteral("Lightroom plug-in"),
        QStringLiteral("StartLogging"),
        QStringLiteral("current folder"),
        QStringLiteral("browser page"),
        QStringLiteral("options"),
        QStringLiteral("splash"),
        QStringLiteral("operating system"),
        QStringLiteral("MP_UI_Init"),
        QStringLiteral("calculation mode"),
        QStringLiteral("FreeImage message handler"),
        QStringLiteral("text to open"),
        QStringLiteral("RegisterProjectExtension"),
        QStringLiteral("OrvMainWindow"),
        QStringLiteral("timers"),
        QStringLiteral("StopLogging"),
        QStringLiteral("exec"),
        // Release: the main window before everything it may still use.
        QStringLiteral("release main window"),
        QStringLiteral("MP_UI_Release"),
        QStringLiteral("release options"),
        QStringLiteral("OpenCLManager::destroy"),
        QStringLiteral("CGlobalState::DeleteInstance"),
        QStringLiteral("release splash"),
        QStringLiteral("release application object"),
    };
    EXPECT_EQ(m_Steps, expectedSteps);

    // The window appears only when its timer fires, after the loop started.
    EXPECT_FALSE(bWindowVisibleInLoop);
    EXPECT_TRUE(bGlobalPointerSet);
    EXPECT_TRUE(bOptionsExistInLoop);
    EXPECT_EQ(g_pOrvMainWindow, nullptr);
    EXPECT_EQ(COptions::getInstancePtr(), nullptr);
    EXPECT_EQ(QFileInfo(QDir::currentPath()).canonicalFilePath(), QFileInfo(ExecutableFolder()).canonicalFilePath());
}

TEST_F(StartupTest, StartupLogHoldsTheLinesInOrder)
{
    Run({}, [](OrvMainWindow &) { return 0; });
    const QStringList lines = ReadLines(UserFolder() + QStringLiteral("startup.log"));
    ASSERT_FALSE(lines.isEmpty());

    // Each pattern must match a later line than the one before; lines of the
    // engine and of the main window's construction may lie between them.
    struct Expected
    {
        const char *pattern;
    };
    const Expected expected[] = {
        {"^Programm-ID: ACUTIX_1_3_FCDF957E$"},
        {"^Programm-Version: 1\\.19\\.2653$"},
        {"^Selected Locale: [a-z]{2}_[A-Z]{2}$"},
        {"^$"},
        {"^Linux \\(x64 Client\\)$"},
        {"^QSysInfo::prettyProductName: "},
        {"^Setting IdealThreadCount: [1-9][0-9]*$"},
        {"^_{61}$"},
        {"^Checking availability of calculation methods$"},
        {"^CPU -> possible maximum picture size: [0-9.e+]+ Megapixel$"},
        // No check program beside the test: OpenCL stays off.
        {"^OpenCLCheck\\.exe = -2$"},
        {"^siErrorFlag: -1$"},
        {"^OpenCL init failed$"},
        {"^call MP_UI_SetCalcForceMode\\(MP_CALCMODE_CPU\\)$"},
        {"^_{61}$"},
        {"^OpenCL initialisation finished$"},
        {"^Argc: 1 Argv: $"},
        // The main window's construction writes one timing line per step.
        {"^[0-9]+ ms - [A-Za-z]+"},
        {"^_{61}$"},
        {"^Starting\\.\\.\\.$"},
    };
    int iLine = 0;
    for (const Expected &e : expected) {
        const QRegularExpression pattern(QString::fromLatin1(e.pattern));
        while (iLine < lines.size() && !pattern.match(lines[iLine]).hasMatch())
            ++iLine;
        ASSERT_LT(iLine, lines.size()) << "no line matches " << e.pattern << " in order";
        ++iLine;
    }
    // Nothing follows "Starting..." but the file's last line end.
    EXPECT_EQ(lines.mid(iLine).join(QString()), QString());
    EXPECT_EQ(lines.first(), QStringLiteral("Programm-ID: ACUTIX_1_3_FCDF957E"));

    // The start-up time goes to the console, not into the log.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("(^|\\n)Startup-Time: [0-9]+ ms\\n")).match(m_Console).hasMatch())
        << m_Console.toStdString();
    for (const QString &line : lines)
        EXPECT_FALSE(line.startsWith(QStringLiteral("Startup-Time")));
}

TEST_F(StartupTest, TheEventLoopTurnsWhileTheOpenCLCheckRuns)
{
    // A check program that runs until the timer below has fired (10 s at
    // most, should the loop stand still) and then refuses OpenCL.
    const QString check = ExecutableFolder() + QStringLiteral("/acutix-openclcheck");
    const QString fired = m_Installation.path() + QStringLiteral("/fired");
    {
        QFile script(check);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nfor i in $(seq 500); do [ -e '" + QFile::encodeName(fired)
                     + "' ] && break; sleep 0.02; done\nexit 3\n");
    }
    ASSERT_TRUE(QFile::setPermissions(check, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Due after the splash's single round of events, while the check waits
    // for it: it fires only while something turns the event loop.
    QString stepWhenFired;
    QTimer::singleShot(300, [this, &stepWhenFired, fired] {
        stepWhenFired = m_Steps.isEmpty() ? QString() : m_Steps.last();
        QFile(fired).open(QIODevice::WriteOnly);
    });

    Run({}, [](OrvMainWindow &) { return 0; });

    EXPECT_EQ(stepWhenFired, QStringLiteral("calculation mode"));
    const QStringList lines = ReadLines(UserFolder() + QStringLiteral("startup.log"));
    EXPECT_TRUE(lines.contains(QStringLiteral("OpenCLCheck.exe = 3")));
    EXPECT_TRUE(lines.contains(QStringLiteral("OpenCL init failed")));
}

TEST_F(StartupTest, TheStartupLogStatesTheTimeToTheShownWindow)
{
    bool shown = false;
    Run({}, [&shown](OrvMainWindow &window) {
        QElapsedTimer waited;
        waited.start();
        while (!window.isVisible() && waited.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        shown = window.isVisible();
        return 0;
    });

    ASSERT_TRUE(shown);
    QStringList lines = ReadLines(UserFolder() + QStringLiteral("startup.log"));
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    ASSERT_FALSE(lines.isEmpty());
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^Window shown after: ([0-9]+) ms$")).match(lines.last());
    ASSERT_TRUE(match.hasMatch()) << lines.last().toStdString();
    // The window waits for the splash's time at least.
    EXPECT_GE(match.captured(1).toInt(), 2500);
    EXPECT_EQ(lines.indexOf(QStringLiteral("Starting...")), lines.size() - 2);
}

TEST_F(StartupTest, FirstArgumentDecidesThePluginFileAndTheStartText)
{
    struct Case
    {
        const char *name;
        QStringList arguments;
        bool bPluginIni;
        const char *logLine;
    };
    const Case cases[] = {
        {"no argument", {}, true, "Argc: 1 Argv: "},
        {"a picture", {QStringLiteral("/pictures/sunset.tif")}, false, "Argc: 2 Argv: /pictures/sunset.tif"},
        {"two pictures",
         {QStringLiteral("/pictures/a.tif"), QStringLiteral("/pictures/b.tif")},
         false,
         "Argc: 3 Argv: /pictures/a.tif /pictures/b.tif"},
    };
    // The pictures named do not exist: the window reports them and waits.
    CContinuePresser presser;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(UserFolder() + QStringLiteral("plugin.ini"));
        QFile::remove(StartupInfo::FamilyEntryPath());
        Run(c.arguments, [](OrvMainWindow &) { return 0; });

        EXPECT_EQ(QFileInfo::exists(UserFolder() + QStringLiteral("plugin.ini")), c.bPluginIni);
        if (c.bPluginIni) {
            QSettings plugin(UserFolder() + QStringLiteral("plugin.ini"), QSettings::IniFormat);
            EXPECT_EQ(plugin.value(QStringLiteral("ApplicationPath")).toString(), ExecutableFolder());
            EXPECT_EQ(plugin.value(QStringLiteral("MaxImages")).toInt(), 1);
        }
        // The family entry is written on every start.
        QSettings family(StartupInfo::FamilyEntryPath(), QSettings::IniFormat);
        EXPECT_EQ(family.value(QStringLiteral("Path")).toString(), ExecutableFolder());
        EXPECT_EQ(family.value(QStringLiteral("Version_Minor")).toInt(), 19);

        const QStringList lines = ReadLines(UserFolder() + QStringLiteral("startup.log"));
        EXPECT_TRUE(lines.contains(QString::fromLatin1(c.logLine))) << c.logLine;
    }
}

TEST_F(StartupTest, OrdinaryStartRegistersTheProjectTypeAndCopiesTheLightroomPlugin)
{
    // The application-data folder follows the home folder only without an
    // XDG data home of its own.
    const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
    const bool bHadDataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    qunsetenv("XDG_DATA_HOME");
    const auto restore = qScopeGuard([&] {
        if (bHadDataHome)
            qputenv("XDG_DATA_HOME", oldDataHome);
    });
    const QString strLightroom = m_Home.path() + QStringLiteral("/.local/share/Adobe/Lightroom");
    ASSERT_TRUE(QDir().mkpath(strLightroom));
    ASSERT_TRUE(QDir().mkpath(ExecutableFolder() + QStringLiteral("/LightroomPlugin/Acutix.lrplugin")));
    {
        QFile module(ExecutableFolder() + QStringLiteral("/LightroomPlugin/Acutix.lrplugin/Info.lua"));
        ASSERT_TRUE(module.open(QIODevice::WriteOnly));
        module.write("return {}\n");
    }
    const QString strStore = UserFolder() + QStringLiteral("registry.ini");
    const QString strExtensionKey = QStringLiteral("HKEY_CURRENT_USER/Software/Classes/.acutixProject/Default");

    // The initialise run copies the plug-in but registers nothing.
    ASSERT_EQ(Run({QStringLiteral("-InitializeAndExit")}, [](OrvMainWindow &) { return 0; }), 0);
    EXPECT_FALSE(QFileInfo::exists(strStore));
    EXPECT_TRUE(QFileInfo::exists(strLightroom + QStringLiteral("/Modules/Acutix.lrplugin/Info.lua")));

    // Nor does the start of a tool that is not the installed program.
    m_bRegisterProjectType = false;
    Run({}, [](OrvMainWindow &) { return 0; });
    EXPECT_FALSE(QFileInfo::exists(strStore));
    m_bRegisterProjectType = true;

    Run({}, [](OrvMainWindow &) { return 0; });
    QSettings store(strStore, QSettings::IniFormat);
    EXPECT_EQ(store.value(strExtensionKey).toString(), QStringLiteral("Acutix.Project"));
    EXPECT_EQ(store.value(QStringLiteral("HKEY_CURRENT_USER/Software/Classes/Acutix.Project/shell/Open/command/Default"))
                  .toString(),
              QLatin1Char('"') + QCoreApplication::applicationFilePath() + QStringLiteral("\" \"%1\""));
}

TEST_F(StartupTest, InitializeAndExitWritesItsFilesAndEnds)
{
    struct Case
    {
        const char *name;
        QStringList arguments;
        const char *languageBefore;
        const char *languageAfter;
    };
    const Case cases[] = {
        {"French", {QStringLiteral("-InitializeAndExit"), QStringLiteral("-Lang_FR")}, "de_DE", "fr_FR"},
        {"English", {QStringLiteral("-InitializeAndExit"), QStringLiteral("-Lang_EN")}, "de_DE", "en_GB"},
        {"German", {QStringLiteral("-InitializeAndExit"), QStringLiteral("-Lang_DE")}, "en_GB", "de_DE"},
        {"no language", {QStringLiteral("-InitializeAndExit")}, "it_IT", "it_IT"},
        {"unknown switch", {QStringLiteral("-InitializeAndExit"), QStringLiteral("-Lang_XX")}, "es_ES", "es_ES"},
        {"no language file", {QStringLiteral("-InitializeAndExit")}, nullptr, nullptr},
    };
    const QString strProgram = QStringLiteral(ACUTIX_TEST_EXECUTABLE);
    ASSERT_TRUE(QFileInfo::exists(strProgram)) << strProgram.toStdString();
    const QString strProgramFolder = QFileInfo(strProgram).absolutePath();

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        const QString strUser = home.path() + QStringLiteral("/Acutix Pro/");
        ASSERT_TRUE(QDir().mkpath(strUser));
        if (c.languageBefore) {
            QSettings language(strUser + QStringLiteral("language.ini"), QSettings::IniFormat);
            language.setValue(QStringLiteral("locale"), QString::fromLatin1(c.languageBefore));
        }

        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        // The mode must not need a display.
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        process.setProcessEnvironment(environment);
        process.start(strProgram, c.arguments);
        ASSERT_TRUE(process.waitForFinished(-1));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

        QSettings plugin(strUser + QStringLiteral("plugin.ini"), QSettings::IniFormat);
        EXPECT_EQ(plugin.value(QStringLiteral("ApplicationPath")).toString(), strProgramFolder);
        EXPECT_EQ(plugin.value(QStringLiteral("MaxImages")).toInt(), 1);

        const QString strLanguageFile = strUser + QStringLiteral("language.ini");
        if (c.languageAfter) {
            EXPECT_EQ(QSettings(strLanguageFile, QSettings::IniFormat).value(QStringLiteral("locale")).toString(),
                      QString::fromLatin1(c.languageAfter));
        } else {
            EXPECT_FALSE(QFileInfo::exists(strLanguageFile));
        }

        EXPECT_FALSE(QFileInfo::exists(strUser + QStringLiteral("startup.log")));

        QSettings family(home.path() + QStringLiteral("/Veltro Series/Acutix Pro.ini"), QSettings::IniFormat);
        EXPECT_EQ(family.value(QStringLiteral("Path")).toString(), strProgramFolder);
        const std::pair<const char *, int> versions[] = {{"Version_Family", 11},
                                                         {"Version_Version", 3},
                                                         {"Version_Major", 1},
                                                         {"Version_Minor", 19},
                                                         {"Version_Build", 2653}};
        for (const auto &[key, value] : versions)
            EXPECT_EQ(family.value(QString::fromLatin1(key)).toInt(), value) << key;
        EXPECT_FALSE(family.contains(QStringLiteral("Display_Name")));
        EXPECT_FALSE(family.contains(QStringLiteral("Application")));
    }
}

TEST_F(StartupTest, BrowserPageOpensOnTheFirstTwoStartsWithAPage)
{
    const QString strSettings = m_Installation.path() + QStringLiteral("/settings");
    ASSERT_TRUE(QDir().mkpath(strSettings));
    QSettings(strSettings + QStringLiteral("/link_acutix.ini"), QSettings::IniFormat)
        .setValue(QStringLiteral("openbrowserpage"), QStringLiteral("https://example.org/welcome"));

    struct Case
    {
        int start;
        bool bOpened;
        uint uiLoaded;
    };
    const Case cases[] = {{1, true, 1}, {2, true, 2}, {3, false, 3}, {4, false, 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.start);
        QList<QUrl> opened;
        const bool bResult = OpenBrowserPage(m_Installation.path(), [&opened](const QUrl &url) { opened << url; });
        EXPECT_EQ(bResult, c.bOpened);
        EXPECT_EQ(opened.size(), c.bOpened ? 1 : 0);
        if (c.bOpened && !opened.isEmpty()) {
            EXPECT_EQ(opened.first(), QUrl(QStringLiteral("https://example.org/welcome")));
        }
        EXPECT_EQ(QSettings(UserFolder() + QStringLiteral("oem.ini"), QSettings::IniFormat)
                      .value(QStringLiteral("loaded"))
                      .toUInt(),
                  c.uiLoaded);
    }
}

TEST_F(StartupTest, BrowserPageOpensNothingButWebPages)
{
    struct Case
    {
        const char *name;
        const char *address;  // null: no link file at all
        bool bOpened;
        bool bCounted;
    };
    const Case cases[] = {
        {"http page", "http://example.org/", true, true},
        {"https page", "https://example.org/a?b=c", true, true},
        {"local file", "file:///etc/passwd", false, true},
        {"script", "javascript:alert(1)", false, true},
        {"other scheme", "ftp://example.org/x", false, true},
        {"no host", "https://", false, true},
        {"empty address", "", false, false},
        {"no link file", nullptr, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir installation;
        ASSERT_TRUE(installation.isValid());
        QFile::remove(UserFolder() + QStringLiteral("oem.ini"));
        if (c.address) {
            ASSERT_TRUE(QDir().mkpath(installation.path() + QStringLiteral("/settings")));
            QSettings(installation.path() + QStringLiteral("/settings/link_acutix.ini"), QSettings::IniFormat)
                .setValue(QStringLiteral("openbrowserpage"), QString::fromLatin1(c.address));
        }
        int iOpened = 0;
        EXPECT_EQ(OpenBrowserPage(installation.path(), [&iOpened](const QUrl &) { ++iOpened; }), c.bOpened);
        EXPECT_EQ(iOpened, c.bOpened ? 1 : 0);
        EXPECT_EQ(QFileInfo::exists(UserFolder() + QStringLiteral("oem.ini")), c.bCounted);
    }
}

TEST_F(StartupTest, StartupLogLosesItsLinesWhenTheFileCannotBeMade)
{
    struct Case
    {
        const char *name;
        bool bBlockLogFile;
        bool bLogged;
    };
    const Case cases[] = {
        {"log file made", false, true},
        // A folder in the log file's place: the file cannot be opened, not
        // even by root.
        {"log file blocked", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString strLog = UserFolder() + QStringLiteral("startup.log");
        QFile::remove(strLog);
        QDir(strLog).removeRecursively();
        if (c.bBlockLogFile) {
            ASSERT_TRUE(QDir().mkpath(strLog));
        }

        std::ostringstream console;
        std::streambuf *pSaved = std::cout.rdbuf(console.rdbuf());
        StartLogging();
        std::cout << "inside the log" << std::endl;
        StopLogging();
        std::cout << "after the log" << std::endl;
        std::cout.rdbuf(pSaved);

        // The console works again either way; the logged line never reaches it.
        EXPECT_EQ(console.str(), std::string("after the log\n"));
        EXPECT_EQ(ReadLines(strLog).contains(QStringLiteral("inside the log")), c.bLogged);
    }
}

// The files the start rewrites are read before they are written; one that
// holds encoded values must neither crash the start nor keep them, while its
// other keys stay. A second start reads the rewritten file back.
TEST_F(StartupTest, OwnFilesWithEncodedValuesAreRewrittenWithoutThem)
{
    QTemporaryDir installation;
    ASSERT_TRUE(installation.isValid());
    WriteFileOrFail(installation.path() + QStringLiteral("/settings/link_acutix.ini"),
               "[General]\nopenbrowserpage=https://example.org/welcome\n");
    int iOpened = 0;

    struct Case
    {
        const char *name;
        QString strPath;
        const char *key;
        std::function<void()> write;
        // The key's value after the first and the second write.
        QString strFirst;
        QString strSecond;
    };
    const Case cases[] = {
        {"family entry", StartupInfo::FamilyEntryPath(), "Path", [this] { WriteVersionIni(ExecutableFolder()); },
         ExecutableFolder(), ExecutableFolder()},
        {"plugin.ini", UserFolder() + QStringLiteral("plugin.ini"), "ApplicationPath",
         [this] { WritePluginIni(ExecutableFolder()); }, ExecutableFolder(), ExecutableFolder()},
        // The counter falls back to no start at all, so the page opens.
        {"oem.ini", UserFolder() + QStringLiteral("oem.ini"), "loaded",
         [&] { OpenBrowserPage(installation.path(), [&iOpened](const QUrl &) { ++iOpened; }); },
         QStringLiteral("1"), QStringLiteral("2")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(WriteFileOrFail(c.strPath, FileWithHostileKey(c.key)));
        for (const QString &strExpected : {c.strFirst, c.strSecond}) {
            c.write();
            EXPECT_FALSE(ReadBytes(c.strPath).contains("@Variant"));
            const QSettings settings(c.strPath, QSettings::IniFormat);
            EXPECT_EQ(settings.value(QLatin1String(c.key)).toString(), strExpected);
            EXPECT_EQ(settings.value(QStringLiteral("Kept")).toString(), QStringLiteral("kept text"));
            EXPECT_EQ(settings.value(QStringLiteral("Other/number")).toInt(), 7);
            EXPECT_FALSE(settings.contains(QStringLiteral("Other/nested")));
        }
    }
    EXPECT_EQ(iOpened, 2);

    // What the writers set besides the key of the table.
    const QSettings family(StartupInfo::FamilyEntryPath(), QSettings::IniFormat);
    EXPECT_EQ(family.value(QStringLiteral("Version_Build")).toInt(), 2653);
    EXPECT_EQ(QSettings(UserFolder() + QStringLiteral("plugin.ini"), QSettings::IniFormat)
                  .value(QStringLiteral("MaxImages"))
                  .toInt(),
              1);
}

TEST_F(StartupTest, AnEncodedValueInTheLinkFileIsNoPage)
{
    struct Case
    {
        const char *name;
        QByteArray content;
        bool bOpened;
    };
    const Case cases[] = {
        {"encoded page", "[General]\nopenbrowserpage=" + HostileValue() + "\ncaptiontext=Willkommen\n", false},
        {"encoded neighbour",
         "[General]\nopenbrowserpage=https://example.org/welcome\ncaptiontext=" + HostileValue() + "\n", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir installation;
        ASSERT_TRUE(installation.isValid());
        QFile::remove(UserFolder() + QStringLiteral("oem.ini"));
        const QString strLinkFile = installation.path() + QStringLiteral("/settings/link_acutix.ini");
        ASSERT_NO_FATAL_FAILURE(WriteFileOrFail(strLinkFile, c.content));
        QList<QUrl> opened;
        EXPECT_EQ(OpenBrowserPage(installation.path(), [&opened](const QUrl &url) { opened << url; }), c.bOpened);
        EXPECT_EQ(opened, c.bOpened ? QList<QUrl>{QUrl(QStringLiteral("https://example.org/welcome"))} : QList<QUrl>{});
        // Without a page the counter is not even made.
        EXPECT_EQ(QFileInfo::exists(UserFolder() + QStringLiteral("oem.ini")), c.bOpened);
    }
}

// The built program in its initialise-and-exit mode over files that hold
// encoded values: it ends normally and writes its keys beside the others.
TEST_F(StartupTest, InitializeAndExitRewritesFilesWithEncodedValues)
{
    const QString strProgram = QStringLiteral(ACUTIX_TEST_EXECUTABLE);
    const QString strUser = UserFolder();
    const QString strFamily = m_Home.path() + QStringLiteral("/Veltro Series/Acutix Pro.ini");
    ASSERT_NO_FATAL_FAILURE(WriteFileOrFail(strUser + QStringLiteral("plugin.ini"), FileWithHostileKey("ApplicationPath")));
    ASSERT_NO_FATAL_FAILURE(WriteFileOrFail(strUser + QStringLiteral("language.ini"), FileWithHostileKey("locale")));
    ASSERT_NO_FATAL_FAILURE(WriteFileOrFail(strFamily, FileWithHostileKey("Path")));

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_Home.path());
    process.setProcessEnvironment(environment);
    process.start(strProgram, {QStringLiteral("-InitializeAndExit"), QStringLiteral("-Lang_FR")});
    ASSERT_TRUE(process.waitForFinished(-1));
    // A crashed program leaves the files as they were: not to be read here.
    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    const QString strProgramFolder = QFileInfo(strProgram).absolutePath();
    const std::tuple<QString, const char *, QString> files[] = {
        {strUser + QStringLiteral("plugin.ini"), "ApplicationPath", strProgramFolder},
        {strUser + QStringLiteral("language.ini"), "locale", QStringLiteral("fr_FR")},
        {strFamily, "Path", strProgramFolder},
    };
    for (const auto &[strPath, key, strExpected] : files) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(ReadBytes(strPath).contains("@Variant"));
        const QSettings settings(strPath, QSettings::IniFormat);
        EXPECT_EQ(settings.value(QLatin1String(key)).toString(), strExpected);
        EXPECT_EQ(settings.value(QStringLiteral("Kept")).toString(), QStringLiteral("kept text"));
        EXPECT_EQ(settings.value(QStringLiteral("Other/number")).toInt(), 7);
    }
}

// Named pipes in the places of the files the start rewrites are not opened
// (opening one blocks until something writes to it); they are replaced by the
// written files.
TEST_F(StartupTest, InitializeAndExitReplacesNamedPipes)
{
    const QString strUser = UserFolder();
    const QStringList pipes = {strUser + QStringLiteral("plugin.ini"), strUser + QStringLiteral("language.ini"),
                               m_Home.path() + QStringLiteral("/Veltro Series/Acutix Pro.ini")};
    for (const QString &strPipe : pipes) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(strPipe).absolutePath()));
        ASSERT_EQ(::mkfifo(QFile::encodeName(strPipe).constData(), 0600), 0);
    }

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_Home.path());
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ACUTIX_TEST_EXECUTABLE),
                  {QStringLiteral("-InitializeAndExit"), QStringLiteral("-Lang_EN")});
    // A program blocked on a pipe is ended rather than waited for forever.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        FAIL() << "the program did not end";
    }
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    for (const QString &strPipe : pipes)
        EXPECT_TRUE(QFileInfo(strPipe).isFile()) << strPipe.toStdString();
    EXPECT_EQ(QSettings(strUser + QStringLiteral("language.ini"), QSettings::IniFormat)
                  .value(QStringLiteral("locale"))
                  .toString(),
              QStringLiteral("en_GB"));
}

// A whole start over per-user files that hold encoded values: the start
// reads them, takes their ordinary keys and ends normally.
TEST_F(StartupTest, StartsOverSettingsFilesWithEncodedValues)
{
    const QByteArray hostile = HostileValue();
    ASSERT_NO_FATAL_FAILURE(WriteFileOrFail(UserFolder() + QStringLiteral("plugin.ini"), FileWithHostileKey("MaxImages")));
    ASSERT_NO_FATAL_FAILURE(WriteFileOrFail(StartupInfo::FamilyEntryPath(), FileWithHostileKey("Version_Build")));
    ASSERT_NO_FATAL_FAILURE(WriteFileOrFail(UserFolder() + QStringLiteral("language.ini"),
                                       "[General]\nlocale=de_DE\nstyle=" + hostile + "\n"));
    ASSERT_NO_FATAL_FAILURE(WriteFileOrFail(UserFolder() + QStringLiteral("stylecode.ini"),
                                       "[General]\nstylecode=" + hostile +
                                           "\nstylecolor=1193046\nstyleborder=true\nstylefontsize=2\n"));
    // The association's store, written on every ordinary start.
    const QString strRegistry = UserFolder() + QStringLiteral("registry.ini");
    ASSERT_NO_FATAL_FAILURE(WriteFileOrFail(strRegistry, testsupport::ProjectWithNestedVariantSize()));

    GUI::SStyleState style;
    const int iExitCode = Run({}, [&style](OrvMainWindow &window) {
        style = {window.m_iStyleCode, window.m_iStyleColor, window.m_bStyleBorder, window.m_iStyleFontSize};
        return 5;
    });

    EXPECT_EQ(iExitCode, 5);
    EXPECT_EQ(m_Steps.last(), QStringLiteral("release application object"));
    const QStringList log = ReadLines(UserFolder() + QStringLiteral("startup.log"));
    EXPECT_TRUE(log.contains(QStringLiteral("Selected Locale: de_DE")));
    // The encoded style code reads as a missing key; the others as written.
    EXPECT_EQ(style.code, 0);
    EXPECT_EQ(style.colour, 0x123456);
    EXPECT_TRUE(style.rounded);
    EXPECT_EQ(style.fontSize, 2);
    EXPECT_EQ(QSettings(UserFolder() + QStringLiteral("plugin.ini"), QSettings::IniFormat)
                  .value(QStringLiteral("MaxImages"))
                  .toInt(),
              1);
    EXPECT_EQ(QSettings(StartupInfo::FamilyEntryPath(), QSettings::IniFormat)
                  .value(QStringLiteral("Version_Build"))
                  .toInt(),
              2653);
    EXPECT_FALSE(ReadBytes(strRegistry).contains("@Variant"));
    EXPECT_EQ(QSettings(strRegistry, QSettings::IniFormat)
                  .value(QStringLiteral("HKEY_CURRENT_USER/Software/Classes/.acutixProject/Default"))
                  .toString(),
              QStringLiteral("Acutix.Project"));
}

} // namespace
