#pragma once
// Sharpening along and across the gradient: gradient sharpen, gradient HD sharpen, gradient soften.

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

// Binds the entries of this file to the dispatch table.
void MP_RegisterGradientOperators();
