/*
 * Two denoisers work on the 3 x 3 neighbourhood of a pixel: one weighs the neighbours by luminance
 * difference through lookup tables, the other mixes the plain mean into the pixel by a given share
 * and strength. Each entry point takes the engine lock, fills the shared task block, runs row
 * tasks that read the source and write a scratch stage, and copies that stage to the destination
 * unless the pass was cancelled. The first must also fill its two global tables before its main
 * pass, because the row tasks only read them.
 */
#include "engine/operators/denoise/MP_calccl_average.h"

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
#include "engine/operators/denoise/MP_calccl_variance.h"

#include <algorithm>
#include <cstring>

namespace {

// Row numbers into the parameters. The two operators keep their geometry in different rows, 3 and
// 2, so these constants are not interchangeable.
constexpr int kAverageCurveRow = 1;
constexpr int kAverageLayerRow = 2;
constexpr int kAverageGeometryRow = 3;
constexpr int kSubGeometryRow = 2;
constexpr float kC = 1.52590219e-05f;
constexpr float kNinth = 0.111111112f;
// Turns a sum of nine 16-bit samples into a 0..1 mean with one product: nine samples of 65535 sum
// to 589815, which gives about 1.
constexpr float kNinthOfLevel = 1.69544694e-06f; // one ninth of 1 / 65535

// Fixed-point luminance weights of the average denoisers: trunc(w x 16383).
struct SLumWeights
{
    // 64 bits because subEffect multiplies the weights by sums of up to nine samples: 16383 x
    // 589815 is about 9.7e9, beyond a 32-bit integer.
    int64_t r;
    int64_t g;
    int64_t b;
};

SLumWeights lumWeights(const MP_Params *p)
{
    // Truncation can only lower positive weights. For 0.3, 0.59 and 0.11 they become 4914, 9665
    // and 1802, together 16381, so white at 65535 comes out of fixedLum as 65523.
    return SLumWeights{MP_TruncToInt(p->lumr * 16383.0f), MP_TruncToInt(p->lumg * 16383.0f),
                       MP_TruncToInt(p->lumb * 16383.0f)};
}

inline int64_t fixedLum(const SLumWeights &w, const uint16_t *s)
{
    return (w.r * s[0] + w.g * s[1] + w.b * s[2]) >> 14;
}

// The neighbour columns of x: clamped to the picture, or wrapped around in
// panorama mode.
struct SColumns
{
    int left;
    int right;
};

inline SColumns neighbourColumns(int x, int width, bool panorama)
{
    // In a picture 100 wide, x = 0 gets column 99 on its left here and column 0 in the clamped
    // case below. At width 1 both neighbours are column 0 in either mode.
    if (panorama)
        return SColumns{x > 0 ? x - 1 : width - 1, x + 1 < width ? x + 1 : 0};
    return SColumns{x > 0 ? x - 1 : 0, x + 1 < width ? x + 1 : width - 1};
}

// The effect colour of the average denoise at (x, y), from the nine samples
// of its clamped (or wrapped) 3 x 3 neighbourhood.
inline MP_RGBf averageEffect(const STaskParamsV *block, const MP_Params *p, const SLumWeights &lw, bool panorama,
                             int x, int y)
{
    const size_t step = block->SourceStep();
    // Rows are clamped in panorama mode too, since only columns wrap. At y = 0 the top row
    // therefore enters the sums twice.
    const uint16_t *rows[3] = {block->SourceRow(y > 0 ? y - 1 : 0), block->SourceRow(y),
                               block->SourceRow(y + 1 < block->height ? y + 1 : block->height - 1)};
    const SColumns c = neighbourColumns(x, block->width, panorama);
    const size_t cols[3] = {static_cast<size_t>(c.left) * step, static_cast<size_t>(x) * step,
                            static_cast<size_t>(c.right) * step};
    const uint16_t *own = rows[1] + cols[1];
    const MP_RGBf v = MP_LoadPixel(own);
    // A luminance index beyond the tables (weights summing above 1) is held
    // to the last entry.
    const int l0 =
        MP_TruncToIndex((p->lumr * v.r + p->lumg * v.g + p->lumb * v.b) * 65535.0f, MP_TABLE_SIZE);
    float wsum = 0.0f;
    int sr = 0, sg = 0, sb = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const uint16_t *s = rows[i] + cols[j];
            sr += s[0];
            sg += s[1];
            sb += s[2];
            // The pixel itself counts in the colour sums but not in the weight, so eight table
            // values are added although the sum is scaled by a ninth.
            if (i == 1 && j == 1)
                continue;
            int64_t d = l0 - fixedLum(lw, s);
            d = d < 0 ? -d : d;
            // Greater luminance differences read higher table entries, so a pixel that stands out
            // from its surroundings keeps more of its own colour. The mask holds the index within
            // 0..65535.
            wsum += MP_temp_table[d & 0xFFFF];
        }
    // Share of the pixel's own colour; the nine-sample mean gets the rest. With table values up to
    // 1 it reaches at most 8/9, which leaves the mean at least 1/9. Where all differences read 0,
    // the result is the plain mean.
    const float a = wsum * kNinth;
    const float b = (1.0f - a) * kNinthOfLevel;
    // The curve, read at the pixel's own luminance, sets how much of the effect is applied: 0
    // returns the original colour, 1 the full mix.
    const float m = MP_temp2_table[l0];
    const float k = 1.0f - m;
    return MP_RGBf{v.r * k + (v.r * a + static_cast<float>(sr) * b) * m,
                   v.g * k + (v.g * a + static_cast<float>(sg) * b) * m,
                   v.b * k + (v.b * a + static_cast<float>(sb) * b) * m};
}

// The subtle denoise of (x, y) in 16-bit units, before the final truncation.
// Outside panorama mode the rows are clamped (the edge row counts twice)
// and columns beyond the picture are left out; in panorama mode the columns
// wrap and rows beyond the picture are left out.
inline void subEffect(const STaskParamsV *block, const SLumWeights &lw, bool panorama, int x, int y,
                      float (&out)[3])
{
    const int w = block->width;
    const int h = block->height;
    const size_t step = block->SourceStep();
    const uint16_t *rows[3];
    size_t cols[3];
    int nr = 0, nc = 0;
    if (panorama) {
        if (y > 0)
            rows[nr++] = block->SourceRow(y - 1);
        rows[nr++] = block->SourceRow(y);
        if (y + 1 < h)
            rows[nr++] = block->SourceRow(y + 1);
        cols[nc++] = static_cast<size_t>(x > 0 ? x - 1 : w - 1) * step;
        cols[nc++] = static_cast<size_t>(x) * step;
        cols[nc++] = static_cast<size_t>(x + 1 < w ? x + 1 : 0) * step;
    } else {
        rows[nr++] = block->SourceRow(y > 0 ? y - 1 : 0);
        rows[nr++] = block->SourceRow(y);
        rows[nr++] = block->SourceRow(y + 1 < h ? y + 1 : h - 1);
        if (x > 0)
            cols[nc++] = static_cast<size_t>(x - 1) * step;
        cols[nc++] = static_cast<size_t>(x) * step;
        if (x + 1 < w)
            cols[nc++] = static_cast<size_t>(x + 1) * step;
    }
    // Number of samples used, never below 3, so the divisions by it are sound. It is 9 inside the
    // picture, 6 in a corner outside panorama mode (three rows, two columns) and 3 for a one-row
    // panorama.
    const int64_t J = static_cast<int64_t>(nr) * nc;
    int64_t S[3] = {0, 0, 0};
    for (int i = 0; i < nr; ++i)
        for (int j = 0; j < nc; ++j) {
            const uint16_t *s = rows[i] + cols[j];
            S[0] += s[0];
            S[1] += s[1];
            S[2] += s[2];
        }
    const uint16_t *own = block->SourceRow(y) + static_cast<size_t>(x) * step;
    const int64_t Ep = fixedLum(lw, own);
    // Luminance of the mean colour, taken from the channel sums. Dividing before the shift keeps
    // the 14 fraction bits until the last step.
    const int64_t Lm = ((lw.r * S[0] + lw.g * S[1] + lw.b * S[2]) / J) >> 14;
    const float f = block->mean_weight;
    const float g = block->strength;
    // The mean's share in 14-bit fixed point: a share of 1 gives 16384 and makes t equal to Lm, a
    // share of 0 makes it equal to Ep.
    const int64_t F = MP_TruncToInt(f * 16384.0f);
    const int64_t t = (F * Lm + (16384 - F) * Ep) >> 14;
    // The blended luminance is divided by J once more although it is a
    // per-pixel value already: the pipeline's look was tuned on exactly this.
    int64_t d = Ep - t / J;
    d = d < 0 ? -d : d;
    const float invJ = 1.0f / static_cast<float>(J);
    // With luminance weights summing to at most 1 and a mean share in 0..1, d stays within 65535,
    // so this lies between 0 and 1/J.
    const float Lw = static_cast<float>(d) * invJ * kC;
    // M applies to the channel sums and so carries the 1/J; K applies to the pixel. J x M + K is
    // 1, which keeps a flat area at its level. For f = 0.5, g = 1 and Lw = 0.1, the mean gets 0.45
    // and the pixel 0.45 + 0.1 = 0.55. A strength of 0 gives M = 0 and K = 1, the unchanged pixel.
    // A change to one factor needs the matching change in the other.
    const float M = invJ * f * (1.0f - Lw) * g;
    const float K = ((1.0f - f) * (1.0f - Lw) + Lw) * g + (1.0f - g);
    for (int k = 0; k < 3; ++k)
        out[k] = static_cast<float>(S[k]) * M + static_cast<float>(own[k]) * K;
}

// Full adds the shape test and the layer blend to each pixel; the reduced variant stores the
// effect colour directly. The template parameter settles this at compile time, so the pixel loop
// carries no test for it.
template <bool Full>
void averageTask(TaskFuncParams params)
{
    auto *p = static_cast<MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const bool panorama = MP_UI_GetPanoramaMode() != 0;
    const SLumWeights lw = lumWeights(p);
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *src = block->SourceRow(y);
        uint16_t *out = block->DestinationRow(y);
        for (int x = 0; x < block->width; ++x) {
            const uint16_t *s = src + static_cast<size_t>(x) * srcStep;
            uint16_t *o = out + static_cast<size_t>(x) * dstStep;
            if constexpr (Full) {
                float gamma;
                // Nothing more is written for this pixel here, yet the whole stage is later copied
                // to the destination. Its value has to come from the call, which is given both the
                // source and the output pixel.
                if (!MP_Shapes::InsideShapes(p, block, x, y, s, o, gamma))
                    continue;
                MP_FinishPixel(s, averageEffect(block, p, lw, panorama, x, y), block->layer_method,
                               block->opacity, gamma, o);
            } else {
                MP_StorePixel(o, averageEffect(block, p, lw, panorama, x, y));
            }
        }
    }
}

template <bool Full>
void subTask(TaskFuncParams params)
{
    auto *p = static_cast<MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const bool panorama = MP_UI_GetPanoramaMode() != 0;
    const SLumWeights lw = lumWeights(p);
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *src = block->SourceRow(y);
        uint16_t *out = block->DestinationRow(y);
        for (int x = 0; x < block->width; ++x) {
            const uint16_t *s = src + static_cast<size_t>(x) * srcStep;
            uint16_t *o = out + static_cast<size_t>(x) * dstStep;
            // Stays 1 in the reduced variant, which therefore skips the geometry blend below.
            float gamma = 1.0f;
            if constexpr (Full) {
                gamma = MP_calcGeometryMethodOpacity(x, y, block->width, block->height, kSubGeometryRow, p);
                // Written as a negated comparison so that a NaN opacity also counts as outside.
                // The source pixel must still be copied, because the stage replaces the
                // destination as a whole.
                if (!(gamma > 0.0f)) {
                    o[0] = s[0];
                    o[1] = s[1];
                    o[2] = s[2];
                    continue;
                }
            }
            float e[3];
            subEffect(block, lw, panorama, x, y, e);
            if (gamma < 1.0f) {
                // Both colours are in 16-bit units here, as subEffect returns them, so the source
                // is converted to float without scaling.
                const MP_RGBf mixed = MP_calcGeometryMethodBlend(
                    MP_RGBf{static_cast<float>(s[0]), static_cast<float>(s[1]), static_cast<float>(s[2])},
                    MP_RGBf{e[0], e[1], e[2]}, gamma);
                e[0] = mixed.r;
                e[1] = mixed.g;
                e[2] = mixed.b;
            }
            o[0] = MP_StoreLevel(e[0]);
            o[1] = MP_StoreLevel(e[1]);
            o[2] = MP_StoreLevel(e[2]);
        }
    }
}

} // namespace

// Fills the weight table with (i / 65535) raised to the block's exponent, which must be set before
// this stage runs. The range is cut to the table size, so a task range reaching past it writes
// nothing outside. With an exponent of 0.505, entry 16384 is about 0.5.
void MP_TaskPre1_calcPixelDeNoiseAverage(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int first = std::max(params.First(), 0);
    const int end = std::min(params.End(), MP_TABLE_SIZE);
    const float e = block->exponent;
    for (int i = first; i < end; ++i)
        MP_temp_table[i] = MP_pow(static_cast<float>(i) * kC, e);
}

// Fills the table that averageEffect reads as the effect amount per luminance level.
void MP_TaskPre2_calcPixelDeNoiseAverage(TaskFuncParams params)
{
    MP_TaskCurveTable(params, MP_temp2_table, kAverageCurveRow);
}

// Plain functions around the templates, so that an entry point can pick the variant once and hand
// it to MP_RunMainPass.
MP_HOT_TASK void MP_Task_calcPixelDeNoiseAverage(TaskFuncParams params) { averageTask<true>(params); }
MP_HOT_TASK void MP_Task_calcPixelDeNoiseAverageReduced(TaskFuncParams params) { averageTask<false>(params); }
MP_HOT_TASK void MP_Task_calcPixelSubDeNoiseAverage(TaskFuncParams params) { subTask<true>(params); }
MP_HOT_TASK void MP_Task_calcPixelSubDeNoiseAverageReduced(TaskFuncParams params) { subTask<false>(params); }

// Returns -1 if the stage or the geometry cannot be prepared, before the destination is touched.
// An empty picture and a cancelled pass both return 0 and leave the destination as it was.
int MP_calcPixelDeNoiseAverage(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                               unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * dstItemSize;
    // Writing to a stage keeps the neighbours unfiltered while rows are processed, even if source
    // and destination are the same picture.
    auto *staged = static_cast<uint16_t *>(MP_UpdateBuffer(bytes));
    if (!staged)
        return -1;
    if (MP_calcPrepareGeometry(w, h, kAverageGeometryRow, p) != 0)
        return -1;

    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, staged, srcItemSize, dstItemSize);
    // The offset keeps the exponent above 0 when the parameter is 0; with an exponent of 0, equal
    // neighbours would weigh 1 like all others. At 0.005 a difference of one level already weighs
    // about 0.95, so a low parameter smooths little.
    block.exponent = p->p[0][0] + 0.005f;
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunTableStage(MP_TaskPre1_calcPixelDeNoiseAverage, params);
    MP_RunTableStage(MP_TaskPre2_calcPixelDeNoiseAverage, params);

    const bool full = MP_IsFullBlend(p, kAverageLayerRow);
    // The parameters refer to the block by address, so fields set here still reach the tasks. They
    // must be in place before the main pass starts.
    MP_SetLayerFields(block, p, kAverageLayerRow);
    MP_RunMainPass(full ? MP_Task_calcPixelDeNoiseAverage : MP_Task_calcPixelDeNoiseAverageReduced, params, h, 4);
    // Rows of a cancelled pass were never written to the stage.
    if (MP_UI_GetIsCalculatingCancelRequest() == 0)
        std::memcpy(dst, staged, bytes);
    return 0;
}

int MP_calcPixelSubDeNoiseAverage(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                  unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    if (MP_calcPrepareGeometry(w, h, kSubGeometryRow, p) != 0)
        return -1;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * dstItemSize;
    auto *staged = static_cast<uint16_t *>(MP_UpdateBuffer(bytes));
    if (!staged)
        return -1;

    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, staged, srcItemSize, dstItemSize);
    // subEffect takes both values from the block: row 1 is the share of the mean, row 0 the
    // strength of the whole effect.
    block.mean_weight = p->p[1][0];
    block.strength = p->p[0][0];
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    // Only geometry decides the variant, as this operator has no layer blend.
    MP_RunMainPass(p->geometry_needed != 0 ? MP_Task_calcPixelSubDeNoiseAverage
                                           : MP_Task_calcPixelSubDeNoiseAverageReduced,
                   params, h, 8);
    // Rows of a cancelled pass were never written to the stage.
    if (MP_UI_GetIsCalculatingCancelRequest() == 0)
        std::memcpy(dst, staged, bytes);
    return 0;
}

// Also binds the variance and iterative denoisers, whose functions are not defined alongside the
// two above.
void MP_RegisterAverageDenoiseOperators()
{
    MP_RegisterKernel("MP_calcPixelDeNoiseAverage", MP_calcPixelDeNoiseAverage);
    MP_RegisterKernel("MP_calcPixelSubDeNoiseAverage", MP_calcPixelSubDeNoiseAverage);
    MP_RegisterKernel("MP_calcPixelDeNoiseVariance", MP_calcPixelDeNoiseVariance);
    MP_RegisterKernel("MP_calcPixelDeNoiseIterative", MP_calcPixelDeNoiseIterative);
}
