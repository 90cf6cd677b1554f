// Denoise: erode, dilate and chroma balance.
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>
