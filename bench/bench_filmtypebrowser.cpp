// The film-type browser through the real main window on the photo's
// preview: from the click until the browser shows its tiles, one full
// recomputation per film look on the preview buffers. Reported per tile, and
// the share of that time spent beyond the recomputations themselves (timed
// by computing the same looks again without the browser).
//
// The photo is the file named by ACUTIX_BENCH_PHOTO (the peers' 24 MP TIFF),
// else a generated 6000 x 4000 test picture.
//
// Argument: the engine's threads (1, 8, 0 = all), as the other window
// benchmarks choose them.

#include "app/frame/GUI_ComboBox.h"
#include "helper/options.h"
#include "app/frame/orvalgorithmbrowser.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/views/orvimagepreview.h"
#include "bench/benchwindow.h"
#include "engine/core/MP_calc_settings.h"

#include <QtCore/QTimer>
#include <QtWidgets/QPushButton>

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

int ThreadsFor(const benchmark::State &state)
{
    return state.range(0) == 0 ? QThread::idealThreadCount() : static_cast<int>(state.range(0));
}

void BM_FilmTypeBrowser(benchmark::State &state)
{
    OrvPostProcessingDockWidget::SetFilmTypeFile(QStringLiteral(ACUTIX_SYSTEM_PRESETS_DIR "/filmtypes_acutix.xml"));
    OrvMainWindow &window = BenchWindowWithPhoto();
    OrvPostProcessingDockWidget *dock = g_pOrvPostProcessingDockWidget;
    OrvAlgorithmBrowser *browser = window.m_pAlgorithmBrowser;
    if (!dock || !browser || !dock->GetCurrentPostProcessing() || dock->m_pFilmTypComboBox->count() == 0) {
        state.SkipWithError("no photo, preset or film types in the bench window");
        return;
    }
    MP_UI_SetIdealThreadCount(ThreadsFor(state));
    COptions::getInstance()->m_bAutoRecalculate = true;
    if (g_pOrvImagePreview && !COptions::getInstance()->m_bUsePreviewBuffers)
        g_pOrvImagePreview->m_pPreviewModeButton->toggle();

    double loopMs = 0.0;
    double recomputeMs = 0.0;
    int tiles = 0;
    for (auto _ : state) {
        // From the click until the browser is shown; closed at once. The
        // recomputations' progress window runs events too: the timer acts
        // only once the browser is up.
        Clock::time_point shown;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, browser, [&] {
            if (!browser->isVisible())
                return;
            shown = Clock::now();
            tiles = browser->m_iNumImages;
            poll.stop();
            browser->CloseControlled();
        });
        poll.start(0);
        const Clock::time_point start = Clock::now();
        dock->filmTypeTypBrowserButtonClicked();
        loopMs += Ms(start, shown);

        // The same recomputations without the browser.
        state.PauseTiming();
        GUI::CComboBox *combo = dock->m_pFilmTypComboBox;
        for (int k = 0; k < combo->count(); ++k) {
            if (combo->itemText(k).isEmpty())
                continue;
            combo->SetCurrentIndex(k, true);
            dock->handleFilmTypIndexChanged();
            const Clock::time_point from = Clock::now();
            dock->UpdatePostProcessing(true, true);
            recomputeMs += Ms(from, Clock::now());
        }
        combo->SetCurrentIndex(0, true);
        dock->handleFilmTypIndexChanged();
        state.ResumeTiming();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["tiles"] = tiles;
    state.counters["ms_per_tile"] = tiles > 0 ? loopMs / iterations / tiles : 0.0;
    state.counters["beyond_recompute_pct"] = loopMs > 0.0 ? 100.0 * (loopMs - recomputeMs) / loopMs : 0.0;
    state.counters["threads"] = MP_UI_GetIdealThreadCount();
    MP_UI_SetIdealThreadCount(QThread::idealThreadCount());
}
BENCHMARK(BM_FilmTypeBrowser)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(8)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
} // namespace
