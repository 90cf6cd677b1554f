#pragma once
// Denoise: erode, dilate and chroma balance.

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>
