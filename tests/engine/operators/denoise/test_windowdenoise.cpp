// Denoise: windowed denoise.
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>
