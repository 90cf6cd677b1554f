#include "engine/operators/denoise/MP_calccl_median.h"
