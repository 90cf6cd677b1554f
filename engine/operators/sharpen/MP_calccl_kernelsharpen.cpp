#include "engine/operators/sharpen/MP_calccl_kernelsharpen.h"

#include "engine/core/MP_calccl_dispatch.h"

void MP_RegisterKernelSharpenOperators()
{
}
