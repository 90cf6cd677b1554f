#pragma once
// The undo points on disk as the timeline keeps them: the folders temp0,
// temp1, ... of the per-user folder, numbered without gaps, folder i holding
// undo point i. Here: removing one point and moving the later ones down, the
// disk use of all points, and the arithmetic of the automatic clean-up.
//
// The folders are the user's work. A removal therefore first moves the
// point's folder aside under a trash name: when that is refused, nothing has
// changed. The later folders then move down one by one; a refused move stops
// them and the ones already moved go back, so that the folders end in the
// order they had. Only when every step succeeded is the trash folder removed.
// Symbolic links are never followed: a link named like an undo folder is
// moved and removed as a link, and its target is neither counted nor touched.

#include <QtCore/QString>

#include <functional>
#include <vector>

namespace UndoFolders
{
// The bytes of the files in the undo folders 0 .. lastIndex of userFolder
// and their sub-folders (hidden files and links left out). 0 when lastIndex
// is negative.
qint64 UsedBytes(const QString &userFolder, int lastIndex);

// The disk use in GB of 2^30 bytes, counted from -1 byte: positive only when
// at least one byte was found, so that a result <= 0 reads as unknown.
double UsedGB(const QString &userFolder, int lastIndex);

// Free GB of the volume that holds userFolder; -1 when it cannot be read.
double FreeGB(const QString &userFolder);

// For tests: replaces the query of the free space. nullptr restores it.
using FreeSpaceProbe = std::function<double(const QString &userFolder)>;
void SetFreeSpaceProbe(FreeSpaceProbe probe);

// How many of the oldest undo points to delete so that at most level remain
// and the free space reaches minFreeGB; -1 (or 0) for none. The only
// remaining point is never counted. usedGB and freeGB as above, lastIndex
// the index of the newest point. The count by space is clamped to INT_MAX.
int AutoDeleteAmount(double usedGB, double freeGB, int lastIndex, int level, double minFreeGB);

// Whether the clean-up deletes the oldest point once more: too many points
// or too little space, both figures known, and more than one point left.
bool NeedsDeletion(double usedGB, double freeGB, int lastIndex, int level, double minFreeGB);

struct SRemoveResult
{
    // The point is gone from the numbered folders.
    bool removed = false;
    // The former indexes of the points that temp0, temp1, ... hold now, in
    // this order, up to the first gap: the entries that stay in step.
    std::vector<int> order;
};

// Removes undo point index of the count points 0 .. count - 1 and moves the
// later ones down by one (above). An index outside 0 .. count - 1 changes
// nothing. A folder that is missing counts as moved, so that one lost
// earlier does not block the others.
SRemoveResult Remove(const QString &userFolder, int index, int count);

// The name the folder of undo point index goes to before it is removed.
// Leftovers of an interrupted removal are cleared by the next one.
QString TrashFolder(const QString &userFolder, int index);

// For tests: decides each rename of Remove (true: go ahead with it; false:
// refuse it). nullptr restores plain renames.
using RenameSeam = std::function<bool(const QString &from, const QString &to)>;
void SetRenameSeam(RenameSeam seam);
} // namespace UndoFolders
