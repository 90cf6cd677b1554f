#pragma once
// Denoise: windowed smoothing.

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

// Binds the entries of the group to the dispatch table.
void MP_RegisterSmoothOperators();
