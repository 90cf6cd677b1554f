#include "engine/tonemapping/MP_calc_tm_window.h"
