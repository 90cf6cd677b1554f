#include "engine/tonemapping/MP_calc_tm_iter.h"

void MP_RegisterIterativeToneMapping()
{
}
