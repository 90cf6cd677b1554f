#pragma once
// What the entries of the geometry group share beyond the stage scheme
// (MP_calccl_stages.h): the start of an entry, the main pass with the choice
// of its task, the short names of the region-shape walk (MP_calccl_shapewalk.h)
// and the distance space of the radial operators.

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_calccl_shapewalk.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_stages.h"

#include <algorithm>

namespace geometryframe {

inline const MP_Params *Record(const TaskFuncParams &params) { return static_cast<const MP_Params *>(params.aux); }
inline const STaskParamsV *Block(const TaskFuncParams &params)
{
    return static_cast<const STaskParamsV *>(params.block);
}

// Prepares the region shapes of geometryRow and fills the process-wide block
// with the pictures and the layer fields. False when the shapes cannot be
// prepared (the entry returns -1 before any stage).
inline bool Begin(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                  unsigned dstItemSize, MP_Params *p, int layerRow)
{
    if (MP_calcPrepareGeometry(static_cast<int>(width), static_cast<int>(height), layerRow + 1, p) != 0)
        return false;
    STaskParamsV &block = TaskParamsV;
    block = STaskParamsV{};
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    block.geometry_row = layerRow + 1;
    MP_SetLayerFields(block, p, layerRow);
    return true;
}

// The main pass with the full task when the layer row or region shapes ask
// for a blend, the reduced one otherwise. False when a cancel request dropped
// tasks: the entry then writes nothing more.
inline bool RunMainPass(MP_TaskFunction reduced, MP_TaskFunction full, const MP_Params *p, int layerRow,
                        int height, int reportEvery)
{
    const TaskFuncParams params = MP_MakeTaskParams(&TaskParamsV, const_cast<MP_Params *>(p));
    MP_RunMainPass(MP_IsFullBlend(p, layerRow) ? full : reduced, params, height, reportEvery);
    return MP_UI_GetIsCalculatingCancelRequest() == 0;
}

inline bool Cancelled() { return MP_UI_GetIsCalculatingCancelRequest() != 0; }

// The region-shape check and walk of every operator group.
using MP_Shapes::ForEachShapedPixel;
using MP_Shapes::InsideShapes;
using MP_Shapes::ShapeWeight;
using MP_Shapes::StoreShapedPixel;

// The distance space of the vignette and the centre light: the roundness q
// blends an ellipse that follows the frame (q = 1, offsets in fractions of
// width and height) with a circle (q = 0, offsets in pixels over the shorter
// side). X = (x / W - cx) ax, Y = (y / H - cy) ay.
struct SRoundSpace
{
    float ax;
    float ay;
};
inline SRoundSpace RoundSpace(int width, int height, float q)
{
    const float m = static_cast<float>(std::min(width, height));
    return SRoundSpace{q + (1.0f - q) * static_cast<float>(width) / m, q + (1.0f - q) * static_cast<float>(height) / m};
}

} // namespace geometryframe
