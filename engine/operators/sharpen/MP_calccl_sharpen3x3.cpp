#include "engine/operators/sharpen/MP_calccl_sharpen3x3.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_curves.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_calccl_shapewalk.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_stages.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

constexpr int kSharpenCurveRow = 1;
constexpr int kSharpenLayerRow = 2;
constexpr int kSharpenGeometryRow = 3;
constexpr int kSubSharpenGeometryRow = 2;
constexpr float kC = 1.52590219e-05f;
constexpr float kSubScale = 4.65668393e-10f; // 1 / (32768 * 65535)

// ---------------------------------------------------------------------------
// One pixel (float, int) or eight (MP_v8f, MP_v8i) through the same formulas:
// every lane performs the scalar operations in the same order, so both paths
// give the same bits.

inline float toFloat(int v) { return static_cast<float>(v); }
inline MP_v8f toFloat(MP_v8i v) { return __builtin_convertvector(v, MP_v8f); }
inline float pick(bool m, float a, float b) { return m ? a : b; }
inline MP_v8f pick(MP_v8i m, MP_v8f a, MP_v8f b) { return m ? a : b; }
inline bool either(bool a, bool b) { return a || b; }
inline MP_v8i either(MP_v8i a, MP_v8i b) { return a | b; }

// Sharpen's factor W of a pixel of luminance a in a neighbourhood spanning
// mn..mx. A flat neighbourhood keeps the pixel, and so does a black one: its
// ratio would be 0 / 0 (such a pixel is black or nearly so, and stays so).
template <typename T, typename I>
inline T sharpenWeight(I a, I mx, I mn, float d)
{
    const T one = T{} + 1.0f;
    const I spread = mx - mn;
    if constexpr (std::is_same_v<T, float>) {
        if (spread <= 0 || a == 0)
            return one;
    }
    T u = toFloat(spread) * MP_SHARPEN_SPREAD_FACTOR;
    const auto over = u > 1.0f;
    const T v = pick(over, T{}, one - u);
    u = pick(over, one, u);
    const T ratio = toFloat(a - (mn >> 1)) / ((toFloat(a) * kC) * toFloat((mx >> 1) + 32768 - (mn >> 1)));
    const T w = (1.0f - d) + (ratio * u + v) * d;
    if constexpr (std::is_same_v<T, float>)
        return w;
    else
        return pick(either(spread <= 0, a == 0), one, w);
}

// SubSharpen's factor of a pixel of luminance l: the stretch between the mix
// of l and the extremes by q = Q / 16384, in integers up to the final scale.
template <typename T, typename I>
inline T subSharpenFactor(I l, I mx, I mn, int q, float e)
{
    const I base = (16384 - q) * l;
    const T lo = toFloat(base + q * mn) * kSubScale;
    const T hi = toFloat(base + q * mx) * kSubScale + 0.5f;
    const T lf = toFloat(l) * kC;
    return (1.0f - e) + (lf - lo) / ((hi - lo) * (lf + 0.001f)) * e;
}

// Q = trunc(16384 q), held to 0..16384 so that a damaged share cannot
// overflow the integer bounds.
int extremeShare(float q) { return std::clamp(MP_TruncToInt(16384.0f * q), 0, 16384); }

// ---------------------------------------------------------------------------
// The neighbourhood. Repeating the edge row (or column) and leaving it out
// give the same extremes, so rows beyond the picture are simply left out in
// every mode; columns beyond it are left out, or wrapped in panorama mode.

struct SNeighbourhood
{
    int centre;
    int mx;
    int mn;
};

inline SNeighbourhood neighbourhood(const STaskParamsV *block, bool panorama, int x, int y)
{
    const int w = block->width;
    const int h = block->height;
    int cols[3];
    int n = 0;
    if (panorama) {
        cols[n++] = MP_WrapColumn(x - 1, w);
        cols[n++] = x;
        cols[n++] = MP_WrapColumn(x + 1, w);
    } else {
        if (x > 0)
            cols[n++] = x - 1;
        cols[n++] = x;
        if (x < w - 1)
            cols[n++] = x + 1;
    }
    const size_t stride = static_cast<size_t>(w);
    SNeighbourhood s{block->luminance[static_cast<size_t>(y) * stride + static_cast<size_t>(x)], 0, 65535};
    for (int row = std::max(y - 1, 0); row <= std::min(y + 1, h - 1); ++row) {
        const uint16_t *line = block->luminance + static_cast<size_t>(row) * stride;
        for (int k = 0; k < n; ++k) {
            const int v = line[cols[k]];
            s.mx = std::max(s.mx, v);
            s.mn = std::min(s.mn, v);
        }
    }
    return s;
}

struct SNeighbourhoodLanes
{
    MP_v8i centre;
    MP_v8i mx;
    MP_v8i mn;
};

// The three luminance rows around row y; at the first and last row the edge
// row stands in for the missing one, which leaves the extremes as they are.
struct SLumRows
{
    const uint16_t *up;
    const uint16_t *mid;
    const uint16_t *down;
};

inline SLumRows lumRows(const STaskParamsV *block, int y)
{
    const size_t w = static_cast<size_t>(block->width);
    const uint16_t *lum = block->luminance;
    return SLumRows{lum + static_cast<size_t>(std::max(y - 1, 0)) * w, lum + static_cast<size_t>(y) * w,
                    lum + static_cast<size_t>(std::min(y + 1, block->height - 1)) * w};
}

// The neighbourhoods of the pixels x..x+7, whose neighbour columns all lie
// inside the picture (1 <= x, x + 8 <= width - 1).
inline SNeighbourhoodLanes neighbourhoodLanes(const SLumRows &rows, int x)
{
    MP_v8u16 mx{};
    MP_v8u16 mn = MP_v8u16{} + 65535;
    for (const uint16_t *row : {rows.up, rows.mid, rows.down})
        for (int dx = -1; dx <= 1; ++dx) {
            MP_v8u16 v;
            std::memcpy(&v, row + x + dx, sizeof v);
            mx = v > mx ? v : mx;
            mn = v < mn ? v : mn;
        }
    return SNeighbourhoodLanes{MP_LoadU16Lanes(rows.mid + x), __builtin_convertvector(mx, MP_v8i),
                               __builtin_convertvector(mn, MP_v8i)};
}

// ---------------------------------------------------------------------------
// Eight interleaved RGB pixels are 24 values, three vectors of eight. Both
// operators scale every channel of a pixel by the same per-pixel values, so
// the values are spread to the channel layout (p0 p0 p0 p1 p1 p1 p2 p2 | ...)
// instead of taking the channels apart and putting them back together.

typedef uint16_t U16x16 __attribute__((vector_size(32)));

struct SSpread
{
    MP_v8f v[3];
};

inline SSpread spread(MP_v8f p)
{
    return SSpread{{__builtin_shufflevector(p, p, 0, 0, 0, 1, 1, 1, 2, 2),
                    __builtin_shufflevector(p, p, 2, 3, 3, 3, 4, 4, 4, 5),
                    __builtin_shufflevector(p, p, 5, 5, 6, 6, 6, 7, 7, 7)}};
}

// The 24 channel values of the pixels x..x+7 of a row, widened.
inline void loadValues(const uint16_t *s, MP_v8i (&v)[3])
{
    for (int i = 0; i < 3; ++i)
        v[i] = MP_LoadU16Lanes(s + MP_V8 * i);
}

inline void storeValues(uint16_t *d, const MP_v8i (&v)[3])
{
    for (int i = 0; i < 3; ++i) {
        const MP_v8u16 n = __builtin_convertvector(v[i], MP_v8u16);
        std::memcpy(d + MP_V8 * i, &n, sizeof n);
    }
}

// Eight pixels as three channel vectors, for the luminance.
struct SChannels
{
    MP_v8i r;
    MP_v8i g;
    MP_v8i b;
};

inline SChannels loadChannels(const uint16_t *s)
{
    MP_v8u16 v0, v1, v2;
    std::memcpy(&v0, s, sizeof v0);
    std::memcpy(&v1, s + 8, sizeof v1);
    std::memcpy(&v2, s + 16, sizeof v2);
    const U16x16 ab = __builtin_shufflevector(v0, v1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const U16x16 cc = __builtin_shufflevector(v2, v2, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7);
    const MP_v8u16 r = __builtin_shufflevector(ab, cc, 0, 3, 6, 9, 12, 15, 18, 21);
    const MP_v8u16 g = __builtin_shufflevector(ab, cc, 1, 4, 7, 10, 13, 16, 19, 22);
    const MP_v8u16 b = __builtin_shufflevector(ab, cc, 2, 5, 8, 11, 14, 17, 20, 23);
    return SChannels{__builtin_convertvector(r, MP_v8i), __builtin_convertvector(g, MP_v8i),
                     __builtin_convertvector(b, MP_v8i)};
}

// MP_StoreChannel for eight lanes: 0 below (and for NaN), 65535 from 1 on,
// otherwise trunc(65535 c).
inline MP_v8i storeChannelLanes(MP_v8f c)
{
    const MP_v8f one = MP_Splat<MP_v8f>(1.0f);
    c = pick(c > 0.0f, c, MP_v8f{});
    c = pick(c >= one, one, c);
    return __builtin_convertvector(65535.0f * c, MP_v8i);
}

// MP_StoreLevel for eight lanes.
inline MP_v8i storeLevelLanes(MP_v8f v)
{
    const MP_v8f top = MP_Splat<MP_v8f>(65535.0f);
    v = pick(v > 0.0f, v, MP_v8f{});
    v = pick(v > top, top, v);
    return __builtin_convertvector(v, MP_v8i);
}

// Calls one(x) for the pixels whose neighbourhood needs clipping or wrapping
// and eight(x) for runs of eight interior pixels, in column order.
template <typename One, typename Eight>
inline void walkRow(int width, One &&one, Eight &&eight)
{
    int x = 0;
    for (; x < std::min(1, width); ++x)
        one(x);
    for (; x + MP_V8 <= width - 1; x += MP_V8)
        eight(x);
    for (; x < width; ++x)
        one(x);
}

// Sharpen's mixed colour T = X (1 - F) + (X W) F of one channel.
template <typename T>
inline T sharpenMix(T x, T w, T f)
{
    return x * (1.0f - f) + (x * w) * f;
}

} // namespace

namespace {

// The luminance rows of both operators: (wR R + wG G + wB B) >> 14 with
// w = trunc(16384 lum), an arithmetic shift of the 32-bit sum (which wraps
// only for weights far beyond 1), stored as its low 16 bits. Eight pixels at
// a time: this pass reads the whole picture, so it is worth the lanes.
inline uint16_t luminanceOf(const uint16_t *s, uint32_t wr, uint32_t wg, uint32_t wb)
{
    const uint32_t sum = wr * s[0] + wg * s[1] + wb * s[2];
    return static_cast<uint16_t>(static_cast<int32_t>(sum) >> 14);
}

MP_HOT_TASK void luminanceRows(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const uint32_t wr = static_cast<uint32_t>(MP_TruncToInt(16384.0f * p->lumr));
    const uint32_t wg = static_cast<uint32_t>(MP_TruncToInt(16384.0f * p->lumg));
    const uint32_t wb = static_cast<uint32_t>(MP_TruncToInt(16384.0f * p->lumb));
    typedef uint32_t U32x8 __attribute__((vector_size(32)));
    const int w = block->width;
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *l = block->luminance + static_cast<size_t>(y) * static_cast<size_t>(w);
        int x = 0;
        for (; x + MP_V8 <= w; x += MP_V8) {
            const SChannels c = loadChannels(s + 3 * static_cast<size_t>(x));
            const U32x8 sum = wr * __builtin_convertvector(c.r, U32x8) + wg * __builtin_convertvector(c.g, U32x8)
                            + wb * __builtin_convertvector(c.b, U32x8);
            const MP_v8i shifted = __builtin_convertvector(sum, MP_v8i) >> 14;
            const MP_v8u16 v = __builtin_convertvector(shifted, MP_v8u16);
            std::memcpy(l + x, &v, sizeof v);
        }
        for (; x < w; ++x)
            l[x] = luminanceOf(s + 3 * static_cast<size_t>(x), wr, wg, wb);
    }
}

} // namespace

void MP_TaskPre2_calcPixelSharpen(TaskFuncParams params) { luminanceRows(params); }

void MP_TaskPre2_calcPixelSubSharpen(TaskFuncParams params) { luminanceRows(params); }

void MP_TaskPre1_calcPixelSharpen(TaskFuncParams params)
{
    MP_TaskCurveTable(params, MP_temp2_table, kSharpenCurveRow);
}

MP_HOT_TASK void MP_Task_calcPixelSharpen(TaskFuncParams params)
{
    auto *p = static_cast<MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const bool panorama = MP_UI_GetPanoramaMode() != 0;
    const float d = block->sharpen_strength;
    for (int y = params.First(); y < params.End(); ++y) {
        const SLumRows rows = lumRows(block, y);
        const uint16_t *src = block->SourceRow(y);
        uint16_t *out = block->DestinationRow(y);
        // The factor comes from the neighbourhood alone (eight at a time in
        // the interior); the blend is per pixel.
        auto finish = [&](int x, int centre, float w) {
            const uint16_t *s = src + 3 * static_cast<size_t>(x);
            uint16_t *o = out + 3 * static_cast<size_t>(x);
            float gamma;
            if (!MP_Shapes::InsideShapes(p, block, x, y, s, o, gamma))
                return;
            const float f = MP_temp2_table[centre];
            const MP_RGBf c = MP_LoadPixel(s);
            const MP_RGBf t{sharpenMix(c.r, w, f), sharpenMix(c.g, w, f), sharpenMix(c.b, w, f)};
            MP_FinishPixel(s, t, block->layer_method, block->opacity, gamma, o);
        };
        walkRow(
            block->width,
            [&](int x) {
                const SNeighbourhood n = neighbourhood(block, panorama, x, y);
                finish(x, n.centre, sharpenWeight<float>(n.centre, n.mx, n.mn, d));
            },
            [&](int x) {
                const SNeighbourhoodLanes n = neighbourhoodLanes(rows, x);
                const MP_v8f w = sharpenWeight<MP_v8f>(n.centre, n.mx, n.mn, d);
                for (int i = 0; i < MP_V8; ++i)
                    finish(x + i, n.centre[i], w[i]);
            });
    }
}

MP_HOT_TASK void MP_Task_calcPixelSharpenReduced(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const bool panorama = MP_UI_GetPanoramaMode() != 0;
    const float d = block->sharpen_strength;
    for (int y = params.First(); y < params.End(); ++y) {
        const SLumRows rows = lumRows(block, y);
        const uint16_t *src = block->SourceRow(y);
        uint16_t *out = block->DestinationRow(y);
        walkRow(
            block->width,
            [&](int x) {
                const SNeighbourhood n = neighbourhood(block, panorama, x, y);
                const float w = sharpenWeight<float>(n.centre, n.mx, n.mn, d);
                const float f = MP_temp2_table[n.centre];
                const uint16_t *s = src + 3 * static_cast<size_t>(x);
                uint16_t *o = out + 3 * static_cast<size_t>(x);
                const MP_RGBf c = MP_LoadPixel(s);
                o[0] = MP_StoreChannel(sharpenMix(c.r, w, f));
                o[1] = MP_StoreChannel(sharpenMix(c.g, w, f));
                o[2] = MP_StoreChannel(sharpenMix(c.b, w, f));
            },
            [&](int x) {
                const SNeighbourhoodLanes n = neighbourhoodLanes(rows, x);
                const SSpread w = spread(sharpenWeight<MP_v8f>(n.centre, n.mx, n.mn, d));
                MP_v8f fp;
                for (int i = 0; i < MP_V8; ++i)
                    fp[i] = MP_temp2_table[n.centre[i]];
                const SSpread f = spread(fp);
                MP_v8i v[3];
                loadValues(src + 3 * static_cast<size_t>(x), v);
                for (int i = 0; i < 3; ++i)
                    v[i] = storeChannelLanes(sharpenMix(toFloat(v[i]) * MP_INV65535, w.v[i], f.v[i]));
                storeValues(out + 3 * static_cast<size_t>(x), v);
            });
    }
}

MP_HOT_TASK void MP_Task_calcPixelSubSharpen(TaskFuncParams params)
{
    auto *p = static_cast<MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const bool panorama = MP_UI_GetPanoramaMode() != 0;
    const float e = block->sharpen_strength;
    const int q = extremeShare(block->sharpen_extreme_share);
    for (int y = params.First(); y < params.End(); ++y) {
        const SLumRows rows = lumRows(block, y);
        const uint16_t *src = block->SourceRow(y);
        uint16_t *out = block->DestinationRow(y);
        // Region shapes weigh the 16-bit result against the pixel as it was.
        auto finish = [&](int x, float f) {
            const uint16_t *s = src + 3 * static_cast<size_t>(x);
            uint16_t *o = out + 3 * static_cast<size_t>(x);
            const float gamma =
                MP_calcGeometryMethodOpacity(x, y, block->width, block->height, kSubSharpenGeometryRow, p);
            if (!(gamma > 0.0f)) {
                std::memmove(o, s, 3 * sizeof(uint16_t));
                return;
            }
            for (int k = 0; k < 3; ++k) {
                const float u = static_cast<float>(s[k]);
                float v = u * f;
                v = !(v > 0.0f) ? 0.0f : (v > 65535.0f ? 65535.0f : v);
                if (gamma < 1.0f)
                    v = v * gamma + u * (1.0f - gamma);
                o[k] = MP_StoreLevel(v);
            }
        };
        walkRow(
            block->width,
            [&](int x) {
                const SNeighbourhood n = neighbourhood(block, panorama, x, y);
                finish(x, subSharpenFactor<float>(n.centre, n.mx, n.mn, q, e));
            },
            [&](int x) {
                const SNeighbourhoodLanes n = neighbourhoodLanes(rows, x);
                const MP_v8f f = subSharpenFactor<MP_v8f>(n.centre, n.mx, n.mn, q, e);
                for (int i = 0; i < MP_V8; ++i)
                    finish(x + i, f[i]);
            });
    }
}

MP_HOT_TASK void MP_Task_calcPixelSubSharpenReduced(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const bool panorama = MP_UI_GetPanoramaMode() != 0;
    const float e = block->sharpen_strength;
    const int q = extremeShare(block->sharpen_extreme_share);
    for (int y = params.First(); y < params.End(); ++y) {
        const SLumRows rows = lumRows(block, y);
        const uint16_t *src = block->SourceRow(y);
        uint16_t *out = block->DestinationRow(y);
        walkRow(
            block->width,
            [&](int x) {
                const SNeighbourhood n = neighbourhood(block, panorama, x, y);
                const float f = subSharpenFactor<float>(n.centre, n.mx, n.mn, q, e);
                const uint16_t *s = src + 3 * static_cast<size_t>(x);
                uint16_t *o = out + 3 * static_cast<size_t>(x);
                for (int k = 0; k < 3; ++k)
                    o[k] = MP_StoreLevel(static_cast<float>(s[k]) * f);
            },
            [&](int x) {
                const SNeighbourhoodLanes n = neighbourhoodLanes(rows, x);
                const SSpread f = spread(subSharpenFactor<MP_v8f>(n.centre, n.mx, n.mn, q, e));
                MP_v8i v[3];
                loadValues(src + 3 * static_cast<size_t>(x), v);
                for (int i = 0; i < 3; ++i)
                    v[i] = storeLevelLanes(toFloat(v[i]) * f.v[i]);
                storeValues(out + 3 * static_cast<size_t>(x), v);
            });
    }
}

int MP_calcPixelSharpen(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                        unsigned /*srcItemSize*/, unsigned /*dstItemSize*/, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    auto *luminance = static_cast<uint16_t *>(
        MP_UpdateBuffer(static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(uint16_t)));
    if (!luminance)
        return -1;
    if (MP_calcPrepareGeometry(w, h, kSharpenGeometryRow, p) != 0)
        return -1;

    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, 6, 6);
    block.luminance = luminance;
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunRowStage(MP_TaskPre2_calcPixelSharpen, params, h);
    MP_RunTableStage(MP_TaskPre1_calcPixelSharpen, params);

    const bool full = MP_IsFullBlend(p, kSharpenLayerRow);
    block.sharpen_strength = p->p[0][0];
    MP_SetLayerFields(block, p, kSharpenLayerRow);
    MP_RunMainPass(full ? MP_Task_calcPixelSharpen : MP_Task_calcPixelSharpenReduced, params, h, 8);
    return 0;
}

int MP_calcPixelSubSharpen(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned /*srcItemSize*/, unsigned /*dstItemSize*/, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    if (MP_calcPrepareGeometry(w, h, kSubSharpenGeometryRow, p) != 0)
        return -1;
    auto *luminance = static_cast<uint16_t *>(
        MP_UpdateBuffer(static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(uint16_t)));
    if (!luminance)
        return -1;

    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, 6, 6);
    block.luminance = luminance;
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunRowStage(MP_TaskPre2_calcPixelSubSharpen, params, h);

    block.sharpen_strength = p->p[0][0];
    block.sharpen_extreme_share = p->p[1][0];
    MP_RunMainPass(p->geometry_needed != 0 ? MP_Task_calcPixelSubSharpen : MP_Task_calcPixelSubSharpenReduced,
                   params, h, 8);
    return 0;
}

void MP_RegisterSharpen3x3Operators()
{
    MP_RegisterKernel("MP_calcPixelSharpen", MP_calcPixelSharpen);
    MP_RegisterKernel("MP_calcPixelSubSharpen", MP_calcPixelSubSharpen);
}
