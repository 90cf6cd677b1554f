#pragma once
// The directories of a TIFF structure: a TIFF file, or the EXIF block that
// a JPEG carries (which is a TIFF structure of its own). Every value comes
// from outside, so every read is bounded by the size of the source, and a
// directory that does not lie inside it reads as absent.

#include <QtCore/QByteArray>
#include <QtCore/QFile>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct FIBITMAP;

// The tags the model reads or writes itself.
namespace TiffTag {
constexpr uint16_t kWidth = 0x0100;
constexpr uint16_t kLength = 0x0101;
constexpr uint16_t kBitsPerSample = 0x0102;
constexpr uint16_t kCompression = 0x0103;
constexpr uint16_t kPhotometric = 0x0106;
constexpr uint16_t kStripOffsets = 0x0111;
constexpr uint16_t kOrientation = 0x0112;
constexpr uint16_t kSamplesPerPixel = 0x0115;
constexpr uint16_t kRowsPerStrip = 0x0116;
constexpr uint16_t kStripByteCounts = 0x0117;
constexpr uint16_t kPlanarConfig = 0x011C;
constexpr uint16_t kPredictor = 0x013D;
constexpr uint16_t kSubIfd = 0x014A;
constexpr uint16_t kThumbnailOffset = 0x0201;
constexpr uint16_t kThumbnailLength = 0x0202;
constexpr uint16_t kIccProfile = 0x8773;
constexpr uint16_t kExifDirectory = 0x8769;
constexpr uint16_t kGpsDirectory = 0x8825;
constexpr uint16_t kInteropDirectory = 0xA005;
} // namespace TiffTag

class CTiffStructure
{
public:
    // Reads exactly count bytes at offset into target, or answers false.
    using ReadAt = std::function<bool(uint64_t offset, void *target, uint64_t count)>;

    struct SEntry
    {
        uint16_t tag = 0;
        uint16_t type = 0;
        uint32_t count = 0;
        unsigned char field[4] = {}; // the value itself when it fits, else its offset
        uint32_t at = 0;             // where the entry lies in the source
    };

    struct SDirectory
    {
        uint32_t at = 0;
        std::vector<SEntry> entries;
        uint32_t next = 0; // the following directory, 0 at the end of the chain
        const SEntry *Find(uint16_t tag) const;
    };

    // Over a source of the given size; reads its header.
    CTiffStructure(ReadAt read, uint64_t size);
    // Over bytes that outlive the object.
    static CTiffStructure OfBytes(const char *data, uint64_t size);
    // Over an open file that outlives the object.
    static CTiffStructure OfFile(QFile &file);

    // A classic TIFF header ("II*\0" or "MM\0*"); BigTIFF is not one.
    bool IsValid() const { return m_bValid; }
    bool IsLittleEndian() const { return m_bLittle; }
    uint32_t FirstDirectory() const { return m_uFirst; }

    // The directory at offset, absent when it does not lie inside the source.
    std::optional<SDirectory> ReadDirectory(uint32_t offset) const;

    // Bytes a value of the entry takes: count times the size of its type, 0
    // for a type TIFF does not define.
    static uint64_t ValueSize(const SEntry &entry);
    static int TypeSize(uint16_t type);
    // Where the entry's value lies in the source: inside the entry when it
    // fits, else at the offset its field holds.
    uint64_t ValueOffset(const SEntry &entry) const;
    // The first value of a BYTE, SHORT, LONG or IFD entry, read where it lies.
    std::optional<uint32_t> FirstNumber(const SEntry &entry) const;
    // The bytes of the entry's value as they lie in the source; absent when
    // they do not lie inside it (or its type is none TIFF defines).
    std::optional<QByteArray> ReadValue(const SEntry &entry) const;

    uint16_t Get16(const unsigned char *p) const;
    uint32_t Get32(const unsigned char *p) const;
    void Put16(unsigned char *p, uint16_t v) const;
    void Put32(unsigned char *p, uint32_t v) const;

private:
    ReadAt m_Read;
    uint64_t m_uSize = 0;
    bool m_bValid = false;
    bool m_bLittle = true;
    uint32_t m_uFirst = 0;
};

// The EXIF block FreeImage keeps under FIMD_EXIF_RAW ("Exif\0\0" and a TIFF
// structure), which its JPEG writer stores as it is: edited in place.
class CExifBlock
{
public:
    explicit CExifBlock(QByteArray block);
    // The block of the bitmap's raw EXIF tag, empty when it has none.
    static CExifBlock Of(FIBITMAP *bitmap);

    bool IsValid() const;
    // Sets a SHORT or LONG entry of one value in the main directory (IFD0)
    // or in the EXIF directory it points to; false when there is no such
    // entry.
    bool SetNumber(bool exifDirectory, uint16_t tag, uint32_t value);
    // Sets a RATIONAL entry of one value the same way.
    bool SetRational(bool exifDirectory, uint16_t tag, uint32_t numerator, uint32_t denominator);
    // Unlinks the second directory (IFD1, the camera's thumbnail) and removes
    // its picture: the thumbnail shows the photo before it was edited.
    // Answers whether there was one.
    bool DropThumbnail();

    const QByteArray &Bytes() const { return m_Bytes; }
    // Stores the block as the bitmap's raw EXIF tag, in place of any it had.
    bool StoreIn(FIBITMAP *bitmap) const;

private:
    CTiffStructure Structure() const;
    // The entry of one value in the main or the EXIF directory.
    std::optional<CTiffStructure::SEntry> FindEntry(bool exifDirectory, uint16_t tag) const;
    unsigned char *Tiff() { return reinterpret_cast<unsigned char *>(m_Bytes.data()) + kHeader; }

    static constexpr int kHeader = 6; // "Exif\0\0"
    QByteArray m_Bytes;
};
