#include "engine/operators/geometry/MP_calccl_geometry.h"

#include "engine/operators/geometry/MP_calccl_warp.h"

void MP_RegisterGeometryOperators()
{
    MP_RegisterWarpOperators();
}
