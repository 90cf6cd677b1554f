// The magnifier's update as it runs on every mouse move over the preview:
// before and after pictures of a 24 MP photo (6000 x 4000 RGB48), the
// position stepping across the picture; range 0 is the thread count, 0 for
// all, range 1 the layout (0 split, 1 side by side).

#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/postprocessing/postprocessingdockhost.h"
#include "engine/core/MP_calc.h"
#include "engine/core/MP_calc_settings.h"

#include <QtCore/QThread>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

class CPictureHost : public IPostProcessingDockHost
{
public:
    CPictureHost() : before(size_t(kWidth) * kHeight * 3), after(before.size())
    {
        for (size_t i = 0; i < before.size(); ++i) {
            before[i] = static_cast<uint16_t>((i * 2654435761u) >> 16);
            after[i] = static_cast<uint16_t>(before[i] / 2);
        }
    }
    unsigned short *GetActualResultBuffer(int *width, int *height) override { return Answer(after, width, height); }
    unsigned short *GetActualHDRBuffer(int *width, int *height) override { return Answer(before, width, height); }
    unsigned short *GetActualPPBuffer(int *width, int *height) override { return Answer(after, width, height); }
    QString SplineSaveFileDialog() override { return {}; }
    QString SplineLoadFileDialog() override { return {}; }
    void SendToImportApplication() override {}
    bool Exit() override { return false; }
    void SetUndo() override {}

    std::vector<uint16_t> before;
    std::vector<uint16_t> after;

private:
    static unsigned short *Answer(std::vector<uint16_t> &buffer, int *width, int *height)
    {
        *width = kWidth;
        *height = kHeight;
        return buffer.data();
    }
};

void BM_MagnifierUpdate(benchmark::State &state)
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
    static CPictureHost host;
    IPostProcessingDockHost *previous = PostProcessingDockHost::Register(&host);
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
    PostProcessingDockHost::Register(previous);
}
BENCHMARK(BM_MagnifierUpdate)
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->ArgNames({"threads", "layout"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
