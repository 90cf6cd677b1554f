#include "engine/operators/geometry/MP_calccl_geometry.h"

void MP_RegisterGeometryOperators()
{
}
