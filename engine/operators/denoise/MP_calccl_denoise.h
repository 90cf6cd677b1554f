#pragma once
// Noise-reduction and smoothing operators.

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

// Binds the group's entry functions to the dispatch table.
void MP_RegisterDenoiseOperators();

// The operators of the group, one header per file.
#include "engine/operators/denoise/MP_calccl_nlmdenoise.h"
#include "engine/operators/denoise/MP_calccl_average.h"
#include "engine/operators/denoise/MP_calccl_variance.h"
#include "engine/operators/denoise/MP_calccl_morphology.h"
#include "engine/operators/denoise/MP_calccl_chroma.h"
#include "engine/operators/denoise/MP_calccl_artifacts.h"
#include "engine/operators/denoise/MP_calccl_median.h"
#include "engine/operators/denoise/MP_calccl_smooth.h"
#include "engine/operators/denoise/MP_calccl_windowdenoise.h"
#include "engine/operators/denoise/MP_calccl_skysmooth.h"
#include "engine/operators/denoise/MP_calccl_recover.h"
