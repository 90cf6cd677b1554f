#include "engine/operators/denoise/MP_calccl_artifacts.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_stages.h"
#include "engine/operators/denoise/MP_calccl_median.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace {

constexpr float kC = 1.52590219e-05f;
// The channel mean on the 0..1 scale, deliberately with 0.3333 rather than 1/3.
constexpr float kMeanScale = 0.3333f / 65535.0f;
constexpr double kSquareScale = static_cast<double>(kMeanScale) * static_cast<double>(kMeanScale);

constexpr int kLayerRow = 3;
constexpr int kGeometryRow = 4;
// Sliders 0..1 give 1..9 scales beyond the pixel; radii then stay below 512
// and every scale above radius 7 samples an 8 x 8 grid.
constexpr int kMaxScaleCount = 9;
constexpr int kMaxScales = kMaxScaleCount + 2;

struct SScale
{
    int radius; // B = 2^i - 1
    int step;   // sampling step S of the grid
    int side;   // K = trunc(2B / S) + 1 samples per grid row and column
    float weight;
};

int scaleStep(int radius)
{
    int step = 1;
    for (int bound = 3; radius > bound && step < 256; bound = bound * 2 + 1)
        step *= 2;
    return step;
}

// The scales a pixel averages over: scale 0 (the pixel itself) always, then
// radii 1, 3, 7, ... while they stay within 2^L and below the width.
int buildScales(int scaleCount, float falloff, int width, SScale *scales)
{
    const float exponent = 1.0f + 8.0f * falloff;
    const float span = static_cast<float>(2 * scaleCount + 1);
    int n = 0;
    for (int i = 0; i < kMaxScales; ++i) {
        const int radius = (1 << i) - 1;
        if (i > 0 && (radius > (1 << scaleCount) || radius >= width))
            break;
        const int step = scaleStep(radius);
        scales[n++] = SScale{radius, step, 2 * radius / step + 1,
                             std::pow(1.0f - static_cast<float>(i) / span, exponent)};
    }
    return n;
}

} // namespace

namespace {

typedef double v4f64 __attribute__((vector_size(32)));
typedef int32_t v4i32 __attribute__((vector_size(16)));

template <typename V, typename T>
inline V loadLanes(const T *p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <typename T, typename V>
inline void storeLanes(T *p, V v)
{
    std::memcpy(p, &v, sizeof v);
}

struct SLevelEntry
{
    uint16_t level; // level number of the requantised value
    int16_t error;  // error passed on, in 1/128
};

// Row buffers a task works in; at most one block of tasks runs at a time, so
// one slot per task of a block is enough.
constexpr int kMaxSlots = 128;

// What the smoothing tasks of one call share. Each scale's K x K grid is the
// sum over K rows (column sums) followed by the sum over K columns of those,
// both with repeated edges, so every sum is the integer the grid holds.
struct SArtifactPlan
{
    SScale scales[kMaxScales];
    int scaleCount = 0;
    int pad = 0;           // largest radius: column sums repeated on each side
    int count = 0;         // samples over all scales
    float weightSum = 0.0f;
    float invLevels = 0.0f; // 1 / number of levels of the requantisation
    const int32_t *lum = nullptr; // r + g + b of every pixel
    SLevelEntry *levelTable = nullptr; // 65,536 entries, index = smoothed value
    unsigned char *scratch = nullptr;
    size_t slotBytes = 0;
    int slots = 0;
    std::atomic<int> busy[kMaxSlots];
};

SArtifactPlan g_plan;

size_t slotBytes(int w, int pad)
{
    const size_t padded = static_cast<size_t>(w) + 2 * static_cast<size_t>(pad);
    const size_t bytes = padded * sizeof(double) + static_cast<size_t>(w) * sizeof(double)
                       + 3 * padded * sizeof(int32_t) + 3 * static_cast<size_t>(w) * (sizeof(int32_t) + sizeof(float));
    return (bytes + 63) & ~size_t{63};
}

int acquireSlot()
{
    for (;;) {
        for (int i = 0; i < g_plan.slots; ++i) {
            int expected = 0;
            if (g_plan.busy[i].load(std::memory_order_relaxed) == 0
                && g_plan.busy[i].compare_exchange_strong(expected, 1, std::memory_order_acquire))
                return i;
        }
        std::this_thread::yield();
    }
}

// One row of the error diffusion: each pixel's level number replaces its
// smoothed value, and its error goes to the right neighbour and to three
// pixels of the row below, scaled by their flatness.
template <bool Geometry>
inline void diffuseRow(int y, int w, int h, bool below, uint16_t *srow, const uint16_t *frow,
                       const SLevelEntry *levelTable, MP_Params *p)
{
    uint16_t *nrow = srow + static_cast<size_t>(w) * 3;
    const uint16_t *fnext = frow + w;
    auto addError = [](int value, int e, int weightedFlatness) {
        return std::clamp(value + ((e * weightedFlatness) >> 11), 0, 65535);
    };
    // The pixel's values, with the error from the left already added, stay
    // in registers from one pixel to the next.
    int cur[3] = {srow[0], srow[1], srow[2]};
    auto pixel = [&]<bool Right, bool Below>(int x) {
        uint16_t *s = srow + static_cast<size_t>(x) * 3;
        int next[3] = {0, 0, 0};
        if constexpr (Right)
            for (int c = 0; c < 3; ++c)
                next[c] = s[3 + c];
        if constexpr (Geometry) {
            if (!(MP_calcGeometryMethodOpacity(x, y, w, h, kGeometryRow, p) > 0.0f)) {
                for (int c = 0; c < 3; ++c)
                    cur[c] = next[c];
                return;
            }
        }
        int e[3];
        for (int c = 0; c < 3; ++c) {
            const SLevelEntry t = levelTable[cur[c]];
            e[c] = t.error;
            s[c] = t.level;
        }
        // An error of 0 adds nothing: clamp(q + 0) is q.
        if constexpr (Right) {
            const int m = 7 * frow[x + 1];
            for (int c = 0; c < 3; ++c)
                next[c] = addError(next[c], e[c], m);
        }
        if constexpr (Below) {
            uint16_t *q = nrow + static_cast<size_t>(x) * 3;
            if (x >= 2) {
                const int m = 3 * fnext[x - 1];
                for (int c = 0; c < 3; ++c)
                    q[c - 3] = static_cast<uint16_t>(addError(q[c - 3], e[c], m));
            }
            const int m0 = 5 * fnext[x];
            for (int c = 0; c < 3; ++c)
                q[c] = static_cast<uint16_t>(addError(q[c], e[c], m0));
            if constexpr (Right) {
                const int m1 = fnext[x + 1];
                for (int c = 0; c < 3; ++c)
                    q[c + 3] = static_cast<uint16_t>(addError(q[c + 3], e[c], m1));
            }
        }
        for (int c = 0; c < 3; ++c)
            cur[c] = next[c];
    };
    if (below) {
        for (int x = 0; x < w - 1; ++x)
            pixel.template operator()<true, true>(x);
        pixel.template operator()<false, true>(w - 1);
    } else {
        for (int x = 0; x < w - 1; ++x)
            pixel.template operator()<true, false>(x);
        pixel.template operator()<false, false>(w - 1);
    }
}

} // namespace

void MP_TaskLum_calcPixelRemoveArtifacts(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int w = block->width;
    const size_t step = block->SourceStep();
    int32_t *lum = const_cast<int32_t *>(g_plan.lum);
    for (int y = std::max(params.First(), 0); y < std::min(params.End(), block->height); ++y) {
        const uint16_t *row = block->SourceRow(y);
        int32_t *out = lum + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            const uint16_t *px = row + x * step;
            out[x] = px[0] + px[1] + px[2];
        }
    }
}

MP_HOT_TASK void MP_TaskLayer_calcPixelRemoveArtifacts(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SArtifactPlan &plan = g_plan;
    const int w = block->width;
    const int h = block->height;
    const size_t step = block->SourceStep();
    const int pad = plan.pad;
    const int padded = w + 2 * pad;
    const int n3 = 3 * w;

    const int slot = acquireSlot();
    unsigned char *base = plan.scratch + static_cast<size_t>(slot) * plan.slotBytes;
    double *colQ = reinterpret_cast<double *>(base);  // column sums of luminance squared, padded
    double *accQ = colQ + padded;                      // luminance squared over all scales
    int32_t *colC = reinterpret_cast<int32_t *>(accQ + w); // column sums per channel, padded
    int32_t *accSum = colC + 3 * padded;               // channel sums over all scales
    float *accMean = reinterpret_cast<float *>(accSum + n3); // weighted channel means

    const SScale &s0 = plan.scales[0];
    const float area0 = static_cast<float>(s0.side * s0.side);
    for (int y = std::max(params.First(), 0); y < std::min(params.End(), h); ++y) {
        const uint16_t *row = block->SourceRow(y);
        const int32_t *lumRow = plan.lum + static_cast<size_t>(y) * w;
        // Scale 0: the pixel itself.
        for (int x = 0; x < w; ++x) {
            const uint16_t *px = row + x * step;
            for (int c = 0; c < 3; ++c) {
                accSum[3 * x + c] = px[c];
                accMean[3 * x + c] = static_cast<float>(px[c]) * s0.weight / area0;
            }
            const double l = lumRow[x];
            accQ[x] = l * l;
        }
        for (int k = 1; k < plan.scaleCount; ++k) {
            const SScale &sc = plan.scales[k];
            const int side = sc.side;
            // Column sums over the scale's rows, repeated at the top and
            // bottom as columns are at the sides.
            const uint16_t *rows[8];
            const int32_t *lums[8];
            for (int j = 0; j < side; ++j) {
                const int r = std::clamp(y - sc.radius + j * sc.step, 0, h - 1);
                rows[j] = block->SourceRow(r);
                lums[j] = plan.lum + static_cast<size_t>(r) * w;
            }
            int32_t *cc = colC + 3 * pad;
            if (step == 3) {
                int e = 0;
                for (; e + MP_V8 <= n3; e += MP_V8) {
                    MP_v8i s = MP_LoadU16Lanes(rows[0] + e);
                    for (int j = 1; j < side; ++j)
                        s += MP_LoadU16Lanes(rows[j] + e);
                    storeLanes(cc + e, s);
                }
                for (; e < n3; ++e) {
                    int32_t s = 0;
                    for (int j = 0; j < side; ++j)
                        s += rows[j][e];
                    cc[e] = s;
                }
            } else {
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < 3; ++c) {
                        int32_t s = 0;
                        for (int j = 0; j < side; ++j)
                            s += rows[j][x * step + c];
                        cc[3 * x + c] = s;
                    }
            }
            double *cq = colQ + pad;
            {
                int x = 0;
                for (; x + 4 <= w; x += 4) {
                    v4f64 s = {0.0, 0.0, 0.0, 0.0};
                    for (int j = 0; j < side; ++j) {
                        const v4f64 l = __builtin_convertvector(loadLanes<v4i32>(lums[j] + x), v4f64);
                        s += l * l;
                    }
                    storeLanes(cq + x, s);
                }
                for (; x < w; ++x) {
                    double s = 0.0;
                    for (int j = 0; j < side; ++j) {
                        const double l = lums[j][x];
                        s += l * l;
                    }
                    cq[x] = s;
                }
            }
            for (int i = 0; i < pad; ++i) {
                for (int c = 0; c < 3; ++c) {
                    colC[3 * i + c] = cc[c];
                    cc[n3 + 3 * i + c] = cc[n3 - 3 + c];
                }
                colQ[i] = cq[0];
                cq[w + i] = cq[w - 1];
            }
            // Sums over the scale's columns of the column sums.
            int offsets[8];
            for (int i = 0; i < side; ++i)
                offsets[i] = pad - sc.radius + i * sc.step;
            const float weight = sc.weight;
            const float area = static_cast<float>(side * side);
            {
                const MP_v8f vw = MP_Splat<MP_v8f>(weight), va = MP_Splat<MP_v8f>(area);
                int e = 0;
                for (; e + MP_V8 <= n3; e += MP_V8) {
                    MP_v8i s = loadLanes<MP_v8i>(colC + 3 * offsets[0] + e);
                    for (int i = 1; i < side; ++i)
                        s += loadLanes<MP_v8i>(colC + 3 * offsets[i] + e);
                    storeLanes(accSum + e, loadLanes<MP_v8i>(accSum + e) + s);
                    const MP_v8f m = __builtin_convertvector(s, MP_v8f) * vw / va;
                    storeLanes(accMean + e, loadLanes<MP_v8f>(accMean + e) + m);
                }
                for (; e < n3; ++e) {
                    int32_t s = 0;
                    for (int i = 0; i < side; ++i)
                        s += colC[3 * offsets[i] + e];
                    accSum[e] += s;
                    accMean[e] += static_cast<float>(s) * weight / area;
                }
            }
            {
                int x = 0;
                for (; x + 4 <= w; x += 4) {
                    v4f64 s = loadLanes<v4f64>(colQ + offsets[0] + x);
                    for (int i = 1; i < side; ++i)
                        s += loadLanes<v4f64>(colQ + offsets[i] + x);
                    storeLanes(accQ + x, loadLanes<v4f64>(accQ + x) + s);
                }
                for (; x < w; ++x) {
                    double s = 0.0;
                    for (int i = 0; i < side; ++i)
                        s += colQ[offsets[i] + x];
                    accQ[x] += s;
                }
            }
        }

        uint16_t *out = block->DestinationRow(y);
        uint16_t *mask = block->luminance + static_cast<size_t>(y) * w;
        const double count = plan.count;
        for (int x = 0; x < w; ++x) {
            const uint16_t *px = row + x * step;
            const int32_t *sum = accSum + 3 * x;
            // Sum over all samples of (L - L0)^2, exact: every term is an
            // integer below 2^53.
            const double l0 = lumRow[x];
            const double total = static_cast<double>(sum[0]) + sum[1] + sum[2];
            const double d = accQ[x] - 2.0 * l0 * total + count * l0 * l0;
            const float v = static_cast<float>(d * kSquareScale / count);
            mask[x] = MP_StoreLevel((1.0f - v) * 65535.0f);
            float keep = 1.5f * std::sqrt(v);
            float smooth;
            if (keep > 1.0f) {
                keep = 1.0f;
                smooth = 0.0f;
            } else {
                smooth = 1.0f - keep;
            }
            uint16_t *o = out + static_cast<size_t>(x) * 3;
            const float *mean = accMean + 3 * x;
            for (int c = 0; c < 3; ++c)
                o[c] = MP_StoreLevel(static_cast<float>(px[c]) * keep + (mean[c] / plan.weightSum) * smooth);
        }
    }
    g_plan.busy[slot].store(0, std::memory_order_release);
}

void MP_TaskFinish_calcPixelRemoveArtifacts(TaskFuncParams params)
{
    auto *p = static_cast<MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int w = block->width;
    const int h = block->height;
    const size_t step = block->DestinationStep();
    const float invLevels = g_plan.invLevels;
    const int method = block->layer_method;
    const float opacity = block->opacity;
    for (int y = std::max(params.First(), 0); y < std::min(params.End(), h); ++y) {
        const uint16_t *lv = block->SourceRow(y);
        uint16_t *row = block->DestinationRow(y);
        for (int x = 0; x < w; ++x) {
            uint16_t *px = row + static_cast<size_t>(x) * step;
            const MP_RGBf a = MP_LoadPixel(px);
            float g = 1.0f;
            if (p->geometry_needed != 0) {
                g = MP_calcGeometryMethodOpacity(x, y, w, h, kGeometryRow, p);
                if (!(g > 0.0f)) {
                    MP_StorePixel(px, a);
                    continue;
                }
            }
            const uint16_t *l = lv + static_cast<size_t>(x) * 3;
            const MP_RGBf z{static_cast<float>(l[0]) * invLevels, static_cast<float>(l[1]) * invLevels,
                            static_cast<float>(l[2]) * invLevels};
            MP_RGBf c = MP_calcLayerMethodOpacity(method, a, z, opacity);
            c = MP_calcGeometryMethodBlend(a, c, g);
            MP_StorePixel(px, c);
        }
    }
}

int MP_calcPixelRemoveArtifacts(unsigned width, unsigned height, const uint16_t * /*src*/, uint16_t *dst,
                                unsigned /*srcItemSize*/, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    const size_t pixels = static_cast<size_t>(width) * height;
    MP_Buffer16 smoothed(static_cast<uint16_t *>(MP_Malloc(pixels * 3 * sizeof(uint16_t))));
    MP_Buffer16 mask(smoothed ? static_cast<uint16_t *>(MP_Malloc(pixels * sizeof(uint16_t))) : nullptr);
    if (!smoothed || !mask)
        return -1;
    if (MP_calcPrepareGeometry(w, h, kGeometryRow, p) != 0)
        return -1;

    STaskParamsV &block = TaskParamsV;
    TaskFuncParams params = MP_MakeTaskParams(&block, p);
    // The picture to clean is the destination; the smoothed picture keeps
    // three values per pixel whatever the destination's pixel size.
    block.SetPictures(width, height, dst, smoothed.get(), dstItemSize, 6);
    block.luminance = mask.get();
    block.falloff = 1.0f - p->p[0][0];
    block.scale_count = std::clamp(MP_TruncToInt(1.0f + 8.0f * p->p[1][0]), 0, kMaxScaleCount);

    SArtifactPlan &plan = g_plan;
    plan.scaleCount = buildScales(block.scale_count, block.falloff, w, plan.scales);
    plan.pad = plan.scales[plan.scaleCount - 1].radius;
    plan.count = 0;
    plan.weightSum = 0.0f;
    for (int k = 0; k < plan.scaleCount; ++k) {
        plan.weightSum += plan.scales[k].weight;
        plan.count += plan.scales[k].side * plan.scales[k].side;
    }
    // The luminance plane and one set of row buffers per task of a block, in
    // the engine's scratch buffer.
    plan.slots = std::clamp(MP_UI_GetIdealThreadCount(), 1, kMaxSlots);
    plan.slotBytes = slotBytes(w, plan.pad);
    const size_t lumBytes = (pixels * sizeof(int32_t) + 63) & ~size_t{63};
    const size_t tableBytes = 65536 * sizeof(SLevelEntry);
    auto *scratch =
        static_cast<unsigned char *>(MP_UpdateBuffer(lumBytes + tableBytes + plan.slotBytes * plan.slots));
    if (!scratch)
        return -1;
    plan.lum = reinterpret_cast<const int32_t *>(scratch);
    plan.levelTable = reinterpret_cast<SLevelEntry *>(scratch + lumBytes);
    plan.scratch = scratch + lumBytes + tableBytes;
    for (int i = 0; i < plan.slots; ++i)
        plan.busy[i].store(0, std::memory_order_relaxed);
    MP_RunRowStage(MP_TaskLum_calcPixelRemoveArtifacts, params, h);
    {
        // The smoothing pass covers the first 70 % of the call's progress.
        const float delta = _progressdelta;
        _progressdelta = delta * 0.7f;
        MP_RunMainPass(MP_TaskLayer_calcPixelRemoveArtifacts, params, h, 1);
        _progressdelta = delta;
    }

    // A cancelled smoothing pass left the smoothed picture unwritten: the
    // picture stays as it was.
    if (MP_UI_GetIsCalculatingCancelRequest() != 0)
        return 0;

    // Serial error diffusion: each pixel reads the error its left and upper
    // neighbours passed on, so the order row by row, left to right, is part
    // of the result. The pass keeps to the diffusion: it leaves each pixel's
    // level number in the smoothed picture (no later pixel reads it), and the
    // layer blend of the levels runs afterwards over row ranges.
    float levelSlider = p->p[2][0];
    levelSlider = levelSlider > 0.0f ? std::min(levelSlider, 1.0f) : 0.0f; // NaN: all levels
    const float levels = (1.0f - std::pow(levelSlider, 0.001f)) * 65521.0f + 14.0f;
    const float invLevels = 1.0f / levels;
    const bool geometry = p->geometry_needed != 0;
    uint16_t *sm = smoothed.get();
    const uint16_t *flat = mask.get();
    // Level number and error passed on depend on the 16-bit value alone.
    SLevelEntry *levelTable = plan.levelTable;
    for (int v = 0; v < 65536; ++v) {
        const float sc = static_cast<float>(v) * kC;
        const int level = static_cast<int>(levels * sc);
        const float z = static_cast<float>(level) * invLevels;
        levelTable[v] = SLevelEntry{static_cast<uint16_t>(level), static_cast<int16_t>((sc - z) * 128.0f)};
    }
    for (int y = 0; y < h; ++y) {
        uint16_t *srow = sm + static_cast<size_t>(y) * w * 3;
        const uint16_t *frow = flat + static_cast<size_t>(y) * w;
        const bool below = y < h - 1;
        if (geometry)
            diffuseRow<true>(y, w, h, below, srow, frow, levelTable, p);
        else if (below)
            diffuseRow<false>(y, w, h, true, srow, frow, levelTable, p);
        else
            diffuseRow<false>(y, w, h, false, srow, frow, levelTable, p);
        if (y % 1024 == 0)
            C_AddMessage(_category,
                         _progressstart + (static_cast<float>(y) / static_cast<float>(h) * 0.25f + 0.7f) * _progressdelta);
    }

    block.SetPictures(width, height, sm, dst, 6, dstItemSize);
    MP_SetLayerFields(block, p, kLayerRow);
    plan.invLevels = invLevels;
    MP_RunRowStage(MP_TaskFinish_calcPixelRemoveArtifacts, params, h);
    return 0;
}

void MP_RegisterMedianOperators()
{
    MP_RegisterKernel("MP_calcPixelRemoveArtifacts", MP_calcPixelRemoveArtifacts);
    MP_RegisterKernel("MP_calcPixelDeNoiseMedian", MP_calcPixelDeNoiseMedian);
    MP_RegisterKernel("MP_calcPixelDeNoiseGapfill", MP_calcPixelDeNoiseGapfill);
}
