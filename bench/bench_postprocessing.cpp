// The post-processing run as every slider move runs it: InitBuffer of the
// working picture and Process of the default chain, the first system preset
// (looked up in "settings" beside the benchmark's folder, as the program
// finds it) followed by the dock's sharpening and tone pass at the built-in
// sharpening preset 1 ("Originalbild-Deblur"), with the measures a full run
// makes for the dock.
//
// The photo is the file named by ACUTIX_BENCH_PHOTO (the peers' 16-bit TIFF),
// else the generated 6000 x 4000 test picture; the preview is the photo
// scaled to 1224 x 816.
//
// Arguments: size (0 the 1224 x 816 preview, 1 the photo), threads (1, 0 = all).

#include "engine/core/MP_calc.h"
#include "engine/core/openclmanager.h"
#include "model/postprocessing.h"
#include "bench/benchphoto.h"
#include "tools/imagefile.h"
#include "bench/presetonepanel.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QThread>

#include <benchmark/benchmark.h>


namespace
{
bool LoadFirstSystemPreset(CPostProcessing &preset)
{
    const QDir folder(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -3)
                      + QStringLiteral("/settings"));
    const QStringList files = folder.entryList({QStringLiteral("acutixpp_v3_*.ini")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        return false;
    preset.SetSettingsPath(folder.filePath(files.first()));
    return preset.FromSettings();
}

void BM_PostProcessingRun(benchmark::State &state)
{
    const bool photo = state.range(0) == 1;
    int threads = static_cast<int>(state.range(1));
    if (threads == 0)
        threads = QThread::idealThreadCount();
    MP_UI_Init("", threads);
    MP_UI_SetCalcMode(MP_CALCMODE_CPU);
    MP_UI_SetShowExecuteKernelOutput(0);
    MP_UI_SetUseMultithreadingMode(threads == 1 ? 0 : 1);

    CPresetOnePanel panel;
    PostProcessingSeams::RegisterPanel(&panel);
    CPostProcessing preset;
    if (!LoadFirstSystemPreset(preset)) {
        state.SkipWithError("no system preset in settings beside the benchmark");
        PostProcessingSeams::RegisterPanel(nullptr);
        MP_UI_Release();
        return;
    }

    const SToolPicture &full = BenchPhoto();
    std::vector<uint16_t> previewPixels;
    const uint16_t *source = full.pixels.data();
    QSize size(full.width, full.height);
    if (!photo) {
        // The preview the document keeps: the photo scaled into 1224 x 816.
        CPostProcessing::InitBuffer(const_cast<uint16_t *>(full.pixels.data()), size, QSize(1224, 816), true);
        size = CPostProcessing::_s_PreviewSize;
        const unsigned short *b = CPostProcessing::_s_pusPreviewBuffer;
        previewPixels.assign(b, b + static_cast<size_t>(size.width()) * size.height() * 3);
        source = previewPixels.data();
    }

    auto run = [&] {
        CPostProcessing::InitBuffer(const_cast<uint16_t *>(source), size, size, false);
        preset.Process(static_cast<unsigned>(size.width()), static_cast<unsigned>(size.height()), false);
    };
    run(); // first touch of the working memory
    for (auto _ : state) {
        run();
        benchmark::ClobberMemory();
    }
    state.SetLabel(photo ? "photo" : "preview 1224x816");
    SetPictureCounters(state, threads, static_cast<double>(size.width()) * size.height());
    CPostProcessing::DeleteBuffer();
    PostProcessingSeams::RegisterPanel(nullptr);
    OpenCLManager::destroy();
    MP_UI_Release();
}
BENCHMARK(BM_PostProcessingRun)
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
} // namespace
