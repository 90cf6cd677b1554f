#pragma once
// Writing the directories of a little-endian TIFF file, for the files the
// tests and benchmarks make byte by byte (DNGs, TIFFs with tags FreeImage does
// not write). Header-only, Qt Core only.

#include <QtCore/QByteArray>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace TiffWriter {

inline void Put16(QByteArray &b, uint16_t v)
{
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>(v >> 8));
}

inline void Put32(QByteArray &b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

} // namespace TiffWriter

// One directory of a little-endian TIFF file; values that do not fit the
// entry follow the directory.
class CTiffDirectory
{
public:
    void Add(uint16_t tag, uint16_t type, uint32_t count, QByteArray value)
    {
        m_entries.push_back({tag, type, count, std::move(value)});
    }
    void Short(uint16_t tag, std::vector<uint32_t> values)
    {
        QByteArray v;
        for (uint32_t x : values)
            TiffWriter::Put16(v, static_cast<uint16_t>(x));
        Add(tag, 3, static_cast<uint32_t>(values.size()), v);
    }
    void Long(uint16_t tag, std::vector<uint32_t> values)
    {
        QByteArray v;
        for (uint32_t x : values)
            TiffWriter::Put32(v, x);
        Add(tag, 4, static_cast<uint32_t>(values.size()), v);
    }
    void Bytes(uint16_t tag, QByteArray values) { Add(tag, 1, static_cast<uint32_t>(values.size()), values); }
    void Text(uint16_t tag, const char *text)
    {
        const QByteArray v(text, static_cast<int>(std::strlen(text)) + 1);
        Add(tag, 2, static_cast<uint32_t>(v.size()), v);
    }
    void SignedRationals(uint16_t tag, const std::vector<int32_t> &numerators, int32_t denominator)
    {
        QByteArray v;
        for (int32_t n : numerators) {
            TiffWriter::Put32(v, static_cast<uint32_t>(n));
            TiffWriter::Put32(v, static_cast<uint32_t>(denominator));
        }
        Add(tag, 10, static_cast<uint32_t>(numerators.size()), v);
    }
    // Replaces the value of a LONG entry (offsets known only after layout).
    void SetLong(uint16_t tag, uint32_t value)
    {
        for (SEntry &e : m_entries)
            if (e.tag == tag) {
                e.value.clear();
                TiffWriter::Put32(e.value, value);
            }
    }

    int Size() const { return Serialise(0).size(); }

    QByteArray Serialise(uint32_t at) const
    {
        std::vector<SEntry> entries = m_entries;
        std::sort(entries.begin(), entries.end(), [](const SEntry &a, const SEntry &b) { return a.tag < b.tag; });
        QByteArray dir, data;
        const uint32_t dataAt = at + 2 + 12 * static_cast<uint32_t>(entries.size()) + 4;
        TiffWriter::Put16(dir, static_cast<uint16_t>(entries.size()));
        for (const SEntry &e : entries) {
            TiffWriter::Put16(dir, e.tag);
            TiffWriter::Put16(dir, e.type);
            TiffWriter::Put32(dir, e.count);
            if (e.value.size() <= 4) {
                dir.append(e.value);
                dir.append(QByteArray(4 - e.value.size(), '\0'));
            } else {
                TiffWriter::Put32(dir, dataAt + static_cast<uint32_t>(data.size()));
                data.append(e.value);
                if (data.size() % 2)
                    data.append('\0');
            }
        }
        TiffWriter::Put32(dir, 0);
        return dir + data;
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

namespace TiffWriter {

// The start of an uncompressed CFA DNG, up to its picture data: the TIFF
// header, IFD0 with an 8-bit RGB preview of previewWidth x previewHeight
// and the camera's names, and its SubIFD with a 16-bit RGGB mosaic of
// rawWidth x rawHeight (colour matrix: the sRGB primaries). The preview's
// bytes follow the returned head, padded to an even count, then the mosaic.
inline QByteArray CfaDngHead(uint32_t rawWidth, uint32_t rawHeight, uint32_t previewWidth, uint32_t previewHeight,
                             const char *make, const char *model, const char *uniqueModel)
{
    CTiffDirectory main;
    main.Long(254, {1}); // reduced-resolution picture: the preview
    main.Long(256, {previewWidth});
    main.Long(257, {previewHeight});
    main.Short(258, {8, 8, 8});
    main.Short(259, {1});
    main.Short(262, {2});
    main.Text(271, make);
    main.Text(272, model);
    main.Long(273, {0});
    main.Short(274, {1});
    main.Short(277, {3});
    main.Long(278, {previewHeight});
    main.Long(279, {previewWidth * previewHeight * 3});
    main.Short(284, {1});
    main.Long(330, {0});
    main.Bytes(50706, QByteArray("\x01\x04\x00\x00", 4));
    main.Bytes(50707, QByteArray("\x01\x01\x00\x00", 4));
    main.Text(50708, uniqueModel);
    // XYZ (D65) to camera: the sRGB primaries.
    main.SignedRationals(50721, {32406, -15372, -4986, -9689, 18758, 415, 557, -2040, 10570}, 10000);
    main.Short(50778, {21});

    CTiffDirectory raw;
    raw.Long(254, {0});
    raw.Long(256, {rawWidth});
    raw.Long(257, {rawHeight});
    raw.Short(258, {16});
    raw.Short(259, {1});
    raw.Short(262, {32803});
    raw.Long(273, {0});
    raw.Short(277, {1});
    raw.Long(278, {rawHeight});
    raw.Long(279, {rawWidth * rawHeight * 2});
    raw.Short(284, {1});
    raw.Short(33421, {2, 2});
    raw.Bytes(33422, QByteArray("\x00\x01\x01\x02", 4));
    raw.Long(50714, {0});
    raw.Long(50717, {65535});

    const uint32_t previewBytes = previewWidth * previewHeight * 3;
    const uint32_t mainAt = 8;
    const uint32_t rawAt = mainAt + static_cast<uint32_t>(main.Size());
    const uint32_t previewAt = rawAt + static_cast<uint32_t>(raw.Size());
    const uint32_t rawDataAt = previewAt + previewBytes + (previewBytes % 2);
    main.SetLong(273, previewAt);
    main.SetLong(330, rawAt);
    raw.SetLong(273, rawDataAt);

    QByteArray head("II*\0", 4);
    Put32(head, mainAt);
    head.append(main.Serialise(mainAt));
    head.append(raw.Serialise(rawAt));
    return head;
}

} // namespace TiffWriter
