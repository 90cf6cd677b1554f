#include "plugins/photoshop/filter/XmlFileWriter.h"

#include "plugins/photoshop/common/Error.h"
#include "plugins/photoshop/common/System.h"
#include "plugins/photoshop/common/Text.h"

namespace acutix::photoshop
{
namespace
{
constexpr const char* kLineEnd = "\r\n";
} // namespace

CXmlFileWriter::~CXmlFileWriter()
{
    Close();
}

bool CXmlFileWriter::Open(const std::string& strPath)
{
    Close();
    if (!_sys::OpenFile(m_iFile, strPath, true, true))
        return false;
    m_strText = "<?xml version=\"1.0\"?>";
    m_strText += kLineEnd;
    return true;
}

void CXmlFileWriter::BeginGroup(const char* pcName, bool bLineEnd)
{
    Require(pcName != nullptr);
    m_strText += '<';
    m_strText += pcName;
    m_strText += '>';
    if (bLineEnd)
        m_strText += kLineEnd;
}

void CXmlFileWriter::EndGroup(const char* pcName)
{
    Require(pcName != nullptr);
    m_strText += "</";
    m_strText += pcName;
    m_strText += '>';
    m_strText += kLineEnd;
}

void CXmlFileWriter::WriteValue(const char* pcName, const std::string& strText)
{
    BeginGroup(pcName, false);
    for (const char ch : strText)
    {
        if (ch == '&')
            m_strText += "&amp;";
        else if (ch == '<')
            m_strText += "&lt;";
        else if (ch == '>')
            m_strText += "&gt;";
        else
            m_strText += ch;
    }
    EndGroup(pcName);
}

void CXmlFileWriter::WriteValue(const char* pcName, std::uint32_t uValue)
{
    char buffer[11] = {};
    _hlp::StrPrintF(buffer, sizeof buffer, "%u", uValue);
    WriteValue(pcName, std::string(buffer));
}

bool CXmlFileWriter::Flush()
{
    if (m_iFile == -1 || m_strText.empty())
        return false;
    return _sys::WriteFile(m_iFile, m_strText.data(), static_cast<std::uint32_t>(m_strText.size()));
}

bool CXmlFileWriter::Close()
{
    const bool bClosed = _sys::CloseFile(m_iFile);
    m_strText.clear();
    return bClosed;
}

bool IsPlainXmlText(const std::string& strText)
{
    std::size_t i = 0;
    while (i < strText.size())
    {
        const auto uByte = static_cast<unsigned char>(strText[i]);
        if (uByte < 0x20 || uByte == 0x7F)
            return false;
        if (uByte < 0x80)
        {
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
        if (i + uLength > strText.size())
            return false;
        for (std::size_t k = 1; k < uLength; ++k)
        {
            const auto uNext = static_cast<unsigned char>(strText[i + k]);
            if ((uNext & 0xC0) != 0x80)
                return false;
            uCode = (uCode << 6) | (uNext & 0x3F);
        }
        if (uCode < uSmallest || uCode > 0x10FFFF || (uCode >= 0xD800 && uCode <= 0xDFFF) || (uCode >= 0x80 && uCode < 0xA0))
            return false;
        i += uLength;
    }
    return true;
}
} // namespace acutix::photoshop
