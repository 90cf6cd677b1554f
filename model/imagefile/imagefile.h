#pragma once
// Opening image files with FreeImage safely.
//
// Every image file comes from outside. Before FreeImage reads pixels, the
// file's header is checked: the declared size must fit the series' limit and,
// for formats stored without compression, the bytes the file really holds;
// an EXR file's header and chunk table must lie inside the file (FreeImage's
// EXR reader does not stop at the end of a truncated file). A format without
// such a check is not read at all, and a read during which FreeImage reports
// damage fails (model/imagefile/freeimagemessages.h). Paths reach FreeImage in the file
// system's own encoding, so names with umlauts load.

#include "model/imagefile/imagefile_progress.h"
#include "model/rawloadsettings.h"

#include <QtCore/QByteArray>
#include <QtCore/QSize>
#include <QtCore/QString>

#include <cstdint>

struct FIBITMAP;

// The largest picture a series can hold, in pixels: its RGB48 buffer,
// w x h x 6 bytes, stays below 4 GiB.
constexpr int64_t kMaxImagePixels = 715827882;

enum class EImageFileCheck
{
    eOk,
    eNotFound,     // no file of that name
    eNotAnImage,   // unknown format, one FreeImage cannot read, or one without a header check
    eDamaged,      // the header is inconsistent or declares more than the file holds, or
                   // FreeImage reported damage while it read the picture
    eTooLarge,     // more than kMaxImagePixels pixels
};

// True when path names a regular file, directly or through symbolic links.
// Whatever the program opens for reading from a name it did not make itself
// (pictures, their metadata, projects) must pass this first: reading a named
// pipe blocks until some writer appears, a device may never end, and a
// folder is no file at all.
bool IsRegularFile(const QString &path);

// The FreeImage format of a file (from its contents, else its name), -1 when
// unknown or not readable.
int ImageFileFormat(const QString &path);

// Why a file whose format is unknown (ImageFileFormat -1) is refused: it is
// missing, or it is no picture that can be read.
EImageFileCheck UnreadableFileCheck(const QString &path);

// The size a picture file declares, read from its header alone; invalid
// for a file that is no readable picture or whose format cannot be read
// without its pixels.
QSize PictureSizeInFile(const QString &path);

// True for the FreeImage formats that have a header check of their own, the
// only ones read; the open dialogs offer no other.
bool IsCheckedImageFormat(int format);

// Checks the file's header against its size and the pixel limit; format is
// ImageFileFormat(path). Reads only the header.
EImageFileCheck CheckImageFile(const QString &path, int format);

// The translated text of a failed check, without the file name.
QString ImageFileCheckMessage(EImageFileCheck check);

// Loads an image file the way the application opens pictures: JPEG with
// accurate decoding and FreeImage's own EXIF rotation, a camera RAW file as
// its full decode after measuring its embedded preview's average luminance
// (written to previewLuminance when given; -1 for other formats, not a
// number when the preview cannot be read), every other format with its
// native pixel type. Null on any failure, with the reason in check when
// given (eOk when FreeImage itself failed without a word, eDamaged when it
// reported damage: a JPEG that ends early, a TIFF strip it could not read).
// progress, when given, hears how far the read of a large file has come.
FIBITMAP *LoadImageFile(const QString &path, float *previewLuminance, EImageFileCheck *check = nullptr,
                        const ImageReadProgress &progress = {});

// Turns a bitmap upright by its EXIF orientation (orientations 3, 6 and 8)
// when enabled; returns the new bitmap and unloads the old one, or the
// bitmap itself when nothing is turned. Bitmaps that FreeImage already turned
// while loading carry orientation 1 and are left alone.
FIBITMAP *RotateFreeImageByExifOrientation(FIBITMAP *bitmap, bool enabled);

// FreeImage's RAW reader hands back every decode of a camera RAW file (the
// full picture and the embedded preview) already turned upright, yet keeps
// the file's EXIF orientation. Sets that tag to 1 on a bitmap read from a
// RAW file, so that neither the automatic rotation nor a viewer of a picture
// saved with its metadata turns it a second time.
void MarkRawDecodeUpright(FIBITMAP *bitmap);

// Sends libtiff's warnings and errors (unknown tags in a file, tags of an
// unexpected type, failed reads) to FreeImage's message handler while the
// engine's diagnostic output is on, and nowhere otherwise: never straight to
// the terminal. libtiff's complaints about the EXIF tags FreeImage's TIFF
// reader and writer look up in directories without them, dozens a file, are
// dropped. Installed once; every image read and write calls it.
void RouteTiffMessages();

// The colour profile of an image file of the given FreeImage format that
// FreeImage loaded into bitmap (with or without pixels); empty without one.
// A TIFF file's profile is read from its first directory instead: FreeImage's
// TIFF reader hands back a profile it has already freed when the file has an
// EXIF directory.
QByteArray ImageFileProfile(const QString &path, int format, FIBITMAP *bitmap);
