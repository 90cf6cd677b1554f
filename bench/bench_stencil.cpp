// Stencil repair on the peers' photo and its 1224 x 816 preview, one thread
// and all:
//   BM_StencilFindBestMatch  the search of a new stencil (R 0.025) on the
//                            preview, as the stencil window runs it per click
//                            (1, 8 and all threads)
//   BM_StencilCopyAll        the pipeline's copy of 3 and of 200 stencils at
//                            24 MP (in place; the copy runs in the calling
//                            thread, so the thread argument shows the same)
//   BM_StencilVariation      the variation picture of the preview
//   BM_StencilWindowRepaint  the window's view and overview drawn once after
//                            a change (pictures recomputed, stencils drawn),
//                            24 stencils on the preview, offscreen
// The spots are those bench/opencv_peers.py --inpaint hands cv2.inpaint.

#include "app/localedit/OrvStencilPainter.h"
#include "app/localedit/StencilLabel.h"
#include "bench/benchphoto.h"
#include "engine/core/MP_calc.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_stencil.h"

#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QEnterEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

int AllThreads() { return QThread::idealThreadCount(); }
// Argument 0: the engine's threads, 0 for all.
int Threads(const benchmark::State &state) { return state.range(0) == 0 ? AllThreads() : int(state.range(0)); }

void StartEngine()
{
    static const bool started = [] {
        MP_UI_Init("", AllThreads());
        MP_UI_SetShowExecuteKernelOutput(0);
        return true;
    }();
    (void)started;
}

// Spot i of n: spread over the picture in a fixed pattern, radius 0.025 of
// the shorter side; its source a little to the right (kept on the picture).
struct SSpots
{
    std::vector<float> dstX, dstY, radius, srcX, srcY;
};

SSpots Spots(int n)
{
    SSpots s;
    for (int i = 0; i < n; ++i) {
        const float x = 0.05f + 0.9f * static_cast<float>((i * 37) % 100) / 100.0f;
        const float y = 0.05f + 0.9f * static_cast<float>((i * 61) % 100) / 100.0f;
        s.dstX.push_back(x);
        s.dstY.push_back(y);
        s.radius.push_back(0.025f);
        s.srcX.push_back(x < 0.5f ? x + 0.06f : x - 0.06f);
        s.srcY.push_back(y);
    }
    return s;
}

void BM_StencilFindBestMatch(benchmark::State &state)
{
    StartEngine();
    MP_UI_SetIdealThreadCount(Threads(state));
    const SToolPicture &p = BenchPreview();
    const SSpots s = Spots(1);
    float x = 0, y = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(MP_MT_StencilFindBestMatch(1, 0, s.dstX.data(), s.dstY.data(), s.radius.data(),
                                                            p.width, p.height, p.pixels.data(), &x, &y));
    state.counters["threads"] = Threads(state);
}

void BM_StencilCopyAll(benchmark::State &state)
{
    StartEngine();
    MP_UI_SetIdealThreadCount(Threads(state));
    const SToolPicture &photo = BenchPhoto();
    std::vector<uint16_t> picture = photo.pixels;
    const SSpots s = Spots(static_cast<int>(state.range(1)));
    for (auto _ : state)
        MP_UI_StencilCopyAll(static_cast<int>(s.dstX.size()), s.dstX.data(), s.dstY.data(), s.radius.data(),
                             s.srcX.data(), s.srcY.data(), photo.width, photo.height, picture.data(), picture.data());
    state.counters["threads"] = Threads(state);
    state.counters["stencils"] = static_cast<double>(s.dstX.size());
}

void BM_StencilVariation(benchmark::State &state)
{
    StartEngine();
    MP_UI_SetIdealThreadCount(Threads(state));
    const SToolPicture &p = BenchPreview();
    std::vector<uint16_t> target = p.pixels;
    for (auto _ : state)
        MP_UI_StencilCalcVariationToBuffer(p.width, p.height, p.pixels.data(), target.data(), 0.5f);
    SetPictureCounters(state, Threads(state), double(p.width) * p.height);
}

void BM_StencilWindowRepaint(benchmark::State &state)
{
    static int argc = 1;
    static char name[] = "bench_stencil";
    static char *argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
    StartEngine();
    MP_UI_SetIdealThreadCount(Threads(state));
    std::vector<uint16_t> preview = BenchPreview().pixels;
    const int w = BenchPreview().width, h = BenchPreview().height;
    auto *window = new CStencilPainter();
    const SSpots s = Spots(24);
    for (int i = 0; i < 24; ++i) {
        SStencilData d;
        d.dDstX = s.dstX[i];
        d.dDstY = s.dstY[i];
        d.dSrcX = s.srcX[i];
        d.dSrcY = s.srcY[i];
        d.bFindBestMatch = false;
        window->SetStencilData(unsigned(i), d);
    }
    QTimer::singleShot(0, window, [&] {
        window->StencilLabel()->SetZoomFactor(1.0f);
        window->ShowSourcesButton()->setChecked(true);
        if (!window->isVisible() || !window->StencilLabel()->isVisible()) {
            state.SkipWithError("the stencil window did not show");
            return;
        }
        // The marks are drawn while the mouse is inside the window.
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QCoreApplication::sendEvent(window, &enter);
        if (!window->IsMouseInWindow()) {
            state.SkipWithError("the mouse did not enter");
            return;
        }
        for (auto _ : state) {
            window->OnCreatePixmap();
            window->Update();
            // Rendered as the screen's repaint would (offscreen windows are
            // never exposed, so a repaint request would draw nothing).
            benchmark::DoNotOptimize(window->StencilLabel()->grab());
            benchmark::DoNotOptimize(window->RadarLabel()->grab());
        }
        state.counters["view_width"] = window->StencilLabel()->width();
        window->FinishButton()->click();
    });
    window->Show(preview.data(), unsigned(w), unsigned(h));
    state.counters["threads"] = Threads(state);
    delete window;
}

} // namespace

BENCHMARK(BM_StencilFindBestMatch)->Arg(1)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StencilCopyAll)->Args({1, 3})->Args({0, 3})->Args({1, 200})->Args({8, 200})->Args({0, 200})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StencilVariation)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StencilWindowRepaint)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
