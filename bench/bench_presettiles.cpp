// The preset tiles after opening a picture: for every installed system preset
// (acutixpp_v3_*.ini in the source tree's resources/settings), what one tile
// does: InitBuffer of the 1224 x 816 preview into the 230 x 160 tile buffer,
// then Process of the preset on it as a tile preview.
//
// The preview is the generated 16-bit test picture (smooth shading, fine
// detail and a little noise), made once. The tiles are computed as for a
// 6000 x 4000 photo, so that the operators scale their radii to the tile as
// they do in the program. The dock stands at built-in sharpening preset 1
// with no film type, as after start-up.
//
// BM_PresetTile/<preset>: one tile. BM_AllPresetTiles: every tile in a row,
// with the time per tile as a counter.
// Argument: threads (1, 0 = all).

#include "engine/core/MP_calc.h"
#include "engine/core/openclmanager.h"
#include "model/postprocessing.h"
#include "tools/imagefile.h"
#include "bench/presetonepanel.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QThread>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kPreviewWidth = 1224;
constexpr int kPreviewHeight = 816;
constexpr unsigned kPhotoWidth = 6000;
constexpr unsigned kPhotoHeight = 4000;
const QSize kTileSize(230, 160);

const SToolPicture &Preview()
{
    static const SToolPicture picture = MakeToolTestPicture(kPreviewWidth, kPreviewHeight);
    return picture;
}

QStringList PresetFiles()
{
    const QDir folder(QStringLiteral(ACUTIX_SYSTEM_PRESETS_DIR));
    QStringList files = folder.entryList({QStringLiteral("acutixpp_v3_*.ini")}, QDir::Files, QDir::Name);
    for (QString &file : files)
        file = folder.filePath(file);
    return files;
}

// The engine, the panel and the loaded presets for one benchmark run.
class CTileBench
{
public:
    explicit CTileBench(int threads)
    {
        MP_UI_Init("", threads);
        MP_UI_SetCalcMode(MP_CALCMODE_CPU);
        MP_UI_SetShowExecuteKernelOutput(0);
        MP_UI_SetUseMultithreadingMode(threads == 1 ? 0 : 1);
        PostProcessingSeams::RegisterPanel(&m_Panel);
        for (const QString &file : PresetFiles()) {
            auto preset = std::make_unique<CPostProcessing>();
            preset->SetSettingsPath(file);
            if (!preset->FromSettings()) {
                m_strError = "cannot read " + file.toStdString();
                return;
            }
            m_Presets.push_back(std::move(preset));
        }
        if (m_Presets.empty())
            m_strError = "no system preset in " ACUTIX_SYSTEM_PRESETS_DIR;
    }
    ~CTileBench()
    {
        m_Presets.clear();
        CPostProcessing::DeleteBuffer();
        PostProcessingSeams::RegisterPanel(nullptr);
        OpenCLManager::destroy();
        MP_UI_Release();
    }

    const std::string &Error() const { return m_strError; }
    size_t Count() const { return m_Presets.size(); }

    // What one preset tile computes.
    void RenderTile(size_t preset)
    {
        const SToolPicture &preview = Preview();
        CPostProcessing::InitBuffer(const_cast<uint16_t *>(preview.pixels.data()),
                                    QSize(preview.width, preview.height), kTileSize, true);
        m_Presets[preset]->Process(kPhotoWidth, kPhotoHeight, true);
    }

private:
    CPresetOnePanel m_Panel;
    std::vector<std::unique_ptr<CPostProcessing>> m_Presets;
    std::string m_strError;
};

int Threads(const benchmark::State &state)
{
    const int threads = static_cast<int>(state.range(0));
    return threads == 0 ? QThread::idealThreadCount() : threads;
}

void BM_PresetTile(benchmark::State &state, size_t preset)
{
    const int threads = Threads(state);
    CTileBench bench(threads);
    if (!bench.Error().empty() || preset >= bench.Count()) {
        state.SkipWithError(bench.Error().empty() ? "preset missing" : bench.Error().c_str());
        return;
    }
    bench.RenderTile(preset); // first touch of the working memory
    for (auto _ : state) {
        bench.RenderTile(preset);
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = threads;
}

void BM_AllPresetTiles(benchmark::State &state)
{
    const int threads = Threads(state);
    CTileBench bench(threads);
    if (!bench.Error().empty()) {
        state.SkipWithError(bench.Error().c_str());
        return;
    }
    for (size_t i = 0; i < bench.Count(); ++i)
        bench.RenderTile(i);
    for (auto _ : state) {
        for (size_t i = 0; i < bench.Count(); ++i)
            bench.RenderTile(i);
        benchmark::ClobberMemory();
    }
    const double tiles = static_cast<double>(bench.Count());
    state.counters["threads"] = threads;
    state.counters["tiles"] = tiles;
    // Seconds per tile, printed in the run's time unit by the reporter as s.
    state.counters["per tile"] = benchmark::Counter(tiles, benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
}

// One benchmark per installed preset, named after its file.
[[maybe_unused]] const bool kRegistered = [] {
    const QStringList files = PresetFiles();
    for (qsizetype i = 0; i < files.size(); ++i) {
        const std::string name = "BM_PresetTile/" + QFileInfo(files[i]).completeBaseName().toStdString();
        benchmark::RegisterBenchmark(name.c_str(), BM_PresetTile, static_cast<size_t>(i))
            ->Arg(1)
            ->Arg(0)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    return true;
}();
} // namespace

BENCHMARK(BM_AllPresetTiles)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
