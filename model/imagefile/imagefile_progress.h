#pragma once
// Reading an image file through FreeImage while reporting how far the read
// has come.
//
// FreeImage has no progress callback, but its readers pull the file through
// the I/O functions they are given, a few kilobytes at a time, as they
// decode: the share of the file read so far is the share of the decode done.

#include <QtCore/QString>

#include <functional>

struct FIBITMAP;

// Called with the share of the file read so far (0 to 1), from the thread
// that loads, at most once per hundredth.
using ImageReadProgress = std::function<void(float)>;

// Files smaller than this load in a moment; they report nothing.
constexpr qint64 kImageReadProgressMinimumBytes = qint64(1) << 20;

// FreeImage_Load of the file in the given FreeImage format with flags, the
// path in the file system's encoding; null when the file cannot be opened
// or FreeImage fails. A TIFF's IPTC tags that FreeImage's reader would read
// past are hidden from it, their records handed over safely
// (model/imagefile/tiffexif.h): every read of an outside file goes through here. A
// camera RAW file is read in the decoder's own process (model/rawdecoder.h).
FIBITMAP *LoadFreeImageFile(int format, const QString &path, int flags, const ImageReadProgress &progress);

// Called with the format and flags of every read that reaches FreeImage
// through LoadFreeImageFile, before it starts; empty by default. Set it only
// while no file is being read (tests count decodes with it).
using FreeImageReadObserver = std::function<void(int format, int flags)>;
void SetFreeImageReadObserver(FreeImageReadObserver observer);
