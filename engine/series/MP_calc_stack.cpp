/*
 * Brings single pictures toward a wanted mean luminance with a power curve, and sums pictures into
 * 32-bit totals for stacking. The curve always takes the form of a 65,536-entry table, so applying
 * it is one lookup per channel. The optimiser shrinks the preview, lets the search call back into
 * a measurement on that small copy, and only then changes the caller's pictures. These buffers
 * belong to the call, whereas the accumulator hands its arguments to the row tasks through one
 * static block and therefore holds the engine lock.
 */
#include "engine/series/MP_calc_stack.h"

#include "engine/core/MP_calc_display.h"
#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_statistics.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

size_t ChannelCount(int width, int height)
{
    // Widened before multiplying, so large pictures do not overflow int. A negative side would
    // turn into a huge count, so callers rule it out first.
    return static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
}

void ApplyCurve(const uint16_t *table, const uint16_t *source, uint16_t *destination, size_t count)
{
    // Each entry is read before the same index is written, so source and destination may be the
    // same buffer.
    for (size_t i = 0; i < count; ++i)
        destination[i] = table[source[i]];
}

constexpr float kNeutralExposure = 0.5f;
constexpr float kEnoughCloseness = 0.001f;
constexpr int kStartPosition = 64;
constexpr float kPositionsPerUnit = 128.0f;

// What one trial of the optimisation works on.
struct SOptimizeTrial
{
    const uint16_t *reduced = nullptr; // the shrunk preview
    uint16_t *copy = nullptr;          // the copy the trial's curve is applied to
    uint16_t *table = nullptr;         // the trial's curve
    // Size of reduced and copy, not of the preview they come from.
    int width = 0;
    int height = 0;
};

float MeasureTrial(float p1, void *context)
{
    const auto &trial = *static_cast<const SOptimizeTrial *>(context);
    // Every trial starts again from the untouched reduced picture; curves applied on top of each
    // other would no longer match p1.
    MP_calcReExposeCurve(trial.table, kNeutralExposure, p1);
    ApplyCurve(trial.table, trial.reduced, trial.copy, ChannelCount(trial.width, trial.height));
    return MP_UI_GetAverageLuminanceFull(trial.copy, static_cast<float>(trial.width),
                                         static_cast<float>(trial.height));
}

// What the accumulator's tasks read.
struct SStackBlock
{
    int width = 0;
    uint32_t *accumulator = nullptr;
    const uint16_t *picture = nullptr;
};

SStackBlock s_stackBlock;

} // namespace

// --- exposure curve ----------------------------------------------------------

float MP_calcReExposeExponent(float p0, float p1)
{
    // With p0 = 0.5 the divisor is 1: p1 = 1.0 gives about 0.41 and brightens, p1 = 0 gives about
    // 1.69 and darkens.
    return MP_pow(1.0f - p1 + 0.5f, 1.3f) / MP_pow(1.0f - p0 + 0.5f, 1.3f);
}

void MP_calcReExposeCurve(uint16_t *table, float p0, float p1)
{
    const float gamma = MP_calcReExposeExponent(p0, p1);
    for (int i = 0; i < MP_TABLE_SIZE; ++i) {
        const float v = MP_pow(static_cast<float>(i) * MP_INV65535, gamma) * 65535.0f;
        // Converting a float outside the range of uint16_t is undefined, so the value is first
        // brought to a valid index.
        table[i] = static_cast<uint16_t>(MP_TruncToIndex(v, MP_TABLE_SIZE));
    }
}

int MP_calcOptimizeReExposePicture(int width, int height, const uint16_t *source, uint16_t *destination, int, int,
                                   MP_Params *p)
{
    // An empty size may come without buffers, but p is required even then.
    if (!p || width < 0 || height < 0 || ((!source || !destination) && width > 0 && height > 0))
        return -1;
    const MP_Buffer16 table = MP_Malloc16(MP_TABLE_SIZE);
    if (!table)
        return -1;
    MP_calcReExposeCurve(table.get(), p->p[0][0], p->p[1][0]);
    if (width > 0 && height > 0)
        ApplyCurve(table.get(), source, destination, ChannelCount(width, height));
    return 0;
}

// --- single-exposure optimisation -------------------------------------------

SExposeSearch MP_SearchSingleExpose(float current, float target, MP_ExposeTrial trial, void *context)
{
    SExposeSearch search;
    const bool brighten = target > current;
    const bool darken = current > target;
    int position = kStartPosition;
    int step = kStartPosition;
    float best = current;
    float difference = current - target;

    // The trial limit also keeps the writes into the search arrays in bounds.
    while (MP_fabs(difference) > kEnoughCloseness && search.trials < MP_EXPOSE_SEARCH_TRIALS) {
        float p1 = kNeutralExposure;
        if (brighten)
            p1 = kNeutralExposure + static_cast<float>(position) / kPositionsPerUnit;
        else if (darken)
            p1 = kNeutralExposure - static_cast<float>(position) / kPositionsPerUnit;
        const float t = trial(p1, context);
        difference = t - target;

        search.position[search.trials] = position;
        search.p1[search.trials] = p1;
        search.luminance[search.trials] = t;
        ++search.trials;

        if (MP_fabs(best - target) > MP_fabs(difference)) {
            // Only a strictly closer trial replaces the best one, so on a tie the earlier trial
            // stays.
            best = t;
            search.bestP1 = p1;
        }

        const int half = std::abs(step / 2);
        // The sign follows brightness, and darkening subtracts the step because a larger position
        // is darker there. Brightening from 64, a trial that is too bright goes to 32 (p1 = 0.75),
        // one that is too dark to 96 (p1 = 1.25). Position stays within 1..127, which keeps p1
        // below 1.5 and the exponent positive.
        step = t >= target ? -half : half;
        position = darken ? position - step : position + step;
        // Halving a step of 1 gives 0, so the seventh trial ends here.
        if (step == 0)
            break;
    }
    return search;
}

int MP_OptimizeWorkSide(int previewSide) { return std::max(2, previewSide / 4); }

int MP_UI_OptimizeSingleExpose(int width, int height, int previewWidth, int previewHeight, uint16_t *picture,
                               uint16_t *, float current, float target, uint16_t *preview, uint16_t *)
{
    if (!preview || previewWidth < 1 || previewHeight < 1)
        return -1;

    SOptimizeTrial trial;
    trial.width = MP_OptimizeWorkSide(previewWidth);
    trial.height = MP_OptimizeWorkSide(previewHeight);
    const size_t workChannels = ChannelCount(trial.width, trial.height);
    const MP_Buffer16 reduced = MP_Malloc16(workChannels);
    const MP_Buffer16 copy = MP_Malloc16(workChannels);
    const MP_Buffer16 table = MP_Malloc16(MP_TABLE_SIZE);
    // Every failure exit comes before the first write to picture or preview.
    if (!reduced || !copy || !table)
        return -1;
    trial.reduced = reduced.get();
    trial.copy = copy.get();
    trial.table = table.get();

    const float pw = static_cast<float>(previewWidth);
    const float ph = static_cast<float>(previewHeight);
    if (MP_UI_zoomPreviewPicture(preview, reduced.get(), static_cast<float>(trial.width),
                                 static_cast<float>(trial.height), static_cast<float>(trial.width), pw, ph, 0.0f,
                                 0.0f, pw, ph)
        != 0)
        return -1;

    const SExposeSearch search = MP_SearchSingleExpose(current, target, MeasureTrial, &trial);
    // The exact comparison is sound: positions start at 1, so no trial uses 0.5 itself.
    if (search.bestP1 == kNeutralExposure)
        return 0;

    // The table still holds the curve of the last trial, which need not be the best one.
    MP_calcReExposeCurve(table.get(), kNeutralExposure, search.bestP1);
    if (picture && width > 0 && height > 0)
        ApplyCurve(table.get(), picture, picture, ChannelCount(width, height));
    ApplyCurve(table.get(), preview, preview, ChannelCount(previewWidth, previewHeight));
    return 0;
}

// --- stacking accumulator ---------------------------------------------------

void MP_Task_calcPixelAddToStack(TaskFuncParams params)
{
    const auto &block = *static_cast<const SStackBlock *>(params.block);
    const size_t rowValues = static_cast<size_t>(block.width) * 3;
    const size_t first = static_cast<size_t>(params.First()) * rowValues;
    const size_t end = static_cast<size_t>(params.End()) * rowValues;
    uint32_t *sum = block.accumulator;
    const uint16_t *s = block.picture;
    // Row ranges do not overlap, so the tasks add without locking. Starting from zero, a sum has
    // room for 65,537 pictures at 65,535 before it wraps.
    for (size_t i = first; i < end; ++i)
        sum[i] += s[i];
}

int MP_UI_calcAddToStack(int width, int height, uint32_t *accumulator, const uint16_t *picture)
{
    // Tested before the pointers, so an empty size succeeds even with null buffers.
    if (width <= 0 || height <= 0)
        return 0;
    if (!accumulator || !picture)
        return -1;
    // Taken before the static block is filled, so a second call cannot replace the pointers while
    // tasks read them.
    CEngineLocker lock;
    s_stackBlock.width = width;
    s_stackBlock.accumulator = accumulator;
    s_stackBlock.picture = picture;
    MP_RunRowStage(MP_Task_calcPixelAddToStack, MP_MakeTaskParams(&s_stackBlock, nullptr), height);
    s_stackBlock = SStackBlock();
    return 0;
}
