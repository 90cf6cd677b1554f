#include "engine/tonemapping/MP_calc_tm.h"

void MP_RegisterToneMappingOperators()
{
    MP_RegisterWindowToneMapping();
    MP_RegisterIterativeToneMapping();
    MP_RegisterRetinexOperators();
}

void MP_RegisterWindowToneMapping()
{
}
