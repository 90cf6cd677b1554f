/*
 * Pulls a pixel towards the mean of its surroundings, where a neighbour counts more the further
 * its luminance is from the pixel's own. Two stages prepare the main pass: one fills a luminance
 * plane, the other a curve table that sets how strongly a pixel of given luminance is changed.
 * Both must be finished before the main pass, which reads source, plane and table together.
 * Results go to a working picture in the destination's layout and are copied over only after a
 * complete pass.
 */
#include "engine/operators/artistic/MP_calccl_artistic.h"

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

namespace {

constexpr int kCurveRow = 2;
constexpr int kLayerRow = 3;
constexpr int kGeometryRow = 4;
// The window's reach; the entry's radius is at most 10.
constexpr int kLargestReach = 20;
constexpr int kWeightSide = 2 * kLargestReach + 1;
// Up to 21 x 21 neighbours a pixel: the main pass runs in blocks of a
// quarter of the usual task height, for finer progress and cancelling.
constexpr int kTaskRows = MP_BLOCK_STAGE_ROWS / 4;

template <bool Full>
void dopplerRows(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int width = block->width;
    const int height = block->height;
    // The clamp keeps the window inside the fixed stack array below, whatever radius the block
    // carries.
    const int reach = std::clamp(block->radius, 0, kLargestReach);
    // Distance weights of this task, on the stack: 41 x 41 floats at most.
    float weights[kWeightSide * kWeightSide];
    const float sigma2 = block->doppler_sigma * block->doppler_sigma;
    const float a = block->doppler_share;
    // A share of 0 gives equal weights, a share of 1 a pure bell curve. With radius 10, softness 1
    // and therefore sigma 10, the corner at (10, 10) weighs exp(-200 / 100), about 0.135. Dividing
    // by 65535 here scales the level differences of the main loop to 0..1 once instead of per
    // neighbour.
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
            weights[(dy + reach) * kWeightSide + dx + reach] =
                (a * MP_exp(-static_cast<float>(dx * dx + dy * dy) / sigma2) + (1.0f - a)) / 65535.0f;
    const bool panorama = MP_UI_GetPanoramaMode() != 0;
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        // Rows are cut at the top and bottom edge in panorama mode too; only columns wrap around.
        const int top = std::max(0, y - reach);
        const int bottom = std::min(height - 1, y + reach);
        for (int x = 0; x < width; ++x, s += srcStep, d += dstStep) {
            float o = 1.0f;
            if (Full && !MP_Shapes::InsideShapes(p, block, x, y, s, d, o))
                continue;
            const MP_RGBf source = MP_LoadPixel(s);
            // This value comes from the float luminance, the plane from 14-bit integer weights, so
            // the two can differ slightly even for one colour.
            const int own = MP_TruncToInt(65535.0f * MP_PixelLuminance(p, source));
            const int left = panorama ? x - reach : std::max(0, x - reach);
            const int right = panorama ? x + reach : std::min(width - 1, x + reach);
            // Sums in double: a window of one colour then averages to exactly
            // that colour, whatever its size, so flat areas stay flat.
            double sum[3] = {0.0, 0.0, 0.0};
            double total = 0.0;
            for (int row = top; row <= bottom; ++row) {
                // The start can be negative when x exceeds the reach; adding the column brings it
                // back into the table. With reach 2, x = y = 5, row 4 and column 6 it is 41 + 2 -
                // 5 = 38, and 38 + 6 = 44 is table row 1, column 3, the offset (1, -1).
                const int weightRow = (row - y + reach) * kWeightSide + reach - x; // + column: offset column - x
                const uint16_t *lum = block->luminance + static_cast<size_t>(row) * static_cast<size_t>(width);
                for (int column = left; column <= right; ++column) {
                    const int c = panorama ? MP_WrapColumn(column, width) : column;
                    const int k = lum[c];
                    // An equal luminance would have weight 0, so skipping it changes nothing but
                    // the work done.
                    if (k == own)
                        continue;
                    // The level difference is the second factor of the weight: own 10000 and
                    // neighbour 30000 give 20000 / 65535, about 0.305, times the distance weight.
                    const double omega =
                        static_cast<double>(static_cast<float>(k > own ? k - own : own - k) * weights[weightRow + column]);
                    const uint16_t *n = block->SourcePixel(c, row);
                    sum[0] += omega * n[0];
                    sum[1] += omega * n[1];
                    sum[2] += omega * n[2];
                    total += omega;
                }
            }
            // If no neighbour differs in luminance the total stays 0; the source then stands in
            // for the mean and avoids a division by zero.
            MP_RGBf mean = source;
            if (total > 0.0)
                mean = MP_RGBf{static_cast<float>(sum[0] / total) * MP_INV65535,
                               static_cast<float>(sum[1] / total) * MP_INV65535,
                               static_cast<float>(sum[2] / total) * MP_INV65535};
            // The pixel's own luminance picks the strength: 0 keeps the source, 1 takes the full
            // mean. The mask holds the index to 0..65535.
            const float m = MP_temp2_table[own & 0xFFFF];
            const MP_RGBf out{source.r * (1.0f - m) + mean.r * m, source.g * (1.0f - m) + mean.g * m,
                              source.b * (1.0f - m) + mean.b * m};
            if (Full)
                MP_FinishPixel(s, out, block->layer_method, block->opacity, o, d);
            else
                MP_StorePixel(d, out);
        }
    }
}

} // namespace

void MP_TaskPre1_calcPixelDoppler(TaskFuncParams params) { MP_TaskCurveTable(params, MP_temp2_table, kCurveRow); }

void MP_TaskPre2_calcPixelDoppler(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    // Weights in 14-bit fixed point, truncated, so weights that add up to 1 cannot exceed 16384
    // together and the result fits 16 bits. For 0.3, 0.59 and 0.11 they are 4915, 9666 and 1802;
    // white then gives 65531.
    const int64_t wr = MP_TruncToInt(p->lumr * 16384.0f);
    const int64_t wg = MP_TruncToInt(p->lumg * 16384.0f);
    const int64_t wb = MP_TruncToInt(p->lumb * 16384.0f);
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *l = block->luminance + static_cast<size_t>(y) * static_cast<size_t>(block->width);
        for (int x = 0; x < block->width; ++x, s += block->SourceStep())
            l[x] = static_cast<uint16_t>((wg * s[1] + wr * s[0] + wb * s[2]) >> 14);
    }
}

MP_HOT_TASK void MP_Task_calcPixelDopplerReduced(TaskFuncParams params) { dopplerRows<false>(params); }
MP_HOT_TASK void MP_Task_calcPixelDoppler(TaskFuncParams params) { dopplerRows<true>(params); }

int MP_calcPixelDoppler(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                        unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    const size_t pixels = static_cast<size_t>(width) * height;
    // The local buffer owns the plane while the block only points to it, so it has to live until
    // the main pass has ended.
    MP_Buffer16 luminance = MP_Malloc16(pixels);
    const size_t bytes = pixels * dstItemSize;
    auto *working = luminance ? static_cast<uint16_t *>(MP_UpdateBuffer(bytes)) : nullptr;
    if (!working || MP_calcPrepareGeometry(w, h, kGeometryRow, p) != 0)
        return -1;

    STaskParamsV &block = TaskParamsV;
    // The block's destination is the working picture, not dst, so neighbours are read unchanged
    // even when src and dst are the same.
    block.SetPictures(width, height, src, working, srcItemSize, dstItemSize);
    block.luminance = luminance.get();
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunRowStage(MP_TaskPre2_calcPixelDoppler, params, h);
    MP_RunTableStage(MP_TaskPre1_calcPixelDoppler, params);
    // Radius 1 to 10 for fractions 0 to 1; the 0.01 guards against truncating just below a whole
    // number. A radius of at least 1 also keeps sigma at 0.5 or more, so the division by its
    // square is defined.
    block.radius = static_cast<int>(9.0f * MP_SliderFraction(p->p[0][0]) + 1.01f);
    const float softness = MP_SliderFraction(p->p[1][0]);
    block.doppler_sigma = static_cast<float>(block.radius) * (0.5f * softness + 0.5f);
    block.doppler_share = MP_pow(softness, 0.75f);
    MP_SetLayerFields(block, p, kLayerRow);
    const bool full = MP_IsFullBlend(p, kLayerRow);
    // The pass reads neighbours of the source, so it writes the working
    // picture; a cancelled pass leaves it incomplete and nothing is copied.
    if (MP_RunColourMainPass(full ? MP_Task_calcPixelDoppler : MP_Task_calcPixelDopplerReduced, params, h,
                             block.radius > 4 ? 4 : 8, kTaskRows))
        MP_RunCopyStage(dst, working, bytes);
    return 0;
}
