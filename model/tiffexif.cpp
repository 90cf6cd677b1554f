#include "model/tiffexif.h"
#include "model/imagefile.h"
#include "model/tiffdirectory.h"
#include "model/tifflzw.h"

#include <FreeImage.h>

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QtEndian>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace {

constexpr uint16_t kLongType = 4;
constexpr uint16_t kIptcTag = 0x83BB;

// Tags that describe the file's own layout (written by FreeImage for the
// picture it stored), pointers into another file's layout, and maker notes,
// whose inner offsets only hold in the file they came from.
const std::set<uint16_t> kNeverCopied = {
    0x00FE, 0x00FF, 0x0100, 0x0101, 0x0102, 0x0103, 0x0106, 0x0111, 0x0115, 0x0116, 0x0117, 0x0118,
    0x0119, 0x011A, 0x011B, 0x011C, 0x0128, 0x013D, 0x0140, 0x0142, 0x0143, 0x0144, 0x0145, 0x014A,
    0x0152, 0x0153, 0x0201, 0x0202, 0x0212, 0x0213, 0x02BC, 0x83BB, 0x8773, 0x927C, 0xA005,
    TiffTag::kExifDirectory, TiffTag::kGpsDirectory};

struct STag
{
    uint16_t id = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    QByteArray value; // the tag's bytes, little-endian as FreeImage holds them
};

// The tags of one metadata model that can be stored as they are.
std::vector<STag> TagsOf(FIBITMAP *bitmap, FREE_IMAGE_MDMODEL model, const std::set<uint16_t> &present)
{
    std::vector<STag> tags;
    FITAG *tag = nullptr;
    FIMETADATA *search = FreeImage_FindFirstMetadata(model, bitmap, &tag);
    if (!search)
        return tags;
    do {
        STag t;
        t.id = FreeImage_GetTagID(tag);
        t.type = static_cast<uint16_t>(FreeImage_GetTagType(tag));
        t.count = FreeImage_GetTagCount(tag);
        const int size = CTiffStructure::TypeSize(t.type);
        const DWORD length = FreeImage_GetTagLength(tag);
        const void *value = FreeImage_GetTagValue(tag);
        if (t.id == 0 || size == 0 || t.count == 0 || !value || length != t.count * static_cast<DWORD>(size) ||
            kNeverCopied.count(t.id) || present.count(t.id))
            continue;
        t.value = QByteArray(static_cast<const char *>(value), static_cast<int>(length));
        tags.push_back(std::move(t));
    } while (FreeImage_FindNextMetadata(search, &tag));
    FreeImage_FindCloseMetadata(search);
    std::sort(tags.begin(), tags.end(), [](const STag &a, const STag &b) { return a.id < b.id; });
    tags.erase(std::unique(tags.begin(), tags.end(), [](const STag &a, const STag &b) { return a.id == b.id; }),
               tags.end());
    return tags;
}

void Put16(QByteArray &out, uint16_t v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void Put32(QByteArray &out, uint32_t v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// Builds the bytes appended at `start`: each directory's large values, then
// the directory itself.
class CTail
{
public:
    explicit CTail(uint64_t start) : m_start(start) {}

    uint64_t Offset() const { return m_start + static_cast<uint64_t>(m_bytes.size()); }
    const QByteArray &Bytes() const { return m_bytes; }

    // Stores a value too large for its entry and answers where it lies.
    uint32_t AddValue(const QByteArray &value)
    {
        Align();
        const auto offset = static_cast<uint32_t>(Offset());
        m_bytes.append(value);
        return offset;
    }

    // Writes a directory of the given raw entries (12 bytes each, sorted by
    // tag) and answers its offset.
    uint32_t AddDirectory(const std::vector<QByteArray> &entries, uint32_t next)
    {
        Align();
        const auto offset = static_cast<uint32_t>(Offset());
        Put16(m_bytes, static_cast<uint16_t>(entries.size()));
        for (const QByteArray &e : entries)
            m_bytes.append(e);
        Put32(m_bytes, next);
        return offset;
    }

    // The entry of a tag, its value stored inline or appended.
    QByteArray Entry(const STag &tag)
    {
        QByteArray entry;
        Put16(entry, tag.id);
        Put16(entry, tag.type);
        Put32(entry, tag.count);
        if (tag.value.size() <= 4)
            entry.append(tag.value).append(QByteArray(4 - tag.value.size(), '\0'));
        else
            Put32(entry, AddValue(tag.value));
        return entry;
    }

private:
    void Align()
    {
        if (Offset() % 2)
            m_bytes.append('\0');
    }

    uint64_t m_start;
    QByteArray m_bytes;
};

// --- IPTC records ---

// FreeImage's IPTC tag ids: the record number in the high byte, the data set
// number in the low one. Its writers store the application record (2) alone.
constexpr int kApplicationRecord = 2;
constexpr WORD kRecordVersion = 0x0200;
constexpr WORD kUrgency = 0x020A;
constexpr WORD kSupplementalCategories = 0x0214;
constexpr WORD kKeywords = 0x0219;
// A standard data set's size has 15 bits; the high bit marks an extended one.
constexpr size_t kLargestDataSet = 0x7FFF;

void PutDataSet(QByteArray &out, WORD id, const char *value, size_t length)
{
    if (length > kLargestDataSet)
        return;
    out.append(char(0x1C));
    out.append(char(kApplicationRecord));
    out.append(char(id & 0xFF));
    out.append(char(length >> 8));
    out.append(char(length & 0xFF));
    out.append(value, static_cast<int>(length));
}

// The bitmap's IPTC records as FreeImage's writers lay them out, padded as
// the tag is stored; empty when the bitmap has no IPTC tags. FreeImage's
// reader of a TIFF takes the tag for four times as long as it is and stops
// only at a byte that starts no record: the zero padding is what keeps it
// inside the records.
QByteArray IptcBlockOf(FIBITMAP *bitmap)
{
    FITAG *tag = nullptr;
    FIMETADATA *search = FreeImage_FindFirstMetadata(FIMD_IPTC, bitmap, &tag);
    if (!search)
        return {};
    QByteArray block;
    const char version[2] = {0, 2};
    PutDataSet(block, kRecordVersion, version, 2);
    do {
        const WORD id = FreeImage_GetTagID(tag);
        const auto *value = static_cast<const char *>(FreeImage_GetTagValue(tag));
        const size_t length = FreeImage_GetTagLength(tag);
        if ((id >> 8) != kApplicationRecord || (id & 0xFF) == 0 || id == kRecordVersion ||
            FreeImage_GetTagType(tag) != FIDT_ASCII || !value)
            continue;
        if (id == kKeywords || id == kSupplementalCategories) {
            // FreeImage's reader joins repeated data sets with ";".
            const QByteArray text(value, static_cast<int>(strnlen(value, length)));
            for (const QByteArray &item : text.split(';'))
                PutDataSet(block, id, item.constData(), static_cast<size_t>(item.size()));
        } else if (id == kUrgency) {
            PutDataSet(block, id, value, std::min<size_t>(length, 1));
        } else {
            PutDataSet(block, id, value, length);
        }
    } while (FreeImage_FindNextMetadata(search, &tag));
    FreeImage_FindCloseMetadata(search);
    block.append(QByteArray(4 - block.size() % 4, '\0'));
    return block;
}

// Holds the bitmap's IPTC tags away from it while FreeImage writes a TIFF,
// and gives them back.
class CIptcAside
{
public:
    explicit CIptcAside(FIBITMAP *bitmap) : m_bitmap(bitmap)
    {
        FITAG *tag = nullptr;
        FIMETADATA *search = FreeImage_FindFirstMetadata(FIMD_IPTC, bitmap, &tag);
        if (!search)
            return;
        do {
            if (FITAG *copy = FreeImage_CloneTag(tag))
                m_tags.push_back(copy);
        } while (FreeImage_FindNextMetadata(search, &tag));
        FreeImage_FindCloseMetadata(search);
        FreeImage_SetMetadata(FIMD_IPTC, bitmap, nullptr, nullptr);
    }
    ~CIptcAside()
    {
        for (FITAG *tag : m_tags) {
            FreeImage_SetMetadata(FIMD_IPTC, m_bitmap, FreeImage_GetTagKey(tag), tag);
            FreeImage_DeleteTag(tag);
        }
    }
    CIptcAside(const CIptcAside &) = delete;
    CIptcAside &operator=(const CIptcAside &) = delete;

private:
    FIBITMAP *m_bitmap;
    std::vector<FITAG *> m_tags;
};

uint16_t EntryTag(const QByteArray &entry) { return qFromLittleEndian<uint16_t>(entry.constData()); }

QByteArray PointerEntry(uint16_t id, uint32_t offset)
{
    QByteArray entry;
    Put16(entry, id);
    Put16(entry, kLongType);
    Put32(entry, 1);
    Put32(entry, offset);
    return entry;
}

} // namespace

bool AppendMetadataToTiff(const QString &path, FIBITMAP *bitmap)
{
    if (!bitmap || !IsRegularFile(path))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const qint64 size = file.size();
    const CTiffStructure tiff = CTiffStructure::OfFile(file);
    // The tail below is written little-endian.
    if (!tiff.IsValid() || !tiff.IsLittleEndian())
        return false;
    const std::optional<CTiffStructure::SDirectory> first = tiff.ReadDirectory(tiff.FirstDirectory());
    if (!first)
        return false;

    const QByteArray iptc = IptcBlockOf(bitmap);
    std::vector<QByteArray> entries;
    std::set<uint16_t> present;
    for (const CTiffStructure::SEntry &e : first->entries) {
        if (e.tag == kIptcTag && !iptc.isEmpty())
            continue; // replaced by the records whole
        QByteArray entry;
        Put16(entry, e.tag);
        Put16(entry, e.type);
        Put32(entry, e.count);
        entry.append(reinterpret_cast<const char *>(e.field), 4);
        entries.push_back(entry);
        present.insert(e.tag);
    }
    const uint32_t next = first->next;

    const std::vector<STag> mainTags = TagsOf(bitmap, FIMD_EXIF_MAIN, present);
    const std::vector<STag> exifTags = TagsOf(bitmap, FIMD_EXIF_EXIF, {});
    const std::vector<STag> gpsTags = TagsOf(bitmap, FIMD_EXIF_GPS, {});
    if (mainTags.empty() && exifTags.empty() && gpsTags.empty() && iptc.isEmpty())
        return true;

    CTail tail(static_cast<uint64_t>(size));
    auto subDirectory = [&tail](const std::vector<STag> &tags) {
        std::vector<QByteArray> sub;
        for (const STag &t : tags)
            sub.push_back(tail.Entry(t));
        return tail.AddDirectory(sub, 0);
    };
    if (!exifTags.empty() && !present.count(TiffTag::kExifDirectory))
        entries.push_back(PointerEntry(TiffTag::kExifDirectory, subDirectory(exifTags)));
    if (!gpsTags.empty() && !present.count(TiffTag::kGpsDirectory))
        entries.push_back(PointerEntry(TiffTag::kGpsDirectory, subDirectory(gpsTags)));
    for (const STag &t : mainTags)
        entries.push_back(tail.Entry(t));
    if (!iptc.isEmpty())
        entries.push_back(tail.Entry({kIptcTag, kLongType, static_cast<uint32_t>(iptc.size() / 4), iptc}));
    std::stable_sort(entries.begin(), entries.end(),
                     [](const QByteArray &a, const QByteArray &b) { return EntryTag(a) < EntryTag(b); });
    if (entries.size() > 0xFFFF)
        return false;
    const uint32_t newFirst = tail.AddDirectory(entries, next);
    if (tail.Offset() > 0xFFFFFFFFull)
        return false; // beyond what a classic TIFF can address

    // The new directory is complete on disk before the header points at it;
    // should a write fail, the file is cut back to what it was.
    char pointer[4];
    qToLittleEndian(newFirst, pointer);
    const bool written = file.seek(size) && file.write(tail.Bytes()) == tail.Bytes().size() && file.flush() &&
                         file.seek(4) && file.write(pointer, 4) == 4 && file.flush();
    if (!written) {
        char old[4];
        qToLittleEndian(tiff.FirstDirectory(), old);
        if (file.seek(4))
            file.write(old, 4);
        file.resize(size);
        return false;
    }
    return true;
}

ETiffSave SaveTiffFile(FIBITMAP *bitmap, const QString &path, int flags)
{
    if (!bitmap)
        return ETiffSave::eFailed;
    {
        const CIptcAside aside(bitmap);
        const bool parallelLzw =
            flags == TIFF_LZW && (FreeImage_GetImageType(bitmap) == FIT_RGB16 ||
                                  (FreeImage_GetImageType(bitmap) == FIT_BITMAP && FreeImage_GetBPP(bitmap) == 24));
        if (!(parallelLzw && SaveTiffWithParallelLzw(bitmap, path)) &&
            !FreeImage_Save(FIF_TIFF, bitmap, QFile::encodeName(path).constData(), flags))
            return ETiffSave::eFailed;
    }
    return AppendMetadataToTiff(path, bitmap) ? ETiffSave::eWritten : ETiffSave::eWithoutMetadata;
}
