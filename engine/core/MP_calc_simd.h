#pragma once
// Eight-lane single-precision vectors for the engine's hot loops, on the
// compiler's vector extensions. Every lane performs exactly the IEEE single
// operations the scalar code writes (the build forbids contraction and
// fast-math), so a vector path yields the same bits as the scalar path it
// stands for, lane by lane. The same source code can be instantiated for
// float (one pixel) and for MP_v8f (eight pixels) through the overloads below.

#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

typedef float MP_v8f __attribute__((vector_size(32)));
typedef int32_t MP_v8i __attribute__((vector_size(32)));
typedef uint16_t MP_v8u16 __attribute__((vector_size(16)));

constexpr int MP_V8 = 8;

// Loads and stores of consecutive floats, without alignment requirements.
inline float MP_LoadLanes(const float *p, float) { return *p; }
inline MP_v8f MP_LoadLanes(const float *p, MP_v8f)
{
    MP_v8f v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Eight consecutive 16-bit values, widened.
inline MP_v8i MP_LoadU16Lanes(const uint16_t *p)
{
    MP_v8u16 v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_convertvector(v, MP_v8i);
}

// Eight packed three-channel pixels (24 consecutive 16-bit values) as a
// lane per channel, and back: one contiguous run each way, interleaved by
// shuffles instead of 24 single moves.
typedef uint16_t MP_v16u16 __attribute__((vector_size(32)));
inline void MP_LoadPackedRGBLanes(const uint16_t *p, MP_v8i &r, MP_v8i &g, MP_v8i &b)
{
    MP_v8u16 v0;
    MP_v8u16 v1;
    MP_v8u16 v2;
    std::memcpy(&v0, p, sizeof v0);
    std::memcpy(&v1, p + 8, sizeof v1);
    std::memcpy(&v2, p + 16, sizeof v2);
    const MP_v16u16 ab = __builtin_shufflevector(v0, v1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const MP_v16u16 cc = __builtin_shufflevector(v2, v2, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7);
    r = __builtin_convertvector(__builtin_shufflevector(ab, cc, 0, 3, 6, 9, 12, 15, 18, 21), MP_v8i);
    g = __builtin_convertvector(__builtin_shufflevector(ab, cc, 1, 4, 7, 10, 13, 16, 19, 22), MP_v8i);
    b = __builtin_convertvector(__builtin_shufflevector(ab, cc, 2, 5, 8, 11, 14, 17, 20, 23), MP_v8i);
}
// r, g, b hold values 0..65535.
inline void MP_StorePackedRGBLanes(uint16_t *d, MP_v8i r, MP_v8i g, MP_v8i b)
{
    const MP_v8u16 r16 = __builtin_convertvector(r, MP_v8u16);
    const MP_v8u16 g16 = __builtin_convertvector(g, MP_v8u16);
    const MP_v8u16 b16 = __builtin_convertvector(b, MP_v8u16);
    const MP_v16u16 rg = __builtin_shufflevector(r16, g16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const MP_v16u16 bb = __builtin_shufflevector(b16, b16, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7);
    const MP_v8u16 v0 = __builtin_shufflevector(rg, bb, 0, 8, 16, 1, 9, 17, 2, 10);
    const MP_v8u16 v1 = __builtin_shufflevector(rg, bb, 18, 3, 11, 19, 4, 12, 20, 5);
    const MP_v8u16 v2 = __builtin_shufflevector(rg, bb, 13, 21, 6, 14, 22, 7, 15, 23);
    std::memcpy(d, &v0, sizeof v0);
    std::memcpy(d + 8, &v1, sizeof v1);
    std::memcpy(d + 16, &v2, sizeof v2);
}

template <typename T>
inline T MP_Lanes(const float *p)
{
    return MP_LoadLanes(p, T{});
}

template <typename T>
inline T MP_Splat(float x)
{
    return T{} + x;
}

inline float MP_Lane(float v, int) { return v; }
inline float MP_Lane(MP_v8f v, int i) { return v[i]; }

template <typename T>
constexpr int MP_LaneCount = sizeof(T) / sizeof(float);

// Table lookup per lane: table[index(v)] with the caller's index function.
template <typename F>
inline float MP_LookupLanes(const float *table, float v, F index)
{
    return table[index(v)];
}
// The lanes are gathered into registers: filled one by one in memory, the
// vector's reload would wait for eight separate stores.
template <typename F>
inline MP_v8f MP_LookupLanes(const float *table, MP_v8f v, F index)
{
    return MP_v8f{table[index(v[0])], table[index(v[1])], table[index(v[2])], table[index(v[3])],
                  table[index(v[4])], table[index(v[5])], table[index(v[6])], table[index(v[7])]};
}

// IEEE square root per lane.
inline float MP_SqrtLanes(float v) { return std::sqrt(v); }
inline MP_v8f MP_SqrtLanes(MP_v8f v)
{
#if defined(__SSE__)
    typedef float F4 __attribute__((vector_size(16)));
    const F4 lo = _mm_sqrt_ps(__builtin_shufflevector(v, v, 0, 1, 2, 3));
    const F4 hi = _mm_sqrt_ps(__builtin_shufflevector(v, v, 4, 5, 6, 7));
    return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
#else
    MP_v8f r = v;
    for (int i = 0; i < MP_V8; ++i)
        r[i] = std::sqrt(v[i]);
    return r;
#endif
}

// True when every lane of a comparison's mask is set.
inline bool MP_AllLanes(MP_v8i m)
{
    const MP_v8i a = m & __builtin_shufflevector(m, m, 4, 5, 6, 7, 0, 1, 2, 3);
    const MP_v8i b = a & __builtin_shufflevector(a, a, 2, 3, 0, 1, 2, 3, 0, 1);
    return (b[0] & b[1]) != 0;
}

// std::floor per lane, exact: lanes of magnitude 2^23 or more are whole
// already (and NaN stays NaN); a zero comes out as +0.
inline MP_v8f MP_FloorLanes(MP_v8f v)
{
    const MP_v8f magnitude = reinterpret_cast<MP_v8f>(reinterpret_cast<MP_v8i>(v) & 0x7fffffff);
    const MP_v8i small = magnitude < 8388608.0f;
    const MP_v8f t = __builtin_convertvector(__builtin_convertvector(small ? v : MP_v8f{}, MP_v8i), MP_v8f);
    const MP_v8f f = t > v ? t - 1.0f : t;
    return small ? f : v;
}

// MP_TruncToInt per lane: NaN gives 0, values beyond the int range its ends.
inline MP_v8i MP_TruncToIntLanes(MP_v8f x)
{
    const MP_v8i high = x >= 2147483648.0f;
    const MP_v8i low = x <= -2147483648.0f;
    const MP_v8i inside = (x == x) & ~high & ~low;
    const MP_v8i i = __builtin_convertvector(inside ? x : MP_v8f{}, MP_v8i);
    return high ? MP_v8i{} + 2147483647 : (low ? MP_v8i{} + (-2147483647 - 1) : i);
}

// (wr R + wg G + wb B) >> 14 of eight packed three-channel pixels. Exact
// (no sum leaves 32 bits) where MP_PackedLumLanesFit(wr, wg, wb) holds.
inline bool MP_PackedLumLanesFit(int64_t wr, int64_t wg, int64_t wb)
{
    return wr >= 0 && wg >= 0 && wb >= 0 && wr + wg + wb <= 65535;
}
inline MP_v8i MP_PackedLumLanes(const uint16_t *p, uint32_t wr, uint32_t wg, uint32_t wb)
{
    typedef uint32_t MP_v8u __attribute__((vector_size(32)));
    MP_v8i r, g, b;
    MP_LoadPackedRGBLanes(p, r, g, b);
    const MP_v8u sum = (MP_v8u)r * wr + (MP_v8u)g * wg + (MP_v8u)b * wb;
    return (MP_v8i)(sum >> 14);
}

// The 16-bit store per lane of a value on either scale: MP_StoreLevel's
// (Raw: levels 0..65535) or MP_StoreChannel's (fractions 0..1), truncated,
// held to the range, NaN giving 0.
template <bool Raw>
inline MP_v8i MP_StoreLanes(MP_v8f v)
{
    const MP_v8f top = MP_Splat<MP_v8f>(Raw ? 65535.0f : 1.0f);
    MP_v8f c = v > 0.0f ? v : MP_Splat<MP_v8f>(0.0f);
    c = c >= top ? top : c;
    return __builtin_convertvector(Raw ? c : 65535.0f * c, MP_v8i);
}

// Hot task functions are built twice, for the x86-64 baseline and for AVX2
// machines, and the loader picks the copy the processor can run. The body is
// flattened into each copy so that the lane helpers use the wider registers.
// Both copies compute the same bits: no contraction, IEEE single throughout.
// Sanitizer builds keep the plain single copy. The copy is chosen by a
// resolver that the dynamic loader calls while it relocates the program,
// before the sanitizer runtime is ready; GCC instruments that resolver too,
// and under ThreadSanitizer its first call into the runtime crashes the
// program at start. The sanitizers check the source code, which both copies
// share, so the single copy loses nothing for them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MP_SANITIZER_BUILD 1
#endif

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(MP_SANITIZER_BUILD)
#define MP_HOT_TASK __attribute__((target_clones("arch=x86-64-v3", "default"), flatten))
#else
#define MP_HOT_TASK
#endif
