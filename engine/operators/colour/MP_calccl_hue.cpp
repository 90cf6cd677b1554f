// Hue sector operators (hue exposure, hue shift, greyscale) and the HSV
// adjustments (global and selective): point operators on the colour frame's
// main pass, all on the one HSV analysis and rebuild of MP_calccl_hsv.h.
#include "engine/operators/colour/MP_calccl_colour.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calccl_curves.h"
#include "engine/operators/MP_calccl_colourrun.h"
#include "engine/operators/MP_calccl_hsv.h"

#include <cstdint>
#include <cstring>

namespace {

using namespace mp_colour_point;

// Layer rows; the region shapes lie in the row after each.
constexpr int kSectorLayerRow = 6;
constexpr int kHSLCurveRow = 3;
constexpr int kHSLLayerRow = 4;
constexpr int kAdjustLayerRow = 5;

// The hue-sector operators: a pixel with equal channels has saturation 0, so
// no hue slider acts on a grey (the floor only divides the hue's zero
// difference). Without this a dark grey got a saturation above 1 and the hue
// of red, and the red slider blew it up or recoloured it.
constexpr MP_HSVVariant kSectorHSV{0.001f, true, false, true};
// The HSV adjustments keep the floor's saturation for a grey, as their rebuild
// expects: a grey comes back 0.001 lower in green and blue.
constexpr MP_HSVVariant kAdjustHSV{};

// The sector of hue h among red (0 degrees), yellow, green, cyan, blue and
// magenta (300): its index 0..5, its distance from the sector's centre (at
// most 30) and the sector's own value.
template <typename T>
struct SSector
{
    T index;
    T distance;
    T value;
};

template <typename T>
inline SSector<T> hueSector(T h, const float values[6])
{
    T index = MP_Splat<T>(0.0f);
    T centre = MP_Splat<T>(0.0f);
    T value = MP_Splat<T>(values[0]);
    for (int k = 1; k <= 6; ++k) {
        const auto past = h >= 60.0f * static_cast<float>(k) - 30.0f;
        index = past ? MP_Splat<T>(static_cast<float>(k % 6)) : index;
        centre = past ? MP_Splat<T>(60.0f * static_cast<float>(k)) : centre;
        value = past ? MP_Splat<T>(values[k % 6]) : value;
    }
    const T d = centre - h;
    return SSector<T>{index, d < 0.0f ? -d : d, value};
}

// f(a, b) for every lane.
template <typename F>
inline float lanewise(float a, float b, F f)
{
    return f(a, b);
}
template <typename F>
inline MP_v8f lanewise(MP_v8f a, MP_v8f b, F f)
{
    return MP_v8f{f(a[0], b[0]), f(a[1], b[1]), f(a[2], b[2]), f(a[3], b[3]),
                  f(a[4], b[4]), f(a[5], b[5]), f(a[6], b[6]), f(a[7], b[7])};
}

template <typename T>
inline T clampTo(T v, float lo, float hi)
{
    v = v < lo ? MP_Splat<T>(lo) : v;
    return v > hi ? MP_Splat<T>(hi) : v;
}

// A hue moved by one turn at most, brought back into 0 to below 360.
template <typename T>
inline T wrapOnce(T h)
{
    h = h < 0.0f ? h + 360.0f : h;
    return h >= 360.0f ? h - 360.0f : h;
}

inline int levelIndex(float v) { return MP_TruncToIndex(v, MP_TABLE_SIZE); }

// --- Hue exposure -------------------------------------------------------------------

// Each channel times (sqrt(k) q g + 1) L / (L + 0.001): the gain g of the
// pixel's sector, weighted by the nearness k to its centre and the
// saturation q of the squared channels; L the luminance.
struct HueExposeColour
{
    float lr, lg, lb;
    const float *gains;

    HueExposeColour(const MP_Params *p, const STaskParamsV *block)
        : lr(p->lumr), lg(p->lumg), lb(p->lumb), gains(block->sector_values)
    {
    }

    template <typename T>
    SRGB<T> apply(SRGB<T> x) const
    {
        const MP_HSVOf<T> hsv = MP_AnalyseHSVOf(x.r * x.r, x.g * x.g, x.b * x.b, kSectorHSV);
        const T L = lr * x.r + lg * x.g + lb * x.b;
        const SSector<T> sector = hueSector(hsv.h, gains);
        const T k = 1.0f - sector.distance * 0.0333333f;
        const T F = (MP_SqrtLanes(k) * hsv.s * sector.value + 1.0f) * L / (L + 0.001f);
        return SRGB<T>{clampTo(x.r * F, 0.0f, 1.0f), clampTo(x.g * F, 0.0f, 1.0f), clampTo(x.b * F, 0.0f, 1.0f)};
    }
    MP_RGBf operator()(const uint16_t *s) const { return applyToPixel(*this, s); }
};

// --- Hue shift ------------------------------------------------------------------------

// Sector weight (1 - dist / 30)^e with the sector's exponent e: red and
// yellow 1, green 0.8, cyan and magenta 0.6, blue 0.5, from the tables.
template <bool Full>
inline float shiftWeight(float sector, float dist)
{
    const int j = static_cast<int>(sector);
    const float linear = 1.0f - dist * 0.033333335f;
    if (j <= 1)
        return linear;
    if (Full && j == 4)
        return MP_sqrt(linear > 0.0f ? linear : 0.0f); // a border hue must not give a NaN
    const int index = Full ? levelIndex(65535.0f * linear) : levelIndex(65535.0f - dist * 2184.5f);
    const float *table = j == 2 ? MP_temp3_table : (j == 4 ? MP_temp4_table : MP_temp2_table);
    return table[index];
}

// The reduced weight of eight lanes: the table indexes formed in the vector
// registers, each lane reading the table of its sector.
inline MP_v8f shiftWeightLanes(MP_v8f sector, MP_v8f dist)
{
    const MP_v8f linear = 1.0f - dist * 0.033333335f;
    int32_t index[MP_V8];
    int32_t j[MP_V8];
    const MP_v8i indexLanes = mp_colour_point::levelIndex(65535.0f - dist * 2184.5f);
    const MP_v8i sectorLanes = __builtin_convertvector(sector, MP_v8i);
    std::memcpy(index, &indexLanes, sizeof index);
    std::memcpy(j, &sectorLanes, sizeof j);
    MP_v8f tabled;
    for (int k = 0; k < MP_V8; ++k) {
        const float *table = j[k] == 2 ? MP_temp3_table : (j[k] == 4 ? MP_temp4_table : MP_temp2_table);
        tabled[k] = table[index[k]];
    }
    return laneSelect(sectorLanes <= 1, linear, tabled);
}
inline float shiftWeightLanes(float sector, float dist) { return shiftWeight<false>(sector, dist); }

// The squared colour turned by the angle of its sector and rebuilt, mixed in
// by B = q^0.1 k and taken back through the square root table. The reduced
// task works on 16-bit levels, the full one on 0..1.
template <bool Full>
struct HueShiftColour
{
    const float *angles;

    HueShiftColour(const MP_Params *, const STaskParamsV *block) : angles(block->sector_values) {}

    template <typename T>
    SRGB<T> apply(SRGB<T> v) const
    {
        const SRGB<T> x = Full ? v : SRGB<T>{v.r * MP_INV65535, v.g * MP_INV65535, v.b * MP_INV65535};
        SRGB<T> a{x.r * x.r, x.g * x.g, x.b * x.b};
        const MP_HSVOf<T> hsv = MP_AnalyseHSVOf(a.r, a.g, a.b, kSectorHSV);
        const SSector<T> sector = hueSector(hsv.h, angles);
        T k;
        if constexpr (Full)
            k = lanewise(sector.index, sector.distance, shiftWeight<Full>);
        else
            k = shiftWeightLanes(sector.index, sector.distance);
        const T turned = wrapOnce(hsv.h + sector.value);
        const T q = clampTo(hsv.s, 0.001f, 1.0f);
        // A grey (and black) has q = 0 before the floor: weight 0, it stays.
        const T B = hsv.s > 0.0f ? tableLookup(MP_temp_table, q) * k : MP_Splat<T>(0.0f);
        MP_RebuildHSVSectorsOf(turned * 0.016666666f, q, hsv.v, a.r, a.g, a.b);
        const T rr = tableLookup(MP_temp4_table, a.r);
        const T rg = tableLookup(MP_temp4_table, a.g);
        const T rb = tableLookup(MP_temp4_table, a.b);
        if constexpr (Full) {
            const T keep = 1.0f - B;
            return SRGB<T>{x.r * keep + B * rr, x.g * keep + B * rg, x.b * keep + B * rb};
        } else {
            const T keep = 65535.0f - 65535.0f * B;
            const T lift = 65535.0f * B;
            return SRGB<T>{x.r * keep + lift * rr, x.g * keep + lift * rg, x.b * keep + lift * rb};
        }
    }
    MP_RGBf operator()(const uint16_t *s) const { return applyToPixel(*this, s); }
};

// --- Greyscale --------------------------------------------------------------------------

// On 16-bit levels: grey = (W q + 1 - q) (R + G + B) 0.3333 with the weight W
// of the hue, linear between the weights of the two neighbouring sector
// centres. The reduced task writes the level, the full one its fraction.
struct GreyscaleColour
{
    const float *weights;

    GreyscaleColour(const MP_Params *, const STaskParamsV *block) : weights(block->sector_values) {}

    template <typename T>
    SRGB<T> apply(SRGB<T> a) const
    {
        const MP_HSVOf<T> hsv = MP_AnalyseHSVOf(a.r, a.g, a.b, kSectorHSV);
        const T h = hsv.h;
        T lo = MP_Splat<T>(0.0f);
        T wa = MP_Splat<T>(weights[0]);
        T wb = MP_Splat<T>(weights[1]);
        for (int k = 1; k < 6; ++k) {
            const auto past = h >= 60.0f * static_cast<float>(k);
            lo = past ? MP_Splat<T>(60.0f * static_cast<float>(k)) : lo;
            wa = past ? MP_Splat<T>(weights[k]) : wa;
            wb = past ? MP_Splat<T>(weights[(k + 1) % 6]) : wb;
        }
        const T W = ((lo + 60.0f - h) * wa + (h - lo) * wb) * 0.016666668f;
        const T q = hsv.s;
        const T grey = (W * q + (1.0f - q)) * (a.r + a.g + a.b) * 0.3333f;
        return SRGB<T>{grey, grey, grey};
    }
    MP_RGBf operator()(const uint16_t *s) const
    {
        const SRGB<float> g = apply(SRGB<float>{static_cast<float>(s[0]), static_cast<float>(s[1]),
                                                static_cast<float>(s[2])});
        const float v = MP_clamp(g.r / 65535.0f, 0.0f, 1.0f);
        return MP_RGBf{v, v, v};
    }
};

// --- HSV adjustment -----------------------------------------------------------------------

// Every pixel turned by u, its saturation and value moved by o_s and o_v,
// rebuilt and mixed in by the curve K at its luminance.
struct HSLColour
{
    float lr, lg, lb, turn, os, ov;

    HSLColour(const MP_Params *p, const STaskParamsV *block)
        : lr(p->lumr), lg(p->lumg), lb(p->lumb), turn(360.0f * block->hue_shift), os(block->saturation_shift),
          ov(block->value_shift)
    {
    }

    template <typename T>
    SRGB<T> apply(SRGB<T> x) const
    {
        const MP_HSVOf<T> hsv = MP_AnalyseHSVOf(x.r, x.g, x.b, kAdjustHSV);
        const T s = clampTo(hsv.s + os, 0.001f, 1.0f);
        const T h = wrapOnce(hsv.h + turn);
        const T v = clampTo(hsv.v + ov, 0.0f, 1.0f);
        SRGB<T> n = x;
        MP_RebuildHSVSectorsOf(h * 0.016666666f, s, v, n.r, n.g, n.b);
        // Weights that sum above 1 (custom weights) must not index past the table.
        const T K = tableLookup(MP_temp2_table, lr * x.r + lg * x.g + lb * x.b);
        const T keep = 1.0f - K;
        return SRGB<T>{x.r * keep + n.r * K, x.g * keep + n.g * K, x.b * keep + n.b * K};
    }
    MP_RGBf operator()(const uint16_t *s) const { return applyToPixel(*this, s); }
};

// --- Selective HSV adjustment --------------------------------------------------------------

// The same moves weighted by the pixel's resemblance w to the reference
// colour: hue within (1 - t) of a turn, times the nearness of saturation and
// value. The reference is analysed once per task.
struct AdjustHSLColour
{
    MP_HSV reference;
    float t, turn, os, ov;

    AdjustHSLColour(const MP_Params *, const STaskParamsV *block)
        : reference(MP_AnalyseHSV(MP_RGBf{block->reference_colour[0], block->reference_colour[1],
                                          block->reference_colour[2]},
                                  kAdjustHSV)),
          t(block->hue_selectivity), turn(360.0f * block->hue_shift), os(block->saturation_shift),
          ov(block->value_shift)
    {
    }

    template <typename T>
    SRGB<T> apply(SRGB<T> x) const
    {
        const MP_HSVOf<T> hsv = MP_AnalyseHSVOf(x.r, x.g, x.b, kAdjustHSV);
        T dh = reference.h - hsv.h;
        dh = dh < 0.0f ? -dh : dh;
        dh = 360.0f - dh < dh ? 360.0f - dh : dh;
        T m = 1.0f - dh / 360.0f - t;
        m = m > 0.0f ? m : MP_Splat<T>(0.0f);
        T dv = reference.v - hsv.v;
        dv = dv < 0.0f ? -dv : dv;
        T ds = reference.s - hsv.s;
        ds = ds < 0.0f ? -ds : ds;
        T w = (1.0f - dv) * (1.0f - ds) * m / (1.0f - t);
        // A dark grey's floor saturation lies far above 1; the resemblance of
        // two such greys must not turn negative and push the other way.
        w = w > 0.0f ? w : MP_Splat<T>(0.0f);
        const T s = clampTo(hsv.s + os * w * hsv.s * 2.0f, 0.001f, 1.0f);
        const T h = wrapOnce(hsv.h + turn * w);
        const T v = clampTo(hsv.v + ov * w * 0.25f, 0.0f, 1.0f);
        SRGB<T> n = x;
        MP_RebuildHSVSectorsOf(h * 0.016666666f, s, v, n.r, n.g, n.b);
        return n;
    }
    MP_RGBf operator()(const uint16_t *s) const { return applyToPixel(*this, s); }
};

// The turn, saturation and value offsets of both HSV adjustments.
void setHSVMoves(STaskParamsV &block, const MP_Params *p)
{
    block.hue_shift = MP_ColourSliderValue(p, 0) - 0.5f;
    block.saturation_shift = 2.0f * MP_ColourSliderValue(p, 1) - 1.0f;
    block.value_shift = 2.0f * MP_ColourSliderValue(p, 2) - 1.0f;
}

// The three sector operators differ only in their tasks and in what a
// sector's slider v (red to magenta) means to them: value(v).
int runSectorOperator(const char *kernel, const SColourPointTasks &tasks, float (*value)(float), unsigned width,
                      unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                      unsigned dstItemSize, MP_Params *p)
{
    return MP_RunColourPointOperator(kernel, tasks, width, height, src, dst, srcItemSize, dstItemSize, p,
                                     kSectorLayerRow, kSectorLayerRow + 1, [p, value](STaskParamsV &block) {
                                         for (int k = 0; k < 6; ++k)
                                             block.sector_values[k] = value(MP_ColourSliderValue(p, k));
                                     });
}

} // namespace

// --- Hue exposure ---

MP_HOT_TASK void MP_Task_calcPixelHueExposeReduced(TaskFuncParams params)
{
    laneRows<HueExposeColour, false>(params);
}
MP_HOT_TASK void MP_Task_calcPixelHueExpose(TaskFuncParams params)
{
    MP_ColourPointRows<HueExposeColour, true, kSectorLayerRow + 1>(params);
}

int MP_calcPixelHueExpose(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                          unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    const SColourPointTasks tasks{nullptr, MP_Task_calcPixelHueExposeReduced, MP_Task_calcPixelHueExpose};
    return runSectorOperator("MP_calcPixelHueExpose", tasks, [](float v) { return 2.0f * v - 1.0f; }, width,
                             height, src, dst, srcItemSize, dstItemSize, p);
}

// --- Hue shift ---

void MP_TaskPre2_calcPixelHueShift(TaskFuncParams params)
{
    for (int i = params.First(); i < params.End(); ++i) {
        const float u = static_cast<float>(i) / 65535.0f;
        MP_temp_table[i] = MP_pow(u, 0.1f);
        MP_temp2_table[i] = MP_pow(u, 0.6f);
        MP_temp3_table[i] = MP_pow(u, 0.8f);
        MP_temp4_table[i] = MP_sqrt(u);
    }
}

MP_HOT_TASK void MP_Task_calcPixelHueShiftReduced(TaskFuncParams params)
{
    laneRows<HueShiftColour<false>, true>(params);
}
MP_HOT_TASK void MP_Task_calcPixelHueShift(TaskFuncParams params)
{
    MP_ColourPointRows<HueShiftColour<true>, true, kSectorLayerRow + 1>(params);
}

int MP_calcPixelHueShift(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                         unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    const SColourPointTasks tasks{MP_TaskPre2_calcPixelHueShift, MP_Task_calcPixelHueShiftReduced,
                                  MP_Task_calcPixelHueShift};
    return runSectorOperator("MP_calcPixelHueShift", tasks, [](float v) { return 360.0f * v - 180.0f; }, width,
                             height, src, dst, srcItemSize, dstItemSize, p);
}

// --- Greyscale ---

MP_HOT_TASK void MP_Task_calcPixelGreyscaleReduced(TaskFuncParams params)
{
    laneRows<GreyscaleColour, true>(params);
}
MP_HOT_TASK void MP_Task_calcPixelGreyscale(TaskFuncParams params)
{
    MP_ColourPointRows<GreyscaleColour, true, kSectorLayerRow + 1>(params);
}

int MP_calcPixelGreyscale(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                          unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    const SColourPointTasks tasks{nullptr, MP_Task_calcPixelGreyscaleReduced, MP_Task_calcPixelGreyscale};
    return runSectorOperator("MP_calcPixelGreyscale", tasks, [](float v) { return 2.0f * v; }, width,
                             height, src, dst, srcItemSize, dstItemSize, p);
}

// --- HSV adjustment ---

void MP_TaskPre1_calcPixelHSL(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    MP_cubicSplineTableFromRow(params.First(), params.End(), MP_temp2_table, p->p[kHSLCurveRow]);
}

MP_HOT_TASK void MP_Task_calcPixelHSLReduced(TaskFuncParams params) { laneRows<HSLColour, false>(params); }
MP_HOT_TASK void MP_Task_calcPixelHSL(TaskFuncParams params)
{
    MP_ColourPointRows<HSLColour, true, kHSLLayerRow + 1>(params);
}

int MP_calcPixelHSL(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                    unsigned dstItemSize, MP_Params *p)
{
    const SColourPointTasks tasks{MP_TaskPre1_calcPixelHSL, MP_Task_calcPixelHSLReduced, MP_Task_calcPixelHSL};
    return MP_RunColourPointOperator("MP_calcPixelHSL", tasks, width, height, src, dst, srcItemSize, dstItemSize,
                                     p, kHSLLayerRow, kHSLLayerRow + 1,
                                     [p](STaskParamsV &block) { setHSVMoves(block, p); });
}

// --- Selective HSV adjustment ---

MP_HOT_TASK void MP_Task_calcPixelAdjustHSLReduced(TaskFuncParams params)
{
    laneRows<AdjustHSLColour, false>(params);
}
MP_HOT_TASK void MP_Task_calcPixelAdjustHSL(TaskFuncParams params)
{
    MP_ColourPointRows<AdjustHSLColour, true, kAdjustLayerRow + 1>(params);
}

int MP_calcPixelAdjustHSL(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                          unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    const SColourPointTasks tasks{nullptr, MP_Task_calcPixelAdjustHSLReduced, MP_Task_calcPixelAdjustHSL};
    return MP_RunColourPointOperator("MP_calcPixelAdjustHSL", tasks, width, height, src, dst, srcItemSize,
                                     dstItemSize, p, kAdjustLayerRow, kAdjustLayerRow + 1,
                                     [p](STaskParamsV &block) {
                                         setHSVMoves(block, p);
                                         block.hue_selectivity =
                                             MP_pow(MP_ColourSliderValue(p, 3), 0.1f) * 0.4f + 0.55f;
                                         for (int c = 0; c < 3; ++c)
                                             block.reference_colour[c] = MP_ColourSliderValue(p, 4, 2 + c);
                                     });
}
