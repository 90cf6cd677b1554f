#pragma once
// 1 / x on eight lanes without the divider, for loops whose divisions are
// their bottleneck: the processor's reciprocal estimate refined by two
// Newton steps on fused multiply-adds. The second step starts within about
// one unit in the last place and rounds once, which gives IEEE 1.0f / x for
// nearly every x; as the estimate differs between processors, a loop uses it
// only on a known, finite set of divisors that MP_ReciprocalLanesExact has
// compared with the division on this processor.
//
// The functions are built for AVX2 with FMA and may only be called where
// MP_CanUseReciprocalLanes() holds. Vectors pass through memory: a 256-bit
// value handed between code built with and without AVX is passed differently
// on each side.

#include <cstddef>

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define MP_HAVE_RECIPROCAL_LANES 1
#include <immintrin.h>

__attribute__((target("avx2,fma"))) inline __m256 MP_ReciprocalLanes(__m256 x)
{
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 r0 = _mm256_rcp_ps(x);
    const __m256 r1 = _mm256_fmadd_ps(r0, _mm256_fnmadd_ps(x, r0, one), r0);
    return _mm256_fmadd_ps(r1, _mm256_fnmadd_ps(x, r1, one), r1);
}
#endif

// True when the processor has AVX2 and FMA and the lanes are allowed.
bool MP_CanUseReciprocalLanes();

// Allows or forbids the reciprocal lanes (allowed at start): tests compare
// the loops that use them with their division form.
void MP_SetReciprocalLanes(bool allowed);

// True when MP_ReciprocalLanes gives exactly 1.0f / x[i] for every one of the
// n values (bit for bit); false where the processor cannot run the lanes.
bool MP_ReciprocalLanesExact(const float *x, size_t n);
