#pragma once
// The program's start and end: the fixed start order (application object,
// family and plug-in files, the initialise-and-exit mode, start-up log,
// browser page, options and translator, splash, engine in CPU mode, FreeImage
// messages, main window), the event loop and the release in an order in which
// nothing is used after it has been released.
//
// main() only calls RunAcutix. The start is a library function so that tests
// can run it inside their own process through the seams of
// SStartupEnvironment.

#include <QtCore/QString>
// WritePluginIni, which the start calls, lives with the other settings files.
#include "helper/settingsfile.h"

#include <FreeImage.h>

#include <functional>

class OrvMainWindow;
class QUrl;

// The program's identity as the start-up writes it.
namespace StartupInfo
{
// "ACUTIX_%1_%2_FCDF957E" with 1 and 3 filled in.
QString ApplicationId();
// "1.19.2653".
QString VersionText();
// The start-up log's separator line: 61 underscores.
QString SeparatorLine();
// The operating-system description handed to the main window.
QString OperatingSystemDescription();

// Home folder + "/Acutix Pro/": plugin.ini, language.ini, oem.ini, startup.log.
QString UserFolder();
// Home folder + "/Veltro Series/": the family registry entry "Acutix Pro.ini".
QString FamilyFolder();
QString FamilyEntryPath();
} // namespace StartupInfo

struct SStartupEnvironment
{
    // The executable's folder; empty: the running executable's folder.
    QString strExecutableFolder;
    // Holds settings/, images/, textures/ and translations/; empty: the
    // folder above the executable's folder.
    QString strInstallationFolder;
    // Told the name of each start and release step as it begins.
    std::function<void(const QString& strStep)> stepRecorder;
    // Runs the event loop with the main window built and returns the exit
    // code; empty: the application's event loop.
    std::function<int(OrvMainWindow& window)> eventLoop;
    // Hands a web address to the desktop; empty: the desktop's URL service.
    std::function<void(const QUrl& url)> openUrl;
    // Registers the program as the opener of project files; off for a start
    // that is not the installed program (the picture tool).
    bool bRegisterProjectType = true;
};

// The whole program. Constructs the application object unless one exists
// already (a test hosting the start in its own process), and returns the
// event loop's exit code, or 0 in initialise-and-exit mode.
int RunAcutix(int& argc, char** argv, const SStartupEnvironment& environment = {});

// Standard output into "startup.log" of the per-user folder and back. While
// the log is on, what goes through std::cout or C stdio lands in the file;
// when the file cannot be opened the std::cout lines are lost, C stdio stays
// on the console and the start goes on.
void StartLogging();
void StopLogging();

// Writes the family registry entry through which the family's other programs
// find this one: "Path" and the five version numbers. Like every settings
// file the start rewrites, the file's other keys stay, values the settings
// reader leaves out ("@Variant" and the like) are dropped, and the file is
// replaced only once the new one is complete.
void WriteVersionIni(const QString& strExecutableFolder);

// The browser page of the link file "settings/link_acutix.ini": counts the
// starts with a page in "oem.ini" and hands the page to the opener on the
// first two of them. Only http and https addresses are ever opened. Returns
// true when the page was opened.
bool OpenBrowserPage(const QString& strInstallationFolder, const std::function<void(const QUrl&)>& opener);

// FreeImage's message callback: writes the message to the process's standard
// output through C stdio.
void FreeImageErrorHandler(FREE_IMAGE_FORMAT fif, const char* pcMessage);

// Registers the project file type for the current user (the program's
// path, its icon and open command); warnings go to a message box.
void RegisterProjectExtension();
