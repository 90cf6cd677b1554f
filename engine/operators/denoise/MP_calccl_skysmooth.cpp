#include "engine/operators/denoise/MP_calccl_skysmooth.h"

void MP_RegisterSkySmoothOperators() {}
