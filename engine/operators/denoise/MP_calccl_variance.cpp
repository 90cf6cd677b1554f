#include "engine/operators/denoise/MP_calccl_variance.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_curves.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_calccl_shapewalk.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_stages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace {

constexpr int kVarianceCurveRow = 2;
constexpr int kVarianceLayerRow = 3;
constexpr int kVarianceGeometryRow = 4;
constexpr int kIterativeCurveRow = 3;
constexpr int kIterativeLayerRow = 4;
constexpr int kIterativeGeometryRow = 5;
constexpr float kC = 1.52590219e-05f;
constexpr float kRangeEpsilon = 0.05f;

// Range weight of a luminance difference of j levels, at most 20. The table
// holds it for the clipped windows; eight lanes compute it with the same
// operations, which is cheaper than eight more table reads.
template <typename T>
inline T rangeWeight(T j)
{
    return 1.0f / (j * kC + kRangeEpsilon);
}

// The bilateral sums of one window: W = sum w, Q = sum w P and, per channel,
// S = sum w (C - C0), the weighted deviations from the pixel's own value C0.
// The window mean enters only as C0 + S / W: summing deviations keeps a flat
// window's mean exactly at its value, where S / W of the plain sums would
// round a level below it.
struct SSums
{
    float w = 0.0f;
    float q = 0.0f;
    float s[3] = {0.0f, 0.0f, 0.0f};
};

// The sums of the (clipped or wrapped) window of (x, y). False for a window
// without samples or weight.
inline bool windowSums(const STaskParamsV *block, const MP_Params *p, bool panorama, int x, int y, SSums &sums)
{
    const size_t w = static_cast<size_t>(block->width);
    const size_t step = block->SourceStep();
    const uint16_t *lum = block->luminance;
    const int lc = lum[static_cast<size_t>(y) * w + x];
    const float *range = MP_temp4_table + MP_TABLE_SIZE - lc;
    const float *power = MP_temp_table + MP_TABLE_SIZE - lc;
    const uint16_t *own = block->SourceRow(y) + static_cast<size_t>(x) * step;
    const float c0[3] = {static_cast<float>(own[0]), static_cast<float>(own[1]), static_cast<float>(own[2])};
    SSums t;
    const int count = MP_ForEachWindowSample(p, x, y, block->width, block->height, block->radius, 1, panorama,
                                             [&](int dx, int dy, int column) {
                                                 const size_t at = static_cast<size_t>(y + dy) * w + column;
                                                 const int ls = lum[at];
                                                 const float o = localexp[dy + MP_KERNEL_REACH][dx + MP_KERNEL_REACH]
                                                     * range[ls];
                                                 const uint16_t *c = block->SourceRow(y + dy)
                                                     + static_cast<size_t>(column) * step;
                                                 t.w += o;
                                                 t.q += o * power[ls];
                                                 t.s[0] += o * (static_cast<float>(c[0]) - c0[0]);
                                                 t.s[1] += o * (static_cast<float>(c[1]) - c0[1]);
                                                 t.s[2] += o * (static_cast<float>(c[2]) - c0[2]);
                                             });
    sums = t;
    return count > 0 && t.w > 0.0f;
}

// Eight table entries, one per lane.
inline MP_v8f lookupLanes(const float *table, MP_v8i index)
{
    MP_v8f r;
    for (int i = 0; i < MP_V8; ++i)
        r[i] = table[index[i]];
    return r;
}

// The sums of the windows of the eight pixels x..x+7 of row y, all in the
// interior segment: sample by sample in the order of windowSums, each lane
// with its arithmetic, so both give the same bits. The channels come from
// the float planes of the source, the powers from the two-sided table at the
// signed luminance difference (plain loads: the hardware gather is slower
// here).
struct SSumLanes
{
    MP_v8f w{};
    MP_v8f q{};
    MP_v8f s[3] = {MP_v8f{}, MP_v8f{}, MP_v8f{}};
};

inline void windowSumLanes(const STaskParamsV *block, const MP_Params *p, const MP_WindowRows &rows, int x, int y,
                           SSumLanes &sums)
{
    const size_t w = static_cast<size_t>(block->width);
    const size_t plane = w * static_cast<size_t>(block->height);
    const uint16_t *lum = block->luminance;
    const float *red = block->float_copy;
    const float *green = red + plane;
    const float *blue = green + plane;
    const float *power = MP_temp_table + MP_TABLE_SIZE;
    const size_t at = static_cast<size_t>(y) * w + static_cast<size_t>(x);
    const MP_v8i e = MP_LoadU16Lanes(lum + at);
    const MP_v8f own[3] = {MP_Lanes<MP_v8f>(red + at), MP_Lanes<MP_v8f>(green + at), MP_Lanes<MP_v8f>(blue + at)};
    SSumLanes t;
    for (int dy = rows.first; dy <= rows.last; ++dy) {
        const int h = MP_KernelHalfWidth(p, dy);
        const size_t row = static_cast<size_t>(y + dy) * w + static_cast<size_t>(x);
        const uint16_t *lrow = lum + row;
        const float *rrow = red + row;
        const float *grow = green + row;
        const float *brow = blue + row;
        const float *kernel = localexp[dy + MP_KERNEL_REACH] + MP_KERNEL_REACH;
        for (int dx = -h; dx <= h; ++dx) {
            const MP_v8i d = MP_LoadU16Lanes(lrow + dx) - e;
            const MP_v8i a = d < 0 ? -d : d;
            const MP_v8f o = kernel[dx] * rangeWeight(__builtin_convertvector(a, MP_v8f));
            const MP_v8f pw = lookupLanes(power, d);
            t.w += o;
            t.q += o * pw;
            t.s[0] += o * (MP_Lanes<MP_v8f>(rrow + dx) - own[0]);
            t.s[1] += o * (MP_Lanes<MP_v8f>(grow + dx) - own[1]);
            t.s[2] += o * (MP_Lanes<MP_v8f>(brow + dx) - own[2]);
        }
    }
    sums = t;
}

// Plane stage task: the channels of the source rows as three float planes
// (red, green, blue, each width x height), for the interior windows.
void channelPlanesTask(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t w = static_cast<size_t>(block->width);
    const size_t plane = w * static_cast<size_t>(block->height);
    const size_t step = block->SourceStep();
    float *red = block->float_copy;
    float *green = red + plane;
    float *blue = green + plane;
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        const size_t row = static_cast<size_t>(y) * w;
        for (size_t x = 0; x < w; ++x, s += step) {
            red[row + x] = static_cast<float>(s[0]);
            green[row + x] = static_cast<float>(s[1]);
            blue[row + x] = static_cast<float>(s[2]);
        }
    }
}

// Hands the lanes that need it to the finish of one pixel.
template <typename Finish>
inline void finishEachLane(int x, int y, const bool (&needs)[MP_V8], const SSumLanes &l, Finish &&finish)
{
    for (int j = 0; j < MP_V8; ++j) {
        if (!needs[j])
            continue;
        SSums s;
        s.w = l.w[j];
        s.q = l.q[j];
        s.s[0] = l.s[0][j];
        s.s[1] = l.s[1][j];
        s.s[2] = l.s[2][j];
        finish(x + j, y, s.w > 0.0f, s);
    }
}

// Walks the rows of a variance main task through the three column segments:
// finish(x, y, has, sums) gets every pixel for which need(x, y) holds, with
// its window's sums; interior pixels go eight at a time, to
// finishLanes(x, y, needs, lanes).
template <typename Need, typename Finish, typename FinishLanes>
void walkRows(TaskFuncParams params, Need &&need, Finish &&finish, FinishLanes &&finishLanes)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const bool panorama = MP_UI_GetPanoramaMode() != 0;
    const MP_SplitSegments seg = MP_calcSplitSegments(p, block->width, block->radius);
    auto single = [&](int x, int y) {
        SSums s;
        const bool has = windowSums(block, p, panorama, x, y, s);
        finish(x, y, has, s);
    };
    for (int y = params.First(); y < params.End(); ++y) {
        const MP_WindowRows rows = MP_calcWindowRows(y, block->height, block->radius, 1, panorama);
        int x = 0;
        for (; x < seg.left; ++x)
            if (need(x, y))
                single(x, y);
        if (rows.first <= rows.last) {
            for (; x + MP_V8 <= seg.rightStart; x += MP_V8) {
                bool needs[MP_V8];
                bool any = false;
                for (int j = 0; j < MP_V8; ++j) {
                    needs[j] = need(x + j, y);
                    any = any || needs[j];
                }
                if (!any)
                    continue;
                SSumLanes l;
                windowSumLanes(block, p, rows, x, y, l);
                finishLanes(x, y, needs, l);
            }
        }
        for (; x < block->width; ++x)
            if (need(x, y))
                single(x, y);
    }
}

// MP_StoreLevel of eight values.
inline MP_v8i storeLevelLanes(MP_v8f v)
{
    v = v > 0.0f ? v : MP_v8f{};
    v = v >= 65535.0f ? MP_v8f{} + 65535.0f : v;
    return __builtin_convertvector(v, MP_v8i);
}

void varianceSplitTask(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t dstStep = block->DestinationStep();
    const size_t w = static_cast<size_t>(block->width);
    auto need = [](int, int) { return true; };
    auto finish = [&](int x, int y, bool has, const SSums &s) {
        const uint16_t *src = block->SourcePixel(x, y);
        uint16_t *o = block->DestinationPixel(x, y);
        // A window without weight has no mean to pull towards: the pixel stays.
        if (!has) {
            o[0] = src[0];
            o[1] = src[1];
            o[2] = src[2];
            return;
        }
        const float H = s.q / s.w;
        const float m = MP_temp2_table[block->luminance[static_cast<size_t>(y) * w + x]];
        // v (1 - m) + (v H + (1 - H) mean) m, with mean = v + S / W.
        for (int c = 0; c < 3; ++c) {
            const float v = static_cast<float>(src[c]);
            o[c] = MP_StoreLevel(v + (1.0f - H) * s.s[c] / s.w * m);
        }
    };
    // Eight pixels with the operations of finish, lane by lane.
    auto finishLanes = [&](int x, int y, const bool (&)[MP_V8], const SSumLanes &l) {
        const MP_v8i lum = MP_LoadU16Lanes(block->luminance + static_cast<size_t>(y) * w + x);
        MP_v8f m;
        for (int j = 0; j < MP_V8; ++j)
            m[j] = MP_temp2_table[lum[j]];
        const MP_v8i has = l.w > 0.0f;
        const MP_v8f H = l.q / l.w;
        const size_t at = static_cast<size_t>(y) * w + static_cast<size_t>(x);
        const float *planes = block->float_copy;
        const size_t plane = w * static_cast<size_t>(block->height);
        MP_v8i level[3];
        for (int c = 0; c < 3; ++c) {
            const MP_v8f v = MP_Lanes<MP_v8f>(planes + c * plane + at);
            level[c] = has ? storeLevelLanes(v + (1.0f - H) * l.s[c] / l.w * m) : __builtin_convertvector(v, MP_v8i);
        }
        uint16_t *o = block->DestinationPixel(x, y);
        for (int j = 0; j < MP_V8; ++j, o += dstStep) {
            o[0] = static_cast<uint16_t>(level[0][j]);
            o[1] = static_cast<uint16_t>(level[1][j]);
            o[2] = static_cast<uint16_t>(level[2][j]);
        }
    };
    walkRows(params, need, finish, finishLanes);
}

void varianceFullTask(TaskFuncParams params)
{
    auto *p = static_cast<MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t w = static_cast<size_t>(block->width);
    auto gammaAt = [&](int x, int y) { return MP_Shapes::ShapeWeight(p, block, x, y); };
    auto need = [&](int x, int y) {
        float gamma;
        return MP_Shapes::InsideShapes(p, block, x, y, block->SourcePixel(x, y), block->DestinationPixel(x, y), gamma);
    };
    auto finish = [&](int x, int y, bool has, const SSums &s) {
        const uint16_t *src = block->SourcePixel(x, y);
        uint16_t *o = block->DestinationPixel(x, y);
        const MP_RGBf v = MP_LoadPixel(src);
        MP_RGBf e = v;
        if (has) {
            const float H = s.q / s.w;
            const float m = MP_temp2_table[block->luminance[static_cast<size_t>(y) * w + x]];
            e.r = v.r + (1.0f - H) * s.s[0] / s.w * kC * m;
            e.g = v.g + (1.0f - H) * s.s[1] / s.w * kC * m;
            e.b = v.b + (1.0f - H) * s.s[2] / s.w * kC * m;
        }
        MP_FinishPixel(src, e, block->layer_method, block->opacity, gammaAt(x, y), o);
    };
    auto finishLanes = [&](int x, int y, const bool (&needs)[MP_V8], const SSumLanes &l) {
        finishEachLane(x, y, needs, l, finish);
    };
    walkRows(params, need, finish, finishLanes);
}

// Lane helpers of the iteration, for one pixel (float, int) and for eight
// (MP_v8f, MP_v8i).
template <typename T>
inline float convert(int v)
{
    return static_cast<float>(v);
}
template <typename T>
inline MP_v8f convert(MP_v8i v)
{
    return __builtin_convertvector(v, MP_v8f);
}
template <typename T>
inline float select(bool m, float a, float b)
{
    return m ? a : b;
}
template <typename T>
inline MP_v8f select(MP_v8i m, MP_v8f a, MP_v8f b)
{
    return m ? a : b;
}

// The strength terms of one iteration.
struct SIterationGains
{
    float bq;          // b^(1/4), the share of the pull
    float spreadGain;  // (1 - b^4) 10 + 1, the gain of the neighbourhood's spread
};

// The colour factor f of a pixel of luminance lc whose neighbourhood has the
// maximum mx, minimum mn and sum; T is float (one pixel) or MP_v8f (eight).
template <typename T, typename I>
inline T iterationFactor(const SIterationGains &g, I lc, I mx, I mn, I sum)
{
    typedef decltype(T{} < T{}) M;
    T Y = convert<T>(mx - mn) * kC * g.spreadGain;
    const M over = Y > 1.0f;
    const T Z = select<T>(over, T{}, 1.0f - Y);
    Y = select<T>(over, T{} + 1.0f, Y);
    const T f = (1.0f - g.bq) + g.bq * (convert<T>(sum) * 0.111111f / (convert<T>(lc) + 0.001f) * Z + Y);
    return select<T>((lc != 0) & (mx != mn), f, T{} + 1.0f);
}

// v (1 - m) + (v f) m, written so that f = 1 gives v exactly.
inline void storeIterated(const uint16_t *s, uint16_t *o, float f, float m)
{
    for (int c = 0; c < 3; ++c) {
        const float v = static_cast<float>(s[c]);
        o[c] = MP_StoreLevel(v + (v * f - v) * m);
    }
}

// Iteration: the luminance of each pixel pulled towards the mean of its
// 3 x 3 neighbourhood by scaling its colour.
void iterationTask(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const bool panorama = MP_UI_GetPanoramaMode() != 0;
    const int width = block->width;
    const int height = block->height;
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    const size_t w = static_cast<size_t>(width);
    const float b = block->strength;
    const float b4 = MP_pow(b, 4.0f);
    const SIterationGains gains{MP_pow(b, 0.25f), (1.0f - b4) * 10.0f + 1.0f};
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *lrows[3] = {block->luminance + static_cast<size_t>(y > 0 ? y - 1 : 0) * w,
                                    block->luminance + static_cast<size_t>(y) * w,
                                    block->luminance + static_cast<size_t>(y + 1 < height ? y + 1 : height - 1) * w};
        const uint16_t *src = block->SourceRow(y);
        uint16_t *out = block->DestinationRow(y);
        auto single = [&](int x) {
            int left, right;
            if (panorama) {
                left = x > 0 ? x - 1 : width - 1;
                right = x + 1 < width ? x + 1 : 0;
            } else {
                left = x > 0 ? x - 1 : 0;
                right = x + 1 < width ? x + 1 : width - 1;
            }
            const int lc = lrows[1][x];
            int mx = 0, mn = 65535, sum = 0;
            for (const uint16_t *row : lrows)
                for (const int c : {left, x, right}) {
                    const int v = row[c];
                    mx = std::max(mx, v);
                    mn = std::min(mn, v);
                    sum += v;
                }
            storeIterated(src + static_cast<size_t>(x) * srcStep, out + static_cast<size_t>(x) * dstStep,
                          iterationFactor<float>(gains, lc, mx, mn, sum), MP_temp2_table[lc]);
        };
        int x = 0;
        if (width > 0)
            single(x++);
        // Interior columns eight at a time: their neighbours lie inside the row.
        for (; x + MP_V8 < width; x += MP_V8) {
            MP_v8i mx = MP_v8i{} + 0;
            MP_v8i mn = MP_v8i{} + 65535;
            MP_v8i sum = MP_v8i{};
            for (const uint16_t *row : lrows)
                for (int dx = -1; dx <= 1; ++dx) {
                    const MP_v8i v = MP_LoadU16Lanes(row + x + dx);
                    mx = mx > v ? mx : v;
                    mn = mn < v ? mn : v;
                    sum += v;
                }
            const MP_v8i lc = MP_LoadU16Lanes(lrows[1] + x);
            const MP_v8f f = iterationFactor<MP_v8f>(gains, lc, mx, mn, sum);
            for (int j = 0; j < MP_V8; ++j)
                storeIterated(src + static_cast<size_t>(x + j) * srcStep, out + static_cast<size_t>(x + j) * dstStep,
                              f[j], MP_temp2_table[lc[j]]);
        }
        for (; x < width; ++x)
            single(x);
    }
}

// The scratch buffer of the variance denoise: the staged result and, behind
// it, the float planes of the source channels and the luminance picture, so
// that no fresh memory is touched per call. The iterative denoise keeps its
// pictures behind these.
struct SVarianceScratch
{
    size_t planesAt;
    size_t luminanceAt;
    size_t size;
};

SVarianceScratch varianceScratch(size_t pixels, size_t dstItemSize)
{
    auto aligned = [](size_t n) { return (n + 63) / 64 * 64; };
    SVarianceScratch s;
    s.planesAt = aligned(pixels * dstItemSize);
    s.luminanceAt = s.planesAt + aligned(3 * pixels * sizeof(float));
    s.size = s.luminanceAt + aligned(pixels * sizeof(uint16_t));
    return s;
}

void fillCurve(TaskFuncParams params, int row)
{
    MP_TaskCurveTable(params, MP_temp2_table, row);
}

} // namespace

void MP_TaskPre1_calcPixelDeNoiseVariance(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    fillCurve(params, kVarianceCurveRow);
    const int first = std::max(params.First(), 0);
    const int end = std::min(params.End(), MP_TABLE_SIZE);
    const float e = block->exponent;
    MP_FillTwoSidedTable(MP_temp_table, first, end,
                         [e](int j) { return MP_pow(static_cast<float>(j) * kC, e); });
    MP_FillTwoSidedTable(MP_temp4_table, first, end,
                         [](int j) { return rangeWeight(static_cast<float>(j)); });
}

void MP_TaskPre2_calcPixelDeNoiseVariance(TaskFuncParams params) { MP_TaskPreLum_calcPixelStages(params); }
void MP_TaskPre3_calcPixelDeNoiseVariance(TaskFuncParams params) { MP_TaskPreKernel_calcPixelStages(params); }

MP_HOT_TASK void MP_Task_calcPixelDeNoiseVariance(TaskFuncParams params) { varianceFullTask(params); }
MP_HOT_TASK void MP_Task_calcPixelDeNoiseVarianceReduced_split(TaskFuncParams params) { varianceSplitTask(params); }

void MP_TaskPre1_calcPixelDeNoiseIterative(TaskFuncParams params) { fillCurve(params, kIterativeCurveRow); }
void MP_TaskPre2_calcPixelDeNoiseIterative(TaskFuncParams params) { MP_TaskPreLum_calcPixelStages(params); }
MP_HOT_TASK void MP_Task_calcPixelDeNoiseIterative(TaskFuncParams params) { iterationTask(params); }

void MP_Task_blendPixelDeNoiseIterative(TaskFuncParams params)
{
    auto *p = static_cast<MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    // Picture A has the destination's layout.
    const size_t effectStep = dstStep;
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *src = block->SourceRow(y);
        uint16_t *out = block->DestinationRow(y);
        const uint16_t *effect = block->second_picture + static_cast<size_t>(y) * static_cast<size_t>(block->width)
            * effectStep;
        for (int x = 0; x < block->width; ++x) {
            const uint16_t *s = src + static_cast<size_t>(x) * srcStep;
            const float gamma = MP_Shapes::ShapeWeight(p, block, x, y);
            MP_FinishPixel(s, MP_LoadPixel(effect + static_cast<size_t>(x) * effectStep), block->layer_method,
                           block->opacity, gamma, out + static_cast<size_t>(x) * dstStep);
        }
    }
}

int MP_calcPixelDeNoiseVariance(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    const MP_WindowKernel kernel = MP_calcWindowKernel(p, MP_KernelRule{50.0f, 1.0f, 1});
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    const size_t bytes = pixels * dstItemSize;
    const SVarianceScratch layout = varianceScratch(pixels, dstItemSize);
    const size_t planesAt = layout.planesAt;
    const size_t luminanceAt = layout.luminanceAt;
    auto *scratch = static_cast<unsigned char *>(MP_UpdateBuffer(layout.size));
    if (!scratch)
        return -1;
    auto *staged = reinterpret_cast<uint16_t *>(scratch);
    if (MP_calcPrepareGeometry(w, h, kVarianceGeometryRow, p) != 0)
        return -1;

    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, staged, srcItemSize, dstItemSize);
    block.luminance = reinterpret_cast<uint16_t *>(scratch + luminanceAt);
    block.radius = kernel.radius;
    block.step = 1;
    block.norm = kernel.norm;
    block.exponent = 0.999f * p->p[1][0] + 0.001f;
    block.float_copy = reinterpret_cast<float *>(scratch + planesAt);
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunRowStage(MP_TaskPre2_calcPixelDeNoiseVariance, params, h);
    MP_RunRowStage(channelPlanesTask, params, h);
    MP_RunKernelRowStage(params, kernel.radius);
    MP_RunTableStage(MP_TaskPre1_calcPixelDeNoiseVariance, params);

    const bool full = MP_IsFullBlend(p, kVarianceLayerRow);
    MP_SetLayerFields(block, p, kVarianceLayerRow);
    MP_RunMainPass(full ? MP_Task_calcPixelDeNoiseVariance : MP_Task_calcPixelDeNoiseVarianceReduced_split, params,
                   h, 1);
    // Rows of a cancelled pass were never written to the stage.
    if (MP_UI_GetIsCalculatingCancelRequest() == 0)
        std::memcpy(dst, staged, bytes);
    block.float_copy = nullptr;
    return 0;
}

int MP_calcPixelDeNoiseIterative(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    const float v = 0.99f * p->p[2][0];
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    const size_t pictureBytes = pixels * dstItemSize;
    auto record = std::make_unique<MP_Params>(*p);
    // Pictures A and B and the luminance picture live in the scratch buffer
    // behind the part the variance run uses, which finds the buffer large
    // enough and leaves them alone.
    const size_t varianceBytes = varianceScratch(pixels, dstItemSize).size;
    auto *scratch = static_cast<unsigned char *>(
        MP_UpdateBuffer(varianceBytes + 2 * pictureBytes + pixels * sizeof(uint16_t)));
    if (!scratch)
        return -1;
    uint16_t *pictureA = reinterpret_cast<uint16_t *>(scratch + varianceBytes);
    uint16_t *pictureB = pictureA + pictureBytes / sizeof(uint16_t);
    uint16_t *luminance = pictureB + pictureBytes / sizeof(uint16_t);

    _progressdelta *= 0.5f;
    record->p[1][0] = p->p[2][0];
    std::copy(std::begin(p->p[kIterativeCurveRow]), std::end(p->p[kIterativeCurveRow]), record->p[2]);
    record->p[3][0] = 0.0f;
    record->p[3][1] = 100.0f;
    std::fill(std::begin(record->p[4]), std::end(record->p[4]), 0.0f);
    if (MP_calcPixelDeNoiseVariance(width, height, src, pictureA, srcItemSize, dstItemSize, record.get()) != 0)
        return -1;
    _progressstart += _progressdelta;
    if (MP_calcPrepareGeometry(w, h, kIterativeGeometryRow, p) != 0)
        return -1;

    STaskParamsV &block = TaskParamsV;
    block = STaskParamsV{};
    block.SetPictures(width, height, pictureA, pictureB, dstItemSize, dstItemSize);
    block.luminance = luminance;
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunTableStage(MP_TaskPre1_calcPixelDeNoiseIterative, params);

    // A damaged slider must not ask for billions of passes: 1 to 10.
    const int n = std::clamp(MP_TruncToInt(9.0f * p->p[1][0] + 1.0f), 1, 10);
    const float fn = static_cast<float>(n);
    uint16_t *input = pictureA;
    uint16_t *output = pictureB;
    for (int k = 0; k < n; ++k) {
        block.source = input;
        block.destination = output;
        MP_RunRowStage(MP_TaskPre2_calcPixelDeNoiseIterative, params, h);
        block.strength = v - static_cast<float>(k) * v / fn;
        MP_RunBlockStage(MP_Task_calcPixelDeNoiseIterative, params, h, false);
        // The result is the next iteration's input: the pictures change roles.
        std::swap(input, output);
        C_AddMessage(_category, _progressstart + static_cast<float>(k + 1) / fn * _progressdelta);
    }

    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    block.second_picture = input;
    MP_SetLayerFields(block, p, kIterativeLayerRow);
    MP_RunBlockStage(MP_Task_blendPixelDeNoiseIterative, params, h, false);
    return 0;
}
