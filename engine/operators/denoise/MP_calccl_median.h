#pragma once
// Denoise: artifact removal, median and gap fill.

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>
