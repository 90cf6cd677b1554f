#pragma once
// Geometry, lens, blur and light operators.

#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

// Binds the group's entry functions to the dispatch table.
void MP_RegisterGeometryOperators();
