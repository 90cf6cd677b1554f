#pragma once
// The region-shape check of a full task's pixel and the pixel walk through
// the shapes (MP_calccl_geometry.h holds the shapes themselves). Every
// operator group uses them; everything here inlines into the task, so the
// hot loops keep no calls, no std::function and no allocation.

#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_params.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/kernelthreads.h"

namespace MP_Shapes {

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
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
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

} // namespace MP_Shapes
