/*
 * Fills the lookup tables, kernel weights and luminance picture that the tone-mapping row tasks
 * read. Table tasks write their index range of global tables; contents that depend on no setting
 * are computed once and copied in, the rest follow the strength in the task block or the curve in
 * row 5. Operators reuse the same tables for different contents, so each must run its table stage
 * again before its rows. The light-compression and edge-protection builders instead remember their
 * inputs and skip a repeated build.
 */
#include "engine/tonemapping/MP_calc_tm_tables.h"

#include "engine/core/MP_calccl_colmap.h"
#include "engine/core/MP_calc_tablememo.h"
#include "engine/core/MP_calccl_curves.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_stages.h"

#include <algorithm>
#include <cmath>

namespace {

// Remembered inputs of the LI and EP builds; -1 matches no setting.
float licomp_act = -1.0f;
float exponent_act = -1.0f;
float multiplier_act = -1.0f;

// The LI and EP builders run their own stages, so they keep a block of their
// own and never disturb the block an operator has filled.
STaskParamsV curveBlock;

struct SRange
{
    int first;
    int end;
};

SRange tableRange(const TaskFuncParams &params)
{
    // A range of 60000 to 70000 is cut to end at 65536; one wholly outside the table gives first
    // >= end, and loops over it do nothing.
    return SRange{std::max(params.First(), 0), std::min(params.End(), MP_TABLE_SIZE)};
}

inline float tableX(int i) { return static_cast<float>(i) * MP_TM_INV65535; }

const float *differenceWeights()
{
    // A local static is initialised once, and tasks arriving meanwhile wait for it. The weights
    // fall from 1000 at difference 0 to about 0.999 at 65535.
    static const float *const table = MP_FixedTable([](int i) { return MP_TMRangeWeight(static_cast<float>(i)); });
    return table;
}

void fillDifferenceWeights(SRange r) { MP_CopyTableRange(MP_temp_table, differenceWeights(), r.first, r.end); }

void fillRoots(SRange r)
{
    // In the window loop these roots serve the signed root differences of meanlin, indexed by the
    // absolute luminance difference.
    static const float *const roots = MP_FixedTable([](int i) { return std::sqrt(tableX(i)); });
    MP_CopyTableRange(MP_temp2_table, roots, r.first, r.end);
}

void fillMaskingCurve(SRange r, float *table, const MP_Params *p)
{
    // The row tasks mix by this curve: 0 leaves the source colour, 1 gives the full effect.
    MP_cubicSplineTableFromRow(r.first, r.end, table, p->p[5]);
}

void commonTables(TaskFuncParams params)
{
    const SRange r = tableRange(params);
    fillDifferenceWeights(r);
    fillRoots(r);
    fillMaskingCurve(r, MP_temp3_table, static_cast<const MP_Params *>(params.aux));
}

} // namespace

void MP_TaskPre1_calcPixelTMsigmoid(TaskFuncParams params) { commonTables(params); }
void MP_TaskPre1_calcPixelTMconstgradlum(TaskFuncParams params) { commonTables(params); }
void MP_TaskPre1_calcPixelTMgradlum(TaskFuncParams params) { commonTables(params); }
void MP_TaskPre1_calcPixelTMintense(TaskFuncParams params) { commonTables(params); }
void MP_TaskPre1_calcPixelTMfattal(TaskFuncParams params) { commonTables(params); }
void MP_TaskPre1_calcPixelTMmeanexp(TaskFuncParams params) { commonTables(params); }
void MP_TaskPre1_calcPixelTMmeanlin(TaskFuncParams params) { commonTables(params); }

void MP_TaskPre1_calcPixelTMlummeangrad(TaskFuncParams params)
{
    commonTables(params);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    // Strength 0 gives x itself and strength 1 its square root, so a mean difference of 0.25 then
    // reads 0.5.
    const float exponent = 1.0f - 0.5f * block->strength;
    const SRange r = tableRange(params);
    for (int i = r.first; i < r.end; ++i)
        MP_temp4_table[i] = std::pow(tableX(i), exponent);
}

void MP_TaskPre1_calcPixelTMmeanlog(TaskFuncParams params)
{
    commonTables(params);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const float e = 0.999f * block->strength;
    // k makes the gain 1 where the window mean equals e; darker means are lifted and brighter ones
    // lowered. With strength 1 a mean of 0.5 gets about 1 / 0.585 = 1.71. With strength 0 both
    // powers are 1, and so is every gain.
    const float k = std::pow(MP_log2_table[MP_TMIndex(e)], e);
    const SRange r = tableRange(params);
    for (int i = r.first; i < r.end; ++i)
        MP_temp4_table[i] = k / std::pow(MP_log2_table[i], e);
}

// PMeanDiff needs this table and the one of the Pre1 task below; they are separate tables, so the
// two stages may run in either order.
void MP_TaskPre2_calcPixelTMmeandiff(TaskFuncParams params) { fillDifferenceWeights(tableRange(params)); }

void MP_TaskPre1_calcPixelTMmeandiff(TaskFuncParams params) { MP_TaskCurveTable(params, MP_temp3_table, 5); }

void MP_TaskPre1ITER_calcPixelTMfattal(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const float s = block->strength;
    const SRange r = tableRange(params);
    const float *weights = differenceWeights();
    MP_CopyTableRange(MP_temp_table, weights, r.first, r.end);
    // Together with the loop below this lets a signed difference d index the weights directly at
    // MP_TABLE_SIZE + d. Entries 1 to 131071 are written, so the table must hold twice
    // MP_TABLE_SIZE, and anything another operator kept in it is lost.
    MP_CopyTableRange(MP_temp4_table + MP_TABLE_SIZE, weights, r.first, r.end);
    for (int i = r.first; i < r.end; ++i)
        MP_temp4_table[MP_TABLE_SIZE - i] = weights[i];
    fillRoots(r);
    fillMaskingCurve(r, MP_temp3_table, static_cast<const MP_Params *>(params.aux));
    static CTableMemo kept(2);
    // The curve depends on s alone, which is therefore the whole key; a further input to the
    // formula would have to join it.
    kept.Copy(&s, 1, MP_temp5_table, r.first, r.end, [s](float *table, int first, int end) {
        for (int i = first; i < end; ++i) {
            // x = 0 would divide by zero; 1 - s is also what FattalGain returns for a black
            // window.
            if (i == 0) {
                table[0] = 1.0f - s;
                continue;
            }
            const float x = tableX(i);
            // This is FattalGain with the edge-dependent exponent fixed at 0.0625. The gain is 1
            // at x = s; for s = 0.5 and x = 0.25 it is 1 * 0.958 + 0.5 = 1.458.
            table[i] = (s * s / x) * std::pow(x / s, 0.0625f) + (1.0f - s);
        }
    });
}

// This overwrites the roots that MP_TaskPre1ITER_calcPixelTMfattal leaves in the same table, so it
// has to run after the last of those stages and before the final blend.
void MP_TaskPre_calcPixelTMiter(TaskFuncParams params) { MP_TaskCurveTable(params, MP_temp2_table, 5); }

void MP_RunTMiterMaskingStage(MP_Params *p)
{
    MP_RunTableStage(MP_TaskPre_calcPixelTMiter, MP_MakeTaskParams(&TaskParamsV, p));
}

void MP_calcPixelTMkernelexptable(int r, float norm, const MP_Params *p)
{
    // SContext clamps the radius to the same limits, so the windows stay within the rows filled
    // here.
    r = std::clamp(r, 1, MP_MAX_TM_KERNELSIZE);
    TaskParamsV.radius = r;
    TaskParamsV.norm = norm;
    // The engine's kernel-row stage: disjoint row ranges, and every column up
    // to lx_max, which the dispatcher sets before the radius is cut to the step.
    MP_RunKernelRowStage(MP_MakeTaskParams(&TaskParamsV, const_cast<MP_Params *>(p)), r);
}

void MP_calcPixelTMlumpic(int width, int height, const uint16_t *src, uint16_t *luminance,
                          const uint16_t *colourMap, MP_Params *p, unsigned srcItemSize)
{
    // A reference, not a copy: the row tasks later find the luminance and colour map pointers in
    // this block, so both buffers must outlive them.
    STaskParamsV &block = TaskParamsV;
    block.width = width;
    block.height = height;
    block.source = src;
    block.source_item_size = static_cast<int>(srcItemSize);
    block.luminance = luminance;
    block.colour_map = colourMap;
    MP_RunRowStage(MP_TaskPreLumPic_calcPixelMask, MP_MakeTaskParams(&block, p), height);
}

namespace {

void liTask(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SRange r = tableRange(params);
    for (int i = r.first; i < r.end; ++i)
        MP_litemp_table[i] = std::pow(tableX(i), block->licomp);
}

void epTask(TaskFuncParams params)
{
    // In curveBlock licomp is the exponent of either curve, whereas in TaskParamsV the row tasks
    // use it as the light-compression strength.
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SRange r = tableRange(params);
    for (int i = r.first; i < r.end; ++i)
        MP_eptemp_table[i] = 1.0f - std::pow(tableX(i), block->licomp) * block->epmultiplier;
}

} // namespace

void MP_Pre_calcPixelLItable(float lc)
{
    if (lc == licomp_act)
        return;
    // The exponent runs from 1.001 at lc = 0 to 2 at lc = 1, where a channel of 0.5 maps to 0.25.
    curveBlock.licomp = lc * 0.999f + 1.0f + 0.001f;
    MP_RunTableStage(liTask, MP_MakeTaskParams(&curveBlock, nullptr));
    licomp_act = lc;
}

void MP_Pre_calcPixelEPtable(float e, float m)
{
    if (!(e == exponent_act && m == multiplier_act) && m >= 0.001f) {
        curveBlock.licomp = e;
        curveBlock.epmultiplier = m;
        MP_RunTableStage(epTask, MP_MakeTaskParams(&curveBlock, nullptr));
    }
    // Stored even when the build was skipped: after m = 0.0005 the table still holds older values,
    // but a later m of 0.001 or more differs from the stored one and forces a build.
    exponent_act = e;
    multiplier_act = m;
}

void MP_ResetTMCurveTables()
{
    licomp_act = -1.0f;
    exponent_act = -1.0f;
    multiplier_act = -1.0f;
}
