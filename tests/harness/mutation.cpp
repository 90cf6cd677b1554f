#include "tests/harness/mutation.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

namespace harness
{
namespace
{
// Inputs may grow by insertions and duplications, but not without bound: a
// reader is to be tested, not the disk.
constexpr std::size_t kMaxInputSize = 4u << 20;

std::uint64_t Mix(std::uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// Values at which sizes, counts and offsets change meaning: zero, one,
// the sign bits, the largest values, sizes just past common limits.
constexpr std::array<std::uint8_t, 8> kBytes = {0x00, 0xFF, 0x7F, 0x80, 0x01, 0xFE, 0x40, 0x20};
constexpr std::array<std::uint16_t, 9> kWords = {0x0000, 0xFFFF, 0x7FFF, 0x8000, 0x0001,
                                                 0x00FF, 0x0100, 0x7FFE, 0x6590 /* 26000 */};
constexpr std::array<std::uint32_t, 12> kLongs = {0x00000000, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000,
                                                  0x00000001, 0x0000FFFF, 0x00010000, 0x40000000,
                                                  0xFFFFFFFE, 0x00006590, 0x7FFFFFFE, 0x00100000};

// A position, half of the time in the first 256 bytes where the headers are.
std::size_t Position(const Bytes &bytes, CRandom &random)
{
    if (bytes.empty())
        return 0;
    if (random.OneIn(2))
        return static_cast<std::size_t>(random.Below(std::min<std::size_t>(bytes.size(), 256)));
    return static_cast<std::size_t>(random.Below(bytes.size()));
}

void PutNumber(Bytes &bytes, std::size_t at, std::uint64_t value, int size, bool bigEndian)
{
    for (int i = 0; i < size && at + static_cast<std::size_t>(i) < bytes.size(); ++i) {
        const int shift = 8 * (bigEndian ? size - 1 - i : i);
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> shift);
    }
}

std::uint64_t GetNumber(const Bytes &bytes, std::size_t at, int size, bool bigEndian)
{
    std::uint64_t value = 0;
    for (int i = 0; i < size && at + static_cast<std::size_t>(i) < bytes.size(); ++i) {
        const int shift = 8 * (bigEndian ? size - 1 - i : i);
        value |= static_cast<std::uint64_t>(bytes[at + static_cast<std::size_t>(i)]) << shift;
    }
    return value;
}

// A field that holds one of the seeds' sides: where it is, its width in
// bytes and its byte order.
struct SSizeField
{
    std::size_t at;
    int size;
    bool bigEndian;
};

bool IsSeedSide(std::uint64_t value)
{
    return std::any_of(std::begin(kSeedSides), std::end(kSeedSides),
                       [value](std::uint32_t side) { return value == side || value + 1 == side; });
}

std::vector<SSizeField> SizeFields(const Bytes &bytes)
{
    // Headers lie at the start; the first 64 KB hold every header of the
    // seeds (a TIFF's directory follows its small picture).
    const std::size_t end = std::min<std::size_t>(bytes.size(), 64u << 10);
    std::vector<SSizeField> fields;
    for (std::size_t at = 0; at + 2 <= end; ++at) {
        for (int size : {2, 4}) {
            if (at + static_cast<std::size_t>(size) > end)
                continue;
            for (bool bigEndian : {false, true}) {
                if (IsSeedSide(GetNumber(bytes, at, size, bigEndian)))
                    fields.push_back({at, size, bigEndian});
            }
        }
    }
    return fields;
}

// Sets one or two size fields to a large or odd value: the picture then
// claims a size its bytes do not hold.
void MutateSizeFields(Bytes &bytes, CRandom &random)
{
    const std::vector<SSizeField> fields = SizeFields(bytes);
    if (fields.empty())
        return;
    static constexpr std::uint32_t kSides[] = {0, 1, 26000, 30000, 0x7FFF, 0x8000, 0xFFFF, 65500, 0x10000,
                                               0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 100000, 1000000};
    const std::uint64_t count = 1 + random.Below(2);
    for (std::uint64_t i = 0; i < count; ++i) {
        const SSizeField &field = fields[random.Below(fields.size())];
        PutNumber(bytes, field.at, kSides[random.Below(std::size(kSides))], field.size, field.bigEndian);
    }
}

// The length of a chunk from at: 1 to 512 bytes, within the input.
std::size_t ChunkLength(const Bytes &bytes, std::size_t at, CRandom &random)
{
    return 1 + static_cast<std::size_t>(random.Below(std::min<std::size_t>(bytes.size() - at, 512)));
}

void MutateBytesOnce(Bytes &bytes, CRandom &random)
{
    if (bytes.empty()) {
        bytes.push_back(static_cast<std::uint8_t>(random.Next()));
        return;
    }
    const std::size_t at = Position(bytes, random);
    const bool bigEndian = random.OneIn(2);
    switch (random.Below(11)) {
    case 10:
        MutateSizeFields(bytes, random);
        break;
    case 0:
        bytes[at] ^= static_cast<std::uint8_t>(1u << random.Below(8));
        break;
    case 1:
        bytes[at] = kBytes[random.Below(kBytes.size())];
        break;
    case 2:
        PutNumber(bytes, at, kWords[random.Below(kWords.size())], 2, bigEndian);
        break;
    case 3:
        PutNumber(bytes, at, kLongs[random.Below(kLongs.size())], 4, bigEndian);
        break;
    case 4: {
        // A size or count a little off: the classic off-by-one of a reader.
        const int size = random.OneIn(2) ? 2 : 4;
        const std::int64_t delta = static_cast<std::int64_t>(random.Below(33)) - 16;
        PutNumber(bytes, at, GetNumber(bytes, at, size, bigEndian) + static_cast<std::uint64_t>(delta), size,
                  bigEndian);
        break;
    }
    case 5:
        bytes[at] = static_cast<std::uint8_t>(random.Next());
        break;
    case 6:
        // Cut short, as an interrupted download or copy leaves a file.
        if (random.OneIn(3))
            bytes.resize(at);
        else
            bytes[at] = static_cast<std::uint8_t>(bytes[at] + 1);
        break;
    case 7: {
        // A chunk repeated: segments, chunks or directories twice.
        const std::size_t length = ChunkLength(bytes, at, random);
        if (bytes.size() + length > kMaxInputSize)
            break;
        const Bytes chunk(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                          bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
        const std::size_t to = static_cast<std::size_t>(random.Below(bytes.size() + 1));
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(to), chunk.begin(), chunk.end());
        break;
    }
    case 8: {
        // A chunk missing.
        const std::size_t length = ChunkLength(bytes, at, random);
        bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
        break;
    }
    default: {
        // A few random bytes inserted.
        const std::size_t length = 1 + static_cast<std::size_t>(random.Below(8));
        for (std::size_t i = 0; i < length && bytes.size() < kMaxInputSize; ++i)
            bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(random.Next()));
        break;
    }
    }
}

// --- structure-aware damage ------------------------------------------------------
// Damage that a format's own checks would otherwise catch first, so that it
// reaches what lies behind them.

std::uint32_t Crc32(const std::uint8_t *data, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

bool IsPng(const Bytes &bytes)
{
    static const std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return bytes.size() >= 8 && std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin());
}

// Every chunk's CRC set to what its bytes give: the damage then reaches the
// decoder instead of ending at libpng's CRC check.
void FixPngCrcs(Bytes &bytes)
{
    std::size_t pos = 8;
    while (pos + 12 <= bytes.size()) {
        const std::uint64_t length = GetNumber(bytes, pos, 4, true);
        if (length > bytes.size() - pos - 12)
            return;
        const std::size_t end = pos + 8 + static_cast<std::size_t>(length);
        PutNumber(bytes, end, Crc32(bytes.data() + pos + 4, static_cast<std::size_t>(length) + 4), 4, true);
        pos = end + 4;
    }
}

// The first frame header of a JPEG: its marker made another frame kind
// (arithmetic, lossless, hierarchical), or its sides or component count
// set to odd values.
bool MutateJpegFrame(Bytes &bytes, CRandom &random)
{
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return false;
    for (std::size_t i = 2; i + 9 < bytes.size(); ++i) {
        if (bytes[i] != 0xFF || bytes[i + 1] < 0xC0 || bytes[i + 1] > 0xCF || bytes[i + 1] == 0xC4 ||
            bytes[i + 1] == 0xC8 || bytes[i + 1] == 0xCC)
            continue;
        switch (random.Below(4)) {
        case 0:
            bytes[i + 1] = static_cast<std::uint8_t>(0xC0 + random.Below(16));
            break;
        case 1:
            PutNumber(bytes, i + 5, kWords[random.Below(kWords.size())], 2, true);
            break;
        case 2:
            PutNumber(bytes, i + 7, kWords[random.Below(kWords.size())], 2, true);
            break;
        default:
            bytes[i + 9] = kBytes[random.Below(kBytes.size())];
            break;
        }
        return true;
    }
    return false;
}

// One entry of a TIFF's directories (the first directory and those it
// links to, also the EXIF and GPS directories of a JPEG's APP1 segment once
// found at its offset): its tag, field type, count or value/offset set to a
// value that directory readers get wrong (a count past the file, a type
// that does not exist, an offset into the header or past the end, a tag
// repeated or out of order).
bool MutateTiffEntry(Bytes &bytes, CRandom &random)
{
    std::size_t base = 0;
    if (bytes.size() >= 4 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
        // A JPEG's EXIF block: "Exif\0\0" and a TIFF header inside APP1.
        static const std::uint8_t kExif[] = {'E', 'x', 'i', 'f', 0, 0};
        const auto at = std::search(bytes.begin(), bytes.end(), std::begin(kExif), std::end(kExif));
        if (at == bytes.end())
            return false;
        base = static_cast<std::size_t>(at - bytes.begin()) + sizeof kExif;
    }
    if (base + 8 > bytes.size())
        return false;
    bool bigEndian = false;
    if (bytes[base] == 'M' && bytes[base + 1] == 'M')
        bigEndian = true;
    else if (!(bytes[base] == 'I' && bytes[base + 1] == 'I'))
        return false;
    // Every directory's entries, following the chain (at most 16 steps, so
    // a loop in a seed cannot hold the mutator).
    std::vector<std::size_t> entries;
    std::uint64_t next = GetNumber(bytes, base + 4, 4, bigEndian);
    for (int step = 0; step < 16 && next >= 8 && base + next + 2 <= bytes.size(); ++step) {
        const std::size_t dir = base + static_cast<std::size_t>(next);
        const std::uint64_t count = GetNumber(bytes, dir, 2, bigEndian);
        if (dir + 2 + count * 12 + 4 > bytes.size())
            break;
        for (std::uint64_t i = 0; i < count; ++i)
            entries.push_back(dir + 2 + static_cast<std::size_t>(i) * 12);
        next = GetNumber(bytes, dir + 2 + static_cast<std::size_t>(count) * 12, 4, bigEndian);
    }
    if (entries.empty())
        return false;
    const std::size_t entry = entries[random.Below(entries.size())];
    static constexpr std::uint32_t kCounts[] = {0, 1, 2, 3, 4, 0x3FFFFFFF, 0x7FFFFFFF, 0xFFFFFFFF, 0x10000, 1u << 24};
    switch (random.Below(5)) {
    case 0: // a field type of 0, past the last one (13), or another real one
        PutNumber(bytes, entry + 2, random.OneIn(2) ? random.Below(20) : kWords[random.Below(kWords.size())], 2,
                  bigEndian);
        break;
    case 1:
        PutNumber(bytes, entry + 4, kCounts[random.Below(std::size(kCounts))], 4, bigEndian);
        break;
    case 2: { // the value or offset: into the header, at the end, past it
        const std::uint64_t size = bytes.size() - base;
        const std::uint64_t offsets[] = {0, 4, 8, size - 1, size, size + 1, 0xFFFFFFF0u, kLongs[random.Below(kLongs.size())]};
        PutNumber(bytes, entry + 8, offsets[random.Below(std::size(offsets))], 4, bigEndian);
        break;
    }
    case 3: { // another entry's tag: repeated, and the order broken
        const std::size_t other = entries[random.Below(entries.size())];
        PutNumber(bytes, entry, GetNumber(bytes, other, 2, bigEndian), 2, bigEndian);
        break;
    }
    default: // the directory's link to the next one: to itself, to the header
        PutNumber(bytes, entries.back() + 12, random.OneIn(2) ? (entries.front() - 2 - base) : 8, 4, bigEndian);
        break;
    }
    return true;
}

// --- text ---------------------------------------------------------------------

using Lines = std::vector<std::string>;

Lines SplitLines(const Bytes &bytes)
{
    Lines lines;
    std::string line;
    for (std::uint8_t b : bytes) {
        line.push_back(static_cast<char>(b));
        if (b == '\n') {
            lines.push_back(std::move(line));
            line.clear();
        }
    }
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

Bytes JoinLines(const Lines &lines)
{
    Bytes bytes;
    for (const std::string &line : lines)
        bytes.insert(bytes.end(), line.begin(), line.end());
    return bytes;
}

// The line without its end ("\n" or "\r\n") and the end.
std::pair<std::string, std::string> SplitEnd(const std::string &line)
{
    std::size_t end = line.size();
    while (end > 0 && (line[end - 1] == '\n' || line[end - 1] == '\r'))
        --end;
    return {line.substr(0, end), line.substr(end)};
}

// QDataStream's coding of a list holding one list holding ... : every level
// is a variant of type 9 (list) with one element. QSettings decodes it
// recursively, one stack frame chain per level.
std::string NestedVariant(int depth)
{
    static const char level[8] = {0, 0, 0, 9, 0, 0, 0, 1};
    std::string text = "@Variant(";
    for (int i = 0; i < depth; ++i)
        text.append(level, sizeof level);
    text.append("\0\0\0\2\0\0\0\1)", 9);
    return text;
}

std::string InterestingValue(CRandom &random, const std::vector<std::string> &extra)
{
    static const char *const kValues[] = {
        "", "0", "-1", "1", "2", "255", "65535", "65536", "26000", "2147483647", "2147483648", "-2147483648",
        "4294967295", "4294967296", "9223372036854775807", "-9223372036854775808", "99999999999999999999999",
        "1e308", "-1e308", "1e-45", "3.4028235e38", "nan", "NaN", "-nan", "inf", "-inf", "0x7fffffff", "1e",
        "true", "false", "0.5", "-0.5", "1.0000001", "@ByteArray(\\0\\0\\0\\x1)", "@Rect(0 0 -1 -1)",
        "@Size(2147483647 2147483647)", "@Point(1 2)", "@DateTime(\\0\\0\\0\\x10\\0)", "@@x", "@", "@Variant(",
        "@Variant()", "\"quoted, with a comma\"", "\"unterminated", "a,b,c", ",", ",,,", "\\", "\\\\", "\\x",
        "\\x41\\x42", "\\u00e4", "\\0", ";comment", "#comment", "=", "==", "[", "]", "[General]", "%U", "%",
        "/", "//", "/tmp", "/dev/zero", "/dev/null", "/proc/self/mem", "../../../../etc/passwd", "..", ".",
        "C:\\Windows\\x.tif", "\xC3\xA4\xC3\xB6\xC3\xBC", "\xFF\xFE", "\t", " ", "<b>bold</b>",
        "<img src=x>", "&amp;", "&lt;", "&#0;", "&#x10FFFF;", "&undefined;", "<![CDATA[x]]>", "]]>", "<", ">",
    };
    constexpr std::uint64_t kCount = sizeof kValues / sizeof kValues[0];
    const std::uint64_t pick = random.Below(kCount + 6 + extra.size());
    if (pick < kCount)
        return kValues[pick];
    switch (pick - kCount) {
    case 0:
        return std::string(static_cast<std::size_t>(1 + random.Below(70000)), 'A');
    case 1:
        return NestedVariant(1 + static_cast<int>(random.Below(64)));
    case 2:
        return NestedVariant(20000 + static_cast<int>(random.Below(40000)));
    case 3:
        return std::to_string(static_cast<std::int64_t>(random.Next()));
    case 4: {
        std::string text = std::to_string(random.Below(100000));
        text += '.';
        text += std::to_string(random.Below(1000000));
        return text;
    }
    case 5: {
        std::string text;
        for (std::uint64_t i = 0, n = 1 + random.Below(16); i < n; ++i)
            text.push_back(static_cast<char>(random.Next()));
        return text;
    }
    default:
        return extra[pick - kCount - 6];
    }
}

std::string InterestingKey(CRandom &random, const Lines &lines)
{
    static const char *const kKeys[] = {
        "", "a/b", "a\\b", "/", "//", "%U", "%25", "%2F", "Size", "Width", "Height", "Kernel", "VersionMajor",
        "eType", "pfValues\\size", "pfValues\\1\\uiValue", "pfValues\\999999\\uiValue", "pfValues\\-1\\uiValue",
        "General/x", "\xC3\xA4", "[x]", "=", ";",
    };
    constexpr std::uint64_t kCount = sizeof kKeys / sizeof kKeys[0];
    const std::uint64_t pick = random.Below(kCount + 1);
    if (pick < kCount || lines.empty())
        return kKeys[pick % kCount];
    // The key of another line: a key twice in one group.
    const std::string other = SplitEnd(lines[random.Below(lines.size())]).first;
    return other.substr(0, other.find('='));
}

// The part of a line that holds its value: after the first "=" of an INI
// line, between the first ">" and the following "<" of an XML line.
std::pair<std::size_t, std::size_t> ValueSpan(const std::string &text, EMutation kind)
{
    if (kind == EMutation::eXml) {
        const std::size_t open = text.find('>');
        if (open == std::string::npos)
            return {text.size(), text.size()};
        const std::size_t close = text.find('<', open + 1);
        return {open + 1, close == std::string::npos ? text.size() : close};
    }
    const std::size_t equals = text.find('=');
    return equals == std::string::npos ? std::make_pair(text.size(), text.size())
                                       : std::make_pair(equals + 1, text.size());
}

std::string InterestingXml(CRandom &random)
{
    switch (random.Below(8)) {
    case 0: {
        // Entities that expand to ever more text.
        std::string text = "<!DOCTYPE General [<!ENTITY a \"aaaaaaaaaaaaaaaa\">";
        const char *names[] = {"a", "b", "c", "d", "e", "f", "g"};
        for (int i = 1; i < 7; ++i) {
            text += std::string("<!ENTITY ") + names[i] + " \"";
            for (int k = 0; k < 16; ++k)
                text += std::string("&") + names[i - 1] + ";";
            text += "\">";
        }
        return text + "]>";
    }
    case 1:
        return "&g;";
    case 2: {
        std::string text;
        for (std::uint64_t i = 0, n = 1 + random.Below(20000); i < n; ++i)
            text += "<a>";
        return text;
    }
    case 3:
        return "<ImageCount>" + std::to_string(random.Below(12000)) + "</ImageCount>";
    case 4: {
        char name[32];
        std::snprintf(name, sizeof name, "Image%04u", static_cast<unsigned>(random.Below(10000)));
        return std::string("<") + name + ">x.ppm</" + name + ">";
    }
    case 5:
        return "<ImportPath>/tmp</ImportPath>";
    case 6:
        return "<ExportPath>/</ExportPath>";
    default:
        return "<?xml version=\"1.0\" encoding=\"UTF-16\"?>";
    }
}

void MutateLinesOnce(Lines &lines, EMutation kind, CRandom &random, const std::vector<std::string> &extra)
{
    if (lines.empty()) {
        lines.push_back(InterestingValue(random, extra) + "\n");
        return;
    }
    const std::size_t at = static_cast<std::size_t>(random.Below(lines.size()));
    switch (random.Below(kind == EMutation::eXml ? 9 : 8)) {
    case 0:
    case 1:
    case 2: {
        // A value replaced: the most common damage an editor or a forger makes.
        auto [text, end] = SplitEnd(lines[at]);
        const auto [from, to] = ValueSpan(text, kind);
        text.replace(from, to - from, InterestingValue(random, extra));
        lines[at] = text + end;
        break;
    }
    case 3: {
        auto [text, end] = SplitEnd(lines[at]);
        if (kind == EMutation::eXml) {
            // Cut inside an element or its text.
            text.resize(static_cast<std::size_t>(random.Below(text.size() + 1)));
            lines[at] = text + end;
            lines.resize(at + 1);
        } else {
            const std::size_t equals = text.find('=');
            text.replace(0, equals == std::string::npos ? 0 : equals, InterestingKey(random, lines));
            lines[at] = text + end;
        }
        break;
    }
    case 4:
        // A line twice (a key or element twice), here or elsewhere.
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(random.Below(lines.size() + 1)), lines[at]);
        break;
    case 5:
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
        break;
    case 6:
        std::swap(lines[at], lines[static_cast<std::size_t>(random.Below(lines.size()))]);
        break;
    case 7: {
        // A new line: a section header, a stray text, a key from elsewhere.
        std::string line;
        switch (random.Below(5)) {
        case 0:
            line = "[" + InterestingKey(random, lines) + "]";
            break;
        case 4: {
            // A long section header over many keys: each key is held with
            // the section's name in front.
            line = "[" + std::string(static_cast<std::size_t>(1000 + random.Below(64000)), 's') + "]";
            const std::size_t keys = static_cast<std::size_t>(random.Below(4000));
            for (std::size_t k = 0; k < keys; ++k)
                line += "\nk" + std::to_string(k) + "=1";
            break;
        }
        case 1:
            line = "[" + InterestingKey(random, lines);
            break;
        case 2:
            line = InterestingValue(random, extra);
            break;
        default:
            line = InterestingKey(random, lines) + "=" + InterestingValue(random, extra);
            break;
        }
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), line + "\n");
        break;
    }
    default:
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), InterestingXml(random) + "\r\n");
        break;
    }
}
} // namespace

std::uint64_t CRandom::Next()
{
    m_state += 0x9e3779b97f4a7c15ull;
    return Mix(m_state);
}

std::uint64_t CRandom::Below(std::uint64_t bound)
{
    return bound == 0 ? 0 : Next() % bound;
}

CRandom IterationRandom(std::uint64_t runSeed, std::uint64_t iteration)
{
    return CRandom(Mix(runSeed * 0x9e3779b97f4a7c15ull + Mix(iteration + 1)));
}

// The directories of a TIFF-based RAW file: the main chain and every
// directory a SubIFDs or EXIF entry links to (at most 32, so that a loop in
// an input cannot hold the mutator). Each directory as the offset of its
// entry count.
std::vector<std::size_t> RawDirectories(const Bytes &bytes, bool bigEndian)
{
    constexpr std::uint64_t kSubIfds = 330, kExif = 34665;
    std::vector<std::size_t> found;
    std::vector<std::uint64_t> pending{GetNumber(bytes, 4, 4, bigEndian)};
    while (!pending.empty() && found.size() < 32) {
        const std::uint64_t at = pending.back();
        pending.pop_back();
        if (at < 8 || at + 2 > bytes.size() || std::find(found.begin(), found.end(), at) != found.end())
            continue;
        const std::uint64_t count = GetNumber(bytes, at, 2, bigEndian);
        if (count == 0 || at + 2 + count * 12 + 4 > bytes.size())
            continue;
        found.push_back(static_cast<std::size_t>(at));
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::size_t entry = static_cast<std::size_t>(at + 2 + i * 12);
            const std::uint64_t tag = GetNumber(bytes, entry, 2, bigEndian);
            const std::uint64_t values = GetNumber(bytes, entry + 4, 4, bigEndian);
            if (tag != kSubIfds && tag != kExif)
                continue;
            if (values == 1)
                pending.push_back(GetNumber(bytes, entry + 8, 4, bigEndian));
            else
                for (std::uint64_t v = 0, from = GetNumber(bytes, entry + 8, 4, bigEndian); v < values && v < 8; ++v)
                    if (from + v * 4 + 4 <= bytes.size())
                        pending.push_back(GetNumber(bytes, static_cast<std::size_t>(from + v * 4), 4, bigEndian));
        }
        pending.push_back(GetNumber(bytes, static_cast<std::size_t>(at + 2 + count * 12), 4, bigEndian));
    }
    return found;
}

// Sets the first value of a SHORT or LONG entry where it lies (in the entry
// or at its offset).
void PutEntryValue(Bytes &bytes, std::size_t entry, std::uint64_t value, bool bigEndian)
{
    const std::uint64_t type = GetNumber(bytes, entry + 2, 2, bigEndian);
    const std::uint64_t count = GetNumber(bytes, entry + 4, 4, bigEndian);
    const int size = type == 3 ? 2 : 4;
    std::size_t at = entry + 8;
    if (count * static_cast<std::uint64_t>(size) > 4) {
        const std::uint64_t offset = GetNumber(bytes, entry + 8, 4, bigEndian);
        if (offset + static_cast<std::uint64_t>(size) > bytes.size())
            return;
        at = static_cast<std::size_t>(offset);
    }
    PutNumber(bytes, at, value, size, bigEndian);
}

bool MutateRawDirectories(Bytes &bytes, CRandom &random)
{
    if (bytes.size() < 16)
        return false;
    const bool bigEndian = bytes[0] == 'M';
    if (!bigEndian && bytes[0] != 'I')
        return false;
    const std::vector<std::size_t> directories = RawDirectories(bytes, bigEndian);
    if (directories.empty())
        return false;
    // The entries of one kind across all directories.
    auto entriesOf = [&](std::initializer_list<std::uint64_t> tags) {
        std::vector<std::size_t> entries;
        for (const std::size_t at : directories)
            for (std::uint64_t i = 0, count = GetNumber(bytes, at, 2, bigEndian); i < count; ++i) {
                const std::size_t entry = at + 2 + static_cast<std::size_t>(i) * 12;
                if (std::find(tags.begin(), tags.end(), GetNumber(bytes, entry, 2, bigEndian)) != tags.end())
                    entries.push_back(entry);
            }
        return entries;
    };
    static constexpr std::uint32_t kCompressions[] = {0,     1,     2,     5,     6,     7,     8,     99,
                                                      32767, 32769, 32770, 32773, 34713, 34892, 52546, 65000,
                                                      65535, 262,   99999};
    static constexpr std::uint32_t kPhotometrics[] = {0, 1, 2, 3, 4, 5, 6, 8, 9, 32803, 34892, 51177, 65535};
    static constexpr std::uint32_t kSizes[] = {0, 1, 2, 3, 4, 7, 8, 12, 16, 31, 33, 64, 65535, 65536, 0x7FFFFFFF,
                                               0xFFFFFFFF};
    std::vector<std::size_t> entries;
    std::uint64_t value = 0;
    const std::uint64_t size = bytes.size();
    switch (random.Below(6)) {
    case 0:
        entries = entriesOf({259});
        value = kCompressions[random.Below(std::size(kCompressions))];
        break;
    case 1:
        entries = entriesOf({262});
        value = kPhotometrics[random.Below(std::size(kPhotometrics))];
        break;
    case 2: // the picture's sides, depth, samples and strip height
        entries = entriesOf({256, 257, 258, 277, 278, 322, 323});
        value = kSizes[random.Below(std::size(kSizes))];
        break;
    case 3: { // where the pixels lie and how many bytes they take
        entries = entriesOf({273, 279, 324, 325, 513, 514});
        const std::uint64_t offsets[] = {0, 4, 8, size / 2, size - 1, size, size + 1, 0xFFFFFFF0u, 0xFFFFFFFF};
        value = offsets[random.Below(std::size(offsets))];
        break;
    }
    case 4: { // a sub-directory link: to itself, to another directory, into the header, past the end
        entries = entriesOf({330, 34665});
        const std::uint64_t links[] = {0, 2, 8, directories[random.Below(directories.size())], size - 2, size,
                                       0xFFFFFFFF};
        value = links[random.Below(std::size(links))];
        break;
    }
    default: // preview and sensor traded: the reduced-picture mark
        entries = entriesOf({254});
        value = random.Below(4);
        break;
    }
    if (entries.empty())
        return false;
    PutEntryValue(bytes, entries[random.Below(entries.size())], value, bigEndian);
    return true;
}

void Mutate(Bytes &bytes, EMutation kind, CRandom &random, const std::vector<std::string> &extraValues)
{
    // Mostly one or two changes, now and then many: a single change finds
    // the checks a reader lacks, many find what lies behind its first check.
    const std::uint64_t count = random.OneIn(4) ? 1 + random.Below(16) : 1 + random.Below(3);
    if (kind == EMutation::eRawDirectories) {
        if (random.OneIn(16))
            return;
        std::uint64_t changed = 0;
        for (std::uint64_t i = 0, n = random.OneIn(4) ? 2 + random.Below(4) : 1; i < n; ++i)
            changed += MutateRawDirectories(bytes, random) ? 1 : 0;
        if (changed == 0 || random.OneIn(8))
            MutateBytesOnce(bytes, random);
        return;
    }
    if (kind == EMutation::eBinary) {
        const bool structured = random.OneIn(4);
        const bool done = structured && (random.OneIn(2) ? MutateJpegFrame(bytes, random) : MutateTiffEntry(bytes, random));
        if (!done)
            for (std::uint64_t i = 0; i < count; ++i)
                MutateBytesOnce(bytes, random);
        // Most damaged PNGs keep their CRCs right, as a forger's would.
        if (IsPng(bytes) && !random.OneIn(4))
            FixPngCrcs(bytes);
        if (bytes.size() > kMaxInputSize)
            bytes.resize(kMaxInputSize);
        return;
    }
    Lines lines = SplitLines(bytes);
    for (std::uint64_t i = 0; i < count; ++i)
        MutateLinesOnce(lines, kind, random, extraValues);
    bytes = JoinLines(lines);
    // Now and then damage below the lines too: bytes that no editor writes.
    if (random.OneIn(8)) {
        for (std::uint64_t i = 0, n = 1 + random.Below(3); i < n; ++i)
            MutateBytesOnce(bytes, random);
    }
    if (bytes.size() > kMaxInputSize)
        bytes.resize(kMaxInputSize);
}
} // namespace harness
