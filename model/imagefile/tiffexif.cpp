#include "model/imagefile/tiffexif.h"
#include "engine/core/stagedfile.h"
#include "model/imagefile/freeimagemessages.h"
#include "model/imagefile/imagefile.h"
#include "model/imagefile/imagefile_write.h"
#include "model/imagefile/tiffdirectory.h"
#include "model/imagefile/tifflzw.h"

#include <FreeImage.h>

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QtEndian>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace {

constexpr uint16_t kLongType = 4;
constexpr uint16_t kRationalType = 5;
constexpr uint16_t kSignedRationalType = 10;
// No EXIF tag holds more than a handful of rationals (lens data: four).
constexpr uint32_t kMaxRationals = 64;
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

// Holds one metadata model of the bitmap away from it while FreeImage writes
// a TIFF, and gives it back.
class CMetadataAside
{
public:
    CMetadataAside(FIBITMAP *bitmap, FREE_IMAGE_MDMODEL model) : m_bitmap(bitmap), m_model(model)
    {
        FITAG *tag = nullptr;
        FIMETADATA *search = FreeImage_FindFirstMetadata(model, bitmap, &tag);
        if (!search)
            return;
        do {
            if (FITAG *copy = FreeImage_CloneTag(tag))
                m_tags.push_back(copy);
        } while (FreeImage_FindNextMetadata(search, &tag));
        FreeImage_FindCloseMetadata(search);
        FreeImage_SetMetadata(model, bitmap, nullptr, nullptr);
    }
    ~CMetadataAside()
    {
        for (FITAG *tag : m_tags) {
            FreeImage_SetMetadata(m_model, m_bitmap, FreeImage_GetTagKey(tag), tag);
            FreeImage_DeleteTag(tag);
        }
    }
    CMetadataAside(const CMetadataAside &) = delete;
    CMetadataAside &operator=(const CMetadataAside &) = delete;

private:
    FIBITMAP *m_bitmap;
    FREE_IMAGE_MDMODEL m_model;
    std::vector<FITAG *> m_tags;
};

// --- Reading IPTC records ---

// Directories FreeImage could reach: the main chain, and below each the
// first SubIFD (the thumbnail it loads), and that one's own.
constexpr int kMaxGuardedDirectories = 256;
constexpr int kMaxSubIfdDepth = 4;
// No caption or keyword list comes near this; a larger tag is hidden whole
// instead of being read.
constexpr uint64_t kMaxIptcBytes = 16u << 20;
constexpr uint16_t kUndefinedType = 7;
constexpr uint16_t kByteType = 1;
constexpr uint32_t kSeparated = 5; // photometric interpretation of CMYK pixels

// Whether FreeImage's IPTC parser, handed the size bytes at data as length
// bytes, reads only inside them. It compares the first eight bytes with
// "Adobe_CM", looks for the first data set of record 2, and then reads data
// set after data set while a marker follows, up to one that claims more
// than length; the record version it reads as two bytes whatever its size.
bool IptcParserStaysInside(const unsigned char *data, uint64_t size, uint64_t length)
{
    if (length == 0)
        return true;
    if (length > 8) {
        if (size < 8)
            return false;
        if (std::memcmp(data, "Adobe_CM", 8) == 0)
            return true;
    }
    uint64_t at = 0;
    for (; at < length - 1; ++at) {
        if (at >= size)
            return false;
        if (data[at] == 0x1C) {
            if (at + 1 >= size)
                return false;
            if (data[at + 1] == kApplicationRecord)
                break;
        }
    }
    while (at < length) {
        if (at >= size)
            return false;
        if (data[at] != 0x1C || at + 5 >= length)
            return true;
        if (at + 5 > size)
            return false;
        const bool version = data[at + 1] == kApplicationRecord && data[at + 2] == 0;
        const uint64_t count = (uint64_t(data[at + 3]) << 8) | data[at + 4];
        at += 5;
        if (at + count > length)
            return true;
        if (count == 0)
            continue;
        if (at + std::max<uint64_t>(count, version ? 2 : 1) > size)
            return false;
        at += count;
    }
    return true;
}

// The data sets that lie wholly inside the size bytes at data, from the
// first of record 2 on, as FreeImage reads them when it knows the length.
QByteArray IptcRecordsInside(const unsigned char *data, uint64_t size)
{
    uint64_t start = 0;
    while (start + 1 < size && !(data[start] == 0x1C && data[start + 1] == kApplicationRecord))
        ++start;
    uint64_t end = start;
    while (end + 5 <= size && data[end] == 0x1C) {
        const uint64_t count = (uint64_t(data[end + 3]) << 8) | data[end + 4];
        if (count > size - end - 5)
            break;
        end += 5 + count;
    }
    return QByteArray(reinterpret_cast<const char *>(data) + start, static_cast<int>(end - start));
}

// A profile entry's bytes, of the types libtiff hands over as they stand.
QByteArray ProfileOf(const CTiffStructure &tiff, const CTiffStructure::SEntry &entry)
{
    if (entry.type != kUndefinedType && entry.type != kByteType)
        return {};
    return tiff.ReadValue(entry).value_or(QByteArray());
}

void GuardDirectory(const CTiffStructure &tiff, const CTiffStructure::ReadAt &read, uint64_t fileSize,
                    uint32_t at, int depth, bool picture, std::set<uint32_t> &visited, STiffReadGuard &guard)
{
    if (depth > kMaxSubIfdDepth || visited.size() >= size_t(kMaxGuardedDirectories) || !visited.insert(at).second)
        return;
    const std::optional<CTiffStructure::SDirectory> d = tiff.ReadDirectory(at);
    if (!d)
        return;
    for (const CTiffStructure::SEntry &e : d->entries) {
        if (e.tag != kIptcTag || e.count == 0)
            continue; // libtiff sets no tag of no bytes
        // libtiff hands over the bytes of a byte-sized type and of LONGs as
        // they stand in the file; other types it converts or refuses.
        const uint64_t size = CTiffStructure::ValueSize(e);
        const uint64_t offset = tiff.ValueOffset(e);
        const bool bytes = CTiffStructure::TypeSize(e.type) == 1 || e.type == kLongType;
        std::vector<unsigned char> raw;
        if (bytes && size <= kMaxIptcBytes && offset <= fileSize && size <= fileSize - offset) {
            raw.resize(size_t(size));
            if (!read(offset, raw.data(), size))
                raw.clear();
        }
        // FreeImage swaps a tag of a big-endian file in place.
        if (!raw.empty() && tiff.IsLittleEndian() && IptcParserStaysInside(raw.data(), size, 4 * size))
            continue;
        guard.hiddenTypes.push_back(uint64_t(e.at) + 2);
        if (picture && !raw.empty() && guard.records.isEmpty())
            guard.records = IptcRecordsInside(raw.data(), size);
    }
    // FreeImage reads the EXIF directory of every directory it loads before
    // it copies that directory's profile.
    const CTiffStructure::SEntry *profile = d->Find(TiffTag::kIccProfile);
    if (profile && d->Find(TiffTag::kExifDirectory)) {
        guard.hiddenTypes.push_back(uint64_t(profile->at) + 2);
        if (picture) {
            guard.profile = ProfileOf(tiff, *profile);
            const CTiffStructure::SEntry *photometric = d->Find(TiffTag::kPhotometric);
            guard.cmykPicture = photometric && tiff.FirstNumber(*photometric) == kSeparated;
        }
    }
    if (const CTiffStructure::SEntry *sub = d->Find(TiffTag::kSubIfd))
        if (const std::optional<uint32_t> first = tiff.FirstNumber(*sub))
            GuardDirectory(tiff, read, fileSize, *first, depth + 1, false, visited, guard);
}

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

bool AppendMetadataToTiff(const QString &path, FIBITMAP *bitmap, QString *writeError)
{
    if (writeError)
        writeError->clear();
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
    StagedFile::CFileSink sink(path, StagedFile::CFileSink::EOpen::eUpdate);
    bool written = sink.Seek(size, SEEK_SET) && sink.Write(tail.Bytes().constData(), tail.Bytes().size()) &&
                   sink.Close(false);
    if (written) {
        StagedFile::CFileSink header(path, StagedFile::CFileSink::EOpen::eUpdate);
        written = header.Seek(4, SEEK_SET) && header.Write(pointer, 4) && header.Close(false);
        if (!written && writeError)
            *writeError = header.Error();
    } else if (writeError) {
        *writeError = sink.Error();
    }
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

QByteArray ExifStructureOfTags(FIBITMAP *bitmap)
{
    if (!bitmap)
        return {};
    const std::vector<STag> mainTags = TagsOf(bitmap, FIMD_EXIF_MAIN, {});
    const std::vector<STag> exifTags = TagsOf(bitmap, FIMD_EXIF_EXIF, {});
    const std::vector<STag> gpsTags = TagsOf(bitmap, FIMD_EXIF_GPS, {});
    if (mainTags.empty() && exifTags.empty() && gpsTags.empty())
        return {};
    constexpr uint32_t kHeaderSize = 8;
    CTail tail(kHeaderSize);
    auto subDirectory = [&tail](const std::vector<STag> &tags) {
        std::vector<QByteArray> sub;
        for (const STag &t : tags)
            sub.push_back(tail.Entry(t));
        return tail.AddDirectory(sub, 0);
    };
    std::vector<QByteArray> entries;
    if (!exifTags.empty())
        entries.push_back(PointerEntry(TiffTag::kExifDirectory, subDirectory(exifTags)));
    if (!gpsTags.empty())
        entries.push_back(PointerEntry(TiffTag::kGpsDirectory, subDirectory(gpsTags)));
    for (const STag &t : mainTags)
        entries.push_back(tail.Entry(t));
    std::stable_sort(entries.begin(), entries.end(),
                     [](const QByteArray &a, const QByteArray &b) { return EntryTag(a) < EntryTag(b); });
    const uint32_t first = tail.AddDirectory(entries, 0);
    QByteArray tiff("II*\0", 4);
    Put32(tiff, first);
    return tiff + tail.Bytes();
}

ETiffSave SaveTiffFile(FIBITMAP *bitmap, const QString &path, int flags, QString *writeError)
{
    if (writeError)
        writeError->clear();
    if (!bitmap)
        return ETiffSave::eFailed;
    {
        // FreeImage's writer stores none of the main EXIF tags either, but
        // asks libtiff after each tag of its EXIF table in the picture's
        // directory, where libtiff knows none of them: one "unknown tag"
        // error per tag on every save. They are all added afterwards.
        const CMetadataAside iptc(bitmap, FIMD_IPTC);
        const CMetadataAside exifMain(bitmap, FIMD_EXIF_MAIN);
        // The thumbnail goes into a directory of its own, the picture's
        // metadata with it (FreeImage_MakeThumbnail copies them): its
        // records would be cut the same way, and it needs none.
        const CMetadataAside thumbnailIptc(FreeImage_GetThumbnail(bitmap), FIMD_IPTC);
        const bool parallelLzw =
            flags == TIFF_LZW && (FreeImage_GetImageType(bitmap) == FIT_RGB16 ||
                                  (FreeImage_GetImageType(bitmap) == FIT_BITMAP && FreeImage_GetBPP(bitmap) == 24));
        // A disk that failed the parallel writer fails FreeImage's too.
        QString failure;
        if (!(parallelLzw && SaveTiffWithParallelLzw(bitmap, path, &failure)) &&
            (!failure.isEmpty() || !SaveFreeImageFile(FIF_TIFF, bitmap, path, flags, &failure))) {
            if (writeError)
                *writeError = failure;
            return ETiffSave::eFailed;
        }
    }
    // Metadata that could not be added leave a good picture; a disk that
    // took the picture but not the metadata is failing, and the file is not
    // to be trusted.
    QString failure;
    if (AppendMetadataToTiff(path, bitmap, &failure))
        return ETiffSave::eWritten;
    if (failure.isEmpty())
        return ETiffSave::eWithoutMetadata;
    if (writeError)
        *writeError = failure;
    return ETiffSave::eFailed;
}

STiffReadGuard GuardTiffRead(const CTiffStructure::ReadAt &read, uint64_t fileSize)
{
    STiffReadGuard guard;
    const CTiffStructure tiff(read, fileSize);
    if (!tiff.IsValid())
        return guard;
    std::set<uint32_t> visited;
    uint32_t at = tiff.FirstDirectory();
    bool picture = true;
    while (at != 0 && visited.size() < size_t(kMaxGuardedDirectories) && !visited.count(at)) {
        const std::optional<CTiffStructure::SDirectory> d = tiff.ReadDirectory(at);
        if (!d)
            break;
        GuardDirectory(tiff, read, fileSize, at, 0, picture, visited, guard);
        picture = false;
        at = d->next;
    }
    return guard;
}

void AttachIptcRecords(FIBITMAP *bitmap, const QByteArray &records)
{
    if (!bitmap || records.isEmpty())
        return;
    // FreeImage's own parser reads them, from a one-pixel TIFF whose tag
    // holds them whole with zero bytes after them: the keys, types and
    // joined keywords are then the ones it gives every other file.
    QByteArray block = records;
    block.append(QByteArray(4 - block.size() % 4, '\0'));
    const auto *blockBytes = reinterpret_cast<const unsigned char *>(block.constData());
    if (!IptcParserStaysInside(blockBytes, uint64_t(block.size()), 4 * uint64_t(block.size())))
        return;
    constexpr uint16_t kShortType = 3;
    constexpr uint16_t kEntries = 8;
    constexpr uint32_t kBlockAt = 8 + 2 + 12 * kEntries + 4;
    const uint32_t stripAt = kBlockAt + uint32_t(block.size());
    QByteArray tiff("II*\0", 4);
    Put32(tiff, 8);
    Put16(tiff, kEntries);
    auto entry = [&tiff](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        Put16(tiff, tag);
        Put16(tiff, type);
        Put32(tiff, count);
        Put32(tiff, value); // a SHORT sits in the first two bytes, little-endian
    };
    entry(TiffTag::kWidth, kShortType, 1, 1);
    entry(TiffTag::kLength, kShortType, 1, 1);
    entry(TiffTag::kBitsPerSample, kShortType, 1, 8);
    entry(TiffTag::kPhotometric, kShortType, 1, 1);
    entry(TiffTag::kStripOffsets, kLongType, 1, stripAt);
    entry(TiffTag::kRowsPerStrip, kShortType, 1, 1);
    entry(TiffTag::kStripByteCounts, kLongType, 1, 1);
    entry(kIptcTag, kUndefinedType, uint32_t(block.size()), kBlockAt);
    Put32(tiff, 0);
    tiff.append(block).append('\0');

    FIBITMAP *carrier = nullptr;
    {
        const CFreeImageMessages own; // not the messages of the picture's read
        FIMEMORY *memory =
            FreeImage_OpenMemory(reinterpret_cast<BYTE *>(tiff.data()), static_cast<DWORD>(tiff.size()));
        if (!memory)
            return;
        carrier = FreeImage_LoadFromMemory(FIF_TIFF, memory, FIF_LOAD_NOPIXELS);
        FreeImage_CloseMemory(memory);
    }
    if (!carrier)
        return;
    FITAG *tag = nullptr;
    if (FIMETADATA *search = FreeImage_FindFirstMetadata(FIMD_IPTC, carrier, &tag)) {
        do {
            FreeImage_SetMetadata(FIMD_IPTC, bitmap, FreeImage_GetTagKey(tag), tag);
        } while (FreeImage_FindNextMetadata(search, &tag));
        FreeImage_FindCloseMetadata(search);
    }
    FreeImage_Unload(carrier);
}

void AttachTiffProfile(FIBITMAP *bitmap, const STiffReadGuard &guard, int flags)
{
    const bool turnedIntoRgb =
        guard.cmykPicture && (flags & TIFF_CMYK) != TIFF_CMYK && (flags & FIF_LOAD_NOPIXELS) != FIF_LOAD_NOPIXELS;
    if (!bitmap || guard.profile.isEmpty() || turnedIntoRgb)
        return;
    const FIICCPROFILE *loaded = FreeImage_GetICCProfile(bitmap);
    const WORD colourFlags = loaded ? loaded->flags : 0;
    QByteArray profile = guard.profile; // FreeImage takes it as writable, and copies it
    if (FIICCPROFILE *attached = FreeImage_CreateICCProfile(bitmap, profile.data(), long(profile.size())))
        attached->flags = colourFlags;
}

QByteArray TiffProfile(const CTiffStructure &tiff)
{
    const std::optional<CTiffStructure::SDirectory> first = tiff.ReadDirectory(tiff.FirstDirectory());
    const CTiffStructure::SEntry *entry = first ? first->Find(TiffTag::kIccProfile) : nullptr;
    return entry ? ProfileOf(tiff, *entry) : QByteArray();
}

void RestoreTiffExifRationals(FIBITMAP *bitmap, const CTiffStructure::ReadAt &read, uint64_t fileSize)
{
    if (!bitmap || FreeImage_GetMetadataCount(FIMD_EXIF_EXIF, bitmap) == 0)
        return;
    const CTiffStructure tiff(read, fileSize);
    if (!tiff.IsValid())
        return;
    const std::optional<CTiffStructure::SDirectory> first = tiff.ReadDirectory(tiff.FirstDirectory());
    const CTiffStructure::SEntry *pointer = first ? first->Find(TiffTag::kExifDirectory) : nullptr;
    const std::optional<uint32_t> at = pointer ? tiff.FirstNumber(*pointer) : std::nullopt;
    const std::optional<CTiffStructure::SDirectory> exif = at ? tiff.ReadDirectory(*at) : std::nullopt;
    if (!exif)
        return;

    std::map<uint16_t, FITAG *> tags;
    FITAG *tag = nullptr;
    if (FIMETADATA *search = FreeImage_FindFirstMetadata(FIMD_EXIF_EXIF, bitmap, &tag)) {
        do {
            tags.emplace(FreeImage_GetTagID(tag), tag);
        } while (FreeImage_FindNextMetadata(search, &tag));
        FreeImage_FindCloseMetadata(search);
    }
    for (const CTiffStructure::SEntry &e : exif->entries) {
        if ((e.type != kRationalType && e.type != kSignedRationalType) || e.count == 0 ||
            e.count > kMaxRationals)
            continue;
        const auto found = tags.find(e.tag);
        if (found == tags.end())
            continue; // a tag FreeImage left out stays out
        FITAG *const old = found->second;
        tags.erase(found); // replaced below: the pointer dies with it
        const uint64_t offset = tiff.ValueOffset(e);
        const uint64_t size = CTiffStructure::ValueSize(e);
        std::vector<unsigned char> raw(size_t(size), 0);
        if (offset > fileSize || size > fileSize - offset || !read(offset, raw.data(), size))
            continue;
        std::vector<uint32_t> values(2 * size_t(e.count));
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = tiff.Get32(raw.data() + 4 * i);
        FITAG *exact = FreeImage_CloneTag(old);
        if (!exact)
            continue;
        const bool stored = FreeImage_SetTagType(exact, e.type == kRationalType ? FIDT_RATIONAL : FIDT_SRATIONAL) &&
                            FreeImage_SetTagCount(exact, e.count) &&
                            FreeImage_SetTagLength(exact, static_cast<DWORD>(size)) &&
                            FreeImage_SetTagValue(exact, values.data());
        if (stored)
            FreeImage_SetMetadata(FIMD_EXIF_EXIF, bitmap, FreeImage_GetTagKey(exact), exact);
        FreeImage_DeleteTag(exact);
    }
}
