// The soft detail and contrast family: a guide plane, one large box blur of
// it, and a per-pixel factor that compares the pixel with the blurred guide.
#include "engine/operators/sharpen/MP_calccl_softdetail.h"

#include "engine/core/MP_calc_blur.h"
#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_colmap.h"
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
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// Turns a 16-bit channel value into 0..1: 65535 becomes 1. Its counterpart below does the same for
// the 15-bit scale shared by the guide planes and the colour-map weights, where 32767 stands for
// 1.
constexpr float kC = 1.52590219e-05f;       // nearest float to 1/65535
constexpr float kInv32767 = 1.0f / 32767.0f; // nearest float to 1/32767
constexpr int kGuideMax = 32767;
// Neutral guide level: 16384 / 32767 is just above 0.5, and overlay() with a second argument of
// 0.5 returns its first argument unchanged.
constexpr int kGuideMiddle = 16384;

// Selects the member of the family. The main tasks take it as a template argument, so their
// per-pixel formula is chosen at compile time; runSoft takes it as a value.
enum class ESoft { Detail, Contrast, LuminanceContrast, Contour, RGBContrast, Borderlight };

// Numbers of the MP_Params rows that hold the mix curve, the layer settings and the geometry. They
// differ by member because the sliders occupy the rows before them.
struct SRows
{
    int curve;
    int layer;
    int geometry;
};

// Luminance contrast reads sliders from rows 0 to 2 and border light from rows 0 to 5, so their
// curves start at rows 3 and 6. The rest use two slider rows. A new slider row has to move these
// numbers too, or the curve is read from a slider.
constexpr SRows rowsOf(ESoft m)
{
    switch (m) {
    case ESoft::LuminanceContrast:
        return {3, 4, 5};
    case ESoft::Borderlight:
        return {6, 7, 8};
    default:
        return {2, 3, 4};
    }
}

// The members that weigh the luminance by the colour map, and the planes
// their guide has.
constexpr bool usesColourMap(ESoft m)
{
    return m == ESoft::Detail || m == ESoft::Contrast || m == ESoft::LuminanceContrast;
}
// RGB contrast compares each channel with its own blurred plane and so needs three times the guide
// memory; the others compare one luminance.
constexpr int planesOf(ESoft m) { return m == ESoft::RGBContrast ? 3 : 1; }

// Maps a slider to a strength that may be negative. For detail, contrast, contour and border light
// the middle position 0.5 gives 0, which means no change: the contrast slider at 0.75 gives 8 x
// 0.75 - 4 = 2, at 0.25 it gives -2.
float strengthOf(ESoft m, const MP_Params *p)
{
    switch (m) {
    case ESoft::Detail:
        return 2.0f * p->p[1][0] - 1.0f;
    case ESoft::Contrast:
    case ESoft::Borderlight:
        return 8.0f * p->p[1][0] - 4.0f;
    case ESoft::LuminanceContrast:
        // Equals -2 times the slider, so a slider in 0..1 gives 0 to -2. The sign makes the guide
        // inverted, the magnitude becomes the overlay strength, and contextOf takes the screen
        // share from the same value: slider 0.25 gives -0.5, hence magnitude 0.5 and share
        // sqrt(0.25) = 0.5.
        return (1.0f - p->p[0][0]) * 2.0f - 2.0f;
    case ESoft::Contour:
        return 6.0f * p->p[1][0] - 3.0f;
    case ESoft::RGBContrast:
        return 2.0f * p->p[1][0];
    }
    return 0.0f;
}

// K = 2 trunc(M * fraction * 0.5) with M the longer side. A damaged slider
// could ask for any size; the blur cuts its radius to the picture anyway, so
// the size is held where the doubling stays inside int.
MP_SoftGuideBlur guideBlurOf(ESoft m, const MP_Params *p, int width, int height)
{
    // The longer side sets the scale, so the same slider gives a blur in proportion to the picture
    // at any resolution.
    const float M = MP_max(static_cast<float>(width), static_cast<float>(height));
    const float s0 = p->p[0][0];
    float fraction = 0.0f;
    int passes = 2;
    // Size comes from p[0][0], except in luminance contrast, where row 0 is the strength and row 1
    // the size. The added constants keep a blur at slider 0; soft contrast has none, so its slider
    // at 0 gives size 0 and an unblurred guide.
    switch (m) {
    case ESoft::Detail:
        fraction = 0.01f + s0 * 0.25f;
        break;
    case ESoft::Contrast:
        fraction = s0 * 0.25f;
        break;
    case ESoft::LuminanceContrast:
        fraction = (p->p[1][0] + 0.001f) * 0.25f;
        passes = 3;
        break;
    case ESoft::Contour:
        fraction = 0.05f + s0 * 0.05f;
        break;
    case ESoft::RGBContrast:
        fraction = s0 * 0.025f + 0.005f;
        break;
    case ESoft::Borderlight:
        fraction = s0 * 0.25f + 0.05f;
        break;
    }
    // Truncating the half before doubling makes the size even. Soft contrast with slider 0.5 on a
    // longer side of 4010: 4010 x 0.125 x 0.5 = 250.6, cut to 250, size 500.
    const int half = std::clamp(MP_TruncToInt(M * fraction * 0.5f), 0, 1 << 20);
    return MP_SoftGuideBlur{2 * half, passes};
}

// ---- Per-pixel formulas ---------------------------------------------------
// Written once for one pixel (float) and for eight neighbouring pixels
// (MP_v8f): every lane performs exactly the single-precision operations of
// the one-pixel form, so both give the same bits.

inline float sqrtLanes(float x) { return std::sqrt(x); }
// Goes lane by lane through the same std::sqrt as the one-pixel form, which keeps the results
// bit-identical.
inline MP_v8f sqrtLanes(MP_v8f x)
{
    MP_v8f r;
    for (int i = 0; i < MP_V8; ++i)
        r[i] = std::sqrt(x[i]);
    return r;
}

// max(0, x), 0 for NaN; min(1, x), NaN kept; x held to 0..1, NaN kept.
inline float atLeastZero(float x) { return 0.0f < x ? x : 0.0f; }
// The comparison is written with zero on the left so that a NaN lane compares false and falls to
// 0. Turning it round as x < 0 ? 0 : x would let NaN through.
inline MP_v8f atLeastZero(MP_v8f x) { return MP_v8f{} < x ? x : MP_v8f{}; }
inline float atMostOne(float x) { return 1.0f <= x ? 1.0f : x; }
inline MP_v8f atMostOne(MP_v8f x) { return 1.0f <= x ? MP_Splat<MP_v8f>(1.0f) : x; }
inline float clampUnit(float x) { return MP_clamp(x, 0.0f, 1.0f); }
inline MP_v8f clampUnit(MP_v8f x)
{
    const MP_v8f low = x < 0.0f ? MP_v8f{} : x;
    return low > 1.0f ? MP_Splat<MP_v8f>(1.0f) : low;
}

// Both branches are computed and one is selected, which is what lets the same text serve a vector.
// With b = 0.5 the result is a; above 0.5 it rises, below it falls: a = 0.25, b = 0.75 gives 2 x
// 0.25 x 0.75 = 0.375, and a = 0.75, b = 0.75 gives 1 - 2 x 0.25 x 0.25 = 0.875.
template <typename T>
inline T overlay(T a, T b)
{
    const T low = 2.0f * a * b;
    const T high = 1.0f - 2.0f * (1.0f - a) * (1.0f - b);
    return a < 0.5f ? low : high;
}

// Index of the luminance curve at L (taken modulo the table).
inline int mixIndex(float L) { return MP_TruncToInt(L * 65535.0f) & 0xFFFF; }

// Weight of the changed value, read from the curve that the member's Pre1 task put into
// MP_temp2_table. That stage has to be complete before a main task starts.
template <typename T>
inline T mixFactor(T L)
{
    return MP_LookupLanes(MP_temp2_table, L, mixIndex);
}

// Power table of luminance contrast at trunc(v 65535), held to the table.
inline int powerIndex(float v) { return MP_TruncToIndex(v * 65535.0f, MP_TABLE_SIZE); }

// Stores a value already on the 0..65535 scale, dropping the fraction: 1000.9 becomes 1000.
inline uint16_t clampedTrunc(float v)
{
    // The negated test also catches NaN. Both bounds are tested before the cast because converting
    // a float outside the range of int is undefined.
    if (!(v > 0.0f))
        return 0;
    if (v >= 65535.0f)
        return 65535;
    return static_cast<uint16_t>(static_cast<int>(v));
}

// Values every main task of a call reads once.
struct SContext
{
    const STaskParamsV *block;
    const MP_Params *p;
    const int16_t *guide;
    size_t plane;          // values per guide plane
    const uint16_t *map;   // colour map, null: the record's luminance weights
    float s;               // signed strength
    float as;              // |s|
    float a;               // luminance contrast: share of the screen blend
};

SContext contextOf(const TaskFuncParams &params, ESoft m)
{
    SContext c{};
    c.block = static_cast<const STaskParamsV *>(params.block);
    c.p = static_cast<const MP_Params *>(params.aux);
    c.guide = c.block->guide_plane;
    c.plane = static_cast<size_t>(c.block->width) * static_cast<size_t>(c.block->height);
    // Null in two cases: the member or the mode uses no map, or runSoft left the block's pointer
    // null because the map could not be computed. The luminance functions then fall back to the
    // record's weights.
    c.map = usesColourMap(m) && MP_IsColourMapMode(MP_UI_GetAdaptiveLumPerPixelMode()) ? c.block->colour_map
                                                                                       : nullptr;
    // The signed value is used by soft detail alone. The overlay members use the magnitude, since
    // their guide was already inverted for a negative strength; applying the sign again would undo
    // it.
    c.s = c.block->soft_strength;
    c.as = std::fabs(c.s);
    // A negative contrast slider has no meaning (the root of a negative
    // number): it leaves the picture as it is.
    c.a = m == ESoft::LuminanceContrast ? std::pow(std::max(0.0f, -0.5f * c.s), 0.5f) : 0.0f;
    return c;
}

// The inputs of one pixel or of eight: channel values 0..65535 (C) and 0..1
// (c), the colour-map weights (when there is a map) and the guide values.
template <typename T>
struct SInputs
{
    // Kept on both scales because the reduced tasks of some members multiply the 16-bit values
    // directly, while the blending formulas need 0..1.
    T C[3];
    T c[3];
    T m[3];
    T g[3];
};

// The unnamed parameter is the pixel step, which a single pixel does not need; it keeps the
// signature equal to the eight-pixel form so that mainTask can call either. The index at is y *
// width + x without padding, valid for the map (three values per pixel) and for each guide plane.
inline void loadInputs(const SContext &c, const uint16_t *px, size_t, size_t at, int planes, SInputs<float> &in)
{
    for (int k = 0; k < 3; ++k) {
        in.C[k] = static_cast<float>(px[k]);
        in.c[k] = in.C[k] * kC;
        // The weights stay unset without a map, so in.m may be read only behind a test of c.map,
        // as both luminance functions do.
        if (c.map)
            in.m[k] = static_cast<float>(c.map[3 * at + k]);
    }
    for (int k = 0; k < planes; ++k)
        in.g[k] = static_cast<float>(c.guide[static_cast<size_t>(k) * c.plane + at]) * kInv32767;
}

// Reads eight whole pixels, so the caller must make sure that x + 8 does not pass the end of the
// row. Channels are gathered with the picture's pixel step, while guide values lie next to each
// other.
inline void loadInputs(const SContext &c, const uint16_t *px, size_t step, size_t at, int planes, SInputs<MP_v8f> &in)
{
    float C[3][MP_V8];
    for (int i = 0; i < MP_V8; ++i, px += step)
        for (int k = 0; k < 3; ++k)
            C[k][i] = static_cast<float>(px[k]);
    for (int k = 0; k < 3; ++k) {
        in.C[k] = MP_Lanes<MP_v8f>(C[k]);
        in.c[k] = in.C[k] * kC;
        in.m[k] = MP_v8f{};
    }
    if (c.map) {
        float m[3][MP_V8];
        const uint16_t *map = c.map + 3 * at;
        for (int i = 0; i < MP_V8; ++i, map += 3)
            for (int k = 0; k < 3; ++k)
                m[k][i] = static_cast<float>(map[k]);
        for (int k = 0; k < 3; ++k)
            in.m[k] = MP_Lanes<MP_v8f>(m[k]);
    }
    for (int k = 0; k < planes; ++k) {
        // The planes of a guide follow one another, each width * height values long: plane k of
        // pixel at is found at k * plane + at.
        const int16_t *guide = c.guide + static_cast<size_t>(k) * c.plane + at;
        float g[MP_V8];
        for (int i = 0; i < MP_V8; ++i)
            g[i] = static_cast<float>(guide[i]);
        in.g[k] = MP_Lanes<MP_v8f>(g) * kInv32767;
    }
}

// Weighted luminance of the full task, on channel values 0..1.
template <typename T>
inline T weightedLuminance(const SContext &c, const SInputs<T> &in)
{
    // A map weight of 32767 counts as 1, so each pixel carries its own three weights in place of
    // the picture-wide ones.
    if (c.map)
        return (in.m[0] * kInv32767) * in.c[0] + (in.m[1] * kInv32767) * in.c[1] + (in.m[2] * kInv32767) * in.c[2];
    return c.p->lumr * in.c[0] + c.p->lumg * in.c[1] + c.p->lumb * in.c[2];
}

// The same sum as the reduced tasks form it: on 0..65535, normalised after.
template <typename T>
inline T weightedLuminance16(const SContext &c, const SInputs<T> &in)
{
    // Mathematically equal to weightedLuminance, but the rounding happens at other steps, and a
    // last-bit difference can move the truncated curve index by one. Merging the two forms could
    // therefore change stored values.
    if (c.map)
        return ((in.m[0] * kInv32767) * in.C[0] + (in.m[1] * kInv32767) * in.C[1] + (in.m[2] * kInv32767) * in.C[2])
             * kC;
    return (c.p->lumr * in.C[0] + c.p->lumg * in.C[1] + c.p->lumb * in.C[2]) * kC;
}

template <typename T>
inline T overlayFactor(const SContext &c, T L, T g)
{
    // The added 0.001 keeps the division defined at luminance 0. Strengths above 1 extrapolate and
    // can go negative, hence the lower bound. With L = 0.5 and g = 0.75 the overlay is 0.75 and
    // the ratio 1.497: magnitude 1 gives 1.497, magnitude 2 gives 1.994. With g = 0.25 and
    // magnitude 4 the sum is about -1.0 and becomes 0.
    return atLeastZero((1.0f - c.as) + c.as * overlay(L, g) / (L + 0.001f));
}

// Luminance contrast: the screen blend of a channel with its
// contrast-adjusted, tone-mapped value.
template <typename T>
inline T screenBlend(const SContext &c, T ck, T E, T w)
{
    // The table holds v raised to the tone exponent, filled by the Pre3 task before the main pass.
    // The factor can lift E * ck above 1, which is why the index is held to the table.
    const T t = MP_LookupLanes(MP_temp_table, E * ck, powerIndex);
    const T X = ck * (1.0f - w) + w * t;
    // The screen blend lightens: ck = 0.5 with X = 0.5 gives 0.75, and a share of 0.5 brings the
    // result to 0.625. A curve weight of 0 makes X equal to ck but still leaves this lightening;
    // what keeps the channel is a share c.a of 0.
    const T S = 1.0f - (1.0f - ck) * (1.0f - X);
    return (1.0f - c.a) * ck + c.a * S;
}

// The changed value n of the full task (and of the reduced tasks that store
// it).
template <ESoft M, typename T>
inline void changed(const SContext &c, const SInputs<T> &in, T (&n)[3])
{
    // Soft detail scales by the root of pixel luminance over blurred luminance. For L = 0.36 and
    // guide 0.25 the root is about 1.20, so strength 0.5 gives D = 1.10 and strength -0.5 gives
    // 0.90. At -1 a pixel more than about four times as bright as its surroundings makes D
    // negative, so the result is clamped at both ends.
    if constexpr (M == ESoft::Detail) {
        const T L = weightedLuminance(c, in);
        const T w = mixFactor(L);
        const T D = (1.0f - c.s) + c.s * sqrtLanes(L / (in.g[0] + 0.001f));
        for (int k = 0; k < 3; ++k)
            n[k] = in.c[k] * (1.0f - w) + clampUnit(in.c[k] * D) * w;
    } else if constexpr (M == ESoft::RGBContrast) {
        // The mean serves only to look up the curve weight; the contrast itself is worked out
        // separately for each channel against its own guide plane, so the ratios between the
        // channels can shift.
        const T L = (in.c[0] + in.c[1] + in.c[2]) * 0.3333f;
        const T w = mixFactor(L);
        for (int k = 0; k < 3; ++k) {
            const T E = atLeastZero(c.as * overlay(in.c[k], in.g[k]) / (in.c[k] + 0.001f) + (1.0f - c.as));
            n[k] = in.c[k] * (1.0f - w) + atMostOne(E * in.c[k]) * w;
        }
    } else {
        // Contour counts green twice, the same weighting contourRows uses for its comparison;
        // border light takes the plain mean, and the other two members use the picture or map
        // weights.
        T L;
        if constexpr (M == ESoft::Contour)
            L = (in.c[0] + in.c[1] + in.c[1] + in.c[2]) * 0.25f;
        else if constexpr (M == ESoft::Borderlight)
            L = (in.c[0] + in.c[1] + in.c[2]) * 0.33333f;
        else
            L = weightedLuminance(c, in);
        const T w = mixFactor(L);
        const T E = overlayFactor(c, L, in.g[0]);
        for (int k = 0; k < 3; ++k) {
            // The screen blend applies the curve weight inside itself. The other members mix here,
            // after limiting the scaled channel to 1; no lower limit is needed because the factor
            // is already held at 0 or above.
            if constexpr (M == ESoft::LuminanceContrast)
                n[k] = screenBlend(c, in.c[k], E, w);
            else
                n[k] = in.c[k] * (1.0f - w) + atMostOne(E * in.c[k]) * w;
        }
    }
}

// The reduced task. Soft detail, soft contrast and soft border light scale
// the 16-bit channels by one factor f and clip the mixed result (v = C f);
// the others store their changed value (v = n, as trunc(n 65535)).
template <ESoft M>
constexpr bool scalesChannels = M == ESoft::Detail || M == ESoft::Contrast || M == ESoft::Borderlight;

// Here the factor is mixed towards 1 and the limit comes last, whereas the full task limits the
// changed channel first. For a channel of 40000 with factor 2 and weight 0.5 this gives 60000; the
// full task mixes 0.61 with 1.0 and reaches about 52767.
template <ESoft M, typename T>
inline void reducedValues(const SContext &c, const SInputs<T> &in, T (&v)[3])
{
    if constexpr (scalesChannels<M>) {
        T L;
        if constexpr (M == ESoft::Borderlight)
            L = (in.c[0] + in.c[1] + in.c[2]) * 0.33333f;
        else
            L = weightedLuminance16(c, in);
        const T w = mixFactor(L);
        T f;
        if constexpr (M == ESoft::Detail)
            f = (1.0f - w) + ((1.0f - c.s) + c.s * sqrtLanes(L / (in.g[0] + 0.001f))) * w;
        else
            f = (1.0f - w) + w * overlayFactor(c, L, in.g[0]);
        for (int k = 0; k < 3; ++k)
            v[k] = in.C[k] * f;
    } else if constexpr (M == ESoft::LuminanceContrast) {
        // As the full task but for the scale of the luminance sum.
        const T L = weightedLuminance16(c, in);
        const T w = mixFactor(L);
        const T E = overlayFactor(c, L, in.g[0]);
        for (int k = 0; k < 3; ++k)
            v[k] = screenBlend(c, in.c[k], E, w);
    } else {
        changed<M>(c, in, v);
    }
}

template <ESoft M>
inline uint16_t storeReduced(float v)
{
    if constexpr (scalesChannels<M>)
        return clampedTrunc(v);
    else
        return MP_StoreChannel(v);
}

// Runs over the rows given in params. A pixel's result depends on its own channels, the map and
// the finished guide, not on neighbouring picture values, which is why rows can be written in
// place and in parallel.
template <ESoft M, bool Full>
void mainTask(TaskFuncParams params)
{
    const SContext c = contextOf(params, M);
    const STaskParamsV *block = c.block;
    auto *p = static_cast<MP_Params *>(params.aux);
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    const int width = block->width;
    constexpr int planes = planesOf(M);
    auto finish = [&](int x, int y, const uint16_t *px, uint16_t *out, float r, float g, float b) {
        if constexpr (Full) {
            // The full task hands over the unchanged pixel along with the new value, so that layer
            // method, opacity and the region weight at x, y can decide how much of it arrives.
            MP_FinishPixel(px, MP_RGBf{r, g, b}, block->layer_method, block->opacity,
                           MP_Shapes::ShapeWeight(p, block, x, y), out);
        } else {
            out[0] = storeReduced<M>(r);
            out[1] = storeReduced<M>(g);
            out[2] = storeReduced<M>(b);
        }
    };
    // The lambda is a template so that the same call serves the vector and the single-pixel
    // inputs, with the formula fixed by M and Full at compile time.
    auto values = [&]<typename T>(const SInputs<T> &in, T (&v)[3]) {
        if constexpr (Full)
            changed<M>(c, in, v);
        else
            reducedValues<M>(c, in, v);
    };
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *row = block->SourceRow(y);
        uint16_t *outRow = block->DestinationRow(y);
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width);
        int x = 0;
        // Inputs of all eight pixels are loaded before the first is stored, so writing over the
        // source is harmless. A row of 20 pixels takes two rounds here, x = 0 and 8, and leaves 16
        // to 19 to the loop below.
        for (; x + MP_V8 <= width; x += MP_V8) {
            SInputs<MP_v8f> in;
            loadInputs(c, row + x * srcStep, srcStep, at + x, planes, in);
            MP_v8f v[3];
            values(in, v);
            for (int i = 0; i < MP_V8; ++i)
                finish(x + i, y, row + (x + i) * srcStep, outRow + (x + i) * dstStep, v[0][i], v[1][i], v[2][i]);
        }
        // The one-pixel form gives the same bits as a lane, so no seam shows where the vector part
        // ends.
        for (; x < width; ++x) {
            SInputs<float> in;
            loadInputs(c, row + x * srcStep, srcStep, at + x, planes, in);
            float v[3];
            values(in, v);
            finish(x, y, row + x * srcStep, outRow + x * dstStep, v[0], v[1], v[2]);
        }
    }
}

// ---- Tables -----------------------------------------------------------------

void curveTable(TaskFuncParams params, int row)
{
    // The main tasks read this table through mixFactor; row is the member's curve row from rowsOf.
    MP_TaskCurveTable(params, MP_temp2_table, row);
}

// ---- Guide planes -----------------------------------------------------------

// Half luminance 0..32767, inverted for a negative strength where the member
// says so.
void halfLuminanceRows(TaskFuncParams params, bool invertible)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const uint16_t *map = MP_IsColourMapMode(MP_UI_GetAdaptiveLumPerPixelMode()) ? block->colour_map : nullptr;
    // Fixed-point weights with 16384 for 1. The shift by 15 below then yields half the luminance:
    // white with a weight sum of 16384 gives 65535 x 16384 >> 15 = 32767, the largest value the
    // signed plane holds.
    const int64_t wr = MP_TruncToInt(p->lumr * 16384.0f);
    const int64_t wg = MP_TruncToInt(p->lumg * 16384.0f);
    const int64_t wb = MP_TruncToInt(p->lumb * 16384.0f);
    // Turning the guide g into 1 - g makes bright surroundings darken a pixel and dark ones
    // lighten it. That is how a negative strength works for the overlay members, whose main tasks
    // see the magnitude.
    const bool invert = invertible && block->soft_strength < 0.0f;
    const size_t srcStep = block->SourceStep();
    const size_t w = static_cast<size_t>(block->width);
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *px = block->SourceRow(y);
        const size_t row = static_cast<size_t>(y) * w;
        int16_t *guide = block->guide_plane + row;
        for (size_t x = 0; x < w; ++x, px += srcStep) {
            int64_t v;
            if (map) {
                const uint16_t *m = map + 3 * (row + x);
                // Works in 64 bits because the sum of three 16 by 16 bit products can exceed 32
                // bits. The two shifts add up to 16, which fits weights that use 32767 for 1.
                v = ((int64_t{m[0]} * px[0] >> 1) + (int64_t{m[1]} * px[1] >> 1) + (int64_t{m[2]} * px[2] >> 1)) >> 15;
            } else {
                v = (px[0] * wr + px[1] * wg + px[2] * wb) >> 15;
            }
            // Weights that sum above 1 would leave the signed plane.
            const int value = static_cast<int>(std::clamp<int64_t>(v, 0, kGuideMax));
            guide[x] = static_cast<int16_t>(invert ? kGuideMax - value : value);
        }
    }
}

void channelRows(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const bool invert = block->soft_strength < 0.0f;
    const size_t srcStep = block->SourceStep();
    const size_t w = static_cast<size_t>(block->width);
    const size_t plane = w * static_cast<size_t>(block->height);
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *px = block->SourceRow(y);
        int16_t *guide = block->guide_plane + static_cast<size_t>(y) * w;
        for (size_t x = 0; x < w; ++x, px += srcStep)
            for (int k = 0; k < 3; ++k) {
                // Halving brings 65535 down to 32767, so a full 16-bit channel fits the signed
                // plane. The channels go to three consecutive planes, not interleaved, because
                // each plane is blurred by itself.
                const int v = px[k] >> 1;
                guide[static_cast<size_t>(k) * plane + x] = static_cast<int16_t>(invert ? kGuideMax - v : v);
            }
    }
}

// Sign of the mean difference between a pixel and the other pixels of its
// 7 x 7 neighbourhood (cut to the picture) of Y = (R + 2G + B) >> 2. The sum
// of the differences is (n + 1) Y - (sum of the window), so the window sums
// come from column sums over the seven rows, kept for one chunk of the row
// at a time on the stack.
void contourRows(TaskFuncParams params)
{
    constexpr int kReach = 3;
    constexpr int kChunk = 512;
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int w = block->width;
    const int h = block->height;
    // The guide gets one of three levels: 32767 where the pixel is brighter than its surroundings,
    // 16384 where equal, 1 where darker. For a negative strength these turn into 0, 16383 and
    // 32766.
    const bool positive = block->soft_strength >= 0.0f;
    auto Y = [&](int x, int y) {
        const uint16_t *px = block->SourcePixel(x, y);
        return (px[0] + 2 * px[1] + px[2]) >> 2;
    };
    // A chunk of 512 pixels needs up to three more columns on each side, so 518 entries suffice
    // for any picture width.
    int columns[kChunk + 2 * kReach];
    for (int y = params.First(); y < params.End(); ++y) {
        const int y0 = std::max(0, y - kReach);
        const int y1 = std::min(h - 1, y + kReach);
        const int rows = y1 - y0 + 1;
        int16_t *guide = block->guide_plane + static_cast<size_t>(y) * static_cast<size_t>(w);
        for (int x0 = 0; x0 < w; x0 += kChunk) {
            const int x1 = std::min(w, x0 + kChunk);
            // Columns are summed for the chunk plus the reach on both sides, cut to the picture.
            // Every window of the chunk thus finds its columns here, and cx - c0 stays inside the
            // array.
            const int c0 = std::max(0, x0 - kReach);
            const int c1 = std::min(w - 1, x1 - 1 + kReach);
            for (int cx = c0; cx <= c1; ++cx) {
                int sum = 0;
                for (int yy = y0; yy <= y1; ++yy)
                    sum += Y(cx, yy);
                columns[cx - c0] = sum;
            }
            for (int x = x0; x < x1; ++x) {
                const int a = std::max(0, x - kReach);
                const int b = std::min(w - 1, x + kReach);
                int window = 0;
                for (int cx = a; cx <= b; ++cx)
                    window += columns[cx - c0];
                // Number of neighbours really present: 48 inside the picture, 15 in a corner of a
                // larger one, where the window is 4 x 4.
                const int n = rows * (b - a + 1) - 1;
                // A 1 x 1 picture has no neighbour: the mean counts as 0.
                const int mean = n > 0 ? ((n + 1) * Y(x, y) - window) / n : 0;
                const int f = mean < 0 ? -16383 : (mean > 0 ? 16383 : 0);
                guide[x] = static_cast<int16_t>(positive ? f + kGuideMiddle : 16383 - f);
            }
        }
    }
}

// Draws a frame one pixel wide around a neutral interior; the blur that follows in runSoft spreads
// it inwards as light or shade. The top and bottom rows own the corners, and a picture of one row
// gets the top level alone.
void borderRows(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const bool invert = block->soft_strength < 0.0f;
    // A slider outside 0..1 would leave the signed plane: held to its range.
    auto level = [&](int i) {
        const int v = std::clamp(MP_TruncToInt(block->border_values[i] * 32767.0f), 0, kGuideMax);
        return static_cast<int16_t>(invert ? kGuideMax - v : v);
    };
    const int16_t left = level(0), right = level(1), top = level(2), bottom = level(3);
    const int w = block->width;
    for (int y = params.First(); y < params.End(); ++y) {
        int16_t *guide = block->guide_plane + static_cast<size_t>(y) * static_cast<size_t>(w);
        if (y == 0) {
            std::fill(guide, guide + w, top);
        } else if (y == block->height - 1) {
            std::fill(guide, guide + w, bottom);
        } else {
            // The interior is not inverted for a negative strength: 32767 - 16384 = 16383 is just
            // one level away and equally neutral.
            std::fill(guide, guide + w, static_cast<int16_t>(kGuideMiddle));
            guide[0] = left;
            guide[w - 1] = right;
        }
    }
}

// ---- Entry ------------------------------------------------------------------

using CGuide = MP_Buffer<int16_t>;
using CMap = MP_Buffer16;

// Ties a member to its stages: pre1 fills the curve table, pre2 the guide plane, and one of the
// two main tasks writes the picture.
struct SMember
{
    ESoft kind;
    MP_TaskFunction pre1;
    MP_TaskFunction pre2;
    MP_TaskFunction reducedTask;
    MP_TaskFunction fullTask;
};

// Runs one operator in place: prepare buffers and geometry, fill the shared block, build tables
// and guide, blur the guide, then write the picture. The guide is taken from the picture before
// the main pass overwrites it, so that order is fixed. Each return of -1 comes before the main
// pass.
int runSoft(const SMember &m, unsigned width, unsigned height, uint16_t *picture, unsigned srcItemSize,
            unsigned dstItemSize, MP_Params *p)
{
    // Taken before anything else because the task block and the two lookup tables are shared by
    // the whole engine; another operator running at the same time would overwrite them.
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    // An empty picture or a null pointer counts as nothing to do and returns 0, not an error. The
    // test on the signed values also turns away sizes too large for int.
    if (w <= 0 || h <= 0 || !picture || !p)
        return 0;
    const SRows rows = rowsOf(m.kind);
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    const size_t guideBytes = pixels * static_cast<size_t>(planesOf(m.kind)) * sizeof(int16_t);

    // Soft border light stages its guide in the engine's scratch buffer; the
    // others own theirs, so that a look holding the scratch buffer can call
    // them.
    CGuide ownGuide;
    int16_t *guide;
    if (m.kind == ESoft::Borderlight) {
        guide = static_cast<int16_t *>(MP_UpdateBuffer(guideBytes));
    } else {
        // The smart buffer owns this memory and frees it on every way out; guide is a plain view
        // that also covers the scratch-buffer case, which must not be freed here.
        ownGuide.reset(static_cast<int16_t *>(MP_Malloc(guideBytes)));
        guide = ownGuide.get();
    }
    if (!guide)
        return -1;
    const bool colourMapMode = usesColourMap(m.kind) && MP_IsColourMapMode(MP_UI_GetAdaptiveLumPerPixelMode());
    CMap colourMap;
    if (colourMapMode) {
        colourMap.reset(static_cast<uint16_t *>(MP_Malloc(pixels * 3 * sizeof(uint16_t))));
        if (!colourMap)
            return -1;
    }
    if (MP_calcPrepareGeometry(w, h, rows.geometry, p) != 0)
        return -1;

    // A map whose blur failed holds unsmoothed proportions: the operator then
    // weighs by the record's luminance weights instead.
    const uint16_t *map = nullptr;
    if (colourMapMode
        && MP_calcTMcalcColmap(picture, colourMap.get(), w, h, static_cast<int>(srcItemSize),
                               static_cast<int>(dstItemSize), p->p[0][0])
               == 0)
        map = colourMap.get();

    STaskParamsV &block = TaskParamsV;
    block = STaskParamsV{};
    // Source and destination are the same picture, so both get the destination's item size; the
    // source item size goes only to the colour-map calculation.
    block.SetPictures(width, height, picture, picture, dstItemSize, dstItemSize);
    // Strength, map and guide must be set before the stages below, since the guide tasks already
    // read all three from the block.
    block.soft_strength = strengthOf(m.kind, p);
    block.colour_map = map;
    block.guide_plane = guide;
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);

    if (m.kind == ESoft::LuminanceContrast) {
        // Slider 0.5 gives b = 1 and exponent 1, a straight line, and both formulas meet there.
        // Slider 0 gives b = 2 and exponent 8, which darkens strongly; slider 1 gives exponent
        // 0.1, which lightens. The added 0.1 keeps the exponent above 0, where the table would be
        // flat at 1.
        const float b = (1.0f - p->p[2][0]) * 2.0f;
        block.tone_exponent = b <= 1.0f ? b * 0.9f + 0.1f : std::pow(b, 3.0f);
        MP_RunTableStage(MP_TaskPre3_calcPixelLuminanceContrast, params);
    }
    if (m.kind == ESoft::Borderlight)
        for (int i = 0; i < 4; ++i)
            block.border_values[i] = 1.0f - p->p[2 + i][0];
    MP_RunTableStage(m.pre1, params);
    MP_RunBlockStage(m.pre2, params, h, false);
    // A cancelled run queued no task: the guide holds nothing worth blurring.
    if (MP_UI_GetIsCalculatingCancelRequest() != 0)
        return 0;

    const MP_SoftGuideBlur blur = guideBlurOf(m.kind, p, w, h);
    // Each plane is blurred in place and on its own. Border light passes false for the panorama
    // wrap, because its left and right edges carry separate light levels that would otherwise run
    // into each other.
    for (int k = 0; k < planesOf(m.kind); ++k)
        MP_BlurSoftGuidePlane(guide + static_cast<size_t>(k) * pixels, w, h, blur, m.kind != ESoft::Borderlight);

    // The blurs may have run stages of their own; the block is ours again.
    MP_SetLayerFields(block, p, rows.layer);
    // The reduced task looks at neither layer method, opacity nor region shapes, so it may be
    // chosen only when the test on the layer row says that none of them matters.
    MP_RunMainPass(MP_IsFullBlend(p, rows.layer) ? m.fullTask : m.reducedTask, params, h, 8);
    return 0;
}

const SMember kDetail{ESoft::Detail, MP_TaskPre1_calcPixelSoftDetail, MP_TaskPre2_calcPixelSoftDetail,
                      MP_TaskLayer_calcPixelSoftDetailReduced, MP_TaskLayer_calcPixelSoftDetail};
const SMember kContrast{ESoft::Contrast, MP_TaskPre1_calcPixelSoftContrast, MP_TaskPre2_calcPixelSoftContrast,
                        MP_TaskLayer_calcPixelSoftContrastReduced, MP_TaskLayer_calcPixelSoftContrast};
const SMember kLuminanceContrast{ESoft::LuminanceContrast, MP_TaskPre1_calcPixelLuminanceContrast,
                                 MP_TaskPre2_calcPixelLuminanceContrast,
                                 MP_TaskLayer_calcPixelLuminanceContrastReduced,
                                 MP_TaskLayer_calcPixelLuminanceContrast};
const SMember kContour{ESoft::Contour, MP_TaskPre1_calcPixelSoftContour, MP_TaskPre2_calcPixelSoftContour,
                       MP_TaskLayer_calcPixelSoftContourReduced, MP_TaskLayer_calcPixelSoftContour};
const SMember kRGBContrast{ESoft::RGBContrast, MP_TaskPre1_calcPixelSoftRGBContrast,
                           MP_TaskPre2_calcPixelSoftRGBContrast, MP_TaskLayer_calcPixelSoftRGBContrastReduced,
                           MP_TaskLayer_calcPixelSoftRGBContrast};
const SMember kBorderlight{ESoft::Borderlight, MP_TaskPre1_calcPixelSoftBorderlight,
                           MP_TaskPre2_calcPixelSoftBorderlight, MP_TaskLayer_calcPixelSoftBorderlightReduced,
                           MP_TaskLayer_calcPixelSoftBorderlight};

} // namespace

// Goes through the same function as runSoft, so a caller that blurs a guide of its own gets the
// size and pass count this operator would use.
MP_SoftGuideBlur MP_calcSoftDetailGuideBlur(const MP_Params *p, int width, int height)
{
    return guideBlurOf(ESoft::Detail, p, width, height);
}

MP_SoftGuideBlur MP_calcSoftContrastGuideBlur(const MP_Params *p, int width, int height)
{
    return guideBlurOf(ESoft::Contrast, p, width, height);
}

void MP_BlurSoftGuidePlane(int16_t *plane, int width, int height, MP_SoftGuideBlur blur, bool wrapInPanorama)
{
    // The pass count is tested first so that the division cannot be by zero. A size smaller than
    // the number of passes, such as 2 with 3 passes, leaves the plane unblurred.
    if (blur.passes <= 0 || blur.size / blur.passes <= 0)
        return;
    if (wrapInPanorama && MP_UI_GetPanoramaMode() != 0) {
        MP_Params q{};
        // The panorama blur takes its settings as a parameter record, so size and passes travel as
        // floats. guideBlurOf limits the size to 2^21, which a float holds exactly.
        q.p[0][0] = static_cast<float>(blur.size);
        q.p[1][0] = static_cast<float>(blur.passes);
        MP_BlurSignedShortBufferNoClip(width, height, plane, plane, 2, 2, &q);
    } else {
        MP_MT_BlurSignedShortBufferKernelSize(blur.size, blur.passes, width, height, plane, plane, 2, 2);
    }
}

void MP_TaskPre1_calcPixelSoftDetail(TaskFuncParams params) { curveTable(params, rowsOf(ESoft::Detail).curve); }
void MP_TaskPre1_calcPixelSoftContrast(TaskFuncParams params) { curveTable(params, rowsOf(ESoft::Contrast).curve); }
void MP_TaskPre1_calcPixelLuminanceContrast(TaskFuncParams params)
{
    curveTable(params, rowsOf(ESoft::LuminanceContrast).curve);
}
void MP_TaskPre1_calcPixelSoftContour(TaskFuncParams params) { curveTable(params, rowsOf(ESoft::Contour).curve); }
void MP_TaskPre1_calcPixelSoftRGBContrast(TaskFuncParams params)
{
    curveTable(params, rowsOf(ESoft::RGBContrast).curve);
}
void MP_TaskPre1_calcPixelSoftBorderlight(TaskFuncParams params)
{
    curveTable(params, rowsOf(ESoft::Borderlight).curve);
}

void MP_TaskPre3_calcPixelLuminanceContrast(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int first = std::max(params.First(), 0);
    const int end = std::min(params.End(), MP_TABLE_SIZE);
    // Entry i is i / 65535 raised to the tone exponent, so the range is cut to the table whatever
    // block of indices the stage hands out.
    for (int i = first; i < end; ++i)
        MP_temp_table[i] = std::pow(static_cast<float>(i) * kC, block->tone_exponent);
}

// Soft detail keeps its guide upright because its formula applies the signed strength itself. The
// two overlay members below pass true, as their formula drops the sign.
void MP_TaskPre2_calcPixelSoftDetail(TaskFuncParams params) { halfLuminanceRows(params, false); }
void MP_TaskPre2_calcPixelSoftContrast(TaskFuncParams params) { halfLuminanceRows(params, true); }
void MP_TaskPre2_calcPixelLuminanceContrast(TaskFuncParams params) { halfLuminanceRows(params, true); }
void MP_TaskPre2_calcPixelSoftContour(TaskFuncParams params) { contourRows(params); }
void MP_TaskPre2_calcPixelSoftRGBContrast(TaskFuncParams params) { channelRows(params); }
void MP_TaskPre2_calcPixelSoftBorderlight(TaskFuncParams params) { borderRows(params); }

// The main tasks from here on are plain functions around the template, so that the member records
// can hold their addresses. The Reduced names take Full = false and the others true; a mix-up
// would silently skip or add the layer and region blending.
MP_HOT_TASK void MP_TaskLayer_calcPixelSoftDetailReduced(TaskFuncParams params)
{
    mainTask<ESoft::Detail, false>(params);
}
MP_HOT_TASK void MP_TaskLayer_calcPixelSoftDetail(TaskFuncParams params) { mainTask<ESoft::Detail, true>(params); }
MP_HOT_TASK void MP_TaskLayer_calcPixelSoftContrastReduced(TaskFuncParams params)
{
    mainTask<ESoft::Contrast, false>(params);
}
MP_HOT_TASK void MP_TaskLayer_calcPixelSoftContrast(TaskFuncParams params)
{
    mainTask<ESoft::Contrast, true>(params);
}
MP_HOT_TASK void MP_TaskLayer_calcPixelLuminanceContrastReduced(TaskFuncParams params)
{
    mainTask<ESoft::LuminanceContrast, false>(params);
}
MP_HOT_TASK void MP_TaskLayer_calcPixelLuminanceContrast(TaskFuncParams params)
{
    mainTask<ESoft::LuminanceContrast, true>(params);
}
MP_HOT_TASK void MP_TaskLayer_calcPixelSoftContourReduced(TaskFuncParams params)
{
    mainTask<ESoft::Contour, false>(params);
}
MP_HOT_TASK void MP_TaskLayer_calcPixelSoftContour(TaskFuncParams params) { mainTask<ESoft::Contour, true>(params); }
MP_HOT_TASK void MP_TaskLayer_calcPixelSoftRGBContrastReduced(TaskFuncParams params)
{
    mainTask<ESoft::RGBContrast, false>(params);
}
MP_HOT_TASK void MP_TaskLayer_calcPixelSoftRGBContrast(TaskFuncParams params)
{
    mainTask<ESoft::RGBContrast, true>(params);
}
MP_HOT_TASK void MP_TaskLayer_calcPixelSoftBorderlightReduced(TaskFuncParams params)
{
    mainTask<ESoft::Borderlight, false>(params);
}
MP_HOT_TASK void MP_TaskLayer_calcPixelSoftBorderlight(TaskFuncParams params)
{
    mainTask<ESoft::Borderlight, true>(params);
}

// The source argument is not read: every entry processes its destination.
int MP_calcPixelSoftDetail(unsigned width, unsigned height, const uint16_t *, uint16_t *dst, unsigned srcItemSize,
                           unsigned dstItemSize, MP_Params *p)
{
    return runSoft(kDetail, width, height, dst, srcItemSize, dstItemSize, p);
}

int MP_calcPixelSoftContrast(unsigned width, unsigned height, const uint16_t *, uint16_t *dst,
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    return runSoft(kContrast, width, height, dst, srcItemSize, dstItemSize, p);
}

int MP_calcPixelLuminanceContrast(unsigned width, unsigned height, const uint16_t *, uint16_t *dst,
                                  unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    return runSoft(kLuminanceContrast, width, height, dst, srcItemSize, dstItemSize, p);
}

int MP_calcPixelSoftContour(unsigned width, unsigned height, const uint16_t *, uint16_t *dst,
                            unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    return runSoft(kContour, width, height, dst, srcItemSize, dstItemSize, p);
}

int MP_calcPixelSoftRGBContrast(unsigned width, unsigned height, const uint16_t *, uint16_t *dst,
                                unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    return runSoft(kRGBContrast, width, height, dst, srcItemSize, dstItemSize, p);
}

int MP_calcPixelSoftBorderlight(unsigned width, unsigned height, const uint16_t *, uint16_t *dst,
                                unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    return runSoft(kBorderlight, width, height, dst, srcItemSize, dstItemSize, p);
}

// Binds each operator under its own name as a string. The strings are separate from the function
// names, so renaming a function leaves its key as it was.
void MP_RegisterSoftDetailOperators()
{
    MP_RegisterKernel("MP_calcPixelSoftDetail", MP_calcPixelSoftDetail);
    MP_RegisterKernel("MP_calcPixelSoftContrast", MP_calcPixelSoftContrast);
    MP_RegisterKernel("MP_calcPixelLuminanceContrast", MP_calcPixelLuminanceContrast);
    MP_RegisterKernel("MP_calcPixelSoftContour", MP_calcPixelSoftContour);
    MP_RegisterKernel("MP_calcPixelSoftRGBContrast", MP_calcPixelSoftRGBContrast);
    MP_RegisterKernel("MP_calcPixelSoftBorderlight", MP_calcPixelSoftBorderlight);
}
