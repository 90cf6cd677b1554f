#include "bench/batchfolder.h"

#include "tools/tiffwriter.h"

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
        BYTE *line = FreeImage_GetScanLine(bitmap, photo.height - 1 - y);
        const uint16_t *source = &photo.pixels[size_t(y) * size_t(photo.width) * 3];
        for (int x = 0; x < photo.width; ++x) {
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
    const uint32_t rw = uint32_t(portrait ? photo.height : photo.width);
    const uint32_t rh = uint32_t(portrait ? photo.width : photo.height);
    const uint32_t tw = uint32_t(portrait ? previewHeight : previewWidth);
    const uint32_t th = uint32_t(portrait ? previewWidth : previewHeight);

    const QByteArray head = TiffWriter::CfaDngHead(rw, rh, tw, th, "Acutix", "Bench Camera", "Acutix Bench Camera");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The preview: the photo area-sampled to the preview size.
    QByteArray preview(int(tw * th * 3), '\0');
    for (uint32_t y = 0; y < th; ++y)
        for (uint32_t x = 0; x < tw; ++x) {
            const uint16_t *p = StoredPixel(photo, int(x * rw / tw), int(y * rh / th), portrait);
            for (int c = 0; c < 3; ++c)
                preview[int((y * tw + x) * 3 + uint32_t(c))] = char(p[c] >> 8);
        }
    if ((tw * th * 3) % 2)
        preview.append('\0');
    bool ok = file.write(head) == head.size() && file.write(preview) == preview.size();
    // The mosaic, row by row: red, green / green, blue.
    std::vector<uint16_t> row(rw);
    for (uint32_t y = 0; ok && y < rh; ++y) {
        for (uint32_t x = 0; x < rw; ++x) {
            const int channel = (y % 2 == 0) ? (x % 2 == 0 ? 0 : 1) : (x % 2 == 0 ? 1 : 2);
            row[x] = StoredPixel(photo, int(x), int(y), portrait)[channel];
        }
        ok = file.write(reinterpret_cast<const char *>(row.data()), qint64(rw) * 2) == qint64(rw) * 2;
    }
    return ok;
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
        QFile::remove(copy);
        if (!QFile::copy(first, copy))
            return false;
    }
    const int previewWidth = std::min(1620, photo.width);
    const int previewHeight = previewWidth * photo.height / std::max(photo.width, 1);
    for (int i = 1; i <= dngs; ++i) {
        const QString path = folder + QStringLiteral("/Roh_%1.dng").arg(i, 2, 10, QLatin1Char('0'));
        if (!WriteBatchDng(path, photo, previewWidth, previewHeight, portraitDng && i == 1))
            return false;
    }
    return true;
}
