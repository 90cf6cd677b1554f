#pragma once
// What an interrupted video export leaves behind, and its removal at the
// next start.
//
// The video export renders its frames into a folder of its own in the
// per-user folder, "video-XXXXXX", and notes there, before anything else is
// written, which movie they are for; the movie is then staged beside its
// target ("<movie>.XXXXXX.part", engine/core/stagedfile.h) and renamed into
// place, and the folder goes last. A kill on the way leaves the folder, and
// perhaps the staged movie; the next start removes both: only folders of
// exactly that name pattern that are real folders (a link of that name is
// left alone), and beside the noted movie only its stale staging.

#include <QtCore/QString>

namespace AnimStaging
{
// The frame folder's name pattern, for QTemporaryDir below the per-user folder.
inline constexpr const char *kVideoFrameFolder = "video-XXXXXX";

// Notes in frameFolder the movie its frames are for. False when the note
// could not be written.
bool NoteMovie(const QString &frameFolder, const QString &moviePath);

// Removes the frame folders an interrupted export left in userFolder (with
// its trailing "/"), and the staged movies they note.
void RemoveLeftovers(const QString &userFolder);
} // namespace AnimStaging
