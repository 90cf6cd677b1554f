#pragma once
// Header checks of CheckImageFile that read the file through a callback:
// Photoshop files (imagefile_psd.cpp), JPEG (imagefile_check.cpp, its
// application segments in imagefile_exif.cpp), PNG, GIF, Radiance, JPEG 2000 and
// camera RAW files (imagefile_formats.cpp). Each reads only what FreeImage would trust
// and answers eOk only when the file's structure holds together.

#include "model/imagefile/imagefile.h"

#include <cstdint>
#include <functional>

// Exactly count bytes at offset of the file being checked into target, or
// false when the file does not hold them.
using ImageFileRead = std::function<bool(int64_t offset, void *target, int64_t count)>;

// FreeImage's PSD reader trusts every length and count a file declares: it
// decodes run-length rows past the end of its row buffer, reads resource
// blocks by the sizes they claim and allocates what the header asks for. So
// a PSD reaches it only when its whole structure holds together: header,
// colour mode data, image resources, layers and masks, and every row of the
// merged picture it decodes.
EImageFileCheck CheckPsd(const ImageFileRead &read, int64_t fileSize);

// A JPEG file, or a JPEG held inside another one (a thumbnail): the
// segments up to the first scan, the application segments FreeImage parses
// (JpegAppSegmentFits), a frame its scan can code, and the end marker.
EImageFileCheck CheckJpeg(const ImageFileRead &read, int64_t size);

// Whether the payload of an application segment (marker 0xE0 to 0xEF; the
// bytes after its length field) holds the structure FreeImage's JPEG reader
// trusts: EXIF directories and their thumbnail, a JFXX thumbnail, IPTC
// records (model/imagefile/imagefile_exif.cpp).
bool JpegAppSegmentFits(int marker, const unsigned char *data, int64_t length);

// The EXIF directories of a TIFF-ordered block (as in an APP1 "Exif" segment
// after its six-byte name, or a Photoshop EXIF resource), and a block of IPTC
// records, as FreeImage's metadata readers walk them.
bool ExifBlockFits(const unsigned char *tiff, int64_t length);
bool IptcRecordsFit(const unsigned char *data, int64_t length);

// A PNG: signature, header chunk, and a chain of chunks inside the file up
// to the end chunk, with picture data.
EImageFileCheck CheckPng(const ImageFileRead &read, int64_t fileSize);

// A GIF: screen descriptor, colour tables, and blocks inside the file up to
// the trailer, each picture with a code size its decoder can take.
EImageFileCheck CheckGif(const ImageFileRead &read, int64_t fileSize);

// A Radiance picture: its text header with the size line FreeImage reads,
// and at least the bytes the smallest coding of that many rows takes.
EImageFileCheck CheckHdr(const ImageFileRead &read, int64_t fileSize);

// A JPEG 2000 file or bare codestream: the boxes up to the codestream, its
// size segment, and its end marker at the end.
EImageFileCheck CheckJpeg2000(const ImageFileRead &read, int64_t fileSize);

// The first directory of a TIFF, which FreeImage's TIFF reader shows, must
// be the file's own picture: not a reduced-resolution copy (NewSubfileType
// bit 0), and not the preview of a DNG whose sensor data LibRaw could not
// read (such a file falls back from the RAW reader to the TIFF reader).
EImageFileCheck CheckTiffMainPicture(const ImageFileRead &read, int64_t fileSize);

// Every directory of a TIFF that FreeImage's TIFF and EXIF readers reach:
// the chain without loops, the sub-directories (SubIFDs, EXIF, GPS,
// interoperability), each entry's value inside the file, and of each
// picture a sample layout its photometric interpretation can hold, a colour
// map of the size its depth needs, and strips or tiles inside the file that
// hold an uncompressed picture in full.
EImageFileCheck CheckTiffStructure(const ImageFileRead &read, int64_t fileSize);
// A camera RAW file built on TIFF (DNG and most others; LibRaw takes any
// file that starts with a byte order for one): the structure as
// CheckTiffStructure checks it, sensor data of other makers than DNG
// excepted from the uncompressed sizes; an uncompressed preview must be the
// 8-bit RGB bitmap FreeImage copies LibRaw's thumbnail as; previews and
// thumbnails only in the compressions the format allows for them (none or
// JPEG; a DNG also deflate and lossy JPEG), a DNG's sensor data only in the
// ones DNG defines: LibRaw takes other numbers as the private formats of old
// cameras and copies a preview by their rules past its buffer. The largest
// sensor picture must fit the pixel limit and the memory budget of its
// decode (eTooLarge). Other containers are left to LibRaw's own
// identification.
EImageFileCheck CheckRaw(const ImageFileRead &read, int64_t fileSize);
// Whether a RAW file that CheckRaw passed carries an embedded preview (a
// reduced picture beside the sensor data) that LibRaw hands out without
// decoding the sensor; true for the containers that are not walked.
bool RawHasEmbeddedPreview(const ImageFileRead &read, int64_t fileSize);
