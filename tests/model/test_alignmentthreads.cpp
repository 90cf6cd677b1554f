// The series job runner: batches and their order, jobs that get no thread,
// and the work of the kinds other than alignment.

#include "engine/core/MP_calc_blur.h"
#include "engine/core/MP_calc_display.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_params.h"
#include "engine/series/MP_calc_merge.h"
#include "engine/series/MP_hdrdata.h"
#include "helper/helper_buffers.h"
#include "model/alignmentthreads.h"
#include "model/exposure.h"
#include "model/serieshost.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// --- a host that records the image loads of kind 27 -------------------------

// Every load is one job's work: it counts the jobs inside it at once, logs
// when each starts and ends, and can hold a job until enough others run
// beside it.
class CLoadRecordingHost : public ISeriesHost
{
public:
    // One entry is logged as a load begins and one as it ends. Both are pushed under the mutex, so
    // an entry's place in the list gives its order in time across all threads.
    struct SEvent
    {
        bool start;
        QString path;
    };

    // Install hands back the host that was there before, and the destructor puts it back. Hosts
    // must therefore go in the reverse order of their creation, which block scope ensures.
    CLoadRecordingHost() : m_pPrevious(SeriesHost::Install(this)) {}
    ~CLoadRecordingHost() override { SeriesHost::Install(m_pPrevious); }

    void MergeStarted() override {}
    void FitToScreenOnFirstCalculation() override {}
    void MergeFinished() override {}
    void HandleStatistic(const QString &, double) override {}

    // Called from several job threads at once. Each call books itself in, waits at the gate or
    // sleeps, then books itself out, so the time between the two log entries stands for the job's
    // work.
    FIBITMAP *LoadImageToFiBitmap(const QString &path, float *luminance) override
    {
        {
            // This lock has to end with its block: the wait further down takes the same mutex,
            // which is not recursive, and other jobs must be able to book in meanwhile.
            std::lock_guard<std::mutex> lock(m_mutex);
            const int running = ++m_iRunning;
            // Taken under the same lock as the increment, so no peak can slip by between counting
            // and comparing.
            m_iMaxRunning = std::max(m_iMaxRunning, running);
            ++m_iCalls;
            m_events.push_back({true, path});
            m_threads.push_back(QThread::currentThread());
        }
        // Waiting jobs may each have a different threshold, so all of them are woken to check
        // their own.
        m_changed.notify_all();
        if (m_gate) {
            // Held until as many jobs have started as the gate names for this
            // one; the limit only keeps a broken scheduler from hanging the
            // test.
            const int needed = m_gate(path);
            std::unique_lock<std::mutex> lock(m_mutex);
            // The wait looks at the calls made so far, not at the jobs running now. That count
            // never falls, so a job that wakes late still passes even if its neighbours have
            // already left.
            m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_iCalls >= needed; });
        } else {
            // A little time in which a second job would show up if it ran.
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            --m_iRunning;
            m_events.push_back({false, path});
        }
        if (luminance)
            *luminance = 0.25f;
        return m_pBitmap;
    }

    // Maps a job's path to the total number of loads that must have started before that job may go
    // on. Jobs read it without the lock, so it has to be set before Process. Left empty, each load
    // just sleeps briefly.
    std::function<int(const QString &)> m_gate;
    // Handed out by every load and never freed here; whoever sets it keeps the duty to unload it.
    FIBITMAP *m_pBitmap = nullptr;

    int MaxRunning() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_iMaxRunning;
    }
    int Calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_iCalls;
    }
    // Returns a copy, so a test can walk the log without holding the lock.
    std::vector<SEvent> Events() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    // One entry per load, in order of start. A job run without a thread of its own shows up here
    // as the calling thread.
    std::vector<QThread *> Threads() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_threads;
    }

private:
    ISeriesHost *m_pPrevious;
    // Mutable because the const getters have to lock it too.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_iRunning = 0;
    // The highest value m_iRunning has reached; it never goes down, so it can be read after the
    // run.
    int m_iMaxRunning = 0;
    int m_iCalls = 0;
    std::vector<SEvent> m_events;
    std::vector<QThread *> m_threads;
};

// Sets the engine's multithreading mode while it lives.
class CMultithreading
{
public:
    // The initialiser reads the old mode before the body sets the new one; the other way round the
    // destructor would restore the wrong mode.
    explicit CMultithreading(int mode) : m_saved(MP_UI_GetUseMultithreadingMode())
    {
        MP_UI_SetUseMultithreadingMode(mode);
    }
    ~CMultithreading() { MP_UI_SetUseMultithreadingMode(m_saved); }

private:
    int m_saved;
};

// The batch test reads the index back out of this name by dropping the first three characters and
// cutting at the dot, so the form must stay: "job33.tif" gives 33.
QString JobPath(int index) { return QStringLiteral("job%1.tif").arg(index); }

// Queues count image loads named after their queue position.
void QueueLoads(CAlignmentScheduler &scheduler, int count)
{
    for (int i = 0; i < count; ++i)
        scheduler.Enqueue(eLOAD_IMAGE)->m_strPath = JobPath(i);
}

// --- exposures built by hand -------------------------------------------------

// An exposure of the given sizes with every buffer allocated and filled with
// a pattern that tells positions and buffers apart.
std::unique_ptr<CExposure> MakeSizedExposure(int width, int height, int previewWidth, int previewHeight)
{
    // CreateBuffer takes no arguments, so the four sizes have to be in the fields before it is
    // called. A failed allocation gives null, which callers must check.
    auto e = std::make_unique<CExposure>();
    e->m_iWidth = width;
    e->m_iHeight = height;
    e->m_iPreviewWidth = previewWidth;
    e->m_iPreviewHeight = previewHeight;
    if (!e->CreateBuffer())
        return nullptr;
    const size_t full = static_cast<size_t>(width) * height;
    const size_t preview = static_cast<size_t>(previewWidth) * previewHeight;
    // 37 is odd, so the values repeat only after 65536 samples. The pictures here have fewer, at
    // most 64 * 48 * 3 = 9216, so every sample is unique and a moved one shows.
    for (size_t i = 0; i < full * 3; ++i)
        e->m_pusBuffer[i] = static_cast<uint16_t>(i * 37 % 65536);
    for (size_t i = 0; i < full; ++i) {
        e->m_pusAWeight[i] = static_cast<uint16_t>(i * 11 % 65536);
        // Gives values from -1000 to 999, so both signs occur. The subtraction is done in size_t
        // and wraps for small i; the cast brings it back, so i = 0 gives -1000 and i = 77 gives
        // 1001 - 1000 = 1.
        e->m_pusMWeight[i] = static_cast<int16_t>(i * 13 % 2000 - 1000);
    }
    // The previews get constants unrelated to the full-size patterns, so a rebuilt preview can be
    // told from an untouched one.
    std::fill_n(e->m_pusPreviewBuffer, preview * 3, uint16_t{4321});
    std::fill_n(e->m_pusAWeightPreview, preview, uint16_t{1234});
    std::fill_n(e->m_pusMWeightPreview, preview, int16_t{-777});
    return e;
}

// A null buffer gives an empty vector whatever n is, so a state with a missing buffer differs from
// one where it is present.
template <typename T> std::vector<T> CopyValues(const T *p, size_t n)
{
    return p ? std::vector<T>(p, p + n) : std::vector<T>();
}

// Everything of an exposure a job may change, as plain values.
struct SExposureState
{
    // StateOf fills this struct by position, so the order of the members must match the list
    // there. The defaulted comparison covers sizes and contents alike.
    int width, height, previewWidth, previewHeight;
    std::vector<uint16_t> picture, preview, aweight, aweightPreview;
    std::vector<int16_t> mweight, mweightPreview;
    bool operator==(const SExposureState &) const = default;
};

SExposureState StateOf(const CExposure &e)
{
    const size_t full = IExposure::PixelCount(e.m_iWidth, e.m_iHeight);
    const size_t preview = IExposure::PixelCount(e.m_iPreviewWidth, e.m_iPreviewHeight);
    return {e.m_iWidth,
            e.m_iHeight,
            e.m_iPreviewWidth,
            e.m_iPreviewHeight,
            CopyValues(e.m_pusBuffer, full * 3),
            CopyValues(e.m_pusPreviewBuffer, preview * 3),
            CopyValues(e.m_pusAWeight, full),
            CopyValues(e.m_pusAWeightPreview, preview),
            CopyValues(e.m_pusMWeight, full),
            CopyValues(e.m_pusMWeightPreview, preview)};
}

// Runs one job of a kind on the exposure and returns the job's result.
int RunOne(EAlignmentType kind, CExposure *exposure, const std::function<void(CAlignmentThread &)> &fill = {})
{
    // The scheduler lives only as long as this call, so the job pointer must not leave it; the
    // result is returned by value. The fill function runs in the caller before Process, when no
    // job is running yet.
    CAlignmentScheduler scheduler;
    CAlignmentThread *job = scheduler.Enqueue(kind);
    job->m_pExposure = exposure;
    if (fill)
        fill(*job);
    scheduler.Process();
    return job->m_iResult;
}
} // namespace

// ---------------------------------------------------------------------------
// The scheduler

TEST(SeriesJobsScheduler, BatchSizeFollowsTheMultithreadingMode)
{
    struct SCase
    {
        int mode;
        int expected;
    };
    // The mode is set before the scheduler is built because the limit is read straight after
    // construction. The constructor argument 5 neither changes that limit nor queues any jobs.
    for (const SCase c : {SCase{1, 32}, SCase{0, 1}, SCase{2, 32}}) {
        SCOPED_TRACE(c.mode);
        CMultithreading multithreading(c.mode);
        CAlignmentScheduler scheduler(5);
        EXPECT_EQ(scheduler.m_iMaxRunning, c.expected);
        EXPECT_TRUE(scheduler.m_vecThreads.isEmpty());
    }
}

TEST(SeriesJobsScheduler, EmptySchedulerIsFinishedAndProcessReturnsAtOnce)
{
    CLoadRecordingHost host;
    CAlignmentScheduler scheduler;
    EXPECT_TRUE(scheduler.AllFinished());
    scheduler.Process();
    EXPECT_TRUE(scheduler.AllFinished());
    EXPECT_EQ(host.Calls(), 0);
}

// Enqueue only adds to the list: the job is not running yet, and an unstarted job is enough to
// make AllFinished false. The values checked are what a job works with when its caller leaves a
// field alone.
TEST(SeriesJobsScheduler, EnqueueGivesAJobWithTheDefaultsAndItsKind)
{
    CAlignmentScheduler scheduler;
    CAlignmentThread *first = scheduler.Enqueue(eFLIP);
    CAlignmentThread *second = scheduler.Enqueue(eDEGHOST);
    ASSERT_EQ(scheduler.m_vecThreads.size(), 2);
    EXPECT_EQ(scheduler.m_vecThreads[0], first);
    EXPECT_EQ(scheduler.m_vecThreads[1], second);
    EXPECT_EQ(first->m_eType, eFLIP);
    EXPECT_EQ(second->m_eType, eDEGHOST);
    EXPECT_EQ(second->m_iResult, 0);
    EXPECT_EQ(second->m_pExposure, nullptr);
    EXPECT_EQ(second->m_fCongruenceBefore, 0.0f);
    EXPECT_EQ(second->m_fCongruenceAfter, 1.0f);
    EXPECT_EQ(second->m_iIndex, -1);
    EXPECT_EQ(second->m_fDeGhostValue, 0.5f);
    EXPECT_EQ(second->m_fValue1, 0.5f);
    EXPECT_EQ(second->m_fValue2, 0.5f);
    EXPECT_EQ(second->m_pBitmap, nullptr);
    EXPECT_TRUE(second->m_strFileName.isEmpty());
    EXPECT_FALSE(scheduler.AllFinished());
    EXPECT_FALSE(second->isRunning());
}

TEST(SeriesJobsScheduler, WithoutMultithreadingJobsRunOneAfterAnotherInQueueOrder)
{
    // Must come before the scheduler, which takes its limit at construction.
    CMultithreading multithreading(0);
    CLoadRecordingHost host;
    CAlignmentScheduler scheduler;
    QueueLoads(scheduler, 3);
    scheduler.Process();

    EXPECT_TRUE(scheduler.AllFinished());
    EXPECT_EQ(host.MaxRunning(), 1);
    const std::vector<CLoadRecordingHost::SEvent> events = host.Events();
    ASSERT_EQ(events.size(), 6u);
    // Without overlap the log is strictly start, end, start, end, so job i owns entries 2i and 2i
    // + 1. Two jobs side by side would put two starts next to each other.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(events[2 * i].start);
        EXPECT_EQ(events[2 * i].path, JobPath(i));
        EXPECT_FALSE(events[2 * i + 1].start);
        EXPECT_EQ(events[2 * i + 1].path, JobPath(i));
    }
    // Each on a thread of its own, never the caller's.
    for (QThread *thread : host.Threads())
        EXPECT_NE(thread, QThread::currentThread());
}

TEST(SeriesJobsScheduler, SeventyJobsRunInBatchesOf32And32And6)
{
    CMultithreading multithreading(1);
    CLoadRecordingHost host;
    // A job waits until every job of its batch has started, so each batch
    // runs whole at one time.
    host.m_gate = [](const QString &path) {
        // Jobs 0 to 31 wait for 32 starts, jobs 32 to 63 for 64, and jobs 64 to 69 for 70, since
        // min cuts 96 down to the number of jobs. For "job33.tif", 33 / 32 + 1 = 2, times 32 is
        // 64.
        return std::min(70, (path.mid(3).section('.', 0, 0).toInt() / 32 + 1) * 32);
    };
    CAlignmentScheduler scheduler;
    QueueLoads(scheduler, 70);
    scheduler.Process();

    EXPECT_TRUE(scheduler.AllFinished());
    EXPECT_EQ(host.Calls(), 70);
    // The gate forces a full batch to overlap, so the peak is at least 32; equality also shows
    // that no job of the next batch started early.
    EXPECT_EQ(host.MaxRunning(), 32);

    // Batch of each job from the log: every job of a batch starts after every
    // job of the batch before has ended.
    const std::vector<CLoadRecordingHost::SEvent> events = host.Events();
    ASSERT_EQ(events.size(), 140u);
    std::vector<int> startAt(70, -1), endAt(70, -1);
    // The position in the log serves as the clock: k is stored as the start or the end of the job
    // named in the entry.
    for (int k = 0; k < static_cast<int>(events.size()); ++k) {
        const int index = events[k].path.mid(3).section('.', 0, 0).toInt();
        (events[k].start ? startAt : endAt)[index] = k;
    }
    auto batch = [](int index) { return index / 32; };
    for (int i = 0; i < 70; ++i) {
        for (int j = 0; j < 70; ++j) {
            // Only pairs from different batches are compared. Inside one batch the order of starts
            // and ends is up to the threads.
            if (batch(i) < batch(j)) {
                ASSERT_LT(endAt[i], startAt[j]) << "job " << i << " and job " << j;
            }
        }
    }
}

TEST(SeriesJobsScheduler, LimitOfZeroOrLessStartsEveryJobAtOnce)
{
    for (int limit : {0, -3}) {
        SCOPED_TRACE(limit);
        CLoadRecordingHost host;
        // Every job waits for all 40 starts, more than the usual batch of 32. If a limit still
        // held, the first batch would sit out the gate's time limit and the peak would stay below
        // 40.
        host.m_gate = [](const QString &) { return 40; };
        CAlignmentScheduler scheduler;
        scheduler.m_iMaxRunning = limit;
        QueueLoads(scheduler, 40);
        scheduler.Process();
        EXPECT_TRUE(scheduler.AllFinished());
        EXPECT_EQ(host.Calls(), 40);
        EXPECT_EQ(host.MaxRunning(), 40);
    }
}

TEST(SeriesJobsScheduler, SecondProcessStartsNothingAndLaterJobsRunAlone)
{
    CLoadRecordingHost host;
    CAlignmentScheduler scheduler;
    QueueLoads(scheduler, 4);
    scheduler.Process();
    ASSERT_EQ(host.Calls(), 4);

    // Jobs stay in the list after a run, so a second Process has to pass over the ended ones
    // rather than load them again.
    scheduler.Process();
    EXPECT_EQ(host.Calls(), 4);

    // Jobs queued after a run: only they run, the finished ones are skipped.
    scheduler.Enqueue(eLOAD_IMAGE)->m_strPath = JobPath(4);
    EXPECT_FALSE(scheduler.AllFinished());
    scheduler.Process();
    EXPECT_TRUE(scheduler.AllFinished());
    ASSERT_EQ(host.Calls(), 5);
    // The last log entry is the end of the newest job, as nothing else ran beside or after it.
    EXPECT_EQ(host.Events().back().path, JobPath(4));

    scheduler.DestroyThreads();
    EXPECT_TRUE(scheduler.m_vecThreads.isEmpty());
    EXPECT_TRUE(scheduler.AllFinished());
}

TEST(SeriesJobsScheduler, JobThatGetsNoThreadRunsInTheCaller)
{
    CLoadRecordingHost host;
    CAlignmentScheduler scheduler;
    QueueLoads(scheduler, 3);
    // A stack below the system's minimum: the thread cannot be created.
    scheduler.m_vecThreads[1]->setStackSize(1);
    scheduler.Process();

    EXPECT_TRUE(scheduler.AllFinished());
    EXPECT_EQ(host.Calls(), 3);
    // The two flags differ for such a job: its work is done, so HasEnded is true, but its QThread
    // never started, so isFinished stays false. Waiting on isFinished alone would never end for
    // it.
    EXPECT_TRUE(scheduler.m_vecThreads[1]->HasEnded());
    EXPECT_FALSE(scheduler.m_vecThreads[1]->isFinished());
    int inCaller = 0;
    for (QThread *thread : host.Threads())
        inCaller += thread == QThread::currentThread() ? 1 : 0;
    EXPECT_EQ(inCaller, 1);
    // The job run in the caller must deliver its output just as the threaded ones do.
    for (const CAlignmentThread *job : scheduler.m_vecThreads)
        EXPECT_FLOAT_EQ(job->m_fLuminance, 0.25f);
}

// ---------------------------------------------------------------------------
// Kinds

TEST(SeriesJobsKinds, KindWithoutWorkTouchesNoField)
{
    CLoadRecordingHost host;
    auto exposure = MakeSizedExposure(40, 30, 20, 15);
    ASSERT_TRUE(exposure);
    const SExposureState before = StateOf(*exposure);
    std::vector<uint16_t> picture(40 * 30 * 3, 100);
    std::vector<uint8_t> bitmap(40 * 30, 1);
    std::vector<int16_t> map(40 * 30, 5);
    MP_HDR_DATA record{};

    // Includes values beyond the named kinds, such as 99 and -1; these too must run through and
    // end normally.
    for (int kind : {0, 6, 7, 8, 12, 13, 14, 25, 28, 32, 33, 99, -1}) {
        SCOPED_TRACE(kind);
        CAlignmentScheduler scheduler;
        CAlignmentThread *job = scheduler.Enqueue(static_cast<EAlignmentType>(kind));
        // The fields compared after the run are preset to values other than their defaults, for
        // example 17 where a new job has 0, so a job that merely reset them would be caught too.
        job->m_iResult = 17;
        job->m_pExposure = exposure.get();
        job->m_pSource = picture.data();
        job->m_pDestination = picture.data();
        job->m_iWidth = 40;
        job->m_iHeight = 30;
        job->m_fCongruenceBefore = 0.25f;
        job->m_fCongruenceAfter = 0.75f;
        job->m_iX0 = 1;
        job->m_iY0 = 2;
        job->m_iX1 = 3;
        job->m_iY1 = 4;
        job->m_pReferenceBitmap = bitmap.data();
        job->m_pFusionData = &record;
        job->m_pMap = map.data();
        job->m_pBuffer = bitmap.data();
        job->m_strPath = QStringLiteral("untouched.tif");
        job->m_fLuminance = 0.125f;
        scheduler.Process();

        EXPECT_TRUE(job->isFinished());
        EXPECT_EQ(job->m_eType, static_cast<EAlignmentType>(kind));
        EXPECT_EQ(job->m_iResult, 17);
        EXPECT_EQ(job->m_fCongruenceBefore, 0.25f);
        EXPECT_EQ(job->m_fCongruenceAfter, 0.75f);
        EXPECT_EQ((std::vector<int>{job->m_iX0, job->m_iY0, job->m_iX1, job->m_iY1}), (std::vector<int>{1, 2, 3, 4}));
        EXPECT_EQ(job->m_fLuminance, 0.125f);
        EXPECT_EQ(job->m_pBitmap, nullptr);
    }
    EXPECT_EQ(host.Calls(), 0);
    // One exposure serves all the kinds, so this single check after the loop covers every one of
    // them.
    EXPECT_TRUE(StateOf(*exposure) == before);
    EXPECT_TRUE(std::all_of(picture.begin(), picture.end(), [](uint16_t v) { return v == 100; }));
    EXPECT_TRUE(std::all_of(map.begin(), map.end(), [](int16_t v) { return v == 5; }));
}

TEST(SeriesJobsKinds, PreviewRebuildChangesOnlyThePreviewPictureAndManualMap)
{
    for (EAlignmentType kind : {eBUILD_PREVIEW, eBUILD_PREVIEW_LOADED}) {
        SCOPED_TRACE(static_cast<int>(kind));
        auto exposure = MakeSizedExposure(64, 48, 16, 12);
        ASSERT_TRUE(exposure);
        const SExposureState before = StateOf(*exposure);

        // What the two resamplers give for the whole full-size buffers.
        std::vector<uint16_t> preview(16 * 12 * 3);
        std::vector<int16_t> previewMap(16 * 12);
        ASSERT_EQ(MP_UI_zoomPreviewPicture(exposure->m_pusBuffer, preview.data(), 16, 12, 16, 64, 48, 0, 0, 64, 48), 0);
        ASSERT_EQ(MP_UI_zoomPreviewWeightmapInterpolateLowQuantize(exposure->m_pusMWeight, previewMap.data(), 16, 12,
                                                                   16, 64, 48, 0, 0, 64, 48),
                  0);

        RunOne(kind, exposure.get());

        // Starts from the old state and swaps in just the two rebuilt buffers, so the full
        // comparison also proves that the sizes, the full-size data and the preview of
        // m_pusAWeight stayed as they were.
        SExposureState expected = before;
        expected.preview = preview;
        expected.mweightPreview = previewMap;
        const SExposureState after = StateOf(*exposure);
        EXPECT_TRUE(after == expected);
        // Shows that the resampled data really differs from the constant fill; otherwise a job
        // that did nothing could also match.
        EXPECT_NE(after.preview, before.preview);
        EXPECT_NE(after.mweightPreview, before.mweightPreview);
    }
}

TEST(SeriesJobsKinds, PreviewOfAUniformExposureIsUniform)
{
    // The two directions shrink by different factors, 60 / 20 = 3 and 50 / 10 = 5. Whatever
    // samples are combined, equal inputs must give the same value back, with its sign and without
    // rounding drift.
    auto exposure = MakeSizedExposure(60, 50, 20, 10);
    ASSERT_TRUE(exposure);
    std::fill_n(exposure->m_pusBuffer, 60 * 50 * 3, uint16_t{30000});
    std::fill_n(exposure->m_pusMWeight, 60 * 50, int16_t{-1200});
    RunOne(eBUILD_PREVIEW, exposure.get());
    EXPECT_TRUE(std::all_of(exposure->m_pusPreviewBuffer, exposure->m_pusPreviewBuffer + 20 * 10 * 3,
                            [](uint16_t v) { return v == 30000; }));
    EXPECT_TRUE(std::all_of(exposure->m_pusMWeightPreview, exposure->m_pusMWeightPreview + 20 * 10,
                            [](int16_t v) { return v == -1200; }));
}

TEST(SeriesJobsKinds, TransformsDoWhatTheExposureMethodsDo)
{
    struct SCase
    {
        EAlignmentType kind;
        std::function<void(CExposure &)> direct;
        int width, height; // full size afterwards
    };
    // Rotations swap 60 x 50 to 50 x 60. The crop from (5, 7) to (45, 37) leaves 45 - 5 = 40 by 37
    // - 7 = 30, so the second corner is exclusive.
    const SCase cases[] = {
        {eROTATE_LEFT, [](CExposure &e) { e.RotateLeft(); }, 50, 60},
        {eROTATE_RIGHT, [](CExposure &e) { e.RotateRight(); }, 50, 60},
        {eMIRROR, [](CExposure &e) { e.Mirror(); }, 60, 50},
        {eFLIP, [](CExposure &e) { e.Flip(); }, 60, 50},
        {eRESIZE, [](CExposure &e) { e.Resize(5, 7, 45, 37, false); }, 40, 30},
        {eRESIZE_PREVIEW, [](CExposure &e) { e.Resize(5, 7, 45, 37, true); }, 40, 30},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // Previews as large as the pictures: a crop never reallocates them,
        // so no buffer is left with undefined contents.
        auto viaJob = MakeSizedExposure(60, 50, 60, 50);
        // Both exposures come from the same fixed pattern and start out equal, so any later
        // difference is due to the job.
        auto direct = MakeSizedExposure(60, 50, 60, 50);
        ASSERT_TRUE(viaJob && direct);
        const SExposureState before = StateOf(*viaJob);
        // The corners are set for every kind, though only the crops have a use for them; a
        // rotation or mirror must come out the same as the direct call, which takes no rectangle.
        RunOne(c.kind, viaJob.get(), [](CAlignmentThread &job) {
            job.m_iX0 = 5;
            job.m_iY0 = 7;
            job.m_iX1 = 45;
            job.m_iY1 = 37;
        });
        c.direct(*direct);
        const SExposureState after = StateOf(*viaJob);
        EXPECT_EQ(after.width, c.width);
        EXPECT_EQ(after.height, c.height);
        // Without this, a transform that changed nothing on both sides would pass the next
        // comparison for mirror and flip, where the size stays the same.
        EXPECT_FALSE(after == before);
        EXPECT_TRUE(after == StateOf(*direct));
    }
}

TEST(SeriesJobsKinds, TransformWithoutAnExposureDoesNothing)
{
    for (EAlignmentType kind : {eRESIZE, eBUILD_PREVIEW, eBUILD_PREVIEW_LOADED, eROTATE_LEFT, eROTATE_RIGHT, eMIRROR,
                                eFLIP, eRESIZE_PREVIEW}) {
        SCOPED_TRACE(static_cast<int>(kind));
        // Here a missing exposure is no error: the result stays at its default 0. The side-file
        // jobs differ, as they report a failure in that case.
        EXPECT_EQ(RunOne(kind, nullptr), 0);
    }
}

TEST(SeriesJobsKinds, BlurOfAMapFollowsThePainterPanoramaMode)
{
    constexpr int w = 24, h = 16;
    auto params = std::make_unique<MP_Params>();
    params->p[0][0] = 3.0f; // radius over all passes
    params->p[1][0] = 1.0f; // passes
    // The panorama mode is global to the engine, so it is saved here and put back after the loop
    // for the tests that follow.
    const int savedMode = MP_UI_GetPainterPanoramaMode();
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        MP_UI_SetPainterPanoramaMode(mode);
        // One bright spot at the left edge: only the wrapping blur carries
        // it to the right edge.
        std::vector<int16_t> map(w * h, 0);
        // Row 8, column 0 is index 8 * 24 = 192; the right end of the same row, checked below, is
        // 192 + 23 = 215.
        map[8 * w + 0] = 20000;
        // The reference is blurred in place, with source and target the same buffer. The two 2s
        // passed to it are not among the fields set on the job, so the job has to supply matching
        // values itself.
        std::vector<int16_t> expected = map;
        if (mode == 1)
            MP_BlurSignedShortBufferNoClip(w, h, expected.data(), expected.data(), 2, 2, params.get());
        else
            MP_BlurSignedShortBuffer(w, h, expected.data(), expected.data(), 2, 2, params.get());

        // This kind needs no exposure; it works on m_pMap with the sizes given here. Map and
        // parameters belong to the test and must outlive the run.
        RunOne(eBLUR_MAP, nullptr, [&](CAlignmentThread &job) {
            job.m_iWidth = w;
            job.m_iHeight = h;
            job.m_pMap = map.data();
            job.m_pParams = params.get();
        });
        EXPECT_EQ(map, expected);
        // The spot must lose height and its neighbour must gain some. This guards against a blur
        // that does nothing, which would satisfy the equality if both sides skipped it.
        EXPECT_LT(map[8 * w + 0], 20000);
        EXPECT_GT(map[8 * w + 1], 0);
        if (mode == 1) {
            EXPECT_GT(map[8 * w + w - 1], 0);
        } else {
            EXPECT_EQ(map[8 * w + w - 1], 0);
        }
    }
    MP_UI_SetPainterPanoramaMode(savedMode);
}

TEST(SeriesJobsKinds, LuminanceMapFillsTheRowsOfItsBandOnly)
{
    constexpr int w = 10, h = 12;
    std::vector<uint16_t> picture(w * h * 3);
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<uint16_t>(i * 523 % 65536);
    uint16_t ramp[MP_HEATMAP_COLOURS * 3];
    MP_calcHDRHeatMapRamp(ramp);

    // 7 marks samples that no job has written, so rows outside the bands can be recognised.
    std::vector<uint16_t> result(w * h * 3, 7);
    MP_HDR_DATA record{};
    record.width = w;
    record.height = h;
    record.exposure[0] = picture.data();
    record.result = result.data();

    // Two bands in one batch, with a gap of untouched rows between them.
    CAlignmentScheduler scheduler;
    // Each pair is a first row and an end row that is not included: rows 2 to 4 and 7 to 10 are
    // filled, while 0, 1, 5, 6 and 11 keep their marker.
    const int bands[2][2] = {{2, 5}, {7, 11}};
    for (const auto &band : bands) {
        CAlignmentThread *job = scheduler.Enqueue(eLUMINANCE_MAP);
        // Both jobs share one record and may run at the same time. That works because they only
        // read the picture and their row ranges do not overlap.
        job->m_pFusionData = &record;
        job->m_iFirstRow = band[0];
        job->m_iEndRow = band[1];
    }
    scheduler.Process();

    for (int y = 0; y < h; ++y) {
        const bool inBand = (y >= 2 && y < 5) || (y >= 7 && y < 11);
        for (int x = 0; x < w; ++x) {
            const size_t at = (static_cast<size_t>(y) * w + x) * 3;
            for (int c = 0; c < 3; ++c) {
                uint16_t expected = 7;
                if (inBand) {
                    // The mean of the three samples, reduced to its high byte, selects a ramp
                    // entry from 0 to 255. The samples 0, 523 and 1046 give 1569 / 3 = 523, and
                    // 523 >> 8 = 2. The sum is done in int, so it cannot overflow 16 bits.
                    const int index = ((picture[at] + picture[at + 1] + picture[at + 2]) / 3) >> 8;
                    expected = ramp[index * 3 + c];
                }
                ASSERT_EQ(result[at + c], expected) << "x " << x << " y " << y << " c " << c;
            }
        }
    }
}

TEST(SeriesJobsKinds, ImageLoadHandsOnTheHostsBitmap)
{
    {
        // No host: nothing is loaded and the outputs keep their values.
        CAlignmentScheduler scheduler;
        CAlignmentThread *job = scheduler.Enqueue(eLOAD_IMAGE);
        job->m_strPath = QStringLiteral("a.tif");
        // The case depends on no host being left over from an earlier test, hence the check before
        // the run.
        ASSERT_EQ(SeriesHost::Installed(), nullptr);
        scheduler.Process();
        EXPECT_EQ(job->m_pBitmap, nullptr);
        EXPECT_EQ(job->m_fLuminance, -1.0f);
    }
    CLoadRecordingHost host;
    // Only the pointer is compared, so the pixels need no content. The test unloads the bitmap
    // itself once the last check is done.
    FIBITMAP *bitmap = FreeImage_Allocate(2, 2, 24);
    ASSERT_NE(bitmap, nullptr);
    host.m_pBitmap = bitmap;
    CAlignmentScheduler scheduler;
    CAlignmentThread *job = scheduler.Enqueue(eLOAD_IMAGE);
    job->m_strPath = QStringLiteral("b.tif");
    scheduler.Process();
    EXPECT_EQ(job->m_pBitmap, bitmap);
    EXPECT_FLOAT_EQ(job->m_fLuminance, 0.25f);
    // One start and one end: the host was asked exactly once.
    ASSERT_EQ(host.Events().size(), 2u);
    EXPECT_EQ(host.Events().front().path, QStringLiteral("b.tif"));
    FreeImage_Unload(bitmap);
}

// The picture is coded for its file in a copy of its own; without memory for
// that copy the save fails and the exposure's picture stays as it is.
TEST(SeriesJobsKinds, PictureSaveWithoutRoomForTheCodedCopyFailsAndKeepsThePicture)
{
    // Being static, these can be used in the refusal function below, which captures nothing.
    static constexpr int w = 40, h = 30;
    auto exposure = MakeSizedExposure(w, h, 20, 15);
    ASSERT_TRUE(exposure);
    const SExposureState before = StateOf(*exposure);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString picturePath = folder.filePath(QStringLiteral("CMap0000.dat"));

    const int savedCompression = MP_UI_GetBufferCompressionMode();
    MP_UI_SetBufferCompressionMode(1);
    // Refuses only requests of exactly 40 * 30 * 6 = 7200 bytes, three 16-bit samples per pixel;
    // other sizes still succeed. It is set after the exposure is built, since the exposure's own
    // picture has the same size.
    MP_SetAllocationRefusal([](size_t bytes) { return bytes == static_cast<size_t>(w) * h * 6; });
    const int result = RunOne(eSAVE_EXPOSURE, exposure.get(), [&](CAlignmentThread &job) {
        job.m_strFileName = picturePath;
        job.m_strFileName2 = folder.filePath(QStringLiteral("MWMap0000.dat"));
    });
    // Refusal and compression mode are global, so both are put back before any check can report a
    // failure.
    MP_SetAllocationRefusal(nullptr);
    MP_UI_SetBufferCompressionMode(savedCompression);

    EXPECT_NE(result, 0);
    // A failed save must not leave a file behind that a later load could take for a picture.
    EXPECT_FALSE(QFile::exists(picturePath));
    EXPECT_TRUE(StateOf(*exposure) == before);
}

// The crash guard's recovery save runs in what is left after an allocation
// failed: in a low-memory scope the picture and the manual map go to disk as
// they are, from the exposure's own buffers (no coded copy, no working
// buffer, no compressed copy), and a load with the coding on takes them back
// unchanged.
TEST(SeriesJobsKinds, PictureSaveInALowMemoryScopeNeedsNoCopyAndLoadsBackUnchanged)
{
    static constexpr int w = 40, h = 30;
    auto exposure = MakeSizedExposure(w, h, 20, 15);
    ASSERT_TRUE(exposure);
    // Fills the map with 1200 different values from -15000 to 15000 - 30000 + 13189 = -1811, in
    // steps of 11, so lost or shifted entries show up in the comparison after loading.
    for (size_t i = 0; i < size_t(w) * h; ++i)
        exposure->m_pusMWeight[i] = static_cast<int16_t>(i * 11 % 30000 - 15000);
    const SExposureState before = StateOf(*exposure);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString picturePath = folder.filePath(QStringLiteral("CMap0000.dat"));
    const QString mapPath = folder.filePath(QStringLiteral("MWMap0000.dat"));
    // Save and load share this function, so both are sure to use the same two paths.
    const auto files = [&](CAlignmentThread &job) {
        job.m_strFileName = picturePath;
        job.m_strFileName2 = mapPath;
    };

    const int savedCompression = MP_UI_GetBufferCompressionMode();
    MP_UI_SetBufferCompressionMode(1);
    // Starts at a failure value, so the check for 0 passes only if the save really returned it.
    int saved = -1;
    {
        // The scope is active only inside this block, so the load further down runs under normal
        // conditions.
        const Helper::CLowMemoryWritesScope lowMemory;
        EXPECT_TRUE(Helper::CLowMemoryWritesScope::Active());
        // Not even a small buffer of the engine's allocator is needed.
        MP_SetAllocationRefusal([](size_t) { return true; });
        saved = RunOne(eSAVE_EXPOSURE, exposure.get(), files);
        MP_SetAllocationRefusal(nullptr);
    }
    EXPECT_FALSE(Helper::CLowMemoryWritesScope::Active());
    EXPECT_EQ(saved, 0);
    EXPECT_TRUE(StateOf(*exposure) == before);
    // The raw form: exactly the buffers' bytes.
    EXPECT_EQ(QFileInfo(picturePath).size(), qint64(w) * h * 6);
    EXPECT_EQ(QFileInfo(mapPath).size(), qint64(w) * h * 2);

    auto loaded = MakeSizedExposure(w, h, 20, 15);
    ASSERT_TRUE(loaded);
    // A new exposure carries the same picture pattern as the saved one, so without clearing it a
    // load that did nothing would still pass.
    std::fill_n(loaded->m_pusBuffer, size_t(w) * h * 3, uint16_t(0));
    std::fill_n(loaded->m_pusMWeight, size_t(w) * h, int16_t(0));
    // Compression mode 1 is still on here, so the load has to accept the raw files in spite of the
    // setting. That is why the mode is restored only after this call.
    EXPECT_EQ(RunOne(eLOAD_EXPOSURE, loaded.get(), files), 0);
    MP_UI_SetBufferCompressionMode(savedCompression);
    EXPECT_TRUE(std::equal(before.picture.begin(), before.picture.end(), loaded->m_pusBuffer));
    EXPECT_TRUE(std::equal(before.mweight.begin(), before.mweight.end(), loaded->m_pusMWeight));
}

TEST(SeriesJobsKinds, SideFileJobsWithoutAnExposureOrBufferFail)
{
    // 16 bytes fit the plain case of 2 * 2 * 4; the bad sizes have to be turned down before
    // anything touches the buffer.
    std::vector<unsigned char> buffer(16);
    struct SCase
    {
        EAlignmentType kind;
        bool withBuffer;
        int width, height, bytesPerPixel;
    };
    // The buffer cases cover a null pointer, a negative width or pixel size, and a size too large:
    // 65536 * 65536 is 2^32, which becomes 0 in 32 bits, so a product taken there would look like
    // an empty buffer.
    const SCase cases[] = {
        {eSAVE_EXPOSURE, false, 0, 0, 0},          {eLOAD_EXPOSURE, false, 0, 0, 0},
        {eSAVE_BUFFER, false, 2, 2, 4},            {eLOAD_BUFFER, false, 2, 2, 4},
        {eSAVE_BUFFER, true, -2, 2, 4},            {eLOAD_BUFFER, true, 2, 2, -4},
        {eSAVE_BUFFER, true, 65536, 65536, 4},     {eLOAD_BUFFER, true, 65536, 65536, 4},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("buffer.dat"));
    for (const SCase &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        SCOPED_TRACE(c.width);
        const int result = RunOne(c.kind, nullptr, [&](CAlignmentThread &job) {
            job.m_pBuffer = c.withBuffer ? buffer.data() : nullptr;
            job.m_iWidth = c.width;
            job.m_iHeight = c.height;
            job.m_iBytesPerPixel = c.bytesPerPixel;
            // Path and both file names get the same value, so whichever field a kind uses, the
            // single check for the file below covers it.
            job.m_strPath = path;
            job.m_strFileName = path;
            job.m_strFileName2 = path;
        });
        EXPECT_NE(result, 0);
        EXPECT_FALSE(QFile::exists(path));
    }
}
