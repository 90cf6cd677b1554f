/*
 * Reads INI text into a fixed buffer and a fixed table whose entries hold offsets into that
 * buffer. Loading reads the file into a local buffer and hands it to the parser, which copies it,
 * cuts it into strings in place by writing zero bytes, and notes where names and values begin. A
 * lookup then walks the table in file order, and it needs a load or parse that found at least one
 * entry.
 */
#include "plugins/photoshop/common/IniFile.h"

#include "plugins/photoshop/common/Error.h"
#include "plugins/photoshop/common/System.h"
#include "plugins/photoshop/common/Text.h"

#include <cstring>

namespace acutix::photoshop {
void CIniFile::Clear()
{
    m_uSize = 0;
    m_uEntries = 0;
    for (SIniEntry &entry : m_entries)
        entry = {0, -1, -1};
    std::memset(m_text, 0, sizeof m_text);
}

bool CIniFile::Load(const char *pcPath)
{
    Require(pcPath != nullptr);
    Clear();
    int iFile = -1;
    if (!_sys::OpenFile(iFile, pcPath, false, false))
        return false;
    const std::uint64_t uLength = _sys::GetFileLength(iFile);
    char buffer[kBufferSize];
    // The length is tested first because ReadFile refuses a count of 0 and the buffer has to hold
    // the whole file; a file of 1,023 bytes is turned down unread.
    const bool bRead = uLength >= 1 && uLength <= kBufferSize - 2 &&
                       _sys::ReadFile(iFile, buffer, static_cast<std::uint32_t>(uLength));
    _sys::CloseFile(iFile);
    return bRead && Parse(buffer, static_cast<std::uint32_t>(uLength)) > 0;
}

// Overwrites the blanks at both ends with zero bytes and returns only the new start, since those
// zeros already mark where the string stops. A range of blanks alone gives iEnd, which the parser
// has made an empty string.
std::int32_t CIniFile::Trim(std::int32_t iBegin, std::int32_t iEnd)
{
    while (iBegin < iEnd && _hlp::CharIsWhiteSpace(m_text[iBegin]))
        m_text[iBegin++] = '\0';
    while (iEnd > iBegin && _hlp::CharIsWhiteSpace(m_text[iEnd - 1]))
        m_text[--iEnd] = '\0';
    return iBegin;
}

std::uint32_t CIniFile::Parse(const char *pcText, std::uint32_t uLength)
{
    Require(pcText != nullptr && uLength <= kBufferSize - 2);
    Clear();
    // Clear has zeroed the buffer and the text leaves at least two bytes of it free, so the string
    // functions below always meet a terminator.
    std::memcpy(m_text, pcText, uLength);
    m_uSize = uLength;
    std::int32_t iPos = 0;
    const auto iSize = static_cast<std::int32_t>(uLength);
    while (m_uEntries < kMaxEntries && iPos < iSize) {
        // The line ends at its LF (a CR before it goes too); a last line
        // without a line end is not taken.
        const void *pFeed = std::memchr(m_text + iPos, '\n', static_cast<std::size_t>(iSize - iPos));
        if (pFeed == nullptr)
            break;
        std::int32_t iEnd = static_cast<std::int32_t>(static_cast<const char *>(pFeed) - m_text);
        const std::int32_t iNext = iEnd + 1;
        m_text[iEnd] = '\0';
        if (iEnd > iPos && m_text[iEnd - 1] == '\r')
            m_text[--iEnd] = '\0';

        char *pcLine = m_text + iPos;
        char *pcOpen = std::strchr(pcLine, '[');
        char *pcClose = std::strchr(pcLine, ']');
        SIniEntry entry{0, -1, -1};
        if (pcOpen != nullptr && pcClose != nullptr) {
            *pcOpen = ' ';
            *pcClose = ' ';
            // The brackets are blanks by now, so Trim takes them off as well: "[General]" at
            // offset 0 gives the name "General" at offset 1.
            entry = {1, Trim(iPos, iEnd), -1};
        } else if (char *pcEqual = std::strchr(pcLine, '=')) {
            const auto iEqual = static_cast<std::int32_t>(pcEqual - m_text);
            *pcEqual = '\0';
            const std::int32_t iName = Trim(iPos, iEqual);
            std::int32_t iValue = Trim(iEqual + 1, iEnd);
            // One pair of double quotes around the value is dropped.
            const auto iValueLength = static_cast<std::int32_t>(std::strlen(m_text + iValue));
            // The outer quotes go before the escapes are read, so an unquoted value written as
            // \"a\" keeps its quotes: it begins with a backslash here.
            if (iValueLength >= 2 && m_text[iValue] == '"' && m_text[iValue + iValueLength - 1] == '"') {
                m_text[iValue + iValueLength - 1] = '\0';
                ++iValue;
            }
            // The program's settings writer writes a backslash and a double
            // quote as "\\" and "\"": read back as the characters.
            char *pcWrite = m_text + iValue;
            // Works in place, because the write position never gets ahead of the read position.
            for (const char *pcRead = pcWrite; *pcRead != '\0'; ++pcRead) {
                if (pcRead[0] == '\\' && (pcRead[1] == '\\' || pcRead[1] == '"'))
                    ++pcRead;
                *pcWrite++ = *pcRead;
            }
            *pcWrite = '\0';
            entry = {2, iName, iValue};
        }
        if (entry.type != 0)
            m_entries[m_uEntries++] = entry;
        iPos = iNext;
    }
    return m_uEntries;
}

const char *CIniFile::GetValue(const char *pcSection, const char *pcKey, const char *pcDefault) const
{
    Require(pcSection != nullptr && pcKey != nullptr && m_uSize != 0 && m_uEntries != 0);
    bool bSection = false;
    for (std::uint32_t i = 0; i < m_uEntries; ++i) {
        const char *pcName = m_text + m_entries[i].name;
        if (!bSection) {
            bSection = _hlp::StrCmp(pcName, pcSection);
            continue;
        }
        if (_hlp::StrCmp(pcName, pcKey))
            return m_entries[i].value >= 0 ? m_text + m_entries[i].value : nullptr;
    }
    return pcDefault;
}
} // namespace acutix::photoshop
