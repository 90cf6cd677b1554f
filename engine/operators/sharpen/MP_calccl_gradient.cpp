#include "engine/operators/sharpen/MP_calccl_gradient.h"

#include "engine/core/MP_calccl_dispatch.h"

void MP_RegisterGradientOperators()
{
}
