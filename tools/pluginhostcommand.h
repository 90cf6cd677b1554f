#pragma once
// The command line of acutix-pluginhost (tools/pluginhost.cpp), read into a
// command without touching anything, so that its rules are tested alone.

#include <cstddef>
#include <string>
#include <vector>

namespace pluginhost
{
struct SCommand
{
    enum EKind
    {
        eHELP,
        eEXPORT,
        eFILTER,
        eABOUT,
    };
    EKind eKind = eHELP;
    std::string strPicture;
    // The filter's result file.
    std::string strResult;
    std::string strModule;
    // 8, 16 or 32; 0: the picture's own depth.
    int iDepth = 0;
    bool bGrey = false;
    // The export module's document name; empty: the picture's file name.
    std::string strName;
};

// The longest document name a host can hand over (a length byte).
constexpr std::size_t kMaxDocumentName = 255;

// Reads the arguments after the program's name. The module defaults to the
// given export or filter module. False with the reason for a command line
// that is not one: no or an unknown command, missing or extra files, an
// unknown option, an option without its value or where it has no meaning, a
// depth other than 8, 16 and 32, a name longer than kMaxDocumentName bytes
// or holding a control character.
bool ParseCommand(const std::vector<std::string>& arguments, const std::string& strExportModule,
                  const std::string& strFilterModule, SCommand& command, std::string& strError);

// What --help prints.
const char* UsageText();
} // namespace pluginhost
