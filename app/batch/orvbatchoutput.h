#pragma once
// The batch run's output files and its progress text.
//
// An output name is the row's title with the format's extension; a name
// taken already gets "_0", "_1" and so on. The name is reserved by creating
// an empty file exclusively, so that no file of the user's is written over:
// not one created after the choice, and not one a link at that name points
// to (a dangling link counts as taken). The file writer then replaces the
// empty file through its own staged write; when the write fails, the caller
// removes the reservation again.

#include <QtCore/QString>

namespace BatchOutput
{
// The batch's progress category: the run opens it alone and locks the set.
inline constexpr unsigned int kProgressCategory = 11;

// The path reserved in targetFolder for title + extension (extension with
// its dot), or empty with the reason in error when no name could be created.
QString ReservePath(const QString &targetFolder, const QString &title, const QString &extension,
                    QString *error = nullptr);

// Whether a name is taken: by a file, a folder or any link, dangling or not.
bool NameTaken(const QString &path);

// Removes a reservation whose write failed, when it is still the empty file
// ReservePath made (a write that failed half-way leaves nothing else).
void ReleasePath(const QString &path);

// "3/10 abgeschlossen - geschätze Restzeit: 2 Minuten 15 Sekunden": the rows
// done of total, then the remaining time when it is at least one second.
QString ProgressText(int done, int total, double remainingMs);
} // namespace BatchOutput
