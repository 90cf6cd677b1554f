#pragma once
// The camera data of a photo (maker, model, capture time, ISO speed,
// exposure time) as its loaded exposure holds it, and the ways it travels in
// and out of files FreeImage alone would leave without it.
//
// FreeImage keeps EXIF as tags per metadata model, but only its JPEG writer
// stores them, and then only as the raw EXIF block a JPEG came with; its TIFF
// writer is helped by model/imagefile/tiffexif.h, its PNG writer stores no EXIF at all
// and its PNG reader reads none. Its RAW reader takes the metadata from the
// embedded preview alone, so a RAW file whose camera stands in its own first
// directory (a DNG with a plain preview) reads as one without any.

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstdint>

struct FIBITMAP;
class CExposure;

struct SCameraData
{
    QString maker;
    QString model;
    QString dateTime;         // "YYYY:MM:DD HH:MM:SS", when the file was last written
    QString dateTimeOriginal; // the same form, when the photo was taken
    int iso = 0;              // 0: unknown
    float exposureTime = 0.0f; // seconds; 0: unknown

    bool IsEmpty() const;
};

// What the exposure read of its file (CExposure::GetExif).
SCameraData CameraDataOf(const CExposure &exposure);

// An exposure time in seconds as the rational EXIF stores: 1/n for the
// usual fractions of a second, else thousandths reduced (0.4 s: 2/5).
// {0, 0} for no time.
struct SRational
{
    uint32_t numerator = 0;
    uint32_t denominator = 0;
};
SRational ExposureTimeRational(float seconds);

// Writes the camera data into the bitmap's EXIF tags (Make, Model, DateTime
// in the main directory; DateTimeOriginal, ISOSpeedRatings, ExposureTime in
// the EXIF directory), in place of tags of the same name; what the data does
// not know is left as the bitmap has it.
void SetCameraTags(FIBITMAP *bitmap, const SCameraData &camera);

// Adds the tags of an EXIF TIFF structure (as a JPEG's APP1 block holds it
// after "Exif\0\0", or a PNG's eXIf chunk) to the bitmap, through FreeImage's
// own EXIF reader, so that keys, types and descriptions are the ones every
// JPEG gets. Tags the bitmap has already stay, unless replace is set.
// Nothing happens to a block whose directories do not lie inside it.
void AttachExifStructure(FIBITMAP *bitmap, const QByteArray &tiff, bool replace = false);

// The camera tags of a TIFF-based file (DNG and the TIFF-based camera RAW
// formats): its first directory's maker, model, time, artist and copyright,
// with the EXIF and GPS directories it points to, attached to the bitmap as
// AttachExifStructure does. The file's own texts win over FreeImage's (its
// RAW reader gives the decoder's short forms, "Leica" for "Leica Camera
// AG"). Nothing for any other file.
void AttachTiffCameraTags(FIBITMAP *bitmap, const QString &path);

// The EXIF structure of a PNG file's eXIf chunk, empty without one (or for
// no PNG).
QByteArray PngExifStructure(const QString &path);

// Inserts an eXIf chunk holding the TIFF structure tiff behind the header of
// the PNG at path, in place of any it had. False, with the file as it was,
// when it is no PNG or cannot be rewritten.
bool AddPngExifChunk(const QString &path, const QByteArray &tiff);
