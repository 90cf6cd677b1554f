#pragma once
// Exposure optimisation of single pictures and the stacking accumulator.
//
// The exposure curve maps each 16-bit channel value i to
// trunc((i / 65,535)^g x 65,535) with g = (1.5 - p1)^1.3 / (1.5 - p0)^1.3:
// p1 above p0 brightens, below p0 darkens. The optimisation always uses
// p0 = 0.5.
//
// Threads. The optimisation and the curve application use no task engine and
// no shared writable state, so series jobs optimise different exposures side
// by side. The accumulator runs a row stage on the task engine under the
// engine lock.

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

// ---------------------------------------------------------------------------
// Exposure curve

// The exponent g of the curve for p0 and p1.
float MP_calcReExposeExponent(float p0, float p1);

// Fills table[0..65,535] with the curve for p0 and p1. An exponent that is
// not a positive number (p0 or p1 at 1.5 or beyond) still gives entries in
// 0..65,535.
void MP_calcReExposeCurve(uint16_t *table, float p0, float p1);

// destination = curve(source) for every channel of width x height RGB48
// pixels, with p0 = p->p[0][0] and p1 = p->p[1][0]; destination may be the
// source. The two ints are not read (callers pass 6, 6). Returns 0, or -1
// with the destination untouched when the curve table cannot be had or an
// argument is missing.
int MP_calcOptimizeReExposePicture(int width, int height, const uint16_t *source, uint16_t *destination, int,
                                   int, MP_Params *p);

// ---------------------------------------------------------------------------
// Single-exposure optimisation

// The search for the curve that brings a picture's mean luminance e closest
// to a target f. Position l starts at 64 and the step at 64; each trial uses
// p1 = 0.5 + l / 128 when f > e and 0.5 - l / 128 when e > f, and measures the
// mean luminance t of the picture under that curve. Then the step halves and
// l moves toward the target: back when the trial reached or passed it, on
// when it fell short. So l moves by 32, 16, 8, 4, 2 and 1, at most seven
// trials, and the search stops early once a trial lands within 0.001 of f.
#define MP_EXPOSE_SEARCH_TRIALS 7

struct SExposeSearch
{
    int trials = 0;                                   // trials run
    int position[MP_EXPOSE_SEARCH_TRIALS] = {};       // l of each trial
    float p1[MP_EXPOSE_SEARCH_TRIALS] = {};           // p1 of each trial
    float luminance[MP_EXPOSE_SEARCH_TRIALS] = {};    // t of each trial
    float bestP1 = 0.5f;   // p1 of the trial closest to f; 0.5 (no change) when none beat e
};

// Measures the mean luminance 0..1 of the picture under the curve with
// p0 = 0.5 and the given p1.
typedef float (*MP_ExposeTrial)(float p1, void *context);

// Runs the search with trial(p1, context) as the measurement. No trial when
// |e - f| <= 0.001.
SExposeSearch MP_SearchSingleExpose(float current, float target, MP_ExposeTrial trial, void *context);

// The side of the reduced copy the search works on: max(2, previewSide / 4).
int MP_OptimizeWorkSide(int previewSide);

// Brings the picture's mean luminance toward target. current is the mean
// luminance of the picture now. The search runs on a copy of the preview
// shrunk to a quarter of its width and height (MP_UI_zoomPreviewPicture);
// the curve found is then applied in place to the full-size picture
// (width x height; may be null) and to the preview (previewWidth x
// previewHeight). The two ignored pointers are not read.
// Returns 0; the pictures stay unchanged when the luminance is within 0.001
// of the target or no trial comes closer than the start. Returns -1, with
// both pictures unchanged, when a working buffer cannot be had or the preview
// is missing.
int MP_UI_OptimizeSingleExpose(int width, int height, int previewWidth, int previewHeight, uint16_t *picture,
                               uint16_t *, float current, float target, uint16_t *preview, uint16_t *);

// ---------------------------------------------------------------------------
// Stacking accumulator

// Adds every channel of a width x height RGB48 picture into an accumulator of
// width x height x 3 unsigned 32-bit sums laid out like the picture, with one
// task per row range. The sums are not clipped. Returns 0 (nothing to add
// for an empty size), or -1 when a buffer is missing.
int MP_UI_calcAddToStack(int width, int height, uint32_t *accumulator, const uint16_t *picture);

// The task of the accumulator: the rows First()..End()-1.
void MP_Task_calcPixelAddToStack(TaskFuncParams params);
