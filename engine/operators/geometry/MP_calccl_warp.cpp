#include "engine/operators/geometry/MP_calccl_warp.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_transform.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_interpol.h"
#include "engine/core/MP_interpol_lanes.h"
#include "engine/core/MP_log_lanes.h"
#include "engine/core/MP_trig_lanes.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_stages.h"
#include "engine/operators/geometry/MP_calccl_geometryframe.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#include <immintrin.h>
#if !defined(MP_SANITIZER_BUILD)
#define MP_WARP_GATHER 1
#endif
#endif

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kInward = MP_WARP_INWARD;

SWarpMapping s_mapping;

// Slider k of the record, held to 0..1.
inline float slider(const MP_Params *p, int row, int column = 0) { return MP_SliderFraction(p->p[row][column]); }

inline const SWarpMapping &mappingOf(const TaskFuncParams &params)
{
    return *static_cast<const STaskParamsV *>(params.block)->warp;
}

// A source position of output pixel (x, y) of a w x h picture; false when
// there is none (its angle is not finite).
using PositionFunction = bool (*)(const SWarpMapping &m, float w, float h, float x, float y, float *xs, float *ys);

// Rows are mapped in spans: first the source positions of a span (for the
// angle operators eight lanes at a time), then its samples.
constexpr int kSpan = 64;

struct SSpanPositions
{
    float xs[kSpan];
    float ys[kSpan];
    bool inside[kSpan]; // a position was found and lies inside the picture
};

// The positions of pixels x0 .. x0 + n - 1 of row y, one by one.
template <PositionFunction position>
void mapSpan(const SWarpMapping &m, float w, float h, int x0, int n, float y, SSpanPositions &s)
{
    for (int i = 0; i < n; ++i) {
        float xs = 0.0f, ys = 0.0f;
        const bool found = position(m, w, h, static_cast<float>(x0 + i), y, &xs, &ys);
        s.xs[i] = xs;
        s.ys[i] = ys;
        s.inside[i] = found && MP_WarpInside(xs, ys, w, h);
    }
}

// The clamped axis of the 14-bit sampler per lane: neighbour indexes and the
// weight of the second.
inline void clampAxisLanes(MP_v8f v, int size, MP_v8i &i0, MP_v8i &i1, MP_v8i &f)
{
    const MP_InterpolDetail::SAxisLanes a = MP_InterpolDetail::ClampAxisLanes(v, size);
    i0 = a.i0;
    i1 = a.i1;
    f = a.f;
}

// The corners of a span's samples: offsets of the upper left neighbour's
// first channel, of its right and lower neighbours from it, and the 14-bit
// weights of the second neighbour on each axis.
struct SSpanCorners
{
    alignas(32) int32_t corner[kSpan];
    alignas(32) int32_t across[kSpan];
    alignas(32) int32_t down[kSpan];
    alignas(32) int32_t fx[kSpan];
    alignas(32) int32_t fy[kSpan];
};

constexpr int kOne = 16384;

#if defined(MP_WARP_GATHER)
// The mix of eight lanes at a time with the processor's gather instruction,
// for processors that have it (warpGather): the same integer steps as the
// mix of one pixel in sampleSpan, into a plane per channel. A lane reads the
// 32-bit words at its first and second channel, so that no read leaves the
// pixel. Lanes up to the next multiple of eight past n are mixed too; their
// offsets are clamped into the picture like the others.
__attribute__((target("avx2"))) void mixSpanAvx2(const uint16_t *picture, const SSpanCorners &k, int n,
                                                 uint16_t planes[3][kSpan])
{
    const auto *words = reinterpret_cast<const int *>(picture);
    const __m256i one = _mm256_set1_epi32(kOne), low = _mm256_set1_epi32(0xffff), first = _mm256_set1_epi32(1);
    for (int i = 0; i < n; i += 8) {
        const __m256i c = _mm256_load_si256(reinterpret_cast<const __m256i *>(k.corner + i));
        const __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i *>(k.across + i));
        const __m256i d = _mm256_load_si256(reinterpret_cast<const __m256i *>(k.down + i));
        const __m256i wx = _mm256_load_si256(reinterpret_cast<const __m256i *>(k.fx + i));
        const __m256i wy = _mm256_load_si256(reinterpret_cast<const __m256i *>(k.fy + i));
        const __m256i vx = _mm256_sub_epi32(one, wx), vy = _mm256_sub_epi32(one, wy);
        const __m256i at[4] = {c, _mm256_add_epi32(c, a), _mm256_add_epi32(c, d),
                               _mm256_add_epi32(_mm256_add_epi32(c, d), a)};
        __m256i ch[4][3];
        for (int q = 0; q < 4; ++q) {
            const __m256i w0 = _mm256_i32gather_epi32(words, at[q], 2);
            const __m256i w1 = _mm256_i32gather_epi32(words, _mm256_add_epi32(at[q], first), 2);
            ch[q][0] = _mm256_and_si256(w0, low);
            ch[q][1] = _mm256_and_si256(w1, low);
            ch[q][2] = _mm256_srli_epi32(w1, 16);
        }
        for (int cc = 0; cc < 3; ++cc) {
            const __m256i right = _mm256_srai_epi32(
                _mm256_add_epi32(_mm256_mullo_epi32(wy, ch[3][cc]), _mm256_mullo_epi32(vy, ch[1][cc])), 14);
            const __m256i left = _mm256_srai_epi32(
                _mm256_add_epi32(_mm256_mullo_epi32(wy, ch[2][cc]), _mm256_mullo_epi32(vy, ch[0][cc])), 14);
            const __m256i v = _mm256_srai_epi32(
                _mm256_add_epi32(_mm256_mullo_epi32(wx, right), _mm256_mullo_epi32(vx, left)), 14);
            const __m128i packed = _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(planes[cc] + i), packed);
        }
    }
}

// True when the processor can gather (asked once per task).
bool warpGather()
{
    static const bool can = __builtin_cpu_supports("avx2") != 0;
    return can;
}
#endif

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define MP_WARP_PACKED 1
// The mix of sampleSpan for packed three-channel pictures without gathers:
// per pixel the upper pair of neighbours (the left pixel and the one after
// it) is read as 16 bytes, the lower pair too; one multiply-add of the
// interleaved pairs gives the vertical mix of both columns, a second the
// horizontal one: the same integer values as the mix of one pixel. Samples
// enter the multiply-add as signed words (v - 32768); adding 32768 x 16384
// to a pair's sum gives back the sum of the unsigned samples exactly. On
// the last column the clamped axis gives the right neighbour the weight 0
// (and the left one's offset), so whatever the 16 bytes hold after the left
// pixel does not reach the mix; the same holds for the last row. Two
// pixels are mixed at a time, one in each half of the registers. A pixel
// whose 16 bytes would pass the picture's end is mixed one channel at a
// time; a pixel's eight-byte store is completed by the next one's, the
// span's last pixel is stored as its six bytes.
struct SPackedMix
{
    const uint16_t *picture;
    size_t words;
    const SSpanCorners &k;
    const bool *inside;
    int n;
    alignas(32) int32_t vertical[kSpan];   // word pairs (kOne - wy, wy)
    alignas(32) int32_t horizontal[kSpan]; // word pairs (kOne - wx, wx)
};

// [L0 L1 L2 R0 R1 R2 . .] to [L0 R0 L1 R1 L2 R2 0 0]
#define MP_PACKED_PAIRS 0, 1, 6, 7, 2, 3, 8, 9, 4, 5, 10, 11, -1, -1, -1, -1

// The second mix of one pixel from its vertical mixes, [L0 L1 L2 R0] in low
// and [R1 R2 . .] in high as 32-bit values.
__attribute__((target("avx2"))) inline __m128i finishPixel(__m128i low, __m128i high, int32_t horizontal)
{
    const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i offset = _mm_set1_epi32(32768 * kOne);
    const __m128i columns = _mm_shuffle_epi8(_mm_xor_si128(_mm_packus_epi32(low, high), flip),
                                             _mm_setr_epi8(MP_PACKED_PAIRS));
    const __m128i mixed =
        _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(columns, _mm_set1_epi32(horizontal)), offset), 14);
    return _mm_packus_epi32(mixed, mixed);
}

__attribute__((target("avx2"))) inline void storePixel(uint16_t *out, __m128i result, bool last)
{
    if (!last) {
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out), result);
        return;
    }
    const uint32_t first = static_cast<uint32_t>(_mm_cvtsi128_si32(result));
    std::memcpy(out, &first, sizeof first);
    out[2] = static_cast<uint16_t>(_mm_extract_epi16(result, 2));
}

// True when pixel i's two 16-byte reads stay inside the picture.
inline bool pairReadable(const SPackedMix &m, int i)
{
    return static_cast<size_t>(m.k.corner[i]) + static_cast<size_t>(m.k.down[i]) + 8 <= m.words;
}

// One pixel of the span.
__attribute__((target("avx2"))) inline void mixOnePixel(const SPackedMix &m, int i, uint16_t *out)
{
    if (!m.inside[i]) {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    const size_t c = static_cast<size_t>(m.k.corner[i]), d = static_cast<size_t>(m.k.down[i]);
    if (c + d + 8 > m.words) {
        const int wy = m.k.fy[i], wx = m.k.fx[i];
        const uint16_t *p00 = m.picture + c;
        const uint16_t *p10 = p00 + m.k.across[i];
        const uint16_t *p01 = p00 + d;
        const uint16_t *p11 = p01 + m.k.across[i];
        for (int ch = 0; ch < 3; ++ch) {
            const int right = (wy * p11[ch] + (kOne - wy) * p10[ch]) >> 14;
            const int left = (wy * p01[ch] + (kOne - wy) * p00[ch]) >> 14;
            out[ch] = static_cast<uint16_t>((wx * right + (kOne - wx) * left) >> 14);
        }
        return;
    }
    const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i offset = _mm_set1_epi32(32768 * kOne);
    const __m128i top = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(m.picture + c)), flip);
    const __m128i bottom = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(m.picture + c + d)), flip);
    const __m128i vertical = _mm_set1_epi32(m.vertical[i]);
    const __m128i low =
        _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(top, bottom), vertical), offset), 14);
    const __m128i high =
        _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(top, bottom), vertical), offset), 14);
    storePixel(out, finishPixel(low, high, m.horizontal[i]), i + 1 == m.n);
}

__attribute__((target("avx2"))) void mixPackedSpan(const uint16_t *picture, size_t words, const SSpanCorners &k,
                                                   const bool *inside, int n, uint16_t *out)
{
    SPackedMix m{picture, words, k, inside, n, {}, {}};
    const __m256i one = _mm256_set1_epi32(kOne);
    for (int i = 0; i < n; i += MP_V8) {
        const __m256i wy = _mm256_load_si256(reinterpret_cast<const __m256i *>(k.fy + i));
        const __m256i wx = _mm256_load_si256(reinterpret_cast<const __m256i *>(k.fx + i));
        _mm256_store_si256(reinterpret_cast<__m256i *>(m.vertical + i),
                           _mm256_or_si256(_mm256_slli_epi32(wy, 16), _mm256_sub_epi32(one, wy)));
        _mm256_store_si256(reinterpret_cast<__m256i *>(m.horizontal + i),
                           _mm256_or_si256(_mm256_slli_epi32(wx, 16), _mm256_sub_epi32(one, wx)));
    }
    const __m256i flip = _mm256_set1_epi16(static_cast<short>(0x8000));
    const __m256i offset = _mm256_set1_epi32(32768 * kOne);
    const __m256i pairs = _mm256_setr_epi8(MP_PACKED_PAIRS, MP_PACKED_PAIRS);
    const __m256i halves = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
    int i = 0;
    for (; i + 1 < n; i += 2, out += 6) {
        if (!pairReadable(m, i) || !pairReadable(m, i + 1)) {
            mixOnePixel(m, i, out);
            mixOnePixel(m, i + 1, out + 3);
            continue;
        }
        const uint16_t *a = picture + k.corner[i], *b = picture + k.corner[i + 1];
        const __m256i top = _mm256_xor_si256(
            _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(a))),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i *>(b)), 1),
            flip);
        const __m256i bottom = _mm256_xor_si256(
            _mm256_inserti128_si256(
                _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(a + k.down[i]))),
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + k.down[i + 1])), 1),
            flip);
        const __m256i vertical = _mm256_permutevar8x32_epi32(
            _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(m.vertical + i))), halves);
        const __m256i horizontal = _mm256_permutevar8x32_epi32(
            _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(m.horizontal + i))), halves);
        const __m256i low = _mm256_srai_epi32(
            _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(top, bottom), vertical), offset), 14);
        const __m256i high = _mm256_srai_epi32(
            _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(top, bottom), vertical), offset), 14);
        const __m256i columns = _mm256_shuffle_epi8(_mm256_xor_si256(_mm256_packus_epi32(low, high), flip), pairs);
        const __m256i mixed =
            _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(columns, horizontal), offset), 14);
        const __m256i keep = _mm256_setr_epi32(inside[i] ? -1 : 0, inside[i] ? -1 : 0, 0, 0, inside[i + 1] ? -1 : 0,
                                               inside[i + 1] ? -1 : 0, 0, 0);
        const __m256i result = _mm256_and_si256(_mm256_packus_epi32(mixed, mixed), keep);
        storePixel(out, _mm256_castsi256_si128(result), false);
        storePixel(out + 3, _mm256_extracti128_si256(result, 1), i + 2 == n);
    }
    if (i < n)
        mixOnePixel(m, i, out);
}
#undef MP_PACKED_PAIRS

// True when the processor has AVX2 (asked once).
bool warpPacked()
{
    static const bool can = __builtin_cpu_supports("avx2") != 0;
    return can;
}
#endif

// A mixed channel as it is stored: as it is, or (ThroughFloat) through the
// float sample and the output conversion, as MP_StorePixel writes
// MP_tex2D16intBilinear's colour (which changes 512 of the 65,536 values).
template <bool ThroughFloat>
inline uint16_t storedMix(int v)
{
    if constexpr (ThroughFloat)
        return MP_StoreChannel(static_cast<float>(v) * MP_INV65535);
    return static_cast<uint16_t>(v);
}

#if defined(MP_WARP_PACKED)
// storedMix<true> of out[0 .. count) in place, sixteen values at a time with
// MP_StoreChannel's single-precision steps.
__attribute__((target("avx2"))) inline __m256i storeEightThroughFloat(__m128i words)
{
    const __m256 c = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(words)), _mm256_set1_ps(MP_INV65535));
    const __m256i truncated = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_set1_ps(65535.0f), c));
    const __m256 full = _mm256_cmp_ps(c, _mm256_set1_ps(1.0f), _CMP_GE_OQ);
    const __m256 some = _mm256_cmp_ps(c, _mm256_setzero_ps(), _CMP_GT_OQ);
    const __m256i held = _mm256_blendv_epi8(truncated, _mm256_set1_epi32(65535), _mm256_castps_si256(full));
    return _mm256_and_si256(held, _mm256_castps_si256(some));
}

__attribute__((target("avx2"))) void storeThroughFloat(uint16_t *out, int count)
{
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(out + i));
        const __m256i low = storeEightThroughFloat(_mm256_castsi256_si128(words));
        const __m256i high = storeEightThroughFloat(_mm256_extracti128_si256(words, 1));
        // The pack works in halves: [low 0-3, high 0-3 | low 4-7, high 4-7].
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i),
                            _mm256_permute4x64_epi64(_mm256_packus_epi32(low, high), 0xd8));
    }
    for (; i < count; ++i)
        out[i] = storedMix<true>(out[i]);
}
#endif

// The reduced tasks' samples of a span, as MP_tex2D16intBilinearToUShort
// gives them (ThroughFloat: as MP_StorePixel stores MP_tex2D16intBilinear's):
// coordinates clamped and weighed eight lanes at a time, then mixed (packed
// three-channel rows: two pixels at a time, mixPackedSpan, and through the
// float conversion sixteen values at a time; otherwise eight lanes at a time
// where the processor can gather, else pixel by pixel); black where there is
// no position inside.
template <bool ThroughFloat = false>
void sampleSpan(int width, int height, const uint16_t *picture, const SSpanPositions &s, int n, uint16_t *out,
                size_t step, bool gather)
{
    SSpanCorners k;
    for (int i = 0; i < n; i += MP_V8) {
        MP_v8i x0, x1, wx, y0, y1, wy;
        clampAxisLanes(MP_Lanes<MP_v8f>(s.xs + i), width, x0, x1, wx);
        clampAxisLanes(MP_Lanes<MP_v8f>(s.ys + i), height, y0, y1, wy);
        const MP_v8i row0 = y0 * width;
        const MP_v8i c = (row0 + x0) * 3, a = (x1 - x0) * 3, d = (y1 - y0) * (width * 3);
        std::memcpy(k.corner + i, &c, sizeof c);
        std::memcpy(k.across + i, &a, sizeof a);
        std::memcpy(k.down + i, &d, sizeof d);
        std::memcpy(k.fx + i, &wx, sizeof wx);
        std::memcpy(k.fy + i, &wy, sizeof wy);
    }
#if defined(MP_WARP_PACKED)
    if (step == 3 && warpPacked()) {
        mixPackedSpan(picture, static_cast<size_t>(width) * static_cast<size_t>(height) * 3, k, s.inside, n, out);
        if constexpr (ThroughFloat)
            storeThroughFloat(out, 3 * n);
        return;
    }
#endif
#if defined(MP_WARP_GATHER)
    if (gather) {
        alignas(32) uint16_t planes[3][kSpan];
        mixSpanAvx2(picture, k, n, planes);
        for (int i = 0; i < n; ++i, out += step) {
            const bool keep = s.inside[i];
            out[0] = keep ? storedMix<ThroughFloat>(planes[0][i]) : 0;
            out[1] = keep ? storedMix<ThroughFloat>(planes[1][i]) : 0;
            out[2] = keep ? storedMix<ThroughFloat>(planes[2][i]) : 0;
        }
        return;
    }
#endif
    (void)gather;
    for (int i = 0; i < n; ++i, out += step) {
        if (!s.inside[i]) {
            out[0] = out[1] = out[2] = 0;
            continue;
        }
        const uint16_t *p00 = picture + k.corner[i];
        const uint16_t *p10 = p00 + k.across[i];
        const uint16_t *p01 = p00 + k.down[i];
        const uint16_t *p11 = p01 + k.across[i];
        const int wy = k.fy[i], wx = k.fx[i];
        for (int c = 0; c < 3; ++c) {
            const int right = (wy * p11[c] + (kOne - wy) * p10[c]) >> 14;
            const int left = (wy * p01[c] + (kOne - wy) * p00[c]) >> 14;
            out[c] = storedMix<ThroughFloat>((wx * right + (kOne - wx) * left) >> 14);
        }
    }
}

// Rows ahead of the one being sampled whose source lines are asked for
// early: a span's lower neighbours come from a source row no earlier row of
// the span read, a row's length further on, which the processor's own
// prefetch does not follow.
constexpr int kRowsAhead = 2;

// Asks for the source lines that the span's positions, kRowsAhead rows
// lower, would read: a line for every eighth pixel. Only the speed depends on
// it.
inline void prefetchRowsAhead(const uint16_t *picture, int width, int height, const SSpanPositions &s, int n)
{
    const size_t rowLength = static_cast<size_t>(width) * 3;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    for (int i = 0; i < n; i += MP_V8) {
        const float x = s.xs[i], y = s.ys[i];
        if (!MP_WarpInside(x, y, w, h))
            continue;
        const int row = std::min(static_cast<int>(y) + kRowsAhead, height - 1);
        __builtin_prefetch(picture + static_cast<size_t>(row) * rowLength + static_cast<size_t>(x) * 3);
    }
}

template <PositionFunction position>
void warpReducedRows(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SWarpMapping &m = *block->warp;
    const int width = block->width, height = block->height;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const size_t step = block->DestinationStep();
    // Lanes past a row's end read what an earlier span left: zeros at first.
    SSpanPositions span{};
#if defined(MP_WARP_GATHER)
    const bool gather = warpGather();
#else
    const bool gather = false;
#endif
    // The rows are walked in columns of one span: the source pixels a span
    // reads are mostly the ones the span of the row above read, still in the
    // first-level cache, where a whole row would have pushed them out.
    for (int x0 = 0; x0 < width; x0 += kSpan) {
        const int n = std::min(kSpan, width - x0);
        for (int y = params.First(); y < params.End(); ++y) {
            mapSpan<position>(m, w, h, x0, n, static_cast<float>(y), span);
            prefetchRowsAhead(block->source, width, height, span, n);
            sampleSpan(width, height, block->source, span, n, block->DestinationRow(y) + x0 * step, step, gather);
        }
    }
}

template <PositionFunction position>
void warpFullRows(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const SWarpMapping &m = *block->warp;
    const int width = block->width, height = block->height;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const size_t step = block->DestinationStep();
    const int layerMethod = block->layer_method;
    const float opacity = block->opacity;
    SSpanPositions span{};
    for (int y = params.First(); y < params.End(); ++y) {
        uint16_t *out = block->DestinationRow(y);
        for (int x0 = 0; x0 < width; x0 += kSpan) {
            const int n = std::min(kSpan, width - x0);
            mapSpan<position>(m, w, h, x0, n, static_cast<float>(y), span);
            for (int i = 0; i < n; ++i, out += step) {
                const int x = x0 + i;
                const uint16_t *in = block->SourcePixel(x, y);
                float o;
                if (!geometryframe::InsideShapes(p, block, x, y, in, out, o))
                    continue;
                MP_RGBf e{0.0f, 0.0f, 0.0f};
                if (span.inside[i])
                    e = MP_tex2D16intBilinear(width, height, block->source, span.xs[i], span.ys[i]);
                MP_FinishPixel(in, e, layerMethod, opacity, o, out);
            }
        }
    }
}

// --- positions ----------------------------------------------------------------

// The source position at the scaled distance dp from the centre, at the
// angle a, from the sine table.
inline bool turnedPosition(const SWarpMapping &m, float a, float dp, float *xs, float *ys)
{
    float s, c;
    if (!MP_SineTableLookup(m.sines ? m.sines : MP_temp_table, a, &s, &c))
        return false;
    *xs = m.cx - s * dp;
    *ys = m.cy + c * dp;
    return true;
}

bool rotatePosition(const SWarpMapping &m, float, float, float x, float y, float *xs, float *ys)
{
    const float dx = x - m.cx, dy = y - m.cy;
    const float dp = std::sqrt(dx * dx + dy * dy) * m.inverseZoom * kInward;
    return turnedPosition(m, std::atan2(dy, dx) + m.angle + m.twist * dp, dp, xs, ys);
}

bool horizonPosition(const SWarpMapping &m, float, float, float x, float y, float *xs, float *ys)
{
    const float dx = x - m.cx, dy = y - m.cy;
    const float dp = std::sqrt(dx * dx + dy * dy) * m.inverseZoom * kInward;
    return turnedPosition(m, std::atan2(dy, dx) + m.angle, dp, xs, ys);
}

// atan2(y, x) per lane, within kAtanBound of the library's atan2f: the
// quotient of the smaller and the larger side brought below tan(pi/8), an odd
// polynomial, and the octant put back. Lanes with a side of 0 (or not finite)
// are left to the library by the caller.
constexpr float kAtanBound = 1.5e-6f; // three times the largest difference found over 10^8 positions

inline MP_v8f approxAtan2(MP_v8f y, MP_v8f x)
{
    const MP_v8f zero = MP_Splat<MP_v8f>(0.0f), one = MP_Splat<MP_v8f>(1.0f);
    const MP_v8f ax = x < zero ? -x : x, ay = y < zero ? -y : y;
    const MP_v8f big = ax > ay ? ax : ay, small = ax > ay ? ay : ax;
    const MP_v8f z = small / big;
    const auto beyond = z > MP_Splat<MP_v8f>(0.41421357f);
    const MP_v8f u = beyond ? (z - one) / (z + one) : z;
    const MP_v8f u2 = u * u;
    const MP_v8f poly = (((MP_Splat<MP_v8f>(8.05374449538e-2f) * u2 - 1.38776856032e-1f) * u2 + 1.99777106478e-1f) * u2
                         - 3.33329491539e-1f)
                            * u2 * u
                        + u;
    MP_v8f r = beyond ? poly + 0.78539816f : poly;
    r = ay > ax ? MP_Splat<MP_v8f>(1.5707964f) - r : r;
    r = x < zero ? MP_Splat<MP_v8f>(kPi) - r : r;
    return y < zero ? -r : r;
}

#if defined(MP_WARP_GATHER)
// The eight bools of a byte's bits, lowest bit first.
constexpr std::array<uint64_t, 256> kBoolBytes = [] {
    std::array<uint64_t, 256> t{};
    for (unsigned b = 0; b < 256; ++b)
        for (unsigned j = 0; j < 8; ++j)
            t[b] |= static_cast<uint64_t>((b >> j) & 1u) << (8 * j);
    return t;
}();

// The table part of turnedSpan, eight lanes at a time with gathers: sine and
// cosine of each lane's index, the position at its distance and the inside
// test, in the scalar loop's single-precision steps. Lanes up to the next
// multiple of eight past n are written too (their indexes are in the table).
// Returns a bit per pixel that must take the scalar mapping (scalar[i] set).
__attribute__((target("avx2"))) uint64_t turnedLookupsAvx2(const float *table, const int32_t *index,
                                                           const int32_t *scalar, const float *distance, int n,
                                                           float cx, float cy, float w, float h, SSpanPositions &s)
{
    static_assert(kSpan <= 64, "a bit per pixel of a span");
    uint64_t fallback = 0;
    const __m256i entries = _mm256_set1_epi32(0xffff), quarter = _mm256_set1_epi32(16384);
    const __m256 all = _mm256_castsi256_ps(_mm256_set1_epi32(-1)), zero = _mm256_setzero_ps();
    for (int i = 0; i < n; i += MP_V8) {
        const __m256i k = _mm256_and_si256(_mm256_load_si256(reinterpret_cast<const __m256i *>(index + i)), entries);
        const __m256i k2 = _mm256_and_si256(_mm256_add_epi32(k, quarter), entries);
        const __m256 sine = _mm256_mask_i32gather_ps(zero, table, k, all, 4);
        const __m256 cosine = _mm256_mask_i32gather_ps(zero, table, k2, all, 4);
        const __m256 d = _mm256_load_ps(distance + i);
        const __m256 xs = _mm256_sub_ps(_mm256_set1_ps(cx), _mm256_mul_ps(sine, d));
        const __m256 ys = _mm256_add_ps(_mm256_set1_ps(cy), _mm256_mul_ps(cosine, d));
        const __m256 inside = _mm256_and_ps(
            _mm256_and_ps(_mm256_cmp_ps(xs, zero, _CMP_GE_OQ), _mm256_cmp_ps(xs, _mm256_set1_ps(w), _CMP_LT_OQ)),
            _mm256_and_ps(_mm256_cmp_ps(ys, zero, _CMP_GE_OQ), _mm256_cmp_ps(ys, _mm256_set1_ps(h), _CMP_LT_OQ)));
        _mm256_storeu_ps(s.xs + i, xs);
        _mm256_storeu_ps(s.ys + i, ys);
        const uint64_t bools = kBoolBytes[static_cast<unsigned>(_mm256_movemask_ps(inside))];
        std::memcpy(s.inside + i, &bools, sizeof bools);
        const __m256i scalarLanes = _mm256_load_si256(reinterpret_cast<const __m256i *>(scalar + i));
        fallback |= static_cast<uint64_t>(static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(scalarLanes))))
                 << i;
    }
    return n < 64 ? fallback & ((uint64_t{1} << n) - 1) : fallback;
}
#endif

// The angle operators' positions of a span without an atan2 per pixel. The
// table index int((atan2 + rot [+ tw d']) x 10430.378) is a monotone chain of
// single-precision roundings of the angle, so evaluated at the approximate
// angle minus and plus its bound it encloses the index of the library's angle:
// where both ends truncate to the same integer, that integer is the index.
// The few pixels near an index step (a few in a hundred), on a centre row or
// column, or with a non-finite angle take the scalar mapping, so every pixel
// reads exactly the table entries of the scalar mapping.
template <PositionFunction position, bool Twist>
void turnedSpan(const SWarpMapping &m, float w, float h, int x0, int n, float y, SSpanPositions &s)
{
    constexpr float kEntriesPerRadian = 10430.378f;
    alignas(32) int32_t index[kSpan];
    alignas(32) int32_t scalar[kSpan];
    alignas(32) float distance[kSpan];
    const float *table = m.sines ? m.sines : MP_temp_table;
    const MP_v8f lane = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f};
    const MP_v8f dy = MP_Splat<MP_v8f>(y - m.cy);
    const MP_v8f zero = MP_Splat<MP_v8f>(0.0f), limit = MP_Splat<MP_v8f>(2.0e9f);
    for (int i = 0; i < n; i += MP_V8) {
        const MP_v8f dx = (MP_Splat<MP_v8f>(static_cast<float>(x0 + i)) + lane) - m.cx;
        const MP_v8f dp = MP_SqrtLanes(dx * dx + dy * dy) * m.inverseZoom * kInward;
        const MP_v8f a = approxAtan2(dy, dx);
        MP_v8f low = a - kAtanBound + m.angle, high = a + kAtanBound + m.angle;
        if (Twist) {
            const MP_v8f turn = m.twist * dp;
            low = low + turn;
            high = high + turn;
        }
        low = low * kEntriesPerRadian;
        high = high * kEntriesPerRadian;
        const MP_v8i sides = (dx != zero) & (dy != zero);
        const MP_v8i inRange = (low > -limit) & (high < limit) & sides;
        const MP_v8i il = __builtin_convertvector(inRange ? low : zero, MP_v8i);
        const MP_v8i ih = __builtin_convertvector(inRange ? high : zero, MP_v8i);
        const MP_v8i fallback = ~inRange | (il != ih);
        std::memcpy(index + i, &il, sizeof il);
        std::memcpy(scalar + i, &fallback, sizeof fallback);
        std::memcpy(distance + i, &dp, sizeof dp);
    }
#if defined(MP_WARP_GATHER)
    if (warpGather()) {
        for (uint64_t f = turnedLookupsAvx2(table, index, scalar, distance, n, m.cx, m.cy, w, h, s); f != 0; f &= f - 1) {
            const int i = __builtin_ctzll(f);
            float xs = 0.0f, ys = 0.0f;
            const bool found = position(m, w, h, static_cast<float>(x0 + i), y, &xs, &ys);
            s.xs[i] = xs;
            s.ys[i] = ys;
            s.inside[i] = found && MP_WarpInside(xs, ys, w, h);
        }
        return;
    }
#endif
    for (int i = 0; i < n; ++i) {
        float xs = 0.0f, ys = 0.0f;
        bool found = true;
        if (scalar[i] != 0) {
            found = position(m, w, h, static_cast<float>(x0 + i), y, &xs, &ys);
        } else {
            const int k = index[i] & 0xffff;
            xs = m.cx - table[k] * distance[i];
            ys = m.cy + table[(k + 16384) & 0xffff] * distance[i];
        }
        s.xs[i] = xs;
        s.ys[i] = ys;
        s.inside[i] = found && MP_WarpInside(xs, ys, w, h);
    }
}

template <>
void mapSpan<rotatePosition>(const SWarpMapping &m, float w, float h, int x0, int n, float y, SSpanPositions &s)
{
    turnedSpan<rotatePosition, true>(m, w, h, x0, n, y, s);
}

template <>
void mapSpan<horizonPosition>(const SWarpMapping &m, float w, float h, int x0, int n, float y, SSpanPositions &s)
{
    turnedSpan<horizonPosition, false>(m, w, h, x0, n, y, s);
}

bool twirlPosition(const SWarpMapping &m, float, float, float x, float y, float *xs, float *ys)
{
    const float dx = x - m.cx, dy = y - m.cy;
    const float d = std::sqrt(dx * dx + dy * dy);
    float a = std::atan2(dy, dx) - 1.5707964f;
    if (d < m.radius) {
        const float fall = 1.0f - d / m.radius;
        a = a + m.twist * d * (fall * fall);
    }
    return turnedPosition(m, a, d * m.inverseZoom * kInward, xs, ys);
}

bool magnetPosition(const SWarpMapping &m, float, float, float x, float y, float *xs, float *ys)
{
    const float dx = m.cx - x, dy = m.cy - y;
    const float d2 = dx * dx + dy * dy;
    const float r = m.radius;
    float x1 = x, y1 = y;
    // The centre pixel itself (D = 0) is not moved: there the shift has no
    // direction, and a radius of 0 would make it 0/0.
    if (d2 <= r * r && d2 > 0.0f) {
        const float d = std::sqrt(d2);
        const float t = std::fabs(2.0f * d / r - 1.0f);
        const float t2 = t * t, t4 = t2 * t2;
        const float shift = r * m.strength * (1.0f - t4 * t4);
        x1 = x + dx / d * shift;
        y1 = y + dy / d * shift;
    }
    *xs = (x1 - m.cx) * m.inverseZoom + m.cx;
    *ys = (y1 - m.cy) * m.inverseZoom + m.cy;
    return true;
}

bool airbagPosition(const SWarpMapping &m, float w, float h, float x, float y, float *xs, float *ys)
{
    const float ux = (x - w * m.u) / w;
    const float uy = (y - h * m.v) / h;
    const float r = std::sqrt(ux * ux + uy * uy);
    const float f = MP_temp_table[MP_TruncToIndex(32767.0f * r, MP_TABLE_SIZE)] / (r + 0.0001f);
    *xs = ux * f * w + w * m.u;
    *ys = uy * f * h + h * m.v;
    return true;
}

bool perspectivePosition(const SWarpMapping &m, float w, float h, float x, float y, float *xs, float *ys)
{
    const float zf = m.inverseZoom;
    float ym = (y - m.cy) * zf + m.cy;
    // A non-positive argument gives an infinite or undefined position, which
    // the inside test rejects.
    const float X = std::log(m.u / h * (ym - m.cy) + 1.0f);
    ym = ym - (ym - m.cy) * X;
    float xm = (x - m.cx) * zf + m.cx;
    xm = xm - (xm - m.cx) * X;
    const float Y = std::log(m.v / w * (xm - m.cx) + 1.0f);
    *xs = xm - (xm - m.cx) * Y;
    *ys = ym - Y * (ym - m.cy);
    return true;
}

// Perspective's positions of a span: the row's part of the mapping (its
// logarithm above all) once per span instead of once per pixel, the same
// single-precision steps in the same order as perspectivePosition.
//
// The column steps run eight lanes at a time and the logarithms of the span
// in one call of MP_LogLanes (the library's values). Lanes up to the next
// multiple of eight past n are mapped too; their positions are never used.
template <>
void mapSpan<perspectivePosition>(const SWarpMapping &m, float w, float h, int x0, int n, float y, SSpanPositions &s)
{
    const float zf = m.inverseZoom;
    float ym = (y - m.cy) * zf + m.cy;
    const float X = std::log(m.u / h * (ym - m.cy) + 1.0f);
    ym = ym - (ym - m.cy) * X;
    const float dym = ym - m.cy;
    const float slope = m.v / w;
    const MP_v8f lane = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f};
    const int lanes = (n + MP_V8 - 1) / MP_V8 * MP_V8;
    alignas(32) float xm[kSpan];
    alignas(32) float logs[kSpan];
    for (int i = 0; i < lanes; i += MP_V8) {
        MP_v8f v = ((MP_Splat<MP_v8f>(static_cast<float>(x0 + i)) + lane) - m.cx) * zf + m.cx;
        v = v - (v - m.cx) * X;
        const MP_v8f argument = slope * (v - m.cx) + 1.0f;
        std::memcpy(xm + i, &v, sizeof v);
        std::memcpy(logs + i, &argument, sizeof argument);
    }
    MP_LogLanes(logs, logs, lanes);
    const MP_v8f zero = MP_Splat<MP_v8f>(0.0f);
    for (int i = 0; i < lanes; i += MP_V8) {
        const MP_v8f v = MP_Lanes<MP_v8f>(xm + i), Y = MP_Lanes<MP_v8f>(logs + i);
        const MP_v8f xs = v - (v - m.cx) * Y;
        const MP_v8f ys = ym - Y * dym;
        const MP_v8i inside = (xs >= zero) & (xs < w) & (ys >= zero) & (ys < h);
        std::memcpy(s.xs + i, &xs, sizeof xs);
        std::memcpy(s.ys + i, &ys, sizeof ys);
        // The lanes' masks (0 or -1) narrowed to bytes of 0 or 1: eight bools.
        typedef int8_t V8Bytes __attribute__((vector_size(8)));
        const V8Bytes flags = __builtin_convertvector(inside, V8Bytes) & 1;
        std::memcpy(s.inside + i, &flags, sizeof flags);
    }
}

bool trapezPosition(const SWarpMapping &m, float w, float h, float x, float y, float *xs, float *ys)
{
    *xs = x;
    *ys = y;
    MP_KeystoneStretch(m.keystone, w, h, xs, ys);
    return true;
}

bool addFramePosition(const SWarpMapping &m, float, float, float x, float y, float *xs, float *ys)
{
    const float k = m.inverseZoom * kInward;
    *ys = (y - m.cy) * k + m.cy;
    *xs = (x - m.cx) * k + m.cx;
    return true;
}

// The centre of row `row` in pixels: fractions of the width and height.
void setCentre(SWarpMapping &m, const MP_Params *p, int row, float w, float h)
{
    m.cx = w * p->p[row][0];
    m.cy = h * p->p[row][1];
}

float twistOf(const MP_Params *p, int row, float scale)
{
    return (1.0f - slider(p, row) - 0.5f) * scale / p->previewscalingfactor;
}

} // namespace

// --- table stages ---------------------------------------------------------------

namespace {
// Rotate's sine table: it depends on nothing but the index, so it is
// computed once; the tasks read it, and each run leaves a copy in
// MP_temp_table as a table stage would.
const float *rotateSines()
{
    return MP_FixedTable([](int k) { return std::sin(static_cast<float>(k) * 9.5875264e-5f); });
}
} // namespace

void MP_TaskPre1_calcPixelHorizon(TaskFuncParams params) { MP_TaskPre1_RotateBuffer(params); }
void MP_TaskPre1_calcPixelTwirl(TaskFuncParams params) { MP_TaskPre1_RotateBuffer(params); }

void MP_TaskPre1_calcPixelAirbag(TaskFuncParams params)
{
    const SWarpMapping &m = mappingOf(params);
    const float inverse = 1.0f / m.zoom;
    for (int k = std::max(params.First(), 0); k < std::min(params.End(), MP_TABLE_SIZE); ++k)
        MP_temp_table[k] = std::pow(static_cast<float>(k) * 2.0f * (1.0f / 65535.0f), m.exponent) * inverse;
}

// --- main tasks -------------------------------------------------------------------

MP_HOT_TASK void MP_Task_calcPixelRotateReduced(TaskFuncParams params) { warpReducedRows<rotatePosition>(params); }
MP_HOT_TASK void MP_Task_calcPixelRotate(TaskFuncParams params) { warpFullRows<rotatePosition>(params); }
MP_HOT_TASK void MP_Task_calcPixelHorizonReduced(TaskFuncParams params) { warpReducedRows<horizonPosition>(params); }
MP_HOT_TASK void MP_Task_calcPixelHorizon(TaskFuncParams params) { warpFullRows<horizonPosition>(params); }
MP_HOT_TASK void MP_Task_calcPixelTwirlReduced(TaskFuncParams params) { warpReducedRows<twirlPosition>(params); }
MP_HOT_TASK void MP_Task_calcPixelTwirl(TaskFuncParams params) { warpFullRows<twirlPosition>(params); }
MP_HOT_TASK void MP_Task_calcPixelMagnetReduced(TaskFuncParams params) { warpReducedRows<magnetPosition>(params); }
MP_HOT_TASK void MP_Task_calcPixelMagnet(TaskFuncParams params) { warpFullRows<magnetPosition>(params); }
MP_HOT_TASK void MP_Task_calcPixelAirbagReduced(TaskFuncParams params) { warpReducedRows<airbagPosition>(params); }
MP_HOT_TASK void MP_Task_calcPixelAirbag(TaskFuncParams params) { warpFullRows<airbagPosition>(params); }
MP_HOT_TASK void MP_Task_calcPixelPerspectiveReduced(TaskFuncParams params)
{
    warpReducedRows<perspectivePosition>(params);
}
MP_HOT_TASK void MP_Task_calcPixelPerspective(TaskFuncParams params) { warpFullRows<perspectivePosition>(params); }
MP_HOT_TASK void MP_Task_calcPixelTrapezReduced(TaskFuncParams params) { warpReducedRows<trapezPosition>(params); }
MP_HOT_TASK void MP_Task_calcPixelTrapez(TaskFuncParams params) { warpFullRows<trapezPosition>(params); }
MP_HOT_TASK void MP_Task_calcPixelAddFrameReduced(TaskFuncParams params) { warpReducedRows<addFramePosition>(params); }
MP_HOT_TASK void MP_Task_calcPixelAddFrame(TaskFuncParams params) { warpFullRows<addFramePosition>(params); }

// --- frame ----------------------------------------------------------------------------

namespace {
// True when the pictures share no byte.
bool separatePictures(const uint16_t *src, size_t srcBytes, const uint16_t *dst, size_t dstBytes)
{
    const auto a = reinterpret_cast<uintptr_t>(src), b = reinterpret_cast<uintptr_t>(dst);
    return a + srcBytes <= b || b + dstBytes <= a;
}
} // namespace

int MP_RunWarpFrame(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                    unsigned dstItemSize, MP_Params *p, const SWarpMapping &mapping, const SWarpStages &stages)
{
    const size_t bytes = static_cast<size_t>(dstItemSize) * width * height;
    const bool direct = MP_BlockStageBlocks(static_cast<int>(height), MP_UI_GetIdealThreadCount()) == 1
                     && separatePictures(src, static_cast<size_t>(srcItemSize) * width * height, dst, bytes);
    // The scratch picture is had in either case, so that a run refuses
    // (and fails) on the same allocations whichever road it takes.
    auto *scratch = static_cast<uint16_t *>(MP_UpdateBuffer(bytes));
    if (!scratch)
        return -1;
    uint16_t *target = direct ? dst : scratch;
    if (stages.geometryRow >= 0
        && MP_calcPrepareGeometry(static_cast<int>(width), static_cast<int>(height), stages.geometryRow, p) != 0)
        return -1;
    if (direct && MP_UI_GetIsCalculatingCancelRequest() != 0)
        return MP_RESULT_CANCELLED;
    s_mapping = mapping;
    if (stages.fixedTable)
        s_mapping.sines = stages.fixedTable;
    // The shape preparation runs stages of its own through the block, so the
    // block is filled only now.
    STaskParamsV &block = TaskParamsV;
    block = STaskParamsV{};
    block.SetPictures(width, height, src, target, srcItemSize, dstItemSize);
    block.warp = &s_mapping;
    block.geometry_row = stages.geometryRow;
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    if (stages.table)
        MP_RunTableStage(stages.table, params);
    else if (stages.fixedTable && MP_UI_GetIsCalculatingCancelRequest() == 0)
        std::memcpy(MP_temp_table, stages.fixedTable, sizeof(float) * MP_TABLE_SIZE);
    bool full = false;
    if (stages.layerRow >= 0) {
        MP_SetLayerFields(block, p, stages.layerRow);
        full = MP_IsFullBlend(p, stages.layerRow);
    }
    const bool whole =
        MP_RunStripedMainPass(full ? stages.full : stages.reduced, params, static_cast<int>(height), stages.reportEvery);
    if (direct)
        return whole ? 0 : MP_RESULT_CANCELLED;
    // Dropped tasks leave rows of the scratch picture unwritten.
    if (MP_UI_GetIsCalculatingCancelRequest() != 0)
        return MP_RESULT_CANCELLED;
    MP_RunCopyStage(dst, scratch, bytes);
    return 0;
}

// --- entries ----------------------------------------------------------------------------

MP_WARP_ENTRY(MP_calcPixelRotate)
{
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    SWarpMapping m;
    m.angle = (1.0f - slider(p, 0) - 0.75f) * 2.0f * kPi;
    m.twist = twistOf(p, 1, 0.01f);
    m.inverseZoom = 1.0f / (1.0f + slider(p, 2));
    setCentre(m, p, 3, w, h);
    return MP_RunWarpFrame(width, height, src, dst, srcItemSize, dstItemSize, p, m,
                           {nullptr, MP_Task_calcPixelRotateReduced, MP_Task_calcPixelRotate, 4, 5, 8, rotateSines()});
}

MP_WARP_ENTRY(MP_calcPixelHorizon)
{
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    SWarpMapping m;
    m.angle = ((slider(p, 0) - 0.5f) / -18.0f + 1.0f + 0.5f - 0.75f) * 2.0f * kPi;
    m.inverseZoom = 1.0f / (1.0f + slider(p, 1));
    setCentre(m, p, 2, w, h);
    return MP_RunWarpFrame(width, height, src, dst, srcItemSize, dstItemSize, p, m,
                           {MP_TaskPre1_calcPixelHorizon, MP_Task_calcPixelHorizonReduced, MP_Task_calcPixelHorizon, 3,
                            4});
}

MP_WARP_ENTRY(MP_calcPixelTwirl)
{
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    SWarpMapping m;
    m.radius = std::min(w, h) * (slider(p, 0) + 0.001f) * 0.5f;
    m.twist = twistOf(p, 1, 0.01f);
    m.inverseZoom = 1.0f / (1.0f + slider(p, 2));
    setCentre(m, p, 3, w, h);
    return MP_RunWarpFrame(width, height, src, dst, srcItemSize, dstItemSize, p, m,
                           {MP_TaskPre1_calcPixelTwirl, MP_Task_calcPixelTwirlReduced, MP_Task_calcPixelTwirl, 4, 5});
}

MP_WARP_ENTRY(MP_calcPixelMagnet)
{
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    SWarpMapping m;
    m.strength = (2.0f * slider(p, 0) - 1.0f) * 0.05f;
    m.radius = std::min(w, h) * slider(p, 1);
    m.inverseZoom = 1.0f / (1.0f + slider(p, 2));
    setCentre(m, p, 3, w, h);
    return MP_RunWarpFrame(width, height, src, dst, srcItemSize, dstItemSize, p, m,
                           {nullptr, MP_Task_calcPixelMagnetReduced, MP_Task_calcPixelMagnet, 4, 5});
}

MP_WARP_ENTRY(MP_calcPixelAirbag)
{
    SWarpMapping m;
    m.exponent = 1.0f + 0.5f * slider(p, 0);
    m.zoom = 1.0f + slider(p, 1);
    m.u = p->p[2][0];
    m.v = p->p[2][1];
    return MP_RunWarpFrame(width, height, src, dst, srcItemSize, dstItemSize, p, m,
                           {MP_TaskPre1_calcPixelAirbag, MP_Task_calcPixelAirbagReduced, MP_Task_calcPixelAirbag, 3, 4});
}

MP_WARP_ENTRY(MP_calcPixelPerspective)
{
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    SWarpMapping m;
    m.u = -(slider(p, 0) - 0.5f);
    m.v = -(slider(p, 1) - 0.5f);
    m.inverseZoom = 1.0f / (slider(p, 2) + 1.0f);
    setCentre(m, p, 3, w, h);
    return MP_RunWarpFrame(width, height, src, dst, srcItemSize, dstItemSize, p, m,
                           {nullptr, MP_Task_calcPixelPerspectiveReduced, MP_Task_calcPixelPerspective, 4, 5});
}

MP_WARP_ENTRY(MP_calcPixelTrapez)
{
    SWarpMapping m;
    for (int i = 0; i < 4; ++i)
        m.keystone[i] = (slider(p, i) - 0.5f) * 2.0f;
    return MP_RunWarpFrame(width, height, src, dst, srcItemSize, dstItemSize, p, m,
                           {nullptr, MP_Task_calcPixelTrapezReduced, MP_Task_calcPixelTrapez, 4, 5});
}

MP_WARP_ENTRY(MP_calcPixelAddFrame)
{
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    SWarpMapping m;
    m.inverseZoom = 1.0f / (0.5f + 0.5f * slider(p, 0));
    setCentre(m, p, 1, w, h);
    return MP_RunWarpFrame(width, height, src, dst, srcItemSize, dstItemSize, p, m,
                           {nullptr, MP_Task_calcPixelAddFrameReduced, MP_Task_calcPixelAddFrame, 2, 3});
}

// --- RAW geometry -------------------------------------------------------------------------

void MP_RAWGeometryMapping(const MP_Params *p, float w, float h, float fittedZoom, SWarpMapping *m)
{
    const float k = slider(p, 0);
    const float a = 2.0f * std::fabs(k - 0.5f);
    const float a2 = a * a;
    const float strength = 9.5f * std::pow(a, 1.0f / 8.0f);
    const float size = 1.0f / (a2 * a2 * 0.4f + 1.0f);
    m->lens[0] = k;
    m->lens[1] = 10.0f - strength;
    m->lens[2] = k > 0.5f ? 1.0f / size : size;
    m->perspective[0] = slider(p, 1) - 0.5f;
    m->perspective[1] = slider(p, 2) - 0.5f;
    m->angle = ((slider(p, 3) - 0.5f) / -18.0f + 1.0f + 0.5f - 0.75f) * 2.0f * kPi;
    m->zoom = ((1.0f + slider(p, 4)) - 1.0f) + fittedZoom;
    m->inverseZoom = 1.0f / m->zoom;
    m->aspect = (slider(p, 5) - 0.5f) * 2.0f * 0.2f;
    m->shift[0] = (slider(p, 6, 0) - 0.5f) * 2.0f * 0.2f;
    m->shift[1] = (slider(p, 6, 1) - 0.5f) * 2.0f * 0.2f;
    setCentre(*m, p, 7, w, h);
    // The opposite sign of Trapez: 0.5 - p.
    for (int i = 0; i < 4; ++i)
        m->keystone[i] = (1.0f - slider(p, 9, i) - 0.5f) * 2.0f;
}

void MP_RAWGeometryPosition(const SWarpMapping &m, float w, float h, float x, float y, float *xs, float *ys)
{
    float sine, cosine, distance;
    MP_RAWGeometryDirection(m, w, h, x, y, &sine, &cosine, &distance);
    MP_RAWGeometryFinish(m, w, h, sine, cosine, distance, xs, ys);
}

namespace {

// Chunks of a fit block: one counter each.
constexpr int kFitChunks = 64;
int s_fitCounters[kFitChunks];

// One fit trial at the mapping's zoom: true when no border pixel maps
// outside. The blocks run one after the other and the trial stops at the
// first block that found one.
bool fitTrial(const TaskFuncParams &base, int height)
{
    const int n = std::max(1, MP_UI_GetIdealThreadCount());
    const int chunks = std::min(n, kFitChunks);
    const int blocks = MP_BlockStageBlocks(height, n);
    int first = 0;
    for (int k = 0; k < blocks; ++k) {
        std::fill(s_fitCounters, s_fitCounters + kFitChunks, 0);
        for (int j = 1; j <= chunks; ++j) {
            const int end = MP_BlockStageTaskEnd(j, k, blocks, height, chunks);
            if (end <= first)
                continue;
            TaskFuncParams params = base;
            params.SetRange(first, end);
            params.SetPart(j - 1);
            C_AddTask(MP_Coord_calcPixelRAWGeometry, params);
            first = end;
        }
        C_WaitTasks();
        int outside = 0;
        for (int c = 0; c < chunks; ++c)
            outside += s_fitCounters[c];
        if (outside != 0)
            return false;
    }
    return true;
}

} // namespace

void MP_Coord_calcPixelRAWGeometry(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SWarpMapping &m = *block->warp;
    const int slot = std::clamp(static_cast<int>(static_cast<uint32_t>(params.part)), 0, kFitChunks - 1);
    int &counter = m.fitCounters[slot];
    counter = 0;
    const int width = block->width, height = block->height;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    for (int y = params.First(); y < params.End() && counter == 0; ++y) {
        const int columnStep = (y == 0 || y == height - 1) ? 1 : std::max(width - 1, 1);
        for (int x = 0; x < width; x += columnStep) {
            float xs, ys;
            MP_RAWGeometryPosition(m, w, h, static_cast<float>(x), static_cast<float>(y), &xs, &ys);
            if (!MP_RAWGeometryInside(xs, ys, w, h))
                ++counter;
        }
    }
}

void MP_RAWGeometryDirectionLanes(const SWarpMapping &m, float slopeY, float radius, int lanes, float *px, float *py,
                                  float *pX, float *pY, float *pr)
{
    using V = MP_v8f;
    const float cx = m.cx, cy = m.cy;
    const auto load = [](const float *a, int i) { return MP_LoadLanes(a + i, V{}); };
    const auto store = [](float *a, int i, V v) { std::memcpy(a + i, &v, sizeof v); };
    for (int i = 0; i < lanes; i += MP_V8) {
        const V X = load(pX, i);
        V x1 = load(px, i);
        x1 = x1 - (x1 - cx) * X;
        store(px, i, x1);
        store(pY, i, slopeY * (x1 - cx) + 1.0f);
    }
    MP_LogLanes(pY, pY, lanes);
    for (int i = 0; i < lanes; i += MP_V8) {
        const V X = load(pX, i), Y = load(pY, i), x1 = load(px, i);
        V y1 = load(py, i);
        y1 = y1 - (y1 - cy) * X;
        const V dy = y1 - (y1 - cy) * Y - cy;
        const V dx = x1 - (x1 - cx) * Y - cx;
        store(pr, i, radius * MP_SqrtLanes(dx * dx + dy * dy));
        store(px, i, dx);
        store(py, i, dy);
    }
    // The direction's angle, then its sine and cosine into pX and pY.
    MP_Atan2Lanes(py, px, pX, lanes);
    for (int i = 0; i < lanes; i += MP_V8)
        store(pX, i, load(pX, i) + m.angle);
    MP_SinCosLanes(pX, pX, pY, lanes);
}

namespace {

// MP_RAWGeometryPosition for the pixels x0 .. x0 + n - 1 of row y: the
// arithmetic eight lanes at a time with the same single-precision steps in
// the same order; between those steps the logarithms, the arc tangents and
// the sines and cosines of the whole span in one call each of MP_LogLanes,
// MP_Atan2Lanes and MP_SinCosLanes (the library's values); the keystones
// only when one is set (at 0 they leave a position exactly as it is).
void rawGeometrySpan(const SWarpMapping &m, float w, float h, int x0, int n, float y, SSpanPositions &s)
{
    using V = MP_v8f;
    static_assert(kSpan % MP_V8 == 0, "a span is whole vectors");
    const V lane = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f};
    const float cx = m.cx, cy = m.cy;
    const bool lens = m.lens[0] != 0.5f;
    const float r0 = std::min(w, h), ld = m.lens[1];
    const float uy = (y - cy) / r0;
    const float yLens = y - h / 2.0f;
    const float slopeX = m.perspective[0] / h, slopeY = m.perspective[1] / w;
    const float radius = m.inverseZoom * kInward;
    const bool keystones = m.keystone[0] != 0.0f || m.keystone[1] != 0.0f || m.keystone[2] != 0.0f
                        || m.keystone[3] != 0.0f;
    const float aspect = 1.0f + m.aspect, shiftX = m.shift[0] * w, shiftY = m.shift[1] * h;
    // Whole vectors: the lanes past n are computed and not stored.
    const int lanes = (n + MP_V8 - 1) / MP_V8 * MP_V8;
    alignas(32) float px[kSpan], py[kSpan], pX[kSpan], pY[kSpan], pr[kSpan];
    const auto load = [](const float *a, int i) { return MP_LoadLanes(a + i, V{}); };
    const auto store = [](float *a, int i, V v) { std::memcpy(a + i, &v, sizeof v); };
    // Without the lens every lane's vertical perspective argument is the row's.
    const float rowX = lens ? 0.0f : std::log(slopeX * (y - cy) + 1.0f);
    for (int i = 0; i < lanes; i += MP_V8) {
        const V x = MP_Splat<V>(static_cast<float>(x0 + i)) + lane;
        V x1 = x, y1 = MP_Splat<V>(y);
        if (lens) {
            const V ux = (x - cx) / r0;
            const V rn = MP_SqrtLanes(ux * ux + uy * uy + ld * ld);
            const V f = (m.lens[0] > 0.5f ? ld / rn : rn / ld) * m.lens[2];
            x1 = (x - w / 2.0f) * f + w / 2.0f;
            y1 = yLens * f + h / 2.0f;
            store(pX, i, slopeX * (y1 - cy) + 1.0f);
        }
        store(px, i, x1);
        store(py, i, y1);
    }
    if (lens) {
        MP_LogLanes(pX, pX, lanes);
    } else {
        std::fill(pX, pX + lanes, rowX);
    }
    MP_RAWGeometryDirectionLanes(m, slopeY, radius, lanes, px, py, pX, pY, pr);
    for (int i = 0; i < lanes; i += MP_V8) {
        const V r = load(pr, i);
        V X0 = cx - load(pX, i) * r;
        V Y0 = cy + load(pY, i) * r;
        if (keystones) {
            for (int k = 0; k < MP_V8; ++k)
                MP_KeystoneStretch(m.keystone, w, h, &X0[k], &Y0[k]);
        }
        const V xs = (X0 - cx) / aspect + cx - shiftX;
        const V ys = (Y0 - cy) * aspect + cy - shiftY;
        // MP_RAWGeometryInside on eight lanes (false for NaN as well).
        const MP_v8i inside = (xs >= 0.0f) & (xs < w - 1.0f) & (ys >= 0.0f) & (ys < h - 1.0f);
        store(s.xs, i, xs);
        store(s.ys, i, ys);
        for (int k = 0; k < MP_V8; ++k)
            s.inside[i + k] = inside[k] != 0;
    }
}

} // namespace

MP_HOT_TASK void MP_Task_calcPixelRAWGeometry(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SWarpMapping &m = *block->warp;
    const int width = block->width, height = block->height;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const size_t step = block->DestinationStep();
#if defined(MP_WARP_GATHER)
    const bool gather = warpGather();
#else
    const bool gather = false;
#endif
    // In columns of one span, as the other warps (warpReducedRows).
    SSpanPositions span{};
    for (int x0 = 0; x0 < width; x0 += kSpan) {
        const int n = std::min(kSpan, width - x0);
        for (int y = params.First(); y < params.End(); ++y) {
            rawGeometrySpan(m, w, h, x0, n, static_cast<float>(y), span);
            sampleSpan<true>(width, height, block->source, span, n, block->DestinationRow(y) + x0 * step, step,
                             gather);
        }
    }
}

float MP_RAWGeometryFittedZoom(unsigned width, unsigned height, const MP_Params *p)
{
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    CEngineLocker lock;
    STaskParamsV &block = TaskParamsV;
    block = STaskParamsV{};
    block.width = static_cast<int>(width);
    block.height = static_cast<int>(height);
    block.warp = &s_mapping;
    const TaskFuncParams params = MP_MakeTaskParams(&block, const_cast<MP_Params *>(p));
    float trial = 5.01f, step = 5.0f, fitted = 5.01f;
    for (int t = 0; t < 20; ++t) {
        MP_RAWGeometryMapping(p, w, h, 0.0f, &s_mapping);
        // The trial is the whole zoom: the zoom slider is added only after the fit.
        s_mapping.zoom = trial;
        s_mapping.inverseZoom = 1.0f / trial;
        s_mapping.fitCounters = s_fitCounters;
        if (fitTrial(params, static_cast<int>(height))) {
            fitted = trial;
            trial -= std::fabs(step);
        } else {
            trial += std::fabs(step);
        }
        step *= 0.5f;
    }
    return fitted;
}

MP_WARP_ENTRY(MP_calcPixelRAWGeometry)
{
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const size_t bytes = static_cast<size_t>(dstItemSize) * width * height;
    // As MP_RunWarpFrame: a main pass of one block into a separate picture
    // writes it directly (its block runs whole or not at all); the scratch
    // picture is had in either case.
    const bool direct = MP_BlockStageBlocks(static_cast<int>(height), MP_UI_GetIdealThreadCount()) == 1
                     && separatePictures(src, static_cast<size_t>(srcItemSize) * width * height, dst, bytes);
    auto *scratch = static_cast<uint16_t *>(MP_UpdateBuffer(bytes));
    if (!scratch)
        return -1;
    CEngineLocker lock;
    float fitted = 1.0f;
    // The scratch picture is written only by the main pass: until then it
    // holds the fit's border directions when it has room for them.
    if (MP_TruncToInt(p->p[8][0]) != 0 && !MP_RAWGeometryFitOnBorder(width, height, p, scratch, bytes, &fitted))
        fitted = MP_RAWGeometryFittedZoom(width, height, p);
    if (direct && MP_UI_GetIsCalculatingCancelRequest() != 0)
        return MP_RESULT_CANCELLED;
    MP_RAWGeometryMapping(p, w, h, fitted, &s_mapping);
    STaskParamsV &block = TaskParamsV;
    block = STaskParamsV{};
    block.SetPictures(width, height, src, direct ? dst : scratch, srcItemSize, dstItemSize);
    block.warp = &s_mapping;
    // Every row is computed on its own: the rows go out in stripes.
    const bool whole =
        MP_RunStripedMainPass(MP_Task_calcPixelRAWGeometry, MP_MakeTaskParams(&block, p), static_cast<int>(height), 1);
    if (direct)
        return whole ? 0 : MP_RESULT_CANCELLED;
    if (MP_UI_GetIsCalculatingCancelRequest() != 0)
        return MP_RESULT_CANCELLED;
    MP_RunCopyStage(dst, scratch, bytes);
    return 0;
}

// --- chromatic zoom -------------------------------------------------------------------------

namespace {

template <bool Full>
void chromaticZoomRows(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SWarpMapping &m = *block->warp;
    const int width = block->width, height = block->height;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float diag = std::sqrt(w * w + h * h);
    const float inverse = 1.0f / m.zoom;
    using Sampler = float (*)(int, int, const uint16_t *, float, float);
    const Sampler samplers[3] = {MP_tex2D16intBilinearR, MP_tex2D16intBilinearG, MP_tex2D16intBilinearB};
    geometryframe::ForEachShapedPixel<Full>(params, [&](int x, int y, const uint16_t *in, uint16_t *out, float o) {
        const float dx = static_cast<float>(x) - m.cx, dy = static_cast<float>(y) - m.cy;
        const float rr = std::sqrt(dx * dx + dy * dy) / diag;
        float value[3];
        for (int c = 0; c < 3; ++c) {
            const float scale = rr * m.channelScale[c] + 1.0f;
            const float xc = dx * scale * inverse + m.cx;
            const float yc = scale * dy * inverse + m.cy;
            value[c] = MP_WarpInside(xc, yc, w, h) ? samplers[c](width, height, block->source, xc, yc) : 0.0f;
        }
        geometryframe::StoreShapedPixel<Full>(block, in, MP_RGBf{value[0], value[1], value[2]}, o, out);
    });
}

} // namespace

void MP_Task_calcPixelChromaticZoomReduced(TaskFuncParams params) { chromaticZoomRows<false>(params); }
void MP_Task_calcPixelChromaticZoom(TaskFuncParams params) { chromaticZoomRows<true>(params); }

MP_WARP_ENTRY(MP_calcPixelChromaticZoom)
{
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    SWarpMapping m;
    // Rows 0, 1, 2 scale green, blue and red; channelScale is red, green, blue.
    const int rows[3] = {2, 0, 1};
    float largest = 0.0f;
    for (int c = 0; c < 3; ++c) {
        const float d = slider(p, rows[c]) - 0.5f;
        m.channelScale[c] = MP_sign(d) * d * d * 2.0f * 0.05f;
        if (d > 0.0f)
            largest = std::max(largest, 4.0f * d * d);
    }
    m.zoom = 1.0f + 0.015f * largest;
    setCentre(m, p, 4, w, h);
    return MP_RunWarpFrame(width, height, src, dst, srcItemSize, dstItemSize, p, m,
                           {nullptr, MP_Task_calcPixelChromaticZoomReduced, MP_Task_calcPixelChromaticZoom, 5, 6});
}
