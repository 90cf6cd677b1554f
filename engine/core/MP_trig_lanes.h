#pragma once
// Sine, cosine and arc tangent of many floats at once, each bit for bit the
// value the C library gives: GNU libc's sincosf in its FMA variant (the one
// it picks on every processor with AVX2 and FMA; GCC calls it for std::sin
// and std::cos of one argument) and its atan2f (the single-precision
// quadrant reduction and polynomial). Where the processor has AVX2 and FMA,
// eight values are taken at a time; arguments outside the ranges the lanes
// copy (the sine's tiny, large, infinite and NaN arguments; the arc
// tangent's zeros, infinities, NaN, x exactly 1 and quotients below 2^-29 or
// from 2^25 on) go to the library one by one, as does every value on other
// processors and where a sample compared once per process found another C
// library's results.

// sine[i], cosine[i] = sincosf(in[i]) for i < n; sine or cosine may be the
// same array as in.
void MP_SinCosLanes(const float *in, float *sine, float *cosine, int n);

// out[i] = std::atan2(y[i], x[i]) for i < n; out may be the same array as y
// or x.
void MP_Atan2Lanes(const float *y, const float *x, float *out, int n);

// True when both functions take eight values at a time on this machine (and
// the lanes are allowed).
bool MP_TrigLanesVectorised();

// Allows or forbids the lanes (allowed at start); forbidden, every value
// comes from the library. Tests compare both roads.
void MP_SetTrigLanes(bool allowed);
