/*
 * Stretches 16-bit pictures between a black and a white level through a lookup table, with levels
 * taken from the parameters or measured from a histogram. The plain stretch fills the table in the
 * scratch buffer and then maps the rows; the automatic operator does the same but can also blend
 * the result as a layer. The weighed operator counts the picture, writes the levels it finds into
 * the parameters and calls the plain stretch, either straight into the destination or into a
 * picture of its own that it then mixes with the source. All of them share one task block, so each
 * run must fill it before starting its stages.
 */
#include "engine/core/MP_calccl_bw.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kHistogramParts = 8; // fixed, so the levels never depend on the thread count
// One bin or table entry for each 16-bit value, so a channel value can index either without a
// range check.
constexpr int kLevels = 65536;

// The weighed operator's histograms and the stretched picture it mixes in.
int64_t *s_histograms = nullptr;
// Tasks receive just the shared block and the parameters, so this pointer and s_histograms reach
// them through file scope. The operator sets each before the stage that reads it and nulls it
// before freeing the memory, all under the engine lock.
const uint16_t *s_stretched = nullptr;

} // namespace

// The plain stretch MP_calcPixelbwpoint is not registered here; the weighed operator calls it
// directly.
void MP_RegisterCoreOperators()
{
    MP_RegisterKernel("MP_calcPixelautomaticbwpoint", MP_calcPixelautomaticbwpoint);
    MP_RegisterKernel("MP_calcPixelWeighedBW", MP_calcPixelWeighedBW);
}

// --- black-and-white point ---------------------------------------------------

uint16_t MP_LevelTableEntry(int i, float lo, float hi)
{
    // With lo 0.25 and hi 0.75, k is 2, so level 0 gives -0.5 and level 65535 gives 1.5. An
    // all-zero picture can measure both levels as 0; the range is then 0 and k falls back to 1,
    // which avoids the division and leaves the levels unstretched.
    const float range = hi - lo;
    const float k = range > 0.0f ? 1.0f / range : 1.0f;
    // Levels that are not numbers (a damaged record) give NaN here; the
    // store writes that as 0 like anything below the black level.
    const float t = (static_cast<float>(i) * (1.0f / 65535.0f) - lo) * k;
    return MP_StoreChannel(t);
}

// First and End count table entries here, not picture rows. Each entry depends on its index and
// the two levels alone, so ranges can be filled in any order.
void MP_TaskPre1_calcPixelbwpoint(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    uint16_t *table = static_cast<STaskParamsV *>(params.block)->level_table;
    for (int i = params.First(); i < params.End(); ++i)
        table[i] = MP_LevelTableEntry(i, p->lummin, p->lummax);
}

// Reads the levels from p->lummin and p->lummax, which the weighed operator sets just before
// calling. That caller already holds a CEngineLocker, so the lock must allow nesting on one
// thread. Returns -1, with the destination unwritten, when there is no memory for the table.
int MP_calcPixelbwpoint(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                        unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    // The scratch buffer owns the table, so it is not freed here. A larger MP_UpdateBuffer request
    // would release it, so none may come before the row stage has finished.
    auto *table = static_cast<uint16_t *>(MP_UpdateBuffer(65536 * sizeof(uint16_t)));
    if (!table)
        return -1;

    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    block.level_table = table;

    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    // The table must be complete before the row stage starts, because the rows read entries from
    // anywhere in it.
    MP_RunTableStage(MP_TaskPre1_calcPixelbwpoint, params);
    // The same rows as the automatic point's at a plain layer without shapes.
    MP_RunRowStage(MP_Task_calcPixelautomaticbwpointReduced, params, static_cast<int>(height));
    return 0;
}

// --- automatic black-and-white point ---------------------------------------

void MP_Task_calcPixelautomaticbwpointReduced(TaskFuncParams params)
{
    const auto &block = *static_cast<const STaskParamsV *>(params.block);
    const uint16_t *table = block.level_table;
    const size_t srcStep = block.SourceStep();
    const size_t dstStep = block.DestinationStep();
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block.SourceRow(y);
        uint16_t *d = block.DestinationRow(y);
        for (int x = 0; x < block.width; ++x, s += srcStep, d += dstStep) {
            // Writes just the first three values of a pixel; a fourth one in a larger item keeps
            // what the destination held.
            d[0] = table[s[0]];
            d[1] = table[s[1]];
            d[2] = table[s[2]];
        }
    }
}

void MP_Task_calcPixelautomaticbwpoint(TaskFuncParams params)
{
    const auto &block = *static_cast<const STaskParamsV *>(params.block);
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const uint16_t *table = block.level_table;
    const bool geometry = p->geometry_needed > 0;
    const size_t srcStep = block.SourceStep();
    const size_t dstStep = block.DestinationStep();
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block.SourceRow(y);
        uint16_t *d = block.DestinationRow(y);
        for (int x = 0; x < block.width; ++x, s += srcStep, d += dstStep) {
            const float w = geometry
                ? MP_calcGeometryMethodOpacity(x, y, block.width, block.height, block.geometry_row, p)
                : 1.0f;
            // The table holds 16-bit results, so they are scaled back to floating point for the
            // blend with the source pixel.
            const MP_RGBf stretched{table[s[0]] * MP_INV65535, table[s[1]] * MP_INV65535, table[s[2]] * MP_INV65535};
            MP_FinishPixel(s, stretched, block.layer_method, block.opacity, w, d);
        }
    }
}

int MP_calcPixelautomaticbwpoint(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    auto *table = static_cast<uint16_t *>(MP_UpdateBuffer(kLevels * sizeof(uint16_t)));
    if (!table)
        return 0;
    if (MP_calcPrepareGeometry(static_cast<int>(width), static_cast<int>(height), 1, p) < 0)
        return -1;

    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    block.level_table = table;
    // Row 0 of the parameters holds the layer settings, with opacity in percent: 50 becomes 0.5.
    // The geometry row is counted from 1, so it is 1 for the same layer.
    block.layer_method = MP_TruncToInt(p->p[0][0]);
    block.opacity = p->p[0][1] * 0.01f;
    block.geometry_row = 1;

    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunTableStage(MP_TaskPre1_calcPixelbwpoint, params);
    // Any layer method above 0, an opacity below 1 or a needed geometry calls for the per-pixel
    // blend; otherwise the table lookup alone gives the result.
    const bool full = block.layer_method > 0 || block.opacity < 1.0f || p->geometry_needed > 0;
    MP_RunRowStage(full ? MP_Task_calcPixelautomaticbwpoint : MP_Task_calcPixelautomaticbwpointReduced, params,
                   static_cast<int>(height));
    return 0;
}

// --- weighed black-and-white -------------------------------------------------

void MP_Taskpre_calcPixelWeighedBW(TaskFuncParams params)
{
    const auto &block = *static_cast<const STaskParamsV *>(params.block);
    // Each part counts into its own 65536 bins, so the tasks need no locking. The memory comes
    // uninitialised from the heap, which is why each part clears its bins first.
    int64_t *histogram = s_histograms + static_cast<size_t>(params.PartIndex()) * kLevels;
    std::fill(histogram, histogram + kLevels, 0);
    const size_t srcStep = block.SourceStep();
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block.SourceRow(y);
        for (int x = 0; x < block.width; ++x, s += srcStep) {
            ++histogram[s[0]];
            ++histogram[s[1]];
            ++histogram[s[2]];
        }
    }
}

void MP_Task_calcPixelWeighedBW(TaskFuncParams params)
{
    const auto &block = *static_cast<const STaskParamsV *>(params.block);
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const bool geometry = p->geometry_needed > 0;
    const size_t srcStep = block.SourceStep();
    const size_t dstStep = block.DestinationStep();
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block.SourceRow(y);
        uint16_t *d = block.DestinationRow(y);
        // The stretched picture has the destination's item size and layout, so the row's offset
        // within the destination is also its offset in the stretched picture.
        const uint16_t *stretched = s_stretched + (d - block.destination);
        for (int x = 0; x < block.width; ++x, s += srcStep, d += dstStep, stretched += dstStep) {
            const float w = geometry
                ? MP_calcGeometryMethodOpacity(x, y, block.width, block.height, block.geometry_row, p)
                : 1.0f;
            MP_FinishPixel(s, MP_LoadPixel(stretched), block.layer_method, block.opacity, w, d);
        }
    }
}

void MP_TaskOpacity_calcPixelWeighedBW(TaskFuncParams params)
{
    const auto &block = *static_cast<const STaskParamsV *>(params.block);
    // An opacity outside 0..1 (a damaged preset) would push the fixed-point
    // mix out of 16 bits: it is held to the two pictures it mixes.
    const int q = std::clamp(MP_TruncToInt(16384.0f * block.opacity), 0, 16384);
    const size_t srcStep = block.SourceStep();
    const size_t dstStep = block.DestinationStep();
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block.SourceRow(y);
        uint16_t *d = block.DestinationRow(y);
        const uint16_t *stretched = s_stretched + (d - block.destination);
        for (int x = 0; x < block.width; ++x, s += srcStep, d += dstStep, stretched += dstStep) {
            // Fixed-point mix with 16384 as one. Opacity 0.25 gives q 4096, so source 40000 and
            // stretched 20000 give 30000 + 5000 = 35000. With q held to 0..16384 the sum stays at
            // or below 65535 * 16384, which fits into int.
            for (int c = 0; c < 3; ++c)
                d[c] = static_cast<uint16_t>((s[c] * (16384 - q) + stretched[c] * q) >> 14);
        }
    }
}

// Expects running totals over all 65536 levels, with total equal to the last one. An empty picture
// keeps the full range 0..1.
void MP_WeighedBWLevels(const int64_t *cumulative, int64_t total, float cut, float *black, float *white)
{
    *black = 0.0f;
    *white = 1.0f;
    if (total <= 0)
        return;
    const double n = static_cast<double>(total);
    // The bright end is cut a quarter as much as the dark end: a cut of 0.01 allows 1 % of the
    // values at or below black and puts the white threshold at 0.9975.
    const double whiteCut = 1.0 - static_cast<double>(cut) / 4.0;
    // Shares never fall as j rises, so without a break the last match wins: the highest level
    // whose share is still within the cut. If level 0 alone exceeds the cut, black stays 0.
    for (int j = 0; j < kLevels; ++j) {
        if (static_cast<double>(cumulative[j]) / n <= cut)
            *black = static_cast<float>(j) / 65535.0f;
    }
    for (int j = 0; j < kLevels; ++j) {
        if (static_cast<double>(cumulative[j]) / n > whiteCut) {
            *white = static_cast<float>(j) / 65535.0f;
            break;
        }
    }
}

int MP_calcPixelWeighedBW(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                          unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const float s = p->p[0][0];
    // The strength acts squared: 0.2 gives 0.01 + 0.00005 = 0.01005. The small constant keeps a
    // little clipping even at strength 0.
    const float cut = std::clamp(s * s * 0.25f + 0.00005f, 0.0f, 1.0f);

    auto *histograms = static_cast<int64_t *>(MP_Malloc(sizeof(int64_t) * kLevels * kHistogramParts));
    if (!histograms)
        return 0;
    s_histograms = histograms;

    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    MP_RunPartStage(MP_Taskpre_calcPixelWeighedBW, MP_MakeTaskParams(&block, p), static_cast<int>(height),
                    kHistogramParts);
    // A cancel request drops the tasks, so the parts were never counted (nor
    // cleared): stop here, the destination untouched, as every stage after
    // this one would be dropped too.
    if (MP_UI_GetIsCalculatingCancelRequest()) {
        s_histograms = nullptr;
        std::free(histograms);
        return 0;
    }

    // Sum the parts into the first histogram and make it cumulative.
    int64_t running = 0;
    // Part 0 is also the target. Its count for level j is read into the sum before the running
    // total overwrites it, so no second array is needed.
    for (int j = 0; j < kLevels; ++j) {
        int64_t count = 0;
        for (int part = 0; part < kHistogramParts; ++part)
            count += histograms[static_cast<size_t>(part) * kLevels + j];
        running += count;
        histograms[j] = running;
    }
    float black = 0.0f;
    float white = 1.0f;
    // All three channels went into the same bins, hence three values per pixel.
    MP_WeighedBWLevels(histograms, static_cast<int64_t>(width) * height * 3, cut, &black, &white);
    C_AddMessage(_category, _progressstart + 0.5f * _progressdelta);

    // Common exit once counting is done. Its argument is evaluated first, so a stretch passed to
    // it has ended before the last progress message goes out and the histograms are freed.
    const auto finish = [&](int result) {
        C_AddMessage(_category, _progressstart + _progressdelta);
        s_histograms = nullptr;
        std::free(histograms);
        return result;
    };

    if (MP_calcPrepareGeometry(static_cast<int>(width), static_cast<int>(height), 2, p) < 0)
        return finish(-1);
    // Hands the measured levels to the stretch through the caller's parameters, where they remain
    // after the run.
    p->lummin = black;
    p->lummax = white;

    const int mode = MP_TruncToInt(p->p[1][0]);
    const float opacity = p->p[1][1] * 0.01f;
    // With no layer method, full opacity and no geometry, the stretch is the final result and goes
    // straight to the destination without a second picture.
    if (mode <= 0 && opacity >= 1.0f && p->geometry_needed == 0)
        return finish(MP_calcPixelbwpoint(width, height, src, dst, srcItemSize, dstItemSize, p));

    const size_t pictureBytes = static_cast<size_t>(width) * height * dstItemSize;
    auto *stretched = static_cast<uint16_t *>(MP_Malloc(pictureBytes));
    if (!stretched)
        return finish(-1);
    // Stretches into the separate picture, so the destination stays unwritten until the mix. A
    // failure skips the mix and is returned after both allocations are freed.
    int result = MP_calcPixelbwpoint(width, height, src, stretched, srcItemSize, dstItemSize, p);
    if (result == 0) {
        // The stretch refilled the shared block; set it up for the mix.
        block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
        block.layer_method = mode;
        block.opacity = opacity;
        // Geometry row 2 belongs to p[1], the row that supplied the mode and opacity; it matches
        // the row prepared above.
        block.geometry_row = 2;
        s_stretched = stretched;
        const bool full = p->geometry_needed > 0 || mode != 0;
        MP_RunBlockStage(full ? MP_Task_calcPixelWeighedBW : MP_TaskOpacity_calcPixelWeighedBW,
                         MP_MakeTaskParams(&block, p), static_cast<int>(height), false);
        s_stretched = nullptr;
    }
    std::free(stretched);
    return finish(result);
}
