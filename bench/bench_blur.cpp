// Box blur cost against the radius on a 24 MP picture. Running sums make the
// cost per pixel independent of the radius, so the times at radius 2, 50 and
// 200 should be close; compare ratios, not absolute times (CI has 2 cores).
//
// Arguments: pass radius (one pass), threads (0 = all of the machine).

#include "bench/benchphoto.h"
#include "engine/core/MP_calc_blur.h"
#include "engine/core/MP_calc_settings.h"

#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

int threadsFor(const benchmark::State &state)
{
    return state.range(1) == 0 ? QThread::idealThreadCount() : static_cast<int>(state.range(1));
}

std::vector<uint16_t> testPicture(int values)
{
    std::vector<uint16_t> picture(static_cast<size_t>(kWidth) * kHeight * values);
    uint32_t state = 12345;
    for (uint16_t &v : picture) {
        state = state * 1664525u + 1013904223u;
        v = static_cast<uint16_t>(state >> 16);
    }
    return picture;
}

template <class Blur>
void runBlur(benchmark::State &state, int values, Blur blur)
{
    const int saved = MP_UI_GetIdealThreadCount();
    MP_UI_SetIdealThreadCount(threadsFor(state));
    const int radius = static_cast<int>(state.range(0));
    std::vector<uint16_t> picture = testPicture(values);
    // The first call touches the working memory the blur keeps; the timed
    // calls measure the blur alone, as in an operator chain.
    if (blur(radius, picture.data()) != 0) {
        state.SkipWithError("blur failed");
        return;
    }
    for (auto _ : state) {
        const int result = blur(radius, picture.data());
        benchmark::DoNotOptimize(result);
        benchmark::ClobberMemory();
    }
    SetPictureCounters(state, MP_UI_GetIdealThreadCount(), static_cast<double>(kWidth) * kHeight);
    MP_ReleaseBlurBuffers();
    MP_UI_SetIdealThreadCount(saved);
}

void BM_BlurRGB48(benchmark::State &state)
{
    runBlur(state, 3, [](int radius, uint16_t *picture) {
        return MP_MT_BlurUnsignedShort3BufferKernelSize(radius, 1, kWidth, kHeight, picture, picture, 0, 6);
    });
}

void BM_BlurGrey16(benchmark::State &state)
{
    runBlur(state, 1, [](int radius, uint16_t *picture) {
        return MP_MT_BlurUnsignedShortBufferKernelSize(radius, 1, kWidth, kHeight, picture, picture, 2, 2);
    });
}

BENCHMARK(BM_BlurRGB48)
    ->Args({2, 0})
    ->Args({50, 0})
    ->Args({200, 0})
    ->Args({2, 1})
    ->Args({50, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurGrey16)
    ->Args({2, 0})
    ->Args({50, 0})
    ->Args({200, 0})
    ->Args({2, 1})
    ->Args({50, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
