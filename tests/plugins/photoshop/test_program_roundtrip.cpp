// Both modules with the real program, headless, as an image editor would
// run them: the export module starts the program on its picture, which
// opens it as its document; the filter module starts it with its hand-over
// file, the program sends the processed picture back through its
// send-back button and the host's pixels become the program's result; with
// the program already running, the start hands over to it, nothing comes
// back and the filter still reports success. The program runs with the
// switch that ends its visit without a user (ACUTIX_TEST_HOST_ROUNDTRIP).

#include "plugins/photoshop/host/ModuleHost.h"
#include "tests/plugins/photoshop/scratchfolder.h"

#include <FreeImage.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef ACUTIX_PROGRAM
#error "the program's path is given by the build"
#endif

extern char **environ;

namespace {
using namespace acutix::photoshop;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Both sides at least 500 pixels: the program enlarges smaller pictures on
// loading, and a result of another size is refused by the filter.
constexpr int kWidth = 640;
constexpr int kHeight = 520;

// What the programs started between Begin and End write to standard
// output, read until every one of them has closed it.
class CChildOutput
{
public:
    ~CChildOutput()
    {
        End();
        if (m_reader.joinable())
            m_reader.join();
        if (m_iRead >= 0)
            ::close(m_iRead);
    }

    void Begin()
    {
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        std::fflush(stdout);
        m_iSaved = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
        ASSERT_GE(m_iSaved, 0);
        // Standard output of this process, and with it of every program it
        // starts, is the pipe; descriptor 1 is inherited, the others not.
        ASSERT_EQ(::dup2(fds[1], STDOUT_FILENO), STDOUT_FILENO);
        ::close(fds[1]);
        m_iRead = fds[0];
        m_reader = std::thread([this] { Read(); });
    }

    void End()
    {
        if (m_iSaved < 0)
            return;
        std::fflush(stdout);
        ::dup2(m_iSaved, STDOUT_FILENO);
        ::close(m_iSaved);
        m_iSaved = -1;
    }

    // Waits until every program has closed its output, at most the time
    // given; whether they all did.
    bool WaitForTheEnd(std::chrono::milliseconds timeout)
    {
        End();
        const auto end = Clock::now() + timeout;
        while (!m_bClosed && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return m_bClosed;
    }

    // Waits until the output holds the text; whether it does.
    bool WaitFor(const std::string &strText, std::chrono::milliseconds timeout)
    {
        const auto end = Clock::now() + timeout;
        while (Clock::now() < end) {
            if (Text().find(strText) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return Text().find(strText) != std::string::npos;
    }

    std::string Text()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_strText;
    }

private:
    void Read()
    {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_iRead, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_strText.append(buffer, static_cast<std::size_t>(n));
        }
        m_bClosed = true;
    }

    int m_iSaved = -1;
    int m_iRead = -1;
    std::thread m_reader;
    std::mutex m_mutex;
    std::string m_strText;
    std::atomic<bool> m_bClosed{false};
};

class ProgramRoundTripTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories(m_scratch.Root() / "home");
        fs::create_directories(m_scratch.Root() / "tmp");
        // The program's and the modules' folders of this test alone.
        ::setenv("HOME", (m_scratch.Root() / "home").c_str(), 1);
        ::setenv("TMPDIR", (m_scratch.Root() / "tmp").c_str(), 1);
        ::unsetenv("XDG_RUNTIME_DIR");
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("ACUTIX_TEST_HOST_ROUNDTRIP", "1", 1);
        ASSERT_TRUE(m_export.Load(ACUTIX_EXPORT_MODULE)) << m_export.Error();
        ASSERT_TRUE(m_filter.Load(ACUTIX_FILTER_MODULE)) << m_filter.Error();
        // The program's own start writes plugin.ini, which the modules read.
        const pid_t pid = Spawn({"-InitializeAndExit"}, nullptr);
        ASSERT_GT(pid, 0);
        ASSERT_EQ(WaitForExit(pid, std::chrono::seconds(30)), 0);
        ASSERT_TRUE(fs::exists(m_scratch.Root() / "home" / "Acutix Pro" / "plugin.ini"));
        MakePicture();
    }

    void TearDown() override
    {
        ::unsetenv("ACUTIX_TEST_HOST_ROUNDTRIP");
        for (const pid_t pid : m_running) {
            ::kill(pid, SIGKILL);
            int iStatus = 0;
            ::waitpid(pid, &iStatus, 0);
        }
    }

    // The program with the arguments; its standard output goes to the
    // descriptor given (none: this process's).
    static pid_t Spawn(const std::vector<std::string> &arguments, const int *pOutput)
    {
        std::vector<char *> argv{const_cast<char *>(ACUTIX_PROGRAM)};
        for (const std::string &strArgument : arguments)
            argv.push_back(const_cast<char *>(strArgument.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (pOutput)
            posix_spawn_file_actions_adddup2(&actions, *pOutput, STDOUT_FILENO);
        pid_t pid = 0;
        const int iError = ::posix_spawn(&pid, ACUTIX_PROGRAM, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return iError == 0 ? pid : -1;
    }

    // The exit code; -1 for a process killed or still running at the end.
    static int WaitForExit(pid_t pid, std::chrono::milliseconds timeout)
    {
        const auto end = Clock::now() + timeout;
        int iStatus = 0;
        while (Clock::now() < end) {
            const pid_t done = ::waitpid(pid, &iStatus, WNOHANG);
            if (done == pid)
                return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &iStatus, 0);
        return -1;
    }

    // A 16-bit RGB document with a gradient and fine detail for the
    // program's sharpening to work on (host samples run 0..32768).
    void MakePicture()
    {
        m_pixels.resize(static_cast<std::size_t>(kWidth) * kHeight * 3);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const bool bDot = ((x / 4) + (y / 4)) % 2 == 0;
                unsigned short *p = &m_pixels[(static_cast<std::size_t>(y) * kWidth + x) * 3];
                p[0] = static_cast<unsigned short>(4000 + x * 35 + (bDot ? 3000 : 0));
                p[1] = static_cast<unsigned short>(6000 + y * 30 + (bDot ? 3000 : 0));
                p[2] = static_cast<unsigned short>(bDot ? 20000 : 12000);
            }
        }
        m_picture.iWidth = kWidth;
        m_picture.iHeight = kHeight;
        m_picture.depth = 16;
        m_picture.planes = 3;
        m_picture.bColour = true;
        m_picture.pPixels = m_pixels.data();
    }

    // The filter module's run over the document; what the programs it
    // started wrote goes into strOutput.
    int16 RunFilter(std::string &strOutput, host::SPicture &picture)
    {
        // A program that never ends fails the test instead of holding it:
        // the host quits waiting after a minute.
        host::SHostHooks hooks;
        const auto end = Clock::now() + std::chrono::seconds(60);
        hooks.pump = [end] { return Clock::now() < end ? 0 : 1; };
        host::CHost host(m_filter, picture, {}, hooks);
        CChildOutput output;
        output.Begin();
        const int16 result = host.RunFilter();
        output.End();
        output.WaitForTheEnd(std::chrono::seconds(5));
        strOutput = output.Text();
        return result;
    }

    // The processed file the program left in the filter's folder; null when
    // it is missing or not of the type and the document's size.
    FIBITMAP *LoadProcessed(const char *pcName, FREE_IMAGE_FORMAT format, FREE_IMAGE_TYPE type) const
    {
        FIBITMAP *pBitmap = FreeImage_Load(format, Exchange("acutixfilter", pcName).c_str(), 0);
        if (pBitmap && (FreeImage_GetImageType(pBitmap) != type || FreeImage_GetWidth(pBitmap) != unsigned(kWidth) ||
                        FreeImage_GetHeight(pBitmap) != unsigned(kHeight))) {
            FreeImage_Unload(pBitmap);
            pBitmap = nullptr;
        }
        return pBitmap;
    }

    fs::path Exchange(const char *pcFolder, const char *pcFile) const
    {
        return m_scratch.Root() / "tmp" / ("acutix-" + std::to_string(::getuid())) / pcFolder / pcFile;
    }

    ScratchFolder m_scratch;
    host::CModule m_export;
    host::CModule m_filter;
    std::vector<unsigned short> m_pixels;
    host::SPicture m_picture;
    std::vector<pid_t> m_running;
};

TEST_F(ProgramRoundTripTest, TheExportModuleStartsTheProgramOnItsPicture)
{
    host::SHostSettings settings;
    settings.strDocumentName = "Ansicht (2).tif";
    host::CHost host(m_export, m_picture, settings);
    CChildOutput output;
    output.Begin();
    const int16 result = host.RunExport();
    output.End();
    ASSERT_EQ(result, kResultOk);

    // The program opens the file as its document, then the switch closes it.
    ASSERT_TRUE(output.WaitForTheEnd(std::chrono::seconds(45))) << output.Text();
    const std::string strFile = Exchange("acutiximport", "Ansicht_(2).ppm").string();
    EXPECT_NE(output.Text().find("Host round trip: opened " + strFile + "\n"), std::string::npos) << output.Text();
}

TEST_F(ProgramRoundTripTest, TheFilterGetsTheProgramsResultBack)
{
    const std::vector<unsigned short> before = m_pixels;
    std::string strOutput;
    ASSERT_EQ(RunFilter(strOutput, m_picture), kResultOk) << strOutput;
    EXPECT_NE(strOutput.find("Host round trip: pressing \"Export -> Photoshop\""), std::string::npos) << strOutput;

    // The host's pixels are the file the program wrote, within the one
    // level the host's 16-bit samples lose (file 2v and 2v + 1 are host v,
    // 65535 is 32768).
    FIBITMAP *pBitmap = LoadProcessed("Unknown_Processed.ppm", FIF_PPMRAW, FIT_RGB16);
    ASSERT_NE(pBitmap, nullptr);
    int iWorst = 0;
    std::size_t uChanged = 0;
    for (int y = 0; y < kHeight; ++y) {
        const auto *pRow = reinterpret_cast<const FIRGB16 *>(FreeImage_GetScanLine(pBitmap, kHeight - 1 - y));
        for (int x = 0; x < kWidth; ++x) {
            const WORD file[3] = {pRow[x].red, pRow[x].green, pRow[x].blue};
            for (int c = 0; c < 3; ++c) {
                const std::size_t i = (static_cast<std::size_t>(y) * kWidth + x) * 3 + c;
                const int iExpected = file[c] == 65535 ? 32768 : file[c] / 2;
                iWorst = std::max(iWorst, std::abs(int(m_pixels[i]) - iExpected));
                uChanged += std::abs(int(m_pixels[i]) - int(before[i])) > 2 ? 1 : 0;
            }
        }
    }
    FreeImage_Unload(pBitmap);
    EXPECT_LE(iWorst, 1);
    EXPECT_GT(uChanged, m_pixels.size() / 10) << "the program's result differs from the input";
}

// A 32-bit document goes out and back as PFM files: the host's floats are
// the program's file as it is.
TEST_F(ProgramRoundTripTest, TheFilterGetsTheProgramsResultBackAsFloats)
{
    std::vector<float> floats(m_pixels.size());
    for (std::size_t i = 0; i < floats.size(); ++i)
        floats[i] = static_cast<float>(m_pixels[i]) / 32768.0f;
    const std::vector<float> before = floats;
    host::SPicture picture = m_picture;
    picture.depth = 32;
    picture.pPixels = floats.data();
    std::string strOutput;
    ASSERT_EQ(RunFilter(strOutput, picture), kResultOk) << strOutput;

    FIBITMAP *pBitmap = LoadProcessed("Unknown_Processed.pfm", FIF_PFM, FIT_RGBF);
    ASSERT_NE(pBitmap, nullptr);
    double dWorst = 0.0;
    std::size_t uChanged = 0;
    for (int y = 0; y < kHeight; ++y) {
        const auto *pRow = reinterpret_cast<const float *>(FreeImage_GetScanLine(pBitmap, kHeight - 1 - y));
        for (int i = 0; i < kWidth * 3; ++i) {
            const std::size_t k = static_cast<std::size_t>(y) * kWidth * 3 + i;
            dWorst = std::max(dWorst, std::abs(double(floats[k]) - double(pRow[i])));
            uChanged += std::abs(floats[k] - before[k]) > 2.0f / 32768.0f ? 1 : 0;
        }
    }
    FreeImage_Unload(pBitmap);
    EXPECT_LE(dWorst, 1e-6);
    EXPECT_GT(uChanged, floats.size() / 10) << "the program's result differs from the input";
}

TEST_F(ProgramRoundTripTest, WithTheProgramRunningNothingComesBackAndTheFilterSucceeds)
{
    // The running instance, started without a picture.
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const pid_t first = Spawn({}, &fds[1]);
    ::close(fds[1]);
    ASSERT_GT(first, 0);
    m_running.push_back(first);
    std::string strFirst;
    std::mutex mutex;
    std::thread reader([&] {
        char buffer[4096];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
            const std::lock_guard<std::mutex> lock(mutex);
            strFirst.append(buffer, static_cast<std::size_t>(n));
        }
    });
    const auto firstSaid = [&](const std::string &strText, std::chrono::milliseconds timeout) {
        const auto end = Clock::now() + timeout;
        for (;;) {
            {
                const std::lock_guard<std::mutex> lock(mutex);
                if (strFirst.find(strText) != std::string::npos)
                    return true;
            }
            if (Clock::now() >= end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    const bool bStarted = firstSaid("Startup-Time:", std::chrono::seconds(45));

    if (bStarted) {
        const std::vector<unsigned short> before = m_pixels;
        std::string strOutput;
        EXPECT_EQ(RunFilter(strOutput, m_picture), kResultOk) << strOutput;
        // The filter's start handed over and ended (its lines go to the
        // start-up log).
        std::ifstream log(m_scratch.Root() / "home" / "Acutix Pro" / "startup.log");
        const std::string strLog((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        EXPECT_NE(strLog.find("Application already running: terminating\n"), std::string::npos) << strLog;
        EXPECT_EQ(m_pixels, before);
        // The running window got the hand-over file and refused it.
        EXPECT_TRUE(
            firstSaid("Message received: " + Exchange("acutixfilter", "Data.lif").string(), std::chrono::seconds(10)));
        EXPECT_FALSE(fs::exists(Exchange("acutixfilter", "Unknown_Processed.ppm")));
    }

    ::kill(first, SIGKILL);
    int iStatus = 0;
    ::waitpid(first, &iStatus, 0);
    m_running.clear();
    reader.join();
    ::close(fds[0]);
    ASSERT_TRUE(bStarted) << strFirst;
}
} // namespace
