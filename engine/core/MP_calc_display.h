#pragma once
// Display pictures from the engine's 16-bit pictures: RGB48 to 8-bit RGB and
// ARGB, a one-channel mask to a tinted ARGB overlay, and the resampling of a
// region of a picture or weight map to another size (copy, nearest pixel,
// bilinear in 14-bit fixed point, or box average).
//
// Region arguments. Every resampling function takes the same nine values:
//   outWidth, outHeight, outPitch   the target, its row pitch in pixels
//   srcWidth, srcHeight             the source; its row pitch is srcWidth
//   x0, y0, x1, y1                  the source region, x1 and y1 exclusive,
//                                   fractions allowed
// with the scale factors sx = (x1 - x0) / outWidth, sy = (y1 - y0) / outHeight.
// A region may reach outside the source: positions are held to the source's
// edge pixels, so nothing outside the source is ever read.
//
// Results: 0 when done (also when a size is not positive: nothing to do),
// -2 for a null picture, -1 when a working buffer cannot be had. Only a
// result of 0 after a non-empty request means the target was written.
//
// Threads. The MP_UI_ conversions and all MP_MT_ functions split their rows
// into tasks on the task engine and return when every task has ended. The
// single-threaded resamplers (MP_UI_zoomPreviewPicture and the functions it
// calls, MP_UI_zoomPreviewWeightmapInterpolateLowQuantize) touch no shared
// state, so alignment jobs and image loaders may run them side by side.

#include "engine/core/kernelthreads.h"

#include <cstdint>

// ---------------------------------------------------------------------------
// 16-bit to 8-bit display pictures; a 16-bit value is shown as its high byte.

// Bytes R, G, B per pixel, rows packed.
int MP_UI_ConvertRGB48toRGB888(int width, int height, const uint16_t *source, uint8_t *target);

// One 0xAARRGGBB value per pixel, alpha 0xFF.
int MP_UI_ConvertRGB48toARGB8888(int width, int height, const uint16_t *source, uint32_t *target);

// Renders columns x0..x1-1 and rows y0..y1-1 of a Grey16 mask (bounds held to
// the source) into target row r, column c = source pixel (x0 + c, y0 + r);
// target rows are targetPitch pixels apart, and the rectangle is cut to
// targetPitch x targetHeight. A value v shows as level
// L = int((hi / 255)^exponent * 255) of its high byte hi, exponent held to
// 0.001..1e9; red, green and blue are L * tint >> 8 (tints 0..256, 256 keeps
// L); alpha is L with alphaFromGrey, else 0xFF. The 256 ARGB values go
// through the first 256 entries of MP_itemp_table, which the call overwrites.
int MP_MT_ConvertGrey16toARGB8888(int sourceWidth, int sourceHeight, int x0, int y0, int x1, int y1,
                                  float exponent, int targetPitch, int targetHeight, const uint16_t *source,
                                  uint32_t *target, bool alphaFromGrey, int redTint, int greenTint,
                                  int blueTint);

// ---------------------------------------------------------------------------
// Resampling of RGB48 pictures

// Copy when the region has the output's size (exact float equality), else
// bilinear while sx < 2 or sy < 2, else the box average. Calling thread only.
int MP_UI_zoomPreviewPicture(const uint16_t *source, uint16_t *target, float outWidth, float outHeight,
                             float outPitch, float srcWidth, float srcHeight, float x0, float y0, float x1,
                             float y1);
// The same choice with the threaded bilinear and box average.
int MP_MT_zoomPreviewPicture(const uint16_t *source, uint16_t *target, float outWidth, float outHeight,
                             float outPitch, float srcWidth, float srcHeight, float x0, float y0, float x1,
                             float y1);
// The same choice as a row stage beside the engine's operations: on the pool
// when the engine's lock is free at once, else on the calling thread, so an
// image loader never waits for another thread's operation.
int MP_BS_zoomPreviewPicture(const uint16_t *source, uint16_t *target, float outWidth, float outHeight,
                             float outPitch, float srcWidth, float srcHeight, float x0, float y0, float x1,
                             float y1);

// Row copy from (int(x0), int(y0)) when the sizes match, else nearest pixel
// (int(x0 + j * sx), int(y0 + i * sy)).
int MP_UI_zoomPreviewPictureSimple(const uint16_t *source, uint16_t *target, float outWidth, float outHeight,
                                   float outPitch, float srcWidth, float srcHeight, float x0, float y0,
                                   float x1, float y1);

// Bilinear with 14-bit weights; at the last column and row both neighbours
// are the edge pixel.
int MP_UI_zoomPreviewPictureInterpolate(const uint16_t *source, uint16_t *target, float outWidth,
                                        float outHeight, float outPitch, float srcWidth, float srcHeight,
                                        float x0, float y0, float x1, float y1);
int MP_MT_zoomPreviewPictureInterpolate(const uint16_t *source, uint16_t *target, float outWidth,
                                        float outHeight, float outPitch, float srcWidth, float srcHeight,
                                        float x0, float y0, float x1, float y1);

// Box average for reductions: output (j, i) is the mean, truncated, of the
// source box of 2 * int(sx / 2) x 2 * int(sy / 2) pixels around
// (int(x0) + int(j * sx), int(y0) + int(i * sy)), cut at the source's edges.
int MP_UI_zoomPreviewPictureInterpolateLowQuantize(const uint16_t *source, uint16_t *target, float outWidth,
                                                   float outHeight, float outPitch, float srcWidth,
                                                   float srcHeight, float x0, float y0, float x1, float y1);
int MP_MT_zoomPreviewPictureInterpolateLowQuantize(const uint16_t *source, uint16_t *target, float outWidth,
                                                   float outHeight, float outPitch, float srcWidth,
                                                   float srcHeight, float x0, float y0, float x1, float y1);

// ---------------------------------------------------------------------------
// Resampling of weight maps and weight buffers (one 16-bit value per pixel)

// Bilinear, as for pictures, on unsigned values.
int MP_MT_zoomWeightBufferInterpolate(const uint16_t *source, uint16_t *target, float outWidth,
                                      float outHeight, float outPitch, float srcWidth, float srcHeight, float x0,
                                      float y0, float x1, float y1);

// Box average of signed values over the inclusive box, one pixel wider and
// higher than a picture's: (2 * int(sx / 2) + 1) x (2 * int(sy / 2) + 1).
int MP_UI_zoomPreviewWeightmapInterpolateLowQuantize(const int16_t *source, int16_t *target, float outWidth,
                                                     float outHeight, float outPitch, float srcWidth,
                                                     float srcHeight, float x0, float y0, float x1, float y1);

// ---------------------------------------------------------------------------
// Shaped interpolation weights

// Fills MP_izoomtable for a curve type: 1 linear, 2 square-root, 3 cube-root,
// 4 sine, 5 sine of the square-root shape, 6 sine of the cube-root shape; any
// other type fills it with 0. Prints "MP_UI_CalcZoomTable: <type>" when the
// kernel-output switch is on. Returns 0.
int MP_UI_CalcZoomTable(int type);

// ---------------------------------------------------------------------------
// Tasks of the threaded functions: each handles the rows [First(), End()) of
// the block its entry point passes in word 6.

void MP_task_ConvertRGB48toRGB888(TaskFuncParams params);
void MP_task_ConvertRGB48toARGB8888(TaskFuncParams params);
void MP_task_ConvertGrey16toARGB8888(TaskFuncParams params);
void MP_task_zoomPreviewPictureNearest(TaskFuncParams params);
void MP_task_zoomPreviewPictureInterpolate(TaskFuncParams params);
void MP_task_zoomPreviewPictureInterpolateLowQuantize(TaskFuncParams params);
void MP_task_zoomWeightBufferInterpolate(TaskFuncParams params);
