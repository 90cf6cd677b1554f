// Starting the program from a plug-in: the program that plugin.ini names,
// one argument, no shell; the filter's wait with the host's event pump.

#include "plugins/photoshop/common/Start.h"
#include "tests/plugins/photoshop/scratchfolder.h"
#include "tests/support/standinrecord.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>

#ifndef ACUTIX_STANDIN_PROGRAM
#error "the stand-in program's path is given by the build"
#endif

namespace {
using namespace acutix::photoshop;
namespace fs = std::filesystem;

class StartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = m_scratch.Root();
        fs::create_directories(m_root / "home" / "Acutix Pro");
        // The program's folder has a blank in its name.
        fs::create_directories(m_root / "Acutix Pro" / "bin");
        ::setenv("HOME", (m_root / "home").c_str(), 1);
        ::setenv("STANDIN_RECORD", Record().c_str(), 1);
        ::unsetenv("STANDIN_SLEEP_MS");
    }
    fs::path Record() const { return m_root / "arguments"; }
    // plugin.ini as the program writes it, naming the folder of a copy of
    // the stand-in under the program's file name.
    void InstallStandin()
    {
        const fs::path folder = m_root / "Acutix Pro" / "bin";
        fs::copy_file(ACUTIX_STANDIN_PROGRAM, folder / _sys::kExecutableName);
        std::ofstream(m_root / "home" / "Acutix Pro" / "plugin.ini")
            << "[General]\nApplicationPath=" << folder.string() << "\nMaxImages=1\n";
    }
    std::vector<std::string> RecordedArguments(int iWaitMs = 5000) const
    {
        return TestStandin::RecordedArguments(Record(), iWaitMs);
    }

    ScratchFolder m_scratch;
    fs::path m_root;
};

TEST_F(StartTest, ExportStartLeavesNoChildToTheHost)
{
    EXPECT_EQ(_sys::StartApplication("/tmp/a.ppm"), kResultCannotStart); // no plugin.ini
    InstallStandin();
    const std::string strImage = "/tmp/acutiximport/Mein Bild \"1\" $HOME.ppm";
    EXPECT_EQ(_sys::StartApplication(strImage), kResultOk);
    EXPECT_EQ(RecordedArguments(), std::vector<std::string>{strImage});
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);

    EXPECT_EQ(_sys::StartApplication(std::string(5000, 'x')), kResultCannotStart); // never cut
    fs::remove(m_root / "Acutix Pro" / "bin" / _sys::kExecutableName);
    EXPECT_EQ(_sys::StartApplication("/tmp/a.ppm"), kResultCannotStart);
}

struct SPump
{
    int iTicks = 0;
    int iAnswer = 0;
};

int Pump(void *pWindow)
{
    auto *pPump = static_cast<SPump *>(pWindow);
    ++pPump->iTicks;
    return pPump->iAnswer;
}

TEST_F(StartTest, FilterWaitsPumpingTheHostsEvents)
{
    SPump pump;
    const PlatformData platform{&pump, Pump, nullptr};
    EXPECT_EQ(_sys::StartApplicationAndWait(nullptr, "/tmp/Data.lif", true), kResultCannotStart);
    EXPECT_EQ(_sys::StartApplicationAndWait(&platform, "/tmp/Data.lif", true), kResultCannotStart);

    InstallStandin();
    ::setenv("STANDIN_SLEEP_MS", "300", 1);
    EXPECT_EQ(_sys::StartApplicationAndWait(&platform, "/tmp/acutix filter/Data.lif", true), kResultOk);
    EXPECT_GE(pump.iTicks, 2);
    EXPECT_EQ(RecordedArguments(), std::vector<std::string>{"/tmp/acutix filter/Data.lif"});

    // The host quits: the program is left running.
    fs::remove(Record());
    ::setenv("STANDIN_SLEEP_MS", "500", 1);
    pump = SPump{0, 1};
    EXPECT_EQ(_sys::StartApplicationAndWait(&platform, "/tmp/Data.lif", true), kResultCannotStart);
    EXPECT_EQ(pump.iTicks, 1);
    int iStatus = 0;
    ASSERT_GT(::waitpid(-1, &iStatus, 0), 0); // still ours, and it ends on its own
    EXPECT_TRUE(WIFEXITED(iStatus));
}
} // namespace
