/*
 * Prepares the shared inputs of a non-local-means run and splits its main pass into blocks of
 * tasks. A run takes the scratch buffer, lets range tasks fill its planes and the two global
 * tables, and only then starts the patch tasks, which depend on finished planes and tables. The
 * pre-pass tasks clamp their own ranges and write only the entries inside them, so disjoint ranges
 * can run side by side. The two block runners queue tasks, wait for the block to finish and then
 * report progress.
 */
#include "engine/operators/MP_calccl_nlm.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_curves.h"
#include "engine/core/MP_params.h"
#include "engine/core/MP_taskstages.h"
#include "engine/core/kernelthreads.h"

#include <algorithm>
#include <cmath>
#include <limits>

size_t MP_NlmFloatCopyBytes(int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    // Widened before multiplying: 30000 x 20000 x 4 is 2.4 billion, more than an int holds. A 100
    // x 50 picture gives 20000 plane floats plus 128 of margin, 80512 bytes.
    const size_t planes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    return (planes + 2 * MP_NLM_COPY_MARGIN) * sizeof(float);
}

float *MP_NlmFloatCopyBuffer(int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    const size_t planes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    auto *buffer = static_cast<float *>(MP_UpdateBuffer(MP_NlmFloatCopyBytes(width, height)));
    if (!buffer)
        return nullptr;
    // Only the margins are cleared; the planes hold no usable values until the copy task has
    // covered every row. The pointer returned lies 64 floats past the start of the buffer.
    std::fill(buffer, buffer + MP_NLM_COPY_MARGIN, 0.0f);
    std::fill(buffer + MP_NLM_COPY_MARGIN + planes, buffer + planes + 2 * MP_NLM_COPY_MARGIN, 0.0f);
    return buffer + MP_NLM_COPY_MARGIN;
}

void MP_FillNlmWeightTable(int first, int end, float filterWidth)
{
    constexpr float kC = 1.52590219e-05f; // 1 / 65535
    first = std::max(first, 0);
    end = std::min(end, MP_TABLE_SIZE);
    // The width must not be 0: entry 0 would become 0 times infinity, which is NaN, instead of 1.
    const float inv = 1.0f / (filterWidth * filterWidth);
    for (int j = first; j < end; ++j) {
        const float fj = static_cast<float>(j);
        // With width 0.01, entry 655 is a difference of about 0.009995, so the exponent is near -1
        // and the weight about 0.37.
        const float w = std::exp(-((fj * kC) * fj * kC) * inv);
        // Weights below the smallest normal float are stored as 0: next to
        // the pixel's own weight of 1 they change no result, but subnormal
        // operands make every multiplication with them many times slower
        // (small filter widths, as in the preview, have thousands of them).
        MP_temp_table[j] = w < std::numeric_limits<float>::min() ? 0.0f : w;
    }
}

void MP_TaskPreFloatCopy_calcPixelNlm(TaskFuncParams params)
{
    constexpr float kC = 1.52590219e-05f; // 1 / 65535
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t srcStep = block->SourceStep();
    const int w = block->width;
    const int h = block->height;
    const size_t plane = static_cast<size_t>(w) * static_cast<size_t>(h);
    float *red = block->float_copy;
    float *green = red + plane;
    float *blue = green + plane;
    float *lum = blue + plane;
    const int yBegin = std::max(params.First(), 0);
    const int yEnd = std::min(params.End(), h);
    // The planes are stored column by column: a strip of columns at a time,
    // so that the rows of the range fill whole cache lines of each column.
    constexpr int kStrip = 32;
    for (int x0 = 0; x0 < w; x0 += kStrip) {
        const int x1 = std::min(w, x0 + kStrip);
        for (int y = yBegin; y < yEnd; ++y) {
            const uint16_t *s = block->SourceRow(y) + static_cast<size_t>(x0) * srcStep;
            for (int x = x0; x < x1; ++x, s += srcStep) {
                const float r = static_cast<float>(s[0]) * kC;
                const float g = static_cast<float>(s[1]) * kC;
                const float b = static_cast<float>(s[2]) * kC;
                // Tasks with different rows write different entries of the same column: at height
                // 100, pixel (3, 7) is entry 307 and the row below it 308.
                const size_t at = static_cast<size_t>(x) * static_cast<size_t>(h) + y;
                red[at] = r;
                green[at] = g;
                blue[at] = b;
                lum[at] = (p->lumr * r + p->lumg * g) + p->lumb * b;
            }
        }
    }
}

float MP_NlmFilterWidth(float factor, float strength, float scale)
{
    // The small first term keeps the width above 0 when strength or scale is 0. Factor 0.09,
    // strength 0.5 and scale 0.75 give about 0.00844. A scale above 1 would take the root of a
    // negative number and give NaN.
    return 0.000001f + (factor * strength * strength * scale) * (1.0f - std::pow(1.0f - scale, 0.5f));
}

void MP_TaskPreNlmTables(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int first = std::max(params.First(), 0);
    const int end = std::min(params.End(), MP_TABLE_SIZE);
    MP_FillNlmWeightTable(first, end, block->filter_width);
    const int row = std::clamp(block->curve_row, 0, MP_MAX_PARAMETER - 1);
    const float *c = p->p[row];
    MP_cubicSplineTableFromRow(first, end, MP_temp2_table, c);
}

MP_NlmQuality MP_NlmQualityOf(float quality, const int (&patch)[10], const int (&search)[10])
{
    // The 0.1 absorbs rounding, so a quality of 3/9 stored slightly low still gives 3; 0.5 gives
    // 4.6 and so index 4.
    const int index = MP_TruncToIndex(9.0f * quality + 0.1f, 10);
    return MP_NlmQuality{index, patch[index], search[index]};
}

void MP_RunNlmColumnBlocks(MP_TaskFunction task, TaskFuncParams params, int width, int height, int unit)
{
    CEngineLocker lock;
    const int n = std::max(1, MP_UI_GetIdealThreadCount());
    // Width 4000 with 8 threads gives 7 blocks for unit 1 and 35 for unit 5, as the unit
    // multiplies the truncated quotient.
    const int blocks = std::max(1, std::max(1, unit) * static_cast<int>(static_cast<float>(width)
                                                                          / static_cast<float>(64 * n)));
    const float fw = static_cast<float>(width);
    const float fb = static_cast<float>(blocks);
    params.SetRange(0, height);
    // Every task gets part 0; the count n serves as column stride, and the starting column travels
    // in extra.
    params.SetPart(0, n);
    for (int b = 0; b < blocks; ++b) {
        const int x0 = std::max(0, static_cast<int>(fw * (static_cast<float>(b) / fb)));
        // A block ends where the same formula starts the next, so no column is skipped or done
        // twice; the last ends at the width itself, whatever the float rounding.
        const int x1 = b + 1 == blocks ? width
                                       : std::min(width, static_cast<int>(fw * (static_cast<float>(b + 1) / fb)));
        if (x0 < x1) {
            // A block narrower than n columns queues one task per column.
            for (int r = 0; r < n && x0 + r < x1; ++r) {
                params.extra = static_cast<uint64_t>(static_cast<uint32_t>(x0 + r))
                             | (static_cast<uint64_t>(static_cast<uint32_t>(x1)) << 32);
                C_AddTask(task, params);
            }
            C_WaitTasks();
        }
        C_AddMessage(_category, _progressstart + (static_cast<float>(b + 1) / fb) * _progressdelta);
    }
}

void MP_RunNlmRowBlocks(MP_TaskFunction task, TaskFuncParams params, int height, int quality)
{
    CEngineLocker lock;
    const int n = std::max(1, MP_UI_GetIdealThreadCount());
    const int blocks = std::max(1, static_cast<int>(static_cast<float>(height) / (16.0f * static_cast<float>(n))));
    // Carried across tasks and blocks, so each range starts where the last queued one ended; an
    // empty range leaves it unchanged.
    int begin = 0;
    for (int k = 0; k < blocks; ++k) {
        for (int j = 1; j <= n; ++j) {
            const int end = MP_BlockStageTaskEnd(j, k, blocks, height, n);
            if (end <= begin)
                continue;
            params.SetRange(begin, end);
            C_AddTask(task, params);
            begin = end;
        }
        C_WaitTasks();
        // Progress counts finished rows. With 23 blocks and a low quality index, the last report
        // follows block 20.
        if (quality > 4 || k % 4 == 0)
            C_AddMessage(_category, _progressstart
                                        + (static_cast<float>(begin) / static_cast<float>(height)) * _progressdelta);
    }
}
