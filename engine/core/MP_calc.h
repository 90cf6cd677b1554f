#pragma once
// The image engine's interface: include this to use the engine.

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_textures.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_params.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/core/kernelthreads.h"
