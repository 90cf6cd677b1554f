#pragma once
// The point-operator frame of the colour operators: region shapes, the run
// block's pictures and layer fields, the operator's own values, its table
// stages, and the main pass with the reduced task at a plain layer without
// shapes and the full task otherwise. Every colour operator that computes a
// pixel from that pixel alone runs on it.

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_stages.h"
#include "engine/operators/colour/MP_calccl_colour.h"

// Slider `index` of parameter row `row` held to 0..1 (NaN gives 0): presets,
// projects and add-ons can carry any number, and the colour formulas are
// defined on 0..1 only.
inline float MP_ColourSliderValue(const MP_Params *p, int row, int index = 0)
{
    return MP_SliderFraction(p->p[row][index]);
}

// Index of a value 0..1 into a 65,536-entry table: the integer part of
// 65535 x, held to 0..65535, NaN giving 0 - the result of MP_TruncToIndex,
// formed without branches, so that noisy pictures cost no mispredictions in
// the point operators' hot loops.
inline int MP_ColourTableIndex(float x)
{
    float v = 65535.0f * x;
    v = v > 0.0f ? v : 0.0f;
    v = v < 65535.0f ? v : 65535.0f;
    return static_cast<int>(v);
}

// MP_StoreChannel without branches: 0..1 held, NaN giving 0, truncated.
inline uint16_t MP_ColourStoreChannel(float c)
{
    c = c > 0.0f ? c : 0.0f;
    c = c < 1.0f ? c : 1.0f;
    return static_cast<uint16_t>(static_cast<int>(65535.0f * c));
}

// The tasks of a point operator: up to two table stages (null: none) run one
// after the other, and its two main tasks.
struct SColourPointTasks
{
    MP_TaskFunction table;
    MP_TaskFunction reduced;
    MP_TaskFunction full;
    MP_TaskFunction table2 = nullptr;
};

// setUp(block) stores the operator's own values in the run block after the
// frame's; the table stages and the main pass follow. An empty picture is
// left as it is. -1 when the region shapes cannot be prepared (dst
// untouched), otherwise 0; a cancelled pass has dropped its tasks and writes
// nothing more, and callers learn of the cancel from the request itself.
template <typename SetUp>
int MP_RunColourPointOperator(const char *kernel, const SColourPointTasks &tasks, unsigned width, unsigned height,
                              const uint16_t *src, uint16_t *dst, unsigned srcItemSize, unsigned dstItemSize,
                              MP_Params *p, int layerRow, int geometryRow, SetUp setUp)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    if (MP_calcPrepareGeometry(w, h, geometryRow, p) != 0)
        return -1;
    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    MP_SetLayerFields(block, p, layerRow);
    setUp(block);
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    if (tasks.table)
        MP_RunTableStage(tasks.table, params);
    if (tasks.table2)
        MP_RunTableStage(tasks.table2, params);
    MP_RunColourMainPass(MP_IsFullBlend(p, layerRow) ? tasks.full : tasks.reduced, params, h,
                         MP_ColourProgressEvery(kernel));
    return 0;
}

// Row loop of a main task: Colour(p, block) gives the unclamped result of a
// pixel from its source; the reduced task stores it (the store clamps to 0..1
// and maps NaN to 0), the full task finishes it over the source with the
// layer row and the region shapes of GeometryRow.
template <typename Colour, bool Full, int GeometryRow>
void MP_ColourPointRows(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    const Colour colour(p, block);
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        for (int x = 0; x < block->width; ++x, s += srcStep, d += dstStep) {
            if constexpr (!Full) {
                const MP_RGBf c = colour(s);
                d[0] = MP_ColourStoreChannel(c.r);
                d[1] = MP_ColourStoreChannel(c.g);
                d[2] = MP_ColourStoreChannel(c.b);
            } else {
                float w = 1.0f;
                if (p->geometry_needed != 0) {
                    w = MP_calcGeometryMethodOpacity(x, y, block->width, block->height, GeometryRow, p);
                    if (!(w > 0.0f)) {
                        MP_FinishPixel(s, MP_RGBf{}, block->layer_method, block->opacity, w, d);
                        continue;
                    }
                }
                MP_FinishPixel(s, colour(s), block->layer_method, block->opacity, w, d);
            }
        }
    }
}
