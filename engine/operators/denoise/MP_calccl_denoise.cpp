/*
 * Fans one registration call out to seven functions of the denoise group, passing no arguments and
 * checking no results.
 */
#include "engine/operators/denoise/MP_calccl_denoise.h"

void MP_RegisterDenoiseOperators()
{
    MP_RegisterNLMDenoiseOperators();
    MP_RegisterAverageDenoiseOperators();
    MP_RegisterMorphologyOperators();
    MP_RegisterMedianOperators();
    MP_RegisterSmoothOperators();
    MP_RegisterWindowDenoiseOperators();
    MP_RegisterSkySmoothOperators();
}
