// Denoise: sky and colour smoothing, noise recovery.
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>
