#include "engine/tonemapping/MP_calc_tm_retinex.h"

void MP_RegisterRetinexOperators()
{
}
