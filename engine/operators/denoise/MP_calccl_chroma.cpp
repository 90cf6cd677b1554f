#include "engine/operators/denoise/MP_calccl_chroma.h"
