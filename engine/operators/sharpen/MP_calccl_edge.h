#pragma once
// Edge enhancers and the contrast operators on the same bilateral window: enhance, colour enhance, artwork enhance, veiling glare, local contour and colour contrast.

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

// Binds the entries of this file to the dispatch table.
void MP_RegisterEdgeOperators();
