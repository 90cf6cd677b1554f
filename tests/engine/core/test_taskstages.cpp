/*
 * Tests how the engine cuts rows, columns and table entries into task ranges, and how stages run
 * such ranges on its thread pool. The split tests pass a visitor to an MP_Split function and check
 * the ranges and block ends it receives, without running a task. The RunningStages tests hand a
 * task function to an MP_Run function; the tasks mark rows, pixels or parts in a shared log, which
 * the test reads once the stage has returned. Thread count, category, progress span and sink are
 * global state that the fixture puts back after each test.
 */
#include "engine/core/MP_calc_settings.h"
#include "engine/core/kernelthreads.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "tests/support/engineheld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Ranges = std::vector<std::pair<int, int>>;

// Keeps what a split hands out, in call order, so a test can compare exact borders. A pair in
// ranges is first and end of one task, end not included; a pair in blocks is a block's number and
// the row or column it ends at.
class CRecorder : public IStageVisitor
{
public:
    void Range(int first, int end) override { ranges.emplace_back(first, end); }
    void BlockDone(int block, int end) override { blocks.emplace_back(block, end); }
    Ranges ranges;
    Ranges blocks;
};

// Checks that the ranges of one stage cover [0, h) exactly once without
// keeping them: contiguous, never going backwards, ending at h.
class CCoverageChecker : public IStageVisitor
{
public:
    // Must come before each further stage checked with the same object. It leaves m_strict as it
    // is, so strictness is set once for a whole run of stages.
    void Start() { m_next = 0; m_ok = true; }
    void Range(int first, int end) override
    {
        // A start above m_next is a gap and one below it an overlap; both fail. An empty range
        // passes unless the checker is strict. A failure sticks in m_ok until the next Start,
        // whatever ranges follow.
        if (first != m_next || end < first || (m_strict && end == first))
            m_ok = false;
        m_next = end;
    }
    // The end must be compared too, because a stage that stops short is contiguous all the same.
    // With h 0, a stage that hands out no range at all counts as covered.
    bool Covers(int h) const { return m_ok && m_next == h; }
    void SetStrict(bool strict) { m_strict = strict; }

private:
    int m_next = 0;
    bool m_ok = true;
    bool m_strict = false;
};

TEST(TaskStages, RowStageOfTenRowsOnFourThreads)
{
    CRecorder recorder;
    MP_SplitRowStage(10, 4, recorder);
    // Task k ends at 10 (k + 1) / 4 rounded down: 2.5, 5, 7.5 and 10 give 2, 5, 7 and 10, so task
    // lengths differ by at most one row.
    EXPECT_EQ(recorder.ranges, (Ranges{{0, 2}, {2, 5}, {5, 7}, {7, 10}}));
}

TEST(TaskStages, TableStageSplitsTheWholeTable)
{
    CRecorder recorder;
    MP_SplitTableStage(65536, 3, recorder);
    EXPECT_EQ(recorder.ranges, (Ranges{{0, 21845}, {21845, 43690}, {43690, 65536}}));
}

TEST(TaskStages, OneThreadMeansOneTaskOverEverything)
{
    for (int h : {1, 385, 8000}) {
        CRecorder rows, blocks;
        MP_SplitRowStage(h, 1, rows);
        // One thread still gets several blocks when the picture is high enough (385 rows make 6),
        // so for the block stage only the first start and the last end are compared.
        MP_SplitBlockStage(h, 1, blocks);
        EXPECT_EQ(rows.ranges, (Ranges{{0, h}}));
        ASSERT_FALSE(blocks.ranges.empty());
        EXPECT_EQ(blocks.ranges.front().first, 0);
        EXPECT_EQ(blocks.ranges.back().second, h) << "h " << h;
    }
}

// A stage of h rows on n threads with the block count expected of it. The counts in the table are
// h / (n x taskRows) rounded down, but at least 1: 2000 / (4 x 64) = 7.8 gives 7, and 100 / (8 x
// 64) gives 1. A case that leaves out taskRows gets the engine's default.
struct BlockCase
{
    int h;
    int n;
    int blocks;
    int taskRows = MP_BLOCK_STAGE_ROWS;
};

class BlockStage : public ::testing::TestWithParam<BlockCase>
{
};

TEST_P(BlockStage, BlockCountAndReportingBlocks)
{
    const BlockCase c = GetParam();
    EXPECT_EQ(MP_BlockStageBlocks(c.h, c.n, c.taskRows), c.blocks);

    CRecorder recorder;
    MP_SplitBlockStage(c.h, c.n, recorder, c.taskRows);
    // This has to be an ASSERT, since back() further down needs at least one block.
    ASSERT_EQ(static_cast<int>(recorder.blocks.size()), c.blocks);
    std::vector<int> reporting;
    for (const auto &[block, end] : recorder.blocks)
        if (MP_BlockStageReports(block))
            reporting.push_back(block);
    std::vector<int> expected;
    // Block 0 reports and then every eighth one, so even a stage of a single block reports once.
    // 78 blocks give 0, 8, ..., 72.
    for (int k = 0; k < c.blocks; k += 8)
        expected.push_back(k);
    EXPECT_EQ(reporting, expected);
    EXPECT_EQ(recorder.blocks.back().second, c.h);
}

const BlockCase kBlockStageCases[] = {
    {100, 8, 1},
    {2000, 4, 7},
    {20000, 4, 78},
    {8000, 4, 31},
    {385, 1, 6},
    // Shorter tasks for operations that ask for them: a quarter of the rows,
    // four times the blocks.
    {1280, 1, 80, 16},
    {20000, 4, 312, 16},
    {100, 8, 1, 16},
    {385, 1, 24, 16},
};

INSTANTIATE_TEST_SUITE_P(Table, BlockStage,
                         ::testing::ValuesIn(kBlockStageCases));

TEST(TaskStages, BlockStageReachesTheLastRowWhereRoundingFallsShort)
{
    // Single-precision ends of these stages fall one row short of the picture.
    for (auto [h, n] : {std::pair{8000, 4}, std::pair{385, 1}}) {
        CRecorder recorder;
        MP_SplitBlockStage(h, n, recorder);
        EXPECT_EQ(recorder.ranges.back().second, h) << "h " << h << " n " << n;
    }
}

TEST(TaskStages, EveryStageCoversEveryRowExactlyOnce)
{
    CCoverageChecker rows, blocks;
    blocks.SetStrict(true); // block stages skip tasks that would not advance
    for (int n = 1; n <= 64; ++n) {
        // An ASSERT in the loop ends the test at the first height that fails, and its message
        // names the height and thread count.
        for (int h = 1; h <= 40000; ++h) {
            rows.Start();
            MP_SplitRowStage(h, n, rows);
            ASSERT_TRUE(rows.Covers(h)) << "row stage h " << h << " n " << n;
            blocks.Start();
            MP_SplitBlockStage(h, n, blocks);
            ASSERT_TRUE(blocks.Covers(h)) << "block stage h " << h << " n " << n;
            // Tasks of 16 rows are checked for heights up to 4000 only; the default tasks go on to
            // 40000.
            if (h > 4000)
                continue;
            blocks.Start();
            MP_SplitBlockStage(h, n, blocks, 16);
            ASSERT_TRUE(blocks.Covers(h)) << "block stage of 16-row tasks, h " << h << " n " << n;
        }
    }
}

// Each block of the column-set stage hands its whole row range to n tasks
// (the column sets), and the blocks together cover every row once.
TEST(TaskStages, ColumnSetBlockStageHandsEachBlockToNSets)
{
    for (int n : {1, 3, 8}) {
        for (int h : {1, 5, 64 * 3 + 1, 1000}) {
            CRecorder recorder;
            MP_SplitColumnSetBlockStage(h, n, recorder);
            // For 193 rows, one thread gives 193 / 64 = 3 blocks and so 3 ranges, while three
            // threads give 193 / 192 = 1 block, whose range 0 to 193 is handed out three times.
            const int blocks = MP_BlockStageBlocks(h, n);
            ASSERT_EQ(recorder.blocks.size(), static_cast<size_t>(blocks)) << n << " " << h;
            ASSERT_EQ(recorder.ranges.size(), static_cast<size_t>(blocks * n)) << n << " " << h;
            int next = 0;
            // Each step of n ranges is one block: the n entries must be equal, and the next block
            // must start where this one ended.
            for (size_t i = 0; i < recorder.ranges.size(); i += static_cast<size_t>(n)) {
                for (int k = 0; k < n; ++k)
                    ASSERT_EQ(recorder.ranges[i + static_cast<size_t>(k)], recorder.ranges[i]);
                EXPECT_EQ(recorder.ranges[i].first, next);
                EXPECT_GT(recorder.ranges[i].second, recorder.ranges[i].first);
                next = recorder.ranges[i].second;
            }
            EXPECT_EQ(next, h) << n << " " << h;
        }
    }
}

// Columns in blocks that follow the height: every column once, in order,
// each block ending at w (k + 1) / B.
TEST(TaskStages, ColumnBlockStageCoversEveryColumnOnceInBlocksOfTheHeight)
{
    struct Case
    {
        int w, h, n;
    };
    for (const Case c : {Case{1, 1, 1}, {7, 3, 8}, {100, 64 * 3 * 2, 3}, {5, 4000, 8}, {1001, 130, 2}, {0, 10, 4}}) {
        CCoverageChecker coverage;
        // Strict, because a block without columns must hand out no range. 5 columns in 7 blocks
        // end at 0, 1, 2, 2, 3, 4 and 5, so blocks 0 and 3 are empty; the recorder below still
        // expects a BlockDone for each of them.
        coverage.SetStrict(true);
        MP_SplitColumnBlockStage(c.w, c.h, c.n, coverage);
        EXPECT_TRUE(coverage.Covers(c.w)) << c.w << "x" << c.h << " n " << c.n;
        CRecorder recorder;
        MP_SplitColumnBlockStage(c.w, c.h, c.n, recorder);
        // The count comes from the height and the thread count, not from the width being split:
        // 4000 / (8 x 64) gives 7 blocks even for 5 columns.
        const int blocks = MP_BlockStageBlocks(c.h, c.n);
        ASSERT_EQ(static_cast<int>(recorder.blocks.size()), blocks);
        for (int k = 0; k < blocks; ++k)
            EXPECT_EQ(recorder.blocks[k].second, static_cast<int>(static_cast<int64_t>(c.w) * (k + 1) / blocks));
        // No range is longer than the width divided by the block count, rounded up: 100 columns in
        // 2 blocks allow 50, and 5 columns in 7 blocks allow 1.
        for (const auto &[first, end] : recorder.ranges)
            EXPECT_LE(end - first, (c.w + blocks - 1) / blocks);
    }
}

TEST(TaskStages, PartStageNumbersItsParts)
{
    CRecorder recorder;
    MP_SplitPartStage(100, 8, recorder);
    ASSERT_EQ(recorder.ranges.size(), 8u);
    // The borders round down: 100 / 8 = 12.5 ends part 0 at 12, and 700 / 8 = 87.5 starts part 7
    // at 87.
    EXPECT_EQ(recorder.ranges[0], std::make_pair(0, 12));
    EXPECT_EQ(recorder.ranges[7], std::make_pair(87, 100));
}

// --- running stages on the pool ----------------------------------------------

struct SRowMarks
{
    // One counter per row, starting at 0. Atomic because tasks on several threads add to them; the
    // vector gets its full size in the constructor, since atomics can't be moved by a growing
    // vector.
    std::vector<std::atomic<int>> hits;
    explicit SRowMarks(int n) : hits(static_cast<size_t>(n)) {}
};

// Adds instead of setting a flag, so that a row handed out twice shows as 2 and a missed one as 0.
// params.block must point to an SRowMarks with at least End() counters.
void markRows(TaskFuncParams params)
{
    auto *marks = static_cast<SRowMarks *>(params.block);
    for (int y = params.First(); y < params.End(); ++y)
        marks->hits[static_cast<size_t>(y)].fetch_add(1);
}

// Guards s_parts and s_partCounts while tasks append to them. The test clears them before the
// stage and reads them after it, without the lock.
std::mutex s_partMutex;
std::vector<std::pair<int, int>> s_parts; // (part index, first)
std::vector<int> s_partCounts;

void recordPart(TaskFuncParams params)
{
    std::lock_guard<std::mutex> lock(s_partMutex);
    s_parts.emplace_back(params.PartIndex(), params.First());
    s_partCounts.push_back(params.PartCount());
}

// Filled by recordMessage without a lock, so messages must not arrive from two threads at once. It
// outlives a test, so each test that counts messages clears it first.
std::vector<std::pair<int, float>> s_messages;

void recordMessage(int category, float progress)
{
    s_messages.emplace_back(category, progress);
}

// Saves the engine's global settings before each test and restores them afterwards, also when an
// ASSERT leaves the test early. The cancel request is not among the saved values: a test that
// raises it has to clear it itself.
class RunningStages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_threads = MP_UI_GetIdealThreadCount();
        m_category = _category;
        m_start = _progressstart;
        m_delta = _progressdelta;
        m_sink = MP_GetProgressSink();
    }
    void TearDown() override
    {
        MP_UI_SetIdealThreadCount(m_threads);
        _category = m_category;
        _progressstart = m_start;
        _progressdelta = m_delta;
        MP_SetProgressSink(m_sink);
        MP_UI_ResetGlobalCalculationProgress();
    }

private:
    int m_threads = 1;
    int m_category = -1;
    float m_start = 0.0f;
    float m_delta = 1.0f;
    MP_ProgressSink m_sink = nullptr;
};

TEST_F(RunningStages, EveryRowIsProcessedOnceAtAnyThreadCount)
{
    // Includes more threads than rows (40 threads on 1 or 7 rows), where some tasks can have
    // nothing to do and each row must still be marked once.
    for (int threads : {1, 2, 3, 8, 40}) {
        MP_UI_SetIdealThreadCount(threads);
        for (int h : {1, 7, 385, 2000}) {
            SRowMarks rows(h), blocks(h), table(h);
            MP_RunRowStage(markRows, MP_MakeTaskParams(&rows, nullptr), h);
            MP_RunBlockStage(markRows, MP_MakeTaskParams(&blocks, nullptr), h);
            MP_RunTableStage(markRows, MP_MakeTaskParams(&table, nullptr), h);
            for (int y = 0; y < h; ++y) {
                ASSERT_EQ(rows.hits[static_cast<size_t>(y)].load(), 1) << "threads " << threads << " h " << h;
                ASSERT_EQ(blocks.hits[static_cast<size_t>(y)].load(), 1) << "threads " << threads << " h " << h;
                ASSERT_EQ(table.hits[static_cast<size_t>(y)].load(), 1) << "threads " << threads << " h " << h;
            }
        }
    }
}

// Every pixel of a picture is visited exactly once by the column sets, on
// a picture narrower than the thread count too.
struct SPixelMarks
{
    explicit SPixelMarks(int w, int h) : width(w), hits(static_cast<size_t>(w) * static_cast<size_t>(h)) {}
    int width;
    std::vector<std::atomic<int>> hits;
};

// Takes every PartCount-th column from PartIndex on: part 1 of 3 marks columns 1, 4, 7 and 10 of
// 13. On 2 columns, parts 2 to 7 of 8 mark nothing.
void markColumnSet(TaskFuncParams params)
{
    auto *marks = static_cast<SPixelMarks *>(params.block);
    for (int y = params.First(); y < params.End(); ++y)
        for (int x = params.PartIndex(); x < marks->width; x += params.PartCount())
            marks->hits[static_cast<size_t>(y) * static_cast<size_t>(marks->width) + static_cast<size_t>(x)]++;
}

TEST_F(RunningStages, ColumnSetStageVisitsEveryPixelOnce)
{
    for (int threads : {1, 3, 8}) {
        MP_UI_SetIdealThreadCount(threads);
        for (const auto &[w, h] : {std::pair{1, 1}, {2, 7}, {13, 200}, {64, 600}}) {
            SPixelMarks marks(w, h);
            MP_RunColumnSetBlockStage(markColumnSet, MP_MakeTaskParams(&marks, nullptr), h, 0);
            for (const auto &hit : marks.hits)
                ASSERT_EQ(hit.load(), 1) << threads << " threads " << w << "x" << h;
        }
    }
}

TEST_F(RunningStages, PartStageHandsEachTaskItsPartIndex)
{
    s_parts.clear();
    s_partCounts.clear();
    MP_RunPartStage(recordPart, MP_MakeTaskParams(nullptr, nullptr), 100, 8);
    EXPECT_EQ(s_partCounts, std::vector<int>(8, 8)); // every part knows how many there are
    // Tasks append in whatever order they run, so the parts are sorted by index before they are
    // compared.
    std::sort(s_parts.begin(), s_parts.end());
    ASSERT_EQ(s_parts.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(s_parts[static_cast<size_t>(i)].first, i);
        // A part starts where the one before it ends, so MP_StageTaskEnd(i, ...) gives the start
        // of part i: 0 for part 0 and 12 for part 1.
        EXPECT_EQ(s_parts[static_cast<size_t>(i)].second, MP_StageTaskEnd(i, 100, 8));
    }
}

TEST_F(RunningStages, BlockStageReportsProgressAfterEveryEighthBlock)
{
    MP_UI_SetIdealThreadCount(4);
    MP_SetProgressSink(recordMessage);
    s_messages.clear();
    _category = 3;
    _progressstart = 0.2f;
    _progressdelta = 0.5f;

    SRowMarks rows(20000);
    MP_RunBlockStage(markRows, MP_MakeTaskParams(&rows, nullptr), 20000);

    ASSERT_EQ(s_messages.size(), 10u); // blocks 0, 8, ..., 72 of 78
    float previous = 0.0f;
    for (size_t i = 0; i < s_messages.size(); ++i) {
        EXPECT_EQ(s_messages[i].first, 3);
        // Progress must rise with every message; previous starts at 0, so the first message has to
        // be above 0 as well.
        EXPECT_GT(s_messages[i].second, previous);
        previous = s_messages[i].second;
    }
    // Block 0 of 78 ends at row trunc(4 * 20000 / 312) = 256.
    EXPECT_FLOAT_EQ(s_messages.front().second, 0.2f + 256.0f / 20000.0f * 0.5f);
    // The span ends at 0.2 + 0.5 = 0.7. The last message stays below that, since blocks 73 to 77
    // send none: block 72 ends at row 18717, which gives about 0.668.
    EXPECT_LE(s_messages.back().second, 0.7f);
}

TEST_F(RunningStages, BlockStageInsideAReportingStepStaysQuiet)
{
    MP_UI_SetIdealThreadCount(4);
    MP_SetProgressSink(recordMessage);
    s_messages.clear();
    _category = 3;
    SRowMarks rows(20000);
    // Category and sink are set as in the reporting test, so the silence comes from the last
    // argument alone.
    MP_RunBlockStage(markRows, MP_MakeTaskParams(&rows, nullptr), 20000, false);
    EXPECT_TRUE(s_messages.empty());
    for (int y = 0; y < 20000; ++y)
        ASSERT_EQ(rows.hits[static_cast<size_t>(y)].load(), 1);
}

TEST_F(RunningStages, NegativeCategorySendsNothingButRaisesGlobalProgress)
{
    MP_UI_SetIdealThreadCount(2);
    MP_SetProgressSink(recordMessage);
    s_messages.clear();
    // Reset first, so that a value above 0 at the end can only come from this stage.
    MP_UI_ResetGlobalCalculationProgress();
    _category = -1;
    _progressstart = 0.0f;
    _progressdelta = 1.0f;

    SRowMarks rows(2000);
    MP_RunBlockStage(markRows, MP_MakeTaskParams(&rows, nullptr), 2000);
    EXPECT_TRUE(s_messages.empty());
    EXPECT_GT(MP_UI_GetGlobalCalculationProgress(), 0.0f);
}

// --- striped stages ----------------------------------------------------------------

TEST(TaskStages, StripeRowsGiveFourStripesPerThread)
{
    struct Case
    {
        int rows, n, stripe;
    };
    // The stripe is rows / (4 x threads) rounded up and at least 1: 816 / 60 = 13.6 gives 14, 13 /
    // 12 gives 2, and 0 rows give 1. A thread count of 0 counts as 1, so 100 rows give 25.
    for (const Case c : {Case{816, 15, 14}, {1000, 15, 17}, {64, 1, 16}, {1, 8, 1}, {0, 8, 1}, {7, 3, 1},
                         {13, 3, 2}, {4000, 1, 1000}, {100, 0, 25}}) {
        EXPECT_EQ(MP_StripeRows(c.rows, c.n), c.stripe) << c.rows << " rows, " << c.n << " threads";
    }
}

// The stripes each task took, in the order they were taken.
struct SStripeLog
{
    // Guards stripes only; the row counters are atomic and are raised outside the lock.
    std::mutex mutex;
    Ranges stripes;
    std::vector<std::atomic<int>> hits;
    explicit SStripeLog(int n) : hits(static_cast<size_t>(n)) {}
};

void logStripe(TaskFuncParams params)
{
    auto *log = static_cast<SStripeLog *>(params.block);
    for (int y = params.First(); y < params.End(); ++y)
        log->hits[static_cast<size_t>(y)].fetch_add(1);
    std::lock_guard<std::mutex> lock(log->mutex);
    log->stripes.emplace_back(params.First(), params.End());
}

// Every row once, in stripes that never cross a border of the block stage's
// blocks and are never longer than MP_StripeRows of their block; the words
// the stage was given reach the task unchanged.
TEST_F(RunningStages, StripedStagesProcessEveryRowOnceWithinTheBlocks)
{
    for (int threads : {1, 2, 3, 8, 15, 40}) {
        MP_UI_SetIdealThreadCount(threads);
        for (int h : {1, 2, 7, 63, 385, 816, 2000, 4000}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, " << h << " rows");
            CRecorder recorder;
            // The plain block split with the same height and thread count supplies the block
            // borders that the stripes are held to.
            MP_SplitBlockStage(h, threads, recorder);
            SStripeLog blocks(h), rows(h);
            EXPECT_TRUE(MP_RunStripedBlockStage(logStripe, MP_MakeTaskParams(&blocks, nullptr), h, 0));
            EXPECT_TRUE(MP_RunStripedRowStage(logStripe, MP_MakeTaskParams(&rows, nullptr), h));
            for (int y = 0; y < h; ++y) {
                ASSERT_EQ(blocks.hits[static_cast<size_t>(y)].load(), 1) << y;
                ASSERT_EQ(rows.hits[static_cast<size_t>(y)].load(), 1) << y;
            }
            int blockFirst = 0;
            for (const auto &[block, blockEnd] : recorder.blocks) {
                const int stripe = MP_StripeRows(blockEnd - blockFirst, threads);
                for (const auto &[first, end] : blocks.stripes) {
                    // A stripe belongs to the block that holds its first row; one that runs over
                    // the border is then caught by the check of its end.
                    if (first < blockFirst || first >= blockEnd)
                        continue;
                    EXPECT_LE(end, blockEnd) << "block " << block;
                    EXPECT_LE(end - first, stripe) << "block " << block;
                    // Stripes are counted from the block's first row. For 385 rows on 3 threads
                    // the first block is 0 to 192 and its stripes are 192 / 12 = 16 rows, starting
                    // at 0, 16, ..., 176.
                    EXPECT_EQ((first - blockFirst) % stripe, 0) << "block " << block;
                }
                blockFirst = blockEnd;
            }
            for (const auto &[first, end] : rows.stripes)
                EXPECT_LE(end - first, MP_StripeRows(h, threads));
            // Stripes of at least 64 rows: a stage of up to 64 rows is one
            // stripe on the calling thread.
            SStripeLog longer(h);
            EXPECT_TRUE(MP_RunStripedRowStage(logStripe, MP_MakeTaskParams(&longer, nullptr), h, 64));
            // The minimum only lifts short stripes: 385 rows on 2 threads would give 49, lifted to
            // 64, which makes 7 stripes, the last being the single row 384.
            const int stripe = std::max(MP_StripeRows(h, threads), 64);
            EXPECT_EQ(longer.stripes.size(), static_cast<size_t>((h + stripe - 1) / stripe));
            for (int y = 0; y < h; ++y)
                ASSERT_EQ(longer.hits[static_cast<size_t>(y)].load(), 1) << y;
            for (const auto &[first, end] : longer.stripes) {
                EXPECT_EQ(first % stripe, 0);
                EXPECT_EQ(end, std::min(first + stripe, h));
            }
        }
    }
}

TEST_F(RunningStages, StripedBlockStageReportsAsTheBlockStage)
{
    MP_UI_SetIdealThreadCount(4);
    MP_SetProgressSink(recordMessage);
    _category = 3;
    _progressstart = 0.2f;
    _progressdelta = 0.5f;
    for (int every : {1, 8}) {
        s_messages.clear();
        SRowMarks rows(20000);
        if (every == 8)
            MP_RunBlockStage(markRows, MP_MakeTaskParams(&rows, nullptr), 20000);
        else
            MP_RunBlockStage(markRows, MP_MakeTaskParams(&rows, nullptr), 20000, true, 16);
        // A copy, because the striped run below records into the same vector.
        const auto expected = s_messages;
        s_messages.clear();
        SStripeLog log(20000);
        EXPECT_TRUE(MP_RunStripedBlockStage(logStripe, MP_MakeTaskParams(&log, nullptr), 20000, every,
                                            every == 8 ? MP_BLOCK_STAGE_ROWS : 16));
        if (every == 1) {
            // Every block reports where MP_RunBlockStage reports every eighth.
            ASSERT_EQ(s_messages.size(), static_cast<size_t>(MP_BlockStageBlocks(20000, 4, 16)));
            // 20000 rows in 16-row tasks on 4 threads make 312 blocks, so 312 messages here
            // against 39 from the block stage. Its message i belongs to block 8i, and the values
            // must be equal, not just close.
            for (size_t i = 0; i < expected.size(); ++i)
                EXPECT_EQ(s_messages[8 * i], expected[i]) << i;
        } else {
            EXPECT_EQ(s_messages, expected);
        }
    }
    s_messages.clear();
    SStripeLog quiet(2000);
    // With 0 as the last argument the striped block stage sends nothing, and neither does the row
    // stage, though category and sink are still set.
    EXPECT_TRUE(MP_RunStripedBlockStage(logStripe, MP_MakeTaskParams(&quiet, nullptr), 2000, 0));
    EXPECT_TRUE(MP_RunStripedRowStage(logStripe, MP_MakeTaskParams(&quiet, nullptr), 2000));
    EXPECT_TRUE(s_messages.empty());
}

// A cancel request raised after the first block (by the progress message
// that follows it): the later blocks are dropped whole.
void cancelOnMessage(int, float)
{
    MP_UI_SetIsCalculatingCancelRequest(1);
}

// A cancel request raised by the first stripe, on the calling thread: the
// task that raised it goes on taking the block's stripes.
void cancelInFirstStripe(TaskFuncParams params)
{
    if (params.First() == 0)
        MP_UI_SetIsCalculatingCancelRequest(1);
    logStripe(params);
}

TEST_F(RunningStages, CancelledStripedStageRunsWholeBlocksOnly)
{
    // A negative category would send no messages, and cancelOnMessage would never run.
    _category = 0;
    for (int threads : {1, 3, 8}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        MP_UI_SetIdealThreadCount(threads);
        MP_UI_SetIsCalculatingCancelRequest(1);
        SStripeLog before(900);
        // Only EXPECT checks stand between raising and clearing the request: an ASSERT that failed
        // here would return with the request still raised for later tests.
        EXPECT_FALSE(MP_RunStripedBlockStage(logStripe, MP_MakeTaskParams(&before, nullptr), 900, 0));
        EXPECT_FALSE(MP_RunStripedRowStage(logStripe, MP_MakeTaskParams(&before, nullptr), 900));
        MP_UI_SetIsCalculatingCancelRequest(0);
        EXPECT_TRUE(before.stripes.empty());

        // More than one block is needed for there to be anything to drop. With 8 threads this is
        // 1536 rows, of which only the first 512 may be marked.
        const int h = 64 * threads * 3; // three blocks
        ASSERT_EQ(MP_BlockStageBlocks(h, threads), 3);
        CRecorder recorder;
        MP_SplitBlockStage(h, threads, recorder);
        const int firstBlockEnd = recorder.blocks.front().second;
        SStripeLog during(h);
        MP_SetProgressSink(cancelOnMessage);
        // The 1 asks for a message after every block, so the request is raised right after block
        // 0.
        EXPECT_FALSE(MP_RunStripedBlockStage(logStripe, MP_MakeTaskParams(&during, nullptr), h, 1));
        MP_SetProgressSink(nullptr);
        MP_UI_SetIsCalculatingCancelRequest(0);
        for (int y = 0; y < h; ++y)
            ASSERT_EQ(during.hits[static_cast<size_t>(y)].load(), y < firstBlockEnd ? 1 : 0) << y;
        // A cancelled stage must leave no task in the queue.
        EXPECT_EQ(CKernelThreads::QueuedTasks(), 0);
    }
    MP_UI_SetIdealThreadCount(1);
    SStripeLog oneBlock(100);
    // The stage returns true although the request is up, because all its rows were processed: the
    // request came once the stripes were already being taken.
    EXPECT_TRUE(MP_RunStripedRowStage(cancelInFirstStripe, MP_MakeTaskParams(&oneBlock, nullptr), 100));
    MP_UI_SetIsCalculatingCancelRequest(0);
    EXPECT_EQ(oneBlock.stripes.size(), 4u); // stripes of 25 rows
    for (int y = 0; y < 100; ++y)
        ASSERT_EQ(oneBlock.hits[static_cast<size_t>(y)].load(), 1) << y;
}

// The rows of a beside stage as its tasks report them: the ranges and the
// threads. Each task waits for a second thread to enter the stage (a minute
// at most, so that a stage that keeps to one thread fails instead of hanging).
struct SBesideLog
{
    std::mutex mutex;
    std::condition_variable entered;
    Ranges ranges;
    std::set<std::thread::id> threads;
    std::vector<std::atomic<int>> hits;
    explicit SBesideLog(int rows)
        : hits(static_cast<size_t>(rows))
    {
    }
};

// Adds itself to the log, then waits until two threads are in it. A first task thus keeps its
// thread busy until another thread takes a task; once two have been seen, later tasks pass without
// waiting. The wait gives up the lock, which lets the other tasks enter.
void logBesideRows(TaskFuncParams params)
{
    auto *log = static_cast<SBesideLog *>(params.block);
    std::unique_lock lock(log->mutex);
    log->ranges.emplace_back(params.First(), params.End());
    log->threads.insert(std::this_thread::get_id());
    log->entered.notify_all();
    log->entered.wait_for(lock, std::chrono::minutes(1), [log] { return log->threads.size() >= 2; });
    // The counters are atomic, so rows are marked without holding up the other tasks.
    lock.unlock();
    for (int y = params.First(); y < params.End(); ++y)
        log->hits[static_cast<size_t>(y)].fetch_add(1);
}

TEST_F(RunningStages, BesideStagesOfTwoCallersRunOnSeveralThreadsWhileAnotherThreadHoldsTheEngine)
{
    MP_UI_SetIdealThreadCount(4);
    const int rows = 203;
    CRecorder split;
    // The expected split is 0, 50, 101, 152 and 203. It is sorted like the logs below, as tasks
    // log their ranges in any order.
    MP_SplitRowStage(rows, 4, split);
    std::sort(split.ranges.begin(), split.ranges.end());

    // Made before both stages and released only after both have returned, so neither can rely on
    // the engine becoming free.
    CEngineHeldElsewhere engine;
    // Two saves at once, each beside the operation the other thread holds.
    SBesideLog first(rows), second(rows);
    std::thread other([&second] { MP_RunRowStageBeside(logBesideRows, MP_MakeTaskParams(&second, nullptr), rows); });
    MP_RunRowStageBeside(logBesideRows, MP_MakeTaskParams(&first, nullptr), rows);
    // The other stage writes to second until its thread ends, so the join must come before the
    // logs are read.
    other.join();
    EXPECT_TRUE(engine.Release()) << "a beside stage waited for the other thread's operation";
    for (SBesideLog *log : {&first, &second}) {
        EXPECT_GE(log->threads.size(), 2u) << "the stage kept to one thread";
        std::sort(log->ranges.begin(), log->ranges.end());
        EXPECT_EQ(log->ranges, split.ranges) << "the engine's split of the rows";
        for (int y = 0; y < rows; ++y)
            ASSERT_EQ(log->hits[static_cast<size_t>(y)].load(), 1) << y;
    }
    EXPECT_EQ(CKernelThreads::QueuedTasks(), 0);
}

} // namespace
