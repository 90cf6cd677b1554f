/*
 * Composes a star field and mixes it into the picture's sky. The entry function fills a power
 * table, then draws soft discs one after another into a 16-bit map of the picture's size. The row
 * tasks afterwards read map and table together and blend each pixel towards the map by a weight
 * made from its height above a horizon, its colour's nearness to a chosen sky colour, and its
 * darkness. Parameters reach the tasks through the shared task block, so each field must be set
 * before the stage that reads it.
 */
#include "engine/operators/artistic/MP_calccl_artistic.h"

#include "engine/core/MP_calc_math.h"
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
#include <cstring>

namespace {

constexpr int kLayerRow = 5;
constexpr int kGeometryRow = 6;
// Half-size of a star's box beyond which a damaged preview scale (the radius
// is 40 pixels at most for scales up to 1) would only cost time.
constexpr int kLargestStar = 4096;

// Full asks the shapes for an opacity and finishes through the layer method; the reduced form
// stores the mix directly.
template <bool Full>
void starRows(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    const float *u = block->sky_direction;
    const float horizon = static_cast<float>(block->height) * block->horizon;
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        const uint16_t *m = block->effect_picture + static_cast<size_t>(y) * static_cast<size_t>(block->width) * 3;
        uint16_t *d = block->DestinationRow(y);
        const float fy = static_cast<float>(y);
        // Falls linearly from 1 at the top row to 0 at the horizon: with the horizon at row 500,
        // row 250 gets 0.5. A horizon of 0 fails the comparison on every row, so it is never
        // divided by.
        const float fade = horizon > fy ? (horizon - fy) / horizon : 0.0f;
        for (int x = 0; x < block->width; ++x, s += srcStep, m += 3, d += dstStep) {
            float o = 1.0f;
            if (Full && !MP_Shapes::InsideShapes(p, block, x, y, s, d, o))
                continue;
            const MP_RGBf c = MP_LoadPixel(s);
            float k = 0.0f;
            if (fade > 0.0f) {
                // The offset keeps black from having zero length; the sky direction gets the same
                // one in the entry function.
                const float vr = c.r + 0.001f, vg = c.g + 0.001f, vb = c.b + 0.001f;
                const float length = MP_length(vr, vg, vb);
                // One minus roughly the mean channel difference of two unit vectors: equal
                // directions give 1 and table index 65535, pure red against pure green about 0.33.
                const float closeness =
                    1.0f
                    - (MP_fabs(u[0] - vr / length) + MP_fabs(u[1] - vg / length) + MP_fabs(u[2] - vb / length))
                          * 0.33333f;
                const float phi = fade * MP_temp2_table[MP_TruncToInt(65535.0f * closeness) & 0xFFFF];
                const float Y = p->lumr * c.r + p->lumg * c.g + p->lumb * c.b;
                // Bright pixels hide the stars: a luminance of 0.5 leaves three quarters of phi, a
                // luminance of 1 nothing.
                k = (1.0f - Y * Y) * phi;
            }
            const MP_RGBf t = MP_LoadPixel(m);
            const MP_RGBf out{c.r * (1.0f - k) + t.r * k, c.g * (1.0f - k) + t.g * k, c.b * (1.0f - k) + t.b * k};
            if (Full)
                MP_FinishPixel(s, out, block->layer_method, block->opacity, o, d);
            else
                MP_StorePixel(d, out);
        }
    }
}

// One star: a soft disc of radius D at (x0 + fx, y0 + fy) whose channels
// rise to peak x (1 - d / D)^3, each pixel raised to at least that value.
void drawStar(uint16_t *map, int w, int h, int x0, int y0, float fx, float fy, float D, const float peak[3])
{
    // With offsets from 0 to 1, the box -E to E - 1 holds the whole disc: D = 2.5 gives E = 3,
    // offsets -3 to 2.
    const int E = std::min(MP_TruncToInt(D + 1.0f), kLargestStar);
    const float D2 = D * D;
    for (int k = -E; k < E; ++k) {
        const float dy = static_cast<float>(k) + fy;
        uint16_t *row = map + static_cast<size_t>(MP_WrapColumn(y0 + k, h)) * static_cast<size_t>(w) * 3;
        for (int m = -E; m < E; ++m) {
            const float dx = static_cast<float>(m) + fx;
            const float d2 = dx * dx + dy * dy;
            if (!(d2 < D2))
                continue;
            const float a = 1.0f - MP_sqrt(d2) / D;
            const float U = a * a * a;
            // A true modulo: a star larger than the picture wraps as often as it must.
            uint16_t *px = row + static_cast<size_t>(MP_WrapColumn(x0 + m, w)) * 3;
            for (int c = 0; c < 3; ++c) {
                const int v = static_cast<int>(peak[c] * U);
                // Overlapping stars keep the larger value instead of adding up, so the drawing
                // order does not matter and no channel overflows.
                if (v > px[c])
                    px[c] = static_cast<uint16_t>(v);
            }
        }
    }
}

} // namespace

// Entry i holds (i / 65535) to the exponent, so a closeness of 0.9 stays 0.9 at exponent 1 but
// drops to about 0.007 at 47.
void MP_TaskPre1_calcPixelStars(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int first = std::max(params.First(), 0);
    const int end = std::min(params.End(), 65536);
    for (int i = first; i < end; ++i)
        MP_temp2_table[i] = MP_pow(static_cast<float>(i) * 1.5259022e-05f, block->exponent);
}

MP_HOT_TASK void MP_Task_calcPixelStarsReduced(TaskFuncParams params) { starRows<false>(params); }
MP_HOT_TASK void MP_Task_calcPixelStars(TaskFuncParams params) { starRows<true>(params); }

// Returns 0 when done or when the picture is empty, and -1 when the map buffer or the geometry
// preparation fails, before anything is drawn.
int MP_calcPixelStars(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                      unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    const size_t values = static_cast<size_t>(width) * height * 3;
    auto *map = static_cast<uint16_t *>(MP_UpdateBuffer(values * sizeof(uint16_t)));
    if (!map || MP_calcPrepareGeometry(w, h, kGeometryRow, p) != 0)
        return -1;

    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    // Runs from 1 to 47 over the slider; the table stage below reads it.
    block.exponent = 1.0f + 46.0f * MP_SliderFraction(p->p[2][0]);
    TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunTableStage(MP_TaskPre1_calcPixelStars, params);

    // Stars only raise values, so leftovers in the map would show through.
    std::memset(map, 0, values * sizeof(uint16_t));
    // A fixed seed repeats the same sequence of draws on each call, keeping the stars in place
    // between runs.
    MP_UI_SetRandomSeed(0x12345678);
    const float amount = MP_SliderFraction(p->p[0][0]);
    // Quadratic for finer control at the low end: half the slider gives 2500 stars, the full
    // slider 10000.
    const float stars = 10000.0f * amount * amount;
    const float size = MP_SliderFraction(p->p[1][0]) * p->previewscalingfactor;
    for (int j = 0; static_cast<float>(j) < stars; ++j) {
        const int u = MP_rand(), v = MP_rand(), fu = MP_rand(), fv = MP_rand();
        // It still advances the sequence; dropping it would move every later star.
        MP_rand(); // a draw the stars do not use
        const int b = MP_rand(), c = MP_rand();
        // The added 0.001 keeps the radius above zero, since drawStar divides by it.
        const float D = static_cast<float>(b & 0x3FFF) * (1.0f / 16384.0f) * size * 40.0f + 0.001f;
        // Bluish stars below F = 1, reddish ones above.
        float F = static_cast<float>(c & 0x3FFF) / 16383.0f * 2.0f;
        const bool reddish = !(F < 1.0f);
        if (reddish)
            F = 2.0f - F;
        // F mixes the tint towards white, and doubling before the cap saturates early: a bluish
        // star at F = 0 peaks at about 26214, 39321 and 65535, and from F = 0.375 all three
        // channels are full.
        const float base[3] = {reddish ? 0.5f : 0.2f, 0.3f, reddish ? 0.2f : 0.5f};
        float peak[3];
        for (int k = 0; k < 3; ++k)
            peak[k] = std::min((base[k] * (1.0f - F) + F) * 131070.0f, 65535.0f);
        // The largest draw gives x0 = w, one past the last column, which the wrap in drawStar
        // brings back to column 0.
        const int x0 = static_cast<int>(static_cast<float>(u & 0x7FFF) / 32767.0f * static_cast<float>(w));
        const int y0 = static_cast<int>(static_cast<float>(v & 0x7FFF) / 32767.0f * static_cast<float>(h));
        drawStar(map, w, h, x0, y0, static_cast<float>(fu & 0x7FFF) / 32767.0f,
                 static_cast<float>(fv & 0x7FFF) / 32767.0f, D, peak);
    }

    block.effect_picture = map;
    block.horizon = MP_SliderFraction(p->p[3][1]);
    for (int k = 0; k < 3; ++k)
        block.sky_direction[k] = MP_SliderFraction(p->p[4][2 + k]) + 0.001f;
    // The closeness in starRows compares unit vectors, so this must follow the three assignments.
    MP_normalize(&block.sky_direction[0], &block.sky_direction[1], &block.sky_direction[2]);
    MP_SetLayerFields(block, p, kLayerRow);
    const bool full = MP_IsFullBlend(p, kLayerRow);
    MP_RunColourMainPass(full ? MP_Task_calcPixelStars : MP_Task_calcPixelStarsReduced, params, h, 8);
    return 0;
}
