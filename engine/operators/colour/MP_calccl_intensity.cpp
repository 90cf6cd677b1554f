#include "engine/operators/colour/MP_calccl_colour.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calccl_curves.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_stages.h"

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
inline float vibranceWeight(MP_RGBf x, float slider)
{
    const float m = MP_max(MP_max(x.r, x.g), x.b);
    float d = m - MP_min(MP_min(x.r, x.g), x.b);
    if (!(d > 0.0f))
        d = 0.001f;
    const float q = d / m;
    if (slider < 0.5f)
        return 1.0f - (0.6f * q * q + 0.4f * slider);
    float h;
    if (x.r == m)
        h = (x.g - x.b) / d;
    else if (x.g == m)
        h = (x.b - x.r) / d + 2.0f;
    else
        h = (x.r - x.g) / d + 4.0f;
    float hue = 60.0f * h;
    if (hue < 0.0f)
        hue += 360.0f;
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

// The reduced task (Full false) stores the result directly; the store also
// turns a NaN from a damaged record into 0 instead of an undefined
// conversion. The full task blends over the source pixel: a pixel outside
// every region keeps its source, and opacity 0 gives the source back.
template <typename Colour, bool Full>
void mainRows(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    const Colour colour;
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        for (int x = 0; x < block->width; ++x, s += srcStep, d += dstStep) {
            if constexpr (!Full) {
                MP_StorePixel(d, colour(workingColour(s), p, block));
            } else {
                float w = 1.0f;
                if (p->geometry_needed != 0) {
                    w = MP_calcGeometryMethodOpacity(x, y, block->width, block->height, kGeometryRow, p);
                    if (!(w > 0.0f)) {
                        MP_FinishPixel(s, MP_RGBf{}, block->layer_method, block->opacity, w, d);
                        continue;
                    }
                }
                MP_FinishPixel(s, colour(workingColour(s), p, block), block->layer_method, block->opacity, w, d);
            }
        }
    }
}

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
    const float slider = MP_ColourSliderValue(p->p[kSliderRow][0]);
    block.curve_exponent = MP_calcSaturationExponent(slider);
    block.curve_norm = 1.0f / MP_pow(MP_log(2.0f), block.curve_exponent);
    block.vibrance_slider = slider;
    MP_SetLayerFields(block, p, kLayerRow);

    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunTableStage(pre1, params);
    MP_RunTableStage(pre2, params);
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

void weightCurveRange(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const float *c = p->p[kWeightCurveRow];
    MP_cubicSplineTable(params.First(), params.End(), MP_temp2_table, c[0], c[2], c[4], c[6], c[8], c[10], c[1],
                        c[3], c[5], c[7], c[9], c[11]);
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
    mainRows<IntensityColour, false>(params);
}
MP_HOT_TASK void MP_Task_calcPixelColorIntensity(TaskFuncParams params) { mainRows<IntensityColour, true>(params); }
MP_HOT_TASK void MP_Task_calcPixelColorVibranceReduced(TaskFuncParams params)
{
    mainRows<VibranceColour, false>(params);
}
MP_HOT_TASK void MP_Task_calcPixelColorVibrance(TaskFuncParams params) { mainRows<VibranceColour, true>(params); }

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
