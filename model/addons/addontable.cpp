/*
 * Turns the package files and list files in "Addons/" into the fixed table of records that the
 * rest of the program asks by index. LoadAllInformation drives it: it sorts the packages into
 * slots, reads each one's keys, tests family and required version, and then holds the sizes in the
 * list file against the files on disk. Names taken from a list pass through ResolveListedPath
 * before a file is looked up. The getters see only the result of the last load, so the user folder
 * has to be set before loading.
 */
#include "model/addons/addontable.h"

#include "engine/core/inifile.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <algorithm>
#include <cstdio>

namespace {

// The fallback stands in for a missing key only; a key stored with an empty value gives the empty
// text.
QString Text(const CIniFile &ini, const char *key, const QString &fallback)
{
    const QString name = QLatin1String(key);
    return ini.Contains(name) ? ini.Value(name).toString() : fallback;
}

bool Flag(const CIniFile &ini, const char *key, bool fallback)
{
    const QString name = QLatin1String(key);
    if (!ini.Contains(name))
        return fallback;
    const QString value = ini.Value(name).toString().trimmed().toLower();
    // Once the key exists the fallback no longer counts: "TRUE", "1" and "-3" are on, while
    // "false", "0", an empty value and other words such as "yes" are off, because they convert to
    // 0.
    return value == QLatin1String("true") || (value != QLatin1String("false") && value.toLongLong() != 0);
}

int Number(const CIniFile &ini, const char *key, int fallback)
{
    const QString name = QLatin1String(key);
    if (!ini.Contains(name))
        return fallback;
    bool ok = false;
    const int value = ini.Value(name).toString().trimmed().toInt(&ok);
    // A missing key gives the fallback, but a present one that is no number gives 0: without
    // "family" the record holds -1, with "family=abc" it holds 0.
    return ok ? value : 0;
}

} // namespace

qint64 AddonIdentity::RequiredVersion(const sAddon &addon)
{
    // The sum orders versions like their parts as long as build stays below 100,000 and minor
    // below 100. A requirement of 1.20.0 gives 12000000, which is above kProgramVersion.
    return static_cast<qint64>(addon.iMajorVersion) * 10000000 + static_cast<qint64>(addon.iMinorVersion) * 100000 +
           addon.iBuildVersion;
}

CAddonTable::CAddonTable(QString userFolder, LogFunction log)
    : m_strUserFolder(std::move(userFolder)), m_Log(std::move(log))
{
}

void CAddonTable::Log(const QString &line) const
{
    if (m_Log) {
        m_Log(line);
        return;
    }
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

void CAddonTable::LoadToStructure(const QString &path, sAddon *addon)
{
    if (!addon)
        return;
    *addon = sAddon();
    // The record has just been reset, so nothing from an earlier package survives in a reused
    // slot, even when the read fails.
    CIniFile ini;
    ini.Read(path);
    addon->sName = Text(ini, "Addon/name", addon->sName);
    addon->bTextures2d = Flag(ini, "Addon/textures_2d", false);
    addon->bTextures3d = Flag(ini, "Addon/textures_3d", false);
    addon->bTexturesAn = Flag(ini, "Addon/textures_an", false);
    addon->bTexturesLi = Flag(ini, "Addon/textures_li", false);
    addon->bTexturesNat = Flag(ini, "Addon/textures_nat", false);
    addon->bTexturesCd0 = Flag(ini, "Addon/textures_cd0", false);
    addon->bTexturesCd2 = Flag(ini, "Addon/textures_cd2", false);
    addon->sPPXml = Text(ini, "Addon/ppxml", QString());
    addon->sSettings = Text(ini, "Addon/settings", QString());
    addon->sTextures = Text(ini, "Addon/textures", QString());
    addon->sXml = Text(ini, "Addon/xml", QString());
    addon->sPresets = Text(ini, "Addon/presets", QString());
    addon->iHash = Number(ini, "Addon/hash", 0);
    addon->iAddonVersion = Number(ini, "Addon/addonversion", -1);
    addon->iFamily = Number(ini, "Addon/family", -1);
    addon->iMajorVersion = Number(ini, "Addon/majorversion", -1);
    addon->iMinorVersion = Number(ini, "Addon/minorversion", -1);
    addon->iBuildVersion = Number(ini, "Addon/buildversion", -1);
}

QStringList CAddonTable::ListFiles(const QString &folder, const QString &pattern, bool noLinks)
{
    QDir::Filters filters = QDir::Files | QDir::Hidden | QDir::System;
    if (noLinks)
        filters |= QDir::NoSymLinks;
    // The pattern ignores the letter case, the order does not.
    QStringList names = QDir(folder).entryList({pattern}, filters, QDir::Unsorted);
    // The order decides which slot a package gets, so it must not depend on the file system.
    // Capitals come first: "Zeta" sorts before "alpha".
    std::sort(names.begin(), names.end());
    return names;
}

QString CAddonTable::ListFileName(const QString &packageName)
{
    const qsizetype dot = packageName.lastIndexOf(QLatin1Char('.'));
    // "a.b.vtaddon" becomes "a.b.ini"; a name without a dot just gets ".ini" appended.
    return (dot < 0 ? packageName : packageName.left(dot)) + QStringLiteral(".ini");
}

QString CAddonTable::PackageOfList(const QString &listName) const
{
    const QString suffix = QLatin1String(AddonIdentity::kPackageSuffix);
    const QList<SListEntry> entries = ReadList(AddonsFolder() + listName);
    if (!entries.isEmpty()) {
        // The first entry counts only when it is a package lying directly in "Addons/", and it
        // then supplies the exact spelling of the name. If it is "presets/x.xml", the list
        // "a.b.ini" falls back to "a.b.vtaddon".
        const QString path = ResolveListedPath(entries.first().name);
        if (path.endsWith(suffix, Qt::CaseInsensitive) && QFileInfo(path).path() == QDir::cleanPath(AddonsFolder()))
            return QFileInfo(path).fileName();
    }
    return QFileInfo(listName).completeBaseName() + suffix;
}

QHash<QString, QString> CAddonTable::FilesNamedByLists(const QString &exceptList) const
{
    QHash<QString, QString> files;
    for (const QString &listName : ListFiles(AddonsFolder(), QStringLiteral("*.ini"), false)) {
        if (listName == exceptList)
            continue;
        const QString package = PackageOfList(listName);
        for (const SListEntry &entry : ReadList(AddonsFolder() + listName)) {
            const QString path = ResolveListedPath(entry.name);
            // The keys are cleaned paths, so a lookup needs the same form. When two lists name one
            // file, the list later in the sorted order replaces the earlier owner.
            if (!path.isEmpty())
                files.insert(path, package);
        }
    }
    return files;
}

QList<CAddonTable::SListEntry> CAddonTable::ReadList(const QString &path, qint64 *amount)
{
    QList<SListEntry> entries;
    CIniFile ini;
    ini.Read(path);
    qint64 stored = 0;
    if (ini.Contains(QStringLiteral("Amount")))
        stored = ini.Value(QStringLiteral("Amount")).toString().trimmed().toLongLong();
    // The caller gets the number as stored, before the clamp, and can thus tell an oversized list
    // from a full one.
    if (amount)
        *amount = stored;
    // A negative Amount reads nothing, and 10000 reads only the first 4098 entries.
    const qint64 count = std::clamp<qint64>(stored, 0, AddonLimits::kMaxListEntries);
    for (qint64 j = 0; j < count; ++j) {
        const QString number = QString::number(j);
        SListEntry entry;
        entry.name = ini.Value(QStringLiteral("name") + number).toString();
        const QString sizeKey = QStringLiteral("size") + number;
        entry.hasSize = ini.Contains(sizeKey);
        entry.size = ini.Value(sizeKey).toString().trimmed().toLongLong();
        // Stricter than Flag: only the word "true" sets it, so "1" or a missing key leaves it off.
        const auto flag = [&ini](const QString &key) {
            return ini.Value(key).toString().trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        };
        entry.remove = flag(QStringLiteral("remove") + number);
        entry.checkSize = flag(QStringLiteral("checksize") + number);
        entries << entry;
    }
    return entries;
}

QString CAddonTable::ResolveListedPath(const QString &name) const
{
    // Without a user folder "Addons/" would be relative to the working directory, so no name
    // resolves.
    if (name.isEmpty() || m_strUserFolder.isEmpty())
        return QString();
    const QString addons = QDir::cleanPath(AddonsFolder());
    // Cleaning comes before the prefix test so that ".." is already worked out: "presets/../a.xml"
    // stays inside, "../a.xml" does not. The closing "/" in the test keeps out a neighbour such as
    // "AddonsOld". This compares text only; links are the concern of LiesInsideAddons.
    const QString path = QDir::cleanPath(QDir::isAbsolutePath(name) ? name : addons + QLatin1Char('/') + name);
    if (!path.startsWith(addons + QLatin1Char('/')))
        return QString();
    return path;
}

bool CAddonTable::LiesInsideAddons(const QString &path) const
{
    const QString addons = QDir::cleanPath(AddonsFolder());
    const QString clean = QDir::cleanPath(path);
    if (m_strUserFolder.isEmpty() || !clean.startsWith(addons + QLatin1Char('/')))
        return false;
    // Every folder from "Addons" down to the file's own is a real folder.
    const QFileInfo root(addons);
    if (root.isSymLink() || !root.isDir())
        return false;
    QString folder = addons;
    const QStringList parts = clean.mid(addons.size() + 1).split(QLatin1Char('/'));
    // The loop stops before the last part, which is the file itself and need not exist. For
    // "presets/x/a.xml" it examines "presets" and "presets/x".
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        folder += QLatin1Char('/') + parts[i];
        const QFileInfo info(folder);
        if (info.isSymLink() || !info.isDir())
            return false;
    }
    return true;
}

void CAddonTable::LoadAllInformation()
{
    Log(QStringLiteral("Loading Addons..."));
    m_Addons.fill(sAddon());
    const QString folder = AddonsFolder();
    const QStringList packages = ListFiles(folder, QStringLiteral("*") + QLatin1String(AddonIdentity::kPackageSuffix), false);
    // Packages beyond the 128th in sorted order get no slot.
    const int count = std::min<int>(kSlots, static_cast<int>(packages.size()));
    for (int k = 0; k < count; ++k) {
        sAddon &addon = m_Addons[static_cast<size_t>(k)];
        LoadToStructure(folder + packages[k], &addon);
        if (addon.iFamily != AddonIdentity::kFamily ||
            AddonIdentity::RequiredVersion(addon) > AddonIdentity::kProgramVersion) {
            addon.iState = 1;
            addon.bValid = false;
        } else {
            // With a missing list or an Amount of 0 or less, no branch below applies: the record
            // stays invalid with state 0, is logged as rejected and is not counted by KnownCount.
            qint64 amount = 0;
            const QList<SListEntry> entries = ReadList(folder + ListFileName(packages[k]), &amount);
            if (amount > AddonLimits::kMaxListEntries) {
                // No import writes such a list: it was changed.
                addon.iState = 2;
                Log(QStringLiteral(" Addon File ") + folder + ListFileName(packages[k]) +
                    QStringLiteral(" -> too many entries: ") + QString::number(amount));
            } else if (amount > 0) {
                // Accepted for now; the first wrong size below withdraws it.
                addon.iState = 0;
                addon.bValid = true;
                for (const SListEntry &entry : entries) {
                    if (!entry.checkSize)
                        continue;
                    const QString path = ResolveListedPath(entry.name);
                    const QFileInfo info(path);
                    // A missing file or an unresolved name counts as 0 bytes. Both sizes are cut
                    // to 32 bits in the same way, so equal sizes stay equal beyond 2 GB.
                    const qint32 actual =
                        !path.isEmpty() && info.isFile() ? static_cast<qint32>(info.size()) : 0;
                    const qint32 expected = static_cast<qint32>(entry.size);
                    if (actual != expected) {
                        addon.bValid = false;
                        addon.iState = 2;
                        Log(QStringLiteral(" Addon File ") + (path.isEmpty() ? entry.name : path) +
                            QStringLiteral(" -> wrong size: ") + QString::number(expected) + QLatin1Char('/') +
                            QString::number(actual));
                        // One mismatch settles the verdict, so later entries are neither checked
                        // nor logged.
                        break;
                    }
                }
            }
        }
        Log(QStringLiteral(" Addon '") + addon.sName +
            (addon.bValid ? QStringLiteral("' accepted") : QStringLiteral("' rejected")));
    }
    Log(QString(61, QLatin1Char('_')));
}

bool CAddonTable::IsValid(int i) const { return i >= 0 && i < kSlots && m_Addons[static_cast<size_t>(i)].bValid; }

QString CAddonTable::GetPresetPrefix(int i) const
{
    // Rejected add-ons return their text too; IsValid tells whether it may be used.
    return i >= 0 && i < kSlots ? m_Addons[static_cast<size_t>(i)].sPresets : QString();
}

QString CAddonTable::GetXmlName(int i) const
{
    return i >= 0 && i < kSlots ? m_Addons[static_cast<size_t>(i)].sPPXml : QString();
}

int CAddonTable::KnownCount() const
{
    // A non-zero state counts rejected packages as well; unused slots have state 0 and are left
    // out.
    return static_cast<int>(std::count_if(m_Addons.begin(), m_Addons.end(),
                                          [](const sAddon &a) { return a.bValid || a.iState != 0; }));
}
