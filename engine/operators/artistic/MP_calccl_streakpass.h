#pragma once
// The deposit passes of the streak glows (Kirlian, smoke, fire). Every seed
// of the pass frame traces one streak that adds fixed-point deposits to the
// glow sums. The seeds are cut into tiles; a task sums a tile's deposits in a
// window of its own (the tile and a margin around it, 32-bit sums) with plain
// additions, adds a cell that would overflow straight to the shared 64-bit
// sums, the deposits that fall outside the window in batches, and the window
// to the shared sums once the tile is done. Every addition to the shared
// sums holds the lock of its row, so that the additions of a window's row
// need no atomic operation each. A window cell of three sums is four values wide
// (the fourth always 0), so that a cell is one 16-byte vector. Integer sums
// do not depend on their order, so the glow is the same for every cut,
// thread count and timing.

#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/kernelthreads.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

// Deposits are summed in 2^-24 units.
constexpr double MP_GLOW_UNITS = 16777216.0;
inline int64_t MP_GlowUnits(float v) { return static_cast<int64_t>(static_cast<double>(v) * MP_GLOW_UNITS); }
// Eight deposits at once, each the same as MP_GlowUnits for a deposit below
// MP_GLOW_LANE_LIMIT in size (v 2^24 is exact in single precision, and its
// integer part fits 32 bits).
constexpr float MP_GLOW_LANE_LIMIT = 64.0f;
inline MP_v8i MP_GlowUnitsLanes(MP_v8f v) { return __builtin_convertvector(v * 16777216.0f, MP_v8i); }

struct SStreakTiles
{
    int width = 0, height = 0;  // the pass frame
    int channels = 3;           // sums per cell
    int stride = 1;             // seeds on every stride-th row and column
    // The tiles' side; 0: Allocate takes 128 x 128 seeds where every block
    // of the pass still gives each task four tiles (a window then sums four
    // times the streaks of a 64 x 64 tile in at most half as many cells
    // again, so closing it reads and adds fewer cells a seed, and fewer
    // streaks leave it), else 64 x 64, so that a small picture's blocks keep
    // every task busy.
    int tile_rows = 0, tile_columns = 0;
    int left = 128, right = 128, up = 128, down = 128; // the window's margins
    int64_t *sums = nullptr;    // the shared sums, channels per cell of the pass frame
    int tasks = 1;              // tasks per block, one window each
    std::atomic<int> next{0};   // the next tile of the running block

    int WindowWidth() const;
    int WindowHeight() const;
    // A window cell's values: four for three sums, else one a sum.
    int CellValues() const { return channels == 3 ? 4 : channels; }
    size_t WindowValues() const;
    // Chooses the tiles where they are 0, then one window per task of the
    // engine's thread count, zeroed, and the rows' locks; false when a
    // buffer is refused.
    bool Allocate();
    // The tiles' side Allocate chooses for a frame of width x height on
    // tasks tasks.
    static int TileSide(int width, int height, int tasks);
    int32_t *Window(int task) const { return m_windows.get() + static_cast<size_t>(task) * WindowValues(); }
    // The lock of row y of the shared sums, 0 while free (Allocate gives
    // every row one of its own cache line).
    std::atomic_ref<uint32_t> RowLock(int y) const
    {
        return std::atomic_ref<uint32_t>(m_locks.get()[static_cast<size_t>(y) * kLockStride]);
    }
    // Fetches the cache line of row y's lock ahead of its use.
    void PrefetchRowLock(int y) const { __builtin_prefetch(m_locks.get() + static_cast<size_t>(y) * kLockStride, 1); }

private:
    static constexpr size_t kLockStride = 64 / sizeof(uint32_t);
    MP_Buffer<int32_t> m_windows;
    MP_Buffer<uint32_t> m_locks;
};

// Holds the lock of a row of the shared sums for its lifetime.
class CStreakRowLock
{
public:
    explicit CStreakRowLock(std::atomic_ref<uint32_t> lock) : m_lock(lock)
    {
        while (m_lock.exchange(1, std::memory_order_acquire) != 0)
            while (m_lock.load(std::memory_order_relaxed) != 0)
                Pause();
    }
    ~CStreakRowLock() { m_lock.store(0, std::memory_order_release); }
    CStreakRowLock(const CStreakRowLock &) = delete;
    CStreakRowLock &operator=(const CStreakRowLock &) = delete;

private:
    static void Pause()
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    std::atomic_ref<uint32_t> m_lock;
};

// A task's window over one tile at a time.
template <int C>
class CStreakWindow
{
public:
    // A cell's values (SStreakTiles::CellValues).
    static constexpr int kCell = C == 3 ? 4 : C;

    CStreakWindow(const SStreakTiles &tiles, int task)
        : m_cells(tiles.Window(task)), m_sums(tiles.sums), m_width(tiles.width),
          m_height(tiles.height), m_tiles(tiles)
    {
    }
    ~CStreakWindow() { HandOn(); }
    CStreakWindow(const CStreakWindow &) = delete;
    CStreakWindow &operator=(const CStreakWindow &) = delete;

    // The window around the tile [x0, x1) x [y0, y1), within the frame.
    void Open(int x0, int y0, int x1, int y1)
    {
        m_x0 = x0 - m_tiles.left > 0 ? x0 - m_tiles.left : 0;
        m_y0 = y0 - m_tiles.up > 0 ? y0 - m_tiles.up : 0;
        const int xe = x1 + m_tiles.right < m_width ? x1 + m_tiles.right : m_width;
        const int ye = y1 + m_tiles.down < m_height ? y1 + m_tiles.down : m_height;
        m_w = xe - m_x0;
        m_h = ye - m_y0;
    }

    void Add(int x, int y, const int64_t *v)
    {
        const unsigned wx = static_cast<unsigned>(x - m_x0), wy = static_cast<unsigned>(y - m_y0);
        if (wx < static_cast<unsigned>(m_w) && wy < static_cast<unsigned>(m_h)) {
            int32_t *cell = m_cells + (static_cast<size_t>(wy) * m_w + wx) * kCell;
            for (int c = 0; c < C; ++c) {
                const int32_t part = static_cast<int32_t>(v[c]);
                int32_t sum;
                if (part == v[c] && !__builtin_add_overflow(cell[c], part, &sum)) {
                    cell[c] = sum;
                } else {
                    // As AddAt: the cell's sum goes on with the deposit.
                    Spill(x, y, c, cell[c] + v[c]);
                    cell[c] = 0;
                }
            }
            return;
        }
        SOutside &o = m_outside[m_outsideCount];
        o.at = (static_cast<size_t>(y) * m_width + x) * C;
        o.y = y;
        for (int c = 0; c < C; ++c)
            o.v[c] = v[c];
        if (++m_outsideCount == kOutside)
            HandOn();
    }

    // The window's cells (kCell values each, the first C the sums; rows of
    // Width() cells) and its place in the frame, for adding many deposits
    // at once.
    int32_t *Cells() const { return m_cells; }
    int X0() const { return m_x0; }
    int Y0() const { return m_y0; }
    int Width() const { return m_w; }
    int Height() const { return m_h; }

    // Adds part to sum c of the window's cell at offset (its first sum's
    // index in Cells()); where the cell would overflow, it hands its sum and
    // the part to the shared sums and starts again at 0, so that a heavy
    // cell overflows once in 2^31 units, not at every deposit.
    void AddAt(size_t offset, int c, int32_t part)
    {
        int32_t &cell = m_cells[offset + c];
        int32_t sum;
        if (!__builtin_add_overflow(cell, part, &sum)) {
            cell = sum;
            return;
        }
        Spill(m_x0 + static_cast<int>(offset / kCell % m_w), m_y0 + static_cast<int>(offset / kCell / m_w), c,
              static_cast<int64_t>(cell) + part);
        cell = 0;
    }

    // Adds the window and the deposits outside it to the shared sums and
    // clears it for the next tile; runs of eight values that are all 0 (most
    // of a window) are passed over at once.
    void Close()
    {
        HandOn();
        constexpr int kRun = 8;
        static_assert(kRun % kCell == 0);
        const int n = m_w * kCell;
        for (int y = 0; y < m_h; ++y) {
            int32_t *row = m_cells + static_cast<size_t>(y) * n;
            int64_t *to = m_sums + (static_cast<size_t>(m_y0 + y) * m_width + m_x0) * C;
            // The row's lock, taken at its first run with a sum.
            std::optional<CStreakRowLock> lock;
            const auto lockRow = [&] {
                if (!lock)
                    lock.emplace(m_tiles.RowLock(m_y0 + y));
            };
            int i = 0;
            for (; i + kRun <= n; i += kRun) {
                uint64_t any = 0;
                for (int j = 0; j < kRun; j += 2) {
                    uint64_t pair;
                    std::memcpy(&pair, row + i + j, sizeof(pair));
                    any |= pair;
                }
                if (any != 0) {
                    lockRow();
                    CloseCells(row, to, i / kCell, (i + kRun) / kCell);
                }
            }
            if (i < n) {
                lockRow();
                CloseCells(row, to, i / kCell, m_w);
            }
        }
    }

private:
    static void CloseCells(int32_t *row, int64_t *to, int begin, int end)
    {
        if constexpr (C == 1) {
            // One sum a cell: the run is added whole, without a test and a
            // branch a value, and cleared.
            for (int x = begin; x < end; ++x)
                to[x] += row[x];
            std::memset(row + begin, 0, static_cast<size_t>(end - begin) * sizeof(int32_t));
            return;
        }
        for (int x = begin; x < end; ++x)
            for (int c = 0; c < C; ++c) {
                int32_t &value = row[static_cast<size_t>(x) * kCell + c];
                if (value != 0) {
                    to[static_cast<size_t>(x) * C + c] += value;
                    value = 0;
                }
            }
    }

    // Adds the deposits that fell outside the window to the shared sums,
    // in their order: the lock of a row is taken once for a run of its
    // deposits, and the lock's and the sums' cache lines are fetched a few
    // deposits ahead, where a locked addition each would wait for its lines
    // in turn.
    void HandOn()
    {
        constexpr int kAhead = 8;
        std::optional<CStreakRowLock> lock;
        int locked = -1;
        for (int k = 0; k < m_outsideCount; ++k) {
            if (k + kAhead < m_outsideCount) {
                __builtin_prefetch(m_sums + m_outside[k + kAhead].at, 1);
                m_tiles.PrefetchRowLock(m_outside[k + kAhead].y);
            }
            const SOutside &o = m_outside[k];
            if (o.y != locked) {
                // The row held before is let go first (emplace destroys it).
                lock.emplace(m_tiles.RowLock(o.y));
                locked = o.y;
            }
            for (int c = 0; c < C; ++c)
                m_sums[o.at + c] += o.v[c];
        }
        m_outsideCount = 0;
    }

    void Spill(int x, int y, int c, int64_t v)
    {
        const CStreakRowLock lock(m_tiles.RowLock(y));
        m_sums[(static_cast<size_t>(y) * m_width + x) * C + c] += v;
    }

    int32_t *m_cells;
    int64_t *m_sums;
    int m_width, m_height;
    const SStreakTiles &m_tiles;
    int m_x0 = 0, m_y0 = 0, m_w = 0, m_h = 0;
    // The deposits outside the window that wait for HandOn.
    static constexpr int kOutside = 256;
    struct SOutside
    {
        size_t at; // the first sum's index in the shared sums
        int y;
        int64_t v[C];
    };
    SOutside m_outside[kOutside];
    int m_outsideCount = 0;
};

// Calls tile(window, x0, y0, x1, y1) for every tile [x0, x1) x [y0, y1) this
// task takes from the running block (rows First()..End() of params, task
// PartIndex()), the window opened over it and closed after it.
template <int C, typename Tile>
void MP_ForStreakTiles(TaskFuncParams params, SStreakTiles &tiles, Tile tile)
{
    CStreakWindow<C> window(tiles, params.PartIndex());
    const int first = params.First(), end = params.End();
    const int across = (tiles.width + tiles.tile_columns - 1) / tiles.tile_columns;
    const int count = across * ((end - first + tiles.tile_rows - 1) / tiles.tile_rows);
    // A tile row is taken from its last column to its first: the rising
    // streaks of smoke and fire leave the frame early at the first columns,
    // so the last tiles of a block are the cheapest and its tasks end close
    // together.
    for (int t = tiles.next.fetch_add(1); t < count; t = tiles.next.fetch_add(1)) {
        const int x0 = (across - 1 - t % across) * tiles.tile_columns, y0 = first + (t / across) * tiles.tile_rows;
        const int x1 = x0 + tiles.tile_columns < tiles.width ? x0 + tiles.tile_columns : tiles.width;
        const int y1 = y0 + tiles.tile_rows < end ? y0 + tiles.tile_rows : end;
        window.Open(x0, y0, x1, y1);
        tile(window, x0, y0, x1, y1);
        window.Close();
    }
}

// Calls seed(x, y, window) for every seed (every stride-th row and column)
// of the task's tiles.
template <int C, typename Seed>
void MP_ForStreakSeeds(TaskFuncParams params, SStreakTiles &tiles, Seed seed)
{
    const int s = tiles.stride;
    MP_ForStreakTiles<C>(params, tiles, [&](CStreakWindow<C> &window, int x0, int y0, int x1, int y1) {
        for (int y = y0 + (s - y0 % s) % s; y < y1; y += s)
            for (int x = x0 + (s - x0 % s) % s; x < x1; x += s)
                seed(x, y, window);
    });
}

// Runs the deposit pass: blocks of whole tile rows (about eight per pass),
// each taken by tiles.tasks tasks, waited for and followed by a progress
// message. params.block's marks point at the pass's values.
void MP_RunStreakTiles(MP_TaskFunction task, TaskFuncParams params, SStreakTiles &tiles);
