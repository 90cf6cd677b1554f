#pragma once
// The folder of a shoot for the batch benchmark and the batch window's
// pictures: JPEGs of the photo and camera RAW files (DNG) whose sensor data
// is the photo sampled through an RGGB mosaic, with an embedded preview of
// the photo as cameras store it.

#include "tools/imagefile.h"

#include <QtCore/QString>

// Writes the photo as an 8-bit JPEG of the given quality.
bool WriteBatchJpeg(const QString &path, const SToolPicture &photo, int quality);

// Writes a CFA DNG of the photo: a 16-bit RGGB mosaic of its size and a
// JPEG preview of previewWidth x previewHeight. portrait turns both by a
// quarter, as a camera held upright stores them.
bool WriteBatchDng(const QString &path, const SToolPicture &photo, int previewWidth, int previewHeight,
                   bool portrait);

// jpegs JPEGs and dngs DNGs of the photo in folder, named "Foto_01.jpg" ...
// and "Roh_01.dng" ...; the first DNG is portrait when asked. False when a
// file could not be written.
bool WriteBatchFolder(const QString &folder, const SToolPicture &photo, int jpegs, int dngs, bool portraitDng);
