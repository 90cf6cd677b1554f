#pragma once
// Eight-lane forms of the samplers of MP_interpol.h: eight positions, one per
// lane, give eight samples with the same integer steps, lane for lane, as the
// one-pixel sampler of the same name gives for each position (its overload
// taking floats). Coordinates are brought into range and weighed in the
// vector registers; the texels are read with the processor's gather
// instruction where it has one (else lane by lane) and mixed in 32-bit
// lanes. Every product stays below 2^31, as in the one-pixel mix.

#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_interpol.h"

#include <cstdint>
#include <cstring>
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(MP_SANITIZER_BUILD)
#include <immintrin.h>
#define MP_INTERPOL_GATHER 1
#endif

struct MP_RGBv8f
{
    MP_v8f r;
    MP_v8f g;
    MP_v8f b;
};

struct MP_RGv8f
{
    MP_v8f r;
    MP_v8f g;
};

namespace MP_InterpolDetail {

struct SAxisLanes
{
    MP_v8i i0;
    MP_v8i i1;
    MP_v8i f;
};

// ClampAxis per lane.
inline SAxisLanes ClampAxisLanes(MP_v8f v, int size)
{
    const MP_v8f zero = MP_Splat<MP_v8f>(0.0f), last = MP_Splat<MP_v8f>(static_cast<float>(size - 1));
    v = v >= zero ? v : zero; // also NaN
    v = v > last ? last : v;
    const MP_v8i i = __builtin_convertvector(v, MP_v8i);
    const MP_v8i n = MP_v8i{} + size, top = MP_v8i{} + (size - 1), one = MP_v8i{} + 1;
    SAxisLanes a;
    a.i0 = i < n ? i : top;
    a.i1 = a.i0 + one < n ? a.i0 + one : top;
    a.f = __builtin_convertvector((v - __builtin_convertvector(i, MP_v8f)) * 16384.0f, MP_v8i);
    return a;
}

// WrapAxis per lane: lanes already in [0, size) as they are, the others
// through the one-pixel WrapCoordinate (its exact modulo).
inline SAxisLanes WrapAxisLanes(MP_v8f v, int size)
{
    const float s = static_cast<float>(size);
    if (!MP_AllLanes((v >= 0.0f) & (v < s)))
        for (int k = 0; k < MP_V8; ++k)
            v[k] = WrapCoordinate(v[k], size);
    const MP_v8i i = __builtin_convertvector(v, MP_v8i);
    const MP_v8i n = MP_v8i{} + size;
    SAxisLanes a;
    a.i0 = i < n ? i : i - n;
    const MP_v8i next = a.i0 + 1;
    a.i1 = next < n ? next : next - n;
    a.f = __builtin_convertvector((v - __builtin_convertvector(i, MP_v8f)) * 16384.0f, MP_v8i);
    return a;
}

// The offsets of the four neighbours' first channels (Taps per lane).
struct STapsLanes
{
    int32_t p00[MP_V8];
    int32_t p10[MP_V8];
    int32_t p01[MP_V8];
    int32_t p11[MP_V8];
    MP_v8i fx;
    MP_v8i fy;
};

inline STapsLanes TapsLanes(int width, const SAxisLanes &ax, const SAxisLanes &ay)
{
    const MP_v8i row0 = ay.i0 * width;
    const MP_v8i row1 = ay.i1 * width;
    const MP_v8i o00 = 3 * (row0 + ax.i0), o10 = 3 * (row0 + ax.i1), o01 = 3 * (row1 + ax.i0),
                 o11 = 3 * (row1 + ax.i1);
    STapsLanes t;
    std::memcpy(t.p00, &o00, sizeof o00);
    std::memcpy(t.p10, &o10, sizeof o10);
    std::memcpy(t.p01, &o01, sizeof o01);
    std::memcpy(t.p11, &o11, sizeof o11);
    t.fx = ax.f;
    t.fy = ay.f;
    return t;
}

// Channel c of the eight texels at the offsets, lane by lane.
template <typename T>
inline MP_v8i TexelLanes(const T *picture, const int32_t *offset, int c)
{
    const T *p = picture + c;
    return MP_v8i{p[offset[0]], p[offset[1]], p[offset[2]], p[offset[3]],
                  p[offset[4]], p[offset[5]], p[offset[6]], p[offset[7]]};
}

#if defined(MP_INTERPOL_GATHER)
// True when the processor can gather (asked once).
inline bool GatherLanesAvailable()
{
    static const bool can = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);
    return can;
}

// The three channels of eight 16-bit pixels by two gathers of 32-bit words:
// the first and second channel, and the second and third, so that no read
// leaves the pixel.
__attribute__((target("avx2"))) inline void GatherLanes(const uint16_t *picture, int, const int32_t *offset,
                                                       MP_v8i ch[3])
{
    const auto *words = reinterpret_cast<const int *>(picture);
    const __m256i o = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(offset));
    const __m256i low = _mm256_set1_epi32(0xffff);
    const __m256i w0 = _mm256_i32gather_epi32(words, o, 2);
    const __m256i w1 = _mm256_i32gather_epi32(words, _mm256_add_epi32(o, _mm256_set1_epi32(1)), 2);
    ch[0] = reinterpret_cast<MP_v8i>(_mm256_and_si256(w0, low));
    ch[1] = reinterpret_cast<MP_v8i>(_mm256_and_si256(w1, low));
    ch[2] = reinterpret_cast<MP_v8i>(_mm256_srli_epi32(w1, 16));
}

// The three channels of eight 8-bit texels by one gather of the 32-bit word
// at each texel; the last texel's word would end one byte past the texture,
// so it is read one byte earlier and shifted (textures of at least two
// texels; the caller reads a smaller one lane by lane).
__attribute__((target("avx2"))) inline void GatherLanes(const uint8_t *texture, int texels, const int32_t *offset,
                                                       MP_v8i ch[3])
{
    const __m256i o = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(offset));
    const __m256i over = _mm256_cmpgt_epi32(o, _mm256_set1_epi32(3 * texels - 4));
    const __m256i at = _mm256_add_epi32(o, over); // one byte earlier where over is -1
    const __m256i shift = _mm256_and_si256(over, _mm256_set1_epi32(8));
    const __m256i w = _mm256_srlv_epi32(_mm256_i32gather_epi32(reinterpret_cast<const int *>(texture), at, 1), shift);
    const __m256i low = _mm256_set1_epi32(0xff);
    ch[0] = reinterpret_cast<MP_v8i>(_mm256_and_si256(w, low));
    ch[1] = reinterpret_cast<MP_v8i>(_mm256_and_si256(_mm256_srli_epi32(w, 8), low));
    ch[2] = reinterpret_cast<MP_v8i>(_mm256_and_si256(_mm256_srli_epi32(w, 16), low));
}
#endif

// Channels first .. last of the eight texels at the offsets (texels: the
// picture's pixel count).
template <typename T>
inline void FetchLanes(const T *picture, int texels, const int32_t *offset, int first, int last, MP_v8i ch[3])
{
#if defined(MP_INTERPOL_GATHER)
    if (GatherLanesAvailable() && (sizeof(T) == 2 || texels >= 2)) {
        GatherLanes(picture, texels, offset, ch);
        return;
    }
#else
    (void)texels;
#endif
    for (int c = first; c <= last; ++c)
        ch[c] = TexelLanes(picture, offset, c);
}

// The four neighbours' channels first .. last.
struct SNeighbourLanes
{
    MP_v8i p00[3];
    MP_v8i p10[3];
    MP_v8i p01[3];
    MP_v8i p11[3];
};

template <typename T>
inline SNeighbourLanes NeighbourLanes(const T *picture, int texels, const STapsLanes &t, int first, int last)
{
    SNeighbourLanes n;
    FetchLanes(picture, texels, t.p00, first, last, n.p00);
    FetchLanes(picture, texels, t.p10, first, last, n.p10);
    FetchLanes(picture, texels, t.p01, first, last, n.p01);
    FetchLanes(picture, texels, t.p11, first, last, n.p11);
    return n;
}

// Mix per lane for channel c.
template <int ColumnShift>
inline MP_v8i MixLanes(const SNeighbourLanes &n, const STapsLanes &t, int c)
{
    const MP_v8i one = MP_v8i{} + kOne;
    const MP_v8i right = (t.fy * n.p11[c] + (one - t.fy) * n.p10[c]) >> ColumnShift;
    const MP_v8i left = (t.fy * n.p01[c] + (one - t.fy) * n.p00[c]) >> ColumnShift;
    return (t.fx * right + (one - t.fx) * left) >> 14;
}

template <int ColumnShift, typename T>
inline MP_v8i MixChannelLanes(const T *picture, int texels, const STapsLanes &t, int c)
{
    return MixLanes<ColumnShift>(NeighbourLanes(picture, texels, t, c, c), t, c);
}

inline MP_v8f ToFloatLanes(MP_v8i v) { return __builtin_convertvector(v, MP_v8f) * MP_INV65535; }

template <int ColumnShift, typename T>
inline MP_RGBv8f MixRGBLanes(const T *picture, int texels, const STapsLanes &t)
{
    const SNeighbourLanes n = NeighbourLanes(picture, texels, t, 0, 2);
    return MP_RGBv8f{ToFloatLanes(MixLanes<ColumnShift>(n, t, 0)), ToFloatLanes(MixLanes<ColumnShift>(n, t, 1)),
                     ToFloatLanes(MixLanes<ColumnShift>(n, t, 2))};
}

inline STapsLanes ClampedLanes(int width, int height, MP_v8f x, MP_v8f y)
{
    return TapsLanes(width, ClampAxisLanes(x, width), ClampAxisLanes(y, height));
}

inline STapsLanes WrappedLanes(int width, int height, MP_v8f x, MP_v8f y)
{
    return TapsLanes(width, WrapAxisLanes(x, width), WrapAxisLanes(y, height));
}

} // namespace MP_InterpolDetail

// ---------------------------------------------------------------------------
// Clamped

inline MP_RGBv8f MP_tex2D16intBilinear(int width, int height, const uint16_t *picture, MP_v8f x, MP_v8f y)
{
    using namespace MP_InterpolDetail;
    return MixRGBLanes<kShift16>(picture, width * height, ClampedLanes(width, height, x, y));
}

inline MP_RGBv8f MP_tex2D8intBilinear(int width, int height, const uint8_t *texture, MP_v8f x, MP_v8f y)
{
    using namespace MP_InterpolDetail;
    return MixRGBLanes<kShift8>(texture, width * height, ClampedLanes(width, height, x, y));
}

inline MP_RGv8f MP_tex2D8intBilinearRG(int width, int height, const uint8_t *texture, MP_v8f x, MP_v8f y)
{
    using namespace MP_InterpolDetail;
    const STapsLanes t = ClampedLanes(width, height, x, y);
    const SNeighbourLanes n = NeighbourLanes(texture, width * height, t, 0, 1);
    return MP_RGv8f{ToFloatLanes(MixLanes<kShift8>(n, t, 0)), ToFloatLanes(MixLanes<kShift8>(n, t, 1))};
}

// Green × 256, 0..65,280.
inline MP_v8i MP_tex2D8intBilinearGreenToInt(int width, int height, const uint8_t *texture, MP_v8f x, MP_v8f y)
{
    using namespace MP_InterpolDetail;
    return MixChannelLanes<kShift8>(texture, width * height, ClampedLanes(width, height, x, y), 1);
}

// ---------------------------------------------------------------------------
// Wrapped

inline MP_RGBv8f MP_tex2D8intBilinearSeemless(int width, int height, const uint8_t *texture, MP_v8f x, MP_v8f y)
{
    using namespace MP_InterpolDetail;
    return MixRGBLanes<kShift8>(texture, width * height, WrappedLanes(width, height, x, y));
}

inline MP_v8f MP_tex2D8intBilinearSeemlessG(int width, int height, const uint8_t *texture, MP_v8f x, MP_v8f y)
{
    using namespace MP_InterpolDetail;
    return ToFloatLanes(MixChannelLanes<kShift8>(texture, width * height, WrappedLanes(width, height, x, y), 1));
}

inline MP_RGBv8f MP_tex2D16intBilinearSeemless(int width, int height, const uint16_t *picture, MP_v8f x, MP_v8f y)
{
    using namespace MP_InterpolDetail;
    return MixRGBLanes<kShift16>(picture, width * height, WrappedLanes(width, height, x, y));
}

inline MP_v8f MP_tex2D16intBilinearSeemlessG(int width, int height, const uint16_t *picture, MP_v8f x, MP_v8f y)
{
    using namespace MP_InterpolDetail;
    return ToFloatLanes(MixChannelLanes<kShift16>(picture, width * height, WrappedLanes(width, height, x, y), 1));
}
