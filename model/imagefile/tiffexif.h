#pragma once
// Camera metadata and IPTC records in TIFF files written by FreeImage, and
// the IPTC records and colour profiles of TIFF files FreeImage's reader
// cannot be trusted with.
//
// FreeImage reads a TIFF's EXIF tags but its TIFF writer (as built against
// the system's libtiff) stores none of them: a result saved as TIFF would lose
// camera, lens, exposure and GPS data. After FreeImage has written the file,
// the tags are added here: the main tags the first directory does not hold
// yet, plus an EXIF and a GPS directory linked from it. Only the new entries
// and a new first directory are appended; the picture data are not touched.
//
// The IPTC records go the same way. FreeImage's TIFF writer gives libtiff
// the IPTC tag's count in 32-bit words, while libtiff 4 takes it in bytes:
// only a quarter of the records reached the file, cut inside a record, and
// FreeImage's reader, which takes the count it gets back for words again,
// then read far past the bytes libtiff had read (on every reopening of a
// TIFF the program had written). So FreeImage never sees the records when
// it writes a TIFF; they are stored whole afterwards.

#include "model/imagefile/tiffdirectory.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstdint>
#include <vector>

struct FIBITMAP;

// Adds the bitmap's EXIF main, EXIF and GPS tags and its IPTC records to the
// little-endian classic TIFF at path. The IPTC records are laid out as
// FreeImage's writers lay them out (the record version, then one data set
// per text tag, keywords one data set each), followed by one to four zero
// bytes up to a whole number of 32-bit words, and stored as the IPTC-NAA
// tag (33723) of that many LONGs in place of any the file holds. Returns
// true when the file holds them afterwards (also when the bitmap has none);
// false, leaving the file as it was, when it is no such TIFF or cannot be
// read or written; when a write failed (a full disk), writeError (when
// given) holds the system's reason.
bool AppendMetadataToTiff(const QString &path, FIBITMAP *bitmap, QString *writeError = nullptr);

// The bitmap's EXIF main, EXIF and GPS tags as a little-endian TIFF
// structure of their own (the main directory, the EXIF and GPS directories it
// points to), laid out as AppendMetadataToTiff stores them: what a JPEG's
// EXIF block holds after "Exif\0\0" and a PNG's eXIf chunk holds whole.
// Empty when the bitmap has none of them.
QByteArray ExifStructureOfTags(FIBITMAP *bitmap);

enum class ETiffSave
{
    eFailed,          // nothing usable at path
    eWritten,         // the picture with all its metadata
    eWithoutMetadata, // the picture, but its camera metadata and IPTC records could not be added
};

// Writes bitmap to path as a TIFF with FreeImage's save flags: LZW strips of
// 8- and 16-bit RGB pictures compressed in parallel (SaveTiffWithParallelLzw),
// anything else by FreeImage; then the metadata as AppendMetadataToTiff adds
// it. A thumbnail the bitmap carries is stored without IPTC records. The
// bitmap's metadata (and its thumbnail's) are as they were afterwards.
// Every write is checked: a write the disk did not take whole, of the
// picture or of its metadata, gives eFailed with the system's reason in
// writeError (when given).
ETiffSave SaveTiffFile(FIBITMAP *bitmap, const QString &path, int flags, QString *writeError = nullptr);

// FreeImage's TIFF reader has the same fault when it reads: it parses the
// IPTC tag of every directory it loads (the picture, and the directories it
// loads as thumbnail) as four times the bytes libtiff read. Records that end
// at the tag's end, or claim more than it holds, make it read past libtiff's
// buffer; in a big-endian file it also swaps four times the tag's bytes in
// place, writing past the buffer. Such tags are hidden from it: the
// entry's type field reads as 0, which libtiff ignores, and the records of
// the picture's own tag that lie wholly inside it are handed over
// separately. Well-formed tags (records followed by zero padding in a
// little-endian file) are left to FreeImage.
//
// Its colour profile fares no better in a directory that points to an EXIF
// directory: it takes libtiff's pointer to the profile, reads the EXIF
// directory, which makes libtiff free the values of the directory it left,
// and only then copies the profile, from freed memory (whose first bytes the
// allocator has written over by then; a large profile, mapped on its own, is
// gone altogether). A TIFF result the program writes from a camera's photo
// with a profile is such a file. The profile of such a directory is hidden from it
// the same way, and the picture's own is read from the file and handed over.
struct STiffReadGuard
{
    std::vector<uint64_t> hiddenTypes; // file offsets of the 2-byte type fields to read as 0
    QByteArray records;                // the picture's IPTC records, when its tag is hidden
    QByteArray profile;                // the picture's colour profile, when it is hidden
    bool cmykPicture = false;          // the picture's pixels are CMYK ("separated")
};

// The guard for a file of fileSize bytes read through read: every
// directory of the main chain and the first SubIFDs below them (those
// FreeImage loads). Empty for anything but a classic TIFF.
STiffReadGuard GuardTiffRead(const CTiffStructure::ReadAt &read, uint64_t fileSize);

// Adds IPTC records (a block of data sets as STiffReadGuard::records holds
// them) to the bitmap's IPTC metadata as FreeImage's reader would have.
void AttachIptcRecords(FIBITMAP *bitmap, const QByteArray &records);

// Gives a bitmap FreeImage loaded with flags the profile the guard hid, where
// FreeImage keeps a profile: not the profile of CMYK pixels it has turned
// into RGB (their pixels read without TIFF_CMYK). The bitmap's colour flags
// (FIICC_COLOR_IS_CMYK) stay as FreeImage set them.
void AttachTiffProfile(FIBITMAP *bitmap, const STiffReadGuard &guard, int flags);

// The colour profile the first directory of the TIFF holds (an UNDEFINED or
// BYTE value lying inside the file, as libtiff hands it over), read from the
// file itself; empty without one.
QByteArray TiffProfile(const CTiffStructure &tiff);

// FreeImage's TIFF reader (over the system's libtiff) gets the rationals of
// the EXIF directory wrong: an exposure of 1/15 s comes back as about 14 s,
// f/4.5 as f/6, and signed values lose their sign. The values of the tags it
// did read are put back as the file holds them, so that the EXIF dock shows
// them and a result saved from the picture carries them on unchanged.
void RestoreTiffExifRationals(FIBITMAP *bitmap, const CTiffStructure::ReadAt &read, uint64_t fileSize);
