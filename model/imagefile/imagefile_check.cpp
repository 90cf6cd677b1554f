#include "model/imagefile/imagefile.h"

#include "model/imagefile/byteorder.h"
#include "model/imagefile/imagefile_formats.h"
#include "model/imagefile/imagefile_limits.h"
#include "model/imagefile/tiffdirectory.h"

#include <FreeImage.h>

#include <QtCore/QFile>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

// The header checks below exist because FreeImage trusts the sizes a file
// declares: it allocates the declared picture first and then reads whatever
// the file holds, and its EXR reader loops forever on a truncated file. Each
// check reads only as much of the file as its header needs, with every read
// bounded by the file's real size.

namespace
{
// Bounds-checked reads from an open file.
class CFileBytes
{
public:
    explicit CFileBytes(const QString &path) : m_file(path)
    {
        if (m_file.open(QIODevice::ReadOnly))
            m_size = m_file.size();
    }

    bool IsOpen() const { return m_file.isOpen(); }
    int64_t Size() const { return m_size; }

    // Exactly count bytes at offset, or false.
    bool Read(int64_t offset, void *target, int64_t count)
    {
        if (offset < 0 || count < 0 || offset > m_size || count > m_size - offset)
            return false;
        if (count == 0)
            return true;
        return m_file.seek(offset) && m_file.read(static_cast<char *>(target), count) == count;
    }

    // Up to count bytes at offset (fewer at the end of the file).
    QByteArray ReadUpTo(int64_t offset, int64_t count)
    {
        if (offset < 0 || offset >= m_size || count <= 0)
            return {};
        count = std::min(count, m_size - offset);
        if (!m_file.seek(offset))
            return {};
        return m_file.read(count);
    }

private:
    QFile m_file;
    int64_t m_size = 0;
};

EImageFileCheck CheckPixelCount(int64_t width, int64_t height)
{
    if (width <= 0 || height <= 0)
        return EImageFileCheck::eDamaged;
    if (width > kMaxImagePixels || height > kMaxImagePixels || width * height > kMaxImagePixels)
        return EImageFileCheck::eTooLarge;
    return EImageFileCheck::eOk;
}

// --- OpenEXR -----------------------------------------------------------------

// Lines per chunk of a scan-line file by compression, 0 for a compression
// this reader does not know.
int ExrLinesPerChunk(int compression)
{
    switch (compression) {
    case 0: // none
    case 1: // RLE
    case 2: // ZIPS
        return 1;
    case 3: // ZIP
    case 5: // PXR24
        return 16;
    case 4: // PIZ
    case 6: // B44
    case 7: // B44A
    case 8: // DWAA
        return 32;
    case 9: // DWAB
        return 256;
    default:
        return 0;
    }
}

int64_t ExrLevelSize(int64_t size, int level, bool roundUp)
{
    const int64_t b = int64_t(1) << level;
    int64_t s = size / b;
    if (roundUp && s * b < size)
        ++s;
    return std::max<int64_t>(s, 1);
}

int ExrRoundLog2(int64_t x, bool roundUp)
{
    int y = 0;
    if (roundUp) {
        while ((int64_t(1) << y) < x)
            ++y;
    } else {
        while (x > 1) {
            x >>= 1;
            ++y;
        }
    }
    return y;
}

// The number of chunks a single-part file's offset table holds; -1 when
// the description is invalid, or implies more entries than limit.
int64_t ExrChunkCount(int64_t width, int64_t height, int compression, bool tiled, const unsigned char *tiles,
                      int64_t limit)
{
    if (!tiled) {
        const int lines = ExrLinesPerChunk(compression);
        if (lines == 0)
            return -1;
        const int64_t count = (height + lines - 1) / lines;
        return count > limit ? -1 : count;
    }
    const int64_t tileX = Le32(tiles);
    const int64_t tileY = Le32(tiles + 4);
    const int mode = tiles[8] & 0x0f;
    const bool roundUp = (tiles[8] >> 4) == 1;
    if (tileX <= 0 || tileY <= 0 || tileX > 0x7fffffff || tileY > 0x7fffffff || mode > 2 || (tiles[8] >> 4) > 1)
        return -1;
    auto tilesOf = [&](int64_t w, int64_t h) { return ((w + tileX - 1) / tileX) * ((h + tileY - 1) / tileY); };
    int64_t count = 0;
    if (mode == 0) {
        count = tilesOf(width, height);
    } else if (mode == 1) {
        const int levels = ExrRoundLog2(std::max(width, height), roundUp) + 1;
        for (int l = 0; l < levels && count <= limit; ++l)
            count += tilesOf(ExrLevelSize(width, l, roundUp), ExrLevelSize(height, l, roundUp));
    } else {
        const int levelsX = ExrRoundLog2(width, roundUp) + 1;
        const int levelsY = ExrRoundLog2(height, roundUp) + 1;
        for (int ly = 0; ly < levelsY && count <= limit; ++ly)
            for (int lx = 0; lx < levelsX && count <= limit; ++lx)
                count += tilesOf(ExrLevelSize(width, lx, roundUp), ExrLevelSize(height, ly, roundUp));
    }
    return count > limit ? -1 : count;
}

// A channel of an EXR channel list: bytes per sample and its sampling.
struct SExrChannel
{
    int64_t bytes = 0;
    int64_t xSampling = 1;
    int64_t ySampling = 1;
};

// The channels of a "chlist" value: a name, a pixel type (unsigned int,
// half, float), a linear flag, three reserved bytes and the sampling per
// channel, ended by an empty name. False on a malformed list.
bool ReadExrChannels(const QByteArray &value, std::vector<SExrChannel> &channels)
{
    const auto *b = reinterpret_cast<const unsigned char *>(value.constData());
    const int64_t size = value.size();
    channels.clear();
    for (int64_t pos = 0; pos < size;) {
        const auto *end = static_cast<const unsigned char *>(std::memchr(b + pos, 0, static_cast<size_t>(size - pos)));
        if (!end)
            return false;
        if (end == b + pos)
            return !channels.empty();
        pos = end - b + 1;
        if (size - pos < 16)
            return false;
        const uint32_t type = Le32(b + pos);
        const int64_t xSampling = static_cast<int32_t>(Le32(b + pos + 8));
        const int64_t ySampling = static_cast<int32_t>(Le32(b + pos + 12));
        if (type > 2 || xSampling < 1 || ySampling < 1)
            return false;
        channels.push_back({type == 1 ? 2 : 4, xSampling, ySampling});
        pos += 16;
    }
    return false;
}

// The fewest bytes uncompressed chunks can hold the picture in: every
// channel has a sample on at least every xSampling-th column of every
// ySampling-th row.
int64_t ExrUncompressedBytes(const std::vector<SExrChannel> &channels, int64_t width, int64_t height)
{
    int64_t bytes = 0;
    for (const SExrChannel &c : channels)
        bytes += (width / c.xSampling) * (height / c.ySampling) * c.bytes;
    return bytes;
}

// About what OpenEXR holds besides FreeImage's bitmap while it reads: a
// chunk of uncompressed lines or a tile three times over (its line buffer
// and the decompressor's two), and for a tiled file a row of tiles across
// the picture.
uint64_t ExrDecoderBytes(const std::vector<SExrChannel> &channels, int64_t width, int compression, bool tiled,
                         const unsigned char *tiles)
{
    int64_t pixelBytes = 0;
    for (const SExrChannel &c : channels)
        pixelBytes += c.bytes;
    // Tile sizes come from the file: the products are made wide enough.
    using Wide = unsigned __int128;
    const Wide p = static_cast<Wide>(pixelBytes);
    Wide bytes = 0;
    if (!tiled) {
        bytes = 3 * static_cast<Wide>(width) * static_cast<Wide>(ExrLinesPerChunk(compression)) * p;
    } else {
        const Wide tileX = Le32(tiles), tileY = Le32(tiles + 4);
        bytes = (3 * tileX * tileY + static_cast<Wide>(width) * tileY) * p;
    }
    return bytes > std::numeric_limits<uint64_t>::max() ? std::numeric_limits<uint64_t>::max()
                                                         : static_cast<uint64_t>(bytes);
}

// Uncompressed chunks must hold every sample of the picture; and the
// bitmap (one float channel, or at least three) with its working copy and
// the decoder's buffers must fit the memory budget before FreeImage opens
// the file, since OpenEXR allocates its buffers on opening, even for a
// header-only load.
// The most bytes one byte of a chunk can decode to, by compression: RLE
// repeats one byte 128 times for a two-byte code; zlib (ZIPS, ZIP, and the
// 24-bit PXR24 widened to 32) stops near 1032; PIZ's Huffman code repeats a
// 16-bit value at most 255 times for a code and a count byte; B44 codes a
// block of 16 values in no less than 3 bytes. DWAA and DWAB are zlib over
// run-length data. 0 for an unknown compression.
int64_t ExrMaxExpansion(int compression)
{
    switch (compression) {
    case 0: return 1;
    case 1: return 64;
    case 2:
    case 3: return 1032;
    case 4: return 512;
    case 5: return 1376;
    case 6:
    case 7: return 11;
    case 8:
    case 9: return 1032 * 64;
    default: return 0;
    }
}

EImageFileCheck CheckExrData(const std::vector<SExrChannel> &channels, int64_t width, int64_t height,
                             int compression, bool tiled, const unsigned char *tiles, int64_t chunkBytes)
{
    // A data window larger than its chunks can decode to is a lie: OpenEXR
    // would allocate it and leave what no chunk reaches empty.
    const int64_t expansion = ExrMaxExpansion(compression);
    const int64_t uncompressed = ExrUncompressedBytes(channels, width, height);
    if (expansion == 0 || (chunkBytes < std::numeric_limits<int64_t>::max() / expansion &&
                           chunkBytes * expansion < uncompressed))
        return EImageFileCheck::eDamaged;
    return CheckImageMemoryBudget(width, height, channels.size() == 1 ? 32 : 96,
                                  ExrDecoderBytes(channels, width, compression, tiled, tiles));
}

EImageFileCheck CheckExr(CFileBytes &file)
{
    unsigned char head[8];
    if (!file.Read(0, head, 8) || Le32(head) != 20000630u)
        return EImageFileCheck::eNotAnImage;
    const uint32_t version = Le32(head + 4);
    const bool tiled = version & 0x200;
    const bool longNames = version & 0x400;
    // Deep data and multi-part files are not pictures FreeImage can read.
    if ((version & 0xff) != 2 || (version & 0x800) || (version & 0x1000) || (version & ~0x1effu))
        return EImageFileCheck::eNotAnImage;
    const int maxName = longNames ? 255 : 31;

    int64_t pos = 8;
    // A NUL-terminated name of at most maxName characters.
    auto readName = [&](std::string &name) {
        name.clear();
        for (;;) {
            char c = 0;
            if (!file.Read(pos, &c, 1))
                return false;
            ++pos;
            if (c == '\0')
                return true;
            if (static_cast<int>(name.size()) >= maxName)
                return false;
            name.push_back(c);
        }
    };

    bool haveWindow = false, haveCompression = false, haveTiles = false;
    int64_t width = 0, height = 0;
    int compression = -1;
    unsigned char tiles[9] = {};
    std::vector<SExrChannel> channels;
    for (;;) {
        std::string name, type;
        if (!readName(name))
            return EImageFileCheck::eDamaged;
        if (name.empty())
            break;
        unsigned char sizeBytes[4];
        if (!readName(type) || !file.Read(pos, sizeBytes, 4))
            return EImageFileCheck::eDamaged;
        pos += 4;
        const int64_t size = static_cast<int32_t>(Le32(sizeBytes));
        if (size < 0 || size > file.Size() - pos)
            return EImageFileCheck::eDamaged;
        if (name == "dataWindow") {
            unsigned char box[16];
            if (type != "box2i" || size != 16 || !file.Read(pos, box, 16))
                return EImageFileCheck::eDamaged;
            const int64_t xMin = static_cast<int32_t>(Le32(box)), yMin = static_cast<int32_t>(Le32(box + 4));
            const int64_t xMax = static_cast<int32_t>(Le32(box + 8)), yMax = static_cast<int32_t>(Le32(box + 12));
            width = xMax - xMin + 1;
            height = yMax - yMin + 1;
            haveWindow = true;
        } else if (name == "compression") {
            unsigned char c = 0;
            if (size != 1 || !file.Read(pos, &c, 1))
                return EImageFileCheck::eDamaged;
            compression = c;
            haveCompression = true;
        } else if (name == "tiles") {
            if (size != 9 || !file.Read(pos, tiles, 9))
                return EImageFileCheck::eDamaged;
            haveTiles = true;
        } else if (name == "channels") {
            const QByteArray value = file.ReadUpTo(pos, size);
            if (type != "chlist" || value.size() != size || !ReadExrChannels(value, channels))
                return EImageFileCheck::eDamaged;
        } else if (name == "type") {
            // Only the plain picture types; deep data needs a reader FreeImage lacks.
            const QByteArray value = file.ReadUpTo(pos, size);
            if (value.size() != size || (!value.startsWith("scanlineimage") && !value.startsWith("tiledimage")))
                return EImageFileCheck::eNotAnImage;
        }
        pos += size;
    }
    if (!haveWindow || !haveCompression || (tiled && !haveTiles) || channels.empty())
        return EImageFileCheck::eDamaged;
    if (const EImageFileCheck sizeCheck = CheckPixelCount(width, height); sizeCheck != EImageFileCheck::eOk)
        return sizeCheck;

    // The offset table must fit, and every chunk it names must lie inside
    // the file: a broken table makes the reader rebuild it by scanning chunk
    // after chunk, which never ends on a short file.
    const int64_t tableAt = pos;
    const int64_t limit = (file.Size() - tableAt) / 8;
    const int64_t chunks = ExrChunkCount(width, height, compression, tiled, tiles, limit);
    if (chunks <= 0)
        return EImageFileCheck::eDamaged;
    std::vector<unsigned char> table(static_cast<size_t>(chunks) * 8);
    if (!file.Read(tableAt, table.data(), static_cast<int64_t>(table.size())))
        return EImageFileCheck::eDamaged;
    const int64_t tableEnd = tableAt + chunks * 8;
    const int chunkHeader = tiled ? 20 : 8; // tile x, y, level x, y, or line; then the data size
    int64_t chunkBytes = 0;
    for (int64_t i = 0; i < chunks; ++i) {
        const uint64_t offset = Le64(table.data() + 8 * i);
        if (offset < static_cast<uint64_t>(tableEnd) || offset > static_cast<uint64_t>(file.Size() - chunkHeader))
            return EImageFileCheck::eDamaged;
        unsigned char header[20];
        if (!file.Read(static_cast<int64_t>(offset), header, chunkHeader))
            return EImageFileCheck::eDamaged;
        const int64_t dataSize = static_cast<int32_t>(Le32(header + chunkHeader - 4));
        if (dataSize < 0 || dataSize > file.Size() - static_cast<int64_t>(offset) - chunkHeader)
            return EImageFileCheck::eDamaged;
        chunkBytes += dataSize;
    }
    return CheckExrData(channels, width, height, compression, tiled, tiles, chunkBytes);
}

// --- Portable any-map and float map ------------------------------------------

// Reads the text header of a PNM or PFM file: whitespace-separated tokens,
// '#' comments to the end of the line. After the last token exactly one
// whitespace character separates the header from the data.
class CTextHeader
{
public:
    explicit CTextHeader(QByteArray bytes) : m_bytes(std::move(bytes)) {}

    bool Token(std::string &token)
    {
        token.clear();
        for (;;) {
            if (m_pos >= m_bytes.size())
                return false;
            const char c = m_bytes[m_pos];
            if (c == '#') {
                while (m_pos < m_bytes.size() && m_bytes[m_pos] != '\n' && m_bytes[m_pos] != '\r')
                    ++m_pos;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++m_pos;
            } else {
                break;
            }
        }
        while (m_pos < m_bytes.size() && !std::isspace(static_cast<unsigned char>(m_bytes[m_pos])) &&
               m_bytes[m_pos] != '#') {
            if (token.size() > 32)
                return false;
            token.push_back(m_bytes[m_pos++]);
        }
        return true;
    }

    // A decimal number 1..limit.
    bool Number(int64_t &value, int64_t limit)
    {
        std::string token;
        if (!Token(token) || token.empty() || token.size() > 12)
            return false;
        value = 0;
        for (char c : token) {
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + (c - '0');
        }
        return value >= 1 && value <= limit;
    }

    // The offset of the data: one whitespace character after the last token.
    int64_t DataStart() const { return m_pos + 1; }

private:
    QByteArray m_bytes;
    int m_pos = 0;
};

EImageFileCheck CheckPnm(CFileBytes &file)
{
    CTextHeader header(file.ReadUpTo(0, 4096));
    std::string magic;
    if (!header.Token(magic) || magic.size() != 2 || magic[0] != 'P' || magic[1] < '1' || magic[1] > '6')
        return EImageFileCheck::eNotAnImage;
    const int kind = magic[1] - '0';
    const bool bitmap = kind == 1 || kind == 4;
    const int64_t channels = (kind == 3 || kind == 6) ? 3 : 1;
    int64_t width = 0, height = 0, maxValue = 1;
    if (!header.Number(width, kMaxImagePixels) || !header.Number(height, kMaxImagePixels) ||
        (!bitmap && !header.Number(maxValue, 65535)))
        return EImageFileCheck::eDamaged;
    if (const EImageFileCheck sizeCheck = CheckPixelCount(width, height); sizeCheck != EImageFileCheck::eOk)
        return sizeCheck;
    const int64_t samples = width * height * channels;
    int64_t needed = 0;
    if (kind == 4)
        needed = (width + 7) / 8 * height;
    else if (kind >= 5)
        needed = samples * (maxValue > 255 ? 2 : 1);
    else if (kind == 1)
        needed = samples;         // one digit per pixel at least
    else
        needed = 2 * samples - 1; // digits with separators
    return file.Size() - header.DataStart() >= needed ? EImageFileCheck::eOk : EImageFileCheck::eDamaged;
}

EImageFileCheck CheckPfm(CFileBytes &file)
{
    CTextHeader header(file.ReadUpTo(0, 4096));
    std::string magic, scale;
    if (!header.Token(magic) || (magic != "PF" && magic != "Pf"))
        return EImageFileCheck::eNotAnImage;
    int64_t width = 0, height = 0;
    if (!header.Number(width, kMaxImagePixels) || !header.Number(height, kMaxImagePixels) || !header.Token(scale) ||
        scale.empty())
        return EImageFileCheck::eDamaged;
    if (const EImageFileCheck sizeCheck = CheckPixelCount(width, height); sizeCheck != EImageFileCheck::eOk)
        return sizeCheck;
    const int64_t needed = width * height * (magic == "PF" ? 3 : 1) * 4;
    return file.Size() - header.DataStart() >= needed ? EImageFileCheck::eOk : EImageFileCheck::eDamaged;
}

// --- BMP and Targa -------------------------------------------------------------

// Run-length coding exists for 8 and 4 bits per pixel only. Its data has
// no size to check before decoding: delta and end codes may legally skip
// pixels, so there the memory budget is the guard.
bool BmpRunLength(int64_t bits, int64_t compression)
{
    return (compression == 1 && bits == 8) || (compression == 2 && bits == 4);
}

// Whether FreeImage reads the data as rows of plain pixels. It ignores the
// compression of 16-, 24- and 32-bit pictures (bit fields are masks over
// plain pixels), so a run-length code declared there cannot make their data
// shorter.
bool BmpDataIsUncompressed(int64_t bits, int64_t compression)
{
    if (bits >= 16)
        return true;
    return compression == 0;
}

EImageFileCheck CheckBmp(CFileBytes &file)
{
    unsigned char h[54] = {};
    if (!file.Read(0, h, 18))
        return EImageFileCheck::eNotAnImage;
    if (h[0] != 'B' || h[1] != 'M')
        return EImageFileCheck::eOk; // OS/2 arrays and icons: left to FreeImage's own reader and the size probe
    const int64_t dataAt = Le32(h + 10);
    const int64_t infoSize = Le32(h + 14);
    int64_t width = 0, height = 0, bits = 0, compression = 0;
    if (infoSize == 12) {
        if (!file.Read(18, h + 18, 8))
            return EImageFileCheck::eDamaged;
        width = Le16(h + 18);
        height = Le16(h + 20);
        bits = Le16(h + 24);
    } else if (infoSize >= 40 && infoSize <= 124) {
        if (!file.Read(18, h + 18, 36))
            return EImageFileCheck::eDamaged;
        width = static_cast<int32_t>(Le32(h + 18));
        height = static_cast<int32_t>(Le32(h + 22));
        bits = Le16(h + 28);
        compression = Le32(h + 30);
    } else {
        return EImageFileCheck::eDamaged;
    }
    height = height < 0 ? -height : height;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return EImageFileCheck::eDamaged;
    if (const EImageFileCheck sizeCheck = CheckPixelCount(width, height); sizeCheck != EImageFileCheck::eOk)
        return sizeCheck;
    if (!BmpDataIsUncompressed(bits, compression)) {
        if (bits > 8 || !BmpRunLength(bits, compression))
            return EImageFileCheck::eDamaged;
        // Run-length data codes a row with at least its two-byte end code
        // (the last with the end-of-bitmap code), and at most 255 pixels a
        // two-byte run: more rows or pixels than that are padding FreeImage
        // would allocate for a lie.
        if (dataAt < 14 + infoSize || dataAt > file.Size())
            return EImageFileCheck::eDamaged;
        const int64_t codes = (file.Size() - dataAt) / 2;
        if (height > codes || width * height > codes * 255)
            return EImageFileCheck::eDamaged;
        return EImageFileCheck::eOk;
    }
    const int64_t rowBytes = (width * bits + 31) / 32 * 4;
    if (dataAt < 14 + infoSize || dataAt > file.Size() || file.Size() - dataAt < rowBytes * height)
        return EImageFileCheck::eDamaged;
    return EImageFileCheck::eOk;
}

EImageFileCheck CheckTga(CFileBytes &file)
{
    unsigned char h[18];
    if (!file.Read(0, h, 18))
        return EImageFileCheck::eNotAnImage;
    const int type = h[2];
    const int colourMapType = h[1];
    const int depth = h[16];
    if ((type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11) || colourMapType > 1 ||
        (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32))
        return EImageFileCheck::eNotAnImage;
    const int64_t width = Le16(h + 12), height = Le16(h + 14);
    if (const EImageFileCheck sizeCheck = CheckPixelCount(width, height); sizeCheck != EImageFileCheck::eOk)
        return sizeCheck;
    int64_t dataAt = 18 + h[0];
    if (colourMapType == 1)
        dataAt += static_cast<int64_t>(Le16(h + 5)) * ((h[7] + 7) / 8);
    const int64_t needed = type >= 9 ? 0 : width * height * ((depth + 7) / 8);
    return dataAt <= file.Size() && file.Size() - dataAt >= needed ? EImageFileCheck::eOk
                                                                    : EImageFileCheck::eDamaged;
}

// --- TIFF ----------------------------------------------------------------------

// An uncompressed TIFF must hold the bytes its first directory declares.
// Compressed pictures are left to libtiff, which fails on short strips.
EImageFileCheck CheckTiff(CFileBytes &file)
{
    const CTiffStructure tiff(
        [&file](uint64_t offset, void *target, uint64_t count) {
            return file.Read(static_cast<int64_t>(offset), target, static_cast<int64_t>(count));
        },
        static_cast<uint64_t>(file.Size()));
    if (!tiff.IsValid())
        return EImageFileCheck::eOk; // BigTIFF and the like: left to libtiff and the size probe
    const std::optional<CTiffStructure::SDirectory> first = tiff.ReadDirectory(tiff.FirstDirectory());
    if (!first)
        return EImageFileCheck::eDamaged;
    int64_t width = 0, height = 0, bits = 1, samples = 1, compression = 1;
    for (const CTiffStructure::SEntry &e : first->entries) {
        if (e.type != 3 && e.type != 4)
            continue;
        int64_t *target = nullptr;
        switch (e.tag) {
        case TiffTag::kWidth: target = &width; break;
        case TiffTag::kLength: target = &height; break;
        case TiffTag::kBitsPerSample: target = &bits; break;
        case TiffTag::kCompression: target = &compression; break;
        case TiffTag::kSamplesPerPixel: target = &samples; break;
        default: continue;
        }
        if (e.count < 1)
            continue;
        const std::optional<uint32_t> value = tiff.FirstNumber(e);
        if (!value)
            return EImageFileCheck::eDamaged;
        *target = *value;
    }
    if (const EImageFileCheck sizeCheck = CheckPixelCount(width, height); sizeCheck != EImageFileCheck::eOk)
        return sizeCheck;
    if (compression != 1)
        return EImageFileCheck::eOk;
    if (bits < 1 || bits > 64 || samples < 1 || samples > 16)
        return EImageFileCheck::eDamaged;
    const int64_t needed = (width * bits * samples + 7) / 8 * height;
    return file.Size() >= needed ? EImageFileCheck::eOk : EImageFileCheck::eDamaged;
}

// --- JPEG ----------------------------------------------------------------------

// The payload of the segment at pos (its length field) of the given length.
bool ReadJpegSegment(const ImageFileRead &read, int64_t pos, int64_t length, std::string &bytes)
{
    bytes.assign(static_cast<size_t>(std::max<int64_t>(length - 2, 0)), '\0');
    return read(pos + 2, bytes.data(), length - 2);
}

// The frame header of the segment at pos (its length field) of the given
// length: size and the components with their sampling factors.
bool ReadJpegFrame(const ImageFileRead &read, int64_t pos, int64_t length, int marker, SJpegFrame &frame)
{
    std::string bytes;
    if (!ReadJpegSegment(read, pos, length, bytes) || bytes.size() < 6)
        return false;
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.data());
    const size_t count = b[5];
    if (count < 1 || bytes.size() < 6 + 3 * count)
        return false;
    frame.marker = marker;
    frame.height = Be16(b + 1);
    frame.width = Be16(b + 3);
    frame.components.clear();
    for (size_t i = 0; i < count; ++i) {
        const unsigned char *c = b + 6 + 3 * i;
        const int h = c[1] >> 4, v = c[1] & 0x0f;
        if (h < 1 || h > 4 || v < 1 || v > 4)
            return false;
        frame.components.push_back({c[0], h, v});
    }
    return true;
}

// The scan header of the segment at pos: its components and where its
// spectral selection starts.
bool ReadJpegScan(const ImageFileRead &read, int64_t pos, int64_t length, SJpegScan &scan)
{
    std::string bytes;
    if (!ReadJpegSegment(read, pos, length, bytes) || bytes.size() < 1)
        return false;
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.data());
    const size_t count = b[0];
    if (count < 1 || count > 4 || bytes.size() < 1 + 2 * count + 3)
        return false;
    scan.componentIds.clear();
    for (size_t i = 0; i < count; ++i)
        scan.componentIds.push_back(b[1 + 2 * i]);
    scan.spectralStart = b[1 + 2 * count];
    return true;
}
} // namespace

// The bitmap FreeImage decodes a JPEG into (grey or 24-bit colour), its
// working copy and libjpeg's coefficient buffer must fit the memory budget.
EImageFileCheck CheckJpegBudget(const SJpegFrame &frame, const SJpegScan &firstScan)
{
    return CheckImageMemoryBudget(frame.width, frame.height, frame.components.size() == 1 ? 8 : 24,
                                  JpegCoefficientBytes(frame, firstScan));
}

// The segments up to the first scan must lie inside the file, the frame
// size must be sane, the application segments FreeImage parses must hold
// together, and the coded data must end with the end-of-image marker:
// libjpeg pads a truncated file with grey and calls it a picture.
EImageFileCheck CheckJpeg(const ImageFileRead &read, int64_t size)
{
    unsigned char m[2];
    if (!read(0, m, 2) || m[0] != 0xFF || m[1] != 0xD8)
        return EImageFileCheck::eNotAnImage;
    int64_t pos = 2;
    int64_t scanAt = -1;
    bool haveFrame = false;
    SJpegFrame frameHeader;
    SJpegScan firstScan;
    std::string segment;
    while (scanAt < 0) {
        unsigned char b = 0;
        if (!read(pos, &b, 1) || b != 0xFF)
            return EImageFileCheck::eDamaged;
        // Fill bytes before a marker.
        do {
            if (!read(++pos, &b, 1))
                return EImageFileCheck::eDamaged;
        } while (b == 0xFF);
        const int marker = b;
        ++pos;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (marker == 0xD9 || marker == 0xD8 || marker == 0x00)
            return EImageFileCheck::eDamaged;
        unsigned char len[2];
        if (!read(pos, len, 2))
            return EImageFileCheck::eDamaged;
        const int64_t length = Be16(len);
        if (length < 2 || length > size - pos)
            return EImageFileCheck::eDamaged;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            unsigned char f[5];
            if (length < 7 || !read(pos + 2, f, 5))
                return EImageFileCheck::eDamaged;
            if (const EImageFileCheck sizeCheck = CheckPixelCount(Be16(f + 3), Be16(f + 1));
                sizeCheck != EImageFileCheck::eOk)
                return sizeCheck;
            if (!ReadJpegFrame(read, pos, length, marker, frameHeader))
                return EImageFileCheck::eDamaged;
            haveFrame = true;
        }
        if (marker >= 0xE0 && marker <= 0xEF) {
            if (!ReadJpegSegment(read, pos, length, segment) ||
                !JpegAppSegmentFits(marker, reinterpret_cast<const unsigned char *>(segment.data()),
                                    static_cast<int64_t>(segment.size())))
                return EImageFileCheck::eDamaged;
        }
        if (marker == 0xDA) {
            if (!ReadJpegScan(read, pos, length, firstScan))
                return EImageFileCheck::eDamaged;
            scanAt = pos + length;
        }
        pos += length;
    }
    if (!haveFrame)
        return EImageFileCheck::eDamaged;
    // Only Huffman-coded sequential and progressive frames have a shortest
    // code per block, and so a bound of the frame by its data. Arithmetic
    // coding codes any number of blocks in a few bytes, and libjpeg's
    // arithmetic decoder pads a short scan with grey instead of failing;
    // lossless and hierarchical frames libjpeg does not decode at all.
    if (frameHeader.marker != 0xC0 && frameHeader.marker != 0xC1 && frameHeader.marker != 0xC2)
        return EImageFileCheck::eNotAnImage;
    // A frame larger than its coded data can describe is a lie: libjpeg
    // would pad it with grey instead of failing. A progressive picture
    // begins with its DC scan; libjpeg only warns when it does not, and an
    // AC scan can code any number of empty blocks in a few bytes.
    if (frameHeader.marker == 0xC2 && firstScan.spectralStart != 0)
        return EImageFileCheck::eDamaged;
    if (JpegMinimumScanBytes(frameHeader, firstScan) > size - scanAt)
        return EImageFileCheck::eDamaged;
    if (const EImageFileCheck budget = CheckJpegBudget(frameHeader, firstScan); budget != EImageFileCheck::eOk)
        return budget;

    // Coded data never holds FF D9 (a coded FF is followed by 00 or a restart
    // marker), so the last such pair of the file must come after the scan
    // header. Searched from the end: trailing bytes after it are common.
    constexpr int64_t kBlock = 65536;
    int64_t end = size;
    std::string block;
    while (end - scanAt >= 2) {
        const int64_t start = std::max(scanAt, end - kBlock);
        block.assign(static_cast<size_t>(end - start), '\0');
        if (!read(start, block.data(), end - start))
            return EImageFileCheck::eDamaged;
        const auto *bytes = reinterpret_cast<const unsigned char *>(block.data());
        for (int64_t i = static_cast<int64_t>(block.size()) - 2; i >= 0; --i)
            if (bytes[i] == 0xFF && bytes[i + 1] == 0xD9)
                return EImageFileCheck::eOk;
        if (start == scanAt)
            break;
        end = start + 1; // keep a pair that straddles the block border
    }
    return EImageFileCheck::eDamaged;
}

bool IsCheckedImageFormat(int format)
{
    switch (static_cast<FREE_IMAGE_FORMAT>(format)) {
    case FIF_EXR:
    case FIF_PBM:
    case FIF_PBMRAW:
    case FIF_PGM:
    case FIF_PGMRAW:
    case FIF_PPM:
    case FIF_PPMRAW:
    case FIF_PFM:
    case FIF_BMP:
    case FIF_TARGA:
    case FIF_JPEG:
    case FIF_TIFF:
    case FIF_PSD:
    case FIF_PNG:
    case FIF_GIF:
    case FIF_HDR:
    case FIF_J2K:
    case FIF_JP2:
    case FIF_RAW:
        return true;
    default:
        return false;
    }
}

EImageFileCheck CheckImageFile(const QString &path, int format)
{
    if (format < 0 || !IsCheckedImageFormat(format) || !IsRegularFile(path))
        return EImageFileCheck::eNotAnImage;
    EImageFileCheck check = EImageFileCheck::eOk;
    {
        CFileBytes file(path);
        if (!file.IsOpen() || file.Size() == 0)
            return EImageFileCheck::eNotAnImage;
        const ImageFileRead read = [&file](int64_t offset, void *target, int64_t count) {
            return file.Read(offset, target, count);
        };
        switch (static_cast<FREE_IMAGE_FORMAT>(format)) {
        case FIF_EXR:
            check = CheckExr(file);
            break;
        case FIF_PBM:
        case FIF_PBMRAW:
        case FIF_PGM:
        case FIF_PGMRAW:
        case FIF_PPM:
        case FIF_PPMRAW:
            check = CheckPnm(file);
            break;
        case FIF_PFM:
            check = CheckPfm(file);
            break;
        case FIF_BMP:
            check = CheckBmp(file);
            break;
        case FIF_TARGA:
            check = CheckTga(file);
            break;
        case FIF_JPEG:
            check = CheckJpeg(read, file.Size());
            break;
        case FIF_TIFF:
            check = CheckTiff(file);
            if (check == EImageFileCheck::eOk)
                check = CheckTiffStructure(read, file.Size());
            if (check == EImageFileCheck::eOk)
                check = CheckTiffMainPicture(read, file.Size());
            break;
        case FIF_PSD:
            check = CheckPsd(read, file.Size());
            break;
        case FIF_PNG:
            check = CheckPng(read, file.Size());
            break;
        case FIF_GIF:
            check = CheckGif(read, file.Size());
            break;
        case FIF_HDR:
            check = CheckHdr(read, file.Size());
            break;
        case FIF_J2K:
        case FIF_JP2:
            check = CheckJpeg2000(read, file.Size());
            break;
        case FIF_RAW:
            check = CheckRaw(read, file.Size());
            break;
        default:
            // FreeImage reads a format only after a check of its own.
            check = EImageFileCheck::eNotAnImage;
            break;
        }
    }
    if (check != EImageFileCheck::eOk)
        return check;

    // FreeImage's header-only load gives the declared size of every format
    // that offers it, before any pixel memory is asked for. A JPEG's frame
    // size and memory need came from its own frame header above; and
    // libjpeg cannot start a progressive picture without reading every one
    // of its scans, so that load would cost as much as decoding the
    // picture's coefficients.
    const auto fif = static_cast<FREE_IMAGE_FORMAT>(format);
    if (fif == FIF_JPEG || !FreeImage_FIFSupportsNoPixels(fif))
        return EImageFileCheck::eOk;
    const QByteArray name = QFile::encodeName(path);
    FIBITMAP *header = LoadFreeImageFile(format, path, FIF_LOAD_NOPIXELS, {});
    if (!header) {
        // Recognised by its contents but unreadable: damaged; otherwise it
        // only carried the extension of an image.
        return FreeImage_GetFileType(name.constData(), 0) == fif ? EImageFileCheck::eDamaged
                                                                 : EImageFileCheck::eNotAnImage;
    }
    check = CheckPixelCount(FreeImage_GetWidth(header), FreeImage_GetHeight(header));
    if (check == EImageFileCheck::eOk)
        check = CheckImageMemoryBudget(header);
    FreeImage_Unload(header);
    return check;
}
