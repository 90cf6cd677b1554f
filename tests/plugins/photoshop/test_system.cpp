// The plug-ins' INI reader, text helpers and file layer: the reader's line
// rules as a table, plugin.ini as the program writes it, and the private
// exchange base that refuses links and folders others may write.

#include "plugins/photoshop/common/Error.h"
#include "plugins/photoshop/common/IniFile.h"
#include "plugins/photoshop/common/System.h"
#include "plugins/photoshop/common/Text.h"
#include "tests/plugins/photoshop/scratchfolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using namespace acutix::photoshop;

// The temporary stream closes at the end of the statement, so the text is on disk before the next
// call reads it. Binary mode keeps the byte count exact, which the size limits below depend on.
void WriteText(const std::string &strPath, const std::string &strText)
{
    std::ofstream(strPath, std::ios::binary) << strText;
}

// Sets an environment variable for one scope.
class ScopedVariable
{
public:
    ScopedVariable(const char *pcName, const std::string &strValue)
        : m_pcName(pcName)
    {
        // The old value is copied before setenv runs, since changing the environment may
        // invalidate the pointer getenv returned.
        if (const char *pcOld = std::getenv(pcName))
            m_old = pcOld;
        ::setenv(pcName, strValue.c_str(), 1);
    }
    // A variable that did not exist before is removed again, not left behind with an empty value.
    ~ScopedVariable()
    {
        if (m_old)
            ::setenv(m_pcName, m_old->c_str(), 1);
        else
            ::unsetenv(m_pcName);
    }

private:
    // Held as a pointer, not copied, so the name has to outlive the object; the callers pass
    // literals.
    const char *m_pcName;
    std::optional<std::string> m_old;
};

// Each row is parsed and then asked for one key with the fallback "default"; a row expecting
// "default" thus states that the key must not be found.
TEST(IniFileTest, LinesGiveTheirEntries)
{
    struct SRow
    {
        const char *pcName;
        std::string strText;
        const char *pcSection;
        const char *pcKey;
        const char *pcExpected; // nullptr: no value
    };
    // The less obvious rows: "Path=[x]" opens a section named "Path= x" although it holds an equal
    // sign, and a lookup in G runs on past the header [H] to find k there. In the last row the
    // closing quote goes as half of the outer pair, so the backslash before it stays as text and
    // does not escape it.
    const SRow rows[] = {
        {"TrimmedSection", "  [General]  \r\nk=v\r\n", "General", "k", "v"},
        {"TrimmedKeyAndValue", "[G]\r\nApplicationPath = D:/Apps/X \r\n", "G", "ApplicationPath", "D:/Apps/X"},
        {"FirstEqualSplits", "[G]\r\na=b=c\r\n", "G", "a", "b=c"},
        {"EmptyKey", "[G]\r\n=x\r\n", "G", "", "x"},
        {"BracketsMakeASection", "[G]\r\nPath=[x]\r\nk=v\r\n", "Path= x", "k", "v"},
        {"LastLineWithoutEndIsLost", "[G]\r\nk=v", "G", "k", "default"},
        {"SectionCaseCounts", "[general]\r\nk=v\r\n", "General", "k", "default"},
        {"KeyBeforeTheSectionIsNotFound", "k=v\r\n[G]\r\n", "G", "k", "default"},
        {"KeyInALaterSectionIsFound", "[G]\r\n[H]\r\nk=v\r\n", "G", "k", "v"},
        {"OpenBracketAloneIsNothing", "[General\r\n[G]\r\nk=v\r\n", "G", "k", "v"},
        // As the program's settings writer makes them: LF line ends, and a
        // value holding a comma in quotes.
        {"LineFeedsAlone", "[General]\nApplicationPath=/opt/Acutix Pro/bin\nMaxImages=1\n", "General",
         "ApplicationPath", "/opt/Acutix Pro/bin"},
        {"OnePairOfQuotesDropped", "[General]\nApplicationPath=\"/opt/a,b\"\n", "General", "ApplicationPath",
         "/opt/a,b"},
        {"InnerQuotesStay", "[General]\nk=\"\"x\"\"\n", "General", "k", "\"x\""},
        {"WritersEscapesRead", "[General]\nApplicationPath=/opt/Back\\\\slash/Quote\\\"d\n", "General",
         "ApplicationPath", "/opt/Back\\slash/Quote\"d"},
        {"LoneBackslashStays", "[General]\nk=\"a\\b\\\"\n", "General", "k", "a\\b\\"},
    };
    for (const SRow &row : rows) {
        SCOPED_TRACE(row.pcName);
        // A new reader for each row, so no entry of an earlier row can answer the lookup.
        CIniFile ini;
        // The count is above zero even for the row whose one key line is lost, because the section
        // line counts as an entry too.
        ASSERT_GT(ini.Parse(row.strText.data(), static_cast<std::uint32_t>(row.strText.size())), 0u);
        const char *pcValue = ini.GetValue(row.pcSection, row.pcKey, "default");
        ASSERT_NE(pcValue, nullptr);
        EXPECT_STREQ(pcValue, row.pcExpected);
    }
}

TEST(IniFileTest, LimitsOfTheFile)
{
    ScratchFolder folder;
    CIniFile ini;
    std::string strSeventeen = "[G]\n";
    for (int i = 1; i <= 16; ++i)
        strSeventeen += "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    // Seventeen lines give sixteen entries: the section takes one and k1 to k15 the rest. k16 is
    // dropped without an error, so its lookup yields the fallback.
    ASSERT_EQ(ini.Parse(strSeventeen.data(), static_cast<std::uint32_t>(strSeventeen.size())), 16u);
    EXPECT_STREQ(ini.GetValue("G", "k15", "none"), "15");
    EXPECT_STREQ(ini.GetValue("G", "k16", "none"), "none");

    const struct
    {
        const char *pcName;
        std::size_t uSize;
        bool bLoads;
    } sizes[] = {{"Empty", 0, false}, {"Largest", 1022, true}, {"OneByteTooMany", 1023, false}};
    for (const auto &size : sizes) {
        SCOPED_TRACE(size.pcName);
        std::string strText;
        // The fixed text is 8 bytes and the final line feed 1, hence the 9: for 1022 that makes 8
        // + 1013 + 1. Size 0 is left out because the unsigned subtraction would wrap around.
        if (size.uSize > 0)
            strText = "[G]\nk=v\n" + std::string(size.uSize - 9, ' ') + "\n";
        WriteText(folder.File("a.ini"), strText);
        EXPECT_EQ(ini.Load(folder.File("a.ini").c_str()), size.bLoads);
    }
    EXPECT_FALSE(ini.Load(folder.File("missing.ini").c_str()));
    // The same reader held k after the "Largest" file, so the throw shows that a failed load
    // discards earlier entries, and that asking an unloaded reader is an error and does not give
    // the fallback.
    EXPECT_THROW(ini.GetValue("G", "k", "d"), EError);
    EXPECT_THROW(ini.Load(nullptr), EError);
}

TEST(TextTest, PathsNamesAndBuffers)
{
    EXPECT_EQ(_hlp::CreatePath("/tmp/", "a"), "/tmp/a");
    EXPECT_EQ(_hlp::CreatePath("/tmp", "a"), "/tmp/a");
    EXPECT_EQ(_hlp::CreatePath("", "a"), "a");
    // One separator is taken off per call, not the whole run.
    EXPECT_EQ(_hlp::RemoveSeparator("/a//"), "/a/");
    // The dot is replaced as well, so an extension has to be added after this call or it is lost.
    EXPECT_EQ(_hlp::RemoveIllegalChars("Bild 1.tif"), "Bild_1_tif");
    EXPECT_EQ(_hlp::RemoveIllegalChars("\xC3\x84pfel"), "__pfel"); // one per byte
    EXPECT_EQ(_hlp::RemoveIllegalChars("a+b-(c)_9"), "a+b-(c)_9");

    char buffer[8];
    // Unlike StrPrintF below, this copy cuts: 8 bytes hold seven characters and the terminator.
    _hlp::StrCopy(buffer, sizeof buffer, "abcdefghij");
    EXPECT_STREQ(buffer, "abcdefg");
    // A text that does not fit is an error, never cut.
    EXPECT_TRUE(_hlp::StrPrintF(buffer, sizeof buffer, "%s-%d", "ab", 12345 % 100));
    EXPECT_STREQ(buffer, "ab-45");
    // Eight characters need nine bytes. The buffer is emptied on failure, so the earlier "ab-45"
    // cannot be taken for the result.
    EXPECT_FALSE(_hlp::StrPrintF(buffer, sizeof buffer, "%s", "12345678"));
    EXPECT_STREQ(buffer, "");
    EXPECT_THROW(_hlp::StrGetLen(nullptr), EError);
    EXPECT_EQ(_hlp::StrLChar("a=b", '='), std::optional<std::size_t>(1));
    EXPECT_FALSE(_hlp::CharIsWhiteSpace('\r'));
}

TEST(SystemTest, FilesAreNeverOpenedThroughLinks)
{
    ScratchFolder folder;
    WriteText(folder.File("victim"), "keep");
    ASSERT_EQ(::symlink(folder.File("victim").c_str(), folder.File("Unknown.ppm").c_str()), 0);
    // Starts at 0, a valid descriptor, so the -1 below must come from the failed open.
    int iFile = 0;
    EXPECT_FALSE(_sys::OpenFile(iFile, folder.File("Unknown.ppm"), true, true));
    EXPECT_EQ(iFile, -1);
    std::ifstream victim(folder.File("victim"));
    std::string strContent;
    victim >> strContent;
    // Refusing the link is not enough: the target must not have been truncated on the way either.
    EXPECT_EQ(strContent, "keep");

    ASSERT_TRUE(_sys::OpenFile(iFile, folder.File("new.ppm"), true, true));
    // Without this flag a program started by the plug-in would inherit the open file.
    EXPECT_EQ(::fcntl(iFile, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    EXPECT_TRUE(_sys::WriteFile(iFile, "abc", 3));
    EXPECT_EQ(_sys::GetFileLength(iFile), 3u);
    EXPECT_TRUE(_sys::CloseFile(iFile));
    EXPECT_EQ(iFile, -1);
    // Closing sets the descriptor to -1 and accepts -1, so clean-up code may close twice.
    EXPECT_TRUE(_sys::CloseFile(iFile));
    struct stat status
    {};
    ASSERT_EQ(::stat(folder.File("new.ppm").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    char buffer[4];
    ASSERT_TRUE(_sys::OpenFile(iFile, folder.File("new.ppm"), false, false));
    // The file holds 3 bytes and 4 are asked for; a partial read counts as failure.
    EXPECT_FALSE(_sys::ReadFile(iFile, buffer, 4)); // short
    _sys::CloseFile(iFile);
    // Wrong arguments throw, whereas failures of the file system are reported as false.
    EXPECT_THROW(_sys::ReadFile(-1, buffer, 1), EError);
    EXPECT_THROW(_sys::OpenFile(iFile, "", false, false), EError);

    // Cleaning removes files and the link itself, never what it points to or
    // a subfolder.
    ASSERT_TRUE(_sys::CreateFolder(folder.File("sub")));
    EXPECT_FALSE(_sys::CreateFolder(folder.File("sub")));
    WriteText(folder.File("sub/inner"), "x");
    ASSERT_EQ(::symlink(folder.File("sub/inner").c_str(), folder.File("link").c_str()), 0);
    _sys::CleanFolder(folder.Path());
    // The folder "sub" is still there, as the checks below show, so this list leaves subfolders
    // out.
    EXPECT_EQ(_hlp::GetFolderEntries(folder.Path()), std::vector<std::string>());
    EXPECT_TRUE(_sys::PathExists(folder.File("sub/inner")));
    EXPECT_TRUE(_sys::PathExists(folder.File("sub/")));
}

// A private runtime folder is taken first, otherwise a folder named after the user id below
// TMPDIR. A runtime folder with mode 0755 is passed over for the second choice, but an unsuitable
// folder at that second place ends in refusal.
TEST(SystemTest, ExchangeBaseIsPrivate)
{
    ScratchFolder folder;
    const std::string strOwn = folder.File("acutix-" + std::to_string(::getuid()));
    struct SRow
    {
        const char *pcName;
        std::string strRuntime;
        // Sets up what already lies at the exchange path before the call. The writable case needs
        // chmod after mkdir, since the umask takes bits from mkdir's mode: 0777 under 022 would
        // become 0755.
        void (*prepare)(const std::string &strOwn, const std::string &strOther);
        std::string strExpected; // empty: refused
    };
    const std::string strRuntime = folder.File("run");
    ::mkdir(strRuntime.c_str(), 0700);
    const std::string strOpenRuntime = folder.File("openrun");
    ::mkdir(strOpenRuntime.c_str(), 0755);
    const SRow rows[] = {
        {"PrivateRuntimeFolder", strRuntime, [](const std::string &, const std::string &) {}, strRuntime + "/"},
        {"MadeBelowTheTemporaryFolder", "", [](const std::string &, const std::string &) {}, strOwn + "/"},
        {"RuntimeFolderOthersMayRead", strOpenRuntime, [](const std::string &, const std::string &) {}, strOwn + "/"},
        {"PlantedLinkIsRefused", "",
         [](const std::string &strOwn, const std::string &strOther) {
             ::mkdir(strOther.c_str(), 0700);
             ::symlink(strOther.c_str(), strOwn.c_str());
         },
         ""},
        {"FolderOthersMayWriteIsRefused", "",
         [](const std::string &strOwn, const std::string &) {
             ::mkdir(strOwn.c_str(), 0700);
             ::chmod(strOwn.c_str(), 0777);
         },
         ""},
    };
    for (const SRow &row : rows) {
        SCOPED_TRACE(row.pcName);
        // Each row must start without the folder or link the one before left; for a link,
        // remove_all deletes the link and not its target.
        std::filesystem::remove_all(strOwn);
        row.prepare(strOwn, folder.File("other"));
        ScopedVariable runtime("XDG_RUNTIME_DIR", row.strRuntime);
        ScopedVariable temp("TMPDIR", folder.Path());
        // A refusal has to clear the path, so a caller that ignores the result does not go on with
        // an old folder.
        std::string strPath = "stale";
        EXPECT_EQ(_sys::GetTempFolder(strPath), !row.strExpected.empty());
        EXPECT_EQ(strPath, row.strExpected);
    }
}

TEST(SystemTest, ApplicationPathComesFromTheHomeFolder)
{
    ScratchFolder home;
    ScopedVariable variable("HOME", home.Path());
    std::string strPath = "stale";
    EXPECT_FALSE(_sys::GetApplicationPath(strPath));
    EXPECT_EQ(strPath, "");
    ASSERT_TRUE(_sys::CreateFolder(home.File("Acutix Pro")));
    WriteText(home.File("Acutix Pro/plugin.ini"), "[General]\nApplicationPath=/opt/Acutix Pro/bin\nMaxImages=1\n");
    ASSERT_TRUE(_sys::GetApplicationPath(strPath));
    // The separator is added by the reader, as the file's value ends without one, and the blank
    // needs no quotes.
    EXPECT_EQ(strPath, "/opt/Acutix Pro/bin/");
    // The folder's name keeps its case.
    ASSERT_EQ(::rename(home.File("Acutix Pro").c_str(), home.File("acutix pro").c_str()), 0);
    // The file is intact under the renamed folder, so the lookup fails on the case of the name
    // alone; this needs a file system that tells case apart.
    EXPECT_FALSE(_sys::GetApplicationPath(strPath));
}
} // namespace
