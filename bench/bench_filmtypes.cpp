// The film stage of one shipped film look, "Tungsten Cinema" (palette,
// vignette, gradation, brightness and contrast, temperature, grain and aura),
// chosen in the post-processing dock at intensity 100 % and its own graining:
// the stage alone, in place on the working picture, as every recomputation
// with that look runs it.
//
// The photo is the file named by ACUTIX_BENCH_PHOTO (the peers' 16-bit TIFF),
// else the generated 6000 x 4000 test picture; the preview is the photo
// scaled to 1224 x 816. The stage runs over its own result again in every
// iteration; its operators cost the same whatever the picture holds.
//
// Arguments: size (0 the 1224 x 816 preview, 1 the photo), threads (1, 0 = all).

#include "app/frame/GUI_ComboBox.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "engine/core/MP_calc.h"
#include "engine/core/openclmanager.h"
#include "model/postprocessing.h"
#include "bench/benchphoto.h"
#include "tools/imagefile.h"

#include <QtCore/QThread>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include <unistd.h>

namespace
{
void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "bench_filmtypes";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
}

void BM_FilmStage(benchmark::State &state)
{
    const bool photo = state.range(0) == 1;
    int threads = static_cast<int>(state.range(1));
    if (threads == 0)
        threads = QThread::idealThreadCount();
    EnsureApplication();
    MP_UI_Init("", threads);
    MP_UI_SetCalcMode(MP_CALCMODE_CPU);
    MP_UI_SetShowExecuteKernelOutput(0);
    MP_UI_SetUseMultithreadingMode(threads == 1 ? 0 : 1);

    // The dock reads the shipped film-type file and answers the pipeline's
    // film table.
    OrvPostProcessingDockWidget::SetFilmTypeFile(QStringLiteral(ACUTIX_SYSTEM_PRESETS_DIR "/filmtypes_acutix.xml"));
    std::unique_ptr<OrvPostProcessingDockWidget> dock;
    {
        // The construction's timing lines are not the benchmark's.
        const int out = dup(1);
        std::freopen("/dev/null", "w", stdout);
        dock = std::make_unique<OrvPostProcessingDockWidget>(QStringLiteral("Expertenmodus"), nullptr);
        std::fflush(stdout);
        dup2(out, 1);
        close(out);
    }
    const int index = dock->m_pFilmTypComboBox->findText(QStringLiteral("Tungsten Cinema"));
    if (index < 0) {
        state.SkipWithError("the shipped film-type file has no \"Tungsten Cinema\"");
        dock.reset();
        MP_UI_Release();
        return;
    }
    dock->m_pFilmTypComboBox->setCurrentIndex(index);
    CPostProcessing preset;
    dock->SetCurrentPostProcessing(&preset);
    preset.SetProcessData();

    const SToolPicture &full = BenchPhoto();
    const uint16_t *source = full.pixels.data();
    QSize size(full.width, full.height);
    CPostProcessing::InitBuffer(const_cast<uint16_t *>(source), size, photo ? size : QSize(1224, 816), !photo);
    unsigned short *buffer = photo ? CPostProcessing::_s_pusBuffer : CPostProcessing::_s_pusPreviewBuffer;
    size = photo ? CPostProcessing::_s_Size : CPostProcessing::_s_PreviewSize;

    auto run = [&] {
        preset.ProcessFilmType(static_cast<unsigned>(full.width), static_cast<unsigned>(full.height), !photo,
                               buffer, size);
    };
    run(); // first touch of the operators' working memory
    for (auto _ : state) {
        run();
        benchmark::ClobberMemory();
    }
    state.SetLabel(photo ? "photo" : "preview 1224x816");
    SetPictureCounters(state, threads, static_cast<double>(size.width()) * size.height());
    dock.reset();
    CPostProcessing::DeleteBuffer();
    OpenCLManager::destroy();
    MP_UI_Release();
}
BENCHMARK(BM_FilmStage)
    ->ArgNames({"size", "threads"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
} // namespace
