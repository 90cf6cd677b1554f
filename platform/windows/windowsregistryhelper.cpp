/*
 * Turns a program identifier, a description and an extension into values below the user's registry
 * classes, written one after another through an IRegistryStore. RegisterFileType builds the
 * entries and passes them to SetUserClassesValue, which makes the key, writes the value and sends
 * a failure to m_reporter. Both constructors fill the same working members, so the writing code is
 * the same for the user's own store and for one handed in.
 */
#include "platform/windows/windowsregistryhelper.h"

#include "platform/windows/registrystore.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtWidgets/QMessageBox>

namespace {
const QString kClassesPrefix = QStringLiteral("Software\\Classes\\");
const QString kWarningTitle = QStringLiteral("Error in setting Registry values");

void ShowWarningBox(const QString &strTitle, const QString &strText)
{
    QMessageBox::warning(nullptr, strTitle, strText, QMessageBox::Ok);
}
} // namespace

// m_pStore points into m_pOwnStore, so m_pOwnStore has to stay declared before it: members are
// initialised in the order of their declaration.
WindowsRegistryHelper::WindowsRegistryHelper()
    : m_pOwnStore(std::make_unique<IniRegistryStore>(IniRegistryStore::ForCurrentUser()))
    , m_pStore(m_pOwnStore.get())
    , m_reporter(ShowWarningBox)
    , m_strExecutablePath(QDir::toNativeSeparators(QCoreApplication::applicationFilePath()))
{
}

// Defined here because the header only forward-declares IRegistryStore, and destroying the
// unique_ptr needs the complete type.
WindowsRegistryHelper::~WindowsRegistryHelper() = default;

// m_pOwnStore stays empty here; the caller keeps ownership of the store, which must outlive this
// object.
WindowsRegistryHelper::WindowsRegistryHelper(IRegistryStore &store, WarningReporter reporter, QString strExecutablePath)
    : m_pStore(&store)
    , m_reporter(std::move(reporter))
    , m_strExecutablePath(std::move(strExecutablePath))
{
}

bool WindowsRegistryHelper::SetUserClassesValue(QString strKey, const QString &strData, const QString &strValueName)
{
    QString strError;
    if (!m_pStore->CreateKey(strKey, strError)) {
        m_reporter(kWarningTitle, strError);
        return false;
    }
    if (m_pStore->SetValue(strKey, strValueName, strData))
        return true;
    // The store takes keys relative to the classes, so the prefix is added only for the message;
    // strKey is a copy and can be changed freely.
    strKey.prepend(kClassesPrefix);
    m_reporter(kWarningTitle,
               QStringLiteral("registration database update failed for key '") + strKey + QStringLiteral("'."));
    return false;
}

void WindowsRegistryHelper::RegisterFileType(const QString &strProgId, const QString &strDescription,
                                             const QString &strExtension, int iIconIndex)
{
    // Separators are swapped one for one, so the index also holds in the native path; without a
    // separator, -1 + 1 = 0 keeps the whole string.
    const QString strExecutableName =
        m_strExecutablePath.mid(QDir::fromNativeSeparators(m_strExecutablePath).lastIndexOf(QLatin1Char('/')) + 1);
    // One pass each, so that a "%1" or "%2" inside the path stays as it is.
    const QString strIcon = QStringLiteral("\"%1\",%2").arg(m_strExecutablePath, QString::number(iIconIndex));
    // The second argument puts a literal "%1" into the command: the path /opt/a gives "/opt/a"
    // "%1", whose placeholder is filled with the file's path on opening.
    const QString strCommand = QStringLiteral("\"%1\" \"%2\"").arg(m_strExecutablePath, QStringLiteral("%1"));

    const struct
    {
        QString strKey;
        QString strData;
    } programEntries[] = {
        {strProgId, strDescription},
        {QStringLiteral("%1\\DefaultIcon").arg(strProgId), strIcon},
        {QStringLiteral("%1\\shell\\Open\\command").arg(strProgId), strCommand},
        {QStringLiteral("Applications\\%1\\DefaultIcon").arg(strExecutableName), strIcon},
        {QStringLiteral("Applications\\%1\\shell\\Open\\command").arg(strExecutableName), strCommand},
    };
    for (const auto &entry : programEntries) {
        if (!SetUserClassesValue(entry.strKey, entry.strData, QString()))
            return;
    }

    // The extension stays with another program that owns it.
    const std::optional<QString> owner = m_pStore->ClassesDefaultValue(strExtension);
    // A missing or empty owner counts as free, and our own identifier lets a later start write the
    // entry again.
    if (owner && !owner->isEmpty() && *owner != strProgId)
        return;
    if (!SetUserClassesValue(strExtension, strProgId, QString()))
        return;
    SetUserClassesValue(QStringLiteral("%1\\ShellNew").arg(strExtension), QString(), QStringLiteral("NullFile"));
}
