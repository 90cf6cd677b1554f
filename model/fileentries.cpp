/*
 * Looks up and renames directory entries themselves through std::filesystem, reporting failures as
 * false instead of throwing.
 */
#include "model/fileentries.h"

#include <QtCore/QFile>

#include <filesystem>
#include <system_error>

namespace FileEntries
{
namespace
{
std::filesystem::path NativePath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}
} // namespace

bool Exists(const QString &path)
{
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(NativePath(path), ec));
}

bool Rename(const QString &from, const QString &to)
{
    // On POSIX systems a rename silently replaces an existing file, so the target is checked
    // first.
    if (Exists(to))
        return false;
    std::error_code ec;
    std::filesystem::rename(NativePath(from), NativePath(to), ec);
    return !ec;
}
} // namespace FileEntries
