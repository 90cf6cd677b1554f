#pragma once
// Writing an image file through FreeImage with the file's data handed to
// the disk as it goes.
//
// A save syncs its file before it takes the target's name. Written whole and
// then synced, a large picture waits for the disk after the last byte: the
// file system starts writing it back only when it is closed or synced. Here
// the written part is handed to the disk every few megabytes while FreeImage
// goes on writing (write-back started, not waited for), so that the sync
// finds most of the file already on the disk. The bytes are FreeImage's.

#include <QtCore/QString>

struct FIBITMAP;

// FreeImage_Save(format, bitmap, path, flags), the file written through a
// handle of our own; an existing file at path is cut to nothing first. False
// when the file cannot be opened or FreeImage fails.
bool SaveFreeImageFile(int format, FIBITMAP *bitmap, const QString &path, int flags);
