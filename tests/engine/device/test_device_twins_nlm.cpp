// Device kernels against the CPU road: HD luminance sharpening and denoise, black and white point.

#include "tests/engine/device/devicetest.h"
