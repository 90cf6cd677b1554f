#pragma once
// The program's small settings files in folders that other programs and the
// user can write to (plugin.ini, language.ini, oem.ini, the family registry
// entry): read through the project's own reader, which decodes no
// "@Variant" value, and replaced only once the new file is complete.

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <initializer_list>
#include <utility>

class CIniFile;

namespace Helper
{
// Only a regular file is opened (a named pipe would block the start). Empty
// when there is no such file or it cannot be read.
CIniFile ReadSettingsFile(const QString& strPath);
// A failure leaves the old file and is written to standard error: nothing
// depends on these files.
void WriteSettingsFile(const CIniFile& ini, const QString& strPath);
// Sets keys in a settings file and keeps the keys it held before.
void UpdateSettingsFile(const QString& strPath, std::initializer_list<std::pair<const char*, QVariant>> values);
} // namespace Helper

// Writes "plugin.ini" of the per-user folder for the host plug-ins: the
// executable's folder and the number of pictures they may hand over.
void WritePluginIni(const QString& strExecutableFolder);
