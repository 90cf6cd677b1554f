#pragma once
// What the processor offers the engine's hand-written lanes, asked once per
// process.

// True where AVX2 and FMA code runs: the lanes that copy the C library's own
// FMA variants (its logarithm, power, sine, cosine, arc tangent) need both,
// and on such a processor the library picks those variants itself.
inline bool MP_ProcessorHasAvx2Fma()
{
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
    static const bool can = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"));
    return can;
#else
    return false;
#endif
}
