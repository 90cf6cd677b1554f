// Denoise: windowed smoothing.
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>
