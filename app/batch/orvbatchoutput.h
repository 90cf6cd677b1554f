#pragma once
// The batch run's output files and its progress text.
//
// An output name is the row's title with the ending the file is written
// under (a 32-bit TIFF, chosen as ".tif32", is a ".tif"); a name taken
// already gets "_0", "_1" and so on. No name is reserved ahead: the writer
// writes its staged file beside the target, and only the finished file takes
// a name, in one step that fails when the name is taken (CommitResult), so
// that no file of the user's is written over, not one created after the
// choice and not one a link at that name points to (a dangling link counts
// as taken). A run that is killed leaves no file under a result's name, only
// the writer's staged file; the run's journal in the per-user folder names
// its target folder and titles, so that the next start and the next run
// remove what it left (SweepInterruptedRun).

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace BatchOutput
{
// The batch's progress category: the run opens it alone and locks the set.
inline constexpr unsigned int kProgressCategory = 11;

// Whether a name is taken: by a file, a folder or any link, dangling or not.
bool NameTaken(const QString &path);

// The first path of title + ending, title_0 + ending, ... in targetFolder
// that nothing takes now (ending with its dot); empty when there is none.
QString FreePath(const QString &targetFolder, const QString &title, const QString &ending);

// Moves the finished staged file into targetFolder under the first free name
// of title and ending, never over an entry: a name taken in the meantime
// moves it on to the next one. The path it took, or empty with the reason in
// error; the staged file is then still there.
QString CommitResult(const QString &staged, const QString &targetFolder, const QString &title,
                     const QString &ending, QString *error = nullptr);

// The journal of the batch run in the per-user folder (ending in "/").
QString JournalPath(const QString &userFolder);
// Notes a run into targetFolder with the titles of its rows and the ending
// of its files before it writes anything; false when the note could not be
// written (the run goes on: its own writes still clear their staging).
bool BeginRun(const QString &journal, const QString &targetFolder, const QString &ending, const QStringList &titles);
// The run has ended: its journal goes.
void EndRun(const QString &journal);
// When a journal is there, the run it names did not end: the staged files
// it left in its target folder under the names of its rows are removed
// (only files older than this start, never a link), and the journal with
// them. Run at the start and before every run.
void SweepInterruptedRun(const QString &journal);

// "3/10 abgeschlossen - geschätze Restzeit: 2 Minuten 15 Sekunden": the rows
// done of total, then the remaining time when it is at least one second.
QString ProgressText(int done, int total, double remainingMs);
} // namespace BatchOutput
