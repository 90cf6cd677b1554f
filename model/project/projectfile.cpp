// The project file and its data folder on disk.

#include "model/project/projectfile.h"

#include "helper/helper_utils.h"
#include "engine/core/inifile.h"
#include "engine/core/stagedfile.h"
#include "model/fileentries.h"
#include "model/project/project.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QCryptographicHash>
#include <QtCore/QUuid>

#include <algorithm>
#include <cstdio>

namespace ProjectFile
{
namespace
{
SwapStepHook &Hook()
{
    static SwapStepHook hook;
    return hook;
}

bool Continue(int step)
{
    return !Hook() || Hook()(step);
}

QString StagingFolder(const QString &dataFolder)
{
    return dataFolder + QLatin1String(".saving");
}

QString OldFolder(const QString &dataFolder)
{
    return dataFolder + QLatin1String(".old");
}

QString StagedProject(const QString &projectPath)
{
    return projectPath + QLatin1String(".saving");
}

QString TimelineFile(const QString &dataFolder)
{
    return dataFolder + QLatin1String("/timeline.ini");
}

// The save's token: a marker file in the staging folder and in the data
// folder it replaces, holding a random number and, once known, the digest
// of the new project file. Only entries that carry it are the program's
// staging, and the staged project file is the program's when its digest is
// the one a marker names; anything else of the same names is the user's.
QByteArray Digest(QByteArrayView content)
{
    return QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
}

QString MarkerFile(const QString &folder)
{
    return folder + QLatin1String("/.acutixsaving");
}

QString WithoutTrailingSeparator(QString folder)
{
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

bool IsRealFolder(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink();
}

// The path with the links of its parent folders resolved, its last name
// kept as it is: where a deletion of path really takes place.
QString Anchor(const QString &path)
{
    const QFileInfo info(QDir::cleanPath(QDir(path).absolutePath()));
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (parent.isEmpty())
        return QString();
    return parent == QLatin1String("/") ? parent + info.fileName() : parent + QLatin1Char('/') + info.fileName();
}

bool LiesInside(const QString &path, const QStringList &roots)
{
    const QString anchor = Anchor(path);
    if (anchor.isEmpty())
        return false;
    for (const QString &root : roots) {
        const QString rootAnchor = Anchor(WithoutTrailingSeparator(root));
        if (rootAnchor.isEmpty())
            continue;
        if (anchor == rootAnchor || anchor.startsWith(rootAnchor + QLatin1Char('/')))
            return true;
    }
    return false;
}

bool RemoveTree(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isDir())
        return QFile::remove(path) || !FileEntries::Exists(path);
    const QFileInfoList entries = QDir(path).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::DirsFirst);
    for (const QFileInfo &entry : entries) {
        if (!RemoveTree(entry.filePath()))
            return false;
    }
    return QDir(info.absolutePath()).rmdir(info.fileName());
}

// Removes leftovers of the transaction that are not the project's own. The
// marker of a staging folder goes last, so that a removal cut short leaves a
// folder still known as the program's, which the next settling removes.
void RemoveQuietly(const QString &path, const QStringList &roots)
{
    if (!FileEntries::Exists(path) || !LiesInside(path, roots))
        return;
    if (IsRealFolder(path)) {
        const QString marker = MarkerFile(path);
        const QFileInfoList entries = QDir(path).entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::DirsFirst);
        for (const QFileInfo &entry : entries) {
            if (entry.filePath() != marker && !RemoveTree(entry.filePath()))
                return;
        }
    }
    RemoveDir(path, roots);
}

// The token of a real folder's marker; empty for anything else.
QString FolderToken(const QString &folder)
{
    if (!IsRealFolder(folder))
        return QString();
    const QFileInfo marker(MarkerFile(folder));
    if (!marker.isFile() || marker.isSymLink() || marker.size() > 256)
        return QString();
    QFile file(marker.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.readAll()).trimmed();
}

// True when stagedProject is the project file the marker was written for.
bool StagedProjectMatches(const QString &stagedProject, const QString &marker)
{
    const qsizetype blank = marker.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return false;
    const QFileInfo info(stagedProject);
    if (!info.isFile() || info.isSymLink() || info.size() > CIniFile::MaxFileSize)
        return false;
    QFile file(stagedProject);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return QString::fromLatin1(Digest(file.read(CIniFile::MaxFileSize + 1))) == marker.sliced(blank + 1);
}

bool WriteMarker(const QString &folder, const QString &token)
{
    QFile file(MarkerFile(folder));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(token.toLatin1()) == token.size() &&
           file.flush();
}

void RemoveMarker(const QString &folder)
{
    if (IsRealFolder(folder))
        QFile::remove(MarkerFile(folder));
}

// A staging folder may be removed when it carries a token, or when it is
// empty (a save killed right after making it).
bool IsOwnStagingFolder(const QString &folder)
{
    if (!IsRealFolder(folder))
        return false;
    return !FolderToken(folder).isEmpty() ||
           QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Copies the undo folders 0 .. level of userFolder into the staging folder
// and removes the ones above level up to the first gap; then "timeline.ini".
bool StageTimeline(const QString &staging, const QString &userFolder, int level, QString &failedPath)
{
    const QStringList roots{staging};
    for (int i = 0; i <= level; ++i) {
        const QString source = UndoFolder(userFolder, i);
        const QString destination = UndoFolder(staging, i);
        std::printf("copyDir: %s -> %s\n", qPrintable(source), qPrintable(destination));
        // An undo point the per-user folder no longer holds keeps the copy
        // the project had.
        if (!IsRealFolder(source))
            continue;
        if (!RemoveDir(destination, roots) || !CopyDir(source, destination, true)) {
            failedPath = destination;
            return false;
        }
    }
    for (int j = std::max(level + 1, 0); j < kMaxUndoFolders; ++j) {
        const QString stale = UndoFolder(staging, j);
        if (!FileEntries::Exists(stale))
            break;
        std::printf("removeDir: %s\n", qPrintable(stale));
        if (!RemoveDir(stale, roots)) {
            failedPath = stale;
            return false;
        }
    }
    std::fflush(stdout);
    CIniFile timeline;
    timeline.SetValue(QStringLiteral("undolevel"), level);
    if (!timeline.Write(TimelineFile(staging))) {
        failedPath = TimelineFile(staging);
        return false;
    }
    return true;
}

SSaveOutcome Failed(ESaveResult result, const QString &path, const QString &staging, const QString &stagedProject,
                    const QStringList &roots, const QString &data = QString())
{
    QFile::remove(stagedProject);
    RemoveQuietly(staging, roots);
    if (!data.isEmpty())
        RemoveMarker(data);
    return {result, path};
}
} // namespace

QString ProjectEnding()
{
    return QStringLiteral(".acutixProject");
}

QString DataEnding()
{
    return QStringLiteral(".acutixdata");
}

QString DataFolder(const QString &projectPath)
{
    const QFileInfo info(projectPath);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString folder = info.path();
    return (folder == QLatin1String(".") && !projectPath.startsWith(QLatin1String("./")) ? QString()
                                                                                        : folder + QLatin1Char('/')) +
           base + DataEnding();
}

QString WithProjectEnding(const QString &chosenPath)
{
    return chosenPath.endsWith(ProjectEnding()) ? chosenPath : chosenPath + ProjectEnding();
}

QString UndoFolder(const QString &folder, int index)
{
    return WithoutTrailingSeparator(folder) + QLatin1Char('/') + QStringLiteral("temp%1").arg(index);
}

bool RemoveDir(const QString &path, const QStringList &roots)
{
    if (!FileEntries::Exists(path))
        return true;
    if (!LiesInside(path, roots))
        return false;
    return RemoveTree(path);
}

bool CopyDir(const QString &source, const QString &destination, bool overwrite)
{
    if (!IsRealFolder(source))
        return false;
    const QFileInfo target(QDir::cleanPath(destination));
    if (!QDir().mkpath(target.absolutePath()))
        return false;
    QStringList skipped;
    const bool copied = Helper::CopyPath(source, destination, overwrite, &skipped);
    for (const QString &path : std::as_const(skipped))
        std::printf("%s: not a regular file, not copied\n", qPrintable(QDir::toNativeSeparators(path)));
    if (!skipped.isEmpty())
        std::fflush(stdout);
    return copied;
}

bool ReplaceDir(const QString &source, const QString &destination, const QStringList &roots)
{
    if (!IsRealFolder(source))
        return false;
    const QString part = destination + QLatin1String(".part");
    if (!RemoveDir(part, roots))
        return false;
    if (!CopyDir(source, part, true)) {
        RemoveDir(part, roots);
        return false;
    }
    if (!RemoveDir(destination, roots) || !FileEntries::Rename(part, destination)) {
        RemoveDir(part, roots);
        return false;
    }
    return true;
}

bool RecoverInterruptedSave(const QString &projectPath)
{
    const QString data = DataFolder(projectPath);
    const QString staging = StagingFolder(data);
    const QString old = OldFolder(data);
    const QString stagedProject = StagedProject(projectPath);
    const QStringList roots{staging, old};

    const QString stagingMark = FolderToken(staging);
    const bool inStaging = StagedProjectMatches(stagedProject, stagingMark);
    if (inStaging || StagedProjectMatches(stagedProject, FolderToken(data))) {
        if (inStaging) {
            // Killed before the staging folder took the data folder's place.
            if (FileEntries::Exists(data)) {
                if (FileEntries::Exists(old)) {
                    if (FolderToken(old).isEmpty())
                        return false;
                    RemoveQuietly(old, roots);
                }
                // Marked before it moves aside (a save killed before it
                // marked it), so that it is known as the program's there.
                if (!WriteMarker(data, stagingMark) || !FileEntries::Rename(data, old))
                    return false;
            }
            if (!FileEntries::Rename(staging, data))
                return false;
        }
        // The new project was complete: finish the swap.
        if (!StagedFile::Commit(stagedProject, projectPath))
            return false;
        RemoveMarker(data);
        if (!FolderToken(old).isEmpty())
            RemoveQuietly(old, roots);
        return true;
    }
    // No complete new project: roll back what this program left, nothing
    // else (a file or folder of the user's may bear such a name).
    if (IsOwnStagingFolder(staging))
        RemoveQuietly(staging, roots);
    if (!FolderToken(old).isEmpty()) {
        if (!FileEntries::Exists(data)) {
            if (!FileEntries::Rename(old, data))
                return false;
        } else {
            RemoveQuietly(old, roots);
        }
    }
    RemoveMarker(data);
    return true;
}

void RecoverInterruptedSavesIn(const QString &folder)
{
    const QDir dir(folder);
    if (folder.isEmpty() || !IsRealFolder(folder))
        return;
    const QString staged = ProjectEnding() + QLatin1String(".saving");
    QStringList projects;
    for (const QString &name : dir.entryList({QLatin1Char('*') + staged}, QDir::Files | QDir::Hidden))
        projects << dir.filePath(name.chopped(int(QLatin1String(".saving").size())));
    // Staging folders whose project file is gone as well.
    for (const QString &ending : {QStringLiteral(".saving"), QStringLiteral(".old")}) {
        const QString folderEnding = DataEnding() + ending;
        for (const QString &name : dir.entryList({QLatin1Char('*') + folderEnding}, QDir::Dirs | QDir::Hidden)) {
            const QString project =
                dir.filePath(name.chopped(int(folderEnding.size())) + ProjectEnding());
            if (!FolderToken(dir.filePath(name)).isEmpty() && !projects.contains(project))
                projects << project;
        }
    }
    for (const QString &project : std::as_const(projects))
        RecoverInterruptedSave(project);
}

SSaveOutcome Save(const SSaveRequest &request)
{
    const QString &path = request.projectPath;
    const QString data = DataFolder(path);
    const QString staging = StagingFolder(data);
    const QString old = OldFolder(data);
    const QString stagedProject = StagedProject(path);
    const QStringList roots{staging, old};

    RecoverInterruptedSave(path);
    // What is still there under the staging names after that is the user's:
    // the save needs those names and must not take them.
    if (FileEntries::Exists(staging))
        return {ESaveResult::DataFolderError, staging};
    if (FileEntries::Exists(stagedProject))
        return {ESaveResult::ProjectFileError, stagedProject};
    if (FileEntries::Exists(old))
        return {ESaveResult::SwapError, old};

    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return {ESaveResult::ProjectFileError, path};
    if (FileEntries::Exists(data) && !IsRealFolder(data))
        return {ESaveResult::DataFolderError, data};
    // The staging folder carries the save's token from its first moment.
    const QString token = QUuid::createUuid().toString(QUuid::Id128);
    if (!QDir().mkdir(staging))
        return {ESaveResult::DataFolderError, data};
    if (!WriteMarker(staging, token))
        return Failed(ESaveResult::DataFolderError, data, staging, stagedProject, roots);
    // The participants replace their own files; everything else the data
    // folder held stays.
    if (IsRealFolder(data) && (!CopyDir(data, staging, true) || !WriteMarker(staging, token)))
        return Failed(ESaveResult::DataFolderError, data, staging, stagedProject, roots);

    // A fresh settings object: keys an earlier version held and no
    // participant writes again are gone.
    CIniFile project;
    project.SetValue(QStringLiteral("Version"), kVersion);
    project.SetValue(QStringLiteral("PostProcessing"), request.postProcessing);
    project.SetValue(QStringLiteral("SaveMode"), kSaveMode);
    project.SetValue(QStringLiteral("IsActualProjectUndo"), request.undoCopy);
    if (!IProject::Save(project, staging))
        return Failed(ESaveResult::ParticipantError, path, staging, stagedProject, roots);

    if (request.saveTimeline) {
        const int level = std::clamp(request.undoLevel, -1, kMaxUndoFolders - 1);
        QString failedPath;
        if (!StageTimeline(staging, request.userFolder, level, failedPath))
            return Failed(ESaveResult::TimelineError, failedPath, staging, stagedProject, roots);
    }

    if (!Continue(0))
        return {ESaveResult::Interrupted, path};
    // The staging folder names the new project file before it exists.
    QString mark;
    if (!project.Write(stagedProject, [&](QByteArrayView content) {
            mark = token + QLatin1Char(' ') + QString::fromLatin1(Digest(content));
            return WriteMarker(staging, mark);
        }))
        return Failed(ESaveResult::ProjectFileError, path, staging, stagedProject, roots);
    // The swap. From here on the complete new project file beside the
    // project tells an interrupted swap to be finished.
    if (!Continue(1))
        return {ESaveResult::Interrupted, path};
    // The old data folder is marked before it moves aside, so that it is
    // known for the program's own under its staging name.
    const bool hadData = FileEntries::Exists(data);
    if (hadData && !WriteMarker(data, mark))
        return Failed(ESaveResult::DataFolderError, data, staging, stagedProject, roots, data);
    if (hadData && !FileEntries::Rename(data, old))
        return Failed(ESaveResult::SwapError, data, staging, stagedProject, roots, data);
    if (!Continue(2))
        return {ESaveResult::Interrupted, path};
    if (!FileEntries::Rename(staging, data)) {
        if (hadData)
            FileEntries::Rename(old, data);
        return Failed(ESaveResult::SwapError, data, staging, stagedProject, roots, data);
    }
    if (!Continue(3))
        return {ESaveResult::Interrupted, path};
    if (!StagedFile::Commit(stagedProject, path)) {
        // Put the old data folder back beside the old project file.
        if (FileEntries::Rename(data, staging) && (!hadData || FileEntries::Rename(old, data)))
            return Failed(ESaveResult::SwapError, path, staging, stagedProject, roots, data);
        return {ESaveResult::SwapError, path};
    }
    RemoveMarker(data);
    if (!Continue(4))
        return {ESaveResult::Interrupted, path};
    RemoveQuietly(old, roots);
    return {};
}

int TimelineLevel(const QString &dataFolder)
{
    const QString file = TimelineFile(dataFolder);
    if (!QFileInfo(file).isFile())
        return -1;
    CIniFile timeline;
    timeline.Read(file);
    bool ok = false;
    const qlonglong stored = timeline.Value(QStringLiteral("undolevel"), 0).toLongLong(&ok);
    const qlonglong wanted = ok ? stored : 0;
    if (wanted < 0)
        return -1;
    int present = 0;
    while (present < kMaxUndoFolders && present <= wanted && IsRealFolder(UndoFolder(dataFolder, present)))
        ++present;
    return static_cast<int>(std::min<qlonglong>(wanted, present - 1));
}

int RestoreUndoFolders(const QString &dataFolder, const QString &userFolder, int level,
                       const std::function<void(int index)> &progress)
{
    const QStringList roots{WithoutTrailingSeparator(userFolder)};
    int restored = -1;
    for (int i = 0; i <= std::min(level, kMaxUndoFolders - 1); ++i) {
        const QString source = UndoFolder(dataFolder, i);
        const QString destination = UndoFolder(userFolder, i);
        std::printf("copyDir: %s -> %s\n", qPrintable(source), qPrintable(destination));
        if (!ReplaceDir(source, destination, roots))
            break;
        restored = i;
        if (progress)
            progress(i);
    }
    std::fflush(stdout);
    return restored;
}

EOpenResult Read(const QString &projectPath, CIniFile &project, SProjectInfo &info)
{
    RecoverInterruptedSave(projectPath);
    const QString data = DataFolder(projectPath);
    if (!QFileInfo(projectPath).isFile() || !QFileInfo(data).isDir())
        return EOpenResult::Incomplete;
    project.Read(projectPath);

    info = SProjectInfo();
    bool ok = false;
    const int mode = project.Value(QStringLiteral("SaveMode")).toInt(&ok);
    info.saveMode = ok ? mode : kDefaultLoadSaveMode;
    std::printf("Loading with Mode: %d\n", info.saveMode);
    std::fflush(stdout);
    const qlonglong version = project.Value(QStringLiteral("Version"), 0).toLongLong(&ok);
    if (ok && version > kVersion)
        return EOpenResult::Incompatible;
    info.postProcessing = project.Value(QStringLiteral("PostProcessing"), false).toBool();
    info.undoCopy = project.Value(QStringLiteral("IsActualProjectUndo"), false).toBool();
    info.hasTimeline = QFileInfo(TimelineFile(data)).isFile();
    info.undoLevel = TimelineLevel(data);
    return EOpenResult::Opened;
}

void SetSwapStepHook(SwapStepHook hook)
{
    Hook() = std::move(hook);
}
} // namespace ProjectFile
