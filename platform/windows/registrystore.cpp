#include "platform/windows/registrystore.h"

#include "engine/core/inifile.h"
#include "helper/helper_utils.h"
#include "helper/settingsfile.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <cerrno>
#include <cstring>

namespace {
const QString kUserRoot = QStringLiteral("HKEY_CURRENT_USER/Software/Classes");
const QString kMachineRoot = QStringLiteral("HKEY_LOCAL_MACHINE/Software/Classes");

// Both files are read by the program's own reader: the store is read and
// rewritten on every start, and a value the framework's settings class would
// decode ("@Variant" and the like) could otherwise end every start.
std::optional<QString> ReadValue(const QString &strFile, const QString &strSettingsKey)
{
    if (strFile.isEmpty())
        return std::nullopt;
    const QVariant value = Helper::ReadSettingsFile(strFile).Value(strSettingsKey);
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}
} // namespace

IniRegistryStore::IniRegistryStore(QString strUserFile, QString strMachineFile)
    : m_strUserFile(std::move(strUserFile))
    , m_strMachineFile(std::move(strMachineFile))
{
}

IniRegistryStore IniRegistryStore::ForCurrentUser()
{
    return IniRegistryStore(Helper::UserFolder() + QStringLiteral("registry.ini"),
                            QStringLiteral("/etc/acutix/registry.ini"));
}

QString IniRegistryStore::SettingsKey(const QString &strRoot, const QString &strKey, const QString &strName)
{
    QString strPath = strKey;
    strPath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return strRoot + QLatin1Char('/') + strPath + QLatin1Char('/') +
           (strName.isEmpty() ? QStringLiteral("Default") : strName);
}

bool IniRegistryStore::CreateKey(const QString &strKey, QString &strError)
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

bool IniRegistryStore::SetValue(const QString &strKey, const QString &strName, const QString &strData)
{
    // The file's other entries stay; what the reader cannot take (a file too
    // large to be ours, values it leaves out) is not carried over, so a
    // damaged store is replaced by a sound one. The new file takes the old
    // one's place only once it is complete.
    CIniFile store = Helper::ReadSettingsFile(m_strUserFile);
    const QString strSettingsKey = SettingsKey(kUserRoot, strKey, strName);
    // Every start writes the same entries: one the store holds already, in a
    // file read without fault, is not written again, so that a start over an
    // unchanged registration writes nothing.
    const QVariant held = store.Value(strSettingsKey);
    if (!store.HasFormatError() && held.metaType().id() == QMetaType::QString && held.toString() == strData)
        return true;
    store.SetValue(strSettingsKey, strData);
    return store.Write(m_strUserFile);
}

std::optional<QString> IniRegistryStore::ClassesDefaultValue(const QString &strKey) const
{
    std::optional<QString> value = ReadValue(m_strUserFile, SettingsKey(kUserRoot, strKey, QString()));
    if (!value)
        value = ReadValue(m_strMachineFile, SettingsKey(kMachineRoot, strKey, QString()));
    if (value && value->size() > kQueryChars)
        return std::nullopt;
    return value;
}
