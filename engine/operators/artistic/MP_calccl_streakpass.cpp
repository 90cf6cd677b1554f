// The tiled deposit pass of the streak glows.
#include "engine/operators/artistic/MP_calccl_streakpass.h"
#include "engine/operators/artistic/MP_calccl_streaklanes.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/operators/MP_calccl_stages.h"

#include <algorithm>
#include <cstring>

// Sizes the windows and row locks of a deposit pass and runs the pass block by block. Allocate has
// to succeed before MP_RunStreakTiles, which divides by the tile side and starts the task count
// that Allocate sets. Within a block the tasks draw tiles from the shared counter next, each
// summing into its own window.
int SStreakTiles::WindowWidth() const { return std::min(width, tile_columns + left + right); }

int SStreakTiles::WindowHeight() const { return std::min(height, tile_rows + up + down); }

size_t SStreakTiles::WindowValues() const
{
    return static_cast<size_t>(WindowWidth()) * WindowHeight() * CellValues();
}

namespace {
// Tile rows per block of MP_RunStreakTiles: about eight blocks a pass.
int blockTileRows(int height, int side)
{
    const int tileRows = (height + side - 1) / side;
    // Rounds up, so there are never more than eight blocks: 1080 rows at side 128 make 9 tile
    // rows, 2 per block, hence 5 blocks.
    return std::max(1, (tileRows + 7) / 8);
}
} // namespace

int SStreakTiles::TileSide(int width, int height, int tasks)
{
    constexpr int kLarge = 128, kSmall = 64, kTilesPerTask = 4;
    const int64_t across = (static_cast<int64_t>(width) + kLarge - 1) / kLarge;
    // For 1920 x 1080 a block holds 15 * 2 = 30 large tiles: enough for 7 tasks (28), while 8
    // tasks (32) get side 64.
    return across * blockTileRows(height, kLarge) >= static_cast<int64_t>(kTilesPerTask) * tasks ? kLarge : kSmall;
}

bool SStreakTiles::Allocate()
{
    tasks = std::max(1, MP_UI_GetIdealThreadCount());
    // Must precede WindowValues, which depends on the tile size; one unset side replaces both.
    if (tile_rows <= 0 || tile_columns <= 0)
        tile_rows = tile_columns = TileSide(width, height, tasks);
    m_windows = MP_MallocArray<int32_t>(WindowValues() * tasks);
    if (!m_windows)
        return false;
    // Windows are cleared here once; afterwards Close zeroes the cells it hands on.
    MP_RunClearStage(m_windows.get(), WindowValues() * tasks * sizeof(int32_t));
    const size_t locks = static_cast<size_t>(std::max(height, 1)) * kLockStride;
    m_locks = MP_MallocArray<uint32_t>(locks);
    if (!m_locks)
        return false;
    std::memset(m_locks.get(), 0, locks * sizeof(uint32_t));
    return true;
}

void MP_RunStreakTiles(MP_TaskFunction task, TaskFuncParams params, SStreakTiles &tiles)
{
    const int blockRows = blockTileRows(tiles.height, tiles.tile_rows) * tiles.tile_rows;
    for (int first = 0; first < tiles.height; first += blockRows) {
        const int end = std::min(tiles.height, first + blockRows);
        // Safe to reset only because C_WaitTasks has ended the previous block's tasks.
        tiles.next.store(0);
        for (int i = 0; i < tiles.tasks; ++i) {
            params.SetRange(first, end);
            // The part index selects the task's window, so it must be unique within a block.
            params.SetPart(i, tiles.tasks);
            C_AddTask(task, params);
        }
        C_WaitTasks();
        C_AddMessage(_category, _progressstart + static_cast<float>(end) / tiles.height * _progressdelta);
    }
}

namespace {
std::atomic<bool> s_lanesAllowed{true};
std::atomic<int64_t> s_laneTiles{0};
}

int64_t MP_StreakLaneTiles() { return s_laneTiles.load(); }

void MP_CountStreakLaneTile() { s_laneTiles.fetch_add(1, std::memory_order_relaxed); }

void MP_SetStreakLanes(bool allowed) { s_lanesAllowed.store(allowed); }

bool MP_StreakLanesAvailable(int width, int height)
{
#if MP_STREAK_LANES
    // The size limit keeps an index into three sums per pixel within a signed 32-bit integer.
    return s_lanesAllowed.load() && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2")
        && 3 * static_cast<int64_t>(width) * height < (int64_t{1} << 31);
#else
    (void)width;
    (void)height;
    return false;
#endif
}
