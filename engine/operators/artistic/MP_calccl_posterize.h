#pragma once
// Tone-reducing looks of the artistic group: posterize, pop art, Floyd-
// Steinberg dithering, the C64 look and oil paint. Every slider is read held
// to 0..1; every table index from a float goes through MP_TruncToIndex and
// every fixed-point luminance product is formed in 64 bits.

#include "engine/core/MP_params.h"
#include "engine/core/kernelthreads.h"

#include <cstdint>

// Binds the entries of this file group to the dispatch table (called by
// MP_RegisterArtisticOperators).
void MP_RegisterPosterizeOperators();

// --- Posterize ------------------------------------------------------------------------
// Step q = (0.3 - 0.3 p[0][0]) 0.99 + 0.005; MP_temp_table[i] = 0 at i = 0,
// else (x - fmod(x, q)) / x 0.99 + 0.005 for x = i / 65535; every channel is
// multiplied by the entry of its pixel's luminance. Layer row 1, region
// shapes in row 2. Writes dst directly; src and dst may be the same. 0, or
// -1 (dst untouched) when the region shapes cannot be had.
int MP_calcPixelPosterize(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                          unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
void MP_TaskPre1_calcPixelPosterize(TaskFuncParams params);
void MP_Task_calcPixelPosterize(TaskFuncParams params);
void MP_Task_calcPixelPosterizeReduced(TaskFuncParams params);
float MP_PosterizeStep(const MP_Params *p);

// --- Pop art ------------------------------------------------------------------------
// N x N copies (N = int(9.01 p[0][0] + 1)), copy E turned in hue by
// (E / N^2 l 0.8 - 0.4) 360 + 360 o degrees (o = p[1][0] - 0.5, l = 1 + 10
// p[3][0]), saturation shifted by 2 p[2][0] - 1 and the brightness cut to the
// step (0.5 - 0.5 p[4][0]) 0.99 + 0.005 through the posterize table. A pixel
// whose channels are equal stays grey (no hue to turn). Layer row 5, region
// shapes in row 6. The result is staged in
// the scratch buffer, so src and dst may be the same. -1 with dst untouched
// when the scratch buffer or the region shapes cannot be had.
int MP_calcPixelPopart(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                       unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
void MP_TaskPre1_calcPixelPopart(TaskFuncParams params);
void MP_Task_calcPixelPopart(TaskFuncParams params);
void MP_Task_calcPixelPopartReduced(TaskFuncParams params);
int MP_PopartCopies(const MP_Params *p);

// --- Floyd-Steinberg dithering --------------------------------------------------------
// Every channel reduced to L = (1 - p[0][0]^0.001) 65503 + 32 levels, the
// error in 1/512 steps passed right (7), down-left (3), down (5) and
// down-right (1), each scaled by the neighbour's picture value and shifted by
// 11. Works on the destination: with separate buffers the source is first
// copied there. Layer row 1, region shapes in row 2; a pixel outside every
// shape keeps its colour and passes no error on. Runs on the calling thread.
// -1 with dst untouched when the working copy (the scratch buffer) or the
// region shapes cannot be had.
int MP_calcPixelDitherFS(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                         unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
float MP_DitherLevels(const MP_Params *p);

// --- C64 look -------------------------------------------------------------------------
// Blocks m rows high and 2m columns wide (m = int(9 p[0][0] + 1.05)), cut at
// the picture's edges, take the palette colour nearest to their 8-bit mean
// (the lowest index on a tie). A palette value v is written as v 256. Layer
// row 1, region shapes in row 2. Runs on the calling thread; src and dst may
// be the same. -1 with dst untouched when the region shapes cannot be had.
int MP_calcPixelC64(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                    unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Index 0..15 of the palette colour nearest to an 8-bit colour.
int MP_C64PaletteIndex(int r, int g, int b);
int MP_C64BlockRows(const MP_Params *p);

// --- Oil paint ------------------------------------------------------------------------
// Radius r = int(500 p[0][0] previewscalingfactor unit_kernel_multiplier),
// 1..500, sampled with the loop step s = MP_calcLoopstep(loopstep, r) on a
// lattice anchored at -r and -q (the row half width lx), r cut to a multiple
// of s. A pixel takes its window's mean colour when at least three quarters
// or at most a quarter of the samples are darker (R + G + B) than itself, else
// it keeps its colour; a window without samples keeps the pixel. The mean is
// exact for a flat area. Columns wrap by a true modulo in panorama mode.
// Layer row 1, region shapes in row 2. Staged in the scratch buffer, so src
// and dst may be the same. -1 with dst untouched when the scratch buffer or
// the region shapes cannot be had. CPU only.
int MP_calcPixelOilpaint(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                         unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
void MP_Task_calcPixelOilpaint(TaskFuncParams params);
void MP_Task_calcPixelOilpaintReduced(TaskFuncParams params);
constexpr int MP_OILPAINT_REACH = 500;
struct MP_OilpaintWindow
{
    int radius;
    int step;
};
MP_OilpaintWindow MP_calcOilpaintWindow(const MP_Params *p);

// --- Polygonize -----------------------------------------------------------------------
// A grid of N = int(195 p[1][0]^2 + 5) cells along the longer side (nx, ny at
// least 1), every vertex pulled to the strongest gradient (window radius
// int(50 p[0][0] previewscalingfactor unit_kernel_multiplier), 1..50) in its
// search window from a jittered start (fixed seed: the same picture gives the
// same polygons), the cells cut into triangles or, for p[3][0] at 0.99 or
// more, quadrilaterals, each painted in its exact mean colour; similar colours
// merged below the tolerance int(p[6][0] 4096); structure c = p[5][0], borders
// of strength previewscalingfactor p[4][0] (held to 0..1) in the colour
// p[7][2..4], the wax paint for p[2][0] > 0, then layer row 8 and region
// shapes in row 9. The picture is the one the caller hands in (the source
// when the buffers differ, else the destination); a picture under 2 pixels
// wide or high is copied through. Pictures are 16-bit RGB triples (6 bytes
// per pixel). -1 with dst untouched when a working buffer or the region
// shapes cannot be had.
int MP_calcPixelPolygonize(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);
// Row tasks: the polygon picture from the labels and the colour table; the
// structure of the picture's luminance mixed back in; the borders.
void MP_Task_calcPixelPolygonizeAvgPaint(TaskFuncParams params);
void MP_TaskStructure_calcPixelPolygonize(TaskFuncParams params);
void MP_Task_calcPixelPolygonizeBorder(TaskFuncParams params);
// The final composite of the polygon picture over the picture.
void MP_Taskblend_calcPixelPolygonize(TaskFuncParams params);
constexpr int MP_POLYGONIZE_REACH = 50;
constexpr int MP_POLYGONIZE_MAX_VERTICES = 44000;
constexpr int MP_POLYGONIZE_MAX_TRIANGLES = 88000;
// The vertex grid of a picture: cells across and down, at least 1 each.
struct MP_PolygonGrid
{
    int nx;
    int ny;
};
MP_PolygonGrid MP_calcPolygonGrid(const MP_Params *p, int width, int height);
