#include "model/imagefile/imagefile_formats.h"

#include "model/imagefile/byteorder.h"
#include "model/imagefile/imagefile_limits.h"
#include "model/imagefile/tiffdirectory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace
{
using Check = EImageFileCheck;

// Whether the bit depth is one PNG allows for the colour type.
bool PngDepthFits(int colourType, int depth)
{
    switch (colourType) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6: return depth == 8 || depth == 16;
    default: return false;
    }
}

// The sub-blocks of a GIF block from pos on: sizes and data up to the empty
// block. pos ends after it; dataBytes, when given, receives the bytes of data
// they hold.
bool GifSubBlocksFit(const ImageFileRead &read, int64_t size, int64_t &pos, int64_t *dataBytes = nullptr)
{
    int64_t data = 0;
    for (;;) {
        unsigned char n = 0;
        if (!read(pos, &n, 1))
            return false;
        ++pos;
        if (n == 0) {
            if (dataBytes)
                *dataBytes = data;
            return true;
        }
        if (n > size - pos)
            return false;
        pos += n;
        data += n;
    }
}

// A GIF picture whose coded data cannot hold its pixels is a lie: FreeImage
// allocates the declared size and leaves what the codes do not reach black.
// The first picture, the one FreeImage loads, must also fit the memory
// budget as a bitmap of at most 8 bits per pixel (GIF has no header-only
// load there).
//
// The string of the k-th LZW code after a clear code is at most k pixels
// long (each new table entry is an older string and one pixel), and codes
// are codeSize + 1 bits and widen as the table fills. The most pixels the bits can give is the
// sum of 1, 2, 3, ... over the codes they hold (counted at the narrowest
// widths a decoder could read), and once the table is full the longest
// string for every further 12-bit code.
int64_t GifMaxPixels(int64_t dataBytes, int codeSize)
{
    int64_t bits = dataBytes * 8;
    int width = codeSize + 1;
    int64_t table = (int64_t(1) << codeSize) + 2;
    int64_t pixels = 0;
    int64_t length = 1;
    while (table < 4096 && bits >= width) {
        bits -= width;
        pixels += length;
        ++length;
        ++table;
        if (table > (int64_t(1) << width) && width < 12)
            ++width;
    }
    return pixels + bits / 12 * length;
}

Check CheckGifPicture(int64_t width, int64_t height, int codeSize, int64_t dataBytes, bool first)
{
    if (width * height > GifMaxPixels(dataBytes, codeSize))
        return Check::eDamaged;
    if (!first)
        return Check::eOk;
    if (width * height > kMaxImagePixels)
        return Check::eTooLarge;
    return CheckImageMemoryBudget(width, height, 8);
}

// A JPEG 2000 codestream in [at, end): its size marker segment with a
// picture inside the reference grid and sane components, and the end marker
// last.
bool Jpeg2000CodestreamFits(const ImageFileRead &read, int64_t at, int64_t end)
{
    unsigned char s[42];
    if (end - at < 44 || !read(at, s, 42) || Be16(s) != 0xFF4F || Be16(s + 2) != 0xFF51)
        return false;
    const int64_t components = Be16(s + 40);
    const uint32_t xSize = Be32(s + 8), ySize = Be32(s + 12), xOffset = Be32(s + 16), yOffset = Be32(s + 20);
    if (components < 1 || components > 16384 || Be16(s + 4) != 38 + 3 * components || xSize <= xOffset ||
        ySize <= yOffset || Be32(s + 24) == 0 || Be32(s + 28) == 0 || 42 + 3 * components > end - at)
        return false;
    std::string sizes(static_cast<size_t>(3 * components), '\0');
    if (!read(at + 42, sizes.data(), 3 * components))
        return false;
    for (int64_t c = 0; c < components; ++c) {
        const auto *component = reinterpret_cast<const unsigned char *>(sizes.data()) + 3 * c;
        if ((component[0] & 0x7F) > 37 || component[1] == 0 || component[2] == 0)
            return false;
    }
    unsigned char last[2];
    return read(end - 2, last, 2) && last[0] == 0xFF && last[1] == 0xD9;
}

// FreeImage cannot read a JPEG 2000 file header-only, so its size is held
// to the pixel limit and the memory budget here, from the size segment of a
// codestream that fits (at its start): OpenJPEG decodes every component into
// 32-bit samples (subsampled by its factors) before FreeImage copies them
// into a bitmap of 8 or 16 bits per channel.
Check Jpeg2000Budget(const ImageFileRead &read, int64_t at)
{
    unsigned char s[42];
    if (!read(at, s, 42))
        return Check::eDamaged;
    const int64_t width = static_cast<int64_t>(Be32(s + 8)) - Be32(s + 16);
    const int64_t height = static_cast<int64_t>(Be32(s + 12)) - Be32(s + 20);
    if (width > kMaxImagePixels || height > kMaxImagePixels || width * height > kMaxImagePixels)
        return Check::eTooLarge;
    const int64_t components = Be16(s + 40);
    std::string sizes(static_cast<size_t>(3 * components), '\0');
    if (!read(at + 42, sizes.data(), 3 * components))
        return Check::eDamaged;
    uint64_t samples = 0;
    bool wide = false;
    for (int64_t c = 0; c < components; ++c) {
        const auto *component = reinterpret_cast<const unsigned char *>(sizes.data()) + 3 * c;
        wide = wide || (component[0] & 0x7F) >= 8; // more than 8 bits
        samples += static_cast<uint64_t>((width + component[1] - 1) / component[1]) *
                   static_cast<uint64_t>((height + component[2] - 1) / component[2]);
    }
    // At least the colour channels; a 16-bit grey bitmap is counted as if
    // it were widened to 24 bits like an 8-bit one, a little more than it costs.
    const int channels = components >= 3 ? 3 : 1;
    return CheckImageMemoryBudget(width, height, channels * (wide ? 16 : 8), samples * 4);
}

int64_t GifColourTableBytes(unsigned char flags) { return (flags & 0x80) ? int64_t(3) << ((flags & 7) + 1) : 0; }

// --- TIFF structure ----------------------------------------------------------

// FreeImage's TIFF reader, its EXIF reader and LibRaw's TIFF parser take the
// directories of a TIFF-based file as they are: values are read at the
// offsets they name, and pictures are copied by the sizes their directories
// declare. The walk below visits every directory they reach and answers
// false at the first structure that does not hold together.
class CTiffWalk
{
public:
    CTiffWalk(const ImageFileRead &read, int64_t fileSize, bool raw)
        : m_Read(read), m_iSize(fileSize), m_bRaw(raw),
          m_Tiff(
              [&read](uint64_t offset, void *target, uint64_t count) {
                  return read(static_cast<int64_t>(offset), target, static_cast<int64_t>(count));
              },
              static_cast<uint64_t>(fileSize))
    {
    }

    bool IsTiff() const { return m_Tiff.IsValid(); }

    // The chain of main directories with everything they point to.
    bool Walk()
    {
        uint32_t at = m_Tiff.FirstDirectory();
        if (m_bRaw) {
            const std::optional<CTiffStructure::SDirectory> first = m_Tiff.ReadDirectory(at);
            m_bDng = first && first->Find(kDngVersion);
        }
        do {
            std::optional<CTiffStructure::SDirectory> d;
            if (!Visit(at, d) || !WalkDirectory(*d, 0))
                return false;
            at = d->next;
        } while (at != 0);
        return true;
    }

    // Whether a picture beside the sensor data was met.
    bool HasPreview() const { return m_bPreview; }

    // The largest sensor picture met: width x height x samples.
    int64_t SensorWidth() const { return m_iSensorWidth; }
    int64_t SensorHeight() const { return m_iSensorHeight; }
    int64_t SensorSamples() const { return m_iSensorSamples; }

private:
    static constexpr int kMaxDirectories = 256;
    static constexpr int kMaxDepth = 4;
    static constexpr uint32_t kMaxEntries = 4096;
    static constexpr uint32_t kMaxValues = 1u << 22;
    static constexpr uint32_t kPhotometricPalette = 3;
    static constexpr uint32_t kPhotometricCmyk = 5;
    static constexpr uint32_t kPhotometricYCbCr = 6;
    static constexpr uint32_t kPhotometricCfa = 32803;
    static constexpr uint32_t kPhotometricLinearRaw = 34892;
    static constexpr uint16_t kTileWidth = 322, kTileLength = 323, kTileOffsets = 324, kTileByteCounts = 325;
    static constexpr uint16_t kColourMap = 320;
    static constexpr uint16_t kDngVersion = 50706;
    static constexpr uint16_t kSampleFormat = 339;

    // LibRaw reads a compression number it does not know from DNG or the
    // baseline as one of the private formats of old cameras (65000 is
    // Kodak's), and unpacks a preview or thumbnail in such a format by rules
    // that take neither its size nor its buffer into account. Previews and
    // thumbnails are uncompressed 8-bit pictures or JPEG (the old form 6,
    // the new 7); a DNG may also hold them deflated or in lossy JPEG, and
    // its sensor data only in the compressions DNG defines. The sensor data
    // of other makers is left to the decoder: their formats are its trade.
    bool RawCompressionAllowed(bool sensor, int64_t compression, int64_t bits) const
    {
        constexpr int64_t kNone = 1, kOldJpeg = 6, kJpeg = 7, kDeflate = 8, kLossyJpeg = 34892, kJpegXl = 52546;
        if (sensor && !m_bDng)
            return true;
        if (sensor)
            return compression == kNone || compression == kJpeg || compression == kDeflate ||
                   compression == kLossyJpeg || compression == kJpegXl;
        if (compression == kNone)
            return bits <= 8;
        return compression == kOldJpeg || compression == kJpeg ||
               (m_bDng && (compression == kDeflate || compression == kLossyJpeg));
    }

    // Reads the directory at offset once: a directory met twice is a loop.
    bool Visit(uint32_t at, std::optional<CTiffStructure::SDirectory> &d)
    {
        if (static_cast<int>(m_Visited.size()) >= kMaxDirectories || !m_Visited.insert(at).second)
            return false;
        d = m_Tiff.ReadDirectory(at);
        return d && !d->entries.empty() && d->entries.size() <= kMaxEntries;
    }

    // Every value of a BYTE, SHORT, LONG or IFD entry.
    bool Numbers(const CTiffStructure::SEntry &e, std::vector<uint32_t> &values) const
    {
        const int size = CTiffStructure::TypeSize(e.type);
        if ((e.type != 1 && e.type != 3 && e.type != 4 && e.type != 13) || e.count < 1 || e.count > kMaxValues)
            return false;
        std::vector<unsigned char> bytes(static_cast<size_t>(CTiffStructure::ValueSize(e)));
        if (!m_Read(static_cast<int64_t>(m_Tiff.ValueOffset(e)), bytes.data(), static_cast<int64_t>(bytes.size())))
            return false;
        values.resize(e.count);
        for (uint32_t i = 0; i < e.count; ++i) {
            const unsigned char *v = bytes.data() + size_t(i) * size;
            values[i] = size == 1 ? v[0] : size == 2 ? m_Tiff.Get16(v) : m_Tiff.Get32(v);
        }
        return true;
    }

    // The single value of an entry, or fallback when the directory has none.
    bool Single(const CTiffStructure::SDirectory &d, uint16_t tag, int64_t fallback, int64_t &value) const
    {
        const CTiffStructure::SEntry *e = d.Find(tag);
        if (!e) {
            value = fallback;
            return true;
        }
        std::vector<uint32_t> values;
        if (!Numbers(*e, values))
            return false;
        value = values[0];
        return true;
    }

    bool WalkDirectory(const CTiffStructure::SDirectory &d, int depth)
    {
        // libtiff takes the first entry of a tag named twice, LibRaw the last
        // one: a directory that names a tag twice is read differently by the
        // walk here and by the reader that copies the pixels.
        m_Tags.clear();
        for (const CTiffStructure::SEntry &e : d.entries)
            m_Tags.push_back(e.tag);
        std::sort(m_Tags.begin(), m_Tags.end());
        if (std::adjacent_find(m_Tags.begin(), m_Tags.end()) != m_Tags.end())
            return false;
        // Each value lies inside the file, in a type TIFF defines.
        for (const CTiffStructure::SEntry &e : d.entries) {
            const uint64_t size = CTiffStructure::ValueSize(e);
            if (CTiffStructure::TypeSize(e.type) == 0 || size > static_cast<uint64_t>(m_iSize) ||
                m_Tiff.ValueOffset(e) > static_cast<uint64_t>(m_iSize) - size)
                return false;
        }
        if (d.Find(TiffTag::kWidth) || d.Find(TiffTag::kLength))
            if (!PictureHolds(d))
                return false;
        // Sub-directories: reduced pictures and sensor data (SubIFDs), the
        // EXIF, GPS and interoperability directories.
        for (const CTiffStructure::SEntry &e : d.entries) {
            if (e.tag != TiffTag::kSubIfd && e.tag != TiffTag::kExifDirectory && e.tag != TiffTag::kGpsDirectory &&
                e.tag != TiffTag::kInteropDirectory)
                continue;
            std::vector<uint32_t> offsets;
            if (depth >= kMaxDepth || !Numbers(e, offsets))
                return false;
            for (uint32_t at : offsets) {
                std::optional<CTiffStructure::SDirectory> sub;
                if (!Visit(at, sub) || !WalkDirectory(*sub, depth + 1))
                    return false;
            }
        }
        return true;
    }

    // A picture's size, sample layout and the strips or tiles that hold it.
    bool PictureHolds(const CTiffStructure::SDirectory &d)
    {
        int64_t width = 0, height = 0, samples = 1, compression = 1, photometric = -1, planar = 1;
        if (!Single(d, TiffTag::kWidth, 0, width) || !Single(d, TiffTag::kLength, 0, height) ||
            !Single(d, TiffTag::kSamplesPerPixel, 1, samples) || !Single(d, TiffTag::kCompression, 1, compression) ||
            !Single(d, TiffTag::kPhotometric, -1, photometric) || !Single(d, TiffTag::kPlanarConfig, 1, planar))
            return false;
        if (width < 1 || height < 1 || samples < 1 || samples > 16 || compression == 0 || planar < 1 || planar > 2)
            return false;
        // One depth for all samples: the readers take the first for all.
        int64_t bits = 1;
        if (const CTiffStructure::SEntry *e = d.Find(TiffTag::kBitsPerSample)) {
            std::vector<uint32_t> values;
            if (!Numbers(*e, values))
                return false;
            bits = values[0];
            for (uint32_t v : values)
                if (v != bits)
                    return false;
        }
        if (bits < 1 || bits > (m_bRaw ? 32 : 64))
            return false;
        // Unsigned, signed, floating point or undefined; floating point only
        // in the widths there are numbers for.
        int64_t sampleFormat = 1;
        if (!Single(d, kSampleFormat, 1, sampleFormat) || sampleFormat < 1 || sampleFormat > 4 ||
            (sampleFormat == 3 && bits != 16 && bits != 24 && bits != 32 && bits != 64))
            return false;
        // Other camera formats mark their sensor data by its depth alone, and
        // some declare no compression for data their maker compressed.
        const bool foreignRaw = m_bRaw && !m_bDng;
        const bool sensor =
            photometric == kPhotometricCfa || photometric == kPhotometricLinearRaw || (foreignRaw && bits > 8);
        switch (photometric) {
        case 2: // RGB
        case kPhotometricYCbCr:
            if (samples < 3)
                return false;
            break;
        case kPhotometricPalette: {
            const CTiffStructure::SEntry *map = d.Find(kColourMap);
            if (samples != 1 || bits > 16 || !map || map->type != 3 || map->count != (uint32_t(3) << bits))
                return false;
            break;
        }
        case kPhotometricCmyk:
            if (samples < 4)
                return false;
            break;
        default:
            break;
        }
        // LibRaw hands an uncompressed 8-bit preview to FreeImage as a bitmap
        // that FreeImage copies as three bytes a pixel, whatever it holds.
        if (m_bRaw && !sensor && compression == 1 && bits <= 8 && (bits != 8 || samples != 3))
            return false;
        if (m_bRaw && !RawCompressionAllowed(sensor, compression, bits))
            return false;
        if (m_bRaw && !sensor)
            m_bPreview = true;
        if (sensor && static_cast<uint64_t>(width) * static_cast<uint64_t>(height) >
                          static_cast<uint64_t>(m_iSensorWidth) * static_cast<uint64_t>(m_iSensorHeight)) {
            m_iSensorWidth = width;
            m_iSensorHeight = height;
            m_iSensorSamples = samples;
        }

        const bool tiled = d.Find(kTileOffsets) || d.Find(kTileWidth);
        int64_t blockWidth = width, blockHeight = height;
        if (tiled) {
            if (!Single(d, kTileWidth, 0, blockWidth) || !Single(d, kTileLength, 0, blockHeight) || blockWidth < 1 ||
                blockHeight < 1 || blockWidth > 65536 || blockHeight > 65536)
                return false;
        } else if (!Single(d, TiffTag::kRowsPerStrip, height, blockHeight)) {
            return false;
        }
        blockHeight = std::clamp<int64_t>(blockHeight, 1, height);
        const int64_t across = (width + blockWidth - 1) / blockWidth;
        const int64_t down = (height + blockHeight - 1) / blockHeight;
        const int64_t planes = planar == 2 ? samples : 1;
        if (across > kMaxValues || down > kMaxValues)
            return false;
        const CTiffStructure::SEntry *offsetsEntry = d.Find(tiled ? kTileOffsets : TiffTag::kStripOffsets);
        const CTiffStructure::SEntry *countsEntry = d.Find(tiled ? kTileByteCounts : TiffTag::kStripByteCounts);
        // An old-style JPEG thumbnail names its data by the thumbnail tags.
        if (!offsetsEntry && !countsEntry && compression == 6 && d.Find(TiffTag::kThumbnailOffset))
            return true;
        std::vector<uint32_t> offsets, counts;
        if (!offsetsEntry || !countsEntry || !Numbers(*offsetsEntry, offsets) || !Numbers(*countsEntry, counts) ||
            offsets.size() != counts.size() || static_cast<int64_t>(offsets.size()) < across * down * planes)
            return false;
        for (size_t i = 0; i < offsets.size(); ++i)
            if (offsets[i] > m_iSize || counts[i] > m_iSize - offsets[i])
                return false;
        if (compression != 1 || (foreignRaw && sensor))
            return true;
        // Uncompressed: every block holds its rows in full.
        const int64_t sampleBits = bits * (planar == 2 ? 1 : samples);
        const int64_t blockBytes = (blockWidth * sampleBits + 7) / 8 * blockHeight;
        if (tiled) {
            for (uint32_t count : counts)
                if (count < blockBytes)
                    return false;
            return true;
        }
        // The last strip of each plane may be shorter. Sizes come from the
        // file: the product of the picture's rows is compared by division.
        const int64_t rowBytes = (width * sampleBits + 7) / 8 * planes;
        int64_t total = 0;
        for (uint32_t count : counts)
            total += count;
        return total / rowBytes >= height;
    }

    const ImageFileRead &m_Read;
    const int64_t m_iSize;
    const bool m_bRaw;
    bool m_bDng = false;
    bool m_bPreview = false;
    const CTiffStructure m_Tiff;
    std::unordered_set<uint32_t> m_Visited;
    int64_t m_iSensorWidth = 0, m_iSensorHeight = 0, m_iSensorSamples = 1;
    std::vector<uint16_t> m_Tags; // scratch of WalkDirectory
};
} // namespace

EImageFileCheck CheckPng(const ImageFileRead &read, int64_t fileSize)
{
    static const unsigned char kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    unsigned char h[33];
    if (!read(0, h, 8) || std::memcmp(h, kSignature, 8) != 0)
        return Check::eNotAnImage;
    if (!read(8, h + 8, 25) || Be32(h + 8) != 13 || std::memcmp(h + 12, "IHDR", 4) != 0)
        return Check::eDamaged;
    const uint32_t width = Be32(h + 16), height = Be32(h + 20);
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu || !PngDepthFits(h[25], h[24]) ||
        h[26] != 0 || h[27] != 0 || h[28] > 1)
        return Check::eDamaged;
    // Chunks follow each other up to the end chunk; a file cut short, or a
    // length that points elsewhere, breaks the chain.
    bool pictureData = false;
    for (int64_t pos = 8; pos <= fileSize - 12;) {
        unsigned char c[8];
        if (!read(pos, c, 8))
            return Check::eDamaged;
        const int64_t length = Be32(c);
        if (length > 0x7FFFFFFF || length > fileSize - pos - 12)
            return Check::eDamaged;
        if (std::memcmp(c + 4, "IDAT", 4) == 0)
            pictureData = true;
        else if (std::memcmp(c + 4, "IEND", 4) == 0)
            return pictureData ? Check::eOk : Check::eDamaged;
        pos += 12 + length;
    }
    return Check::eDamaged;
}

EImageFileCheck CheckGif(const ImageFileRead &read, int64_t fileSize)
{
    unsigned char h[13];
    if (!read(0, h, 6) || (std::memcmp(h, "GIF87a", 6) != 0 && std::memcmp(h, "GIF89a", 6) != 0))
        return Check::eNotAnImage;
    if (!read(6, h + 6, 7) || Le16(h + 6) == 0 || Le16(h + 8) == 0)
        return Check::eDamaged;
    int64_t pos = 13 + GifColourTableBytes(h[10]);
    int pictures = 0;
    for (;;) {
        // A file cut short lacks the trailer.
        unsigned char block = 0;
        if (!read(pos, &block, 1))
            return Check::eDamaged;
        if (block == 0x3B)
            return pictures > 0 ? Check::eOk : Check::eDamaged;
        if (block == 0x21) {
            pos += 2; // introducer and label
            if (pos > fileSize || !GifSubBlocksFit(read, fileSize, pos))
                return Check::eDamaged;
        } else if (block == 0x2C) {
            unsigned char d[10];
            if (!read(pos, d, 10) || Le16(d + 5) == 0 || Le16(d + 7) == 0)
                return Check::eDamaged;
            pos += 10 + GifColourTableBytes(d[9]);
            // The LZW code size sizes the decoder's string table.
            unsigned char codeSize = 0;
            if (!read(pos, &codeSize, 1) || codeSize < 2 || codeSize > 8)
                return Check::eDamaged;
            ++pos;
            int64_t dataBytes = 0;
            if (!GifSubBlocksFit(read, fileSize, pos, &dataBytes))
                return Check::eDamaged;
            if (const Check picture = CheckGifPicture(Le16(d + 5), Le16(d + 7), codeSize, dataBytes, pictures == 0);
                picture != Check::eOk)
                return picture;
            ++pictures;
        } else {
            return Check::eDamaged;
        }
    }
}

EImageFileCheck CheckHdr(const ImageFileRead &read, int64_t fileSize)
{
    const int64_t headLength = std::min<int64_t>(fileSize, 65536);
    std::string head(static_cast<size_t>(headLength), '\0');
    if (!read(0, head.data(), headLength))
        return Check::eNotAnImage;
    if (head.rfind("#?RADIANCE", 0) != 0 && head.rfind("#?RGBE", 0) != 0)
        return Check::eNotAnImage;
    // Header lines up to an empty one, then the size line FreeImage reads:
    // "-Y height +X width".
    size_t at = 0;
    for (;;) {
        const size_t end = head.find('\n', at);
        if (end == std::string::npos)
            return Check::eDamaged;
        const std::string line = head.substr(at, end - at);
        at = end + 1;
        if (line.empty())
            break;
        if (line.rfind("FORMAT=", 0) == 0 && line != "FORMAT=32-bit_rle_rgbe" && line != "FORMAT=32-bit_rle_xyze")
            return Check::eNotAnImage;
    }
    const size_t end = head.find('\n', at);
    if (end == std::string::npos)
        return Check::eDamaged;
    long long height = 0, width = 0;
    const std::string line = head.substr(at, end - at);
    if (std::sscanf(line.c_str(), "-Y %lld +X %lld", &height, &width) != 2 || height < 1 || width < 1 ||
        height > 0x7FFFFFFF || width > 0x7FFFFFFF)
        return Check::eDamaged;
    // The smallest row: four run-length coded components of two bytes per
    // 127 pixels after a 4-byte start, or 4 bytes a pixel where FreeImage
    // reads the rows flat.
    const int64_t row = (width < 8 || width > 0x7FFF) ? 4 * width : 4 + 8 * ((width + 126) / 127);
    const int64_t data = fileSize - static_cast<int64_t>(end + 1);
    return data / row >= height ? Check::eOk : Check::eDamaged;
}

EImageFileCheck CheckJpeg2000(const ImageFileRead &read, int64_t fileSize)
{
    static const unsigned char kSignatureBox[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    unsigned char h[12];
    if (!read(0, h, 4))
        return Check::eNotAnImage;
    if (Be16(h) == 0xFF4F)
        return Jpeg2000CodestreamFits(read, 0, fileSize) ? Jpeg2000Budget(read, 0) : Check::eDamaged;
    if (!read(0, h, 12) || std::memcmp(h, kSignatureBox, 12) != 0)
        return Check::eNotAnImage;
    // Boxes follow each other; the header box comes before the codestream.
    bool header = false;
    for (int64_t pos = 12; pos < fileSize;) {
        unsigned char b[16];
        if (!read(pos, b, 8))
            return Check::eDamaged;
        int64_t length = Be32(b);
        int64_t content = pos + 8;
        if (length == 1) {
            if (!read(pos + 8, b + 8, 8))
                return Check::eDamaged;
            const uint64_t wide = (static_cast<uint64_t>(Be32(b + 8)) << 32) | Be32(b + 12);
            if (wide > static_cast<uint64_t>(fileSize))
                return Check::eDamaged;
            length = static_cast<int64_t>(wide);
            content += 8;
        } else if (length == 0) {
            length = fileSize - pos;
        }
        if (length < content - pos || length > fileSize - pos)
            return Check::eDamaged;
        if (std::memcmp(b + 4, "jp2h", 4) == 0)
            header = true;
        else if (std::memcmp(b + 4, "jp2c", 4) == 0)
            return header && Jpeg2000CodestreamFits(read, content, pos + length) ? Jpeg2000Budget(read, content)
                                                                                  : Check::eDamaged;
        pos += length;
    }
    return Check::eDamaged;
}

EImageFileCheck CheckTiffMainPicture(const ImageFileRead &read, int64_t fileSize)
{
    constexpr uint16_t kNewSubfileType = 254;
    constexpr uint16_t kDngVersion = 50706;
    const CTiffStructure tiff(
        [&read](uint64_t offset, void *target, uint64_t count) {
            return read(static_cast<int64_t>(offset), target, static_cast<int64_t>(count));
        },
        static_cast<uint64_t>(fileSize));
    const std::optional<CTiffStructure::SDirectory> first =
        tiff.IsValid() ? tiff.ReadDirectory(tiff.FirstDirectory()) : std::nullopt;
    if (!first)
        return Check::eOk; // left to the TIFF check and libtiff
    // A DNG reaches the TIFF reader only when LibRaw could not take its
    // sensor data; what the TIFF reader would show is its preview.
    if (first->Find(kDngVersion))
        return Check::eDamaged;
    const CTiffStructure::SEntry *kind = first->Find(kNewSubfileType);
    const std::optional<uint32_t> value = kind ? tiff.FirstNumber(*kind) : std::nullopt;
    return value && (*value & 1) ? Check::eDamaged : Check::eOk;
}

EImageFileCheck CheckTiffStructure(const ImageFileRead &read, int64_t fileSize)
{
    CTiffWalk walk(read, fileSize, false);
    if (!walk.IsTiff())
        return Check::eOk; // BigTIFF: left to libtiff
    return walk.Walk() ? Check::eOk : Check::eDamaged;
}

namespace
{
// LibRaw reads every file that starts with a byte order as a classic TIFF,
// whatever its magic number says (BigTIFF's too), except Canon's CIFF and
// Phase One's containers. Calls walked with a reader that sees the file as
// LibRaw does; answers eOk for the containers that are not TIFF, without
// calling walked.
template <typename Walked>
Check WalkRaw(const ImageFileRead &read, int64_t fileSize, Walked walked)
{
    unsigned char head[32] = {};
    if (!read(0, head, std::min<int64_t>(fileSize, 32)))
        return Check::eNotAnImage;
    const bool little = head[0] == 'I' && head[1] == 'I';
    if ((!little && (head[0] != 'M' || head[1] != 'M')) || std::memcmp(head + 6, "HEAPCCDR", 8) == 0)
        return Check::eOk;
    for (int i = 0; i + 4 <= 32; ++i)
        if (std::memcmp(head + i, "IIII", 4) == 0 || std::memcmp(head + i, "MMMM", 4) == 0)
            return Check::eOk;
    const unsigned char *classic = reinterpret_cast<const unsigned char *>(little ? "II*\0" : "MM\0*");
    const ImageFileRead asLibRawReads = [&read, classic](int64_t offset, void *target, int64_t count) {
        if (!read(offset, target, count))
            return false;
        for (int64_t i = std::max<int64_t>(offset, 2); i < std::min<int64_t>(offset + count, 4); ++i)
            static_cast<unsigned char *>(target)[i - offset] = classic[i];
        return true;
    };
    CTiffWalk walk(asLibRawReads, fileSize, true);
    if (!walk.IsTiff() || !walk.Walk())
        return Check::eDamaged;
    return walked(walk);
}
} // namespace

EImageFileCheck CheckRaw(const ImageFileRead &read, int64_t fileSize)
{
    return WalkRaw(read, fileSize, [](const CTiffWalk &walk) {
        // LibRaw's working size: the sensor data as read, its four-channel
        // picture and the bitmap made from it, before the reader's header
        // says how large the visible picture is.
        const int64_t width = walk.SensorWidth(), height = walk.SensorHeight();
        if (width == 0)
            return Check::eOk;
        if (width > kMaxImagePixels || height > kMaxImagePixels || width * height > kMaxImagePixels)
            return Check::eTooLarge;
        const uint64_t pixels = static_cast<uint64_t>(width * height);
        const uint64_t sensor = pixels * 2 * static_cast<uint64_t>(walk.SensorSamples());
        const uint64_t decode = ImageDecodeBytes(width, height, (width * 48 + 31) / 32 * 4);
        return sensor + pixels * 8 + decode > ImageMemoryBudget() ? Check::eTooLarge : Check::eOk;
    });
}

bool RawHasEmbeddedPreview(const ImageFileRead &read, int64_t fileSize)
{
    bool preview = true;
    WalkRaw(read, fileSize, [&preview](const CTiffWalk &walk) {
        preview = walk.HasPreview();
        return Check::eOk;
    });
    return preview;
}
