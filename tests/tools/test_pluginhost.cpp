// acutix-pluginhost: its command line as a table, and the tool itself as a
// person runs it: refusals with their exit codes, and runs of both modules
// with a stand-in for the program (which sends nothing back).

#include "tools/pluginhostcommand.h"
#include "tests/support/standinrecord.h"

#include <FreeImage.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#ifndef ACUTIX_PLUGINHOST
#error "the tool's path is given by the build"
#endif

namespace
{
namespace fs = std::filesystem;
using pluginhost::SCommand;

// One command line and what the parser must make of it. The fields after bAccepted count only for
// accepted rows; refused rows fill them with placeholders that are not compared.
struct SParseCase
{
    const char* pcName;
    std::vector<std::string> arguments;
    bool bAccepted;
    SCommand::EKind eKind;
    std::string strPicture;
    std::string strResult;
    std::string strModule;
    // 0 is expected where the command line has no --depth.
    int iDepth;
    bool bGrey;
    std::string strName;
};

TEST(PluginHostCommand, ArgumentsAreReadOrRefused)
{
    // One byte more than the longest name accepted; the table tests both sides of the limit, 255
    // and 256.
    const std::string strLong(256, 'n');
    // Several rows differ from an accepted one in a single point, so a failure tells which rule
    // moved. The depth has to be spelled exactly: "16" passes, "016" is refused although its value
    // is the same. A lone dash counts as a file name and not as an option.
    const SParseCase cases[] = {
        {"help", {"--help"}, true, SCommand::eHELP, "", "", "", 0, false, ""},
        {"short help", {"-h"}, true, SCommand::eHELP, "", "", "", 0, false, ""},
        {"help with more", {"--help", "x"}, false, SCommand::eHELP, "", "", "", 0, false, ""},
        {"nothing", {}, false, SCommand::eHELP, "", "", "", 0, false, ""},
        {"unknown command", {"import", "a.tif"}, false, SCommand::eHELP, "", "", "", 0, false, ""},
        {"export", {"export", "a b.tif"}, true, SCommand::eEXPORT, "a b.tif", "", "E.8be", 0, false, ""},
        {"export with everything",
         {"export", "--depth", "32", "a.tif", "--grey", "--name", "IMG 1234.JPG", "--module", "/m/x.8be"},
         true, SCommand::eEXPORT, "a.tif", "", "/m/x.8be", 32, true, "IMG 1234.JPG"},
        {"export without picture", {"export"}, false, SCommand::eHELP, "", "", "", 0, false, ""},
        {"export with two pictures", {"export", "a.tif", "b.tif"}, false, SCommand::eHELP, "", "", "", 0, false, ""},
        {"filter", {"filter", "a.tif", "out.tif", "--depth", "16"}, true, SCommand::eFILTER, "a.tif", "out.tif",
         "F.8bf", 16, false, ""},
        {"filter without result", {"filter", "a.tif"}, false, SCommand::eHELP, "", "", "", 0, false, ""},
        {"filter with a name", {"filter", "a.tif", "o.tif", "--name", "x"}, false, SCommand::eHELP, "", "", "", 0,
         false, ""},
        {"depth 12", {"export", "a.tif", "--depth", "12"}, false, SCommand::eHELP, "", "", "", 0, false, ""},
        {"depth 016", {"export", "a.tif", "--depth", "016"}, false, SCommand::eHELP, "", "", "", 0, false, ""},
        {"depth without value", {"export", "a.tif", "--depth"}, false, SCommand::eHELP, "", "", "", 0, false, ""},
        {"module without value", {"export", "a.tif", "--module"}, false, SCommand::eHELP, "", "", "", 0, false, ""},
        {"unknown option", {"export", "a.tif", "--fast"}, false, SCommand::eHELP, "", "", "", 0, false, ""},
        {"name of 255 bytes", {"export", "a.tif", "--name", std::string(255, 'n')}, true, SCommand::eEXPORT, "a.tif",
         "", "E.8be", 0, false, std::string(255, 'n')},
        {"name of 256 bytes", {"export", "a.tif", "--name", strLong}, false, SCommand::eHELP, "", "", "", 0, false,
         ""},
        {"empty name", {"export", "a.tif", "--name", ""}, false, SCommand::eHELP, "", "", "", 0, false, ""},
        {"name with a line end", {"export", "a.tif", "--name", "a\nb"}, false, SCommand::eHELP, "", "", "", 0, false,
         ""},
        {"about export", {"about", "export"}, true, SCommand::eABOUT, "", "", "E.8be", 0, false, ""},
        {"about filter elsewhere", {"about", "filter", "--module", "/f.8bf"}, true, SCommand::eABOUT, "", "",
         "/f.8bf", 0, false, ""},
        {"about what", {"about", "a.tif"}, false, SCommand::eHELP, "", "", "", 0, false, ""},
        {"about with a depth", {"about", "export", "--depth", "8"}, false, SCommand::eHELP, "", "", "", 0, false,
         ""},
        {"a dash is a file", {"export", "-"}, true, SCommand::eEXPORT, "-", "", "E.8be", 0, false, ""},
    };
    for (const SParseCase& c : cases) {
        SCOPED_TRACE(c.pcName);
        // A fresh command for each row, so that an option read in one row cannot show up in the
        // next.
        SCommand command;
        std::string strError;
        // The two defaults are made-up names, one for each module. A row that expects "E.8be" or
        // "F.8bf" thereby checks that the command picked the right default, and a row with
        // --module that the given path replaced it.
        const bool bAccepted = pluginhost::ParseCommand(c.arguments, "E.8be", "F.8bf", command, strError);
        ASSERT_EQ(bAccepted, c.bAccepted) << strError;
        // A refusal has to come with a message; what it leaves in the command is not looked at.
        if (!bAccepted) {
            EXPECT_FALSE(strError.empty());
            continue;
        }
        EXPECT_EQ(command.eKind, c.eKind);
        EXPECT_EQ(command.strPicture, c.strPicture);
        EXPECT_EQ(command.strResult, c.strResult);
        EXPECT_EQ(command.strModule, c.strModule);
        EXPECT_EQ(command.iDepth, c.iDepth);
        EXPECT_EQ(command.bGrey, c.bGrey);
        EXPECT_EQ(command.strName, c.strName);
    }
}

// Empty defaults stand for a build that knows no module. Export and about are then refused, the
// export with a message that names the option to use, while a command that brings its own --module
// is still accepted.
TEST(PluginHostCommand, WithoutADefaultModuleOneMustBeNamed)
{
    SCommand command;
    std::string strError;
    EXPECT_FALSE(pluginhost::ParseCommand({"export", "a.tif"}, "", "", command, strError));
    EXPECT_NE(strError.find("--module"), std::string::npos);
    EXPECT_FALSE(pluginhost::ParseCommand({"about", "filter"}, "", "", command, strError));
    EXPECT_TRUE(pluginhost::ParseCommand({"filter", "a.tif", "b.tif", "--module", "f"}, "", "", command, strError));
}

// The tool as a process: its exit code and what it printed.
struct SRun
{
    // Stays at -1 when the tool could not be started or did not end by itself, a value that none
    // of the expected exit codes equals.
    int iExitCode = -1;
    std::string strOutput;
};

class PluginHostTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the folder's name over the X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/acutix-pluginhost-test-XXXXXX";
        const char* pcMade = ::mkdtemp(pattern);
        ASSERT_NE(pcMade, nullptr);
        m_root = pcMade;
        fs::create_directories(m_root / "home" / "Acutix Pro");
        fs::create_directories(m_root / "tmp");
        fs::create_directories(m_root / "Acutix Pro" / "bin");
    }
    void TearDown() override { fs::remove_all(m_root); }

    // Makes one shell word of any text. Nothing is special between single quotes except the quote
    // itself, which is closed, escaped and opened again: it's becomes 'it'\''s'. Paths with spaces
    // such as "Acutix Pro" and empty arguments survive this way.
    static std::string Quoted(const std::string& strText)
    {
        std::string strQuoted = "'";
        for (const char c : strText)
            strQuoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return strQuoted + "'";
    }

    // Runs the tool with its own home and temporary folder.
    SRun Run(const std::vector<std::string>& arguments, const std::string& strStandinResult = "") const
    {
        // The variables are set for this one command only. The STANDIN_ ones pass through the tool
        // to the program it starts, which is how a test chooses the answer and later finds the
        // recorded arguments.
        std::string strCommand = "env -u XDG_RUNTIME_DIR STANDIN_RESULT=" + Quoted(strStandinResult) +
                                 " HOME=" + Quoted((m_root / "home").string()) +
                                 " TMPDIR=" + Quoted((m_root / "tmp").string()) +
                                 " STANDIN_RECORD=" + Quoted(Record().string()) + " " + Quoted(ACUTIX_PLUGINHOST);
        for (const std::string& strArgument : arguments)
            strCommand += " " + Quoted(strArgument);
        // popen delivers standard output only; without this, messages on standard error would be
        // missing from strOutput.
        strCommand += " 2>&1";
        SRun run;
        FILE* pPipe = ::popen(strCommand.c_str(), "r");
        if (!pPipe)
            return run;
        std::array<char, 4096> buffer{};
        // Reads to the end before pclose, since a tool with much to say would otherwise be cut
        // off. The buffer has no terminating zero, hence the append with a length.
        for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pPipe)) > 0;)
            run.strOutput.append(buffer.data(), n);
        const int iStatus = ::pclose(pPipe);
        // pclose returns a wait status, from which the exit code has to be extracted.
        run.iExitCode = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
        return run;
    }

    fs::path Record() const { return m_root / "arguments"; }

    // A 16-bit RGB picture with a gradient, written through FreeImage.
    std::string WritePicture(const std::string& strName, int iWidth, int iHeight) const
    {
        const std::string strPath = (m_root / strName).string();
        FIBITMAP* pBitmap = FreeImage_AllocateT(FIT_RGB16, iWidth, iHeight);
        for (int y = 0; y < iHeight; ++y) {
            auto* pRow = reinterpret_cast<FIRGB16*>(FreeImage_GetScanLine(pBitmap, y));
            // Red depends on the column alone and green on the row alone, so a shifted or mirrored
            // picture does not match. The products wrap at 65536: column 66 gives 65802, stored as
            // 266. Blue is the same everywhere.
            for (int x = 0; x < iWidth; ++x)
                pRow[x] = {static_cast<WORD>(x * 997), static_cast<WORD>(y * 3001), 40000};
        }
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a string. The bitmap is also released after a failure this way.
        EXPECT_TRUE(FreeImage_Save(FIF_TIFF, pBitmap, strPath.c_str(), TIFF_NONE));
        FreeImage_Unload(pBitmap);
        return strPath;
    }

    // plugin.ini as the program writes it, naming a copy of the stand-in
    // under the program's file name.
    void InstallStandin() const
    {
        const fs::path folder = m_root / "Acutix Pro" / "bin";
        // copy_file fails when the target exists, so a test may call this only once.
        // ApplicationPath below names the folder, and the program is found in it by its file name.
        fs::copy_file(ACUTIX_STANDIN_PROGRAM, folder / ACUTIX_EXECUTABLE_NAME);
        std::ofstream(m_root / "home" / "Acutix Pro" / "plugin.ini")
            << "[General]\nApplicationPath=" << folder.string() << "\nMaxImages=1\n";
    }

    std::vector<std::string> RecordedArguments() const { return TestStandin::RecordedArguments(Record(), 5000); }

    fs::path m_root;
};

TEST_F(PluginHostTool, RefusalsSayWhyAndEndWithTwo)
{
    const std::string strPicture = WritePicture("a.tif", 8, 4);
    std::ofstream(m_root / "not a module.8be") << "text";
    std::ofstream(m_root / "not a picture.tif") << "text";
    struct SCase
    {
        const char* pcName;
        std::vector<std::string> arguments;
        // A piece of the expected message; the rest of the output is free to change.
        const char* pcSaid;
    };
    // The picture cases name no module and rely on the built-in default, so they are compiled only
    // when the modules are there.
    const SCase cases[] = {
        {"no command", {}, "usage: acutix-pluginhost export"},
        {"bad depth", {"export", strPicture, "--depth", "7"}, "the depth is 8, 16 or 32"},
        {"no module file", {"export", strPicture, "--module", (m_root / "none.8be").string()}, "none.8be"},
        {"a module that is none", {"export", strPicture, "--module", (m_root / "not a module.8be").string()},
         "not a module.8be"},
#if ACUTIX_HAVE_MODULES
        {"no picture", {"export", (m_root / "none.tif").string()}, "cannot read the picture"},
        {"a picture that is none", {"filter", (m_root / "not a picture.tif").string(), "o.tif"},
         "cannot read the picture"},
#endif
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pcName);
        const SRun run = Run(c.arguments);
        EXPECT_EQ(run.iExitCode, 2) << run.strOutput;
        EXPECT_NE(run.strOutput.find(c.pcSaid), std::string::npos) << run.strOutput;
    }
    // Compared as a whole: as both output streams are merged, a stray warning would fail this too.
    const SRun help = Run({"--help"});
    EXPECT_EQ(help.iExitCode, 0);
    EXPECT_EQ(help.strOutput, pluginhost::UsageText());
}

#if ACUTIX_HAVE_MODULES
// The export module writes the picture for the program and starts it with
// the file's path; without plugin.ini the file is written and the tool
// says the program could not be started.
TEST_F(PluginHostTool, ExportWritesThePictureAndStartsTheProgramOnIt)
{
    const std::string strPicture = WritePicture("IMG 1234.tif", 300, 200);
    // Has to run before InstallStandin, which writes the plugin.ini whose absence is tested here.
    // Exit code 1 means that the module ran and reported an error, in contrast to the 2 of a
    // refused command.
    const SRun without = Run({"export", strPicture});
    EXPECT_EQ(without.iExitCode, 1) << without.strOutput;
    EXPECT_NE(without.strOutput.find("result: -30901"), std::string::npos) << without.strOutput;

    InstallStandin();
    const SRun run = Run({"export", strPicture});
    EXPECT_EQ(run.iExitCode, 0) << run.strOutput;
    EXPECT_NE(run.strOutput.find("result: 0 (done)"), std::string::npos) << run.strOutput;
    const std::vector<std::string> arguments = RecordedArguments();
    // Exactly one argument shows that the path was not split on its way to the program. The test
    // must stop here otherwise, since arguments[0] is read next.
    ASSERT_EQ(arguments.size(), 1u);
    // The file keeps the picture's name, with the space turned into an underscore.
    EXPECT_EQ(fs::path(arguments[0]).filename(), "IMG_1234.ppm");
    FIBITMAP* pBitmap = FreeImage_Load(FIF_PPMRAW, arguments[0].c_str(), 0);
    ASSERT_NE(pBitmap, nullptr);
    EXPECT_EQ(FreeImage_GetWidth(pBitmap), 300u);
    EXPECT_EQ(FreeImage_GetHeight(pBitmap), 200u);
    // No --depth was given, and the 16 bits of the source are kept.
    EXPECT_EQ(FreeImage_GetImageType(pBitmap), FIT_RGB16);
    FreeImage_Unload(pBitmap);

    const SRun about = Run({"about", "export"});
    EXPECT_EQ(about.iExitCode, 0);
    EXPECT_NE(about.strOutput.find("An Export plug-in module"), std::string::npos) << about.strOutput;
}

// The largest difference of the 16-bit RGB samples of two files, the
// second one inverted first when asked.
int LargestDifference(const std::string& strA, const std::string& strB, bool bInverted)
{
    FIBITMAP* pA = FreeImage_Load(FIF_TIFF, strA.c_str(), 0);
    FIBITMAP* pB = FreeImage_Load(FIF_TIFF, strB.c_str(), 0);
    // Starts at the worst value, so files that cannot be loaded or differ in size fail every
    // tolerance instead of passing as equal.
    int iWorst = 65535;
    if (pA && pB && FreeImage_GetImageType(pB) == FIT_RGB16 && FreeImage_GetWidth(pA) == FreeImage_GetWidth(pB)
        && FreeImage_GetHeight(pA) == FreeImage_GetHeight(pB)) {
        iWorst = 0;
        for (unsigned y = 0; y < FreeImage_GetHeight(pA); ++y) {
            const auto* pRowA = reinterpret_cast<const WORD*>(FreeImage_GetScanLine(pA, int(y)));
            const auto* pRowB = reinterpret_cast<const WORD*>(FreeImage_GetScanLine(pB, int(y)));
            // Counts samples, three to a pixel: a width of 64 gives 192. With bInverted, 10000 in
            // the first file matches 55535 in the second, as 65535 - 55535 = 10000.
            for (unsigned i = 0; i < FreeImage_GetWidth(pA) * 3; ++i)
                iWorst = std::max(iWorst, std::abs(int(pRowA[i]) - (bInverted ? 65535 - int(pRowB[i]) : int(pRowB[i]))));
        }
    }
    if (pA)
        FreeImage_Unload(pA);
    if (pB)
        FreeImage_Unload(pB);
    return iWorst;
}

// What the stand-in sends back is written: its inverted picture, or, when it
// sends nothing, the picture unchanged (the filter reports success, and the
// tool says so). Both within the levels the host's 16-bit samples lose on
// the way out and back.
TEST_F(PluginHostTool, FilterWritesWhatComesBack)
{
    const std::string strPicture = WritePicture("a.tif", 64, 48);
    InstallStandin();
    const std::string strInverted = (m_root / "inverted.tif").string();
    const SRun run = Run({"filter", strPicture, strInverted});
    EXPECT_EQ(run.iExitCode, 0) << run.strOutput;
    // Both this run and the one that gets nothing back end with 0, so only this message tells them
    // apart.
    EXPECT_EQ(run.strOutput.find("the picture came back unchanged"), std::string::npos) << run.strOutput;
    EXPECT_NE(run.strOutput.find("written: " + strInverted), std::string::npos) << run.strOutput;
    // The small bound also proves the inversion: an unchanged picture would miss by 14465 in blue
    // alone, 40000 against 65535 - 40000 = 25535.
    EXPECT_LE(LargestDifference(strPicture, strInverted, true), 3);

    const std::string strSame = (m_root / "same.tif").string();
    const SRun none = Run({"filter", strPicture, strSame}, "none");
    EXPECT_EQ(none.iExitCode, 0) << none.strOutput;
    EXPECT_NE(none.strOutput.find("the picture came back unchanged"), std::string::npos) << none.strOutput;
    EXPECT_LE(LargestDifference(strPicture, strSame, false), 2);

    // A result of another size: the filter refuses it and nothing is written.
    const std::string strWider = (m_root / "wider.tif").string();
    const SRun wider = Run({"filter", strPicture, strWider}, "wider");
    // The command itself was fine, so the code is 1 and not 2. The missing file matters as much as
    // the code: a refused result must not leave a partial picture behind.
    EXPECT_EQ(wider.iExitCode, 1) << wider.strOutput;
    EXPECT_NE(wider.strOutput.find("result: -19"), std::string::npos) << wider.strOutput;
    EXPECT_FALSE(fs::exists(strWider));

    // At 8 bits and grey, into an 8-bit PNG.
    const std::string strGrey = (m_root / "grey.png").string();
    // Only the ending of the result's name asks for PNG.
    const SRun grey = Run({"filter", strPicture, strGrey, "--depth", "8", "--grey"});
    EXPECT_EQ(grey.iExitCode, 0) << grey.strOutput;
    // Loading strictly as PNG makes the null check below a test of the file format as well.
    FIBITMAP* pGrey = FreeImage_Load(FIF_PNG, strGrey.c_str(), 0);
    ASSERT_NE(pGrey, nullptr);
    // 8 bits for a whole pixel means a single channel; RGB at this depth would have 24.
    EXPECT_EQ(FreeImage_GetBPP(pGrey), 8u);
    FreeImage_Unload(pGrey);
}
#endif
} // namespace
