#include "engine/operators/sharpen/MP_calccl_softdetail.h"

#include "engine/core/MP_calccl_dispatch.h"

void MP_RegisterSoftDetailOperators()
{
}
