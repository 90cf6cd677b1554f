#pragma once
// Image files the model's tests write for themselves with FreeImage (and, for
// what FreeImage cannot write, byte by byte): no picture file is shipped.

#include "tests/support/filebytes.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct FIBITMAP;

// A bitmap that unloads itself.
struct SBitmapDeleter
{
    void operator()(FIBITMAP *bitmap) const;
};
using BitmapPtr = std::unique_ptr<FIBITMAP, SBitmapDeleter>;

// A bitmap as a header-only load gives it: sizes and type, no pixels. Made
// from a bare BMP header, so that even a large one costs nothing.
BitmapPtr MakeHeaderOnlyBitmap(int width, int height);

// Writes the marked picture of MakeMarkedBitmap(width, height) in the given
// FreeImage pixel type and format.
bool WritePicture(const QString &path, int format, int type, int width, int height, int flags = 0);

// One EXIF tag for MakeExifBlock. ifd 0 is the main directory (IFD0), 1 the
// EXIF directory, 2 the GPS directory. type 2 ASCII (text), 3 SHORT, 4 LONG,
// 5 RATIONAL, 10 SRATIONAL (values in numerator, denominator pairs; a
// negative numerator as its two's complement).
struct SExifTag
{
    int ifd;
    uint16_t tag;
    uint16_t type;
    std::vector<uint32_t> values;
    std::string text;
};

// An APP1 EXIF block as FreeImage keeps it under FIMD_EXIF_RAW: "Exif\0\0"
// followed by a little-endian TIFF structure with the given tags.
QByteArray MakeExifBlock(const std::vector<SExifTag> &tags);
// Attaches the block to the bitmap, so that a JPEG saved from it carries it.
bool AttachExifBlock(FIBITMAP *bitmap, const QByteArray &block);
// The orientation tag alone (1 upright, 3 turned 180 degrees, 6 and 8 turned
// by a quarter).
QByteArray MakeOrientationExif(int orientation);

// A 24-bit bitmap of w x h whose colour tells where a pixel is: red grows
// to the right, green downwards (in picture rows, top first), blue 0; the
// top-left 4 x 4 block is white so that turns are easy to see.
FIBITMAP *MakeMarkedBitmap(int width, int height);

// A folder that lives as long as the object.
class CFixtureFolder
{
public:
    CFixtureFolder();
    QString Path(const QString &name) const;

private:
    QTemporaryDir m_dir;
};

// Writes raw bytes to a file.
bool WriteBytes(const QString &path, const QByteArray &bytes);

// --- special files ---

// Makes a named pipe at path.
bool MakeNamedPipe(const QString &path);
// Runs work on a thread of its own and tells whether it ended without ever
// waiting on the named pipe at fifo. Should it still run after a few
// seconds, it is taken to wait on the pipe: the pipe's writing end is opened
// and closed again until the work has ended (an end of file to the reader),
// so that a test of a reader that blocks fails instead of hanging.
bool EndsWithoutWaitingOnPipe(const QString &fifo, const std::function<void()> &work);

// --- loader fixtures ---

// Saves a bitmap with FreeImage under a path of any spelling.
bool SaveFixture(FIBITMAP *bitmap, int format, const QString &path, int flags = 0);
// Loads an image file in the format its contents show; empty when FreeImage
// does not know the format or cannot load it.
BitmapPtr LoadBitmap(const QString &path);
// Sets the EXIF main "Orientation" tag of a bitmap in memory.
bool SetOrientationTag(FIBITMAP *bitmap, int orientation);
// The EXIF main orientation of a bitmap, 0 without the tag.
int OrientationTag(FIBITMAP *bitmap);
// The colour of a pixel counted from the top-left of the picture as shown
// (24- or 32-bit bitmaps).
struct SRgb
{
    int r, g, b;
};
SRgb PixelFromTop(FIBITMAP *bitmap, int x, int y);

// MakeMarkedBitmap(width, height) with the orientation tag in an APP1
// block, saved as JPEG at the best quality.
bool WriteOrientedJpeg(const QString &path, int width, int height, int orientation);

// A minimal uncompressed DNG: IFD0 an 8-bit RGB thumbnail of grey level
// thumbGrey, its SubIFD a 16-bit RGGB mosaic of rawWidth x rawHeight.
QByteArray MakeMinimalDng(int rawWidth, int rawHeight, int thumbWidth, int thumbHeight, int thumbGrey = 128);
// An uncompressed 8-bit RGB TIFF of a 24-bit bitmap whose main directory
// carries the orientation tag (FreeImage does not write it itself) and, when
// privateTag is not 0, a text under that tag, which no reader knows.
QByteArray MakeOrientedTiff(FIBITMAP *bitmap, int orientation, uint16_t privateTag = 0);

// --- camera masters ---

// A small JPEG whose comment reads "STALE-CAMERA-THUMBNAIL": stands for the
// thumbnail a camera stores of the unedited photo.
QByteArray MakeStaleThumbnailJpeg();
// Links a second directory (IFD1) holding the JPEG picture as thumbnail to
// the main directory of an EXIF block of MakeExifBlock.
void AppendExifThumbnail(QByteArray &block, const QByteArray &picture);
// A small but well-formed RGB display profile (header and an empty tag
// table) that every writer accepts.
QByteArray MakeTestProfile();
// A JPEG as a camera writes it: the marked picture, EXIF (Make "TestCam")
// with the stale thumbnail as IFD1, and the test profile.
bool WriteCameraJpeg(const QString &path, int width, int height);
// The colour profile a JPEG, PNG or TIFF file stores, read from the file.
QByteArray StoredProfile(const QString &path);

// --- comparing written files ---

// A 16-bit RGB (else 8-bit RGB) picture with every kind of content a codec
// meets: noise in all 16 bits, flat rows and ramps.
BitmapPtr MakeCodecPicture(bool sixteenBit, int width, int height);

// Expects two bitmaps of one type and size with the same bytes in every row.
void ExpectSamePixels(FIBITMAP *a, FIBITMAP *b);
// Every tag of a metadata model as text: id, type and value bytes (some tags
// the reader makes have no key), sorted.
std::vector<std::string> Tags(FIBITMAP *bitmap, int model);
// Expects the same resolution and the same tags of every metadata model.
void ExpectSameMetadata(FIBITMAP *a, FIBITMAP *b);
