/*
 * Smooths noise by multiplying each pixel's colour by a factor that pulls its luminance toward the
 * mean of its 3x3 neighbourhood, the less so the wider the neighbourhood's minimum and maximum lie
 * apart, so edges stay. The entry has a luminance plane and two tables filled first: MP_temp_table
 * for the division by the centre, MP_temp2_table for the curve that sets the effect by luminance.
 * The main tasks then only read these. Neighbours come from the luminance plane alone; the source
 * picture is read just at the pixel being written. One main task handles layer blending and
 * shapes, the reduced one stores the result directly.
 */
#include "engine/operators/sharpen/MP_calccl_sharpen.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_curves.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_stages.h"

#include <algorithm>
#include <cmath>


namespace {

// Row 0 of the record holds the strength; the entry reads it directly.
constexpr int kCurveRow = 1;
constexpr int kLayerRow = 2;
constexpr int kGeometryRow = 3;
// 1 / 65535, which brings a 16-bit luminance spread into 0 to 1.
constexpr float kC = 1.52590219e-05f;

// Derives the shape from t, the prepared strength in the task block, which must not be negative.
// For t = 0.495 the fourth power is 0.060, so the second value is 1 + 0.940 * 10 = 10.4 and the
// third 0.839; for t = 0 they are 11 and 0. A stronger setting thus lowers the second value, and a
// larger spread is needed before a pixel counts as an edge.
MP_MinMaxShape shapeOf(const STaskParamsV *block)
{
    const float t = block->minmax_strength;
    return MP_MinMaxShape{t, 1.0f + (1.0f - t * t * t * t) * 10.0f, std::pow(t, 0.25f)};
}

// Factor U that scales the pixel at (x, y) toward its neighbourhood's mean
// luminance; 1 for a black centre or a flat neighbourhood.
inline float filterFactor(const STaskParamsV *block, const MP_MinMaxShape &shape, bool panorama, int x, int y)
{
    const int w = block->width;
    const uint16_t *lum = block->luminance;
    const int e = lum[static_cast<size_t>(y) * w + x];
    if (e == 0)
        return 1.0f;
    // Clamping repeats the border row, so that there are nine samples at the border too, as the
    // 1/9 in MP_temp_table requires.
    const int rows[3] = {std::max(y - 1, 0), y, std::min(y + 1, block->height - 1)};
    int left, right;
    // In panorama mode the left and right edges are neighbours, so columns wrap round; rows are
    // clamped in both modes.
    if (panorama) {
        left = MP_WrapColumn(x - 1, w);
        right = MP_WrapColumn(x + 1, w);
    } else {
        left = std::max(x - 1, 0);
        right = std::min(x + 1, w - 1);
    }
    const int cols[3] = {left, x, right};
    int mx = 0, mn = 65535, sum = 0;
    for (int row : rows) {
        const uint16_t *line = lum + static_cast<size_t>(row) * w;
        for (int col : cols) {
            const int v = line[col];
            mx = std::max(mx, v);
            mn = std::min(mn, v);
            sum += v;
        }
    }
    if (mx - mn <= 0)
        return 1.0f;
    // r is the edge measure. From 1 on, s is 0 and the factor comes out as exactly the pixel's own
    // weight, about 1, so a strong edge is kept.
    float r = static_cast<float>(mx - mn) * kC * shape.gain;
    float s;
    if (r > 1.0f) {
        r = 1.0f;
        s = 0.0f;
    } else {
        s = 1.0f - r;
    }
    // The sum times the table entry is mean / centre. Example: centre 1000 and eight neighbours of
    // 1100 give 9800 / 9 / 1000 = 1.089; with gain 2 the spread of 100 makes r = 0.003, so the
    // bracket is 1.0886, and a damping of 0.5 halves the change to 1.044.
    return (1.0f - shape.damping) + (static_cast<float>(sum) * MP_temp_table[e] * s + r) * shape.damping;
}

// The same factor for the eight pixels x..x+7 of row y, all with both
// neighbour columns inside the picture (1 <= x, x + 7 <= width - 2): the
// integer extremes and sum are exact, the float steps those of filterFactor.
inline MP_v8f filterFactorLanes(const STaskParamsV *block, const MP_MinMaxShape &shape, int x, int y)
{
    const size_t w = static_cast<size_t>(block->width);
    const uint16_t *lum = block->luminance;
    const uint16_t *rows[3] = {lum + static_cast<size_t>(std::max(y - 1, 0)) * w + x,
                               lum + static_cast<size_t>(y) * w + x,
                               lum + static_cast<size_t>(std::min(y + 1, block->height - 1)) * w + x};
    MP_v8i mx{}, mn = MP_v8i{} + 65535, sum{};
    for (const uint16_t *row : rows)
        for (int dx = -1; dx <= 1; ++dx) {
            const MP_v8i v = MP_LoadU16Lanes(row + dx);
            mx = v > mx ? v : mx;
            mn = v < mn ? v : mn;
            sum += v;
        }
    const MP_v8i e = MP_LoadU16Lanes(rows[1]);
    const MP_v8i spread = mx - mn;
    MP_v8f r = __builtin_convertvector(spread, MP_v8f) * kC * shape.gain;
    const MP_v8f one = MP_Splat<MP_v8f>(1.0f);
    const auto over = r > one;
    const MP_v8f s = over ? MP_v8f{} : one - r;
    r = over ? one : r;
    // A lane with a black centre reads entry 0, about 111, which is finite; the selection at the
    // end discards its result.
    MP_v8f te;
    for (int i = 0; i < MP_V8; ++i)
        te[i] = MP_temp_table[e[i]];
    const MP_v8f u = (1.0f - shape.damping) + ((__builtin_convertvector(sum, MP_v8f) * te) * s + r) * shape.damping;
    // Stands in for the two early returns of filterFactor, since lanes cannot leave one by one.
    const auto keep = (e == 0) | (spread <= 0);
    return keep ? one : u;
}

// Calls pixel(x, u) for every pixel of row y with its factor u, and
// group(x, u) with the factors of eight pixels x..x+7 where both neighbour
// columns of all eight lie inside the picture.
template <typename F, typename G>
inline void forEachFactor(const STaskParamsV *block, const MP_MinMaxShape &shape, bool panorama, int y, F &&pixel,
                          G &&group)
{
    const int w = block->width;
    int x = 0;
    // Column 0 needs a clamped or wrapped left neighbour, so it takes the one-pixel path; the
    // minimum keeps an empty row from calling pixel.
    for (; x < std::min(1, w); ++x)
        pixel(x, filterFactor(block, shape, panorama, x, y));
    // The last lane, x + 7, must stay at or below w - 2 for its right neighbour to exist. With w =
    // 10 one group covers columns 1 to 8 and column 9 is left to the loop below; with w = 9 no
    // group fits.
    for (; x + MP_V8 <= w - 1; x += MP_V8)
        group(x, filterFactorLanes(block, shape, x, y));
    for (; x < w; ++x)
        pixel(x, filterFactor(block, shape, panorama, x, y));
}

// For callers without an eight-pixel path: the factors are still computed in groups, then handed
// out one by one in ascending x.
template <typename F>
inline void forEachFactor(const STaskParamsV *block, const MP_MinMaxShape &shape, bool panorama, int y, F &&pixel)
{
    forEachFactor(block, shape, panorama, y, pixel, [&](int x, MP_v8f u) {
        for (int j = 0; j < MP_V8; ++j)
            pixel(x + j, u[j]);
    });
}

} // namespace

// Gives the shape for a raw strength with the same root and 0.99 scale as the entry; change both
// together. The strength must be 0 or more, as the root of a negative number is not a number; the
// entry clamps its own value first.
MP_MinMaxShape MP_calcMinMaxShape(float strength)
{
    STaskParamsV block;
    block.minmax_strength = std::pow(strength, 0.25f) * 0.99f;
    return shapeOf(&block);
}

void MP_TaskPre1_calcPixelDeNoiseMinMax(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    // The range is held inside the tables, whatever range the stage hands out.
    const int first = std::max(params.First(), 0);
    const int end = std::min(params.End(), MP_TABLE_SIZE);
    for (int i = first; i < end; ++i)
        MP_temp_table[i] = 0.111111f / (static_cast<float>(i) + 0.001f);
    const float *c = p->p[kCurveRow];
    MP_cubicSplineTableFromRow(first, end, MP_temp2_table, c);
}

void MP_TaskPre2_calcPixelDeNoiseMinMax(TaskFuncParams params)
{
    MP_TaskPreLum_calcPixelStages(params);
}

namespace {

// Walks the rows of a main task: pixel(x, y, source, destination,
// luminance, u) for every pixel, with its filter factor u.
template <typename F>
void walkPixels(TaskFuncParams params, F &&pixel)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const MP_MinMaxShape shape = shapeOf(block);
    const bool panorama = MP_UI_GetPanoramaMode() != 0;
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *row = block->SourceRow(y);
        uint16_t *out = block->DestinationRow(y);
        const uint16_t *lum = block->luminance + static_cast<size_t>(y) * block->width;
        forEachFactor(block, shape, panorama, y, [&](int x, float u) {
            pixel(x, y, row + static_cast<size_t>(x) * srcStep, out + static_cast<size_t>(x) * dstStep, lum[x], u);
        });
    }
}

} // namespace

// The path for layer blends and shapes: it computes the effect colour and leaves the mixing with
// the source to MP_FinishPixel, with the shapes' opacity gamma.
MP_HOT_TASK void MP_Task_calcPixelDeNoiseMinMax(TaskFuncParams params)
{
    auto *p = static_cast<MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    walkPixels(params, [&](int x, int y, const uint16_t *s, uint16_t *d, int lum, float u) {
        float gamma = 1.0f;
        if (p->geometry_needed != 0) {
            gamma = MP_calcGeometryMethodOpacity(x, y, block->width, block->height, kGeometryRow, p);
            // Written as a negation so that a gamma that is not a number also counts as outside.
            // The effect colour is not worked out here; black is passed in its place together with
            // that gamma.
            if (!(gamma > 0.0f)) {
                MP_FinishPixel(s, MP_RGBf{}, block->layer_method, block->opacity, gamma, d);
                return;
            }
        }
        const MP_RGBf c = MP_LoadPixel(s);
        // The curve value at the pixel's own luminance mixes source and filtered colour: 0 keeps
        // the source, 1 takes the full factor. One u for all three channels keeps their ratios.
        const float f = MP_temp2_table[lum];
        const float k = 1.0f - f;
        const MP_RGBf t{c.r * k + (c.r * u) * f, c.g * k + (c.g * u) * f, c.b * k + (c.b * u) * f};
        MP_FinishPixel(s, t, block->layer_method, block->opacity, gamma, d);
    });
}

// The path without layer or shapes. It folds curve and factor into one multiplier o per pixel:
// with f = 0.5 and u = 1.2, o is 1.1. Only three samples per destination pixel are written.
MP_HOT_TASK void MP_Task_calcPixelDeNoiseMinMaxReduced(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const MP_MinMaxShape shape = shapeOf(block);
    const bool panorama = MP_UI_GetPanoramaMode() != 0;
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    // Packed three-channel pictures take eight pixels per store.
    const bool packed = srcStep == 3 && dstStep == 3;
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *row = block->SourceRow(y);
        uint16_t *out = block->DestinationRow(y);
        const uint16_t *lum = block->luminance + static_cast<size_t>(y) * block->width;
        auto pixel = [&](int x, float u) {
            const uint16_t *s = row + static_cast<size_t>(x) * srcStep;
            uint16_t *d = out + static_cast<size_t>(x) * dstStep;
            const float f = MP_temp2_table[lum[x]];
            const float o = (1.0f - f) + f * u;
            for (int k = 0; k < 3; ++k) {
                const float v = static_cast<float>(s[k]) * o;
                // The clamp comes before the conversion because a float outside the integer's
                // range has no defined result. The negated test also turns a value that is not a
                // number into 0; fractions are cut off, 1234.9 giving 1234.
                d[k] = !(v > 0.0f) ? 0 : (v > 65535.0f ? 65535 : static_cast<uint16_t>(static_cast<int>(v)));
            }
        };
        auto group = [&](int x, MP_v8f u) {
            // The vector load and store expect three samples per pixel without gaps, so other
            // layouts go pixel by pixel.
            if (!packed) {
                for (int j = 0; j < MP_V8; ++j)
                    pixel(x + j, u[j]);
                return;
            }
            MP_v8f f;
            for (int j = 0; j < MP_V8; ++j)
                f[j] = MP_temp2_table[lum[x + j]];
            const MP_v8f o = (1.0f - f) + f * u;
            MP_v8i r, g, b;
            MP_LoadPackedRGBLanes(row + static_cast<size_t>(x) * 3, r, g, b);
            MP_StorePackedRGBLanes(out + static_cast<size_t>(x) * 3,
                                   MP_StoreLanes<true>(__builtin_convertvector(r, MP_v8f) * o),
                                   MP_StoreLanes<true>(__builtin_convertvector(g, MP_v8f) * o),
                                   MP_StoreLanes<true>(__builtin_convertvector(b, MP_v8f) * o));
        };
        forEachFactor(block, shape, panorama, y, pixel, group);
    }
}

int MP_calcPixelDeNoiseMinMax(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    // Taken before the scratch buffer, the tables and TaskParamsV are touched, because these are
    // shared by the whole engine.
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    // One 16-bit value per pixel; the factors are widened first so that the product is not formed
    // in 32-bit unsigned arithmetic. Failure here or in the shapes returns -1 before any task has
    // run.
    auto *luminance = static_cast<uint16_t *>(
        MP_UpdateBuffer(static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(uint16_t)));
    if (!luminance)
        return -1;
    if (MP_calcPrepareGeometry(w, h, kGeometryRow, p) != 0)
        return -1;
    const bool full = MP_IsFullBlend(p, kLayerRow);

    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    block.luminance = luminance;
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    // Every table entry and row is computed on its own: the stages go out
    // in stripes.
    MP_RunLuminanceStage(params, h);
    // Must be finished before the main pass, which reads both tables at any luminance.
    MP_RunStripedRowStage(MP_TaskPre1_calcPixelDeNoiseMinMax, params, MP_TABLE_SIZE, MP_TABLE_STRIPE_ENTRIES);

    // Negative strengths become 0, since their root would not be a number. A strength of 0.0625
    // gives 0.5 * 0.99 = 0.495. The tasks reach the block through the pointer in params, so fields
    // set here still arrive, provided they are set before the main pass starts.
    block.minmax_strength = std::pow(std::max(p->p[0][0], 0.0f), 0.25f) * 0.99f;
    MP_SetLayerFields(block, p, kLayerRow);
    MP_RunStripedMainPass(full ? MP_Task_calcPixelDeNoiseMinMax : MP_Task_calcPixelDeNoiseMinMaxReduced, params, h,
                          8);
    return 0;
}
