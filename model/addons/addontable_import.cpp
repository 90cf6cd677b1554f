// Importing a package: every source and every target is checked before
// anything is written, the copies go to a staging folder inside "Addons/" and
// are moved into their places only when all of them succeeded; the rename of
// the list file, last, is the moment the import takes effect. A journal in
// the staging folder lets the start after a kill undo the moves made before
// that moment, or drop the older files kept after it.

#include "model/addons/addontable.h"
#include "model/fileentries.h"

#include "model/project/projectfile.h"

#include "engine/core/inifile.h"
#include "engine/core/stagedfile.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <algorithm>

#include <vector>

namespace {

std::function<bool(const QString &)> &CopyFault()
{
    static std::function<bool(const QString &)> fault;
    return fault;
}

QString WindowText(const char *text) { return QCoreApplication::translate("OrvMainWindow", text); }

QString ProductText()
{
    return QStringLiteral("%1 %2").arg(QCoreApplication::translate("Program", "VERSION_NAME ACUTIX"),
                                       QCoreApplication::translate("Program", "ACUTIX VERSION_PRO"));
}

// One name without any folder part.
bool IsPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

struct SCopy
{
    QString source;
    QString target; // relative to "Addons/"
    QString staged; // empty: the source is its own target, or shared
    bool shared = false; // an identical file another add-on's list names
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
    folder->clear();
    if (key.isEmpty())
        return true;
    if (!IsPlainName(key)) {
        *failure = {key, WindowText("Der Ordnername unter \"%1\" ist kein einfacher Name.").arg(QLatin1String(keyName))};
        return false;
    }
    const QString path = packageFolder + key;
    const QFileInfo info(path);
    if (info.isSymLink()) {
        *failure = {path, WindowText("Verknüpfungen werden nicht importiert.")};
        return false;
    }
    if (!info.exists())
        return true; // a missing folder brings no files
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
    if (info.isSymLink()) {
        *failure = {path, WindowText("Verknüpfungen werden nicht importiert.")};
        return false;
    }
    if (!info.isFile()) {
        *failure = {path, WindowText("Die Datei fehlt oder ist keine gewöhnliche Datei.")};
        return false;
    }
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
    QStringList names = QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System);
    // A link to a folder is no file but must not pass unnoticed either.
    for (const QString &name : QDir(folder).entryList({pattern}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        if (QFileInfo(folder + name).isSymLink())
            names << name;
    std::sort(names.begin(), names.end());
    return names;
}

bool MakeFolder(const QString &path, QStringList *created)
{
    if (QFileInfo(path).isDir())
        return true;
    if (!QDir().mkdir(path))
        return false;
    created->prepend(path); // removed innermost first
    return true;
}

void RemoveFolders(const QStringList &created)
{
    for (const QString &folder : created)
        QDir().rmdir(folder);
}

// Files of an import's staging folder: the staged list and the journal of
// the moves.
constexpr const char *kStagedList = "list.ini";
constexpr const char *kJournal = "journal.ini";

std::function<bool(int)> &ImportStepHook()
{
    static std::function<bool(int)> hook;
    return hook;
}

// "Name" (file), or the file alone for a package without a name.
QString AddonTitle(const QString &name, const QString &file)
{
    return name.isEmpty() ? file : QStringLiteral("\"%1\" (%2)").arg(name, file);
}

// Two regular files, no links, with the same bytes.
bool SameContent(const QString &a, const QString &b)
{
    const QFileInfo infoA(a), infoB(b);
    if (infoA.isSymLink() || infoB.isSymLink() || !infoA.isFile() || !infoB.isFile() || infoA.size() != infoB.size())
        return false;
    QFile fileA(a), fileB(b);
    if (!fileA.open(QIODevice::ReadOnly) || !fileB.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 kChunk = 1 << 20;
    while (!fileA.atEnd()) {
        const QByteArray chunk = fileA.read(kChunk);
        if (chunk.isEmpty() || chunk != fileB.read(kChunk))
            return false;
    }
    return fileB.atEnd();
}

// Where an import's staging folder says it stopped.
enum class EStopped
{
    eBeforeMoving, // no journal yet: nothing was moved
    eUndone,       // moves made, the list not yet renamed: undone here
    eCompleted,    // the list was renamed into place: the import took effect
};

// Undoes the moves of an import whose list was not renamed into place yet
// (its staged list is still in the staging folder): every file moved in
// goes, every older file comes back. Each step can be repeated, so a kill
// during this leaves the next start the same work.
EStopped UndoImport(const CAddonTable &table, const QString &folder)
{
    const QString journalPath = folder + QLatin1Char('/') + QLatin1String(kJournal);
    if (!FileEntries::Exists(journalPath))
        return EStopped::eBeforeMoving;
    if (!FileEntries::Exists(folder + QLatin1Char('/') + QLatin1String(kStagedList)))
        return EStopped::eCompleted;
    CIniFile journal;
    if (!journal.Read(journalPath))
        return EStopped::eUndone; // no journal we wrote: nothing to undo by it
    const int moves = std::clamp(journal.Value(QStringLiteral("Amount")).toString().toInt(), 0,
                                 AddonLimits::kMaxListEntries);
    for (int i = moves - 1; i >= 0; --i) {
        const QString number = QString::number(i);
        const QString staged = journal.Value(QStringLiteral("staged") + number).toString();
        const QString backup = journal.Value(QStringLiteral("backup") + number).toString();
        const QString target = table.ResolveListedPath(journal.Value(QStringLiteral("target") + number).toString());
        if (!IsPlainName(staged) || (!backup.isEmpty() && !IsPlainName(backup)) || target.isEmpty() ||
            !table.LiesInsideAddons(target))
            continue;
        const QFileInfo placed(target);
        if (!backup.isEmpty()) {
            if (FileEntries::Exists(folder + QLatin1Char('/') + backup))
                StagedFile::Commit(folder + QLatin1Char('/') + backup, target);
        } else if (!FileEntries::Exists(folder + QLatin1Char('/') + staged) && (placed.isFile() || placed.isSymLink())) {
            QFile::remove(target);
        }
    }
    return EStopped::eUndone;
}

// The staging folder goes, the journal first, so that a kill while it is
// being removed never has the next start undo from half a folder.
void RemoveStaging(const CAddonTable &table, const QString &folder)
{
    QFile::remove(folder + QLatin1Char('/') + QLatin1String(kJournal));
    ProjectFile::RemoveDir(folder, {table.AddonsFolder()});
}

} // namespace

void CAddonTable::SetImportStepHook(std::function<bool(int step)> hook) { ImportStepHook() = std::move(hook); }

void CAddonTable::SetCopyFault(std::function<bool(const QString &source)> fault) { CopyFault() = std::move(fault); }

QString SAddonImportResult::Title() const
{
    return outcome == eImported ? WindowText("Addon importiert") : WindowText("Warnung");
}

QString SAddonImportResult::Text() const
{
    switch (outcome) {
    case eNothing:
        return QString();
    case eIncompatible:
        return WindowText("Dieses Addon ist nicht kompatibel zu") + QLatin1Char(' ') + ProductText();
    case eTooNew:
        return WindowText("Dieses Addon benötigt mindestens die Programmversion") + QStringLiteral(" V") +
               QString::asprintf("%d.%d.%d", majorVersion, minorVersion, buildVersion) + QStringLiteral("\r\n\r\n") +
               WindowText("Ihre Programmversion ist") + QLatin1Char(' ') + QLatin1String(AddonIdentity::kProgramVersionText);
    case eFailed:
        return WindowText("Das Addon wurde nicht importiert; es wurde nichts verändert.") + QStringLiteral("\r\n\r\n") +
               file + QStringLiteral("\r\n") + reason;
    case eConflict:
        return WindowText("Das Addon %1 wurde nicht importiert; es wurde nichts verändert.").arg(addon) +
               QStringLiteral("\r\n\r\n") + file + QStringLiteral("\r\n") +
               WindowText("Diese Datei gehört zum Addon %1.").arg(otherAddon);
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
    packagePath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype slash = packagePath.lastIndexOf(QLatin1Char('/'));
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
    LoadToStructure(packagePath, &addon);
    if (addon.iFamily != AddonIdentity::kFamily || addon.iHash != AddonIdentity::kAddonMarker ||
        !IsPlainName(addon.sPPXml) || !addon.sPPXml.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)) {
        result.outcome = SAddonImportResult::eIncompatible;
        return result;
    }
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
    const size_t firstPreset = copies.size();
    const QStringList presets = FolderEntries(presetFolder, QStringLiteral("*.ini"));
    const QStringList textures = FolderEntries(textureFolder, QStringLiteral("*.dat"));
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

    // A file another add-on's list names is its file: taking it over would
    // change that add-on (the next start rejects it) and a removal of either
    // would take it from the other. Only an identical copy may be shared; it
    // is left as it is. Checked before anything is written.
    const QString addons = AddonsFolder();
    const QString listName = ListFileName(packageName);
    const auto conflict = [&](const QString &file, const QString &otherPackage) {
        result.outcome = SAddonImportResult::eConflict;
        result.file = file;
        result.addon = AddonTitle(addon.sName, packageName);
        sAddon other;
        LoadToStructure(addons + otherPackage, &other);
        result.otherAddon = AddonTitle(other.sName, otherPackage);
        return result;
    };
    if (!ReadList(addons + listName).isEmpty() && PackageOfList(listName) != packageName)
        return conflict(addons + listName, PackageOfList(listName));
    const QHash<QString, QString> owners = FilesNamedByLists(listName);
    for (SCopy &copy : copies) {
        const QString target = QDir::cleanPath(addons + copy.target);
        const auto owner = owners.constFind(target);
        if (owner == owners.cend())
            continue;
        if (!SameContent(copy.source, target))
            return conflict(target, owner.value());
        copy.shared = true;
    }

    // The folders; those made here go again when the import fails.
    QStringList created;
    bool folders = MakeFolder(addons, &created) && MakeFolder(addons + QStringLiteral("xml"), &created);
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
    const auto abandon = [&](const SFailure &f) {
        UndoImport(*this, staging.path());
        staging.remove();
        RemoveFolders(created);
        return fail(f);
    };
    for (size_t i = 0; i < copies.size(); ++i) {
        SCopy &copy = copies[i];
        const QString target = addons + copy.target;
        if (!LiesInsideAddons(target))
            return abandon({target, WindowText("Der Ordner der Addons enthält eine Verknüpfung.")});
        if (copy.shared)
            continue;
        const QString canonicalSource = QFileInfo(copy.source).canonicalFilePath();
        if (!canonicalSource.isEmpty() && canonicalSource == QFileInfo(target).canonicalFilePath())
            continue; // already in its place: the package was chosen inside "Addons/"
        copy.staged = staging.filePath(QString::number(i));
        const qint64 size = QFileInfo(copy.source).size();
        if ((CopyFault() && CopyFault()(copy.source)) || !QFile::copy(copy.source, copy.staged) ||
            QFileInfo(copy.staged).size() != size)
            return abandon({copy.source, WindowText("Die Datei konnte nicht kopiert werden.")});
    }

    // The new list, staged beside the copies: its rename over the old list
    // is the moment the import takes effect. Until then a start finds the
    // old list and, once the journal below put the old files back, the old
    // add-on whole; from then on the new one.
    CIniFile list;
    list.SetValue(QStringLiteral("Amount"), static_cast<int>(copies.size()));
    for (size_t i = 0; i < copies.size(); ++i) {
        const QString number = QString::number(i);
        const QFileInfo file(copies[i].staged.isEmpty() ? addons + copies[i].target : copies[i].staged);
        list.SetValue(QStringLiteral("name") + number, copies[i].target);
        list.SetValue(QStringLiteral("size") + number, static_cast<qint32>(file.isFile() ? file.size() : 0));
        list.SetValue(QStringLiteral("remove") + number, i < 2);
        list.SetValue(QStringLiteral("checksize") + number, i < firstPreset || i >= firstTexture);
    }
    const QString listFile = addons + listName;
    if (!LiesInsideAddons(listFile) || !list.Write(staging.filePath(QLatin1String(kStagedList))))
        return abandon({listFile, WindowText("Die Liste des Addons kann nicht geschrieben werden.")});

    // The journal: each move, and where an older file waits, for the start
    // after a kill.
    CIniFile journal;
    int moves = 0;
    for (size_t i = 0; i < copies.size(); ++i) {
        const SCopy &copy = copies[i];
        if (copy.staged.isEmpty())
            continue;
        const QString number = QString::number(moves++);
        journal.SetValue(QStringLiteral("staged") + number, QFileInfo(copy.staged).fileName());
        journal.SetValue(QStringLiteral("target") + number, copy.target);
        journal.SetValue(QStringLiteral("backup") + number,
                         FileEntries::Exists(addons + copy.target) ? QStringLiteral("old-") + QString::number(i)
                                                                   : QString());
    }
    journal.SetValue(QStringLiteral("Amount"), moves);
    if (!journal.Write(staging.filePath(QLatin1String(kJournal))))
        return abandon({staging.path(), WindowText("Der Ordner der Addons kann nicht beschrieben werden.")});

    int step = 0;
    const auto nextStep = [&step]() { return !ImportStepHook() || ImportStepHook()(step++); };
    const auto interrupted = [&]() {
        staging.setAutoRemove(false);
        return fail({staging.path(), QStringLiteral("interrupted")});
    };
    // Into their places: an older file waits in the staging folder.
    for (int i = 0; i < moves; ++i) {
        const QString number = QString::number(i);
        const QString target = addons + journal.Value(QStringLiteral("target") + number).toString();
        const QString backup = journal.Value(QStringLiteral("backup") + number).toString();
        if (!backup.isEmpty()) {
            if (!nextStep())
                return interrupted();
            if (!FileEntries::Rename(target, staging.filePath(backup)))
                return abandon({target, WindowText("Die vorhandene Datei kann nicht ersetzt werden.")});
        }
        if (!nextStep())
            return interrupted();
        if (!FileEntries::Rename(staging.filePath(journal.Value(QStringLiteral("staged") + number).toString()), target))
            return abandon({target, WindowText("Die Datei kann nicht abgelegt werden.")});
    }
    if (!nextStep())
        return interrupted();
    if (!StagedFile::Commit(staging.filePath(QLatin1String(kStagedList)), listFile))
        return abandon({listFile, WindowText("Die Liste des Addons kann nicht geschrieben werden.")});
    if (!nextStep())
        return interrupted();
    RemoveStaging(*this, staging.path());
    staging.setAutoRemove(false);
    result.outcome = SAddonImportResult::eImported;
    result.entries = static_cast<int>(copies.size());
    result.copied = moves;
    return result;
}

void CAddonTable::RecoverImports()
{
    const QString addons = AddonsFolder();
    if (!LiesInsideAddons(addons + QStringLiteral("x")))
        return;
    static const QRegularExpression ours(QStringLiteral("^\\.import-[A-Za-z0-9]{6}$"));
    const QStringList names = QDir(addons).entryList({QStringLiteral(".import-*")},
                                                     QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QString folder = addons + name;
        // Only a real folder of that exact pattern is ours; a link is left alone.
        if (!ours.match(name).hasMatch() || QFileInfo(folder).isSymLink())
            continue;
        static const char *const kHow[] = {" dropped", " undone", " completed"};
        const EStopped stopped = UndoImport(*this, folder);
        Log(QStringLiteral(" Interrupted import ") + folder + QLatin1String(kHow[static_cast<int>(stopped)]));
        RemoveStaging(*this, folder);
    }
}
