#pragma once
// Noise-reduction and smoothing operators.

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

// Binds the group's entry functions to the dispatch table.
void MP_RegisterDenoiseOperators();

// The operators of the group, one header per file.
#include "engine/operators/denoise/MP_calccl_nlmdenoise.h"
