#include "engine/core/MP_taskstages.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_params.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calccl_curves.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

int MP_StageTaskEnd(int i, int size, int n)
{
    if (n < 1)
        n = 1;
    if (i >= n)
        return size; // the last task always closes the stage
    const int end = static_cast<int>(static_cast<float>(i) * static_cast<float>(size) / static_cast<float>(n));
    return std::min(end, size);
}

int MP_BlockStageBlocks(int h, int n, int taskRows)
{
    if (n < 1)
        n = 1;
    if (taskRows < 1)
        taskRows = 1;
    const int blocks =
        static_cast<int>(static_cast<float>(h) / (static_cast<float>(taskRows) * static_cast<float>(n)));
    return std::max(1, blocks);
}

int MP_BlockStageTaskEnd(int j, int k, int blocks, int h, int n)
{
    if (j >= n && k >= blocks - 1)
        return h; // single-precision rounding can end the stage one row short
    const float fh = static_cast<float>(h);
    const float fb = static_cast<float>(blocks);
    const float end = static_cast<float>(j) * fh / (fb * static_cast<float>(n))
                    + fh * (static_cast<float>(k) / fb);
    return std::min(static_cast<int>(end), h);
}

int MP_StripeRows(int blockRows, int n)
{
    const int64_t tasks = int64_t{4} * std::max(1, n);
    return static_cast<int>(std::max<int64_t>(1, (std::max(0, blockRows) + tasks - 1) / tasks));
}

void MP_SplitTableStage(int size, int n, IStageVisitor &visitor)
{
    MP_SplitRowStage(size, n, visitor);
}

void MP_SplitRowStage(int height, int n, IStageVisitor &visitor)
{
    n = std::max(1, n);
    int first = 0;
    for (int i = 1; i <= n; ++i) {
        const int end = MP_StageTaskEnd(i, height, n);
        visitor.Range(first, end);
        first = end;
    }
}

void MP_SplitPartStage(int height, int parts, IStageVisitor &visitor)
{
    MP_SplitRowStage(height, parts, visitor);
}

void MP_SplitBlockStage(int height, int n, IStageVisitor &visitor, int taskRows)
{
    n = std::max(1, n);
    const int blocks = MP_BlockStageBlocks(height, n, taskRows);
    int first = 0;
    for (int k = 0; k < blocks; ++k) {
        for (int j = 1; j <= n; ++j) {
            const int end = MP_BlockStageTaskEnd(j, k, blocks, height, n);
            if (end <= first)
                continue;
            visitor.Range(first, end);
            first = end;
        }
        visitor.BlockDone(k, first);
    }
}

void MP_SplitColumnSetBlockStage(int height, int n, IStageVisitor &visitor)
{
    n = std::max(1, n);
    const int blocks = MP_BlockStageBlocks(height, n);
    int first = 0;
    for (int k = 0; k < blocks; ++k) {
        // The block's rows are the rows its row chunks would cover.
        const int end = MP_BlockStageTaskEnd(n, k, blocks, height, n);
        if (end > first) {
            for (int set = 0; set < n; ++set)
                visitor.Range(first, end);
            first = end;
        }
        visitor.BlockDone(k, first);
    }
}

void MP_SplitColumnBlockStage(int width, int height, int n, IStageVisitor &visitor)
{
    n = std::max(1, n);
    width = std::max(0, width);
    const int blocks = MP_BlockStageBlocks(height, n);
    int first = 0;
    for (int k = 0; k < blocks; ++k) {
        // 64-bit products: exact block and task borders for any width.
        const int64_t blockEnd = static_cast<int64_t>(width) * (k + 1) / blocks;
        const int64_t blockFirst = first;
        for (int j = 1; j <= n; ++j) {
            const int end = static_cast<int>(blockFirst + (blockEnd - blockFirst) * j / n);
            if (end <= first)
                continue;
            visitor.Range(first, end);
            first = end;
        }
        visitor.BlockDone(k, first);
    }
}

namespace {

class CTaskQueuer : public IStageVisitor
{
public:
    // partCount > 0 numbers the tasks as parts: index and count in word 2.
    CTaskQueuer(MP_TaskFunction task, TaskFuncParams params, int height, int partCount, bool report = false)
        : m_task(task), m_params(params), m_height(height), m_partCount(partCount), m_report(report)
    {
    }

    void Range(int first, int end) override
    {
        m_params.SetRange(first, end);
        if (m_partCount > 0)
            m_params.SetPart(m_part++, m_partCount);
        C_AddTask(m_task, m_params);
    }

    void BlockDone(int block, int end) override
    {
        C_WaitTasks();
        if (m_report && MP_BlockStageReports(block) && m_height > 0)
            C_AddMessage(_category, _progressstart + static_cast<float>(end) / static_cast<float>(m_height) * _progressdelta);
    }

private:
    MP_TaskFunction m_task;
    TaskFuncParams m_params;
    int m_height;
    int m_partCount;
    bool m_report;
    int m_part = 0;
};

} // namespace

void MP_RunTableStage(MP_TaskFunction task, TaskFuncParams params, int size)
{
    MP_RunRowStage(task, params, size);
}

void MP_RunRowStage(MP_TaskFunction task, TaskFuncParams params, int height)
{
    CEngineLocker lock;
    CTaskQueuer queuer(task, params, height, 0);
    MP_SplitRowStage(height, MP_UI_GetIdealThreadCount(), queuer);
    C_WaitTasks();
}

namespace {

// The row ranges of one beside stage, taken one after the other by the
// calling thread and by whichever helper of the beside pool comes.
struct SBesideJob
{
    MP_TaskFunction task;
    TaskFuncParams params;
    std::vector<std::pair<int, int>> ranges;
    std::atomic<size_t> next{0};
    int running = 0; // helpers inside the job, under the pool's mutex
};

void takeBesideRanges(SBesideJob &job)
{
    TaskFuncParams params = job.params;
    for (size_t i = job.next.fetch_add(1); i < job.ranges.size(); i = job.next.fetch_add(1)) {
        params.SetRange(job.ranges[i].first, job.ranges[i].second);
        job.task(params);
    }
}

// Threads of their own for the row work beside the engine: the engine's
// pool serves one operation at a time (its task list is the process's), and
// a save beside another thread's operation must not wait for it. Several
// callers may share the pool at once; each takes its own ranges too, so a
// caller never waits for a helper that has not started, only for those
// inside its job.
class CBesidePool
{
public:
    static CBesidePool &Instance()
    {
        // Never destroyed: its threads wait for work until the process ends.
        static CBesidePool *pool = new CBesidePool;
        return *pool;
    }

    void Run(SBesideJob &job, int helpers)
    {
        {
            const std::lock_guard lock(m_Mutex);
            while (int(m_vecThreads.size()) < helpers)
                m_vecThreads.emplace_back([this] { Serve(); }).detach();
            for (int i = 0; i < helpers; ++i)
                m_Queue.push_back(&job);
        }
        m_Work.notify_all();
        takeBesideRanges(job);
        std::unique_lock lock(m_Mutex);
        m_Queue.erase(std::remove(m_Queue.begin(), m_Queue.end(), &job), m_Queue.end());
        m_Done.wait(lock, [&job] { return job.running == 0; });
    }

private:
    void Serve()
    {
        std::unique_lock lock(m_Mutex);
        for (;;) {
            m_Work.wait(lock, [this] { return !m_Queue.empty(); });
            SBesideJob *job = m_Queue.front();
            m_Queue.pop_front();
            ++job->running;
            lock.unlock();
            takeBesideRanges(*job);
            lock.lock();
            if (--job->running == 0)
                m_Done.notify_all();
        }
    }

    std::mutex m_Mutex;
    std::condition_variable m_Work;
    std::condition_variable m_Done;
    std::deque<SBesideJob *> m_Queue;
    std::vector<std::thread> m_vecThreads;
};

class CRangeCollector : public IStageVisitor
{
public:
    explicit CRangeCollector(std::vector<std::pair<int, int>> &ranges)
        : m_ranges(ranges)
    {
    }
    void Range(int first, int end) override { m_ranges.emplace_back(first, end); }

private:
    std::vector<std::pair<int, int>> &m_ranges;
};

} // namespace

void MP_RunRowStageBeside(MP_TaskFunction task, TaskFuncParams params, int height)
{
    // Never on the engine's pool: that would take the engine lock, and an
    // operation another thread starts meanwhile would wait for the save.
    // The split of the engine's row stage, so the rows come out as they do
    // there.
    SBesideJob job{task, params, {}, {0}};
    CRangeCollector collector(job.ranges);
    MP_SplitRowStage(height, MP_UI_GetIdealThreadCount(), collector);
    const int helpers = int(job.ranges.size()) - 1;
    if (helpers < 1) {
        takeBesideRanges(job);
        return;
    }
    CBesidePool::Instance().Run(job, helpers);
}

void MP_RunPartStage(MP_TaskFunction task, TaskFuncParams params, int height, int parts)
{
    CEngineLocker lock;
    CTaskQueuer queuer(task, params, height, std::max(1, parts));
    MP_SplitPartStage(height, parts, queuer);
    C_WaitTasks();
}

void MP_RunBlockStage(MP_TaskFunction task, TaskFuncParams params, int height, bool reportProgress, int taskRows)
{
    CEngineLocker lock;
    CTaskQueuer queuer(task, params, height, 0, reportProgress);
    MP_SplitBlockStage(height, MP_UI_GetIdealThreadCount(), queuer, taskRows);
    C_WaitTasks();
}

namespace {

class CColumnSetQueuer : public IStageVisitor
{
public:
    CColumnSetQueuer(MP_TaskFunction task, TaskFuncParams params, int height, int sets, int reportEvery)
        : m_task(task), m_params(params), m_height(height), m_sets(sets), m_every(reportEvery)
    {
    }

    void Range(int first, int end) override
    {
        m_params.SetRange(first, end);
        m_params.SetPart(m_set, m_sets);
        m_set = (m_set + 1) % m_sets;
        C_AddTaskOrRun(m_task, m_params);
    }

    void BlockDone(int block, int end) override
    {
        C_WaitTasks();
        if (m_every > 0 && block % m_every == 0 && m_height > 0)
            C_AddMessage(_category, _progressstart + static_cast<float>(end) / static_cast<float>(m_height) * _progressdelta);
    }

private:
    MP_TaskFunction m_task;
    TaskFuncParams m_params;
    int m_height;
    int m_sets;
    int m_every;
    int m_set = 0;
};

} // namespace

namespace {

// The rows of one block of a striped stage, handed out by a shared counter.
struct SStripeJob
{
    MP_TaskFunction task;
    TaskFuncParams params;
    std::atomic<int> next;
    int end;
    int rows;
};

// One task of a striped block: stripe after stripe until the block is done.
void stripeTask(TaskFuncParams params)
{
    auto *job = static_cast<SStripeJob *>(params.block);
    TaskFuncParams stripe = job->params;
    for (;;) {
        const int first = job->next.fetch_add(job->rows, std::memory_order_relaxed);
        if (first >= job->end)
            return;
        stripe.SetRange(first, first + std::min(job->rows, job->end - first));
        job->task(stripe);
    }
}

// Runs the rows first..end-1 in stripes; true when all of them were taken.
bool runStripes(MP_TaskFunction task, const TaskFuncParams &params, int first, int end, int n,
                int minStripeRows = 1)
{
    if (end <= first)
        return true;
    SStripeJob job{task, params, {first}, end, std::max(MP_StripeRows(end - first, n), minStripeRows)};
    const int stripes = (end - first + job.rows - 1) / job.rows;
    TaskFuncParams handOut = params;
    handOut.block = &job;
    // The calling thread takes stripes too, from the moment the others are
    // queued: the pool's threads need a while to wake, and whoever comes
    // late finds fewer stripes left. Under a cancel request nothing is
    // queued and the calling thread takes nothing either.
    const int tasks = std::min(n, stripes);
    for (int i = 1; i < tasks; ++i)
        C_AddTask(stripeTask, handOut);
    if (MP_UI_GetIsCalculatingCancelRequest() == 0 || CKernelThreads::QueuedTasks() > 0)
        stripeTask(handOut);
    C_WaitTasks();
    return job.next.load(std::memory_order_relaxed) >= end;
}

class CStripeQueuer : public IStageVisitor
{
public:
    CStripeQueuer(MP_TaskFunction task, TaskFuncParams params, int height, int n, int reportEvery)
        : m_task(task), m_params(params), m_height(height), m_n(n), m_every(reportEvery)
    {
    }

    void Range(int, int) override {}

    void BlockDone(int block, int end) override
    {
        if (!runStripes(m_task, m_params, m_first, end, m_n))
            m_whole = false;
        m_first = end;
        if (m_every > 0 && block % m_every == 0 && m_height > 0)
            C_AddMessage(_category, _progressstart + static_cast<float>(end) / static_cast<float>(m_height) * _progressdelta);
    }

    bool Whole() const { return m_whole; }

private:
    MP_TaskFunction m_task;
    TaskFuncParams m_params;
    int m_height;
    int m_n;
    int m_every;
    int m_first = 0;
    bool m_whole = true;
};

} // namespace

bool MP_RunStripedBlockStage(MP_TaskFunction task, TaskFuncParams params, int height, int reportEvery, int taskRows)
{
    CEngineLocker lock;
    const int n = std::max(1, MP_UI_GetIdealThreadCount());
    CStripeQueuer queuer(task, params, height, n, reportEvery);
    MP_SplitBlockStage(height, n, queuer, taskRows);
    return queuer.Whole();
}

bool MP_RunStripedRowStage(MP_TaskFunction task, TaskFuncParams params, int height, int minStripeRows)
{
    CEngineLocker lock;
    return runStripes(task, params, 0, height, std::max(1, MP_UI_GetIdealThreadCount()), std::max(1, minStripeRows));
}

void MP_RunColumnSetBlockStage(MP_TaskFunction task, TaskFuncParams params, int height, int reportEvery)
{
    CEngineLocker lock;
    const int n = std::max(1, MP_UI_GetIdealThreadCount());
    CColumnSetQueuer queuer(task, params, height, n, reportEvery);
    MP_SplitColumnSetBlockStage(height, n, queuer);
    C_WaitTasks();
}

void MP_RunColumnBlockStage(MP_TaskFunction task, TaskFuncParams params, int width, int height, bool reportProgress)
{
    CEngineLocker lock;
    // The queuer reports end / size: here the block's last column of the width.
    CTaskQueuer queuer(task, params, width, 0, reportProgress);
    MP_SplitColumnBlockStage(width, height, MP_UI_GetIdealThreadCount(), queuer);
    C_WaitTasks();
}

void MP_TaskCurveTable(TaskFuncParams params, float *table, int row)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const int first = std::max(params.First(), 0);
    const int end = std::min(params.End(), MP_TABLE_SIZE);
    MP_cubicSplineTableFromRow(first, end, table, p->p[row]);
}
