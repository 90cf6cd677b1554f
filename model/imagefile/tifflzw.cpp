/*
 * Writes an RGB bitmap as an LZW-compressed TIFF whose strips are compressed in parallel.
 * FreeImage first saves the bitmap uncompressed into memory, and the directories of that file are
 * parsed; a layout that cannot be carried over is refused before path is touched. Pool tasks then
 * copy, difference and encode each strip into its own slot of one shared arena. Only when all
 * compressed sizes are known are offsets assigned and the directories rebuilt. The strips and the
 * copied tag values are read from FreeImage's memory stream, which therefore has to stay open
 * until the directories are done.
 */
#include "model/imagefile/tifflzw.h"

#include "engine/core/MP_taskstages.h"
#include "engine/core/stagedfile.h"
#include "model/imagefile/tiffdirectory.h"

#include <FreeImage.h>

#include <QtCore/QFile>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr uint16_t kLzw = 5;
constexpr uint16_t kHorizontalPredictor = 2;

// --- LZW -------------------------------------------------------------------------

constexpr int kClear = 256;
constexpr int kEndOfInformation = 257;
constexpr int kFirstCode = 258;
// The largest 12-bit value, not the last code used: Encode clears the table when the next code
// would be 4094, so the highest code ever assigned is 4093.
constexpr int kMaxCode = 4095; // 12 bits
// Must be a power of two, because probing wraps with a mask, and must match the 13 bits Hash
// returns. Codes 258 to 4093 make at most 3836 entries per generation, less than half the slots,
// so a probe always reaches an empty one.
constexpr int kHashSize = 8192;

// The string table as an open hash of (prefix, byte) -> code; a generation
// number empties it in one step at every clear code.
class CLzwTable
{
public:
    // Slots stamped with an older number count as empty, so nothing is overwritten here. Slots
    // start at 0 and the counter at 1, which makes a new table empty as well.
    void Clear() { ++m_uGeneration; }
    // Returns the code of the string, or -1. Entries are never removed singly, so the first slot
    // of another generation proves that the key is absent.
    int Find(int prefix, int byte) const
    {
        const uint32_t key = uint32_t(prefix) << 8 | uint32_t(byte);
        for (uint32_t h = Hash(key);; h = (h + 1) & (kHashSize - 1)) {
            if (m_Generation[h] != m_uGeneration)
                return -1;
            if (m_Key[h] == key)
                return m_Code[h];
        }
    }
    // Does not look for an equal key: the caller must have had -1 from Find for the same pair.
    void Add(int prefix, int byte, int code)
    {
        const uint32_t key = uint32_t(prefix) << 8 | uint32_t(byte);
        uint32_t h = Hash(key);
        while (m_Generation[h] == m_uGeneration)
            h = (h + 1) & (kHashSize - 1);
        m_Generation[h] = m_uGeneration;
        m_Key[h] = key;
        m_Code[h] = uint16_t(code);
    }

private:
    // Multiplicative hashing: the top 13 bits of the 32-bit product give an index from 0 to 8191.
    static uint32_t Hash(uint32_t key) { return (key * 2654435761u) >> (32 - 13); }

    uint32_t m_uGeneration = 1;
    uint32_t m_Generation[kHashSize] = {};
    uint32_t m_Key[kHashSize] = {};
    uint16_t m_Code[kHashSize] = {};
};

// Packs codes of varying width into bytes, highest bit first, as TIFF's LZW expects. The output
// buffer belongs to the caller and must be large enough, since no end is known here.
class CBitWriter
{
public:
    explicit CBitWriter(unsigned char *out) : m_pOut(out) {}
    void Put(int code, int bits)
    {
        // Bits already written out may be shifted off the top. At most 7 pending bits plus a
        // 12-bit code, 19 in all, still matter, so 32 bits suffice.
        m_uBits = m_uBits << bits | uint32_t(code);
        m_iCount += bits;
        while (m_iCount >= 8) {
            m_iCount -= 8;
            m_pOut[m_uSize++] = static_cast<unsigned char>(m_uBits >> m_iCount);
        }
    }
    // Pads the last byte with zero bits on the right and returns the number of bytes written.
    size_t Finish()
    {
        if (m_iCount > 0)
            m_pOut[m_uSize++] = static_cast<unsigned char>(m_uBits << (8 - m_iCount));
        m_iCount = 0;
        return m_uSize;
    }

private:
    unsigned char *m_pOut;
    size_t m_uSize = 0;
    uint32_t m_uBits = 0;
    int m_iCount = 0;
};

// Emits the code of the longest known string, then adds that string plus the byte that broke it.
// For AAAA the codes are 256, 65, 258, 65, 257: the second and third A match the entry 258 made
// just before. The result is never 0, which lets callers use 0 for a strip that was not
// compressed.
size_t Encode(CLzwTable &table, const unsigned char *data, size_t size, unsigned char *out)
{
    CBitWriter writer(out);
    int bits = 9;
    int next = kFirstCode;
    table.Clear();
    writer.Put(kClear, bits);
    // There is no first byte to start a prefix with. The two 9-bit codes 256 and 257 come out as
    // the bytes 80 40 40 in hexadecimal.
    if (size == 0) {
        writer.Put(kEndOfInformation, bits);
        return writer.Finish();
    }
    // The width grows when the next code would not fit; the decoder, one
    // code behind, grows at the code before (the "early change" of TIFF).
    auto added = [&] {
        ++next;
        // The clear code still goes out at the old width, because the decoder returns to 9 bits
        // only after reading it.
        if (next == kMaxCode - 1) {
            writer.Put(kClear, bits);
            table.Clear();
            next = kFirstCode;
            // Once code 511 has been added, next is 512 and the following codes take 10 bits.
            bits = 9;
        } else if (next > (1 << bits) - 1) {
            ++bits;
        }
    };
    int prefix = data[0];
    for (size_t i = 1; i < size; ++i) {
        const int byte = data[i];
        const int code = table.Find(prefix, byte);
        if (code >= 0) {
            prefix = code;
            continue;
        }
        writer.Put(prefix, bits);
        table.Add(prefix, byte, next);
        added();
        prefix = byte;
    }
    // The loop emits only when a string breaks off, so the last match is still pending here.
    writer.Put(prefix, bits);
    // The decoder adds an entry for this code too, and may widen for it.
    ++next;
    // Same limits as in added, but without emptying the table, which is not used again in this
    // call. Without this step the end code could go out one bit too narrow for the decoder.
    if (next == kMaxCode - 1) {
        writer.Put(kClear, bits);
        bits = 9;
    } else if (next > (1 << bits) - 1) {
        ++bits;
    }
    writer.Put(kEndOfInformation, bits);
    return writer.Finish();
}

// Horizontal differencing of one row in place, sample by sample from the
// right, in the samples' own width (the file is little-endian, as is this
// machine).
void Difference(unsigned char *row, size_t bytes, int bitsPerSample, int samples)
{
    if (bitsPerSample == 16) {
        auto *v = reinterpret_cast<uint16_t *>(row);
        // Going from the right, the left neighbour still holds its original value when it is
        // subtracted. The first pixel stays as it is, and differences wrap: the 8-bit RGB row 10
        // 20 30 12 19 30 becomes 10 20 30 2 255 0.
        for (size_t i = bytes / 2; i-- > size_t(samples);)
            v[i] = uint16_t(v[i] - v[i - samples]);
    } else {
        for (size_t i = bytes; i-- > size_t(samples);)
            row[i] = static_cast<unsigned char>(row[i] - row[i - samples]);
    }
}

// --- the strips --------------------------------------------------------------------

struct SStrip
{
    // Points into FreeImage's in-memory file and is not owned.
    const unsigned char *source = nullptr;
    size_t size = 0;
    size_t rowBytes = 0;
    int bitsPerSample = 0;
    int samples = 0;
    size_t outAt = 0;       // where its compressed bytes go in the arena
    size_t compressed = 0;  // 0 until compressed
};

// Shared by all tasks of one save. Each task changes only its own strips and their arena slots, so
// no lock is needed, but the vector must not grow while tasks run.
struct SCompressJob
{
    std::vector<SStrip> *strips;
    unsigned char *arena;
};

// Compresses the strips from First() up to, but not including, End(). Returning early leaves their
// compressed size at 0, which makes the save give up before it opens the file.
void CompressStripsTask(TaskFuncParams params)
{
    auto *job = static_cast<SCompressJob *>(params.block);
    // One table and one row copy per pool thread, kept for the next save.
    thread_local std::unique_ptr<CLzwTable> table;
    thread_local std::vector<unsigned char> copy;
    if (!table)
        table.reset(new (std::nothrow) CLzwTable);
    if (!table)
        return;
    for (int i = params.First(); i < params.End(); ++i) {
        SStrip &s = (*job->strips)[size_t(i)];
        // The buffer only grows, so it may be longer than this strip; s.size sets how much of it
        // counts.
        if (copy.size() < s.size)
            copy.resize(s.size);
        std::memcpy(copy.data(), s.source, s.size);
        // Prediction restarts at each row. addImage has checked that a strip is a whole number of
        // rows, so no bytes are left over.
        for (size_t at = 0; at + s.rowBytes <= s.size && s.rowBytes > 0; at += s.rowBytes)
            Difference(copy.data() + at, s.rowBytes, s.bitsPerSample, s.samples);
        s.compressed = Encode(*table, copy.data(), s.size, job->arena + s.outAt);
    }
}

// --- the file ----------------------------------------------------------------------

// One image directory of the uncompressed file and what it becomes.
struct SImage
{
    CTiffStructure::SDirectory directory;
    // Index into the strips vector that picture and thumbnail share; the image's strips follow one
    // another from here.
    size_t firstStrip = 0;
    size_t stripCount = 0;
    // File offset of the rebuilt directory, set when it is laid out. The picture's SubIFD entry
    // takes the thumbnail's.
    uint32_t newAt = 0;
};

void Put16(std::vector<unsigned char> &out, uint16_t v)
{
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

void Put32(std::vector<unsigned char> &out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// The numbers of a SHORT or LONG array entry.
bool Numbers(const CTiffStructure &tiff, const unsigned char *file, uint64_t fileSize,
             const CTiffStructure::SEntry &entry, std::vector<uint32_t> &values)
{
    const int size = CTiffStructure::TypeSize(entry.type);
    if ((entry.type != 3 && entry.type != 4 && entry.type != 13) || entry.count == 0)
        return false;
    const uint64_t at = tiff.ValueOffset(entry);
    const uint64_t bytes = CTiffStructure::ValueSize(entry);
    // Values of up to 4 bytes stand in the entry itself, longer ones at an offset in the file.
    const unsigned char *p = bytes <= 4 ? entry.field : file + at;
    // Testing at first keeps fileSize - at from wrapping below zero.
    if (bytes > 4 && (at > fileSize || bytes > fileSize - at))
        return false;
    // Sized only after the range check, so a count larger than the file could hold does not lead
    // to a huge allocation.
    values.resize(entry.count);
    for (uint32_t i = 0; i < entry.count; ++i)
        values[i] = size == 2 ? tiff.Get16(p + 2 * i) : tiff.Get32(p + 4 * i);
    return true;
}

// Tells whether the directory can be rebuilt by replacing its strip data and SubIFD pointer and
// copying the rest. One thumbnail directory below the picture is accepted, none below the
// thumbnail, and no further directory in the chain.
bool IsLaidOutHere(const CTiffStructure::SDirectory &d, bool sub)
{
    for (const CTiffStructure::SEntry &e : d.entries) {
        // Pointers into the file other than the strips and the thumbnail
        // would need relocating: such a file is left to FreeImage.
        if (e.type == 13 && e.tag != TiffTag::kSubIfd)
            return false;
        switch (e.tag) {
        case TiffTag::kExifDirectory: case TiffTag::kGpsDirectory: case TiffTag::kInteropDirectory:
        case 0x0144: case 0x0145:               // tiles
        case TiffTag::kThumbnailOffset: case TiffTag::kThumbnailLength:
        case 0x0120: case 0x0121:               // free space
            return false;
        case TiffTag::kSubIfd:
            if (sub || e.count != 1)
                return false;
            break;
        default:
            break;
        }
    }
    return d.next == 0;
}

} // namespace

size_t LzwEncode(const unsigned char *data, size_t size, unsigned char *out)
{
    // The table takes about 80 KB, so it goes on the heap rather than the stack.
    auto table = std::make_unique<CLzwTable>();
    return Encode(*table, data, size, out);
}

// A false that comes before the write stage leaves path untouched and writeError empty; only a
// failed write puts a reason there.
bool SaveTiffWithParallelLzw(FIBITMAP *bitmap, const QString &path, QString *writeError)
{
    if (writeError)
        writeError->clear();
    if (!bitmap)
        return false;
    struct SMemory
    {
        FIMEMORY *memory = FreeImage_OpenMemory();
        ~SMemory() { FreeImage_CloseMemory(memory); }
    } memory;
    if (!memory.memory || !FreeImage_SaveToMemory(FIF_TIFF, bitmap, memory.memory, TIFF_NONE))
        return false;
    BYTE *file = nullptr;
    DWORD fileSize = 0;
    if (!FreeImage_AcquireMemory(memory.memory, &file, &fileSize) || !file)
        return false;
    const CTiffStructure tiff = CTiffStructure::OfBytes(reinterpret_cast<const char *>(file), fileSize);
    if (!tiff.IsValid() || !tiff.IsLittleEndian())
        return false;

    // The picture's directory and the thumbnail's, each with its strips.
    std::vector<SImage> images;
    std::vector<SStrip> strips;
    // Checks one directory and appends its strips and image. Any false ends the whole save, so
    // strips left behind by a half-checked directory do no harm.
    auto addImage = [&](uint32_t at, bool sub) {
        std::optional<CTiffStructure::SDirectory> d = tiff.ReadDirectory(at);
        if (!d || !IsLaidOutHere(*d, sub))
            return false;
        const CTiffStructure::SEntry *compression = d->Find(TiffTag::kCompression);
        const CTiffStructure::SEntry *photometric = d->Find(TiffTag::kPhotometric);
        const CTiffStructure::SEntry *planar = d->Find(TiffTag::kPlanarConfig);
        const CTiffStructure::SEntry *offsets = d->Find(TiffTag::kStripOffsets);
        const CTiffStructure::SEntry *counts = d->Find(TiffTag::kStripByteCounts);
        const CTiffStructure::SEntry *rows = d->Find(TiffTag::kRowsPerStrip);
        const CTiffStructure::SEntry *width = d->Find(TiffTag::kWidth);
        const CTiffStructure::SEntry *bits = d->Find(TiffTag::kBitsPerSample);
        const CTiffStructure::SEntry *samples = d->Find(TiffTag::kSamplesPerPixel);
        // Accepts only uncompressed (1) RGB (2) with interleaved samples (1, also the default when
        // the tag is absent). A predictor tag must not be there yet, since one is added below.
        if (!compression || tiff.FirstNumber(*compression).value_or(0) != 1 || !photometric ||
            tiff.FirstNumber(*photometric).value_or(0) != 2 || (planar && tiff.FirstNumber(*planar).value_or(0) != 1) ||
            !offsets || !counts || !rows || !width || !bits || !samples || d->Find(TiffTag::kPredictor))
            return false;
        const uint32_t bitsPerSample = tiff.FirstNumber(*bits).value_or(0);
        const uint32_t samplesPerPixel = tiff.FirstNumber(*samples).value_or(0);
        // Calculated in 64 bits; a row of 100 pixels with three 16-bit samples gives 600 bytes.
        const uint64_t rowBytes = uint64_t(tiff.FirstNumber(*width).value_or(0)) * samplesPerPixel * bitsPerSample / 8;
        std::vector<uint32_t> at32, size32;
        if ((bitsPerSample != 8 && bitsPerSample != 16) || samplesPerPixel != 3 || rowBytes == 0 ||
            !Numbers(tiff, file, fileSize, *offsets, at32) || !Numbers(tiff, file, fileSize, *counts, size32) ||
            at32.size() != size32.size())
            return false;
        SImage image;
        image.firstStrip = strips.size();
        image.stripCount = at32.size();
        for (size_t i = 0; i < at32.size(); ++i) {
            // The strip must lie inside the file, and hold whole rows so that differencing reaches
            // every byte of it.
            if (uint64_t(at32[i]) + size32[i] > fileSize || size32[i] % rowBytes != 0)
                return false;
            SStrip s;
            s.source = file + at32[i];
            s.size = size32[i];
            s.rowBytes = size_t(rowBytes);
            s.bitsPerSample = int(bitsPerSample);
            s.samples = int(samplesPerPixel);
            strips.push_back(s);
        }
        image.directory = std::move(*d);
        images.push_back(std::move(image));
        return true;
    };
    // The picture goes first: images.front() is then the picture, and images.back() the thumbnail
    // if there is one.
    if (!addImage(tiff.FirstDirectory(), false))
        return false;
    if (const CTiffStructure::SEntry *sub = images.front().directory.Find(TiffTag::kSubIfd)) {
        const std::optional<uint32_t> at = tiff.FirstNumber(*sub);
        if (!at || !addImage(*at, true))
            return false;
    }

    // Compress every strip, in parallel, into one arena.
    size_t arenaSize = 0;
    // Slots are sized for the worst case because compressed sizes are not known yet. The unused
    // ends stay in the arena and are not written.
    for (SStrip &s : strips) {
        s.outAt = arenaSize;
        arenaSize += LzwBound(s.size);
    }
    std::unique_ptr<unsigned char[]> arena(new (std::nothrow) unsigned char[arenaSize]);
    if (!arena || strips.size() > size_t(0x7FFFFFFF))
        return false;
    SCompressJob job{&strips, arena.get()};
    TaskFuncParams params{};
    params.block = &job;
    MP_RunTableStage(CompressStripsTask, params, int(strips.size()));

    // Lay out: header, strips, then each directory after its values.
    uint64_t at = 8;
    std::vector<uint32_t> newOffsets(strips.size());
    for (size_t i = 0; i < strips.size(); ++i) {
        if (strips[i].compressed == 0) // a task that did not run (cancel)
            return false;
        newOffsets[i] = uint32_t(at);
        at += strips[i].compressed;
        // Keeps offsets even: a strip of 101 bytes at 8 ends at 109, so the next one starts at
        // 110. The write loop adds the same padding byte.
        at += at & 1;
    }
    // Everything after the strips is built here in memory; an offset in the file is tailStart plus
    // the position in tail.
    std::vector<unsigned char> tail;
    const uint64_t tailStart = at;
    auto align = [&] {
        if ((tailStart + tail.size()) & 1)
            tail.push_back(0);
    };
    auto longArray = [&](const std::vector<uint32_t> &values) {
        align();
        const uint32_t where = uint32_t(tailStart + tail.size());
        for (uint32_t v : values)
            Put32(tail, v);
        return where;
    };
    // The thumbnail first, so that the picture's directory can point to it.
    for (size_t k = images.size(); k-- > 0;) {
        SImage &image = images[k];
        std::vector<std::vector<unsigned char>> entries;
        // Builds one 12-byte directory entry: tag, type, count, then the value or its offset. A
        // single SHORT fills the first two bytes of the field.
        auto entry = [](uint16_t tag, uint16_t type, uint32_t count, uint32_t field) {
            std::vector<unsigned char> e;
            Put16(e, tag);
            Put16(e, type);
            Put32(e, count);
            if (type == 3 && count == 1) {
                Put16(e, uint16_t(field));
                Put16(e, 0);
            } else {
                Put32(e, field);
            }
            return e;
        };
        std::vector<uint32_t> offsets(newOffsets.begin() + long(image.firstStrip),
                                      newOffsets.begin() + long(image.firstStrip + image.stripCount));
        std::vector<uint32_t> counts;
        for (size_t i = 0; i < image.stripCount; ++i)
            counts.push_back(uint32_t(strips[image.firstStrip + i].compressed));
        const uint32_t count32 = uint32_t(offsets.size());
        // An array of one LONG fits in the entry's own field, so a single strip stores its offset
        // and size directly; more strips need an array in the tail.
        const uint32_t offsetsAt = count32 > 1 ? longArray(offsets) : offsets.front();
        const uint32_t countsAt = count32 > 1 ? longArray(counts) : counts.front();
        bool predictor = false;
        for (const CTiffStructure::SEntry &e : image.directory.entries) {
            // TIFF wants entries in ascending tag order, so the predictor goes in before the first
            // higher tag, or after the loop if there is none.
            if (!predictor && e.tag > TiffTag::kPredictor) {
                entries.push_back(entry(TiffTag::kPredictor, 3, 1, kHorizontalPredictor));
                predictor = true;
            }
            switch (e.tag) {
            case TiffTag::kCompression: entries.push_back(entry(e.tag, 3, 1, kLzw)); continue;
            case TiffTag::kStripOffsets: entries.push_back(entry(e.tag, 4, count32, offsetsAt)); continue;
            case TiffTag::kStripByteCounts: entries.push_back(entry(e.tag, 4, count32, countsAt)); continue;
            // The thumbnail has been laid out in the previous pass, so its new offset is known.
            case TiffTag::kSubIfd: entries.push_back(entry(e.tag, e.type, 1, images.back().newAt)); continue;
            default: break;
            }
            std::vector<unsigned char> copy = entry(e.tag, e.type, e.count, 0);
            const uint64_t bytes = CTiffStructure::ValueSize(e);
            if (bytes <= 4) {
                // Copied as raw bytes, which keeps values of any type unchanged.
                std::memcpy(copy.data() + 8, e.field, 4);
            } else {
                const uint64_t from = tiff.ValueOffset(e);
                if (from > fileSize || bytes > fileSize - from)
                    return false;
                align();
                // The value moves, so the entry gets its new offset, written below in
                // little-endian order.
                const uint32_t where = uint32_t(tailStart + tail.size());
                tail.insert(tail.end(), file + from, file + from + bytes);
                copy[8] = static_cast<unsigned char>(where);
                copy[9] = static_cast<unsigned char>(where >> 8);
                copy[10] = static_cast<unsigned char>(where >> 16);
                copy[11] = static_cast<unsigned char>(where >> 24);
            }
            entries.push_back(std::move(copy));
        }
        if (!predictor)
            entries.push_back(entry(TiffTag::kPredictor, 3, 1, kHorizontalPredictor));
        align();
        image.newAt = uint32_t(tailStart + tail.size());
        Put16(tail, uint16_t(entries.size()));
        for (const std::vector<unsigned char> &e : entries)
            tail.insert(tail.end(), e.begin(), e.end());
        // No next directory; IsLaidOutHere has refused files that have one.
        Put32(tail, 0);
    }
    // The 32-bit casts above may have cut off larger offsets; this check keeps such values from
    // reaching a file.
    if (tailStart + tail.size() > 0xFFFFFFFFull)
        return false; // beyond what a classic TIFF can address

    StagedFile::CFileSink out(path);
    std::vector<unsigned char> header{'I', 'I', 42, 0};
    Put32(header, images.front().newAt);
    bool written = out.Write(header.data(), 8);
    const char zero = 0;
    for (const SStrip &s : strips) {
        written = written && out.Write(arena.get() + s.outAt, qint64(s.compressed));
        if (written && (out.Tell() & 1))
            written = out.Write(&zero, 1);
    }
    // The tail's offsets hold only if it starts exactly at tailStart, so the position is compared
    // before writing it.
    written = written && uint64_t(out.Tell()) == tailStart && out.Write(tail.data(), qint64(tail.size()));
    // Close stands on the left so that it also runs after a failed write, and its own failure
    // counts too.
    written = out.Close(false) && written;
    if (!written && writeError)
        *writeError = out.Error();
    // An incomplete file must not be left behind to pass for a saved picture.
    if (!written)
        QFile::remove(path);
    return written;
}
