#pragma once
// What the entries of the geometry group share beyond the stage scheme
// (MP_calccl_stages.h): the start of an entry, the main pass with the choice
// of its task, the region-shape check and the pixel walk through the shapes,
// and the distance space of the radial operators.

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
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

// Region-shape weight of pixel (x, y): 1 without shapes.
inline float ShapeWeight(const MP_Params *p, const STaskParamsV *block, int x, int y)
{
    return p->geometry_needed != 0
               ? MP_calcGeometryMethodOpacity(x, y, block->width, block->height, block->geometry_row, p)
               : 1.0f;
}

// The region-shape check of one pixel of a full task: true with the
// pixel's weight in o when a shape reaches it; a pixel outside every shape
// is written as its source (through the output conversion) and gives false.
// For walks of their own (runs or spans of a row, column ranges).
inline bool InsideShapes(const MP_Params *p, const STaskParamsV *block, int x, int y, const uint16_t *s, uint16_t *d,
                         float &o)
{
    o = ShapeWeight(p, block, x, y);
    if (o > 0.0f) // false for NaN too
        return true;
    MP_WriteSourcePixel(s, d);
    return false;
}

// The pixel walk of a main task over its rows: f(x, y, s, d, o) with the
// pixel's source and destination and its region-shape weight o. The full
// task reads the weight and writes a pixel outside every shape as its
// source without calling f; the reduced task has no shapes and passes 1.
// row(y) runs before the pixels of row y, for what they share.
template <bool Full, typename Row, typename F>
inline void ForEachShapedPixel(const TaskFuncParams &params, Row &&row, F &&f)
{
    const MP_Params *p = Record(params);
    const STaskParamsV *block = Block(params);
    for (int y = params.First(); y < params.End(); ++y) {
        row(y);
        for (int x = 0; x < block->width; ++x) {
            const uint16_t *s = block->SourcePixel(x, y);
            uint16_t *d = block->DestinationPixel(x, y);
            float o = 1.0f;
            if constexpr (Full) {
                if (!InsideShapes(p, block, x, y, s, d, o))
                    continue;
            }
            f(x, y, s, d, o);
        }
    }
}

template <bool Full, typename F>
inline void ForEachShapedPixel(const TaskFuncParams &params, F &&f)
{
    ForEachShapedPixel<Full>(params, [](int) {}, f);
}

// The end of such a pixel: the full task finishes the result over the
// source with the layer method, the opacity and the shape weight o; the
// reduced task stores it.
template <bool Full>
inline void StoreShapedPixel(const STaskParamsV *block, const uint16_t *s, MP_RGBf result, float o, uint16_t *d)
{
    if constexpr (Full)
        MP_FinishPixel(s, result, block->layer_method, block->opacity, o, d);
    else
        MP_StorePixel(d, result);
}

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
