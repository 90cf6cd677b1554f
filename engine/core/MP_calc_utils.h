#pragma once
// Small process-wide services of the engine: pseudo-random numbers, the
// stopwatch, the memory and disk queries and the shared scratch buffer.
//
// Nothing here locks. The main generator and the scratch buffer belong to the
// one engine operation that runs at a time; each task of an operation draws
// only from its own random stream.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#define MP_MAX_RANDOM_STREAMS 1024

// ---------------------------------------------------------------------------
// Random numbers

// State of the main generator. Operators that draw random structure set it to
// a fixed value first, so the same parameters always give the same picture.
extern int MP_randomseed;

// Independent generator states, one per task of an operation.
extern int MP_arrayrandomseed[MP_MAX_RANDOM_STREAMS];

void MP_UI_SetRandomSeed(int seed);
int MP_UI_GetRandomSeed();

// One step of the linear congruential generator on *state; 0..32767.
// The state wraps modulo 2^32; unsigned arithmetic keeps that well defined.
inline int MP_RandomStep(int *state)
{
    const uint32_t next = static_cast<uint32_t>(*state) * 214013u + 2531011u;
    *state = static_cast<int>(next);
    return static_cast<int>((next >> 16) & 0x7FFFu);
}

inline int MP_rand() { return MP_RandomStep(&MP_randomseed); }

// The state MP_RandomStep reaches from state in the given number of steps,
// in a few dozen operations: the step's affine map modulo 2^32 composed with
// itself. Lets tasks draw the parts of one sequence side by side.
inline int MP_RandomSkip(int state, uint64_t steps)
{
    uint32_t a = 214013u, c = 2531011u; // the map of 1, 2, 4, ... steps
    uint32_t A = 1u, C = 0u;            // the map of the steps taken so far
    for (; steps != 0; steps >>= 1) {
        if (steps & 1) {
            A *= a;
            C = C * a + c;
        }
        c = c * a + c;
        a *= a;
    }
    return static_cast<int>(A * static_cast<uint32_t>(state) + C);
}

// Moves the main seed on by one draw, so that batch groups processed one
// after another get different random effects.
void MP_UI_SetNewRandomSeed();

// Streams outside 0..1023 are ignored.
void MP_UI_SetArrayRandomSeed(int stream, int seed);

// Draws from one stream. The stream must lie in 0..1023: this sits in the
// tasks' inner loops and is not range-checked.
inline int MP_ArrayRand(int stream) { return MP_RandomStep(&MP_arrayrandomseed[stream]); }

// ---------------------------------------------------------------------------
// Time, in milliseconds of a monotonic clock (std::chrono::steady_clock), so
// that measured durations never jump with changes of the wall clock.

// Start of the stopwatch, set by MP_UI_SetTime.
extern std::chrono::steady_clock::time_point g_time;

// The current time; only differences between two values are meaningful.
double MP_UI_GetActualTime();
double MP_UI_CalcTimeDifference(double start);
void MP_UI_SetTime();
// Milliseconds since the last MP_UI_SetTime.
double MP_UI_GetTimeDifference();

// ---------------------------------------------------------------------------
// Memory and disk

// How many picture copies of w x h x c bytes can be worked on at once: the
// largest k in 2..32 for which k copies plus 64 KiB fit into the memory the
// system reports as available; 1 when two copies do not fit. Linux
// overcommits, so trial allocations would always succeed; the system's
// figure is the only honest answer.
int MP_UI_getPossibleThreadsFromMemorySize(unsigned w, unsigned h, unsigned c);

// Bytes the system can give to a new allocation without swapping:
// MemAvailable from /proc/meminfo, or free plus buffer memory from sysinfo
// on kernels without that line; 0 when neither can be read.
uint64_t MP_GetAvailableMemory();

// For tests: replaces the source of the available-memory figure used by
// MP_UI_getPossibleThreadsFromMemorySize. nullptr restores the system query.
void MP_SetAvailableMemoryProbe(uint64_t (*probe)());

// Total and free size in GiB of the file system that holds path. Free counts
// all free blocks, including those reserved for the superuser. Both outputs
// are -1 when the file system cannot be queried.
void MP_UI_GetDiskSpaceInformationInGB(const char *path, double *total, double *freeSpace);

// ---------------------------------------------------------------------------
// Scratch buffer shared by the engine's operations

// The buffer and the number of bytes it holds (null and 0 when none).
extern void *MP_buffer;
extern size_t MP_buffer_size;

// Returns a buffer of at least size bytes. The buffer only grows: a request
// that fits returns the current buffer with its content; a larger one
// releases it and allocates exactly size bytes, uninitialised. Returns null
// when the allocation fails (then no buffer is held and the next request
// tries again) and for size 0 when no buffer is held.
void *MP_UpdateBuffer(size_t size);

// Releases the scratch buffer; while a reservation holds it, it stays.
void MP_ClearBuffer();

// Sets bytes of memory to zero, a large buffer in 2 MiB pieces on the pool
// (MP_RunRowStageBeside): the first touch of fresh memory on one thread costs
// more than the work done in it afterwards.
void MP_ZeroMemory(void *memory, size_t bytes);
// Copies bytes from source to target (not overlapping) in the same pieces on
// the pool: a copy into fresh memory is mostly its first touch. Both are whole
// also under a cancel request: a beside stage hands every piece to its task.
void MP_CopyMemory(void *target, const void *source, size_t bytes);

// Reserves the scratch buffer for a run whose operators ask for up to size
// bytes: it is brought to exactly size at once (kept as it is when it already
// has that size, as after the previous run of the same picture), the pages of
// a new buffer touched by all cores, and until MP_EndBufferReservation
// MP_ClearBuffer leaves it in place, so that no operator of the run frees it
// and the next one grows it again on fresh, slowly touched memory. False (no
// reservation, no buffer held) when the buffer cannot be had; the operators
// then ask for their buffers as without one. A reservation replaces an
// earlier one; MP_UI_Release ends it.
bool MP_ReserveBuffer(size_t size);
void MP_EndBufferReservation();

// A reservation for the lifetime of a scope.
class CScratchBufferReservation
{
public:
    explicit CScratchBufferReservation(size_t size) { MP_ReserveBuffer(size); }
    ~CScratchBufferReservation() { MP_EndBufferReservation(); }
    CScratchBufferReservation(const CScratchBufferReservation &) = delete;
    CScratchBufferReservation &operator=(const CScratchBufferReservation &) = delete;
};

// The engine's heap allocation for working buffers: null when the request
// cannot be met (or a test refuses it, see below); blocks of 2 MiB and more
// are aligned for transparent huge pages. Released with free().
void *MP_Malloc(size_t size);

// Memory from MP_Malloc that is released when its owner goes.
struct MP_FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};
template <typename T>
using MP_Buffer = std::unique_ptr<T, MP_FreeDeleter>;
using MP_Buffer16 = MP_Buffer<uint16_t>;

// `count` values of T from MP_Malloc; null when refused.
template <typename T>
inline MP_Buffer<T> MP_MallocArray(size_t count)
{
    if (count > SIZE_MAX / sizeof(T))
        return nullptr;
    return MP_Buffer<T>(static_cast<T *>(MP_Malloc(count * sizeof(T))));
}

// `values` 16-bit values from MP_Malloc; null when refused.
inline MP_Buffer16 MP_Malloc16(size_t values) { return MP_MallocArray<uint16_t>(values); }

// For tests: when set, every heap request of the scratch buffer and of the
// texture table is first shown to refuse(bytes), and a true answer makes it
// fail as an exhausted heap would. Linux overcommits, so real exhaustion
// cannot be provoked dependably. nullptr restores normal allocation.
void MP_SetAllocationRefusal(bool (*refuse)(size_t bytes));

// Whether the test hook refuses a heap request of this many bytes.
bool MP_AllocationRefused(size_t bytes);

// ---------------------------------------------------------------------------
// Working memory kept between runs

// Large working memory that an operator needs on every run (the composites'
// working copy, histograms counted in parts). A fresh block of that size costs the
// clearing of all its pages again on every run, a fifth of a fast composite at
// 24 MP; kept blocks do not. A lease takes the first kept block no other lease
// holds, so nested composites hold one block per depth; the block is brought
// to the request when it is smaller or more than twice as large. The content
// is undefined. Every lease counts as one heap request for the test hook
// above, kept block or not, so a refused working copy fails alike on every
// run. Data() is null when the memory cannot be had.
class CKeptWorkingMemory
{
public:
    explicit CKeptWorkingMemory(size_t bytes);
    ~CKeptWorkingMemory();
    CKeptWorkingMemory(const CKeptWorkingMemory &) = delete;
    CKeptWorkingMemory &operator=(const CKeptWorkingMemory &) = delete;

    void *Data() const { return m_data; }

private:
    void *m_data = nullptr;
    int m_slot = -1; // the kept block leased, -1: a block of its own
};

// Frees the kept working memory (engine release); a block leased at the
// time goes when its lease ends.
void MP_ReleaseKeptWorkingMemory();
