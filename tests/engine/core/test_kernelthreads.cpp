#include "engine/core/MP_calc_settings.h"
#include "engine/core/kernelthreads.h"

#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

std::atomic<int> s_finished{0};

void sleepThenCount(TaskFuncParams params)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(params.ExtraInt()));
    s_finished.fetch_add(1);
}

std::atomic<bool> s_ran{false};

void setFlag(TaskFuncParams)
{
    s_ran.store(true);
}

TaskFuncParams sleepingTask(int milliseconds)
{
    TaskFuncParams params = {};
    params.SetExtraInt(milliseconds);
    return params;
}

TEST(TaskEngine, WaitReturnsOnlyWhenSleepingTasksHaveFinished)
{
    s_finished = 0;
    for (int i = 0; i < 4; ++i)
        C_AddTask(sleepThenCount, sleepingTask(60));
    C_WaitTasks();
    EXPECT_EQ(s_finished.load(), 4);
    EXPECT_EQ(CKernelThreads::QueuedTasks(), 0);
}

TEST(TaskEngine, QueuedTaskStartsWithoutWaitingForTheWait)
{
    s_ran = false;
    C_AddTask(setFlag, TaskFuncParams{});
    // The pool starts the task on its own; the caller only waits at the end.
    for (int i = 0; i < 5000 && !s_ran.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(s_ran.load());
    C_WaitTasks();
    EXPECT_EQ(CKernelThreads::QueuedTasks(), 0);
}

TEST(TaskEngine, CancelRequestDropsTasks)
{
    s_finished = 0;
    MP_UI_SetIsCalculatingCancelRequest(1);
    C_AddTask(sleepThenCount, sleepingTask(0));
    EXPECT_EQ(CKernelThreads::QueuedTasks(), 0);
    C_WaitTasks();
    MP_UI_SetIsCalculatingCancelRequest(0);
    EXPECT_EQ(s_finished.load(), 0);
}

// With one thread the caller runs the task itself, unless tasks are already
// queued (they keep their order); with more it is queued as by C_AddTask, and
// a cancel request drops it either way.
std::thread::id s_ranOn;
void recordThread(TaskFuncParams)
{
    s_ranOn = std::this_thread::get_id();
    s_finished.fetch_add(1);
}

TEST(TaskEngine, AddTaskOrRunRunsOnTheCallerWithOneThread)
{
    const int threads = MP_UI_GetIdealThreadCount();
    struct Case
    {
        int threads;
        bool queuedBefore;
        bool cancel;
        int queued;   // tasks queued after the call
        bool caller;  // the task ran on the calling thread before the call returned
        int finished; // tasks finished after the wait
    };
    const Case cases[] = {
        {1, false, false, 0, true, 1},  {1, true, false, 2, false, 2}, {4, false, false, 1, false, 1},
        {1, false, true, 0, false, 0},  {4, false, true, 0, false, 0},
    };
    for (const Case &c : cases) {
        MP_UI_SetIdealThreadCount(c.threads);
        s_finished = 0;
        s_ranOn = std::thread::id();
        if (c.queuedBefore)
            C_AddTask(sleepThenCount, sleepingTask(5));
        MP_UI_SetIsCalculatingCancelRequest(c.cancel ? 1 : 0);
        C_AddTaskOrRun(recordThread, TaskFuncParams{});
        EXPECT_EQ(CKernelThreads::QueuedTasks(), c.queued) << c.threads << " " << c.queuedBefore << " " << c.cancel;
        if (c.caller) {
            EXPECT_EQ(s_ranOn, std::this_thread::get_id());
            EXPECT_EQ(s_finished.load(), 1);
        }
        C_WaitTasks();
        MP_UI_SetIsCalculatingCancelRequest(0);
        EXPECT_EQ(s_finished.load(), c.finished) << c.threads << " " << c.queuedBefore << " " << c.cancel;
    }
    MP_UI_SetIdealThreadCount(threads);
}

TEST(TaskEngine, MoreThanTheInlineRoomAreAllWaitedFor)
{
    s_finished = 0;
    for (int i = 0; i < 300; ++i)
        C_AddTask(sleepThenCount, sleepingTask(i % 50 == 0 ? 5 : 0));
    EXPECT_EQ(CKernelThreads::QueuedTasks(), 300);
    C_WaitTasks();
    EXPECT_EQ(s_finished.load(), 300);
}

// More tasks than the queue's ring holds: the queuing thread runs the oldest
// ones itself until there is room, and every task runs once.
std::atomic<int> s_runs[5000];
void countRun(TaskFuncParams params)
{
    s_runs[params.First()].fetch_add(1);
}

TEST(TaskEngine, EveryTaskRunsOnceAlsoBeyondTheQueuesRoom)
{
    for (const int count : {1, 1023, 1024, 1025, 5000}) {
        for (std::atomic<int> &r : s_runs)
            r = 0;
        TaskFuncParams params = {};
        for (int i = 0; i < count; ++i) {
            params.SetRange(i, i + 1);
            C_AddTask(countRun, params);
        }
        EXPECT_EQ(CKernelThreads::QueuedTasks(), count);
        C_WaitTasks();
        int wrong = 0;
        for (int i = 0; i < 5000; ++i)
            wrong += s_runs[i].load() != (i < count ? 1 : 0);
        EXPECT_EQ(wrong, 0) << count << " tasks";
        EXPECT_EQ(CKernelThreads::QueuedTasks(), 0);
    }
}

TEST(TaskEngine, AddTasksQueuesTheTaskCountTimes)
{
    for (const int count : {0, 1, 7, 40}) {
        s_finished = 0;
        CKernelThreads::AddTasks(sleepThenCount, sleepingTask(0), count);
        EXPECT_EQ(CKernelThreads::QueuedTasks(), count);
        C_WaitTasks();
        EXPECT_EQ(s_finished.load(), count);
    }
}

TEST(TaskEngine, PoolStartsThreadsAsTasksNeedThemUpToTheMaximum)
{
    const int maximum = CKernelThreads::MaximumPoolThreads();
    EXPECT_EQ(maximum, std::max(1, QThread::idealThreadCount()));
    s_finished = 0;
    CKernelThreads::AddTasks(sleepThenCount, sleepingTask(1), maximum + 3);
    EXPECT_EQ(CKernelThreads::PoolThreads(), maximum);
    C_WaitTasks();
    EXPECT_EQ(s_finished.load(), maximum + 3);
    EXPECT_EQ(CKernelThreads::PoolThreads(), maximum);
}

// Tasks that each wait until all of them have started: they finish only if
// every one of them has a thread of its own at the same time.
std::atomic<int> s_started{0};
std::atomic<int> s_metAll{0};
void meetTheOthers(TaskFuncParams params)
{
    s_started.fetch_add(1);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (s_started.load() < params.ExtraInt() && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    if (s_started.load() >= params.ExtraInt())
        s_metAll.fetch_add(1);
}

bool allPoolThreadsAsleep()
{
    for (int i = 0; i < 5000; ++i) {
        if (CKernelThreads::SleepingPoolThreads() == CKernelThreads::PoolThreads())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// With no operation holding the engine lock the pool's threads go to sleep;
// a task queued later wakes one, and tasks queued together wake as many
// threads as they need, none of them waiting for the wait.
TEST(TaskEngine, SleepingThreadsWakeForTasksQueuedLater)
{
    C_AddTask(sleepThenCount, sleepingTask(0));
    C_WaitTasks();
    ASSERT_TRUE(allPoolThreadsAsleep());
    s_ran = false;
    C_AddTask(setFlag, TaskFuncParams{});
    for (int i = 0; i < 5000 && !s_ran.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(s_ran.load());
    C_WaitTasks();

    const int together = std::min(4, CKernelThreads::MaximumPoolThreads());
    for (const bool oneByOne : {false, true}) {
        ASSERT_TRUE(allPoolThreadsAsleep());
        s_started = 0;
        s_metAll = 0;
        TaskFuncParams params = {};
        params.SetExtraInt(together);
        if (oneByOne) {
            for (int i = 0; i < together; ++i)
                C_AddTask(meetTheOthers, params);
        } else {
            CKernelThreads::AddTasks(meetTheOthers, params, together);
        }
        for (int i = 0; i < 10000 && s_metAll.load() < together; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(s_metAll.load(), together) << (oneByOne ? "one by one" : "together");
        C_WaitTasks();
    }
}

TEST(TaskEngine, WordsPackRangePartAndExtraValue)
{
    TaskFuncParams params = {};
    params.SetRange(-3, 70000);
    params.SetPart(5, 12);
    params.SetExtraFloat(-0.375f);
    EXPECT_EQ(params.First(), -3);
    EXPECT_EQ(params.End(), 70000);
    EXPECT_EQ(params.PartIndex(), 5);
    EXPECT_EQ(params.PartCount(), 12);
    EXPECT_EQ(params.ExtraFloat(), -0.375f);
    params.SetExtraInt(-17);
    EXPECT_EQ(params.ExtraInt(), -17);
}

std::atomic<int> s_sinkCalls{0};
void countingSink(int, float) { s_sinkCalls.fetch_add(1); }

TEST(TaskEngine, AddMessageReachesTheSinkOnlyForOpenCategories)
{
    const MP_ProgressSink previous = MP_GetProgressSink();
    MP_SetProgressSink(countingSink);
    MP_UI_ResetGlobalCalculationProgress();
    s_sinkCalls = 0;

    C_AddMessage(-1, 0.3f);
    EXPECT_EQ(s_sinkCalls.load(), 0);
    EXPECT_FLOAT_EQ(MP_UI_GetGlobalCalculationProgress(), 0.3f);

    C_AddMessage(2, 0.2f); // the global progress never falls
    EXPECT_EQ(s_sinkCalls.load(), 1);
    EXPECT_FLOAT_EQ(MP_UI_GetGlobalCalculationProgress(), 0.3f);

    MP_SetProgressSink(nullptr);
    C_AddMessage(2, 0.5f); // no facility registered: only the global value moves
    EXPECT_EQ(s_sinkCalls.load(), 1);
    EXPECT_FLOAT_EQ(MP_UI_GetGlobalCalculationProgress(), 0.5f);

    MP_SetProgressSink(previous);
    MP_UI_ResetGlobalCalculationProgress();
}

TEST(TaskEngineGuard, ReportsASecondThreadInsideTheTaskEngine)
{
#ifndef QT_NO_DEBUG
    GTEST_SKIP() << "debug builds stop at the assertion instead of counting";
#else
    const int before = CKernelThreads::GuardViolations();
    s_finished = 0;
    std::thread first([] { C_AddTask(sleepThenCount, sleepingTask(20)); });
    first.join(); // the first thread leaves its task queued without waiting
    C_AddTask(sleepThenCount, sleepingTask(0));
    C_WaitTasks();
    EXPECT_GE(CKernelThreads::GuardViolations(), before + 1);
    EXPECT_EQ(s_finished.load(), 2);
    EXPECT_EQ(CKernelThreads::QueuedTasks(), 0);
#endif
}

} // namespace
