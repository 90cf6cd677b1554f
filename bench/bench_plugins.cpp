// The plug-in modules on a 24 MP document (6000 x 4000, RGB 16-bit and RGB
// 32-bit float) on tmpfs, beside FreeImage writing and reading the same
// picture as a 16-bit PPM (and as a PFM).
//
// - BM_ExportModule: the export module's whole run (the exchange file
//   written, the program started; a stand-in script takes the program's
//   place and ends at once).
// - BM_FilterModule/<depth>/0: the filter's way out: from its first data
//   request to the moment its wait begins (the exchange file and Data.lif
//   written, the program started); the wait's first 100 ms pause is taken
//   off.
// - BM_FilterModule/<depth>/1: the filter's read-back: from the end of its
//   wait to its last data request (the processed file read into the
//   host's output rows). The stand-in gives the exchange file back
//   unchanged, as a hard link.
//
// The exchange folders and the peers' files lie in a fresh folder of
// /dev/shm (ACUTIX_BENCH_SHM names another tmpfs folder).

#include "plugins/photoshop/host/ModuleHost.h"

#include <FreeImage.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#ifndef ACUTIX_EXPORT_MODULE
#error "the modules' paths are given by the build"
#endif

namespace
{
using namespace acutix::photoshop;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

fs::path& Scratch()
{
    static fs::path folder;
    return folder;
}

// The document of the depth, made once: a gradient with fine detail.
host::SPicture& Picture(int iDepth)
{
    static std::vector<unsigned short> pixels16;
    static std::vector<float> pixels32;
    static host::SPicture pictures[2];
    host::SPicture& picture = pictures[iDepth == 16 ? 0 : 1];
    if (picture.pPixels)
        return picture;
    const std::size_t uSamples = std::size_t(kWidth) * kHeight * 3;
    if (iDepth == 16)
        pixels16.resize(uSamples);
    else
        pixels32.resize(uSamples);
    for (std::size_t i = 0; i < uSamples; ++i) {
        const unsigned v = static_cast<unsigned>((i * 2654435761u) >> 7) % 32769u;
        if (iDepth == 16)
            pixels16[i] = static_cast<unsigned short>(v);
        else
            pixels32[i] = static_cast<float>(v) / 32768.0f;
    }
    picture.iWidth = kWidth;
    picture.iHeight = kHeight;
    picture.depth = static_cast<int16>(iDepth);
    picture.planes = 3;
    picture.bColour = true;
    picture.pPixels = iDepth == 16 ? static_cast<void*>(pixels16.data()) : static_cast<void*>(pixels32.data());
    return picture;
}

const host::CModule& Module(bool bFilter)
{
    static host::CModule modules[2];
    host::CModule& module = modules[bFilter ? 1 : 0];
    if (!module.IsLoaded())
        module.Load(bFilter ? ACUTIX_FILTER_MODULE : ACUTIX_EXPORT_MODULE);
    return module;
}

void BM_ExportModule(benchmark::State& state)
{
    const int iDepth = static_cast<int>(state.range(0));
    if (!Module(false).IsLoaded()) {
        state.SkipWithError(Module(false).Error().c_str());
        return;
    }
    host::CHost host(Module(false), Picture(iDepth));
    for (auto _ : state) {
        const int16 result = host.RunExport();
        if (result != kResultOk) {
            state.SkipWithError(("export module: " + std::to_string(result)).c_str());
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kWidth) * kHeight * 3 * (iDepth == 16 ? 2 : 4));
}
BENCHMARK(BM_ExportModule)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)
    ->ReportAggregatesOnly(true)->UseRealTime();

void BM_FilterModule(benchmark::State& state)
{
    const int iDepth = static_cast<int>(state.range(0));
    const bool bReadBack = state.range(1) != 0;
    if (!Module(true).IsLoaded()) {
        state.SkipWithError(Module(true).Error().c_str());
        return;
    }
    // The moments of the module's data requests and of the wait's pumps.
    Clock::time_point firstRequest, lastRequest, firstPump, lastPump;
    bool bFirstRequest = true;
    bool bWaited = false;
    host::SHostHooks hooks;
    hooks.advance = [&](int) -> int16 {
        lastRequest = Clock::now();
        if (bFirstRequest)
            firstRequest = lastRequest, bFirstRequest = false;
        return kResultOk;
    };
    hooks.pump = [&]() {
        lastPump = Clock::now();
        if (!bWaited)
            firstPump = lastPump, bWaited = true;
        return 0;
    };
    host::SPicture& picture = Picture(iDepth);
    host::CHost host(Module(true), picture, {}, hooks);
    for (auto _ : state) {
        bFirstRequest = true;
        bWaited = false;
        const int16 result = host.RunFilter();
        if (result != kResultOk || !bWaited) {
            state.SkipWithError(("filter module: " + std::to_string(result)).c_str());
            return;
        }
        const std::chrono::duration<double> phase =
            bReadBack ? lastRequest - lastPump : firstPump - firstRequest - std::chrono::milliseconds(100);
        state.SetIterationTime(phase.count());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kWidth) * kHeight * 3 * (iDepth == 16 ? 2 : 4));
}
BENCHMARK(BM_FilterModule)->ArgsProduct({{16, 32}, {0, 1}})->ArgNames({"depth", "readback"})
    ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->UseManualTime();

// The same picture as FreeImage holds it (16-bit samples 0..65535 or
// floats), for the peers.
FIBITMAP* PeerBitmap(int iDepth)
{
    static FIBITMAP* bitmaps[2] = {nullptr, nullptr};
    FIBITMAP*& bitmap = bitmaps[iDepth == 16 ? 0 : 1];
    if (bitmap)
        return bitmap;
    const host::SPicture& picture = Picture(iDepth);
    bitmap = FreeImage_AllocateT(iDepth == 16 ? FIT_RGB16 : FIT_RGBF, kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        BYTE* pRow = FreeImage_GetScanLine(bitmap, kHeight - 1 - y);
        const std::size_t uFirst = std::size_t(y) * kWidth * 3;
        for (int i = 0; i < kWidth * 3; ++i) {
            if (iDepth == 16) {
                const unsigned v = static_cast<const unsigned short*>(picture.pPixels)[uFirst + i];
                reinterpret_cast<WORD*>(pRow)[i] = static_cast<WORD>(v >= 32768 ? 65535 : v * 2);
            } else
                reinterpret_cast<float*>(pRow)[i] = static_cast<const float*>(picture.pPixels)[uFirst + i];
        }
    }
    return bitmap;
}

// FreeImage writing the picture: as a 16-bit PPM (both depths' 16-bit
// form), and the float picture as a PFM.
void BM_FreeImageWrite(benchmark::State& state)
{
    const int iDepth = static_cast<int>(state.range(0));
    const FREE_IMAGE_FORMAT format = iDepth == 16 ? FIF_PPMRAW : FIF_PFM;
    FIBITMAP* pBitmap = PeerBitmap(iDepth);
    const std::string strPath = (Scratch() / (iDepth == 16 ? "peer.ppm" : "peer.pfm")).string();
    for (auto _ : state) {
        if (!FreeImage_Save(format, pBitmap, strPath.c_str(), 0)) {
            state.SkipWithError("FreeImage could not write");
            return;
        }
    }
}
BENCHMARK(BM_FreeImageWrite)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)
    ->ReportAggregatesOnly(true)->UseRealTime();

// FreeImage reading the file it wrote.
void BM_FreeImageRead(benchmark::State& state)
{
    const int iDepth = static_cast<int>(state.range(0));
    const FREE_IMAGE_FORMAT format = iDepth == 16 ? FIF_PPMRAW : FIF_PFM;
    const std::string strPath = (Scratch() / (iDepth == 16 ? "peer.ppm" : "peer.pfm")).string();
    if (!fs::exists(strPath) && !FreeImage_Save(format, PeerBitmap(iDepth), strPath.c_str(), 0)) {
        state.SkipWithError("FreeImage could not write");
        return;
    }
    for (auto _ : state) {
        FIBITMAP* pBitmap = FreeImage_Load(format, strPath.c_str(), 0);
        if (!pBitmap) {
            state.SkipWithError("FreeImage could not read");
            return;
        }
        FreeImage_Unload(pBitmap);
    }
}
BENCHMARK(BM_FreeImageRead)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)
    ->ReportAggregatesOnly(true)->UseRealTime();

// A home with plugin.ini naming a stand-in for the program: a script that
// gives a hand-over's picture back unchanged and otherwise ends at once.
bool PrepareScratch()
{
    const char* pcBase = std::getenv("ACUTIX_BENCH_SHM");
    std::string strPattern = std::string(pcBase ? pcBase : "/dev/shm") + "/acutix-bench-plugins-XXXXXX";
    if (!::mkdtemp(strPattern.data()))
        return false;
    Scratch() = strPattern;
    const fs::path home = Scratch() / "home";
    const fs::path program = Scratch() / "program";
    fs::create_directories(home / "Acutix Pro");
    fs::create_directories(Scratch() / "tmp");
    fs::create_directories(program);
    const fs::path script = program / ACUTIX_EXECUTABLE_NAME;
    std::ofstream(script) << "#!/bin/sh\n"
                             "case \"$1\" in\n"
                             "*/Data.lif)\n"
                             "  d=${1%/Data.lif}\n"
                             "  for e in ppm pfm; do\n"
                             "    if [ -f \"$d/Unknown.$e\" ]; then ln -f \"$d/Unknown.$e\" \"$d/Unknown_Processed.$e\"; fi\n"
                             "  done;;\n"
                             "esac\n";
    fs::permissions(script, fs::perms::owner_all);
    std::ofstream(home / "Acutix Pro" / "plugin.ini") << "[General]\nApplicationPath=" << program.string()
                                                      << "\nMaxImages=1\n";
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("TMPDIR", (Scratch() / "tmp").c_str(), 1);
    ::unsetenv("XDG_RUNTIME_DIR");
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (!PrepareScratch()) {
        std::fprintf(stderr, "bench_plugins: no scratch folder on tmpfs\n");
        return 1;
    }
    FreeImage_Initialise(FALSE);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(Scratch());
    return 0;
}
