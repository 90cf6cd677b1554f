#include "model/imagefile/imagefile_formats.h"

#include "model/imagefile/byteorder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

// The layout is Adobe's published Photoshop file format: a 26-byte header,
// then four sections, each led by its length: colour mode data, image
// resources, layer and mask information, and the merged picture. Version 2
// (large documents, PSB) widens some lengths to 8 bytes.
//
// FreeImage reads the header, the colour mode data, the resources (and
// decodes a thumbnail among them), skips the layers and decodes the merged
// picture. Each part is checked here the way FreeImage will read it, so that
// no declared length leads it outside the file or outside its buffers.

namespace
{
using Check = EImageFileCheck;

enum EColourMode
{
    eBitmap = 0,
    eGrey = 1,
    eIndexed = 2,
    eRgb = 3,
    eCmyk = 4,
    eMultichannel = 7,
    eDuotone = 8,
    eLab = 9,
};

// Resource identifiers FreeImage interprets, with the exact size it reads.
enum EResource
{
    eResolutionV2 = 1000,   // 10 bytes
    eResolution = 1005,     // 16 bytes
    eDisplayInfo = 1007,    // 14 bytes
    eThumbnailOld = 1033,   // thumbnail header and picture
    eCopyright = 1034,      // 2 bytes
    eThumbnail = 1036,      // thumbnail header and picture
    eGlobalAngle = 1037,    // 4 bytes
    eIndexedColours = 1046, // 2 bytes
    eTransparency = 1047,   // 2 bytes
    eIptc = 1028,           // IPTC records, parsed
    eExif1 = 1058,          // EXIF directories, parsed
    eExif3 = 1059,          // EXIF directories; FreeImage aborts on one without eExif1
};

// FreeImage decodes a thumbnail at full size; it is never meant to be large.
constexpr int64_t kMaxThumbnailSide = 1024;
constexpr int kMaxChannels = 56;

struct SPsd
{
    const ImageFileRead &read;
    int64_t size;
    int version;     // 1, or 2 for a large document
    int channels;
    int64_t width;
    int64_t height;
    int depth;       // bits per channel: 1, 8, 16 or 32

    int LengthBytes() const { return version == 1 ? 4 : 8; }

    // A length field of the section at offset, 4 or 8 bytes wide.
    bool Length(int64_t offset, int bytes, int64_t &length) const
    {
        unsigned char b[8];
        if (!read(offset, b, bytes))
            return false;
        const uint64_t value = bytes == 4 ? Be32(b) : Be64(b);
        if (value > static_cast<uint64_t>(size))
            return false;
        length = static_cast<int64_t>(value);
        return true;
    }

    // Bytes of one row of a plane cols pixels wide.
    int64_t RowBytes(int64_t cols) const { return depth == 1 ? (cols + 7) / 8 : cols * (depth / 8); }
};

// Whether a PackBits row of n bytes unpacks to exactly lineSize bytes, with
// no packet reaching past the row's bytes or past the line.
bool PackBitsRowFits(const unsigned char *p, int64_t n, int64_t lineSize)
{
    int64_t in = 0, out = 0;
    while (in < n) {
        const int code = p[in++];
        if (code < 128) {
            const int64_t run = code + 1;
            if (run > n - in || run > lineSize - out)
                return false;
            in += run;
            out += run;
        } else if (code > 128) {
            const int64_t run = 257 - code;
            if (in >= n || run > lineSize - out)
                return false;
            ++in;
            out += run;
        }
    }
    return out == lineSize;
}

// Sequential reads through a block buffer, for the rows of a long picture.
class CBlockReader
{
public:
    CBlockReader(const ImageFileRead &read, int64_t size) : m_read(read), m_size(size) {}

    // count bytes at offset, valid until the next call; null outside the file.
    const unsigned char *At(int64_t offset, int64_t count)
    {
        if (offset < 0 || count < 0 || offset > m_size || count > m_size - offset)
            return nullptr;
        if (offset < m_start || offset + count > m_start + static_cast<int64_t>(m_block.size())) {
            const int64_t length = std::min(m_size - offset, std::max<int64_t>(count, kBlock));
            m_block.resize(static_cast<size_t>(length));
            if (!m_read(offset, m_block.data(), length))
                return nullptr;
            m_start = offset;
        }
        return m_block.data() + (offset - m_start);
    }

private:
    static constexpr int64_t kBlock = int64_t(1) << 20;
    const ImageFileRead &m_read;
    int64_t m_size;
    int64_t m_start = 0;
    std::vector<unsigned char> m_block;
};

// planes planes of rows rows of lineSize bytes, run-length coded, at offset:
// first the byte count of every row (2 bytes each, 4 in a large document),
// then the rows. On success end is the offset after the last row.
bool RunLengthPlanesFit(const SPsd &psd, int64_t offset, int64_t limit, int64_t planes, int64_t rows,
                        int64_t lineSize, int64_t &end)
{
    const int countBytes = psd.version == 1 ? 2 : 4;
    if (planes * rows > (limit - offset) / countBytes)
        return false;
    CBlockReader data(psd.read, limit);
    std::vector<unsigned char> counts(static_cast<size_t>(rows * countBytes));
    int64_t rowAt = offset + planes * rows * countBytes;
    // A row never needs more than one count byte per 128 bytes on top of its
    // bytes; longer claims are damage, and would size FreeImage's buffer.
    const int64_t longest = lineSize + lineSize / 128 + 2;
    for (int64_t plane = 0; plane < planes; ++plane) {
        if (!psd.read(offset + plane * rows * countBytes, counts.data(), rows * countBytes))
            return false;
        for (int64_t row = 0; row < rows; ++row) {
            const unsigned char *c = counts.data() + row * countBytes;
            const int64_t n = countBytes == 2 ? Be16(c) : Be32(c);
            if (n > longest)
                return false;
            const unsigned char *bytes = data.At(rowAt, n);
            if (!bytes || !PackBitsRowFits(bytes, n, lineSize))
                return false;
            rowAt += n;
        }
    }
    end = rowAt;
    return true;
}

// --- header ----------------------------------------------------------------

Check ReadHeader(const ImageFileRead &read, SPsd &psd, int &mode)
{
    unsigned char h[26];
    if (!read(0, h, 4) || std::memcmp(h, "8BPS", 4) != 0)
        return Check::eNotAnImage;
    if (!read(0, h, 26))
        return Check::eDamaged;
    psd.version = Be16(h + 4);
    if (psd.version != 1 && psd.version != 2)
        return Check::eNotAnImage;
    for (int i = 6; i < 12; ++i)
        if (h[i] != 0)
            return Check::eDamaged;
    psd.channels = Be16(h + 12);
    psd.height = Be32(h + 14);
    psd.width = Be32(h + 18);
    psd.depth = Be16(h + 22);
    mode = Be16(h + 24);
    const int64_t maxSide = psd.version == 1 ? 30000 : 300000;
    if (psd.channels < 1 || psd.channels > kMaxChannels || psd.width < 1 || psd.height < 1 ||
        psd.width > maxSide || psd.height > maxSide)
        return Check::eDamaged;
    if (psd.depth != 1 && psd.depth != 8 && psd.depth != 16 && psd.depth != 32)
        return Check::eDamaged;

    // The colour modes and depths FreeImage turns into a picture.
    bool readable = false;
    switch (mode) {
    case eBitmap:
        readable = psd.depth == 1;
        break;
    case eGrey:
    case eDuotone:
        readable = psd.depth != 1;
        break;
    case eIndexed:
        readable = psd.depth == 8;
        break;
    case eRgb:
        readable = psd.depth != 1 && psd.channels >= 3;
        break;
    case eLab:
        readable = (psd.depth == 8 || psd.depth == 16) && psd.channels >= 3;
        break;
    case eCmyk:
        readable = (psd.depth == 8 || psd.depth == 16) && psd.channels >= 4;
        break;
    case eMultichannel:
        readable = psd.depth == 8 || psd.depth == 16;
        break;
    default:
        break;
    }
    return readable ? Check::eOk : Check::eNotAnImage;
}

// --- image resources -------------------------------------------------------

// A JPEG thumbnail of width x height in [at, end): it must begin as a JPEG,
// declare the thumbnail's size and end inside the resource, since FreeImage
// decodes it from the file without a limit.
bool JpegThumbnailFits(const SPsd &psd, int64_t at, int64_t end, int64_t width, int64_t height)
{
    const int64_t length = end - at;
    if (length < 4)
        return false;
    std::vector<unsigned char> bytes(static_cast<size_t>(length));
    if (!psd.read(at, bytes.data(), length) || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return false;
    int64_t pos = 2;
    bool frame = false;
    for (;;) {
        if (pos + 4 > length || bytes[pos] != 0xFF)
            return false;
        while (pos < length && bytes[pos] == 0xFF)
            ++pos;
        if (pos + 3 > length)
            return false;
        const int marker = bytes[pos++];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (marker == 0xD8 || marker == 0xD9 || marker == 0x00)
            return false;
        const int64_t segment = Be16(bytes.data() + pos);
        if (segment < 2 || segment > length - pos)
            return false;
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (segment < 7 || Be16(bytes.data() + pos + 3) != height || Be16(bytes.data() + pos + 5) != width)
                return false;
            frame = true;
        }
        pos += segment;
        if (marker == 0xDA)
            break;
    }
    if (!frame)
        return false;
    // The coded data never holds FF D9; the end-of-picture marker must be here.
    for (int64_t i = length - 2; i >= pos; --i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xD9)
            return true;
    return false;
}

// A thumbnail resource of size bytes at at: a 28-byte header, then the
// picture as JPEG (format 1) or as rows of 24-bit pixels (format 0).
bool ThumbnailFits(const SPsd &psd, int64_t at, int64_t size)
{
    unsigned char h[28];
    if (size < 28 || !psd.read(at, h, 28))
        return false;
    const uint32_t format = Be32(h);
    const int64_t width = Be32(h + 4), height = Be32(h + 8), widthBytes = Be32(h + 12);
    const int bits = Be16(h + 24), planes = Be16(h + 26);
    if (width < 1 || height < 1 || width > kMaxThumbnailSide || height > kMaxThumbnailSide)
        return false;
    if (format == 1)
        return JpegThumbnailFits(psd, at + 28, at + size, width, height);
    // FreeImage copies width x 3 bytes of every row of widthBytes into a
    // 24-bit bitmap: the rows must be exactly that bitmap's rows.
    return format == 0 && bits == 24 && planes == 1 && widthBytes == (width * 24 + 31) / 32 * 4 &&
           widthBytes * height <= size - 28;
}

// The resource section of length bytes at at: "8BIM" blocks, each with an
// even-padded name and data, filling the section exactly. The blocks
// FreeImage interprets must have the size it reads.
bool ResourcesFit(const SPsd &psd, int64_t at, int64_t length)
{
    const int64_t end = at + length;
    int64_t pos = at;
    bool exif1 = false, exif3 = false;
    std::vector<unsigned char> data;
    while (pos < end) {
        unsigned char b[7];
        if (end - pos < 7 || !psd.read(pos, b, 7) || std::memcmp(b, "8BIM", 4) != 0)
            return false;
        const int id = Be16(b + 4);
        const int nameLength = b[6];
        pos += 7 + nameLength + (nameLength % 2 == 0 ? 1 : 0);
        unsigned char s[4];
        if (pos > end - 4 || !psd.read(pos, s, 4))
            return false;
        pos += 4;
        const int64_t declared = Be32(s);
        const int64_t size = declared + (declared % 2);
        if (size > end - pos)
            return false;
        if (size > 0) {
            int64_t expected = -1;
            switch (id) {
            case eResolutionV2: expected = 10; break;
            case eResolution: expected = 16; break;
            case eDisplayInfo: expected = 14; break;
            case eCopyright:
            case eIndexedColours:
            case eTransparency: expected = 2; break;
            case eGlobalAngle: expected = 4; break;
            default: break;
            }
            if (expected >= 0 && size != expected)
                return false;
            if (id == eDisplayInfo) {
                // FreeImage gives up on an opacity outside 0..100 or a set
                // padding byte.
                unsigned char d[14];
                if (!psd.read(pos, d, 14) || static_cast<int16_t>(Be16(d + 10)) < 0 || Be16(d + 10) > 100 ||
                    d[13] != 0)
                    return false;
            }
            if ((id == eThumbnail || id == eThumbnailOld) && !ThumbnailFits(psd, pos, size))
                return false;
        }
        // FreeImage's metadata readers walk these blocks by the offsets and
        // sizes they hold, an empty one included.
        if (id == eIptc || id == eExif1) {
            data.resize(static_cast<size_t>(declared));
            if (declared > 0 && !psd.read(pos, data.data(), declared))
                return false;
            if (id == eIptc ? !IptcRecordsFit(data.data(), declared) : !ExifBlockFits(data.data(), declared))
                return false;
        }
        exif1 = exif1 || id == eExif1;
        exif3 = exif3 || id == eExif3;
        pos += size;
    }
    return pos == end && (exif1 || !exif3);
}

// --- layers and masks ------------------------------------------------------

struct SLayerChannel
{
    int id;
    int64_t length;
};

struct SLayer
{
    int64_t rows;
    int64_t cols;
    std::vector<SLayerChannel> channels;
};

// The channel data of one layer channel: a compression code and the rows of
// the layer's rectangle (masks have a rectangle of their own and are only
// bounded by their length).
bool LayerChannelFits(const SPsd &psd, int64_t at, const SLayer &layer, const SLayerChannel &channel)
{
    if (channel.length < 2)
        return false;
    unsigned char c[2];
    if (!psd.read(at, c, 2))
        return false;
    const int compression = Be16(c);
    if (compression > 3)
        return false;
    if (channel.id < -1 || layer.rows == 0 || layer.cols == 0)
        return true;
    const int64_t lineSize = psd.RowBytes(layer.cols);
    if (compression == 0)
        return channel.length == 2 + layer.rows * lineSize;
    if (compression == 1) {
        int64_t end = 0;
        return RunLengthPlanesFit(psd, at + 2, at + channel.length, 1, layer.rows, lineSize, end) &&
               end == at + channel.length;
    }
    return true; // zip: its length is all there is to check
}

// The layer info of length bytes at at: a count, the layer records, then
// every channel's data.
bool LayerInfoFits(const SPsd &psd, int64_t at, int64_t length)
{
    const int64_t end = at + length;
    unsigned char c[2];
    if (length < 2 || !psd.read(at, c, 2))
        return false;
    const int64_t count = std::abs(static_cast<int>(static_cast<int16_t>(Be16(c))));
    int64_t pos = at + 2;
    const int lengthBytes = psd.LengthBytes();
    const int64_t maxSide = psd.version == 1 ? 30000 : 300000;
    std::vector<SLayer> layers;
    for (int64_t i = 0; i < count; ++i) {
        unsigned char r[18];
        if (end - pos < 18 || !psd.read(pos, r, 18))
            return false;
        const int64_t top = static_cast<int32_t>(Be32(r)), left = static_cast<int32_t>(Be32(r + 4));
        const int64_t bottom = static_cast<int32_t>(Be32(r + 8)), right = static_cast<int32_t>(Be32(r + 12));
        const int channels = Be16(r + 16);
        if (bottom < top || right < left || bottom - top > maxSide || right - left > maxSide ||
            channels > kMaxChannels)
            return false;
        pos += 18;
        SLayer layer{bottom - top, right - left, {}};
        for (int k = 0; k < channels; ++k) {
            unsigned char id[2];
            SLayerChannel channel{};
            if (end - pos < 2 + lengthBytes || !psd.read(pos, id, 2) || !psd.Length(pos + 2, lengthBytes, channel.length))
                return false;
            channel.id = static_cast<int16_t>(Be16(id));
            layer.channels.push_back(channel);
            pos += 2 + lengthBytes;
        }
        unsigned char blend[16];
        if (end - pos < 16 || !psd.read(pos, blend, 16) || std::memcmp(blend, "8BIM", 4) != 0)
            return false;
        pos += 16;
        const int64_t extra = Be32(blend + 12);
        if (extra > end - pos)
            return false;
        // Mask data, blending ranges and the name lie inside the extra data.
        const int64_t extraEnd = pos + extra;
        for (int part = 0; part < 2; ++part) {
            unsigned char l[4];
            if (extraEnd - pos < 4 || !psd.read(pos, l, 4))
                return false;
            const int64_t partLength = Be32(l);
            if (partLength > extraEnd - pos - 4)
                return false;
            pos += 4 + partLength;
        }
        unsigned char nameLength = 0;
        if (extraEnd - pos < 1 || !psd.read(pos, &nameLength, 1) || nameLength + 1 > extraEnd - pos)
            return false;
        pos = extraEnd;
        layers.push_back(std::move(layer));
    }
    for (const SLayer &layer : layers)
        for (const SLayerChannel &channel : layer.channels) {
            if (channel.length > end - pos || !LayerChannelFits(psd, pos, layer, channel))
                return false;
            pos += channel.length;
        }
    return true;
}

// The layer and mask section of length bytes at at.
bool LayersFit(const SPsd &psd, int64_t at, int64_t length)
{
    if (length == 0)
        return true;
    const int lengthBytes = psd.LengthBytes();
    int64_t info = 0;
    if (length < lengthBytes || !psd.Length(at, lengthBytes, info) || info > length - lengthBytes)
        return false;
    if (info > 0 && !LayerInfoFits(psd, at + lengthBytes, info))
        return false;
    // The global mask, when there is room for its length, lies inside too.
    const int64_t maskAt = at + lengthBytes + info;
    const int64_t rest = at + length - maskAt;
    if (rest >= 4) {
        int64_t mask = 0;
        if (!psd.Length(maskAt, 4, mask) || mask > rest - 4)
            return false;
    }
    return true;
}
} // namespace

EImageFileCheck CheckPsd(const ImageFileRead &read, int64_t fileSize)
{
    SPsd psd{read, fileSize, 0, 0, 0, 0, 0};
    int mode = 0;
    if (const Check header = ReadHeader(read, psd, mode); header != Check::eOk)
        return header;
    if (int64_t(psd.width) * psd.height > kMaxImagePixels)
        return Check::eTooLarge;

    int64_t pos = 26;
    int64_t colourData = 0;
    if (!psd.Length(pos, 4, colourData) || colourData > fileSize - pos - 4)
        return Check::eDamaged;
    // FreeImage takes an indexed picture's palette from exactly 768 bytes.
    if (mode == eIndexed && colourData != 768)
        return Check::eDamaged;
    pos += 4 + colourData;

    int64_t resources = 0;
    if (!psd.Length(pos, 4, resources) || resources > fileSize - pos - 4 || !ResourcesFit(psd, pos + 4, resources))
        return Check::eDamaged;
    pos += 4 + resources;

    int64_t layers = 0;
    const int lengthBytes = psd.LengthBytes();
    if (!psd.Length(pos, lengthBytes, layers) || layers > fileSize - pos - lengthBytes ||
        !LayersFit(psd, pos + lengthBytes, layers))
        return Check::eDamaged;
    pos += lengthBytes + layers;

    // The merged picture: every channel of every row, raw or run-length coded.
    unsigned char c[2];
    if (!read(pos, c, 2))
        return Check::eDamaged;
    const int compression = Be16(c);
    pos += 2;
    const int64_t lineSize = psd.RowBytes(psd.width);
    if (compression == 0)
        return psd.channels * psd.height <= (fileSize - pos) / lineSize ? Check::eOk : Check::eDamaged;
    if (compression != 1 || psd.depth > 16)
        return Check::eNotAnImage; // FreeImage reads no other merged picture
    int64_t end = 0;
    return RunLengthPlanesFit(psd, pos, fileSize, psd.channels, psd.height, lineSize, end) ? Check::eOk
                                                                                           : Check::eDamaged;
}
