#pragma once
// Entries of the file system taken as they are: a link is an entry of its
// own, never the file or folder it points to. Deleting, moving and
// replacing files of the program's folders go through these, so that a link
// placed there moves or counts as itself and nothing is done through it.

#include <QtCore/QString>

namespace FileEntries
{
// The entry is there, as a link or otherwise (a dangling link counts). One
// lstat, so loops over many folders can ask it freely.
bool Exists(const QString &path);

// Renames the entry itself: a link stays a link. Never replaces an entry
// that is there, so a refused rename can always be undone by the caller.
// False when to exists or the rename failed; nothing has moved then.
bool Rename(const QString &from, const QString &to);
} // namespace FileEntries
