// Removal, the clean-up at start and the information text. Deletions happen
// only inside the per-user "Addons/" tree and follow no link, whatever a list
// file names.

#include "model/addons/addontable.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace {

QString WindowText(const char *text) { return QCoreApplication::translate("OrvMainWindow", text); }

// The link test comes first because isFile() looks through a link at its target, so a link whose
// target is gone would otherwise be refused. Folders and missing paths give false, so neither is
// handed to QFile::remove.
bool IsDeletable(const QFileInfo &info) { return info.isSymLink() || info.isFile(); }

} // namespace

QString SAddonRemoveResult::Title() const { return found ? WindowText("Addon entfernt") : WindowText("Warnung"); }

QString SAddonRemoveResult::Text() const
{
    if (!found)
        return WindowText("Zu diesem Addon wurden keine Dateien gefunden; es wurde nichts entfernt.");
    return WindowText("Das Addon wurde erfolgtreich entfernt.") + QStringLiteral("\r\n\r\n\r\n") +
           WindowText("NEUSTART erforderlich:") + QStringLiteral("\r\n\r\n") +
           WindowText("Diese Erweiterung wird mit dem nächsten Start der Hauptanwendung wirksam.");
}

// Both conditions must hold: the table knows at least one add-on, and "Addons/" holds a file with
// the package suffix.
bool CAddonTable::HasRemovable() const
{
    return KnownCount() > 0 &&
           !ListFiles(AddonsFolder(), QStringLiteral("*") + QLatin1String(AddonIdentity::kPackageSuffix), false)
                .isEmpty();
}

// Works from the list file that Import wrote, not from the package itself, so it still runs when
// the package file is already gone. Every return before found is set hands back the untouched
// result, without having deleted anything.
SAddonRemoveResult CAddonTable::Remove(const QString &packageName)
{
    SAddonRemoveResult result;
    // The name becomes part of a path below, so an empty name, a dot entry or one with a slash
    // ends the call before any file is looked at.
    if (packageName.isEmpty() || packageName.contains(QLatin1Char('/')) || packageName == QLatin1String("..") ||
        packageName == QLatin1String("."))
        return result;
    const QString listPath = AddonsFolder() + ListFileName(packageName);
    const QFileInfo listInfo(listPath);
    // isFile() follows links, so the separate isSymLink() test is what refuses a list that is a
    // link to a regular file.
    if (!listInfo.isFile() || listInfo.isSymLink() || !LiesInsideAddons(listPath))
        return result;
    qint64 amount = 0;
    const QList<SListEntry> entries = ReadList(listPath, &amount);
    if (amount <= 0)
        return result;
    // found means that a usable list was there, not that each deletion worked; deleted carries the
    // number of files that really went.
    result.found = true;
    // A file another add-on's list names belongs to that one too.
    const QHash<QString, QString> others = FilesNamedByLists(ListFileName(packageName));
    for (const SListEntry &entry : entries) {
        // Import sets remove only for its first two entries, the package and its xml file. Presets
        // and textures stay until CleanupFiles finds that no list names them. With two presets and
        // one texture the list has five entries; two of them and the list itself go here, so
        // deleted becomes 3.
        if (!entry.remove)
            continue;
        const QString path = ResolveListedPath(entry.name);
        if (path.isEmpty() || others.contains(path) || !LiesInsideAddons(path) || !IsDeletable(QFileInfo(path)))
            continue;
        if (QFile::remove(path))
            ++result.deleted;
    }
    // The list goes last: if the loop is cut short, the list is still there and the same call can
    // be repeated. Once it is gone, its presets and textures lose their protection in
    // CleanupFiles.
    if (QFile::remove(listPath))
        ++result.deleted;
    return result;
}

// Collects what lies in "textures/" and "settings/", strikes out whatever a list names and deletes
// the rest. Files in "xml/" are never candidates; that folder is only removed once empty.
void CAddonTable::CleanupFiles()
{
    // First what a kill left of an import, so that the lists read below are
    // the ones in effect.
    RecoverImports();
    const QString addons = AddonsFolder();
    const QString textures = addons + QStringLiteral("textures/");
    const QString settings = addons + QStringLiteral("settings/");
    const QString xml = addons + QStringLiteral("xml/");
    const QStringList lists = ListFiles(addons, QStringLiteral("*.ini"), false);

    // Only files of real folders inside "Addons/" are candidates: a folder
    // replaced by a link would offer the files it points to.
    QStringList candidates;
    for (const QString &folder : {textures, settings}) {
        if (!LiesInsideAddons(folder + QStringLiteral("x")))
            continue;
        // Candidates are compared with listed paths as plain strings, so the path is cleaned to
        // keep a doubled slash or a dot part from hiding a match.
        for (const QString &name : ListFiles(folder, QStringLiteral("*.*"), false))
            candidates << QDir::cleanPath(folder + name);
    }
    Log(QStringLiteral("Removing unused Addon files..."));
    for (const QString &list : lists) {
        // An entry protects its file whatever its remove flag says, and a file named by several
        // lists stays until the last of them is gone.
        for (const SListEntry &entry : ReadList(addons + list)) {
            const QString path = ResolveListedPath(entry.name);
            if (!path.isEmpty())
                candidates.removeAll(path);
        }
    }
    for (const QString &candidate : candidates) {
        Log(QStringLiteral(" Removing: ") + candidate);
        if (LiesInsideAddons(candidate) && IsDeletable(QFileInfo(candidate)))
            QFile::remove(candidate);
    }
    Log(QStringLiteral("Removing unused Addon directories..."));
    // The sub-folders come before "Addons/" because rmdir removes only an empty folder. For the
    // same reason, a folder holding something the pattern did not report survives the call.
    for (const QString &folder : {textures, settings, xml, addons}) {
        const QFileInfo info(folder);
        if (info.exists() && !ListFiles(folder, QStringLiteral("*.*"), false).isEmpty())
            continue;
        if (!info.isSymLink())
            QDir().rmdir(folder);
        Log(folder);
    }
    Log(QString(61, QLatin1Char('_')));
}

// Builds HTML, so names taken from packages are escaped before they are inserted. Each coloured
// piece opens one font tag, which end closes together with the line breaks.
QString CAddonTable::InformationText(const QStringList &imported, const QStringList &removed) const
{
    if (KnownCount() == 0 && imported.isEmpty() && removed.isEmpty())
        return WindowText("Es konnten keine importierten Addons gefunden werden.");
    const QString product = QStringLiteral("%1 %2").arg(QCoreApplication::translate("Program", "VERSION_NAME ACUTIX"),
                                                        QCoreApplication::translate("Program", "ACUTIX VERSION_PRO"));
    const QString green = QStringLiteral("<font color=\"#5fbf5f\">");
    const QString red = QStringLiteral("<font color=\"#bf5f5f\">");
    const QString end = QStringLiteral("</font>") + QStringLiteral("<br/><br/>");
    QString text;
    for (const sAddon &addon : m_Addons) {
        // An invalid add-on with state 0 has nothing to report. After this test state 0 implies a
        // valid add-on, so green marks exactly the active ones; state 1 asks for another program
        // version, and other states report changed files.
        if (!addon.bValid && addon.iState == 0)
            continue;
        text += (addon.bValid && addon.iState == 0) ? green : red;
        text += WindowText("Addon") + QStringLiteral(" -> ") + addon.sName.toHtmlEscaped() + QStringLiteral(" - ");
        if (addon.iState == 0)
            text += QLatin1Char(' ') + WindowText("aktiv");
        else if (addon.iState == 1)
            text += QLatin1Char(' ') + WindowText("deaktiviert") + QStringLiteral(" - ") + WindowText("erfordert") +
                    QLatin1Char(' ') + product.toHtmlEscaped() + QLatin1Char(' ') +
                    QLatin1String(AddonIdentity::kProgramVersionText);
        else
            text += QLatin1Char(' ') + WindowText("deaktiviert") + QStringLiteral(" - ") +
                    WindowText("veränderte Dateien wurden festgestellt.");
        text += end;
    }
    if (!imported.isEmpty() || !removed.isEmpty()) {
        text += QStringLiteral("<br/>") + QStringLiteral("<font color=\"#bfbf5f\">") + WindowText("NEUSTART erforderlich") +
                end;
        for (const QString &name : imported)
            text += green + name.toHtmlEscaped() + QStringLiteral(" - ") + WindowText("Aktivierung") + end;
        for (const QString &name : removed)
            text += red + name.toHtmlEscaped() + QStringLiteral(" - ") + WindowText("Deaktivierung") + end;
    }
    return text;
}
