#include "engine/operators/denoise/MP_calccl_morphology.h"

void MP_RegisterMorphologyOperators() {}
