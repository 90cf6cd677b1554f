#pragma once
// Multi-scale Retinex with colour restoration, on RGB and on luminance.

#include "engine/core/MP_params.h"

#include <cstdint>

void MP_RegisterRetinexOperators();
