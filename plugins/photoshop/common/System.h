#pragma once
// Files, folders and the per-user places of the plug-ins, over POSIX. Every
// descriptor is opened close-on-exec and never through a symbolic link; the
// exchange folders lie in a private per-user base.

#include <cstdint>
#include <string>
#include <vector>

namespace acutix::photoshop::_sys {
// Opens write-only or read-only; bCreate makes the file (mode 0600) or
// empties it, else it must exist. iFile is -1 on failure. EError on an empty
// path.
bool OpenFile(int &iFile, const std::string &strPath, bool bCreate, bool bWrite);
// True at once for -1; else closes, sets -1 and tells whether the close worked.
bool CloseFile(int &iFile);
// Exactly uCount bytes, or false. EError on -1, a null buffer or 0 bytes.
bool ReadFile(int iFile, void *pBuffer, std::uint32_t uCount);
bool WriteFile(int iFile, const void *pData, std::uint32_t uCount);
// The file's length; 0 when the system gives none. EError on -1.
std::uint64_t GetFileLength(int iFile);

// Any entry (a link too, never followed) after one trailing separator is
// dropped. EError on an empty path.
bool PathExists(const std::string &strPath);
// One level, mode 0700; false when it exists or cannot be made.
bool CreateFolder(const std::string &strPath);
// A regular file, pipe, socket or link; not a folder or device.
bool IsFile(const std::string &strPath);
// Deletes the folder's files (links themselves, never what they point to);
// subfolders stay, failures are skipped. EError on an empty folder.
void CleanFolder(const std::string &strFolder);

// The private per-user base of the exchange folders, ending in "/": the
// runtime folder when it is the user's own with mode 0700, else
// "acutix-<uid>" in TMPDIR or /tmp, made 0700 and checked to be a real
// folder of the user that nobody else may write. False when neither holds.
bool GetTempFolder(std::string &strPath);
// The home folder with "/" appended (HOME, else the password database).
bool GetUserFolder(std::string &strPath);
// The folder the program's plugin.ini names ("Acutix Pro/plugin.ini" in the
// home folder, section "General", key "ApplicationPath"), with "/".
bool GetApplicationPath(std::string &strPath);
} // namespace acutix::photoshop::_sys

namespace acutix::photoshop::_hlp {
// The names of the folder's files (IsFile), in the system's order.
std::vector<std::string> GetFolderEntries(const std::string &strFolder);
} // namespace acutix::photoshop::_hlp
