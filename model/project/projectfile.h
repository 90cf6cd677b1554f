#pragma once
// The project file and its data folder on disk: names, the keys the file
// carries of its own, saving as one transaction, opening, and the folder
// operations that move undo points between the per-user folder and the data
// folder.
//
// A save never changes the project a user has until the new one is complete.
// The participants (IProject) and the undo copies write into a staging data
// folder "<data>.saving", seeded with the old data folder's files; the
// project file goes to "<project>.saving". Both carry the save's token (a
// key of the staged file, a marker file in the folders), and so does the
// old data folder before it moves aside: only entries with the token are
// ever settled, renamed or deleted, never a user's entry of such a name.
// Only when everything was written
// is the old data folder renamed to "<data>.old", the staging folder into its
// place and the new project file over the old one; then "<data>.old" goes.
// The new project file appears last but one: while it exists beside the
// project, the new project is complete, so an interrupted swap is finished
// from there; without it the swap is rolled back. Both saving and opening
// first settle such a leftover (RecoverInterruptedSave).
//
// Data folders may come from elsewhere: no symbolic link inside them is
// followed when copying or deleting, and every deletion is checked to lie
// inside the folders the caller owns.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

class CIniFile;

namespace ProjectFile
{
inline constexpr int kVersion = 300;
inline constexpr int kSaveMode = 8;
// Save mode of a project file that names none.
inline constexpr int kDefaultLoadSaveMode = 3;
// Undo folders are numbered below this.
inline constexpr int kMaxUndoFolders = 50000;

// ".acutixProject" and ".acutixdata".
QString ProjectEnding();
QString DataEnding();

// The data folder of a project file: its path without the last ending (when
// the file name has one) + ".acutixdata".
QString DataFolder(const QString &projectPath);
// A chosen save path with ".acutixProject" appended unless it already ends
// with exactly that text.
QString WithProjectEnding(const QString &chosenPath);
// "temp%d" below folder (folder without a trailing separator).
QString UndoFolder(const QString &folder, int index);

struct SSaveRequest
{
    QString projectPath;
    bool postProcessing = false;
    // The copy written into an undo point.
    bool undoCopy = false;
    // Copy the undo folders of userFolder into the data folder and write
    // "timeline.ini" (the engine's save-timeline mode).
    bool saveTimeline = false;
    int undoLevel = -1;
    // The per-user folder, with or without a trailing separator.
    QString userFolder;
};

enum class ESaveResult
{
    Saved,
    ProjectFileError,  // the project file (or its folder) cannot be written
    DataFolderError,   // the staging data folder cannot be made or seeded
    ParticipantError,  // a participant did not write everything
    TimelineError,     // an undo copy or "timeline.ini" failed
    SwapError,         // the swap failed; the old project is back in place
    Interrupted,       // the test seam stopped the swap midway
};

struct SSaveOutcome
{
    ESaveResult result = ESaveResult::Saved;
    // The file or folder the failure is about.
    QString path;
    bool Ok() const { return result == ESaveResult::Saved; }
};

// Writes the project file and its data folder as one transaction (above).
// On any failure the project file and data folder are as they were and no
// staging file or folder is left.
SSaveOutcome Save(const SSaveRequest &request);

// Settles a save that was interrupted during its swap: finished when the new
// project file was complete, rolled back otherwise. Leftover staging is
// removed. False when a rename that was needed failed.
bool RecoverInterruptedSave(const QString &projectPath);
// RecoverInterruptedSave for every project of folder that left staging
// there, also one whose project file never got its name (a first save).
void RecoverInterruptedSavesIn(const QString &folder);

enum class EOpenResult
{
    Opened,
    Incomplete,   // project file or data folder missing
    Incompatible, // Version above kVersion
};

struct SProjectInfo
{
    int saveMode = kDefaultLoadSaveMode;
    bool postProcessing = false;
    bool undoCopy = false;
    // "timeline.ini" found in the data folder.
    bool hasTimeline = false;
    // Its undo level, bounded by the undo folders that are really there.
    int undoLevel = -1;
};

// Settles an interrupted save, then reads the project file into project and
// its own keys into info. The caller loads the participants with
// IProject::Load(project, DataFolder(path)).
EOpenResult Read(const QString &projectPath, CIniFile &project, SProjectInfo &info);

// The undo level "timeline.ini" of a data folder gives, bounded to the
// consecutive folders temp0, temp1, ... that exist (none: -1) and to
// kMaxUndoFolders - 1. -1 without "timeline.ini".
int TimelineLevel(const QString &dataFolder);

// Copies the undo folders temp0 .. level of the data folder into the
// per-user folder, each replacing the one there only once its copy is
// complete; progress(i) after folder i. The first copy that fails ends the
// restore, so that the points restored stay numbered without a gap. Returns
// the highest index restored (-1 for none).
int RestoreUndoFolders(const QString &dataFolder, const QString &userFolder, int level,
                       const std::function<void(int index)> &progress = {});

// Copies the folder tree source into destination (created with its missing
// parents), existing files replaced only with overwrite. Symbolic links are
// neither followed nor copied. False when source is no folder (or a link), or
// anything failed to copy; the loop goes on after a failure.
bool CopyDir(const QString &source, const QString &destination, bool overwrite);

// Removes the folder tree path, provided it lies inside one of roots (checked
// with the links of its parents resolved). A link is removed itself, never
// what it points to. True when the folder is gone or was never there; the
// first failure stops and returns false.
bool RemoveDir(const QString &path, const QStringList &roots);

// Replaces destination by a complete copy of source: copied to
// "<destination>.part" first; destination removed (inside roots) and the
// copy renamed into place only when it is complete. A missing source leaves
// destination as it is and returns false.
bool ReplaceDir(const QString &source, const QString &destination, const QStringList &roots);

// For tests: called before the project file is staged (0: the participants
// and undo copies written) and before each step of the swap (1: old data folder moved
// aside, 2: staging folder moved in, 3: project file committed, 4: old data
// folder removed). Returning false stops the save right there, as a kill
// would; the outcome is then Interrupted. nullptr restores the default.
using SwapStepHook = std::function<bool(int step)>;
void SetSwapStepHook(SwapStepHook hook);
} // namespace ProjectFile
