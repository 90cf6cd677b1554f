#pragma once
// The one way every engine operation cuts a stage into tasks.
//
// n is the ideal thread count (at least 1). Ends are computed with the
// engine's single-precision divisions, truncated; the first index of a task is
// the end of the task before it. The last task of a stage always ends at the
// stage's size, so rounding can never lose the last row.
//
//  table stage  tasks i = 1..n over a table of `size` entries, ending at i * size / n
//  row stage    the same over the rows of a picture
//  part stage   P parts, part i (0-based) ending at (i + 1) * h / P, with its index in the
//               low half of word 2 and P in the high half
//  block stage  B = max(1, h / (r n)) blocks of n tasks, r the rows a task covers at least
//               (64 unless the operation asks for shorter tasks); task j of block k ends at
//               j * h / (B n) + h * (k / B); tasks that would not advance are skipped;
//               the stage waits after each block and reports progress after blocks 0, 8, 16, ...
//  column-set block stage  the blocks of the block stage, each cut into n column sets
//               instead of row chunks: task k (0-based) of a block covers all of the
//               block's rows and the columns k, k + n, k + 2n, ..., with k in the low
//               half of word 2 and the stride n in the high half; every task of a block
//               is queued, also on a picture narrower than n (its set is then empty)
//  striped stage  the blocks of the block stage (a striped row stage: all rows as one block),
//               each handed out in stripes of S = max(1, ceil(R / (4 n))) rows, R the block's
//               rows: min(n, stripes) tasks take stripe after stripe from a counter of the
//               block until it is done, so a thread that starts late or runs slowly takes
//               fewer stripes instead of holding up the block; the waits and progress are
//               the block stage's. Only for tasks whose rows come out the same whichever
//               task computes them (no part index, per-task scratch or streams, nothing
//               carried from one row to the next): the split then changes no result
//  column-block stage  the blocks of a block stage over h rows (B = max(1, h / (64 n))), each
//               covering the columns w k / B .. w (k + 1) / B instead of rows, cut into n tasks
//               whose column ranges travel as the task's range; progress after blocks
//               0, 8, 16, ... with the block's last column

#include "engine/core/kernelthreads.h"

// Receives the ranges of a stage in order; BlockDone follows the last task of
// each block of a block stage, with the end of the last range queued so far.
class IStageVisitor
{
public:
    virtual ~IStageVisitor() = default;
    virtual void Range(int first, int end) = 0;
    virtual void BlockDone(int /*block*/, int /*end*/) {}
};

// End of task i (1-based) of n over size entries: the rule of the table, row
// and part stages (a part stage passes i = part + 1 and n = P).
int MP_StageTaskEnd(int i, int size, int n);

// The rows a task of a block stage covers at least, unless the operation
// asks for shorter tasks: a window that costs much per pixel wants more and
// smaller blocks, for finer progress and cancelling.
constexpr int MP_BLOCK_STAGE_ROWS = 64;

// Number of blocks of a block stage over h rows with n threads and tasks of
// at least taskRows rows.
int MP_BlockStageBlocks(int h, int n, int taskRows = MP_BLOCK_STAGE_ROWS);
// End of task j (1-based) of block k of B blocks over h rows with n threads.
int MP_BlockStageTaskEnd(int j, int k, int blocks, int h, int n);
// True when a progress message follows block k.
inline bool MP_BlockStageReports(int k) { return (k & 7) == 0; }

void MP_SplitTableStage(int size, int n, IStageVisitor &visitor);
void MP_SplitRowStage(int height, int n, IStageVisitor &visitor);
void MP_SplitPartStage(int height, int parts, IStageVisitor &visitor);
void MP_SplitBlockStage(int height, int n, IStageVisitor &visitor, int taskRows = MP_BLOCK_STAGE_ROWS);
// Calls visitor.Range(first, end) once per column set of each block (the
// block's rows), then BlockDone; the set's index is the order within the block.
void MP_SplitColumnSetBlockStage(int height, int n, IStageVisitor &visitor);
// Column ranges of a column-block stage over a width x height picture.
void MP_SplitColumnBlockStage(int width, int height, int n, IStageVisitor &visitor);

// Entries of a stripe at least for a table stage run as a striped row stage
// (MP_RunStripedRowStage over the table's entries): an entry costs a few
// operations, so a 65,536-entry table takes four stripes.
constexpr int MP_TABLE_STRIPE_ENTRIES = 16384;

// Rows of a stripe of a striped stage's block of blockRows rows with n threads.
int MP_StripeRows(int blockRows, int n);

// Stage runners. params carries what the operation set for all tasks (words
// 0, 2 to 6); the runner sets each task's range (and part index), queues the
// tasks with C_AddTask and returns when all of them have finished. n is
// MP_UI_GetIdealThreadCount(). The block stage reports
//   _progressstart + end / h * _progressdelta
// under _category through C_AddMessage after blocks 0, 8, 16, ..., unless
// reportProgress is false (a stage inside a step that reports on its own).
// Each runner holds the engine lock while it runs.
void MP_RunTableStage(MP_TaskFunction task, TaskFuncParams params, int size = 65536);
void MP_RunRowStage(MP_TaskFunction task, TaskFuncParams params, int height);
// The row stage for work beside the engine's operations (a save, a fresh
// buffer cleared) whose rows come out the same on any split and that touches
// no engine mode or table: the row stage's ranges on the calling thread and
// threads of their own, which several callers may share at once, without the
// engine lock. It never waits for another thread's operation, which would
// hold a batch run's save up for a whole computation, nor holds one up.
// Every row is handed to the task, also under a cancel request.
void MP_RunRowStageBeside(MP_TaskFunction task, TaskFuncParams params, int height);
void MP_RunPartStage(MP_TaskFunction task, TaskFuncParams params, int height, int parts);
void MP_RunBlockStage(MP_TaskFunction task, TaskFuncParams params, int height, bool reportProgress = true,
                      int taskRows = MP_BLOCK_STAGE_ROWS);
// The striped stage over the block stage's blocks; progress as
// MP_RunBlockStage after the blocks whose index is a multiple of reportEvery
// (0: never). A task of a block, once queued, takes its stripes also while a
// cancel request is raised, so a block runs whole or, when the request
// dropped all of its tasks, not at all. Returns true when every row was
// handed to the task, false when a cancel request dropped a block.
bool MP_RunStripedBlockStage(MP_TaskFunction task, TaskFuncParams params, int height, int reportEvery,
                             int taskRows = MP_BLOCK_STAGE_ROWS);
// The striped stage over all rows as one block, without progress. A stage
// of little work per row asks for stripes of at least minStripeRows rows:
// fewer threads are woken, and a stage of a single stripe runs on the
// calling thread alone.
bool MP_RunStripedRowStage(MP_TaskFunction task, TaskFuncParams params, int height, int minStripeRows = 1);
// The column-set block stage: waits after every block and reports progress
// after the blocks whose index is a multiple of reportEvery (0: never).
void MP_RunColumnSetBlockStage(MP_TaskFunction task, TaskFuncParams params, int height, int reportEvery);
// Each task handles every row of its columns; progress is
// _progressstart + blockEndColumn / width * _progressdelta.
void MP_RunColumnBlockStage(MP_TaskFunction task, TaskFuncParams params, int width, int height,
                            bool reportProgress = true);

// The body of a curve table task: the six-point curve of parameter row `row`
// of the task's record (params.aux) into table, over the task's index range
// cut to 0..65535.
void MP_TaskCurveTable(TaskFuncParams params, float *table, int row);
