#include "engine/tonemapping/MP_calc_tm_tables.h"
