#pragma once
// Sharpen and SubSharpen: single-pass sharpening from the 3 x 3 neighbourhood.

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

// Binds the entries of this file to the dispatch table.
void MP_RegisterSharpen3x3Operators();
