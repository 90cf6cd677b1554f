#pragma once
// Writing an image file through FreeImage with every write checked.
//
// FreeImage's writers (and libtiff under its TIFF writer) go on after a write
// failed and report success: on a full disk FreeImage_Save left a cut PNG or
// an empty TIFF and said it had saved them. Here the file is written through
// a handle of our own (StagedFile::CFileSink), which notes the first write
// the file system did not take whole, and the save fails with the system's
// reason. The written part is handed to the disk as it goes, so that the
// sync before a rename finds most of a large file already there.

#include <QtCore/QByteArray>
#include <QtCore/QString>

struct FIBITMAP;

// FreeImage_Save(format, bitmap, path, flags), the file written through a
// checked handle; an existing file at path is cut to nothing first. False
// when the file cannot be opened, FreeImage fails, or any write or the close
// failed; error (when given) then says why: the system's reason, or empty
// when FreeImage itself gave up. The caller syncs the file.
bool SaveFreeImageFile(int format, FIBITMAP *bitmap, const QString &path, int flags, QString *error = nullptr);

// FreeImage's encoding of the bitmap into bytes, the same bytes
// SaveFreeImageFile writes; false when FreeImage fails or memory is short.
bool EncodeFreeImage(int format, FIBITMAP *bitmap, int flags, QByteArray &bytes);

// Writes bytes as the whole file at path through the checked handle, as
// SaveFreeImageFile writes an encoding; the caller syncs the file.
bool SaveEncodedFile(const QByteArray &bytes, const QString &path, QString *error = nullptr);
