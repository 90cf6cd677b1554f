// The selective painter's engine work on the peers' photo and its preview,
// on one thread and on all: the brush at its largest and a small radius, one
// dab as the painter makes it (brush, commit, mask picture), a stroke of 60
// dabs with its end, the effects with one and with seven masks beside one
// copy of the picture (the floor), and the mask operations that
// opencv_peers.py times for OpenCV on the same mask (the green channel).

#include "bench/benchphoto.h"
#include "engine/core/MP_calc.h"
#include "engine/core/MP_calc_display.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_spbrush.h"
#include "engine/core/MP_calc_speffects.h"
#include "engine/core/MP_calc_spmask.h"

#include <QtCore/QThread>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

int AllThreads() { return QThread::idealThreadCount(); }

void StartEngine()
{
    static const bool started = [] {
        MP_UI_Init("", AllThreads());
        MP_UI_SetShowExecuteKernelOutput(0);
        return true;
    }();
    (void)started;
}

// Arguments: picture (0 preview, 1 photo), threads (1 or all).
const SToolPicture &Picture(const benchmark::State &state) { return BenchPhotoOfSize(static_cast<int>(state.range(0))).picture; }

int Threads(const benchmark::State &state) { return state.range(1) == 1 ? 1 : AllThreads(); }

// The green channel as the mask the operations work on.
std::vector<uint16_t> GreenMask(const SToolPicture &p)
{
    std::vector<uint16_t> mask(static_cast<size_t>(p.width) * p.height);
    for (size_t i = 0; i < mask.size(); ++i)
        mask[i] = p.pixels[3 * i + 1];
    return mask;
}

// The painter's brush size for a diameter in pixels (its default is 0.495 of
// the largest brush, which is 1024 from 24 MP on and smaller below).
float BrushSizeRel(const SToolPicture &p, float ofLargest)
{
    const int largest = std::clamp(static_cast<int>(std::lround(MP_UI_MatchSPBrushSizeToReferenceSize(p.width, p.height, 1.0f) * 1024.0f)), 2, 1024);
    const int size = static_cast<int>(std::lround(2.0f + (largest - 2) * ofLargest));
    return static_cast<float>(size) / 1024.0f;
}

void BM_CalcSPBrush(benchmark::State &state)
{
    StartEngine();
    const SToolPicture &p = Picture(state);
    MP_UI_SetIdealThreadCount(Threads(state));
    const float size = static_cast<float>(state.range(2)) / 510.0f;
    for (auto _ : state)
        MP_UI_CalcSPBrush(kSPBrushFill, p.width / 2, p.height / 2, p.width, p.height, p.pixels.data(), size, 0.5f,
                          0.5f, 0.5f);
    state.counters["threads"] = Threads(state);
    state.counters["radius"] = static_cast<double>(state.range(2));
}

// One dab: the brush at the pointer, applied to the mask, and the mask
// picture around it renewed. Argument 2: 0 the default brush, 1 the largest.
void BM_OneDab(benchmark::State &state)
{
    StartEngine();
    const SToolPicture &p = Picture(state);
    MP_UI_SetIdealThreadCount(Threads(state));
    const float size = BrushSizeRel(p, state.range(2) == 0 ? 0.495f : 1.0f);
    std::vector<uint16_t> mask(static_cast<size_t>(p.width) * p.height, 0);
    std::vector<uint32_t> square(1100 * 1100);
    const int x = p.width / 2, y = p.height / 2;
    const int half = static_cast<int>(size * 512.0f) + 2;
    for (auto _ : state) {
        MP_UI_CalcSPBrush(kSPBrushFill, x, y, p.width, p.height, p.pixels.data(), size, 0.5f, 0.5f, 0.5f);
        MP_UI_AddSPBrushToMask(x, y, p.width, p.height, mask.data());
        MP_MT_ConvertGrey16toARGB8888(p.width, p.height, x - half, y - half, x + half, y + half, 1.0f, 1100, 1100,
                                      mask.data(), square.data(), true, 255, 128, 0);
    }
    state.counters["threads"] = Threads(state);
    state.counters["diameter"] = size * 1024.0f;
}

struct SEffectsScene
{
    std::vector<uint16_t> result;
    std::vector<std::vector<uint16_t>> masks;
    SSePa_Data data;
};

void MakeScene(const SToolPicture &p, int maskCount, SEffectsScene &s)
{
    static const int kSlots[] = {1, 0, 2, 3, 4, 8, 9};
    s.result = p.pixels;
    s.masks.assign(maskCount, std::vector<uint16_t>(static_cast<size_t>(p.width) * p.height));
    s.data.Reset();
    s.data.iImageWidth = s.data.iMaskWidth = p.width;
    s.data.iImageHeight = s.data.iMaskHeight = p.height;
    s.data.pHDRImage = const_cast<uint16_t *>(p.pixels.data());
    s.data.pSourceImage = const_cast<uint16_t *>(p.pixels.data());
    s.data.pResultImage = s.result.data();
    for (int m = 0; m < maskCount; ++m) {
        std::vector<uint16_t> &mask = s.masks[m];
        for (int yy = 0; yy < p.height; ++yy)
            for (int xx = 0; xx < p.width; ++xx)
                mask[static_cast<size_t>(yy) * p.width + xx] = static_cast<uint16_t>((xx * 65535LL) / p.width);
        const int slot = kSlots[m];
        s.data.apStandardMask[slot] = mask.data();
        s.data.aiStandardActive[slot] = 1;
        s.data.afStandardIntensity[slot] = 0.8f;
    }
}

// A stroke: 60 dabs 5 pixels apart at the default brush, then its end (the
// effects over the whole picture). Argument 2: the masks switched on.
void BM_Stroke60(benchmark::State &state)
{
    StartEngine();
    const SToolPicture &p = Picture(state);
    MP_UI_SetIdealThreadCount(Threads(state));
    SEffectsScene scene;
    MakeScene(p, static_cast<int>(state.range(2)), scene);
    uint16_t *mask = scene.data.apStandardMask[1];
    const float size = BrushSizeRel(p, 0.495f);
    for (auto _ : state) {
        for (int i = 0; i < 60; ++i) {
            const int x = p.width / 4 + 5 * i, y = p.height / 2;
            MP_UI_CalcSPBrush(kSPBrushFill, x, y, p.width, p.height, p.pixels.data(), size, 0.5f, 0.5f, 0.5f);
            MP_UI_AddSPBrushToMask(x, y, p.width, p.height, mask);
        }
        MP_UI_CalcSPEffects(&scene.data);
    }
    state.counters["threads"] = Threads(state);
    state.counters["masks"] = static_cast<double>(state.range(2));
}

// The stroke's end alone: the effects over the whole picture.
void BM_CalcSPEffects(benchmark::State &state)
{
    StartEngine();
    const SToolPicture &p = Picture(state);
    MP_UI_SetIdealThreadCount(Threads(state));
    SEffectsScene scene;
    MakeScene(p, static_cast<int>(state.range(2)), scene);
    for (auto _ : state)
        MP_UI_CalcSPEffects(&scene.data);
    SetPictureCounters(state, Threads(state), static_cast<double>(p.width) * p.height);
    state.counters["masks"] = static_cast<double>(state.range(2));
}

// The floor: one copy of the picture.
void BM_CopyFloor(benchmark::State &state)
{
    const SToolPicture &p = Picture(state);
    std::vector<uint16_t> copy(p.pixels.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), p.pixels.data(), p.pixels.size() * sizeof(uint16_t));
        benchmark::DoNotOptimize(copy.data());
    }
    SetPictureCounters(state, 1, static_cast<double>(p.width) * p.height);
}

// Argument 2: 0 erosion, 1 dilation (one pass each), 2 the fill from the centre.
void BM_MaskOperation(benchmark::State &state)
{
    StartEngine();
    const SToolPicture &p = Picture(state);
    MP_UI_SetIdealThreadCount(Threads(state));
    const std::vector<uint16_t> green = GreenMask(p);
    std::vector<uint16_t> mask = green;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(mask.data(), green.data(), green.size() * sizeof(uint16_t));
        state.ResumeTiming();
        switch (state.range(2)) {
        case 0: MP_MT_CalcSPGrey16Erode(1, p.width, p.height, mask.data()); break;
        case 1: MP_MT_CalcSPGrey16Dilate(1, p.width, p.height, mask.data()); break;
        default: MP_UI_FillMaskAtPos(p.width / 2, p.height / 2, p.width, p.height, mask.data(), 32768); break;
        }
    }
    SetPictureCounters(state, Threads(state), static_cast<double>(p.width) * p.height);
}

void PictureAndThreads(benchmark::internal::Benchmark *b, std::initializer_list<int64_t> thirds)
{
    for (const int64_t picture : {1, 0})
        for (const int64_t threads : {1, 0})
            for (const int64_t third : thirds)
                b->Args({picture, threads, third});
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK(BM_CalcSPBrush)->Apply([](benchmark::internal::Benchmark *b) { PictureAndThreads(b, {510, 50}); });
BENCHMARK(BM_OneDab)->Apply([](benchmark::internal::Benchmark *b) { PictureAndThreads(b, {0, 1}); });
BENCHMARK(BM_Stroke60)->Apply([](benchmark::internal::Benchmark *b) { PictureAndThreads(b, {1, 7}); });
BENCHMARK(BM_CalcSPEffects)->Apply([](benchmark::internal::Benchmark *b) { PictureAndThreads(b, {1, 7}); });
BENCHMARK(BM_CopyFloor)->Args({1, 1, 0})->Args({0, 1, 0})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MaskOperation)->Apply([](benchmark::internal::Benchmark *b) { PictureAndThreads(b, {0, 1, 2}); });
