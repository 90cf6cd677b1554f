// One frame of the variant browser at the view size of a 1920 x 1080 screen,
// with 48 and with 512 grown-in tiles of the 1224 x 816 preview's size (one
// hovered), on one thread and on all; and the frame interval that frame time
// snaps to (16 or 33 ms keeps the motion smooth).
#include "app/frame/orvalgorithmbrowser.h"
#include "engine/core/MP_calc_settings.h"

#include <benchmark/benchmark.h>

#include <QtCore/QThread>
#include <QtCore/QThreadPool>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

constexpr int kTileWidth = 1224;
constexpr int kTileHeight = 816;

void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "bench_variantbrowser";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
}

// Eight different pictures stand for the variants; the browser does not own
// them, so tiles may share one.
const std::vector<std::vector<unsigned char>> &Pictures()
{
    static const std::vector<std::vector<unsigned char>> pictures = [] {
        std::vector<std::vector<unsigned char>> all(8);
        for (size_t v = 0; v < all.size(); ++v) {
            all[v].resize(size_t(kTileWidth) * kTileHeight * 3);
            for (int y = 0; y < kTileHeight; ++y)
                for (int x = 0; x < kTileWidth; ++x) {
                    unsigned char *p = &all[v][(size_t(y) * kTileWidth + size_t(x)) * 3];
                    p[0] = uchar(x / 5 + int(v) * 30);
                    p[1] = uchar(y / 4);
                    p[2] = uchar((x + y) / 8 + int(v) * 10);
                }
        }
        return all;
    }();
    return pictures;
}

void BM_VariantBrowserFrame(benchmark::State &state)
{
    EnsureApplication();
    const int count = int(state.range(0));
    const int threads = state.range(1) == 0 ? QThread::idealThreadCount() : int(state.range(1));
    MP_UI_SetShowExecuteKernelOutput(0);
    MP_UI_SetIdealThreadCount(threads);
    QThreadPool::globalInstance()->setMaxThreadCount(threads);

    OrvAlgorithmBrowser browser(nullptr, QSize(1920, 1080));
    const auto &pictures = Pictures();
    for (int k = 0; k < count; ++k) {
        browser.SetImageBufferPointer(const_cast<unsigned char *>(pictures[size_t(k) % pictures.size()].data()), k,
                                      kTileWidth, kTileHeight);
        browser.m_NameList.push_back(QStringLiteral("Variante %1").arg(k + 1));
    }
    browser.m_iNumImages = count;
    browser.show();
    // Every tile grown in, and the mouse over one of them.
    for (int i = 0; i < 200; ++i)
        browser.calcView();
    const QPointF over(browser.TileRect(count / 2).center());
    QMouseEvent move(QEvent::MouseMove, over, over, over, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(browser.ViewLabel(), &move);
    browser.calcView();

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        browser.calcView();
    const double frameMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
        double(std::max<benchmark::IterationCount>(1, state.iterations()));

    // The interval the window would choose for this frame time.
    state.counters["interval_ms"] = AlgorithmBrowser::SnapFrameInterval(float(1.5 * frameMs));
    state.counters["hovered"] = browser.HoverIndex() >= 0 ? 1 : 0;
    state.counters["threads"] = threads;
    browser.CloseControlled();
}

} // namespace

BENCHMARK(BM_VariantBrowserFrame)
    ->ArgNames({"tiles", "threads"})
    ->Args({48, 1})
    ->Args({48, 0})
    ->Args({512, 1})
    ->Args({512, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
