#include "engine/operators/denoise/MP_calccl_recover.h"
