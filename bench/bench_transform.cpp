// Buffer transforms on a 24-megapixel RGB48 picture (6000 x 4000): the polar
// rotation (a square root, an arc tangent and a bilinear sample per pixel),
// plain and seamless, and the in-place mirror and flip, which only move
// memory. Argument 1 = one thread, 0 = all threads of the machine.

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_transform.h"

#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

int threadsFor(const benchmark::State &state)
{
    return state.range(0) == 0 ? QThread::idealThreadCount() : static_cast<int>(state.range(0));
}

// Both pictures are written once before timing, so first-touch page faults
// stay out of the figures.
std::vector<uint16_t> TestPicture()
{
    std::vector<uint16_t> picture(static_cast<size_t>(kWidth) * kHeight * 3);
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
    return picture;
}

void Report(benchmark::State &state)
{
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kWidth) * kHeight);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kWidth) * kHeight * 6);
    state.counters["threads"] = MP_UI_GetIdealThreadCount();
}

void Rotate(benchmark::State &state, int seamless)
{
    MP_UI_SetIdealThreadCount(threadsFor(state));
    const std::vector<uint16_t> source = TestPicture();
    std::vector<uint16_t> target(source.size(), 0);
    for (auto _ : state) {
        const int result = MP_UI_RotateBuffer(kWidth, kHeight, source.data(), target.data(), seamless, 0.6f, 0.5f,
                                              0.0f, 0.5f, 0.5f);
        benchmark::DoNotOptimize(result);
        benchmark::ClobberMemory();
    }
    Report(state);
}

void BM_RotateBuffer(benchmark::State &state) { Rotate(state, 0); }
void BM_RotateBufferSeamless(benchmark::State &state) { Rotate(state, 1); }

void BM_MirrorImageBuffer_ushort3(benchmark::State &state)
{
    MP_UI_SetIdealThreadCount(threadsFor(state));
    std::vector<uint16_t> picture = TestPicture();
    for (auto _ : state) {
        MP_MT_MirrorImageBuffer_ushort3(picture.data(), kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    Report(state);
}

void BM_FlipImageBuffer_ushort3(benchmark::State &state)
{
    MP_UI_SetIdealThreadCount(threadsFor(state));
    std::vector<uint16_t> picture = TestPicture();
    for (auto _ : state) {
        MP_MT_FlipImageBuffer_ushort3(picture.data(), kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    Report(state);
}

BENCHMARK(BM_RotateBuffer)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotateBufferSeamless)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MirrorImageBuffer_ushort3)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlipImageBuffer_ushort3)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
