/*
 * Turns the arguments of the plug-in host into one SCommand, or into a sentence that says why they
 * cannot be used. ParseCommand reads the command word first, then collects options and file names
 * in whatever order they come, and last checks the combination against the command. No file or
 * module is opened here, so a wrong path passes and shows up only when the caller uses it. After a
 * false return the command may be half filled and only the error text counts.
 */
#include "tools/pluginhostcommand.h"

namespace pluginhost
{
namespace
{
bool HasControlCharacter(const std::string& strText)
{
    for (const char c : strText) {
        // Without the cast a signed char would make the bytes of UTF-8 letters negative, so 0xC3
        // would be -61 and count as a control character.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}
} // namespace

// The options and depths listed here repeat what ParseCommand accepts, so a change to one needs
// the other.
const char* UsageText()
{
    return "usage: acutix-pluginhost export PICTURE [--module FILE] [--depth 8|16|32] [--grey] [--name NAME]\n"
           "       acutix-pluginhost filter PICTURE RESULT [--module FILE] [--depth 8|16|32] [--grey]\n"
           "       acutix-pluginhost about export|filter [--module FILE]\n"
           "\n"
           "export  hands PICTURE to the export module, which writes it for the program and starts it\n"
           "filter  runs the filter module over PICTURE and writes what the program sends back to RESULT\n"
           "about   shows the module's about text\n"
           "\n"
           "--module FILE    the module (default: the one built beside this tool)\n"
           "--depth 8|16|32  the document's depth (default: the picture's)\n"
           "--grey           a grey document\n"
           "--name NAME      the document's name (default: the picture's file name)\n"
           "\n"
           "The program is found through plugin.ini in \"Acutix Pro\" of the home folder, which\n"
           "every start of the program without a picture writes. Ctrl+C ends the filter's wait.\n";
}

// The two module paths are defaults, used only without --module. strError is left as it was on
// success.
bool ParseCommand(const std::vector<std::string>& arguments, const std::string& strExportModule,
                  const std::string& strFilterModule, SCommand& command, std::string& strError)
{
    command = SCommand();
    if (arguments.empty()) {
        strError = "no command given";
        return false;
    }
    const std::string& strKind = arguments.front();
    // Help counts only as the first word: "export --help" ends as an unknown option.
    if (strKind == "--help" || strKind == "-h") {
        if (arguments.size() > 1) {
            strError = "--help takes nothing more";
            return false;
        }
        command.eKind = SCommand::eHELP;
        return true;
    }
    if (strKind == "export")
        command.eKind = SCommand::eEXPORT;
    else if (strKind == "filter")
        command.eKind = SCommand::eFILTER;
    else if (strKind == "about")
        command.eKind = SCommand::eABOUT;
    else {
        strError = "unknown command \"" + strKind + "\"";
        return false;
    }

    std::vector<std::string> files;
    // These tell an option given with an empty value from one not given, which the strings alone
    // cannot show.
    bool bModuleGiven = false;
    bool bNameGiven = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& strArgument = arguments[i];
        const bool bValueOption = strArgument == "--module" || strArgument == "--depth" || strArgument == "--name";
        // This check makes each ++i below stay in range. The value is taken as it stands, so
        // "--name --grey" names the document "--grey".
        if (bValueOption && i + 1 >= arguments.size()) {
            strError = strArgument + " needs a value";
            return false;
        }
        if (strArgument == "--module") {
            command.strModule = arguments[++i];
            bModuleGiven = true;
        } else if (strArgument == "--depth") {
            const std::string& strDepth = arguments[++i];
            // Comparing whole strings refuses "08" or "16x" and leaves std::stoi nothing it could
            // throw on.
            if (strDepth != "8" && strDepth != "16" && strDepth != "32") {
                strError = "the depth is 8, 16 or 32, not \"" + strDepth + "\"";
                return false;
            }
            command.iDepth = std::stoi(strDepth);
        } else if (strArgument == "--name") {
            command.strName = arguments[++i];
            bNameGiven = true;
        } else if (strArgument == "--grey")
            command.bGrey = true;
        else if (strArgument.size() > 1 && strArgument[0] == '-') {
            strError = "unknown option \"" + strArgument + "\"";
            return false;
        } else
            files.push_back(strArgument);
    }

    if (command.eKind == SCommand::eABOUT) {
        // Depth 0 stands for not given, as --depth cannot set it.
        if (command.iDepth != 0 || command.bGrey || bNameGiven) {
            strError = "about takes only --module";
            return false;
        }
        if (files.size() != 1 || (files[0] != "export" && files[0] != "filter")) {
            strError = "about needs export or filter";
            return false;
        }
        if (!bModuleGiven)
            command.strModule = files[0] == "export" ? strExportModule : strFilterModule;
        // Catches an empty default as well as --module with an empty value.
        if (command.strModule.empty()) {
            strError = "no module: give --module FILE";
            return false;
        }
        return true;
    }

    const std::size_t uFiles = command.eKind == SCommand::eEXPORT ? 1 : 2;
    if (files.size() != uFiles) {
        strError = command.eKind == SCommand::eEXPORT ? "export needs one picture" : "filter needs a picture and a result file";
        return false;
    }
    command.strPicture = files[0];
    if (command.eKind == SCommand::eFILTER) {
        command.strResult = files[1];
        if (bNameGiven) {
            strError = "--name is for export only";
            return false;
        }
    }
    // A name that does not fit is refused, never cut.
    if (command.strName.size() > kMaxDocumentName || HasControlCharacter(command.strName) || (bNameGiven && command.strName.empty()))
    {
        // The limit counts bytes, so two-byte letters reach it at half as many. Without --name the
        // empty name passes, and Run takes the picture's file name.
        strError = "the name is 1 to 255 bytes without control characters";
        return false;
    }
    if (!bModuleGiven)
        command.strModule = command.eKind == SCommand::eEXPORT ? strExportModule : strFilterModule;
    if (command.strModule.empty()) {
        strError = "no module: give --module FILE";
        return false;
    }
    return true;
}
} // namespace pluginhost
