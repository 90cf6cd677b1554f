// Device kernels against the CPU road: median, colour clouds and banding.

#include "tests/engine/device/devicetest.h"
