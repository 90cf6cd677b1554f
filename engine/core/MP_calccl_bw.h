#pragma once
// Tone stretches that other operators build on: the black-and-white point
// (between the levels of the record), the automatic black-and-white point
// (between the luminance range its caller measured) and the weighed
// black-and-white (between levels it measures from the picture's histogram).

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

// Binds the engine core's own operators to the dispatch table.
void MP_RegisterCoreOperators();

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

// Layer row 0, geometry row 1; reads lummin and lummax. src may equal dst.
// Returns 0, also when the level table cannot be had (dst untouched then);
// -1 when the region-shape buffers cannot be had.
int MP_calcPixelautomaticbwpoint(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

// Strength slider row 0, layer row 1, geometry row 2; writes the levels it
// found into lummin and lummax. Returns 0; -1 when a working picture cannot be
// had; 0 with dst untouched when the histograms cannot be had.
int MP_calcPixelWeighedBW(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                          unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

void MP_Task_calcPixelautomaticbwpoint(TaskFuncParams params);
void MP_Task_calcPixelautomaticbwpointReduced(TaskFuncParams params);
void MP_Taskpre_calcPixelWeighedBW(TaskFuncParams params);
void MP_Task_calcPixelWeighedBW(TaskFuncParams params);
void MP_TaskOpacity_calcPixelWeighedBW(TaskFuncParams params);

// The black and white levels (0..1) that cut the share `cut` of the darkest
// and `cut / 4` of the brightest channel values off a cumulative histogram of
// 65,536 counts over `total` values.
void MP_WeighedBWLevels(const int64_t *cumulative, int64_t total, float cut, float *black, float *white);
