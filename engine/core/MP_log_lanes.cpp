#include "engine/core/MP_log_lanes.h"

#include "engine/core/MP_calc_cpu.h"

#include <bit>
#include <cmath>
#include <cstdint>

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#include <immintrin.h>
#define MP_LOG_LANES 1
#endif

namespace {

#if defined(MP_LOG_LANES)
// The sixteen intervals of the mantissa: 1/c and log(c) of each, then log(2)
// and the cubic's coefficients (A0 r^4 + A1 r^3 + A2 r^2 on top of r).
struct SLogInterval
{
    uint64_t inverse;
    uint64_t log;
};
constexpr SLogInterval kIntervals[16] = {
    {0x3ff661ec79f8f3beull, 0xbfd57bf7808caadeull}, {0x3ff571ed4aaf883dull, 0xbfd2bef0a7c06ddbull},
    {0x3ff49539f0f010b0ull, 0xbfd01eae7f513a67ull}, {0x3ff3c995b0b80385ull, 0xbfcb31d8a68224e9ull},
    {0x3ff30d190c8864a5ull, 0xbfc6574f0ac07758ull}, {0x3ff25e227b0b8ea0ull, 0xbfc1aa2bc79c8100ull},
    {0x3ff1bb4a4a1a343full, 0xbfba4e76ce8c0e5eull}, {0x3ff12358f08ae5baull, 0xbfb1973c5a611cccull},
    {0x3ff0953f419900a7ull, 0xbfa252f438e10c1eull}, {0x3ff0000000000000ull, 0x0000000000000000ull},
    {0x3fee608cfd9a47acull, 0x3faaa5aa5df25984ull}, {0x3feca4b31f026aa0ull, 0x3fbc5e53aa362eb4ull},
    {0x3feb2036576afce6ull, 0x3fc526e57720db08ull}, {0x3fe9c2d163a1aa2dull, 0x3fcbc2860d224770ull},
    {0x3fe886e6037841edull, 0x3fd1058bc8a07ee1ull}, {0x3fe767dcf5534862ull, 0x3fd4043057b6ee09ull},
};
constexpr uint64_t kLn2 = 0x3fe62e42fefa39efull;
constexpr uint64_t kA0 = 0xbfd00ea348b88334ull;
constexpr uint64_t kA1 = 0x3fd5575b0be00b6aull;
constexpr uint64_t kA2 = 0xbfdffffef20a4123ull;

// Split into two tables of doubles for the gathers.
struct SLogTables
{
    alignas(64) double inverse[16];
    alignas(64) double log[16];
};
constexpr SLogTables makeTables()
{
    SLogTables t{};
    for (int i = 0; i < 16; ++i) {
        t.inverse[i] = std::bit_cast<double>(kIntervals[i].inverse);
        t.log[i] = std::bit_cast<double>(kIntervals[i].log);
    }
    return t;
}
constexpr SLogTables kTables = makeTables();

// Four of the eight lanes: z the reduced mantissa, k the exponent, invc and
// logc the interval's entries, as doubles; the same operations as the
// library, in its order.
__attribute__((target("avx2,fma"))) inline __m128 logHalf(__m128 z, __m128i k, __m256d invc, __m256d logc)
{
    const __m256d r = _mm256_fmadd_pd(_mm256_cvtps_pd(z), invc, _mm256_set1_pd(-1.0));
    const __m256d y0 = _mm256_fmadd_pd(_mm256_cvtepi32_pd(k), _mm256_set1_pd(std::bit_cast<double>(kLn2)), logc);
    __m256d y =
        _mm256_fmadd_pd(r, _mm256_set1_pd(std::bit_cast<double>(kA1)), _mm256_set1_pd(std::bit_cast<double>(kA2)));
    const __m256d r2 = _mm256_mul_pd(r, r);
    y = _mm256_fmadd_pd(r2, _mm256_set1_pd(std::bit_cast<double>(kA0)), y);
    return _mm256_cvtpd_ps(_mm256_fmadd_pd(r2, y, _mm256_add_pd(r, y0)));
}

// The interval entries of four lanes.
__attribute__((target("avx2,fma"))) inline void intervalEntries(__m128i i, __m256d &invc, __m256d &logc)
{
    const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    invc = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), kTables.inverse, i, all, 8);
    logc = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), kTables.log, i, all, 8);
}

// Eight values; lanes outside the normal positive range are left to the caller
// (their bits in the returned mask are set).
__attribute__((target("avx2,fma"))) inline unsigned logEight(__m256 x, float *out)
{
    const __m256i ix = _mm256_castps_si256(x);
    // The library's range test: ix - 0x00800000 >= 0x7f000000 (unsigned).
    const __m256i shifted = _mm256_sub_epi32(ix, _mm256_set1_epi32(0x00800000));
    const __m256i bound = _mm256_set1_epi32(0x7f000000 - 1);
    const __m256i flip = _mm256_set1_epi32(static_cast<int>(0x80000000u));
    const __m256i special = _mm256_cmpgt_epi32(_mm256_xor_si256(shifted, flip), _mm256_xor_si256(bound, flip));
    const __m256i tmp = _mm256_sub_epi32(ix, _mm256_set1_epi32(0x3f330000));
    const __m256i i = _mm256_and_si256(_mm256_srli_epi32(tmp, 19), _mm256_set1_epi32(15));
    const __m256i k = _mm256_srai_epi32(tmp, 23);
    const __m256i iz = _mm256_sub_epi32(ix, _mm256_and_si256(tmp, _mm256_set1_epi32(static_cast<int>(0xff800000u))));
    const __m256 z = _mm256_castsi256_ps(iz);
    // Neighbouring arguments mostly share their interval: then its entries
    // are read once instead of gathered per lane.
    __m256d invcLow, logcLow, invcHigh, logcHigh;
    const int first = _mm256_cvtsi256_si32(i);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(i, _mm256_set1_epi32(first))) == -1) {
        invcLow = invcHigh = _mm256_set1_pd(kTables.inverse[first]);
        logcLow = logcHigh = _mm256_set1_pd(kTables.log[first]);
    } else {
        intervalEntries(_mm256_castsi256_si128(i), invcLow, logcLow);
        intervalEntries(_mm256_extracti128_si256(i, 1), invcHigh, logcHigh);
    }
    const __m128 low = logHalf(_mm256_castps256_ps128(z), _mm256_castsi256_si128(k), invcLow, logcLow);
    const __m128 high = logHalf(_mm256_extractf128_ps(z, 1), _mm256_extracti128_si256(k, 1), invcHigh, logcHigh);
    __m256 result = _mm256_set_m128(high, low);
    // log(1) is exactly 0.
    const __m256i one = _mm256_cmpeq_epi32(ix, _mm256_set1_epi32(0x3f800000));
    result = _mm256_andnot_ps(_mm256_castsi256_ps(one), result);
    _mm256_storeu_ps(out, result);
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(special)));
}

__attribute__((target("avx2,fma"))) void logLanesAvx2(const float *in, float *out, int n)
{
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 x = _mm256_loadu_ps(in + i);
        unsigned special = logEight(x, out + i);
        if (special == 0)
            continue;
        alignas(32) float arguments[8];
        _mm256_store_ps(arguments, x);
        while (special != 0) {
            const int k = __builtin_ctz(special);
            out[i + k] = std::log(arguments[k]);
            special &= special - 1;
        }
    }
    for (; i < n; ++i)
        out[i] = std::log(in[i]);
}
#endif

} // namespace

bool MP_LogLanesVectorised()
{
#if defined(MP_LOG_LANES)
    return MP_ProcessorHasAvx2Fma();
#else
    return false;
#endif
}

void MP_LogLanes(const float *in, float *out, int n)
{
#if defined(MP_LOG_LANES)
    if (MP_LogLanesVectorised()) {
        logLanesAvx2(in, out, n);
        return;
    }
#endif
    for (int i = 0; i < n; ++i)
        out[i] = std::log(in[i]);
}
