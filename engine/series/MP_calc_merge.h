#pragma once
// The manual-weight table and the luminance heat map of the exposure-series
// merge; its fusion sigmoid is the engine core's (MP_calc_sigmoid.h), as the
// settings pictures draw it too.
//
// Manual weights. The user paints a signed 16-bit offset per pixel; the
// fusion turns a sample s into a weight offset through MP_mwtemp_table
// (MP_calc_tables.h) at index s + 32,768, and the combined weight of a pixel
// is its automatic weight W plus twice that entry. The table keeps the curve
// of the last strength given until the next fill.
//
// Threads. MP_Pre_calcPixelMWtable runs a table stage on the task engine
// under the engine lock and must have returned before any fusion reads the
// table. MP_UI_calcHDRLuminanceMap uses no task engine and no shared writable
// state: any number of series jobs may run it at once on disjoint row ranges
// of one record.

#include "engine/core/MP_calc_sigmoid.h"
#include "engine/core/kernelthreads.h"
#include "engine/series/MP_hdrdata.h"

#include <cstdint>

// Fills MP_mwtemp_table for a strength 0..1, with c = 2 x strength and
// e = (i - 32,768) / 32,768 for entry i:
//   c < 1   entry = trunc(c x sign(e) x |e|^(0.5 + 0.5 c) x 32,767)
//   c >= 1  entry = trunc(clamp(c x e, -1, 1) x 32,767)
// Strength 0 gives an all-zero table: manual weights then have no effect.
// The result does not depend on the thread count.
void MP_Pre_calcPixelMWtable(float strength);

// The table stage's task: entries First()..End()-1.
void MP_TaskPre_calcPixelMWtable(TaskFuncParams params);

// The heat map's colour ramp: 256 RGB16 colours blended between six stops
// at equal spacing, magenta, blue, cyan, green, yellow and red. Entry i sits
// at t = i x 5 / 256 between stop floor(t) and the next, so entry 0 is pure
// magenta and the red stop itself is approached but never met.
#define MP_HEATMAP_COLOURS 256
void MP_calcHDRHeatMapRamp(uint16_t ramp[MP_HEATMAP_COLOURS * 3]);

// Writes rows firstRow..endRow-1 of data->result with the ramp colour of each
// pixel's brightness in slot 0's picture: the index is the integer mean
// (R + G + B) / 3 shifted right by 8, so each colour covers 256 grey levels.
// Without a picture in the slot every pixel gets colour 0. The range is held
// to the record's rows; a null record or result writes nothing.
void MP_UI_calcHDRLuminanceMap(MP_HDR_DATA *data, int firstRow, int endRow);
