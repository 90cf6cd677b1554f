#pragma once
// The store beneath the project-file association: what the Windows build
// keeps in the user's registry classes. Here an INI file in the per-user
// folder holds the user's classes, and an optional read-only file the
// machine-wide ones; a class key's unnamed value is kept under "Default".

#include <QtCore/QString>

#include <optional>

class IRegistryStore
{
public:
    virtual ~IRegistryStore() = default;

    // Opens or makes the key below the user's classes ("Acutix.Project",
    // "Applications/acutix/DefaultIcon"; "\" and "/" both separate). False
    // with the system's text in strError when that is impossible.
    virtual bool CreateKey(const QString &strKey, QString &strError) = 0;
    // Writes a text value (an empty name: the key's unnamed value) and
    // closes the key; false when either failed.
    virtual bool SetValue(const QString &strKey, const QString &strName, const QString &strData) = 0;
    // The unnamed value of a class key as the merged view gives it: the
    // user's entry first, else the machine's. Nothing when neither has one,
    // or when it is longer than the query's room.
    virtual std::optional<QString> ClassesDefaultValue(const QString &strKey) const = 0;
};

class IniRegistryStore : public IRegistryStore
{
public:
    // The query's room: 520 bytes of UTF-16 with its ending zero.
    static constexpr int kQueryChars = 520 / 2 - 1;

    // The user's file and the machine's (may be missing; never written).
    IniRegistryStore(QString strUserFile, QString strMachineFile);
    // "registry.ini" in the per-user folder and the machine's file below /etc.
    static IniRegistryStore ForCurrentUser();

    bool CreateKey(const QString &strKey, QString &strError) override;
    bool SetValue(const QString &strKey, const QString &strName, const QString &strData) override;
    std::optional<QString> ClassesDefaultValue(const QString &strKey) const override;

    // The settings key of a value: group "HKEY_CURRENT_USER/Software/Classes/"
    // (or "HKEY_LOCAL_MACHINE/…") and the key path with "/", then the name.
    static QString SettingsKey(const QString &strRoot, const QString &strKey, const QString &strName);

private:
    QString m_strUserFile;
    QString m_strMachineFile;
};
