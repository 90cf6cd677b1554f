/*
 * Small helpers for paths, C strings and text checks. The path functions treat a trailing
 * separator as optional, so callers can join folders and names without looking at it first. The C
 * string functions check their pointers with Require before use, and those that write into a
 * buffer leave it terminated. The UTF-8 check at the end decodes each sequence fully, because some
 * forbidden characters show only in the finished code point.
 */
#include "plugins/photoshop/common/Text.h"

#include "plugins/photoshop/common/Error.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cstdint>

namespace acutix::photoshop::_hlp {
bool HasSeparator(const std::string &strText)
{
    return !strText.empty() && strText.back() == kSeparator;
}

std::string AddSeparator(const std::string &strText)
{
    // An empty folder stays empty; with a separator added, a relative name joined to it would turn
    // into a path from the root.
    if (strText.empty() || HasSeparator(strText))
        return strText;
    return strText + kSeparator;
}

std::string RemoveSeparator(const std::string &strText)
{
    // Removes one separator only, so "a//" becomes "a/" and "/" becomes empty.
    return HasSeparator(strText) ? strText.substr(0, strText.size() - 1) : strText;
}

std::string CreatePath(const std::string &strFolder, const std::string &strName)
{
    return AddSeparator(strFolder) + strName;
}

bool CharIsLegal(char ch)
{
    static constexpr char kLegal[] = "aAbBcCdDeEfFgGhHiIjJkKlLmMnNoOpPqQrRsStTuUvVwWxXyYzZ0123456789+-()_";
    // strchr also finds the terminator of the list, so a zero byte has to be excluded by hand.
    return ch != '\0' && std::strchr(kLegal, ch) != nullptr;
}

std::string RemoveIllegalChars(const std::string &strText)
{
    std::string strResult = strText;
    // Works byte by byte, so a character of two UTF-8 bytes becomes two underscores; a dot is
    // replaced as well.
    for (char &ch : strResult) {
        if (!CharIsLegal(ch))
            ch = '_';
    }
    return strResult;
}

std::size_t StrGetLen(const char *pcText)
{
    Require(pcText != nullptr);
    return std::strlen(pcText);
}

bool StrCmp(const char *pcA, const char *pcB)
{
    Require(pcA != nullptr && pcB != nullptr);
    return std::strcmp(pcA, pcB) == 0;
}

std::optional<std::size_t> StrLChar(const char *pcText, char ch)
{
    Require(pcText != nullptr);
    const char *pcFound = std::strchr(pcText, ch);
    // Searching for the zero byte would succeed at the end of the text, but it is reported as not
    // found.
    if (pcFound == nullptr || ch == '\0')
        return std::nullopt;
    return static_cast<std::size_t>(pcFound - pcText);
}

void StrCopy(char *pcBuffer, std::size_t uSize, const char *pcText)
{
    Require(pcBuffer != nullptr && pcText != nullptr && uSize != 0);
    // One byte is kept for the terminator: a buffer of 4 takes "abc" from "abcdef".
    const std::size_t uCount = std::min(std::strlen(pcText), uSize - 1);
    std::memcpy(pcBuffer, pcText, uCount);
    pcBuffer[uCount] = '\0';
    pcBuffer[uSize - 1] = '\0';
}

bool StrPrintF(char *pcBuffer, std::size_t uSize, const char *pcFormat, ...)
{
    Require(pcBuffer != nullptr && pcFormat != nullptr && uSize != 0);
    va_list arguments;
    va_start(arguments, pcFormat);
    const int iLength = std::vsnprintf(pcBuffer, uSize, pcFormat, arguments);
    va_end(arguments);
    pcBuffer[uSize - 1] = '\0';
    // vsnprintf returns the length the whole text needs without its terminator, so a length equal
    // to the buffer size is already too long: "abcd" does not fit in 4 bytes.
    if (iLength < 0 || static_cast<std::size_t>(iLength) >= uSize) {
        pcBuffer[0] = '\0';
        return false;
    }
    return true;
}

bool CharIsWhiteSpace(char ch)
{
    return ch == ' ' || ch == '\t';
}
bool IsPlainText(const std::string &strText)
{
    std::size_t i = 0;
    while (i < strText.size()) {
        // Read as unsigned, since a plain char may be negative for bytes from 0x80 on.
        const auto uByte = static_cast<unsigned char>(strText[i]);
        if (uByte < 0x20 || uByte == 0x7F)
            return false;
        if (uByte < 0x80) {
            ++i;
            continue;
        }
        // The length of the sequence, its first byte's value bits, and the
        // smallest code point it may stand for (no overlong forms).
        std::size_t uLength = 0;
        std::uint32_t uCode = 0;
        std::uint32_t uSmallest = 0;
        if ((uByte & 0xE0) == 0xC0)
            uLength = 2, uCode = uByte & 0x1F, uSmallest = 0x80;
        else if ((uByte & 0xF0) == 0xE0)
            uLength = 3, uCode = uByte & 0x0F, uSmallest = 0x800;
        else if ((uByte & 0xF8) == 0xF0)
            uLength = 4, uCode = uByte & 0x07, uSmallest = 0x10000;
        else
            return false;
        // Tested before the following bytes are read, so a sequence cut off at the end of the text
        // is refused without reading past it.
        if (i + uLength > strText.size())
            return false;
        for (std::size_t k = 1; k < uLength; ++k) {
            const auto uNext = static_cast<unsigned char>(strText[i + k]);
            if ((uNext & 0xC0) != 0x80)
                return false;
            // Each following byte adds six bits: C3 A9 starts with 3 and gives 3 * 64 + 0x29 =
            // 0xE9.
            uCode = (uCode << 6) | (uNext & 0x3F);
        }
        // Refuses overlong forms (C0 80 decodes to 0, below 0x80), values beyond Unicode,
        // surrogates, and the control characters 0x80 to 0x9F.
        if (uCode < uSmallest || uCode > 0x10FFFF || (uCode >= 0xD800 && uCode <= 0xDFFF) ||
            (uCode >= 0x80 && uCode < 0xA0))
            return false;
        i += uLength;
    }
    return true;
}
} // namespace acutix::photoshop::_hlp
