/*
 * Changes an INI file by reading the keys it holds, setting the given ones over them and writing
 * the whole set back.
 */
#include "helper/settingsfile.h"

#include "engine/core/inifile.h"
#include "helper/helper_utils.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <iostream>

namespace Helper
{
CIniFile ReadSettingsFile(const QString& strPath)
{
    CIniFile ini;
    if (QFileInfo(strPath).isFile())
        (void)ini.Read(strPath);
    return ini;
}

void WriteSettingsFile(const CIniFile& ini, const QString& strPath)
{
    if (!ini.Write(strPath))
        std::cerr << "Could not write " << QDir::toNativeSeparators(strPath).toStdString() << std::endl;
}

void UpdateSettingsFile(const QString& strPath, std::initializer_list<std::pair<const char*, QVariant>> values)
{
    // With no file yet, this starts from an empty set of keys, so the first update writes just the
    // given ones.
    CIniFile ini = ReadSettingsFile(strPath);
    for (const auto& [key, value] : values)
        ini.SetValue(QLatin1String(key), value);
    WriteSettingsFile(ini, strPath);
}
} // namespace Helper

void WritePluginIni(const QString& strExecutableFolder)
{
    // UserFolder ends with a separator, so the file name is appended directly.
    Helper::UpdateSettingsFile(Helper::UserFolder() + QStringLiteral("plugin.ini"),
                               {{"ApplicationPath", strExecutableFolder}, {"MaxImages", 1}});
}
