// The application segments of a JPEG that FreeImage's JPEG reader parses
// while it reads the header, both for a header-only load and a full one.
//
// Its EXIF reader walks the directories of the APP1 "Exif" block by the
// offsets they declare and checks only part of what it reads: an entry
// count is read wherever a directory pointer lands, the pointer to the
// second directory (IFD1) behind the main one is read without any bound, a
// maker note's directory may lie past the block, and the thumbnail's offset
// plus length is summed in 32 bits, so that a wrapped sum sends a pointer
// far outside the block into the JPEG decoder. The thumbnail (and a JFXX
// thumbnail in APP0) is then decoded in full, with its own segments, by the
// same reader. So a block reaches FreeImage only when everything it walks
// lies inside the block, and a thumbnail only when it passes the JPEG check
// itself.

#include "model/imagefile/imagefile_formats.h"

#include <cctype>
#include <cstring>
#include <set>
#include <string>

namespace
{
// Directories deeper than this (main, EXIF, interoperability, maker note,
// and what a maker note points to) are no camera's.
constexpr int kMaxDirectoryDepth = 8;

constexpr uint16_t kMakeTag = 0x010F;
constexpr uint16_t kExifDirectoryTag = 0x8769;
constexpr uint16_t kGpsDirectoryTag = 0x8825;
constexpr uint16_t kInteropDirectoryTag = 0xA005;
constexpr uint16_t kMakerNoteTag = 0x927C;
constexpr uint16_t kThumbnailOffsetTag = 0x0201;
constexpr uint16_t kThumbnailLengthTag = 0x0202;

// Bytes per value of the twelve TIFF types, 0 for a type FreeImage stops at.
int64_t TypeWidth(unsigned type)
{
    static const int kWidths[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    return type >= 1 && type <= 12 ? kWidths[type] : 0;
}

bool StartsWith(const unsigned char *data, int64_t length, const char *prefix, int64_t prefixLength)
{
    return length >= prefixLength && std::memcmp(data, prefix, static_cast<size_t>(prefixLength)) == 0;
}

bool StartsWithNoCase(const std::string &text, const char *prefix)
{
    const size_t n = std::strlen(prefix);
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// The TIFF structure of an EXIF block (after "Exif\0\0"), walked the way
// FreeImage walks it: depth first, sub-directories where their pointer
// stands, the maker note by the camera maker known so far.
class CExifWalk
{
public:
    CExifWalk(const unsigned char *tiff, int64_t length, bool bigEndian)
        : m_tiff(tiff), m_length(length), m_bigEndian(bigEndian)
    {
    }

    bool Fits()
    {
        const int64_t first = U32(4);
        // The main directory with its pointer to the next one, which the
        // thumbnail code reads without a bound.
        if (first + 2 > m_length)
            return false;
        const int64_t count = U16(first);
        const int64_t nextAt = first + 2 + 12 * count;
        if (nextAt + 4 > m_length || !Directory(first, false, 0))
            return false;
        return ThumbnailFits(first, U32(nextAt));
    }

private:
    uint32_t U16(int64_t at) const
    {
        const unsigned char *p = m_tiff + at;
        return m_bigEndian ? (p[0] << 8) | p[1] : p[0] | (p[1] << 8);
    }

    uint32_t U32(int64_t at) const
    {
        const unsigned char *p = m_tiff + at;
        return m_bigEndian ? (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]
                           : p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
    }

    // A maker note's own directories are the camera maker's business:
    // where FreeImage itself skips what does not fit, so does the check;
    // only what it would read outside the block is damage.
    bool Directory(int64_t at, bool makerNote, int depth)
    {
        if (depth > kMaxDirectoryDepth || at < 0 || at + 2 > m_length)
            return false;
        const int64_t count = U16(at);
        if (at + 12 * count > m_length) // FreeImage passes over such a directory
            return makerNote;
        if (at + 2 + 12 * count > m_length || !m_visited.insert(at).second)
            return false;
        for (int64_t i = 0; i < count; ++i) {
            const int64_t entry = at + 2 + 12 * i;
            const uint32_t tag = U16(entry);
            const int64_t width = TypeWidth(U16(entry + 2));
            if (width == 0)
                break; // FreeImage ends the directory at an unknown type
            const int64_t length = width * U32(entry + 4);
            if (length > 0xFFFFFFFFll)
                continue; // skipped by FreeImage
            int64_t valueAt = entry + 8;
            if (length > 4) {
                valueAt = U32(entry + 8);
                if (valueAt > m_length || length > m_length - valueAt) {
                    if (makerNote)
                        continue;
                    return false;
                }
            }
            if (tag == kMakeTag && depth == 0) {
                const auto *text = reinterpret_cast<const char *>(m_tiff + valueAt);
                m_make.assign(text, static_cast<size_t>(length));
                m_make.resize(std::strlen(m_make.c_str()));
            }
            if (tag == kExifDirectoryTag || tag == kGpsDirectoryTag || tag == kInteropDirectoryTag) {
                const int64_t target = U32(valueAt);
                if (target < m_length) {
                    if (!Directory(target, makerNote, depth + 1))
                        return false;
                } else if (!makerNote) {
                    return false;
                }
            } else if (tag == kMakerNoteTag) {
                const int64_t start = MakerNoteStart(valueAt, length);
                if (start == -2 || (start >= 0 && start < m_length && !Directory(valueAt + start, true, depth + 1)))
                    return false;
            }
        }
        return true;
    }

    // Where FreeImage looks for the directory of a maker note at at of
    // length bytes, relative to the note: by its leading bytes or the camera
    // maker. -1 when it does not look, -2 when it would read outside the
    // block to tell.
    int64_t MakerNoteStart(int64_t at, int64_t length) const
    {
        const unsigned char *note = m_tiff + at;
        auto match = [&](const char *prefix, int64_t n) { return StartsWith(note, length, prefix, n); };
        int64_t start = -1;
        if (match("OLYMP\x00\x01", 7) || match("OLYMP\x00\x02", 7) || match("EPSON", 5) || match("AGFA", 4))
            start = 8;
        else if (match("OLYMPUS\x00\x49\x49\x03\x00", 12))
            start = -1;
        else if (match("Nikon", 5))
            start = length >= 7 && note[6] == 1 ? 8 : length >= 7 && note[6] == 2 ? 18 : -1;
        else if (StartsWithNoCase(m_make, "NIKON") || StartsWithNoCase(m_make, "Canon"))
            start = 0;
        else if (StartsWithNoCase(m_make, "Casio"))
            start = match("QVC\x00\x00\x00", 6) ? 6 : 0;
        else if (match("FUJIFILM", 8) || StartsWithNoCase(m_make, "Fujifilm")) {
            // Read whatever the note's length: not every FreeImage asks it.
            if (at + 12 > m_length)
                return -2;
            start = U32(at + 8);
        } else if (match("KYOCERA            \x00\x00\x00", 22))
            start = 22;
        else if (StartsWithNoCase(m_make, "Minolta"))
            start = 0;
        else if (match("Panasonic\x00\x00\x00", 12))
            start = 12;
        else if (StartsWithNoCase(m_make, "LEICA"))
            start = -1;
        else if (StartsWithNoCase(m_make, "Pentax") || StartsWithNoCase(m_make, "Asahi"))
            start = match("AOC\x00", 4) ? 6 : 0;
        else if (match("SONY CAM \x00\x00\x00", 12) || match("SONY DSC \x00\x00\x00", 12))
            start = 12;
        else if (match("SIGMA\x00\x00\x00", 8) || match("FOVEON\x00\x00", 8))
            start = 10;
        else if (StartsWithNoCase(m_make, "Apple"))
            start = match("Apple iOS", 9) ? 14 : -1;
        // Followed even past the note's end, as FreeImage may: what counts
        // is that it stays inside the block.
        return start;
    }

    // The second directory names the thumbnail, a JPEG inside the block
    // that FreeImage decodes in full.
    bool ThumbnailFits(int64_t first, int64_t second)
    {
        if (second == 0 || second >= m_length)
            return true; // FreeImage looks no further
        if (second == first || second + 2 > m_length)
            return false;
        const int64_t count = U16(second);
        if (second + 2 + 12 * count > m_length)
            return false;
        int64_t offset = 0, length = 0;
        for (int64_t i = 0; i < count; ++i) {
            // FreeImage takes the value field as it stands, whatever the type.
            const int64_t entry = second + 2 + 12 * i;
            if (U16(entry) == kThumbnailOffsetTag)
                offset = U32(entry + 8);
            else if (U16(entry) == kThumbnailLengthTag)
                length = U32(entry + 8);
        }
        if (offset == 0 || length == 0)
            return true;
        if (offset + length > m_length)
            return false;
        const unsigned char *picture = m_tiff + offset;
        const ImageFileRead read = [picture, length](int64_t at, void *target, int64_t n) {
            if (at < 0 || n < 0 || at > length || n > length - at)
                return false;
            std::memcpy(target, picture + at, static_cast<size_t>(n));
            return true;
        };
        return CheckJpeg(read, length) == EImageFileCheck::eOk;
    }

    const unsigned char *m_tiff;
    int64_t m_length;
    bool m_bigEndian;
    std::set<int64_t> m_visited;
    std::string m_make;
};

bool ExifFits(const unsigned char *tiff, int64_t length)
{
    // FreeImage leaves a block this short, or one without a TIFF byte order,
    // alone.
    if (length < 8)
        return true;
    const bool little = std::memcmp(tiff, "II*\0", 4) == 0;
    if (!little && std::memcmp(tiff, "MM\0*", 4) != 0)
        return true;
    return CExifWalk(tiff, length, !little).Fits();
}

// A JPEG embedded in a segment, which FreeImage decodes as a thumbnail.
bool EmbeddedJpegFits(const unsigned char *data, int64_t length)
{
    const ImageFileRead read = [data, length](int64_t at, void *target, int64_t n) {
        if (at < 0 || n < 0 || at > length || n > length - at)
            return false;
        std::memcpy(target, data + at, static_cast<size_t>(n));
        return true;
    };
    return CheckJpeg(read, length) == EImageFileCheck::eOk;
}

// IPTC records from the first record marker on: a marker byte, record and
// data set numbers, a 16-bit size and that many bytes.
bool IptcFits(const unsigned char *data, int64_t length)
{
    if (length == 0)
        return false; // FreeImage scans up to length - 1 without looking
    int64_t at = 0;
    while (at < length - 1 && !(data[at] == 0x1C && data[at + 1] == 0x02))
        ++at;
    while (at < length && data[at] == 0x1C) {
        if (at + 5 >= length)
            return true; // FreeImage stops here
        const int64_t size = (data[at + 3] << 8) | data[at + 4];
        at += 5;
        if (size > length - at)
            return false;
        at += size;
    }
    return true;
}
} // namespace

bool ExifBlockFits(const unsigned char *tiff, int64_t length) { return ExifFits(tiff, length); }

bool IptcRecordsFit(const unsigned char *data, int64_t length) { return IptcFits(data, length); }

bool JpegAppSegmentFits(int marker, const unsigned char *data, int64_t length)
{
    switch (marker) {
    case 0xE0:
        // FreeImage compares the first five bytes with "JFIF" and "JFXX".
        if (length < 5)
            return false;
        if (StartsWith(data, length, "JFXX\0", 5) && length >= 6 && data[5] == 0x10)
            return EmbeddedJpegFits(data + 6, length - 6);
        return true;
    case 0xE1:
        if (StartsWith(data, length, "Exif\0\0", 6))
            return ExifFits(data + 6, length - 6);
        return true;
    case 0xED:
        return IptcFits(data, length);
    default:
        return true;
    }
}
