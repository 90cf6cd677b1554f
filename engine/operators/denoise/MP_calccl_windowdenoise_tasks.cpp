// The main tasks of the windowed denoise operators: the window walk with
// its clipped or wrapped outer zones and its directly read interior (eight
// pixels at once where the source holds 3 values per pixel), the bilateral
// sums of colour clouds, banding and chroma noise, and the plain window
// statistics of flattening.
#include "engine/operators/denoise/MP_calccl_windowdenoise.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_calccl_shapewalk.h"
#include "engine/core/MP_taskparams.h"
#include "engine/operators/MP_calccl_stages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr float kC = 1.52590219e-05f;
// 0.001 x 10 in single precision: one unit in the last place above 0.01f.
constexpr float kCloudsEpsilon = 0.0100000007f;

// A 16-bit result of the neutral tasks: above 65535 saturates, NaN and
// negatives give 0, otherwise truncated.
inline uint16_t store16(float v)
{
    if (!(v > 0.0f))
        return 0;
    if (v > 65535.0f)
        return 65535;
    return static_cast<uint16_t>(static_cast<int>(v));
}

// ---------------------------------------------------------------------------
// The window walk shared by every main task.

struct SWindowWalk
{
    const STaskParamsV *block;
    const MP_Params *p;
    bool panorama;
    MP_SplitSegments segments;
    size_t width;
    size_t srcStep;
    size_t dstStep;
};

SWindowWalk makeWalk(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const auto *p = static_cast<const MP_Params *>(params.aux);
    return SWindowWalk{block,
                       p,
                       MP_UI_GetPanoramaMode() != 0,
                       MP_calcSplitSegments(p, block->width, block->radius),
                       static_cast<size_t>(block->width),
                       block->SourceStep(),
                       block->DestinationStep()};
}

// Visits the window of (x, y): f(kernel weight, sample luminance, sample
// source pixel). Interior columns read their samples directly; the outer
// zones clip, or wrap in panorama mode. Returns the number of samples.
template <typename F>
inline int visitWindow(const SWindowWalk &wk, int x, int y, const MP_WindowRows &rows, F &&f)
{
    const STaskParamsV *b = wk.block;
    const uint16_t *lum = b->luminance;
    const uint16_t *src = b->source;
    const int step = b->step;
    if (x >= wk.segments.left && x < wk.segments.rightStart) {
        int count = 0;
        const ptrdiff_t ss = static_cast<ptrdiff_t>(wk.srcStep);
        for (int dy = rows.first; dy <= rows.last; dy += step) {
            const int h = MP_KernelHalfWidth(wk.p, dy);
            const size_t at = static_cast<size_t>(y + dy) * wk.width + static_cast<size_t>(x);
            const uint16_t *l = lum + at;
            const uint16_t *s = src + at * wk.srcStep;
            const float *k = localexp[dy + MP_KERNEL_REACH] + MP_KERNEL_REACH;
            for (int dx = -h; dx <= h; dx += step, ++count)
                f(k[dx], static_cast<int>(l[dx]), s + dx * ss);
        }
        return count;
    }
    return MP_ForEachWindowSample(wk.p, x, y, b->width, b->height, b->radius, step, wk.panorama,
                                  [&](int dx, int dy, int column) {
                                      const size_t at = static_cast<size_t>(y + dy) * wk.width
                                          + static_cast<size_t>(column);
                                      f(localexp[dy + MP_KERNEL_REACH][dx + MP_KERNEL_REACH],
                                        static_cast<int>(lum[at]), src + at * wk.srcStep);
                                  });
}

// Calls pixel(x, y, rows) for the columns first..end-1 of every row of the task.
template <typename Pixel>
inline void walkRows(const SWindowWalk &wk, TaskFuncParams params, int first, int end, Pixel &&pixel)
{
    for (int y = params.First(); y < params.End(); ++y) {
        const MP_WindowRows rows =
            MP_calcWindowRows(y, wk.block->height, wk.block->radius, wk.block->step, wk.panorama);
        for (int x = first; x < end; ++x)
            pixel(x, y, rows);
    }
}

inline const uint16_t *sourceAt(const SWindowWalk &wk, int x, int y)
{
    return wk.block->source + (static_cast<size_t>(y) * wk.width + static_cast<size_t>(x)) * wk.srcStep;
}

inline uint16_t *destinationAt(const SWindowWalk &wk, int x, int y)
{
    return wk.block->destination + (static_cast<size_t>(y) * wk.width + static_cast<size_t>(x)) * wk.dstStep;
}

inline int luminanceAt(const SWindowWalk &wk, int x, int y)
{
    return wk.block->luminance[static_cast<size_t>(y) * wk.width + static_cast<size_t>(x)];
}

inline float luminanceOf(const MP_Params *p, float r, float g, float b)
{
    return MP_PixelLuminance(p, MP_RGBf{r, g, b});
}

// Red, green and blue of the eight pixels at p (3 values per pixel).
inline void deinterleave(const uint16_t *p, MP_v8u16 c[3])
{
    typedef uint16_t v16 __attribute__((vector_size(32)));
    MP_v8u16 a, b, e;
    std::memcpy(&a, p, sizeof a);
    std::memcpy(&b, p + 8, sizeof b);
    std::memcpy(&e, p + 16, sizeof e);
    const v16 ab = __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const v16 ee = __builtin_shufflevector(e, e, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7);
    c[0] = __builtin_shufflevector(ab, ee, 0, 3, 6, 9, 12, 15, 18, 21);
    c[1] = __builtin_shufflevector(ab, ee, 1, 4, 7, 10, 13, 16, 19, 22);
    c[2] = __builtin_shufflevector(ab, ee, 2, 5, 8, 11, 14, 17, 20, 23);
}

// ---------------------------------------------------------------------------
// Colour clouds and banding: bilateral sums with the activity of the window.

// The window's weighted mean colour is summed as the centre colour plus the
// weighted mean of the differences to it: a window of one colour then gives
// exactly that colour back, whatever the weights, so flat areas stay flat.
struct SBilateralSums
{
    float sw = 0.0f;
    float sd = 0.0f;
    float mean[3] = {0.0f, 0.0f, 0.0f}; // 16-bit units
};

// False for a window without samples or weight.
inline bool bilateralSums(const SWindowWalk &wk, int x, int y, const MP_WindowRows &rows, int ic,
                          const uint16_t *centre, SBilateralSums &s)
{
    const int r0 = centre[0], g0 = centre[1], b0 = centre[2];
    float sw = 0.0f, sd = 0.0f, sr = 0.0f, sg = 0.0f, sb = 0.0f;
    const int count = visitWindow(wk, x, y, rows, [&](float k, int v, const uint16_t *q) {
        const int d = std::abs(ic - v);
        const float w = k * MP_temp3_table[d];
        sw += w;
        sd += static_cast<float>(d) * w;
        sr += static_cast<float>(q[0] - r0) * w;
        sg += static_cast<float>(q[1] - g0) * w;
        sb += static_cast<float>(q[2] - b0) * w;
    });
    if (count <= 0 || !(sw > 0.0f))
        return false;
    s.sw = sw;
    s.sd = sd;
    s.mean[0] = static_cast<float>(r0) + sr / sw;
    s.mean[1] = static_cast<float>(g0) + sg / sw;
    s.mean[2] = static_cast<float>(b0) + sb / sw;
    return true;
}

// The same sums for the eight interior pixels x..x+7 of row y (source of 3
// values per pixel), sample by sample in the order of bilateralSums and with
// its arithmetic lane by lane, so every lane equals the one-pixel result.
// The range weight is computed as the table computes it.
// The channels of the eight pixels from `at` (their index in the picture)
// on: from the planes of the source when it has them, else taken apart from
// its interleaved pixels. The same values either way.
template <bool Planar>
inline void channelLanes(const STaskParamsV *b, size_t plane, size_t at, MP_v8i c[3])
{
    if constexpr (Planar) {
        for (int k = 0; k < 3; ++k)
            c[k] = MP_LoadU16Lanes(b->colour_planes + plane * static_cast<size_t>(k) + at);
    } else {
        MP_v8u16 v[3];
        deinterleave(b->source + at * 3, v);
        for (int k = 0; k < 3; ++k)
            c[k] = __builtin_convertvector(v[k], MP_v8i);
    }
}

template <bool Chroma, bool Planar>
inline void weightedLanes(const SWindowWalk &wk, const MP_WindowRows &rows, int x, int y, MP_v8i ic,
                          SBilateralSums out[MP_V8])
{
    const STaskParamsV *b = wk.block;
    const int step = b->step;
    const size_t plane = wk.width * static_cast<size_t>(b->height);
    MP_v8i base[3];
    channelLanes<Planar>(b, plane, static_cast<size_t>(y) * wk.width + static_cast<size_t>(x), base);
    MP_v8f sw{}, sd{}, sr{}, sg{}, sb{};
    for (int dy = rows.first; dy <= rows.last; dy += step) {
        const int h = MP_KernelHalfWidth(wk.p, dy);
        const size_t at = static_cast<size_t>(y + dy) * wk.width + static_cast<size_t>(x);
        const uint16_t *l = b->luminance + at;
        const float *kernel = localexp[dy + MP_KERNEL_REACH] + MP_KERNEL_REACH;
        for (int dx = -h; dx <= h; dx += step) {
            const MP_v8i v = MP_LoadU16Lanes(l + dx);
            const MP_v8i diff = ic - v;
            const MP_v8f d = __builtin_convertvector(diff < 0 ? -diff : diff, MP_v8f);
            const MP_v8f w = kernel[dx] * (1.0f / (d * kC + (Chroma ? 0.001f : kCloudsEpsilon)));
            MP_v8i c[3];
            channelLanes<Planar>(b, plane, static_cast<size_t>(static_cast<ptrdiff_t>(at) + dx), c);
            sw += w;
            if constexpr (!Chroma)
                sd += d * w;
            sr += __builtin_convertvector(c[0] - base[0], MP_v8f) * w;
            sg += __builtin_convertvector(c[1] - base[1], MP_v8f) * w;
            sb += __builtin_convertvector(c[2] - base[2], MP_v8f) * w;
        }
    }
    for (int j = 0; j < MP_V8; ++j) {
        SBilateralSums &o = out[j];
        o.sw = sw[j];
        o.sd = sd[j];
        o.mean[0] = static_cast<float>(base[0][j]) + sr[j] / sw[j];
        o.mean[1] = static_cast<float>(base[1][j]) + sg[j] / sw[j];
        o.mean[2] = static_cast<float>(base[2][j]) + sb[j] / sw[j];
    }
}

inline void bilateralLanes(const SWindowWalk &wk, const MP_WindowRows &rows, int x, int y, MP_v8i ic,
                           SBilateralSums out[MP_V8])
{
    if (wk.block->colour_planes)
        weightedLanes<false, true>(wk, rows, x, y, ic, out);
    else
        weightedLanes<false, false>(wk, rows, x, y, ic, out);
}

inline void chromaLanes(const SWindowWalk &wk, const MP_WindowRows &rows, int x, int y, MP_v8i ic,
                        SBilateralSums out[MP_V8])
{
    if (wk.block->colour_planes)
        weightedLanes<true, true>(wk, rows, x, y, ic, out);
    else
        weightedLanes<true, false>(wk, rows, x, y, ic, out);
}

// What a main task decides about a pixel before its window: whether it is
// done already (outside every region shape), its centre luminance for the
// range weights and its region weight.
struct SCentre
{
    bool done;
    int ic;
    float o;
};

// Walks the rows of a colour clouds or banding task: prepare(x, y) gives the
// pixel's SCentre, finish(x, y, centre, hasWindow, sums) writes it. Groups
// of eight interior pixels are summed at once.
template <typename Sums, typename Lanes, typename Prepare, typename Finish>
inline void walkWeighted(TaskFuncParams params, int first, int end, Sums &&sums, Lanes &&lanesOf,
                         Prepare &&prepare, Finish &&finish)
{
    const SWindowWalk wk = makeWalk(params);
    auto single = [&](int x, int y, const MP_WindowRows &rows) {
        const SCentre c = prepare(x, y);
        if (c.done)
            return;
        SBilateralSums sum;
        const bool has = sums(wk, x, y, rows, c.ic, sourceAt(wk, x, y), sum);
        finish(x, y, c, has, sum);
    };
    const bool lanes = wk.srcStep == 3;
    const int laneStart = std::max(first, wk.segments.left);
    const int laneEnd = std::min(end, wk.segments.rightStart);
    for (int y = params.First(); y < params.End(); ++y) {
        const MP_WindowRows rows =
            MP_calcWindowRows(y, wk.block->height, wk.block->radius, wk.block->step, wk.panorama);
        // The columns left of the interior one at a time, the interior in
        // groups of eight, the rest one at a time; a strip that lies wholly
        // left of the interior ends at its own end (the columns beyond
        // belong to the next strip's task). One loop with one call of each,
        // so that a task carries each of them (and the finishing by layer
        // mode they hold) once.
        const bool groups = lanes && rows.first <= rows.last;
        for (int x = first; x < end;) {
            if (groups && x >= laneStart && x + MP_V8 <= laneEnd) {
                SCentre c[MP_V8];
                bool any = false;
                MP_v8i ic{};
                for (int j = 0; j < MP_V8; ++j) {
                    c[j] = prepare(x + j, y);
                    ic[j] = c[j].ic;
                    any = any || !c[j].done;
                }
                if (any) {
                    SBilateralSums group[MP_V8];
                    lanesOf(wk, rows, x, y, ic, group);
                    for (int j = 0; j < MP_V8; ++j)
                        if (!c[j].done)
                            finish(x + j, y, c[j], group[j].sw > 0.0f, group[j]);
                }
                x += MP_V8;
                continue;
            }
            single(x, y, rows);
            ++x;
        }
    }
}

template <typename Prepare, typename Finish>
inline void walkBilateral(TaskFuncParams params, Prepare &&prepare, Finish &&finish)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    walkWeighted(params, 0, block->width, bilateralSums, bilateralLanes, prepare, finish);
}

// The centre of a pixel of a full task: a pixel outside every region shape
// (weight not above 0) is finished at once from its source and marked done;
// the others carry their shape weight and the table index index(s) of their
// luminance, s their source pixel.
template <typename Index>
inline SCentre shapedCentre(const SWindowWalk &wk, int x, int y, Index &&index)
{
    const uint16_t *s = sourceAt(wk, x, y);
    const float o = MP_Shapes::ShapeWeight(wk.p, wk.block, x, y);
    if (!(o > 0.0f)) {
        MP_FinishPixel(s, MP_RGBf{}, wk.block->layer_method, wk.block->opacity, o, destinationAt(wk, x, y));
        return SCentre{true, 0, o};
    }
    return SCentre{false, index(s), o};
}

// The table index of a pixel's luminance computed from its float colour.
inline int floatLuminanceIndex(const MP_Params *p, const uint16_t *s)
{
    const MP_RGBf c0 = MP_LoadPixel(s);
    return MP_TruncToIndex(65535.0f * luminanceOf(p, c0.r, c0.g, c0.b), MP_TABLE_SIZE);
}

// Activity response D of a weighted mean absolute difference A (16-bit units).
inline float activityResponse(float a) { return MP_temp_table[MP_TruncToIndex(a, MP_TABLE_SIZE)]; }

template <bool Rescale>
void cloudsFullTask(TaskFuncParams params)
{
    const SWindowWalk wk = makeWalk(params);
    const MP_Params *p = wk.p;
    const int method = wk.block->layer_method;
    const float opacity = wk.block->opacity;
    auto prepare = [&](int x, int y) {
        return shapedCentre(wk, x, y, [p](const uint16_t *s) { return floatLuminanceIndex(p, s); });
    };
    auto finish = [&](int x, int y, const SCentre &centre, bool has, const SBilateralSums &sum) {
        const uint16_t *s = sourceAt(wk, x, y);
        uint16_t *d = destinationAt(wk, x, y);
        const MP_RGBf c0 = MP_LoadPixel(s);
        if (!has) {
            MP_FinishPixel(s, c0, method, opacity, centre.o, d);
            return;
        }
        const float L0 = luminanceOf(p, c0.r, c0.g, c0.b);
        const float D = activityResponse(sum.sd * (1.0f / sum.sw * kC) * 32.0f * 65535.0f);
        const float E = 1.0f - D;
        MP_RGBf c{sum.mean[0] * kC * E + c0.r * D, sum.mean[1] * kC * E + c0.g * D,
                  sum.mean[2] * kC * E + c0.b * D};
        if constexpr (Rescale) {
            const float q = L0 / (luminanceOf(p, c.r, c.g, c.b) + 0.001f);
            c = MP_RGBf{MP_min(1.0f, c.r * q), MP_min(1.0f, c.g * q), MP_min(1.0f, c.b * q)};
        }
        const float t = MP_temp2_table[centre.ic];
        const float u = 1.0f - t;
        const MP_RGBf c3{c0.r * u + c.r * t, c0.g * u + c.g * t, c0.b * u + c.b * t};
        MP_FinishPixel(s, c3, method, opacity, centre.o, d);
    };
    walkBilateral(params, prepare, finish);
}

template <bool Rescale>
void cloudsSplitTask(TaskFuncParams params)
{
    const SWindowWalk wk = makeWalk(params);
    const MP_Params *p = wk.p;
    auto prepare = [&](int x, int y) { return SCentre{false, luminanceAt(wk, x, y), 1.0f}; };
    auto finish = [&](int x, int y, const SCentre &centre, bool has, const SBilateralSums &sum) {
        const uint16_t *s = sourceAt(wk, x, y);
        uint16_t *d = destinationAt(wk, x, y);
        if (!has) {
            MP_CopyPixel(s, d);
            return;
        }
        const int Yc = centre.ic;
        const float D = activityResponse(sum.sd * (1.0f / sum.sw) * 32.0f);
        const float t = MP_temp2_table[Yc];
        const float X0[3] = {static_cast<float>(s[0]), static_cast<float>(s[1]), static_cast<float>(s[2])};
        const float *M = sum.mean;
        if constexpr (Rescale) {
            const float m = 1.0f - D;
            float c1[3];
            for (int k = 0; k < 3; ++k)
                c1[k] = M[k] * m + D * X0[k];
            const float q = static_cast<float>(Yc) / (luminanceOf(p, c1[0], c1[1], c1[2]) + 0.001f);
            const float u = 1.0f - t;
            for (int k = 0; k < 3; ++k)
                d[k] = store16(X0[k] * u + c1[k] * q * t);
        } else {
            const float keep = 1.0f - t + t * D;
            const float E = 1.0f - D;
            for (int k = 0; k < 3; ++k)
                d[k] = store16(X0[k] * keep + M[k] * E * t);
        }
    };
    walkBilateral(params, prepare, finish);
}

// ---------------------------------------------------------------------------
// Chroma noise: range weight by the signed luminance difference.

// False for a window without samples or weight.
// Mean colour in 16-bit units, summed about the centre as the bilateral
// sums are.
inline bool chromaMean(const SWindowWalk &wk, int x, int y, const MP_WindowRows &rows, int Yc,
                       const uint16_t *centre, SBilateralSums &s)
{
    float *mean = s.mean;
    const int r0 = centre[0], g0 = centre[1], b0 = centre[2];
    float sw = 0.0f, sr = 0.0f, sg = 0.0f, sb = 0.0f;
    const float *range = MP_temp4_table + MP_TABLE_SIZE - Yc;
    const int count = visitWindow(wk, x, y, rows, [&](float k, int v, const uint16_t *q) {
        const float w = k * range[v];
        sw += w;
        sr += static_cast<float>(q[0] - r0) * w;
        sg += static_cast<float>(q[1] - g0) * w;
        sb += static_cast<float>(q[2] - b0) * w;
    });
    if (count <= 0 || !(sw > 0.0f))
        return false;
    s.sw = sw;
    mean[0] = static_cast<float>(r0) + sr / sw;
    mean[1] = static_cast<float>(g0) + sg / sw;
    mean[2] = static_cast<float>(b0) + sb / sw;
    return true;
}

struct SStrip
{
    int first;
    int end;
};

// The column strip of word 0, held to the picture.
SStrip stripOf(TaskFuncParams params, int width)
{
    const int first = static_cast<int32_t>(static_cast<uint32_t>(params.extra));
    const int end = static_cast<int32_t>(static_cast<uint32_t>(params.extra >> 32));
    return SStrip{std::clamp(first, 0, width), std::clamp(end, 0, width)};
}

void chromaFullTask(TaskFuncParams params)
{
    const SWindowWalk wk = makeWalk(params);
    const MP_Params *p = wk.p;
    const int method = wk.block->layer_method;
    const float opacity = wk.block->opacity;
    const float f = wk.block->strength;
    const float keep = 1.0f - f;
    const SStrip strip = stripOf(params, wk.block->width);
    auto prepare = [&](int x, int y) {
        return shapedCentre(wk, x, y, [&](const uint16_t *) { return luminanceAt(wk, x, y); });
    };
    auto finish = [&](int x, int y, const SCentre &centre, bool has, const SBilateralSums &sum) {
        const uint16_t *s = sourceAt(wk, x, y);
        uint16_t *d = destinationAt(wk, x, y);
        const MP_RGBf c0 = MP_LoadPixel(s);
        if (!has) {
            MP_FinishPixel(s, c0, method, opacity, centre.o, d);
            return;
        }
        const int Yc = centre.ic;
        const MP_RGBf m{sum.mean[0] * kC, sum.mean[1] * kC, sum.mean[2] * kC};
        const float J = static_cast<float>(Yc) * kC / (luminanceOf(p, m.r, m.g, m.b) + 0.001f) * f;
        MP_RGBf c1{MP_min(1.0f, m.r * J + c0.r * keep), MP_min(1.0f, m.g * J + c0.g * keep),
                   MP_min(1.0f, m.b * J + c0.b * keep)};
        const float t = MP_temp2_table[Yc];
        if (t < 1.0f) {
            const float u = 1.0f - t;
            c1 = MP_RGBf{c1.r * t + c0.r * u, c1.g * t + c0.g * u, c1.b * t + c0.b * u};
        }
        MP_FinishPixel(s, c1, method, opacity, centre.o, d);
    };
    walkWeighted(params, strip.first, strip.end, chromaMean, chromaLanes, prepare, finish);
}

void chromaReducedTask(TaskFuncParams params)
{
    const SWindowWalk wk = makeWalk(params);
    const MP_Params *p = wk.p;
    const float f = wk.block->strength;
    const SStrip strip = stripOf(params, wk.block->width);
    auto prepare = [&](int x, int y) { return SCentre{false, luminanceAt(wk, x, y), 1.0f}; };
    auto finish = [&](int x, int y, const SCentre &centre, bool has, const SBilateralSums &sum) {
        const uint16_t *s = sourceAt(wk, x, y);
        uint16_t *d = destinationAt(wk, x, y);
        if (!has) {
            MP_CopyPixel(s, d);
            return;
        }
        const int Yc = centre.ic;
        const float *M = sum.mean;
        const float t = MP_temp2_table[Yc];
        const float J = static_cast<float>(Yc) / (luminanceOf(p, M[0], M[1], M[2]) + 0.001f) * f * t;
        const float keep = (1.0f - t) + t * (1.0f - f);
        for (int k = 0; k < 3; ++k)
            d[k] = store16(static_cast<float>(s[k]) * keep + M[k] * J);
    };
    walkWeighted(params, strip.first, strip.end, chromaMean, chromaLanes, prepare, finish);
}

// ---------------------------------------------------------------------------
// Flattening: plain window statistics of the luminance picture.

struct SFlattenStats
{
    int count;
    int64_t sumY;
    int64_t sumD;
};

inline SFlattenStats flattenStats(const SWindowWalk &wk, int x, int y, const MP_WindowRows &rows,
                                                   int ic)
{
    int64_t sy = 0, sd = 0;
    const int count = visitWindow(wk, x, y, rows, [&](float, int v, const uint16_t *) {
        sy += v;
        sd += std::abs(ic - v);
    });
    return SFlattenStats{count, sy, sd};
}

// 1 - t + t (F / (L + 0.001) (1 - G) + G) for the window's statistics.
inline float flattenGain(const SFlattenStats &st, int ic, float L)
{
    const float share = kC / static_cast<float>(st.count);
    const float e = static_cast<float>(st.sumD) * share * 1048560.0f;
    const float G = MP_temp_table[MP_TruncToIndex(e, MP_TABLE_SIZE)];
    const float F = static_cast<float>(st.sumY) * share;
    const float t = MP_temp2_table[ic];
    return 1.0f - t + t * (F / (L + 0.001f) * (1.0f - G) + G);
}

// Samples in the window of an interior pixel of a row with these window rows.
inline int interiorCount(const SWindowWalk &wk, const MP_WindowRows &rows)
{
    int count = 0;
    for (int dy = rows.first; dy <= rows.last; dy += wk.block->step)
        count += 2 * MP_KernelHalfWidth(wk.p, dy) / wk.block->step + 1;
    return count;
}

// The statistics of eight interior pixels x..x+7 at once, in 32-bit lanes
// (the caller makes sure that count x 65535 fits).
inline void flattenLanes(const SWindowWalk &wk, const MP_WindowRows &rows, int x, int y, MP_v8i ic, int count,
                         SFlattenStats out[MP_V8])
{
    const int step = wk.block->step;
    MP_v8i sy{}, sd{};
    for (int dy = rows.first; dy <= rows.last; dy += step) {
        const int h = MP_KernelHalfWidth(wk.p, dy);
        const uint16_t *l = wk.block->luminance + static_cast<size_t>(y + dy) * wk.width + static_cast<size_t>(x);
        for (int dx = -h; dx <= h; dx += step) {
            const MP_v8i v = MP_LoadU16Lanes(l + dx);
            const MP_v8i diff = ic - v;
            sy += v;
            sd += diff < 0 ? -diff : diff;
        }
    }
    for (int j = 0; j < MP_V8; ++j)
        out[j] = SFlattenStats{count, sy[j], sd[j]};
}

// Walks the rows of a flattening task like walkWeighted.
template <typename Prepare, typename Finish>
inline void walkFlatten(TaskFuncParams params, Prepare &&prepare, Finish &&finish)
{
    const SWindowWalk wk = makeWalk(params);
    const int width = wk.block->width;
    auto single = [&](int x, int y, const MP_WindowRows &rows) {
        const SCentre c = prepare(x, y);
        if (!c.done)
            finish(x, y, c, flattenStats(wk, x, y, rows, c.ic));
    };
    for (int y = params.First(); y < params.End(); ++y) {
        const MP_WindowRows rows =
            MP_calcWindowRows(y, wk.block->height, wk.block->radius, wk.block->step, wk.panorama);
        const int count = rows.first <= rows.last ? interiorCount(wk, rows) : 0;
        const bool groups = count > 0 && count < 32768;
        // As in walkWeighted: one call of each path.
        for (int x = 0; x < width;) {
            if (groups && x >= wk.segments.left && x + MP_V8 <= wk.segments.rightStart) {
                SCentre c[MP_V8];
                bool any = false;
                MP_v8i ic{};
                for (int j = 0; j < MP_V8; ++j) {
                    c[j] = prepare(x + j, y);
                    ic[j] = c[j].ic;
                    any = any || !c[j].done;
                }
                if (any) {
                    SFlattenStats st[MP_V8];
                    flattenLanes(wk, rows, x, y, ic, count, st);
                    for (int j = 0; j < MP_V8; ++j)
                        if (!c[j].done)
                            finish(x + j, y, c[j], st[j]);
                }
                x += MP_V8;
                continue;
            }
            single(x, y, rows);
            ++x;
        }
    }
}

void flattenFullTask(TaskFuncParams params)
{
    const SWindowWalk wk = makeWalk(params);
    const MP_Params *p = wk.p;
    const int method = wk.block->layer_method;
    const float opacity = wk.block->opacity;
    auto prepare = [&](int x, int y) {
        return shapedCentre(wk, x, y, [p](const uint16_t *s) { return floatLuminanceIndex(p, s); });
    };
    auto finish = [&](int x, int y, const SCentre &centre, const SFlattenStats &st) {
        const uint16_t *s = sourceAt(wk, x, y);
        uint16_t *d = destinationAt(wk, x, y);
        const MP_RGBf c0 = MP_LoadPixel(s);
        if (st.count <= 0) {
            MP_FinishPixel(s, c0, method, opacity, centre.o, d);
            return;
        }
        const float L0 = luminanceOf(p, c0.r, c0.g, c0.b);
        const float g = flattenGain(st, centre.ic, L0);
        const MP_RGBf c1{MP_min(1.0f, c0.r * g), MP_min(1.0f, c0.g * g), MP_min(1.0f, c0.b * g)};
        MP_FinishPixel(s, c1, method, opacity, centre.o, d);
    };
    walkFlatten(params, prepare, finish);
}

void flattenSplitTask(TaskFuncParams params)
{
    const SWindowWalk wk = makeWalk(params);
    auto prepare = [&](int x, int y) { return SCentre{false, luminanceAt(wk, x, y), 1.0f}; };
    auto finish = [&](int x, int y, const SCentre &centre, const SFlattenStats &st) {
        const uint16_t *s = sourceAt(wk, x, y);
        uint16_t *d = destinationAt(wk, x, y);
        if (st.count <= 0) {
            MP_CopyPixel(s, d);
            return;
        }
        const int Yc = centre.ic;
        const float g = flattenGain(st, Yc, static_cast<float>(Yc) * kC);
        const uint16_t r = s[0], gr = s[1], b = s[2];
        d[0] = store16(static_cast<float>(r) * g);
        d[1] = store16(static_cast<float>(gr) * g);
        d[2] = store16(static_cast<float>(b) * g);
    };
    walkFlatten(params, prepare, finish);
}

} // namespace

void MP_TaskPrePlanes_calcPixelWindowDenoise(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t width = static_cast<size_t>(block->width);
    const size_t plane = width * static_cast<size_t>(block->height);
    uint16_t *planes = block->colour_planes;
    for (int y = params.First(); y < params.End(); ++y) {
        const size_t row = static_cast<size_t>(y) * width;
        const uint16_t *s = block->source + row * 3;
        uint16_t *r = planes + row;
        uint16_t *g = r + plane;
        uint16_t *b = g + plane;
        for (size_t x = 0; x < width; ++x, s += 3) {
            r[x] = s[0];
            g[x] = s[1];
            b[x] = s[2];
        }
    }
}

MP_HOT_TASK void MP_Task_calcPixelColorClouds(TaskFuncParams params) { cloudsFullTask<true>(params); }
MP_HOT_TASK void MP_Task_calcPixelColorCloudsReduced_split(TaskFuncParams params) { cloudsSplitTask<true>(params); }
MP_HOT_TASK void MP_Task_calcPixelDeNoiseBanding(TaskFuncParams params) { cloudsFullTask<false>(params); }
MP_HOT_TASK void MP_Task_calcPixelDeNoiseBandingReduced_split(TaskFuncParams params)
{
    cloudsSplitTask<false>(params);
}
MP_HOT_TASK void MP_Task_calcPixelDeNoiseColor(TaskFuncParams params) { chromaFullTask(params); }
MP_HOT_TASK void MP_Task_calcPixelDeNoiseColorReduced(TaskFuncParams params) { chromaReducedTask(params); }
MP_HOT_TASK void MP_Task_calcPixelDeNoiseFlatten(TaskFuncParams params) { flattenFullTask(params); }
MP_HOT_TASK void MP_Task_calcPixelDeNoiseFlattenReduced_split(TaskFuncParams params) { flattenSplitTask(params); }

