#pragma once
// Iterative tone mapping: weak Fattal steps alternating with soft contrast or
// soft detail steps.

#include "engine/core/MP_params.h"

#include <cstdint>

void MP_RegisterIterativeToneMapping();
