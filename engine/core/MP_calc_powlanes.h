#pragma once
// std::pow(x, y) of single-precision values on eight lanes, bit for bit: the
// C library's power (GNU libc's table-driven powf, as built for processors
// with FMA) step by step in double-precision lanes, with its tables and
// polynomials. Lanes whose x is not a positive normal number, and exponents
// that are 0, infinite or NaN, take std::pow itself.
//
// Only where MP_CanUsePowLanes() holds: the processor has AVX2 and FMA, the
// lanes are allowed, and a sample of a few thousand pairs gave the library's
// results exactly (compared once per process), so a C library with another
// power never sees its results changed.

#include <cstddef>

bool MP_CanUsePowLanes();

// Allows or forbids the lanes (allowed at start); tests compare both roads.
void MP_SetPowLanes(bool allowed);

// out[i] = std::pow(x[i], y) for i = 0..7; call only where MP_CanUsePowLanes().
void MP_PowLanes(const float *x, float y, float *out);
