/*
 * Draws slanted grey streaks over a working copy of the picture, then copies or blends that copy
 * into the destination. The entry point draws random values for up to 65536 streaks at a time into
 * the engine's tables, and one task paints them before the tables are filled again. The engine
 * lock covers the whole run because the tables, the parameter block and the buffer are shared.
 */
#include "engine/operators/artistic/MP_calccl_artistic.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_colourpass.h"
#include "engine/operators/MP_calccl_stages.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kLayerRow = 4;
constexpr int kGeometryRow = 5;
// Streaks per batch: the per-streak values live in the engine's 65,536-entry tables.
constexpr int kBatch = 65536;
constexpr int kInUse = 65535;
// Streaks are the grey 0.8 x 65535, mixed in with weights of 16383.
constexpr int kGrey = 52428;

inline void mixGrey(uint16_t *pixel, int weight)
{
    // Needs a weight in 0..16383. The sum is at most 16383 x 65535, which fits a 32-bit int. As
    // the weights add up to 16383 but the shift divides by 16384, even weight 0 darkens slightly:
    // 65535 becomes 65531.
    for (int c = 0; c < 3; ++c)
        pixel[c] = static_cast<uint16_t>((weight * kGrey + (16383 - weight) * pixel[c]) >> 14);
}

// 15 random bits give 0 up to 32767 / 32768, never 1, so a start column drawn from it stays below
// the width.
inline float unitDraw() { return static_cast<float>(MP_rand() & 0x7FFF) * (1.0f / 32768.0f); }

} // namespace

void MP_Task_calcPixelRain(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int w = block->width;
    const int h = block->height;
    const size_t step = block->DestinationStep();
    const float slope = block->wind_slope;
    const int first = std::max(params.First(), 0);
    const int end = std::min(params.End(), kBatch);
    for (int i = first; i < end; ++i) {
        if (MP_itemp_table[i] != kInUse)
            continue;
        float x = MP_temp_table[i];
        const float s = MP_temp3_table[i];
        const float L = MP_temp4_table[i];
        int row = MP_WrapColumn(MP_TruncToInt(MP_temp2_table[i]), h);
        const int steps = MP_TruncToInt(L);
        for (int k = 0; k < steps; ++k) {
            const float u = static_cast<float>(k) / L;
            // Brightness climbs to 1 at four fifths of the streak and drops to 0 at its end. For L
            // = 10, step 4 has 0.5, step 8 has 1 and step 9 has 0.5 again; step 0 adds no grey.
            const float envelope = u < 0.8f ? 1.25f * u : 1.0f - 5.0f * (u - 0.8f);
            // The column by a true modulo: a streak that drifts over a side
            // edge, however far, continues at the opposite one.
            const float column = std::floor(x);
            const int xi = MP_WrapColumn(static_cast<int>(column), w);
            // The left column's share falls as x moves right: at x = 12.25 with s = 0.2 and full
            // envelope, B = 0.75 x 0.2 = 0.15, a weight of 2457.
            const float B = (1.0f - (x - column)) * s * envelope;
            uint16_t *line = block->working + static_cast<size_t>(row) * static_cast<size_t>(w) * step;
            mixGrey(line + static_cast<size_t>(xi) * step, static_cast<int>(B * 16383.0f));
            mixGrey(line + static_cast<size_t>(MP_WrapColumn(xi + 1, w)) * step,
                    static_cast<int>((1.0f - B) * s * envelope * 16383.0f));
            // A streak that runs off the bottom continues in the top row.
            row = row + 1 < h ? row + 1 : 0;
            x += slope;
        }
    }
}

void MP_TaskLayer_calcPixelRain(TaskFuncParams params) { MP_TaskLayerComposite(params); }

int MP_calcPixelRain(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                     unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    // The working copy is a plain byte copy of the source and is later copied to dst the same way,
    // so both must share one pixel layout.
    if (srcItemSize != dstItemSize)
        return -1;
    // The streaks go into a working copy: the caller's source stays as it
    // was, and without the copy nothing is drawn and nothing reported done.
    const size_t bytes = static_cast<size_t>(width) * height * dstItemSize;
    auto *working = static_cast<uint16_t *>(MP_UpdateBuffer(bytes));
    if (!working || MP_calcPrepareGeometry(w, h, kGeometryRow, p) != 0)
        return -1;
    MP_RunCopyStage(working, src, bytes);

    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    block.working = working;
    block.wind_slope = (MP_SliderFraction(p->p[2][0]) - 0.5f) * 2.0f;
    TaskFuncParams params = MP_MakeTaskParams(&block, p);

    // A 1920 x 1080 picture gets about 1500 streaks at slider 0 and 150000 at slider 1, the latter
    // in three batches.
    const int count =
        MP_TruncToInt(static_cast<float>(w + h) * 50.0f * (0.01f + 0.99f * MP_SliderFraction(p->p[0][0])));
    const float strength = 0.4f * (1.0f - MP_SliderFraction(p->p[3][0]));
    const float length = MP_pow(static_cast<float>(h), 0.6f) * (0.01f + 0.99f * MP_SliderFraction(p->p[1][0]));
    // The fixed seed makes the same size and sliders give the same rain. Adding or reordering
    // draws in the loop changes every later streak.
    MP_UI_SetRandomSeed(0x12345678);
    for (int i = 0; i < count; i += kBatch) {
        const int end = std::min(i + kBatch, count);
        for (int k = i; k < end; ++k) {
            const int t = k - i;
            MP_temp_table[t] = unitDraw() * static_cast<float>(w);
            // Start rows are not random: they run evenly from top to bottom in streak order.
            MP_temp2_table[t] = static_cast<float>(k) / static_cast<float>(count) * static_cast<float>(h);
            MP_temp3_table[t] = unitDraw() * strength;
            // The floor of 1 gives each streak at least one step and keeps k / L from dividing by
            // 0.
            MP_temp4_table[t] = std::max(1.0f, length * (unitDraw() * 0.5f + 0.5f));
            MP_itemp_table[t] = kInUse;
        }
        // One task per batch: the streaks overlap and are drawn in order.
        params.SetRange(0, end - i);
        C_AddTaskOrRun(MP_Task_calcPixelRain, params);
        // The next batch overwrites the tables, so this one must be finished first.
        C_WaitTasks();
        C_AddMessage(_category, _progressstart + static_cast<float>(i) / static_cast<float>(count) * _progressdelta);
    }
    // Until here only the working copy was written, so a cancelled run leaves dst untouched and
    // returns 0.
    if (MP_UI_GetIsCalculatingCancelRequest())
        return 0;

    if (MP_IsFullBlend(p, kLayerRow)) {
        // The task parameters point at the block, so layer fields set now still reach the
        // composite.
        MP_SetLayerFields(block, p, kLayerRow);
        params.SetExtraInt(kGeometryRow);
        MP_RunColourMainPass(MP_TaskLayer_calcPixelRain, params, h, 8);
    } else {
        MP_RunCopyStage(dst, working, bytes);
    }
    return 0;
}
