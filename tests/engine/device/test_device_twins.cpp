// Device kernels against the CPU road.

#include "tests/engine/device/devicetest.h"
