/*
 * Gives the engine its process-wide helpers: random seeds, a millisecond clock, memory and disk
 * figures, and large working buffers. Big allocations first pass the refusal hook and then go to
 * one allocator that favours huge pages. On top of it sit two stores with different rules: a
 * single scratch buffer guarded by the engine lock, and a few leased blocks guarded by their own
 * mutex. Large clears, copies and first touches are cut into 2 MiB pieces that run as the rows of
 * a task stage.
 */
#include "engine/core/MP_calc_utils.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/kernelthreads.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

#include <sys/mman.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>

// ---------------------------------------------------------------------------
// Random numbers

int MP_randomseed = 0x7F3DCB49;
int MP_arrayrandomseed[MP_MAX_RANDOM_STREAMS];

void MP_UI_SetRandomSeed(int seed)
{
    MP_randomseed = seed;
}

int MP_UI_GetRandomSeed()
{
    return MP_randomseed;
}

void MP_UI_SetNewRandomSeed()
{
    MP_randomseed = MP_rand();
}

// A stream number outside the array is ignored without a report, so the write stays in bounds.
void MP_UI_SetArrayRandomSeed(int stream, int seed)
{
    if (stream < 0 || stream >= MP_MAX_RANDOM_STREAMS)
        return;
    MP_arrayrandomseed[stream] = seed;
}

// ---------------------------------------------------------------------------
// Time

std::chrono::steady_clock::time_point g_time = std::chrono::steady_clock::now();

namespace {

double millisecondsBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

} // namespace

// Counts from the steady clock's own epoch, so a single value means nothing as a date; only
// differences between two values do. Changes to the system time do not disturb it.
double MP_UI_GetActualTime()
{
    return millisecondsBetween(std::chrono::steady_clock::time_point{}, std::chrono::steady_clock::now());
}

double MP_UI_CalcTimeDifference(double start)
{
    return MP_UI_GetActualTime() - start;
}

// The start time is one global, so a second call restarts the measurement for everyone who reads
// MP_UI_GetTimeDifference.
void MP_UI_SetTime()
{
    g_time = std::chrono::steady_clock::now();
}

double MP_UI_GetTimeDifference()
{
    return millisecondsBetween(g_time, std::chrono::steady_clock::now());
}

// ---------------------------------------------------------------------------
// Memory and disk

namespace {

constexpr uint64_t kMemoryReserve = 65536; // head room beyond the picture copies
constexpr int kMaxParallelCopies = 32;

// When set, it replaces the real measurement in MP_UI_getPossibleThreadsFromMemorySize only;
// MP_GetAvailableMemory keeps reading the system.
uint64_t (*s_availableMemoryProbe)() = nullptr;

// Returns bytes, with 0 standing for "not known": the file cannot be opened, it has no
// MemAvailable line, or the value would overflow when turned from KiB into bytes.
uint64_t availableFromMeminfo()
{
    FILE *file = std::fopen("/proc/meminfo", "r");
    if (!file)
        return 0;
    uint64_t kib = 0;
    bool found = false;
    char line[256];
    while (!found && std::fgets(line, sizeof line, file)) {
        unsigned long long value = 0;
        if (std::sscanf(line, "MemAvailable: %llu kB", &value) == 1) {
            kib = value;
            found = true;
        }
    }
    std::fclose(file);
    if (!found || kib > std::numeric_limits<uint64_t>::max() / 1024)
        return 0;
    return kib * 1024;
}

// The fallback estimate counts free and buffer memory but not the page cache, so it tends to be
// lower than MemAvailable. A unit size of 0 is taken as 1 byte, and an overflowing product is held
// at the largest value.
uint64_t availableFromSysinfo()
{
    struct sysinfo info;
    if (sysinfo(&info) != 0)
        return 0;
    const uint64_t units = static_cast<uint64_t>(info.freeram) + static_cast<uint64_t>(info.bufferram);
    const uint64_t unitSize = info.mem_unit ? info.mem_unit : 1;
    if (units > std::numeric_limits<uint64_t>::max() / unitSize)
        return std::numeric_limits<uint64_t>::max();
    return units * unitSize;
}

} // namespace

uint64_t MP_GetAvailableMemory()
{
    const uint64_t available = availableFromMeminfo();
    return available ? available : availableFromSysinfo();
}

void MP_SetAvailableMemoryProbe(uint64_t (*probe)())
{
    s_availableMemoryProbe = probe;
}

// Tells how many working copies of w x h x c bytes fit into memory at once, held to 1..32. With
// 1,000,065,536 bytes available, the budget is 1,000,000,000; a copy of 4000 x 3000 x 6 =
// 72,000,000 bytes fits 13 times. The result is 1 even when not a single copy fits, so the caller
// can always try with one thread.
int MP_UI_getPossibleThreadsFromMemorySize(unsigned w, unsigned h, unsigned c)
{
    const uint64_t available = s_availableMemoryProbe ? s_availableMemoryProbe() : MP_GetAvailableMemory();
    // Must come before the subtraction, which is unsigned and would wrap to a huge budget.
    if (available < kMemoryReserve)
        return 1;
    const uint64_t budget = available - kMemoryReserve;

    // a = w * h * c; a copy larger than 2^64 bytes certainly does not fit twice.
    const uint64_t wh = static_cast<uint64_t>(w) * h;
    if (c != 0 && wh > std::numeric_limits<uint64_t>::max() / c)
        return 1;
    const uint64_t copyBytes = wh * c;
    // An empty picture costs nothing, and returning here also keeps the division below from
    // dividing by zero.
    if (copyBytes == 0)
        return kMaxParallelCopies;

    const uint64_t copies = budget / copyBytes; // largest k with k * a <= budget
    if (copies < 2)
        return 1;
    return copies >= kMaxParallelCopies ? kMaxParallelCopies : static_cast<int>(copies);
}

// Both outputs are optional. They receive -1 when the path is null or the query fails, so a full
// disk (0) can be told from an unknown one.
void MP_UI_GetDiskSpaceInformationInGB(const char *path, double *total, double *freeSpace)
{
    constexpr double kBytesPerGiB = 1024.0 * 1024.0 * 1024.0;
    double totalGiB = -1.0;
    double freeGiB = -1.0;
    struct statvfs stats;
    if (path && statvfs(path, &stats) == 0) {
        // Block counts are in units of f_frsize; converting to double first avoids an integer
        // overflow on large volumes.
        const double fragment = static_cast<double>(stats.f_frsize);
        totalGiB = fragment * static_cast<double>(stats.f_blocks) / kBytesPerGiB;
        freeGiB = fragment * static_cast<double>(stats.f_bfree) / kBytesPerGiB;
    }
    if (total)
        *total = totalGiB;
    if (freeSpace)
        *freeSpace = freeGiB;
}

// ---------------------------------------------------------------------------
// Scratch buffer

void *MP_buffer = nullptr;
// Holds the size asked for, not the rounded size actually allocated; it is 0 whenever MP_buffer is
// null.
size_t MP_buffer_size = 0;

namespace {

bool (*s_allocationRefusal)(size_t) = nullptr;

// Transparent huge pages make the first touch of a large buffer several times
// cheaper; the kernel only uses them for 2 MiB-aligned ranges.
constexpr size_t kHugePageSize = size_t{2} << 20;

// The memory is uninitialised and is released with std::free on either path.
void *allocateWorkingMemory(size_t size)
{
    if (size < kHugePageSize)
        return std::malloc(size);
    if (size > std::numeric_limits<size_t>::max() - (kHugePageSize - 1))
        return nullptr;
    // std::aligned_alloc expects a multiple of the alignment, so 3 MiB becomes 4 MiB. The test
    // above keeps this sum from wrapping.
    const size_t rounded = (size + kHugePageSize - 1) & ~(kHugePageSize - 1);
    void *buffer = std::aligned_alloc(kHugePageSize, rounded);
#ifdef MADV_HUGEPAGE
    // Only a hint: without huge-page support the buffer works the same.
    if (buffer)
        madvise(buffer, rounded, MADV_HUGEPAGE);
#endif
    return buffer;
}

} // namespace

// A refusal looks the same to the caller as running out of memory: a null pointer.
void *MP_Malloc(size_t size)
{
    if (MP_AllocationRefused(size))
        return nullptr;
    return allocateWorkingMemory(size);
}

// The scratch buffer belongs to the operation that holds the engine lock. A
// grow or a release asked for by another thread (a document closed during a
// preview) waits until that operation has ended instead of pulling the buffer
// from under its tasks. The pointer returned stays valid only as long as the
// caller holds the lock, as operators do for their whole run.
void *MP_UpdateBuffer(size_t size)
{
    CEngineLocker lock;
    if (size <= MP_buffer_size)
        return MP_buffer;
    // The old content is lost when the buffer grows; freeing first means both buffers need not
    // exist together. If the allocation fails, the size drops to 0 and the next call tries again.
    std::free(MP_buffer);
    MP_buffer = MP_Malloc(size);
    MP_buffer_size = MP_buffer ? size : 0;
    return MP_buffer;
}

namespace {

// While set, MP_ClearBuffer leaves the buffer alone; MP_UpdateBuffer may still replace it with a
// larger one.
bool s_bufferReserved = false;

// First touch of the pages of a fresh buffer, one byte per 4 KiB page, over
// the 2 MiB pieces of a row stage's range.
constexpr size_t kTouchPiece = size_t{2} << 20;

// Lies on the stack of the function that starts the stage, so no task may use it after that
// function returns.
struct STouchJob
{
    unsigned char *bytes;
    size_t size;
};

void touchPiecesTask(TaskFuncParams params)
{
    const auto *job = static_cast<const STouchJob *>(params.block);
    const size_t first = static_cast<size_t>(std::max(params.First(), 0)) * kTouchPiece;
    // The last piece is usually partial: 5 MiB make three pieces, and the third ends at 5 MiB, not
    // 6.
    const size_t end = std::min(static_cast<size_t>(std::max(params.End(), 0)) * kTouchPiece, job->size);
    for (size_t i = first; i < end; i += 4096)
        job->bytes[i] = 0;
}

void zeroPiecesTask(TaskFuncParams params)
{
    const auto *job = static_cast<const STouchJob *>(params.block);
    const size_t first = static_cast<size_t>(std::max(params.First(), 0)) * kTouchPiece;
    const size_t end = std::min(static_cast<size_t>(std::max(params.End(), 0)) * kTouchPiece, job->size);
    if (first < end)
        std::memset(job->bytes + first, 0, end - first);
}

struct SCopyJob
{
    unsigned char *target;
    const unsigned char *source;
    size_t size;
};

// Pieces cover separate target ranges, so the tasks need no locking among themselves.
void copyPiecesTask(TaskFuncParams params)
{
    const auto *job = static_cast<const SCopyJob *>(params.block);
    const size_t first = static_cast<size_t>(std::max(params.First(), 0)) * kTouchPiece;
    const size_t end = std::min(static_cast<size_t>(std::max(params.End(), 0)) * kTouchPiece, job->size);
    if (first < end)
        std::memcpy(job->target + first, job->source + first, end - first);
}

} // namespace

void MP_ZeroMemory(void *memory, size_t bytes)
{
    const size_t pieces = (bytes + kTouchPiece - 1) / kTouchPiece;
    // Up to 2 MiB there is only one piece and nothing to share out, so a plain memset does it; the
    // same path takes sizes whose piece count exceeds an int.
    if (!memory || pieces < 2 || pieces > static_cast<size_t>(std::numeric_limits<int>::max())) {
        if (memory && bytes)
            std::memset(memory, 0, bytes);
        return;
    }
    STouchJob job{static_cast<unsigned char *>(memory), bytes};
    MP_RunRowStageBeside(zeroPiecesTask, MP_MakeTaskParams(&job, nullptr), static_cast<int>(pieces));
}

// Source and target must not overlap, since both the direct path and the pieces use memcpy.
void MP_CopyMemory(void *target, const void *source, size_t bytes)
{
    const size_t pieces = (bytes + kTouchPiece - 1) / kTouchPiece;
    if (!target || !source || pieces < 2 || pieces > static_cast<size_t>(std::numeric_limits<int>::max())) {
        if (target && source && bytes)
            std::memcpy(target, source, bytes);
        return;
    }
    SCopyJob job{static_cast<unsigned char *>(target), static_cast<const unsigned char *>(source), bytes};
    MP_RunRowStageBeside(copyPiecesTask, MP_MakeTaskParams(&job, nullptr), static_cast<int>(pieces));
}

void MP_ClearBuffer()
{
    CEngineLocker lock;
    if (s_bufferReserved)
        return;
    std::free(MP_buffer);
    MP_buffer = nullptr;
    MP_buffer_size = 0;
}

// Makes the scratch buffer exactly this size and protects it from MP_ClearBuffer. On failure,
// which includes a size of 0, it returns false and no reservation remains. The nested calls take
// the engine lock again on the same thread, so that lock has to be re-entrant.
bool MP_ReserveBuffer(size_t size)
{
    CEngineLocker lock;
    // An earlier reservation must be lifted first, or MP_ClearBuffer would refuse to drop a buffer
    // of another size.
    s_bufferReserved = false;
    if (MP_buffer_size != size)
        MP_ClearBuffer();
    // Read before the buffer is allocated: touching writes zeros, so a buffer that is being kept
    // must not go through it.
    const bool fresh = MP_buffer == nullptr;
    if (!MP_UpdateBuffer(size))
        return false;
    const size_t pieces = (size + kTouchPiece - 1) / kTouchPiece;
    if (fresh && pieces > 1 && pieces <= static_cast<size_t>(std::numeric_limits<int>::max())) {
        STouchJob job{static_cast<unsigned char *>(MP_buffer), size};
        MP_RunRowStage(touchPiecesTask, MP_MakeTaskParams(&job, nullptr), static_cast<int>(pieces));
    }
    s_bufferReserved = true;
    return true;
}

// Frees nothing; the buffer stays until a later MP_ClearBuffer or a change of size.
void MP_EndBufferReservation()
{
    CEngineLocker lock;
    s_bufferReserved = false;
}

void MP_SetAllocationRefusal(bool (*refuse)(size_t bytes))
{
    s_allocationRefusal = refuse;
}

bool MP_AllocationRefused(size_t bytes)
{
    return s_allocationRefusal && s_allocationRefusal(bytes);
}

// ---------------------------------------------------------------------------
// Working memory kept between runs

namespace {

// A slot whose block stays allocated between leases. A leased block belongs to its
// CKeptWorkingMemory object and must not be freed by others; releaseWhenReturned asks that object
// to free it at the end.
struct SKeptBlock
{
    void *block = nullptr;
    size_t capacity = 0;
    bool leased = false;
    bool releaseWhenReturned = false;
};

// Deeper nesting than this takes blocks of its own.
constexpr int kKeptDepths = 4;

// Guards the slots' bookkeeping; the block's content is used outside it, under the lease.
std::mutex s_keptMutex;
SKeptBlock s_kept[kKeptDepths];

// Call with s_keptMutex held and only for a slot that is not leased.
void freeKept(SKeptBlock &kept)
{
    std::free(kept.block);
    kept.block = nullptr;
    kept.capacity = 0;
}

} // namespace

// Takes the first slot not on lease, even if a later one would fit better. The content of the
// block is undefined, as it may come from an earlier run.
CKeptWorkingMemory::CKeptWorkingMemory(size_t bytes)
{
    if (bytes == 0 || MP_AllocationRefused(bytes))
        return;
    {
        std::lock_guard<std::mutex> lock(s_keptMutex);
        for (int slot = 0; slot < kKeptDepths; ++slot) {
            SKeptBlock &kept = s_kept[slot];
            if (kept.leased)
                continue;
            // A block is reused if it is large enough but not more than about twice the need: one
            // of 100 MiB serves requests from 50 to 100 MiB, while a request for 40 replaces it,
            // so one large run does not tie up memory for good.
            if (kept.capacity < bytes || kept.capacity / 2 > bytes) {
                // The old content is never needed: free before asking, so the
                // two blocks need not exist at once.
                freeKept(kept);
                kept.block = allocateWorkingMemory(bytes);
                // The slot is left empty and unleased, ready for the next request.
                if (!kept.block)
                    return;
                kept.capacity = bytes;
            }
            kept.leased = true;
            m_slot = slot;
            m_data = kept.block;
            return;
        }
    }
    // Reached when all slots are on lease; m_slot is not set here, which is how the destructor
    // knows to free the block itself.
    m_data = allocateWorkingMemory(bytes);
}

CKeptWorkingMemory::~CKeptWorkingMemory()
{
    if (m_slot < 0) {
        std::free(m_data);
        return;
    }
    // A slot's block goes back for reuse rather than to the heap, unless a release was requested
    // during the lease.
    std::lock_guard<std::mutex> lock(s_keptMutex);
    SKeptBlock &kept = s_kept[m_slot];
    kept.leased = false;
    if (kept.releaseWhenReturned) {
        freeKept(kept);
        kept.releaseWhenReturned = false;
    }
}

// May be called while blocks are in use: idle ones are freed now, leased ones when their owner
// returns them.
void MP_ReleaseKeptWorkingMemory()
{
    std::lock_guard<std::mutex> lock(s_keptMutex);
    for (SKeptBlock &kept : s_kept) {
        if (kept.leased)
            kept.releaseWhenReturned = true;
        else
            freeKept(kept);
    }
}
