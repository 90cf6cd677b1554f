#pragma once
// The main pass of the point operators of the colour and artistic groups:
// they run on the engine's stage splitters (MP_taskstages.h) and the shared
// stage scheme (MP_calccl_stages.h); this adds the progress lists that keep
// fast operators from flooding the progress window, and the main pass that
// reports by them.

#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"

// Blocks of the main pass after which a colour operator reports progress:
// 1 every block, 4 every fourth, 8 every eighth (blocks 0, 4, 8 ... or
// 0, 8, 16 ...), 0 never. Kernels the lists do not name report after every
// block.
int MP_ColourProgressEvery(const char *kernel);

// Runs the main pass of a colour operator in row blocks on the engine's block
// splitter (tasks of at least taskRows rows), reporting progress as
// MP_ColourProgressEvery says (reportEvery 0: no messages). False when the
// engine's cancel request was raised: the task engine then drops the tasks,
// and the operator must write nothing more.
bool MP_RunColourMainPass(MP_TaskFunction task, TaskFuncParams params, int height, int reportEvery,
                          int taskRows = MP_BLOCK_STAGE_ROWS);
