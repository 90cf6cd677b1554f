#include "engine/operators/denoise/MP_calccl_smooth.h"

void MP_RegisterSmoothOperators() {}
