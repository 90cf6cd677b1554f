/*
 * Turns one 16-bit RGB picture into a folder of JPEGs and mosaic DNGs. The folder writer encodes
 * the first JPEG and copies it for the others, while each DNG is sampled and written anew.
 * Full-size mosaic and reduced preview read the photo through the same pixel lookup, so a portrait
 * file turns both alike. The first step that fails ends the work with false, and files already
 * written stay.
 */
#include "bench/batchfolder.h"

#include "tests/support/dngwriter.h"

#include <FreeImage.h>

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// The photo's pixel at (x, y) of the picture as stored, turned a quarter
// clockwise for a portrait file.
const uint16_t *StoredPixel(const SToolPicture &photo, int x, int y, bool portrait)
{
    if (!portrait)
        return &photo.pixels[(size_t(y) * size_t(photo.width) + size_t(x)) * 3];
    // Stored width is the photo's height.
    const int px = y;
    // For a 6000 x 4000 photo the stored picture is 4000 x 6000: its (0, 0) reads the photo's
    // bottom left (0, 3999), its (3999, 5999) the top right (5999, 0).
    const int py = photo.height - 1 - x;
    return &photo.pixels[(size_t(py) * size_t(photo.width) + size_t(px)) * 3];
}

} // namespace

bool WriteBatchJpeg(const QString &path, const SToolPicture &photo, int quality)
{
    FIBITMAP *bitmap = FreeImage_Allocate(photo.width, photo.height, 24);
    if (!bitmap)
        return false;
    for (int y = 0; y < photo.height; ++y) {
        // FreeImage keeps scanline 0 at the bottom, so rows are filled in reverse; otherwise the
        // JPEG would stand on its head.
        BYTE *line = FreeImage_GetScanLine(bitmap, photo.height - 1 - y);
        const uint16_t *source = &photo.pixels[size_t(y) * size_t(photo.width) * 3];
        for (int x = 0; x < photo.width; ++x) {
            // The high byte is kept, so 65535 becomes 255. The FI_RGBA constants follow the
            // platform's channel order.
            line[x * 3 + FI_RGBA_RED] = BYTE(source[x * 3] >> 8);
            line[x * 3 + FI_RGBA_GREEN] = BYTE(source[x * 3 + 1] >> 8);
            line[x * 3 + FI_RGBA_BLUE] = BYTE(source[x * 3 + 2] >> 8);
        }
    }
    const bool saved = FreeImage_Save(FIF_JPEG, bitmap, QFile::encodeName(path).constData(), quality);
    FreeImage_Unload(bitmap);
    return saved;
}

bool WriteBatchDng(const QString &path, const SToolPicture &photo, int previewWidth, int previewHeight,
                   bool portrait)
{
    // The caller gives the preview size for the unturned photo; portrait swaps it, as it does the
    // mosaic's size below.
    const int tw = portrait ? previewHeight : previewWidth;
    const int th = portrait ? previewWidth : previewHeight;
    SDngFile dng;
    dng.data = SDngFile::EData::eCfa;
    dng.width = portrait ? photo.height : photo.width;
    dng.height = portrait ? photo.width : photo.height;
    // Red, green / green, blue.
    dng.mosaic = [&photo, portrait](int x, int y) {
        // Parity is taken from stored coordinates, after the turn, so a portrait file keeps the
        // RGGB order too: (0, 0) red, (1, 0) and (0, 1) green, (1, 1) blue.
        const int channel = (y % 2 == 0) ? (x % 2 == 0 ? 0 : 1) : (x % 2 == 0 ? 1 : 2);
        return StoredPixel(photo, x, y, portrait)[channel];
    };
    // The embedded preview as cameras store it: the photo, as a JPEG.
    FIBITMAP *preview = FreeImage_Allocate(tw, th, 24);
    if (!preview)
        return false;
    for (int y = 0; y < th; ++y) {
        BYTE *line = FreeImage_GetScanLine(preview, th - 1 - y);
        for (int x = 0; x < tw; ++x) {
            // Nearest pixel, no averaging. Multiplying before dividing keeps the fraction: at 6000
            // to 1620, x = 1619 reads column 5996, still inside the photo.
            const uint16_t *p = StoredPixel(photo, x * dng.width / tw, y * dng.height / th, portrait);
            line[x * 3 + FI_RGBA_RED] = BYTE(p[0] >> 8);
            line[x * 3 + FI_RGBA_GREEN] = BYTE(p[1] >> 8);
            line[x * 3 + FI_RGBA_BLUE] = BYTE(p[2] >> 8);
        }
    }
    if (FIMEMORY *memory = FreeImage_OpenMemory()) {
        if (FreeImage_SaveToMemory(FIF_JPEG, preview, memory, 90)) {
            BYTE *data = nullptr;
            DWORD size = 0;
            // The acquired pointer belongs to the memory stream, so the bytes are copied into the
            // QByteArray before the stream closes.
            if (FreeImage_AcquireMemory(memory, &data, &size))
                dng.previewJpeg = QByteArray(reinterpret_cast<const char *>(data), static_cast<int>(size));
        }
        FreeImage_CloseMemory(memory);
    }
    FreeImage_Unload(preview);
    // Failed opening, encoding or acquiring all leave the JPEG empty, so this one check covers
    // them after the bitmap is freed.
    if (dng.previewJpeg.isEmpty())
        return false;
    dng.preview = SDngFile::EPreview::eJpeg;
    dng.previewWidth = tw;
    dng.previewHeight = th;
    dng.model = "Bench Camera";
    return WriteDng(path, dng);
}

bool WriteBatchFolder(const QString &folder, const SToolPicture &photo, int jpegs, int dngs, bool portraitDng)
{
    if (!QDir().mkpath(folder))
        return false;
    const QString first = folder + QStringLiteral("/Foto_01.jpg");
    if (jpegs > 0 && !WriteBatchJpeg(first, photo, 90))
        return false;
    for (int i = 2; i <= jpegs; ++i) {
        const QString copy = folder + QStringLiteral("/Foto_%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
        // QFile::copy refuses to overwrite, so a file left by an earlier run must go first.
        QFile::remove(copy);
        if (!QFile::copy(first, copy))
            return false;
    }
    const int previewWidth = std::min(1620, photo.width);
    // Keeps the photo's proportions: 6000 x 4000 gives 1620 x 1080. The max prevents a division by
    // zero for an empty photo.
    const int previewHeight = previewWidth * photo.height / std::max(photo.width, 1);
    for (int i = 1; i <= dngs; ++i) {
        const QString path = folder + QStringLiteral("/Roh_%1.dng").arg(i, 2, 10, QLatin1Char('0'));
        if (!WriteBatchDng(path, photo, previewWidth, previewHeight, portraitDng && i == 1))
            return false;
    }
    return true;
}
