#pragma once
// Starting the program from a plug-in: the executable named by plugin.ini's
// folder and the program's file name, with an argument vector (no shell),
// inheriting no descriptor of the host.

#include "plugins/photoshop/host/HostInterface.h"

#include <string>

namespace acutix::photoshop::_sys {
// The program's file name, the same constant the build gives the program.
extern const char *const kExecutableName;

// Starts the program with the path and does not wait; the host is left with
// no child to reap. 0, or -30901 when plugin.ini names no folder, the path
// does not fit or the program cannot be started.
int16 StartApplication(const std::string &strImagePath);

// Starts the program with the argument; with bWait, every 100 ms pumps the
// host's events and checks whether the program has ended (0). When the host
// quits, the program is left running and the result is -30901, or -50 after
// a failed pump. -30901 for a missing window record or a program that
// cannot be started.
int16 StartApplicationAndWait(const PlatformData *pPlatform, const std::string &strArgument, bool bWait);
} // namespace acutix::photoshop::_sys
