#pragma once
// The 8-bit pictures of the image previews and of the before/after compare
// dock: the colour preview of a picture region (plain, display gamma or
// clipping marks), the plain preview, the weight-map picture, the pixel
// magnifier grid, the compare view with its divider and luminance marks, the
// luminance bar under it and the geometry view that shows an operator's region
// shapes over the picture.
//
// Every renderer reads RGB48 pictures and writes ARGB pictures (0xAARRGGBB,
// alpha 0xFF). They run on the GUI thread; the compare and geometry views cut
// their rows into tasks on the task engine. Renderers that use the engine's
// shared tables hold the engine lock while they run.
//
// Region arguments of the three nearest-pixel previews (as for the resampling
// functions of MP_calc_display.h): output width, height and row pitch
// (pixels), source width (= its row pitch) and height, and the source region
// x0, y0, x1, y1. Output column j reads source column X >> 14, X starting at
// int(x0 * 16384) and growing by int((x1 - x0) / width * 16384) per column;
// output row i reads source row int(i * (y1 - y0) / height + y0). Positions
// outside the source are held to its edge pixels.
//
// Shared tables, overwritten by whichever rendering runs next (one at a time):
//   display gamma   the first 65,536 entries of MP_itemp_table:
//                   entry i = int((i / 65535)^gamma * 65535), gamma the HDR
//                   display gamma (MP_UI_GetHDRGammaValue)
//   luminance marks the first 65,536 entries of MP_itemp2_table, one flag per
//                   16-bit luminance level (the bar uses the first 256 for
//                   8-bit levels)
//
// Views that fit a picture into a view use MP_FitPictureToView and paint the
// view's background around it (MP_calc_viewfit.h).

#include "engine/core/kernelthreads.h"

#include <cstdint>

// ---------------------------------------------------------------------------
// Nearest-pixel previews. Results: 0, or -2 when a picture is null. Nothing
// is written when a size is not positive or the region is not finite.

// Colour preview, three modes tried in this order:
//  - clipping marks when MP_UI_GetLimitPixelMode() is on: with s = R + 2G + B,
//    q = s >> 2: q > 0xDFFF shows (255, (255 - (s >> 7)) mod 256, 0), yellow
//    to red; q > 0x1FFF shows grey s >> 10; darker pixels (s >> 7, 0, 255),
//    blue to magenta;
//  - display gamma when gammaFlag is set: each channel table[v] >> 8;
//  - otherwise each channel's high byte.
int MP_UI_previewColor(const uint16_t *source, uint32_t *target, int gammaFlag, float outWidth, float outHeight,
                       float outPitch, float srcWidth, float srcHeight, float x0, float y0, float x1, float y1);

// The high bytes only (the benchmark window's picture).
int MP_UI_previewColorSimple(const uint16_t *source, uint32_t *target, float outWidth, float outHeight,
                             float outPitch, float srcWidth, float srcHeight, float x0, float y0, float x1,
                             float y1);

// Weight-map picture of an exposure: v = (W + 2 * MP_mwtemp_table[E + 32768])
// >> 8 from the weight map W and the signed adjustment map E; v < 0 shows
// black, v > 255 white, otherwise grey v.
int MP_UI_previewWeightmap(const uint16_t *weights, const int16_t *adjustments, uint32_t *target, float outWidth,
                           float outHeight, float outPitch, float srcWidth, float srcHeight, float x0, float y0,
                           float x1, float y1);

// ---------------------------------------------------------------------------
// Pixel magnifier

// Cuts the width x height target (row pitch = width) into columns x rows
// cells of int(width / columns) x int(height / rows) pixels; cell (c, r)
// shows colours[r * columns + c], made opaque. The outermost pixels of each
// cell are its frame: white where they lie on the outer edge of the grid,
// white around the centre cell (columns / 2, rows / 2) and grey 46 elsewhere.
// Pixels right of or below the last whole cell are left as they are.
// Returns 0, or -2 when a pointer is null.
int MP_UI_previewPixelGrid(int width, int height, int columns, int rows, const uint32_t *colours, uint32_t *target);

// ---------------------------------------------------------------------------
// Compare view

// The picture's rectangle in the view under the fit rule, as left / VW,
// top / VH, right / VW and bottom / VH; null outputs are skipped. A view or
// picture without area gives 0 for all four. Returns 1.
int MP_UI_previewCompareViewCalcValues(int viewWidth, int viewHeight, int width, int height, float *left,
                                       float *top, float *right, float *bottom);

// Before/after compare view (row pitch = view width). The picture is fitted
// into the view, the background fills the rest. The divider runs through
// (x0, y0) and (x1, y1) (fractions of the picture; the upper point first,
// the points are swapped when y0 > y1); left of it the first picture,
// right of it the second: the before picture (with gammaBefore) first, or
// the after picture (with gammaAfter) when swap is set. Nearly equal y
// (within 0.01) give a horizontal divider: the first picture above the upper
// point's row (but in the last column), the second from that row down.
//
// markerMode marks luminance levels (R + 2G + B) >> 2 with a diagonal
// cross-hatch of inverted pixels: 0 none, 1 within 1/22 of lo or of hi, 2
// from lo to hi, 3 up to lo and from hi on. colour 0 shows the mean of the
// channels. Returns 1, or 0 when a pointer is null, a size is not positive
// or the view's row table cannot be had.
int MP_UI_previewCompareViewLumMode(int viewWidth, int viewHeight, uint32_t *target, int width, int height,
                                    const uint16_t *before, float x0, float y0, float x1, float y1, float lo,
                                    float hi, const uint16_t *after, int gammaBefore, int gammaAfter, int swap,
                                    int markerMode, int colour);

// The luminance bar under the compare view (row pitch = width): levels from
// black at the left, ten tick columns, the levels marked as in the view
// drawn with a hatch that moves with phase; mode 0 dims the bar. Returns 1,
// or 0 when the target is null or a size is not positive.
int MP_UI_previewCompareViewBarLumMode(int width, int height, uint32_t *target, int markerMode, int phase, float lo,
                                       float hi);

// ---------------------------------------------------------------------------
// Geometry view of the region-shape editor

// The fitted rectangle computed in floating point, as fractions of the view:
// with FW = W * VH / H, a view at least FW wide centres the picture
// horizontally, else vertically. A view or picture without area gives 0 for
// all four. Returns 1.
int MP_UI_previewGeometryViewCalcValues(int viewWidth, int viewHeight, int width, int height, float *left,
                                        float *top, float *right, float *bottom);

// The picture fitted into the view (row pitch = view width), sampled
// bilinearly, with the region shapes of `values` (8 floats per set, as in the
// geometry row of MP_Params; null or count 0: none) drawn over it: the
// picture at half brightness with the shapes' opacity mixed in as grey by
// the overlay strength (0..1). Returns 1, or 0 while the engine is
// calculating (the target is left as it is) or when a picture is null.
int MP_UI_previewGeometryViewGeometries(int viewWidth, int viewHeight, uint32_t *target, int width, int height,
                                        const uint16_t *picture, float overlayStrength, const float *values,
                                        int count);

// ---------------------------------------------------------------------------
// Internals shared by the renderers

// Fills the display-gamma table (the first 65,536 entries of MP_itemp_table)
// for the current HDR display gamma.
void MP_UI_BuildDisplayGammaTable();

// Tasks of the threaded views: each renders the view rows [First(), End())
// of the fitted rectangle (counted from its top) of the block in word 6.
void MP_task_previewCompareView(TaskFuncParams params);
void MP_task_previewGeometryView(TaskFuncParams params);
