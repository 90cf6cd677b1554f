#pragma once
// The task engine: engine work is cut into ranges, one task per range is
// queued on the engine's thread pool with C_AddTask, and C_WaitTasks waits for every
// queued task before the next stage starts.
//
// The task blocks, the progress state, the scratch buffer and the task queue
// are process-wide, so only one engine operation that uses the task engine may
// run at a time. Callers from different threads (GUI preview, image loading,
// RAW calculation, batch) serialise through the engine lock.

#include <cstdint>
#include <mutex>

// One engine task: seven 64-bit words passed by value.
struct TaskFuncParams
{
    uint64_t extra;   // word 0: a value for all tasks of a stage (int or float in the low half)
    uint64_t range;   // word 1: low 32 bits first index, high 32 bits end index (excluded)
    uint64_t part;    // word 2: part index in the low half; part count in the high half where used
    uint64_t spare3;  // word 3: spare
    uint64_t spare4;  // word 4: spare
    void *aux;        // word 5: auxiliary pointer, as a rule the operation's MP_Params
    void *block;      // word 6: the operation's task block

    int First() const { return static_cast<int32_t>(static_cast<uint32_t>(range)); }
    int End() const { return static_cast<int32_t>(static_cast<uint32_t>(range >> 32)); }
    void SetRange(int first, int end)
    {
        range = static_cast<uint64_t>(static_cast<uint32_t>(first))
              | (static_cast<uint64_t>(static_cast<uint32_t>(end)) << 32);
    }

    int PartIndex() const { return static_cast<int32_t>(static_cast<uint32_t>(part)); }
    int PartCount() const { return static_cast<int32_t>(static_cast<uint32_t>(part >> 32)); }
    void SetPart(int index, int count = 0)
    {
        part = static_cast<uint64_t>(static_cast<uint32_t>(index))
             | (static_cast<uint64_t>(static_cast<uint32_t>(count)) << 32);
    }

    int ExtraInt() const { return static_cast<int32_t>(static_cast<uint32_t>(extra)); }
    float ExtraFloat() const;
    void SetExtraInt(int value) { extra = static_cast<uint32_t>(value); }
    void SetExtraFloat(float value);
};
static_assert(sizeof(TaskFuncParams) == 7 * 8, "a task description is seven 64-bit words");

typedef void (*MP_TaskFunction)(TaskFuncParams);

// Queues task(params) unless the engine's cancel request is raised, in which
// case the task is dropped: neither run nor queued.
void C_AddTask(MP_TaskFunction task, TaskFuncParams params);

// As C_AddTask, except that with one thread (MP_UI_GetIdealThreadCount()
// 1) and no task queued the calling thread runs the task at once: handing it
// to a pool thread and waiting for it would only add two thread switches.
void C_AddTaskOrRun(MP_TaskFunction task, TaskFuncParams params);

// Waits for every queued task in the process, in the order they were added.
void C_WaitTasks();

// The engine's own thread pool. Its threads take the queued tasks in the
// order they were added; a thread that finds the queue empty waits a short
// while for the next task while an engine operation holds the engine lock
// (the next stage of the operation follows within microseconds), and then
// sleeps until a task is queued.
class CKernelThreads
{
public:
    CKernelThreads() = delete;

    // Queues task(params) for the pool's threads.
    static void AddTask(MP_TaskFunction task, TaskFuncParams params);
    // Queues count tasks task(params) at once, waking the sleeping threads
    // they need together.
    static void AddTasks(MP_TaskFunction task, TaskFuncParams params, int count);
    // Runs the queued tasks no thread has started yet on the calling thread,
    // then waits for every queued task to finish.
    static void WaitTasks();
    // Number of tasks queued since the last wait.
    static int QueuedTasks();
    // How often a second thread entered the task engine while another one had
    // tasks queued. Always zero in a correct program; debug builds also assert.
    static int GuardViolations();
    // Number of the pool's threads started so far (at most
    // MaximumPoolThreads()); they are started as tasks need them.
    static int PoolThreads();
    static int MaximumPoolThreads();
    // Number of the pool's threads sleeping until the next task.
    static int SleepingPoolThreads();
};

// Progress state of the running operation, set by the dispatcher and changed
// by composite operators for their sub-steps. _category -1 sends no messages.
extern int _category;
extern float _progressstart;
extern float _progressdelta;

// The engine's plain entry into progress reporting. For a category of 0 or
// more the value goes to the registered progress sink; in every case the
// engine's global calculation progress is raised to it.
void C_AddMessage(int category, float progress);

// The progress facility of the application registers itself here, so that the
// engine never links against windows. Null unregisters.
typedef void (*MP_ProgressSink)(int category, float progress);
void MP_SetProgressSink(MP_ProgressSink sink);
MP_ProgressSink MP_GetProgressSink();

// The process-wide engine lock. An engine entry point that runs stages on the
// task engine holds it for its whole run; it is recursive, so composite
// operators may call other entry points. The engine's shared buffers (scratch
// buffer, texture slots, region-shape tables) are grown and released under it
// too, so a release asked for by another thread waits for the running
// operation instead of freeing memory its tasks still use. A GUI preview that
// must not block the event loop uses MP_TryLockEngine and retries later.
std::recursive_mutex &MP_EngineMutex();
bool MP_TryLockEngine();
void MP_UnlockEngine();

class CEngineLocker
{
public:
    CEngineLocker();
    ~CEngineLocker();
    CEngineLocker(const CEngineLocker &) = delete;
    CEngineLocker &operator=(const CEngineLocker &) = delete;
};
