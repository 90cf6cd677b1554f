/*
 * Draws the pencil, colour pencil and comic effects by comparing each pixel's luminance with that
 * of its neighbours in a window: the larger the mean weighted difference, the stronger the line.
 * An entry takes the engine lock, obtains its buffers, fills the shared parameter block and then
 * runs three stages: luminance picture, lookup tables, main pass. The main pass reads what the
 * first two wrote, so it has to come last. The tables are shared between effects and change
 * meaning with them, so each call refills the ones it uses. Main tasks come in a full form with
 * shapes and layer blending, and a reduced form that stores the result directly.
 */
#include "engine/operators/artistic/MP_calccl_drawing.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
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

// Rows of the parameter record. The pencil sliders sit in rows 0 and 1 and are read directly in
// pencilEntry, so the curve, layer and shape rows start at 2.
constexpr int kPencilCurveRow = 2;
constexpr int kPencilLayerRow = 3;
constexpr int kPencilGeometryRow = 4;

// The comic record uses rows 0 to 3 for sliders and row 4 for the line colour, which puts its
// layer and shape rows later than the pencil's.
constexpr int kComicLayerRow = 5;
constexpr int kComicGeometryRow = 6;

// Up to 1,000 or more samples a pixel: shorter tasks for finer progress and
// cancelling.
constexpr int kTaskRows = MP_BLOCK_STAGE_ROWS / 4;

// The sum of the difference weights of one window row: the samples of
// columns column(0) .. column(count - 1), taken with the same steps, in four
// interleaved partial sums combined in a fixed order. Every band of a split
// task calls this with the same samples in the same order, so a band that
// needs no clipping gives the clipped computation's value exactly.
template <typename Column>
inline float rowWeightSum(const float *weight, const uint16_t *lum, int count, Column &&column)
{
    // Float addition depends on its order, so changing the number of partial sums or the way they
    // are combined changes the result in the last bits.
    float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
    int k = 0;
    for (; k + 4 <= count; k += 4) {
        s0 += weight[lum[column(k)]];
        s1 += weight[lum[column(k + 1)]];
        s2 += weight[lum[column(k + 2)]];
        s3 += weight[lum[column(k + 3)]];
    }
    // At most three samples remain, and they go to the partial sums they would have had in a
    // further round: with count = 7, columns 4, 5 and 6 go to s0, s1 and s2.
    if (k < count)
        s0 += weight[lum[column(k)]];
    if (k + 1 < count)
        s1 += weight[lum[column(k + 1)]];
    if (k + 2 < count)
        s2 += weight[lum[column(k + 2)]];
    return (s0 + s1) + (s2 + s3);
}

// Where the samples of a window row of half-width L around column x lie:
// the first offset and the number of samples with the given step. Clip is
// false in the interior band of a split task, where no window row can leave
// the picture.
struct SRowSpan
{
    int first;
    int count;
};

// The side cut moves the start of the sampling grid, not just its length. With x = 3, L = 10,
// width = 100 and step = 2 the offsets run from -3 to 10, giving 13 / 2 + 1 = 7 samples at -3, -1,
// ... 9.
template <bool Clip>
inline SRowSpan rowSpan(int x, int width, int L, int step, bool panorama)
{
    int first = -L;
    int last = L;
    if (Clip && !panorama) {
        if (x + first < 0)
            first = -x;
        last = std::min(L, width - 1 - x);
    }
    // For x inside the picture the cut span still holds offset 0, so the count is 0 only when the
    // half-width L is negative.
    return SRowSpan{first, first > last ? 0 : (last - first) / step + 1};
}

// The mean difference weight around pixel (x, y) and, when sums is given,
// the sums of its samples' source channels: rows step apart from max(-c, -y)
// to min(c, h - 1 - y) (cut in every mode), columns step apart from
// max(-L, -x) (or -L in panorama mode, wrapped by a true modulo).
template <bool Clip>
inline float windowMean(const STaskParamsV *block, const MP_Params *p, int x, int y, int l0, int step,
                        bool panorama, int64_t *sums)
{
    const int w = block->width;
    const int h = block->height;
    const int c = block->radius;
    // Shifts the two-sided table so that it can be indexed by the neighbour's luminance alone. For
    // l0 = 40000 and a neighbour of 41000 the entry read is 65536 - 40000 + 41000 = 66536, that is
    // difference +1000.
    const float *weight = MP_temp_table + (65536 - l0);
    const size_t srcStep = block->SourceStep();
    double total = 0.0;
    int n = 0;
    // Rows are cut before stepping, so near the top the grid starts on picture row 0: y = 2 and c
    // = 5 give dy = -2, 0, 2, 4 with step 2.
    const int top = std::max(-c, -y);
    const int bottom = std::min(c, h - 1 - y);
    for (int dy = top; dy <= bottom; dy += step) {
        const int L = MP_KernelHalfWidth(p, dy);
        const SRowSpan span = rowSpan<Clip>(x, w, L, step, panorama);
        if (span.count == 0)
            continue;
        const uint16_t *lum = block->luminance + static_cast<size_t>(y + dy) * static_cast<size_t>(w);
        const int x0 = x + span.first;
        // The interior band skips the wrap even in panorama mode, because its columns stay inside
        // the picture. Elsewhere column -3 of a 100 pixel wide picture is read as column 97.
        const bool wraps = Clip && panorama;
        auto column = [&](int k) { return wraps ? MP_WrapColumn(x0 + k * step, w) : x0 + k * step; };
        // Each row is summed in float for speed and the rows are added in double, so that a tall
        // window does not lose the small contributions of later rows.
        total += static_cast<double>(rowWeightSum(weight, lum, span.count, column));
        n += span.count;
        // Only the comic pass asks for colour sums; the pencil pass hands in null and reads no
        // neighbour from the source.
        if (sums) {
            const uint16_t *row = block->SourceRow(y + dy);
            int64_t r = 0, g = 0, b = 0;
            for (int k = 0; k < span.count; ++k) {
                const uint16_t *s = row + static_cast<size_t>(column(k)) * srcStep;
                r += s[0];
                g += s[1];
                b += s[2];
            }
            sums[0] += r;
            sums[1] += g;
            sums[2] += b;
        }
    }
    // Rows always hold the pixel's own row, so n >= 1.
    return static_cast<float>(total / static_cast<double>(std::max(n, 1)));
}

// Counts the samples of the same window, for the comic mean colour.
template <bool Clip>
inline int windowCount(const STaskParamsV *block, const MP_Params *p, int x, int y, int step, bool panorama)
{
    int n = 0;
    const int c = block->radius;
    const int top = std::max(-c, -y);
    const int bottom = std::min(c, block->height - 1 - y);
    // These bounds and the step must match windowMean exactly, since the colour sums gathered
    // there are divided by this count.
    for (int dy = top; dy <= bottom; dy += step)
        n += rowSpan<Clip>(x, block->width, MP_KernelHalfWidth(p, dy), step, panorama).count;
    return std::max(n, 1);
}

// Runs pixel(x, y, s, d, o) over the task's rows; the reduced (split) task in
// its three bands, the full task with the region-shape weight first.
template <bool Full, typename Pixel>
inline void drawingRows(const TaskFuncParams &params, const MP_Params *p, const STaskParamsV *block, int geometryRow,
                        Pixel &&pixel)
{
    const int w = block->width;
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    // The bands follow from the window radius, so block->radius must be set before the main pass
    // starts. Only the reduced task uses them.
    const MP_SplitSegments bands = MP_calcSplitSegments(p, w, block->radius);
    (void)geometryRow;
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *srcRow = block->SourceRow(y);
        uint16_t *dstRow = block->DestinationRow(y);
        // The clip argument is an object whose type carries the flag, so the callback is compiled
        // once with and once without the edge tests.
        auto at = [&](int x, auto clip) {
            const uint16_t *s = srcRow + static_cast<size_t>(x) * srcStep;
            uint16_t *d = dstRow + static_cast<size_t>(x) * dstStep;
            // The reduced task keeps the weight at 1 and makes no shape test. In the full task a
            // pixel for which InsideShapes returns false does not reach the callback.
            float o = 1.0f;
            if (Full && !MP_Shapes::InsideShapes(p, block, x, y, s, d, o))
                return;
            pixel(x, y, s, d, o, clip);
        };
        if constexpr (Full) {
            for (int x = 0; x < w; ++x)
                at(x, std::true_type{});
        } else {
            // The three loops meet at bands.left and bands.rightStart, so each row is processed
            // from left to right; only the outer two pay for clipping or wrapping.
            for (int x = 0; x < bands.left; ++x)
                at(x, std::true_type{});
            for (int x = bands.left; x < bands.rightStart; ++x)
                at(x, std::false_type{});
            for (int x = bands.rightStart; x < w; ++x)
                at(x, std::true_type{});
        }
    }
}

// The luminance rows: (int(16384 lumr) R + int(16384 lumg) G + int(16384
// lumb) B) >> 14 in 64 bits, held to 65535, so that weights summing above 1
// make white the brightest luminance instead of wrapping it around.
void drawingLuminance(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    // Truncating the weights can make white slightly darker than 65535. Weights 0.299, 0.587 and
    // 0.114 become 4898, 9617 and 1867, together 16382 instead of 16384, and white gives 65527.
    const int64_t wr = MP_TruncToInt(16384.0f * p->lumr);
    const int64_t wg = MP_TruncToInt(16384.0f * p->lumg);
    const int64_t wb = MP_TruncToInt(16384.0f * p->lumb);
    const size_t srcStep = block->SourceStep();
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *l = block->luminance + static_cast<size_t>(y) * static_cast<size_t>(block->width);
        for (int x = 0; x < block->width; ++x, s += srcStep)
            l[x] = static_cast<uint16_t>(std::clamp<int64_t>((wr * s[0] + wg * s[1] + wb * s[2]) >> 14, 0, 65535));
    }
}

// --- Pencil pair ---------------------------------------------------------------

template <bool Full, bool Colour>
void pencilRows(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const bool panorama = MP_UI_GetPanoramaMode() != 0;
    const int w = block->width;
    drawingRows<Full>(params, p, block, kPencilGeometryRow,
                      [&](int x, int y, const uint16_t *s, uint16_t *d, float o, auto clip) {
        constexpr bool Clip = decltype(clip)::value;
        const int l0 = block->luminance[static_cast<size_t>(y) * static_cast<size_t>(w) + x];
        // Step 1 takes every row and column of the window. The neighbours come from the luminance
        // picture, which is why the pass may write over its own source.
        const float mean = windowMean<Clip>(block, p, x, y, l0, 1, panorama, nullptr);
        // Stretches means from 0.4 to 1 onto 0 to just under 1. A mean of 0.7 gives about 0.5, and
        // a mean of 1 gives 0.999996, which still lands on table index 65534.
        const float a = (mean - 0.4f) * 1.66666f;
        // E is the paper brightness: 1 leaves blank paper, and lower values draw a darker stroke.
        // Means below 0.4 are caught first, since a negative value has no table entry.
        const float E = a < 0.0f ? 1.0f : 1.0f - MP_temp3_table[MP_TruncToIndex(a * 65535.0f, MP_TABLE_SIZE)];
        // The curve, taken at the pixel's own luminance, sets how much of the drawing replaces the
        // source: 0 keeps the source colour, 1 shows the drawing alone.
        const float v = MP_temp2_table[l0];
        if constexpr (Full) {
            const MP_RGBf c0 = MP_LoadPixel(s);
            MP_RGBf res;
            if constexpr (Colour) {
                // In colour pencil a full stroke (E = 0) shows the source colour and blank paper
                // (E = 1) is white, while the plain pencil goes from black to white.
                const float A = 1.0f - E;
                res = MP_RGBf{c0.r * (1.0f - v) + (c0.r * A + E) * v, c0.g * (1.0f - v) + (c0.g * A + E) * v,
                              c0.b * (1.0f - v) + (c0.b * A + E) * v};
            } else {
                res = MP_RGBf{c0.r * (1.0f - v) + E * v, c0.g * (1.0f - v) + E * v, c0.b * (1.0f - v) + E * v};
            }
            MP_FinishPixel(s, res, block->layer_method, block->opacity, o, d);
        } else if constexpr (Colour) {
            const float A = 1.0f - E;
            // The reduced branches do the same mix as the full ones, but scaled to 16-bit levels
            // and without layer method or opacity. Both forms must be changed together.
            const float keep = 65535.0f - 65535.0f * v;
            const float line = 65535.0f * v;
            for (int k = 0; k < 3; ++k) {
                const float c = static_cast<float>(s[k]) * MP_INV65535;
                d[k] = MP_StoreLevel(c * keep + (c * A + E) * line);
            }
        } else {
            const float keep = 1.0f - v;
            const float line = 65535.0f * E * v;
            for (int k = 0; k < 3; ++k)
                d[k] = MP_StoreLevel(static_cast<float>(s[k]) * keep + line);
        }
    });
}

void pencilTables(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    // The stage hands each task a part of the index range. Holding it to the table keeps writes in
    // bounds, and tasks with separate ranges write separate entries.
    const int first = std::max(params.First(), 0);
    const int end = std::min(params.End(), MP_TABLE_SIZE);
    // The exponent lies between 0.101 and 0.261, so small differences already weigh a lot: a
    // difference of 1 percent counts about 0.30 with the slider at 0 and about 0.63 with it at 1.
    // Only the second passes the 0.4 threshold of pencilRows.
    const float e = block->line_exponent + 0.001f;
    const float s = block->stroke_exponent;
    MP_FillTwoSidedTable(MP_temp_table, first, end,
                         [&](int d) { return MP_pow(static_cast<float>(d) * MP_INV65535, e); });
    for (int i = first; i < end; ++i)
        MP_temp3_table[i] = MP_pow(static_cast<float>(i) * MP_INV65535, s);
    MP_TaskCurveTable(params, MP_temp2_table, kPencilCurveRow);
}

// Shared body of the two pencil entries, which differ only in the tasks they pass in. Everything
// that can fail comes before the parameter block is filled, so a return of -1 has started no
// stage.
int pencilEntry(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                unsigned dstItemSize, MP_Params *p, MP_TaskFunction luminanceTask, MP_TaskFunction tableTask,
                MP_TaskFunction fullTask, MP_TaskFunction reducedTask)
{
    // The lock object lives until the return, because the tables, TaskParamsV and the scratch
    // buffer are used by the comic entry as well.
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    // An empty picture counts as success and needs no buffers.
    if (w <= 0 || h <= 0)
        return 0;
    const int radius = MP_PencilRadius(p);
    // One 16-bit luminance per pixel, hence the factor 2 in the byte size. The engine keeps this
    // scratch buffer, so it is not freed here.
    auto *luminance = static_cast<uint16_t *>(MP_UpdateBuffer(static_cast<size_t>(width) * height * 2));
    if (!luminance || MP_calcPrepareGeometry(w, h, kPencilGeometryRow, p) != 0)
        return -1;

    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    block.luminance = luminance;
    block.radius = radius;
    block.line_exponent = 1.0f - (0.16f * MP_SliderFraction(p->p[0][0]) + 0.74f);
    // Runs from 0.9 at slider 0 down to 0.4 at slider 1. As the base lies below 1, a smaller
    // exponent darkens the stroke: a = 0.25 gives E = 0.71 at slider 0 and 0.43 at slider 1.
    block.stroke_exponent = (1.0f - MP_SliderFraction(p->p[1][0])) * 0.5f + 0.4f;
    MP_SetLayerFields(block, p, kPencilLayerRow);
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunRowStage(luminanceTask, params, h);
    MP_RunTableStage(tableTask, params);
    // The pass result is not examined, so the entry returns 0 after a cancelled pass too, with dst
    // possibly drawn only in part.
    MP_RunColourMainPass(MP_IsFullBlend(p, kPencilLayerRow) ? fullTask : reducedTask, params, h, 1, kTaskRows);
    return 0;
}

// --- Comic painting ----------------------------------------------------------------

template <bool Full>
void comicRows(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const bool panorama = MP_UI_GetPanoramaMode() != 0;
    const int w = block->width;
    const float line[3] = {block->line_colour[0], block->line_colour[1], block->line_colour[2]};
    drawingRows<Full>(params, p, block, kComicGeometryRow,
                      [&](int x, int y, const uint16_t *s, uint16_t *d, float o, auto clip) {
        constexpr bool Clip = decltype(clip)::value;
        // Both tasks take the pixel's luminance from the luminance picture:
        // a float luminance in the full task would differ from it by a few
        // levels (the fixed-point weights are truncated), enough to cross a
        // posterise step, and a region shape covering the whole picture
        // would then change it visibly.
        const int l0 = block->luminance[static_cast<size_t>(y) * static_cast<size_t>(w) + x];
        const float lum = static_cast<float>(l0) * MP_INV65535;
        // A window of radius 500 can hold 501 x 501 samples on the step 2 grid, and 251001 x 65535
        // is about 1.6e10, beyond 32 bits.
        int64_t sums[3] = {0, 0, 0};
        // Step 2 visits about a quarter of the window's pixels. windowCount below must be given
        // the same step.
        const float mean = windowMean<Clip>(block, p, x, y, l0, 2, panorama, sums);
        const int n = windowCount<Clip>(block, p, x, y, 2, panorama);
        // Only means above 0.5 draw a line, since S is negative below that.
        const float S = (mean - 0.5f) * 2.0f;
        float a[3];
        for (int k = 0; k < 3; ++k)
            a[k] = static_cast<float>(static_cast<double>(sums[k]) / n / 65535.0);
        const float U = MP_temp4_table[l0];
        // Gives the mean colour the brightness U while keeping its channel ratios: (0.6, 0.3,
        // 0.15) with U = 0.8 becomes (0.8, 0.4, 0.2). Where U or the pixel's luminance is 0, the
        // mean colour is used unscaled.
        if (U > 0.0f && lum > 0.0f) {
            MP_normalize(&a[0], &a[1], &a[2]);
            const float largest = std::max({a[0], a[1], a[2]});
            for (float &v : a)
                v = v / largest * U;
        }
        float V = 0.0f, W = 1.0f;
        // V and W sum to 1 and share the result between line colour and picture. S = 0.0625 has
        // the fourth root 0.5, so W = 0.25 and V = 0.75. At S = 0 this gives W = 1, which joins
        // the no-line case without a jump.
        if (S >= 0.0f) {
            const float root = 1.0f - std::sqrt(std::sqrt(S));
            W = root * root;
            V = 1.0f - W;
        }
        const float ratio = MP_temp5_table[l0];
        float value[3];
        // The posterise ratio multiplies line and picture alike, so the lines darken with the
        // steps too. MP_temp2_table holds the log2 brightening here, not the pencil's curve.
        for (int k = 0; k < 3; ++k)
            value[k] = (V * line[k] + W * MP_temp2_table[MP_TruncToIndex(a[k] * 65535.0f, MP_TABLE_SIZE)]) * ratio;
        if constexpr (Full) {
            MP_FinishPixel(s, MP_RGBf{value[0], value[1], value[2]}, block->layer_method, block->opacity, o, d);
        } else {
            for (int k = 0; k < 3; ++k)
                d[k] = MP_StoreLevel(value[k] * 65535.0f);
        }
    });
}

} // namespace

// ---------------------------------------------------------------------------
// Pencil and colour pencil

int MP_PencilRadius(const MP_Params *p)
{
    // The factors scale the window with the preview. A product of 0.25 gives 6.25, truncated to 6;
    // very small previews are held at 2.
    const int r = MP_TruncToInt(25.0f * p->previewscalingfactor * p->unit_kernel_multiplier);
    return std::clamp(r, 2, MP_KERNEL_REACH);
}

// The pencil and colour pencil variants share their luminance and table code; the separate names
// let each kernel have its own set of tasks.
void MP_TaskPre2_calcPixelPencilPaint(TaskFuncParams params) { drawingLuminance(params); }
void MP_TaskPre2_calcPixelColorPencilPaint(TaskFuncParams params) { drawingLuminance(params); }
void MP_TaskPre1_calcPixelPencilPaint(TaskFuncParams params) { pencilTables(params); }
void MP_TaskPre1_calcPixelColorPencilPaint(TaskFuncParams params) { pencilTables(params); }

// The template flags are Full, then Colour. The reduced tasks pass false for the first.
MP_HOT_TASK void MP_Task_calcPixelPencilPaint(TaskFuncParams params) { pencilRows<true, false>(params); }
MP_HOT_TASK void MP_Task_calcPixelPencilPaintReduced_split(TaskFuncParams params)
{
    pencilRows<false, false>(params);
}
MP_HOT_TASK void MP_Task_calcPixelColorPencilPaint(TaskFuncParams params) { pencilRows<true, true>(params); }
MP_HOT_TASK void MP_Task_calcPixelColorPencilPaintReduced_split(TaskFuncParams params)
{
    pencilRows<false, true>(params);
}

int MP_calcPixelPencilPaint(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                            unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    return pencilEntry(width, height, src, dst, srcItemSize, dstItemSize, p, MP_TaskPre2_calcPixelPencilPaint,
                       MP_TaskPre1_calcPixelPencilPaint, MP_Task_calcPixelPencilPaint,
                       MP_Task_calcPixelPencilPaintReduced_split);
}

int MP_calcPixelColorPencilPaint(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    return pencilEntry(width, height, src, dst, srcItemSize, dstItemSize, p, MP_TaskPre2_calcPixelColorPencilPaint,
                       MP_TaskPre1_calcPixelColorPencilPaint, MP_Task_calcPixelColorPencilPaint,
                       MP_Task_calcPixelColorPencilPaintReduced_split);
}

// ---------------------------------------------------------------------------
// Comic painting

int MP_ComicRadius(const MP_Params *p)
{
    // The slider sets the size directly: at 0.5 with both scale factors 1 the radius is 25, and at
    // slider 0 the lower bound still leaves a radius of 1.
    const int r =
        MP_TruncToInt(50.0f * MP_SliderFraction(p->p[0][0]) * p->previewscalingfactor * p->unit_kernel_multiplier);
    return std::clamp(r, 1, MP_KERNEL_REACH);
}

void MP_TaskPre2_calcPixelComicPaint(TaskFuncParams params) { drawingLuminance(params); }

// Fills four tables from the block's line_exponent, solarise_factor and posterise_step, so these
// must be set before the table stage runs.
void MP_TaskPre1_calcPixelComicPaint(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int first = std::max(params.First(), 0);
    const int end = std::min(params.End(), MP_TABLE_SIZE);
    const float e = block->line_exponent + 0.001f;
    const float k = block->solarise_factor;
    const float q = block->posterise_step;
    constexpr float kInvLn2 = 1.0f / 0.69314718f;
    MP_FillTwoSidedTable(MP_temp_table, first, end,
                         [&](int i) { return MP_pow(static_cast<float>(i) * 1.5259022e-05f, e); });
    for (int i = first; i < end; ++i) {
        const float x = static_cast<float>(i) * 1.5259022e-05f;
        // Dividing by ln 2 turns the natural logarithm into log2, which keeps 0 and 1 in place and
        // lifts the middle: 0.5 becomes about 0.585.
        MP_temp2_table[i] = std::log(1.0f + x) * kInvLn2;
        // Folds the rising brightness back down above 1. With k = 3, x = 0.5 gives 1.5, which
        // folds to 0.5, while x = 1 gives 3, reduced to 1 by the modulo.
        float t = std::fmod(x * k, 2.0f);
        if (t > 1.0f)
            t = 1.0f - (t - 1.0f);
        MP_temp4_table[i] = t;
        // The ratio of the brightness cut down to a step to the true one: q = 0.302 and x = 0.7
        // give 0.604 / 0.7, about 0.86. The floor of 0.001 prevents division by zero and makes the
        // ratio 1 at black.
        MP_temp5_table[i] = std::max(0.001f, x - std::fmod(x, q)) / std::max(0.001f, x);
    }
}

MP_HOT_TASK void MP_Task_calcPixelComicPaint(TaskFuncParams params) { comicRows<true>(params); }
MP_HOT_TASK void MP_Task_calcPixelComicPaintReduced_split(TaskFuncParams params) { comicRows<false>(params); }

int MP_calcPixelComicPaint(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    const int radius = MP_ComicRadius(p);
    const size_t pixels = static_cast<size_t>(width) * height;
    // The luminance needs a buffer of its own here, as the scratch buffer holds the working
    // picture. The block only borrows the pointer, so this object must outlive the stages.
    MP_Buffer16 luminance = MP_Malloc16(pixels);
    const size_t bytes = pixels * dstItemSize;
    auto *working = luminance ? static_cast<uint16_t *>(MP_UpdateBuffer(bytes)) : nullptr;
    if (!working || MP_calcPrepareGeometry(w, h, kComicGeometryRow, p) != 0)
        return -1;

    STaskParamsV &block = TaskParamsV;
    // The working picture takes the place of dst and uses its item size, so the final copy is a
    // plain copy of bytes.
    block.SetPictures(width, height, src, working, srcItemSize, dstItemSize);
    block.luminance = luminance.get();
    block.radius = radius;
    // With the 0.001 added in the table stage the exponent lies between 0.101 and 0.181, so comic
    // lines react to small differences even at slider 0.
    block.line_exponent = 1.0f - (0.08f * MP_SliderFraction(p->p[1][0]) + 0.82f);
    block.solarise_factor = 1.0f + 2.0f * MP_SliderFraction(p->p[2][0]);
    // Runs from 0.302 at slider 0 to 0.005 at slider 1, so a higher slider gives finer steps. The
    // added 0.005 keeps the divisor of fmod above zero.
    block.posterise_step = (0.3f - 0.3f * MP_SliderFraction(p->p[3][0])) * 0.99f + 0.005f;
    for (int k = 0; k < 3; ++k)
        block.line_colour[k] = MP_SliderFraction(p->p[4][2 + k]);
    MP_SetLayerFields(block, p, kComicLayerRow);
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunRowStage(MP_TaskPre2_calcPixelComicPaint, params, h);
    MP_RunTableStage(MP_TaskPre1_calcPixelComicPaint, params);
    // The pass reads the window of the source, so it writes the working
    // picture; a cancelled pass leaves it incomplete and nothing is copied.
    if (MP_RunColourMainPass(MP_IsFullBlend(p, kComicLayerRow) ? MP_Task_calcPixelComicPaint
                                                                : MP_Task_calcPixelComicPaintReduced_split,
                             params, h, 1, kTaskRows))
        MP_RunCopyStage(dst, working, bytes);
    return 0;
}

void MP_RegisterDrawingOperators()
{
    // One call binds the relief and painting kernels along with the drawing ones. The strings are
    // separate from the function names, so a renamed entry needs its string considered as well.
    MP_RegisterKernel("MP_calcPixelPencilPaint", MP_calcPixelPencilPaint);
    MP_RegisterKernel("MP_calcPixelColorPencilPaint", MP_calcPixelColorPencilPaint);
    MP_RegisterKernel("MP_calcPixelComicPaint", MP_calcPixelComicPaint);
    MP_RegisterKernel("MP_calcPixelLightTuner", MP_calcPixelLightTuner);
    MP_RegisterKernel("MP_calcPixelWaxPaint", MP_calcPixelWaxPaint);
    MP_RegisterKernel("MP_calcPixelPlastics", MP_calcPixelPlastics);
    MP_RegisterKernel("MP_calcPixelAddReflector", MP_calcPixelAddReflector);
    MP_RegisterKernel("MP_calcPixelSoftRelief", MP_calcPixelSoftRelief);
    MP_RegisterKernel("MP_calcPixelPainting", MP_calcPixelPainting);
    MP_RegisterKernel("MP_calcPixelOelbild", MP_calcPixelOelbild);
}
