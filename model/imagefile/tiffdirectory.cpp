/*
 * Parses a TIFF structure from a file or from bytes in memory, and edits the raw EXIF block of a
 * FreeImage bitmap in place. Reads go through one callback that answers false for bytes outside
 * the source, and the byte order found in the header governs every number read or written. The
 * EXIF part finds an entry by walking from the first directory, then patches the bytes at the
 * offset that entry recorded, so the block keeps its layout. Edits stay in the object's own copy
 * until it is stored in a bitmap again.
 */
#include "model/imagefile/tiffdirectory.h"

#include <FreeImage.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr int kEntrySize = 12;

// A byte range [begin, end) of the structure.
struct SRange
{
    // Offsets count from the TIFF header, as the structure's own do, so a position in the EXIF
    // block is six bytes further on.
    uint64_t begin = 0;
    uint64_t end = 0;
};

// A directory is a two-byte entry count, twelve bytes per entry and the four-byte offset of the
// next one: with 3 entries at offset 8 it ends at 8 + 2 + 36 + 4 = 50.
uint64_t DirectoryEnd(const CTiffStructure::SDirectory &d)
{
    return uint64_t(d.at) + 2 + uint64_t(d.entries.size()) * kEntrySize + 4;
}

// The directory itself and every value stored outside it.
void AddRanges(const CTiffStructure &s, const CTiffStructure::SDirectory &d, std::vector<SRange> &ranges)
{
    ranges.push_back({d.at, DirectoryEnd(d)});
    // Values of up to four bytes sit inside their entry and are covered by the directory's range.
    // The ranges added here are what the entries claim and may reach past the source, so users
    // must check them against its size.
    for (const CTiffStructure::SEntry &e : d.entries)
        if (const uint64_t size = CTiffStructure::ValueSize(e); size > 4)
            ranges.push_back({s.ValueOffset(e), s.ValueOffset(e) + size});
}

} // namespace

// --- CTiffStructure ----------------------------------------------------------

const CTiffStructure::SEntry *CTiffStructure::SDirectory::Find(uint16_t tag) const
{
    // The first entry wins when a tag is repeated. The pointer leads into entries and is good only
    // while the directory lives.
    for (const SEntry &e : entries)
        if (e.tag == tag)
            return &e;
    return nullptr;
}

// The byte order has to be settled before the first Get16, which depends on it. Any early return
// leaves m_bValid false, and ReadDirectory then finds nothing.
CTiffStructure::CTiffStructure(ReadAt read, uint64_t size) : m_Read(std::move(read)), m_uSize(size)
{
    unsigned char h[8];
    if (!m_Read || size < 8 || !m_Read(0, h, 8))
        return;
    if (h[0] == 'I' && h[1] == 'I')
        m_bLittle = true;
    else if (h[0] == 'M' && h[1] == 'M')
        m_bLittle = false;
    else
        return;
    if (Get16(h + 2) != 42)
        return;
    m_uFirst = Get32(h + 4);
    m_bValid = true;
}

CTiffStructure CTiffStructure::OfBytes(const char *data, uint64_t size)
{
    return CTiffStructure(
        [data, size](uint64_t offset, void *target, uint64_t count) {
            // Comparing count with what is left after offset, instead of adding the two, keeps a
            // huge offset from wrapping round and passing.
            if (!data || offset > size || count > size - offset)
                return false;
            std::memcpy(target, data + offset, count);
            return true;
        },
        size);
}

CTiffStructure CTiffStructure::OfFile(QFile &file)
{
    return CTiffStructure(
        [&file](uint64_t offset, void *target, uint64_t count) {
            // Moves the file's position, so a caller using the same file must seek again. A read
            // that comes up short at the end counts as a failure.
            return file.seek(qint64(offset)) && file.read(static_cast<char *>(target), qint64(count)) == qint64(count);
        },
        uint64_t(file.size()));
}

std::optional<CTiffStructure::SDirectory> CTiffStructure::ReadDirectory(uint32_t offset) const
{
    // The first eight bytes are the header, so no directory can start there; this also turns a
    // next offset of 0 into an absent directory.
    if (!m_bValid || offset < 8)
        return std::nullopt;
    unsigned char countBytes[2];
    if (!m_Read(offset, countBytes, 2))
        return std::nullopt;
    const uint32_t count = Get16(countBytes);
    // The count has 16 bits, so a damaged one costs at most 65535 * 12 + 4 = 786424 bytes before
    // the read fails.
    std::vector<unsigned char> bytes(size_t(count) * kEntrySize + 4);
    if (!m_Read(uint64_t(offset) + 2, bytes.data(), bytes.size()))
        return std::nullopt;
    SDirectory d;
    d.at = offset;
    d.entries.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const unsigned char *e = bytes.data() + size_t(i) * kEntrySize;
        SEntry &entry = d.entries[i];
        entry.tag = Get16(e);
        entry.type = Get16(e + 2);
        entry.count = Get32(e + 4);
        std::memcpy(entry.field, e + 8, 4);
        // Kept so that the entry can be patched later: its value field lies eight bytes further
        // on.
        entry.at = offset + 2 + i * kEntrySize;
    }
    d.next = Get32(bytes.data() + size_t(count) * kEntrySize);
    return d;
}

int CTiffStructure::TypeSize(uint16_t type)
{
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;   // byte, ASCII, signed byte, undefined
    case 3: case 8: return 2;                   // short, signed short
    case 4: case 9: case 11: case 13: return 4; // long, signed long, float, directory
    case 5: case 10: case 12: return 8;         // rational, signed rational, double
    default: return 0;
    }
}

// Widened before multiplying: the largest count times eight bytes does not fit in 32 bits.
uint64_t CTiffStructure::ValueSize(const SEntry &entry) { return uint64_t(entry.count) * TypeSize(entry.type); }

// Two SHORTs take 4 bytes and lie in the field, 8 bytes into the entry; three take 6, so the field
// holds their offset. That offset comes from the source unchecked.
uint64_t CTiffStructure::ValueOffset(const SEntry &entry) const
{
    return ValueSize(entry) <= 4 ? uint64_t(entry.at) + 8 : Get32(entry.field);
}

std::optional<uint32_t> CTiffStructure::FirstNumber(const SEntry &entry) const
{
    const int size = TypeSize(entry.type);
    if (entry.count < 1 || (entry.type != 1 && entry.type != 3 && entry.type != 4 && entry.type != 13))
        return std::nullopt;
    unsigned char v[4] = {};
    // A short value fills the field from its first byte in either byte order, so the bytes are
    // copied as they stand and decoded by size below.
    if (ValueSize(entry) <= 4)
        std::memcpy(v, entry.field, 4);
    else if (!m_Read(ValueOffset(entry), v, uint64_t(size)))
        return std::nullopt;
    return size == 1 ? v[0] : size == 2 ? Get16(v) : Get32(v);
}

std::optional<QByteArray> CTiffStructure::ReadValue(const SEntry &entry) const
{
    const uint64_t size = ValueSize(entry);
    const uint64_t offset = ValueOffset(entry);
    // The size is compared first so that the subtraction cannot wrap.
    if (size == 0 || size > m_uSize || offset > m_uSize - size || size > uint64_t(std::numeric_limits<int>::max()))
        return std::nullopt;
    QByteArray value(qsizetype(size), Qt::Uninitialized);
    if (!m_Read(offset, value.data(), size))
        return std::nullopt;
    return value;
}

uint16_t CTiffStructure::Get16(const unsigned char *p) const
{
    return m_bLittle ? uint16_t(p[0] | p[1] << 8) : uint16_t(p[0] << 8 | p[1]);
}

uint32_t CTiffStructure::Get32(const unsigned char *p) const
{
    // Each byte is widened to unsigned first; a high byte shifted by 24 as an int would run into
    // the sign bit.
    return m_bLittle ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
                     : uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void CTiffStructure::Put16(unsigned char *p, uint16_t v) const
{
    p[m_bLittle ? 0 : 1] = static_cast<unsigned char>(v);
    p[m_bLittle ? 1 : 0] = static_cast<unsigned char>(v >> 8);
}

void CTiffStructure::Put32(unsigned char *p, uint32_t v) const
{
    // Byte i carries bits 8 * i and up; big-endian stores the same bytes from the far end.
    for (int i = 0; i < 4; ++i)
        p[m_bLittle ? i : 3 - i] = static_cast<unsigned char>(v >> (8 * i));
}

// --- CExifBlock --------------------------------------------------------------

CExifBlock::CExifBlock(QByteArray block) : m_Bytes(std::move(block)) {}

// The bytes are copied, so later edits do not touch the tag, which still belongs to the bitmap.
CExifBlock CExifBlock::Of(FIBITMAP *bitmap)
{
    FITAG *raw = nullptr;
    if (!bitmap || !FreeImage_GetMetadata(FIMD_EXIF_RAW, bitmap, "ExifRaw", &raw) || !raw)
        return CExifBlock(QByteArray());
    const auto *value = static_cast<const char *>(FreeImage_GetTagValue(raw));
    const DWORD length = FreeImage_GetTagLength(raw);
    return CExifBlock(value ? QByteArray(value, int(length)) : QByteArray());
}

// The result reads straight from m_Bytes without owning it, so it must not be read after the block
// has changed. A block without the header gives an invalid structure, in which every lookup finds
// nothing.
CTiffStructure CExifBlock::Structure() const
{
    if (m_Bytes.size() < kHeader || std::memcmp(m_Bytes.constData(), "Exif\0\0", kHeader) != 0)
        return CTiffStructure::OfBytes(nullptr, 0);
    return CTiffStructure::OfBytes(m_Bytes.constData() + kHeader, uint64_t(m_Bytes.size() - kHeader));
}

bool CExifBlock::IsValid() const { return Structure().IsValid(); }

std::optional<CTiffStructure::SEntry> CExifBlock::FindEntry(bool exifDirectory, uint16_t tag) const
{
    const CTiffStructure s = Structure();
    std::optional<CTiffStructure::SDirectory> d = s.ReadDirectory(s.FirstDirectory());
    if (d && exifDirectory) {
        const CTiffStructure::SEntry *pointer = d->Find(TiffTag::kExifDirectory);
        const std::optional<uint32_t> at = pointer ? s.FirstNumber(*pointer) : std::nullopt;
        d = at ? s.ReadDirectory(*at) : std::nullopt;
    }
    const CTiffStructure::SEntry *e = d ? d->Find(tag) : nullptr;
    // The setters write exactly one value, so an entry of several is refused. The entry is
    // returned by copy because the directory holding it ends with this call.
    if (!e || e->count != 1)
        return std::nullopt;
    return *e;
}

bool CExifBlock::SetRational(bool exifDirectory, uint16_t tag, uint32_t numerator, uint32_t denominator)
{
    const std::optional<CTiffStructure::SEntry> e = FindEntry(exifDirectory, tag);
    constexpr uint16_t kRational = 5;
    if (!e || e->type != kRational)
        return false;
    const CTiffStructure s = Structure();
    // A rational takes eight bytes and so lies outside its entry, at an offset the block itself
    // supplies; it is checked before anything is written there.
    const uint64_t at = s.ValueOffset(*e);
    if (at + 8 > uint64_t(m_Bytes.size() - kHeader))
        return false;
    s.Put32(Tiff() + at, numerator);
    s.Put32(Tiff() + at + 4, denominator);
    return true;
}

bool CExifBlock::SetNumber(bool exifDirectory, uint16_t tag, uint32_t value)
{
    const CTiffStructure s = Structure();
    const std::optional<CTiffStructure::SEntry> e = FindEntry(exifDirectory, tag);
    if (!e)
        return false;
    // A SHORT takes the first two bytes of the field in either byte order. Larger values are
    // clamped, not cut: 70000 is stored as 65535, not 4464.
    if (e->type == 3)
        s.Put16(Tiff() + e->at + 8, static_cast<uint16_t>(std::min<uint32_t>(value, 0xFFFF)));
    else if (e->type == 4)
        s.Put32(Tiff() + e->at + 8, value);
    else
        return false;
    return true;
}

bool CExifBlock::DropThumbnail()
{
    const CTiffStructure s = Structure();
    const std::optional<CTiffStructure::SDirectory> ifd0 = s.ReadDirectory(s.FirstDirectory());
    if (!ifd0 || ifd0->next == 0)
        return false;
    const uint64_t size = uint64_t(m_Bytes.size() - kHeader);

    // What the thumbnail occupies: its directory, its values and its picture
    // (compressed, or in strips).
    std::vector<SRange> thumbnail;
    // A linked directory that cannot be read leaves the list empty: it is then only unlinked, and
    // no bytes are cleared.
    const std::optional<CTiffStructure::SDirectory> ifd1 = s.ReadDirectory(ifd0->next);
    if (ifd1) {
        AddRanges(s, *ifd1, thumbnail);
        auto picture = [&](uint16_t offsetTag, uint16_t lengthTag) {
            const CTiffStructure::SEntry *o = ifd1->Find(offsetTag);
            const CTiffStructure::SEntry *l = ifd1->Find(lengthTag);
            if (!o || !l)
                return;
            const uint64_t offset = s.FirstNumber(*o).value_or(0);
            const uint64_t length = s.FirstNumber(*l).value_or(0);
            // The sum is made in 64 bits and cannot wrap; a picture said to run past the block is
            // clipped to its end.
            if (offset > 0 && length > 0 && offset < size)
                thumbnail.push_back({offset, std::min(size, offset + length)});
        };
        picture(TiffTag::kThumbnailOffset, TiffTag::kThumbnailLength);
        picture(TiffTag::kStripOffsets, TiffTag::kStripByteCounts);
    }

    // What the rest of the structure occupies.
    std::vector<SRange> kept{{0, 8}};
    AddRanges(s, *ifd0, kept);
    for (uint16_t pointerTag : {TiffTag::kExifDirectory, TiffTag::kGpsDirectory}) {
        const CTiffStructure::SEntry *pointer = ifd0->Find(pointerTag);
        const std::optional<uint32_t> at = pointer ? s.FirstNumber(*pointer) : std::nullopt;
        const std::optional<CTiffStructure::SDirectory> d = at ? s.ReadDirectory(*at) : std::nullopt;
        if (!d)
            continue;
        AddRanges(s, *d, kept);
        if (const CTiffStructure::SEntry *interop = d->Find(TiffTag::kInteropDirectory))
            if (const std::optional<uint32_t> i = s.FirstNumber(*interop))
                if (const std::optional<CTiffStructure::SDirectory> id = s.ReadDirectory(*i))
                    AddRanges(s, *id, kept);
    }

    // Unlink the thumbnail first; then its bytes go: cut off when they are
    // the end of the block, else cleared where they lie.
    s.Put32(Tiff() + DirectoryEnd(*ifd0) - 4, 0);
    // If everything kept ends at 500 and the thumbnail begins there, the block is cut to 6 + 500 =
    // 506 bytes. A thumbnail that begins before the last kept byte is cleared instead, since
    // cutting would move or lose what follows.
    uint64_t keptEnd = 0;
    for (const SRange &r : kept)
        keptEnd = std::max(keptEnd, r.end);
    uint64_t thumbnailBegin = size;
    for (const SRange &r : thumbnail)
        thumbnailBegin = std::min(thumbnailBegin, r.begin);
    if (!thumbnail.empty() && thumbnailBegin >= keptEnd) {
        m_Bytes.truncate(int(kHeader + std::max(thumbnailBegin, keptEnd)));
        return true;
    }
    for (const SRange &r : thumbnail) {
        // Never into what the rest of the structure uses.
        bool shared = false;
        // Ranges that merely touch do not overlap: [100, 200) and [200, 300) are separate. One
        // shared byte is enough to leave the whole range as it is.
        for (const SRange &k : kept)
            shared = shared || (r.begin < k.end && k.begin < r.end);
        if (!shared && r.end <= size)
            std::memset(Tiff() + r.begin, 0, size_t(r.end - r.begin));
    }
    return true;
}

bool CExifBlock::StoreIn(FIBITMAP *bitmap) const
{
    if (!bitmap)
        return false;
    FITAG *raw = nullptr;
    // The bitmap owns raw: setting it again would free it first. A bitmap
    // without a block gets one of bytes, as FreeImage's JPEG reader makes it.
    FITAG *tag = FreeImage_GetMetadata(FIMD_EXIF_RAW, bitmap, "ExifRaw", &raw) && raw ? FreeImage_CloneTag(raw)
                                                                                      : FreeImage_CreateTag();
    if (!tag)
        return false;
    const DWORD length = static_cast<DWORD>(m_Bytes.size());
    // A cloned tag already has its key and type; only a new one needs them. Type, length and count
    // must be set before the value, because FreeImage uses them to check and copy it.
    const bool stored = (raw || (FreeImage_SetTagKey(tag, "ExifRaw") && FreeImage_SetTagType(tag, FIDT_BYTE))) &&
                        FreeImage_SetTagLength(tag, length) && FreeImage_SetTagCount(tag, length) &&
                        FreeImage_SetTagValue(tag, m_Bytes.constData()) &&
                        FreeImage_SetMetadata(FIMD_EXIF_RAW, bitmap, "ExifRaw", tag);
    // FreeImage_SetMetadata stores a copy of its own, so this tag is deleted whether storing
    // worked or not.
    FreeImage_DeleteTag(tag);
    return stored;
}
