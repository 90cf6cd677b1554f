/*
 * Writes small picture files for tests and builds a PNG by hand. The JPEG and DNG writers hand
 * their content to shared fixture helpers, and the truncated JPEG is a complete one read back and
 * cut. The PNG is put together from chunks by AppendChunk, which uses PutBe32 for the numbers and
 * Crc32 for the checksum, so its structure stays valid although its pixels are missing.
 */
#include "tests/app/batch/batchfixtures.h"

#include "tests/model/imagefixtures.h"
#include "tests/support/dngwriter.h"

#include <FreeImage.h>

#include <QtCore/QFile>

#include <array>

namespace batchfixtures {

namespace {

// The table is built once, on the first call. Entry n is n after eight shift steps, so each byte
// of input needs a single lookup.
uint32_t Crc32(const QByteArray &bytes)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes)
        crc = table[(crc ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// The highest byte goes first, as PNG requires: 600 becomes 00 00 02 58.
void PutBe32(QByteArray &bytes, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(static_cast<char>((value >> shift) & 0xFF));
}

void AppendChunk(QByteArray &png, const char *type, const QByteArray &data)
{
    PutBe32(png, static_cast<uint32_t>(data.size()));
    // The checksum covers type and data, while the length before it counts the data alone.
    const QByteArray typed = QByteArray(type, 4) + data;
    png.append(typed);
    PutBe32(png, Crc32(typed));
}

} // namespace

bool WriteBytesTo(const QString &path, const QByteArray &bytes)
{
    return WriteBytes(path, bytes);
}

bool WriteJpeg(const QString &path, int width, int height)
{
    BitmapPtr marked(MakeMarkedBitmap(width, height));
    return marked && SaveFixture(marked.get(), FIF_JPEG, path, JPEG_QUALITYSUPERB);
}

bool WriteTruncatedJpeg(const QString &path, int width, int height)
{
    if (!WriteJpeg(path, width, height))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The file is read whole and closed before the same path is written again. Halving rounds
    // down: 1001 bytes leave 500.
    const QByteArray whole = file.readAll();
    file.close();
    return WriteBytes(path, whole.left(whole.size() / 2));
}

bool WriteDng(const QString &path, int previewWidth, int previewHeight)
{
    SDngFile dng;
    dng.data = SDngFile::EData::eLinearRaw;
    // The raw picture is larger than the preview, so a test can tell by size which was loaded: a
    // 600 x 500 preview goes with 640 x 530.
    dng.width = previewWidth + 40;
    dng.height = previewHeight + 30;
    dng.preview = SDngFile::EPreview::eJpeg;
    dng.previewWidth = previewWidth;
    dng.previewHeight = previewHeight;
    dng.previewColour = {150, 140, 120};
    dng.iso = 200;
    return ::WriteDng(path, dng);
}

QByteArray AnnouncingPng(unsigned int width, unsigned int height)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    PutBe32(header, width);
    PutBe32(header, height);
    header.append(char(1)); // one bit a pixel
    header.append(char(0)); // grey
    // The last three header bytes are the compression, filter and interlace methods, all 0, which
    // makes 13 bytes in all.
    header.append(char(0));
    header.append(char(0));
    header.append(char(0));
    AppendChunk(png, "IHDR", header);
    // One filtered row of zeros; qCompress puts the zlib stream after a
    // four-byte length.
    const QByteArray row(1 + int((width + 7) / 8), '\0');
    AppendChunk(png, "IDAT", qCompress(row).mid(4));
    AppendChunk(png, "IEND", QByteArray());
    return png;
}

} // namespace batchfixtures
