/*
 * Wraps the POSIX file calls and finds the per-user folders. The file functions pass around a
 * plain descriptor in which -1 means closed, and reads and writes repeat until the full count is
 * done. The folder functions build on each other: the application path comes from an INI file in
 * the home folder, and the temporary base is accepted only after its owner and mode have been
 * checked. Folder results end in a separator, so a name can be appended directly.
 */
#include "plugins/photoshop/common/System.h"

#include "plugins/photoshop/common/Error.h"
#include "plugins/photoshop/common/IniFile.h"
#include "plugins/photoshop/common/Text.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace acutix::photoshop::_sys {
bool OpenFile(int &iFile, const std::string &strPath, bool bCreate, bool bWrite)
{
    Require(!strPath.empty());
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link; links
    // among the parent folders are still followed.
    int iFlags = (bWrite ? O_WRONLY : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC;
    if (bCreate)
        iFlags |= O_CREAT | O_TRUNC;
    do
        iFile = ::open(strPath.c_str(), iFlags, 0600);
    while (iFile < 0 && errno == EINTR);
    if (iFile < 0)
        iFile = -1;
    return iFile >= 0;
}

bool CloseFile(int &iFile)
{
    if (iFile == -1)
        return true;
    // Not repeated on EINTR: Linux releases the descriptor even then, and a second close could hit
    // a number that another thread has just been given. For the same reason iFile becomes -1
    // whatever the result.
    const int iResult = ::close(iFile);
    iFile = -1;
    return iResult == 0;
}

bool ReadFile(int iFile, void *pBuffer, std::uint32_t uCount)
{
    Require(iFile != -1 && pBuffer != nullptr && uCount != 0);
    auto *pcBuffer = static_cast<char *>(pBuffer);
    std::uint32_t uDone = 0;
    while (uDone < uCount) {
        // A read may deliver less than asked, so the loop continues behind what has arrived: 600
        // of 1,000 bytes leave 400 for the next call. A return of 0 means the file ended early and
        // counts as failure.
        const ssize_t iRead = ::read(iFile, pcBuffer + uDone, uCount - uDone);
        if (iRead < 0 && errno == EINTR)
            continue;
        if (iRead <= 0)
            return false;
        uDone += static_cast<std::uint32_t>(iRead);
    }
    return true;
}

bool WriteFile(int iFile, const void *pData, std::uint32_t uCount)
{
    Require(iFile != -1 && pData != nullptr && uCount != 0);
    const auto *pcData = static_cast<const char *>(pData);
    std::uint32_t uDone = 0;
    while (uDone < uCount) {
        const ssize_t iWritten = ::write(iFile, pcData + uDone, uCount - uDone);
        if (iWritten < 0 && errno == EINTR)
            continue;
        if (iWritten <= 0)
            return false;
        uDone += static_cast<std::uint32_t>(iWritten);
    }
    return true;
}

std::uint64_t GetFileLength(int iFile)
{
    Require(iFile != -1);
    struct stat status
    {};
    if (::fstat(iFile, &status) != 0 || status.st_size <= 0)
        return 0;
    return static_cast<std::uint64_t>(status.st_size);
}

bool PathExists(const std::string &strPath)
{
    Require(!strPath.empty());
    // With a trailing separator lstat would follow a link to its target, so the separator goes
    // first. For "/" this leaves an empty string, which is turned back into "/" below.
    const std::string strEntry = _hlp::RemoveSeparator(strPath);
    struct stat status
    {};
    return ::lstat(strEntry.empty() ? "/" : strEntry.c_str(), &status) == 0;
}

bool CreateFolder(const std::string &strPath)
{
    Require(!strPath.empty());
    return ::mkdir(strPath.c_str(), 0700) == 0;
}

bool IsFile(const std::string &strPath)
{
    struct stat status
    {};
    if (::lstat(strPath.c_str(), &status) != 0)
        return false;
    return S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) || S_ISLNK(status.st_mode);
}

void CleanFolder(const std::string &strFolder)
{
    Require(!strFolder.empty());
    // The names are collected in full before the first unlink, so the folder does not change while
    // it is being read.
    for (const std::string &strName : _hlp::GetFolderEntries(strFolder))
        ::unlink(_hlp::CreatePath(strFolder, strName).c_str());
}

namespace {
// A real folder (no link) of this user that no one else may write.
bool IsPrivateFolder(const std::string &strPath, bool bExactlyOwnerOnly)
{
    struct stat status
    {};
    if (::lstat(strPath.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid())
        return false;
    // The strict form accepts 0700 alone; the other also accepts modes such as 0755, where others
    // may read but not write.
    if (bExactlyOwnerOnly)
        return (status.st_mode & 0777) == 0700;
    return (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
} // namespace

bool GetTempFolder(std::string &strPath)
{
    strPath.clear();
    const char *pcRuntime = std::getenv("XDG_RUNTIME_DIR");
    // A relative path is ignored, and the separator is removed so that the check sees a link
    // itself and not the folder behind it.
    if (pcRuntime != nullptr && *pcRuntime == '/' && IsPrivateFolder(_hlp::RemoveSeparator(pcRuntime), true)) {
        strPath = _hlp::AddSeparator(pcRuntime);
        return true;
    }
    const char *pcTemp = std::getenv("TMPDIR");
    const std::string strBase = pcTemp != nullptr && *pcTemp == '/' ? pcTemp : "/tmp";
    const std::string strOwn = _hlp::CreatePath(strBase, "acutix-" + std::to_string(::getuid()));
    ::mkdir(strOwn.c_str(), 0700);
    // The result of mkdir is not needed, because the folder usually exists from an earlier run;
    // this check decides in both cases. With user id 1000 and no TMPDIR the folder is
    // "/tmp/acutix-1000/".
    if (!IsPrivateFolder(strOwn, false))
        return false;
    strPath = _hlp::AddSeparator(strOwn);
    return true;
}

bool GetUserFolder(std::string &strPath)
{
    strPath.clear();
    const char *pcHome = std::getenv("HOME");
    if (pcHome != nullptr && *pcHome == '/') {
        strPath = _hlp::AddSeparator(pcHome);
        return true;
    }
    struct passwd entry
    {};
    struct passwd *pResult = nullptr;
    char buffer[4096];
    // getpwuid_r returns 0 with a null result when the user has no entry, so both are tested. The
    // strings of the entry lie in the local buffer and are copied before it goes out of scope.
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &pResult) != 0 || pResult == nullptr ||
        pResult->pw_dir == nullptr || *pResult->pw_dir != '/')
        return false;
    strPath = _hlp::AddSeparator(pResult->pw_dir);
    return true;
}

bool GetApplicationPath(std::string &strPath)
{
    strPath.clear();
    std::string strHome;
    if (!GetUserFolder(strHome))
        return false;
    CIniFile ini;
    if (!ini.Load(_hlp::CreatePath(_hlp::CreatePath(strHome, "Acutix Pro"), "plugin.ini").c_str()))
        return false;
    const char *pcValue = ini.GetValue("General", "ApplicationPath", nullptr);
    // An empty value has to fail here, since AddSeparator leaves it empty and the program's path
    // would shrink to a bare file name.
    if (pcValue == nullptr || *pcValue == '\0')
        return false;
    // pcValue points into the local reader, so the text is copied out before the reader is
    // destroyed.
    strPath = _hlp::AddSeparator(pcValue);
    return true;
}
} // namespace acutix::photoshop::_sys

namespace acutix::photoshop::_hlp {
std::vector<std::string> GetFolderEntries(const std::string &strFolder)
{
    std::vector<std::string> names;
    if (strFolder.empty())
        return names;
    DIR *pFolder = ::opendir(strFolder.c_str());
    if (pFolder == nullptr)
        return names;
    while (const dirent *pEntry = ::readdir(pFolder)) {
        // Copied at once, because the next readdir may overwrite the entry.
        const std::string strName = pEntry->d_name;
        if (strName != "." && strName != ".." && _sys::IsFile(CreatePath(strFolder, strName)))
            names.push_back(strName);
    }
    ::closedir(pFolder);
    return names;
}
} // namespace acutix::photoshop::_hlp
