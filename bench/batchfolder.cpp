#include "bench/batchfolder.h"

#include <FreeImage.h>

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// One directory of a little-endian TIFF file; values of more than four
// bytes are placed after it by Serialise.
class CDirectory
{
public:
    void Add(uint16_t tag, uint16_t type, uint32_t count, QByteArray value)
    {
        m_entries.push_back({tag, type, count, std::move(value)});
    }
    void Short(uint16_t tag, std::initializer_list<uint16_t> values)
    {
        QByteArray v;
        for (uint16_t x : values)
            v.append(reinterpret_cast<const char *>(&x), 2);
        Add(tag, 3, uint32_t(values.size()), v);
    }
    void Long(uint16_t tag, uint32_t value) { Add(tag, 4, 1, QByteArray(reinterpret_cast<const char *>(&value), 4)); }
    void Text(uint16_t tag, const char *text)
    {
        const QByteArray v = QByteArray(text) + '\0';
        Add(tag, 2, uint32_t(v.size()), v);
    }
    void Rationals(uint16_t tag, std::initializer_list<int32_t> numerators, int32_t denominator, bool isSigned)
    {
        QByteArray v;
        for (int32_t n : numerators) {
            v.append(reinterpret_cast<const char *>(&n), 4);
            v.append(reinterpret_cast<const char *>(&denominator), 4);
        }
        Add(tag, isSigned ? 10 : 5, uint32_t(numerators.size()), v);
    }
    void SetLong(uint16_t tag, uint32_t value)
    {
        for (SEntry &e : m_entries)
            if (e.tag == tag)
                e.value = QByteArray(reinterpret_cast<const char *>(&value), 4);
    }
    qsizetype Size() const
    {
        qsizetype size = 2 + qsizetype(m_entries.size()) * 12 + 4;
        for (const SEntry &e : m_entries)
            if (e.value.size() > 4)
                size += e.value.size() + (e.value.size() % 2);
        return size;
    }
    QByteArray Serialise(uint32_t at)
    {
        std::sort(m_entries.begin(), m_entries.end(), [](const SEntry &a, const SEntry &b) { return a.tag < b.tag; });
        QByteArray head, tail;
        const uint16_t count = uint16_t(m_entries.size());
        head.append(reinterpret_cast<const char *>(&count), 2);
        uint32_t extra = at + 2 + uint32_t(m_entries.size()) * 12 + 4;
        for (const SEntry &e : m_entries) {
            head.append(reinterpret_cast<const char *>(&e.tag), 2);
            head.append(reinterpret_cast<const char *>(&e.type), 2);
            head.append(reinterpret_cast<const char *>(&e.count), 4);
            if (e.value.size() <= 4) {
                head.append(e.value.leftJustified(4, '\0'));
            } else {
                const uint32_t offset = extra + uint32_t(tail.size());
                head.append(reinterpret_cast<const char *>(&offset), 4);
                tail.append(e.value);
                if (e.value.size() % 2)
                    tail.append('\0');
            }
        }
        const uint32_t next = 0;
        head.append(reinterpret_cast<const char *>(&next), 4);
        return head + tail;
    }

private:
    struct SEntry
    {
        uint16_t tag;
        uint16_t type;
        uint32_t count;
        QByteArray value;
    };
    std::vector<SEntry> m_entries;
};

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

    CDirectory main;
    main.Long(254, 1);
    main.Long(256, tw);
    main.Long(257, th);
    main.Short(258, {8, 8, 8});
    main.Short(259, {1});
    main.Short(262, {2});
    main.Text(271, "Acutix");
    main.Text(272, "Bench Camera");
    main.Long(273, 0);
    main.Short(274, {1});
    main.Short(277, {3});
    main.Long(278, th);
    main.Long(279, tw * th * 3);
    main.Short(284, {1});
    main.Long(330, 0);
    main.Add(50706, 1, 4, QByteArray("\x01\x04\x00\x00", 4));
    main.Add(50707, 1, 4, QByteArray("\x01\x01\x00\x00", 4));
    main.Text(50708, "Acutix Bench Camera");
    main.Rationals(50721, {32406, -15372, -4986, -9689, 18758, 415, 557, -2040, 10570}, 10000, true);
    main.Rationals(50728, {1, 1, 1}, 1, false);
    main.Short(50778, {21});

    CDirectory raw;
    raw.Long(254, 0);
    raw.Long(256, rw);
    raw.Long(257, rh);
    raw.Short(258, {16});
    raw.Short(259, {1});
    raw.Short(262, {32803});
    raw.Long(273, 0);
    raw.Short(277, {1});
    raw.Long(278, rh);
    raw.Long(279, rw * rh * 2);
    raw.Short(284, {1});
    raw.Short(33421, {2, 2});
    raw.Add(33422, 1, 4, QByteArray("\x00\x01\x01\x02", 4));
    raw.Long(50714, 0);
    raw.Long(50717, 65535);

    const uint32_t mainAt = 8;
    const uint32_t rawAt = mainAt + uint32_t(main.Size());
    const uint32_t previewAt = rawAt + uint32_t(raw.Size());
    const uint32_t previewBytes = tw * th * 3 + ((tw * th * 3) % 2);
    main.SetLong(273, previewAt);
    main.SetLong(330, rawAt);
    raw.SetLong(273, previewAt + previewBytes);

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray head("II*\0", 4);
    head.append(reinterpret_cast<const char *>(&mainAt), 4);
    head.append(main.Serialise(mainAt));
    head.append(raw.Serialise(rawAt));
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
