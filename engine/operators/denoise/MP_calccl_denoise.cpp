#include "engine/operators/denoise/MP_calccl_denoise.h"

void MP_RegisterDenoiseOperators() { MP_RegisterNLMDenoiseOperators(); }
