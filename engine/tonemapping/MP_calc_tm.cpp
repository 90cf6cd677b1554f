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

int MP_ITER_calcPixelTMfattal(unsigned, unsigned, const uint16_t *, uint16_t *, unsigned, unsigned, MP_Params *,
                              uint16_t *, uint16_t *)
{
    return -1;
}
