#pragma once
// Natural logarithms of many floats at once, each bit for bit the value the C
// library's logf gives (glibc's table method with fused multiply-adds, the
// form it takes on every processor with FMA). Where the processor has AVX2 and
// FMA, eight values are taken at a time; arguments outside the normal positive
// range (zero, negatives, subnormals, infinities, NaN) and every value on
// other processors go to std::log one by one.

// out[i] = std::log(in[i]) for i < n; in and out may be the same array.
void MP_LogLanes(const float *in, float *out, int n);

// True when MP_LogLanes takes eight values at a time on this processor.
bool MP_LogLanesVectorised();
