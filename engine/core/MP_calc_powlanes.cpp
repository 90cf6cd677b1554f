/*
 * Computes eight powers at a time as 2^(y log2 x) and lets them be used only where they equal
 * std::pow bit for bit. powLanes splits its eight inputs into two calls of powFour and then redoes
 * with std::pow the lanes that powFour or its own range test marks as out of reach.
 * lanesMatchTheLibrary compares 4096 results with the library and is handed to s_lanes, which
 * answers whether the lanes may be used. MP_PowLanes does not ask that question itself, so callers
 * must do so first. Where the lanes are not compiled in, it loops over std::pow and the check
 * reports false.
 */
#include "engine/core/MP_calc_powlanes.h"
#include "engine/core/MP_calc_cpu.h"
#include "engine/core/MP_librarylanes.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
// Clang defines __GNUC__ as well, so it has to be excluded by name.
#define MP_HAVE_POW_LANES 1
#include <immintrin.h>
#endif

namespace {

#if defined(MP_HAVE_POW_LANES)

constexpr double hex(uint64_t bits)
{
    return __builtin_bit_cast(double, bits);
}

// log2 on 16 subintervals of [0x3f330000, 2 x 0x3f330000): 1 / c and log2(c)
// per interval, then a polynomial in r = z / c - 1.
struct SLog2Entry
{
    double invc;
    double logc;
};
// The two members alternate in memory, which powFour relies on when it gathers with doubled
// indices. Entry 9 is exactly 1 and 0, so x = 1 and every other power of two gets an exact
// logarithm.
alignas(64) constexpr SLog2Entry kLog2[16] = {
    {0x1.661ec79f8f3bep+0, -0x1.efec65b963019p-2}, {0x1.571ed4aaf883dp+0, -0x1.b0b6832d4fca4p-2},
    {0x1.49539f0f010b0p+0, -0x1.7418b0a1fb77bp-2}, {0x1.3c995b0b80385p+0, -0x1.39de91a6dcf7bp-2},
    {0x1.30d190c8864a5p+0, -0x1.01d9bf3f2b631p-2}, {0x1.25e227b0b8ea0p+0, -0x1.97c1d1b3b7af0p-3},
    {0x1.1bb4a4a1a343fp+0, -0x1.2f9e393af3c9fp-3}, {0x1.12358f08ae5bap+0, -0x1.960cbbf788d5cp-4},
    {0x1.0953f419900a7p+0, -0x1.a6f9db6475fcep-5}, {0x1.0000000000000p+0, 0x0.0p+0},
    {0x1.e608cfd9a47acp-1, 0x1.338ca9f24f53dp-4},  {0x1.ca4b31f026aa0p-1, 0x1.476a9543891bap-3},
    {0x1.b2036576afce6p-1, 0x1.e840b4ac4e4d2p-3},  {0x1.9c2d163a1aa2dp-1, 0x1.40645f0c6651cp-2},
    {0x1.886e6037841edp-1, 0x1.88e9c2c1b9ff8p-2},  {0x1.767dcf5534862p-1, 0x1.ce0a44eb17bccp-2},
};
// Highest power first, from r^5 down to r; the last coefficient is close to 1 / ln 2.
constexpr double kLog2Poly[5] = {0x1.27616c9496e0bp-2, -0x1.71969a075c67ap-2, 0x1.ec70a6ca7baddp-2,
                                 -0x1.7154748bef6c8p-1, 0x1.71547652ab82bp+0};

// 2^(i / 32) with the exponent bits of i moved out, and the polynomial of
// 2^r on |r| <= 1 / 64.
alignas(64) constexpr uint64_t kExp2[32] = {
    0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51, 0x3fef72b83c7d517b,
    0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1, 0x3fef06fe0a31b715, 0x3feef1a7373aa9cb,
    0x3feedea64c123422, 0x3feece086061892d, 0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429,
    0x3feea47eb03a5585, 0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
    0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d, 0x3feee89f995ad3ad,
    0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069, 0x3fef5818dcfba487, 0x3fef7c97337b9b5f,
    0x3fefa4afa2a490da, 0x3fefd0765b6e4540,
};
// 1.5 x 2^47: a double of this size has a spacing of 1/32, so adding it rounds to a multiple of
// 1/32 and leaves the count of 32nds in the low bits.
constexpr double kExp2Shift = 0x1.8p+47;
constexpr double kExp2Poly[3] = {0x1.c6af84b912394p-5, 0x1.ebfce50fac4f3p-3, 0x1.62e42ff0c52d6p-1};

// powFour adds exponents to doubles as integers, which holds only for this bit layout.
static_assert(hex(0x3ff0000000000000) == 1.0);

// The table's doubles at four slots. Written as the masked gather with every
// lane taken: the plain one starts from an undefined register, which GCC 12
// reports as used uninitialised.
__attribute__((target("avx2,fma"))) __m256d gatherFour(const double *table, __m128i slot)
{
    const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    return _mm256_mask_i32gather_pd(_mm256_setzero_pd(), table, slot, all, 8);
}

// Four lanes: ix the bits of four positive normal floats. Sets special
// where y log2(x) reaches the library's overflow and underflow checks.
__attribute__((target("avx2,fma"))) __m128 powFour(__m128i ix, __m256d y, __m256i &special)
{
    // Splits x into 2^k z with z from about 0.699 to 1.398. For x = 8 the difference is
    // 0x01cd0000, which gives k = 3, z = 1 and table entry 9, hence a logarithm of exactly 3.
    const __m128i tmp = _mm_sub_epi32(ix, _mm_set1_epi32(0x3f330000));
    const __m128i i = _mm_and_si128(_mm_srli_epi32(tmp, 19), _mm_set1_epi32(15));
    const __m128i top = _mm_and_si128(tmp, _mm_set1_epi32(static_cast<int>(0xff800000u)));
    const __m128i iz = _mm_sub_epi32(ix, top);
    // The arithmetic shift keeps k negative for small x.
    const __m128i k = _mm_srai_epi32(top, 23);
    const __m128i slot = _mm_slli_epi32(i, 1);
    const double *table = &kLog2[0].invc;
    const __m256d invc = gatherFour(table, slot);
    const __m256d logc = gatherFour(table + 1, slot);
    const __m256d z = _mm256_cvtps_pd(_mm_castsi128_ps(iz));
    // Fused, so the product is not rounded before 1 is taken off. Separate steps could change the
    // last bits of r.
    const __m256d r = _mm256_fmadd_pd(z, invc, _mm256_set1_pd(-1.0));
    const __m256d y0 = _mm256_add_pd(logc, _mm256_cvtepi32_pd(k));
    const __m256d r2 = _mm256_mul_pd(r, r);
    // The grouping of these steps is part of the result: another order is equal on paper but
    // rounds differently, and the lanes would no longer match the library.
    __m256d yl = _mm256_fmadd_pd(r, _mm256_set1_pd(kLog2Poly[0]), _mm256_set1_pd(kLog2Poly[1]));
    const __m256d p = _mm256_fmadd_pd(r, _mm256_set1_pd(kLog2Poly[2]), _mm256_set1_pd(kLog2Poly[3]));
    const __m256d r4 = _mm256_mul_pd(r2, r2);
    __m256d q = _mm256_fmadd_pd(r, _mm256_set1_pd(kLog2Poly[4]), y0);
    q = _mm256_fmadd_pd(p, r2, q);
    yl = _mm256_fmadd_pd(yl, r4, q);
    const __m256d ylogx = _mm256_mul_pd(y, yl);

    // The mask drops the sign and keeps the exponent with five mantissa bits, so one comparison
    // covers both directions. Magnitudes from 124 up are marked, as are infinity and NaN; the
    // unmarked results are normal floats.
    const __m256i top16 = _mm256_and_si256(_mm256_srli_epi64(_mm256_castpd_si256(ylogx), 47), _mm256_set1_epi64x(0xffff));
    special = _mm256_cmpgt_epi64(top16, _mm256_set1_epi64x(0x80bd));

    const __m256d shift = _mm256_set1_pd(kExp2Shift);
    // For ylogx = 2.5 the low bits of ki hold 80, that is 2 x 32 + 16, and kd becomes 2.5 again
    // with a remainder er of 0.
    __m256d kd = _mm256_add_pd(ylogx, shift);
    const __m256i ki = _mm256_castpd_si256(kd);
    kd = _mm256_sub_pd(kd, shift);
    const __m256d er = _mm256_sub_pd(ylogx, kd);
    const __m256i t0 = _mm256_i64gather_epi64(reinterpret_cast<const long long *>(kExp2),
                                              _mm256_and_si256(ki, _mm256_set1_epi64x(31)), 8);
    // The shift by 47 puts the whole part of ki into the exponent and its low five bits into the
    // mantissa, where the table entry has them already subtracted. In the example, entry 16 plus
    // 80 << 47 is 2^2.5.
    const __m256d s = _mm256_castsi256_pd(_mm256_add_epi64(t0, _mm256_slli_epi64(ki, 47)));
    const __m256d ez = _mm256_fmadd_pd(er, _mm256_set1_pd(kExp2Poly[0]), _mm256_set1_pd(kExp2Poly[1]));
    const __m256d er2 = _mm256_mul_pd(er, er);
    __m256d ey = _mm256_fmadd_pd(er, _mm256_set1_pd(kExp2Poly[2]), _mm256_set1_pd(1.0));
    ey = _mm256_fmadd_pd(ez, er2, ey);
    return _mm256_cvtpd_ps(_mm256_mul_pd(ey, s));
}

// x is read again for the marked lanes after out has been written, so the two arrays must not
// overlap.
__attribute__((target("avx2,fma"))) void powLanes(const float *x, float y, float *out)
{
    uint32_t iy;
    std::memcpy(&iy, &y, sizeof iy);
    // Doubling drops the sign, and subtracting 1 wraps zero round to the largest value, so a
    // single comparison catches all three cases.
    if (2u * iy - 1u >= 2u * 0x7f800000u - 1u) { // 0, infinite or NaN
        for (int k = 0; k < 8; ++k)
            out[k] = std::pow(x[k], y);
        return;
    }
    const __m256i ix = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(x));
    // Positive normal x only: (ix - 2^23) below 0x7f000000 as unsigned.
    const __m256i off = _mm256_sub_epi32(ix, _mm256_set1_epi32(0x00800000));
    // AVX2 compares only signed integers; flipping the top bit on both sides gives the unsigned
    // order. Zero, subnormal and negative x wrap to large values and are marked.
    const __m256i bias = _mm256_set1_epi32(static_cast<int>(0x80000000u));
    const __m256i outside = _mm256_cmpgt_epi32(_mm256_xor_si256(off, bias),
                                               _mm256_set1_epi32(static_cast<int>(0x7effffffu ^ 0x80000000u)));
    const __m256d yd = _mm256_set1_pd(static_cast<double>(y));
    __m256i specialLow, specialHigh;
    const __m128 low = powFour(_mm256_castsi256_si128(ix), yd, specialLow);
    const __m128 high = powFour(_mm256_extracti128_si256(ix, 1), yd, specialHigh);
    _mm_storeu_ps(out, low);
    _mm_storeu_ps(out + 4, high);
    // Bit k stands for lane k: the range test yields all eight bits, the two halves four each, the
    // upper ones moved up by 4.
    const int bad = _mm256_movemask_ps(_mm256_castsi256_ps(outside)) | (_mm256_movemask_pd(_mm256_castsi256_pd(specialLow)))
        | (_mm256_movemask_pd(_mm256_castsi256_pd(specialHigh)) << 4);
    if (bad != 0)
        for (int k = 0; k < 8; ++k)
            if (bad & (1 << k))
                out[k] = std::pow(x[k], y);
}

// The lanes against std::pow on pairs spread over the exponents and bases
// the engine's detail masks and tone curves use, and far beyond.
bool lanesMatchTheLibrary()
{
    // Must come first, because running the lanes on a processor without these instructions would
    // end the program.
    if (!MP_ProcessorHasAvx2Fma())
        return false;
    CLanesSample sample(0x9e3779b9u);
    for (int round = 0; round < 512; ++round) {
        // Exponents between 2^-10 and 2^4, both signs; bases from 2^-40 to 2^40.
        const float y = sample.Magnitude(-10, 15) * ((round & 1) != 0 ? -1.0f : 1.0f);
        float x[8], lanes[8];
        for (float &v : x)
            v = sample.Magnitude(-40, 81);
        powLanes(x, y, lanes);
        for (int k = 0; k < 8; ++k) {
            const float expected = std::pow(x[k], y);
            if (std::memcmp(&expected, &lanes[k], sizeof(float)) != 0)
                return false;
        }
    }
    return true;
}

#endif

#if defined(MP_HAVE_POW_LANES)
// constinit keeps the object ready before dynamic initialisers run; the check is passed as a
// function and not called here.
constinit CLibraryLanes s_lanes(lanesMatchTheLibrary);
#else
constinit CLibraryLanes s_lanes([] { return false; });
#endif

} // namespace

bool MP_CanUsePowLanes() { return s_lanes.InUse(); }

void MP_SetPowLanes(bool allowed) { s_lanes.Allow(allowed); }

void MP_PowLanes(const float *x, float y, float *out)
{
#if defined(MP_HAVE_POW_LANES)
    powLanes(x, y, out);
#else
    for (int k = 0; k < 8; ++k)
        out[k] = std::pow(x[k], y);
#endif
}
