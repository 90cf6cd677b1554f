#include "plugins/photoshop/common/Text.h"

#include "plugins/photoshop/common/Error.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace acutix::photoshop::_hlp
{
bool HasSeparator(const std::string& strText)
{
    return !strText.empty() && strText.back() == kSeparator;
}

std::string AddSeparator(const std::string& strText)
{
    if (strText.empty() || HasSeparator(strText))
        return strText;
    return strText + kSeparator;
}

std::string RemoveSeparator(const std::string& strText)
{
    return HasSeparator(strText) ? strText.substr(0, strText.size() - 1) : strText;
}

std::string CreatePath(const std::string& strFolder, const std::string& strName)
{
    return AddSeparator(strFolder) + strName;
}

bool CharIsLegal(char ch)
{
    static constexpr char kLegal[] = "aAbBcCdDeEfFgGhHiIjJkKlLmMnNoOpPqQrRsStTuUvVwWxXyYzZ0123456789+-()_";
    return ch != '\0' && std::strchr(kLegal, ch) != nullptr;
}

std::string RemoveIllegalChars(const std::string& strText)
{
    std::string strResult = strText;
    for (char& ch : strResult)
    {
        if (!CharIsLegal(ch))
            ch = '_';
    }
    return strResult;
}

std::size_t StrGetLen(const char* pcText)
{
    Require(pcText != nullptr);
    return std::strlen(pcText);
}

bool StrCmp(const char* pcA, const char* pcB)
{
    Require(pcA != nullptr && pcB != nullptr);
    return std::strcmp(pcA, pcB) == 0;
}

std::optional<std::size_t> StrLChar(const char* pcText, char ch)
{
    Require(pcText != nullptr);
    const char* pcFound = std::strchr(pcText, ch);
    if (pcFound == nullptr || ch == '\0')
        return std::nullopt;
    return static_cast<std::size_t>(pcFound - pcText);
}

void StrCopy(char* pcBuffer, std::size_t uSize, const char* pcText)
{
    Require(pcBuffer != nullptr && pcText != nullptr && uSize != 0);
    const std::size_t uCount = std::min(std::strlen(pcText), uSize - 1);
    std::memcpy(pcBuffer, pcText, uCount);
    pcBuffer[uCount] = '\0';
    pcBuffer[uSize - 1] = '\0';
}

bool StrPrintF(char* pcBuffer, std::size_t uSize, const char* pcFormat, ...)
{
    Require(pcBuffer != nullptr && pcFormat != nullptr && uSize != 0);
    va_list arguments;
    va_start(arguments, pcFormat);
    const int iLength = std::vsnprintf(pcBuffer, uSize, pcFormat, arguments);
    va_end(arguments);
    pcBuffer[uSize - 1] = '\0';
    if (iLength < 0 || static_cast<std::size_t>(iLength) >= uSize)
    {
        pcBuffer[0] = '\0';
        return false;
    }
    return true;
}

bool CharIsWhiteSpace(char ch)
{
    return ch == ' ' || ch == '\t';
}
} // namespace acutix::photoshop::_hlp
