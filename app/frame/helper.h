#pragma once

// Everything of the Helper namespace in one include.

#include "app/frame/helper_buffers.h"
#include "app/frame/helper_math.h"
#include "app/frame/helper_types.h"
#include "app/frame/helper_utils.h"
