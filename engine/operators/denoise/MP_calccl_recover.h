#pragma once
// Denoise: sky and colour smoothing, noise recovery.

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>
