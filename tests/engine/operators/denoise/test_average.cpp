// Denoise: average, variance and iterative denoise.
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>
