#pragma once
// Camera metadata in TIFF files written by FreeImage.
//
// FreeImage reads a TIFF's EXIF tags but its TIFF writer (as built against
// the system's libtiff) stores none of them: a result saved as TIFF would lose
// camera, lens, exposure and GPS data. After FreeImage has written the file,
// the tags are added here: the main tags the first directory does not hold
// yet, plus an EXIF and a GPS directory linked from it. Only the new entries
// and a new first directory are appended; the picture data are not touched.

#include <QtCore/QString>

struct FIBITMAP;

// Adds the bitmap's EXIF main, EXIF and GPS tags to the little-endian
// classic TIFF at path. Returns true when the file holds them afterwards
// (also when the bitmap has none); false, leaving the file as it was, when it
// is no such TIFF or cannot be read or written.
bool AppendExifToTiff(const QString &path, FIBITMAP *bitmap);
