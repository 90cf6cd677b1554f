// The HDR-dynamics optimisation ("Optimal") through the real main window: the
// photo opened, the HDR view shown in preview mode with real-time mode on, and
// the operator dock's passes measured until the merged result's mean
// luminance settles, each pass merging the series again.
//
// Argument: engine threads (0: all). Counters: passes and merges of the last
// optimisation.
//
// The photo is the file named by ACUTIX_BENCH_PHOTO (the peers' 24 MP TIFF),
// else a generated 6000 x 4000 test picture written once as a TIFF.

#include "helper/options.h"
#include "app/mainwindow/orvmainwindow.h"
#include "app/operatordock/orvoperatordockwidget.h"
#include "app/views/orvimagepreview.h"
#include "bench/benchwindow.h"
#include "engine/core/MP_calc_settings.h"

#include <QtCore/QThread>
#include <QtWidgets/QPushButton>

#include <benchmark/benchmark.h>

namespace
{

int g_iMerges = 0;

void BM_HDRDynamicsOptimisation(benchmark::State &state)
{
    OrvMainWindow &window = BenchWindowWithPhoto();
    if (!window.m_pExposureSeries || !window.m_pOrvOperatorDock) {
        state.SkipWithError("the photo did not open");
        return;
    }
    COptions::getInstance()->m_bAutoRecalculate = true;
    // Preview mode on the way the user switches it, so that the series holds
    // its merged preview.
    if (QPushButton *preview = window.m_pImagePreview->m_pPreviewModeButton; !preview->isChecked())
        preview->toggle();
    window.editExposureLatitude();
    OrvMainWindow::SetComputationObserver([](OrvMainWindow::EComputation kind, CPostProcessing *) {
        if (kind == OrvMainWindow::EComputation::eMERGE)
            ++g_iMerges;
    });
    const CThreads threads(state.range(0) == 0 ? QThread::idealThreadCount() : int(state.range(0)));
    for (auto _ : state) {
        g_iMerges = 0;
        window.m_pOrvOperatorDock->optimizeSigmoidByValue(2.2f);
    }
    OrvMainWindow::SetComputationObserver({});
    state.counters["passes"] = window.m_pOrvOperatorDock->LastOptimizationPasses();
    state.counters["merges"] = g_iMerges;
    state.SetLabel(BenchPhotoPath().toStdString());
}
BENCHMARK(BM_HDRDynamicsOptimisation)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace
