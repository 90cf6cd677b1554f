#include "engine/operators/sharpen/MP_calccl_sharpen3x3.h"

#include "engine/core/MP_calccl_dispatch.h"

void MP_RegisterSharpen3x3Operators()
{
}
