#pragma once
// The task block: per-stage values that the tasks of an operation read
// through word 6 of their TaskFuncParams.
//
// There is one process-wide block for the operators (TaskParams being the
// description filled for the next task, TaskParamsV the values). It is shared
// by every operator, so only one operator runs at a time, and an operator that
// runs another operator's entry sets its own fields again afterwards. Engine
// helpers that run stages of their own in the middle of an operator (blurs,
// statistics, colour maps) keep a file-local STaskParamsV instead, so they
// never overwrite the block an operator has filled.
//
// Operator groups add the fields their tasks read to STaskParamsV, with the
// names their operators use; a field means the same in every operator.

#include "engine/core/kernelthreads.h"

#include <cstdint>

struct STaskParamsV
{
    int width = 0;                      // picture width
    int height = 0;                     // picture height
    int radius = 0;                     // kernel radius of a windowed operator
    int step = 0;                       // sampling step of a windowed operator
    float norm = 0.0f;                  // kernel norm of a windowed operator
    float opacity = 0.0f;               // layer opacity as a fraction: p[L][1] * 0.01
    int layer_method = 0;               // trunc(p[L][0])
    int geometry_row = 0;               // row of the region-shape sets, L + 1
    uint16_t *source = nullptr;         // source picture, interleaved 16-bit RGB
    uint16_t *destination = nullptr;    // picture the main task writes
    uint16_t *second_picture = nullptr; // second input picture of two-picture operators
    uint16_t *luminance = nullptr;      // 16-bit luminance picture
    uint16_t *copy = nullptr;           // copy of the source kept for the final layer pass
    float *table = nullptr;             // lookup tables filled by a table stage
    float *table2 = nullptr;
};

extern TaskFuncParams TaskParams;
extern STaskParamsV TaskParamsV;

// A TaskFuncParams with the block and auxiliary pointers of an operation set
// and every other word cleared: the start of every stage.
TaskFuncParams MP_MakeTaskParams(void *block, void *aux);
