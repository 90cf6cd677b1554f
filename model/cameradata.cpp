/*
 * Moves a photo's camera data between exposures, FreeImage bitmaps and files. EXIF enters a bitmap
 * in two ways: SetCameraTags writes single tags from an SCameraData, while AttachExifStructure
 * lets FreeImage parse a whole TIFF structure wrapped in a small JPEG and copies the tags over.
 * For a TIFF-based file, the wanted entries of its directories are collected, laid out afresh by
 * CStructureWriter and sent down the second way. The PNG functions walk a file's chunks
 * themselves, to read an eXIf chunk or to rewrite the file with a new one. Only the carrier JPEG
 * is kept between calls.
 */
#include "model/cameradata.h"

#include "model/exposure.h"
#include "model/imagefile/freeimagemessages.h"
#include "model/imagefile/imagefile.h"
#include "model/imagefile/imagefile_formats.h"
#include "model/imagefile/tiffdirectory.h"

#include <FreeImage.h>
#include <zlib.h>

#include <QtCore/QFile>
#include <QtCore/QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <optional>
#include <set>
#include <vector>

namespace
{
constexpr uint16_t kAsciiType = 2;
constexpr uint16_t kLongType = 4;

// A JPEG's APP1 segment holds at most this much after its length field.
constexpr int kLargestApp1 = 65533;
constexpr int kExifName = 6; // "Exif\0\0"

// count is the number of elements and length the number of bytes, so one rational has count 1 and
// length 8. Type, count and length have to be set before the value, because FreeImage checks them
// against each other and uses them to copy the value.
void SetTag(FIBITMAP *bitmap, FREE_IMAGE_MDMODEL model, const char *key, WORD id, FREE_IMAGE_MDTYPE type,
            DWORD count, DWORD length, const void *value)
{
    FITAG *tag = FreeImage_CreateTag();
    if (!tag)
        return;
    FreeImage_SetTagKey(tag, key);
    FreeImage_SetTagID(tag, id);
    FreeImage_SetTagType(tag, type);
    FreeImage_SetTagCount(tag, count);
    FreeImage_SetTagLength(tag, length);
    FreeImage_SetTagValue(tag, value);
    // FreeImage stores its own copy of the tag under the key, replacing one of the same name, so
    // the local tag is still ours to delete.
    FreeImage_SetMetadata(model, bitmap, key, tag);
    FreeImage_DeleteTag(tag);
}

void SetText(FIBITMAP *bitmap, FREE_IMAGE_MDMODEL model, const char *key, WORD id, const QString &text)
{
    // Blank text writes nothing, which keeps a tag the bitmap already has. Only the test trims;
    // text that passes is stored with its spaces.
    if (text.trimmed().isEmpty())
        return;
    const QByteArray bytes = text.toUtf8(); // with its terminating zero
    const auto length = static_cast<DWORD>(bytes.size() + 1);
    SetTag(bitmap, model, key, id, FIDT_ASCII, length, length, bytes.constData());
}

// A minimal JPEG, made once: FreeImage's EXIF reader is reached only through
// its JPEG reader, so an EXIF structure is read by handing it over as the
// APP1 segment of this picture.
const QByteArray &CarrierJpeg()
{
    // The static is filled on the first call only. A failure is kept too, as an empty array, so
    // callers have to check the size before they use it.
    static const QByteArray jpeg = [] {
        QByteArray bytes;
        FIBITMAP *bitmap = FreeImage_Allocate(8, 8, 24);
        if (!bitmap)
            return bytes;
        if (FIMEMORY *memory = FreeImage_OpenMemory()) {
            if (FreeImage_SaveToMemory(FIF_JPEG, bitmap, memory, JPEG_DEFAULT)) {
                BYTE *data = nullptr;
                DWORD size = 0;
                // The acquired pointer belongs to the memory stream, so the bytes are copied
                // before the stream is closed.
                if (FreeImage_AcquireMemory(memory, &data, &size))
                    bytes = QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
            }
            FreeImage_CloseMemory(memory);
        }
        FreeImage_Unload(bitmap);
        return bytes;
    }();
    return jpeg;
}

// --- The camera directories of a TIFF-based file ---

// The main-directory tags that describe the photo rather than the file's
// layout; everything else in a RAW file's first directory is the raw data's.
const std::set<uint16_t> kCameraMainTags = {
    0x010E, // ImageDescription
    0x010F, // Make
    0x0110, // Model
    0x0131, // Software
    0x0132, // DateTime
    0x013B, // Artist
    0x8298, // Copyright
};
constexpr uint16_t kMakerNoteTag = 0x927C;
// No camera writes more entries into its EXIF or GPS directory.
constexpr size_t kMaxEntries = 256;

// A directory entry with its own copy of the value bytes, so it can be written elsewhere without
// the source file. count is in elements of the type, while value.size() is in bytes.
struct SCopiedEntry
{
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    QByteArray value; // in the source's byte order
};

// The entries of a directory worth carrying, each value lying inside the
// file; entries whose value does not are left out.
std::vector<SCopiedEntry> CopiedEntries(const CTiffStructure &tiff, const CTiffStructure::SDirectory &directory,
                                        const std::set<uint16_t> *only)
{
    std::vector<SCopiedEntry> copied;
    for (const CTiffStructure::SEntry &e : directory.entries) {
        if (copied.size() >= kMaxEntries)
            break;
        // With a filter, only its tags pass. Without one, everything passes but the maker note and
        // the three directory pointers: the pointers hold offsets into the source file, and maker
        // notes often do, which would point at the wrong bytes in a new structure. The writer
        // makes its own EXIF and GPS pointers.
        if (only ? !only->count(e.tag)
                 : (e.tag == kMakerNoteTag || e.tag == TiffTag::kExifDirectory || e.tag == TiffTag::kGpsDirectory ||
                    e.tag == TiffTag::kInteropDirectory))
            continue;
        if (CTiffStructure::TypeSize(e.type) == 0 || e.count == 0)
            continue;
        // A value too large for an APP1 segment is dropped here by itself; kept, it would make
        // AttachExifStructure refuse the whole structure.
        std::optional<QByteArray> value = tiff.ReadValue(e);
        if (!value || value->size() > kLargestApp1)
            continue;
        copied.push_back({e.tag, e.type, e.count, *value});
    }
    return copied;
}

// Lays out a TIFF structure of up to three directories (main, EXIF, GPS) in
// the source's byte order, the values as the source holds them.
class CStructureWriter
{
public:
    explicit CStructureWriter(bool little) : m_little(little) {}

    QByteArray Build(std::vector<SCopiedEntry> main, const std::vector<SCopiedEntry> &exif,
                     const std::vector<SCopiedEntry> &gps) const
    {
        // A directory is a 2-byte count, 12 bytes per entry and a 4-byte offset of the next
        // directory. With 3 main entries, 2 EXIF entries and no GPS, the main directory has 4
        // entries with the pointer and takes 54 bytes, so EXIF starts at 8 + 54 = 62 and the
        // values at 62 + 30 = 92.
        const auto directorySize = [](size_t n) { return uint32_t(2 + 12 * n + 4); };
        // Counts the pointer entries before they are added, since their values are the offsets
        // computed from this count.
        const size_t mainCount = main.size() + (exif.empty() ? 0 : 1) + (gps.empty() ? 0 : 1);
        const uint32_t mainAt = 8;
        const uint32_t exifAt = mainAt + directorySize(mainCount);
        const uint32_t gpsAt = exifAt + (exif.empty() ? 0 : directorySize(exif.size()));
        uint32_t valuesAt = gpsAt + (gps.empty() ? 0 : directorySize(gps.size()));
        if (!exif.empty())
            main.push_back({TiffTag::kExifDirectory, kLongType, 1, Number(exifAt)});
        if (!gps.empty())
            main.push_back({TiffTag::kGpsDirectory, kLongType, 1, Number(gpsAt)});
        // TIFF wants the entries of a directory in ascending tag order, and the pointers were
        // appended at the end. The EXIF and GPS entries keep the order of the source.
        std::stable_sort(main.begin(), main.end(),
                         [](const SCopiedEntry &a, const SCopiedEntry &b) { return a.tag < b.tag; });

        // The length is given because both signatures contain a zero byte that would otherwise end
        // the string.
        QByteArray header(m_little ? "II*\0" : "MM\0*", 4);
        header += Number(mainAt);
        QByteArray directories;
        QByteArray values;
        const auto directory = [&](const std::vector<SCopiedEntry> &entries) {
            directories += Short(uint16_t(entries.size()));
            for (const SCopiedEntry &e : entries) {
                directories += Short(e.tag) + Short(e.type) + Number(e.count);
                // A value of up to 4 bytes stands in the entry itself, left-aligned and padded
                // with zeros in either byte order. A longer one goes to the value area and the
                // entry holds its offset.
                if (e.value.size() <= 4) {
                    directories += e.value + QByteArray(4 - e.value.size(), '\0');
                } else {
                    // Keeps each value on an even offset, as TIFF asks. This works because the
                    // header and all directory sizes are even, which makes valuesAt even.
                    if (values.size() % 2)
                        values.append('\0');
                    directories += Number(valuesAt + uint32_t(values.size()));
                    values += e.value;
                }
            }
            directories += Number(0);
        };
        // The directories have to be written in the order main, EXIF, GPS, since the offsets above
        // were computed for it.
        directory(main);
        if (!exif.empty())
            directory(exif);
        if (!gps.empty())
            directory(gps);
        return header + directories + values;
    }

private:
    QByteArray Short(uint16_t v) const
    {
        char b[2];
        m_little ? qToLittleEndian(v, b) : qToBigEndian(v, b);
        return QByteArray(b, 2);
    }
    QByteArray Number(uint32_t v) const
    {
        char b[4];
        m_little ? qToLittleEndian(v, b) : qToBigEndian(v, b);
        return QByteArray(b, 4);
    }

    // Has to be the byte order of the source, because entry values are copied without swapping and
    // only the numbers made here are converted.
    bool m_little;
};

// --- PNG chunks ---

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";
constexpr qint64 kPngHeaderEnd = 8 + 8 + 13 + 4; // signature and IHDR chunk
// No metadata chunk comes near this; larger ones are not read.
constexpr uint32_t kMaxExifChunk = 16u << 20;

struct SChunk
{
    uint32_t length = 0;
    char type[4] = {};
};

// Leaves the file at the first byte of the chunk's data. Fewer than 8 bytes left, as at the end of
// the file, gives nullopt.
std::optional<SChunk> ReadChunkHead(QFile &file)
{
    char head[8];
    if (file.read(head, 8) != 8)
        return std::nullopt;
    SChunk chunk;
    chunk.length = qFromBigEndian<uint32_t>(head);
    std::memcpy(chunk.type, head + 4, 4);
    return chunk;
}

// Checks the signature and that a 13-byte IHDR comes first, then leaves the file at byte 33, where
// the next chunk begins. The header's checksum is not verified.
bool IsPngWithHeader(QFile &file)
{
    char start[16];
    if (file.read(start, 16) != 16 || std::memcmp(start, kPngSignature, 8) != 0 ||
        std::memcmp(start + 12, "IHDR", 4) != 0 || qFromBigEndian<uint32_t>(start + 8) != 13)
        return false;
    return file.seek(kPngHeaderEnd);
}

bool IsChunk(const SChunk &chunk, const char *type) { return std::memcmp(chunk.type, type, 4) == 0; }

// Length, type, data and checksum, 12 bytes more than the data. The checksum covers type and data
// but not the length.
QByteArray ChunkBytes(const char *type, const QByteArray &data)
{
    char length[4];
    qToBigEndian(uint32_t(data.size()), length);
    QByteArray body = QByteArray(type, 4) + data;
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()));
    char crcBytes[4];
    qToBigEndian(uint32_t(crc), crcBytes);
    return QByteArray(length, 4) + body + QByteArray(crcBytes, 4);
}

// Copies from the current positions of both files and moves both on. A source that ends before
// count bytes is a failure; a count of zero succeeds.
bool CopyBytes(QFile &from, QFile &to, qint64 count)
{
    constexpr qint64 kBlock = qint64(1) << 20;
    QByteArray buffer;
    while (count > 0) {
        buffer = from.read(std::min(count, kBlock));
        if (buffer.isEmpty() || to.write(buffer) != buffer.size())
            return false;
        count -= buffer.size();
    }
    return true;
}
} // namespace

bool SCameraData::IsEmpty() const
{
    return maker.trimmed().isEmpty() && model.trimmed().isEmpty() && dateTime.isEmpty() &&
           dateTimeOriginal.isEmpty() && iso <= 0 && !(exposureTime > 0.0f);
}

SCameraData CameraDataOf(const CExposure &exposure)
{
    SCameraData camera;
    camera.maker = exposure.m_sCameraMaker;
    camera.model = exposure.m_sCameraModel;
    camera.dateTime = exposure.m_sDateTime;
    camera.dateTimeOriginal = exposure.m_sDateTimeOriginal;
    camera.iso = std::max(exposure.m_iISOSpeedRatings, 0);
    // A negative or non-finite time becomes 0, which the rest of the code takes as unknown.
    camera.exposureTime = std::isfinite(exposure.m_fExposureTime) ? std::max(exposure.m_fExposureTime, 0.0f) : 0.0f;
    return camera;
}

SRational ExposureTimeRational(float seconds)
{
    // Written as a negated comparison so that NaN is refused too. The upper limit keeps the
    // thousandths below at 1e9 at most, which fits 32 bits.
    if (!(seconds > 0.0f) || !std::isfinite(seconds) || seconds > 1.0e6f)
        return {};
    const double reciprocal = 1.0 / double(seconds);
    const double whole = std::round(reciprocal);
    // The tolerance of 0.1 percent absorbs float rounding: 1/60 s held as a float gives a
    // reciprocal very near 60 and is stored as 1/60. For 0.3 s the reciprocal 3.33 is too far from
    // 3, so the thousandths are used.
    if (whole >= 1.0 && std::fabs(reciprocal - whole) < 1.0e-3 * reciprocal)
        return {1, uint32_t(whole)};
    constexpr uint32_t kThousandths = 1000;
    const auto numerator = uint32_t(std::llround(double(seconds) * kThousandths));
    if (numerator == 0)
        return {1, uint32_t(std::min(whole, 4.0e9))};
    // For 2.5 s the numerator is 2500, the common divisor 500 and the result 5/2.
    const uint32_t divisor = std::gcd(numerator, kThousandths);
    return {numerator / divisor, kThousandths / divisor};
}

void SetCameraTags(FIBITMAP *bitmap, const SCameraData &camera)
{
    if (!bitmap)
        return;
    SetText(bitmap, FIMD_EXIF_MAIN, "Make", 0x010F, camera.maker);
    SetText(bitmap, FIMD_EXIF_MAIN, "Model", 0x0110, camera.model);
    SetText(bitmap, FIMD_EXIF_MAIN, "DateTime", 0x0132, camera.dateTime);
    SetText(bitmap, FIMD_EXIF_EXIF, "DateTimeOriginal", 0x9003, camera.dateTimeOriginal);
    if (camera.iso > 0) {
        // The tag is a 16-bit number, so a speed of 102400 is stored as 65535.
        const WORD iso = WORD(std::min(camera.iso, 65535));
        SetTag(bitmap, FIMD_EXIF_EXIF, "ISOSpeedRatings", 0x8827, FIDT_SHORT, 1, 2, &iso);
    }
    const SRational time = ExposureTimeRational(camera.exposureTime);
    if (time.denominator > 0) {
        const DWORD value[2] = {time.numerator, time.denominator};
        SetTag(bitmap, FIMD_EXIF_EXIF, "ExposureTime", 0x829A, FIDT_RATIONAL, 1, 8, value);
    }
}

void AttachExifStructure(FIBITMAP *bitmap, const QByteArray &tiff, bool replace)
{
    // The largest structure is 65533 - 6 = 65527 bytes, which makes the segment length 2 + 6 +
    // 65527 = 65535, the most its 16 bits can hold.
    if (!bitmap || tiff.isEmpty() || tiff.size() > kLargestApp1 - kExifName ||
        !ExifBlockFits(reinterpret_cast<const unsigned char *>(tiff.constData()), tiff.size()))
        return;
    const QByteArray &carrier = CarrierJpeg();
    if (carrier.size() < 2)
        return;
    // A JPEG segment length counts its own two bytes but not the marker. A structure of 1000 bytes
    // gives 1008, written high byte first as 03 F0.
    const int segmentLength = 2 + kExifName + int(tiff.size());
    QByteArray jpeg = carrier.left(2); // SOI
    jpeg += char(0xFF);
    jpeg += char(0xE1);
    jpeg += char(segmentLength >> 8);
    jpeg += char(segmentLength & 0xFF);
    jpeg += QByteArray("Exif\0\0", kExifName) + tiff + carrier.mid(2);

    FIBITMAP *read = nullptr;
    {
        const CFreeImageMessages own; // not the messages of the picture's read
        FIMEMORY *memory = FreeImage_OpenMemory(reinterpret_cast<BYTE *>(jpeg.data()), DWORD(jpeg.size()));
        if (!memory)
            return;
        // Reads only the header and metadata. The stream works on jpeg's own buffer, so jpeg has
        // to stay alive and unchanged until the stream is closed.
        read = FreeImage_LoadFromMemory(FIF_JPEG, memory, FIF_LOAD_NOPIXELS);
        FreeImage_CloseMemory(memory);
    }
    if (!read)
        return;
    for (const FREE_IMAGE_MDMODEL model : {FIMD_EXIF_MAIN, FIMD_EXIF_EXIF, FIMD_EXIF_GPS, FIMD_EXIF_INTEROP}) {
        FITAG *tag = nullptr;
        FIMETADATA *search = FreeImage_FindFirstMetadata(model, read, &tag);
        if (!search)
            continue;
        do {
            FITAG *existing = nullptr;
            const char *key = FreeImage_GetTagKey(tag);
            // Setting stores a copy, so the tags outlive the bitmap they were read from. Without
            // replace, a key already present in the same model is left alone.
            if (key && (replace || !(FreeImage_GetMetadata(model, bitmap, key, &existing) && existing)))
                FreeImage_SetMetadata(model, bitmap, key, tag);
        } while (FreeImage_FindNextMetadata(search, &tag));
        FreeImage_FindCloseMetadata(search);
    }
    FreeImage_Unload(read);
}

void AttachTiffCameraTags(FIBITMAP *bitmap, const QString &path)
{
    if (!bitmap || !IsRegularFile(path))
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const CTiffStructure tiff = CTiffStructure::OfFile(file);
    if (!tiff.IsValid())
        return;
    const std::optional<CTiffStructure::SDirectory> first = tiff.ReadDirectory(tiff.FirstDirectory());
    if (!first)
        return;
    // Follows a pointer entry of the first directory. A missing pointer, an unreadable offset or
    // an unreadable directory gives an empty list, so one failing directory does not keep the
    // others from being attached.
    const auto below = [&](uint16_t pointerTag) {
        const CTiffStructure::SEntry *pointer = first->Find(pointerTag);
        const std::optional<uint32_t> at = pointer ? tiff.FirstNumber(*pointer) : std::nullopt;
        const std::optional<CTiffStructure::SDirectory> d = at ? tiff.ReadDirectory(*at) : std::nullopt;
        return d ? CopiedEntries(tiff, *d, nullptr) : std::vector<SCopiedEntry>();
    };
    const std::vector<SCopiedEntry> main = CopiedEntries(tiff, *first, &kCameraMainTags);
    const std::vector<SCopiedEntry> exif = below(TiffTag::kExifDirectory);
    const std::vector<SCopiedEntry> gps = below(TiffTag::kGpsDirectory);
    if (main.empty() && exif.empty() && gps.empty())
        return;
    AttachExifStructure(bitmap, CStructureWriter(tiff.IsLittleEndian()).Build(main, exif, gps), true);
}

QByteArray PngExifStructure(const QString &path)
{
    if (!IsRegularFile(path))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !IsPngWithHeader(file))
        return {};
    // The chunks before the picture data; eXIf stands among them.
    while (const std::optional<SChunk> chunk = ReadChunkHead(file)) {
        if (IsChunk(*chunk, "IDAT") || IsChunk(*chunk, "IEND"))
            break;
        if (IsChunk(*chunk, "eXIf")) {
            // The length comes from the file, so it is checked against the limit and the bytes
            // left before anything of that size is read.
            if (chunk->length > kMaxExifChunk || chunk->length > file.size() - file.pos())
                return {};
            return file.read(chunk->length);
        }
        // Skips data and checksum. A chunk of 100 bytes starting at 33 has its data at 41, so the
        // next starts at 145. The position is tested as well because QFile can seek past the end.
        if (!file.seek(file.pos() + qint64(chunk->length) + 4) || file.pos() > file.size())
            break;
    }
    return {};
}

bool AddPngExifChunk(const QString &path, const QByteArray &tiff)
{
    if (tiff.isEmpty() || uint32_t(tiff.size()) > kMaxExifChunk || !IsRegularFile(path))
        return false;
    QFile source(path);
    // The header check leaves the file at byte 33; the copy below needs it back at the start.
    if (!source.open(QIODevice::ReadOnly) || !IsPngWithHeader(source) || !source.seek(0))
        return false;
    const QString rewrittenPath = path + QStringLiteral(".exif");
    QFile rewritten(rewrittenPath);
    if (!rewritten.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The header goes over unchanged and the new chunk directly behind it, before any picture
    // data.
    bool ok = CopyBytes(source, rewritten, kPngHeaderEnd) &&
              rewritten.write(ChunkBytes("eXIf", tiff)) == qint64(tiff.size()) + 12;
    bool ended = false;
    while (ok && !ended) {
        const qint64 at = source.pos();
        const std::optional<SChunk> chunk = ReadChunkHead(source);
        const qint64 whole = chunk ? qint64(chunk->length) + 12 : 0;
        // The chunk has to lie wholly inside the file. Reading its head moved 8 bytes on, so the
        // position goes back to copy the chunk from its length field.
        if (!chunk || whole > source.size() - at || !source.seek(at)) {
            ok = false;
            break;
        }
        // The loop ends after IEND has been copied; bytes behind it are not carried over. A file
        // without IEND runs out of chunks and fails.
        ended = IsChunk(*chunk, "IEND");
        if (IsChunk(*chunk, "eXIf"))
            ok = source.seek(at + whole);
        else
            ok = CopyBytes(source, rewritten, whole);
    }
    ok = ok && rewritten.flush();
    rewritten.close();
    // The rewritten file takes the original's name only after every chunk was copied and flushed.
    // On any failure the copy is removed and the original stays as it was.
    if (!ok || std::rename(QFile::encodeName(rewrittenPath).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(rewrittenPath);
        return false;
    }
    return true;
}
