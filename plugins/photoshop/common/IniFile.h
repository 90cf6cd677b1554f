#pragma once
// The reader of the small INI file that tells the plug-ins where the program
// lies: at most 1,022 bytes and 16 entries; lines end in LF or CR LF; one
// pair of double quotes around a value is dropped, and "\\" and "\"" in a
// value read as a backslash and a quote (as the program's settings writer
// writes them). Names and values point
// into the reader's own buffer and live until the next load.

#include <cstdint>

namespace acutix::photoshop {
class CIniFile
{
public:
    static constexpr std::uint32_t kMaxEntries = 16;
    static constexpr std::uint32_t kBufferSize = 1024;

    CIniFile() { Clear(); }

    // True when the file was read and at least one entry found.
    bool Load(const char *pcPath);
    // The value of the key in the section (names compared with case), or the
    // default; EError when nothing is loaded.
    const char *GetValue(const char *pcSection, const char *pcKey, const char *pcDefault) const;
    void Clear();

    // Parses the text in the buffer (for Load and the tests); the count of
    // entries found.
    std::uint32_t Parse(const char *pcText, std::uint32_t uLength);

private:
    struct SIniEntry
    {
        std::int32_t type;  // 0 none, 1 section, 2 key and value
        std::int32_t name;  // offset in the buffer, -1 none
        std::int32_t value; // offset in the buffer, -1 none
    };

    std::int32_t Trim(std::int32_t iBegin, std::int32_t iEnd);

    std::uint32_t m_uSize = 0;
    std::uint32_t m_uEntries = 0;
    SIniEntry m_entries[kMaxEntries];
    char m_text[kBufferSize];
};
} // namespace acutix::photoshop
