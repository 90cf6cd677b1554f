#pragma once
// Points the home folder (and with it the per-user folder and every user
// settings file) into a temporary folder for as long as it lives, and puts
// the old values back afterwards.

#include <QtCore/QByteArray>
#include <QtCore/QSettings>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

class CTemporaryHome
{
public:
    CTemporaryHome()
    {
        m_bHadHome = qEnvironmentVariableIsSet("HOME");
        m_OldHome = qgetenv("HOME");
        m_bHadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        m_OldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", m_Folder.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", ConfigFolder().toUtf8());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ConfigFolder());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, ConfigFolder());
    }
    ~CTemporaryHome()
    {
        Restore("HOME", m_bHadHome, m_OldHome);
        Restore("XDG_CONFIG_HOME", m_bHadConfig, m_OldConfig);
    }
    CTemporaryHome(const CTemporaryHome &) = delete;
    CTemporaryHome &operator=(const CTemporaryHome &) = delete;

    bool isValid() const { return m_Folder.isValid(); }
    QString path() const { return m_Folder.path(); }
    // The program's per-user folder, ending in "/".
    QString UserFolder() const { return path() + QStringLiteral("/Acutix Pro/"); }

private:
    QString ConfigFolder() const { return path() + QStringLiteral("/.config"); }
    static void Restore(const char *name, bool had, const QByteArray &value)
    {
        if (had)
            qputenv(name, value);
        else
            qunsetenv(name);
    }

    QTemporaryDir m_Folder;
    bool m_bHadHome = false;
    QByteArray m_OldHome;
    bool m_bHadConfig = false;
    QByteArray m_OldConfig;
};
