#pragma once
// Denoise: erode, dilate and chroma balance.

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

// Binds the entries of the group to the dispatch table.
void MP_RegisterMorphologyOperators();
