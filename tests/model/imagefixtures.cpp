#include "tests/model/imagefixtures.h"

#include <FreeImage.h>

#include <QtCore/QFile>

#include <algorithm>
#include <map>

namespace
{
void Put16(QByteArray &b, uint16_t v)
{
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>(v >> 8));
}

void Put32(QByteArray &b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void Set32(QByteArray &b, int at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The value bytes of one tag.
QByteArray ValueBytes(const SExifTag &t, uint32_t &count)
{
    QByteArray v;
    switch (t.type) {
    case 2:
        v = QByteArray(t.text.c_str(), static_cast<int>(t.text.size()) + 1);
        count = static_cast<uint32_t>(v.size());
        break;
    case 3:
        for (uint32_t x : t.values)
            Put16(v, static_cast<uint16_t>(x));
        count = static_cast<uint32_t>(t.values.size());
        break;
    case 5:
        for (uint32_t x : t.values)
            Put32(v, x);
        count = static_cast<uint32_t>(t.values.size() / 2);
        break;
    default: // LONG
        for (uint32_t x : t.values)
            Put32(v, x);
        count = static_cast<uint32_t>(t.values.size());
        break;
    }
    return v;
}

// One directory at tiff offset 'at' (relative to the TIFF header), its
// out-of-line values right behind it. Returns the bytes; pointer entries to
// the sub-directories are patched by the caller through pointerSlots.
QByteArray Directory(std::vector<SExifTag> tags, uint32_t at, std::map<uint16_t, int> &pointerSlots)
{
    std::sort(tags.begin(), tags.end(), [](const SExifTag &a, const SExifTag &b) { return a.tag < b.tag; });
    QByteArray dir;
    QByteArray data;
    const uint32_t dataStart = at + 2 + 12 * static_cast<uint32_t>(tags.size()) + 4;
    Put16(dir, static_cast<uint16_t>(tags.size()));
    for (const SExifTag &t : tags) {
        uint32_t count = 0;
        const QByteArray v = ValueBytes(t, count);
        Put16(dir, t.tag);
        Put16(dir, t.type);
        Put32(dir, count);
        if (t.tag == 0x8769 || t.tag == 0x8825)
            pointerSlots[t.tag] = dir.size();
        if (v.size() <= 4) {
            dir.append(v);
            dir.append(QByteArray(4 - v.size(), '\0'));
        } else {
            Put32(dir, dataStart + static_cast<uint32_t>(data.size()));
            data.append(v);
            if (data.size() % 2)
                data.append('\0');
        }
    }
    Put32(dir, 0); // no next directory
    return dir + data;
}
} // namespace

QByteArray MakeExifBlock(const std::vector<SExifTag> &tags)
{
    std::vector<SExifTag> ifd[3];
    for (const SExifTag &t : tags)
        ifd[std::clamp(t.ifd, 0, 2)].push_back(t);
    // Pointers from IFD0 to the EXIF and GPS directories, patched below.
    if (!ifd[1].empty())
        ifd[0].push_back({0, 0x8769, 4, {0}, {}});
    if (!ifd[2].empty())
        ifd[0].push_back({0, 0x8825, 4, {0}, {}});

    QByteArray tiff("II*\0", 4);
    Put32(tiff, 8);
    std::map<uint16_t, int> ifd0Pointers;
    const int ifd0At = tiff.size();
    tiff.append(Directory(ifd[0], static_cast<uint32_t>(ifd0At), ifd0Pointers));
    std::map<uint16_t, int> unused;
    if (!ifd[1].empty()) {
        const uint32_t at = static_cast<uint32_t>(tiff.size());
        Set32(tiff, ifd0At + ifd0Pointers[0x8769], at);
        tiff.append(Directory(ifd[1], at, unused));
    }
    if (!ifd[2].empty()) {
        const uint32_t at = static_cast<uint32_t>(tiff.size());
        Set32(tiff, ifd0At + ifd0Pointers[0x8825], at);
        tiff.append(Directory(ifd[2], at, unused));
    }
    return QByteArray("Exif\0\0", 6) + tiff;
}

bool AttachExifBlock(FIBITMAP *bitmap, const QByteArray &block)
{
    FITAG *tag = FreeImage_CreateTag();
    if (!tag)
        return false;
    const bool ok = FreeImage_SetTagKey(tag, "ExifRaw") && FreeImage_SetTagID(tag, 0) &&
                    FreeImage_SetTagType(tag, FIDT_BYTE) &&
                    FreeImage_SetTagLength(tag, static_cast<DWORD>(block.size())) &&
                    FreeImage_SetTagCount(tag, static_cast<DWORD>(block.size())) &&
                    FreeImage_SetTagValue(tag, block.constData()) &&
                    FreeImage_SetMetadata(FIMD_EXIF_RAW, bitmap, FreeImage_GetTagKey(tag), tag);
    FreeImage_DeleteTag(tag);
    return ok;
}

QByteArray MakeOrientationExif(int orientation)
{
    return MakeExifBlock({{0, 0x0112, 3, {static_cast<uint32_t>(orientation)}, {}}});
}

FIBITMAP *MakeMarkedBitmap(int width, int height)
{
    FIBITMAP *bitmap = FreeImage_Allocate(width, height, 24);
    if (!bitmap)
        return nullptr;
    for (int y = 0; y < height; ++y) {
        // Scan line 0 is the bottom row of the picture.
        BYTE *line = FreeImage_GetScanLine(bitmap, height - 1 - y);
        for (int x = 0; x < width; ++x) {
            BYTE *p = line + 3 * x;
            const bool corner = x < 4 && y < 4;
            p[FI_RGBA_RED] = corner ? 255 : static_cast<BYTE>(255 * x / std::max(1, width - 1));
            p[FI_RGBA_GREEN] = corner ? 255 : static_cast<BYTE>(255 * y / std::max(1, height - 1));
            p[FI_RGBA_BLUE] = corner ? 255 : 0;
        }
    }
    return bitmap;
}

CFixtureFolder::CFixtureFolder() = default;

QString CFixtureFolder::Path(const QString &name) const { return m_dir.filePath(name); }

bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
