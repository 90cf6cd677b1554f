#pragma once
// Registers the program's project-file type for the current user: the type's
// description, icon and open command, the program's entry among the programs
// that open files, and, unless another program owns the extension, the
// extension itself with its "new file" entry. Every start writes the same
// entries with the program's current path.

#include <QtCore/QString>

#include <functional>
#include <memory>

class IRegistryStore;

class WindowsRegistryHelper
{
public:
    // Shows a warning: title and text. The default is a message box without
    // parent and with one OK button.
    using WarningReporter = std::function<void(const QString &strTitle, const QString &strText)>;

    // The current user's store, the message box and the running program.
    WindowsRegistryHelper();
    // A given store, reporter and executable path (tests).
    WindowsRegistryHelper(IRegistryStore &store, WarningReporter reporter, QString strExecutablePath);
    ~WindowsRegistryHelper();
    WindowsRegistryHelper(const WindowsRegistryHelper &) = delete;
    WindowsRegistryHelper &operator=(const WindowsRegistryHelper &) = delete;

    // Writes the entries in order and stops at the first failed write (which
    // has shown its warning).
    void RegisterFileType(const QString &strProgId, const QString &strDescription, const QString &strExtension,
                          int iIconIndex);
    // Writes one value below the user's classes; false after a warning.
    bool SetUserClassesValue(QString strKey, const QString &strData, const QString &strValueName);

private:
    std::unique_ptr<IRegistryStore> m_pOwnStore;
    IRegistryStore *m_pStore;
    WarningReporter m_reporter;
    QString m_strExecutablePath;
};
