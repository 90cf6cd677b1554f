#include "engine/operators/denoise/MP_calccl_windowdenoise.h"

void MP_RegisterWindowDenoiseOperators() {}
