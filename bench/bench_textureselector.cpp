// The texture selector's show: 50 thumbnails rendered by the engine into the
// reused buffer, outlined, converted and set on their buttons, as each
// opening of the dialog does, on a 1920 x 1080 and a 3840 x 2160 screen.
// The 50 slots hold 512 x 512 16-bit textures.
//
// Arguments: screen (0 1920 x 1080, 1 3840 x 2160), threads (1, 0 = all).

#include "app/tools/OrvTextureSelector.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_start.h"
#include "engine/core/MP_calc_textures.h"

#include <QtCore/QThread>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kFirstSlot = 900;
constexpr int kSlots = 50;

void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "bench_textureselector";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
}

void BM_TextureSelectorShow(benchmark::State &state)
{
    const QSize screen = state.range(0) == 0 ? QSize(1920, 1080) : QSize(3840, 2160);
    int threads = static_cast<int>(state.range(1));
    if (threads == 0)
        threads = QThread::idealThreadCount();
    EnsureApplication();
    MP_UI_Init("", threads);
    MP_UI_SetUseMultithreadingMode(threads == 1 ? 0 : 1);
    for (int i = 0; i < kSlots; ++i) {
        MP_UI_AllocTextureData(kFirstSlot + i, 512, 512, 6, i % 4);
        auto *texels = static_cast<uint16_t *>(MP_UI_GetTexturePointer(kFirstSlot + i));
        for (int k = 0; k < 512 * 512 * 3; ++k)
            texels[k] = static_cast<uint16_t>(k * 37 + i * 1000);
    }
    {
        CTextureSelector selector;
        // What Show sets up before the dialog runs.
        const QSize area = CTextureSelector::AreaForScreen(screen);
        selector.m_iAreaWidth = area.width();
        selector.m_iAreaHeight = area.height();
        selector.SetupGrids();
        selector.m_iMin = kFirstSlot;
        selector.m_iMax = kFirstSlot + kSlots - 1;
        selector.m_iCount = kSlots;
        selector.m_iValue = kFirstSlot + 7;
        selector.m_uiGridIdx = selector.GetGridIdx(kSlots);
        for (auto _ : state)
            selector.SetThumbnails();
        state.counters["thumbnail"] = selector.GetGridData().GetThumbnailSize().width();
    }
    for (int i = 0; i < kSlots; ++i)
        MP_UI_FreeTextureData(kFirstSlot + i);
    MP_UI_Release();
}

} // namespace

BENCHMARK(BM_TextureSelectorShow)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
