// The operator stack of the post-processing dock in the main window with the
// benchmark photo: building the dock with its operator pages, and the
// blend-mode browser's 43 previews against the 43 recomputations they need.

#include "benchwindow.h"

#include "app/frame/orvalgorithmbrowser.h"
#include "app/postprocessing/orvoperatorlists.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "app/views/orvimagepreview.h"
#include "helper/options.h"
#include "engine/core/MP_calc_settings.h"
#include "model/postprocessing.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>

#include <benchmark/benchmark.h>


namespace
{
// The window with the photo, in preview mode, its current preset extended by the adaptive
// sharpening operator (active, blend mode 0), bound to the dock.
OrvMainWindow &PreparedWindow()
{
    static OrvMainWindow *made = nullptr;
    if (!made) {
        made = MakeBenchWindow(BenchFolder().path(), [] {
            MP_RegisterEngineOperators();
            OrvPresetsDockWidget::SetSystemPresetFolder(QStringLiteral(ACUTIX_SYSTEM_PRESETS_DIR "/"));
        });
        OrvMainWindow &window = *made;
        window.resize(1600, 1000);
        window.show();
        window.loadImage(BenchPhotoPath());
        QCoreApplication::processEvents();
        if (!COptions::getInstance()->m_bUsePreviewBuffers && g_pOrvImagePreview &&
            g_pOrvImagePreview->m_pPreviewModeButton)
            g_pOrvImagePreview->m_pPreviewModeButton->toggle();
        OrvPostProcessingDockWidget *dock = window.m_pPostProcessingDockWidget;
        CPostProcessing *preset = dock->GetCurrentPostProcessing();
        if (preset) {
            const QString kernel = QStringLiteral("MP_calcPixelGradientSharpen");
            const int index = dock->m_OperatorDefinitions.FindOperatorIndex(PostProcessingOperatorId(kernel), kernel);
            SOperator op = dock->m_OperatorDefinitions.OperatorTemplates().at(index);
            op.bActive = true;
            for (int g = 0; g < 8; ++g) {
                SParameter group;
                group.eType = g < 6 ? eSLIDER : g == 6 ? eCOMBO : eGEO;
                group.pfValues[0] = g < 6 ? 0.5f : 0.0f;
                group.pfValues[1] = g == 6 ? 100.0f : 0.0f;
                op.Parameters.push_back(group);
            }
            preset->m_Operators.append(op);
            dock->SetCurrentPostProcessing(preset);
            dock->m_pChosenFilterList->setCurrentRow(dock->m_pChosenFilterList->count() - 1);
        }
    }
    QCoreApplication::processEvents();
    return *made;
}

// Escape as soon as the browser shows: the previous mode comes back.
void EscapeTheBrowser()
{
    auto *timer = new QTimer;
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, [timer] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *browser = qobject_cast<OrvAlgorithmBrowser *>(widget); browser && browser->isVisible()) {
                timer->stop();
                timer->deleteLater();
                browser->reject();
                return;
            }
        }
    });
    timer->start();
}

void BM_BlendModeBrowser(benchmark::State &state)
{
    OrvMainWindow &window = PreparedWindow();
    OrvPostProcessingDockWidget *dock = window.m_pPostProcessingDockWidget;
    if (!dock->GetCurrentPostProcessing()) {
        state.SkipWithError("no preset is current");
        return;
    }
    for (auto _ : state) {
        EscapeTheBrowser();
        dock->layermodeTypBrowserButtonClicked();
    }
    state.counters["threads"] = MP_UI_GetIdealThreadCount();
}
BENCHMARK(BM_BlendModeBrowser)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// What the browser cannot avoid: one recomputation per mode and two more.
void BM_BlendModeRecomputations(benchmark::State &state)
{
    OrvMainWindow &window = PreparedWindow();
    OrvPostProcessingDockWidget *dock = window.m_pPostProcessingDockWidget;
    for (auto _ : state)
        for (int i = 0; i < 45; ++i)
            dock->UpdatePostProcessing(true, false);
    state.counters["threads"] = MP_UI_GetIdealThreadCount();
}
BENCHMARK(BM_BlendModeRecomputations)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A dock of its own, with the pages of the built-in operator document.
void BM_DockConstruction(benchmark::State &state)
{
    PreparedWindow();
    OrvPostProcessingDockWidget *windowDock = g_pOrvPostProcessingDockWidget;
    for (auto _ : state) {
        auto *dock = new OrvPostProcessingDockWidget(QStringLiteral("Expertenmodus"), nullptr);
        benchmark::DoNotOptimize(dock);
        state.PauseTiming();
        delete dock;
        state.ResumeTiming();
    }
    // The window's dock takes its place again.
    g_pOrvPostProcessingDockWidget = windowDock;
    PostProcessingSeams::RegisterPanel(windowDock);
    PostProcessingSeams::RegisterKernelCatalogue(windowDock);
}
BENCHMARK(BM_DockConstruction)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
} // namespace

BENCHMARK_MAIN();
