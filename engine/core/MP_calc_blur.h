#pragma once
// Box blurs: a separable running mean (rows, then columns) repeated in several
// passes, which approximates a Gaussian at a cost per pixel that does not
// depend on the radius.
//
// Every member returns 0 when done (also when no pass ran), or -1 when its
// working memory cannot be had or a buffer is missing; nothing is written
// then. Every pass reads `source` and writes `target`: the callers pass the
// same buffer for both, so the passes compound.
//
// A pass of radius r averages 2r + 1 values along the rows into a temporary
// picture and 2r + 1 of those along the columns into the target. r is cut to
// width - 1; a pass whose radius comes out as 0 changes nothing and is skipped.
// Integer members take the mean of a window sum S in fixed point,
// ((65536 / (2r + 1)) * (S >> 8)) >> 8, truncating (arithmetic shifts, so
// signed values round towards minus infinity): white (65,535) comes out of one
// such mean at r = 1 as 65,449, and of a whole pass as 65,364.
//
// Layouts are fixed by the member: one value per pixel, or three interleaved
// values (RGB48, float RGB), rows packed. The bytes-per-pixel arguments are
// kept for the callers' sake; the working memory is sized from the layout.
//
// The threaded members (MP_MT_) hold the engine lock and run a row stage for
// the horizontal mean and a part stage over column ranges for the vertical
// one; where the passes compound (the same buffer as source and target, or
// the members reading a source of their own) and the values are integers,
// one stage per pass over row ranges instead, with the same result. The single-threaded members run in the calling thread and may be used
// from several threads at once.

#include "engine/core/MP_params.h"

#include <cstdint>

// One unsigned 16-bit value per pixel. The total radius is spread over the
// passes: each takes min(rest, ceil(radius / passes)) of what is left.
int MP_MT_BlurUnsignedShortBufferKernelSize(int radius, int passes, int width, int height, const uint16_t *source,
                                            uint16_t *target, int srcItemSize, int dstItemSize);

// One signed 16-bit value per pixel; radius / passes (integer division) for
// every pass, no pass when that is 0 or less.
int MP_MT_BlurSignedShortBufferKernelSize(int radius, int passes, int width, int height, const int16_t *source,
                                          int16_t *target, int srcItemSize, int dstItemSize);

// RGB48, all three channels; radius / passes for every pass. -99 when the
// width or the height is 0 or less.
int MP_MT_BlurUnsignedShort3BufferKernelSize(int radius, int passes, int width, int height, const uint16_t *source,
                                             uint16_t *target, int srcItemSize, int dstItemSize);

// As MP_MT_BlurUnsignedShort3BufferKernelSize with the same buffer as source
// and target after `source` was copied into `target`, without that copy:
// the first pass reads `source`, every later one `target`. When no pass runs
// the target is the copy; on -1 nothing is written.
int MP_MT_BlurUnsignedShort3BufferKernelSizeFrom(int radius, int passes, int width, int height,
                                                 const uint16_t *source, uint16_t *target);

// Where a blur hands its result over row by row instead of writing it: row is
// called in the tasks of the blur's last stage (tasks over row ranges), once
// for every row, in order within a task; part is the task's index, below
// MP_UI_GetIdealThreadCount(), and values the row's width x 3 values.
struct MP_BlurRowSink
{
    void (*row)(void *context, int part, int y, const uint16_t *values);
    void *context;
};

// As MP_MT_BlurUnsignedShort3BufferKernelSizeFrom with the result's rows
// handed to the sink while they are in the cache: `scratch` (width x height
// x 3 values) is working memory, its contents undefined afterwards. When no
// pass runs the sink gets the source's rows. On -1 or -99 the sink is never
// called.
int MP_MT_BlurUnsignedShort3BufferKernelSizeRows(int radius, int passes, int width, int height,
                                                 const uint16_t *source, uint16_t *scratch,
                                                 const MP_BlurRowSink &sink);

// RGB48, red and blue only: green of the target is never written.
int MP_MT_BlurUnsignedShort3RBBufferKernelSize(int radius, int passes, int width, int height,
                                               const uint16_t *source, uint16_t *target, int srcItemSize,
                                               int dstItemSize);

// Three floats per pixel; radius / passes for every pass. The row stage keeps
// raw window sums, the column stage scales by 1 / (2r + 1)^2.
int MP_MT_BlurFloat3BufferKernelSize(int radius, int passes, int width, int height, const float *source,
                                     float *target, int srcItemSize, int dstItemSize);

// One float per pixel, in the calling thread; radius / passes for every pass,
// each stage scaled by 1 / (2r + 1); negative results of the column stage
// become 0.
int MP_BlurFloatBufferKernelSize(int radius, int passes, int width, int height, const float *source, float *target,
                                 int srcItemSize, int dstItemSize);

// One signed 16-bit value per pixel, in the calling thread: trunc(p[1][0])
// passes of radius trunc(p[0][0] / p[1][0]) (single precision), edge values
// repeated.
int MP_BlurSignedShortBuffer(int width, int height, const int16_t *source, int16_t *target, int srcItemSize,
                             int dstItemSize, const MP_Params *params);

// As MP_BlurSignedShortBuffer, but the picture wraps around in both
// directions (panorama mode).
int MP_BlurSignedShortBufferNoClip(int width, int height, const int16_t *source, int16_t *target, int srcItemSize,
                                   int dstItemSize, const MP_Params *params);

// One unsigned 16-bit value per pixel, in the calling thread, wrapping around
// in both directions. R = trunc(p[0][0]) is spread over n = trunc(p[1][0])
// passes: each takes min(rest, (R + 1) / n), the rest shrinking by (R + 1) / n.
int MP_BlurUnsignedShortBufferNoClip(int width, int height, const uint16_t *source, uint16_t *target,
                                     int srcItemSize, int dstItemSize, const MP_Params *params);

// Frees the working memory the blurs keep between calls (engine release).
void MP_ReleaseBlurBuffers();
