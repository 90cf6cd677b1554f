#pragma once
// The clamped bilinear sample of a 16-bit picture (3 channels per pixel) for
// eight positions, reading each row's two neighbours together: where every
// lane's right neighbour is the next pixel of the row (no lane on the last
// column), one 8-byte read at the left pixel and one 2 words on give the six
// values of the pair, so a row takes two 8-byte gathers instead of four
// 4-byte ones: half the loads. The same integers and mix as
// MP_tex2D16intBilinear's eight-lane form, so the same bits; other lanes,
// and processors without gathers, go through that sampler.

#include "engine/core/MP_interpol_lanes.h"

namespace MP_InterpolDetail {

#if defined(MP_INTERPOL_GATHER)
// The low and the high 32 bits of the 64-bit lanes of a (lanes 0..3) and b
// (lanes 4..7), as eight lanes in order.
__attribute__((target("avx2"))) inline __m256i LowHalves(__m256i a, __m256i b)
{
    const __m256 s = _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(2, 0, 2, 0));
    return _mm256_permute4x64_epi64(_mm256_castps_si256(s), _MM_SHUFFLE(3, 1, 2, 0));
}
__attribute__((target("avx2"))) inline __m256i HighHalves(__m256i a, __m256i b)
{
    const __m256 s = _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(3, 1, 3, 1));
    return _mm256_permute4x64_epi64(_mm256_castps_si256(s), _MM_SHUFFLE(3, 1, 2, 0));
}

// The three channels of the pixels at the offsets (left) and of the pixels
// after them (right). Words o .. o + 3 hold r0 g0 b0 r1, words o + 2 .. o + 5
// hold b0 r1 g1 b1; neither read leaves the right pixel.
__attribute__((target("avx2"))) inline void PairLanes(const uint16_t *picture, const int32_t *offset, MP_v8i left[3],
                                                     MP_v8i right[3])
{
    const auto *words = reinterpret_cast<const long long *>(picture);
    const __m256i o = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(offset));
    const __m128i o0 = _mm256_castsi256_si128(o), o1 = _mm256_extracti128_si256(o, 1);
    const __m128i two = _mm_set1_epi32(2);
    const __m256i first0 = _mm256_i32gather_epi64(words, o0, 2), first1 = _mm256_i32gather_epi64(words, o1, 2);
    const __m256i second0 = _mm256_i32gather_epi64(words, _mm_add_epi32(o0, two), 2);
    const __m256i second1 = _mm256_i32gather_epi64(words, _mm_add_epi32(o1, two), 2);
    const __m256i rg = LowHalves(first0, first1);   // r0 | g0 << 16
    const __m256i br = HighHalves(first0, first1);  // b0 | r1 << 16
    const __m256i gb = HighHalves(second0, second1); // g1 | b1 << 16
    const __m256i low = _mm256_set1_epi32(0xffff);
    left[0] = reinterpret_cast<MP_v8i>(_mm256_and_si256(rg, low));
    left[1] = reinterpret_cast<MP_v8i>(_mm256_srli_epi32(rg, 16));
    left[2] = reinterpret_cast<MP_v8i>(_mm256_and_si256(br, low));
    right[0] = reinterpret_cast<MP_v8i>(_mm256_srli_epi32(br, 16));
    right[1] = reinterpret_cast<MP_v8i>(_mm256_and_si256(gb, low));
    right[2] = reinterpret_cast<MP_v8i>(_mm256_srli_epi32(gb, 16));
}
#endif

// Asks for the picture 256 bytes after word offset (a hint: an address past
// the picture is never read).
inline void PrefetchAhead(const uint16_t *picture, int32_t offset)
{
    constexpr uintptr_t kAhead = 256;
    __builtin_prefetch(reinterpret_cast<const void *>(reinterpret_cast<uintptr_t>(picture + offset) + kAhead));
}

} // namespace MP_InterpolDetail

inline MP_RGBv8f MP_tex2D16intBilinearPairs(int width, int height, const uint16_t *picture, MP_v8f x, MP_v8f y)
{
    using namespace MP_InterpolDetail;
#if defined(MP_INTERPOL_GATHER)
    if (GatherLanesAvailable()) {
        const SAxisLanes ax = ClampAxisLanes(x, width);
        if (MP_AllLanes(ax.i1 == ax.i0 + 1)) {
            const STapsLanes t = TapsLanes(width, ax, ClampAxisLanes(y, height));
            // The next pixels of both rows are asked for ahead: a sample far
            // from its pixel moves along rows that no stream has fetched.
            for (const int32_t *row : {t.p00, t.p01})
                for (const int32_t lane : {row[0], row[MP_V8 - 1]})
                    PrefetchAhead(picture, lane);
            SNeighbourLanes n;
            PairLanes(picture, t.p00, n.p00, n.p10);
            PairLanes(picture, t.p01, n.p01, n.p11);
            return MP_RGBv8f{ToFloatLanes(MixLanes<kShift16>(n, t, 0)), ToFloatLanes(MixLanes<kShift16>(n, t, 1)),
                             ToFloatLanes(MixLanes<kShift16>(n, t, 2))};
        }
    }
#endif
    return MP_tex2D16intBilinear(width, height, picture, x, y);
}
