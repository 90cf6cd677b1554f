// What runs on every mouse move in the post-processing dock:
//   MagnifierUpdate     the magnifier over before and after pictures of a
//                       24 MP photo (6000 x 4000 RGB48), the position stepping
//                       across the picture; range 1 the layout (0 split, 1
//                       side by side);
//   PositionPickerBox   one redraw of a picker's box (262 x 196 for 3:2) over
//                       the series preview of that photo at the default
//                       preview size; range 1 the mode (0 point, 3 curve).
// Range 0 is the thread count, 0 for all.

#include "app/frame/GUI_ComboBox.h"
#include "app/postprocessing/orvpositionpicker.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "engine/core/MP_calc.h"
#include "engine/core/MP_calc_settings.h"
#include "model/exposureseries.h"
#include "tests/support/fakedockhost.h"

#include <QtCore/QThread>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// The dock's host for the rest of the run, with the magnifier's before
// (HDR) and after (post-processed) pictures at the photo's size, the after
// picture half as bright.
CFakeDockHost &PictureHost()
{
    static CFakeDockHost host;
    if (host.hdr.data.empty()) {
        const size_t count = size_t(kWidth) * kHeight * 3;
        host.hdr = {std::vector<unsigned short>(count), kWidth, kHeight};
        host.postProcessed = {std::vector<unsigned short>(count), kWidth, kHeight};
        for (size_t i = 0; i < count; ++i) {
            host.hdr.data[i] = static_cast<uint16_t>((i * 2654435761u) >> 16);
            host.postProcessed.data[i] = static_cast<uint16_t>(host.hdr.data[i] / 2);
        }
    }
    return host;
}

void StartApplication()
{
    static int argc = 1;
    static char name[] = "bench_magnifier";
    static char *argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
        MP_UI_Init("", QThread::idealThreadCount());
        MP_UI_SetShowExecuteKernelOutput(0);
    }
}

void BM_MagnifierUpdate(benchmark::State &state)
{
    StartApplication();
    PictureHost();
    const int saved = MP_UI_GetIdealThreadCount();
    MP_UI_SetIdealThreadCount(state.range(0) == 0 ? QThread::idealThreadCount() : static_cast<int>(state.range(0)));

    auto dock = std::make_unique<OrvPostProcessingDockWidget>(QStringLiteral("Nachbearbeitung"), nullptr);
    dock->m_iRadarMode = static_cast<int>(state.range(1));
    int step = 0;
    for (auto _ : state) {
        const float t = float(step++ % 97) / 96.0f;
        dock->UpdateRadarLabel(0.02f + 0.96f * t, 0.98f - 0.96f * t);
    }
    state.counters["threads"] = MP_UI_GetIdealThreadCount();
    dock.reset();
    MP_UI_SetIdealThreadCount(saved);
}
BENCHMARK(BM_MagnifierUpdate)
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->ArgNames({"threads", "layout"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_PositionPickerBox(benchmark::State &state)
{
    StartApplication();
    float previewWidth = 0, previewHeight = 0;
    MP_UI_calcPreviewResolution(&previewWidth, &previewHeight, nullptr, float(kWidth), float(kHeight),
                                MP_UI_GetPreviewSize());
    CExposureSeries series;
    series.m_iWidth = kWidth;
    series.m_iHeight = kHeight;
    series.m_iPreviewWidth = static_cast<int>(previewWidth);
    series.m_iPreviewHeight = static_cast<int>(previewHeight);
    std::vector<uint16_t> preview(size_t(series.m_iPreviewWidth) * series.m_iPreviewHeight * 3);
    for (size_t i = 0; i < preview.size(); ++i)
        preview[i] = static_cast<uint16_t>((i * 2654435761u) >> 16);
    series.m_pusPreviewBuffer = preview.data();
    CExposureSeries *previousSeries = g_pExposureSeries;
    g_pExposureSeries = &series;
    const int saved = MP_UI_GetIdealThreadCount();
    MP_UI_SetIdealThreadCount(state.range(0) == 0 ? QThread::idealThreadCount() : static_cast<int>(state.range(0)));

    const auto mode = static_cast<OrvPositionPicker::EMode>(state.range(1));
    OrvPositionPicker picker(mode, QStringLiteral("Position"), nullptr);
    if (mode == OrvPositionPicker::eSpline)
        picker.m_pGradationCombo->setCurrentIndex(4);
    picker.UpdateExposureSeries();
    int step = 0;
    for (auto _ : state) {
        const float t = float(step++ % 97) / 96.0f;
        // A drag step in point mode, a curve point's height in curve mode.
        picker.SetPos(mode == OrvPositionPicker::eSpline ? 0.4f : t, t, mode == OrvPositionPicker::eSpline ? 2 : 0);
        picker.UpdateDisplay();
    }
    state.counters["threads"] = MP_UI_GetIdealThreadCount();
    state.SetLabel(std::to_string(picker.m_pLabel->width()) + "x" + std::to_string(picker.m_pLabel->height()) +
                   " box over a " + std::to_string(series.m_iPreviewWidth) + "x" +
                   std::to_string(series.m_iPreviewHeight) + " preview");
    MP_UI_SetIdealThreadCount(saved);
    g_pExposureSeries = previousSeries;
    // The preview is the benchmark's own, not the series'.
    series.m_pusPreviewBuffer = nullptr;
}
BENCHMARK(BM_PositionPickerBox)
    ->ArgsProduct({{1, 0}, {0, 3}})
    ->ArgNames({"threads", "mode"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
