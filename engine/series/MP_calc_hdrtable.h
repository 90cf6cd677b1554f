#pragma once
// The weight-map operators that need no neighbourhood: the constant average
// ("Durchschnitt" of the operator dock) and six table-driven operators, the
// dock's "Entropie" among them.
//
// A table-driven operator's weight depends only on one or two integer
// indexes 0..65535 of the pixel itself (a luminance, the brightest channel,
// the channel differences), so the entry evaluates its weight formula once
// per index in a table stage and then maps every pixel through the table in
// row blocks. The transcendental functions run 65,536 times per call, not
// once per pixel. The weight table lives in the engine's scratch buffer;
// rgrbgb keeps two float tables in MP_temp_table and MP_temp2_table instead.
//
// With x = i / 65535, g = exposure_gamma, dn = day_night, wg = weight_gain,
// bp = bilateral_power and E the weight encoding MP_HDRWeight:
//   entropy      index L16383: y = x^g, E((1 - |dn - y|) |1 - y| g wg)
//   maxentropy   index max(R, G, B): y = ((0.999 i + 0.001) / 65535)^g,
//                h = -y log2 y, E((1 - |dn - h|) h wg)
//   absdist      index L16383: m = 1 + dn / 2, E((1 - |dn - x|) wg |m - x| g / m)
//   rgbabsdist   as absdist, index max(R, G, B)
//   distance     index L16383: y = x^g, D = log2(2 - 2 |0.5 - y|)^bp,
//                E((1 - |dn - D|) D wg)
//   rgrbgb       c = channel differences weighted by the third channel's
//                luminance weight, l = L16384:
//                E(MP_temp_table[c] MP_temp2_table[l]) with
//                MP_temp_table[i] = x^bp, MP_temp2_table[i] = (1 - |dn - x^g|) wg
// All weights are 1..65535; a value that is not a number gives 1.

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

void MP_RegisterHDRTableOperators();

// Entries: 0, or -1 when the weight table cannot be had (nothing is written).
// The average operator and rgrbgb need no buffer and always return 0. The
// byte counts per pixel are not read: the source is 16-bit RGB, the
// destination one 16-bit weight per pixel.
int MP_calcPixelHDRaverage(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelFastHDRentropy(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                               unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelFastHDRmaxentropy(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                  unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelFastHDRabsdist(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                               unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelFastHDRrgbabsdist(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                  unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelFastHDRdistance(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
int MP_calcPixelFastHDRrgrbgb(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

// Row task of the average operator: its rows of the map get weight_value.
void MP_Task_calcPixelHDRaverage(TaskFuncParams params);

// Table passes: weight_table (rgrbgb: MP_temp_table and MP_temp2_table) for
// the index range of the task.
void MP_TaskPre1_calcPixelFastHDRentropy(TaskFuncParams params);
void MP_TaskPre1_calcPixelFastHDRmaxentropy(TaskFuncParams params);
void MP_TaskPre1_calcPixelFastHDRabsdist(TaskFuncParams params);
void MP_TaskPre1_calcPixelFastHDRrgbabsdist(TaskFuncParams params);
void MP_TaskPre1_calcPixelFastHDRdistance(TaskFuncParams params);
void MP_TaskPre1_calcPixelFastHDRrgrbgb(TaskFuncParams params);

// Main passes: the rows of the task mapped through the tables.
void MP_Task_calcPixelFastHDRentropy(TaskFuncParams params);
void MP_Task_calcPixelFastHDRmaxentropy(TaskFuncParams params);
void MP_Task_calcPixelFastHDRabsdist(TaskFuncParams params);
void MP_Task_calcPixelFastHDRrgbabsdist(TaskFuncParams params);
void MP_Task_calcPixelFastHDRdistance(TaskFuncParams params);
void MP_Task_calcPixelFastHDRrgrbgb(TaskFuncParams params);
