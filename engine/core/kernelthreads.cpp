#include "engine/core/kernelthreads.h"

#include "engine/core/MP_calc_settings.h"

#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <QVarLengthArray>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>

// One task on the pool. The objects are kept and used again from stage to
// stage, so queuing a task allocates nothing once the engine has run its
// largest stage.
//
// The pool hands a task to its thread through Qt's own locks, which
// ThreadSanitizer cannot see into. The hand-over is therefore also marked on
// a counter of our own, and the end of a task with the count of unfinished
// tasks under a standard mutex: the order the task engine guarantees
// (everything before C_AddTask happens before the task, the task happens
// before C_WaitTasks returns) is then checked as well.
class CEngineTask final : public QRunnable
{
public:
    CEngineTask() { setAutoDelete(false); }

    void Queue(MP_TaskFunction task, TaskFuncParams params)
    {
        m_task = task;
        m_params = params;
    }
    void run() override;

private:
    MP_TaskFunction m_task = nullptr;
    TaskFuncParams m_params = {};
};

QVarLengthArray<CEngineTask *, 256> CKernelThreads::s_FutureList;

int _category = -1;
float _progressstart = 0.0f;
float _progressdelta = 1.0f;

namespace {

std::atomic<MP_ProgressSink> s_progressSink{nullptr};

// Every task object ever needed; a deque, so that growing it leaves the
// objects the pool holds where they are.
std::deque<CEngineTask> s_tasks;

// Raised after each task is prepared and read as each task starts.
std::atomic<uint64_t> s_handedOver{0};

std::mutex s_unfinishedMutex;
std::condition_variable s_allFinished;
int s_unfinished = 0;

// Debug aid for the one-operation-at-a-time rule: the thread that queued the
// first task of a stage owns the future list until it waits.
std::atomic<Qt::HANDLE> s_listOwner{nullptr};
std::atomic<int> s_guardViolations{0};

void reportGuardViolation(const char *where)
{
    s_guardViolations.fetch_add(1, std::memory_order_relaxed);
    std::fprintf(stderr, "task engine: %s from a second thread while another one has tasks queued\n", where);
    Q_ASSERT_X(false, where, "two threads inside the task engine at once");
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

void CEngineTask::run()
{
    s_handedOver.load(std::memory_order_acquire); // pairs with the raise in AddTask
    m_task(m_params);
    // Nothing of this object may be touched after the count is lowered: the
    // waiting thread may queue it again at once.
    std::lock_guard<std::mutex> lock(s_unfinishedMutex);
    if (--s_unfinished == 0)
        s_allFinished.notify_all();
}

void CKernelThreads::AddTask(MP_TaskFunction task, TaskFuncParams params)
{
    const Qt::HANDLE self = QThread::currentThreadId();
    Qt::HANDLE expected = nullptr;
    if (!s_listOwner.compare_exchange_strong(expected, self) && expected != self)
        reportGuardViolation("C_AddTask");

    const qsizetype index = s_FutureList.size();
    if (index == static_cast<qsizetype>(s_tasks.size()))
        s_tasks.emplace_back();
    CEngineTask *engineTask = &s_tasks[static_cast<size_t>(index)];
    engineTask->Queue(task, params);
    s_handedOver.fetch_add(1, std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(s_unfinishedMutex);
        ++s_unfinished;
    }
    s_FutureList.append(engineTask);
    QThreadPool::globalInstance()->start(engineTask);
}

// A task that has not started yet runs on the waiting thread instead of
// letting that thread idle. Tasks never depend on the thread they run on, so
// this only adds a worker.
void CKernelThreads::WaitTasks()
{
    const Qt::HANDLE owner = s_listOwner.load();
    if (owner && owner != QThread::currentThreadId())
        reportGuardViolation("C_WaitTasks");
    QThreadPool *pool = QThreadPool::globalInstance();
    for (CEngineTask *task : s_FutureList) {
        if (pool->tryTake(task))
            task->run();
    }
    std::unique_lock<std::mutex> lock(s_unfinishedMutex);
    s_allFinished.wait(lock, [] { return s_unfinished == 0; });
    lock.unlock();
    s_FutureList.clear();
    s_listOwner.store(nullptr);
}

int CKernelThreads::QueuedTasks()
{
    return static_cast<int>(s_FutureList.size());
}

int CKernelThreads::GuardViolations()
{
    return s_guardViolations.load(std::memory_order_relaxed);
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
    return MP_EngineMutex().try_lock();
}

void MP_UnlockEngine()
{
    MP_EngineMutex().unlock();
}

CEngineLocker::CEngineLocker()
{
    MP_EngineMutex().lock();
}

CEngineLocker::~CEngineLocker()
{
    MP_EngineMutex().unlock();
}
