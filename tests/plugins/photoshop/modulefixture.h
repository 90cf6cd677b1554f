#pragma once
// The test host's shared parts: both built modules loaded once, a private
// home and temporary base per test, the stand-in installed as the program
// through the program's own plugin.ini writer, and generated pictures.

#include "helper/settingsfile.h"
#include "plugins/photoshop/common/Start.h"
#include "plugins/photoshop/host/ModuleHost.h"
#include "tests/plugins/photoshop/scratchfolder.h"
#include "tests/support/standinrecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#if !defined(ACUTIX_EXPORT_MODULE) || !defined(ACUTIX_FILTER_MODULE) || !defined(ACUTIX_STANDIN_PROGRAM)
#error "the modules' and the stand-in's paths are given by the build"
#endif

namespace modulehost {
using namespace acutix::photoshop;
namespace fs = std::filesystem;

// A generated picture and the memory it lives in. Samples follow a known
// gradient over column, row and plane.
struct SGenerated
{
    std::vector<unsigned char> bytes;
    host::SPicture picture;

    SGenerated(int32 iWidth, int32 iHeight, int16 depth, bool bColour, bool bTransparency)
    {
        picture.iWidth = iWidth;
        picture.iHeight = iHeight;
        picture.depth = depth;
        picture.bColour = bColour;
        picture.planes = static_cast<int16>((bColour ? 3 : 1) + (bTransparency ? 1 : 0));
        bytes.resize(picture.RowBytes() * static_cast<std::size_t>(iHeight));
        picture.pPixels = bytes.data();
        for (int32 y = 0; y < iHeight; ++y)
            for (int32 x = 0; x < iWidth; ++x)
                for (int p = 0; p < picture.planes; ++p)
                    Set(x, y, p, static_cast<unsigned>(x * 37 + y * 101 + p * 997));
    }

    SGenerated(const SGenerated &other)
        : bytes(other.bytes)
        , picture(other.picture)
    {
        picture.pPixels = bytes.data();
    }
    SGenerated &operator=(const SGenerated &) = delete;

    std::size_t Index(int32 x, int32 y, int p) const
    {
        return static_cast<std::size_t>(y) * picture.RowBytes() + static_cast<std::size_t>(x) * picture.PixelBytes() +
               static_cast<std::size_t>(p) * picture.SampleBytes();
    }
    // The sample for a seed: 8 bits 0..255, 16 bits 0..32768, floats 0..1.
    void Set(int32 x, int32 y, int p, unsigned uSeed)
    {
        unsigned char *pSample = &bytes[Index(x, y, p)];
        if (picture.depth == 8)
            *pSample = static_cast<unsigned char>(uSeed % 256);
        else if (picture.depth == 16) {
            const auto value = static_cast<std::uint16_t>(uSeed % 32769);
            std::memcpy(pSample, &value, 2);
        } else {
            const float value = static_cast<float>(uSeed % 1001) / 1000.0f;
            std::memcpy(pSample, &value, 4);
        }
    }
    // The sample as a double: 8 and 16 bits as integers, floats as they are.
    double Get(int32 x, int32 y, int p) const
    {
        const unsigned char *pSample = &bytes[Index(x, y, p)];
        if (picture.depth == 8)
            return *pSample;
        if (picture.depth == 16) {
            std::uint16_t value;
            std::memcpy(&value, pSample, 2);
            return value;
        }
        float value;
        std::memcpy(&value, pSample, 4);
        return value;
    }
};

// One kind of picture of a table.
struct SKind
{
    int16 depth;
    bool bColour;
    bool bTransparency;
};

inline std::string KindName(const ::testing::TestParamInfo<SKind> &info)
{
    return std::string(info.param.bColour ? "Rgb" : "Grey") + std::to_string(info.param.depth) +
           (info.param.bTransparency ? "WithTransparency" : "");
}

inline const std::vector<SKind> &EveryKind()
{
    static const std::vector<SKind> kinds = {
        {8, true, false},  {8, true, true},  {8, false, false},  {8, false, true},
        {16, true, false}, {16, true, true}, {16, false, false}, {16, false, true},
        {32, true, false}, {32, true, true}, {32, false, false}, {32, false, true},
    };
    return kinds;
}

inline std::string Content(const fs::path &path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The number of descriptors the process holds open.
inline int OpenDescriptors()
{
    int iCount = 0;
    for ([[maybe_unused]] const auto &entry : fs::directory_iterator("/proc/self/fd"))
        ++iCount;
    return iCount;
}

// Loads both modules once; gives every test its own home folder, temporary
// base and argument record.
class ModuleTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_pExport = new host::CModule;
        s_pFilter = new host::CModule;
        ASSERT_TRUE(s_pExport->Load(ACUTIX_EXPORT_MODULE)) << s_pExport->Error();
        ASSERT_TRUE(s_pFilter->Load(ACUTIX_FILTER_MODULE)) << s_pFilter->Error();
    }
    static void TearDownTestSuite()
    {
        delete s_pExport;
        delete s_pFilter;
        s_pExport = s_pFilter = nullptr;
    }

    void SetUp() override
    {
        m_root = m_scratch.Root();
        fs::create_directories(m_root / "home");
        ::setenv("HOME", (m_root / "home").c_str(), 1);
        UseTemporaryBase(m_root / "run");
        ::setenv("STANDIN_RECORD", Record().c_str(), 1);
        ::unsetenv("STANDIN_SLEEP_MS");
        ::unsetenv("STANDIN_RESULT");
    }

    // The private base the modules put their exchange folders in.
    void UseTemporaryBase(const fs::path &base)
    {
        fs::create_directories(base);
        ::chmod(base.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", base.c_str(), 1);
        m_base = base;
    }
    fs::path ExportFolder() const { return m_base / "acutiximport"; }
    fs::path FilterFolder() const { return m_base / "acutixfilter"; }
    fs::path Record() const { return m_root / "arguments"; }

    // The stand-in as the program, in a folder with a blank in its name,
    // and plugin.ini as the program writes it.
    void InstallProgram(const std::string &strFolder = "Acutix Pro")
    {
        const fs::path folder = m_root / strFolder / "bin";
        fs::create_directories(folder);
        fs::create_directories(m_root / "home" / "Acutix Pro");
        fs::copy_file(ACUTIX_STANDIN_PROGRAM, folder / _sys::kExecutableName, fs::copy_options::overwrite_existing);
        WritePluginIni(QString::fromStdString(folder.string()));
    }

    // The stand-in's arguments; empty when it was not started. The export
    // module does not wait for the program, so this waits for its record.
    std::vector<std::string> RecordedArguments(int iWaitMs) const
    {
        return TestStandin::RecordedArguments(Record(), iWaitMs);
    }

    static std::vector<std::string> FilesIn(const fs::path &folder)
    {
        std::vector<std::string> names;
        if (fs::is_directory(folder))
            for (const auto &entry : fs::directory_iterator(folder))
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    static host::CModule *s_pExport;
    static host::CModule *s_pFilter;
    ScratchFolder m_scratch;
    fs::path m_root;
    fs::path m_base;
};

inline host::CModule *ModuleTest::s_pExport = nullptr;
inline host::CModule *ModuleTest::s_pFilter = nullptr;
} // namespace modulehost
