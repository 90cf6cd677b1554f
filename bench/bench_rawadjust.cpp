// The RAW adjustment chain of the series on the benchmark photo (24 MP) and
// its 1224 x 816 preview:
//   RawAdjust/0  a neutral record: one copy of the picture, no step;
//   RawAdjust/1  a typical development (noise 0.3, colour clouds 0.2,
//                clarity 0.4, intensity 0.6, sharpen 0.3), with each
//                step's share of the time as a counter;
//   CopyFloor    the plain copy of the picture, the floor of the neutral run.
// Arguments: record, size (0 preview, 1 photo), threads (1, then all). The
// peers' figures (OpenCV's 16-bit NLM and unsharp mask on the same photo)
// come from bench/peers.sh.

#include "bench/benchphoto.h"
#include "engine/core/MP_calc.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/openclmanager.h"
#include "model/exposureseries.h"
#include "model/postprocessing.h"
#include "model/rawmoduledata.h"

#include <QtCore/QThread>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
using S = SRawModuleData;

SRawModuleData Record(bool typical)
{
    SRawModuleData d;
    for (int i = 0; i < S::iNUM_FLOAT_VALUES; ++i)
        d.SetValue(static_cast<S::EValueFloat>(i), 0.5f);
    for (S::EValueFloat v : {S::eDENOISE_NOISE, S::eDENOISE_COLORCLOUDS, S::eDENOISE_BANDING, S::eDENOISE_SMOOTH,
                             S::eDENOISE_HOTPIXEL, S::eDENOISE_SHARPEN, S::eEXPOSE_BRILLIANCE, S::eEXPOSE_BLACKPOINT,
                             S::eCOLOR_ABERRATION, S::eFX_FOG, S::eFX_HIGHLIGHTS, S::eFX_SEPIA, S::eFX_GRAIN})
        d.SetValue(v, 0.0f);
    d.SetValue(S::eEXPOSE_WHITEPOINT, 1.0f);
    d.SetValue(S::eDETAIL_CLARITY, 0.25f);
    d.SetValue(S::eDETAIL_MICRODETAIL, 0.25f);
    d.SetValue(S::eWHITEBALANCE_TEMPERATURE, 0.3481481f);
    // The quality control's default: 3 on its scale of 1 to 10.
    d.SetValue(S::eDENOISE_QUALITY, 2.0f / 9.0f);
    if (typical) {
        d.SetValue(S::eDENOISE_NOISE, 0.3f);
        d.SetValue(S::eDENOISE_COLORCLOUDS, 0.2f);
        d.SetValue(S::eDETAIL_CLARITY, 0.4f);
        d.SetValue(S::eCOLOR_INTENSITY, 0.6f);
        d.SetValue(S::eDENOISE_SHARPEN, 0.3f);
    }
    return d;
}

// Times every kernel call by name.
class CTimingExecutor : public IKernelExecutor
{
public:
    int executeKernel(const char *name, unsigned w, unsigned h, const uint16_t *src, uint16_t *dst, unsigned si,
                      unsigned di, MP_Params *p, int category, float start, float delta, bool upload,
                      bool readBack) override
    {
        const auto t0 = std::chrono::steady_clock::now();
        const int result = PostProcessingSeams::DefaultExecutor()->executeKernel(
            name, w, h, src, dst, si, di, p, category, start, delta, upload, readBack);
        seconds[name] += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        return result;
    }
    std::map<std::string, double> seconds;
};

int Threads(int argument) { return argument == 1 ? 1 : QThread::idealThreadCount(); }

void BM_RawAdjust(benchmark::State &state)
{
    const bool typical = state.range(0) == 1;
    const SBenchPicture picture = BenchPhotoOfSize(static_cast<int>(state.range(1)));
    const int threads = Threads(static_cast<int>(state.range(2)));
    MP_UI_Init("", threads);
    MP_UI_SetCalcMode(MP_CALCMODE_CPU);
    MP_UI_SetShowExecuteKernelOutput(0);
    const SToolPicture &source = picture.picture;
    std::vector<uint16_t> result(source.pixels.size());
    CExposureSeries series(false);
    series.m_iWidth = BenchPhoto().width;
    series.m_iHeight = BenchPhoto().height;
    const MP_RAWADJUST_DATA values = Record(typical).m_RawAdjust;
    CTimingExecutor timing;
    IKernelExecutor *previous = PostProcessingSeams::RegisterExecutor(&timing);
    auto run = [&] {
        series.CalcRAWAdjustOnBuffer(values, static_cast<unsigned>(source.width), static_cast<unsigned>(source.height),
                                     const_cast<unsigned short *>(source.pixels.data()), result.data(), -1, 0, 1, 1);
    };
    run(); // first touches of the engine's working memory
    timing.seconds.clear();
    for (auto _ : state) {
        run();
        benchmark::ClobberMemory();
    }
    double total = 0.0;
    for (const auto &[name, s] : timing.seconds)
        total += s;
    for (const auto &[name, s] : timing.seconds)
        state.counters[name.substr(12)] = total > 0 ? s / total : 0.0;
    PostProcessingSeams::RegisterExecutor(previous == PostProcessingSeams::DefaultExecutor() ? nullptr : previous);
    // The result's checksum (32-bit FNV-1a), to see that a faster chain
    // gives the same picture.
    uint32_t hash = 2166136261u;
    for (const uint16_t v : result)
        hash = (hash ^ v) * 16777619u;
    state.counters["checksum"] = static_cast<double>(hash);
    state.SetLabel(typical ? "typical" : "neutral");
    SetPictureCounters(state, threads, static_cast<double>(source.width) * source.height);
    OpenCLManager::destroy();
    MP_UI_Release();
}

void BM_CopyFloor(benchmark::State &state)
{
    const SToolPicture &source = BenchPhotoOfSize(static_cast<int>(state.range(0))).picture;
    std::vector<uint16_t> result(source.pixels.size());
    std::memcpy(result.data(), source.pixels.data(), result.size() * sizeof(uint16_t));
    for (auto _ : state) {
        std::memcpy(result.data(), source.pixels.data(), result.size() * sizeof(uint16_t));
        benchmark::ClobberMemory();
    }
    SetPictureCounters(state, 1, static_cast<double>(source.width) * source.height);
}
} // namespace

BENCHMARK(BM_RawAdjust)
    ->ArgsProduct({{0, 1}, {0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_CopyFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
