#pragma once
// The soft detail and contrast family.

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

// Binds the entries of this file to the dispatch table.
void MP_RegisterSoftDetailOperators();
