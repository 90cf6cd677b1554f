// The undo folders of the per-user folder: removal with renumbering, disk
// use and the arithmetic of the automatic clean-up.

#include "model/project/undofolders.h"

#include "engine/core/MP_calc_utils.h"
#include "model/fileentries.h"
#include "model/project/projectfile.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

#include <algorithm>
#include <climits>
#include <numeric>

namespace UndoFolders
{
namespace
{
FreeSpaceProbe &Probe()
{
    static FreeSpaceProbe probe;
    return probe;
}

RenameSeam &Seam()
{
    static RenameSeam seam;
    return seam;
}

// Renames the entry itself (FileEntries::Rename); the test seam may refuse.
bool RenameEntry(const QString &from, const QString &to)
{
    if (Seam() && !Seam()(from, to))
        return false;
    return FileEntries::Rename(from, to);
}

// Moves an undo folder. One that is not there counts as moved, so that a
// folder lost earlier does not block the removal of the others.
bool MoveFolder(const QString &from, const QString &to)
{
    return !FileEntries::Exists(from) || RenameEntry(from, to);
}

QString TrashPrefix(const QString &userFolder, int index)
{
    return ProjectFile::UndoFolder(userFolder, index) + QLatin1String(".trash");
}

// Trash folders left by a removal that was interrupted (a crash between the
// move aside and the removal).
void RemoveLeftoverTrash(const QString &userFolder)
{
    static const QRegularExpression trashName(QStringLiteral("^temp\\d+\\.trash\\d*$"));
    const QDir folder(userFolder);
    const QStringList names =
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (trashName.match(name).hasMatch())
            ProjectFile::RemoveDir(folder.filePath(name), {userFolder});
    }
}
} // namespace

qint64 UsedBytes(const QString &userFolder, int lastIndex)
{
    qint64 bytes = 0;
    for (int i = 0; i <= std::min(lastIndex, ProjectFile::kMaxUndoFolders - 1); ++i) {
        const QString folder = ProjectFile::UndoFolder(userFolder, i);
        const QFileInfo info(folder);
        if (info.isSymLink() || !info.isDir())
            continue;
        // Without FollowSymlinks the iterator does not descend into linked
        // folders; linked files are left out below.
        QDirIterator it(folder, QDir::NoFilter, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo entry = it.fileInfo();
            if (entry.isSymLink() || entry.isDir())
                continue;
            bytes += entry.size();
        }
    }
    return bytes;
}

double UsedGB(const QString &userFolder, int lastIndex)
{
    if (lastIndex < 0)
        return -1.0 / 1073741824.0;
    const double bytes = static_cast<double>(UsedBytes(userFolder, lastIndex)) - 1.0;
    return bytes * (1.0 / 1024.0) * (1.0 / 1048576.0);
}

double FreeGB(const QString &userFolder)
{
    if (Probe())
        return Probe()(userFolder);
    double total = -1.0;
    double freeSpace = -1.0;
    MP_UI_GetDiskSpaceInformationInGB(QFile::encodeName(userFolder).constData(), &total, &freeSpace);
    return freeSpace;
}

void SetFreeSpaceProbe(FreeSpaceProbe probe)
{
    Probe() = std::move(probe);
}

int AutoDeleteAmount(double usedGB, double freeGB, int lastIndex, int level, double minFreeGB)
{
    if (!NeedsDeletion(usedGB, freeGB, lastIndex, level, minFreeGB))
        return -1;
    const long long surplus = static_cast<long long>(lastIndex) - level + 1;
    const int byNumber = lastIndex >= level ? static_cast<int>(std::min<long long>(surplus, INT_MAX)) : 0;
    int bySpace = 0;
    if (freeGB < minFreeGB) {
        // Tiny undo folders make the quotient exceed any int.
        const double missing = (minFreeGB - freeGB) / (usedGB / (lastIndex + 1));
        bySpace = missing < static_cast<double>(INT_MAX) ? static_cast<int>(missing) : INT_MAX;
    }
    return std::max(byNumber, bySpace);
}

bool NeedsDeletion(double usedGB, double freeGB, int lastIndex, int level, double minFreeGB)
{
    if (usedGB <= 0.0 || freeGB <= 0.0)
        return false;
    if (freeGB >= minFreeGB && lastIndex < level)
        return false;
    // The only remaining undo point is never deleted.
    return lastIndex >= 1;
}

QString TrashFolder(const QString &userFolder, int index)
{
    const QString prefix = TrashPrefix(userFolder, index);
    if (!FileEntries::Exists(prefix))
        return prefix;
    for (int n = 1;; ++n) {
        const QString candidate = prefix + QString::number(n);
        if (!FileEntries::Exists(candidate))
            return candidate;
    }
}

SRemoveResult Remove(const QString &userFolder, int index, int count)
{
    count = std::clamp(count, 0, ProjectFile::kMaxUndoFolders);
    // holds[f]: the former index of the point that folder f holds, -1 none.
    std::vector<int> holds(static_cast<size_t>(count));
    std::iota(holds.begin(), holds.end(), 0);
    SRemoveResult result;
    if (index < 0 || index >= count) {
        result.order = holds;
        return result;
    }

    RemoveLeftoverTrash(userFolder);
    const auto folder = [&userFolder](int i) { return ProjectFile::UndoFolder(userFolder, i); };
    const QString trash = TrashFolder(userFolder, index);
    if (!MoveFolder(folder(index), trash)) {
        result.order = holds;
        return result;
    }
    holds[size_t(index)] = -1;

    int b = index;
    for (; b < count - 1; ++b) {
        if (!MoveFolder(folder(b + 1), folder(b)))
            break;
        holds[size_t(b)] = holds[size_t(b) + 1];
        holds[size_t(b) + 1] = -1;
    }
    if (b < count - 1) {
        // Refused: the folders go back to where they were.
        bool back = true;
        for (int c = b - 1; c >= index && back; --c) {
            back = MoveFolder(folder(c), folder(c + 1));
            if (back) {
                holds[size_t(c) + 1] = holds[size_t(c)];
                holds[size_t(c)] = -1;
            }
        }
        if (back && MoveFolder(trash, folder(index))) {
            // Nothing has changed.
            std::iota(holds.begin(), holds.end(), 0);
            result.order = holds;
            return result;
        }
    }

    ProjectFile::RemoveDir(trash, {userFolder});
    result.removed = true;
    for (int f : holds) {
        if (f < 0)
            break;
        result.order.push_back(f);
    }
    return result;
}

void SetRenameSeam(RenameSeam seam)
{
    Seam() = std::move(seam);
}
} // namespace UndoFolders
