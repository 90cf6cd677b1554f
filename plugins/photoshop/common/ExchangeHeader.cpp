/*
 * Writes and parses the text header of an exchange image through the file position of an already
 * open file. Writing passes numbers through the text overload and stops at the first error;
 * reading collects all four tokens before it parses the numbers. After a successful read the file
 * stands just behind the last separator, where the pixel loops go on.
 */
#include "plugins/photoshop/common/ExchangeHeader.h"

#include "plugins/photoshop/common/System.h"
#include "plugins/photoshop/common/Text.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace acutix::photoshop {
namespace {
// 30 characters, the line feed and the terminator take 32 bytes, so the longest accepted line
// fits.
constexpr std::size_t kLineBuffer = 33;
constexpr std::size_t kMaxLineText = 30;

// A decimal number at the token's start; false when there is none or it
// leaves the 32-bit range.
bool ParseNumber(const char *pcToken, std::int32_t &iValue, bool bWholeToken)
{
    // strtoll reports overflow through errno and does not reset it, so an old ERANGE would reject
    // a good number.
    errno = 0;
    char *pcEnd = nullptr;
    const long long llValue = std::strtoll(pcToken, &pcEnd, 10);
    if (pcEnd == pcToken || errno == ERANGE || llValue < INT32_MIN || llValue > INT32_MAX)
        return false;
    // "12x" is refused as a width or height, but taken as 12 where a prefix is enough.
    if (bWholeToken && *pcEnd != '\0')
        return false;
    iValue = static_cast<std::int32_t>(llValue);
    return true;
}
} // namespace

int16 WriteHeaderLine(int iFile, const char *pcText)
{
    char buffer[kLineBuffer] = {};
    if (_hlp::StrGetLen(pcText) > kMaxLineText || !_hlp::StrPrintF(buffer, sizeof buffer, "%s\n", pcText))
        return kResultParameterError;
    return _sys::WriteFile(iFile, buffer, static_cast<std::uint32_t>(std::strlen(buffer))) ? kResultOk
                                                                                           : kResultWriteError;
}

int16 WriteHeaderLine(int iFile, int iValue)
{
    char text[kLineBuffer] = {};
    if (!_hlp::StrPrintF(text, sizeof text, "%i", iValue))
        return kResultParameterError;
    return WriteHeaderLine(iFile, text);
}

int16 WriteImageHeader(int iFile, const SImageHeader &header)
{
    int16 result = WriteHeaderLine(iFile, header.magic.c_str());
    if (result == kResultOk)
        result = WriteHeaderLine(iFile, header.width);
    if (result == kResultOk)
        result = WriteHeaderLine(iFile, header.height);
    if (result == kResultOk)
        result = WriteHeaderLine(iFile, header.maxValue);
    return result;
}

int16 ReadHeaderToken(int iFile, char (&token)[33])
{
    std::memset(token, 0, sizeof token);
    // One byte at a time, so nothing behind the separator is consumed. A failed read counts as a
    // zero byte, which is no separator: at the end of the file the loop runs out and gives -50.
    for (std::size_t i = 0; i < sizeof token; ++i) {
        char ch = '\0';
        if (!_sys::ReadFile(iFile, &ch, 1))
            ch = '\0';
        if (ch == '\n' || ch == ' ') {
            token[std::min(i, sizeof token - 1)] = '\0';
            return kResultOk;
        }
        if (i < sizeof token - 1)
            token[i] = ch;
    }
    token[sizeof token - 1] = '\0';
    return kResultParameterError;
}

int16 ReadImageHeader(int iFile, SImageHeader &header)
{
    header = SImageHeader();
    char tokens[4][33];
    for (auto &token : tokens) {
        const int16 result = ReadHeaderToken(iFile, token);
        if (result != kResultOk)
            return result;
    }
    header.magic = tokens[0];
    if (!ParseNumber(tokens[1], header.width, true) || !ParseNumber(tokens[2], header.height, true) ||
        !ParseNumber(tokens[3], header.maxValue, false))
        return kResultReadError;
    header.width = std::max(header.width, 0);
    header.height = std::max(header.height, 0);
    return kResultOk;
}
} // namespace acutix::photoshop
