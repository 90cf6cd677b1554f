#include "platform/windows/registrystore.h"

#include "helper/helper_utils.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>

#include <cerrno>
#include <cstring>

namespace
{
const QString kUserRoot = QStringLiteral("HKEY_CURRENT_USER/Software/Classes");
const QString kMachineRoot = QStringLiteral("HKEY_LOCAL_MACHINE/Software/Classes");

std::optional<QString> ReadValue(const QString& strFile, const QString& strSettingsKey)
{
    if (strFile.isEmpty() || !QFileInfo::exists(strFile))
        return std::nullopt;
    const QSettings settings(strFile, QSettings::IniFormat);
    const QVariant value = settings.value(strSettingsKey);
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}
} // namespace

IniRegistryStore::IniRegistryStore(QString strUserFile, QString strMachineFile)
    : m_strUserFile(std::move(strUserFile)), m_strMachineFile(std::move(strMachineFile))
{
}

IniRegistryStore IniRegistryStore::ForCurrentUser()
{
    return IniRegistryStore(Helper::UserFolder() + QStringLiteral("registry.ini"),
                            QStringLiteral("/etc/acutix/registry.ini"));
}

QString IniRegistryStore::SettingsKey(const QString& strRoot, const QString& strKey, const QString& strName)
{
    QString strPath = strKey;
    strPath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return strRoot + QLatin1Char('/') + strPath + QLatin1Char('/')
           + (strName.isEmpty() ? QStringLiteral("Default") : strName);
}

bool IniRegistryStore::CreateKey(const QString& strKey, QString& strError)
{
    Q_UNUSED(strKey);
    // A key is made with its first value; what can fail now is the file's
    // folder.
    const QString strFolder = QFileInfo(m_strUserFile).path();
    errno = 0;
    if (QDir().mkpath(strFolder) && QFileInfo(strFolder).isWritable())
        return true;
    strError = QString::fromLocal8Bit(std::strerror(errno != 0 ? errno : EACCES));
    return false;
}

bool IniRegistryStore::SetValue(const QString& strKey, const QString& strName, const QString& strData)
{
    QSettings settings(m_strUserFile, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError || !settings.isWritable())
        return false;
    settings.setValue(SettingsKey(kUserRoot, strKey, strName), strData);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

std::optional<QString> IniRegistryStore::ClassesDefaultValue(const QString& strKey) const
{
    std::optional<QString> value = ReadValue(m_strUserFile, SettingsKey(kUserRoot, strKey, QString()));
    if (!value)
        value = ReadValue(m_strMachineFile, SettingsKey(kMachineRoot, strKey, QString()));
    if (value && value->size() > kQueryChars)
        return std::nullopt;
    return value;
}
