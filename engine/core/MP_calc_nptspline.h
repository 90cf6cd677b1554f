#pragma once
// A natural cubic spline through N control points sampled into a table, and
// the engine's estimate of how noisy a picture is.

#include "engine/core/kernelthreads.h"

#include <cstdint>

// Most control points MP_CubicNPtSplineTable accepts.
#define MP_NPTSPLINE_MAX_POINTS 503

// Samples the natural cubic spline through the points (x[i], y[i]), i < n,
// into table[0..count]: entry k belongs to x0 + k * (x1 - x0) / count (the
// step added up in single precision). Left of the first point the first
// segment's cubic continues, right of the last point the last one's; values
// below 0 are written as 0. Two points give the straight line through them.
//
// Points come from preset files, so they are not trusted: they are sorted by
// x (stable, each y travelling with its x) and a point closer than 0.001 to
// the one before it is moved to 0.001 right of it, so every table is finite.
// Points that already lie 0.001 apart or more are used exactly as given.
//
// Returns 0 when the table was written, -1 when the call was refused and
// nothing was written: fewer than 2 or more than MP_NPTSPLINE_MAX_POINTS
// points, a negative count, a missing array, or a coordinate, x0 or x1 that
// is not finite.
int MP_CubicNPtSplineTable(int count, float *table, int n, const float *x, const float *y, float x0, float x1);

// How noisy an RGB48 picture (3 x 16 bits per pixel, rows packed) is: the
// fast estimate of Immerkaer's method on R + G + B, with the 3 x 3 mask
// (1 -2 1 / -2 4 -2 / 1 -2 1) applied at the centres (1 + i s, 1 + j s).
// The standard deviation is expressed per channel as a fraction of full
// scale (the R + G + B deviation / 3 / 65,535); the result is 10 times it.
// step < 1 counts as 1. Pictures too small for the estimate (its normaliser
// 0 or negative) and a missing picture give 0. When the engine's diagnostic
// output is on and the animation mode is not 1, prints the elapsed time and
// the deviation to standard output.
// The result does not depend on the thread count.
float MP_UI_CalcOptimizeDeNoiseValue(int width, int height, const uint16_t *rgb48, int step);

// Part task of the estimate: sums |mask| over the sampled centres of its rows
// into its part's slot.
void MP_task_CalcOptimizeDeNoiseValue(TaskFuncParams params);
