#pragma once
// Path and text helpers of the plug-ins. Paths use "/" as the separator.
// Every pointer argument must be non-null (EError otherwise).

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace acutix::photoshop::_hlp {
constexpr char kSeparator = '/';

bool HasSeparator(const std::string &strText);
std::string AddSeparator(const std::string &strText);
std::string RemoveSeparator(const std::string &strText);
// The folder with a separator and the name; an empty folder gives the name.
std::string CreatePath(const std::string &strFolder, const std::string &strName);

// ASCII letters, digits and "+-()_".
bool CharIsLegal(char ch);
// Every other byte becomes "_"; the length stays.
std::string RemoveIllegalChars(const std::string &strText);

std::size_t StrGetLen(const char *pcText);
bool StrCmp(const char *pcA, const char *pcB);
std::optional<std::size_t> StrLChar(const char *pcText, char ch);
// Copies at most size - 1 characters and always ends the buffer.
void StrCopy(char *pcBuffer, std::size_t uSize, const char *pcText);
// Formats into the buffer; false (the buffer holding an empty text) when the
// text and its terminator do not fit: nothing is ever cut.
bool StrPrintF(char *pcBuffer, std::size_t uSize, const char *pcFormat, ...) __attribute__((format(printf, 3, 4)));
// Blank and tab only.
bool CharIsWhiteSpace(char ch);
// True for text the program takes as it is, in a hand-over file or as a path
// on its command line: valid UTF-8 without control characters.
bool IsPlainText(const std::string &strText);
} // namespace acutix::photoshop::_hlp
