#include "engine/operators/denoise/MP_calccl_variance.h"
