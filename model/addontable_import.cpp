// Importing a package: every source is checked before anything is written,
// the copies go to a staging folder inside "Addons/" and are moved into their
// places only when all of them succeeded; the list file comes last.

#include "model/addontable.h"
#include "model/fileentries.h"

#include "engine/core/inifile.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <vector>

namespace {

// Turns a chosen add-on package into files below "Addons/" and into a result that words its own
// message. Import gathers package, operator definition, presets and textures as SCopy records; a
// record's index then names its staged file, its backup and its list entry, so the order of the
// vector must not change once it is filled. The helpers hand a problem back as an SFailure, which
// Import copies into the result. Undoing runs backwards: placed files first, then the staging
// folder, then the folders made for this import.
std::function<bool(const QString &)> &CopyFault()
{
    // One hook for the whole process: once set through SetCopyFault it applies to later imports
    // too, until it is replaced. While it is unset, copying goes ahead normally.
    static std::function<bool(const QString &)> fault;
    return fault;
}

// Looks the text up in the window's translation context; without a translation the German source
// text itself is shown.
QString WindowText(const char *text) { return QCoreApplication::translate("OrvMainWindow", text); }

QString ProductText()
{
    return QStringLiteral("%1 %2").arg(QCoreApplication::translate("Program", "VERSION_NAME ACUTIX"),
                                       QCoreApplication::translate("Program", "ACUTIX VERSION_PRO"));
}

// One name without any folder part.
bool IsPlainName(const QString &name)
{
    // Package name, folder keys and the definition's file name are joined to folder paths, so a
    // separator or ".." would lead out of the intended folder.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

// One file to import. Its staged field is filled only when the copy is made, and placing it and
// counting it both depend on that field.
struct SCopy
{
    QString source;
    QString target; // relative to "Addons/"
    QString staged; // empty: the source is its own target
};

struct SFailure
{
    QString file;
    QString reason;
};

// A sub-folder of the package named by key: a real folder directly inside the
// package's folder. Empty when the key is empty (no files of that kind); a
// failure when the key names anything else.
bool PackageFolder(const QString &packageFolder, const QString &key, const char *keyName, QString *folder,
                   SFailure *failure)
{
    // Cleared first, so an empty folder after a true return means there is nothing to read there.
    folder->clear();
    if (key.isEmpty())
        return true;
    if (!IsPlainName(key)) {
        *failure = {key, WindowText("Der Ordnername unter \"%1\" ist kein einfacher Name.").arg(QLatin1String(keyName))};
        return false;
    }
    const QString path = packageFolder + key;
    const QFileInfo info(path);
    // Tested before exists(), which follows links: a dangling link would otherwise pass as a
    // missing folder.
    if (info.isSymLink()) {
        *failure = {path, WindowText("Verknüpfungen werden nicht importiert.")};
        return false;
    }
    // Import accepts this for presets and textures but refuses a package whose xml folder is
    // missing.
    if (!info.exists())
        return true; // a missing folder brings no files
    // Both sides are compared in canonical form. For a package in "/a/p/" the base is "/a/p", and
    // the parent of "/a/p/xml" must be exactly that.
    const QString base = QFileInfo(packageFolder).canonicalFilePath();
    if (!info.isDir() || base.isEmpty() || QFileInfo(info.canonicalFilePath()).path() != base) {
        *failure = {path, WindowText("Der Ordner liegt nicht im Ordner des Addons.")};
        return false;
    }
    *folder = path + QLatin1Char('/');
    return true;
}

// A file that may be copied: a regular file, no link, within its size.
bool CheckSource(const QString &path, qint64 maxBytes, SFailure *failure)
{
    const QFileInfo info(path);
    // Must come first, because isFile() looks through a link and would accept one that points to a
    // regular file.
    if (info.isSymLink()) {
        *failure = {path, WindowText("Verknüpfungen werden nicht importiert.")};
        return false;
    }
    if (!info.isFile()) {
        *failure = {path, WindowText("Die Datei fehlt oder ist keine gewöhnliche Datei.")};
        return false;
    }
    // A file of exactly maxBytes is still accepted.
    if (info.size() > maxBytes) {
        *failure = {path, WindowText("Die Datei ist zu groß.")};
        return false;
    }
    return true;
}

// Every entry of folder matching pattern, links included, so that a link is
// refused rather than silently passed over.
QStringList FolderEntries(const QString &folder, const QString &pattern)
{
    if (folder.isEmpty())
        return {};
    // Hidden and System bring in entries a plain listing leaves out, such as dangling links on
    // Unix; CheckSource then refuses them by name.
    QStringList names = QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System);
    // A link to a folder is no file but must not pass unnoticed either.
    for (const QString &name : QDir(folder).entryList({pattern}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        if (QFileInfo(folder + name).isSymLink())
            names << name;
    // Links to folders were appended at the end, so the names are sorted again; the order decides
    // the numbering in the list file.
    std::sort(names.begin(), names.end());
    return names;
}

bool MakeFolder(const QString &path, QStringList *created)
{
    // A folder that already exists is not recorded, so a failed import never removes it.
    if (QFileInfo(path).isDir())
        return true;
    // mkdir makes one level only, so the parent has to be made first.
    if (!QDir().mkdir(path))
        return false;
    created->prepend(path); // removed innermost first
    return true;
}

void RemoveFolders(const QStringList &created)
{
    // rmdir removes only empty folders. With "xml" made after "Addons", the list runs "xml",
    // "Addons", and each is empty when its turn comes.
    for (const QString &folder : created)
        QDir().rmdir(folder);
}

} // namespace

void CAddonTable::SetCopyFault(std::function<bool(const QString &source)> fault) { CopyFault() = std::move(fault); }

QString SAddonImportResult::Title() const
{
    // Every outcome but success shares the warning title, even eNothing, whose text is empty.
    return outcome == eImported ? WindowText("Addon importiert") : WindowText("Warnung");
}

QString SAddonImportResult::Text() const
{
    switch (outcome) {
    case eNothing:
        return QString();
    case eIncompatible:
        return WindowText("Dieses Addon ist nicht kompatibel zu") + QLatin1Char(' ') + ProductText();
    // Uses the numbers Import copied from the package: 2, 3 and 4 give " V2.3.4".
    case eTooNew:
        return WindowText("Dieses Addon benötigt mindestens die Programmversion") + QStringLiteral(" V") +
               QString::asprintf("%d.%d.%d", majorVersion, minorVersion, buildVersion) + QStringLiteral("\r\n\r\n") +
               WindowText("Ihre Programmversion ist") + QLatin1Char(' ') + QLatin1String(AddonIdentity::kProgramVersionText);
    case eFailed:
        return WindowText("Das Addon wurde nicht importiert; es wurde nichts verändert.") + QStringLiteral("\r\n\r\n") +
               file + QStringLiteral("\r\n") + reason;
    case eImported:
        return WindowText("Das Addon wurde erfolgtreich importiert.") + QStringLiteral("\r\n\r\n\r\n") +
               WindowText("NEUSTART erforderlich:") + QStringLiteral("\r\n\r\n") +
               WindowText("Um das Addon nutzen zu können, schließen Sie bitte das Programm und starten es erneut.");
    }
    return QString();
}

SAddonImportResult CAddonTable::Import(QString packagePath)
{
    SAddonImportResult result;
    if (packagePath.isEmpty())
        return result;
    // Done before the split, so that a path with either separator is cut at its last folder.
    packagePath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype slash = packagePath.lastIndexOf(QLatin1Char('/'));
    // Keeps the trailing slash: "a/b.x" gives "a/" and "b.x". Without any slash the index is -1,
    // the folder is empty and the whole text is the name.
    const QString sourceFolder = packagePath.left(slash + 1);
    const QString packageName = packagePath.mid(slash + 1);
    result.packageName = packageName;
    const auto fail = [&result](const SFailure &failure) {
        result.outcome = SAddonImportResult::eFailed;
        result.file = failure.file;
        result.reason = failure.reason;
        return result;
    };

    // Only a package file; a typed "x.ini" would have its list file written
    // over the copied package.
    if (!packageName.endsWith(QLatin1String(AddonIdentity::kPackageSuffix), Qt::CaseInsensitive) ||
        !IsPlainName(packageName)) {
        result.outcome = SAddonImportResult::eIncompatible;
        return result;
    }
    SFailure failure;
    if (!CheckSource(packagePath, AddonLimits::kMaxDocumentBytes, &failure))
        return fail(failure);

    sAddon addon;
    // Nothing is returned here, so the package is judged by the fields it filled.
    LoadToStructure(packagePath, &addon);
    if (addon.iFamily != AddonIdentity::kFamily || addon.iHash != AddonIdentity::kAddonMarker ||
        !IsPlainName(addon.sPPXml) || !addon.sPPXml.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)) {
        result.outcome = SAddonImportResult::eIncompatible;
        return result;
    }
    // Compared only after family and marker match, since the version means nothing in a foreign
    // file. An equal version is accepted.
    if (AddonIdentity::RequiredVersion(addon) > AddonIdentity::kProgramVersion) {
        result.outcome = SAddonImportResult::eTooNew;
        result.majorVersion = addon.iMajorVersion;
        result.minorVersion = addon.iMinorVersion;
        result.buildVersion = addon.iBuildVersion;
        return result;
    }

    // Every source, checked before anything is written.
    QString xmlFolder, presetFolder, textureFolder;
    if (!PackageFolder(sourceFolder, addon.sXml, "Addon/xml", &xmlFolder, &failure) ||
        !PackageFolder(sourceFolder, addon.sSettings, "Addon/settings", &presetFolder, &failure) ||
        !PackageFolder(sourceFolder, addon.sTextures, "Addon/textures", &textureFolder, &failure))
        return fail(failure);
    std::vector<SCopy> copies;
    copies.push_back({packagePath, packageName, QString()});
    if (xmlFolder.isEmpty())
        return fail({sourceFolder + addon.sXml, WindowText("Der Ordner der Operatordefinition fehlt.")});
    const QString xmlSource = xmlFolder + addon.sPPXml;
    if (!CheckSource(xmlSource, AddonLimits::kMaxDocumentBytes, &failure))
        return fail(failure);
    copies.push_back({xmlSource, QStringLiteral("xml/") + addon.sPPXml, QString()});
    // 2 at this point: package and definition hold indexes 0 and 1. With three presets,
    // firstTexture becomes 5.
    const size_t firstPreset = copies.size();
    const QStringList presets = FolderEntries(presetFolder, QStringLiteral("*.ini"));
    const QStringList textures = FolderEntries(textureFolder, QStringLiteral("*.dat"));
    // Counts presets and textures together, without the package and the definition.
    if (presets.size() + textures.size() > AddonLimits::kMaxFiles)
        return fail({sourceFolder, WindowText("Das Addon enthält zu viele Dateien.")});
    for (const QString &name : presets) {
        if (!CheckSource(presetFolder + name, AddonLimits::kMaxDocumentBytes, &failure))
            return fail(failure);
        copies.push_back({presetFolder + name, QStringLiteral("settings/") + name, QString()});
    }
    const size_t firstTexture = copies.size();
    for (const QString &name : textures) {
        if (!CheckSource(textureFolder + name, AddonLimits::kMaxTextureBytes, &failure))
            return fail(failure);
        copies.push_back({textureFolder + name, QStringLiteral("textures/") + name, QString()});
    }

    // The folders; those made here go again when the import fails.
    const QString addons = AddonsFolder();
    QStringList created;
    // The && keeps the order: "xml" is tried only once "Addons/" exists.
    bool folders = MakeFolder(addons, &created) && MakeFolder(addons + QStringLiteral("xml"), &created);
    // Depends on the key, not on files found, so the folder is made even when the package brings
    // no presets.
    if (folders && !addon.sSettings.isEmpty())
        folders = MakeFolder(addons + QStringLiteral("settings"), &created);
    if (folders && !addon.sTextures.isEmpty())
        folders = MakeFolder(addons + QStringLiteral("textures"), &created);
    if (!folders || !LiesInsideAddons(addons + QStringLiteral("xml/x"))) {
        RemoveFolders(created);
        return fail({addons, WindowText("Der Ordner der Addons kann nicht angelegt werden.")});
    }

    // The copies, into the staging folder.
    QTemporaryDir staging(addons + QStringLiteral(".import-XXXXXX"));
    if (!staging.isValid()) {
        RemoveFolders(created);
        return fail({addons, WindowText("Der Ordner der Addons kann nicht beschrieben werden.")});
    }
    // The staging folder lies inside "Addons/" and must go first, or rmdir would find that folder
    // not empty. It also holds the backups, so once files have been placed, rollBack has to run
    // before this.
    const auto abandon = [&](const SFailure &f) {
        staging.remove();
        RemoveFolders(created);
        return fail(f);
    };
    for (size_t i = 0; i < copies.size(); ++i) {
        SCopy &copy = copies[i];
        const QString target = addons + copy.target;
        if (!LiesInsideAddons(target))
            return abandon({target, WindowText("Der Ordner der Addons enthält eine Verknüpfung.")});
        const QString canonicalSource = QFileInfo(copy.source).canonicalFilePath();
        // A path that does not exist has an empty canonical form. Without the first test, a source
        // that vanished would equal a missing target and count as already in place.
        if (!canonicalSource.isEmpty() && canonicalSource == QFileInfo(target).canonicalFilePath())
            continue; // already in its place: the package was chosen inside "Addons/"
        // Named by index, so equal file names from different sub-folders cannot collide in the
        // flat staging folder.
        copy.staged = staging.filePath(QString::number(i));
        // Taken just before copying and compared afterwards, so a copy cut short is noticed.
        const qint64 size = QFileInfo(copy.source).size();
        if ((CopyFault() && CopyFault()(copy.source)) || !QFile::copy(copy.source, copy.staged) ||
            QFileInfo(copy.staged).size() != size)
            return abandon({copy.source, WindowText("Die Datei konnte nicht kopiert werden.")});
    }

    // Into their places: an older file is moved aside first and comes back
    // when a later step fails.
    struct SPlaced
    {
        QString target;
        QString backup;
    };
    // Holds only files moved into place by this import; files that were already there are never in
    // it, so rollBack cannot delete them.
    std::vector<SPlaced> placed;
    const auto rollBack = [&]() {
        for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
            // The new file has to go first, because QFile::rename does not overwrite an existing
            // one.
            QFile::remove(it->target);
            if (!it->backup.isEmpty())
                QFile::rename(it->backup, it->target);
        }
    };
    for (size_t i = 0; i < copies.size(); ++i) {
        const SCopy &copy = copies[i];
        if (copy.staged.isEmpty())
            continue;
        const QString target = addons + copy.target;
        SPlaced place{target, QString()};
        if (FileEntries::Exists(target)) {
            // The prefix keeps backups apart from staged copies: "old-3" beside "3".
            place.backup = staging.filePath(QStringLiteral("old-") + QString::number(i));
            if (!QFile::rename(target, place.backup)) {
                // The target was not moved and is not in placed, so only the earlier files are
                // undone.
                rollBack();
                return abandon({target, WindowText("Die vorhandene Datei kann nicht ersetzt werden.")});
            }
        }
        if (!QFile::rename(copy.staged, target)) {
            // This file is not in placed yet, so rollBack does not know its backup; it is put back
            // here.
            if (!place.backup.isEmpty())
                QFile::rename(place.backup, target);
            rollBack();
            return abandon({target, WindowText("Die Datei kann nicht abgelegt werden.")});
        }
        placed.push_back(place);
    }

    // The list file, last.
    CIniFile list;
    // Counts files that were already in place as well, so the list describes the whole add-on.
    list.SetValue(QStringLiteral("Amount"), static_cast<int>(copies.size()));
    for (size_t i = 0; i < copies.size(); ++i) {
        const QString number = QString::number(i);
        const QFileInfo target(addons + copies[i].target);
        list.SetValue(QStringLiteral("name") + number, copies[i].target);
        list.SetValue(QStringLiteral("size") + number, static_cast<qint32>(target.isFile() ? target.size() : 0));
        // True for the package and the definition only; presets and textures are listed with
        // false.
        list.SetValue(QStringLiteral("remove") + number, i < 2);
        // False for presets only. With three presets and two textures, indexes 2 to 4 get false
        // and 0, 1, 5 and 6 get true.
        list.SetValue(QStringLiteral("checksize") + number, i < firstPreset || i >= firstTexture);
    }
    const QString listFile = addons + ListFileName(packageName);
    if (!list.Write(listFile)) {
        rollBack();
        return abandon({listFile, WindowText("Die Liste des Addons kann nicht geschrieben werden.")});
    }
    // Deletes the backups of replaced files, so there is no way back after this; it has to follow
    // the list file.
    staging.remove();
    result.outcome = SAddonImportResult::eImported;
    result.entries = static_cast<int>(copies.size());
    // Entries counts the whole add-on, copied only what was staged: a package with one definition,
    // both already in place, gives 2 and 0.
    for (const SCopy &copy : copies)
        result.copied += copy.staged.isEmpty() ? 0 : 1;
    return result;
}
