// The RAW adjust window through the real main window, offscreen, on the
// opened photo, whose camera profile holds the chain's typical record (noise
// 0.3, colour clouds 0.2, clarity 0.4, intensity 0.6, sharpen 0.3): the Edit
// menu's action until the first preview is computed and shown, then a slider
// released until its new preview is on screen, eight times. Counters, in
// milliseconds:
//   show_ms             the action until the first preview is shown
//   release_median_ms   slider release to new preview (median of 8)
//   release_worst_ms    the slowest of the 8
// The iteration time is the median release.
//
// Argument: engine threads (0: all; 8 is the budget's). The photo is ACUTIX_BENCH_PHOTO (the
// peers' 24 MP TIFF), else a generated 6000 x 4000 picture.

#include "bench/benchwindow.h"

#include "app/options/orvoptionswindow.h"
#include "app/raw/rawmodule.h"
#include "app/raw/rawmodulecontrols.h"
#include "app/raw/rawmoduleimage.h"
#include "app/raw/rawmodulelabel.h"
#include "engine/core/MP_calc_settings.h"

#include <QtCore/QTimer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using S = SRawModuleData;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

class CThreads
{
public:
    explicit CThreads(int threads) : m_iSaved(MP_UI_GetIdealThreadCount()) { MP_UI_SetIdealThreadCount(threads); }
    ~CThreads() { MP_UI_SetIdealThreadCount(m_iSaved); }

private:
    int m_iSaved;
};

bool PreviewOnScreen(const CRawModule *module)
{
    return CRawModuleLabel::g_pCalcThread == nullptr && !module->Image()->NeedsCalc() &&
           module->Image()->ShownImage() == 2;
}

// Runs the event loop until the preview is on screen.
void WaitForPreview(const CRawModule *module)
{
    while (!PreviewOnScreen(module))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

CRawModuleSlider *SliderOf(CRawModule *module, S::EValueFloat value)
{
    for (CRawModuleSlider *slider : module->Controls()->m_Sliders)
        if (slider->m_Desc.m_eValue == value)
            return slider;
    return nullptr;
}

void BM_RawModulePreview(benchmark::State &state)
{
    OrvMainWindow &window = BenchWindowWithPhoto();
    if (!window.m_pExposureSeries || !g_pRawModule) {
        state.SkipWithError("the photo did not open");
        return;
    }
    const CThreads threads(state.range(0) == 0 ? QThread::idealThreadCount() : int(state.range(0)));
    // Closing saves the changed profile without a question.
    {
        const QSignalBlocker blocker(window.m_pOptionsWindow->m_pAutoSafeBoxCheckBox);
        window.m_pOptionsWindow->m_pAutoSafeBoxCheckBox->setChecked(false);
    }
    CRawModule *module = g_pRawModule;
    const std::pair<S::EValueFloat, float> typical[] = {{S::eDENOISE_NOISE, 0.3f},
                                                        {S::eDENOISE_COLORCLOUDS, 0.2f},
                                                        {S::eDETAIL_CLARITY, 0.4f},
                                                        {S::eCOLOR_INTENSITY, 0.6f},
                                                        {S::eDENOISE_SHARPEN, 0.3f}};
    // Once: the camera's profile takes the typical record, so that every
    // timed show starts from it as a user's next opening does.
    static bool profileSet = false;
    if (!profileSet) {
        QTimer warm;
        QObject::connect(&warm, &QTimer::timeout, [&] {
            if (!module->isVisible() || !PreviewOnScreen(module))
                return;
            warm.stop();
            for (const auto &[value, v] : typical)
                module->m_Data.SetValue(value, v);
            module->Update(7);
            WaitForPreview(module);
            module->CloseButton()->click();
        });
        warm.start(1);
        window.m_pRawModuleAct->trigger();
        profileSet = true;
    }
    double showMs = 0;
    std::vector<double> releases;
    for (auto _ : state) {
        releases.clear();
        const Clock::time_point start = Clock::now();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!module->isVisible() || !PreviewOnScreen(module))
                return;
            poll.stop();
            showMs = Ms(start, Clock::now());
            CRawModuleSlider *slider = SliderOf(module, S::eCOLOR_INTENSITY);
            for (int i = 0; i < 8 && slider; ++i) {
                const Clock::time_point t = Clock::now();
                // A drag's end: the value committed and reported at once.
                slider->SetValueFloat(i % 2 ? 0.6f : 0.65f);
                WaitForPreview(module);
                releases.push_back(Ms(t, Clock::now()));
            }
            module->CloseButton()->click();
        });
        poll.start(1);
        window.m_pRawModuleAct->trigger();
        std::vector<double> sorted = releases;
        std::sort(sorted.begin(), sorted.end());
        state.SetIterationTime((sorted.empty() ? 0.0 : sorted[sorted.size() / 2]) / 1000.0);
    }
    std::sort(releases.begin(), releases.end());
    state.counters["show_ms"] = showMs;
    state.counters["release_median_ms"] = releases.empty() ? 0 : releases[releases.size() / 2];
    state.counters["release_worst_ms"] = releases.empty() ? 0 : releases.back();
}

} // namespace

BENCHMARK(BM_RawModulePreview)->Arg(1)->Arg(8)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
