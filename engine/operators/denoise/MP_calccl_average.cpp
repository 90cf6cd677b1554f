#include "engine/operators/denoise/MP_calccl_average.h"

void MP_RegisterAverageDenoiseOperators() {}
