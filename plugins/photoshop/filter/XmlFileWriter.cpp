/*
 * Builds a small XML text in memory and writes it to a file in one go. Open must come first,
 * because it clears the old text and adds the declaration; the group and value calls then only
 * append, and Flush does the writing. Nesting is not checked.
 */
#include "plugins/photoshop/filter/XmlFileWriter.h"

#include "plugins/photoshop/common/Error.h"
#include "plugins/photoshop/common/System.h"
#include "plugins/photoshop/common/Text.h"

namespace acutix::photoshop {
namespace {
constexpr const char *kLineEnd = "\r\n";
} // namespace

CXmlFileWriter::~CXmlFileWriter()
{
    Close();
}

bool CXmlFileWriter::Open(const std::string &strPath)
{
    // Ends an earlier use first, so its text cannot run into the new file.
    Close();
    if (!_sys::OpenFile(m_iFile, strPath, true, true))
        return false;
    m_strText = "<?xml version=\"1.0\"?>";
    m_strText += kLineEnd;
    return true;
}

void CXmlFileWriter::BeginGroup(const char *pcName, bool bLineEnd)
{
    Require(pcName != nullptr);
    m_strText += '<';
    m_strText += pcName;
    m_strText += '>';
    if (bLineEnd)
        m_strText += kLineEnd;
}

void CXmlFileWriter::EndGroup(const char *pcName)
{
    Require(pcName != nullptr);
    m_strText += "</";
    m_strText += pcName;
    m_strText += '>';
    m_strText += kLineEnd;
}

void CXmlFileWriter::WriteValue(const char *pcName, const std::string &strText)
{
    BeginGroup(pcName, false);
    // One pass over the input, so an added "&" is not escaped again: "a<b&c" becomes
    // "a&lt;b&amp;c".
    for (const char ch : strText) {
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

void CXmlFileWriter::WriteValue(const char *pcName, std::uint32_t uValue)
{
    // Room for the largest value, 4294967295, with ten digits and the terminating zero.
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
    // Text that was not flushed is dropped here, not written.
    const bool bClosed = _sys::CloseFile(m_iFile);
    m_strText.clear();
    return bClosed;
}
} // namespace acutix::photoshop
