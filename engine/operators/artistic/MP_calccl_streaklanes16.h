#pragma once
// Glow streaks in groups of sixteen lanes on processors with AVX-512 (F, BW,
// DQ, VL), chosen at run time beside the eight-lane AVX2 groups of
// MP_calccl_streaklanes.h: the same streak rules, and in every lane the same
// IEEE single operations in the same order, so the deposits and the glow are
// the same bits on either path. Lane masks are mask registers, the deposit
// log is packed with compress, and a group's state fits the 32 vector
// registers.

#include "engine/operators/artistic/MP_calccl_streaklanes.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

// True on processors with AVX-512 F, BW, DQ and VL, unless switched off; the
// streak lanes then trace in groups of sixteen. Asked where
// MP_StreakLanesAvailable() holds.
bool MP_StreakWideLanesAvailable();
// Switches the sixteen-lane groups off (false) or on again; off, the lanes
// trace in groups of eight, as on processors without AVX-512. For tests.
void MP_SetStreakWideLanes(bool allowed);
// The tiles traced in groups of sixteen since the program started. For tests.
int64_t MP_StreakWideLaneTiles();
void MP_CountStreakWideLaneTile();

#if MP_STREAK_LANES

#define MP_WIDE_LANES "avx512f,avx512bw,avx512dq,avx512vl,avx2,bmi2"

namespace streaklanes16 {

// Every lane: the masked forms of a few operations under this mask are the
// plain instructions (GCC 12's plain forms warn of an undefined input).
constexpr __mmask16 kEvery = 0xffff;

// The lanes of mask m as an integer, bit j for lane j, bits 16..31 clear.
// Every mask that becomes an integer passes here. GCC 12 folds a plain
// conversion of a compare's mask into the compare (its zero-extending
// compare patterns), then writes only the integer's low 16 bits: where the
// register allocator keeps that integer on the stack, a 16-bit store is read
// back as 32 bits and the lanes 16..31 are whatever the stack held (seen in
// the ThreadSanitizer build, where the tile's last hand-over then walked
// lanes past the sixteenth). A move to a general register the compiler
// cannot see into writes all 32 bits.
__attribute__((target(MP_WIDE_LANES), always_inline)) inline unsigned LaneBits(__mmask16 m)
{
    unsigned bits;
    asm("kmovw %1, %0" : "=r"(bits) : "k"(m));
    return bits;
}

// Stores the lanes' cell indexes to at, for reading them back one by one as
// memory: left to itself, GCC takes them out of the register with extracts,
// which cost more than the store and sixteen loads.
__attribute__((target(MP_WIDE_LANES), always_inline)) inline void StoreLanes(int32_t (&at)[16], __m512i cell)
{
    _mm512_store_si512(at, cell);
    asm("" : "+m"(at));
}

// Sixteen lanes, as streaklanes::SGroup (wt in 2^-24 units); live is a mask.
struct SGroup
{
    __m512 px, py, vx, vy, wt, cr, cg, cb, sr, sg, sb;
    __m512i left, hx, hy, held[3];
    __m512 ax, ay; // Kirlian: the table's acceleration at (hx, hy)
    __mmask16 live;
};

// Hands the held sums of the lanes in mask to the window.
template <int C>
__attribute__((target(MP_WIDE_LANES))) inline void Release(SGroup &q, unsigned mask, CStreakWindow<C> &window)
{
    alignas(64) int32_t X[16], Y[16];
    alignas(64) int32_t S[C][16];
    _mm512_store_si512(X, q.hx);
    _mm512_store_si512(Y, q.hy);
    for (int c = 0; c < C; ++c)
        _mm512_store_si512(S[c], q.held[c]);
    streaklanes::AddLanes(window, mask, X, Y, S);
}

// The rest of a step, as streaklanes::Move; the live lanes' mask after it.
// reload: the lanes whose (ax, ay) are read from the table, the others
// still being in the cell they were read for.
template <bool Smoke>
__attribute__((target(MP_WIDE_LANES), always_inline)) inline __mmask16 Move(SGroup &q, const SStreakFlow &f,
                                                                             __m512i ix, __m512i iy,
                                                                             __mmask16 reload)
{
    const __m512i cell = _mm512_add_epi32(_mm512_mullo_epi32(iy, _mm512_set1_epi32(f.width)), ix);
    q.wt = _mm512_mul_ps(q.wt, _mm512_set1_ps(f.delta));
    q.left = _mm512_sub_epi32(q.left, _mm512_set1_epi32(1));
    q.live = _mm512_mask_cmpneq_epi32_mask(q.live, q.left, _mm512_setzero_si512());
    if constexpr (Smoke) {
        const __m512 t2 = _mm512_mul_ps(q.cr, q.cr);
        q.cr = _mm512_add_ps(q.cr, q.sr);
        // A cell's four forces are one 16-byte load; register j holds lanes
        // j, j + 4, j + 8 and j + 12 in its four quarters, and the four
        // registers transposed quarter by quarter give F0..F3.
        alignas(64) int32_t at[16];
        StoreLanes(at, cell);
        const auto quad = [&](int j) { return _mm_loadu_ps(f.forces + 4 * static_cast<size_t>(at[j])); };
        __m512 r[4];
        for (int j = 0; j < 4; ++j) {
            const __m256 lo = _mm256_insertf128_ps(_mm256_castps128_ps256(quad(j)), quad(j + 4), 1);
            const __m256 hi = _mm256_insertf128_ps(_mm256_castps128_ps256(quad(j + 8)), quad(j + 12), 1);
            r[j] = _mm512_insertf32x8(_mm512_castps256_ps512(lo), hi, 1);
        }
        const __m512 u0 = _mm512_maskz_unpacklo_ps(kEvery, r[0], r[1]), u1 = _mm512_maskz_unpackhi_ps(kEvery, r[0], r[1]);
        const __m512 u2 = _mm512_maskz_unpacklo_ps(kEvery, r[2], r[3]), u3 = _mm512_maskz_unpackhi_ps(kEvery, r[2], r[3]);
        const __m512 F0 = _mm512_shuffle_ps(u0, u2, 0x44), F1 = _mm512_shuffle_ps(u0, u2, 0xee);
        const __m512 F2 = _mm512_shuffle_ps(u1, u3, 0x44), F3 = _mm512_shuffle_ps(u1, u3, 0xee);
        const __m512 keep = _mm512_set1_ps(0.998f), zero = _mm512_setzero_ps();
        q.vx = _mm512_add_ps(_mm512_mul_ps(_mm512_sub_ps(_mm512_set1_ps(1.0f), t2), _mm512_set1_ps(-0.008f)),
                             _mm512_mul_ps(_mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(_mm512_mul_ps(F3, t2), t2), F1), q.vx), keep));
        q.px = _mm512_add_ps(q.px, q.vx);
        q.live = _mm512_mask_cmp_ps_mask(q.live, q.px, zero, _CMP_GE_OQ);
        q.live = _mm512_mask_cmp_ps_mask(q.live, q.px, _mm512_set1_ps(static_cast<float>(f.width)), _CMP_LT_OQ);
        q.vy = _mm512_mul_ps(_mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(_mm512_mul_ps(F2, t2), t2), F0), q.vy), keep);
        q.py = _mm512_add_ps(q.py, q.vy);
        q.live = _mm512_mask_cmp_ps_mask(q.live, q.py, zero, _CMP_GE_OQ);
        q.live = _mm512_mask_cmp_ps_mask(q.live, q.py, _mm512_set1_ps(static_cast<float>(f.height)), _CMP_LT_OQ);
        return q.live;
    }
    q.cr = _mm512_add_ps(q.cr, q.sr);
    q.cg = _mm512_add_ps(q.cg, q.sg);
    q.cb = _mm512_add_ps(q.cb, q.sb);
    __m512 ax, ay;
    if (f.table) {
        // Only a few lanes a step enter a new cell (about two in sixteen at
        // Kirlian's preset), so their values are read one by one: far
        // cheaper than a gather of all sixteen.
        alignas(64) int32_t at[16];
        _mm512_store_si512(at, cell);
        for (unsigned bits = LaneBits(reload); bits != 0; bits &= bits - 1) {
            const int j = __builtin_ctz(bits);
            const float *a = f.table + 2 * static_cast<size_t>(static_cast<uint32_t>(at[j]));
            const __mmask16 lane = static_cast<__mmask16>(1u << j);
            q.ax = _mm512_mask_broadcastss_ps(q.ax, lane, _mm_load_ss(a));
            q.ay = _mm512_mask_broadcastss_ps(q.ay, lane, _mm_load_ss(a + 1));
        }
        ax = q.ax;
        ay = q.ay;
    } else if (f.fixed) {
        // The bends of the lanes' cells, loaded one by one into the
        // vector: faster here than a gather of sixteen.
        alignas(64) int32_t at[16];
        StoreLanes(at, cell);
        const int *b = reinterpret_cast<const int *>(f.bends);
        __m128i q4[4];
        for (int k = 0; k < 4; ++k) {
            __m128i v = _mm_cvtsi32_si128(b[at[4 * k]]);
            v = _mm_insert_epi32(v, b[at[4 * k + 1]], 1);
            v = _mm_insert_epi32(v, b[at[4 * k + 2]], 2);
            q4[k] = _mm_insert_epi32(v, b[at[4 * k + 3]], 3);
        }
        const __m256i lo = _mm256_inserti128_si256(_mm256_castsi128_si256(q4[0]), q4[1], 1);
        const __m256i hi = _mm256_inserti128_si256(_mm256_castsi128_si256(q4[2]), q4[3], 1);
        const __m512i bend = _mm512_maskz_inserti64x4(0xff, _mm512_castsi256_si512(lo), hi, 1);
        const __m512i flat = _mm512_set1_epi32(32767);
        const __m512i vx = _mm512_add_epi32(_mm512_castps_si512(q.vx), _mm512_sub_epi32(_mm512_maskz_srli_epi32(kEvery, bend, 16), flat));
        const __m512i px = _mm512_add_epi32(_mm512_castps_si512(q.px), vx);
        const __m512i vy = _mm512_add_epi32(_mm512_castps_si512(q.vy),
                                            _mm512_sub_epi32(_mm512_and_si512(bend, _mm512_set1_epi32(0xffff)), flat));
        const __m512i py = _mm512_add_epi32(_mm512_castps_si512(q.py), vy);
        q.vx = _mm512_castsi512_ps(vx);
        q.px = _mm512_castsi512_ps(px);
        q.vy = _mm512_castsi512_ps(vy);
        q.py = _mm512_castsi512_ps(py);
        // 0 <= position and position >> 15 <= the frame's last pixel: as
        // an unsigned value, position < frame 2^15 (below 2^31, since the
        // fixed-point frame is at most 32766 pixels).
        q.live = _mm512_mask_cmplt_epu32_mask(q.live, px, _mm512_set1_epi32(f.width << 15));
        q.live = _mm512_mask_cmplt_epu32_mask(q.live, py, _mm512_set1_epi32(f.height << 15));
        return q.live;
    } else {
        const __m512i bend = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), kEvery, cell, reinterpret_cast<const int *>(f.bends), 4);
        const __m512i flat = _mm512_set1_epi32(32767);
        const __m512 gain = _mm512_set1_ps(f.gain), scale = _mm512_set1_ps(65535.0f);
        const __m512i g0 = _mm512_and_si512(bend, _mm512_set1_epi32(0xffff)), g2 = _mm512_maskz_srli_epi32(kEvery, bend, 16);
        ax = _mm512_div_ps(_mm512_mul_ps(_mm512_maskz_cvtepi32_ps(kEvery, _mm512_sub_epi32(g2, flat)), gain), scale);
        ay = _mm512_div_ps(_mm512_mul_ps(_mm512_maskz_cvtepi32_ps(kEvery, _mm512_sub_epi32(g0, flat)), gain), scale);
    }
    const __m512 minus1 = _mm512_set1_ps(-1.0f);
    q.vx = _mm512_add_ps(q.vx, ax);
    q.px = _mm512_add_ps(q.px, q.vx);
    q.live = _mm512_mask_cmp_ps_mask(q.live, q.px, minus1, _CMP_GT_OQ);
    q.live = _mm512_mask_cmple_epi32_mask(q.live, _mm512_maskz_cvttps_epi32(kEvery, q.px), _mm512_set1_epi32(f.width - 1));
    q.vy = _mm512_add_ps(q.vy, ay);
    q.py = _mm512_add_ps(q.py, q.vy);
    q.live = _mm512_mask_cmp_ps_mask(q.live, q.py, minus1, _CMP_GT_OQ);
    q.live = _mm512_mask_cmple_epi32_mask(q.live, _mm512_maskz_cvttps_epi32(kEvery, q.py), _mm512_set1_epi32(f.height - 1));
    return q.live;
}

// Appends the lanes of mask (window offsets at, parts part[0..C-1]) to the
// log, packed to its end.
template <int C>
__attribute__((target(MP_WIDE_LANES), always_inline)) inline void Append(streaklanes::SDepositLog<C> &log,
                                                                          __mmask16 mask, __m512i at,
                                                                          const __m512i *part, CStreakWindow<C> &window)
{
    static_assert(streaklanes::SDepositLog<C>::kDeposits % 16 == 0);
    const int n = log.deposits;
    _mm512_storeu_si512(log.offset + n, _mm512_maskz_compress_epi32(mask, at));
    for (int c = 0; c < C; ++c)
        _mm512_storeu_si512(log.part[c] + n, _mm512_maskz_compress_epi32(mask, part[c]));
    log.deposits = n + __builtin_popcount(LaneBits(mask));
    if (log.deposits > streaklanes::SDepositLog<C>::kDeposits - 16)
        Flush(log, window);
}

// The deposits of three sums, each its window cell's offset and its parts
// as a cell of four values (the fourth 0): one vector addition adds a
// deposit to its cell, and a cell's sum stored is read back whole by the
// next deposit to the cell. The offsets past the deposits are cells to
// fetch ahead (SDepositLog).
struct SCellLog
{
    static constexpr int kDeposits = 512;
    alignas(64) int32_t offset[kDeposits + 16 + streaklanes::kPrefetchAhead] = {};
    alignas(64) int32_t parts[kDeposits + 16][4];
    int deposits = 0;
};

// Adds the log's deposits to the window as streaklanes::Flush does: one
// vector addition a deposit, (was ^ sum) & (part ^ sum) negative where a sum
// overflows, tested once for the run.
__attribute__((target(MP_WIDE_LANES))) inline void Flush(SCellLog &log, CStreakWindow<3> &window)
{
    int32_t *cells = window.Cells();
    const int n = log.deposits;
    __m128i over = _mm_setzero_si128();
#pragma GCC unroll 4
    for (int k = 0; k < n; ++k) {
        const size_t at = static_cast<uint32_t>(log.offset[k]);
        streaklanes::PrefetchCell(cells, log.offset[k + streaklanes::kPrefetchAhead]);
        auto *cell = reinterpret_cast<__m128i *>(cells + at);
        const __m128i part = _mm_load_si128(reinterpret_cast<const __m128i *>(log.parts[k]));
        const __m128i was = _mm_loadu_si128(cell);
        const __m128i sum = _mm_add_epi32(was, part);
        over = _mm_or_si128(over, _mm_ternarylogic_epi32(was, part, sum, 0x42));
        _mm_storeu_si128(cell, sum);
    }
    if (_mm_movemask_ps(_mm_castsi128_ps(over)) != 0) [[unlikely]] {
        for (int k = 0; k < n; ++k) {
            auto *cell = reinterpret_cast<__m128i *>(cells + static_cast<uint32_t>(log.offset[k]));
            const __m128i part = _mm_load_si128(reinterpret_cast<const __m128i *>(log.parts[k]));
            _mm_storeu_si128(cell, _mm_sub_epi32(_mm_loadu_si128(cell), part));
        }
        for (int k = 0; k < n; ++k) {
            const size_t at = static_cast<uint32_t>(log.offset[k]);
            for (int c = 0; c < 3; ++c)
                window.AddAt(at, c, log.parts[k][c]);
        }
    }
    log.deposits = 0;
}

__attribute__((target(MP_WIDE_LANES), always_inline)) inline void Append(SCellLog &log, __mmask16 mask, __m512i at,
                                                                          const __m512i *part, CStreakWindow<3> &window)
{
    static_assert(SCellLog::kDeposits % 16 == 0);
    const int n = log.deposits;
    _mm512_storeu_si512(log.offset + n, _mm512_maskz_compress_epi32(mask, at));
    const __m512i p0 = _mm512_maskz_compress_epi32(mask, part[0]);
    const __m512i p1 = _mm512_maskz_compress_epi32(mask, part[1]);
    const __m512i p2 = _mm512_maskz_compress_epi32(mask, part[2]);
    // Cells 4i..4i+3 of the packed deposits: (p0, p1) pairs from lanes
    // 4i..4i+3, then p2 beside each pair and 0.
    for (int i = 0; i < 4; ++i) {
        const int b = 4 * i;
        const __m512i pairs = _mm512_setr_epi32(b, 16 + b, 0, 0, b + 1, 17 + b, 0, 0, b + 2, 18 + b, 0, 0, b + 3, 19 + b, 0, 0);
        const __m512i thirds = _mm512_setr_epi32(0, 1, 16 + b, 0, 4, 5, 17 + b, 0, 8, 9, 18 + b, 0, 12, 13, 19 + b, 0);
        const __m512i ab = _mm512_permutex2var_epi32(p0, pairs, p1);
        _mm512_storeu_si512(log.parts[n + b], _mm512_maskz_permutex2var_epi32(0x7777, ab, thirds, p2));
    }
    log.deposits = n + __builtin_popcount(LaneBits(mask));
    if (log.deposits > SCellLog::kDeposits - 16)
        Flush(log, window);
}

// The deposit log of sixteen-lane groups of C sums.
template <int C>
using SLaneLog = std::conditional_t<C == 3, SCellLog, streaklanes::SDepositLog<C>>;

// Deposits parts of the lanes of mask at (x, y): to the log, those outside
// the window to the window one by one.
template <int C, typename Log>
__attribute__((target(MP_WIDE_LANES), always_inline)) inline void Deposit(Log &log,
                                                                           CStreakWindow<C> &window, __mmask16 mask,
                                                                           __m512i x, __m512i y, const __m512i *part)
{
    const __m512i wx = _mm512_sub_epi32(x, _mm512_set1_epi32(window.X0()));
    const __m512i wy = _mm512_sub_epi32(y, _mm512_set1_epi32(window.Y0()));
    // 0 <= wx < width and 0 <= wy < height, as unsigned comparisons.
    __mmask16 inside = _mm512_mask_cmple_epu32_mask(mask, wx, _mm512_set1_epi32(window.Width() - 1));
    inside = _mm512_mask_cmple_epu32_mask(inside, wy, _mm512_set1_epi32(window.Height() - 1));
    __m512i at = _mm512_add_epi32(_mm512_mullo_epi32(wy, _mm512_set1_epi32(window.Width())), wx);
    if constexpr (CStreakWindow<C>::kCell == 4)
        at = _mm512_maskz_slli_epi32(kEvery, at, 2);
    const unsigned outside = LaneBits(static_cast<__mmask16>(mask & ~inside));
    if (outside != 0) [[unlikely]] {
        alignas(64) int32_t X[16], Y[16], D[C][16];
        _mm512_store_si512(X, x);
        _mm512_store_si512(Y, y);
        for (int c = 0; c < C; ++c)
            _mm512_store_si512(D[c], part[c]);
        streaklanes::AddLanes(window, outside, X, Y, D);
    }
    Append(log, inside, at, part, window);
}

// The lanes' cells (ix, iy), 0 for dead lanes, and their deposits of this
// step in 2^-24 units, as streaklanes::StepDeposits.
template <int C>
__attribute__((target(MP_WIDE_LANES), always_inline)) inline void StepDeposits(const SGroup &q, bool fixed,
                                                                                __m512i &ix, __m512i &iy, __m512i *d)
{
    if (fixed) {
        ix = _mm512_maskz_srai_epi32(q.live, _mm512_castps_si512(q.px), 15);
        iy = _mm512_maskz_srai_epi32(q.live, _mm512_castps_si512(q.py), 15);
    } else {
        ix = _mm512_maskz_cvttps_epi32(q.live, q.px);
        iy = _mm512_maskz_cvttps_epi32(q.live, q.py);
    }
    const __m512 colours[3] = {q.cr, q.cg, q.cb};
    for (int c = 0; c < C; ++c)
        d[c] = _mm512_maskz_cvttps_epi32(kEvery, _mm512_mul_ps(colours[c], q.wt));
}

// One step of sixteen lanes with held sums, as streaklanes::Step.
template <bool Smoke, int C = Smoke ? 1 : 3>
__attribute__((target(MP_WIDE_LANES), always_inline)) inline __mmask16 Step(SGroup &q, const SStreakFlow &f,
                                                                             CStreakWindow<C> &window,
                                                                             SLaneLog<C> &log)
{
    __m512i ix, iy, d[C];
    StepDeposits<C>(q, f.fixed, ix, iy, d);
    const __m512i none = _mm512_set1_epi32(-1);
    // The held sums with the step's deposits; a lane whose sum would pass
    // 32 bits ((held ^ sum) & (d ^ sum) negative) hands its held sums on
    // as if it entered a cell.
    __m512i sum[C], over = _mm512_setzero_si512();
    for (int c = 0; c < C; ++c) {
        sum[c] = _mm512_add_epi32(q.held[c], d[c]);
        over = _mm512_or_si512(over, _mm512_ternarylogic_epi32(q.held[c], d[c], sum[c], 0x42));
    }
    __mmask16 stayed = _mm512_mask_cmpeq_epi32_mask(q.live, ix, q.hx);
    stayed = _mm512_mask_cmpeq_epi32_mask(stayed, iy, q.hy);
    const __mmask16 same = stayed & ~_mm512_movepi32_mask(over);
    const __mmask16 release = _mm512_mask_cmpneq_epi32_mask(static_cast<__mmask16>(~same), q.hx, none);
    Deposit(log, window, release, q.hx, q.hy, q.held);
    for (int c = 0; c < C; ++c)
        q.held[c] = _mm512_mask_blend_epi32(same, d[c], sum[c]);
    q.hx = _mm512_mask_blend_epi32(q.live, none, ix);
    q.hy = _mm512_mask_blend_epi32(q.live, none, iy);
    return Move<Smoke>(q, f, ix, iy, static_cast<__mmask16>(q.live & ~stayed));
}

// A step of sixteen lanes whose every deposit goes to the log, as
// streaklanes::StepLogged.
template <bool Smoke, int C = Smoke ? 1 : 3>
__attribute__((target(MP_WIDE_LANES), always_inline)) inline __mmask16 StepLogged(SGroup &q, const SStreakFlow &f,
                                                                                   CStreakWindow<C> &window,
                                                                                   SLaneLog<C> &log)
{
    __m512i ix, iy, d[C];
    StepDeposits<C>(q, f.fixed, ix, iy, d);
    Deposit(log, window, q.live, ix, iy, d);
    return Move<Smoke>(q, f, ix, iy, q.live);
}

// Gives the free lanes of q the next seeds; the live lanes' mask.
template <typename Start>
__attribute__((target(MP_WIDE_LANES))) inline __mmask16 Refill(SGroup &q, const SStreakFlow &f,
                                                               streaklanes::CSeeds<Start> &seeds)
{
    alignas(64) float v[11][16];
    alignas(64) int32_t left[16];
    __m512 *lanes[11] = {&q.px, &q.py, &q.vx, &q.vy, &q.wt, &q.cr, &q.cg, &q.cb, &q.sr, &q.sg, &q.sb};
    for (int i = 0; i < 11; ++i)
        _mm512_store_ps(v[i], *lanes[i]);
    _mm512_store_si512(left, q.left);
    unsigned live = LaneBits(q.live);
    for (int j = 0; j < 16; ++j) {
        if (live & (1u << j))
            continue;
        SStreakStart s;
        if (!seeds.Next(s))
            break;
        const float values[11] = {s.px, s.py, s.vx, s.vy, f.a0 * 16777216.0f, s.colour[0], s.colour[1], s.colour[2],
                                  s.step[0], s.step[1], s.step[2]};
        for (int i = 0; i < 11; ++i)
            v[i][j] = values[i];
        left[j] = s.N;
        live |= 1u << j;
    }
    for (int i = 0; i < 11; ++i)
        *lanes[i] = _mm512_load_ps(v[i]);
    q.left = _mm512_load_si512(left);
    q.live = static_cast<__mmask16>(live);
    return q.live;
}

static_assert(sizeof(SGroup) <= SStreakTiles::kFrontGroupBytes && alignof(SGroup) <= 64);
// The vectors of SGroup, as rows of sixteen 4-byte lanes before live.
constexpr int kGroupFields = static_cast<int>(offsetof(SGroup, live) / sizeof(__m512));
// The vectors a group without held sums reads: px .. left (and live).
constexpr int kLoggedFields = static_cast<int>(offsetof(SGroup, hx) / sizeof(__m512));
// The cache lines of a group's state that its steps read, with held sums
// (Held) or without; the last is live's.
template <bool Held>
constexpr int kGroupLines = (Held ? kGroupFields : kLoggedFields) + 1;

// to = from, of the fields a group with (Held) or without held sums reads:
// without, the other seven vectors' cache lines of a front's groups are
// never fetched, and its state takes a third less room in the caches.
template <bool Held>
__attribute__((target(MP_WIDE_LANES), always_inline)) inline void CopyGroup(SGroup &to, const SGroup &from)
{
    if constexpr (Held) {
        to = from;
    } else {
        std::memcpy(static_cast<void *>(&to), &from, kLoggedFields * sizeof(__m512));
        to.live = from.live;
    }
}

// A group without streaks.
__attribute__((target(MP_WIDE_LANES), always_inline)) inline void Idle(SGroup &g)
{
    g.px = g.py = g.vx = g.vy = g.wt = g.cr = g.cg = g.cb = g.sr = g.sg = g.sb = g.ax = g.ay = _mm512_setzero_ps();
    g.left = _mm512_setzero_si512();
    g.hx = g.hy = _mm512_set1_epi32(-1);
    for (auto &sums : g.held)
        sums = _mm512_setzero_si512();
    g.live = 0;
}

// Packs the live lanes of the groups front[0..groups) to the front, in
// their order; the groups that hold them. Only where dead lanes fill more
// than an eighth of the groups; otherwise only the groups without a live
// lane are dropped. The dead lanes hold no sums.
template <bool Held>
__attribute__((target(MP_WIDE_LANES))) inline int Compact(SGroup *front, int groups, int live)
{
    int kept = 0;
    if (8 * live > 7 * 16 * groups) {
        for (int i = 0; i < groups; ++i)
            if (LaneBits(front[i].live) != 0) {
                if (kept != i)
                    CopyGroup<Held>(front[kept], front[i]);
                ++kept;
            }
        return kept;
    }
    // A lane of the packed front is never behind the lane it is read from.
    int lane = 0;
    for (int i = 0; i < groups; ++i) {
        const unsigned bits = LaneBits(front[i].live);
        const auto *from = reinterpret_cast<const unsigned char *>(&front[i]);
        for (unsigned m = bits; m != 0; m &= m - 1) {
            const int j = __builtin_ctz(m);
            auto *to = reinterpret_cast<unsigned char *>(&front[kept]);
            for (int v = 0; v < (Held ? kGroupFields : kLoggedFields); ++v)
                std::memcpy(to + 4 * (16 * v + lane), from + 4 * (16 * v + j), 4);
            if (++lane == 16) {
                front[kept++].live = kEvery;
                lane = 0;
            }
        }
    }
    if (lane != 0) {
        SGroup &last = front[kept++];
        const __mmask16 filled = static_cast<__mmask16>((1u << lane) - 1);
        if constexpr (Held)
            last.hx = _mm512_mask_mov_epi32(_mm512_set1_epi32(-1), filled, last.hx);
        last.live = filled;
    }
    return kept;
}

// Advances the streaks of the groups front[0..groups) to their ends,
// kGroups groups side by side for kSegment steps at a time, as TraceFront:
// longer segments for held sums, whose streaks (Kirlian's, of up to 5000
// steps) move slowly through the window's cells (each measured the faster).
template <int kGroups, bool Held, bool Smoke, int C>
__attribute__((target(MP_WIDE_LANES))) void Advance(const SStreakFlow &f, CStreakWindow<C> &window, SGroup *front,
                                                     int groups)
{
    constexpr int kSegment = Held ? 512 : 128;
    SLaneLog<C> log;
    while (groups > 0) {
        int live = 0;
        for (int i = 0; i < groups; i += kGroups) {
            SGroup q[kGroups];
            for (int j = 0; j < kGroups; ++j) {
                if (i + j < groups)
                    CopyGroup<Held>(q[j], front[i + j]);
                else
                    Idle(q[j]);
            }
            // The next groups' state is fetched a cache line a step while
            // these advance: the front is too large to stay in the caches
            // from one segment to the next.
            constexpr int kLines = kGroupLines<Held>;
            const int lines = std::clamp(groups - i - kGroups, 0, kGroups) * kLines;
            for (int k = 0; k < kSegment; ++k) {
                if (k < lines) {
                    const int line = k % kLines;
                    __builtin_prefetch(reinterpret_cast<const char *>(front + i + kGroups + k / kLines)
                                       + 64 * static_cast<size_t>(line + 1 < kLines ? line : kGroupFields));
                }
                unsigned any = 0;
                for (int j = 0; j < kGroups; ++j) {
                    if constexpr (Held)
                        any |= LaneBits(Step<Smoke>(q[j], f, window, log));
                    else
                        any |= LaneBits(StepLogged<Smoke>(q[j], f, window, log));
                }
                if (any == 0)
                    break;
            }
            for (int j = 0; j < kGroups && i + j < groups; ++j) {
                if constexpr (Held) {
                    // The lanes that ended hand their sums on here, before
                    // the front is packed.
                    const __m512i none = _mm512_set1_epi32(-1);
                    const __mmask16 ended = _mm512_mask_cmpneq_epi32_mask(static_cast<__mmask16>(~q[j].live), q[j].hx, none);
                    Release(q[j], LaneBits(ended), window);
                    q[j].hx = _mm512_mask_mov_epi32(q[j].hx, ended, none);
                }
                CopyGroup<Held>(front[i + j], q[j]);
                live += __builtin_popcount(LaneBits(q[j].live));
            }
        }
        groups = live == 0 ? 0 : Compact<Held>(front, groups, live);
    }
    Flush(log, window);
}

// The seeds of a tile traced as one front: every streak of the tile starts
// at once, and the groups of sixteen take turns, kGroups side by side, for
// a segment of steps each. The streaks then deposit into the rows and
// columns the front has reached, which stay in the processor's caches from
// one group to the next, where streaks traced one after another to their
// ends scatter their deposits over the whole window. Held: the lanes hold
// the sums of a cell while their streaks stay in it (Step); else every
// deposit is logged (StepLogged). A tile with more seeds than the window's
// room holds is traced in fronts of that many.
template <int kGroups, bool Held, bool Smoke, typename Start, int C>
__attribute__((target(MP_WIDE_LANES))) void TraceFront(const SStreakFlow &f, CStreakWindow<C> &window, int x0, int y0,
                                                        int x1, int y1, int stride, Start start)
{
    auto *front = static_cast<SGroup *>(window.Front());
    const int capacity = static_cast<int>(window.FrontGroups());
    const int first = x0 + (stride - x0 % stride) % stride;
    streaklanes::CSeeds<Start> seeds{first, y0 + (stride - y0 % stride) % stride, first, x1, y1, stride, start};
    for (unsigned live = 0xffff; live == 0xffff;) {
        int groups = 0;
        while (live == 0xffff && groups < capacity) {
            SGroup g;
            Idle(g);
            live = LaneBits(Refill(g, f, seeds));
            if (live != 0)
                front[groups++] = g;
        }
        Advance<kGroups, Held, Smoke>(f, window, front, groups);
    }
}

} // namespace streaklanes16

// MP_TraceStreakLanes8 in groups of sixteen lanes, each tile's streaks as
// one front, two groups whose steps overlap in the processor: with held sums
// where the streaks linger in their cells (Kirlian's table), else with every
// deposit logged (fire, smoke).
template <bool Smoke, typename Start, int C = Smoke ? 1 : 3>
__attribute__((target(MP_WIDE_LANES))) void MP_TraceStreakLanes16(const SStreakFlow &f, CStreakWindow<C> &window,
                                                                   int x0, int y0, int x1, int y1, int stride,
                                                                   Start start)
{
    MP_CountStreakWideLaneTile();
    if (f.table)
        streaklanes16::TraceFront<2, true, Smoke>(f, window, x0, y0, x1, y1, stride, start);
    else
        streaklanes16::TraceFront<2, false, Smoke>(f, window, x0, y0, x1, y1, stride, start);
}

// Traces the streaks of every seed of the tile [x0, x1) x [y0, y1) as
// MP_TraceStreakLanes8 does, in groups of sixteen lanes where the processor
// has them.
template <bool Smoke, typename Start, int C = Smoke ? 1 : 3>
void MP_TraceStreakLanes(const SStreakFlow &f, CStreakWindow<C> &window, int x0, int y0, int x1, int y1, int stride,
                         Start start)
{
    if (MP_StreakWideLanesAvailable())
        MP_TraceStreakLanes16<Smoke>(f, window, x0, y0, x1, y1, stride, start);
    else
        MP_TraceStreakLanes8<Smoke>(f, window, x0, y0, x1, y1, stride, start);
}
#endif
