#include "engine/core/kernelthreads.h"

#include "engine/core/MP_calc_settings.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QFuture>
#include <QRecursiveMutex>
#include <QThread>
#include <QThreadPool>
#include <QVarLengthArray>

#include <atomic>
#include <cstdio>
#include <cstring>

QVarLengthArray<QFuture<void>, 256> CKernelThreads::s_FutureList;

int _category = -1;
float _progressstart = 0.0f;
float _progressdelta = 1.0f;

namespace {

std::atomic<MP_ProgressSink> s_progressSink{nullptr};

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

void C_WaitTasks()
{
    CKernelThreads::WaitTasks();
}

void CKernelThreads::AddTask(MP_TaskFunction task, TaskFuncParams params)
{
    const Qt::HANDLE self = QThread::currentThreadId();
    Qt::HANDLE expected = nullptr;
    if (!s_listOwner.compare_exchange_strong(expected, self) && expected != self)
        reportGuardViolation("C_AddTask");
    s_FutureList.append(QtConcurrent::run(QThreadPool::globalInstance(), task, params));
}

// Qt's pool may run a task that has not started yet on the waiting thread
// instead of letting that thread idle. Tasks never depend on the thread they
// run on, so this only adds a worker.
void CKernelThreads::WaitTasks()
{
    const Qt::HANDLE owner = s_listOwner.load();
    if (owner && owner != QThread::currentThreadId())
        reportGuardViolation("C_WaitTasks");
    for (QFuture<void> &future : s_FutureList)
        future.waitForFinished();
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

QRecursiveMutex &MP_EngineMutex()
{
    static QRecursiveMutex mutex;
    return mutex;
}

bool MP_TryLockEngine()
{
    return MP_EngineMutex().tryLock();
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
