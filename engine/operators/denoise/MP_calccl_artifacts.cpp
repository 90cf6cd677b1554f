#include "engine/operators/denoise/MP_calccl_artifacts.h"

void MP_RegisterMedianOperators() {}
