// RAW development through the real main window:
//   OpenCfaDng   a 6000 x 4000 camera DNG (16-bit RGGB mosaic with a JPEG
//                preview, written by the tests' DNG writer) opened as the user
//                opens it, until its first processed preview is shown: the
//                preview's luminance, the full decode and demosaic, the RAW
//                pre-pass, the series and the selected preset on the preview;
//   DecodeCfaDng the full decode of the same file alone, as the loader gets
//                it from the decoder's process (the decoder's share);
//   LibraryDecodeCfaDng  FreeImage's whole decode of it in this process;
//   BatchPreviewCfaDng   the batch's read of it for its row;
//   RawResultTransfer    a decode of that size handed from the decoder's
//                process to the program;
// each with the JPEG preview (preview:1) and without one (preview:0).
//   ShowDialog   the RAW development dialog shown until it is on the screen,
//                then closed again.
//
// ACUTIX_BENCH_THREADS=1 runs everything on one thread: the engine's tasks
// and the decoder's OpenMP threads (set before the first decode). Without it
// every core is used. The figures of OpenCV's Bayer demosaic of the same
// mosaic come from bench/opencv_rawpeer.py.

#include "app/mainwindow/orvmainwindow.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "app/raw/orvrawdevelopmentwindow.h"
#include "bench/benchwindow.h"
#include "engine/core/MP_calc_settings.h"
#include "model/imagefile/imagefile.h"
#include "model/imagefile/imagefile_progress.h"
#include "model/rawdecoder.h"
#include "model/rawloadsettings.h"
#include "tests/support/dngwriter.h"

#include <FreeImage.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryFile>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

namespace
{

// The decoder reads its thread count when it first runs: set before main.
const int g_iThreads = [] {
    const char *threads = std::getenv("ACUTIX_BENCH_THREADS");
    const int n = threads ? std::atoi(threads) : 0;
    if (n > 0)
        setenv("OMP_NUM_THREADS", threads, 1);
    return n;
}();

int g_iMainComputations = 0;

OrvMainWindow &Window()
{
    static OrvMainWindow *window = nullptr;
    if (!window) {
        window = MakeBenchWindow(BenchFolder().path(), [] {
            MP_RegisterEngineOperators();
            OrvPresetsDockWidget::SetSystemPresetFolder(QStringLiteral(ACUTIX_SYSTEM_PRESETS_DIR "/"));
            if (g_iThreads > 0)
                MP_UI_SetIdealThreadCount(g_iThreads);
        });
        window->resize(1600, 1000);
        window->show();
        OrvMainWindow::SetComputationObserver([](OrvMainWindow::EComputation kind, CPostProcessing *) {
            if (kind == OrvMainWindow::EComputation::eMAIN)
                ++g_iMainComputations;
        });
    }
    return *window;
}

// The 6000 x 4000 DNG, with its JPEG preview (1) or without one (0), in the
// folder ACUTIX_BENCH_DNG_FOLDER names (kept there for other benchmarks,
// bench/peer_ratios.sh's batch row) or else in the benchmark's own.
const QString &DngPath(bool preview = true)
{
    static QString paths[2];
    QString &path = paths[preview ? 1 : 0];
    if (path.isEmpty()) {
        const QDir folder(qEnvironmentVariable("ACUTIX_BENCH_DNG_FOLDER", BenchFolder().path()));
        path = folder.filePath(preview ? QStringLiteral("IMG_6000x4000.dng")
                                       : QStringLiteral("IMG_6000x4000_nopreview.dng"));
        SDngFile dng;
        dng.width = 6000;
        dng.height = 4000;
        dng.preview = preview ? SDngFile::EPreview::eJpeg : SDngFile::EPreview::eNone;
        dng.previewWidth = 1620;
        dng.previewHeight = 1080;
        dng.make = "Canon";
        dng.model = "Canon EOS 5D";
        dng.iso = 400;
        WriteDng(path, dng);
    }
    return path;
}

std::string Label()
{
    return std::to_string(g_iThreads > 0 ? g_iThreads : MP_UI_GetIdealThreadCount()) + " threads";
}

void BM_OpenCfaDng(benchmark::State &state)
{
    OrvMainWindow &window = Window();
    const QString path = DngPath(state.range(0) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        window.newProject();
        QCoreApplication::processEvents();
        const int before = g_iMainComputations;
        state.ResumeTiming();
        window.loadImage(path);
        QCoreApplication::processEvents();
        if (!window.m_pExposureSeries || g_iMainComputations == before) {
            state.SkipWithError("the DNG did not open to a processed preview");
            break;
        }
    }
    state.SetLabel(Label());
}
BENCHMARK(BM_OpenCfaDng)->ArgName("preview")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Times load(path) of the DNG the benchmark's argument names, the bitmap
// unloaded outside the timing.
template <typename Load>
void TimeLoads(benchmark::State &state, Load load)
{
    Window();
    const QString path = DngPath(state.range(0) != 0);
    for (auto _ : state) {
        FIBITMAP *bitmap = load(path);
        if (!bitmap) {
            state.SkipWithError("the DNG did not load");
            break;
        }
        state.PauseTiming();
        FreeImage_Unload(bitmap);
        state.ResumeTiming();
    }
    state.SetLabel(Label());
}

void BM_DecodeCfaDng(benchmark::State &state)
{
    TimeLoads(state, [](const QString &path) { return LoadImageFile(path, nullptr); });
}
BENCHMARK(BM_DecodeCfaDng)->ArgName("preview")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The library's whole decode alone, in this process: what a RAW file costs
// at the least.
void BM_LibraryDecodeCfaDng(benchmark::State &state)
{
    TimeLoads(state, [](const QString &path) {
        return FreeImage_Load(FIF_RAW, QFile::encodeName(path).constData(), RAW_DEFAULT);
    });
}
BENCHMARK(BM_LibraryDecodeCfaDng)->ArgName("preview")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The batch's read of the file for its row: the embedded preview, or a
// half-size display decode without one.
void BM_BatchPreviewCfaDng(benchmark::State &state)
{
    TimeLoads(state, [](const QString &path) { return LoadFreeImageFile(FIF_RAW, path, RAW_PREVIEW, {}); });
}
BENCHMARK(BM_BatchPreviewCfaDng)->ArgName("preview")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The hand-over of a 6000 x 4000 decode from the decoder's process: the
// result file written and read back into a new bitmap.
void BM_RawResultTransfer(benchmark::State &state)
{
    FIBITMAP *decode = FreeImage_AllocateT(FIT_RGB16, 6000, 4000, 48);
    if (!decode) {
        state.SkipWithError("no memory");
        return;
    }
    std::memset(FreeImage_GetBits(decode), 0x5A, size_t(FreeImage_GetPitch(decode)) * 4000);
    QTemporaryFile result(QStringLiteral("/dev/shm/rawtransfer-XXXXXX"));
    if (!result.open()) {
        FreeImage_Unload(decode);
        state.SkipWithError("no result file");
        return;
    }
    for (auto _ : state) {
        if (!WriteRawDecodeResult(result.handle(), decode, 0.5f)) {
            state.SkipWithError("not written");
            break;
        }
        FIBITMAP *back = ReadRawDecodeResult(result.fileName(), nullptr);
        if (!back) {
            state.SkipWithError("not read back");
            break;
        }
        state.PauseTiming();
        FreeImage_Unload(back);
        state.ResumeTiming();
    }
    FreeImage_Unload(decode);
}
BENCHMARK(BM_RawResultTransfer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ShowDialog(benchmark::State &state)
{
    OrvRAWDevelopmentWindow *dialog = Window().m_pRAWDevelopmentWindow;
    for (auto _ : state) {
        dialog->show();
        QCoreApplication::processEvents();
        if (!dialog->isVisible()) {
            state.SkipWithError("the dialog did not show");
            break;
        }
        state.PauseTiming();
        dialog->reject();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetLabel(Label());
}
BENCHMARK(BM_ShowDialog)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

} // namespace
