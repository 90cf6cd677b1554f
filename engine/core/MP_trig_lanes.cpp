#include "engine/core/MP_trig_lanes.h"

#include "engine/core/MP_calc_cpu.h"
#include "engine/core/MP_librarylanes.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#include <immintrin.h>
#define MP_TRIG_LANES 1
#endif

namespace {

// The library's sine and cosine of one argument (GNU extension).
inline void librarySinCos(float x, float *s, float *c) { ::sincosf(x, s, c); }

#if defined(MP_TRIG_LANES)

constexpr double bitsDouble(uint64_t u) { return std::bit_cast<double>(u); }
constexpr float bitsFloat(uint32_t u) { return std::bit_cast<float>(u); }

// --- sine and cosine ------------------------------------------------------------------------
// The library's reduction for |x| < 120: n = the nearest quadrant through a
// prescaled 2 / pi and a truncating conversion, r = x - n pi / 2 in one
// fused step; then the two polynomials in double precision, each fused
// multiply-add where the library has one, cosine's negated in quadrants 2
// and 3, sine and cosine swapped in odd quadrants.
constexpr double kHalfPiInverse = bitsDouble(0x41645f306dc9c883ull); // 2 / pi * 2^24
constexpr double kHalfPi = bitsDouble(0x3ff921fb54442d18ull);
constexpr double kC0 = bitsDouble(0x3ff0000000000000ull);
constexpr double kC1 = bitsDouble(0xbfdffffffd0c621cull);
constexpr double kC2 = bitsDouble(0x3fa55553e1068f19ull);
constexpr double kC3 = bitsDouble(0xbf56c087e89a359dull);
constexpr double kC4 = bitsDouble(0x3ef99343027bf8c3ull);
constexpr double kS1 = bitsDouble(0xbfc555545995a603ull);
constexpr double kS2 = bitsDouble(0x3f81107605230bc4ull);
constexpr double kS3 = bitsDouble(0xbf2994eb3774cf24ull);
// The lanes' range by the top twelve bits of |x|: from 2^-12 (below it the
// library returns x and 1) to below 120 (from there its exact reduction).
constexpr int kSinCosLowest = 0x398;
constexpr int kSinCosHighest = 0x42e;

// Four of the eight lanes.
__attribute__((target("avx2,fma"))) inline void sinCosFour(__m128 y, __m128 &sine, __m128 &cosine)
{
    const __m256d x = _mm256_cvtps_pd(y);
    const __m256d scaled = _mm256_mul_pd(x, _mm256_set1_pd(kHalfPiInverse));
    const __m128i n =
        _mm_srai_epi32(_mm_add_epi32(_mm256_cvttpd_epi32(scaled), _mm_set1_epi32(0x800000)), 24);
    const __m256d r = _mm256_fnmadd_pd(_mm256_cvtepi32_pd(n), _mm256_set1_pd(kHalfPi), x);
    // The sine's sign: negative in quadrants 1 and 2 (n ^ n >> 1 odd).
    const __m128i negative = _mm_and_si128(_mm_xor_si128(n, _mm_srli_epi32(n, 1)), _mm_set1_epi32(1));
    const __m256d rs = _mm256_xor_pd(r, _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_cvtepi32_epi64(negative), 63)));
    const __m256d r2 = _mm256_mul_pd(r, r);
    const __m256d s1 = _mm256_fmadd_pd(r2, _mm256_set1_pd(kS3), _mm256_set1_pd(kS2));
    const __m256d c2 = _mm256_fmadd_pd(r2, _mm256_set1_pd(kC4), _mm256_set1_pd(kC3));
    const __m256d r3 = _mm256_mul_pd(r2, rs);
    const __m256d r4 = _mm256_mul_pd(r2, r2);
    const __m256d r5 = _mm256_mul_pd(r2, r3);
    const __m256d r6 = _mm256_mul_pd(r2, r4);
    const __m256d c1 = _mm256_fmadd_pd(r2, _mm256_set1_pd(kC1), _mm256_set1_pd(kC0));
    const __m256d s = _mm256_fmadd_pd(r3, _mm256_set1_pd(kS1), rs);
    const __m256d c = _mm256_fmadd_pd(r4, _mm256_set1_pd(kC2), c1);
    const __m128 sinePoly = _mm256_cvtpd_ps(_mm256_fmadd_pd(s1, r5, s));
    // Quadrants 2 and 3 take the negated cosine polynomial; negating every
    // coefficient negates each rounded step, so the sign bit is flipped.
    const __m128 cosinePoly = _mm_xor_ps(_mm256_cvtpd_ps(_mm256_fmadd_pd(c2, r6, c)),
                                         _mm_castsi128_ps(_mm_slli_epi32(_mm_and_si128(n, _mm_set1_epi32(2)), 30)));
    const __m128 odd = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(n, _mm_set1_epi32(1)), _mm_set1_epi32(1)));
    sine = _mm_blendv_ps(sinePoly, cosinePoly, odd);
    cosine = _mm_blendv_ps(cosinePoly, sinePoly, odd);
}

// Eight values; the returned mask has a bit set for each lane outside the
// lanes' range (left to the caller).
__attribute__((target("avx2,fma"))) inline unsigned sinCosEight(__m256 x, float *sine, float *cosine)
{
    const __m256i top = _mm256_srli_epi32(_mm256_and_si256(_mm256_castps_si256(x), _mm256_set1_epi32(0x7fffffff)), 20);
    const __m256i outside = _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(kSinCosLowest), top),
                                            _mm256_cmpgt_epi32(top, _mm256_set1_epi32(kSinCosHighest)));
    __m128 sineLow, cosineLow, sineHigh, cosineHigh;
    sinCosFour(_mm256_castps256_ps128(x), sineLow, cosineLow);
    sinCosFour(_mm256_extractf128_ps(x, 1), sineHigh, cosineHigh);
    _mm256_storeu_ps(sine, _mm256_set_m128(sineHigh, sineLow));
    _mm256_storeu_ps(cosine, _mm256_set_m128(cosineHigh, cosineLow));
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(outside)));
}

__attribute__((target("avx2,fma"))) void sinCosLanesAvx2(const float *in, float *sine, float *cosine, int n)
{
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 x = _mm256_loadu_ps(in + i);
        unsigned outside = sinCosEight(x, sine + i, cosine + i);
        if (outside == 0)
            continue;
        alignas(32) float arguments[8];
        _mm256_store_ps(arguments, x);
        while (outside != 0) {
            const int k = __builtin_ctz(outside);
            librarySinCos(arguments[k], sine + i + k, cosine + i + k);
            outside &= outside - 1;
        }
    }
    for (; i < n; ++i) {
        const float x = in[i];
        librarySinCos(x, sine + i, cosine + i);
    }
}

// --- arc tangent ----------------------------------------------------------------------------
// The library's atan2f for finite non-zero y and x: the arc tangent of
// |y / x| by its four reduction intervals and its odd and even polynomials
// (single precision, no fused steps, in its order), then the quadrant.
constexpr float kAtanHigh[4] = {bitsFloat(0x3eed6338u), bitsFloat(0x3f490fdau), bitsFloat(0x3f7b985eu),
                                bitsFloat(0x3fc90fdau)};
constexpr float kAtanLow[4] = {bitsFloat(0x31ac3769u), bitsFloat(0x33222168u), bitsFloat(0x33140fb4u),
                               bitsFloat(0x33a22168u)};
// Odd polynomial (in w = t^4, times t^2) and even one (times t^4); the even
// one's negative coefficients as the library subtracts them.
constexpr float kOdd[6] = {bitsFloat(0x3c8569d7u), bitsFloat(0x3d4bda59u), bitsFloat(0x3d886b35u),
                           bitsFloat(0x3dba2e6eu), bitsFloat(0x3e124925u), bitsFloat(0x3eaaaaabu)};
constexpr float kEvenFirst = bitsFloat(0xbd15a221u);
constexpr float kEvenSubtracted[4] = {bitsFloat(0x3d6ef16bu), bitsFloat(0x3d9d8795u), bitsFloat(0x3de38e38u),
                                      bitsFloat(0x3e4ccccdu)};
constexpr float kPi = bitsFloat(0x40490fdbu);
constexpr float kPiLowNegated = bitsFloat(0x33bbbd2eu);
// Interval bounds of |y / x| by bits: 7/16, 11/16, 19/16, 39/16; the lanes'
// range 2^-29 .. below 2^25.
constexpr int kAtanBounds[4] = {0x3ee00000, 0x3f300000, 0x3f980000, 0x401c0000};
constexpr int kAtanLowest = 0x31000000;
constexpr int kAtanHighest = 0x4bffffff;

__attribute__((target("avx2,fma"))) inline __m256 select(__m256 a, __m256 b, __m256i take) // take ? b : a
{
    return _mm256_blendv_ps(a, b, _mm256_castsi256_ps(take));
}

__attribute__((target("avx2,fma"))) inline unsigned atan2Eight(__m256 y, __m256 x, float *out)
{
    const __m256i hx = _mm256_castps_si256(x), hy = _mm256_castps_si256(y);
    const __m256i magnitude = _mm256_set1_epi32(0x7fffffff);
    const __m256i ix = _mm256_and_si256(hx, magnitude), iy = _mm256_and_si256(hy, magnitude);
    const __m256 q = _mm256_div_ps(_mm256_castsi256_ps(iy), _mm256_castsi256_ps(ix)); // = fabsf(y / x)
    const __m256i iq = _mm256_castps_si256(q);
    // Lanes for the library: a zero, infinite or NaN argument, x exactly 1,
    // exponents more than 60 apart, a quotient outside the lanes' range.
    const __m256i zero = _mm256_setzero_si256();
    const __m256i k = _mm256_srai_epi32(_mm256_sub_epi32(iy, ix), 23);
    __m256i outside = _mm256_or_si256(_mm256_cmpeq_epi32(ix, zero), _mm256_cmpeq_epi32(iy, zero));
    outside = _mm256_or_si256(outside, _mm256_cmpgt_epi32(ix, _mm256_set1_epi32(0x7f7fffff)));
    outside = _mm256_or_si256(outside, _mm256_cmpgt_epi32(iy, _mm256_set1_epi32(0x7f7fffff)));
    outside = _mm256_or_si256(outside, _mm256_cmpeq_epi32(hx, _mm256_set1_epi32(0x3f800000)));
    outside = _mm256_or_si256(outside, _mm256_cmpgt_epi32(k, _mm256_set1_epi32(60)));
    outside = _mm256_or_si256(outside, _mm256_cmpgt_epi32(_mm256_set1_epi32(-60), k));
    outside = _mm256_or_si256(outside, _mm256_cmpgt_epi32(_mm256_set1_epi32(kAtanLowest), iq));
    outside = _mm256_or_si256(outside, _mm256_cmpgt_epi32(iq, _mm256_set1_epi32(kAtanHighest)));
    // The reduction: t = q below 7/16, else (2q - 1) / (q + 2), (q - 1) /
    // (q + 1), (q - 1.5) / (1.5q + 1), -1 / q by interval; one division,
    // by 1 for the first.
    const __m256 one = _mm256_set1_ps(1.0f);
    __m256i in[4];
    for (int j = 0; j < 4; ++j)
        in[j] = _mm256_cmpgt_epi32(iq, _mm256_set1_epi32(kAtanBounds[j] - 1));
    __m256 numerator = q, denominator = one;
    numerator = select(numerator, _mm256_sub_ps(_mm256_add_ps(q, q), one), in[0]);
    denominator = select(denominator, _mm256_add_ps(q, _mm256_set1_ps(2.0f)), in[0]);
    numerator = select(numerator, _mm256_sub_ps(q, one), in[1]);
    denominator = select(denominator, _mm256_add_ps(q, one), in[1]);
    numerator = select(numerator, _mm256_sub_ps(q, _mm256_set1_ps(1.5f)), in[2]);
    denominator = select(denominator, _mm256_add_ps(_mm256_mul_ps(q, _mm256_set1_ps(1.5f)), one), in[2]);
    numerator = select(numerator, _mm256_set1_ps(-1.0f), in[3]);
    denominator = select(denominator, q, in[3]);
    const __m256 t = _mm256_div_ps(numerator, denominator);
    const __m256 z = _mm256_mul_ps(t, t);
    const __m256 w = _mm256_mul_ps(z, z);
    __m256 odd = _mm256_set1_ps(kOdd[0]);
    for (int j = 1; j < 6; ++j)
        odd = _mm256_add_ps(_mm256_mul_ps(odd, w), _mm256_set1_ps(kOdd[j]));
    odd = _mm256_mul_ps(odd, z);
    __m256 even = _mm256_set1_ps(kEvenFirst);
    for (int j = 0; j < 4; ++j)
        even = _mm256_sub_ps(_mm256_mul_ps(even, w), _mm256_set1_ps(kEvenSubtracted[j]));
    even = _mm256_mul_ps(even, w);
    const __m256 tail = _mm256_mul_ps(_mm256_add_ps(odd, even), t);
    __m256 high = _mm256_set1_ps(kAtanHigh[0]), low = _mm256_set1_ps(kAtanLow[0]);
    for (int j = 1; j < 4; ++j) {
        high = select(high, _mm256_set1_ps(kAtanHigh[j]), in[j]);
        low = select(low, _mm256_set1_ps(kAtanLow[j]), in[j]);
    }
    const __m256 reduced = _mm256_sub_ps(high, _mm256_sub_ps(_mm256_sub_ps(tail, low), t));
    const __m256 a = select(_mm256_sub_ps(t, tail), reduced, in[0]);
    // The quadrant: -a for y < 0 < x, pi - (a - pi_lo) for x < 0 <= y,
    // (a - pi_lo) - pi for both negative.
    const __m256i yNegative = _mm256_cmpgt_epi32(zero, hy), xNegative = _mm256_cmpgt_epi32(zero, hx);
    const __m256 shifted = _mm256_add_ps(a, _mm256_set1_ps(kPiLowNegated));
    const __m256 left = select(_mm256_sub_ps(_mm256_set1_ps(kPi), shifted), _mm256_sub_ps(shifted, _mm256_set1_ps(kPi)),
                               yNegative);
    const __m256 right = _mm256_xor_ps(a, _mm256_and_ps(_mm256_castsi256_ps(yNegative), _mm256_set1_ps(-0.0f)));
    _mm256_storeu_ps(out, select(right, left, xNegative));
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(outside)));
}

__attribute__((target("avx2,fma"))) void atan2LanesAvx2(const float *y, const float *x, float *out, int n)
{
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 vy = _mm256_loadu_ps(y + i), vx = _mm256_loadu_ps(x + i);
        unsigned outside = atan2Eight(vy, vx, out + i);
        if (outside == 0)
            continue;
        alignas(32) float ys[8], xs[8];
        _mm256_store_ps(ys, vy);
        _mm256_store_ps(xs, vx);
        while (outside != 0) {
            const int k = __builtin_ctz(outside);
            out[i + k] = std::atan2(ys[k], xs[k]);
            outside &= outside - 1;
        }
    }
    for (; i < n; ++i)
        out[i] = std::atan2(y[i], x[i]);
}

// A few thousand arguments spread over both lanes' ranges and beyond,
// against the library itself: another C library keeps its own results.
bool lanesMatchTheLibrary()
{
    if (!MP_ProcessorHasAvx2Fma())
        return false;
    CLanesSample sample(0x2545f491u);
    constexpr int kRounds = 512;
    for (int round = 0; round < kRounds; ++round) {
        alignas(32) float a[8], b[8], s[8], c[8], t[8];
        for (int k = 0; k < 8; ++k) {
            // Magnitudes 2^-14 .. 2^8, both signs; the quotients' exponents -30 .. 30.
            const float sign = (sample.Next() & 1) != 0 ? -1.0f : 1.0f;
            a[k] = sign * sample.Magnitude(-14, 23);
            b[k] = sample.Magnitude(-30, 61);
            b[k] *= (sample.Next() & 1) != 0 ? -1.0f : 1.0f;
        }
        sinCosLanesAvx2(a, s, c, 8);
        atan2LanesAvx2(a, b, t, 8);
        for (int k = 0; k < 8; ++k) {
            float es, ec;
            librarySinCos(a[k], &es, &ec);
            const float et = std::atan2(a[k], b[k]);
            if (std::memcmp(&es, &s[k], sizeof(float)) != 0 || std::memcmp(&ec, &c[k], sizeof(float)) != 0
                || std::memcmp(&et, &t[k], sizeof(float)) != 0)
                return false;
        }
    }
    return true;
}

#endif

#if defined(MP_TRIG_LANES)
constinit CLibraryLanes s_lanes(lanesMatchTheLibrary);
#else
constinit CLibraryLanes s_lanes([] { return false; });
#endif

} // namespace

bool MP_TrigLanesVectorised() { return s_lanes.InUse(); }

void MP_SetTrigLanes(bool allowed) { s_lanes.Allow(allowed); }

void MP_SinCosLanes(const float *in, float *sine, float *cosine, int n)
{
#if defined(MP_TRIG_LANES)
    if (MP_TrigLanesVectorised()) {
        sinCosLanesAvx2(in, sine, cosine, n);
        return;
    }
#endif
    for (int i = 0; i < n; ++i) {
        const float x = in[i];
        librarySinCos(x, sine + i, cosine + i);
    }
}

void MP_Atan2Lanes(const float *y, const float *x, float *out, int n)
{
#if defined(MP_TRIG_LANES)
    if (MP_TrigLanesVectorised()) {
        atan2LanesAvx2(y, x, out, n);
        return;
    }
#endif
    for (int i = 0; i < n; ++i)
        out[i] = std::atan2(y[i], x[i]);
}
