#pragma once
// The edge-aware window loop of the windowed tone-mapping operators and the
// per-pixel formulas it is run with.
//
// Every windowed tone-mapping operator compares each pixel with a window of
// the luminance picture: a sample weighs localexp (its offset) times the
// difference weight of its luminance against the centre's, so samples across
// an edge hardly count. One loop gathers the weighted sums; the operator's
// formula (a policy, below) turns them into the effect colour; damping, edge
// protection and the masking curve follow for all of them alike. Three forms
// of the loop exist per operator:
//   full     window loop, then layer method, opacity and region shapes
//   reduced  window loop, result written directly (neutral blend)
//   size1    a fixed 3 x 3 neighbourhood in place of the window (radius 1)
//
// The window of an interior pixel (whose columns never leave the picture) is
// summed for eight pixels at once, sample by sample in the order of the
// one-pixel loop and with its arithmetic, so both give the same bits and a
// result never depends on where a pixel lies relative to the lanes.

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calccl_colmap.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_taskparams.h"
#include "engine/operators/MP_calccl_stages.h"
#include "engine/tonemapping/MP_calc_tm_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// ---------------------------------------------------------------------------
// Row tasks (TaskFuncParams: rows [First, End), word 5 the MP_Params, word 6
// TaskParamsV). Each writes only the destination rows of its range.

#define MP_TM_DECLARE_TASKS(name)                                                                                      \
    void MP_Task_calcPixelTM##name(TaskFuncParams params);                                                             \
    void MP_Task_calcPixelTM##name##_reduced(TaskFuncParams params);                                                   \
    void MP_Task_calcPixelTM##name##_reduced_size1(TaskFuncParams params);

MP_TM_DECLARE_TASKS(lummeangrad)
MP_TM_DECLARE_TASKS(constgradlum)
MP_TM_DECLARE_TASKS(gradlum)
MP_TM_DECLARE_TASKS(intense)
MP_TM_DECLARE_TASKS(sigmoid)
MP_TM_DECLARE_TASKS(fattal)
MP_TM_DECLARE_TASKS(meanexp)
MP_TM_DECLARE_TASKS(meanlin)
MP_TM_DECLARE_TASKS(meanlog)
MP_TM_DECLARE_TASKS(meandiff)
#undef MP_TM_DECLARE_TASKS

void MP_TaskITER_calcPixelTMfattal(TaskFuncParams params);
void MP_TaskITER_calcPixelTMfattal_reduced(TaskFuncParams params);
void MP_TaskITER_calcPixelTMfattal_reduced_size1(TaskFuncParams params);

namespace tmwindow {

enum class ETask
{
    Full,
    Reduced,
    Size1,
};

// Which 16-bit value picks the masking curve's value.
enum class EMaskIndex
{
    Centre,             // K
    Lum0Windowed,       // trunc(65535 lum0) in the full and reduced tasks, K in the 3 x 3 task
    Lum0Full,           // trunc(65535 lum0) in the full task only
};

// What the window gives a formula (all single precision).
struct SWindowResult
{
    float lumsum = 0.0f;  // weighted mean luminance, 0..1
    float lumdiff = 0.0f; // weighted mean of centre minus sample
    float lumdist = 0.0f; // weighted mean absolute difference
    float lumdet = 0.0f;  // meanlin: weighted mean of the signed root differences
    MP_RGBf colora{};     // meandiff: weighted mean colour of the samples
};

struct SPixel
{
    MP_RGBf color0; // source colour
    MP_RGBf color0b; // light-compressed source colour
    int K;          // centre luminance, 16 bit
    float lum0;     // centre luminance 0..1
};

// Extra per-sample sums of two formulas.
enum class EExtra
{
    None,
    SignedRoot, // meanlin
    Colour,     // meandiff
};

// ---------------------------------------------------------------------------
// The formulas. Each policy names the sums it needs, where its centre comes
// from and its masking index, and computes the effect colour from the light-
// compressed colour. s is the block's strength.

inline MP_RGBf scaled(MP_RGBf c, float f) { return MP_RGBf{c.r * f, c.g * f, c.b * f}; }
inline float norm2(MP_RGBf c) { return c.r * c.r + c.g * c.g + c.b * c.b; }

struct PBase
{
    static constexpr bool kCentreFromSource = false;
    static constexpr bool kDiff = false;
    static constexpr EExtra kExtra = EExtra::None;
    static constexpr EMaskIndex kMask = EMaskIndex::Centre;
    static constexpr bool kIterWeights = false; // fixed 3 x 3 weights of the iterative Fattal step
};

struct PLumMeanGrad : PBase
{
    static constexpr bool kDiff = true;
    static MP_RGBf Colour(const SPixel &px, const SWindowResult &w, float s)
    {
        const float P = MP_temp4_table[MP_TMIndex(std::fabs(w.lumdiff))];
        const float base = 1.0f / (w.lumsum + 0.01f);
        const float D = w.lumdiff >= 0.0f ? base + P : base - P;
        return scaled(px.color0b, (1.0f - s) + s * D);
    }
};

struct PConstGradLum : PBase
{
    static MP_RGBf Colour(const SPixel &px, const SWindowResult &w, float s)
    {
        const float q = std::sqrt(std::sqrt(w.lumdist));
        return scaled(px.color0b, (1.0f - s) + s * (q + (1.0f - q) * 0.75f / (w.lumsum + 0.01f)));
    }
};

struct PGradLum : PBase
{
    static constexpr EMaskIndex kMask = EMaskIndex::Lum0Windowed;
    static MP_RGBf Colour(const SPixel &px, const SWindowResult &w, float s)
    {
        const float t = 0.99f * s;
        const float i = 1.0f / (px.lum0 + 0.01f);
        const float v = w.lumsum * w.lumdist * i;
        const float f = (1.0f - t + 0.75f * t * i) * (1.0f - v) + v / std::sqrt(norm2(px.color0b) + 0.001f);
        return scaled(px.color0b, f);
    }
};

struct PIntense : PBase
{
    static MP_RGBf Colour(const SPixel &px, const SWindowResult &, float s)
    {
        const float q = px.lum0 > 0.0f ? ((0.4f * s + 0.1f) / px.lum0) * 1.5f : 0.0f;
        const float e = 1.5f - px.lum0;
        return MP_RGBf{std::pow(q * px.color0b.r, e), std::pow(q * px.color0b.g, e), std::pow(q * px.color0b.b, e)};
    }
};

struct PSigmoid : PBase
{
    static constexpr bool kDiff = true;
    static MP_RGBf Colour(const SPixel &px, const SWindowResult &w, float s)
    {
        const float e = std::exp(16.0f * w.lumdiff - (8.0f * MP_log2_table[px.K] - 4.0f));
        const float f = (1.0f - s)
            + 0.5f * s * (1.0f + 1.0f / std::sqrt(norm2(px.color0b) + 0.001f)) * (1.0f + e) * px.lum0;
        return scaled(px.color0b, f);
    }
};

// Fattal's gain: a window darker than s is lifted, a brighter one lowered,
// less so across edges (lumdist).
inline float FattalGain(float s, float lumsum, float lumdist)
{
    if (!(lumsum > 0.0f))
        return 1.0f - s;
    return (1.0f - s) + s * (s / lumsum) * std::pow(lumsum / s, 0.05f + lumdist);
}

struct PFattal : PBase
{
    static constexpr bool kCentreFromSource = true;
    static MP_RGBf Colour(const SPixel &px, const SWindowResult &w, float s)
    {
        return scaled(px.color0b, FattalGain(s, w.lumsum, w.lumdist));
    }
};

// Index of a window mean in a gain table. The mean of a window of equal
// luminances comes out a few ulps either side of that luminance, depending on
// the window's shape; truncation would then pick two neighbouring entries of
// a steep table across a flat area. The nearest entry keeps flat areas flat.
inline int MeanIndex(float lumsum) { return MP_TruncToIndex(lumsum * 65535.0f + 0.5f, MP_TABLE_SIZE); }

struct PIterFattal : PBase
{
    static constexpr bool kCentreFromSource = true;
    static constexpr bool kIterWeights = true;
    static MP_RGBf Colour(const SPixel &px, const SWindowResult &w, float)
    {
        return scaled(px.color0b, MP_temp5_table[MeanIndex(w.lumsum)]);
    }
};

inline float MeanExpGain(float s, float lum0, float lumsum)
{
    const float e = 0.999f * s;
    if (!(lumsum > 0.0f))
        return 1.0f;
    return std::pow((lum0 + e) * 0.75f / lumsum, 1.5f * e);
}

struct PMeanExp : PBase
{
    static constexpr EMaskIndex kMask = EMaskIndex::Lum0Full;
    static MP_RGBf Colour(const SPixel &px, const SWindowResult &w, float s)
    {
        return scaled(px.color0b, MeanExpGain(s, px.lum0, w.lumsum));
    }
};

struct PMeanLin : PBase
{
    static constexpr EMaskIndex kMask = EMaskIndex::Lum0Full;
    static constexpr EExtra kExtra = EExtra::SignedRoot;
    static MP_RGBf Colour(const SPixel &px, const SWindowResult &w, float s)
    {
        const float t = 1.0f + std::min(std::max(w.lumsum - w.lumdet, 0.0f), 1.0f);
        const float n = std::sqrt(norm2(px.color0b) + 0.001f);
        return scaled(px.color0b, (1.0f - s) + s * (1.0f + px.lum0) / (t * n));
    }
};

struct PMeanLog : PBase
{
    static constexpr EMaskIndex kMask = EMaskIndex::Lum0Full;
    static MP_RGBf Colour(const SPixel &px, const SWindowResult &w, float)
    {
        return scaled(px.color0b, MP_temp4_table[MeanIndex(w.lumsum)]);
    }
};

inline float MeanDiffColourGain(MP_RGBf colora)
{
    return 1.0f / std::sqrt(std::sqrt(colora.r * colora.g * colora.b + 0.001f));
}

struct PMeanDiff : PBase
{
    static constexpr EExtra kExtra = EExtra::Colour;
    static MP_RGBf Colour(const SPixel &px, const SWindowResult &w, float s)
    {
        const float q = MeanDiffColourGain(w.colora);
        const float u = s * (px.lum0 + 0.001f) / (w.lumsum + 0.001f);
        const float k = 1.0f - s;
        const float uq = u * q;
        return MP_RGBf{k * px.color0b.r + uq * w.colora.r, k * px.color0b.g + uq * w.colora.g,
                       k * px.color0b.b + uq * w.colora.b};
    }
};

// ---------------------------------------------------------------------------
// The loop.

// Raw sums of one window.
struct SSums
{
    float w = 0.0f; // lumd
    float r = 0.0f; // sum R16 wt
    float d = 0.0f; // sum d wt
    float a = 0.0f; // sum |d| wt
    float e[3] = {0.0f, 0.0f, 0.0f};
    int count = 0;
};

// What every task of one call reads.
struct SContext
{
    const MP_Params *p;
    const STaskParamsV *block;
    int width;
    int height;
    int radius;
    int step;
    bool panorama;
    bool edgeProtect;
    bool colourMap;
    float lumkonv[3];
    float strength;
    float licomp;

    SContext(TaskFuncParams params)
        : p(static_cast<const MP_Params *>(params.aux)), block(static_cast<const STaskParamsV *>(params.block))
    {
        width = block->width;
        height = block->height;
        radius = std::clamp(block->radius, 1, MP_MAX_TM_KERNELSIZE);
        step = std::max(1, block->step);
        panorama = MP_UI_GetPanoramaMode() != 0;
        edgeProtect = p->tmedgeprotectmul >= 0.001f;
        colourMap = block->colour_map != nullptr && MP_IsColourMapMode(MP_UI_GetAdaptiveLumPerPixelMode());
        lumkonv[0] = p->lumr;
        lumkonv[1] = p->lumg;
        lumkonv[2] = p->lumb;
        strength = block->strength;
        licomp = block->licomp;
    }

    const uint16_t *lumRow(int y) const { return block->luminance + static_cast<size_t>(y) * width; }
};

// Centre of pixel (x, y): the source colour and K / lum0 (from the luminance
// picture, or, for Fattal's windowed tasks, from the source pixel itself).
template <class P, ETask V>
inline SPixel centreOf(const SContext &cx, int x, int y)
{
    SPixel px;
    px.color0 = MP_LoadPixel(cx.block->SourcePixel(x, y));
    if constexpr (P::kCentreFromSource && V != ETask::Size1) {
        float lum0;
        if (cx.colourMap) {
            const uint16_t *m = cx.block->colour_map + (static_cast<size_t>(y) * cx.width + x) * 3;
            const float c = 1.0f / 32767.0f;
            lum0 = static_cast<float>(m[0]) * c * px.color0.r + static_cast<float>(m[1]) * c * px.color0.g
                + static_cast<float>(m[2]) * c * px.color0.b;
        } else {
            lum0 = cx.p->lumr * px.color0.r + cx.p->lumg * px.color0.g + cx.p->lumb * px.color0.b;
        }
        px.lum0 = lum0;
        px.K = MP_TMIndex(lum0);
    } else {
        px.K = cx.lumRow(y)[x];
        px.lum0 = static_cast<float>(px.K) * MP_INV65535;
    }
    return px;
}

// One sample of weight wt at luminance v (difference d = K - v, a = |d|).
template <class P>
inline void addSample(SSums &s, const SContext &cx, float wt, int v, int d, int column, int row)
{
    s.w += wt;
    s.r += wt * static_cast<float>(v);
    if constexpr (P::kDiff)
        s.d += wt * static_cast<float>(d);
    const int a = d < 0 ? -d : d;
    s.a += wt * static_cast<float>(a);
    if constexpr (P::kExtra == EExtra::SignedRoot) {
        const float root = MP_temp2_table[a];
        s.e[0] += d > 0 ? wt * root : (d < 0 ? -(wt * root) : 0.0f);
    } else if constexpr (P::kExtra == EExtra::Colour) {
        const uint16_t *c = cx.block->SourcePixel(column, row);
        s.e[0] += wt * static_cast<float>(c[0]);
        s.e[1] += wt * static_cast<float>(c[1]);
        s.e[2] += wt * static_cast<float>(c[2]);
    }
    ++s.count;
}

// The window of one pixel, sample by sample: rows on the step grid clipped at
// the top and bottom, columns clipped or (panorama) wrapped, any number of
// times around a picture narrower than the window.
template <class P>
inline SSums windowSums(const SContext &cx, int x, int y, int K, const MP_WindowRows &rows)
{
    SSums s;
    const int c = cx.step;
    for (int ky = rows.first; ky <= rows.last; ky += c) {
        const int R = MP_KernelHalfWidth(cx.p, ky);
        const uint16_t *lum = cx.lumRow(y + ky);
        const float *kernel = localexp[ky + MP_KERNEL_REACH] + MP_KERNEL_REACH;
        if (cx.panorama) {
            for (int kx = -R; kx <= R; kx += c) {
                const int column = MP_WrapColumn(x + kx, cx.width);
                const int v = lum[column];
                const int d = K - v;
                addSample<P>(s, cx, kernel[kx] * MP_temp_table[d < 0 ? -d : d], v, d, column, y + ky);
            }
        } else {
            int first = -R;
            if (x + first < 0)
                first += (-(x + first) + c - 1) / c * c;
            const int last = std::min(R, cx.width - 1 - x);
            for (int kx = first; kx <= last; kx += c) {
                const int v = lum[x + kx];
                const int d = K - v;
                addSample<P>(s, cx, kernel[kx] * MP_temp_table[d < 0 ? -d : d], v, d, x + kx, y + ky);
            }
        }
    }
    return s;
}

// The same sums for eight interior pixels x..x+7 at once (no extras): sample
// by sample in the order of windowSums, with the same arithmetic per lane.
template <class P>
inline void windowSumsLanes(const SContext &cx, int x, int y, const int K[MP_V8], const MP_WindowRows &rows,
                            SSums out[MP_V8])
{
    MP_v8f Kf;
    for (int j = 0; j < MP_V8; ++j)
        Kf[j] = static_cast<float>(K[j]);
    MP_v8f sw{}, sr{}, sd{}, sa{};
    const int c = cx.step;
    int count = 0;
    for (int ky = rows.first; ky <= rows.last; ky += c) {
        const int R = MP_KernelHalfWidth(cx.p, ky);
        const uint16_t *lum = cx.lumRow(y + ky) + x;
        const float *kernel = localexp[ky + MP_KERNEL_REACH] + MP_KERNEL_REACH;
        for (int kx = -R; kx <= R; kx += c, ++count) {
            const MP_v8f v = __builtin_convertvector(MP_LoadU16Lanes(lum + kx), MP_v8f);
            const MP_v8f d = Kf - v;
            const MP_v8f a = d < 0.0f ? -d : d;
            const MP_v8f wt = kernel[kx] * MP_TMRangeWeight(a);
            sw += wt;
            sr += wt * v;
            if constexpr (P::kDiff)
                sd += wt * d;
            sa += wt * a;
        }
    }
    for (int j = 0; j < MP_V8; ++j) {
        out[j].w = sw[j];
        out[j].r = sr[j];
        out[j].d = sd[j];
        out[j].a = sa[j];
        out[j].count = count;
    }
}

// W7: the means of the window. False for a window without weight.
template <class P>
inline bool windowResult(const SSums &s, SWindowResult &w)
{
    if (s.count <= 0 || !(s.w > 0.0f))
        return false;
    const float n = (1.0f / s.w) * MP_INV65535;
    w.lumsum = n * s.r;
    w.lumdiff = n * s.d;
    w.lumdist = n * s.a;
    if constexpr (P::kExtra == EExtra::SignedRoot) {
        w.lumdet = s.e[0] / s.w;
    } else if constexpr (P::kExtra == EExtra::Colour) {
        const float m = 65535.0f * s.w;
        w.colora = MP_RGBf{s.e[0] / m, s.e[1] / m, s.e[2] / m};
    }
    return true;
}

// W8 to W11: the operator's colour, damped, edge-protected and masked.
template <class P, ETask V>
inline MP_RGBf effectColour(const SContext &cx, SPixel &px, const SWindowResult &w)
{
    px.color0b = MP_calcTMtonecompressionfromtable(px.color0, px.lum0, cx.licomp);
    MP_RGBf e = P::Colour(px, w, cx.strength);
    e = MP_calcTMdampdark(px.color0b, e, cx.lumkonv, 0.7f, px.lum0);
    if (cx.edgeProtect)
        e = MP_calcTMedgeprotect_table(px.color0b, e, w.lumdist, cx.strength);
    int index = px.K;
    if constexpr (P::kMask == EMaskIndex::Lum0Windowed && V != ETask::Size1)
        index = MP_TMIndex(px.lum0);
    if constexpr (P::kMask == EMaskIndex::Lum0Full && V == ETask::Full)
        index = MP_TMIndex(px.lum0);
    const float g = MP_temp3_table[index];
    const float k = 1.0f - g;
    return MP_RGBf{px.color0.r * k + e.r * g, px.color0.g * k + e.g * g, px.color0.b * k + e.b * g};
}

// Finishes pixel (x, y) of a full or reduced task from its window sums. A
// window without a sample (an odd half width on an even step, a picture
// narrower than the step) says nothing: the pixel stays. The full task
// finishes either colour through its one MP_FinishPixel call, so that the
// layer modes are built once per call site, not twice.
template <class P, ETask V>
inline void finishPixel(const SContext &cx, int x, int y, SPixel &px, const SSums &sums, float opacity)
{
    const uint16_t *src = cx.block->SourcePixel(x, y);
    uint16_t *dst = cx.block->DestinationPixel(x, y);
    SWindowResult w;
    const bool any = windowResult<P>(sums, w);
    if constexpr (V == ETask::Full) {
        const MP_RGBf e = any ? effectColour<P, V>(cx, px, w) : px.color0;
        MP_FinishPixel(src, e, cx.block->layer_method, cx.block->opacity, opacity, dst);
    } else {
        if (any)
            MP_StorePixel(dst, effectColour<P, V>(cx, px, w));
        else
            MP_CopyPixel(src, dst);
    }
}

template <class P, ETask V>
inline float geometryOpacity(const SContext &cx, int x, int y)
{
    if constexpr (V == ETask::Full) {
        if (cx.p->geometry_needed != 0)
            return MP_calcGeometryMethodOpacity(x, y, cx.width, cx.height, 7, cx.p);
    }
    (void)cx;
    (void)x;
    (void)y;
    return 1.0f;
}

// The full and reduced tasks.
template <class P, ETask V>
void windowTask(TaskFuncParams params)
{
    const SContext cx(params);
    const MP_SplitSegments seg = MP_calcSplitSegments(cx.p, cx.width, cx.radius);
    auto single = [&](int x, int y, const MP_WindowRows &rows) {
        const float opacity = geometryOpacity<P, V>(cx, x, y);
        if constexpr (V == ETask::Full) {
            if (!(opacity > 0.0f)) {
                MP_WriteSourcePixel(cx.block->SourcePixel(x, y), cx.block->DestinationPixel(x, y));
                return;
            }
        }
        SPixel px = centreOf<P, V>(cx, x, y);
        const SSums s = windowSums<P>(cx, x, y, px.K, rows);
        finishPixel<P, V>(cx, x, y, px, s, opacity);
    };
    for (int y = params.First(); y < params.End(); ++y) {
        const MP_WindowRows rows = MP_calcWindowRows(y, cx.height, cx.radius, cx.step, cx.panorama);
        // Pixels left of seg.left one at a time, then eight at a time while
        // the lanes fit before seg.rightStart, the rest one at a time: one
        // loop, so that the one-pixel path is built once.
        for (int x = 0; x < cx.width; ++x) {
            if constexpr (P::kExtra == EExtra::None) {
                if (x >= seg.left) {
                    for (; x + MP_V8 <= seg.rightStart; x += MP_V8) {
                        SPixel px[MP_V8];
                        int K[MP_V8];
                        for (int j = 0; j < MP_V8; ++j) {
                            px[j] = centreOf<P, V>(cx, x + j, y);
                            K[j] = px[j].K;
                        }
                        SSums sums[MP_V8];
                        windowSumsLanes<P>(cx, x, y, K, rows, sums);
                        for (int j = 0; j < MP_V8; ++j) {
                            const float opacity = geometryOpacity<P, V>(cx, x + j, y);
                            if constexpr (V == ETask::Full) {
                                if (!(opacity > 0.0f)) {
                                    MP_WriteSourcePixel(cx.block->SourcePixel(x + j, y),
                                                        cx.block->DestinationPixel(x + j, y));
                                    continue;
                                }
                            }
                            finishPixel<P, V>(cx, x + j, y, px[j], sums[j], opacity);
                        }
                    }
                    if (x >= cx.width)
                        break;
                }
            }
            single(x, y, rows);
        }
    }
}

// The 3 x 3 task: the pixel and its eight neighbours, edge rows and columns
// repeated (or columns wrapped in panorama mode).
template <class P>
void size1Task(TaskFuncParams params)
{
    const SContext cx(params);
    const int w = cx.width;
    float wc, ws, wk;
    if constexpr (P::kIterWeights) {
        wc = 999.99994f;
        ws = 0.999985f;
        wk = 0.999969f;
    } else {
        wc = localexp[MP_KERNEL_REACH][MP_KERNEL_REACH] * MP_temp_table[0];
        ws = localexp[MP_KERNEL_REACH - 1][MP_KERNEL_REACH];
        wk = localexp[MP_KERNEL_REACH - 1][MP_KERNEL_REACH - 1];
    }
    auto column = [&](int k) {
        if (k >= 0 && k < w)
            return k;
        return cx.panorama ? MP_WrapColumn(k, w) : std::clamp(k, 0, w - 1);
    };
    for (int y = params.First(); y < params.End(); ++y) {
        const int ya = std::max(y - 1, 0);
        const int yb = std::min(y + 1, cx.height - 1);
        const uint16_t *above = cx.lumRow(ya);
        const uint16_t *here = cx.lumRow(y);
        const uint16_t *below = cx.lumRow(yb);
        for (int x = 0; x < w; ++x) {
            SPixel px = centreOf<P, ETask::Size1>(cx, x, y);
            const int K = px.K;
            const int xl = column(x - 1);
            const int xr = column(x + 1);
            SSums s;
            s.w = wc;
            s.r = wc * static_cast<float>(K);
            if constexpr (P::kExtra == EExtra::Colour) {
                const uint16_t *c = cx.block->SourcePixel(x, y);
                s.e[0] = wc * static_cast<float>(c[0]);
                s.e[1] = wc * static_cast<float>(c[1]);
                s.e[2] = wc * static_cast<float>(c[2]);
            }
            s.count = 1;
            auto add = [&](const uint16_t *row, int rowIndex, int col, float base) {
                const int v = row[col];
                const int d = K - v;
                addSample<P>(s, cx, base * MP_temp_table[d < 0 ? -d : d], v, d, col, rowIndex);
            };
            add(above, ya, xl, wk);
            add(above, ya, x, ws);
            add(above, ya, xr, wk);
            add(here, y, xl, ws);
            add(here, y, xr, ws);
            add(below, yb, xl, wk);
            add(below, yb, x, ws);
            add(below, yb, xr, wk);
            SWindowResult win;
            const uint16_t *src = cx.block->SourcePixel(x, y);
            uint16_t *dst = cx.block->DestinationPixel(x, y);
            if (!windowResult<P>(s, win)) {
                MP_CopyPixel(src, dst);
                continue;
            }
            // The masking mix of the 3 x 3 task is done in 16-bit scale.
            px.color0b = MP_calcTMtonecompressionfromtable(px.color0, px.lum0, cx.licomp);
            MP_RGBf e = P::Colour(px, win, cx.strength);
            MP_calcTMdampdark_Pointer(&px.color0b, &e, cx.lumkonv, 0.7f, px.lum0);
            if (cx.edgeProtect)
                e = MP_calcTMedgeprotect_table(px.color0b, e, win.lumdist, cx.strength);
            const float hg = 65535.0f * MP_temp3_table[K];
            const float hk = 65535.0f - hg;
            const float out[3] = {hk * px.color0.r + hg * e.r, hk * px.color0.g + hg * e.g,
                                  hk * px.color0.b + hg * e.b};
            for (int k = 0; k < 3; ++k) {
                const float v = out[k];
                dst[k] = !(v > 0.0f) ? 0 : (v >= 65535.0f ? 65535 : static_cast<uint16_t>(static_cast<int>(v)));
            }
        }
    }
}

} // namespace tmwindow
