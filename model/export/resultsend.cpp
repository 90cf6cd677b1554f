/*
 * Finds the installed programs a result image can be handed to, remembers the one chosen, and
 * looks after the names and the folder of the pictures sent. FindFamilyProducts turns a folder of
 * INI files into two parallel lists. CExportFolder holds only its path: the list of sent files
 * lives on disk and is read afresh when needed. Prepare deletes what that list names and keeps the
 * failures; after it, Remember adds each new name before its picture is written.
 */
#include "model/export/resultsend.h"

#include "engine/core/inifile.h"
#include "model/fileentries.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <cstdio>
#include <set>
#include <utility>
#include <vector>

namespace {

// The translation context of the export folder's refusals.
struct ResultSend
{
    Q_DECLARE_TR_FUNCTIONS(ResultSend)
};

// This program's own family entry.
constexpr int kOwnFamily = 11;
constexpr int kOwnVersion = 3;
constexpr int kHighestVersion = 4;

const char *const kSelectedFile = "selectedexternal.ini";
const char *const kSelectedKey = "Selected";
const char *const kListGroup = "Files";

struct SFamilyEntry
{
    QString application;
    QString path;
    QString displayName;
    int family = 0;
    int version = 0;
};

// Text that is no int gives 0: " 3 " is 3, while "3b" or "3000000000" is 0.
int IntValue(const CIniFile &ini, const char *key)
{
    bool ok = false;
    const int value = ini.Value(QLatin1String(key)).toString().trimmed().toInt(&ok);
    return ok ? value : 0;
}

// A file name of its own: no folder part, not "." or "..", not empty.
bool IsPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

// The names the clean-up may delete: a plain file name of a TIFF or JPEG
// kind, as the files sent are.
bool IsDeletableName(const QString &name)
{
    // Both patterns ignore case and cover the three endings SendEndingOfFormat returns. A new
    // ending there needs a pattern here, or Prepare would drop its files from the list without
    // deleting them.
    return IsPlainFileName(name) &&
           QDir::match(QStringList{QStringLiteral("*.ti*"), QStringLiteral("*.jp*")}, name);
}

QString ListFailure(const QString &folder)
{
    return ResultSend::tr("Die Liste der gesendeten Dateien in %1 konnte nicht gespeichert werden.").arg(folder);
}

} // namespace

SFamilyProducts FindFamilyProducts(const QString &folder)
{
    std::vector<SFamilyEntry> entries;
    // The families the entries name, lowest first: a family number of two
    // billion in a damaged file costs one step, not two billion.
    std::set<int> families;
    const QDir dir(folder);
    const QStringList files =
        dir.exists() ? dir.entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name) : QStringList();
    for (const QString &file : files) {
        CIniFile ini;
        ini.Read(dir.filePath(file));
        SFamilyEntry entry;
        entry.application = ini.Value(QStringLiteral("Application")).toString();
        entry.path = ini.Value(QStringLiteral("Path")).toString();
        entry.displayName = ini.Value(QStringLiteral("Display_Name")).toString();
        entry.family = IntValue(ini, "Version_Family");
        entry.version = IntValue(ini, "Version_Version");
        if (entry.family >= 0)
            families.insert(entry.family);
        entries.push_back(std::move(entry));
    }

    SFamilyProducts products;
    // The loops set the order: entries of family/version 7/2, 3/0 and 3/4 come out as 3/4, 3/0,
    // 7/2. Entries with the same numbers follow the order of their file names.
    for (const int family : families) {
        for (int version = kHighestVersion; version >= 0; --version) {
            for (const SFamilyEntry &entry : entries) {
                if (entry.family != family || entry.version != version ||
                    (family == kOwnFamily && version == kOwnVersion))
                    continue;
                // Only a regular executable file in the entry's own folder is
                // ever started; a folder (an entry without a display name), a
                // name reaching into another folder or a missing file is no
                // installed product.
                if (!IsPlainFileName(entry.displayName))
                    continue;
                const QString executable = entry.path + QLatin1Char('/') + entry.displayName;
                const QFileInfo info(executable);
                if (!info.isFile() || !info.isExecutable())
                    continue;
                // Both lists grow together, so one index serves a name and its program.
                products.names << entry.displayName;
                products.programs << info.absoluteFilePath();
            }
        }
    }

    const QByteArray line(61, '_');
    std::printf("%s\nLooking for installed Veltro products\n", line.constData());
    for (const QString &name : std::as_const(products.names))
        std::printf("%s\n", name.toLocal8Bit().constData());
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
    return products;
}

// userFolder must end in "/", as the file name is joined on directly. The name comes back as
// stored and may belong to a product that is gone.
QString ReadSelectedFamilyProduct(const QString &userFolder)
{
    CIniFile ini;
    if (!ini.Read(userFolder + QLatin1String(kSelectedFile)))
        return {};
    return ini.Value(QLatin1String(kSelectedKey)).toString();
}

bool WriteSelectedFamilyProduct(const QString &userFolder, const QString &name)
{
    CIniFile ini;
    // Read first so that other entries in the file survive the write.
    ini.Read(userFolder + QLatin1String(kSelectedFile));
    ini.SetValue(QLatin1String(kSelectedKey), name);
    return ini.Write(userFolder + QLatin1String(kSelectedFile));
}

QString SendEndingOfFormat(int code)
{
    switch (code) {
    case 0: return QStringLiteral(".tif");
    case 1: return QStringLiteral(".jpg");
    default: return QStringLiteral(".tiff");
    }
}

// Only picks a path and creates nothing, so two calls before the first picture is written can
// return the same one. With keepExisting false the plain path comes back even when a file is
// there.
QString SendTargetPath(const QString &folder, const QString &name, const QString &ending, bool keepExisting,
                       const QDateTime &now)
{
    const QString plain = folder + name + ending;
    if (!keepExisting || !QFileInfo::exists(plain))
        return plain;
    const QString stamped = folder + name + now.toString(QStringLiteral("_yyyyMMdd_HHmmss"));
    QString target = stamped + ending;
    // Two sendings within one second.
    for (int counter = 2; FileEntries::Exists(target); ++counter)
        target = stamped + QLatin1Char('_') + QString::number(counter) + ending;
    return target;
}

CExportFolder::CExportFolder(QString folder) : m_strFolder(std::move(folder)) {}

QString CExportFolder::ListFileName() { return QStringLiteral("sentfiles.ini"); }

QStringList CExportFolder::ReadList() const
{
    CIniFile ini;
    if (!ini.Read(m_strFolder + ListFileName()))
        return {};
    // One key a file, so that a name holding a comma stays one name.
    const QString group = QLatin1String(kListGroup) + QLatin1Char('/');
    QStringList names;
    // The prefix "Files/" leaves out the "Count" key, which is not used in reading.
    for (const QString &key : ini.Keys()) {
        if (key.startsWith(group))
            names << ini.Value(key).toString();
    }
    return names;
}

// Starts from an empty CIniFile, so names dropped since the last save leave no keys behind.
bool CExportFolder::WriteList(const QStringList &names) const
{
    CIniFile ini;
    ini.SetValue(QStringLiteral("Count"), int(names.size()));
    // Keys count from 1 with six digits, "Files/000001" then "Files/000002", so sorting them as
    // text keeps the order.
    for (qsizetype i = 0; i < names.size(); ++i)
        ini.SetValue(QStringLiteral("%1/%2").arg(QLatin1String(kListGroup)).arg(i + 1, 6, 10, QLatin1Char('0')),
                     names[i]);
    return ini.Write(m_strFolder + ListFileName());
}

bool CExportFolder::Prepare(QString *error)
{
    // With the slash at the end the system would look through a link to its target, and the link
    // test below could miss it.
    const QString folder = m_strFolder.endsWith(QLatin1Char('/')) ? m_strFolder.chopped(1) : m_strFolder;
    const QFileInfo info(folder);
    auto refuse = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // The link test stands by itself because exists() is false for a link whose target is missing.
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        return refuse(ResultSend::tr("Der Exportordner %1 ist kein eigener Ordner.").arg(folder));
    if (!info.exists() && !QDir().mkpath(folder))
        return refuse(ResultSend::tr("Der Exportordner %1 konnte nicht angelegt werden.").arg(folder));
    // Sent pictures are nobody else's business.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                                      QFile::WriteUser | QFile::ExeUser);

    // Collects only names whose file could not be deleted, so the next Prepare tries them again.
    // Names that are not deletable, or no longer stand for a regular file, fall off the list.
    QStringList kept;
    for (const QString &name : ReadList()) {
        if (!IsDeletableName(name))
            continue;
        const QString path = m_strFolder + name;
        const QFileInfo file(path);
        if (file.isSymLink() || !file.isFile())
            continue;
        std::printf("Remove File: %s\n", path.toLocal8Bit().constData());
        if (!QFile::remove(path))
            kept << name;
    }
    std::fflush(stdout);
    // Saved after the deletions: if the program stops in between, the old list still names files
    // already gone, and the next run skips those.
    if (!WriteList(kept))
        return refuse(ListFailure(m_strFolder));
    return true;
}

// fileName is the bare name, not the path SendTargetPath returns: Prepare puts the folder before
// it and ignores names holding a slash.
bool CExportFolder::Remember(const QString &fileName, QString *error)
{
    QStringList names = ReadList();
    if (!names.contains(fileName))
        names << fileName;
    if (WriteList(names))
        return true;
    if (error)
        *error = ListFailure(m_strFolder);
    return false;
}
