#pragma once
// Glow streaks (Kirlian, fire, smoke) traced many at a time on AVX2: groups
// of eight lanes, one streak per lane, every lane the same IEEE single
// operations as the one-streak loop it stands for (the build forbids
// contraction), so the deposits and the glow are the same bits. A lane whose
// streak ends takes the tile's next seed.
// A curved streak (Kirlian, fire), step i:
//   deposit colour a0 delta^i at (int(px), int(py)), colour += step,
//   after N deposits the streak ends; else vx += ax(cell), px += vx, it ends
//   when !(px > -1) or int(px) > w - 1; vy += ay(cell), py += vy, likewise.
// The acceleration (ax, ay) of a cell comes from a table of two floats per
// pixel, or from the gradient data's g0 and g2, packed in 4 bytes a pixel:
// ((g2 - 32767) gain / 65535, (g0 - 32767) gain / 65535).
// A smoke trail, step i, at age t (colour[0], grown by step[0] a step):
//   deposit t a0 delta^i; after N deposits it ends; else q = t t and with the
//   cell's forces F0..F3: vx = (1 - q) (-0.008) + (F3 q q + F1 + vx) 0.998,
//   px += vx, it ends when !(px >= 0) or px >= w; vy = (F2 q q + F0 + vy)
//   0.998, py += vy, likewise; t += step[0].
// Used where MP_StreakLanesAvailable() holds, also on processors with
// AVX-512: one lane width is the one path every machine here checks.

#include "engine/operators/artistic/MP_calccl_streakpass.h"

#include <bit>
#include <cstdint>

// A streak's start at its seed. Fixed-point flames (SStreakFlow::fixed)
// hold their position and velocity in 2^-15 pixels, as the bits of px, py,
// vx and vy (MP_FixedLane).
struct SStreakStart
{
    float px, py, vx, vy, colour[3], step[3];
    int N;
};

inline float MP_FixedLane(int32_t v) { return std::bit_cast<float>(v); }
inline int32_t MP_FixedValue(float lane) { return std::bit_cast<int32_t>(lane); }

// What moves the streaks of a pass.
struct SStreakFlow
{
    int width = 0, height = 0;          // the pass frame
    float a0 = 0.0f, delta = 1.0f;      // the first deposit's weight and its decay per step
    const float *table = nullptr;       // (ax, ay) per pixel, or null:
    const uint32_t *bends = nullptr;    // the gradient data's g0 | g2 << 16 per pixel
    float gain = 0.0f;
    // Fire: positions and velocities in 2^-15 pixels, the bends 32767 plus
    // the acceleration a step (the lanes' px, py, vx, vy hold int32 values).
    bool fixed = false;
    const float *forces = nullptr;      // smoke: F0..F3 per pixel
};

// True on processors with AVX2, for pictures whose pixel indexes fit the
// lanes (3 w h below 2^31), unless switched off.
bool MP_StreakLanesAvailable(int width, int height);
// Switches the lanes off (false) or on again; off, every streak is traced on
// its own, as on processors without AVX2. For tests.
void MP_SetStreakLanes(bool allowed);
// The tiles traced in groups of eight lanes since the program started. For
// tests.
int64_t MP_StreakLaneTiles();
void MP_CountStreakLaneTile();

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define MP_STREAK_LANES 1

namespace streaklanes {

// Eight lanes. A lane sums its deposits into one cell (hx, hy) as long as
// its streak stays there, and hands the sums to the window when it moves on
// or ends (hx -1: nothing held). wt is the weight in 2^-24 units, a0 2^24
// delta^i: scaling by a power of two is exact, so colour wt is the same
// float as colour a0 delta^i times 2^24, one multiplication fewer a step.
struct SGroup
{
    __m256 px, py, vx, vy, wt, cr, cg, cb, sr, sg, sb;
    __m256i left, live;
    __m256i hx, hy, held[3]; // the held sums
};

// Adds the parts S[0..C-1][j] of the lanes j of mask at (X[j], Y[j]) to
// the window one by one.
template <int C, int N>
inline void AddLanes(CStreakWindow<C> &window, unsigned mask, const int32_t (&X)[N], const int32_t (&Y)[N],
                     const int32_t (&S)[C][N])
{
    for (unsigned m = mask; m != 0; m &= m - 1) {
        const int j = __builtin_ctz(m);
        int64_t v[C];
        for (int c = 0; c < C; ++c)
            v[c] = S[c][j];
        window.Add(X[j], Y[j], v);
    }
}

// Hands the held sums of the lanes in mask to the window.
template <int C>
__attribute__((target("avx2"))) inline void Release(SGroup &q, int mask, CStreakWindow<C> &window)
{
    alignas(32) int32_t X[8], Y[8];
    alignas(32) int32_t S[C][8];
    _mm256_store_si256(reinterpret_cast<__m256i *>(X), q.hx);
    _mm256_store_si256(reinterpret_cast<__m256i *>(Y), q.hy);
    for (int c = 0; c < C; ++c)
        _mm256_store_si256(reinterpret_cast<__m256i *>(S[c]), q.held[c]);
    AddLanes(window, static_cast<unsigned>(mask), X, Y, S);
}

// The rest of a step, after the deposits at (ix, iy) (0 for dead lanes):
// the weight's decay, the streaks' ends and their motion. The live lanes'
// mask after it.
template <bool Smoke>
__attribute__((target("avx2"), always_inline)) inline int Move(SGroup &q, const SStreakFlow &f, __m256i ix, __m256i iy)
{
    const __m256i cell = _mm256_add_epi32(_mm256_mullo_epi32(iy, _mm256_set1_epi32(f.width)), ix);
    q.wt = _mm256_mul_ps(q.wt, _mm256_set1_ps(f.delta));
    q.left = _mm256_sub_epi32(q.left, _mm256_set1_epi32(1));
    q.live = _mm256_andnot_si256(_mm256_cmpeq_epi32(q.left, _mm256_setzero_si256()), q.live);
    if constexpr (Smoke) {
        const __m256 t2 = _mm256_mul_ps(q.cr, q.cr);
        q.cr = _mm256_add_ps(q.cr, q.sr);
        // A cell's four forces are one 16-byte load; lanes j and j + 4
        // share a register, and four registers transposed give F0..F3.
        alignas(32) int32_t at[8];
        _mm256_store_si256(reinterpret_cast<__m256i *>(at), cell);
        __m256 r[4];
        for (int j = 0; j < 4; ++j)
            r[j] = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(f.forces + 4 * static_cast<size_t>(at[j]))),
                                        _mm_loadu_ps(f.forces + 4 * static_cast<size_t>(at[j + 4])), 1);
        const __m256 u0 = _mm256_unpacklo_ps(r[0], r[1]), u1 = _mm256_unpackhi_ps(r[0], r[1]);
        const __m256 u2 = _mm256_unpacklo_ps(r[2], r[3]), u3 = _mm256_unpackhi_ps(r[2], r[3]);
        const __m256 F0 = _mm256_shuffle_ps(u0, u2, 0x44), F1 = _mm256_shuffle_ps(u0, u2, 0xee);
        const __m256 F2 = _mm256_shuffle_ps(u1, u3, 0x44), F3 = _mm256_shuffle_ps(u1, u3, 0xee);
        const __m256 keep = _mm256_set1_ps(0.998f), zero = _mm256_setzero_ps();
        q.vx = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_set1_ps(1.0f), t2), _mm256_set1_ps(-0.008f)),
                             _mm256_mul_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(F3, t2), t2), F1), q.vx), keep));
        q.px = _mm256_add_ps(q.px, q.vx);
        q.live = _mm256_and_si256(q.live, _mm256_castps_si256(_mm256_and_ps(
            _mm256_cmp_ps(q.px, zero, _CMP_GE_OQ), _mm256_cmp_ps(q.px, _mm256_set1_ps(static_cast<float>(f.width)), _CMP_LT_OQ))));
        q.vy = _mm256_mul_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(F2, t2), t2), F0), q.vy), keep);
        q.py = _mm256_add_ps(q.py, q.vy);
        q.live = _mm256_and_si256(q.live, _mm256_castps_si256(_mm256_and_ps(
            _mm256_cmp_ps(q.py, zero, _CMP_GE_OQ), _mm256_cmp_ps(q.py, _mm256_set1_ps(static_cast<float>(f.height)), _CMP_LT_OQ))));
        return _mm256_movemask_ps(_mm256_castsi256_ps(q.live));
    }
    q.cr = _mm256_add_ps(q.cr, q.sr);
    q.cg = _mm256_add_ps(q.cg, q.sg);
    q.cb = _mm256_add_ps(q.cb, q.sb);
    __m256 ax, ay;
    if (f.table) {
        // A cell's (ax, ay) is one 8-byte load: lanes j and j + 1 share a
        // half register, lanes 0..3 the low and 4..7 the high halves.
        alignas(32) int32_t at[8];
        _mm256_store_si256(reinterpret_cast<__m256i *>(at), cell);
        const auto pair = [&](int j) {
            const __m128i lo = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(f.table + 2 * static_cast<size_t>(at[j])));
            return _mm_castpd_ps(_mm_loadh_pd(_mm_castsi128_pd(lo), reinterpret_cast<const double *>(
                                                                        f.table + 2 * static_cast<size_t>(at[j + 1]))));
        };
        const __m256 a = _mm256_insertf128_ps(_mm256_castps128_ps256(pair(0)), pair(4), 1);
        const __m256 b = _mm256_insertf128_ps(_mm256_castps128_ps256(pair(2)), pair(6), 1);
        ax = _mm256_shuffle_ps(a, b, 0x88);
        ay = _mm256_shuffle_ps(a, b, 0xdd);
    } else if (f.fixed) {
        const __m256i bend = _mm256_i32gather_epi32(reinterpret_cast<const int *>(f.bends), cell, 4);
        const __m256i flat = _mm256_set1_epi32(32767), zero = _mm256_setzero_si256();
        const __m256i vx = _mm256_add_epi32(_mm256_castps_si256(q.vx), _mm256_sub_epi32(_mm256_srli_epi32(bend, 16), flat));
        const __m256i px = _mm256_add_epi32(_mm256_castps_si256(q.px), vx);
        const __m256i vy = _mm256_add_epi32(_mm256_castps_si256(q.vy),
                                            _mm256_sub_epi32(_mm256_and_si256(bend, _mm256_set1_epi32(0xffff)), flat));
        const __m256i py = _mm256_add_epi32(_mm256_castps_si256(q.py), vy);
        const __m256i outX = _mm256_or_si256(_mm256_cmpgt_epi32(zero, px),
                                             _mm256_cmpgt_epi32(_mm256_srai_epi32(px, 15), _mm256_set1_epi32(f.width - 1)));
        const __m256i outY = _mm256_or_si256(_mm256_cmpgt_epi32(zero, py),
                                             _mm256_cmpgt_epi32(_mm256_srai_epi32(py, 15), _mm256_set1_epi32(f.height - 1)));
        q.vx = _mm256_castsi256_ps(vx);
        q.px = _mm256_castsi256_ps(px);
        q.vy = _mm256_castsi256_ps(vy);
        q.py = _mm256_castsi256_ps(py);
        q.live = _mm256_andnot_si256(_mm256_or_si256(outX, outY), q.live);
        return _mm256_movemask_ps(_mm256_castsi256_ps(q.live));
    } else {
        const __m256i bend = _mm256_i32gather_epi32(reinterpret_cast<const int *>(f.bends), cell, 4);
        const __m256i flat = _mm256_set1_epi32(32767);
        const __m256 gain = _mm256_set1_ps(f.gain), scale = _mm256_set1_ps(65535.0f);
        const __m256i g0 = _mm256_and_si256(bend, _mm256_set1_epi32(0xffff)), g2 = _mm256_srli_epi32(bend, 16);
        ax = _mm256_div_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(g2, flat)), gain), scale);
        ay = _mm256_div_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(g0, flat)), gain), scale);
    }
    const __m256 minus1 = _mm256_set1_ps(-1.0f);
    q.vx = _mm256_add_ps(q.vx, ax);
    q.px = _mm256_add_ps(q.px, q.vx);
    const __m256i outX = _mm256_cmpgt_epi32(_mm256_cvttps_epi32(q.px), _mm256_set1_epi32(f.width - 1));
    q.live = _mm256_and_si256(q.live, _mm256_castps_si256(_mm256_cmp_ps(q.px, minus1, _CMP_GT_OQ)));
    q.live = _mm256_andnot_si256(outX, q.live);
    q.vy = _mm256_add_ps(q.vy, ay);
    q.py = _mm256_add_ps(q.py, q.vy);
    const __m256i outY = _mm256_cmpgt_epi32(_mm256_cvttps_epi32(q.py), _mm256_set1_epi32(f.height - 1));
    q.live = _mm256_and_si256(q.live, _mm256_castps_si256(_mm256_cmp_ps(q.py, minus1, _CMP_GT_OQ)));
    q.live = _mm256_andnot_si256(outY, q.live);
    return _mm256_movemask_ps(_mm256_castsi256_ps(q.live));
}

// The deposits the lanes hand on, each a window cell (the offset of its
// first sum in the window) and its C parts, appended to a log without a
// branch on which lanes hand on, and added to the window in one run once
// the log is full: these additions do not wait for each other, nor the
// steps for them. The window is far larger than the processor's caches, so
// a run fetches the cell of the deposit kPrefetchAhead places on while it
// adds one (past the last deposit the offsets are an earlier run's, or 0:
// cells of the window either way).
constexpr int kPrefetchAhead = 64;

inline void PrefetchCell(const int32_t *cells, int32_t offset)
{
    __builtin_prefetch(cells + static_cast<uint32_t>(offset));
}

template <int C>
struct SDepositLog
{
    static constexpr int kDeposits = 512;
    alignas(32) int32_t offset[kDeposits + 16 + kPrefetchAhead] = {};
    alignas(32) int32_t part[C][kDeposits + 16];
    int deposits = 0;
};

// Adds the log's deposits to the window: every part with wrap-around and
// the run's overflow tested once at its end, since a sum that passes 32 bits
// is rare. Where one did, the run's parts are taken off again (exact modulo
// 2^32) and added one by one through AddAt, which hands an overflowing
// cell's sum on to the shared sums.
template <int C>
inline void Flush(SDepositLog<C> &log, CStreakWindow<C> &window)
{
    auto *cells = reinterpret_cast<uint32_t *>(window.Cells());
    const int n = log.deposits;
    uint32_t over = 0;
#pragma GCC unroll 4
    for (int k = 0; k < n; ++k) {
        PrefetchCell(window.Cells(), log.offset[k + kPrefetchAhead]);
        uint32_t *cell = cells + static_cast<uint32_t>(log.offset[k]);
        for (int c = 0; c < C; ++c) {
            const uint32_t was = cell[c], part = static_cast<uint32_t>(log.part[c][k]), sum = was + part;
            over |= (was ^ sum) & (part ^ sum);
            cell[c] = sum;
        }
    }
    if ((over >> 31) != 0) [[unlikely]] {
        for (int k = 0; k < n; ++k) {
            uint32_t *cell = cells + static_cast<uint32_t>(log.offset[k]);
            for (int c = 0; c < C; ++c)
                cell[c] -= static_cast<uint32_t>(log.part[c][k]);
        }
        for (int k = 0; k < n; ++k)
            for (int c = 0; c < C; ++c)
                window.AddAt(static_cast<uint32_t>(log.offset[k]), c, log.part[c][k]);
    }
    log.deposits = 0;
}

// Appends the lanes of mask (window offsets at, parts part[0..C-1]) to the
// log, packed to its end.
template <int C>
__attribute__((target("avx2,bmi2"), always_inline)) inline void Append(SDepositLog<C> &log, int mask, __m256i at,
                                                                        const __m256i *part, CStreakWindow<C> &window)
{
    const uint64_t spread = _pdep_u64(static_cast<unsigned>(mask), 0x0101010101010101ull) * 0xff;
    const __m256i pick =
        _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(_pext_u64(0x0706050403020100ull, spread))));
    const int n = log.deposits;
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(log.offset + n), _mm256_permutevar8x32_epi32(at, pick));
    for (int c = 0; c < C; ++c)
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(log.part[c] + n), _mm256_permutevar8x32_epi32(part[c], pick));
    log.deposits = n + __builtin_popcount(static_cast<unsigned>(mask));
    if (log.deposits > SDepositLog<C>::kDeposits - 8)
        Flush(log, window);
}

// The window offsets of the lanes' cells (x, y); inside: the lanes whose
// cell lies in the window.
template <int C>
__attribute__((target("avx2"), always_inline)) inline __m256i WindowOffsets(const CStreakWindow<C> &window, __m256i x,
                                                                            __m256i y, __m256i &inside)
{
    const __m256i wx = _mm256_sub_epi32(x, _mm256_set1_epi32(window.X0()));
    const __m256i wy = _mm256_sub_epi32(y, _mm256_set1_epi32(window.Y0()));
    // 0 <= wx < width and 0 <= wy < height, as unsigned comparisons.
    const __m256i inX = _mm256_cmpeq_epi32(_mm256_min_epu32(wx, _mm256_set1_epi32(window.Width() - 1)), wx);
    const __m256i inY = _mm256_cmpeq_epi32(_mm256_min_epu32(wy, _mm256_set1_epi32(window.Height() - 1)), wy);
    inside = _mm256_and_si256(inX, inY);
    __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(wy, _mm256_set1_epi32(window.Width())), wx);
    if constexpr (CStreakWindow<C>::kCell == 4)
        at = _mm256_slli_epi32(at, 2);
    return at;
}

// Deposits parts of the lanes of mask at (x, y): to the log, those outside
// the window to the window one by one.
template <int C>
__attribute__((target("avx2,bmi2"), always_inline)) inline void Deposit(SDepositLog<C> &log, CStreakWindow<C> &window,
                                                                         __m256i mask, __m256i x, __m256i y,
                                                                         const __m256i *part)
{
    __m256i inside;
    const __m256i at = WindowOffsets(window, x, y, inside);
    inside = _mm256_and_si256(inside, mask);
    const int outside = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_andnot_si256(inside, mask)));
    if (outside != 0) [[unlikely]] {
        alignas(32) int32_t X[8], Y[8], D[C][8];
        _mm256_store_si256(reinterpret_cast<__m256i *>(X), x);
        _mm256_store_si256(reinterpret_cast<__m256i *>(Y), y);
        for (int c = 0; c < C; ++c)
            _mm256_store_si256(reinterpret_cast<__m256i *>(D[c]), part[c]);
        AddLanes(window, static_cast<unsigned>(outside), X, Y, D);
    }
    Append(log, _mm256_movemask_ps(_mm256_castsi256_ps(inside)), at, part, window);
}

// The lanes' cells (ix, iy), 0 for dead lanes, and their deposits of this
// step in 2^-24 units (colour a0 delta^i, as MP_GlowUnitsLanes); fixed:
// the positions are in 2^-15 pixels.
template <int C>
__attribute__((target("avx2"), always_inline)) inline void StepDeposits(const SGroup &q, bool fixed, __m256i &ix,
                                                                        __m256i &iy, __m256i *d)
{
    if (fixed) {
        ix = _mm256_and_si256(_mm256_srai_epi32(_mm256_castps_si256(q.px), 15), q.live);
        iy = _mm256_and_si256(_mm256_srai_epi32(_mm256_castps_si256(q.py), 15), q.live);
    } else {
        ix = _mm256_and_si256(_mm256_cvttps_epi32(q.px), q.live);
        iy = _mm256_and_si256(_mm256_cvttps_epi32(q.py), q.live);
    }
    const __m256 colours[3] = {q.cr, q.cg, q.cb};
    for (int c = 0; c < C; ++c)
        d[c] = _mm256_cvttps_epi32(_mm256_mul_ps(colours[c], q.wt));
}

// One step of eight lanes (Smoke: trails of one sum, else curved streaks of
// three); the live lanes' mask after it.
template <bool Smoke, int C = Smoke ? 1 : 3>
__attribute__((target("avx2,bmi2"), always_inline)) inline int Step(SGroup &q, const SStreakFlow &f,
                                                                      CStreakWindow<C> &window, SDepositLog<C> &log)
{
    __m256i ix, iy, d[C];
    StepDeposits<C>(q, f.fixed, ix, iy, d);
    const __m256i none = _mm256_set1_epi32(-1);
    // The held sums with the step's deposits; a lane whose sum would pass
    // 32 bits hands its held sums on as if it entered a cell.
    __m256i sum[C], over = _mm256_setzero_si256();
    for (int c = 0; c < C; ++c) {
        sum[c] = _mm256_add_epi32(q.held[c], d[c]);
        over = _mm256_or_si256(over, _mm256_and_si256(_mm256_xor_si256(q.held[c], sum[c]), _mm256_xor_si256(d[c], sum[c])));
    }
    const __m256i same = _mm256_andnot_si256(_mm256_srai_epi32(over, 31), _mm256_and_si256(
        q.live, _mm256_and_si256(_mm256_cmpeq_epi32(ix, q.hx), _mm256_cmpeq_epi32(iy, q.hy))));
    const __m256i release = _mm256_andnot_si256(_mm256_or_si256(same, _mm256_cmpeq_epi32(q.hx, none)), _mm256_set1_epi32(-1));
    Deposit(log, window, release, q.hx, q.hy, q.held);
    for (int c = 0; c < C; ++c)
        q.held[c] = _mm256_blendv_epi8(d[c], sum[c], same);
    q.hx = _mm256_blendv_epi8(none, ix, q.live);
    q.hy = _mm256_blendv_epi8(none, iy, q.live);
    return Move<Smoke>(q, f, ix, iy);
}

// A step of eight lanes whose streaks move on almost every step (fire,
// smoke): every deposit goes to the log; the live lanes' mask after it.
template <bool Smoke, int C = Smoke ? 1 : 3>
__attribute__((target("avx2,bmi2"), always_inline)) inline int StepLogged(SGroup &q, const SStreakFlow &f,
                                                                           CStreakWindow<C> &window, SDepositLog<C> &log)
{
    __m256i ix, iy, d[C];
    StepDeposits<C>(q, f.fixed, ix, iy, d);
    Deposit(log, window, q.live, ix, iy, d);
    return Move<Smoke>(q, f, ix, iy);
}

// The seeds of a tile in rows, handed to the lanes that are free.
template <typename Start>
struct CSeeds
{
    int x, y, x0, x1, y1, stride;
    Start &start;

    bool Next(SStreakStart &s)
    {
        while (y < y1 && x0 < x1) {
            const int sx = x, sy = y;
            if ((x += stride) >= x1)
                x = x0, y += stride;
            if (start(sx, sy, s))
                return true;
        }
        return false;
    }
};

// Gives the free lanes of q the next seeds; the live lanes' mask.
template <typename Start>
__attribute__((target("avx2"))) inline int Refill(SGroup &q, const SStreakFlow &f, CSeeds<Start> &seeds)
{
    alignas(32) float v[11][8];
    alignas(32) int32_t left[8], live[8];
    __m256 *lanes[11] = {&q.px, &q.py, &q.vx, &q.vy, &q.wt, &q.cr, &q.cg, &q.cb, &q.sr, &q.sg, &q.sb};
    for (int i = 0; i < 11; ++i)
        _mm256_store_ps(v[i], *lanes[i]);
    _mm256_store_si256(reinterpret_cast<__m256i *>(left), q.left);
    _mm256_store_si256(reinterpret_cast<__m256i *>(live), q.live);
    for (int j = 0; j < 8; ++j) {
        if (live[j])
            continue;
        SStreakStart s;
        if (!seeds.Next(s))
            break;
        const float values[11] = {s.px, s.py, s.vx, s.vy, f.a0 * 16777216.0f, s.colour[0], s.colour[1], s.colour[2],
                                  s.step[0], s.step[1], s.step[2]};
        for (int i = 0; i < 11; ++i)
            v[i][j] = values[i];
        left[j] = s.N;
        live[j] = -1;
    }
    for (int i = 0; i < 11; ++i)
        *lanes[i] = _mm256_load_ps(v[i]);
    q.left = _mm256_load_si256(reinterpret_cast<const __m256i *>(left));
    q.live = _mm256_load_si256(reinterpret_cast<const __m256i *>(live));
    return _mm256_movemask_ps(_mm256_castsi256_ps(q.live));
}

} // namespace streaklanes

// Traces the streaks of every seed of the tile [x0, x1) x [y0, y1), row by
// row, on every stride-th row and column, start(x, y, s) giving a seed's
// start, false for a seed without streak; in groups of eight lanes.
template <bool Smoke, typename Start, int C = Smoke ? 1 : 3>
__attribute__((target("avx2,bmi2"))) void MP_TraceStreakLanes(const SStreakFlow &f, CStreakWindow<C> &window, int x0,
                                                         int y0, int x1, int y1, int stride, Start start)
{
    using namespace streaklanes;
    MP_CountStreakLaneTile();
    const int first = x0 + (stride - x0 % stride) % stride;
    CSeeds<Start> seeds{first, y0 + (stride - y0 % stride) % stride, first, x1, y1, stride, start};
    constexpr int kGroups = 4; // four groups of eight lanes, whose steps overlap in the processor
    SGroup q[kGroups];
    int mask[kGroups];
    bool more = true;
    for (int i = 0; i < kGroups; ++i) {
        SGroup &g = q[i];
        g.px = g.py = g.vx = g.vy = g.wt = g.cr = g.cg = g.cb = g.sr = g.sg = g.sb = _mm256_setzero_ps();
        g.left = g.live = _mm256_setzero_si256();
        g.hx = g.hy = _mm256_set1_epi32(-1);
        for (auto &sums : g.held)
            sums = _mm256_setzero_si256();
        mask[i] = Refill(g, f, seeds);
        more = more && mask[i] == 0xff;
    }
    SDepositLog<C> log;
    for (;;) {
        int any = 0, all = 0xff;
        for (int i = 0; i < kGroups; ++i) {
            mask[i] = f.table ? Step<Smoke>(q[i], f, window, log) : StepLogged<Smoke>(q[i], f, window, log);
            any |= mask[i];
            all &= mask[i];
        }
        if (more && all != 0xff) {
            any = 0;
            for (int i = 0; i < kGroups; ++i) {
                mask[i] = Refill(q[i], f, seeds);
                more = more && mask[i] == 0xff;
                any |= mask[i];
            }
        }
        if (any == 0)
            break;
    }
    Flush(log, window);
    for (SGroup &g : q)
        Release(g, _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(g.hx, _mm256_set1_epi32(-1)))), window);
}
#endif
