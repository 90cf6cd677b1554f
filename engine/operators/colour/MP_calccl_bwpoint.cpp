#include "engine/operators/colour/MP_calccl_colour.h"
#include "engine/operators/colour/MP_calccl_colourrun.h"

#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"


uint16_t MP_LevelTableEntry(int i, float lo, float hi)
{
    const float range = hi - lo;
    const float k = range > 0.0f ? 1.0f / range : 1.0f;
    // Levels that are not numbers (a damaged record) give NaN here; the
    // store writes that as 0 like anything below the black level.
    const float t = (static_cast<float>(i) * (1.0f / 65535.0f) - lo) * k;
    return MP_StoreChannel(t);
}

void MP_TaskPre1_calcPixelbwpoint(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    uint16_t *table = static_cast<STaskParamsV *>(params.block)->level_table;
    for (int i = params.First(); i < params.End(); ++i)
        table[i] = MP_LevelTableEntry(i, p->lummin, p->lummax);
}

// One level table for all three channels: the colour frame's level pass.
static void MP_Task_calcPixelbwpoint(TaskFuncParams params)
{
    mp_colour_point::levelRows<false>(params);
}

int MP_calcPixelbwpoint(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                        unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    auto *table = static_cast<uint16_t *>(MP_UpdateBuffer(65536 * sizeof(uint16_t)));
    if (!table)
        return -1;

    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    block.level_table = table;

    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunTableStage(MP_TaskPre1_calcPixelbwpoint, params);
    MP_RunRowStage(MP_Task_calcPixelbwpoint, params, static_cast<int>(height));
    return 0;
}
