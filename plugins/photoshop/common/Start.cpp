/*
 * Launches the program in one of two ways, both of which first build its path from the folder in
 * plugin.ini. One forks twice and returns once the launch is settled, using a pipe to learn of a
 * failed exec. The other spawns a direct child and can stay in a loop that keeps the host's events
 * running until that child ends.
 */
#include "plugins/photoshop/common/Start.h"

#include "plugins/photoshop/common/System.h"
#include "plugins/photoshop/common/Text.h"

#include <climits>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

extern char **environ;

namespace acutix::photoshop::_sys {
const char *const kExecutableName = ACUTIX_EXECUTABLE_NAME;

namespace {
constexpr long kPumpIntervalNs = 100L * 1000L * 1000L;

// The program's full path; false when plugin.ini names no folder or the
// path does not fit the system's limit.
bool ExecutablePath(std::string &strExecutable)
{
    std::string strFolder;
    if (!GetApplicationPath(strFolder))
        return false;
    strExecutable = _hlp::CreatePath(strFolder, kExecutableName);
    // Strictly less, because PATH_MAX counts the terminating zero.
    return strExecutable.size() < PATH_MAX;
}

bool SpawnProgram(const std::string &strExecutable, const std::string &strArgument, pid_t &pid)
{
    char *arguments[] = {const_cast<char *>(strExecutable.c_str()), const_cast<char *>(strArgument.c_str()), nullptr};
    // posix_spawn returns the error number itself instead of setting errno, so 0 is the only
    // success.
    return ::posix_spawn(&pid, strExecutable.c_str(), nullptr, nullptr, arguments, environ) == 0;
}
} // namespace

int16 StartApplication(const std::string &strImagePath)
{
    std::string strExecutable;
    if (!ExecutablePath(strExecutable) || strImagePath.size() >= PATH_MAX)
        return kResultCannotStart;

    // The program runs as a grandchild that the system adopts; the pipe
    // closes on a successful exec and carries the error of a failed one.
    int pipeEnds[2];
    // The close-on-exec flag is set as the pipe is made, so a program started by another host
    // thread at that moment cannot keep the write end open and hold up the read below.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return kResultCannotStart;
    // Built before the fork: in a process with several threads, the child may only make
    // async-signal-safe calls until it execs, which rules out allocating.
    char *arguments[] = {const_cast<char *>(strExecutable.c_str()), const_cast<char *>(strImagePath.c_str()), nullptr};
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        if (::fork() == 0) {
            ::execv(arguments[0], arguments);
            // Reached only when execv has failed, as a successful call does not return.
            const int iError = errno;
            [[maybe_unused]] const ssize_t iWritten = ::write(pipeEnds[1], &iError, sizeof iError);
            ::_exit(127);
        }
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    if (child < 0) {
        ::close(pipeEnds[0]);
        return kResultCannotStart;
    }
    int iStatus = 0;
    // The first child exits at once, so this wait is short and leaves no zombie behind.
    while (::waitpid(child, &iStatus, 0) < 0 && errno == EINTR) {
    }
    // The read ends with 0 bytes once every write end is closed, which needs the parent's own copy
    // closed first. A failed exec delivers an errno value instead, making iRead positive.
    int iError = 0;
    ssize_t iRead;
    do
        iRead = ::read(pipeEnds[0], &iError, sizeof iError);
    while (iRead < 0 && errno == EINTR);
    ::close(pipeEnds[0]);
    const bool bStarted = WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0 && iRead == 0;
    return bStarted ? kResultOk : kResultCannotStart;
}

int16 StartApplicationAndWait(const PlatformData *pPlatform, const std::string &strArgument, bool bWait)
{
    if (pPlatform == nullptr)
        return kResultCannotStart;
    std::string strExecutable;
    pid_t pid = 0;
    if (!ExecutablePath(strExecutable) || strArgument.size() >= PATH_MAX ||
        !SpawnProgram(strExecutable, strArgument, pid))
        return kResultCannotStart;
    if (!bWait)
        return kResultOk;

    int16 result = kResultCannotStart;
    for (;;) {
        const timespec pause{0, kPumpIntervalNs};
        ::nanosleep(&pause, nullptr);
        const int iPump = pPlatform->pumpEvents ? pPlatform->pumpEvents(pPlatform->hostWindow) : 0;
        if (iPump == 1)
            return result; // the host quits; the program runs on
        // Remembered only for the case that the host quits later; if the program ends first, the
        // result is still kResultOk.
        if (iPump == -1)
            result = kResultParameterError;
        int iStatus = 0;
        const pid_t done = ::waitpid(pid, &iStatus, WNOHANG);
        // An error other than EINTR also ends the loop, for example ECHILD when the system has
        // already reaped the child, since waiting on could never succeed.
        if (done == pid || (done < 0 && errno != EINTR))
            return kResultOk;
    }
}
} // namespace acutix::photoshop::_sys
