#pragma once
// Where a stencil lies after a geometry edit of its picture (crop, quarter
// turns, flip, mirror). The stencils follow the picture's pixels exactly as
// the series' buffers and the painted masks do: the pixel that the engine
// takes as a circle's centre moves to the pixel that the edit moves it to.

#include "app/localedit/stencildata.h"
#include "helper/helper_types.h"

#include <optional>

enum class EStencilGeometryEdit
{
    eCROP,
    eMIRROR,       // left and right exchanged
    eFLIP,         // top and bottom exchanged
    eROTATE_LEFT,  // a quarter turn anticlockwise
    eROTATE_RIGHT, // a quarter turn clockwise
};

// The stencil on a picture of width x height (full-size pixels, before the
// edit) after the edit; for a crop, rect holds the left column and top row
// kept and, as right and bottom, one past the last ones kept. Nothing when
// the edit cuts the destination away. A source cut away is held inside the
// picture and searched again on the next search of all stencils. The radius
// keeps its size in pixels as far as the radius limits allow.
std::optional<SStencilData> StencilAfterGeometryEdit(const SStencilData &data, EStencilGeometryEdit edit, int width,
                                                     int height, const Helper::CRect &rect = {});
