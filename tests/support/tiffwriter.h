/*
 * Builds one TIFF directory in memory, byte by byte, so the result does not depend on the byte
 * order of the machine. The typed adders encode their values and hand them to Add, which only
 * collects entries; Serialise then sorts them and lays them out for a given place in the file.
 * Offsets inside the result count from the start of the file, so the bytes are right only at the
 * position passed in. The length is the same at every position, which lets a caller ask for Size
 * first and fill in offsets later.
 */
#pragma once
// Little-endian TIFF pieces for the test fixtures that write TIFF and DNG
// files by hand: byte helpers and one directory whose values that do not fit
// an entry follow the directory.

#include <QtCore/QByteArray>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace TiffWriter
{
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

class CTiffDirectory
{
public:
    // count is in units of the type, not in bytes, and is written as given: two SHORT values have
    // count 2 and a value of 4 bytes.
    void Add(uint16_t tag, uint16_t type, uint32_t count, QByteArray value)
    {
        m_entries.push_back({tag, type, count, std::move(value)});
    }
    void Short(uint16_t tag, std::vector<uint32_t> values)
    {
        QByteArray v;
        for (uint32_t x : values)
            Put16(v, static_cast<uint16_t>(x));
        Add(tag, 3, static_cast<uint32_t>(values.size()), v);
    }
    void Long(uint16_t tag, std::vector<uint32_t> values)
    {
        QByteArray v;
        for (uint32_t x : values)
            Put32(v, x);
        Add(tag, 4, static_cast<uint32_t>(values.size()), v);
    }
    void Bytes(uint16_t tag, QByteArray values) { Add(tag, 1, static_cast<uint32_t>(values.size()), values); }
    // The terminating zero belongs to the value and is counted: "abc" gives count 4 and still fits
    // into the entry.
    void Text(uint16_t tag, const char *text)
    {
        const QByteArray v(text, static_cast<int>(std::strlen(text)) + 1);
        Add(tag, 2, static_cast<uint32_t>(v.size()), v);
    }
    void Rationals(uint16_t tag, const std::vector<uint32_t> &numerators, uint32_t denominator)
    {
        QByteArray v;
        for (uint32_t n : numerators) {
            Put32(v, n);
            Put32(v, denominator);
        }
        Add(tag, 5, static_cast<uint32_t>(numerators.size()), v);
    }
    void SignedRationals(uint16_t tag, const std::vector<int32_t> &numerators, int32_t denominator)
    {
        QByteArray v;
        for (int32_t n : numerators) {
            Put32(v, static_cast<uint32_t>(n));
            Put32(v, static_cast<uint32_t>(denominator));
        }
        Add(tag, 10, static_cast<uint32_t>(numerators.size()), v);
    }
    // Replaces the value of a LONG entry (offsets known only after layout).
    void SetLong(uint16_t tag, uint32_t value)
    {
        // Type and count stay as they are, so the entry must have been added before as a single
        // LONG. Four bytes replace four bytes and Size does not change; a tag that is absent
        // changes nothing.
        for (SEntry &e : m_entries)
            if (e.tag == tag) {
                e.value.clear();
                Put32(e.value, value);
            }
    }

    int Size() const { return Serialise(0).size(); }

    // The directory as it lies at offset at of the file, tags sorted.
    QByteArray Serialise(uint32_t at) const
    {
        std::vector<SEntry> entries = m_entries;
        std::sort(entries.begin(), entries.end(), [](const SEntry &a, const SEntry &b) { return a.tag < b.tag; });
        QByteArray dir, data;
        // Values start behind the entry count, the 12-byte entries and the 4-byte link: with 3
        // entries at offset 8 this is 8 + 2 + 36 + 4 = 50.
        const uint32_t dataAt = at + 2 + 12 * static_cast<uint32_t>(entries.size()) + 4;
        Put16(dir, static_cast<uint16_t>(entries.size()));
        for (const SEntry &e : entries) {
            Put16(dir, e.tag);
            Put16(dir, e.type);
            Put32(dir, e.count);
            // A short value lies in the entry itself, first byte first and filled with zeros: one
            // SHORT 7 becomes 07 00 00 00.
            if (e.value.size() <= 4) {
                dir.append(e.value);
                dir.append(QByteArray(4 - e.value.size(), '\0'));
            } else {
                Put32(dir, dataAt + static_cast<uint32_t>(data.size()));
                data.append(e.value);
                // Keeps the next value on an even offset, as TIFF asks, provided the directory
                // itself starts on one.
                if (data.size() % 2)
                    data.append('\0');
            }
        }
        // A link of zero ends the chain of directories.
        Put32(dir, 0);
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
} // namespace TiffWriter
