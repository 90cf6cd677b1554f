#pragma once

// Everything of the Helper namespace in one include.

#include "helper/helper_buffers.h"
#include "helper/helper_math.h"
#include "helper/helper_types.h"
#include "helper/helper_utils.h"
