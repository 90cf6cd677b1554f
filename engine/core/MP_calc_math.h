#pragma once
// Single-precision math helpers of the engine.
//
// The operators call these in their per-pixel loops, so they are inline and
// stay in float: mixing in double would change results in the last bits and
// cost a conversion per call. The build forbids fused multiply-add and
// fast-math, so every platform computes the same values.

#include <cmath>

inline float MP_fabs(float x) { return std::fabs(x); }
inline float MP_sqrt(float x) { return std::sqrt(x); }
inline float MP_pow(float x, float y) { return std::pow(x, y); }
inline float MP_log(float x) { return std::log(x); }
inline float MP_exp(float x) { return std::exp(x); }

// Logarithm of a to the base b.
inline float MP_logb(float a, float b) { return std::log(a) / std::log(b); }

// A quotient of natural logarithms, not log2f: the two can differ in the last
// bit, and the engine's log tables are defined by this form.
inline float MP_log2(float x) { return std::log(x) / std::log(2.0f); }

// With a NaN operand these return the second argument; callers rely on the
// order of the comparison, not on IEEE minimum semantics.
inline float MP_min(float a, float b) { return a <= b ? a : b; }
inline float MP_max(float a, float b) { return a >= b ? a : b; }

inline int MP_imin(int a, int b) { return a <= b ? a : b; }
inline int MP_imax(int a, int b) { return a >= b ? a : b; }

// A NaN x passes through unchanged (neither comparison holds); stores into
// 16-bit pictures must guard against NaN themselves.
inline float MP_clamp(float x, float lo, float hi)
{
    if (x < lo)
        return lo;
    if (x > hi)
        return hi;
    return x;
}

// A slider value from a parameter record held to 0..1, NaN giving 0. Presets,
// project files and add-ons can carry any number; every slider that is
// defined on 0..1 (a radius slider above all: it sizes kernels and windows,
// and so the cost of the run) is read through this one function.
inline float MP_SliderFraction(float v)
{
    if (!(v > 0.0f))
        return 0.0f;
    return v < 1.0f ? v : 1.0f;
}

inline int MP_iclamp(int x, int lo, int hi)
{
    if (x < lo)
        return lo;
    if (x < hi)
        return x;
    return hi;
}

// -1, 0 or +1; both zeros and NaN give 0.
inline float MP_sign(float x)
{
    if (x > 0.0f)
        return 1.0f;
    if (x < 0.0f)
        return -1.0f;
    return 0.0f;
}

// The integer part of x, truncated toward zero, that stays defined for every
// float: NaN gives 0, values beyond the int range saturate at INT_MIN and
// INT_MAX. Every conversion of a value that comes from a parameter record
// (preset and project files, add-ons) goes through this one function: a plain
// cast of NaN or of a value outside int is undefined behaviour.
inline int MP_TruncToInt(float x)
{
    if (!(x == x))
        return 0;
    if (x >= 2147483648.0f)
        return 2147483647;
    if (x <= -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<int>(x);
}

// The same for an index into a table (or a picture side) of n entries: the
// integer part of x held to 0..n-1, NaN giving 0. The upper bound is compared
// in double, so that n - 1 stays exact for sides beyond 2^24.
inline int MP_TruncToIndex(float x, int n)
{
    if (!(x > 0.0f))
        return 0;
    if (static_cast<double>(x) >= static_cast<double>(n - 1))
        return n - 1;
    return static_cast<int>(x);
}

// Nearest int, halves away from zero. The addition is done in float, as the
// operators' fixed-point tables expect. x must lie within the int range.
inline int MP_f2int(float x)
{
    return x >= 0.0f ? static_cast<int>(x + 0.5f) : static_cast<int>(x - 0.5f);
}

inline void MP_swapf(float *a, float *b)
{
    const float t = *a;
    *a = *b;
    *b = t;
}

inline float MP_length(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

// Scales (*x, *y, *z) to unit length in place. A zero vector has no
// direction; it becomes the diagonal (1, 1, 1) / sqrt(3) so that lighting
// operators still get a usable normal.
inline void MP_normalize(float *x, float *y, float *z)
{
    const float length = MP_length(*x, *y, *z);
    if (length == 0.0f) {
        *x = 0.57735f;
        *y = 0.57735f;
        *z = 0.57735f;
        return;
    }
    *x = *x / length;
    *y = *y / length;
    *z = *z / length;
}
