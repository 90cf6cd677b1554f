#pragma once
// Colour, tone and look operators.

#include "engine/core/kernelthreads.h"
#include "engine/core/MP_params.h"

#include <cstdint>

// Binds the group's entry functions to the dispatch table.
void MP_RegisterColourOperators();

// Stretches each channel between lummin and lummax of the record to the full
// range through a 65,536-entry level table. src and dst may be the same.
// -1 when the table buffer cannot be had (dst untouched), otherwise 0.
int MP_calcPixelbwpoint(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                        unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

// Table stage of the stretch: fills TaskParamsV.level_table over the task's
// index range from lummin and lummax of the record in word 5.
void MP_TaskPre1_calcPixelbwpoint(TaskFuncParams params);

// Level-table entry i for the black level lo and white level hi (0..1).
uint16_t MP_LevelTableEntry(int i, float lo, float hi);
