#pragma once
// The global alignment searches of an exposure series: a shift (scroll), a
// rotation and a zoom, each about a centre near the middle.
//
// Each search compares the smoothed four-level median-threshold bitmap of
// the picture with the reference's bitmap for many candidate transforms on a
// sparse grid of samples, keeps the best candidate and applies it to the
// 16-bit RGB picture in place when it really improves the match. It reports
// the sparse congruence before and after, the valid region of the result
// (left, top, right, bottom; right and bottom exclusive) and one of the
// MP_ALIGN_* codes of MP_calc_alignstart.h. Every code but MP_ALIGN_APPLIED
// leaves the picture and the region outputs unchanged, except that the shift
// first resets the region to 0, 0, width, height.
//
// Scratch: a caller's block of width x height x 8 bytes, or null to let the
// search take (and release) its own. The second buffer is not read but must
// not be null. Searches keep nothing between calls and read only their
// arguments, the alignment settings and their scratch, so searches on
// different pictures may run on different threads at once (the settings must
// not change meanwhile).
//
// Transforms, as positions of the output in the original picture:
//   shift    (x, y) -> (x + dx, y + dy)
//   rotation (x, y) -> (cx + (x - cx) cos a - (y - cy) sin a, cy + (x - cx) sin a + (y - cy) cos a)
//   zoom     (x, y) -> (cx + (x - cx) z, cy + (y - cy) z)
// Rotation and zoom measure, and warp without interpolation, at the pixel
// nearest to a mapped position.
//
// When the engine's timing output is on, each search prints one line with the
// congruences and its time (not after MP_ALIGN_NO_PICTURE).

#include <cstdint>

// Shift search. The quality argument is not read (the settings decide); the
// radius factor scales MP_align_scroll_radius.
int MP_UI_buildAlignmentScroll(void *scratch, const uint16_t *second, uint16_t *picture, int width, int height,
                               float *before, float quality, float radiusFactor, float *after, int *left, int *top,
                               int *right, int *bottom, const uint8_t *reference);

// Rotation search. The pass number and the three floats are not read;
// interpolate >= 1 resamples bilinearly, below 1 takes the nearest pixel
// (rounded, so that the picture does not move by half a pixel).
int MP_UI_buildAlignmentRotate(int pass, void *scratch, const uint16_t *second, uint16_t *picture, int width,
                               int height, float quality, float radius, float threshold, int interpolate,
                               float *before, float *after, int *left, int *top, int *right, int *bottom,
                               const uint8_t *reference);

// Zoom search; arguments as for the rotation, with two unread floats.
int MP_UI_buildAlignmentZoom(int pass, void *scratch, const uint16_t *second, uint16_t *picture, int width,
                             int height, float quality, float radius, int interpolate, float *before, float *after,
                             int *left, int *top, int *right, int *bottom, const uint8_t *reference);

// Sampled congruence of the picture's bitmap rotated by angle (radians) about
// (cx, cy) with the reference; positions mapped outside the bitmap count as
// mismatches. With best > 0 the evaluation may stop once it can no longer
// reach best, returning the share counted so far. The scratch is not read.
float MP_buildAlignmentRotateSingle(void *scratch, const uint8_t *reference, const uint8_t *bitmap, int width,
                                    int height, float angle, float cx, float cy, float best);

// Sampled congruence of the picture's bitmap zoomed by zoom about (cx, cy)
// with the reference, over the samples whose mapped position lies inside the
// bitmap. columns is the caller's table of MP_ALIGN_ZOOM_COLUMNS entries
// (private to one thread); null, or a side beyond the table, measures without
// it. With best > 0 the evaluation may stop early, as for the rotation.
constexpr int MP_ALIGN_ZOOM_COLUMNS = 30000;
float MP_buildAlignmentZoomSingle(int *columns, const uint8_t *reference, const uint8_t *bitmap, int width,
                                  int height, float zoom, float cx, float cy, float best);

// The numbers the shift search derives from the picture size and the
// current settings: the largest offset in either direction, the number of
// offsets tried per direction (the offset sequence 0, -1, +1, ...) and the
// sample grid.
struct SAlignScrollGrid
{
    int reach;
    int offsets;
    int columnStep;
    int rowStep;
};
SAlignScrollGrid MP_AlignScrollGrid(int width, int height, float radiusFactor);

// The rotation's coarse step for a number of angle steps per direction.
int MP_AlignRotateCoarseStep(int angleSteps);

// The angle (radians, positive) of rotation step i of angleSteps up to
// maxAngle degrees: steps grow quadratically, finer near 0.
float MP_AlignRotateStepAngle(int step, int angleSteps, float maxAngle);
