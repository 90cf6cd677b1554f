#pragma once
// The small XML writer of the hand-over file: the whole text collected in
// memory and written with one call. Lines end in CR LF; an element's text
// has "&", "<" and ">" written as entity references.

#include <cstdint>
#include <string>

namespace acutix::photoshop {
class CXmlFileWriter
{
public:
    CXmlFileWriter() = default;
    ~CXmlFileWriter();
    CXmlFileWriter(const CXmlFileWriter &) = delete;
    CXmlFileWriter &operator=(const CXmlFileWriter &) = delete;

    // Creates or empties the file and starts the text with the XML
    // declaration; false when the file cannot be made.
    bool Open(const std::string &strPath);
    // "<name>", with CR LF when bLineEnd is set. EError for a null name.
    void BeginGroup(const char *pcName, bool bLineEnd);
    // "</name>" and CR LF.
    void EndGroup(const char *pcName);
    // "<name>text</name>" and CR LF.
    void WriteValue(const char *pcName, const std::string &strText);
    void WriteValue(const char *pcName, std::uint32_t uValue);
    // Writes the collected text with one write; false when no file is open
    // or the write fails.
    bool Flush();
    // Closes the file and empties the writer; false when the close fails.
    bool Close();

    const std::string &Text() const { return m_strText; }

private:
    int m_iFile = -1;
    std::string m_strText;
};
} // namespace acutix::photoshop
