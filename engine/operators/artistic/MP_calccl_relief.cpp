/*
 * Shades a picture as if its brightness were the height of a surface lit from one direction, in
 * five variants that differ in luminance, weights, light and colour mixing. Each entry point takes
 * the engine lock, writes a luminance plane into the scratch buffer, fills the weight rows in
 * localexp and, except for the reflector, a power table, then runs a main pass over the rows. That
 * pass turns a pixel's window of luminance differences into a slope, the slope into a shade and
 * the shade into a colour. Tasks read their settings from the shared TaskParamsV block, so each
 * must be set before the stage that reads it.
 */
#include "engine/operators/artistic/MP_calccl_drawing.h"

#include "engine/core/MP_calc_blur.h"
#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_shapewalk.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_colourpass.h"
#include "engine/operators/MP_calccl_stages.h"

#include <algorithm>
#include <cmath>

namespace {

// Chosen at compile time, this selects the shading formula and how the shade meets the pixel.
// LightTuner and WaxPaint take the same path through the main pass; they differ in luminance,
// weights, light and gain, which their entry points set.
enum class EMember
{
    LightTuner,
    WaxPaint,
    Plastics,
    Reflector,
    SoftRelief,
};

// About 1/65535: brings 16-bit levels and table indexes to 0..1.
constexpr float kC = 1.5259022e-05f;
// Up to 101 x 101 samples a pixel: shorter tasks for finer progress and
// cancelling.
constexpr int kTaskRows = MP_BLOCK_STAGE_ROWS / 4;

// The signed weight w(j) and |w(j)| of the relief layout of localexp.
inline const float *signedWeights() { return localexp[0] + MP_RELIEF_REACH; }
// Both pointers stand at offset 0, so they take indexes from -MP_RELIEF_REACH to MP_RELIEF_REACH.
// They hold the weights of the last setReliefWeights call.
inline const float *absoluteWeights() { return localexp[1] + MP_RELIEF_REACH; }

// The first two components of a surface normal whose third is a constant in shadeOf. Differences
// are centre minus neighbour, so with positive weights on the right gx is positive where the
// picture darkens to the right.
struct SSlope
{
    float gx;
    float gy;
};

// The slope of the window around (x, y): rows max(-r, -y) .. min(r, h - 1 -
// y), row dy spanning the columns of its half-width (held to the weight
// rows' reach), clipped or wrapped. Clip is false in the interior band of a
// split task, where no window row leaves the picture; the samples are then
// summed in the same order, so the band gives the clipped values exactly.
template <bool Clip>
inline SSlope reliefSlope(const STaskParamsV *block, const MP_Params *p, int x, int y, float L0, bool panorama)
{
    const int w = block->width;
    const int h = block->height;
    const int r = block->radius;
    const float *weight = signedWeights();
    const float *absolute = absoluteWeights();
    float sumX = 0.0f, normX = 0.0f, sumY = 0.0f, normY = 0.0f;
    const int top = std::max(-r, -y);
    const int bottom = std::min(r, h - 1 - y);
    for (int dy = top; dy <= bottom; ++dy) {
        // The rows' half-widths give the window its shape. Without the cap a wide row would index
        // past the ends of the weight rows.
        const int q = std::min(MP_KernelHalfWidth(p, dy), MP_RELIEF_REACH);
        int first = -q;
        int last = q;
        if (Clip && !panorama) {
            first = std::max(-q, -x);
            last = std::min(q, w - 1 - x);
        }
        const float *row = block->float_luminance + static_cast<size_t>(y + dy) * static_cast<size_t>(w);
        float rowX = 0.0f, rowNorm = 0.0f, rowD = 0.0f;
        for (int dx = first; dx <= last; ++dx) {
            // Panorama joins the left and right edges only; rows above and below the picture are
            // still left out by top and bottom. In the interior band x + dx is already a valid
            // column.
            const int column = Clip && panorama ? MP_WrapColumn(x + dx, w) : x + dx;
            const float d = L0 - row[column];
            rowX += d * weight[dx];
            rowNorm += absolute[dx];
            rowD += d;
        }
        sumX += rowX;
        normX += rowNorm;
        sumY += rowD * weight[dy];
        // All samples of a row share one vertical weight, so the row's difference sum is weighted
        // once and its norm is that weight times the number of samples actually read.
        normY += absolute[dy] * static_cast<float>(last - first + 1);
    }
    // Dividing by the summed absolute weights of the samples used makes this a weighted mean, also
    // in a window cut by an edge, and cancels any constant factor in the weights. With a gain of
    // 10 a mean difference of 0.1 gives slope 1; with 40, 0.025 is enough. A zero norm gives slope
    // 0 instead of a division by zero.
    const float G = block->relief_gain;
    return SSlope{normX > 0.0f ? G * sumX / normX : 0.0f, normY > 0.0f ? G * sumY / normY : 0.0f};
}

// The shade is a power of the absolute cosine between the normal and the light, times 1 + exponent
// / 2. Because of the absolute value, a slope turned away from the light brightens again.
// lightLength must not be 0; the entry points ensure this with a fixed positive light[2].
template <EMember Member>
inline float shadeOf(const STaskParamsV *block, SSlope g, float lightLength)
{
    const float *l = block->light;
    if constexpr (Member == EMember::Reflector) {
        // The normal's third component is 0.125 here (0.015625 is its square), so a given slope
        // tilts the surface as much as one eight times as large does in the other variants.
        const float a = (g.gx * l[0] + g.gy * l[1] + 0.125f * l[2])
            / (std::sqrt(g.gx * g.gx + g.gy * g.gy + 0.015625f) * lightLength);
        // The exponent is constant, so the power is computed directly and this variant needs no
        // table. A cosine of 1 gives 3.0005.
        return MP_pow(std::fabs(a), 4.001f) * (1.0f + 4.001f / 2.0f);
    } else {
        const float a = (g.gx * l[0] + g.gy * l[1] + l[2]) / (std::sqrt(g.gx * g.gx + g.gy * g.gy + 1.0f) * lightLength);
        // Reads the value powerTable stored for this cosine, so the table stage must have finished
        // with the current exponent.
        return MP_temp_table[MP_TruncToIndex(std::fabs(a) * 65535.0f, MP_TABLE_SIZE)];
    }
}

// The soft relief's tint: the shaded colour drawn twice toward the tint
// colour, each step mixed with the shaded colour itself.
inline MP_RGBf tinted(const STaskParamsV *block, const MP_Params *p, MP_RGBf s0)
{
    // At strength 0 both rounds return s0 unchanged. At 1 the result is the tint direction u
    // scaled to roughly the luminance of the previous round.
    const float t = block->tint_strength;
    const float *k = block->tint_colour;
    auto lum = [&](float r, float g, float b) { return p->lumr * r + p->lumg * g + p->lumb * b; };
    MP_RGBf previous = s0;
    for (int m = 0; m < 2; ++m) {
        float u[3] = {k[0] + previous.r, k[1] + previous.g, k[2] + previous.b};
        const float length2 = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
        // The length is 0 when tint and colour are both black, for instance. A grey unit vector
        // (each part about 1/sqrt(3)) then stands in, so that nothing is divided by 0.
        if (length2 > 0.0f) {
            const float length = std::sqrt(length2);
            for (float &v : u)
                v /= length;
        } else {
            u[0] = u[1] = u[2] = 0.57734996f;
        }
        // Scales u to the luminance of the previous round, so the tint changes the hue more than
        // the brightness. The 0.001 keeps the quotient finite when u has no luminance.
        const float f = lum(previous.r, previous.g, previous.b) / (lum(u[0], u[1], u[2]) + 0.001f) * t;
        previous = MP_RGBf{u[0] * f + (1.0f - t) * s0.r, u[1] * f + (1.0f - t) * s0.g, u[2] * f + (1.0f - t) * s0.b};
    }
    return previous;
}

inline MP_RGBf clamped(MP_RGBf c)
{
    return MP_RGBf{std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f)};
}

// Full adds the region shapes and the layer blend; without it the effect colour is stored
// directly. Split lets the interior columns skip clipping and wrapping. Neighbours are read from
// float_luminance, finished before this pass, so writing a pixel does not change what later
// windows read, even when source and destination are the same picture.
template <EMember Member, bool Full, bool Split>
void reliefRows(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const bool panorama = MP_UI_GetPanoramaMode() != 0;
    const int w = block->width;
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    const float *l = block->light;
    const float lightLength = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
    const float *k = block->reflector_colour;
    // Dividing by the strongest channel makes the added light depend on the colour's hue rather
    // than its level: the strongest channel gets about 0.95 * lightLength * L0 * shade. A black
    // colour adds nothing, and the 0.001 avoids dividing by 0.
    const float reflection = 0.95f * lightLength / (std::max({k[0], k[1], k[2]}) + 0.001f);
    // Columns before left and from rightStart on take the clipped path. Without a split both are
    // w, so the first loop below covers the whole row and the other two are empty.
    const MP_SplitSegments bands =
        Split ? MP_calcSplitSegments(p, w, block->radius) : MP_SplitSegments{w, w};

    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *srcRow = block->SourceRow(y);
        uint16_t *dstRow = block->DestinationRow(y);
        const float *Y = block->float_luminance + static_cast<size_t>(y) * static_cast<size_t>(w);
        // The second argument is used for its type alone: std::true_type or std::false_type fixes
        // Clip at compile time, so the interior loop carries no edge tests.
        auto pixel = [&](int x, auto clip) {
            constexpr bool Clip = decltype(clip)::value;
            const uint16_t *s = srcRow + static_cast<size_t>(x) * srcStep;
            uint16_t *d = dstRow + static_cast<size_t>(x) * dstStep;
            float o = 1.0f;
            // When InsideShapes returns false, nothing more is done for the pixel here. Otherwise
            // o goes on to MP_FinishPixel; the reduced tasks never use it.
            if (Full && !MP_Shapes::InsideShapes(p, block, x, y, s, d, o))
                return;
            const MP_RGBf c = MP_LoadPixel(s);
            // The centre is read from the luminance picture, as its neighbours
            // are, in every member and task. A centre computed in floats from
            // the pixel differs from the fixed-point (or smoothed) neighbours
            // by a small constant; in a window cut by an edge the weights no
            // longer cancel it, and a flat picture got a faint frame (and the
            // full task other edges than the reduced one).
            const float L0 = Y[x];
            const float shade = shadeOf<Member>(block, reliefSlope<Clip>(block, p, x, y, L0, panorama), lightLength);
            MP_RGBf e;
            if constexpr (Member == EMember::LightTuner || Member == EMember::WaxPaint) {
                // Without a blend the 16-bit levels are scaled as they are, with no detour through
                // 0..1.
                if constexpr (!Full) {
                    for (int ch = 0; ch < 3; ++ch)
                        d[ch] = MP_StoreLevel(static_cast<float>(s[ch]) * shade);
                    return;
                }
                e = MP_RGBf{c.r * shade, c.g * shade, c.b * shade};
            } else if constexpr (Member == EMember::Plastics) {
                // The shade acts as a grey highlight that can only lighten: a channel already
                // brighter than it keeps its value.
                e = MP_RGBf{std::max(c.r, shade), std::max(c.g, shade), std::max(c.b, shade)};
            } else if constexpr (Member == EMember::Reflector) {
                // The added light grows with the pixel's own luminance, so black stays black. On a
                // flat area with the light centred (length 0.15) and a strongest channel of 1,
                // shade is about 3 and that channel gains about 0.43 * L0.
                const float add = reflection * L0 * shade;
                e = MP_RGBf{c.r + k[0] * add, c.g + k[1] * add, c.b + k[2] * add};
            } else {
                e = tinted(block, p, MP_RGBf{c.r * shade, c.g * shade, c.b * shade});
                // A shade can exceed 1, up to 1 + exponent / 2, so channels may leave the range;
                // the full task blends the limited colour.
                if constexpr (Full)
                    e = clamped(e);
            }
            if constexpr (Full)
                MP_FinishPixel(s, e, block->layer_method, block->opacity, o, d);
            else
                MP_StorePixel(d, e);
        };
        for (int x = 0; x < bands.left; ++x)
            pixel(x, std::true_type{});
        for (int x = bands.left; x < bands.rightStart; ++x)
            pixel(x, std::false_type{});
        for (int x = bands.rightStart; x < w; ++x)
            pixel(x, std::true_type{});
    }
}

// Luminance rows: the weighted channels, or (wax paint) the red weight times
// the channel sum, >> 14, in 64 bits, times 1/65535.
template <bool RedWeightOnly>
void luminanceRows(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    // The weights become 14-bit fixed point, rounded down. With 0.299, 0.587 and 0.114 they are
    // 4898, 9617 and 1867, in sum 16382, so white (65535) comes out as 65527, about 0.9999.
    const int64_t wr = MP_TruncToInt(16384.0f * p->lumr);
    const int64_t wg = MP_TruncToInt(16384.0f * p->lumg);
    const int64_t wb = MP_TruncToInt(16384.0f * p->lumb);
    const size_t step = block->SourceStep();
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        float *out = block->float_luminance + static_cast<size_t>(y) * static_cast<size_t>(block->width);
        for (int x = 0; x < block->width; ++x, s += step) {
            // The red weight times three full channels can reach about 3.2e9, too much for a
            // signed 32-bit value. With a red weight of 0.3 white gives 58979, about 0.9.
            const int64_t v = RedWeightOnly ? ((static_cast<int64_t>(s[0]) + s[1] + s[2]) * wr) >> 14
                                            : (wr * s[0] + wg * s[1] + wb * s[2]) >> 14;
            out[x] = static_cast<float>(v) * kC;
        }
    }
}

// Entry i holds (i / 65535)^e * (1 + e / 2); with e = 1, entry 32768 is about 0.75. Each task
// fills only its own range, held to the table's bounds. block->exponent must be set before the
// stage starts.
void powerTable(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int first = std::max(params.First(), 0);
    const int end = std::min(params.End(), MP_TABLE_SIZE);
    const float e = block->exponent;
    const float gain = e * 0.5f + 1.0f;
    for (int i = first; i < end; ++i)
        MP_temp_table[i] = MP_pow(static_cast<float>(i) * kC, e) * gain;
}

// Writes the relief weight rows for j = -r..r and 0 for the other offsets
// up to the reach, so that a window row wider than r adds nothing.
template <typename Weight>
void setReliefWeights(int r, Weight &&weight)
{
    // The whole reach is written, not just -r..r, so that no weights of an earlier run with a
    // larger radius remain.
    for (int j = -MP_RELIEF_REACH; j <= MP_RELIEF_REACH; ++j) {
        const float v = std::abs(j) <= r ? weight(j) : 0.0f;
        localexp[0][MP_RELIEF_REACH + j] = v;
        localexp[1][MP_RELIEF_REACH + j] = std::fabs(v);
    }
}

// Weights sign(j) * exp(-j^2 / r^2) / (pi * r^2): for r = 2 about 0.062 at j = 1 and 0.029 at j =
// 2. The divisor cancels in reliefSlope. r must be at least 1, which MP_ReliefRadius ensures.
void gaussWeights(int r)
{
    const float r2 = static_cast<float>(r) * static_cast<float>(r);
    setReliefWeights(r, [&](int j) {
        return static_cast<float>(MP_sign(static_cast<float>(j))) * std::exp(-static_cast<float>(j * j) / r2)
            / (r2 * 3.1415927f);
    });
}

// Weights sign(j) * r / (|j| + 1): for r = 4 they are 2 at j = 1 and 1 at j = 3, with the sign
// turned on the other side. Only their proportions matter, as reliefSlope divides by their
// absolute sum.
void reciprocalWeights(int r)
{
    const float rf = static_cast<float>(r);
    setReliefWeights(r, [&](int j) {
        return static_cast<float>(MP_sign(static_cast<float>(j))) * rf / static_cast<float>(std::abs(j) + 1);
    });
}

// What sets one variant apart for reliefEntry. layerRow and geometryRow are parameter rows, handed
// to the layer and the geometry calls; full or reduced is chosen by MP_IsFullBlend on the layer
// row.
struct SReliefRun
{
    int radius;
    int layerRow;
    int geometryRow;
    MP_TaskFunction luminance;
    MP_TaskFunction table; // null: no power table
    MP_TaskFunction full;
    MP_TaskFunction reduced;
};

// The common entry of the relief members: buffers, region shapes, luminance,
// weights (set by `weights` on the block), table and main pass.
template <typename Setup>
int reliefEntry(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                unsigned dstItemSize, MP_Params *p, const SReliefRun &run, Setup &&setup)
{
    // Held for the whole run, because the scratch buffer, TaskParamsV, localexp and MP_temp_table
    // are shared by the operators.
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    // An empty picture is a success with nothing to do; the failures below return -1 before any
    // picture stage has started.
    if (w <= 0 || h <= 0)
        return 0;
    auto *Y = static_cast<float *>(MP_UpdateBuffer(static_cast<size_t>(width) * height * sizeof(float)));
    if (!Y || MP_calcPrepareGeometry(w, h, run.geometryRow, p) != 0)
        return -1;
    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    block.float_luminance = Y;
    block.radius = run.radius;
    // params points at block, so fields written later by setup and MP_SetLayerFields still reach
    // the tasks.
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunRowStage(run.luminance, params, h);
    // Must come before the table stage, which reads the exponent, and before the main pass, which
    // reads weights, light and gain.
    setup(block);
    if (run.table)
        MP_RunTableStage(run.table, params);
    MP_SetLayerFields(block, p, run.layerRow);
    MP_RunColourMainPass(MP_IsFullBlend(p, run.layerRow) ? run.full : run.reduced, params, h, 1, kTaskRows);
    return 0;
}

// Wax paint, plastic look and light tuner share rows 0 to 4.
void setShadeRows(STaskParamsV &block, const MP_Params *p, float lightScale, float gain)
{
    // The added 0.001 keeps the exponent above 0 at the slider's low end; a fraction of 0.5 gives
    // 1.001.
    block.exponent = 2.0f * MP_SliderFraction(p->p[1][0]) + 0.001f;
    // A fraction of 0.5 in both directions gives a light straight from the front; a fraction of 1
    // with lightScale 1 gives 0.5 sideways against the fixed 0.1 of light[2], a grazing light.
    block.light[0] = (MP_SliderFraction(p->p[2][0]) - 0.5f) * lightScale;
    block.light[1] = (MP_SliderFraction(p->p[2][1]) - 0.5f) * lightScale;
    block.light[2] = 0.1f;
    block.relief_gain = gain;
}

} // namespace

// The radius scales with the preview, so a reduced picture shows a similar relief: base 50 at
// fraction 0.5 with a unit multiplier of 1 gives 25 at full scale and 6 at a preview factor of
// 0.25. The lower limit of 1 keeps gaussWeights from dividing by 0, the upper one keeps the window
// within the weight rows.
int MP_ReliefRadius(const MP_Params *p, float base, float slider)
{
    const int r = MP_TruncToInt(base * MP_SliderFraction(slider) * p->previewscalingfactor * p->unit_kernel_multiplier);
    return std::clamp(r, 1, MP_RELIEF_REACH);
}

void MP_TaskPre2_calcPixelLightTuner(TaskFuncParams params) { luminanceRows<false>(params); }
void MP_TaskPre2_calcPixelWaxPaint(TaskFuncParams params) { luminanceRows<true>(params); }
void MP_TaskPre2_calcPixelPlastics(TaskFuncParams params) { luminanceRows<false>(params); }
void MP_TaskPre2_calcPixelAddReflector(TaskFuncParams params) { luminanceRows<false>(params); }

// First of the soft relief's two luminance stages: 14-bit weights and a shift by 15 give levels
// 0..32767, which fit the signed 16-bit plane that the blur works on.
void MP_TaskPre3_calcPixelSoftRelief(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int64_t wr = MP_TruncToInt(16384.0f * p->lumr);
    const int64_t wg = MP_TruncToInt(16384.0f * p->lumg);
    const int64_t wb = MP_TruncToInt(16384.0f * p->lumb);
    const size_t step = block->SourceStep();
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        int16_t *out = block->guide_plane + static_cast<size_t>(y) * static_cast<size_t>(block->width);
        // Weights summing above 1 give white the largest value, not a wrapped one.
        for (int x = 0; x < block->width; ++x, s += step)
            out[x] = static_cast<int16_t>(std::clamp<int64_t>((wr * s[0] + wg * s[1] + wb * s[2]) >> 15, 0, 32767));
    }
}

// Runs after MP_TaskPre3_calcPixelSoftRelief and the blur, despite the numbering. The factor is
// 1/32768, so the largest level becomes just under 1.
void MP_TaskPre2_calcPixelSoftRelief(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    for (int y = params.First(); y < params.End(); ++y) {
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(block->width);
        for (int x = 0; x < block->width; ++x)
            block->float_luminance[at + x] = static_cast<float>(block->guide_plane[at + x]) * 3.0517578e-05f;
    }
}

void MP_TaskPre1_calcPixelLightTuner(TaskFuncParams params) { powerTable(params); }
void MP_TaskPre1_calcPixelWaxPaint(TaskFuncParams params) { powerTable(params); }
void MP_TaskPre1_calcPixelPlastics(TaskFuncParams params) { powerTable(params); }
void MP_TaskPre1_calcPixelSoftRelief(TaskFuncParams params) { powerTable(params); }

MP_HOT_TASK void MP_Task_calcPixelLightTuner(TaskFuncParams params)
{
    reliefRows<EMember::LightTuner, true, false>(params);
}
// Skips edge handling in the interior columns; the results equal those of the clipped path.
MP_HOT_TASK void MP_Task_calcPixelLightTunerReduced_split(TaskFuncParams params)
{
    reliefRows<EMember::LightTuner, false, true>(params);
}
MP_HOT_TASK void MP_Task_calcPixelWaxPaint(TaskFuncParams params) { reliefRows<EMember::WaxPaint, true, false>(params); }
MP_HOT_TASK void MP_Task_calcPixelWaxPaintReduced_split(TaskFuncParams params)
{
    reliefRows<EMember::WaxPaint, false, true>(params);
}
MP_HOT_TASK void MP_Task_calcPixelPlastics(TaskFuncParams params) { reliefRows<EMember::Plastics, true, false>(params); }
// Not split: every column takes the clipped path.
MP_HOT_TASK void MP_Task_calcPixelPlasticsReduced(TaskFuncParams params)
{
    reliefRows<EMember::Plastics, false, false>(params);
}
MP_HOT_TASK void MP_Task_calcPixelAddReflector(TaskFuncParams params)
{
    reliefRows<EMember::Reflector, true, false>(params);
}
MP_HOT_TASK void MP_Task_calcPixelAddReflectorReduced_split(TaskFuncParams params)
{
    reliefRows<EMember::Reflector, false, true>(params);
}
MP_HOT_TASK void MP_Task_calcPixelSoftRelief(TaskFuncParams params)
{
    reliefRows<EMember::SoftRelief, true, false>(params);
}
MP_HOT_TASK void MP_Task_calcPixelSoftReliefReduced(TaskFuncParams params)
{
    reliefRows<EMember::SoftRelief, false, false>(params);
}

int MP_calcPixelLightTuner(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    const int r = MP_ReliefRadius(p, 50.0f, p->p[0][0]);
    return reliefEntry(width, height, src, dst, srcItemSize, dstItemSize, p,
                       {r, 3, 4, MP_TaskPre2_calcPixelLightTuner, MP_TaskPre1_calcPixelLightTuner,
                        MP_Task_calcPixelLightTuner, MP_Task_calcPixelLightTunerReduced_split},
                       [&](STaskParamsV &block) {
                           // The weights are set in this callback rather than before reliefEntry,
                           // because it runs under the engine lock that guards localexp.
                           gaussWeights(r);
                           setShadeRows(block, p, 0.5f, 1.0f);
                       });
}

int MP_calcPixelWaxPaint(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                         unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    const int r = MP_ReliefRadius(p, 50.0f, p->p[0][0]);
    return reliefEntry(width, height, src, dst, srcItemSize, dstItemSize, p,
                       {r, 3, 4, MP_TaskPre2_calcPixelWaxPaint, MP_TaskPre1_calcPixelWaxPaint,
                        MP_Task_calcPixelWaxPaint, MP_Task_calcPixelWaxPaintReduced_split},
                       [&](STaskParamsV &block) {
                           // Against the light tuner, the slower falling weights, the tenfold gain
                           // and the doubled sideways light make a much stronger relief.
                           reciprocalWeights(r);
                           setShadeRows(block, p, 1.0f, 10.0f);
                       });
}

int MP_calcPixelPlastics(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                         unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    const int r = MP_ReliefRadius(p, 50.0f, p->p[0][0]);
    return reliefEntry(width, height, src, dst, srcItemSize, dstItemSize, p,
                       {r, 3, 4, MP_TaskPre2_calcPixelPlastics, MP_TaskPre1_calcPixelPlastics,
                        MP_Task_calcPixelPlastics, MP_Task_calcPixelPlasticsReduced},
                       [&](STaskParamsV &block) {
                           reciprocalWeights(r);
                           setShadeRows(block, p, 1.0f, 10.0f);
                       });
}

int MP_calcPixelAddReflector(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    // No radius slider here: the fixed argument leaves the radius to the preview factor and the
    // unit multiplier.
    const int r = MP_ReliefRadius(p, 25.0f, 1.0f);
    return reliefEntry(width, height, src, dst, srcItemSize, dstItemSize, p,
                       {r, 2, 3, MP_TaskPre2_calcPixelAddReflector, nullptr, MP_Task_calcPixelAddReflector,
                        MP_Task_calcPixelAddReflectorReduced_split},
                       [&](STaskParamsV &block) {
                           gaussWeights(r);
                           block.light[0] = (MP_SliderFraction(p->p[0][0]) - 0.5f) * 0.5f;
                           block.light[1] = (MP_SliderFraction(p->p[0][1]) - 0.5f) * 0.5f;
                           block.light[2] = 0.15f;
                           block.relief_gain = 1.0f;
                           block.exponent = 4.001f;
                           for (int k = 0; k < 3; ++k)
                               block.reflector_colour[k] = MP_SliderFraction(p->p[1][2 + k]);
                       });
}

// Runs its own sequence instead of reliefEntry, since it needs a second plane and a blur between
// two luminance stages: integer luminance, blur, float luminance, weights, table, main pass.
int MP_calcPixelSoftRelief(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    const size_t pixels = static_cast<size_t>(width) * height;
    auto *Y = static_cast<float *>(MP_UpdateBuffer(pixels * sizeof(float)));
    // The plane is allocated only if the scratch buffer was had, so one test covers both. It is
    // released on return; the main pass reads float_luminance instead.
    auto plane = Y ? MP_MallocArray<int16_t>(pixels) : nullptr;
    if (!plane || MP_calcPrepareGeometry(w, h, 7, p) != 0)
        return -1;
    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    block.float_luminance = Y;
    block.guide_plane = plane.get();
    const int r = MP_ReliefRadius(p, 50.0f, p->p[0][0]);
    block.radius = r;
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunRowStage(MP_TaskPre3_calcPixelSoftRelief, params, h);
    // The blur grows with the longer side: 4000 pixels at fraction 0.5 give 4000 * 0.026 * 0.5 =
    // 52. A side of 1000 at fraction 0 gives 0.5, cut to 0, and the blur is skipped.
    const int b = MP_TruncToInt(std::max(static_cast<float>(w), static_cast<float>(h))
                                * (0.001f + 0.05f * MP_SliderFraction(p->p[2][0])) * 0.5f);
    if (b > 0) {
        // A copy, so that the blur's settings do not overwrite the caller's parameters, which are
        // still read below.
        MP_Params blur = *p;
        blur.p[0][0] = 2.0f * static_cast<float>(b);
        blur.p[1][0] = 2.0f;
        // When the blur cannot run the relief reads the plain luminance.
        MP_BlurSignedShortBufferNoClip(w, h, plane.get(), plane.get(), 2, 2, &blur);
    }
    MP_RunRowStage(MP_TaskPre2_calcPixelSoftRelief, params, h);
    reciprocalWeights(r);
    block.exponent = 0.001f + 1.5f * MP_SliderFraction(p->p[1][0]);
    MP_RunTableStage(MP_TaskPre1_calcPixelSoftRelief, params);
    block.light[0] = (MP_SliderFraction(p->p[4][0]) - 0.5f) * 0.95f;
    block.light[1] = 0.95f * (MP_SliderFraction(p->p[4][1]) - 0.5f);
    block.light[2] = 0.1f;
    block.relief_gain = 40.0f;
    block.tint_strength = MP_SliderFraction(p->p[3][0]);
    for (int k = 0; k < 3; ++k)
        block.tint_colour[k] = MP_SliderFraction(p->p[5][2 + k]);
    MP_SetLayerFields(block, p, 6);
    MP_RunColourMainPass(MP_IsFullBlend(p, 6) ? MP_Task_calcPixelSoftRelief : MP_Task_calcPixelSoftReliefReduced,
                         params, h, 1, kTaskRows);
    return 0;
}
