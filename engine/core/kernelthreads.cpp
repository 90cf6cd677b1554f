#include "engine/core/kernelthreads.h"

#include "engine/core/MP_calc_settings.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

int _category = -1;
float _progressstart = 0.0f;
float _progressdelta = 1.0f;

namespace {

std::atomic<MP_ProgressSink> s_progressSink{nullptr};

// The queue: a ring of cells, each with a sequence number that says whose
// turn it is (one queuing thread, any number of taking threads). Cell
// i % kCells holds task i while its number is i + 1; a taker that claims it
// sets the number to i + kCells, which frees the cell for task i + kCells.
// The numbers order everything: what the queuing thread did before queuing a
// task happens before the task, and a task happens before the wait that sees
// the count of unfinished tasks reach zero. ThreadSanitizer sees all of it.
constexpr uint64_t kCells = 1024;
static_assert((kCells & (kCells - 1)) == 0, "the ring's size is a power of two");

struct SCell
{
    std::atomic<uint64_t> turn;
    MP_TaskFunction task;
    TaskFuncParams params;
};

// Plain arrays and atomics only: nothing here is destroyed at exit while a
// pool thread may still look at it.
SCell s_cells[kCells];
std::atomic<uint64_t> s_head{0}; // the next task to queue (written by the queuing thread)
std::atomic<uint64_t> s_tail{0}; // the next task to take
std::atomic<int> s_unfinished{0};
int s_queued = 0; // tasks queued since the last wait (the queuing thread's)

// Sleeping pool threads wait for a change of s_wakes.
std::atomic<int> s_sleepers{0};
std::atomic<uint32_t> s_wakes{0};
// Raised while an engine operation holds the engine lock, and the time the
// lock was last let go: a pool thread without a task waits a little before it
// sleeps while an operation runs or has just ended (operators run one after
// the other: the next one's first stage follows within microseconds).
std::atomic<int> s_engineHeld{0};
std::atomic<int64_t> s_engineLetGo{0};
// How long a pool thread without a task keeps looking for the next one: the
// gap between two stages of an operation is a few microseconds to a few
// hundred (a step on the calling thread), waking a sleeping thread takes 50
// to 500, and on a busy machine the woken thread may take the queuing
// thread's processor for a whole time slice. After the first part of the
// look the thread lets any other thread that wants its processor go first.
constexpr auto kLookAhead = std::chrono::microseconds(500);
constexpr auto kLookAheadAlone = std::chrono::microseconds(50);
// How long after the engine lock was let go.
constexpr auto kLookAfterTheEnd = std::chrono::microseconds(50);

int64_t ticksNow()
{
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

bool operationRunsOrJustEnded()
{
    if (s_engineHeld.load(std::memory_order_relaxed) > 0)
        return true;
    const auto since = std::chrono::steady_clock::duration(ticksNow() - s_engineLetGo.load(std::memory_order_relaxed));
    return since < kLookAfterTheEnd;
}

void engineTaken()
{
    s_engineHeld.fetch_add(1, std::memory_order_relaxed);
}

void engineLetGo()
{
    if (s_engineHeld.fetch_sub(1, std::memory_order_relaxed) == 1)
        s_engineLetGo.store(ticksNow(), std::memory_order_relaxed);
}

// Debug aid for the one-operation-at-a-time rule: the thread that queued the
// first task of a stage owns the queue until it waits.
std::atomic<Qt::HANDLE> s_listOwner{nullptr};
std::atomic<int> s_guardViolations{0};

void reportGuardViolation(const char *where)
{
    s_guardViolations.fetch_add(1, std::memory_order_relaxed);
    std::fprintf(stderr, "task engine: %s from a second thread while another one has tasks queued\n", where);
    Q_ASSERT_X(false, where, "two threads inside the task engine at once");
}

void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// True when a task is queued that nobody has taken yet.
bool taskWaiting()
{
    const uint64_t tail = s_tail.load(std::memory_order_relaxed);
    return s_cells[tail & (kCells - 1)].turn.load(std::memory_order_acquire) == tail + 1;
}

// Takes the oldest task nobody has taken and runs it; false when there is none.
bool runOne()
{
    uint64_t tail = s_tail.load(std::memory_order_relaxed);
    for (;;) {
        SCell &cell = s_cells[tail & (kCells - 1)];
        const uint64_t turn = cell.turn.load(std::memory_order_acquire);
        if (turn == tail + 1) {
            if (s_tail.compare_exchange_weak(tail, tail + 1, std::memory_order_relaxed)) {
                const MP_TaskFunction task = cell.task;
                const TaskFuncParams params = cell.params;
                cell.turn.store(tail + kCells, std::memory_order_release);
                task(params);
                // Pairs with the acquiring loads of the waiting thread.
                if (s_unfinished.fetch_sub(1, std::memory_order_acq_rel) == 1)
                    s_unfinished.notify_all();
                return true;
            }
        } else if (turn < tail + 1) {
            return false; // the cell is still empty: nothing queued
        } else {
            tail = s_tail.load(std::memory_order_relaxed);
        }
    }
}

// The pool's threads, started as tasks need them. The pool is never
// destroyed: its threads sleep, or look at the queue for a moment, until the
// process ends, and a process forked from this one has none of them.
class CPool
{
public:
    CPool()
    {
        for (uint64_t i = 0; i < kCells; ++i)
            s_cells[i].turn.store(i, std::memory_order_relaxed);
    }

    // Starts threads until there are `wanted` (at most the maximum). Where
    // the system refuses a thread, the pool keeps the threads it has; the
    // waiting thread runs whatever they leave.
    void Grow(int wanted)
    {
        wanted = std::min(wanted, Maximum());
        while (m_started.load(std::memory_order_relaxed) < wanted) {
            try {
                m_threads.emplace_back(work);
            } catch (const std::system_error &) {
                m_maximum.store(std::max(1, m_started.load(std::memory_order_relaxed)), std::memory_order_relaxed);
                return;
            }
            m_started.fetch_add(1, std::memory_order_relaxed);
        }
    }

    int Started() const { return m_started.load(std::memory_order_relaxed); }
    int Maximum() const { return m_maximum.load(std::memory_order_relaxed); }

private:
    static void work()
    {
        for (;;) {
            if (runOne())
                continue;
            // While an operation runs, its next stage follows soon.
            if (operationRunsOrJustEnded()) {
                const auto start = std::chrono::steady_clock::now();
                bool found = false;
                for (int spin = 0; !found; ++spin) {
                    if (taskWaiting()) {
                        found = true;
                    } else if ((spin & 63) == 63) {
                        const auto looked = std::chrono::steady_clock::now() - start;
                        if (looked >= kLookAhead || !operationRunsOrJustEnded())
                            break;
                        if (looked >= kLookAheadAlone)
                            std::this_thread::yield();
                    } else {
                        relax();
                    }
                }
                if (found)
                    continue;
            }
            // Announce the sleep before the last look at the queue; the
            // queuing thread announces its task before it looks for
            // sleepers (both through the fences' single order), so either
            // this look finds the task or the queuing thread wakes a sleeper.
            s_sleepers.fetch_add(1);
            const uint32_t wakes = s_wakes.load();
            std::atomic_thread_fence(std::memory_order_seq_cst);
            if (!taskWaiting())
                s_wakes.wait(wakes);
            s_sleepers.fetch_sub(1);
        }
    }

    std::vector<std::thread> m_threads;
    std::atomic<int> m_started{0};
    std::atomic<int> m_maximum{std::max(1, QThread::idealThreadCount())};
};

CPool &pool()
{
    static CPool *const p = new CPool;
    return *p;
}

} // namespace

float TaskFuncParams::ExtraFloat() const
{
    const uint32_t bits = static_cast<uint32_t>(extra);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void TaskFuncParams::SetExtraFloat(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    extra = bits;
}

void C_AddTask(MP_TaskFunction task, TaskFuncParams params)
{
    if (MP_UI_GetIsCalculatingCancelRequest() != 0)
        return;
    CKernelThreads::AddTask(task, params);
}

void C_AddTaskOrRun(MP_TaskFunction task, TaskFuncParams params)
{
    if (MP_UI_GetIsCalculatingCancelRequest() != 0)
        return;
    if (MP_UI_GetIdealThreadCount() <= 1 && CKernelThreads::QueuedTasks() == 0) {
        task(params);
        return;
    }
    CKernelThreads::AddTask(task, params);
}

void C_WaitTasks()
{
    CKernelThreads::WaitTasks();
}

void CKernelThreads::AddTask(MP_TaskFunction task, TaskFuncParams params)
{
    AddTasks(task, params, 1);
}

void CKernelThreads::AddTasks(MP_TaskFunction task, TaskFuncParams params, int count)
{
    const Qt::HANDLE self = QThread::currentThreadId();
    Qt::HANDLE expected = nullptr;
    if (!s_listOwner.compare_exchange_strong(expected, self) && expected != self)
        reportGuardViolation("C_AddTask");

    CPool &threads = pool();
    for (int i = 0; i < count; ++i) {
        const uint64_t head = s_head.load(std::memory_order_relaxed);
        SCell &cell = s_cells[head & (kCells - 1)];
        // A full ring: the queuing thread runs the oldest tasks itself until the
        // cell is free again.
        while (cell.turn.load(std::memory_order_acquire) != head) {
            if (!runOne())
                relax();
        }
        cell.task = task;
        cell.params = params;
        s_unfinished.fetch_add(1, std::memory_order_relaxed);
        cell.turn.store(head + 1, std::memory_order_release);
        s_head.store(head + 1, std::memory_order_relaxed);
        ++s_queued;
    }
    threads.Grow(s_queued);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    const int sleepers = s_sleepers.load(std::memory_order_relaxed);
    if (sleepers > 0) {
        s_wakes.fetch_add(1);
        if (count >= sleepers)
            s_wakes.notify_all();
        else
            for (int i = 0; i < count; ++i)
                s_wakes.notify_one();
    }
}

// A task that has not started yet runs on the waiting thread instead of
// letting that thread idle. Tasks never depend on the thread they run on, so
// this only adds a worker.
void CKernelThreads::WaitTasks()
{
    const Qt::HANDLE owner = s_listOwner.load();
    if (owner && owner != QThread::currentThreadId())
        reportGuardViolation("C_WaitTasks");
    while (runOne()) {
    }
    // The last tasks are running on other threads: a short look first, then
    // sleep until the last one finishes.
    for (int spin = 0; spin < 4096; ++spin) {
        if (s_unfinished.load(std::memory_order_acquire) == 0)
            break;
        relax();
    }
    for (int left = s_unfinished.load(std::memory_order_acquire); left != 0;
         left = s_unfinished.load(std::memory_order_acquire))
        s_unfinished.wait(left, std::memory_order_acquire);
    s_queued = 0;
    s_listOwner.store(nullptr);
}

int CKernelThreads::QueuedTasks()
{
    return s_queued;
}

int CKernelThreads::GuardViolations()
{
    return s_guardViolations.load(std::memory_order_relaxed);
}

int CKernelThreads::PoolThreads()
{
    return pool().Started();
}

int CKernelThreads::MaximumPoolThreads()
{
    return pool().Maximum();
}

int CKernelThreads::SleepingPoolThreads()
{
    return s_sleepers.load();
}

void C_AddMessage(int category, float progress)
{
    if (category >= 0) {
        if (const MP_ProgressSink sink = s_progressSink.load())
            sink(category, progress);
    }
    MP_UI_SetGlobalCalculationProgress(progress);
}

void MP_SetProgressSink(MP_ProgressSink sink)
{
    s_progressSink.store(sink);
}

MP_ProgressSink MP_GetProgressSink()
{
    return s_progressSink.load();
}

// A standard mutex rather than Qt's: it is built on the platform's mutex,
// which ThreadSanitizer sees, so the order the lock gives between an
// operation and a release on another thread is checked too.
std::recursive_mutex &MP_EngineMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

bool MP_TryLockEngine()
{
    if (!MP_EngineMutex().try_lock())
        return false;
    engineTaken();
    return true;
}

void MP_UnlockEngine()
{
    engineLetGo();
    MP_EngineMutex().unlock();
}

CEngineLocker::CEngineLocker()
{
    MP_EngineMutex().lock();
    engineTaken();
}

CEngineLocker::~CEngineLocker()
{
    engineLetGo();
    MP_EngineMutex().unlock();
}
