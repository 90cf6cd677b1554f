#include "engine/operators/colour/MP_calccl_colour.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calccl_curves.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_hsv.h"
#include "engine/operators/MP_calccl_stages.h"

#include <cstring>

namespace {

constexpr int kSliderRow = 0;
constexpr int kWeightCurveRow = 1;
constexpr int kLayerRow = 2;
constexpr int kGeometryRow = 3;

// Working colour of a channel: never below 0.001, so that a black channel
// still has a curve value to rescale and the hue of grey stays defined.
inline MP_RGBf workingColour(const uint16_t *s)
{
    const MP_RGBf c = MP_LoadPixel(s);
    return MP_RGBf{c.r * 0.999f + 0.001f, c.g * 0.999f + 0.001f, c.b * 0.999f + 0.001f};
}

inline int tableIndex(float v) { return MP_TruncToIndex(65535.0f * v, MP_TABLE_SIZE); }

// The saturation curve at the working colour of every 16-bit channel value,
// so that the eight-pixel paths look it up by the value itself.
float channelCurve[MP_TABLE_SIZE];

// The luminance weight J and the saturated colour mixed in by it: every
// channel through the saturation curve, rescaled so that the channel sum
// stays, each at most 1.
inline MP_RGBf saturated(MP_RGBf x, const MP_Params *p)
{
    const float tr = MP_temp_table[tableIndex(x.r)];
    const float tg = MP_temp_table[tableIndex(x.g)];
    const float tb = MP_temp_table[tableIndex(x.b)];
    const float sum = tr + tg + tb;
    const float a = sum > 0.0f ? (x.r + x.g + x.b) / sum : 1.0f;
    // Weights that sum above 1 (custom weights) must not index past the table.
    const float j = MP_temp2_table[tableIndex(p->lumr * x.r + p->lumg * x.g + p->lumb * x.b)];
    const float k = 1.0f - j;
    return MP_RGBf{x.r * k + MP_min(1.0f, a * tr) * j, x.g * k + MP_min(1.0f, a * tg) * j,
                   x.b * k + MP_min(1.0f, a * tb) * j};
}

// Vibrance weight E: spares saturated colours and, from the slider's middle
// on, hues near orange (skin), acting most on hues near 210 degrees (sky).
// The working colour is never black, and V is not used.
constexpr MP_HSVVariant kVibranceHSV{0.001f, false, false, false};

inline float vibranceWeight(MP_RGBf x, float slider)
{
    const MP_HSV hsv = MP_AnalyseHSV(x, kVibranceHSV);
    const float q = hsv.s;
    if (slider < 0.5f)
        return 1.0f - (0.6f * q * q + 0.4f * slider);
    const float hue = hsv.h;
    const float distance = hue >= 30.0f ? MP_fabs(210.0f - hue) / 180.0f : (150.0f + hue) / 180.0f;
    return 1.0f - 0.5f * (MP_sqrt(distance) + q);
}

struct IntensityColour
{
    MP_RGBf operator()(MP_RGBf x, const MP_Params *p, const STaskParamsV *) const { return saturated(x, p); }
};

struct VibranceColour
{
    MP_RGBf operator()(MP_RGBf x, const MP_Params *p, const STaskParamsV *block) const
    {
        const MP_RGBf e = saturated(x, p);
        const float w = vibranceWeight(x, block->vibrance_slider);
        const float k = 1.0f - w;
        return MP_RGBf{x.r * k + w * e.r, x.g * k + w * e.g, x.b * k + w * e.b};
    }
};

// The reduced task stores the result directly; the store also
// turns a NaN from a damaged record into 0 instead of an undefined
// conversion. The full task blends over the source pixel: a pixel outside
// every region keeps its source, and opacity 0 gives the source back.
//
// Eight pixels at a time: every lane performs the scalar code's operations
// in the same order, so the results are the same bits.
struct Lanes
{
    MP_v8f r;
    MP_v8f g;
    MP_v8f b;
};

// The working colour and the channel values it comes from.
struct Pixels
{
    Lanes x;
    MP_v8i r;
    MP_v8i g;
    MP_v8i b;
};

inline MP_v8f select(MP_v8i m, MP_v8f a, MP_v8f b) { return m ? a : b; }

inline MP_v8i tableIndexLanes(MP_v8f x)
{
    const MP_v8f v = 65535.0f * x;
    const MP_v8f top = MP_Splat<MP_v8f>(65535.0f);
    MP_v8f c = select(v >= top, top, v);
    c = select(v > 0.0f, c, MP_Splat<MP_v8f>(0.0f));
    return __builtin_convertvector(c, MP_v8i);
}

inline MP_v8f lookupLanes(const float *table, MP_v8i index)
{
    MP_v8f r;
    for (int i = 0; i < MP_V8; ++i)
        r[i] = table[index[i]];
    return r;
}

inline MP_v8f minLanes(MP_v8f a, MP_v8f b) { return select(a <= b, a, b); }
inline MP_v8f maxLanes(MP_v8f a, MP_v8f b) { return select(a >= b, a, b); }

inline Pixels loadWorkingLanes(const uint16_t *s, size_t step)
{
    Pixels c;
    if (step == 3) {
        MP_LoadPackedRGBLanes(s, c.r, c.g, c.b);
    } else {
        for (int i = 0; i < MP_V8; ++i) {
            const uint16_t *q = s + static_cast<size_t>(i) * step;
            c.r[i] = q[0];
            c.g[i] = q[1];
            c.b[i] = q[2];
        }
    }
    const MP_v8f r = __builtin_convertvector(c.r, MP_v8f) * MP_INV65535;
    const MP_v8f g = __builtin_convertvector(c.g, MP_v8f) * MP_INV65535;
    const MP_v8f b = __builtin_convertvector(c.b, MP_v8f) * MP_INV65535;
    c.x = Lanes{r * 0.999f + 0.001f, g * 0.999f + 0.001f, b * 0.999f + 0.001f};
    return c;
}

inline MP_v8i storeLanes(MP_v8f c)
{
    const MP_v8f one = MP_Splat<MP_v8f>(1.0f);
    c = select(c > 0.0f, c, MP_Splat<MP_v8f>(0.0f));
    c = select(c >= one, one, c);
    return __builtin_convertvector(65535.0f * c, MP_v8i);
}

inline void storePixelLanes(uint16_t *d, size_t step, Lanes c)
{
    const MP_v8i r = storeLanes(c.r);
    const MP_v8i g = storeLanes(c.g);
    const MP_v8i b = storeLanes(c.b);
    if (step == 3) {
        MP_StorePackedRGBLanes(d, r, g, b);
        return;
    }
    for (int i = 0; i < MP_V8; ++i) {
        uint16_t *q = d + static_cast<size_t>(i) * step;
        q[0] = static_cast<uint16_t>(r[i]);
        q[1] = static_cast<uint16_t>(g[i]);
        q[2] = static_cast<uint16_t>(b[i]);
    }
}

inline Lanes saturatedLanes(const Pixels &px, float lumr, float lumg, float lumb)
{
    const Lanes &x = px.x;
    const MP_v8f tr = lookupLanes(channelCurve, px.r);
    const MP_v8f tg = lookupLanes(channelCurve, px.g);
    const MP_v8f tb = lookupLanes(channelCurve, px.b);
    const MP_v8f sum = tr + tg + tb;
    const MP_v8f a = select(sum > 0.0f, (x.r + x.g + x.b) / sum, MP_Splat<MP_v8f>(1.0f));
    const MP_v8f j = lookupLanes(MP_temp2_table, tableIndexLanes(lumr * x.r + lumg * x.g + lumb * x.b));
    const MP_v8f k = 1.0f - j;
    const MP_v8f one = MP_Splat<MP_v8f>(1.0f);
    return Lanes{x.r * k + minLanes(one, a * tr) * j, x.g * k + minLanes(one, a * tg) * j,
                 x.b * k + minLanes(one, a * tb) * j};
}

template <bool HueWeighted>
inline MP_v8f vibranceWeightLanes(Lanes x, float slider)
{
    const MP_HSVOf<MP_v8f> hsv = MP_AnalyseHSVOf(x.r, x.g, x.b, kVibranceHSV);
    const MP_v8f q = hsv.s;
    if constexpr (!HueWeighted) {
        return 1.0f - (0.6f * q * q + 0.4f * slider);
    } else {
        const MP_v8f hue = hsv.h;
        MP_v8f far = 210.0f - hue;
        far = select(far < 0.0f, -far, far);
        const MP_v8f distance = select(hue >= 30.0f, far, 150.0f + hue) / 180.0f;
        return 1.0f - 0.5f * (MP_SqrtLanes(distance) + q);
    }
}

struct IntensityLanes
{
    template <bool HueWeighted>
    Lanes apply(const Pixels &x, const MP_Params *p, float) const
    {
        return saturatedLanes(x, p->lumr, p->lumg, p->lumb);
    }
};

struct VibranceLanes
{
    template <bool HueWeighted>
    Lanes apply(const Pixels &px, const MP_Params *p, float slider) const
    {
        const Lanes &x = px.x;
        const Lanes e = saturatedLanes(px, p->lumr, p->lumg, p->lumb);
        const MP_v8f w = vibranceWeightLanes<HueWeighted>(x, slider);
        const MP_v8f k = 1.0f - w;
        return Lanes{x.r * k + w * e.r, x.g * k + w * e.g, x.b * k + w * e.b};
    }
};

template <typename Colour, typename ColourLanes, bool HueWeighted>
void reducedRows(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    const float slider = block->vibrance_slider;
    const Colour colour;
    const ColourLanes lanes;
    const int width = block->width;
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        int x = 0;
        for (; x + MP_V8 <= width; x += MP_V8, s += MP_V8 * srcStep, d += MP_V8 * dstStep)
            storePixelLanes(d, dstStep, lanes.template apply<HueWeighted>(loadWorkingLanes(s, srcStep), p, slider));
        for (; x < width; ++x, s += srcStep, d += dstStep)
            MP_StorePixel(d, colour(workingColour(s), p, block));
    }
}

// The full task on eight pixels at a time: the colours in lanes, the blend
// per pixel as the scalar task does it (the colour of a pixel outside every
// region is computed but not used).
template <typename Colour, typename ColourLanes, bool HueWeighted>
void fullRows(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    const float slider = block->vibrance_slider;
    const int method = block->layer_method;
    const float opacity = block->opacity;
    const bool geometry = p->geometry_needed != 0;
    const Colour colour;
    const ColourLanes lanes;
    const int width = block->width;
    const int height = block->height;
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        int x = 0;
        for (; x + MP_V8 <= width; x += MP_V8) {
            const Lanes c = lanes.template apply<HueWeighted>(loadWorkingLanes(s, srcStep), p, slider);
            for (int i = 0; i < MP_V8; ++i, s += srcStep, d += dstStep) {
                const float w =
                    geometry ? MP_calcGeometryMethodOpacity(x + i, y, width, height, kGeometryRow, p) : 1.0f;
                MP_FinishPixel(s, MP_RGBf{c.r[i], c.g[i], c.b[i]}, method, opacity, w, d);
            }
        }
        for (; x < width; ++x, s += srcStep, d += dstStep) {
            float w = 1.0f;
            if (geometry) {
                w = MP_calcGeometryMethodOpacity(x, y, width, height, kGeometryRow, p);
                if (!(w > 0.0f)) {
                    MP_FinishPixel(s, MP_RGBf{}, method, opacity, w, d);
                    continue;
                }
            }
            MP_FinishPixel(s, colour(workingColour(s), p, block), method, opacity, w, d);
        }
    }
}

void channelCurveRange(TaskFuncParams params);

// Both operators share the entry: geometry, the two table stages, then the
// main pass with the reduced or the full task.
int runSaturationCurve(const char *kernel, MP_TaskFunction pre1, MP_TaskFunction pre2, MP_TaskFunction reduced,
                       MP_TaskFunction full, unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                       unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    if (MP_calcPrepareGeometry(w, h, kGeometryRow, p) != 0)
        return -1;

    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    const float slider = MP_SliderFraction(p->p[kSliderRow][0]);
    block.curve_exponent = MP_calcSaturationExponent(slider);
    block.curve_norm = 1.0f / MP_pow(MP_log(2.0f), block.curve_exponent);
    block.vibrance_slider = slider;
    MP_SetLayerFields(block, p, kLayerRow);

    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunTableStage(pre1, params);
    MP_RunTableStage(pre2, params);
    MP_RunTableStage(channelCurveRange, params);
    MP_RunColourMainPass(MP_IsFullBlend(p, kLayerRow) ? full : reduced, params, h, MP_ColourProgressEvery(kernel));
    // A cancelled pass has dropped its tasks; the engine's callers learn of
    // the cancel from the request itself, as for every operator.
    return 0;
}

void saturationCurveRange(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const float exponent = block->curve_exponent;
    const float norm = block->curve_norm;
    for (int i = params.First(); i < params.End(); ++i)
        MP_temp_table[i] = MP_pow(MP_log(1.0f + static_cast<float>(i) * MP_INV65535), exponent) * norm;
}

void channelCurveRange(TaskFuncParams params)
{
    for (int i = params.First(); i < params.End(); ++i) {
        const float v = static_cast<float>(i) * MP_INV65535;
        channelCurve[i] = MP_temp_table[tableIndex(v * 0.999f + 0.001f)];
    }
}

void weightCurveRange(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const float *c = p->p[kWeightCurveRow];
    MP_cubicSplineTableFromRow(params.First(), params.End(), MP_temp2_table, c);
}

} // namespace

float MP_calcSaturationExponent(float v)
{
    if (v < 0.5f)
        v *= 0.25f;
    return v >= 0.5f ? 10.0f * (v - 0.375f) : 10.0f * v;
}

void MP_TaskPre1_calcPixelColorIntensity(TaskFuncParams params) { saturationCurveRange(params); }
void MP_TaskPre2_calcPixelColorIntensity(TaskFuncParams params) { weightCurveRange(params); }
void MP_TaskPre1_calcPixelColorVibrance(TaskFuncParams params) { saturationCurveRange(params); }
void MP_TaskPre2_calcPixelColorVibrance(TaskFuncParams params) { weightCurveRange(params); }

MP_HOT_TASK void MP_Task_calcPixelColorIntensityReduced(TaskFuncParams params)
{
    reducedRows<IntensityColour, IntensityLanes, false>(params);
}
MP_HOT_TASK void MP_Task_calcPixelColorIntensity(TaskFuncParams params)
{
    fullRows<IntensityColour, IntensityLanes, false>(params);
}
MP_HOT_TASK void MP_Task_calcPixelColorVibranceReduced(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    if (block->vibrance_slider < 0.5f)
        reducedRows<VibranceColour, VibranceLanes, false>(params);
    else
        reducedRows<VibranceColour, VibranceLanes, true>(params);
}
MP_HOT_TASK void MP_Task_calcPixelColorVibrance(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    if (block->vibrance_slider < 0.5f)
        fullRows<VibranceColour, VibranceLanes, false>(params);
    else
        fullRows<VibranceColour, VibranceLanes, true>(params);
}

int MP_calcPixelColorIntensity(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                               unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    return runSaturationCurve("MP_calcPixelColorIntensity", MP_TaskPre1_calcPixelColorIntensity,
                              MP_TaskPre2_calcPixelColorIntensity, MP_Task_calcPixelColorIntensityReduced,
                              MP_Task_calcPixelColorIntensity, width, height, src, dst, srcItemSize, dstItemSize, p);
}

int MP_calcPixelColorVibrance(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    return runSaturationCurve("MP_calcPixelColorVibrance", MP_TaskPre1_calcPixelColorVibrance,
                              MP_TaskPre2_calcPixelColorVibrance, MP_Task_calcPixelColorVibranceReduced,
                              MP_Task_calcPixelColorVibrance, width, height, src, dst, srcItemSize, dstItemSize, p);
}
