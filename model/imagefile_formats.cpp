#include "model/imagefile_formats.h"

#include "model/imagefile_limits.h"
#include "model/tiffdirectory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace
{
using Check = EImageFileCheck;

uint32_t Be32(const unsigned char *p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

uint16_t Le16(const unsigned char *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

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
// Every LZW code is at least codeSize + 1 bits long and stands for at most
// one string of the 4096-entry table, which is shorter than 4096 pixels. The
// first picture, the one FreeImage loads, must also fit the memory budget as
// a bitmap of at most 8 bits per pixel (GIF has no header-only load there).
Check CheckGifPicture(int64_t width, int64_t height, int codeSize, int64_t dataBytes, bool first)
{
    const int64_t codes = dataBytes * 8 / (codeSize + 1);
    if (width * height > codes * 4096)
        return Check::eDamaged;
    if (!first)
        return Check::eOk;
    if (width * height > kMaxImagePixels)
        return Check::eTooLarge;
    return CheckImageMemoryBudget(width, height, 8);
}

uint16_t Be16(const unsigned char *p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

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

EImageFileCheck CheckRaw(const ImageFileRead &read, int64_t fileSize)
{
    unsigned char m[4];
    if (!read(0, m, 4))
        return Check::eNotAnImage;
    if (std::memcmp(m, "II*\0", 4) != 0 && std::memcmp(m, "MM\0*", 4) != 0)
        return Check::eOk;
    const CTiffStructure tiff(
        [&read](uint64_t offset, void *target, uint64_t count) {
            return read(static_cast<int64_t>(offset), target, static_cast<int64_t>(count));
        },
        static_cast<uint64_t>(fileSize));
    return tiff.IsValid() && tiff.ReadDirectory(tiff.FirstDirectory()) ? Check::eOk : Check::eDamaged;
}
